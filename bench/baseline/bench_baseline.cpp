// Throughput of the common baseline methods on long traces (10^5 and 10^6 samples).
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>

#include "baseline/families.h"
#include "baseline/methods.h"

using namespace tvn::baseline;

namespace {

struct Trace {
    Vec x, y;
};

// A drifting level with downward events and noise, like a nanopore current trace.
const Trace &trace(std::size_t n)
{
    static std::map<std::size_t, Trace> cache;
    auto it = cache.find(n);
    if (it != cache.end())
        return it->second;
    Trace t;
    t.x.resize(n);
    t.y.resize(n);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 1.5);
    for (std::size_t i = 0; i < n; ++i) {
        const double u = double(i) / double(n);
        t.x[i] = double(i) / 100000.0;
        t.y[i] = 120 - 8 * u + 2 * std::sin(1.6 * M_PI * u) + noise(rng);
        if ((i / 2000) % 7 == 3)
            t.y[i] -= 40.0;
    }
    return cache.emplace(n, std::move(t)).first->second;
}

void runMethod(benchmark::State &state, const char *family, const char *method, Params params)
{
    const Trace &t = trace(std::size_t(state.range(0)));
    const MethodEntry *entry = findMethod(family, method);
    if (!entry || !entry->fn) {
        state.SkipWithError("method not available");
        return;
    }
    for (auto _ : state) {
        FitResult r = fitBaseline(*entry, t.y, t.x, params);
        benchmark::DoNotOptimize(r.baseline.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The half-window search alone: one grey opening per candidate window.
void optimizeWindow(benchmark::State &state)
{
    const Trace &t = trace(std::size_t(state.range(0)));
    std::size_t hw = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hw = morphological::optimize_window(t.y));
    state.counters["half_window"] = double(hw);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK_CAPTURE(runMethod, asls, "whittaker", "asls", Params{{"lam", std::int64_t(10000000)}, {"p", 0.01}})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runMethod, arpls, "whittaker", "arpls", Params{{"lam", std::int64_t(10000000)}})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runMethod, modpoly, "poly", "modpoly", Params{{"poly_order", std::int64_t(2)}})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runMethod, imodpoly, "poly", "imodpoly", Params{{"poly_order", std::int64_t(2)}})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runMethod, snip, "smooth", "snip", Params{{"max_half_window", std::int64_t(10)}})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runMethod, mor, "morphological", "mor", Params{{"half_window", std::int64_t(50)}})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runMethod, pspline_asls, "spline", "pspline_asls", Params{{"lam", std::int64_t(10000)}, {"p", 0.01}})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runMethod, fabc, "classification", "fabc", Params{{"lam", std::int64_t(1000000)}})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
// with the wavelet scale given, without the half-window estimate that dominates the call above
BENCHMARK_CAPTURE(runMethod, fabc_scale, "classification", "fabc",
                  Params{{"lam", std::int64_t(1000000)}, {"scale", std::int64_t(100)}})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(optimizeWindow)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
