// Opens the workbench with a sheet of three groups (10^5 rows by default), opens the clustering
// window on it, runs the method given, records and applies the result, and saves pictures of the
// window and of the workbench: cluster_demo [rows] [method] [folder].
#include <cmath>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "app/wiring.h"
#include "clusterui/groupingwindow.h"
#include "sheet/ledgerdesk.h"
#include "widgets/typednumber.h"

using namespace tvn;
using namespace tvn::shell;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tvn::widgets::useNumberLocale();  // as the program starts: its boxes take numbers in one form
    const int rows = argc > 1 ? QString(argv[1]).toInt() : 100000;
    const QString method = argc > 2 ? QString(argv[2]) : QStringLiteral("kmeans");
    const QDir out(argc > 3 ? QString(argv[3]) : QDir::currentPath());
    Tarvena window;
    const app::Wiring wiring(window);
    window.resize(1500, 950);
    window.show();
    window.createNewTable();
    QMdiSubWindow *sub = window.mdiMain->subWindowList().first();
    auto *desk = dynamic_cast<sheet::Ledgerdesk *>(sub->widget());
    // three groups of different spread and tilt, in units of current and time
    std::vector<double> x(static_cast<std::size_t>(rows)), y(static_cast<std::size_t>(rows));
    std::uint64_t s = 11;
    auto unit = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(s >> 11) / double(1ULL << 53);
    };
    for (int i = 0; i < rows; ++i) {
        const int g = i % 3;
        const double a = unit() + unit() + unit() - 1.5, b = unit() + unit() + unit() - 1.5;
        const double cx[3] = {120, 300, 180}, cy[3] = {40, 55, 90}, sx[3] = {40, 25, 60}, sy[3] = {6, 4, 5};
        x[std::size_t(i)] = cx[g] + sx[g] * a;
        y[std::size_t(i)] = cy[g] + sy[g] * b + (g == 2 ? 0.08 * sx[g] * a : 0.0);
    }
    Frame frame({Column::fromDoubles(std::span<const double>(x)), Column::fromDoubles(std::span<const double>(y))},
                QVariantList{"dwell", "blockade"});
    auto sheet = std::make_shared<Sheetgrid>(SheetData(std::move(frame)));
    sheet->setUnits(QVariantList{"us", "pA"});
    desk->workbook()->addsheet(QStringLiteral("events"), sheet);
    desk->_initdataset(desk->workbook());
    window.mdiMain->setActiveSubWindow(sub);
    window.cluster();
    auto *tool = qobject_cast<clusterui::Clustering *>(window.clusterobj.data());
    if (!tool)
        return 1;
    tool->comboBox_model->setCurrentText(method);
    tool->runEnded = [&] {
        QTimer::singleShot(800, [&] {
            tool->grab().save(out.filePath(QStringLiteral("cluster_window.png")));
            tool->pbt_record->click();
            tool->pbt_apply->click();
            QTimer::singleShot(800, [&] {
                window.grab().save(out.filePath(QStringLiteral("cluster_workbench.png")));
                QTimer::singleShot(3000, &app, [] { QCoreApplication::exit(0); });
            });
        });
    };
    QTimer::singleShot(800, tool, [tool] { tool->pbt_fit->click(); });
    return app.exec();
}
