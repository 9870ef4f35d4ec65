// Zero-phase filtering of long traces (10^8 samples) and the chunked trace filter, each with the
// reference library's time for the same call printed beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <QString>

#include "dsp/filter.h"
#include "dsp/iirdesign.h"
#include "dsp/linearfilter.h"
#include "oracle.h"

using namespace tvn::dsp;

namespace {

constexpr size_t kLong = 100000000;

const std::vector<double> &trace()
{
    static const std::vector<double> x = [] {
        std::vector<double> v(kLong);
        uint64_t s = 1;
        for (size_t i = 0; i < v.size(); ++i) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            v[i] = std::sin(0.001 * double(i)) + double(s >> 11) / double(1ULL << 53);
        }
        return v;
    }();
    return x;
}

// Seconds the reference takes for `stmt` on a random trace of n samples (best of `repeat`).
void referenceTime(const char *label, const QString &setup, const QString &stmt, size_t n, int repeat = 2)
{
    const QString code = QStringLiteral(R"(
import time, numpy as np
from scipy import signal
x = np.random.default_rng(1).random(%1)
%2
best = 1e9
for _ in range(%4):
    t = time.perf_counter(); %3; best = min(best, time.perf_counter() - t)
print(best)
)")
                             .arg(n)
                             .arg(setup, stmt)
                             .arg(repeat);
    const auto r = tvn::testing::runPython(code, {}, {}, 600000);
    if (r.ok())
        std::printf("reference %-40s %10.3f ms\n", label, r.out.trimmed().toDouble() * 1000);
    else
        std::printf("reference %-40s unavailable (%s)\n", label, qPrintable(r.err.left(200)));
}

void BM_filtfilt_butter4_lowpass(benchmark::State &state)
{
    const auto &x = trace();
    const TransferFunction tf = butter(4, std::vector<double>{0.02}, BandType::Lowpass);
    std::vector<double> y(x.size());
    for (auto _ : state) {
        filtfilt(tf.b, tf.a, x, y);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(x.size()));
}
BENCHMARK(BM_filtfilt_butter4_lowpass)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_sosfiltfilt_butter4_bandpass(benchmark::State &state)
{
    const auto &x = trace();
    const SosMatrix sos = butterSos(4, std::vector<double>{0.01, 0.2}, BandType::Bandpass);
    std::vector<double> y(x.size());
    for (auto _ : state) {
        sosfiltfilt(sos, x, y);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(x.size()));
}
BENCHMARK(BM_sosfiltfilt_butter4_bandpass)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TvnFilter_bessel4_lowpass(benchmark::State &state)
{
    const auto &x = trace();
    QVariantHash parm{{"filtertype", "bessel"}, {"btype", "lowpass"}, {"low", 5000},
                      {"high", 10000},          {"order", 4},         {"padmethod", "pad"}};
    tvn::TvnFilter f(std::span<const double>(x), parm, 100000);
    for (auto _ : state) {
        auto y = f.run();
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(x.size()));
}
BENCHMARK(BM_TvnFilter_bessel4_lowpass)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("Reference times for the same calls on %zu samples:\n", kLong);
    referenceTime("filtfilt butter(4, 0.02)", "b, a = signal.butter(4, 0.02)", "signal.filtfilt(b, a, x)", kLong);
    referenceTime("sosfiltfilt butter(4, [0.01, 0.2], bandpass)",
                  "sos = signal.butter(4, [0.01, 0.2], 'bandpass', output='sos')", "signal.sosfiltfilt(sos, x)", kLong);
    referenceTime("chunked bessel(4, 0.1) filtfilt per 1e5 piece",
                  "b, a = signal.bessel(4, 0.1)\n"
                  "def chunked(x):\n"
                  "    n = -(-x.size // 100000); edges = [i * 100000 for i in range(n - 1)] + [x.size]\n"
                  "    return np.concatenate([signal.filtfilt(b, a, x[edges[i]:edges[i + 1]]) for i in range(n - 1)])",
                  "chunked(x)", kLong);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
