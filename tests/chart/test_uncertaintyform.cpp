// The error-bar editor: what it shows of a record and reads back (marker codes keep their kind),
// what it refuses, and its place on the bar-set editor, whose edits the bar element then draws.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/bareditors.h"
#include "chart/uncertaintyform.h"
#include "chartdoc/barsartist.h"
#include "chartfixture.h"
#include "plot/colors.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// Builds the record the editor tests start from. The line and cap settings are nested under
// "errorline" and "errormarker", and the face colour carries a partial alpha, so a colour field
// that lost it would fail the round trip. The arguments are the parts the tests vary.
Dict errorRecord(const QVariant &linestyle, const QVariant &marker, const QVariant &fillstyle = "full",
                 double width = 1.5)
{
    Dict line, cap, d;
    line.insert("linewidth", width);
    line.insert("linestyle", linestyle);
    line.insert("linecolor", "#1f77b4ff");
    cap.insert("markerstyle", marker);
    cap.insert("markersize", 6.0);
    cap.insert("markeredgewidth", 1.0);
    cap.insert("markeredgecolor", "#000000ff");
    cap.insert("markerfacecolor", "#ff000080");
    cap.insert("fillstyle", fillstyle);
    // Stored as false so that a true read back can only come from the editor, not from the record.
    d.insert("exist", false);
    d.insert("errorline", line.toVariant());
    d.insert("errormarker", cap.toVariant());
    // A key the editor has no field for: readsetting() must leave it out, while settingparm() must
    // still hold it.
    d.insert("kept", "outside the editor");
    return d;
}

}  // namespace

// Takes records through writesetting() and readsetting() and compares both ends. The marker is
// checked for type as well as value, since its type decides which marker is drawn.
TEST(Uncertaintyform, ShowsAndReadsBackEachKeyWithCodesOfTheirKind)
{
    struct Case {
        QVariant linestyle, marker, fillstyle;
        const char *shownMarker, *shownStyle;
    };
    // The integer 3 comes up as "tickdown" and the text "3" as "tri_left", so the list entry is
    // chosen by kind and value together.
    const Case cases[] = {
        {"--", 3, "left", "tickdown", "dashed"},
        {"-.", "3", "none", "tri_left", "Dash_dot"},
        {"None", "None", "top", "nothing", "None"},
        {":", "_", "full", "hline", "Dotted"},
        // a cap the list does not name is offered as drawn: a null or a list is never "tickleft"
        {"-", QVariant(), "full", "", "Solid"},
        {"-", QVariantList{0, 1}, "full", "", "Solid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shownMarker);
        const Dict rec = errorRecord(c.linestyle, c.marker, c.fillstyle);
        Uncertaintyform ed(rec);
        // The constructor only takes the record; the fields show its values after this call.
        ed.writesetting();
        EXPECT_EQ(ed.comboBox_markerstyle->currentText(), c.shownMarker);
        EXPECT_EQ(ed.comboBox_linestyle->currentText(), c.shownStyle);
        const Dict back = ed.readsetting();
        // The whole key list is compared, so an extra key, or the same keys in another order,
        // fails too.
        EXPECT_EQ(back.keys(), (QStringList{"exist", "errorline", "errormarker"}));
        EXPECT_EQ(back.value("exist"), true);
        EXPECT_TRUE(pyEqual(back.value("errorline"), rec.value("errorline")))
            << recordDifferences(back.dict("errorline"), rec.dict("errorline")).join("; ").toStdString();
        EXPECT_TRUE(pyEqual(back.value("errormarker"), rec.value("errormarker")));
        // the integer marker 3 and the text "3" are different markers
        EXPECT_EQ(back.dict("errormarker").value("markerstyle").typeId(), c.marker.typeId());
        EXPECT_EQ(pyKind(back.dict("errormarker").value("markerstyle")), pyKind(c.marker));
        EXPECT_TRUE(pyEqual(ed.settingparm().toVariant(), rec.toVariant())) << "the record handed in stays";
    }
}

// Refusal comes at two points: a missing "errormarker" already stops the constructor, while a bad
// line style or a missing fill style is met only in writesetting().
TEST(Uncertaintyform, RefusesWhatItCannotShow)
{
    Dict noMarker = errorRecord("-", "o");
    noMarker.remove("errormarker");
    // The braces matter: with parentheses the statement would declare a new variable called
    // noMarker instead of building an editor from the record.
    EXPECT_THROW(Uncertaintyform{noMarker}, KeyError);

    Uncertaintyform bad(errorRecord("wiggly", "o"));
    EXPECT_THROW(bad.writesetting(), ValueError);

    // a record without a fill style fills the fields before it and leaves that list alone
    Dict rec = errorRecord("-", "s", "full", 2.5);
    Dict cap = rec.dict("errormarker");
    cap.remove("fillstyle");
    rec.insert("errormarker", cap.toVariant());
    Uncertaintyform partial(rec);
    // Moves the list off its initial "full" to "bottom", so that an untouched list can be told
    // from one reset to its default.
    partial.comboBox_fs->setCurrentIndex(3);
    // The throw does not roll back: the width 2.5 and the face colour are already in their fields
    // when the missing key is met.
    EXPECT_THROW(partial.writesetting(), KeyError);
    EXPECT_EQ(partial.linewidth->value(), 2.5);
    EXPECT_EQ(partial.fccolor->lineedit()->text(), "#ff000080");
    EXPECT_EQ(partial.comboBox_fs->currentText(), "bottom");

    // a fill style the list lacks leaves it; numbers are held to the field's range
    Uncertaintyform odd(errorRecord("-", "o", "diagonal", 150));
    // Unlike an unknown line style, an unknown fill style does not throw. The width 150 is cut to
    // 99.99 on its way into the field, so reading back gives a different number from the record's.
    odd.writesetting();
    EXPECT_EQ(odd.comboBox_fs->currentText(), "full");
    EXPECT_EQ(odd.readsetting().dict("errorline").value("linewidth").toDouble(), 99.99);
}

// writesetting() is not called here, so readsetting() returns the form's initial state: marker "."
// and size 0, not the record's "o" and 6.
TEST(Uncertaintyform, AFreshPageAndItsLists)
{
    Uncertaintyform ed(errorRecord("-", "o"));
    EXPECT_EQ(ed.objectName(), "errorEditerForm");
    const Dict back = ed.readsetting();
    EXPECT_EQ(back.dict("errorline").value("linestyle"), "-");
    EXPECT_EQ(back.dict("errormarker").value("markerstyle"), ".");
    EXPECT_EQ(back.dict("errormarker").value("fillstyle"), "full");
    EXPECT_EQ(back.dict("errormarker").value("markersize").toDouble(), 0.0);
    ASSERT_EQ(ed.comboBox_markerstyle->count(), 38);
    EXPECT_EQ(ed.comboBox_markerstyle->itemText(37), "nothing");
    EXPECT_EQ(ed.comboBox_linestyle->count(), 5);
    EXPECT_EQ(ed.comboBox_fs->count(), 6);
    // the colour fields sit in the rows the form leaves for them
    EXPECT_EQ(ed.formLayout->itemAt(3, QFormLayout::FieldRole)->widget(), ed.linecolor);
    EXPECT_EQ(ed.formLayout->itemAt(8, QFormLayout::FieldRole)->widget(), ed.eccolor);
    EXPECT_EQ(ed.formLayout->itemAt(9, QFormLayout::FieldRole)->widget(), ed.fccolor);
    EXPECT_EQ(ed.formLayout->itemAt(0, QFormLayout::FieldRole), nullptr);

    // applytoall() must emit once, before it returns, carrying the editor's object name and the
    // same settings readsetting() gives.
    QSignalSpy spy(&ed, &ElementEditor::applyall);
    ed.applytoall();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "errorEditerForm");
    EXPECT_TRUE(pyEqual(spy.at(0).at(1).value<Dict>().toVariant(), ed.readsetting().toVariant()));

    EXPECT_TRUE(dynamic_cast<Uncertaintyform *>(makeEditor("errorbar", errorRecord("-", "o")).get()));
}

// Follows an edit the whole way: from the error page's fields, through the bar-set editor's
// readsetting(), into the element by setPlotparm(), and out again through plotparm().
TEST(Uncertaintyform, TheBarSetEditorsErrorPageReachesTheDrawnErrorBars)
{
    ChartFixture f;
    Dict o;
    o.insert("orientation", "vertical");
    o.insert("stacked", false);
    o.insert("xnames", QStringList{"X", "X"});
    o.insert("ynames", QStringList{"a", "b"});
    auto el = std::make_shared<Barsartist>();
    el->create(f.ax(), {{"x", {10, 20, 30}}, {"y", {1, 2, 3}}, {"y", {3, 1, 2}}, {"yerr", {0.1, 0.2, 0.3}}}, {}, {}, o);
    const Dict rec = el->plotparm();
    BarPatchSetsEditer ed(rec);
    // Asserted first because at() throws on a missing key.
    ASSERT_EQ(ed.errtraceforms.count("rect0"), 1u);
    Uncertaintyform *page = ed.errtraceforms.at("rect0");
    EXPECT_EQ(ed.tabwidget->widget(1), page);
    page->linewidth->setValue(3.0);
    page->linecolor->initsetcolor("#00ff00ff");
    const Dict back = ed.readsetting();
    const Dict err = back.dict("rect0").dict("errorparm");
    EXPECT_EQ(err.value("exist"), true);
    EXPECT_EQ(err.dict("errorline").value("linewidth").toDouble(), 3.0);
    el->setPlotparm(back);
    // Read from the element again, not from back, so the check covers what setPlotparm() applied.
    const Dict drawn = el->plotparm().dict("rect0").dict("errorparm").dict("errorline");
    // toHex() brings the colour to one text form, alpha included, whatever form the element
    // reports it in.
    EXPECT_EQ(plot::toHex(drawn.value("linecolor"), true), "#00ff00ff");
    const QVariant width = drawn.value("linewidth");
    // The element may report the width as a list or as a single number; for a list the first entry
    // is compared.
    EXPECT_EQ(width.typeId() == QMetaType::QVariantList ? width.toList().first().toDouble() : width.toDouble(), 3.0);
}
