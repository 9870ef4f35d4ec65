// The statistical figures drawn from data of real size beside seaborn 0.12 on Debian's
// matplotlib (Agg), build and first drawing together: a pair grid of 6 variables x 10^5 rows, a
// kernel density of 10^6 values, a two-variable histogram of 10^6 pairs and density of 2 x 10^4
// pairs, and violins of 10^6 values in 20 groups.
#include <cstdint>
#include <random>
#include <vector>

#include <QGuiApplication>

#include "peer.h"
#include "plot/statplot.h"

using namespace tvn::plot;
using namespace tvn::plot::stat;

namespace {

// Times five statistical figures, from building to first picture, against the seaborn calls that
// draw the same. Each BM_ function fills a StatTable from normals() before its loop, and a pass
// builds the figure and gives it to drawn(), which renders and closes it. kPeer holds the Python
// counterparts under the keys passed to report(), and peerSetup() writes the row counts into their
// program. Those counts must stay defined above kPeer, which uses them during its own
// initialisation.
const std::int64_t kPairRows = tvn::bench::scaled(100000, 1000);
const std::int64_t kValues = tvn::bench::scaled(1000000, 10000);
// a density of two variables sums every point at each of 200 x 200 grid points (the peer's too)
const std::int64_t kKdePairs = tvn::bench::scaled(20000, 500);

QString peerSetup()
{
    // Each arg() call fills the lowest place marker left, wherever it occurs: %1 is the rows of
    // the pair grid, %2 the value count used in several frames, %3 the pairs kept for the
    // two-variable density. The order of the calls below therefore matters.
    return QStringLiteral(R"(
import numpy as np, pandas as pd
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import seaborn as sns
rng = np.random.default_rng(5)
pair = pd.DataFrame(rng.standard_normal((%1, 6)), columns=list("abcdef"))
dens = pd.DataFrame({"v": rng.standard_normal(%2)})
viol = pd.DataFrame({"g": np.mod(np.arange(%2), 20), "v": rng.standard_normal(%2)})
def draw(fig):
    fig.canvas.draw()
    plt.close(fig)
def pairgrid():
    draw(sns.pairplot(pair).figure)
def kde():
    draw(sns.displot(dens, x="v", kind="kde").figure)
pair2 = pd.DataFrame({"x": rng.standard_normal(%2), "y": rng.standard_normal(%2)})
def hist2d():
    draw(sns.displot(pair2, x="x", y="y", bins=100).figure)
kde2 = pair2.iloc[:%3]
def kde2d():
    draw(sns.displot(kde2, x="x", y="y", kind="kde").figure)
def violins():
    fig, ax = plt.subplots()
    sns.violinplot(data=viol, x="g", y="v", ax=ax)
    draw(fig)
)")
        .arg(kPairRows)
        .arg(kValues)
        .arg(kKdePairs);
}

const tvn::bench::Peer kPeer(
    {"seaborn", "pandas"}, peerSetup(),
    {{"pair", "pairgrid()"}, {"kde", "kde()"}, {"hist2d", "hist2d()"}, {"kde2d", "kde2d()"}, {"violin", "violins()"}});

std::vector<double> normals(std::int64_t n, unsigned seed)
{
    // A fixed seed repeats the same values on each run; another standard library may turn the same
    // generator output into other normal values.
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> z;
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double &d : v)
        d = z(gen);
    return v;
}

void drawn(const FigurePtr &fig)
{
    // The picture is made here, so this call belongs to the measured time; handing on its width
    // keeps the result in use.
    benchmark::DoNotOptimize(fig->renderImage().width());
    // Matches plt.close() in the peer's draw(), so that a pass does not leave its figure open for
    // the next one.
    closeFigure(fig->number());
}

void BM_PairGrid6x1e5(benchmark::State &state)
{
    StatTable t;
    // Seeds 1 to 6 give six different columns, named a to f like those of the peer's frame.
    for (int k = 0; k < 6; ++k)
        t.addNumbers(QString(QChar('a' + k)), normals(kPairRows, unsigned(k + 1)));
    for (auto _ : state)
        drawn(pairplot(t, {}).figure);
    kPeer.report(state, "pair");
}
TVN_PEER_BENCHMARK(BM_PairGrid6x1e5);

void BM_DistributionKde1e6(benchmark::State &state)
{
    StatTable t;
    t.addNumbers("v", normals(kValues, 7));
    DisplotOptions o;
    o.x = "v";
    o.kind = "kde";
    for (auto _ : state)
        drawn(displot(t, o).figure);
    kPeer.report(state, "kde");
}
TVN_PEER_BENCHMARK(BM_DistributionKde1e6);

void BM_DistributionHist2d1e6(benchmark::State &state)
{
    StatTable t;
    t.addNumbers("x", normals(kValues, 11));
    t.addNumbers("y", normals(kValues, 12));
    DisplotOptions o;
    o.x = "x";
    o.y = "y";
    o.bins = 100;
    // Leaves the count of 100 as the only bin setting given, as bins=100 is in the peer's call.
    o.binsRule.clear();
    for (auto _ : state)
        drawn(displot(t, o).figure);
    kPeer.report(state, "hist2d");
}
TVN_PEER_BENCHMARK(BM_DistributionHist2d1e6);

void BM_DistributionKde2d2e4(benchmark::State &state)
{
    StatTable t;
    std::vector<double> x = normals(kValues, 11), y = normals(kValues, 12);
    // Keeps the first rows of the very columns the histogram benchmark uses (seeds 11 and 12), as
    // iloc does in the peer. kKdePairs must not exceed kValues, or resize() would fill the rest
    // with zeros.
    x.resize(std::size_t(kKdePairs));
    y.resize(std::size_t(kKdePairs));
    t.addNumbers("x", std::move(x));
    t.addNumbers("y", std::move(y));
    DisplotOptions o;
    o.x = "x";
    o.y = "y";
    o.kind = "kde";
    for (auto _ : state)
        drawn(displot(t, o).figure);
    kPeer.report(state, "kde2d");
}
TVN_PEER_BENCHMARK(BM_DistributionKde2d2e4);

void BM_Violins1e6In20(benchmark::State &state)
{
    StatTable t;
    std::vector<double> g(static_cast<std::size_t>(kValues));
    // Rows 0 to 19 go to groups 0 to 19 and row 20 to group 0 again, so group sizes differ by one
    // at most; the peer's np.mod does the same.
    for (std::size_t i = 0; i < g.size(); ++i)
        g[i] = double(i % 20);
    t.addNumbers("g", std::move(g), true);
    t.addNumbers("v", normals(kValues, 9));
    ViolinplotOptions o;
    o.x = "g";
    o.y = "v";
    for (auto _ : state) {
        // violinplot() draws into axes it is given, so the figure is made here, inside the timed
        // pass, whereas pairplot() and displot() return their own.
        FigurePtr fig = figure();
        violinplot(*fig->addSubplot(1, 1, 1), t, o);
        drawn(fig);
    }
    kPeer.report(state, "violin");
}
TVN_PEER_BENCHMARK(BM_Violins1e6In20);

}  // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the application object is constructed, so it has to be set
    // first; no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return tvn::bench::main(argc, argv);
}
