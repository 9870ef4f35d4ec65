// Reading and writing a workbook file of many small sheets must cost per sheet: 10^3 and 10^4
// sheets of 20 rows x 3 columns, written within twice the time they are read. Beside it, pandas
// reading every sheet's frames from the same file, and writing them again.
#include <map>

#include <QTemporaryDir>

#include "core/workbook.h"
#include "peer.h"

using namespace tvn;

namespace {

const std::int64_t kSmall = tvn::bench::scaled(1000, 10), kLarge = tvn::bench::scaled(10000, 100);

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
const TvnTbModel &workbook(std::int64_t sheets)
{
    static std::map<std::int64_t, TvnTbModel> made;
    auto it = made.find(sheets);
    if (it != made.end())
        return it->second;
    TvnTbModel &wb = made[sheets];
    for (std::int64_t s = 0; s < sheets; ++s) {
        std::vector<double> cells(60);
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = double(s) + 0.5 * double(i);
        wb.addsheet(QStringLiteral("S%1").arg(s), std::make_shared<Sheetgrid>(SheetData::fromArray(20, 3, cells)));
    }
    return wb;
}

const QString &writtenWorkbook(std::int64_t sheets)
{
    static std::map<std::int64_t, QString> written;
    auto it = written.find(sheets);
    if (it != written.end())
        return it->second;
    workbook(sheets).savetvntable(workbookFile(sheets));
    return written.emplace(sheets, workbookFile(sheets)).first->second;
}

const tvn::bench::Peer
    kPandas({"pandas", "tables"},
            QStringLiteral("import warnings, pandas as pd\n"
                           "warnings.simplefilter('ignore')\n"
                           "def read(path):\n"
                           "    with pd.HDFStore(path, mode='r') as st:\n"
                           "        names = list(st._handle.root._v_attrs.sheetlist)\n"
                           "        return [(st.get(n + '/df'), st.get(n + '/dfinfo')) for n in names]\n"),
            {{"Read1000", "read(args[0])"}, {"Read10000", "read(args[1])"}}, [] {
                return QStringList{writtenWorkbook(kSmall), writtenWorkbook(kLarge)};
            });

void BM_ReadWorkbook(benchmark::State &state)
{
    const std::int64_t sheets = state.range(0) == 1000 ? kSmall : kLarge;
    const QString path = writtenWorkbook(sheets);
    for (auto _ : state) {
        const auto wb = TvnTbModel::readtvntable(path);
        benchmark::DoNotOptimize(wb->size());
    }
    state.counters["sheets"] = double(sheets);
    kPandas.report(state, QStringLiteral("Read%1").arg(state.range(0)));
}
TVN_PEER_BENCHMARK(BM_ReadWorkbook)->Arg(1000)->Arg(10000);

const tvn::bench::Peer
    kPandasWrite({"pandas", "tables"},
                 QStringLiteral("import warnings, pandas as pd\n"
                                "warnings.simplefilter('ignore')\n"
                                "def frames(path):\n"
                                "    with pd.HDFStore(path, mode='r') as st:\n"
                                "        names = list(st._handle.root._v_attrs.sheetlist)\n"
                                "        return [(n, st.get(n + '/df'), st.get(n + '/dfinfo')) for n in names]\n"
                                "books = [frames(args[0]), frames(args[1])]\n"
                                "def write(book, path):\n"
                                "    with pd.HDFStore(path, mode='w', complevel=9, complib='blosc:blosclz') as st:\n"
                                "        for n, df, info in book:\n"
                                "            st.put(n + '/df', df)\n"
                                "            st.put(n + '/dfinfo', info)\n"),
                 {{"Write1000", "write(books[0], args[2])"}, {"Write10000", "write(books[1], args[2])"}}, [] {
                     return QStringList{writtenWorkbook(kSmall), writtenWorkbook(kLarge), folder().filePath("peer.h5")};
                 });

void BM_WriteWorkbook(benchmark::State &state)
{
    const std::int64_t sheets = state.range(0) == 1000 ? kSmall : kLarge;
    const TvnTbModel &wb = workbook(sheets);
    const QString path = folder().filePath(QStringLiteral("written%1.tvntb").arg(sheets));
    for (auto _ : state)
        wb.savetvntable(path);
    state.counters["sheets"] = double(sheets);
    kPandasWrite.report(state, QStringLiteral("Write%1").arg(state.range(0)));
}
TVN_PEER_BENCHMARK(BM_WriteWorkbook)->Arg(1000)->Arg(10000);

}  // namespace

TVN_BENCH_MAIN()
