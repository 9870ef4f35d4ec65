// Peak memory of a line or scatter chart over a sheet of float64 columns: run under
// /usr/bin/time -v and compare "Maximum resident set size" across the modes. "sheet" builds the
// columns only; "line" and "scatter" plot them through the chart kinds and draw once;
// "copied-line" draws the same line from copies of the columns, the way the chart read them
// before it shared the sheet's cells. Not a test.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "chart/plotcharts.h"
#include "chartdoc/plotdata.h"
#include "chartdoc/xycurve.h"
#include "frame/buffer.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("line");
    const std::size_t n = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000000;
    ColumnVector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = double(i) * 1e-5;
        y[i] = 100.0 * std::sin(x[i]) + 10.0 * std::sin(37.0 * x[i]);
    }
    const TvnSeriers sx(Column::fromDoubles(std::move(x)), QVariantList{"time", "X", "s", "float64"});
    const TvnSeriers sy(Column::fromDoubles(std::move(y)), QVariantList{"current", "Y", "pA", "float64"});
    if (mode == QLatin1String("sheet"))
        return 0;
    std::unique_ptr<Plotchart> chart;
    if (mode == QLatin1String("copied-line")) {
        chart = makeChart(QStringLiteral("Curvechart1ax"));
        ChartBuilder builder = chart->builder();
        builder.newGrid(1, 1);
        plot::Axes *ax = builder.cellAxes(QStringLiteral("ax0"), 0, 0);
        // the reading into a list of values, then the line's own copy of it
        const std::vector<double> vx = valuesOf(sx), vy = valuesOf(sy);
        auto curve = Xycurve::create(ax, std::vector<double>(vx), std::vector<double>(vy), {"time", "current"});
        builder.addElement(QStringLiteral("ax0"), curve->name(), curve);
    } else {
        chart = makeChart(mode == QLatin1String("scatter") ? QStringLiteral("2DScattering1ax")
                                                           : QStringLiteral("Curvechart1ax"));
        PlotData data;
        data.set(QStringLiteral("X"), {sx});
        data.set(QStringLiteral("Y"), {sy});
        chart->plot(PlotInput{data, {}});
    }
    chart->fig()->renderImage();
    std::printf("%s: %zu rows drawn\n", qPrintable(mode), n);
    return 0;
}
