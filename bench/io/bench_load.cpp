// The whole load path of a recording (reader, recording model, as the Import entrance loads it)
// on 10^8-sample float32 files: time, read rate and peak memory against the file size, beside
// numpy.fromfile reading the same file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/executor.h"
#include "iodispatch/loaddispatch.h"
#include "peer.h"
#include "recordingfiles.h"

namespace {

using namespace tvn::bench::recordings;

// Resident and peak resident memory of the process in bytes (/proc/self/status).
std::pair<double, double> residentBytes()
{
    std::ifstream in("/proc/self/status");
    std::string key;
    double rss = 0, hwm = 0;
    while (in >> key) {
        double kb = 0;
        if (key == "VmRSS:" && in >> kb)
            rss = kb * 1024;
        else if (key == "VmHWM:" && in >> kb)
            hwm = kb * 1024;
        else
            in.ignore(1 << 12, '\n');
    }
    return {rss, hwm};
}

// Starts a new peak: the kernel resets VmHWM to the current resident size.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

const tvn::bench::Peer kPeer({"numpy"},
                             QStringLiteral("import numpy as np\n"
                                            "xdat, dat = args\n"
                                            "def read_xdat():\n"
                                            "    x = np.fromfile(xdat, dtype='<f4', offset=96)\n"
                                            "    return x[0::2], x[1::2]\n"),
                             {{"xdat", "read_xdat()"}, {"dat", "np.fromfile(dat, dtype='<f4')"}}, [] {
                                 return QStringList{xdatFile(), datFile()};
                             });

void loadPath(benchmark::State &state, const QString &path, const char *key)
{
    const double fileBytes = double(QFileInfo(path).size());
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = residentBytes().first;
        resetPeak();
        state.ResumeTiming();
        tvn::iodispatch::LoadResult r = tvn::iodispatch::DataLoad(path).read();
        state.PauseTiming();
        if (!r.ok) {
            state.SkipWithError(r.message.toStdString().c_str());
            return;
        }
        peak = std::max(peak, residentBytes().second - before);
        r = {};  // the recording goes before the next round
        state.ResumeTiming();
    }
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_per_file"] = peak / fileBytes;
    state.counters["GB/s"] =
        benchmark::Counter(fileBytes * double(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
    state.counters["cores"] = double(tvn::Executor::threadCount());
    kPeer.report(state, key);
}

void BM_LoadXdat100MSamples(benchmark::State &state)
{
    loadPath(state, xdatFile(), "xdat");
}
TVN_PEER_BENCHMARK(BM_LoadXdat100MSamples);

void BM_LoadDat100MSamples(benchmark::State &state)
{
    loadPath(state, datFile(), "dat");
}
TVN_PEER_BENCHMARK(BM_LoadDat100MSamples);

}  // namespace

TVN_BENCH_MAIN()
