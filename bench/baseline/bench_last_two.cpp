// cwt_br and mpspline beside asls on 10^5 and 10^6 samples, and how each grows from the short
// trace to the long one: the counter `growth` on the long run, beside `n_log_n`, the growth of
// n log n between the two sizes (12 for 10^5 to 10^6).
#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <string>

#include "baseline/families.h"
#include "peer.h"
#include "trace.h"

using namespace tvn::baseline;
using tvn::Dict;

namespace {

const std::int64_t kShort = tvn::bench::scaled(100000, 2000), kLong = tvn::bench::scaled(1000000, 20000);

using tvn::bench::Trace;
using tvn::bench::trace;

void runMethod(benchmark::State &state, const char *label, const char *family, const char *method, Dict params)
{
    const std::int64_t n = state.range(0);
    const Trace &t = trace(std::size_t(n));  // made before the timed rounds
    const MethodEntry *entry = findMethod(family, method);
    if (!entry || !entry->fn) {
        state.SkipWithError("method not available");
        return;
    }
    FitResult r;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        r = fitBaseline(*entry, t.y, t.x, params);
        benchmark::DoNotOptimize(r.baseline.data());
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                      double(state.iterations());
    state.counters["half_window"] = double(r.halfWindow);
    state.counters["iterations"] = double(r.iterations);
    // the short trace runs first: its time per round is kept for the long one
    static std::map<std::string, double> shortMs;
    if (n == kShort) {
        shortMs[label] = ms;
    } else if (const auto it = shortMs.find(label); it != shortMs.end() && it->second > 0) {
        state.counters["growth"] = ms / it->second;
        state.counters["n_log_n"] = (double(n) * std::log(double(n))) / (double(kShort) * std::log(double(kShort)));
    }
}

}  // namespace

BENCHMARK_CAPTURE(runMethod, asls, "asls", "whittaker", "asls", Dict{{"lam", qlonglong(10000000)}, {"p", 0.01}})
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(kShort)
    ->Arg(kLong);
// the dialog's defaults: the wavelet scale and the half window are estimated
BENCHMARK_CAPTURE(runMethod, cwt_br, "cwt_br", "classification", "cwt_br",
                  Dict{{"symmetric", false}, {"poly_order", qlonglong(5)}, {"num_std", 1.0}})
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(kShort)
    ->Arg(kLong);
BENCHMARK_CAPTURE(runMethod, mpspline, "mpspline", "morphological", "mpspline",
                  Dict{{"lam", qlonglong(10000)}, {"lam_smooth", 0.01}, {"p", 0.0}})
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(kShort)
    ->Arg(kLong);
BENCHMARK_CAPTURE(runMethod, mpspline_half_window, "mpspline_half_window", "morphological", "mpspline",
                  Dict{{"half_window", qlonglong(100)}, {"lam", qlonglong(10000)}, {"lam_smooth", 0.01}})
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(kShort)
    ->Arg(kLong);

TVN_BENCH_MAIN()
