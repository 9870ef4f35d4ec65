// The controller's slots for what the recording views hand over: extraction workbooks, charts,
// toolboxes and the fitted-signal viewer, with fakes for the windows and the real recording view.
#include <gtest/gtest.h>

#include <functional>

#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include "privatehome.h"
#include "shell/workbench.h"
#include "trace/tracebench.h"

using namespace tvn;
using namespace tvn::project;
using namespace tvn::widgets;
using namespace tvn::shell;
using namespace tvn::windowkinds;

namespace {

// Answers each box at once and keeps its words, so no modal dialog stops a test and the number of
// entries in `shown` tells how many boxes came up.
class Dialogs : public UserDialogs {
public:
    QStringList shown;  // "title: text" of every box
    QString itemAnswer;
    // With the default false, item() reports a cancelled choice, whatever itemAnswer holds.
    bool itemOk = false;
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        shown << title + ": " + text;
        return QMessageBox::Ok;
    }
    int warning(QWidget *, const QString &title, const QString &text, int) override
    {
        shown << title + ": " + text;
        return QMessageBox::Ok;
    }
    QString item(QWidget *, const QString &, const QString &, const QStringList &, bool, bool *ok, int) override
    {
        *ok = itemOk;
        return itemAnswer;
    }
};

// A chart that draws nothing. It keeps the info and data it was made with and, like the other
// fakes, reports its closing through the callback of its window interface.
class FakeChart : public QWidget, public ChartWindow {
public:
    plot::Figure figure;
    Dict plotdata;
    FakeChart()
    {
        setProperty("widgettype", "figure");
        // close() then also deletes the chart, but only once the event loop runs, which is why
        // tests wait a few milliseconds after closing one.
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QWidget *figureWidget() override { return this; }
    void savefig(const QString &, double, bool) override {}
    QString exporttvnfig(const QString &) override { return {}; }
    void getsavefigIO(h5::File &, const h5::Group &) override {}
    void loadfig(h5::File &, const h5::Group &) override {}
    plot::Figure *fig() override { return &figure; }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        // The callback is empty until someone sets it, and calling an empty std::function throws.
        // It runs before the base handler, while info and title can still be read.
        if (closeSignal)
            closeSignal(info, windowTitle());
        QWidget::closeEvent(e);
    }
};

// A toolbox whose question about closing a test can script. A plain close() asks that question in
// closeEvent; closeAsked() is for a caller that has already put it through mayClose().
class FakeToolbox : public QWidget, public ToolboxWindow {
public:
    Dict info, loaded;
    QString folder;
    std::function<bool()> question;  // its question about unsaved events; false: Cancel
    // True only while closeAsked() runs; tells closeEvent that the question has been answered.
    bool asked = false;
    explicit FakeToolbox(const Dict &i) : info(i) { setAttribute(Qt::WA_DeleteOnClose); }
    QWidget *widget() override { return this; }
    void initdata(const Dict &s) override { loaded = s; }
    void setWorkfolder(const QString &f) override { folder = f; }
    // Without a scripted question the toolbox agrees to close.
    bool mayClose() override { return !question || question(); }
    // close() delivers closeEvent before it returns, so the flag covers exactly that one event.
    // WA_DeleteOnClose deletes later, from the event loop, so resetting the flag afterwards still
    // touches a live object.
    void closeAsked() override
    {
        asked = true;
        close();
        asked = false;
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        // An ignored event leaves the toolbox open, and returning here keeps closesignal from
        // reporting a close that did not happen.
        if (!asked && !mayClose()) {
            e->ignore();
            return;
        }
        // The toolbox names itself by its native window id written as a decimal number, so this
        // has to be sent while the window still exists.
        if (closesignal)
            closesignal(QString::number(quintptr(winId())));
        QWidget::closeEvent(e);
    }
};

// Stands in for the fitted-signal viewer: it remembers its address and counts how often it is
// asked to draw.
class FakeSignalView : public QWidget, public SignalViewWindow {
public:
    ItemAddress address;
    int drawn = 0;
    FakeSignalView() { setProperty("widgettype", "SignalFigure"); }
    QWidget *widget() override { return this; }
    // The address is also spread over dynamic properties, so code that holds only a QWidget
    // pointer can read which item the view belongs to.
    void setinfo(const ItemAddress &a) override
    {
        address = a;
        setProperty("rootitem", a.rootitem);
        setProperty("childitem", a.childitem);
        setProperty("itemname", a.itemname);
    }
    void _initplot() override { ++drawn; }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (closeSignal)
            closeSignal(address, windowTitle());
        QWidget::closeEvent(e);
    }
};

// The controller under test together with everything its fakes record. The factories capture
// `this`, so a Window has to stay where it was built for as long as the controller may open
// windows.
struct Window {
    Tarvena w;
    // Owned by `w` after setDialogs(); valid only as long as the controller keeps these dialogs.
    Dialogs *dialogs;
    // One entry for every toolbox ever made. A deleted toolbox leaves a null entry, so indexes
    // stay stable and the size counts creations, not open toolboxes.
    QList<QPointer<FakeToolbox>> toolboxes;
    QStringList charted;  // figtype of every chart asked for
    // Set to false, the chart factory answers null, as for a figtype nobody can draw.
    bool chartsExist = true;
    int views = 0;
    QString viewedSheet;
    explicit Window()
    {
        auto d = std::make_unique<Dialogs>();
        // Taken before the move below, after which `d` is null.
        dialogs = d.get();
        w.setDialogs(std::move(d));
        WindowKinds kinds;
        // The recording view is the real one, so its signals and the controller's slots are tested
        // together.
        kinds.recording = [](QWidget *parent) -> RecordingWindow * { return new trace::Tracebench(parent); };
        kinds.toolbox = [this](const Dict &info) {
            auto *box = new FakeToolbox(info);
            toolboxes << box;
            return box;
        };
        kinds.visual2D = [this](const QString &figtype, const Dict &info, const Dict &data) -> ChartWindow * {
            // Noted before the null answer, so a refused figtype shows up in `charted` too.
            charted << figtype;
            if (!chartsExist)
                return nullptr;
            auto *chart = new FakeChart;
            chart->info = info;
            chart->plotdata = data;
            return chart;
        };
        kinds.signalview = [this](const FitArray &, const Sheetgrid &events) -> SignalViewWindow * {
            ++views;
            viewedSheet = events.sheetname();
            return new FakeSignalView;
        };
        w.setWindowKinds(kinds);
    }
    // Makes a folder's node current, or its `kind` node (Data, Table, Figure) when one is given.
    void select(const QString &folder, const QString &kind = QString())
    {
        const auto &node = w.treeRoot[folder];
        w.treeWidget_PE->setCurrentItem(kind.isEmpty() ? node.id : node.subtree[kind]);
    }
    // Names of the items filed under one kind of a folder, read from the project itself rather
    // than from the table on screen.
    QStringList items(const QString &folder, const QString &kind)
    {
        return w.projecttree->project[folder][kind].keys();
    }
};

// A workbook with a 2 x 1 sheet "result" and an empty sheet "events". Fit data, when wanted, hangs
// on "result" only, so a viewer has to look at that sheet to find it.
std::shared_ptr<TvnTbModel> workbook(bool withFit)
{
    auto book = std::make_shared<TvnTbModel>();
    auto sheet = std::make_shared<Sheetgrid>(SheetData::fromArray(2, 1, std::vector<double>{1, 2}));
    if (withFit)
        sheet->fitdata = FitArray::fromFrame(Frame::fromMatrix(2, 3, std::vector<double>{0, 1, 1, 1, 2, 2}));
    book->addsheet(QStringLiteral("result"), sheet);
    book->addsheet(QStringLiteral("events"), std::make_shared<Sheetgrid>());
    return book;
}

// One sweep S1 with channels C1 and C2 of 4000 samples each; at an fs of 1000 that is 4 seconds.
// The values run from 100 to 112 and repeat every 13 samples, so they are the same in every run
// and not constant.
std::shared_ptr<TvnSamData> recording()
{
    auto rec = std::make_shared<TvnSamData>();
    ChannelMap channels;
    for (const QString name : {"C1", "C2"}) {
        std::vector<double> v(4000);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = 100 + double(i % 13);
        channels.insert(name, std::make_shared<TvnChannel>(
                                  SampleArray(std::move(v)),
                                  Dict{{"channelname", name}, {"unit", "pA"}, {"offset", 0.0}, {"fs", 1000.0}}));
    }
    rec->insert("S1", std::make_shared<TracestoreSweep>(std::move(channels), "S1"));
    rec->setFileinfo(Dict{{"filename", "a.dat"}});
    return rec;
}

}  // namespace

TEST(TarvenaResults, ExtractionResultsGoToTheirOwnFolderOrAreKeptWhenItIsGone)
{
    Window win;
    win.w.addnewFolder();
    win.select("Folder2", "Data");
    // Cleared after the folder was added, so the unsaved mark checked below can only come from the
    // extractions.
    win.w.updatesavestatus(false);
    // Folder2 is in view, yet the result belongs to Folder1. The slash in the name is stored as an
    // underscore, and the second result of that name gets the suffix _0.
    win.w.signalextracted("Rof/x", workbook(false), "Folder1");
    win.w.signalextracted("Rof/x", workbook(false), "Folder1");
    EXPECT_EQ(win.items("Folder1", "Table"), QStringList({"Rof_x", "Rof_x_0"}));
    EXPECT_EQ(win.w.getcurrentTreeSelected().rootitem, "Folder1");
    EXPECT_EQ(win.w.getcurrentTreeSelected().childitem, "Table");
    EXPECT_TRUE(win.w.project.unsaved);

    // The extractions above turned the tree to Folder1, which makes it the current folder this
    // result falls back to.
    win.w.signalextracted("late", workbook(false), "NoSuchFolder");
    EXPECT_TRUE(win.items("Folder1", "Table").contains("late")) << "stored in the current folder";
    // Exactly one box: the two results that found their folder were filed silently.
    ASSERT_EQ(win.dialogs->shown.size(), 1);
    EXPECT_TRUE(win.dialogs->shown[0].startsWith("Notice: "));
}

TEST(TarvenaResults, AtMostFiveToolboxesAndTheirResultsReachTheirFolder)
{
    Window win;
    for (int i = 0; i < 6; ++i)
        win.w.nanoporeanalysis({{"signal", QVariantList{}}}, {{"rootitem", "Folder1"}});
    // Six requests, five toolboxes: the sixth is answered by the alert alone and never reaches the
    // factory.
    EXPECT_EQ(win.toolboxes.size(), 5);
    ASSERT_EQ(win.dialogs->shown.size(), 1);
    EXPECT_EQ(win.dialogs->shown[0], "Alert: Only no more than 5 instance of nanopore toolbox is supported");
    EXPECT_TRUE(win.toolboxes[0]->loaded.contains("signal"));
    // its files start in the project's folder, not in the program's working directory
    EXPECT_EQ(win.toolboxes[0]->folder, win.w.project.defaultsPath);
    // Without this check the comparison above would also pass with two empty paths.
    EXPECT_FALSE(win.toolboxes[0]->folder.isEmpty());

    // Frees one of the five places, once the wait has let the close finish.
    win.toolboxes[0]->close();
    QTest::qWait(10);
    win.w.openmanualsignalanalysiswidgetV2();
    // The five earlier entries, the closed one included, plus the new toolbox.
    ASSERT_EQ(win.toolboxes.size(), 6);
    EXPECT_EQ(win.toolboxes.last()->info.value("itemname").toInt(), -1) << "no current row";
    EXPECT_TRUE(win.toolboxes.last()->loaded.isEmpty());

    // Results return through applytable with the info the toolbox was opened with; its rootitem
    // picks the folder.
    win.toolboxes[1]->applytable(workbook(false), "manual1", win.toolboxes[1]->info);
    EXPECT_EQ(win.items("Folder1", "Table"), QStringList({"manual1"}));
    // a second result under the same name (two within one second) is kept beside the first
    win.toolboxes[1]->applytable(workbook(false), "manual1", win.toolboxes[1]->info);
    EXPECT_EQ(win.items("Folder1", "Table"), QStringList({"manual1", "manual1_0"}));
    for (auto &box : win.toolboxes)
        if (box)
            box->close();
}

TEST(TarvenaResults, ChartsAreFiledInTheirFolderAndUnsupportedKindsSaySo)
{
    Window win;
    win.w.addnewFolder();
    // Another folder is put in view, so a chart landing in Folder1 shows that its info decides,
    // not the tree.
    win.select("Folder2", "Table");
    win.w.genepsdfig({{"rootitem", "Folder1"}, {"childitem", "Data"}, {"itemname", "data1"}}, {{"X", 1}});
    ASSERT_EQ(win.items("Folder1", "Figure"), QStringList({"Folder1Figurepsd"}));
    const auto record = win.w.projecttree->project["Folder1"]["Figure"].begin().value().figure();
    ASSERT_TRUE(record && record->formID);
    EXPECT_EQ(record->formID->size(), QSize(800, 600));
    EXPECT_EQ(win.charted, QStringList({"Curvechart1ax"}));
    // No item name and no data this time: the chart is still filed, as a second item beside the
    // first.
    win.w.genepsdfig({{"rootitem", "Folder1"}}, {});
    EXPECT_EQ(win.items("Folder1", "Figure").size(), 2);

    // Closing the first chart removes its own item, not the second one.
    record->formID->close();
    QTest::qWait(10);
    EXPECT_EQ(win.items("Folder1", "Figure").size(), 1);

    // From here on no chart can be drawn, so what is kept does not depend on the window.
    win.chartsExist = false;
    const Dict iv{{"name", "ivcurve"},
                  {"content", Dict{{"figtype", "Curvechart1ax"},
                                   {"info", Dict{{"rootitem", "Folder1"}, {"itemname", "data1_IV"}}.toVariant()},
                                   {"source", Dict{{"rootitem", "Folder1"}, {"itemname", "data1"}}.toVariant()},
                                   {"table", QVariant::fromValue(workbook(false))}}
                                  .toVariant()}};
    win.w.analyzeapply(iv);
    EXPECT_EQ(win.dialogs->shown.last(), "Alert: Unsupported Fig!");
    // The table is named after the source item, IV before data1, and not after the chart's own
    // data1_IV.
    EXPECT_EQ(win.items("Folder1", "Table"), QStringList({"IVdata1"})) << "the table is kept";
    const int before = win.charted.size();
    // A name the controller does not handle asks for no chart.
    win.w.analyzeapply({{"name", "other"}});
    EXPECT_EQ(win.charted.size(), before);
}

// A fit applied on a chart: the fitted chart is drawn with the source's kind (histogram kinds as
// the histogram with its line) in the folder in view, and the fit's workbook is filed as a Table
// item of that folder without a sheet window and without turning to its Table node; a chart that
// cannot be drawn says so and keeps the workbook. With no folder in view both go beside the source.
TEST(TarvenaResults, AFitOnAChartFilesItsWorkbookWithoutOpeningIt)
{
    Window win;
    // The least a sheet window needs; the test only counts how often one is asked for.
    struct Sheet : QWidget, SheetWindow {
        using QWidget::QWidget;
        QWidget *widget() override { return this; }
        void setinfo(const ItemAddress &) override {}
        void _initdataset(const std::shared_ptr<TvnTbModel> &) override {}
        void addsheetfromIPython(const SheetData &) override {}
    };
    int sheetsOpened = 0;
    // Copies the factories already installed, because setWindowKinds() takes the whole set: only
    // `sheet` changes, and charts still reach the recording fakes.
    WindowKinds kinds = static_cast<WindowKinds &>(win.w.windows);
    kinds.sheet = [&sheetsOpened](QWidget *parent) -> SheetWindow * {
        ++sheetsOpened;
        return new Sheet(parent);
    };
    win.w.setWindowKinds(kinds);
    win.w.addnewFolder();
    win.select("Folder2", "Data");
    // figtype is the source chart's kind, `drawn` the kind the fitted chart must be asked for, and
    // `exists` whether the factory can make it.
    struct Case {
        const char *figtype, *drawn;
        bool exists;
    } cases[] = {{"Curvechart1ax", "Curvechart1ax", true},   {"1DHist", "Histfitline1ax", true},
                 {"1DHistweighted", "Histfitline1ax", true}, {"Dotsmargins", "Dotsmargins", true},
                 {"Columnbinchart", "Columnbinchart", true}, {"Tracemarginal", "Tracemarginal", true},
                 {"Scatter1ax", "Scatter1ax", false}};
    // Runs on across the cases, as they share one project: each case must add exactly one table,
    // the undrawable one too.
    int filed = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.figtype);
        win.chartsExist = c.exists;
        // Emptied for each case, so a box can be blamed on the case that raised it.
        win.dialogs->shown.clear();
        CurveFitApply fit;
        fit.datasource = "Figure";
        fit.info =
            Dict{{"rootitem", "Folder1"}, {"childitem", "Figure"}, {"itemname", "chart1"}, {"figtype", c.figtype}};
        fit.workbook = workbook(false);
        win.w.curvefitapply(fit);
        EXPECT_EQ(win.charted.last(), c.drawn);
        EXPECT_EQ(win.items("Folder2", "Table").size(), ++filed);
        const auto stored = win.w.projecttree->project["Folder2"]["Table"].values().last().workbook();
        ASSERT_TRUE(stored);
        // Compares shared pointers: the very workbook of the fit is filed, not a copy.
        EXPECT_EQ(stored, fit.workbook);
        EXPECT_FALSE(stored->viewed());
        EXPECT_EQ(sheetsOpened, 0);
        // the tree stays on the node the user chose
        EXPECT_EQ(win.w.treeWidget_PE->currentItem(), win.w.treeRoot["Folder2"].subtree["Data"]);
        EXPECT_EQ(win.w.projecttree->currentChild(), std::optional<QString>("Data"));
        if (c.exists)
            EXPECT_TRUE(win.dialogs->shown.isEmpty()) << win.dialogs->shown.join("; ").toStdString();
        else
            EXPECT_EQ(win.dialogs->shown, QStringList({"Alert: Unsupported Fig!"}));
    }
    // Seven cases, one of them undrawable: a refused chart leaves no Figure item behind.
    EXPECT_EQ(win.items("Folder2", "Figure").size(), 6);
    // The fit's info names Folder1, but with Folder2 in view nothing is filed beside the source.
    EXPECT_TRUE(win.items("Folder1", "Table").isEmpty());

    win.w.projecttree->updateviewfolder(std::nullopt, std::nullopt);
    // The last case left this false.
    win.chartsExist = true;
    CurveFitApply fit;
    fit.datasource = "Figure";
    fit.info = Dict{{"rootitem", "Folder1"}, {"childitem", "Figure"}, {"itemname", "chart1"}, {"figtype", "1DHist"}};
    fit.workbook = workbook(false);
    win.w.curvefitapply(fit);
    EXPECT_EQ(win.items("Folder1", "Figure").size(), 1);
    EXPECT_EQ(win.items("Folder1", "Table").size(), 1);
}

TEST(TarvenaResults, FittedSignalViewerOpensOncePerWorkbookAndLeavesTheTableAlone)
{
    Window win;
    win.w.projecttree->addTableItem(workbook(true), "Rof1");
    win.w.projecttree->addTableItem(workbook(false), "plain");
    win.select("Folder1", "Table");
    // Row 0 is Rof1, the workbook with fit data; row 1, used further down, is the one without.
    win.w.tableWidget_PE->setCurrentIndex(win.w.projecttree->index(0, 0));
    win.w.viewfittedSignal();
    win.w.viewfittedSignal();
    EXPECT_EQ(win.views, 1) << "the second request only brings it forward";
    EXPECT_EQ(win.viewedSheet, "result") << "a cancelled choice uses result";
    auto *sub = win.w.mdiMain->subWindowList().value(0);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->widget()->windowTitle(), "SignalView_Rof1");
    // The cast holds because the signalview factory makes nothing else. One drawing after two
    // requests: the second did not draw again.
    EXPECT_EQ(static_cast<FakeSignalView *>(sub->widget())->drawn, 1);
    // not set to the 800 x 600 of sheet windows: the size the area gives a new sub-window
    EXPECT_FALSE(sub->isHidden());
    EXPECT_NE(sub->size(), QSize(800, 600));

    auto book = win.w.projecttree->project["Folder1"]["Table"]["Rof1"].workbook();
    // Set by hand, as if a sheet window were showing the workbook, so that a viewer wrongly
    // clearing it on closing would be noticed.
    book->setViewed(true);
    sub->close();
    QTest::qWait(10);
    EXPECT_TRUE(book->viewed()) << "closing the viewer keeps the workbook's sheet window status";

    win.w.tableWidget_PE->setCurrentIndex(win.w.projecttree->index(1, 0));
    win.w.viewfittedSignal();
    // `views` counts viewers made, so it would read 2 here even though the first one is closed.
    EXPECT_EQ(win.views, 1) << "no fit data, no viewer";
}

TEST(TarvenaResults, TheRecordingViewHandsItsResultsToTheController)
{
    Window win;
    // addDataItem() is given no folder, so Folder1 and Data are put in view first, matching the
    // address passed to createRawDatafig().
    win.w.projecttree->updateviewfolder("Folder1", "Data");
    win.w.projecttree->addDataItem(recording(), "data1");
    win.w.createRawDatafig({"Folder1", "Data", "data1"}, "data1");
    auto *view = qobject_cast<trace::Tracebench *>(win.w.mdiMain->subWindowList().value(0)->widget());
    ASSERT_TRUE(view);
    // not set to the 800 x 600 of sheet windows: the size the area gives a new sub-window
    EXPECT_FALSE(view->parentWidget()->isHidden());
    EXPECT_NE(view->parentWidget()->size(), QSize(800, 600));
    // The view has dialogs of its own, apart from the controller's; replaced too, so that none of
    // its boxes can block the test.
    view->dialogs = std::make_shared<Dialogs>();
    // The two cursors stand at different places inside the 4 seconds recorded, so there is a
    // stretch of signal between them.
    view->cv1->setValue(0.5);
    view->cv2->setValue(1.5);

    view->signalpsd();
    EXPECT_EQ(win.items("Folder1", "Figure"), QStringList({"Folder1Figurepsd"}));
    view->allpointhist();
    EXPECT_TRUE(win.items("Folder1", "Figure").contains("data1_allhist"));
    // In the order of the calls: the spectrum is drawn as a plain curve, the all-point histogram
    // as a histogram with its line.
    EXPECT_EQ(win.charted, QStringList({"Curvechart1ax", "Histfitline1ax"}));
    view->transtomanual();
    ASSERT_EQ(win.toolboxes.size(), 1);
    // Item, sweep and channel joined by underscores.
    EXPECT_EQ(win.toolboxes[0]->loaded.value("filename").toString(), "data1_S1_C1");
    EXPECT_EQ(win.toolboxes[0]->info.value("rootitem").toString(), "Folder1");
    win.toolboxes[0]->close();
}

TEST(TarvenaResults, ClosingTheMainWindowClosesTheToolboxes)
{
    Window win;
    win.w.nanoporeanalysis({}, {{"rootitem", "Folder1"}});
    win.w.nanoporeanalysis({}, {{"rootitem", "Folder1"}});
    ASSERT_EQ(win.toolboxes.size(), 2);
    win.w.show();
    win.w.close();
    // The toolboxes are deleted from the event loop; only after that do the QPointers below turn
    // null.
    QTest::qWait(10);
    EXPECT_FALSE(win.toolboxes[0]);
    EXPECT_FALSE(win.toolboxes[1]);
    EXPECT_TRUE(win.w.windows.nptbContain.isEmpty());
}

// An exit whose toolbox's own question is cancelled stops as a whole: the main window and every
// toolbox stay open, the one asked before the cancelled one too, whether the window manager
// closes the window or File > Exit does. Answered, the exit closes the toolboxes and then the
// window, each asked once.
TEST(TarvenaResults, AToolboxKeptOpenStopsTheExit)
{
    // Each way of closing gets a fresh Window, since the second exit of a round really closes
    // everything.
    for (const bool menu : {false, true}) {
        SCOPED_TRACE(menu ? "File > Exit" : "the window manager's close");
        Window win;
        win.w.nanoporeanalysis({}, {{"rootitem", "Folder1"}});
        win.w.nanoporeanalysis({}, {{"rootitem", "Folder1"}});
        ASSERT_EQ(win.toolboxes.size(), 2);
        bool cancel = true;
        int asked[2] = {0, 0};
        // The first toolbox always agrees and the second refuses while `cancel` is set, so the
        // exit meets its refusal after one toolbox has already said yes.
        win.toolboxes[0]->question = [&] {
            ++asked[0];
            return true;
        };
        win.toolboxes[1]->question = [&] {
            ++asked[1];
            return !cancel;
        };
        win.w.show();
        // windowHandle() is null until the native window exists, so the window has to be up before
        // the exit below uses it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&win.w));
        const auto exit = [&] {
            if (menu)
                win.w.actionContainer["actionExit"]->trigger();
            else
                win.w.windowHandle()->close();
            QTest::qWait(10);
        };
        exit();
        EXPECT_EQ(asked[0], 1);
        EXPECT_EQ(asked[1], 1);
        EXPECT_TRUE(win.w.isVisible()) << "the main window stays";
        ASSERT_TRUE(win.toolboxes[0]) << "the toolbox answered before the Cancel stays too";
        ASSERT_TRUE(win.toolboxes[1]);
        EXPECT_TRUE(win.toolboxes[0]->isVisible());
        EXPECT_TRUE(win.toolboxes[1]->isVisible());
        EXPECT_EQ(win.w.windows.nptbContain.size(), 2);

        cancel = false;
        exit();
        // One question from each exit, 1 + 1 = 2. A toolbox closed by a plain close() after
        // agreeing would ask again in closeEvent and make it 3.
        EXPECT_EQ(asked[0], 2) << "asked once per exit, not again by its close";
        EXPECT_EQ(asked[1], 2);
        EXPECT_FALSE(win.w.isVisible());
        EXPECT_FALSE(win.toolboxes[0]);
        EXPECT_FALSE(win.toolboxes[1]);
        EXPECT_TRUE(win.w.windows.nptbContain.isEmpty());
    }
}

TEST(TarvenaResults, PlotActionsCheckTheirSourceAndAnswerUnsupportedKinds)
{
    Window win;
    QAction &line = *win.w.actionContainer["actionCurvechart"];
    QAction &custom = *win.w.actionContainer["actioncustomplot"];

    line.trigger();
    ASSERT_EQ(win.dialogs->shown.size(), 1);
    EXPECT_TRUE(win.dialogs->shown[0].startsWith("Error: ")) << "no sub-window";
    win.w.all3dchartlauncher();
    win.w.freqchartlauncher();
    EXPECT_EQ(win.dialogs->shown.size(), 1) << "3-D and frequency charts do nothing without a source";
    custom.trigger();
    EXPECT_EQ(win.dialogs->shown.last(), "Alert: Unsupported Fig!") << "the free layout needs no source";

    // A bare widget is enough of a source here: its widgettype property marks it as a table.
    auto *sheet = new QWidget;
    sheet->setProperty("widgettype", "Table");
    win.w.mdiMain->addSubWindow(sheet)->show();
    // Activated explicitly, so the test does not depend on show() having made the sub-window the
    // active one.
    win.w.mdiMain->setActiveSubWindow(win.w.mdiMain->subWindowList().first());
    win.w.freqchartlauncher();
    // Still the two boxes from before: with a table active the frequency chart stays silent.
    EXPECT_EQ(win.dialogs->shown.size(), 2) << "the frequency chart needs a recording view";
    win.w.all3dchartlauncher();
    EXPECT_EQ(win.dialogs->shown.last(), "Alert: Unsupported Fig!");
    // The 3-D chart accepts the table as its source and gets as far as the unsupported answer, the
    // third box.
    EXPECT_EQ(win.dialogs->shown.size(), 3);
}
