// The first picture of a chart of many values (the figure drawn once at 100 dpi, its build left
// out), per kind whose drawing has a fast path: the stems and markers of a lollipop chart, the
// lines of an event raster, and the cells of a heat map and of a colour mesh of a two-column
// sheet. Beside matplotlib's first canvas draw of the same figure (12 x 10 cm, 100 dpi, Agg) at
// 10^6 values; ours also at 10^7. TVN_BENCH_SCALE scales the row counts.
#include <memory>

#include <QApplication>

#include "chart/plotcharts.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/figuredocument.h"
#include "firstanswers.h"
#include "gaussnoise.h"
#include "peer.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chartdoc;

namespace {

const std::int64_t kRows = tvn::bench::scaled(1000000, 1000);
const std::int64_t kManyRows = tvn::bench::scaled(10000000, 10000);

QApplication &app()
{
    static int argc = 1;
    static char name[] = "bench_firstpaint";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

TvnSeriers col(const QString &name, const QString &role, std::vector<double> v)
{
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, role, "pA", "float64"});
}

// The chart of `kind` over n rows: X a time axis, two noisy Y columns (A, B), B also as Z, drawn
// from a sheet of A and B.
std::unique_ptr<FigureDocument> chartOf(const QString &kind, std::int64_t n)
{
    std::vector<double> t(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        t[std::size_t(i)] = double(i) * 1e-4;
    const std::vector<double> a = chart::bench::noise(n, 3, 100, 8), b = chart::bench::noise(n, 5, 60, 4);
    PlotInput in;
    in.data.set("X", {col("t", "X", t)});
    in.data.set("Y", {col("A", "Y", a), col("B", "Y", b)});
    in.data.set("Z", {col("B", "Z", b)});
    in.sheet =
        std::make_shared<Sheetgrid>(SheetData(Frame({Column::fromDoubles(a), Column::fromDoubles(b)}, {"A", "B"})));
    auto doc = std::make_unique<FigureDocument>();
    chart::bench::FirstAnswers answers;
    buildChart(*doc, kind, in, answers);
    return doc;
}

// The same noise in numpy (the same generator), and one figure per kind built before the timing.
const tvn::bench::Peer kPeer(
    {"matplotlib", "numpy"},
    QStringLiteral("import numpy as np\n"
                   "import matplotlib\n"
                   "matplotlib.use('Agg')\n"
                   "import matplotlib.pyplot as plt\n"
                   "n = %1\n"
                   "def noise(seed, centre, spread):\n"
                   "    rng = np.random.default_rng(seed)\n"
                   "    return centre + spread * rng.standard_normal(n)\n"
                   "t = np.arange(n) * 1e-4\n"
                   "a, b = noise(3, 100, 8), noise(5, 60, 4)\n"
                   "def figure():\n"
                   "    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)\n"
                   "    return fig, fig.add_subplot()\n"
                   "figs = {}\n"
                   "fig, ax = figure()\n"
                   "for k, y in enumerate((a, b)):\n"
                   "    ax.stem(t, y, linefmt='C%d-' % k, markerfmt='C%do' % k)\n"
                   "figs['lollipop'] = fig\n"
                   "fig, ax = figure()\n"
                   "ax.eventplot([a, b], lineoffsets=[2, 4], linelengths=1, linewidths=1.5, colors=['C0', 'C1'])\n"
                   "figs['raster'] = fig\n"
                   "for key in ('heatmap', 'mesh'):\n"
                   "    fig, ax = figure()\n"
                   "    q = ax.pcolormesh(np.column_stack((a, b)), cmap='viridis')\n"
                   "    if key == 'heatmap':\n"
                   "        ax.invert_yaxis()\n"
                   "    fig.colorbar(q, ax=ax)\n"
                   "    figs[key] = fig\n")
        .arg(kRows),
    {{"lollipop", "figs['lollipop'].canvas.draw()"},
     {"raster", "figs['raster'].canvas.draw()"},
     {"heatmap", "figs['heatmap'].canvas.draw()"},
     {"mesh", "figs['mesh'].canvas.draw()"}},
    {}, 1);

void firstPaint(benchmark::State &state, const QString &kind, std::int64_t rows, const QString &peerKey)
{
    app();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<FigureDocument> doc = chartOf(kind, rows);
        state.ResumeTiming();
        const QImage img = doc->figurePtr()->renderImage(100);
        benchmark::DoNotOptimize(img.constBits());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    if (!peerKey.isEmpty())
        kPeer.report(state, peerKey);
}

void BM_LollipopFirstPaint(benchmark::State &s)
{
    firstPaint(s, "Lollipopchart1ax", kRows, "lollipop");
}
void BM_EventRasterFirstPaint(benchmark::State &s)
{
    firstPaint(s, "Event", kRows, "raster");
}
void BM_HeatmapFirstPaint(benchmark::State &s)
{
    firstPaint(s, "Heatmap", kRows, "heatmap");
}
void BM_ColourMeshFirstPaint(benchmark::State &s)
{
    firstPaint(s, "Shadedgridchart", kRows, "mesh");
}
void BM_LollipopFirstPaint_1e7(benchmark::State &s)
{
    firstPaint(s, "Lollipopchart1ax", kManyRows, {});
}
void BM_EventRasterFirstPaint_1e7(benchmark::State &s)
{
    firstPaint(s, "Event", kManyRows, {});
}
void BM_HeatmapFirstPaint_1e7(benchmark::State &s)
{
    firstPaint(s, "Heatmap", kManyRows, {});
}
void BM_ColourMeshFirstPaint_1e7(benchmark::State &s)
{
    firstPaint(s, "Shadedgridchart", kManyRows, {});
}

}  // namespace

TVN_PEER_BENCHMARK(BM_LollipopFirstPaint);
TVN_PEER_BENCHMARK(BM_EventRasterFirstPaint);
TVN_PEER_BENCHMARK(BM_HeatmapFirstPaint);
TVN_PEER_BENCHMARK(BM_ColourMeshFirstPaint);
TVN_PEER_BENCHMARK(BM_LollipopFirstPaint_1e7);
TVN_PEER_BENCHMARK(BM_EventRasterFirstPaint_1e7);
TVN_PEER_BENCHMARK(BM_HeatmapFirstPaint_1e7);
TVN_PEER_BENCHMARK(BM_ColourMeshFirstPaint_1e7);
TVN_BENCH_MAIN();
