// Expression evaluation and queries over long columns, printed beside the data-frame library's
// time for the same operation on data of the same shape (rows from $TVN_BENCH_ROWS, default 10^7).
#include <cstdio>
#include <random>

#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include "expr/expression.h"
#include "oracle.h"

using namespace tvn::expr;

namespace {

std::size_t rows()
{
    const QByteArray env = qgetenv("TVN_BENCH_ROWS");
    return env.isEmpty() ? 10'000'000 : env.toULongLong();
}

struct Columns : ColumnSource {
    std::vector<double> A, C;
    std::vector<std::int64_t> B;
    explicit Columns(std::size_t n) : A(n), C(n), B(n)
    {
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> u(0, 1);
        std::uniform_int_distribution<std::int64_t> b(0, 999);
        for (std::size_t k = 0; k < n; ++k) {
            A[k] = u(rng);
            C[k] = u(rng) * 100;
            B[k] = b(rng);
        }
    }
    std::optional<ColumnView> column(const QString &name) const override
    {
        ColumnView v;
        v.size = A.size();
        if (name == "A") {
            v.f64 = A.data();
        } else if (name == "C") {
            v.f64 = C.data();
        } else if (name == "B") {
            v.type = DType::Int64;
            v.i64 = B.data();
        } else {
            return std::nullopt;
        }
        return v;
    }
    std::size_t rowCount() const override { return A.size(); }
};

Columns &data()
{
    static Columns c(rows());
    return c;
}

QJsonObject &pandasTimes()
{
    static QJsonObject times = [] {
        const QString code = R"PY(
import sys, json, time
import numpy as np, pandas as pd
n = int(sys.argv[1])
rng = np.random.default_rng(1)
df = pd.DataFrame({"A": rng.random(n), "B": rng.integers(0, 1000, n), "C": rng.random(n) * 100})
def best(f, k=3):
    t = []
    for _ in range(k):
        s = time.perf_counter(); f(); t.append(time.perf_counter() - s)
    return min(t) * 1000
out = {"eval": best(lambda: df.eval("D = A * C + 2", engine="numexpr")),
       "query": best(lambda: df.query("A > 0.5 & B < 300"))}
print(json.dumps(out))
)PY";
        const auto r = tvn::testing::runPython(code, {QString::number(rows())}, {}, 600000);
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
    state.counters["rows"] = double(data().rowCount());
}

void BM_EvalAssign(benchmark::State &state)
{
    const Expression e = Expression::parse("D = A * C + 2");
    for (auto _ : state) {
        Result r = e.evaluate(data());
        benchmark::DoNotOptimize(r.f64.data());
    }
    report(state, "eval");
}

// The condition and the selection of the matching rows of the three columns.
void BM_Query(benchmark::State &state)
{
    const Expression e = Expression::parse("A > 0.5 & B < 300");
    Columns &c = data();
    for (auto _ : state) {
        const auto mask = evaluateCondition(e, c);
        std::vector<std::int64_t> take;
        take.reserve(mask.size() / 4);
        for (std::size_t k = 0; k < mask.size(); ++k)
            if (mask[k])
                take.push_back(std::int64_t(k));
        std::vector<double> a(take.size()), cc(take.size());
        std::vector<std::int64_t> b(take.size());
        for (std::size_t k = 0; k < take.size(); ++k) {
            a[k] = c.A[take[k]];
            b[k] = c.B[take[k]];
            cc[k] = c.C[take[k]];
        }
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::DoNotOptimize(cc.data());
    }
    report(state, "query");
}

}  // namespace

BENCHMARK(BM_EvalAssign)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Query)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    data();  // build the columns and take the reference times before anything is timed
    pandasTimes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
