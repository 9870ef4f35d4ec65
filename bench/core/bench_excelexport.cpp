// Exporting a sheet to an Excel workbook with every double written exact: 10^5 rows of four
// columns of random doubles (nearly all need 17 digits, so nearly every cell goes through the
// rewrite of the finished workbook). Beside it, pandas writing the same frame with openpyxl.
#include <cstring>
#include <random>

#include <QTemporaryDir>

#include "core/sheetgrid.h"
#include "h5/excelfile.h"
#include "peer.h"

using namespace tvn;

namespace {

const std::int64_t kRows = tvn::bench::scaled(100000, 100);
constexpr int kColumns = 4;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

const tvn::bench::Peer kPandas({"pandas", "openpyxl"},
                               QStringLiteral("import numpy as np, pandas as pd\n"
                                              "rng = np.random.default_rng(114)\n"
                                              "df = pd.DataFrame(rng.standard_normal((int(args[0]), %1)) * 1e3,\n"
                                              "                  columns=['a', 'b', 'c', 'd'])\n")
                                   .arg(kColumns),
                               {{"Export", "df.to_excel(args[1], index=False, engine='openpyxl')"}}, [] {
                                   return QStringList{QString::number(kRows), folder().filePath("peer.xlsx")};
                               });

void BM_ExportExcel(benchmark::State &state)
{
    std::mt19937_64 random(114);
    std::normal_distribution<double> normal;
    std::vector<Column> columns;
    for (int c = 0; c < kColumns; ++c) {
        std::vector<double> v(static_cast<std::size_t>(kRows));
        for (double &x : v)
            x = normal(random) * 1e3;
        columns.push_back(Column::fromDoubles(std::move(v)));
    }
    const Sheetgrid sheet(SheetData(Frame(std::move(columns), QVariantList{"a", "b", "c", "d"})));
    const QString path = folder().filePath(QStringLiteral("ours.xlsx"));
    for (auto _ : state) {
        h5::ExcelFile book(path);
        sheet.to_excel(book.writer());
        book.commit();
    }
    state.counters["cells"] = double(kRows * kColumns);
    kPandas.report(state, QStringLiteral("Export"));
}
TVN_PEER_BENCHMARK(BM_ExportExcel);

}  // namespace

TVN_BENCH_MAIN()
