// Store and load of a 10^6 x 3 float frame and of a 10^5-row text column in pandas' fixed format
// (blosc:blosclz level 9), with pandas' put/read_hdf of the same frames timed first in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include <QTemporaryDir>

#include "h5/frame.h"
#include "h5/pytables.h"
#include "oracle.h"

using namespace tvn::h5;

namespace {

constexpr size_t kRows = 1'000'000;
constexpr size_t kTextRows = 100'000;

const FrameData &floatFrame()
{
    static const FrameData f = [] {
        FrameData d;
        d.columns = Axis::of({PyValue("a"), PyValue("b"), PyValue("c")});
        d.index = Axis::range(kRows);
        for (double s : {1e-3, 2e-3, 3e-3}) {
            ColumnData c;
            c.f64.resize(kRows);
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
        c.dtype = DType::Object;
        for (size_t i = 0; i < kTextRows; ++i)
            c.obj.emplace_back(QStringLiteral("event %1").arg(i));
        d.data.push_back(std::move(c));
        return d;
    }();
    return f;
}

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
    floatFrame();
    for (auto _ : state)
        store(path, floatFrame());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRows * 3 * 8));
}
BENCHMARK(BM_StoreFloatFrame)->Unit(benchmark::kMillisecond);

void BM_LoadFloatFrame(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.h5");
    store(path, floatFrame());
    for (auto _ : state) {
        File file = File::openRead(path);
        FrameData f = getFrame(file.root(), QStringLiteral("S/df"));
        benchmark::DoNotOptimize(f.data[0].f64.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRows * 3 * 8));
}
BENCHMARK(BM_LoadFloatFrame)->Unit(benchmark::kMillisecond);

void BM_StoreTextColumn(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.h5");
    textFrame();
    for (auto _ : state)
        store(path, textFrame());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kTextRows));
}
BENCHMARK(BM_StoreTextColumn)->Unit(benchmark::kMillisecond);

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
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kTextRows));
}
BENCHMARK(BM_LoadTextColumn)->Unit(benchmark::kMillisecond);

void printPandasTimes()
{
    if (!tvn::testing::hasPythonModules({"pandas", "tables"})) {
        std::printf("pandas not available: no reference times\n");
        return;
    }
    QTemporaryDir dir;
    const auto res = tvn::testing::runPython(
        "import sys, timeit, warnings, numpy as np, pandas as pd\n"
        "warnings.simplefilter('ignore')\n"
        "d = sys.argv[1]\n"
        "i = np.arange(1_000_000, dtype=float)\n"
        "df = pd.DataFrame({k: np.sin(i * s) for k, s in zip('abc', (1e-3, 2e-3, 3e-3))})\n"
        "tf = pd.DataFrame({'t': ['event %d' % k for k in range(100_000)]})\n"
        "def put(path, frame):\n"
        "    with pd.HDFStore(path, mode='w', complevel=9, complib='blosc:blosclz') as st:\n"
        "        st.put('S/df', frame)\n"
        "def t(f):\n"
        "    return min(timeit.repeat(f, number=1, repeat=5)) * 1e3\n"
        "print('pandas StoreFloatFrame  %8.1f ms' % t(lambda: put(d + '/f.h5', df)))\n"
        "print('pandas LoadFloatFrame   %8.1f ms' % t(lambda: pd.read_hdf(d + '/f.h5', 'S/df')))\n"
        "print('pandas StoreTextColumn  %8.1f ms' % t(lambda: put(d + '/t.h5', tf)))\n"
        "print('pandas LoadTextColumn   %8.1f ms' % t(lambda: pd.read_hdf(d + '/t.h5', 'S/df')))\n",
        {dir.path()});
    std::printf("%s", res.ok() ? res.out.toUtf8().constData() : res.err.toUtf8().constData());
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    printPandasTimes();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
