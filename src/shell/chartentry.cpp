#include "shell/chartentry.h"

namespace tvn::shell {

windowkinds::ChartWindow *showChartWindow(Tarvena &main, std::unique_ptr<windowkinds::ChartWindow> chart)
{
    if (!chart->info.contains(QStringLiteral("itemname")))
        chart->info.insert(QStringLiteral("itemname"), QStringLiteral("newfig"));
    const QString itemname = chart->info.value(QStringLiteral("itemname")).toString();
    windowkinds::ChartWindow *window = chart.release();
    window->figureWidget()->setWindowTitle(itemname);
    main.adoptChart(window, itemname);
    // The item lives in the model's current folder whatever folder the stored record names, and
    // closing the chart removes the item its info names: the two must agree.
    window->info.insert(QStringLiteral("rootitem"), main.projecttree->currentRoot().value_or(QString()));
    window->info.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
    return window;
}

}  // namespace tvn::shell
