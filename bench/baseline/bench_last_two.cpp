// cwt_br and mpspline beside asls on 10^5 and 10^6 samples, and how each grows from one size to the
// other (n log n would be a factor of 12).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "baseline/families.h"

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
    FitResult r;
    for (auto _ : state) {
        r = fitBaseline(*entry, t.y, t.x, params);
        benchmark::DoNotOptimize(r.baseline.data());
    }
    state.counters["half_window"] = double(r.halfWindow);
    state.counters["iterations"] = double(r.iterations);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The console report, and per method the ratio of the times at the two sizes.
class GrowthReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            // with repetitions, the median stands for the size; otherwise the one run
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            auto &slot = m_times[run.run_name.function_name][std::stol(run.run_name.args)];
            if (median || slot.second == false)
                slot = {run.GetAdjustedRealTime(), median};
        }
    }

    void printGrowth() const
    {
        std::printf("\ngrowth from 10^5 to 10^6 samples (n: 10, n log n: 12)\n");
        for (const auto &[method, times] : m_times) {
            const auto small = times.find(100000), large = times.find(1000000);
            if (small != times.end() && large != times.end() && small->second.first > 0)
                std::printf("  %-32s %6.1f\n", method.c_str(), large->second.first / small->second.first);
        }
    }

private:
    std::map<std::string, std::map<long, std::pair<double, bool>>> m_times;  // time, from a median
};

}  // namespace

BENCHMARK_CAPTURE(runMethod, asls, "whittaker", "asls", Params{{"lam", std::int64_t(10000000)}, {"p", 0.01}})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
// the dialog's defaults: the wavelet scale and the half window are estimated
BENCHMARK_CAPTURE(runMethod, cwt_br, "classification", "cwt_br",
                  Params{{"symmetric", false}, {"poly_order", std::int64_t(5)}, {"num_std", 1.0}})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runMethod, mpspline, "morphological", "mpspline",
                  Params{{"lam", std::int64_t(10000)}, {"lam_smooth", 0.01}, {"p", 0.0}})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runMethod, mpspline_half_window, "morphological", "mpspline",
                  Params{{"half_window", std::int64_t(100)}, {"lam", std::int64_t(10000)}, {"lam_smooth", 0.01}})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printGrowth();
    benchmark::Shutdown();
    return 0;
}
