// plot-demo [OUTPUT_BASENAME] [--no-window]: draws a figure with two subplots, a twin axis, a log
// scale, a legend, annotations and mathtext; writes it as PNG, SVG and PDF and shows it in a
// canvas window with the navigation tool bar (pan and zoom).
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QMainWindow>
#include <QStringList>

#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/lines.h"
#include "plot/text.h"
#include "plotcanvas/canvas.h"
#include "plotcanvas/navigationtoolbar.h"

using namespace tvn::plot;
using namespace tvn::plotcanvas;

void writeColorDemo(const QString &base);  // demo_color.cpp

namespace {

FigurePtr demoFigure()
{
    FigurePtr fig = figure(QSizeF(8, 6), 100);
    std::vector<Axes *> axes = fig->subplots(2, 1);

    // A nanopore-like trace with two blockades, and its voltage on a twin axis.
    std::vector<double> t, current, voltage;
    for (int i = 0; i <= 400; ++i) {
        const double x = i * 0.025;
        t.push_back(x);
        const double blockade = (x > 3 && x < 4) || (x > 6.5 && x < 7.2) ? 60.0 : 0.0;
        current.push_back(120.0 - blockade + 2.0 * std::sin(7.0 * x));
        voltage.push_back(100.0 + 10.0 * std::floor(x / 2.5));
    }
    Axes *top = axes[0];
    top->plot(t, current, "C0-")->setLabel("$I_{pore}$ (pA)");
    Axes *twin = top->twinx();
    twin->plot(t, voltage, "C1--")->setLabel("V (mV)");
    top->setTitle("Translocation events, $\\Delta I \\approx 60$ pA");
    top->setXlabel("time (s)");
    top->setYlabel("current (pA)");
    twin->setYlabel("voltage (mV)");
    ArrowProps arrow;
    top->annotate("event 1", QPointF(3.5, 62), "data", QPointF(1.2, 80), "data", arrow);
    top->legend();

    // A dwell-time distribution on a log scale.
    std::vector<double> dwell, counts, fit;
    for (int k = 1; k <= 40; ++k) {
        const double d = 0.05 * k;
        dwell.push_back(d);
        counts.push_back(1000.0 * std::exp(-d / 0.3) + 1.0);
        fit.push_back(1000.0 * std::exp(-d / 0.3));
    }
    Axes *bottom = axes[1];
    bottom->plot(dwell, counts, "ko")->setLabel("events");
    bottom->plot(dwell, fit, "r-")->setLabel("$N_0 e^{-t/\\tau}$, $\\tau = 0.3$ ms");
    bottom->setYscale("log");
    bottom->setXlabel("dwell time (ms)");
    bottom->setYlabel("count");
    bottom->annotate("$\\tau$ fit", QPointF(1.0, 1000.0 * std::exp(-1.0 / 0.3)), "data", QPointF(1.3, 100), "data",
                     arrow);
    bottom->legend();
    fig->suptitle("Tarvena figure engine");
    fig->tightLayout();
    return fig;
}

}  // namespace

void writeBarsPages(const QString &base);  // demo_bars.cpp
void writeMeshDemo(const QString &base);   // demo_mesh.cpp

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString base = args.isEmpty() || args.first().startsWith("--") ? QStringLiteral("plot-demo") : args.first();
    FigurePtr fig = demoFigure();
    for (const char *ext : {"png", "svg", "pdf"}) {
        const QString path = QStringLiteral("%1.%2").arg(base, QLatin1String(ext));
        fig->savefig(path);
        std::printf("wrote %s\n", path.toLocal8Bit().constData());
    }
    writeBarsPages(base);
    writeColorDemo(base);
    writeMeshDemo(base);
    if (args.contains(QStringLiteral("--no-window")))
        return 0;
    QMainWindow window;
    auto *canvas = new FigureCanvas(fig, &window);
    window.setCentralWidget(canvas);
    window.addToolBar(new NavigationToolbar(canvas, &window));
    window.resize(900, 700);
    window.setWindowTitle(QStringLiteral("Tarvena figure demo"));
    window.show();
    return app.exec();
}
