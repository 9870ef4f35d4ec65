// The earlier axes editor on the shared axes form: a flat record of 100 keys shown in the form
// and read back; the locator and formatter choices that enable their parameter fields; the grid
// style table; apply-to-all; writes that stop at the first bad key; and the earlier figure
// editor's form.
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chart/earlyaxes.h"
#include "chart/earlyfigform.h"
#include "markingtranslator.h"

using namespace tvn;
using tvn::chart::flatruler::AxesEdit;
using tvn::chart::flatruler::recordKeys;

namespace {

// Returns the texts in row order, so comparing the result with a literal list checks the order of
// the entries as well as their presence. An empty box gives an empty list.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Keeps the Dict's own iteration order instead of sorting, so comparing two results checks key
// order too. A later test expects {"numticks", "base"}, which is not alphabetical.
QStringList keysOf(const Dict &d)
{
    QStringList out;
    for (auto it = d.begin(); it != d.end(); ++it)
        out << it.key();
    return out;
}

// The first key whose values differ (Python equality), for a readable failure.
QString difference(const Dict &a, const Dict &b)
{
    // Walks a in its own order and stops at the first key that b lacks or holds with another
    // value. The returned text starts with the key, and one test cuts the key off the front to see
    // where two records first part.
    for (auto it = a.begin(); it != a.end(); ++it)
        if (!b.contains(it.key()) || !pyEqual(it.value(), b.value(it.key())))
            return it.key() + ": " + pyRepr(it.value()) + " vs " + pyRepr(b.value(it.key()));
    // Shared keys were compared above, so this pass looks just for keys that a lacks. Without it a
    // record with extra keys would count as equal.
    for (auto it = b.begin(); it != b.end(); ++it)
        if (!a.contains(it.key()))
            return it.key() + " only in the second";
    // An empty string means the two records agree, which is why callers compare the result with
    // QString() or "".
    return {};
}

// Builds the small parameter dictionaries of locators and formatters in the order written. Callers
// turn the result into a QVariant with toVariant() when it becomes one value inside a larger
// record.
Dict argsOf(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    Dict d;
    for (const auto &[k, v] : entries)
        d.insert(QString::fromLatin1(k), v);
    return d;
}

// What a new editor reads: the record every case below starts from.
Dict freshRecord()
{
    // An editor without a record can still be read, since the values come from the widgets. The
    // exception is a legend place set to "customed", which needs a stored record; a new editor
    // does not start there.
    AxesEdit e(std::nullopt);
    return e.readsetting();
}

using Changes = std::vector<std::pair<const char *, QVariant>>;

// Takes the record by value, so the changes land in a copy and the caller's base stays the same
// for the next case.
Dict with(Dict d, const Changes &changes)
{
    for (const auto &[k, v] : changes) {
        // Catches a misspelt key, which insert would otherwise add silently as an extra entry that
        // no widget shows. The check does not stop the test; the insert still follows.
        EXPECT_TRUE(d.contains(QString::fromLatin1(k))) << k;
        d.insert(QString::fromLatin1(k), v);
    }
    return d;
}

// Builds the two-element list a record uses both for axis limits, as in (10.0, 2.0), and for a
// spine's place, as in ("data", 3.5).
QVariantList pair(const QVariant &a, const QVariant &b)
{
    return {a, b};
}

}  // namespace

TEST(EarlyAxesEdit, ConstructionFillsTheListsPlacesThePickersAndRunsNoSlot)
{
    // The editor is built without a record and nothing is written to it, so the expectations below
    // describe the state that construction alone leaves. Other tests lean on that state, above all
    // on the first entry of each list and on the enabled parameter fields.
    AxesEdit e(std::nullopt);
    EXPECT_EQ(e.tabWidget->tabPosition(), QTabWidget::West);
    EXPECT_FALSE(e.flatruler().has_value());
    EXPECT_EQ(items(e.gridls), (QStringList{"Solid", "dashed", "Dash_dot", "Dotted", "None"}));
    EXPECT_EQ(e.gridls->currentText(), "Solid");
    // The full eight entries belong to the freshly built editor. Choosing another major locator
    // later refills the minor list with a shorter set, so this list holds for the minor boxes just
    // until a major slot has run.
    const QStringList locators = {"AutoLocator",           "MaxNLocator", "LinearLocator",      "LogLocator",
                                  "SymmetricalLogLocator", "NullLocator", "StrCategoryLocator", "FixedLocator"};
    for (QComboBox *box : {e.xmajorlocator, e.xminorlocator, e.ymajorlocator, e.yminorlocator})
        EXPECT_EQ(items(box), locators) << box->objectName().toStdString();
    const QStringList formatters = {"NullFormatter",       "StrMethodFormatter",      "ScalarFormatter",
                                    "EngFormatter",        "PercentFormatter",        "StrCategoryFormatter",
                                    "FuncFormatter",       "LogFormatterSciNotation", "LogFormatterMathtext",
                                    "LogFormatterExponent"};
    // "NullFormatter" comes first and is therefore what a new editor shows. Later tests depend on
    // this: selecting it again is no index change and runs no slot.
    EXPECT_EQ(items(e.xtformatter), formatters);
    EXPECT_EQ(items(e.ytformatter), formatters);
    EXPECT_EQ(items(e.ytickpos), (QStringList{"left", "right"}));
    EXPECT_EQ(items(e.xtickpos), (QStringList{"bottom", "top"}));
    // This is a plain list kept by the editor, not a combo box. Its order matches the rows of the
    // tick direction boxes: "out" is row 1 in the y tick direction case below.
    EXPECT_EQ(e.tickpos, (QStringList{"in", "out", "inout"}));

    // no slot ran: every parameter field stands as built, enabled
    for (QWidget *w : std::initializer_list<QWidget *>{e.xlocatorNum, e.xlocatorBase, e.xmlNum, e.xmlBase, e.xtlfmt,
                                                       e.xtlunit, e.xtlvmax, e.ylocatorNum, e.ytlvmax, e.yminorlocator})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(e.xlocatorNum->value(), 5);
    EXPECT_EQ(e.xlocatorBase->value(), 10);
    EXPECT_EQ(e.ytlvmax->value(), 100);
    EXPECT_EQ(e.ytlvmax->maximum(), 100);
    // Looks the widget up by object name and expects the very same pointer as the member, so code
    // that searches by name and code that uses the member reach one spin box.
    EXPECT_EQ(e.findChild<QSpinBox *>("ylocatorBase"), e.ylocatorBase);

    // the pickers in the form's empty cells, 25 pixels high
    struct Place {
        // One expected position: the form layout, the row, and the picker that must stand in that
        // row's field column.
        QFormLayout *form;
        int row;
        QWidget *picker;
    };
    for (const Place &p : {Place{e.formLayout_3, 1, e.titlefont}, Place{e.formLayout_3, 2, e.titlecolor},
                           Place{e.formLayout_3, 3, e.axfc}, Place{e.formLayout_3, 8, e.splinecolor},
                           Place{e.formLayout_3, 14, e.lgfont}, Place{e.formLayout_3, 15, e.lgcolor},
                           Place{e.formLayout_3, 20, e.gridcolor}, Place{e.formLayout_5, 2, e.xlfont},
                           Place{e.formLayout_5, 3, e.xlcolor}, Place{e.formLayout_5, 19, e.xtlfont},
                           Place{e.formLayout_5, 20, e.xtlcolor}, Place{e.formLayout_4, 2, e.ylfont},
                           Place{e.formLayout_4, 3, e.ylcolor}, Place{e.formLayout_4, 19, e.ytlfont},
                           Place{e.formLayout_4, 20, e.ytlcolor}}) {
        // This must be an ASSERT, because the next line dereferences the layout item and an empty
        // cell returns a null pointer.
        ASSERT_NE(p.form->itemAt(p.row, QFormLayout::FieldRole), nullptr) << p.row;
        EXPECT_EQ(p.form->itemAt(p.row, QFormLayout::FieldRole)->widget(), p.picker) << p.row;
        // Minimum and maximum are checked separately because together they fix the height at 25;
        // either one alone would let the layout stretch or shrink the picker.
        EXPECT_EQ(p.picker->minimumHeight(), 25);
        EXPECT_EQ(p.picker->maximumHeight(), 25);
    }
    // These pickers sit in grid layouts, where the position is given as row and column instead of
    // a form row and role.
    EXPECT_EQ(e.gridLayout_8->itemAtPosition(1, 1)->widget(), e.xtcolor);
    EXPECT_EQ(e.gridLayout_7->itemAtPosition(1, 1)->widget(), e.ytcolor);
    EXPECT_EQ(e.gridLayout->itemAtPosition(1, 0)->widget(), e.allfont);
    // the major locator's count and base sit on their axis page
    EXPECT_TRUE(e.xaxis->isAncestorOf(e.xlocatorNum));
    // Checks the widget's ancestry and not just the pointer, since a field could exist under the
    // right name and still be placed on the wrong axis page.
    EXPECT_TRUE(e.yaxis->isAncestorOf(e.ylocatorBase));
    EXPECT_TRUE(e.findChild<QWidget *>("PercentFormatter")->isAncestorOf(e.xtlvmax));
}

// Runs one round trip per control: a changed record goes into the widgets, a check looks at the
// widget concerned, and the widgets are read back into a record that must equal the one put in.
TEST(EarlyAxesEdit, EveryControlShowsItsRecordValueAndReadsItBack)
{
    // The base comes from a real reading, so it holds the complete key set and values the widgets
    // can show. A difference after the round trip then points at the changed keys or at something
    // they influence.
    const Dict base = freshRecord();
    struct Case {
        const char *what;
        Changes changes;
        // Looks at the widget itself. The round trip alone would not notice a value that was
        // written to and read from the wrong widget.
        std::function<bool(const AxesEdit &)> shown;
    };
    const QVariantList spineAt = pair("data", 3.5);
    // Keys that share one widget must be given matching values, or the reading would differ from
    // the record. Width, colour and direction are therefore equal for major and minor ticks, and
    // the minor length must follow from the major one: 7.0 * 2 / 3.5 = 4.0 for x, and 10.0 * 2 /
    // 3.5 = 5.714285714285714 for y.
    const std::vector<Case> cases = {
        {"title", {{"title", "Blockades"}}, [](const AxesEdit &e) { return e.axtitleEdit->text() == "Blockades"; }},
        {"title colour",
         {{"titleColor", "#ff0000ff"}},
         [](const AxesEdit &e) { return e.titlecolor->lineedit()->text() == "#ff0000ff"; }},
        {"title font",
         {{"fontname_tl", "DejaVu Serif"},
          {"fontstyle_tl", "italic"},
          {"fontweight_tl", "bold"},
          {"fontsize_tl", 14.0}},
         [](const AxesEdit &e) { return e.titlefont->font().value("family") == "DejaVu Serif"; }},
        {"face", {{"axfc", "#eeeeeeff"}}, [](const AxesEdit &e) { return e.axfc->lineedit()->text() == "#eeeeeeff"; }},
        {"aspect", {{"aspecttype", "equal"}}, [](const AxesEdit &e) { return e.aspecttype->currentIndex() == 2; }},
        {"aspect value", {{"aspectvalue", 2.5}}, [](const AxesEdit &e) { return e.acpectvalue->value() == 2.5; }},
        {"bottom spine",
         {{"bottomVis", true}, {"bottomloc", spineAt}},
         [](const AxesEdit &e) { return e.checkBox_spBottom->isChecked() && e.bottompossite->value() == 3.5; }},
        {"top spine",
         {{"topVis", true}, {"toploc", spineAt}},
         [](const AxesEdit &e) { return e.checkBox_spTop->isChecked() && e.toppostype->currentText() == "data"; }},
        {"left spine",
         {{"leftVis", true}, {"leftloc", pair("axes", -12.25)}},
         [](const AxesEdit &e) { return e.checkBox_spleft->isChecked() && e.leftpossite->value() == -12.25; }},
        {"right spine",
         {{"rightVis", true}, {"rightloc", spineAt}},
         [](const AxesEdit &e) { return e.checkBox_spRight->isChecked() && e.rightpostype->currentIndex() == 1; }},
        // one width box and one colour picker stand for the four spines
        {"spine width",
         {{"leftwidth", 2.5}, {"bottomwidth", 2.5}, {"rightwidth", 2.5}, {"topwidth", 2.5}},
         [](const AxesEdit &e) { return e.spWidth->value() == 2.5; }},
        {"spine colour",
         {{"leftcolor", "#123456ff"},
          {"bottomcolor", "#123456ff"},
          {"rightcolor", "#123456ff"},
          {"topcolor", "#123456ff"}},
         [](const AxesEdit &e) { return e.splinecolor->lineedit()->text() == "#123456ff"; }},
        {"legend", {{"lengedShow", true}}, [](const AxesEdit &e) { return e.legendshow->isChecked(); }},
        {"legend place",
         {{"lengedloc", qlonglong(3)}},
         [](const AxesEdit &e) { return e.comboBox_legendloc->currentText() == "lower left"; }},
        {"legend frame", {{"lgframeon", true}}, [](const AxesEdit &e) { return e.frameonShow->isChecked(); }},
        {"legend font",
         {{"fontname_lg", "DejaVu Sans Mono"},
          {"fontstyle_lg", "oblique"},
          {"fontweight_lg", 700},
          {"fontsize_lg", 8.5}},
         [](const AxesEdit &e) { return e.lgfont->font().value("size").toDouble() == 8.5; }},
        {"legend colour",
         {{"lgcolor", "#00ff00ff"}},
         [](const AxesEdit &e) { return e.lgcolor->lineedit()->text() == "#00ff00ff"; }},
        {"legend columns", {{"lgncol", qlonglong(3)}}, [](const AxesEdit &e) { return e.lgncol->value() == 3; }},
        {"grid", {{"gridshow", true}}, [](const AxesEdit &e) { return e.gridshow->isChecked(); }},
        {"grid width", {{"gridlw", 1.5}}, [](const AxesEdit &e) { return e.gridlw->value() == 1.5; }},
        {"grid style", {{"gridls", "-."}}, [](const AxesEdit &e) { return e.gridls->currentText() == "Dash_dot"; }},
        {"grid style None", {{"gridls", "None"}}, [](const AxesEdit &e) { return e.gridls->currentIndex() == 4; }},
        {"grid colour",
         {{"gridlc", "#999999ff"}},
         [](const AxesEdit &e) { return e.gridcolor->lineedit()->text() == "#999999ff"; }},
        {"x label", {{"xlabel", "Time (s)"}}, [](const AxesEdit &e) { return e.xlabeledit->text() == "Time (s)"; }},
        {"x label pad", {{"pad_xl", 12.5}}, [](const AxesEdit &e) { return e.xlpad->value() == 12.5; }},
        {"x label font",
         {{"fontname_xl", "DejaVu Serif"},
          {"fontstyle_xl", "italic"},
          {"fontweight_xl", "light"},
          {"fontsize_xl", 9.0}},
         [](const AxesEdit &e) { return e.xlfont->font().value("style") == "italic"; }},
        {"x label colour",
         {{"fontcolor_xl", "#0000ffff"}},
         [](const AxesEdit &e) { return e.xlcolor->lineedit()->text() == "#0000ffff"; }},
        // a reversed range stays reversed
        {"x limits",
         {{"xlim", pair(10.0, 2.0)}},
         [](const AxesEdit &e) { return e.xlimmin->text() == "10.0" && e.xlimmax->text() == "2.0"; }},
        {"x tick side", {{"xaxisPos", "top"}}, [](const AxesEdit &e) { return e.xtickpos->currentIndex() == 1; }},
        {"x tick direction",
         {{"direction_majorxt", "inout"}, {"direction_minorxt", "inout"}},
         [](const AxesEdit &e) { return e.xtickstyle->currentText() == "inout"; }},
        {"x tick length",
         {{"length_majorxt", 7.0}, {"length_minorxt", 4.0}},
         [](const AxesEdit &e) { return e.xticklength->value() == 7.0; }},
        {"x tick width",
         {{"width_majorxt", 1.5}, {"width_minorxt", 1.5}},
         [](const AxesEdit &e) { return e.xtickwidth->value() == 1.5; }},
        {"x tick colour",
         {{"color_majorxt", "#ff00ffff"}, {"color_minorxt", "#ff00ffff"}},
         [](const AxesEdit &e) { return e.xtcolor->lineedit()->text() == "#ff00ffff"; }},
        {"x tick pad", {{"pad_majorxt", 6.25}}, [](const AxesEdit &e) { return e.xtickspad->value() == 6.25; }},
        {"x major MaxNLocator",
         {{"xlocator", "MaxNLocator"}, {"xlctvalue", argsOf({{"nbins", qlonglong(7)}}).toVariant()}},
         [](const AxesEdit &e) { return e.xlocatorNum->value() == 7 && !e.xlocatorBase->isEnabled(); }},
        // a logarithmic major locator offers only logarithmic minor locators and formatters
        {"x major LogLocator",
         {{"xlocator", "LogLocator"},
          {"xlctvalue", argsOf({{"numticks", qlonglong(4)}, {"base", qlonglong(2)}}).toVariant()},
          {"xmlocator", "LogLocator"},
          {"xfmt", "LogFormatterSciNotation"},
          {"xfmtvalue", argsOf({{"base", qlonglong(2)}}).toVariant()}},
         [](const AxesEdit &e) { return e.xlocatorBase->value() == 2 && e.xtformatter->count() == 3; }},
        {"x minor LinearLocator",
         {{"xmlocator", "LinearLocator"}, {"xmlctvalue", argsOf({{"numticks", qlonglong(6)}}).toVariant()}},
         [](const AxesEdit &e) { return e.xmlNum->value() == 6 && e.xmlNum->isEnabled(); }},
        {"x StrMethodFormatter",
         {{"xfmt", "StrMethodFormatter"}, {"xfmtvalue", argsOf({{"fmt", " {x:.2f} "}}).toVariant()}},
         [](const AxesEdit &e) { return e.xtlfmt->text() == " {x:.2f} " && !e.xtlunit->isEnabled(); }},
        {"x EngFormatter",
         {{"xfmt", "EngFormatter"}, {"xfmtvalue", argsOf({{"unit", "A"}}).toVariant()}},
         [](const AxesEdit &e) { return e.xtlunit->text() == "A" && e.xtlunit->isEnabled(); }},
        {"x tick label font",
         {{"fontname_xtl", "DejaVu Sans"}, {"fontstyle_xtl", "normal"}, {"fontweight_xtl", 300}, {"fontsize_xtl", 7.0}},
         [](const AxesEdit &e) { return e.xtlfont->font().value("weight").toInt() == 300; }},
        {"x tick label colour",
         {{"color_xtl", "#333333ff"}},
         [](const AxesEdit &e) { return e.xtlcolor->lineedit()->text() == "#333333ff"; }},
        {"x tick label rotation",
         {{"xtl_deg", qlonglong(-45)}},
         [](const AxesEdit &e) { return e.xtldeg->value() == -45; }},
        {"y label",
         {{"ylabel", "Current (pA)"}},
         [](const AxesEdit &e) { return e.ylabeledit->text() == "Current (pA)"; }},
        {"y label pad", {{"pad_yl", 3.5}}, [](const AxesEdit &e) { return e.ylpad->value() == 3.5; }},
        {"y label font",
         {{"fontname_yl", "DejaVu Serif"},
          {"fontstyle_yl", "normal"},
          {"fontweight_yl", "bold"},
          {"fontsize_yl", 11.0}},
         [](const AxesEdit &e) { return e.ylfont->font().value("weight") == "bold"; }},
        {"y label colour",
         {{"fontcolor_yl", "#654321ff"}},
         [](const AxesEdit &e) { return e.ylcolor->lineedit()->text() == "#654321ff"; }},
        {"y limits", {{"ylim", pair(-1.5, 250.0)}}, [](const AxesEdit &e) { return e.ylimmax->text() == "250.0"; }},
        {"y tick side",
         {{"yaxisPos", "right"}},
         [](const AxesEdit &e) { return e.ytickpos->currentText() == "right"; }},
        {"y tick direction",
         {{"direction_majoryt", "out"}, {"direction_minoryt", "out"}},
         [](const AxesEdit &e) { return e.ytickstyle->currentIndex() == 1; }},
        {"y tick length",
         {{"length_majoryt", 10.0}, {"length_minoryt", 5.714285714285714}},
         [](const AxesEdit &e) { return e.yticklength->value() == 10.0; }},
        {"y tick width",
         {{"width_majoryt", 2.0}, {"width_minoryt", 2.0}},
         [](const AxesEdit &e) { return e.ytickwidth->value() == 2.0; }},
        {"y tick colour",
         {{"color_majoryt", "#abcdefff"}, {"color_minoryt", "#abcdefff"}},
         [](const AxesEdit &e) { return e.ytcolor->lineedit()->text() == "#abcdefff"; }},
        {"y tick pad", {{"pad_majoryt", 9.75}}, [](const AxesEdit &e) { return e.ytickspad->value() == 9.75; }},
        {"y major SymmetricalLogLocator",
         {{"ylocator", "SymmetricalLogLocator"},
          {"ylctvalue", argsOf({{"numticks", qlonglong(9)}, {"base", qlonglong(10)}}).toVariant()},
          {"ymlocator", "SymmetricalLogLocator"},
          {"yfmt", "LogFormatterMathtext"},
          {"yfmtvalue", argsOf({{"base", qlonglong(10)}}).toVariant()}},
         // the minor section opens the minor choice again after the major one locked it
         [](const AxesEdit &e) {
             // The count of 2 shows that the minor list was refilled with the logarithmic kinds,
             // and the enabled state shows the order of the write: major section first, minor
             // section after it. Swapping the two would leave the minor choice locked.
             return e.yminorlocator->isEnabled() && e.yminorlocator->count() == 2 && e.ylocatorNum->value() == 9;
         }},
        {"y major LinearLocator",
         {{"ylocator", "LinearLocator"}, {"ylctvalue", argsOf({{"numticks", qlonglong(11)}}).toVariant()}},
         [](const AxesEdit &e) { return e.ylocatorNum->value() == 11; }},
        {"y minor MaxNLocator",
         {{"ymlocator", "MaxNLocator"}, {"ymlctvalue", argsOf({{"nbins", qlonglong(3)}}).toVariant()}},
         [](const AxesEdit &e) { return e.ymlNum->value() == 3 && !e.ymlBase->isEnabled(); }},
        {"y PercentFormatter",
         {{"yfmt", "PercentFormatter"}, {"yfmtvalue", argsOf({{"xmax", qlonglong(50)}}).toVariant()}},
         [](const AxesEdit &e) { return e.ytlvmax->value() == 50 && e.ytlvmax->isEnabled(); }},
        {"y tick label font",
         {{"fontname_ytl", "DejaVu Serif"},
          {"fontstyle_ytl", "italic"},
          {"fontweight_ytl", "normal"},
          {"fontsize_ytl", 6.5}},
         [](const AxesEdit &e) { return e.ytlfont->font().value("family") == "DejaVu Serif"; }},
        {"y tick label colour",
         {{"color_ytl", "#112233ff"}},
         [](const AxesEdit &e) { return e.ytlcolor->lineedit()->text() == "#112233ff"; }},
        {"y tick label rotation",
         {{"ytl_deg", qlonglong(90)}},
         [](const AxesEdit &e) { return e.ytldeg->value() == 90; }},
    };
    // Each case gets its own editor, so a list refilled or a field closed by one case cannot
    // affect the next.
    for (const Case &c : cases) {
        const Dict record = with(base, c.changes);
        AxesEdit e(record);
        // The constructor only stores the record; writesetting is what moves it into the widgets.
        // Without this call the widgets would still show their built state.
        e.writesetting();
        EXPECT_TRUE(c.shown(e)) << c.what;
        const Dict back = e.readsetting();
        EXPECT_EQ(difference(record, back), QString()) << c.what;
        // Compares the key order as well, which the difference check does not look at: it finds
        // keys by name in both records.
        EXPECT_EQ(keysOf(back), keysOf(base)) << c.what;
        // the editor's own record stays as given
        EXPECT_EQ(difference(*e.flatruler(), record), QString()) << c.what;
    }
}

TEST(EarlyAxesEdit, ReadingGivesTheHundredKeysAndKeepsACustomLegendPlace)
{
    AxesEdit e(std::nullopt);
    const Dict first = e.readsetting();
    // The order must match recordKeys() exactly, not just the set of names.
    EXPECT_EQ(keysOf(first), recordKeys());
    EXPECT_EQ(recordKeys().size(), 100);
    // The legend place is read as a 64-bit integer. The kind matters, because writing takes an
    // integer in range as a list row and treats a double or a bool as a custom value.
    EXPECT_EQ(first.value("lengedloc").typeId(), QMetaType::LongLong);
    EXPECT_EQ(first.value("xlim").toList().size(), 2);

    // the minor length is the major one doubled, then divided by 3.5
    e.xticklength->setValue(10.0);
    // The two axes get different lengths, so a minor length computed from the wrong axis would
    // show up.
    e.yticklength->setValue(100.0);
    const Dict r = e.readsetting();
    // This is an exact comparison of doubles: 10.0 becomes 20.0 and then 20.0 / 3.5. Rearranging
    // the arithmetic, for example multiplying by a rounded factor, could change the last digit and
    // fail here.
    EXPECT_EQ(r.value("length_minorxt").toDouble(), 5.714285714285714);
    EXPECT_EQ(r.value("length_minoryt").toDouble(), 57.142857142857146);
    // a changed x widget touches only x keys
    EXPECT_EQ(difference(first, r).left(14), "length_majorxt");

    // no current grid style reads as the last code
    e.gridls->setCurrentIndex(-1);
    // With index -1 the result is the last of the five codes, as a Python list gives for the index
    // -1. The reading does not fail.
    EXPECT_EQ(e.readsetting().value("gridls"), "None");

    // "customed" keeps what the record holds, or fails without it
    e.comboBox_legendloc->setCurrentIndex(11);
    // Row 11 is "customed", which names no place of its own, so the reading turns to the stored
    // record. Having no record at all is a TypeError; an empty record is a KeyError, as the next
    // check shows.
    EXPECT_THROW(e.readsetting(), TypeError);
    e.setFlatruler(Dict());
    EXPECT_THROW(e.readsetting(), KeyError);
    // A record with this single key is enough for the reading to succeed, since everything else is
    // taken from the widgets.
    Dict stored;
    stored.insert("lengedloc", QVariantList{0.2, 0.8});
    e.setFlatruler(stored);
    EXPECT_TRUE(pyEqual(e.readsetting().value("lengedloc"), QVariantList{0.2, 0.8}));
    // The box still stands on row 11, so the stored integer comes back untouched, although 2 is
    // also the number of an ordinary row.
    stored.insert("lengedloc", qlonglong(2));
    e.setFlatruler(stored);
    EXPECT_EQ(e.readsetting().value("lengedloc").toLongLong(), 2);

    // limit fields hold numbers as text; one that is no number fails the reading
    e.xlimmax->setText("ten");
    EXPECT_THROW(e.readsetting(), ValueError);
}

// Checks how a stored value picks the row of the legend place box and the state of the show box,
// including values whose kind does not fit.
TEST(EarlyAxesEdit, LegendPlaceAndShowFollowTheStoredKind)
{
    const Dict base = freshRecord();
    struct Case {
        QVariant loc;
        int index;
    };
    // Only a 64-bit integer from 0 to 11 selects its own row. True and 2.0 equal the integers 1
    // and 2 in Python, yet they go to row 11 like the text and the pair; so do 12 and -1, which
    // lie outside the list.
    for (const Case &c :
         {Case{qlonglong(3), 3}, Case{qlonglong(11), 11}, Case{true, 11}, Case{2.0, 11}, Case{"best", 11},
          Case{QVariantList{0.1, 0.9}, 11}, Case{qlonglong(12), 11}, Case{qlonglong(-1), 11}}) {
        AxesEdit e(with(base, {{"lengedloc", c.loc}}));
        e.writesetting();
        EXPECT_EQ(e.comboBox_legendloc->currentIndex(), c.index) << pyRepr(c.loc).toStdString();
        // an integer that is no location stays as stored behind "customed" instead of no entry
        if (c.index == 11) {
            // Since row 11 reads the value from the record, an odd value survives a write and a
            // read: 12 comes back as 12 and not as 11.
            EXPECT_TRUE(pyEqual(e.readsetting().value("lengedloc"), c.loc)) << pyRepr(c.loc).toStdString();
        }
    }
    struct Shown {
        QVariant value;
        bool checked;
    };
    // The show value follows Python truth: zero, an empty text and no value uncheck the box, while
    // 1 and any non-empty text check it. Even "no" counts as true.
    for (const Shown &s : {Shown{qlonglong(0), false}, Shown{"", false}, Shown{QVariant(), false},
                           Shown{qlonglong(1), true}, Shown{"no", true}}) {
        AxesEdit e(with(base, {{"lengedShow", s.value}}));
        // Puts the box in the opposite state first, so the write has to change it. Otherwise a
        // write that skipped the box could pass by luck.
        e.legendshow->setChecked(!s.checked);
        e.writesetting();
        EXPECT_EQ(e.legendshow->isChecked(), s.checked) << pyRepr(s.value).toStdString();
    }
}

// A write has no rollback. It goes through the record section by section, and a failure leaves
// earlier widgets with new values and later ones with their old state. The blocks below use that
// to pin down the order of the sections.
TEST(EarlyAxesEdit, AWriteStopsAtTheFirstBadKeyAndKeepsWhatItWrote)
{
    const Dict base = freshRecord();
    {
        // no record at all, or an empty one: nothing changes
        AxesEdit e(std::nullopt);
        // The two failures are kept apart: no record is a TypeError, an empty record fails on its
        // first missing key with a KeyError.
        EXPECT_THROW(e.writesetting(), TypeError);
        e.setFlatruler(Dict());
        e.axtitleEdit->setText("kept");
        EXPECT_THROW(e.writesetting(), KeyError);
        EXPECT_EQ(e.axtitleEdit->text(), "kept");
    }
    {
        // a display name is no grid code: the width is written, style and colour are not
        AxesEdit e(with(base, {{"gridls", "dashed"}, {"gridlw", 3.0}, {"gridlc", "#ff0000ff"}, {"xlabel", "x"}}));
        // Moves the style away from its starting row, so that an unchanged row 2 proves the write
        // left it alone and did not reset it to the first entry.
        e.gridls->setCurrentIndex(2);
        // "dashed" is a name from the list shown to the user; the record must hold the matching
        // code "--". The lookup goes by code alone, so the name raises a ValueError.
        EXPECT_THROW(e.writesetting(), ValueError);
        EXPECT_EQ(e.gridlw->value(), 3.0);
        EXPECT_EQ(e.gridls->currentIndex(), 2);
        EXPECT_NE(e.gridcolor->lineedit()->text(), "#ff0000ff");
        // The x label comes after the grid section, so it is still empty although the record holds
        // "x".
        EXPECT_EQ(e.xlabeledit->text(), "");
    }
    {
        // a one-element limit writes the start and stops before the ticks and the y axis
        AxesEdit e(with(base, {{"xlim", QVariantList{4.0}}, {"xaxisPos", "top"}, {"ylabel", "y"}}));
        // The two limits are written one after the other, so the first element, 4.0, is already in
        // its field when taking the second one fails.
        EXPECT_THROW(e.writesetting(), IndexError);
        EXPECT_EQ(e.xlimmin->text(), "4.0");
        EXPECT_EQ(e.xtickpos->currentText(), "bottom");
        EXPECT_EQ(e.ylabeledit->text(), "");
    }
    {
        // a text no list item has is no failure; a number out of range shows as the bound
        AxesEdit e(with(base, {{"aspecttype", "Equal"},
                               {"aspectvalue", 20.0},
                               {"xaxisPos", "both"},
                               {"pad_xl", 250.0},
                               {"length_majorxt", 3.46},
                               {"xtl_deg", qlonglong(400)},
                               {"lgncol", qlonglong(0)}}));
        e.writesetting();
        // The lookup is case-sensitive: "Equal" is not the entry "equal", so the box keeps what it
        // showed. "both" is likewise no entry of the tick side box.
        EXPECT_EQ(e.aspecttype->currentText(), "on");
        // The spin box clamps: 20.0 becomes 10.0 here, and below 250.0 becomes 200.0, 400 becomes
        // 360 and 0 becomes 1. A later reading returns the clamped number and not the one in the
        // record.
        EXPECT_EQ(e.acpectvalue->value(), 10.0);
        EXPECT_EQ(e.xtickpos->currentText(), "bottom");
        EXPECT_EQ(e.xlpad->value(), 200.0);
        // The value 3.46 is inside the range but is rounded to one decimal, giving 3.5. Rounding
        // and clamping both happen in the box, so a finer value in the record does not survive a
        // round trip.
        EXPECT_DOUBLE_EQ(e.xticklength->value(), 3.5);
        EXPECT_EQ(e.xtldeg->value(), 360);
        EXPECT_EQ(e.lgncol->value(), 1);
    }
    {
        // a value of the wrong kind: a text for a number box
        AxesEdit e(with(base, {{"gridlw", "thick"}}));
        EXPECT_THROW(e.writesetting(), TypeError);
    }
    {
        // a spine place that is a bare name is no position pair: the fill stops there, before the
        // legend, rather than showing a place it would read back as ['outward', 0.0]
        AxesEdit e(with(base, {{"leftloc", "center"}, {"leftVis", false}, {"lengedShow", false}}));
        // Sets the opposite of the record's false value, so that a box still checked at the end
        // shows the write never got to the legend section.
        e.legendshow->setChecked(true);
        EXPECT_THROW(e.writesetting(), TypeError);
        EXPECT_FALSE(e.checkBox_spleft->isChecked());
        EXPECT_TRUE(e.legendshow->isChecked());
    }
    {
        // a missing tick-label font entry stops before the rotation and the y axis
        Dict r = with(base, {{"xtl_deg", qlonglong(30)}, {"ylabel", "y"}});
        // The key is removed after with() has run, because with() expects the keys it changes to
        // be present.
        r.remove("fontweight_xtl");
        AxesEdit e(r);
        EXPECT_THROW(e.writesetting(), KeyError);
        EXPECT_EQ(e.xtldeg->value(), 0);
        EXPECT_EQ(e.ylabeledit->text(), "");
    }
    {
        // only the left spine's width and colour are shown
        AxesEdit e(with(base, {{"bottomwidth", 9.0}, {"leftwidth", 1.25}}));
        e.writesetting();
        // The bottom width of 9.0 is not shown anywhere. Because one box stands for the four
        // spines, reading this editor back would give 1.25 for each of them.
        EXPECT_EQ(e.spWidth->value(), 1.25);
    }
}

// Covers locator and formatter records that the round-trip test cannot use, because they lock a
// choice, leave out parameters or name a kind the current list does not offer.
TEST(EarlyAxesEdit, WritingLocatorsAndFormattersSetsTheirFields)
{
    const Dict base = freshRecord();
    struct Case {
        const char *what;
        Changes changes;
        // Whether the write is expected to fail. The state is checked in both cases, as a failed
        // write also leaves a defined part of the widgets changed.
        bool throws;
        std::function<bool(const AxesEdit &)> state;
    };
    const std::vector<Case> cases = {
        {"fixed major locks the major choice",
         {{"xlocator", "FixedLocator"}, {"ylocator", "FixedLocator"}},
         false,
         [](const AxesEdit &e) {
             // The minor list has five entries because choosing the fixed kind ran the major slot,
             // which refilled it with the linear kinds. "AutoLocator" is shown since the linear
             // kinds do not include a fixed one.
             return !e.xmajorlocator->isEnabled() && !e.xlocatorNum->isEnabled() && !e.xlocatorBase->isEnabled() &&
                    !e.ymajorlocator->isEnabled() && e.xminorlocator->currentText() == "AutoLocator" &&
                    e.xminorlocator->count() == 5;
         }},
        {"category major",
         {{"xlocator", "StrCategoryLocator"}},
         false,
         [](const AxesEdit &e) { return !e.xmajorlocator->isEnabled() && !e.xlocatorBase->isEnabled(); }},
        {"MaxNLocator without its parameters stops with the count open",
         {{"xlocator", "MaxNLocator"}, {"xmlocator", "MaxNLocator"}, {"xlctvalue", Dict().toVariant()}},
         true,
         [](const AxesEdit &e) {
             // The field is opened before "nbins" is looked up, so the missing key leaves it open.
             // The minor box already shows "MaxNLocator" at that point because the major slot
             // selects the same kind there; the minor section has not been reached.
             return e.xlocatorNum->isEnabled() && e.xminorlocator->currentText() == "MaxNLocator";
         }},
        {"LogLocator without a base keeps the base and goes on",
         {{"xlocator", "LogLocator"},
          {"xlctvalue", argsOf({{"numticks", qlonglong(3)}}).toVariant()},
          {"xmlocator", "LogLocator"},
          {"ylabel", "on"}},
         false,
         [](const AxesEdit &e) {
             // The base of 10 is the value the box was built with. The y label proves that the
             // write went on to the other axis after the missing key, unlike a missing "nbins" or
             // "fmt", which stops it.
             return e.xlocatorNum->value() == 3 && e.xlocatorBase->value() == 10 && e.xlocatorBase->isEnabled() &&
                    e.xminorlocator->isEnabled() && e.ylabeledit->text() == "on";
         }},
        {"SymmetricalLogLocator with no parameters at all",
         {{"xlocator", "SymmetricalLogLocator"}, {"xlctvalue", QVariant()}, {"xmlocator", "LogLocator"}},
         false,
         [](const AxesEdit &e) { return e.xlocatorNum->isEnabled() && e.xlocatorBase->isEnabled(); }},
        {"a locator outside the list changes nothing",
         {{"xlocator", "MultipleLocator"}},
         false,
         [](const AxesEdit &e) {
             // The count field is still enabled as built, which shows that no slot ran and no
             // branch for a known kind was taken.
             return e.xmajorlocator->currentText() == "AutoLocator" && e.xlocatorNum->isEnabled();
         }},
        {"letter case matters",
         {{"xlocator", "maxnlocator"}},
         false,
         [](const AxesEdit &e) { return e.xmajorlocator->currentText() == "AutoLocator"; }},
        {"fixed minor locks the minor choice",
         {{"xmlocator", "FixedLocator"}},
         false,
         [](const AxesEdit &e) {
             return !e.xminorlocator->isEnabled() && !e.xmlNum->isEnabled() && !e.xmlBase->isEnabled();
         }},
        {"minor MaxNLocator offered only logarithmic names still opens its count",
         {{"xlocator", "LogLocator"},
          {"xlctvalue", argsOf({{"numticks", qlonglong(3)}, {"base", qlonglong(10)}}).toVariant()},
          {"xmlocator", "MaxNLocator"},
          {"xmlctvalue", argsOf({{"nbins", qlonglong(8)}}).toVariant()},
          {"xfmt", "LogFormatterSciNotation"}},
         false,
         [](const AxesEdit &e) {
             // The stored name decides which fields open, not the text the box ends up showing.
             // Here the box cannot show "MaxNLocator" and stays on "LogLocator", yet the count
             // opens and takes 8.
             return e.xminorlocator->currentText() == "LogLocator" && e.xmlNum->isEnabled() && e.xmlNum->value() == 8;
         }},
        {"category formatter locks the formatter choice on both axes",
         {{"xfmt", "StrCategoryFormatter"}, {"yfmt", "StrCategoryFormatter"}},
         false,
         [](const AxesEdit &e) {
             return !e.xtformatter->isEnabled() && !e.xtlfmt->isEnabled() && !e.ytformatter->isEnabled() &&
                    !e.ytlfmt->isEnabled() && !e.ytlvmax->isEnabled();
         }},
        {"FuncFormatter on y leaves the format field as it was",
         {{"xfmt", "FuncFormatter"}, {"yfmt", "FuncFormatter"}},
         false,
         [](const AxesEdit &e) {
             // The axes differ here: on x the format field is closed, on y it stays open. Code
             // shared between the two axes would have to keep this difference.
             return !e.xtformatter->isEnabled() && !e.xtlfmt->isEnabled() && !e.ytformatter->isEnabled() &&
                    e.ytlfmt->isEnabled() && !e.ytlunit->isEnabled();
         }},
        {"PercentFormatter while only logarithmic formatters are offered",
         {{"xlocator", "LogLocator"},
          {"xlctvalue", argsOf({{"numticks", qlonglong(3)}, {"base", qlonglong(10)}}).toVariant()},
          {"xmlocator", "LogLocator"},
          {"xfmt", "PercentFormatter"},
          {"xfmtvalue", argsOf({{"xmax", qlonglong(50)}}).toVariant()}},
         false,
         [](const AxesEdit &e) {
             // As with the minor locator, the stored name opens the maximum field and fills in 50,
             // while the box keeps the first logarithmic formatter because "PercentFormatter" is
             // not among the three on offer.
             return e.xtformatter->currentText() == "LogFormatterSciNotation" && e.xtlvmax->isEnabled() &&
                    e.xtlvmax->value() == 50 && !e.xtlfmt->isEnabled();
         }},
        {"StrMethodFormatter without its text stops with the field open",
         {{"xfmt", "StrMethodFormatter"}, {"xfmtvalue", Dict().toVariant()}, {"xtl_deg", qlonglong(10)}},
         true,
         [](const AxesEdit &e) { return e.xtlfmt->isEnabled() && !e.xtlunit->isEnabled() && e.xtldeg->value() == 0; }},
        {"a logarithmic formatter needs no parameters",
         {{"xfmt", "LogFormatterMathtext"}, {"xfmtvalue", QVariant()}},
         false,
         [](const AxesEdit &e) { return e.xtformatter->currentText() == "LogFormatterMathtext"; }},
    };
    for (const Case &c : cases) {
        AxesEdit e(with(base, c.changes));
        // The kind of failure is not checked here; the cases differ in what the widgets look like
        // when the write stops.
        if (c.throws)
            EXPECT_ANY_THROW(e.writesetting()) << c.what;
        else
            EXPECT_NO_THROW(e.writesetting()) << c.what;
        EXPECT_TRUE(c.state(e)) << c.what;
    }

    // a new editor showing AutoLocator and NullFormatter runs no slot, yet the fields close
    AxesEdit e(base);
    // QComboBox emits this signal just when the index really changes. The record asks for
    // "NullFormatter", which a new editor already shows, so the slot connected to it cannot be
    // what closes the fields.
    QSignalSpy formatterRuns(e.xtformatter, &QComboBox::currentIndexChanged);
    e.writesetting();
    EXPECT_EQ(formatterRuns.count(), 0);
    // Eight entries mean that the major slot did not run either, since it would have cut the minor
    // list down to five. The closed fields below are therefore the work of writesetting itself.
    EXPECT_EQ(e.xminorlocator->count(), 8);
    EXPECT_FALSE(e.xtlfmt->isEnabled());
    EXPECT_FALSE(e.xlocatorNum->isEnabled());

    // the y combos open again on the next write (the x ones always do)
    e.setFlatruler(with(base, {{"ylocator", "FixedLocator"}, {"yfmt", "FuncFormatter"}}));
    e.writesetting();
    EXPECT_FALSE(e.ymajorlocator->isEnabled());
    // Writing an ordinary record has to undo the lock of the one before. If the write did not
    // enable the boxes again, an editor that once showed a fixed locator would stay locked for
    // good.
    e.setFlatruler(base);
    e.writesetting();
    EXPECT_TRUE(e.ymajorlocator->isEnabled());
    EXPECT_TRUE(e.ytformatter->isEnabled());
}

// The scale row is a second way to change the major locator. A locked locator must lock it too, or
// a single key press would replace a fixed or category locator that the editor is meant to keep.
TEST(EarlyAxesEdit, ALockedMajorLocatorLocksTheScaleRowAgainstTheKeys)
{
    const Dict base = freshRecord();
    AxesEdit e(with(base, {{"xlocator", "StrCategoryLocator"}, {"ylocator", "FixedLocator"}}));
    e.show();
    // The key presses below need a window that is really on screen to take the focus, so the test
    // stops here if it does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    e.writesetting();
    for (QComboBox *scale : {e.xscale, e.yscale}) {
        EXPECT_FALSE(scale->isEnabled());
        // A disabled widget neither takes the focus nor handles key input, which is exactly what
        // keeps the locator in place. If the row were open, the same two calls would change it, as
        // the second half of the test shows.
        scale->setFocus();
        QTest::keyClick(scale, Qt::Key_Down);  // "log", were the row open
    }
    const Dict read = e.readsetting();
    EXPECT_EQ(read.value("xlocator").toString(), "StrCategoryLocator");
    EXPECT_EQ(read.value("ylocator").toString(), "FixedLocator");

    // an open locator opens the row again, and a key then chooses the scale
    e.setFlatruler(base);
    e.writesetting();
    // ASSERT is used because the key press below says nothing while the row is still disabled.
    ASSERT_TRUE(e.xscale->isEnabled());
    e.xscale->setFocus();
    QTest::keyClick(e.xscale, Qt::Key_Down);
    // One step down moves the scale to "log", and that choice is passed on to the major locator
    // box.
    EXPECT_EQ(e.xmajorlocator->currentText(), "LogLocator");
}

TEST(EarlyAxesEdit, MajorLocatorChoiceRefillsTheAxisChoices)
{
    // One change of the major locator, from "before" to "chosen", with what must follow: the
    // number of formatters offered and the one selected, the minor kinds and the one selected, and
    // whether the minor choice, the count and the base are open.
    struct Case {
        const char *before, *chosen;
        int formatters;
        const char *formatter;
        QStringList minors;
        const char *minor;
        bool minorOpen, num, base;
    };
    // The two families of minor kinds. A logarithmic major locator offers just the second list,
    // any other kind the first. When the chosen major kind is in the list it becomes the minor
    // choice as well; the fixed kind is in neither, so the minor choice falls back to
    // "AutoLocator".
    const QStringList linear = {"AutoLocator", "MaxNLocator", "LinearLocator", "NullLocator", "StrCategoryLocator"};
    const QStringList log = {"LogLocator", "SymmetricalLogLocator"};
    for (const Case &c : {
             Case{"MaxNLocator", "AutoLocator", 10, "ScalarFormatter", linear, "AutoLocator", true, false, false},
             Case{"AutoLocator", "MaxNLocator", 10, "ScalarFormatter", linear, "MaxNLocator", true, true, false},
             Case{"AutoLocator", "LinearLocator", 10, "ScalarFormatter", linear, "LinearLocator", true, true, false},
             Case{"AutoLocator", "LogLocator", 3, "LogFormatterSciNotation", log, "LogLocator", false, true, true},
             Case{"AutoLocator", "SymmetricalLogLocator", 3, "LogFormatterSciNotation", log, "SymmetricalLogLocator",
                  false, true, true},
             Case{"LogLocator", "MaxNLocator", 10, "ScalarFormatter", linear, "MaxNLocator", true, true, false},
             Case{"AutoLocator", "NullLocator", 10, "ScalarFormatter", linear, "NullLocator", true, false, false},
             Case{"AutoLocator", "StrCategoryLocator", 10, "ScalarFormatter", linear, "StrCategoryLocator", true, false,
                  false},
             // a fixed locator keeps the count and base fields as the kind before left them
             Case{"MaxNLocator", "FixedLocator", 10, "ScalarFormatter", linear, "AutoLocator", true, true, false},
             Case{"AutoLocator", "FixedLocator", 10, "ScalarFormatter", linear, "AutoLocator", true, false, false},
             Case{"LogLocator", "FixedLocator", 10, "ScalarFormatter", linear, "AutoLocator", true, true, true},
         }) {
        const std::string what = std::string(c.before) + " -> " + c.chosen;
        AxesEdit e(std::nullopt);
        // A new editor already shows "AutoLocator", so selecting it directly emits no signal and
        // the slot does not run. Going through "NullLocator" forces the run; without the detour
        // the count and base would still be enabled as built, and the "AutoLocator" to
        // "FixedLocator" case would expect the wrong state.
        if (QString(c.before) != "AutoLocator")
            e.xmajorlocator->setCurrentText(c.before);
        else
            e.xmajorlocator->setCurrentText("NullLocator"), e.xmajorlocator->setCurrentText("AutoLocator");
        // Chooses something other than the expected result, so that the reset of the formatter is
        // visible. When the kind before is logarithmic, this text is not in the list and the call
        // changes nothing.
        e.xtformatter->setCurrentText("PercentFormatter");
        e.xmajorlocator->setCurrentText(c.chosen);
        EXPECT_EQ(e.xtformatter->count(), c.formatters) << what;
        EXPECT_EQ(e.xtformatter->currentText(), c.formatter) << what;
        EXPECT_EQ(items(e.xminorlocator), c.minors) << what;
        EXPECT_EQ(e.xminorlocator->currentText(), c.minor) << what;
        // After a logarithmic choice the minor box is locked, since its kind follows the major
        // one. A full write opens it again in its minor section, but a choice made by hand leaves
        // it locked.
        EXPECT_EQ(e.xminorlocator->isEnabled(), c.minorOpen) << what;
        EXPECT_EQ(e.xlocatorNum->isEnabled(), c.num) << what;
        EXPECT_EQ(e.xlocatorBase->isEnabled(), c.base) << what;
        // after any change of the major kind all three formatter fields are closed
        EXPECT_FALSE(e.xtlfmt->isEnabled() || e.xtlunit->isEnabled() || e.xtlvmax->isEnabled()) << what;
        // the y axis is untouched
        EXPECT_EQ(e.ytformatter->count(), 10) << what;
        // The y fields stay as built because no y slot has run.
        EXPECT_TRUE(e.ytlvmax->isEnabled()) << what;
    }

    // the nested slots run inside the major slot, once per index change of their list
    AxesEdit e(std::nullopt);
    // Moves away from the starting entry before the spies exist, so that the later return to
    // "AutoLocator" is a real change and is the only one counted.
    e.xmajorlocator->setCurrentText("MaxNLocator");
    QSignalSpy formatterRuns(e.xtformatter, &QComboBox::currentIndexChanged);
    QSignalSpy minorRuns(e.xminorlocator, &QComboBox::currentIndexChanged);
    e.xmajorlocator->setCurrentText("AutoLocator");
    // Clearing the list sets the index to -1, adding entries selects row 0, and choosing
    // "ScalarFormatter" moves to its row: three changes. The minor list below needs two, because
    // "AutoLocator" is already row 0 after the refill.
    EXPECT_EQ(formatterRuns.count(), 3);  // emptied, "NullFormatter", "ScalarFormatter"
    EXPECT_EQ(minorRuns.count(), 2);      // emptied, "AutoLocator"
}

// Each pair of choices shows one slot at work. The first choice matters because the fields are all
// enabled in a new editor, and because some kinds leave them as the kind before did.
TEST(EarlyAxesEdit, MinorAndFormatterChoicesOpenOnlyTheirFields)
{
    struct Minor {
        const char *before, *chosen;
        bool num;
    };
    // The last two "FixedLocator" cases belong together: the count stays open after "MaxNLocator"
    // and closed after "NullLocator", so this kind changes nothing itself.
    for (const Minor &c :
         {Minor{"AutoLocator", "MaxNLocator", true}, Minor{"AutoLocator", "LinearLocator", true},
          Minor{"MaxNLocator", "LogLocator", false}, Minor{"MaxNLocator", "SymmetricalLogLocator", false},
          Minor{"MaxNLocator", "AutoLocator", false}, Minor{"MaxNLocator", "NullLocator", false},
          Minor{"MaxNLocator", "StrCategoryLocator", false}, Minor{"MaxNLocator", "FixedLocator", true},
          Minor{"NullLocator", "FixedLocator", false}}) {
        AxesEdit e(std::nullopt);
        e.yminorlocator->setCurrentText(c.before);
        e.yminorlocator->setCurrentText(c.chosen);
        EXPECT_EQ(e.ymlNum->isEnabled(), c.num) << c.chosen;
        // the base is opened by no minor kind
        EXPECT_FALSE(e.ymlBase->isEnabled()) << c.chosen;
        // The choices were made on the y axis, so the x fields must still be enabled as built.
        // This would catch a y slot wired to the x widgets.
        EXPECT_TRUE(e.xmlNum->isEnabled() && e.xmlBase->isEnabled());
    }

    struct Formatter {
        const char *before, *chosen;
        bool fmt, unit, vmax;
    };
    // The two "FuncFormatter" cases show that it closes no field by itself: after "EngFormatter"
    // the unit stays open, after "PercentFormatter" the maximum does.
    for (const Formatter &c : {Formatter{"NullFormatter", "StrMethodFormatter", true, false, false},
                               Formatter{"NullFormatter", "EngFormatter", false, true, false},
                               Formatter{"NullFormatter", "PercentFormatter", false, false, true},
                               Formatter{"EngFormatter", "ScalarFormatter", false, false, false},
                               Formatter{"EngFormatter", "StrCategoryFormatter", false, false, false},
                               Formatter{"StrMethodFormatter", "LogFormatterExponent", false, false, false},
                               Formatter{"EngFormatter", "FuncFormatter", false, true, false},
                               Formatter{"PercentFormatter", "FuncFormatter", false, false, true}}) {
        AxesEdit e(std::nullopt);
        // For "NullFormatter" this is no index change, so the fields are still all enabled when
        // the second choice is made. The slot then has to close the other two, not just open its
        // own.
        e.xtformatter->setCurrentText(c.before);
        e.xtformatter->setCurrentText(c.chosen);
        EXPECT_EQ(e.xtlfmt->isEnabled(), c.fmt) << c.chosen;
        EXPECT_EQ(e.xtlunit->isEnabled(), c.unit) << c.chosen;
        EXPECT_EQ(e.xtlvmax->isEnabled(), c.vmax) << c.chosen;
        EXPECT_TRUE(e.ytlfmt->isEnabled() && e.ytlunit->isEnabled() && e.ytlvmax->isEnabled());
    }
    // an emptied list leaves the fields as they were
    AxesEdit e(std::nullopt);
    e.xtformatter->setCurrentText("EngFormatter");
    // Clearing emits the index change with -1. The slot must leave the fields alone for that
    // value, as a refill by the major slot passes through it each time.
    e.xtformatter->clear();
    EXPECT_TRUE(e.xtlunit->isEnabled());
    EXPECT_FALSE(e.xtlfmt->isEnabled());
}

TEST(EarlyAxesEdit, ReadingGathersTheChosenKindsWithTheirParameters)
{
    AxesEdit e(std::nullopt);
    // The major locator has to be set first. Its slot refills the formatter and minor lists and
    // resets their choice, so a formatter chosen earlier would be lost, and "LogFormatterExponent"
    // is on offer here along with just two others.
    e.xmajorlocator->setCurrentText("SymmetricalLogLocator");
    e.xlocatorNum->setValue(6);
    e.xlocatorBase->setValue(3);
    e.xtformatter->setCurrentText("LogFormatterExponent");
    e.ymajorlocator->setCurrentText("MaxNLocator");
    e.ylocatorNum->setValue(7);
    e.yminorlocator->setCurrentText("MaxNLocator");
    e.ymlNum->setValue(3);
    e.ytformatter->setCurrentText("StrMethodFormatter");
    e.ytlfmt->setText("{x:g}");
    const Dict r = e.readsetting();
    // The parameter names depend on the kind: "numticks" with "base" for the logarithmic major
    // locator, "nbins" for "MaxNLocator" further down, though both counts come from the same sort
    // of spin box.
    EXPECT_EQ(keysOf(r.dict("xlctvalue")), (QStringList{"numticks", "base"}));
    EXPECT_EQ(difference(r.dict("xlctvalue"), argsOf({{"numticks", qlonglong(6)}, {"base", qlonglong(3)}})), "");
    // The test did not set this minor kind; it was selected by the major slot. Logarithmic minor
    // kinds are read without parameters, hence the empty dictionary below.
    EXPECT_EQ(r.value("xmlocator"), "SymmetricalLogLocator");
    EXPECT_TRUE(r.dict("xmlctvalue").isEmpty());
    // a logarithmic formatter takes the major locator's base, open or not
    EXPECT_EQ(difference(r.dict("xfmtvalue"), argsOf({{"base", qlonglong(3)}})), "");
    EXPECT_EQ(difference(r.dict("ylctvalue"), argsOf({{"nbins", qlonglong(7)}})), "");
    EXPECT_EQ(difference(r.dict("ymlctvalue"), argsOf({{"nbins", qlonglong(3)}})), "");
    EXPECT_EQ(difference(r.dict("yfmtvalue"), argsOf({{"fmt", "{x:g}"}})), "");

    // an emptied list has no rule: the reading fails where its parameters come up
    e.yminorlocator->clear();
    try {
        e.readsetting();
        ADD_FAILURE() << "no failure";
    } catch (const Error &err) {
        // The text is that of Python's error for a local variable used before it was set. A plain
        // EXPECT_THROW would check just the type, so the failure is caught here to compare the
        // message.
        EXPECT_EQ(err.message(), "local variable 'ymlctvalue' referenced before assignment");
    }
}

TEST(EarlyAxesEdit, ApplyToAllSendsANewReadingAndReversalSwapsTheLimits)
{
    const Dict base = freshRecord();
    // The record is given different limits for x and y, so a reversal of the wrong axis would be
    // noticed.
    AxesEdit e(with(base, {{"xlim", pair(0.0, 10.0)}, {"ylim", pair(1.0, 2.0)}}));
    e.writesetting();
    std::vector<Dict> sent;
    // The receiver stores its own copy and then alters it. The checks below show that neither the
    // editor's widgets nor its stored record follow that change.
    QObject::connect(&e, &AxesEdit::applyall, [&](const Dict &d) {
        sent.push_back(d);
        // a receiver may change what it got
        sent.back().insert("title", "changed");
    });
    QSignalSpy spy(&e, &AxesEdit::applyall);
    e.writesetting();
    e.pbt_reverseX->click();
    // Writing a record and reversing an axis change the widgets without sending anything; it takes
    // the apply button to emit the signal.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(e.xlimmin->text(), "10.0");
    EXPECT_EQ(e.xlimmax->text(), "0.0");
    EXPECT_EQ(e.ylimmin->text(), "1.0");
    e.applyaxset->click();
    e.applyaxset->click();
    ASSERT_EQ(sent.size(), 2u);
    // What is sent comes from the widgets at the moment of the click, so it holds the reversed
    // limits (10.0, 0.0), while the editor's stored record still has (0.0, 10.0).
    EXPECT_TRUE(pyEqual(sent[0].value("xlim"), pair(10.0, 0.0)));
    EXPECT_EQ(sent[1].value("title"), "changed");
    EXPECT_EQ(e.readsetting().value("title"), "");
    EXPECT_EQ(difference(*e.flatruler(), with(base, {{"xlim", pair(0.0, 10.0)}, {"ylim", pair(1.0, 2.0)}})), "");
    // Reversing twice gives back the first order, because the button swaps the two fields and does
    // not sort them.
    e.pbt_reverseX->click();
    EXPECT_EQ(e.xlimmin->text(), "0.0");

    // a reading that fails sends nothing, and a limit that is no number leaves both as they are
    e.comboBox_legendloc->setCurrentIndex(11);
    e.setFlatruler(Dict());
    // Calls the method directly instead of clicking, so the exception reaches the check without
    // passing through Qt's signal delivery. The reading fails before the signal is emitted, which
    // leaves the number of sent records at two.
    EXPECT_THROW(e.applytoall(), KeyError);
    EXPECT_EQ(sent.size(), 2u);
    e.ylimmax->setText("x");
    // Both fields are parsed before either is changed. If the swap wrote one field first, the bad
    // text "x" would leave the limits half exchanged.
    EXPECT_THROW(e.reverseYlim(), ValueError);
    EXPECT_EQ(e.ylimmin->text(), "1.0");
    EXPECT_EQ(e.ylimmax->text(), "x");
}

namespace {

using tvn::testing::MarkingTranslator;

// Searches the whole widget tree below the page, so labels inside nested pages are found too,
// whatever layout holds them.
QStringList labelTexts(const QWidget *page)
{
    QStringList out;
    for (const QLabel *label : page->findChildren<QLabel *>())
        out << label->text();
    return out;
}

}  // namespace

// The labels the editor adds go through the translator when it is built; a switch leaves an open
// editor as it was.
TEST(EarlyAxesEdit, TheAddedLabelsTakeTheLanguageTheyAreBuiltIn)
{
    // Built before the translator is installed, this editor serves as the one that is already open
    // when the language changes.
    AxesEdit open(std::nullopt);
    EXPECT_TRUE(labelTexts(open.xaxis).contains("Vmax"));
    MarkingTranslator marking{{"tvn::chart::flatruler::AxesEdit"}};
    QCoreApplication::installTranslator(&marking);
    // the language change reaches windows as a posted event
    QCoreApplication::sendPostedEvents();
    // Read while the translator is installed and after the language change has been delivered, so
    // unchanged texts show that the open editor ignored the event.
    const QStringList kept = labelTexts(open.yaxis);
    // Built while the translator is active. Its labels keep the marked texts after the removal
    // below, since the texts are fixed at construction.
    AxesEdit later(std::nullopt);
    // The translator is removed before the checks run, so neither a failed check nor a later test
    // sees marked texts.
    QCoreApplication::removeTranslator(&marking);
    QCoreApplication::sendPostedEvents();
    for (const char *t : {"Num", "Base", "Vmax"}) {
        EXPECT_TRUE(kept.contains(t)) << t;
        // The marking translator puts a text between angle quotes, so "Num" must appear with a
        // quote on each side. A label that bypassed the translator would show the bare word.
        EXPECT_TRUE(labelTexts(later.yaxis).contains(QString::fromUtf8("\u00ab") + t + QString::fromUtf8("\u00bb")))
            << t;
    }
}

// The two label places travel in one direction: a reading takes them from the boxes, but a write
// leaves the boxes alone. Writing a record and reading it back therefore returns "center" here and
// not the stored "left" and "bottom".
TEST(EarlyAxesEdit, LabelPlacesAreReadButNotWritten)
{
    Dict record = freshRecord();
    record.insert("xlabelloc", "left");
    record.insert("ylabelloc", "bottom");
    AxesEdit e(record);
    e.writesetting();
    EXPECT_EQ(e.xlabelloc->currentText(), "center");
    EXPECT_EQ(e.ylabelloc->currentText(), "center");
    // Changes one box by hand to show that the reading really follows the widget, while the x
    // place keeps its starting value.
    e.ylabelloc->setCurrentText("top");
    const Dict read = e.readsetting();
    EXPECT_EQ(read.value("ylabelloc"), "top");
    EXPECT_EQ(read.value("xlabelloc"), "center");
}

TEST(EarlyAxesEdit, LineStylesAreSeparateListsOnEveryCall)
{
    // The two lists are tied by position: code 2, "-.", is shown as name 2, "Dash_dot". Anyone who
    // adds or moves an entry has to change both lists alike.
    auto a = AxesEdit::linestyle();
    const auto b = AxesEdit::linestyle();
    EXPECT_EQ(a.codes, (QStringList{"-", "--", "-.", ":", "None"}));
    EXPECT_EQ(a.names, (QStringList{"Solid", "dashed", "Dash_dot", "Dotted", "None"}));
    // Changes the caller's copy. Neither the result fetched earlier nor a new call may see it,
    // otherwise one caller could change the style codes for all editors.
    a.codes[0] = "x";
    EXPECT_EQ(b.codes[0], "-");
    EXPECT_EQ(AxesEdit::linestyle().codes[0], "-");
}

TEST(EarlyFigureForm, BuildsItsPagesButtonsAndTextsOnAnyWidget)
{
    QWidget w;
    // The name is set before setupUi on purpose: the setup must keep a name the widget already
    // has.
    w.setObjectName("mine");
    tvn::chart::Ui_FigEditerForm ui;
    ui.setupUi(&w);
    EXPECT_EQ(w.objectName(), "mine");
    EXPECT_EQ(w.windowTitle(), "Form");
    EXPECT_EQ(w.minimumSize(), QSize(480, 0));
    EXPECT_EQ(w.maximumSize(), QSize(500, 800));
    // An ASSERT, since the checks below go through the tabs by index and rely on there being
    // three.
    ASSERT_EQ(ui.tabWidget->count(), 3);
    EXPECT_EQ(ui.tabWidget->currentWidget(), ui.figax);
    EXPECT_EQ(ui.tabWidget->tabText(0), "Figax");
    EXPECT_EQ(ui.tabWidget->tabText(1), "Axes");
    EXPECT_EQ(ui.tabWidget->tabText(2), "Curves");
    EXPECT_TRUE(ui.tabWidget->isMovable());
    EXPECT_TRUE(ui.tabWidget->tabBarAutoHide());
    EXPECT_EQ(ui.tabWidget->styleSheet(), "#tabWidget{\nborder:none\n}");
    EXPECT_EQ(ui.axestab->styleSheet(), "#axestab{\nborder:none;\npadding:0\n}\n");
    // Checks the length as well, so a lost or added line break is easy to spot: 10 + 13 + 10 + 2 =
    // 35 characters over the four lines.
    EXPECT_EQ(ui.axestab->styleSheet().size(), 35);
    for (QTabWidget *inner : {ui.axestab, ui.curvetab}) {
        // The axes and curve tabs start without pages; an empty tab widget reports the current
        // index -1, so code that uses the index must allow for that.
        EXPECT_EQ(inner->count(), 0);
        EXPECT_EQ(inner->currentIndex(), -1);
    }
    EXPECT_EQ(items(ui.comboBox_sizemodel),
              (QStringList{"Customed", "SCI one Column", "SCI 1/2 Column", "SCI 1/4 Column"}));
    EXPECT_EQ(ui.comboBox_sizemodel->currentText(), "Customed");
    EXPECT_EQ(ui.figwidth->minimumSize(), QSize(100, 25));
    EXPECT_EQ(ui.figwidth->maximumSize(), QSize(100, 25));
    EXPECT_EQ(ui.figheight->maximumWidth(), 100);
    EXPECT_EQ(ui.figheight->minimumWidth(), 0);
    EXPECT_EQ(ui.figax->maximumWidth(), 454445);
    EXPECT_EQ(ui.curvetab->minimumWidth(), 480);
    EXPECT_EQ(ui.curves->minimumWidth(), 465);

    // OK, Cancel, an empty column, Apply
    EXPECT_EQ(ui.gridLayout_3->itemAtPosition(0, 0)->widget(), ui.bt_ok);
    EXPECT_EQ(ui.gridLayout_3->itemAtPosition(0, 1)->widget(), ui.bt_cancel);
    // Asking for an empty grid cell returns null and is no error. The gap separates the Apply
    // button from the other two.
    EXPECT_EQ(ui.gridLayout_3->itemAtPosition(0, 2), nullptr);
    EXPECT_EQ(ui.gridLayout_3->itemAtPosition(0, 3)->widget(), ui.bt_apply);
    EXPECT_EQ(ui.gridLayout_3->spacing(), 0);
    EXPECT_TRUE(ui.bt_ok->autoDefault());
    EXPECT_FALSE(ui.bt_ok->isDefault());
    EXPECT_EQ(ui.bt_cancel->minimumWidth(), 0);
    EXPECT_EQ(ui.bt_apply->minimumWidth(), 80);

    // ten rows; the face colour row has no field and the font rows no label
    EXPECT_EQ(ui.formLayout->rowCount(), 10);
    // The label of this row is present, but its field is free, so code that wants the field must
    // be ready for a null item here.
    EXPECT_EQ(ui.formLayout->itemAt(3, QFormLayout::FieldRole), nullptr);
    for (int row : {5, 7, 9})
        EXPECT_EQ(ui.formLayout->itemAt(row, QFormLayout::LabelRole), nullptr) << row;
    EXPECT_EQ(ui.gridLayout_8->itemAtPosition(0, 1)->widget(), ui.label_25);
    EXPECT_EQ(ui.gridLayout_10->itemAtPosition(0, 0)->widget(), ui.label_12);
    // Each label is paired with its exact text. Several texts repeat, such as "color" and "font",
    // so a search by text could not tell the rows apart.
    const std::vector<std::pair<QLabel *, QString>> texts = {
        {ui.label, "SizeModel"},  {ui.label_2, "Width(cm)"}, {ui.label_3, "Height(cm)"}, {ui.label_4, "Facecolor"},
        {ui.label_5, "suptitle"}, {ui.label_6, "color"},     {ui.label_7, "font"},       {ui.label_8, "supxlabel"},
        {ui.label_9, "color"},    {ui.label_10, "font"},     {ui.label_11, "supylabel"}, {ui.label_25, "color"},
        {ui.label_12, "font"}};
    for (const auto &[label, text] : texts)
        EXPECT_EQ(label->text(), text) << text.toStdString();
    EXPECT_EQ(ui.bt_apply->text(), "Apply");
    for (QLineEdit *edit : {ui.lineEdit_suptitle, ui.lineEdit_supxlabel, ui.lineEdit_supylabel})
        EXPECT_TRUE(edit->text().isEmpty());

    // the texts can be set again at any time
    ui.bt_ok->setText("x");
    // Setting the texts again overwrites what was changed on the button but builds nothing: the
    // tab count below is still three.
    ui.retranslateUi(&w);
    EXPECT_EQ(ui.bt_ok->text(), "OK");
    EXPECT_EQ(ui.tabWidget->count(), 3);
}

// The early figure form and the axes editor have no catalogue entries: they read in English under
// Chinese too.
TEST(EarlyFigureForm, NoTextHasACatalogueEntry)
{
    QFile file(QStringLiteral(TVN_TEST_DATA_DIR "/../../../resources/translations/zh-CN.ts"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QMap<QString, QSet<QString>> sources;
    QString context;
    // In a translation file the name element of a context stands before its messages, so the last
    // name seen is the context of each source text that follows. The loop also ends on a parse
    // error, because atEnd() is then true.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            sources[context].insert(xml.readElementText());
    }
    // Guards the two checks below, which would pass without meaning if the file were empty or
    // nothing had been collected.
    ASSERT_FALSE(sources.isEmpty());
    EXPECT_FALSE(sources.contains("FigEditerForm"));
    AxesEdit e(std::nullopt);
    // The class name with its namespaces is the context under which Qt looks up a class's own tr()
    // texts, so it is taken from the meta object instead of being typed here.
    EXPECT_FALSE(sources.contains(e.metaObject()->className()));
    // Besides the missing catalogue entries, this makes sure the added "Vmax" label is really
    // present in English on the x axis page.
    bool shown = false;
    for (const QLabel *label : e.findChildren<QLabel *>())
        shown = shown || (label->text() == "Vmax" && e.xaxis->isAncestorOf(label));
    EXPECT_TRUE(shown);
}
