#pragma once
// The main window without the controller's logic: its form, status bar, menu bar, the menus,
// actions and tool bars of the registry, the project tree and the item table; the console dock,
// the looks (themes, window and figure styles) and the update check are areas of their own
// (consoledock.h, thememenu.h, updatecheck.h), their slots here as forwards.
#include <functional>
#include <memory>

#include <QAction>
#include <QHash>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVariant>

#include "shell/consoledock.h"
#include "shell/shellregistry.h"
#include "shell/shellservices.h"
#include "shell/shellviews.h"
#include "shell/thememenu.h"
#include "shell/threadworker.h"
#include "shell/updatecheck.h"
#include "shell/updaterequest.h"
#include "widgets/chromekit.h"
#include "widgets/userdialogs.h"
#include "windowkinds/tvntheme.h"

#ifndef Q_MOC_RUN
#include "ui_shellform.h"
#endif

namespace tvn::widgets {
class AboutWidget;
}  // namespace tvn::widgets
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

// The folder node and its kind nodes, as the tree was last built.
struct TreeFolderNode {
    QTreeWidgetItem *id = nullptr;
    QHash<QString, QTreeWidgetItem *> subtree;
};

class Shellframe : public widgets::TVNFramelessWindow, public Ui_MainWindow {
    Q_OBJECT
    Q_PROPERTY(QString skinstyle READ skinstyle)

    // The window's areas, each with the state it uses; declared before the references into them.
    std::unique_ptr<UpdateCheck> m_updates;
    bool m_toldSettingsNotKept = false;
    std::unique_ptr<ConsoleDock> m_consoleDock;
    std::unique_ptr<ThemeMenu> m_themes;

public:
    // `operations` are the controller's operations by the registry's slot names; with the frame's
    // own they must cover every slot name a row gives, or the window is not built.
    explicit Shellframe(ShellOperations operations = {});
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

    UpdateCheck &updates() const { return *m_updates; }
    // Once per window: the settings file could not be read or written, so this session's
    // settings are not kept.
    void tellSettingsNotKept();
    ConsoleDock &consoleDock() const { return *m_consoleDock; }
    ThemeMenu &themes() const { return *m_themes; }

    // themes
    void add_menu_theme(QMenu *menu) { m_themes->fill(menu); }
    void setqss(const QString & = QStringLiteral("blue")) { m_themes->setIcons(); }

    // update check
    static std::optional<QString> getlatestverion() { return UpdateCheck::latestVersion(); }
    static bool isNewerVersion(const QString &published, const QString &running)
    {
        return UpdateCheck::isNewerVersion(published, running);
    }

    // The message boxes and file dialogs of the window (replaced in tests).
    tvn::widgets::UserDialogs &dialogs() const { return *m_dialogs; }
    void setDialogs(std::unique_ptr<tvn::widgets::UserDialogs> dialogs) { m_dialogs = std::move(dialogs); }

    // console
    void setConsoleFactory(tvn::shell::ConsoleFactory factory) { m_consoleDock->setFactory(std::move(factory)); }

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
    tvn::shell::ConsoleWidget *&ipythonqt;
    QMenu *&menu_theme_;
    QPointer<tvn::shell::UpdateRequest> &init_thread;  // the running background update check
    QString version;
    QPointer<widgets::AboutWidget> creditsbox;

    widgets::TVNAction *labelMenu() const { return m_labelmenul; }

    // Cascade, tile, minimise or restore the sub-windows, by the object name of the View action.
    void showsubwindow(const QString &action);

public slots:
    void expandall();
    void collapseAll();
    void tableshowEnteritem(QTreeWidgetItem *item);
    void update_theme_event(const QVariant &theme = QVariant()) { m_themes->apply(theme); }
    void setpltstyle() { m_themes->choosePlotStyle(); }
    void initchecklog()
    {
        tellSettingsNotKept();
        m_updates->startQuiet();
    }
    void showupdate(const QVariantList &sigLog) { m_updates->showQuiet(sigLog); }
    void checkupdate() { m_updates->checkNow(); }
    void tvnhelp() { m_updates->openWebsite(); }
    void startipythgon() { m_consoleDock->start(); }
    void closeipython() { m_consoleDock->close(); }
    void restartipython() { m_consoleDock->restart(); }
    void openIPython() { m_consoleDock->show(); }
    void setipythoncwd() { m_consoleDock->chooseFolder(); }
    void updatelog(int tabnum);
    void showNPTB();
    void about();
    void opentestmodel();
    void removeallsubwindows();
    void testsignal();

public:
    // The notice of an entrance whose window or tool this build does not have.
    void notAvailable(const QString &what);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Where the log tab reads the log from (the application's log file).
    virtual QString logFileName() const;
    // Opens the project file at `path` (Open Test Model's last step); the controller loads it.
    virtual void openProjectFile(const QString &path) { Q_UNUSED(path) }

private:
    // The operations of the frame's own rows (window arrangement, styles, help, the console).
    ShellOperations frameOperations();
    ShellOperations m_operations;
    QString m_ownTitle;
    widgets::TVNAction *m_labelmenul = nullptr;
    std::unique_ptr<tvn::widgets::UserDialogs> m_dialogs = std::make_unique<tvn::widgets::UserDialogs>();
};

}  // namespace tvn::shell
