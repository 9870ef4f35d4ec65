// Each parameter dialog opened from the sheet window's action, answered, and its command applied
// to a real sheet (and taken back where the command has an undo).
#include <cmath>
#include <functional>
#include <variant>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include "core/workbook.h"
#include "sheet/ledgerdesk.h"
#include "sheet/sheetdialogs.h"

using namespace tvn;
using namespace tvn::sheet;

namespace {

// A = row + 0.5 (float), B = row (int); long names a, b.
std::shared_ptr<Sheetgrid> countingSheet(qsizetype rows)
{
    // Sizing both columns up front lets the loop assign by index, and zero rows gives two empty
    // columns. With 4 rows, a holds 0.5, 1.5, 2.5, 3.5 and b holds 0, 1, 2, 3. All of these are
    // exact in binary, so the tests can compare results with ==.
    ColumnVector<double> a(size_t(rows), 0.0);
    ColumnVector<int64_t> b(size_t(rows), 0);
    for (qsizetype r = 0; r < rows; ++r) {
        a[size_t(r)] = double(r) + 0.5;
        b[size_t(r)] = r;
    }
    // "a" and "b" are the long names only. Expressions and column lists address the same columns
    // by the letter keys A and B.
    return std::make_shared<Sheetgrid>(
        SheetData(Frame({Column::fromDoubles(std::move(a)), Column::fromInt64(std::move(b))}, QVariantList{"a", "b"})));
}

// Answers the next modal dialog of type D: `set` changes its widgets, then it is accepted. Any
// other dialog is rejected, so a wrong one fails the test instead of hanging it.
template <class D> void answer(std::function<void(D &)> set)
{
    // The zero timer only fires once an event loop runs, which here is the dialog's own modal
    // loop. So answer() must be called before the action is triggered, and one call serves one
    // dialog. `set` is captured by copy because answer() has already returned by then.
    QTimer::singleShot(0, [set] {
        QWidget *w = QApplication::activeModalWidget();
        auto *d = qobject_cast<D *>(w);
        // With no modal widget open, w is null and the cast gives null too, so a missing dialog
        // and a wrong one both end up here.
        if (!d) {
            ADD_FAILURE() << "not the expected dialog: " << (w ? w->metaObject()->className() : "none");
            if (auto *other = qobject_cast<QDialog *>(w))
                other->reject();
            return;
        }
        set(*d);
        // This still runs when an ASSERT inside `set` fails, because that only returns from the
        // callback.
        d->accept();
    });
}

// Returns a copy, so values taken before a command can still be compared after the sheet has
// changed.
std::vector<double> doubles(const Column &c)
{
    return {c.doubles().begin(), c.doubles().end()};
}

}  // namespace

// Each test gets its own model and window. open() has to run before trigger() or data(), since
// both pointers start out null. The window is declared after the model and is therefore destroyed
// first, while the model it shows still exists.
class SheetDialogWindow : public ::testing::Test {
protected:
    // Builds one counting sheet per pair and makes the first the current one, so the list must not
    // be empty. For {"S", 4}, {"T", 3} the model holds S with 4 rows and T with 3, and S is shown.
    void open(std::initializer_list<std::pair<QString, qsizetype>> sheets)
    {
        book = std::make_shared<TvnTbModel>();
        for (const auto &[name, rows] : sheets)
            book->insert(name, countingSheet(rows));
        book->updateViewsheet(sheets.begin()->first);
        window = std::make_unique<Ledgerdesk>();
        window->resize(900, 600);
        window->_initdataset(book);
        window->show();
    }
    // The tests check results straight after this call, so they count on the dialog being opened,
    // answered and closed before it returns.
    void trigger(const char *action) { window->actioncontainer.at(QString::fromLatin1(action))->trigger(); }
    // Looks up the current sheet on every call. Call it again after a command, an undo or a change
    // of sheet rather than keeping the reference.
    const Frame &data() const { return book->viewdf().data(); }
    std::shared_ptr<TvnTbModel> book;
    std::unique_ptr<Ledgerdesk> window;
};

TEST_F(SheetDialogWindow, FindAndReplace)
{
    open({{"S", 10}});
    answer<SeekswapformDialog>([](SeekswapformDialog &d) {
        d.comboBox_datatype->setCurrentText("float");
        d.comboBox_numcond1->setCurrentText("<");
        // Below 2 lie rows 0 and 1 (0.5 and 1.5). Row 2, at 2.5, is the first that has to stay as
        // it was.
        d.lineEdit_numcond1->setText("2");
        d.lineEdit_replace->setText("7");
    });
    trigger("actionfindreplace");
    EXPECT_EQ(doubles(data().column(0))[0], 7.0);
    EXPECT_EQ(doubles(data().column(0))[2], 2.5);
    window->undoStack->undo();
    EXPECT_EQ(doubles(data().column(0))[0], 0.5);
}

// A column the user typed as a date-time (the Type list records "datetime64") is a target of the
// text search; a number column is not.
TEST_F(SheetDialogWindow, FindAndReplaceOffersDateTimeColumnsToTheTextSearch)
{
    open({{"S", 10}});
    const QString key = book->viewdf().columns().first();
    ASSERT_TRUE(book->viewdf().updatetype(key, "datetime64").first);
    QStringList offered;
    answer<SeekswapformDialog>([&offered](SeekswapformDialog &d) {
        // Read before the condition is filled in, so the list holds the columns the dialog offers
        // by itself.
        const auto parm = d.getparm();
        ASSERT_TRUE(std::holds_alternative<Dict>(parm));
        for (const QVariant &c : std::get<Dict>(parm).value("cols").toList())
            offered << c.toString();
        // A text that no cell holds: the test is about the columns offered, not about a
        // replacement.
        d.comboBox_strcond1->setCurrentText("=");
        d.lineEdit_strcond1->setText("no such text");
    });
    trigger("actionfindreplace");
    EXPECT_EQ(offered, QStringList{key});
}

TEST_F(SheetDialogWindow, QueryAndEvaluation)
{
    open({{"S", 10}});
    // Running the same query twice separates two rules: each run adds a result sheet (1 + 2 = 3),
    // while the list of past expressions keeps a single "A > 5".
    for (int round = 0; round < 2; ++round) {
        answer<Exprformdailog>([](Exprformdailog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Data Query"));
            EXPECT_EQ(d.pbt_localvar->menu()->actions().size(), 2);
            d.lineEdit->setText("A > 5");
        });
        trigger("actionexprform");
        // Goes back to S whichever sheet the query left current. The evaluation below depends on
        // it: row 3 of S gives 3.5 + 3 = 6.5, while row 3 of a query result would give 8.5 + 8 =
        // 16.5.
        window->setselect(0);
    }
    EXPECT_EQ(book->datalist().size(), 3);
    EXPECT_EQ(window->compModel->findItems("A > 5").size(), 1);
    // A runs from 0.5 to 9.5, so the rows from 5.5 to 9.5 pass, which makes five.
    EXPECT_EQ(book->at(book->datalist().last())->rowcount(), 5);
    answer<Exprformdailog>([](Exprformdailog &d) { d.lineEdit->setText("C = A + B"); });
    trigger("actionEval");
    ASSERT_EQ(data().columnCount(), 3);
    EXPECT_EQ(doubles(data().column(2))[3], 6.5);
    window->undoStack->undo();
    EXPECT_EQ(data().columnCount(), 2);
}

TEST_F(SheetDialogWindow, FillNormaliseAndGroupColumns)
{
    open({{"S", 4}});
    // The fill works on the selected column, so the selection has to be made before the action is
    // triggered.
    window->htview->selectColumn(0);
    answer<Rampform>([](Rampform &d) {
        d.fillstart->setValue(2);
        d.fillstep->setValue(0.5);
    });
    trigger("actionAutoFill");
    EXPECT_EQ(doubles(data().column(0)), (std::vector<double>{2, 2.5, 3, 3.5}));
    window->undoStack->undo();
    EXPECT_EQ(doubles(data().column(0))[0], 0.5);

    window->htview->selectColumn(0);
    answer<DataNorm>([](DataNorm &d) { d.comboBox->setCurrentText("Min-Max"); });
    trigger("actionstandard");
    // Min-Max maps x to (x - 0.5) / 3 here, as the column spans 0.5 to 3.5. This step is not
    // undone, so the grouping below starts from the scaled column and its undo takes back the
    // grouping alone.
    EXPECT_EQ(doubles(data().column(0)), (std::vector<double>{0, 1.0 / 3, 2.0 / 3, 1}));

    answer<MarkvchainInput>([](MarkvchainInput &d) {
        d.comboBox->setCurrentIndex(1);
        d.lineEdit->setText("0.5,2.5");
    });
    trigger("actionStatehopform");
    ASSERT_EQ(data().columnCount(), 3);
    EXPECT_EQ(book->viewdf().names().last().toString(), QStringLiteral("group1"));
    window->undoStack->undo();
    EXPECT_EQ(data().columnCount(), 2);
}

// The dialog opens whatever is selected; with no column its OK changes nothing.
TEST_F(SheetDialogWindow, NormalisationWithoutColumnsAsksAndChangesNothing)
{
    open({{"S", 4}});
    const std::vector<double> before = doubles(data().column(0));
    bool asked = false;
    answer<DataNorm>([&asked](DataNorm &) { asked = true; });
    trigger("actionstandard");
    // If the action opened no dialog, the answer timer would still be pending. Running it here
    // reports the failure inside this test, while `asked`, which it captures by reference, is
    // still alive.
    QApplication::processEvents();
    EXPECT_TRUE(asked);
    EXPECT_EQ(window->undoStack->count(), 0);
    EXPECT_EQ(doubles(data().column(0)), before);
}

TEST_F(SheetDialogWindow, StatisticsAsColumnOrLog)
{
    open({{"S", 4}});
    answer<SimpleEval>([](SimpleEval &d) {
        d.formula->setCurrentText("mean");
        // Index 1 takes the mean across each row: row 0 gives (0.5 + 0) / 2 = 0.25 and row 3 gives
        // (3.5 + 3) / 2 = 3.25. One value per row fits the sheet, so it becomes a column.
        d.findChild<QComboBox *>("axiscombox")->setCurrentIndex(1);
    });
    trigger("actionsimplestatics");
    ASSERT_EQ(data().columnCount(), 3);
    EXPECT_EQ(book->viewdf().names().last().toString(), QStringLiteral("mean"));
    EXPECT_EQ(doubles(data().column(2)), (std::vector<double>{0.25, 1.25, 2.25, 3.25}));
    window->undoStack->undo();
    EXPECT_EQ(data().columnCount(), 2);

    const int steps = window->undoStack->count();
    // The axis is left as the dialog opens, which gives one value per column. That goes to the log
    // instead of the sheet. The variance divides by n: the squared deviations of A from 2 sum to
    // 5, and 5 / 4 = 1.25.
    answer<SimpleEval>([](SimpleEval &d) { d.formula->setCurrentText("variance"); });
    trigger("actionsimplestatics");
    EXPECT_EQ(window->undoStack->count(), steps);
    EXPECT_TRUE(book->tvnlog.contains("### sheetname: S, function: variance")) << book->tvnlog.toStdString();
    EXPECT_TRUE(book->tvnlog.contains("|A|B|")) << book->tvnlog.toStdString();
    EXPECT_TRUE(book->tvnlog.contains("|variance|1.25|1.25|")) << book->tvnlog.toStdString();

    // the median per column is a plain sequence: its row is headed by positions
    answer<SimpleEval>([](SimpleEval &d) { d.formula->setCurrentText("median"); });
    trigger("actionsimplestatics");
    // With four rows the median is the mean of the middle two: (1.5 + 2.5) / 2 = 2.0 for A and (1
    // + 2) / 2 = 1.5 for B.
    EXPECT_TRUE(book->tvnlog.contains("| |0|1|\n|---|---|---|\n|median|2.0|1.5|")) << book->tvnlog.toStdString();

    // over every cell (axis None) there is nowhere to put it: nothing is inserted or logged
    const QString log = book->tvnlog;
    answer<SimpleEval>([](SimpleEval &d) {
        d.formula->setCurrentText("mean");
        d.findChild<QComboBox *>("axiscombox")->setCurrentText("None");
    });
    trigger("actionsimplestatics");
    EXPECT_EQ(book->tvnlog, log);
    EXPECT_EQ(data().columnCount(), 2);
    EXPECT_EQ(window->undoStack->count(), steps);
}

TEST_F(SheetDialogWindow, FitRenameAndGenerate)
{
    open({{"S", 6}});
    answer<OLSdailog>([](OLSdailog &d) { d.ycombo->setCurrentIndex(1); });
    trigger("actionolsfit");
    // The fit adds three columns to the two present, and the single undo below removes them
    // together.
    EXPECT_EQ(data().columnCount(), 5);
    window->undoStack->undo();

    // Accepted untouched, so the names checked next are the ones the dialog proposes by default.
    answer<Retitleform>([](Retitleform &) {});
    trigger("actionretitleform");
    EXPECT_EQ(book->viewdf().names(), (QVariantList{"newCol_1", "newCol_2"}));
    window->undoStack->undo();
    EXPECT_EQ(book->viewdf().names(), (QVariantList{"a", "b"}));

    answer<Synthsheetform>([](Synthsheetform &d) {
        d.radioButton_empty->setChecked(true);
        d.spinBox_rows->setValue(5);
        d.spinBox_cols->setValue(3);
    });
    trigger("actionsynthsheetform");
    ASSERT_EQ(book->datalist().size(), 2);
    EXPECT_EQ(book->at(book->datalist().last())->shape(), (std::pair<qsizetype, qsizetype>{5, 3}));
    answer<Synthsheetform>([](Synthsheetform &d) {
        d.radioButton_line->setChecked(true);
        d.spinBox_rows->setValue(3);
        d.spinBox_cols->setValue(2);
    });
    trigger("actionsynthsheetform");
    ASSERT_EQ(book->datalist().size(), 3);
    EXPECT_EQ(doubles(book->at(book->datalist().last())->data().column(1)), (std::vector<double>{0, 1, 2}));
    window->undoStack->undo();
    EXPECT_EQ(book->datalist().size(), 2);
    // no columns: every source gives a whole sheet of the rows asked for and none of columns
    for (const char *fill : {"radioButton_empty", "radioButton_line", "radioButton_log", "radioButton_rand"}) {
        SCOPED_TRACE(fill);
        answer<Synthsheetform>([fill](Synthsheetform &d) {
            d.findChild<QRadioButton *>(QString::fromLatin1(fill))->setChecked(true);
            d.spinBox_rows->setValue(4);
            d.spinBox_cols->setValue(0);
        });
        trigger("actionsynthsheetform");
        ASSERT_EQ(book->datalist().size(), 3);
        EXPECT_EQ(book->at(book->datalist().last())->shape(), (std::pair<qsizetype, qsizetype>{4, 0}));
        // Brings the model back to two sheets, so every pass can expect exactly three after its
        // own insert.
        window->undoStack->undo();
    }
}

TEST_F(SheetDialogWindow, ReshapeAndCombineSheets)
{
    open({{"S", 4}, {"T", 3}});
    answer<PivotDialog>([](PivotDialog &d) {
        // The second entry is taken first, because taking row 0 would move it up to row 0.
        // takeItem() gives up ownership and addItem() takes it over, so the item moves between
        // lists without being copied.
        d.pivotindex->addItem(d.rawcol->takeItem(1));
        d.pivotvalue->addItem(d.rawcol->takeItem(0));
    });
    trigger("actionpivot");
    ASSERT_EQ(book->datalist().size(), 3);
    EXPECT_EQ(book->datalist().last(), QStringLiteral("S_pivot"));
    // Makes S current again, so that the unpivot reads S and not the pivot result.
    window->setselect(0);
    // With A as the identifier only B is left to unpivot, so the result has 4 rows x 1 column = 4
    // rows.
    answer<UnPivotDialog>([](UnPivotDialog &d) { d.idvars->addItem(d.rawcol->takeItem(0)); });
    trigger("actionunpivot");
    ASSERT_EQ(book->datalist().size(), 4);
    EXPECT_EQ(book->at(book->datalist().last())->rowcount(), 4);

    answer<Stackform>([](Stackform &d) {
        d.sheetpicker->setChecked(0, true);
        d.sheetpicker->setChecked(1, true);
    });
    trigger("actionconcat");
    ASSERT_EQ(book->datalist().size(), 5);
    EXPECT_EQ(book->datalist().last(), QStringLiteral("concatedS_T"));
    EXPECT_EQ(book->at("concatedS_T")->rowcount(), 7);

    answer<Joinform>([](Joinform &d) {
        EXPECT_EQ(d.comboBox_left->currentText(), QStringLiteral("S"));
        EXPECT_EQ(d.comboBox_right->currentText(), QStringLiteral("S"));
        d.comboBox_right->setCurrentText(QStringLiteral("T"));
        // Entry 0 is "None" and the columns follow it, so B is entry 2. B holds 0 to 3 in S and 0
        // to 2 in T, and the three shared values give the three merged rows.
        d.combox_on->setChecked(0, false);
        d.combox_on->setChecked(2, true);  // B
    });
    trigger("actionjoinform");
    ASSERT_EQ(book->datalist().size(), 6);
    EXPECT_EQ(book->datalist().last(), QStringLiteral("mergeded_S_T"));
    EXPECT_EQ(book->at("mergeded_S_T")->rowcount(), 3);
    window->undoStack->undo();
    EXPECT_EQ(book->datalist().size(), 5);
}

// The merge as the user makes it: the Merge button, the dialog left on "Use Header", the key
// column ticked in the "on" list and OK. The result keeps the sheets' column names.
TEST_F(SheetDialogWindow, AMergeOnItsDefaultsKeepsTheColumnNames)
{
    // Built by hand because the merge needs sheets that differ: "run" is the key and shares only 2
    // and 3, "current" occurs in both and so clashes, and "site" exists on the right only.
    book = std::make_shared<TvnTbModel>();
    book->insert("runs",
                 std::make_shared<Sheetgrid>(SheetData(Frame({Column::fromInt64(std::vector<int64_t>{1, 2, 3}),
                                                              Column::fromDoubles(std::vector<double>{0.5, 0.6, 0.7})},
                                                             QVariantList{"run", "current"}))));
    book->insert("sites",
                 std::make_shared<Sheetgrid>(SheetData(Frame({Column::fromInt64(std::vector<int64_t>{2, 3, 4}),
                                                              Column::fromStrings({"pore a", "pore b", "pore c"}),
                                                              Column::fromDoubles(std::vector<double>{20, 30, 40})},
                                                             QVariantList{"run", "site", "current"}))));
    book->updateViewsheet("runs");
    window = std::make_unique<Ledgerdesk>();
    window->resize(900, 600);
    window->_initdataset(book);
    window->show();
    // The clicks below go to real widget positions, so the window must be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // Does not use answer(), because this test ends the dialog by clicking its OK button rather
    // than by calling accept().
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<Joinform *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->radioButton->isChecked());  // "Use Header"
        // the right sheet: the second one, picked from the keyboard
        d->comboBox_right->setFocus();
        QTest::keyClick(d->comboBox_right, Qt::Key_Down);
        EXPECT_EQ(d->comboBox_right->currentText(), QStringLiteral("sites"));
        // the "on" list: untick "None", tick the key column A
        d->combox_on->showPopup();
        QListWidget *list = d->combox_on->list();
        for (int row : {0, 1})
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        d->combox_on->hidePopup();
        EXPECT_EQ(d->combox_on->get_selected(), QStringList{"A"});
        auto *box = d->findChild<QDialogButtonBox *>();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QAction *merge = window->actioncontainer.at("actionjoinform");
    QWidget *button = nullptr;
    // widgetForAction() returns null for a toolbar that does not hold the action, so the search
    // goes through all of them.
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        if (QWidget *b = bar->widgetForAction(merge))
            button = b;
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);

    ASSERT_EQ(book->datalist().last(), QStringLiteral("mergeded_runs_sites"));
    const Sheetgrid &merged = *book->at("mergeded_runs_sites");
    QStringList names;
    for (const QVariant &n : merged.names())
        names << n.toString();
    // The key appears once under its own name. The clashing "current" columns get their sheet's
    // name appended, and "site", which has no clash, stays as it is.
    EXPECT_EQ(names, (QStringList{"run", "currentruns", "site", "currentsites"}));
    EXPECT_EQ(merged.columns(), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(merged.rowcount(), 2);
    // Run 2 is the first key found in both sheets, and its site is "pore a".
    EXPECT_EQ(merged.data().column(2).at(0).toString(), "pore a");
}
