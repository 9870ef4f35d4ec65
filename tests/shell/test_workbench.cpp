#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include "shell/workbench.h"

using namespace tvn;

namespace {

class ScriptedDialogs : public tvn::shell::UserDialogs {
public:
    QStringList shown;  // titles of the message boxes, in order
    QString saveAnswer, openAnswer;
    int answer = QMessageBox::Ok;
    int information(QWidget *, const QString &title, const QString &, int) override
    {
        shown << title;
        return answer;
    }
    int warning(QWidget *, const QString &title, const QString &, int) override
    {
        shown << title;
        return answer;
    }
    int question(QWidget *, const QString &title, const QString &, int) override
    {
        shown << title;
        return answer;
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return saveAnswer; }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return openAnswer; }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
};

// A sheet window that remembers what the controller gave it.
class FakeSheet : public QWidget, public tvn::shell::SheetWindow {
public:
    ItemAddress info;
    std::shared_ptr<TvnTbModel> workbook;
    FakeSheet(QWidget *parent) : QWidget(parent)
    {
        setProperty("widgettype", "Table");
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QWidget *widget() override { return this; }
    void setinfo(const ItemAddress &address) override
    {
        info = address;
        setProperty("rootitem", address.rootitem);
        setProperty("childitem", address.childitem);
    }
    void _initdataset(const std::shared_ptr<TvnTbModel> &wb) override { workbook = wb; }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (closeSignal)
            closeSignal(info, windowTitle());
        QWidget::closeEvent(event);
    }
};

struct Window {
    Tarvena w;
    ScriptedDialogs *dialogs;
    Window()
    {
        auto d = std::make_unique<ScriptedDialogs>();
        dialogs = d.get();
        w.setDialogs(std::move(d));
        tvn::shell::WindowKinds kinds;
        kinds.sheet = [](QWidget *parent) { return new FakeSheet(parent); };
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
}

TEST(Tarvena, FoldersAndVisibilityRule)
{
    Window win;
    EXPECT_EQ(win.w.addnewFolder(), "Folder2");
    EXPECT_EQ(win.w.addnewFolder(), "Folder3");
    ASSERT_EQ(win.w.treeWidget_PE->topLevelItemCount(), 3);

    struct Sub {
        const char *type, *root, *child;
    } subs[] = {{"figure", "Folder1", "Figure"}, {"RawDataFigure", "Folder2", "Data"}, {"Table", "Folder1", "Table"},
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
    EXPECT_FALSE(win.w.unsaved);
    EXPECT_EQ(win.dialogs->shown.last(), "Notice");

    // A change marks the named project unsaved, once.
    win.w.addnewFolder();
    win.w.addnewFolder();
    EXPECT_TRUE(win.w.windowTitle().endsWith("work.tvn*"));
    EXPECT_FALSE(win.w.windowTitle().endsWith("**"));
    EXPECT_TRUE(win.w.unsaved);

    Window other;
    other.w.loadproject(QVariant(path));
    EXPECT_EQ(other.w.projecttree->project.keys(), QList<QString>({"Folder1", "Folder2"}));
    EXPECT_TRUE(other.w.projecttree->getitem({"Folder1", "Table", "Table1"}).workbook());
    const auto back = other.w.projecttree->getitem({"Folder1", "Data", "rec"}).recording();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sweep("sweep0").channelMap().at("Im")->data()[1], 2.0);
    EXPECT_TRUE(other.w.isnamed);
    EXPECT_FALSE(other.w.unsaved);
    EXPECT_EQ(other.w.projectname, "work.tvn");

    // A damaged file clears the project and leaves it untitled, without a crash.
    QFile bad(dir.filePath("bad.tvn"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not an archive");
    bad.close();
    other.w.loadproject(QVariant(dir.filePath("bad.tvn")));
    EXPECT_FALSE(other.w.isnamed);
    EXPECT_EQ(other.w.projecttree->project.keys(), QList<QString>({"Folder1"}));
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

TEST(Tarvena, ChineseAndBack)
{
    Window win;
    win.w._toChinese();
    EXPECT_EQ(win.w.lang, "zh-CN");
    EXPECT_EQ(win.w.actionContainer["actionSave"]->text(), QString::fromUtf8("保存项目"));
    win.w._toEnglish();
    EXPECT_EQ(win.w.lang, "eng");
    EXPECT_EQ(win.w.actionContainer["actionSave"]->text(), "Save Project");
}
