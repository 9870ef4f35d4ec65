// The table reader on a 10^6-row CSV file of three float columns (a recording exported as time,
// current and voltage), beside pandas' CSV reader on the same file.
#include <cmath>
#include <cstdio>

#include <QFile>
#include <QTemporaryDir>

#include "io/texttable.h"
#include "peer.h"

namespace {

// Times the text table reader on a generated CSV file beside pandas reading the very same file.
// floatsFile() writes the file on its first call and returns the same path afterwards; the
// benchmark calls it before its loop, and the peer gets the path as its only argument.
const qint64 kRows = tvn::bench::scaled(1'000'000, 100);

const QString &floatsFile()
{
    // Declared before path because the lambda below writes into this folder.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("floats.csv");
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write("time,current,voltage\n");
        QByteArray chunk;
        char line[128];
        for (qint64 i = 0; i < kRows; ++i) {
            const double t = double(i) * 1e-5;
            // Five decimals match the time step of 1e-5, so neighbouring rows stay distinct: row
            // 123456 is written as 1.23456.
            const int n = std::snprintf(line, sizeof line, "%.5f,%.6f,%.6e\n", t, 100.0 + 5.0 * std::sin(double(i)),
                                        0.18 + 1e-4 * std::cos(0.001 * double(i)));
            chunk.append(line, n);
            // Rows are gathered to just over 1 MiB per write; the write after the loop brings out
            // the remainder, without which the last rows would be lost.
            if (chunk.size() > (1 << 20))
                f.write(chunk), chunk.clear();
        }
        f.write(chunk);
        return p;
    }();
    return path;
}

const tvn::bench::Peer kPeer({"pandas"}, QStringLiteral("import pandas as pd\ncsv, = args\n"),
                             {{"csv3f", "pd.read_csv(csv)"}}, [] { return QStringList{floatsFile()}; });

void BM_Csv1MRowsFloats(benchmark::State &state)
{
    const QString &p = floatsFile();
    for (auto _ : state) {
        auto frame = tvn::io::readTextTable(p, {});
        benchmark::DoNotOptimize(frame.rowCount());
    }
    kPeer.report(state, "csv3f");
}
TVN_PEER_BENCHMARK(BM_Csv1MRowsFloats);

}  // namespace

TVN_BENCH_MAIN()
