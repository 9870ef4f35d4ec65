#pragma once
// Tarvena: the main window. It owns the project model, keeps the window and its menus, and hands
// each menu action, tree action and sub-window signal to the controller of its area (projects,
// imports and exports, item windows, figures, fitting and clustering, the console). The registry's
// actions run the table of workbench_actions.cpp; the one-line forwards left here are the names
// tests, tools and the console call on the window.
#include <memory>
#include <optional>
#include <tuple>

#include <QPointer>
#include <QTimer>
#include <QTranslator>

#include "base/errorboundary.h"
#include "project/projecttree.h"
#include "shell/analysiscontroller.h"
#include "shell/consolecontroller.h"
#include "shell/figurecontroller.h"
#include "shell/itemwindows.h"
#include "shell/processmonitor.h"
#include "shell/projectcontroller.h"
#include "shell/shellframe.h"
#include "shell/shellservices.h"
#include "shell/transfercontroller.h"
#include "windowkinds/windowkinds.h"

namespace tvn::shell {

// Registers the application's fonts (the files of "config/tracestore/fonts" under `appFolder`,
// by default the program's folder) with the figure engine; the number of fonts added.
int mplinit(const QString &appFolder = QString());

class Tarvena : public Shellframe {
    Q_OBJECT
public:
    Tarvena();
    ~Tarvena() override;

    // ---- start-up, status line and languages ----
    QTranslator trans;
    QString lang = QStringLiteral("eng");
    std::unique_ptr<tvn::shell::ProcessMonitor> pid;
    QTimer timer;
    // The two context menus for the current tree node and item row, built anew at each request
    // (the last ones stay in treemenu, tablemenu and its "Export Result" submenu).
    widgets::TVNMenu *buildTreeMenu();
    widgets::TVNMenu *buildTableMenu();
    QPointer<widgets::TVNMenu> treemenu, tablemenu;
    QPointer<QMenu> tablemenuexport;
    bool _haswarninged = false;

    // ---- the areas ----
    tvn::project::Projecttree *projecttree = nullptr;  // the project model every area works on

private:
    // Declared before the references into them below, which are bound as the window is built.
    std::unique_ptr<tvn::shell::ProjectController> m_projects;
    std::unique_ptr<tvn::shell::TransferController> m_transfers;
    std::unique_ptr<tvn::shell::ItemWindowController> m_itemWindows;
    std::unique_ptr<tvn::shell::FigureController> m_figures;
    std::unique_ptr<tvn::shell::AnalysisController> m_analysis;
    std::unique_ptr<tvn::shell::ConsoleController> m_console;

public:
    tvn::shell::ProjectController &projects() const { return *m_projects; }
    tvn::shell::TransferController &transfers() const { return *m_transfers; }
    tvn::shell::ItemWindowController &itemWindows() const { return *m_itemWindows; }
    tvn::shell::FigureController &figures() const { return *m_figures; }
    tvn::shell::AnalysisController &analysis() const { return *m_analysis; }
    tvn::shell::ConsoleController &consoleBridge() const { return *m_console; }

    // The state of the areas, reached by these names.
    tvn::shell::ProjectArea &project;
    tvn::shell::ImportArea &imports;
    tvn::shell::ExportArea &exports;
    tvn::shell::WindowArea &windows;
    QPointer<QWidget> &fitobj;
    QPointer<QWidget> &clusterobj;

    // Hands the window kinds to the areas that open them.
    void setWindowKinds(tvn::windowkinds::WindowKinds kinds);

    // What escaped an action: logged and shown to the user once.
    void showErrorReport(const tvn::ErrorReport &report);

    // The status text "CPU:..% | Memory: ..M (..%)".
    QString memusage() const;

    // The current tree node plus the item table's current row (its item name, or -1).
    struct CurrentItem {
        QString rootitem, childitem;
        QVariant itemname;  // text, or the integer -1 without a current row
    };
    CurrentItem currentSelectedItem() const;

    // The window-state file ("Settingsbase.ini" under the settings folder of this platform).
    static QString windowStatePath();
    // Restores geometry, dock state and language; an Error when the file is missing.
    void readini();
    void writeini();

    // The notice of an entrance whose window or tool this build does not have.
    using Shellframe::notAvailable;

    void createRawDatafig(const tvn::project::ItemAddress &info, const QString &windowtitle)
    {
        m_itemWindows->createRawDatafig(info, windowtitle);
    }

    QStringList importTVNfigPaths(const QStringList &paths) { return m_figures->importTVNfigPaths(paths); }
    QStringList importtvnfigfolderPath(const QString &path) { return m_figures->importtvnfigfolderPath(path); }
    // `figDM` is "2D" or "3D"; the chart is owned by its sub-window from then on.
    void adoptChart(tvn::windowkinds::ChartWindow *chart, const QString &itemname,
                    const QString &figDM = QStringLiteral("2D"))
    {
        m_figures->adoptChart(chart, itemname, figDM);
    }

    // The console bridge: getpj, getfig, addtb, addsheet, addfig.
    tvn::shell::ConsoleTable loadtabletoip(const QString &text) { return m_console->loadtabletoip(text); }
    tvn::plot::Figure *loadfigtoip(const QString &text) { return m_console->loadfigtoip(text); }
    void addDataTablefromIpython(const tvn::SheetData &data, const std::optional<QString> &tablename = std::nullopt)
    {
        m_console->addDataTablefromIpython(data, tablename);
    }
    void addDataSheetfromIpython(const tvn::SheetData &data, const std::optional<QString> &tablename = std::nullopt)
    {
        m_console->addDataSheetfromIpython(data, tablename);
    }
    void addfigfromipython(const QVariant &fig, const QVariant &figname = QVariant());

public slots:
    void updatemem();
    void gcauto();
    void checksys();
    void updatewindowTitle() { m_projects->updatewindowTitle(); }
    void updatesavestatus(bool unsaved = true) { m_projects->updatesavestatus(unsaved); }
    void projectclear() { m_projects->projectclear(false); }
    QString addnewFolder() { return m_projects->addnewFolder(); }
    void deleteFolder() { m_projects->deleteFolder(); }
    void updateItemsView() { m_projects->updateItemsView(); }
    void deletedata(bool info = false);
    void loadproject(const QVariant &fnload) { m_projects->loadproject(fnload); }
    void loadproject(bool fnload) { loadproject(fnload ? QVariant(true) : QVariant()); }
    // Saves under the project's name, or asks where when it has none yet.
    void saveproject(bool checked = false);
    void _toChinese();
    void _toEnglish();
    void treeMenu(const QPoint &pos);
    void tabletreeMenu(const QPoint &pos);
    void allfileEntrance() { m_transfers->allfileEntrance(); }
    void dragloadfilewntrance(const QStringList &filename) { m_transfers->dragloadfilewntrance(filename); }
    void loadfilePath(const QString &filename) { m_transfers->loadfilePath(filename); }
    void importResultPaths(const QStringList &paths) { m_transfers->importResultPaths(paths); }
    void alldatatableEntrance() { m_itemWindows->alldatatableEntrance(); }
    void createNewTable() { m_itemWindows->createNewTable(); }
    void allentranceOfrawdatafig() { m_itemWindows->allentranceOfrawdatafig(); }

    // Results of the recording views and the toolboxes.
    void signalextracted(const QString &uuid, const std::shared_ptr<tvn::TvnTbModel> &result, const QString &folder)
    {
        m_itemWindows->signalextracted(uuid, result, folder);
    }
    void nanoporeanalysis(const tvn::Dict &signalinfo, const tvn::Dict &forminfo)
    {
        m_itemWindows->openToolbox(forminfo, &signalinfo);
    }
    void genepsdfig(const tvn::Dict &info, const tvn::Dict &plotdata) { m_figures->genepsdfig(info, plotdata); }
    void analyzeapply(const tvn::Dict &result) { m_figures->analyzeapply(result); }

    void exportFigure() { m_transfers->exportFigure(); }
    void exporttablefolder() { m_transfers->exporttablefolder(); }
    void exportDatafolder() { m_transfers->exportDatafolder(); }

    // The plot menus' chart entrances, by the object name of the plot action (none: the kind's
    // source is checked, and nothing is drawn).
    void freqchartlauncher(const QString &action = QString())
    {
        m_figures->launchChart(action, QStringLiteral("2D"), QStringLiteral("RawDataFigure"), QStringLiteral("2D"),
                               false, false);
    }
    void all3dchartlauncher(const QString &action = QString())
    {
        m_figures->launchChart(action, QStringLiteral("3D"), QStringLiteral("Table"), QStringLiteral("3D"), true,
                               false);
    }
    void curvefitting() { m_analysis->curvefitting(); }
    void curvefitapply(const tvn::windowkinds::CurveFitApply &result) { m_analysis->curvefitapply(result); }
    void cluster() { m_analysis->cluster(); }
    void openmanualsignalanalysiswidgetV2() { m_itemWindows->openmanualsignalanalysiswidgetV2(); }
    void viewfittedSignal() { m_itemWindows->viewfittedSignal(); }
    void importTVNfig(bool fnload);

protected:
    void closeEvent(QCloseEvent *event) override;
    void openProjectFile(const QString &path) override { loadproject(path); }

private:
    // What each slot name of the action registry runs: the areas' operations, handed the action
    // that triggered. Called before the window is built; the operations reach the areas only
    // when an action triggers.
    static ShellOperations actionOperations(Tarvena *window);
    // What the controllers are lent of the window.
    ShellServices services();
    void retexts();
    QTimer m_memSoon;
};

}  // namespace tvn::shell
