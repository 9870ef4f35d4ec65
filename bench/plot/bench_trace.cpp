// A 10^6-point noisy current trace saved to PNG (100 and 300 dpi), SVG and PDF at line widths 0.8
// and 2, beside matplotlib's Agg, SVG and PDF back ends drawing the same figure.
#include <cstdint>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>

#include "peer.h"
#include "plot/figure.h"
#include "plot/lines.h"

using namespace tvn::plot;

namespace {

// The same count sizes trace() and becomes n in the Python setup, so it must stay declared above
// kPeer. Both sides divide it by 10 to get a block length, which needs at least 10 points.
const std::int64_t kPoints = tvn::bench::scaled(1000000, 10000);

struct Trace {
    std::vector<double> x, y;
};

const Trace &trace()
{
    // Built by the first call and shared by later ones. draw() calls it before its loop, so
    // filling the vectors stays out of the timing.
    static const Trace t = [] {
        Trace t;
        t.x.resize(std::size_t(kPoints));
        t.y.resize(std::size_t(kPoints));
        uint64_t s = 7;
        for (std::size_t i = 0; i < t.y.size(); ++i) {
            // A linear congruential step, reduced modulo 2^64 by unsigned wraparound; the fixed
            // seed repeats the same trace on each run.
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            // Tenths 1, 4 and 7 take the lower level: with 1,000,000 points the first of them
            // covers 100,000 to 199,999.
            const bool blocked = (i / (t.y.size() / 10)) % 3 == 1;
            t.x[i] = double(i);
            // The top 53 bits convert to double exactly and give a fraction in [0, 1), so the
            // noise runs from -4 to just under 4: open points lie between 96 and 104, blocked ones
            // between 56 and 64.
            t.y[i] = (blocked ? 60.0 : 100.0) + 8.0 * (double(s >> 11) / double(1ULL << 53) - 0.5);
        }
        return t;
    }();
    return t;
}

// Keys: format, dpi, line width.
const tvn::bench::Peer kPeer({"matplotlib", "numpy"},
                             QStringLiteral("import io, numpy as np\n"
                                            "import matplotlib\n"
                                            "matplotlib.use('Agg')\n"
                                            "import matplotlib.pyplot as plt\n"
                                            "n = %1\n"
                                            "i = np.arange(n)\n"
                                            "x = i.astype(float)\n"
                                            "y = np.where((i // (n // 10)) %% 3 == 1, 60.0, 100.0) + 8.0 * "
                                            "(np.random.default_rng(7).random(n) - 0.5)\n"
                                            "def draw(fmt, dpi, lw):\n"
                                            "    fig, ax = plt.subplots(dpi=dpi)\n"
                                            "    ax.plot(x, y, lw=lw)\n"
                                            "    b = io.BytesIO()\n"
                                            "    fig.savefig(b, format=fmt)\n"
                                            "    plt.close(fig)\n")
                                 .arg(kPoints)
                                 .replace("%%", "%"),
                             {{"png100_0.8", "draw('png', 100, 0.8)"},
                              {"png100_2", "draw('png', 100, 2.0)"},
                              {"png300_0.8", "draw('png', 300, 0.8)"},
                              {"png300_2", "draw('png', 300, 2.0)"},
                              {"svg_0.8", "draw('svg', 100, 0.8)"},
                              {"svg_2", "draw('svg', 100, 2.0)"},
                              {"pdf_0.8", "draw('pdf', 100, 0.8)"},
                              {"pdf_2", "draw('pdf', 100, 2.0)"}});

void draw(benchmark::State &state, const char *format, double dpi, double lw, const QString &key)
{
    const Trace &t = trace();
    for (auto _ : state) {
        // A new figure each round keeps setup inside the time, as plt.subplots does in Python. 6.4
        // x 4.8 inches is matplotlib's default size, 640 x 480 pixels at 100 dpi.
        Figure fig(QSizeF(6.4, 4.8), dpi);
        fig.addSubplot(1, 1, 1)->plot(t.x, t.y)->setLinewidth(lw);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        fig.savefig(&buf, format);
        benchmark::DoNotOptimize(buf.size());
    }
    kPeer.report(state, key);
}

void BM_TracePng100Lw08(benchmark::State &s)
{
    // Format, dpi and width must repeat the Python call under this key, draw('png', 100, 0.8), or
    // the two times describe different figures.
    draw(s, "png", 100, 0.8, "png100_0.8");
}
void BM_TracePng100Lw2(benchmark::State &s)
{
    draw(s, "png", 100, 2.0, "png100_2");
}
void BM_TracePng300Lw08(benchmark::State &s)
{
    draw(s, "png", 300, 0.8, "png300_0.8");
}
void BM_TracePng300Lw2(benchmark::State &s)
{
    draw(s, "png", 300, 2.0, "png300_2");
}
void BM_TraceSvgLw08(benchmark::State &s)
{
    draw(s, "svg", 100, 0.8, "svg_0.8");
}
void BM_TraceSvgLw2(benchmark::State &s)
{
    draw(s, "svg", 100, 2.0, "svg_2");
}
void BM_TracePdfLw08(benchmark::State &s)
{
    draw(s, "pdf", 100, 0.8, "pdf_0.8");
}
void BM_TracePdfLw2(benchmark::State &s)
{
    draw(s, "pdf", 100, 2.0, "pdf_2");
}
TVN_PEER_BENCHMARK(BM_TracePng100Lw08);
TVN_PEER_BENCHMARK(BM_TracePng100Lw2);
TVN_PEER_BENCHMARK(BM_TracePng300Lw08);
TVN_PEER_BENCHMARK(BM_TracePng300Lw2);
TVN_PEER_BENCHMARK(BM_TraceSvgLw08);
TVN_PEER_BENCHMARK(BM_TraceSvgLw2);
TVN_PEER_BENCHMARK(BM_TracePdfLw08);
TVN_PEER_BENCHMARK(BM_TracePdfLw2);

}  // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return tvn::bench::main(argc, argv);
}
