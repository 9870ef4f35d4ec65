/*
 * Exercises the application's main window, its settings and its update check by building real
 * windows and replacing what surrounds them. Fake dialogs answer without a person, recording
 * operations write each call to a string list, and a fake console logs what the dock asks; the
 * tests then compare those lists with the expected sequence. Update tests talk to small servers on
 * the loopback interface, which answer only while the test's event loop runs. Settings are shared
 * by the whole process, so tests that change the theme, window style or update address set them
 * again before they end.
 */
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidgetItem>

#include "base/errors.h"
#include "config/prefstore.h"
#include "config/translationpack.h"
#include "privatehome.h"
#include "shell/shellframe.h"
#include "shell/shellsettings.h"
#include "widgets/creditsbox.h"

using namespace tvn::shell;
using namespace tvn::widgets;

namespace {

// Answers the window's dialogs as a test script says.
class FakeDialogs : public tvn::widgets::UserDialogs {
public:
    QList<QPair<QString, QString>> informations;  // (title, text) of each information box
    // Yes lets a confirmation pass; a test that wants the refusal path sets No before it triggers
    // the dialog.
    int informationAnswer = QMessageBox::Yes;
    QString folderAnswer;
    QString itemAnswer;
    bool itemOk = true;
    // Returns at once instead of opening a modal box, which would stop the test until somebody
    // clicked.
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        informations << qMakePair(title, text);
        return informationAnswer;
    }
    QString existingDirectory(QWidget *, const QString &, const QString &) override { return folderAnswer; }
    // Writes through ok unconditionally, so the caller has to pass a valid pointer. The choices
    // offered are ignored, which lets a test answer with a name that is not on the list.
    QString item(QWidget *, const QString &, const QString &, const QStringList &, bool, bool *ok, int) override
    {
        *ok = itemOk;
        return itemAnswer;
    }
};

// The controller's operations, each recording its slot name, the action and the checked state.
ShellOperations recordingOperations(QStringList *calls)
{
    // Builds the map from slot name to callable that the window looks its actions up in. Both
    // captures are plain pointers: the slot names are string literals and live for the whole run,
    // while the list has to outlive every call made through the map. A null list is fine as long
    // as no operation is run.
    ShellOperations operations;
    for (const char *slot : {"projectclear",
                             "loadproject",
                             "saveproject",
                             "addnewFolder",
                             "exportResult",
                             "exportFigure",
                             "gcauto",
                             "createNewTable",
                             "alldatatableEntrance",
                             "allentranceOfrawdatafig",
                             "allfileEntrance",
                             "mergeresult",
                             "allchartlauncher",
                             "freqchartlauncher",
                             "all3dchartlauncher",
                             "curvefitting",
                             "cluster",
                             "openmanualsignalanalysiswidgetV2",
                             "_toChinese",
                             "_toEnglish",
                             "loadfile",
                             "importResult",
                             "viewfittedSignal",
                             "dropfitdata",
                             "importTVNfig",
                             "importtvnfigfolder",
                             "deletedata",
                             "deletecheckeddata",
                             "deletealldata",
                             "deleteFolder",
                             "exporttablefolder",
                             "exportFigureFolder",
                             "exportDatafolder",
                             "mergedata"})
        operations.insert(slot, [calls, slot](const QAction &action, bool checked) {
            *calls << QStringLiteral("%1 %2 %3").arg(slot, action.objectName(), checked ? "true" : "false");
        });
    return operations;
}

// A stand-in for the controller: an operation for every slot name the registry gives.
class FakeController : public Shellframe {
public:
    // The base class is built before the calls member, so at this point only its address may be
    // used. No operation may run until construction is over, because running one appends to that
    // list.
    FakeController() : Shellframe(recordingOperations(&calls))
    {
        // The raw pointer is taken before the move, since the move empties d. The window owns the
        // dialogs from then on, and fake stays usable until they are replaced or the window goes.
        auto d = std::make_unique<FakeDialogs>();
        fake = d.get();
        setDialogs(std::move(d));
    }
    QStringList calls;
    FakeDialogs *fake = nullptr;
    QString logFile;

protected:
    // Read at call time, so a test can set logFile after the window has been built.
    QString logFileName() const override { return logFile; }
    // Logs the path after a colon, whereas the recorded loadproject operation logs a space and the
    // action name. The two ways of opening a project can thus be told apart in calls.
    void openProjectFile(const QString &path) override { calls << QStringLiteral("loadproject:%1").arg(path); }
};

// A console that records what the dock asks of it.
class FakeConsole : public tvn::shell::ConsoleWidget {
public:
    // The widget has a Qt parent but is also deleted by the destructor. That works while the
    // parent is alive, because a deleted child removes itself from its parent; the console
    // therefore has to be destroyed before the parent.
    explicit FakeConsole(QWidget *parent, QStringList *log) : m_widget(new QWidget(parent)), m_log(log) {}
    ~FakeConsole() override { delete m_widget; }
    QWidget *widget() override { return m_widget; }
    void push_vars() override { *m_log << "push_vars"; }
    void setcwd(const QString &folder) override { *m_log << "setcwd " + folder; }
    void request_restart_kernel() override { *m_log << "restart"; }
    void consoleclose() override { *m_log << "consoleclose"; }
    void run_code_from_gpt(const QString &code) override { *m_log << "run " + code; }

private:
    QWidget *m_widget;
    QStringList *m_log;
};

// Shows a separator as "|", so that one list comparison or count checks the separators' number and
// position along with the texts.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return texts;
}

}  // namespace

// With nothing stored, Windows and Linux get the frameless window and other systems the default
// one, and the choice is to be written back. A stored value is kept word for word and not written
// again, even where it has no effect: "frameless" on Darwin keeps its name but gives a framed
// window, and so does the unknown "fancy".
TEST(WindowKind, ChoiceTable)
{
    using tvn::shell::chooseWindowKind;
    struct Case {
        QVariant stored;
        const char *sys;
        bool frameless;
        const char *style;
        bool writeBack;
    } cases[] = {
        {QVariant(), "Windows", true, "frameless", true},
        {QVariant(), "Linux", true, "frameless", true},
        {QVariant(), "Darwin", false, "default", true},
        {QVariant(), "FreeBSD", false, "default", true},
        {QString("frameless"), "Linux", true, "frameless", false},
        {QString("frameless"), "Darwin", false, "frameless", false},
        {QString("default"), "Linux", false, "default", false},
        {QString("fancy"), "Windows", false, "fancy", false},
    };
    for (const Case &c : cases) {
        const auto kind = chooseWindowKind(c.stored, c.sys);
        EXPECT_EQ(kind.frameless, c.frameless) << c.sys;
        EXPECT_EQ(kind.windowstyle, c.style) << c.sys;
        EXPECT_EQ(kind.writeBack, c.writeBack) << c.sys;
    }
}

TEST(Shellframe, MissingSlotFailsConstruction)
{
    // the frame alone has no operation for the controller's slot names
    EXPECT_THROW(Shellframe shell, tvn::KeyError);
    // The null list is enough here, because construction is expected to throw before any action
    // can be triggered.
    ShellOperations allButOne = recordingOperations(nullptr);
    allButOne.remove("mergedata");
    // The variable needs its name: Shellframe(allButOne) on its own would declare a default-built
    // window called allButOne, which throws the same error and would prove nothing about the
    // missing entry.
    EXPECT_THROW(Shellframe shell(allButOne), tvn::KeyError);
}

// Pins the menus, actions and tool bars built from the registry tables. A row added to or removed
// from those tables changes the counts here, so both have to be edited together.
TEST(Shellframe, MenusActionsAndToolBarsFromTheRegistry)
{
    FakeController w;
    EXPECT_EQ(w.size(), QSize(1366, 768));
    EXPECT_EQ(w.menuContainer.size(), 20);
    EXPECT_EQ(w.actionContainer.size(), 95) << "96 actions, two share one object name";

    QStringList top;
    // Menu bar entries without a menu are passed over, so the list holds just the titles of the
    // drop-down menus.
    for (QAction *a : w.menubar->actions())
        if (a->menu())
            top << a->text();
    EXPECT_EQ(top, QStringList({"File", "Edit", "Data", "Plot", "Analysis", "View", "Tool", "Help"}));
    // The Edit menu has no entries but still has its place in the menu bar.
    EXPECT_TRUE(w.menuContainer["menuEdit"]->actions().isEmpty());
    const QStringList file = menuTexts(w.menuContainer["menuFile"]);
    EXPECT_EQ(file.last(), "|");
    // The separator that ends the menu is one of these three.
    EXPECT_EQ(file.count("|"), 3);
    const QStringList plot = menuTexts(w.menuContainer["menuPlot"]);
    EXPECT_EQ(plot.size(), 10);
    EXPECT_EQ(plot.first(), "Line Plot");
    EXPECT_EQ(plot.last(), "Custom Plot");
    EXPECT_EQ(menuTexts(w.menuContainer["menuWindowstyle"]), QStringList({"default", "frameless"}));
    EXPECT_EQ(w.actionContainer["actionwinstyle1"]->text(), "frameless");
    EXPECT_EQ(w.actionContainer["actionnewpj"]->shortcut().toString(), "Ctrl+N");
    EXPECT_EQ(w.actionContainer["actionSave"]->toolTip(), "Save Project");
    EXPECT_FALSE(w.actionContainer["actionToCSV"]->isCheckable());

    EXPECT_TRUE(w.toolBar4->isHidden());
    EXPECT_EQ(w.toolBar4->actions().size(), 43);
    EXPECT_EQ(w.toolBar5->actions().size(), 9);
    // Each comparison adds 0 or 1. The search covers all descendants and may also meet buttons
    // that Qt itself puts in a tool bar, so the result is checked as a lower bound.
    int instant = 0;
    for (QToolButton *b : w.toolBar5->findChildren<QToolButton *>())
        instant += b->popupMode() == QToolButton::InstantPopup;
    EXPECT_GE(instant, 9);
    EXPECT_EQ(w.toolBar1->actions().first(), w.actionContainer["actionImportData"]);
    EXPECT_FALSE(w.dockOptions() & QMainWindow::ForceTabbedDocks);
    EXPECT_TRUE(w.dockWidget->isHidden());
    // Shows that the custom header is really installed on the table and not merely created.
    EXPECT_EQ(w.tableWidget_PE->horizontalHeader(), w.header);
}

// Each action runs the operation its row names and hands it the action, so rows that share one
// (New Project and the tree's DeleteAllFolder, Save and Save as) reach it told apart.
TEST(Shellframe, ActionsReachTheirOperationsByName)
{
    FakeController w;
    w.actionContainer["actionopenpj"]->trigger();
    w.actionContainer["actionDeleteCurrent"]->trigger();
    w.actionContainer["actionnewpj"]->trigger();
    w.actionContainer["actionDeleteAllFolder"]->trigger();
    w.actionContainer["actionopenRecent"]->trigger();  // no slot: nothing happens
    w.actionContainer["actionSaveas"]->trigger();
    // The last word is the checked state; it is false here because these actions are not
    // checkable. The list has five entries for six triggers, as the action without a slot adds
    // none.
    EXPECT_EQ(w.calls, QStringList({"loadproject actionopenpj false", "deletedata actionDeleteCurrent false",
                                    "projectclear actionnewpj false", "projectclear actionDeleteAllFolder false",
                                    "saveproject actionSaveas false"}));
    // the shortcut goes through the same binding
    w.calls.clear();
    // Qt fires a shortcut only in an active window, so the window must be shown and activated
    // before the key press. If activation fails, the test stops here rather than blame the
    // binding.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.treeWidget_PE, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.calls, QStringList({"saveproject actionSave false"}));
}

// Installing a translator does not change texts that are already set; they change when resetText
// runs. Removing it and running resetText again has to bring the English back, so the switch works
// in both directions.
TEST(Shellframe, RetextingFollowsTheLanguage)
{
    FakeController w;
    QTranslator translator;
    ASSERT_TRUE(tvn::config::translationpack::install(translator));
    w.resetText();
    EXPECT_EQ(w.actionContainer["actionopenpj"]->text(), QString::fromUtf8("打开项目"));
    EXPECT_EQ(w.actionContainer["actionopenpj"]->toolTip(), QString::fromUtf8("打开项目"));
    EXPECT_EQ(w.menuContainer["menulinefig"]->title(), QString::fromUtf8("曲线图"));
    // the window-style menu, like its entries and Merge Data, keeps its English words in Chinese
    EXPECT_EQ(w.menuContainer["menuWindowstyle"]->title(), "Windowstyle");
    EXPECT_EQ(w.actionContainer["actionMergedata"]->text(), "Merge Data");
    // the style entries are the names the style slot stores, so they keep their words
    EXPECT_EQ(menuTexts(w.menuContainer["menuWindowstyle"]), QStringList({"default", "frameless"}));
    tvn::config::translationpack::remove(translator);
    w.resetText();
    EXPECT_EQ(w.actionContainer["actionopenpj"]->text(), "Open Project");
    EXPECT_EQ(w.menuContainer["menuFile"]->title(), "File");
    EXPECT_EQ(w.menuContainer["menuWindowstyle"]->title(), "Windowstyle");
}

// The two plot actions whose chart kind has no drawing are off and say why, in either language;
// every other plot action stays on.
TEST(Shellframe, PlotActionsWithoutAChartAreOffAndSaySo)
{
    FakeController w;
    const QString tip = "This chart kind has no drawing in this version of Tarvena.";
    QStringList off;
    for (const tvn::shell::ActionRow &row : tvn::shell::figaction()) {
        // value() gives null for an unknown name, whereas operator[] would insert an empty entry
        // and alter the container under test.
        TVNAction *action = w.actionContainer.value(row.objectName);
        ASSERT_TRUE(action) << row.objectName;
        if (!action->isEnabled()) {
            off << row.objectName;
            EXPECT_EQ(action->toolTip(), tip) << row.objectName;
            // A QMenu does not show its actions' tool tips by default, so the reason would stay
            // unseen without this flag.
            EXPECT_TRUE(w.menuContainer.value(row.menu)->toolTipsVisible());
        }
    }
    EXPECT_EQ(off, QStringList({"actionpowerspecform", "actionBar3D"}));
    QTranslator translator;
    ASSERT_TRUE(tvn::config::translationpack::install(translator));
    // For ordinary actions resetText makes the tool tip follow the new text. Here the text has to
    // change while the explaining tip stays, so a retext must treat the disabled actions
    // differently.
    w.resetText();
    EXPECT_EQ(w.actionContainer["actionBar3D"]->text(), QString::fromUtf8("3D 柱状图"));
    // the tip is not a registry text and has no catalogue entry: it stays English
    EXPECT_EQ(w.actionContainer["actionBar3D"]->toolTip(), tip);
    EXPECT_EQ(w.actionContainer["actionpowerspecform"]->toolTip(), tip);
    tvn::config::translationpack::remove(translator);
    w.resetText();
    EXPECT_EQ(w.actionContainer["actionBar3D"]->toolTip(), tip);
    EXPECT_FALSE(w.actionContainer["actionBar3D"]->isEnabled());
}

// The selection is reported as two strings, and a null one means that level is not selected: both
// null with no current item, only the root name for a folder, and the child name as well for an
// entry below it.
TEST(Shellframe, TreeBuildingAndSelection)
{
    FakeController w;
    w.treeInit({"Folder1", "Folder2"});
    ASSERT_EQ(w.treeWidget_PE->topLevelItemCount(), 2);
    QTreeWidgetItem *f2 = w.treeWidget_PE->topLevelItem(1);
    ASSERT_EQ(f2->childCount(), 3);
    EXPECT_EQ(f2->child(2)->text(0), "Figure");
    EXPECT_FALSE(f2->isExpanded());
    EXPECT_TRUE(w.getcurrentTreeSelected().rootitem.isNull());
    w.treeWidget_PE->setCurrentItem(f2);
    EXPECT_EQ(w.getcurrentTreeSelected().rootitem, "Folder2");
    EXPECT_TRUE(w.getcurrentTreeSelected().childitem.isNull());
    w.treeWidget_PE->setCurrentItem(w.treeRoot["Folder2"].subtree["Table"]);
    EXPECT_EQ(w.getcurrentTreeSelected().childitem, "Table");
    // A second call replaces the tree instead of adding to it, and the treeRoot map has to follow,
    // or it would keep entries for folders that are gone. An empty list clears both.
    w.treeInit({"Folder2"});
    EXPECT_FALSE(w.treeRoot.contains("Folder1"));
    w.treeInit({});
    EXPECT_TRUE(w.treeRoot.isEmpty());
    EXPECT_EQ(w.treeWidget_PE->topLevelItemCount(), 0);
}

// Minimizing a hidden window would make it visible again, so the arranging action has to skip it.
TEST(Shellframe, SubwindowArrangementLeavesHiddenWindowsAlone)
{
    FakeController w;
    w.show();
    QMdiSubWindow *a = w.mdiMain->addSubWindow(new QWidget);
    QMdiSubWindow *b = w.mdiMain->addSubWindow(new QWidget);
    a->setWindowTitle("same");
    b->setWindowTitle("same");
    a->show();
    b->hide();
    w.actionContainer["actionShowMin"]->trigger();
    EXPECT_TRUE(a->isMinimized());
    EXPECT_FALSE(b->isMinimized());
    EXPECT_TRUE(b->isHidden());
    const auto windows = w.allwindows();
    // Both windows have the title "same", yet the list has a single entry, and that entry points
    // to b, the window added last.
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(std::get<0>(windows.first()), b);
}

TEST(Shellframe, ThemesApplyStyleSheetIconsAndSettings)
{
    FakeController w;
    w.update_theme_event();
    int checked = 0;
    // Adds one for each ticked theme, so 1 means that exactly one is marked as current.
    for (QAction *a : w.menu_theme_->actions())
        checked += a->isChecked();
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(w.theme->style(), "lightblue");
    EXPECT_FALSE(w.styleSheet().isEmpty());
    EXPECT_FALSE(w.actionContainer["actionSave"]->icon().isNull());
    EXPECT_FALSE(w.menuContainer["menu3dplot"]->icon().isNull());
    EXPECT_TRUE(w.actionContainer["actionChinese"]->icon().isNull());

    // Every icon the registry names exists in every icon style.
    for (const QString &style : {QString("blue"), QString("white"), QString("black")})
        for (const QString &name : tvn::shell::registryIconNames())
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/%1/%2_%1.svg").arg(style, name)))
                << style.toStdString() << name.toStdString();

    QAction *dark = w.menu_theme_->actions().at(1);
    dark->trigger();
    EXPECT_EQ(w.theme->style(), "dark");
    EXPECT_EQ(tvn::shell::setting(tvn::config::settingkeys::theme).toString(), "dark");
    EXPECT_EQ(tvn::shell::setting(tvn::config::settingkeys::iconstyle).toString(), "white");
    // Reads the file itself, since the two checks above would also pass if the choice had been
    // kept in memory only.
    const QString file = *tvn::config::baseconfig().filename();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("theme = dark"));
    // The stored theme outlives this window, so the first entry is chosen again for the tests that
    // follow.
    w.menu_theme_->actions().at(0)->trigger();
}

TEST(Shellframe, WindowStyleIsStoredOnlyWhenItChanges)
{
    FakeController w;
    // Starts from a known stored value, as an earlier test or an existing settings file could have
    // left another one.
    tvn::shell::setSetting(tvn::config::settingkeys::windowstyle, "default");
    tvn::shell::writeSettings();
    QAction *first = w.menuContainer["menuWindowstyle"]->actions().at(0);   // "default"
    QAction *second = w.menuContainer["menuWindowstyle"]->actions().at(1);  // "frameless"
    first->trigger();
    EXPECT_EQ(tvn::shell::setting(tvn::config::settingkeys::windowstyle).toString(), "default");
    second->trigger();
    EXPECT_EQ(tvn::shell::setting(tvn::config::settingkeys::windowstyle).toString(), "frameless");
    // Leaves "default" in the shared settings again.
    first->trigger();
}

// An accepted name replaces the current style. An unknown one raises the alert and leaves
// "classic" in place; that there is exactly one alert also shows that the two valid choices raised
// none.
TEST(Shellframe, PlotStyleChoice)
{
    FakeController w;
    w.fake->itemAnswer = "default";
    w.setpltstyle();
    EXPECT_EQ(w.pltstyle.toStringList(), QStringList({"default"}));
    w.fake->itemAnswer = "classic";
    w.setpltstyle();
    EXPECT_EQ(w.pltstyle.toStringList(), QStringList({"classic"}));
    w.fake->itemAnswer = "no-such-style";
    w.setpltstyle();
    ASSERT_EQ(w.fake->informations.size(), 1);
    EXPECT_EQ(w.fake->informations[0].first, "Alert");
    EXPECT_EQ(w.pltstyle.toStringList(), QStringList({"classic"}));
}

// The dots are dropped and the rest is read as one integer: 2.10.0 against 2.9.9 becomes 2100
// against 299, and 3.0 becomes 30. A suffix such as b1 leaves "310b1", which is no integer, so the
// comparison throws instead of guessing.
TEST(UpdateCheck, VersionsCompareAsIntegersWithoutDots)
{
    EXPECT_FALSE(Shellframe::isNewerVersion("2.3.1", "2.3.1"));
    EXPECT_TRUE(Shellframe::isNewerVersion("2.10.0", "2.9.9"));
    EXPECT_FALSE(Shellframe::isNewerVersion("3.0", "2.9.9"));
    EXPECT_THROW(Shellframe::isNewerVersion("3.1.0b1", "3.1.0"), tvn::ValueError);
}

// A report is a list of a success flag and a value. When the function throws, the worker catches
// it and reports false with a null value, so whoever waits for finished is not left hanging.
TEST(UpdateCheck, WorkerAlwaysReports)
{
    ThreadWorker ok([] { return QVariant(QStringLiteral("x")); });
    ThreadWorker bad([]() -> QVariant { throw tvn::ValueError("boom"); });
    QSignalSpy okSpy(&ok, &ThreadWorker::finished), badSpy(&bad, &ThreadWorker::finished);
    // Worker and test share a thread here, so the function runs inside the emit and the report is
    // there when it returns; no event loop is needed.
    emit ok.start("go");
    emit bad.start("go");
    ASSERT_EQ(okSpy.size(), 1);
    ASSERT_EQ(badSpy.size(), 1);
    EXPECT_EQ(okSpy[0][0].toList(), QVariantList({true, QStringLiteral("x")}));
    const QVariantList failed = badSpy[0][0].toList();
    EXPECT_FALSE(failed[0].toBool());
    EXPECT_TRUE(failed[1].isNull());
}

namespace {

// A one-answer HTTP server on the loopback interface.
class TinyHttp : public QTcpServer {
public:
    // Status and body are read when a request is answered, so a test can change them between two
    // fetches on the same server.
    QByteArray status = "200 OK";
    QByteArray body;
    TinyHttp()
    {
        // Port 0 lets the system pick a free port, which keeps parallel runs from colliding; url()
        // then asks for the port really given.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // The request is read and dropped, so any path and method get the same answer.
                s->readAll();
                s->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                // Closes only after the pending bytes are written, so the answer is not cut off.
                s->disconnectFromHost();
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/pypi/tarvena/json").arg(serverPort()); }
};

// Runs getlatestverion on a thread so the test's event loop can serve the request.
std::optional<QString> fetchLatest()
{
    // Written on the worker's thread and read here only after thread.wait(), so no lock is needed.
    std::optional<QString> result;
    QThread thread;
    ThreadWorker worker([&result] {
        result = Shellframe::getlatestverion();
        return QVariant();
    });
    // Has to come before the emit: the start signal is then queued to the other thread, instead of
    // running the blocking fetch here, where it would keep the server from answering.
    worker.moveToThread(&thread);
    QSignalSpy done(&worker, &ThreadWorker::finished);
    thread.start();
    emit worker.start("go");
    // Waiting runs this thread's event loop, and that loop is what lets TinyHttp accept and answer
    // the request.
    EXPECT_TRUE(done.wait(10000));
    // The thread has to be stopped before the locals are destroyed, since destroying a running
    // QThread ends the program.
    thread.quit();
    thread.wait();
    return result;
}

}  // namespace

// A failed fetch gives an empty optional, not an error, whether the cause is the HTTP status, a
// body that is not JSON, or JSON without a version.
TEST(UpdateCheck, ReadsTheVersionFromTheIndex)
{
    TinyHttp server;
    tvn::shell::setSetting(tvn::config::settingkeys::updateurl, server.url());
    server.body = R"({"info": {"version": "9.9.9"}})";
    EXPECT_EQ(fetchLatest(), std::optional<QString>("9.9.9"));
    // The body still holds a valid version, so it is the status alone that makes this fetch fail.
    server.status = "404 Not Found";
    EXPECT_FALSE(fetchLatest().has_value());
    server.status = "200 OK";
    server.body = "not json";
    EXPECT_FALSE(fetchLatest().has_value());
    server.body = R"({"info": {}})";
    EXPECT_FALSE(fetchLatest().has_value());

    // The background check shows the button and a lasting message for a newer version.
    server.body = R"({"info": {"version": "9.9.9"}})";
    FakeController w;
    // Set before the check starts, as the answer is compared with it: 999 against 310 counts as
    // newer.
    w.version = "3.1.0";
    w.initchecklog();
    // init_thread turns null once the check is over, which makes it the sign to wait for.
    QTRY_VERIFY_WITH_TIMEOUT(w.init_thread.isNull(), 10000);
    EXPECT_FALSE(w.statusbar->pbt_update->isHidden());
    EXPECT_EQ(w.statusbar->currentMessage(), "New Version 9.9.9 is available!");
    // The setting outlives the test, and the server above is about to close. Port 1 of the
    // loopback interface keeps later checks on this machine.
    tvn::shell::setSetting(tvn::config::settingkeys::updateurl, QStringLiteral("http://127.0.0.1:1/none"));
}

TEST(UpdateCheck, LaunchedWorkerReportsOnceOnItsThread)
{
    ThreadWorker ok([] { return QVariant(QStringLiteral("x")); });
    ThreadWorker bad([]() -> QVariant { throw tvn::ValueError("boom"); });
    QSignalSpy okSpy(&ok, &ThreadWorker::finished), badSpy(&bad, &ThreadWorker::finished);
    QThread *deliveredOn = nullptr;
    // Connected without a receiver object, so the lambda runs on whichever thread emits the
    // signal. That is how the test learns where the report was made.
    QObject::connect(&ok, &ThreadWorker::finished, [&] { deliveredOn = QThread::currentThread(); });
    ok.launch();
    bad.launch();
    EXPECT_TRUE(okSpy.isEmpty());  // nothing before the event loop runs
    // Polls for at most 500 times 10 ms, about five seconds, and stops as soon as both workers
    // have reported.
    for (int i = 0; i < 500 && (okSpy.isEmpty() || badSpy.isEmpty()); ++i)
        QTest::qWait(10);
    // One more turn of the event loop gives a wrongly repeated report the chance to show up before
    // the counts are checked.
    QTest::qWait(10);
    ASSERT_EQ(okSpy.size(), 1);
    ASSERT_EQ(badSpy.size(), 1);
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    EXPECT_EQ(okSpy[0][0].toList(), QVariantList({true, QStringLiteral("x")}));
    EXPECT_TRUE(ok.flag);
    EXPECT_FALSE(bad.flag);
    EXPECT_EQ(badSpy[0][0].toList(), QVariantList({false, QVariant()}));
}

TEST(UpdateCheck, CancelledCheckGivesUpAtOnce)
{
    QTcpServer silent;  // takes the connection, never answers
    silent.listen(QHostAddress::LocalHost, 0);
    tvn::shell::setSetting(tvn::config::settingkeys::updateurl,
                           QStringLiteral("http://127.0.0.1:%1/pypi/tarvena/json").arg(silent.serverPort()));
    ThreadWorker worker([]() -> QVariant {
        const auto version = Shellframe::getlatestverion();
        return version ? QVariant(*version) : QVariant();
    });
    QSignalSpy done(&worker, &ThreadWorker::finished);
    tvn::Job *job = worker.launch();
    // Gives the worker time to get into its request, so that the cancel meets a fetch under way
    // and not a job that has yet to begin.
    QTest::qWait(200);
    EXPECT_TRUE(done.isEmpty());
    job->cancel();
    ASSERT_TRUE(done.wait(2000));  // not the request's own time-out of minutes
    // value(1) yields a null QVariant even for a list that is too short, where [1] would be an
    // invalid access.
    EXPECT_TRUE(done[0][0].toList().value(1).isNull());
    tvn::shell::setSetting(tvn::config::settingkeys::updateurl, QStringLiteral("http://127.0.0.1:1/none"));
}

// Plain http is accepted for the loopback names only; any other host needs https. Other schemes
// are refused, and so is an address without a scheme.
TEST(UpdateCheck, OnlyHttpsOrThisMachineIsAsked)
{
    const struct {
        const char *url;
        bool asked;
    } cases[] = {
        {"https://tarvena.org/pypi/tarvena/json", true},
        {"http://127.0.0.1:8000/pypi/tarvena/json", true},
        {"http://localhost/x", true},
        {"http://tarvena.org/pypi/tarvena/json", false},
        {"file:///etc/passwd", false},
        {"ftp://tarvena.org/x", false},
        {R"(data:application/json,{"info":{"version":"9.9.9"}})", false},
        {"tarvena.org/json", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        tvn::shell::setSetting(tvn::config::settingkeys::updateurl, QString::fromUtf8(c.url));
        EXPECT_EQ(tvn::shell::UpdateRequest::indexAddress().has_value(), c.asked);
    }
    // A refused address answers "no version" from the event loop, without a request.
    tvn::shell::setSetting(tvn::config::settingkeys::updateurl, QString::fromUtf8(cases[6].url));
    EXPECT_FALSE(Shellframe::getlatestverion().has_value());
    tvn::shell::UpdateRequest request;
    QSignalSpy answered(&request, &tvn::shell::UpdateRequest::finished);
    request.start();
    // Even a refusal is not reported from inside start(), so a caller may connect to finished
    // after starting the request.
    EXPECT_TRUE(answered.isEmpty());
    ASSERT_TRUE(answered.wait(2000));
    EXPECT_TRUE(answered[0][0].toList().value(1).isNull());
    tvn::shell::setSetting(tvn::config::settingkeys::updateurl, QStringLiteral("http://127.0.0.1:1/none"));
}

// An index that takes the connection and never answers: the check gives up at its deadline, and
// the window's check is no job (nothing for the exit to wait for) and goes with the window.
TEST(UpdateCheck, SilentIndexTimesOutAndGoesWithTheWindow)
{
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    tvn::shell::setSetting(tvn::config::settingkeys::updateurl,
                           QStringLiteral("http://127.0.0.1:%1/pypi/tarvena/json").arg(silent.serverPort()));
    {
        // The deadline is a constructor argument, which lets the test use 300 ms in place of the
        // default.
        tvn::shell::UpdateRequest request(nullptr, std::chrono::milliseconds(300));
        QSignalSpy answered(&request, &tvn::shell::UpdateRequest::finished);
        request.start();
        // the server never answers: a report at all is the give-up
        ASSERT_TRUE(answered.wait(20000));
        EXPECT_TRUE(answered[0][0].toList().value(1).isNull());
        EXPECT_FALSE(request.running());
    }
    // the window's own check (its deadline minutes away) is aborted with the window, not waited
    // for: it is gone with it and never reports
    QPointer<tvn::shell::UpdateRequest> check;
    int reports = 0;
    {
        FakeController w;
        w.initchecklog();
        QTest::qWait(100);
        // Stops the test if the check has already ended, since the following lines use the
        // pointer.
        ASSERT_FALSE(w.init_thread.isNull());
        EXPECT_TRUE(w.init_thread->running());
        check = w.init_thread;
        QObject::connect(check, &tvn::shell::UpdateRequest::finished, [&] { ++reports; });
    }
    // A report still waiting in the queue would be delivered here, so the zero below is not just a
    // matter of timing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(check.isNull());
    EXPECT_EQ(reports, 0);
    tvn::shell::setSetting(tvn::config::settingkeys::updateurl, QStringLiteral("http://127.0.0.1:1/none"));
}

TEST(Console, DockButtonsDriveOneConsole)
{
    FakeController w;
    QStringList log;
    int made = 0;
    QList<QPair<QString, QString>> names;
    w.setConsoleFactory([&](QWidget *parent, const QList<QPair<QString, QString>> &ns) {
        ++made;
        names = ns;
        return new FakeConsole(parent, &log);
    });
    // There is no console yet, so a restart must do nothing, and above all not create one.
    w.restartipython();
    EXPECT_TRUE(log.isEmpty());
    w.pbt_ipythonopen->click();
    w.pbt_ipythonopen->click();
    // The second click finds the console already open: it neither builds another nor pushes the
    // variables again, as the single push_vars in the log below confirms.
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(w.dockWidget->isHidden());
    EXPECT_TRUE(w.label_ipython->isHidden());
    ASSERT_EQ(names.size(), 5);
    EXPECT_EQ(names[0], qMakePair(QString("getpj"), QString("loadtabletoip")));
    w.fake->folderAnswer = "/tmp";
    w.tb_cwd->click();
    EXPECT_EQ(w.lineEdit_ipcwd->text(), "/tmp");
    w.pbt_ipythonrestart->click();
    w.pbt_ipythonclose->click();
    EXPECT_EQ(log, QStringList({"push_vars", "setcwd /tmp", "restart", "consoleclose"}));
    // Closing clears the pointer, and that is what makes the next click on open call the factory a
    // second time.
    EXPECT_EQ(w.ipythonqt, nullptr);
    EXPECT_FALSE(w.label_ipython->isHidden());
    w.pbt_ipythonopen->click();
    EXPECT_EQ(made, 2);

    w.dockWidget->hide();
    w.actionContainer["actionIPythonereset"]->trigger();
    EXPECT_FALSE(w.dockWidget->isHidden());
    EXPECT_EQ(made, 2) << "the Tool menu entry only shows the dock";
}

TEST(Shellframe, LogTabAboutAndSubwindowClosing)
{
    FakeController w;
    QTemporaryDir dir;
    w.logFile = dir.filePath("tarvena.log");
    QFile log(w.logFile);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("first record\n");
    // Closed first, so that the record is on disk before the window reads the file.
    log.close();
    // Only index 1, the log tab, loads the file; switching to another tab leaves the view as it
    // is.
    w.updatelog(0);
    EXPECT_TRUE(w.logtextBrowser->toPlainText().isEmpty());
    w.updatelog(1);
    EXPECT_TRUE(w.logtextBrowser->toPlainText().startsWith(w.logFile));
    EXPECT_TRUE(w.logtextBrowser->toPlainText().contains("first record"));

    w.version = "3.1.0";
    w.about();
    // A QPointer turns null if the first box is deleted. A raw pointer could by chance equal the
    // address of the new box and fail the comparison.
    QPointer<AboutWidget> first = w.creditsbox;
    w.about();
    EXPECT_NE(first, w.creditsbox);
    EXPECT_EQ(w.creditsbox->label_2->text(), "Version: 3.1.0");

    auto *chart = new QWidget;
    chart->setProperty("widgettype", "figure");
    // Keeps the chart from deleting itself on close, so its property and visibility can still be
    // read afterwards.
    chart->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<QMdiSubWindow> sub = w.mdiMain->addSubWindow(chart);
    sub->show();
    w.removeallsubwindows();
    EXPECT_TRUE(chart->property("closewithoutconfirm").toBool());
    EXPECT_FALSE(chart->isVisible());
    // Objects given to deleteLater() are removed by the event loop, which is not running here, so
    // those deletions are carried out by hand. The chart is checked before this point because it
    // may go with its frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sub.isNull()) << "no empty frame is left in the workspace";

    // Refusing the question must leave the project alone. Accepting it goes through
    // openProjectFile exactly once; the path is not compared, just the prefix which that override
    // writes.
    w.fake->informationAnswer = QMessageBox::No;
    w.opentestmodel();
    EXPECT_TRUE(w.calls.isEmpty());
    w.fake->informationAnswer = QMessageBox::Yes;
    w.opentestmodel();
    ASSERT_EQ(w.calls.size(), 1);
    EXPECT_TRUE(w.calls[0].startsWith("loadproject:"));
}
