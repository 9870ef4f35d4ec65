// Sheets over 10^7 rows: building one from a frame, taking a column record and a deep copy must
// cost per column, not per cell.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/sheetgrid.h"

using namespace tvn;

namespace {

constexpr qsizetype kRows = 10'000'000;

Frame bigFrame()
{
    std::vector<Column> cols;
    for (int c = 0; c < 4; ++c) {
        ColumnVector<double> v(static_cast<size_t>(kRows));
        for (qsizetype i = 0; i < kRows; ++i)
            v[size_t(i)] = std::sin(double(i) * 1e-3 * (c + 1));
        cols.push_back(Column::fromDoubles(std::move(v)));
    }
    return Frame(std::move(cols), QVariantList{"time", "current", "voltage", "flag"});
}

void BM_SheetFromFrame(benchmark::State &state)
{
    const Frame f = bigFrame();
    for (auto _ : state) {
        Sheetgrid s{SheetData(f)};
        benchmark::DoNotOptimize(s.colcount());
    }
}
BENCHMARK(BM_SheetFromFrame)->Unit(benchmark::kMicrosecond);

void BM_SheetDeepCopyAndColumnRecord(benchmark::State &state)
{
    const Sheetgrid s{SheetData(bigFrame())};
    for (auto _ : state) {
        Sheetgrid copy = s.deepcopy();
        TvnSeriers rec = copy.getcolitem("B", true, false);
        benchmark::DoNotOptimize(rec.shape());
    }
}
BENCHMARK(BM_SheetDeepCopyAndColumnRecord)->Unit(benchmark::kMicrosecond);

void BM_SheetMax(benchmark::State &state)
{
    const Sheetgrid s{SheetData(bigFrame())};
    for (auto _ : state)
        benchmark::DoNotOptimize(s.max());
    state.SetItemsProcessed(state.iterations() * kRows * 4);
}
BENCHMARK(BM_SheetMax)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
