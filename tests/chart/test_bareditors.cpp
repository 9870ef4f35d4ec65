// The histogram and bar editors: what they show of a record, what they read back, the bin width
// beside the count, the value-label template check, and the edited records drawn by the elements.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/bareditors.h"
#include "chartdoc/barsartist.h"
#include "chartdoc/countbars.h"
#include "chartfixture.h"
#include "germannumbers.h"
#include "widgets/typednumber.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// Builds a record by inserting the pairs in the order written, which is also the order of its
// keys. It holds no "stacked" key, so a test that needs one inserts it, and "hatch" is an empty
// variant, the form a record uses for no hatch. An empty range list still leaves the "range" key
// in the record.
Dict histRecord(const QVariant &bins, const QVariantList &range)
{
    Dict d;
    for (const auto &[k, v] : std::initializer_list<std::pair<const char *, QVariant>>{{"bins", bins},
                                                                                       {"density", true},
                                                                                       {"histtype", "barstacked"},
                                                                                       {"facecolor", "#1f77b4ff"},
                                                                                       {"edgecolor", "#1f77b47d"},
                                                                                       {"linewidth", 0.2},
                                                                                       {"rwidth", 1},
                                                                                       {"orientation", "vertical"},
                                                                                       {"hatch", QVariant()},
                                                                                       {"label", "hist0"},
                                                                                       {"range", range}})
        d.insert(k, v);
    return d;
}

// Draws a histogram of 400 samples of a sine of height 3 on a slow rise of 0.01 a sample, so the
// values run from about -2.5 to just under 7. The samples are computed, not random, so each run
// bins the same data.
std::shared_ptr<Countbars> drawnHistogram(plot::Axes *ax)
{
    std::vector<double> y;
    for (int i = 0; i < 400; ++i)
        y.push_back(std::sin(i * 0.1) * 3 + i * 0.01);
    auto el = std::make_shared<Countbars>();
    el->create(ax, {{"y", y}}, {"Current"}, {"pA"});
    return el;
}

// Draws two y columns side by side over the same x, with one yerr column. The single error column
// goes to the first set, so the record's "rect0" has an "errorparm" entry and "rect1" has none;
// the tests below rely on that difference. The name lists hold one entry for each y column.
std::shared_ptr<Barsartist> twoSets(plot::Axes *ax)
{
    Dict o;
    o.insert("orientation", "vertical");
    o.insert("stacked", false);
    o.insert("xnames", QStringList{"X", "X"});
    o.insert("ynames", QStringList{"a", "b"});
    auto el = std::make_shared<Barsartist>();
    el->create(ax, {{"x", {10, 20, 30}}, {"y", {1, 2, 3}}, {"y", {3, 1, 2}}, {"yerr", {0.1, 0.2, 0.3}}}, {}, {}, o);
    return el;
}

}  // namespace

// Each row is written into a fresh editor, compared with what the controls show, and read back.
// The width shown is (hi - lo) / count taken from the boxes, or -1 while a rule chooses the bins.
TEST(HistogramEditor, ShowsTheRecordAndReadsBackTheTwelveKeys)
{
    struct Row {
        const char *what;
        QVariant bins;
        QVariantList range;
        bool autoBins;
        // Compared only when autoBins is false, since a rule leaves no count to show.
        int count;
        double width, lo, hi;
        QVariant binsBack;
    };
    // Widths by the numbers: the reversed range gives (1 - 5) / 10 = -0.4 and keeps its sign. The
    // range 5 to 0 in one bin would give -5, which the width box shows as -1. A count of 8000 is
    // shown as 5000, so the width is 1 / 5000 = 0.0002, yet 8000 is read back.
    const std::vector<Row> rows = {
        {"a rule", "sqrt", {0.0, 10.0}, true, 1, -1, 0, 10, "sqrt"},
        {"a count", 100, {0.0, 50.0}, false, 100, 0.5, 0, 50, 100},
        {"a reversed range", 10, {5.0, 1.0}, false, 10, -0.4, 5, 1, 10},
        {"below the width box", 1, {5.0, 0.0}, false, 1, -1, 5, 0, 1},
        // the boxes clamp and round what they show; the untouched values come back as stored
        {"past the count box", 8000, {0.0, 1.0}, false, 5000, 0.0002, 0, 1, 8000},
        {"three decimals", 20, {0.12345, 9.87654}, false, 20, (9.877 - 0.123) / 20, 0.12345, 9.87654, 20},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Dict rec = histRecord(r.bins, r.range);
        // The record says true so that the false read back further down can only come from the
        // editor and not from the record.
        rec.insert("stacked", true);
        // A copy taken before the editor exists; comparing with it at the end shows that neither
        // writing the controls nor reading them altered the record the editor holds.
        const Dict before = rec;
        Binstackform ed(rec);
        ed.writesetting();
        EXPECT_EQ(ed.bincheck->isChecked(), r.autoBins);
        if (!r.autoBins) {
            EXPECT_EQ(ed.binnum->value(), r.count);
        }
        EXPECT_NEAR(ed.binwidth->value(), r.width, 1e-6);
        const Dict back = ed.readsetting();
        // Comparing string lists also compares their order, so this fixes the order of the keys as
        // well as their names.
        EXPECT_EQ(back.keys(), (QStringList{"bins", "range", "density", "histtype", "facecolor", "edgecolor",
                                            "linewidth", "label", "stacked", "hatch", "orientation", "rwidth"}));
        EXPECT_TRUE(pyEqual(back.value("bins"), r.binsBack)) << back.value("bins").toString().toStdString();
        // The limits must equal the stored doubles exactly: 0.12345 comes back, not the 0.123 on
        // show.
        EXPECT_EQ(back.value("range").toList(), (QVariantList{r.lo, r.hi}));
        EXPECT_EQ(back.value("stacked"), false);
        EXPECT_EQ(back.value("hatch"), "") << "no hatch reads back as the empty text";
        EXPECT_EQ(back.value("rwidth").toDouble(), 1.0);
        EXPECT_EQ(back.value("edgecolor"), "#1f77b47d");
        EXPECT_TRUE(pyEqual(ed.settingparm().toVariant(), before.toVariant())) << "the record is only read";
    }

    // the width follows the controls; values the lists lack keep their entry
    Dict rec = histRecord(20, {0.0, 10.0});
    // Neither "nope" nor "//" is an entry of its list, so both lists stay where a new editor has
    // them, and "bar" and the empty text are read back below.
    rec.insert("histtype", "nope");
    rec.insert("hatch", "//");
    Binstackform ed(rec);
    ed.writesetting();
    EXPECT_DOUBLE_EQ(ed.binwidth->value(), 0.5);
    // Choosing a rule turns the width to -1, and going back to the count works it out again from
    // the boxes: (10 - 0) / 20 = 0.5.
    ed.bincheck->setChecked(true);
    EXPECT_EQ(ed.binwidth->value(), -1);
    ed.bincheck->setChecked(false);
    EXPECT_DOUBLE_EQ(ed.binwidth->value(), 0.5);
    // The slider counts tenths, so position 3 is read back as 0.3.
    ed.rwSlider->setValue(3);
    const Dict back = ed.readsetting();
    EXPECT_EQ(back.value("histtype"), "bar");
    EXPECT_EQ(back.value("hatch"), "");
    EXPECT_DOUBLE_EQ(back.value("rwidth").toDouble(), 0.3);
    // apply to all sends the editor's name and the same record
    QSignalSpy spy(&ed, &Binstackform::applyall);
    // Nothing is edited between the reading above and this click, so the record sent must equal
    // that reading.
    ed.applyToAllButton()->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "BinstackformForm");
    EXPECT_TRUE(pyEqual(spy.at(0).at(1).value<Dict>().toVariant(), back.toVariant()));
    // a record that was never drawn has no range to show
    Dict undrawn = histRecord("sqrt", {});
    // The helper stores an empty list under "range"; removing the key is what makes the record
    // look undrawn. Building the editor still works, and the KeyError comes when writesetting
    // looks the range up.
    undrawn.remove("range");
    Binstackform none(undrawn);
    EXPECT_THROW(none.writesetting(), KeyError);
}

// The boxes show the range with three decimals, the edge width with one and the bar width in
// tenths: an OK without edits leaves the element as it was, and a typed number (here on a German
// system, after the program's start-up) comes back as typed beside the untouched ones as stored.
TEST(HistogramEditor, UntouchedNumbersComeBackAsStoredAndTypedOnesAsTyped)
{
    tvn::testing::GermanNumbers german;
    // The default locale is shared by the whole process, so it is kept here and put back at the
    // end for the tests that run later.
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    widgets::useNumberLocale();  // what the application does at start-up
    ChartFixture f;
    auto el = drawnHistogram(f.ax());
    Dict stored = el->plotparm();  // as an earlier edit left it, with every key the editor gives
    // Both values are in the form the editor reads back, the empty text and false. With "hatch"
    // missing or empty in another form, an untouched OK would already count as a change.
    stored.insert("hatch", "");
    stored.insert("stacked", false);
    stored.insert("bins", 40);
    // 15.12345 has more decimals than its box shows, 0.25 more than the line width's single one,
    // and 0.85 lies between two steps of the slider. Reading any of them from its control would
    // give a different number.
    stored.insert("range", QVariantList{15.12345, 75.5});
    stored.insert("linewidth", 0.25);
    stored.insert("rwidth", 0.85);
    el->setPlotparm(stored);
    const Dict original = el->plotparm();

    QList<Dict> applied;
    // Opens the element's dialog, runs the optional edits on its editor and presses OK. The
    // callback both notes the record and applies it, so the next opening starts from the edited
    // element. The editor pointer belongs to the dialog and must not be used after this returns.
    const auto editWithOk = [&](const std::function<void(Binstackform &)> &type) {
        ArtistParmSetter *host = setterwidget(*el, nullptr, [&](const Dict &rec) {
            applied << rec;
            el->setPlotparm(rec);
        });
        auto *ed = dynamic_cast<Binstackform *>(host->setwidget());
        ASSERT_NE(ed, nullptr);
        if (type)
            type(*ed);
        host->okButton()->click();
        // Objects given to deleteLater wait for the event loop, which does not run here. Sending
        // these events by hand removes a closed dialog before the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    editWithOk(nullptr);
    EXPECT_TRUE(applied.isEmpty()) << "an untouched OK changes nothing";
    EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), original.toVariant()));

    editWithOk([](Binstackform &ed) {
        // focusWidget returns null while no window of the program is active, so the window has to
        // be activated, and waited for, before the keys are sent.
        ed.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(ed.window()));
        ed.binmax->setFocus();
        // A spin box may pass the focus on to a field inside it, so the keys go to the widget that
        // really holds it.
        QWidget *field = QApplication::focusWidget();
        ASSERT_NE(field, nullptr);
        // Selecting all first makes the typed text replace the old number instead of joining it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        // Typed with a point although the default locale is German, where the point groups
        // thousands; it has to come back as 80.25 and not as 8025.
        QTest::keyClicks(field, "80.25");
        // Leaving the field ends the edit, as it does for a user, before OK reads the values.
        QTest::keyClick(field, Qt::Key_Tab);
    });
    ASSERT_EQ(applied.size(), 1);
    // Only the upper limit was typed. The lower one beside it keeps all five stored decimals,
    // although both are read back as one list.
    EXPECT_EQ(applied[0].value("range").toList(), (QVariantList{15.12345, 80.25}));
    EXPECT_EQ(applied[0].value("linewidth").toDouble(), 0.25);
    EXPECT_EQ(applied[0].value("rwidth").toDouble(), 0.85);
    EXPECT_EQ(applied[0].value("bins"), 40);
    QLocale::setDefault(before);
}

// Takes a record through the editor and back into the element, then counts what is drawn.
TEST(HistogramEditor, TheElementDrawsWhatTheEditorReadsBack)
{
    ChartFixture f;
    auto el = drawnHistogram(f.ax());
    auto editor = makeEditor("histpatch", el->plotparm());
    // The raw pointer is only a typed view; the editor is owned by the smart pointer above and
    // lives to the end of the test.
    auto *ed = dynamic_cast<Binstackform *>(editor.get());
    ASSERT_TRUE(ed);
    ed->writesetting();
    // While the box is ticked the bins are read back as a rule, so it is cleared for the count of
    // 7 to take effect.
    ed->bincheck->setChecked(false);
    ed->binnum->setValue(7);
    ed->comboBox->setCurrentText("x");
    ed->histtype->setCurrentText("step");
    el->setPlotparm(ed->readsetting());
    // The bins are kept as edges, so 7 bins have 8 of them, and the "step" type is one outline
    // instead of bars.
    EXPECT_EQ(el->hist().bins.size(), 8u);
    ASSERT_EQ(el->hist().polygons.size(), 1u);
    EXPECT_EQ(el->plotparm().value("hatch"), "x");
    // no hatch read back as the empty text draws too
    ed->comboBox->setCurrentIndex(0);
    ed->histtype->setCurrentText("bar");
    EXPECT_NO_THROW(el->setPlotparm(ed->readsetting()));
    // The same 7 bins drawn as "bar" give one patch for each bin.
    EXPECT_EQ(el->hist().bars.at(0)->patches().size(), 7u);
}

// Opens the form for the second bar set, which has no error bars, so just the bar and label parts
// are read back.
TEST(BarEditors, OneBarSetShowsAndReadsItsLookAndLabels)
{
    ChartFixture f;
    auto el = twoSets(f.ax());
    const Dict entry = el->plotparm().dict("rect1");
    Columngroups ed(entry);
    // the widgets go by their form's object names
    for (const char *name : {"barlabel", "barlw", "barls", "barhatch", "checkBox", "barwidth", "blshow", "bltype",
                             "blpad", "fmt", "pbt_applytoall"})
        EXPECT_TRUE(ed.findChild<QWidget *>(QLatin1String(name))) << name;
    ed.writesetting();
    const Dict back = ed.readsetting();
    EXPECT_EQ(back.keys(), (QStringList{"barparm", "barlabelparm"}));
    EXPECT_EQ(back.dict("barparm").keys(),
              (QStringList{"label", "linewidth", "linestyle", "fccolor", "egcolor", "hatch", "fill", "width"}));
    EXPECT_EQ(back.dict("barlabelparm").keys(),
              (QStringList{"exist", "label_type", "padding", "color", "fontdict", "fmt"}));
    EXPECT_EQ(back.dict("barparm").value("fccolor"), entry.dict("barparm").value("fccolor"));
    EXPECT_DOUBLE_EQ(back.dict("barparm").value("width").toDouble(), entry.dict("barparm").value("width").toDouble());
    EXPECT_TRUE(pyEqual(back.dict("barlabelparm").value("fontdict"), entry.dict("barlabelparm").value("fontdict")));

    // line styles by code; a drawn style name leaves the list where it is
    struct Style {
        // The style in the record, the entry the list then shows, and the code read back from it.
        QVariant stored;
        QString shown, read;
    };
    // "--" is a known code and selects "dashed". The name "solid" is not a code, so the list stays
    // at "Solid" and reads back as "-", which draws the same line.
    for (const Style &s :
         std::vector<Style>{{"--", "dashed", "--"}, {"None", "None", "None"}, {"solid", "Solid", "-"}}) {
        Dict e = entry;
        Dict bar = e.dict("barparm");
        bar.insert("linestyle", s.stored);
        bar.remove("width");  // a missing width keeps the box's value
        e.insert("barparm", bar.toVariant());
        // A new form for each style: a list that finds no match stays where it is, so a reused
        // form would still show the style of the round before.
        Columngroups fresh(e);
        fresh.writesetting();
        EXPECT_EQ(fresh.barls->currentText(), s.shown);
        EXPECT_EQ(fresh.readsetting().dict("barparm").value("linestyle"), s.read);
        EXPECT_TRUE(fresh.readsetting().dict("barparm").contains("width"));
    }
}

// A colour the user leaves alone must come back as the same kind of value, a list of fractions or
// a name, and not turned into hex text.
TEST(BarEditors, OneBarSetGivesItsColoursBackInTheFormTheyCameIn)
{
    ChartFixture f;
    auto el = twoSets(f.ax());
    Dict entry = el->plotparm().dict("rect1");
    Dict bar = entry.dict("barparm"), lab = entry.dict("barlabelparm");
    // colours an older figure may hold as fractions or names
    const QVariant face = QVariantList{1.0, 0.0, 0.0, 0.5}, edge = "red", text = QVariantList{0.0, 0.0, 1.0};
    bar.insert("fccolor", face);
    bar.insert("egcolor", edge);
    lab.insert("color", text);
    // The parts taken out with dict() are copies, so the edits reach the entry only when they are
    // put back.
    entry.insert("barparm", bar.toVariant());
    entry.insert("barlabelparm", lab.toVariant());
    Columngroups ed(entry);
    ed.writesetting();
    Dict back = ed.readsetting();
    EXPECT_TRUE(pyEqual(back.dict("barparm").value("fccolor"), face));
    EXPECT_TRUE(pyEqual(back.dict("barparm").value("egcolor"), edge));
    EXPECT_TRUE(pyEqual(back.dict("barlabelparm").value("color"), text));
    // a colour the user types is the one read back
    QTest::keyClick(ed.barfc->lineedit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(ed.barfc->lineedit(), "#00ff00ff");
    // Read a second time from the same form, to show that typing replaces the stored fractions.
    back = ed.readsetting();
    EXPECT_EQ(back.dict("barparm").value("fccolor"), "#00ff00ff");
}

TEST(BarEditors, ALabelTemplateThatCannotFormatANumberIsTakenBack)
{
    ChartFixture f;
    auto el = twoSets(f.ax());
    // A template is kept when it formats exactly one number. "%.1f%%" passes because "%%" is a
    // plain percent sign, "%d %d" asks for two numbers, "%(v)s" asks for a name, and the empty and
    // "plain" texts have no place for a number.
    const struct {
        const char *typed;
        bool kept;
    } rows[] = {{"%g", true},  {"%.2f", true},   {"%d", true},      {"%5.1f kV", true}, {"%.1f%%", true},
                {"", false},   {"plain", false}, {"{:.2f}", false}, {"%d %d", false},   {"%(v)s", false},
                {"%x", false}, {"%a", true},     {"%.3a pA", true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.typed);
        // A new form for each template, so that each starts from "%g" and a refusal has the same
        // text to return to.
        Columngroups ed(el->plotparm().dict("rect0"));
        ed.writesetting();
        ASSERT_EQ(ed.fmt->text(), "%g");
        // as typed by the user: one undoable edit
        ed.fmt->selectAll();
        // Inserting over the selection keeps the line's undo history, which setText would clear. A
        // refused template can then be taken back to the text before it.
        ed.fmt->insert(r.typed);
        ed.checkstringvalid();
        EXPECT_EQ(ed.fmt->text(), r.kept ? QString(r.typed) : QString("%g"));
    }
}

TEST(BarEditors, TheSetEditorHasATabPerSetAndItsErrorBars)
{
    ChartFixture f;
    auto el = twoSets(f.ax());
    const Dict rec = el->plotparm();
    auto editor = makeEditor("barpatchsets", rec);
    auto *ed = dynamic_cast<BarPatchSetsEditer *>(editor.get());
    ASSERT_TRUE(ed);
    // one container's own kind opens its form alone
    EXPECT_TRUE(dynamic_cast<Columngroups *>(makeEditor("barpatch", rec.dict("rect1")).get()));
    QStringList tabs;
    for (int i = 0; i < ed->tabwidget->count(); ++i)
        tabs << ed->tabwidget->tabText(i);
    // An error tab follows its own set, and only the first set has error bars.
    EXPECT_EQ(tabs, (QStringList{"rect0", "rect0err", "rect1"}));
    ed->writesetting();  // changes nothing
    // an edit on the second set's tab, then the whole record back to the element
    ed->columnforms.at("rect1")->barfc->initsetcolor("#ff0000ff");
    // Switching the labels on here is what makes barLabels(1) non-empty once the record is
    // applied.
    ed->columnforms.at("rect1")->blshow->setChecked(true);
    const Dict back = ed->readsetting();
    EXPECT_EQ(back.keys(), rec.keys());
    EXPECT_EQ(back.dict("rect0").dict("errorparm").value("exist"), true);
    // readsetting builds a new record, so the edits on the tabs must not show in the one the
    // editor was given.
    EXPECT_TRUE(pyEqual(ed->settingparm().toVariant(), rec.toVariant())) << "the element's record stays";
    el->setPlotparm(back);
    EXPECT_EQ(plot::toHex(el->bars().at(1)->patches().front()->get("facecolor"), true), "#ff0000ff");
    EXPECT_FALSE(el->barLabels(1).empty());
    QSignalSpy spy(ed, &BarPatchSetsEditer::applyall);
    ed->applytoall();
    ASSERT_EQ(spy.count(), 1);
    // This editor's signal carries the record as its first argument, while the histogram editor
    // sends its name first and the record second.
    EXPECT_TRUE(pyEqual(spy.at(0).at(0).value<Dict>().toVariant(), ed->readsetting().toVariant()));

    // The braces matter: with round brackets this line would declare a function instead of an
    // editor.
    BarPatchSetsEditer empty{Dict()};
    EXPECT_EQ(empty.tabwidget->count(), 0);
    EXPECT_TRUE(empty.readsetting().isEmpty());
}

TEST(BarEditors, TheElementsOpenTheirEditorsInTheHostDialog)
{
    ChartFixture f, g;
    auto hist = drawnHistogram(f.ax());
    hist->setName("hist0");
    auto bars = twoSets(g.ax());
    // Both elements go through the same steps as pointers to their common base. The expected class
    // name is given without its namespace, which is added in the comparison.
    for (const std::pair<ChartElement *, const char *> &e :
         {std::pair<ChartElement *, const char *>{hist.get(), "Binstackform"}, {bars.get(), "BarPatchSetsEditer"}}) {
        SCOPED_TRACE(e.second);
        std::vector<Dict> sent;
        // The callback only collects the record. The element stays as it was until the record is
        // applied by hand below.
        ArtistParmSetter *dialog = setterwidget(*e.first, nullptr, [&](const Dict &p) { sent.push_back(p); });
        ASSERT_TRUE(dialog);
        EXPECT_EQ(QString(dialog->setwidget()->metaObject()->className()), QString("tvn::chart::") + e.second);
        EXPECT_EQ(dialog->windowTitle(), e.first->name() + " Parameter Setting");
        // Apply sends the record even though nothing was edited, whereas an untouched OK sends
        // nothing.
        dialog->applyButton()->click();
        ASSERT_EQ(sent.size(), 1u);
        // what the editor sends, the element draws
        EXPECT_NO_THROW(e.first->setPlotparm(sent.front()));
        dialog->close();
    }
    // The editor reads "stacked" back as false, so the key holds that value once its record has
    // been applied.
    EXPECT_EQ(hist->plotparm().value("stacked"), false);
}
