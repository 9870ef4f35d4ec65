#pragma once
// The controller of one nanopore toolbox window: it holds the window's document (a SignalModel),
// draws the whole trace and the event on display, keeps the level and step lines and the event's
// stage table in step while the user drags them, enters events by hand, marks, filters and deletes
// them, saves and loads model files, hands result tables to the project and runs the long jobs
// (extraction, cutting, exports, spectra) through one job slot on the executor.
//
// Jobs work on a snapshot of the document and patch it on the GUI thread when they end; while one
// runs, the actions that would change the document are disabled, so the window never edits what
// a job is about to replace.
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>

#include "base/dict.h"
#include "base/ordereddict.h"
#include "toolbox/analyses.h"
#include "toolbox/itemmodels.h"
#include "toolbox/runbatch.h"
#include "toolbox/signalmodel.h"
#include "toolboxui/benchframe.h"
#include "toolboxui/deletebuttondelegate.h"
#include "toolboxui/toolboxdialoghooks.h"

class QAbstractButton;
class QCPGraph;
class QItemSelection;

namespace tvn {
class Sheetgrid;
class UserDialogs;
class TvnTbModel;
}  // namespace tvn
namespace tvn::shell {
class ToolboxWindow;
}  // namespace tvn::shell
namespace tvn::fastview {
class TraceCurve;
}
namespace tvn::plot {
class Figure;
}
namespace tvn::chart {
class ChartDialogs;
class Fig2DCore;
}  // namespace tvn::chart

namespace tvn::toolbox {

// The level of a stretch (its mean) and its noise (the spread of its turning points and last
// sample, population form). One sample gives (x, 0); an empty stretch NaN for both.
std::pair<double, double> findstep(std::span<const double> samples);

// One boundary point placed by a double click on the event view.
struct BoundaryPoint {
    double x = 0, y = 0;
    std::int64_t index = 0;  // in the event window
};

// Occupancy of the marked stages of one event.
struct OneSignalInfo {
    std::int64_t num_mksignal = 0;
    OrderedDict<std::int64_t, double> timeratio;  // stage row -> its share of the event time
    std::vector<double> starttimeratio;
    bool mkSigINstart = false, mkSigINend = false, bothstrtandend = false;
    double mkSigTimeSum = 0, unmkSigTimeSum = 0, mkSigTimeratio = 0;
};
OneSignalInfo getOneSignalInfo(const Frame &table);

// The console the console dock holds. The interpreter lives outside the toolbox, so the program
// makes it (with the window's eight data names bound to whatever document the window shows).
struct ToolboxConsole {
    QWidget *widget = nullptr;
    // Runs the script file with the working folder `wdir`; both reach the interpreter as texts,
    // never as code.
    std::function<void(const QString &path, const QString &wdir)> runfile;
    std::function<void(const QString &code)> runCode;
    std::function<void()> close;  // stops the console's kernel
    // The same two runs queued without waiting: `done` is called on the GUI thread once the
    // console has nothing left to run. Empty when the console cannot run in the background.
    std::function<void(const QString &path, const QString &wdir, std::function<void()> done)> runfileInBackground;
    std::function<void(const QString &code, std::function<void()> done)> runCodeInBackground;
    std::function<void()> stop;  // interrupts the code running now
};
// The assistant panel of the assistant dock; `runButton` sends its current code to the console.
struct ToolboxAssistant {
    QWidget *widget = nullptr;
    std::function<QString()> currentcode;
    QAbstractButton *runButton = nullptr;
};

class RaridovuVuzuRed : public RaridovuVuzuRedUi {
    Q_OBJECT
public:
    explicit RaridovuVuzuRed(QWidget *parent = nullptr, Dict info = {});
    ~RaridovuVuzuRed() override;

    // Installs a document from a signal record: "rawdata" (samples), "fs", "filename", "unit",
    // "attrinfo", "signal" (a list of [start, stop] pairs). A bad record is refused with a
    // ValueError naming the entry, and the window keeps what it had.
    void initdata(const Dict &record);

    // ---- the document ----
    SignalModel *document() const { return signalmodel.get(); }
    std::span<const double> rawtime() const override;
    std::span<const double> rawdata() const override;
    double fs() const override;
    double currentsigInittime() const;
    std::unique_ptr<SignalModel> filtered_signals() const;
    Frame builtresult(std::int64_t index = 0) const;
    std::pair<Frame, std::shared_ptr<Frame>> getresultsheet(std::int64_t index = 0) const;
    std::optional<std::pair<double, double>> initlevel() const;

    // ---- state other parts and tests read ----
    std::optional<Dict> analysisparm;
    Eventgrid *tbmodel = nullptr;
    std::shared_ptr<SignalModel> signalmodel;
    FilterListModel *filterlistmodel = nullptr;
    DeleteButtonDelegate *filterdelegate = nullptr;
    ManualListModel *datalistmodel = nullptr;
    QPointer<fastview::InfiniteLine> baselinecurose, levelcurose;
    QPointer<RunBatch> pt1;  // the job slot
    fastview::TraceCurve *plotDataitem = nullptr;
    QList<QCPGraph *> scatteritems;  // one graph per colour
    QPointer<QCPGraph> fitplotitem;
    QList<QPointer<fastview::InfiniteLine>> signaltimeline, signalstepline;
    OrderedDict<QString, BoundaryPoint> temppoint;
    // The chart windows the toolbox keeps (spectra, statistics, histograms), by window title; a
    // window leaves when it closes, and those still open close with the toolbox.
    OrderedDict<QString, QPointer<QWidget>> linecontainer;
    // Modal questions of the chart windows the toolbox opens (close confirmation); the chart's
    // own message boxes when null.
    std::shared_ptr<chart::ChartDialogs> chartDialogs;
    // Whether the document holds changes not yet saved to a model file.
    bool modified = false;

    // ---- what the window reaches outside itself ----
    ToolboxDialogHooks hooks;
    std::shared_ptr<tvn::UserDialogs> dialogs;
    // Notices ("Alert"/"Finished" and the like): opened without a nested event loop.
    std::function<void(const QString &title, const QString &text)> notice;
    BatchServices services = BatchServices::standard();
    // Where result workbooks go besides the applytable signal (the main window's receiver).
    std::function<void(const std::shared_ptr<TvnTbModel> &, const QString &, const Dict &)> resultSink;
    // Shows a plain figure (the recurrence plot) in a window of its own; the figure engine's
    // canvas by default. The toolbox does not keep it.
    std::function<QWidget *(const QString &title, std::shared_ptr<plot::Figure> figure)> figureWindow;
    std::function<std::optional<ToolboxConsole>(RaridovuVuzuRed &)> consoleFactory;
    std::function<std::optional<ToolboxAssistant>(RaridovuVuzuRed &)> assistantFactory;
    std::optional<ToolboxConsole> ipythonqt;
    // Puts a dock's panel in its layout the first time; later calls toggle the dock.
    void placePanel(QWidget *panel, QLayout *layout, QDockWidget *dock, bool fresh);
    std::optional<ToolboxAssistant> gpttool;
    // The clock of result names (tests fix it).
    std::function<QTime()> clock;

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
    void extractionCallback(bool flag, const QString &msg);
    void batchfinshed();
    void breakbatch();
    void forbidbatchaction();
    void allowbatchaction();

    // ---- level and step lines ----
    void updatelevelline(tvn::fastview::InfiniteLine *ev);
    void buildSigLine();
    void updatetimesteps();
    void updatecurrentsteps();
    void updatefitdata();

    // ---- manual steps and events ----
    void pointdbclicked(std::int64_t index);
    void generatesteps();
    void autostep() {}
    void entrymanualsplit();
    void addsignal();

    // ---- curation ----
    void querymarksignal();
    void marksignal();
    void unmarksignal();
    void unmarksignalall();
    void deletesignal();
    void resetsignal();
    void resetallsignal();
    void deleteallsignal();
    void exportmarkersignal();

    // ---- files and results ----
    void savemodel();
    void loadmodel();
    void exportTableResult();
    void exportRawData();
    void buildstaticsFigure();
    void exportRTstate();
    void allpointhist();

    // ---- spectra ----
    void stftallsignal();
    void signalPSD();
    void superletsanalysis();
    void rcplotallsignal();

    // ---- docks ----
    void startipythgon();
    void startGPT();
    void getipyfile();
    void runpythonscript();
    void run_code_from_gpt();
    void runscriptonThread();
    void closeipython();
    void restartipython() {}

    // ---- result windows ----
    void deletefig(const tvn::Dict &info, const QString &title);
    void denoise() {}

public:
    void tableapply(const Frame &data);
    // The occupancy sheet of the marked stages; null outside the two fit modes that mark stages.
    // The caller decides where it goes.
    std::shared_ptr<Sheetgrid> createstaticssheet() const;
    // The power spectrum in a line chart, kept in linecontainer; false (with a message in the
    // status bar) when the chart could not be drawn.
    bool addcurvechart(const PsdPlotData &datapool);
    // A time-frequency chart of the event on display (the image over the event's raw samples);
    // not kept by the toolbox once shown.
    void addstftplot(const QString &key, const StftTriple &result);
    // Asks whether unsaved changes may go (saving them first when the user says so); true when
    // the caller may go on.
    bool confirmDiscard();
    // The bar chart of marked-row counts, written to mkNum.tif in the work folder.
    std::shared_ptr<plot::Figure> statistics();
    std::optional<Frame> staticsTable() const;  // null outside the two fit modes that mark stages
    void addlevelline(double baseline, double signalstep);
    std::vector<double> timeMapdata(double start, double stop) const;
    static std::vector<double> timeMapdata(const std::vector<double> &times, const NdArray &window, double start,
                                           double stop);
    std::pair<double, double> getmask() const;
    bool jobRunning() const { return !pt1.isNull() || m_scriptRunning; }
    // Runs one job of a new RunBatch in the slot; false (with a status message) while one runs.
    bool startBatch(const Dict &parm, void (RunBatch::*operation)(), bool withReport);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installDocument(std::shared_ptr<SignalModel> model);
    void showNotice(const QString &title, const QString &text);
    void alert(const QString &text);
    bool requireDocument();
    void ensureOwnFit();
    void setEditingEnabled(bool on);
    void showCurrentTable();
    void selectRow(int row);
    void drawWholeTrace();
    QCPGraph *addScatter(const QColor &color);
    QCPGraph *addEventCurve(const QPen &pen, std::span<const double> x, std::span<const double> y);
    fastview::InfiniteLine *addStepLine(Qt::Orientation orientation, double value, const QString &name,
                                        const QString &label);
    void boundTimeLines();
    std::vector<double> windowTimes() const;
    std::vector<double> windowRaw() const;
    std::optional<Dict> askDialog(const ToolboxDialogHooks::RecordDialog &slot, const Dict &context);
    void showFigure(const QString &title, std::shared_ptr<plot::Figure> figure);
    // Titles and shows a chart as a window of its own (deleted when closed); `keep` records it in
    // linecontainer until it closes.
    chart::Fig2DCore *openChart(std::unique_ptr<chart::Fig2DCore> chart, const QString &title, bool keep);
    void timeFreqWindow(const QString &itemname, std::vector<std::vector<double>> image, std::array<double, 4> extent);
    // Runs console code as the window's job: batch actions off and Stop shown until it ends.
    bool startScriptJob(const std::function<void(std::function<void()>)> &start);
    void currentEventSpectral(const char *kind, const Dict &parm);
    void spectral(const char *kind, const ToolboxDialogHooks::RecordDialog &dialog, void (RunBatch::*op)());

    struct TraceStats {
        std::int64_t count = 0;
        double mean = 0, min = 0, max = 0;
        const void *buffer = nullptr;
    };
    TraceStats traceStats() const;
    mutable std::optional<TraceStats> m_stats;
    std::shared_ptr<SignalModel> m_jobModel;  // kept alive while its job runs
    std::vector<double> m_rawDoubles;         // the trace as doubles when stored otherwise
    bool m_closing = false;
    bool m_scriptRunning = false;
    int m_resultCounter = 0;
    QString m_lastResultName;
};

// The window as the main window's controller sees it; owned by the toolbox window.
shell::ToolboxWindow *toolboxWindow(RaridovuVuzuRed *window);

}  // namespace tvn::toolbox
