// The three-dimensional chart kinds: the line and scatter charts from X, Y, Z groups, the surface
// and wireframe charts from a sheet through the start parameters (and their cancel), the view
// turned by a mouse drag on the canvas, and each chart (one with a log z axis) saved to a figure
// file and reopened.
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/plotcharts.h"
#include "chartdoc/figfile.h"
#include "chartdoc/gridshading.h"
#include "core/sheetgrid.h"
#include "h5/pytables.h"
#include "plot/axes3d.h"
#include "plotcanvas/canvas.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// The attribute list runs name, role, unit, type, which is not the order of the parameters: unit
// and role change places.
TvnSeriers series(const QString &name, const QString &unit, std::vector<double> v, const QString &role)
{
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, role, unit, "float64"});
}

// Gives a * i + b * (i % 3): a straight line when b is 0, otherwise a line with a step that
// repeats after three values. ramp(8, -1, 2) is 0, 1, 2, -3, -2, -1, -6, -5.
std::vector<double> ramp(int n, double a, double b)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(a * i + b * (i % 3));
    return v;
}

// Builds the input of the line and scatter kinds, with eight values to a series. The index ends
// the name, so nx = 2 gives Time0 and Time1, and the axis labels tell which series was used.
PlotInput groups(int nx, int ny, int nz)
{
    PlotInput in;
    QList<TvnSeriers> x, y, z;
    for (int i = 0; i < nx; ++i)
        x << series(QStringLiteral("Time%1").arg(i), "s", ramp(8, 1, 0), "X");
    for (int i = 0; i < ny; ++i)
        y << series(QStringLiteral("Current%1").arg(i), "", ramp(8, 0.5, 1), "Y");
    for (int i = 0; i < nz; ++i)
        z << series(QStringLiteral("Voltage%1").arg(i), "mV", ramp(8, -1, 2), "Z");
    // A count of 0 leaves the role out of the data altogether instead of storing an empty list;
    // the test of a missing role relies on this.
    if (nx)
        in.data.set("X", x);
    if (ny)
        in.data.set("Y", y);
    if (nz)
        in.data.set("Z", z);
    return in;
}

// The start parameters answered for the tests: a fixed answer, or a cancel.
class Answer : public ChartPrompter {
public:
    // An empty optional stands for the user's cancel. The answer is not used up by a question, so
    // one object can serve several charts.
    explicit Answer(std::optional<Dict> a) : m_answer(std::move(a)) {}
    // The item and number questions are answered as cancelled; only the mesh start question gets
    // the stored answer.
    std::optional<QString> getItem(QWidget *, const QString &, const QString &, const QStringList &, int) override
    {
        return std::nullopt;
    }
    std::optional<int> getInt(QWidget *, const QString &, const QString &, int, int, int) override
    {
        return std::nullopt;
    }
    std::optional<Dict> meshStart(QWidget *) override { return m_answer; }

private:
    std::optional<Dict> m_answer;
};

// A chart of `figtype` whose start question `answer` answers.
std::unique_ptr<Plotchart> answeredChart(const QString &figtype, const std::shared_ptr<Answer> &answer)
{
    // The prompter is in place before the caller can call plot(), which is where the start
    // question is answered.
    auto chart = makeChart(figtype);
    chart->setPrompter(answer);
    return chart;
}

// A complete set of start parameters in which only the sources of the x and y ticks vary between
// tests.
Dict start(const QString &x, const QString &y)
{
    return Dict{{"xlabel", x}, {"ylabel", y}, {"annot", false}, {"fmt", ".2g"}, {"trs", false}};
}

// Cells are stored row by row, so cell (r, c) is at r * cols + c. Row 0 is all zeros because
// sin(0) is 0. In the 6 by 5 sheet the other rows are positive, up to about 9.97 at row 5, column
// 0.
PlotInput sheetInput(int rows, int cols)
{
    std::vector<double> cells;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            cells.push_back(std::sin(r * 0.3) * std::cos(c * 0.2) * 10);
    PlotInput in;
    in.sheet = std::make_shared<Sheetgrid>(SheetData::fromArray(rows, cols, cells));
    return in;
}

// The cast gives null when "ax0" is not a 3-D axes, so a test that has to prove the kind checks
// the pointer before using it.
plot::Axes3D *theAxes(const Plotchart &c)
{
    return dynamic_cast<plot::Axes3D *>(c.settings().axesItem("ax0").ax);
}

// A left-button drag on the canvas through the given widget points.
void dragThrough(plotcanvas::FigureCanvas *canvas, const std::vector<QPoint> &points)
{
    // Needs at least one point. With exactly one the loop does not run, and the press and release
    // at the same place make a click.
    QTest::mousePress(canvas, Qt::LeftButton, {}, points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        // The move reports no button as its cause but the left one as held down, which is what
        // tells a drag from mere hovering.
        QMouseEvent move(QEvent::MouseMove, QPointF(points[i]), canvas->mapToGlobal(QPointF(points[i])), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, points.back());
}

}  // namespace

TEST(Charts3d, LineAndScatterChartsDrawOneElementPerGroup)
{
    struct Case {
        const char *figtype, *prefix;
        int nx, ny, nz;
        int elements;
    };
    // The expected number of elements equals the smallest of the three counts: 2, 2, 2 gives two
    // lines, and 2, 1, 3 gives one scatter.
    for (const Case &c : {Case{"3DLine", "line3d", 2, 2, 2, 2}, Case{"3DScattering", "sc3d", 2, 1, 3, 1}}) {
        SCOPED_TRACE(c.figtype);
        auto chart = makeChart(c.figtype);
        ASSERT_TRUE(chart);
        chart->plot(groups(c.nx, c.ny, c.nz));
        EXPECT_EQ(chart->tag.value("figlabel").toString(), "Scatter3D");
        EXPECT_FALSE(chart->tag.value("fitenabled").toBool());
        const AxesItem &item = chart->settings().axesItem("ax0");
        EXPECT_EQ(item.axtype, "3d");
        ASSERT_NE(theAxes(*chart), nullptr);
        QStringList names;
        for (int i = 0; i < c.elements; ++i)
            names << QStringLiteral("%1%2").arg(c.prefix).arg(i);
        EXPECT_EQ(item.elements.keys(), names);
        // The labels come from the last element drawn, not the last series given. The scatter case
        // has two X and three Z series but one element, so it reads "Time0/s" and "Voltage0/mV";
        // the line case ends in 1.
        EXPECT_EQ(theAxes(*chart)->xlabel(), "Time" + QString::number(c.elements - 1) + "/s");
        EXPECT_EQ(theAxes(*chart)->zlabel(), "Voltage" + QString::number(c.elements - 1) + "/mV");
        const Dict rec = chart->settings().axesparm("ax0").value<Dict>();
        EXPECT_TRUE(Dict::isDict(rec.value("zaxisparm")));
    }
    // a role missing: refused before any axes is made
    auto chart = makeChart("3DLine");
    EXPECT_THROW(chart->plot(groups(1, 1, 0)), ValueError);
    EXPECT_TRUE(chart->settings().axs.isEmpty());
}

TEST(Charts3d, SurfaceAndWireframeChartsFromASheet)
{
    {
        auto chart = answeredChart("Surface3D", std::make_shared<Answer>(std::nullopt));
        // Caught by hand because the message matters as well as the type: a cancel has to arrive
        // as "Cancel plot". The failure line is reached only if plot() returns normally.
        try {
            chart->plot(sheetInput(6, 5));
            ADD_FAILURE() << "drawn without start parameters";
        } catch (const ValueError &e) {
            EXPECT_STREQ(e.what(), "Cancel plot");
        }
    }
    const auto answer = std::make_shared<Answer>(start("None", "RowIndex"));
    for (const auto &[figtype, element] : {std::pair{"Surface3D", "surface0"}, std::pair{"Wireframe3D", "wf0"}}) {
        SCOPED_TRACE(figtype);
        auto chart = answeredChart(figtype, answer);
        chart->plot(sheetInput(6, 5));
        EXPECT_EQ(chart->tag.value("figlabel").toString(), "Surface3D");
        EXPECT_EQ(chart->settings().axesItem("ax0").elements.keys(), QStringList{element});
        plot::Axes3D *ax = theAxes(*chart);
        ASSERT_NE(ax, nullptr);
        EXPECT_EQ(ax->xlabel(), "X");
        EXPECT_EQ(ax->ylabel(), "Y");
        EXPECT_EQ(ax->zlabel(), "Z");
        // With no margins the limits are exactly the range of the data, which the check of the x
        // limits below depends on.
        EXPECT_EQ(ax->margins3d(), (std::array<double, 3>{0, 0, 0}));
        // rows along x without the transpose: 6 rows at 0..5, tight
        EXPECT_EQ(ax->xlim3d(), (std::pair<double, double>{0, 5}));
    }
}

TEST(Charts3d, OneColumnWithRowTicksFromTheFirstColumnIsItsOwnGrid)
{
    // the sheet keeps its only column: it is the cells and their row ticks, and x holds one tick
    const struct {
        // The expected tick follows the chosen source: the position 0.0 for "None", the column's
        // letter for "Header", and the name set on the sheet for "Name".
        const char *xlabel;
        QVariant tick;
    } answers[] = {{"None", 0.0}, {"Header", "A"}, {"Name", "depth"}};
    for (const char *figtype : {"Surface3D", "Wireframe3D"})
        for (const auto &a : answers) {
            SCOPED_TRACE(std::string(figtype) + " " + a.xlabel);
            auto sheet = std::make_shared<Sheetgrid>(SheetData::fromArray(4, 1, std::vector<double>{3, 1, 4, 1.5}));
            // Without this name the "Name" case would have no "depth" to find.
            sheet->setNames(QVariantList{"depth"});
            PlotInput in;
            in.sheet = sheet;
            auto chart = answeredChart(figtype, std::make_shared<Answer>(start(a.xlabel, "First Column")));
            ASSERT_NO_THROW(chart->plot(in));
            const auto items = chart->settings().axesItem("ax0").elements;
            ASSERT_EQ(items.size(), 1);
            auto grid = std::dynamic_pointer_cast<Gridshading>(items.values().front());
            ASSERT_TRUE(grid);
            // The row ticks are the column's own values in sheet order; they are neither sorted
            // nor replaced by row numbers.
            EXPECT_EQ(grid->ydata().numbers, (std::vector<double>{3, 1, 4, 1.5}));
            ASSERT_EQ(grid->xdata().size(), 1u);
            // Ticks are held either as texts or as numbers, and the flag says which list to read.
            // Wrapping the value in a QVariant lets one comparison serve both the 0.0 and the "A"
            // case.
            const QVariant tick =
                grid->xdata().text ? QVariant(grid->xdata().texts[0]) : QVariant(grid->xdata().numbers[0]);
            EXPECT_EQ(tick, a.tick);
            EXPECT_EQ(grid->data().size(), 1u);
            // A grid with a single x tick must also get through drawing, not just through building
            // the element.
            EXPECT_FALSE(chart->fig()->renderImage().isNull());
        }
    // with the first row as ticks too, nothing is left to draw
    PlotInput in;
    in.sheet = std::make_shared<Sheetgrid>(SheetData::fromArray(4, 1, std::vector<double>{3, 1, 4, 1.5}));
    auto chart = answeredChart("Surface3D", std::make_shared<Answer>(start("First Row", "First Column")));
    EXPECT_THROW(chart->plot(in), ValueError);
}

TEST(Charts3d, ADragTurnsTheViewAndEveryChartReopensFromItsFile)
{
    const auto answer = std::make_shared<Answer>(start("None", "RowIndex"));
    QTemporaryDir dir;
    // The first two kinds take grouped series and the last two a sheet. The kind also names the
    // file, so the four charts do not overwrite one another.
    const std::pair<const char *, PlotInput> kinds[] = {{"3DLine", groups(1, 1, 1)},
                                                        {"3DScattering", groups(1, 1, 1)},
                                                        {"Surface3D", sheetInput(6, 5)},
                                                        {"Wireframe3D", sheetInput(6, 5)}};
    for (const auto &[figtype, input] : kinds) {
        SCOPED_TRACE(figtype);
        auto chart = answeredChart(figtype, answer);
        chart->plot(input);
        // Size, show and draw come before the axes box is read, because the drag is aimed at the
        // place the axes has on the drawn canvas.
        chart->resize(700, 600);
        chart->show();
        plotcanvas::FigureCanvas *canvas = chart->canvas();
        canvas->draw();
        plot::Axes3D *ax = theAxes(*chart);
        const double azim = ax->azim();
        const plot::Bbox box = ax->windowBox();
        // The middle of the box is converted from figure to widget coordinates, so that the press
        // lands inside the axes whatever its position.
        const QPointF centre = canvas->toWidget({(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2});
        // The movement is purely horizontal, 40 pixels to the right, as the azimuth is what gets
        // compared.
        const QPoint from = centre.toPoint(), to = from + QPoint(40, 0);
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        EXPECT_LT(ax->azim(), azim) << "a drag to the right turns the azimuth back";
        const double turned = ax->azim();
        // Called after the turn and before the write, since the file has to carry the turned
        // azimuth and not the one the chart was drawn with.
        chart->settings().get_axparm("ax0", false, true, true, true, true);

        const QString path = dir.filePath(QStringLiteral("%1.tvnfig").arg(figtype));
        {
            // The inner block ends the life of the writing file object, after its commit(), before
            // the same path is opened for reading.
            h5::File file = h5::createPyTablesFile(path);
            h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
            writeFigureGroup(chart->settings(), chart->tag, chart->info, h5::createPyGroup(file.root(), "fig"));
            file.commit();
        }
        // This chart gets no Answer: it is filled by loadfig() from the "fig" group and not by
        // plot().
        auto back = makeChart(figtype);
        h5::File file = h5::File::openRead(path);
        back->loadfig(file, file.root().openGroup("fig"));
        // Problems met while loading are collected in the document, so a load that returns
        // normally is not yet proof of a whole figure; the texts are printed if there are some.
        EXPECT_TRUE(back->document().loadProblems().isEmpty())
            << loadProblemTexts(back->document().loadProblems()).join("\n").toStdString();
        ASSERT_NE(theAxes(*back), nullptr);
        EXPECT_NEAR(theAxes(*back)->azim(), turned, 1e-9);
        EXPECT_EQ(back->settings().axesItem("ax0").elements.keys(), chart->settings().axesItem("ax0").elements.keys());
        EXPECT_EQ(theAxes(*back)->zlabel(), ax->zlabel());
        // Set on both charts before they go out of scope, so that closing them does not wait for a
        // confirmation.
        chart->closewithoutconfirm = true;
        back->closewithoutconfirm = true;
    }
}

// A log z axis is saved with the figure and reopens log, with the same limits and its minor
// decades.
TEST(Charts3d, ALogZAxisReopensLog)
{
    const auto answer = std::make_shared<Answer>(start("None", "RowIndex"));
    QTemporaryDir dir;
    auto chart = answeredChart("Surface3D", answer);
    chart->plot(sheetInput(6, 5));
    plot::Axes3D *ax = theAxes(*chart);
    // The scale is changed on the axes itself, after plotting. The get_axparm() call that follows
    // has to come before the write for the record to match the axes.
    ax->setZscale("log");
    chart->settings().get_axparm("ax0", false, true, true, true, true);
    const QString path = dir.filePath(QStringLiteral("log.tvnfig"));
    {
        h5::File file = h5::createPyTablesFile(path);
        h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
        writeFigureGroup(chart->settings(), chart->tag, chart->info, h5::createPyGroup(file.root(), "fig"));
        file.commit();
    }
    auto back = makeChart("Surface3D");
    h5::File file = h5::File::openRead(path);
    back->loadfig(file, file.root().openGroup("fig"));
    EXPECT_TRUE(back->document().loadProblems().isEmpty())
        << loadProblemTexts(back->document().loadProblems()).join("\n").toStdString();
    plot::Axes3D *bax = theAxes(*back);
    ASSERT_NE(bax, nullptr);
    EXPECT_EQ(bax->zscale(), "log");
    // Limits and ticks are compared with the live axes instead of fixed numbers, since the zeros
    // in the sheet's first row have no place on a log scale.
    EXPECT_EQ(bax->zlim3d(), ax->zlim3d());
    // The locator is checked by its class name because a restored scale alone would not show that
    // the minor ticks came back as decades.
    EXPECT_EQ(bax->zaxis().minorLocator()->className(), "LogLocator");
    EXPECT_EQ(bax->zaxis().place().tickLocs, ax->zaxis().place().tickLocs);
    chart->closewithoutconfirm = true;
    back->closewithoutconfirm = true;
}

// A turn with the mouse is one undo step however many moves it takes, undo puts the view back
// exactly and redo turns it again; a click turns nothing and leaves no step. The tool bar's pan
// does not shift a 3-D axes' picture.
TEST(Charts3d, ATurnIsOneUndoStep)
{
    auto chart = makeChart("3DLine");
    chart->plot(groups(1, 1, 1));
    chart->resize(700, 600);
    chart->show();
    plotcanvas::FigureCanvas *canvas = chart->canvas();
    canvas->draw();
    plot::Axes3D *ax = theAxes(*chart);
    QUndoStack &undo = chart->document().undoStack();
    // Counted after plotting and showing, so the checks concern only steps added by the mouse.
    const int steps = undo.count();
    const plot::Bbox box = ax->windowBox();
    const QPoint from = canvas->toWidget({(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2}).toPoint();
    // The view is compared as its three angles together, so a change in one of them is enough to
    // count as a turn.
    const std::array<double, 3> before{ax->elev(), ax->azim(), ax->roll()};

    dragThrough(canvas, {from});
    EXPECT_EQ(undo.count(), steps) << "a click";
    // Three moves between one press and one release, both across and up and down; together they
    // may add only one step.
    dragThrough(canvas, {from, from + QPoint(20, 5), from + QPoint(45, -30), from + QPoint(60, -40)});
    const std::array<double, 3> turned{ax->elev(), ax->azim(), ax->roll()};
    EXPECT_NE(turned, before);
    ASSERT_EQ(undo.count(), steps + 1);
    // Stack positions count from 0, so the new step sits at the old count. The count is asserted
    // first because this position exists only if a step was added.
    EXPECT_EQ(undo.text(steps), "Turn ax0");
    undo.undo();
    // The angles are compared exactly, without a tolerance: undo has to bring back the former
    // values themselves, and redo the turned ones.
    EXPECT_EQ((std::array<double, 3>{ax->elev(), ax->azim(), ax->roll()}), before);
    undo.redo();
    EXPECT_EQ((std::array<double, 3>{ax->elev(), ax->azim(), ax->roll()}), turned);

    // Taken after the redo and just before the pan, so that only the pan's drag can alter them.
    const auto xlim = ax->xlim(), ylim = ax->ylim();
    // With the tool bar's pan switched on, the next drag is made in that mode; the x and y limits
    // must stay as they were.
    chart->toolbar()->pan();
    dragThrough(canvas, {from, from + QPoint(-50, 30)});
    EXPECT_EQ(ax->xlim(), xlim);
    EXPECT_EQ(ax->ylim(), ylim);
    chart->closewithoutconfirm = true;
}
