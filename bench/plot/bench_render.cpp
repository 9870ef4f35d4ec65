// Rendering to PNG: one line of 10^7 points, 10^6 markers, a figure of four subplots and a
// 2000 x 2000 image, each with the reference library's (Agg) time for the same figure printed
// beside it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>

#include "oracle.h"
#include "plot/figure.h"

using namespace tvn::plot;

namespace {

// Compile-time sizes. The reference script gets kPoints through its text, but the marker count is
// written out as 1000000 in main() and must follow kMarkers.
constexpr std::size_t kPoints = 10000000;
constexpr std::size_t kMarkers = 1000000;

const std::vector<double> &xs()
{
    static const std::vector<double> x = [] {
        std::vector<double> v(kPoints);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = double(i);
        return v;
    }();
    return x;
}

// A slow sine with noise on it. One period takes about 628000 points, so 10^7 points hold nearly
// 16 periods. The noise lies between -0.15 and 0.15, so neighbouring points jump and the line
// covers a band instead of a thin curve.
const std::vector<double> &ys()
{
    static const std::vector<double> y = [] {
        std::vector<double> v(kPoints);
        uint64_t s = 1;
        for (std::size_t i = 0; i < v.size(); ++i) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            // The top 53 bits divided by 2^53 give a uniform number from 0 up to, but not
            // including, 1; taking off 0.5 centres the noise on zero.
            v[i] = std::sin(1e-5 * double(i)) + 0.3 * (double(s >> 11) / double(1ULL << 53) - 0.5);
        }
        return v;
    }();
    return y;
}

// Times one reference figure and prints the result in milliseconds. The body becomes the content
// of run(), so its lines need an indent of four spaces. The data is made before the clock starts,
// and the better of two runs counts, so that a slow first run does not set the figure. The script
// prints seconds, hence the factor 1000.
void referenceTime(const char *label, const QString &body)
{
    const QString code = QStringLiteral(R"(
import io, time, numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
n = %1
x = np.arange(n, dtype=float)
rng = np.random.default_rng(1)
y = np.sin(1e-5 * x) + 0.3 * (rng.random(n) - 0.5)
def run():
%2
best = 1e9
for _ in range(2):
    t = time.perf_counter(); run(); best = min(best, time.perf_counter() - t)
print(best)
)")
                             .arg(kPoints)
                             .arg(body);
    // A failed run, for example without matplotlib, is reported with the first 200 characters of
    // its error text, and the benchmarks still run.
    const auto r = tvn::testing::runPython(code, {}, {}, 600000);
    if (r.ok())
        std::printf("reference %-34s %10.3f ms\n", label, r.out.trimmed().toDouble() * 1000);
    else
        std::printf("reference %-34s unavailable (%s)\n", label, qPrintable(r.err.left(200)));
}

void BM_line_1e7_points_png(benchmark::State &state)
{
    const auto &x = xs();
    const auto &y = ys();
    for (auto _ : state) {
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        ax->plot(x, y);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        fig.savefig(&buf, "png");
        benchmark::DoNotOptimize(buf.size());
    }
    // Iterations times points lets the library print points per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPoints));
}
// Fixed at three iterations, so the library does not search for a count with a figure this costly.
BENCHMARK(BM_line_1e7_points_png)->Unit(benchmark::kMillisecond)->Iterations(3);

// The cost here lies in text, legends and layout more than in data: 1000 points are shared by four
// panels. The curve is a decaying sine over 0 to 9.99, built before the loop. Titles, labels and
// calls follow the reference body in main() and have to be kept in step with it.
void BM_four_subplots_png(benchmark::State &state)
{
    std::vector<double> x(1000), y(1000);
    for (int i = 0; i < 1000; ++i) {
        x[i] = i * 0.01;
        y[i] = std::sin(x[i]) * std::exp(-0.1 * x[i]);
    }
    for (auto _ : state) {
        Figure fig;
        auto axs = fig.subplots(2, 2);
        for (int k = 0; k < 4; ++k) {
            axs[k]->plot(x, y, "o-")->setLabel("signal");
            axs[k]->setTitle(QStringLiteral("Panel %1").arg(k));
            axs[k]->setXlabel("time (s)");
            axs[k]->setYlabel("current (pA)");
            axs[k]->legend();
        }
        fig.tightLayout();
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        fig.savefig(&buf, "png");
        benchmark::DoNotOptimize(buf.size());
    }
}
BENCHMARK(BM_four_subplots_png)->Unit(benchmark::kMillisecond);

// A million unconnected markers (a scatter drawn as a line), stamped at whole pixels.
void BM_markers_1e6_png(benchmark::State &state)
{
    // Copies of the first 10^6 points, made before the loop. This needs kMarkers to be no larger
    // than kPoints. The reference slices its arrays to the same length.
    const std::vector<double> x(xs().begin(), xs().begin() + kMarkers), y(ys().begin(), ys().begin() + kMarkers);
    for (auto _ : state) {
        Figure fig;
        fig.addSubplot(1, 1, 1)->plot(x, y, "o")->setMarkersize(2);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        fig.savefig(&buf, "png");
        benchmark::DoNotOptimize(buf.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kMarkers));
}
BENCHMARK(BM_markers_1e6_png)->Unit(benchmark::kMillisecond)->Iterations(3);

const std::vector<double> &field()
{
    static const std::vector<double> v = [] {
        std::vector<double> f(2000 * 2000);
        for (std::size_t r = 0; r < 2000; ++r)
            for (std::size_t c = 0; c < 2000; ++c)
                f[r * 2000 + c] = std::sin(0.01 * double(r)) * std::cos(0.013 * double(c));
        return f;
    }();
    return v;
}

// The array is copied into the image each time, as a caller handing over its data would.
void BM_imshow_2000x2000_png(benchmark::State &state)
{
    // The benchmark argument is the output resolution, 100 or 300 dpi as registered below. The
    // reference image is timed at 100 dpi, so it compares with the first of the two.
    const double dpi = double(state.range(0));
    for (auto _ : state) {
        Figure fig;
        fig.addSubplot(1, 1, 1)->imshow(field(), 2000, 2000);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        fig.savefig(&buf, "png", dpi);
        benchmark::DoNotOptimize(buf.size());
    }
}
BENCHMARK(BM_imshow_2000x2000_png)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    // Must precede the QGuiApplication constructor, which reads it to choose the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Initialize() takes the benchmark flags out of argc and argv. The reference runs follow one
    // after another and finish before the first benchmark starts, so the two sides do not compete
    // for the processor. They run whichever benchmarks a filter selects.
    benchmark::Initialize(&argc, argv);
    // The raw string opens with a line break, so its first statement starts on a line of its own
    // with the indent that run() needs.
    referenceTime("line of 10^7 points to PNG", R"PY(
    fig, ax = plt.subplots(); ax.plot(x, y); b = io.BytesIO(); fig.savefig(b, format="png"); plt.close(fig))PY");
    referenceTime("four subplots to PNG", R"PY(
    xx = np.arange(1000) * 0.01; yy = np.sin(xx) * np.exp(-0.1 * xx)
    fig, axs = plt.subplots(2, 2)
    for k, a in enumerate(axs.flat):
        a.plot(xx, yy, "o-", label="signal"); a.set_title("Panel %d" % k); a.set_xlabel("time (s)"); a.set_ylabel("current (pA)"); a.legend()
    fig.tight_layout(); b = io.BytesIO(); fig.savefig(b, format="png"); plt.close(fig))PY");
    referenceTime("10^6 markers to PNG", R"PY(
    fig, ax = plt.subplots(); ax.plot(x[:1000000], y[:1000000], "o", ms=2); b = io.BytesIO(); fig.savefig(b, format="png"); plt.close(fig))PY");
    referenceTime("2000 x 2000 image to PNG (100 dpi)", R"PY(
    r = np.arange(2000.0); f = np.outer(np.sin(0.01 * r), np.cos(0.013 * r))
    fig, ax = plt.subplots(); ax.imshow(f); b = io.BytesIO(); fig.savefig(b, format="png"); plt.close(fig))PY");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
