// The toolbox's batch jobs end to end: raw-data export of 10^4 events of 2000 samples to .npy
// files (beside numpy saving the same windows), the short-time Fourier figure job over 10^3 events
// one event at a time and with the events in flight on every core, and the recurrence plot of a
// 10^5-sample window at 1024 pixels with the memory it takes (numpy's n x n form is out of reach at
// that size; its time at n = 4000 is in bench_toolbox).
#include <sys/resource.h>

#include <cmath>
#include <memory>
#include <vector>

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "base/executor.h"
#include "peer.h"
#include "toolbox/analyses.h"
#include "toolbox/runbatch.h"

namespace {

using namespace tvn;
using namespace tvn::toolbox;

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_runbatch";
    static char *argv[] = {name, nullptr};
    // kept to the end of the process: destroyed among the exit handlers, it would outlive Qt's own
    new QGuiApplication(argc, argv);
}

std::vector<double> noisy(std::size_t n, std::uint64_t seed)
{
    std::vector<double> v(n);
    std::uint64_t s = seed;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        v[i] = 100 + 20 * std::sin(0.01 * double(i)) + double(s >> 11) / double(1ULL << 53) - 0.5;
    }
    return v;
}

// A document of `events` events of `width` samples each (margin 200 included), back to back.
std::unique_ptr<SignalModel> document(std::int64_t events, std::int64_t width)
{
    auto m = std::make_unique<SignalModel>();
    m->setFs(100000);
    const std::int64_t n = events * width;
    const auto v = noisy(std::size_t(n), 3);
    NdArray raw = NdArray::allocate(DType::Float64, {n});
    std::copy(v.begin(), v.end(), raw.mutableSpan<double>().begin());
    m->setRawdata(raw);
    m->setFitdata(copyArray(raw));
    for (std::int64_t k = 0; k < events; ++k)
        m->putEvent(eventKey(k), SignalArray::make(k * width + 200, (k + 1) * width - 200, k));
    return m;
}

void runToEnd(RunBatch &job, void (RunBatch::*op)())
{
    // waits without spinning, so the main thread takes no core from the job
    QEventLoop loop;
    QObject::connect(&job, &RunBatch::finished, &loop, &QEventLoop::quit);
    (job.*op)();
    loop.exec();
}

const char *kSetup = R"(
import numpy as np, os, tempfile, shutil, atexit
def noisy(n, seed):
    rng = np.random.default_rng(seed)
    return 100 + 20 * np.sin(0.01 * np.arange(n)) + rng.random(n) - 0.5
EVENTS = int(os.environ.get('TVN_BENCH_EVENTS', '10000'))
raw = noisy(EVENTS * 2000, 3)
folder = tempfile.mkdtemp()
atexit.register(shutil.rmtree, folder, True)
def export():
    for k in range(EVENTS):
        np.save(os.path.join(folder, 'signal%d.npy' % k), raw[k * 2000:(k + 1) * 2000].reshape(-1, 1))
)";

const std::int64_t kExportEvents = tvn::bench::scaled(10000, 100);

const tvn::bench::Peer kPeer({"numpy"}, QString::fromLatin1(kSetup), {{"export/npy", "export()"}}, [] {
    qputenv("TVN_BENCH_EVENTS", QByteArray::number(qlonglong(kExportEvents)));
    return QStringList{};
});

// First, so the peak resident size it reports is its own.
void BM_recurrence1e5(benchmark::State &state)
{
    const auto x = noisy(100000, 5);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        auto img = recurrencePlot(x, 1024);
        benchmark::DoNotOptimize(img.data());
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // growth of the peak resident size while it ran (an upper bound on what it held)
    state.counters["peak_growth_MB"] = double(after.ru_maxrss - before.ru_maxrss) / 1024.0;
}
TVN_PEER_BENCHMARK(BM_recurrence1e5);

void BM_rawExportNpy(benchmark::State &state)
{
    ensureApplication();
    auto doc = document(kExportEvents, 2000);
    // one folder for every round: later rounds replace the files, as the peer's do
    QTemporaryDir dir(QDir::temp().filePath("tvn-bench-XXXXXX"));
    for (auto _ : state) {
        Dict p;
        p.insert("datasource", QVariantList{1});
        p.insert("input", 0);
        p.insert("folder", dir.path());
        p.insert("suffix", ".npy");
        p.insert("plot", false);
        RunBatch job(doc.get(), p);
        runToEnd(job, &RunBatch::runexportrawdata);
    }
    state.counters["events"] = double(kExportEvents);
    kPeer.report(state, QStringLiteral("export/npy"));
}
TVN_PEER_BENCHMARK(BM_rawExportNpy);

// Events in flight: 1 is the one-at-a-time walk on one core. Each event leaves two figures of
// about 14 MB, so the events run in jobs of 100 and each job's files are removed (untimed)
// before the next.
void BM_stftJob(benchmark::State &state)
{
    ensureApplication();
    const std::int64_t events = tvn::bench::scaled(1000, 16);
    const std::int64_t perJob = std::min<std::int64_t>(events, 100);
    auto doc = document(perJob, 2400);
    Dict sp;
    sp.insert("window", "hann");
    sp.insert("nperseg", 256);
    sp.insert("detrend", false);
    for (auto _ : state) {
        for (std::int64_t done = 0; done < events; done += perJob) {
            QTemporaryDir dir(QDir::temp().filePath("tvn-bench-XXXXXX"));
            Dict p;
            p.insert("input", 1);
            p.insert("folder", dir.path());
            p.insert("tofile", true);
            p.insert("suffix", ".npy");
            p.insert("stftparm", QVariant::fromValue(sp));
            RunBatch job(doc.get(), p);
            job.setWindow(int(state.range(0)));
            runToEnd(job, &RunBatch::runstft);
            state.PauseTiming();
            dir.remove();
            state.ResumeTiming();
        }
    }
    state.counters["events"] = double(events);
    state.counters["threads"] = double(state.range(0) == 1 ? 1 : tvn::Executor::threadCount());
}
BENCHMARK(BM_stftJob)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TVN_BENCH_MAIN()
