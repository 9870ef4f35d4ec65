// The sheet window through the user's own input: the shortcuts of its action table pressed with
// the focus in the grid (two windows open in one area), the tool bar's buttons clicked, and what
// a command whose window refresh fails leaves behind.
#include <cmath>
#include <cstring>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <gtest/gtest.h>

#include "core/workbook.h"
#include "sheet/ledgerdesk.h"
#include "sheet/sheetclipboard.h"
#include "sheet/sheetcommands.h"
#include "sheet/sheetdialogs.h"
#include "typedcomma.h"

using namespace tvn;
using namespace tvn::sheet;

namespace {

// A = row + 0.5 (float), B = row (int), C = row * 10 (int).
std::shared_ptr<Sheetgrid> countingSheet(qsizetype rows)
{
    ColumnVector<double> a(size_t(rows), 0.0);
    ColumnVector<int64_t> b(size_t(rows), 0), c(size_t(rows), 0);
    for (qsizetype r = 0; r < rows; ++r) {
        a[size_t(r)] = double(r) + 0.5;
        b[size_t(r)] = r;
        c[size_t(r)] = r * 10;
    }
    return std::make_shared<Sheetgrid>(SheetData(
        Frame({Column::fromDoubles(std::move(a)), Column::fromInt64(std::move(b)), Column::fromInt64(std::move(c))},
              QVariantList{"a", "b", "c"})));
}

std::shared_ptr<TvnTbModel> bookOf(const QStringList &names, qsizetype rows = 6)
{
    auto book = std::make_shared<TvnTbModel>();
    for (const QString &name : names)
        book->insert(name, countingSheet(rows));
    book->updateViewsheet(names.first());
    return book;
}

// A sheet window on its own.
struct Window {
    explicit Window(const QStringList &names) : book(bookOf(names))
    {
        desk.resize(900, 600);
        desk._initdataset(book);
        desk.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&desk));
    }
    std::shared_ptr<TvnTbModel> book;
    Ledgerdesk desk;
};

QAction *action(Ledgerdesk &w, const char *name)
{
    return w.actioncontainer.at(QString::fromLatin1(name));
}

// Clicks the tool bar button of an action, as the user does.
void clickButton(Ledgerdesk &w, const char *name)
{
    QAction *a = action(w, name);
    for (QToolBar *bar : w.findChildren<QToolBar *>())
        if (QWidget *button = bar->widgetForAction(a)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no button for " << name;
}

void clickCell(QTableView *view, int row, int column, Qt::KeyboardModifiers mods = {})
{
    const QRect r = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, r.center());
}

// Answers every modal dialog the next key opens: an input dialog gets `text`, others are closed.
void answerDialogs(const QString &text)
{
    QTimer::singleShot(0, [text] {
        if (auto *input = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
            input->setTextValue(text);
            input->accept();
        } else if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            d->reject();
        }
    });
}

// The user clicks into a window's grid: its sub-window becomes active and the grid has the focus
// (a dialog that closed leaves the offscreen platform without an active window).
void focusGrid(QMdiArea &area, Ledgerdesk &w)
{
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    for (QMdiSubWindow *sub : area.subWindowList())
        if (sub->widget() == &w)
            area.setActiveSubWindow(sub);
    w.tb->setFocus();
    ASSERT_TRUE(w.tb->hasFocus());
}

}  // namespace

TEST(SheetInput, EveryShortcutWorksWithTheFocusInTheGridOfItsOwnWindow)
{
    QMdiArea area;
    area.resize(1400, 900);
    const auto book1 = bookOf({"S1", "S2"}), book2 = bookOf({"T1"});
    auto *one = new Ledgerdesk, *two = new Ledgerdesk;
    one->_initdataset(book1);
    two->_initdataset(book2);
    area.addSubWindow(one)->resize(700, 500);
    area.addSubWindow(two)->resize(700, 500);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    area.setActiveSubWindow(area.subWindowList().first());

    // every shortcut of the table fires its own window's action, and never the other's
    for (const LedgerActionRow &row : ledgerActionTable()) {
        if (!row.shortcut)
            continue;
        SCOPED_TRACE(row.name);
        QSignalSpy mine(action(*one, row.name), &QAction::triggered);
        QSignalSpy other(action(*two, row.name), &QAction::triggered);
        focusGrid(area, *one);
        answerDialogs(QStringLiteral("typed log"));
        QTest::keySequence(one->tb, QKeySequence(QString::fromLatin1(row.shortcut)));
        QApplication::processEvents();
        EXPECT_EQ(mine.count(), 1);
        EXPECT_EQ(other.count(), 0);
    }
    EXPECT_TRUE(book1->tvnlog.contains("typed log"));

    // Ctrl+C copies the block selected in the grid, not the grid's current cell alone
    focusGrid(area, *one);
    clickCell(one->tb, 1, 0);
    clickCell(one->tb, 2, 1, Qt::ShiftModifier);
    QApplication::clipboard()->clear();
    QTest::keyClick(one->tb, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              sheetclip::copyBlock(book1->viewdata(), QList<qsizetype>{1, 2}, QList<qsizetype>{0, 1}));

    // Ctrl+I in the grid of the second window adds a column there only
    const qsizetype columns = book1->viewdf().colcount();
    focusGrid(area, *two);
    QTest::keyClick(two->tb, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(book2->viewdf().colcount(), 4);
    EXPECT_EQ(book1->viewdf().colcount(), columns);
}

TEST(SheetInput, TheOnlySheetOfAWorkbookCannotBeDeleted)
{
    Window w({"Only"});
    EXPECT_FALSE(action(w.desk, "actionDelSheet")->isEnabled());
    clickButton(w.desk, "actionDelSheet");
    w.desk.deletesheet();  // the slot itself checks too (the list's context menu reaches it)
    EXPECT_EQ(w.book->datalist(), QStringList{"Only"});
    EXPECT_EQ(w.book->currentdataindex(), "Only");
    EXPECT_EQ(w.desk.undoStack->count(), 0);

    clickButton(w.desk, "actionAddSheet");
    ASSERT_EQ(w.book->datalist().size(), 2);
    EXPECT_TRUE(action(w.desk, "actionDelSheet")->isEnabled());
    clickButton(w.desk, "actionDelSheet");
    EXPECT_EQ(w.book->datalist().size(), 1);
    EXPECT_FALSE(action(w.desk, "actionDelSheet")->isEnabled());
    w.desk.undoStack->undo();
    EXPECT_EQ(w.book->datalist().size(), 2);
    EXPECT_TRUE(action(w.desk, "actionDelSheet")->isEnabled());
    // a sheet removed outside the window's steps (the console, a tool) disables it as well
    w.book->deletesheet(w.book->datalist().last());
    EXPECT_FALSE(action(w.desk, "actionDelSheet")->isEnabled());
}

TEST(SheetInput, AChangeWhoseRefreshFailsIsTakenBack)
{
    // deleting the last sheet succeeds in the workbook, but the window cannot show a workbook
    // without sheets: the change must not stay behind off the undo stack
    Window w({"Only"});
    const Frame before = w.book->viewdata();
    EXPECT_FALSE(w.desk.runCommand(std::make_unique<Deletesheetcommand>(w.desk.steps(), 0, QStringLiteral("Only"))));
    EXPECT_EQ(w.book->datalist(), QStringList{"Only"});
    EXPECT_EQ(w.book->currentdataindex(), "Only");
    EXPECT_TRUE(w.book->viewdata().equals(before));
    EXPECT_EQ(w.desk.undoStack->count(), 0);
    EXPECT_EQ(w.desk.listmodel->rowCount(), 1);
}

TEST(SheetInput, NewColGoesAtTheFirstSelectedColumn)
{
    const struct {
        const char *what;
        int first, last;  // columns clicked, then shift-clicked in the column grid; -1: none
        qsizetype at;
    } cases[] = {
        {"two selected", 1, 2, 1},
        {"one selected", 0, 0, 0},
        {"the last one", 2, 2, 2},
        {"none", -1, -1, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Window w({"S"});
        const QVariantList names = w.book->viewdf().names();
        if (c.first >= 0) {
            clickCell(w.desk.htview, 0, c.first);
            clickCell(w.desk.htview, 0, c.last, Qt::ShiftModifier);
        }
        clickButton(w.desk, "actioninsertcol");
        const QVariantList now = w.book->viewdf().names();
        ASSERT_EQ(now.size(), 4);
        QVariantList without = now;
        without.removeAt(c.at);
        EXPECT_EQ(without, names) << "the new column is not at " << c.at;
    }
}

namespace {

// The window's questions, recorded as "kind: title | label | what it offers" and answered from
// the fields; `accepted` false is a Cancel.
struct AskedDialogs : tvn::widgets::UserDialogs {
    QStringList asked;
    bool accepted = true;
    QString textAnswer, itemAnswer, fileAnswer;
    double numberAnswer = 0;
    QString text(QWidget *, const QString &title, const QString &label, const QString &initial, bool *ok) override
    {
        asked << "text: " + title + " | " + label + " | " + initial;
        *ok = accepted;
        return textAnswer;
    }
    QString item(QWidget *, const QString &title, const QString &label, const QStringList &items, bool editable,
                 bool *ok, int current) override
    {
        asked << QStringLiteral("item: %1 | %2 | %3 from %4%5")
                     .arg(title, label, items.join(','), QString::number(current), editable ? ", editable" : "");
        *ok = accepted;
        return itemAnswer;
    }
    double number(QWidget *, const QString &title, const QString &label, double value, double minimum, double maximum,
                  int decimals, bool *ok) override
    {
        asked << QStringLiteral("number: %1 | %2 | %3 in [%4, %5], %6 decimals")
                     .arg(title, label)
                     .arg(value)
                     .arg(minimum, 0, 'f', 0)
                     .arg(maximum, 0, 'f', 0)
                     .arg(decimals);
        *ok = accepted;
        return numberAnswer;
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter,
                         const QString &) override
    {
        asked << "save: " + caption + " | " + dir + " | " + filter;
        return accepted ? fileAnswer : QString();
    }
    // a step the sheet refuses says why; recorded apart from the questions
    QStringList warned;
    int warning(QWidget *, const QString &title, const QString &text, int) override
    {
        warned << title + ": " + text;
        return QMessageBox::Ok;
    }
};

}  // namespace

// Split, correlation, time sum, a typed log line and the log's export each ask the window's
// dialogs with their own texts; an answer makes the step, a Cancel leaves the workbook alone.
TEST(SheetInput, TheWindowsQuestionsGoThroughItsDialogs)
{
    QTemporaryDir dir;
    struct Case {
        const char *action;
        QString question;
        std::function<void(AskedDialogs &)> answer;
        std::function<void(Window &)> check;  // after the answer
    };
    const std::vector<Case> cases{
        // (the counting sheet has no text column to split, nor event columns to sum)
        {"actionSplitCol", "text: Split Column by | text | ", [](AskedDialogs &d) { d.textAnswer = "."; }, nullptr},
        {"actionCorr", "item: Correlation method | Method: | pearson,kendall,spearman from 0",
         [](AskedDialogs &d) { d.itemAnswer = "kendall"; },
         [](Window &w) { EXPECT_EQ(w.book->datalist().last(), "S1_corr"); }},
        {"actiontimesum", "number: spit value | ref value | 0 in [-2147483647, 2147483647], 6 decimals",
         [](AskedDialogs &d) { d.numberAnswer = 10; }, nullptr},
        {"actionmanualaddlog", "text: Customed log | text | ", [](AskedDialogs &d) { d.textAnswer = "typed line"; },
         [](Window &w) { EXPECT_TRUE(w.book->tvnlog.contains("typed line")); }},
        // the window's title names the proposal; the path is written as chosen, with no extension added
        {"actionexportlog", "save: Export TVNLog | /d/Sheet view_log | Markdown file (*.md)",
         [&](AskedDialogs &d) { d.fileAnswer = dir.filePath("report"); },
         [&](Window &w) {
             EXPECT_FALSE(QFile::exists(dir.filePath("report.md")));
             QFile f(dir.filePath("report"));
             ASSERT_TRUE(f.open(QIODevice::ReadOnly));
             EXPECT_EQ(QString::fromUtf8(f.readAll()), w.book->tvnlog);
         }},
    };
    for (const Case &c : cases)
        for (const bool accepted : {false, true}) {
            SCOPED_TRACE(std::string(c.action) + (accepted ? " answered" : " cancelled"));
            Window w({"S1"});
            w.desk.workfolder = [] { return QStringLiteral("/d"); };
            w.desk.info.itemname = "data1";
            w.desk.setWindowTitle("Sheet view");
            auto dialogs = std::make_shared<AskedDialogs>();
            dialogs->accepted = accepted;
            c.answer(*dialogs);
            w.desk.dialogs = dialogs;
            clickCell(w.desk.htview, 0, 1);
            ASSERT_EQ(w.desk.htview->selectedCols(), (QList<qsizetype>{1}));
            const QString log = w.book->tvnlog;
            if (QLatin1String(c.action) == QLatin1String("actiontimesum")) {
                w.desk.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&w.desk));
                w.desk.tb->setFocus();
                QTest::keySequence(w.desk.tb, QKeySequence(QStringLiteral("Alt+Q")));
            } else {
                clickButton(w.desk, c.action);
            }
            EXPECT_EQ(dialogs->asked, QStringList{c.question});
            if (!accepted) {
                EXPECT_EQ(w.desk.undoStack->count(), 0);
                EXPECT_EQ(w.book->datalist(), QStringList{"S1"});
                EXPECT_EQ(w.book->tvnlog, log);
            } else if (c.check) {
                c.check(w);
            }
        }
}

// The log's export shows nothing when it succeeds, so one that cannot write says so in a box.
TEST(SheetInput, ALogExportThatCannotWriteSaysSo)
{
    QTemporaryDir dir;
    Window w({"S1"});
    auto dialogs = std::make_shared<AskedDialogs>();
    dialogs->fileAnswer = dir.filePath("no/such/folder/report");
    w.desk.dialogs = dialogs;
    clickButton(w.desk, "actionexportlog");
    ASSERT_EQ(dialogs->warned.size(), 1);
    EXPECT_TRUE(dialogs->warned[0].startsWith("Export TVNLog: The log could not be written to " +
                                              dir.filePath("no/such/folder/report") + ":"))
        << dialogs->warned[0].toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/folder/report")));
}

namespace {

// 1700 rows (four pages): a real with a missing value every seventh row, a text, a date-time and
// a boolean.
std::shared_ptr<TvnTbModel> fourPages()
{
    const qsizetype n = 1700;
    ColumnVector<double> a(size_t(n), 0.0);
    QStringList text;
    ColumnVector<int64_t> when(size_t(n), 0);
    ColumnVector<uint8_t> flag(size_t(n), 0);
    for (qsizetype r = 0; r < n; ++r) {
        a[size_t(r)] = r % 7 == 3 ? std::nan("") : double(r) + 0.125;
        text << QStringLiteral("ev%1").arg(r);
        when[size_t(r)] = (1704067200LL + r * 60) * 1000000000LL;  // 2024-01-01 00:00 UTC, a minute a row
        flag[size_t(r)] = r % 2 == 0;
    }
    auto book = std::make_shared<TvnTbModel>();
    book->insert("S1", std::make_shared<Sheetgrid>(
                           SheetData(Frame({Column::fromDoubles(std::move(a)), Column::fromStrings(text),
                                            Column::fromDateTimes(std::move(when)), Column::fromBools(std::move(flag))},
                                           QVariantList{"current", "name", "time", "kept"}))));
    book->updateViewsheet("S1");
    return book;
}

}  // namespace

TEST(SheetInput, SelectAllThenCopyPutsTheWholeSheetOnTheClipboardAndAPageCopySaysSo)
{
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    main.statusBar();
    main.resize(1200, 800);
    const auto book = fourPages();
    auto *desk = new Ledgerdesk;
    desk->_initdataset(book);
    area->addSubWindow(desk)->resize(1000, 650);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto copied = [&] {
        QApplication::clipboard()->clear();
        main.statusBar()->clearMessage();
        QTest::keyClick(desk->tb, Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text().split(u'\n');
    };
    auto expectWholeSheet = [&](const QStringList &lines) {
        ASSERT_EQ(lines.size(), 1701);  // every line ends in a line break
        EXPECT_EQ(lines[0], "0.125\tev0\t2024-01-01 00:00:00.000\tTrue");
        EXPECT_EQ(lines[3], "\tev3\t2024-01-01 00:03:00.000\tFalse");
        EXPECT_EQ(lines[1699], "1699.125\tev1699\t2024-01-02 04:19:00.000\tFalse");
        EXPECT_EQ(main.statusBar()->currentMessage(), QString());
    };
    focusGrid(*area, *desk);
    for (const bool lastPage : {false, true}) {
        SCOPED_TRACE(lastPage ? "on the last page" : "on the first page");
        if (lastPage)
            QTest::mouseClick(desk->tb->floating_button_down, Qt::LeftButton);
        desk->tb->setFocus();
        QTest::keyClick(desk->tb, Qt::Key_A, Qt::ControlModifier);
        expectWholeSheet(copied());
    }

    // cells picked on the page in view: that page's rows, and the status bar says so
    clickCell(desk->tb, 198, 0);
    clickCell(desk->tb, 199, 1, Qt::ShiftModifier);
    EXPECT_EQ(copied(), (QStringList{"1698.125\tev1698", "1699.125\tev1699", ""}));
    EXPECT_EQ(main.statusBar()->currentMessage(),
              "Copied 2 rows from page 4 of 4, the page in view; press Ctrl+A in the grid to copy all 1700 rows");

    // a select-all the user then narrows is a page selection again
    QTest::keyClick(desk->tb, Qt::Key_A, Qt::ControlModifier);
    clickCell(desk->tb, 199, 1, Qt::ControlModifier);
    EXPECT_EQ(copied().size(), 201);
    EXPECT_FALSE(main.statusBar()->currentMessage().isEmpty());

    // the corner button of the column grid selects every column: the whole sheet
    auto *corner = desk->htview->findChild<QAbstractButton *>();
    ASSERT_NE(corner, nullptr);
    ASSERT_TRUE(corner->isVisible());
    QTest::mouseClick(corner, Qt::LeftButton);
    expectWholeSheet(copied());
}

// A formula the sheet cannot evaluate changes nothing, as before, and now also says why in a box
// titled by the step; a formula it takes says nothing. Typed into the formula row of the
// column-information grid, the way the user enters one.
TEST(SheetInput, AFormulaTheSheetRefusesSaysWhyAndChangesNothing)
{
    const struct {
        const char *formula;
        const char *reason;  // nullptr: taken
    } cases[] = {
        {"A+", "Data Eval: Nothing was changed: "},
        {"Q*2", "Data Eval: Nothing was changed: "},
        {"A*2", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        Window w({"S1"});
        auto dialogs = std::make_shared<AskedDialogs>();
        w.desk.dialogs = dialogs;
        const Frame before = w.book->viewdata().copy();
        // the formula row (3) of column C
        QTableView *grid = w.desk.htview;
        const QModelIndex at = grid->model()->index(3, 2);
        const QRect cell = grid->visualRect(at);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QWidget *editor = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QLineEdit *>(editor));
        QTest::keyClicks(editor, QString::fromLatin1(c.formula));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the delegate commits and closes the editor queued
        if (!c.reason) {
            EXPECT_TRUE(dialogs->warned.isEmpty()) << dialogs->warned.join('\n').toStdString();
            EXPECT_EQ(w.desk.undoStack->count(), 1);
            EXPECT_EQ(w.book->viewdata().at(1, 2).toDouble(), 3.0);
            continue;
        }
        ASSERT_EQ(dialogs->warned.size(), 1);
        EXPECT_TRUE(dialogs->warned[0].startsWith(QString::fromLatin1(c.reason))) << dialogs->warned[0].toStdString();
        // the box names the error itself, not only that something went wrong
        EXPECT_GT(dialogs->warned[0].size(), qsizetype(std::strlen(c.reason)));
        EXPECT_EQ(w.desk.undoStack->count(), 0);
        EXPECT_TRUE(w.book->viewdata().equals(before));
        EXPECT_EQ(w.book->viewdata().dtypeNames(), before.dtypeNames());
    }
}

// A split that finds its separator in no value changes nothing and says so, like a split the
// sheet refuses for its column; one that splits says nothing. Through the column grid and the
// Split button with the separator typed into the window's question.
TEST(SheetInput, ASplitThatFindsNoSeparatorSaysWhyAndChangesNothing)
{
    const struct {
        int column;
        const char *separator;
        const char *reason;  // nullptr: taken
    } cases[] = {
        {1, "#", "Insert columns: Nothing was changed: No value of the column holds the separator \"#\""},
        {1, "x+y", "Insert columns: Nothing was changed: No value of the column holds the separator \"x+y\""},
        {0, "-", "Insert columns: Nothing was changed: Can only use .str accessor with string values!"},
        {1, "-", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.separator);
        auto book = std::make_shared<TvnTbModel>();
        book->insert("S1", std::make_shared<Sheetgrid>(SheetData(Frame(
                               {Column::fromValues({1.0, 2.0}), Column::fromObjects({QString("a-b"), QString("c")})},
                               QVariantList{"n", "t"}))));
        book->updateViewsheet("S1");
        Ledgerdesk desk;
        desk.resize(900, 600);
        desk._initdataset(book);
        desk.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&desk));
        auto dialogs = std::make_shared<AskedDialogs>();
        dialogs->textAnswer = QString::fromLatin1(c.separator);
        desk.dialogs = dialogs;
        const Frame before = book->viewdata().copy();
        clickCell(desk.htview, 0, c.column);
        clickButton(desk, "actionSplitCol");
        if (!c.reason) {
            EXPECT_TRUE(dialogs->warned.isEmpty()) << dialogs->warned.join('\n').toStdString();
            EXPECT_EQ(desk.undoStack->count(), 1);
            EXPECT_EQ(book->viewdata().columnCount(), 4);
            continue;
        }
        ASSERT_EQ(dialogs->warned.size(), 1);
        EXPECT_TRUE(dialogs->warned[0].startsWith(QString::fromLatin1(c.reason))) << dialogs->warned[0].toStdString();
        EXPECT_EQ(desk.undoStack->count(), 0);
        EXPECT_TRUE(book->viewdata().equals(before));
    }
}

// An analysis result sheet keeps its name: typed over in the sheet list, the name snaps back and a
// box says why, where before it snapped back without a word. Another sheet takes its new name.
TEST(SheetInput, RenamingAnAnalysisResultInTheListSaysWhyItKeepsItsName)
{
    const struct {
        const char *sheet;
        const char *reason;  // nullptr: renamed
    } cases[] = {
        {"result",
         "sheet rename: Nothing was changed: The sheet \"result\" holds an analysis result and keeps its name."},
        {"S1", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheet);
        auto book = bookOf({"S1", "result"});
        book->at("result")->setAttrinfo(Dict{{"model", "ADEPT"}});
        Ledgerdesk desk;
        desk.resize(900, 600);
        desk._initdataset(book);
        desk.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&desk));
        auto dialogs = std::make_shared<AskedDialogs>();
        desk.dialogs = dialogs;
        MyListview *list = desk.sheetlistview;
        const QRect name = list->visualRect(list->model()->index(int(book->datalist().indexOf(c.sheet)), 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, name.center());
        ASSERT_EQ(desk.currentsheet(), QString::fromLatin1(c.sheet));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, name.center());
        auto *editor = list->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("mine"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        if (!c.reason) {
            EXPECT_TRUE(dialogs->warned.isEmpty()) << dialogs->warned.join('\n').toStdString();
            EXPECT_EQ(book->datalist(), (QStringList{"mine", "result"}));
            EXPECT_EQ(desk.undoStack->count(), 1);
            continue;
        }
        ASSERT_EQ(dialogs->warned.size(), 1);
        EXPECT_EQ(dialogs->warned[0], QString::fromLatin1(c.reason));
        EXPECT_EQ(book->datalist(), (QStringList{"S1", "result"}));
        EXPECT_EQ(list->model()->index(1, 0).data().toString(), "result");
        EXPECT_EQ(desk.undoStack->count(), 0);
    }
}

// On a German system "1,5" typed into a number cell is refused where the user looks: Enter leaves
// the editor open and the status bar says why, and clicking away drops the text with the same
// words; Escape, which asks for the text to go, says nothing. The cell keeps its value every time.
// Before, Enter and the click said nothing.
TEST(SheetInput, ACommaTypedIntoANumberCellIsRefusedInTheStatusBar)
{
    tvn::testing::GermanSystem german;
    enum class Ending { Enter, Click, Escape };
    const struct {
        int column;
        Ending ending;
        const char *reason;
    } cases[] = {
        {0, Ending::Enter, "A: could not convert string to float: '1,5'"},
        {1, Ending::Enter, "B: invalid literal for int() with base 10: '1,5'"},
        {0, Ending::Click, "A: could not convert string to float: '1,5'"},
        {0, Ending::Escape, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " ending " + std::to_string(int(c.ending)));
        QMainWindow main;
        auto *area = new QMdiArea;
        main.setCentralWidget(area);
        main.statusBar();
        main.resize(1200, 800);
        const auto book = bookOf({"S1"});
        auto *desk = new Ledgerdesk;
        desk->_initdataset(book);
        area->addSubWindow(desk)->resize(1000, 650);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        focusGrid(*area, *desk);
        const QVariant before = book->viewdata().at(2, c.column);
        clickCell(desk->tb, 2, c.column);
        QTest::keyClick(desk->tb, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("1,5"));
        switch (c.ending) {
        case Ending::Enter:
            QTest::keyClick(editor, Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), editor) << "the editor stays open for the user to mend the text";
            break;
        case Ending::Click:
            clickCell(desk->tb, 4, 2);
            break;
        case Ending::Escape:
            QTest::keyClick(editor, Qt::Key_Escape);
            break;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(main.statusBar()->currentMessage().toStdString(), c.reason);
        EXPECT_EQ(book->viewdata().at(2, c.column), before);
        EXPECT_EQ(desk->undoStack->count(), 0);
    }
}

// A merge made from the tool bar shows the merged sheet, and the sheet list highlights that sheet
// and no other; undone, the list highlights the sheet shown again.
TEST(SheetInput, AfterAMergeTheSheetListHighlightsTheSheetShown)
{
    Window w({"S1", "S2", "S3"});
    MyListview *list = w.desk.sheetlistview;
    const auto highlighted = [&] {
        QStringList names;
        for (const QModelIndex &i : list->selectionModel()->selectedIndexes())
            names << i.data().toString();
        return names;
    };
    // the user looks at S2 and merges S1 with S2
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    ASSERT_EQ(w.desk.currentsheet(), "S2");
    QTimer::singleShot(0, [] {
        auto *merge = qobject_cast<Joinform *>(QApplication::activeModalWidget());
        ASSERT_NE(merge, nullptr);
        merge->comboBox_right->setCurrentIndex(1);
        QTest::mouseClick(merge->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    clickButton(w.desk, "actionjoinform");
    ASSERT_EQ(w.book->datalist().size(), 4);
    const QString merged = w.book->datalist().last();
    EXPECT_EQ(w.desk.currentsheet(), merged);
    EXPECT_EQ(list->currentIndex().data().toString(), merged);
    EXPECT_EQ(highlighted(), QStringList{merged});

    w.desk.undoStack->undo();
    EXPECT_EQ(highlighted(), QStringList{w.desk.currentsheet()});
}

// After each step of a chain of undo and redo, clicked on the window's Undo and Redo buttons, the
// sheet list highlights the sheet the grid shows, and it is painted so on the screen (not only
// chosen in the list's model while the row highlighted before stays painted).
TEST(SheetInput, AfterUndoAndRedoTheSheetListHighlightsTheSheetShown)
{
    Window w({"S1", "S2", "S3"});
    w.desk.dialogs = std::make_shared<AskedDialogs>();
    MyListview *list = w.desk.sheetlistview;
    const auto clickRow = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    };
    const auto clickTool = [&](QAction *a) {
        QTest::mouseClick(w.desk.redotolbar->widgetForAction(a), Qt::LeftButton);
    };
    // the rows the screen shows in the list's highlight colour
    const auto paintedRows = [&] {
        QCoreApplication::processEvents();
        const QImage screen = w.desk.screen()->grabWindow(w.desk.winId()).toImage();
        const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
        // the style shades its highlight a little (focus, frame)
        const auto near = [&](const QColor &c) {
            return std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
                       std::abs(c.blue() - highlight.blue()) <
                   60;
        };
        const QPoint origin = list->viewport()->mapTo(&w.desk, QPoint(0, 0));
        QStringList rows;
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QRect item = list->visualRect(list->model()->index(r, 0)).translated(origin);
            int lit = 0;
            for (int y = item.top(); y <= item.bottom(); ++y)
                for (int x = item.left(); x <= item.right(); ++x)
                    lit += near(screen.pixelColor(x, y));
            if (lit > item.width() * item.height() / 2)
                rows << list->model()->index(r, 0).data().toString();
        }
        return rows;
    };
    const auto highlighted = [&] {
        QStringList names;
        for (const QModelIndex &i : list->selectionModel()->selectedIndexes())
            names << i.data().toString();
        return names;
    };
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        const QString shown = w.desk.currentsheet();
        EXPECT_EQ(w.desk.tabtool->sheetinfolabel->text(), QStringLiteral("Rows: %1, Columns:%2")
                                                              .arg(w.book->viewdf().shape().first)
                                                              .arg(w.book->viewdf().shape().second));
        EXPECT_EQ(list->currentIndex().data().toString(), shown);
        EXPECT_EQ(highlighted(), QStringList{shown});
        EXPECT_EQ(paintedRows(), QStringList{shown});
    };
    check("opened");
    // a column inserted on S1, then S2 looked at
    clickRow(0);
    clickButton(w.desk, "actioninsertcol");
    clickRow(1);
    check("S2 chosen");
    clickTool(w.desk.undoAction);  // undoes the insert on S1, which comes into view
    ASSERT_EQ(w.desk.currentsheet(), "S1");
    check("undo of the insert on S1");
    clickRow(2);
    clickTool(w.desk.redoAction);
    ASSERT_EQ(w.desk.currentsheet(), "S1");
    check("redo of the insert on S1 while S3 was in view");
    // a sheet deleted, the view changed, the deletion undone and redone
    clickRow(2);
    clickButton(w.desk, "actionDelSheet");
    check("S3 deleted");
    clickRow(1);
    clickTool(w.desk.undoAction);
    ASSERT_EQ(w.desk.currentsheet(), "S3");
    check("undo of the deletion");
    clickTool(w.desk.undoAction);
    check("undo of the insert again");
    clickTool(w.desk.redoAction);
    clickTool(w.desk.redoAction);
    check("both redone");
}
