// Mesh, contour and distribution benchmarks to PNG beside the reference library: a 1000 x 1000
// gouraud mesh at 300 dpi, filled contours of a 1000 x 1000 field at 20 levels, box plots and
// violins of 10 groups of 10^6 values, and a 2-D histogram of 10^7 points. TVN_BENCH_SCALE
// bounds the sizes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>

#include "peer.h"
#include "plot/figure.h"

using namespace tvn::plot;

namespace {

// These sizes feed kPeer's script and are initialised in order of definition, so they must stay
// above it.
const std::int64_t kSide = tvn::bench::scaled(1000, 50);
const std::int64_t kGroup = tvn::bench::scaled(1000000, 1000);
const std::int64_t kPoints = tvn::bench::scaled(10000000, 10000);
constexpr int kGroups = 10;

// Row-major field of kSide by kSide values, element (r, k) at r * n + k, used by both the mesh and
// the contour benchmark. It is filled once, on the first call, which they make before their loops.
// The peer's z uses the same formula.
const std::vector<double> &field()
{
    static const std::vector<double> z = [] {
        const std::size_t n = std::size_t(kSide);
        std::vector<double> v(n * n);
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t k = 0; k < n; ++k)
                v[r * n + k] = std::sin(double(k) / 90.0) * std::cos(double(r) / 70.0) + double(k) / double(n);
        return v;
    }();
    return z;
}

// Skewed groups that differ in spread, as dwell times of several event classes do.
const std::vector<std::vector<double>> &groups()
{
    static const std::vector<std::vector<double>> g = [] {
        std::vector<std::vector<double>> out(kGroups);
        for (int k = 0; k < kGroups; ++k) {
            out[std::size_t(k)].resize(std::size_t(kGroup));
            for (std::int64_t i = 0; i < kGroup; ++i)
                out[std::size_t(k)][std::size_t(i)] =
                    std::exp(0.3 * std::sin(double(i) * 0.37) + 0.2 * std::cos(double(i) * 0.011 * (k + 1))) * (k + 1);
        }
        return out;
    }();
    return g;
}

// Point i is x[i], y[i]; cloud() gives both arrays the same length.
struct Cloud {
    std::vector<double> x, y;
};

const Cloud &cloud()
{
    static const Cloud c = [] {
        Cloud c;
        c.x.resize(std::size_t(kPoints));
        c.y.resize(std::size_t(kPoints));
        for (std::int64_t i = 0; i < kPoints; ++i) {
            // The slow cosine shifts the sine by up to 0.3, so x stays within -1.3 and 1.3, while
            // y below stays within -1.5 and 1.5. The points are thus bounded but unevenly dense.
            c.x[std::size_t(i)] = std::sin(double(i) * 0.37) + 0.3 * std::cos(double(i) * 0.0013);
            c.y[std::size_t(i)] = std::cos(double(i) * 0.21) * (1 + 0.5 * std::sin(double(i) * 0.05));
        }
        return c;
    }();
    return c;
}

// Each arg() call replaces the lowest place marker left, so the order of the calls is the order of
// %1 to %4: side, values per group, groups, points. The formulas repeat field(), groups() and
// cloud() and must change together with them. They run at the script's top level, so the functions
// named by the keys do no data building.
const tvn::bench::Peer
    kPeer({"matplotlib", "numpy"},
          QStringLiteral("import io, numpy as np\n"
                         "import matplotlib\n"
                         "matplotlib.use('Agg')\n"
                         "import matplotlib.pyplot as plt\n"
                         "m = %1\n"
                         "r, k = np.mgrid[0:m, 0:m]\n"
                         "z = np.sin(k / 90.0) * np.cos(r / 70.0) + k / m\n"
                         "i = np.arange(%2)\n"
                         "groups = [np.exp(0.3 * np.sin(i * 0.37) + 0.2 * np.cos(i * 0.011 * (g + 1))) * (g + 1)\n"
                         "          for g in range(%3)]\n"
                         "j = np.arange(%4)\n"
                         "hx = np.sin(j * 0.37) + 0.3 * np.cos(j * 0.0013)\n"
                         "hy = np.cos(j * 0.21) * (1 + 0.5 * np.sin(j * 0.05))\n"
                         "def save(fig, dpi=None):\n"
                         "    fig.savefig(io.BytesIO(), format='png', dpi=dpi)\n"
                         "    plt.close(fig)\n"
                         "def gouraud():\n"
                         "    fig, ax = plt.subplots()\n"
                         "    ax.pcolormesh(z, shading='gouraud', cmap='viridis')\n"
                         "    save(fig, 300)\n"
                         "def contourf():\n"
                         "    fig, ax = plt.subplots()\n"
                         "    ax.contourf(z, levels=20, cmap='viridis')\n"
                         "    save(fig)\n"
                         "def distributions():\n"
                         "    fig, (a, b) = plt.subplots(1, 2)\n"
                         "    a.boxplot(groups)\n"
                         "    b.violinplot(groups)\n"
                         "    save(fig)\n"
                         "def hist2d():\n"
                         "    fig, ax = plt.subplots()\n"
                         "    ax.hist2d(hx, hy, bins=200)\n"
                         "    save(fig)\n")
              .arg(kSide)
              .arg(kGroup)
              .arg(kGroups)
              .arg(kPoints),
          {{"gouraud", "gouraud()"},
           {"contourf", "contourf()"},
           {"distributions", "distributions()"},
           {"hist2d", "hist2d()"}});

// Common end of the four benchmarks: encodes the figure as PNG in memory, so no disk access enters
// the time. An empty dpi corresponds to dpi=None in the peer's save(), which keeps the figure's
// own resolution there.
void save(Figure &fig, std::optional<double> dpi = std::nullopt)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    fig.savefig(&buf, "png", dpi);
    benchmark::DoNotOptimize(buf.size());
}

void BM_GouraudMesh300dpi(benchmark::State &state)
{
    const std::vector<double> &z = field();
    for (auto _ : state) {
        Figure fig;
        MeshOptions o;
        o.shading = "gouraud";
        o.cmap = "viridis";
        fig.addSubplot(1, 1, 1)->pcolormesh(z, int(kSide), int(kSide), {}, o);
        // Three times matplotlib's default of 100 dpi, so the peer's 6.4 by 4.8 inch figure
        // becomes 1920 x 1440 pixels. The peer's gouraud() passes the same 300.
        save(fig, 300);
    }
    kPeer.report(state, "gouraud");
}

void BM_Contourf20Levels(benchmark::State &state)
{
    const std::vector<double> &z = field();
    for (auto _ : state) {
        Figure fig;
        ContourOptions o;
        // Must match levels=20 in the peer's contourf().
        o.nlevels = 20;
        o.cmap = "viridis";
        fig.addSubplot(1, 1, 1)->contourf(z, int(kSide), int(kSide), {}, o);
        save(fig);
    }
    kPeer.report(state, "contourf");
}

void BM_BoxplotAndViolins(benchmark::State &state)
{
    // Collected before the loop, so the cost of making the list is not timed. Both plots below
    // read this one list.
    std::vector<Values> sets;
    for (const auto &g : groups())
        sets.push_back(g);
    for (auto _ : state) {
        Figure fig;
        // One row of two axes, with the box plots left and the violins right as in the peer. The
        // reported time is for both together, including one save.
        auto axes = fig.subplots(1, 2);
        axes[0]->boxplot(sets);
        axes[1]->violinplot(sets);
        save(fig);
    }
    kPeer.report(state, "distributions");
}

void BM_Hist2d(benchmark::State &state)
{
    const Cloud &c = cloud();
    for (auto _ : state) {
        Figure fig;
        Hist2dOptions o;
        // 200 bins along each axis make 40000 cells, on average 250 of the 10^7 points per cell.
        // The peer's bins=200 also applies to both axes.
        o.nx = o.ny = 200;
        fig.addSubplot(1, 1, 1)->hist2d(c.x, c.y, o);
        save(fig);
    }
    kPeer.report(state, "hist2d");
}

TVN_PEER_BENCHMARK(BM_GouraudMesh300dpi);
TVN_PEER_BENCHMARK(BM_Contourf20Levels);
TVN_PEER_BENCHMARK(BM_BoxplotAndViolins);
TVN_PEER_BENCHMARK(BM_Hist2d);

}  // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen when QGuiApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return tvn::bench::main(argc, argv);
}
