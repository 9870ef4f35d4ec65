// Every line, scatter and bar chart kind from 10^6 rows: opening the chart (layout, elements,
// records and the first drawing) and redrawing it, beside matplotlib building and drawing the
// same figure. The density kinds take 10^5 rows (their estimate is capped there; the peer colours
// by the row number instead of estimating) and the bar kinds, the histogram with its line among
// them, 10^4 positions (one patch each). The histogram chart takes 10^6 rows of a sheet column;
// the toolbox's all-point histogram 10^8 float32 samples of a recording, held without a copy,
// beside numpy.histogram and matplotlib's drawing of its bars.
#include <cmath>
#include <cstdint>
#include <vector>

#include <QApplication>

#include "chart/plotcharts.h"
#include "chartdoc/countchart.h"
#include "firstanswers.h"
#include "guimain.h"
#include "peer.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using tvn::chart::bench::FirstAnswers;

namespace {

// Times opening and redrawing for eighteen chart kinds, then the all-point histogram of one long
// float32 array. kinds() ties the parts together: a row gives the chart name, the Python function,
// the row count and whether errors or labels are added, and input() turns it into data before the
// timed loops. The generated columns repeat from run to run, and the Python text draws its own
// from like ranges. These sizes feed the table and both scripts during static initialisation, so
// they must stay above them.
const std::int64_t kRows = tvn::bench::scaled(1000000, 10000);
const std::int64_t kDensityRows = tvn::bench::scaled(100000, 2000);
const std::int64_t kBarRows = tvn::bench::scaled(10000, 100);
const std::int64_t kTraceSamples = tvn::bench::scaled(100000000, 100000);

// Makes n values by a formula that kind selects; 4 and any other number not listed give the label
// column. The same n and kind always give the same values. The unit is "pA" whatever the kind,
// time and labels included.
TvnSeriers column(const QString &name, const QString &role, std::int64_t n, int kind)
{
    std::vector<double> v(static_cast<size_t>(n));
    // The seed depends on kind, so the two current columns draw from different sequences.
    uint64_t s = 11 + uint64_t(kind);
    for (size_t i = 0; i < v.size(); ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The step above wraps modulo 2^64, which is well defined for unsigned numbers. Dropping
        // 11 bits leaves 53, as many as a double holds exactly, so r covers 0 up to but not
        // including 1.
        const double r = double(s >> 11) / double(1ULL << 53);
        switch (kind) {
        case 0:
            // Steps of 0.1 ms: row 10000 is at 1.0, and 10^6 rows span 100 s.
            v[i] = double(i) * 1e-4;
            break;  // time
        case 1:
            // The noise adds -4 to 4 and the sine -1 to 1, so values stay between 95 and 105.
            v[i] = 100 + 8 * (r - 0.5) + std::sin(double(i) * 1e-4);
            break;  // current
        case 2:
            v[i] = 50 + 4 * (r - 0.5);
            break;  // second current
        case 3:
            v[i] = 0.5 + 0.2 * r;
            break;  // error size
        default:
            // Ten distinct labels, 0 to 9, in turn; the peer splits its points by the same
            // remainder.
            v[i] = double(i % 10);
            break;  // label
        }
    }
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, role, "pA", "float64"});
}

// One error column goes with two Y columns; the peer likewise puts its error on the first of them
// only.
PlotData plotData(std::int64_t n, bool withErr, bool label)
{
    PlotData d;
    d.set("X", {column("t", "X", n, 0)});
    d.set("Y", {column("I1", "Y", n, 1), column("I2", "Y", n, 2)});
    if (withErr)
        d.set("yerr", {column("E", "yerr", n, 3)});
    if (label) {
        // A labelled chart gets I1 alone, with one label for each of its rows, so both columns
        // must have length n.
        d.set("Y", {column("I1", "Y", n, 1)});
        d.set("label", {column("L", "label", n, 4)});
    }
    return d;
}

// err and label default to false, so most rows of the table stop after the row count. A labelled
// kind must spell out err first, as in {"Scatternlabel", "labelled", kRows, false, true}.
struct Kind {
    const char *figtype, *peer;
    std::int64_t rows;
    bool err = false, label = false;
};

// Built on the first call, which comes from peerStatements() during static initialisation; the row
// counts are copied from the constants at that moment. A row's position is its benchmark number: 7
// is TimeFreq, 17 is 1DHist.
const std::vector<Kind> &kinds()
{
    static const std::vector<Kind> k = {
        {"Curvechart1ax", "line", kRows},           {"Lollipopchart1ax", "stem", kRows},
        {"LineYoffset", "offset", kRows},           {"Layerchart", "stack", kRows},
        {"Bandchart1ax", "band", kRows, true},      {"Linetwinxy", "twin", kRows, true},
        {"Stackedpanels", "panels", kRows, true},   {"TimeFreq", "timefreq", kRows},
        {"Tracemarginal", "marginal", kRows},       {"BarPlot1ax", "bar", kBarRows, true},
        {"2DScattering1ax", "scatter", kRows},      {"Scatternlabel", "labelled", kRows, false, true},
        {"Scatteringkde", "density", kDensityRows}, {"Scatterkdehist", "kdemargins", kDensityRows},
        {"Dotsmargins", "dotmargins", kRows},       {"ConfidenceEllipse", "ellipse", kRows},
        {"Histfitline1ax", "histfit", kBarRows},    {"1DHist", "counts", kRows},
    };
    return k;
}

// TimeFreq is the one kind that travels in the second member of PlotInput, with the first left
// empty. The others fill the first and leave the second without a value.
PlotInput input(const Kind &k)
{
    if (QLatin1String(k.figtype) == QLatin1String("TimeFreq")) {
        TimeFreqData tf;
        for (int f = 0; f < 129; ++f) {
            // The table stays 129 x 1000 at every scale; only the trace above it grows with the
            // row count.
            std::vector<double> row(1000);
            for (size_t t = 0; t < row.size(); ++t)
                row[t] = std::sin(f * 0.1 + double(t) * 0.01);
            tf.ampls.push_back(std::move(row));
        }
        // The time range ends at rows times the sample step, so 10^6 rows give 0 to 100 and the
        // map lines up with the trace. The upper limit of 5000 is half of fs, and fs = 1e4 matches
        // the step of 1e-4 in column().
        tf.extent = {0, double(k.rows) * 1e-4, 0, 5000};
        tf.y = valuesOf(column("y", "Y", k.rows, 1));
        tf.fs = 1e4;
        return {{}, tf};
    }
    // Starts from the common shape of one X and two Y columns, then adjusts it by name. Two kinds
    // keep just the first Y, as their peers plot Y[0] alone; Histfitline1ax gets its X twice, one
    // for each Y.
    PlotData d = plotData(k.rows, k.err, k.label);
    if (QLatin1String(k.figtype) == QLatin1String("Scatterkdehist") ||
        QLatin1String(k.figtype) == QLatin1String("1DHist"))
        d.set("Y", {d.get("Y").front()});
    // bars of the first pair, the line of the second
    if (QLatin1String(k.figtype) == QLatin1String("Histfitline1ax"))
        d.set("X", {d.get("X").front(), d.get("X").front()});
    return {d, std::nullopt};
}

// The peer: the same figures in matplotlib, built and drawn ("open") and drawn again ("redraw").
QString peerSetup()
{
    // cols() returns time, two currents and an error column, the counterpart of plotData(). Since
    // draw() catches the OverflowError, open_() still stores the figure and a later redraw() finds
    // it. redraw() opens the figure itself when the name is not in figs, so the statements can run
    // in either order.
    return QStringLiteral(R"(
import numpy as np
import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt
from matplotlib.patches import Ellipse
# long paths drawn in pieces: without it Agg refuses 10^6-vertex markers and stems
matplotlib.rcParams['agg.path.chunksize'] = 20000
N, ND, NB = %1, %2, %3
rng = np.random.default_rng(11)
def cols(n):
    t = np.arange(n) * 1e-4
    return t, [100 + 8 * (rng.random(n) - 0.5) + np.sin(np.arange(n) * 1e-4), 50 + 4 * (rng.random(n) - 0.5)], 0.5 + 0.2 * rng.random(n)
def new(): return plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
def line(n=N):
    fig = new(); x, Y, e = cols(n); ax = fig.add_subplot(1, 1, 1)
    for y in Y: ax.plot(x, y)
    return fig
def stem():
    fig = new(); x, Y, e = cols(N); ax = fig.add_subplot(1, 1, 1)
    for i, y in enumerate(Y): ax.stem(x, y, linefmt='C%d-' % i)
    return fig
def offset():
    fig = new(); x, Y, e = cols(N); ax = fig.add_subplot(1, 1, 1); t = []
    for k, y in enumerate(Y):
        n = (y - y.min()) / (y.max() - y.min()) + 2 * k; ax.plot(x, n); t.append(n.mean())
    ax.margins(0, 0.05); ax.set_yticks(t); return fig
def stack():
    fig = new(); x, Y, e = cols(N); fig.add_subplot(1, 1, 1).stackplot(x, np.column_stack(Y).T, alpha=0.8); return fig
def band_on(ax, x, y, e, c=None):
    l, = ax.plot(x, y, **({'color': c} if c else {})); ax.fill_between(x, y - e, y + e, alpha=0.2, color=l.get_color())
def band():
    fig = new(); x, Y, e = cols(N); ax = fig.add_subplot(1, 1, 1)
    band_on(ax, x, Y[0], e); ax.plot(x, Y[1]); return fig
def twin():
    fig = new(); x, Y, e = cols(N); ax = fig.add_subplot(1, 1, 1); tw = ax.twinx()
    band_on(ax, x, Y[0], e); tw.plot(x, Y[1], color='C1'); return fig
def panels():
    fig = new(); x, Y, e = cols(N); gs = fig.add_gridspec(2, 1); b = fig.add_subplot(gs[1, 0]); u = fig.add_subplot(gs[0, 0], sharex=b)
    fig.subplots_adjust(hspace=0); band_on(b, x, Y[0], e); u.plot(x, Y[1]); u.tick_params(axis='x', labelbottom=False); return fig
def timefreq():
    fig = new(); gs = fig.add_gridspec(2, 1, height_ratios=(1, 3)); lo = fig.add_subplot(gs[1, 0]); up = fig.add_subplot(gs[0, 0], sharex=lo)
    x, Y, e = cols(N); up.plot(x, Y[0])
    z = np.sin(np.arange(129)[:, None] * 0.1 + np.arange(1000)[None, :] * 0.01)
    im = lo.imshow(z, origin='lower', aspect='auto', extent=(0, N * 1e-4, 0, 5000), cmap='jet'); fig.colorbar(im, ax=lo, pad=0.05, fraction=0.1)
    return fig
def marginal():
    fig = new(); x, Y, e = cols(N); gs = fig.add_gridspec(2, 2, width_ratios=(5, 2))
    for i, y in enumerate(Y):
        la = fig.add_subplot(gs[1 - i, 0]); ha = fig.add_subplot(gs[1 - i, 1], sharey=la); la.plot(x, y)
        ha.hist(y, bins='sqrt', density=True, histtype='barstacked', orientation='horizontal', lw=0.2)
    return fig
def bar():
    fig = new(); x, Y, e = cols(NB); ax = fig.add_subplot(1, 1, 1); w = abs(x[1] - x[0]) / len(Y)
    kw = {'linewidth': 0, 'error_kw': {'lw': 1, 'capsize': 1, 'capthick': 1}}
    for j, y in enumerate(Y): ax.bar(x - w / 2 + w * j, y, width=w, yerr=e if j == 0 else None, **kw)
    ax.margins(0.05)
    return fig
def histfit():
    fig = new(); x, Y, e = cols(NB); ax = fig.add_subplot(1, 1, 1)
    ax.bar(x, Y[0], width=abs(x[1] - x[0]), linewidth=0); ax.margins(0.05); ax.plot(x, Y[1])
    return fig
def scatter():
    fig = new(); x, Y, e = cols(N); ax = fig.add_subplot(1, 1, 1)
    for y in Y: ax.plot(x, y, ls='None', marker='o')
    return fig
def labelled():
    fig = new(); x, Y, e = cols(N); ax = fig.add_subplot(1, 1, 1); lab = np.arange(N) % 10
    for v in range(10): m = lab == v; ax.plot(x[m], Y[0][m], ls='None', marker='o')
    return fig
def density():
    fig = new(); x, Y, e = cols(ND); gs = fig.add_gridspec(1, 2)
    for i, y in enumerate(Y):
        a = fig.add_subplot(gs[0, i]); sc = a.scatter(x, y, c=np.arange(ND), s=3); fig.colorbar(sc, ax=a); a.margins(0)
    return fig
def margins_of(n, dens):
    fig = new(); x, Y, e = cols(n); gs = fig.add_gridspec(2, 2, width_ratios=(7, 2), height_ratios=(2, 7))
    ax = fig.add_subplot(gs[1, 0]); top = fig.add_subplot(gs[0, 0], sharex=ax); right = fig.add_subplot(gs[1, 1], sharey=ax)
    for y in (Y[:1] if dens else Y):
        if dens:
            sc = ax.scatter(x, y, c=np.arange(n), s=3); fig.colorbar(sc, ax=ax)
        else:
            ax.plot(x, y, ls='None', marker='o')
        top.hist(x, bins='sqrt', density=True, histtype='barstacked', lw=0.2)
        right.hist(y, bins='sqrt', density=True, histtype='barstacked', orientation='horizontal', lw=0.2)
    return fig
def kdemargins(): return margins_of(ND, True)
def dotmargins(): return margins_of(N, False)
def counts():
    fig = new(); x, Y, e = cols(N); ax = fig.add_subplot(1, 1, 1)
    ax.hist(Y[0], bins='sqrt', density=True, histtype='barstacked', facecolor='#1f77b47d', edgecolor='#1f77b47d', lw=0.2)
    return fig
def ellipse():
    fig = new(); x, Y, e = cols(N); ax = fig.add_subplot(1, 1, 1)
    for i, y in enumerate(Y):
        ax.plot(x, y, ls='None', marker='o'); v, w = np.linalg.eigh(np.cov(x, y))
        ax.add_patch(Ellipse((x.mean(), y.mean()), 4 * np.sqrt(v[1]), 4 * np.sqrt(v[0]), angle=np.degrees(np.arctan2(w[1, 1], w[0, 1])), fc='none', ec='C%d' % i))
    return fig
figs = {}
# Agg refuses to fill a polygon of 10^6 vertices ("Exceeded cell block limit"): such figures are
# timed up to the refusal and named on standard error
def draw(name, f):
    try:
        f.canvas.draw()
    except OverflowError as e:
        import sys
        print('matplotlib cannot draw', name, ':', e, file=sys.stderr)
def open_(name):
    f = globals()[name](); draw(name, f); old = figs.pop(name, None)
    if old is not None: plt.close(old)
    figs[name] = f
def redraw(name):
    if name not in figs: open_(name)
    draw(name, figs[name])
)")
        .arg(kRows)
        .arg(kDensityRows)
        .arg(kBarRows);
}

tvn::bench::Peer::Statements peerStatements()
{
    tvn::bench::Peer::Statements s;
    for (const Kind &k : kinds()) {
        // The name is what report() looks for and the text is what Python runs: for "stem",
        // "open_stem" runs open_('stem'). A peer name without a Python function of that name fails
        // in globals().
        s.emplace_back(QStringLiteral("open_%1").arg(k.peer), QStringLiteral("open_('%1')").arg(k.peer));
        s.emplace_back(QStringLiteral("redraw_%1").arg(k.peer), QStringLiteral("redraw('%1')").arg(k.peer));
    }
    return s;
}

// Initialised after the sizes and the functions' table it draws on; its script carries the row
// counts as plain numbers.
const tvn::bench::Peer kPeer({"matplotlib", "numpy"}, peerSetup(), peerStatements());

// The all-point histogram's peer: numpy bins the samples, matplotlib draws the bars.
QString tracePeerSetup()
{
    // TRACE is made once in the setup, outside trace(), so the statement covers binning, building
    // the figure, drawing and closing it. The 'sqrt' rule gives about 10^4 bins for 10^8 samples.
    return QStringLiteral(R"(
import numpy as np
import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt
NT = %1
rng = np.random.default_rng(7)
TRACE = (100 + 8 * (rng.random(NT, dtype=np.float32) - 0.5)).astype(np.float32)
def trace():
    n, edges = np.histogram(TRACE, bins='sqrt', density=True)
    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100); ax = fig.add_subplot(1, 1, 1)
    ax.bar(edges[:-1], n, width=np.diff(edges), align='edge', color='#1f77b4ff', ec='#1f77b4ff', lw=0.2)
    fig.canvas.draw(); plt.close(fig)
)")
        .arg(kTraceSamples);
}

// A peer of its own, so the 10^8-sample array is not part of the script that serves the chart
// kinds.
const tvn::bench::Peer kTracePeer({"matplotlib", "numpy"}, tracePeerSetup(), {{"trace", "trace()"}});

void BM_Open(benchmark::State &state)
{
    const Kind &k = kinds()[size_t(state.range(0))];
    state.SetLabel(k.figtype);
    const PlotInput in = input(k);
    // Everything in the body counts, from makeChart() to the chart's destruction at the end of the
    // pass; the input was made above and is reused.
    for (auto _ : state) {
        auto chart = makeChart(k.figtype);
        chart->setPrompter(std::make_shared<FirstAnswers>());
        chart->plot(in);
        benchmark::DoNotOptimize(chart->canvas()->draw());
    }
    kPeer.report(state, QStringLiteral("open_%1").arg(k.peer));
}

void BM_Redraw(benchmark::State &state)
{
    const Kind &k = kinds()[size_t(state.range(0))];
    state.SetLabel(k.figtype);
    auto chart = makeChart(k.figtype);
    chart->setPrompter(std::make_shared<FirstAnswers>());
    chart->plot(input(k));
    // The first drawing happens here, outside the loop, so the passes time later drawings only.
    chart->canvas()->draw();
    for (auto _ : state) {
        // Without this the passes after the first would ask for a drawing of a figure nobody had
        // marked as changed.
        chart->fig()->markStale();
        benchmark::DoNotOptimize(chart->canvas()->draw());
    }
    kPeer.report(state, QStringLiteral("redraw_%1").arg(k.peer));
}

// The all-point histogram as the toolbox opens it: the recording's float32 array shared with the
// histogram, counted on every core, the chart drawn once.
void BM_TraceHistogram(benchmark::State &state)
{
    // Filled once and used by all passes; at full scale it takes 400 MB. The span used for writing
    // ends with the inner block, before a chart sees the array.
    NdArray trace = NdArray::allocate(DType::Float32, {kTraceSamples});
    {
        auto v = trace.mutableSpan<float>();
        uint64_t s = 7;
        for (float &x : v) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            // Computed in double and narrowed at the end; values lie between 96 and 104, the range
            // of the peer's TRACE.
            x = float(100 + 8 * (double(s >> 11) / double(1ULL << 53) - 0.5));
        }
    }
    state.SetLabel(QStringLiteral("%1 float32 samples").arg(kTraceSamples).toStdString());
    for (auto _ : state) {
        // Builds the chart by hand instead of through plot(), as the data is a bare array and not
        // a PlotInput. The order matters: the grid comes first, then the histogram "hist0" on
        // "ax0", then the parameters of that same axis, then the options, and the drawing last.
        // The axis name must agree in both calls.
        auto chart = makeChart("1DHist");
        chart->buildgridspec(1, 1, true, 1);
        ChartBuilder builder = chart->builder();
        creatartist(builder, "hist0", trace, "ax0", "current", "pA", "#1f77b4ff");
        builder.addaxparm("ax0");
        chart->getchartopts();
        benchmark::DoNotOptimize(chart->canvas()->draw());
    }
    kTracePeer.report(state, QStringLiteral("trace"));
}

}  // namespace

// Ends included, 0 to 17 matches the eighteen rows of kinds(). Change this bound and the next one
// whenever a row is added or removed, since the index is not checked against the table.
TVN_PEER_BENCHMARK(BM_Open)->DenseRange(0, 17);
TVN_PEER_BENCHMARK(BM_Redraw)->DenseRange(0, 17);
TVN_PEER_BENCHMARK(BM_TraceHistogram);

TVN_BENCH_GUI_MAIN()
