#pragma once
// The window kinds: what every sub-window and tool window of the program implements, and what the
// main window asks of each. Window layers build on these alone; the main window opens them through
// the factories of WindowKinds that the program's wiring hands it.
#include <any>
#include <functional>
#include <memory>
#include <optional>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "base/dict.h"
#include "core/sheetgrid.h"
#include "core/workbook.h"
#include "data/framestack.h"
#include "data/tracestore.h"
#include "frame/frame.h"
#include "h5/hdf5.h"
#include "plot/figure.h"
#include "project/projectitem.h"

namespace tvn::sheet {
class SheetSteps;
}  // namespace tvn::sheet

namespace tvn::windowkinds {

// A row of a Plot-menu table: its action, the chart kind it draws and the data roles it takes
// ("s" one axes, "m" several).
struct PlotRow {
    QString action, figtype;
    QStringList datalabel;
    QString axesgrid;
};

// A sub-window of the controller: sheet windows, recording and camera views, charts. The window
// widget carries the sub-window protocol as properties: widgettype, rootitem, childitem.
class ItemWindow : public project::ItemView {
public:
    virtual QWidget *widget() = 0;
    QWidget *viewWidget() override { return widget(); }
    virtual void setinfo(const project::ItemAddress &info) = 0;
    void itemRenamed(const project::ItemAddress &address) override { setinfo(address); }
    // The data of a Plot-menu row drawn from this window (the chart kinds' data, in a std::any
    // the drawing reads); throws the window's message when it has none, as every window without
    // chart data does.
    virtual std::any plotData(const PlotRow &row);
    // Called with the item's address and the window title when the window closes.
    std::function<void(const project::ItemAddress &, const QString &)> closeSignal;
};

// The sheet window of a workbook.
class SheetWindow : public ItemWindow {
public:
    virtual void _initdataset(const std::shared_ptr<TvnTbModel> &workbook) = 0;
    // Reaches sheets of other workbooks by their source text ("folder,kind,workbook,sheet").
    std::function<std::shared_ptr<Sheetgrid>(const QString &)> getpj;
    // The project's folder, where the window proposes the files it writes.
    std::function<QString()> workfolder;
    // Adds the data as a new sheet through the window's undoable command.
    virtual void addsheetfromIPython(const SheetData &data) = 0;
    // What the sheet layer's commands are made on: the window's workbook with the window's undo
    // stack, which the window follows; null while the window holds no workbook (or for a window
    // without commands). A hand-over adds its result sheet through it.
    virtual sheet::SheetSteps *sheetSteps() { return nullptr; }
    // The window replaced the workbook's sheets.
    std::function<void(const project::ItemAddress &, const OrderedDict<QString, std::shared_ptr<Sheetgrid>> &)>
        resetdataSignal;
};

// The view of a recording.
class RecordingWindow : public ItemWindow {
public:
    virtual void setmodel(const std::shared_ptr<TvnSamData> &recording) = 0;
    // The view hands a table of its data to the project.
    std::function<void(const project::ItemAddress &, const std::shared_ptr<TvnTbModel> &)> transdatasignal;
    // The view's analysis results: an extraction's workbook (its name and folder), a spectrum's
    // plot data, a chart record ("name" and the rest, as analyzeapply reads it) and a hand-over
    // to the nanopore toolbox (the signal record and the view's address record).
    std::function<void(const QString &name, const std::shared_ptr<TvnTbModel> &, const QString &folder)> extrateSignal;
    std::function<void(const Dict &info, const Dict &plotdata)> psdsignal;
    std::function<void(const Dict &result)> sigVisualanalysis;
    std::function<void(const Dict &signalinfo, const Dict &forminfo)> manualSignal;
    // The view changed its recording in place (a range cut): the project shows the item's new size
    // and counts the change.
    std::function<void()> recordingChanged;
};

// The viewer of an extraction's events against its fitted trace (widgettype "SignalFigure").
class SignalViewWindow : public ItemWindow {
public:
    // Draws the overall preview.
    virtual void _initplot() = 0;
};

// A nanopore toolbox: a top-level window of its own, at most five at a time.
class ToolboxWindow {
public:
    virtual ~ToolboxWindow() = default;
    virtual QWidget *widget() = 0;
    // Loads a signal handed over by a recording view (its exports then go to the recording's
    // folder, where that is known).
    virtual void initdata(const Dict &signalinfo) = 0;
    // The folder the exports and batch files start in: the project's, given before initdata.
    virtual void setWorkfolder(const QString &folder) = 0;
    // A close that another window asks for comes in two halves, so that one Cancel among several
    // toolboxes leaves all of them open: mayClose asks the close's own questions (false: it stays),
    // closeAsked then closes without asking again.
    virtual bool mayClose() = 0;
    virtual void closeAsked() = 0;
    // The toolbox applies a result workbook: (workbook, its name, the toolbox's info record).
    std::function<void(const std::shared_ptr<TvnTbModel> &, const QString &, const Dict &)> applytable;
    // Sent once when it closes, with the text form of its window id.
    std::function<void(const QString &winId)> closesignal;
};

// The view of camera data (widgettype "SpeDataFigure").
class CameraWindow : public ItemWindow {
public:
    virtual void setmodel(const std::shared_ptr<FramestackData> &camera) = 0;
    std::function<void(const project::ItemAddress &, const std::shared_ptr<TvnTbModel> &)> transdatasignal;
};

// One chart element's data to fit.
struct FitSeries {
    QString xname, yname;
    std::vector<double> x, y;
};

// A chart window: the window of a Figure item (widgettype "figure"). Its info is the figure's
// information record (rootitem, childitem, itemname and the chart's own entries).
class ChartWindow : public project::FigureWindow {
    Dict m_ownTag, m_ownInfo;

public:
    // The chart's item record: "figtype" in tag, the item's entries in info. A window over a
    // figure document keeps them in the document, so the document alone saves what it shows.
    Dict &tag;
    Dict &info;
    ChartWindow() : tag(m_ownTag), info(m_ownInfo) {}
    ChartWindow(Dict &documentTag, Dict &documentInfo) : tag(documentTag), info(documentInfo) {}
    ChartWindow(const ChartWindow &) = delete;
    ChartWindow &operator=(const ChartWindow &) = delete;
    // Rebuilds the chart from its group of a figure store; throws on any failure.
    virtual void loadfig(h5::File &hf, const h5::Group &figgroup) = 0;
    // The chart's figure, which the console hands to the user's code.
    virtual plot::Figure *fig() = 0;
    plot::Figure *shownFigure() override { return fig(); }
    void setItemname(const QString &name) override { info.insert(QStringLiteral("itemname"), name); }
    // Called with the information record and the window title when the window closes.
    std::function<void(const Dict &, const QString &)> closeSignal;
    // The elements that offer their data to a curve fit, by axes and element; none by default.
    virtual OrderedDict<QString, FitSeries> getfittingdata() { return {}; }
};

// What the curve-fitting tool is opened on, and what its Apply hands back.
struct CurveFitRequest {
    std::shared_ptr<Sheetgrid> sheet;         // a sheet window's sheet in view, or
    OrderedDict<QString, FitSeries> figobjs;  // a chart's elements ("ax1_line0", ...)
    Dict info;                                // the source's record with "sheetname" or "figname"/"figtype"
    Dict tag;                                 // "widgettype" "Table" or "figure", "fitenabled"
};
struct CurveFitApply {
    QString datasource;  // "Table" or "Figure"
    Dict info;           // a copy of the tool's record
    QString report;      // the Markdown fitting report
    // "Figure": the plot data (data, then fitted curve) and the result workbook with its log.
    QList<TvnSeriers> plotX, plotY;
    std::shared_ptr<TvnTbModel> workbook;
    // "Table": the proposed sheet name and the result sheet.
    QString sheetname;
    std::shared_ptr<Sheetgrid> sheet;
};
// The tool window; it calls `applysignal` on each Apply, on the GUI thread.
class CurveFitTool {
public:
    virtual ~CurveFitTool() = default;
    virtual QWidget *widget() = 0;
    std::function<void(const CurveFitApply &)> applysignal;
};
using CurveFitFactory = std::function<CurveFitTool *(QWidget *parent, const CurveFitRequest &request)>;
// Adds a fitted sheet to a sheet window's workbook as one step of that window's undo stack, under
// the proposed name, and appends the report to the log; false when the window cannot.
using FitSheetAdder =
    std::function<bool(SheetWindow &window, const QString &name, const Sheetgrid &sheet, const QString &report)>;

// What the clustering tool is opened on (a sheet window's sheet in view and its record with
// "sheetname"), and what its Apply hands back: the record, the result sheet's name and the sheet.
struct ClusterResult {
    Dict info;
    QString name;
    std::shared_ptr<Sheetgrid> sheet;
};
class ClusterTool {
public:
    virtual ~ClusterTool() = default;
    virtual QWidget *widget() = 0;
    std::function<void(const ClusterResult &)> applysignal;
};
// Throws with a message the user can read when the sheet cannot be clustered.
using ClusterFactory =
    std::function<ClusterTool *(QWidget *parent, std::shared_ptr<Sheetgrid> sheet, const Dict &info)>;
// Adds a clustering result sheet to a sheet window's workbook as one undoable step of that window;
// false when the window cannot.
using ClusterSheetAdder = std::function<bool(SheetWindow &window, const QString &name, const Sheetgrid &sheet)>;

// The save record of the figure export dialog: fname, path, format, dpi, transparent, metadata;
// nullopt when the user cancels.
using FigureExportDialog = std::function<std::optional<Dict>(const QString &path)>;

// `chart` on success; else `failure` with the text to show, or neither when the chart could not
// even be built.
struct PlotDrawn {
    ChartWindow *chart = nullptr;
    std::optional<QString> failure;
};
// A Plot-menu chart, whose chart kinds live outside the shell: the row of an action in its table
// ("2D" or "3D"), and the chart built and drawn from the row and the data its source window gave
// (ItemWindow::plotData).
struct PlotEntrance {
    std::function<std::optional<PlotRow>(const QString &table, const QString &action)> row;
    std::function<PlotDrawn(const PlotRow &row, const Dict &info, const std::any &data)> draw;
};

// A stored figure read with no window: its content (which saves, exports and draws it) and the
// window over that same content, made when the figure is first shown.
struct StoredFigure {
    std::shared_ptr<project::FigureContent> content;
    std::function<ChartWindow *()> view;
};
// What is left of a stored figure once its group is read: its building, which touches no file, so
// a long one can run as a drawing job. Run once, on one thread, while nothing else reaches what it
// builds; it throws what the building throws.
using StoredFigureBuild = std::function<StoredFigure()>;
// Reads a figure group of a figure store (with the figure's item record) and returns its building;
// throws on damage.
using StoredFigureReader = std::function<StoredFigureBuild(const h5::Group &figgroup, const Dict &info)>;
// Runs the builds of stored figures being shown, whose stored arrays hold `values` values: as one
// drawing job under one progress dialog over `over` when they are large, else at once. `keep`
// holds what they build and is let go on the GUI thread once the job has stopped. False when the
// user cancelled: what they built is dropped then. The builds keep their own failures.
using StoredFigureBuilds =
    std::function<bool(std::size_t values, QWidget *over, std::shared_ptr<void> keep, std::function<void()> build)>;

// Where the controller gets its window kinds from; a kind that is not available is null.
struct WindowKinds {
    std::function<SheetWindow *(QWidget *parent)> sheet;
    std::function<RecordingWindow *(QWidget *parent)> recording;
    std::function<CameraWindow *(QWidget *parent)> camera;
    // The chart kinds by figure-type key; each makes an empty chart that loadfig then fills.
    QMap<QString, std::function<ChartWindow *()>> figattrsnew;
    // Kinds whose stored figures open with no window, the window made when first shown; other
    // kinds open a window at once.
    QMap<QString, StoredFigureReader> storedFigures;
    // Null: the builds run at once.
    StoredFigureBuilds buildStoredFigures;
    FigureExportDialog figureExport;
    CurveFitFactory curvefit;
    FitSheetAdder addFitSheet;
    ClusterFactory cluster;
    ClusterSheetAdder addClusterSheet;
    // A chart of a kind drawn from plot data ({"X": [...], "Y": [...]} and the like) with its
    // information record; null (or returning null) for a kind without a class.
    std::function<ChartWindow *(const QString &figtype, const Dict &info, const Dict &plotdata)> visual2D;
    std::function<ToolboxWindow *(const Dict &info)> toolbox;
    // The events viewer over a fit array and an event sheet; throws when the sheet cannot be shown.
    std::function<SignalViewWindow *(const FitArray &fitdata, const Sheetgrid &events)> signalview;
    // The reference-sheet chooser of the fitted-signal view: the chosen sheet, none when
    // cancelled (without one, the plain item list of the dialogs is asked).
    std::function<std::optional<QString>(QWidget *parent, const QStringList &sheets)> referenceSheet;
    PlotEntrance plot;
};

}  // namespace tvn::windowkinds
