// The sheet window's models, clipboard text and window protocol, offscreen.
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCommonStyle>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>
#include <QUndoStack>
#include <QValidator>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/visual2d.h"
#include "chartdoc/chartkinds.h"
#include "chartdoc/plotdata.h"
#include "core/workbook.h"
#include "loggedwarnings.h"
#include "sheet/ledgerdesk.h"
#include "sheet/sheetclipboard.h"
#include "sheet/sheetdialogs.h"
#include "sheet/sheetmodels.h"
#include "widgets/chromekit.h"

using namespace tvn;
using namespace tvn::sheet;
using namespace tvn::project;
using tvn::sheet::Ledgerdesk;

namespace {

// A sheet of `rows` rows: A = row number as a real, B = row number as an integer.
std::shared_ptr<Sheetgrid> countingSheet(qsizetype rows)
{
    // Both vectors are sized up front and filled by row, so row r reads r + 0.5 in the first
    // column and r in the second: row 3 gives 3.5 and 3. The half keeps the columns
    // distinguishable in later assertions, and many expected values below (1500.5000, 7.0 for A*2)
    // follow from it. Changing the formula breaks them.
    ColumnVector<double> a(size_t(rows), 0.0);
    ColumnVector<int64_t> b(size_t(rows), 0);
    for (qsizetype r = 0; r < rows; ++r) {
        a[size_t(r)] = double(r) + 0.5;
        b[size_t(r)] = r;
    }
    return std::make_shared<Sheetgrid>(
        SheetData(Frame({Column::fromDoubles(std::move(a)), Column::fromInt64(std::move(b))}, QVariantList{"a", "b"})));
}

// Inserts the sheets in list order and puts the first one in view, which is what tests rely on
// when they read viewdf() or viewdata() straight away. The list must not be empty, because its
// first entry is dereferenced for the name.
std::shared_ptr<TvnTbModel> bookOf(std::initializer_list<std::pair<QString, qsizetype>> sheets)
{
    auto book = std::make_shared<TvnTbModel>();
    for (const auto &[name, rows] : sheets)
        book->insert(name, countingSheet(rows));
    book->updateViewsheet(sheets.begin()->first);
    return book;
}

}  // namespace

// --- clipboard text --------------------------------------------------------------------------------

TEST(SheetClipboard, ReadsWhatOtherProgramsWrite)
{
    // One clipboard text with the cells it must split into. `name` appears in the failure message,
    // since the loop runs every case through the same two checks.
    struct Case {
        const char *name;
        QString text;
        std::vector<QStringList> rows;
    };
    const std::vector<Case> cases = {
        {"CRLF and a trailing line end", "1\t2\r\n3\t4\r\n", {{"1", "2"}, {"3", "4"}}},
        {"empty cells stay in place", "1\t\t3\n\t5\t\n", {{"1", "", "3"}, {"", "5", ""}}},
        {"quoted tab, line break and quote",
         "\"a\tb\"\t\"line1\nline2\"\t\"say \"\"hi\"\"\"\n",
         {{"a\tb", "line1\nline2", "say \"hi\""}}},
        {"one row with empty cells is not split on spaces", "a b\t\tc\n", {{"a b", "", "c"}}},
        {"a first cell empty gives no index column", "\t2\n3\t4\n", {{"", "2"}, {"3", "4"}}},
        {"no tab: white space separates", "1 2  3\r\n4 5 6", {{"1", "2", "3"}, {"4", "5", "6"}}},
        {"no final line end", "x\ty", {{"x", "y"}}},
        {"blank lines are skipped, ragged rows kept", "1\t2\n\n3\r\n", {{"1", "2"}, {"3"}}},
    };
    // parseText hands back an optional-like result. The ASSERT guards the dereference on the next
    // line, so a text that fails to parse ends the test there instead of reading an empty result.
    for (const Case &c : cases) {
        const auto rows = sheet::sheetclip::parseText(c.text);
        ASSERT_TRUE(rows) << c.name;
        EXPECT_EQ(*rows, c.rows) << c.name;
    }
    // A null text must fail and also fill the message. The later call passes no error pointer,
    // which shows the argument can be left out; lines holding just white space count as blank, so
    // nothing is left to parse.
    QString error;
    EXPECT_FALSE(sheet::sheetclip::parseText(QString(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(sheet::sheetclip::parseText(QStringLiteral("\n \r\n")));
}

// Copies a frame out, parses the text back and compares the cells as strings, so the quoting done
// on the way out has to match the unquoting done on the way in. It then contrasts the clipboard
// text with the text shown in the grid.
TEST(SheetClipboard, CopyRoundTripsTextAndKeepsFullPrecision)
{
    // The cells are picked for what could go wrong in text form: a NaN and a null, a number with
    // an exponent, and texts holding the field separator, a quote and a line break.
    Frame frame({Column::fromValues({0.123456789, std::nan(""), -1.5e-12}),
                 Column::fromValues({QVariant("tab\there"), QVariant(), QVariant("q\"uote\nnext")}),
                 Column::fromValues({1, 2, 3})},
                QVariantList{"A", "B", "C"});
    const std::vector<qsizetype> rows{0, 1, 2}, cols{0, 1, 2};
    const QString text = sheet::sheetclip::copyBlock(frame, rows, cols);
    EXPECT_TRUE(text.endsWith(u'\n'));
    // In the first row just the middle field is quoted, because it contains a tab. The numbers
    // beside it stay bare, with all nine decimals kept.
    EXPECT_TRUE(text.startsWith(QStringLiteral("0.123456789\t\"tab\there\"\t1\n"))) << text.toStdString();
    const auto back = sheet::sheetclip::parseText(text);
    ASSERT_TRUE(back);
    // NaN and the null cell both come back as empty strings, so the round trip keeps the position
    // of a missing value but not which kind it was.
    const std::vector<QStringList> expected = {
        {"0.123456789", "tab\there", "1"}, {"", "", "2"}, {"-1.5e-12", "q\"uote\nnext", "3"}};
    EXPECT_EQ(*back, expected);
    // the grid shows four decimals, the clipboard the whole value
    EXPECT_EQ(sheet::sheetclip::displayText(frame.column(0), 0), QStringLiteral("0.1235"));
    // whole columns in the order selected
    const std::vector<qsizetype> ca{2, 0};
    // Column 2 is named first and therefore comes out first. The NaN in row 1 still gets its tab,
    // which makes that line "2", a tab and nothing more.
    EXPECT_EQ(sheet::sheetclip::copyColumns(frame, ca), QStringLiteral("1\t0.123456789\n2\t\n3\t-1.5e-12\n"));
}

TEST(SheetClipboard, TypedFieldsAndBlockKeys)
{
    // A whole number becomes a 64-bit integer, while a decimal point or an exponent makes it a
    // double. The type matters later, since one real in a column decides that column's storage.
    EXPECT_EQ(sheet::sheetclip::fieldValue(QStringLiteral("12")).typeId(), QMetaType::LongLong);
    for (const char *real : {"1E-9", "-1.5e3", "0.25"})
        EXPECT_EQ(sheet::sheetclip::fieldValue(QString::fromLatin1(real)).typeId(), QMetaType::Double) << real;
    EXPECT_TRUE(std::isnan(sheet::sheetclip::fieldValue(QStringLiteral("NaN")).toDouble()));
    EXPECT_DOUBLE_EQ(sheet::sheetclip::fieldValue(QStringLiteral("-1.5e3")).toDouble(), -1500.0);
    EXPECT_EQ(sheet::sheetclip::fieldValue(QStringLiteral("1,5")),
              QVariant(QStringLiteral("1,5")));  // another locale stays text
    EXPECT_TRUE(sheet::sheetclip::fieldValue(QString()).isNull());

    // The block starts at row 498 and column 2, so its three rows are indexed 498 to 500 and its
    // columns lettered C and D, counting A as 0. "1", "2.5" and "3" together make a Float64 column
    // because one of them is real. The second column has a null from the empty field and another
    // from the short last row.
    const Frame block = sheet::sheetclip::blockFrame({{"1", "x"}, {"2.5", ""}, {"3"}}, 498, 2);
    EXPECT_EQ(block.columnLabels(), (QVariantList{"C", "D"}));
    EXPECT_EQ(block.index().toList(), (QVariantList{498, 499, 500}));
    EXPECT_EQ(block.column(0).dtype(), DType::Float64);
    EXPECT_TRUE(block.column(1).isNull(1));
    EXPECT_TRUE(block.column(1).isNull(2));  // the ragged row is padded
}

// --- models ----------------------------------------------------------------------------------------

TEST(SheetModels, GridsourcePagesAndFollowsEdits)
{
    // A page holds 500 rows, so 1700 rows make four pages: three full ones and a last one of 200.
    auto book = bookOf({{"S", 1700}});
    Gridsource grid(book);
    // The tester stays attached to the model for the rest of the test and, in Fatal mode, aborts
    // as soon as a signal or an index breaks the item model contract. Each page turn and edit
    // below is therefore checked for more than its visible result.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(grid.groups(), 4);
    EXPECT_EQ(grid.rowCount(), 500);
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_TRUE(book->tvnlog.startsWith(QStringLiteral("## <center>Analysis report</center>")));
    grid.currentgroup = 3;
    // currentgroup is a plain field, so setting it tells nobody. reset() must follow for the model
    // to announce the new page. Page 3 begins at sheet row 3 * 500 = 1500, hence the 1500 and
    // 1500.5000 in its first row and the label 1503 three rows down.
    grid.reset();
    EXPECT_EQ(grid.rowCount(), 200);
    EXPECT_EQ(grid.data(grid.index(0, 1)).toString(), QStringLiteral("1500"));
    EXPECT_EQ(grid.data(grid.index(0, 0)).toString(), QStringLiteral("1500.5000"));
    EXPECT_EQ(grid.headerData(3, Qt::Vertical).toString(), QStringLiteral("1503"));
    // the three text roles only; every cell takes edits and drops, the root drops only
    EXPECT_FALSE(grid.data(grid.index(0, 0), Qt::TextAlignmentRole).isValid());
    EXPECT_EQ(grid.data(grid.index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("1500.5000"));
    const Qt::ItemFlags all = Qt::ItemIsEditable | Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    EXPECT_EQ(grid.flags(grid.index(0, 0)), all);
    EXPECT_EQ(grid.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    grid.currentgroup = 1;
    grid.reset();
    // realindex turns a position on the page into a position in the sheet: page 1, row 3 gives 500
    // + 3 = 503, with the column unchanged.
    EXPECT_EQ(grid.realindex(3, 1), (std::pair<qsizetype, qsizetype>{503, 1}));

    // a cell written in place repaints that cell; no reset
    QSignalSpy resets(&grid, &QAbstractItemModel::modelReset);
    // The two spies separate a repaint of one cell from a full reset, which would cost a view its
    // selection and scroll position. Sheet row 503 must be reported as grid row 3, the position on
    // page 1.
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    book->viewdf().setCell(503, 0, 7.25);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), grid.index(3, 0));
    EXPECT_EQ(grid.data(grid.index(3, 0)).toString(), QStringLiteral("7.2500"));
    // a cell written as text turns the column into objects: the model reads the new storage
    book->viewdf().setCell(503, 0, QStringLiteral("x"));
    EXPECT_EQ(grid.data(grid.index(3, 0)).toString(), QStringLiteral("x"));

    // a page left behind by fewer rows comes back to the last page; none left gives page 0
    grid.currentgroup = 3;
    grid.reset();
    // Cutting the sheet to 600 rows leaves pages 0 and 1, so the grid must move back from page 3
    // to page 1, which holds the remaining 100 rows. The test calls no reset here: the model has
    // to react to the Rows change by itself.
    book->viewdf().modify(SheetChange(SheetChange::Rows), [](Sheetgrid &s) { s.setData(s.data().sliceRows(0, 600)); });
    EXPECT_EQ(grid.currentgroup, 1);
    EXPECT_EQ(grid.rowCount(), 100);
    book->viewdf().modify(SheetChange(SheetChange::Rows), [](Sheetgrid &s) { s.setData(s.data().sliceRows(0, 0)); });
    EXPECT_EQ(grid.currentgroup, 0);
    EXPECT_EQ(grid.rowCount(), 0);
}

// A model that copied or converted the data would still show the right cells, so the test also
// compares storage. `before` is a handle on the column taken before the model exists, and it must
// still share its storage once the last page has been read.
TEST(SheetModels, TenMillionRowsAreReadInPlace)
{
    auto book = bookOf({{"Big", 10'000'000}});
    const Column before = book->viewdata().column(0);
    Gridsource grid(book);
    // Ten million rows make 20000 pages, so the last one is page 19999. Its row 499 is sheet row
    // 19999 * 500 + 499 = 9999999, the final row.
    grid.currentgroup = int(grid.groups() - 1);
    grid.reset();
    EXPECT_EQ(grid.groups(), 20000);
    EXPECT_EQ(grid.rowCount(), 500);
    EXPECT_EQ(grid.data(grid.index(499, 1)).toString(), QStringLiteral("9999999"));
    EXPECT_EQ(grid.data(grid.index(499, 0)).toString(), QStringLiteral("9999999.5000"));
    EXPECT_TRUE(book->viewdata().column(0).sharesStorageWith(before));
}

// Covers the column information grid, the rule that turns an edit there into a signal, and the
// list of sheet names. The column grid has four rows: name, unit, type and formula. A column's
// role is shown in the horizontal header instead, as in "A [X]".
TEST(SheetModels, HeaderAndListModels)
{
    auto book = bookOf({{"S1", 3}, {"S2", 4}});
    book->viewdf().setxylabel({"A"}, "X");
    HeadeTBModel ht(book);
    QAbstractItemModelTester htTester(&ht, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(ht.rowCount(), 4);
    EXPECT_EQ(ht.columnCount(), 2);
    EXPECT_EQ(ht.data(ht.index(0, 0)).toString(), QStringLiteral("a"));
    EXPECT_EQ(ht.data(ht.index(2, 1)).toString(), QStringLiteral("int64"));
    EXPECT_EQ(ht.headerData(0, Qt::Horizontal).toString(), QStringLiteral("A [X]"));
    EXPECT_EQ(ht.headerData(1, Qt::Horizontal).toString(), QStringLiteral("B"));

    // the name row refuses empty and taken names; the type row reports [column, old, new]
    using Commit = std::pair<int, QVariantList>;
    // commitOf returns a number for the kind of commit and its arguments. -1 means there is
    // nothing to announce, here because "b" is the other column's name and the second text is
    // empty.
    EXPECT_EQ(HeaderviewDelegate::commitOf(ht, ht.index(0, 0), QStringLiteral("b")).first, -1);
    EXPECT_EQ(HeaderviewDelegate::commitOf(ht, ht.index(0, 0), QString()).first, -1);
    // Kind 0 is an edit of the column information and carries the old value, the new value, the
    // cell as [row, column] and the word "info". Kind 1, in the next check, is a change of type
    // and carries the column number with the old and new type.
    EXPECT_EQ(HeaderviewDelegate::commitOf(ht, ht.index(0, 0), QStringLiteral("volts")),
              (Commit{0, {"a", "volts", QVariantList{0, 0}, "info"}}));
    EXPECT_EQ(HeaderviewDelegate::commitOf(ht, ht.index(2, 1), QStringLiteral("float64")),
              (Commit{1, {1, "int64", "float64"}}));

    ListModel list(book);
    QAbstractItemModelTester listTester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The spy counts announcements, so the test can tell a refused name from an accepted one by
    // more than the return value of setData.
    QSignalSpy edits(&list, &ListModel::editsignal);
    // A name is refused when another sheet has it, when it is empty, when it starts with a digit,
    // and when it is the name the entry already has. None of these may send a signal, which the
    // check on `edits` confirms after the loop.
    for (const char *refused : {"S2", "", "1abc", "S1"})
        EXPECT_FALSE(list.setData(list.index(0), QString::fromLatin1(refused))) << refused;
    EXPECT_FALSE(list.setData(list.index(0), QVariant())) << "no value";
    EXPECT_TRUE(edits.isEmpty());
    // only a leading digit and the empty name are refused: the workbook holds any other name,
    // whatever the role that brings it
    const QStringList accepted{"Volts", "a b", "run-2", "s2", "_"};
    for (const QString &name : accepted)
        EXPECT_TRUE(list.setData(list.index(0), name, Qt::DisplayRole)) << name.toStdString();
    // One signal per accepted name is asserted before the entries are indexed. The second argument
    // of each signal is the new name. "s2" passes beside the sheet "S2", so names that differ in
    // case count as different.
    ASSERT_EQ(edits.count(), accepted.size());
    EXPECT_EQ(edits[0][1].toString(), QStringLiteral("Volts"));
    EXPECT_EQ(edits[1][1].toString(), QStringLiteral("a b"));
    // The list has no call of its own here. Its row count has to follow the sheet added to the
    // workbook.
    book->addnewsheet();
    EXPECT_EQ(list.rowCount(), 3);
}

// Each case makes one write to the column information grid and checks four things: the return
// value, the logged warning, the signal, and that the cell still reads as before. True does not
// mean that something changed: writing back the value already shown also returns true, yet
// announces nothing.
TEST(SheetModels, ColumnInformationModelVetsWritesAndOnlyAnnouncesThem)
{
    // The warnings are compared as whole lines, so these texts must match the logged wording to
    // the letter.
    const char *const reserved = "',' or '+' is Internally reserved symbols of Unit and name!";
    const char *const taken = "This name is already existed";
    const struct {
        const char *what;
        int row, column;
        const char *value;
        int role;
        bool result;
        const char *warning;  // nullptr: none
        bool announced;
    } cases[] = {
        {"a comma in a name", 0, 0, "a,b", Qt::EditRole, false, reserved, false},
        {"a plus in the type row", 2, 1, "m+1", Qt::EditRole, false, reserved, false},
        {"a comma in the formula row", 3, 1, "x,y", Qt::EditRole, false, reserved, false},
        {"another column's name", 0, 0, "c", Qt::EditRole, false, taken, false},
        {"the name shown", 0, 1, "b", Qt::EditRole, true, nullptr, false},
        {"the empty formula shown", 3, 0, "", Qt::EditRole, true, nullptr, false},
        {"a new unit", 1, 2, "mV", Qt::EditRole, true, nullptr, true},
        {"a new name", 0, 2, "volts", Qt::EditRole, true, nullptr, true},
        {"a new unit, display role", 1, 2, "mV", Qt::DisplayRole, false, nullptr, false},
    };
    // three columns a (float64), b (int64), c (float64), no units
    auto book = std::make_shared<TvnTbModel>();
    book->insert("S", std::make_shared<Sheetgrid>(SheetData(Frame({Column::fromDoubles(std::vector<double>{1.0, 2.0}),
                                                                   Column::fromInt64(std::vector<int64_t>{1, 2}),
                                                                   Column::fromDoubles(std::vector<double>{3.0, 4.0})},
                                                                  QVariantList{"a", "b", "c"}))));
    book->updateViewsheet("S");
    // The model and its spies are made anew for each case, so no count carries over. The workbook
    // can be shared between the cases because the model leaves it unchanged.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HeadeTBModel ht(book);
        QSignalSpy announced(&ht, &HeadeTBModel::datachanged);
        QSignalSpy resets(&ht, &QAbstractItemModel::modelReset);
        const QString before = ht.data(ht.index(c.row, c.column)).toString();
        // The collector has to exist before setData runs, as it is what gathers the warning lines.
        // Cases without a warning compare against an empty list, so an unexpected line fails too.
        tvn::testing::LoggedWarnings warnings;
        EXPECT_EQ(ht.setData(ht.index(c.row, c.column), QString::fromLatin1(c.value), c.role), c.result);
        EXPECT_EQ(warnings.lines, c.warning ? QStringList{QString::fromLatin1(c.warning)} : QStringList{});
        // The ASSERT comes first because the signal's arguments are indexed below. An announced
        // write also resets the model exactly once, and a refused or unchanged one does not reset
        // it at all.
        ASSERT_EQ(announced.count(), c.announced ? 1 : 0);
        EXPECT_EQ(resets.count(), c.announced ? 1 : 0);
        if (c.announced) {
            EXPECT_EQ(announced[0][0].toList(), (QVariantList{c.row, c.column, QString::fromLatin1(c.value)}));
        }
        // the model writes nothing: the grid still shows what the workbook holds
        EXPECT_EQ(ht.data(ht.index(c.row, c.column)).toString(), before);
    }
    HeadeTBModel ht(book);
    // An invalid index and a column beyond the three of this sheet must both be turned down
    // instead of reaching the data.
    EXPECT_FALSE(ht.setData(QModelIndex(), QStringLiteral("x")));
    EXPECT_FALSE(ht.setData(ht.index(0, 7), QStringLiteral("x")));
}

// Reads the cell fills from a picture of the real window and then squeezes the grid to look at its
// scrolling. The window is exposed first, so the grid has its final layout when cell positions are
// taken.
TEST(SheetModels, ColumnInformationCellsPaintTheirOwnFillsAndScrollByPixels)
{
    auto book = bookOf({{"S", 3}});
    Ledgerdesk window;
    window.resize(700, 500);
    window._initdataset(book);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    HeaderViewWidget *grid = window.htview;
    const QImage shot = grid->grab().toImage();
    // visualRect answers in viewport coordinates, while the picture covers the whole widget with
    // its headers and frame. Without this offset the samples would land on the wrong cells.
    const QPoint offset = grid->viewport()->mapTo(grid, QPoint(0, 0));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 2; ++column) {
            // The trace packs the position into one number: 21 means row 2, column 1.
            SCOPED_TRACE(row * 10 + column);
            const QRect cell = grid->visualRect(grid->model()->index(row, column)).translated(offset);
            ASSERT_TRUE(shot.rect().contains(cell.topLeft() + QPoint(3, 3)));
            // The sample lies three pixels inside the cell's corner, away from its edge. The
            // formula row, row 3, has a fill of its own and the three rows above share another.
            EXPECT_EQ(shot.pixelColor(cell.topLeft() + QPoint(3, 3)).name(), row == 3 ? "#caa0ff" : "#946134");
        }

    // squeezed below its four rows, the grid scrolls a few pixels at a time (both ways), not a row
    const int rowHeight = grid->rowHeight(0);
    // Leaves room for two row heights plus the frame at top and bottom, part of which the header
    // takes, so the four rows cannot fit and the vertical bar gets a range. processEvents lets the
    // layout settle before that range is read.
    grid->setFixedHeight(rowHeight * 2 + 2 * grid->frameWidth());
    QCoreApplication::processEvents();
    // Scrolling by item would give a maximum of at most the row count, 4, so a larger one means
    // the bar counts pixels. Moving by half a row then leaves row 0 at the top, partly out of
    // view: with rows of 30 pixels its top edge would be at -15.
    EXPECT_GT(grid->verticalScrollBar()->maximum(), 4) << "the bar counts pixels, not rows";
    grid->verticalScrollBar()->setValue(rowHeight / 2);
    EXPECT_EQ(grid->rowAt(0), 0);
    EXPECT_EQ(grid->visualRect(grid->model()->index(0, 0)).top(), -(rowHeight / 2));
}

// A log may contain links and images, so two paths are covered: the test of whether a link may be
// opened, and the loading of resources while the document is rendered. A local image must yield an
// invalid value, not data.
TEST(SheetModels, LogViewerOpensNoLocalFiles)
{
    sheet::MarkdownViewer viewer;
    EXPECT_TRUE(sheet::MarkdownViewer::isOpenable(QUrl(QStringLiteral("https://example.org"))));
    for (const char *url : {"file:///etc/passwd", "smb://host/share", "javascript:x"})
        EXPECT_FALSE(sheet::MarkdownViewer::isOpenable(QUrl(QString::fromLatin1(url)))) << url;
    EXPECT_FALSE(
        viewer.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///tmp/x.png"))).isValid());
}

// --- the window ------------------------------------------------------------------------------------

class LedgerdeskTest : public ::testing::Test {
protected:
    // Builds a workbook and a window around it, loading the data before the window is shown.
    // Calling it again replaces both, so references taken from the earlier window, such as a
    // Gridsource, must not be used afterwards. It does not wait for exposure; tests that need real
    // geometry do that themselves.
    void open(std::initializer_list<std::pair<QString, qsizetype>> sheets)
    {
        book = bookOf(sheets);
        window = std::make_unique<Ledgerdesk>();
        window->resize(900, 600);
        window->_initdataset(book);
        window->show();
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The event goes straight to the grid and is handled before sendEvent returns, so the
        // result can be checked on the next line. No key release follows.
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(window->tb, &event);
    }
    // Members are destroyed in reverse order, so the window goes before the fixture's reference to
    // the workbook is dropped.
    std::shared_ptr<TvnTbModel> book;
    std::unique_ptr<Ledgerdesk> window;
};

TEST_F(LedgerdeskTest, ActionTableBindsEverySlot)
{
    open({{"S", 10}});
    // Each name in the action table must have its entry in the window's action map. Other tests
    // fetch actions with at(), which throws for a name that is absent.
    for (const auto &row : sheet::ledgerActionTable())
        EXPECT_EQ(window->actioncontainer.count(QString::fromLatin1(row.name)), 1u) << row.name;
    EXPECT_EQ(window->actioncontainer.at(QStringLiteral("actionCopydata"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+C")));
    EXPECT_EQ(window->tag.value(QStringLiteral("widgettype")).toString(), QStringLiteral("Table"));
    // The limit of ten steps is what EditsAreUndoableAndTheStackKeepsTen depends on.
    EXPECT_EQ(window->undoStack->undoLimit(), 10);
}

// The window wears the sheet icon whatever the style, and every icon its actions name exists in
// every style; the expression completer offers its function words in their order and matches a
// typed fragment anywhere in a word.
TEST_F(LedgerdeskTest, WindowIconActionIconsAndCompleterWords)
{
    open({{"S", 10}});
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/blue/data_sheet_blue.svg")));
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_FALSE(window->windowIcon().pixmap(16, 16).isNull());
    for (const char *style : {"blue", "white", "black"}) {
        for (const auto &row : sheet::ledgerActionTable()) {
            // An action may have no icon, so a null name is skipped. In the path, %1 is the style
            // and stands twice, once as the folder and once as the file name's ending, so each
            // icon needs a file per style.
            if (row.icon) {
                EXPECT_TRUE(QFile::exists(QStringLiteral(":/%1/%2_%1.svg").arg(style, row.icon))) << style << row.icon;
            }
        }
    }

    // the completer holds the window's own word list in its order, not the engine's table
    const QStringList words = {"sin",     "cos",     "exp",  "log",     "expm1",  "log1p",  "sqrt",
                               "sinh",    "cosh",    "tanh", "arcsin",  "arccos", "arctan", "arccosh",
                               "arcsinh", "arctanh", "abs",  "arctan2", "log10"};
    // The words are read from the source model, where no filter applies, so both the content and
    // the order are compared.
    QStringList held;
    for (int r = 0; r < window->compModel->rowCount(); ++r)
        held << window->compModel->item(r)->text();
    EXPECT_EQ(held, words);

    // typed into the query dialog's expression field
    Exprformdailog dialog(window.get(), window->linecompleter, QStringLiteral("Data Query"), QIcon(), {"a", "b"});
    dialog.show();
    dialog.lineEdit->setFocus();
    // Keys are typed one by one because a completer reacts to typing, not to setText. For "sin"
    // the offer includes arcsin and arcsinh, where the fragment stands inside the word, in the
    // order of the word list.
    QTest::keyClicks(dialog.lineEdit, QStringLiteral("sin"));
    QStringList offered;
    QAbstractItemModel *shown = window->linecompleter->completionModel();
    for (int r = 0; r < shown->rowCount(); ++r)
        offered << shown->index(r, 0).data().toString();
    EXPECT_EQ(offered, (QStringList{"sin", "sinh", "arcsin", "arcsinh"}));
    EXPECT_TRUE(window->linecompleter->popup()->isVisible());
}

// The page turns as soon as the dragged handle reaches the bar's end, not when it is let go.
TEST_F(LedgerdeskTest, DraggingTheBarHandleToItsEndTurnsThePageAtOnce)
{
    open({{"S", 1700}});
    Gridsource &grid = *window->tbmodel;
    QScrollBar &bar = *window->verticalScrollBar;
    ASSERT_GT(bar.maximum(), 0);
    // The option is filled by hand because the scroll bar's own initStyleOption is protected.
    // Range, position and page step together decide where the style puts the handle, so each must
    // match the bar for the press to hit it.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    const QRect handle = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    ASSERT_TRUE(handle.isValid());
    // Pressing inside the handle begins a drag; a press beside it would page the bar instead. The
    // move goes to the last pixel of the bar, far enough to bring the value to its maximum.
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, handle.center());
    QTest::mouseMove(&bar, QPoint(handle.center().x(), bar.height() - 1));
    EXPECT_TRUE(bar.isSliderDown());
    EXPECT_EQ(grid.currentgroup, 1) << "turned while the handle is held";
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(handle.center().x(), bar.height() - 1));
    EXPECT_EQ(grid.currentgroup, 1) << "letting go turns no further page";
}

// Goes through each way of changing the page: the bar's two ends, the jumps to top and bottom, the
// arrow keys at a page's edge, Ctrl with End and Home, and a change of sheet. Each must update the
// page, and with it the bar or the current cell.
TEST_F(LedgerdeskTest, PagesByBarButtonsAndKeys)
{
    open({{"S", 1700}, {"T", 20}});
    Gridsource &grid = *window->tbmodel;
    QScrollBar &bar = *window->verticalScrollBar;
    ASSERT_GT(bar.maximum(), 0);
    bar.setValue(bar.maximum());
    EXPECT_EQ(grid.currentgroup, 1);
    EXPECT_EQ(bar.value(), 0);
    // The page turn left the bar at 0, and setting 0 again would emit no change. Moving to 10
    // first makes the return to 0 a real arrival at the top, which turns back to page 0.
    bar.setValue(10);
    bar.setValue(0);  // at the top again: back to page 0, at the bottom
    EXPECT_EQ(grid.currentgroup, 0);
    window->scrolltobottom();
    EXPECT_EQ(grid.currentgroup, 3);
    EXPECT_EQ(grid.rowCount(), 200);
    window->scrolltotop();
    EXPECT_EQ(grid.currentgroup, 0);
    EXPECT_EQ(bar.value(), 0);

    window->tb->setFocus();
    // Starts on the last row of page 0, where Down has no row left on the page. It must turn to
    // page 1 and land on row 0, and Up from there must come back to row 499.
    window->tb->setCurrentIndex(grid.index(499, 1));
    press(Qt::Key_Down);
    EXPECT_EQ(grid.currentgroup, 1);
    EXPECT_EQ(window->tb->currentIndex().row(), 0);
    press(Qt::Key_Up);
    EXPECT_EQ(grid.currentgroup, 0);
    EXPECT_EQ(window->tb->currentIndex().row(), 499);
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.currentgroup, 3);
    // The last page has 200 rows, so Ctrl+End lands on row 199 in the last column, and Ctrl+Home
    // returns to the very first cell.
    EXPECT_EQ(window->tb->currentIndex(), grid.index(199, 1));
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid.currentgroup, 0);
    EXPECT_EQ(window->tb->currentIndex(), grid.index(0, 0));

    // another sheet comes in from its first page
    window->scrolltobottom();
    // The switch starts from page 3 on purpose. Sheet T has 20 rows and just one page, so a page
    // number carried over from S would point at nothing.
    window->setselect(1);
    EXPECT_EQ(window->currentsheet(), QStringLiteral("T"));
    EXPECT_EQ(grid.currentgroup, 0);
    EXPECT_EQ(grid.rowCount(), 20);
}

// Checks the exact place of the two floating buttons and that they follow a resize. Each is 25
// pixels square, so "down" starts 27 pixels above the viewport's bottom, leaving two pixels, and
// "up" starts 26 higher: one button height and one pixel.
TEST_F(LedgerdeskTest, FloatingButtonsSitInTheGridsLowerRightCorner)
{
    open({{"S", 1700}});
    QApplication::processEvents();
    const QSize port = window->tb->viewport()->size();
    ASSERT_FALSE(port.isEmpty());
    // beyond the viewport's right edge by the padding, "up" right above "down" with a pixel between
    EXPECT_EQ(window->tb->floating_button_down->geometry(), QRect(port.width() - 5, port.height() - 27, 25, 25));
    EXPECT_EQ(window->tb->floating_button_up->geometry(), QRect(port.width() - 5, port.height() - 53, 25, 25));
    window->resize(1100, 700);
    QApplication::processEvents();
    EXPECT_EQ(window->tb->floating_button_down->x(), window->tb->viewport()->width() - 5);

    // a parent without a viewport is its own reference; one of no size leaves the button alone
    QWidget plain;
    plain.resize(200, 100);
    // A button on a plain widget of 200 by 100 sits at x = 200 - 25 + 15 = 190 and y = 100 - 25 -
    // 2 = 73. Shrinking the parent to nothing must leave it there, where the same sums would give
    // negative coordinates.
    sheet::FloatingButtonWidget button(&plain);
    button.update_position();
    EXPECT_EQ(button.geometry(), QRect(200 - 25 + 15, 100 - 25 - 2, 25, 25));
    plain.resize(0, 0);
    button.update_position();
    EXPECT_EQ(button.pos(), QPoint(190, 73));
}

// The grid shows and edits a cell by the type its column is recorded as, which a stored sheet may
// give apart from the data's own: 3.9 under "int64" shows and opens as 3; a text under "float64"
// that is no number shows as it is and opens an empty editor, which confirmed writes nothing.
TEST_F(LedgerdeskTest, CellsShowAndOpenByTheTypeTheirColumnIsRecordedAs)
{
    // Built by hand instead of through open(), because the recorded types must differ from the
    // data's own before the window loads the sheet.
    book = std::make_shared<TvnTbModel>();
    Frame frame({Column::fromValues({3.9, -2.7}), Column::fromValues({qlonglong(2), qlonglong(0)}),
                 Column::fromValues({QVariant("2.5"), QVariant("abc")}), Column::fromValues({1.25, 0.0}),
                 Column::fromValues({QVariant("7"), QVariant("x")})},
                QVariantList{"a", "b", "c", "d", "e"});
    auto sheet = std::make_shared<Sheetgrid>(SheetData(std::move(frame)));
    const char *recorded[] = {"int64", "float64", "float64", "bool", "int64"};
    // Row 3 of the stored header holds the type. This differs from the column grid, where the type
    // is row 2, because the stored header also has a row for the role.
    for (int c = 0; c < 5; ++c)
        sheet->setHeaderCell(3, c, QString::fromLatin1(recorded[c]));
    book->insert(QStringLiteral("S"), sheet);
    book->updateViewsheet(QStringLiteral("S"));
    window = std::make_unique<Ledgerdesk>();
    window->resize(900, 600);
    window->_initdataset(book);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Gridsource &grid = *window->tbmodel;

    // Position, text shown in the cell and text its editor opens with. The last two differ for
    // float64, where the cell has four decimals and the editor the short form: 2 shows as 2.0000
    // and opens as 2.0.
    struct Case {
        int row, col;
        const char *shown, *opens;
    };
    const std::vector<Case> cases = {
        {0, 0, "3", "3"},         {1, 0, "-2", "-2"}, {0, 1, "2.0000", "2.0"},
        {0, 2, "2.5000", "2.5"},  {1, 2, "abc", ""},  {0, 3, "True", "True"},
        {1, 3, "False", "False"}, {0, 4, "7", "7"},   {1, 4, "x", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << "," << c.col);
        const QModelIndex at = grid.index(c.row, c.col);
        EXPECT_EQ(grid.data(at).toString(), QString::fromLatin1(c.shown));
        const QRect cell = window->tb->visualRect(at);
        // A single click comes first and the double click then opens the editor, as it would for a
        // user. The cell's rectangle is read anew for each case, as earlier edits may have changed
        // the layout.
        QTest::mouseClick(window->tb->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(window->tb->viewport(), Qt::LeftButton, {}, cell.center());
        // The editor is looked up by its cell first, and the widget with the focus is the
        // fallback. Either way it must turn out to be a line edit or a combo box in the checks
        // below.
        QWidget *editor = window->tb->indexWidget(at);
        if (!editor)
            editor = QApplication::focusWidget();
        ASSERT_TRUE(editor);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            EXPECT_EQ(line->text(), QString::fromLatin1(c.opens));
        else if (auto *box = qobject_cast<QComboBox *>(editor))
            EXPECT_EQ(box->currentText(), QString::fromLatin1(c.opens));
        else
            ADD_FAILURE() << "no typed editor";
        // confirmed as it opened: only a value the recorded type changes is written
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // 3.9 and -2.7 confirmed as 3 and -2, the text 2.5 as 2.5, 1.25 as True, the text 7 as 7
    EXPECT_EQ(window->undoStack->count(), 5);
    EXPECT_EQ(book->viewdata().at(0, 0).toDouble(), 3.0);
    EXPECT_EQ(book->viewdata().at(1, 2), QVariant("abc"));
    EXPECT_EQ(book->viewdata().at(1, 4), QVariant("x"));

    // a type recorded anew repaints the cells that read by it
    book->viewdf().setHeaderCell(3, 1, QStringLiteral("int64"));
    book->viewdf().setHeaderCell(3, 3, QStringLiteral("float64"));
    EXPECT_EQ(grid.data(grid.index(0, 3)).toString(), QStringLiteral("1.0000"));
}

// Follows one edit from the typed text to the sheet and back, then fills the undo stack past its
// limit. The edit is made on page 2 to show that the position is turned into a sheet row and that
// undo returns to the page.
TEST_F(LedgerdeskTest, EditsAreUndoableAndTheStackKeepsTen)
{
    open({{"S", 1200}});
    Gridsource &grid = *window->tbmodel;
    grid.currentgroup = 2;
    window->resetview();
    // editOf only describes the edit: old value, new value, [row, column] and a kind. Row 3 of
    // page 2 is sheet row 2 * 500 + 3 = 1003. The text 1003.5 equals what the cell holds, so it
    // gives an empty list and nothing to apply.
    const QVariantList edit = EditDelegate::editOf(grid, grid.index(3, 0), QStringLiteral("1E-9"));
    ASSERT_EQ(edit.size(), 4);
    EXPECT_EQ(edit[2], (QVariantList{1003, 0}));
    EXPECT_TRUE(EditDelegate::editOf(grid, grid.index(3, 0), QStringLiteral("1003.5")).isEmpty());
    window->edittablevalue(edit);
    EXPECT_DOUBLE_EQ(book->viewdata().column(0).doubles()[1003], 1e-9);
    EXPECT_EQ(book->viewdata().column(0).dtype(), DType::Float64);
    window->undoStack->undo();
    // The value is read from the column's own doubles, so the check also shows that the column
    // stayed Float64 when 1E-9 was written.
    EXPECT_DOUBLE_EQ(book->viewdata().column(0).doubles()[1003], 1003.5);
    EXPECT_EQ(grid.currentgroup, 2);  // the edit's page comes back

    // Eleven edits write 0 to 10 into the same cell. With a limit of ten the first falls off the
    // stack, so undoing everything that remains stops at the value the first edit wrote, 0.
    for (int i = 0; i < 11; ++i)
        window->edittablevalue({QVariant(), double(i), QVariantList{0, 1}, QStringLiteral("data")});
    EXPECT_EQ(window->undoStack->count(), 10);
    while (window->undoStack->canUndo())
        window->undoStack->undo();
    EXPECT_DOUBLE_EQ(book->viewdata().column(1).number(0), 0.0);  // as after the first edit
}

// Copies, pastes a block that grows the sheet, pastes on a later page and tries an empty
// clipboard. The system clipboard is shared, so each part sets its own text before it relies on
// it.
TEST_F(LedgerdeskTest, CopyAndPasteThroughTheClipboard)
{
    open({{"S", 499}});
    Gridsource &grid = *window->tbmodel;
    QItemSelectionModel &sel = *window->tb->selectionModel();
    // The two selected cells share neither a row nor a column. The copy takes every selected row
    // crossed with every selected column, so rows 2 and 7 come out with both columns, including
    // cells that were not selected.
    sel.select(grid.index(2, 1), QItemSelectionModel::Select);
    sel.select(grid.index(7, 0), QItemSelectionModel::Select);
    window->copydata();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("2.5\t2\n7.5\t7\n"));

    // nothing selected: copying leaves the clipboard alone
    sel.clearSelection();
    QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
    window->copydata();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));

    // a block from another program at row 497, column B reaching two rows and one column beyond
    sel.select(grid.index(497, 1), QItemSelectionModel::Select);
    // The text has three rows and two columns and lands on rows 497 to 499 and columns 1 to 2. The
    // sheet has 499 rows, so row 499 is new, and so is column 2. The quoted tab has to stay inside
    // one cell instead of starting a third column.
    QGuiApplication::clipboard()->setText(QStringLiteral("10\t\"x\ty\"\r\n\t20\r\n30\t40\r\n"));
    window->pastedata();
    const Frame &data = book->viewdata();
    ASSERT_EQ(data.rowCount(), 500);
    ASSERT_EQ(data.columnCount(), 3);
    EXPECT_EQ(data.at(497, 1).toDouble(), 10.0);
    EXPECT_EQ(data.at(497, 2).toString(), QStringLiteral("x\ty"));
    EXPECT_EQ(data.at(498, 1).toDouble(), 498.0);  // an empty cell leaves the sheet's cell
    // The pasted block does not reach column 0, so the added row has no value there.
    EXPECT_TRUE(data.column(0).isNull(499));
    EXPECT_EQ(data.at(499, 2), QVariant(40));
    // The paste is one step, so a single undo takes back the written cells together with the added
    // row and column.
    window->undoStack->undo();
    EXPECT_EQ(book->viewdata().rowCount(), 499);
    EXPECT_EQ(book->viewdata().columnCount(), 2);

    // a paste on a later page leaves that page in view, also when undone
    open({{"S", 1200}});
    // open() has replaced the window, so the references taken above no longer apply and a new one
    // is taken. With 1200 rows the last page is page 2, and its row 10 is sheet row 1010.
    Gridsource &big = *window->tbmodel;
    window->scrolltobottom();
    window->tb->selectionModel()->select(big.index(10, 0), QItemSelectionModel::Select);
    QGuiApplication::clipboard()->setText(QStringLiteral("-1\n"));
    window->pastedata();
    EXPECT_EQ(book->viewdata().at(1010, 0).toDouble(), -1.0);
    EXPECT_EQ(big.currentgroup, 2);
    window->undoStack->undo();
    EXPECT_EQ(big.currentgroup, 2);

    // an empty clipboard makes no step
    QGuiApplication::clipboard()->clear();
    const int steps = window->undoStack->count();
    window->pastedata();
    EXPECT_EQ(window->undoStack->count(), steps);
}

// A sheet opened with the row labels its file stored (here 20, 0, 10): the grid heads each row
// by its label, and a delete or a paste acts on the rows the user selected there, not on the
// rows that carry the selected row numbers as labels.
TEST_F(LedgerdeskTest, StoredRowLabelsHeadTheRowsAndEditsActWhereTheGridShows)
{
    open({{"S", 3}});
    // The labels are written directly into the frame, which the window does not hear of, so
    // reset() has to follow before the headers are read.
    Frame &data = book->viewdf().data();
    data.setIndex(Index(Column::fromInt64(std::vector<int64_t>{20, 0, 10})));
    window->reset();
    Gridsource &grid = *window->tbmodel;
    EXPECT_EQ((QStringList{grid.headerData(0, Qt::Vertical).toString(), grid.headerData(1, Qt::Vertical).toString(),
                           grid.headerData(2, Qt::Vertical).toString()}),
              (QStringList{"20", "0", "10"}));

    // a paste on the first row shown writes that row
    window->tb->selectionModel()->select(grid.index(0, 1), QItemSelectionModel::ClearAndSelect);
    QGuiApplication::clipboard()->setText(QStringLiteral("99\n"));
    window->pastedata();
    const Frame &pasted = book->viewdata();
    EXPECT_EQ(pasted.at(0, 1).toLongLong(), 99);
    EXPECT_EQ(pasted.at(1, 1).toLongLong(), 1);

    // deleting the first row shown removes that row and keeps the row labelled 0
    window->tb->clearSelection();
    // The selection left from the paste is cleared first, because a delete takes in whatever is
    // selected.
    window->tb->selectRow(0);
    window->actioncontainer.at(QStringLiteral("actionDelRows"))->trigger();
    const Frame &kept = book->viewdata();
    ASSERT_EQ(kept.rowCount(), 2);
    // The remaining rows read 1.5 and 2.5, the ones that were shown second and third. The undo
    // below must restore the row with its pasted 99, the state just before the delete.
    EXPECT_EQ(kept.at(0, 0).toDouble(), 1.5);
    EXPECT_EQ(kept.at(1, 0).toDouble(), 2.5);
    window->undoStack->undo();
    EXPECT_EQ(book->viewdata().rowCount(), 3);
    EXPECT_EQ(book->viewdata().at(0, 1).toLongLong(), 99);
}

// A paste that grows a sheet with stored row labels (20, 0, 10): the block overwrites the row
// shown where it starts and adds the rest below, and the sheet's own rows keep their order.
TEST_F(LedgerdeskTest, PastePastTheEndOfStoredRowLabelsAddsRowsBelow)
{
    open({{"S", 3}});
    book->viewdf().data().setIndex(Index(Column::fromInt64(std::vector<int64_t>{20, 0, 10})));
    window->reset();
    // The paste starts on the last row shown, labelled 10. Of its two values the first overwrites
    // that row and the second needs a row of its own below.
    window->tb->selectionModel()->select(window->tbmodel->index(2, 1), QItemSelectionModel::ClearAndSelect);
    QGuiApplication::clipboard()->setText(QStringLiteral("99\n98\n"));
    window->pastedata();
    const Frame &pasted = book->viewdata();
    ASSERT_EQ(pasted.rowCount(), 4);
    const std::vector<double> a = {0.5, 1.5, 2.5};
    const std::vector<long long> b = {0, 1, 99, 98};
    for (qsizetype r = 0; r < 4; ++r) {
        // Column 0 is compared for the original rows only, since the paste supplies nothing for it
        // in the added row.
        if (r < 3) {
            EXPECT_EQ(pasted.at(r, 0).toDouble(), a[size_t(r)]) << r;
        }
        EXPECT_EQ(pasted.at(r, 1).toLongLong(), b[size_t(r)]) << r;
    }
    EXPECT_EQ(window->tbmodel->headerData(1, Qt::Vertical).toString(), QStringLiteral("0"));
    window->undoStack->undo();
    EXPECT_EQ(book->viewdata().rowCount(), 3);
    EXPECT_EQ(book->viewdata().at(2, 1).toLongLong(), 2);
}

// A sheet whose file stored the row labels 5, 5, 7 (labels may repeat): each step of the window
// acts on the rows the grid shows, whatever they carry, and undo and redo give those rows back.
// Delete rows and Sort number the rows 0, 1, ... afresh; the other steps keep the labels.
TEST_F(LedgerdeskTest, StepsOnRepeatedStoredRowLabelsActOnTheRowsShown)
{
    // answers the next modal dialog of type D, so a step that asks runs as the user runs it
    auto answer = []<class D>(std::function<void(D &)> set) {
        // The dialog's exec blocks the caller, so the answer has to be arranged before the action
        // is triggered: the timer fires once the dialog's own event loop runs. `set` is captured
        // by value because it is used after this lambda has returned.
        QTimer::singleShot(0, [set] {
            auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "not the expected dialog";
                // A dialog of another type is rejected so that its loop ends. Otherwise the test
                // would hang with the dialog open instead of reporting the failure.
                if (auto *other = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    other->reject();
                return;
            }
            set(*d);
            d->accept();
        });
    };
    auto trigger = [this](const char *action) { window->actioncontainer.at(QString::fromLatin1(action))->trigger(); };
    // Adds a cell to the selection without clearing it, so that calling it twice selects two
    // cells, as the copy case needs.
    auto cell = [this](int row, int col) {
        window->tb->selectionModel()->select(window->tbmodel->index(row, col), QItemSelectionModel::Select);
    };
    auto paste = [&](int row, int col, const char *text) {
        cell(row, col);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        trigger("actionPastedata");
    };
    // `act` performs the step on the window open at that moment. `a`, `b` and `labels` are the two
    // columns and the row headers expected afterwards. `step` is false for an action that must
    // leave the undo stack empty.
    struct Case {
        const char *name;
        std::function<void()> act;
        QStringList a, b, labels;
        bool step = true;
    };
    const QStringList a0 = {"0.5", "1.5", "2.5"}, b0 = {"0", "1", "2"}, labels0 = {"5", "5", "7"};
    const std::vector<Case> cases = {
        {"delete the first row labelled 5",
         [&] {
             window->tb->selectRow(0);
             trigger("actionDelRows");
         },
         {"1.5", "2.5"},
         {"1", "2"},
         {"0", "1"}},
        {"delete the second row labelled 5",
         [&] {
             window->tb->selectRow(1);
             trigger("actionDelRows");
         },
         {"0.5", "2.5"},
         {"0", "2"},
         {"0", "1"}},
        {"delete both rows labelled 5",
         [&] {
             window->tb->selectRow(0);
             // Select with Rows and without a clear adds the whole second row to the first, so the
             // delete receives both rows labelled 5.
             window->tb->selectionModel()->select(window->tbmodel->index(1, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
             trigger("actionDelRows");
         },
         {"2.5"},
         {"2"},
         {"0"}},
        {"paste on the second row labelled 5", [&] { paste(1, 1, "99\n"); }, a0, {"0", "99", "2"}, labels0},
        {"paste a real number on the second row labelled 5, widening the column",
         [&] { paste(1, 1, "2.25\n"); },
         a0,
         {"0", "2.25", "2"},
         labels0},
        {"paste over both rows labelled 5", [&] { paste(0, 1, "10\n11\n"); }, a0, {"10", "11", "2"}, labels0},
        {"paste past the last row",
         [&] { paste(2, 1, "99\n98\n"); },
         {"0.5", "1.5", "2.5", "nan"},
         {"0", "1", "99", "98"},
         {"5", "5", "7", "8"}},
        {"edit the second row labelled 5",
         [&] {
             const QModelIndex at = window->tbmodel->index(1, 0);
             window->tb->setFocus();
             window->tb->setCurrentIndex(at);
             window->tb->edit(at);
             // The ASSERT leaves only this lambda, not the test. The checks on the columns that
             // follow would then report the edit that was not made.
             auto *editor = qobject_cast<QLineEdit *>(window->tb->indexWidget(at));
             ASSERT_NE(editor, nullptr);
             editor->setText(QStringLiteral("-1"));
             QTest::keyClick(editor, Qt::Key_Return);
             QCoreApplication::processEvents();
         },
         {"0.5", "-1", "2.5"},
         b0,
         labels0},
        {"copy the second row labelled 5",
         [&] {
             cell(1, 0);
             cell(1, 1);
             trigger("actionCopydata");
             EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1.5\t1\n"));
         },
         a0, b0, labels0, false},
        {"sort descending",
         [&] {
             window->htview->selectColumn(0);
             trigger("actionDescending");
         },
         {"2.5", "1.5", "0.5"},
         {"2", "1", "0"},
         {"0", "1", "2"}},
        {"fill",
         [&] {
             // With start 2 and step 0.5 the three rows become 2, 2.5 and 3. The answer is queued
             // before the trigger, because the action waits for its dialog.
             window->htview->selectColumn(0);
             answer.operator()<Rampform>([](Rampform &d) {
                 d.fillstart->setValue(2);
                 d.fillstep->setValue(0.5);
             });
             trigger("actionAutoFill");
         },
         {"2", "2.5", "3"},
         b0,
         labels0},
        {"find and replace on the second row labelled 5",
         [&] {
             // The condition "= 1.5" on float data matches a single cell, row 1 of the first
             // column. The replacement must go to that row and not to the first one, which has the
             // same label.
             answer.operator()<SeekswapformDialog>([](SeekswapformDialog &d) {
                 d.comboBox_datatype->setCurrentText("float");
                 d.comboBox_numcond1->setCurrentText("=");
                 d.lineEdit_numcond1->setText("1.5");
                 d.lineEdit_replace->setText("7");
             });
             trigger("actionfindreplace");
         },
         {"0.5", "7", "2.5"},
         b0,
         labels0},
    };
    // Reads a column by row position and turns the values into short text. A cell without a value
    // in a real column reads as "nan", the text expected for the row added by a paste past the
    // end.
    auto shown = [this](qsizetype column) {
        const Frame &data = book->viewdata();
        QStringList out;
        for (qsizetype r = 0; r < data.rowCount(); ++r)
            out << QString::number(data.at(r, column).toDouble());
        return out;
    };
    auto heads = [this] {
        QStringList out;
        for (qsizetype r = 0; r < book->viewdata().rowCount(); ++r)
            out << window->tbmodel->headerData(int(r), Qt::Vertical).toString();
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new workbook, window and undo stack, so a failed step cannot disturb
        // the next and the stack count is exactly the number of steps made by `act`.
        open({{"S", 3}});
        book->viewdf().data().setIndex(Index(Column::fromInt64(std::vector<int64_t>{5, 5, 7})));
        window->reset();
        c.act();
        EXPECT_EQ(shown(0), c.a);
        EXPECT_EQ(shown(1), c.b);
        EXPECT_EQ(heads(), c.labels);
        ASSERT_EQ(window->undoStack->count(), c.step ? 1 : 0);
        if (!c.step)
            continue;
        // Undo must bring back values and labels together, also where the step renumbered the
        // rows. Redo must then give the same result as the first run, which would go wrong if it
        // searched for its rows by label.
        window->undoStack->undo();
        EXPECT_EQ(shown(0), a0);
        EXPECT_EQ(shown(1), b0);
        EXPECT_EQ(heads(), labels0);
        window->undoStack->redo();
        EXPECT_EQ(shown(0), c.a);
        EXPECT_EQ(shown(1), c.b);
        EXPECT_EQ(heads(), c.labels);
    }
}

// Follows the log panel through loading, an entry, toggling and clearing, and then checks that
// closing reports once. An entry is appended to the workbook's log after a blank line and is also
// rendered, so "fit **done**" reads as "fit done" in the panel.
TEST_F(LedgerdeskTest, LogAndClose)
{
    open({{"S", 5}});
    EXPECT_FALSE(window->preview->isVisible());  // hidden once the workbook is loaded
    window->updatelog(QStringLiteral("fit **done**"));
    EXPECT_TRUE(book->tvnlog.endsWith(QStringLiteral("\n\nfit **done**")));
    EXPECT_TRUE(window->preview->toPlainText().contains(QStringLiteral("fit done")));
    EXPECT_TRUE(window->preview->isVisible());
    // Show toggles the panel
    window->showlog();
    EXPECT_FALSE(window->preview->isVisible());
    window->showlog();
    EXPECT_TRUE(window->preview->isVisible());
    // The panel is hidden just before the clear, so finding it visible afterwards shows that
    // clearlog opens it. Clearing puts the log back to its heading, not to an empty text.
    window->showlog();
    window->clearlog();
    EXPECT_EQ(book->tvnlog, QStringLiteral("## <center>Analysis report</center>\n"));
    EXPECT_TRUE(window->preview->isVisible());

    int closes = 0;
    window->setinfo({QStringLiteral("Folder1"), QStringLiteral("Table"), QStringLiteral("T1")});
    // The callback receives the address given to setinfo: folder, kind and item name. The window
    // is closed twice and must report just the first time.
    window->closeSignal = [&](const ItemAddress &address, const QString &) {
        ++closes;
        EXPECT_EQ(address.itemname, QStringLiteral("T1"));
    };
    window->close();
    window->close();
    EXPECT_EQ(closes, 1);
}

// A sheet window's texts are set once, in the language it was opened in, and stay when the
// language changes later; the size label and the column-information grid's row titles are the
// same in every language.
TEST_F(LedgerdeskTest, TextsAreSetOnceInTheLanguageOfTheOpening)
{
    // Reads the texts through the fixture's current window on each call, so the same lambda serves
    // both windows opened below.
    const auto seen = [&] {
        QAbstractItemModel *grid = window->htview->model();
        return QStringList{window->tabtool->tabText(0),
                           window->tabtool->tabText(2),
                           window->actioncontainer.at(QStringLiteral("actioninsertcol"))->text(),
                           window->tabtool->sheetinfolabel->text(),
                           grid->headerData(0, Qt::Vertical).toString(),
                           grid->headerData(2, Qt::Vertical).toString()};
    };
    const QStringList english{"Data", "Sheet", "NewCol", "Rows: 5, Columns:2", "Name", "Type"};
    const QStringList chinese{"数据", "工作表", "插入列", "Rows: 5, Columns:2", "Name", "Type"};
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    open({{"S", 5}});
    ASSERT_EQ(seen(), english);
    // Installing a translator sends a language change to the application's widgets. Handling
    // events here gives the window the chance to react, so unchanged texts mean more than that
    // nothing was delivered.
    QCoreApplication::installTranslator(&zh);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen(), english) << "a later switch leaves the texts as they were";
    // A second window built with the translator in place shows the translated tab and action
    // texts, while the size label and the row titles stay the same. Removing the translator must
    // not change them back.
    open({{"S", 5}});
    EXPECT_EQ(seen(), chinese);
    QCoreApplication::removeTranslator(&zh);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen(), chinese);
}

// The column grid's submenus keep the language the window was built in: a right click after a
// switch still shows the titles and role texts of the opening, and the type names are the same in
// every language.
TEST_F(LedgerdeskTest, ColumnSubmenusKeepTheLanguageOfTheOpening)
{
    const auto rightClickedTexts = [&] {
        QWidget *grid = window->htview->viewport();
        // A real context menu event is sent to the viewport, so the path from the click to the
        // menu is covered as well. The submenus are then found by object name, which does not
        // depend on the language.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), grid->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(grid, &click);
        // Menus of earlier requests are deleted later, not at once. Carrying out those deletions
        // now leaves one submenu of each name, which the size check below requires.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList texts;
        for (const char *name : {"menuSetlabel", "menuSettype"}) {
            const QList<QMenu *> found = window->findChildren<QMenu *>(QString::fromLatin1(name));
            EXPECT_EQ(found.size(), 1) << name;
            if (found.isEmpty())
                return texts;
            texts << found.first()->title();
            for (QAction *a : found.first()->actions())
                texts << a->text();
        }
        return texts;
    };
    const QStringList types{"object", "int64", "float64", "datetime64", "bool"};
    const QStringList roles{"X", "Y", "Z", "yerr", "xerr", "color", "size", "label", "weights"};
    const QStringList english = QStringList{"Set Label As"} + roles + QStringList{"Set Type As"} + types;
    const QStringList chinese = QStringList{"设置角色为"} + roles + QStringList{"设置类型为"} + types;
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    // Takes the translator out again on every way out of the test, including a failed ASSERT, so
    // that later tests do not run in Chinese.
    const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&zh); });

    open({{"S", 5}});
    QCoreApplication::installTranslator(&zh);
    EXPECT_EQ(rightClickedTexts(), english) << "built in English, clicked under Chinese";
    open({{"S", 5}});
    // The window was built under the translator and is clicked after its removal, the reverse of
    // the first half. Together they show that the time of building decides the texts, not the time
    // of the click.
    QCoreApplication::removeTranslator(&zh);
    EXPECT_EQ(rightClickedTexts(), chinese) << "built in Chinese, clicked under English";
}

// The undo and redo actions name the step after the English prefixes "Undo" and "Redo" in every
// language.
TEST_F(LedgerdeskTest, UndoAndRedoTextsAreEnglishInEveryLanguage)
{
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&zh); });
    open({{"S", 5}});
    QUndoStack *stack = window->undoStack;
    // Plain commands with a text are enough, as the test is about the action names and not about
    // any change to the sheet.
    stack->push(new QUndoCommand(QStringLiteral("Insert A")));
    stack->push(new QUndoCommand(QStringLiteral("Insert B")));
    stack->undo();
    QAction *undo = window->undoAction, *redo = window->redoAction;
    const auto seen = [&] { return QStringList{undo->text(), redo->text()}; };
    EXPECT_EQ(seen(), (QStringList{"Undo Insert A", "Redo Insert B"}));
    // With both commands undone the undo action falls back to the bare prefix and is disabled,
    // while redo names the next command to run, "Insert A". Triggering redo moves the stack index
    // from 0 to 1 and both names follow.
    stack->undo();
    EXPECT_EQ(seen(), (QStringList{"Undo", "Redo Insert A"})) << "nothing left to undo";
    EXPECT_FALSE(undo->isEnabled());
    redo->trigger();
    EXPECT_EQ(stack->index(), 1);
    EXPECT_EQ(seen(), (QStringList{"Undo Insert A", "Redo Insert B"}));
    EXPECT_TRUE(undo->isEnabled());
}

// A drop is described by text in four parts: folder, kind, item and sheet. The test covers the
// text being made, bad texts being ignored, a failing look-up, and a good drop that copies the
// sheet into this window.
TEST_F(LedgerdeskTest, SheetsDroppedFromAnotherWindowAreCopies)
{
    open({{"S", 5}});
    auto other = bookOf({{"Volts", 7}});
    // Stands in for the project's look-up and knows one address only. It answers null for anything
    // else; the version set later throws instead, so both ways of not finding a sheet are covered.
    window->getpj = [&](const QString &source) -> std::shared_ptr<Sheetgrid> {
        return source == u"F1,Table,T2,Volts" ? other->at(QStringLiteral("Volts")) : nullptr;
    };
    EXPECT_EQ(sheet::MyListview::dragText({QStringLiteral("F1"), QStringLiteral("Table"), QStringLiteral("T2")},
                                          QStringLiteral("Volts")),
              QStringLiteral("F1,Table,T2,Volts"));
    EXPECT_TRUE(sheet::MyListview::dragText({}, QStringLiteral("Volts")).isEmpty());

    // Too few parts, an unknown sheet and too many parts. None of them may push a step, which the
    // empty undo stack confirms.
    for (const char *ignored : {"F1,Table,T2", "F1,Table,T2,Nope", "a,b,c,d,e"})
        window->dragdropsheet(QString::fromLatin1(ignored));
    EXPECT_EQ(window->undoStack->count(), 0);
    // the project's look-up raises for a folder, item or sheet it lacks (one deleted since the drag
    // began): the drop adds nothing and the window goes on
    window->getpj = [&](const QString &source) -> std::shared_ptr<Sheetgrid> {
        if (source != u"F1,Table,T2,Volts")
            throw KeyError(QStringLiteral("'%1'").arg(source.section(u',', 3)));
        return other->at(QStringLiteral("Volts"));
    };
    // The signal of the list is emitted instead of calling the window directly, so the KeyError
    // has to be dealt with behind the connection and must not pass through the emit.
    for (const char *gone : {"F1,Table,T2,Nope", "F9,Table,T2,Volts"})
        EXPECT_NO_THROW(emit window->sheetlistview->dropsignal(QString::fromLatin1(gone))) << gone;
    EXPECT_EQ(window->undoStack->count(), 0);
    EXPECT_EQ(book->datalist(), QStringList{"S"});
    window->dragdropsheet(QStringLiteral("F1,Table,T2,Volts"));
    ASSERT_EQ(book->datalist(), (QStringList{"S", "Volts"}));
    EXPECT_EQ(window->currentsheet(), QStringLiteral("Volts"));
    // The dropped sheet is in view, so this writes to it. The source must still read 0.5 in its
    // first cell, which it would not if the two workbooks shared the grid.
    book->viewdf().setCell(0, 0, 99.0);
    EXPECT_EQ(other->viewdata().at(0, 0).toDouble(), 0.5);  // the source keeps its cells
    window->undoStack->undo();
    EXPECT_EQ(book->datalist(), QStringList{"S"});
}

// The sheet list is one 25-pixel row without scroll bars, however many sheets; a key pressed on
// it opens no editor (F2 included), a double click on a name does, and one name is chosen at a time.
TEST_F(LedgerdeskTest, SheetListRenamesOnADoubleClickOnly)
{
    open({{"S1", 2}, {"S2", 2}, {"S3", 2}, {"S4", 2}, {"S5", 2}, {"S6", 2}, {"S7", 2}, {"S8", 2}, {"S9", 2}});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    MyListview *list = window->sheetlistview;
    EXPECT_EQ(list->height(), 25);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    list->setFocus();
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(window->currentsheet(), QStringLiteral("S2"));
    // After each key the list is searched for a line edit, since an open name editor would be a
    // child of it. The same search must succeed after the double click.
    for (const int key : {int(Qt::Key_F2), int(Qt::Key_A)}) {
        QTest::keyClick(list, Qt::Key(key));
        EXPECT_EQ(list->findChild<QLineEdit *>(), nullptr) << key;
    }
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    auto *editor = list->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
}

// The first move with the button held starts the sheet's drag, however short the move.
TEST_F(LedgerdeskTest, SheetListStartsTheDragAtTheFirstMoveWithTheButtonHeld)
{
    open({{"S1", 2}, {"S2", 2}});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    MyListview *list = window->sheetlistview;
    int drags = 0;
    // an empty address makes no drag text, so the drag asks and goes no further
    list->sheetinfo = [&] {
        ++drags;
        return project::ItemAddress{};
    };
    const QPoint at = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    // One pixel is below Qt's usual start distance for a drag, so the list must not wait for that
    // distance. Once the button is released, a further move may not ask again.
    QTest::mouseMove(list->viewport(), at + QPoint(1, 0));
    EXPECT_EQ(drags, 1);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at + QPoint(1, 0));
    QTest::mouseMove(list->viewport(), at + QPoint(3, 0));
    EXPECT_EQ(drags, 1) << "a move with no button held starts nothing";
}

// The menu is built on request and its entries act on the selected column, so the column is
// selected before each use. The role is kept in row 1 of the sheet's header data. The type change
// converts the stored column, as the dtype shows, and can be undone.
TEST_F(LedgerdeskTest, ColumnMenuSetsRolesAndTypesFromItsData)
{
    open({{"S", 5}});
    window->htview->selectColumn(1);
    ASSERT_EQ(window->htview->selectedCols(), (QList<qsizetype>{1}));
    // the column grid's own request builds its menu
    emit window->htview->customContextMenuRequested({});
    QMenu *menu = window->findChild<QMenu *>(QStringLiteral("menuSetlabel"));
    ASSERT_NE(menu, nullptr);
    QAction *y = menu->findChild<QAction *>(QStringLiteral("actionsetasY"));
    ASSERT_NE(y, nullptr);
    y->trigger();
    EXPECT_EQ(book->viewdf().htinfo().at(1, 1).toString(), QStringLiteral("Y"));
    // The menu is requested again after the role change, and the type submenu is then looked up in
    // the window by name.
    emit window->htview->customContextMenuRequested({});
    QMenu *types = window->findChild<QMenu *>(QStringLiteral("menuSettype"));
    ASSERT_NE(types, nullptr);
    window->htview->selectColumn(1);
    types->findChild<QAction *>(QStringLiteral("actionsettypefloat"))->trigger();
    EXPECT_EQ(book->viewdata().column(1).dtype(), DType::Float64);
    window->undoStack->undo();
    EXPECT_EQ(book->viewdata().column(1).dtype(), DType::Int64);
}

// The README's route to a scatter coloured by a category: the roles X, Y and label given from the
// column menu, the three columns selected, Plot > Scatter Plot > Scatter + Label draws one set of
// points per category. With the label role alone, as the README used to say, the kind refuses.
TEST_F(LedgerdeskTest, TheReadmesRouteToAScatterColouredByACategory)
{
    book = std::make_shared<TvnTbModel>();
    book->insert("S", std::make_shared<Sheetgrid>(
                          SheetData(Frame({Column::fromDoubles({1.0, 2.0, 3.0, 4.0}),
                                           Column::fromDoubles({5.0, 6.0, 7.0, 8.0}), Column::fromInt64({1, 2, 1, 2})},
                                          QVariantList{"dwell", "depth", "pore"}))));
    book->updateViewsheet("S");
    window = std::make_unique<Ledgerdesk>();
    window->_initdataset(book);
    window->show();
    // Repeats what a user does for one role: select the column, open the menu and trigger the
    // entry named after the role. The ASSERTs leave just this lambda.
    const auto setRole = [&](int column, const char *role) {
        window->htview->selectColumn(column);
        emit window->htview->customContextMenuRequested({});
        QMenu *menu = window->findChild<QMenu *>(QStringLiteral("menuSetlabel"));
        ASSERT_NE(menu, nullptr);
        QAction *a = menu->findChild<QAction *>(QStringLiteral("actionsetas%1").arg(role));
        ASSERT_NE(a, nullptr) << role;
        a->trigger();
    };
    // Selects the three columns, looks up the kind by its action name and passes its settings to
    // plotData. The result is a std::any that must hold a PlotInput, otherwise the cast throws.
    // The pair returned is success and message.
    const auto drawn = [&] {
        auto *selection = window->htview->selectionModel();
        selection->clearSelection();
        for (int c = 0; c < 3; ++c)
            selection->select(window->htview->model()->index(0, c),
                              QItemSelectionModel::Select | QItemSelectionModel::Columns);
        const auto row = std::find_if(chartdoc::fig2Dpool().begin(), chartdoc::fig2Dpool().end(),
                                      [](const auto &r) { return r.action == "actionScatterlabel"; });
        EXPECT_NE(row, chartdoc::fig2Dpool().end());
        const std::any data = window->plotData({row->action, row->figtype, row->datalabel, row->axesgrid});
        chart::Visual2D launcher({}, row->figtype);
        launcher.loaddata(std::any_cast<chartdoc::PlotInput>(data));
        return launcher.draw();
    };
    // The label role is set first and alone, so the refusal is seen before X and Y are added. The
    // same call then succeeds with the same selection, which leaves the roles as the only
    // difference.
    setRole(2, "label");
    EXPECT_EQ(drawn(), (std::pair<bool, QString>{false, "one X and Y must be selected at least!"}));
    setRole(0, "X");
    setRole(1, "Y");
    const auto [ok, text] = drawn();
    EXPECT_TRUE(ok) << text.toStdString();
}

// Tests the order calculation by itself, without a window. The selected columns are taken out and
// put back together before the target: with 0 and 1 moved to 4, the others are 2, 3, 4 and the
// result is 2, 3, 0, 1, 4.
TEST(HeaderViewWidget, ColumnsMoveBeforeTheTarget)
{
    using Order = std::optional<QList<qsizetype>>;
    struct Case {
        QList<qsizetype> selected;
        qsizetype aim;
        Order order;
    };
    // A target of -1 means the end. An empty result means that the order would stay as it is or
    // that the target is itself selected, so the caller has nothing to do.
    const std::vector<Case> cases = {
        {{3}, 1, QList<qsizetype>{0, 3, 1, 2, 4}},
        {{0, 1}, 4, QList<qsizetype>{2, 3, 0, 1, 4}},
        {{1, 3}, -1, QList<qsizetype>{0, 2, 4, 1, 3}},
        {{2}, 2, std::nullopt},     // onto itself
        {{1, 3}, 3, std::nullopt},  // onto another selected column
        {{4}, -1, std::nullopt},    // already last
        {{2}, 3, std::nullopt},     // before its right neighbour: where it is
    };
    for (const Case &c : cases)
        EXPECT_EQ(sheet::HeaderViewWidget::movedOrder(5, c.selected, c.aim), c.order) << c.aim;
}

// The name moves with its column, but the letters A and B belong to positions and stay in order.
// Moving column 0 onto itself adds no step, so the count is still 1 and one undo restores the
// first order.
TEST_F(LedgerdeskTest, ColumnMoveIsOneStep)
{
    open({{"S", 5}});
    window->movecolumn({1}, 0);
    EXPECT_EQ(book->viewdf().htinfo().at(0, 0).toString(), QStringLiteral("b"));
    EXPECT_EQ(book->columns(), (QStringList{"A", "B"}));
    window->movecolumn({0}, 0);
    EXPECT_EQ(window->undoStack->count(), 1);
    window->undoStack->undo();
    EXPECT_EQ(book->viewdf().htinfo().at(0, 0).toString(), QStringLiteral("a"));
}

// Both calculations add their result as a new sheet and as one undo step each. The covariance
// sheet takes its name from the source sheet with "_cov" added.
TEST_F(LedgerdeskTest, CountsAndCovarianceBecomeSheets)
{
    open({{"Volts", 6}});
    window->htview->selectColumn(0);
    window->actioncontainer.at(QStringLiteral("actionCov"))->trigger();
    ASSERT_EQ(book->datalist().size(), 2);
    EXPECT_EQ(book->datalist().last(), QStringLiteral("Volts_cov"));
    EXPECT_EQ(window->undoStack->undoText(), QStringLiteral("Covariance"));
    // Goes back to the source sheet before the next column is selected, since the calculation
    // works on the sheet in view. Column 1 holds six different values, so the count has six rows.
    window->setselect(0);
    window->htview->selectColumn(1);
    window->valuecount();
    EXPECT_EQ(book->datalist().size(), 3);
    EXPECT_EQ(book->viewdf().rowcount(), 6);
    window->undoStack->undo();
    window->undoStack->undo();
    EXPECT_EQ(book->datalist(), QStringList{"Volts"});
}

// The statistics add text to the workbook's log under a heading with the sheet name, and change no
// sheet, so the undo stack must stay empty.
TEST_F(LedgerdeskTest, DescriptiveStatisticsGoToTheLogNotTheUndoStack)
{
    open({{"Volts", 6}});
    window->actioncontainer.at(QStringLiteral("actiondestribe"))->trigger();
    EXPECT_TRUE(book->tvnlog.contains(QStringLiteral("### sheetname: Volts, event: descriptive statistics\n")));
    EXPECT_TRUE(book->tvnlog.contains(QStringLiteral("| count |"))) << book->tvnlog.toStdString();
    EXPECT_EQ(window->undoStack->count(), 0);
    EXPECT_TRUE(window->actioncontainer.count(QStringLiteral("actionSplitCol")));
}

// Checks both effects of Enter in an editor: the value is stored, and the current cell moves one
// row down. On the last row of a page the move has to turn the page as well.
TEST_F(LedgerdeskTest, EnterCommitsAndMovesDownAcrossPages)
{
    open({{"S", 1700}});
    Gridsource &grid = *window->tbmodel;
    window->tb->setFocus();
    auto enterValue = [&](int row) {
        window->tb->edit(grid.index(row, 1));
        auto *editor = qobject_cast<QLineEdit *>(window->tb->indexWidget(grid.index(row, 1)));
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("42"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Moving on may be queued behind the commit, and the closed editor is deleted later. Both
        // are completed here, so the next edit starts without a leftover editor.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    window->tb->setCurrentIndex(grid.index(3, 1));
    enterValue(3);
    EXPECT_EQ(grid.currentgroup, 0);
    EXPECT_EQ(window->tb->currentIndex(), grid.index(4, 1));
    EXPECT_EQ(book->viewdf().data().column(1).at(3).toLongLong(), 42);

    // the last row of a page: Enter turns to the next page
    window->verticalScrollBar->setValue(window->verticalScrollBar->maximum());
    window->tb->setCurrentIndex(grid.index(0, 1));
    press(Qt::Key_Up);
    ASSERT_EQ(grid.currentgroup, 0);
    ASSERT_EQ(window->tb->currentIndex().row(), 499);
    enterValue(499);
    EXPECT_EQ(book->viewdf().data().column(1).at(499).toLongLong(), 42);
    EXPECT_EQ(grid.currentgroup, 1);
    EXPECT_EQ(window->tb->currentIndex(), grid.index(0, 1));
}

// The list has one row and no visible bar, so the wheel is the way to reach names out of view.
// Fourteen sheets in a window 300 pixels wide make sure that there is something to scroll, which
// the ASSERT on the range confirms.
TEST_F(LedgerdeskTest, WheelScrollsTheSheetListSideways)
{
    std::initializer_list<std::pair<QString, qsizetype>> many = {
        {"Alpha", 2}, {"Beta", 2}, {"Gamma", 2}, {"Delta", 2},  {"Epsilon", 2}, {"Zeta", 2}, {"Eta", 2},
        {"Theta", 2}, {"Iota", 2}, {"Kappa", 2}, {"Lambda", 2}, {"Mu", 2},      {"Nu", 2},   {"Xi", 2}};
    open(many);
    window->resize(300, 400);
    QCoreApplication::processEvents();
    QScrollBar *bar = window->sheetlistview->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const QPoint at(10, 10);
    // The angle of -120 on the vertical axis is one notch of an ordinary wheel turned down. The
    // horizontal bar must move although the event has no horizontal part.
    QWheelEvent wheel(at, window->sheetlistview->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window->sheetlistview->viewport(), &wheel);
    EXPECT_GT(bar->value(), 0);
}

// The signal carries the column and the formula. A is 3.5 in row 3, so A*2 gives 7 there. An empty
// formula makes no step: the count stays at 1, and a single undo brings back the 3.
TEST_F(LedgerdeskTest, FormulaRowEvaluatesIntoItsColumn)
{
    open({{"S", 4}});
    emit window->htview->htvdelegate->funcsignal(QVariantList{1, QStringLiteral("A*2")});
    EXPECT_EQ(book->viewdf().data().column(1).at(3).toDouble(), 7.0);  // A = 3.5 in row 3
    emit window->htview->htvdelegate->funcsignal(QVariantList{1, QString()});
    EXPECT_EQ(window->undoStack->count(), 1);
    window->undoStack->undo();
    EXPECT_EQ(book->viewdf().data().column(1).at(3).toLongLong(), 3);
}

TEST_F(LedgerdeskTest, MenusListTheirActionsInOrder)
{
    // A submenu's entry is an action without a telling name of its own, so the name of the menu
    // behind it is listed instead.
    auto names = [](QMenu *menu) {
        QStringList out;
        for (QAction *a : menu->actions())
            out << (a->menu() ? a->menu()->objectName() : a->objectName());
        return out;
    };
    // the menu of the latest request (earlier ones are deleted)
    auto latest = [this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window->findChildren<QMenu *>(Qt::FindDirectChildrenOnly).last();
    };
    open({{"S", 5}, {"T", 3}});
    emit window->htview->customContextMenuRequested({});
    QMenu *columns = latest();
    EXPECT_EQ(names(columns),
              (QStringList{"menuSetlabel", "menuSettype", "actionAscending", "actionDescending", "actioninsertcol",
                           "actionDelCols", "actionCopydata", "actionAutoFill", "actionretitleform", "actionDelRows",
                           "actionDropNanRows", "actionPastedata", "actiontranscope"}));
    emit window->tb->customContextMenuRequested({});
    EXPECT_EQ(names(latest()), (QStringList{"actionCopydata", "actionDelRows", "actionDropNanRows", "actionPastedata",
                                            "actiontranscope"}));
    emit window->sheetlistview->customContextMenuRequested({});
    EXPECT_EQ(names(latest()),
              (QStringList{"actionAddSheet", "actionDelSheet", "actioncopysheet", "actionsynthsheetform"}));
    // The entry for deleting a sheet was listed while there were two sheets. With one left it must
    // be missing, so that the last sheet cannot be deleted from this menu.
    window->setselect(1);
    window->deletesheet();
    emit window->sheetlistview->customContextMenuRequested({});
    EXPECT_EQ(names(latest()), (QStringList{"actionAddSheet", "actioncopysheet", "actionsynthsheetform"}));
}

// The three menus and the column grid's two submenus are the workbench's menus (their 10-point
// font and borderless frame), and so are the submenus' entries, like the shared actions they sit
// beside.
TEST_F(LedgerdeskTest, MenusWearTheWorkbenchMenuLook)
{
    auto latest = [this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window->findChildren<QMenu *>(Qt::FindDirectChildrenOnly).last();
    };
    open({{"S", 5}, {"T", 3}});
    for (QWidget *source : std::initializer_list<QWidget *>{window->htview, window->tb, window->sheetlistview}) {
        SCOPED_TRACE(source->objectName().toStdString());
        // The request signal belongs to QWidget, but the three sources have different types, so
        // the loop holds them as widgets and emits through their common view class.
        emit static_cast<QAbstractItemView *>(source)->customContextMenuRequested({});
        QMenu *menu = latest();
        EXPECT_TRUE(qobject_cast<widgets::TVNMenu *>(menu));
        EXPECT_EQ(menu->font().pointSize(), 10);
        for (QAction *a : menu->actions()) {
            QMenu *sub = a->menu();
            if (!sub) {
                EXPECT_EQ(a->font().pointSize(), 10) << a->objectName().toStdString();
            } else {
                EXPECT_TRUE(qobject_cast<widgets::TVNMenu *>(sub)) << sub->objectName().toStdString();
                EXPECT_EQ(sub->font().pointSize(), 10);
                // The submenu entries are compared with ordinary actions: same font size, a tool
                // tip equal to the text, and no check mark even though they set a state.
                for (QAction *e : sub->actions()) {
                    EXPECT_EQ(e->font().pointSize(), 10) << e->objectName().toStdString();
                    EXPECT_EQ(e->toolTip(), e->text());
                    EXPECT_FALSE(e->isCheckable());
                }
            }
        }
    }
}

// Renders Markdown through the viewer and reads the result back from its document, so heading,
// colour and table text are checked as displayed and not as HTML source.
TEST(SheetModels, LogRendersWithItsStyleRules)
{
    sheet::MarkdownViewer viewer;
    viewer.set_markdown(QStringLiteral("# Report\n\n| a | b |\n|---|---|\n| 1 | 2 |\n"));
    QTextBlock first = viewer.document()->begin();
    EXPECT_EQ(first.text(), QStringLiteral("Report"));
    EXPECT_EQ(first.charFormat().foreground().color(), QColor(QStringLiteral("#2c3e50")));
    EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("1")));
    EXPECT_TRUE(sheet::MarkdownViewer::default_style().startsWith(QStringLiteral("QTextBrowser {")));
    // a fitting report names its data as they are; the title shows them so, and hides nothing after
    viewer.set_markdown(QStringLiteral("## Fitting Report (col:a&b_<!--*c*)\n<h2> Model</h2> Model(linear)\n"));
    EXPECT_EQ(viewer.document()->begin().text(), QStringLiteral("Fitting Report (col:a&b_<!--*c*)"));
    EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("Model(linear)")));
}

// The editor is stricter than the model behind it: the validator refuses "a b", while ListModel
// accepts that name when it comes by another way.
TEST(SheetModels, SheetNameEditorTakesIdentifiersAndStartsWithTheSheetInView)
{
    auto book = bookOf({{"First", 2}, {"Second", 2}});
    ListModel list(book);
    ListDelegate delegate;
    // The editor is created without a parent, so the unique_ptr is its sole owner and deletes it.
    std::unique_ptr<QWidget> editor(delegate.createEditor(nullptr, {}, list.index(1)));
    auto *line = qobject_cast<QLineEdit *>(editor.get());
    ASSERT_NE(line, nullptr);
    // The index given is that of "Second", yet the editor starts with "First", because it takes
    // the name of the sheet in view and not that of the index.
    delegate.setEditorData(line, list.index(1));
    EXPECT_EQ(line->text(), QStringLiteral("First"));
    for (const auto &[text, ok] : std::vector<std::pair<QString, bool>>{
             {"_", true}, {"a1_b", true}, {"1a", false}, {"a b", false}, {"a-b", false}}) {
        // validate() takes its text and cursor position by reference and may change them, so it
        // gets copies.
        QString t = text;
        int pos = 0;
        EXPECT_EQ(line->validator()->validate(t, pos) == QValidator::Acceptable, ok) << text.toStdString();
    }
}

// Each call of start_animation switches between folded and open. When folding, the present height
// is remembered, here 95, and the animation runs to 25; the arrow on the button changes at once.
// The animation's target is read instead of waiting for it to finish.
TEST(ToolRibbon, FoldsAndOpensAndShowsTheSheetSize)
{
    sheet::ToolTabwidget ribbon;
    ribbon.resize(600, 95);
    ribbon.show();
    ribbon.updatelabel(500, 3);
    EXPECT_EQ(ribbon.sheetinfolabel->text(), QStringLiteral("Rows: 500, Columns:3"));
    ribbon.start_animation();
    EXPECT_EQ(ribbon.expandedHeight(), 95);
    EXPECT_EQ(ribbon.toggleButton->text(), QStringLiteral("\u2193"));
    EXPECT_EQ(ribbon.animation->endValue().toInt(), 25);
    // The animation is moved ahead by hand and the ribbon given the height it now allows, so that
    // the next call starts from a changed height, as it would with a layout in place.
    ribbon.animation->setCurrentTime(150);
    ribbon.resize(600, ribbon.maximumHeight());
    ribbon.start_animation();
    EXPECT_EQ(ribbon.toggleButton->text(), QStringLiteral("\u2191"));
    EXPECT_EQ(ribbon.animation->endValue().toInt(), 95);

    // a ribbon first clicked while folded still opens to its full height later
    sheet::ToolTabwidget folded;
    folded.resize(600, 25);
    folded.show();
    // A ribbon that is already 25 high has no open height to remember, so none is recorded. The
    // opening target must still be 95 and not the folded height.
    folded.start_animation();
    EXPECT_FALSE(folded.expandedHeight());
    EXPECT_EQ(folded.animation->endValue().toInt(), 95);

    // the taller tab bar holds its height whatever its tabs want
    sheet::ToolTabBar bar;
    bar.addTab(QStringLiteral("Data"));
    bar.resize(200, 80);
    EXPECT_EQ(bar.height(), 30);
}

// Records the rectangle each drop indicator is drawn in.
class DropRecorder : public QCommonStyle {
public:
    // Mutable because drawPrimitive is const in QStyle. The override notes the rectangle and
    // paints nothing, and elements other than the drop indicator leave no trace.
    mutable QList<QRect> drops;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *, const QWidget *) const override
    {
        if (element == PE_IndicatorItemViewItemDrop)
            drops << option->rect;
    }
};

// The style under test widens the rectangle and passes it to the recorder beneath it, which is
// where the result is read. The painter works on a small image just to have a valid target.
TEST(ViewStyle, DropIndicatorSpansTheWholeView)
{
    auto *recorder = new DropRecorder;
    sheet::MyStyle style(recorder);
    QWidget view;
    view.resize(300, 80);
    QImage image(20, 20, QImage::Format_ARGB32);
    QPainter painter(&image);
    QStyleOption option;
    struct Case {
        QRect given;
        const QWidget *widget;
        QRect drawn;
    };
    // Top and height are kept, the left edge goes to 0 and the right edge to the view's width.
    // QRect's bottom is top + height - 1, so the flat indicator at 10 ends at 9 and the one of
    // height 20 at 29. Without a view the right edge stays at 40 + 60 - 1 = 99.
    const Case cases[] = {
        {QRect(40, 10, 60, 0), &view, QRect(QPoint(0, 10), QPoint(300, 9))},     // between two rows
        {QRect(40, 10, 60, 20), &view, QRect(QPoint(0, 10), QPoint(300, 29))},   // onto a row
        {QRect(40, 10, 60, 20), nullptr, QRect(QPoint(0, 10), QPoint(99, 29))},  // no view: only the left edge
        {QRect(), &view, QRect()},                                               // nothing to widen
    };
    for (const Case &c : cases) {
        option.rect = c.given;
        recorder->drops.clear();
        style.drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, c.widget);
        ASSERT_EQ(recorder->drops.size(), 1);
        EXPECT_EQ(recorder->drops.front(), c.drawn) << c.given.x() << "," << c.given.height();
    }
    // other elements pass through untouched
    option.rect = QRect(40, 10, 60, 20);
    // A focus frame goes through the same style and must not be recorded as a drop indicator.
    recorder->drops.clear();
    style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &view);
    EXPECT_TRUE(recorder->drops.isEmpty());

    sheet::MyHeader header;
    EXPECT_EQ(header.orientation(), Qt::Horizontal);
    EXPECT_TRUE(header.sectionsClickable());
}

// This model shows the whole frame on one page and with the values unrounded: 1.5 stays "1.5" and
// a missing real reads "nan". The three text roles give the same text and other roles give
// nothing.
TEST(SheetModels, TestmodelShowsAFrameWholeAsPlainText)
{
    Frame frame(
        {Column::fromDoubles(std::vector<double>{1.5, std::nan("")}), Column::fromInt64(std::vector<int64_t>{3, -4})},
        QVariantList{QStringLiteral("x"), QStringLiteral("y")});
    Testmodel model(frame);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2);
    for (const int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::ToolTipRole)}) {
        EXPECT_EQ(model.data(model.index(0, 0), role).toString(), QStringLiteral("1.5")) << role;
        EXPECT_EQ(model.data(model.index(1, 0), role).toString(), QStringLiteral("nan")) << role;
        EXPECT_EQ(model.data(model.index(1, 1), role).toString(), QStringLiteral("-4")) << role;
    }
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::TextAlignmentRole).isValid());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("y"));
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    std::unique_ptr<QWidget> demo(testmodelDemo());
    const auto *shown = qobject_cast<QTableView *>(demo.get())->model();
    EXPECT_EQ(shown->rowCount(), 256);
    EXPECT_EQ(shown->columnCount(), 256);
    EXPECT_EQ(shown->headerData(255, Qt::Horizontal).toString(), QStringLiteral("IV"));
    bool ok = false;
    // The demo's value itself is not fixed here; it is enough that the text of a cell reads as a
    // number.
    shown->data(shown->index(100, 200)).toString().toDouble(&ok);
    EXPECT_TRUE(ok);
}

// Compares what a reader of the tip would see with the cell's text. The display role must give the
// raw text, while the tip may be escaped, so the two are checked in different ways.
TEST(SheetModels, ToolTipsShowMarkupAsText)
{
    // Qt renders a tip that looks like markup; whatever the text, the tip must read as the text
    const QString texts[] = {QStringLiteral("plain"), QStringLiteral("a < b"), QStringLiteral("<b>bold</b>"),
                             QStringLiteral("<img src='/etc/hostname'>"), QStringLiteral("<p>two  spaces</p> & more")};
    std::vector<QVariant> cells;
    for (const QString &t : texts)
        cells.push_back(t);
    auto book = std::make_shared<TvnTbModel>();
    book->insert(QStringLiteral("S"),
                 std::make_shared<Sheetgrid>(SheetData(
                     Frame({Column::fromObjects(std::move(cells))}, QVariantList{QStringLiteral("<i>n</i>")}))));
    book->updateViewsheet(QStringLiteral("S"));
    Gridsource grid(book);
    HeadeTBModel header(book);
    for (int r = 0; r < int(std::size(texts)); ++r) {
        const QString tip = grid.data(grid.index(r, 0), Qt::ToolTipRole).toString();
        EXPECT_EQ(grid.data(grid.index(r, 0), Qt::DisplayRole).toString(), texts[r]);
        // A tip that Qt takes for plain text is shown as it stands and must equal the cell. Any
        // other is rendered first and then compared, which also catches double spaces that HTML
        // would fold into one.
        if (!Qt::mightBeRichText(tip)) {
            EXPECT_EQ(tip, texts[r]);
            continue;
        }
        QTextDocument shown;
        shown.setHtml(tip);
        EXPECT_EQ(shown.toPlainText(), texts[r]) << tip.toStdString();
    }
    // The column's name gets the same check in the column information grid, because a name can
    // contain markup just as a cell can.
    const QString nameTip = header.data(header.index(0, 0), Qt::ToolTipRole).toString();
    QTextDocument shown;
    shown.setHtml(nameTip);
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("<i>n</i>"));
    EXPECT_EQ(header.data(header.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("<i>n</i>"));
}

// "float32" is recorded for the first column but is not among the types the editor normally
// offers. The editor must still open on it, because opening on another entry and closing would ask
// for a conversion nobody chose.
TEST(SheetModels, TypeEditorKeepsATypeRecordedOutsideItsList)
{
    auto book = std::make_shared<TvnTbModel>();
    book->insert(QStringLiteral("S"),
                 std::make_shared<Sheetgrid>(
                     SheetData(Frame({Column::fromDoubles(std::vector<double>{1, 2}),
                                      Column::fromDoubles(std::vector<double>{3, 4})},
                                     QVariantList{QStringLiteral("a"), QStringLiteral("b")})),
                     HeaderData(QList<QVariantList>{{"a", "b"}, {"None", "None"}, {"", ""}, {"float32", "float64"}})));
    book->updateViewsheet(QStringLiteral("S"));
    HeadeTBModel ht(book);
    HeaderviewDelegate delegate;
    QSignalSpy types(&delegate, &HeaderviewDelegate::updatetypesignal);
    QWidget parent;
    // Goes through create, fill and commit for both columns without touching the choice, once with
    // the unusual type and once with float64. Neither may send the signal.
    for (const int col : {0, 1}) {
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, {}, ht.index(2, col)));
        delegate.setEditorData(editor.get(), ht.index(2, col));
        auto *box = qobject_cast<QComboBox *>(editor.get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->currentText(), ht.data(ht.index(2, col)).toString());
        delegate.setModelData(editor.get(), &ht, ht.index(2, col));
    }
    EXPECT_EQ(types.count(), 0);  // opened and closed unchanged: nothing to convert
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, {}, ht.index(2, 0)));
    delegate.setEditorData(editor.get(), ht.index(2, 0));
    // A choice that really differs is announced with the column, the recorded type and the new
    // one. The old entry must be "float32", the type as stored, not one the list would have put in
    // its place.
    qobject_cast<QComboBox *>(editor.get())->setCurrentText(QStringLiteral("int64"));
    delegate.setModelData(editor.get(), &ht, ht.index(2, 0));
    ASSERT_EQ(types.count(), 1);
    EXPECT_EQ(types[0][0].toList(), (QVariantList{0, "float32", "int64"}));
}
