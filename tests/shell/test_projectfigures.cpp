// A project's figures through open, show and save: figures built only when their folder is shown
// (as one drawing job that can be cancelled), and what a damaged or foreign project file holds, a
// figure, an element, a figure record or a folder's whole part, kept as stored and written back.
#include <atomic>
#include <map>
#include <random>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTranslator>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "base/executor.h"
#include "bytemutation.h"
#include "chart/chartcore.h"
#include "chart/drawjob.h"
#include "chart/statwindow.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/statstore.h"
#include "config/translationpack.h"
#include "data/tracestore.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "h5/storedgroup.h"
#include "plot/figure.h"
#include "progresscancel.h"
#include "projectfiles.h"
#include "sheet/ledgerdesk.h"
#include "toolboxui/eventsummaryfig.h"
#include "workbenchfixture.h"

using namespace tvn;
using namespace tvn::shell;
using namespace tvn::testing;

namespace {

// The user's line chart of both columns of the sheet in `sheetSub`: the columns selected, the Plot
// menu's line chart chosen.
void plotBothColumns(Tarvena &w, QMdiSubWindow *sheetSub)
{
    auto *desk = static_cast<sheet::Ledgerdesk *>(sheetSub->widget());
    w.mdiMain->setActiveSubWindow(sheetSub);
    for (int c = 0; c < 2; ++c)
        desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                               QItemSelectionModel::Select | QItemSelectionModel::Columns);
    w.actionContainer["actionCurvechart"]->trigger();
}

// A second folder with a sheet of its own, read after Folder1, so that Folder1 is not the folder
// shown at the open.
void addSecondFolder(Tarvena &w)
{
    w.projecttree->addfolder();
    w.projecttree->updateviewfolder(QStringLiteral("Folder2"), std::nullopt);
    w.projecttree->addnewTablewithdata(SheetData::fromArray(2, 1, std::vector<double>{1.0, 2.0}));
}

}  // namespace

// A project's figures are documents: a folder that is not shown holds its charts, statistical
// figures and event summaries with no window, which save, export, rename and hand their figure to
// the console from the document; selecting the folder in the tree makes their windows, drawn, and
// the folder in view after opening shows them.
TEST(ProjectFigures, FiguresOfFoldersNotShownHaveNoWindow)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.tvn");
    const QStringList figureNames{"renamed", "stat", "summary"};
    {
        WiredWindow w;
        QMdiSubWindow *sheetSub = openNewSheet(w, 300);
        ASSERT_TRUE(sheetSub);
        plotBothColumns(w, sheetSub);
        ASSERT_EQ(chartWindows(w).size(), 1u);
        chartWindows(w)[0]->applyElementRecord("ax0", "line0", Dict{{"color", "red"}});
        // beside it a statistical figure, edited once, and an event summary
        auto stat = std::make_shared<chartdoc::StatFigure>("SNS_regplot");
        const auto book = sheetBook(40);
        const Sheetgrid &data = *book->at("Sheet1");
        stat->drawRegression({data.getcolitem(data.columns().at(0), true, false)},
                             {data.getcolitem(data.columns().at(1), true, false)});
        Dict opts = stat->record(chartdoc::StatRecord::Figure);
        opts.insert("facecolor", "#ffeeddff");
        ASSERT_TRUE(stat->setRecord(chartdoc::StatRecord::Figure, opts));
        w.adoptChart(chart::openStatWindow(stat).release(), QStringLiteral("stat"));
        auto summary = std::make_unique<toolboxui::DediridaDida>();
        summary->_plot(Frame({Column::fromDoubles(std::vector<double>{80, 60, 70, 65}),
                              Column::fromDoubles(std::vector<double>{1.5, 2.5, 4, 3})},
                             QVariantList{"Current", "Time"}));
        w.adoptChart(summary.release(), QStringLiteral("summary"));
        ASSERT_EQ(w.projecttree->project.at("Folder1").at("Figure").size(), 3);
        // a second folder, read after the first, holds a sheet of its own
        addSecondFolder(w);
        ASSERT_TRUE(w.projecttree->saveproject(first).first);
    }
    const auto curveOf = [](chart::Fig2DCore *window) {
        return std::dynamic_pointer_cast<chartdoc::Xycurve>(window->settings().getartist("ax0", "line0"));
    };
    // what each reopened figure shows: the chart's edited curve, the statistical figure's edited
    // face over its drawn axes, the summary's three panels
    const auto expectShown = [&](Tarvena &w, const QStringList &names) {
        QStringList titles;
        for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
            titles << sub->windowTitle();
        EXPECT_EQ(titles, names);
        for (QMdiSubWindow *sub : w.mdiMain->subWindowList()) {
            SCOPED_TRACE(sub->windowTitle().toStdString());
            if (auto *summary = dynamic_cast<toolboxui::DediridaDida *>(sub->widget())) {
                EXPECT_EQ(summary->settings().axs.keys(), (QStringList{"ax0", "ax1", "ax2"}));
                EXPECT_EQ(summary->settings().axesItem("ax0").elements.keys(), QStringList{"sc0"});
                EXPECT_EQ(summary->info.value("itemname").toString(), "summary");
            } else if (auto *stat = dynamic_cast<chart::Fig2DCoreSNS *>(sub->widget())) {
                ASSERT_TRUE(stat->fig());
                EXPECT_FALSE(stat->fig()->axes().empty());
                EXPECT_EQ(stat->document()->record(chartdoc::StatRecord::Figure).value("facecolor").toString(),
                          "#ffeeddff");
                EXPECT_EQ(stat->info.value("itemname").toString(), "stat");
                EXPECT_EQ(&stat->info, &stat->document()->info) << "the window is a view of the document";
            } else if (auto *chart = dynamic_cast<chart::Fig2DCore *>(sub->widget())) {
                const auto curve = curveOf(chart);
                ASSERT_TRUE(curve);
                EXPECT_EQ(curve->line()->xdata().size(), 300u);
                EXPECT_EQ(curve->plotparm().value("linecolor").toString(), "#ff0000ff");
                EXPECT_EQ(chart->info.value("itemname").toString(), "renamed");
            } else {
                ADD_FAILURE() << "not a figure window";
            }
        }
    };
    const QString second = dir.filePath("second.tvn");
    {
        WiredWindow w;
        w.loadproject(QVariant(first));
        ASSERT_TRUE(w.project.loadFailures.isEmpty()) << w.project.loadFailures.join("\n").toStdString();
        const auto &figures = w.projecttree->project.at("Folder1").at("Figure");
        ASSERT_EQ(figures.size(), 3);
        // Folder2 was read last and has no figure: nothing has a sub-window
        EXPECT_TRUE(w.mdiMain->subWindowList().isEmpty());
        EXPECT_EQ(w.windows.pendingCount(), 3);
        // renamed, saved, exported as figure files and as images, handed to the console, all from
        // the documents
        w.projecttree->updateviewfolder(QStringLiteral("Folder1"), QStringLiteral("Figure"));
        ASSERT_TRUE(w.projecttree->setData(w.projecttree->index(0, 1), QStringLiteral("renamed"), Qt::EditRole));
        ASSERT_TRUE(w.projecttree->saveproject(second).first);
        for (const QString &name : figureNames) {
            w.projecttree->exportonefig(name, Dict{{"path", dir.path()}, {"format", ".tvnfig"}}, false);
            w.projecttree->exportonefig(name, Dict{{"path", dir.path()}, {"format", ".png"}, {"dpi", 50}}, false);
            plot::Figure *handed = w.loadfigtoip(QStringLiteral("Folder1,Figure,%1").arg(name));
            ASSERT_TRUE(handed) << name.toStdString();
            EXPECT_FALSE(handed->axes().empty()) << name.toStdString();
        }
        EXPECT_TRUE(w.mdiMain->subWindowList().isEmpty()) << "no figure window was made";
        // the Data node of the folder shows no figure, its folder node does
        w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Data"));
        EXPECT_TRUE(w.mdiMain->subWindowList().isEmpty());
        w.projects().selectTreeNode(QStringLiteral("Folder1"));
        expectShown(w, figureNames);
        for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
            EXPECT_FALSE(sub->isHidden()) << sub->windowTitle().toStdString();
        EXPECT_EQ(chartWindows(w)[0]->info.value("rootitem").toString(), "Folder1");
        // from then on they are windows as any other: hidden with their folder
        w.projects().selectTreeNode(QStringLiteral("Folder2"));
        for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
            EXPECT_TRUE(sub->isHidden()) << sub->windowTitle().toStdString();
        EXPECT_EQ(w.windows.pendingCount(), 0);
    }
    for (const QString &name : figureNames) {
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name + ".tvnfig"))) << name.toStdString();
        EXPECT_FALSE(QImage(dir.filePath(name + ".png")).isNull()) << name.toStdString();
    }
    QStringList paths{second};
    for (const QString &name : figureNames)
        paths << dir.filePath(name + ".tvnfig");
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        WiredWindow w;
        // the renamed item went to the end of its kind
        QStringList names{"stat", "summary", "renamed"};
        if (path.endsWith(".tvn")) {
            w.loadproject(QVariant(path));
            EXPECT_TRUE(w.mdiMain->subWindowList().empty());
            w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
        } else {
            // a figure file read into the folder in view shows at once
            ASSERT_TRUE(w.importTVNfigPaths({path}).isEmpty());
            names = QStringList{QFileInfo(path).completeBaseName()};
        }
        EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys(), names);
        expectShown(w, names);
    }
    // a folder deleted while its figures wait for their windows leaves nothing pending
    WiredWindow w;
    w.loadproject(QVariant(second));
    ASSERT_EQ(w.windows.pendingCount(), 3);
    w.projecttree->deletefolder(QStringLiteral("Folder1"));
    EXPECT_EQ(w.windows.pendingCount(), 0);
    EXPECT_TRUE(w.mdiMain->subWindowList().isEmpty());
}

namespace {

// Files the chart `figtype` of `input`, built with every start question left unanswered, as the
// figure `name` of the folder in view.
void fileChart(Tarvena &w, const QString &figtype, const chartdoc::PlotInput &input, const QString &name)
{
    auto doc = std::make_shared<chartdoc::FigureDocument>();
    chartdoc::NoAnswers prompter;
    chartdoc::buildChart(*doc, figtype, input, prompter);
    auto record = std::make_shared<project::FigureRecord>();
    record->content = chart::documentContent(doc);
    record->figtype = doc->tag.value("figtype").toString();
    w.projecttree->addFigureItem(record, name);
}

// Files the drawn statistical figure `stat` as the figure "stat" of the folder in view.
void fileStatFigure(Tarvena &w, const std::shared_ptr<chartdoc::StatFigure> &stat)
{
    auto record = std::make_shared<project::FigureRecord>();
    record->content = chart::statContent(stat);
    record->figtype = stat->figtype();
    w.projecttree->addFigureItem(record, QStringLiteral("stat"));
}

// The line chart of the first two columns of `sheet`.
chartdoc::PlotInput lineInput(const Sheetgrid &sheet)
{
    chartdoc::PlotData plot;
    plot.set("X", {sheet.getcolitem(sheet.columns().at(0), true, false)});
    plot.set("Y", {sheet.getcolitem(sheet.columns().at(1), true, false)});
    return chartdoc::PlotInput{plot, {}};
}

// A project of two folders: Folder1 holds a line chart, a statistical figure and "broken"; Folder2,
// read last, a line chart of its own.
void writeTwoFolderProject(const QString &path)
{
    WiredWindow w;
    const auto book = sheetBook(300);
    const Sheetgrid &data = *book->at("Sheet1");
    const auto column = [&](int c) { return data.getcolitem(data.columns().at(c), true, false); };
    w.projecttree->updateviewfolder(QStringLiteral("Folder1"), QStringLiteral("Figure"));
    fileChart(w, "Curvechart1ax", lineInput(data), "line");
    auto stat = std::make_shared<chartdoc::StatFigure>("SNS_regplot");
    stat->drawRegression({column(0)}, {column(1)});
    fileStatFigure(w, stat);
    fileChart(w, "Curvechart1ax", lineInput(data), "broken");
    w.projecttree->addfolder();
    w.projecttree->updateviewfolder(QStringLiteral("Folder2"), QStringLiteral("Figure"));
    fileChart(w, "Curvechart1ax", lineInput(data), "last");
    ASSERT_TRUE(w.projecttree->saveproject(path).first);
}

// Every figure of a project as drawn, by folder and name (exported as images from the item).
std::map<QString, QImage> drawnFigures(Tarvena &w, const QString &dir)
{
    std::map<QString, QImage> drawn;
    for (const QString folder : {"Folder1", "Folder2"}) {
        w.projects().selectTreeNode(folder, QStringLiteral("Figure"));
        for (const QString &name : w.projecttree->project.at(folder).at("Figure").keys()) {
            w.projecttree->exportonefig(name, Dict{{"path", dir}, {"format", ".png"}, {"dpi", 40}}, false);
            drawn[folder + "/" + name] = QImage(QDir(dir).filePath(name + ".png"));
            QFile::remove(QDir(dir).filePath(name + ".png"));
        }
    }
    return drawn;
}

}  // namespace

// Opening a project fills the tree and the item table before any figure is built; a figure is
// built when it is shown (the folder read last at the end of the open), and one that cannot be
// built is told and kept as stored, so a save writes every figure back whole, shown or not.
TEST(ProjectFigures, AProjectOpensItsTreeBeforeBuildingAFigure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.tvn");
    writeTwoFolderProject(path);
    std::map<QString, QImage> original;
    {
        WiredWindow w;
        w.loadproject(QVariant(path));
        original = drawnFigures(w, dir.path());
    }
    ASSERT_EQ(original.size(), 4u);

    struct Build {
        QString name;
        QStringList folders;     // the tree's folder nodes then
        QStringList folderOne;   // Folder1's items then
        QStringList tableShows;  // the item table's names then
    };
    // the readers of the window's kinds, each build seen and "broken" failing as a damaged one does
    const auto countBuilds = [](Tarvena &w, std::vector<Build> &builds) {
        for (auto it = w.windows.storedFigures.begin(); it != w.windows.storedFigures.end(); ++it)
            it.value() = [&w, &builds, read = it.value()](const h5::Group &group, const Dict &info) {
                Build b{info.value("itemname").toString(), w.treeRoot.keys(), {}, {}};
                b.folders.sort();
                if (w.projecttree->project.contains("Folder1"))
                    b.folderOne = w.projecttree->project.at("Folder1").at("Figure").keys();
                for (const QVariantList &row : w.projecttree->viewitem)
                    b.tableShows << row.at(0).toString();
                builds.push_back(b);
                if (b.name == "broken")
                    throw FormatError("the axes ax0 of the figure are damaged");
                return read(group, info);
            };
    };
    const auto namesOf = [](const std::vector<Build> &builds) {
        QStringList names;
        for (const Build &b : builds)
            names << b.name;
        return names;
    };
    const QString neverShown = dir.filePath("never-shown.tvn"), shown = dir.filePath("shown.tvn");
    {
        WiredWindow w;
        std::vector<Build> builds;
        countBuilds(w, builds);
        w.loadproject(QVariant(path));
        ASSERT_TRUE(w.project.loadFailures.isEmpty()) << w.project.loadFailures.join("\n").toStdString();
        // only the folder in view was built, after every folder and item was filed
        ASSERT_EQ(namesOf(builds), QStringList{"last"});
        EXPECT_EQ(builds[0].folders, (QStringList{"Folder1", "Folder2"}));
        EXPECT_EQ(builds[0].folderOne, (QStringList{"line", "stat", "broken"}));
        EXPECT_EQ(w.mdiMain->subWindowList().size(), 1);
        // saved with Folder1 never shown: nothing of it is built
        ASSERT_TRUE(w.projecttree->saveproject(neverShown).first);
        EXPECT_EQ(namesOf(builds), QStringList{"last"});

        // showing Folder1 builds its figures, the item table already listing them; the one that
        // cannot be built is told once and stays an item
        w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
        ASSERT_EQ(namesOf(builds), (QStringList{"last", "line", "stat", "broken"}));
        for (std::size_t i = 1; i < builds.size(); ++i)
            EXPECT_EQ(builds[i].tableShows, (QStringList{"line", "stat", "broken"})) << builds[i].name.toStdString();
        ASSERT_EQ(w.dialogs->texts.size(), 1) << w.dialogs->texts.join("\n").toStdString();
        EXPECT_TRUE(w.dialogs->texts[0].startsWith(
            "These figures cannot be drawn; each keeps what was stored and is saved with the project:\n"));
        EXPECT_TRUE(w.dialogs->texts[0].contains(
            "folder Folder1, figures: figure 'broken' cannot be drawn: the axes ax0 of the figure are damaged"))
            << w.dialogs->texts[0].toStdString();
        EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys(), (QStringList{"line", "stat", "broken"}));
        EXPECT_EQ(w.mdiMain->subWindowList().size(), 3) << "last, line and stat have their windows";
        // opened from the item table it says so again (here in the Chinese interface, where the
        // notice has no catalogue entries and reads the same), without building it again
        QTranslator zh;
        ASSERT_TRUE(config::translationpack::install(zh));
        w.tableWidget_PE->selectRow(2);
        w.alldatatableEntrance();
        config::translationpack::remove(zh);
        ASSERT_EQ(w.dialogs->texts.size(), 2);
        EXPECT_EQ(w.dialogs->texts[1],
                  "These figures cannot be drawn; each keeps what was stored and is saved with the project:\n"
                  "folder Folder1, figures: figure 'broken' cannot be drawn: the axes ax0 of the figure are "
                  "damaged");
        EXPECT_EQ(builds.size(), 4u);
        // the console and an export need the figure: told by their own errors, and nothing made
        EXPECT_THROW(w.loadfigtoip(QStringLiteral("Folder1,Figure,broken")), Error);
        ASSERT_TRUE(w.projecttree->saveproject(shown).first);
    }
    // both saves hold every figure whole: with the readers as they are, each draws as at first
    for (const QString &saved : {neverShown, shown}) {
        SCOPED_TRACE(saved.toStdString());
        WiredWindow w;
        w.loadproject(QVariant(saved));
        ASSERT_TRUE(w.project.loadFailures.isEmpty()) << w.project.loadFailures.join("\n").toStdString();
        const std::map<QString, QImage> drawn = drawnFigures(w, dir.path());
        ASSERT_EQ(drawn.size(), original.size());
        for (const auto &[name, image] : original) {
            ASSERT_TRUE(drawn.contains(name)) << name.toStdString();
            EXPECT_FALSE(image.isNull()) << name.toStdString();
            EXPECT_EQ(drawn.at(name), image) << name.toStdString();
        }
    }
}

namespace {

// A project whose Folder1 holds a density scatter, a violin chart and a statistical violin over
// 3000 rows; Folder2, read last, a small line chart.
void writeHeavyFolderProject(const QString &path)
{
    WiredWindow w;
    const auto book = sheetBook(3000);
    const auto sheet = book->at("Sheet1");
    w.projecttree->updateviewfolder(QStringLiteral("Folder1"), QStringLiteral("Figure"));
    fileChart(w, "Scatteringkde", lineInput(*sheet), "dots");
    fileChart(w, "Violin", chartdoc::PlotInput{{}, {}, sheet}, "violin");
    auto stat = std::make_shared<chartdoc::StatFigure>("SNS_Violin");
    stat->draw(*sheet, chartdoc::statDefaultSettings("SNS_Violin"));
    fileStatFigure(w, stat);
    w.projecttree->addfolder();
    w.projecttree->updateviewfolder(QStringLiteral("Folder2"), QStringLiteral("Figure"));
    fileChart(w, "Curvechart1ax", lineInput(*sheet), "last");
    ASSERT_TRUE(w.projecttree->saveproject(path).first);
}

// Two stored groups hold the same: the same attributes with the same values, the same children,
// and arrays of the same type, shape and bytes (variable-length ones by shape). A figure's item
// record ("charttypes") is written as the item is now: the same entries, and where it is filed.
void expectSameGroup(const h5::Group &a, const h5::Group &b, const QString &path)
{
    SCOPED_TRACE(path.toStdString());
    QStringList namesA = h5::attributeNames(a.id()), namesB = h5::attributeNames(b.id());
    namesA.sort();
    namesB.sort();
    EXPECT_EQ(namesA, namesB);
    for (const QString &name : namesA) {
        if (!h5::hasAttribute(b.id(), name))
            continue;
        const QVariant va = h5::toVariant(h5::readAttribute(a.id(), name)),
                       vb = h5::toVariant(h5::readAttribute(b.id(), name));
        if (name != QLatin1String("charttypes")) {
            EXPECT_EQ(va, vb) << name.toStdString();
            continue;
        }
        const Dict ra = va.value<Dict>(), rb = vb.value<Dict>();
        for (auto it = ra.begin(); it != ra.end(); ++it)
            EXPECT_EQ(rb.value(it.key()), it.value()) << "charttypes " << it.key().toStdString();
        EXPECT_EQ(rb.value("rootitem").toString(), "Folder1");
    }
    ASSERT_EQ(a.children(), b.children());
    for (const QString &child : a.children()) {
        if (a.isGroup(child)) {
            ASSERT_TRUE(b.isGroup(child)) << child.toStdString();
            expectSameGroup(a.openGroup(child), b.openGroup(child), path + "/" + child);
            continue;
        }
        const h5::Handle da = a.openDataset(child), db = b.openDataset(child);
        EXPECT_EQ(h5::datasetDims(da.id()), h5::datasetDims(db.id())) << child.toStdString();
        const h5::Handle ta(H5Dget_type(da.id())), tb(H5Dget_type(db.id()));
        ASSERT_GT(H5Tequal(ta.id(), tb.id()), 0) << child.toStdString();
        if (H5Tdetect_class(ta.id(), H5T_VLEN) > 0 || H5Tis_variable_str(ta.id()) > 0)
            continue;
        const auto bytes = [](const h5::Handle &set, const h5::Handle &type) {
            const h5::Handle space(H5Dget_space(set.id()));
            QByteArray out(qsizetype(H5Sget_simple_extent_npoints(space.id())) * qsizetype(H5Tget_size(type.id())),
                           '\0');
            H5Dread(set.id(), type.id(), H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data());
            return out;
        };
        EXPECT_EQ(bytes(da, ta), bytes(db, tb)) << child.toStdString();
    }
}

}  // namespace

// Showing a reopened folder of large figures builds them as one drawing job: the event loop turns
// under a progress dialog whose Cancel (here clicked in English and in Chinese) leaves every figure
// as it was stored, with its item and no window, and no message; a save then writes each back
// unchanged, and the next show builds them, drawn as a build on the GUI thread draws them.
TEST(ProjectFigures, ShowingAFolderOfLargeFiguresCanBeCancelled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("heavy.tvn");
    writeHeavyFolderProject(path);
    const QStringList names{"dots", "violin", "stat"};
    const auto exported = [&](Tarvena &w) {
        std::map<QString, QImage> drawn;
        w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
        for (const QString &name : names) {
            w.projecttree->exportonefig(name, Dict{{"path", dir.path()}, {"format", ".png"}, {"dpi", 40}}, false);
            drawn[name] = QImage(dir.filePath(name + ".png"));
            QFile::remove(dir.filePath(name + ".png"));
        }
        return drawn;
    };
    std::map<QString, QImage> inline_;
    {
        // under the job threshold the figures are built on the GUI thread
        WiredWindow w;
        w.loadproject(QVariant(path));
        w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
        ASSERT_EQ(w.mdiMain->subWindowList().size(), 4);
        inline_ = exported(w);
    }

    WiredWindow w;
    w.resize(1200, 800);
    w.show();
    // hidden again before it goes, so its charts close without asking
    const auto hide = qScopeGuard([&] { w.hide(); });
    w.loadproject(QVariant(path));
    ASSERT_TRUE(w.project.loadFailures.isEmpty()) << w.project.loadFailures.join("\n").toStdString();
    ASSERT_EQ(w.windows.pendingCount(), 3);
    const std::size_t threshold = chart::drawJobThreshold();
    chart::setDrawJobThreshold(1000);
    std::atomic<int> jobs{0};
    chart::setDrawJobStepForTests([&jobs] {
        ++jobs;
        for (int i = 0; i < 2000 && !tvn::cancelRequested(); ++i)
            QThread::msleep(10);
    });
    // the user clicks the folder in the tree
    const auto clickFolder = [&](const QString &folder) {
        QTreeWidgetItem *item = w.treeRoot[folder].id;
        w.treeWidget_PE->scrollToItem(item);
        QTest::mouseClick(w.treeWidget_PE->viewport(), Qt::LeftButton, {},
                          w.treeWidget_PE->visualItemRect(item).center());
    };
    using Seen = tvn::testing::SeenProgress;
    const auto cancelShow = [&] {
        Seen seen;
        {
            tvn::testing::ProgressCanceller canceller;
            clickFolder(QStringLiteral("Folder1"));
            EXPECT_FALSE(canceller.waiting()) << "the folder was shown without its progress";
            seen = canceller.seen();
        }
        // nothing of Folder1 was made, every item is there, nothing to click away
        EXPECT_EQ(w.mdiMain->subWindowList().size(), 1);
        EXPECT_EQ(w.windows.pendingCount(), 3);
        EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys(), names);
        EXPECT_TRUE(w.dialogs->texts.isEmpty()) << w.dialogs->texts.join("\n").toStdString();
        EXPECT_FALSE(QApplication::activeModalWidget());
        clickFolder(QStringLiteral("Folder2"));
        return seen;
    };
    const Seen english = cancelShow();
    EXPECT_GT(english.ticks, 1) << "the event loop stood still while the figures were built";
    EXPECT_EQ(english.title, "Drawing");
    EXPECT_TRUE(english.label.startsWith("Drawing the chart of ")) << english.label.toStdString();
    EXPECT_EQ(english.button, "Cancel");
    QTranslator zh;
    ASSERT_TRUE(config::translationpack::install(zh));
    const Seen chinese = cancelShow();
    config::translationpack::remove(zh);
    EXPECT_EQ(chinese.title, "Drawing");
    EXPECT_TRUE(chinese.label.startsWith("Drawing the chart of ")) << chinese.label.toStdString();
    EXPECT_EQ(chinese.button, "Cancel");
    EXPECT_EQ(jobs.load(), 2) << "one job for the folder's three figures, each time";

    // saved now, each figure is written back as it was stored
    const QString saved = dir.filePath("saved.tvn");
    ASSERT_TRUE(w.projecttree->saveproject(saved).first);
    {
        const QString before = folderFigures(path, "Folder1", dir.filePath("before")),
                      after = folderFigures(saved, "Folder1", dir.filePath("after"));
        const h5::File a = h5::File::openRead(before), b = h5::File::openRead(after);
        for (const QString &name : names)
            expectSameGroup(a.root().openGroup(name), b.root().openGroup(name), name);
    }

    // shown again, the job builds them
    chart::setDrawJobStepForTests([&jobs] { ++jobs; });
    clickFolder(QStringLiteral("Folder1"));
    chart::setDrawJobStepForTests(nullptr);
    chart::setDrawJobThreshold(threshold);
    EXPECT_EQ(jobs.load(), 3);
    EXPECT_EQ(w.windows.pendingCount(), 0);
    EXPECT_EQ(w.mdiMain->subWindowList().size(), 4);
    EXPECT_TRUE(w.dialogs->texts.isEmpty()) << w.dialogs->texts.join("\n").toStdString();
    const std::map<QString, QImage> built = exported(w);
    for (const QString &name : names) {
        ASSERT_FALSE(built.at(name).isNull()) << name.toStdString();
        EXPECT_EQ(built.at(name), inline_.at(name)) << name.toStdString();
    }
}

// A figure whose building fails in the job (its group was read) is told when its folder is shown,
// keeps its item and is saved back as stored; the others of the folder get their windows.
TEST(ProjectFigures, AFigureWhoseBuildingFailsInTheJobIsToldAndKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.tvn"), saved = dir.filePath("saved.tvn");
    writeTwoFolderProject(path);
    const std::size_t threshold = chart::drawJobThreshold();
    chart::setDrawJobThreshold(100);
    std::atomic<int> jobs{0};
    chart::setDrawJobStepForTests([&jobs] { ++jobs; });
    {
        WiredWindow w;
        for (auto it = w.windows.storedFigures.begin(); it != w.windows.storedFigures.end(); ++it)
            it.value() = [read = it.value()](const h5::Group &group, const Dict &info) {
                windowkinds::StoredFigureBuild build = read(group, info);
                if (info.value("itemname").toString() != "broken")
                    return build;
                return windowkinds::StoredFigureBuild(
                    []() -> windowkinds::StoredFigure { throw ValueError("the figure's elements cannot be drawn"); });
            };
        w.loadproject(QVariant(path));
        const int before = jobs.load();
        w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
        EXPECT_EQ(jobs.load(), before + 1) << "the folder is built as one job";
        ASSERT_EQ(w.dialogs->texts.size(), 1) << w.dialogs->texts.join("\n").toStdString();
        EXPECT_TRUE(
            w.dialogs->texts[0].contains("figure 'broken' cannot be drawn: the figure's elements cannot be drawn"))
            << w.dialogs->texts[0].toStdString();
        EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys(), (QStringList{"line", "stat", "broken"}));
        EXPECT_EQ(w.mdiMain->subWindowList().size(), 3) << "last, line and stat have their windows";
        ASSERT_TRUE(w.projecttree->saveproject(saved).first);
    }
    chart::setDrawJobStepForTests(nullptr);
    chart::setDrawJobThreshold(threshold);
    const h5::File a = h5::File::openRead(folderFigures(path, "Folder1", dir.filePath("before"))),
                   b = h5::File::openRead(folderFigures(saved, "Folder1", dir.filePath("after")));
    expectSameGroup(a.root().openGroup("broken"), b.root().openGroup("broken"), "broken");
}

namespace {

// Projects a damaged or foreign writer left, kept as files: Folder1 holds the damage, Folder2 (read
// last, so shown at the open) one line chart "last".
struct DamagedFigures {
    const char *file;
    QStringList figures;  // Folder1's figures once opened
    QStringList atOpen;   // what the open's notice says (none: it loads whole)
    QStringList shown;    // what showing Folder1 says (none: nothing)
    QStringList kept;     // element groups of Folder1 written back as stored
};

const DamagedFigures kDamaged[] = {
    // five figure groups, the list naming f1, f2, f4, f5
    {"figures_unlisted.tvn",
     {"f1", "f2", "f4", "f5", "f3"},
     {"folder Folder1, figures: figure 'f3' is stored but not in the figure list; it is read after the listed "
      "ones"},
     {},
     {}},
    // "alpha"'s item record is a text, not a record
    {"figure_damaged_name.tvn",
     {"alpha", "beta"},
     {"folder Folder1, figures: figure 'alpha': its item record (charttypes) is damaged (it holds QString, not a "
      "record); it keeps the name of its group"},
     {},
     {}},
    // the figure list is the text "none"
    {"figurelist_damaged.tvn",
     {"one", "two"},
     {"folder Folder1, figures: the figure list is damaged (it holds QString, not a list of names); the figures "
      "are read from their groups"},
     {},
     {}},
    // "parts": ax0 holds line0, line1 of a kind no build has ("Hologram"), line2 without its kind,
    // line3 whose element record ("artistinfo") is a text, line4 whose look no line can take
    {"figure_unreadable_elements.tvn",
     {"parts"},
     {},
     {"folder Folder1, figures: figure 'parts', axes 'ax0', element 'line1' is kept as stored: this build has no "
      "element of kind 'Hologram'",
      "folder Folder1, figures: figure 'parts', axes 'ax0', element 'line2' is kept as stored: no attribute "
      "'artisttype'",
      "folder Folder1, figures: figure 'parts', axes 'ax0', element 'line3' is kept as stored: artistinfo must be a "
      "dictionary, not str",
      "folder Folder1, figures: figure 'parts', axes 'ax0', element 'line4' is kept as stored: 'wobbly' is not a "
      "valid value for ls; supported values are '-', '--', '-.', ':', 'None', ' ', '', 'solid', 'dashed', "
      "'dashdot', 'dotted'"},
     {"parts/ax0/line1", "parts/ax0/line2", "parts/ax0/line3", "parts/ax0/line4"}},
};

// How an open that lost nothing names what it could not read as it should.
const QString kKeptAtOpen = "Project Load success!\nNothing of these is lost: each is read or kept as stored, and "
                            "saved with the project:\n";

// The figure names and the element names of each axes of Folder1's figure file in a project.
QStringList storedNames(const QString &project, const QString &dir)
{
    const h5::File f = h5::File::openRead(folderFigures(project, "Folder1", dir));
    QStringList out;
    for (const QVariant &name : h5::toVariant(h5::readAttribute(f.root().id(), "figurelist")).toList()) {
        const h5::Group fig = f.root().openGroup(name.toString());
        out << name.toString() + ":" +
                   h5::toVariant(h5::readAttribute(fig.id(), "charttypes")).value<Dict>().value("itemname").toString();
        for (const QVariant &ax : h5::toVariant(h5::readAttribute(fig.id(), "axeslist")).toList()) {
            QStringList elements;
            for (const QVariant &e :
                 h5::toVariant(h5::readAttribute(fig.openGroup(ax.toString()).id(), "artistlist")).toList())
                elements << e.toString();
            out << "  " + ax.toString() + ": " + elements.join(", ");
        }
    }
    return out;
}

}  // namespace

// A figure folder the list leaves a figure out of, one whose figure list or item record is damaged,
// one whose elements cannot be read: each figure opens under its own name and the open says what
// was wrong, in one notice; an element that cannot be read is told where its figure's window is
// made and kept as stored. Saved with Folder1 never shown and after showing it, the project holds
// every figure and element, and reopens with nothing more to say of the list or the records.
TEST(ProjectFigures, FiguresAndElementsAFileHoldsSurviveOpenAndSave)
{
    for (const DamagedFigures &c : kDamaged) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        const QString fixture = QStringLiteral(TVN_TEST_DATA_DIR "/") + c.file;
        const QString neverShown = dir.filePath("never-shown.tvn"), shown = dir.filePath("shown.tvn");
        QStringList expectedNames;
        {
            WiredWindow w;
            w.loadproject(QVariant(fixture));
            EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys(), c.figures);
            // nothing was lost: the project keeps its file, and its one notice names what is kept
            EXPECT_EQ(w.statusbar->currentMessage(), "Project Load success!");
            EXPECT_TRUE(w.project.isnamed);
            if (c.atOpen.isEmpty()) {
                EXPECT_TRUE(w.dialogs->texts.isEmpty()) << w.dialogs->texts.join("\n").toStdString();
            } else {
                ASSERT_EQ(w.dialogs->texts.size(), 1) << w.dialogs->texts.join("\n").toStdString();
                EXPECT_EQ(w.dialogs->texts[0].toStdString(), (kKeptAtOpen + c.atOpen.join("\n")).toStdString());
            }
            ASSERT_TRUE(w.projecttree->saveproject(neverShown).first);
            expectedNames = storedNames(neverShown, dir.filePath("a"));

            w.dialogs->texts.clear();
            w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
            EXPECT_EQ(w.mdiMain->subWindowList().size(), 1 + c.figures.size()) << "every figure has its window";
            if (c.shown.isEmpty()) {
                EXPECT_TRUE(w.dialogs->texts.isEmpty()) << w.dialogs->texts.join("\n").toStdString();
            } else {
                // one information box, where the figure's window is made
                ASSERT_EQ(w.dialogs->texts.size(), 1) << w.dialogs->texts.join("\n").toStdString();
                EXPECT_EQ(w.dialogs->titles, QStringList{"Notice"});
                EXPECT_EQ(w.dialogs->texts[0].toStdString(),
                          ("These figures were read in part; each line names the part and says whether it is kept as "
                           "stored (and saved with the project) or left out:\n" +
                           c.shown.join("\n"))
                              .toStdString());
            }
            ASSERT_TRUE(w.projecttree->saveproject(shown).first);
            w.projecttree->deletefolder(QStringLiteral("Folder2"));
            ASSERT_TRUE(w.projecttree->saveproject(dir.filePath("alone.tvn")).first);
        }
        if (!c.shown.isEmpty()) {
            // Folder1 read last is shown at the open: what its figures were read without is in
            // the open's one notice
            WiredWindow w;
            w.loadproject(QVariant(dir.filePath("alone.tvn")));
            EXPECT_EQ(w.statusbar->currentMessage(), "Project Load success!");
            ASSERT_EQ(w.dialogs->texts.size(), 1) << w.dialogs->texts.join("\n").toStdString();
            EXPECT_EQ(w.dialogs->texts[0].toStdString(), (kKeptAtOpen + c.shown.join("\n")).toStdString());
        }
        // the list names every figure, each record its own figure, every axes all its elements
        QStringList want;
        for (const QString &name : c.figures)
            want << name + ":" + name;
        QStringList figuresOnly = expectedNames.filter(QRegularExpression("^[^ ]"));
        EXPECT_EQ(figuresOnly, want);
        if (!c.kept.isEmpty()) {
            EXPECT_TRUE(expectedNames.contains("  ax0: line0, line1, line2, line3, line4"))
                << expectedNames.join("\n").toStdString();
        }
        for (const QString &saved : {neverShown, shown}) {
            SCOPED_TRACE(saved.toStdString());
            EXPECT_EQ(storedNames(saved, dir.filePath("b")), expectedNames);
            // what this build cannot read is written back as the file held it
            const h5::File before = h5::File::openRead(folderFigures(fixture, "Folder1", dir.filePath("c"))),
                           after = h5::File::openRead(folderFigures(saved, "Folder1", dir.filePath("d")));
            for (const QString &path : c.kept)
                expectSameGroup(groupAt(before.root(), path), groupAt(after.root(), path), path);
            // reopened, the list and the records say nothing more
            WiredWindow w;
            w.loadproject(QVariant(saved));
            EXPECT_TRUE(w.project.loadFailures.isEmpty()) << w.project.loadFailures.join("\n").toStdString();
            EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys(), c.figures);
            w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
            EXPECT_EQ(w.dialogs->texts.size(), c.shown.isEmpty() ? 0 : 1) << w.dialogs->texts.join("\n").toStdString();
        }
    }
}

namespace {

// A project as a user makes it: a sheet of 200 rows and the line chart of its two columns, whose
// figure record the user set to 20 x 10 inches on #ffeeddff, saved from the File menu. With
// `second`, a second folder with a sheet of its own is read after it, so that the chart's folder
// is not shown at the open.
void writeUserProject(const QString &path, bool second)
{
    WiredWindow w;
    QMdiSubWindow *sheetSub = openNewSheet(w, 200);
    ASSERT_TRUE(sheetSub);
    plotBothColumns(w, sheetSub);
    ASSERT_EQ(chartWindows(w).size(), 1u);
    chartdoc::FigureDocument &doc = chartWindows(w)[0]->document();
    Dict record = doc.record(chartdoc::RecordTarget::figure());
    record.insert("figsize", QVariantList{20.0, 10.0});
    record.insert("facecolor", "#ffeeddff");
    ASSERT_TRUE(doc.setRecord(chartdoc::RecordTarget::figure(), record));
    if (second)
        addSecondFolder(w);
    w.dialogs->savePath = path;
    w.actionContainer["actionSave"]->trigger();
    ASSERT_TRUE(QFileInfo::exists(path));
}

// Opens the saved user's project `project` in `w`: it loads whole, its sheet with all 200 rows.
void openWithSheetWhole(Tarvena &w, const QString &project)
{
    w.loadproject(QVariant(project));
    EXPECT_EQ(w.statusbar->currentMessage(), "Project Load success!");
    const auto book = w.projecttree->getitem({"Folder1", "Table", "tb"}).workbook();
    ASSERT_TRUE(book);
    EXPECT_EQ(book->at("Sheet1")->rowcount(), 200);
}

// The user's project of writeUserProject in `dir` (its chart's folder shown at the open or not),
// its folder's figure file taken out, and the name of the figure it holds.
struct UserFigure {
    QString project, figures, fig;
};
UserFigure userFigure(const QTemporaryDir &dir, bool shown)
{
    UserFigure u;
    u.project = dir.filePath(shown ? "shown.tvn" : "unshown.tvn");
    writeUserProject(u.project, !shown);
    u.figures = folderFigures(u.project, "Folder1", dir.filePath("x"));
    const h5::File f = h5::File::openRead(u.figures);
    u.fig = f.root().children().at(0);
    return u;
}

// The stored bytes of the attribute `name` of the group at `path`, whatever its type; empty when
// the group or attribute cannot be read.
QByteArray rawAttribute(const QString &file, const QString &path, const char *name)
{
    try {
        const h5::File f = h5::File::openRead(file);
        const h5::Handle group(H5Gopen2(f.root().id(), path.toUtf8().constData(), H5P_DEFAULT));
        const h5::Handle attr(H5Aopen(group.id(), name, H5P_DEFAULT));
        const h5::Handle type(H5Aget_type(attr.id()));
        QByteArray bytes(qsizetype(H5Tget_size(type.id())), '\0');
        if (!group.valid() || !attr.valid() || H5Aread(attr.id(), type.id(), bytes.data()) < 0) {
            H5Eclear2(H5E_DEFAULT);
            return {};
        }
        return bytes;
    } catch (const std::exception &) {
        return {};
    }
}

// What a user's project makes of a damaged figure file: `figures` put into the project `user` as
// Folder1's (or as its part `member`), opened, saved in place and then under a new name.
struct DamagedRun {
    QString openStatus, openNotice;
    QStringList questions;  // asked before a save
    bool savedInPlace = false, savedAs = false;
    QString saved;  // the file of the last save that succeeded
};

DamagedRun openAndSave(const QString &user, const QByteArray &figures, const QString &scratch,
                       const QString &member = "Figure.tvnfigz")
{
    DamagedRun run;
    const QString damaged = QDir(scratch).filePath("damaged.tvn"), renamed = QDir(scratch).filePath("renamed.tvn");
    QFile::remove(renamed);
    withFigureFile(user, figures, damaged, scratch, member);
    WiredWindow w;
    w.loadproject(QVariant(damaged));
    run.openStatus = w.statusbar->currentMessage();
    run.openNotice = w.dialogs->texts.join("\n");
    const QByteArray before = bytesOf(damaged);
    w.dialogs->texts.clear();
    w.dialogs->savePath = damaged;
    w.actionContainer["actionSave"]->trigger();
    run.savedInPlace = w.statusbar->currentMessage() == "Project saving finished";
    if (!run.savedInPlace) {
        EXPECT_EQ(bytesOf(damaged), before) << "a save that failed wrote over the file";
    }
    const QStringList inPlace = w.dialogs->texts;
    w.dialogs->texts.clear();
    w.dialogs->savePath = renamed;
    w.actionContainer["actionSaveas"]->trigger();
    run.savedAs = w.statusbar->currentMessage() == "Project saving finished";
    for (const QString &text : inPlace + w.dialogs->texts)
        if (text.contains("would not be saved"))
            run.questions << text;
    run.saved = run.savedAs ? renamed : run.savedInPlace ? damaged : QString();
    return run;
}

}  // namespace

// A figure whose axes group the store library can no longer copy (a damaged header byte that the
// reading leaves unread) no longer blocks the save: shown at the open or not, the project saves in
// place and under a new name with nothing asked and nothing lost; the figure's stored bytes are
// written back as they were, and it reopens as it was stored.
TEST(ProjectFigures, AFigureWhoseAxesCannotBeCopiedIsSavedInItsStoredBytes)
{
    QTemporaryDir dir;
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown at the open" : "not shown");
        const auto [user, figures, fig] = userFigure(dir, shown);
        const QByteArray whole = bytesOf(figures);
        // the first bit of ax0's header whose flip the file's check lets through but a copy of
        // the group cannot take: as such files were found
        const auto [at, size] = objectRanges(figures, fig + "/ax0").front();
        QByteArray damaged;
        qint64 flipped = -1;
        for (qint64 i = at; i < at + size && damaged.isEmpty(); ++i)
            for (int bit = 0; bit < 8 && damaged.isEmpty(); ++bit) {
                QByteArray b = whole;
                b[i] = char(b[i] ^ char(1 << bit));
                writeBytes(dir.filePath("try.h5"), b);
                try {
                    const h5::File f = h5::File::openRead(dir.filePath("try.h5"));
                    h5::StoredGroup copy(f.root(), fig + "/ax0");
                } catch (const std::exception &) {
                    try {
                        h5::File::openRead(dir.filePath("try.h5"));
                        damaged = b;
                        flipped = i;
                    } catch (const std::exception &) {
                    }
                }
            }
        ASSERT_FALSE(damaged.isEmpty()) << "no such byte in ax0's header";
        // the damaged byte amid the header bytes around it
        const QByteArray header = damaged.mid(std::max(at, flipped - 24), 48);
        const DamagedRun run = openAndSave(user, damaged, dir.path());
        EXPECT_EQ(run.openStatus, "Project Load success!");
        if (shown) {
            EXPECT_TRUE(run.openNotice.contains("figure '" + fig + "' cannot be drawn"))
                << run.openNotice.toStdString();
        } else {
            EXPECT_TRUE(run.openNotice.isEmpty()) << run.openNotice.toStdString();
        }
        EXPECT_TRUE(run.savedInPlace);
        EXPECT_TRUE(run.savedAs);
        EXPECT_TRUE(run.questions.isEmpty()) << run.questions.join("\n").toStdString();
        ASSERT_FALSE(run.saved.isEmpty());
        const QString saved = folderFigures(run.saved, "Folder1", dir.filePath("y"));
        EXPECT_TRUE(bytesOf(saved).contains(header)) << "the damaged axes was not written back as stored";
        EXPECT_EQ(rawAttribute(saved, fig, "chartopts"), rawAttribute(figures, fig, "chartopts"));
        // reopened: the sheet whole, the figure there and as stored
        WiredWindow w;
        ASSERT_NO_FATAL_FAILURE(openWithSheetWhole(w, run.saved));
        EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys(), QStringList{fig});
        // told at the open, or when its folder is first shown
        w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
        EXPECT_TRUE(w.dialogs->texts.join("\n").contains("figure '" + fig + "' cannot be drawn"))
            << w.dialogs->texts.join("\n").toStdString();
    }
}

// The figure file of a user's project with one byte of its first figure's axes header changed so
// that the file check refuses the whole file, as such files were found.
QByteArray refusedFigureFile(const QString &figures, const QString &fig, const QString &scratch)
{
    const QByteArray whole = bytesOf(figures);
    const QString tried = QDir(scratch).filePath("refused.h5");
    for (const auto &[at, size] : objectRanges(figures, fig + "/ax0"))
        for (qint64 i = at; i < at + size; ++i) {
            QByteArray b = whole;
            b[i] = char(b[i] ^ char(0xff));
            writeBytes(tried, b);
            try {
                h5::File::openRead(tried);
            } catch (const std::exception &) {
                return b;
            }
        }
    return {};
}

// A figure file that the file check refuses whole costs nothing at the save: shown at the open or
// not, the open says it is kept as stored, a save in place and under a new name write it back byte
// for byte with nothing asked, and so does the folder's figure export. Once the user made a figure
// in that folder the file cannot go back as it was: the save names it and asks, No leaves the file
// as it was, and with the new figure removed again the file goes back unasked; Yes saves the new
// figure in its place.
TEST(ProjectFigures, AFigureFileTheCheckRefusesIsSavedAsStored)
{
    QTemporaryDir dir;
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown at the open" : "not shown");
        const auto [user, figures, fig] = userFigure(dir, shown);
        for (const bool inHeader : {true, false}) {
            SCOPED_TRACE(inHeader ? "a byte of the axes header" : "the file's signature");
            QByteArray damaged = refusedFigureFile(figures, fig, dir.path());
            if (!inHeader) {
                damaged = bytesOf(figures);
                damaged.replace(0, 8, QByteArray(8, '\0'));
            }
            ASSERT_FALSE(damaged.isEmpty());
            const DamagedRun r = openAndSave(user, damaged, dir.path());
            EXPECT_EQ(r.openStatus, "Project Load success!") << r.openNotice.toStdString();
            EXPECT_TRUE(r.openNotice.contains(
                "Nothing of these is lost: each is read or kept as stored, and saved with the project:\n"
                "folder Folder1: its figures (Figure.tvnfigz) could not be read; the file is kept as stored: "))
                << r.openNotice.toStdString();
            EXPECT_FALSE(r.openNotice.contains("not loaded")) << r.openNotice.toStdString();
            // named by its folder, never by the scratch file it was read from
            if (!inHeader) {
                EXPECT_TRUE(r.openNotice.contains("'Folder1/Figure.tvnfigz' is not an HDF5 file"))
                    << r.openNotice.toStdString();
            }
            EXPECT_FALSE(r.openNotice.contains(QDir::tempPath() + "/tarvena-")) << r.openNotice.toStdString();
            ASSERT_TRUE(r.savedInPlace && r.savedAs);
            EXPECT_TRUE(r.questions.isEmpty()) << r.questions.join("\n").toStdString();
            for (const QString &file : {dir.filePath("damaged.tvn"), dir.filePath("renamed.tvn")})
                EXPECT_TRUE(bytesOf(folderFigures(file, "Folder1", dir.filePath("y"))) == damaged)
                    << file.toStdString();
            {
                // the notice has no catalogue entries: it reads the same under Chinese
                QTranslator zh;
                ASSERT_TRUE(config::translationpack::install(zh));
                WiredWindow w;
                w.loadproject(QVariant(dir.filePath("renamed.tvn")));
                config::translationpack::remove(zh);
                EXPECT_TRUE(w.dialogs->texts.join("\n").contains(
                    "folder Folder1: its figures (Figure.tvnfigz) could not be read; the file is kept as stored: "))
                    << w.dialogs->texts.join("\n").toStdString();
            }

            // the user makes a figure in that folder of the saved project
            const QString path = dir.filePath("renamed.tvn");
            WiredWindow w;
            w.loadproject(QVariant(path));
            ASSERT_EQ(w.statusbar->currentMessage(), "Project Load success!");
            // the folder's figure export writes the file as stored, not an empty one
            w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
            w.dialogs->savePath = dir.filePath("exported.tvnfigz");
            w.actionContainer["actionExportFigureFolder"]->trigger();
            EXPECT_TRUE(bytesOf(dir.filePath("exported.tvnfigz")) == damaged);
            w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Table"));
            w.tableWidget_PE->selectRow(0);
            w.actionContainer["actionOpenDataTable"]->trigger();
            QMdiSubWindow *sheetSub = nullptr;
            for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
                if (dynamic_cast<sheet::Ledgerdesk *>(sub->widget()))
                    sheetSub = sub;
            ASSERT_TRUE(sheetSub);
            plotBothColumns(w, sheetSub);
            ASSERT_EQ(w.projecttree->project.at("Folder1").at("Figure").size(), 1);
            const QByteArray before = bytesOf(path);
            w.dialogs->answer = QMessageBox::No;
            w.dialogs->savePath = path;
            w.actionContainer["actionSave"]->trigger();
            ASSERT_EQ(w.dialogs->questions.size(), 1);
            EXPECT_TRUE(w.dialogs->questions[0].contains("would not be saved"));
            EXPECT_TRUE(w.dialogs->questions[0].contains("folder Folder1: the figures of its stored figure file "
                                                         "Figure.tvnfigz, which could not be read; the figures made in "
                                                         "the folder since take its place"))
                << w.dialogs->questions[0].toStdString();
            EXPECT_EQ(w.statusbar->currentMessage(), "Project not saved");
            EXPECT_TRUE(bytesOf(path) == before) << "a declined save wrote over the file";

            // the new figure removed again: the stored file goes back as it was, unasked
            const QString made = w.projecttree->project.at("Folder1").at("Figure").keys().at(0);
            w.projecttree->dropitemwithname("Folder1", "Figure", made);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            w.dialogs->questions.clear();
            w.actionContainer["actionSave"]->trigger();
            EXPECT_EQ(w.statusbar->currentMessage(), "Project saving finished");
            EXPECT_TRUE(w.dialogs->questions.isEmpty()) << w.dialogs->questions.join("\n").toStdString();
            EXPECT_TRUE(bytesOf(folderFigures(path, "Folder1", dir.filePath("y"))) == damaged);

            // made again and the question answered Yes: the new figure takes the file's place
            w.mdiMain->setActiveSubWindow(sheetSub);
            w.actionContainer["actionCurvechart"]->trigger();
            ASSERT_EQ(w.projecttree->project.at("Folder1").at("Figure").size(), 1);
            const QString second = w.projecttree->project.at("Folder1").at("Figure").keys().at(0);
            w.dialogs->answer = QMessageBox::Yes;
            w.actionContainer["actionSave"]->trigger();
            ASSERT_EQ(w.dialogs->questions.size(), 1);
            EXPECT_TRUE(w.dialogs->questions[0].contains("Figure.tvnfigz"));
            EXPECT_EQ(w.statusbar->currentMessage(), "Project saving finished");
            // the file is no longer the project's: the next save does not ask again
            w.actionContainer["actionSave"]->trigger();
            EXPECT_EQ(w.dialogs->questions.size(), 1);
            EXPECT_EQ(w.statusbar->currentMessage(), "Project saving finished");
            WiredWindow again;
            again.loadproject(QVariant(path));
            EXPECT_EQ(again.statusbar->currentMessage(), "Project Load success!");
            EXPECT_EQ(again.projecttree->project.at("Folder1").at("Figure").keys(), QStringList{second});
            EXPECT_EQ(again.projecttree->getitem({"Folder1", "Table", "tb"}).workbook()->at("Sheet1")->rowcount(), 200);
        }
    }
}

// A recording or workbook file that the file check refuses whole (its signature zeroed, or a byte
// of its superblock changed) costs nothing either: the open says it is kept as stored and reads the
// folder's other parts, saves in place and under a new name write it back byte for byte with
// nothing asked, and so does the folder's export. Once the user added an item of that kind to the
// folder the save names the file and asks: No leaves the file as it was, Yes saves the new item.
TEST(ProjectFigures, ARecordingOrWorkbookFileTheCheckRefusesIsSavedAsStored)
{
    QTemporaryDir dir;
    const QString user = dir.filePath("user.tvn");
    const auto recording = [](double first) {
        auto rec = std::make_shared<TvnSamData>();
        rec->fileinfo().insert("filename", "trace.abf");
        ChannelMap channels;
        channels.insert("Im", std::make_shared<TvnChannel>(SampleArray({first, 2.0, -3.5}), Dict{{"fs", 1000.0}}));
        rec->insert("sweep0", std::make_shared<TracestoreSweep>(channels, "sweep0"));
        return rec;
    };
    {
        // a folder with a recording and a sheet, saved from the File menu
        WiredWindow w;
        w.treeWidget_PE->setCurrentItem(w.treeRoot["Folder1"].subtree["Table"]);
        w.projecttree->addTableItem(sheetBook(200), QString("tb"));
        w.projecttree->addDataItem(recording(1.0), QString("rec"));
        w.dialogs->savePath = user;
        w.actionContainer["actionSave"]->trigger();
        ASSERT_EQ(w.statusbar->currentMessage(), "Project saving finished");
    }
    const struct {
        const char *member, *kind, *items, *file, *exportAction;
    } cases[] = {
        {"Data.tvndat", "Data", "recordings", "recording", "actionTotracestore"},
        {"Table.tvntbz", "Table", "workbooks", "workbook", "actionExportTableFolder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.member);
        const QString stored = folderFigures(user, "Folder1", dir.filePath("x"), c.member);
        const QByteArray whole = bytesOf(stored);
        QByteArray header;  // the first byte past the signature whose change the check refuses
        for (qsizetype i = 8; i < whole.size() && header.isEmpty(); ++i) {
            QByteArray b = whole;
            b[i] = char(b[i] ^ char(0xff));
            writeBytes(dir.filePath("tried.h5"), b);
            try {
                h5::File::openRead(dir.filePath("tried.h5"));
            } catch (const std::exception &) {
                header = b;
            }
        }
        ASSERT_FALSE(header.isEmpty());
        QByteArray signature = whole;
        signature.replace(0, 8, QByteArray(8, '\0'));
        for (const bool inHeader : {false, true}) {
            SCOPED_TRACE(inHeader ? "a byte of its header" : "the file's signature");
            const QByteArray &damaged = inHeader ? header : signature;
            const DamagedRun r = openAndSave(user, damaged, dir.path(), c.member);
            EXPECT_EQ(r.openStatus, "Project Load success!") << r.openNotice.toStdString();
            EXPECT_TRUE(r.openNotice.contains(
                "Nothing of these is lost: each is read or kept as stored, and saved with the project:\n" +
                QString("folder Folder1: its %1 (%2) could not be read; the file is kept as stored: ")
                    .arg(c.items, c.member)))
                << r.openNotice.toStdString();
            EXPECT_FALSE(r.openNotice.contains("not loaded")) << r.openNotice.toStdString();
            EXPECT_FALSE(r.openNotice.contains(QDir::tempPath() + "/tarvena-")) << r.openNotice.toStdString();
            ASSERT_TRUE(r.savedInPlace && r.savedAs);
            EXPECT_TRUE(r.questions.isEmpty()) << r.questions.join("\n").toStdString();
            for (const QString &file : {dir.filePath("damaged.tvn"), dir.filePath("renamed.tvn")})
                EXPECT_TRUE(bytesOf(folderFigures(file, "Folder1", dir.filePath("y"), c.member)) == damaged)
                    << file.toStdString();
        }

        // the saved project: the folder's other part whole, the refused one exported as stored
        const QString path = dir.filePath("renamed.tvn");
        WiredWindow w;
        w.loadproject(QVariant(path));
        ASSERT_EQ(w.statusbar->currentMessage(), "Project Load success!");
        const bool data = QString(c.kind) == "Data";
        if (data) {
            ASSERT_TRUE(w.projecttree->getitem({"Folder1", "Table", "tb"}).workbook());
            EXPECT_EQ(w.projecttree->getitem({"Folder1", "Table", "tb"}).workbook()->at("Sheet1")->rowcount(), 200);
        } else {
            EXPECT_EQ(w.projecttree->project.at("Folder1").at("Data").keys(), QStringList{"rec"});
        }
        w.projects().selectTreeNode(QStringLiteral("Folder1"), QString(c.kind));
        const QString exported = dir.filePath(QString("exported.") + c.member);
        w.dialogs->savePath = exported;
        w.actionContainer[c.exportAction]->trigger();
        EXPECT_TRUE(bytesOf(exported) == header) << "the export wrote something else than the stored file";

        // the user adds an item of that kind to the folder: the save asks first
        if (data)
            w.projecttree->addDataItem(recording(9.0), QString("rec2"));
        else
            w.createNewTable();
        ASSERT_EQ(w.projecttree->project.at("Folder1").at(c.kind).size(), 1);
        const QByteArray before = bytesOf(path);
        w.dialogs->answer = QMessageBox::No;
        w.dialogs->savePath = path;
        w.actionContainer["actionSave"]->trigger();
        ASSERT_EQ(w.dialogs->questions.size(), 1);
        EXPECT_TRUE(
            w.dialogs->questions[0].contains("These parts cannot be written into " + path + " and would not be saved"))
            << w.dialogs->questions[0].toStdString();
        EXPECT_TRUE(w.dialogs->questions[0].contains(
            QString("folder Folder1: the %1 of its stored %2 file %3, which could not be read; the %1 made in the "
                    "folder since take its place")
                .arg(c.items, c.file, c.member)))
            << w.dialogs->questions[0].toStdString();
        EXPECT_EQ(w.statusbar->currentMessage(), "Project not saved");
        EXPECT_TRUE(bytesOf(path) == before) << "a declined save wrote over the file";

        // Yes: the new item takes the file's place, and the next save does not ask again
        const QString added = w.projecttree->project.at("Folder1").at(c.kind).keys().at(0);
        w.dialogs->answer = QMessageBox::Yes;
        w.actionContainer["actionSave"]->trigger();
        EXPECT_EQ(w.statusbar->currentMessage(), "Project saving finished");
        w.actionContainer["actionSave"]->trigger();
        EXPECT_EQ(w.dialogs->questions.size(), 2);
        WiredWindow again;
        again.loadproject(QVariant(path));
        EXPECT_EQ(again.statusbar->currentMessage(), "Project Load success!");
        EXPECT_EQ(again.projecttree->project.at("Folder1").at(c.kind).keys(), QStringList{added});
    }
}

// The project fuzz of a figure's stored parts: seeded byte mutations of a user's figure inside the
// project, of its axes group (the headers and arrays under ax0) and of its figure record (the
// pickled chartopts written back with changed bytes), opened with the figure's folder shown and
// not shown, saved in place and under a new name, and the save opened again. Every run says at the
// open what was not read, or asks before the save what it cannot keep, or saves everything: the
// sheet whole, the figure there, a record that cannot be read and the bytes of a figure that
// cannot be built written back as they were stored, and a figure file the check refuses whole
// written back byte for byte.
TEST(ProjectFigures, DamagedFigurePartsNeverCostTheSave)
{
    QTemporaryDir dir;
    std::mt19937 rng(135);
    int told = 0, asked = 0, saved = 0, keptBytes = 0, keptRecords = 0, toldRecords = 0, keptFiles = 0;
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown at the open" : "not shown");
        const auto [user, figures, fig] = userFigure(dir, shown);
        const QByteArray whole = bytesOf(figures);
        const auto ranges = objectRanges(figures, fig + "/ax0");
        const QByteArray pickled = rawAttribute(figures, fig, "chartopts");
        ASSERT_TRUE(pickled.contains("#ffeeddff"));
        for (int run = 0; run < 36; ++run) {
            SCOPED_TRACE(run);
            const bool inAxes = run < 24;
            QByteArray damaged = whole;
            qint64 start = 0, length = 0;
            if (inAxes) {
                std::tie(start, length) = ranges[rng() % ranges.size()];
                QByteArray slice = whole.mid(start, length);
                tvn::testing::mutateBytes(slice, rng);
                // a cut leaves zeros behind: the file keeps its size
                slice += QByteArray(length - slice.size(), '\0');
                damaged.replace(start, length, slice);
            } else {
                QByteArray record = pickled;
                tvn::testing::mutateBytes(record, rng);
                const QString edited = dir.filePath("edited.h5");
                writeBytes(edited, whole);
                const hid_t id = H5Fopen(edited.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT);
                ASSERT_GE(id, 0);
                {
                    const h5::Group group(h5::Handle(H5Gopen2(id, fig.toUtf8().constData(), H5P_DEFAULT)), fig);
                    H5Adelete(group.id(), "chartopts");
                    h5::writeAsciiAttribute(group.id(), "chartopts", record);
                }
                ASSERT_GE(H5Fclose(id), 0);
                damaged = bytesOf(edited);
            }
            writeBytes(dir.filePath("damaged.h5"), damaged);
            bool refusedWhole = false;
            try {
                h5::File::openRead(dir.filePath("damaged.h5"));
            } catch (const std::exception &) {
                refusedWhole = true;
            }
            const DamagedRun r = openAndSave(user, damaged, dir.path());
            if (refusedWhole) {
                // the file check refuses the figure file: it is kept as stored, and every save
                // writes it back byte for byte, nothing asked
                ++keptFiles;
                EXPECT_EQ(r.openStatus, "Project Load success!") << r.openNotice.toStdString();
                EXPECT_TRUE(r.openNotice.contains("folder Folder1: its figures (Figure.tvnfigz) could not be read; "
                                                  "the file is kept as stored: "))
                    << r.openNotice.toStdString();
                EXPECT_TRUE(r.questions.isEmpty()) << r.questions.join("\n").toStdString();
                ASSERT_TRUE(r.savedInPlace && r.savedAs);
                EXPECT_TRUE(bytesOf(folderFigures(dir.filePath("damaged.tvn"), "Folder1", dir.filePath("y"))) ==
                            damaged)
                    << "the figure file was not saved in place as stored";
                EXPECT_TRUE(bytesOf(folderFigures(r.saved, "Folder1", dir.filePath("y"))) == damaged)
                    << "the figure file was not saved under the new name as stored";
                WiredWindow w;
                ASSERT_NO_FATAL_FAILURE(openWithSheetWhole(w, r.saved));
                continue;
            }
            if (r.openStatus == "Project loaded in part; save it under a new name") {
                ++told;
                continue;
            }
            ASSERT_EQ(r.openStatus, "Project Load success!") << r.openNotice.toStdString();
            if (!r.questions.isEmpty()) {
                ++asked;
                EXPECT_TRUE(r.questions[0].contains("folder Folder1, figure " + fig + ": "))
                    << r.questions[0].toStdString();
                continue;
            }
            ASSERT_TRUE(r.savedInPlace && r.savedAs) << "neither saved nor asked: " << r.openNotice.toStdString();
            ++saved;
            const QString back = folderFigures(r.saved, "Folder1", dir.filePath("y"));
            // a record that cannot be read goes back byte for byte, wherever the figure was
            const QByteArray record = rawAttribute(dir.filePath("damaged.h5"), fig, "chartopts");
            bool readable = false;
            try {
                const h5::File f = h5::File::openRead(dir.filePath("damaged.h5"));
                readable = Dict::isDict(
                    h5::toVariant(h5::readAttribute(f.root().openGroup(fig).id(), QStringLiteral("chartopts"))));
            } catch (const std::exception &) {
            }
            if (!record.isEmpty() && !readable) {
                ++keptRecords;
                EXPECT_EQ(rawAttribute(back, fig, "chartopts"), record);
                // a figure built at the open says so in the open's one notice
                if (shown && !r.openNotice.contains("cannot be drawn")) {
                    ++toldRecords;
                    EXPECT_TRUE(r.openNotice.contains("figure '" + fig +
                                                      "', the figure record (chartopts) is kept as stored: "))
                        << r.openNotice.toStdString();
                }
            }
            // a figure that was never built, or could not be, goes back with the damaged bytes
            const bool unbuilt = !shown || r.openNotice.contains("cannot be drawn");
            if (inAxes && unbuilt) {
                bool copies = true;
                try {
                    const h5::File f = h5::File::openRead(dir.filePath("damaged.h5"));
                    h5::StoredGroup copy(f.root(), fig);
                } catch (const std::exception &) {
                    copies = false;
                }
                if (!copies) {
                    ++keptBytes;
                    // the first changed byte amid the bytes around it
                    qint64 changed = start;
                    while (changed < start + length && damaged[changed] == whole[changed])
                        ++changed;
                    const qint64 from = std::max(start, changed - 16);
                    EXPECT_TRUE(
                        bytesOf(back).contains(damaged.mid(from, std::min(start + length, changed + 16) - from)))
                        << "the damaged bytes were not written back at " << changed;
                }
            }
            WiredWindow w;
            ASSERT_NO_FATAL_FAILURE(openWithSheetWhole(w, r.saved));
            EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys(), QStringList{fig});
        }
    }
    // the mutations reach every way a run can go that keeps what it cannot read
    EXPECT_GT(saved, 0);
    EXPECT_GT(keptBytes, 0) << told << " told, " << asked << " asked, " << saved << " saved, " << keptFiles
                            << " figure files kept";
    EXPECT_GT(keptFiles, 0);
    EXPECT_GT(keptRecords, 0);
    EXPECT_GT(toldRecords, 0);
}
