#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidgetItem>
#include <QUrl>

#include "boxclicker.h"
#include "bytemutation.h"
#include "filesizelimit.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "io/npyfile.h"
#include "oracle.h"
#include "plot/rcparams.h"
#include "project/ziparchive.h"
#include "shell/shellsettings.h"
#include "shell/workbench.h"
#include "smalldisk.h"

using namespace tvn;
using namespace tvn::project;
using namespace tvn::shell;

namespace {

class ScriptedDialogs : public tvn::widgets::UserDialogs {
public:
    QStringList shown;  // titles of the message boxes, in order
    QStringList texts;  // and their texts
    QString saveAnswer, openAnswer, folderAnswer;
    int answer = QMessageBox::Ok;
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        shown << title;
        texts << text;
        return answer;
    }
    int warning(QWidget *, const QString &title, const QString &text, int) override
    {
        shown << title;
        texts << text;
        return answer;
    }
    bool realQuestions = false;  // questions come up as boxes (answered by a BoxClicker)
    int question(QWidget *parent, const QString &title, const QString &text, int buttons) override
    {
        shown << title;
        texts << text;
        return realQuestions ? UserDialogs::question(parent, title, text, buttons) : answer;
    }
    QStringList saveStarts;  // where the save dialogs started
    QString saveFileName(QWidget *, const QString &, const QString &dir, const QString &, const QString &) override
    {
        saveStarts << dir;
        return saveAnswer;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return openAnswer; }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QString &filter) override
    {
        filters << filter;
        return {};
    }
    QStringList folderStarts;  // where the folder choosers started
    QString existingDirectory(QWidget *, const QString &, const QString &dir) override
    {
        folderStarts << dir;
        return folderAnswer;
    }
    QStringList filters;  // of the multi-file dialogs, in order
};

// The sub-window protocol every fake view shares: its properties, its info and its close signal.
template <typename Interface> class FakeItemWindow : public QWidget, public Interface {
public:
    ItemAddress info;
    FakeItemWindow(QWidget *parent, const char *type) : QWidget(parent)
    {
        setProperty("widgettype", type);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QWidget *widget() override { return this; }
    void setinfo(const ItemAddress &address) override
    {
        info = address;
        setProperty("rootitem", address.rootitem);
        setProperty("childitem", address.childitem);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (this->closeSignal)
            this->closeSignal(info, windowTitle());
        QWidget::closeEvent(event);
    }
};

// A sheet window that remembers what the controller gave it.
class FakeSheet : public FakeItemWindow<tvn::windowkinds::SheetWindow> {
public:
    std::shared_ptr<TvnTbModel> workbook;
    std::vector<SheetData> added;
    FakeSheet(QWidget *parent) : FakeItemWindow(parent, "Table") {}
    void _initdataset(const std::shared_ptr<TvnTbModel> &wb) override { workbook = wb; }
    void addsheetfromIPython(const SheetData &data) override { added.push_back(data); }
};

// A camera view that remembers its data.
class FakeCamera : public FakeItemWindow<tvn::windowkinds::CameraWindow> {
public:
    std::shared_ptr<FramestackData> camera;
    FakeCamera(QWidget *parent) : FakeItemWindow(parent, "SpeDataFigure") {}
    void setmodel(const std::shared_ptr<FramestackData> &c) override { camera = c; }
};

// A chart that stores one number ("payload") in its group, as real charts store their figure.
class FakeChart : public QWidget, public tvn::windowkinds::ChartWindow {
public:
    double payload = 0;
    QStringList saved;        // image paths written by savefig
    bool cancelSave = false;  // the user cancels the writing of a long figure
    tvn::plot::Figure figure;
    FakeChart()
    {
        setProperty("widgettype", "figure");
        setAttribute(Qt::WA_DeleteOnClose);
        tag.insert("figtype", "FakeLine");
    }
    QWidget *figureWidget() override { return this; }
    void savefig(const QString &path, double, bool) override
    {
        if (cancelSave)
            throw tvn::JobCancelled();
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            saved << path;
    }
    QString exporttvnfig(const QString &) override { return {}; }
    bool failWrite = false;  // its figure cannot be written (its data went)
    void getsavefigIO(tvn::h5::File &, const tvn::h5::Group &group) override
    {
        if (failWrite)
            throw tvn::IOError("the figure's data is gone");
        tvn::h5::writeAttribute(group.id(), "figtype", tvn::h5::PyValue(tag.value("figtype").toString()));
        tvn::h5::writeAttribute(group.id(), "charttypes", tvn::h5::fromVariant(info.toVariant()));
        tvn::h5::writeAttribute(group.id(), "payload", tvn::h5::PyValue(payload));
    }
    void loadfig(tvn::h5::File &, const tvn::h5::Group &group) override
    {
        payload = tvn::h5::toVariant(tvn::h5::readAttribute(group.id(), "payload")).toDouble();
        if (payload < 0)
            throw tvn::ValueError("a broken figure");
    }
    tvn::plot::Figure *fig() override { return &figure; }
    // A chart may stay open when its figure goes; the project must not mind.
    bool ignoreRemoval = false;
    void itemRemoved() override
    {
        if (!ignoreRemoval)
            ChartWindow::itemRemoved();
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (closeSignal)
            closeSignal(info, windowTitle());
        QWidget::closeEvent(event);
    }
};

// A figure store as the charts write it: one group per figure with its kind and record.
void writeFigureStore(const QString &path, const QList<std::tuple<QString, QString, Dict, double>> &figures,
                      std::optional<QStringList> listed = std::nullopt)
{
    tvn::h5::File store = tvn::h5::File::create(path);
    const auto root = store.root();
    tvn::h5::markPyTablesRoot(root);
    QStringList names;
    for (const auto &[group, kind, record, payload] : figures) {
        const auto g = tvn::h5::createPyGroup(root, group);
        tvn::h5::writeAttribute(g.id(), "figtype", tvn::h5::PyValue(kind));
        tvn::h5::writeAttribute(g.id(), "charttypes", tvn::h5::fromVariant(record.toVariant()));
        tvn::h5::writeAttribute(g.id(), "payload", tvn::h5::PyValue(payload));
        names << group;
    }
    tvn::h5::writeAttribute(root.id(), "figurelist", tvn::h5::fromStringList(listed.value_or(names)));
    store.commit();
}

// A project of one folder whose archive holds its workbook file `table` alone (no recording
// part), built in `inner`: opening it reads it in part.
void writeTablesOnlyProject(const QString &table, const QString &inner, const QString &path)
{
    io::zipfile::Writer w(inner);
    w.addFile("Table.tvntbz", table);
    w.commit();
    io::zipfile::Writer p(path);
    p.addFile("Folder1.tvnfd", inner);
    p.commit();
}

struct Window {
    Tarvena w;
    ScriptedDialogs *dialogs;
    std::optional<Dict> exportRecord;  // what the figure export dialog answers
    Window()
    {
        auto d = std::make_unique<ScriptedDialogs>();
        dialogs = d.get();
        w.setDialogs(std::move(d));
        tvn::windowkinds::WindowKinds kinds;
        kinds.sheet = [](QWidget *parent) { return new FakeSheet(parent); };
        kinds.camera = [](QWidget *parent) { return new FakeCamera(parent); };
        kinds.figattrsnew.insert("FakeLine", [] { return new FakeChart; });
        kinds.figureExport = [this](const QString &) { return exportRecord; };
        w.setWindowKinds(kinds);
    }
    void select(const QString &folder, const QString &kind = QString())
    {
        const auto &node = w.treeRoot[folder];
        w.treeWidget_PE->setCurrentItem(kind.isEmpty() ? node.id : node.subtree[kind]);
    }
};

}  // namespace

TEST(Tarvena, StartUpState)
{
    Window win;
    EXPECT_EQ(win.w.windowTitle(), "Tarvena    untitled.tvn*");
    EXPECT_EQ(win.w.projecttree->project.keys(), QList<QString>({"Folder1"}));
    const auto node = win.w.getcurrentTreeSelected();
    EXPECT_EQ(node.rootitem, "Folder1");
    EXPECT_EQ(node.childitem, "Table");
    EXPECT_EQ(win.w.projecttree->rowCount(), 0);
    EXPECT_EQ(win.w.tableWidget_PE->model(), win.w.projecttree);
    const auto current = win.w.currentSelectedItem();
    EXPECT_EQ(current.itemname.toInt(), -1);
    // Figures are saved into the project's folder unless the user picks another.
    EXPECT_EQ(tvn::plot::rc().text("savefig.directory"), win.w.project.defaultsPath);
}

TEST(Tarvena, ApplicationFontsAreRegisteredAndOtherFilesSkipped)
{
    QTemporaryDir dir;
    const QString fonts = dir.filePath("config/tracestore/fonts");
    ASSERT_TRUE(QDir().mkpath(fonts));
    QFile notAFont(fonts + "/readme.txt");
    ASSERT_TRUE(notAFont.open(QIODevice::WriteOnly));
    notAFont.write("not a font");
    notAFont.close();
    EXPECT_EQ(tvn::shell::mplinit(dir.path()), 0);
    const QString system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!QFile::exists(system))
        GTEST_SKIP() << "no font file to register";
    ASSERT_TRUE(QFile::copy(system, fonts + "/Sans.ttf"));
    EXPECT_EQ(tvn::shell::mplinit(dir.path()), 1);
}

TEST(Tarvena, FoldersAndVisibilityRule)
{
    Window win;
    EXPECT_EQ(win.w.addnewFolder(), "Folder2");
    EXPECT_EQ(win.w.addnewFolder(), "Folder3");
    ASSERT_EQ(win.w.treeWidget_PE->topLevelItemCount(), 3);

    struct Sub {
        const char *type, *root, *child;
    } subs[] = {{"figure", "Folder1", "Figure"},
                {"RawDataFigure", "Folder2", "Data"},
                {"Table", "Folder1", "Table"},
                {"RawDataFigure", "Folder1", "Data"}};
    QList<QMdiSubWindow *> windows;
    for (const Sub &s : subs) {
        auto *widget = new QWidget;
        widget->setProperty("widgettype", s.type);
        widget->setProperty("rootitem", s.root);
        widget->setProperty("childitem", s.child);
        windows << win.w.mdiMain->addSubWindow(widget);
        windows.last()->show();
    }
    struct Case {
        const char *folder, *kind;
        QList<bool> visible;
    } cases[] = {{"Folder1", "", {true, false, true, true}},
                 {"Folder1", "Table", {true, false, true, false}},
                 {"Folder1", "Figure", {true, false, false, false}},
                 {"Folder2", "Data", {false, true, false, false}}};
    for (const Case &c : cases) {
        win.select(c.folder, c.kind);
        for (int i = 0; i < windows.size(); ++i)
            EXPECT_EQ(!windows[i]->isHidden(), c.visible[i]) << c.folder << "/" << c.kind << " window " << i;
    }
    win.w.treeWidget_PE->setCurrentItem(nullptr);
    win.w.updateItemsView();
    for (QMdiSubWindow *sub : windows)
        EXPECT_TRUE(sub->isHidden());

    win.select("Folder2");
    win.w.deleteFolder();
    EXPECT_EQ(win.w.projecttree->project.keys(), QList<QString>({"Folder1", "Folder3"}));
    EXPECT_EQ(win.w.addnewFolder(), "Folder4");
}

namespace {
QStringList entries(const QMenu *menu)
{
    QStringList names;
    for (QAction *a : menu->actions())
        names << (a->menu() ? a->menu()->objectName() + "(" + entries(a->menu()).join(" ") + ")" : a->objectName());
    return names;
}
}  // namespace

TEST(Tarvena, ContextMenusOfferTheActionsOfTheNodeAndTheRow)
{
    Window win;
    const QStringList common{"actionNewFolder", "actionDeleteFolder", "actionDeleteAllFolder", "actionExpandAall",
                             "actionCollapseAll"};
    struct TreeCase {
        const char *kind, *extra;
    } treeCases[] = {{"", nullptr},
                     {"Table", "actionExportTableFolder"},
                     {"Figure", "actionExportFigureFolder"},
                     {"Data", "actionTotracestore"}};
    for (const TreeCase &c : treeCases) {
        win.select("Folder1", c.kind);
        QStringList expected = common;
        if (c.extra)
            expected << c.extra;
        EXPECT_EQ(entries(win.w.buildTreeMenu()), expected) << c.kind;
    }

    // a workbook whose "result" sheet carries fit data, and one without
    auto fitted = std::make_shared<TvnTbModel>();
    auto result = std::make_shared<Sheetgrid>(SheetData::fromArray(2, 1, std::vector<double>{1, 2}));
    result->fitdata = FitArray::fromFrame(Frame::fromMatrix(2, 3, std::vector<double>{0, 1, 1, 1, 2, 2}));
    fitted->addsheet(QStringLiteral("result"), result);
    win.select("Folder1", "Table");
    win.w.projecttree->addTableItem(fitted, QString("fitted"));
    win.w.projecttree->addTableItem(std::make_shared<TvnTbModel>(), QString("plain"));
    const QString exports = "Export Result(actionToCSV actionToMatlabfile actionToExcel actionToTvnTable)";
    const QStringList deletes{"actionDeleteCurrent", "actionDeleteChecked", "actionDeleteAll"};
    const QStringList tableRow{"actionOpenDataTable", "actionNewTable", "actionImportTable", "actionMergeresult"};
    struct RowCase {
        const char *kind;
        int row;
        QStringList expected;
    } rowCases[] = {
        {"Table", 0, tableRow + QStringList{"actionViewfittedSignal", "actionDropfittedSignal", exports} + deletes},
        {"Table", 1, tableRow + QStringList{exports} + deletes},
        {"Table", -1, {"actionNewTable", "actionImportTable"}},
        {"Data", -1, {"actionimportfile"}},
        {"Figure", -1, {"actionImportTVNfig", "actionImportTVNfigfolder"}},
        {"", -1, {}},
    };
    for (const RowCase &c : rowCases) {
        win.select("Folder1", c.kind);
        if (c.row >= 0)
            win.w.tableWidget_PE->selectRow(c.row);
        else
            win.w.tableWidget_PE->clearSelection();
        ASSERT_EQ(win.w.tableWidget_PE->currentRow(), c.row) << c.kind;
        EXPECT_EQ(entries(win.w.buildTableMenu()), c.expected) << c.kind << " row " << c.row;
    }
    // dropping the fit data takes the two fit entries out of the next menu
    win.select("Folder1", "Table");
    win.w.tableWidget_PE->selectRow(0);
    result->fitdata.reset();
    EXPECT_EQ(entries(win.w.buildTableMenu()), tableRow + QStringList{exports} + deletes);
    EXPECT_EQ(win.w.tablemenuexport->objectName(), "Export Result");
}

TEST(Tarvena, NewTableOpensOneSheetWindowPerWorkbook)
{
    Window win;
    win.w.createNewTable();
    ASSERT_EQ(win.w.mdiMain->subWindowList().size(), 1);
    QMdiSubWindow *sub = win.w.mdiMain->subWindowList().first();
    EXPECT_EQ(sub->size(), QSize(800, 600));
    auto *sheet = dynamic_cast<FakeSheet *>(sub->widget());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->info.itemname, "Table1");
    EXPECT_EQ(sheet->workbook->datalist(), QStringList({"Sheet1"}));
    EXPECT_EQ(sheet->getpj("Folder1,Table,Table1,Sheet1")->sheetname(), "Sheet1");

    // Opening it again activates the same window.
    win.select("Folder1", "Table");
    win.w.tableWidget_PE->selectRow(0);
    win.w.alldatatableEntrance();
    EXPECT_EQ(win.w.mdiMain->subWindowList().size(), 1);

    const auto workbook = win.w.projecttree->getitem({"Folder1", "Table", "Table1"}).workbook();
    EXPECT_TRUE(workbook->viewed());
    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(workbook->viewed()) << "closing the window clears the view status";
    EXPECT_EQ(workbook->form(), nullptr);
}

TEST(Tarvena, AnEditOfAnItemMarksTheSavedProjectUnsavedAndSavingClearsIt)
{
    QTemporaryDir dir;
    Window win;
    win.w.projecttree->addTableItem(std::make_shared<TvnTbModel>(), QString("wb"));
    const auto workbook = win.w.projecttree->getitem({"Folder1", "Table", "wb"}).workbook();
    workbook->addnewsheet(QStringLiteral("Sheet1"));
    win.dialogs->saveAnswer = dir.filePath("work.tvn");
    win.w.saveproject();
    ASSERT_FALSE(win.w.project.unsaved);

    workbook->at("Sheet1")->setCell(0, 0, 2.5);  // no call of the controller in between
    EXPECT_TRUE(win.w.project.unsaved);
    EXPECT_TRUE(win.w.windowTitle().endsWith("work.tvn*"));

    win.w.saveproject();
    EXPECT_FALSE(win.w.project.unsaved);
    EXPECT_FALSE(win.w.windowTitle().endsWith("*"));
}

// Save and Save as share one operation: the menu entry chosen says whether a named project is
// asked for a new place.
TEST(Tarvena, SaveAsAsksForAPlaceAndSaveDoesNotOnceTheProjectHasOne)
{
    QTemporaryDir dir;
    Window win;
    win.w.createNewTable();
    win.dialogs->saveAnswer = dir.filePath("first.tvn");
    win.w.actionContainer["actionSave"]->trigger();
    ASSERT_EQ(win.dialogs->saveStarts.size(), 1) << "an untitled project asks where";
    ASSERT_TRUE(QFile::exists(dir.filePath("first.tvn")));

    win.w.addnewFolder();
    win.w.actionContainer["actionSave"]->trigger();
    EXPECT_EQ(win.dialogs->saveStarts.size(), 1) << "a named project is saved in place";
    EXPECT_FALSE(win.w.project.unsaved);

    win.dialogs->saveAnswer = dir.filePath("second.tvn");
    win.w.actionContainer["actionSaveas"]->trigger();
    EXPECT_EQ(win.dialogs->saveStarts.size(), 2) << "Save as asks again";
    EXPECT_TRUE(QFile::exists(dir.filePath("second.tvn")));
    EXPECT_TRUE(win.w.windowTitle().endsWith("second.tvn"));
}

TEST(Tarvena, SaveAndReopenAProject)
{
    QTemporaryDir dir;
    Window win;
    win.w.createNewTable();
    auto rec = std::make_shared<TvnSamData>();
    rec->fileinfo().insert("filename", "trace.abf");
    ChannelMap channels;
    channels.insert("Im", std::make_shared<TvnChannel>(SampleArray({1.0, 2.0}), Dict{{"fs", 1000.0}}));
    rec->insert("sweep0", std::make_shared<TracestoreSweep>(channels, "sweep0"));
    win.w.projecttree->addDataItem(rec, QString("rec"));
    win.w.addnewFolder();

    const QString path = dir.filePath("work.tvn");
    win.dialogs->saveAnswer = path;
    win.w.saveproject();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(win.w.windowTitle(), "Tarvena    " + dir.path() + "/work.tvn");
    EXPECT_FALSE(win.w.project.unsaved);
    EXPECT_EQ(win.dialogs->shown.last(), "Notice");

    // A change marks the named project unsaved, once.
    win.w.addnewFolder();
    win.w.addnewFolder();
    EXPECT_TRUE(win.w.windowTitle().endsWith("work.tvn*"));
    EXPECT_FALSE(win.w.windowTitle().endsWith("**"));
    EXPECT_TRUE(win.w.project.unsaved);

    Window other;
    other.w.loadproject(QVariant(path));
    EXPECT_EQ(other.w.projecttree->project.keys(), QList<QString>({"Folder1", "Folder2"}));
    EXPECT_TRUE(other.w.projecttree->getitem({"Folder1", "Table", "Table1"}).workbook());
    const auto back = other.w.projecttree->getitem({"Folder1", "Data", "rec"}).recording();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sweep("sweep0").channelMap().at("Im")->data()[1], 2.0);
    EXPECT_TRUE(other.w.project.isnamed);
    EXPECT_FALSE(other.w.project.unsaved);
    EXPECT_EQ(other.w.project.projectname, "work.tvn");

    // A file that is no project leaves the open project as it was.
    QFile bad(dir.filePath("bad.tvn"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not an archive");
    bad.close();
    other.w.loadproject(QVariant(dir.filePath("bad.tvn")));
    EXPECT_TRUE(other.w.project.isnamed);
    EXPECT_EQ(other.w.project.projectname, "work.tvn");
    EXPECT_EQ(other.w.projecttree->project.keys(), QList<QString>({"Folder1", "Folder2"}));
    EXPECT_TRUE(other.w.projecttree->getitem({"Folder1", "Data", "rec"}).recording());
    EXPECT_EQ(other.w.statusbar->currentMessage(), "Project Load failed!");
}

TEST(Tarvena, AFailedSaveKeepsTheFileAndAFolderWithoutAPartLoadsTheRest)
{
    QTemporaryDir dir;
    Window win;
    win.w.createNewTable();
    const QString path = dir.filePath("work.tvn");
    win.dialogs->saveAnswer = path;
    win.w.saveproject();
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());

    // A workbook under a name the file cannot hold (come in behind the checks): nothing is written,
    // the project stays unsaved, and the message names the part.
    win.w.addnewFolder();
    win.w.projecttree->project.at("Folder1").at("Table").insert("a/b", ProjectItem(std::make_shared<TvnTbModel>()));
    win.dialogs->shown.clear();
    win.w.saveproject();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_TRUE(win.w.project.unsaved);
    EXPECT_TRUE(win.w.windowTitle().endsWith('*'));
    EXPECT_EQ(win.w.statusbar->currentMessage(), "Project saving failed");
    EXPECT_EQ(win.dialogs->shown, QStringList{"Notice"});

    // A folder archive without its recording part: its workbook still comes back.
    const QString folder = dir.filePath("f.tvnfd"), table = dir.filePath("Table.tvntbz");
    {
        io::zipfile::Reader project(path);
        project.extract("Folder1.tvnfd", folder, project::kMemberLimit);
        io::zipfile::Reader(folder).extract("Table.tvntbz", table, project::kMemberLimit);
    }
    const QString partial = dir.filePath("partial.tvn");
    writeTablesOnlyProject(table, dir.filePath("inner.tvnfd"), partial);
    Window other;
    other.w.loadproject(QVariant(partial));
    EXPECT_TRUE(other.w.projecttree->getitem({"Folder1", "Table", "Table1"}).workbook());
    EXPECT_FALSE(other.w.project.isnamed) << "what was not read must not be saved over";
}

// Folder members whose names map to one folder name: each member is read, under a name of its
// own, and a save writes them all back.
TEST(Tarvena, FoldersWhoseNamesMeetAllLoad)
{
    QTemporaryDir dir;
    Window win;
    win.w.createNewTable();
    const QString saved = dir.filePath("one.tvn"), folder = dir.filePath("f.tvnfd");
    win.dialogs->saveAnswer = saved;
    win.w.saveproject();
    io::zipfile::Reader(saved).extract("Folder1.tvnfd", folder, project::kMemberLimit);
    const QString longStem(250, QLatin1Char('x'));
    const QList<QStringList> cases = {
        {"Folder1.tvnfd", "Folder1.bak", "Folder1"},
        {"..tvnfd", "_.tvnfd"},
        {"a*b?c.tvnfd", "a_b_c.tvnfd", "a_b_c_0.tvnfd"},
        // a colon after the first letter too, where the name looks like a drive
        {"C:x.tvnfd", "C_x.tvnfd", "ab:c.tvnfd", "ab_c.tvnfd"},
        {longStem + ".tvnfd", longStem + ".bak"},
    };
    for (const QStringList &members : cases) {
        SCOPED_TRACE(members.join(' ').left(80).toStdString());
        const QString path = dir.filePath("meet.tvn");
        {
            io::zipfile::Writer p(path);
            for (const QString &m : members)
                p.addFile(m, folder);
            p.commit();
        }
        Window other;
        other.w.loadproject(QVariant(path));
        // (the new project's empty first folder stays beside folders of other names)
        const QList<QString> names = other.w.projecttree->project.keys();
        qsizetype read = 0;
        for (const QString &name : names)
            read += bool(other.w.projecttree->findItem({name, "Table", "Table1"}).workbook());
        EXPECT_EQ(read, members.size());
        if (members.first().contains(':')) {
            for (const char *mapped : {"C_x", "C_x_0", "ab_c", "ab_c_0"})
                EXPECT_TRUE(names.contains(mapped)) << mapped;
        }
        EXPECT_TRUE(other.w.project.isnamed);
        EXPECT_EQ(other.w.statusbar->currentMessage(), "Project Load success!");
        // Saved and read again, every folder is still there.
        other.w.saveproject();
        Window again;
        again.w.loadproject(QVariant(path));
        EXPECT_EQ(again.w.projecttree->project.keys(), names);
    }

    // One member twice (the directory written by another tool): both copies are read.
    const QString twice = dir.filePath("twice.tvn");
    {
        io::zipfile::Writer p(twice);
        p.addFile("Folder1.tvnfd", folder);
        p.addFile("Folder2.tvnfd", folder);
        p.commit();
    }
    QFile f(twice);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    bytes.replace("Folder2.tvnfd", "Folder1.tvnfd");
    f.seek(0);
    f.write(bytes);
    f.close();
    Window other;
    other.w.loadproject(QVariant(twice));
    if (other.w.statusbar->currentMessage() == "Project Load success!")
        EXPECT_EQ(other.w.projecttree->project.keys(), QList<QString>({"Folder1", "Folder1_0"}));
    else  // an archive reader may refuse such a directory: then the open project stays
        EXPECT_EQ(other.w.statusbar->currentMessage(), "Project Load failed!");
}

// A save that cannot write the file (a full disk, a folder that cannot take it) says so in the
// window, as a save whose part failed does, and keeps the project unsaved.
TEST(Tarvena, ASaveThatCannotWriteTellsTheUser)
{
    QTemporaryDir dir;
    Window win;
    win.w.createNewTable();
    QFile blocker(dir.filePath("notafolder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath("notafolder/work.tvn");
    win.dialogs->saveAnswer = path;
    win.dialogs->shown.clear();
    win.w.saveproject();
    EXPECT_EQ(win.dialogs->shown, QStringList{"Notice"});
    // there was no file to keep
    EXPECT_TRUE(win.dialogs->texts.last().startsWith("the project was not saved: " + path + " was not written"))
        << win.dialogs->texts.last().toStdString();
    EXPECT_FALSE(win.dialogs->texts.last().contains("was left as it was")) << win.dialogs->texts.last().toStdString();
    EXPECT_FALSE(win.dialogs->texts.last().contains("old file")) << win.dialogs->texts.last().toStdString();
    EXPECT_EQ(win.w.statusbar->currentMessage(), "Project saving failed");
    EXPECT_FALSE(win.w.project.isnamed);
    EXPECT_TRUE(win.w.project.unsaved);
}

// The project's own disk filling while the archive is written over the file saved before: each
// folder's parts fit in the scratch folder, the whole archive does not (a limit on the size of any
// file the process writes stands in for the full disk). The old file stays, and the user is told.
TEST(Tarvena, ASaveThatFailsWhileWritingTheFileKeepsItAndTellsTheUser)
{
    QTemporaryDir dir;
    Window win;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise;
    for (int folder = 0; folder < 2; ++folder) {
        if (folder > 0)
            win.w.projecttree->updateviewfolder(win.w.projecttree->addfolder(), std::nullopt);
        std::vector<double> cells(30000);
        for (double &c : cells)
            c = noise(random);  // does not pack smaller
        win.w.projecttree->addnewTablewithdata(SheetData::fromArray(15000, 2, cells));
    }
    const QString path = dir.filePath("work.tvn");
    win.dialogs->saveAnswer = path;
    win.w.saveproject();
    ASSERT_TRUE(win.w.project.isnamed);
    const auto bytesOf = [](const QString &p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytesOf(path);
    ASSERT_GT(before.size(), 200000);
    win.w.updatesavestatus();
    win.dialogs->shown.clear();
    {
        const tvn::testing::FileSizeLimit full(rlim_t(before.size()) * 3 / 4);
        win.w.saveproject();
    }
    ASSERT_EQ(win.dialogs->shown, QStringList{"Notice"});
    EXPECT_TRUE(win.dialogs->texts.last().startsWith("the project was not saved: " + path + " was left as it was"))
        << win.dialogs->texts.last().toStdString();
    EXPECT_EQ(win.w.statusbar->currentMessage(), "Project saving failed");
    EXPECT_TRUE(win.w.project.unsaved);
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"work.tvn"});
}

// Two windows saving one project file: the second asks before it replaces what the first saved.
TEST(Tarvena, ASaveOverAFileAnotherWriterChangedAsksFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.tvn"), elsewhere = dir.filePath("mine.tvn");
    Window first;
    first.w.createNewTable();
    first.dialogs->saveAnswer = path;
    first.w.saveproject();
    Window second;
    second.w.loadproject(QVariant(path));
    ASSERT_TRUE(second.w.project.isnamed);
    const auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // Unchanged since it was opened: saved without a question.
    second.dialogs->shown.clear();
    second.w.saveproject();
    EXPECT_EQ(second.dialogs->shown, QStringList{"Notice"});

    first.dialogs->answer = QMessageBox::Yes;  // the second saved the file since: it overwrites
    const struct {
        int answer;
        bool overwritten, savedElsewhere;
    } cases[] = {
        {QMessageBox::Cancel, false, false},
        {QMessageBox::No, false, true},
        {QMessageBox::Yes, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        second.w.project.savedAs(path);  // the second window's file as it is now
        // The first window saves again: the file is the second's no more.
        first.w.addnewFolder();
        first.w.saveproject();
        const QByteArray firstWork = bytes();
        second.dialogs->shown.clear();
        second.dialogs->answer = c.answer;
        second.dialogs->saveAnswer = elsewhere;
        QFile::remove(elsewhere);
        second.w.saveproject();
        ASSERT_FALSE(second.dialogs->shown.isEmpty());
        EXPECT_EQ(second.dialogs->shown.first(), "Save Project");
        EXPECT_EQ(bytes() == firstWork, !c.overwritten);
        EXPECT_EQ(QFile::exists(elsewhere), c.savedElsewhere);
        if (c.savedElsewhere) {
            EXPECT_EQ(second.w.project.projectname, "mine.tvn");
        }
    }
}

// A damaged file of any of the project's own kinds dropped on the window: the window says it was
// not read (the log alone is not seen), and the project keeps what it had.
TEST(Tarvena, DroppedDamagedFilesAreRefusedInTheWindow)
{
    QTemporaryDir dir;
    QByteArray damaged("\x89HDF\r\n\x1a\n", 8);
    damaged += QByteArray(600, '\x07');
    for (const char *name : {"w.tvntbz", "w.tvntb", "r.tvndat", "f.tvnfig", "f.tvnfigz"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
        f.close();
        Window win;
        win.w.dragloadfilewntrance({path});
        ASSERT_EQ(win.dialogs->shown, QStringList{"Notice"});
        EXPECT_TRUE(win.dialogs->texts.last().contains(path)) << win.dialogs->texts.last().toStdString();
        for (const QString &folder : win.w.projecttree->project.keys())
            for (const char *kind : {"Data", "Table", "Figure"})
                EXPECT_TRUE(win.w.projecttree->project.at(folder).at(kind).isEmpty());
    }
}

TEST(Tarvena, ImportDispatchAndFailures)
{
    QTemporaryDir dir;
    Window win;
    // A raw file the reader cannot read: a notice, the project unchanged.
    QFile broken(dir.filePath("x.xdat"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("short");
    broken.close();
    win.w.dragloadfilewntrance({broken.fileName()});
    EXPECT_EQ(win.dialogs->shown, QStringList({"Notice"}));
    EXPECT_EQ(win.w.statusbar->currentMessage(), "File load Failed!");
    EXPECT_TRUE(win.w.projecttree->project.at("Folder1").at("Data").isEmpty());

    // A project file in a drop asks first; No stops the whole drop.
    win.dialogs->answer = QMessageBox::No;
    win.w.dragloadfilewntrance({dir.filePath("p.tvn"), broken.fileName()});
    EXPECT_EQ(win.dialogs->shown.size(), 2);
    EXPECT_EQ(win.dialogs->shown.last(), "Load Project");
}

// A packed binary recording of `pairs` two-channel samples.
QByteArray xdatBytes(int pairs)
{
    QByteArray b(96 + 8 * pairs, '\0');
    auto put = [&b](int at, auto v) { std::memcpy(b.data() + at, &v, sizeof v); };
    put(12, std::int32_t(2023));
    put(76, std::int32_t(4));
    for (int k = 0; k < pairs; ++k) {
        put(96 + 8 * k, float(k));
        put(100 + 8 * k, -float(k));
    }
    return b;
}

QString writeBytes(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

// A DAQmx logger's file with a text channel loads its numeric channels, scaled, and the window
// names the channel it left out.
TEST(Tarvena, ARecordingReadInPartNamesWhatItLeftOut)
{
    Window win;
    win.w.dragloadfilewntrance({QStringLiteral(TVN_TEST_DATA_DIR "/daqmx.tdms")});
    ASSERT_EQ(win.w.projecttree->project.at("Folder1").at("Data").size(), 1);
    ASSERT_EQ(win.dialogs->shown, QStringList{"Notice"});
    const QString text = win.dialogs->texts.last();
    EXPECT_TRUE(text.contains("daqmx.tdms was read in part:")) << text.toStdString();
    EXPECT_TRUE(text.contains("channel 'comment' of group 'Log' holds text")) << text.toStdString();
    EXPECT_EQ(win.w.statusbar->currentMessage(), "File load success!");
}

// A file manager hands a dropped file over as its address, with blanks and every non-ASCII byte
// escaped; the recording is read from the file that address names.
TEST(Tarvena, AFileDroppedOnTheProjectTreeWithBlanksAndChineseInItsNameLoads)
{
    QTemporaryDir dir;
    Window win;
    const QString path = writeBytes(dir, QString::fromUtf8("记录 1.xdat"), xdatBytes(10));
    QMimeData mime;
    mime.setText(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()) + QStringLiteral("\r\n"));
    ASSERT_TRUE(mime.text().contains(QStringLiteral("%20"))) << mime.text().toStdString();
    QWidget *target = win.w.treeWidget_PE->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Data").size(), 1);
    EXPECT_EQ(win.w.statusbar->currentMessage(), "File load success!");
}

TEST(Tarvena, ImportsThatSucceed)
{
    QTemporaryDir dir;
    Window win;
    win.w.allfileEntrance();
    ASSERT_EQ(win.dialogs->filters.size(), 1);
    EXPECT_TRUE(win.dialogs->filters[0].endsWith(";;Princeton Instruments LightField (*.spe *.SPE);;All File(*)"));

    // A recording goes to the Data kind of the current folder.
    win.w.dragloadfilewntrance({writeBytes(dir, "trace.xdat", xdatBytes(10))});
    EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Data").size(), 1);
    EXPECT_EQ(win.w.statusbar->currentMessage(), "File load success!");
    EXPECT_TRUE(win.dialogs->shown.isEmpty());

    // A table, read by the wizard; with no current folder a new folder takes it.
    win.w.imports.wizard = [](QWidget *, const QString &) {
        return std::optional<Frame>(Frame::fromMatrix(2, 2, std::vector<double>{1, 2, 3, 4}));
    };
    win.w.treeWidget_PE->setCurrentItem(nullptr);
    win.w.dragloadfilewntrance({writeBytes(dir, "t.csv", "a,b\n1,2\n3,4\n")});
    EXPECT_EQ(win.w.projecttree->project.keys(), QList<QString>({"Folder1", "Folder2"}));
    EXPECT_EQ(win.w.projecttree->project.at("Folder2").at("Table").size(), 1);
    EXPECT_TRUE(win.dialogs->shown.isEmpty());

    // A project in a drop replaces the open one after its question.
    const QString saved = dir.filePath("p.tvn");
    win.dialogs->saveAnswer = saved;
    win.w.saveproject();
    Window other;
    other.dialogs->answer = QMessageBox::Yes;
    other.w.dragloadfilewntrance({saved});
    EXPECT_EQ(other.dialogs->shown, QStringList({"Load Project"}));
    EXPECT_EQ(other.w.projecttree->project.keys(), QList<QString>({"Folder1", "Folder2"}));
    EXPECT_EQ(other.w.project.projectname, "p.tvn");
    EXPECT_FALSE(other.w.project.unsaved);
}

TEST(Tarvena, ExportsOfCheckedTablesAndOfFolders)
{
    QTemporaryDir dir;
    Window win;
    win.w.createNewTable();
    win.select("Folder1", "Table");
    win.dialogs->folderAnswer = dir.path();
    win.w.actionContainer["actionToCSV"]->trigger();
    EXPECT_EQ(win.dialogs->shown.last(), "Notice") << "nothing checked: a notice, no file";
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    win.w.projecttree->headerClick(true);
    for (const char *action : {"actionToCSV", "actionToExcel", "actionToTvnTable"})
        win.w.actionContainer[action]->trigger();
    EXPECT_EQ(win.w.statusbar->currentMessage(), "Result Export Success!");
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    for (const char *suffix : {".csv", ".xlsx", ".tvntb"})
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const QString &f) { return f.endsWith(suffix); }))
            << suffix << " in " << files.join(", ").toStdString();

    // The folder exports write the file the dialog names, which reads back.
    const QString tables = dir.filePath("tables.tvntbz"), data = dir.filePath("data.tvndat");
    win.dialogs->saveAnswer = tables;
    win.w.exporttablefolder();
    win.select("Folder1", "Data");
    win.w.projecttree->addDataItem(std::make_shared<TvnSamData>(), QString("rec"));
    win.dialogs->saveAnswer = data;
    win.w.exportDatafolder();
    EXPECT_EQ(win.dialogs->shown.last(), "Notice");
    Window other;
    other.select("Folder1", "Table");
    other.w.importResultPaths({tables});
    EXPECT_EQ(other.w.projecttree->project.at("Folder1").at("Table").keys(), QList<QString>({"Table1"}));
    other.select("Folder1", "Data");
    other.w.loadfilePath(data);
    EXPECT_EQ(other.w.projecttree->project.at("Folder1").at("Data").keys(), QList<QString>({"rec"}));
}

// The files a user exports are proposed in the project's folder (the documents folder while
// the project has no file), never in the filesystem root or the working directory: the folder
// chooser of Export Result and the sheet window's log export, also after a Save as elsewhere.
TEST(Tarvena, ExportsStartInTheProjectsFolder)
{
    QTemporaryDir dir;
    Window win;
    win.w.createNewTable();
    auto *sheet = dynamic_cast<FakeSheet *>(win.w.mdiMain->subWindowList().first()->widget());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->workfolder);
    const QString documents = win.w.project.defaultsPath;
    ASSERT_FALSE(documents.isEmpty());
    win.select("Folder1", "Table");
    win.w.projecttree->headerClick(true);
    win.w.actionContainer["actionToExcel"]->trigger();  // answered with no folder: nothing written
    EXPECT_EQ(win.dialogs->folderStarts, QStringList{documents});
    EXPECT_EQ(sheet->workfolder(), documents);

    win.dialogs->saveAnswer = dir.filePath("sub/work.tvn");
    QDir().mkpath(dir.filePath("sub"));
    win.w.actionContainer["actionSaveas"]->trigger();
    ASSERT_TRUE(QFile::exists(dir.filePath("sub/work.tvn")));
    win.w.actionContainer["actionToCSV"]->trigger();
    EXPECT_EQ(win.dialogs->folderStarts.last(), dir.filePath("sub"));
    EXPECT_EQ(sheet->workfolder(), dir.filePath("sub")) << "the open window follows the project";
}

// Merge, concat and counts name their results past Excel's 31 characters: the export writes
// every sheet, under unique titles of at most 31 characters where needed, and the notice lists
// them; pandas reads each title back with its sheet's cells.
TEST(Tarvena, ExcelExportWritesTheProgramsLongSheetNamesShortened)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "openpyxl");
    QTemporaryDir dir;
    Window win;
    win.select("Folder1", "Table");
    auto wb = std::make_shared<TvnTbModel>();
    const QString chinese = QString(40, QChar(0x4e8b));
    const QStringList names = {"Sheet1", "mergeded_Sheet1_Sheet3_colB_counts", "mergeded_Sheet1_Sheet3_colB_counts_0",
                               chinese};
    for (qsizetype i = 0; i < names.size(); ++i) {
        // as a stored workbook keeps them (a fresh sheet's name is an identifier)
        wb->addStoredSheet(names[i], std::make_shared<Sheetgrid>(SheetData::fromRows({{double(i), 0.5}})));
    }
    win.w.projecttree->addTableItem(wb, QString("merged"));
    win.w.projecttree->headerClick(true);
    win.dialogs->folderAnswer = dir.path();
    win.w.actionContainer["actionToExcel"]->trigger();
    ASSERT_EQ(win.dialogs->shown.last(), "Notice") << win.dialogs->texts.last().toStdString();
    const QString notice = win.dialogs->texts.last();
    EXPECT_TRUE(notice.startsWith("Result Export Success!")) << notice.toStdString();
    const QStringList titles = {"Sheet1", "mergeded_Sheet1_Sheet3_colB_cou", "mergeded_Sheet1_Sheet3_colB_c~1",
                                QString(31, QChar(0x4e8b))};
    for (qsizetype i = 1; i < names.size(); ++i)
        EXPECT_TRUE(notice.contains(QString("merged: '%1' -> '%2'").arg(names[i], titles[i]))) << notice.toStdString();
    EXPECT_FALSE(notice.contains("'Sheet1'")) << "a name that fits is kept and not listed";

    const auto read = tvn::testing::runPython("import sys, pandas as pd\n"
                                              "book = pd.read_excel(sys.argv[1], sheet_name=None)\n"
                                              "for name, df in book.items():\n"
                                              "    print(name + '|' + ','.join(str(v) for v in df.iloc[0].tolist()))\n",
                                              {dir.filePath("merged.xlsx")});
    ASSERT_TRUE(read.ok()) << read.err.toStdString();
    QStringList expected;
    for (qsizetype i = 0; i < titles.size(); ++i)
        expected << QString("%1|%2.0,0.5").arg(titles[i]).arg(i);
    EXPECT_EQ(read.out.trimmed(), expected.join('\n'));
}

// A sheet name may begin with "_", a MAT variable's may not: the MAT export names the sheets it
// left out beside its success, and a workbook with nothing else is refused by name, without a file.
TEST(Tarvena, MatExportNamesTheSheetsItLeavesOut)
{
    QTemporaryDir dir;
    Window win;
    win.select("Folder1", "Table");
    const auto book = [](const QStringList &names) {
        auto wb = std::make_shared<TvnTbModel>();
        for (const QString &n : names)
            wb->addnewsheet(n, 2, 2);
        EXPECT_EQ(wb->datalist(), names) << "the sheet name rule takes them";
        return wb;
    };
    win.w.projecttree->addTableItem(book({"Sheet1", "_scratch"}), QString("mixed"));
    win.w.projecttree->headerClick(true);
    win.dialogs->folderAnswer = dir.path();
    win.w.actionContainer["actionToMatlabfile"]->trigger();
    ASSERT_EQ(win.dialogs->shown.last(), "Notice") << win.dialogs->texts.last().toStdString();
    const QString notice = win.dialogs->texts.last();
    EXPECT_TRUE(notice.startsWith("Result Export Success!")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("these sheets were left out:\nmixed: '_scratch'")) << notice.toStdString();
    EXPECT_FALSE(notice.contains("'Sheet1'")) << notice.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("mixed.mat")));

    *win.w.projecttree->project.at("Folder1").at("Table").at("mixed").workbook() = *book({"_a", "_b"});
    win.dialogs->shown.clear();
    QFile::remove(dir.filePath("mixed.mat"));
    win.w.actionContainer["actionToMatlabfile"]->trigger();
    ASSERT_EQ(win.dialogs->shown, QStringList{"Alert"}) << win.dialogs->texts.last().toStdString();
    EXPECT_TRUE(win.dialogs->texts.last().contains("(_a, _b)")) << win.dialogs->texts.last().toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("mixed.mat"))) << "no empty MAT file";
}

// A write that fails says so in an "Alert" box and shows no success, for the checked workbooks
// and for a folder file alike.
TEST(Tarvena, AnExportThatCannotWriteSaysSoInABox)
{
    QTemporaryDir dir;
    Window win;
    win.w.createNewTable();
    win.select("Folder1", "Table");
    win.w.projecttree->headerClick(true);
    win.dialogs->folderAnswer = dir.filePath("no/such/folder");
    win.w.actionContainer["actionToTvnTable"]->trigger();
    EXPECT_EQ(win.dialogs->shown, QStringList{"Alert"});
    EXPECT_NE(win.w.statusbar->currentMessage(), "Result Export Success!");
    win.dialogs->shown.clear();
    win.dialogs->saveAnswer = dir.filePath("no/such/folder/t.tvntbz");
    win.w.exporttablefolder();
    EXPECT_EQ(win.dialogs->shown, QStringList{"Alert"});
    EXPECT_FALSE(QFile::exists(win.dialogs->saveAnswer));
}

// A workbook export (To TvnTable) to a disk that is full, or that fills while the workbook is
// written, says so in its "Alert" box as the CSV export does: the file, the system's reason and
// the disk with its free space, not the store library's words alone; no part of a file is left.
TEST(Tarvena, AWorkbookExportToAFullDiskNamesTheDisk)
{
    tvn::testing::SmallDisk disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason.toStdString();
    Window win;
    win.select("Folder1", "Table");
    std::vector<double> v(100000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = std::sin(double(i)) * 1e3;  // no two alike: the store cannot shrink them
    auto wb = std::make_shared<TvnTbModel>();
    wb->addsheet(QString("Sheet1"), std::make_shared<Sheetgrid>(SheetData::fromArray(qsizetype(v.size()), 1, v)));
    win.w.projecttree->addTableItem(wb, QString("run1"));
    win.w.projecttree->headerClick(true);
    win.dialogs->folderAnswer = disk.path();
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "a full disk" : "a disk that fills");
        if (filled)
            disk.fill();
        win.dialogs->shown.clear();
        win.dialogs->texts.clear();
        win.w.actionContainer["actionToTvnTable"]->trigger();
        ASSERT_EQ(win.dialogs->shown, QStringList{"Alert"});
        const QString said = win.dialogs->texts.value(0);
        EXPECT_TRUE(said.contains(disk.filePath("run1.tvntb"))) << said.toStdString();
        EXPECT_TRUE(said.contains("the disk mounted at " + disk.path())) << said.toStdString();
        EXPECT_TRUE(said.contains(" bytes free")) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << said.toStdString();
        EXPECT_NE(win.w.statusbar->currentMessage(), "Result Export Success!");
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                  filled ? QStringList{".filler"} : QStringList{});
    }
}

// Merges through their actions: what each refusal says, in the box the user sees, and that a
// merge that goes through adds its item without a box.
TEST(Tarvena, MergesOfCheckedItemsSayWhyTheyDidNothing)
{
    const auto resultBook = [](const QString &model, QVariantList range) {
        auto wb = std::make_shared<TvnTbModel>();
        auto sheet = std::make_shared<Sheetgrid>(SheetData::fromRows({{0.0, 1.0}, {1.0, 2.0}}));
        sheet->setAttrinfo(Dict{{"model", model}, {"filename", "a.abf"}, {"Range", range}, {"fs", 1000.0}});
        sheet->fitdata = FitArray::fromFrame(Frame::fromRows({{1.0, 2.0}}));
        wb->addsheet(QString("result"), sheet);
        return wb;
    };
    const auto recording = [](int sweeps) {
        auto rec = std::make_shared<TvnSamData>();
        rec->fileinfo().insert("fs", 1000.0);
        for (int i = 0; i < sweeps; ++i) {
            ChannelMap channels;
            channels.insert("Im", std::make_shared<TvnChannel>(SampleArray({1.0, 2.0}), Dict{{"fs", 1000.0}}));
            rec->insert(QString("sweep%1").arg(i), std::make_shared<TracestoreSweep>(channels, "sweep0"));
        }
        return rec;
    };
    Window win;
    win.select("Folder1", "Table");
    Projecttree &tree = *win.w.projecttree;
    const auto boxes = [&] {
        QStringList out;
        for (qsizetype i = 0; i < win.dialogs->shown.size(); ++i)
            out << win.dialogs->shown[i] + ": " + win.dialogs->texts[i].section('\n', 0, 0);
        win.dialogs->shown.clear();
        win.dialogs->texts.clear();
        return out;
    };
    tree.addTableItem(resultBook("adept", {0, 10}), QString("r1"));
    tree.addTableItem(resultBook("stepfit", {10, 20}), QString("r2"));
    win.w.actionContainer["actionMergeresult"]->trigger();
    EXPECT_EQ(boxes(), QStringList{"Notice: Please set checked the Table needed merge!"});
    tree.headerClick(true);
    win.w.actionContainer["actionMergeresult"]->trigger();
    EXPECT_EQ(boxes(), QStringList{"Notice: Cannot merge the selected files!"});
    EXPECT_EQ(tree.vieweditemnames().size(), 2);
    // one checked workbook merges alone into a new one, with no box
    tree.headerClick(false);
    tree.setData(tree.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    win.w.actionContainer["actionMergeresult"]->trigger();
    EXPECT_EQ(boxes(), QStringList());
    ASSERT_EQ(tree.vieweditemnames().size(), 3);
    EXPECT_TRUE(tree.vieweditemnames().last().startsWith("Rofmerged_"));

    win.select("Folder1", "Data");
    tree.addDataItem(recording(2), QString("a"));
    tree.addDataItem(recording(2), QString("b"));
    win.w.actionContainer["actionMergedata"]->trigger();
    EXPECT_TRUE(boxes().isEmpty()) << "nothing checked: nothing said";
    tree.headerClick(true);
    win.w.actionContainer["actionMergedata"]->trigger();
    EXPECT_EQ(boxes(), QStringList{"Alert: not support the data with multi sweeps!"});
    EXPECT_EQ(tree.vieweditemnames(), (QStringList{"a", "b"}));
    tree.addDataItem(recording(1), QString("c"));
    tree.addDataItem(recording(1), QString("d"));
    tree.headerClick(false);
    for (int row : {2, 3})
        tree.setData(tree.index(row, 0), Qt::Checked, Qt::CheckStateRole);
    win.w.actionContainer["actionMergedata"]->trigger();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(tree.vieweditemnames().contains("merged_datas"));
}

TEST(Tarvena, ChineseAndBack)
{
    Window win;
    const QVariant stored = tvn::shell::setting(tvn::config::settingkeys::language);
    // a window opened before the switch: Qt's system menu of its frame has no entry in our
    // catalogue, and Qt's own is not loaded, so it stays English
    win.w.createNewTable();
    const auto subs = win.w.findChildren<QMdiSubWindow *>();
    ASSERT_FALSE(subs.isEmpty());
    const auto menuTexts = [&] {
        QStringList texts;
        for (QAction *a : subs.first()->systemMenu()->actions())
            if (!a->isSeparator())
                texts << a->text();
        return texts;
    };
    const QStringList english = menuTexts();
    ASSERT_TRUE(english.contains(QStringLiteral("&Close")));
    win.w._toChinese();
    EXPECT_EQ(menuTexts(), english);
    EXPECT_EQ(win.w.lang, "zh-CN");
    EXPECT_EQ(win.w.actionContainer["actionSave"]->text(), QString::fromUtf8("保存项目"));
    // a switch lasts for this run: writing the window state keeps the stored language
    win.w.writeini();
    EXPECT_EQ(tvn::shell::setting(tvn::config::settingkeys::language), stored);
    // the file chooser: Qt's own type of a folder stays English, and our file filters are not
    // translated, so they read the same in both
    QTemporaryDir dir;
    win.w.allfileEntrance();
    const QString chineseFilter = win.dialogs->filters.last();
    EXPECT_TRUE(chineseFilter.startsWith(QStringLiteral("All supported File("))) << chineseFilter.toStdString();
    EXPECT_EQ(QAbstractFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("Folder"));
    win.w._toEnglish();
    EXPECT_EQ(win.w.lang, "eng");
    EXPECT_EQ(win.w.actionContainer["actionSave"]->text(), "Save Project");
    win.w.allfileEntrance();
    EXPECT_EQ(win.dialogs->filters.last(), chineseFilter);
    EXPECT_EQ(QAbstractFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("Folder"));
    EXPECT_EQ(menuTexts(), english);
}

// The main window's title is the project's own: while a sub-window is maximised the document area
// shows that window's title after it (setting the widget's title itself, as here), and the marks
// of change, saves and language switches work on the project's title, not on the one shown.
TEST(Tarvena, TitleMarksWorkOnTheProjectsOwnTitleNotTheSubWindowsShownAfterIt)
{
    QTemporaryDir dir;
    Window win;
    const QString named = "Tarvena    " + dir.path() + "/work.tvn";
    auto shownWith = [&](const QString &sub) {
        static_cast<QWidget &>(win.w).setWindowTitle(win.w.ownTitle() + " - [" + sub + "]");
    };
    shownWith("Data2");
    win.w.addnewFolder();
    EXPECT_EQ(win.w.windowTitle().toStdString(), "Tarvena    untitled.tvn* - [Data2]")
        << "an untitled project keeps its title";
    win.dialogs->saveAnswer = dir.filePath("work.tvn");
    win.w.saveproject();
    EXPECT_EQ(win.w.windowTitle().toStdString(), named.toStdString());
    for (const char *sub : {"Data2", "Chart3"}) {
        shownWith(sub);
        win.w.addnewFolder();
        win.w.addnewFolder();
        EXPECT_EQ(win.w.windowTitle().toStdString(), (named + "*").toStdString()) << sub;
        shownWith(sub);
        for (auto to : {&Tarvena::_toChinese, &Tarvena::_toEnglish})
            (win.w.*to)();
        EXPECT_EQ(win.w.ownTitle().toStdString(), (named + "*").toStdString()) << sub;
        win.w.saveproject();
        EXPECT_EQ(win.w.windowTitle().toStdString(), named.toStdString()) << sub;
    }
}

TEST(Tarvena, WhatANewUserMeetsFirst)
{
    Window win;
    // Switching the language keeps the project's title, mark of changes included.
    win.w.createNewTable();
    const QString title = win.w.windowTitle();
    for (auto to : {&Tarvena::_toChinese, &Tarvena::_toEnglish}) {
        (win.w.*to)();
        EXPECT_EQ(win.w.windowTitle(), title);
    }
    // A double click opens the item; it does not also start renaming it.
    EXPECT_FALSE(win.w.tableWidget_PE->editTriggers() & QAbstractItemView::DoubleClicked);
    EXPECT_TRUE(win.w.tableWidget_PE->editTriggers() & QAbstractItemView::EditKeyPressed);

    // Without a sheet window New Table creates nothing and says why; without a console the console
    // entrances say so too.
    Tarvena bare;
    auto d = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs *dialogs = d.get();
    bare.setDialogs(std::move(d));
    bare.createNewTable();
    bare.openIPython();
    bare.startipythgon();
    EXPECT_EQ(dialogs->shown, QStringList({"Notice", "Notice", "Notice"}));
    EXPECT_TRUE(bare.projecttree->project.at("Folder1").at("Table").isEmpty());
    EXPECT_TRUE(bare.dockWidget->isHidden());
    EXPECT_FALSE(bare.label_ipython->isHidden());

    // Closing a window that holds nothing asks nothing; with an item it asks.
    dialogs->shown.clear();
    dialogs->answer = QMessageBox::No;
    bare.show();
    EXPECT_TRUE(bare.close());
    EXPECT_TRUE(dialogs->shown.isEmpty());
    win.dialogs->answer = QMessageBox::No;
    win.w.show();
    EXPECT_FALSE(win.w.close());
    EXPECT_EQ(win.dialogs->shown, QStringList{"Close"});
}

TEST(Tarvena, OpenTestModelOpensTheSampleProject)
{
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(Shellframe::sampleProjectPath());
    tvn::shell::setSetting(tvn::config::settingkeys::modelpath, "/no/such/model.tvn");
    for (int round = 0; round < 2; ++round) {  // built, then read again
        Window win;
        win.dialogs->answer = QMessageBox::Yes;
        win.w.opentestmodel();
        ASSERT_TRUE(QFile::exists(Shellframe::sampleProjectPath()));
        EXPECT_EQ(win.w.project.projectname, "model.tvn");
        const auto rec = win.w.projecttree->getitem({"Folder1", "Data", "sample"}).recording();
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->sweep("sweep0").channelMap().at("Im")->data().size(), 20000u);
        const auto book = win.w.projecttree->getitem({"Folder1", "Table", "Events"}).workbook();
        ASSERT_TRUE(book);
        const auto *events = book->find("Events");
        ASSERT_TRUE(events && *events);
        EXPECT_EQ((*events)->data().rowCount(), 8);
    }
    QFile::remove(Shellframe::sampleProjectPath());
}

TEST(Tarvena, FigureStoresRestoreChartsAndSkipUnknownKinds)
{
    QTemporaryDir dir;
    Window win;
    win.select("Folder1", "Figure");
    const QString path = dir.filePath("figs.tvnfigz");
    writeFigureStore(
        path, {{"a", "FakeLine", Dict{{"rootitem", "Elsewhere"}, {"childitem", "Figure"}, {"itemname", "first"}}, 1.0},
               {"b", "NoSuchKind", Dict{{"itemname", "second"}}, 2.0},
               {"c", "FakeLine", Dict{}, 3.0},
               {"d", "FakeLine", Dict{{"itemname", "broken"}}, -1.0}});
    const QStringList failures = win.w.importtvnfigfolderPath(path);
    // the record that names no figure and the failing chart; the unknown kind is kept, not shown
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[0], "figure 'c': its item record (charttypes) is damaged (it names no figure); it keeps the "
                           "name of its group");
    ASSERT_EQ(win.w.projecttree->keptItems("Folder1").size(), 1);
    EXPECT_EQ(win.w.projecttree->keptItems("Folder1")[0].kind, "Figure");
    EXPECT_EQ(win.w.projecttree->keptItems("Folder1")[0].name, "b");
    EXPECT_EQ(win.w.projecttree->takeUnshown(), QStringList{"Folder1/Figure/b (NoSuchKind)"});
    const auto &figures = win.w.projecttree->project.at("Folder1").at("Figure");
    // a record that names no figure leaves the figure the name of its group, never a made-up one
    ASSERT_EQ(figures.keys(), QList<QString>({"first", "c"}));
    auto *first = dynamic_cast<FakeChart *>(figures.at("first").figure()->window());
    auto *third = dynamic_cast<FakeChart *>(figures.at("c").figure()->window());
    ASSERT_TRUE(first && third);
    EXPECT_EQ(first->payload, 1.0);
    EXPECT_EQ(third->payload, 3.0);
    // Sub-windows open at 800 x 600 with the item name as title.
    EXPECT_EQ(figures.at("first").figure()->formID->size(), QSize(800, 600));
    EXPECT_EQ(figures.at("first").figure()->formID->windowTitle(), "first");
    // A record without a folder takes the tree's; every figure's record names where it lives.
    EXPECT_EQ(third->info.value("rootitem").toString(), "Folder1");
    EXPECT_EQ(first->info.value("rootitem").toString(), "Folder1");
    EXPECT_EQ(win.w.loadfigtoip("Folder1,Figure,first"), &first->figure);
    EXPECT_EQ(win.w.loadfigtoip("Folder1,Table,first"), nullptr);

    // Closing a chart removes its item; a second import of the same store gets unique names.
    win.w.project.isnamed = true;
    figures.at("first").figure()->formID->close();
    EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Figure").keys(), QList<QString>({"c"}));
    EXPECT_TRUE(win.w.windowTitle().endsWith("*"));

    // A file that is no figure store reaches the caller of the path form, and is a notice from a drop.
    QFile junk(dir.filePath("junk.tvnfig"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();
    EXPECT_THROW(win.w.importTVNfigPaths({junk.fileName()}), std::exception);
    win.w.dragloadfilewntrance({junk.fileName()});
    EXPECT_EQ(win.dialogs->shown.last(), "Notice");
}

TEST(Tarvena, TheConsoleGetsTheFigureOfAFigureKeptWithoutAWindow)
{
    Window win;
    win.select("Folder1", "Figure");
    struct Content : tvn::project::FigureContent {
        tvn::plot::Figure drawn;
        void setItemname(const QString &) override {}
        void savefig(const QString &, double, bool) override {}
        void exporttvnfig(const QString &) override {}
        void getsavefigIO(tvn::h5::File &, const tvn::h5::Group &) override {}
        tvn::plot::Figure *figure() const override { return const_cast<tvn::plot::Figure *>(&drawn); }
    };
    auto kept = std::make_shared<tvn::project::FigureRecord>();
    auto content = std::make_shared<Content>();
    kept->content = content;
    win.w.projecttree->addFigureItem(kept, QString("kept"));
    EXPECT_EQ(win.w.loadfigtoip("Folder1,Figure,kept"), &content->drawn);
}

// A figure folder's list gives the order; a group it leaves out is read after the listed ones and
// named, so that a save does not drop it. A figure file reads every group.
TEST(Tarvena, AFigureFolderReadsTheFiguresItsListLeavesOutAfterTheListedOnes)
{
    QTemporaryDir dir;
    Window win;
    win.select("Folder1", "Figure");
    const QList<std::tuple<QString, QString, Dict, double>> figures{{"a", "FakeLine", Dict{{"itemname", "A"}}, 1.0},
                                                                    {"c", "FakeLine", Dict{{"itemname", "C"}}, 3.0}};
    writeFigureStore(dir.filePath("one.tvnfigz"), figures, QStringList{"c"});
    writeFigureStore(dir.filePath("one.tvnfig"), figures, QStringList{"c"});
    EXPECT_EQ(win.w.importtvnfigfolderPath(dir.filePath("one.tvnfigz")),
              QStringList{"figure 'a' is stored but not in the figure list; it is read after the listed ones"});
    EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Figure").keys(), QList<QString>({"C", "A"}));
    EXPECT_TRUE(win.w.importTVNfigPaths({dir.filePath("one.tvnfig")}).isEmpty());
    EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Figure").keys().size(), 4) << "every group of a file";
    win.w.importTVNfig(false);
    EXPECT_EQ(win.dialogs->filters.last(), "All supported File(*.tvnfig);;TVN Table File(*.tvnfig)");
}

// A figure folder naming one figure 1,000 times opens it once, and a figure whose name no window
// could lay out is refused; the window names both.
TEST(Tarvena, FigureListsAndNamesBeyondTheBoundsAreRefusedByName)
{
    QTemporaryDir dir;
    Window win;
    win.select("Folder1", "Figure");
    QStringList listed;
    for (int i = 0; i < 1000; ++i)
        listed << "a";
    listed << "long";
    writeFigureStore(dir.filePath("many.tvnfigz"),
                     {{"a", "FakeLine", Dict{{"itemname", "A"}}, 1.0},
                      {"long", "FakeLine", Dict{{"itemname", QString(5000, QLatin1Char('n'))}}, 2.0}},
                     listed);
    win.w.dragloadfilewntrance({dir.filePath("many.tvnfigz")});
    EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Figure").keys(), QList<QString>({"A"}));
    ASSERT_EQ(win.dialogs->shown, QStringList{"Notice"});
    const QString text = win.dialogs->texts.last();
    EXPECT_TRUE(text.contains("figure 'a' is listed 1000 times; it is read once")) << text.toStdString();
    EXPECT_TRUE(text.contains("figure 'long' was not restored: its name has 5000 characters")) << text.toStdString();
    EXPECT_LT(text.size(), 2000);
}

TEST(Tarvena, ProjectsWithFiguresAndPartialLoads)
{
    QTemporaryDir dir;
    Window win;
    win.select("Folder1", "Figure");
    writeFigureStore(dir.filePath("f.tvnfigz"), {{"a", "FakeLine", Dict{{"itemname", "chart"}}, 7.0}});
    win.w.importtvnfigfolderPath(dir.filePath("f.tvnfigz"));
    win.w.createNewTable();
    const QString path = dir.filePath("p.tvn");
    win.dialogs->saveAnswer = path;
    win.w.saveproject();
    ASSERT_TRUE(QFile::exists(path));

    // Opened over itself: the open windows close, and the same names come back once each.
    win.w.loadproject(QVariant(path));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Figure").keys(), QList<QString>({"chart"}));
    EXPECT_EQ(win.w.mdiMain->subWindowList().size(), 1) << "only the restored chart is open";
    EXPECT_FALSE(win.w.projecttree->getitem({"Folder1", "Table", "Table1"}).workbook()->viewed());

    Window other;
    other.w.loadproject(QVariant(path));
    const auto &figures = other.w.projecttree->project.at("Folder1").at("Figure");
    ASSERT_TRUE(figures.contains("chart"));
    EXPECT_EQ(dynamic_cast<FakeChart *>(figures.at("chart").figure()->window())->payload, 7.0);
    EXPECT_TRUE(other.w.project.isnamed);
    EXPECT_FALSE(other.w.project.unsaved);

    // Without the chart kind the figure cannot be shown: it is kept as stored, the load says so,
    // and a save writes it back, so that a build with the kind shows it again.
    Window third;
    tvn::windowkinds::WindowKinds kinds;
    kinds.sheet = [](QWidget *parent) { return new FakeSheet(parent); };
    third.w.setWindowKinds(kinds);
    third.w.loadproject(QVariant(path));
    EXPECT_TRUE(third.w.projecttree->getitem({"Folder1", "Table", "Table1"}).workbook());
    EXPECT_TRUE(third.w.projecttree->project.at("Folder1").at("Figure").isEmpty());
    ASSERT_EQ(third.w.projecttree->keptItems("Folder1").size(), 1);
    EXPECT_EQ(third.dialogs->shown.last(), "Notice");
    const QString resaved = dir.filePath("resaved.tvn");
    ASSERT_TRUE(third.w.projecttree->saveproject(resaved).first);
    Window fourth;
    fourth.w.loadproject(QVariant(resaved));
    const auto &back = fourth.w.projecttree->project.at("Folder1").at("Figure");
    ASSERT_TRUE(back.contains("chart"));
    EXPECT_EQ(dynamic_cast<FakeChart *>(back.at("chart").figure()->window())->payload, 7.0);
    EXPECT_TRUE(fourth.w.projecttree->keptItems("Folder1").isEmpty());
}

// A figure that cannot be written costs only itself: before anything is written the user reads
// which figure and why and is asked; No saves nothing and leaves the file as it was, Yes saves the
// rest of the project whole.
TEST(Tarvena, AFigureThatCannotBeWrittenIsNamedAndAskedBeforeTheSave)
{
    QTemporaryDir dir;
    Window win;
    win.select("Folder1", "Figure");
    writeFigureStore(dir.filePath("f.tvnfigz"), {{"a", "FakeLine", Dict{{"itemname", "good"}}, 7.0},
                                                 {"b", "FakeLine", Dict{{"itemname", "bad"}}, 8.0}});
    win.w.importtvnfigfolderPath(dir.filePath("f.tvnfigz"));
    win.w.createNewTable();
    const QString path = dir.filePath("p.tvn");
    win.dialogs->saveAnswer = path;
    win.w.saveproject();
    const auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_FALSE(before.isEmpty());
    dynamic_cast<FakeChart *>(win.w.projecttree->getitem({"Folder1", "Figure", "bad"}).figure()->window())->failWrite =
        true;
    const QString question = "These figures cannot be written into " + path +
                             " and would not be saved; the rest of the project is saved whole:\n"
                             "folder Folder1, figure bad: the figure's data is gone\n"
                             "Save the project without them?";
    win.dialogs->texts.clear();
    win.dialogs->answer = QMessageBox::No;
    win.w.saveproject();
    ASSERT_EQ(win.dialogs->texts, QStringList{question});
    EXPECT_EQ(win.w.statusbar->currentMessage(), "Project not saved");
    EXPECT_EQ(bytes(), before);

    win.dialogs->texts.clear();
    win.dialogs->answer = QMessageBox::Yes;
    win.w.saveproject();
    ASSERT_EQ(win.dialogs->texts.size(), 2) << win.dialogs->texts.join("\n").toStdString();
    EXPECT_EQ(win.dialogs->texts[0], question);
    EXPECT_EQ(win.w.statusbar->currentMessage(), "Project saving finished");
    Window other;
    other.w.loadproject(QVariant(path));
    EXPECT_EQ(other.w.statusbar->currentMessage(), "Project Load success!");
    EXPECT_TRUE(other.w.projecttree->getitem({"Folder1", "Table", "Table1"}).workbook());
    const auto &figures = other.w.projecttree->project.at("Folder1").at("Figure");
    EXPECT_EQ(figures.keys(), QStringList{"good"});
    EXPECT_EQ(dynamic_cast<FakeChart *>(figures.at("good").figure()->window())->payload, 7.0);
}

TEST(Tarvena, CameraDataOpensOneViewAndClosesCleanly)
{
    Window win;
    win.select("Folder1", "Data");
    win.w.projecttree->addDataItem(std::make_shared<FramestackData>(), QString("cam"));
    win.w.tableWidget_PE->setCurrentIndex(win.w.projecttree->index(0, 0));
    win.w.allentranceOfrawdatafig();
    ASSERT_EQ(win.w.mdiMain->subWindowList().size(), 1);
    // not set to the 800 x 600 of sheet windows: the size the area gives a new sub-window
    QMdiSubWindow *sub = win.w.mdiMain->subWindowList().first();
    EXPECT_FALSE(sub->isHidden());
    EXPECT_NE(sub->size(), QSize(800, 600));
    win.w.allentranceOfrawdatafig();
    EXPECT_EQ(win.w.mdiMain->subWindowList().size(), 1);
    const auto camera = win.w.projecttree->getitem({"Folder1", "Data", "cam"}).camera();
    ASSERT_TRUE(camera->viewed());
    auto *view = dynamic_cast<FakeCamera *>(camera->widget());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->camera, camera);
    EXPECT_EQ(view->windowTitle(), "cam");

    // The view hands a table to the project: it lands in the folder's Table node and opens.
    view->transdatasignal(view->info, std::make_shared<TvnTbModel>());
    EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Table").size(), 1);

    view->close();
    EXPECT_FALSE(camera->viewed());
    EXPECT_EQ(camera->widget(), nullptr);

    // On a Table node the data entrance does nothing, also with a row selected.
    win.select("Folder1", "Table");
    win.w.tableWidget_PE->setCurrentIndex(win.w.projecttree->index(0, 0));
    const auto before = win.w.mdiMain->subWindowList().size();
    win.w.allentranceOfrawdatafig();
    EXPECT_EQ(win.w.mdiMain->subWindowList().size(), before);
}

TEST(Tarvena, ConsoleBridge)
{
    Window win;
    win.w.project.isnamed = true;
    win.w.createNewTable();  // Folder1,Table,Table1 with its sheet window open
    const auto workbook = win.w.projecttree->getitem({"Folder1", "Table", "Table1"}).workbook();
    const QString sheetname = workbook->keys().first();

    struct Case {
        QString text;
        int kind;  // 0 none, 1 workbook, 2 sheet data
    };
    for (const Case &c :
         {Case{"Folder1,Table,Table1", 1}, Case{"Folder1,Table,Table1," + sheetname, 2},
          Case{"Folder1,Table,Table1,x,y", 1}, Case{"Folder1,Data,Table1", 0}, Case{"Folder1, Table,Table1", 0}}) {
        const auto got = win.w.loadtabletoip(c.text);
        EXPECT_EQ(int(got.index()), c.kind) << c.text.toStdString();
    }
    // The sheet data is the sheet's own frame.
    const auto data = std::get<std::shared_ptr<Frame>>(win.w.loadtabletoip("Folder1,Table,Table1," + sheetname));
    EXPECT_EQ(data.get(), &workbook->value(sheetname)->data());
    EXPECT_THROW(win.w.loadtabletoip("Folder1,Table"), tvn::Error);
    EXPECT_THROW(win.w.loadtabletoip("Folder1,Table,Nope"), tvn::Error);
    EXPECT_THROW(win.w.loadtabletoip("Folder1,Table,Table1,nosheet"), tvn::Error);

    const SheetData column = SheetData::fromDict(Dict{{"a", QVariantList{1.0, 2.0}}});
    const auto tables = [&] { return win.w.projecttree->project.at("Folder1").at("Table").keys(); };

    // addtb: a new workbook under a generated or given name, opened in a window.
    win.w.setWindowTitle("Tarvena    x.tvn");
    win.w.addDataTablefromIpython(column);
    win.w.addDataTablefromIpython(column, QString("named"));
    EXPECT_EQ(tables(), QList<QString>({"Table1", "Table2", "named"}));
    EXPECT_TRUE(win.w.projecttree->getitem({"Folder1", "Table", "named"}).workbook()->viewed());
    EXPECT_TRUE(win.w.windowTitle().endsWith("*"));

    // addsheet with no name and no row: only a log line.
    win.select("Folder1", "Table");
    win.w.tableWidget_PE->setCurrentIndex(QModelIndex());
    win.w.setWindowTitle("Tarvena    x.tvn");
    win.w.addDataSheetfromIpython(column);
    EXPECT_FALSE(win.w.windowTitle().endsWith("*"));
    // the same with a folder node or no node current: a folder shows no rows, so there is no row
    // to name the workbook, and the same log line is all
    for (const bool folderNode : {true, false}) {
        if (folderNode)
            win.select("Folder1");
        else
            win.w.treeWidget_PE->setCurrentItem(nullptr);
        ASSERT_EQ(win.w.tableWidget_PE->currentIndex().row(), -1);
        EXPECT_NO_THROW(win.w.addDataSheetfromIpython(column)) << folderNode;
        EXPECT_FALSE(win.w.windowTitle().endsWith("*")) << folderNode;
        EXPECT_EQ(tables(), QList<QString>({"Table1", "Table2", "named"})) << folderNode;
        // with a name, a folder node has no kind to look the name up in
        EXPECT_THROW(win.w.addDataSheetfromIpython(column, QString("named")), tvn::Error) << folderNode;
    }
    win.select("Folder1", "Table");

    // With the row's window open the sheet goes through the window; closed, into the workbook.
    win.w.tableWidget_PE->setCurrentIndex(win.w.projecttree->index(0, 0));
    auto *window = dynamic_cast<FakeSheet *>(workbook->widget());
    ASSERT_TRUE(window);
    win.w.addDataSheetfromIpython(column);
    EXPECT_EQ(window->added.size(), 1u);
    const auto named = win.w.projecttree->getitem({"Folder1", "Table", "named"}).workbook();
    qobject_cast<QMdiSubWindow *>(named->form())->close();
    ASSERT_FALSE(named->viewed());
    const auto sheetsBefore = named->size();
    win.w.addDataSheetfromIpython(column, QString("named"));
    EXPECT_EQ(named->size(), sheetsBefore + 1);
    EXPECT_TRUE(named->viewed());
    // A name no workbook has makes a new one.
    win.w.addDataSheetfromIpython(column, QString("fresh"));
    EXPECT_TRUE(tables().contains("fresh"));
    win.w.addfigfromipython(QVariant(1));
}

// The console keeps its operations as long as it runs; they reach the project while the window
// lives and raise once it is gone.
TEST(Tarvena, ConsoleOperationsRaiseOnceTheWindowIsGone)
{
    tvn::shell::ConsoleOperations operations;
    {
        Window win;
        win.w.project.isnamed = true;
        win.w.createNewTable();
        operations = win.w.consoleBridge().operations();
        EXPECT_EQ(operations.loadtabletoip("Folder1,Table,Table1").index(), 1u);
        EXPECT_EQ(operations.loadfigtoip("Folder1,Table,Table1"), nullptr);
        operations.addDataTablefromIpython(SheetData::fromDict(Dict{{"a", QVariantList{1.0}}}), QString("added"));
        EXPECT_TRUE(win.w.projecttree->project.at("Folder1").at("Table").contains("added"));
    }
    const SheetData column = SheetData::fromDict(Dict{{"a", QVariantList{1.0}}});
    EXPECT_THROW(operations.loadtabletoip("Folder1,Table,Table1"), tvn::ValueError);
    EXPECT_THROW(operations.loadfigtoip("Folder1,Table,Table1"), tvn::ValueError);
    EXPECT_THROW(operations.addDataTablefromIpython(column, std::nullopt), tvn::ValueError);
    EXPECT_THROW(operations.addDataSheetfromIpython(column, std::nullopt), tvn::ValueError);
}

TEST(Tarvena, FigureExportGuards)
{
    QTemporaryDir dir;
    Window win;
    win.select("Folder1", "Figure");
    writeFigureStore(dir.filePath("f.tvnfigz"), {{"a", "FakeLine", Dict{{"itemname", "chart"}}, 1.0}});
    win.w.importtvnfigfolderPath(dir.filePath("f.tvnfigz"));

    win.exportRecord.reset();  // cancelled
    win.w.exportFigure();
    EXPECT_TRUE(win.dialogs->shown.isEmpty());

    Dict record{
        {"fname", ""}, {"path", dir.filePath("missing")}, {"format", ".png"}, {"dpi", 100}, {"transparent", false}};
    win.exportRecord = record;
    win.w.exportFigure();
    EXPECT_EQ(win.dialogs->shown, QStringList({"Alert"}));

    record.insert("path", dir.path());
    win.exportRecord = record;
    win.w.exportFigure();  // nothing checked
    EXPECT_EQ(win.dialogs->shown.last(), "Notice");
    auto *chart =
        dynamic_cast<FakeChart *>(win.w.projecttree->project.at("Folder1").at("Figure").at("chart").figure()->window());
    EXPECT_TRUE(chart->saved.isEmpty());

    win.w.projecttree->headerClick(true);  // check every row
    // the user cancels the long figure's writing: the export stops and says nothing
    chart->cancelSave = true;
    const int boxes = int(win.dialogs->shown.size());
    win.w.exportFigure();
    EXPECT_EQ(win.dialogs->shown.size(), boxes);
    EXPECT_TRUE(chart->saved.isEmpty());
    EXPECT_NE(win.w.statusbar->currentMessage(), "Figure Export Success!");

    chart->cancelSave = false;
    win.w.exportFigure();
    EXPECT_EQ(chart->saved, QStringList({dir.filePath("chart.png")}));
    EXPECT_EQ(win.w.statusbar->currentMessage(), "Figure Export Success!");
}

// The system locale is read once per process, so a Chinese one is given to a child run of this test.
TEST(Tarvena, ChineseSystemLocaleSelectsChinese)
{
    if (qEnvironmentVariableIsSet("TVN_LOCALE_CHILD")) {
        Window win;
        EXPECT_EQ(win.w.lang, "zh-CN");
        EXPECT_EQ(tvn::shell::setting(tvn::config::settingkeys::language).toString(), "zh-CN");
        EXPECT_EQ(win.w.actionContainer["actionSave"]->text(), QString::fromUtf8("保存项目"));
        return;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TVN_LOCALE_CHILD", "1");
    env.insert("HOME", home.path());
    env.insert("LC_ALL", "zh_CN.UTF-8");
    env.insert("LANG", "zh_CN.UTF-8");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=Tarvena.ChineseSystemLocaleSelectsChinese"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}

// Removing items closes their windows through the model's announcement; the windows' close
// handlers then find their items gone and leave the model alone.
TEST(Tarvena, RemovedItemsCloseTheirWindows)
{
    QTemporaryDir dir;
    Window win;
    int resets = 0, deepest = 0;
    QObject::connect(win.w.projecttree, &QAbstractItemModel::modelAboutToBeReset,
                     [&] { deepest = std::max(deepest, ++resets); });
    QObject::connect(win.w.projecttree, &QAbstractItemModel::modelReset, [&] { --resets; });
    win.w.createNewTable();
    win.w.createNewTable();
    win.select("Folder1", "Data");
    win.w.projecttree->addDataItem(std::make_shared<FramestackData>(), QString("cam"));
    win.w.tableWidget_PE->setCurrentIndex(win.w.projecttree->index(0, 0));
    win.w.allentranceOfrawdatafig();
    win.select("Folder1", "Figure");
    writeFigureStore(dir.filePath("f.tvnfigz"), {{"a", "FakeLine", Dict{{"itemname", "c1"}}, 1.0},
                                                 {"b", "FakeLine", Dict{{"itemname", "c2"}}, 2.0}});
    win.w.importtvnfigfolderPath(dir.filePath("f.tvnfigz"));
    ASSERT_EQ(win.w.mdiMain->subWindowList().size(), 5);
    QSignalSpy removed(win.w.projecttree, &Projecttree::itemsRemoved);

    // One row of the Table node: its sheet window goes, the other stays.
    win.select("Folder1", "Table");
    const auto first = win.w.projecttree->getitem({"Folder1", "Table", "Table1"}).workbook();
    QPointer<QObject> firstForm = first->form();
    win.w.tableWidget_PE->setCurrentIndex(win.w.projecttree->index(0, 0));
    win.dialogs->answer = QMessageBox::Yes;  // the deletion's question
    win.w.deletedata();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstForm.isNull());
    EXPECT_EQ(win.w.mdiMain->subWindowList().size(), 4);
    EXPECT_EQ(removed.size(), 1);

    // A chart that stays open when its figure goes: the model goes on, and closing the chart
    // later removes nothing, not even a figure that took its name meanwhile.
    win.select("Folder1", "Figure");
    auto *stubborn =
        dynamic_cast<FakeChart *>(win.w.projecttree->getitem({"Folder1", "Figure", "c1"}).figure()->window());
    ASSERT_TRUE(stubborn);
    stubborn->ignoreRemoval = true;
    win.w.tableWidget_PE->setCurrentIndex(win.w.projecttree->index(0, 0));
    win.w.deletedata();
    win.dialogs->answer = QMessageBox::Ok;
    EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Figure").keys(), QList<QString>({"c2"}));
    EXPECT_FALSE(stubborn->isHidden()) << "it was not closed";
    writeFigureStore(dir.filePath("g.tvnfigz"), {{"a", "FakeLine", Dict{{"itemname", "c1"}}, 3.0}});
    win.w.importtvnfigfolderPath(dir.filePath("g.tvnfigz"));
    qobject_cast<QMdiSubWindow *>(stubborn->parentWidget())->close();
    EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Figure").keys(), QList<QString>({"c2", "c1"}));

    // A new project over unsaved work, answered Discard, closes every window, each once, with no
    // model change inside another: the charts go with the rest, at once, without asking each.
    removed.clear();
    win.dialogs->answer = QMessageBox::Discard;  // the unsaved project's question
    win.w.projectclear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][0].value<QList<RemovedItem>>().size(), 4);  // Table2, cam, c2 and the new c1
    EXPECT_TRUE(win.w.mdiMain->subWindowList().isEmpty());
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(win.w.projecttree->project.keys(), QList<QString>({"Folder1"}));
    EXPECT_TRUE(win.w.projecttree->project.at("Folder1").at("Figure").isEmpty());
}

// A renamed workbook's window still clears the view status when it closes, so the workbook opens
// again afterwards.
TEST(Tarvena, RenamedWorkbookOpensAgainAfterItsWindowCloses)
{
    Window win;
    win.w.createNewTable();
    win.select("Folder1", "Table");
    ASSERT_TRUE(win.w.projecttree->setData(win.w.projecttree->index(0, 1), "renamed", Qt::EditRole));
    const auto workbook = win.w.projecttree->getitem({"Folder1", "Table", "renamed"}).workbook();
    qobject_cast<QMdiSubWindow *>(workbook->form())->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(workbook->viewed());
    win.w.tableWidget_PE->selectRow(0);
    win.w.alldatatableEntrance();
    EXPECT_EQ(win.w.mdiMain->subWindowList().size(), 1);
    EXPECT_TRUE(workbook->viewed());
}

namespace {

using tvn::testing::mutateBytes;

QByteArray zipOf(const QTemporaryDir &dir, const std::vector<std::pair<QString, QByteArray>> &members)
{
    const QString path = dir.filePath("packed.zip");
    io::zipfile::Writer w(path);
    for (const auto &[name, bytes] : members)
        w.addBytes(name, bytes);
    w.commit();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Damaged project files, read by the real project reader: changes to the whole archive, to the
// folder archive inside it and to each item file inside that end in a message or a project, never
// in a crash: each layer's changes reach a refusal, or a part kept as stored. Each layer gets
// TVN_FUZZ_SECONDS (default 3) at most.
TEST(Tarvena, DamagedProjectFilesNeverCrash)
{
    QTemporaryDir dir;
    Window win;
    win.w.createNewTable();
    auto rec = std::make_shared<TvnSamData>();
    rec->fileinfo().insert("filename", "trace.abf");
    ChannelMap channels;
    channels.insert("Im", std::make_shared<TvnChannel>(SampleArray({1.0, 2.0, -3.5}), Dict{{"fs", 1000.0}}));
    rec->insert("sweep0", std::make_shared<TracestoreSweep>(channels, "sweep0"));
    win.w.projecttree->addDataItem(rec, QString("rec"));
    auto cam = std::make_shared<FramestackData>();
    FrameBlock block;
    block.count = 2;
    block.frameBytes = 8;
    block.pixels = allocateBuffer(16);
    std::memset(block.pixels.get(), 7, 16);
    block.regions = {{"ROI1", std::make_shared<Dict>(Dict{{"x", 0}, {"width", 2}, {"xBinning", 1}}), {2, 2}, 0}};
    cam->setBlock(block);
    win.w.projecttree->addDataItem(cam, QString("cam"));
    const QString path = dir.filePath("seed.tvn");
    win.dialogs->saveAnswer = path;
    win.w.saveproject();
    ASSERT_FALSE(win.w.project.unsaved);

    const auto bytesOf = [](const QString &p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray project = bytesOf(path);
    QByteArray comment;
    QString folderName;
    QByteArray folder;
    std::vector<std::pair<QString, QByteArray>> parts;
    {
        const io::zipfile::Reader outer(path);
        comment = outer.comment();
        ASSERT_EQ(outer.entries().size(), 1u);
        folderName = outer.names().front();
        folder = outer.read(0);
        const QString folderPath = dir.filePath("folder.zip");
        QFile f(folderPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(folder) == folder.size());
        f.close();
        const io::zipfile::Reader inner(folderPath);
        for (std::size_t i = 0; i < inner.entries().size(); ++i)
            parts.emplace_back(inner.names()[qsizetype(i)], inner.read(i));
    }
    ASSERT_GE(parts.size(), 2u);
    const auto wrapProject = [&](const QByteArray &folderBytes) {
        const QString p = dir.filePath("wrapped.zip");
        io::zipfile::Writer w(p);
        w.setComment(comment);
        w.addBytes(folderName, folderBytes);
        w.commit();
        return bytesOf(p);
    };

    const QByteArray seed = qgetenv("TVN_FUZZ_SEED");
    std::mt19937 rng(seed.isEmpty() ? 777u : seed.toUInt());
    const QByteArray budget = qgetenv("TVN_FUZZ_SECONDS");
    const auto perLayer = std::chrono::milliseconds(int((budget.isEmpty() ? 3.0 : budget.toDouble()) * 1000));
    Window reader;
    reader.dialogs->answer = QMessageBox::Discard;  // a project read in part is let go at the next open
    const QString damaged = dir.filePath("damaged.tvn");
    // Layer 0 is the project file itself, 1 its folder archive, 2.. one item file each.
    for (std::size_t layer = 0; layer < 2 + parts.size(); ++layer) {
        SCOPED_TRACE(layer < 2 ? std::to_string(layer) : parts[layer - 2].first.toStdString());
        const auto until = std::chrono::steady_clock::now() + perLayer;
        int refused = 0, runs = 0;
        for (; runs < 400 && std::chrono::steady_clock::now() < until; ++runs) {
            QByteArray file;
            if (layer == 0) {
                file = project;
                mutateBytes(file, rng);
            } else if (layer == 1) {
                QByteArray f = folder;
                mutateBytes(f, rng);
                file = wrapProject(f);
            } else {
                std::vector<std::pair<QString, QByteArray>> changed = parts;
                for (int r = 0, rounds = 1 + int(rng() % 3); r < rounds; ++r)
                    mutateBytes(changed[layer - 2].second, rng);
                file = wrapProject(zipOf(dir, changed));
            }
            QFile out(damaged);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
            out.close();
            reader.dialogs->texts.clear();
            reader.w.loadproject(QVariant(damaged));
            // a recording, workbook or figure file refused whole is kept as stored, and the open says so
            if (reader.w.statusbar->currentMessage() != QLatin1String("Project Load success!") ||
                reader.dialogs->texts.join('\n').contains("could not be read; the file is kept as stored"))
                ++refused;
        }
        EXPECT_GT(refused, 0) << runs << " runs";
    }
    // After all that the reader still opens the sound file whole.
    reader.w.loadproject(QVariant(path));
    EXPECT_EQ(reader.w.statusbar->currentMessage(), "Project Load success!");
    const auto back = reader.w.projecttree->getitem({"Folder1", "Data", "cam"}).camera();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nframes(), 2);
    EXPECT_EQ((*back->at("Frame2"))["ROI1"].data().at<std::uint16_t>(3), 0x0707);
}

namespace {

// The visible button of that text in `box`, or null.
QPushButton *buttonNamed(QWidget *box, const QString &text)
{
    for (QPushButton *button : box->findChildren<QPushButton *>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A one-folder project saved by a window, and its folder archive's bytes.
QByteArray savedFolder(const QTemporaryDir &dir)
{
    Window win;
    win.w.createNewTable();
    win.dialogs->saveAnswer = dir.filePath("one.tvn");
    win.w.saveproject();
    const QString folder = dir.filePath("one.tvnfd");
    io::zipfile::Reader(dir.filePath("one.tvn")).extract("Folder1.tvnfd", folder, project::kMemberLimit);
    return fileBytes(folder);
}

}  // namespace

// Closing the window with unsaved changes asks Save, Discard or Cancel in a box the user clicks:
// Save saves the project and closes only when the save succeeded, Discard closes and leaves the
// file as it was, Cancel keeps the window.
TEST(Tarvena, ClosingWithUnsavedChangesOffersToSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("work.tvn");
    const struct {
        QMessageBox::StandardButton click;
        bool named, closes, saved;
    } cases[] = {
        {QMessageBox::Save, true, true, true},
        {QMessageBox::Save, false, false, false},  // its save dialog is cancelled
        {QMessageBox::Discard, true, true, false},
        {QMessageBox::Cancel, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.click << (c.named ? " named" : " untitled"));
        QFile::remove(path);
        Window win;
        win.dialogs->realQuestions = true;
        win.w.createNewTable();
        if (c.named) {
            win.dialogs->saveAnswer = path;
            win.w.saveproject();
            ASSERT_TRUE(win.w.project.isnamed);
        }
        const QByteArray before = fileBytes(path);
        win.w.addnewFolder();
        win.dialogs->saveAnswer.clear();
        win.w.show();
        tvn::testing::BoxClicker clicker(c.click);
        EXPECT_EQ(win.w.close(), c.closes);
        ASSERT_EQ(clicker.seen.size(), 1);
        EXPECT_EQ(clicker.seen[0].title, "Close");
        EXPECT_EQ(clicker.seen[0].buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        EXPECT_EQ(fileBytes(path) != before, c.saved);
        if (c.saved) {
            Window reader;
            reader.w.loadproject(QVariant(path));
            EXPECT_EQ(reader.w.projecttree->project.keys(), QList<QString>({"Folder1", "Folder2"}));
        }
    }
}

// Ctrl+<key> pressed in the shown window over unsaved changes brings one box, titled `title`, that
// offers Save, Discard and Cancel; `click` answers it.
void pressAndAnswerTheUnsavedQuestion(Window &win, Qt::Key key, QMessageBox::StandardButton click, const char *title)
{
    win.w.show();
    win.w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win.w));
    tvn::testing::BoxClicker clicker(click);
    QTest::keyClick(win.w.treeWidget_PE, key, Qt::ControlModifier);
    ASSERT_EQ(clicker.seen.size(), 1);
    EXPECT_EQ(clicker.seen[0].title, title);
    EXPECT_TRUE(clicker.seen[0].text.contains("not saved")) << clicker.seen[0].text.toStdString();
    EXPECT_EQ(clicker.seen[0].buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
}

// New Project (Ctrl+N) over unsaved changes asks Save, Discard or Cancel in a box the user clicks,
// as the exit does: Cancel keeps the project as it is, Discard starts a new one, Save saves first
// and starts a new one only when the save succeeded. A project that loses nothing is not asked.
TEST(Tarvena, NewProjectOverUnsavedChangesOffersToSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("work.tvn");
    const struct {
        QMessageBox::StandardButton click;
        bool named, renewed, saved;
    } cases[] = {
        {QMessageBox::Save, true, true, true},
        {QMessageBox::Save, false, false, false},  // its save dialog is cancelled
        {QMessageBox::Discard, true, true, false},
        {QMessageBox::Cancel, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.click << (c.named ? " named" : " untitled"));
        QFile::remove(path);
        Window win;
        win.dialogs->realQuestions = true;
        win.w.createNewTable();
        if (c.named) {
            win.dialogs->saveAnswer = path;
            win.w.saveproject();
            ASSERT_TRUE(win.w.project.isnamed);
        }
        const QByteArray before = fileBytes(path);
        win.w.addnewFolder();
        win.dialogs->saveAnswer.clear();
        const QString title = win.w.windowTitle();
        ASSERT_NO_FATAL_FAILURE(pressAndAnswerTheUnsavedQuestion(win, Qt::Key_N, c.click, "New Project"));
        EXPECT_EQ(fileBytes(path) != before, c.saved);
        if (c.renewed) {
            EXPECT_EQ(win.w.projecttree->project.keys(), QList<QString>({"Folder1"}));
            EXPECT_TRUE(win.w.projecttree->project.at("Folder1").at("Table").isEmpty());
            EXPECT_FALSE(win.w.project.isnamed);
            EXPECT_EQ(win.w.windowTitle(), "Tarvena    untitled.tvn*");
        } else {
            EXPECT_EQ(win.w.projecttree->project.keys(), QList<QString>({"Folder1", "Folder2"}));
            EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Table").size(), 1);
            EXPECT_EQ(win.w.project.isnamed, c.named);
            EXPECT_TRUE(win.w.project.unsaved);
            EXPECT_EQ(win.w.windowTitle(), title);
        }
        if (c.saved) {
            Window reader;
            reader.w.loadproject(QVariant(path));
            EXPECT_EQ(reader.w.projecttree->project.keys(), QList<QString>({"Folder1", "Folder2"}));
        }
    }
    // nothing to lose: the File menu's New Project asks nothing
    Window win;
    win.dialogs->realQuestions = true;
    win.w.show();
    tvn::testing::BoxClicker clicker(QMessageBox::Cancel);
    win.w.actionContainer["actionnewpj"]->trigger();
    EXPECT_TRUE(clicker.seen.isEmpty());
    EXPECT_EQ(win.w.projecttree->project.keys(), QList<QString>({"Folder1"}));
}

// Open Project (Ctrl+O) over unsaved changes asks Save, Discard or Cancel before the other file
// replaces them: Cancel keeps the project, Discard opens the file, Save saves first. A project
// that loses nothing opens the file unasked.
TEST(Tarvena, OpenProjectOverUnsavedChangesOffersToSave)
{
    QTemporaryDir dir;
    const QString other = dir.filePath("other.tvn"), path = dir.filePath("work.tvn");
    {
        Window maker;
        maker.w.addnewFolder();
        maker.w.addnewFolder();
        maker.dialogs->saveAnswer = other;
        maker.w.saveproject();
        ASSERT_TRUE(QFileInfo::exists(other));
    }
    const QStringList otherFolders{"Folder1", "Folder2", "Folder3"};
    const struct {
        QMessageBox::StandardButton click;
        bool opened, saved;
    } cases[] = {
        {QMessageBox::Save, true, true},
        {QMessageBox::Discard, true, false},
        {QMessageBox::Cancel, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.click);
        QFile::remove(path);
        Window win;
        win.dialogs->realQuestions = true;
        win.w.createNewTable();
        win.dialogs->saveAnswer = path;
        win.w.saveproject();
        ASSERT_TRUE(win.w.project.isnamed);
        const QByteArray before = fileBytes(path);
        win.w.createNewTable();
        ASSERT_TRUE(win.w.project.unsaved);
        win.dialogs->openAnswer = other;
        ASSERT_NO_FATAL_FAILURE(pressAndAnswerTheUnsavedQuestion(win, Qt::Key_O, c.click, "Open Project"));
        EXPECT_EQ(fileBytes(path) != before, c.saved);
        if (c.opened) {
            EXPECT_EQ(win.w.projecttree->project.keys(), otherFolders);
        } else {
            EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Table").size(), 2);
            EXPECT_TRUE(win.w.project.unsaved);
        }
    }
    // nothing to lose: the file opens unasked
    Window win;
    win.dialogs->realQuestions = true;
    win.dialogs->openAnswer = other;
    win.w.show();
    tvn::testing::BoxClicker clicker(QMessageBox::Cancel);
    win.w.actionContainer["actionopenpj"]->trigger();
    EXPECT_TRUE(clicker.seen.isEmpty());
    EXPECT_EQ(win.w.projecttree->project.keys(), otherFolders);
}

// Deleting a folder, every folder or more than one checked item asks first in a box the user
// answers, naming what goes; No keeps it all. One checked item, and a folder that holds nothing,
// go unasked.
TEST(Tarvena, DeletingFoldersOrSeveralItemsAsksFirst)
{
    QTemporaryDir dir;
    Window win;
    win.dialogs->realQuestions = true;
    win.w.show();
    QList<QMessageBox::StandardButton> answers;
    tvn::testing::BoxClicker clicker(
        [&](const tvn::testing::SeenBox &) { return answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst(); });
    const auto tables = [&](const QString &folder) { return win.w.projecttree->project.at(folder).at("Table").keys(); };
    const auto run = [&](const char *action, QList<QMessageBox::StandardButton> given) {
        answers = given;
        clicker.seen.clear();
        win.w.actionContainer[action]->trigger();
        EXPECT_TRUE(answers.isEmpty()) << action << ": fewer questions than answers";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto check = [&](int row) {  // the space key on the row's check box
        win.w.tableWidget_PE->setFocus();
        win.w.tableWidget_PE->setCurrentIndex(win.w.projecttree->index(row, 0));
        QTest::keyClick(win.w.tableWidget_PE, Qt::Key_Space);
    };
    win.select("Folder1", "Table");
    for (const char *name : {"a", "b", "c", "d", "e"})
        win.w.projecttree->addTableItem(std::make_shared<TvnTbModel>(), QString(name));
    win.w.updateItemsView();

    check(0);
    run("actionDeleteChecked", {});
    EXPECT_TRUE(clicker.seen.isEmpty()) << "one item goes as it did";
    EXPECT_EQ(tables("Folder1"), QList<QString>({"b", "c", "d", "e"}));

    check(0);
    check(1);
    ASSERT_EQ(win.w.projecttree->checkitemnames(), QStringList({"b", "c"}));
    run("actionDeleteChecked", {QMessageBox::No});
    ASSERT_EQ(clicker.seen.size(), 1);
    EXPECT_EQ(clicker.seen[0].title, "Delete");
    EXPECT_EQ(clicker.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(clicker.seen[0].text.contains("Folder1/Table/b\nFolder1/Table/c"))
        << clicker.seen[0].text.toStdString();
    EXPECT_EQ(tables("Folder1").size(), 4);
    run("actionDeleteChecked", {QMessageBox::Yes});
    EXPECT_EQ(tables("Folder1"), QList<QString>({"d", "e"}));

    run("actionDeleteAll", {QMessageBox::No});
    EXPECT_EQ(clicker.seen.size(), 1);
    EXPECT_EQ(tables("Folder1").size(), 2);
    run("actionDeleteAll", {QMessageBox::Yes});
    EXPECT_TRUE(tables("Folder1").isEmpty());

    const QString empty = win.w.addnewFolder();
    win.select(empty);
    run("actionDeleteFolder", {});
    EXPECT_TRUE(clicker.seen.isEmpty());
    EXPECT_FALSE(win.w.projecttree->project.contains(empty));

    const QString full = win.w.addnewFolder();
    win.select(full, "Table");
    win.w.projecttree->addTableItem(std::make_shared<TvnTbModel>(), QString("f"));
    win.select(full);
    run("actionDeleteFolder", {QMessageBox::No});
    ASSERT_EQ(clicker.seen.size(), 1);
    EXPECT_TRUE(clicker.seen[0].text.contains(full + "/Table/f")) << clicker.seen[0].text.toStdString();
    EXPECT_TRUE(win.w.projecttree->project.contains(full));
    run("actionDeleteFolder", {QMessageBox::Yes});
    EXPECT_FALSE(win.w.projecttree->project.contains(full));

    win.select("Folder1", "Table");
    win.w.projecttree->addTableItem(std::make_shared<TvnTbModel>(), QString("g"));
    run("actionDeleteAllFolder", {QMessageBox::No});
    ASSERT_EQ(clicker.seen.size(), 1);
    EXPECT_TRUE(clicker.seen[0].text.contains("Folder1/Table/g"));
    EXPECT_EQ(tables("Folder1"), QList<QString>({"g"}));
    run("actionDeleteAllFolder", {QMessageBox::Yes});
    EXPECT_TRUE(tables("Folder1").isEmpty());
    run("actionDeleteAllFolder", {});
    EXPECT_TRUE(clicker.seen.isEmpty()) << "an empty project loses nothing";

    // With a folder node selected DeleteChecked finds no rows; a project with a file counts as
    // changed all the same, so the exit asks.
    win.dialogs->saveAnswer = dir.filePath("named.tvn");
    win.w.saveproject();
    ASSERT_FALSE(win.w.project.unsaved);
    win.select("Folder1");
    run("actionDeleteChecked", {});
    EXPECT_TRUE(win.w.project.unsaved);
    EXPECT_TRUE(win.w.windowTitle().endsWith('*'));
}

// DeleteCurrent of the item table's context menu asks first in either language, naming the item;
// No keeps it, Yes deletes it and only it.
TEST(Tarvena, DeletingTheCurrentItemAsksFirstNamingIt)
{
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh-CN" : "eng");
        Window win;
        win.dialogs->realQuestions = true;
        if (chinese)
            win.w._toChinese();
        win.w.show();
        QMessageBox::StandardButton answer = QMessageBox::No;
        tvn::testing::BoxClicker clicker([&](const tvn::testing::SeenBox &) { return answer; });
        win.select("Folder1", "Table");
        for (const char *name : {"a", "b", "c"})
            win.w.projecttree->addTableItem(std::make_shared<TvnTbModel>(), QString(name));
        win.w.updateItemsView();
        const auto tables = [&] { return win.w.projecttree->project.at("Folder1").at("Table").keys(); };
        const auto deleteCurrent = [&](int row) {
            win.w.tableWidget_PE->selectRow(row);
            clicker.seen.clear();
            QAction *entry = nullptr;
            for (QAction *a : win.w.buildTableMenu()->actions())
                if (a->objectName() == "actionDeleteCurrent")
                    entry = a;
            ASSERT_TRUE(entry);
            entry->trigger();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };

        deleteCurrent(1);
        ASSERT_EQ(clicker.seen.size(), 1);
        EXPECT_EQ(clicker.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_TRUE(clicker.seen[0].text.endsWith("\nFolder1/Table/b")) << clicker.seen[0].text.toStdString();
        if (!chinese) {
            EXPECT_EQ(clicker.seen[0].title, "Delete");
            EXPECT_EQ(clicker.seen[0].text, "Delete this item?\nFolder1/Table/b");
        }
        EXPECT_EQ(tables(), QList<QString>({"a", "b", "c"}));

        answer = QMessageBox::Yes;
        deleteCurrent(1);
        ASSERT_EQ(clicker.seen.size(), 1);
        EXPECT_EQ(tables(), QList<QString>({"a", "c"}));
        if (chinese)
            win.w._toEnglish();
    }
}

// Deleting one figure row from the item table's menu leaves the other figure rows unchecked: the
// rows are built anew from the project once the figure has gone. The rows of a workbook keep their
// checks.
TEST(Tarvena, DeletingAFigureRowLeavesTheOtherFigureRowsUnchecked)
{
    const struct {
        const char *kind;
        QStringList checkedAfter;
    } cases[] = {{"Figure", {}}, {"Table", {"c2", "c3"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        QTemporaryDir dir;
        Window win;
        win.dialogs->realQuestions = true;
        win.w.show();
        tvn::testing::BoxClicker clicker(QMessageBox::Yes);
        win.select("Folder1", c.kind);
        if (QLatin1String(c.kind) == QLatin1String("Figure")) {
            writeFigureStore(dir.filePath("f.tvnfigz"), {{"a", "FakeLine", Dict{{"itemname", "c1"}}, 1.0},
                                                         {"b", "FakeLine", Dict{{"itemname", "c2"}}, 2.0},
                                                         {"c", "FakeLine", Dict{{"itemname", "c3"}}, 3.0}});
            win.w.importtvnfigfolderPath(dir.filePath("f.tvnfigz"));
        } else {
            for (const char *name : {"c1", "c2", "c3"})
                win.w.projecttree->addTableItem(std::make_shared<TvnTbModel>(), QString(name));
        }
        win.select("Folder1", c.kind);
        ASSERT_EQ(win.w.projecttree->vieweditemnames(), QStringList({"c1", "c2", "c3"}));
        win.w.tableWidget_PE->setFocus();
        for (int row : {1, 2}) {  // the space key on the row's check box
            win.w.tableWidget_PE->setCurrentIndex(win.w.projecttree->index(row, 0));
            QTest::keyClick(win.w.tableWidget_PE, Qt::Key_Space);
        }
        ASSERT_EQ(win.w.projecttree->checkitemnames(), QStringList({"c2", "c3"}));

        win.w.tableWidget_PE->selectRow(0);
        QAction *entry = nullptr;
        for (QAction *a : win.w.buildTableMenu()->actions())
            if (a->objectName() == "actionDeleteCurrent")
                entry = a;
        ASSERT_TRUE(entry);
        entry->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(clicker.seen.size(), 1);
        EXPECT_EQ(win.w.projecttree->vieweditemnames(), QStringList({"c2", "c3"}));
        EXPECT_EQ(win.w.projecttree->checkitemnames(), c.checkedAfter);
    }
}

// A project that cannot be opened says why in the window, not only in the log; the open project
// stays as it was.
TEST(Tarvena, AProjectThatCannotBeOpenedSaysWhy)
{
    QTemporaryDir dir;
    const QByteArray folder = savedFolder(dir);
    const struct {
        const char *file;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"notzip.tvn", "not an archive", "ZIP"},
        {"paths.tvn", zipOf(dir, {{"sub/Folder1.tvnfd", folder}}),
         "the archive member name 'sub/Folder1.tvnfd' is not allowed: it is a path, not a plain name"},
        {"climbing.tvn", zipOf(dir, {{"Folder1.tvnfd", folder}, {"../Folder2.tvnfd", folder}}),
         "the archive member name '../Folder2.tvnfd' is not allowed: it climbs out of the archive"},
    };
    Window win;
    win.w.createNewTable();
    win.dialogs->answer = QMessageBox::Discard;  // the unsaved table is let go at the open's question
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(c.file);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        win.dialogs->shown.clear();
        win.dialogs->texts.clear();
        win.w.loadproject(QVariant(path));
        EXPECT_EQ(win.w.statusbar->currentMessage(), "Project Load failed!");
        ASSERT_EQ(win.dialogs->shown, QStringList({"Open Project", "Notice"}));
        const QStringList lines = win.dialogs->texts[1].split('\n');
        ASSERT_GE(lines.size(), 3) << win.dialogs->texts[1].toStdString();
        EXPECT_EQ(lines[0], "Project Load failed!");
        EXPECT_EQ(lines[1], path + " was not read:");
        EXPECT_TRUE(lines.mid(2).join('\n').contains(c.reason, Qt::CaseInsensitive))
            << win.dialogs->texts[1].toStdString();
        EXPECT_TRUE(win.w.projecttree->findItem({"Folder1", "Table", "Table1"}).workbook());
    }
}

// Opening a project whose folders have other names gives those folders alone: the new project's
// empty first folder goes, so saving the project adds no empty "Folder1". A file without folders
// opens as the one empty folder of a new project.
TEST(Tarvena, OpeningAProjectReplacesTheNewProjectsEmptyFolder)
{
    QTemporaryDir dir;
    const QByteArray folder = savedFolder(dir);
    const struct {
        const char *file;
        std::vector<std::pair<QString, QByteArray>> members;
        QList<QString> folders;
    } cases[] = {
        {"ab.tvn", {{"A.tvnfd", folder}, {"B.tvnfd", folder}}, {"A", "B"}},
        {"ba1.tvn", {{"B.tvnfd", folder}, {"Folder1.tvnfd", folder}}, {"B", "Folder1"}},
        {"none.tvn", {}, {"Folder1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(c.file);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(zipOf(dir, c.members));
        f.close();
        Window win;
        win.w.loadproject(QVariant(path));
        ASSERT_EQ(win.w.statusbar->currentMessage(), "Project Load success!");
        EXPECT_EQ(win.w.projecttree->project.keys(), c.folders);
        win.w.saveproject();
        QStringList members;
        for (const QString &folderName : c.folders)
            members << folderName + ".tvnfd";
        EXPECT_EQ(io::zipfile::Reader(path).names(), members);
    }
}

// A project read in part is not saved over the file it came from unasked: Save proposes a new
// name beside it, and choosing the file all the same asks first, saying what was not loaded.
TEST(Tarvena, SavingAProjectReadInPartProposesANewName)
{
    QTemporaryDir dir;
    const QByteArray folder = savedFolder(dir);
    const QString table = dir.filePath("Table.tvntbz"), partial = dir.filePath("partial.tvn");
    io::zipfile::Reader(dir.filePath("one.tvnfd")).extract("Table.tvntbz", table, project::kMemberLimit);
    writeTablesOnlyProject(table, dir.filePath("inner.tvnfd"), partial);
    const QByteArray before = fileBytes(partial);
    Window win;
    win.w.loadproject(QVariant(partial));
    ASSERT_FALSE(win.w.project.isnamed);
    win.w.saveproject();  // the dialog is cancelled
    EXPECT_EQ(win.dialogs->saveStarts, QStringList{dir.filePath("partial_part.tvn")});

    for (const int answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer);
        win.dialogs->saveAnswer = partial;
        win.dialogs->answer = answer;
        win.dialogs->shown.clear();
        win.dialogs->texts.clear();
        win.w.saveproject();
        ASSERT_FALSE(win.dialogs->shown.isEmpty());
        EXPECT_EQ(win.dialogs->shown[0], "Save Project");
        EXPECT_TRUE(win.dialogs->texts[0].contains(partial));
        EXPECT_TRUE(win.dialogs->texts[0].contains("Data.tvndat")) << win.dialogs->texts[0].toStdString();
        EXPECT_EQ(fileBytes(partial) == before, answer == QMessageBox::No);
        EXPECT_EQ(win.w.project.isnamed, answer == QMessageBox::Yes);
    }
    // From then on the project is the file it was saved to, complete, and saves without a question.
    win.dialogs->shown.clear();
    win.w.saveproject();
    EXPECT_EQ(win.dialogs->shown, QStringList{"Notice"});
}

// A project read in part whose figure list also left a figure out: the open says "loaded in part"
// for the part it did not read and names apart what it read in spite of the list; saving over the
// file names both, what is lost and what the save keeps.
TEST(Tarvena, AProjectReadInPartNamesWhatItsSaveKeeps)
{
    QTemporaryDir dir;
    savedFolder(dir);
    const QString table = dir.filePath("Table.tvntbz"), figures = dir.filePath("Figure.tvnfigz");
    io::zipfile::Reader(dir.filePath("one.tvnfd")).extract("Table.tvntbz", table, project::kMemberLimit);
    writeFigureStore(figures,
                     {{"a", "FakeLine", Dict{{"itemname", "a"}}, 1.0}, {"b", "FakeLine", Dict{{"itemname", "b"}}, 2.0}},
                     QStringList{"a"});
    const QString inner = dir.filePath("inner.tvnfd"), partial = dir.filePath("partial.tvn");
    {
        io::zipfile::Writer w(inner);
        w.addFile("Table.tvntbz", table);
        w.addFile("Figure.tvnfigz", figures);
        w.commit();
        io::zipfile::Writer p(partial);
        p.addFile("Folder1.tvnfd", inner);
        p.commit();
    }
    const QString lost = "folder Folder1: its recordings (Data.tvndat) were not loaded: the folder has no part "
                         "Data.tvndat",
                  kept = "Nothing of these is lost: each is read or kept as stored, and saved with the project:\n"
                         "folder Folder1, figures: figure 'b' is stored but not in the figure list; it is read "
                         "after the listed ones";
    Window win;
    win.w.loadproject(QVariant(partial));
    EXPECT_EQ(win.w.statusbar->currentMessage(), "Project loaded in part; save it under a new name");
    ASSERT_EQ(win.dialogs->texts.size(), 1);
    EXPECT_EQ(win.dialogs->texts[0], "Project loaded in part; save it under a new name\n" + lost + "\n\n" + kept);
    EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Figure").keys(), (QStringList{"a", "b"}));
    win.dialogs->texts.clear();
    win.dialogs->saveAnswer = partial;
    win.dialogs->answer = QMessageBox::No;
    win.w.saveproject();
    ASSERT_FALSE(win.dialogs->texts.isEmpty());
    EXPECT_EQ(win.dialogs->texts[0], "This project was read from " + partial +
                                         " in part; saving over it loses what was not loaded:\n" + lost + "\n" + kept +
                                         "\nReplace it all the same?");
}

// Two instances that opened one project and save at the same time take turns: the one whose save
// comes while the other's file is being written waits for it, then asks as it would a moment
// later, instead of reporting success while the other's rename replaces its file.
TEST(Tarvena, OverlappingSavesOfTwoInstancesTakeTurnsAndAsk)
{
    if (const QString shared = qEnvironmentVariable("TVN_SAVE_CHILD"); !shared.isEmpty()) {
        // the second instance: opens the project, changes it, and saves when told to
        Window win;
        win.w.loadproject(QVariant(shared));
        win.w.addnewFolder();
        QObject::connect(win.w.statusbar, &QStatusBar::messageChanged, [](const QString &message) {
            if (message.startsWith("Waiting"))
                std::printf("waiting\n");
            std::fflush(stdout);
        });
        std::printf("loaded\n");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return;
        win.dialogs->answer = QMessageBox::Cancel;
        win.w.saveproject();
        std::printf("asked: %s\nstatus: %s\n", qPrintable(win.dialogs->shown.join(',')),
                    qPrintable(win.w.statusbar->currentMessage()));
        std::fflush(stdout);
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.tvn");
    Window first;
    first.w.createNewTable();
    first.dialogs->saveAnswer = path;
    first.w.saveproject();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TVN_SAVE_CHILD", path);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Tarvena.OverlappingSavesOfTwoInstancesTakeTurnsAndAsk"});
    QByteArray said;
    const auto until = [&](const std::function<bool()> &done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 60000 && child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(50);
            said += child.readAllStandardOutput();
        }
        said += child.readAllStandardOutput();
    };
    until([&] { return said.contains("loaded\n"); });
    ASSERT_TRUE(said.contains("loaded\n")) << said.toStdString();

    first.w.addnewFolder();
    first.w.addnewFolder();
    // The second saves while the first is writing its file (the first event the save lets through).
    QTimer::singleShot(0, [&] {
        child.write("save\n");
        until([&] { return said.contains("waiting\n") || said.contains("status:"); });
    });
    first.w.saveproject();
    EXPECT_EQ(first.w.statusbar->currentMessage(), "Project saving finished");
    ASSERT_TRUE(child.waitForFinished(60000));
    said += child.readAllStandardOutput();
    EXPECT_TRUE(said.contains("waiting\n")) << said.toStdString();
    EXPECT_TRUE(said.contains("asked: Save Project\n")) << said.toStdString();
    EXPECT_TRUE(said.contains("status: Project not saved\n")) << said.toStdString();
    Window reader;
    reader.w.loadproject(QVariant(path));
    EXPECT_EQ(reader.w.projecttree->project.keys(), QList<QString>({"Folder1", "Folder2", "Folder3"}));
    EXPECT_FALSE(QFile::exists(dir.filePath(".shared.tvn.lock")));
}

// A save that finds another save of its file under way waits in a box the user can leave with
// Cancel, which saves nothing; when the other save ends meanwhile, the save goes on.
TEST(Tarvena, ASaveWaitsForAnotherSaveOfItsFileOrIsCancelled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("work.tvn");
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited for");
        Window win;
        win.w.createNewTable();
        win.dialogs->saveAnswer = path;
        win.w.saveproject();
        const QByteArray before = fileBytes(path);
        win.w.addnewFolder();
        QLockFile other(dir.filePath(".work.tvn.lock"));  // the other instance's save
        ASSERT_TRUE(other.tryLock(0));
        bool waited = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || waited)
                return;
            waited = true;
            // a running holder is named, and its lock is not offered for breaking
            const QString said = box->findChild<QLabel *>()->text();
            EXPECT_TRUE(said.contains(dir.filePath(".work.tvn.lock"))) << said.toStdString();
            EXPECT_TRUE(said.contains(QString::number(QCoreApplication::applicationPid()))) << said.toStdString();
            EXPECT_EQ(buttonNamed(box, "Break the lock"), nullptr);
            if (cancel) {
                if (auto *button = buttonNamed(box, "Cancel"))
                    QTest::mouseClick(button, Qt::LeftButton);
            } else {
                other.unlock();
            }
        });
        poll.start(20);
        win.w.show();
        win.w.saveproject();
        EXPECT_TRUE(waited);
        EXPECT_EQ(win.w.statusbar->currentMessage(), cancel ? "Project not saved" : "Project saving finished");
        EXPECT_EQ(fileBytes(path) == before, cancel);
        EXPECT_EQ(win.w.project.unsaved, cancel);
    }
}

// A lock whose holder cannot be shown alive does not block saves: one that no live save can have
// left (empty after a kill, garbage, pid 0 or -1, a folder) is broken after a few unchanged
// seconds; another computer's is named with its holder and broken when the user asks.
TEST(Tarvena, ALockNoLiveSaveHoldsIsBroken)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("work.tvn");
    const QString lockPath = dir.filePath(".work.tvn.lock");
    struct Case {
        const char *name;
        QByteArray content;  // a folder when null
        bool ask;            // broken by the user's click, not by waiting
    };
    const Case cases[] = {
        {"empty", "", false},
        {"garbage", "\x01\xffnot a lock\n", false},
        {"pid 0", "0\ntarvena\n" + QSysInfo::machineHostName().toUtf8() + "\n", false},
        {"pid -1", "-1\ntarvena\n" + QSysInfo::machineHostName().toUtf8() + "\n", false},
        {"folder", QByteArray(), false},
        {"other host", "4242\ntarvena\nfar-away-host.invalid\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window win;
        win.w.createNewTable();
        win.dialogs->saveAnswer = path;
        win.w.saveproject();
        win.w.addnewFolder();
        if (c.content.isNull()) {
            ASSERT_TRUE(QDir().mkdir(lockPath));
        } else {
            QFile lock(lockPath);
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            lock.write(c.content);
        }
        QString said;
        bool offered = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            said = box->findChild<QLabel *>()->text();
            if (QPushButton *breakIt = buttonNamed(box, "Break the lock")) {
                offered = true;
                if (c.ask)
                    QTest::mouseClick(breakIt, Qt::LeftButton);
            }
        });
        poll.start(50);
        win.w.show();
        win.w.saveproject();
        EXPECT_EQ(win.w.statusbar->currentMessage(), "Project saving finished");
        EXPECT_FALSE(win.w.project.unsaved);
        EXPECT_TRUE(said.contains(lockPath)) << said.toStdString();
        EXPECT_TRUE(offered);
        if (c.ask) {
            EXPECT_TRUE(said.contains("far-away-host.invalid")) << said.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(lockPath));
    }
}

namespace {

// The parts of the folder archive `folderArchive` with `changes` applied (a null value removes the
// part), packed anew.
QByteArray repackedFolder(const QTemporaryDir &dir, const QString &folderArchive,
                          const std::vector<std::pair<QString, QByteArray>> &changes)
{
    io::zipfile::Reader folder(folderArchive);
    std::vector<std::pair<QString, QByteArray>> parts;
    for (const QString &name : folder.names()) {
        const auto changed =
            std::find_if(changes.begin(), changes.end(), [&](const auto &c) { return c.first == name; });
        if (changed == changes.end())
            parts.emplace_back(name, folder.read(*folder.find(name)));
        else if (!changed->second.isNull())
            parts.emplace_back(name, changed->second);
    }
    for (const auto &c : changes)
        if (!folder.contains(c.first) && !c.second.isNull())
            parts.push_back(c);
    return zipOf(dir, parts);
}

bool mentionsScratch(const QString &text)
{
    return text.contains(QDir::tempPath() + "/tarvena-") || text.contains(QRegularExpression("folder\\d+\\.tvnfd"));
}

}  // namespace

// A folder archive that is damaged, or a member that is no folder at all, is left out by its own
// name: the other folders open, the notice names what is missing, and saving over the file asks.
TEST(Tarvena, ADamagedFolderOrAStrayMemberIsLeftOutByName)
{
    QTemporaryDir dir;
    const QByteArray folder = savedFolder(dir);
    const QString path = dir.filePath("mixed.tvn");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(zipOf(dir, {{"Folder1.tvnfd", folder}, {"FB.tvnfd", "no folder archive"}, {"README.txt", "notes"}}));
    f.close();
    const QByteArray before = fileBytes(path);
    Window win;
    win.w.loadproject(QVariant(path));
    EXPECT_EQ(win.w.statusbar->currentMessage(), "Project loaded in part; save it under a new name");
    EXPECT_TRUE(win.w.projecttree->findItem({"Folder1", "Table", "Table1"}).workbook());
    ASSERT_EQ(win.dialogs->texts.size(), 1);
    const QString notice = win.dialogs->texts[0];
    EXPECT_TRUE(notice.contains("FB.tvnfd")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("README.txt")) << notice.toStdString();
    EXPECT_FALSE(mentionsScratch(notice)) << notice.toStdString();

    win.dialogs->saveAnswer = path;
    win.dialogs->answer = QMessageBox::No;
    win.dialogs->texts.clear();
    win.w.saveproject();
    ASSERT_FALSE(win.dialogs->texts.isEmpty());
    EXPECT_TRUE(win.dialogs->texts[0].contains("FB.tvnfd")) << win.dialogs->texts[0].toStdString();
    EXPECT_EQ(fileBytes(path), before);
}

// A part of a folder that cannot be read is named by its folder and kind, never by the scratch file
// it was read from; the notice has no catalogue entries and reads the same under Chinese.
TEST(Tarvena, APartThatCannotBeReadIsNamedByFolderAndKind)
{
    QTemporaryDir dir;
    savedFolder(dir);
    const QString path = dir.filePath("part.tvn");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        zipOf(dir, {{"Folder1.tvnfd", repackedFolder(dir, dir.filePath("one.tvnfd"), {{"Data.tvndat", "no HDF5"}})}}));
    f.close();
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        QTranslator zh;
        if (chinese) {
            ASSERT_TRUE(zh.load(":/lang/zh-CN.qm"));
            QCoreApplication::installTranslator(&zh);
        }
        Window win;
        win.w.loadproject(QVariant(path));
        QCoreApplication::removeTranslator(&zh);
        ASSERT_EQ(win.dialogs->texts.size(), 1);
        const QString notice = win.dialogs->texts[0];
        // refused whole, the file is kept as stored: nothing of the folder is lost
        EXPECT_TRUE(notice.contains("folder Folder1: its recordings (Data.tvndat) could not be read; the file is "
                                    "kept as stored: 'Folder1/Data.tvndat' is not an HDF5 file"))
            << notice.toStdString();
        EXPECT_FALSE(mentionsScratch(notice)) << notice.toStdString();
        EXPECT_TRUE(win.w.projecttree->findItem({"Folder1", "Table", "Table1"}).workbook());
    }
}

// Members of a folder archive that this version does not read (a newer version's part, a note)
// come back unchanged in every later save of the project.
TEST(Tarvena, MembersAFolderDoesNotReadAreCarriedThroughSaves)
{
    QTemporaryDir dir;
    savedFolder(dir);
    const QString path = dir.filePath("carry.tvn");
    const QByteArray note = "measured with the new pore", future("\x00\x01future part\xff", 15);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(zipOf(dir, {{"Folder1.tvnfd", repackedFolder(dir, dir.filePath("one.tvnfd"),
                                                         {{"note.txt", note}, {"Spectra.tvnspz", future}})}}));
    f.close();
    Window win;
    win.w.loadproject(QVariant(path));
    EXPECT_EQ(win.w.statusbar->currentMessage(), "Project Load success!");
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        win.w.addnewFolder();
        win.w.saveproject();
        ASSERT_EQ(win.w.statusbar->currentMessage(), "Project saving finished");
        const QString folderArchive = dir.filePath("saved1.tvnfd");
        io::zipfile::Reader(path).extract("Folder1.tvnfd", folderArchive, project::kMemberLimit);
        io::zipfile::Reader saved(folderArchive);
        EXPECT_EQ(saved.names(),
                  QStringList({"Data.tvndat", "Table.tvntbz", "Figure.tvnfigz", "note.txt", "Spectra.tvnspz"}));
        EXPECT_EQ(saved.read(*saved.find("note.txt")), note);
        EXPECT_EQ(saved.read(*saved.find("Spectra.tvnspz")), future);
    }
}

// After a file fails to open, saving the window's project over it asks first, saying what the
// file holds as far as it can be read; No leaves it as it was.
TEST(Tarvena, SavingOverAFileThatFailedToOpenAsks)
{
    QTemporaryDir dir;
    const QByteArray folder = savedFolder(dir);
    const struct {
        const char *file;
        QByteArray bytes;
        const char *holds;
    } cases[] = {
        {"notzip.tvn", "not an archive", "14 bytes"},
        {"paths.tvn", zipOf(dir, {{"sub/Folder1.tvnfd", folder}}),
         "an archive of 1 members: sub/Folder1.tvnfd (it is a path, not a plain name)"},
        // a readable archive whose one name the open refused is no unreadable file
        {"climbing.tvn", zipOf(dir, {{"Folder1.tvnfd", folder}, {"../Folder2.tvnfd", folder}}),
         "an archive of 2 members: Folder1.tvnfd, ../Folder2.tvnfd (it climbs out of the archive)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(c.file);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        Window win;
        win.w.createNewTable();
        win.dialogs->answer = QMessageBox::Discard;  // the unsaved table is let go at the open's question
        win.w.loadproject(QVariant(path));
        ASSERT_EQ(win.w.statusbar->currentMessage(), "Project Load failed!");
        win.dialogs->saveAnswer = path;
        for (const int answer : {QMessageBox::No, QMessageBox::Yes}) {
            win.dialogs->answer = answer;
            win.dialogs->shown.clear();
            win.dialogs->texts.clear();
            win.w.saveproject();
            ASSERT_FALSE(win.dialogs->shown.isEmpty());
            EXPECT_EQ(win.dialogs->shown[0], "Save Project");
            EXPECT_TRUE(win.dialogs->texts[0].contains(path)) << win.dialogs->texts[0].toStdString();
            EXPECT_TRUE(win.dialogs->texts[0].contains(c.holds)) << win.dialogs->texts[0].toStdString();
            EXPECT_EQ(fileBytes(path) == c.bytes, answer == QMessageBox::No);
        }
        // saved once, the file is the project's own: no more questions
        win.dialogs->shown.clear();
        win.w.saveproject();
        EXPECT_EQ(win.dialogs->shown, QStringList{"Notice"});
    }
}

// An import that changes what it takes in says so in a notice: an array of complex numbers is
// held as texts.
TEST(Tarvena, AnImportThatChangesItsDataSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("z.npy");
    const double z[] = {1, 2, -0.5, 3};
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(io::npyImage("<c16", {2}, z, sizeof z));
    f.close();
    Window win;
    win.select("Folder1", "Table");
    win.w.importResultPaths({path});
    EXPECT_EQ(win.w.projecttree->project.at("Folder1").at("Table").keys(), QList<QString>({"Table1"}));
    ASSERT_EQ(win.dialogs->shown, QStringList{"Notice"});
    EXPECT_TRUE(win.dialogs->texts[0].startsWith(path + " was imported with changes:"))
        << win.dialogs->texts[0].toStdString();
    EXPECT_TRUE(win.dialogs->texts[0].contains("(1+2j)")) << win.dialogs->texts[0].toStdString();
}

// A folder archive that holds two members of one name this version does not read keeps one of
// them; the second is told at open, so that every save still writes a valid archive.
TEST(Tarvena, ASecondMemberOfOneNameIsToldAndTheProjectStillSaves)
{
    TVN_REQUIRE_PYTHON_MODULES("zipfile");
    QTemporaryDir dir;
    savedFolder(dir);
    const QString folder = dir.filePath("twice.tvnfd"), path = dir.filePath("twice.tvn");
    // our writer refuses a second member of a name; Python's writes one (with a warning)
    const auto res = tvn::testing::runPython("import sys, warnings, zipfile\n"
                                             "warnings.simplefilter('ignore')\n"
                                             "src = zipfile.ZipFile(sys.argv[1])\n"
                                             "with zipfile.ZipFile(sys.argv[2], 'w') as out:\n"
                                             "    for n in src.namelist(): out.writestr(n, src.read(n))\n"
                                             "    out.writestr('note.txt', 'first')\n"
                                             "    out.writestr('note.txt', 'second')\n"
                                             "with zipfile.ZipFile(sys.argv[3], 'w') as p:\n"
                                             "    p.write(sys.argv[2], 'Folder1.tvnfd')\n",
                                             {dir.filePath("one.tvnfd"), folder, path});
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    Window win;
    win.w.loadproject(QVariant(path));
    ASSERT_EQ(win.dialogs->texts.size(), 1);
    EXPECT_TRUE(win.dialogs->texts[0].contains("folder Folder1: note.txt could not be kept"))
        << win.dialogs->texts[0].toStdString();
    win.dialogs->saveAnswer = dir.filePath("saved.tvn");
    win.w.saveproject();
    EXPECT_EQ(win.w.statusbar->currentMessage(), "Project saving finished");
    io::zipfile::Reader(dir.filePath("saved.tvn")).extract("Folder1.tvnfd", folder, project::kMemberLimit);
    io::zipfile::Reader saved(folder);
    EXPECT_EQ(saved.names().count("note.txt"), 1);
    EXPECT_EQ(saved.read(*saved.find("note.txt")), "first");
}
