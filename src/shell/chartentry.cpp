#include "shell/chartentry.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace tvn::shell {

ChartWindow *showChartWindow(Tarvena &main, std::unique_ptr<ChartWindow> chart)
{
    if (!chart->info.contains(QStringLiteral("itemname")))
        chart->info.insert(QStringLiteral("itemname"), QStringLiteral("newfig"));
    const QString itemname = chart->info.value(QStringLiteral("itemname")).toString();
    ChartWindow *window = chart.release();
    QWidget *widget = window->figureWidget();
    widget->setWindowTitle(itemname);
    QMdiSubWindow *sub = main.mdi()->addSubWindow(widget);
    sub->setWindowIcon(widget->windowIcon());
    sub->resize(800, 600);
    widget->show();
    auto record = std::make_shared<FigureRecord>();
    record->formID = sub;
    record->widgetID = window;
    record->widgetGuard = widget;
    record->figtype = window->tag.value(QStringLiteral("figtype")).toString();
    record->figDM = QStringLiteral("2D");
    record->viewed = true;
    // Closing the chart removes its figure, unless the figure went first (the chart then closes
    // because of that) or another figure took its name meanwhile.
    window->closeSignal = [&main, weak = std::weak_ptr<FigureRecord>(record)](const Dict &info, const QString &title) {
        const ItemAddress address{info.value(QStringLiteral("rootitem")).toString(),
                                  info.value(QStringLiteral("childitem")).toString(),
                                  info.value(QStringLiteral("itemname")).toString()};
        const auto held = main.projecttree->findItem(address).figure();
        if (held && held == weak.lock())
            main.figcloseevent(info, title);
    };
    main.projecttree->addFigureItem(record, itemname);
    tvn::followItem(*main.projecttree, ProjectItem(record), *window);
    // The item lives in the model's current folder whatever folder the stored record names, and
    // closing the chart removes the item its info names: the two must agree.
    window->info.insert(QStringLiteral("rootitem"), main.projecttree->currentRoot().value_or(QString()));
    window->info.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
    return window;
}

}  // namespace tvn::shell
