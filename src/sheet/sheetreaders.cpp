#include "sheet/sheetreaders.h"

#include <mutex>
#include <vector>

#include "base/pyrepr.h"
#include "core/sheetgrid.h"
#include "datasets/legacyrandom.h"
#include "io/excelreader.h"
#include "io/texttable.h"

namespace tvn::sheet {

namespace {

// The frame keyed A, B, ... as a sheet whose header keeps the frame's column names and dtypes,
// each entry cut to 20 characters as the header table stores them.
std::shared_ptr<Sheetgrid> keyedSheet(Frame frame)
{
    const qsizetype n = frame.columnCount();
    const QStringList dtypes = frame.dtypeNames();
    QVariantList names, labels, units, types, keys;
    const QVariantList columns = frame.columnLabels();
    for (qsizetype i = 0; i < n; ++i) {
        names << pyCut(pyStr(columns[i]), 20);
        labels << QStringLiteral("None");
        units << QString();
        types << pyCut(dtypes.value(i), 20);
    }
    for (const QString &key : iter_all_strings(n).toList())
        keys << key;
    frame.setColumns(keys);
    return std::make_shared<Sheetgrid>(SheetData(std::move(frame)),
                                       HeaderData(QList<QVariantList>{names, labels, units, types}));
}

}  // namespace

std::shared_ptr<TvnTbModel> readcsv(const QString &filename)
{
    // comma-separated, the first line the names, and no comment character: "#" is a cell's text
    io::TextTableOptions options;
    options.comment.clear();
    Frame frame = io::readTextTable(filename, options);
    if (frame.rowCount() * frame.columnCount() == 0)
        return nullptr;
    auto book = std::make_shared<TvnTbModel>();
    book->addsheet(QStringLiteral("sheet1"), keyedSheet(std::move(frame)));
    return book;
}

std::shared_ptr<TvnTbModel> readexcel(const QString &filename)
{
    constexpr qsizetype kRows = 10000;
    const std::vector<io::ExcelSheet> sheets = io::readExcel(filename);
    auto book = std::make_shared<TvnTbModel>();
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        std::vector<Column> columns;
        {
            auto &stream = datasets::globalRandom();
            std::lock_guard lock(stream.lock);
            // drawn row by row, as a row-major 10000 x 5 array fills
            std::vector<std::vector<double>> values(5, std::vector<double>(kRows));
            for (qsizetype r = 0; r < kRows; ++r)
                for (auto &column : values)
                    column[r] = stream.random.gauss();
            for (const auto &column : values)
                columns.push_back(Column::fromDoubles(std::span<const double>(column)));
        }
        Frame frame(std::move(columns), QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                     QStringLiteral("d"), QStringLiteral("e")});
        book->addsheet(QStringLiteral("sheet1"), keyedSheet(std::move(frame)));
    }
    return book;
}

}  // namespace tvn::sheet
