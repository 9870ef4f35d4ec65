#pragma once
// Tarvena: the main window controller. It owns the project model and reacts to every menu action,
// tree action and sub-window signal of the shell.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QMap>
#include <QPointer>
#include <QTemporaryDir>

#include <QTimer>
#include <QTranslator>

#include "base/errorboundary.h"
#include "iodispatch/loaddispatch.h"
#include "plot/figure.h"
#include "project/projecttree.h"
#include "project/scratchdir.h"
#include "shell/processmonitor.h"
#include "shell/shellframe.h"
#include "windowkinds/windowkinds.h"

namespace tvn::shell {

// The controller's state, one area each; the Tarvena slots work on them.

// The open project's identity: where its file is and whether it changed since it was saved.
struct ProjectArea {
    QString defaultsPath;  // the folder of the project file, else the documents folder
    bool isnamed = false;  // the project has a file
    QString projectname = QStringLiteral("untitled.tvn");
    bool unsaved = true;
    // What the last load had to leave out; a partial load is not counted as saved.
    QStringList loadFailures;

    // What the project's file was on disk when this window last opened or saved it: a save checks
    // that no other writer replaced it since.
    struct FileStamp {
        qint64 size = -1, modified = 0;  // modification time in nanoseconds
        quint64 inode = 0;
        bool operator==(const FileStamp &) const = default;
    };
    std::optional<FileStamp> stamp;
    // The file as it is now; nullopt when there is none.
    static std::optional<FileStamp> stampOf(const QString &path);
    // Whether the file at `path` is this project's file and was changed by someone else.
    bool changedElsewhere(const QString &path) const;

    // An untitled project whose file dialogs start in `folder`.
    void reset(const QString &folder);
    // The project's file is now `path`, and it is saved (its stamp taken).
    void savedAs(const QString &path);
    // "Tarvena    <folder>/<name>" with a file, "Tarvena    <name>*" without.
    QString title() const;

    // A project file read up to its folders, before the open project is touched: its version and
    // each folder archive taken out into `temp` and checked. Throws when the file cannot be read
    // that far.
    struct StagedFolder {
        QString foldername, archive;
    };
    struct Staged {
        QString version;
        QList<StagedFolder> folders;
    };
    static Staged stage(const QString &path, const tvn::ScratchDir &temp);
};

// File import: the wizard that reads text tables, and where each kind of file goes.
struct ImportArea {
    io::WizardFactory wizard = io::defaultWizard();

    enum class Route { Recording, Project, RecordingFolder, Figures, FigureFolder, Table };
    // By the file's extension; every file no other route takes is read as a table.
    static Route route(const QString &path);
};

// Exports: the figure export dialog (null when this build has none).
struct ExportArea {
    FigureExportDialog figureExport;

    // The file format of a table export action: ".csv", ".mat", ".tvntb", else ".xlsx".
    static QString tableFormat(const QString &actionName);
};

// Sub-windows: the window kinds the controller opens (each null when this build has none).
struct WindowArea {
    std::function<SheetWindow *(QWidget *parent)> sheet;
    std::function<RecordingWindow *(QWidget *parent)> recording;
    std::function<CameraWindow *(QWidget *parent)> camera;
    QMap<QString, std::function<ChartWindow *()>> figattrsnew;
    CurveFitFactory curvefit;
    FitSheetAdder addFitSheet;
    ClusterFactory cluster;
    ClusterSheetAdder addClusterSheet;
    std::function<ChartWindow *(const QString &, const Dict &, const Dict &)> visual2D;
    std::function<ToolboxWindow *(const Dict &info)> toolbox;
    std::function<SignalViewWindow *(const FitArray &, const Sheetgrid &)> signalview;
    std::function<std::optional<QString>(QWidget *, const QStringList &)> referenceSheet;
    PlotEntrance plot;
    // The open toolboxes by the text form of their window id.
    QMap<QString, ToolboxWindow *> nptbContain;

    // A new empty chart of the figure type; KeyError for a kind this build has not.
    ChartWindow *newChart(const QString &figtype) const;

    // The open window of an item, or null: a workbook's sheet window from its opening until it
    // closes, a figure's chart window while it lives. The project holds the items; this is how the
    // controller finds the window that shows one.
    void enterSheet(const TvnTbModel *workbook, SheetWindow *window);
    void leaveSheet(const TvnTbModel *workbook) { sheetViews.remove(workbook); }
    SheetWindow *sheetOf(const TvnTbModel *workbook) const;
    void enterChart(const FigureRecord *figure, ChartWindow *window);
    ChartWindow *chartOf(const FigureRecord *figure) const;

private:
    template <typename W> struct View {
        QPointer<QWidget> guard;  // null once the window is destroyed
        W *window = nullptr;
    };
    QMap<const TvnTbModel *, View<SheetWindow>> sheetViews;
    QMap<const FigureRecord *, View<ChartWindow>> chartViews;
};

// Lines of what a load could not read, for a message box: the first twenty, and how many more.
QString failureLines(const QStringList &failures);

// Registers the application's fonts (the files of "config/tracestore/fonts" under `appFolder`,
// by default the program's folder) with the figure engine; the number of fonts added.
int mplinit(const QString &appFolder = QString());

// Marks a sub-window's widget with its kind ("Table", "RawDataFigure", "SpeDataFigure",
// "SignalFigure", "figure") and the address of the item it shows, which is how the controller
// tells its sub-windows apart (which to show for a tree node, which to bring forward).
void markItemWindow(QWidget *widget, const QString &widgettype, const ItemAddress &address);

// What the console's getpj gives back: a workbook, the live data of one of its sheets, or nothing.
using ConsoleTable = std::variant<std::monostate, std::shared_ptr<TvnTbModel>, std::shared_ptr<Frame>>;

}  // namespace tvn::shell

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
    TVNMenu *buildTreeMenu();
    TVNMenu *buildTableMenu();
    QPointer<TVNMenu> treemenu, tablemenu;
    QPointer<QMenu> tablemenuexport;
    bool _haswarninged = false;

    // ---- the areas ----
    tvn::Projecttree *projecttree = nullptr;  // the project model
    tvn::shell::ProjectArea project;
    tvn::shell::ImportArea imports;
    tvn::shell::ExportArea exports;
    tvn::shell::WindowArea windows;
    QPointer<QWidget> fitobj;      // the newest curve-fitting tool; earlier ones stay open
    QPointer<QWidget> clusterobj;  // the newest clustering tool; likewise

    // Hands the window kinds to the areas that open them.
    void setWindowKinds(tvn::shell::WindowKinds kinds);

    // The item window follows its item: it closes itself when the item leaves the project, and
    // its close clears the view status of that same item (also after a rename).
    void followItem(const tvn::ProjectItem &item, tvn::shell::ItemWindow &window);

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

    std::shared_ptr<tvn::Sheetgrid> maptosheet(const QString &sheetsource) const;
    void createtvntable(const tvn::ItemAddress &info);
    void createRawDatafig(const tvn::ItemAddress &info, const QString &windowtitle);
    void createCameralayoutform(const tvn::ItemAddress &info, const QString &windowtitle);

    // Restores one figure group as a chart sub-window of the current folder. A figure that cannot
    // be restored is skipped with a log line; the result says whether it was restored, and `why`
    // (when given) says why not.
    bool loadprojectFigv2(tvn::h5::File &hf, const tvn::h5::Group &figgroup, QString *why = nullptr);
    // Figure files and figure folder files. They throw when a file cannot be opened and return
    // one line per figure that could not be restored.
    QStringList importTVNfigPaths(const QStringList &paths);
    QStringList importtvnfigfolderPath(const QString &path);
    void figcloseevent(const tvn::Dict &info, const QString &windowtitle);
    // Puts a chart in a sub-window of the workspace and files it as the Figure item `itemname` of
    // the current folder; closing the chart removes that item (and only that one). The chart is
    // owned by its sub-window from then on. `figDM` is "2D" or "3D".
    void adoptChart(tvn::shell::ChartWindow *chart, const QString &itemname,
                    const QString &figDM = QStringLiteral("2D"));

    // The console bridge: getpj, getfig, addtb, addsheet, addfig.
    tvn::shell::ConsoleTable loadtabletoip(const QString &text);
    tvn::plot::Figure *loadfigtoip(const QString &text);
    void addDataTablefromIpython(const tvn::SheetData &data, const std::optional<QString> &tablename = std::nullopt);
    void addDataSheetfromIpython(const tvn::SheetData &data, const std::optional<QString> &tablename = std::nullopt);
    void addfigfromipython(const QVariant &fig, const QVariant &figname = QVariant());
    void fileloadCallback(const tvn::io::LoadResult &result, tvn::shell::TreeSelection record);
    // Tells the user that the file at `path` was not read (or read in part), with `lines` saying
    // what was left out and why.
    void tellRefused(const QString &path, const QStringList &lines, bool partly);
    // Names the items of kinds this build cannot show that the readers kept since the last call.
    void tellUnshown();
    void readprojectOneFolder(const QString &folderArchive);
    void updateshowedwidgets(const tvn::shell::TreeSelection &newnode);
    static std::tuple<QString, QString, QString> widgetinfo(QMdiSubWindow *window);

public slots:
    void updatemem();
    void gcauto();
    void checksys();
    void updatewindowTitle();
    void updatesavestatus(bool unsaved = true);
    void projectupdate();
    void projectclear();
    // The name the folder got; see Projecttree::addfolderwithname.
    QString addloadfolder(const QString &foldername, bool replaceEmpty = false);
    QString addnewFolder();
    void deleteFolder();
    void updateItemsView();
    void deletedata(bool info = false);
    void deletecheckeddata();
    void deletealldata();
    void initLoadproject();
    void loadproject(const QVariant &fnload);
    void loadproject(bool fnload) { loadproject(fnload ? QVariant(true) : QVariant()); }
    void saveproject(bool checked = false);
    void _toChinese();
    void _toEnglish();
    void treeMenu(const QPoint &pos);
    void tabletreeMenu(const QPoint &pos);
    void allfileEntrance();
    void dragloadfilewntrance(const QStringList &filename);
    void loadfile(bool filename);
    void loadfilePath(const QString &filename);
    void importResult(bool fnload);
    void importResultPaths(const QStringList &paths);
    void alldatatableEntrance();
    void createNewTable();
    void tablecloseevent(const tvn::ItemAddress &info, const QString &windowtitle);
    void dropfitdata();
    void allentranceOfrawdatafig();
    void rawfigcloseevent(const tvn::ItemAddress &info, const QString &windowtitle);
    void transdatatotable(const tvn::ItemAddress &info, const std::shared_ptr<tvn::TvnTbModel> &data);

    // Results of the recording views and the toolboxes (workbench_viewer.cpp).
    void signalextracted(const QString &uuid, const std::shared_ptr<tvn::TvnTbModel> &result, const QString &folder);
    void manualanalysisresult(const std::shared_ptr<tvn::TvnTbModel> &result, const QString &uuid,
                              const tvn::Dict &info);
    void nanoporeanalysis(const tvn::Dict &signalinfo, const tvn::Dict &forminfo);
    void manualanalysisobjclose(const QString &winId);
    void genepsdfig(const tvn::Dict &info, const tvn::Dict &plotdata);
    void analyzeapply(const tvn::Dict &result);

    void exportResult();
    void exportFigure();
    void exporttablefolder();
    void exportFigureFolder();
    void exportDatafolder();
    void mergeresult();
    void mergedata();

    // The plot menus' chart entrances; entrances of tools this build does not have yet say so.
    void allchartlauncher();
    void freqchartlauncher();
    void all3dchartlauncher();
    void curvefitting();
    // Files an applied fit: a chart and a workbook for a chart source, a sheet for a sheet source.
    void curvefitapply(const tvn::shell::CurveFitApply &result);
    void clusterapply(const tvn::shell::ClusterResult &result);
    void cluster();
    void openmanualsignalanalysiswidgetV2();
    void viewfittedSignal();
    void importTVNfig(bool fnload);
    void importtvnfigfolder(bool fn);

protected:
    void closeEvent(QCloseEvent *event) override;

    // The project item shown in a sub-window and where it lives (an empty address and item when
    // the window shows none).
    std::pair<tvn::ItemAddress, tvn::ProjectItem> itemShownIn(const QMdiSubWindow *sub) const;

private:
    void retexts();
    // An untitled project without items: closing it loses nothing, so nothing is asked.
    bool untouched() const;
    void exportFolderFile(const char *caption, const char *suffix, const char *filter, const char *done,
                          const std::function<void(const QString &, const QString &)> &write);
    // Writes the checked items; a failure is shown and gives nullopt, else the number written.
    std::optional<int> runCheckedExport(const std::function<int()> &write);
    void selectTreeNode(const QString &folder, const QString &kind = QString());
    // The folder a result goes to: `folder` while it exists, else the current one (said once).
    QString resultFolder(const QString &folder);
    void storeResult(const std::shared_ptr<tvn::TvnTbModel> &result, const QString &name, const QString &folder,
                     const char *logText);
    // Shows a chart in a sub-window of `folder`'s Figure node and files it there.
    void dockChart(tvn::shell::ChartWindow *chart, const QString &folder);
    // A chart drawn from plot data, docked; "Unsupported Fig!" when its kind has no class.
    bool drawChart(const QString &figtype, tvn::Dict info, const tvn::Dict &plotdata, const QString &title);
    void openToolbox(const tvn::Dict &info, const tvn::Dict *signalinfo);
    void unsupportedFig();
    // The road of the three chart entrances: `table` "2D" or "3D", the source window's kind,
    // figDM, and whether the data request's failure is shown (the frequency chart's is not).
    void launchChart(const QString &table, const QString &sourceKind, const QString &figDM, bool showDataFailure,
                     bool needsWindow);
    void raiseItemWindow(QObject *form);

    void readFigureStore(tvn::h5::File &store, bool folder, QStringList &failures);
    // The figure imports of the menu and of drops: a file that cannot be opened gets a notice.
    void importFigureFile(const QStringList &paths, bool folder);
};
