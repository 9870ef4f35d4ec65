// hist() of 10^8 values (parallel passes over the caller's values, no copy) with 100 bins, the
// "auto" rule and uneven edges, and a bar chart of 10^4 bars saved to PNG, beside matplotlib drawing the same in the
// same run.
#include <cmath>
#include <cstdint>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>

#include "peer.h"
#include "plot/axes.h"
#include "plot/figure.h"

using namespace tvn::plot;

namespace {

// The namespace-scope constants are initialised in order of definition, so both sizes must stay
// above kPeer, which writes them into its script.
const std::int64_t kValues = tvn::bench::scaled(100000000, 100000);
const std::int64_t kBars = tvn::bench::scaled(10000, 100);

// Exponential dwell times, as an event table holds them.
const std::vector<double> &values()
{
    // Filled on the first call and then shared: the three histogram benchmarks fetch it before
    // their loops, so building 10^8 doubles (800 MB at full size) stays out of the timing.
    static const std::vector<double> v = [] {
        std::vector<double> out(static_cast<std::size_t>(kValues));
        std::uint64_t s = 11;
        for (double &x : out) {
            // One step of a 64-bit linear congruential generator. The unsigned product wraps
            // modulo 2^64, and the fixed seed gives the same values on each run.
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            // Inverse transform of a uniform number to an exponential with mean 0.3. The top 53
            // bits k become (k + 0.5) / 2^53, which is never 0, so the logarithm stays finite: k =
            // 0 gives the largest value, 0.3 * 54 * ln 2, about 11.23.
            x = -0.3 * std::log((double(s >> 11) + 0.5) / double(1ULL << 53));
        }
        return out;
    }();
    return v;
}

// The arg() calls fill the lowest place marker first, so kValues goes to %1 and kBars to %2. The
// arrays are made at the script's top level, outside the functions that the snippets call. The
// first string of each pair is the key a benchmark passes to report(). The exponential values
// share the mean of values() but come from another generator, so single counts differ.
const tvn::bench::Peer kPeer({"matplotlib", "numpy"},
                             QStringLiteral("import io, numpy as np\n"
                                            "import matplotlib\n"
                                            "matplotlib.use('Agg')\n"
                                            "import matplotlib.pyplot as plt\n"
                                            "v = np.random.default_rng(11).exponential(0.3, %1)\n"
                                            "nb = %2\n"
                                            "bx = np.arange(nb, dtype=float)\n"
                                            "bh = 1.0 + np.sin(bx / 50.0) ** 2\n"
                                            "def hist(bins):\n"
                                            "    fig, ax = plt.subplots()\n"
                                            "    ax.hist(v, bins=bins)\n"
                                            "    plt.close(fig)\n"
                                            "def bars():\n"
                                            "    fig, ax = plt.subplots()\n"
                                            "    ax.bar(bx, bh)\n"
                                            "    b = io.BytesIO()\n"
                                            "    fig.savefig(b, format='png')\n"
                                            "    plt.close(fig)\n")
                                 .arg(kValues)
                                 .arg(kBars),
                             {{"hist100", "hist(100)"},
                              {"hist_auto", "hist('auto')"},
                              {"hist_edges", "hist(np.linspace(0, 5, 257) ** 2)"},
                              {"bars_png", "bars()"}});

void BM_Hist100Bins(benchmark::State &state)
{
    const std::vector<double> &v = values();
    for (auto _ : state) {
        // Built inside the loop because the peer's hist() also makes a new figure for each call.
        // Neither side saves it, so no PNG encoding enters the time.
        Figure fig(QSizeF(6.4, 4.8), 100);
        HistOptions o;
        o.bins = Bins::ofCount(100);
        const HistResult r = fig.addSubplot(1, 1, 1)->hist(v, o);
        // Using one count keeps the optimiser from dropping the result.
        benchmark::DoNotOptimize(r.n.front().front());
    }
    state.counters["values"] = double(v.size());
    kPeer.report(state, "hist100");
}

void BM_HistAutoBins(benchmark::State &state)
{
    const std::vector<double> &v = values();
    for (auto _ : state) {
        Figure fig(QSizeF(6.4, 4.8), 100);
        HistOptions o;
        // The rule has to derive the bin count from the data, work that the fixed 100 bins above
        // do not need.
        o.bins = Bins::ofRule("auto");
        const HistResult r = fig.addSubplot(1, 1, 1)->hist(v, o);
        benchmark::DoNotOptimize(r.n.front().front());
    }
    kPeer.report(state, "hist_auto");
}

void BM_HistUnevenEdges(benchmark::State &state)
{
    const std::vector<double> &v = values();
    std::vector<double> edges(257);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const double t = 5.0 * double(i) / 256.0;
        // Squaring an even grid over 0 to 5 gives 257 edges, so 256 bins over 0 to 25 that widen
        // from about 0.0004 to 0.195. A value of 0.3 falls in bin 28, between 0.2991 and 0.3208.
        // The largest possible value, about 11.23, is below the last edge, so none is left out.
        // The peer's hist_edges builds the same edges.
        edges[i] = t * t;
    }
    for (auto _ : state) {
        Figure fig(QSizeF(6.4, 4.8), 100);
        HistOptions o;
        o.bins = Bins::ofEdges(edges);
        const HistResult r = fig.addSubplot(1, 1, 1)->hist(v, o);
        benchmark::DoNotOptimize(r.n.front().front());
    }
    kPeer.report(state, "hist_edges");
}

void BM_BarsPng(benchmark::State &state)
{
    std::vector<double> x(static_cast<std::size_t>(kBars)), h(static_cast<std::size_t>(kBars));
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = double(i);
        // Heights lie between 1 and 2 and follow the peer's bh formula; change both together.
        h[i] = 1.0 + std::pow(std::sin(double(i) / 50.0), 2);
    }
    for (auto _ : state) {
        // 6.4 by 4.8 inches at 100 dpi is matplotlib's default figure, so both sides draw 640 x
        // 480 pixels.
        Figure fig(QSizeF(6.4, 4.8), 100);
        fig.addSubplot(1, 1, 1)->bar(x, h);
        QBuffer buf;
        // A QBuffer must be open before it can be written. A new one per iteration starts empty,
        // so the size is that of one PNG.
        buf.open(QIODevice::WriteOnly);
        fig.savefig(&buf, "png");
        benchmark::DoNotOptimize(buf.size());
    }
    state.counters["bars"] = double(kBars);
    kPeer.report(state, "bars_png");
}

}  // namespace

TVN_PEER_BENCHMARK(BM_Hist100Bins);
TVN_PEER_BENCHMARK(BM_HistAutoBins);
TVN_PEER_BENCHMARK(BM_HistUnevenEdges);
TVN_PEER_BENCHMARK(BM_BarsPng);

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QGuiApplication is constructed, so this must come first.
    // With it the program needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return tvn::bench::main(argc, argv);
}
