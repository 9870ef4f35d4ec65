// The recording model's whole-array operations on long channels, each beside numpy doing the same
// to an array of the same length.
#include <cmath>

#include "data/tracestore.h"
#include "peer.h"

using namespace tvn;

namespace {

// These lengths serve as benchmark arguments, as parts of the statement keys and as the array
// sizes given to Python, so a change here reaches both sides. They must stand above the peer,
// whose statements are built from them during static initialisation, in order of definition.
const long long kShort = tvn::bench::scaled(1 << 20, 1 << 17), kLong = tvn::bench::scaled(1 << 24, 1 << 17);

tvn::bench::Peer::Statements numpyStatements()
{
    tvn::bench::Peer::Statements out;
    for (long long n : {kShort, kLong}) {
        out.push_back({QStringLiteral("excision/%1").arg(n), QStringLiteral("excise(data[%1])").arg(n)});
        // The Python list holds the same array four times, so n samples give an output of 4n, as
        // from the four sweeps in BM_Concatsweep.
        out.push_back({QStringLiteral("concat/%1").arg(n), QStringLiteral("np.concatenate([data[%1]] * 4)").arg(n)});
        out.push_back({QStringLiteral("stats/%1").arg(n), QStringLiteral("stats(data[%1])").arg(n)});
    }
    return out;
}

// Removing 100 ranges and the NaN samples, joining four sweeps, and the statistics with the time
// axis, on arrays like ours.
const tvn::bench::Peer kNumpy({"numpy"},
                              QStringLiteral("import numpy as np\n"
                                             "data = {n: np.sin(np.arange(n) * 1e-3) for n in map(int, args)}\n"
                                             "def excise(x):\n"
                                             "    n = x.size\n"
                                             "    keep = np.ones(n, dtype=bool)\n"
                                             "    for k in range(100):\n"
                                             "        keep[k * n // 100:k * n // 100 + 1000] = False\n"
                                             "    return x[keep & ~np.isnan(x)]\n"
                                             "def stats(x):\n"
                                             "    return (x.mean() + x.std() + x.max() + x.min(),\n"
                                             "            np.linspace(0, (x.size - 1) / 250000, x.size))\n"),
                              numpyStatements(), [] {
                                  return QStringList{QString::number(kShort), QString::number(kLong)};
                              });

std::shared_ptr<TvnChannel> makeChannel(std::size_t n)
{
    std::vector<double> v(n);
    // Same formula as the peer's np.sin(np.arange(n) * 1e-3). It yields no NaN, so in the peer's
    // excise only the ranges remove samples.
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
    // Multiplying before dividing keeps the rounding from adding up: with n = 1048576, k = 1
    // starts at 10485 and k = 99 at 1038090. The ranges of 1000 stay disjoint from n = 100000 up;
    // at 131072 the starts lie 1310 or 1311 apart.
    for (long long k = 0; k < 100; ++k)
        ranges.push_back({k * (long long)n / 100, k * (long long)n / 100 + 1000});
    for (auto _ : state) {
        // Excision changes the channel it is called on, so a round on a reused one would start
        // from data already cut. Making the channel falls inside the timed part.
        TvnChannel c(source->data(), source->infoPtr());
        c.excisionform(ranges);
        benchmark::DoNotOptimize(c.data().view().data());
    }
    kNumpy.report(state, QStringLiteral("excision/%1").arg(n));
}
TVN_PEER_BENCHMARK(BM_Excisionform)->Arg(kShort)->Arg(kLong);

void BM_Concatsweep(benchmark::State &state)
{
    const std::size_t n = std::size_t(state.range(0));
    const auto a = makeChannel(n);
    for (auto _ : state) {
        // Building the record stays off the clock, and a new one per round gives concatsweep four
        // separate sweeps again. The record is destroyed at the end of the loop body, after timing
        // has resumed, so that cost is counted.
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
    kNumpy.report(state, QStringLiteral("concat/%1").arg(n));
}
TVN_PEER_BENCHMARK(BM_Concatsweep)->Arg(kShort)->Arg(kLong);

void BM_StatsAndTimeAxis(benchmark::State &state)
{
    const auto c = makeChannel(std::size_t(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(c->mean() + c->std() + c->max() + c->min());
        benchmark::DoNotOptimize(c->timeseq().data());
    }
    kNumpy.report(state, QStringLiteral("stats/%1").arg(state.range(0)));
}
TVN_PEER_BENCHMARK(BM_StatsAndTimeAxis)->Arg(kLong);

}  // namespace

TVN_BENCH_MAIN()
