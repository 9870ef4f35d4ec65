// The binned grid elements over 10^7 values: the two-dimensional histogram of 10^7 pairs and the
// per-column histograms of 100 columns of 10^5 rows, each built, binned, coloured and drawn with
// its bar, beside matplotlib's hist2d and numpy's per-column histograms drawn as a pcolormesh.
#include <cstdint>
#include <random>
#include <vector>

#include <QGuiApplication>

#include "chartdoc/binnedgrid.h"
#include "chartdoc/columnbins.h"
#include "chartdoc/elementcatalogue.h"
#include "peer.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chartdoc;

namespace {

// This count and the next go both into the C++ data and, through peerSetup(), into the Python
// script, so the two sides work on equal amounts.
const std::int64_t kPairs = tvn::bench::scaled(10000000, 10000);
const std::int64_t kRows = tvn::bench::scaled(100000, 100);
constexpr int kColumns = 100;

// A fixed seed gives the same values on every run. The callers pass 1 and 2 for the pairs and 10
// to 109 for the hundred columns, so no two series are alike.
plot::SharedValues normals(std::int64_t n, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> d;
    std::vector<double> v(static_cast<size_t>(n));
    for (double &x : v)
        x = d(gen);
    return v;
}

// Fills the counts into the script. Each arg() replaces every occurrence of the lowest marker
// left, so the order of the calls matters: the first sets both X and Y, the next two the shape of
// Z. In columns(), one range over all of Z gives every column the same bins; 100 columns need the
// 101 x edges from -0.5 to 99.5.
QString peerSetup()
{
    return QStringLiteral(R"(
import numpy as np
import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt
import matplotlib.colors as mc
rng = np.random.default_rng(7)
X = rng.standard_normal(%1); Y = rng.standard_normal(%1)
Z = rng.standard_normal((%2, %3))
def figure():
    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
    return fig, fig.add_subplot(1, 1, 1)
def hist2d():
    fig, ax = figure()
    h = ax.hist2d(X, Y, bins=[100, 100], density=True, norm=mc.Normalize(), cmap=plt.get_cmap('jet', 256))
    fig.colorbar(h[3], ax=ax, label='Density', pad=0.05, fraction=0.1, aspect=20)
    fig.canvas.draw(); plt.close(fig)
def columns():
    fig, ax = figure()
    r = [Z.min(), Z.max()]
    m = np.column_stack([np.histogram(Z[:, i], bins=100, range=r, density=True)[0] for i in range(Z.shape[1])])
    e = np.histogram_bin_edges(Z[:, 0], 100, r)
    q = ax.pcolormesh(np.arange(-0.5, Z.shape[1], 1), e, m, norm=mc.Normalize(vmax=m.max(), vmin=m.min()),
                      cmap=plt.get_cmap('jet', 256))
    fig.colorbar(q, ax=ax, label='Density', pad=0.05, fraction=0.1, aspect=20)
    fig.canvas.draw(); plt.close(fig)
)")
        .arg(kPairs)
        .arg(kRows)
        .arg(kColumns);
}

// The keys are the names that the benchmarks pass to report(). The random arrays are made in the
// setup, outside the two statements.
const tvn::bench::Peer kPeer({"matplotlib", "numpy"}, peerSetup(), {{"hist2d", "hist2d()"}, {"columns", "columns()"}});

// Text measure needs the font database of an application.
void app()
{
    // Static because the application keeps referring to them after this function returns.
    static int argc = 1;
    static char name[] = "bench_binnedgrid";
    static char *argv[] = {name, nullptr};
    static QGuiApplication a(argc, argv);
}

plot::Axes *axes(plot::Figure &fig)
{
    return fig.addSubplot(fig.addGridspec(1, 1)->cell(0, 0));
}

void BM_Hist2d(benchmark::State &state)
{
    app();
    // Drawn before the loop, so generating random numbers is not timed.
    const plot::SharedValues x = normals(kPairs, 1), y = normals(kPairs, 2);
    state.SetLabel(QStringLiteral("%1 pairs").arg(kPairs).toStdString());
    for (auto _ : state) {
        // 12 x 10 cm in inches at 100 dpi, about 472 x 394 pixels, the same as the peer's figure.
        // Making it inside the loop has every round bin and draw from nothing.
        plot::Figure fig(QSizeF(12 / 2.54, 10 / 2.54), 100);
        // Held in a variable so that the element lasts through the rendering; being declared after
        // the figure, it is released before it.
        auto el = Artistobj::createhist2d({{"x", x}, {"y", y}}, axes(fig), {"x", "y"});
        benchmark::DoNotOptimize(fig.renderImage());
    }
    kPeer.report(state, QStringLiteral("hist2d"));
}

void BM_ColumnHistograms(benchmark::State &state)
{
    app();
    Dataelement::Columns z;
    // One seed per column, from 10 up, so the columns differ while sharing the name "z".
    for (int c = 0; c < kColumns; ++c)
        z.push_back({"z", normals(kRows, 10 + unsigned(c))});
    state.SetLabel(QStringLiteral("%1 columns of %2 rows").arg(kColumns).arg(kRows).toStdString());
    for (auto _ : state) {
        plot::Figure fig(QSizeF(12 / 2.54, 10 / 2.54), 100);
        auto el = Artistobj::createcolumnbinchart(z, axes(fig));
        benchmark::DoNotOptimize(fig.renderImage());
    }
    kPeer.report(state, QStringLiteral("columns"));
}

}  // namespace

TVN_PEER_BENCHMARK(BM_Hist2d);
TVN_PEER_BENCHMARK(BM_ColumnHistograms);

TVN_BENCH_MAIN();
