// The installed curve-fitting pieces: the tool factory, the step that files a fitted sheet
// through a real sheet window's undo history, and a fit on a chart drawn as a new chart.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <QUndoStack>

#include "app/wiring.h"
#include "chart/plotcharts.h"
#include "fittingtest.h"
#include "sheet/ledgerdesk.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::shell;

TEST(CurveFitWiring, FittedSheetIsOneUndoableStepOfTheSheetWindow)
{
    const windowkinds::WindowKinds kinds = app::windowKinds();
    ASSERT_TRUE(kinds.curvefit && kinds.addFitSheet && kinds.addClusterSheet);
    const auto fitted = fitting::testing::makeSheet({{1, 2, 3}, {4.1, 4.9, 6.0}}, {"x", "y_fit"});
    // a window with no workbook yet cannot take a sheet
    {
        sheet::Ledgerdesk empty;
        EXPECT_FALSE(kinds.addFitSheet(empty, QStringLiteral("Sheet1_fit0"), *fitted, QString()));
        EXPECT_FALSE(kinds.addClusterSheet(empty, QStringLiteral("Sheet1_cluster0"), *fitted));
    }
    // the fit's sheet with its report and the clustering's sheet, each one step of the window
    for (const bool fit : {true, false}) {
        SCOPED_TRACE(fit ? "fit" : "cluster");
        sheet::Ledgerdesk desk;
        auto workbook = std::make_shared<TvnTbModel>();
        workbook->addsheet(QStringLiteral("Sheet1"), fitting::testing::makeSheet({{1, 2, 3}, {4, 5, 6}}, {"x", "y"}));
        desk._initdataset(workbook);
        const int before = desk.undoStack->count();
        const QString name = fit ? QStringLiteral("Sheet1_fit0") : QStringLiteral("Sheet1_cluster0");
        ASSERT_TRUE(fit ? kinds.addFitSheet(desk, name, *fitted, QStringLiteral("## Fitting Report"))
                        : kinds.addClusterSheet(desk, name, *fitted));
        EXPECT_TRUE(workbook->datalist().contains(name));
        EXPECT_EQ(workbook->tvnlog.endsWith("## Fitting Report"), fit);
        EXPECT_EQ(desk.currentsheet(), name) << "the window shows the new sheet";
        EXPECT_EQ(desk.undoStack->count(), before + 1);
        desk.undoStack->undo();
        EXPECT_FALSE(workbook->datalist().contains(name));
        desk.undoStack->redo();
        EXPECT_TRUE(workbook->datalist().contains(name));
    }
}

namespace {

class QuietDialogs : public tvn::widgets::UserDialogs {
public:
    int information(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Ok; }
    int warning(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Ok; }
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::No; }
};

TvnSeriers column(const QString &name, const std::vector<double> &v)
{
    return TvnSeriers(Series(Column::fromDoubles(std::span<const double>(v)), Index(), name),
                      QVariantList{name, "None", "", "float64"});
}

}  // namespace

// With the installed kinds: a fit on a line chart's curve, applied, draws a new line chart holding
// the data and the fitted curve, filed as a Figure item under its own title, with the result
// workbook beside it. The controller opens the tool on the chart in view.
TEST(CurveFitWiring, ChartFitDrawsDataAndFittedCurveAsANewChart)
{
    Tarvena w;
    w.setDialogs(std::make_unique<QuietDialogs>());
    w.setWindowKinds(app::windowKinds());
    std::vector<double> x = fitting::testing::range(20), y(20);
    for (std::size_t i = 0; i < 20; ++i)
        y[i] = 0.5 * x[i] - 2 + (i % 2 ? 0.01 : -0.01);
    w.genepsdfig(Dict{{"rootitem", "Folder1"}}, Dict{{"X", QVariant::fromValue(QList<TvnSeriers>{column("t", x)})},
                                                     {"Y", QVariant::fromValue(QList<TvnSeriers>{column("v", y)})}});
    ASSERT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys(), QStringList{"Folder1Figurepsd"});
    const auto source = w.projecttree->findItem({"Folder1", "Figure", "Folder1Figurepsd"}).figure();
    ASSERT_TRUE(source);
    auto *sourceChart = dynamic_cast<chart::Plotchart *>(source->window());
    ASSERT_TRUE(sourceChart);

    // the controller opens the tool on the chart in view
    w.mdiMain->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(source->formID.data()));
    w.curvefitting();
    auto *fit = qobject_cast<fitting::NonlinearFitting *>(w.fitobj.data());
    ASSERT_TRUE(fit) << "the tool opens on a real chart";
    fit->comboBox_model->setCurrentText("Linear");
    ASSERT_TRUE(fitting::testing::runFit(*fit));
    const qsizetype tables = w.projecttree->project.at("Folder1").at("Table").keys().size();
    // the user has the Data node in view when applying: the fitted chart is filed, the tree and
    // the item table stay where they are
    QTreeWidgetItem *dataNode = w.treeRoot["Folder1"].subtree["Data"];
    w.treeWidget_PE->setCurrentItem(dataNode);
    fit->pbt_apply->click();
    EXPECT_EQ(w.treeWidget_PE->currentItem(), dataNode);
    EXPECT_EQ(w.projecttree->currentChild(), std::optional<QString>("Data"));

    const QStringList figures = w.projecttree->project.at("Folder1").at("Figure").keys();
    ASSERT_EQ(figures.size(), 2);
    const QString title = figures.last();
    auto *chart =
        dynamic_cast<chart::Plotchart *>(w.projecttree->findItem({"Folder1", "Figure", title}).figure()->window());
    ASSERT_TRUE(chart);
    EXPECT_NE(chart, sourceChart);
    EXPECT_EQ(chart->tag.value("figtype").toString(), "Curvechart1ax");
    EXPECT_EQ(chart->figureWidget()->windowTitle(), title);
    EXPECT_EQ(chart->info.value("itemname").toString(), title);
    const auto &elements = chart->settings().axesItem("ax0").elements;
    ASSERT_EQ(elements.size(), 2);
    const std::vector<chartdoc::FitColumn> data = elements.values().first()->fitobjdata(),
                                           fitted = elements.values().last()->fitobjdata();
    ASSERT_EQ(data.size(), 2u);
    ASSERT_EQ(fitted.size(), 2u);
    EXPECT_EQ(data[1].data, y);
    ASSERT_EQ(fitted[1].data.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_NEAR(fitted[1].data[i], 0.5 * x[i] - 2, 0.01) << i;
    EXPECT_EQ(w.projecttree->project.at("Folder1").at("Table").keys().size(), tables + 1);
}
