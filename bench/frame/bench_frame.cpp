// Frame construction and column access on 10^7 rows, with pandas' time for the same operation
// printed first when Debian's pandas is available.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "frame/frame.h"
#include "oracle.h"

using namespace tvn;

namespace {

constexpr qsizetype kRows = 10'000'000;

std::vector<double> ramp(qsizetype n, double scale)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        v[size_t(i)] = std::sin(double(i) * scale);
    return v;
}

const std::vector<std::vector<double>> &sourceData()
{
    static const std::vector<std::vector<double>> data = {ramp(kRows, 1e-3), ramp(kRows, 2e-3), ramp(kRows, 3e-3),
                                                          ramp(kRows, 4e-3)};
    return data;
}

Frame buildFrame()
{
    std::vector<Column> cols;
    for (const auto &v : sourceData())
        cols.push_back(Column::fromDoubles(v));  // copies the caller's data, as pandas does
    return Frame(std::move(cols), QVariantList{"a", "b", "c", "d"});
}

void BM_FrameFromArrays(benchmark::State &state)
{
    sourceData();
    for (auto _ : state) {
        Frame f = buildFrame();
        benchmark::DoNotOptimize(f.column(qsizetype(0)).doubles().data());
    }
    state.SetItemsProcessed(state.iterations() * kRows * 4);
}
BENCHMARK(BM_FrameFromArrays)->Unit(benchmark::kMillisecond);

void BM_ColumnNanSum(benchmark::State &state)
{
    const Frame f = buildFrame();
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : f.column(QVariant("b")).doubles())
            if (!std::isnan(x))
                sum += x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ColumnNanSum)->Unit(benchmark::kMillisecond);

void BM_DeepCopyThenWriteOneCell(benchmark::State &state)
{
    const Frame f = buildFrame();
    for (auto _ : state) {
        Frame g = f.copy();
        g.setAt(0, 0, 1.0);  // separates one column; the other three stay shared
        benchmark::DoNotOptimize(g.column(qsizetype(0)).doubles().data());
    }
    state.SetItemsProcessed(state.iterations() * kRows * 4);
}
BENCHMARK(BM_DeepCopyThenWriteOneCell)->Unit(benchmark::kMillisecond);

void BM_SelectColumns(benchmark::State &state)
{
    const Frame f = buildFrame();
    for (auto _ : state) {
        Frame g = f.select({"c", "a"});
        benchmark::DoNotOptimize(g.column(qsizetype(0)).doubles().data());
    }
    state.SetItemsProcessed(state.iterations() * kRows * 2);
}
BENCHMARK(BM_SelectColumns)->Unit(benchmark::kMillisecond);

void BM_FilterRows(benchmark::State &state)
{
    const Frame f = buildFrame();
    const auto b = f.column(QVariant("b")).doubles();
    std::vector<uint8_t> mask(b.size());
    for (size_t i = 0; i < b.size(); ++i)
        mask[i] = b[i] > 0.5;
    for (auto _ : state) {
        Frame g = f.filterRows(mask);
        benchmark::DoNotOptimize(g.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows * 4);
}
BENCHMARK(BM_FilterRows)->Unit(benchmark::kMillisecond);

void BM_TakeRowsPermuted(benchmark::State &state)
{
    const Frame f = buildFrame();
    std::vector<qsizetype> rows(static_cast<size_t>(kRows));
    for (qsizetype i = 0; i < kRows; ++i)
        rows[size_t(i)] = (i * 7919) % kRows;  // a fixed permutation (7919 is prime to 10^7)
    for (auto _ : state) {
        Frame g = f.takeRows(rows);
        benchmark::DoNotOptimize(g.column(qsizetype(0)).doubles().data());
    }
    state.SetItemsProcessed(state.iterations() * kRows * 4);
}
BENCHMARK(BM_TakeRowsPermuted)->Unit(benchmark::kMillisecond);

void BM_IndexLookup(benchmark::State &state)
{
    // Label lookups on a shuffled int64 index of 10^6 rows (reindexing, aligning pastes).
    constexpr qsizetype n = 1'000'000;
    ColumnVector<int64_t> labels(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        labels[size_t(i)] = (i * 7919) % n;
    const Index idx(Column::fromInt64(std::move(labels)));
    for (auto _ : state) {
        Index fresh = idx;  // shares the table once built, as copies of one frame do
        qsizetype found = 0;
        for (qsizetype k = 0; k < n; ++k)
            found += fresh.indexOf(QVariant(qlonglong(k))) >= 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IndexLookup)->Unit(benchmark::kMillisecond);

void BM_IndexBuildTable(benchmark::State &state)
{
    // The table-building part of BM_IndexLookup alone (one lookup).
    constexpr qsizetype n = 1'000'000;
    ColumnVector<int64_t> labels(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        labels[size_t(i)] = (i * 7919) % n;
    const Index idx(Column::fromInt64(std::move(labels)));
    for (auto _ : state) {
        Index fresh = idx;
        benchmark::DoNotOptimize(fresh.indexOf(QVariant(qlonglong(5))));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IndexBuildTable)->Unit(benchmark::kMillisecond);

void printPandasTimes()
{
    if (!tvn::testing::hasPythonModules({"pandas", "numpy"})) {
        std::printf("pandas not available: no reference times\n");
        return;
    }
    const auto res =
        tvn::testing::runPython("import timeit, numpy as np, pandas as pd\n"
                                "n = 10_000_000\n"
                                "i = np.arange(n, dtype=float)\n"
                                "src = {k: np.sin(i * s) for k, s in zip('abcd', (1e-3, 2e-3, 3e-3, 4e-3))}\n"
                                "df = pd.DataFrame(src)\n"
                                "mask = df['b'].to_numpy() > 0.5\n"
                                "def t(f):\n"
                                "    return min(timeit.repeat(f, number=1, repeat=3)) * 1e3\n"
                                "def copywrite():\n"
                                "    g = df.copy(); g.iat[0, 0] = 1.0\n"
                                "print('pandas FrameFromArrays           %8.1f ms' % t(lambda: pd.DataFrame(src)))\n"
                                "print('pandas ColumnNanSum              %8.1f ms' % t(lambda: df['b'].sum()))\n"
                                "print('pandas DeepCopyThenWriteOneCell  %8.1f ms' % t(copywrite))\n"
                                "print('pandas SelectColumns             %8.1f ms' % t(lambda: df[['c', 'a']]))\n"
                                "print('pandas FilterRows                %8.1f ms' % t(lambda: df[mask]))\n"
                                "perm = (np.arange(n, dtype=np.int64) * 7919) % n\n"
                                "ix = pd.Index((np.arange(1_000_000, dtype=np.int64) * 7919) % 1_000_000)\n"
                                "print('pandas IndexLookup (get_indexer) %8.1f ms' % t(lambda: "
                                "pd.Index(ix.to_numpy()).get_indexer(np.arange(1_000_000))))\n"
                                "print('pandas TakeRowsPermuted          %8.1f ms' % t(lambda: df.take(perm)))\n");
    std::printf("%s", res.ok() ? res.out.toUtf8().constData() : res.err.toUtf8().constData());
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    printPandasTimes();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
