/*
 * Builds the main window's frame from tables of menus and actions: menu bar, menus, actions, tool
 * bars, project tree and item table. The constructor's order matters, because each stage finds the
 * objects of the stage before by object name in menuContainer and actionContainer. Actions reach
 * their code through m_operations, a map from slot names to functions that joins the frame's own
 * with those handed in. A name missing from these lookups mostly ends the construction with a
 * KeyError, so a wrong table row shows at start and not at a click.
 */
#include "shell/shellframe.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QToolBar>
#include <QToolButton>

#include "base/errormessage.h"
#include "base/errors.h"
#include "config/settingkeys.h"
#include "shell/shellsettings.h"
#include "widgets/actionbinder.h"
#include "widgets/creditsbox.h"

Q_LOGGING_CATEGORY(lcShellframe, "tarvena.widget.shellframe")

namespace tvn::shell {

namespace {
constexpr int kProjectPaneWidth = 400;
}  // namespace

using namespace tvn::shell;
namespace settingkeys = tvn::config::settingkeys;

// Depends on its arguments alone. Without a stored value, "Windows" and "Linux" get "frameless"
// and other systems "default", and writeBack tells the caller to store that choice. A stored value
// is kept as it is, even where it cannot apply: "frameless" on "Darwin" keeps its windowstyle but
// gives frameless = false, so the two fields can differ.
WindowKind chooseWindowKind(const QVariant &stored, const QString &sysstr)
{
    WindowKind kind;
    const bool darwin = sysstr == QLatin1String("Darwin");
    if (!stored.isValid() || stored.isNull()) {
        kind.frameless = sysstr == QLatin1String("Windows") || sysstr == QLatin1String("Linux");
        kind.windowstyle = kind.frameless ? QStringLiteral("frameless") : QStringLiteral("default");
        kind.writeBack = true;
        return kind;
    }
    kind.windowstyle = stored.toString();
    kind.frameless = kind.windowstyle == QLatin1String("frameless") && !darwin;
    return kind;
}

// Tells the user at most once per window that settings are not kept. While there is no reason to
// tell, the flag stays unset, so a problem that appears later is still reported.
void Shellframe::tellSettingsNotKept()
{
    const QString why = settingsNotKept();
    if (why.isEmpty() || m_toldSettingsNotKept)
        return;
    // Set before the dialog opens, so that a call arriving while it is shown does not open a
    // second one.
    m_toldSettingsNotKept = true;
    dialogs().warning(this, translate("Tarvena", "Notice"),
                      translate("Tarvena", "The settings file cannot be used, so the settings of this session will not "
                                           "be kept:") +
                          QLatin1Char('\n') + why,
                      QMessageBox::Ok);
}

QString Shellframe::sysstr()
{
    return tvnSystemName();
}

const WindowKind &Shellframe::windowKind()
{
    // Decided once per process: the window class cannot change while it runs.
    static const WindowKind kind = [] {
        // The constructor needs this result for its base class, before the window exists, so
        // nothing here may use a member of an instance.
        WindowKind k = chooseWindowKind(storedSetting(tvn::config::settingkeys::windowstyle), sysstr());
        if (k.writeBack) {
            setSetting(tvn::config::settingkeys::windowstyle, k.windowstyle);
            // a settings file that cannot be written now (a full disk) must not stop the start
            try {
                writeSettings();
            } catch (const std::exception &e) {
                qCWarning(lcShellframe).noquote() << errorMessage(e);
            }
        }
        return k;
    }();
    return kind;
}

// Several members take their values from m_consoleDock, m_themes and m_updates. Members are
// initialised in the order of their declaration in the class, not of this list, so those three
// have to be declared before the members that read them.
Shellframe::Shellframe(ShellOperations operations)
    : tvn::widgets::TVNFramelessWindow(nullptr, windowKind().frameless),
      m_updates(std::make_unique<UpdateCheck>(*this)), m_consoleDock(std::make_unique<ConsoleDock>(*this)),
      m_themes(std::make_unique<ThemeMenu>(*this)), ipythonqt(m_consoleDock->console), menu_theme_(m_themes->menu),
      init_thread(m_updates->quiet), m_operations(frameOperations())
{
    // Where both maps hold the same name, the operation handed in replaces the frame's own. This
    // has to happen before addallActions, which looks each slot up while it makes the action.
    m_operations.insert(operations);
    // The menu-bar title follows every title change, whoever makes it (the form included).
    connect(this, &QWidget::windowTitleChanged, this, [this](const QString &title) {
        // The label is made further down, and only for some window styles, while setupUi may
        // already change the title.
        if (m_labelmenul)
            m_labelmenul->setText(title);
    });
    setupUi(this);
    pltstyle = setting(tvn::config::settingkeys::pltstyle);
    theme = &tvn::windowkinds::tvntheme();
    theme->setStyle(setting(tvn::config::settingkeys::theme).toString());
    mdiMain->setActivationOrder(QMdiArea::ActivationHistoryOrder);

    statusbar = new tvn::widgets::TvnStatusbar(this);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    statusbar->setUpdateUrl(installPageUrl());
    setStatusBar(statusbar);

    // The frameless base class has a menubar member of its own beside this class's, and both have
    // to point to the same bar. With a native frame only this class's member is set.
    if (isFrameless()) {
        auto *bar = new tvn::widgets::FramelessMenuBar(this);
        tvn::widgets::TVNFramelessWindow::menubar = bar;
        menubar = bar;
    } else {
        menubar = new tvn::widgets::TVNMeauBar(this);
    }
    menubar->setObjectName(QStringLiteral("menubar"));
    setMenuBar(menubar);

    // Has to be set before addallActions, which calls it for the tool tip of disabled chart
    // actions.
    translate = [](const char *context, const char *text) { return QCoreApplication::translate(context, text); };
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AnimatedDocks |
                   QMainWindow::GroupedDragging);
    tvn::widgets::TVNFramelessWindow::setWindowIcon(QStringLiteral(":/blue/tarvena.ico"));

    actionContainer.clear();
    menuContainer.clear();
    // Menus come before actions, since addoneAction puts each action into a menu found by name;
    // the theme menu likewise hangs under one that this call makes.
    addallmenu();
    add_menu_theme(menuContainer.value(QStringLiteral("menuAppearance")));
    // The style's name is tested here, not whether the window is frameless. A stored "frameless"
    // on Darwin has a native frame and still gets the label. It is a disabled action, so it shows
    // the title in the menu bar and cannot be triggered.
    if (windowKind().windowstyle != QLatin1String("default")) {
        m_labelmenul = new tvn::widgets::TVNAction(nullptr);
        m_labelmenul->setParent(this);
        m_labelmenul->setEnabled(false);
        m_labelmenul->setObjectName(QStringLiteral("labelmenu"));
        m_labelmenul->setText(QStringLiteral("Tarvena"));
        menubar->addAction(m_labelmenul);
    }
    addallActions();
    resize(StandardWidth, StandardHeight);
    tabTree->setCurrentIndex(0);

    treeWidget_PE = new myTreeWidget(splitter_2);
    treeWidget_PE->setObjectName(QStringLiteral("treeWidget_PE"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A new QSizePolicy has no height-for-width, so the widget's own flag is carried over before
    // its policy is replaced.
    policy.setHeightForWidth(treeWidget_PE->sizePolicy().hasHeightForWidth());
    treeWidget_PE->setSizePolicy(policy);
    // With this policy the widget only emits customContextMenuRequested; a menu appears when a
    // connected slot opens one. The table and mdiMain are set the same way below.
    treeWidget_PE->setContextMenuPolicy(Qt::CustomContextMenu);
    treeWidget_PE->setFrameShape(QFrame::Panel);
    treeWidget_PE->setFrameShadow(QFrame::Raised);
    treeWidget_PE->setLineWidth(0);
    splitter_2->setContentsMargins(0, 0, 0, 0);
    splitter_2->addWidget(treeWidget_PE);

    tableWidget_PE = new myTableView(splitter_2);
    tableWidget_PE->setObjectName(QStringLiteral("tableWidget_PE"));
    tableWidget_PE->setFrameShadow(QFrame::Raised);
    tableWidget_PE->setGridStyle(Qt::DashLine);
    header = new CheckBoxHeader();
    // The view takes ownership of the header. It has to be installed before the resize settings
    // below, which go to whatever header the view has at that moment.
    tableWidget_PE->setHorizontalHeader(header);
    splitter_2->addWidget(tableWidget_PE);

    toolBar1 = addnewtoolbar(QStringLiteral("DataFile"), Qt::TopToolBarArea);
    toolBar2 = addnewtoolbar(QStringLiteral("FrequentlyPlot"), Qt::TopToolBarArea);
    toolBar3 = addnewtoolbar(QStringLiteral("MdiWindow"), Qt::TopToolBarArea);
    toolBar4 = addnewtoolbar(QStringLiteral("AllFigure"), Qt::BottomToolBarArea);
    toolBar5 = addnewtoolbar(QStringLiteral("FigureGroup"), Qt::BottomToolBarArea);
    toolBar6 = addnewtoolbar(QStringLiteral("Analysis"), Qt::TopToolBarArea);

    // Puts actions on a tool bar in the order of the names. They are the same objects the menus
    // show, so enabling, checking or renaming one changes both places. value() gives null for an
    // unknown name, which would otherwise be passed on to addAction.
    auto fill = [this](QToolBar *bar, const QStringList &names) {
        for (const QString &name : names) {
            tvn::widgets::TVNAction *action = actionContainer.value(name);
            if (!action)
                throw tvn::KeyError(QStringLiteral("'%1'").arg(name));
            bar->addAction(action);
        }
    };
    fill(toolBar1, {"actionImportData", "actionOpenDataTable", "actionOpenDataFig", "actionMergeresult",
                    "actionExportResult", "actionExportFigure", "actiongc", "actionSave"});
    fill(toolBar2,
         {"actioncustomplot", "actionCurvechart", "actionCountchart", "actionBandchart", "actionScattering",
          "actionScatterkde", "actionHist2d", "actionPcolorMesh", "actionContour", "actionScHist", "actionBarPlot"});
    fill(toolBar3, {"actionCascade", "actionTilesub", "actionShowMin", "actionShowNormal"});
    // These two bars take their names from the action tables, so a row added there gets its button
    // without a change here, provided addallActions has made its action.
    QStringList figNames, analysisNames;
    for (const ActionRow &row : figaction())
        figNames << QLatin1String(row.objectName);
    for (const ActionRow &row : analysisaction())
        analysisNames << QLatin1String(row.objectName);
    fill(toolBar4, figNames);
    fill(toolBar6, analysisNames);
    for (const MenuRow &row : menufiggroupmenu()) {
        tvn::widgets::TVNMenu *menu = menuContainer.value(QLatin1String(row.objectName));
        if (!menu)
            throw tvn::KeyError(QStringLiteral("'%1'").arg(QLatin1String(row.objectName)));
        // A menu's own action becomes a button that carries the menu.
        toolBar5->addAction(menu->menuAction());
    }
    // The buttons exist only after the actions were added. By default a tool button opens its menu
    // only after a held press; InstantPopup opens it on a plain click.
    for (QToolButton *button : toolBar5->findChildren<QToolButton *>())
        button->setPopupMode(QToolButton::InstantPopup);
    toolBar4->hide();

    treeWidget_PE->setColumnCount(1);
    tableWidget_PE->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tableWidget_PE->horizontalHeader()->setStretchLastSection(true);
    tableWidget_PE->setContextMenuPolicy(Qt::CustomContextMenu);
    tableWidget_PE->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget_PE->setSelectionMode(QAbstractItemView::SingleSelection);
    // Long paths are cut at the end of their cell instead of wrapping; the pane starts wide enough
    // for the item columns (a stored window state overrides this).
    tableWidget_PE->setWordWrap(false);
    tableWidget_PE->setTextElideMode(Qt::ElideMiddle);
    resizeDocks({dockWidget_2}, {kProjectPaneWidth}, Qt::Horizontal);
    // tabBarClicked also comes for a click on the tab already shown, where currentChanged would
    // stay silent.
    connect(tabTree, &QTabWidget::tabBarClicked, this, &Shellframe::updatelog);
    treeRoot.clear();
    mdiMain->setContextMenuPolicy(Qt::CustomContextMenu);
    dockWidget->hide();
    connect(pbt_ipythonopen, &QPushButton::clicked, this, &Shellframe::startipythgon);
    connect(pbt_ipythonclose, &QPushButton::clicked, this, &Shellframe::closeipython);
    connect(pbt_ipythonrestart, &QPushButton::clicked, this, &Shellframe::restartipython);
    // The folder is not typed in: the field starts with the process's current directory, and the
    // button beside it calls setipythoncwd.
    lineEdit_ipcwd->setReadOnly(true);
    lineEdit_ipcwd->setText(QDir::currentPath());
    connect(tb_cwd, &QToolButton::clicked, this, &Shellframe::setipythoncwd);
}

// The areas end with the window: a running update check is aborted, the console closed.
Shellframe::~Shellframe() = default;

// QMainWindow matches tool bars by object name when it saves and restores its state, so obname has
// to be unique and stay the same between sessions; a renamed bar loses its stored place. The name
// also serves as the title.
QToolBar *Shellframe::addnewtoolbar(const QString &obname, Qt::ToolBarArea area)
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(obname);
    bar->setWindowTitle(obname);
    bar->setMinimumSize(40, 40);
    addToolBar(area, bar);
    return bar;
}

// Makes one action as a child of the window. An empty shortcut, callback or menubarName skips its
// step, so an action may exist without a key, without an operation or outside the menus. A name
// that is given but unknown throws.
tvn::widgets::TVNAction *Shellframe::addoneAction(const QString &obname, const QString &text,
                                                  const QString &menubarName, bool Checkable, const QString &callback,
                                                  const QString &shortcut)
{
    auto *action = new tvn::widgets::TVNAction(this);
    action->setObjectName(obname);
    action->setToolTip(text);
    action->setCheckable(Checkable);
    action->setText(text);
    // PortableText reads the key names in their fixed English form, such as "Ctrl+S", whatever the
    // language of the system.
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
    if (!callback.isEmpty()) {
        const auto found = m_operations.constFind(callback.toLatin1());
        if (found == m_operations.cend())
            throw tvn::KeyError(QStringLiteral("the window has no slot '%1'").arg(callback));
        // The operation is copied into the lambda, so a later change of m_operations does not
        // reach actions already made. The action is handed along because some operations ask which
        // one was triggered.
        tvn::widgets::bindAction(action, this, text,
                                 [action, operation = found.value()](bool checked) { operation(*action, checked); });
    }
    if (!menubarName.isEmpty()) {
        tvn::widgets::TVNMenu *menu = menuContainer.value(menubarName);
        if (!menu)
            throw tvn::KeyError(QStringLiteral("'%1'").arg(menubarName));
        menu->addAction(action);
    }
    return action;
}

// Makes a menu, records it under obname and appends it to uppermenu, which is the menu bar or
// another menu and owns the new one. A second menu of the same name would take over the entry in
// menuContainer, and later rows would then land in that one.
tvn::widgets::TVNMenu *Shellframe::addmenu(const QString &obname, const QString &title, QWidget *uppermenu)
{
    auto *menu = new tvn::widgets::TVNMenu(uppermenu);
    menu->setObjectName(obname);
    menu->setTitle(title);
    menuContainer.insert(obname, menu);
    uppermenu->addAction(menu->menuAction());
    return menu;
}

// Top-level menus come first, then the three tables in the order listed. A row's parent has to be
// made before it, in the menu bar's table, an earlier table or an earlier row of its own;
// otherwise the lookup finds nothing and throws. Row order is also the order on screen.
void Shellframe::addallmenu()
{
    for (const MenuRow &row : menuBarmenu())
        addmenu(QLatin1String(row.objectName), QLatin1String(row.text), menubar);
    for (const auto *table : {&menuBarsubmenus(), &menufiggroupmenu(), &menuanalysismenu()}) {
        for (const MenuRow &row : *table) {
            tvn::widgets::TVNMenu *parentMenu = menuContainer.value(QLatin1String(row.parent));
            if (!parentMenu)
                throw tvn::KeyError(QStringLiteral("'%1'").arg(QLatin1String(row.parent)));
            addmenu(QLatin1String(row.objectName), QLatin1String(row.text), parentMenu);
        }
    }
}

// Goes through the rows in order, which is the order of entries within each menu. A separator row
// needs a menu that exists and leaves nothing in actionContainer; every other row is recorded
// there for the tool bars.
void Shellframe::addallActions()
{
    for (const ActionRow &row : allActionRows()) {
        if (row.isSeparator()) {
            tvn::widgets::TVNMenu *menu = menuContainer.value(QLatin1String(row.menu));
            if (!menu)
                throw tvn::KeyError(QStringLiteral("'%1'").arg(QLatin1String(row.menu)));
            menu->addSeparator();
            continue;
        }
        tvn::widgets::TVNAction *action =
            addoneAction(QLatin1String(row.objectName), QLatin1String(row.text), QLatin1String(row.menu), row.checkable,
                         QLatin1String(row.slot), QLatin1String(row.shortcut));
        // Such an action stays visible but disabled, and this tip replaces the one addoneAction
        // made from its text.
        if (drawsNoChart(row.objectName)) {
            action->setEnabled(false);
            action->setToolTip(translate("Shellframe", chartlessTip));
            // a menu shows tool tips only when told to
            if (tvn::widgets::TVNMenu *menu = menuContainer.value(QLatin1String(row.menu)))
                menu->setToolTipsVisible(true);
        }
        actionContainer.insert(QLatin1String(row.objectName), action);
    }
}

// The keys are the slot names that the action rows carry, so a renamed key needs its rows changed
// too. The functions only capture the window here and read its members when they run, which lets
// the constructor call this from its initialiser list.
ShellOperations Shellframe::frameOperations()
{
    // the frame's rows take no part of the action but the two that say which arrangement or style
    auto plain = [](auto run) { return [run](const QAction &, bool) { run(); }; };
    return {
        {"close", plain([this] { close(); })},
        {"showsubwindow", [this](const QAction &action, bool) { showsubwindow(action.objectName()); }},
        {"setwindowstle", [this](const QAction &action, bool) { m_themes->storeWindowStyle(&action); }},
        {"expandall", plain([this] { expandall(); })},
        {"collapseAll", plain([this] { collapseAll(); })},
        {"setpltstyle", plain([this] { setpltstyle(); })},
        {"opentestmodel", plain([this] { opentestmodel(); })},
        {"openIPython", plain([this] { openIPython(); })},
        {"tvnhelp", plain([this] { tvnhelp(); })},
        {"checkupdate", plain([this] { checkupdate(); })},
        {"about", plain([this] { about(); })},
    };
}

void Shellframe::keyPressEvent(QKeyEvent *event)
{
    tvn::widgets::TVNFramelessWindow::keyPressEvent(event);
}

void Shellframe::testsignal()
{
    qCDebug(lcShellframe) << "test";
}

}  // namespace tvn::shell
