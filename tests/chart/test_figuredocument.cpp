// A figure as a document, with no window ever made: saved through the project and read back, and
// record edits that are one undo step each, restoring every record exactly.
#include <functional>

#include <QApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/pyrepr.h"
#include "chart/chartcore.h"
#include "chartdoc/arrowcallout.h"
#include "chartdoc/barsartist.h"
#include "chartdoc/densityridge.h"
#include "chartdoc/figtext.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/guides.h"
#include "chartdoc/quartilebox.h"
#include "chartdoc/recordkeys.h"
#include "chartdoc/xycurve.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "project/projecttree.h"

using namespace tvn;
using namespace tvn::project;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// Two axes side by side with a curve each, and a record taken for ax0 only (ax1 has None).
std::shared_ptr<FigureDocument> curvesDocument()
{
    auto doc = std::make_shared<FigureDocument>();
    doc->buildgridspec(1, 2, true);
    Chartsettings &s = doc->settings();
    s.addartist("ax0", "line0", Xycurve::create(s.axesItem("ax0").ax, {0, 1, 2, 3}, {1, 0, 2, 5}, {}));
    s.addartist("ax1", "line0", Xycurve::create(s.axesItem("ax1").ax, {0, 1}, {3, 4}, {}));
    s.get_axparm("ax0", true);
    doc->tag.insert("figtype", "Curvechart1ax");
    return doc;
}

// Every record of the document, the settings store's map, the figure texts and what is drawn, as
// one text.
std::string everything(FigureDocument &doc)
{
    Dict all;
    all.insert("figure", doc.record(RecordTarget::figure()).toVariant());
    for (auto a = doc.settings().axs.begin(); a != doc.settings().axs.end(); ++a) {
        all.insert(a.key(), doc.record(RecordTarget::ofAxes(a.key())).toVariant());
        all.insert(a.key() + " lines", qlonglong(a.value()->ax->lines().size()));
        for (const QString &e : a.value()->elements.keys())
            all.insert(a.key() + "/" + e, doc.record(RecordTarget::ofElement(a.key(), e)).toVariant());
    }
    for (const QString &t : doc.settings().text.keys())
        all.insert("text " + t, doc.record(RecordTarget::ofText(t)).toVariant());
    all.insert("drawn axes", qlonglong(doc.figure()->axes().size()));
    all.insert("parm", doc.settings().parm().toVariant());
    return pyRepr(all.toVariant()).replace("}, '", "},\n'").toStdString();
}

// A figure text record at figure fractions (x, y).
Dict textRecord(const QString &text, double x, double y)
{
    Dict rec;
    rec.insert("model", "text");
    rec.insert("text", text);
    rec.insert("eventsite", QVariantList{x, y});
    return rec;
}

// An element's whole record with some keys changed.
Dict lineWith(FigureDocument &doc, const QString &axes, std::initializer_list<std::pair<QString, QVariant>> keys)
{
    Dict rec = doc.record(RecordTarget::ofElement(axes, "line0"));
    for (const auto &[k, v] : keys)
        rec.insert(k, v);
    return rec;
}

Dict withEntry(Dict record, const QString &part, const QString &key, const QVariant &value)
{
    Dict sub = record.dict(part);
    sub.insert(key, value);
    record.insert(part, sub.toVariant());
    return record;
}

}  // namespace

TEST(FigureDocument, TheGridIsStoredAndItsAxesBuiltOnlyWhenAsked)
{
    struct Case {
        int rows, cols;
        bool build;
        std::optional<int> num;
        QStringList axes;
    };
    const std::vector<Case> cases{
        {2, 3, true, std::nullopt, {"ax0", "ax1", "ax2", "ax3", "ax4", "ax5"}},
        {2, 2, true, 3, {"ax0", "ax1", "ax2"}},  // the cell at row 1, column 1 stays empty
        {2, 2, true, 0, {"ax0"}},                // a count of 0 or less still builds one
        {2, 2, true, -4, {"ax0"}},
        {2, 2, false, std::nullopt, {}},  // the grid only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.axes.join(",").toStdString() + (c.build ? " built" : " stored"));
        FigureDocument doc;
        doc.buildgridspec(c.rows, c.cols, c.build, c.num);
        ASSERT_TRUE(doc.settings().gs);
        EXPECT_EQ(doc.settings().gs->nrows(), c.rows);
        EXPECT_EQ(doc.settings().gs->ncols(), c.cols);
        EXPECT_EQ(doc.settings().axs.keys(), c.axes);
    }
    FigureDocument six;
    six.buildgridspec(2, 3, true);
    EXPECT_EQ(six.settings().axesItem("ax4").gsindexing.value("row"), (QVariantList{1, 1}));
    EXPECT_EQ(six.settings().axesItem("ax4").gsindexing.value("col"), (QVariantList{1, 1}));

    // the grid options reach the grid; a grid stored again replaces the grid, not the axes
    FigureDocument ratios;
    ratios.buildgridspec(1, 2, true);
    FigureDocument::GridOptions o;
    o.widthRatios = {1, 3};
    o.layout.wspace = 0.5;
    ratios.buildgridspec(1, 2, false, std::nullopt, o);
    EXPECT_EQ(ratios.settings().gs->widthRatios(), (std::vector<double>{1, 3}));
    EXPECT_EQ(ratios.settings().axs.keys(), (QStringList{"ax0", "ax1"}));
    // and axes come onto the stored grid when asked afterwards
    FigureDocument later;
    later.buildgridspec(1, 2, false);
    later.buildaxs(1, 2, 1);
    EXPECT_EQ(later.settings().axs.keys(), QStringList{"ax0"});
}

TEST(FigureDocument, SavedThroughTheProjectAndReadBackWithoutAWindow)
{
    QTemporaryDir dir;
    auto doc = curvesDocument();
    ASSERT_TRUE(doc->setRecord(RecordTarget::ofElement("ax0", "line0"),
                               lineWith(*doc, "ax0", {{"linecolor", "red"}, {"linewidth", 3.5}})));
    ASSERT_TRUE(doc->setRecord(RecordTarget::ofAxes("ax1"),
                               withEntry(doc->record(RecordTarget::ofAxes("ax1")), "faceparm", "title", "right")));

    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    auto record = std::make_shared<FigureRecord>();
    record->content = documentContent(doc);
    model.addFigureItem(record, QStringLiteral("fig1"));
    EXPECT_EQ(doc->info.value("itemname").toString(), "fig1");
    const QString path = dir.filePath("Figure.tvnfigz");
    EXPECT_EQ(model.saveonefigfolderv2(path, *model.currentRoot()), QStringList());

    // a second document reads it back; no window was made on the way
    FigureDocument back;
    h5::File file = h5::File::openRead(path);
    EXPECT_EQ(loadProblemTexts(back.load(file.root().openGroup("fig1"))), QStringList());
    EXPECT_EQ(back.settings().axs.keys(), doc->settings().axs.keys());
    for (const QString &ax : doc->settings().axs.keys()) {
        SCOPED_TRACE(ax.toStdString());
        EXPECT_EQ(back.record(RecordTarget::ofAxes(ax)), doc->record(RecordTarget::ofAxes(ax)));
        EXPECT_EQ(back.record(RecordTarget::ofElement(ax, "line0")), doc->record(RecordTarget::ofElement(ax, "line0")));
    }
    EXPECT_EQ(back.record(RecordTarget::figure()), doc->record(RecordTarget::figure()));
    EXPECT_EQ(back.settings().getartist("ax0", "line0")->plotparm().value("linecolor").toString(), "red");

    // the image and the single-figure file go through the document too
    model.updateviewfolder(model.currentRoot(), QStringLiteral("Figure"));
    model.exportonefig("fig1", Dict{{"path", dir.path()}, {"format", ".png"}, {"dpi", 50}}, false);
    EXPECT_TRUE(QFileInfo(dir.filePath("fig1.png")).size() > 0);
    model.exportonefig("fig1", Dict{{"path", dir.path()}, {"format", ".tvnfig"}}, false);
    FigureDocument single;
    h5::File one = h5::File::openRead(dir.filePath("fig1.tvnfig"));
    single.load(one.root().openGroup("fig1"));
    EXPECT_EQ(single.record(RecordTarget::ofAxes("ax1")), doc->record(RecordTarget::ofAxes("ax1")));

    EXPECT_TRUE(QApplication::allWidgets().isEmpty());
}

TEST(FigureDocument, ARecordEditIsOneStepThatUndoAndRedoRestoreExactly)
{
    using Edit = std::function<bool(FigureDocument &)>;
    const std::vector<std::pair<const char *, Edit>> edits = {
        {"element",
         [](FigureDocument &d) {
             return d.setRecord(RecordTarget::ofElement("ax0", "line0"),
                                lineWith(d, "ax0", {{"linecolor", "red"}, {"linewidth", 4.0}}));
         }},
        // ax1 has no stored record: undo must give it back None, not the record it was read as
        {"axes without a stored record",
         [](FigureDocument &d) {
             return d.setRecord(RecordTarget::ofAxes("ax1"), withEntry(d.record(RecordTarget::ofAxes("ax1")),
                                                                       "xaxisparm", "xlim", QVariantList{-2.0, 7.0}));
         }},
        {"axes",
         [](FigureDocument &d) {
             return d.setRecord(RecordTarget::ofAxes("ax0"),
                                withEntry(d.record(RecordTarget::ofAxes("ax0")), "faceparm", "title", "edited"));
         }},
        {"figure",
         [](FigureDocument &d) {
             Dict rec = d.record(RecordTarget::figure());
             rec.insert("facecolor", "#ffeeaa");
             rec.insert("wspace", 0.5);
             return d.setRecord(RecordTarget::figure(), rec);
         }},
        {"several as one",
         [](FigureDocument &d) {
             Dict fig = d.record(RecordTarget::figure());
             fig.insert("facecolor", "#102030");
             return d.setRecords({{RecordTarget::figure(), fig},
                                  {RecordTarget::ofElement("ax1", "line0"), lineWith(d, "ax1", {{"linestyle", "--"}})},
                                  {RecordTarget::ofAxes("ax0"), d.record(RecordTarget::ofAxes("ax0"))}},
                                 "several");
         }},
    };
    for (const auto &[name, edit] : edits) {
        SCOPED_TRACE(name);
        auto doc = curvesDocument();
        QSignalSpy changed(doc.get(), &FigureDocument::recordChanged);
        const std::string before = everything(*doc);
        ASSERT_TRUE(edit(*doc));
        const std::string after = everything(*doc);
        EXPECT_NE(before, after);
        EXPECT_EQ(doc->undoStack().count(), 1);
        const qsizetype perRun = changed.count();
        EXPECT_GE(perRun, 1);
        for (int round = 0; round < 2; ++round) {
            doc->undoStack().undo();
            EXPECT_EQ(everything(*doc), before);
            doc->undoStack().redo();
            EXPECT_EQ(everything(*doc), after);
        }
        EXPECT_EQ(changed.count(), perRun * 5);
    }
}

TEST(FigureDocument, UnchangedOrRefusedRecordsAddNoStep)
{
    auto doc = curvesDocument();
    const std::string before = everything(*doc);
    // OK on an editor that changed nothing: the records as shown, or an element's own keys alone
    EXPECT_FALSE(doc->setRecord(RecordTarget::figure(), doc->record(RecordTarget::figure())));
    EXPECT_FALSE(doc->setRecord(RecordTarget::ofAxes("ax1"), doc->record(RecordTarget::ofAxes("ax1"))));
    const Dict line = doc->record(RecordTarget::ofElement("ax0", "line0"));
    EXPECT_FALSE(doc->setRecord(RecordTarget::ofElement("ax0", "line0"), line));
    EXPECT_FALSE(doc->setRecord(RecordTarget::ofElement("ax0", "line0"), Dict{{"linecolor", line.value("linecolor")}}));
    EXPECT_FALSE(doc->setRecords({{RecordTarget::ofAxes("ax0"), doc->record(RecordTarget::ofAxes("ax0"))}}, "none"));

    // a refused record, alone or after a good one in the same step, leaves nothing behind
    EXPECT_THROW(
        doc->setRecord(RecordTarget::ofElement("ax0", "line0"), lineWith(*doc, "ax0", {{"linestyle", "wiggly"}})),
        std::exception);
    EXPECT_THROW(
        doc->setRecords({{RecordTarget::ofElement("ax1", "line0"), lineWith(*doc, "ax1", {{"linecolor", "blue"}})},
                         {RecordTarget::ofAxes("ax0"),
                          withEntry(doc->record(RecordTarget::ofAxes("ax0")), "xaxisparm", "xlocator", "NoLocator")}},
                        "bad"),
        std::exception);
    EXPECT_THROW(doc->setRecord(RecordTarget::ofElement("ax0", "nope"), Dict{{"color", "red"}}), std::exception);
    EXPECT_EQ(doc->undoStack().count(), 0);
    EXPECT_EQ(everything(*doc), before);
}

TEST(FigureDocument, AStructuralEditIsOneStepThatUndoAndRedoRestoreExactly)
{
    using Edit = std::function<void(FigureDocument &)>;
    auto curve = [](FigureDocument &d, const QString &axes) {
        return Xycurve::create(d.settings().axesItem(axes).ax, {0, 1, 2}, {2, 1, 3}, {});
    };
    const std::vector<std::pair<const char *, Edit>> edits = {
        {"add element", [&](FigureDocument &d) { EXPECT_EQ(d.addElement("ax1", "line0", curve(d, "ax1")), "line1"); }},
        {"remove element", [](FigureDocument &d) { d.removeElement("ax0", "line0"); }},
        {"add twin", [](FigureDocument &d) { EXPECT_EQ(d.addTwin("ax0", "x"), "ax0_twinx"); }},
        // ax0 has a stored record, ax1 none: each comes back as it was
        {"remove axes with a record", [](FigureDocument &d) { d.removeAxes("ax0"); }},
        {"remove axes without one", [](FigureDocument &d) { d.removeAxes("ax1"); }},
        {"add text",
         [](FigureDocument &d) {
             d.addText("text1", Canvascaption::create(d.figure(), textRecord("hello", 0.2, 0.8), "text1"));
         }},
        {"move in place",
         [](FigureDocument &d) {
             const Dict before = d.record(RecordTarget::ofElement("ax0", "line0"));
             d.settings().getartist("ax0", "line0")->setPlotparm(Dict{{"linewidth", 5.0}});
             EXPECT_TRUE(d.recordInPlace({{RecordTarget::ofElement("ax0", "line0"), before}}, "moved"));
         }},
        {"zoom in place",
         [](FigureDocument &d) {
             plot::Axes *ax = d.settings().axesItem("ax1").ax;
             const Dict before = d.record(RecordTarget::ofAxes("ax1"));
             ax->setXlim(0.5, 1.5);
             ax->setYlim(-1, 1);
             EXPECT_TRUE(d.recordInPlace({{RecordTarget::ofAxes("ax1"), before}}, "zoom"));
         }},
        {"paste settings",
         [&](FigureDocument &d) {
             auto other = curvesDocument();
             other->setRecord(RecordTarget::ofElement("ax0", "line0"), lineWith(*other, "ax0", {{"linewidth", 6.0}}));
             other->setRecord(RecordTarget::ofAxes("ax0"),
                              withEntry(other->record(RecordTarget::ofAxes("ax0")), "faceparm", "title", "pasted"));
             EXPECT_TRUE(d.pasteSettings(other->settings().copyparm(), "paste"));
         }},
    };
    for (const auto &[name, edit] : edits) {
        SCOPED_TRACE(name);
        auto doc = curvesDocument();
        doc->addText("text0", Canvascaption::create(doc->figure(), textRecord("kept", 0.5, 0.5), "text0"));
        doc->undoStack().clear();
        QSignalSpy changed(doc.get(), &FigureDocument::structureChanged);
        const std::string before = everything(*doc);
        edit(*doc);
        const std::string after = everything(*doc);
        EXPECT_NE(before, after);
        ASSERT_EQ(doc->undoStack().count(), 1);
        for (int round = 0; round < 2; ++round) {
            doc->undoStack().undo();
            EXPECT_EQ(everything(*doc), before);
            doc->undoStack().redo();
            EXPECT_EQ(everything(*doc), after);
        }
        (void)changed;
    }

    // an element removed, then its axes: undone in turn, the element comes back into the rebuilt
    // axes, drawn there
    auto doc = curvesDocument();
    const std::string before = everything(*doc);
    doc->removeElement("ax0", "line0");
    doc->removeAxes("ax0");
    doc->undoStack().undo();
    doc->undoStack().undo();
    EXPECT_EQ(everything(*doc), before);
    const ElementPtr back = doc->settings().getartist("ax0", "line0");
    EXPECT_EQ(back->ax(), doc->settings().axesItem("ax0").ax);
    doc->undoStack().redo();
    doc->undoStack().redo();
    EXPECT_EQ(doc->settings().axs.keys(), QStringList{"ax1"});
}

// Whether an element is kept or left out is told of that element, whatever its name: two elements
// whose long names share their first 80 characters, one listed but not stored (left out) and one
// whose look no line takes (kept as stored once the drawing is done), are each told as what they
// are, and so the open does not call the lost one kept.
TEST(FigureDocument, EachElementIsToldAsKeptOrLeftOutByItsOwnName)
{
    QTemporaryDir dir;
    auto doc = curvesDocument();
    Chartsettings &s = doc->settings();
    const QString shared(90, QLatin1Char('n'));
    const QString lost = shared + "_lost", undrawn = shared + "_undrawn";
    for (const QString &name : {lost, undrawn})
        s.addartist("ax0", name, Xycurve::create(s.axesItem("ax0").ax, {0, 1}, {1, 0}, {}));
    const QString path = dir.filePath("fig.tvnfig");
    doc->exportFile(path, "fig");
    {
        const hid_t id = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(id, 0);
        {
            const h5::Group ax0(h5::Handle(H5Gopen2(id, "/fig/ax0", H5P_DEFAULT)), "/fig/ax0");
            ASSERT_GE(H5Ldelete(ax0.id(), lost.toUtf8().constData(), H5P_DEFAULT), 0);
            const h5::Group line = ax0.openGroup(undrawn);
            Dict info = h5::toVariant(h5::readAttribute(line.id(), "artistinfo")).value<Dict>();
            Dict look = info.dict("plotparm");
            look.insert("linestyle", "wobbly");
            info.insert("plotparm", look.toVariant());
            h5::writeAttribute(line.id(), "artistinfo", h5::fromVariant(info.toVariant()));
        }
        ASSERT_GE(H5Fclose(id), 0);
    }
    FigureDocument back;
    h5::File file = h5::File::openRead(path);
    const LoadProblems problems = back.load(file.root().openGroup("fig"));
    ASSERT_EQ(problems.size(), 2) << loadProblemTexts(problems).join("\n").toStdString();
    EXPECT_EQ(problems[0].name, lost);
    EXPECT_TRUE(problems[0].leftOut());
    EXPECT_TRUE(problems[0].text().startsWith("axes 'ax0', element '" + shared.left(80) + "' is left out"))
        << problems[0].text().toStdString();
    EXPECT_EQ(problems[1].name, undrawn);
    EXPECT_TRUE(problems[1].keptAsStored());
    EXPECT_TRUE(problems[1].text().startsWith("axes 'ax0', element '" + shared.left(80) + "' is kept as stored: "))
        << problems[1].text().toStdString();
    ASSERT_EQ(back.settings().axesItem("ax0").kept.size(), 1u);
    EXPECT_EQ(back.settings().axesItem("ax0").kept[0].name, undrawn);
}

// An element of the file this build cannot read (of a kind it has not) or draw (its record refused)
// is kept as stored: its name stays taken, it goes and comes back with its axes through the
// structural steps, and every save writes it back in its place, so a figure opened and saved again
// holds all that its file held.
TEST(FigureDocument, AnElementThatCannotBeReadIsKeptThroughEditsAndSaves)
{
    QTemporaryDir dir;
    auto doc = curvesDocument();
    Chartsettings &s = doc->settings();
    for (const char *name : {"line1", "line2"})
        s.addartist("ax0", name, Xycurve::create(s.axesItem("ax0").ax, {0, 1}, {1, 0}, {}));
    const QString path = dir.filePath("fig.tvnfig");
    doc->exportFile(path, "fig");
    {
        const hid_t id = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(id, 0);
        {
            const h5::Group fig(h5::Handle(H5Gopen2(id, "/fig", H5P_DEFAULT)), "/fig");
            const h5::Group ax0 = fig.openGroup("ax0");
            h5::writeAttribute(ax0.openGroup("line1").id(), "artisttype", h5::PyValue("Hologram"));
            const h5::Group line2 = ax0.openGroup("line2");
            Dict info = h5::toVariant(h5::readAttribute(line2.id(), "artistinfo")).value<Dict>();
            Dict look = info.dict("plotparm");
            look.insert("linestyle", "wobbly");
            info.insert("plotparm", look.toVariant());
            h5::writeAttribute(line2.id(), "artistinfo", h5::fromVariant(info.toVariant()));
        }
        ASSERT_GE(H5Fclose(id), 0);
    }
    // what a saved file holds of ax0: its element list and the kind of each
    const auto storedAx0 = [](const QString &file) {
        const h5::File f = h5::File::openRead(file);
        const h5::Group ax = f.root().openGroup("fig").openGroup("ax0");
        QStringList out;
        for (const QVariant &e : h5::toVariant(h5::readAttribute(ax.id(), "artistlist")).toList())
            out << e.toString() + ":" +
                       h5::toVariant(h5::readAttribute(ax.openGroup(e.toString()).id(), "artisttype")).toString();
        return out;
    };
    const QStringList stored{"line0:Line2d", "line1:Hologram", "line2:Line2d"};
    ASSERT_EQ(storedAx0(path), stored);
    const QString problem =
        "axes 'ax0', element 'line1' is kept as stored: this build has no element of kind 'Hologram'";
    const QString undrawn = "axes 'ax0', element 'line2' is kept as stored: ";
    const auto expectTold = [&](const LoadProblems &records) {
        const QStringList problems = loadProblemTexts(records);
        ASSERT_EQ(problems.size(), 2) << problems.join("\n").toStdString();
        EXPECT_EQ(problems[0], problem);
        EXPECT_TRUE(problems[1].startsWith(undrawn)) << problems[1].toStdString();
    };

    FigureDocument back;
    {
        h5::File file = h5::File::openRead(path);
        expectTold(back.load(file.root().openGroup("fig")));
    }
    expectTold(back.loadProblems());
    EXPECT_EQ(back.settings().ax_artistlist("ax0"), QStringList{"line0"});
    // a new element does not take the kept one's name
    EXPECT_EQ(back.addElement("ax0", "line1", Xycurve::create(back.settings().axesItem("ax0").ax, {0, 1}, {2, 2}, {})),
              "line3");
    // the axes removed and its removal undone, the new element removed, its addition undone
    back.removeAxes("ax0");
    const QString withoutAx0 = dir.filePath("without.tvnfig");
    back.exportFile(withoutAx0, "fig");
    back.undoStack().undo();
    back.removeElement("ax0", "line3");
    const QString saved = dir.filePath("saved.tvnfig");
    back.exportFile(saved, "fig");
    EXPECT_EQ(storedAx0(saved), stored);
    back.undoStack().undo();
    back.exportFile(saved, "fig");
    EXPECT_EQ(storedAx0(saved), (QStringList{"line0:Line2d", "line1:Hologram", "line2:Line2d", "line3:Line2d"}));
    {
        const h5::File f = h5::File::openRead(withoutAx0);
        EXPECT_FALSE(f.root().openGroup("fig").isGroup("ax0")) << "a removed axes takes its kept elements along";
    }
    // read again, the same element is told and kept
    FigureDocument again;
    h5::File file = h5::File::openRead(saved);
    expectTold(again.load(file.root().openGroup("fig")));
    EXPECT_EQ(again.settings().ax_artistlist("ax0"), (QStringList{"line0", "line3"}));
}

// The records, texts and sharings of a file that this build cannot apply are kept as stored as
// well: the figure shows its own look, the line says so, and a save writes the stored one back
// until the user sets that record (whose undo brings the stored one back).
TEST(FigureDocument, RecordsTextsAndSharingsThatCannotBeAppliedAreKeptAsStored)
{
    QTemporaryDir dir;
    auto doc = curvesDocument();
    doc->addText("text0", Canvascaption::create(doc->figure(), textRecord("kept", 0.5, 0.5), "text0"));
    const QString path = dir.filePath("fig.tvnfig");
    doc->exportFile(path, "fig");
    const auto open = [](const QString &file, const std::function<void(const h5::Group &)> &edit) {
        const hid_t id = H5Fopen(file.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(id, 0);
        {
            const h5::Group fig(h5::Handle(H5Gopen2(id, "/fig", H5P_DEFAULT)), "/fig");
            edit(fig);
        }
        ASSERT_GE(H5Fclose(id), 0);
    };
    const auto stored = [](const QString &file, const QString &axes, const char *name) {
        const h5::File f = h5::File::openRead(file);
        h5::Group g = f.root().openGroup("fig");
        if (!axes.isEmpty())
            g = g.openGroup(axes);
        return h5::toVariant(h5::readAttribute(g.id(), name));
    };
    Dict badAxes = doc->record(RecordTarget::ofAxes("ax0"));
    badAxes = withEntry(badAxes, "faceparm", "aspecttype", "wobbly");
    Dict badFigure = doc->settings().chartopts();
    badFigure.insert("figsize", "large");
    Dict texts;
    texts.insert("text0", textRecord("kept", 0.5, 0.5).toVariant());
    texts.insert("text1", Dict{{"text", "here"}, {"ha", "sideways"}}.toVariant());
    struct Case {
        const char *what;
        QString axes;  // where the damaged attribute is; empty: the figure group
        const char *attribute;
        QVariant value;
        QString line;                 // the start of the line that names it
        const char *entry = nullptr;  // compared alone: the entry of that name
    } cases[] = {
        {"an axes record", "ax0", "axesparm", badAxes.toVariant(), "axes 'ax0': its record is kept as stored: "},
        {"the figure record",
         {},
         "chartopts",
         badFigure.toVariant(),
         "the figure record (chartopts) is kept as stored: "},
        {"a figure text", {}, "figtext", texts.toVariant(), "figure text 'text1' is kept as stored: ", "text1"},
        {"a sharing", "ax1", "xshare", QVariant("gone"),
         "axes 'ax1': its sharing of the x axis with 'gone', which is no axes of the figure, is kept as stored"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString damaged = dir.filePath("damaged.tvnfig");
        QFile::remove(damaged);
        ASSERT_TRUE(QFile::copy(path, damaged));
        open(damaged, [&](const h5::Group &fig) {
            if (c.axes.isEmpty())
                h5::writeAttribute(fig.id(), c.attribute, h5::fromVariant(c.value));
            else
                h5::writeAttribute(fig.openGroup(c.axes).id(), c.attribute, h5::fromVariant(c.value));
        });
        const auto part = [&](const QVariant &v) { return c.entry ? v.value<Dict>().value(c.entry) : v; };
        const QVariant want = part(stored(damaged, c.axes, c.attribute));
        // the one line that names the part, as a read of `from` tells it
        const auto toldOnce = [&](FigureDocument &into, const QString &from) {
            h5::File file = h5::File::openRead(from);
            const QStringList problems = loadProblemTexts(into.load(file.root().openGroup("fig")));
            ASSERT_EQ(problems.size(), 1) << problems.join("\n").toStdString();
            EXPECT_TRUE(problems[0].startsWith(c.line)) << problems[0].toStdString();
        };
        FigureDocument back;
        toldOnce(back, damaged);
        const QString saved = dir.filePath("saved.tvnfig");
        back.exportFile(saved, "fig");
        EXPECT_EQ(part(stored(saved, c.axes, c.attribute)), want);
        // read again, it is told again and kept again
        FigureDocument again;
        toldOnce(again, saved);
    }
    // a record the user sets is the one saved; its undo brings back the one of the file
    const QString damaged = dir.filePath("damaged.tvnfig");
    QFile::remove(damaged);
    ASSERT_TRUE(QFile::copy(path, damaged));
    open(damaged, [&](const h5::Group &fig) {
        h5::writeAttribute(fig.openGroup("ax0").id(), "axesparm", h5::fromVariant(badAxes.toVariant()));
    });
    FigureDocument back;
    {
        h5::File file = h5::File::openRead(damaged);
        back.load(file.root().openGroup("fig"));
    }
    const QString saved = dir.filePath("saved.tvnfig");
    ASSERT_TRUE(back.setRecord(RecordTarget::ofAxes("ax0"),
                               withEntry(back.record(RecordTarget::ofAxes("ax0")), "faceparm", "title", "mine")));
    back.exportFile(saved, "fig");
    EXPECT_EQ(stored(saved, "ax0", "axesparm").value<Dict>().dict("faceparm").value("title").toString(), "mine");
    back.undoStack().undo();
    back.exportFile(saved, "fig");
    EXPECT_EQ(stored(saved, "ax0", "axesparm"), badAxes.toVariant());
    back.undoStack().redo();
    back.exportFile(saved, "fig");
    EXPECT_EQ(stored(saved, "ax0", "axesparm").value<Dict>().dict("faceparm").value("title").toString(), "mine");
}

// A figure record (chartopts) that cannot be read at all (cut by a byte, a few bytes changed, no
// pickle) is kept byte for byte: the figure shows its defaults, the line says so, and every save
// writes the stored bytes back, not the defaults, until the user sets the figure record (whose undo
// brings the stored bytes back).
TEST(FigureDocument, AFigureRecordThatCannotBeReadIsKeptByteForByte)
{
    QTemporaryDir dir;
    auto doc = curvesDocument();
    Dict record = doc->record(RecordTarget::figure());
    record.insert("figsize", QVariantList{20.0, 10.0});
    record.insert("facecolor", "#ffeeddff");
    ASSERT_TRUE(doc->setRecord(RecordTarget::figure(), record));
    const QString path = dir.filePath("fig.tvnfig");
    doc->exportFile(path, "fig");
    // the attribute's stored bytes, whatever its type
    const auto rawChartopts = [](const QString &file) {
        const h5::File f = h5::File::openRead(file);
        const h5::Group fig = f.root().openGroup("fig");
        const h5::Handle attr(H5Aopen(fig.id(), "chartopts", H5P_DEFAULT));
        const h5::Handle type(H5Aget_type(attr.id()));
        QByteArray bytes(qsizetype(H5Tget_size(type.id())), '\0');
        EXPECT_GE(H5Aread(attr.id(), type.id(), bytes.data()), 0);
        return bytes;
    };
    const QByteArray pickled = rawChartopts(path);
    ASSERT_TRUE(pickled.contains("#ffeeddff"));
    QByteArray changed = pickled;
    for (const qsizetype at : {qsizetype(2), pickled.size() / 2, pickled.size() - 3})
        changed[at] = char(changed[at] ^ 0x5a);
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"cut by a byte", pickled.chopped(1)},
        {"a few bytes changed", changed},
        {"no pickle", "twenty by ten, off-white"},
    };
    const QString line = "the figure record (chartopts) is kept as stored: ";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString damaged = dir.filePath("damaged.tvnfig");
        QFile::remove(damaged);
        ASSERT_TRUE(QFile::copy(path, damaged));
        {
            const hid_t id = H5Fopen(damaged.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT);
            ASSERT_GE(id, 0);
            {
                const h5::Group fig(h5::Handle(H5Gopen2(id, "/fig", H5P_DEFAULT)), "/fig");
                H5Adelete(fig.id(), "chartopts");
                h5::writeAsciiAttribute(fig.id(), "chartopts", c.bytes);
            }
            ASSERT_GE(H5Fclose(id), 0);
        }
        ASSERT_EQ(rawChartopts(damaged), c.bytes);
        const auto toldOnce = [&](FigureDocument &into, const QString &from) {
            h5::File file = h5::File::openRead(from);
            const QStringList problems = loadProblemTexts(into.load(file.root().openGroup("fig")));
            ASSERT_EQ(problems.size(), 1) << problems.join("\n").toStdString();
            EXPECT_TRUE(problems[0].startsWith(line)) << problems[0].toStdString();
        };
        FigureDocument back;
        toldOnce(back, damaged);
        const QString saved = dir.filePath("saved.tvnfig");
        back.exportFile(saved, "fig");
        EXPECT_EQ(rawChartopts(saved), c.bytes) << "the defaults were written over the stored record";
        FigureDocument again;
        toldOnce(again, saved);
        again.exportFile(saved, "fig");
        EXPECT_EQ(rawChartopts(saved), c.bytes);
        // the user's own figure record is saved; its undo brings the stored bytes back
        Dict mine = again.record(RecordTarget::figure());
        mine.insert("facecolor", "#ddeeffff");
        ASSERT_TRUE(again.setRecord(RecordTarget::figure(), mine));
        again.exportFile(saved, "fig");
        {
            const h5::File f = h5::File::openRead(saved);
            EXPECT_EQ(h5::toVariant(h5::readAttribute(f.root().openGroup("fig").id(), "chartopts"))
                          .value<Dict>()
                          .value("facecolor")
                          .toString(),
                      "#ddeeffff");
        }
        again.undoStack().undo();
        again.exportFile(saved, "fig");
        EXPECT_EQ(rawChartopts(saved), c.bytes);
    }
}

TEST(FigureDocument, RefusedStructuralEditsLeaveNoStepAndNoChange)
{
    auto doc = curvesDocument();
    doc->addTwin("ax1", "y");
    doc->undoStack().clear();
    const std::string before = everything(*doc);
    const size_t drawnOnAx0 = doc->settings().axesItem("ax0").ax->lines().size();
    struct Refused {
        const char *what;
        std::function<void(FigureDocument &)> edit;
    };
    const std::vector<Refused> refused = {
        {"element into an unknown axes",
         [](FigureDocument &d) {
             d.addElement("ax9", "line0", Xycurve::create(d.settings().axesItem("ax0").ax, {0, 1}, {1, 0}, {}));
         }},
        {"no element", [](FigureDocument &d) { d.addElement("ax0", "line0", ElementPtr()); }},
        {"unknown element", [](FigureDocument &d) { d.removeElement("ax0", "nope"); }},
        {"twin twice", [](FigureDocument &d) { d.addTwin("ax1", "y"); }},
        {"axes with a twin", [](FigureDocument &d) { d.removeAxes("ax1"); }},
        {"unknown axes", [](FigureDocument &d) { d.removeAxes("ax9"); }},
        {"unknown text", [](FigureDocument &d) { d.removeText("text9"); }},
    };
    for (const Refused &r : refused) {
        EXPECT_ANY_THROW(r.edit(*doc)) << r.what;
        EXPECT_EQ(doc->undoStack().count(), 0) << r.what;
        EXPECT_EQ(everything(*doc), before) << r.what;
        // an element drawn for a refused add is taken off its axes again
        EXPECT_EQ(doc->settings().axesItem("ax0").ax->lines().size(), drawnOnAx0) << r.what;
    }
    // the only axes stays
    FigureDocument single;
    single.buildgridspec(1, 1, true);
    EXPECT_THROW(single.removeAxes("ax0"), ValueError);
    EXPECT_EQ(single.undoStack().count(), 0);
    // nothing moved in place, nothing pasted between charts of different sizes: no step
    EXPECT_FALSE(doc->recordInPlace({{RecordTarget::ofAxes("ax0"), doc->record(RecordTarget::ofAxes("ax0"))}}, "x"));
    EXPECT_FALSE(doc->pasteSettings(single.settings().copyparm(), "paste"));
    EXPECT_EQ(doc->undoStack().count(), 0);
}

TEST(FigureDocument, AWindowIsAViewOfItsDocument)
{
    auto doc = curvesDocument();
    doc->info.insert("itemname", "kept");
    {
        Fig2DCore window(doc);
        EXPECT_EQ(window.fig(), doc->figure());
        EXPECT_EQ(window.itemname(), "kept");
        // an edit in the window is the document's step, and the other way round
        ASSERT_TRUE(window.applyElementRecord("ax0", "line0", lineWith(*doc, "ax0", {{"linecolor", "green"}})));
        EXPECT_EQ(doc->undoStack().count(), 1);
        ASSERT_TRUE(
            doc->setRecord(RecordTarget::ofElement("ax1", "line0"), lineWith(*doc, "ax1", {{"linecolor", "black"}})));
        EXPECT_EQ(window.undoStack().count(), 2);
        EXPECT_EQ(window.getaxparm("ax0"), doc->record(RecordTarget::ofAxes("ax0")));
    }
    // the document outlives its window with its records (the window's steps went with it)
    EXPECT_EQ(doc->record(RecordTarget::ofElement("ax0", "line0")).value("linecolor").toString(), "green");
    ASSERT_TRUE(
        doc->setRecord(RecordTarget::ofElement("ax0", "line0"), lineWith(*doc, "ax0", {{"linecolor", "blue"}})));
    doc->undoStack().undo();
    EXPECT_EQ(doc->record(RecordTarget::ofElement("ax0", "line0")).value("linecolor").toString(), "green");
}

TEST(RecordKeys, EachKindStartsFromItsTableInTheStoredOrder)
{
    FigureDocument doc;
    doc.buildgridspec(1, 1, true);
    plot::Axes *ax = doc.settings().axesItem("ax0").ax;
    ax->setXlim(0, 10);
    ax->setYlim(-2, 2);
    // the orders are those of records in existing figure files
    struct Case {
        const char *kind;
        Dict record;
        QStringList keys;
    };
    const std::vector<Case> cases = {
        {"reference line", Guiderule::defaultRecord(ax), {"linetype", "pos", "min", "max"}},
        {"reference span", Guideband::defaultRecord(ax), {"spantype", "xmin", "xmax", "ymin", "ymax"}},
        {"figure text", Canvascaption::create(doc.figure(), {}, "t")->plotparm(), {"model", "eventsite", "value"}},
        {"figure text value",
         Canvascaption::create(doc.figure(), {}, "t")->plotparm().dict("value"),
         {"text", "xy", "fontdict", "color", "rotation", "ha", "va"}},
        {"note arrow",
         Arrowcallout::defaultRecord(0.5, 0.5, "n").dict("value").dict("arrowprops"),
         {"facecolor", "edgecolor", "arrowstyle", "connectionstyle", "shrinkA", "shrinkB"}},
        {"bar entry", Barsartist::initparm(), {"barparm", "barlabelparm"}},
        {"bar labels",
         Barsartist::initparm().dict("barlabelparm"),
         {"exist", "fontdict", "label_type", "padding", "color", "fmt"}},
        {"bar label font",
         Barsartist::initparm().dict("barlabelparm").dict("fontdict"),
         {"family", "style", "weight", "size"}},
        {"box start", QuartileboxPatch::cancelledStart(), {"notch", "showmeans", "vert"}},
        {"density start", Densityridges().plotparm(), {"num", "bw_method", "alpha"}},
        {"stacked area", recordkeys::defaults(recordkeys::stackedArea), {"fc", "ec", "label", "edgewidth", "alpha"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.record.keys(), c.keys) << c.kind;
    // what follows the view is taken from it, the rest from the table
    EXPECT_EQ(cases[0].record.value("pos"), QVariant(5.0));
    EXPECT_EQ(cases[1].record.value("xmin"), QVariant(4.0));
    EXPECT_EQ(cases[1].record.value("xmax"), QVariant(6.0));
    EXPECT_EQ(cases[3].record.dict("fontdict").value("size"), QVariant(10.0));
    EXPECT_EQ(cases[4].record, recordkeys::defaults(recordkeys::noteArrow));
    // the kinds of value stay those of the stored records: a whole rwidth, a flag, None
    const Dict hist = recordkeys::defaults(recordkeys::histogram);
    EXPECT_EQ(hist.value(recordkeys::rwidth).typeId(), QMetaType::LongLong);
    EXPECT_EQ(hist.value(recordkeys::linewidth).typeId(), QMetaType::Double);
    EXPECT_EQ(hist.value(recordkeys::density).typeId(), QMetaType::Bool);
    EXPECT_TRUE(isNone(hist.value(recordkeys::hatch)));
    const Dict labels = cases[6].record;
    EXPECT_EQ(labels.value(recordkeys::exist).typeId(), QMetaType::Bool);
    EXPECT_EQ(labels.value(recordkeys::padding).typeId(), QMetaType::LongLong);
    EXPECT_EQ(cases[7].record.value("size").typeId(), QMetaType::LongLong);
    for (const QString &key : cases[8].record.keys())
        EXPECT_EQ(cases[8].record.value(key), QVariant(true)) << key.toStdString();
    EXPECT_EQ(cases[9].record.value(recordkeys::num).typeId(), QMetaType::LongLong);
    EXPECT_EQ(cases[9].record.value(recordkeys::alpha), QVariant(0.5));
    EXPECT_EQ(cases[10].record.value(recordkeys::alpha), QVariant(0.8));
    // the violin record holds no defaults, only its keys in their order
    QStringList violin;
    for (const char *key : recordkeys::violin)
        violin << QString::fromLatin1(key);
    EXPECT_EQ(violin, (QStringList{"pygonfc", "edgewidth", "edgecolor", "qlinewidth", "qlinecolor", "clinewidth",
                                   "clinecolor", "centercolor", "centersize"}));
}

TEST(RecordKeys, AxesRecordsReadTheirSectionsInTheTablesOrder)
{
    // a plain axes with a legend, one with fixed ticks and no legend, and a 3-D axes
    FigureDocument doc;
    doc.buildgridspec(1, 2, true);
    Chartsettings &s = doc.settings();
    s.addartist("ax0", "line0", Xycurve::create(s.axesItem("ax0").ax, {0, 1, 2}, {1, 0, 2}, {}));
    s.axesItem("ax0").ax->legend();
    s.axesItem("ax1").ax->setXticks({0.0, 0.5, 1.0}, QStringList{"a", "b", "c"});
    plot::Axes *a3 = doc.figure()->addSubplot(s.gs->cell(0, 1), "3d");
    s.addaxs(a3, "ax3d", "3d");
    auto names = [](const std::vector<recordkeys::AxesKey> &keys, const QStringList &without) {
        QStringList out;
        for (const recordkeys::AxesKey &k : keys)
            if (!without.contains(k.key))
                out << k.key;
        return out;
    };
    for (const QString &axes : {QStringLiteral("ax0"), QStringLiteral("ax1"), QStringLiteral("ax3d")}) {
        SCOPED_TRACE(axes.toStdString());
        const Dict rec = s.axesReading(axes);
        EXPECT_EQ(rec.dict(recordkeys::faceparm).keys(), names(recordkeys::frameKeys(), {}));
        const bool fixed = axes == "ax1";
        EXPECT_EQ(rec.dict(recordkeys::xaxisparm).keys(),
                  names(recordkeys::axisKeys("x"), fixed ? QStringList{} : QStringList{"xticks"}));
        EXPECT_EQ(rec.dict(recordkeys::yaxisparm).keys(), names(recordkeys::axisKeys("y"), {"yticks"}));
        if (axes == "ax3d") {
            EXPECT_EQ(rec.dict(recordkeys::zaxisparm).keys(),
                      names(recordkeys::axisKeys("z"), {"zticks", "prefix_ztl", "suffix_ztl"}));
        }
    }
}
