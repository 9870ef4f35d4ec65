// A statistical figure as a document with no window: its edits are undo steps of its own history
// (a refused or unchanged edit leaves none), and it writes its figure file and image itself.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chartdoc/statstore.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

using namespace tvn;
using namespace tvn::chartdoc;

namespace {

// Keys A, B, C named "Time", "Current", "state": numbers, numbers, texts.
Sheetgrid sheet()
{
    std::vector<double> time, current;
    QStringList state;
    for (int i = 0; i < 90; ++i) {
        time.push_back(1 + (i * 37 % 101) / 10.0);
        current.push_back(100 - (i % 3) * 20 + (i * 53 % 17) / 4.0);
        state << (i % 3 == 0 ? "open" : i % 3 == 1 ? "blocked" : "partial");
    }
    Frame f({Column::fromDoubles(time), Column::fromDoubles(current), Column::fromStrings(state)},
            QVariantList{"A", "B", "C"});
    Sheetgrid s{SheetData(std::move(f))};
    s.setColumns({"A", "B", "C"});
    s.setNames(QVariantList{"Time", "Current", "state"});
    return s;
}

std::shared_ptr<StatFigure> violin()
{
    auto doc = std::make_shared<StatFigure>("SNS_Violin");
    Dict settings = statDefaultSettings("SNS_Violin");
    settings.insert("x", "state");
    settings.insert("y", "Current");
    doc->draw(sheet(), settings);
    return doc;
}

TEST(StatDocument, EditsUndoAndRedoOnTheDocument)
{
    auto doc = violin();
    int shown = 0;
    QObject::connect(doc.get(), &StatDocument::drawingChanged, [&] { ++shown; });
    const Dict first = doc->record(StatRecord::Drawing);
    const Dict firstFigure = doc->record(StatRecord::Figure);
    plot::Figure *firstFig = doc->figure().get();

    // the drawing settings: a new figure as one step, undo gives the first figure back
    Dict edited = first;
    edited.insert("inner", "quartile");
    EXPECT_FALSE(doc->setRecord(StatRecord::Drawing, first));
    EXPECT_TRUE(doc->setRecord(StatRecord::Drawing, edited));
    EXPECT_EQ(doc->undoStack().count(), 1);
    EXPECT_EQ(doc->record(StatRecord::Drawing), edited);
    EXPECT_EQ(doc->settings().parm.dict("initdrawparm"), edited);
    EXPECT_NE(doc->figure().get(), firstFig);
    doc->undoStack().undo();
    EXPECT_EQ(doc->record(StatRecord::Drawing), first);
    EXPECT_EQ(doc->figure().get(), firstFig);
    doc->undoStack().redo();
    EXPECT_EQ(doc->record(StatRecord::Drawing), edited);
    EXPECT_EQ(shown, 3);

    // the figure record: one step over the drawing in place
    Dict opts = doc->record(StatRecord::Figure);
    opts.insert("facecolor", "#eeeeeeff");
    opts.insert("suptitle", QVariant::fromValue(Dict{{"label", "Events"}}));
    EXPECT_TRUE(doc->setRecord(StatRecord::Figure, opts, "Colour"));
    EXPECT_EQ(doc->undoStack().count(), 2);
    EXPECT_EQ(doc->undoStack().text(1), "Colour");
    ASSERT_TRUE(doc->figure()->suptitleText());
    EXPECT_EQ(doc->figure()->suptitleText()->text(), "Events");
    EXPECT_EQ(doc->record(StatRecord::Figure).value("facecolor").toString(), "#eeeeeeff");
    EXPECT_EQ(doc->record(StatRecord::Drawing), edited);
    doc->undoStack().undo();
    EXPECT_FALSE(doc->figure()->suptitleText() && !doc->figure()->suptitleText()->text().isEmpty());
    EXPECT_EQ(doc->record(StatRecord::Figure).value("facecolor"), firstFigure.value("facecolor"));
    doc->undoStack().undo();
    EXPECT_EQ(doc->figure().get(), firstFig);
    EXPECT_EQ(shown, 6);
}

TEST(StatDocument, RefusedEditsLeaveNoStep)
{
    auto doc = violin();
    int shown = 0;
    QObject::connect(doc.get(), &StatDocument::drawingChanged, [&] { ++shown; });
    plot::Figure *fig = doc->figure().get();
    const Dict settings = doc->record(StatRecord::Drawing), opts = doc->record(StatRecord::Figure);

    Dict badDrawing = settings;
    badDrawing.insert("scale", "volume");
    EXPECT_THROW(doc->setRecord(StatRecord::Drawing, badDrawing), ValueError);
    Dict badFigure = opts;
    badFigure.insert("nosuchkey", 1);
    EXPECT_ANY_THROW(doc->setRecord(StatRecord::Figure, badFigure));

    EXPECT_EQ(doc->undoStack().count(), 0);
    EXPECT_EQ(doc->figure().get(), fig);
    EXPECT_EQ(doc->record(StatRecord::Drawing), settings);
    EXPECT_EQ(doc->record(StatRecord::Figure), opts);
    EXPECT_EQ(shown, 0);

    // the regression figure has no drawing settings; its figure record is still an edit
    auto reg = std::make_shared<StatFigure>("SNS_regplot");
    const Sheetgrid s = sheet();
    reg->drawRegression({s.getcolitem("A", true, false)}, {s.getcolitem("B", true, false)});
    EXPECT_THROW(reg->record(StatRecord::Drawing), ValueError);
    EXPECT_THROW(reg->setRecord(StatRecord::Drawing, settings), ValueError);
    Dict regOpts = reg->record(StatRecord::Figure);
    regOpts.insert("facecolor", "#ddddddff");
    EXPECT_TRUE(reg->setRecord(StatRecord::Figure, regOpts));
    EXPECT_EQ(reg->undoStack().count(), 1);
}

TEST(StatDocument, WritesItsFileAndImageWithoutAWindow)
{
    auto doc = violin();
    doc->info = Dict{{"rootitem", "Folder1"}, {"itemname", "v"}};
    Dict edited = doc->record(StatRecord::Drawing);
    edited.insert("inner", "stick");
    ASSERT_TRUE(doc->setRecord(StatRecord::Drawing, edited));
    QTemporaryDir dir;

    // the title's parts between "/" are nested groups, the figure's the innermost
    const std::vector<std::pair<QString, QStringList>> titles = {
        {"plain", {"plain"}}, {"a/b", {"a", "b"}}, {"/lead//x/", {"lead", "x"}}, {"/", {"figure"}}};
    for (const auto &[title, groups] : titles) {
        SCOPED_TRACE(title.toStdString());
        const QString path = dir.filePath("f.tvnfig");
        EXPECT_EQ(doc->exportFile(path, title), path);
        h5::File file = h5::File::openRead(path);
        EXPECT_EQ(file.root().children(), QStringList{groups.first()});
        h5::Group g = file.root();
        for (const QString &name : groups)
            g = g.openGroup(name);
        EXPECT_EQ(h5::toVariant(h5::readAttribute(g.id(), "figtype")).toString(), "SNS_Violin");
        EXPECT_EQ(h5::toVariant(h5::readAttribute(g.id(), "charttypes")).value<Dict>().value("itemname"), "v");
        const std::unique_ptr<StatFigure> back = StatFigure::read(g);
        EXPECT_EQ(back->record(StatRecord::Drawing), edited);
    }

    // a file that cannot be written throws and leaves nothing
    const QString missing = dir.filePath("no/such/folder/f.tvnfig");
    EXPECT_ANY_THROW(doc->exportFile(missing, "x"));
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString png = dir.filePath("v.png");
    doc->savefig(png, 50, false);
    EXPECT_GT(QFileInfo(png).size(), 0);
}

}  // namespace
