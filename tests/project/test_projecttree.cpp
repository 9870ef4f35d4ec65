/*
 * Drives the project tree model through its public calls and checks the rows, names, signals and
 * windows that result. Most tests start from a fixture holding a one-folder project with that
 * folder current, add recordings, workbooks or figures through shared pointers, then pick the kind
 * of item that the model shows as table rows. Signal spies count the announcements, so where a spy
 * is created or cleared decides what its count means. Fake windows in a multiple-document area
 * follow their items, record how they were closed, and call back into the model while closing. The
 * last test covers the cell editors that the delegate makes for the same table.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemModelTester>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>

#include "base/errors.h"
#include "project/projecttree.h"
#include "project/projectviews.h"

using namespace tvn;
using namespace tvn::project;

namespace {

// The name goes into the recording's file info, which is where the model's Comments column reads
// it from and writes edits back to.
std::shared_ptr<TvnSamData> recording(const QString &filename = "a.abf")
{
    auto rec = std::make_shared<TvnSamData>();
    rec->fileinfo().insert("filename", filename);
    return rec;
}

// Holds one sheet, "Sheet1". The number of rows matters to the table view, which shows it in
// column 3.
std::shared_ptr<TvnTbModel> workbook(int rows = 3)
{
    auto wb = std::make_shared<TvnTbModel>();
    wb->addnewsheet(QStringLiteral("Sheet1"), 2, rows);
    return wb;
}

// Model resets seen from outside: how deep they are nested now and at most.
struct ResetDepth {
    int now = 0, deepest = 0;
    explicit ResetDepth(Projecttree &model)
    {
        // The count goes up before it is compared, so a single reset gives a deepest value of 1
        // and a reset begun inside another gives 2. Both lambdas keep a pointer to this object
        // without a context object, so it must stay where it is for as long as the model can still
        // reset.
        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset,
                         [this] { deepest = std::max(deepest, ++now); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { --now; });
    }
};

// A chart window whose close handler uses the model, as the main window's handler does: it drops
// its item, and rebuilds no rows (that is the controller's, once the removal is done). It notes
// how deep in a model reset it was closed; `ignoreRemoval` makes it stay open when its item goes.
class FakeChart : public QWidget, public FigureWindow {
public:
    Projecttree *model = nullptr;
    const ResetDepth *depth = nullptr;
    QString folder;
    // The name handed over through setItemname, which can differ from the one asked for: a second
    // "plot" is told "plot_0". The close handler uses it to find its item.
    QString itemname;
    int closes = 0;
    // Stays -1 until the window is closed with a depth counter set; 0 then means that no reset was
    // running.
    int depthAtClose = -1;
    bool ignoreRemoval = false;
    QWidget *figureWidget() override { return this; }
    void setItemname(const QString &name) override { itemname = name; }
    void savefig(const QString &, double, bool) override {}
    QString exporttvnfig(const QString &) override { return {}; }
    void getsavefigIO(h5::File &, const h5::Group &) override {}
    void itemRemoved() override
    {
        // The base class does the closing, so leaving out this call is all it takes to keep the
        // window open.
        if (!ignoreRemoval)
            FigureWindow::itemRemoved();
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        // Read before the model is called, because the drop below may start a reset of its own and
        // blur the result.
        depthAtClose = depth ? depth->now : -1;
        try {
            if (model)
                model->dropitemwithname(folder, "Figure", itemname);
        } catch (const Error &) {
            // its folder went with it
        }
        event->accept();
    }
};

// The window of a recording or workbook.
class FakeView : public QWidget, public ItemView {
public:
    int closes = 0;
    QWidget *viewWidget() override { return this; }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        event->accept();
    }
};

struct Fixture {
    // Must be declared before the tester: members are built in order and destroyed in reverse, so
    // the tester's pointer to the model stays valid for its whole life.
    Projecttree model{"3.1.0"};
    // Checks the model's signals and indexes in the background of each test that uses the fixture.
    // In fatal mode a broken item-model rule aborts the run instead of only logging a warning.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    Fixture()
    {
        model.projectInit();
        // Makes the folder current. projectInit alone leaves no current folder, and adding an item
        // would then fail.
        model.initviewfolder();
    }
    // Changes only the kind shown, within the current folder. Row and column numbers in the tests
    // refer to the kind chosen last.
    void show(const QString &kind) { model.updateviewfolder(model.currentRoot(), kind); }
};

}  // namespace

TEST(Projecttree, InitAndFolders)
{
    Projecttree model("3.1.0");
    // Both spies exist before projectInit, so they catch what it emits: a new folder list, but no
    // project change, because a fresh project counts as unedited.
    QSignalSpy folders(&model, &Projecttree::folderchanged), changed(&model, &Projecttree::projectchanged);
    model.projectInit();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0][0].value<QList<QString>>(), QList<QString>({"Folder1"}));
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(model.project.at("Folder1").keys(), QList<QString>({"Data", "Table", "Figure"}));
    // No folder is current yet, so there are no rows, although the model already reports its five
    // columns.
    EXPECT_FALSE(model.rootitem().isValid());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 5);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    EXPECT_EQ(model.addfolder(), "Folder2");
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(reset.size(), 1);
    model.addfolderwithname("Folder3");
    // Folder2 came from the counter and Folder3 was given by name, so the next generated name has
    // to step over both and lands on Folder4.
    EXPECT_EQ(model.addfolder(), "Folder4") << "taken names are skipped";
    model.projectInit();
    EXPECT_EQ(model.addfolder(), "Folder2") << "numbering restarts";
    // With true the project is left without even its first folder.
    model.projectInit(true);
    EXPECT_TRUE(model.project.isEmpty());

    EXPECT_EQ(filtername("a/b:c"), "a_b_c");
    // The raw string holds seven characters, and each turns into one underscore.
    EXPECT_EQ(filtername(R"(\*?"<>|)"), "_______");
    EXPECT_EQ(filtername("naïve name"), "naïve name");
}

TEST(Projecttree, GeneratedAndGivenNames)
{
    Fixture f;
    f.model.addDataItem(recording());
    f.model.addDataItem(recording());
    EXPECT_EQ(f.model.project.at("Folder1").at("Data").keys(), QList<QString>({"Data1", "Data2"}));
    const QString folder2 = f.model.addfolder();
    f.model.updateviewfolder(folder2, std::nullopt);
    f.model.addDataItem(recording());
    // The new folder has no data of its own, yet the name is Data3, because Data1 and Data2 in
    // Folder1 already used the lower numbers.
    EXPECT_TRUE(f.model.project.at(folder2).at("Data").contains("Data3")) << "numbering runs across folders";

    f.model.updateviewfolder("Folder1", "Table");
    // The order of the cases matters, since each stored name is taken for those after it. The
    // third "result" finds "result" and "result_0" taken and adds the next number to the latter,
    // giving "result_0_1". "a/b" is filtered to "a_b" first, finds that taken and becomes "a_b_0".
    // A lone dot is not accepted as a name and gets a generated one, just as a missing name does.
    struct Case {
        std::optional<QString> given;
        const char *stored;
    } cases[] = {{QString("result"), "result"}, {QString("result"), "result_0"}, {QString("result"), "result_0_1"},
                 {QString("a_b"), "a_b"},       {QString("a/b"), "a_b_0"},       {QString(""), "Table1"},
                 {QString("."), "Table2"},      {std::nullopt, "Table3"}};
    for (const Case &c : cases)
        EXPECT_EQ(f.model.addTableItem(workbook(), c.given), c.stored);
    // Data names lose only what the project file cannot hold.
    f.model.addDataItem(recording(), QString("x:y"));
    // Only the slash is replaced here; the colon above stays, although filtername would turn "x:y"
    // into "x_y". Both items land under Data while Table is the kind shown, so the add call
    // decides the kind, not the view.
    f.model.addDataItem(recording(), QString("run/1"));
    EXPECT_TRUE(f.model.project.at("Folder1").at("Data").contains("x:y"));
    EXPECT_TRUE(f.model.project.at("Folder1").at("Data").contains("run_1"));

    const ItemAddress address = f.model.addnewTable();
    EXPECT_EQ(address, (ItemAddress{"Folder1", "Table", "Table4"}));
    EXPECT_EQ(f.model.getitem(address).workbook()->datalist(), QStringList({"Sheet1"}));
}

TEST(Projecttree, AddingWithoutCurrentFolderFails)
{
    Projecttree model("3.1.0");
    model.projectInit();
    QSignalSpy changed(&model, &Projecttree::projectchanged);
    // The failure has to come before anything is stored or announced, so that a refused item
    // leaves no trace.
    EXPECT_THROW(model.addDataItem(recording()), KeyError);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_TRUE(model.project.at("Folder1").at("Data").isEmpty());
}

TEST(Projecttree, TableRowsTitlesAndFlags)
{
    Fixture f;
    f.model.addDataItem(recording("trace.abf"));
    f.show("Data");
    ASSERT_EQ(f.model.rowCount(), 1);
    EXPECT_EQ(f.model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
    EXPECT_EQ(f.model.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Comments");
    EXPECT_FALSE(f.model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    EXPECT_EQ(f.model.data(f.model.index(0, 1)).toString(), "Data1");
    EXPECT_EQ(f.model.data(f.model.index(0, 4), Qt::ToolTipRole).toString(), "trace.abf");
    // Column 0 carries the check mark only, so it has no text to display.
    EXPECT_FALSE(f.model.data(f.model.index(0, 0)).isValid());
    EXPECT_EQ(f.model.data(f.model.index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_FALSE(f.model.flags(f.model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(f.model.flags(f.model.index(0, 4)) & Qt::ItemIsEditable);
    EXPECT_TRUE(f.model.flags(f.model.index(0, 0)) & Qt::ItemIsUserCheckable);

    // The file-name cell stores the recording's file name.
    QSignalSpy changed(&f.model, &Projecttree::projectchanged);
    // The edit writes through to the recording itself, which is why the lookup below sees the new
    // name without a reload.
    EXPECT_TRUE(f.model.setData(f.model.index(0, 4), "renamed.abf", Qt::EditRole));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(f.model.getitem({"Folder1", "Data", "Data1"}).recording()->filename().toString(), "renamed.abf");

    f.model.addTableItem(workbook(7), QString("tb"));
    f.show("Table");
    EXPECT_EQ(f.model.data(f.model.index(0, 2)).toString(), "customized");
    // The 7 is the row count given to the workbook helper.
    EXPECT_EQ(f.model.data(f.model.index(0, 3)).toString(), "7");
    // Column 4 is editable for recordings but not for workbooks, so the flags depend on the kind
    // shown as well as on the column.
    EXPECT_FALSE(f.model.flags(f.model.index(0, 4)) & Qt::ItemIsEditable);
    f.show("Figure");
    EXPECT_EQ(f.model.columnCount(), 3);
    EXPECT_EQ(f.model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "figType");
    // Without a kind there is nothing to list, and the headers lose their titles too.
    f.model.updateviewfolder("Folder1", std::nullopt);
    EXPECT_EQ(f.model.rowCount(), 0);
    EXPECT_FALSE(f.model.headerData(1, Qt::Horizontal, Qt::DisplayRole).isValid());
}

TEST(Projecttree, RenamesAndChecks)
{
    Fixture f;
    for (const char *name : {"t1", "t2", "t3"})
        f.model.addTableItem(workbook(), QString(name));
    f.show("Table");
    QSignalSpy changed(&f.model, &Projecttree::projectchanged);
    // "t2" belongs to another item and "t1" is the row's own name, so neither is a rename. A
    // refusal returns false and emits no project change.
    for (const char *refused : {"t2", "t1", "", ".."})
        EXPECT_FALSE(f.model.setData(f.model.index(0, 1), refused, Qt::EditRole)) << refused;
    // A free name is refused as well when it does not come with the edit role.
    EXPECT_FALSE(f.model.setData(f.model.index(0, 1), "new", Qt::DisplayRole));
    EXPECT_EQ(changed.size(), 0);

    EXPECT_TRUE(f.model.setData(f.model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(f.model.setData(f.model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    // Row 2 was checked before row 0, but the list follows the row order.
    EXPECT_EQ(f.model.checkitemindexs(), QList<int>({0, 2}));
    EXPECT_EQ(f.model.checkitemnames(), QStringList({"t1", "t3"}));
    EXPECT_EQ(changed.size(), 0) << "check marks are not project changes";

    EXPECT_TRUE(f.model.setData(f.model.index(0, 1), "a/b", Qt::EditRole));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(f.model.vieweditemnames(), QStringList({"t2", "t3", "a_b"})) << "renamed item goes last, filtered";
    // Marks belong to row numbers, and the rename moved the rows. Had marks 0 and 2 been kept,
    // they would now point at "t2" and "a_b" instead of "t3" and "a_b".
    EXPECT_TRUE(f.model.checkitemindexs().isEmpty());

    f.model.headerClick(true);
    EXPECT_EQ(f.model.checkitemindexs(), QList<int>({0, 1, 2}));
    f.model.headerClick(false);
    EXPECT_TRUE(f.model.checkitemindexs().isEmpty());
}

TEST(Projecttree, Lookups)
{
    Fixture f;
    f.model.addTableItem(workbook(), QString("table1"));
    EXPECT_EQ(f.model.getsheet("Folder1,Table,table1,Sheet1")->sheetname(), "Sheet1");
    // A sheet address needs four parts: folder, kind, item and sheet. Three parts are a malformed
    // address, which is a different error from a well-formed one that leads nowhere.
    EXPECT_THROW(f.model.getsheet("Folder1,Table,table1"), ValueError);
    // Parts are not trimmed, so " Table" with its leading space is an unknown key.
    EXPECT_THROW(f.model.getsheet("Folder1, Table,table1,Sheet1"), KeyError);
    EXPECT_THROW(f.model.getitem({"Folder1", "Table", "gone"}), KeyError);
    f.show("Table");
    // Qt reports -1 when no row is selected; it must not be taken as counting from the end.
    EXPECT_THROW(f.model.getcurrentitem(-1), IndexError);
    EXPECT_TRUE(f.model.getcurrentitem(0).workbook());
}

TEST(Projecttree, RemovingRows)
{
    Fixture f;
    for (int i = 0; i < 4; ++i)
        f.model.addTableItem(workbook());
    f.show("Table");
    f.model.setData(f.model.index(1, 0), Qt::Checked, Qt::CheckStateRole);
    f.model.setData(f.model.index(3, 0), Qt::Checked, Qt::CheckStateRole);
    QSignalSpy changed(&f.model, &Projecttree::projectchanged);
    f.model.dropcheckedItem("Folder1", "Table");
    EXPECT_EQ(f.model.vieweditemnames(), QStringList({"Table1", "Table3"}));
    EXPECT_EQ(f.model.checklist, QList<bool>({false, false}));
    // Dropping two checked rows gives five signals, and the call at the end of this test, with
    // nothing checked, still gives one. Receivers have to cope with repeated announcements.
    EXPECT_EQ(changed.size(), 5);

    EXPECT_THROW(f.model.dropitem("Folder1", "Table", -1), IndexError) << "no selected row removes nothing";
    EXPECT_EQ(f.model.rowCount(), 2);
    f.model.dropallitenms("Folder1", "Table");
    EXPECT_EQ(f.model.rowCount(), 0);
    EXPECT_TRUE(f.model.project.at("Folder1").at("Table").isEmpty());

    // Cleared so that only the call on the now empty table is counted.
    changed.clear();
    f.model.dropcheckedItem("Folder1", "Table");
    EXPECT_EQ(changed.size(), 1);
}

TEST(Projecttree, FitDataAndFolders)
{
    Fixture f;
    auto wb = workbook();
    auto result = std::make_shared<Sheetgrid>();
    result->fitdata = FitArray();
    wb->addsheet(QString("result"), result);
    f.model.addTableItem(wb, QString("fits"));
    f.show("Table");
    // Takes the fit away from the sheets of the workbook in row 0 but keeps the workbook and its
    // "result" sheet. The test sees this through its own pointer because the model shares the
    // object.
    f.model.dropfitdata("Folder1", "Table", 0);
    EXPECT_FALSE(wb->at("result")->fitdata.has_value());
    EXPECT_EQ(f.model.rowCount(), 1);

    // A second folder gives the model somewhere to go when the current one is deleted. Deleting
    // the last folder leaves no current folder at all.
    f.model.addfolder();
    QSignalSpy folders(&f.model, &Projecttree::folderchanged);
    f.model.deletefolder("Folder1");
    EXPECT_EQ(folders[0][0].value<QList<QString>>(), QList<QString>({"Folder2"}));
    EXPECT_EQ(f.model.rootitem().toString(), "Folder2");
    f.model.deletefolder("Folder2");
    EXPECT_TRUE(f.model.project.isEmpty());
    EXPECT_FALSE(f.model.rootitem().isValid());
}

// Charts in a multiple-document area, each following its figure item, added under the given names.
QList<FakeChart *> addCharts(Projecttree &model, QMdiArea &area, const ResetDepth &depth, const QStringList &names)
{
    QList<FakeChart *> charts;
    for (const QString &name : names) {
        auto *chart = new FakeChart;
        chart->model = &model;
        chart->depth = &depth;
        // Read when the chart is added, so the wanted folder must be made current before this
        // helper is called.
        chart->folder = model.currentRoot().value_or(QString());
        // The area wraps the chart in a subwindow and owns both, so the returned pointers are
        // borrowed. Closing such a subwindow only schedules its deletion; counters of closed
        // charts can be read as long as no event loop has run in between.
        QMdiSubWindow *sub = area.addSubWindow(chart);
        auto record = std::make_shared<FigureRecord>();
        record->formID = sub;
        record->widgetID = chart;
        record->widgetGuard = chart;
        record->figtype = "Curvechart";
        // Comes before followItem because the model settles the final name here, and the chart is
        // to carry that one.
        model.addFigureItem(record, name);
        followItem(model, ProjectItem(record), *chart);
        charts << chart;
    }
    return charts;
}

TEST(Projecttree, EditsOfItsWorkbooksAndFiguresAreChangesOfTheProject)
{
    Fixture f;
    ResetDepth depth(f.model);
    QMdiArea area;
    const auto wb = workbook();
    const QString name = f.model.addTableItem(wb, QString("wb"));
    const QList<FakeChart *> charts = addCharts(f.model, area, depth, {"plot"});
    // Keeps the chart open once its item is dropped, so the end of the test can look at its
    // callback.
    charts[0]->ignoreRemoval = true;
    // Done before the spy exists, so adding this sheet is not counted.
    wb->addnewsheet(QStringLiteral("Sheet2"));
    QSignalSpy changed(&f.model, &Projecttree::projectchanged);

    wb->at("Sheet1")->setCell(0, 0, 5.0);  // a sheet's cell, told through its workbook
    EXPECT_EQ(changed.size(), 1);
    wb->updateViewsheet("Sheet2");  // another sheet in view is no change of the project
    EXPECT_EQ(changed.size(), 1);
    // The callback is filled while the chart's item is in the project and must be empty again once
    // the item is gone.
    ASSERT_TRUE(charts[0]->contentChanged);
    charts[0]->contentChanged();  // a chart's edit
    EXPECT_EQ(changed.size(), 2);

    // once out of the project, their edits are not the project's
    f.model.dropitemwithname("Folder1", "Table", name);
    f.model.dropitemwithname("Folder1", "Figure", "plot");
    // The two drops are project changes themselves; clearing leaves only what the late cell edit
    // would add.
    changed.clear();
    wb->at("Sheet1")->setCell(0, 0, 6.0);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(charts[0]->contentChanged);
}

TEST(Projecttree, RemovedFiguresCloseTheirWindowsThroughTheAnnouncement)
{
    Fixture f;
    ResetDepth depth(f.model);
    QMdiArea area;
    const QList<FakeChart *> charts = addCharts(f.model, area, depth, {"plot", "Figure1", "plot"});
    EXPECT_EQ(charts[2]->itemname, "plot_0");
    EXPECT_EQ(charts[2]->windowTitle(), "plot_0");
    f.show("Figure");
    ASSERT_EQ(f.model.rowCount(), 3);
    QSignalSpy removed(&f.model, &Projecttree::itemsRemoved);
    // Marks "plot_0" in row 2. Dropping row 0 moves it to row 1, and the mark has to move along
    // with it.
    f.model.setData(f.model.index(2, 0), Qt::Checked, Qt::CheckStateRole);
    f.model.dropitem("Folder1", "Figure", 0);
    EXPECT_EQ(charts[0]->closes, 1);
    EXPECT_EQ(charts[0]->depthAtClose, 0) << "the window closes after the model's reset, not inside it";
    ASSERT_EQ(removed.size(), 1);
    const auto gone = removed[0][0].value<QList<RemovedItem>>();
    ASSERT_EQ(gone.size(), 1);
    EXPECT_EQ(gone[0].address, (ItemAddress{"Folder1", "Figure", "plot"}));
    // The announcement carries the removed item itself, since by then the model can no longer look
    // it up.
    EXPECT_EQ(gone[0].item.figure()->widgetID, charts[0]);
    EXPECT_EQ(f.model.vieweditemnames(), QStringList({"Figure1", "plot_0"}));
    EXPECT_EQ(f.model.checkitemindexs(), QList<int>({1})) << "the flags left are those of the rows left";

    // A window that ignores the announcement stays open; the model goes on without it.
    charts[2]->ignoreRemoval = true;
    f.model.dropallitenms("Folder1", "Figure");
    EXPECT_EQ(f.model.rowCount(), 0);
    EXPECT_TRUE(f.model.project.at("Folder1").at("Figure").isEmpty());
    EXPECT_EQ(charts[1]->closes, 1);
    EXPECT_EQ(charts[2]->closes, 0);
    // The two figures still left are announced separately, raising the count from 1 to 3.
    EXPECT_EQ(removed.size(), 3);
    // Closed late, its handler finds its item gone and changes nothing.
    charts[2]->parentWidget()->close();
    EXPECT_EQ(charts[2]->closes, 1);
    EXPECT_TRUE(f.model.project.at("Folder1").at("Figure").isEmpty());
    EXPECT_EQ(depth.deepest, 1) << "no reset ever nests";
}

TEST(Projecttree, ClearingAndFolderRemovalCloseEveryWindowOnce)
{
    Fixture f;
    ResetDepth depth(f.model);
    QMdiArea area;
    // Added before the recording on purpose to tell the orders apart: the announcement checked
    // below goes by kind, Data, Table, Figure, not by time of adding.
    f.model.addTableItem(workbook(), QString("tb"));
    f.model.addDataItem(recording(), QString("rec"));
    const QList<FakeChart *> charts = addCharts(f.model, area, depth, {"c1", "c2"});
    QList<FakeView *> views;
    for (const ItemAddress &address : {ItemAddress{"Folder1", "Table", "tb"}, ItemAddress{"Folder1", "Data", "rec"}}) {
        views << new FakeView;
        area.addSubWindow(views.last());
        followItem(f.model, f.model.getitem(address), *views.last());
    }
    const QString folder2 = f.model.addfolder();
    // Needed before the next charts are added, as they go into the current folder.
    f.model.updateviewfolder(folder2, std::nullopt);
    const QList<FakeChart *> other = addCharts(f.model, area, depth, {"c3"});

    QSignalSpy removed(&f.model, &Projecttree::itemsRemoved);
    f.model.deletefolder(folder2);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(other[0]->closes, 1);
    EXPECT_EQ(charts[0]->closes + views[0]->closes, 0) << "windows of other folders stay";

    // Starting over removes all that was left. The charts' close handlers then search a new
    // Folder1 that does not hold their items, so it must stay as it is.
    f.model.projectInit();
    ASSERT_EQ(removed.size(), 2) << "one announcement for the whole project";
    QStringList names;
    for (const RemovedItem &gone : removed[1][0].value<QList<RemovedItem>>())
        names << gone.address.childitem + "/" + gone.address.itemname;
    EXPECT_EQ(names, QStringList({"Data/rec", "Table/tb", "Figure/c1", "Figure/c2"}));
    for (FakeChart *chart : charts) {
        EXPECT_EQ(chart->closes, 1);
        EXPECT_EQ(chart->depthAtClose, 0);
    }
    for (FakeView *view : views)
        EXPECT_EQ(view->closes, 1);
    EXPECT_EQ(depth.deepest, 1) << "no reset ever nests";
    EXPECT_EQ(f.model.project.keys(), QList<QString>({"Folder1"}));
    EXPECT_TRUE(f.model.project.at("Folder1").at("Figure").isEmpty());
}

TEST(TVNDelegate, WorkbookNamesTakeIdentifiersOnly)
{
    Fixture f;
    // The model accepts a hyphen in a given name, while the editor's validator does not let one be
    // typed.
    f.model.addTableItem(workbook(), QString("my-table"));
    f.show("Table");
    TVNDelegate delegate;
    QWidget parent;
    // The editor becomes a child of the parent widget and is destroyed with it.
    QWidget *editor = delegate.createEditor(&parent, QStyleOptionViewItem(), f.model.index(0, 1));
    auto *edit = qobject_cast<QLineEdit *>(editor);
    ASSERT_TRUE(edit);
    ASSERT_TRUE(edit->validator());
    delegate.setEditorData(edit, f.model.index(0, 1));
    EXPECT_EQ(edit->text(), "my-table") << "the editor opens with the shown name, unchecked";
    for (const char *bad : {"1abc", "a b", "a.b", "a-b", "é"}) {
        QString text = bad;
        int pos = 0;
        // The result must be Invalid rather than Intermediate, because a line edit refuses a
        // keystroke only for the former.
        EXPECT_EQ(edit->validator()->validate(text, pos), QValidator::Invalid) << bad;
    }
    // An underscore may come first, and digits may follow it.
    QString good = "_a1";
    int pos = 0;
    EXPECT_EQ(edit->validator()->validate(good, pos), QValidator::Acceptable);

    f.model.addDataItem(recording());
    f.show("Data");
    // The file-name cell of a recording takes free text, so its editor comes without a validator.
    QWidget *plain = delegate.createEditor(&parent, QStyleOptionViewItem(), f.model.index(0, 4));
    auto *plainEdit = qobject_cast<QLineEdit *>(plain);
    ASSERT_TRUE(plainEdit);
    EXPECT_EQ(plainEdit->validator(), nullptr);
}
