// Welch and periodogram on 10^7 samples, each beside SciPy's time for the same call.
#include <cmath>
#include <vector>

#include "dsp/spectral.h"
#include "peer.h"

using namespace tvn::dsp;

namespace {

const std::size_t kN = std::size_t(tvn::bench::scaled(10'000'000, 10'000));

// Made on the first call and kept for the whole run, so both benchmarks read the same samples and
// later calls only return the reference.
const std::vector<double> &trace()
{
    static const std::vector<double> x = [] {
        std::vector<double> v(kN);
        uint64_t s = 1;
        for (size_t i = 0; i < v.size(); ++i) {
            // The product wraps modulo 2^64, as unsigned arithmetic does; the upper 53 bits over
            // 2^53 then add noise in [0, 1) to the sine.
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            v[i] = std::sin(0.01 * double(i)) + double(s >> 11) / double(1ULL << 53);
        }
        return v;
    }();
    return x;
}

const tvn::bench::Peer kScipy({"numpy", "scipy"},
                              QStringLiteral("import numpy as np\n"
                                             "from scipy import signal\n"
                                             "x = np.random.default_rng(1).random(int(args[0]))\n"),
                              {{"welch/1024/0", "signal.welch(x, fs=100000, nperseg=1024)"},
                               {"welch/4096/1", "signal.welch(x, fs=100000, nperseg=4096, detrend='linear')"},
                               {"periodogram", "signal.periodogram(x, fs=100000, window='hann')"}},
                              [] { return QStringList{QString::number(kN)}; });

void BM_welch(benchmark::State &state)
{
    WelchOptions o;
    o.fs = 100000;
    o.nperseg = state.range(0);
    // A zero second argument means constant detrending, which is also SciPy's default for welch,
    // so the peer's statement for welch/1024/0 names none; {4096, 1} selects linear on both sides.
    o.detrend = state.range(1) ? Detrend::Linear : Detrend::Constant;
    const std::vector<double> &x = trace();  // made before the timed rounds
    for (auto _ : state) {
        auto s = welch(x, o);
        benchmark::DoNotOptimize(s.pxx.data());
    }
    // The key must equal one in the peer's list: {4096, 1} gives welch/4096/1. A new pair of
    // arguments needs its own statement there.
    kScipy.report(state, QStringLiteral("welch/%1/%2").arg(state.range(0)).arg(state.range(1)));
}
TVN_PEER_BENCHMARK(BM_welch)->Args({1024, 0})->Args({4096, 1});

void BM_periodogram(benchmark::State &state)
{
    PeriodogramOptions o;
    o.fs = 100000;
    // Named on both sides, as SciPy's periodogram would otherwise use a boxcar window.
    o.window = "hann";
    const std::vector<double> &x = trace();
    for (auto _ : state) {
        auto s = periodogram(x, o);
        benchmark::DoNotOptimize(s.pxx.data());
    }
    kScipy.report(state, "periodogram");
}
TVN_PEER_BENCHMARK(BM_periodogram);

}  // namespace

TVN_BENCH_MAIN()
