// The density scatter's editor: it shows the element's record and gives back the 33 keys the
// element applies, in order; it refuses a record it cannot show; and the chart window offers it
// from the object tree and as the element's page of the whole-figure dialog.
#include <random>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/chartcore.h"
#include "chart/figdensityeditor.h"
#include "chart/figeditors.h"
#include "chartdoc/densitydots.h"
#include "plot/colorbar.h"
#include "plottedchart.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

std::unique_ptr<Fig2DCore> densityWindow()
{
    // The fixed seed makes the sample repeatable from run to run.
    std::mt19937 gen(7);
    std::normal_distribution<double> d;
    std::vector<double> x(300), y(300);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = d(gen);
        // Half of x plus fresh noise ties y to x, so the cloud is stretched along a slope instead
        // of being round.
        y[i] = 0.5 * x[i] + d(gen);
    }
    auto w = tvn::chart::testing::plottedChart("Scatteringkde", {{"X", "X", x}, {"Y", "Y", y}});
    // Fills the object tree, which openFromTree needs in order to find the element's item.
    w->treeInit();
    return w;
}

std::shared_ptr<Densitydots> dotsOf(Fig2DCore &w)
{
    // The window is plotted with one data set, so the first name on "ax0" is taken as the scatter.
    // The cast gives null if it is of another type.
    const QString name = w.settings().ax_artistlist("ax0").first();
    return std::dynamic_pointer_cast<Densitydots>(w.settings().getartist("ax0", name));
}

// The element's editor as a double click on its tree item opens it, in its host dialog.
SCEditer2 *openFromTree(Fig2DCore &w, const Densitydots &dots)
{
    w.expandall();
    w.selectElement("ax0", dots.name());
    // selectElement has to come first, because the signal is sent for whichever item is current.
    // Sending it directly stands in for the mouse.
    emit w.tree()->itemDoubleClicked(w.tree()->currentItem(), 0);
    // Null when no editor opened. It takes the first editor found below the window, so one still
    // alive from an earlier call could be returned instead.
    return w.findChild<SCEditer2 *>();
}

// The order counts, since the test compares this with the record's keys as a list.
const QStringList kKeys = {
    "legend",       "norm",          "alpha",         "cmap",           "clim",         "s",         "marker",
    "ylocator",     "ylctvalue",     "color_yt",      "length_yt",      "width_yt",     "pad_yt",    "yfmt",
    "yfmtvalue",    "fontname_ytl",  "fontstyle_ytl", "fontweight_ytl", "fontsize_ytl", "color_ytl", "barvis",
    "location",     "pad",           "fraction",      "aspect",         "ylabel",       "blloc",     "fontname_yl",
    "fontstyle_yl", "fontweight_yl", "fontsize_yl",   "fontcolor_yl",   "pad_yl"};

}  // namespace

TEST(DensityEditor, ShowsTheRecordAndGivesBackItsThirtyThreeKeysInOrder)
{
    auto w = densityWindow();
    const auto dots = dotsOf(*w);
    ASSERT_TRUE(dots);
    const Dict stored = dots->plotparm();
    SCEditer2 editor(stored);
    // The constructor just takes the record; this call puts its values into the controls, and
    // readsetting then collects them again.
    editor.writesetting();
    const Dict back = editor.readsetting();
    EXPECT_EQ(back.keys(), kKeys);
    // untouched, every key reads back as stored (colours compared as the engine reads them)
    for (const QString &key : kKeys) {
        // This passes over color_yt, color_ytl and fontcolor_yl, so their values are not compared
        // here; their presence and place were settled by the key list above.
        if (key.startsWith("color") || key == "fontcolor_yl")
            continue;
        EXPECT_TRUE(pyEqual(back.value(key), stored.value(key)))
            << key.toStdString() << ": " << back.value(key).toString().toStdString() << " vs "
            << stored.value(key).toString().toStdString();
    }
    // an edited record is one the element applies: points, bar and label follow
    editor.coloralpha->setValue(0.4);
    // The marker size control feeds the key "s" of the record.
    editor.mksize->setValue(6);
    editor.barpos->setCurrentText("left");
    editor.baryl->setText("density");
    editor.barvis->setChecked(true);
    dots->setPlotparm(editor.readsetting());
    // Read from the element, not the editor, so the values have been through setPlotparm before
    // they are checked.
    const Dict applied = dots->plotparm();
    EXPECT_DOUBLE_EQ(applied.value("alpha").toDouble(), 0.4);
    EXPECT_EQ(applied.value("location").toString(), "left");
    // The bar must exist before its label can be read; barvis was ticked above for that.
    ASSERT_TRUE(dots->colorbar());
    EXPECT_EQ(dots->colorbar()->label(), "density");
    w->closewithoutconfirm = true;
}

TEST(DensityEditor, LocatorAndFormatterValuesAreThoseTheirClassTakes)
{
    auto w = densityWindow();
    SCEditer2 editor(dotsOf(*w)->plotparm());
    editor.writesetting();
    // Every value control is filled beforehand. Picking a class then decides which of them enter
    // the record, so a value left over from another class would show up as an extra key.
    editor.barlocatorNum->setValue(7);
    editor.barlocatorBase->setValue(2);
    editor.barfmt->setText("{x:.1f}");
    editor.barunit->setText("Hz");
    editor.barvmax->setValue(50);
    struct Case {
        const char *locator;
        QStringList keys;
    };
    // The expected keys are in the record's order, so "numticks" stands before "base" for both
    // logarithmic locators.
    for (const Case &c : {Case{"AutoLocator", {}}, Case{"MaxNLocator", {"nbins"}}, Case{"LinearLocator", {"numticks"}},
                          Case{"LogLocator", {"numticks", "base"}}, Case{"SymmetricalLogLocator", {"numticks", "base"}},
                          Case{"NullLocator", {}}}) {
        editor.barlocator->setCurrentText(c.locator);
        EXPECT_EQ(editor.readsetting().dict("ylctvalue").keys(), c.keys) << c.locator;
    }
    // The loop ended on NullLocator, which takes no values. Comparing with an invalid variant
    // tells a missing key from a stored 0, which toInt would not.
    EXPECT_EQ(editor.readsetting().dict("ylctvalue").value("nbins"), QVariant());
    editor.barlocator->setCurrentText("MaxNLocator");
    // The 7 entered at the start is still there after six changes of locator: switching class
    // hides a value from the record but does not clear its control.
    EXPECT_EQ(editor.readsetting().dict("ylctvalue").value("nbins").toInt(), 7);
    editor.barlocator->setCurrentText("LogLocator");
    EXPECT_EQ(editor.readsetting().dict("ylctvalue").value("base").toInt(), 2);
    // Back to a locator without values, so the loop below varies the formatter alone.
    editor.barlocator->setCurrentText("NullLocator");
    struct Fmt {
        const char *formatter;
        QStringList keys;
    };
    for (const Fmt &c :
         {Fmt{"ScalarFormatter", {}}, Fmt{"StrMethodFormatter", {"fmt"}}, Fmt{"EngFormatter", {"unit"}},
          Fmt{"PercentFormatter", {"xmax"}}, Fmt{"LogFormatterMathtext", {"base"}}, Fmt{"NullFormatter", {}}}) {
        editor.barformatter->setCurrentText(c.formatter);
        EXPECT_EQ(editor.readsetting().dict("yfmtvalue").keys(), c.keys) << c.formatter;
        // The format text can be edited for StrMethodFormatter and is disabled for the other five,
        // whose key lists are not exactly "fmt".
        EXPECT_EQ(editor.barfmt->isEnabled(), c.keys == QStringList{"fmt"}) << c.formatter;
    }
    w->closewithoutconfirm = true;
}

TEST(DensityEditor, ARecordItCannotShowIsRefusedByName)
{
    auto w = densityWindow();
    const Dict stored = dotsOf(*w)->plotparm();
    // Each case names the damage, does it to a copy of a good record, and gives the exact message
    // expected.
    struct Case {
        const char *what;
        std::function<void(Dict &)> spoil;
        const char *message;
    };
    // A missing key is reported as its name in single quotes, while a value of the wrong kind is
    // reported with the parameter and the Qt type that was found.
    const std::vector<Case> cases = {
        {"no colour limits", [](Dict &d) { d.remove("clim"); }, "'clim'"},
        {"no label font size", [](Dict &d) { d.remove("fontsize_yl"); }, "'fontsize_yl'"},
        {"a bar pad that is no number", [](Dict &d) { d.insert("pad", "wide"); }, "pad must be a number, not QString"},
    };
    for (const Case &c : cases) {
        // A new copy for each case, so that a record has one fault and the message can be traced
        // to it.
        Dict d = stored;
        c.spoil(d);
        // Built outside the try block because the refusal is expected from writesetting; an
        // exception from the constructor would fail the test.
        SCEditer2 editor(d);
        try {
            editor.writesetting();
            // This records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.what;
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
    w->closewithoutconfirm = true;
}

// The marker list offers the 38 markers by name, each with its drawing beside it, at the list's own
// icon size.
TEST(DensityEditor, TheMarkerListShowsEachMarkerDrawn)
{
    // An empty record is enough: the marker list is filled on construction, and writesetting,
    // which would need the keys, is not called.
    SCEditer2 editor(Dict{});
    ASSERT_EQ(editor.mkstyle->count(), 38);
    // A plain combo box supplies the expected size, so the check holds under whatever style the
    // test runs.
    const QSize iconSize = QComboBox().iconSize();
    EXPECT_EQ(editor.mkstyle->iconSize(), iconSize);
    for (int i = 0; i < editor.mkstyle->count(); ++i)
        EXPECT_FALSE(editor.mkstyle->itemIcon(i).pixmap(iconSize).isNull())
            << editor.mkstyle->itemText(i).toStdString();
    EXPECT_EQ(editor.mkstyle->itemText(25), "tickleft");
    // The tick markers are coded as integers, and the type matters: the integer 1 is "tickright"
    // while the text "1" is "tri_down".
    EXPECT_EQ(editor.mkstyle->itemData(25).typeId(), QMetaType::Int);
    EXPECT_EQ(editor.mkstyle->itemText(37), "nothing");
    EXPECT_EQ(editor.mkstyle->itemData(37), QVariant("None"));
}

// A stored marker shows under its name in the marker table: each spelling of "no marker" is the
// list's "nothing", and the list's own code for that name is what an edit gives back.
TEST(DensityEditor, AMarkerShowsByItsNameInTheMarkerTable)
{
    auto w = densityWindow();
    const Dict stored = dotsOf(*w)->plotparm();
    const struct {
        // The code as stored, the name the list should show, and the code an edit should return.
        // Four spellings of no marker come back as the single text "None".
        QVariant code;
        QString shown;
        QVariant back;
    } cases[] = {
        {"none", "nothing", "None"}, {" ", "nothing", "None"}, {"", "nothing", "None"}, {"None", "nothing", "None"},
        {0, "tickleft", 0},          {"o", "circle", "o"},     {"1", "tri_down", "1"},  {1, "tickright", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toString().toStdString());
        Dict d = stored;
        d.insert("marker", c.code);
        SCEditer2 editor(d);
        editor.writesetting();
        EXPECT_EQ(editor.mkstyle->currentText(), c.shown);
        EXPECT_TRUE(pyEqual(editor.readControls().value("marker"), c.back));
        // Checked beside the equality because the code's type picks the marker: a 1 that came back
        // as text would draw another one.
        EXPECT_EQ(editor.readControls().value("marker").typeId(), c.back.typeId());
    }
    // a code the table lacks is refused by name, and the list stays where it was
    Dict d = stored;
    d.insert("marker", "Q");
    SCEditer2 editor(d);
    EXPECT_THROW(editor.writesetting(), ValueError);
    // Index 0 is where the list of a new editor stands, so the refused code has not moved it.
    EXPECT_EQ(editor.mkstyle->currentIndex(), 0);
    w->closewithoutconfirm = true;
}

TEST(DensityEditor, AStoredLocatorAndFormatterOutsideItsListsSurviveAnEdit)
{
    // the colour bar's own locator and formatter, as a stored figure or the console leaves them
    auto w = densityWindow();
    const auto dots = dotsOf(*w);
    Dict stored = dots->plotparm();
    // Neither class is among the editor's choices, and each comes with a value of its own that the
    // controls cannot show.
    stored.insert("ylocator", "MultipleLocator");
    stored.insert("ylctvalue", Dict{{"base", 0.5}}.toVariant());
    stored.insert("yfmt", "FormatStrFormatter");
    stored.insert("yfmtvalue", Dict{{"fmt", "%.2f"}}.toVariant());
    dots->setPlotparm(stored);
    // Taken after the element has applied the record, so the comparison below is with what the
    // element itself reports and not with what was typed in here.
    const Dict held = dots->plotparm();
    auto *editor = openFromTree(*w, *dots);
    ASSERT_TRUE(editor);
    QDialog *host = qobject_cast<QDialog *>(editor->window());
    // With no entry for MultipleLocator the list rests on AutoLocator. Taking the list's text as
    // the answer would overwrite the stored locator on the next Apply.
    EXPECT_EQ(editor->barlocator->currentText(), "AutoLocator");
    // An edit to an unrelated control, so that Apply has something to change while the locator and
    // formatter stay untouched.
    editor->coloralpha->setValue(0.25);
    host->findChild<QPushButton *>("bt_apply")->click();
    for (const char *key : {"ylocator", "ylctvalue", "yfmt", "yfmtvalue"})
        EXPECT_TRUE(pyEqual(dots->plotparm().value(key), held.value(key))) << key;
    EXPECT_DOUBLE_EQ(dots->plotparm().value("alpha").toDouble(), 0.25);
    // a locator picked from the list replaces it
    editor->barlocator->setCurrentText("MaxNLocator");
    host->findChild<QPushButton *>("bt_apply")->click();
    // Once the user picks an entry, the choice wins over the stored locator that was being
    // preserved.
    EXPECT_EQ(dots->plotparm().value("ylocator"), QVariant("MaxNLocator"));
    host->findChild<QPushButton *>("bt_cancel")->click();
    w->closewithoutconfirm = true;
}

TEST(DensityEditor, TheWindowOffersItFromTheTreeAndAsTheSettingsPage)
{
    auto w = densityWindow();
    const auto dots = dotsOf(*w);
    auto *editor = openFromTree(*w, *dots);
    ASSERT_TRUE(editor);
    QDialog *host = qobject_cast<QDialog *>(editor->window());
    ASSERT_TRUE(host);
    // The title is built from the element's name, so it tells which element is being edited.
    EXPECT_EQ(host->windowTitle(), dots->name() + " Parameter Setting");
    editor->coloralpha->setValue(0.25);
    host->findChild<QPushButton *>("bt_apply")->click();
    EXPECT_DOUBLE_EQ(dots->plotparm().value("alpha").toDouble(), 0.25);
    // One Apply makes one undo step, and the later counts build on it.
    EXPECT_EQ(w->undoStack().count(), 1);
    host->findChild<QPushButton *>("bt_cancel")->click();
    // A dialog set to be deleted later waits for the event loop, which does not run here. Handling
    // these events now clears the first editor away before the settings dialog makes its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    w->actioncontainer.value("actionSetup")->trigger();
    // Pages are found by axes name and element name joined by a slash; the cast also checks that
    // this page is the same kind of editor as the one opened from the tree.
    auto *page = qobject_cast<SCEditer2 *>(w->parmsetdialog()->editorPage("ax0/" + dots->name()));
    ASSERT_TRUE(page);
    // The page starts from the element's current record, so it shows the 0.25 applied through the
    // other dialog.
    EXPECT_DOUBLE_EQ(page->coloralpha->value(), 0.25);
    // nothing edited: the page's record is what is stored, so Apply leaves no step
    w->parmsetdialog()->apply();
    EXPECT_EQ(w->undoStack().count(), 1);
    page->mksize->setValue(8);
    w->parmsetdialog()->apply();
    EXPECT_DOUBLE_EQ(dots->plotparm().value("s").toDouble(), 8);
    // The real change to the marker size adds the second step; the empty Apply before it added
    // none.
    EXPECT_EQ(w->undoStack().count(), 2);
    w->closewithoutconfirm = true;
}
