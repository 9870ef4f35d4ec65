#pragma once
// The main window without the controller's logic: its form, status bar, menu bar, the menus,
// actions and tool bars of the registry, the project tree, the item table, the console dock,
// themes, window styles and the background update check.
#include <functional>

#include <QHash>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVariant>

#include "shell/shellregistry.h"
#include "shell/shellviews.h"
#include "shell/threadworker.h"
#include "shell/updaterequest.h"
#include "widgets/chromekit.h"
#include "widgets/userdialogs.h"
#include "windowkinds/tvntheme.h"

#include "ui_shellform.h"

namespace tvn::widgets {
class AboutWidget;
}  // namespace tvn::widgets
class QActionGroup;
class QTreeWidgetItem;

namespace tvn::shell {

// The window style in force for this process: chosen once from the setting `windowstyle` and the
// operating system (`sysstr`), and written back when the setting was unset.
struct WindowKind {
    QString windowstyle;  // "default" or "frameless" (or what the setting holds)
    bool frameless = false;
    bool writeBack = false;
};
WindowKind chooseWindowKind(const QVariant &stored, const QString &sysstr);

// The console the dock shows; the embedded interpreter provides it.
class ConsoleWidget {
public:
    virtual ~ConsoleWidget() = default;
    virtual QWidget *widget() = 0;
    virtual void push_vars() = 0;
    virtual void setcwd(const QString &folder) = 0;
    virtual void request_restart_kernel() = 0;
    virtual void consoleclose() = 0;
    // Runs code the user chose to run (the assistant's Run) as if typed at the prompt.
    virtual void run_code_from_gpt(const QString &code) = 0;
};
// Makes a console for the dock with the namespace (name -> callable of the window).
using ConsoleFactory =
    std::function<ConsoleWidget *(QWidget *parent, const QList<QPair<QString, QString>> &namespaceMap)>;

// The folder node and its kind nodes, as the tree was last built.
struct TreeFolderNode {
    QTreeWidgetItem *id = nullptr;
    QHash<QString, QTreeWidgetItem *> subtree;
};

// The folder and kind of the current tree node (null texts for none).
struct TreeSelection {
    QString rootitem;
    QString childitem;
};

class Shellframe : public widgets::TVNFramelessWindow, public Ui_MainWindow {
    Q_OBJECT
    Q_PROPERTY(QString skinstyle READ skinstyle)
public:
    // `slotsOf` is the meta object of the most derived window class: the registry's slot names
    // are looked up there, so the controller's own slots can be bound from this constructor.
    explicit Shellframe(const QMetaObject *slotsOf = &Shellframe::staticMetaObject);
    ~Shellframe() override;

    // The window style of this process (decided once, at the first window).
    static const tvn::shell::WindowKind &windowKind();
    static QString sysstr();

    // builders
    QToolBar *addnewtoolbar(const QString &obname, Qt::ToolBarArea area = Qt::TopToolBarArea);
    widgets::TVNAction *addoneAction(const QString &obname, const QString &text, const QString &menubar,
                                     bool Checkable = false, const QString &callback = QString(),
                                     const QString &shortcut = QString());
    widgets::TVNMenu *addmenu(const QString &obname, const QString &title, QWidget *uppermenu);
    void addallmenu();
    void addallActions();

    // re-texting, tree, windows
    void resetText();
    void treeInit(const QList<QString> &folders);
    QTreeWidgetItem *creatTreeRoot(const QString &rootname);
    QTreeWidgetItem *creatTreeChild(const QString &nodename);
    tvn::shell::TreeSelection getcurrentTreeSelected() const;
    QMap<QString, std::tuple<QMdiSubWindow *, QString, QString>> allwindows() const;
    // The window's own title. While a sub-window is maximised the document area shows that
    // window's title after it; ownTitle() is the title without it.
    void setWindowTitle(const QString &text);
    const QString &ownTitle() const { return m_ownTitle; }
    void setIcon(QAction *item, const QString &ico);
    void setIcon(QMenu *item, const QString &ico);
    // The icon of that name in the current theme's icon style.
    QIcon themedIcon(const QString &ico) const;
    QString skinstyle() const { return theme->icostyle(); }

    // themes
    void add_menu_theme(QMenu *menu);
    void setqss(const QString &style = QStringLiteral("blue"));

    // update check
    static std::optional<QString> getlatestverion();
    static bool isNewerVersion(const QString &published, const QString &running);

    // The message boxes and file dialogs of the window (replaced in tests).
    tvn::widgets::UserDialogs &dialogs() const { return *m_dialogs; }
    void setDialogs(std::unique_ptr<tvn::widgets::UserDialogs> dialogs) { m_dialogs = std::move(dialogs); }

    // console
    void setConsoleFactory(tvn::shell::ConsoleFactory factory) { m_consoleFactory = std::move(factory); }

    QMdiArea *mdi() const { return mdiMain; }

    // Where Open Test Model builds the sample project when no model file is installed.
    static QString sampleProjectPath();

    // members other parts reach by name
    QVariant pltstyle;  // the stored text at start; a one-name list after a choice
    tvn::windowkinds::TvnTheme *theme = nullptr;
    widgets::TvnStatusbar *statusbar = nullptr;
    QMenuBar *menubar = nullptr;
    std::function<QString(const char *, const char *)> translate;
    QHash<QString, widgets::TVNAction *> actionContainer;
    QHash<QString, widgets::TVNMenu *> menuContainer;
    myTreeWidget *treeWidget_PE = nullptr;
    myTableView *tableWidget_PE = nullptr;
    CheckBoxHeader *header = nullptr;
    QToolBar *toolBar1 = nullptr, *toolBar2 = nullptr, *toolBar3 = nullptr, *toolBar4 = nullptr, *toolBar5 = nullptr,
             *toolBar6 = nullptr;
    QHash<QString, tvn::shell::TreeFolderNode> treeRoot;
    QList<QString> treeOrder;  // folder names in tree order
    tvn::shell::ConsoleWidget *ipythonqt = nullptr;
    QMenu *menu_theme_ = nullptr;
    QPointer<tvn::shell::UpdateRequest> init_thread;  // the running background update check
    QString version;
    QPointer<widgets::AboutWidget> creditsbox;

    widgets::TVNAction *labelMenu() const { return m_labelmenul; }

public slots:
    void showsubwindow();
    void expandall();
    void collapseAll();
    void tableshowEnteritem(QTreeWidgetItem *item);
    void update_theme_event(const QVariant &theme = QVariant());
    void setwindowstle();
    void setpltstyle();
    void initchecklog();
    void showupdate(const QVariantList &sigLog);
    void checkupdate();
    void tvnhelp();
    void startipythgon();
    void closeipython();
    void restartipython();
    void openIPython();
    void setipythoncwd();
    void updatelog(int tabnum);
    void showNPTB();
    void about();
    void opentestmodel();
    void removeallsubwindows();
    void testsignal();

protected:
    // The notice of an entrance whose window or tool this build does not have.
    void notAvailable(const QString &what);
    void keyPressEvent(QKeyEvent *event) override;
    // Where the log tab reads the log from (the application's log file).
    virtual QString logFileName() const;

private:
    // The boxes of the manual check once its request has ended (none: no answer).
    void showcheckupdate(const std::optional<QString> &published);

    const QMetaObject *m_slotsOf;
    QString m_ownTitle;
    QPointer<tvn::shell::UpdateRequest> m_manualCheck;
    widgets::TVNAction *m_labelmenul = nullptr;
    QActionGroup *m_themeGroup = nullptr;
    tvn::shell::ConsoleFactory m_consoleFactory;
    std::unique_ptr<tvn::widgets::UserDialogs> m_dialogs = std::make_unique<tvn::widgets::UserDialogs>();
};

}  // namespace tvn::shell
