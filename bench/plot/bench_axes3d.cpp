// 3-D benchmarks to PNG beside the reference library: a surface of a 1000 x 1000 grid (sampled
// to 50 x 50 as both do by default, and to 200 x 200), a 3-D scatter of 10^6 points (as a
// collection, and as the marker line the "Scatter 3D" chart draws), and one frame of a surface
// while it turns (the view changed, the figure drawn again). TVN_BENCH_SCALE bounds the sizes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>

#include "peer.h"
#include "plot/axes3d.h"
#include "plot/figure.h"

using namespace tvn::plot;

namespace {

// Times 3-D surfaces, scatters and a turning view beside matplotlib drawing the same formulas.
// grid() and cloud() build the input once and the benchmarks share it. The surface and scatter
// benchmarks make a new figure each round and encode it as PNG through save(), whereas the turning
// one keeps a single figure and only renders it again. main() sets up an offscreen Qt application
// before the benchmarks run, as Qt's drawing needs one.
const std::int64_t kSide = tvn::bench::scaled(1000, 50);
const std::int64_t kPoints = tvn::bench::scaled(1000000, 1000);

// Three parallel arrays of equal length. grid() fills them with a flattened square of kSide *
// kSide points, cloud() with a plain list of kPoints points that has no rows or columns.
struct Grid {
    std::vector<double> x, y, z;
};

const Grid &grid()
{
    static const Grid g = [] {
        Grid g;
        const std::size_t n = std::size_t(kSide);
        // Rows form the outer loop, so point (r, k) sits at index r * n + k: with n = 1000, row 2
        // and column 3 land at 2003 with x = 3 and y = 2. plotSurface receives these flat arrays
        // together with both side lengths.
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t k = 0; k < n; ++k) {
                g.x.push_back(double(k));
                g.y.push_back(double(r));
                g.z.push_back(std::sin(double(k) / 90.0) * std::cos(double(r) / 70.0) + double(k) / double(n));
            }
        return g;
    }();
    return g;
}

// The points come from sines and cosines instead of a random generator, so the script can compute
// the same cloud. x stays within 1.3 of zero, y within 1.5 and z within 1.
const Grid &cloud()
{
    static const Grid c = [] {
        Grid c;
        for (std::int64_t i = 0; i < kPoints; ++i) {
            c.x.push_back(std::sin(double(i) * 0.37) + 0.3 * std::cos(double(i) * 0.0013));
            c.y.push_back(std::cos(double(i) * 0.21) * (1 + 0.5 * std::sin(double(i) * 0.05)));
            c.z.push_back(std::sin(double(i) * 0.011));
        }
        return c;
    }();
    return c;
}

// The sizes are put into the script text itself, kSide for %1 and kPoints for %2, so this peer
// needs no argument list. QString::arg fills the lowest numbered marker first, hence the order of
// the two calls; any further percent sign followed by a digit in the script would be taken as a
// marker too.
const tvn::bench::Peer kPeer({"matplotlib", "numpy", "mpl_toolkits.mplot3d"},
                             QStringLiteral("import io, numpy as np\n"
                                            "import matplotlib\n"
                                            "matplotlib.use('Agg')\n"
                                            "import matplotlib.pyplot as plt\n"
                                            "m = %1\n"
                                            "r, k = np.mgrid[0:m, 0:m].astype(float)\n"
                                            "z = np.sin(k / 90.0) * np.cos(r / 70.0) + k / m\n"
                                            "i = np.arange(%2)\n"
                                            "cx = np.sin(i * 0.37) + 0.3 * np.cos(i * 0.0013)\n"
                                            "cy = np.cos(i * 0.21) * (1 + 0.5 * np.sin(i * 0.05))\n"
                                            "cz = np.sin(i * 0.011)\n"
                                            "def save(fig):\n"
                                            "    fig.savefig(io.BytesIO(), format='png')\n"
                                            "    plt.close(fig)\n"
                                            "def surface(count):\n"
                                            "    fig = plt.figure()\n"
                                            "    ax = fig.add_subplot(projection='3d')\n"
                                            "    ax.plot_surface(k, r, z, cmap='viridis', rcount=count, ccount=count)\n"
                                            "    save(fig)\n"
                                            "def scatter():\n"
                                            "    fig = plt.figure()\n"
                                            "    ax = fig.add_subplot(projection='3d')\n"
                                            "    ax.scatter(cx, cy, cz, s=1)\n"
                                            "    save(fig)\n"
                                            "def dots():\n"
                                            "    fig = plt.figure()\n"
                                            "    ax = fig.add_subplot(projection='3d')\n"
                                            "    ax.plot(cx, cy, cz, marker='.', linestyle='none')\n"
                                            "    save(fig)\n"
                                            "fig = plt.figure()\n"
                                            "tax = fig.add_subplot(projection='3d')\n"
                                            "tax.plot_surface(k, r, z, cmap='viridis', rcount=200, ccount=200)\n"
                                            "fig.canvas.draw()\n"
                                            "def turn():\n"
                                            "    tax.view_init(30, tax.azim + 5)\n"
                                            "    fig.canvas.draw()\n")
                                 .arg(kSide)
                                 .arg(kPoints),
                             {{"surface50", "surface(50)"},
                              {"surface200", "surface(200)"},
                              {"scatter", "scatter()"},
                              {"dots", "dots()"},
                              {"turn", "turn()"}});

// Encodes into memory, as the script does with BytesIO, so disk speed stays out of the figures.
// The buffer must be open for writing before savefig gets it.
void save(Figure &fig)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    fig.savefig(&buf, "png");
    benchmark::DoNotOptimize(buf.size());
}

void surface(benchmark::State &state, int count, const char *key)
{
    const Grid &g = grid();
    for (auto _ : state) {
        // A new figure per round keeps surfaces from piling up on one set of axes. Its creation
        // and destruction are timed, as the script's plt.figure and plt.close are.
        Figure fig;
        auto *ax = dynamic_cast<Axes3D *>(fig.addSubplot(1, 1, 1, "3d"));
        SurfaceOptions o;
        o.cmap = "viridis";
        // The count bounds the samples along each side. In matplotlib a side of 1000 is stepped by
        // 20 for a count of 50 and by 5 for 200.
        o.rcount = o.ccount = count;
        ax->plotSurface(g.x, g.y, g.z, int(kSide), int(kSide), o);
        save(fig);
    }
    kPeer.report(state, key);
}

void BM_Surface50(benchmark::State &state)
{
    surface(state, 50, "surface50");
}

void BM_Surface200(benchmark::State &state)
{
    surface(state, 200, "surface200");
}

void BM_Scatter3d(benchmark::State &state)
{
    const Grid &c = cloud();
    for (auto _ : state) {
        Figure fig;
        auto *ax = dynamic_cast<Axes3D *>(fig.addSubplot(1, 1, 1, "3d"));
        ScatterOptions o;
        // A single size for the whole cloud, as s=1 in the script.
        o.s = {1};
        ax->scatter3D(c.x, c.y, c.z, o);
        save(fig);
    }
    kPeer.report(state, "scatter");
}

// The marker cloud the "Scatter 3D" chart draws: one line of unconnected markers.
void BM_Dots3d(benchmark::State &state)
{
    const Grid &c = cloud();
    for (auto _ : state) {
        Figure fig;
        auto *ax = dynamic_cast<Axes3D *>(fig.addSubplot(1, 1, 1, "3d"));
        // In matplotlib's format strings a marker without a line style draws no connecting line,
        // which the script writes out as linestyle='none'.
        ax->plot3D(c.x, c.y, c.z, QStringLiteral("."));
        save(fig);
    }
    kPeer.report(state, "dots");
}

void BM_TurnFrame(benchmark::State &state)
{
    const Grid &g = grid();
    // The figure and its surface are made once, outside the loop, so a round covers only the
    // change of view and the drawing.
    Figure fig;
    auto *ax = dynamic_cast<Axes3D *>(fig.addSubplot(1, 1, 1, "3d"));
    SurfaceOptions o;
    o.cmap = "viridis";
    o.rcount = o.ccount = 200;
    ax->plotSurface(g.x, g.y, g.z, int(kSide), int(kSide), o);
    // The first drawing is left untimed, matching the fig.canvas.draw() in the script's setup, so
    // work done only once doesn't fall into the first round.
    fig.renderImage();
    for (auto _ : state) {
        // Five degrees further each round, so no frame repeats the view before it; 72 rounds make
        // a full turn. The image isn't encoded here, just as the script only draws its canvas.
        ax->viewInit(30, ax->azim() + 5);
        benchmark::DoNotOptimize(fig.renderImage().width());
    }
    kPeer.report(state, "turn");
}

TVN_PEER_BENCHMARK(BM_Surface50);
TVN_PEER_BENCHMARK(BM_Surface200);
TVN_PEER_BENCHMARK(BM_Scatter3d);
TVN_PEER_BENCHMARK(BM_Dots3d);
TVN_PEER_BENCHMARK(BM_TurnFrame);

}  // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable while the application object is constructed, so it has to be set
    // first. With the offscreen platform no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives until main returns and so spans all the benchmarks. It takes argc by reference and may
    // remove the options Qt knows, so the benchmark runner sees what is left.
    QGuiApplication app(argc, argv);
    return tvn::bench::main(argc, argv);
}
