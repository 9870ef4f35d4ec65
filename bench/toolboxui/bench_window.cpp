// What the user of the toolbox window feels, offscreen: the window ready for a recording of 10^8
// samples with 10^5 events, stepping to the next event, one step of a level drag, a filter over
// 10^5 events and a model file of 10^5 events and 10^7 samples saved and loaded. The peers do
// the same work the way the array libraries do it (a deep copy of the fit and the time axis for
// the window, a query over the result table for the filter, PyTables for the model file).
#include <cmath>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include "fastview/lineitems.h"
#include "peer.h"
#include "toolbox/modelfile.h"
#include "toolboxui/blockadebench.h"

using namespace tvn;
using namespace tvn::toolbox;
using namespace tvn::toolboxui;

namespace {

constexpr double kRate = 1e5;

NdArray trace(std::int64_t n, std::int64_t period)
{
    NdArray a = NdArray::allocate(DType::Float32, {n});
    auto s = a.mutableSpan<float>();
    std::uint64_t r = 3;
    for (std::int64_t i = 0; i < n; ++i) {
        r = r * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::int64_t p = i % period;
        s[size_t(i)] = float((p >= period / 2 && p < period / 2 + period / 8 ? 70 : 120) +
                             2 * (double(r >> 11) / double(1ULL << 53) - 0.5));
    }
    return a;
}

Dict record(const NdArray &samples, std::int64_t events, std::int64_t period, std::int64_t width)
{
    QVariantList pairs;
    pairs.reserve(qsizetype(events));
    for (std::int64_t e = 0; e < events; ++e)
        pairs << QVariant(QVariantList{qlonglong(e * period + period / 2), qlonglong(e * period + period / 2 + width)});
    return {{"rawdata", QVariant::fromValue(samples)}, {"fs", kRate},    {"filename", "bench"}, {"unit", "pA"},
            {"attrinfo", Dict().toVariant()},          {"signal", pairs}};
}

// A result table per event so the filter has something to select: Time alternates 1 and 3 ms.
void tableEvents(SignalModel &doc)
{
    std::int64_t k = 0;
    for (const auto &item : doc.events()) {
        std::vector<Column> cols;
        QVariantList names;
        for (const QString &name : resultColumns()) {
            const double v = name == "Time" ? (k % 2 ? 3.0 : 1.0) : name == "signalLabel" ? double(k) : 1.0;
            cols.push_back(Column::fromDoubles(std::vector<double>{v}));
            names << name;
        }
        SignalArray ev = item.second;
        ev.setSignal(std::make_shared<Frame>(std::move(cols), names));
        ++k;
    }
}

const char *kSetup = R"(
import numpy as np, pandas as pd, tables, tempfile, os
n = 100_000_000
raw = (120 + np.random.default_rng(3).random(n, dtype=np.float32)).astype(np.float32)
pairs = [(e * 1000 + 500, e * 1000 + 620) for e in range(100_000)]
def ready():
    fit = raw.copy()
    t = np.linspace(0, (n - 1) / 1e5, n)
    events = {"signal%d" % i: {"startindex": s, "stopindex": e, "name": i, "signal": None, "checked": False}
              for i, (s, e) in enumerate(pairs)}
    return fit, t, events
res = pd.DataFrame({"Time": np.where(np.arange(100_000) % 2, 3.0, 1.0), "signalLabel": np.arange(100_000.0)})
def query():
    return sorted(set(res.query("Time > 2")["signalLabel"].astype(int)))
small = raw[:10_000_000]
table = np.ones((100_000, 17)); info = np.ones((100_000, 4), dtype=np.int64)
path = os.path.join(tempfile.gettempdir(), "bench_window_peer.h5")
def save():
    with tables.open_file(path, "w") as f:
        g = f.create_group("/", "rawdata"); f.create_array(g, "rawdata", small); f.create_array(g, "fitdata", small)
        r = f.create_group("/", "resdata"); f.create_array(r, "result", table); f.create_array(r, "info", info)
def load():
    with tables.open_file(path, "r") as f:
        return f.root.rawdata.rawdata.read(), f.root.rawdata.fitdata.read(), f.root.resdata.result.read()
save()
)";

const tvn::bench::Peer
    kPeer({"numpy", "pandas", "tables"}, QString::fromLatin1(kSetup),
          {{"ready/1e8", "ready()"}, {"filter/1e5", "query()"}, {"save/1e7", "save()"}, {"load/1e7", "load()"}});

// Notices go nowhere.
class Quiet : public tvn::widgets::UserDialogs {
public:
    void notice(QWidget *, const Notice &) override {}
};

struct Fixture {
    RaridovuVuzuRed w;
    Fixture() { w.dialogs = std::make_shared<Quiet>(); }
};

void BM_windowReady(benchmark::State &state)
{
    const NdArray samples = trace(100'000'000, 1000);
    const Dict rec = record(samples, 100'000, 1000, 120);
    for (auto _ : state) {
        Fixture f;
        f.w.initdata(rec);
        benchmark::DoNotOptimize(f.w.document());
    }
    kPeer.report(state, QStringLiteral("ready/1e8"));
}
TVN_PEER_BENCHMARK(BM_windowReady);

void BM_stepToNextEvent(benchmark::State &state)
{
    const std::int64_t width = state.range(0);
    const std::int64_t period = 2 * width + 1000;
    const NdArray samples = trace(200 * period, period);
    Fixture f;
    f.w.initdata(record(samples, 200, period, width));
    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % 200;
        f.w.listView->setCurrentIndex(f.w.datalistmodel->index(row));
    }
    state.counters["window"] = double(width + 400);
}
TVN_PEER_BENCHMARK(BM_stepToNextEvent)->Arg(10'000)->Arg(100'000);

void BM_levelDragStep(benchmark::State &state)
{
    // One event of 50 stages over a window of about 10^5 samples, its lines in edit mode.
    const std::int64_t stages = 50, stageLength = 2000;
    const NdArray samples = trace(400'000, 400'000);
    Fixture f;
    f.w.initdata(record(samples, 1, 400'000, stages * stageLength));
    for (std::int64_t k = 0; k <= stages; ++k)
        f.w.pointdbclicked(200 + k * stageLength);
    f.w.generatesteps();
    f.w.pbt_editermode->setChecked(true);
    f.w.updateplot();
    fastview::InfiniteLine *line = f.w.signalstepline.at(25);
    double v = line->value();
    for (auto _ : state) {
        v += 0.01;
        line->setValue(v);
    }
}
TVN_PEER_BENCHMARK(BM_levelDragStep);

void BM_filterEvents(benchmark::State &state)
{
    const NdArray samples = trace(100'000'000, 1000);
    Fixture f;
    f.w.initdata(record(samples, 100'000, 1000, 120));
    tableEvents(*f.w.document());
    // Arg 0: through the filter list as the user does it; 1: the event list's query alone.
    const bool alone = state.range(0) == 1;
    for (auto _ : state) {
        if (alone) {
            f.w.datalistmodel->apply_filter(QStringLiteral("Time > 2"));
            f.w.datalistmodel->apply_filter(QString());
        } else {
            f.w.filterlistmodel->addnewfilter(QStringLiteral("Time > 2"));
            f.w.filterlistmodel->removefilter(0);
        }
    }
    kPeer.report(state, QStringLiteral("filter/1e5"));
}
TVN_PEER_BENCHMARK(BM_filterEvents)->Arg(0)->Arg(1);

void BM_modelSaveLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const NdArray samples = trace(10'000'000, 100);
    Fixture f;
    f.w.initdata(record(samples, 100'000, 100, 20));
    tableEvents(*f.w.document());
    const QString path = dir.filePath(QStringLiteral("m.tvnmd"));
    const bool save = state.range(0) == 0;
    if (!save)
        savemodelv2(*f.w.document(), path);
    for (auto _ : state) {
        if (save)
            savemodelv2(*f.w.document(), path);
        else
            benchmark::DoNotOptimize(loadModelFile(path));
    }
    kPeer.report(state, save ? QStringLiteral("save/1e7") : QStringLiteral("load/1e7"));
}
TVN_PEER_BENCHMARK(BM_modelSaveLoad)->Arg(0)->Arg(1);

// Closing the window as the user leaves it: over 2 x 10^8 samples (float32, and float64 as the
// recording window hands a copy over) with 10^5 events, the whole trace and its fit drawn, no
// job running; the time from close() until the window is gone (it deletes itself on close; the
// pool frees the document meanwhile). No peer: the array libraries have no window to close.
void BM_windowClose(benchmark::State &state)
{
    const std::int64_t n = tvn::bench::scaled(state.range(0), 1'000'000);
    NdArray samples = trace(n, 2000);
    if (state.range(1) == 64) {
        NdArray wide = NdArray::allocate(DType::Float64, {n});
        std::copy_n(samples.span<float>().begin(), n, wide.mutableSpan<double>().begin());
        samples = std::move(wide);
    }
    for (auto _ : state) {
        state.PauseTiming();
        QPointer<RaridovuVuzuRed> w = new RaridovuVuzuRed;
        w->dialogs = std::make_shared<Quiet>();
        // the window's own copy, freed with it
        w->initdata(record(copyArray(samples), n / 2000, 2000, 120));
        w->resize(1344, 768);
        w->show();
        w->plotrawdatawithfitdata();
        QApplication::processEvents();
        const std::weak_ptr<SignalModel> document = w->signalmodel;
        state.ResumeTiming();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.PauseTiming();
        // the document is freed on the pool meanwhile; the next round starts once it is
        QElapsedTimer freed;
        freed.start();
        while (!document.expired() && freed.elapsed() < 10000)
            QThread::msleep(1);
        if (w || !document.expired())
            state.SkipWithError("the window or its document outlived the close");
        state.ResumeTiming();
    }
    state.counters["samples"] = double(n);
}
TVN_PEER_BENCHMARK(BM_windowClose)->Args({200'000'000, 32})->Args({200'000'000, 64});

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return tvn::bench::main(argc, argv);
}
