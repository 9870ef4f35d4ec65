// The controller's curve-fitting entrances: the tool opens on the active sheet window's sheet in
// view or on a chart's fit data, and what it applies lands in the project.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "fit/fitmodels.h"
#include "fittingtest.h"
#include "shell/workbench.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::project;
using namespace tvn::shell;
using namespace tvn::fitting;
using namespace tvn::fitting::testing;

namespace {

// Stands in for the real message boxes so that no modal dialog stops the test. Both overrides
// answer Ok at once and keep only the title; the message text is dropped.
class QuietDialogs : public tvn::widgets::UserDialogs {
public:
    // Titles in the order shown. Warnings and information messages share the list, so a match on a
    // title does not tell which kind it was.
    QStringList shown;
    int warning(QWidget *, const QString &title, const QString &, int) override
    {
        shown << title;
        return QMessageBox::Ok;
    }
    int information(QWidget *, const QString &title, const QString &, int) override
    {
        shown << title;
        return QMessageBox::Ok;
    }
};

// A sheet window reduced to the workbook it is handed. It is both the QWidget placed in the
// sub-window and the SheetWindow, which is why the tests can reach it with a dynamic_cast from
// sub->widget().
class FakeSheet : public QWidget, public windowkinds::SheetWindow {
public:
    // Null until _initdataset runs, so the tests assert it before adding sheets.
    std::shared_ptr<TvnTbModel> workbook;
    explicit FakeSheet(QWidget *parent) : QWidget(parent) { setProperty("widgettype", "Table"); }
    QWidget *widget() override { return this; }
    void setinfo(const ItemAddress &) override {}
    void _initdataset(const std::shared_ptr<TvnTbModel> &wb) override { workbook = wb; }
    void addsheetfromIPython(const SheetData &) override {}
};

// A chart that offers the fit data it is given.
class FakeChart : public QWidget, public windowkinds::ChartWindow {
public:
    // Returned unchanged by getfittingdata. It starts empty, which makes a new FakeChart a chart
    // without fit data.
    OrderedDict<QString, windowkinds::FitSeries> offered;
    plot::Figure figure;
    FakeChart()
    {
        setProperty("widgettype", "figure");
        setProperty("rootitem", "Folder1");
        setProperty("childitem", "Figure");
    }
    QWidget *figureWidget() override { return this; }
    void savefig(const QString &, double, bool) override {}
    QString exporttvnfig(const QString &) override { return {}; }
    void getsavefigIO(h5::File &, const h5::Group &) override {}
    void loadfig(h5::File &, const h5::Group &) override {}
    plot::Figure *fig() override { return &figure; }
    OrderedDict<QString, windowkinds::FitSeries> getfittingdata() override { return offered; }
};

// What the controller asked the chart launcher to draw.
struct Drawn {
    QString figtype;
    Dict info;
    Dict plotdata;
};

// A real controller whose sheet, tool and chart factories are replaced. The tool and chart
// factories capture this and write into the members below, so the object must stay at its address
// for as long as w can call them.
struct Controller {
    Tarvena w;
    // Borrowed: w owns the dialogs after setDialogs, and this pointer only serves to read the
    // recorded titles.
    QuietDialogs *dialogs = nullptr;
    // Gains one entry for each tool the controller asks for, so its size shows whether a call to
    // curvefitting() opened anything.
    std::vector<windowkinds::CurveFitRequest> requests;
    std::vector<Drawn> drawn;
    // Read at the moment of drawing, so a test can set it after construction.
    bool drawFails = false;
    Controller()
    {
        auto d = std::make_unique<QuietDialogs>();
        // The raw pointer must be taken before the move, because d is empty afterwards.
        dialogs = d.get();
        w.setDialogs(std::move(d));
        windowkinds::WindowKinds kinds;
        kinds.sheet = [](QWidget *parent) { return new FakeSheet(parent); };
        kinds.curvefit = [this](QWidget *parent, const windowkinds::CurveFitRequest &r) {
            requests.push_back(r);
            return makeCurveFitTool(parent, r);
        };
        kinds.visual2D = [this](const QString &figtype, const Dict &info,
                                const Dict &plotdata) -> windowkinds::ChartWindow * {
            // Recorded before the failure check, so a refused drawing is counted too. The size
            // after this push numbers the title: the first chart is "Drawn1".
            drawn.push_back({figtype, info, plotdata});
            if (drawFails)
                return nullptr;
            auto *chart = new FakeChart;
            chart->info = info;
            chart->setWindowTitle(QStringLiteral("Drawn%1").arg(drawn.size()));
            return chart;
        };
        w.setWindowKinds(kinds);
    }
};

}  // namespace

// Goes from a sheet in the active sub-window through the fit to the sheet and report that Apply
// adds to the same workbook.
TEST(CurveFitController, SheetWindowFitAppliesAsANewSheetWithTheReport)
{
    Controller c;
    c.w.curvefitting();  // no sub-window: nothing opens
    EXPECT_TRUE(c.requests.empty());
    c.w.createNewTable();
    QMdiSubWindow *sub = c.w.mdiMain->subWindowList().first();
    auto *sheetWindow = dynamic_cast<FakeSheet *>(sub->widget());
    ASSERT_TRUE(sheetWindow && sheetWindow->workbook);
    // The x values run from 0 to 7 and y is exactly 3x - 1, from -1 to 20, so a straight line fits
    // without residue.
    std::vector<double> x = range(8), y(8);
    for (std::size_t i = 0; i < 8; ++i)
        y[i] = 3 * x[i] - 1;
    sheetWindow->workbook->addsheet(QStringLiteral("data1"), makeSheet({x, y}, {"t", "v"}));
    // The controller picks its source from the active sub-window, so this has to come before
    // curvefitting().
    c.w.mdiMain->setActiveSubWindow(sub);
    c.w.curvefitting();
    ASSERT_EQ(c.requests.size(), 1u);
    EXPECT_EQ(c.requests[0].info.value("sheetname").toString(), "data1");
    EXPECT_EQ(c.requests[0].info.value("itemname").toString(), "Table1");
    auto *tool = qobject_cast<NonlinearFitting *>(c.w.fitobj.data());
    ASSERT_TRUE(tool);
    // Fit data carries the column's heading "t", while the report checked below names the same
    // columns by their letters, A_B.
    EXPECT_EQ(tool->fitdata[0].name, "t");
    tool->comboBox_model->setCurrentText("Linear");
    // Apply needs a finished fit, so the test stops here if the fit does not succeed.
    ASSERT_TRUE(runFit(*tool));
    tool->pbt_apply->click();
    // The new sheet's name is the source sheet's name with "_fit0" added.
    EXPECT_TRUE(sheetWindow->workbook->datalist().contains("data1_fit0"));
    EXPECT_TRUE(sheetWindow->workbook->tvnlog.contains("## Fitting Report (col:A_B)"));
    // a second tool replaces the reference; the first stays open
    c.w.curvefitting();
    EXPECT_NE(c.w.fitobj.data(), tool);
    EXPECT_TRUE(tool->isVisible());
    tool->close();
    // By now fitobj refers to the second tool, so this deletes that one; the first was closed
    // through its own pointer.
    delete c.w.fitobj.data();
}

// A sheet whose first column holds text: the tool still opens, says why nothing is drawn, and
// the columns the user then picks with the keyboard fit.
TEST(CurveFitController, ATextFirstColumnOpensTheToolAndTheUserPicksNumericColumns)
{
    Controller c;
    c.w.createNewTable();
    QMdiSubWindow *sub = c.w.mdiMain->subWindowList().first();
    auto *sheetWindow = dynamic_cast<FakeSheet *>(sub->widget());
    ASSERT_TRUE(sheetWindow && sheetWindow->workbook);
    std::vector<double> x = range(8), y(8);
    std::vector<QVariant> labels;
    for (std::size_t i = 0; i < 8; ++i) {
        // An exact line with slope 2 and intercept 5; the slope is checked after the fit.
        y[i] = 2 * x[i] + 5;
        labels.push_back(QStringLiteral("run%1").arg(i));
    }
    // The order sets the column letters: the text labels are A, t is B and v is C.
    std::vector<Column> cols{Column::fromObjects(std::move(labels)), Column::fromDoubles(std::span<const double>(x)),
                             Column::fromDoubles(std::span<const double>(y))};
    sheetWindow->workbook->addsheet(
        QStringLiteral("data1"),
        std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), QVariantList{"label", "t", "v"}))));
    c.w.mdiMain->setActiveSubWindow(sub);
    c.w.curvefitting();
    auto *tool = qobject_cast<NonlinearFitting *>(c.w.fitobj.data());
    ASSERT_TRUE(tool) << "the tool opens on a sheet with a text first column";
    EXPECT_TRUE(tool->isVisible());
    EXPECT_TRUE(tool->labelmsg->text().contains("'label'")) << tool->labelmsg->text().toStdString();
    EXPECT_EQ(tool->comboBox_model->count(), int(fit::getallmodelstr().size())) << "the form is filled";

    tool->activateWindow();
    tool->comboBox_xdata->setFocus();
    // One Down moves a box by one entry. X goes from A, the text column, to B, and Y goes from B
    // to C, so both selections end on numbers.
    QTest::keyClick(tool->comboBox_xdata, Qt::Key_Down);
    QTest::keyClick(tool->comboBox_ydata, Qt::Key_Down);
    EXPECT_EQ(tool->comboBox_xdata->currentText(), "B");
    EXPECT_EQ(tool->comboBox_ydata->currentText(), "C");
    // The complaint about 'label' must be gone once both chosen columns are numeric.
    EXPECT_EQ(tool->labelmsg->text(), "idle...");
    ASSERT_EQ(tool->fitdata.size(), 2u);
    EXPECT_EQ(tool->fitdata[0].name, "t");
    tool->comboBox_model->setCurrentText("Linear");
    ASSERT_TRUE(runFit(*tool));
    EXPECT_EQ(tool->labelmsg->text(), "fitting success!");
    EXPECT_NEAR(tool->result->result.params.value("slope"), 2.0, 1e-9);
    tool->close();
    delete c.w.fitobj.data();
}

// Calls curvefitting() twice on one chart, first with nothing offered and then with one series, so
// the offered data is the only difference between no tool and a tool.
TEST(CurveFitController, ChartWithoutFitDataOpensNothingAndAChartFitAddsAWorkbook)
{
    Controller c;
    auto *chart = new FakeChart;
    chart->tag.insert("figtype", "Line2D");
    chart->info = Dict{{"rootitem", "Folder1"}, {"childitem", "Figure"}};
    QMdiSubWindow *sub = c.w.mdiMain->addSubWindow(chart);
    chart->show();
    sub->show();
    auto record = std::make_shared<FigureRecord>();
    record->formID = sub;
    record->widgetID = chart;
    record->widgetGuard = chart;
    // addFigureItem is given no folder, so the Figure node of Folder1 is made current first. The
    // findItem check below confirms that fig1 landed there.
    c.w.treeWidget_PE->setCurrentItem(c.w.treeRoot["Folder1"].subtree["Figure"]);
    c.w.projecttree->addFigureItem(record, QStringLiteral("fig1"));
    c.w.windows.enterChart(record.get(), chart);  // as the controller enters the charts it opens
    c.w.mdiMain->setActiveSubWindow(sub);
    // These two checks keep the next expectation honest: without an active, filed chart, an empty
    // request list would prove nothing about missing fit data.
    ASSERT_EQ(c.w.mdiMain->activeSubWindow(), sub);
    ASSERT_EQ(c.w.projecttree->findItem({"Folder1", "Figure", "fig1"}).form(), sub);
    c.w.curvefitting();
    EXPECT_TRUE(c.requests.empty()) << "a chart without fit data opens no tool";

    // The points lie on y = 2x + 1 for x from 0 to 5. The key "ax1_line0" comes back in the
    // heading of the report.
    chart->offered.insert("ax1_line0", windowkinds::FitSeries{"x", "y", range(6), {1, 3, 5, 7, 9, 11}});
    c.w.curvefitting();
    ASSERT_EQ(c.requests.size(), 1u);
    // The name "fig1" was given only to addFigureItem, not to the chart's info, so the request
    // must take it from the project side.
    EXPECT_EQ(c.requests[0].info.value("figname").toString(), "fig1");
    EXPECT_EQ(c.requests[0].info.value("figtype").toString(), "Line2D");
    EXPECT_FALSE(chart->info.contains("figname")) << "the chart's own record stays as it was";
    auto *tool = qobject_cast<NonlinearFitting *>(c.w.fitobj.data());
    ASSERT_TRUE(tool);
    tool->comboBox_model->setCurrentText("Linear");
    ASSERT_TRUE(runFit(*tool));
    const auto tablesBefore = c.w.projecttree->project.at("Folder1").at("Table").keys();
    tool->pbt_apply->click();
    const auto tables = c.w.projecttree->project.at("Folder1").at("Table").keys();
    ASSERT_EQ(tables.size(), tablesBefore.size() + 1);
    // The keys keep insertion order, so the last one is the workbook that Apply has just added.
    const auto workbook = c.w.projecttree->getitem({"Folder1", "Table", tables.last()}).workbook();
    ASSERT_TRUE(workbook);
    EXPECT_EQ(workbook->datalist(), QStringList({"sheet1"}));
    EXPECT_TRUE(workbook->tvnlog.contains("## Fitting Report (ax1_line0)"));
    delete tool;
}

// Apply on a fit from a chart draws data and fitted curve as a new chart, filed under the new
// chart's own title; a histogram kind (by its whole key) becomes the histogram with a fitted line,
// a trace's marginal histograms keep their kind;
// a chart that cannot be drawn says so and the result workbook is still filed.
TEST(CurveFitController, ChartFitIsDrawnAsANewChartOfTheSourceKind)
{
    struct Case {
        const char *source;
        const char *drawnAs;
    };
    // Both histogram keys, "1DHist" and "Hist2d", map to "Histfitline1ax"; the other three kinds
    // come back unchanged.
    const Case cases[] = {{"Curvechart1ax", "Curvechart1ax"},
                          {"1DHist", "Histfitline1ax"},
                          {"Tracemarginal", "Tracemarginal"},
                          {"Hist2d", "Histfitline1ax"},
                          {"2DScattering1ax", "2DScattering1ax"}};
    for (const bool fails : {false, true})
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(k.source) + (fails ? " (not drawn)" : ""));
            // A new controller for each pass, so that exactly one drawing is recorded and a drawn
            // chart is titled "Drawn1".
            Controller c;
            c.drawFails = fails;
            auto *chart = new FakeChart;
            chart->tag.insert("figtype", k.source);
            chart->info = Dict{{"rootitem", "Folder1"}, {"childitem", "Figure"}, {"itemname", "fig1"}};
            chart->offered.insert("ax0_line0", windowkinds::FitSeries{"x", "y", range(6), {1, 3, 5, 7, 9, 11}});
            QMdiSubWindow *sub = c.w.mdiMain->addSubWindow(chart);
            sub->show();
            auto record = std::make_shared<FigureRecord>();
            record->formID = sub;
            record->widgetID = chart;
            record->widgetGuard = chart;
            c.w.treeWidget_PE->setCurrentItem(c.w.treeRoot["Folder1"].subtree["Figure"]);
            c.w.projecttree->addFigureItem(record, QStringLiteral("fig1"));
            c.w.windows.enterChart(record.get(), chart);
            c.w.mdiMain->setActiveSubWindow(sub);
            c.w.curvefitting();
            auto *tool = qobject_cast<NonlinearFitting *>(c.w.fitobj.data());
            ASSERT_TRUE(tool);
            tool->comboBox_model->setCurrentText("Linear");
            ASSERT_TRUE(runFit(*tool));
            const auto tablesBefore = c.w.projecttree->project.at("Folder1").at("Table").keys().size();
            tool->pbt_apply->click();

            // Holds in the failing passes as well, since the request is recorded before the
            // factory returns null.
            ASSERT_EQ(c.drawn.size(), 1u);
            const Drawn &d = c.drawn.front();
            EXPECT_EQ(d.figtype, k.drawnAs);
            // Built from the source's itemname "fig1". The figtype travels as a separate argument
            // and must not appear in info.
            EXPECT_EQ(d.info.value("itemname").toString(), "fig1fitted");
            EXPECT_FALSE(d.info.contains("figtype"));
            const auto xs = d.plotdata.value("X").value<QList<TvnSeriers>>(),
                       ys = d.plotdata.value("Y").value<QList<TvnSeriers>>();
            ASSERT_EQ(xs.size(), 2);
            ASSERT_EQ(ys.size(), 2);
            EXPECT_EQ(ys[0].shape(), 6);  // the data, then the fitted curve
            const auto fitted = ys[1].values().astype(DType::Float64).doubles();
            ASSERT_EQ(fitted.size(), 6u);
            // The fitted curve is evaluated at the six source x values: 1 at i = 0 and 11 at i =
            // 5.
            for (std::size_t i = 0; i < 6; ++i)
                EXPECT_NEAR(fitted[i], 2.0 * double(i) + 1, 1e-9) << i;

            const auto figures = c.w.projecttree->project.at("Folder1").at("Figure").keys();
            if (fails) {
                // Only the source remains, so a failed drawing leaves no figure entry behind.
                EXPECT_EQ(figures, QStringList{"fig1"});
                EXPECT_TRUE(c.dialogs->shown.contains("Alert"));
            } else {
                EXPECT_EQ(figures, (QStringList{"fig1", "Drawn1"}));
                const auto drawnChart = c.w.projecttree->findItem({"Folder1", "Figure", "Drawn1"}).figure();
                ASSERT_TRUE(drawnChart);
                auto *window = dynamic_cast<FakeChart *>(drawnChart->window());
                ASSERT_TRUE(window);
                // The factory copied info with "fig1fitted" in it and set no tag. Finding "Drawn1"
                // and the drawn kind here shows that both were written after the chart was made.
                EXPECT_EQ(window->info.value("itemname").toString(), "Drawn1");
                EXPECT_EQ(window->tag.value("figtype").toString(), k.drawnAs);
            }
            // Checked outside the branch because the result workbook is filed whether or not the
            // chart was drawn.
            EXPECT_EQ(c.w.projecttree->project.at("Folder1").at("Table").keys().size(), tablesBefore + 1);
            delete tool;
        }
}
