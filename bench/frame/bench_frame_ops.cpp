// Sheet-sized frame operations on 10^7 rows ($TVN_BENCH_ROWS), each beside pandas doing the same
// on data of the same shape.
#include <random>

#include "frame/ops_eval.h"
#include "frame/ops_reshape.h"
#include "frame/ops_rows.h"
#include "peer.h"

using namespace tvn;

namespace {

// Times five frame operations on one shared random frame and reports each beside the pandas
// statement with the matching key. Each benchmark fetches the frame before its loop, since the
// first call of frame() builds the data and later calls return the same object. Each round then
// makes a fresh result and passes one of its sizes to DoNotOptimize, so the work can't be dropped
// as unused. rows() sizes both sides: it fills the C++ columns and is handed to the Python script
// as its argument.
qsizetype rows()
{
    const QByteArray env = qgetenv("TVN_BENCH_ROWS");
    // A set variable is taken as it stands, without going through scaled(): 50000 gives 50000
    // rows.
    return env.isEmpty() ? tvn::bench::scaled(10'000'000, 1000) : env.toLongLong();
}

const Frame &frame()
{
    static const Frame f = [] {
        const qsizetype n = rows();
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> u(0, 1);
        // Both bounds are inclusive here, so this draws the same 1000 values as numpy's
        // integers(0, 1000), whose upper bound is exclusive.
        std::uniform_int_distribution<std::int64_t> b(0, 999);
        const std::size_t m = static_cast<std::size_t>(n);
        std::vector<double> a(m), c(m);
        std::vector<std::int64_t> bb(m), g(m);
        for (qsizetype k = 0; k < n; ++k) {
            a[std::size_t(k)] = u(rng);
            bb[std::size_t(k)] = b(rng);
            c[std::size_t(k)] = u(rng) * 100;
            g[std::size_t(k)] = b(rng);
        }
        return Frame({Column::fromDoubles(std::move(a)), Column::fromInt64(std::move(bb)),
                      Column::fromDoubles(std::move(c)), Column::fromInt64(std::move(g))},
                     QVariantList{"A", "B", "C", "G"});
    }();
    return f;
}

// The seeds look alike but the generators differ, so the two sides share shape and distributions,
// not cell values. The keys in this table are the ones the benchmarks pass to report().
const tvn::bench::Peer kPandas({"numpy", "pandas", "numexpr"}, QStringLiteral(R"PY(
import numpy as np, pandas as pd
n = int(args[0])
rng = np.random.default_rng(1)
df = pd.DataFrame({"A": rng.random(n), "B": rng.integers(0, 1000, n), "C": rng.random(n) * 100,
                   "G": rng.integers(0, 1000, n)})
)PY"),
                               {{"sort", "df.sort_values('A')"},
                                {"query", "df.query('A > 0.5 & B < 300')"},
                                {"eval", "df.eval('D = A * C + 2', engine='numexpr')"},
                                {"pivot", "pd.pivot_table(df, values=['A'], index=['G'], aggfunc=np.mean)"},
                                {"value_counts", "df['B'].value_counts()"}},
                               [] { return QStringList{QString::number(rows())}; });

void BM_SortFloat(benchmark::State &state)
{
    const Frame &f = frame();  // built before the timed rounds
    for (auto _ : state) {
        Frame s = frame::sortValues(f, {"A"}, {true});
        benchmark::DoNotOptimize(s.rowCount());
    }
    kPandas.report(state, "sort");
}

void BM_Query(benchmark::State &state)
{
    const Frame &f = frame();
    for (auto _ : state) {
        // About half the rows pass the first test and 300 of the 1000 B values the second, so some
        // 15% stay: 1.5 million of 10^7.
        Frame s = frame::query(f, "A > 0.5 & B < 300");
        benchmark::DoNotOptimize(s.rowCount());
    }
    kPandas.report(state, "query");
}

void BM_EvalAssign(benchmark::State &state)
{
    const Frame &f = frame();
    for (auto _ : state) {
        Frame s = frame::evalAssign(f, "D = A * C + 2");
        benchmark::DoNotOptimize(s.columnCount());
    }
    kPandas.report(state, "eval");
}

void BM_PivotMean(benchmark::State &state)
{
    const Frame &f = frame();
    for (auto _ : state) {
        // G has at most 1000 distinct values, so at 10^7 rows a group averages about 10000 rows.
        Frame s = frame::pivotTable(f, {"A"}, {"G"}, {}, frame::Agg::Mean);
        benchmark::DoNotOptimize(s.rowCount());
    }
    kPandas.report(state, "pivot");
}

void BM_ValueCounts(benchmark::State &state)
{
    const Frame &f = frame();
    for (auto _ : state) {
        // Column 1 is B by position, which ties this line to the column order in frame(); pandas
        // picks it by name.
        auto vc = frame::valueCounts(f.column(1));
        benchmark::DoNotOptimize(vc.first.size());
    }
    kPandas.report(state, "value_counts");
}

}  // namespace

TVN_PEER_BENCHMARK(BM_SortFloat);
TVN_PEER_BENCHMARK(BM_Query);
TVN_PEER_BENCHMARK(BM_EvalAssign);
TVN_PEER_BENCHMARK(BM_PivotMean);
TVN_PEER_BENCHMARK(BM_ValueCounts);

TVN_BENCH_MAIN()
