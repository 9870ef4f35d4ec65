// The distribution and grid chart kinds from 10^6 values: opening the chart (layout, elements,
// records and the first drawing) and redrawing it, beside matplotlib building and drawing the
// same figure. Distribution kinds take two columns of 5 * 10^5 rows, the grid kinds a table of
// 10^3 x 10^3 cells, the pie 10^3 wedges (the most one pie draws).
#include <cmath>
#include <cstdint>
#include <vector>

#include <QApplication>

#include "chart/plotcharts.h"
#include "firstanswers.h"
#include "gaussnoise.h"
#include "guimain.h"
#include "peer.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using tvn::chart::bench::FirstAnswers;

using tvn::chart::bench::noise;

namespace {

// Times thirteen chart kinds, opened from scratch and drawn again, each beside a Python function
// that builds a like figure. One table drives it: the row number is the benchmark argument,
// figtype selects both chart and data, and peer names the Python function and the timings to
// report. The sizes are read while the peer's script is put together during static initialisation,
// so they must stay above it. The C++ data is made before the timed loops, and its formulas are
// repeated in the Python text, so change both together.
const std::int64_t kRows = tvn::bench::scaled(500000, 5000);
const std::int64_t kSide = tvn::bench::scaled(1000, 40);
const std::int64_t kWedges = 1000;

// The role "Y" and the unit "pA" are given to X values, labels and weights too; the key the caller
// passes to set() decides which slot a column fills.
TvnSeriers column(const QString &name, std::vector<double> v)
{
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, "Y", "pA", "float64"});
}

// A field of side x side cells: two bumps over a slope.
std::shared_ptr<const Sheetgrid> field()
{
    std::vector<Column> cols;
    QVariantList keys;
    for (std::int64_t c = 0; c < kSide; ++c) {
        std::vector<double> v(static_cast<size_t>(kSide));
        for (std::int64_t r = 0; r < kSide; ++r) {
            // Both coordinates run from 0 up to but not including 1 at whatever side, so a smaller
            // scale gives the same picture in coarser cells. At side 1000, column 300 and row 600
            // sit on the first bump: 1 + 0.0004 + 0.06, about 1.06.
            const double x = double(c) / double(kSide), y = double(r) / double(kSide);
            v[size_t(r)] = std::exp(-((x - 0.3) * (x - 0.3) + (y - 0.6) * (y - 0.6)) * 20) +
                           0.7 * std::exp(-((x - 0.7) * (x - 0.7) + (y - 0.3) * (y - 0.3)) * 30) + 0.2 * x;
        }
        cols.push_back(Column::fromDoubles(std::move(v)));
        keys << QStringLiteral("c%1").arg(c);
    }
    return std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), keys)));
}

std::shared_ptr<const Sheetgrid> twoColumns()
{
    return std::make_shared<Sheetgrid>(SheetData(Frame(
        {Column::fromDoubles(noise(kRows, 3, 100, 8)), Column::fromDoubles(noise(kRows, 5, 60, 4))}, {"A", "B"})));
}

// figtype goes to makeChart() and the benchmark label. peer must equal the name of a function in
// the Python text, since open_() looks it up in globals() by that string.
struct Kind {
    const char *figtype, *peer;
};

// A function-local static, built on the first call, so the table is ready when peerStatements()
// reads it during static initialisation. The order of rows fixes the benchmark numbers.
const std::vector<Kind> &kinds()
{
    static const std::vector<Kind> k = {
        {"1DHistweighted", "weighted"},
        {"Hist2d", "hist2d"},
        {"Smoothdensity", "kde"},
        {"Violin", "violin"},
        {"Box", "box"},
        {"Event", "event"},
        {"Pie", "pie"},
        {"Isolinechart", "contour"},
        {"Isobandchart", "contourf"},
        {"Imshow", "imshow"},
        {"Shadedgridchart", "mesh"},
        {"Columnbinchart", "columnbins"},
        {"Heatmap", "heatmap"},
    };
    return k;
}

// Fills either the data slots or the sheet. A figtype not named here falls through to the field,
// so a new distribution kind needs its own branch.
PlotInput input(const Kind &k)
{
    const QString kind = QString::fromLatin1(k.figtype);
    PlotInput in;
    if (kind == "1DHistweighted") {
        // Twice kRows, because a single value column must hold as many values as the two columns
        // of the other distribution kinds. The weights have the same length, one for each value.
        in.data.set("Y", {column("I", noise(2 * kRows, 3, 100, 8))});
        in.data.set("weights", {column("W", noise(2 * kRows, 9, 1, 0.2))});
    } else if (kind == "Hist2d") {
        in.data.set("X", {column("I1", noise(kRows, 3, 100, 8))});
        in.data.set("Y", {column("I2", noise(kRows, 5, 60, 4))});
    } else if (kind == "Pie") {
        std::vector<double> labels(kWedges), sizes(kWedges);
        for (std::int64_t i = 0; i < kWedges; ++i) {
            labels[size_t(i)] = double(i);
            // Sizes cycle through 1 to 7, so none is zero. The 1000 wedges hold 142 whole cycles
            // of 28 and a rest of 1 to 6, in sum 3997.
            sizes[size_t(i)] = 1.0 + double(i % 7);
        }
        in.data.set("X", {column("L", labels)});
        in.data.set("Y", {column("N", sizes)});
    } else if (kind == "Smoothdensity" || kind == "Violin" || kind == "Box" || kind == "Event") {
        in.sheet = twoColumns();
    } else {
        in.sheet = field();
    }
    return in;
}

QString peerSetup()
{
    // The arguments fill N, S and NW in that order. figs holds at most one figure for each name:
    // open_() draws the new one, then closes the one it replaces. redraw() opens the figure first
    // if there is none, so it does not depend on open_() having run.
    return QStringLiteral(R"(
import numpy as np
import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt
from scipy.stats import gaussian_kde
matplotlib.rcParams['agg.path.chunksize'] = 20000
N, S, NW = %1, %2, %3
rng = np.random.default_rng(11)
A, B = rng.normal(100, 8, N), rng.normal(60, 4, N)
I, W = rng.normal(100, 8, 2 * N), rng.normal(1, 0.2, 2 * N)
x, y = np.meshgrid(np.arange(S) / S, np.arange(S) / S)
Z = np.exp(-((x - .3) ** 2 + (y - .6) ** 2) * 20) + .7 * np.exp(-((x - .7) ** 2 + (y - .3) ** 2) * 30) + .2 * x
jet = plt.get_cmap('jet', 256)
def new(): return plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
def one(): f = new(); return f, f.add_subplot(1, 1, 1)
def bar(f, ax, m, label='Value'): f.colorbar(m, ax=ax, label=label, location='right', pad=0.05, fraction=0.1, aspect=20)
def weighted():
    f, ax = one(); ax.hist(I, bins=100, weights=np.abs(W), density=True, histtype='barstacked'); return f
def hist2d():
    f, ax = one(); h = ax.hist2d(A, B, bins=[100, 100], density=True, cmap=jet); bar(f, ax, h[3], 'Density'); return f
def kde():
    f, ax = one()
    for c in (A, B):
        g = np.linspace(c.min(), c.max(), 200); ax.fill_between(g, gaussian_kde(c).pdf(g), alpha=0.5)
    return f
def violin():
    f, ax = one(); ax.violinplot([A, B], positions=[0, 1], widths=0.8, showextrema=False, points=100); return f
def box():
    f, ax = one(); ax.boxplot([A, B], patch_artist=True, notch=True, showmeans=True); return f
def event():
    f, ax = one(); ax.eventplot([A, B], colors=['C0', 'C1'], lineoffsets=[2, 4], linelengths=1, linewidths=1.5); return f
def pie():
    f, ax = one(); ax.pie(1.0 + np.arange(NW) % 7, labels=[str(float(i)) for i in range(NW)], autopct='%1.1f%%', startangle=90); return f
def contour():
    f, ax = one(); cs = ax.contour(Z, cmap=jet); ax.clabel(cs, inline=False, fontsize=10); bar(f, ax, cs); return f
def contourf():
    f, ax = one(); cs = ax.contourf(Z, cmap=jet); ax.clabel(cs, inline=False, fontsize=10); bar(f, ax, cs); return f
def imshow():
    f, ax = one(); im = ax.imshow(Z, origin='lower', aspect='auto', cmap=jet); bar(f, ax, im); return f
def mesh():
    f, ax = one(); m = ax.pcolormesh(np.arange(S), np.arange(S), Z, cmap=jet); bar(f, ax, m); return f
def heatmap(): return mesh()
def columnbins():
    f, ax = one(); lo, hi = Z.min(), Z.max()
    h = np.column_stack([np.histogram(Z[:, i], 100, range=(lo, hi), density=True)[0] for i in range(S)])
    e = np.linspace(lo, hi, 101); m = ax.pcolormesh(np.arange(-0.5, S, 1), e, h, cmap=jet); bar(f, ax, m, 'Density'); return f
figs = {}
def open_(name):
    f = globals()[name](); f.canvas.draw(); old = figs.pop(name, None)
    if old is not None: plt.close(old)
    figs[name] = f
def redraw(name):
    if name not in figs: open_(name)
    figs[name].canvas.draw()
)")
        .arg(kRows)
        .arg(kSide)
        .arg(kWedges);
}

tvn::bench::Peer::Statements peerStatements()
{
    tvn::bench::Peer::Statements s;
    for (const Kind &k : kinds()) {
        // These names must match the strings the benchmarks pass to report(): "violin" gives
        // "open_violin", which runs open_('violin').
        s.emplace_back(QStringLiteral("open_%1").arg(k.peer), QStringLiteral("open_('%1')").arg(k.peer));
        s.emplace_back(QStringLiteral("redraw_%1").arg(k.peer), QStringLiteral("redraw('%1')").arg(k.peer));
    }
    return s;
}

// Stays below kRows and kSide: constants of one source file are initialised from top to bottom,
// and above them the script could be written with zero sizes.
const tvn::bench::Peer kPeer({"matplotlib", "numpy", "scipy"}, peerSetup(), peerStatements());

std::unique_ptr<Plotchart> opened(const Kind &k, const PlotInput &in)
{
    auto chart = makeChart(k.figtype);
    // Set before plot(), so that it is in place for whatever plot() asks.
    chart->setPrompter(std::make_shared<FirstAnswers>());
    chart->plot(in);
    return chart;
}

void BM_Open(benchmark::State &state)
{
    const Kind &k = kinds()[size_t(state.range(0))];
    state.SetLabel(k.figtype);
    const PlotInput in = input(k);
    // The chart is local to the pass, so its destruction is timed along with opening and drawing.
    for (auto _ : state) {
        auto chart = opened(k, in);
        benchmark::DoNotOptimize(chart->canvas()->draw());
    }
    kPeer.report(state, QStringLiteral("open_%1").arg(k.peer));
}

void BM_Redraw(benchmark::State &state)
{
    const Kind &k = kinds()[size_t(state.range(0))];
    state.SetLabel(k.figtype);
    auto chart = opened(k, input(k));
    chart->canvas()->draw();
    for (auto _ : state) {
        // Each pass marks the figure as changed before it asks for another drawing; the call is
        // part of the timed work.
        chart->fig()->markStale();
        benchmark::DoNotOptimize(chart->canvas()->draw());
    }
    kPeer.report(state, QStringLiteral("redraw_%1").arg(k.peer));
}

}  // namespace

// Both ends are included, so 0 to 12 covers the thirteen rows. A row added to kinds() is not timed
// until the bound grows, and a larger bound would index past the table unchecked.
TVN_PEER_BENCHMARK(BM_Open)->DenseRange(0, 12);
TVN_PEER_BENCHMARK(BM_Redraw)->DenseRange(0, 12);

TVN_BENCH_GUI_MAIN()
