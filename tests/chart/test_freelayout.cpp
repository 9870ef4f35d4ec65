// The free-layout figure: layouts built on a document without a window, saved and reopened with
// the same axes, kinds, cells and records; layouts that cannot be built refused before the first
// axes; and the chart window the Plot menu opens for it.
#include <cmath>
#include <limits>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/visual2d.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/freelayout.h"
#include "chartfixture.h"
#include "h5/hdf5.h"
#include "plot/axes3d.h"
#include "plot/polar.h"
#include "plotcanvas/canvas.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// Answers nothing a chart of this file asks but the layout.
class NoPrompter : public ChartPrompter {
public:
    std::optional<QString> getItem(QWidget *, const QString &, const QString &, const QStringList &, int) override
    {
        // ADD_FAILURE notes the failure without leaving the function, so the chart still gets an
        // answer: nullopt, which it must treat as a cancelled question.
        ADD_FAILURE() << "the free layout asks for no item";
        return std::nullopt;
    }
    std::optional<int> getInt(QWidget *, const QString &, const QString &, int, int, int) override
    {
        ADD_FAILURE() << "the free layout asks for no number";
        return std::nullopt;
    }
};

// Answers the layout question with `layout` (nothing: Cancel) while it lives.
struct LayoutAnswer {
    explicit LayoutAnswer(std::optional<FreeLayout> layout)
    {
        // The lambda keeps its own copy of the layout, so the answer stays valid whatever becomes
        // of the caller's object. The prompter is set by a free function and not on a document,
        // which is why it has to be in place before the chart asks.
        setLayoutPrompter([layout](QWidget *) { return layout; });
    }
    // Clears the prompter and does not bring back an earlier one. Two of these must therefore not
    // be nested: the end of the inner one would leave the outer without its answer.
    ~LayoutAnswer() { setLayoutPrompter({}); }
};

using Cell = FreeLayout::Cell;

// Takes the grid before the axes, while FreeLayout itself starts with the axes. Tests that do not
// care about the figure size get 20 x 15 cm.
FreeLayout layoutOf(int rows, int cols, std::vector<Cell> axes, std::pair<double, double> cm = {20, 15})
{
    return FreeLayout{std::move(axes), rows, cols, cm};
}

// Builds the layout on a fresh document as the Plot menu's kind "customplot" does.
std::unique_ptr<FigureDocument> built(const FreeLayout &layout)
{
    // The document starts at its default size; the size of the layout reaches the figure through
    // buildChart alone.
    auto doc = std::make_unique<FigureDocument>();
    LayoutAnswer answer(layout);
    NoPrompter prompter;
    buildChart(*doc, "customplot", {}, prompter);
    return doc;
}

// The grid rows and columns [first, end) an axes stands on.
std::pair<std::pair<int, int>, std::pair<int, int>> cellsOf(const plot::Axes *ax)
{
    // Both spans are half open, so an axes given by the equal pair (1, 1) is reported here as [1,
    // 2).
    return {ax->subplotSpec()->rowspan(), ax->subplotSpec()->colspan()};
}

// Compares two figures by what was asked for (names, kinds, pairs), by what was built (cells,
// classes of the axes, limits, size) and by the records read from them. Call it before either
// figure is edited.
void expectSameFigure(const Chartsettings &a, const Chartsettings &b)
{
    // The names must agree before the loop, which looks up each name of a in b. A fatal check
    // leaves only this helper, so the calling test runs on after it.
    ASSERT_EQ(a.axs.keys(), b.axs.keys());
    EXPECT_EQ(a.axgs(), b.axgs());
    for (const QString &name : a.axs.keys()) {
        const AxesItem &x = a.axesItem(name), &y = b.axesItem(name);
        EXPECT_EQ(x.axtype, y.axtype) << name.toStdString();
        // The stored pairs are compared as well as the cells: (1, 1) and (1, 2) cover the same
        // cell, so cellsOf alone would not notice a pair that was rewritten on saving.
        EXPECT_TRUE(pyEqual(x.gsindexing.toVariant(), y.gsindexing.toVariant())) << name.toStdString();
        EXPECT_EQ(cellsOf(x.ax), cellsOf(y.ax)) << name.toStdString();
        // The kind's text does not settle the class, since a plain axes may carry a text such as
        // "3D". The classes are therefore compared on their own.
        EXPECT_EQ(dynamic_cast<const plot::Axes3D *>(x.ax) != nullptr,
                  dynamic_cast<const plot::Axes3D *>(y.ax) != nullptr);
        EXPECT_EQ(dynamic_cast<const plot::PolarAxes *>(x.ax) != nullptr,
                  dynamic_cast<const plot::PolarAxes *>(y.ax) != nullptr);
        EXPECT_EQ(x.ax->ylim(), y.ax->ylim()) << name.toStdString();
        const QStringList diff = recordDifferences(b.axesparm(name).value<Dict>(), a.axesparm(name).value<Dict>());
        EXPECT_TRUE(diff.isEmpty()) << name.toStdString() << ": " << diff.join("\n").toStdString();
    }
    EXPECT_NEAR(a.fig->sizeInches().width(), b.fig->sizeInches().width(), 1e-12);
    EXPECT_NEAR(a.fig->sizeInches().height(), b.fig->sizeInches().height(), 1e-12);
}

}  // namespace

TEST(FreeLayout, LayoutsBuildSaveAndReopenWithTheirKindsCellsAndRecords)
{
    struct Case {
        const char *what;
        FreeLayout layout;
        // the grid cells [first, end) each axes covers, in order
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> cells;
    };
    // Pairs are half open: {0, 2} covers rows 0 and 1. An equal pair is the exception and names
    // one cell, so {1, 1} covers [1, 2) as the expected cells show. The third case takes both ends
    // of the allowed size, 1 and 500 cm.
    const std::vector<Case> cases = {
        {"one axes over a 2 x 2 grid", layoutOf(2, 2, {{"ax0", {0, 2}, {0, 2}, "default"}}), {{{0, 2}, {0, 2}}}},
        {"a column span, a 3-D axes and a polar one in a single cell given as an equal pair",
         layoutOf(2, 2,
                  {{"ax0", {0, 2}, {0, 1}, "default"}, {"ax1", {0, 1}, {1, 2}, "3d"}, {"ax2", {1, 1}, {1, 1}, "polar"}},
                  {25.4, 12.7}),
         {{{0, 2}, {0, 1}}, {{0, 1}, {1, 2}}, {{1, 2}, {1, 2}}}},
        {"cells left empty and a 3-D axes over a row span",
         layoutOf(3, 4, {{"ax0", {0, 1}, {0, 4}, "3d"}, {"ax1", {2, 3}, {1, 3}, "default"}}, {1, 500}),
         {{{0, 1}, {0, 4}}, {{2, 3}, {1, 3}}}},
        {"polar axes over a block beside a plain one",
         layoutOf(2, 3, {{"ax0", {0, 2}, {0, 2}, "polar"}, {"ax1", {0, 2}, {2, 3}, "default"}}, {12, 8}),
         {{{0, 2}, {0, 2}}, {{0, 2}, {2, 3}}}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = built(c.layout);
        // A reference into the document, so doc has to live until the comparison with the reopened
        // figure is done.
        const Chartsettings &s = doc->settings();
        EXPECT_EQ(doc->tag.value("figtype").toString(), "customplot");
        EXPECT_EQ(doc->tag.value("figlabel").toString(), "customplot");
        // Compared as a QVariant because toBool() would also give false for a value that was never
        // set.
        EXPECT_EQ(doc->tag.value("fitenabled"), QVariant(false));
        // Fatal, because the loop below uses the position of an axes in the layout as an index
        // into the keys of the settings.
        ASSERT_EQ(s.axs.size(), qsizetype(c.layout.axes.size()));
        EXPECT_EQ(s.axgs(), (std::pair{c.layout.rows, c.layout.cols}));
        for (size_t k = 0; k < c.layout.axes.size(); ++k) {
            const Cell &want = c.layout.axes[k];
            const AxesItem &item = s.axesItem(s.axs.keys()[qsizetype(k)]);
            EXPECT_EQ(item.obname, want.name);
            EXPECT_EQ(item.axtype, want.kind);
            EXPECT_EQ(cellsOf(item.ax), c.cells[k]) << want.name.toStdString();
            // the pairs are kept as given, an equal pair too
            EXPECT_EQ(item.gsindexing.value("row").toList(), (QVariantList{want.rows.first, want.rows.second}));
            EXPECT_EQ(item.gsindexing.value("col").toList(), (QVariantList{want.cols.first, want.cols.second}));
            EXPECT_EQ(want.kind == "3d", dynamic_cast<plot::Axes3D *>(item.ax) != nullptr);
            EXPECT_EQ(want.kind == "polar", dynamic_cast<plot::PolarAxes *>(item.ax) != nullptr);
            // every axes has its record, a 3-D one with its z axis
            const QVariant rec = s.axesparm(want.name);
            ASSERT_TRUE(Dict::isDict(rec)) << want.name.toStdString();
            EXPECT_EQ(rec.value<Dict>().contains("zaxisparm"), want.kind == "3d") << want.name.toStdString();
            EXPECT_TRUE(item.elements.isEmpty()) << "the free layout draws nothing";
        }
        // The layout is in centimetres and the figure in inches: 25.4 x 12.7 cm must give 10 x 5
        // inches.
        EXPECT_NEAR(s.fig->sizeInches().width(), c.layout.figsizeCm.first / 2.54, 1e-12);
        EXPECT_NEAR(s.fig->sizeInches().height(), c.layout.figsizeCm.second / 2.54, 1e-12);
        // The figure record goes the other way and gives the size in centimetres again. The
        // tolerance is wider here because the number has been converted there and back.
        const Dict chartopts = doc->record(RecordTarget::figure());
        const QVariantList size = chartopts.value("figsize").toList();
        ASSERT_EQ(size.size(), 2);
        EXPECT_NEAR(size[0].toDouble(), c.layout.figsizeCm.first, 1e-9);
        EXPECT_NEAR(size[1].toDouble(), c.layout.figsizeCm.second, 1e-9);

        // Each case uses the same path. The handle opened for reading below is closed at the end
        // of the pass, before the next case writes the file.
        const QString path = dir.filePath("free.tvnfig");
        doc->exportFile(path, "free");
        FigureDocument back;
        h5::File file = h5::File::openRead(path);
        // load() reports what it could not restore as a list, so a figure that came back
        // incomplete shows up here and not as an exception.
        const QStringList problems = loadProblemTexts(back.load(file.root().openGroup("free")));
        EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
        // Has to stand before the edits below, which change the records of the reopened figure.
        expectSameFigure(s, back.settings());
        // reopened, a polar axes keeps its radial range (0, 1), and a 3-D axes still takes an edit of
        // its z axis
        for (const QString &name : back.settings().axs.keys()) {
            if (back.settings().axesItem(name).axtype == "polar") {
                EXPECT_EQ(back.settings().axesItem(name).ax->ylim(), (std::pair{0.0, 1.0}));
                // and its record applies back
                Dict rec = back.record(RecordTarget::ofAxes(name));
                Dict face = rec.dict("faceparm");
                // The face record is a value of its own: the new title reaches rec only when the
                // changed part is inserted again under its key.
                face.insert("title", "wind");
                rec.insert("faceparm", face.toVariant());
                EXPECT_TRUE(back.setRecord(RecordTarget::ofAxes(name), rec));
                // Reads the title from the axes and not from the record, which shows that the edit
                // reached the drawing.
                EXPECT_EQ(back.settings().axesItem(name).ax->titleText(), "wind");
            }
            if (back.settings().axesItem(name).axtype == "3d") {
                Dict rec = back.record(RecordTarget::ofAxes(name));
                Dict z = rec.dict("zaxisparm");
                z.insert("axislabel", "depth");
                rec.insert("zaxisparm", z.toVariant());
                EXPECT_TRUE(back.setRecord(RecordTarget::ofAxes(name), rec));
                // Asks for a new record, so the label comes from what the axes now holds and not
                // from the Dict that was just passed in.
                EXPECT_EQ(back.record(RecordTarget::ofAxes(name)).dict("zaxisparm").value("axislabel").toString(),
                          "depth");
            }
        }
    }
}

// Axes may overlap (one that kept only some of its cells spans the rectangle around them), and a
// kind the wizard does not offer gives a plain axes that keeps its kind's text.
TEST(FreeLayout, OverlappingAxesAndUnknownKindsAreBuilt)
{
    FigureDocument doc(std::pair{12.0, 10.0});
    // Kinds are told apart by their exact text: "3D" is not "3d", and an empty kind is accepted
    // too. ax2 stands in the lower right cell, which ax1's row covers as well, so there are two
    // overlaps.
    LayoutAnswer answer(layoutOf(2, 2,
                                 {{"ax0", {0, 2}, {0, 1}, "default"},
                                  {"ax1", {1, 2}, {0, 2}, "3D"},
                                  {"ax2", {1, 1}, {1, 1}, ""},
                                  {"ax3", {0, 1}, {1, 2}, "polar"}}));
    NoPrompter prompter;
    buildChart(doc, "customplot", {}, prompter);
    const Chartsettings &s = doc.settings();
    ASSERT_EQ(s.axs.keys(), (QStringList{"ax0", "ax1", "ax2", "ax3"}));
    // Counted in the figure itself, since an overlap must not make a later axes push out an
    // earlier one.
    EXPECT_EQ(doc.figure()->axes().size(), 4u);
    EXPECT_EQ(s.axesItem("ax1").axtype, "3D");
    EXPECT_EQ(s.axesItem("ax2").axtype, "");
    for (const char *plain : {"ax1", "ax2"}) {
        plot::Axes *ax = s.axesItem(QString::fromLatin1(plain)).ax;
        EXPECT_FALSE(dynamic_cast<plot::Axes3D *>(ax) || dynamic_cast<plot::PolarAxes *>(ax)) << plain;
    }
    EXPECT_TRUE(dynamic_cast<plot::PolarAxes *>(s.axesItem("ax3").ax));
    // ax0's column and ax1's row share the lower left cell
    const plot::Bbox a = s.axesItem("ax0").ax->position(), b = s.axesItem("ax1").ax->position();
    // Two intervals overlap when the larger lower end lies below the smaller upper end. The boxes
    // share an area only if this holds along x and along y.
    EXPECT_LT(std::max(a.x0, b.x0), std::min(a.x1, b.x1));
    EXPECT_LT(std::max(a.y0, b.y0), std::min(a.y1, b.y1));
}

TEST(FreeLayout, ALayoutThatCannotBeBuiltIsRefusedBeforeTheFirstAxes)
{
    // Both nan < 1 and nan > 500 are false, so a size check written as those two comparisons would
    // let it through. That is why it has a case of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fits any grid with at least one row and one column, so the cases that use it on such a grid
    // fail for their size, their grid or the repeated name and not for the cell.
    const Cell a{"ax0", {0, 1}, {0, 1}, "default"};
    std::vector<Cell> many;
    // The loop includes the limit and so makes one axes too many, 65 with the 64 named in the
    // message. Each stands in its own row of a grid that is just as long, so nothing else in the
    // layout is out of range.
    for (int k = 0; k <= kMaxChartPanels; ++k)
        many.push_back({QStringLiteral("ax%1").arg(k), {k, k + 1}, {0, 1}, "default"});
    struct Case {
        const char *what;
        FreeLayout layout;
        const char *message;  // a part of the message
    };
    const std::vector<Case> cases = {
        {"rows beyond the grid", layoutOf(2, 2, {{"ax0", {1, 3}, {0, 1}, "default"}}), "rows (1, 3) lie outside"},
        {"a single column beyond the grid", layoutOf(2, 2, {{"ax0", {0, 1}, {2, 2}, "default"}}), "columns (2, 2)"},
        {"a negative row", layoutOf(2, 2, {{"ax0", {-1, 1}, {0, 1}, "default"}}), "lie outside"},
        {"a reversed pair", layoutOf(2, 2, {{"ax0", {1, 0}, {0, 1}, "default"}}), "rows (1, 0)"},
        {"no axes", layoutOf(2, 2, {}), "holds no axes"},
        {"two axes of one name", layoutOf(1, 2, {a, {"ax0", {0, 1}, {1, 2}, "default"}}), "two axes 'ax0'"},
        {"a grid without rows", layoutOf(0, 2, {a}), "grid of 0 x 2"},
        {"a grid larger than a figure file keeps", layoutOf(101, 100, {a}), "grid of 101 x 100"},
        {"more axes than a figure holds", layoutOf(kMaxChartPanels + 1, 1, many), "more than the 64"},
        {"a width below 1 cm", layoutOf(1, 1, {a}, {0.99, 10}), "each side must lie in 1-500 cm"},
        {"a height above 500 cm", layoutOf(1, 1, {a}, {10, 500.5}), "1-500 cm"},
        {"a size that is no number", layoutOf(1, 1, {a}, {nan, 10}), "1-500 cm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FigureDocument doc(std::pair{12.0, 10.0});
        // Taken before the attempt, to show that a refused layout does not leave its size on the
        // figure.
        const QSizeF before = doc.figure()->sizeInches();
        LayoutAnswer answer(c.layout);
        NoPrompter prompter;
        try {
            buildChart(doc, "customplot", {}, prompter);
            // Reached only if buildChart returns; without it a layout that is wrongly accepted
            // would skip the handler and its message check.
            ADD_FAILURE() << "built";
        } catch (const ValueError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
            // A refusal must not look like a cancel: the user has to see the message about the
            // layout.
            EXPECT_FALSE(dynamic_cast<const PlotCancelled *>(&e));
        }
        // Settings, figure, grid and size are all looked at, because a check made after the grid
        // or the first axes would leave a half-built document behind.
        EXPECT_TRUE(doc.settings().axs.isEmpty());
        EXPECT_TRUE(doc.figure()->axes().empty());
        EXPECT_FALSE(doc.settings().gs);
        EXPECT_EQ(doc.figure()->sizeInches(), before);
    }
}

TEST(FreeLayout, CancelOfTheLayoutBuildsNothing)
{
    FigureDocument doc;
    NoPrompter prompter;
    {
        // The inner block ends the answer before the second attempt. If it still stood, its
        // nullopt would cancel that one too and the case without a wizard would never be reached.
        LayoutAnswer cancel(std::nullopt);
        EXPECT_THROW(buildChart(doc, "customplot", {}, prompter), PlotCancelled);
    }
    // without a wizard installed (no window) the question cannot be asked: cancelled as well
    setLayoutDialog({});
    EXPECT_THROW(buildChart(doc, "customplot", {}, prompter), PlotCancelled);
    EXPECT_TRUE(doc.figure()->axes().empty());
}

TEST(FreeLayout, ThePlotMenuOpensAWindowOfTheLayoutAtItsSize)
{
    const FreeLayout layout = layoutOf(
        2, 2, {{"ax0", {0, 2}, {0, 1}, "default"}, {"ax1", {0, 1}, {1, 2}, "3d"}, {"ax2", {1, 1}, {1, 1}, "polar"}},
        {25.4, 12.7});
    {
        LayoutAnswer answer(layout);
        // The steps depend on each other: the launcher makes the chart object, draw() asks for the
        // layout and builds it, and take() then hands the window over to the caller.
        Visual2D launcher(Dict(), "customplot");
        ASSERT_TRUE(launcher.figobj());
        const auto [ok, text] = launcher.draw();
        ASSERT_TRUE(ok) << text.toStdString();
        std::unique_ptr<Plotchart> chart = launcher.take();
        // The number is read from the figure, so the test does not depend on which number this
        // window was given.
        EXPECT_EQ(chart->windowTitle(), QStringLiteral("customplot%1").arg(chart->fig()->number()));
        EXPECT_EQ(chart->settings().axs.keys(), (QStringList{"ax0", "ax1", "ax2"}));
        // 25.4 x 12.7 cm is 10 x 5 inches, which at 100 pixels to the inch makes 1000 x 500.
        EXPECT_EQ(chart->canvas()->size(), QSize(1000, 500));
        EXPECT_EQ(chart->tag.value("fitenabled"), QVariant(false));
        // the figure record holds the size in centimetres and the grid's ratios
        const Dict opts = chart->getchartopts();
        EXPECT_NEAR(opts.value("figsize").toList().value(0).toDouble(), 25.4, 1e-9);
        // One ratio for each column and row of the 2 x 2 grid, including the lower right cell's,
        // though no axes was given a longer span there.
        EXPECT_EQ(opts.value("width_ratios").toList().size(), 2);
        EXPECT_EQ(opts.value("height_ratios").toList().size(), 2);

        // reopened from a file, the window has the layout's size again
        QTemporaryDir dir;
        const QString path = dir.filePath("w.tvnfig");
        chart->document().exportFile(path, "w", chart->tag, chart->info);
        // An empty window of the same kind; its axes and its size come from the file through
        // loadfig, and no layout question is involved.
        std::unique_ptr<Plotchart> back = makeChart("customplot");
        h5::File file = h5::File::openRead(path);
        back->loadfig(file, file.root().openGroup("w"));
        EXPECT_EQ(back->canvas()->size(), QSize(1000, 500));
        expectSameFigure(chart->settings(), back->settings());
        // Set while both windows still exist, since the unique pointers destroy them at the end of
        // this block and no confirmation should hold up the run.
        chart->closewithoutconfirm = back->closewithoutconfirm = true;
    }
    // Cancel in the wizard: no chart, and the failure the main window shows
    LayoutAnswer cancel(std::nullopt);
    Visual2D launcher(Dict(), "customplot");
    const auto [ok, text] = launcher.draw();
    // Where buildChart throws PlotCancelled, draw() turns the cancel into false and a text.
    // cancelled() lets the caller tell it from a real failure.
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, "Cancel plot");
    EXPECT_TRUE(launcher.cancelled());
    EXPECT_FALSE(launcher.window());
}
