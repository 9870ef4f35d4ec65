// Colour benchmarks to PNG beside the reference library: a scatter of 10^6 points in one colour,
// coloured by values, and coloured by values with a size per point; a 2000 x 2000 image with a
// colour bar, nearest and bilinear. TVN_BENCH_SCALE bounds the sizes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>

#include "peer.h"
#include "plot/colorbar.h"
#include "plot/figure.h"

using namespace tvn::plot;

namespace {

// Both sizes go into the script text of kPeer and are initialised in order of definition, so they
// must stay above it.
const std::int64_t kPoints = tvn::bench::scaled(1000000, 10000);
const std::int64_t kSide = tvn::bench::scaled(2000, 100);

// Parallel arrays of one length: point i has position x[i], y[i], colour value c[i] and size s[i].
struct Cloud {
    std::vector<double> x, y, c, s;
};

// The same points as the peer's: a sine-shaped band with values rising along it.
const Cloud &cloud()
{
    // Built once, on the first call, and shared by the three scatter benchmarks, so that they draw
    // the same points and the filling stays outside their loops.
    static const Cloud c = [] {
        Cloud c;
        const std::size_t n = std::size_t(kPoints);
        c.x.resize(n);
        c.y.resize(n);
        c.c.resize(n);
        c.s.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Runs from 0 up to just below 1 and widens the band in x: the amplitude of the sine
            // grows from 1 to nearly 2 along the points.
            const double t = double(i) / double(n);
            c.x[i] = std::sin(double(i) * 0.37) * (1 + t);
            c.y[i] = std::cos(double(i) * 0.21) * (1 + 0.5 * std::sin(double(i) * 0.05));
            // Colour values cycle through the 97 whole numbers 0 to 96, so point 97 has the value
            // 0 again.
            c.c[i] = double(i % 97);
            // nearly every point a size of its own, as sizes read from a column are
            const double golden = double(i) * 0.6180339887;
            // The fractional part spreads the sizes evenly over 2 up to, but not including, 8. For
            // i = 1 it is 0.618 and the size 5.708; for i = 2 it is 0.236 and the size 3.416. For
            // these non-negative numbers it equals the peer's modulo by 1.0.
            c.s[i] = 2 + 6 * (golden - std::floor(golden));
        }
        return c;
    }();
    return c;
}

// Row-major image of kSide by kSide values, row r and column k at r * n + k. The product of sine
// and cosine stays within -1 and 1 and the ramp adds 0 up to 1 from left to right. Both image
// benchmarks share the one array, and the peer builds the same z from np.mgrid.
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

// The script must compute the same arrays as cloud() and field(), so a changed formula or constant
// has to change in both places. QString::arg() leaves a doubled percent sign as it is, so the
// final replace() turns it into Python's modulo: (i %% 97) reaches Python as (i % 97). The point
// and image arrays are made at the top level, and the functions named by the keys repeat just the
// drawing and saving.
const tvn::bench::Peer kPeer({"matplotlib", "numpy"},
                             QStringLiteral("import io, numpy as np\n"
                                            "import matplotlib\n"
                                            "matplotlib.use('Agg')\n"
                                            "import matplotlib.pyplot as plt\n"
                                            "n = %1\n"
                                            "i = np.arange(n)\n"
                                            "x = np.sin(i * 0.37) * (1 + i / n)\n"
                                            "y = np.cos(i * 0.21) * (1 + 0.5 * np.sin(i * 0.05))\n"
                                            "c = (i %% 97).astype(float)\n"
                                            "s = 2 + 6 * ((i * 0.6180339887) %% 1.0)\n"
                                            "m = %2\n"
                                            "r, k = np.mgrid[0:m, 0:m]\n"
                                            "z = np.sin(k / 90.0) * np.cos(r / 70.0) + k / m\n"
                                            "def scatter(values, sizes):\n"
                                            "    fig, ax = plt.subplots()\n"
                                            "    if sizes:\n"
                                            "        ax.scatter(x, y, c=c, s=s)\n"
                                            "    elif values:\n"
                                            "        ax.scatter(x, y, c=c, s=4)\n"
                                            "    else:\n"
                                            "        ax.scatter(x, y, s=4)\n"
                                            "    fig.savefig(io.BytesIO(), format='png')\n"
                                            "    plt.close(fig)\n"
                                            "def image(interpolation):\n"
                                            "    fig, ax = plt.subplots()\n"
                                            "    im = ax.imshow(z, cmap='viridis', interpolation=interpolation)\n"
                                            "    fig.colorbar(im, ax=ax, label='current (pA)')\n"
                                            "    fig.savefig(io.BytesIO(), format='png')\n"
                                            "    plt.close(fig)\n")
                                 .arg(kPoints)
                                 .arg(kSide)
                                 .replace("%%", "%"),
                             {{"scatter", "scatter(False, False)"},
                              {"scatter_values", "scatter(True, False)"},
                              {"scatter_sizes", "scatter(True, True)"},
                              {"image_nearest", "image('nearest')"},
                              {"image_bilinear", "image('bilinear')"}});

// Shared body of the three scatter benchmarks. The flags must describe the same case as the peer
// snippet under key: values selects colouring by c.c and sizes a size per point. The points are
// fetched before the loop, while the figure, the options and the PNG are made anew in each
// iteration.
void scatter(benchmark::State &state, bool values, bool sizes, const QString &key)
{
    const Cloud &c = cloud();
    for (auto _ : state) {
        Figure fig;
        ScatterOptions o;
        // Without sizes, one entry of 4 stands for all points, like s=4 in the peer. With sizes,
        // the conditional expression yields a copy of c.s, and that copy is part of the timed
        // work.
        o.s = sizes ? c.s : std::vector<double>{4};
        // Left unset otherwise, which is the plain one-colour case where the peer passes no c
        // argument.
        if (values)
            o.cValues = c.c;
        fig.addSubplot(1, 1, 1)->scatter(c.x, c.y, o);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        fig.savefig(&buf, "png");
        benchmark::DoNotOptimize(buf.size());
    }
    kPeer.report(state, key);
}

void BM_Scatter(benchmark::State &s)
{
    scatter(s, false, false, "scatter");
}

void BM_ScatterValues(benchmark::State &s)
{
    scatter(s, true, false, "scatter_values");
}

void BM_ScatterValuesSizes(benchmark::State &s)
{
    scatter(s, true, true, "scatter_sizes");
}

// Shared body of the two image benchmarks. The interpolation name goes to imshow() unchanged and
// must be the one that the peer snippet under key uses, or the two times would describe different
// pictures.
void imageWithColorbar(benchmark::State &state, const QString &interpolation, const QString &key)
{
    const std::vector<double> &z = field();
    for (auto _ : state) {
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        ImshowOptions o;
        o.cmap = "viridis";
        o.interpolation = interpolation;
        // The returned image is handed to colorbar() below, which ties the bar to this image and
        // to the axes it sits beside.
        auto im = ax->imshow(z, int(kSide), int(kSide), o);
        ColorbarOptions co;
        // The same label as in the peer's script, so that text drawing weighs on both sides.
        co.label = QStringLiteral("current (pA)");
        fig.colorbar(im, ax, co);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        fig.savefig(&buf, "png");
        benchmark::DoNotOptimize(buf.size());
    }
    kPeer.report(state, key);
}

void BM_ImageNearestWithColorbar(benchmark::State &s)
{
    imageWithColorbar(s, QStringLiteral("nearest"), "image_nearest");
}

void BM_ImageBilinearWithColorbar(benchmark::State &s)
{
    imageWithColorbar(s, QStringLiteral("bilinear"), "image_bilinear");
}

TVN_PEER_BENCHMARK(BM_Scatter);
TVN_PEER_BENCHMARK(BM_ScatterValues);
TVN_PEER_BENCHMARK(BM_ScatterValuesSizes);
TVN_PEER_BENCHMARK(BM_ImageNearestWithColorbar);
TVN_PEER_BENCHMARK(BM_ImageBilinearWithColorbar);

}  // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is constructed, since the platform plugin is chosen there;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // the machine may be shared: the load beside the times says how far they can be trusted
    double load[3] = {};
    // getloadavg() returns how many averages it obtained, or -1 on failure. With fewer than three
    // the line is left out and the benchmarks run all the same. The numbers cover the last 1, 5
    // and 15 minutes.
    if (getloadavg(load, 3) == 3)
        std::printf("load average at start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return tvn::bench::main(argc, argv);
}
