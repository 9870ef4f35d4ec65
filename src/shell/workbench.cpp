// Start-up, the status line, languages, the window-state file, closing and context menus.
#include "shell/workbench.h"

#include <cstdio>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QSettings>

#include "base/errormessage.h"
#include "base/errors.h"
#include "base/executor.h"
#include "base/memory.h"
#include "base/version.h"
#include "config/pathfinder.h"
#include "config/translationpack.h"
#include "plot/fonts.h"
#include "plot/rcparams.h"
#include "shell/shellsettings.h"

Q_LOGGING_CATEGORY(lcWorkbench, "tarvena.workbench")

using namespace tvn;

namespace tvn::shell {

namespace {

void printLine(const QString &text)
{
    // Diagnostics go to the log, not to the terminal the user started us from.
    qCDebug(lcWorkbench).noquote() << text;
}

}  // namespace

int mplinit(const QString &appFolder)
{
    // The system's fonts are in the font database the figure engine draws from already; the
    // application's own fonts are added to it. A file that is no font is skipped.
    const QString folder = (appFolder.isNull() ? QCoreApplication::applicationDirPath() : appFolder) +
                           QStringLiteral("/config/tracestore/fonts");
    int added = 0;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        added += plot::addFontFile(entry.filePath()) ? 1 : 0;
    return added;
}

Tarvena::Tarvena()
    : Shellframe(actionOperations(this)), projecttree(new tvn::project::Projecttree(programVersion(), this)),
      m_projects(std::make_unique<ProjectController>(
          services(), *projecttree,
          ProjectView{*treeWidget_PE, treeRoot, [this] { return ownTitle(); },
                      [this](const QString &title) { setWindowTitle(title); }, [this] { removeallsubwindows(); }})),
      m_transfers(std::make_unique<TransferController>(services(), *projecttree, *m_projects)),
      m_itemWindows(std::make_unique<ItemWindowController>(services(), *projecttree, *m_projects)),
      m_figures(
          std::make_unique<FigureController>(services(), *projecttree, *m_projects, *m_transfers, *m_itemWindows)),
      m_analysis(std::make_unique<AnalysisController>(services(), *projecttree, *m_itemWindows, *m_figures)),
      m_console(std::make_unique<ConsoleController>(services(), *projecttree, *m_itemWindows)),
      project(m_projects->project), imports(m_transfers->imports), exports(m_transfers->exports),
      windows(m_itemWindows->windows), fitobj(m_analysis->fitobj), clusterobj(m_analysis->clusterobj)
{
    m_projects->attach(*m_itemWindows, *m_figures);
    m_transfers->attach(*m_itemWindows, *m_figures);
    m_itemWindows->attachFigures(*m_figures);
    version = programVersion();
    lang = QStringLiteral("eng");
    try {
        readini();
    } catch (const std::exception &e) {
        printLine(errorMessage(e));
        const QString locale = QLocale::system().name();
        lang = locale.contains(QLatin1String("zh")) ? QStringLiteral("zh-CN") : QStringLiteral("eng");
        setSetting(tvn::config::settingkeys::language, lang);
    }
    if (lang == QLatin1String("zh-CN"))
        _toChinese();
    project.reset(tvn::config::getdefaultspath(QStringLiteral("Doc")).value_or(QDir::homePath()));
    plot::rc().set(QStringLiteral("savefig.directory"), project.defaultsPath);
    mplinit();
    connect(&timer, &QTimer::timeout, this, &Tarvena::updatemem);
    timer.start(1000);
    // What killed runs left in the temporary folder (our scratch folders only) goes at start.
    tvn::project::removeStaleScratch();
    connect(projecttree, &tvn::project::Projecttree::folderchanged, this,
            [this](const QList<QString> &folders) { treeInit(folders); });
    // a figure that leaves the project before its window was made takes its document along
    connect(projecttree, &tvn::project::Projecttree::itemsRemoved, this,
            [this](const QList<tvn::project::RemovedItem> &items) {
                for (const tvn::project::RemovedItem &gone : items)
                    if (const auto figure = gone.item.figure())
                        windows.dropPending(figure.get());
            });
    projecttree->projectInit();
    projecttree->initviewfolder();
    tableWidget_PE->setModel(projecttree);
    tableWidget_PE->setItemDelegate(new tvn::project::TVNDelegate(this));
    connect(header, &CheckBoxHeader::checksignal, projecttree, &tvn::project::Projecttree::headerClick);
    // What the user starts from the tree and the table runs inside the error boundary, as the
    // registry's actions do.
    connect(treeWidget_PE, &QTreeWidget::itemSelectionChanged, this,
            [this] { guarded(QStringLiteral("Project tree"), [this] { updateItemsView(); }); });
    connect(tableWidget_PE, &QTableView::doubleClicked, this,
            [this] { guarded(QStringLiteral("Open Table"), [this] { alldatatableEntrance(); }); });
    connect(tableWidget_PE, &QWidget::customContextMenuRequested, this, &Tarvena::tabletreeMenu);
    connect(treeWidget_PE, &QWidget::customContextMenuRequested, this, &Tarvena::treeMenu);
    connect(treeWidget_PE, &myTreeWidget::dargsignal, this, [this](const QStringList &files) {
        guarded(QStringLiteral("Import Data"), [&] { dragloadfilewntrance(files); });
    });
    update_theme_event();
    updatewindowTitle();
    m_projects->selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Table"));
    // The status line follows the project's changes once per turn of the event loop: opening a
    // project changes it at every item.
    m_memSoon.setSingleShot(true);
    m_memSoon.setInterval(0);
    connect(&m_memSoon, &QTimer::timeout, this, &Tarvena::updatemem);
    connect(projecttree, &tvn::project::Projecttree::projectchanged, &m_memSoon, qOverload<>(&QTimer::start));
    connect(projecttree, &tvn::project::Projecttree::projectchanged, this, [this] { updatesavestatus(); });
    _haswarninged = false;
    qCInfo(lcWorkbench).noquote() << QStringLiteral("Project Init: tarvena %1").arg(version);
}

Tarvena::~Tarvena()
{
    // Item windows refer to the model: close them while it still exists.
    mdiMain->closeAllSubWindows();
}

ShellServices Tarvena::services()
{
    return ShellServices{*this,
                         *mdiMain,
                         [this]() -> widgets::UserDialogs & { return dialogs(); },
                         [this](const char *context, const char *text) { return translate(context, text); },
                         [this](const QString &what) { notAvailable(what); },
                         [this] { return getcurrentTreeSelected(); },
                         [this] { return tableWidget_PE->currentRow(); },
                         [this](const QString &text) { statusbar->showMessage(text); },
                         [this] { updatemem(); }};
}

void Tarvena::setWindowKinds(tvn::windowkinds::WindowKinds kinds)
{
    static_cast<tvn::windowkinds::WindowKinds &>(windows) = std::move(kinds);
}

void Tarvena::showErrorReport(const ErrorReport &report)
{
    const QString line = QStringLiteral("%1 failed: %2: %3").arg(report.where, report.type, report.text);
    if (report.refusedInput)
        qCWarning(lcWorkbench).noquote() << line;
    else
        qCCritical(lcWorkbench).noquote() << line;
    const QByteArray where = report.where.toUtf8();
    dialogs().warning(
        this, translate("Tarvena", "Error"),
        QStringLiteral("%1\n\n%2: %3").arg(translate("Shellframe", where.constData()), report.type, report.text),
        QMessageBox::Ok);
}

QString Tarvena::memusage() const
{
    return statusText(pid->cpu_percent(), pid->memory_info().rss, pid->memory_percent());
}

void Tarvena::updatemem()
{
    if (!pid)
        return;
    statusbar->updatemem(memusage());
    if (pid->memory_percent() >= 90.0 && !_haswarninged) {
        _haswarninged = true;
        const QString pad(12, QLatin1Char(' '));
        const QString text =
            QStringList{QString(), pad + QStringLiteral("memory usage has exceed 80%. "),
                        QString(), pad + QStringLiteral("Please pay attention to save files."),
                        QString(), pad + QStringLiteral("You could close unused data Figure or"),
                        QString(), pad + QStringLiteral("Delete some big file in Data Folder to save memory!"),
                        pad}
                .join(QLatin1Char('\n'));
        dialogs().warning(this, translate("Tarvena", "memory waring"), text, QMessageBox::Ok);
    }
}

void Tarvena::gcauto()
{
    qCInfo(lcWorkbench) << "Auto memory recall!";
    printLine(QStringLiteral("'%1'").arg(QString(54, QLatin1Char('_'))));
    for (const QString &folder : projecttree->project.keys()) {
        QStringList kinds;
        for (const QString &kind : tvn::project::Projecttree::kKinds)
            kinds << QStringLiteral("'%1': [%2]").arg(kind, projecttree->project.at(folder).at(kind).keys().join(", "));
        printLine(QStringLiteral("'%1': {%2}").arg(folder, kinds.join(", ")));
    }
    printLine(QStringLiteral("'%1'").arg(QString(55, QLatin1Char('_'))));
    if (pid)
        statusbar->updatemem(memusage());
    // What nothing refers to any more is already freed; what the allocator keeps of it, in every
    // pool thread's arena, goes back to the system. Off the GUI thread: it takes some ms per GB.
    Executor::post([] { returnFreedMemory(); });
}

void Tarvena::checksys()
{
    printLine(QStringLiteral("dgdg"));
}

// ---- languages ----

void Tarvena::_toChinese()
{
    if (tvn::config::translationpack::install(trans)) {
        retexts();
        lang = QStringLiteral("zh-CN");
    }
}

void Tarvena::_toEnglish()
{
    tvn::config::translationpack::remove(trans);
    retexts();
    lang = QStringLiteral("eng");
}

void Tarvena::retexts()
{
    // The form's own texts include the placeholder title; the project's title stays.
    const QString title = ownTitle();
    retranslateUi(this);
    resetText();
    setWindowTitle(title);
}

// ---- window state ----

QString Tarvena::windowStatePath()
{
    if (sysstr() == QLatin1String("Windows"))
        return qEnvironmentVariable("APPDATA") + QStringLiteral("/Tarvena/Settingsbase.ini");
    return qEnvironmentVariable("HOME") + QStringLiteral("/.Tarvena/setting/Settingsbase.ini");
}

void Tarvena::readini()
{
    const QString path = windowStatePath();
    if (!QFile::exists(path))
        throw Error(QStringLiteral("No ini file exist"));
    QSettings ini(path, QSettings::IniFormat);
    const QVariant stored = ini.value(QStringLiteral("version"));
    if (stored.isValid() && stored.toString() != version) {
        printLine(QStringLiteral("Version: %1").arg(stored.toString()));
        return;
    }
    // A file that lost its language key opens in English, not in the first run's language.
    const QVariant language = storedSetting(tvn::config::settingkeys::language);
    lang = language.isValid() ? language.toString() : QStringLiteral("eng");
    restoreGeometry(ini.value(QStringLiteral("geometry")).toByteArray());
    restoreState(ini.value(QStringLiteral("windowState")).toByteArray());
}

void Tarvena::writeini()
{
    const QString path = windowStatePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("version"), version);
    ini.setValue(QStringLiteral("geometry"), saveGeometry());
    ini.setValue(QStringLiteral("windowState"), saveState());
    ini.sync();
    // the Language menu's choice lasts for this run; the stored language is the start-up's
    try {
        writeSettings();
    } catch (const std::exception &e) {
        printLine(errorMessage(e));
    }
}

void Tarvena::closeEvent(QCloseEvent *event)
{
    writeini();
    if (!m_projects->settleUnsaved(
            translate("Tarvena", "Close"),
            translate("Tarvena", "%1 has changes that are not saved.\nSave saves the project and closes the window, "
                                 "Discard closes it without saving, Cancel keeps it open."))) {
        event->ignore();
        return;
    }
    // The toolboxes are windows of their own and go first: one whose own question is cancelled
    // stops the whole exit, or it would stay alone with the process running on.
    if (!m_itemWindows->closeToolboxes()) {
        event->ignore();
        return;
    }
    timer.stop();
    // background work stops with the window
    delete init_thread;
    event->accept();
}

// ---- context menus ----

Tarvena::CurrentItem Tarvena::currentSelectedItem() const
{
    const int row = tableWidget_PE->currentRow();
    const TreeSelection node = getcurrentTreeSelected();
    CurrentItem item{node.rootitem, node.childitem, -1};
    if (row != -1 && row < projecttree->viewitem.size())
        item.itemname = projecttree->viewitem.at(row).at(0).toString();
    return item;
}

tvn::widgets::TVNMenu *Tarvena::buildTreeMenu()
{
    const TreeSelection node = getcurrentTreeSelected();
    // each request builds its menu anew; the last one stays reachable until the next
    delete treemenu;
    treemenu = new tvn::widgets::TVNMenu(treeWidget_PE);
    for (const char *name :
         {"actionNewFolder", "actionDeleteFolder", "actionDeleteAllFolder", "actionExpandAall", "actionCollapseAll"})
        treemenu->addAction(actionContainer.value(QLatin1String(name)));
    if (node.childitem == QLatin1String("Table"))
        treemenu->addAction(actionContainer.value(QStringLiteral("actionExportTableFolder")));
    else if (node.childitem == QLatin1String("Figure"))
        treemenu->addAction(actionContainer.value(QStringLiteral("actionExportFigureFolder")));
    else if (node.childitem == QLatin1String("Data"))
        treemenu->addAction(actionContainer.value(QStringLiteral("actionTotracestore")));
    return treemenu;
}

void Tarvena::treeMenu(const QPoint &)
{
    // at the cursor, also when the request came from the keyboard
    buildTreeMenu()->exec(QCursor::pos());
}

tvn::widgets::TVNMenu *Tarvena::buildTableMenu()
{
    const QString kind = getcurrentTreeSelected().childitem;
    const int row = tableWidget_PE->currentRow();
    // the fit test reads the model first: an item it cannot return leaves the old menu alone
    bool fitted = false;
    if (row != -1 && kind == QLatin1String("Table")) {
        const auto workbook = projecttree->getcurrentitem(row).workbook();
        const auto *result = workbook ? workbook->find(QStringLiteral("result")) : nullptr;
        fitted = result && *result && (*result)->fitdata;
    }
    delete tablemenu;
    tablemenu = new tvn::widgets::TVNMenu(tableWidget_PE);
    auto add = [this](const char *name) { tablemenu->addAction(actionContainer.value(QLatin1String(name))); };
    if (row != -1) {
        if (kind == QLatin1String("Data")) {
            for (const char *name : {"actionOpenDataTable", "actionimportfile", "actionOpenDataFig", "actionMergedata"})
                add(name);
        } else if (kind == QLatin1String("Table")) {
            for (const char *name : {"actionOpenDataTable", "actionNewTable", "actionImportTable", "actionMergeresult"})
                add(name);
            if (fitted) {
                add("actionViewfittedSignal");
                add("actionDropfittedSignal");
            }
            tablemenuexport = tablemenu->addMenu(translate("Tarvena", "Export Result"));
            tablemenuexport->setObjectName(QStringLiteral("Export Result"));
            tablemenuexport->setIcon(QIcon(QStringLiteral(":/%1/export_%1.svg").arg(skinstyle())));
            for (const char *name : {"actionToCSV", "actionToMatlabfile", "actionToExcel", "actionToTvnTable"})
                tablemenuexport->addAction(actionContainer.value(QLatin1String(name)));
        } else if (kind == QLatin1String("Figure")) {
            add("actionImportTVNfig");
            add("actionExportFigure");
        }
        add("actionDeleteCurrent");
        add("actionDeleteChecked");
        add("actionDeleteAll");
    } else if (kind == QLatin1String("Table")) {
        add("actionNewTable");
        add("actionImportTable");
    } else if (kind == QLatin1String("Data")) {
        add("actionimportfile");
    } else if (kind == QLatin1String("Figure")) {
        add("actionImportTVNfig");
        add("actionImportTVNfigfolder");
    }
    return tablemenu;
}

void Tarvena::tabletreeMenu(const QPoint &)
{
    buildTableMenu()->exec(QCursor::pos());
}

}  // namespace tvn::shell
