// Expression evaluation and conditions over long columns (rows from $TVN_BENCH_ROWS, default 10^7),
// each beside pandas evaluating the same expression.
#include <random>

#include "expr/expression.h"
#include "peer.h"

using namespace tvn::expr;
using tvn::DType;

namespace {

std::size_t rows()
{
    const QByteArray env = qgetenv("TVN_BENCH_ROWS");
    return env.isEmpty() ? std::size_t(tvn::bench::scaled(10'000'000, 1000)) : env.toULongLong();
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

// The same expressions evaluated by pandas (through numexpr) over columns of the same shape: the
// value of an expression and a condition's mask, with no frame built around either.
const tvn::bench::Peer kPandas({"numpy", "pandas", "numexpr"}, QStringLiteral(R"PY(
import numpy as np, pandas as pd
n = int(args[0])
rng = np.random.default_rng(1)
df = pd.DataFrame({"A": rng.random(n), "B": rng.integers(0, 1000, n), "C": rng.random(n) * 100})
)PY"),
                               {{"eval", "df.eval('A * C + 2', engine='numexpr')"},
                                {"condition", "df.eval('A > 0.5 & B < 300', engine='numexpr')"}},
                               [] { return QStringList{QString::number(rows())}; });

void BM_Evaluate(benchmark::State &state)
{
    const Expression e = Expression::parse("A * C + 2");
    Columns &c = data();
    for (auto _ : state) {
        Result r = e.evaluate(c);
        benchmark::DoNotOptimize(r.f64.data());
    }
    kPandas.report(state, "eval");
}

// The condition's mask; selecting the rows is the frame's query (bench/frame).
void BM_Condition(benchmark::State &state)
{
    const Expression e = Expression::parse("A > 0.5 & B < 300");
    Columns &c = data();
    for (auto _ : state) {
        const auto mask = evaluateCondition(e, c);
        benchmark::DoNotOptimize(mask.data());
    }
    kPandas.report(state, "condition");
}

}  // namespace

TVN_PEER_BENCHMARK(BM_Evaluate);
TVN_PEER_BENCHMARK(BM_Condition);

TVN_BENCH_MAIN()
