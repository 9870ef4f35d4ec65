// Zero-phase filtering of long traces (10^8 samples) and the chunked trace filter, each beside
// SciPy's time for the same call.
#include <cmath>
#include <vector>

#include "base/executor.h"
#include "dsp/filter.h"
#include "dsp/iirdesign.h"
#include "dsp/linearfilter.h"
#include "peer.h"

using namespace tvn::dsp;

namespace {

const std::size_t kLong = std::size_t(tvn::bench::scaled(100'000'000, 10'000));
const std::size_t kShort = kLong / 10;

// Built once on the first call and then shared. 10^8 doubles take 800 MB, so callers hold a
// reference or a span, not a copy. The benchmarks call it ahead of their loops, which keeps the
// generation out of the timed rounds.
const std::vector<double> &trace()
{
    static const std::vector<double> x = [] {
        std::vector<double> v(kLong);
        uint64_t s = 1;
        for (size_t i = 0; i < v.size(); ++i) {
            // The generator relies on unsigned overflow wrapping modulo 2^64, and the fixed start
            // value gives the same trace on each run. The shift keeps the top 53 bits, as many as
            // a double holds exactly, so dividing by 2^53 yields noise from 0 up to but not
            // including 1.
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            v[i] = std::sin(0.001 * double(i)) + double(s >> 11) / double(1ULL << 53);
        }
        return v;
    }();
    return x;
}

// SciPy on a random trace of the same length: the same designs and the same calls. The chunked
// filter is the trace filter's own rule (pieces of 10^5 samples, the last holding the rest).
const tvn::bench::Peer kScipy({"numpy", "scipy"}, QStringLiteral(R"PY(
import numpy as np
from scipy import signal
x = np.random.default_rng(1).random(int(args[0]))
b, a = signal.butter(4, 0.02)
sos = signal.butter(4, [0.01, 0.2], 'bandpass', output='sos')
bb, ba = signal.bessel(4, 0.1)
x7 = x[:int(args[1])].copy()
bessel8 = signal.bessel(8, 0.1, output='sos')
butter8 = signal.butter(8, 0.1, output='sos')
def chunked(x):
    n = -(-x.size // 100000)
    if n <= 2:
        return signal.filtfilt(bb, ba, x)
    edges = [i * 100000 for i in range(n - 1)] + [x.size]
    return np.concatenate([signal.filtfilt(bb, ba, x[edges[i]:edges[i + 1]]) for i in range(n - 1)])
)PY"),
                              {{"filtfilt", "signal.filtfilt(b, a, x)"},
                               {"sosfiltfilt", "signal.sosfiltfilt(sos, x)"},
                               {"chunked", "chunked(x)"},
                               {"sosfilt_bessel8_short", "signal.sosfilt(bessel8, x7)"},
                               {"sosfilt_butter8_short", "signal.sosfilt(butter8, x7)"},
                               {"sosfilt_butter8_long", "signal.sosfilt(butter8, x)"},
                               {"filtfilt_short", "signal.filtfilt(b, a, x7)"}},
                              [] {
                                  // The order matters: the setup reads args[0] as the length of x
                                  // and args[1] as the length of its slice x7.
                                  return QStringList{QString::number(kLong), QString::number(kShort)};
                              });

void reportCores(benchmark::State &state)
{
    state.counters["cores"] = double(tvn::Executor::threadCount());
}

// A view of the first kShort samples of the shared trace; it stays valid because that vector is
// static.
std::span<const double> shortTrace()
{
    return std::span<const double>(trace()).first(kShort);
}

// A fresh output per call, as the peer's.
void BM_sosfilt_bessel8_lowpass_short(benchmark::State &state)
{
    const auto x = shortTrace();
    // Order and cutoff repeat the peer's bessel8 design, so a change here needs the same change
    // there. Order 8 makes four second-order sections.
    const SosMatrix sos = zpk2sos(besselZpk(8, std::vector<double>{0.1}, BandType::Lowpass));
    for (auto _ : state) {
        auto y = sosfilt(sos, x);
        benchmark::DoNotOptimize(y.data());
    }
    reportCores(state);
    kScipy.report(state, "sosfilt_bessel8_short");
}
TVN_PEER_BENCHMARK(BM_sosfilt_bessel8_lowpass_short);

void BM_sosfilt_butter8_lowpass_short(benchmark::State &state)
{
    const auto x = shortTrace();
    const SosMatrix sos = butterSos(8, std::vector<double>{0.1}, BandType::Lowpass);
    for (auto _ : state) {
        auto y = sosfilt(sos, x);
        benchmark::DoNotOptimize(y.data());
    }
    reportCores(state);
    kScipy.report(state, "sosfilt_butter8_short");
}
TVN_PEER_BENCHMARK(BM_sosfilt_butter8_lowpass_short);

void BM_sosfilt_butter8_lowpass_long(benchmark::State &state)
{
    const auto &x = trace();
    const SosMatrix sos = butterSos(8, std::vector<double>{0.1}, BandType::Lowpass);
    for (auto _ : state) {
        auto y = sosfilt(sos, x);
        benchmark::DoNotOptimize(y.data());
    }
    reportCores(state);
    kScipy.report(state, "sosfilt_butter8_long");
}
TVN_PEER_BENCHMARK(BM_sosfilt_butter8_lowpass_long);

void BM_filtfilt_butter4_lowpass_short(benchmark::State &state)
{
    const auto x = shortTrace();
    const TransferFunction tf = butter(4, std::vector<double>{0.02}, BandType::Lowpass);
    for (auto _ : state) {
        // This overload returns a new vector, so the allocation is part of the time, unlike in the
        // full-length benchmark below, which writes to an output made beforehand.
        auto y = filtfilt(tf.b, tf.a, x);
        benchmark::DoNotOptimize(y.data());
    }
    reportCores(state);
    kScipy.report(state, "filtfilt_short");
}
TVN_PEER_BENCHMARK(BM_filtfilt_butter4_lowpass_short);

void BM_filtfilt_butter4_lowpass(benchmark::State &state)
{
    const auto &x = trace();
    const TransferFunction tf = butter(4, std::vector<double>{0.02}, BandType::Lowpass);
    // Allocated and zero-filled once before the loop, so the rounds measure filtering into memory
    // that has already been touched.
    std::vector<double> y(x.size());
    for (auto _ : state) {
        filtfilt(tf.b, tf.a, x, y);
        benchmark::DoNotOptimize(y.data());
    }
    reportCores(state);
    kScipy.report(state, "filtfilt");
}
TVN_PEER_BENCHMARK(BM_filtfilt_butter4_lowpass);

void BM_sosfiltfilt_butter4_bandpass(benchmark::State &state)
{
    const auto &x = trace();
    // A band-pass design doubles the order: 4 gives eight poles, thus four sections.
    const SosMatrix sos = butterSos(4, std::vector<double>{0.01, 0.2}, BandType::Bandpass);
    std::vector<double> y(x.size());
    for (auto _ : state) {
        sosfiltfilt(sos, x, y);
        benchmark::DoNotOptimize(y.data());
    }
    reportCores(state);
    kScipy.report(state, "sosfiltfilt");
}
TVN_PEER_BENCHMARK(BM_sosfiltfilt_butter4_bandpass);

// With 10^8 samples the peer's n is 1000, so it filters 999 pieces: 998 of 100000 samples and a
// last one of 200000. At 10000 samples n is 1 and the whole trace goes through a single filtfilt.
void BM_TvnFilter_bessel4_lowpass(benchmark::State &state)
{
    const auto &x = trace();
    // 5000 is 0.1 of half of 100000, and 0.1 is the cutoff given to the peer's signal.bessel(4,
    // 0.1), so these numbers change together.
    QVariantHash parm{{"filtertype", "bessel"}, {"btype", "lowpass"}, {"low", 5000},
                      {"high", 10000},          {"order", 4},         {"padmethod", "pad"}};
    tvn::dsp::TvnFilter f(std::span<const double>(x), parm, 100000);
    for (auto _ : state) {
        auto y = f.run();
        benchmark::DoNotOptimize(y.data());
    }
    reportCores(state);
    kScipy.report(state, "chunked");
}
TVN_PEER_BENCHMARK(BM_TvnFilter_bessel4_lowpass);

}  // namespace

TVN_BENCH_MAIN()
