// Welch and periodogram on 10^7 samples, with the reference library's time for the same call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <QString>

#include "dsp/spectral.h"
#include "oracle.h"

using namespace tvn::dsp;

namespace {

constexpr size_t kN = 10000000;

const std::vector<double> &trace()
{
    static const std::vector<double> x = [] {
        std::vector<double> v(kN);
        uint64_t s = 1;
        for (size_t i = 0; i < v.size(); ++i) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            v[i] = std::sin(0.01 * double(i)) + double(s >> 11) / double(1ULL << 53);
        }
        return v;
    }();
    return x;
}

void referenceTime(const char *label, const QString &stmt)
{
    const QString code = QStringLiteral(R"(
import time, numpy as np
from scipy import signal
x = np.random.default_rng(1).random(%1)
best = 1e9
for _ in range(3):
    t = time.perf_counter(); %2; best = min(best, time.perf_counter() - t)
print(best)
)")
                             .arg(kN)
                             .arg(stmt);
    const auto r = tvn::testing::runPython(code, {}, {}, 600000);
    if (r.ok())
        std::printf("reference %-50s %10.3f ms\n", label, r.out.trimmed().toDouble() * 1000);
    else
        std::printf("reference %-50s unavailable (%s)\n", label, qPrintable(r.err.left(200)));
}

void BM_welch(benchmark::State &state)
{
    WelchOptions o;
    o.fs = 100000;
    o.nperseg = state.range(0);
    o.detrend = state.range(1) ? Detrend::Linear : Detrend::Constant;
    for (auto _ : state) {
        auto s = welch(trace(), o);
        benchmark::DoNotOptimize(s.pxx.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kN));
}
BENCHMARK(BM_welch)->Args({1024, 0})->Args({4096, 1})->Unit(benchmark::kMillisecond);

void BM_periodogram(benchmark::State &state)
{
    PeriodogramOptions o;
    o.fs = 100000;
    o.window = "hann";
    for (auto _ : state) {
        auto s = periodogram(trace(), o);
        benchmark::DoNotOptimize(s.pxx.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kN));
}
BENCHMARK(BM_periodogram)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("Reference times for the same calls on %zu samples:\n", kN);
    referenceTime("welch nperseg=1024 detrend=constant (BM_welch/1024/0)", "signal.welch(x, fs=100000, nperseg=1024)");
    referenceTime("welch nperseg=4096 detrend=linear (BM_welch/4096/1)",
                  "signal.welch(x, fs=100000, nperseg=4096, detrend='linear')");
    referenceTime("periodogram hann (BM_periodogram)", "signal.periodogram(x, fs=100000, window='hann')");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
