// The launcher's wiring: every hook it installs is in place while the window lives, an exception
// behind a menu action is shown once while the window goes on, and the Plot menu's charts come
// from the sheet window and live as Figure items.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/wiring.h"
#include "assistant/gptassistant.h"
#include "base/errors.h"
#include "boxclicker.h"
#include "chart/plotcharts.h"
#include "chart/statwindow.h"
#include "chart/visual2d.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/freelayout.h"
#include "chartdoc/gridshading.h"
#include "config/prefstore.h"
#include "config/secretstore.h"
#include "plot/figure.h"
#include "privatehome.h"
#include "sheet/ledgerdesk.h"
#include "trace/tracebench.h"
#include "trace/traceops.h"

using namespace tvn;
using namespace tvn::config;
using namespace tvn::shell;

namespace {

class ScriptedDialogs : public tvn::widgets::UserDialogs {
public:
    QStringList texts;  // the texts of the message boxes, in order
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
    QString saveAnswer, openAnswer;  // what the file dialogs answer
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return saveAnswer;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return openAnswer; }
};

struct Window {
    Tarvena w;
    ScriptedDialogs *dialogs;
    Window()
    {
        auto d = std::make_unique<ScriptedDialogs>();
        dialogs = d.get();
        w.setDialogs(std::move(d));
    }
};

// Five voltage steps with a current of twice the voltage.
TvnSamData ivRecording()
{
    TvnSamData rec;
    const double volts[] = {-40, -20, 0, 20, 40};
    for (int k = 0; k < 5; ++k) {
        ChannelMap m;
        m.insert("Voltage", std::make_shared<TvnChannel>(SampleArray(std::vector<double>(10, volts[k])),
                                                         Dict{{"channelname", "Voltage"}, {"unit", "mV"}}));
        m.insert("Current", std::make_shared<TvnChannel>(SampleArray(std::vector<double>(10, 2 * volts[k])),
                                                         Dict{{"channelname", "Current"}, {"unit", "pA"}}));
        const QString name = QStringLiteral("sweep%1").arg(k);
        rec.insert(name, std::make_shared<TracestoreSweep>(std::move(m), name));
    }
    rec.setFileinfo(Dict{{"filename", "/data/run7.dat"}});
    return rec;
}

QWidget *topLevelTitled(const QString &title)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->isVisible())
            return w;
    return nullptr;
}

// plot::show with the modal window closed as soon as it is up; the title it had, or empty when
// no window came.
QString showAndClose()
{
    QString title;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            title = modal->windowTitle();
            modal->reject();
        }
    });
    poll.start(10);
    plot::show(plot::figure());
    return title;
}

}  // namespace

TEST(Wiring, InstallsEveryHookWhileTheWindowLives)
{
    Window win;
    const TvnSamData rec = ivRecording();
    {
        const app::Wiring wiring(win.w);
        EXPECT_TRUE(win.w.pid);

        ::testing::internal::CaptureStdout();
        rec.ivcurve("Voltage", "Current", SampleRange{}, true);
        ::testing::internal::GetCapturedStdout();
        QWidget *iv = topLevelTitled("I-V analysis_run7.dat");
        ASSERT_TRUE(iv) << "the current-voltage presenter opens its window";
        delete iv;

        EXPECT_TRUE(showAndClose().startsWith("Figure ")) << "plot::show opens the figure window";

        reportError({"Open Table", "KeyError", "'Table9'"});
        ASSERT_EQ(win.dialogs->texts.size(), 1) << "the error reporter shows the report";
        EXPECT_TRUE(win.dialogs->texts[0].contains("KeyError: 'Table9'"));

        EXPECT_TRUE(chart::findLauncherKind("dediridadida")) << "the event summary is a launcher kind";
        EXPECT_TRUE(chart::findStatSettingsDialog("SNS_DIS")) << "the statistical editors are installed";
    }
    // Gone with the wiring: nothing refers to the window any more.
    ::testing::internal::CaptureStdout();
    rec.ivcurve("Voltage", "Current", SampleRange{}, true);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(topLevelTitled("I-V analysis_run7.dat"));
    EXPECT_TRUE(showAndClose().isEmpty());
    reportError({"Open Table", "KeyError", "'Table9'"});
    EXPECT_EQ(win.dialogs->texts.size(), 1);
    EXPECT_FALSE(chart::findLauncherKind("dediridadida"));
    EXPECT_FALSE(chart::findStatSettingsDialog("SNS_DIS"));
}

TEST(Wiring, ChartRegistrationsPutBackWhatTheyFound)
{
    // a dialog installed before (a test's, another window's wiring) comes back when a wiring ends
    int asked = 0;
    chart::installStatSettingsDialog("SNS_PAIR", [&asked](QWidget *, const chart::StatSettingsRequest &) {
        ++asked;
        return std::optional<Dict>();
    });
    {
        const app::ChartRegistrations outer;
        const chart::LauncherKind *summary = chart::findLauncherKind("dediridadida");
        ASSERT_TRUE(summary);
        {
            const app::ChartRegistrations inner;
            EXPECT_EQ(chart::findLauncherKind("dediridadida"), summary) << "replaced in place";
        }
        ASSERT_EQ(chart::findLauncherKind("dediridadida"), summary) << "the outer row stays";
        const auto made = summary->make();
        EXPECT_TRUE(made.window && made.draw);
    }
    EXPECT_FALSE(chart::findLauncherKind("dediridadida"));
    const chart::StatSettingsDialog *back = chart::findStatSettingsDialog("SNS_PAIR");
    ASSERT_TRUE(back);
    (*back)(nullptr, chart::StatSettingsRequest{});
    EXPECT_EQ(asked, 1);
    chart::installStatSettingsDialog("SNS_PAIR", {});
}

TEST(Wiring, TheAssistantsRunReachesTheConsoleOnlyWhileTheWiringLasts)
{
    Window win;
    {
        const app::Wiring wiring(win.w);
    }
    QTemporaryDir dir;
    Settingsbase settings(dir.filePath("sysconfig.ini"), std::make_shared<MemorySecretStore>(true));
    assistant::GPTAssistantGUI panel(nullptr, &settings);
    panel.pbt_code->click();
    EXPECT_EQ(win.w.ipythonqt, nullptr) << "Run after the wiring ended started the window's console";
}

TEST(Wiring, AnExceptionBehindAnActionIsShownOnceAndTheWindowGoesOn)
{
    Window win;
    const app::Wiring wiring(win.w);
    win.w.windows.sheet = [](QWidget *) -> windowkinds::SheetWindow * {
        throw ValueError("the sheet window cannot be built");
    };
    win.w.treeWidget_PE->setCurrentItem(win.w.treeRoot["Folder1"].subtree["Table"]);
    win.w.projecttree->addTableItem(std::make_shared<TvnTbModel>(), QString("tb"));
    win.w.tableWidget_PE->selectRow(0);

    win.w.actionContainer["actionOpenDataTable"]->trigger();
    ASSERT_EQ(win.dialogs->texts.size(), 1);
    EXPECT_EQ(win.dialogs->texts[0], "Open Table\n\nValueError: the sheet window cannot be built");
    const auto workbook = win.w.projecttree->getitem({"Folder1", "Table", "tb"}).workbook();
    EXPECT_FALSE(workbook->viewed()) << "a window that failed to build is not recorded";
    EXPECT_TRUE(win.w.mdiMain->subWindowList().isEmpty());

    // The window goes on: other actions work, and a second failure is shown again, once.
    win.w.actionContainer["actionNewFolder"]->trigger();
    EXPECT_EQ(win.w.projecttree->project.keys(), QList<QString>({"Folder1", "Folder2"}));
    win.w.treeWidget_PE->setCurrentItem(win.w.treeRoot["Folder1"].subtree["Table"]);
    win.w.tableWidget_PE->selectRow(0);
    emit win.w.tableWidget_PE->doubleClicked(win.w.projecttree->index(0, 1));
    EXPECT_EQ(win.dialogs->texts.size(), 2);
}

TEST(Wiring, TheRecordingWindowAsksForExtractionParametersInTheToolboxDialog)
{
    const windowkinds::WindowKinds kinds = app::windowKinds();
    std::unique_ptr<windowkinds::RecordingWindow> window(kinds.recording(nullptr));
    auto *bench = dynamic_cast<trace::Tracebench *>(window.get());
    ASSERT_TRUE(bench);
    QString seen;
    bool offersRange = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen = QString::fromLatin1(modal->metaObject()->className());
            offersRange = modal->findChild<QWidget *>("radioButton_betweenCursors") != nullptr;
            modal->reject();
        }
    });
    poll.start(10);
    EXPECT_FALSE(bench->extractDialog(std::nullopt, {100.0, 80.0}));
    EXPECT_EQ(seen, QStringLiteral("tvn::toolboxdlg::Extractdialog"));
    EXPECT_TRUE(offersRange) << "the recording window's extraction asks for the range";
}

TEST(Wiring, TheFittedSignalViewAsksForItsReferenceSheetInTheSheetChooser)
{
    const windowkinds::WindowKinds kinds = app::windowKinds();
    ASSERT_TRUE(kinds.referenceSheet);
    QString seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen = QString::fromLatin1(modal->metaObject()->className());
            modal->reject();
        }
    });
    poll.start(10);
    EXPECT_FALSE(kinds.referenceSheet(nullptr, {QStringLiteral("result"), QStringLiteral("events")}));
    EXPECT_EQ(seen, QStringLiteral("tvn::tools::Sheetchoiceform"));
}

namespace {

// A sheet window over a sheet with the roles X and Y, active in the workspace.
sheet::Ledgerdesk *openRoledSheet(Window &win)
{
    auto sheet = std::make_shared<Sheetgrid>(SheetData(
        Frame({Column::fromDoubles({0, 1, 2, 3}), Column::fromDoubles({1, 4, 9, 16})}, QVariantList{"t", "y"})));
    sheet->setxylabel({"A", "B"}, QVariantList{"X", "Y"});
    auto book = std::make_shared<TvnTbModel>();
    book->insert("Sheet1", sheet);
    book->updateViewsheet("Sheet1");
    win.w.treeWidget_PE->setCurrentItem(win.w.treeRoot["Folder1"].subtree["Table"]);
    win.w.projecttree->addTableItem(book, QString("tb"));
    win.w.tableWidget_PE->selectRow(0);
    win.w.actionContainer["actionOpenDataTable"]->trigger();
    for (QMdiSubWindow *sub : win.w.mdiMain->subWindowList())
        if (auto *desk = dynamic_cast<sheet::Ledgerdesk *>(sub->widget())) {
            win.w.mdiMain->setActiveSubWindow(sub);
            return desk;
        }
    return nullptr;
}

QStringList figureItems(Window &win)
{
    return win.w.projecttree->project.at("Folder1").at("Figure").keys();
}

}  // namespace

// A workbook renamed in the item table while its sheet window is open: a sheet dragged from that
// window names the workbook by its new name, and is found even after another workbook takes the
// old one.
TEST(Wiring, ARenamedWorkbooksWindowDragsItsSheetsUnderTheNewName)
{
    Window win;
    const app::Wiring wiring(win.w);
    win.w.show();
    sheet::Ledgerdesk *desk = openRoledSheet(win);
    ASSERT_TRUE(desk);
    const auto book = win.w.projecttree->getitem({"Folder1", "Table", "tb"}).workbook();
    const QModelIndex name = win.w.projecttree->index(0, 1);
    win.w.tableWidget_PE->edit(name);
    auto *editor = win.w.tableWidget_PE->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "runs");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits a Return from the event loop
    ASSERT_EQ(win.w.projecttree->getitem({"Folder1", "Table", "runs"}).workbook(), book);

    const auto other = std::make_shared<TvnTbModel>();
    other->insert("Sheet1",
                  std::make_shared<Sheetgrid>(SheetData(Frame({Column::fromDoubles({7})}, QVariantList{"z"}))));
    win.w.projecttree->addTableItem(other, QString("tb"));
    const QString dragged = sheet::MyListview::dragText(desk->sheetlistview->sheetinfo(), "Sheet1");
    EXPECT_EQ(dragged, "Folder1,Table,runs,Sheet1");
    EXPECT_EQ(win.w.projecttree->getsheet(dragged), book->at("Sheet1"));
}

// A range cut made in a recording's window shows in the item table at once, and the project
// counts it as a change.
TEST(Wiring, ARangeCutShowsInTheItemTableAndMarksTheProjectChanged)
{
    Window win;
    const app::Wiring wiring(win.w);
    auto rec = std::make_shared<TvnSamData>();
    ChannelMap m;
    m.insert("Current", std::make_shared<TvnChannel>(SampleArray(std::vector<double>(1 << 20, 1.0)),
                                                     Dict{{"channelname", "Current"}, {"unit", "pA"}, {"fs", 1000.0}}));
    rec->insert("sweep0", std::make_shared<TracestoreSweep>(std::move(m), "sweep0"));
    win.w.projecttree->addDataItem(rec, QString("rec"));
    win.w.projecttree->updateviewfolder(QString("Folder1"), QString("Data"));
    win.w.createRawDatafig({"Folder1", "Data", "rec"}, "rec");
    win.w.project.isnamed = true;
    win.w.project.unsaved = false;
    const auto sizeShown = [&] { return win.w.projecttree->data(win.w.projecttree->index(0, 2)).toString(); };
    const QString before = sizeShown();
    EXPECT_EQ(before, rec->memusage());

    windowkinds::RecordingWindow *view = nullptr;
    for (QMdiSubWindow *sub : win.w.mdiMain->subWindowList())
        if (auto *v = dynamic_cast<windowkinds::RecordingWindow *>(sub->widget()))
            view = v;
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->recordingChanged);
    trace::cutTimeRanges(rec->sweep("sweep0"), {{0.0, 786.0}});
    view->recordingChanged();
    EXPECT_NE(sizeShown(), before);
    EXPECT_EQ(sizeShown(), rec->memusage());
    EXPECT_TRUE(win.w.project.unsaved);
}

TEST(Wiring, PlotMenuChartsComeFromTheSheetWindowAndLiveAsFigureItems)
{
    Window win;
    const app::Wiring wiring(win.w);
    win.w.show();
    // without a window: an action without a row does nothing, a 2-D chart says what is missing,
    // a 3-D chart does nothing
    win.w.figures().launchChart("actionNoSuchChart", "2D", "Table", "2D", true, true);
    EXPECT_TRUE(win.dialogs->texts.isEmpty());
    win.w.actionContainer["actionCurvechart"]->trigger();
    EXPECT_EQ(win.dialogs->texts.size(), 1);
    for (QAction *a : win.w.menuContainer["menu3dplot"]->actions())
        a->trigger();
    EXPECT_EQ(win.dialogs->texts.size(), 1);

    sheet::Ledgerdesk *desk = openRoledSheet(win);
    ASSERT_TRUE(desk);
    win.w.project.isnamed = true;
    win.w.project.unsaved = false;
    for (int c = 0; c < 2; ++c)
        desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                               QItemSelectionModel::Select | QItemSelectionModel::Columns);
    win.w.actionContainer["actionCurvechart"]->trigger();
    ASSERT_EQ(figureItems(win).size(), 1) << win.dialogs->texts.join("\n").toStdString();
    const QString name = figureItems(win).first();
    const auto record = win.w.projecttree->getitem({"Folder1", "Figure", name}).figure();
    ASSERT_TRUE(record && record->formID);
    EXPECT_EQ(record->figDM, "2D");
    EXPECT_TRUE(record->viewed);
    EXPECT_EQ(record->formID->size(), QSize(800, 600));
    EXPECT_EQ(qobject_cast<QMdiSubWindow *>(record->formID.data())->widget()->windowTitle(), name);
    EXPECT_TRUE(win.w.project.unsaved);

    // a second chart of the same kind is another item under a free name
    win.w.mdiMain->setActiveSubWindow(win.w.mdiMain->subWindowList().first());
    win.w.actionContainer["actionCurvechart"]->trigger();
    ASSERT_EQ(figureItems(win).size(), 2);

    // the tree's nodes show the windows of their kind: the Table node the sheet and the charts,
    // the Figure node the charts only
    QWidget *sheetWindow = desk;
    win.w.treeWidget_PE->setCurrentItem(win.w.treeRoot["Folder1"].subtree["Figure"]);
    EXPECT_FALSE(sheetWindow->parentWidget()->isVisible());
    EXPECT_TRUE(record->formID->isVisible());
    win.w.treeWidget_PE->setCurrentItem(win.w.treeRoot["Folder1"].subtree["Table"]);
    EXPECT_TRUE(sheetWindow->parentWidget()->isVisible());
    EXPECT_TRUE(record->formID->isVisible());

    // with a chart window active the sheet's actions do nothing
    win.w.mdiMain->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(record->formID.data()));
    const qsizetype shown = win.dialogs->texts.size();
    win.w.actionContainer["actionCurvechart"]->trigger();
    EXPECT_EQ(figureItems(win).size(), 2);
    EXPECT_EQ(win.dialogs->texts.size(), shown);

    // closing a chart removes its own item only
    if (auto *chart = dynamic_cast<chart::Plotchart *>(qobject_cast<QMdiSubWindow *>(record->formID.data())->widget()))
        chart->closewithoutconfirm = true;
    record->formID->close();
    QApplication::processEvents();
    ASSERT_EQ(figureItems(win).size(), 1);
    EXPECT_NE(figureItems(win).first(), name);
    for (QMdiSubWindow *sub : win.w.mdiMain->subWindowList())
        if (auto *chart = dynamic_cast<chart::Plotchart *>(sub->widget()))
            chart->closewithoutconfirm = true;
}

// The table-form charts of two selected columns (the column histogram "hist frame", contours)
// draw a chart, or say why they cannot: never a click that leaves nothing.
TEST(Wiring, TableChartsOfTwoSelectedColumnsDrawOrSayWhy)
{
    for (const char *action : {"actionColumnbinchart", "actionContour", "actionImshow"}) {
        SCOPED_TRACE(action);
        Window win;
        const app::Wiring wiring(win.w);
        win.w.show();
        sheet::Ledgerdesk *desk = openRoledSheet(win);
        ASSERT_TRUE(desk);
        for (int c = 0; c < 2; ++c)
            desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Columns);
        win.w.actionContainer[action]->trigger();
        EXPECT_TRUE(figureItems(win).size() == 1 || !win.dialogs->texts.isEmpty());
        for (QMdiSubWindow *sub : win.w.mdiMain->subWindowList())
            if (auto *chart = dynamic_cast<chart::Plotchart *>(sub->widget()))
                chart->closewithoutconfirm = true;
    }
}

// A chart drawn from a sheet window is filed in the Figure node of the folder the project model
// has current at that moment, the tree stays where it was, and closing the chart removes that
// item.
TEST(Wiring, AChartFromASheetIsFiledInTheCurrentFolder)
{
    Window win;
    const app::Wiring wiring(win.w);
    win.w.show();
    sheet::Ledgerdesk *desk = openRoledSheet(win);
    ASSERT_TRUE(desk);
    const QString other = win.w.projecttree->addfolder();
    ASSERT_NE(other, "Folder1");
    win.w.projecttree->updateviewfolder(other, QStringLiteral("Table"));
    QTreeWidgetItem *const treeNode = win.w.treeWidget_PE->currentItem();
    for (int c = 0; c < 2; ++c)
        desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                               QItemSelectionModel::Select | QItemSelectionModel::Columns);
    win.w.mdiMain->setActiveSubWindow(win.w.mdiMain->subWindowList().first());
    win.w.actionContainer["actionCurvechart"]->trigger();
    EXPECT_TRUE(figureItems(win).isEmpty());
    const QStringList filed = win.w.projecttree->project.at(other).at("Figure").keys();
    ASSERT_EQ(filed.size(), 1) << win.dialogs->texts.join("\n").toStdString();
    EXPECT_EQ(win.w.projecttree->currentRoot().value_or(QString()), other);
    EXPECT_EQ(win.w.treeWidget_PE->currentItem(), treeNode) << "the tree is not moved";
    const auto record = win.w.projecttree->getitem({other, "Figure", filed.first()}).figure();
    ASSERT_TRUE(record && record->formID);
    auto *chartWindow = dynamic_cast<windowkinds::ChartWindow *>(record->widgetID);
    ASSERT_TRUE(chartWindow);
    EXPECT_EQ(chartWindow->info.value("rootitem").toString(), other);
    if (auto *chart = dynamic_cast<chart::Plotchart *>(qobject_cast<QMdiSubWindow *>(record->formID.data())->widget()))
        chart->closewithoutconfirm = true;
    record->formID->close();
    QApplication::processEvents();
    EXPECT_TRUE(win.w.projecttree->project.at(other).at("Figure").keys().isEmpty());
    for (QMdiSubWindow *sub : win.w.mdiMain->subWindowList())
        if (auto *chart = dynamic_cast<chart::Plotchart *>(sub->widget()))
            chart->closewithoutconfirm = true;
}

TEST(Wiring, TableKindsDrawTheSelectedColumnsAndACancelLeavesNothing)
{
    Window win;
    const app::Wiring wiring(win.w);
    sheet::Ledgerdesk *desk = openRoledSheet(win);
    ASSERT_TRUE(desk);
    for (int c = 0; c < 2; ++c)
        desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                               QItemSelectionModel::Select | QItemSelectionModel::Columns);
    // the selected columns as one sheet, whatever their roles: one violin each
    win.w.actionContainer["actionFiddlechart"]->trigger();
    ASSERT_EQ(figureItems(win).size(), 1) << win.dialogs->texts.join("\n").toStdString();
    const auto record = win.w.projecttree->getitem({"Folder1", "Figure", figureItems(win).first()}).figure();
    ASSERT_TRUE(record && record->formID);
    auto *violin = dynamic_cast<chart::Plotchart *>(qobject_cast<QMdiSubWindow *>(record->formID.data())->widget());
    ASSERT_TRUE(violin);
    EXPECT_EQ(violin->tag.value("figtype").toString(), "Violin");
    EXPECT_EQ(violin->settings().axesItem("ax0").elements.keys(), QStringList{"violin0"});
    violin->closewithoutconfirm = true;

    // the user's Cancel of the colour mesh's start dialog closes the chart and says so
    QString asked;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            asked = QString::fromLatin1(modal->metaObject()->className());
            modal->reject();
        }
    });
    poll.start(10);
    const qsizetype shown = win.dialogs->texts.size();
    win.w.mdiMain->setActiveSubWindow(win.w.mdiMain->subWindowList().first());
    win.w.actionContainer["actionPcolorMesh"]->trigger();
    poll.stop();
    EXPECT_TRUE(asked.endsWith("Coloemeshparm")) << asked.toStdString();
    EXPECT_EQ(figureItems(win).size(), 1);
    ASSERT_EQ(win.dialogs->texts.size(), shown + 1) << win.dialogs->texts.join("\n").toStdString();
    EXPECT_EQ(win.dialogs->texts.last(), "Cancel plot");
}

TEST(Wiring, AChartThatCannotBeDrawnLeavesNothingBehindAndSaysWhy)
{
    Window win;
    const app::Wiring wiring(win.w);
    ASSERT_TRUE(openRoledSheet(win));
    // nothing selected: the band chart's own message, no item and no window
    win.w.actionContainer["actionBandchart"]->trigger();
    ASSERT_EQ(win.dialogs->texts.size(), 1);
    EXPECT_TRUE(win.dialogs->texts[0].contains("one X and Y must be selected at least!"))
        << win.dialogs->texts[0].toStdString();
    EXPECT_TRUE(figureItems(win).isEmpty());
    EXPECT_EQ(win.w.mdiMain->subWindowList().size(), 1);
    // the free layout needs no source window; Cancel in its wizard leaves nothing and says so
    chartdoc::setLayoutPrompter([](QWidget *) { return std::optional<chartdoc::FreeLayout>(); });
    win.w.actionContainer["actioncustomplot"]->trigger();
    ASSERT_EQ(win.dialogs->texts.size(), 2);
    EXPECT_EQ(win.dialogs->texts[1], "Cancel plot");
    EXPECT_TRUE(figureItems(win).isEmpty());
    // a layout the figure refuses: its message, no item
    chartdoc::setLayoutPrompter([](QWidget *) {
        return std::optional<chartdoc::FreeLayout>(
            chartdoc::FreeLayout{{{"ax0", {0, 3}, {0, 1}, "default"}}, 2, 2, {20, 15}});
    });
    win.w.actionContainer["actioncustomplot"]->trigger();
    ASSERT_EQ(win.dialogs->texts.size(), 3);
    EXPECT_TRUE(win.dialogs->texts[2].contains("lie outside the grid")) << win.dialogs->texts[2].toStdString();
    EXPECT_TRUE(figureItems(win).isEmpty());
    // a layout: its figure, filed in the project
    chartdoc::setLayoutPrompter([](QWidget *) {
        return std::optional<chartdoc::FreeLayout>(
            chartdoc::FreeLayout{{{"ax0", {0, 1}, {0, 2}, "3d"}, {"ax1", {1, 2}, {0, 2}, "default"}}, 2, 2, {20, 15}});
    });
    win.w.actionContainer["actioncustomplot"]->trigger();
    chartdoc::setLayoutPrompter({});
    EXPECT_EQ(figureItems(win).size(), 1);
    EXPECT_EQ(win.dialogs->texts.size(), 3);
}

// A chart the user deletes, from the project or by closing its window, lets go of its window, its
// document and the figure that holds the drawn data.
TEST(Wiring, ADeletedChartLetsGoOfItsFigureAndData)
{
    for (const bool fromProject : {true, false}) {
        Window win;
        const app::Wiring wiring(win.w);
        sheet::Ledgerdesk *desk = openRoledSheet(win);
        ASSERT_TRUE(desk);
        for (int c = 0; c < 2; ++c)
            desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Columns);
        win.w.actionContainer["actionCurvechart"]->trigger();
        ASSERT_EQ(figureItems(win).size(), 1) << win.dialogs->texts.join("\n").toStdString();
        const QString name = figureItems(win).first();
        QPointer<QWidget> frame;
        std::weak_ptr<chartdoc::FigureDocument> document;
        std::weak_ptr<plot::Figure> figure;
        {
            const auto record = win.w.projecttree->getitem({"Folder1", "Figure", name}).figure();
            ASSERT_TRUE(record && record->formID);
            frame = record->formID.data();
            auto *chart = dynamic_cast<chart::Plotchart *>(qobject_cast<QMdiSubWindow *>(frame.data())->widget());
            ASSERT_TRUE(chart);
            chart->closewithoutconfirm = true;
            document = chart->documentPtr();
            figure = chart->document().figurePtr();
        }
        ASSERT_FALSE(document.expired());
        if (fromProject)
            win.w.projecttree->dropitemwithname("Folder1", "Figure", name);
        else
            frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        const char *how = fromProject ? "deleted from the project" : "closed";
        EXPECT_TRUE(figureItems(win).isEmpty()) << how;
        EXPECT_TRUE(frame.isNull()) << how << ": the window is gone";
        EXPECT_TRUE(document.expired()) << how;
        EXPECT_TRUE(figure.expired()) << how;
    }
}

namespace {

// The charts left at the end go without their question, also after a failure.
struct QuietCharts {
    Tarvena &w;
    ~QuietCharts()
    {
        for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
            if (auto *chart = dynamic_cast<chart::ChartWindowBase *>(sub->widget()))
                chart->closewithoutconfirm = true;
    }
};

// A curve chart of the roled sheet, drawn through the Plot menu.
void drawCurveChart(Window &win)
{
    sheet::Ledgerdesk *desk = openRoledSheet(win);
    if (!desk)
        return;
    for (int c = 0; c < 2; ++c)
        desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                               QItemSelectionModel::Select | QItemSelectionModel::Columns);
    win.w.actionContainer["actionCurvechart"]->trigger();
}

QWidget *chartOf(Window &win, const QString &name)
{
    const auto record = win.w.projecttree->getitem({"Folder1", "Figure", name}).figure();
    return record ? qobject_cast<QMdiSubWindow *>(record->formID.data())->widget() : nullptr;
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

}  // namespace

// New Project over unsaved work answered Discard, and DeleteAllFolder answered Yes, settle the
// whole project: its charts close with it, frame and all, without a question of their own, and
// let go of what they drew.
TEST(Wiring, ANewProjectAnsweredForTheProjectClosesItsChartsUnasked)
{
    const struct {
        const char *action;
        QMessageBox::StandardButton answer;
    } cases[] = {{"actionnewpj", QMessageBox::Discard}, {"actionDeleteAllFolder", QMessageBox::Yes}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        Window win;
        const app::Wiring wiring(win.w);
        const QuietCharts quiet{win.w};
        win.w.show();
        for (int k = 0; k < 3; ++k)
            drawCurveChart(win);
        ASSERT_EQ(figureItems(win).size(), 3) << win.dialogs->texts.join("\n").toStdString();
        QList<QPointer<QMdiSubWindow>> frames;
        std::vector<std::weak_ptr<chartdoc::FigureDocument>> documents;
        for (const QString &name : figureItems(win)) {
            auto *chart = dynamic_cast<chart::Plotchart *>(chartOf(win, name));
            ASSERT_TRUE(chart);
            frames << qobject_cast<QMdiSubWindow *>(chart->parentWidget());
            documents.push_back(chart->documentPtr());
        }

        // a chart that still asked would be kept by the No
        tvn::testing::BoxClicker clicker(
            [&](const tvn::testing::SeenBox &box) { return box.buttons & c.answer ? c.answer : QMessageBox::No; });
        win.w.actionContainer[c.action]->trigger();
        settle();
        ASSERT_EQ(clicker.seen.size(), 1);
        EXPECT_NE(clicker.seen[0].text, "Delete the current figure!");
        EXPECT_EQ(win.w.projecttree->project.keys(), QList<QString>({"Folder1"}));
        EXPECT_TRUE(figureItems(win).isEmpty());
        EXPECT_TRUE(win.w.mdiMain->subWindowList().isEmpty());
        for (const QPointer<QMdiSubWindow> &frame : frames)
            EXPECT_TRUE(frame.isNull());
        for (const auto &document : documents)
            EXPECT_TRUE(document.expired()) << "the old project's charts keep no data";
    }
}

// New Project over a saved project asks nothing of the project, so each open chart asks its own
// question, answered with a click in its box: a chart kept stays open and in view, out of the new
// project, and closing it later takes nothing from the new project, not even a chart that took its
// name. The next open closes the charts kept that way, frame and all, round after round.
TEST(Wiring, ANewProjectOverASavedOneLetsEachChartAskAndAnOpenClosesTheChartsKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("charts.tvn");
    Window win;
    const app::Wiring wiring(win.w);
    const QuietCharts quiet{win.w};
    win.w.show();
    drawCurveChart(win);
    drawCurveChart(win);
    ASSERT_EQ(figureItems(win).size(), 2) << win.dialogs->texts.join("\n").toStdString();
    win.dialogs->saveAnswer = path;
    win.w.actionContainer["actionSave"]->trigger();
    ASSERT_FALSE(win.w.project.unsaved);
    QPointer<QWidget> kept = chartOf(win, figureItems(win).first()), gone = chartOf(win, figureItems(win).last());

    int charts = 0;
    QList<QMessageBox::StandardButton> chartAnswers{QMessageBox::No, QMessageBox::Yes};  // then No
    tvn::testing::BoxClicker clicker([&](const tvn::testing::SeenBox &box) {
        if (box.title == "Open Project")
            return QMessageBox::Discard;  // the chart drawn since the save is let go
        if (box.text != "Delete the current figure!")
            return QMessageBox::Cancel;  // no other question of the project's is expected
        ++charts;
        return chartAnswers.isEmpty() ? QMessageBox::No : chartAnswers.takeFirst();
    });
    win.w.actionContainer["actionnewpj"]->trigger();
    settle();
    EXPECT_EQ(charts, 2);
    EXPECT_EQ(clicker.seen.size(), 2);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isVisible());
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(win.w.projecttree->project.keys(), QList<QString>({"Folder1"}));
    EXPECT_TRUE(figureItems(win).isEmpty());
    EXPECT_EQ(win.w.mdiMain->subWindowList().size(), 1);
    win.w.treeWidget_PE->setCurrentItem(win.w.treeRoot["Folder1"].subtree["Data"]);
    EXPECT_TRUE(kept->isVisible()) << "the tree's nodes leave a chart of no folder as it is";

    drawCurveChart(win);
    const QStringList made = figureItems(win);
    EXPECT_EQ(made.size(), 1) << win.dialogs->texts.join("\n").toStdString();
    chartAnswers = {QMessageBox::Yes};  // this time the kept chart is let go
    if (QWidget *frame = kept->parentWidget())
        frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
    EXPECT_EQ(charts, 3);
    EXPECT_EQ(figureItems(win), made);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        win.w.loadproject(QVariant(path));
        settle();
        EXPECT_EQ(figureItems(win).size(), 2);
        const QList<QMdiSubWindow *> subs = win.w.mdiMain->subWindowList();
        EXPECT_EQ(subs.size(), 2) << "only the open project's charts are left";
        for (QMdiSubWindow *sub : subs)
            EXPECT_TRUE(sub->widget() && !sub->widget()->property("rootitem").toString().isEmpty())
                << "no empty chart window, and none of an earlier project";
        clicker.seen.clear();
        win.w.actionContainer["actionnewpj"]->trigger();  // both charts are kept
        settle();
        EXPECT_EQ(clicker.seen.size(), 2);
        EXPECT_EQ(win.w.mdiMain->subWindowList().size(), 2);
    }
}

namespace {

// Answers the close's question with Cancel.
class CancellingDialogs : public tvn::widgets::UserDialogs {
public:
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Cancel; }
};

}  // namespace

// The launcher's run ends with status 1 when the user closes the main window; a close the window
// refuses (the unsaved question cancelled) leaves the loop's own status. Each run is a child
// process of this test, since ending the event loop ends the process's work.
TEST(Wiring, ClosingTheMainWindowEndsTheRunWithStatusOne)
{
    if (const QByteArray mode = qgetenv("TVN_CLOSE_CHILD"); !mode.isEmpty()) {
        int status = -1;
        {
            Tarvena w;
            w.setDialogs(std::make_unique<CancellingDialogs>());
            const app::Wiring wiring(w);
            if (mode == "refused")
                w.createNewTable();
            w.show();
            QTimer::singleShot(0, &w, [&] {
                w.close();
                QCoreApplication::exit(0);
            });
            status = app::runMainWindow(w);
        }
        std::fflush(nullptr);
        std::_Exit(status);
    }
    const struct {
        const char *mode;
        int status;
    } cases[] = {{"accepted", 1}, {"refused", 0}};
    for (const auto &c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TVN_CLOSE_CHILD", c.mode);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=Wiring.ClosingTheMainWindowEndsTheRunWithStatusOne"});
        ASSERT_TRUE(child.waitForFinished(60000)) << c.mode;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << c.mode;
        EXPECT_EQ(child.exitCode(), c.status) << c.mode << "\n" << child.readAllStandardError().toStdString();
    }
}
