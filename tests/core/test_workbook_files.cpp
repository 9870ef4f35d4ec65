/*
 * Writes workbooks to table files, folder stores, CSV, Excel and MATLAB files and checks what
 * comes back, both here and in Python. Helpers build sample workbooks, a test saves one, and
 * expectSameWorkbook compares the reopened copy sheet by sheet, while layout checks open the
 * stored nodes directly. A store is filled by its save calls, then committed, and only then opened
 * for reading. Sheets can be written by two paths, so several tests save the same workbook both
 * ways and compare the results. Failure tests save over an existing file and check that its bytes
 * stay.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include "base/pyrepr.h"
#include "core/fitarray.h"
#include "core/workbook.h"
#include "filesizelimit.h"
#include "h5/excelfile.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "oracle.h"
#include "smalldisk.h"

using namespace tvn;

namespace {

// The header is left at its default, so the labels also become the names in the sheet's header
// table. One label per column is needed, and the columns are moved into the frame.
std::shared_ptr<Sheetgrid> makeSheet(std::vector<Column> cols, const QVariantList &labels, const Dict &attr = {})
{
    return std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), labels)), HeaderData(), attr);
}

// Two sheets: one with numbers, text (Chinese, None, NaN) and fit data, one small integer sheet.
std::shared_ptr<TvnTbModel> sampleWorkbook()
{
    auto wb = std::make_shared<TvnTbModel>();
    Dict attr;
    attr.insert("filename", QString::fromUtf8("C:/数据/run1.dat"));
    attr.insert("model", "ADEPT");
    // The text column holds a string, an empty value and a NaN side by side. The three must stay
    // distinct on the way through a file, since pandas tells None from NaN in an object column.
    auto s1 = makeSheet({Column::fromDoubles({1.5, std::nan(""), 3.0}),
                         Column::fromObjects({QString::fromUtf8("中文"), QVariant(), std::nan("")}),
                         Column::fromInt64({1, 2, 3})},
                        {"Current", "Label", "Count"}, attr);
    // The matrix is filled row by row, so the rows are 1, 2, 3 and 4, 5, 6. The pandas test below
    // expects exactly these lists, so a change here must be made there too.
    s1->fitdata = FitArray::fromFrame(Frame::fromMatrix(2, 3, std::vector<double>{1, 2, 3, 4, 5, 6}));
    wb->addsheet(QString("Sheet1"), s1);
    // This sheet has no fit data, which lets the tests check that no fitdata node is written for
    // it.
    wb->addsheet(QString("result"), makeSheet({Column::fromBools({1, 0})}, {"ok"}));
    wb->appendlog(QString::fromUtf8("opened 数据"));
    return wb;
}

void expectSameWorkbook(const TvnTbModel &got, const TvnTbModel &want)
{
    // The names must match before the loop, because it dereferences the sheet looked up under each
    // expected name. A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(got.datalist(), want.datalist());
    EXPECT_EQ(got.tvnlog, want.tvnlog);
    for (const QString &s : want.datalist()) {
        SCOPED_TRACE(s.toStdString());
        const Sheetgrid &a = *got.value(s), &b = *want.value(s);
        EXPECT_EQ(a.sheetname(), s);
        EXPECT_TRUE(a.data().equals(b.data())) << a.data().toString().toStdString();
        EXPECT_TRUE(a.htinfo().equals(b.htinfo())) << a.htinfo().toString().toStdString();
        EXPECT_TRUE(a.attrinfo() == b.attrinfo());
        // Both sides must agree on having fit data before either is dereferenced; a sheet without
        // it on both sides counts as equal.
        ASSERT_EQ(a.fitdata.has_value(), b.fitdata.has_value());
        if (b.fitdata) {
            EXPECT_TRUE(a.fitdata->equals(*b.fitdata)) << a.fitdata->toFrame().toString().toStdString();
        }
    }
}

}  // namespace

TEST(WorkbookFiles, TableFileRoundTripAndLayout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("book.tvntb");
    auto wb = sampleWorkbook();
    EXPECT_EQ(wb->savetvntable(path), path);
    auto back = TvnTbModel::readtvntable(path);
    expectSameWorkbook(*back, *wb);
    // After reading, the last sheet of the list is in view, as if the sheets had been added one
    // after another.
    EXPECT_EQ(back->currentdataindex(), QString("result"));

    // A round trip alone would also pass if writer and reader shared the same mistake, so the
    // nodes and attributes are checked by opening the file directly.
    h5::File f = h5::File::openRead(path);
    h5::Group root = f.root();
    EXPECT_EQ(h5::readAttribute(root.id(), "version").toStr(), wb->version);
    EXPECT_EQ(root.openGroup("Sheet1").children(), (QStringList{"df", "dfinfo", "fitdata"}));
    EXPECT_EQ(root.openGroup("result").children(), (QStringList{"df", "dfinfo"}));
    // The sheet's attributes are stored once, on the data node; the header table carries none.
    EXPECT_TRUE(h5::hasAttribute(h5::openKey(root, "Sheet1/df").id(), "metadata"));
    EXPECT_FALSE(h5::hasAttribute(h5::openKey(root, "Sheet1/dfinfo").id(), "metadata"));
}

// Small sheets of every column kind and row labels, an empty one and one of a name longer than
// 255 bytes: what our own encoder writes whole.
std::shared_ptr<TvnTbModel> smallSheetsWorkbook()
{
    auto wb = std::make_shared<TvnTbModel>();
    Dict attr;
    attr.insert("fs", 250.0);
    attr.insert("InitialTime", 0.0);
    // Twelve rounds of two sheets and the two added after the loop make 26. The pandas script that
    // compares encoded sheets expects that number, so adding a sheet here means changing it there.
    for (int i = 0; i < 12; ++i) {
        // The columns include the awkward values of their kinds: NaN and negative zero among
        // floats, the lowest int64 (NaT to pandas) among times, code -1 for no category, and an
        // empty value among objects.
        wb->addsheet(QString::fromUtf8("数据 %1").arg(i),
                     makeSheet({Column::fromDoubles({1.5, std::nan(""), -0.0}), Column::fromInt64({1, -2, 3}),
                                Column::fromBools({1, 0, 1}),
                                Column::fromDateTimes(std::vector<int64_t>{1704164645123456789LL, INT64_MIN, 0}),
                                Column::fromCategories({0, -1, 1}, Column::fromValues({"low", "high"})),
                                Column::fromObjects({QString::fromUtf8("名"), QVariant(), qlonglong(4)})},
                               {"A", "B", "C", "D", "E", "F"}, attr));
        auto labelled = makeSheet({Column::fromDoubles({1, 2})}, {"x"});
        // Odd rounds get text labels and even ones float labels, so row labels that are not plain
        // positions have to be stored in both kinds.
        labelled->data().setIndex(i % 2 ? Index::fromStrings({"a", "b"}) : Index::fromValues({0.5, -1.0}));
        wb->addsheet(QStringLiteral("labelled %1").arg(i), labelled);
    }
    wb->addsheet(QStringLiteral("empty"), makeSheet({}, {}));
    // The character takes three bytes in UTF-8, so a hundred of them make a name of 300 bytes.
    wb->addsheet(QString::fromUtf8("长").repeated(100), makeSheet({Column::fromInt64({7})}, {"n"}));
    return wb;
}

// Those sheets alone, and among sheets our encoder leaves to the library (fit data, long columns
// in several chunks), in a root group of many links: every sheet comes back as written, in order,
// read directly and through the library.
TEST(WorkbookFiles, SheetsReadDirectlyAndThroughTheLibraryComeBackAsWritten)
{
    QTemporaryDir dir;
    std::vector<double> longColumn(20000);
    for (size_t i = 0; i < longColumn.size(); ++i)
        longColumn[i] = double(i) * 0.25;
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "mixed" : "small sheets only");
        const QString path = dir.filePath(mixed ? "mixed.tvntb" : "small.tvntb");
        auto wb = smallSheetsWorkbook();
        if (mixed) {
            // Fit and long sheets alternate behind the small ones, so the order of the list must
            // hold across sheets that are written in different ways.
            for (int i = 0; i < 3; ++i) {
                auto fit = makeSheet({Column::fromDoubles({1})}, {"I"});
                fit->fitdata = FitArray::fromFrame(Frame::fromMatrix(2, 2, std::vector<double>{0, 1, 4, 2}));
                wb->addsheet(QStringLiteral("fit %1").arg(i), fit);
                wb->addsheet(QStringLiteral("long %1").arg(i), makeSheet({Column::fromDoubles(longColumn)}, {"t"}));
            }
        }
        wb->savetvntable(path);
        expectSameWorkbook(*TvnTbModel::readtvntable(path), *wb);
        // the library reads every node as it reads those it wrote itself (in a folder store)
        const QString folder = dir.filePath("reference.tvntbz");
        {
            // The block ends the store's life before the same path is opened for reading, and the
            // commit comes first because the file is only complete after it.
            h5::File store = h5::File::create(folder);
            wb->savefolderstore(store, "T");
            store.commit();
        }
        h5::File f = h5::File::openRead(path), reference = h5::File::openRead(folder);
        // A table file keeps its sheets directly under the root, while a folder store keeps them
        // under the group of their workbook, here T.
        const h5::Group root = f.root(), written = reference.root().openGroup("T");
        // The children come back in the order of the sheet list, not sorted by name: the two kinds
        // of small sheets alternate, which sorting would separate.
        EXPECT_EQ(root.children(), wb->datalist());
        for (const QString &s : wb->datalist()) {
            SCOPED_TRACE(s.toStdString());
            // Each sheet is read from its two tables alone and compared with the reference. Log,
            // attributes and fit data were already compared by expectSameWorkbook above.
            const Sheetgrid got = readSheetTables(root.openGroup(s), "df", "dfinfo");
            const Sheetgrid want = readSheetTables(written.openGroup(s), "df", "dfinfo");
            EXPECT_TRUE(got.data().equals(want.data())) << got.data().toString().toStdString();
            EXPECT_TRUE(got.htinfo().equals(want.htinfo()));
        }
    }
}

// The workbooks of a folder store whose small sheets our encoder writes, and with a sheet it
// leaves to the library (which then writes all of them): a workbook of more sheets than a header
// holds links, one without sheets and one with a long log come back as written, in the nodes,
// attributes and order the library alone gives them.
TEST(WorkbookFiles, FolderStoreThroughTheEncoderKeepsTheLibrarysLayout)
{
    QTemporaryDir dir;
    auto many = std::make_shared<TvnTbModel>();
    for (int i = 0; i < 100; ++i)
        many->addsheet(QStringLiteral("s%1").arg(i), makeSheet({Column::fromInt64({i, -i})}, {"n"}));
    // At 100000 characters the log exceeds the 64 KiB that an HDF5 attribute can take inside an
    // object header, so it needs the other way of storing attributes.
    many->appendlog(QString("x").repeated(100000));
    TvnTbModel empty;
    empty.appendlog(QString("nothing yet"));
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "one sheet left to the library" : "small sheets only");
        auto small = smallSheetsWorkbook();
        // The workbook many is built outside the loop and keeps the fit sheet once it is added.
        // The pass without it must therefore run first.
        if (mixed) {
            auto fit = makeSheet({Column::fromDoubles({1})}, {"I"});
            fit->fitdata = FitArray::fromFrame(Frame::fromMatrix(2, 2, std::vector<double>{0, 1, 4, 2}));
            many->addsheet(QStringLiteral("fit"), fit);
        }
        // These are plain pointers. The workbooks they point to outlive the saving and the
        // comparison, since small lives until the end of this pass and the other two longer.
        const std::vector<std::pair<QString, const TvnTbModel *>> books{
            {"T", small.get()}, {"E", &empty}, {"M", many.get()}};
        const QString encoded = dir.filePath("encoded.tvntbz"), reference = dir.filePath("reference.tvntbz");
        for (const QString &path : {encoded, reference}) {
            h5::File store = h5::File::create(path);
            h5::markPyTablesRoot(store.root());
            // The encoded store gets all workbooks in a single call, the reference one call per
            // workbook. Everything else is the same, so a difference in layout comes from the way
            // of saving.
            if (path == encoded)
                TvnTbModel::savefolderstores(store, books);
            else
                for (const auto &[name, wb] : books)
                    wb->savefolderstore(store, name);
            store.commit();
        }
        h5::File got = h5::File::openRead(encoded), want = h5::File::openRead(reference);
        // The order is that of the save, T, E, M, which differs from the alphabetical E, M, T.
        EXPECT_EQ(TvnTbModel::folderstoretables(got.root()), (QStringList{"T", "E", "M"}));
        for (const auto &[name, wb] : books) {
            SCOPED_TRACE(name.toStdString());
            expectSameWorkbook(*TvnTbModel::readfolderstore(got.root(), name), *wb);
            const h5::Group a = got.root().openGroup(name), b = want.root().openGroup(name);
            // Names and order of nodes and attributes are compared here; the values were compared
            // through expectSameWorkbook.
            EXPECT_EQ(a.children(), b.children());
            EXPECT_EQ(h5::attributeNames(a.id()), h5::attributeNames(b.id()));
            for (const QString &s : b.children()) {
                const h5::Group sa = a.openGroup(s), sb = b.openGroup(s);
                EXPECT_EQ(sa.children(), sb.children()) << s.toStdString();
                EXPECT_EQ(h5::attributeNames(sa.openGroup("df").id()), h5::attributeNames(sb.openGroup("df").id()));
            }
        }
    }
}

// Sheets too long for one chunk, of every column kind (two float columns share a stored block),
// read back into the columns a sheet keeps without a copy: every cell and kind comes back, from a
// table file and a folder store.
TEST(WorkbookFiles, LongSheetsOfEveryKindComeBackAsWritten)
{
    QTemporaryDir dir;
    const size_t n = 300000;
    ColumnVector<double> x(n), y(n);
    ColumnVector<int64_t> count(n), when(n);
    ColumnVector<uint8_t> flag(n);
    ColumnVector<int32_t> codes(n);
    std::vector<QVariant> text(n);
    for (size_t i = 0; i < n; ++i) {
        // The NaN test comes first, so row 0, which meets both conditions, is NaN. Row 103 is the
        // first with negative zero: 103 % 101 is 2 and 103 % 103 is 0.
        x[i] = i % 101 == 0 ? std::nan("") : i % 103 == 0 ? -0.0 : double(i) * 0.37;
        y[i] = -double(i) / 7;
        // The values lie close to both ends of the int64 range, far beyond 2^53, so a detour
        // through double would change them. Row 1 holds INT64_MAX - 1 and row 2 holds INT64_MIN +
        // 2.
        count[i] = i % 2 ? INT64_MAX - int64_t(i) : INT64_MIN + int64_t(i);
        // A step of 1000003 ns changes the last digits from row to row, so storing times more
        // coarsely than in nanoseconds would show. Rows divisible by 97 hold NaT.
        when[i] = i % 97 == 0 ? Column::kNaT : 1704164645123456789LL + int64_t(i) * 1000003;
        flag[i] = i % 3 == 0;
        // Code -1 means no category; the others are 0, 1 or 2 and index the three category names
        // given below.
        codes[i] = i % 89 == 0 ? -1 : int32_t(i % 3);
        // The kinds repeat every five rows: row 5 is a numbered string, row 6 empty, row 7 NaN,
        // row 8 the integer 8 and row 9 a string that recurs, so one column mixes them throughout.
        text[i] = i % 5 == 0   ? QVariant(QString::fromUtf8("孔 %1").arg(i))
                  : i % 5 == 1 ? QVariant()
                  : i % 5 == 2 ? QVariant(std::nan(""))
                  : i % 5 == 3 ? QVariant(qlonglong(i))
                               : QVariant(QStringLiteral("pore A"));
    }
    auto wb = std::make_shared<TvnTbModel>();
    // The vectors are moved into the columns and must not be read after this. The checks below
    // therefore name rows whose values follow from the formulas above.
    wb->addsheet(QString("long"),
                 makeSheet({Column::fromDoubles(std::move(x)), Column::fromInt64(std::move(count)),
                            Column::fromDoubles(std::move(y)), Column::fromBools(std::move(flag)),
                            Column::fromDateTimes(std::move(when)),
                            Column::fromCategories(std::move(codes), Column::fromValues({"low", "mid", "high"})),
                            Column::fromObjects(std::move(text))},
                           {"x", "count", "y", "flag", "when", "level", "text"}));
    const QString table = dir.filePath("long.tvntb"), folder = dir.filePath("long.tvntbz");
    wb->savetvntable(table);
    {
        h5::File store = h5::File::create(folder);
        h5::markPyTablesRoot(store.root());
        TvnTbModel::savefolderstores(store, {{"T", wb.get()}});
        store.commit();
    }
    const h5::File stored = h5::File::openRead(folder);
    const std::shared_ptr<TvnTbModel> back[] = {TvnTbModel::readtvntable(table),
                                                TvnTbModel::readfolderstore(stored.root(), "T")};
    for (const auto &got : back) {
        expectSameWorkbook(*got, *wb);
        const Frame &f = got->value("long")->data();
        // The row count is asserted before the checks below index rows 97 and 103 directly.
        ASSERT_EQ(f.rowCount(), qsizetype(n));
        EXPECT_EQ(f.dtypeNames(),
                  (QStringList{"float64", "int64", "float64", "bool", "datetime64[ns]", "category", "object"}));
        // Negative zero compares equal to zero, so an ordinary comparison would miss a lost sign;
        // the sign bit is read instead.
        EXPECT_TRUE(std::signbit(f.column(0).doubles()[103]));
        EXPECT_EQ(f.column(4).datetimes()[97], Column::kNaT);
        EXPECT_EQ(f.column(6).at(5).toString(), QString::fromUtf8("孔 5"));
    }
}

TEST(WorkbookFiles, FailedSaveKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("book.tvntb");
    sampleWorkbook()->savetvntable(path);
    QFile before(path);
    before.open(QIODevice::ReadOnly);
    // The bytes are taken before the failing save, as the comparison needs the file's whole
    // content and not only its sheets.
    const QByteArray bytes = before.readAll();
    before.close();

    // A cell value the format cannot hold makes the save fail after the first sheet.
    auto wb = sampleWorkbook();
    // QSize stands for any cell type without a stored form. It sits in the last sheet, so two good
    // sheets come before the failure.
    wb->addsheet(QString("bad"), makeSheet({Column::fromObjects({QVariant::fromValue(QSize(1, 2))})}, {"x"}));
    EXPECT_THROW(wb->savetvntable(path), tvn::Error);
    QFile after(path);
    after.open(QIODevice::ReadOnly);
    EXPECT_EQ(after.readAll(), bytes);
    // Hidden files are listed as well, so a temporary file left beside the target would show up as
    // a second entry.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.tvntb"});

    // Saving twice leaves only the second save.
    auto small = std::make_shared<TvnTbModel>();
    small->addsheet(QString("only"), makeSheet({Column::fromDoubles({1})}, {"v"}));
    small->savetvntable(path);
    EXPECT_EQ(TvnTbModel::readtvntable(path)->datalist(), QStringList{"only"});

    // A workbook without sheets: the three root attributes and nothing else.
    TvnTbModel empty;
    empty.savetvntable(path);
    auto e = TvnTbModel::readtvntable(path);
    EXPECT_TRUE(e->datalist().isEmpty());
}

// A disk that fills while the small sheets are appended (a limit on the size of any file the
// process writes stands in for it) is reported with the system's reason, and the earlier file stays.
TEST(WorkbookFiles, AFullDiskUnderTheSmallSheetsSaysWhy)
{
    QTemporaryDir dir;
    auto wb = std::make_shared<TvnTbModel>();
    for (int i = 0; i < 60; ++i)
        wb->addsheet(QString("s%1").arg(i), makeSheet({Column::fromDoubles({double(i), 2.5})}, {"x"}));
    const QString path = dir.filePath("book.tvntb");
    wb->savetvntable(path);
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    // If the save does not throw, this text stays and the first check on the message fails with
    // it.
    QString message = "no error";
    {
        // The limit is two thirds of the complete file, so for 90000 bytes writing stops at 60000,
        // with part of the data already out. Leaving the block lifts the limit before the old file
        // is read again.
        const tvn::testing::FileSizeLimit full(rlim_t(bytes.size()) * 2 / 3);
        try {
            wb->savetvntable(path);
        } catch (const Error &e) {
            message = e.message();
        }
    }
    // EFBIG is the system's error for a file that passes the size limit. Its text has to reach the
    // message, and the check after this one fails if the error number was lost on the way.
    EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << message.toStdString();
    EXPECT_FALSE(message.contains("Unknown error")) << message.toStdString();
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.tvntb"});
}

TEST(WorkbookFiles, FolderStoreWithFallbackOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Table.tvntbz");
    auto a = sampleWorkbook();
    TvnTbModel empty;
    empty.appendlog(QString("nothing yet"));
    {
        h5::File store = h5::createPyTablesFile(path);
        h5::writeAttribute(store.root().id(), "version", QString("3.1.0"));
        // Table2 stands before Table1, so a reader that sorted the names would fail the order
        // check below.
        h5::writeAttribute(store.root().id(), "tablelist",
                           h5::PyValue::list({h5::PyValue("Table2"), h5::PyValue("Table1")}));
        // The call returns the store it was given, which the comparison of addresses confirms.
        EXPECT_EQ(&a->savefolderstore(store, "Table2"), &store);
        empty.savefolderstore(store, "Table1");
        store.commit();
    }
    h5::File f = h5::File::openRead(path);
    h5::Group root = f.root();
    EXPECT_EQ(TvnTbModel::folderstoretables(root), (QStringList{"Table2", "Table1"}));
    expectSameWorkbook(*TvnTbModel::readfolderstore(root, "Table2"), *a);
    auto e = TvnTbModel::readfolderstore(root, "Table1");
    EXPECT_TRUE(e->datalist().isEmpty());
    EXPECT_EQ(e->tvnlog, empty.tvnlog);
    // The version belongs to the root of the store and is not repeated on the group of each
    // workbook.
    EXPECT_FALSE(h5::hasAttribute(root.openGroup("Table2").id(), "version"));
    EXPECT_THROW(TvnTbModel::readfolderstore(root, "Table9"), tvn::FormatError);

    // Without tablelist / sheetlist, the child groups give the order.
    {
        h5::File store = h5::createPyTablesFile(path);
        // B is saved before A so that the order of creation differs from the order of names. No
        // tablelist is written, so only the child groups can tell it.
        a->savefolderstore(store, "B");
        a->savefolderstore(store, "A");
        h5::Group b = store.root().openGroup("B");
        // The save writes these attributes itself, so they are deleted afterwards to get a store
        // that lacks them. Each workbook loses a different one, which keeps the two cases apart.
        H5Adelete(b.id(), "sheetlist");
        H5Adelete(store.root().openGroup("A").id(), "tvnlog");
        store.commit();
    }
    h5::File g = h5::File::openRead(path);
    EXPECT_EQ(TvnTbModel::folderstoretables(g.root()), (QStringList{"B", "A"}));
    EXPECT_EQ(TvnTbModel::readfolderstore(g.root(), "B")->datalist(), (QStringList{"Sheet1", "result"}));

    // A workbook without its log keeps every sheet and says so in one log line.
    static QStringList lines;
    // A message handler is a plain function pointer, so the lambda cannot capture and the list has
    // to be static. It is cleared because its content would survive a repeated run in the same
    // process.
    lines.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { lines << m; });
    const auto noLog = TvnTbModel::readfolderstore(g.root(), "A");
    // The earlier handler is put back right after the read and before any check, so the list holds
    // only what was logged in between.
    qInstallMessageHandler(previous);
    EXPECT_EQ(noLog->datalist(), (QStringList{"Sheet1", "result"}));
    EXPECT_TRUE(noLog->tvnlog.isEmpty());
    EXPECT_EQ(lines, QStringList{"/A has no attribute 'tvnlog'"});
}

TEST(WorkbookFiles, CsvAndExcelExports)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("out");
    auto wb = sampleWorkbook();
    // The argument is a stem to which each sheet adds its name: out/run1 gives run1_Sheet1.csv and
    // run1_result.csv.
    wb->to_csv(dir.filePath("out/run1"));
    QStringList written = QDir(dir.filePath("out")).entryList(QDir::Files);
    // The sort compares character codes, which puts the capital S of Sheet1 before the small r of
    // result.
    written.sort();
    EXPECT_EQ(written, (QStringList{"run1_Sheet1.csv", "run1_result.csv"}));
    QFile csv(dir.filePath("out/run1_Sheet1.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The first line holds the sheet's column names and has no leading field for row labels.
    EXPECT_EQ(csv.readLine(), QByteArray("Current,Label,Count\n"));

    // A sheet whose own sheetname differs from its key titles its worksheet.
    wb->value("result")->setSheetname("renamed");
    const QString xlsx = dir.filePath("book.xlsx");
    {
        h5::ExcelFile book(xlsx);
        wb->to_excel(book.writer());
        // The commit makes the export final; the workbook in the next block is written without one
        // and leaves no file behind.
        book.commit();
    }
    EXPECT_TRUE(QFileInfo(xlsx).size() > 0);
    {
        h5::ExcelFile dropped(dir.filePath("dropped.xlsx"));
        wb->to_excel(dropped.writer());
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("dropped.xlsx")));
    // A target in a folder that does not exist is reported by the constructor, before any sheet is
    // written.
    EXPECT_THROW(h5::ExcelFile(dir.filePath("nowhere/x.xlsx")), tvn::IOError);
}

// A CSV export to a full disk fails and names the disk; the file it was to replace stays as it was,
// and no empty file is left for one that could not be written.
TEST(WorkbookFiles, ACsvExportToAFullDiskFailsAndKeepsTheOldFile)
{
    // Where the disk cannot be mounted, the test is skipped and gives the reason instead of
    // failing.
    tvn::testing::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason.toStdString();
    // The old file must be put on the disk before it is filled, as there would be no room for it
    // afterwards.
    ASSERT_TRUE(disk.put("run1_Sheet1.csv", "old"));
    disk.fill();
    auto wb = sampleWorkbook();
    try {
        wb->to_csv(disk.filePath("run1"));
        // This is reached only when the export returns normally. An exception of another type
        // passes the catch and fails the test through the framework.
        ADD_FAILURE() << "the export reported success";
    } catch (const IOError &e) {
        EXPECT_TRUE(e.message().contains("the disk mounted at " + disk.path())) << e.message().toStdString();
    }
    QFile old(disk.filePath("run1_Sheet1.csv"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    // The listing shows no run1_result.csv and no temporary file, hidden or not. The remaining
    // entry, .filler, is what takes up the disk.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({".filler", "run1_Sheet1.csv"}));
}

// A workbook export that the full disk refuses says what became of the file it names: kept where
// there was one, none written where the name was new.
TEST(WorkbookFiles, AnExportToAFullDiskSaysWhetherAnOldFileWasKept)
{
    tvn::testing::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason.toStdString();
    ASSERT_TRUE(disk.put("old_Sheet1.csv", "old"));
    ASSERT_TRUE(disk.put("old.tvntb", "old"));
    disk.fill();
    auto wb = sampleWorkbook();
    // Each case pairs a file stem with the ending its error message must have. Files for the first
    // stem were put on the disk above; for the second none exists.
    const struct {
        const char *stem, *says;
    } cases[] = {{"old", "; the old file was kept"}, {"new", "; no file was written"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stem);
        const QString stem = disk.filePath(QString::fromLatin1(c.stem));
        // Both kinds of export run for each stem. For the CSV export the first sheet decides: stem
        // old leads to old_Sheet1.csv, which is the file put there before.
        for (const auto &write : std::initializer_list<std::function<void()>>{
                 [&] { wb->to_csv(stem); }, [&] { wb->savetvntable(stem + ".tvntb"); }}) {
            try {
                write();
                ADD_FAILURE() << "the export reported success";
            } catch (const IOError &e) {
                EXPECT_TRUE(e.message().endsWith(c.says)) << e.message().toStdString();
            }
        }
    }
    // The disk holds just what it held before the four exports: nothing under the new names, and
    // no file for the second sheet.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({".filler", "old.tvntb", "old_Sheet1.csv"}));
}

TEST(WorkbookFiles, OraclePandasAndScipyReadOurFilesAndWeReadTheirs)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables", "scipy");
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.tvntb"), theirs = dir.filePath("theirs.tvntb");
    const QString mat = dir.filePath("book.mat"), xlsx = dir.filePath("book.xlsx");
    auto wb = sampleWorkbook();
    wb->savetvntable(ours);
    wb->to_mat(mat);
    // The script collects mismatches and prints OK if there are none, then writes a file for the
    // second half of the test. The stored columns are called A, B and C, and the shown names stand
    // in the Name row of dfinfo. The version is spelled out in the script, so it must change
    // whenever the workbook's version does.
    const QString code = QStringLiteral(R"PY(
import sys, warnings, numpy as np, pandas as pd, scipy.io
warnings.simplefilter('ignore')
ours, theirs, mat = sys.argv[1:4]
bad = []
with pd.HDFStore(ours, mode='r') as st:
    ra = st._handle.root._v_attrs
    if list(ra.sheetlist) != ['Sheet1', 'result'] or ra.version != '3.1.0' or ra.tvnlog != '\n\nopened 数据':
        bad.append('root attrs')
    df = st.get('Sheet1/df')
    exp = pd.DataFrame({'A': [1.5, np.nan, 3.0], 'B': np.array(['中文', None, np.nan], dtype=object), 'C': [1, 2, 3]})
    try:
        pd.testing.assert_frame_equal(df, exp)
    except AssertionError as e:
        bad.append(str(e))
    info = st.get('Sheet1/dfinfo')
    if list(info.index) != ['Name', 'Label', 'Unit', 'dtype'] or list(info.loc['Name']) != ['Current', 'Label', 'Count']:
        bad.append('dfinfo %r' % info)
    if list(info.loc['dtype']) != ['float64', 'object', 'int64']:
        bad.append('dtype row %r' % list(info.loc['dtype']))
    meta = st.get_storer('Sheet1/df').attrs.metadata
    if meta != {'filename': 'C:/数据/run1.dat', 'model': 'ADEPT', 'comments': ''}:
        bad.append('metadata %r' % meta)
    fit = st.get('Sheet1/fitdata')
    if list(fit.columns) != [0, 1, 2] or fit.values.tolist() != [[1, 2, 3], [4, 5, 6]]:
        bad.append('fitdata %r' % fit)
    if 'result/fitdata' in st.keys() or '/result/fitdata' in st.keys():
        bad.append('fitdata written for a sheet without it')
m = scipy.io.loadmat(mat)
# savemat writes bools as logical uint8, and loadmat gives them back as uint8 too
if m['Sheet1'].shape != (3, 3) or m['result'].ravel().tolist() != [1, 0]:
    bad.append('mat %r' % {k: v for k, v in m.items() if not k.startswith('__')})
elif str(m['Sheet1'][0, 1][0]) != '中文' or m['Sheet1'][2, 2].ravel().tolist() != [3]:
    bad.append('mat cells %r' % m['Sheet1'])
# the table file written the way the original program writes it
df = pd.DataFrame({'A': [0.5, 1.5], 'B': ['x', '名']})
info = pd.DataFrame([['t', 'name'], ['None', 'None'], ['s', ''], ['float64', 'object']],
                    index=['Name', 'Label', 'Unit', 'dtype'], columns=['A', 'B'], dtype=object)
with pd.HDFStore(theirs, mode='w', complevel=9, complib='blosc:blosclz') as st:
    st._handle.root._v_attrs.tvnlog = 'log'
    st._handle.root._v_attrs.version = '2.4.0'
    st._handle.root._v_attrs.sheetlist = ['S2', 'S1']
    for s in ['S1', 'S2']:
        st.put('%s/df' % s, df)
        st.put('%s/dfinfo' % s, info)
        st.get_storer('%s/df' % s).attrs.metadata = {'filename': 'f', 'model': 'customized', 'comments': 'c'}
    st.put('S2/fitdata', pd.DataFrame(np.array([[1.0, 2.0]])))
print('\n'.join(bad) if bad else 'OK')
)PY");
    const auto r = tvn::testing::runPython(code, {ours, theirs, mat});
    // The rest of the test reads a file that the script writes, so a failed script has to end the
    // test here.
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed().toStdString(), "OK");

    auto back = TvnTbModel::readtvntable(theirs);
    // The script stores S1 first but lists S2 first, so this order can only come from the
    // sheetlist attribute.
    ASSERT_EQ(back->datalist(), (QStringList{"S2", "S1"}));
    EXPECT_EQ(back->tvnlog, QString("log"));
    const Sheetgrid &s2 = *back->value("S2");
    EXPECT_EQ(s2.names(), (QVariantList{"t", "name"}));
    EXPECT_EQ(s2.data().column(1).at(1).toString(), QString::fromUtf8("名"));
    EXPECT_EQ(s2.attrinfo().value("comments").toString(), QString("c"));
    ASSERT_TRUE(s2.fitdata.has_value());
    EXPECT_EQ(s2.fitdata->rowCount(), 1);
    EXPECT_EQ(s2.fitdata->columnCount(), 2);
    // The script stores fit data for S2 alone, and its absence for S1 is read as no value, not as
    // an error.
    EXPECT_FALSE(back->value("S1")->fitdata.has_value());
}

// pandas reads the sheets our own encoder writes as it reads the library's: the same workbook
// in a table file and in a folder store, each encoded, and through the library in a folder store.
TEST(WorkbookFiles, OraclePandasReadsEncodedSheetsAsThoseOfTheLibrary)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    QTemporaryDir dir;
    const QString table = dir.filePath("small.tvntb"), folder = dir.filePath("Table.tvntbz"),
                  encoded = dir.filePath("Encoded.tvntbz");
    auto wb = smallSheetsWorkbook();
    wb->savetvntable(table);
    // The same workbook goes into two stores, one through the call for a single workbook and one
    // through the call for several, so pandas can compare them frame by frame.
    for (const QString &path : {folder, encoded}) {
        h5::File store = h5::File::create(path);
        h5::markPyTablesRoot(store.root());
        if (path == encoded)
            TvnTbModel::savefolderstores(store, {{"T", wb.get()}});
        else
            wb->savefolderstore(store, "T");
        store.commit();
    }
    // The folder store b is the reference. The table file and the encoded store must give equal
    // frames and equal metadata for every sheet. The first check also requires 26 names, so a
    // short sheet list cannot pass unnoticed.
    const QString code = QStringLiteral(R"PY(
import sys, warnings, pandas as pd
warnings.simplefilter('ignore')
table, folder, encoded = sys.argv[1:4]
bad = []
with pd.HDFStore(table, mode='r') as a, pd.HDFStore(folder, mode='r') as b, pd.HDFStore(encoded, mode='r') as c:
    names = list(a._handle.root._v_attrs.sheetlist)
    if names != list(b._handle.root.T._v_attrs.sheetlist) or len(names) != 26:
        bad.append('sheet lists %r' % names)
    if list(c._handle.root.T._v_attrs.sheetlist) != names or c._handle.root.T._v_attrs.tvnlog != b._handle.root.T._v_attrs.tvnlog:
        bad.append('encoded workbook attributes')
    for n in names:
        for part in ('df', 'dfinfo'):
            for got, where in ((a.get(n + '/' + part), 'table'), (c.get('T/' + n + '/' + part), 'encoded store')):
                try:
                    pd.testing.assert_frame_equal(got, b.get('T/' + n + '/' + part))
                except Exception as e:
                    bad.append('%s %s/%s: %s' % (where, n, part, e))
        want = b.get_storer('T/' + n + '/df').attrs.metadata
        if a.get_storer(n + '/df').attrs.metadata != want or c.get_storer('T/' + n + '/df').attrs.metadata != want:
            bad.append('%s metadata' % n)
print('\n'.join(bad) if bad else 'OK')
)PY");
    const auto r = tvn::testing::runPython(code, {table, folder, encoded});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed().toStdString(), "OK");
}

// Files written by pandas with what our writer never produces: sheets without a header table or
// with one of the wrong shape, stored names that are not identifiers or repeat, no metadata.
TEST(WorkbookFiles, OracleForeignSheetsFallBackToDefaultsOrFail)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    QTemporaryDir dir;
    const QString names = dir.filePath("names.tvntb"), nometa = dir.filePath("nometa.tvntb");
    const QString folder = dir.filePath("Table.tvntbz");
    // The first file has a sheet without a header table, one with a proper header and one whose
    // header has one column for two data columns, and it lists S twice. The second file lacks
    // metadata, and the third has float and time row labels but no headers.
    const QString code = QStringLiteral(R"PY(
import sys, warnings, pandas as pd
warnings.simplefilter('ignore')
names, nometa, folder = sys.argv[1:4]
df = pd.DataFrame({'t': [0.5, 1.5], 'I': [1, 2]})
meta = {'filename': 'f', 'model': 'customized', 'comments': ''}
info = pd.DataFrame([['time', 'current'], ['None', 'None'], ['s', 'pA'], ['float64', 'int64']],
                    index=['Name', 'Label', 'Unit', 'dtype'], columns=['A', 'B'], dtype=object)
with pd.HDFStore(names, mode='w') as st:
    st._handle.root._v_attrs.sheetlist = ['2nd run', 'S', 'my-sheet', 'S']
    for s in ['2nd run', 'S', 'my-sheet']:
        st.put('%s/df' % s, df)
        st.get_storer('%s/df' % s).attrs.metadata = meta
    st.put('S/dfinfo', info)
    st.put('my-sheet/dfinfo', info[['A']])
with pd.HDFStore(nometa, mode='w') as st:
    st._handle.root._v_attrs.sheetlist = ['S']
    st.put('S/df', df)
    st.put('S/dfinfo', info)
with pd.HDFStore(folder, mode='w') as st:
    st.put('T/2nd/df', df.set_index(pd.Index([0.5, 2.5])))
    st.get_storer('T/2nd/df').attrs.metadata = meta
    st.put('T/when/df', df.set_index(pd.DatetimeIndex(['2024-01-01', '2024-01-02'])))
    st.get_storer('T/when/df').attrs.metadata = meta
    st._handle.root.T._v_attrs.sheetlist = ['2nd', 'when']
print('OK')
)PY");
    const auto r = tvn::testing::runPython(code, {names, nometa, folder});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    ASSERT_EQ(r.out.trimmed().toStdString(), "OK");

    // The defaults are the frame's own column labels, used where the header is missing or too
    // narrow. The stored names come from the header table of S.
    const QVariantList defaults{"t", "I"}, stored{"time", "current"};
    // Stored names are kept where the formats allow them; a repeated one gets a generated name.
    auto wb = TvnTbModel::readtvntable(names);
    ASSERT_EQ(wb->datalist(), (QStringList{"2nd run", "S", "my-sheet", "Sheet1"}));
    // Sheet1 is the second reading of S, so it has the same header and data under a generated
    // name.
    const struct {
        const char *sheet;
        QVariantList names;
    } cases[] = {{"2nd run", defaults}, {"S", stored}, {"my-sheet", defaults}, {"Sheet1", stored}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheet);
        const Sheetgrid &s = *wb->value(c.sheet);
        EXPECT_EQ(s.sheetname(), QString(c.sheet));
        EXPECT_EQ(s.names(), c.names);
        // The header has two columns even for my-sheet, whose stored table has one, so a table of
        // the wrong width is replaced as a whole and not filled up.
        EXPECT_EQ(s.htinfo().columnCount(), 2);
        EXPECT_EQ(s.data().column(0).at(1).toDouble(), 1.5);
        EXPECT_EQ(s.attrinfo().value("model").toString(), QString("customized"));
    }
    EXPECT_EQ(wb->currentdataindex(), QString("Sheet1"));

    try {
        TvnTbModel::readtvntable(nometa);
        ADD_FAILURE() << "a sheet without metadata was read";
    } catch (const tvn::FormatError &e) {
        // The message gives the full path of the node, which tells the user which sheet of the
        // file is at fault.
        EXPECT_EQ(QString(e.what()), QString("/S/df has no metadata"));
    }

    h5::File f = h5::File::openRead(folder);
    auto t = TvnTbModel::readfolderstore(f.root(), "T");
    ASSERT_EQ(t->datalist(), (QStringList{"2nd", "when"}));
    EXPECT_EQ(t->value("2nd")->names(), defaults);
    EXPECT_EQ(t->value("2nd")->data().column(1).at(1).toLongLong(), 2);
    // Row labels come back as written: floats and times, not positions.
    const Index &floats = t->value("2nd")->data().index();
    EXPECT_FALSE(floats.isRange());
    EXPECT_EQ(floats.toList(), (QVariantList{0.5, 2.5}));
    const Index &times = t->value("when")->data().index();
    ASSERT_EQ(times.size(), 2);
    EXPECT_EQ(times.level(0).dtype(), DType::DateTime64);
    // 2024-01-02 is 19724 days after 1970-01-01. The first factor is made 64 bits wide because
    // 86400 times 1000000000 already overflows a 32-bit int.
    EXPECT_EQ(times.level(0).datetimes()[1], std::int64_t(86400) * 1'000'000'000 * 19724) << "2024-01-02";
    // What was read is written back and read again the same.
    const QString again = dir.filePath("again.tvntb");
    t->savetvntable(again);
    auto back = TvnTbModel::readtvntable(again);
    EXPECT_EQ(back->value("2nd")->data().index().toList(), floats.toList());
    EXPECT_TRUE(back->value("when")->data().index() == times);
}

namespace {

// A folder store of one workbook "R<k>" per fit, each a result sheet holding that fit, as the
// project saves extractions of one recording.
void storeExtractions(const QString &path, const std::vector<FitArray> &fits, const Dict &attrs)
{
    // This list owns the workbooks, while the list beside it holds plain pointers to them. Both
    // must live until the save call is done.
    std::vector<std::shared_ptr<TvnTbModel>> books;
    std::vector<std::pair<QString, const TvnTbModel *>> named;
    for (size_t k = 0; k < fits.size(); ++k) {
        auto sheet = makeSheet({Column::fromDoubles({1.0, 2.0})}, {"Current"}, attrs);
        sheet->fitdata = fits[k];
        books.push_back(std::make_shared<TvnTbModel>());
        books.back()->addsheet(QStringLiteral("result"), sheet);
        // The pointer is to the workbook itself and not to the list's element, so it stays valid
        // when the list grows and moves its elements.
        named.emplace_back(QStringLiteral("R%1").arg(k), books.back().get());
    }
    h5::File store = h5::createPyTablesFile(path);
    // All workbooks go into one call, which is the path whose sharing of arrays the tests below
    // measure.
    TvnTbModel::savefolderstores(store, named);
    store.commit();
}

}  // namespace

// Three extractions of one recording in one folder store: the time and the trace are stored once
// and linked from the other frames, a fit that is the trace between its events stays in the
// trace's block; pandas reads every frame whole, each extraction with its own fit.
TEST(WorkbookFiles, OracleExtractionsOfOneTraceStoreItOnce)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    const qsizetype n = 200003;
    // The script repeats this start and step in the same form, because it compares the time column
    // for exact equality; a different but equivalent formula could round differently.
    const double t0 = 2.5, step = 1000.0 / 100000;
    auto samples = std::make_shared<std::vector<float>>(static_cast<size_t>(n));
    auto smooth = std::make_shared<std::vector<double>>(static_cast<size_t>(n));  // a pre-filtered trace
    // In the raw trace the first 300 rows of every 20000 drop by 40, which marks the events. The
    // smooth trace has a formula of its own, so the two cannot be taken for each other.
    for (qsizetype i = 0; i < n; ++i) {
        (*samples)[size_t(i)] = float(100 + 3 * std::sin(double(i) * 0.7) + (i % 20000 < 300 ? -40 : 0));
        (*smooth)[size_t(i)] = 100 + double(i % 977) / 7.0;
    }
    // The samples are a raw pointer together with an owner that keeps the vector alive. The vector
    // must not be resized after this, as that could move the data.
    FitArray::Samples trace;
    trace.f32 = samples->data();
    trace.owner = samples;
    // A held background brings its own values, while a trace background means the fit follows the
    // trace itself, so no array is passed for it.
    auto layer = [&](FitLayer::Background background, double level) {
        FitLayerWriter w(n, background, 0, background == FitLayer::Background::Held ? smooth : nullptr);
        // The last event starts at row 200000 and asks for 300 rows, of which only 3 exist. The
        // script expects the level in exactly those 3 rows.
        for (qsizetype e = 0; e < n; e += 20000)
            w.fill(e, e + 300, level);
        return w.finish();
    };
    // The first fit is given as a full column, 60 in the events and 100 elsewhere, and unlike the
    // other two it follows no trace between them.
    std::vector<double> levels(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        levels[size_t(i)] = i % 20000 < 300 ? 60.0 : 100.0;
    const std::vector<FitLayer> filtered{layer(FitLayer::Background::Held, 61.5)},
        raw{layer(FitLayer::Background::Trace, 59.0)};
    // The position decides the name in the store: R0 has the full column, R1 the fit over the
    // smooth trace and R2 the fit over the raw trace. The link counts below rely on this order.
    const std::vector<FitArray> fits{FitArray::fromExtraction(n, t0, step, trace, levels, 1),
                                     FitArray::fromLayers(n, t0, step, trace, filtered),
                                     FitArray::fromLayers(n, t0, step, trace, raw)};
    QTemporaryDir dir;
    const QString path = dir.filePath("Table.tvntbz");
    storeExtractions(path, fits, Dict{{"fs", 100000.0}});
    {
        h5::File store = h5::File::openRead(path);
        for (size_t k = 0; k < fits.size(); ++k) {
            const auto back = TvnTbModel::readfolderstore(store.root(), QStringLiteral("R%1").arg(k));
            ASSERT_TRUE(back->value("result")->fitdata);
            EXPECT_TRUE(back->value("result")->fitdata->equals(fits[k])) << k;
        }
        // how many names each stored array has
        auto links = [&](int k, const char *node) {
            // The dataset is opened through one workbook's name, and its object info gives the
            // number of hard links to it. An array stored once and linked from three frames counts
            // 3, one with no other user counts 1.
            const h5::Handle ds = h5::openKey(store.root(), QStringLiteral("R%1/result/fitdata").arg(k))
                                      .openDataset(QString::fromLatin1(node));
            H5O_info_t info;
            EXPECT_GE(H5Oget_info2(ds.id(), &info, H5O_INFO_BASIC), 0);
            return info.rc;
        };
        // The row axis and the time block are the same for all three extractions, so each has
        // three names.
        EXPECT_EQ(links(0, "axis1"), 3u);
        EXPECT_EQ(links(0, "block0_values"), 3u) << "one time axis";
        EXPECT_EQ(links(1, "block1_values"), 2u) << "the trace of the first two, stored once";
        EXPECT_EQ(links(1, "block2_values"), 1u) << "a fit of its own";
        EXPECT_EQ(links(2, "block1_values"), 1u) << "the trace with the fit over it";
        // The fit that follows the raw trace lies in the same block as the trace, so R2 has no
        // block for it. That also makes its trace block different from the one R0 and R1 share.
        EXPECT_FALSE(h5::openKey(store.root(), QStringLiteral("R2/result/fitdata")).hasChild("block2_values"));
    }
    // In each frame column 0 is the time, column 1 the trace and column 2 the fit. The expected
    // fits are rebuilt from the event pattern alone, with the background for the third taken from
    // the stored trace, and compared without tolerance.
    const QString code = QStringLiteral(R"PY(
import sys, warnings, numpy as np, pandas as pd
warnings.simplefilter('ignore')
bad = []
with pd.HDFStore(sys.argv[1], mode='r') as s:
    f = [s.get('R%d/result/fitdata' % k) for k in range(3)]
n = len(f[0])
time = 2.5 + np.arange(n) * (1000.0 / 100000)
for k, df in enumerate(f):
    if list(df.columns) != list(range(3)) or len(df) != n or list(df.index[:2]) != [0, 1]:
        bad.append('frame %d: %r' % (k, df.shape))
    if not np.array_equal(df[0].values, time):
        bad.append('time %d' % k)
    if not np.array_equal(df[1].values, f[0][1].values):
        bad.append('trace %d' % k)
inside = (np.arange(n) % 20000) < 300
want = [np.where(inside, 60.0, 100.0), np.where(inside, 61.5, 100 + (np.arange(n) % 977) / 7.0),
        np.where(inside, 59.0, f[0][1].values)]
for k in range(3):
    if not np.array_equal(f[k][2].values, want[k]):
        bad.append('fit %d differs in %d rows' % (k, np.count_nonzero(f[k][2].values != want[k])))
print('\n'.join(bad) if bad else 'OK')
)PY");
    const auto r = tvn::testing::runPython(code, {path});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed().toStdString(), "OK");
}

// Extractions of one recording over one pre-filtered trace hold fits that are that float64 trace
// but around their own events. Read back in turn, the first such fit keeps its cells and the
// others are runs over it (or over a fit before them in their own array), so the reopened
// workbooks hold about one copy; every value comes back to the bit, in any order of reading, and
// after the workbook holding the cells is let go.
TEST(WorkbookFiles, FitsOverOnePrefilteredTraceReopenAsRunsOverOneCopy)
{
    const qsizetype n = 300007;
    const double t0 = 0, step = 1000.0 / 250000;
    auto samples = std::make_shared<std::vector<float>>(static_cast<size_t>(n));
    auto smooth = std::make_shared<std::vector<double>>(static_cast<size_t>(n));
    // This trace differs from the smooth one by 1e-9 in every row. That is small but far above the
    // spacing of doubles near 100, about 1.4e-14, so no cell of it equals the other trace's.
    auto nearly = std::make_shared<std::vector<double>>(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        (*samples)[size_t(i)] = float(100 + 3 * std::sin(double(i) * 0.7) + (i % 20000 < 300 ? -40 : 0));
        (*smooth)[size_t(i)] = 100 + std::sin(double(i) * 0.01) / 3 + double(i % 977) / 7.0;
        (*nearly)[size_t(i)] = (*smooth)[size_t(i)] + 1e-9;
    }
    FitArray::Samples trace;
    trace.f32 = samples->data();
    trace.owner = samples;
    // A known trace gives the reader samples that are already in memory, so it can point to them
    // instead of keeping cells read from the file.
    FitArray::KnownTrace recording;
    recording.samples = trace;
    recording.rows = n;
    // levels in events every 20000 rows from `first`, a fitted curve in some
    auto layer = [&](std::shared_ptr<std::vector<double>> background, qsizetype first, double level, bool curves) {
        FitLayerWriter w(n, FitLayer::Background::Held, 0, std::move(background));
        // Only events that fit completely are written. With 300007 rows and a first event at 0,
        // the one at 300000 would need 300 rows and is left out, so the last starts at 280000.
        for (qsizetype e = first; e + 300 <= n; e += 20000) {
            w.fill(e, e + 300, level);
            if (curves) {
                std::vector<double> c(40);
                for (size_t k = 0; k < c.size(); ++k)
                    c[k] = level + double(k) / 3;
                // The curve comes after the fill and replaces the level in 40 of its rows, from
                // 100 to 139 of the event, rising by a third per row.
                w.put(e + 100, c);
            }
        }
        return w.finish();
    };
    // The two fits of the second extraction have the same background and start only ten rows
    // apart, so they differ in a few rows around each event. The third extraction rests on the
    // trace that differs everywhere.
    const std::vector<FitLayer> one{layer(smooth, 0, 61.5, false)},
        two{layer(smooth, 7000, 60.25, true), layer(smooth, 7010, 60.25, true)}, apart{layer(nearly, 0, 61.5, false)};
    const std::vector<FitArray> fits{FitArray::fromLayers(n, t0, step, trace, one),
                                     FitArray::fromLayers(n, t0, step, trace, two),
                                     FitArray::fromLayers(n, t0, step, trace, apart)};
    QTemporaryDir dir;
    const QString path = dir.filePath("Table.tvntbz");
    storeExtractions(path, fits, Dict{{"fs", 250000.0}, {"InitialTime", t0}});
    const qint64 cells = qint64(n) * 8;
    h5::File store = h5::File::openRead(path);
    {
        // the second extraction's two fits over the one background sit in one block, which costs
        // little more than the first extraction's single fit
        auto fitdata = [&](int k) { return h5::openKey(store.root(), QStringLiteral("R%1/result/fitdata").arg(k)); };
        const h5::Handle single = fitdata(0).openDataset(QStringLiteral("block2_values")),
                         pair = fitdata(1).openDataset(QStringLiteral("block2_values"));
        EXPECT_FALSE(fitdata(1).hasChild("block3_values"));
        EXPECT_EQ(h5::datasetDims(pair.id()), (std::vector<hsize_t>{hsize_t(n), 2}));
        // Two fits may take at most 1.3 times the space of one. If one takes 1000000 bytes, the
        // pair must stay below 1300000, where storing both in full would come near 2000000.
        EXPECT_LT(H5Dget_storage_size(pair.id()), H5Dget_storage_size(single.id()) * 13 / 10);
    }
    // Python is optional here: without the modules only this block is left out, and the checks
    // after it still run.
    if (tvn::testing::hasPythonModules({"pandas", "tables"})) {
        // pandas reads the pair as the two columns they are
        QFile raw(dir.filePath("fits.f64"));
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        // The expected columns are written one after the other as raw doubles, and the script
        // reshapes them into two rows of equal length.
        for (qsizetype c : {2, 3}) {
            const std::vector<double> v = fits[1].read(c, 0, n);
            raw.write(reinterpret_cast<const char *>(v.data()), qint64(v.size() * sizeof(double)));
        }
        // Closing the file flushes its buffer, which has to happen before Python opens it.
        raw.close();
        const auto r = tvn::testing::runPython(QStringLiteral(R"PY(
import sys, warnings, numpy as np, pandas as pd
warnings.simplefilter('ignore')
with pd.HDFStore(sys.argv[1], mode='r') as s:
    df = s.get('R1/result/fitdata')
want = np.fromfile(sys.argv[2]).reshape(2, -1)
ok = list(df.columns) == [0, 1, 2, 3] and np.array_equal(df[2].values, want[0]) and np.array_equal(df[3].values, want[1])
print('OK' if ok else 'differs')
)PY"),
                                               {path, raw.fileName()});
        ASSERT_TRUE(r.ok()) << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed().toStdString(), "OK");
    }
    {
        // The same record is passed to every read, which is how a later fit can find the cells an
        // earlier one kept. The order matters: R0 comes first and is the one expected to hold
        // them.
        FitStoreReads read;
        std::vector<std::shared_ptr<TvnTbModel>> back;
        for (size_t k = 0; k < fits.size(); ++k)
            back.push_back(
                TvnTbModel::readfolderstore(store.root(), QStringLiteral("R%1").arg(k), {&recording, 1}, &read));
        // With 300007 rows a column of doubles takes 2400056 bytes. The first fit may hold at most
        // a tenth more than that, and the second extraction less than 240005 bytes for both its
        // fits.
        auto held = [&](size_t k) { return back[k]->value("result")->fitdata->heldBytes(); };
        EXPECT_GE(held(0), cells) << "the first keeps the cells";
        EXPECT_LT(held(0), cells + cells / 10);
        EXPECT_LT(held(1), cells / 10) << "both fits of the second are runs over the first";
        EXPECT_GE(held(2), cells) << "a fit that differs everywhere keeps cells of its own";
        // The fits are copied out of their workbooks here, so that they can be checked after the
        // workbooks are gone.
        const FitArray second = *back[1]->value("result")->fitdata, third = *back[2]->value("result")->fitdata;
        // Column 1 is the trace, and its address is that of the recording passed in, so no second
        // copy of it was kept.
        EXPECT_EQ(second.sharedSamples(1), samples->data());
        back.clear();
        // With the workbooks and the record of reads both dropped, only the copied fits can still
        // keep the shared cells alive. The comparisons after this read those cells.
        read = {};
        EXPECT_TRUE(second.equals(fits[1])) << "with the workbook it was kept over let go";
        EXPECT_TRUE(third.equals(fits[2]));
    }
    // read alone, in the other order, or without the recording: the same values; the trace block
    // the three share by hard links is read once, the later ones taking over its samples
    for (const bool withRecording : {true, false}) {
        // Each pass starts with a fresh record, so nothing kept during the previous pass can help
        // this one.
        FitStoreReads read;
        std::vector<const void *> traces;
        // The reverse order starts with the fit that has no cells in common with the others, so R1
        // and not R0 is now the first to hold the smooth trace.
        for (size_t k : {size_t(2), size_t(1), size_t(0)}) {
            const auto back =
                TvnTbModel::readfolderstore(store.root(), QStringLiteral("R%1").arg(k),
                                            withRecording ? std::span<const FitArray::KnownTrace>(&recording, 1)
                                                          : std::span<const FitArray::KnownTrace>(),
                                            &read);
            const FitArray &got = *back->value("result")->fitdata;
            EXPECT_TRUE(got.equals(fits[k])) << k << " " << withRecording;
            // Only the address is kept, for comparison below. The workbook ends with this round of
            // the loop, and the pointer is never followed.
            traces.push_back(got.sharedSamples(1));
        }
        // With the recording, all three point to its samples. Without it, the first read reports
        // no shared samples, and the next two report one address between them.
        if (withRecording)
            EXPECT_EQ(traces, std::vector<const void *>(3, samples->data()));
        else
            EXPECT_TRUE(traces[0] == nullptr && traces[1] != nullptr && traces[2] == traces[1])
                << "the first holds the trace's cells, the others share them";
        // Read with neither a recording nor a record of earlier reads, a fit must still come out
        // complete from the file alone.
        EXPECT_TRUE(
            TvnTbModel::readfolderstore(store.root(), QStringLiteral("R1"))->value("result")->fitdata->equals(fits[1]));
    }
}

// A concat of naive date-times with a sheet whose column of the same name is empty (NaN or
// None) or missing keeps datetime64[ns] with NaT there, as pandas does, and the column stays
// date-times through the table file and the project's folder store: reopened here and read by
// pandas, with no zone.
TEST(WorkbookFiles, OracleConcatOfNaiveDateTimesKeepsThemThroughSaveAndReopen)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    QTemporaryDir dir;
    auto wb = std::make_shared<TvnTbModel>();
    const int64_t t0 = 1704103200000000000LL;  // 2024-01-01 10:00:00, no zone
    // S1 has two rows one day apart, 86400000000000 ns, and each of the others has one row. Every
    // concat therefore has three rows, the last without a time.
    wb->addsheet(
        QString("S1"),
        makeSheet({Column::fromDateTimes({t0, t0 + 86400000000000LL}), Column::fromDoubles({1.0, 2.0})}, {"t", "x"}));
    wb->addsheet(QString("S2"),
                 makeSheet({Column::fromDoubles({std::nan("")}), Column::fromDoubles({3.0})}, {"t", "x"}));
    wb->addsheet(QString("S3"), makeSheet({Column::fromObjects({QVariant()}), Column::fromDoubles({4.0})}, {"t", "x"}));
    wb->addsheet(QString("S4"), makeSheet({Column::fromDoubles({5.0})}, {"x"}));
    const QStringList concats = {"concatedS1_S2", "concatedS1_S3", "concatedS1_S4"};
    for (const char *other : {"S2", "S3", "S4"}) {
        // Rows are stacked with axis 0. The outer join keeps column t although S4 does not have
        // it, where an inner join would drop it and leave nothing to test.
        Dict parm{{"sheetlist", QVariantList{"S1", other}},
                  {"colindex", "Name"},
                  {"axis", 0},
                  {"join", "outer"},
                  {"ignore_index", true},
                  {"keys", QVariant()}};
        wb->stackform(parm.toVariant());
    }
    // The same check runs after the concat, after the table file and after the folder store, and
    // the label passed in tells at which stage the dates were lost. The type is asserted first,
    // since the lines below read the column as times.
    const auto expectDates = [&](const TvnTbModel &book, const char *where) {
        for (const QString &name : concats) {
            SCOPED_TRACE(std::string(where) + " " + name.toStdString());
            const Column &t = book.value(name)->data().column(0);
            ASSERT_EQ(t.dtype(), DType::DateTime64);
            EXPECT_EQ(std::vector<int64_t>(t.datetimes().begin(), t.datetimes().end()),
                      (std::vector<int64_t>{t0, t0 + 86400000000000LL, Column::kNaT}));
            EXPECT_EQ(pyStr(t.at(0)), "2024-01-01 10:00:00");
        }
    };
    expectDates(*wb, "concat");
    const QString table = dir.filePath("book.tvntb"), folder = dir.filePath("folder.tvntbz");
    wb->savetvntable(table);
    expectDates(*TvnTbModel::readtvntable(table), "table file");
    {
        h5::File store = h5::File::create(folder);
        h5::markPyTablesRoot(store.root());
        TvnTbModel::savefolderstores(store, {{"T", wb.get()}});
        store.commit();
    }
    h5::File stored = h5::File::openRead(folder);
    expectDates(*TvnTbModel::readfolderstore(stored.root(), "T"), "folder store");

    // The prefix is needed because the folder store keeps the workbook under T, while the table
    // file has its sheets at the root.
    const auto read = tvn::testing::runPython("import sys, pandas as pd\n"
                                              "for path, prefix in ((sys.argv[1], ''), (sys.argv[2], '/T')):\n"
                                              "    for name in sys.argv[3:]:\n"
                                              "        t = pd.read_hdf(path, prefix + '/' + name + '/df').iloc[:, 0]\n"
                                              "        print(t.dtype, str(t.iloc[0]), t.isna().tolist())\n",
                                              {table, folder, concats[0], concats[1], concats[2]});
    ASSERT_TRUE(read.ok()) << read.err.toStdString();
    // Two files with three concats each give six lines, and all must be the same: a type without a
    // zone, the first time, and a missing value only in the last row.
    EXPECT_EQ(read.out, QString("datetime64[ns] 2024-01-01 10:00:00 [False, False, True]\n").repeated(6));
}
