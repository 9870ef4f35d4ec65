// Undo steps on a 10^6-row, 20-column float sheet (160 MB): taking a step's record must cost per
// column, not per cell, and a step must hold what it changed, not the sheet. Each iteration runs
// the step (push), undo and redo; held_MB is what the step holds afterwards.
#include <benchmark/benchmark.h>

#include <QUndoStack>

#include "core/sheetundo.h"

using namespace tvn;

namespace {

constexpr qsizetype kRows = 1'000'000, kCols = 20;

std::shared_ptr<Sheetgrid> bigSheet()
{
    std::vector<Column> cols;
    for (qsizetype c = 0; c < kCols; ++c) {
        ColumnVector<double> v(static_cast<size_t>(kRows));
        for (qsizetype r = 0; r < kRows; ++r)
            v[size_t(r)] = double((r * 7919 + c * 104729) % kRows);
        cols.push_back(Column::fromDoubles(std::move(v)));
    }
    return std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), Index::range(kCols))));
}

template <typename MakeStep> void runSteps(benchmark::State &state, MakeStep make)
{
    const auto sheet = bigSheet();
    qint64 held = 0;
    for (auto _ : state) {
        QUndoStack stack;
        auto step = make(sheet);
        const auto *raw = step.get();
        pushStep(stack, std::move(step));
        stack.undo();
        stack.redo();
        held = raw->heldBytes();
        stack.undo();
    }
    state.counters["held_MB"] = double(held) / 1e6;
    state.counters["sheet_MB"] = double(kRows * kCols * 8) / 1e6;
}

// A step that changes nothing: the cost of taking and settling a record alone.
void BM_RecordOnly(benchmark::State &state)
{
    runSteps(state, [](auto s) {
        return sheetStep(
            s, [](Sheetgrid &) {}, "nothing");
    });
}
BENCHMARK(BM_RecordOnly)->Unit(benchmark::kMicrosecond);

void BM_ColumnAssignment(benchmark::State &state)
{
    const Column ones = Column::full(kRows, 1.0);
    runSteps(state, [&](auto s) { return replaceColumnsStep(s, {"C"}, {ones}, "assign"); });
}
BENCHMARK(BM_ColumnAssignment)->Unit(benchmark::kMicrosecond);

void BM_CellEdit(benchmark::State &state)
{
    runSteps(state, [](auto s) { return setCellStep(s, kRows / 2, 3, 2.5, "Edit Cell"); });
}
BENCHMARK(BM_CellEdit)->Unit(benchmark::kMicrosecond);

void BM_RowDeletion(benchmark::State &state)
{
    runSteps(state, [](auto s) {
        return sheetStep(
            s,
            [](Sheetgrid &t) {
                return t.removeRows({0, kRows / 2, kRows - 1});
            },
            "Delete rows");
    });
}
BENCHMARK(BM_RowDeletion)->Unit(benchmark::kMillisecond);

void BM_Sort(benchmark::State &state)
{
    runSteps(state, [](auto s) {
        return sheetStep(
            s, [](Sheetgrid &t) { return t.sort("A", true); }, "Sort");
    });
}
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
