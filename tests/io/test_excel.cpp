/*
 * Tests spreadsheet import and export in both directions. Import is checked on a workbook from
 * libxlsxwriter, on archives assembled by hand from XML parts and on stored .xls files, including
 * damaged ones. Export goes through exportSheet and is read back with the program's own reader and
 * with pandas, comparing doubles bit by bit. The remaining tests make an export fail and check
 * both the message and what is left in the directory.
 */
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include "base/errors.h"
#include "core/sheetgrid.h"
#include "h5/excelfile.h"
#include "io/excelreader.h"
#include "iotestutil.h"
#include "oracle.h"
#include "smalldisk.h"

using namespace tvn;
using namespace tvn::io;
using namespace tvn::testing;

namespace {

// A zip archive of the given parts (name, content), stored.
void writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    int err = 0;
    // ZIP_TRUNCATE discards an existing archive, so a test can write to the same path twice
    // without keeping old parts.
    zip_t *z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // The zip sources refer to the bytes without copying or owning them, and zip_close is what
    // reads them, so the arrays must live until then. Growth of the vector moves the QByteArray
    // objects but not the bytes they point to.
    std::vector<QByteArray> keep;
    for (const auto &[name, data] : parts) {
        keep.push_back(data);
        zip_source_t *src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        ASSERT_GE(zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE), 0);
    }
    // A failed ASSERT leaves just this helper, not the calling test, which goes on to read
    // whatever is at the path.
    ASSERT_EQ(zip_close(z), 0);
}

// The three targets cover an absolute part name, a name relative to the workbook's folder, and a
// path that leads out of the archive and must not be resolved to a sheet.
const QByteArray kRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="worksheet" Target="/xl/worksheets/a.xml"/>
<Relationship Id="rId2" Type="worksheet" Target="worksheets/b.xml"/>
<Relationship Id="rId3" Type="worksheet" Target="../../etc/passwd"/></Relationships>)";

// The r:id of each sheet picks its target in kRels, so the ids in both constants must stay in
// step.
const QByteArray kWorkbook =
    R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>
<sheet name="inline" sheetId="1" r:id="rId1"/><sheet name="broken" sheetId="2" r:id="rId2"/><sheet name="outside" sheetId="3" r:id="rId3"/>
</sheets></workbook>)";

}  // namespace

TEST(Excel, ReadsWhatASpreadsheetWriterWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_format *datefmt = workbook_add_format(wb);
    // Excel stores a date as a plain number; the cell's number format is what lets a reader
    // recognise it as a date.
    format_set_num_format(datefmt, "yyyy-mm-dd");
    lxw_worksheet *raw = workbook_add_worksheet(wb, "raw");
    worksheet_write_string(raw, 0, 0, "time, s", nullptr);
    worksheet_write_string(raw, 0, 1, "name", nullptr);
    worksheet_write_string(raw, 0, 2, "gaps", nullptr);
    worksheet_write_string(raw, 0, 3, "flag", nullptr);
    worksheet_write_string(raw, 0, 4, "when", nullptr);
    // Repeats the header of column 1 on purpose: the reader has to make it unique, as "name.1".
    worksheet_write_string(raw, 0, 5, "name", nullptr);
    const double t[] = {0.5, 1.0, 2.25};
    for (int r = 0; r < 3; ++r) {
        worksheet_write_number(raw, lxw_row_t(r + 1), 0, t[r], nullptr);
        worksheet_write_string(raw, lxw_row_t(r + 1), 1, QStringLiteral("s%1").arg(r).toUtf8().constData(), nullptr);
        // Leaves one cell of "gaps" unwritten, so the column mixes numbers with an empty text and
        // is expected as object instead of int64.
        if (r != 1)
            worksheet_write_number(raw, lxw_row_t(r + 1), 2, r, nullptr);
        worksheet_write_boolean(raw, lxw_row_t(r + 1), 3, r % 2, nullptr);
        lxw_datetime dt = {2024, 3, 9 + r, 12, 0, 0};
        worksheet_write_datetime(raw, lxw_row_t(r + 1), 4, &dt, datefmt);
        worksheet_write_number(raw, lxw_row_t(r + 1), 5, 10 * r, nullptr);
    }
    lxw_worksheet *fit = workbook_add_worksheet(wb, "fit");
    worksheet_write_string(fit, 0, 0, "k", nullptr);
    // Writes 3, 6, 9 and 12 below the header, so frame row 3 holds 12.
    for (int r = 1; r <= 4; ++r)
        worksheet_write_number(fit, lxw_row_t(r), 0, r * 3, nullptr);
    workbook_add_worksheet(wb, "empty");
    lxw_worksheet *notes = workbook_add_worksheet(wb, "notes");
    worksheet_write_string(notes, 0, 0, "only a header", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const auto sheets = readExcel(path);
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_EQ(sheets[0].name, "raw");
    EXPECT_EQ(sheets[1].name, "fit");
    EXPECT_EQ(sheets[2].name, "empty");
    EXPECT_EQ(sheets[3].name, "notes");
    const Frame &f = sheets[0].frame;
    EXPECT_TRUE(sheets[0].error.isEmpty());
    EXPECT_EQ(f.columnLabels(), (QVariantList{"time, s", "name", "gaps", "flag", "when", "name.1"}));
    // Types follow the cell contents: 0.5 and 2.25 make the first column float64, while the whole
    // numbers of the last become int64 although the file stores them as doubles.
    EXPECT_EQ(f.dtypeNames(), (QStringList{"float64", "object", "object", "bool", "datetime64[ns]", "int64"}));
    EXPECT_EQ(f.at(2, 0).toDouble(), 2.25);
    EXPECT_EQ(f.at(1, 1).toString(), "s1");
    EXPECT_EQ(f.at(1, 2).toString(), "");  // an empty cell is the empty text
    EXPECT_EQ(f.at(2, 2).toLongLong(), 2);
    EXPECT_EQ(f.at(1, 3).toBool(), true);
    // Frame row 2 was written with day 9 + 2 = 11.
    EXPECT_EQ(f.at(2, 4).toDateTime(), QDateTime(QDate(2024, 3, 11), QTime(12, 0), QTimeZone::utc()));
    EXPECT_EQ(sheets[1].frame.dtypeNames(), (QStringList{"int64"}));
    EXPECT_EQ(sheets[1].frame.at(3, 0).toLongLong(), 12);
    EXPECT_TRUE(sheets[2].empty);
    // A lone header row gives a frame with a column and no rows, unlike the sheet without cells,
    // which is marked empty.
    EXPECT_EQ(sheets[3].frame.rowCount(), 0);
    EXPECT_EQ(sheets[3].frame.columnLabels(), (QVariantList{"only a header"}));
}

TEST(Excel, InlineStringsBrokenSheetsAndForgedParts)
{
    QTemporaryDir dir;
    // B1 is missing, so the second column gets the name "Unnamed: 1". The last row and its cells
    // carry no references, so their place follows from their order: 7 goes to column A and the
    // boolean to column B. 1.5E3 is a whole number and reads as 1500.
    const QByteArray a = R"(<worksheet><sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c><c r="C1" t="str"><v>y</v></c></row>
<row r="2"><c r="A2"><v>1.5E3</v></c><c r="C2" t="e"><v>#DIV/0!</v></c></row>
<row><c><v>7</v></c><c t="b"><v>0</v></c></row>
</sheetData></worksheet>)";
    // Refers to shared string 99 in an archive that has no shared strings part.
    const QByteArray b =
        R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>99</v></c></row></sheetData></worksheet>)";
    const QString path = dir.filePath("hand.xlsx");
    writeZip(path, {{"xl/workbook.xml", kWorkbook},
                    {"xl/_rels/workbook.xml.rels", kRels},
                    {"xl/worksheets/a.xml", a},
                    {"xl/worksheets/b.xml", b}});
    // A faulty sheet does not stop the import: its problem is kept in its own error, and the first
    // sheet is still read in full.
    const auto sheets = readXlsx(path);
    ASSERT_EQ(sheets.size(), 3u);
    const Frame &f = sheets[0].frame;
    ASSERT_TRUE(sheets[0].error.isEmpty()) << sheets[0].error.toStdString();
    EXPECT_EQ(f.columnLabels(), (QVariantList{"x", "Unnamed: 1", "y"}));
    EXPECT_EQ(f.rowCount(), 2);
    EXPECT_EQ(f.at(0, 0).toLongLong(), 1500);
    EXPECT_EQ(f.at(1, 0).toLongLong(), 7);
    EXPECT_EQ(f.at(1, 1).toBool(), false);
    EXPECT_EQ(f.at(0, 1).toString(), "");
    EXPECT_EQ(f.at(0, 2).toString(), "#DIV/0!");
    EXPECT_TRUE(sheets[1].error.contains("shared string 99"));
    EXPECT_TRUE(sheets[2].error.contains("no worksheet part"));

    // Two cells are enough to span the largest sheet, 16384 columns by 1048576 rows, about 17
    // billion cells. The reader has to refuse that extent instead of building a frame of that
    // size.
    const QByteArray huge =
        R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c><c r="XFD1048576"><v>1</v></c></row></sheetData></worksheet>)";
    writeZip(path, {{"xl/workbook.xml", kWorkbook},
                    {"xl/_rels/workbook.xml.rels", kRels},
                    {"xl/worksheets/a.xml", huge},
                    {"xl/worksheets/b.xml", b}});
    EXPECT_TRUE(readXlsx(path)[0].error.contains("more than can be imported"));

    EXPECT_THROW(readXlsx(writeFile(dir, "no.xlsx", "not a zip")), FormatError);
    EXPECT_THROW(readXls(writeFile(dir, "no.xls", "not a workbook")), FormatError);
    // A missing file is an IOError, whereas content that is not a workbook is a FormatError.
    EXPECT_THROW(readExcel(dir.filePath("missing.xlsx")), IOError);
}

// cells.xls (the reference .xls writer's output; cells-mini.xls holds the same workbook stream
// in the compound file's mini stream): booleans and error values, which freexl alone reads as
// 0/1, and date-times in UTC. The damaged copies overrun freexl's buffers unless refused.
TEST(Excel, XlsBooleansErrorsAndDamagedFiles)
{
    // Both files must meet the same expectations, so a difference points to how the workbook
    // stream is located, not to how its cells are decoded. SCOPED_TRACE names the file in a
    // failure.
    for (const char *file : {"cells.xls", "cells-mini.xls"}) {
        SCOPED_TRACE(file);
        const auto sheets = readXls(QStringLiteral(TVN_TEST_DATA_DIR "/") + QLatin1String(file));
        ASSERT_EQ(sheets.size(), 2u);
        EXPECT_EQ(sheets[0].name, "cells");
        EXPECT_EQ(sheets[1].name, "second");
        const Frame &f = sheets[0].frame;
        ASSERT_TRUE(sheets[0].error.isEmpty()) << sheets[0].error.toStdString();
        EXPECT_EQ(f.columnLabels(), (QVariantList{"n", "flag", "err", "when", "text"}));
        EXPECT_EQ(f.dtypeNames(), (QStringList{"float64", "bool", "object", "datetime64[ns]", "object"}));
        EXPECT_EQ(f.at(0, 1).toBool(), false);
        EXPECT_EQ(f.at(1, 1).toBool(), true);
        EXPECT_EQ(f.at(0, 2).toString(), "#DIV/0!");
        EXPECT_EQ(f.at(1, 2).toString(), "#REF!");
        EXPECT_EQ(f.at(2, 2).toString(), "");
        EXPECT_EQ(f.at(2, 3).toDateTime(), QDateTime(QDate(2024, 1, 3), QTime(8, 15), QTimeZone::utc()));
        EXPECT_EQ(sheets[1].frame.columnLabels(), QVariantList{"x"});
    }
    for (const char *name : {"damaged-format.xls", "damaged-dimension.xls", "damaged-dirname.xls"})
        EXPECT_THROW(readXls(QStringLiteral(TVN_TEST_DATA_DIR "/") + QLatin1String(name)), FormatError) << name;
}

namespace {

// Doubles of every magnitude from random bits, with the values at the edges of the format.
std::vector<double> awkwardDoubles()
{
    // The fixed seed gives the same values on every run, so a failing row can be found again.
    std::mt19937_64 bits(114);
    std::vector<double> x = {
        0.1 + 0.2,          1.0 / 3, DBL_MAX, -DBL_MAX, DBL_MIN, 4.9406564584124654e-324, -0.0, 0.30000000000000004,
        123456789.12345679, 1e300,   2.5};
    while (x.size() < 10000) {
        const std::uint64_t b = bits();
        double d;
        std::memcpy(&d, &b, sizeof d);
        // Random bits can also form infinities and NaNs, which are dropped here; the loop draws on
        // until there are 10000 values, the 11 chosen ones included.
        if (std::isfinite(d))
            x.push_back(d);
    }
    return x;
}

// Comparing bits tells -0.0 from 0.0, which == treats as equal, and shows a change in the last
// digit.
std::uint64_t bitsOf(double d)
{
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// If to_excel throws, commit is not reached; the tests of failing exports rely on this to find no
// new file and the old one unchanged.
void exportSheet(const Sheetgrid &sheet, const QString &path)
{
    h5::ExcelFile book(path);
    sheet.to_excel(book.writer());
    book.commit();
}

// Doubles hold every whole number up to 2^53 = 9007199254740992, but not 2^53 + 1. The list has
// values on both sides of that limit, the two extremes of the type and an ordinary number.
const qint64 kBigInts[] = {std::numeric_limits<qint64>::max(),
                           std::numeric_limits<qint64>::min(),
                           (1LL << 53) + 1,
                           -((1LL << 53) + 1),
                           1LL << 53,
                           42};

}  // namespace

// What an exported workbook holds reads back as the sheet holds it: doubles that need all 17
// digits, the largest and the smallest ones, a negative zero; integers beyond 2^53 as their digits;
// dates with their milliseconds.
TEST(ExcelExport, EveryValueReadsBackAsTheSheetHoldsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("exact.xlsx");
    const std::vector<double> x = awkwardDoubles();
    // The columns of a frame have to be equally long, so rows without a date of their own are
    // filled with the missing-time value.
    std::vector<int64_t> when(x.size(), Column::kNaT);
    when[0] = 1714997045250000000;  // 2024-05-06 12:04:05.250 UTC
    when[1] = 0;
    std::vector<int64_t> ints(x.size(), 7);
    // The six special integers take the first rows; the remaining rows keep 7.
    std::copy(std::begin(kBigInts), std::end(kBigInts), ints.begin());
    Sheetgrid sheet(SheetData(Frame({Column::fromDoubles(x), Column::fromInt64(ints), Column::fromDateTimes(when)},
                                    QVariantList{"x", "n", "when"})));
    sheet.setSheetname("exact");
    exportSheet(sheet, path);

    const std::vector<ExcelSheet> back = readXlsx(path);
    ASSERT_EQ(back.size(), 1u);
    ASSERT_TRUE(back[0].error.isEmpty()) << back[0].error.toStdString();
    const Frame &f = back[0].frame;
    ASSERT_EQ(f.rowCount(), qsizetype(x.size()));
    int changed = 0;
    // The counter rises just when the bits differ, and details are printed for the first four rows
    // only, so a general failure does not flood the log. The check after the loop reports the
    // total.
    for (std::size_t r = 0; r < x.size(); ++r)
        if (bitsOf(f.at(qsizetype(r), 0).toDouble()) != bitsOf(x[r]) && ++changed < 5)
            ADD_FAILURE() << "row " << r << ": " << x[r] << " came back as " << f.at(qsizetype(r), 0).toDouble();
    EXPECT_EQ(changed, 0);
    for (std::size_t r = 0; r < std::size(kBigInts); ++r) {
        const QVariant v = f.at(qsizetype(r), 1);
        const qint64 n = kBigInts[r];
        // The minimum is tested first because its absolute value does not fit the type and llabs
        // would overflow. Up to 2^53 the cell is compared as a number, beyond it as text with
        // every digit.
        if (n != std::numeric_limits<qint64>::min() && std::llabs(n) <= (1LL << 53))
            EXPECT_EQ(v.toDouble(), double(n)) << r;
        else
            EXPECT_EQ(v.toString(), QString::number(kBigInts[r])) << r;
    }
    EXPECT_EQ(f.at(0, 2).toDateTime(), QDateTime::fromMSecsSinceEpoch(1714997045250, QTimeZone::utc()));
    EXPECT_EQ(f.at(1, 2).toDateTime(), QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
}

// A value the format cannot hold fails the export by its place and leaves no file: a NUL in a text
// or in a column name (the writer would cut the text there), a date before 1900 (it would become
// a bare time of day).
TEST(ExcelExport, WhatExcelCannotHoldIsRefusedByName)
{
    QTemporaryDir dir;
    const QDateTime early(QDate(1850, 3, 1), QTime(12, 0), QTimeZone::utc());
    // place is the position as seen in Excel, counted from 1 with the header as row 1. The second
    // text of the first case is therefore in row 3, and the early date, the first value of the
    // second column, in row 2, column 2.
    struct Case {
        const char *name;
        Frame frame;
        const char *place;
    };
    const Case cases[] = {
        {"NUL in a text", Frame({Column::fromStrings({"ok", QString("a") + QChar(0) + "b"})}, QVariantList{"t"}),
         "row 3, column 1"},
        {"NUL in a name", Frame({Column::fromDoubles({1.0})}, QVariantList{QString("x") + QChar(0) + "y"}),
         "row 1, column 1"},
        {"before 1900",
         Frame({Column::fromDoubles({1.0}), Column::fromDateTimes({early.toMSecsSinceEpoch() * 1000000})},
               QVariantList{"x", "when"}),
         "row 2, column 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("refused.xlsx");
        Sheetgrid sheet{SheetData(c.frame)};
        sheet.setSheetname("runs");
        try {
            exportSheet(sheet, path);
            // Reached when no exception was thrown, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "exported";
        } catch (const ValueError &e) {
            EXPECT_TRUE(e.message().contains(c.place)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("'runs'")) << e.message().toStdString();
        }
        // Hidden files are listed too, so a temporary file left behind by the failed export would
        // also be found.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// pandas reads the same values from the file (its reader turns whole numbers into ints, so a
// negative zero comes back as 0 there).
TEST(ExcelExport, PandasReadsTheValuesAsWritten)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "openpyxl");
    QTemporaryDir dir;
    const QString path = dir.filePath("exact.xlsx");
    const std::vector<double> x = awkwardDoubles();
    std::vector<int64_t> ints(x.size(), 7);
    std::copy(std::begin(kBigInts), std::end(kBigInts), ints.begin());
    Sheetgrid sheet(SheetData(Frame({Column::fromDoubles(x), Column::fromInt64(ints)}, QVariantList{"x", "n"})));
    exportSheet(sheet, path);
    // repr prints enough digits to give back the same double, so no precision is lost on the way
    // through the text output.
    const auto res = runPython("import sys, pandas as pd\n"
                               "df = pd.read_excel(sys.argv[1])\n"
                               "for v in df['x']: print(repr(float(v)))\n"
                               "for v in df['n'][:6]: print(str(v))\n",
                               {path});
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    const QStringList lines = res.out.split('\n', Qt::SkipEmptyParts);
    // One line per double comes first, then the six integers, which is why the last loop starts at
    // x.size().
    ASSERT_EQ(lines.size(), qsizetype(x.size() + 6));
    int changed = 0;
    for (std::size_t r = 0; r < x.size(); ++r) {
        const double got = std::strtod(lines[qsizetype(r)].toLatin1().constData(), nullptr);
        // A zero of either sign is accepted where zero was written; other values must match in
        // every bit.
        if ((x[r] == 0 ? got != 0 : bitsOf(got) != bitsOf(x[r])) && ++changed < 5)
            ADD_FAILURE() << "row " << r << ": " << x[r] << " read by pandas as " << lines[qsizetype(r)].toStdString();
    }
    EXPECT_EQ(changed, 0);
    for (std::size_t r = 0; r < std::size(kBigInts); ++r)
        EXPECT_EQ(lines[qsizetype(x.size() + r)], QString::number(kBigInts[r])) << r;
}

// An export to a full disk fails naming the disk and leaves the workbook it was to replace whole.
TEST(ExcelExport, AFullDiskKeepsTheOldWorkbook)
{
    tvn::testing::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason.toStdString();
    // The old workbook has to be stored before the disk is filled, as there would be no room for
    // it afterwards.
    ASSERT_TRUE(disk.put("book.xlsx", "old workbook"));
    disk.fill();
    Sheetgrid sheet(SheetData(Frame({Column::fromDoubles(awkwardDoubles())}, QVariantList{"x"})));
    try {
        exportSheet(sheet, disk.filePath("book.xlsx"));
        ADD_FAILURE() << "the export reported success";
    } catch (const IOError &e) {
        EXPECT_TRUE(e.message().contains("the disk mounted at " + disk.path())) << e.message().toStdString();
    }
    QFile old(disk.filePath("book.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old workbook");
    // The listing must show just the filler and the old workbook; hidden files are included, so a
    // partly written temporary file would fail the test.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({".filler", "book.xlsx"}));
}
