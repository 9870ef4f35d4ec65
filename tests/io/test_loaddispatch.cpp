/*
 * Exercises two entry points: DataLoad, which chooses a reader by file extension and returns an
 * item with a message, and DataImport, which turns text tables, Excel workbooks, numpy arrays and
 * stored workbook files into named sheets. The input files are packed by hand, written by a
 * library or produced by a Python script, and live in temporary directories that vanish with the
 * test. An import returns data plus a status that is either a bool or a text, and its skipped()
 * and changed() lists are read after load(). A factory returning a ready table takes the place of
 * the text wizard where only the import is of interest; the real form and wizard are driven
 * through their widgets further down. LogCapture replaces the process-wide Qt message handler and
 * keeps its lists in statics, so only one should be alive at a time.
 */
#include <ctime>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include "base/errors.h"
#include "base/memorylimit.h"
#include "base/pyrepr.h"
#include "core/sheetgrid.h"
#include "io/npyfile.h"
#include "io/texttable.h"
#include "io/zipfile.h"
#include "iodispatch/importwizard.h"
#include "iodispatch/loaddispatch.h"
#include "iotestutil.h"
#include "oracle.h"
#include "stylemargins.h"
#include "tdmswriter.h"

using namespace tvn;
using namespace tvn::io;
using namespace tvn::iodispatch;
using namespace tvn::testing;

namespace {

// Collects what the loaders log.
struct LogCapture {
    // Static because the handler below is a plain function pointer: its lambda can capture nothing
    // and so has no other way to reach the lists. They outlive the object, which is why each
    // constructor clears them.
    static inline QStringList critical, warning;
    QtMessageHandler old;
    LogCapture()
    {
        critical.clear(), warning.clear();
        // While a capture is alive nothing is passed on to the previous handler, so messages of
        // other categories, and those that are neither critical nor warning, are dropped instead
        // of printed.
        old = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &ctx, const QString &msg) {
            if (QLatin1String(ctx.category) != QLatin1String("tarvena.fileio.loaddispatch"))
                return;
            if (t == QtCriticalMsg)
                critical << msg;
            else if (t == QtWarningMsg)
                warning << msg;
        });
    }
    // Puts back the handler found at construction. Nested captures would have to end in reverse
    // order, or an older handler would be reinstalled too early.
    ~LogCapture() { qInstallMessageHandler(old); }
};

// Builds a recording image in memory: 96 header bytes, zero but for two integers, then one pair of
// 32-bit floats per sample. Pair k starts at 96 + 8k, so k = 3 puts 3 at byte 120 and -3 at byte
// 124; the opposite signs let a test tell the two channels apart.
QByteArray xdat(int pairs)
{
    QByteArray b(96 + 8 * pairs, '\0');
    putLE<std::int32_t>(b, 12, 2023);
    putLE<std::int32_t>(b, 76, 4);
    for (int k = 0; k < pairs; ++k) {
        putLE<float>(b, 96 + 8 * k, float(k));
        putLE<float>(b, 100 + 8 * k, -float(k));
    }
    return b;
}

// The factory ignores the parent and the path it is called with and returns the prepared answer.
// The answer is captured by value, so a temporary may be passed in; std::nullopt plays the part of
// a cancelled wizard.
WizardFactory fakeWizard(std::optional<Frame> answer)
{
    return [answer](QWidget *, const QString &) { return answer; };
}

// Flattens one row to the text of its cells, so that a whole header row can be compared with a
// QStringList in a single check.
QStringList row(const Frame &t, qsizetype r)
{
    QStringList out;
    for (qsizetype c = 0; c < t.columnCount(); ++c)
        out << t.at(r, c).toString();
    return out;
}

}  // namespace

TEST(LoadDispatch, ExtensionSplit)
{
    // The suffix starts at the last dot of the last path component and keeps its case. Leading
    // dots belong to the name, so \".xdat\" and \"..\" have no suffix while \"a/..b.c\" has
    // \".c\"; a dot in a folder name does not count, and a trailing dot is a suffix by itself.
    const std::vector<std::pair<QString, QString>> cases = {{"trace.xdat", ".xdat"},
                                                            {"trace.XDAT", ".XDAT"},
                                                            {"run.backup.dat", ".dat"},
                                                            {"nodot", ""},
                                                            {".xdat", ""},
                                                            {"..", ""},
                                                            {"folder.d/recording", ""},
                                                            {"a/..b.c", ".c"},
                                                            {"a/b.", "."},
                                                            {"/x/.hidden.tdms", ".tdms"}};
    for (const auto &[path, suffix] : cases)
        EXPECT_EQ(splitextSuffix(path), suffix) << path.toStdString();
}

TEST(LoadDispatch, ReadsByExactExtensionAndReportsFailures)
{
    // One directory and one log capture serve the whole test, so the counts of logged messages
    // below add up over all the loads before them.
    QTemporaryDir dir;
    writeFile(dir, "trace.xdat", xdat(10));
    LogCapture log;
    const LoadResult ok = DataLoad(dir.filePath("trace.xdat")).read();
    ASSERT_TRUE(ok.ok);
    EXPECT_EQ(ok.message, "File Load success");
    const auto rec = std::get<std::shared_ptr<TvnSamData>>(ok.item);
    EXPECT_EQ(rec->sweeps(), QStringList{"sweep0"});
    const TracestoreSweep &s = rec->sweep("sweep0");
    EXPECT_EQ(s.channels(), (QStringList{"Current", "Voltage"}));
    // The second float of each pair lands in \"Voltage\": sample 3 was written as -3. The
    // comparison is exact because small whole numbers survive the 32-bit storage unchanged.
    EXPECT_EQ(s["Voltage"].data()[3], -3.0);
    EXPECT_EQ(s["Voltage"].data().type(), DType::Float32);
    EXPECT_EQ(s["Current"].fs(), 250000);
    EXPECT_EQ(rec->filename().toString(), dir.filePath("trace.xdat"));

    // The content is what loaded fine a moment ago, so a refusal can come from the name alone. The
    // extension is compared with its case, and \".xdat\" counts as a name without extension.
    for (const QString name : {"trace.XDAT", "trace.Xdat", "image.Spe", "nodot", ".xdat"}) {
        writeFile(dir, name, xdat(2));
        const LoadResult r = DataLoad(dir.filePath(name)).read();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Not supportted data file format");
        EXPECT_TRUE(std::holds_alternative<std::monostate>(r.item));
    }
    // An unsupported format is an answer, not an error: it is reported in the message but not
    // logged as critical.
    EXPECT_TRUE(log.critical.isEmpty());

    // A file that cannot be read is reported twice, in the log and in the result, with the same
    // text; the result merely puts \"error:\" in front.
    const LoadResult missing = DataLoad(dir.filePath("x.xdat")).read();
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.startsWith("error:No such file"));
    // ASSERT and not EXPECT, since the next line indexes the list and must not run when it is
    // empty.
    ASSERT_EQ(log.critical.size(), 1);
    EXPECT_EQ(QStringLiteral("error:") + log.critical[0], missing.message);

    // The segment describes the root object alone and carries no channel data, so the file is well
    // formed yet has nothing to show.
    writeFile(dir, "empty.tdms", tdmsSegment(kMeta | kNewList, {{"/", TdmsObj::NoData, 0, 0, 0, {}}}, {}));
    EXPECT_EQ(DataLoad(dir.filePath("empty.tdms")).read().message, "error:Not data exist in this file!");

    // Only the last extension decides, so \"run.backup.dat\" is read as \".dat\". Its 40 bytes
    // become 10 samples of four bytes each.
    writeFile(dir, "run.backup.dat", QByteArray(40, '\0'));
    const LoadResult dat = DataLoad(dir.filePath("run.backup.dat")).read();
    ASSERT_TRUE(dat.ok);
    // The channel is reached through the item that dat holds, so dat has to stay in scope while ch
    // is in use.
    const auto &ch = std::get<std::shared_ptr<TvnSamData>>(dat.item)->sweep("sweep0")["Current"];
    EXPECT_EQ(ch.fs(), 500000);
    EXPECT_EQ(ch.unit().toString(), "pA");
    EXPECT_EQ(ch.size(), 10u);

    // Two reads give two independent items.
    const LoadResult again = DataLoad(dir.filePath("trace.xdat")).read();
    // Comparing the pointers is meaningful only because rec still keeps the first item alive; a
    // freed address could be handed out again.
    EXPECT_NE(std::get<std::shared_ptr<TvnSamData>>(again.item), rec);
}

// A recording bigger than memory and swap is refused by name before anything is allocated, not
// left to fail inside the allocator. The file is sparse, so it costs no disk.
TEST(LoadDispatch, ARecordingLargerThanTheMachineIsRefusedWithAMessage)
{
    // Zero means the amount could not be found out. Without it no file size is known to be too
    // large, so the test is skipped instead of guessing one.
    const std::size_t have = tvn::machineMemoryBytes();
    if (have == 0)
        GTEST_SKIP() << "the machine's memory is unknown here";
    QTemporaryDir dir;
    QFile f(dir.filePath("huge.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Rounds down to whole four-byte samples and adds 1024 of them, 4096 bytes, which more than
    // makes up for the at most 3 bytes lost in rounding. With 17179869184 bytes of memory the file
    // gets 17179873280. The length therefore stays a multiple of four, and the refusal is about
    // size and not about a broken sample.
    ASSERT_TRUE(f.resize(qint64((have / 4 + 1024) * 4)));
    f.close();
    // Its lists are not looked at here; while it lives, the message logged for the expected
    // failure stays out of the test output.
    LogCapture log;
    const LoadResult r = DataLoad(f.fileName()).read();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith("error:The ")) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains("more than this machine has")) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains("huge.dat")) << r.message.toStdString();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(r.item));
}

TEST(DataImport, WizardTablesFollowTheSheetRecipe)
{
    QTemporaryDir dir;
    // The file holds just \"x\", so every value checked below must come from the wizard's table
    // and not from the disk. The capital extension still leads to the wizard, unlike in DataLoad,
    // where case matters.
    const QString path = writeFile(dir, "data.CSV", "x");
    // Splitting at \";\" leaves the commas inside the header texts, which is what the label checks
    // below need. The lambda is called on the spot to change a single option and keep the other
    // defaults.
    const Frame table = parseTextTable("a,b;c,averyveryverylongcolumnname\n1;2.5\n3;4\n", [] {
        TextTableOptions o;
        o.otherColumn = ";";
        return o;
    }());
    DataImport imp(path, nullptr, fakeWizard(table));
    const ImportResult r = imp.load();
    // The status is a variant: a bool when the import succeeded or was cancelled, a text when it
    // failed. The kind is checked first because std::get throws on the wrong one.
    ASSERT_TRUE(std::holds_alternative<bool>(r.status));
    EXPECT_TRUE(std::get<bool>(r.status));
    ASSERT_TRUE(r.data);
    EXPECT_EQ(r.data->datalist(), QStringList{"Sheet1"});
    const Sheetgrid &sheet = *r.data->at("Sheet1");
    // The columns are relabelled with letters, and the original headers move to row 0 of htinfo,
    // checked next.
    EXPECT_EQ(sheet.data().columnLabels(), (QVariantList{"A", "B"}));
    // Commas are removed from a header and the rest is cut to 20 characters:
    // \"c,averyveryverylongcolumnname\" becomes \"caveryveryverylongco\".
    EXPECT_EQ(row(sheet.htinfo(), 0), (QStringList{"ab", "caveryveryverylongco"}));
    EXPECT_EQ(row(sheet.htinfo(), 1), (QStringList{"None", "None"}));
    EXPECT_EQ(row(sheet.htinfo(), 2), (QStringList{"", ""}));
    // Row 3 names the type of each column. 2.5 beside 4 makes the second column float64, while 1
    // and 3 stay int64.
    EXPECT_EQ(row(sheet.htinfo(), 3), (QStringList{"int64", "float64"}));
    EXPECT_EQ(sheet.attrinfo().value("model").toString(), "customized");
    EXPECT_EQ(sheet.attrinfo().value("filename").toString(), path);
    EXPECT_EQ(sheet.attrinfo().value("comments").toString(), path);
    EXPECT_EQ(sheet.attrinfo().value("range").toInt(), 0);

    // Cancelling is told apart from failing by the kind of status: false without any text, so a
    // caller has no error to show.
    const ImportResult cancelled = DataImport(path, nullptr, fakeWizard(std::nullopt)).load();
    EXPECT_FALSE(cancelled.data);
    EXPECT_EQ(std::get<bool>(cancelled.status), false);

    // A header-only table imports nothing and says so.
    const ImportResult empty = DataImport(path, nullptr, fakeWizard(parseTextTable("a,b\n", {}))).load();
    EXPECT_FALSE(empty.data);
    EXPECT_EQ(std::get<QString>(empty.status), path + ": no data");
}

TEST(DataImport, ExcelSheetsInOrderEmptyOnesSkipped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    for (const char *name : {"raw", "empty", "fit", "notes"}) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, name);
        // The sheet exists in the workbook but gets no cells, which makes it the one to be
        // skipped.
        if (QLatin1String(name) == QLatin1String("empty"))
            continue;
        worksheet_write_string(ws, 0, 0, "x,1", nullptr);
        worksheet_write_string(ws, 0, 1, "y", nullptr);
        worksheet_write_number(ws, 1, 0, 1, nullptr);
        worksheet_write_string(ws, 1, 1, "t", nullptr);
        // Column 1 of this row is left unwritten on purpose, to give the text column a missing
        // cell.
        worksheet_write_number(ws, 2, 0, 2, nullptr);
    }
    // Closing writes the file and frees the workbook with its sheets, so none of the lxw pointers
    // may be used afterwards, and the file cannot be read before.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    LogCapture log;
    DataImport imp(path);
    const ImportResult r = imp.load();
    ASSERT_TRUE(r.data);
    EXPECT_EQ(r.data->datalist(), (QStringList{"raw", "fit", "notes"})) << "sheets keep their names";
    const Sheetgrid &fit = *r.data->at("fit");
    // With several sheets in one file the comment carries the sheet name before the path, so each
    // sheet still tells where it came from.
    EXPECT_EQ(fit.attrinfo().value("comments").toString(), "fit_" + path);
    EXPECT_EQ(row(fit.htinfo(), 0), (QStringList{"x1", "y"}));
    EXPECT_EQ(row(fit.htinfo(), 3), (QStringList{"int64", "object"}));  // the empty cell is text
    EXPECT_EQ(imp.skipped(), QStringList{"empty (empty)"});
    // One warning is logged for the load, and it names the skipped sheet.
    ASSERT_EQ(log.warning.size(), 1);
    EXPECT_TRUE(log.warning[0].contains("empty (empty)"));

    // A sheet of a header row alone holds no data: a workbook of only such a sheet imports nothing.
    const QString headerOnly = dir.filePath("header.xlsx");
    lxw_workbook *hb = workbook_new(headerOnly.toUtf8().constData());
    lxw_worksheet *hs = workbook_add_worksheet(hb, "names");
    worksheet_write_string(hs, 0, 0, "time", nullptr);
    worksheet_write_string(hs, 0, 1, "current", nullptr);
    ASSERT_EQ(workbook_close(hb), LXW_NO_ERROR);
    DataImport none(headerOnly);
    const ImportResult nothing = none.load();
    EXPECT_FALSE(nothing.data);
    // The status says only that there was no data; the reason for each sheet is found in
    // skipped().
    EXPECT_EQ(std::get<QString>(nothing.status), headerOnly + ": no data");
    EXPECT_EQ(none.skipped(), QStringList{"names (a header row without data)"});
}

TEST(DataImport, ExcelSheetNamesAreKeptWhereTheFormatsAllowThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("names.xlsx");
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    // A comma would split a sheet's address; such a name falls back to a generated one.
    const char *names[] = {"数据 1", "emoji😀", "with space", "a,b"};
    for (const char *name : names) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, name);
        worksheet_write_string(ws, 0, 0, "x", nullptr);
        worksheet_write_number(ws, 1, 0, 1, nullptr);
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    const ImportResult r = DataImport(path).load();
    ASSERT_TRUE(r.data);
    // The generated name is \"Sheet1\" although the sheet is the fourth of the workbook: the
    // number does not follow the position. The order of the sheets is kept.
    EXPECT_EQ(r.data->datalist(),
              (QStringList{QString::fromUtf8("数据 1"), QString::fromUtf8("emoji😀"), "with space", "Sheet1"}));
    EXPECT_EQ(r.data->at("with space")->sheetname(), "with space");
}

// The reference writer of the old binary workbook format: numbers, texts, dates and times,
// booleans and error values, a numeric header, a gap, an empty sheet and a header-only sheet.
TEST(DataImport, XlsWorkbookOfTheReferenceWriter)
{
    TVN_REQUIRE_PYTHON_MODULES("xlwt");
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xls");
    // The script receives the path as sys.argv[1]. Each column of \"raw\" covers one case:
    // \"gaps\" has no cell for r = 1, \"name\" appears twice as a header, one header is the number
    // 7, and \"err\" mixes two error cells, one set by text and one by code, with the number 5.
    const PythonResult py = runPython(R"PY(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding="utf-8")
date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
stamp = xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS")
raw = wb.add_sheet("raw")
for c, h in enumerate(["time, s", "name", "gaps", "flag", "when", "stamp", "name", 7, "err"]):
    raw.write(0, c, h)
for r in range(3):
    raw.write(r + 1, 0, [0.5, 1.0, 2.25][r])
    raw.write(r + 1, 1, "s%d \u00b5" % r)
    if r != 1:
        raw.write(r + 1, 2, r)
    raw.write(r + 1, 3, bool(r % 2))
    raw.write(r + 1, 4, datetime.date(2024, 3, 9 + r), date)
    raw.write(r + 1, 5, datetime.datetime(2024, 3, 9, 12 + r, 30, 15), stamp)
    raw.write(r + 1, 6, 10 * r)
    raw.write(r + 1, 7, [1.5, -3, 4e-3][r])
raw.row(1).set_cell_error(8, "#DIV/0!")
raw.row(2).set_cell_error(8, 0x2A)
raw.write(3, 8, 5)
wb.add_sheet("empty")
fit = wb.add_sheet("fit")
fit.write(0, 0, "k")
for r in range(1, 5):
    fit.write(r, 0, r * 3)
wb.add_sheet("notes").write(0, 0, "only a header")
wb.save(sys.argv[1])
)PY",
                                      {path});
    // Stops here with Python's own error text; otherwise a failed script would show up as a
    // puzzling import failure.
    ASSERT_TRUE(py.ok()) << py.err.toStdString();

    // Read away from UTC: times without a zone must not move with the local one.
    const QByteArray tz = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    // The C library keeps its own idea of the zone and takes up the changed variable only when
    // told to.
    tzset();
    LogCapture log;
    DataImport imp(path);
    const ImportResult r = imp.load();
    // Restored before the first ASSERT, because a failed one returns from the test at once and
    // would leave the wrong zone to the tests that follow.
    tz.isNull() ? qunsetenv("TZ") : qputenv("TZ", tz);
    tzset();
    ASSERT_TRUE(r.data) << std::get<QString>(r.status).toStdString();
    EXPECT_EQ(std::get<bool>(r.status), true);
    EXPECT_EQ(r.data->datalist(), (QStringList{"raw", "fit"}));
    EXPECT_EQ(imp.skipped(), (QStringList{"empty (empty)", "notes (a header row without data)"}));
    // Two sheets were skipped, yet a single warning covers both.
    ASSERT_EQ(log.warning.size(), 1);
    EXPECT_TRUE(log.critical.isEmpty());

    const Sheetgrid &raw = *r.data->at("raw");
    EXPECT_EQ(raw.attrinfo().value("comments").toString(), "raw_" + path);
    // The comma in \"time, s\" is dropped, the second \"name\" gets \".1\" to stay distinct, and
    // the numeric header 7 becomes the text \"7\".
    EXPECT_EQ(row(raw.htinfo(), 0),
              (QStringList{"time s", "name", "gaps", "flag", "when", "stamp", "name.1", "7", "err"}));
    // The types follow the cells: 0, 10, 20 are whole and give int64, while 1.5, -3, 0.004 give
    // float64. The missing cell in \"gaps\" and the error texts in \"err\" turn those columns into
    // object.
    EXPECT_EQ(row(raw.htinfo(), 3), (QStringList{"float64", "object", "object", "bool", "datetime64[ns]",
                                                 "datetime64[ns]", "int64", "float64", "object"}));
    const Frame &f = raw.data();
    EXPECT_EQ(f.rowCount(), 3);
    EXPECT_EQ(f.at(2, 0).toDouble(), 2.25);
    EXPECT_EQ(f.at(1, 1).toString(), QString::fromUtf8("s1 µ"));
    EXPECT_EQ(f.at(1, 2).toString(), "");  // the gap is the empty text
    // An object column keeps the kind of each cell: beside the empty text the 2 is still a number.
    EXPECT_EQ(f.at(2, 2).toLongLong(), 2);
    EXPECT_EQ(f.at(0, 3).toBool(), false);
    EXPECT_EQ(f.at(1, 3).toBool(), true);
    // Row 2 was written as day 9 + 2 at midnight. New York lies behind UTC, so a conversion
    // through local time would show up as a shift of several hours.
    EXPECT_EQ(f.at(2, 4).toDateTime(), QDateTime(QDate(2024, 3, 11), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(f.at(1, 5).toDateTime(), QDateTime(QDate(2024, 3, 9), QTime(13, 30, 15), QTimeZone::utc()));
    EXPECT_EQ(f.at(2, 6).toLongLong(), 20);
    EXPECT_EQ(f.at(2, 7).toDouble(), 4e-3);
    EXPECT_EQ(f.at(0, 8).toString(), "#DIV/0!");  // error values read as their text, not as the number 1
    EXPECT_EQ(f.at(1, 8).toString(), "#N/A");
    EXPECT_EQ(f.at(2, 8).toLongLong(), 5);

    const Sheetgrid &fit = *r.data->at("fit");
    EXPECT_EQ(fit.attrinfo().value("comments").toString(), "fit_" + path);
    EXPECT_EQ(row(fit.htinfo(), 3), QStringList{"int64"});
    // Data row 3 is sheet row 4, as the header takes row 0: 4 * 3 = 12.
    EXPECT_EQ(fit.data().at(3, 0).toLongLong(), 12);
}

TEST(DataImport, ArraysBecomeSheets)
{
    QTemporaryDir dir;
    std::vector<double> v(100);
    for (int i = 0; i < 100; ++i)
        v[std::size_t(i)] = i * 0.5;
    // A one-dimensional array becomes a single column, so 100 values give 100 rows; the last is 99
    // * 0.5 = 49.5.
    writeNpy(dir.filePath("one.npy"), v.data(), {100});
    const ImportResult one = DataImport(dir.filePath("one.npy")).load();
    ASSERT_TRUE(one.data);
    const Sheetgrid &s = *one.data->at("Sheet1");
    EXPECT_EQ(s.data().shape(), (std::pair<qsizetype, qsizetype>{100, 1}));
    EXPECT_EQ(row(s.htinfo(), 0), QStringList{"A"});
    EXPECT_EQ(row(s.htinfo(), 3), QStringList{"float64"});
    EXPECT_EQ(s.data().at(99, 0).toDouble(), 49.5);

    // The same 100 values as 2 x 5 x 10, so the refusal is due to the number of dimensions alone.
    writeNpy(dir.filePath("cube.npy"), v.data(), {2, 5, 10});
    const ImportResult cube = DataImport(dir.filePath("cube.npy")).load();
    EXPECT_FALSE(cube.data);
    EXPECT_TRUE(std::get<QString>(cube.status).contains("2-d"));

    // Placed after the checks that need no Python, so those have already run when this requirement
    // is tested.
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    // '1st' is passed through a dictionary because it is not a valid Python identifier and could
    // not be written as a keyword argument. The object array has to be saved with pickling
    // allowed, or numpy itself would refuse it.
    const PythonResult py =
        runPython("import numpy as np, sys\n"
                  "np.savez(sys.argv[1] + '/arr.npz', x=np.arange(30, dtype='i8').reshape(10, 3), **{'1st': "
                  "np.array([True, False])})\n"
                  "np.save(sys.argv[1] + '/obj.npy', np.array([{'a': 1}], dtype=object), allow_pickle=True)\n",
                  {dir.path()});
    ASSERT_TRUE(py.ok()) << py.err.toStdString();
    const ImportResult npz = DataImport(dir.filePath("arr.npz")).load();
    ASSERT_TRUE(npz.data);
    EXPECT_EQ(npz.data->datalist(), (QStringList{"x", "1st"})) << "array names are kept as sheet names";
    const Sheetgrid &x = *npz.data->at("x");
    EXPECT_EQ(row(x.htinfo(), 0), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(row(x.htinfo(), 3), (QStringList{"int64", "int64", "int64"}));
    // The values count up row by row, so the last cell of the 10 x 3 array is 9 * 3 + 2 = 29.
    EXPECT_EQ(x.data().at(9, 2).toLongLong(), 29);
    EXPECT_EQ(npz.data->at("1st")->data().dtypeNames(), QStringList{"bool"});
    const ImportResult obj = DataImport(dir.filePath("obj.npy")).load();
    EXPECT_FALSE(obj.data);
    EXPECT_TRUE(std::get<QString>(obj.status).contains("object arrays"));
}

// Arrays of every kind numpy stores by value become sheets whose cells are what pandas makes of
// them: texts, complex numbers (as Python writes them), dates of any unit, and integers beyond
// 2^53 unchanged. The type row names the type each column holds.
TEST(DataImport, ArraysOfTextsComplexNumbersDatesAndLargeIntegers)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "pandas");
    QTemporaryDir dir;
    // pandas supplies the expected cells, and they travel as texts: a JSON number read as a double
    // would turn 9007199254740993 into 9007199254740992, and NaN has no JSON form. Dates are sent
    // as their count of nanoseconds. The arrays also vary byte order, memory order and item size,
    // which must make no difference to the sheet.
    const PythonResult py = runPython(R"PY(
import json, sys, os
import numpy as np, pandas as pd
d = sys.argv[1]
arrays = {
    'text': np.array([['ab', 'c'], ['数据', '']], dtype='<U2'),
    'bigtext': np.array(['xyz', 'é'], dtype='>U3'),
    'ftext': np.asfortranarray(np.array([['a', 'bb', 'ccc'], ['d', 'ee', 'f']])),
    'bytes': np.array([b'ab', b'\xff', b''], dtype='S2'),
    'complex': np.array([1 + 2j, 0j, complex(-0.0, 1), complex(1.5, -2.25), complex(float('nan'), float('inf')),
                         1e20 + 1e-5j, -3j]),
    'complex64': np.array([[0.1 + 0.2j, 3]], dtype='<c8'),
    'days': np.array(['2024-03-09', 'NaT', '1900-01-01'], dtype='M8[D]'),
    'seconds': np.array([[0, 1709942400], [-1, 86399]], dtype='>M8[s]'),
    'months': np.array(['2024-02', '1969-12', '1970-01'], dtype='M8[M]'),
    'years': np.array(['2001', '1800'], dtype='M8[Y]'),
    'large': np.array([9007199254740993, -9007199254740995, 2**63 - 1], dtype='i8'),
    'u32': np.array([4294967295, 0], dtype='>u4'),
    'f32': np.array([0.1, 2.5], dtype='f4'),
}
out = {}
for name, a in arrays.items():
    np.save(os.path.join(d, name + '.npy'), a)
    df = pd.DataFrame(a)
    cells = []
    for c in df.columns:
        col = df[c]
        if col.dtype.kind == 'M':
            cells.append(['NaT' if pd.isna(v) else str(v.value) for v in col])
        elif col.dtype.kind == 'c':
            cells.append([repr(complex(v)) for v in col])
        elif col.dtype.kind in 'OSU':
            cells.append([v.decode('utf-8') if isinstance(v, bytes) and v != b'\xff' else
                          (v.decode('latin-1') if isinstance(v, bytes) else str(v)) for v in col])
        else:
            cells.append([repr(v.item() if hasattr(v, 'item') else v) for v in col])
    out[name] = cells
np.savez(os.path.join(d, 'mixed.npz'), t=arrays['text'], z=arrays['complex'], when=arrays['days'])
print(json.dumps(out))
)PY",
                                      {dir.path()});
    ASSERT_TRUE(py.ok()) << py.err.toStdString();
    const QJsonObject expected = QJsonDocument::fromJson(py.out.toUtf8()).object();
    // Output that does not parse gives an empty object, and the loop below would then pass without
    // checking anything.
    ASSERT_FALSE(expected.isEmpty()) << py.out.toStdString();
    // Writes a cell the way the script wrote its counterpart, so that both sides can be compared
    // as texts. Complex numbers and texts take the default branch, since both are held as text.
    const auto cellText = [](const Column &col, qsizetype r) -> QString {
        switch (col.dtype()) {
        case DType::DateTime64: {
            // The raw count is compared instead of a QDateTime, which holds milliseconds and would
            // hide an error in the finer digits.
            const std::int64_t ns = col.datetimes()[std::size_t(r)];
            return ns == Column::kNaT ? QStringLiteral("NaT") : QString::number(ns);
        }
        case DType::Int64:
            return QString::number(col.at(r).toLongLong());
        // Uses Python's shortest form that reads back to the same double. The 32-bit 0.1 is
        // widened first, so both sides show 0.10000000149011612.
        case DType::Float64:
            return pyFloatRepr(col.at(r).toDouble());
        default:
            return col.at(r).toString();
        }
    };
    // One type per array, valid for all of its columns. Unsigned 32-bit values go to int64, which
    // holds 4294967295 without loss.
    const QMap<QString, QString> types = {{"text", "object"},
                                          {"bigtext", "object"},
                                          {"ftext", "object"},
                                          {"bytes", "object"},
                                          {"complex", "object"},
                                          {"complex64", "object"},
                                          {"days", "datetime64[ns]"},
                                          {"seconds", "datetime64[ns]"},
                                          {"months", "datetime64[ns]"},
                                          {"years", "datetime64[ns]"},
                                          {"large", "int64"},
                                          {"u32", "int64"},
                                          {"f32", "float64"}};
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // Adds the array's name to any failure below, as the same checks run for every array.
        SCOPED_TRACE(it.key().toStdString());
        const ImportResult r = DataImport(dir.filePath(it.key() + ".npy")).load();
        ASSERT_TRUE(r.data) << std::get<QString>(r.status).toStdString();
        const Sheetgrid &sheet = *r.data->at("Sheet1");
        const Frame &f = sheet.data();
        const QJsonArray columns = it.value().toArray();
        ASSERT_EQ(f.columnCount(), columns.size());
        QStringList typeRow;
        for (qsizetype c = 0; c < f.columnCount(); ++c) {
            const QJsonArray want = columns[c].toArray();
            ASSERT_EQ(f.rowCount(), want.size());
            // The loop variable hides the helper row() inside this loop only; the call after the
            // loops reaches the function again.
            for (qsizetype row = 0; row < f.rowCount(); ++row)
                EXPECT_EQ(cellText(f.column(c), row), want[row].toString()) << "row " << row << " column " << c;
            // Grows by one entry for each column, so the two-column 'text' array expects
            // \"object\" twice.
            typeRow << types.value(it.key());
        }
        // The types are checked in two places, on the columns themselves and in the header row
        // shown to the user, because the two could disagree.
        EXPECT_EQ(sheet.data().dtypeNames(), typeRow);
        EXPECT_EQ(row(sheet.htinfo(), 3), typeRow) << "the type row says what the columns hold";
    }

    const ImportResult npz = DataImport(dir.filePath("mixed.npz")).load();
    ASSERT_TRUE(npz.data) << std::get<QString>(npz.status).toStdString();
    // The sheets follow the order in which the arrays were saved, not the alphabet, which would
    // put \"when\" before \"z\".
    EXPECT_EQ(npz.data->datalist(), (QStringList{"t", "z", "when"}));
    EXPECT_EQ(npz.data->at("t")->data().at(1, 0).toString(), QString::fromUtf8("数据"));
    EXPECT_EQ(npz.data->at("z")->data().at(0, 0).toString(), "(1+2j)");
    EXPECT_EQ(row(npz.data->at("when")->htinfo(), 3), QStringList{"datetime64[ns]"});
}

// Time differences and dates beyond what nanoseconds hold are refused by name, not imported wrong.
// A workbook file whose one sheet is named `name`, which the writer itself would refuse.
QString workbookWithSheetNamed(const QTemporaryDir &dir, const QString &name)
{
    // Works in two steps: the library writes a valid workbook under a harmless name, then the
    // archive is copied entry by entry with the name exchanged. Both file names are fixed, so a
    // second call with the same directory overwrites the first result.
    const QString written = dir.filePath("written.xlsx"), path = dir.filePath("named.xlsx");
    lxw_workbook *wb = workbook_new(written.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "PLACEHOLDER");
    worksheet_write_string(ws, 0, 0, "x", nullptr);
    worksheet_write_number(ws, 1, 0, 1, nullptr);
    // EXPECT and not ASSERT, since a failed ASSERT returns without a value and would not compile
    // in a function returning QString.
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    io::zipfile::Rules rules;
    rules.names = io::zipfile::Names::Paths;
    io::zipfile::Reader in(written, rules);
    io::zipfile::Writer out(path);
    for (std::size_t i = 0; i < in.entries().size(); ++i) {
        QByteArray bytes = in.read(i);
        // The sheet list of a workbook is kept in this entry; the contents of the others are
        // passed on as read. The name is escaped because it lands inside XML, where \"a<b\" has to
        // be written as \"a&lt;b\".
        if (in.entries()[i].name == "xl/workbook.xml")
            bytes.replace("PLACEHOLDER", name.toHtmlEscaped().toUtf8());
        out.addBytes(in.entries()[i].name, bytes);
    }
    out.commit();
    return path;
}

// What an import changes on the way in is said, not done silently: complex numbers become texts,
// a sheet name the formats cannot hold becomes a generated one.
TEST(DataImport, WhatAnImportChangesIsSaid)
{
    QTemporaryDir dir;
    // Real and imaginary parts alternate, so four doubles make the two numbers 1+2j and -0.5+3j,
    // matching the shape {2}.
    const double z[] = {1, 2, -0.5, 3};
    DataImport complex(writeFile(dir, "z.npy", npyImage("<c16", {2}, z, sizeof z)));
    ASSERT_TRUE(complex.load().data);
    // Filled by load(), so it is asked only afterwards. One entry covers the whole array, with its
    // first value as an example.
    ASSERT_EQ(complex.changed().size(), 1);
    EXPECT_TRUE(complex.changed()[0].contains("complex")) << complex.changed()[0].toStdString();
    EXPECT_TRUE(complex.changed()[0].contains("(1+2j)")) << complex.changed()[0].toStdString();

    DataImport named(workbookWithSheetNamed(dir, "a[b]"));
    const ImportResult r = named.load();
    ASSERT_TRUE(r.data);
    EXPECT_EQ(r.data->datalist(), QStringList{"Sheet1"});
    ASSERT_EQ(named.changed().size(), 1);
    EXPECT_TRUE(named.changed()[0].contains("\"a[b]\" is imported as \"Sheet1\"")) << named.changed()[0].toStdString();

    // the same for a workbook file of ours, whose sheet list names what the formats cannot hold
    // beside a name they can
    TvnTbModel book;
    // The two sheets hold different values, so the check of 1.0 below proves that the generated
    // name went to the right one.
    book.insert("a[b]", std::make_shared<Sheetgrid>(SheetData(Frame::fromMatrix(1, 1, std::vector<double>{1}))));
    book.insert("2nd run", std::make_shared<Sheetgrid>(SheetData(Frame::fromMatrix(1, 1, std::vector<double>{2}))));
    DataImport stored(book.savetvntable(dir.filePath("named.tvntb")));
    const ImportResult fromStore = stored.load();
    ASSERT_TRUE(fromStore.data);
    // The replacement takes the place of the old name in the order. \"2nd run\" shows that a
    // leading digit and a space are allowed.
    EXPECT_EQ(fromStore.data->datalist(), (QStringList{"Sheet1", "2nd run"}));
    EXPECT_EQ(fromStore.data->at("Sheet1")->data().at(0, 0).toDouble(), 1.0);
    ASSERT_EQ(stored.changed().size(), 1) << stored.changed().join('\n').toStdString();
    EXPECT_EQ(stored.changed()[0],
              "the sheet \"a[b]\" is imported as \"Sheet1\": a sheet name cannot hold / \\ , : * ? "
              "[ ] \" < > | or control characters");

    // The counterpart: plain floats go in unchanged, so nothing may be reported.
    const double plain[] = {1.5, 2.5};
    DataImport numbers(writeFile(dir, "p.npy", npyImage("<f8", {2}, plain, sizeof plain)));
    ASSERT_TRUE(numbers.load().data);
    EXPECT_TRUE(numbers.changed().isEmpty());
}

TEST(DataImport, ArraysASheetCannotHoldAreRefusedWithTheReason)
{
    QTemporaryDir dir;
    // One eight-byte value serves all four cases; only the declared type differs, so each refusal
    // depends on the type or on what the value means in it.
    const std::int64_t fourHundred = 400;
    const auto npy = [&](const char *descr) { return npyImage(descr, {1}, &fourHundred, 8); };
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {npy("<m8[s]"), "timedelta64"},
        {npy("<M8[Y]"), "Out of bounds nanosecond timestamp"},
        {npy("<M8[10s]"), "unsupported dtype '<M8[10s]'"},
        {npy("|O"), "object arrays"},
    };
    for (const auto &[bytes, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        // Every case overwrites the same file, which works because each import has finished before
        // the next one is written.
        const ImportResult r = DataImport(writeFile(dir, "x.npy", bytes)).load();
        EXPECT_FALSE(r.data);
        EXPECT_TRUE(std::get<QString>(r.status).contains(text)) << std::get<QString>(r.status).toStdString();
    }
}

TEST(TextWizardForm, InitialStateAndButtonGroups)
{
    QWidget host;
    Ui_Form_imwia ui;
    ui.setupUi(&host);
    EXPECT_EQ(host.objectName(), "Form_imwia");
    EXPECT_EQ(host.size(), QSize(446, 531));
    EXPECT_EQ(host.windowTitle(), "Form");
    EXPECT_EQ(ui.tabWidget->currentIndex(), 0);
    EXPECT_EQ(ui.tabWidget->tabText(0), "Raw Text");
    EXPECT_EQ(ui.tabWidget->tabText(1), "Preview");
    EXPECT_FALSE(ui.tabWidget->usesScrollButtons());
    // The two sets of radio buttons start at different places: the third for columns, whose free
    // text field is therefore enabled, and the first for rows, whose field is not.
    EXPECT_TRUE(ui.colrbt3->isChecked());
    EXPECT_TRUE(ui.rowrbt1->isChecked());
    EXPECT_FALSE(ui.colrbt1->isChecked() || ui.colrbt2->isChecked() || ui.rowrbt2->isChecked());
    EXPECT_TRUE(ui.lineEdit_othercol->isEnabled());
    EXPECT_EQ(ui.lineEdit_othercol->text(), ",");
    EXPECT_EQ(ui.lineEdit_othercol->minimumSize(), QSize(30, 0));
    // 16777215 is Qt's largest widget size and means no limit, so only the width is fixed.
    EXPECT_EQ(ui.lineEdit_othercol->maximumSize(), QSize(30, 16777215));
    EXPECT_FALSE(ui.lineEdit_otherrow->isEnabled());
    EXPECT_EQ(ui.lineEdit_otherrow->text(), ";");
    EXPECT_EQ(ui.lineEdit_otherrow->maximumSize(), QSize(30, 25));
    EXPECT_EQ(ui.label->maximumSize(), QSize(16777215, 25));
    for (auto *e : {ui.lineEdit_skiprow, ui.lineEdit_skipfoot, ui.lineEdit_header})
        EXPECT_EQ(e->text(), "0");
    EXPECT_EQ(ui.lineEdit_comma->text(), "#");
    EXPECT_FALSE(ui.checkBox_trans->isChecked());
    EXPECT_TRUE(ui.textEdit->isReadOnly());
    // There is nothing to show until a preview has been made.
    EXPECT_EQ(ui.tableView->model(), nullptr);
    // Being a child of the host, the group is deleted with it; the form struct does not have to do
    // so.
    EXPECT_EQ(ui.buttonGroup->parent(), &host);
    EXPECT_EQ(ui.buttonGroup->buttons().size(), 3);
    EXPECT_EQ(ui.groupBox->title(), "Additional options");
    EXPECT_EQ(ui.widget->minimumHeight(), 200);
    // The options panel keeps the style's margins; the two tab pages and the group box have none.
    EXPECT_EQ(ui.verticalLayout_4->contentsMargins(), tvn::testing::styleLayoutMargins(ui.widget));
    // Without this the check above would also pass in a style that reports no margins, and would
    // then say nothing about the panel.
    EXPECT_NE(ui.verticalLayout_4->contentsMargins(), QMargins());
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QLayout *l : {static_cast<QLayout *>(ui.verticalLayout), static_cast<QLayout *>(ui.verticalLayout_2),
                       static_cast<QLayout *>(ui.verticalLayout_5)})
        EXPECT_EQ(l->contentsMargins(), QMargins()) << l->objectName().toStdString();

    // Choosing another column separator clears the earlier one but leaves the row choice alone,
    // since the two sets are exclusive only within themselves.
    ui.colrbt1->setChecked(true);
    EXPECT_FALSE(ui.colrbt3->isChecked());
    EXPECT_TRUE(ui.rowrbt1->isChecked());
    ui.lineEdit_skiprow->setText("7");
    ui.lineEdit_othercol->setText("|");
    // Sets the texts of the form again, default field contents included, so calling it after the
    // user has typed something discards the input.
    ui.retranslateUi(&host);
    EXPECT_EQ(ui.lineEdit_skiprow->text(), "0");
    EXPECT_EQ(ui.lineEdit_othercol->text(), ",");

    // A widget that already has an object name keeps it; the form's own name is only given to one
    // without.
    QWidget named;
    named.setObjectName("mine");
    Ui_Form_imwia other;
    other.setupUi(&named);
    EXPECT_EQ(named.objectName(), "mine");
}

TEST(TextWizardForm, WizardParsesWithThePageOptions)
{
    QTemporaryDir dir;
    // Six lines, made so that every skip option has something to remove: two lines before the
    // header and one after the data.
    const QString path = writeFile(dir, "t.txt", "# head\nskip me\nu v\n1 2\n3 4\nend\n");
    ImportWizard w(nullptr, path);
    EXPECT_EQ(w.windowTitle(), "Import Text");
    EXPECT_EQ(w.ui.lineEdit_filenpath->text(), path);
    EXPECT_TRUE(w.ui.textEdit->toPlainText().startsWith("# head"));
    // The free separator field is enabled only for the \"other\" choice, so picking this one
    // switches it off.
    w.ui.colrbt2->setChecked(true);
    EXPECT_FALSE(w.ui.lineEdit_othercol->isEnabled());
    w.ui.lineEdit_skiprow->setText("2");
    w.ui.lineEdit_skipfoot->setText("1");
    // Skipping 2 lines at the top and 1 at the end leaves \"u v\" as header and two rows, so the
    // last cell is 4.
    const Frame f = w.parse();
    EXPECT_EQ(f.columnLabels(), (QVariantList{"u", "v"}));
    EXPECT_EQ(f.rowCount(), 2);
    EXPECT_EQ(f.at(1, 1).toLongLong(), 4);
    // Showing the preview page, by its tab as by Next, parses with the current options.
    w.ui.tabWidget->setCurrentIndex(1);
    ASSERT_NE(w.ui.tableView->model(), nullptr);
    EXPECT_EQ(w.ui.tableView->model()->rowCount(), 2);
    // Each header ("u (int64)") fits its column.
    for (int c = 0; c < 2; ++c) {
        const QString text = w.ui.tableView->model()->headerData(c, Qt::Horizontal).toString();
        // The header text includes the type and can be wider than the one-digit cells, so a width
        // fitted to the contents alone would cut it off.
        EXPECT_GE(w.ui.tableView->columnWidth(c), w.ui.tableView->fontMetrics().horizontalAdvance(text)) << c;
    }
    // Going back to the first page gives Next somewhere to go and makes the next preview a fresh
    // parse.
    w.ui.tabWidget->setCurrentIndex(0);
    // Now the line \"end\" counts as data, so three rows in the preview prove that the changed
    // option was read again.
    w.ui.lineEdit_skipfoot->setText("0");
    w.ui.pbt_next->click();
    EXPECT_EQ(w.ui.tabWidget->currentIndex(), 1);
    EXPECT_EQ(w.ui.tableView->model()->rowCount(), 3);
    EXPECT_TRUE(w.preview());
    w.ui.lineEdit_header->setText("x");
    // A field that is not a number makes options() throw, while preview() turns the same fault
    // into false, so a button click does not end in an exception.
    EXPECT_THROW(w.options(), ValueError);
    EXPECT_FALSE(w.preview());
}

TEST(DataImport, WorkbookFilesRoundTrip)
{
    QTemporaryDir dir;
    TvnTbModel wb;
    // The first sheet is given a name and the second leaves it to the book, so both kinds have to
    // survive the trip.
    wb.newsheetwithdata(SheetData(Frame::fromMatrix(2, 2, std::vector<double>{1, 2, 3, 4})), {}, QStringLiteral("fit"));
    wb.newsheetwithdata(SheetData(Frame::fromMatrix(1, 1, std::vector<double>{9})));
    const QString path = wb.savetvntable(dir.filePath("book.tvntb"));
    const ImportResult r = DataImport(path).load();
    ASSERT_TRUE(r.data) << std::get<QString>(r.status).toStdString();
    // Compared with the book itself, so the test does not depend on how a generated name looks.
    EXPECT_EQ(r.data->datalist(), wb.datalist());
    EXPECT_EQ(r.data->at("fit")->data().at(1, 1).toDouble(), 4.0);
    // A damaged file must come back as a status text with no data; an exception leaving load()
    // would fail the test.
    const ImportResult bad = DataImport(writeFile(dir, "bad.tvntb", "not hdf5")).load();
    EXPECT_FALSE(bad.data);
    EXPECT_TRUE(std::holds_alternative<QString>(bad.status));
}
