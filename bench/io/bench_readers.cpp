// The recording and table readers on large generated files (10^8-sample .xdat and .dat
// recordings, a 10^6-row CSV table), each beside numpy or pandas reading the same file.
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/executor.h"
#include "io/ampbinreader.h"
#include "io/rawfloatreader.h"
#include "io/texttable.h"
#include "peer.h"
#include "recordingfiles.h"

namespace {

using namespace tvn::bench::recordings;
const qint64 kRows = tvn::bench::scaled(1'000'000, 100);

const QString &csvFile()
{
    static const QString path = [] {
        const QString p = dir().filePath("big.csv");
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write("index,value,label\n");
        QByteArray chunk;
        char line[96];
        for (qint64 i = 0; i < kRows; ++i) {
            const int n = std::snprintf(line, sizeof line, "%lld,%.6f,item%lld\n", static_cast<long long>(i),
                                        double(i) * 0.001, static_cast<long long>(i % 97));
            chunk.append(line, n);
            if (chunk.size() > (1 << 20))
                f.write(chunk), chunk.clear();
        }
        f.write(chunk);
        return p;
    }();
    return path;
}

// numpy and pandas reading the same files: the recordings as float32 arrays (the two channels of
// the .xdat file as strided views, as ours are), the table with pandas' CSV reader.
const tvn::bench::Peer
    kPeer({"numpy", "pandas"},
          QStringLiteral("import numpy as np, pandas as pd\n"
                         "xdat, dat, csv = args\n"
                         "def read_xdat():\n"
                         "    x = np.fromfile(xdat, dtype='<f4', offset=96)\n"
                         "    return x[0::2], x[1::2]\n"),
          {{"xdat", "read_xdat()"}, {"dat", "np.fromfile(dat, dtype='<f4')"}, {"csv", "pd.read_csv(csv)"}}, [] {
              return QStringList{xdatFile(), datFile(), csvFile()};
          });

void BM_Xdat100MSamples(benchmark::State &state)
{
    const QString &p = xdatFile();
    for (auto _ : state) {
        auto rec = tvn::io::Xdat_io(p).read();
        benchmark::DoNotOptimize(rec.sweeps[0].channels[1].data.at<float>(kSamples / 2 - 1));
    }
    state.counters["cores"] = double(tvn::Executor::threadCount());
    kPeer.report(state, "xdat");
}
TVN_PEER_BENCHMARK(BM_Xdat100MSamples);

void BM_RawFloat100MSamples(benchmark::State &state)
{
    const QString &p = datFile();
    for (auto _ : state) {
        auto rec = tvn::io::PureData_io(p).read();
        benchmark::DoNotOptimize(rec.sweeps[0].channels[0].data.at<float>(kSamples - 1));
    }
    state.counters["cores"] = double(tvn::Executor::threadCount());
    kPeer.report(state, "dat");
}
TVN_PEER_BENCHMARK(BM_RawFloat100MSamples);

void BM_Csv1MRows(benchmark::State &state)
{
    const QString &p = csvFile();
    for (auto _ : state) {
        auto frame = tvn::io::readTextTable(p, {});
        benchmark::DoNotOptimize(frame.rowCount());
    }
    kPeer.report(state, "csv");
}
TVN_PEER_BENCHMARK(BM_Csv1MRows);

}  // namespace

TVN_BENCH_MAIN()
