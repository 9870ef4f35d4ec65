// Frame construction, copies, selections and label lookups on 10^7 rows, each beside pandas doing
// the same through its public interface.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/executor.h"
#include "frame/frame.h"
#include "frame/ops_kernels.h"
#include "frame/ops_rows.h"
#include "peer.h"

using namespace tvn;

namespace {

const qsizetype kRows = tvn::bench::scaled(10'000'000, 1000);
const qsizetype kLabels = tvn::bench::scaled(1'000'000, 1000);

// The same data in pandas: four float columns, and an int64 index of shuffled labels.
const tvn::bench::Peer
    kPandas({"numpy", "pandas"},
            QStringLiteral("import numpy as np, pandas as pd\n"
                           "n, m = int(args[0]), int(args[1])\n"
                           "i = np.arange(n, dtype=float)\n"
                           "src = {k: np.sin(i * s) for k, s in zip('abcd', (1e-3, 2e-3, 3e-3, 4e-3))}\n"
                           "df = pd.DataFrame(src)\n"
                           "mask = df['b'].to_numpy() > 0.5\n"
                           "scattered = (np.arange(n, dtype=np.int64) * 2654435761) % 7 < 3\n"
                           "df[mask], df[scattered]  # untimed first filters, as ours\n"
                           "ones = np.zeros(n, dtype=np.int64)\n"
                           "perm = (np.arange(n, dtype=np.int64) * 7919) % n\n"
                           "labels = (np.arange(m, dtype=np.int64) * 7919) % m\n"
                           "ix = pd.Index(labels)\n"
                           "ix.get_loc(5)\n"
                           "labelled = pd.DataFrame({'v': np.arange(m, dtype=float)}, index=ix)\n"
                           "every_other = np.arange(0, m, 2)\n"
                           "def copy_write():\n"
                           "    g = df.copy(); g.iat[0, 0] = 1.0\n"
                           "def lookups(index):\n"
                           "    found = 0\n"
                           "    for k in range(m):\n"
                           "        found += index.get_loc(k) >= 0\n"
                           "    return found\n"),
            {{"FrameFromArrays", "pd.DataFrame(src)"},
             {"GroupSumOneGroup", "df['b'].groupby(ones).sum()"},
             {"DeepCopyThenWriteOneCell", "copy_write()"},
             {"SelectColumns", "df[['c', 'a']]"},
             {"FilterRows", "df[mask]"},
             {"FilterRowsScattered", "df[scattered]"},
             {"TakeRowsPermuted", "df.take(perm)"},
             {"IndexLookup", "lookups(ix)"},
             {"IndexBuildTable", "pd.Index(labels).get_loc(5)"},
             {"DropRowLabels", "labelled.drop(every_other)"}},
            [] {
                return QStringList{QString::number(kRows), QString::number(kLabels)};
            });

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
    kPandas.report(state, "FrameFromArrays");
}
TVN_PEER_BENCHMARK(BM_FrameFromArrays);

// The column by its label and its compensated, missing-skipping sum through the frame's group
// reduction, with every row in one group (the peer's group sum, not its plain column sum).
void BM_GroupSumOneGroup(benchmark::State &state)
{
    const Frame f = buildFrame();
    frame::Codes one;
    one.codes.assign(std::size_t(kRows), 0);
    one.count = 1;
    one.firstRow = {0};
    for (auto _ : state) {
        const std::vector<double> sum = frame::groupReduce(f.column(QVariant("b")).doubles(), one, frame::Agg::Sum);
        benchmark::DoNotOptimize(sum.data());
    }
    kPandas.report(state, "GroupSumOneGroup");
}
TVN_PEER_BENCHMARK(BM_GroupSumOneGroup);

void BM_DeepCopyThenWriteOneCell(benchmark::State &state)
{
    const Frame f = buildFrame();
    for (auto _ : state) {
        Frame g = f.copy();
        g.setAt(0, 0, 1.0);  // separates one column; the other three stay shared
        benchmark::DoNotOptimize(g.column(qsizetype(0)).doubles().data());
    }
    kPandas.report(state, "DeepCopyThenWriteOneCell");
}
TVN_PEER_BENCHMARK(BM_DeepCopyThenWriteOneCell);

void BM_SelectColumns(benchmark::State &state)
{
    const Frame f = buildFrame();
    for (auto _ : state) {
        Frame g = f.select({"c", "a"});
        benchmark::DoNotOptimize(g.column(qsizetype(0)).doubles().data());
    }
    kPandas.report(state, "SelectColumns");
}
TVN_PEER_BENCHMARK(BM_SelectColumns);

// The first filters of a process start the pool's threads, a few more with each call, and grow its
// heap and the threads' own by their results, a few hundred fresh pages: each more than a filter
// of 10^5 rows itself, and both costs of a process's start, which the peer pays in its imports and
// set-up. So every pool thread is started and a few filters go untimed first (the peer's set-up
// filters once too).
void untimedFilters(const Frame &f, std::span<const uint8_t> mask)
{
    // pieces that wait (a bounded time) until each has begun, so each needs a thread of its own
    const std::size_t pieces = std::size_t(Executor::threadCount()) + 1;
    std::atomic<std::size_t> begun{0};
    parallelFor(pieces, 1, [&](std::size_t, std::size_t) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        ++begun;
        while (begun.load() < pieces && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    });
    for (int k = 0; k < 3; ++k)
        benchmark::DoNotOptimize(f.filterRows(mask).rowCount());
}

void BM_FilterRows(benchmark::State &state)
{
    const Frame f = buildFrame();
    const auto b = f.column(QVariant("b")).doubles();
    std::vector<uint8_t> mask(b.size());
    for (size_t i = 0; i < b.size(); ++i)
        mask[i] = b[i] > 0.5;
    untimedFilters(f, mask);
    for (auto _ : state) {
        Frame g = f.filterRows(mask);
        benchmark::DoNotOptimize(g.rowCount());
    }
    kPandas.report(state, "FilterRows");
}
TVN_PEER_BENCHMARK(BM_FilterRows);

// Kept rows spread one or two at a time (BM_FilterRows keeps runs of a thousand).
void BM_FilterRowsScattered(benchmark::State &state)
{
    const Frame f = buildFrame();
    std::vector<uint8_t> mask(static_cast<size_t>(kRows));
    for (qsizetype i = 0; i < kRows; ++i)
        mask[size_t(i)] = (uint64_t(i) * 2654435761u) % 7 < 3;
    untimedFilters(f, mask);
    for (auto _ : state) {
        Frame g = f.filterRows(mask);
        benchmark::DoNotOptimize(g.rowCount());
    }
    kPandas.report(state, "FilterRowsScattered");
}
TVN_PEER_BENCHMARK(BM_FilterRowsScattered);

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
    kPandas.report(state, "TakeRowsPermuted");
}
TVN_PEER_BENCHMARK(BM_TakeRowsPermuted);

void BM_IndexLookup(benchmark::State &state)
{
    // One label at a time on a shuffled int64 index of 10^6 rows (aligning pastes), against
    // pandas' one-label lookup: the index has no lookup of many labels at once.
    const qsizetype n = kLabels;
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
    kPandas.report(state, "IndexLookup");
}
TVN_PEER_BENCHMARK(BM_IndexLookup);

void BM_IndexBuildTable(benchmark::State &state)
{
    // The table-building part of BM_IndexLookup alone (one lookup).
    const qsizetype n = kLabels;
    ColumnVector<int64_t> labels(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        labels[size_t(i)] = (i * 7919) % n;
    const Index idx(Column::fromInt64(std::move(labels)));
    for (auto _ : state) {
        Index fresh = idx;
        benchmark::DoNotOptimize(fresh.indexOf(QVariant(qlonglong(5))));
    }
    kPandas.report(state, "IndexBuildTable");
}
TVN_PEER_BENCHMARK(BM_IndexBuildTable);

// Many labels looked up in one call: every other label of the shuffled index dropped, as
// DataFrame.drop(labels) does.
void BM_DropRowLabels(benchmark::State &state)
{
    const qsizetype n = kLabels;
    ColumnVector<int64_t> labels(static_cast<size_t>(n));
    std::vector<double> values(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        labels[size_t(i)] = (i * 7919) % n;
        values[size_t(i)] = double(i);
    }
    const Frame f({Column::fromDoubles(values)}, QVariantList{"v"}, Index(Column::fromInt64(std::move(labels))));
    QVariantList everyOther;
    for (qsizetype k = 0; k < n; k += 2)
        everyOther << qlonglong(k);
    for (auto _ : state) {
        Frame g = frame::dropRowLabels(f, everyOther);
        benchmark::DoNotOptimize(g.rowCount());
    }
    kPandas.report(state, "DropRowLabels");
}
TVN_PEER_BENCHMARK(BM_DropRowLabels);

}  // namespace

TVN_BENCH_MAIN()
