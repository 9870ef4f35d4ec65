// Store and load of a 10^6 x 3 float frame and of a 10^5-row text column in pandas' fixed format
// (blosc:blosclz level 9), each beside pandas' put/read_hdf of frames of the same shape.
#include <cmath>

#include <QTemporaryDir>

#include "h5/frame.h"
#include "h5/pytables.h"
#include "peer.h"

using namespace tvn::h5;
using tvn::DType;

namespace {

// Times writing and reading a numeric and a text frame through HDF5 files, each beside pandas
// doing the same. The two frames are built once in memory and shared; store() writes either of
// them, both as the timed work of the store benchmarks and as the untimed preparation of the load
// benchmarks. Each benchmark keeps its file in a temporary folder of its own, while the Python
// side works in peerDir(). The row counts here size the frames on both sides.
const std::size_t kRows = std::size_t(tvn::bench::scaled(1'000'000, 1000));
const std::size_t kTextRows = std::size_t(tvn::bench::scaled(100'000, 100));

// The folder is a function static so that it outlives the benchmarks; QTemporaryDir deletes its
// contents when destroyed at program exit.
QTemporaryDir &peerDir()
{
    static QTemporaryDir dir;
    return dir;
}

// pandas' put and read_hdf of frames of the same shape, with the same compression, in the same run.
const tvn::bench::Peer
    kPandas({"numpy", "pandas", "tables"}, QStringLiteral(R"PY(
import warnings, numpy as np, pandas as pd
warnings.simplefilter('ignore')
d, n, m = args[0], int(args[1]), int(args[2])
i = np.arange(n, dtype=float)
df = pd.DataFrame({k: np.sin(i * s) for k, s in zip('abc', (1e-3, 2e-3, 3e-3))})
tf = pd.DataFrame({'t': ['event %d' % k for k in range(m)]})
def put(path, frame):
    with pd.HDFStore(path, mode='w', complevel=9, complib='blosc:blosclz') as st:
        st.put('S/df', frame)
put(d + '/f.h5', df)
put(d + '/t.h5', tf)
)PY"),
            {{"StoreFloatFrame", "put(d + '/f.h5', df)"},
             {"LoadFloatFrame", "pd.read_hdf(d + '/f.h5', 'S/df')"},
             {"StoreTextColumn", "put(d + '/t.h5', tf)"},
             {"LoadTextColumn", "pd.read_hdf(d + '/t.h5', 'S/df')"}},
            [] {
                // The order matters: the script unpacks these as d, n and m. It writes both files
                // during its setup, so its load statements don't depend on a store having run.
                return QStringList{peerDir().path(), QString::number(kRows), QString::number(kTextRows)};
            });

const FrameData &floatFrame()
{
    static const FrameData f = [] {
        FrameData d;
        d.columns = Axis::of({PyValue("a"), PyValue("b"), PyValue("c")});
        d.index = Axis::range(kRows);
        for (double s : {1e-3, 2e-3, 3e-3}) {
            ColumnData c;
            c.f64.resize(kRows);
            // The same formula as in the script. Equal values matter here because the time and
            // size of compression depend on the data.
            for (size_t i = 0; i < kRows; ++i)
                c.f64[i] = std::sin(double(i) * s);
            d.data.push_back(std::move(c));
        }
        return d;
    }();
    return f;
}

const FrameData &textFrame()
{
    static const FrameData f = [] {
        FrameData d;
        d.columns = Axis::of({PyValue("t")});
        d.index = Axis::range(kTextRows);
        ColumnData c;
        // The text cells live in obj rather than f64, so the type is set to match; the float frame
        // leaves dtype at its default.
        c.dtype = DType::Object;
        for (size_t i = 0; i < kTextRows; ++i)
            c.obj.emplace_back(QStringLiteral("event %1").arg(i));
        d.data.push_back(std::move(c));
        return d;
    }();
    return f;
}

// Writes one frame under the key S/df, the key the load benchmarks read back. In the store
// benchmarks the path is the same each round, so later rounds meet the file of the round before.
// The commit comes last and lies within the timed work.
void store(const QString &path, const FrameData &f)
{
    File file = createPyTablesFile(path);
    putFrame(file.root(), QStringLiteral("S/df"), f);
    file.commit();
}

void BM_StoreFloatFrame(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.h5");
    // The result is ignored on purpose: the call builds the static frame now, so the first round
    // doesn't pay for it.
    floatFrame();
    for (auto _ : state)
        store(path, floatFrame());
    kPandas.report(state, "StoreFloatFrame");
}
TVN_PEER_BENCHMARK(BM_StoreFloatFrame);

void BM_LoadFloatFrame(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.h5");
    store(path, floatFrame());
    for (auto _ : state) {
        // The file is opened anew each round, so opening counts as part of the load, as it does in
        // read_hdf given a path.
        File file = File::openRead(path);
        FrameData f = getFrame(file.root(), QStringLiteral("S/df"));
        benchmark::DoNotOptimize(f.data[0].f64.data());
    }
    kPandas.report(state, "LoadFloatFrame");
}
TVN_PEER_BENCHMARK(BM_LoadFloatFrame);

void BM_StoreTextColumn(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.h5");
    textFrame();
    for (auto _ : state)
        store(path, textFrame());
    kPandas.report(state, "StoreTextColumn");
}
TVN_PEER_BENCHMARK(BM_StoreTextColumn);

void BM_LoadTextColumn(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.h5");
    store(path, textFrame());
    for (auto _ : state) {
        File file = File::openRead(path);
        FrameData f = getFrame(file.root(), QStringLiteral("S/df"));
        benchmark::DoNotOptimize(f.data[0].obj.data());
    }
    kPandas.report(state, "LoadTextColumn");
}
TVN_PEER_BENCHMARK(BM_LoadTextColumn);

}  // namespace

TVN_BENCH_MAIN()
