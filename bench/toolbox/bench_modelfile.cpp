// The model file of 10^5 events and 10^7 samples loaded beside PyTables reading the same arrays
// and splitting the result table into one frame per event label, as the toolbox's tables are; and
// the older layout of 2000 events (one pickled record with its per-stage frame per event; PyTables
// writes such files in time quadratic in the events) loaded
// beside PyTables and pandas reading every record of the same file.
#include <memory>
#include <vector>

#include <QTemporaryDir>

#include "peer.h"
#include "toolbox/modelfile.h"

using namespace tvn;
using namespace tvn::toolbox;

namespace {

// At full size these give 10^7 / 10^5 = 100 samples per event. The Python setup repeats both
// numbers as literals, so a change here has to be made there too.
constexpr std::int64_t kSamples = 10'000'000;
constexpr std::int64_t kEvents = 100'000;

// Events of one to three stages, so the per-event tables differ in length.
std::unique_ptr<SignalModel> benchModel(std::int64_t samples, std::int64_t events)
{
    // Builds a trace that dips from 120 to 70 at positions 50 to 69 of each hundred samples, with
    // a ripple of at most 0.006 on top. The same array is given as the raw data and as the fit, as
    // the Python setup writes raw twice.
    auto model = std::make_unique<SignalModel>();
    model->setFs(1e5);
    NdArray raw = NdArray::allocate(DType::Float32, {samples});
    auto s = raw.mutableSpan<float>();
    for (std::int64_t i = 0; i < samples; ++i)
        s[size_t(i)] = float(120 - (i % 100 >= 50 && i % 100 < 70 ? 50 : 0) + 0.001 * double(i % 7));
    model->setRawdata(raw);
    model->setFitdata(raw);
    // Integer division, so events must not be zero. With a period of 100, event 3 runs from 350 to
    // 370, right over a dip; with the 500 of the older layout it runs from 1750 to 1770, which is
    // a dip as well.
    const std::int64_t period = samples / events;
    for (std::int64_t e = 0; e < events; ++e) {
        // Events 0, 1, 2 get 1, 2 and 3 rows and the cycle repeats, so 100,000 events hold 33,333
        // x 6 + 1 = 199,999 rows, as np.repeat gives the peer.
        const qsizetype rows = qsizetype(1 + e % 3);
        std::vector<Column> cols;
        QVariantList names;
        for (const QString &name : resultColumns()) {
            // Only signalLabel differs between events: it carries the event number in each row,
            // which is what ties a row to its event. The peer's table has it in column 13 and
            // groups by that column.
            ColumnVector<double> v(size_t(rows), name == QLatin1String("signalLabel") ? double(e) : 1.5);
            cols.push_back(Column::fromDoubles(std::move(v)));
            names << name;
        }
        model->putEvent(eventKey(e), SignalArray::make(e * period + period / 2, e * period + period / 2 + 20, e,
                                                       std::make_shared<Frame>(std::move(cols), names)));
    }
    return model;
}

// The peer file is written once while the setup runs, so load() covers only reading the four
// arrays and the split by label.
const char *kSetup = R"(
import numpy as np, pandas as pd, tables, tempfile, os
n, events = 10_000_000, 100_000
raw = np.full(n, 120, dtype=np.float32)
rows = np.repeat(np.arange(events), 1 + np.arange(events) % 3)
table = np.full((len(rows), 17), 1.5); table[:, 13] = rows
info = np.ones((events, 4), dtype=np.int64); info[:, 0] = np.arange(events)
path = os.path.join(tempfile.gettempdir(), "bench_modelfile_peer.h5")
with tables.open_file(path, "w") as f:
    g = f.create_group("/", "rawdata"); f.create_array(g, "rawdata", raw); f.create_array(g, "fitdata", raw)
    r = f.create_group("/", "resdata"); f.create_array(r, "restable", table); f.create_array(r, "infotable", info)
def load():
    with tables.open_file(path, "r") as f:
        a, b = f.root.rawdata.rawdata.read(), f.root.rawdata.fitdata.read()
        t, i = f.root.resdata.restable.read(), f.root.resdata.infotable.read()
    frame = pd.DataFrame(t)
    return a, b, i, dict(list(frame.groupby(13)))
)";

// The name "load" is the key that report() is called with below; the two strings have to stay
// equal.
const tvn::bench::Peer kPeer({"numpy", "pandas", "tables"}, QString::fromLatin1(kSetup), {{"load", "load()"}});

void BM_modelLoad(benchmark::State &state)
{
    // Declared ahead of the loop because the directory and the file in it are removed when this
    // object is destroyed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.tvnmd"));
    // Saving happens once, outside the timed loop. The model is a temporary that dies at the end
    // of this statement, so it takes no memory while the file is being loaded.
    savemodelv2(*benchModel(tvn::bench::scaled(kSamples, 1000), tvn::bench::scaled(kEvents, 10)), path);
    // The loaded model is released inside the round, as the peer's objects are.
    for (auto _ : state)
        benchmark::DoNotOptimize(loadModelFile(path));
    kPeer.report(state, QStringLiteral("load"));
}
TVN_PEER_BENCHMARK(BM_modelLoad);

constexpr std::int64_t kLayoutOneSamples = 1'000'000;
constexpr std::int64_t kLayoutOneEvents = 2000;

// Each event is an attribute holding a dictionary with its own DataFrame. The names are sorted by
// the number after the six letters of "signal", since a plain text sort would put signal10 before
// signal2.
const char *kLayoutOneSetup = R"(
import numpy as np, pandas as pd, tables, tempfile, os
n, events = 1_000_000, 2000
cols = ['Baseline', 'Baseline_std', 'Current', 'I_I0', 'DeltaI', 'DeltaI_I0', 'Time', 'Charge', 'std',
        'InitialTime', 'timediff', 'tau1', 'tau2', 'signalLabel', 'stageCount', 'stageindex', 'marker']
raw = np.full(n, 120, dtype=np.float32)
path = os.path.join(tempfile.gettempdir(), "bench_modelfile_layout1_peer.h5")
with tables.open_file(path, "w") as f:
    g = f.create_group("/", "rawdata"); f.create_array(g, "rawdata", raw); f.create_array(g, "fitdata", raw)
    s = f.create_group("/", "signal")
    for e in range(events):
        t = pd.DataFrame(np.full((1 + e % 3, 17), 1.5), columns=cols); t['signalLabel'] = float(e)
        s._v_attrs['signal%d' % e] = {'startindex': e * 100 + 50, 'stopindex': e * 100 + 70, 'name': e,
                                      'signal': t, 'checked': False}
def load():
    with tables.open_file(path, "r") as f:
        a, b = f.root.rawdata.rawdata.read(), f.root.rawdata.fitdata.read()
        attrs = f.root.signal._v_attrs
        names = sorted(attrs._f_list('user'), key=lambda k: int(k[6:]))
        return a, b, [attrs[k] for k in names]
)";

const tvn::bench::Peer kLayoutOnePeer({"numpy", "pandas", "tables"}, QString::fromLatin1(kLayoutOneSetup),
                                      {{"load", "load()"}});

void BM_modelLoadLayoutOne(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m1.tvnmd"));
    auto model = benchModel(tvn::bench::scaled(kLayoutOneSamples, 1000), tvn::bench::scaled(kLayoutOneEvents, 10));
    // Set before the save, so that savemodel sees this version in the model it writes.
    model->version = QStringLiteral("3.0.6");
    savemodel(*model, path);
    for (auto _ : state)
        benchmark::DoNotOptimize(loadModelFile(path));
    kLayoutOnePeer.report(state, QStringLiteral("load"));
}
TVN_PEER_BENCHMARK(BM_modelLoadLayoutOne);

}  // namespace

TVN_BENCH_MAIN()
