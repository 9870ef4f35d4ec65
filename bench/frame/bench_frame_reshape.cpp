// Merge, concat, melt and dropna on frames of 10^7 rows ($TVN_BENCH_ROWS): the data-frame layer
// under the sheet's commands, each beside pandas doing the same on data of the same shape.
#include <cmath>
#include <random>

#include "frame/buffer.h"
#include "frame/ops_reshape.h"
#include "frame/ops_rows.h"
#include "peer.h"

using namespace tvn;

namespace {

// Times merge, concat, melt and dropna on three lazily built frames, each beside its pandas
// statement. wide() feeds four of the benchmarks, halved() is cut from wide(), and events() serves
// the melt alone. Each benchmark binds its frames before the loop, so building them stays out of
// the timed rounds. rows() fixes the size of the frames and is also the argument of the Python
// script, which keeps both sides the same length.
qsizetype rows()
{
    const QByteArray env = qgetenv("TVN_BENCH_ROWS");
    return env.isEmpty() ? tvn::bench::scaled(10'000'000, 1000) : env.toLongLong();
}

// Ten float columns, every thousandth cell of the last one missing (as the sheet benchmark's).
const Frame &wide()
{
    static const Frame f = [] {
        const qsizetype n = rows();
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<Column> cols;
        QVariantList names;
        for (int c = 0; c < 10; ++c) {
            // The cells start without values, so the loop below has to write each one before the
            // vector becomes a column; at 10^7 rows this also spares a first pass over 80 MB per
            // column.
            ColumnVector<double> v = uninitialisedCells<double>(std::size_t(n));
            // Rows 7, 1007, 2007 and so on of column c9 become NaN, 10000 cells at 10^7 rows. No
            // random number is drawn for them.
            for (qsizetype r = 0; r < n; ++r)
                v[std::size_t(r)] = (c == 9 && r % 1000 == 7) ? std::nan("") : u(rng);
            cols.push_back(Column::fromDoubles(std::move(v)));
            names << QStringLiteral("c%1").arg(c);
        }
        return Frame(std::move(cols), names);
    }();
    return f;
}

// Every other row of the wide frame, keeping its labels: an increasing index with gaps.
const Frame &halved()
{
    static const Frame f = [] {
        // The division rounds down, so seven rows give the positions 0, 2 and 4. The last position
        // is 2 * (rows() / 2 - 1), which stays below the row count.
        std::vector<qsizetype> at(std::size_t(rows() / 2));
        for (std::size_t k = 0; k < at.size(); ++k)
            at[k] = qsizetype(2 * k);
        return wide().takeRows(at);
    }();
    return f;
}

// An event table: a label per 100 rows, a current and a time.
const Frame &events()
{
    static const Frame f = [] {
        const qsizetype n = rows();
        ColumnVector<std::int64_t> label = uninitialisedCells<std::int64_t>(std::size_t(n));
        ColumnVector<double> current = uninitialisedCells<double>(std::size_t(n)),
                             time = uninitialisedCells<double>(std::size_t(n));
        std::mt19937_64 rng(2);
        std::uniform_real_distribution<double> u(0, 1);
        for (qsizetype r = 0; r < n; ++r) {
            // Integer division gives rows 0 to 99 label 0 and rows 100 to 199 label 1; 10^7 rows
            // make 100000 labels.
            label[std::size_t(r)] = r / 100;
            current[std::size_t(r)] = u(rng);
            time[std::size_t(r)] = double(r) * 1e-4;
        }
        return Frame({Column::fromInt64(std::move(label)), Column::fromDoubles(std::move(current)),
                      Column::fromDoubles(std::move(time))},
                     QVariantList{"signalLabel", "Current", "Time"});
    }();
    return f;
}

// The script marks missing cells through df.index, which works because the default index counts
// rows from 0. half keeps the even labels of df, so the sorted merge has gaps to step over on one
// side.
const tvn::bench::Peer kPandas({"numpy", "pandas"}, QStringLiteral(R"PY(
import numpy as np, pandas as pd
n = int(args[0])
rng = np.random.default_rng(1)
df = pd.DataFrame({"c%d" % c: rng.random(n) for c in range(10)})
df.loc[df.index % 1000 == 7, "c9"] = np.nan
half = df.iloc[::2]
ev = pd.DataFrame({"signalLabel": np.arange(n) // 100, "Current": rng.random(n), "Time": np.arange(n) * 1e-4})
)PY"),
                               {{"merge", "pd.merge(df, df, left_index=True, right_index=True, how='inner')"},
                                {"merge sorted", "pd.merge(df, half, left_index=True, right_index=True, how='inner')"},
                                {"concat", "pd.concat([df, df], axis=0, ignore_index=True)"},
                                {"melt", "ev.melt(id_vars=['signalLabel'])"},
                                {"dropna", "df.dropna()"}},
                               [] { return QStringList{QString::number(rows())}; });

void BM_MergeEqualIndex(benchmark::State &state)
{
    const Frame &f = wide();
    // Only the two index flags are set and the rest of the options keep their defaults, while the
    // pandas statement spells out how='inner'.
    frame::MergeOptions o;
    o.leftIndex = o.rightIndex = true;
    for (auto _ : state) {
        Frame m = frame::merge(f, f, o);
        benchmark::DoNotOptimize(m.rowCount());
    }
    kPandas.report(state, "merge");
}

void BM_MergeSortedIndex(benchmark::State &state)
{
    // halved() calls wide() itself, so both frames exist once this line is done, whichever of the
    // two is asked for first.
    const Frame &f = wide(), &h = halved();
    frame::MergeOptions o;
    o.leftIndex = o.rightIndex = true;
    for (auto _ : state) {
        Frame m = frame::merge(f, h, o);
        benchmark::DoNotOptimize(m.rowCount());
    }
    kPandas.report(state, "merge sorted");
}

void BM_ConcatTwice(benchmark::State &state)
{
    const Frame &f = wide();
    frame::ConcatOptions o;
    // Both inputs are the same frame, so keeping their labels would make each one appear twice;
    // the pandas statement also asks for fresh ones.
    o.ignoreIndex = true;
    for (auto _ : state) {
        Frame m = frame::concat({f, f}, o);
        benchmark::DoNotOptimize(m.rowCount());
    }
    kPandas.report(state, "concat");
}

void BM_Melt(benchmark::State &state)
{
    const Frame &f = events();
    for (auto _ : state) {
        // No value columns are named. In pandas that melts every column outside the id list, here
        // Current and Time, so 10^7 rows become 2 * 10^7.
        Frame m = frame::melt(f, {"signalLabel"}, std::nullopt, QVariant(), QStringLiteral("value"));
        benchmark::DoNotOptimize(m.rowCount());
    }
    kPandas.report(state, "melt");
}

void BM_DropNaN(benchmark::State &state)
{
    const Frame &f = wide();
    for (auto _ : state) {
        // Only c9 has missing cells, one in a thousand, so 9990000 of 10^7 rows remain and nearly
        // the whole frame has to be copied.
        Frame m = frame::dropnaRows(f);
        benchmark::DoNotOptimize(m.rowCount());
    }
    kPandas.report(state, "dropna");
}

}  // namespace

TVN_PEER_BENCHMARK(BM_MergeEqualIndex);
TVN_PEER_BENCHMARK(BM_MergeSortedIndex);
TVN_PEER_BENCHMARK(BM_ConcatTwice);
TVN_PEER_BENCHMARK(BM_Melt);
TVN_PEER_BENCHMARK(BM_DropNaN);

TVN_BENCH_MAIN()
