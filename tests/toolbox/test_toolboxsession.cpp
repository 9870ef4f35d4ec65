// The toolbox as a user who lives in it meets it: closing the window during a batch job, the
// per-event multistep analysis over marked events, handing results over, an extraction that finds
// nothing, the hovered event point, and what a closed toolbox gives back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <qcustomplot.h>

#include "base/dictread.h"
#include "base/errorboundary.h"
#include "base/executor.h"
#include "core/workbook.h"
#include "filesizelimit.h"
#include "h5/pytables.h"
#include "toolbox/signalextraction.h"
#include "toolboxdlg/extractdialog.h"
#include "toolboxui/blockadebench.h"
#include "toolboxui/eventsummaryfig.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::toolbox;
using namespace tvn::toolboxui;

namespace {

// Notices are kept; questions answer from a queue (an empty one says Ok).
class ScriptedDialogs : public tvn::widgets::UserDialogs {
public:
    QList<std::pair<QString, QString>> notices;
    QStringList questions, warningTitles;
    QList<int> answers;
    QStringList saves, opens;  // file dialogs answer from these; an empty one is a cancel
    void notice(QWidget *, const Notice &n) override { notices.append({n.title, n.text}); }
    int question(QWidget *, const QString &, const QString &text, int) override
    {
        questions << text;
        return answers.isEmpty() ? int(QMessageBox::Ok) : answers.takeFirst();
    }
    int warning(QWidget *, const QString &title, const QString &text, int) override
    {
        warningTitles << title;
        questions << text;
        return answers.isEmpty() ? int(QMessageBox::Ok) : answers.takeFirst();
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

// 100 pA everywhere with a 40 pA blockade of 100 samples every 1000 samples from sample 500.
NdArray blockadeTrace(std::int64_t n, double depth = 40)
{
    NdArray a = NdArray::allocate(DType::Float64, {n});
    auto s = a.mutableSpan<double>();
    for (std::int64_t i = 0; i < n; ++i)
        s[size_t(i)] = (i % 1000 >= 500 && i % 1000 < 600) ? 100.0 - depth : 100.0;
    return a;
}

Dict record(NdArray samples, QVariantList pairs, double fs = 10000)
{
    return {{"rawdata", QVariant::fromValue(samples)},
            {"fs", fs},
            {"filename", "trace_A"},
            {"unit", "pA"},
            {"attrinfo", Dict{{"filename", "src"}, {"comments", ""}, {"Range", QVariantList{0, 1}}}.toVariant()},
            {"signal", pairs}};
}

QVariantList eventPairs(int events)
{
    QVariantList pairs;
    for (int k = 0; k < events; ++k)
        pairs << QVariant(QVariantList{1000 * k + 450, 1000 * k + 650});
    return pairs;
}

struct Host {
    QPointer<RaridovuVuzuRed> w = new RaridovuVuzuRed;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();

    Host()
    {
        w->dialogs = dialogs;
        w->figureWindow = [](const QString &, std::shared_ptr<plot::Figure>) -> QWidget * { return nullptr; };
    }
    ~Host() { delete w.data(); }
    bool waitIdle()
    {
        return QTest::qWaitFor([&] { return !w || !w->jobRunning(); }, 20000);
    }
};

Dict spectralRecord(const QString &folder)
{
    Dict parm;
    parm.insert("input", 1);  // every event
    parm.insert("tofigure", false);
    parm.insert("tofile", false);
    parm.insert("folder", folder);
    parm.insert("suffix", ".npy");
    parm.insert("superletsparm", QVariant::fromValue(Dict{}));
    return parm;
}

SuperletOutput tinyMap()
{
    SuperletOutput o;
    o.rows = 1;
    o.cols = 1;
    o.values = {1};
    o.extent = {0, 1, 0, 1};
    return o;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// closing the window during a batch job

// The window as the program makes it (deleted when it closes): closing it during a superlet run
// over every event ends the run within one event and leaves no figure of a later event.
TEST(ToolboxSession, ClosingTheWindowStopsItsBatchJobWithinOneEvent)
{
    QTemporaryDir dir;
    Host x;
    const int events = 40;
    x.w->initdata(record(blockadeTrace(1000 * events), eventPairs(events)));
    std::atomic<int> calls{0};
    std::atomic<bool> closed{false};
    std::atomic<int> callsAfterClose{0};
    x.w->services.superlets = [&](std::span<const double>, double, const Dict &) {
        if (closed)
            ++callsAfterClose;
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return tinyMap();
    };
    const Dict parm = spectralRecord(dir.path());
    x.w->hooks.superlets = [&](QWidget *, const Dict &) -> std::optional<Dict> { return parm; };
    x.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(x.w));
    x.w->superletsanalysis();
    ASSERT_TRUE(x.w->jobRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 5000));
    x.w->close();
    closed = true;
    // The run ends within an event of the close; the window goes once it has.
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.w.isNull(); }, 20000));
    EXPECT_LT(calls.load(), events);
    // the events already in flight when the close came finish; no later one starts (one may
    // have passed its check as the close came)
    EXPECT_LE(callsAfterClose.load(), 1);
    EXPECT_LT(QDir(dir.path()).entryList({"*_superlets*"}, QDir::Files).size(), events);
}

// A close during an extraction or the per-event multistep analysis stops the run and says
// nothing of it: no "the extraction was stopped", no "finished!".
TEST(ToolboxSession, ACloseDuringARunSaysNothing)
{
    for (const char *model : {"singleStepOriginal", "IDMS"}) {
        SCOPED_TRACE(model);
        Host x;
        x.w->initdata(record(blockadeTrace(40000), eventPairs(40)));
        std::atomic<bool> started{false};
        x.w->services.extract = [&](Dict &, const NdArray &, const std::function<void(int)> &,
                                    const std::atomic<bool> &stop) -> EngineOutput {
            started = true;
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            throw ExtractionStopped();
        };
        x.w->services.idms = [&](std::span<const double> w, const Dict &, std::int64_t, std::int64_t label,
                                 const QString &) {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            IdmsOutput o;
            o.ok = true;
            o.table =
                std::make_shared<Frame>(std::vector<Column>{Column::fromDoubles(std::vector<double>{double(label)})},
                                        QVariantList{"signalLabel"});
            o.fit.assign(w.size(), 1.0);
            return o;
        };
        Dict answer = defaultExtractionRecord(model);
        answer.insert("fluctuation", 10.0);
        x.w->hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> { return answer; };
        x.w->show();
        x.w->alysisDialog();
        ASSERT_TRUE(x.w->jobRunning());
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
        x.dialogs->answers = {QMessageBox::Discard};  // the question about the unsaved model
        const std::weak_ptr<SignalModel> document = x.w->signalmodel;
        x.w->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return x.w.isNull(); }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return document.expired(); }, 5000)) << "the document is freed";
        for (const auto &n : x.dialogs->notices)
            ADD_FAILURE() << n.first.toStdString() << ": " << n.second.toStdString();
    }
}

// A Stop pressed while the cut runs keeps the cut it finishes and ends as a finished run, with no
// alert of a stopped extraction.
TEST(ToolboxSession, StopDuringTheCutKeepsTheFinishedCut)
{
    Host x;
    x.w->initdata(record(blockadeTrace(5000), {}));
    std::atomic<bool> stopped{false};
    x.w->services.cut = [&](const NdArray &, const Dict &, std::int64_t) {
        while (!stopped)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return std::vector<std::pair<std::int64_t, std::int64_t>>{{500, 600}, {1500, 1600}};
    };
    const Dict answer = defaultExtractionRecord("cutsignal");
    x.w->hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> { return answer; };
    x.w->show();
    x.w->alysisDialog();
    ASSERT_TRUE(x.w->jobRunning());
    ASSERT_TRUE(x.w->statusbar->stopbatch->isVisible());
    QTest::mouseClick(x.w->statusbar->stopbatch, Qt::LeftButton);
    stopped = true;
    ASSERT_TRUE(x.waitIdle());
    EXPECT_EQ(x.w->document()->datalist(), (QStringList{"signal0", "signal1"}));
    ASSERT_FALSE(x.dialogs->notices.isEmpty());
    for (const auto &n : x.dialogs->notices)
        EXPECT_FALSE(n.second.contains("Traceback") || n.second.contains("stopped")) << n.second.toStdString();
    EXPECT_TRUE(x.dialogs->notices.last().second.startsWith("Finished"));
}

// ---------------------------------------------------------------------------------------------
// the per-event multistep analysis over the user's marks

namespace {
// Two-level staircases: 100 -> 70 -> 40 -> 100 in each event window, so IDMS finds two inner
// levels and a summary row.
NdArray staircaseTrace(int events)
{
    const std::int64_t n = 1000 * events;
    NdArray a = NdArray::allocate(DType::Float64, {n});
    auto s = a.mutableSpan<double>();
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t k = i % 1000;
        s[size_t(i)] = k >= 400 && k < 500 ? 70.0 : k >= 500 && k < 600 ? 40.0 : 100.0;
    }
    return a;
}

double cellOf(const Frame &t, const char *column, qsizetype row)
{
    return t.column(QString::fromLatin1(column)).at(row).toDouble();
}
}  // namespace

TEST(ToolboxSession, IdmsAsksFirstAndKeepsEachEventsMarks)
{
    Host x;
    x.w->initdata(record(staircaseTrace(3), eventPairs(3)));
    // A first IDMS run gives every event its table; the user then marks stages of two events.
    Dict answer = defaultExtractionRecord("IDMS");
    answer.insert("fluctuation", 10.0);
    x.w->hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> { return answer; };
    x.w->alysisDialog();
    ASSERT_TRUE(x.waitIdle());
    EXPECT_TRUE(x.dialogs->questions.isEmpty());  // nothing was there to replace
    SignalModel &doc = *x.w->document();
    for (const QString &key : doc.datalist())
        ASSERT_TRUE(doc.event(key).signal()) << key.toStdString();
    const Frame first = *doc.event("signal0").signal();
    ASSERT_EQ(first.rowCount(), 3);
    // the summary row's ratio is the one its mean level gives
    EXPECT_NEAR(cellOf(first, "Current", 2), 55, 0.5);
    EXPECT_NEAR(cellOf(first, "I_I0", 2), cellOf(first, "Current", 2) / cellOf(first, "Baseline", 2), 1e-12);
    EXPECT_NEAR(cellOf(first, "I_I0", 2), 1 - cellOf(first, "DeltaI_I0", 2), 1e-12);
    EXPECT_LT(cellOf(first, "I_I0", 2), 0.6);

    // marks through the result table, as the user sets them: the second stage of signal0, the
    // summary of signal2
    auto markRow = [&](int row, int tableRow) {
        x.w->listView->setCurrentIndex(x.w->datalistmodel->index(row));
        x.w->tableView->selectRow(tableRow);
        x.w->marksignal();
    };
    markRow(0, 1);
    markRow(2, 2);
    ASSERT_TRUE(isMarked(*doc.event("signal0").signal()));

    // A second run asks first; Cancel leaves every table as it is.
    x.dialogs->answers = {QMessageBox::Cancel};
    const auto before = doc.event("signal0").signal();
    x.w->alysisDialog();
    ASSERT_EQ(x.dialogs->questions.size(), 1);
    EXPECT_TRUE(x.dialogs->questions.front().contains("3 of the 3 events"))
        << x.dialogs->questions.front().toStdString();
    EXPECT_FALSE(x.w->jobRunning());
    EXPECT_EQ(doc.event("signal0").signal(), before);

    // Ok runs it; every marked stage keeps its mark, and no other stage gains one.
    x.w->alysisDialog();
    ASSERT_EQ(x.dialogs->questions.size(), 2);
    ASSERT_TRUE(x.waitIdle());
    EXPECT_NE(doc.event("signal0").signal(), before);
    const struct {
        const char *key;
        std::vector<double> marks;
    } want[] = {{"signal0", {0, 1, 0}}, {"signal1", {0, 0, 0}}, {"signal2", {0, 0, 1}}};
    for (const auto &c : want) {
        const Frame &t = *doc.event(c.key).signal();
        ASSERT_EQ(t.rowCount(), 3) << c.key;
        for (qsizetype r = 0; r < 3; ++r)
            EXPECT_EQ(cellOf(t, "marker", r), c.marks[size_t(r)]) << c.key << " row " << r;
    }
}

// A stage table of another detector becomes the IDMS table: a marked stage whose index the new
// table has keeps its mark; an event marked only on stages the new table lacks stays marked on
// its summary row.
TEST(ToolboxSession, MarksFollowTheirStagesIntoTheNewTable)
{
    auto table = [](std::vector<double> stages, std::vector<double> marks) {
        return Frame({Column::fromDoubles(stages), Column::fromDoubles(marks), Column::fromDoubles(stages)},
                     QVariantList{"stageindex", "marker", "Current"});
    };
    const Frame idms = table({0, 1, -1}, {0, 0, 0});
    const struct {
        const char *what;
        Frame from;
        std::vector<double> want;
        qsizetype count;
    } cases[] = {
        {"the same stage", table({0, 1, 2, 3}, {0, 1, 0, 0}), {0, 1, 0}, 1},
        {"two stages", table({0, 1}, {1, 1}), {1, 1, 0}, 2},
        {"only a stage the new table lacks", table({0, 1, 2, 3}, {0, 0, 0, 1}), {0, 0, 1}, 1},
        {"nothing marked", table({0, 1}, {0, 0}), {0, 0, 0}, 0},
    };
    for (const auto &c : cases) {
        Frame to = idms;
        EXPECT_EQ(carryMarks(c.from, to), c.count) << c.what;
        for (qsizetype r = 0; r < 3; ++r)
            EXPECT_EQ(to.column(QVariant("marker")).at(r).toDouble(), c.want[size_t(r)]) << c.what << " row " << r;
    }
}

// ---------------------------------------------------------------------------------------------
// the model file of a multistep analysis

namespace {

// The user marks table row `tableRow` of list row `row`, as through the table's context menu.
void markStage(RaridovuVuzuRed &w, int row, int tableRow)
{
    w.listView->setCurrentIndex(w.datalistmodel->index(row));
    w.tableView->selectRow(tableRow);
    w.marksignal();
}

int rowOf(RaridovuVuzuRed &w, const QString &key)
{
    return int(w.document()->datalist().indexOf(key));
}

// Every cell of two tables, NaN equal to NaN, with their column labels and row counts.
void expectSameTable(const Frame &want, const Frame &got, const std::string &what)
{
    ASSERT_EQ(got.columnLabels(), want.columnLabels()) << what;
    ASSERT_EQ(got.rowCount(), want.rowCount()) << what;
    for (qsizetype c = 0; c < want.columnCount(); ++c)
        for (qsizetype r = 0; r < want.rowCount(); ++r) {
            const QVariant a = want.at(r, c), b = got.at(r, c);
            const bool nan = std::isnan(a.toDouble()) && std::isnan(b.toDouble());
            EXPECT_TRUE(nan || a == b) << what << " row " << r << " column " << c << ": " << a.toString().toStdString()
                                       << " became " << b.toString().toStdString();
        }
}

}  // namespace

// A model of the per-event multistep analysis, saved and loaded through the window, gives back
// every event, its table, marks and check, the fit and the header exactly: alone, with marked
// stages, and with a confirmed hand-made event. The first event was deleted, so the events'
// names are not their positions in the list.
TEST(ToolboxSession, AMultistepModelComesBackWholeFromItsFile)
{
    struct Case {
        const char *what;
        bool marks, handMade;
    };
    for (const Case &c :
         {Case{"alone", false, false}, Case{"with marks", true, false}, Case{"with a hand-made event", true, true}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        Host x;
        x.w->initdata(record(staircaseTrace(4), eventPairs(4)));
        x.w->listView->setCurrentIndex(x.w->datalistmodel->index(0));
        QTest::mouseClick(x.w->pbt_del, Qt::LeftButton);
        ASSERT_EQ(x.w->document()->datalist(), (QStringList{"signal1", "signal2", "signal3"}));
        Dict answer = defaultExtractionRecord("IDMS");
        answer.insert("fluctuation", 10.0);
        x.w->hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> { return answer; };
        x.w->alysisDialog();
        ASSERT_TRUE(x.waitIdle());
        if (c.marks) {
            markStage(*x.w, rowOf(*x.w, "signal1"), 1);
            markStage(*x.w, rowOf(*x.w, "signal3"), 2);
        }
        // the user checks signal2 in the list
        ASSERT_TRUE(x.w->datalistmodel->setData(x.w->datalistmodel->index(rowOf(*x.w, "signal2")), Qt::Checked,
                                                Qt::CheckStateRole));
        if (c.handMade) {
            // where the deleted event was: Manual, a region, addsignal, Manual again, then two
            // boundaries and Confirm
            QAction *manual = x.w->actioncontainer.at("actionManualAdd");
            manual->trigger();
            x.w->lr->setRegion(0.045, 0.065);
            x.w->actioncontainer.at("actionaddsignal")->trigger();
            manual->trigger();
            x.w->listView->setCurrentIndex(x.w->datalistmodel->index(rowOf(*x.w, "signal4")));
            x.w->pointdbclicked(150);
            x.w->pointdbclicked(350);
            QTest::mouseClick(x.w->pbt_confirm, Qt::LeftButton);
            ASSERT_TRUE(x.w->document()->event("signal4").signal());
        }
        const SignalModel &doc = *x.w->document();
        ASSERT_EQ(doc.fitmode(), c.handMade ? "manual" : "IDMS");  // Manual mode leaves "manual"
        for (const QString &key : doc.datalist())
            ASSERT_TRUE(doc.event(key).signal()) << key.toStdString();

        const QString path = dir.filePath("idms.tvnmd");
        x.dialogs->saves << path;
        x.w->actioncontainer.at("actionsavemodel")->trigger();
        ASSERT_FALSE(x.dialogs->notices.isEmpty());
        ASSERT_EQ(x.dialogs->notices.last().second, "Model save finished!");

        Host y;
        y.dialogs->opens << path;
        y.w->actioncontainer.at("actionloadmodel")->trigger();
        ASSERT_FALSE(y.dialogs->notices.isEmpty());
        EXPECT_EQ(y.dialogs->notices.last().second, "Model Load succeed!");
        const SignalModel &back = *y.w->document();
        ASSERT_EQ(back.datalist(), doc.datalist());
        EXPECT_EQ(back.fitmode(), doc.fitmode());
        for (const QString &key : doc.datalist()) {
            const SignalArray a = doc.event(key), b = back.event(key);
            EXPECT_EQ(b.startindex(), a.startindex()) << key.toStdString();
            EXPECT_EQ(b.stopindex(), a.stopindex()) << key.toStdString();
            EXPECT_EQ(b.name(), a.name()) << key.toStdString();
            EXPECT_EQ(b.checked(), a.checked()) << key.toStdString();
            ASSERT_TRUE(b.signal()) << key.toStdString();
            expectSameTable(*a.signal(), *b.signal(), key.toStdString());
        }
        expectSameTable(*doc.htinfo, *back.htinfo, "header");
        EXPECT_EQ(back.fitdata().read(0, back.fitdata().size()), doc.fitdata().read(0, doc.fitdata().size()));
        if (c.marks) {
            EXPECT_TRUE(isMarked(*back.event("signal1").signal()));
            EXPECT_EQ(back.event("signal2").checked(), 1);
        }
    }
}

// A save that fails says so under its own name, also when Load asked for it, and the changes
// stay; rows of a file that no event claims are counted, not reported as a plain success.
TEST(ToolboxSession, AFailedSaveIsTheSavesAndLeftOutRowsAreCounted)
{
    QTemporaryDir dir;
    Host x;
    x.w->initdata(record(staircaseTrace(3), eventPairs(3)));
    x.w->listView->setCurrentIndex(x.w->datalistmodel->index(0));
    QTest::mouseClick(x.w->pbt_del, Qt::LeftButton);
    SignalModel *before = x.w->document();
    x.dialogs->answers = {QMessageBox::Save};
    x.dialogs->saves << dir.filePath("missing/folder/m.tvnmd");
    x.dialogs->opens << dir.filePath("other.tvnmd");
    QList<ErrorReport> reports;
    setErrorReporter([&](const ErrorReport &r) { reports << r; });
    x.w->actioncontainer.at("actionloadmodel")->trigger();
    setErrorReporter({});
    EXPECT_TRUE(reports.isEmpty());
    ASSERT_EQ(x.dialogs->warningTitles, QStringList{"Save"});
    EXPECT_EQ(x.dialogs->opens.size(), 1) << "the load stopped at the failed save";
    EXPECT_EQ(x.w->document(), before);
    EXPECT_EQ(x.w->document()->size(), 2);
    {
        // the box has no catalogue entries: it reads the same under Chinese
        QTranslator zh;
        ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
        QCoreApplication::installTranslator(&zh);
        x.dialogs->answers = {QMessageBox::Save};
        x.dialogs->saves << dir.filePath("missing/folder/m.tvnmd");
        x.w->actioncontainer.at("actionloadmodel")->trigger();
        QCoreApplication::removeTranslator(&zh);
        EXPECT_EQ(x.dialogs->warningTitles.last(), "Save");
        EXPECT_TRUE(x.dialogs->questions.last().startsWith("The model was not saved to"));
    }

    // a file whose second event's rows name no event
    const QString path = dir.filePath("m.tvnmd");
    x.w->document()->event("signal1").setSignal(
        std::make_shared<Frame>(std::vector<Column>{Column::fromDoubles(std::vector<double>{1, 2}),
                                                    Column::fromDoubles(std::vector<double>{0, 0})},
                                QVariantList{"Current", "marker"}));
    x.dialogs->saves << path;
    x.w->actioncontainer.at("actionsavemodel")->trigger();
    {
        const QByteArray name = QFile::encodeName(path);
        h5::Handle file(h5::checkId(H5Fopen(name.constData(), H5F_ACC_RDWR, H5P_DEFAULT), "open"));
        h5::Handle info(h5::checkId(H5Dopen2(file, "/resdata/infotable", H5P_DEFAULT), "info"));
        std::vector<std::int64_t> rows = h5::readInt64(info);
        rows[0] = 8;
        h5::check(H5Dwrite(info, H5T_NATIVE_INT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, rows.data()), "write");
    }
    Host y;
    y.dialogs->opens << path;
    y.w->actioncontainer.at("actionloadmodel")->trigger();
    ASSERT_FALSE(y.dialogs->notices.isEmpty());
    const QString said = y.dialogs->notices.last().second;
    EXPECT_TRUE(said.contains("2 of the 2 result rows")) << said.toStdString();
}

// ---------------------------------------------------------------------------------------------
// handing the results over

// An event added by hand has no table yet: the hand-over says how many events it holds and how
// many were left out, and why.
TEST(ToolboxSession, TheHandOverSaysWhatItLeftOut)
{
    Host x;
    x.w->initdata(record(staircaseTrace(3), eventPairs(3)));
    Dict answer = defaultExtractionRecord("IDMS");
    answer.insert("fluctuation", 10.0);
    x.w->hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> { return answer; };
    x.w->alysisDialog();
    ASSERT_TRUE(x.waitIdle());
    // one event by hand: Manual, a region, addsignal, Manual again
    QAction *manual = x.w->actioncontainer.at("actionManualAdd");
    manual->trigger();
    ASSERT_TRUE(manual->isChecked());
    ASSERT_TRUE(x.w->lr);
    x.w->lr->setRegion(0.21, 0.22);
    x.w->actioncontainer.at("actionaddsignal")->trigger();
    manual->trigger();
    ASSERT_EQ(x.w->document()->size(), 4);

    QList<std::shared_ptr<TvnTbModel>> books;
    x.w->resultSink = [&](const std::shared_ptr<TvnTbModel> &b, const QString &, const Dict &) { books << b; };
    Dict target;
    target.insert("target", "app");
    target.insert("input", 0);
    x.w->hooks.exportTable = [&](QWidget *, const Dict &) -> std::optional<Dict> { return target; };
    x.dialogs->notices.clear();
    x.w->actioncontainer.at("actionResult")->trigger();
    ASSERT_EQ(books.size(), 1);
    ASSERT_EQ(x.dialogs->notices.size(), 1);
    const QString said = x.dialogs->notices.front().second;
    EXPECT_TRUE(said.contains("3 of the 4 chosen events")) << said.toStdString();
    EXPECT_TRUE(said.contains("1 left out")) << said.toStdString();
    EXPECT_TRUE(said.contains("by hand")) << said.toStdString();

    // The user had checked the detected events in the list: the hand-made one, not checked, is
    // not among the checked events the hand-over takes, and the notice says so.
    for (const QString key : {"signal0", "signal1", "signal2"})
        ASSERT_TRUE(
            x.w->datalistmodel->setData(x.w->datalistmodel->index(rowOf(*x.w, key)), Qt::Checked, Qt::CheckStateRole));
    target.insert("input", 2);
    x.dialogs->notices.clear();
    x.w->actioncontainer.at("actionResult")->trigger();
    ASSERT_EQ(books.size(), 2);
    EXPECT_EQ(books.last()->value("result")->rowcount(), books.first()->value("result")->rowcount());
    ASSERT_EQ(x.dialogs->notices.size(), 1);
    const QString checked = x.dialogs->notices.front().second;
    EXPECT_TRUE(checked.contains("1 of the 4 events are not among the checked events")) << checked.toStdString();
    EXPECT_FALSE(checked.contains("chosen events")) << "every checked event has its table";
}

// ---------------------------------------------------------------------------------------------
// an extraction that finds nothing, and the level lines after it

// The dialog as the program opens it from what the window hands it; the user accepts the
// fields as they are shown.
std::optional<Dict> acceptAsShown(QWidget *, const Dict &context)
{
    std::optional<std::pair<double, double>> levels;
    const QVariantList l = context.value("initlevel").toList();
    if (l.size() == 2)
        levels = std::pair{l[0].toDouble(), l[1].toDouble()};
    toolboxdlg::Extractdialog dialog(nullptr, recordArg(context.value("tempparm")), levels);
    return dialog.getInput();
}

TEST(ToolboxSession, AnEmptyRunSaysSoAndTheNextDialogShowsThePreviousRecord)
{
    Host x;
    x.w->initdata(record(blockadeTrace(20000), eventPairs(3)));
    ASSERT_FALSE(x.w->scatteritems.isEmpty());  // the first event on display
    QList<double> thresholds;
    x.w->services.extract = [&](Dict &parm, const NdArray &, const std::function<void(int)> &,
                                const std::atomic<bool> &) {
        thresholds << parm.value("stepThrehold").toDouble();
        return EngineOutput{};  // no event
    };
    x.w->hooks.extract = acceptAsShown;
    // First run: no level lines yet, the fields as they open.
    x.w->alysisDialog();
    ASSERT_TRUE(x.waitIdle());
    ASSERT_EQ(thresholds.size(), 1);
    ASSERT_FALSE(x.dialogs->notices.isEmpty());
    const QString said = x.dialogs->notices.last().second;
    EXPECT_TRUE(said.startsWith("Finished\n0 events found with the threshold")) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::number(thresholds.front()) + " pA")) << said.toStdString();
    // the event shown before is gone, and so is its view
    EXPECT_TRUE(x.w->scatteritems.isEmpty());
    EXPECT_EQ(x.w->pw->graphCount(), 0);
    EXPECT_FALSE(x.w->statusbar->currentMessage().contains("signal")) << x.w->statusbar->currentMessage().toStdString();

    // RawPlot draws the level lines and the user drags them; the dialog opened next still shows
    // the previous run's record.
    const Dict previous = *x.w->analysisparm;
    x.w->actioncontainer.at("actionplotrawdata")->trigger();
    const auto drawn = x.w->initlevel();
    ASSERT_TRUE(drawn);
    const double gap = drawn->first - drawn->second;
    x.w->baselinecurose->setValue(drawn->first - gap / 10);
    x.w->levelcurose->setValue(drawn->second + gap / 10);
    const auto lines = x.w->initlevel();
    ASSERT_TRUE(lines);
    ASSERT_NE(lines->first, previous.value("baseLine").toDouble());
    ASSERT_NE(lines->second, previous.value("stepThrehold").toDouble());
    x.w->actioncontainer.at("actionSigExtraction")->trigger();
    ASSERT_TRUE(x.waitIdle());
    ASSERT_EQ(thresholds.size(), 2);
    EXPECT_DOUBLE_EQ(thresholds.back(), previous.value("stepThrehold").toDouble());
    EXPECT_DOUBLE_EQ(x.w->analysisparm->value("baseLine").toDouble(), previous.value("baseLine").toDouble());
    // A cancelled dialog leaves no record: the next opening starts from the lines.
    x.w->hooks.extract = [](QWidget *, const Dict &) -> std::optional<Dict> { return std::nullopt; };
    x.w->actioncontainer.at("actionSigExtraction")->trigger();
    EXPECT_FALSE(x.w->analysisparm);
    x.w->hooks.extract = acceptAsShown;
    x.w->actioncontainer.at("actionSigExtraction")->trigger();
    ASSERT_TRUE(x.waitIdle());
    ASSERT_EQ(thresholds.size(), 3);
    EXPECT_DOUBLE_EQ(thresholds.back(), lines->second);
    EXPECT_DOUBLE_EQ(x.w->analysisparm->value("baseLine").toDouble(), lines->first);
    // What the user then types stays.
    Dict typed = *x.w->analysisparm;
    typed.insert("stepThrehold", 77.0);
    x.w->analysisparm = typed;
    x.w->actioncontainer.at("actionSigExtraction")->trigger();
    ASSERT_TRUE(x.waitIdle());
    EXPECT_DOUBLE_EQ(thresholds.back(), 77.0);
}

// The extreme-jump detector takes no threshold from the record: an empty run of it names the
// sigma it measured the jumps with, never the threshold field it did not read.
TEST(ToolboxSession, AnEmptyExtremeJumpRunNamesItsSigma)
{
    Host x;
    x.w->initdata(record(blockadeTrace(20000), eventPairs(3)));
    x.w->services.extract = [](Dict &, const NdArray &, const std::function<void(int)> &, const std::atomic<bool> &) {
        return EngineOutput{};
    };
    x.w->hooks.extract = [](QWidget *, const Dict &) -> std::optional<Dict> {
        Dict shown;
        shown.insert("model", "extremejump");
        shown.insert("stepThrehold", 75.0);
        shown.insert("sigma", qlonglong(4));
        const toolboxdlg::Extractdialog dialog(nullptr, shown);
        return dialog.getInput();
    };
    x.w->alysisDialog();
    ASSERT_TRUE(x.waitIdle());
    ASSERT_FALSE(x.dialogs->notices.isEmpty());
    const QString said = x.dialogs->notices.last().second;
    EXPECT_TRUE(said.startsWith("Finished\n0 events found with sigma 4: no drop between extremes is larger than 4 "
                                "times the spread of those jumps"))
        << said.toStdString();
    EXPECT_FALSE(said.contains("75")) << said.toStdString();
}

// ---------------------------------------------------------------------------------------------
// hovering over an event's samples

namespace {
// The hover marker drawn on the plot: a graph of one point drawn at size 10.
QCPGraph *hoverGraph(QCustomPlot *plot)
{
    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPGraph *g = plot->graph(i);
        if (g->scatterStyle().size() == 10 && g->dataCount() == 1)
            return g;
    }
    return nullptr;
}
}  // namespace

TEST(ToolboxSession, ThePointUnderTheCursorGrowsOnAnEventNotExtracted)
{
    Host x;
    x.w->initdata(record(blockadeTrace(5000), eventPairs(3)));
    x.w->resize(1200, 800);
    x.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(x.w));
    x.w->listView->setCurrentIndex(x.w->datalistmodel->index(1));
    QCustomPlot *plot = x.w->pw;
    plot->replot();
    // the sample of window index 150 (trace sample 1600, inside the blockade)
    const SignalModel &doc = *x.w->document();
    const auto [s0, s1] = doc.sliceindex();
    const std::int64_t sample = s0 + 150;
    const double t = double(sample) / 10000, y = doc.rawdata().value(sample);
    // the pixel nearest the sample, so the cursor is nearer it than its neighbours whatever the plot's width
    const QPoint at(qRound(plot->xAxis->coordToPixel(t)), qRound(plot->yAxis->coordToPixel(y)));
    QTest::mouseMove(plot, at);
    QCoreApplication::processEvents();
    QCPGraph *g = hoverGraph(plot);
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(g->data()->begin()->key, t);
    EXPECT_DOUBLE_EQ(g->data()->begin()->value, y);
    EXPECT_EQ(g->scatterStyle().pen().color(), QColor(0, 255, 0));
    EXPECT_EQ(g->scatterStyle().brush().color(), QColor(255, 0, 0));
    // drawn as it reads: red inside, green on its rim
    plot->replot();
    const QImage drawn = plot->toPixmap().toImage();
    EXPECT_EQ(drawn.pixelColor(at), QColor(255, 0, 0));
    bool greenRim = false;
    for (int dx = 3; dx <= 7; ++dx) {
        const QColor c = drawn.pixelColor(at + QPoint(dx, 0));
        greenRim = greenRim || (c.green() > 120 && c.green() > c.red() + 40);
    }
    EXPECT_TRUE(greenRim);
    // away from every point it goes
    ASSERT_EQ(y, 100.0);  // the top of the window: 60 pixels below it lies no sample
    QTest::mouseMove(plot, at + QPoint(0, 60));
    QCoreApplication::processEvents();
    EXPECT_FALSE(hoverGraph(plot));

    // An extracted event and the modes without picking do not react.
    for (const char *mode : {"IDMS", "singleStepAdept2", "multistepKmeans"}) {
        x.w->document()->setFitmode(mode);
        x.w->signalviewupdate();
        QTest::mouseMove(plot, at + QPoint(1, 0));
        QTest::mouseMove(plot, at);
        QCoreApplication::processEvents();
        EXPECT_FALSE(hoverGraph(plot)) << mode;
    }
}

// ---------------------------------------------------------------------------------------------
// exports

// The finished messages of the two exports that write at once stay in the status bar until
// another message replaces them.
TEST(ToolboxSession, TheExportsFinishedMessagesStay)
{
    Host x;
    x.w->initdata(record(staircaseTrace(3), eventPairs(3)));
    Dict answer = defaultExtractionRecord("IDMS");
    answer.insert("fluctuation", 10.0);
    x.w->hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> { return answer; };
    x.w->alysisDialog();
    ASSERT_TRUE(x.waitIdle());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    Dict table{{"target", "file"}, {"path", dir.filePath("events.csv")}, {"input", 0}, {"suffix", ".csv"}};
    x.w->hooks.exportTable = [&](QWidget *, const Dict &) -> std::optional<Dict> { return table; };
    x.w->actioncontainer.at("actionResult")->trigger();
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("events.csv")));
    QTest::qWait(5300);
    EXPECT_EQ(x.w->statusbar->currentMessage().toStdString(), "export Table Result Finished!");

    Dict raw{{"datasource", QVariantList{1}},
             {"savetype", "s"},
             {"folder", dir.path()},
             {"filename", "trace.csv"},
             {"input", 0},
             {"suffix", ".csv"},
             {"plot", false}};
    x.w->hooks.exportRaw = [&](QWidget *, const Dict &) -> std::optional<Dict> { return raw; };
    x.w->actioncontainer.at("actionExportRawData")->trigger();
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("trace.csv")));
    QTest::qWait(5300);
    EXPECT_EQ(x.w->statusbar->currentMessage().toStdString(), "exportRawData Finished!");
}

// A batch export whose disk fills during the job (each file larger than 6000 bytes is refused,
// as a full disk refuses it, only as the file is closed): the events whose files were taken are
// written whole, the run says how many failed of how many and into which folder on which disk,
// and it is never called finished.
TEST(ToolboxSession, AnExportThatFillsItsDiskSaysHowManyFailedAndWhere)
{
    Host x;
    const int events = 30;
    QVariantList pairs;  // windows of 600 and 900 samples with the 200 either side
    for (int k = 0; k < events; ++k)
        pairs << QVariant(k % 2 ? QVariantList{1000 * k + 300, 1000 * k + 800}
                                : QVariantList{1000 * k + 450, 1000 * k + 650});
    x.w->initdata(record(blockadeTrace(1000 * events), pairs));
    QTemporaryDir dir;
    Dict raw{{"datasource", QVariantList{1}},
             {"savetype", "m"},
             {"folder", dir.path()},
             {"input", 0},
             {"suffix", ".npy"},
             {"plot", false}};
    x.w->hooks.exportRaw = [&](QWidget *, const Dict &) -> std::optional<Dict> { return raw; };
    {
        const tvn::testing::FileSizeLimit full(6000);
        x.w->actioncontainer.at("actionExportRawData")->trigger();
        ASSERT_TRUE(x.waitIdle());
    }
    // the shorter windows' files, 128 + 600 x 8 bytes, whole
    const QStringList written = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(written.size(), events / 2);
    for (const QString &name : written)
        EXPECT_EQ(QFileInfo(QDir(dir.path()).filePath(name)).size(), 128 + 600 * 8) << name.toStdString();
    QStringList alerts;
    for (const auto &[title, text] : x.dialogs->notices) {
        EXPECT_NE(text.toStdString(), "finished!");
        if (title == "Alert")
            alerts << text;
    }
    ASSERT_EQ(alerts.size(), 1);
    const QString folder = QDir::toNativeSeparators(QDir(dir.path()).absolutePath());
    EXPECT_TRUE(alerts[0].startsWith(
        QStringLiteral("15 of 30 events failed; the job writes into %1, on the disk mounted at ").arg(folder)))
        << alerts[0].toStdString();
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("The first: signal1: Cannot write '%1': File too large")
                                       .arg(QDir(dir.path()).filePath("signal1.npy"))))
        << alerts[0].toStdString();
}

// An event the user adds by hand before later ones is filed in time order: the list shows it
// there and the result handed to the project holds it there, every event by its start.
TEST(ToolboxSession, AHandMadeEventIsHandedOverInTimeOrder)
{
    Host x;
    x.w->initdata(record(staircaseTrace(3), eventPairs(3)));
    for (int row = 0; row < 3; ++row) {
        x.w->listView->setCurrentIndex(x.w->datalistmodel->index(row));
        x.w->pointdbclicked(150);
        x.w->pointdbclicked(350);
        QTest::mouseClick(x.w->pbt_confirm, Qt::LeftButton);
    }
    QAction *manual = x.w->actioncontainer.at("actionManualAdd");
    manual->trigger();
    x.w->lr->setRegion(0.11, 0.13);  // between the first and the second event
    x.w->actioncontainer.at("actionaddsignal")->trigger();
    manual->trigger();
    EXPECT_EQ(x.w->document()->datalist(), (QStringList{"signal0", "signal3", "signal1", "signal2"}));
    EXPECT_EQ(x.w->datalistmodel->data(x.w->datalistmodel->index(1), Qt::DisplayRole).toString(), "signal3");
    x.w->listView->setCurrentIndex(x.w->datalistmodel->index(1));
    x.w->pointdbclicked(150);
    x.w->pointdbclicked(350);
    QTest::mouseClick(x.w->pbt_confirm, Qt::LeftButton);
    ASSERT_TRUE(x.w->document()->event("signal3").signal());

    QList<std::shared_ptr<TvnTbModel>> books;
    x.w->resultSink = [&](const std::shared_ptr<TvnTbModel> &b, const QString &, const Dict &) { books << b; };
    Dict target{{"target", "app"}, {"input", 0}};
    x.w->hooks.exportTable = [&](QWidget *, const Dict &) -> std::optional<Dict> { return target; };
    x.w->actioncontainer.at("actionResult")->trigger();
    ASSERT_EQ(books.size(), 1);
    const Frame sheet = books.front()->at("result")->data();
    const qsizetype initial = resultColumns().indexOf("InitialTime"), label = resultColumns().indexOf("signalLabel");
    ASSERT_EQ(sheet.rowCount(), 4) << "one row each: two boundaries make one stage";
    std::vector<double> labels;
    for (qsizetype r = 0; r < sheet.rowCount(); ++r) {
        if (r > 0) {
            EXPECT_LE(sheet.at(r - 1, initial).toDouble(), sheet.at(r, initial).toDouble()) << "row " << r;
        }
        const double l = sheet.at(r, label).toDouble();
        if (labels.empty() || labels.back() != l)
            labels.push_back(l);
    }
    EXPECT_EQ(labels, (std::vector<double>{0, 3, 1, 2}));
}

// The statistics figure counts events, not stages: of a multistep table only its summary row
// stands for the event.
TEST(ToolboxSession, InfoFigShowsOneRowAnEvent)
{
    Host x;
    x.w->initdata(record(staircaseTrace(3), eventPairs(3)));
    Dict answer = defaultExtractionRecord("IDMS");
    answer.insert("fluctuation", 10.0);
    x.w->hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> { return answer; };
    x.w->alysisDialog();
    ASSERT_TRUE(x.waitIdle());
    ASSERT_EQ(x.w->document()->event("signal0").signal()->rowCount(), 3);
    x.w->actioncontainer.at("actionInfoFig")->trigger();
    ASSERT_EQ(x.w->linecontainer.size(), 1);
    auto *chart = dynamic_cast<DediridaDida *>(x.w->linecontainer.value(x.w->linecontainer.keys().front()).data());
    ASSERT_TRUE(chart);
    const Frame &shown = chart->data();
    ASSERT_EQ(shown.rowCount(), 3) << "three events";
    for (qsizetype r = 0; r < 3; ++r) {
        EXPECT_EQ(shown.column(QVariant("stageindex")).number(r), -1);
        EXPECT_NEAR(shown.column(QVariant("Current")).number(r), 55, 0.5) << "the summary's mean level";
    }
    chart->closewithoutconfirm = true;
    chart->close();
}

// After a model load the event view has no level lines; the extraction dialog starts from the
// baseline and threshold RawPlot would place, not from 0 and 0.
TEST(ToolboxSession, TheDialogAfterALoadStartsFromTheLevelLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("m.tvnmd");
    {
        Host x;
        x.w->initdata(record(blockadeTrace(20000), eventPairs(3)));
        x.dialogs->saves << path;
        x.w->actioncontainer.at("actionsavemodel")->trigger();
    }
    Host y;
    y.dialogs->opens << path;
    y.w->actioncontainer.at("actionloadmodel")->trigger();
    ASSERT_TRUE(y.w->document());
    ASSERT_FALSE(y.w->initlevel()) << "no lines in the event view";
    QList<Dict> runs;
    y.w->services.extract = [&](Dict &parm, const NdArray &, const std::function<void(int)> &,
                                const std::atomic<bool> &) {
        runs << parm;
        return EngineOutput{};
    };
    y.w->hooks.extract = acceptAsShown;
    y.w->alysisDialog();
    ASSERT_TRUE(y.waitIdle());
    ASSERT_EQ(runs.size(), 1);
    y.w->actioncontainer.at("actionplotrawdata")->trigger();
    const auto lines = y.w->initlevel();
    ASSERT_TRUE(lines);
    EXPECT_NE(lines->second, 0);
    EXPECT_DOUBLE_EQ(runs.front().value("baseLine").toDouble(), lines->first);
    EXPECT_DOUBLE_EQ(runs.front().value("stepThrehold").toDouble(), lines->second);
}
