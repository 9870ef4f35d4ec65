// Chart window demo at real size: a 10^6-row line chart, the curve edited, a twin axes added and
// the curve copied onto it, the figure written and opened again in a second window. Screenshots
// of both windows go to the folder given (default: the current folder).
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QTimer>

#include "chart/chartcore.h"
#include "h5/pytables.h"
#include "plottedchart.h"

using namespace tvn;
using namespace tvn::chart;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const std::size_t n = 1000000;
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = double(i) * 1e-5;
        y[i] = 100.0 * std::sin(x[i]) + 10.0 * std::sin(37.0 * x[i]);
    }
    auto w = tvn::chart::testing::plottedChart("Curvechart1ax", {{"X", "time (s)", x}, {"Y", "current (pA)", y}});
    w->info.insert("itemname", "Curvechart1");
    w->setWindowTitle("Curvechart1");
    w->applyElementRecord("ax0", "line0", Dict{{"color", "tab:red"}, {"linewidth", 0.8}});
    const QString twin = w->addTwin("ax0", "x");
    w->dropElement("ax0,line0", twin);
    w->applyElementRecord(twin, "line0", Dict{{"color", "tab:blue"}, {"linewidth", 0.5}, {"alpha", 0.6}});
    w->resize(900, 560);
    w->show();
    const QString file = QDir(out).filePath("chart_demo.tvnfig");
    w->exporttvnfig(file);

    h5::File stored = h5::File::openRead(file);
    Fig2DCore back;
    back.loadfig(stored, stored.root().openGroup("Curvechart1"));
    back.setWindowTitle("reopened");
    back.resize(900, 560);
    back.move(0, 420);
    back.show();

    QTimer::singleShot(1500, [&] {
        w->grab().save(QDir(out).filePath("chart_demo_edited.png"));
        back.grab().save(QDir(out).filePath("chart_demo_reopened.png"));
        std::printf("undo steps: %d, axes: %s\n", w->undoStack().count(),
                    qPrintable(back.settings().axs.keys().join(",")));
        w->closewithoutconfirm = true;
        back.closewithoutconfirm = true;
        app.quit();
    });
    return app.exec();
}
