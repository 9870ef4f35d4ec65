#pragma once
// Items in sub-windows: opening each kind's window, keeping the item's view status in step with
// it, the results the recording views and toolboxes hand back, and the fitted-signal viewer.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>

#include "base/dict.h"
#include "project/projectitem.h"
#include "shell/shellservices.h"
#include "windowkinds/windowkinds.h"

class QMdiSubWindow;

namespace tvn::project {
class Projecttree;
}  // namespace tvn::project

namespace tvn::shell {

class FigureController;
class UnbuiltFigure;
class ProjectController;

// Sub-windows: the window kinds the controller opens (each null when this build has none) and
// the open windows of items.
struct WindowArea : windowkinds::WindowKinds {
    // The open toolboxes by the text form of their window id.
    QMap<QString, windowkinds::ToolboxWindow *> nptbContain;

    // A new empty chart of the figure type; KeyError for a kind this build has not.
    windowkinds::ChartWindow *newChart(const QString &figtype) const;

    // The open window of an item, or null: a workbook's sheet window from its opening until it
    // closes, a figure's chart window while it lives. The project holds the items; this is how the
    // controller finds the window that shows one.
    void enterSheet(const TvnTbModel *workbook, windowkinds::SheetWindow *window);
    void leaveSheet(const TvnTbModel *workbook) { sheetViews.remove(workbook); }
    windowkinds::SheetWindow *sheetOf(const TvnTbModel *workbook) const;
    void enterChart(const project::FigureRecord *figure, windowkinds::ChartWindow *window);
    windowkinds::ChartWindow *chartOf(const project::FigureRecord *figure) const;
    void leaveChart(const project::FigureRecord *figure) { chartViews.remove(figure); }
    // The open item window (sheet, recording, camera view) whose widget a sub-window shows, or
    // null: the Plot menus ask it for their data.
    void enterView(windowkinds::ItemWindow &window);
    windowkinds::ItemWindow *viewOf(const QWidget *widget) const;

    // Figure items whose chart window is not made yet: the item holds its document, and the
    // window is made when the visibility rule would show its folder or the item is opened. Only
    // made windows have sub-windows, so whatever walks the sub-windows sees made ones alone.
    struct PendingChart {
        std::weak_ptr<project::FigureRecord> figure;
        QString folder;                                    // the folder the item is filed in
        std::function<windowkinds::ChartWindow *()> make;  // the chart window over the item's document
        std::shared_ptr<UnbuiltFigure> unbuilt;            // the item's figure while it is not built
    };
    void enterPending(const std::shared_ptr<project::FigureRecord> &figure, const QString &folder,
                      std::function<windowkinds::ChartWindow *()> make,
                      std::shared_ptr<UnbuiltFigure> unbuilt = nullptr);
    // Puts a taken entry back, after the others of its folder (a show that was cancelled).
    void putBack(PendingChart pending);
    bool isPending(const project::FigureRecord *figure) const { return pendingFolder.contains(figure); }
    // Takes out the pending charts of a folder (in the order they came) or of one item.
    std::vector<PendingChart> takePending(const QString &folder);
    std::optional<PendingChart> takePending(const project::FigureRecord *figure);
    // Figure items whose figure could not be built when shown: the folder they were shown in and
    // why. They keep what was stored, and opening one tells the reason again.
    struct Unbuilt {
        QString folder;
        QString reason;
        bool uncopied = false;  // its stored group cannot be copied either
    };
    QHash<const project::FigureRecord *, Unbuilt> unbuilt;
    // The item left the project: its document goes with it.
    void dropPending(const project::FigureRecord *figure);
    qsizetype pendingCount() const { return pendingFolder.size(); }

private:
    template <typename W> struct View {
        QPointer<QWidget> guard;  // null once the window is destroyed
        W *window = nullptr;
    };
    QMap<const TvnTbModel *, View<windowkinds::SheetWindow>> sheetViews;
    QMap<const project::FigureRecord *, View<windowkinds::ChartWindow>> chartViews;
    QMap<const QWidget *, View<windowkinds::ItemWindow>> itemViews;
    QHash<QString, std::vector<PendingChart>> pendingCharts;
    QHash<const project::FigureRecord *, QString> pendingFolder;
};

// Marks a sub-window's widget with its kind ("Table", "RawDataFigure", "SpeDataFigure",
// "SignalFigure", "figure") and the address of the item it shows, which is how the controller
// tells its sub-windows apart (which to show for a tree node, which to bring forward).
void markItemWindow(QWidget *widget, const QString &widgettype, const project::ItemAddress &address);

// The main window's item windows; the window's slots of these names forward here.
class ItemWindowController {
public:
    // The figures are made after the item windows, which they file into: they are attached once
    // made (attachFigures), before any action runs.
    ItemWindowController(const ShellServices &shell, project::Projecttree &tree, ProjectController &projects)
        : m_shell(shell), m_tree(tree), m_projects(projects)
    {
    }
    void attachFigures(FigureController &figures) { m_figures = &figures; }

    WindowArea windows;

    // The item window follows its item: it closes itself when the item leaves the project, and
    // its close clears the view status of that same item (also after a rename).
    void followItem(const project::ProjectItem &item, windowkinds::ItemWindow &window);
    // The project item shown in a sub-window and where it lives (an empty address and item when
    // the window shows none).
    std::pair<project::ItemAddress, project::ProjectItem> itemShownIn(const QMdiSubWindow *sub) const;

    void alldatatableEntrance();
    void createtvntable(const project::ItemAddress &info);
    void createNewTable();
    void tablecloseevent(const project::ItemAddress &info);
    void allentranceOfrawdatafig();
    void createRawDatafig(const project::ItemAddress &info, const QString &windowtitle);
    void createCameralayoutform(const project::ItemAddress &info, const QString &windowtitle);
    void rawfigcloseevent(const project::ItemAddress &info);
    void transdatatotable(const project::ItemAddress &info, const std::shared_ptr<TvnTbModel> &data);

    // The folder a result goes to: `folder` while it exists, else the current one (said once).
    QString resultFolder(const QString &folder);
    // A workbook filed as a Table item of the result's folder under the next free name, without
    // opening it; the tree shows that Table node. The name given is returned.
    QString fileWorkbook(const std::shared_ptr<TvnTbModel> &workbook, const QString &folder);
    void signalextracted(const QString &uuid, const std::shared_ptr<TvnTbModel> &result, const QString &folder);
    void manualanalysisresult(const std::shared_ptr<TvnTbModel> &result, const QString &uuid, const Dict &info);
    void openToolbox(const Dict &info, const Dict *signalinfo);
    void openmanualsignalanalysiswidgetV2();
    void manualanalysisobjclose(const QString &winId);
    void viewfittedSignal();
    // The toolboxes are windows of their own: they close with the main window. False when one
    // refused (its question cancelled, or a job still stopping); then none is closed.
    bool closeToolboxes();

private:
    void raiseItemWindow(QObject *form);
    void storeResult(const std::shared_ptr<TvnTbModel> &result, const QString &name, const QString &folder,
                     const char *logText);
    // Runs `add` (an add of a Table item) with `folder`'s Table node in view, where it stays, and
    // the tree shows it; a failed add leaves the view as it was. The name given is returned.
    QString addTableInto(const QString &folder, const std::function<QString()> &add);
    FigureController &figures() const { return *m_figures; }

    ShellServices m_shell;
    project::Projecttree &m_tree;
    ProjectController &m_projects;
    FigureController *m_figures = nullptr;
};

}  // namespace tvn::shell
