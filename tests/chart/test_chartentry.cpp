// The chart window in the workbench: the Plot menu's line chart of a sheet's selected columns
// opens a chart window with its Figure item, and a saved project opens the chart again.
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/wiring.h"
#include "chart/chartcore.h"
#include "sheet/ledgerdesk.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

class ScriptedDialogs : public tvn::widgets::UserDialogs {
public:
    QString savePath;
    QStringList texts;
    int information(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
    int warning(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Yes; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return savePath; }
};

std::shared_ptr<TvnTbModel> sheetBook(qsizetype rows)
{
    std::vector<double> t(static_cast<size_t>(rows)), y(static_cast<size_t>(rows));
    for (qsizetype i = 0; i < rows; ++i) {
        t[size_t(i)] = double(i) * 0.01;
        y[size_t(i)] = double(i % 17) - 8.0;
    }
    auto book = std::make_shared<TvnTbModel>();
    book->insert("Sheet1", std::make_shared<Sheetgrid>(
                               SheetData(Frame({Column::fromDoubles(std::move(t)), Column::fromDoubles(std::move(y))},
                                               QVariantList{"time", "current"}))));
    book->updateViewsheet("Sheet1");
    return book;
}

std::vector<chart::Fig2DCore *> chartWindows(Tarvena &w)
{
    std::vector<chart::Fig2DCore *> out;
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (auto *c = dynamic_cast<chart::Fig2DCore *>(sub->widget()))
            out.push_back(c);
    return out;
}

}  // namespace

TEST(ChartEntry, LineChartOfSelectedColumnsSurvivesSaveAndReopen)
{
    QTemporaryDir dir;
    Tarvena w;
    auto owned = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs *dialogs = owned.get();
    w.setDialogs(std::move(owned));
    const app::Wiring wiring(w);

    // without a window in view the line chart says what it needs
    w.actionContainer["actionCurvechart"]->trigger();
    ASSERT_EQ(dialogs->texts.size(), 1);
    EXPECT_EQ(dialogs->texts[0], "Open the sheet window of the data to plot first.");

    w.treeWidget_PE->setCurrentItem(w.treeRoot["Folder1"].subtree["Table"]);
    w.projecttree->addTableItem(sheetBook(5000), QString("tb"));
    w.tableWidget_PE->selectRow(0);
    w.actionContainer["actionOpenDataTable"]->trigger();
    ASSERT_EQ(w.mdiMain->subWindowList().size(), 1);
    QMdiSubWindow *sheetSub = w.mdiMain->subWindowList()[0];
    auto *desk = dynamic_cast<sheet::Ledgerdesk *>(sheetSub->widget());
    ASSERT_TRUE(desk);
    w.mdiMain->setActiveSubWindow(sheetSub);
    desk->htview->selectColumn(0);
    w.actionContainer["actionCurvechart"]->trigger();
    EXPECT_EQ(dialogs->texts.size(), 2) << "one column is not a chart";
    desk->htview->selectionModel()->select(desk->htview->model()->index(0, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Columns);
    w.actionContainer["actionCurvechart"]->trigger();
    ASSERT_EQ(chartWindows(w).size(), 1u) << dialogs->texts.join("\n").toStdString();
    chart::Fig2DCore *chart = chartWindows(w)[0];
    const QString itemname = chart->info.value("itemname").toString();
    EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys(), QStringList{itemname});
    // the item holds the window's document, whose record is the window's
    const auto held = w.projecttree->project.at("Folder1").at("Figure").at(itemname).figure();
    ASSERT_TRUE(held && held->content);
    EXPECT_EQ(held->content->figure(), chart->fig());
    EXPECT_EQ(&chart->info, &chart->document().info);
    EXPECT_EQ(chart->document().info.value("rootitem").toString(), "Folder1");
    auto curve = std::dynamic_pointer_cast<chartdoc::Xycurve>(chart->settings().getartist("ax0", "line0"));
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->line()->xdata().size(), 5000u);
    EXPECT_EQ(curve->line()->label(), "current");
    EXPECT_EQ(chart->settings().axesItem("ax0").ax->xlabel(), "time");
    chart->applyElementRecord("ax0", "line0", Dict{{"color", "red"}});
    // the density scatter of the same columns
    w.mdiMain->setActiveSubWindow(sheetSub);
    w.actionContainer["actionScatterkde"]->trigger();
    ASSERT_EQ(chartWindows(w).size(), 2u) << dialogs->texts.join("\n").toStdString();
    EXPECT_EQ(chartWindows(w)[1]->settings().getartist("ax0", "sckde0")->artisttype(), "scatterkde2");

    dialogs->savePath = dir.filePath("p.tvn");
    w.actionContainer["actionSave"]->trigger();
    ASSERT_TRUE(QFileInfo::exists(dialogs->savePath));

    w.loadproject(QVariant(dialogs->savePath));
    const auto reopened = chartWindows(w);
    ASSERT_EQ(reopened.size(), 2u) << w.project.loadFailures.join("\n").toStdString();
    EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys().size(), 2);
    EXPECT_TRUE(w.projecttree->project.at("Folder1").at("Figure").keys().contains(itemname));
    auto back = std::dynamic_pointer_cast<chartdoc::Xycurve>(reopened[0]->settings().getartist("ax0", "line0"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->line()->ydata(), curve->line()->ydata());
    EXPECT_EQ(back->plotparm().value("linecolor").toString(), "#ff0000ff");
    EXPECT_EQ(reopened[0]->settings().axesItem("ax0").ax->xlabel(), "time");

    // closing a chart removes its item, once
    reopened[1]->closewithoutconfirm = true;
    reopened[1]->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys(), QStringList{itemname});
}

// A project's charts are documents: a folder that is not shown holds its figures with no window,
// which save, export and open again from the document; selecting the folder in the tree makes
// its windows, and the folder in view after opening shows its charts.
TEST(ChartEntry, ChartsOfFoldersNotShownHaveNoWindow)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.tvn");
    {
        Tarvena w;
        w.setDialogs(std::make_unique<ScriptedDialogs>());
        const app::Wiring wiring(w);
        w.treeWidget_PE->setCurrentItem(w.treeRoot["Folder1"].subtree["Table"]);
        w.projecttree->addTableItem(sheetBook(300), QString("tb"));
        w.tableWidget_PE->selectRow(0);
        w.actionContainer["actionOpenDataTable"]->trigger();
        QMdiSubWindow *sheetSub = w.mdiMain->subWindowList()[0];
        auto *desk = dynamic_cast<sheet::Ledgerdesk *>(sheetSub->widget());
        ASSERT_TRUE(desk);
        w.mdiMain->setActiveSubWindow(sheetSub);
        for (int c = 0; c < 2; ++c)
            desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Columns);
        w.actionContainer["actionCurvechart"]->trigger();
        ASSERT_EQ(chartWindows(w).size(), 1u);
        chartWindows(w)[0]->applyElementRecord("ax0", "line0", Dict{{"color", "red"}});
        // a second folder, read after the first, holds a chart of its own
        w.projecttree->addfolder();
        w.projecttree->updateviewfolder(QStringLiteral("Folder2"), std::nullopt);
        w.projecttree->addnewTablewithdata(SheetData::fromArray(2, 1, std::vector<double>{1.0, 2.0}));
        ASSERT_TRUE(w.projecttree->saveproject(first).first);
    }
    const auto curveOf = [](chart::Fig2DCore *window) {
        return std::dynamic_pointer_cast<chartdoc::Xycurve>(window->settings().getartist("ax0", "line0"));
    };
    const QString second = dir.filePath("second.tvn");
    {
        Tarvena w;
        w.setDialogs(std::make_unique<ScriptedDialogs>());
        const app::Wiring wiring(w);
        w.loadproject(QVariant(first));
        ASSERT_TRUE(w.project.loadFailures.isEmpty()) << w.project.loadFailures.join("\n").toStdString();
        const auto &figures = w.projecttree->project.at("Folder1").at("Figure");
        ASSERT_EQ(figures.size(), 1);
        // Folder2 was read last and has no chart: nothing has a sub-window
        EXPECT_TRUE(w.mdiMain->subWindowList().isEmpty());
        EXPECT_EQ(w.windows.pendingCount(), 1);
        // renamed, saved, exported as a figure file and as an image, all from the document
        w.projecttree->updateviewfolder(QStringLiteral("Folder1"), QStringLiteral("Figure"));
        ASSERT_TRUE(w.projecttree->setData(w.projecttree->index(0, 1), QStringLiteral("renamed"), Qt::EditRole));
        ASSERT_TRUE(w.projecttree->saveproject(second).first);
        w.projecttree->exportonefig(QStringLiteral("renamed"), Dict{{"path", dir.path()}, {"format", ".tvnfig"}},
                                    false);
        w.projecttree->exportonefig(QStringLiteral("renamed"),
                                    Dict{{"path", dir.path()}, {"format", ".png"}, {"dpi", 50}}, false);
        EXPECT_TRUE(w.mdiMain->subWindowList().isEmpty()) << "no chart window was made";
        // the Data node of the folder shows no chart, its folder node does
        w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Data"));
        EXPECT_TRUE(w.mdiMain->subWindowList().isEmpty());
        w.projects().selectTreeNode(QStringLiteral("Folder1"));
        ASSERT_EQ(chartWindows(w).size(), 1u);
        chart::Fig2DCore *shown = chartWindows(w)[0];
        EXPECT_FALSE(w.mdiMain->subWindowList()[0]->isHidden());
        EXPECT_EQ(w.mdiMain->subWindowList()[0]->windowTitle(), "renamed");
        EXPECT_EQ(shown->info.value("itemname").toString(), "renamed");
        EXPECT_EQ(shown->info.value("rootitem").toString(), "Folder1");
        ASSERT_TRUE(curveOf(shown));
        EXPECT_EQ(curveOf(shown)->line()->xdata().size(), 300u);
        // from then on it is a window as any other: hidden with its folder, closed with its item
        w.projects().selectTreeNode(QStringLiteral("Folder2"));
        EXPECT_TRUE(w.mdiMain->subWindowList()[0]->isHidden());
        EXPECT_EQ(w.windows.pendingCount(), 0);
    }
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("renamed.tvnfig")));
    EXPECT_FALSE(QImage(dir.filePath("renamed.png")).isNull());
    for (const QString &path : {second, dir.filePath("renamed.tvnfig")}) {
        SCOPED_TRACE(path.toStdString());
        Tarvena w;
        w.setDialogs(std::make_unique<ScriptedDialogs>());
        const app::Wiring wiring(w);
        if (path.endsWith(".tvn")) {
            w.loadproject(QVariant(path));
            EXPECT_TRUE(chartWindows(w).empty());
            w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
        } else {
            // a figure file read into the folder in view shows at once
            ASSERT_TRUE(w.importTVNfigPaths({path}).isEmpty());
        }
        const auto &figures = w.projecttree->project.at("Folder1").at("Figure");
        ASSERT_EQ(figures.keys(), QStringList{"renamed"});
        ASSERT_EQ(chartWindows(w).size(), 1u);
        const auto curve = curveOf(chartWindows(w)[0]);
        ASSERT_TRUE(curve);
        EXPECT_EQ(curve->line()->xdata().size(), 300u);
        EXPECT_EQ(curve->plotparm().value("linecolor").toString(), "#ff0000ff");
        EXPECT_EQ(chartWindows(w)[0]->info.value("itemname").toString(), "renamed");
        EXPECT_EQ(w.mdiMain->subWindowList().back()->windowTitle(), "renamed");
    }
    // a folder deleted while its charts wait for their windows leaves nothing pending
    Tarvena w;
    w.setDialogs(std::make_unique<ScriptedDialogs>());
    const app::Wiring wiring(w);
    w.loadproject(QVariant(second));
    ASSERT_EQ(w.windows.pendingCount(), 1);
    w.projecttree->deletefolder(QStringLiteral("Folder1"));
    EXPECT_EQ(w.windows.pendingCount(), 0);
    EXPECT_TRUE(w.mdiMain->subWindowList().isEmpty());
}
