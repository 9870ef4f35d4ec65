// Workbooks read straight from CSV and spreadsheet files: keys, the header table's rows, the
// empty-table answer and the sheet naming of several sheets.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include "base/errors.h"
#include "core/sheetgrid.h"
#include "sheet/sheetreaders.h"

using namespace tvn;

namespace {

// Writes small CSV and xlsx files into a temporary directory, reads them back through the sheet
// readers and compares the resulting grids with literal values. Files made by writeText are closed
// before the reader sees them, because its QFile goes out of scope on return. The checks go two
// ways into a grid: row takes one labelled line of the header table, and data() gives the cells
// and column keys. Input that yields no grid shows up either as a null workbook or as an
// exception.
QString writeText(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

// The label must be in the index: indexOf gives -1 for an unknown one, and r is used as it comes.
QStringList row(const Sheetgrid &sheet, const QString &label)
{
    QStringList out;
    const Frame &info = sheet.htinfo();
    const qsizetype r = info.index().toList().indexOf(label);
    for (qsizetype c = 0; c < info.columnCount(); ++c)
        out << info.column(c).at(r).toString();
    return out;
}

}  // namespace

TEST(SheetReaders, CsvKeysColumnsAndKeepsNamesAndTypes)
{
    QTemporaryDir dir;
    QStringList names;
    QByteArray header, values;
    // 28 columns run past the single letters: index 25 is keyed "Z", 26 "AA" and 27 "AB".
    for (int c = 0; c < 28; ++c) {
        names << QStringLiteral("col%1").arg(c);
        header += names.back().toUtf8() + (c < 27 ? "," : "\n");
        // The cell text cycles with c % 3, so columns 0, 1 and 2 hold 1.5, 7 and x, which must
        // come back as float64, int64 and object.
        values += (c % 3 == 0   ? QByteArray("1.5")
                   : c % 3 == 1 ? QByteArray("7")
                                : QByteArray("x")) +
                  (c < 27 ? "," : "\n");
    }
    // Longer than the 20 characters the grid keeps, so "a name of 25 charact" is what the Name row
    // must show.
    names[27] = QStringLiteral("a name of 25 characters!!");
    header.replace("col27", names[27].toUtf8());
    const auto book = sheet::readcsv(writeText(dir, "wide.csv", header + values + values));
    ASSERT_TRUE(book);
    ASSERT_EQ(book->datalist(), QStringList{QStringLiteral("sheet1")});
    const Sheetgrid &sheet = book->viewdf();
    EXPECT_EQ(sheet.shape(), (std::pair<qsizetype, qsizetype>{2, 28}));
    QStringList keys;
    for (const auto &k : sheet.data().columnLabels())
        keys << k.toString();
    EXPECT_EQ(keys.mid(24), (QStringList{"Y", "Z", "AA", "AB"}));
    QStringList wantNames = names;
    wantNames[27] = names[27].left(20);
    EXPECT_EQ(row(sheet, QStringLiteral("Name")), wantNames);
    EXPECT_EQ(row(sheet, QStringLiteral("Label")), QStringList(28, QStringLiteral("None")));
    EXPECT_EQ(row(sheet, QStringLiteral("Unit")), QStringList(28, QString()));
    const QStringList types = row(sheet, QStringLiteral("dtype"));
    EXPECT_EQ(types.mid(0, 3), (QStringList{"float64", "int64", "object"}));
}

TEST(SheetReaders, CsvCellsKeepHashesAndQuotedCommas)
{
    QTemporaryDir dir;
    // Treating # as the start of a comment would lose the first row, and splitting inside the
    // quotes would push 3 out of the second column.
    const auto book = sheet::readcsv(writeText(dir, "tags.csv", "tag,n\n#1,2\n\"a, b\",3\n"));
    ASSERT_TRUE(book);
    const Frame &data = book->viewdf().data();
    ASSERT_EQ(data.rowCount(), 2);
    EXPECT_EQ(data.at(0, 0).toString(), QStringLiteral("#1"));
    EXPECT_EQ(data.at(1, 0).toString(), QStringLiteral("a, b"));
    EXPECT_EQ(data.at(1, 1).toLongLong(), 3);
}

TEST(SheetReaders, CsvWithoutCellsGivesNoWorkbook)
{
    QTemporaryDir dir;
    // A header without rows is an empty result, not an error; a file that cannot be opened is an
    // error.
    EXPECT_EQ(sheet::readcsv(writeText(dir, "head.csv", "a,b,c\n")), nullptr);
    EXPECT_THROW(sheet::readcsv(dir.filePath("missing.csv")), std::exception);
}

TEST(SheetReaders, ExcelGivesOneRandomSheetPerSheetName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("three.xlsx");
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *first = workbook_add_worksheet(wb, "values");
    worksheet_write_string(first, 0, 0, "x", nullptr);
    worksheet_write_number(first, 1, 0, 3, nullptr);
    workbook_add_worksheet(wb, "empty");
    lxw_worksheet *third = workbook_add_worksheet(wb, "text");
    worksheet_write_string(third, 0, 0, "words", nullptr);
    // The file is written only by workbook_close, which also frees wb and its sheets, so it must
    // come before the read and nothing may use them afterwards.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const auto book = sheet::readexcel(path);
    ASSERT_TRUE(book);
    // The names differ only in case between the first two, and the file's own "values", "empty"
    // and "text" do not appear.
    EXPECT_EQ(book->datalist(), (QStringList{"sheet1", "Sheet1", "Sheet2"}));
    EXPECT_EQ(book->currentdataindex(), QStringLiteral("Sheet2"));
    for (const QString &name : book->datalist()) {
        const Sheetgrid &sheet = *book->at(name);
        EXPECT_EQ(sheet.shape(), (std::pair<qsizetype, qsizetype>{10000, 5})) << name.toStdString();
        EXPECT_EQ(row(sheet, QStringLiteral("Name")), (QStringList{"a", "b", "c", "d", "e"}));
        EXPECT_EQ(row(sheet, QStringLiteral("dtype")), QStringList(5, QStringLiteral("float64")));
        // standard normal numbers, not the file's cells
        double sum = 0, squares = 0;
        const Column &a = sheet.data().column(0);
        for (qsizetype r = 0; r < 10000; ++r) {
            const double v = a.at(r).toDouble();
            sum += v;
            squares += v * v;
        }
        // With 10000 draws the mean has a standard error of 0.01 and the mean square one of about
        // 0.014, so these limits lie five and seven errors out and chance failures are very rare.
        EXPECT_NEAR(sum / 10000, 0.0, 0.05);
        EXPECT_NEAR(squares / 10000, 1.0, 0.1);
    }
    EXPECT_THROW(sheet::readexcel(writeText(dir, "no.xlsx", "not a zip")), std::exception);
}
