// Throughput of the recording model's whole-array operations on long channels.
#include <benchmark/benchmark.h>

#include <cmath>

#include "data/tracestore.h"

using namespace tvn;

namespace {

std::shared_ptr<TvnChannel> makeChannel(std::size_t n)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = std::sin(double(i) * 1e-3);
    Dict info;
    info.insert("channelname", "Current");
    info.insert("unit", "pA");
    info.insert("offset", 0.0);
    info.insert("fs", 250000);
    return std::make_shared<TvnChannel>(SampleArray(std::move(v)), std::move(info));
}

void BM_Excisionform(benchmark::State &state)
{
    const std::size_t n = std::size_t(state.range(0));
    const auto source = makeChannel(n);
    std::vector<SampleRange> ranges;
    for (long long k = 0; k < 100; ++k)
        ranges.push_back({k * (long long)n / 100, k * (long long)n / 100 + 1000});
    for (auto _ : state) {
        TvnChannel c(source->data(), source->infoPtr());
        c.excisionform(ranges);
        benchmark::DoNotOptimize(c.data().span().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Excisionform)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond);

void BM_Concatsweep(benchmark::State &state)
{
    const std::size_t n = std::size_t(state.range(0));
    const auto a = makeChannel(n);
    for (auto _ : state) {
        state.PauseTiming();
        TvnSamData rec;
        for (int s = 0; s < 4; ++s) {
            ChannelMap m;
            m.insert("Current", a);
            rec.insert(QString("sweep%1").arg(s), std::make_shared<TracestoreSweep>(std::move(m), "s"));
        }
        state.ResumeTiming();
        rec.concatsweep(std::nullopt);
        benchmark::DoNotOptimize(rec.sweepcounts());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_Concatsweep)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond);

void BM_StatsAndTimeAxis(benchmark::State &state)
{
    const auto c = makeChannel(std::size_t(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(c->mean() + c->std() + c->max() + c->min());
        benchmark::DoNotOptimize(c->timeseq().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StatsAndTimeAxis)->Arg(1 << 24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
