// Shapes of 10^6 vertices to PNG beside the reference library: the band under a noisy trace
// (fill_between: one polygon of 10^6 vertices), a stack of three such layers (stackplot), and
// 10^6 stems. TVN_BENCH_SCALE bounds the sizes.
#include <cmath>
#include <cstdint>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>

#include "peer.h"
#include "plot/containers.h"
#include "plot/figure.h"

using namespace tvn::plot;

namespace {

const std::int64_t kPoints = tvn::bench::scaled(1000000, 10000);

// x[i] and y[i] belong together; series() gives both the length asked for.
struct Series {
    std::vector<double> x, y;
};

// The same values as the peer's: a noisy level that steps between two heights.
const Series &series(std::size_t n)
{
    static std::vector<std::pair<std::size_t, Series>> cache;
    for (const auto &[k, s] : cache)
        if (k == n)
            return s;
    Series s;
    s.x.resize(n);
    s.y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        s.x[i] = double(i);
        // The index splits into blocks of n / 10 points, and blocks 1, 4 and 7 lie at 60, the
        // others at 100. For n = 500000 a block has 50000 points, so i = 60000 is in block 1 and
        // low, i = 120000 in block 2 and high. The ripple adds at most 8 either way.
        s.y[i] =
            ((i / (n / 10)) % 3 == 1 ? 60.0 : 100.0) + 8.0 * std::sin(double(i) * 0.7) * std::cos(double(i) * 0.13);
    }
    cache.emplace_back(n, std::move(s));
    return cache.back().second;
}

// The Python series() repeats the formula above and must change with it. QString::arg() keeps a
// doubled percent sign, and replace() then makes it Python's modulo. fill() and stack() use n // 2
// points like their counterparts here, stem() all n.
const tvn::bench::Peer
    kPeer({"matplotlib", "numpy"},
          QStringLiteral("import io, numpy as np\n"
                         "import matplotlib\n"
                         "matplotlib.use('Agg')\n"
                         "import matplotlib.pyplot as plt\n"
                         "n = %1\n"
                         "def series(m):\n"
                         "    i = np.arange(m)\n"
                         "    return i.astype(float), np.where((i // (m // 10)) %% 3 == 1, 60.0, 100.0) "
                         "+ 8.0 * np.sin(i * 0.7) * np.cos(i * 0.13)\n"
                         "def save(fig):\n"
                         "    fig.savefig(io.BytesIO(), format='png')\n"
                         "    plt.close(fig)\n"
                         "def fill():\n"
                         "    x, y = series(n // 2)\n"
                         "    fig, ax = plt.subplots()\n"
                         "    ax.fill_between(x, y)\n"
                         "    save(fig)\n"
                         "def stack():\n"
                         "    x, y = series(n // 2)\n"
                         "    fig, ax = plt.subplots()\n"
                         "    ax.stackplot(x, y, 0.5 * y, 0.25 * y)\n"
                         "    save(fig)\n"
                         "def stem():\n"
                         "    x, y = series(n)\n"
                         "    fig, ax = plt.subplots()\n"
                         "    ax.stem(x, y)\n"
                         "    save(fig)\n")
              .arg(kPoints)
              .replace("%%", "%"),
          {{"fill", "fill()"}, {"stack", "stack()"}, {"stem", "stem()"}});

// Writes the PNG to memory, so the disk has no part in the time. The buffer must be open before
// savefig() writes to it.
void save(Figure &fig)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    fig.savefig(&buf, "png");
    benchmark::DoNotOptimize(buf.size());
}

// fill_between of n/2 points: the band's polygon runs along y and back along 0, 10^6 vertices.
void BM_FillBetween(benchmark::State &state)
{
    const Series &s = series(std::size_t(kPoints / 2));
    for (auto _ : state) {
        Figure fig;
        fig.addSubplot(1, 1, 1)->fillBetween(s.x, s.y);
        save(fig);
    }
    kPeer.report(state, "fill");
}

void BM_Stackplot(benchmark::State &state)
{
    const Series &s = series(std::size_t(kPoints / 2));
    // Copies, because the cached series is shared and must keep its values. With factors 1, 0.5
    // and 0.25 the top of the stack is 1.75 times y, at most 189. They are made before the loop.
    std::vector<double> half(s.y), quarter(s.y);
    for (double &v : half)
        v *= 0.5;
    for (double &v : quarter)
        v *= 0.25;
    for (auto _ : state) {
        Figure fig;
        fig.addSubplot(1, 1, 1)->stackplot(s.x, {s.y, half, quarter});
        save(fig);
    }
    kPeer.report(state, "stack");
}

void BM_Stem(benchmark::State &state)
{
    // The full count, not half: each point gives one stem, so 10^6 points are needed for 10^6
    // stems.
    const Series &s = series(std::size_t(kPoints));
    for (auto _ : state) {
        Figure fig;
        fig.addSubplot(1, 1, 1)->stem(s.x, s.y);
        save(fig);
    }
    kPeer.report(state, "stem");
}

TVN_PEER_BENCHMARK(BM_FillBetween);
TVN_PEER_BENCHMARK(BM_Stackplot);
TVN_PEER_BENCHMARK(BM_Stem);

}  // namespace

int main(int argc, char **argv)
{
    // Has to be set before QGuiApplication is constructed, as the platform plugin is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return tvn::bench::main(argc, argv);
}
