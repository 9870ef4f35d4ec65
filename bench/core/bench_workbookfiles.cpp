// Reading and writing a workbook file of many small sheets must cost per sheet: 10^3 and 10^4
// sheets of 20 rows x 3 columns, written within twice the time they are read, in a table file and
// as the workbook of a saved project (its folder store packed in the folder and project archives;
// read back by unpacking both and reading the store, as an open does before any window is made).
// Beside it, pandas reading every sheet's frames from the same files, and writing them again.
// pandas takes minutes per round of 10^4 sheets: its 10^4-sheet statements run one round each, so
// that the peer ends within its time under load.
#include <map>

#include <QTemporaryDir>

#include "core/workbook.h"
#include "peer.h"
#include "project/projecttree.h"
#include "project/ziparchive.h"

using namespace tvn;
using namespace tvn::project;

namespace {

// scaled() decides the real sizes, so they need not be 1000 and 10000. The benchmark arguments and
// the statement names below keep those two numbers as fixed labels.
const std::int64_t kSmall = tvn::bench::scaled(1000, 10), kLarge = tvn::bench::scaled(10000, 100);

// Made on the first call, so the peers' argument functions and the benchmarks can ask for it in
// any order. The directory is removed with its files when the static object is destroyed at exit.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString workbookFile(std::int64_t sheets)
{
    return folder().filePath(QStringLiteral("book%1.tvntb").arg(sheets));
}

// Written once, by our writer, before the peer or we read it.
const std::shared_ptr<TvnTbModel> &workbook(std::int64_t sheets)
{
    // Each size is built once and kept. A std::map does not move its entries, so the references
    // returned stay valid when the other size is added.
    static std::map<std::int64_t, std::shared_ptr<TvnTbModel>> made;
    auto it = made.find(sheets);
    if (it != made.end())
        return it->second;
    auto wb = std::make_shared<TvnTbModel>();
    for (std::int64_t s = 0; s < sheets; ++s) {
        // 60 cells fill 20 rows of 3 columns. Cell i of sheet s is s + 0.5 * i, so sheet 2 holds
        // 3.5 at i = 3, and neighbouring sheets differ in content.
        std::vector<double> cells(60);
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = double(s) + 0.5 * double(i);
        wb->addsheet(QStringLiteral("S%1").arg(s), std::make_shared<Sheetgrid>(SheetData::fromArray(20, 3, cells)));
    }
    return made.emplace(sheets, std::move(wb)).first->second;
}

const QString &writtenWorkbook(std::int64_t sheets)
{
    static std::map<std::int64_t, QString> written;
    auto it = written.find(sheets);
    if (it != written.end())
        return it->second;
    // Whoever asks first, a peer's argument function or a benchmark, causes the write; later calls
    // only return the path.
    workbook(sheets)->savetvntable(workbookFile(sheets));
    return written.emplace(sheets, workbookFile(sheets)).first->second;
}

// A project of one folder holding the workbook as "T".
Projecttree &project(std::int64_t sheets)
{
    static std::map<std::int64_t, std::unique_ptr<Projecttree>> made;
    // operator[] adds an empty pointer for a new size, and the test below fills it on that first
    // call only. The project is given the same workbook object that workbook() keeps, not one
    // built anew.
    auto &model = made[sheets];
    if (!model) {
        model = std::make_unique<Projecttree>(QStringLiteral("3.1.0"));
        model->projectInit();
        model->initviewfolder();
        model->addTableItem(workbook(sheets), QStringLiteral("T"));
    }
    return *model;
}

QString projectFile(std::int64_t sheets)
{
    return folder().filePath(QStringLiteral("p%1.tvn").arg(sheets));
}

const QString &savedProject(std::int64_t sheets)
{
    static std::map<std::int64_t, QString> saved;
    if (auto it = saved.find(sheets); it != saved.end())
        return it->second;
    // A failed save is printed, and the path is remembered either way, so the save is tried once
    // per size.
    if (!project(sheets).saveproject(projectFile(sheets)).first)
        std::printf("the project of %lld sheets was not saved\n", static_cast<long long>(sheets));
    return saved.emplace(sheets, projectFile(sheets)).first->second;
}

// The sheet names come from the sheetlist attribute of the node, then two frames are read per
// sheet. With no prefix the first key is 'S0/df' at the root; with 'T/' it is 'T/S0/df'.
// read_project keeps the folder archive in memory but extracts the store to disk, because HDFStore
// is opened here by path.
const QString kReadFrames =
    QStringLiteral("import io, os, tempfile, warnings, zipfile, pandas as pd\n"
                   "warnings.simplefilter('ignore')\n"
                   "def read(path, prefix=''):\n"
                   "    with pd.HDFStore(path, mode='r') as st:\n"
                   "        node = st._handle.get_node('/' + prefix) if prefix else st._handle.root\n"
                   "        names = list(node._v_attrs.sheetlist)\n"
                   "        return [(n, st.get(prefix + n + '/df'), st.get(prefix + n + '/dfinfo'))\n"
                   "                for n in names]\n"
                   "def read_project(path):\n"
                   "    with tempfile.TemporaryDirectory() as tmp, zipfile.ZipFile(path) as z:\n"
                   "        inner = zipfile.ZipFile(io.BytesIO(z.read('Folder1.tvnfd')))\n"
                   "        return read(inner.extract('Table.tvntbz', tmp), 'T/')\n");

const tvn::bench::Peer kPandas({"pandas", "tables"}, kReadFrames, {{"Read1000", "read(args[0])"}},
                               [] { return QStringList{writtenWorkbook(kSmall)}; });
// The statements index this list: args[0] is the workbook and args[1] the project. The closing 1
// is the single round these statements run.
const tvn::bench::Peer kPandasLarge(
    {"pandas", "tables"}, kReadFrames, {{"Read10000", "read(args[0])"}, {"ReadProject10000", "read_project(args[1])"}},
    [] {
        return QStringList{writtenWorkbook(kLarge), savedProject(kLarge)};
    },
    1);

// The argument is the benchmark's label, not the number of sheets. Comparing it with kSmall would
// pick the wrong peer whenever scaled() changes the size.
const tvn::bench::Peer &readPeer(std::int64_t arg)
{
    return arg == 1000 ? kPandas : kPandasLarge;
}

void BM_ReadWorkbook(benchmark::State &state)
{
    const std::int64_t sheets = state.range(0) == 1000 ? kSmall : kLarge;
    // Asked for before the loop, so the write that a first call causes is not measured.
    const QString path = writtenWorkbook(sheets);
    for (auto _ : state) {
        const auto wb = TvnTbModel::readtvntable(path);
        benchmark::DoNotOptimize(wb->size());
    }
    state.counters["sheets"] = double(sheets);
    // The statement name is built from the label: argument 1000 looks up Read1000 even if fewer
    // sheets were read.
    readPeer(state.range(0)).report(state, QStringLiteral("Read%1").arg(state.range(0)));
}
TVN_PEER_BENCHMARK(BM_ReadWorkbook)->Arg(1000)->Arg(10000);

// The reading code comes first because it holds the imports used here and the read() that fills
// book. save_project nests the files as the project does: the store goes into Folder1.tvnfd, and
// that into the file at path. ZipFile stores members uncompressed by default, so the compression
// is that of the HDF5 store.
const QString kWriteFrames =
    kReadFrames + QStringLiteral("def write(book, path, prefix=''):\n"
                                 "    with pd.HDFStore(path, mode='w', complevel=9, complib='blosc:blosclz') as st:\n"
                                 "        for n, df, info in book:\n"
                                 "            st.put(prefix + n + '/df', df)\n"
                                 "            st.put(prefix + n + '/dfinfo', info)\n"
                                 "def save_project(book, path):\n"
                                 "    with tempfile.TemporaryDirectory() as tmp:\n"
                                 "        store = os.path.join(tmp, 'Table.tvntbz')\n"
                                 "        write(book, store, 'T/')\n"
                                 "        folder = os.path.join(tmp, 'Folder1.tvnfd')\n"
                                 "        with zipfile.ZipFile(folder, 'w') as z:\n"
                                 "            z.write(store, 'Table.tvntbz')\n"
                                 "        with zipfile.ZipFile(path, 'w') as z:\n"
                                 "            z.write(folder, 'Folder1.tvnfd')\n");

// The book is read in the set-up, so the statement times writing alone.
const tvn::bench::Peer kPandasWrite({"pandas", "tables"}, kWriteFrames + QStringLiteral("book = read(args[0])\n"),
                                    {{"Write1000", "write(book, args[1])"}}, [] {
                                        return QStringList{writtenWorkbook(kSmall), folder().filePath("peer.h5")};
                                    });
// Here args[2] is the project's target. Both write peers name the same peer.h5, which works
// because mode 'w' starts the file afresh.
const tvn::bench::Peer kPandasWriteLarge(
    {"pandas", "tables"}, kWriteFrames + QStringLiteral("book = read(args[0])\n"),
    {{"Write10000", "write(book, args[1])"}, {"SaveProject10000", "save_project(book, args[2])"}},
    [] {
        return QStringList{writtenWorkbook(kLarge), folder().filePath("peer.h5"), folder().filePath("peer.tvn")};
    },
    1);

const tvn::bench::Peer &writePeer(std::int64_t arg)
{
    return arg == 1000 ? kPandasWrite : kPandasWriteLarge;
}

void BM_WriteWorkbook(benchmark::State &state)
{
    const std::int64_t sheets = state.range(0) == 1000 ? kSmall : kLarge;
    const TvnTbModel &wb = *workbook(sheets);
    // A name of its own, so the rounds never overwrite the book file that the readers use.
    const QString path = folder().filePath(QStringLiteral("written%1.tvntb").arg(sheets));
    for (auto _ : state)
        wb.savetvntable(path);
    state.counters["sheets"] = double(sheets);
    writePeer(state.range(0)).report(state, QStringLiteral("Write%1").arg(state.range(0)));
}
TVN_PEER_BENCHMARK(BM_WriteWorkbook)->Arg(1000)->Arg(10000);

void BM_SaveProject(benchmark::State &state)
{
    // The project is built, or taken from the cache, before timing starts. The target differs from
    // savedProject()'s file, which the read benchmark needs intact.
    Projecttree &model = project(kLarge);
    const QString path = folder().filePath(QStringLiteral("saved%1.tvn").arg(kLarge));
    for (auto _ : state)
        if (!model.saveproject(path).first)
            state.SkipWithError("the project was not saved");
    state.counters["sheets"] = double(kLarge);
    kPandasWriteLarge.report(state, QStringLiteral("SaveProject10000"));
}
// The body does not read this argument. It only puts the nominal size in the benchmark's name; the
// real size is kLarge.
TVN_PEER_BENCHMARK(BM_SaveProject)->Arg(10000);

void BM_ReadProjectWorkbook(benchmark::State &state)
{
    const QString path = savedProject(kLarge);
    QTemporaryDir scratch;
    for (auto _ : state) {
        // Two layers are unpacked: the project file yields the folder archive, which in turn
        // yields the table store. Both go to disk under fixed names that every round uses again.
        io::zipfile::Reader(path).extract(QStringLiteral("Folder1.tvnfd"), scratch.filePath("f.tvnfd"),
                                          project::kMemberLimit);
        io::zipfile::Reader(scratch.filePath("f.tvnfd"))
            .extract(QStringLiteral("Table.tvntbz"), scratch.filePath("Table.tvntbz"), project::kMemberLimit);
        // Each round loads into a new tree, so tables from an earlier round are not there. The
        // tree is prepared with the same two calls as in project() before anything is added.
        Projecttree model(QStringLiteral("3.1.0"));
        model.projectInit();
        model.initviewfolder();
        // An empty result is taken as a complete read; anything else marks the benchmark as
        // failed.
        if (!model.loadtablefolder(scratch.filePath("Table.tvntbz")).isEmpty())
            state.SkipWithError("the workbook was not read whole");
    }
    state.counters["sheets"] = double(kLarge);
    kPandasLarge.report(state, QStringLiteral("ReadProject10000"));
}
TVN_PEER_BENCHMARK(BM_ReadProjectWorkbook)->Arg(10000);

}  // namespace

TVN_BENCH_MAIN()
