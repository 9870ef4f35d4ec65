// The marginal-axes editor: its construction, the fill and read of its three records (one table
// of single edits), the choice rules of its locator and formatter lists, stored choices shown by
// kind, failing fills, and apply-to-all; and a real marginal chart's records through the form.
#include <cmath>
#include <functional>
#include <span>

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chart/margaxes.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/figuredocument.h"
#include "core/sheetgrid.h"
#include "noquestions.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// Ranges, spine positions and a dragged legend's place all stand in the records as such
// two-element lists, for example ("axes", 0.5).
QVariantList pair(const QVariant &a, const QVariant &b)
{
    return {a, b};
}

// The suffix says which text the font belongs to: "xl" gives fontname_xl for the x label, "xtl"
// gives fontname_xtl for the x tick labels, and "lg" is the legend.
void font(Dict &d, const QString &suffix, const QString &family, double size)
{
    d.insert("fontname_" + suffix, family);
    d.insert("fontstyle_" + suffix, "normal");
    d.insert("fontweight_" + suffix, "bold");
    d.insert("fontsize_" + suffix, size);
}

// Builds the small parameter dictionaries of locators and formatters. Whole numbers are written
// with LL at the call sites so that the QVariant holds a 64-bit integer.
Dict params(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    Dict d;
    for (const auto &[k, v] : entries)
        d.insert(k, v);
    return d;
}

// One axis' keys in the records' order, with values the form shows exactly (the label location
// is the form's "center", the minor ticks follow the major ones).
void axis(Dict &d, const QString &a, bool minor, const QString &locator, const Dict &lct, const QString &fmt,
          const Dict &fmtvalue)
{
    // Key names are put together from the axis letter: with "x" this gives xlabel, pad_xl, xlim
    // and direction_majorxt. The order of the inserts is part of the expected result, since the
    // tests compare the key order too.
    d.insert(a + "label", "I (" + a + ")");
    d.insert(a + "labelloc", "center");
    d.insert("pad_" + a + "l", 4.5);
    font(d, a + "l", "DejaVu Sans", 11.0);
    d.insert("fontcolor_" + a + "l", "#112233");
    d.insert(a + "lim", pair(-2.5, 7.25));
    d.insert(a + "axisPos", a == "x" ? "top" : "right");
    d.insert(a + "locator", locator);
    d.insert(a + "lctvalue", lct.toVariant());
    // Minor locators belong to the main axes alone. With them an axis has 31 keys, without them
    // 29.
    if (minor) {
        d.insert(a + "mlocator", "MaxNLocator");
        d.insert(a + "mlctvalue", params({{"nbins", 3LL}}).toVariant());
    }
    d.insert(a + "fmt", fmt);
    d.insert(a + "fmtvalue", fmtvalue.toVariant());
    font(d, a + "tl", "DejaVu Serif", 9.0);
    d.insert("direction_major" + a + "t", "inout");
    d.insert("length_major" + a + "t", 7.0);
    d.insert("width_major" + a + "t", 1.5);
    d.insert("color_major" + a + "t", "#445566");
    d.insert("pad_major" + a + "t", 3.5);
    d.insert("direction_minor" + a + "t", "inout");
    // Four sevenths of the major length 7.0, which is the ratio the form uses to derive it.
    // Another number here would make the page readers differ from the stored record, because they
    // compute the minor length from the major one.
    d.insert("length_minor" + a + "t", 4.0);
    d.insert("width_minor" + a + "t", 1.5);
    d.insert("color_minor" + a + "t", "#445566");
    d.insert(a + "tl_deg", 30LL);
    d.insert("color_" + a + "tl", "#778899");
}

// Width and colour are the same on all four sides, as the form has one control for each. With
// perSide every side also gets a visibility and a position: the top is hidden, the left stands at
// ("axes", 0.5) and the others at ("outward", 2.0).
void spines(Dict &d, bool perSide)
{
    for (const char *side : {"bottom", "top", "left", "right"}) {
        d.insert(QString(side) + "width", 1.25);
        d.insert(QString(side) + "color", "#0000ff");
        if (perSide) {
            d.insert(QString(side) + "Vis", QString(side) != "top");
            d.insert(QString(side) + "loc", QString(side) == "left" ? pair("axes", 0.5) : pair("outward", 2.0));
        }
    }
}

void grid(Dict &d)
{
    d.insert("gridshow", true);
    d.insert("gridlw", 0.75);
    d.insert("gridls", "--");
    d.insert("gridlc", "#808080");
}

Dict mainRecord()
{
    Dict d;
    d.insert("axfc", "#fafafa");
    spines(d, false);
    d.insert("lengedShow", true);
    d.insert("lengedloc", 2LL);
    d.insert("lgframeon", false);
    font(d, "lg", "DejaVu Sans Mono", 8.0);
    d.insert("lgcolor", "#123456");
    d.insert("lgncol", 2LL);
    grid(d);
    // The parameter key depends on the locator kind: MaxNLocator counts with nbins, LinearLocator
    // with numticks. The two axes differ so that a mix-up of x and y widgets shows.
    axis(d, "x", true, "MaxNLocator", params({{"nbins", 7LL}}), "StrMethodFormatter", params({{"fmt", "{x:.1f}"}}));
    axis(d, "y", true, "LinearLocator", params({{"numticks", 6LL}}), "PercentFormatter", params({{"xmax", 50LL}}));
    return d;
}

// A marginal record has no legend and describes a single axis, whose letter is given by the
// caller, but it does hold visibility and position for each spine.
Dict marginRecord(const QString &a, const QString &locator, const Dict &lct, const QString &fmt, const Dict &fv)
{
    Dict d;
    d.insert("axfc", "#ffffee");
    spines(d, true);
    grid(d);
    axis(d, a, false, locator, lct, fmt, fv);
    return d;
}

// The position in the list decides which page shows a record: 0 is the main axes, 1 the marginal x
// axes with their y axis (the mxy widgets), 2 the marginal y axes with their x axis (the myx
// widgets). All three must be there in this order for a fill.
QVariantList records()
{
    return {mainRecord().toVariant(),
            marginRecord("y", "LogLocator", params({{"numticks", 4LL}, {"base", 2LL}}), "LogFormatterMathtext",
                         params({{"base", 2LL}}))
                .toVariant(),
            marginRecord("x", "MaxNLocator", params({{"nbins", 5LL}}), "EngFormatter", params({{"unit", "pA"}}))
                .toVariant()};
}

// Gives a copy. A test that changes the result has to put it back into the list with toVariant()
// before the editor can see the change.
Dict rec(const QVariantList &list, int i)
{
    return list[i].value<Dict>();
}

// The keys two records hold with different values, and keys only one holds.
QStringList differences(const Dict &a, const Dict &b)
{
    QStringList out;
    for (auto it = a.begin(); it != a.end(); ++it)
        if (!b.contains(it.key()) || !pyEqual(it.value(), b.value(it.key())))
            out << it.key();
    // Shared keys were compared in the first loop, so this one adds just the keys b holds alone
    // and no key is listed twice. Key order plays no part here; the tests check it through keysOf.
    for (auto it = b.begin(); it != b.end(); ++it)
        if (!a.contains(it.key()))
            out << it.key();
    return out;
}

// A record's keys in order, as one text a failure shows.
std::string keysOf(const Dict &d)
{
    return d.keys().join(", ").toStdString();
}

QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

}  // namespace

TEST(MarginalAxesEditor, ConstructionFillsTheListsPlacesThePickersAndRunsNoRule)
{
    // The braces matter: with round brackets this line would declare a function instead of an
    // editor. A null QVariant stands for an editor that has no records yet.
    AxesmarginalEdit e{QVariant()};
    EXPECT_EQ(e.tabWidget->tabPosition(), QTabWidget::West);
    EXPECT_EQ(e.tabWidget->currentIndex(), 3);
    EXPECT_EQ(e.tickpos, (QStringList{"in", "out", "inout"}));
    const QStringList styles{"Solid", "dashed", "Dash_dot", "Dotted", "None"};
    for (QComboBox *ls : {e.gridls, e.mxgridls, e.mygridls}) {
        EXPECT_EQ(items(ls), styles);
        EXPECT_EQ(ls->currentText(), "Solid");
    }
    const QStringList six{"AutoLocator", "MaxNLocator",           "LinearLocator",
                          "LogLocator",  "SymmetricalLogLocator", "NullLocator"};
    // Just the two x lists of the main page start with the categorical locator as a seventh entry;
    // the y lists and both marginal lists start with six.
    EXPECT_EQ(items(e.xmajorlocator), six + QStringList{"StrCategoryLocator"});
    EXPECT_EQ(items(e.xminorlocator), six + QStringList{"StrCategoryLocator"});
    for (QComboBox *major : {e.ymajorlocator, e.yminorlocator, e.mxymajorlocator, e.myxmajorlocator})
        EXPECT_EQ(items(major), six) << major->objectName().toStdString();
    for (QComboBox *fmt : {e.xtformatter, e.ytformatter, e.mxytformatter, e.myxtformatter}) {
        EXPECT_EQ(items(fmt), (QStringList{"NullFormatter", "StrMethodFormatter", "ScalarFormatter", "EngFormatter",
                                           "PercentFormatter", "StrCategoryFormatter", "LogFormatterSciNotation",
                                           "LogFormatterMathtext", "LogFormatterExponent"}));
        EXPECT_EQ(fmt->currentText(), "NullFormatter");
    }
    // no rule has run: every parameter field stands as the form made it
    for (QWidget *w : std::initializer_list<QWidget *>{e.xlocatorNum, e.xlocatorBase, e.xmlNum, e.xmlBase, e.xtlfmt,
                                                       e.xtlunit, e.xtlvmax, e.mxylocatorNum, e.myxtlunit})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    // the pickers stand in the cells the form leaves for them, 25 pixels high
    EXPECT_EQ(e.formLayout_3->itemAt(1, QFormLayout::FieldRole)->widget(), e.titlefont);
    EXPECT_EQ(e.formLayout_3->itemAt(19, QFormLayout::FieldRole)->widget(), e.gridcolor);
    EXPECT_EQ(e.formLayout_10->itemAt(25, QFormLayout::FieldRole)->widget(), e.myxtlcolor);
    EXPECT_EQ(e.gridLayout->itemAtPosition(0, 3)->widget(), e.mxgridcolor);
    EXPECT_EQ(e.gridLayout_8->itemAtPosition(1, 1)->widget(), e.xtcolor);
    EXPECT_EQ(e.gridLayout_2->itemAtPosition(1, 1)->widget(), e.splinecolor);
    EXPECT_EQ(e.gridLayout_37->itemAtPosition(1, 1)->widget(), e.myxtcolor);
    const auto pickers = e.findChildren<QWidget *>();
    int placed = 0;
    // findChildren gives every widget below the editor at any depth, so the casts pick out the
    // colour and font pickers. Equal minimum and maximum heights fix their height.
    for (QWidget *w : pickers)
        if (qobject_cast<widgets::ColorLayout *>(w) || qobject_cast<widgets::Fontlayout *>(w)) {
            ++placed;
            EXPECT_EQ(w->minimumHeight(), 25);
            EXPECT_EQ(w->maximumHeight(), 25);
        }
    EXPECT_EQ(placed, 33);

    // an editor without records shows, and writing it refuses before anything changes
    EXPECT_THROW(e.writesetting(), TypeError);
    EXPECT_EQ(e.xmajorlocator->currentText(), "AutoLocator");
    // Two records and four records are both refused with ValueError, while the missing list above
    // gives TypeError. The label is still empty afterwards, which shows that the length is checked
    // before the first field is filled.
    for (const QVariantList &wrong : {records().mid(0, 2), records() + QVariantList{QVariant()}}) {
        e.setFlatruler(wrong);
        EXPECT_THROW(e.writesetting(), ValueError);
        EXPECT_EQ(e.xlabeledit->text(), "");
    }
}

TEST(MarginalAxesEditor, RecordsReadBackAsWrittenAndEachEditChangesItsKeys)
{
    const QVariantList stored = records();
    AxesmarginalEdit e{stored};
    e.writesetting();

    // untouched: the records come back whole, in their order; the page readers agree
    const QVariantList back = e.readsetting();
    ASSERT_EQ(back.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Values and key order are checked apart, because differences() looks keys up by name and
        // would accept a record with the right values in another order.
        EXPECT_EQ(differences(rec(back, i), rec(stored, i)), QStringList()) << "record " << i;
        EXPECT_EQ(keysOf(rec(back, i)), keysOf(rec(stored, i))) << "record " << i;
    }
    EXPECT_EQ(keysOf(e.readaxsetting()), keysOf(rec(stored, 0)));
    // The sum is 1 face colour, 8 spine keys, 9 legend keys, 4 grid keys and twice 31 axis keys. A
    // key added to the main record has to be counted here as well.
    EXPECT_EQ(e.readaxsetting().size(), 84);
    // Here the sum is 1 face colour, 16 spine keys, 4 grid keys and 29 axis keys. The X reader
    // belongs to record 1, whose axis keys carry the letter y, and the Y reader to record 2, whose
    // keys carry x.
    EXPECT_EQ(e.readaxXsetting().size(), 50);
    EXPECT_EQ(e.readaxYsetting().size(), 50);
    EXPECT_EQ(differences(e.readaxXsetting(), rec(stored, 1)), QStringList());
    EXPECT_EQ(differences(e.readaxYsetting(), rec(stored, 2)), QStringList());

    // one control changed: exactly the keys it stands for change, in the records it belongs to
    struct Edit {
        // One row is a label for failures, an action on a filled editor, the index of the record
        // it touches, and the keys that must change with their new values. An empty list of keys
        // means that no record may change at all.
        const char *what;
        std::function<void(AxesmarginalEdit &)> change;
        int record;
        std::vector<std::pair<QString, QVariant>> expected;
    };
    // Some rows change more than one key. A major tick length of 10 gives a minor length of 10 * 4
    // / 7 = 5.714285714285714. Choosing LogLocator for y keeps the count 6, takes the base 10 from
    // its box, moves the minor locator to LogLocator with no parameters, and moves the formatter
    // to the first logarithmic one. Grid styles are stored as codes, so the entry "Dotted" comes
    // back as ":".
    const std::vector<Edit> edits = {
        {"spine width",
         [](auto &e) { e.spWidth->setValue(2.5); },
         0,
         {{"bottomwidth", 2.5}, {"topwidth", 2.5}, {"leftwidth", 2.5}, {"rightwidth", 2.5}}},
        {"legend location", [](auto &e) { e.comboBox_legendloc->setCurrentIndex(3); }, 0, {{"lengedloc", 3LL}}},
        {"legend shown", [](auto &e) { e.legendshow->setChecked(false); }, 0, {{"lengedShow", false}}},
        {"legend columns", [](auto &e) { e.lgncol->setValue(4); }, 0, {{"lgncol", 4LL}}},
        {"grid style", [](auto &e) { e.gridls->setCurrentIndex(4); }, 0, {{"gridls", "None"}}},
        {"x label", [](auto &e) { e.xlabeledit->setText("t (s)"); }, 0, {{"xlabel", "t (s)"}}},
        {"x label place", [](auto &e) { e.xlabelloc->setCurrentText("left"); }, 0, {{"xlabelloc", "left"}}},
        {"y limits", [](auto &e) { e.ylimmin->setValue(5); }, 0, {{"ylim", pair(5.0, 7.25)}}},
        {"x tick length",
         [](auto &e) { e.xticklength->setValue(10); },
         0,
         {{"length_majorxt", 10.0}, {"length_minorxt", 5.714285714285714}}},
        {"y tick direction",
         [](auto &e) { e.ytickstyle->setCurrentText("out"); },
         0,
         {{"direction_majoryt", "out"}, {"direction_minoryt", "out"}}},
        {"x count",
         [](auto &e) { e.xlocatorNum->setValue(9); },
         0,
         {{"xlctvalue", params({{"nbins", 9LL}}).toVariant()}}},
        {"x minor count",
         [](auto &e) { e.xmlNum->setValue(8); },
         0,
         {{"xmlctvalue", params({{"nbins", 8LL}}).toVariant()}}},
        {"x minor base (never read)", [](auto &e) { e.xmlBase->setValue(3); }, 0, {}},
        {"x format",
         [](auto &e) { e.xtlfmt->setText("{x:g}"); },
         0,
         {{"xfmtvalue", params({{"fmt", "{x:g}"}}).toVariant()}}},
        {"y major to log",
         [](auto &e) { e.ymajorlocator->setCurrentText("LogLocator"); },
         0,
         {{"ylocator", "LogLocator"},
          {"ylctvalue", params({{"numticks", 6LL}, {"base", 10LL}}).toVariant()},
          {"ymlocator", "LogLocator"},
          {"ymlctvalue", Dict().toVariant()},
          {"yfmt", "LogFormatterSciNotation"},
          {"yfmtvalue", params({{"base", 10LL}}).toVariant()}}},
        {"x tick-label rotation", [](auto &e) { e.xtldeg->setValue(-360); }, 0, {{"xtl_deg", -360LL}}},
        {"title row (not kept)", [](auto &e) { e.axtitleEdit->setText("ignored"); }, 0, {}},
        {"top spine shown", [](auto &e) { e.checkBox_mxspTop->setChecked(true); }, 1, {{"topVis", true}}},
        {"left spine place",
         [](auto &e) { e.mxleftpostype->setCurrentText("data"); },
         1,
         {{"leftloc", pair("data", 0.5)}}},
        {"marginal x grid width", [](auto &e) { e.mxgridlw->setValue(2); }, 1, {{"gridlw", 2.0}}},
        {"marginal x base (log formatter too)",
         [](auto &e) { e.mxylocatorBase->setValue(3); },
         1,
         {{"ylctvalue", params({{"numticks", 4LL}, {"base", 3LL}}).toVariant()},
          {"yfmtvalue", params({{"base", 3LL}}).toVariant()}}},
        {"marginal x label", [](auto &e) { e.mxylabeledit->setText("count"); }, 1, {{"ylabel", "count"}}},
        {"marginal y unit",
         [](auto &e) { e.myxtlunit->setText("nA"); },
         2,
         {{"xfmtvalue", params({{"unit", "nA"}}).toVariant()}}},
        {"marginal y formatter",
         [](auto &e) { e.myxtformatter->setCurrentText("PercentFormatter"); },
         2,
         {{"xfmt", "PercentFormatter"}, {"xfmtvalue", params({{"xmax", 100LL}}).toVariant()}}},
        {"marginal y grid style", [](auto &e) { e.mygridls->setCurrentIndex(3); }, 2, {{"gridls", ":"}}},
        {"marginal y tick side", [](auto &e) { e.myxtickpos->setCurrentText("bottom"); }, 2, {{"xaxisPos", "bottom"}}},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.what);
        // Each row gets its own editor, so edits do not add up. The change comes after the fill,
        // which would otherwise overwrite it.
        AxesmarginalEdit f{stored};
        f.writesetting();
        edit.change(f);
        const QVariantList got = f.readsetting();
        // All three records are compared, not just the edited one, so an edit that leaks into
        // another page fails here.
        for (int i = 0; i < 3; ++i) {
            Dict want = rec(stored, i);
            if (i == edit.record)
                for (const auto &[k, v] : edit.expected) {
                    // A key misspelt in the table would otherwise be inserted as a new one and
                    // fail later with a less clear message. An edit changes values of existing
                    // keys and adds none.
                    ASSERT_TRUE(want.contains(k)) << k.toStdString();
                    want.insert(k, v);
                }
            EXPECT_EQ(differences(rec(got, i), want), QStringList()) << "record " << i;
            EXPECT_EQ(keysOf(rec(got, i)), keysOf(rec(stored, i))) << "record " << i;
        }
    }
}

TEST(MarginalAxesEditor, StoredValuesTheFormDoesNotShowComeBackWhileUntouched)
{
    QVariantList stored = records();
    Dict main = rec(stored, 0);
    main.insert("xlabelloc", "right");         // not shown: the fill leaves the place list alone
    main.insert("length_minorxt", 2.0);        // minor ticks have no widgets
    main.insert("lengedloc", pair(0.2, 0.8));  // a dragged legend: no location code
    main.insert("title", "kept");              // a key of the axes record the form does not edit
    stored[0] = main.toVariant();
    AxesmarginalEdit e{stored};
    e.writesetting();
    EXPECT_EQ(e.comboBox_legendloc->currentText(), "customed");
    // The widgets cannot show these four values, yet the records come back whole: readsetting
    // gives the stored value for a key whose widget has not been touched since the fill.
    EXPECT_EQ(differences(rec(e.readsetting(), 0), main), QStringList());
    // the page reader gives what the widgets show
    const Dict shown = e.readaxsetting();
    EXPECT_EQ(shown.value("xlabelloc").toString(), "center");
    EXPECT_EQ(shown.value("length_minorxt").toDouble(), 4.0);
    // With "customed" selected there is no code to read from the list, so even the page reader
    // takes the stored pair.
    EXPECT_TRUE(pyEqual(shown.value("lengedloc"), pair(0.2, 0.8)));
    EXPECT_FALSE(shown.contains("title"));
    // an edit of the major length derives the minor one again
    e.xticklength->setValue(3.5);
    // 3.5 * 4 / 7 = 2.0, the same ratio that gave 4.0 for the major length of 7.
    EXPECT_EQ(rec(e.readsetting(), 0).value("length_minorxt").toDouble(), 2.0);
}

TEST(MarginalAxesEditor, ANewRecordGivenWithoutAFillLeavesTheReadingWithTheForm)
{
    QVariantList shown = records();
    Dict main = rec(shown, 0);
    main.insert("title", "kept");  // not edited by the form: passed through from what it shows
    shown[0] = main.toVariant();
    AxesmarginalEdit e{shown};
    e.show();
    e.writesetting();
    // A copy, so the first records stay at hand in shown as what the form displays while next
    // becomes the list it is given.
    QVariantList next = shown;
    Dict other = main;
    other.insert("xlabel", "other label");
    other.insert("title", "other title");
    next[0] = other.toVariant();
    Dict margin = rec(next, 1);
    margin.insert("pad_yl", 9.0);
    next[1] = margin.toVariant();
    // Replaces the records without filling the form. From here until the next writesetting the
    // widgets show the old list and the editor holds the new one.
    e.setFlatruler(next);
    // the user types into the y label of the form that still shows the first records
    e.ylabeledit->setFocus();
    // The typed text has to replace the label "I (y)" from the fill, not be added to it.
    e.ylabeledit->selectAll();
    QTest::keyClicks(e.ylabeledit, "typed");
    const QVariantList read = e.readsetting();
    // The expected record is the displayed one plus the typed label. Its title is "kept", not
    // "other title", and the changed pad of 9.0 is absent from record 1: reading goes back to the
    // records of the last fill, not to those given since.
    Dict want = main;
    want.insert("ylabel", "typed");
    EXPECT_EQ(differences(rec(read, 0), want), QStringList());
    EXPECT_EQ(differences(rec(read, 1), rec(shown, 1)), QStringList());
    EXPECT_EQ(differences(rec(read, 2), rec(shown, 2)), QStringList());
    // the fill then shows the new records and reads them back
    e.writesetting();
    EXPECT_EQ(e.xlabeledit->text(), "other label");
    EXPECT_EQ(differences(rec(e.readsetting(), 0), other), QStringList());
    EXPECT_EQ(differences(rec(e.readsetting(), 1), margin), QStringList());
}

TEST(MarginalAxesEditor, LegendLocationAndTruthRules)
{
    struct Case {
        QVariant loc, shown;
        int index;
        bool checked;
    };
    // Whole numbers from 0 to 10 select the entry of that index. Everything else goes to entry 11,
    // "customed": a pair, a text, a float such as 2.0, a bool, 11 itself and numbers out of range.
    // The second value is read by Python's rules of truth: 0, "", an empty list and None leave the
    // box unchecked, while 2, "x" and [1] check it.
    const std::vector<Case> cases = {
        {3LL, 0LL, 3, false},
        {0LL, 2LL, 0, true},
        {10LL, "x", 10, true},
        {11LL, "", 11, false},
        {2.0, QVariantList{}, 11, false},
        {true, QVariantList{1}, 11, true},
        {"upper left", QVariant(), 11, false},
        {pair(0.1, 0.9), true, 11, true},
        // an integer that is no location stays as stored behind "customed" instead of no entry
        {42LL, false, 11, false},
        {-1LL, false, 11, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(pyRepr(c.loc).toStdString());
        QVariantList stored = records();
        Dict main = rec(stored, 0);
        main.insert("lengedloc", c.loc);
        main.insert("lengedShow", c.shown);
        stored[0] = main.toVariant();
        AxesmarginalEdit e{stored};
        e.writesetting();
        EXPECT_EQ(e.comboBox_legendloc->currentIndex(), c.index);
        EXPECT_EQ(e.legendshow->isChecked(), c.checked);
        const Dict back = e.readaxsetting();
        // Behind "customed" the stored value itself is expected back, so 42 stays 42. For a real
        // location the index is the value.
        EXPECT_TRUE(pyEqual(back.value("lengedloc"), c.index == 11 ? c.loc : QVariant(qlonglong(c.index))));
    }
    // "customed" chosen over a stored code gives the stored code back
    AxesmarginalEdit e{records()};
    e.writesetting();
    e.comboBox_legendloc->setCurrentIndex(11);
    EXPECT_TRUE(pyEqual(e.readaxsetting().value("lengedloc"), 2LL));
}

TEST(MarginalAxesEditor, MajorChoiceRebuildsFormatterAndMinorListsAndOpensItsFields)
{
    // What one major choice must lead to: the formatter list and its entry, the minor list and its
    // entry, whether the minor list is open, and whether the count and base fields are open.
    struct Case {
        const char *major;
        QStringList formatters;
        const char *formatter;
        QStringList minors;
        const char *minor;
        bool minorOpen, num, base;
    };
    const QStringList nine{
        "NullFormatter",       "StrMethodFormatter",   "ScalarFormatter",         "EngFormatter",
        "PercentFormatter",    "StrCategoryFormatter", "LogFormatterSciNotation", "LogFormatterMathtext",
        "LogFormatterExponent"};
    const QStringList logs{"LogFormatterSciNotation", "LogFormatterMathtext", "LogFormatterExponent"};
    const QStringList plain{"AutoLocator", "MaxNLocator", "LinearLocator", "NullLocator", "StrCategoryLocator"};
    const QStringList logMinor{"LogLocator", "SymmetricalLogLocator"};
    // Two families show in the rows. The logarithmic locators leave three formatters and two minor
    // kinds, lock the minor list and open both count and base. The others offer nine formatters
    // and five minor kinds and keep the minor list open; of these, MaxNLocator and LinearLocator
    // open the count. In every row the minor entry follows the major kind.
    const std::vector<Case> cases = {
        {"LogLocator", logs, "LogFormatterSciNotation", logMinor, "LogLocator", false, true, true},
        {"SymmetricalLogLocator", logs, "LogFormatterSciNotation", logMinor, "SymmetricalLogLocator", false, true,
         true},
        {"MaxNLocator", nine, "ScalarFormatter", plain, "MaxNLocator", true, true, false},
        {"LinearLocator", nine, "ScalarFormatter", plain, "LinearLocator", true, true, false},
        {"NullLocator", nine, "ScalarFormatter", plain, "NullLocator", true, false, false},
        {"StrCategoryLocator", nine, "ScalarFormatter", plain, "StrCategoryLocator", true, false, false},
        {"AutoLocator", nine, "ScalarFormatter", plain, "AutoLocator", true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.major);
        AxesmarginalEdit e{QVariant()};
        // start away from the case, so choosing it changes the entry
        e.xmajorlocator->setCurrentText(QLatin1String(c.major) == "LinearLocator" ? "LogLocator" : "LinearLocator");
        e.xtformatter->setCurrentText("EngFormatter");
        // A marker value: opening and closing fields or rebuilding lists must not reset a number
        // already entered.
        e.xlocatorNum->setValue(42);
        e.xmajorlocator->setCurrentText(c.major);
        EXPECT_EQ(items(e.xtformatter), c.formatters);
        EXPECT_EQ(e.xtformatter->currentText(), c.formatter);
        EXPECT_EQ(items(e.xminorlocator), c.minors);
        EXPECT_EQ(e.xminorlocator->currentText(), c.minor);
        EXPECT_EQ(e.xminorlocator->isEnabled(), c.minorOpen);
        EXPECT_EQ(e.xlocatorNum->isEnabled(), c.num);
        EXPECT_EQ(e.xlocatorBase->isEnabled(), c.base);
        EXPECT_EQ(e.xlocatorNum->value(), 42) << "values survive a choice";
        // the formatter and minor rules ran on the new entries: formatter fields all closed
        EXPECT_FALSE(e.xtlfmt->isEnabled() || e.xtlunit->isEnabled() || e.xtlvmax->isEnabled());
        EXPECT_FALSE(e.xmlBase->isEnabled());
        // The minor count follows the minor entry, not the major one. A logarithmic major locator
        // opens its own count, while the logarithmic minor entry it brings leaves this one closed.
        EXPECT_EQ(e.xmlNum->isEnabled(),
                  QLatin1String(c.minor) == "MaxNLocator" || QLatin1String(c.minor) == "LinearLocator");
        // the other axes are left alone
        EXPECT_EQ(items(e.ytformatter).size(), 9);
        EXPECT_TRUE(e.ylocatorNum->isEnabled());
    }

    // the marginal pages: the formatter list follows, no minor list exists
    AxesmarginalEdit e{QVariant()};
    e.myxmajorlocator->setCurrentText("LogLocator");
    EXPECT_EQ(items(e.myxtformatter), logs);
    EXPECT_TRUE(e.myxlocatorNum->isEnabled() && e.myxlocatorBase->isEnabled());
    e.mxymajorlocator->setCurrentText("MaxNLocator");
    EXPECT_EQ(e.mxytformatter->currentText(), "ScalarFormatter");
    EXPECT_TRUE(e.mxylocatorNum->isEnabled());
    EXPECT_FALSE(e.mxylocatorBase->isEnabled());
    EXPECT_EQ(items(e.xtformatter).size(), 9);
}

TEST(MarginalAxesEditor, MinorAndFormatterChoicesOpenOnlyTheirFields)
{
    AxesmarginalEdit e{QVariant()};
    struct Minor {
        const char *kind;
        bool num;
    };
    // One editor goes through all the rows. Neighbouring rows name different kinds, so each step
    // is a real change of the entry and runs the rule; keep that when adding a row.
    for (const Minor &m : std::vector<Minor>{{"LinearLocator", true},
                                             {"NullLocator", false},
                                             {"MaxNLocator", true},
                                             {"LogLocator", false},
                                             {"StrCategoryLocator", false},
                                             {"AutoLocator", false}}) {
        SCOPED_TRACE(m.kind);
        e.xminorlocator->setCurrentText(m.kind);
        EXPECT_EQ(e.xmlNum->isEnabled(), m.num);
        EXPECT_FALSE(e.xmlBase->isEnabled());
        EXPECT_TRUE(e.ymlNum->isEnabled()) << "the y axis is left alone";
    }
    struct Fmt {
        const char *kind;
        bool fmt, unit, vmax;
    };
    // At most one of the three fields is open for a kind, and for the logarithmic, categorical and
    // scalar kinds none is. PercentFormatter comes twice, the second time after a kind that closes
    // all three, so opening again is covered too.
    const std::vector<Fmt> fmts = {
        {"StrMethodFormatter", true, false, false},    {"EngFormatter", false, true, false},
        {"PercentFormatter", false, false, true},      {"LogFormatterExponent", false, false, false},
        {"StrCategoryFormatter", false, false, false}, {"PercentFormatter", false, false, true},
        {"ScalarFormatter", false, false, false},
    };
    for (QComboBox *box : {e.ytformatter, e.mxytformatter, e.myxtformatter}) {
        // The field names share the prefix of their list: "mxytformatter" is cut before
        // "tformatter" to "mxy", which leads to "mxytlfmt", "mxytlunit" and "mxytlvmax". Renaming
        // one of these widgets in the form breaks the lookup.
        const QString p = box->objectName().left(box->objectName().indexOf("tformatter"));
        auto *tlfmt = e.findChild<QLineEdit *>(p + "tlfmt");
        auto *tlunit = e.findChild<QLineEdit *>(p + "tlunit");
        auto *tlvmax = e.findChild<QSpinBox *>(p + "tlvmax");
        // findChild gives a null pointer when no child has that name and type, and the loop below
        // uses all three pointers.
        ASSERT_TRUE(tlfmt && tlunit && tlvmax) << p.toStdString();
        tlunit->setText("V");
        for (const Fmt &f : fmts) {
            SCOPED_TRACE(p.toStdString() + " " + f.kind);
            box->setCurrentText(f.kind);
            EXPECT_EQ(tlfmt->isEnabled(), f.fmt);
            EXPECT_EQ(tlunit->isEnabled(), f.unit);
            EXPECT_EQ(tlvmax->isEnabled(), f.vmax);
        }
        EXPECT_EQ(tlunit->text(), "V") << "no rule changes a value";
        // a cleared list (empty text) changes nothing
        box->setCurrentText("EngFormatter");
        // Rebuilding a list passes through such an empty moment. The unit field that EngFormatter
        // opened must stay open through it.
        box->clear();
        EXPECT_TRUE(tlunit->isEnabled());
    }
    EXPECT_TRUE(e.xtlfmt->isEnabled()) << "the x axis is left alone";
}

TEST(MarginalAxesEditor, StoredChoicesShowByKindOnEveryPage)
{
    // The widgets are reached through functions because the editor is made anew for each page,
    // after this table is built. The letter picks the keys in the record and the index picks the
    // record.
    struct Page {
        int record;
        QString letter;
        std::function<QComboBox *(AxesmarginalEdit &)> major, fmt;
        std::function<QSpinBox *(AxesmarginalEdit &)> num, base;
        std::function<QLineEdit *(AxesmarginalEdit &)> unit;
    };
    const std::vector<Page> pages = {
        {0, "x", [](auto &e) { return e.xmajorlocator; }, [](auto &e) { return e.xtformatter; },
         [](auto &e) { return e.xlocatorNum; }, [](auto &e) { return e.xlocatorBase; },
         [](auto &e) { return e.xtlunit; }},
        {0, "y", [](auto &e) { return e.ymajorlocator; }, [](auto &e) { return e.ytformatter; },
         [](auto &e) { return e.ylocatorNum; }, [](auto &e) { return e.ylocatorBase; },
         [](auto &e) { return e.ytlunit; }},
        {1, "y", [](auto &e) { return e.mxymajorlocator; }, [](auto &e) { return e.mxytformatter; },
         [](auto &e) { return e.mxylocatorNum; }, [](auto &e) { return e.mxylocatorBase; },
         [](auto &e) { return e.mxytlunit; }},
        {2, "x", [](auto &e) { return e.myxmajorlocator; }, [](auto &e) { return e.myxtformatter; },
         [](auto &e) { return e.myxlocatorNum; }, [](auto &e) { return e.myxlocatorBase; },
         [](auto &e) { return e.myxtlunit; }},
    };
    for (const Page &page : pages) {
        SCOPED_TRACE(QStringLiteral("record %1, %2 axis").arg(page.record).arg(page.letter).toStdString());
        QVariantList stored = records();
        // Replaces the locator and formatter keys of one axis, hands the list over and fills the
        // form again. The list is captured by reference, so all other keys, the minor locator
        // among them, stay as records() made them.
        auto write = [&](AxesmarginalEdit &e, const QString &locator, const Dict &lct, const QString &fmt,
                         const Dict &fv) {
            Dict r = rec(stored, page.record);
            r.insert(page.letter + "locator", locator);
            r.insert(page.letter + "lctvalue", lct.toVariant());
            r.insert(page.letter + "fmt", fmt);
            r.insert(page.letter + "fmtvalue", fv.toVariant());
            stored[page.record] = r.toVariant();
            e.setFlatruler(stored);
            e.writesetting();
        };
        // The same editor takes all the fills that follow, each starting from the lists and locks
        // the one before left behind. Their order is part of the test.
        AxesmarginalEdit e{QVariant()};
        // both logarithmic locators load their count and base on every page
        write(e, "SymmetricalLogLocator", params({{"numticks", 4LL}, {"base", 2LL}}), "LogFormatterExponent", {});
        EXPECT_EQ(page.major(e)->currentText(), "SymmetricalLogLocator");
        EXPECT_TRUE(page.num(e)->isEnabled() && page.base(e)->isEnabled());
        EXPECT_EQ(page.num(e)->value(), 4);
        EXPECT_EQ(page.base(e)->value(), 2);
        EXPECT_EQ(page.fmt(e)->currentText(), "LogFormatterExponent");
        if (page.record == 0) {
            // the minor page runs after: it shows the stored minor kind where the list holds it
            QComboBox *minor = page.letter == "x" ? e.xminorlocator : e.yminorlocator;
            // The stored minor kind is still MaxNLocator, which this short list does not hold. The
            // list is open all the same, although choosing a logarithmic major locator by hand
            // locks it, because the minor step of the fill comes later and follows the stored
            // kind.
            EXPECT_EQ(items(minor), (QStringList{"LogLocator", "SymmetricalLogLocator"}));
            EXPECT_TRUE(minor->isEnabled());
        }
        // a categorical choice locks the page; the next fill opens it again
        write(e, "StrCategoryLocator", {}, "StrCategoryFormatter", {});
        EXPECT_FALSE(page.major(e)->isEnabled() || page.num(e)->isEnabled() || page.base(e)->isEnabled());
        EXPECT_FALSE(page.fmt(e)->isEnabled() || page.unit(e)->isEnabled());
        write(e, "MaxNLocator", params({{"nbins", 7LL}}), "EngFormatter", params({{"unit", "mV"}}));
        EXPECT_TRUE(page.major(e)->isEnabled() && page.fmt(e)->isEnabled());
        EXPECT_TRUE(page.num(e)->isEnabled());
        EXPECT_FALSE(page.base(e)->isEnabled());
        EXPECT_EQ(page.num(e)->value(), 7);
        EXPECT_TRUE(page.unit(e)->isEnabled());
        EXPECT_EQ(page.unit(e)->text(), "mV");
        // a kind the list lacks keeps the entry; the rows still follow the stored kind
        write(e, "AutoLocator", {}, "ScalarFormatter", {});
        write(e, "FixedLocator", {}, "FuncFormatter", {});
        EXPECT_EQ(page.major(e)->currentText(), "AutoLocator");
        EXPECT_EQ(page.fmt(e)->currentText(), "ScalarFormatter");
        // a logarithmic locator leaves only the logarithmic formatters: a stored plain one is not
        // on offer, and every formatter field ends closed
        write(e, "LogLocator", params({{"numticks", 3LL}, {"base", 10LL}}), "ScalarFormatter", {});
        EXPECT_EQ(items(page.fmt(e)).size(), 3);
        EXPECT_EQ(page.fmt(e)->currentText(), "LogFormatterSciNotation");
        EXPECT_FALSE(page.unit(e)->isEnabled());
    }
}

TEST(MarginalAxesEditor, NumbersShowWithinTheirBoxes)
{
    struct Case {
        int record;
        const char *key;
        QVariant value;
        std::function<double(const AxesmarginalEdit &)> shown;
        double expected;
    };
    // Values beyond a box's range end at its nearest bound: 0 columns show as 1 and a rotation of
    // 400 as 360. Limits keep four decimals, so 0.123456 shows as 0.1235. A reversed range is not
    // sorted: (5, 1) shows 5 as the lower limit and 1 as the upper. A count stored as 7.0 is read
    // as 7.
    const std::vector<Case> cases = {
        {0, "lgncol", 0LL, [](const auto &e) { return e.lgncol->value(); }, 1},
        {0, "xtl_deg", 400LL, [](const auto &e) { return e.xtldeg->value(); }, 360},
        {2, "xtl_deg", -400LL, [](const auto &e) { return e.myxtldeg->value(); }, -360},
        // a rotation that is no whole number is rounded
        {1, "ytl_deg", 12.6, [](const auto &e) { return e.mxytldeg->value(); }, 13},
        {0, "xlim", pair(0.123456, 5), [](const auto &e) { return e.xlimmin->value(); }, 0.1235},
        {0, "ylim", pair(5, 1), [](const auto &e) { return e.ylimmin->value(); }, 5},
        {0, "ylim", pair(5, 1), [](const auto &e) { return e.ylimmax->value(); }, 1},
        {0, "xlctvalue", params({{"nbins", 7.0}}).toVariant(), [](const auto &e) { return e.xlocatorNum->value(); }, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        QVariantList stored = records();
        Dict r = rec(stored, c.record);
        r.insert(c.key, c.value);
        stored[c.record] = r.toVariant();
        AxesmarginalEdit e{stored};
        e.writesetting();
        EXPECT_DOUBLE_EQ(c.shown(e), c.expected);
    }
    // a count that is no number stops the fill
    QVariantList stored = records();
    Dict main = rec(stored, 0);
    // NaN has no nearest bound and no whole-number value, so it raises an error where 0 or 400
    // would be brought into range.
    main.insert("lgncol", qQNaN());
    stored[0] = main.toVariant();
    AxesmarginalEdit e{stored};
    EXPECT_THROW(e.writesetting(), ValueError);
}

TEST(MarginalAxesEditor, AFailingFillStopsAtItsStepAndKeepsWhatItSet)
{
    // Each case spoils one key and names two probes: setBefore looks at a field filled before the
    // failing step, leftAlone at one that comes after it. Together they pin the order in which the
    // fill works.
    struct Case {
        const char *what;
        int record;
        std::function<void(Dict &)> spoil;
        std::function<bool(const AxesmarginalEdit &)> setBefore, leftAlone;
        enum { Key, Index, Type, Value } error;
    };
    // In the one-element range the lower limit 2.0 is already set when the missing second element
    // raises the error, so the upper one still shows 0. "Solid" fails as a grid style because
    // records hold codes such as "--", not the names in the list. On the marginal pages the spine
    // visibility and positions are filled before the widths, and the tick-label colour before the
    // rotation.
    const std::vector<Case> cases = {
        {"no bottom width", 0, [](Dict &d) { d.remove("bottomwidth"); },
         [](const auto &e) { return e.axfc->lineedit()->text() == "#fafafa"; },
         [](const auto &e) { return e.xlabeledit->text().isEmpty(); }, Case::Key},
        {"a one-element x range", 0, [](Dict &d) { d.insert("xlim", QVariantList{2.0}); },
         [](const auto &e) { return e.xlimmin->value() == 2.0; },
         [](const auto &e) { return e.xlimmax->value() == 0.0 && e.xtickstyle->currentText() == "in"; }, Case::Index},
        {"a grid style name", 0, [](Dict &d) { d.insert("gridls", "Solid"); },
         [](const auto &e) { return e.gridlw->value() == 0.75; },
         [](const auto &e) { return e.gridcolor->lineedit()->text() != "#808080"; }, Case::Value},
        {"a count without nbins", 0,
         [](Dict &d) {
             d.insert("xlctvalue", params({{"numticks", 3LL}}).toVariant());
         },
         [](const auto &e) { return e.xlocatorNum->isEnabled(); },
         [](const auto &e) { return e.xtlfont->font().value("family").toString() != "DejaVu Serif"; }, Case::Key},
        {"a text for a width", 1, [](Dict &d) { d.insert("leftwidth", "wide"); },
         [](const auto &e) { return !e.checkBox_mxspTop->isChecked() && e.mxleftpostype->currentText() == "axes"; },
         [](const auto &e) { return e.mxsplinecolor->lineedit()->text() != "#0000ff"; }, Case::Type},
        {"an empty spine position", 2, [](Dict &d) { d.insert("bottomloc", QVariantList{}); },
         [](const auto &e) { return e.myleftpostype->currentText() == "axes"; },
         [](const auto &e) { return e.myspWidth->value() == 0.0; }, Case::Index},
        {"no tick-label rotation", 2, [](Dict &d) { d.remove("xtl_deg"); },
         [](const auto &e) { return e.myxtlcolor->lineedit()->text() == "#778899"; },
         [](const auto &e) { return e.myxtldeg->value() == 0; }, Case::Key},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QVariantList stored = records();
        Dict spoilt = rec(stored, c.record);
        c.spoil(spoilt);
        stored[c.record] = spoilt.toVariant();
        AxesmarginalEdit e{stored};
        auto run = [&] { e.writesetting(); };
        // EXPECT_THROW needs the exception type at compile time, so the enum value from the table
        // is turned into one by this switch.
        switch (c.error) {
        case Case::Key:
            EXPECT_THROW(run(), KeyError);
            break;
        case Case::Index:
            EXPECT_THROW(run(), IndexError);
            break;
        case Case::Type:
            EXPECT_THROW(run(), TypeError);
            break;
        case Case::Value:
            EXPECT_THROW(run(), ValueError);
            break;
        }
        // Nothing is rolled back: the earlier fields keep the new values and the later ones stay
        // as the form made them. A caller that catches the error is left with a partly filled
        // form.
        EXPECT_TRUE(c.setBefore(e));
        EXPECT_TRUE(c.leftAlone(e));
    }
}

TEST(MarginalAxesEditor, ApplyToAllSendsTheThreeRecordsOrNothing)
{
    AxesmarginalEdit e{records()};
    e.writesetting();
    e.myxlabeledit->setText("edited");
    QSignalSpy spy(&e, &AxesmarginalEdit::applyall);
    e.applytoall();
    // Sent twice to show that applying leaves the editor as it was: the main record of both
    // signals must be the same.
    e.applytoall();
    ASSERT_EQ(spy.count(), 2);
    // The first index picks the emission and the second the argument, which is the whole list of
    // three records.
    const QVariantList sent = spy.at(0).at(0).toList();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(differences(rec(sent, 2), rec(e.readsetting(), 2)), QStringList());
    EXPECT_EQ(rec(sent, 2).value("xlabel").toString(), "edited");
    EXPECT_EQ(differences(rec(sent, 0), rec(spy.at(1).at(0).toList(), 0)), QStringList());

    // "customed" with no stored record to take the place from: the reading fails, nothing is sent
    AxesmarginalEdit bare{QVariant()};
    QSignalSpy none(&bare, &AxesmarginalEdit::applyall);
    // Entry 11 stands for the stored legend place, and this editor has no record to look it up in.
    // The records are read before the signal is emitted, so the KeyError leaves the spy at 0.
    bare.comboBox_legendloc->setCurrentIndex(11);
    EXPECT_THROW(bare.applytoall(), KeyError);
    EXPECT_EQ(none.count(), 0);
}

namespace {

using tvn::chart::testprompt::NoQuestions;

}  // namespace

TEST(MarginalAxesEditor, AMarginalChartsRecordsGoThroughTheFormUnchanged)
{
    std::vector<double> x(500), y(500);
    // Plain waves make the data the same on every run. x lies between 60 and 140 and y between -15
    // and 9, so both marginal charts have a spread of values to show.
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = std::sin(double(i) * 0.37) * 40 + 100;
        y[i] = std::cos(double(i) * 0.11) * 12 - 3;
    }
    PlotData data;
    data.set("X", {TvnSeriers(Column::fromDoubles(std::span<const double>(x)),
                              QVariantList{"dwell", "X", "ms", "float64"})});
    data.set("Y", {TvnSeriers(Column::fromDoubles(std::span<const double>(y)),
                              QVariantList{"depth", "Y", "pA", "float64"})});
    FigureDocument doc;
    NoQuestions prompter;
    buildChart(doc, "Dotsmargins", PlotInput{data, {}}, prompter);
    Chartsettings &s = doc.settings();
    // The argument order is the page order of the editor: main axes, then the axes with the
    // marginal x chart, then those with the marginal y chart.
    const QVariantList triple =
        marginalRecords(s.get_axparm("ax0"), s.get_axparm("ax_twinx"), s.get_axparm("ax_twiny"));
    AxesmarginalEdit e{triple};
    e.writesetting();
    EXPECT_EQ(e.xlabeledit->text(), rec(triple, 0).value("xlabel").toString());
    const QVariantList back = e.readsetting();
    for (int i = 0; i < 3; ++i) {
        // Records built by a real chart must pass the same check as the handmade ones: the same
        // values and the same key order after a fill and a reading with no edit between them.
        EXPECT_EQ(differences(rec(back, i), rec(triple, i)), QStringList()) << "record " << i;
        EXPECT_EQ(keysOf(rec(back, i)), keysOf(rec(triple, i))) << "record " << i;
    }
    // the pages show the chart's values: what the widgets give differs only where the form has
    // no widget (label places, minor ticks) or fewer decimals (limits)
    const Dict shown[3] = {e.readaxsetting(), e.readaxXsetting(), e.readaxYsetting()};
    // Matches by key ending: xlabelloc, length_minorxt and ylim are left out of the comparison,
    // while length_majorxt stays in.
    const QRegularExpression unshown("labelloc$|_minor[xy]t$|lim$");
    for (int i = 0; i < 3; ++i) {
        QStringList differ = differences(shown[i], rec(triple, i));
        // and keys of the axes record the form does not edit
        differ.removeIf([&](const QString &k) { return unshown.match(k).hasMatch() || !shown[i].contains(k); });
        EXPECT_EQ(differ, QStringList()) << "record " << i;
    }
    // an edit reaches the record: the main x limits as the widgets give them
    e.xlimmax->setValue(500);
    const QVariantList lim = rec(e.readsetting(), 0).value("xlim").toList();
    // Both limits are written back as one pair although a single box was edited, and the next line
    // needs the second element.
    ASSERT_EQ(lim.size(), 2);
    EXPECT_EQ(lim[1].toDouble(), 500.0);
    // An empty main record is refused when the triple is put together, before an editor is
    // involved.
    EXPECT_THROW(marginalRecords(Dict(), s.get_axparm("ax_twinx"), s.get_axparm("ax_twiny")), KeyError);
}
