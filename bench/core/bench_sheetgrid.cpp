// Sheets over 10^7 rows: building one from a frame, taking a column record and a deep copy must
// cost per column, not per cell. Beside each, pandas doing the same to the frame a sheet holds.
#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "base/executor.h"
#include "core/sheetgrid.h"
#include "peer.h"

using namespace tvn;

namespace {

const qsizetype kRows = tvn::bench::scaled(10'000'000, 1000);

// The frame is built in the set-up, outside the timed statements. SheetFromFrame passes
// copy=False, so pandas wraps the data it has, while the second statement asks for a real deep
// copy before taking the column at position 1.
const tvn::bench::Peer kPandas({"numpy", "pandas"},
                               QStringLiteral("import numpy as np, pandas as pd\n"
                                              "i = np.arange(int(args[0]), dtype=float)\n"
                                              "df = pd.DataFrame({k: np.sin(i * 1e-3 * (c + 1)) for c, k in\n"
                                              "                   enumerate(['time', 'current', 'voltage', 'flag'])})\n"
                                              "def copy_and_column():\n"
                                              "    g = df.copy(deep=True)\n"
                                              "    return g.iloc[:, 1]\n"),
                               {{"SheetFromFrame", "pd.DataFrame(df, copy=False)"},
                                {"SheetDeepCopyAndColumnRecord", "copy_and_column()"},
                                {"SheetMax", "df.max().max()"}},
                               [] { return QStringList{QString::number(kRows)}; });

// Column c of `rows` holds sin(i * 1e-3 * (c + 1)), as the peers build theirs.
Frame sineFrame(qsizetype rows, const QVariantList &names)
{
    // The number of names sets the number of columns. At row 1000 the first column holds sin(1)
    // and the second sin(2); the factor c + 1 keeps the first column from being all zeros.
    std::vector<Column> cols;
    for (qsizetype c = 0; c < names.size(); ++c) {
        ColumnVector<double> v(static_cast<size_t>(rows));
        for (qsizetype i = 0; i < rows; ++i)
            v[size_t(i)] = std::sin(double(i) * 1e-3 * double(c + 1));
        // Moved, not copied: at 10^7 rows a column of doubles is 80 MB.
        cols.push_back(Column::fromDoubles(std::move(v)));
    }
    return Frame(std::move(cols), names);
}

Frame bigFrame()
{
    return sineFrame(kRows, {"time", "current", "voltage", "flag"});
}

void BM_SheetFromFrame(benchmark::State &state)
{
    // The sines are computed once, before the loop, so a round measures only making the sheet from
    // an existing frame and destroying it again.
    const Frame f = bigFrame();
    for (auto _ : state) {
        Sheetgrid s{SheetData(f)};
        benchmark::DoNotOptimize(s.colcount());
    }
    kPandas.report(state, "SheetFromFrame");
}
TVN_PEER_BENCHMARK(BM_SheetFromFrame);

void BM_SheetDeepCopyAndColumnRecord(benchmark::State &state)
{
    const Sheetgrid s{SheetData(bigFrame())};
    for (auto _ : state) {
        // The copy and the record live for one round, so releasing them is part of the measured
        // time. The source sheet is const and serves every round unchanged.
        Sheetgrid copy = s.deepcopy();
        TvnSeriers rec = copy.getcolitem("B", true, false);
        benchmark::DoNotOptimize(rec.shape());
    }
    kPandas.report(state, "SheetDeepCopyAndColumnRecord");
}
TVN_PEER_BENCHMARK(BM_SheetDeepCopyAndColumnRecord);

void BM_SheetMax(benchmark::State &state)
{
    // One maximum over the whole sheet. The peer gets the same by taking each column's maximum and
    // then the largest of those.
    const Sheetgrid s{SheetData(bigFrame())};
    for (auto _ : state)
        benchmark::DoNotOptimize(s.max());
    kPandas.report(state, "SheetMax");
}
TVN_PEER_BENCHMARK(BM_SheetMax);

// A sheet of 10^6 x 3 floats written as CSV, beside pandas writing the same frame in the same text
// format.
const qsizetype kCsvRows = tvn::bench::scaled(1'000'000, 1000);

// The process id keeps two runs at the same time from writing to one file, and `who` keeps our
// file apart from the peer's. Both names are made in this process, so a later call with the same
// word gives the same path, such as tvn-bench-csv-ours-4242.csv for process 4242.
QString csvTarget(const char *who)
{
    return QDir::temp().filePath(
        QStringLiteral("tvn-bench-csv-%1-%2.csv").arg(who).arg(QCoreApplication::applicationPid()));
}

// The set-up takes the row count from args[0] and the target path from args[1], so the order of
// the list below matters. index=False leaves out pandas' row labels, so only the three columns are
// written.
const tvn::bench::Peer kPandasCsv({"numpy", "pandas"},
                                  QStringLiteral("import numpy as np, pandas as pd\n"
                                                 "i = np.arange(int(args[0]), dtype=float)\n"
                                                 "df = pd.DataFrame({k: np.sin(i * 1e-3 * (c + 1)) for c, k in\n"
                                                 "                   enumerate(['time', 'current', 'voltage'])})\n"
                                                 "target = args[1]\n"),
                                  {{"SheetToCsv", "df.to_csv(target, index=False)"}}, [] {
                                      return QStringList{QString::number(kCsvRows), csvTarget("peer")};
                                  });

void BM_SheetToCsv(benchmark::State &state)
{
    const Sheetgrid s{SheetData(sineFrame(kCsvRows, {"time", "current", "voltage"}))};
    const QString target = csvTarget("ours");
    for (auto _ : state)
        s.to_csv(target);
    QFile::remove(target);
    QFile::remove(csvTarget("peer"));
    // The executor's thread count is shown beside the time, since a result is hard to compare
    // between machines without it.
    state.counters["cores"] = double(tvn::Executor::threadCount());
    kPandasCsv.report(state, "SheetToCsv");
}
TVN_PEER_BENCHMARK(BM_SheetToCsv);

}  // namespace

TVN_BENCH_MAIN()
