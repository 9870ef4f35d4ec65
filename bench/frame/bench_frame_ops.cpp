// Sheet-sized frame operations on 10^7 rows ($TVN_BENCH_ROWS), each printed beside the data-frame
// library's time for the same operation on data of the same shape from the same run.
#include <cstdio>
#include <random>

#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include "frame/ops_eval.h"
#include "frame/ops_reshape.h"
#include "frame/ops_rows.h"
#include "oracle.h"

using namespace tvn;

namespace {

qsizetype rows()
{
    const QByteArray env = qgetenv("TVN_BENCH_ROWS");
    return env.isEmpty() ? 10'000'000 : env.toLongLong();
}

const Frame &frame()
{
    static const Frame f = [] {
        const qsizetype n = rows();
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> u(0, 1);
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

QJsonObject &pandasTimes()
{
    static QJsonObject times = [] {
        const QString code = R"PY(
import sys, json, time
import numpy as np, pandas as pd
n = int(sys.argv[1])
rng = np.random.default_rng(1)
df = pd.DataFrame({"A": rng.random(n), "B": rng.integers(0, 1000, n), "C": rng.random(n) * 100,
                   "G": rng.integers(0, 1000, n)})
def best(f, k=3):
    t = []
    for _ in range(k):
        s = time.perf_counter(); f(); t.append(time.perf_counter() - s)
    return min(t) * 1000
out = {"sort": best(lambda: df.sort_values("A")),
       "query": best(lambda: df.query("A > 0.5 & B < 300")),
       "eval": best(lambda: df.eval("D = A * C + 2", engine="numexpr")),
       "pivot": best(lambda: pd.pivot_table(df, values=["A"], index=["G"], aggfunc=np.mean)),
       "value_counts": best(lambda: df["B"].value_counts())}
print(json.dumps(out))
)PY";
        const auto r = tvn::testing::runPython(code, {QString::number(rows())}, {}, 900000);
        if (!r.ok()) {
            std::fprintf(stderr, "pandas timing failed: %s\n", qPrintable(r.err));
            return QJsonObject();
        }
        return QJsonDocument::fromJson(r.out.toUtf8()).object();
    }();
    return times;
}

void report(benchmark::State &state, const char *key)
{
    state.counters["pandas_ms"] = pandasTimes().value(key).toDouble(-1);
    state.counters["rows"] = double(frame().rowCount());
}

void BM_SortFloat(benchmark::State &state)
{
    for (auto _ : state) {
        Frame s = ops::sortValues(frame(), {"A"}, {true});
        benchmark::DoNotOptimize(s.rowCount());
    }
    report(state, "sort");
}

void BM_Query(benchmark::State &state)
{
    for (auto _ : state) {
        Frame s = ops::query(frame(), "A > 0.5 & B < 300");
        benchmark::DoNotOptimize(s.rowCount());
    }
    report(state, "query");
}

void BM_EvalAssign(benchmark::State &state)
{
    for (auto _ : state) {
        Frame s = ops::evalAssign(frame(), "D = A * C + 2");
        benchmark::DoNotOptimize(s.columnCount());
    }
    report(state, "eval");
}

void BM_PivotMean(benchmark::State &state)
{
    for (auto _ : state) {
        Frame s = ops::pivotTable(frame(), {"A"}, {"G"}, {}, ops::Agg::Mean);
        benchmark::DoNotOptimize(s.rowCount());
    }
    report(state, "pivot");
}

void BM_ValueCounts(benchmark::State &state)
{
    for (auto _ : state) {
        auto vc = ops::valueCounts(frame().column(1));
        benchmark::DoNotOptimize(vc.first.size());
    }
    report(state, "value_counts");
}

}  // namespace

BENCHMARK(BM_SortFloat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Query)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EvalAssign)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PivotMean)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ValueCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    frame();  // build the data and take the reference times before anything is timed
    pandasTimes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
