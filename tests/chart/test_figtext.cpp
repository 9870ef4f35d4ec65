// Figure texts and notes: the records they keep, what they draw from them, figure files of the
// earlier flat text records, undo of their edits and their place outside the tight layout.
#include <algorithm>
#include <functional>
#include <tuple>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chart/chartcore.h"
#include "chartdoc/arrowcallout.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/figtext.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/recordkeys.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// A text record as the text dialog returns it, with some keys of "value" changed.
Dict textRecord(std::initializer_list<std::pair<QString, QVariant>> changes = {})
{
    // The note's default record supplies the start values. Only the keys of the textValue table
    // are copied from it, in that table's order, so note-only keys such as arrowprops fall away.
    Dict rec = Arrowcallout::defaultRecord(0.4, 0.6, "words");
    Dict value = recordkeys::defaults(recordkeys::textValue);
    for (const QString &key : value.keys())
        value.insert(key, rec.dict("value").value(key));
    // Applied last so that they win over the defaults; a key the table lacks, such as bbox, is
    // added as a new one.
    for (const auto &[key, v] : changes)
        value.insert(key, v);
    // The record started as a note's, so its model is replaced; eventsite stays at the default
    // place even when the changes move xy.
    rec.insert("model", "text");
    rec.insert("value", value.toVariant());
    return rec;
}

}  // namespace

TEST(FigureText, FilesOfTheEarlierFlatRecordsOpenInTheNestedRecord)
{
    // written before the record was nested: one text with the defaults, one with every key set
    h5::File file = h5::File::openRead(QStringLiteral(TVN_TEST_DATA_DIR "/figtext_flat.tvnfig"));
    Fig2DCore w;
    w.loadfig(file, file.root().openGroup("texts"));
    ASSERT_TRUE(w.document().loadProblems().isEmpty())
        << loadProblemTexts(w.document().loadProblems()).join("; ").toStdString();
    ASSERT_EQ(w.settings().text.size(), 2);
    struct Case {
        const char *text;
        QVariantList at;
        const char *color, *family;
        double size;
        const char *ha, *va;
    };
    // In the order of the texts in the file, because case i is compared with the i-th text of the
    // settings.
    const std::vector<Case> cases = {
        {"plain words", {0.3, 0.6}, "black", "DejaVu Sans", 10.0, "left", "baseline"},
        {"big red", {0.7, 0.2}, "#ff0000ff", "DejaVu Serif", 14.0, "center", "top"},
    };
    QTemporaryDir dir;
    // The export names the figure's group after itemname, which is why the file is read back from
    // the group "texts".
    w.info.insert("itemname", "texts");
    w.exporttvnfig(dir.filePath("again.tvnfig"));
    h5::File again = h5::File::openRead(dir.filePath("again.tvnfig"));
    Fig2DCore back;
    back.loadfig(again, again.root().openGroup("texts"));
    // Asserted because the loop reads both lists by the same index, and a shorter one would be
    // read past its end.
    ASSERT_EQ(back.settings().text.keys(), w.settings().text.keys());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const CaptionPtr caption = w.settings().text.values()[qsizetype(i)];
        const Dict rec = caption->plotparm();
        EXPECT_EQ(rec.keys(), (QStringList{"model", "eventsite", "value"})) << c.text;
        EXPECT_EQ(rec.value("model").toString(), "text");
        // One place serves both eventsite and xy: the flat record's position has to arrive in
        // both.
        EXPECT_TRUE(pyEqual(rec.value("eventsite"), c.at));
        const Dict value = rec.dict("value");
        EXPECT_EQ(value.keys(), (QStringList{"text", "xy", "fontdict", "color", "rotation", "ha", "va"}));
        EXPECT_EQ(value.value("text").toString(), c.text);
        EXPECT_TRUE(pyEqual(value.value("xy"), c.at));
        EXPECT_TRUE(pyEqual(
            value.value("fontdict"),
            Dict{{"family", c.family}, {"style", "normal"}, {"weight", "normal"}, {"size", c.size}}.toVariant()));
        EXPECT_EQ(value.value("color").toString(), c.color);
        EXPECT_EQ(value.value("ha").toString(), c.ha);
        EXPECT_EQ(value.value("va").toString(), c.va);
        // drawn as before
        const plot::TextPtr t = caption->artist();
        EXPECT_EQ(t->text(), c.text);
        EXPECT_DOUBLE_EQ(t->position().x(), c.at[0].toDouble());
        EXPECT_DOUBLE_EQ(t->position().y(), c.at[1].toDouble());
        EXPECT_EQ(t->font().size().toDouble(), c.size);
        EXPECT_EQ(t->ha(), c.ha);
        EXPECT_EQ(t->va(), c.va);
        // the file written now holds the nested record
        EXPECT_TRUE(pyEqual(back.settings().text.values()[qsizetype(i)]->plotparm().toVariant(), rec.toVariant()))
            << c.text;
    }
}

TEST(FigureText, DrawsWhatItsRecordSaysAndRefusesWhatItCannotDraw)
{
    plot::Figure fig;
    Dict boxed = recordkeys::defaults(recordkeys::textBox);
    boxed.insert("boxstyle", "round");
    boxed.insert("pad", 0.333);
    // The record may hold a number as the text and a whole number as the rotation; both are
    // converted when drawn.
    const CaptionPtr c = Canvascaption::create(
        &fig,
        textRecord({{"text", 3.0}, {"rotation", 30}, {"ha", "right"}, {"va", "bottom"}, {"bbox", boxed.toVariant()}}),
        "text4");
    const plot::TextPtr t = c->artist();
    // a number is drawn as Python writes it
    EXPECT_EQ(t->text(), "3.0");
    EXPECT_EQ(t->label(), "text4");
    EXPECT_DOUBLE_EQ(t->position().x(), 0.4);
    EXPECT_DOUBLE_EQ(t->position().y(), 0.6);
    EXPECT_DOUBLE_EQ(t->rotation(), 30.0);
    EXPECT_EQ(t->ha(), "right");
    EXPECT_EQ(t->va(), "bottom");
    EXPECT_EQ(t->font().size().toDouble(), 10.0);
    ASSERT_TRUE(t->bbox());
    EXPECT_EQ(t->bbox()->boxstyle, "round");
    EXPECT_DOUBLE_EQ(t->bbox()->pad, 0.33);  // written with two decimals
    EXPECT_DOUBLE_EQ(t->bbox()->linewidth, 1.5);
    // no box without "bbox"
    EXPECT_FALSE(Canvascaption::create(&fig, textRecord(), "plain")->artist()->bbox());

    // a drag and a typed string land in "value", the rest of the record stays
    const Dict before = c->plotparm();
    c->updatepos(0.2, 0.7);
    c->updatetext("B");
    EXPECT_TRUE(pyEqual(c->plotparm().dict("value").value("xy"), QVariantList{0.2, 0.7}));
    EXPECT_EQ(c->plotparm().dict("value").value("text").toString(), "B");
    // Only xy follows the drag, from (0.4, 0.6) to (0.2, 0.7); eventsite keeps the place the
    // record was made with.
    EXPECT_TRUE(pyEqual(c->plotparm().value("eventsite"), before.value("eventsite")));
    // t was fetched before the two updates, so new values seen through it mean the drawn text was
    // changed in place, not replaced.
    EXPECT_DOUBLE_EQ(t->position().x(), 0.2);
    EXPECT_EQ(t->text(), "B");

    struct Bad {
        const char *what;
        Dict record;
    };
    Dict noVa = textRecord();
    Dict v = noVa.dict("value");
    v.remove("va");
    // v is a copy, so removing "va" takes effect only once it is put back into the record.
    noVa.insert("value", v.toVariant());
    // Each record goes to both create() and setPlotparm(), as the two have to refuse the same
    // things: a missing key, a value of the wrong type, one out of range and a name that is not
    // known.
    const std::vector<Bad> bad = {
        {"no va", noVa},
        {"a colour that is none", textRecord({{"color", "#12"}})},
        {"an alignment that is none", textRecord({{"ha", "middle"}})},
        {"a rotation that is text", textRecord({{"rotation", "steep"}})},
        {"an endless rotation", textRecord({{"rotation", qInf()}})},
        {"a font of a million points",
         textRecord({{"fontdict", Dict{{"family", "DejaVu Sans"}, {"size", 1e6}}.toVariant()}})},
        {"an unknown box",
         textRecord({{"bbox", Dict{{"boxstyle", "cloud"}, {"fc", "white"}, {"ec", "black"}}.toVariant()}})},
        {"a value that is text", Dict{{"model", "text"}, {"eventsite", QVariantList{0, 0}}, {"value", "x"}}},
    };
    // Counted once the good texts are drawn, so a text left on the figure by a failed create()
    // raises the number.
    const size_t drawn = fig.texts().size();
    // A record refused halfway must not leave part of itself in c. The same c is used for all the
    // cases, so it is compared with this copy after each one.
    const Dict kept = c->plotparm();
    for (const Bad &b : bad) {
        EXPECT_THROW(Canvascaption::create(&fig, b.record, "bad"), Error) << b.what;
        EXPECT_THROW(c->setPlotparm(b.record), Error) << b.what;
        EXPECT_EQ(fig.texts().size(), drawn) << b.what;
        EXPECT_TRUE(pyEqual(c->plotparm().toVariant(), kept.toVariant())) << b.what;
    }
}

TEST(FigureText, EditsAreStepsThatUndoAndRedoExactly)
{
    Fig2DCore w;
    w.buildgridspec(1, 1, true);
    const QString name = w.addFigureText(textRecord());
    ASSERT_FALSE(name.isEmpty());
    FigureDocument &doc = w.document();
    const RecordTarget target = RecordTarget::ofText(name);
    // Read back from the document rather than reusing textRecord(), since undo restores what the
    // document held.
    const Dict first = doc.record(target);
    Dict second = textRecord({{"text", "second"}, {"color", "#ff0000ff"}, {"rotation", 90}});
    // The box makes the second record hold a key the first has not, so undo has to remove it, not
    // just change values.
    Dict box = recordkeys::defaults(recordkeys::textBox);
    Dict value = second.dict("value");
    value.insert("bbox", box.toVariant());
    second.insert("value", value.toVariant());
    // Taken after the text is added, so a step that adding may have made is not counted.
    const int steps = w.undoStack().count();
    ASSERT_TRUE(doc.setRecord(target, second));
    EXPECT_FALSE(doc.setRecord(target, second));  // unchanged: no step
    EXPECT_EQ(w.undoStack().count(), steps + 1);
    // Looks the artist up by name on every call, because a step may put another artist in place of
    // the earlier one.
    auto drawn = [&] {
        const plot::TextPtr now = w.settings().text.at(name)->artist();
        return std::make_tuple(now->text(), now->rotation(), now->bbox().has_value());
    };
    EXPECT_EQ(drawn(), std::make_tuple(QString("second"), 90.0, true));
    w.undoStack().undo();
    EXPECT_TRUE(pyEqual(doc.record(target).toVariant(), first.toVariant()));
    EXPECT_EQ(drawn(), std::make_tuple(QString("words"), 0.0, false));
    w.undoStack().redo();
    EXPECT_TRUE(pyEqual(doc.record(target).toVariant(), second.toVariant()));
    EXPECT_EQ(drawn(), std::make_tuple(QString("second"), 90.0, true));
    // one figure text drawn whatever the steps
    EXPECT_EQ(std::count_if(w.fig()->texts().begin(), w.fig()->texts().end(),
                            [&](const plot::TextPtr &x) { return x->label() == name; }),
              1);
}

TEST(FigureText, NotesAndFigureTextsStayOutOfTheTightLayout)
{
    // a note or a figure text at the very edge leaves the axes where the layout puts them alone
    auto axesAfterLayout = [](const std::function<void(Fig2DCore &)> &add) {
        // A fresh figure for each call, so the runs differ in nothing but what add() puts in.
        Fig2DCore w;
        w.buildgridspec(1, 1, true);
        add(w);
        w.fig()->tightLayout();
        const plot::Bbox p = w.settings().axesItem(w.settings().axs.keys().first()).ax->position();
        return std::vector<double>{p.x0, p.y0, p.x1, p.y1};
    };
    const std::vector<double> bare = axesAfterLayout([](Fig2DCore &) {});
    const std::vector<double> noted = axesAfterLayout([](Fig2DCore &w) {
        const QString ax = w.settings().axs.keys().first();
        // The text is long and placed at the lower right corner, so that a layout counting it
        // would have to shrink the axes.
        Dict rec = Arrowcallout::defaultRecord(0.99, 0.01, "a long note at the edge of the figure");
        w.settings().addartist(ax, "note1",
                               Arrowcallout::create(w.settings().axesItem(ax).ax, rec, QStringLiteral("note1")));
    });
    const std::vector<double> texted = axesAfterLayout([](Fig2DCore &w) {
        w.addFigureText(textRecord({{"xy", QVariantList{0.99, 0.01}}}));
    });
    // Compared without tolerance: with the note ignored, the layout does the same arithmetic on
    // the same input.
    EXPECT_EQ(noted, bare);
    EXPECT_EQ(texted, bare);
}

TEST(FigureText, IsTheCatalogueKindFigTextThatNoAxesHolds)
{
    const Artistobj::Row &row = Artistobj::get("FigText");
    EXPECT_EQ(row.source, Artistobj::Source::Figure);
    EXPECT_FALSE(row.build);
    ASSERT_TRUE(row.makeText);
    // Made with no figure, so there is a kind but no artist yet; load() supplies the name, record
    // and artist later.
    const CaptionPtr empty = row.makeText();
    EXPECT_EQ(empty->artisttype(), "FigText");
    EXPECT_FALSE(empty->artist());
    // a figure file's axes cannot hold one, nor can a factory build one
    EXPECT_THROW(makeElement("FigText"), ValueError);
    plot::Figure fig;
    // The axes given here is a real one, so the refusal comes from the kind and not from a missing
    // axes.
    EXPECT_THROW(Artistobj::create("FigText", {{}, fig.addSubplot(1, 1, 1), {}, {}, {}, {}}), ValueError);
    // it is not copied between charts
    EXPECT_FALSE(Canvascaption::create(&fig, textRecord(), "t")->copy("t2"));
}

TEST(FigureText, ItsElementGroupHoldsTwoAttributesAndLoadsBackWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("texts.tvnfig");
    plot::Figure fig;
    Dict box = recordkeys::defaults(recordkeys::textBox);
    box.insert("boxstyle", "round");
    const CaptionPtr source = Canvascaption::create(
        &fig, textRecord({{"color", "#ff0000ff"}, {"rotation", 45}, {"ha", "right"}, {"bbox", box.toVariant()}}),
        "text3");
    // Changed after creation, so the saved group has to carry the current record and not the one
    // given to create().
    source->updatepos(0.2, 0.7);
    source->updatetext("moved");
    auto badGroup = [](const h5::File &f, const char *name, const std::function<void(const h5::Group &)> &write) {
        const h5::Group g = h5::createPyGroup(f.root(), name);
        write(g);
    };
    QStringList added;
    {
        // f lives only in this block: the file is committed and closed before openRead() opens the
        // same path below.
        h5::File f = h5::createPyTablesFile(path);
        const h5::Group g = h5::createPyGroup(f.root(), "good");
        // createPyGroup() may write attributes of its own, so these are noted first and left out
        // of what save() is credited with.
        const QStringList before = h5::attributeNames(g.id());
        source->save(g);
        for (const QString &a : h5::attributeNames(g.id()))
            if (!before.contains(a))
                added << a;
        // An invalid QVariant leaves its key out, which is how the groups without a name or
        // without a plotparm are made.
        auto info = [&](const QVariant &name, const QVariant &parm) {
            Dict d;
            d.insert("objtype", "FigText");
            if (name.isValid())
                d.insert("name", name);
            if (parm.isValid())
                d.insert("plotparm", parm);
            return h5::fromVariant(d.toVariant());
        };
        // Has all the keys of a good record and fails on its alignment value alone.
        const Dict undrawable = textRecord({{"ha", "middle"}});
        badGroup(f, "none", [](const h5::Group &) {});
        badGroup(f, "notdict", [](const h5::Group &b) { h5::writeAttribute(b.id(), "artistinfo", h5::PyValue("x")); });
        badGroup(f, "noname", [&](const h5::Group &b) {
            h5::writeAttribute(b.id(), "artistinfo", info({}, source->plotparm().toVariant()));
        });
        // The name is there but is the number 7, which must not be taken as the text "7".
        badGroup(f, "numbername", [&](const h5::Group &b) {
            h5::writeAttribute(b.id(), "artistinfo", info(7, source->plotparm().toVariant()));
        });
        badGroup(f, "noparm", [&](const h5::Group &b) { h5::writeAttribute(b.id(), "artistinfo", info("t", {})); });
        badGroup(f, "undrawable", [&](const h5::Group &b) {
            h5::writeAttribute(b.id(), "artistinfo", info("t", undrawable.toVariant()));
        });
        f.commit();
    }
    EXPECT_EQ(added, (QStringList{"artistinfo", "artisttype"}));
    h5::File f = h5::File::openRead(path);
    const h5::Group good = f.root().openGroup("good");
    EXPECT_EQ(h5::toVariant(h5::readAttribute(good.id(), "artisttype")).toString(), "FigText");
    const Dict info = h5::toVariant(h5::readAttribute(good.id(), "artistinfo")).value<Dict>();
    EXPECT_EQ(info.keys(), (QStringList{"objtype", "name", "plotparm"}));

    // A second figure, so that its count of texts shows exactly what load() draws.
    plot::Figure other;
    const CaptionPtr back = Artistobj::get("FigText").makeText();
    back->load(&other, good);
    EXPECT_EQ(back->name(), "text3");
    EXPECT_TRUE(pyEqual(back->plotparm().toVariant(), source->plotparm().toVariant()));
    const plot::TextPtr a = source->artist(), b = back->artist();
    ASSERT_TRUE(b);
    EXPECT_EQ(other.texts().size(), 1u);
    EXPECT_EQ(b->label(), "text3");
    // va was left at its default and so is taken from the source, while the others are the values
    // set above.
    EXPECT_EQ(std::make_tuple(b->text(), b->position(), b->rotation(), b->ha(), b->va()),
              std::make_tuple(QString("moved"), QPointF(0.2, 0.7), 45.0, QString("right"), a->va()));
    EXPECT_EQ(b->font().size(), a->font().size());
    ASSERT_TRUE(b->bbox());
    EXPECT_EQ(b->bbox()->boxstyle, "round");

    // a group it cannot read leaves the loaded element as it stood
    for (const char *name : {"none", "notdict", "noname", "numbername", "noparm", "undrawable"}) {
        SCOPED_TRACE(name);
        // All six loads go to the same element, so a partial change by one would also show up in
        // the next ones.
        EXPECT_THROW(back->load(&other, f.root().openGroup(name)), Error);
        EXPECT_EQ(back->name(), "text3");
        // The same pointer as before: a failed load must neither replace the drawn text nor leave
        // a second one on the figure.
        EXPECT_EQ(back->artist(), b);
        EXPECT_EQ(other.texts().size(), 1u);
    }
}
