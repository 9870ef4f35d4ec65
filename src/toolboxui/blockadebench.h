#pragma once
// The nanopore toolbox window. It composes its parts: the document controller (the recording, its
// events and fit, and the changes made by hand), the trace view on its plot, the result table,
// the job slot running the long jobs (extraction, cutting, exports, spectra) on the executor, the
// chart windows it opens and its console and assistant docks. The window holds the event list and
// the actions, sends each action to the part that does it and has the others follow.
//
// Jobs work on a snapshot of the document and patch it on the GUI thread when they end; while one
// runs, the actions that would change the document are disabled, so the window never edits what
// a job is about to replace.
#include <functional>
#include <memory>
#include <optional>

#include "base/dict.h"
#include "base/ordereddict.h"
#include "toolbox/analyses.h"
#include "toolbox/itemmodels.h"
#include "toolbox/runbatch.h"
#include "toolbox/signalmodel.h"
#include "toolboxui/benchframe.h"
#include "toolboxui/deletebuttondelegate.h"
#include "toolboxui/eventstats.h"
#include "toolboxui/jobslot.h"
#include "toolboxui/resulttable.h"
#include "toolboxui/toolboxdialoghooks.h"
#include "toolboxui/toolboxdocks.h"
#include "toolboxui/toolboxdocument.h"
#include "toolboxui/toolboxedits.h"
#include "toolboxui/toolboxfigures.h"
#include "toolboxui/toolboxfiles.h"
#include "toolboxui/tracepane.h"

class QCPGraph;

namespace tvn {
class Sheetgrid;
class TvnTbModel;
}  // namespace tvn
namespace tvn::widgets {
class UserDialogs;
}  // namespace tvn::widgets
namespace tvn::windowkinds {
class ToolboxWindow;
}  // namespace tvn::windowkinds
namespace tvn::plot {
class Figure;
}

namespace tvn::toolboxui {

class RaridovuVuzuRed : public RaridovuVuzuRedUi {
    Q_OBJECT
    // The parts come first: the names below refer into them.
    ToolboxDocument m_doc;
    TracePane m_pane;
    ResultTable m_table;
    JobSlot m_jobs;
    ToolboxFigures m_figures;
    ToolboxDocks m_docks;
    ToolboxFiles m_files;
    ToolboxEdits m_edits;
    bool m_closeAsked = false;  // a close whose questions were asked already (closeAsked)

public:
    explicit RaridovuVuzuRed(QWidget *parent = nullptr, Dict info = {});
    ~RaridovuVuzuRed() override;

    // Installs a document from a signal record: "rawdata" (samples), "fs", "filename", "unit",
    // "attrinfo", "signal" (a list of [start, stop] pairs). A bad record is refused with a
    // ValueError naming the entry, and the window keeps what it had.
    void initdata(const Dict &record);

    // ---- the document ----
    toolbox::SignalModel *document() const { return m_doc.signalmodel.get(); }
    std::span<const double> rawtime() const override { return m_doc.rawtime(); }
    std::span<const double> rawdata() const override { return m_doc.rawdata(); }
    double fs() const override { return m_doc.fs(); }
    double currentsigInittime() const { return m_doc.currentsigInittime(); }
    std::unique_ptr<toolbox::SignalModel> filtered_signals() const;
    Frame builtresult(std::int64_t index = 0) const { return m_doc.builtresult(index); }
    std::pair<Frame, std::shared_ptr<Frame>> getresultsheet(std::int64_t index = 0) const;
    std::optional<std::pair<double, double>> initlevel() const { return m_pane.initlevel(); }

    // ---- state other parts and tests read ----
    std::optional<Dict> &analysisparm = m_doc.analysisparm;
    toolbox::Eventgrid *&tbmodel = m_table.tbmodel;
    std::shared_ptr<toolbox::SignalModel> &signalmodel = m_doc.signalmodel;
    toolbox::FilterListModel *filterlistmodel = nullptr;
    DeleteButtonDelegate *filterdelegate = nullptr;
    toolbox::ManualListModel *datalistmodel = nullptr;
    QPointer<fastview::InfiniteLine> &baselinecurose = m_pane.baselinecurose, &levelcurose = m_pane.levelcurose;
    QPointer<toolbox::RunBatch> &pt1 = m_jobs.pt1;  // the job slot
    fastview::TraceCurve *&plotDataitem = m_pane.plotDataitem;
    QList<QCPGraph *> &scatteritems = m_pane.scatteritems;  // one graph per colour
    QPointer<QCPGraph> &fitplotitem = m_pane.fitplotitem;
    QList<QPointer<fastview::InfiniteLine>> &signaltimeline = m_pane.signaltimeline,
                                            &signalstepline = m_pane.signalstepline;
    OrderedDict<QString, BoundaryPoint> &temppoint = m_pane.temppoint;
    // The chart windows the toolbox keeps (spectra, statistics, histograms), by window title; a
    // window leaves when it closes, and those still open close with the toolbox.
    OrderedDict<QString, QPointer<QWidget>> &linecontainer = m_figures.linecontainer;
    // Modal questions of the chart windows the toolbox opens (close confirmation); the chart's
    // own message boxes when null.
    std::shared_ptr<tvn::widgets::UserDialogs> &chartDialogs = m_figures.chartDialogs;
    // Whether the document holds changes not yet saved to a model file.
    bool &modified = m_doc.modified;

    // ---- what the window reaches outside itself ----
    ToolboxDialogHooks hooks;
    toolbox::BatchServices services = toolbox::BatchServices::standard();
    // Where result workbooks go besides the applytable signal (the main window's receiver).
    std::function<void(const std::shared_ptr<TvnTbModel> &, const QString &, const Dict &)> resultSink;
    // Shows a plain figure (the recurrence plot) in a window of its own; the figure engine's
    // canvas by default. The toolbox does not keep it.
    std::function<QWidget *(const QString &title, std::shared_ptr<plot::Figure> figure)> &figureWindow =
        m_figures.figureWindow;
    // The console and assistant panels, made by the program for this window.
    std::function<std::optional<ToolboxConsole>(RaridovuVuzuRed &)> consoleFactory;
    std::function<std::optional<ToolboxAssistant>(RaridovuVuzuRed &)> assistantFactory;
    std::optional<ToolboxConsole> &ipythonqt = m_docks.ipythonqt;
    // Puts a dock's panel in its layout the first time; later calls toggle the dock.
    void placePanel(QWidget *panel, QLayout *layout, QDockWidget *dock, bool fresh)
    {
        m_docks.placePanel(panel, layout, dock, fresh);
    }
    std::optional<ToolboxAssistant> &gpttool = m_docks.gpttool;
    // The clock of result names (tests fix it).
    std::function<QTime()> &clock = m_table.clock;

    // The point a double click would pick in the event view (nearest sample within 10 pixels).
    std::optional<std::int64_t> pointAt(const QPointF &pixel) const;

public Q_SLOTS:
    // ---- views ----
    void signalviewupdate();
    void clearplot();
    void plotrawdata();
    void plotrawdatawithfitdata();
    void updateplot();
    void updatestatus();
    void updatefilterstatus(bool flag);

    // ---- extraction and jobs ----
    void alysisDialog();
    void extractionCallback(bool flag, const QString &msg) { m_jobs.report(flag, msg); }
    void batchfinshed();
    void breakbatch() { m_docks.stopRunning(); }
    void forbidbatchaction();
    void allowbatchaction();

    // ---- level and step lines ----
    void updatelevelline(tvn::fastview::InfiniteLine *ev) { m_pane.updatelevelline(ev); }
    void buildSigLine() { m_pane.buildSigLine(); }
    void updatetimesteps();
    void updatecurrentsteps();
    void updatefitdata();

    // ---- manual steps and events ----
    void pointdbclicked(std::int64_t index) { m_edits.addBoundaryPoint(index); }
    void generatesteps() { m_edits.stepsFromPoints(); }
    void autostep() {}
    void entrymanualsplit() { m_edits.toggleManualMode(); }
    void addsignal() { m_edits.addManualEvent(); }

    // ---- curation ----
    void querymarksignal() { m_edits.askFilter(); }
    void marksignal() { m_edits.markSelected(); }
    void unmarksignal() { m_edits.unmarkCurrent(); }
    void unmarksignalall() { m_edits.unmarkAll(); }
    void deletesignal() { m_edits.deleteCurrent(); }
    void resetsignal() { m_edits.resetCurrent(); }
    void resetallsignal() { m_edits.resetAll(); }
    void deleteallsignal() { m_edits.deleteAll(); }
    void exportmarkersignal() { m_files.exportMarked(); }

    // ---- files and results ----
    void savemodel() { m_files.save(); }
    void loadmodel() { m_files.load(); }
    void exportTableResult() { m_files.exportTableResult(); }
    void exportRawData() { m_files.exportRawData(); }
    void buildstaticsFigure();
    void exportRTstate() { m_files.exportStates(); }
    void allpointhist();

    // ---- spectra ----
    void stftallsignal();
    void signalPSD();
    void superletsanalysis();
    void rcplotallsignal();

    // ---- docks ----
    void startipythgon() { m_docks.startConsole(); }
    void startGPT() { m_docks.startAssistant(); }
    void getipyfile() { m_docks.askScriptFile(); }
    void runpythonscript() { m_docks.runScript(); }
    void run_code_from_gpt() { m_docks.runAssistantCode(); }
    void runscriptonThread() { m_docks.runScriptInBackground(); }
    void closeipython() { m_docks.closeConsole(); }
    void restartipython() {}

    // ---- result windows ----
    void deletefig(const tvn::Dict &, const QString &title) { m_figures.forget(title); }
    void denoise() {}

public:
    void tableapply(const Frame &data) { m_files.apply(data); }
    // The occupancy sheet of the marked stages; null outside the two fit modes that mark stages.
    // The caller decides where it goes.
    std::shared_ptr<Sheetgrid> createstaticssheet() const { return m_files.occupancy(); }
    // The power spectrum in a line chart, kept in linecontainer; false (with a message in the
    // status bar) when the chart could not be drawn.
    bool addcurvechart(const toolbox::PsdPlotData &datapool) { return m_figures.addcurvechart(datapool); }
    // A time-frequency chart of the event on display (the image over the event's raw samples);
    // not kept by the toolbox once shown.
    void addstftplot(const QString &, const toolbox::StftTriple &result) { m_figures.addstftplot(result); }
    // Asks whether unsaved changes may go (saving them first when the user says so); true when
    // the caller may go on.
    bool confirmDiscard() { return m_files.confirmDiscard(); }
    // The two halves of a close that others ask for: first every window's questions, then the
    // closes. mayClose asks what the close would ask (false: stay, a running job is then being
    // stopped); closeAsked closes without asking again.
    bool mayClose();
    void closeAsked();
    // The bar chart of marked-row counts, written to mkNum.tif in the work folder.
    // Both throw ValueError in a window that has no document.
    std::shared_ptr<plot::Figure> statistics() { return markedCountFigure(loadedModel(), workfolder); }
    // null outside the two fit modes that mark stages
    std::optional<Frame> staticsTable() const { return occupancyTable(loadedModel()); }
    void addlevelline(double baseline, double signalstep) { m_pane.addlevelline(baseline, signalstep); }
    std::vector<double> timeMapdata(double start, double stop) const;
    static std::vector<double> timeMapdata(const std::vector<double> &times, const NdArray &window, double start,
                                           double stop)
    {
        return ToolboxDocument::timeMapdata(times, window, start, stop);
    }
    std::pair<double, double> getmask() const;
    bool jobRunning() const { return m_jobs.running(); }
    // Runs one job of a new RunBatch in the slot; false (with a status message) while one runs.
    bool startBatch(const Dict &parm, void (toolbox::RunBatch::*operation)(), bool withReport)
    {
        return m_jobs.start(parm, operation, withReport);
    }
    // Before a file job starts: refused with a message when the folder's disk holds less than the
    // job will write, asked when it will write more than a gigabyte; true to go on.
    bool confirmWrite(const QString &kind, const Dict &parm) { return m_jobs.confirmWrite(kind, parm); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    JobHost jobHost();
    DockHost dockHost();
    FilesHost filesHost();
    EditsHost editsHost();
    void installDocument(std::shared_ptr<toolbox::SignalModel> model);
    void showNotice(const QString &title, const QString &text);
    void status(const QString &text, int ms);
    bool requireDocument();
    // The document; ValueError when the window has none.
    const toolbox::SignalModel &loadedModel() const;
    void setEditingEnabled(bool on);
    void showCurrentTable();
    void selectRow(int row);
    std::optional<Dict> askDialog(const ToolboxDialogHooks::RecordDialog &slot, const Dict &context);
    void spectral(const char *kind, const ToolboxDialogHooks::RecordDialog &dialog, void (toolbox::RunBatch::*op)());
    bool confirmStageRewrite();
};

// The window as the main window's controller sees it; owned by the toolbox window.
windowkinds::ToolboxWindow *toolboxWindow(RaridovuVuzuRed *window);

}  // namespace tvn::toolboxui
