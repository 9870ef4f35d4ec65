// The toolbox window offscreen on synthetic documents: the form, installing a document, the
// status fields, the extraction run through the job slot, level lines, boundary points and step
// generation, step-line editing, manual events, curation, model files, result sheets and the
// occupancy figures.
#include <gtest/gtest.h>

#include <random>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <qcustomplot.h>

#include "base/errorboundary.h"
#include "chart/chartcore.h"
#include "chart/plotcharts.h"
#include "chartdoc/countbars.h"
#include "chartdoc/pointcloud.h"
#include "core/sheetgrid.h"
#include "core/workbook.h"
#include "fastview/tracecurve.h"
#include "fixtures.h"
#include "oracle.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/lines.h"
#include "privatehome.h"
#include "shell/workbench.h"
#include "toolbox/fittedtrace.h"
#include "toolbox/modelfile.h"
#include "toolbox/signalextraction.h"
#include "toolboxui/blockadebench.h"
#include "toolboxui/eventsummaryfig.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::widgets;
using namespace tvn::toolbox;
using namespace tvn::toolboxui;

namespace {

// Every axes of a drawn figure with its tick labels, axis labels and title inside the figure.
void expectLaidOutInside(plot::Figure &fig)
{
    // tightBbox is asked for at the figure's own dpi, so the limits are inches times dpi: at 100
    // dpi a 7.8 x 2.8 inch figure would allow 780 by 280. The half-unit slack on each side absorbs
    // rounding in the text extents, and a label cut off by more than that fails.
    const double dpi = fig.dpi(), w = fig.sizeInches().width() * dpi, h = fig.sizeInches().height() * dpi;
    for (plot::Axes *ax : fig.axes()) {
        const plot::Bbox b = ax->tightBbox(dpi, false);
        EXPECT_GE(b.xmin(), -0.5);
        EXPECT_GE(b.ymin(), -0.5);
        EXPECT_LE(b.xmax(), w + 0.5);
        EXPECT_LE(b.ymax(), h + 0.5);
    }
}

// File dialogs answer from a queue; an empty queue is a cancel. Questions answer from their own
// queue; an empty one lets changes go. Notices are kept as (title, text).
class ScriptedDialogs : public tvn::widgets::UserDialogs {
public:
    // saves and opens are consumed from the front, one entry per chooser, so an entry still in its
    // list afterwards proves that the chooser was not opened. questions works the other way: it is
    // a log of the texts asked, and it grows whether or not an answer was queued.
    QStringList saves, opens, questions;
    QList<int> answers;
    QList<std::pair<QString, QString>> notices;
    void notice(QWidget *, const Notice &n) override { notices.append({n.title, n.text}); }
    int question(QWidget *, const QString &, const QString &text, int) override
    {
        // The text is logged before the answer is chosen, so a test can count questions even when
        // it queued no answer and the Discard default applied. A test that forbids a second
        // question therefore has to look at this list, not at the outcome.
        questions << text;
        return answers.isEmpty() ? int(QMessageBox::Discard) : answers.takeFirst();
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return saves.isEmpty() ? QString() : saves.takeFirst();
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return opens.isEmpty() ? QString() : opens.takeFirst();
    }
};

// 100 everywhere, 60 on [600, 700): the event (500, 800) has the window [300, 1000) of
// 300 x 100, 100 x 60, 300 x 100.
NdArray stepTrace(std::int64_t n = 2000)
{
    // The step needs n of at least 700 to be complete; a shorter trace would simply lack part of
    // it. At the default rate of 10000 a sample lasts 0.1 ms, so 2000 samples are 200 ms and the
    // step runs from 60 ms to 70 ms.
    NdArray a = NdArray::allocate(DType::Float64, {n});
    auto s = a.mutableSpan<double>();
    for (std::int64_t i = 0; i < n; ++i)
        s[size_t(i)] = (i >= 600 && i < 700) ? 60.0 : 100.0;
    return a;
}

// The pairs are (start, stop) sample indexes into the trace, not times. The record carries two
// file names on purpose: the outer one is what the window title and result names are checked
// against, while the one inside attrinfo is a separate source name that one test replaces with a
// full path to steer the default output folder.
Dict record(NdArray samples, QVariantList pairs, double fs = 10000, const QString &filename = "trace_A")
{
    // The array travels inside a QVariant, and a caller may remove or replace keys of the returned
    // dictionary before handing it over. The tests for refused records and for the default output
    // folder rely on that.
    return {{"rawdata", QVariant::fromValue(samples)},
            {"fs", fs},
            {"filename", filename},
            {"unit", "pA"},
            {"attrinfo", Dict{{"filename", "src"}, {"comments", ""}, {"Range", QVariantList{0, 1}}}.toVariant()},
            {"signal", pairs}};
}

// The chart windows' close question, answered by the test.
class ScriptedChartDialogs : public UserDialogs {
public:
    // The reply stays the same until a test changes it, unlike the queue in ScriptedDialogs, and
    // asked counts the questions so that a test can tell a window that stayed open after a refusal
    // from one that never asked.
    bool answer = true;
    int asked = 0;
    int question(QWidget *, const QString &, const QString &, int) override
    {
        ++asked;
        return answer ? QMessageBox::Yes : QMessageBox::No;
    }
};

// The top-level chart windows titled from `prefix` on.
QList<chart::Fig2DCore *> chartWindows(const QString &prefix)
{
    // Windows are searched among the application's top-level widgets because some charts are not
    // recorded in the toolbox's own container. A chart that was closed but is still waiting for
    // its deferred deletion would be found too, so tests flush those deletions before they count
    // again.
    QList<chart::Fig2DCore *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = dynamic_cast<chart::Fig2DCore *>(w); c && c->windowTitle().startsWith(prefix))
            out << c;
    return out;
}

// One toolbox window with its outside connections replaced, so that no test opens a real chooser
// or message box through them. The member order matters: notices is a reference into the object
// dialogs points to, so dialogs has to be declared, and therefore constructed, before it.
struct Host {
    RaridovuVuzuRed w;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<ScriptedChartDialogs> charts = std::make_shared<ScriptedChartDialogs>();
    QList<std::pair<QString, QString>> &notices = dialogs->notices;
    // Results handed over by the window, in order, as the workbook and the name given with it. The
    // third argument of the sink is dropped in the constructor, so no test can check it from here.
    QList<std::pair<std::shared_ptr<TvnTbModel>, QString>> results;

    Host()
    {
        w.dialogs = dialogs;
        w.resultSink = [this](const std::shared_ptr<TvnTbModel> &b, const QString &n, const Dict &) {
            results.append({b, n});
        };
        // Returning no widget keeps plain figures from opening a window. A test that wants to
        // inspect such a figure installs its own function, which receives the figure before any
        // window would exist.
        w.figureWindow = [](const QString &, std::shared_ptr<plot::Figure>) -> QWidget * { return nullptr; };
        w.chartDialogs = charts;
    }
    SignalModel &doc() { return *w.signalmodel; }
    // Indexes count from the start of the shown event's window, not from the start of the trace.
    // For the event (500, 800) the window begins at sample 300, so a click on 299 means trace
    // sample 599. The order of the clicks is free: {399, 299} gives the same boundaries as {299,
    // 399}.
    void click(std::initializer_list<std::int64_t> indexes)
    {
        for (std::int64_t i : indexes)
            w.pointdbclicked(i);
    }
    bool waitIdle()
    {
        // qWaitFor keeps the event loop turning while it waits, which a plain sleep would not do,
        // so the end of a job can be delivered to the window. The result is false if the job still
        // runs after ten seconds, which is why callers wrap it in an assertion.
        return QTest::qWaitFor([&] { return !w.jobRunning(); }, 10000);
    }
};

// Builds what a detector run returns: one row per event, in the column order of resultColumns,
// with 1.0 in the columns nobody asks about. Both vectors are in milliseconds and must have the
// same length, since the other columns take their size from t0ms. ({10, 80}, {5, 8}) describes
// events at 10 to 15 ms and 80 to 88 ms.
Frame detectorTable(const std::vector<double> &t0ms, const std::vector<double> &dtms)
{
    std::vector<Column> cols;
    QVariantList names, labels;
    for (const QString &name : resultColumns()) {
        std::vector<double> v(t0ms.size(), 1.0);
        if (name == "InitialTime")
            v = t0ms;
        else if (name == "Time")
            v = dtms;
        else if (name == "stageCount")
            v.assign(t0ms.size(), 1.0);
        else if (name == "marker")
            v.assign(t0ms.size(), 0.0);
        cols.push_back(Column::fromDoubles(v));
        names << name;
    }
    // Rows are labelled 0, 1, 2 and so on, as 64-bit integers, so each label equals the row's
    // position.
    for (size_t i = 0; i < t0ms.size(); ++i)
        labels << qlonglong(i);
    return Frame(std::move(cols), names, Index::fromValues(labels));
}

// Reads one cell as a number by column name and row position. Tests hold the table through a
// shared pointer and call this again after an edit, which shows whether the window changed that
// same table in place.
double at(const Frame &t, const char *column, qsizetype row)
{
    return t.column(QString::fromLatin1(column)).number(row);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// the form and construction

TEST(ToolboxWindow, FormAndConstruction)
{
    Host x;
    RaridovuVuzuRed &w = x.w;
    EXPECT_EQ(w.objectName(), "nanoporeMain");
    EXPECT_TRUE(w.windowTitle().startsWith("Vazizude Toolbox ID:"));
    EXPECT_EQ(w.tableView->maximumHeight(), 250);
    EXPECT_EQ(w.tableView->minimumHeight(), 250);
    EXPECT_EQ(w.widget->maximumWidth(), 200);
    EXPECT_EQ(w.filterlistview->maximumHeight(), 250);
    // The label ends in a character outside ASCII. It is spelled as UTF-8 bytes and decoded
    // explicitly, so the comparison does not depend on the encoding the compiler assumes for the
    // source.
    EXPECT_EQ(w.label_5->text(), QString::fromUtf8("Filter\xef\xbc\x9a"));
    for (QLineEdit *e : {w.lineEdit_model, w.lineEdit_datasize, w.lineEdit_sigstatus, w.lineEdit_filtercount})
        EXPECT_TRUE(e->isReadOnly() && !e->hasFrame()) << e->objectName().toStdString();
    // This field is read-only like the four above but keeps its frame, so it is checked apart from
    // them.
    EXPECT_TRUE(w.lineEdit_ipcwd_2->isReadOnly() && w.lineEdit_ipcwd_2->hasFrame());
    for (QPushButton *b : {w.pbt_editermode, w.pbt_del, w.pbt_confirm, w.pbt_autofind, w.pbt_reset})
        EXPECT_EQ(b->maximumHeight(), 30);
    EXPECT_FALSE(w.pbt_autofind->isEnabled());
    EXPECT_EQ(w.dockWidget->windowTitle(), "IPYConsole");
    EXPECT_EQ(w.dockWidget_GPT->windowTitle(), "GPTCoder");
    // isVisibleTo asks whether the dock would be visible if the window were. The window is never
    // shown in this test, so isVisible would be false for the docks in any case and would prove
    // nothing.
    EXPECT_FALSE(w.dockWidget->isVisibleTo(&w));
    EXPECT_EQ(w.pbt_confirm->shortcut(), QKeySequence("Return"));
    EXPECT_EQ(w.pbt_del->shortcut(), QKeySequence("Del"));

    // Without a document every action answers or does nothing; none throws.
    for (QAction *a : w.actioncontainer.values())
        if (a->isEnabled())
            a->trigger();
    // The loop above triggers the enabled actions with an empty chooser queue, so anything that
    // asks for a file is cancelled. The window must come out of it still without a document, not
    // with an empty one made on the way.
    EXPECT_EQ(w.signalmodel, nullptr);
}

// ---------------------------------------------------------------------------------------------
// the document

// The status messages have no catalogue entries: under Chinese they read as in English.
TEST(ToolboxWindow, StatusMessagesStayEnglishUnderChinese)
{
    // The window is built before the translator is installed, so only the messages produced
    // between install and remove can be affected. Each message is copied out first and compared
    // after the removal, which keeps a failed check from leaving Chinese switched on for later
    // tests.
    Host x;
    QTranslator zh;
    // The catalogue has to load, or the test would pass without any translation being active.
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    x.w.plotrawdata();
    const QString zhText = x.w.statusbar->currentMessage();
    QCoreApplication::removeTranslator(&zh);
    EXPECT_EQ(zhText, "No document: load a model or hand a recording over first.");
    // an event not extracted yet
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    QCoreApplication::installTranslator(&zh);
    x.w.updateplot();
    const QString zhEvent = x.w.statusbar->currentMessage();
    QCoreApplication::removeTranslator(&zh);
    EXPECT_EQ(zhEvent, "signal0, unextracted");
}

TEST(ToolboxWindow, InitdataInstallsEventsStatusAndTitle)
{
    Host x;
    // 5000 samples at 10000 per second are 500 ms, which is the size text expected below. The
    // first event starts at 1200 and its window 200 samples earlier, at 1000, so the start time of
    // the shown event is 1000 / 10000 s, or 100 ms.
    x.w.initdata(
        record(stepTrace(5000), {QVariantList{1200, 1300}, QVariantList{2000, 2100}, QVariantList{3000, 3050}}));
    EXPECT_EQ(x.doc().datalist(), (QStringList{"signal0", "signal1", "signal2"}));
    for (int k = 0; k < 3; ++k) {
        const SignalArray e = x.doc().event(eventKey(k));
        // Fresh events are numbered by their position in the pair list, are unchecked, and have no
        // stage table yet. The missing table is what makes the status line say "unextracted" and
        // leaves the table view empty.
        EXPECT_EQ(e.name(), k);
        EXPECT_EQ(e.checked(), 0);
        EXPECT_FALSE(e.signal());
    }
    EXPECT_EQ(x.w.lineEdit_model->text(), "manual");
    EXPECT_EQ(x.w.lineEdit_datasize->text(), "500.00 ms");
    EXPECT_EQ(x.w.lineEdit_sigstatus->text(), "3");
    EXPECT_EQ(x.w.windowTitle(), "Vazizude Toolbox    trace_A");
    EXPECT_EQ(x.doc().currentindex(), QString("signal0"));
    EXPECT_DOUBLE_EQ(x.w.currentsigInittime(), 100.0);
    EXPECT_EQ(x.w.statusbar->currentMessage(), "signal0, unextracted");
    EXPECT_EQ(x.w.tbmodel->rowCount(), 0);
    // The fit is the samples themselves: it holds nothing of its own.
    EXPECT_EQ(x.doc().fitdata().heldBytes(x.doc().rawdata()), 0u);

    // A second record replaces the first document entirely. 20000 samples last 2 s, so the size
    // text changes its unit from ms to s, and with no events there is no current one, which is
    // reported as -1.
    x.w.initdata(record(stepTrace(20000), {}));
    EXPECT_EQ(x.w.lineEdit_datasize->text(), "2.00 s");
    EXPECT_EQ(x.w.lineEdit_sigstatus->text(), "0");
    EXPECT_EQ(x.w.currentsignalindex(), -1);
}

TEST(ToolboxWindow, ArrowKeysStepThroughTheListedEvents)
{
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}, QVariantList{1200, 1300}, QVariantList{1500, 1600}}));
    // Key events only take effect on a widget that is shown and can take focus, so the window is
    // exposed and the list focused before the first key. Down, Down, Up walks signal0, signal1,
    // signal2 and back to signal1.
    x.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&x.w));
    x.w.listView->setFocus();
    QTest::keyClick(x.w.listView, Qt::Key_Down);
    EXPECT_EQ(x.doc().currentindex(), QString("signal1"));
    EXPECT_EQ(x.w.statusbar->currentMessage(), "signal1, unextracted");
    QTest::keyClick(x.w.listView, Qt::Key_Down);
    QTest::keyClick(x.w.listView, Qt::Key_Up);
    EXPECT_EQ(x.doc().currentindex(), QString("signal1"));
    // The view follows: the event window's times bound the x axis.
    EXPECT_NEAR(x.w.pw->xAxis->range().lower, x.doc().timeAt(1000), 1e-9);
}

TEST(ToolboxWindow, BadRecordsAreRefusedAndTheDocumentStays)
{
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    // The raw pointer is kept only for comparison. Finding the same object after a refused record
    // shows that the old document was neither cleared nor swapped before the new one had passed
    // its checks.
    SignalModel *before = x.w.signalmodel.get();
    struct Case {
        const char *what;
        Dict rec;
    };
    Dict noFs = record(stepTrace(), {});
    noFs.remove("fs");
    // stepTrace allocates a new array on each call, so the NaN written here reaches no other case.
    // The bad sample lies at 1500, far from both ends, where a check of only the first or last
    // samples would miss it.
    NdArray withNan = stepTrace();
    withNan.mutableSpan<double>()[1500] = std::nan("");
    // Each case breaks one rule: a required key, finite samples, a positive rate, a stop inside
    // the 2000 samples, a stop after the start, and exactly two numbers in a pair. The text names
    // the case when a check fails.
    const Case cases[] = {
        {"missing key", noFs},
        {"a sample that is not a number", record(withNan, {})},
        {"zero rate", record(stepTrace(), {}, 0)},
        {"pair past the end", record(stepTrace(), {QVariantList{1900, 2100}})},
        {"stop before start", record(stepTrace(), {QVariantList{800, 500}})},
        {"not a pair", record(stepTrace(), {QVariantList{1}})},
    };
    for (const Case &c : cases) {
        EXPECT_ANY_THROW(x.w.initdata(c.rec)) << c.what;
        EXPECT_EQ(x.w.signalmodel.get(), before) << c.what;
    }
}

TEST(ToolboxWindow, FilterCounter)
{
    Host x;
    QVariantList pairs;
    // Event k covers samples 50k + 10 to 50k + 20, so the twentieth ends at 970, well inside the
    // trace.
    for (int k = 0; k < 20; ++k)
        pairs << QVariant(QVariantList{50 * k + 10, 50 * k + 20});
    x.w.initdata(record(stepTrace(), pairs));
    // 7 events get a table whose row passes the query.
    for (int k = 0; k < 7; ++k)
        x.doc().event(eventKey(k)).setSignal(tvn::testing::stageTable(k, {5}, 1, 1));
    // The seven tables each hold one row with Time 5, which passes the query; the thirteen events
    // without a table do not count as passing but stay in the total. 7 of 20 gives "7, 35.00%".
    x.w.filterlistmodel->addnewfilter("Time > 1");
    EXPECT_EQ(x.w.lineEdit_filtercount->text(), "7, 35.00%");
    // With false the counter shows "NaN" rather than a zero, so a reader can tell "not counted"
    // from "nothing passed".
    x.w.updatefilterstatus(false);
    EXPECT_EQ(x.w.lineEdit_filtercount->text(), "NaN");
}

// ---------------------------------------------------------------------------------------------
// the extraction run

TEST(ToolboxWindow, ExtractionRunLifecycle)
{
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    // The key spellings, such as stepThrehold, are the ones the window reads. Correcting the
    // spelling here would create a different key.
    Dict answer;
    answer.insert("model", "singleStepOriginal");
    answer.insert("stepThrehold", 75.0);
    QList<Dict> contexts;
    // The hook stands in for the parameter dialog. It logs the context it was given, so the number
    // of contexts equals the number of times the dialog would have opened, and an empty optional
    // means Cancel.
    x.w.hooks.extract = [&](QWidget *, const Dict &c) -> std::optional<Dict> {
        contexts << c;
        return answer;
    };
    const Frame table = detectorTable({10, 80}, {5, 8});
    // The fake extraction spins until this is set, which holds the job in its running state for as
    // long as the checks need. It is atomic because the job and the test read and write it at the
    // same time.
    std::atomic<bool> release{false};
    // The service stands in for the detectors. It has to run away from the test's own thread:
    // alysisDialog must return while the loop below still waits, since the flag is released only
    // afterwards. It reports 40 percent once and returns two events with a dense copy of the trace
    // as the fit.
    x.w.services.extract = [&](Dict &, const NdArray &raw, const std::function<void(int)> &report,
                               const std::atomic<bool> &) {
        report(40);
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return EngineOutput{table, SignalFit::ofCells(copyArray(raw)), {}};
    };
    x.w.alysisDialog();
    ASSERT_TRUE(x.w.jobRunning());
    EXPECT_TRUE(x.w.statusbar->stopbatch->isVisibleTo(&x.w));
    // The batch actions are locked while a job holds the single job slot, and saving the model is
    // locked as well, so that the document cannot be written out in the middle of a run.
    for (const QString &name : x.w.batchaction)
        EXPECT_FALSE(x.w.actioncontainer.at(name)->isEnabled()) << name.toStdString();
    EXPECT_FALSE(x.w.actioncontainer.at("actionsavemodel")->isEnabled());
    // A second start while the first runs is refused; the first goes on.
    x.w.alysisDialog();
    // One logged context means the second request was turned down before its dialog opened, not
    // after the user had filled it in.
    EXPECT_EQ(contexts.size(), 1);
    release = true;
    ASSERT_TRUE(x.waitIdle());
    EXPECT_FALSE(x.w.statusbar->stopbatch->isVisibleTo(&x.w));
    for (const QString &name : x.w.batchaction)
        EXPECT_TRUE(x.w.actioncontainer.at(name)->isEnabled());
    // The job has ended and its result is installed by now: the two rows of the table have become
    // two events, and the accepted record can be read back from the document as its fit
    // parameters.
    EXPECT_EQ(x.notices.last(), (std::pair<QString, QString>{"Alert", "Finished"}));
    EXPECT_EQ(x.w.lineEdit_model->text(), "singleStepOriginal");
    EXPECT_EQ(x.w.lineEdit_sigstatus->text(), "2");
    ASSERT_TRUE(x.doc().fitparm());
    EXPECT_EQ(x.doc().fitparm()->value("stepThrehold"), 75.0);
    // The dialog's record stays as it came: the job's additions are its own.
    EXPECT_FALSE(x.w.analysisparm->contains("data"));
    // The next opening gets the previous record back.
    x.w.hooks.extract = [&](QWidget *, const Dict &c) -> std::optional<Dict> {
        contexts << c;
        return std::nullopt;
    };
    x.w.alysisDialog();
    // The accepted record returns under "tempparm", so the dialog can open with the last settings.
    // Cancelling leaves no record in analysisparm and starts no job.
    EXPECT_EQ(contexts.last().value("tempparm").value<Dict>().value("model"), "singleStepOriginal");
    EXPECT_FALSE(x.w.analysisparm);
    EXPECT_FALSE(x.w.jobRunning());
}

// A run over a baseline-subtracted trace ends with "Finished" and what its end tells: the
// events' baselines lie within their noise of zero. The threshold the window offers is off that
// noise, between the baseline and the blockades.
TEST(ToolboxWindow, ExtractionOverASubtractedTraceSaysWhatItsRatiosMean)
{
    Host x;
    // 6000 samples at 100000 per second are 60 ms. The baseline is zero with noise of deviation 1,
    // and the two blockades at -60 last 3 ms and 2 ms. The seed is fixed so that a run can be
    // repeated.
    NdArray a = NdArray::allocate(DType::Float64, {6000});
    auto s = a.mutableSpan<double>();
    std::mt19937_64 rng(3);
    std::normal_distribution<double> noise(0, 1);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = (i >= 2000 && i < 2300) || (i >= 4000 && i < 4200) ? -60 + noise(rng) : noise(rng);
    x.w.initdata(record(a, {}, 100000));
    // The level lines exist only after the raw trace has been plotted, and the extraction dialog
    // takes its starting levels from them. Without this step the list read in the hook would not
    // hold two values and nothing would be offered.
    x.w.actioncontainer.at("actionplotrawdata")->trigger();  // the trace with its level lines
    std::optional<std::pair<double, double>> offered;
    // The hook takes the offered pair, baseline first and threshold second, and runs the
    // extraction with that very threshold. The test therefore covers the usefulness of the offer
    // as well as its value: a poor threshold would not find the two blockades.
    x.w.hooks.extract = [&](QWidget *, const Dict &c) -> std::optional<Dict> {
        const QVariantList levels = c.value("initlevel").toList();
        if (levels.size() == 2)
            offered = std::pair{levels[0].toDouble(), levels[1].toDouble()};
        Dict r = defaultExtractionRecord("faradayStep");
        Dict prepare = r.value("prepareParm").value<Dict>();
        // Both prefilters are switched off so that the detector sees the samples as they were
        // made. The nested dictionary is a copy and has to be put back into the record for the
        // change to count.
        prepare["waveletChecked"] = false;
        prepare["savgolfilterchecked"] = false;
        r["prepareParm"] = QVariant::fromValue(prepare);
        r["stepThrehold"] = offered ? offered->second : 0.0;
        r["fluctuation"] = 10.0;
        return r;
    };
    x.w.alysisDialog();
    ASSERT_TRUE(x.waitIdle());
    ASSERT_TRUE(offered);
    // The two bounds put the threshold more than 10 below the offered baseline and above -50. That
    // leaves about ten noise deviations of room on either side, as the blockades sit at -60.
    EXPECT_LT(offered->second, offered->first - 10) << "off the baseline's noise";
    EXPECT_GT(offered->second, -50.0) << "above the blockades";
    EXPECT_EQ(x.w.lineEdit_sigstatus->text(), "2");
    ASSERT_FALSE(x.notices.isEmpty());
    EXPECT_EQ(x.notices.last().first, "Alert");
    // The ratios divide by the baseline, and here it is close to zero, so a tiny shift in it
    // changes them wildly. The run still succeeds and keeps the columns; the second line of the
    // notice is how the user learns of it.
    EXPECT_EQ(x.notices.last().second,
              "Finished\n2 events have a baseline within its own noise of zero: their I_I0 and DeltaI_I0 are kept "
              "but mean little.");
}

TEST(ToolboxWindow, ExtractionRefusalsAndFailures)
{
    Host x;
    // No document: no dialog.
    int asked = 0;
    // The hook captures this dictionary by reference, so each later change to it decides what the
    // next opening of the dialog returns.
    Dict answer;
    x.w.hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> {
        ++asked;
        return answer;
    };
    x.w.alysisDialog();
    EXPECT_EQ(asked, 0);

    x.w.initdata(record(stepTrace(), {}));
    // IDMS works on events that already exist, and this document has none. The refusal comes after
    // the dialog, since the model is only known then, but before the job slot is taken: nothing
    // runs and the progress bar stays hidden.
    answer.insert("model", "IDMS");
    x.w.alysisDialog();
    EXPECT_EQ(x.notices.last(), (std::pair<QString, QString>{"Alert", "Before IDMS, need run cutsignal first!"}));
    EXPECT_FALSE(x.w.jobRunning());
    EXPECT_FALSE(x.w.statusbar->progressbar->isVisibleTo(&x.w));

    answer["model"] = "singleStepOriginal";
    // An exception thrown in the job must not escape into the event loop. It arrives as a notice
    // that contains the original message, the actions become usable again, and the document does
    // not take over the parameters of the failed run.
    x.w.services.extract = [](Dict &, const NdArray &, const std::function<void(int)> &,
                              const std::atomic<bool> &) -> EngineOutput { throw ValueError("no baseline found"); };
    x.w.alysisDialog();
    ASSERT_TRUE(x.waitIdle());
    EXPECT_EQ(x.notices.last().first, "Alert");
    EXPECT_TRUE(x.notices.last().second.contains("no baseline found"));
    EXPECT_TRUE(x.w.actioncontainer.at("actionSigExtraction")->isEnabled());
    EXPECT_FALSE(x.doc().fitparm());
}

TEST(ToolboxWindow, ClosingDuringAJobWaitsForIt)
{
    Host x;
    x.w.initdata(record(stepTrace(), {}));
    std::atomic<bool> started{false};
    // The fake cut sleeps 200 ms, long enough for the close below to arrive while the job still
    // runs. The flag it sets proves that the job really ran rather than being dropped by the
    // close.
    x.w.services.cut = [&](const NdArray &, const Dict &, std::int64_t) {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return std::vector<std::pair<std::int64_t, std::int64_t>>{{10, 20}};
    };
    const Dict answer = defaultExtractionRecord("cutsignal");
    x.w.hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> { return answer; };
    // The window is a member of the Host on the stack. Letting a close delete it would destroy it
    // a second time when the Host goes out of scope.
    x.w.setAttribute(Qt::WA_DeleteOnClose, false);
    x.w.show();
    x.w.alysisDialog();
    ASSERT_TRUE(x.w.jobRunning());
    QSignalSpy closed(&x.w, &RaridovuVuzuRedUi::closesignal);
    // The close is put off, not refused for good: the window stays visible and silent now, and the
    // later checks expect it to close by itself once the job has ended, without a second request.
    x.w.close();
    EXPECT_TRUE(x.w.isVisible());
    EXPECT_EQ(closed.size(), 0);
    ASSERT_TRUE(x.waitIdle());
    EXPECT_TRUE(started);
    // A short turn of the event loop lets the postponed close take place. Exactly one closesignal
    // is expected, so the first attempt must not have sent one as well.
    QTest::qWait(10);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_FALSE(x.w.isVisible());
}

// ---------------------------------------------------------------------------------------------
// level lines

TEST(ToolboxWindow, LevelLinesFollowTheTraceMean)
{
    Host x;
    NdArray a = NdArray::allocate(DType::Float64, {1000});
    auto s = a.mutableSpan<double>();
    for (size_t i = 0; i < 1000; ++i)
        s[i] = i % 2 ? -60.0 : -120.0;  // mean -90, min -120, max -60
    // Half the samples are -60 and half -120, so the mean is -90. The baseline line starts at the
    // mean, the threshold at the maximum of -60, and the lines may be dragged only between the
    // smallest and largest sample.
    x.w.initdata(record(a, {}));
    x.w.plotrawdata();
    ASSERT_TRUE(x.w.baselinecurose && x.w.levelcurose);
    EXPECT_DOUBLE_EQ(x.w.baselinecurose->value(), -90);
    EXPECT_DOUBLE_EQ(x.w.levelcurose->value(), -60);
    EXPECT_EQ(x.w.baselinecurose->labelText(), "baseline -90.00pA");
    EXPECT_EQ(x.w.levelcurose->labelText(), "threshold -60.00pA");
    EXPECT_EQ(x.w.baselinecurose->bounds(), (std::pair<double, double>{-120, -60}));
    // Moving one line rewrites its own label alone, rounded to two decimals, so -85.317 reads
    // -85.32. A moved label has a space before the unit and an untouched one has none; both
    // spellings are fixed by the checks.
    x.w.baselinecurose->setValue(-85.317);
    EXPECT_EQ(x.w.baselinecurose->labelText(), "baseline -85.32 pA");
    EXPECT_EQ(x.w.levelcurose->labelText(), "threshold -60.00pA");
    EXPECT_EQ(x.w.workmodel, "rawdatamode");
    EXPECT_TRUE(x.w.initlevel());
    x.w.plotrawdatawithfitdata();
    // The level lines belong to the raw view. Once the fit is shown, no starting levels are
    // offered, so stale positions cannot reach the extraction dialog.
    EXPECT_FALSE(x.w.initlevel());
}

// The level labels of the raw trace stand on a dark box, as the recording view's: bare, their
// goldenrod text was lost over a dense trace's blue.
TEST(ToolboxWindow, LevelLabelsReadOverADenseTrace)
{
    Host x;
    // 200000 samples across a view 500 pixels wide put some 400 samples or more in each pixel
    // column, so the trace is drawn as an almost solid block behind the labels. That is the worst
    // case for reading them.
    NdArray a = NdArray::allocate(DType::Float64, {200000});
    auto s = a.mutableSpan<double>();
    std::uint64_t state = 7;
    for (double &v : s) {
        // A linear congruential step gives the same trace on every platform. Dropping 11 of 64
        // bits leaves 53, and dividing by 2 to the power 53 gives a number in [0, 1), so the
        // samples lie above -180 and up to 0.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        v = -180.0 * double(state >> 11) / double(1ULL << 53);
    }
    x.w.initdata(record(a, {}));
    x.w.plotrawdata();
    ASSERT_TRUE(x.w.baselinecurose && x.w.levelcurose);
    x.w.pw->resize(500, 300);
    x.w.pw->replot();
    // The scale of 1.0 makes one image pixel equal one widget unit, so the label rectangle can be
    // used on the image directly. The fixed pixel format makes the colour comparison independent
    // of the platform's own.
    const QImage img = x.w.pw->toPixmap(500, 300, 1.0).toImage().convertToFormat(QImage::Format_RGB32);
    const QColor trace(0x1f, 0x77, 0xb4), text(0xDA, 0xA5, 0x20);
    // Compares channel by channel: a pixel counts as near a colour only if red, green and blue
    // each differ by no more than the given amount.
    const auto near = [](QRgb p, const QColor &c, int by) {
        return std::abs(qRed(p) - c.red()) <= by && std::abs(qGreen(p) - c.green()) <= by &&
               std::abs(qBlue(p) - c.blue()) <= by;
    };
    for (fastview::InfiniteLine *line : {x.w.baselinecurose, x.w.levelcurose}) {
        SCOPED_TRACE(line->name().toStdString());
        // Clipping to the image keeps the pixel reads below inside it even if a label reaches past
        // the edge. The loops also leave out the outermost row and column of the box, where its
        // border blends with the trace.
        const QRect box = line->labelRect().toAlignedRect() & img.rect();
        ASSERT_FALSE(box.isEmpty());
        int traced = 0, inked = 0, behind = 0;
        double light = 0;
        for (int y = box.top() + 1; y < box.bottom(); ++y)
            for (int px = box.left() + 1; px < box.right(); ++px) {
                const QRgb p = img.pixel(px, y);
                // Pixels fall into three groups. Within 24 of the text colour is ink, and farther
                // than 90 away is background. Those between are the smoothed edges of letters and
                // count as neither, or they would brighten the average of the ground. The trace
                // colour is searched separately with its own tolerance.
                traced += near(p, trace, 40);
                if (near(p, text, 24)) {
                    ++inked;
                } else if (!near(p, text, 90)) {
                    light += qGray(p);
                    ++behind;
                }
            }
        EXPECT_GT(inked, 0) << "the text keeps its goldenrod";
        EXPECT_EQ(traced, 0) << "no trace shows among the letters";
        ASSERT_GT(behind, 0);
        EXPECT_LT(light / behind, 60) << "the text stands on a dark ground";
    }
}

// The whole-trace view of the window's plot as pixels, over [x0, x1] seconds (the whole trace
// when x0 > x1).
QImage drawnView(RaridovuVuzuRed &w, double x0 = 1, double x1 = 0)
{
    // The size is fixed so that two images can be compared pixel for pixel. The default arguments,
    // 1 and 0, skip setRange, and the plot is then drawn with whatever range it has. A whole-trace
    // image must therefore be taken right after the view was built, before any zoomed one.
    w.pw->resize(500, 300);
    if (x0 <= x1)
        w.pw->xAxis->setRange(x0, x1);
    w.pw->replot();
    return w.pw->toPixmap(500, 300).toImage().convertToFormat(QImage::Format_RGB32);
}

// The fit curves over the whole trace (every trace curve but the trace's own).
QList<fastview::TraceCurve *> fitCurves(RaridovuVuzuRed &w)
{
    QList<fastview::TraceCurve *> out;
    // Curves come back in the order the plot holds them. The test of the detectors' views depends
    // on this, as it matches the curve at position k with fit column k.
    for (int i = 0; i < w.pw->plottableCount(); ++i)
        if (auto *c = qobject_cast<fastview::TraceCurve *>(w.pw->plottable(i)); c && c != w.plotDataitem)
            out << c;
    return out;
}

// A background made when read: half the trace's samples, plus 50.
class HalvedTrace : public FitBackground {
public:
    // Takes its own handle on the trace and makes values only when they are asked for. A sample of
    // 60 reads as 0.5 * 60 + 50 = 80, while 100 stays 100. The caller must keep from + count
    // within rows(), as read does no check of its own.
    explicit HalvedTrace(NdArray trace) : m_trace(std::move(trace)) {}
    qsizetype rows() const override { return qsizetype(m_trace.size()); }
    void read(qsizetype from, qsizetype count, double *out) const override
    {
        for (qsizetype i = 0; i < count; ++i)
            out[i] = 0.5 * m_trace.value(from + i) + 50;
    }
    // Zero means the background claims no storage beyond the trace, so the fit's size in the test
    // below counts only its levels, curves and written stretches.
    qint64 heldBytes() const override { return 0; }
    std::shared_ptr<const FitBackground> over(const FitArray::Samples &) const override
    {
        // The new samples are ignored and the copy goes on reading the trace it was built with.
        // That is enough here, because the document under test keeps the same trace throughout.
        return std::make_shared<const HalvedTrace>(m_trace);
    }

private:
    NdArray m_trace;
};

// A fit kept as levels, curves and written stretches over a background is drawn from its pieces:
// the document's fit keeps its form and bytes, and the view shows the pixels a dense copy of the
// same values shows, over the whole trace and zoomed in to a few samples per pixel.
TEST(ToolboxWindow, DrawnFitKeepsItsFormAndDrawsTheDenseCopysPixels)
{
    const std::int64_t n = 20000;
    // A straight ramp with 3.0 added on every seventh sample. The spikes give nearby samples
    // different minima and maxima, so an overview that lost the extremes of a pixel column would
    // draw different pixels than the dense copy.
    auto curve = [](std::int64_t len, double from, double to) {
        auto v = std::vector<double>(std::size_t(len));
        for (std::int64_t i = 0; i < len; ++i)
            v[std::size_t(i)] = from + (to - from) * double(i) / double(len) + (i % 7 == 3 ? 3.0 : 0.0);
        return v;
    };
    // levels and curves (one long enough to keep an overview of its own) over a background
    auto layered = [&](FitLayer::Background background, const NdArray &trace,
                       std::shared_ptr<const std::vector<double>> held = {},
                       std::shared_ptr<const FitBackground> computed = {}) {
        // The pieces are written in rising order and do not overlap: 600 to 700, 3000 to 3200,
        // 9000 to 15000, and the single sample 16000. The value 97.5 is what the constant
        // background shows between them; the other backgrounds take their values elsewhere.
        FitLayerWriter lw(n, background, 97.5, held, computed);
        lw.fill(600, 700, 60);
        lw.put(3000, curve(200, 100, 40));
        lw.put(9000, curve(6000, 80, 20));
        lw.fill(16000, 16001, -20);  // one sample far below
        std::vector<FitLayer> layers{lw.finish()};
        // The samples are viewed as doubles, so this helper is only used with the Float64 trace.
        // The float32 case below builds its fit with ofTrace instead.
        const std::span<const double> input = trace.span<double>();
        return SignalFit::ofFitted(FittedTrace(std::size_t(n), std::move(layers), input), 1, trace);
    };
    auto wavy = [&](DType type) {
        NdArray a = NdArray::allocate(type, {n});
        auto v = std::vector<double>(std::size_t(n));
        // A sine with a spike of 30 on every thousandth sample. The spikes are single samples, so
        // they vanish from a coarse view unless the drawing keeps the extremes of each pixel
        // column.
        for (std::int64_t i = 0; i < n; ++i)
            v[std::size_t(i)] = 100 + 5 * std::sin(double(i) * 0.37) + (i % 1000 == 0 ? 30 : 0);
        writeSamples(a, 0, v);
        return a;
    };
    const NdArray trace64 = wavy(DType::Float64);
    const NdArray trace32 = wavy(DType::Float32);
    auto heldValues = std::make_shared<std::vector<double>>(curve(n, 120, 90));
    struct Case {
        const char *name;
        NdArray trace;
        std::function<SignalFit(const NdArray &)> make;
    };
    // The cases cover each source a piece can be read from and the places where pieces meet. In
    // the float32 case the written value is 1/3, which differs between float and double, so
    // rounding it to the trace's type would show. The written stretch from 3100 to 3400 replaces
    // the end of the curve at 3200 and runs on over the background.
    const Case cases[] = {
        {"the trace with written stretches", trace64,
         [](const NdArray &t) {
             SignalFit f = SignalFit::ofTrace(t);
             f.write(600, std::vector<double>(100, 60.5));
             f.write(650, std::vector<double>(10, 200.0));  // a later write inside an earlier one
             return f;
         }},
        {"a float32 trace with a written stretch", trace32,
         [](const NdArray &t) {
             SignalFit f = SignalFit::ofTrace(t);
             f.write(12000, std::vector<double>(5000, 1.0 / 3.0));
             return f;
         }},
        {"levels and curves over the trace", trace64,
         [&](const NdArray &t) {
             SignalFit f = layered(FitLayer::Background::Trace, t);
             f.write(3100, std::vector<double>(300, 150.0));  // across a curve's end
             return f;
         }},
        {"levels and curves over a constant", trace64,
         [&](const NdArray &t) { return layered(FitLayer::Background::Constant, t); }},
        {"levels and curves over a held trace", trace64,
         [&](const NdArray &t) { return layered(FitLayer::Background::Held, t, heldValues); }},
        {"levels and curves over a computed trace", trace64,
         [&](const NdArray &t) {
             return layered(FitLayer::Background::Computed, t, {}, std::make_shared<const HalvedTrace>(t));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Host x;
        x.w.initdata(record(c.trace, {}));
        // This mode lays a single fit curve over the whole trace, which the count below relies on.
        x.doc().setFitmode("singleStepOriginal");
        // The fit is made from the trace the document holds, not from the test's own copy, so the
        // shared storage and the held bytes are measured against the right samples.
        const SignalFit fit = c.make(x.doc().rawdata());
        x.doc().setFitdata(fit);
        const std::size_t bytes = fit.heldBytes(x.doc().rawdata());
        x.w.plotrawdatawithfitdata();
        ASSERT_EQ(fitCurves(x.w).size(), 1);
        // isReader tells that the curve pulls its samples from the fit on demand. The dense copy
        // further down must give the opposite answer, or the images would compare one way of
        // drawing with itself.
        EXPECT_TRUE(fitCurves(x.w)[0]->samples().isReader());
        // At 10000 samples per second the views cover samples 2500 to 4500, 2990 to 3210 and 3095
        // to 3105: about four samples per pixel, then less than one, then ten samples in all. They
        // are aimed at the curve's ends at 3000 and 3200 and the written stretch that starts at
        // 3100.
        const QImage whole = drawnView(x.w), columns = drawnView(x.w, 0.25, 0.45),
                     zoomed = drawnView(x.w, 0.299, 0.321), close = drawnView(x.w, 0.3095, 0.3105);
        // the document's fit is the one it was, no dense copy beside it
        EXPECT_TRUE(x.doc().fitdata().sharesStorageWith(fit));
        EXPECT_FALSE(x.doc().fitdata().isCells());
        EXPECT_EQ(x.doc().fitdata().heldBytes(x.doc().rawdata()), bytes);

        // The same values as one dense array are the reference. The images must be exactly equal,
        // with no tolerance, and they are taken in the same order as before, the whole view first.
        x.doc().setFitdata(SignalFit::ofCells(fit.toArray()));
        x.w.plotrawdatawithfitdata();
        ASSERT_FALSE(fitCurves(x.w)[0]->samples().isReader());
        EXPECT_TRUE(drawnView(x.w) == whole);
        EXPECT_TRUE(drawnView(x.w, 0.25, 0.45) == columns);
        EXPECT_TRUE(drawnView(x.w, 0.299, 0.321) == zoomed);
        EXPECT_TRUE(drawnView(x.w, 0.3095, 0.3105) == close);
    }
}

// After a detector's run the whole-trace view lays the fit columns of that mode over the trace
// (the two-state fit's idealised levels as a second, dotted curve) and the event view draws the
// event's fit curves; the document's fit stays compact.
TEST(ToolboxWindow, EachDetectorsFitIsDrawnAsItsModeWants)
{
    // three blockades with the edges of a low-passed step, 10 kHz
    std::vector<double> v(12000);
    // Samples are filtered one after another, so the level is carried across the loop. Each step
    // covers 1 - exp(-0.5), about 39 percent, of the remaining distance: entering a blockade from
    // 100 gives about 80.3, then 68.4, and so crosses the threshold of 75 at the second sample.
    double level = 100;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const bool in = (i >= 2000 && i < 2600) || (i >= 5000 && i < 5400) || (i >= 8000 && i < 8900);
        level += ((in ? 50.0 : 100.0) - level) * (1 - std::exp(-0.5));
        v[i] = level + 0.2 * std::sin(double(i) * 1.7);
    }
    NdArray trace = NdArray::allocate(DType::Float64, {std::int64_t(v.size())});
    writeSamples(trace, 0, v);
    struct Case {
        const char *model;
        int wholeCurves, eventCurves;
    };
    // For each model, the number of curves over the whole trace and in the event view. They need
    // not agree: multistepKmeans draws a curve over the whole trace but none over the event, where
    // the points are coloured instead, and multistepsadept draws none in either.
    const Case cases[] = {
        {"singleStepOriginal", 1, 1}, {"singleStepReduced", 1, 1}, {"singleStepAdept2", 2, 2}, {"multistepstvn", 1, 1},
        {"multistepsadept", 0, 0},    {"faradayStep", 1, 1},       {"multistepKmeans", 1, 0},  {"extremejump", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        Host x;
        x.w.initdata(record(trace, {}));
        Dict answer = defaultExtractionRecord(QString::fromLatin1(c.model));
        Dict prepare = answer.value("prepareParm").value<Dict>();
        // The prefilters would reshape the edges built above, so they are off for each model. The
        // same settings are then given to all eight, whether or not a model reads each of them.
        prepare["waveletChecked"] = false;
        prepare["savgolfilterchecked"] = false;
        answer["prepareParm"] = QVariant::fromValue(prepare);
        answer["initialTime"] = 0;
        answer["stepThrehold"] = 75.0;
        answer["baseLine"] = 100.0;
        answer["fluctuation"] = 10.0;
        answer["fluctuation2"] = 20.0;
        answer["end_num"] = 50;
        answer["timethrehold"] = 1.0;
        x.w.hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> { return answer; };
        x.w.alysisDialog();
        ASSERT_TRUE(x.waitIdle());
        // The model field takes the new name only after a successful run, so this also catches a
        // refusal or an error. The last notice is read only when the check fails, where it gives
        // the reason.
        ASSERT_EQ(x.w.lineEdit_model->text(), c.model) << x.notices.last().second.toStdString();
        ASSERT_GT(x.doc().size(), 0);
        const SignalFit &fit = x.doc().fitdata();

        // the event view of the first event, drawn as the run ended
        int eventCurves = 0;
        // Graphs with line style lsNone are drawn as points only and are left out, so the sum is
        // the number of curves drawn with a line.
        for (int i = 0; i < x.w.pw->graphCount(); ++i)
            eventCurves += x.w.pw->graph(i)->lineStyle() != QCPGraph::lsNone;
        EXPECT_EQ(eventCurves, c.eventCurves);
        if (QLatin1String(c.model) == QLatin1String("multistepKmeans")) {
            EXPECT_GT(x.w.scatteritems.size(), 1);  // coloured by the cluster labels
        }

        x.w.plotrawdatawithfitdata();
        const QList<fastview::TraceCurve *> curves = fitCurves(x.w);
        ASSERT_EQ(curves.size(), c.wholeCurves);
        const std::int64_t n = std::int64_t(v.size());
        for (int k = 0; k < curves.size(); ++k) {
            SCOPED_TRACE(k);
            // The first curve shows the fit itself and each later one the detector column of the
            // same number. The values are compared as exact doubles, since drawing from the fit
            // must not resample or round them.
            const std::vector<double> want = k == 0 ? fit.read(0, n) : fit.detectorColumn(k).read(0, n);
            std::vector<double> got(v.size());
            ASSERT_EQ(curves[k]->samples().size(), v.size());
            curves[k]->samples().read(0, v.size(), got.data());
            EXPECT_EQ(got, want);
        }
        if (c.wholeCurves == 2) {
            EXPECT_EQ(curves[0]->pen().color(), QColor("#ff7f0e"));
            EXPECT_EQ(curves[1]->pen().color(), QColor("#2ca02c"));
            EXPECT_EQ(curves[1]->pen().style(), Qt::DotLine);
            // The two columns must differ, or a view that drew the first column twice would pass
            // the check on values above.
            EXPECT_NE(fit.read(0, n), fit.detectorColumn(1).read(0, n));
        }
        EXPECT_FALSE(fit.isCells());
        // A dense fit would hold eight bytes for each of the 12000 samples, 96000 in all. Staying
        // below that after both views were drawn shows that drawing did not expand the fit.
        EXPECT_LT(fit.heldBytes(x.doc().rawdata()), v.size() * 8);
    }
}

namespace {

// A detector the program does not have: the single-step measurement under a name and with
// columns of its own (the event's start and length, its level and depth).
DetectorRows stepsOfItsOwn(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    // Runs the built-in single-step detector and then picks columns from its rows. The rows are
    // one flat array, so the cell for a row and column is at row * width + column. A name that is
    // not in the column list gives NaN, which would show in the table checks.
    DetectorRows full = toolbox::detail::singleStepOriginal(trace, p, control);
    const auto column = [&](std::size_t row, const char *name) {
        const auto &spec = resultRowColumns();
        for (std::size_t c = 0; c < spec.size(); ++c)
            if (QLatin1String(spec[c].name) == QLatin1String(name))
                return full.rows[row * full.width + c];
        return std::nan("");
    };
    DetectorRows out;
    // The width must equal the number of values inserted per row and the number of entries in
    // columnsOfItsOwn, in the same order. If one changes, the others have to follow, or values
    // move under the wrong headings.
    out.width = 4;
    for (std::size_t r = 0; r < full.rowCount(); ++r)
        out.rows.insert(out.rows.end(), {column(r, "InitialTime"), column(r, "Time"), column(r, "Current"),
                                         column(r, "Baseline") - column(r, "Current")});
    // The fit is moved out last, after the rows have been read, so full is not needed again.
    out.fit = std::move(full.fit);
    return out;
}

// Names, units and types for the four values of each row, in the order stepsOfItsOwn inserts them.
// The current columns take their unit from the run's parameters, while the times are in ms.
std::vector<ResultColumn> columnsOfItsOwn(const ExtractParams &p)
{
    return {{"InitialTime", "ms", "float64"},
            {"Time", "ms", "float64"},
            {"Current", p.unit, "float64"},
            {"Depth", p.unit, "float64"}};
}

}  // namespace

// A detector added as one row of the table is run, listed and drawn by the window with nothing
// else told about it: its events, its own columns in the event table, its levels over the trace
// and over each event, and its limit of boundary points.
TEST(ToolboxWindow, ADetectorAddedAsOneRowIsShownWithItsColumns)
{
    FitModeView view{{0}, {0}};
    view.boundaryPoints = 1;
    // Constructed before the Host and so destroyed after it: the window never outlives the
    // detector row it looks up by name.
    const AddedDetector added(
        {"stepsOfItsOwn", stepsOfItsOwn, false, 1, columnsOfItsOwn, nullptr, EventRows::One, false, view});
    Host x;
    x.w.initdata(record(stepTrace(), {}));
    Dict answer = defaultExtractionRecord("stepsOfItsOwn");
    Dict prepare = answer.value("prepareParm").value<Dict>();
    prepare["waveletChecked"] = false;
    prepare["savgolfilterchecked"] = false;
    answer["prepareParm"] = QVariant::fromValue(prepare);
    answer["stepThrehold"] = 75.0;
    answer["baseLine"] = 100.0;
    answer["fluctuation"] = 10.0;
    answer["fluctuation2"] = 20.0;
    answer["fs"] = 10000;
    x.w.hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> { return answer; };
    x.w.alysisDialog();
    ASSERT_TRUE(x.waitIdle());
    ASSERT_EQ(x.w.lineEdit_model->text(), "stepsOfItsOwn") << x.notices.last().second.toStdString();
    // The trace has a single step from 600 to 700, so the detector should find exactly one event.
    ASSERT_EQ(x.doc().size(), 1);

    // the event table of the event on display: the detector's columns and values
    QStringList header;
    for (int c = 0; c < x.w.tbmodel->columnCount(); ++c)
        header << x.w.tbmodel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(header, (QStringList{"InitialTime", "Time", "Current", "Depth"}));
    ASSERT_EQ(x.w.tbmodel->rowCount(), 1);
    // The step lies at 60 on a baseline of 100, so Current is 60 and Depth, baseline minus
    // current, is 40. Depth exists only in the added detector, so its value proves that the table
    // shows that detector's own columns.
    EXPECT_NEAR(x.w.tbmodel->index(0, 2).data().toDouble(), 60, 1e-9);
    EXPECT_NEAR(x.w.tbmodel->index(0, 3).data().toDouble(), 40, 1e-9);

    // its levels over the event and over the whole trace
    ASSERT_TRUE(x.w.fitplotitem);
    EXPECT_EQ(x.w.fitplotitem->data()->size(), x.doc().currentrawdata().size());
    x.w.plotrawdatawithfitdata();
    ASSERT_EQ(fitCurves(x.w).size(), 1);
    EXPECT_EQ(fitCurves(x.w).front()->pen().color(), QColor("#ff7f0e"));

    // one boundary point at most, as its row says
    x.w.signalviewupdate();
    // The run left the event with a table. Resetting drops it and returns the event to the state
    // in which boundaries are placed by hand. Of the two clicks after it, the second must be
    // turned away by the limit of one.
    x.w.resetsignal();
    x.w.pointdbclicked(100);
    x.w.pointdbclicked(200);
    EXPECT_EQ(x.w.temppoint.size(), 1);
}

// ---------------------------------------------------------------------------------------------
// boundary points and steps

TEST(ToolboxWindow, FindstepLevelAndNoise)
{
    struct Case {
        std::vector<double> s;
        double level, noise;
    };
    // The level is the mean: 11 / 5 = 2.2 in the first case. The noise there equals the population
    // deviation of the four values 1, 2, 3 and 4, the square root of 1.25, with one end sample of
    // 1 left out; over all five it would be about 1.166. A single sample has a level and zero
    // noise.
    const Case cases[] = {
        {{1, 3, 2, 4, 1}, 2.2, 1.118033988749895},
        {{5, 5, 5, 5}, 5, 0},
        {{7}, 7, 0},
    };
    for (const Case &c : cases) {
        const auto [l, n] = findstep(c.s);
        EXPECT_DOUBLE_EQ(l, c.level);
        EXPECT_DOUBLE_EQ(n, c.noise);
    }
}

TEST(ToolboxWindow, GenerateStepsBuildsTheStageTableAndFit)
{
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    // The window starts at 300, so these are trace samples 599 and 699. Sample 599 still reads 100
    // and the next hundred read 60, and both ends count, so the level is (100 + 100 * 60) / 101 =
    // 60.396.
    x.click({399, 299});
    x.w.generatesteps();
    const std::shared_ptr<Frame> t = x.doc().event("signal0").signal();
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->columnLabels().size(), kResultColumnCount);
    EXPECT_DOUBLE_EQ(at(*t, "Baseline", 0), 100);
    EXPECT_DOUBLE_EQ(at(*t, "Baseline_std", 0), 0);
    EXPECT_DOUBLE_EQ(at(*t, "Current", 0), 60.396039603960396);
    EXPECT_DOUBLE_EQ(at(*t, "I_I0", 0), 0.6039603960396039);
    // DeltaI is the baseline less the level, 100 - 60.396, and DeltaI_I0 divides it by the
    // baseline of 100.
    EXPECT_DOUBLE_EQ(at(*t, "DeltaI", 0), 39.603960396039604);
    EXPECT_DOUBLE_EQ(at(*t, "DeltaI_I0", 0), 0.39603960396039606);
    // Time is the distance between the boundaries, 100 samples of 0.1 ms, and not the 101 samples
    // the level is averaged over.
    EXPECT_DOUBLE_EQ(at(*t, "Time", 0), 10.0);
    // 100 samples lie 40 below the baseline for 0.1 ms each, which makes 400 pA ms, or 0.4 in
    // units a thousand times larger. DeltaI times Time would give 0.396 instead, so the charge is
    // not derived from those two columns.
    EXPECT_NEAR(at(*t, "Charge", 0), 0.4, 1e-12);
    EXPECT_DOUBLE_EQ(at(*t, "std", 0), 0);
    EXPECT_DOUBLE_EQ(at(*t, "InitialTime", 0), x.doc().timeAt(300 + 299) * 1000);
    // -1 marks the columns that have no value for a single-stage event made by hand; it is not a
    // measurement.
    for (const char *c : {"timediff", "tau1", "tau2", "stageindex"})
        EXPECT_EQ(at(*t, c, 0), -1) << c;
    EXPECT_EQ(at(*t, "stageCount", 0), 1);
    EXPECT_EQ(at(*t, "marker", 0), 0);
    // The fit over the boundaries holds the level, the raw trace is untouched.
    EXPECT_DOUBLE_EQ(x.doc().fitdata().value(300 + 350), 60.396039603960396);
    EXPECT_DOUBLE_EQ(x.doc().rawdata().value(300 + 350), 60.0);
    EXPECT_EQ(x.w.statusbar->currentMessage(), "Signalsignal0,extracted!");

    // Confirm on a tabled event does nothing.
    x.click({100, 200});
    x.w.generatesteps();
    // The pointer is compared, not the contents: the second confirm must not even build an equal
    // table in place of the old one.
    EXPECT_EQ(x.doc().event("signal0").signal(), t);
}

TEST(ToolboxWindow, GenerateStepsStagesAndRefusals)
{
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}, QVariantList{1200, 1300}}));
    // Three boundaries, sorted to 299, 349 and 399, make two stages. Row 0 describes the whole
    // event and rows 1 and 2 the stages, numbered from 0. Charge is only worked out for the whole
    // event, so the stage rows hold -1 there.
    x.click({399, 299, 349});
    x.w.generatesteps();
    const std::shared_ptr<Frame> t = x.doc().event("signal0").signal();
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(at(*t, "stageCount", 0), 2);
    EXPECT_EQ(at(*t, "Charge", 1), -1);
    EXPECT_EQ(at(*t, "stageindex", 1), 0);
    EXPECT_EQ(at(*t, "stageindex", 2), 1);
    // A shared boundary sample ends with the later stage's level.
    EXPECT_DOUBLE_EQ(x.doc().fitdata().value(300 + 349), at(*t, "Current", 2));

    // Selecting the second row makes signal1 the shown event. A single boundary cannot enclose
    // anything, so confirming is refused with a notice and the event gets no table.
    x.w.listView->setCurrentIndex(x.w.datalistmodel->index(1));
    x.click({50});
    x.w.generatesteps();
    EXPECT_EQ(x.notices.last().second, "only one boundary!");
    EXPECT_FALSE(x.doc().event("signal1").signal());

    x.doc().setFitmode("singleStepOriginal");
    x.w.updateplot();
    // In a single-step mode the third point is refused as it is clicked, not at the confirm. The
    // two earlier points stay, so the user can go on without placing them again.
    x.click({50, 60, 70});
    EXPECT_EQ(x.notices.last().second, "In single step model only 2 boundary point needed!");
    EXPECT_EQ(x.w.temppoint.size(), 2);
}

// A user who double-clicks one sample twice and confirms gets an event of no duration: one row,
// Time 0, stageCount 0, the sample's own level; not the one-boundary refusal.
TEST(ToolboxWindow, TwoPointsOnOneSampleGiveAnEventOfNoDuration)
{
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    x.w.resize(1000, 700);
    x.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&x.w));
    x.w.updateplot();
    const std::vector<double> t = toDoubles(x.doc().currentrawtime()), y = toDoubles(x.doc().currentrawdata());
    const std::size_t aimed = 350;
    QWidget *plot = x.w.pw;
    // The click is aimed through the plot's own axes, so it passes through the same conversion
    // from pixel to sample as a user's click. Window sample 350 is trace sample 650, in the middle
    // of the step.
    const QPoint pixel(int(std::lround(x.w.pw->xAxis->coordToPixel(t[aimed]))),
                       int(std::lround(x.w.pw->yAxis->coordToPixel(y[aimed]))));
    QTest::mouseDClick(plot, Qt::LeftButton, {}, pixel);
    QTest::mouseDClick(plot, Qt::LeftButton, {}, pixel);
    ASSERT_EQ(x.w.temppoint.size(), 2);
    // The sample hit is read back instead of assumed, because 700 samples share the plot's width
    // and rounding to a whole pixel may land on a neighbour of the one aimed at. Both clicks use
    // the same pixel, so both points name the same sample.
    const std::int64_t sample = x.w.temppoint.begin()->second.index;
    QTest::mouseClick(x.w.pbt_confirm, Qt::LeftButton);
    for (const auto &n : x.notices)
        EXPECT_NE(n.second, "only one boundary!");
    const std::shared_ptr<Frame> table = x.doc().event("signal0").signal();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(at(*table, "Time", 0), 0);
    EXPECT_EQ(at(*table, "stageCount", 0), 0);
    EXPECT_EQ(at(*table, "std", 0), 0);
    EXPECT_DOUBLE_EQ(at(*table, "Current", 0), y[std::size_t(sample)]);
}

TEST(ToolboxWindow, DraggingStepLinesRewritesTheTable)
{
    Host x;
    // Levels 100 | 80 | 60 | 40 after the baseline.
    NdArray a = NdArray::allocate(DType::Float64, {3000});
    auto s = a.mutableSpan<double>();
    for (size_t i = 0; i < 3000; ++i)
        s[i] = i < 1000 ? 100 : i < 1100 ? 80 : i < 1200 ? 60 : i < 1300 ? 40 : 100;
    x.w.initdata(record(a, {QVariantList{1000, 1300}}));
    // These are trace samples 1000, 1100, 1200 and 1300, the edges between the levels, so the
    // event has three stages and the table four rows.
    x.click({200, 300, 400, 500});  // window starts at 800
    x.w.generatesteps();
    // Edit mode has to be on before the plot is rebuilt, since the draggable lines are made while
    // drawing. There is one time line per boundary and one level line per stage, plus one for the
    // baseline.
    x.w.pbt_editermode->setChecked(true);
    x.w.updateplot();
    ASSERT_EQ(x.w.signaltimeline.size(), 4);
    ASSERT_EQ(x.w.signalstepline.size(), 4);
    EXPECT_EQ(x.w.signaltimeline[0]->name(), "starttime");
    EXPECT_EQ(x.w.signaltimeline[3]->name(), "timestep2");
    EXPECT_EQ(x.w.signalstepline[0]->name(), "currentbaseline");
    EXPECT_EQ(x.w.signalstepline[2]->labelText(), "c2");
    const std::shared_ptr<Frame> t = x.doc().event("signal0").signal();
    const double time0 = at(*t, "Time", 0), charge = at(*t, "Charge", 0);

    // Setting a line's value stands for dragging it. The table is changed in place, so the pointer
    // taken before sees the new numbers. The whole event's Current becomes the plain mean of the
    // stages, not weighted by their durations, and its Time and Charge are left alone.
    x.w.signalstepline[2]->setValue(55);
    const double c1 = at(*t, "Current", 1), c3 = at(*t, "Current", 3);
    EXPECT_DOUBLE_EQ(at(*t, "Current", 2), 55);
    EXPECT_DOUBLE_EQ(at(*t, "Current", 0), (c1 + 55 + c3) / 3);
    EXPECT_DOUBLE_EQ(at(*t, "I_I0", 2), 55 / at(*t, "Baseline", 0));
    EXPECT_DOUBLE_EQ(at(*t, "Time", 0), time0);
    EXPECT_DOUBLE_EQ(at(*t, "Charge", 0), charge);

    // Moving t0 earlier: InitialTime in every row, the durations sum into row 0.
    const double t0 = x.w.signaltimeline[0]->value() - 0.002;
    x.w.signaltimeline[0]->setValue(t0);
    for (qsizetype r = 0; r < t->rowCount(); ++r)
        EXPECT_DOUBLE_EQ(at(*t, "InitialTime", r), t0 * 1000);
    EXPECT_NEAR(at(*t, "Time", 0), at(*t, "Time", 1) + at(*t, "Time", 2) + at(*t, "Time", 3), 1e-9);
    EXPECT_NEAR(at(*t, "std", 0), (at(*t, "std", 1) + at(*t, "std", 2) + at(*t, "std", 3)) / 3, 1e-12);
    // A time line never passes its neighbour.
    x.w.signaltimeline[1]->setValue(x.w.signaltimeline[2]->value() + 1);
    EXPECT_LE(x.w.signaltimeline[1]->value(), x.w.signaltimeline[2]->value());
    EXPECT_GE(at(*t, "Time", 1), 0);
}

// ---------------------------------------------------------------------------------------------
// manual events and curation

TEST(ToolboxWindow, ManualEntryTruncatesAndNumbersEvents)
{
    Host x;
    x.w.initdata(record(stepTrace(4000), {}, 10000));
    QAction *manual = x.w.actioncontainer.at("actionManualAdd");
    QAction *add = x.w.actioncontainer.at("actionaddsignal");
    EXPECT_TRUE(add->isEnabled()) << "in every work mode";
    const auto before = x.doc().size();
    // The action stays enabled outside manual mode, so it is the handler that has to do nothing
    // there. The event count before and after shows it.
    add->trigger();
    EXPECT_EQ(x.doc().size(), before) << "outside manual mode it adds nothing";
    // Calling the handler does not check the action, so the test sets the check first and then
    // calls entrymanualsplit, both here and when it leaves the mode. The event list is locked
    // meanwhile, as the view shows the whole trace rather than one event.
    manual->setChecked(true);
    x.w.entrymanualsplit();
    EXPECT_FALSE(x.w.listView->isEnabled());
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(x.w.workmodel, "manualmode");
    ASSERT_TRUE(x.w.lr);
    struct Case {
        double a, b;
        std::int64_t start, stop;
        const char *key;
    };
    // Edges in seconds are turned into samples by cutting off the fraction: 0.12345 s is 1234.5
    // and gives 1234, and 0.19999 s gives 1999. 0.29 has no exact binary form, yet it must still
    // give 2900 and not 2899.
    const Case cases[] = {{0.12345, 0.19999, 1234, 1999, "signal0"}, {0.29, 0.3, 2900, 3000, "signal1"}};
    for (const Case &c : cases) {
        x.w.lr->setRegion(c.a, c.b);
        x.w.addsignal();
        const SignalArray e = x.doc().event(c.key);
        EXPECT_EQ(e.startindex(), c.start) << c.key;
        EXPECT_EQ(e.stopindex(), c.stop) << c.key;
    }
    EXPECT_EQ(x.w.s1->dataCount(), 2);
    EXPECT_EQ(x.w.lineEdit_sigstatus->text(), "2");
    // A region narrower than one sample adds nothing.
    x.w.lr->setRegion(0.1, 0.10001);
    x.w.addsignal();
    EXPECT_EQ(x.doc().size(), 2);

    manual->setChecked(false);
    x.w.entrymanualsplit();
    EXPECT_TRUE(x.w.listView->isEnabled());
    EXPECT_TRUE(add->isEnabled());
    // Leaving manual mode shows the first of the events just added and opens the list again.
    // Adding by hand does not change the fit mode.
    EXPECT_EQ(x.doc().currentindex(), QString("signal0"));
    EXPECT_EQ(x.doc().fitmode(), "manual");
}

TEST(ToolboxWindow, MarkUnmarkDeleteReset)
{
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}, QVariantList{1200, 1300}, QVariantList{1500, 1600}}));
    x.doc().event("signal0").setSignal(tvn::testing::stageTable(0, {10, 2, 3, 5, 1}, 4, 50));
    x.doc().event("signal1").setSignal(tvn::testing::stageTable(1, {10, 5, 5}, 2, 120, {0, 1, 0}));
    x.w.signalviewupdate();
    ASSERT_EQ(x.w.tbmodel->rowCount(), 5);
    // Two cells of row 2 and one of row 4 are selected, so a row can appear more than once in the
    // selection; it must still be marked just once and the rows between must stay clear.
    x.w.tableView->selectionModel()->select(x.w.tbmodel->index(2, 0), QItemSelectionModel::Select);
    x.w.tableView->selectionModel()->select(x.w.tbmodel->index(2, 3), QItemSelectionModel::Select);
    x.w.tableView->selectionModel()->select(x.w.tbmodel->index(4, 1), QItemSelectionModel::Select);
    x.w.marksignal();
    const std::shared_ptr<Frame> t0 = x.doc().event("signal0").signal();
    EXPECT_EQ(t0->column(QString("marker")).doubles().size(), 5u);
    EXPECT_EQ(std::vector<double>(t0->column(QString("marker")).doubles().begin(),
                                  t0->column(QString("marker")).doubles().end()),
              (std::vector<double>{0, 0, 1, 0, 1}));
    x.w.unmarksignal();
    EXPECT_EQ(at(*t0, "marker", 2), 0);
    // Unmarking works on the shown event alone, so the mark that signal1 came with is still there.
    // Clearing across the whole document takes unmarksignalall.
    EXPECT_EQ(at(*x.doc().event("signal1").signal(), "marker", 1), 1);
    x.w.unmarksignalall();
    EXPECT_EQ(at(*x.doc().event("signal1").signal(), "marker", 1), 0);

    // Deleting shows the event that took the deleted one's place.
    x.w.deletesignal();
    EXPECT_EQ(x.doc().datalist(), (QStringList{"signal1", "signal2"}));
    EXPECT_EQ(x.doc().currentindex(), QString("signal1"));
    EXPECT_EQ(x.w.lineEdit_sigstatus->text(), "2");

    // Resetting drops the event's stage table and keeps the event itself, while deleting removes
    // the event. resetallsignal does the same for the whole list and also returns the fit mode to
    // "manual".
    x.w.resetsignal();
    EXPECT_FALSE(x.doc().event("signal1").signal());
    EXPECT_EQ(x.w.tbmodel->rowCount(), 0);

    x.doc().setFitmode("multistepstvn");
    x.w.resetallsignal();
    EXPECT_EQ(x.w.lineEdit_model->text(), "manual");
    EXPECT_EQ(x.doc().size(), 2);
    x.w.deleteallsignal();
    EXPECT_EQ(x.w.lineEdit_sigstatus->text(), "0");
    EXPECT_EQ(x.w.datalistmodel->rowCount(), 0);
}

TEST(ToolboxWindow, QueryAddsAFilterOnlyForText)
{
    Host x;
    int asked = 0;
    std::optional<QString> answer;
    // The hook returns whatever answer holds at that moment: no value for a cancelled dialog, an
    // empty text for a dialog confirmed without input. Both must leave the filter list as it is.
    x.w.hooks.query = [&](QWidget *, const Dict &c) {
        ++asked;
        EXPECT_EQ(c.value("title"), "Data Query");
        return answer;
    };
    x.w.initdata(record(stepTrace(), {}));
    x.w.querymarksignal();
    EXPECT_EQ(asked, 0);  // no events: no dialog
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}, QVariantList{1200, 1300}}));
    for (const std::optional<QString> &a : {std::optional<QString>(), std::optional<QString>("")}) {
        answer = a;
        x.w.querymarksignal();
        EXPECT_EQ(x.w.filterlistmodel->rowCount(), 0);
    }
    answer = "Time > 3";
    x.w.querymarksignal();
    EXPECT_EQ(x.w.filterlistmodel->filters(), QStringList{"Time > 3"});
}

// ---------------------------------------------------------------------------------------------
// model files

TEST(ToolboxWindow, ModelSaveAndLoad)
{
    QTemporaryDir dir;
    Host a;
    a.w.initdata(record(stepTrace(), {QVariantList{500, 800}, QVariantList{1200, 1300}, QVariantList{1500, 1600}}));
    a.click({399, 299});
    a.w.generatesteps();
    // Cancelled: nothing written, no name.
    a.w.savemodel();
    EXPECT_FALSE(a.w.savefilename);
    // A name without the extension gets it.
    a.dialogs->saves << dir.filePath("m");
    a.w.savemodel();
    const QString path = dir.filePath("m.tvnmd");
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(a.w.savefilename, path);
    EXPECT_EQ(a.notices.last().second, "Model save finished!");
    EXPECT_EQ(a.w.windowTitle(), "Vazizude Toolbox    " + path);

    // A second window loads the file, so nothing checked below can come from the first window's
    // memory.
    Host b;
    b.dialogs->opens << path;
    b.w.loadmodel();
    ASSERT_TRUE(b.w.signalmodel);
    EXPECT_EQ(b.doc().datalist(), (QStringList{"signal0", "signal1", "signal2"}));
    EXPECT_EQ(b.doc().currentindex(), QString("signal0"));
    EXPECT_TRUE(b.doc().event("signal0").signal());
    EXPECT_EQ(b.w.windowTitle(), "Vazizude Toolbox    " + path);
    EXPECT_EQ(b.w.workfolder, dir.path());
    EXPECT_EQ(b.notices.last(), (std::pair<QString, QString>{"Notice", "Model Load succeed!"}));
    // Trace sample 650 is inside the hand-made event. Its level of 60.396 instead of the raw 60
    // shows that the written part of the fit was stored with the model.
    EXPECT_DOUBLE_EQ(b.doc().fitdata().value(650), 60.396039603960396);

    // A file that is not a model keeps the window's document.
    SignalModel *before = b.w.signalmodel.get();
    QFile junk(dir.filePath("junk.tvnmd"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a model");
    junk.close();
    b.dialogs->opens << junk.fileName();
    EXPECT_ANY_THROW(b.w.loadmodel());
    EXPECT_EQ(b.w.signalmodel.get(), before);
    EXPECT_EQ(b.doc().size(), 3);
}

// The boundary and model-file notices are shown as they are written, in every language.
TEST(ToolboxWindow, BoundaryAndModelNoticesStayEnglishUnderChinese)
{
    QTemporaryDir dir;
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    // The guard removes the translator even when an assertion ends the test early, and it runs
    // before the translator is destroyed because it was declared after it.
    const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&zh); });
    Host a;
    a.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    a.click({399});
    a.w.generatesteps();
    ASSERT_FALSE(a.notices.isEmpty());
    EXPECT_EQ(a.notices.last().second, "only one boundary!");
    a.doc().setFitmode("singleStepOriginal");
    // The point at 399 has survived the refused confirm, so 299 is the second point and 350 the
    // third, which brings the notice. The confirm after it then works with the two that were kept.
    a.click({299, 350});
    EXPECT_EQ(a.notices.last().second, "In single step model only 2 boundary point needed!");
    a.w.generatesteps();
    a.dialogs->saves << dir.filePath("m.tvnmd");
    a.w.savemodel();
    EXPECT_EQ(a.notices.last().second, "Model save finished!");
    Host b;
    b.dialogs->opens << dir.filePath("m.tvnmd");
    b.w.loadmodel();
    EXPECT_EQ(b.notices.last().second, "Model Load succeed!");
}

// ---------------------------------------------------------------------------------------------
// results

TEST(ToolboxWindow, TableApplyNamesAndLayersTheResult)
{
    Host x;
    // A fixed clock makes the time part of the result name predictable: 14:03:09 becomes "140309"
    // after the recording's name.
    x.w.clock = [] { return QTime(14, 3, 9); };
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}, 10000, "trace01"));
    x.click({399, 299});
    x.w.generatesteps();
    QSignalSpy spy(&x.w, &RaridovuVuzuRedUi::applytable);
    x.w.tableapply(x.w.builtresult());
    ASSERT_EQ(x.results.size(), 1);
    // A result leaves the window by two ways, the installed sink and the applytable signal, and
    // each must fire once per call.
    EXPECT_EQ(spy.size(), 1);
    EXPECT_EQ(x.results[0].second, "trace01_140309");
    const std::shared_ptr<TvnTbModel> &book = x.results[0].first;
    ASSERT_TRUE(book->find("result"));
    const Sheetgrid &sheet = *book->at("result");
    EXPECT_EQ(sheet.attrinfo().value("model"), "manual");
    EXPECT_EQ(sheet.attrinfo().value("fs").toDouble(), 10000);
    EXPECT_EQ(sheet.attrinfo().value("comments"), "");  // the document's own comment wins
    // A second result in the same second is handed over under the same name.
    x.w.tableapply(x.w.builtresult());
    ASSERT_EQ(x.results.size(), 2);
    EXPECT_EQ(x.results[1].second, "trace01_140309");
}

TEST(ToolboxWindow, OccupancyRecords)
{
    struct Case {
        const char *what;
        std::vector<double> times, marks;
        std::int64_t num;
        std::vector<double> starts;
        bool inStart, inEnd;
        double sum, unmarked, ratio;
    };
    // Row 0 holds the whole event's time and the rows after it the stages. In the first case rows
    // 1 and 3 are marked: 2 + 5 = 7 of 10 ms, ratio 0.7, starting at 0 and at (2 + 3) / 10 = 0.5.
    // The two flags tell that the first and the last stage are marked. A mark on row 0 is added
    // like the others, giving 17, -7 and 1.7, but has no start ratio.
    const Case cases[] = {
        {"rows 1 and 3", {10, 2, 3, 5}, {0, 1, 0, 1}, 2, {0, 0.5}, true, true, 7, 3, 0.7},
        {"whole row too", {10, 2, 3, 5}, {1, 1, 0, 1}, 3, {0, 0.5}, true, true, 17, -7, 1.7},
        {"no mark", {10, 2, 3, 5}, {0, 0, 0, 0}, 0, {}, false, false, 0, 10, 0},
        {"one-stage table marked", {10}, {1}, 1, {}, false, false, 10, 0, 1},
    };
    for (const Case &c : cases) {
        // The stage count is the number of rows less the row for the whole event, so the table of
        // one row has a count of 0.
        const auto t = tvn::testing::stageTable(0, c.times, double(c.times.size() - 1), 0, c.marks);
        const OneSignalInfo r = getOneSignalInfo(*t);
        EXPECT_EQ(r.num_mksignal, c.num) << c.what;
        EXPECT_EQ(r.starttimeratio, c.starts) << c.what;
        EXPECT_EQ(r.mkSigINstart, c.inStart) << c.what;
        EXPECT_EQ(r.mkSigINend, c.inEnd) << c.what;
        EXPECT_DOUBLE_EQ(r.mkSigTimeSum, c.sum) << c.what;
        EXPECT_DOUBLE_EQ(r.unmkSigTimeSum, c.unmarked) << c.what;
        EXPECT_DOUBLE_EQ(r.mkSigTimeratio, c.ratio) << c.what;
    }
}

TEST(ToolboxWindow, StatisticsSheetAndStateFiles)
{
    QTemporaryDir dir;
    Host x;
    x.w.initdata(record(stepTrace(20000), {QVariantList{500, 800}, QVariantList{5000, 5300}}));
    x.w.workfolder = dir.path();
    x.doc().event("signal0").setSignal(tvn::testing::stageTable(0, {30, 10, 10, 10}, 3, 50, {0, 0, 1, 0}));
    // Only events with a stage table give a row, so the two events make one. In IDMS mode there is
    // no statistics table, which is reported as an empty result and not as an error.
    const std::optional<Frame> none = x.w.staticsTable();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->rowCount(), 1);
    EXPECT_EQ(none->dtypeNames().value(5), "float64");
    x.doc().setFitmode("IDMS");
    EXPECT_FALSE(x.w.staticsTable());
    x.doc().setFitmode("manual");

    // The mark on row 2 belongs to stage 1, since row 0 is the whole event. That stage is written
    // as a Tstate file and the unmarked stages 0 and 2 as Rstate files. signal1 has no table and
    // writes nothing.
    x.w.exportRTstate();
    const QStringList files = QDir(dir.path()).entryList({"*.mat"}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"Rstate_sig0_s0.mat", "Rstate_sig0_s2.mat", "Tstate_sig0_s1.mat"}));
    x.w.statistics();
    EXPECT_TRUE(QFile::exists(dir.filePath("mkNum.tif")));

    // The occupancy sheet is only returned: nothing reaches the project.
    const qsizetype handed = x.results.size();
    const std::shared_ptr<Sheetgrid> sheet = x.w.createstaticssheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(x.results.size(), handed);
    EXPECT_EQ(sheet->data().rowCount(), 1);
    EXPECT_EQ(sheet->attrinfo().value("model"), "customed");
    EXPECT_EQ(sheet->htinfo().at(0, 7), "mkSigTimeRatio");
    EXPECT_EQ(sheet->htinfo().at(2, 5), "ms");
    x.doc().setFitmode("IDMS");
    EXPECT_FALSE(x.w.createstaticssheet());

    // a window opened from the menu has no document: the measuring operations end with an error
    // and write nothing
    QTemporaryDir emptyDir;
    Host empty;
    empty.w.workfolder = emptyDir.path();
    EXPECT_THROW(empty.w.staticsTable(), ValueError);
    EXPECT_THROW(empty.w.statistics(), ValueError);
    EXPECT_FALSE(QFile::exists(emptyDir.filePath("mkNum.tif")));
    // Without a document the occupancy sheet comes back empty instead of throwing, unlike the two
    // calls above, so its callers have to test the result.
    EXPECT_FALSE(empty.w.createstaticssheet());
}

// "ExportMS": one MAT file per marked stage, holding the samples whose time lies within the
// stage, both ends included, as numpy selects them on the time axis. A stage whose time is
// missing holds no sample.
TEST(ToolboxWindow, MarkedStagesExportTheirSamples)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "scipy");
    QTemporaryDir dir;
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}, QVariantList{1200, 1400}}));
    x.w.workfolder = dir.path();
    // stages [50, 60], [60, 70] and [70, 80] ms, the first and the last marked
    x.doc().event("signal0").setSignal(tvn::testing::stageTable(0, {30, 10, 10, 10}, 3, 50, {0, 1, 0, 1}));
    // The first stage has no length, and the start of the second is counted from its end, so it
    // has no place in time either. Both still get a file, with no samples in it.
    x.doc().event("signal1").setSignal(tvn::testing::stageTable(1, {30, std::nan(""), 10}, 2, 120, {0, 1, 1}));
    x.w.actioncontainer.at("actionexportmarkerSinal")->trigger();
    EXPECT_EQ(x.notices.last().second, "Export markersignal finished!");
    const QStringList files = QDir(dir.path()).entryList({"*.mat"}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"markersignal0_stage0.mat", "markersignal0_stage2.mat", "markersignal1_stage0.mat",
                                  "markersignal1_stage1.mat"}));

    // The script works out the same selection independently. Stage [50, 60] ms takes samples at
    // both ends, so the one at 60 ms, already at the step's 60, is compared as well. Comparisons
    // with NaN are false in numpy, which leaves an empty selection for the stages without a time.
    // Each entry holds both sizes, for the message, and the verdict.
    const QString code = R"(
import sys, os, json
import numpy as np
from scipy import io
d = sys.argv[1]
n, fs = 2000, 10000.0
raw = np.full(n, 100.0)
raw[600:700] = 60.0
t = np.linspace(0, (n - 1) / fs, n)
def pick(a, b):
    return raw[(t >= a / 1000) & (t <= b / 1000)]
want = {'markersignal0_stage0': pick(50, 60), 'markersignal0_stage2': pick(70, 80),
        'markersignal1_stage0': pick(120, float('nan')), 'markersignal1_stage1': pick(float('nan'), float('nan'))}
out = {}
for name, ref in want.items():
    f = io.loadmat(os.path.join(d, name + '.mat'))['f'].ravel()
    out[name] = [int(f.size), int(ref.size), bool(f.size == ref.size and np.array_equal(f, ref))]
print(json.dumps(out))
)";
    const auto r = tvn::testing::runPython(code, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    ASSERT_EQ(o.size(), 4) << r.out.toStdString();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonArray v = it.value().toArray();
        EXPECT_TRUE(v[2].toBool()) << it.key().toStdString() << ": " << v[0].toInt() << " samples, numpy selects "
                                   << v[1].toInt();
    }
}

// A stage table that cannot place its stages (an IDMS one holds no start times) is named before
// any file is written, rather than failing midway on a bare missing key.
TEST(ToolboxWindow, MarkedStagesWithoutStartTimesWriteNothing)
{
    QTemporaryDir dir;
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}, QVariantList{1200, 1400}}));
    x.w.workfolder = dir.path();
    // signal0 comes first and could be exported by itself. If tables were checked one at a time
    // while writing, its files would already be in the folder when signal1 is refused.
    x.doc().event("signal0").setSignal(tvn::testing::stageTable(0, {30, 10, 10, 10}, 3, 50, {0, 1, 0, 1}));
    std::vector<Column> columns;
    QVariantList labels;
    for (const char *name : {"Baseline", "Current", "Time", "signalLabel", "stageCount", "stageindex", "marker"}) {
        columns.push_back(Column::fromDoubles(std::vector<double>{name == QLatin1String("marker") ? 1.0 : 2.0, 1.0}));
        labels << QString::fromLatin1(name);
    }
    x.doc().event("signal1").setSignal(std::make_shared<Frame>(std::move(columns), labels));
    QList<ErrorReport> reports;
    // An error raised inside a triggered action goes to this reporter. It is reset right after the
    // trigger, because the function refers to a list that is local to the test.
    setErrorReporter([&](const ErrorReport &r) { reports << r; });
    const qsizetype notices = x.notices.size();
    x.w.actioncontainer.at("actionexportmarkerSinal")->trigger();
    setErrorReporter({});
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.mat"}, QDir::Files).isEmpty());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].text, "The marked stages of signal1 cannot be exported: its stage table has no InitialTime "
                               "column. Nothing was written.");
    EXPECT_EQ(x.notices.size(), notices) << "no \"finished\" notice after a refusal";
}

// ---------------------------------------------------------------------------------------------
// the window the main window opens

TEST(ToolboxWindow, MainWindowInterface)
{
    // Made with new because the window deletes itself on closing, as it does when the main window
    // opens it. The test then drives it through the interface object wherever that offers the
    // call.
    auto *w = new RaridovuVuzuRed;
    w->dialogs = std::make_shared<ScriptedDialogs>();
    windowkinds::ToolboxWindow *box = toolboxWindow(w);
    QString closedId;
    std::shared_ptr<TvnTbModel> got;
    box->closesignal = [&](const QString &id) { closedId = id; };
    box->applytable = [&](const std::shared_ptr<TvnTbModel> &b, const QString &, const Dict &) { got = b; };
    box->initdata(record(stepTrace(), {QVariantList{500, 800}}));
    w->pointdbclicked(399);
    w->pointdbclicked(299);
    w->generatesteps();
    w->tableapply(w->builtresult());
    EXPECT_TRUE(got);
    // The id has to be read before the close, as the widget is gone afterwards. The same number in
    // decimal text is what closesignal passes on.
    const QString id = QString::number(quintptr(w->winId()));
    QPointer<QWidget> guard(box->widget());
    box->widget()->close();
    EXPECT_EQ(closedId, id);
    // Deletion after a close is only posted. The test runs no event loop here, so the posted
    // deletions are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// ---------------------------------------------------------------------------------------------
// the docks

TEST(ToolboxWindow, ConsoleDockRunsScriptsByPath)
{
    QTemporaryDir dir;
    Host x;
    int made = 0;
    QList<std::pair<QString, QString>> runs;
    QStringList codes;
    // Counts how often a console is made. Showing and hiding the dock must reuse the first one, or
    // the variables a user has in it would be lost with each toggle.
    x.w.consoleFactory = [&](RaridovuVuzuRed &) -> std::optional<ToolboxConsole> {
        ++made;
        ToolboxConsole c;
        c.widget = new QWidget;
        c.runfile = [&](const QString &p, const QString &d) { runs.append({p, d}); };
        c.runCode = [&](const QString &code) { codes << code; };
        return c;
    };
    x.w.actioncontainer.at("actionShowIPY")->trigger();
    EXPECT_EQ(made, 0);  // no document: nothing
    x.w.initdata(record(stepTrace(), {}));
    x.w.show();
    for (bool visible : {true, false, true}) {
        x.w.actioncontainer.at("actionShowIPY")->trigger();
        EXPECT_EQ(x.w.dockWidget->isVisible(), visible);
    }
    EXPECT_EQ(made, 1);

    // A path with a quote is a file name like any other: it reaches the console as text.
    const QString script = dir.filePath("it's.py");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    x.w.lineEdit_ipcwd_2->setText(script);
    x.w.ipythonrunfile->click();
    ASSERT_EQ(runs.size(), 1);
    // The console receives the full path and the script's folder as two separate texts. Putting
    // the path into a line of code would break at the quote in the file name.
    EXPECT_EQ(runs[0], (std::pair<QString, QString>{script, dir.path()}));
    // Not a script: the chooser is asked; cancelled, the field's text runs as it is.
    x.w.lineEdit_ipcwd_2->setText("notes.txt");
    x.w.runpythonscript();
    EXPECT_EQ(runs.last(), (std::pair<QString, QString>{"notes.txt", ""}));

    // Assistant code goes to the console only when there is some.
    QString code;
    // The assistant hands out its code through a function that reads the local variable, so the
    // test changes what it offers by assigning to code.
    x.w.assistantFactory = [&](RaridovuVuzuRed &w) -> std::optional<ToolboxAssistant> {
        return ToolboxAssistant{new QWidget(&w), [&] { return code; }, nullptr};
    };
    x.w.startGPT();
    EXPECT_TRUE(x.w.dockWidget_GPT->isVisible());
    x.w.run_code_from_gpt();
    EXPECT_TRUE(codes.isEmpty());
    code = "print(1)";
    x.w.run_code_from_gpt();
    EXPECT_EQ(codes, QStringList{"print(1)"});
    // With the console closed there is nowhere to run the code, so the user gets a warning and the
    // code is not sent or kept for later.
    x.w.closeipython();
    x.w.run_code_from_gpt();
    EXPECT_EQ(x.notices.last(), (std::pair<QString, QString>{"Warning", "Please open the ipython tool firstly!"}));
}

// PSD over "All Signal" of 300 events with a figure each (some 3 GB): before anything is written the user
// is told how many files, about how much and where, and asked; a Cancel writes nothing. On a
// disk too small for it the job is refused by name. A few small files start at once. Files go
// to the recording's folder by default, not to the program's working directory.
TEST(ToolboxWindow, APsdBatchSaysWhatItWillWriteAndChecksTheFreeSpace)
{
    QTemporaryDir recordings, out;
    const QString source = QDir(recordings.path()).filePath("run1.abf");
    Host x;
    QVariantList pairs;
    // Event i covers samples 100i + 20 to 100i + 60, so the last ends at 29960, inside the 30100
    // samples.
    for (int i = 0; i < 300; ++i)
        pairs << QVariant(QVariantList{i * 100 + 20, i * 100 + 60});
    Dict rec = record(stepTrace(30100), pairs);
    rec.insert("attrinfo", Dict{{"filename", source}, {"comments", ""}, {"Range", QVariantList{0, 1}}}.toVariant());
    x.w.initdata(rec);
    EXPECT_EQ(x.w.workfolder, recordings.path());
    Dict opts{{"window", "hann"}, {"nfft", QVariant()}, {"detrend", "constant"}, {"scaling", "density"}};
    // The input number chooses the events: 1 takes all of them and 3, used further down, the
    // checked ones. With a file and a figure for each of 300 events the job announces 600 files.
    Dict parm{{"input", 1},           {"tofigure", true}, {"tofile", true},
              {"folder", out.path()}, {"suffix", ".mat"}, {"spectrumoptions", QVariant::fromValue(opts)}};
    std::optional<Dict> answer = parm;
    x.w.hooks.psd = [&](QWidget *, const Dict &c) {
        EXPECT_EQ(c.value("defaultsPath").toString(), recordings.path());
        return answer;
    };
    x.dialogs->answers = {int(QMessageBox::Cancel)};
    x.w.signalPSD();
    ASSERT_EQ(x.dialogs->questions.size(), 1);
    const QString asked = x.dialogs->questions.first();
    EXPECT_TRUE(asked.startsWith("The job will write 600 files for 300 events, about ")) << asked.toStdString();
    EXPECT_TRUE(asked.contains(" GB, into " + QDir::toNativeSeparators(out.path()))) << asked.toStdString();
    EXPECT_FALSE(x.w.jobRunning());
    EXPECT_TRUE(QDir(out.path()).isEmpty());

    // no question for a small write: the spectra alone of five events
    x.dialogs->questions.clear();
    parm.insert("tofigure", false);
    // The events are set explicitly in both directions, so exactly five are checked whatever state
    // the cancelled request left behind. One spectrum file each, without figures, is small enough
    // to start without a question.
    for (int i = 5; i < 300; ++i)
        x.doc().event(eventKey(i)).setChecked(false);
    for (int i = 0; i < 5; ++i)
        x.doc().event(eventKey(i)).setChecked(true);
    parm.insert("input", 3);  // the checked events
    answer = parm;
    x.w.signalPSD();
    EXPECT_TRUE(x.dialogs->questions.isEmpty());
    ASSERT_TRUE(x.waitIdle());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 5);

    // a 4 MB disk: refused, with the sizes and the folder, and nothing written there
    QTemporaryDir small;
    // Mounting needs root, so on an ordinary account the test is reported as skipped from here on.
    // The checks above have been made by then and their failures still count.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=4m", "tmpfs", small.path()}) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root): the free-space refusal is not checked";
    parm.insert("folder", small.path());
    parm.insert("tofigure", true);
    answer = parm;
    // The batch that finished above left its own notices. Without clearing them, an old one could
    // pass for the refusal.
    x.dialogs->notices.clear();
    x.w.signalPSD();
    // What is needed is copied into locals and the disk unmounted before the first assertion,
    // since a failed assertion returns at once and would leave the mount behind. The folder has to
    // be looked at while the disk is still mounted; afterwards the path shows the empty directory
    // underneath.
    const bool refused = !x.dialogs->notices.isEmpty();
    const QString said = refused ? x.dialogs->notices.last().second : QString();
    const bool empty = QDir(small.path()).isEmpty();
    QProcess::execute("umount", {small.path()});
    ASSERT_TRUE(refused);
    EXPECT_EQ(x.dialogs->notices.last().first, "Alert");
    // Five checked events with a spectrum and a figure each make ten files.
    EXPECT_TRUE(said.startsWith("The job would write 10 files, about ")) << said.toStdString();
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(small.path()) + ", where only ")) << said.toStdString();
    EXPECT_FALSE(x.w.jobRunning());
    EXPECT_TRUE(empty);
}

TEST(ToolboxWindow, SpectraOfTheShownEventOpenAFigureOrAJob)
{
    Host x;
    auto titles = [&] { return x.w.linecontainer.keys(); };
    std::optional<Dict> answer;
    x.w.hooks.psd = [&](QWidget *, const Dict &c) {
        EXPECT_EQ(c.value("kind"), "psd");
        return answer;
    };
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    // The answer is still empty, so this is a cancelled dialog: it opens no figure and takes no
    // job slot.
    x.w.signalPSD();  // cancelled
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_FALSE(x.w.jobRunning());
    Dict opts;
    opts.insert("window", "hann");
    opts.insert("nfft", QVariant());
    opts.insert("detrend", "constant");
    opts.insert("scaling", "density");
    Dict parm;
    parm.insert("input", 0);
    parm.insert("tofigure", true);
    parm.insert("tofile", false);
    parm.insert("folder", QDir::tempPath());
    parm.insert("suffix", ".csv");
    parm.insert("spectrumoptions", QVariant::fromValue(opts));
    answer = parm;
    // Input 0 is the shown event. It is worked out at once, without a job, so the figure can be
    // looked up in the container right after the call returns.
    x.w.signalPSD();
    ASSERT_EQ(titles().size(), 1);
    auto *chart = dynamic_cast<chart::Plotchart *>(x.w.linecontainer.values().front().data());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->tag.value("figtype"), "Curvechart1ax");
    expectLaidOutInside(*chart->fig());
    EXPECT_EQ(titles().front(), QStringLiteral("signal0_PSD%1").arg(chart->fig()->number()));
    EXPECT_EQ(chart->windowTitle(), titles().front());
    EXPECT_EQ(x.w.statusbar->currentMessage(), "PSD analysis Finished!");
    EXPECT_FALSE(x.w.jobRunning());
    // Without a figure asked for, no window; the message all the same.
    parm.insert("tofigure", false);
    answer = parm;
    // The message from the call before is the same text, so it is cleared first; otherwise the
    // check would pass even if nothing was written.
    x.w.statusbar->clearMessage();
    x.w.signalPSD();
    EXPECT_EQ(titles().size(), 1);
    EXPECT_EQ(x.w.statusbar->currentMessage(), "PSD analysis Finished!");
}

TEST(ToolboxWindow, ASpectrumChartThatCannotBeDrawnLeavesAMessageAndNoWindow)
{
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    // frequencies and powers of unequal length: the chart refuses them
    PsdPlotData bad;
    bad.X.append(TvnSeriers(QVariantList{0.0, 1.0, 2.0}, QVariantList{"Frequency", "X", "Hz"}));
    bad.Y.append(TvnSeriers(QVariantList{1.0, 2.0}, QVariantList{"PSD", "Y", ""}));
    // Counting the top-level widgets before the attempt catches a chart window that was created,
    // hidden and then left behind. The flush further down lets a deferred deletion happen before
    // the second count.
    const int before = int(QApplication::topLevelWidgets().size());
    EXPECT_FALSE(x.w.addcurvechart(bad));
    EXPECT_TRUE(x.w.linecontainer.isEmpty());
    EXPECT_TRUE(x.w.statusbar->currentMessage().startsWith("The spectrum could not be drawn"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int shown = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        shown += dynamic_cast<chart::Fig2DCore *>(w) && w->isVisible();
    EXPECT_EQ(shown, 0);
    EXPECT_LE(int(QApplication::topLevelWidgets().size()), before);
}

// ---------------------------------------------------------------------------------------------
// chart windows

TEST(EventSummaryChart, ThreePanelsOfCurrentAndTime)
{
    // The Baseline column is only there to be ignored: the chart has to find Current and Time by
    // name and leave the rest out of its panels.
    std::vector<Column> cols;
    cols.push_back(Column::fromDoubles(std::vector<double>{80, 60, 70}));
    cols.push_back(Column::fromDoubles(std::vector<double>{1.5, 2.5, 4}));
    cols.push_back(Column::fromDoubles(std::vector<double>{9, 9, 9}));
    const Frame table(std::move(cols), QVariantList{"Current", "Time", "Baseline"});
    DediridaDida chart;
    EXPECT_EQ(chart.tag.value("figtype"), "dediridadida");
    EXPECT_EQ(chart.tag.value("fitenabled"), false);
    EXPECT_EQ(chart.tag.value("figlabel"), "nanoporeinfo");
    EXPECT_TRUE(chart.info.isEmpty());
    chart._plot(table);
    const chartdoc::Chartsettings &s = chart.settings();
    ASSERT_EQ(s.axs.keys(), (QStringList{"ax0", "ax1", "ax2"}));
    struct Panel {
        const char *axes, *element;
        std::vector<double> x, y;
        QStringList units;
        const char *xlabel, *ylabel;
    };
    // The scatter panel needs both columns and both units, while a histogram holds one column,
    // kept under "y". That is why x is empty for the histograms and only checked when it is given.
    const Panel panels[] = {
        {"ax0", "sc0", {80, 60, 70}, {1.5, 2.5, 4}, {"pA", "ms"}, "Current/pA", "Time/ms"},  // current across, time up
        {"ax1", "hist0", {}, {80, 60, 70}, {"pA"}, "Current/pA", "Density"},
        {"ax2", "hist0", {}, {1.5, 2.5, 4}, {"ms"}, "Time/ms", "Density"},
    };
    for (const Panel &p : panels) {
        EXPECT_EQ(s.axesItem(p.axes).elements.keys(), QStringList{p.element}) << p.axes;
        EXPECT_EQ(s.axesItem(p.axes).ax->xlabel(), p.xlabel) << p.axes;
        EXPECT_EQ(s.axesItem(p.axes).ax->ylabel(), p.ylabel) << p.axes;
        auto el = std::dynamic_pointer_cast<chartdoc::Dataelement>(s.getartist(p.axes, p.element));
        ASSERT_TRUE(el) << p.axes;
        EXPECT_EQ(el->units(), p.units) << p.axes;
        ASSERT_TRUE(el->column("y"));
        EXPECT_EQ(*el->column("y"), p.y) << p.axes;
        if (!p.x.empty()) {
            ASSERT_TRUE(el->column("x"));
            EXPECT_EQ(*el->column("x"), p.x);
        }
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<chartdoc::Pointcloud>(s.getartist("ax0", "sc0")));
    EXPECT_TRUE(std::dynamic_pointer_cast<chartdoc::Countbars>(s.getartist("ax2", "hist0")));
    EXPECT_EQ(chart.fig()->sizeInches(), QSizeF(7.8, 2.8));
    // the figure is laid out to hold its labels, and keeps that layout in its record
    expectLaidOutInside(*chart.fig());
    EXPECT_EQ(chart.settings().subplotsparm().value("autolayout"), true);

    // the record keeps the 7.8 x 2.8 in figure; the 780 x 300 canvas shows it whole, and the
    // strip below it has the figure's white face, not the window's grey
    const QVariantList figsize = chart.getchartopts().value("figsize").toList();
    ASSERT_EQ(figsize.size(), 2);
    // The record keeps the size in centimetres: 7.8 * 2.54 = 19.812 and 2.8 * 2.54 = 7.112.
    EXPECT_NEAR(figsize[0].toDouble(), 19.812, 1e-9);
    EXPECT_NEAR(figsize[1].toDouble(), 7.112, 1e-9);
    EXPECT_EQ(chart.canvas()->size(), QSize(780, 300));
    EXPECT_EQ(chart.size(), QSize(1024, 400));
    const QImage shot = chart.canvas()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(390, 290), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(5, 295), QColor(Qt::white));

    // A table without events to show: "no events" before any axes exists.
    const struct {
        const char *what;
        Frame table;
    } empty[] = {
        {"no Time", Frame({Column::fromDoubles(std::vector<double>{1, 2})}, QVariantList{"Current"})},
        {"text Current", Frame({Column::fromStrings({"a", "b"}), Column::fromDoubles(std::vector<double>{1, 2})},
                               QVariantList{"Current", "Time"})},
        {"no rows", Frame({Column::fromDoubles(std::vector<double>{}), Column::fromDoubles(std::vector<double>{})},
                          QVariantList{"Current", "Time"})},
    };
    for (const auto &c : empty) {
        DediridaDida broken;
        try {
            broken._plot(c.table);
            ADD_FAILURE() << c.what;
        } catch (const ValueError &e) {
            EXPECT_STREQ(e.what(), "no events") << c.what;
        }
        // The table must be checked before the first panel is made. A chart that failed halfway
        // would otherwise keep empty axes in its record and its figure.
        EXPECT_TRUE(broken.settings().axs.isEmpty()) << c.what;
        EXPECT_TRUE(broken.fig()->axes().empty()) << c.what;
    }
}

TEST(ToolboxWindow, ChartWindowsAreKeptByTitleUntilTheyClose)
{
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    // The event exists but has no stage table, so there is nothing to summarise and the call
    // returns without a window.
    x.w.buildstaticsFigure();  // no event has a stage table yet: nothing opens
    EXPECT_TRUE(x.w.linecontainer.isEmpty());
    x.click({399, 299});
    x.w.generatesteps();
    x.w.buildstaticsFigure();
    x.w.allpointhist();
    ASSERT_EQ(x.w.linecontainer.size(), 2);
    const QStringList keys = x.w.linecontainer.keys();
    EXPECT_NE(keys[0], keys[1]);
    // The container keeps the order of opening, so the first key is the event summary and the
    // second the histogram.
    EXPECT_TRUE(dynamic_cast<DediridaDida *>(x.w.linecontainer.value(keys[0]).data()));
    for (const QString &key : keys) {
        auto *c = dynamic_cast<chart::Fig2DCore *>(x.w.linecontainer.value(key).data());
        ASSERT_TRUE(c);
        // The figure's number is part of the title, and this keeps two charts of the same kind
        // from replacing each other in a container that is keyed by title. The same text is
        // recorded as the item name.
        EXPECT_EQ(key, QStringLiteral("infofig_%1").arg(c->fig()->number()));
        EXPECT_EQ(c->windowTitle(), key);
        EXPECT_EQ(c->info.value("itemname"), key);
        EXPECT_TRUE(c->isVisible());
        EXPECT_FALSE(c->parentWidget());
        // opened on the screen, whatever size the chart asked for
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(c->geometry()))
            << c->geometry().x() << "," << c->geometry().y() << " " << c->width() << "x" << c->height();
    }
    // Closing asks first; "no" keeps the window and its entry.
    QPointer<QWidget> first = x.w.linecontainer.value(keys[0]);
    x.charts->answer = false;
    first->close();
    EXPECT_EQ(x.charts->asked, 1);
    EXPECT_EQ(x.w.linecontainer.size(), 2);
    x.charts->answer = true;
    first->close();
    EXPECT_EQ(x.w.linecontainer.keys(), QStringList{keys[1]});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // A window retitled after it was recorded still leaves.
    QWidget *second = x.w.linecontainer.value(keys[1]);
    // The entry is stored under the old title. If closing looked it up by the title the window has
    // at that moment, a renamed window would stay in the container.
    second->setWindowTitle("renamed");
    second->close();
    EXPECT_TRUE(x.w.linecontainer.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The windows still kept go with the toolbox.
    QPointer<QWidget> kept;
    {
        Host y;
        y.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
        y.w.allpointhist();
        ASSERT_EQ(y.w.linecontainer.size(), 1);
        // The second Host ends with this block while its chart is still open. No posted events are
        // delivered before the check, so the chart must be destroyed together with the toolbox and
        // not merely scheduled for deletion.
        kept = y.w.linecontainer.values().front();
    }
    EXPECT_TRUE(kept.isNull());
}

// A figure the user deletes through the window system, answering the chart's own question with
// Yes, is closed and freed, the event summary, the histogram and the spectrum alike; No keeps it.
TEST(ToolboxWindow, DeletedFiguresAreClosedAndFreed)
{
    Host x;
    x.w.chartDialogs = nullptr;  // the chart windows' own question boxes
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    x.click({399, 299});
    x.w.generatesteps();
    PsdPlotData psd;
    psd.X.append(TvnSeriers(QVariantList{1.0, 2.0, 3.0}, QVariantList{"Frequency", "X", "Hz"}));
    psd.Y.append(TvnSeriers(QVariantList{1.0, 0.5, 0.25}, QVariantList{"PSD", "Y", ""}));
    // The openers are run one after another, and the container is empty again at the end of each
    // round, so a size of 1 always refers to the figure just opened.
    const std::function<void()> opens[] = {[&] { x.w.buildstaticsFigure(); }, [&] { x.w.allpointhist(); },
                                           [&] { ASSERT_TRUE(x.w.addcurvechart(psd)); }};
    // Answers the next question box with `button` once it is up.
    const auto answer = [](QMessageBox::StandardButton button, int &asked) {
        // The timer has to be armed before the close, because the question box runs its own event
        // loop and the close does not return until it is answered. The timer fires inside that
        // loop, finds the active box and presses the button.
        QTimer::singleShot(0, [button, &asked] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            ++asked;
            box->button(button)->click();
        });
    };
    for (const auto &open : opens) {
        open();
        ASSERT_EQ(x.w.linecontainer.size(), 1);
        QPointer<QWidget> figure = x.w.linecontainer.values().front();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(figure));
        int asked = 0;
        answer(QMessageBox::No, asked);
        // Closing through the window handle takes the path of the window system's close button,
        // which differs from calling close on the widget. The window has to be exposed first, as
        // the wait above ensures.
        figure->windowHandle()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(asked, 1);
        ASSERT_TRUE(figure);
        EXPECT_TRUE(figure->isVisible());
        EXPECT_EQ(x.w.linecontainer.size(), 1);
        answer(QMessageBox::Yes, asked);
        figure->windowHandle()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(figure.isNull()) << figure->windowTitle().toStdString();
        EXPECT_TRUE(x.w.linecontainer.isEmpty());
    }
}

TEST(ToolboxWindow, AllPointHistogramOfTheTraceOrTheShownEvent)
{
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    const struct {
        const char *mode;
        // The raw and manual modes count the whole trace of 2000 samples. The event mode counts
        // the shown event's window [300, 1000), which is 700 and more than the 300 samples of the
        // event itself.
        size_t samples;
    } cases[] = {{"rawdatamode", 2000}, {"manualmode", 2000}, {"signalmode", 700}};
    for (const auto &c : cases) {
        x.w.workmodel = c.mode;
        x.w.allpointhist();
        // The newest chart is the last entry. The earlier ones stay open, so three are kept at the
        // end.
        auto *chart = dynamic_cast<chart::Fig2DCore *>(x.w.linecontainer.values().last().data());
        ASSERT_TRUE(chart) << c.mode;
        EXPECT_EQ(chart->settings().axs.keys(), QStringList{"ax0"});
        auto hist = std::dynamic_pointer_cast<chartdoc::Countbars>(chart->settings().getartist("ax0", "hist0"));
        ASSERT_TRUE(hist) << c.mode;
        EXPECT_EQ(size_t(hist->sampleCount()), c.samples) << c.mode;
        EXPECT_EQ(hist->longnames(), QStringList{"current"});
        EXPECT_EQ(hist->units(), QStringList{"pA"});
        EXPECT_EQ(hist->options().value("initcolor"), "#1f77b4ff");
        EXPECT_EQ(hist->options().value("orientation"), "vertical");
        // the histogram chart kind, so a figure file of it reopens as one
        auto *kind = dynamic_cast<chart::Plotchart *>(chart);
        ASSERT_TRUE(kind) << c.mode;
        EXPECT_EQ(kind->chartClass().className, "Countchart");
        EXPECT_EQ(kind->tag.value("figtype"), "1DHist");
        EXPECT_EQ(kind->axesOf("ax0")->xlabel(), "current/pA");
        EXPECT_EQ(kind->axesOf("ax0")->ylabel(), "Density");
    }
    EXPECT_EQ(x.w.linecontainer.size(), 3);
}

TEST(ToolboxWindow, TimeFrequencyWindowsStandOnTheirOwn)
{
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    std::optional<Dict> answer;
    x.w.hooks.stft = [&](QWidget *, const Dict &) { return answer; };
    x.w.hooks.superlets = [&](QWidget *, const Dict &) { return answer; };
    Dict sp;
    sp.insert("window", "hann");
    sp.insert("nperseg", 64);
    sp.insert("detrend", false);
    Dict parm;
    parm.insert("input", 0);
    parm.insert("tofigure", true);
    parm.insert("tofile", false);
    parm.insert("folder", QDir::tempPath());
    parm.insert("suffix", ".npy");
    parm.insert("stftparm", QVariant::fromValue(sp));
    answer = parm;
    x.w.stftallsignal();
    // These windows are found by their title among the top-level widgets, since they are not
    // entered in the container that keeps the other charts.
    QList<chart::Fig2DCore *> windows = chartWindows("signal0_timefreq");
    ASSERT_EQ(windows.size(), 1);
    auto *stft = dynamic_cast<chart::Plotchart *>(windows.front());
    ASSERT_TRUE(stft);
    EXPECT_EQ(stft->windowTitle(), QStringLiteral("signal0_timefreq%1").arg(stft->fig()->number()));
    EXPECT_EQ(stft->info.value("itemname"), "signal0_timefreq");
    EXPECT_EQ(stft->info.value("childitem"), "Figure");
    EXPECT_TRUE(x.w.linecontainer.isEmpty());
    // The image spans the event window from 0 to its length at the rate, whatever the segments.
    auto image = std::dynamic_pointer_cast<chartdoc::Dataelement>(stft->settings().getartist("ax1", "image1"));
    ASSERT_TRUE(image);
    const QVariantList extent = image->options().value("extent").toList();
    ASSERT_EQ(extent.size(), 4);
    EXPECT_DOUBLE_EQ(extent[0].toDouble(), 0);
    // The window's 700 samples last 0.07 s, and the frequency axis ends at half the rate, 5000 Hz.
    // Segments of 64 samples have their centres inside that span, so taking the extent from the
    // segment times would give a narrower image.
    EXPECT_DOUBLE_EQ(extent[1].toDouble(), 700.0 / 10000);
    EXPECT_DOUBLE_EQ(extent[2].toDouble(), 0);
    EXPECT_DOUBLE_EQ(extent[3].toDouble(), 5000);
    // Skips the question a chart normally asks on closing. Delivering the deferred deletion
    // matters too, as the next search uses the same title and must not find this window again.
    stft->closewithoutconfirm = true;
    stft->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Superlets: the installed transform's image and extent, drawn the same way.
    std::vector<double> seen;
    // The fake transform keeps the samples it is given and returns a small image with its own
    // extent. This shows that the window passes the event's 700 samples, the rate and the inner
    // settings, and that it draws the extent it gets back without working one out itself.
    x.w.services.superlets = [&](std::span<const double> seg, double fs, const Dict &params) {
        seen.assign(seg.begin(), seg.end());
        EXPECT_EQ(fs, 10000);
        EXPECT_EQ(params.value("c_1"), 3);
        SuperletOutput o;
        o.rows = 2;
        o.cols = 3;
        o.values = {1, 2, 3, 4, 5, 6};
        o.extent = {0, 0.07, 10, 100};
        return o;
    };
    Dict sl;
    sl.insert("c_1", 3);
    parm.insert("superletsparm", QVariant::fromValue(sl));
    answer = parm;
    x.w.superletsanalysis();
    EXPECT_EQ(seen.size(), 700u);
    windows = chartWindows("signal0_timefreq");
    ASSERT_EQ(windows.size(), 1);
    auto sup = std::dynamic_pointer_cast<chartdoc::Dataelement>(windows.front()->settings().getartist("ax1", "image1"));
    ASSERT_TRUE(sup);
    EXPECT_EQ(sup->options().value("extent").toList(), (QVariantList{0.0, 0.07, 10.0, 100.0}));
    EXPECT_TRUE(x.w.linecontainer.isEmpty());
    windows.front()->closewithoutconfirm = true;
    windows.front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chartWindows("signal0_timefreq").isEmpty());

    // The recurrence plot: a plain figure under its own number, not kept; the samples as dots up
    // to the last one's time.
    QString plainTitle;
    std::shared_ptr<plot::Figure> plain;
    // Replaces the function that returned nothing, to get hold of the figure and its title. It
    // still opens no window.
    x.w.figureWindow = [&](const QString &t, std::shared_ptr<plot::Figure> f) -> QWidget * {
        plainTitle = t;
        plain = std::move(f);
        return nullptr;
    };
    x.w.hooks.recurrence = [&](QWidget *, const Dict &) { return answer; };
    Dict pixels;
    // The size arrives as text, as a dialog's input field gives it, so the window has to convert
    // it.
    pixels.insert("pixel", "64");
    parm.insert("plotparm", QVariant::fromValue(pixels));
    answer = parm;
    x.w.rcplotallsignal();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plainTitle, QStringLiteral("Figure %1").arg(plain->number()));
    ASSERT_EQ(plain->axes().size(), 2u);
    // The axis ends at the time of the last sample, 699 / 10000 s, and not at the length of 0.07 s
    // that the images use.
    EXPECT_EQ(plain->axes().front()->xlim(), (std::pair<double, double>{0, 699.0 / 10000}));
    EXPECT_EQ(plain->axes().front()->lines().front()->linestyle(), "None");
    EXPECT_TRUE(x.w.linecontainer.isEmpty());

    // The window's own transform takes the superlet dialog's settings as they come.
    x.w.services = BatchServices::standard();
    Dict settings;
    settings.insert("ds", 100);
    settings.insert("endfs", 2000);
    settings.insert("basenorm", false);
    settings.insert("adaptive", true);
    settings.insert("order_max", 3);
    settings.insert("order_min", 1);
    settings.insert("c_1", 3);
    parm.insert("superletsparm", QVariant::fromValue(settings));
    answer = parm;
    x.w.superletsanalysis();
    windows = chartWindows("signal0_timefreq");
    ASSERT_EQ(windows.size(), 1);
    auto own = std::dynamic_pointer_cast<chartdoc::Dataelement>(windows.front()->settings().getartist("ax1", "image1"));
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->data().empty());
    // The top of the frequency axis is the upper frequency from the settings, 2000, and not half
    // the rate as for the first image.
    EXPECT_EQ(own->options().value("extent").toList().value(3).toDouble(), 2000);
    windows.front()->closewithoutconfirm = true;
    windows.front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---------------------------------------------------------------------------------------------
// unsaved changes

TEST(ToolboxWindow, UnsavedChangesAreAskedAboutBeforeTheyGo)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath("kept.tvnmd");
    // Each case lists whether the document is changed, the scripted replies, and what should
    // follow: a question, a close, a file. In the last one the user chooses Save and then cancels
    // the chooser. Nothing was saved, so the window must stay open and keep the changes.
    const struct {
        const char *what;
        bool edit;
        QList<int> answers;
        QStringList saves;
        bool asked, closes, written;
    } cases[] = {
        {"nothing changed", false, {}, {}, false, true, false},
        {"cancel", true, {QMessageBox::Cancel}, {}, true, false, false},
        {"discard", true, {QMessageBox::Discard}, {}, true, true, false},
        {"save", true, {QMessageBox::Save}, {saved}, true, true, true},
        {"save, chooser cancelled", true, {QMessageBox::Save}, {}, true, false, false},
    };
    for (const auto &c : cases) {
        // A file left by an earlier case would make the check on writing meaningless.
        QFile::remove(saved);
        auto *w = new RaridovuVuzuRed;
        auto dialogs = std::make_shared<ScriptedDialogs>();
        w->dialogs = dialogs;
        w->initdata(record(stepTrace(), {QVariantList{500, 800}}));
        EXPECT_FALSE(w->modified) << c.what;
        if (c.edit) {
            w->pointdbclicked(399);
            w->pointdbclicked(299);
            w->generatesteps();
            EXPECT_TRUE(w->modified) << c.what;
        }
        dialogs->answers = c.answers;
        dialogs->saves = c.saves;
        w->show();
        QPointer<QWidget> guard(w);
        const bool closed = w->close();
        EXPECT_EQ(!dialogs->questions.isEmpty(), c.asked) << c.what;
        EXPECT_EQ(closed, c.closes) << c.what;
        EXPECT_EQ(QFile::exists(saved), c.written) << c.what;
        // The question names the window and says that Save Project does not keep its events.
        for (const QString &q : dialogs->questions) {
            EXPECT_TRUE(q.contains("\"Vazizude Toolbox trace_A\"")) << q.toStdString();
            EXPECT_TRUE(q.contains("saved as a model file (Save Model), not with the project")) << q.toStdString();
            EXPECT_TRUE(q.contains("results handed to the project are already saved")) << q.toStdString();
        }
        // Windows that closed delete themselves once the posted deletion is delivered, and the
        // guard then reads null. Those that stayed open are deleted here by the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (guard)
            delete guard.data();
    }

    // Loading over changes asks too; a cancel leaves the document and asks for no file.
    Host x;
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    // Marking with no row selected changes no table, so it must not set the flag that leads to the
    // question.
    x.w.marksignal();  // nothing selected: no change
    EXPECT_FALSE(x.w.modified);
    x.click({399, 299});
    x.w.generatesteps();
    SignalModel *before = x.w.document();
    x.dialogs->answers = {QMessageBox::Cancel};
    x.dialogs->opens = {saved};
    x.w.loadmodel();
    EXPECT_EQ(x.w.document(), before);
    // The queued name is still there, so the question about the changes came before the chooser
    // and Cancel ended the whole operation.
    EXPECT_EQ(x.dialogs->opens, QStringList{saved});  // the chooser was not asked
    // Saving clears the mark.
    x.dialogs->saves = {dir.filePath("second.tvnmd")};
    x.w.savemodel();
    EXPECT_FALSE(x.w.modified);
}

// The main window's exit closes its toolboxes in two halves: every question first, then the
// closes. An answered question is not asked again by the close, and a Cancel leaves the window
// open with its changes.
TEST(ToolboxWindow, AnExitAsksItsQuestionOnceBeforeItCloses)
{
    auto *w = new RaridovuVuzuRed;
    auto dialogs = std::make_shared<ScriptedDialogs>();
    w->dialogs = dialogs;
    w->initdata(record(stepTrace(), {QVariantList{500, 800}}));
    w->pointdbclicked(399);
    w->pointdbclicked(299);
    w->generatesteps();
    ASSERT_TRUE(w->modified);
    // The test reads the window after it has closed and deletes it itself at the end, so it must
    // not delete itself on closing.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    windowkinds::ToolboxWindow *box = toolboxWindow(w);  // as the main window sees it; a child of w
    w->show();

    dialogs->answers = {QMessageBox::Cancel};
    // mayClose only asks and reports. After a Cancel the main window can give up its exit with no
    // toolbox closed yet.
    EXPECT_FALSE(box->mayClose());
    EXPECT_EQ(dialogs->questions.size(), 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->modified) << "a Cancel keeps the changes";

    dialogs->answers = {QMessageBox::Discard};
    EXPECT_TRUE(box->mayClose());
    EXPECT_EQ(dialogs->questions.size(), 2);
    EXPECT_TRUE(w->isVisible()) << "the question alone closes nothing";
    // An empty answer queue would reply Discard without any sign of it, so the unchanged number of
    // questions is the proof that the earlier answer was remembered.
    box->closeAsked();
    EXPECT_EQ(dialogs->questions.size(), 2) << "the close does not ask again";
    EXPECT_FALSE(w->isVisible());
    // The interface object is a child of the window and goes with it.
    delete w;
}

// ---------------------------------------------------------------------------------------------
// code run in the console as the window's job

TEST(ToolboxWindow, ConsoleCodeRunsAsAJobWithStop)
{
    QTemporaryDir dir;
    Host x;
    // The console's completion callback is kept here, so the test alone decides when a background
    // run ends. Calling it plays the part of the script returning.
    std::function<void()> finish;
    QStringList ran;
    int stops = 0;
    x.w.consoleFactory = [&](RaridovuVuzuRed &) -> std::optional<ToolboxConsole> {
        ToolboxConsole c;
        c.widget = new QWidget;
        // The prefixes record which entry was used. Code run as the window's job must go through
        // the background functions, so a "now" entry in the list means the window was blocked
        // instead.
        c.runfile = [&](const QString &p, const QString &) { ran << "now " + p; };
        c.runCode = [&](const QString &code) { ran << "now " + code; };
        c.runfileInBackground = [&](const QString &p, const QString &, std::function<void()> done) {
            ran << "job " + p;
            finish = std::move(done);
        };
        c.runCodeInBackground = [&](const QString &code, std::function<void()> done) {
            ran << "job " + code;
            finish = std::move(done);
        };
        c.stop = [&] { ++stops; };
        return c;
    };
    QString code = "while True: pass";
    x.w.assistantFactory = [&](RaridovuVuzuRed &w) -> std::optional<ToolboxAssistant> {
        return ToolboxAssistant{new QWidget(&w), [&] { return code; }, nullptr};
    };
    x.w.initdata(record(stepTrace(), {QVariantList{500, 800}}));
    x.w.show();
    x.w.startipythgon();
    x.w.startGPT();

    // One batch action stands for the group, which is locked and released as a whole while a job
    // runs.
    QAction *batch = x.w.actioncontainer.at(x.w.batchaction.front());
    const QString script = dir.filePath("job.py");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    x.w.lineEdit_ipcwd_2->setText(script);
    for (const char *start : {"assistant", "script"}) {
        ran.clear();
        // Cleared so that the assertion after the start tells whether this round received a
        // callback, and not the one before it.
        finish = nullptr;
        if (QLatin1String(start) == QLatin1String("assistant"))
            x.w.run_code_from_gpt();
        else
            x.w.ipythonrunfile_2->click();  // "RunScript Batch"
        ASSERT_TRUE(finish) << start;
        EXPECT_TRUE(x.w.jobRunning()) << start;
        EXPECT_TRUE(x.w.statusbar->stopbatch->isVisible()) << start;
        EXPECT_FALSE(batch->isEnabled()) << start;
        // one job at a time; the console stays while it runs
        x.w.runscriptonThread();
        x.w.closeipython();
        EXPECT_TRUE(x.w.ipythonqt) << start;
        EXPECT_EQ(ran.size(), 1) << start;
        x.w.statusbar->stopbatch->click();
        // Stop passes a request to the console and no more. The job counts as running until the
        // callback comes, because the code may need time to end.
        EXPECT_EQ(stops, 1) << start;
        finish();
        EXPECT_FALSE(x.w.jobRunning()) << start;
        EXPECT_FALSE(x.w.statusbar->stopbatch->isVisible()) << start;
        EXPECT_TRUE(batch->isEnabled()) << start;
        stops = 0;
    }
    // The list was emptied at the start of the round, so it holds the script's one entry.
    EXPECT_EQ(ran, QStringList{"job " + script});

    // Closing during a run stops it and closes once it has ended.
    x.w.run_code_from_gpt();
    ASSERT_TRUE(x.w.jobRunning());
    // The first close returns false and asks the console to stop. The window remembers the request
    // and closes by itself when the callback reports the end, so the user does not have to close
    // it again.
    EXPECT_FALSE(x.w.close());
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(x.w.isVisible());
    finish();
    EXPECT_FALSE(x.w.isVisible());
}
