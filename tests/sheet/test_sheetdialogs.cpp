// The sheet window's parameter dialogs, offscreen: their forms, the records they answer for
// their opening state and for changed widgets, and what they refuse.
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QValidator>
#include <gtest/gtest.h>

#include "expr/expression.h"
#include "sheet/sheetdialogs.h"
#include "sheet/sheetfill.h"
#include "sheet/sheetstats.h"
#include "tabwalk.h"
#include "typedcomma.h"

using namespace tvn;
using namespace tvn::sheet;
using namespace tvn::testing;

namespace {

// Records the pages the dialogs ask the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival with repeats, so a test can check both the order of the pages and
    // how often a page was opened.
    QStringList opened;
public slots:
    // QDesktopServices calls the handler by its name through the meta-object, so this has to stay
    // a slot with a QUrl argument, and the class needs Q_OBJECT and the moc include at the end.
    void open(const QUrl &url) { opened << url.toString(); }
};

// The text of the warning the dialog shows, or empty.
QString warningOf(const QWidget &dialog)
{
    // Several boxes can hang under one dialog. Children are listed in the order they were added,
    // so the last one belongs to the latest refusal.
    const auto boxes = dialog.findChildren<QMessageBox *>(QStringLiteral("sheetDialogWarning"));
    return boxes.isEmpty() ? QString() : boxes.last()->text();
}

// Accepting keeps the dialog open and says what is wrong.
QString refusal(QDialog &dialog)
{
    // Shown first, because a dialog that was never shown is not visible and the check after
    // accept() would fail for the wrong reason.
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    // The text has to be read before the loop below deletes the box that holds it.
    const QString why = warningOf(dialog);
    // Boxes are removed so that a later call on the same dialog cannot pick up an old warning.
    // findChildren returns its own list of pointers, so deleting the children does not disturb the
    // loop.
    for (QMessageBox *box : dialog.findChildren<QMessageBox *>())
        delete box;
    dialog.hide();
    return why;
}

// Counterpart of refusal() for input that must pass. Both conditions count: a dialog that was
// accepted earlier in the test can still hold Accepted as its result, and then only its being
// hidden shows that this call closed it too.
bool accepts(QDialog &dialog)
{
    dialog.show();
    dialog.accept();
    return dialog.result() == QDialog::Accepted && !dialog.isVisible();
}

// Gives the keys in the order the record iterates them. The expected lists, such as "cols",
// "type", "cond1", are not alphabetical, so comparing against them fixes the order of the keys as
// well as their names.
QStringList keysOf(const Dict &d)
{
    QStringList out;
    for (auto it = d.begin(); it != d.end(); ++it)
        out << it.key();
    return out;
}

// A value that cannot be turned into a list comes out as an empty list here. Where a test has to
// tell None from an empty list, it asks isNone() or the type id instead.
QStringList texts(const QVariant &list)
{
    QStringList out;
    for (const QVariant &v : list.toList())
        out << v.toString();
    return out;
}

// Builds a frame of double columns labelled by position: the first is "A", the third "C". The
// labels are single characters counted up from 'A', so they are letters for up to 26 columns.
Frame numbers(std::initializer_list<std::vector<double>> cols)
{
    std::vector<Column> c;
    QVariantList labels;
    int i = 0;
    for (const auto &values : cols) {
        c.push_back(Column::fromDoubles(std::span<const double>(values)));
        labels << QString(QChar('A' + i++));
    }
    return Frame(std::move(c), labels);
}

// Copies the values out, so the result stays valid when the column belongs to a temporary, as in
// cells(d.fillColumns(5, 1)[0]). It reads doubles(), so it is meant for double columns, and a NaN
// cell would make two equal columns compare as different.
std::vector<double> cells(const Column &c)
{
    return {c.doubles().begin(), c.doubles().end()};
}

}  // namespace

// --- forms -----------------------------------------------------------------------------------------

TEST(SheetForms, SizesTitlesAndNames)
{
    // For each sheet the first list holds the column headers and the second the column names. The
    // merge dialog's factory below captures this map by reference, so it has to live as long as
    // the table of cases.
    const std::map<QString, SheetColumns> info = {{"S1", {{"A"}, {"t"}}}, {"S2", {{"A"}, {"t"}}}};
    // Holds a factory instead of a dialog, so that the dialogs are built one at a time inside the
    // loop.
    struct Case {
        std::function<QDialog *()> make;
        const char *name;
        QSize size, min, max;
        const char *title;
    };
    // These are Qt's own defaults for a widget without limits, so a row that uses them says that
    // the form sets no minimum or no maximum.
    const QSize none(0, 0), unlimited(16777215, 16777215);
    const std::vector<Case> cases = {
        {[] { return new SeekswapformDialog(nullptr, {}, {}); },
         "Seekswapform",
         {450, 340},
         {400, 340},
         {500, 400},
         "Find and Replace"},
        {[] { return new Exprformdailog(nullptr, nullptr, "Data Query", {}, {}); },
         "QueryDialog",
         {421, 140},
         {300, 0},
         {500, 140},
         "Data Query"},
        {[] { return new OLSdailog(nullptr, {}); }, "", {}, {300, 0}, {500, 140}, "OLS FIT"},
        {[] { return new Retitleform; }, "Dialog_retitleform", {260, 138}, none, {300, 150}, "Reset Names"},
        {[] { return new Synthsheetform; }, "Dialog_generate_table", {411, 235}, none, unlimited, "Dialog"},
        {[] { return new SimpleEval(Frame()); }, "", {}, {300, 0}, unlimited, "Statics"},
        {[&] {
             return new Joinform(nullptr, {"S1", "S2"}, info);
         },
         "Joinform",
         {400, 200},
         {0, 200},
         {16777215, 230},
         "Merge Sheet"},
        {[] { return new Stackform(nullptr, {"S1"}); },
         "Stackform",
         {465, 197},
         {0, 150},
         {16777215, 210},
         "Concat Sheet"},
        {[] { return new PivotDialog(nullptr, {}); }, "Dialogcrosstabform", {545, 349}, none, unlimited, "Pivot"},
        {[] { return new UnPivotDialog(nullptr, {}); }, "Dialogmeltform", {468, 349}, none, unlimited, "UnPivot"},
        {[] { return new Rampform; }, "Dialog_rampform", {292, 140}, none, unlimited, "Rampform"},
        {[] { return new DataNorm; }, "Dialog", {244, 107}, none, unlimited, "Dialog"},
        {[] { return new MarkvchainInput(nullptr, {}); },
         "Dialog_statehopform",
         {360, 160},
         {360, 160},
         {360, 160},
         "Markov Chain"},
    };
    for (const Case &c : cases) {
        // Owned here, since the dialogs are made without a parent; each one is gone before the
        // next is built.
        std::unique_ptr<QDialog> d(c.make());
        SCOPED_TRACE(c.title);
        EXPECT_EQ(d->objectName(), QString::fromLatin1(c.name));
        // A row with {} for its size holds a default QSize of -1 by -1, which is not valid. The
        // least squares and statistics dialogs use this to leave their opening size unchecked.
        if (c.size.isValid()) {
            EXPECT_EQ(d->size(), c.size);
        }
        EXPECT_EQ(d->minimumSize(), c.min);
        EXPECT_EQ(d->maximumSize(), c.max);
        EXPECT_EQ(d->windowTitle(), QString::fromLatin1(c.title));
    }
    // a dialog that has a name keeps it
    Retitleform named;
    // The constructor has already given the dialog its default name, as the table above shows.
    // Running setupUi again after the change must leave the new name alone.
    named.setObjectName("mine");
    named.setupUi(&named);
    EXPECT_EQ(named.objectName(), QStringLiteral("mine"));
}

// Many of these strings are more than labels: "outer", for example, goes into the concatenate
// record and "newCol" into the rename record, so a reworded entry changes what the dialogs answer.
TEST(SheetForms, TextsThatAreValues)
{
    SeekswapformDialog seek(nullptr, {}, {});
    EXPECT_EQ(seek.comboBox_strcond1->count(), 9);
    EXPECT_EQ(seek.comboBox_strcond1->itemText(4), QStringLiteral("not startwith"));
    EXPECT_EQ(seek.comboBox_numcond2->itemText(5), QStringLiteral("<="));
    EXPECT_EQ(seek.tabWidget->tabText(0), QStringLiteral("Numeric"));
    EXPECT_EQ(seek.lineEdit_replace->maximumHeight(), 25);
    DataNorm norm;
    // The blank at the front is part of the expected text.
    EXPECT_EQ(norm.radioButton_2->text(), QStringLiteral(" To Col"));
    Stackform stack(nullptr, {});
    EXPECT_EQ(stack.checkBox_ignorindex->text(), QStringLiteral("ignor_index"));
    EXPECT_EQ(stack.lineEdit_keys->placeholderText(), QStringLiteral("input a list separate with\",\""));
    EXPECT_EQ(stack.comboBox_join->currentText(), QStringLiteral("outer"));
    Joinform join(nullptr, {}, {});
    EXPECT_EQ(join.comboBox_how->itemText(4), QStringLiteral("cross"));
    Retitleform re;
    EXPECT_EQ(re.lineEdit_prefix->text(), QStringLiteral("newCol"));
}

// Under Chinese the dialogs' own titles and the fill form read in Chinese; the other forms have no
// catalogue entries and read in English.
TEST(SheetForms, OnlyTheDialogsOwnContextsAreTranslated)
{
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    // Installed before the dialogs are built, so that the texts they set while being constructed
    // can go through the catalogue.
    QCoreApplication::installTranslator(&zh);
    SeekswapformDialog seek(nullptr, {}, {});
    Exprformdailog query(nullptr, nullptr, "Q", {}, {});
    Retitleform re;
    Synthsheetform synth;
    Joinform join(nullptr, {}, {});
    Stackform stack(nullptr, {});
    PivotDialog pivot(nullptr, {});
    UnPivotDialog melt(nullptr, {});
    Rampform ramp;
    DataNorm norm;
    MarkvchainInput chain(nullptr, {});
    // The texts are copied while the translator is still installed. The comparison at the end
    // works on these copies, so nothing that happens to the widgets when the translator is removed
    // can change it.
    const std::vector<std::pair<QString, QString>> seen = {
        {seek.windowTitle(), QStringLiteral("查找和替换")},     {stack.windowTitle(), QStringLiteral("拼接工作表")},
        {join.windowTitle(), QStringLiteral("合并工作表")},     {pivot.windowTitle(), QStringLiteral("透视")},
        {melt.windowTitle(), QStringLiteral("逆透视")},         {ramp.label->text(), QStringLiteral("起始")},
        {seek.label->text(), QStringLiteral("Search Range")},   {query.pbt_func->text(), QStringLiteral("Functions")},
        {re.lineEdit_prefix->text(), QStringLiteral("newCol")}, {synth.label->text(), QStringLiteral("Rows:")},
        {join.label->text(), QStringLiteral("Leftsheet")},      {stack.label->text(), QStringLiteral("sheet")},
        {pivot.label_2->text(), QStringLiteral("Pivot Index")}, {melt.label_2->text(), QStringLiteral("id_vars")},
        {norm.label->text(), QStringLiteral("Method")},         {chain.label->text(), QStringLiteral("Rf Columns")},
        {chain.windowTitle(), QStringLiteral("Markov Chain")},
    };
    // the prefix starts as a name its own validator takes, in every language
    EXPECT_TRUE(re.lineEdit_prefix->hasAcceptableInput());
    QCoreApplication::removeTranslator(&zh);
    for (const auto &[text, want] : seen)
        EXPECT_EQ(text, want);
}

// --- pickers ---------------------------------------------------------------------------------------

TEST(SheetPickers, SummaryFollowsEntryOrder)
{
    // "A" stands at rows 0 and 3, which shows whether entries are told apart by position or by
    // text.
    seekswapdialog::CheckCombox picker({"A", "B", "C", "A"});
    // Row 2 is checked before row 0, yet "A" comes first in the summary: the order is that of the
    // entries, not that of the clicks.
    picker.setChecked(2, true);
    picker.setChecked(0, true);
    EXPECT_EQ(picker.lineEdit()->text(), QStringLiteral("A; C"));
    EXPECT_EQ(picker.get_selected(), (QStringList{"A", "C"}));
    // Checking the second "A" adds another "A" to the selection instead of being merged with the
    // first.
    picker.setChecked(3, true);
    EXPECT_EQ(picker.lineEdit()->text(), QStringLiteral("A; C; A"));
    // A disabled picker still reports its three entries. A dialog that wants to ignore a disabled
    // picker therefore has to leave it out itself, as the merge dialog does with its side pickers.
    picker.setEnabled(false);
    EXPECT_EQ(picker.get_selected().size(), 3);
    seekswapdialog::CheckCombox empty({});
    EXPECT_EQ(empty.entryCount(), 0);
    EXPECT_TRUE(empty.get_selected().isEmpty());
}

TEST(SheetPickers, ClickTogglesAndKeepsTheListOpen)
{
    seekswapdialog::CheckCombox picker({"A", "B", "C"});
    picker.resize(200, 25);
    picker.show();
    picker.showPopup();
    QListWidget *list = picker.list();
    // The rows need a place on the screen before they can be clicked, so the test stops here if
    // the list did not open.
    ASSERT_TRUE(list->isVisible());
    auto click = [&](int row) {
        // visualItemRect answers in the viewport's coordinates, so the click has to be sent to the
        // viewport and not to the list widget around it.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    // Row 1 is turned on and off again with row 2 in between, so "C" alone is left. The list must
    // still be open after the third click.
    click(1);
    click(2);
    click(1);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(picker.get_selected(), QStringList{"C"});
    EXPECT_EQ(picker.lineEdit()->text(), QStringLiteral("C"));
    picker.hidePopup();
}

TEST(SheetPickers, MergePickerTellsBeforeItsSummaryChanges)
{
    joindialog::CheckCombox picker;
    picker.setmodel({"x", "y", "x"});
    QStringList seen;
    // The handler reads the line edit while the signal is being sent, so it records the summary as
    // it was before the change. Checking row 0 gives "1:" with nothing after it, checking row 2
    // gives "1:x", and unchecking row 0 gives "0:x; x". A slot that needs the new state cannot
    // take it from the summary text.
    QObject::connect(&picker, &joindialog::CheckCombox::checkedSignal,
                     [&](bool on) { seen << QStringLiteral("%1:%2").arg(on).arg(picker.lineEdit()->text()); });
    picker.setChecked(0, true);
    picker.setChecked(2, true);
    picker.setChecked(0, false);
    EXPECT_EQ(seen, (QStringList{"1:", "1:x", "0:x; x"}));
    // A new model drops the old selection along with the old entries.
    picker.setmodel({"p"});
    EXPECT_TRUE(picker.get_selected().isEmpty());
    EXPECT_EQ(picker.entryCount(), 1);

    joindialog::radioButtonCombox radio({"A", "B"});
    EXPECT_TRUE(radio.get_selected().isEmpty());
    // The buttons exclude each other: checking the second one clears the first, so the selection
    // holds one entry, and none before the first choice.
    radio.buttons[0]->setChecked(true);
    radio.buttons[1]->setChecked(true);
    EXPECT_EQ(radio.get_selected(), QStringList{"B"});
    EXPECT_EQ(radio.lineEdit()->text(), QStringLiteral("B"));
}

// --- find and replace ------------------------------------------------------------------------------

TEST(Seekswapform, OpeningRecord)
{
    // The two lists run in parallel, the type at a position belonging to the column at the same
    // position. "A" and "D" are the object columns that the text search can work on.
    SeekswapformDialog d(nullptr, {"A", "B", "C", "D"}, {"object", "float64", "datetime64[ns]", "object"});
    // Page 1 holds the text conditions and page 0 is the one titled "Numeric". The user changes
    // page through the type box, as the tab bar is hidden.
    EXPECT_EQ(d.tabWidget->currentIndex(), 1);
    EXPECT_TRUE(d.tabWidget->tabBar()->isHidden());
    EXPECT_FALSE(d.comboBox_cols->isEnabled());
    // getparm returns either the record or a string that says what is wrong, so the variant has to
    // be checked before the record is taken out.
    const auto parm = d.getparm();
    ASSERT_TRUE(std::holds_alternative<Dict>(parm));
    const Dict &p = std::get<Dict>(parm);
    // "bool" and "cond2" are missing because neither "and" nor "or" has been chosen. A reader of
    // the record has to look for these keys before using them.
    EXPECT_EQ(keysOf(p), (QStringList{"cols", "type", "cond1", "replacetype", "newvalue"}));
    // a date-time type name with its unit is no text target
    EXPECT_EQ(texts(p.value("cols")), (QStringList{"A", "D"}));
    EXPECT_EQ(p.value("type").toString(), QStringLiteral("str"));
    const Dict c1 = p.dict("cond1");
    EXPECT_EQ(keysOf(c1), (QStringList{"cond", "value", "case"}));
    EXPECT_EQ(c1.value("cond").toString(), QStringLiteral("regex"));
    EXPECT_FALSE(c1.value("case").toBool());
    EXPECT_EQ(p.value("replacetype").toString(), QStringLiteral("match"));
    EXPECT_EQ(p.value("newvalue").toString(), QString());
}

TEST(Seekswapform, ChangedWidgets)
{
    // For each case, set changes the widgets, keys is the expected list of record keys in their
    // order, and check looks at the values.
    struct Case {
        const char *name;
        std::function<void(SeekswapformDialog &)> set;
        QStringList keys;
        std::function<void(const Dict &)> check;
    };
    const std::vector<Case> cases = {
        {"int with a second condition",
         [](SeekswapformDialog &d) {
             d.comboBox_datatype->setCurrentText("int");
             // Switching to int puts "0" into the replacement field, so a number is there even if
             // the user types none.
             EXPECT_EQ(d.lineEdit_replace->text(), QStringLiteral("0"));
             d.lineEdit_numcond1->setText("12");
             // Choosing "and" brings the second condition into play: the record gains "bool" and
             // "cond2".
             d.radioButton_numand->click();
             d.comboBox_numcond2->setCurrentText(">");
             d.lineEdit_numcond2->setText("3");
             d.lineEdit_replace->setText("7");
         },
         {"cols", "type", "cond1", "bool", "cond2", "newvalue"},
         [](const Dict &p) {
             EXPECT_EQ(texts(p.value("cols")), (QStringList{"A", "C"}));
             // Whole numbers are stored as 64-bit values; the next case depends on this.
             EXPECT_EQ(p.dict("cond1").value("value").typeId(), QMetaType::LongLong);
             EXPECT_EQ(p.dict("cond1").value("value").toLongLong(), 12);
             EXPECT_EQ(p.value("bool").toString(), QStringLiteral("and"));
             EXPECT_EQ(p.dict("cond2").value("cond").toString(), QStringLiteral(">"));
             EXPECT_EQ(p.value("newvalue").toLongLong(), 7);
         }},
        {"int beyond 32 bits",
         [](SeekswapformDialog &d) {
             d.comboBox_datatype->setCurrentText("int");
             // The blanks around the number are dropped. The value lies below -2147483648, the
             // least a 32-bit integer can hold, so a narrower conversion would fail or change it.
             d.lineEdit_numcond1->setText(" -5000000000 ");
         },
         {"cols", "type", "cond1", "newvalue"},
         [](const Dict &p) { EXPECT_EQ(p.dict("cond1").value("value").toLongLong(), -5000000000LL); }},
        {"float, second row ignored under None",
         [](SeekswapformDialog &d) {
             d.comboBox_datatype->setCurrentText("float");
             d.lineEdit_numcond1->setText("1e3");
             // No "and" or "or" is chosen, so this field is neither read nor checked, and text
             // that is no number does not stop the record.
             d.lineEdit_numcond2->setText("junk");
             d.lineEdit_replace->setText("2.5");
         },
         {"cols", "type", "cond1", "newvalue"},
         [](const Dict &p) {
             EXPECT_EQ(texts(p.value("cols")), QStringList{"B"});
             EXPECT_EQ(p.dict("cond1").value("value").toDouble(), 1000.0);
             EXPECT_EQ(p.value("newvalue").toDouble(), 2.5);
         }},
        {"text kept with its blanks, or join, whole cell",
         [](SeekswapformDialog &d) {
             // Going to int and back shows that the "0" put in for numbers is cleared again. If it
             // stayed, a text search would replace its matches with "0" without the user asking
             // for it.
             d.comboBox_datatype->setCurrentText("int");
             d.comboBox_datatype->setCurrentText("str");
             EXPECT_TRUE(d.lineEdit_replace->text().isEmpty());
             // Blanks count in a text search, unlike in the number fields, where they are
             // stripped.
             d.lineEdit_strcond1->setText("  ab ");
             d.radioButton_stror->click();
             d.checkBox_strcase_2->setChecked(true);
             // Asks for the whole cell to be replaced, which the record gives as "cell" instead of
             // the opening "match".
             d.re_whole->setChecked(true);
             d.lineEdit_replace->setText("x");
         },
         {"cols", "type", "cond1", "bool", "cond2", "replacetype", "newvalue"},
         [](const Dict &p) {
             EXPECT_EQ(p.dict("cond1").value("value").toString(), QStringLiteral("  ab "));
             EXPECT_EQ(p.value("bool").toString(), QStringLiteral("or"));
             EXPECT_TRUE(p.dict("cond2").value("case").toBool());
             EXPECT_EQ(p.value("replacetype").toString(), QStringLiteral("cell"));
         }},
        {"custom columns keep the handed-in order",
         [](SeekswapformDialog &d) {
             d.comboBox_datatype->setCurrentText("int");
             // Entry 1 of the range box stands for columns picked by hand and enables the column
             // picker.
             d.comboBox_range->setCurrentIndex(1);
             EXPECT_TRUE(d.comboBox_cols->isEnabled());
             // The columns are checked in the order C, A, B. The record lists A and C: it follows
             // the order handed to the dialog, and the float column B is dropped although it is
             // checked, because the type is int.
             d.comboBox_cols->setChecked(2, true);
             d.comboBox_cols->setChecked(0, true);
             d.comboBox_cols->setChecked(1, true);
         },
         {"cols", "type", "cond1", "newvalue"},
         [](const Dict &p) {
             EXPECT_EQ(texts(p.value("cols")), (QStringList{"A", "C"}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SeekswapformDialog d(nullptr, {"A", "B", "C", "S"}, {"int64", "float64", "int64", "object"});
        // Gives the first condition a number before the case runs, so that a case about something
        // else is not refused for an empty field. It comes before set, so a case can still put in
        // its own value.
        d.lineEdit_numcond1->setText("1");
        c.set(d);
        const auto parm = d.getparm();
        // The streamed part is evaluated only when the assertion fails, and then the variant holds
        // the message. Taking the string out of a variant that holds a record would throw.
        ASSERT_TRUE(std::holds_alternative<Dict>(parm)) << std::get<QString>(parm).toStdString();
        EXPECT_EQ(keysOf(std::get<Dict>(parm)), c.keys);
        c.check(std::get<Dict>(parm));
    }
}

TEST(Seekswapform, RefusesAndSaysWhich)
{
    struct Case {
        const char *name;
        std::function<void(SeekswapformDialog &)> set;
        // A part of the warning that is enough to recognise it. The full-width exclamation mark is
        // stored as UTF-8, which is why the text is read with fromUtf8.
        const char *says;
    };
    const std::vector<Case> cases = {
        {"no column picked", [](SeekswapformDialog &d) { d.comboBox_range->setCurrentIndex(1); },
         "no meets columns\uFF01"},
        {"only columns of another type",
         [](SeekswapformDialog &d) {
             // A column is picked here, but it is int64 while the type asks for float, so no
             // target is left and the message is the same as for an empty choice.
             d.comboBox_range->setCurrentIndex(1);
             d.comboBox_cols->setChecked(0, true);
             d.comboBox_datatype->setCurrentText("float");
         },
         "no meets columns\uFF01"},
        {"empty number", [](SeekswapformDialog &d) { d.comboBox_datatype->setCurrentText("int"); }, "First condition"},
        {"lone sign",
         [](SeekswapformDialog &d) {
             // A minus sign is a natural start of a number and may stand in the field while
             // typing, but it is no number yet, so accepting has to catch it.
             d.comboBox_datatype->setCurrentText("int");
             d.lineEdit_numcond1->setText("-");
         },
         "First condition"},
        {"second condition no number",
         [](SeekswapformDialog &d) {
             d.comboBox_datatype->setCurrentText("int");
             d.lineEdit_numcond1->setText("1");
             // With "or" chosen the second field counts, so text that is no number is refused
             // here, while the same kind of text was ignored in ChangedWidgets.
             d.radioButton_numor->click();
             d.lineEdit_numcond2->setText("x");
         },
         "Second condition"},
        {"replacement emptied",
         [](SeekswapformDialog &d) {
             d.comboBox_datatype->setCurrentText("int");
             d.lineEdit_numcond1->setText("1");
             // The "0" that came with int is removed on purpose: an empty replacement is an error
             // for numbers, though for text it is a valid value.
             d.lineEdit_replace->clear();
         },
         "Replacement value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // "A" is a valid target for int, so the int cases are refused because of their number
        // fields and not for want of a column.
        SeekswapformDialog d(nullptr, {"A", "B"}, {"int64", "bool"});
        c.set(d);
        EXPECT_TRUE(refusal(d).contains(QString::fromUtf8(c.says)));
        d.reject();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
}

TEST(Seekswapform, WhatsThisOpensTheHelpPage)
{
    UrlRecorder rec;
    // From here on https addresses go to the recorder, so the test opens no browser.
    QDesktopServices::setUrlHandler("https", &rec, "open");
    SeekswapformDialog d(nullptr, {"A"}, {"object"});
    QEvent e(QEvent::EnterWhatsThisMode);
    // sendEvent does not take ownership of the event, so the one object on the stack can be sent
    // to several dialogs. The find dialog gets it twice to show that the help opens again and not
    // just the first time.
    QApplication::sendEvent(&d, &e);
    QApplication::sendEvent(&d, &e);
    Exprformdailog x(nullptr, nullptr, "Q", {}, {});
    QApplication::sendEvent(&x, &e);
    Joinform j(nullptr, {}, {});
    QApplication::sendEvent(&j, &e);
    PivotDialog p(nullptr, {});
    QApplication::sendEvent(&p, &e);
    // The redirection holds for the whole application, so it is lifted again before this test
    // ends.
    QDesktopServices::unsetUrlHandler("https");
    // Five events lead to six pages: the expression dialog opens the operators page and the eval
    // page for one event, the others open one page for each.
    EXPECT_EQ(rec.opened, (QStringList{SheetHelp::replace, SheetHelp::replace, SheetHelp::operators, SheetHelp::eval,
                                       SheetHelp::merging, SheetHelp::reshaping}));
}

// The condition pages' tab bar is hidden and holds no stop: Tab from the first field goes on into
// the page shown and to OK.
TEST(Seekswapform, TabGoesFromTheFirstFieldIntoThePageAndOnToOk)
{
    SeekswapformDialog d(nullptr, {"A", "B"}, {"float64", "object"});
    const QWidgetList seen = tabFromTheFirstField(&d);
    EXPECT_TRUE(anyWithin(seen, d.tabWidget->currentWidget())) << walkedNames(seen);
    EXPECT_TRUE(seen.contains(d.buttonBox->button(QDialogButtonBox::Ok))) << walkedNames(seen);
}

// --- expression builder ------------------------------------------------------------------------------

TEST(Exprformdailog, MenusOfferTheNineteenFunctionsTheOperatorsAndTheColumns)
{
    Exprformdailog d(nullptr, nullptr, "Data Eval", {}, {"A", "B", "C"});
    EXPECT_EQ(d.lineEdit->objectName(), QStringLiteral("querylineEdit"));
    EXPECT_TRUE(d.lineEdit->isClearButtonEnabled());
    QStringList offered;
    const auto functions = d.pbt_func->menu()->actions();
    // Every offered function is run through the engine's parser, so the menu cannot list a name
    // that the engine does not know. The object name is the bare function name and the text adds
    // the brackets.
    for (QAction *a : functions) {
        offered << a->objectName();
        EXPECT_EQ(a->text(), a->objectName() + "()");
        const QString name = a->objectName();
        // arctan2 takes two arguments and is parsed as "arctan2(A, B)"; the others are parsed with
        // one, as in "sin(A)".
        EXPECT_NO_THROW(expr::Expression::parse(name + (name == "arctan2" ? "(A, B)" : "(A)"))) << name.toStdString();
    }
    EXPECT_EQ(offered,
              (QStringList{"sin", "cos", "exp", "log", "expm1", "log1p", "sqrt", "sinh", "cosh", "tanh", "arcsin",
                           "arccos", "arctan", "arccosh", "arcsinh", "arctanh", "abs", "arctan2", "log10"}));
    EXPECT_EQ(d.pbt_localvar->menu()->actions().size(), 3);
    for (QAction *a : d.pbt_operate->menu()->actions()) {
        const QString op = a->text();
        // "~" and "not" stand before a single operand, the other operators between two, so the
        // trial expression is built in two ways.
        const bool unary = op == "~" || op == "not";
        EXPECT_NO_THROW(expr::Expression::parse(unary ? op + " A" : "A " + op + " B")) << op.toStdString();
    }
    // Shows that the parser does refuse an operator it does not support, which gives the checks
    // above their meaning.
    EXPECT_THROW(expr::Expression::parse("A << B"), expr::ExprError);

    // inserted at the cursor, replacing a selection, cursor after the text
    d.lineEdit->setText("A+B");
    // Position 2 lies between "+" and "B". The first function is "sin()", so the field becomes
    // "A+sin()B" and the cursor moves to 2 + 5 = 7, just behind the inserted text.
    d.lineEdit->setCursorPosition(2);
    functions.first()->trigger();
    EXPECT_EQ(d.lineEdit->text(), "A+" + functions.first()->text() + "B");
    EXPECT_EQ(d.lineEdit->cursorPosition(), 2 + functions.first()->text().size());
    d.lineEdit->setText("A");
    // setText leaves the cursor at the end, so the fourth operator lands behind "A", with a blank
    // between them.
    d.pbt_operate->menu()->actions().at(3)->trigger();
    EXPECT_EQ(d.lineEdit->text(), QStringLiteral("A /"));
}

TEST(Exprformdailog, ChecksWithTheEngineBeforeClosing)
{
    struct Case {
        const char *text;
        bool ok;
    };
    // The columns are A and B. Assigning to the new name C is allowed, while reading the unknown
    // name Z is not. An empty expression passes, so callers have to be ready for an empty string.
    for (const Case &c : std::vector<Case>{{"", true},
                                           {"A > 1 and B < 2", true},
                                           {"C = A + sin(B)", true},
                                           {"A +", false},
                                           {"A << 2", false},
                                           {"Z + 1", false},
                                           {"__import__('os')", false}}) {
        SCOPED_TRACE(c.text);
        Exprformdailog d(nullptr, nullptr, "Q", {}, {"A", "B"});
        d.lineEdit->setText(c.text);
        if (c.ok)
            EXPECT_TRUE(accepts(d));
        else
            EXPECT_FALSE(refusal(d).isEmpty());
    }
    Exprformdailog d(nullptr, nullptr, "Q", {}, {"A"});
    // getValue blocks while the dialog is open, so what the user would do is queued beforehand and
    // runs once the dialog's event loop has started. Return in the field accepts the dialog just
    // as OK does.
    QTimer::singleShot(0, &d, [&d] {
        d.lineEdit->setText("A>1");
        emit d.lineEdit->returnPressed();
    });
    EXPECT_EQ(d.getValue(), std::optional<QString>("A>1"));
    // The field still holds "A>1" from the run before, yet cancelling gives no value at all. The
    // caller can so tell a cancelled dialog from an empty expression.
    QTimer::singleShot(0, &d, &QDialog::reject);
    EXPECT_FALSE(d.getValue().has_value());
}

// --- least squares, renaming -------------------------------------------------------------------------

TEST(OLSdailog, PicksPositions)
{
    OLSdailog d(nullptr, {"t", "I"});
    // The answers are positions in the list handed in, not column names. Both boxes start at the
    // first column.
    EXPECT_EQ(d.getparm().x, 0);
    EXPECT_EQ(d.getparm().y, 0);
    d.ycombo->setCurrentIndex(1);
    QTimer::singleShot(0, &d, &QDialog::accept);
    const auto pick = d.getValue();
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->y, 1);
    OLSdailog empty(nullptr, {});
    // An empty combo box has the current index -1, and that number is passed on. Code that uses
    // the positions has to check for it before looking up a column.
    EXPECT_EQ(empty.getparm().x, -1);
    QTimer::singleShot(0, &empty, &QDialog::reject);
    EXPECT_FALSE(empty.getValue());
}

// Two rows of a grid over centred buttons, each row held at 25 pixels, so both rows and the
// buttons fit under the dialog's 140-pixel ceiling; the picks come from keys and a click on OK.
TEST(OLSdailog, TwoFixedGridRowsOverCentredButtons)
{
    OLSdailog d(nullptr, {"t", "I", "V"});
    auto *vbox = qobject_cast<QVBoxLayout *>(d.layout());
    // The casts are followed by ASSERT and not EXPECT, since the lines after them use the pointers
    // and a null one would crash the whole test program.
    ASSERT_TRUE(vbox);
    ASSERT_EQ(vbox->count(), 2);
    auto *grid = qobject_cast<QGridLayout *>(vbox->itemAt(0)->layout());
    ASSERT_TRUE(grid);
    auto *box = d.findChild<QDialogButtonBox *>("buttonBox");
    ASSERT_TRUE(box);
    EXPECT_EQ(vbox->itemAt(1)->widget(), box);
    EXPECT_TRUE(box->centerButtons());
    EXPECT_EQ(box->orientation(), Qt::Horizontal);
    // The place of a widget in this array is the place it must have in the grid: labels in column
    // 0, combo boxes in column 1, x above y.
    QWidget *const cells[2][2] = {{d.findChild<QLabel *>("label"), d.xcombo},
                                  {d.findChild<QLabel *>("label2"), d.ycombo}};
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            QWidget *w = cells[row][col];
            ASSERT_TRUE(w) << row << col;
            // indexOf gives -1 for a widget that is not in this layout, and getItemPosition would
            // then have no item to describe.
            const int at = grid->indexOf(w);
            ASSERT_GE(at, 0) << row << col;
            int r = -1, c = -1, rs = 0, cs = 0;
            grid->getItemPosition(at, &r, &c, &rs, &cs);
            // The two ones are the row and column spans: no widget reaches into a neighbouring
            // cell.
            EXPECT_EQ(std::tuple(r, c, rs, cs), std::tuple(row, col, 1, 1));
            EXPECT_EQ(w->minimumHeight(), 25);
            EXPECT_EQ(w->maximumHeight(), 25);
        }
    // The labels are fixed in height but not in width, so longer texts still have room.
    EXPECT_EQ(d.findChild<QLabel *>("label")->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(box->minimumHeight(), 25);
    EXPECT_EQ(box->maximumHeight(), 25);

    // Queued before getValue so that it runs inside the open dialog. The keys and the height check
    // need the dialog shown and laid out, and the click on OK is what ends the blocking call.
    QTimer::singleShot(0, &d, [&d, box] {
        d.ycombo->setFocus();
        // Two presses take the y box from row 0 to row 2, while the x box is left alone; the
        // expected pair is therefore 0 and 2.
        QTest::keyClick(d.ycombo, Qt::Key_Down);
        QTest::keyClick(d.ycombo, Qt::Key_Down);
        EXPECT_LE(d.height(), 140);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    const auto pick = d.getValue();
    ASSERT_TRUE(pick);
    EXPECT_EQ(std::pair(pick->x, pick->y), std::pair(0, 2));
}

TEST(Retitleform, RecordAndValidators)
{
    Retitleform d;
    EXPECT_EQ(keysOf(d.getparm()), (QStringList{"index", "prefix", "suffix"}));
    EXPECT_EQ(d.getparm().value("index").toString(), QStringLiteral("number"));
    EXPECT_EQ(d.getparm().value("prefix").toString(), QStringLiteral("newCol"));
    // The two buttons exclude each other, so checking this one changes "index" from "number" to
    // "letter" and clears the first.
    d.radioButton_2->setChecked(true);
    EXPECT_EQ(d.getparm().value("index").toString(), QStringLiteral("letter"));
    EXPECT_FALSE(d.radioButton->isChecked());
    // Both fields follow the same rule: a name starts with a letter, "_" or "$", and digits may
    // come after that.
    for (QLineEdit *field : {d.lineEdit_prefix, d.lineEdit_suffix}) {
        // Invalid is a stronger answer than Intermediate: the line edit then refuses the key
        // stroke, so such text cannot be typed at all.
        for (const char *bad : {"1a", " a", "a-b"}) {
            // validate takes the text and the position by non-const reference and may change them,
            // so it is given a local copy.
            QString t = bad;
            int pos = 0;
            EXPECT_EQ(field->validator()->validate(t, pos), QValidator::Invalid) << bad;
        }
        for (const char *good : {"_", "$", "a1", "col_2$"}) {
            QString t = good;
            int pos = 0;
            EXPECT_EQ(field->validator()->validate(t, pos), QValidator::Acceptable) << good;
        }
    }
}

// --- fills -----------------------------------------------------------------------------------------

TEST(SheetFill, NumpyOrderOfOperations)
{
    using V = std::vector<double>;
    auto lin = [](double a, double b, std::size_t n) {
        auto v = fill::linspace(a, b, n);
        return V(v.begin(), v.end());
    };
    auto lg = [](double a, double b, std::size_t n, double base) {
        auto v = fill::logspace(a, b, n, base);
        return V(v.begin(), v.end());
    };
    // Four points from 2 to 3.5 make three steps of 1.5 / 3 = 0.5, with both ends included.
    EXPECT_EQ(lin(2, 3.5, 4), (V{2, 2.5, 3, 3.5}));
    // One point leaves no interval to divide, so the start alone is returned; with no points the
    // result is empty.
    EXPECT_EQ(lin(2, 3, 1), V{2});
    EXPECT_EQ(lin(0, 1, 0), V{});
    // Compared for exact equality. The step (0.7 - 0.1) / 6 is computed first and then multiplied
    // by 3; another order of operations can differ in the last bit and fail here.
    EXPECT_EQ(lin(0.1, 0.7, 7)[3], 0.1 + 3 * ((0.7 - 0.1) / 6));
    EXPECT_EQ(lin(5, 5, 3), (V{5, 5, 5}));
    // The exponents are 0, 1.5 and 3, so the middle value is 10 to the power 1.5, about 31.62.
    EXPECT_EQ(lg(0, 3, 3, 10), (V{1, 31.622776601683793, 1000}));
    EXPECT_EQ(lg(1, 5, 5, 2), (V{2, 4, 8, 16, 32}));
    EXPECT_EQ(lg(0, 3, 3, 1), (V{1, 1, 1}));
    // The middle exponent is 1.5, and a negative base has no real power for it, so the cell is
    // NaN. The fill reports no error.
    EXPECT_TRUE(std::isnan(lg(0, 3, 3, -2)[1]));
    // Zero to the power -1 gives infinity, which is passed on as it is.
    EXPECT_EQ(lg(-1, 2, 2, 0)[0], INFINITY);

    // The last argument seeds the generator: two blocks made with 7 agree, while the columns
    // inside one block differ from each other.
    const auto a = fill::block(fill::Kind::Random, 0, 1, 1000, 3, 7);
    const auto b = fill::block(fill::Kind::Random, 0, 1, 1000, 3, 7);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(cells(a[0]), cells(b[0]));
    EXPECT_NE(cells(a[0]), cells(a[1]));
    // For a linear block the third argument is the step and not the end value: starting at 0 with
    // step 1, five rows run from 0 to 4, and the second column is filled just like the first.
    const auto shared = fill::block(fill::Kind::Linear, 0, 1, 5, 2);
    EXPECT_EQ(cells(shared[1]), (V{0, 1, 2, 3, 4}));
}

// Every row of the fill form stays 25 pixels high, however tall the dialog is made.
TEST(Rampform, RowsAreTwentyFivePixelsHighAtAnySize)
{
    Rampform d;
    // Far taller than the 140 pixels the form opens with, so there is spare height that a row
    // could wrongly take up.
    d.resize(292, 400);
    d.show();
    // Lets the layout react to the new size; the heights read before that could be old ones.
    QApplication::processEvents();
    const std::vector<QWidget *> rows{d.radioButton_line, d.radioButton_log, d.radioButton_rand, d.label,
                                      d.label_2,          d.fillstart,       d.fillstep,         d.buttonBox};
    for (QWidget *w : rows)
        EXPECT_EQ(w->height(), 25) << w->objectName().toStdString();
}

TEST(Rampform, FillsTheAskedBlock)
{
    Rampform d(nullptr, 3);
    auto cols = d.fillColumns(5, 2);
    ASSERT_EQ(cols.size(), 2u);
    // The dialog opens with a linear fill that starts at 0 and goes up by 1.
    EXPECT_EQ(cells(cols[0]), (std::vector<double>{0, 1, 2, 3, 4}));
    d.radioButton_log->setChecked(true);
    // In a logarithmic fill the start is the first exponent and the step is the base. With 1 and
    // 2, five rows give 2 to the powers 1 to 5, so the column begins with 2 and not with 1.
    d.fillstart->setValue(1);
    d.fillstep->setValue(2);
    EXPECT_EQ(cells(d.fillColumns(5, 1)[0]), (std::vector<double>{2, 4, 8, 16, 32}));
    EXPECT_EQ(cells(d.fillColumns(1, 1)[0]), std::vector<double>{2});
    // Asking for no rows still gives both columns, each empty, so callers can index them by column
    // number.
    EXPECT_EQ(d.fillColumns(0, 2)[1].size(), 0);
    // The box cuts the value off at its lower limit instead of refusing it.
    d.fillstart->setValue(-1e30);
    EXPECT_EQ(d.fillstart->value(), -999999999999999.0);
    // The box keeps two decimals, so 1.234 becomes 1.23 and finer steps cannot be entered.
    d.fillstep->setValue(1.234);
    EXPECT_EQ(d.fillstep->value(), 1.23);
    d.radioButton_rand->setChecked(true);
    const auto r = d.fillColumns(100, 2);
    EXPECT_NE(cells(r[0]), cells(r[1]));
    // Asking the same dialog again gives the same random numbers, although the two columns of one
    // fill differ.
    EXPECT_EQ(cells(r[0]), cells(d.fillColumns(100, 2)[0]));
    // Cancelling gives no columns, in contrast to a fill with zero rows, which gives empty ones.
    QTimer::singleShot(0, &d, &QDialog::reject);
    EXPECT_FALSE(d.getValue(3, 1));
}

// --- sheet generation --------------------------------------------------------------------------------

TEST(Synthsheetform, RecordsBySource)
{
    Synthsheetform d(nullptr, 11);
    EXPECT_EQ(d.spinBox_rows->value(), 1000);
    EXPECT_EQ(d.spinBox_cols->value(), 10);
    EXPECT_FALSE(d.radioButton_3->isEnabled());
    EXPECT_EQ(d.tabWidget->currentIndex(), 0);
    SynthResult r = d.getparm();
    EXPECT_EQ(r.mode, QStringLiteral("generation"));
    ASSERT_TRUE(r.data);
    EXPECT_EQ(r.data->shape(), (std::pair<qsizetype, qsizetype>{1000, 10}));
    // Mean and spread are taken over the whole table of 10000 values, since a single column of
    // 1000 would scatter more.
    double sum = 0, sq = 0;
    for (qsizetype c = 0; c < 10; ++c)
        for (double v : r.data->column(c).doubles()) {
            sum += v;
            sq += v * v;
        }
    // For 10000 draws from a standard normal distribution the mean has a standard error of 1 / 100
    // = 0.01 and the standard deviation one of about 0.007. The limits of 0.04 and 0.03 are about
    // four times as wide, so ordinary scatter stays inside them.
    const double mean = sum / 1e4, sd = std::sqrt(sq / 1e4 - mean * mean);
    EXPECT_LT(std::abs(mean), 0.04);
    EXPECT_LT(std::abs(sd - 1), 0.03);
    // A repeated call returns the same random table, so reading the parameters twice does not
    // change the data.
    EXPECT_EQ(cells(d.getparm().data->column(3)), cells(r.data->column(3)));

    d.radioButton_line->setChecked(true);
    d.fillstart->setValue(2);
    d.fillstep->setValue(0.5);
    d.spinBox_rows->setValue(4);
    // Start 2 with step 0.5 over four rows. The last column is looked at because the fill is
    // repeated across the whole width.
    EXPECT_EQ(cells(d.getparm().data->column(9)), (std::vector<double>{2, 2.5, 3, 3.5}));
    // For an empty sheet the result carries the wanted size in rows and cols, which the caller has
    // to use.
    d.radioButton_empty->setChecked(true);
    r = d.getparm();
    EXPECT_EQ(r.mode, QStringLiteral("empty"));
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(r.cols, 10);

    // The source buttons choose the page: button 2 shows page 1 and button 4 shows page 3. The
    // disabled button 3 is passed over.
    d.radioButton_2->click();
    EXPECT_EQ(d.tabWidget->currentIndex(), 1);
    d.radioButton_4->click();
    EXPECT_EQ(d.tabWidget->currentIndex(), 3);
    EXPECT_EQ(d.comboBox_buildin->itemText(0), QStringLiteral("clusterdata"));
    // The shape is that of the chosen table. The row and column boxes still read 4 and 10 and have
    // no influence on this source.
    EXPECT_EQ(d.getparm().data->shape(), (std::pair<qsizetype, qsizetype>{500, 12}));
    d.radioButton_2->click();
    d.comboBox_galleryset->setCurrentText("histogram");
    r = d.getparm();
    EXPECT_EQ(r.mode, QStringLiteral("buildin"));
    // Remembered before the write below. If the dialog handed out its stored table without
    // copying, the second getparm would return 99.
    const double before = r.data->column(0).doubles()[0];
    r.data->column(0).mutableDoubles()[0] = 99;  // the caller's copy, not the stored table
    EXPECT_EQ(d.getparm().data->column(0).doubles()[0], before);
    d.radioButton_1->click();
    EXPECT_EQ(d.tabWidget->currentIndex(), 0);
}

// The source pages' tab bar is hidden and holds no stop: Tab from the first field goes on into the
// page shown and to OK.
TEST(Synthsheetform, TabGoesFromTheFirstFieldIntoThePageAndOnToOk)
{
    Synthsheetform d;
    const QWidgetList seen = tabFromTheFirstField(&d);
    EXPECT_TRUE(anyWithin(seen, d.tabWidget->currentWidget())) << walkedNames(seen);
    EXPECT_TRUE(seen.contains(d.buttonBox->button(QDialogButtonBox::Ok))) << walkedNames(seen);
}

TEST(Synthsheetform, RefusesWhatCannotBeHeld)
{
    Synthsheetform d;
    // Together with ten columns this asks for 10 billion cells, or 80 GB as doubles, so the dialog
    // has to refuse before it tries to allocate them.
    d.spinBox_rows->setValue(1000000000);
    d.spinBox_cols->setValue(10);
    EXPECT_TRUE(refusal(d).contains("Rows x Cols"));
    EXPECT_EQ(d.spinBox_cols->minimum(), 0);
    // The same dialog is used again: after a refusal the user can correct the size and go on.
    d.spinBox_rows->setValue(10);
    EXPECT_TRUE(accepts(d));
}

// --- statistics ----------------------------------------------------------------------------------------

TEST(SheetStats, KernelsOnOneColumn)
{
    // Missing values follow two rules in the table below. Mean, variance and standard deviation
    // leave them out, so 1, NaN, 3 gives 2, 1 and 1. Range, median and percentile turn NaN as soon
    // as one value is missing. A mean of nothing but missing values is NaN as well.
    const double nan = NAN;
    // q is given in percent from 0 to 100 and matters for the percentile alone; the other rows
    // just pass 0.
    struct Case {
        Statistic kind;
        double q;
        std::vector<double> values;
        double expect;
    };
    // Variance divides by n: the squares for 1 to 4 add up to 5, and 5 / 4 = 1.25. Percentiles
    // interpolate between the sorted values: 25 percent of 1 to 4 lies at position 0.25 * 3 =
    // 0.75, which gives 1.75. A q of 0.5 means half a percent, not the median: position 0.015, so
    // 1.015. For 30 percent of 1 to 5 the position is 1.2 and the value 2.2.
    const std::vector<Case> cases = {
        {Statistic::Ptp, 0, {1, 2, 3, 4}, 3},
        {Statistic::Median, 0, {4, 1, 3, 2}, 2.5},
        {Statistic::Median, 0, {3, 1, 2}, 2},
        {Statistic::Mean, 0, {1, 2, 3, 4}, 2.5},
        {Statistic::Var, 0, {1, 2, 3, 4}, 1.25},
        {Statistic::Std, 0, {1, 2, 3, 4}, 1.118033988749895},
        {Statistic::Percentile, 25, {4, 3, 2, 1}, 1.75},
        {Statistic::Percentile, 0.5, {1, 2, 3, 4}, 1.015},
        {Statistic::Percentile, 100, {2, 4, 1, 3}, 4},
        {Statistic::Percentile, 0, {2, 4, 1, 3}, 1},
        {Statistic::Percentile, 30, {5, 1, 4, 2, 3}, 2.2},
        {Statistic::Mean, 0, {1, nan, 3}, 2},
        {Statistic::Var, 0, {1, nan, 3}, 1},
        {Statistic::Std, 0, {1, nan, 3}, 1},
        {Statistic::Ptp, 0, {1, nan, 3}, nan},
        {Statistic::Median, 0, {1, nan, 3}, nan},
        {Statistic::Percentile, 50, {1, nan, 3}, nan},
        {Statistic::Mean, 0, {nan, nan}, nan},
    };
    for (const Case &c : cases) {
        const std::vector<double> v = c.values;
        const Frame f({Column::fromDoubles(std::span<const double>(v))}, QVariantList{"A"});
        const StatResult r = computeStatistic(f, c.kind, 0, c.q);
        ASSERT_EQ(r.values.size(), 1u);
        // NaN is not equal to itself, so an expected NaN needs its own check.
        if (std::isnan(c.expect))
            EXPECT_TRUE(std::isnan(r.values[0])) << int(c.kind);
        else
            EXPECT_DOUBLE_EQ(r.values[0], c.expect) << int(c.kind) << " q " << c.q;
    }
}

TEST(SheetStats, AxesAndKeys)
{
    std::vector<std::vector<double>> cols(4, std::vector<double>(100));
    // Row r of column c holds r * (c + 1), so the columns are 0 to 99 and two, three and four
    // times that, and the expected values can be worked out by hand.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 100; ++r)
            cols[c][r] = r * (c + 1);
    const Frame f = numbers({cols[0], cols[1], cols[2], cols[3]});
    // With q at 50 the percentile is the median, and for evenly spaced values the mean is the same
    // number, so one set of expected values serves the three statistics.
    for (Statistic kind : {Statistic::Mean, Statistic::Median, Statistic::Percentile}) {
        const StatResult a0 = computeStatistic(f, kind, 0, 50);
        // the median and the percentile are keyed by position, the others by column key
        EXPECT_EQ(a0.keys,
                  kind == Statistic::Mean ? (QStringList{"A", "B", "C", "D"}) : (QStringList{"0", "1", "2", "3"}));
        // The second column runs from 0 to 198 in steps of 2, so its middle is 99.
        EXPECT_DOUBLE_EQ(a0.values[1], 99.0);
        // Axis 1 gives one value for each row instead of one for each column.
        const StatResult a1 = computeStatistic(f, kind, 1, 50);
        ASSERT_EQ(a1.values.size(), 100u);
        EXPECT_DOUBLE_EQ(a1.values[2], 5.0);  // 2, 4, 6, 8
        // Without an axis the whole frame is reduced to a single value.
        EXPECT_EQ(computeStatistic(f, kind, std::nullopt, 50).values.size(), 1u);
    }
    const Frame text({Column::fromStrings({"a"})}, QVariantList{"T"});
    // A text column raises an error and is not skipped. The statistics dialog turns this into a
    // refusal, as the end of the SimpleEval test shows.
    EXPECT_THROW(computeStatistic(text, Statistic::Mean, 0), TypeError);
    const Frame ints({Column::fromInt64(std::vector<int64_t>{1, 2, 3, 4})}, QVariantList{"I"});
    EXPECT_DOUBLE_EQ(computeStatistic(ints, Statistic::Std, 0).values[0], 1.118033988749895);
}

TEST(SimpleEval, RowsFollowTheFormula)
{
    SimpleEval d(numbers({{1, 2, 3, 4}}));
    EXPECT_TRUE(d.findChild<QDialogButtonBox *>("buttonBox")->centerButtons());
    for (const char *row : {"label1", "axis", "axiscombox"}) {
        auto *w = d.findChild<QWidget *>(row);
        ASSERT_TRUE(w) << row;
        EXPECT_EQ(w->minimumHeight(), 25) << row;
        EXPECT_EQ(w->maximumHeight(), 25) << row;
    }
    EXPECT_EQ(d.formula->maximumHeight(), 25);
    ASSERT_EQ(d.formula->count(), 6);
    EXPECT_EQ(d.formula->itemText(0), QStringLiteral("peakTopeakValue"));
    EXPECT_EQ(d.formula->itemText(4), QStringLiteral("standarddeviation"));
    EXPECT_EQ(d.form->rowCount(), 1);
    auto *axis = d.findChild<QComboBox *>("axiscombox");
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->itemText(2), QStringLiteral("None"));
    d.formula->setCurrentIndex(1);
    // Entry 1 is the percentile, the formula that needs a q, so the form grows by a second row for
    // it.
    EXPECT_EQ(d.form->rowCount(), 2);
    auto *q = d.findChild<QLineEdit *>("qlineedit");
    ASSERT_TRUE(q);
    const auto *v = qobject_cast<const QDoubleValidator *>(q->validator());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->bottom(), 0.0);
    EXPECT_EQ(v->top(), 1.0);
    EXPECT_EQ(v->decimals(), 2);
    // The notation matters. In scientific notation a number above the top of 1 counts as
    // unfinished and not as invalid, so 25 can still be typed as a percentage. Too many decimals
    // are invalid, so the third one never reaches the field.
    EXPECT_EQ(v->notation(), QDoubleValidator::ScientificNotation);
    EXPECT_FALSE(refusal(d).isEmpty());  // q left empty
    // a percentage can still be typed, as can a fraction; a third decimal cannot
    q->setFocus();
    QTest::keyClicks(q, "0.125");
    EXPECT_EQ(q->text(), QStringLiteral("0.12"));
    q->clear();
    QTest::keyClicks(q, "25");
    EXPECT_EQ(q->text(), QStringLiteral("25"));
    StatResult r = d.compute();
    // The q that was typed becomes part of the result's name. Its value is 1.75, the 25th
    // percentile of 1 to 4, so the number is read as a percentage.
    EXPECT_EQ(r.name, QStringLiteral("percentile_25"));
    EXPECT_DOUBLE_EQ(r.values[0], 1.75);
    EXPECT_EQ(d.getparm().value("axis").toInt(), 0);
    d.findChild<QComboBox *>("axiscombox")->setCurrentIndex(2);
    // The third axis entry is stored as None in the record and not as the text shown in the box.
    EXPECT_TRUE(isNone(d.getparm().value("axis")));
    d.formula->setCurrentIndex(5);
    EXPECT_EQ(d.compute().name, QStringLiteral("variance"));
    // After a change of formula the widgets are looked up by name again instead of through the
    // older pointers q and axis. Going to another formula and back leaves an empty q and the first
    // axis, so earlier entries are not kept.
    d.formula->setCurrentIndex(1);
    EXPECT_TRUE(d.findChild<QLineEdit *>("qlineedit")->text().isEmpty());
    EXPECT_EQ(d.findChild<QComboBox *>("axiscombox")->currentIndex(), 0);
    QTimer::singleShot(0, &d, &QDialog::reject);
    EXPECT_FALSE(d.getvalue());

    // the validator outlives the dialogs that use it
    QValidator *shared = SimpleEval::qValidator();
    {
        // Built and destroyed inside its own block, so that the next call asks for the validator
        // after a dialog that used it is gone.
        SimpleEval other(numbers({{1}}));
    }
    EXPECT_EQ(SimpleEval::qValidator(), shared);

    SimpleEval textual(Frame({Column::fromStrings({"a", "b"})}, QVariantList{"T"}));
    // The frame has a text column, so the calculation cannot be done. The dialog stays open and
    // its warning names the column.
    EXPECT_TRUE(refusal(textual).contains("T"));
}

// --- normalisation, grouping ------------------------------------------------------------------------------

TEST(DataNorm, ScopeButtonsFollowTheMethod)
{
    DataNorm d;
    // The answer is the method followed by the scope, either "col" or "all".
    EXPECT_EQ(d.getparm(), (QStringList{"Z-Score", "col"}));
    d.comboBox->setCurrentIndex(2);
    EXPECT_FALSE(d.radioButton->isEnabled());
    EXPECT_FALSE(d.radioButton_2->isEnabled());
    // The sigmoid has no choice of scope, so both buttons are off, but the answer keeps its two
    // entries and still says "col".
    EXPECT_EQ(d.getparm(), (QStringList{"Sigmoid", "col"}));
    d.comboBox->setCurrentIndex(1);
    EXPECT_TRUE(d.radioButton->isEnabled());
    d.radioButton->setChecked(true);
    EXPECT_EQ(d.getparm(), (QStringList{"Min-Max", "all"}));
}

TEST(MarkvchainInput, CutValues)
{
    // values and accepted are separate because text can be read as numbers and still be refused.
    // Without values, the text could not be read as a list of numbers.
    struct Case {
        const char *text;
        std::optional<QList<double>> values;
        bool accepted;
        bool german = false;
    };
    // A comma at the end still gives the number before it, but OK refuses it, and so it does two
    // equal cuts. "3,-" cannot be read at all. On a German system "1,5" means the two cuts 1 and
    // 5, not one and a half.
    const std::vector<Case> cases = {
        {"0.5,-1,2", QList<double>{0.5, -1.0, 2.0}, true},
        {"+3,4.25", QList<double>{3.0, 4.25}, true},
        {"3,", QList<double>{3.0}, false},
        {"", QList<double>{}, true},  // as it opens: taken, and the sheet does nothing
        {"3,-", std::nullopt, false},
        {"1,1", QList<double>{1.0, 1.0}, false},
        // on a decimal-comma system the dot still marks the decimals and the comma parts the cuts
        {"0.5,-1,2", QList<double>{0.5, -1.0, 2.0}, true, true},
        {"1,5", QList<double>{1.0, 5.0}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.german ? " (de_DE)" : ""));
        // Declared before the dialog, so the locale is in place when the dialog is built and is
        // given up only after the dialog is gone. Each row starts without it.
        std::optional<tvn::testing::GermanSystem> german;
        if (c.german) {
            german.emplace();
            if (!german->active()) {
                std::fprintf(stderr, "no de_DE locale on this system: row skipped\n");
                continue;
            }
        }
        MarkvchainInput d(nullptr, {"a", "b"});
        d.show();
        d.activateWindow();
        // A widget gets the keyboard focus only in an active window, so the test waits for that
        // before it sets the focus and types.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.lineEdit->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), d.lineEdit);
        // Typed key by key instead of set, so each character has to pass the field's validator on
        // the way. The next line checks that none was swallowed.
        QTest::keyClicks(QApplication::focusWidget(), c.text);
        EXPECT_EQ(d.lineEdit->text(), c.text);
        EXPECT_EQ(d.cutValues(), c.values);
        // The first part of the answer is the position of the chosen column, here 0, and it is
        // empty when the cut values cannot be read.
        EXPECT_EQ(d.getparm().first, c.values ? std::optional<int>(0) : std::nullopt);
        if (c.accepted)
            EXPECT_TRUE(accepts(d));
        else
            EXPECT_FALSE(refusal(d).isEmpty());
    }
    MarkvchainInput none(nullptr, {});
    none.lineEdit->setText("1,2");
    // Without columns the position is -1 although the cuts are valid, and OK refuses with a
    // message that names the column box.
    EXPECT_EQ(none.getparm().first, -1);
    EXPECT_TRUE(refusal(none).contains("Rf Columns"));
    QTimer::singleShot(0, &none, &QDialog::reject);
    EXPECT_FALSE(none.getValue().first);
}

// --- merge ------------------------------------------------------------------------------------------------

class JoinformTest : public ::testing::Test {
protected:
    // The first list of a sheet holds headers, the second names. The names hold two traps on
    // purpose: "t" occurs twice in S1, and a column of S2 is called "None", just like the entry
    // the pickers add themselves.
    std::map<QString, SheetColumns> info = {{"S1", {{"A", "B", "C"}, {"t", "x", "t"}}},
                                            {"S2", {{"A", "B"}, {"t", "None"}}}};
};

TEST_F(JoinformTest, OpeningRecord)
{
    // the record holds values, not shown texts: the same under the Chinese interface
    tvn::testing::inEnglishAndChinese([this] {
        Joinform d(nullptr, {"S1", "S2"}, info);
        // both sides start on the first sheet: OK takes it, and nothing comes back to merge
        EXPECT_EQ(d.comboBox_left->currentText(), QStringLiteral("S1"));
        EXPECT_EQ(d.comboBox_right->currentText(), QStringLiteral("S1"));
        // getValue blocks until the dialog closes, so the click on OK is queued first and runs
        // inside the dialog's own event loop.
        QTimer::singleShot(0, &d, [&d] {
            QTest::mouseClick(d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        EXPECT_EQ(d.getValue(), std::nullopt);
        // An empty answer does not mean that the user cancelled. The result of the dialog is what
        // tells the two apart.
        EXPECT_EQ(d.result(), QDialog::Accepted);
        d.show();
        d.activateWindow();
        // The ASSERT lines leave just this lambda when they fail, and that works because the
        // lambda returns nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.comboBox_right->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), d.comboBox_right);
        // The choice is made with a key as a user would do it; from then on the record pairs S1
        // with S2.
        QTest::keyClick(d.comboBox_right, Qt::Key_Down);
        EXPECT_EQ(d.comboBox_right->currentText(), QStringLiteral("S2"));
        const Dict p = d.getparm();
        EXPECT_EQ(keysOf(p), (QStringList{"left", "right", "colindex", "how", "on", "left_on", "right_on", "left_index",
                                          "right_index", "sort", "indicator", "suffixes"}));
        EXPECT_EQ(p.value("colindex").toString(), QStringLiteral("Header"));
        EXPECT_EQ(p.value("how").toString(), QStringLiteral("inner"));
        // The three key pickers open with their "None" entry checked, which the record holds as a
        // real None and not as that word.
        for (const char *k : {"on", "left_on", "right_on"})
            EXPECT_TRUE(isNone(p.value(k))) << k;
        // The suffixes follow the names of the two chosen sheets.
        EXPECT_EQ(texts(p.value("suffixes")), (QStringList{"S1", "S2"}));
        EXPECT_TRUE(accepts(d));
    });
}

TEST_F(JoinformTest, KeyPickers)
{
    Joinform d(nullptr, {"S1", "S2"}, info);
    // Choosing S2 on the right refills the pickers, so this has to come before the entries are
    // read.
    d.comboBox_right->setCurrentIndex(1);
    auto entries = [](const CheckList *c) {
        QStringList out;
        for (int r = 0; r < c->entryCount(); ++r)
            out << c->list()->item(r)->text();
        return out;
    };
    // The shared picker offers the columns that both sheets have; C exists in S1 alone and is
    // missing. Row 0 is the added "None", so the first column is at row 1.
    EXPECT_EQ(entries(d.combox_on), (QStringList{"None", "A", "B"}));
    EXPECT_EQ(entries(d.combox_lefton), (QStringList{"None", "A", "B", "C"}));
    EXPECT_EQ(entries(d.combox_righton), (QStringList{"None", "A", "B"}));
    EXPECT_TRUE(d.combox_lefton->isEnabled());

    // nothing checked in the on picker: an empty list, and the disabled side pickers are not read
    // even where they hold keys
    d.combox_lefton->setChecked(0, false);
    d.combox_lefton->setChecked(1, true);
    // Taking the check from "None" makes the shared picker the one that counts, even with no key
    // chosen in it, and the side pickers are switched off.
    d.combox_on->setChecked(0, false);
    EXPECT_FALSE(d.combox_lefton->isEnabled());
    const Dict nothing = d.getparm();
    // The type is checked because an empty list and None would both look empty otherwise, and they
    // say different things: no key chosen yet, or this picker not in use.
    ASSERT_EQ(nothing.value("on").typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(nothing.value("on").toList().isEmpty());
    EXPECT_TRUE(isNone(nothing.value("left_on")));
    EXPECT_TRUE(isNone(nothing.value("right_on")));
    d.combox_lefton->setChecked(1, false);
    d.combox_lefton->setChecked(0, true);
    // Row 2 is "B", as row 0 is the added entry.
    d.combox_on->setChecked(2, true);
    Dict p = d.getparm();
    EXPECT_EQ(texts(p.value("on")), QStringList{"B"});
    EXPECT_TRUE(isNone(p.value("left_on")));

    // Checking "None" again hands the choice back to the side pickers, although "B" was checked
    // just before.
    d.combox_on->setChecked(0, true);
    EXPECT_TRUE(d.combox_righton->isEnabled());
    d.combox_lefton->setChecked(0, false);
    // The two sides may use different columns: C of the left sheet is matched with A of the right
    // one.
    d.combox_lefton->setChecked(3, true);
    d.combox_righton->setChecked(0, false);
    d.combox_righton->setChecked(1, true);
    p = d.getparm();
    EXPECT_TRUE(isNone(p.value("on")));
    EXPECT_EQ(texts(p.value("left_on")), QStringList{"C"});
    EXPECT_EQ(texts(p.value("right_on")), QStringList{"A"});
    EXPECT_TRUE(accepts(d));
    // "None" is checked again on the right while the left still names C, so the sides no longer
    // fit together and the dialog refuses.
    d.combox_righton->setChecked(0, true);
    EXPECT_TRUE(refusal(d).contains("left_on"));

    // names: repeated names stay in the side pickers; a column called "None" is a key like any other
    d.radioButton_2->setChecked(true);
    EXPECT_EQ(entries(d.combox_lefton), (QStringList{"None", "t", "x", "t"}));
    EXPECT_EQ(entries(d.combox_on), (QStringList{"None", "t"}));
    EXPECT_EQ(entries(d.combox_righton), (QStringList{"None", "t", "None"}));
    // The selection does not survive the switch: the pickers start again with their own "None"
    // entry.
    EXPECT_EQ(d.combox_righton->get_selected(), QStringList{"None"});
    // Rows 0 and 2 show the same word. Row 0 means no key and row 2 is the column of that name, so
    // the dialog has to go by the row and not by the text.
    d.combox_righton->setChecked(0, false);
    d.combox_righton->setChecked(2, true);
    d.combox_lefton->setChecked(0, false);
    d.combox_lefton->setChecked(1, true);
    EXPECT_EQ(texts(d.getparm().value("right_on")), QStringList{"None"});
    EXPECT_EQ(d.getparm().value("colindex").toString(), QStringLiteral("Name"));
    // Going back to headers resets the pickers in the same way.
    d.radioButton->setChecked(true);
    EXPECT_EQ(d.combox_lefton->get_selected(), QStringList{"None"});
}

// --- concatenate --------------------------------------------------------------------------------------------

TEST(Stackform, RecordAndKeys)
{
    Stackform d(nullptr, {"S1", "S2", "S3"});
    // The message for one sheet is also the one shown when no sheet is checked.
    EXPECT_TRUE(refusal(d).contains(QString::fromUtf8("Only one sheet is selected\uFF01")));
    d.sheetpicker->setChecked(2, true);
    EXPECT_FALSE(refusal(d).isEmpty());
    // S3 was checked before S1, but the record lists S1 first: the order is that of the sheets in
    // the picker.
    d.sheetpicker->setChecked(0, true);
    Dict p = d.getparm();
    EXPECT_EQ(keysOf(p), (QStringList{"sheetlist", "colindex", "ignore_index", "axis", "join", "keys"}));
    EXPECT_EQ(texts(p.value("sheetlist")), (QStringList{"S1", "S3"}));
    EXPECT_EQ(p.value("colindex").toString(), QStringLiteral("Header"));
    // The axis is stored as a number, although it is chosen from a box of texts.
    EXPECT_EQ(p.value("axis").typeId(), QMetaType::Int);
    EXPECT_EQ(p.value("join").toString(), QStringLiteral("outer"));
    EXPECT_FALSE(p.value("ignore_index").toBool());
    d.lineEdit_keys->setText("p,q");
    // The keys typed above are ignored as long as the box in front of them is not checked.
    EXPECT_TRUE(isNone(d.getparm().value("keys")));
    d.checkBox_keys->setChecked(true);  // from code: the field stays off
    EXPECT_FALSE(d.lineEdit_keys->isEnabled());
    d.checkBox_keys->setChecked(false);
    // click() sends the clicked signal, which setChecked() does not, so the field is enabled by
    // the user's action alone. The box was cleared on the line before so that this click turns it
    // on.
    d.checkBox_keys->click();
    EXPECT_TRUE(d.lineEdit_keys->isEnabled());
    EXPECT_EQ(texts(d.getparm().value("keys")), (QStringList{"p", "q"}));
    EXPECT_TRUE(accepts(d));
    // "k," typed for two sheets: the key and an empty one
    d.lineEdit_keys->clear();
    d.lineEdit_keys->setFocus();
    QTest::keyClicks(d.lineEdit_keys, "k,");
    EXPECT_TRUE(accepts(d));
    EXPECT_EQ(texts(d.getparm().value("keys")), (QStringList{"k", ""}));
    // two keys for three sheets: OK takes it, with the sheet names as keys
    d.sheetpicker->setChecked(1, true);
    EXPECT_TRUE(accepts(d));
    EXPECT_EQ(texts(d.getparm().value("keys")), (QStringList{"S1", "S2", "S3"}));
    d.lineEdit_keys->clear();
    // With the box checked and the field empty the sheet names are used as well.
    EXPECT_EQ(texts(d.getparm().value("keys")), (QStringList{"S1", "S2", "S3"}));
    d.radioButton_2->setChecked(true);
    EXPECT_EQ(d.getparm().value("colindex").toString(), QStringLiteral("Name"));
    // Invalid means that the field does not let these characters be typed, so keys cannot start
    // with them.
    for (const char *bad : {"_", "-", " "}) {
        QString t = bad;
        int pos = 0;
        EXPECT_EQ(d.lineEdit_keys->validator()->validate(t, pos), QValidator::Invalid) << bad;
    }
}

// Under Chinese the concatenate and find-and-replace dialogs refuse in Chinese, the box titled with
// the "Warning" of their own context; the merge dialog's refusal has no entries and stays English.
TEST(Stackform, RefusalsUnderChineseAreInTheDialogsOwnContext)
{
    // Does what refusal() does but returns the title along with the text, since both are to be
    // translated. The strings are copied before the boxes are deleted, and a dialog without a
    // warning gives an empty list.
    const auto box = [](QDialog &dialog) {
        dialog.show();
        dialog.accept();
        const auto boxes = dialog.findChildren<QMessageBox *>(QStringLiteral("sheetDialogWarning"));
        const QStringList seen =
            boxes.isEmpty() ? QStringList() : QStringList{boxes.last()->windowTitle(), boxes.last()->text()};
        qDeleteAll(dialog.findChildren<QMessageBox *>());
        dialog.hide();
        return seen;
    };
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    Stackform stack(nullptr, {"S1", "S2"});
    SeekswapformDialog seek(nullptr, {"A", "B"}, {"int64", "bool"});
    // Picked columns with none checked: the shortest way to a refusal in the find dialog.
    seek.comboBox_range->setCurrentIndex(1);
    Joinform join(nullptr, {}, {});
    // The warnings are made when accept() runs, so the three refusals have to happen while the
    // translator is installed.
    const QStringList stackSays = box(stack), seekSays = box(seek), joinSays = box(join);
    QCoreApplication::removeTranslator(&zh);
    EXPECT_EQ(stackSays, (QStringList{QString::fromUtf8("警告"), QString::fromUtf8("只选择了一个工作表！")}));
    EXPECT_EQ(seekSays, (QStringList{QString::fromUtf8("警告"), QString::fromUtf8("没有符合条件的列！")}));
    EXPECT_EQ(joinSays, (QStringList{"Warning", "There is no sheet to merge."}));
}

// The concatenate form as the user meets it: every row and the buttons are 25 pixels high at any
// height the dialog takes, the buttons sit on the bottom edge, and the focus walks the fields in
// the form's own order, the sheet picker last (the two radio buttons are one Tab stop, as Qt has
// exclusive buttons).
TEST(Stackform, RowsOfTwentyFivePixelsAndTheFormsTabOrder)
{
    Stackform d(nullptr, {"S1", "S2"});
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // These are the least and the greatest height that the dialog allows.
    for (const int height : {150, 210}) {
        d.resize(600, height);
        // The layout acts on a resize through the event loop, so the events are handled before the
        // heights are read.
        QCoreApplication::processEvents();
        for (QWidget *w : std::initializer_list<QWidget *>{
                 d.label, d.label_2, d.label_3, d.label_4, d.label_5, d.radioButton, d.radioButton_2, d.comboBox_axis,
                 d.comboBox_join, d.checkBox_keys, d.lineEdit_keys, d.checkBox_ignorindex, d.buttonBox, d.sheetpicker})
            EXPECT_EQ(w->height(), 25) << w->objectName().toStdString() << " at " << height;
    }
    // at its least height the dialog holds its rows and the buttons close to its bottom edge
    d.resize(600, 150);
    QCoreApplication::processEvents();
    // A Qt rectangle's bottom is its top plus its height minus 1, so in a dialog 150 pixels high
    // the lowest row of pixels is 149.
    EXPECT_EQ(d.buttonBox->geometry().bottom(), d.height() - 1);
    QStringList chain;
    // The focus chain is a ring that leads back to the dialog, which ends the loop. Only direct
    // children that take the focus are kept, so the buttons inside the button box and the parts
    // inside the picker do not appear.
    for (QWidget *w = d.nextInFocusChain(); w != &d; w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus && w->parentWidget() == &d)
            chain << w->objectName();
    EXPECT_EQ(chain, (QStringList{"radioButton_2", "comboBox_axis", "radioButton", "comboBox_join", "checkBox_keys",
                                  "lineEdit_keys", "checkBox_ignorindex", "sheetpicker"}));
}

// --- pivot, unpivot ---------------------------------------------------------------------------------------

TEST(PivotDialog, ListsBecomeTheRecord)
{
    PivotDialog d(nullptr, {"t", "k", "x"});
    EXPECT_EQ(d.rawcol->count(), 3);
    EXPECT_TRUE(d.findChild<QDialogButtonBox *>("buttonBox")->centerButtons());
    EXPECT_EQ(d.comboBox_aggfunc->currentText(), QStringLiteral("sum"));
    // empty lists go to the pivot as they are: OK checks nothing
    const Dict empty = d.getparm();
    for (const char *k : {"index", "columns", "values"})
        EXPECT_TRUE(empty.value(k).toList().isEmpty()) << k;
    EXPECT_TRUE(accepts(d));
    // takeItem removes the entry from its list and hands it to the caller, and addItem gives it to
    // the new list. Adding it without taking it first would leave it owned by two lists.
    d.pivotindex->addItem(d.rawcol->takeItem(1));
    EXPECT_TRUE(accepts(d));
    // With "k" gone, row 1 is now "x".
    d.pivotvalue->addItem(d.rawcol->takeItem(1));
    d.comboBox_aggfunc->setCurrentText("count");
    const Dict p = d.getparm();
    EXPECT_EQ(keysOf(p), (QStringList{"index", "columns", "values", "aggfunc"}));
    EXPECT_EQ(texts(p.value("index")), QStringList{"k"});
    EXPECT_TRUE(p.value("columns").toList().isEmpty());
    EXPECT_EQ(texts(p.value("values")), QStringList{"x"});
    EXPECT_EQ(p.value("aggfunc").toString(), QStringLiteral("count"));
    // Only "t" is left, which the record does not mention: columns that were not assigned are
    // simply left out.
    EXPECT_EQ(d.rawcol->count(), 1);
    EXPECT_TRUE(accepts(d));

    // The name "b" occurs twice, so both entries can be moved on their own.
    UnPivotDialog u(nullptr, {"a", "b", "b"});
    // the column lists only give names: neither the list nor its viewport takes a drop, while the
    // target lists do
    for (QListWidget *source : {d.rawcol, u.rawcol}) {
        EXPECT_EQ(source->dragDropMode(), QAbstractItemView::DragOnly);
        EXPECT_FALSE(source->acceptDrops());
        EXPECT_FALSE(source->viewport()->acceptDrops());
    }
    for (QListWidget *target : {d.pivotindex, d.pivotcol, d.pivotvalue, u.idvars, u.valuevars}) {
        EXPECT_EQ(target->dragDropMode(), QAbstractItemView::DragDrop) << target->objectName().toStdString();
        EXPECT_TRUE(target->viewport()->acceptDrops());
    }
    EXPECT_TRUE(texts(u.getparm().value("id_vars")).isEmpty());
    // An empty list of value columns is recorded as None, unlike the pivot dialog's lists, which
    // stay lists when they are empty.
    EXPECT_TRUE(isNone(u.getparm().value("value_vars")));
    // The last "b" is moved first and "a" second. The record follows the order in the target list,
    // not the order of the columns.
    u.valuevars->addItem(u.rawcol->takeItem(2));
    u.valuevars->addItem(u.rawcol->takeItem(0));
    EXPECT_EQ(texts(u.getparm().value("value_vars")), (QStringList{"b", "a"}));
}

#include "test_sheetdialogs.moc"
