// Under a display: each 3-D chart (line and scatter of 10^4 points, surface and wireframe of a
// 200 x 150 field sheet) in a chart window, turned by a left drag, zoomed by the wheel, saved to a
// figure file and reopened in a new window. Each stage shot to <folder>/<kind>_<stage>.png, with
// the frame time of the drag printed. Not a test.
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWheelEvent>

#include "chart/plotcharts.h"
#include "chartdoc/figfile.h"
#include "core/sheetgrid.h"
#include "firstanswers.h"
#include "h5/pytables.h"
#include "lookshot.h"
#include "plot/axes3d.h"
#include "plotcanvas/canvas.h"

using namespace tvn;

namespace {

// The header list is name, role, unit and type, in that order, which differs from the parameter
// order here, where the unit comes before the role.
TvnSeriers series(const QString &name, const QString &unit, std::vector<double> v, const QString &role)
{
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, role, unit, "float64"});
}

// A widening helix with a small repeatable jitter. The parameter t runs from 0 to just under 20,
// about 3.2 turns, while the radius grows from 1 towards 3. With n = 10000 the last point has t =
// 19.998 and z = 799.92.
chartdoc::PlotInput helix(int n)
{
    const auto size = static_cast<std::size_t>(n);
    std::vector<double> x(size), y(size), z(size);
    for (int i = 0; i < n; ++i) {
        const double t = 20.0 * i / n;
        x[std::size_t(i)] = std::cos(t) * (1 + 0.1 * t) + 0.05 * std::sin(37.0 * i);
        y[std::size_t(i)] = std::sin(t) * (1 + 0.1 * t) + 0.05 * std::cos(29.0 * i);
        z[std::size_t(i)] = t * 40;
    }
    chartdoc::PlotInput in;
    in.data.set("X", {series("Current", "pA", x, "X")});
    in.data.set("Y", {series("Noise", "pA", y, "Y")});
    in.data.set("Z", {series("Dwell", "ms", z, "Z")});
    return in;
}

// A bump of height 2 at the centre with a ripple over it, on a square from -3 to 3 both ways.
// Values are pushed row by row, the order in which fromArray is given them. Both counts must be at
// least 2, as the steps divide by count - 1.
chartdoc::PlotInput field(int rows, int cols)
{
    std::vector<double> v;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // With 150 columns, c = 0 gives x = -3 and c = 149 gives exactly 3, so both edges are
            // sampled.
            const double x = -3 + 6.0 * c / (cols - 1), y = -3 + 6.0 * r / (rows - 1);
            v.push_back(std::exp(-(x * x + y * y) / 3) * 2 + 0.3 * std::sin(2 * x) * std::cos(y));
        }
    chartdoc::PlotInput in;
    in.sheet = std::make_shared<Sheetgrid>(SheetData::fromArray(rows, cols, v));
    return in;
}

// sendEvent runs the handler before it returns and does not take the event over, so a local event
// will do and the next line already sees its effect.
void send(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    Dict start{{"xlabel", "None"}, {"ylabel", "RowIndex"}, {"annot", false}, {"fmt", ".2g"}, {"trs", false}};
    // The two line kinds read named series from in.data, the two sheet kinds read in.sheet; helix
    // and field each fill just the one that their kinds need.
    const std::pair<const char *, chartdoc::PlotInput> kinds[] = {{"3DLine", helix(10000)},
                                                                  {"3DScattering", helix(10000)},
                                                                  {"Surface3D", field(200, 150)},
                                                                  {"Wireframe3D", field(200, 150)}};
    for (const auto &[figtype, input] : kinds) {
        const QString kind = QString::fromLatin1(figtype);
        auto chart = chart::makeChart(kind);
        // Set before plot, so that a question asked while plotting gets its answer from start and
        // no dialog holds up the run.
        chart->setPrompter(std::make_shared<chart::bench::FirstAnswers>(start));
        chart->plot(input);
        chart->resize(900, 760);
        chart->show();
        look::shoot(out, kind + "_drawn", 800);
        plotcanvas::FigureCanvas *canvas = chart->canvas();
        auto *ax = dynamic_cast<plot::Axes3D *>(chart->settings().axesItem("ax0").ax);
        const plot::Bbox box = ax->windowBox();
        // The middle of the axes box, turned into widget coordinates, so that the press lands
        // inside the axes.
        const QPoint from = canvas->toWidget({(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2}).toPoint();
        send(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        QElapsedTimer t;
        // Started after the press, so the mean below covers the moves and their drawings alone.
        t.start();
        constexpr int kSteps = 10;
        for (int k = 1; k <= kSteps; ++k) {
            // Offsets count from the press point, not from the last move: step 10 stands 120
            // pixels right and 40 up. A move names no changed button, but the left one must be
            // reported as held for it to be a drag.
            send(canvas, QEvent::MouseMove, from + QPoint(12 * k, -4 * k), Qt::NoButton, Qt::LeftButton);
            canvas->draw();
        }
        std::printf("%s: %.1f ms a frame while turning\n", figtype, double(t.elapsed()) / kSteps);
        send(canvas, QEvent::MouseButtonRelease, from + QPoint(12 * kSteps, -4 * kSteps), Qt::LeftButton, Qt::NoButton);
        look::shoot(out, kind + "_turned", 600);
        // An angle delta of 120 is one notch of an ordinary wheel, turned here over the point
        // where the drag began.
        QWheelEvent wheel(QPointF(from), canvas->mapToGlobal(QPointF(from)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
        look::shoot(out, kind + "_zoomed", 600);

        const QString path = out.filePath(kind + ".tvnfig");
        {
            // The enclosing block ends this file object before the same path is opened for reading
            // below.
            h5::File file = h5::createPyTablesFile(path);
            h5::writeAttribute(file.root().id(), "version", h5::PyValue(chartdoc::figversion()));
            chartdoc::writeFigureGroup(chart->settings(), chart->tag, chart->info,
                                       h5::createPyGroup(file.root(), "fig"));
            file.commit();
        }
        chart->closewithoutconfirm = true;
        chart->close();
        // The new chart is neither plotted nor given a prompter: what it shows comes from the file
        // alone.
        auto back = chart::makeChart(kind);
        h5::File file = h5::File::openRead(path);
        back->loadfig(file, file.root().openGroup("fig"));
        back->resize(900, 760);
        back->show();
        look::shoot(out, kind + "_reopened", 800);
        back->closewithoutconfirm = true;
        back->close();
    }
    return 0;
}
