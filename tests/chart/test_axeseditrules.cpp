// The axes editor's rules without its form: the choices, the number texts, the record that keeps every untouched value
// as stored, and the settings store taking back the record of every axes kind (polar theta ticks and the 3-D z axis
// included) as one undo step that undoes exactly.
#include <cmath>

#include <QApplication>

#include <gtest/gtest.h>

#include "axeseditfixture.h"
#include "base/errors.h"
#include "chart/axeseditrules.h"
#include "plot/axes3d.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::axesrules;
using tvn::chart::testing::strict;

TEST(AxesEditRules, Choices)
{
    EXPECT_EQ(functionChoices(), (QStringList{"Scale Factor", "None"}));
    const LineStyles ls = linestyle();
    EXPECT_EQ(ls.codes, (QStringList{"-", "--", "-.", ":", "None"}));
    EXPECT_EQ(ls.names, (QStringList{"Solid", "dashed", "Dash_dot", "Dotted", "None"}));
}

TEST(AxesEditRules, NumberTextsReadBackToTheSameNumber)
{
    const std::pair<QVariant, const char *> cases[] = {
        {0.0, "0.0"},
        {2.5, "2.5"},
        {100000.0, "100000.0"},
        {-3.75, "-3.75"},
        {1e-05, "1e-05"},
        {1.5e-07, "1.5e-07"},
        {1e16, "1e+16"},
        {0.001, "0.001"},
        {qlonglong(2), "2"},
        {-7, "-7"},
        {1000, "1000"},
        {QString("auto"), "auto"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto &[value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(numberText(value), QString::fromLatin1(text));
        if (value.typeId() != QMetaType::QString) {
            EXPECT_EQ(numberFromText(numberText(value)), value.toDouble());
        }
    }
    EXPECT_EQ(numberFromText(" 2.5 "), 2.5);
    EXPECT_EQ(numberFromText("1e3"), 1000.0);
    EXPECT_TRUE(std::isinf(numberFromText("-inf")));
    for (const char *bad : {"", " ", "-", "1,5", "abc", "2.5.1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(numberFromText(QString::fromLatin1(bad)), ValueError);
    }
}

namespace {

// A stored x section, what the form showed right after writing it, and a fresh reading.
struct Sections {
    Dict stored, shown;
};

Sections xSection()
{
    Sections s;
    s.stored.insert("xticks", Dict{{"ticks", QVariantList{0.0, 1.0}}, {"labels", QVariantList{"a", "b"}}}.toVariant());
    s.stored.insert("xlabel", "time");
    s.stored.insert("pad_xl", 250.0);  // beyond the field's range: the form shows 200
    s.stored.insert("xlim", QVariantList{qlonglong(0), qlonglong(10)});
    s.stored.insert("xlocator", "FixedLocator");
    s.stored.insert("xlctvalue", Dict{{"nbins", QVariant()}}.toVariant());
    s.stored.insert("prefix_xtl", "");
    s.stored.insert("length_minorxt", 3.0);
    // the form: no tick map, the clamped pad, limits as floats, a minor length from the major one
    s.shown.insert("xlabel", "time");
    s.shown.insert("xlabelloc", "center");
    s.shown.insert("pad_xl", 200.0);
    s.shown.insert("xlim", QVariantList{0.0, 10.0});
    s.shown.insert("xlocator", "FixedLocator");
    s.shown.insert("xlctvalue", Dict{{"nbins", QVariant()}}.toVariant());
    s.shown.insert("length_minorxt", 2.0);
    return s;
}

Dict record(const Dict &x)
{
    Dict r;
    r.insert("type", "default");
    r.insert("xaxisparm", x.toVariant());
    return r;
}

}  // namespace

TEST(AxesEditRules, UntouchedValuesComeBackAsStored)
{
    const Sections s = xSection();
    const Dict stored = record(s.stored), shown = record(s.shown);

    // nothing changed: the stored section to the last bit, though the form shows it otherwise
    Dict read;
    read.insert("xaxisparm", s.shown.toVariant());
    EXPECT_EQ(strict(keepUntouched(stored, shown, read).dict("xaxisparm")), strict(s.stored));

    struct Edit {
        const char *what;
        const char *key;
        QVariant value;
        const char *expect;  // the section's repr after the edit, "" when it equals the stored one
    };
    const Edit edits[] = {
        {"label changed: only the label", "xlabel", "depth",
         "{'xticks': {'ticks': [0.0, 1.0], 'labels': ['a', 'b']}, 'xlabel': 'depth', 'pad_xl': 250.0, 'xlim': [0, "
         "10], 'xlocator': 'FixedLocator', 'xlctvalue': {'nbins': None}, 'prefix_xtl': '', 'length_minorxt': 3.0}"},
        {"a key the stored section lacks, changed: added at the end", "xlabelloc", "left",
         "{'xticks': {'ticks': [0.0, 1.0], 'labels': ['a', 'b']}, 'xlabel': 'time', 'pad_xl': 250.0, 'xlim': [0, "
         "10], 'xlocator': 'FixedLocator', 'xlctvalue': {'nbins': None}, 'prefix_xtl': '', 'length_minorxt': 3.0, "
         "'xlabelloc': 'left'}"},
        {"locator changed: the fixed ticks go, the parameters are the new ones", "xlocator", "MaxNLocator", nullptr},
        {"limits reversed", "xlim", QVariantList{10.0, 0.0},
         "{'xticks': {'ticks': [0.0, 1.0], 'labels': ['a', 'b']}, 'xlabel': 'time', 'pad_xl': 250.0, 'xlim': [10.0, "
         "0.0], 'xlocator': 'FixedLocator', 'xlctvalue': {'nbins': None}, 'prefix_xtl': '', 'length_minorxt': 3.0}"},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.what);
        Dict now = s.shown;
        now.insert(e.key, e.value);
        if (QString::fromLatin1(e.key) == "xlocator")
            now.insert("xlctvalue", Dict{{"nbins", 4}, {"integer", false}}.toVariant());
        Dict r;
        r.insert("xaxisparm", now.toVariant());
        const Dict out = keepUntouched(stored, shown, r).dict("xaxisparm");
        if (e.expect) {
            EXPECT_EQ(pyRepr(out.toVariant()).toStdString(), e.expect);
        } else {
            EXPECT_FALSE(out.contains("xticks"));
            EXPECT_EQ(strict(out.dict("xlctvalue")), strict(Dict{{"nbins", 4}, {"integer", false}}));
            EXPECT_EQ(out.value("pad_xl").toDouble(), 250.0);
        }
    }
}

TEST(AxesEditStore, AnAxesRecordOfSectionsKeepsTheRecordsOtherKeys)
{
    auto [doc, name] = tvn::chart::testing::kindDocument("3d");
    const RecordTarget target = RecordTarget::ofAxes(name);
    const Dict before = doc->record(target);
    ASSERT_TRUE(before.contains("viewparm"));
    // the sections alone, as the editor gives them back: nothing changes, no step
    Dict sections;
    for (const QString &k : sectionKeys())
        if (before.contains(k))
            sections.insert(k, before.value(k));
    EXPECT_FALSE(doc->setRecord(target, sections));
    EXPECT_EQ(doc->undoStack().count(), 0);
    // one section changed: the kind and the view stay, in their places
    Dict face = sections.dict("faceparm");
    face.insert("title", "depth map");
    sections.insert("faceparm", face.toVariant());
    ASSERT_TRUE(doc->setRecord(target, sections));
    const Dict after = doc->record(target);
    EXPECT_EQ(after.keys(), before.keys());
    EXPECT_EQ(strict(after.dict("viewparm")), strict(before.dict("viewparm")));
    EXPECT_EQ(after.dict("faceparm").value("title").toString(), "depth map");
    doc->undoStack().undo();
    EXPECT_EQ(strict(doc->record(target)), strict(before));
}

TEST(AxesEditStore, EveryAxesKindTakesBackItsOwnRecordAndAnEdit)
{
    for (const QString &kind : tvn::chart::testing::axesKinds()) {
        SCOPED_TRACE(kind.toStdString());
        auto [doc, name] = tvn::chart::testing::kindDocument(kind);
        const RecordTarget target = RecordTarget::ofAxes(name);
        const Dict before = doc->record(target);
        EXPECT_EQ(before.contains("zaxisparm"), kind == "3d");
        if (kind == "polar") {
            // theta ticks are none of the editor's locators, yet the record passes back
            EXPECT_EQ(before.dict("xaxisparm").value("xlocator").toString(), "ThetaLocator");
        }
        // the record as it stands changes nothing and adds no step
        EXPECT_FALSE(doc->setRecord(target, before));
        EXPECT_EQ(doc->undoStack().count(), 0);

        // one edit in the axis each kind has: a label
        const QString section = before.contains("xaxisparm") ? "xaxisparm" : "yaxisparm";
        const QString letter = section.left(1);
        Dict edited = before;
        Dict axis = edited.dict(section);
        axis.insert(letter + "label", "edited");
        edited.insert(section, axis.toVariant());
        ASSERT_TRUE(doc->setRecord(target, edited));
        plot::Axes *ax = doc->settings().axesItem(name).ax;
        const plot::Axis &drawn = letter == "x" ? ax->xaxis() : ax->yaxis();
        EXPECT_EQ(drawn.label().text(), "edited");
        doc->undoStack().undo();
        EXPECT_EQ(strict(doc->record(target)), strict(before));
        EXPECT_NE(drawn.label().text(), "edited");
        doc->undoStack().redo();
        EXPECT_EQ(drawn.label().text(), "edited");
    }
}

TEST(AxesEditStore, ZAxisEditAppliesUndoesAndIsSaved)
{
    auto [doc, name] = tvn::chart::testing::kindDocument("3d");
    auto *ax = dynamic_cast<plot::Axes3D *>(doc->settings().axesItem(name).ax);
    const RecordTarget target = RecordTarget::ofAxes(name);
    const Dict before = doc->record(target);
    Dict z = before.dict("zaxisparm");
    z.insert("zlocator", "MaxNLocator");
    z.insert("zlctvalue", Dict{{"nbins", 3}, {"integer", true}}.toVariant());
    z.insert("color_majorzt", "red");
    Dict edited = before;
    edited.insert("zaxisparm", z.toVariant());
    ASSERT_TRUE(doc->setRecord(target, edited));
    EXPECT_EQ(ax->zaxis().majorLocator()->className(), "MaxNLocator");
    // a saved figure reads its z axis again, so what was edited there is kept
    EXPECT_EQ(doc->settings().get_axparm(name, true).dict("zaxisparm").value("zlocator").toString(), "MaxNLocator");
    doc->undoStack().undo();
    EXPECT_NE(ax->zaxis().majorLocator()->className(), "MaxNLocator");
    EXPECT_EQ(strict(doc->record(target)), strict(before));

    // a log z axis is one more undo step, whose undo puts the linear axis back
    z.insert("zlocator", "LogLocator");
    z.insert("zlctvalue", Dict{{"base", 10.0}, {"numticks", 15}}.toVariant());
    edited.insert("zaxisparm", z.toVariant());
    ASSERT_TRUE(doc->setRecord(target, edited));
    EXPECT_EQ(ax->zscale(), "log");
    EXPECT_EQ(doc->undoStack().index(), 1);
    doc->undoStack().undo();
    EXPECT_EQ(ax->zscale(), "linear");
    EXPECT_EQ(strict(doc->record(target)), strict(before));
}
