#pragma once
// Charts in the main window: restoring them from figure stores, the Plot menus' chart entrances,
// the charts drawn from the recording views' results, and filing each chart as a Figure item.
#include <memory>

#include <QString>
#include <QStringList>

#include "base/dict.h"
#include "base/loadproblem.h"
#include "h5/hdf5.h"
#include "shell/itemwindows.h"
#include "shell/shellservices.h"
#include "windowkinds/windowkinds.h"

namespace tvn::project {
class KeptStore;
class Projecttree;
class ScratchDir;
}  // namespace tvn::project

namespace tvn::shell {

class ProjectController;
class TransferController;
class UnbuiltFigure;

// The main window's figures; the window's slots of these names forward here. Charts are filed in
// the project through the tree and the item windows; refusals are told through the imports.
class FigureController {
public:
    FigureController(const ShellServices &shell, project::Projecttree &tree, ProjectController &projects,
                     TransferController &transfers, ItemWindowController &items);

    // Restores one figure group as a chart sub-window of the current folder. A figure that cannot
    // be restored is skipped with a log line; the result says whether it was restored, and `why`
    // (when given) says why not. What the user must hear of a restored one (a damaged item record)
    // goes to `told`, when given.
    bool loadprojectFigv2(h5::File &hf, const h5::Group &figgroup, QString *why, QStringList *told = nullptr);
    // Figure files and figure folder files. They throw when a file cannot be opened and return
    // one line per figure that could not be restored. What a folder file's reading has to tell
    // without anything lost (a figure its list leaves out, a damaged list or item record) goes to
    // `notes` when given, else it is returned with the rest.
    QStringList importTVNfigPaths(const QStringList &paths);
    QStringList importtvnfigfolderPath(const QString &path, QStringList *notes = nullptr);
    // The figure imports of the menu and of drops: a file that cannot be opened gets a notice.
    void importFigureFile(const QStringList &paths, bool folder);
    void importTVNfig();
    void importtvnfigfolder();
    void figcloseevent(const Dict &info);
    // A chart the user kept open when its item left the project (New Project): the project no
    // longer reaches the window, and the window belongs to no folder, so the visibility rule
    // leaves it as the user has it.
    void keepOutOfProject(QWidget &chart, const project::ProjectItem &item);
    static bool keptOutOfProject(const QWidget *widget);

    // Puts a chart in a sub-window of the workspace and files it as the Figure item `itemname` of
    // the current folder; closing the chart removes that item (and only that one).
    void adoptChart(windowkinds::ChartWindow *chart, const QString &itemname,
                    const QString &figDM = QStringLiteral("2D"));
    // Shows a chart whose info holds at least "itemname" and files it in the current folder.
    windowkinds::ChartWindow *showChartWindow(std::unique_ptr<windowkinds::ChartWindow> chart);
    // Files a figure read with no window as the Figure item `itemname` of the current folder: the
    // item holds the figure's content, and its chart window is made over that content when the
    // visibility rule shows the folder or the item is opened (at once when no project is being
    // opened).
    void adoptStoredFigure(windowkinds::StoredFigure stored, const QString &itemname, const QString &figtype,
                           std::shared_ptr<UnbuiltFigure> unbuilt = nullptr);
    // The chart window of a figure item, made now (and its figure built) for one whose window is
    // pending; null when the item has none and cannot make one. A figure that cannot be built is
    // told, now and whenever it is asked for again.
    windowkinds::ChartWindow *showStoredFigure(const std::shared_ptr<project::FigureRecord> &record);
    // A part of a figure read in part: the figure's folder and name, and the part's record.
    struct FigurePart {
        QString folder, figure;
        LoadProblem part;
    };
    // What making chart windows has to tell: the figures that cannot be drawn, one line each, and
    // the parts of figures read in part.
    struct FigureNotice {
        QStringList undrawn;
        // figures that cannot be drawn whose stored groups the library cannot copy either: kept
        // in their file's bytes, which a save can write back whole only while nothing of their
        // folder's figures changed
        QStringList undrawnUncopied;
        QList<FigurePart> partial;
        bool isEmpty() const { return undrawn.isEmpty() && undrawnUncopied.isEmpty() && partial.isEmpty(); }
        bool anyUndrawn() const { return !undrawn.isEmpty() || !undrawnUncopied.isEmpty(); }
    };
    // The sections of a notice that tell the figures that cannot be drawn, each under the
    // heading that says what the saves do with them.
    QStringList undrawnSections(const FigureNotice &notice) const;
    // The line that tells a part of a figure read in part, and the lines of several.
    QString partialLine(const FigurePart &part) const;
    QStringList partialLines(const QList<FigurePart> &parts) const;
    // Makes the pending chart windows of a folder, in the order their items came; what they have
    // to tell is told in one notice, or added to `collect` when given.
    void makePendingCharts(const QString &folder, FigureNotice *collect = nullptr);
    // One notice for what showing figures has to tell (nothing when there is nothing).
    void tellFigures(const FigureNotice &notice);
    // While one lives (a project being opened), stored figures get no window until shown.
    class DeferredWindows {
    public:
        explicit DeferredWindows(FigureController &figures);
        ~DeferredWindows();
        DeferredWindows(const DeferredWindows &) = delete;
        DeferredWindows &operator=(const DeferredWindows &) = delete;

    private:
        FigureController &m_figures;
    };
    // Shows a chart in a sub-window of `folder`'s Figure node and files it there, and turns the
    // tree to that node.
    void dockChart(windowkinds::ChartWindow *chart, const QString &folder);
    // The same, leaving the tree and the item table where they are.
    void fileChart(windowkinds::ChartWindow *chart, const QString &folder);
    // A chart drawn from plot data, docked; "Unsupported Fig!" when its kind has no class.
    bool drawChart(const QString &figtype, Dict info, const Dict &plotdata, const QString &title);
    void genepsdfig(const Dict &info, const Dict &plotdata);
    void analyzeapply(const Dict &result);

    // The road of the Plot menus' chart entrances: `action` the chosen action's name, `table`
    // "2D" or "3D", the source window's kind, figDM, and whether the data request's failure is
    // shown (the frequency chart's is not).
    void launchChart(const QString &action, const QString &table, const QString &sourceKind, const QString &figDM,
                     bool showDataFailure, bool needsWindow);
    void unsupportedFig();

private:
    void readFigureStore(h5::File &store, bool folder, QStringList &failures, QStringList &notes);
    // What a chart window of a Figure item is tied to: closing it removes that item, the registry
    // finds it, its title and removal follow the item.
    void attachChartWindow(windowkinds::ChartWindow *window, const std::shared_ptr<project::FigureRecord> &record,
                           const QString &folder);
    // Builds the figures of `pending` not built yet: each group read now, then all of them built as
    // one drawing job (one progress dialog). False when the user cancelled: none of them is built
    // then. A figure that cannot be built keeps its reason for its window's making to tell.
    bool buildUnbuilt(const std::vector<WindowArea::PendingChart> &pending);
    // Makes the pending window of an item now; null when the item went or its figure cannot be
    // built, which adds its line to `notice` and keeps the item as it was stored. A figure read in
    // part adds the lines of its parts.
    windowkinds::ChartWindow *makeChartWindow(const std::shared_ptr<project::FigureRecord> &record,
                                              WindowArea::PendingChart &pending, FigureNotice &notice);
    // The name of a figure item in `folder`, null when it is not there.
    QString itemName(const std::shared_ptr<project::FigureRecord> &record, const QString &folder) const;
    QString unbuiltLine(const QString &folder, const QString &name, const QString &reason) const;

    int m_deferring = 0;
    // The figure folder file being read while a project is opened, which its figures keep; the
    // scratch folder the kept files of an open share, while one lives.
    std::shared_ptr<project::KeptStore> m_reading;
    std::weak_ptr<project::ScratchDir> m_keptDir;

    ShellServices m_shell;
    project::Projecttree &m_tree;
    ProjectController &m_projects;
    TransferController &m_transfers;
    ItemWindowController &m_items;
    WindowArea &m_windows;
};

}  // namespace tvn::shell
