/*
 * Runs the two background workers the way the recording window does and checks how each run ends.
 * A QSignalSpy is attached before start(), the event loop then delivers the worker's _triger
 * signal, and its arguments are read back: success flag, event list and text for the cut, success
 * flag, text and table model for the extraction. A run has to end in a single report, whether the
 * cutter returns, throws or is stopped. The parameter record is copied in at construction, where a
 * bad record is refused.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "base/errors.h"
#include "toolbox/eventfinder.h"
#include "trace/cutworker.h"
#include "trace/extractworker.h"

using namespace tvn;
using namespace tvn::trace;

namespace {

// The trace 1, 5, 1, 6, 1 with a threshold of 3 has two samples above it, at indexes 1 and 3, so a
// full run of findEvents yields two events. The record holds its own copy of `prepare`.
Dict parmZip(QVariantMap &prepare)
{
    return Dict{{"path", ""},        {"initialTime", 1.5}, {"data", QVariantList{1.0, 5.0, 1.0, 6.0, 1.0}},
                {"stepThrehold", 3}, {"baseLine", 1.0},    {"fluctuation", 0.1},
                {"fs", 10000},       {"is_up", true},      {"prepareParm", prepare}};
}

// Events: the runs of samples above the threshold, as [start, end) pairs.
std::pair<bool, QVariantList> findEvents(const CutParameters &p, JobContext &ctx)
{
    QVariantList events;
    const auto s = p.data.doubles();
    // The chunks are one sample long, so b is a sample index and the chunk's end is not needed:
    // parmZip's trace gives [1, 2) and [3, 4).
    ctx.forEachChunk(s.size(), 1, [&](std::size_t b, std::size_t) {
        if (s[b] > p.stepThrehold)
            events << QVariant(QVariantList{qlonglong(b), qlonglong(b + 1)});
    });
    return {true, events};
}

}  // namespace

TEST(WorkerCutsignal, RunsOnCopiesAndReportsOnce)
{
    QVariantMap prepare{{"order", 2}};
    WorkerCutsignal worker(parmZip(prepare), findEvents, false);
    EXPECT_FALSE(prepare.contains("fs")) << "the caller's record stays as it was";
    EXPECT_EQ(worker.parameters().prepareparm.value("fs").toDouble(), 10000);
    // A whole rate handed over as a float reaches the pre-filter as the integer it reads.
    QVariantMap prepare2;
    Dict floatRate = parmZip(prepare2);
    floatRate.insert("fs", 20000.0);
    const QVariant rate = WorkerCutsignal(floatRate, findEvents).parameters().prepareparm.value("fs");
    // The type is checked apart from the value, because a QVariant still holding the double
    // 20000.0 would pass the toLongLong() check as well.
    EXPECT_EQ(rate.metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(rate.toLongLong(), 20000);
    EXPECT_EQ(worker.parameters().initialTime, 1.5);
    EXPECT_TRUE(worker.parameters().is_up);
    EXPECT_FALSE(worker.parameters().savesignal);

    QSignalSpy done(&worker, &WorkerCutsignal::_triger);
    worker.start();
    // A second start() straight after the first must not lead to a second report.
    worker.start();
    ASSERT_TRUE(done.wait(5000));
    // Running the event loop a little longer delivers a second report that may still be queued, so
    // the count below would show it.
    QTest::qWait(20);
    ASSERT_EQ(done.size(), 1);
    EXPECT_TRUE(done[0][0].toBool());
    EXPECT_EQ(done[0][1].toList().size(), 2);
    EXPECT_EQ(done[0][2].toString(), "Success");
}

TEST(WorkerCutsignal, AFailureIsReportedWithItsKindAndText)
{
    QVariantMap prepare;
    // The return type is spelled out because a body that only throws would make the lambda return
    // void, which does not fit the cutter's signature.
    WorkerCutsignal worker(parmZip(prepare), [](const CutParameters &, JobContext &) -> std::pair<bool, QVariantList> {
        throw ValueError("no events above the threshold");
    });
    QSignalSpy done(&worker, &WorkerCutsignal::_triger);
    worker.start();
    ASSERT_TRUE(done.wait(5000));
    ASSERT_EQ(done.size(), 1);
    EXPECT_FALSE(done[0][0].toBool());
    EXPECT_TRUE(done[0][1].toList().isEmpty());
    EXPECT_EQ(done[0][2].toString(), "ValueError: no events above the threshold");
}

TEST(WorkerCutsignal, CancelEndsTheRunWithOneReport)
{
    QVariantMap prepare;
    std::atomic<bool> started{false};
    WorkerCutsignal worker(parmZip(prepare),
                           [&](const CutParameters &, JobContext &ctx) -> std::pair<bool, QVariantList> {
                               started = true;
                               for (;;) {
                                   // This call is the loop's one way out, so it has to leave by an
                                   // exception once cancel() has been called.
                                   ctx.checkCancelled();
                                   std::this_thread::sleep_for(std::chrono::milliseconds(1));
                               }
                           });
    QSignalSpy done(&worker, &WorkerCutsignal::_triger);
    worker.start();
    // Waits until the cutter is really running, so that cancel() meets a run in progress and not
    // one still starting.
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(worker.isRunning());
    worker.cancel();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_FALSE(done[0][0].toBool());
    QTest::qWait(20);
    EXPECT_EQ(done.size(), 1);
}

TEST(WorkerCutsignal, AStopBeforeTheCutEndsItWithoutFilesOrSuccess)
{
    // Cutters that take no notice of the stop themselves: the cut's own loop and the worker's
    // check after it end the run, so no event file is written and no success is reported.
    QTemporaryDir dir;
    // The dip from 100 to 20 over samples 1000 to 1199 gives the trace an event-like stretch, so
    // an empty directory is not simply the result of a flat trace.
    std::vector<double> trace(4000, 100.0);
    for (std::size_t i = 1000; i < 1200; ++i)
        trace[i] = 20.0;
    const struct {
        const char *name;
        SignalCutter cutter;
    } cases[] = {
        {"the cut itself",
         [&](const CutParameters &, JobContext &ctx) {
             while (!ctx.cancelRequested())
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             // The context is not passed on, so cutsignal has to notice the stop by itself.
             const auto events =
                 toolbox::cutsignal(dir.path(), 0, trace, 70, 100, 30, 100000, false, toolbox::PrepareParm{}, true);
             return std::pair<bool, QVariantList>(true, QVariantList{qlonglong(events.size())});
         }},
        {"a cutter that returns",
         [](const CutParameters &, JobContext &ctx) {
             while (!ctx.cancelRequested())
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             // Returns success although the stop was requested; the worker has to turn this into a
             // failure.
             return std::pair<bool, QVariantList>(true, QVariantList{1});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap prepare;
        WorkerCutsignal worker(parmZip(prepare), c.cutter);
        QSignalSpy done(&worker, &WorkerCutsignal::_triger);
        worker.start();
        // The cutter may not have begun yet. The request has to last until it does, or the
        // cutter's wait loop would not end.
        worker.cancel();
        ASSERT_TRUE(done.wait(5000));
        EXPECT_FALSE(done[0][0].toBool());
        EXPECT_NE(done[0][2].toString(), "Success");
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
}

// Each case spoils one entry of an otherwise good record, so the error can be traced to that
// entry: a missing key gives KeyError, a value of the wrong kind gives TypeError.
TEST(WorkerCutsignal, BadParametersFailConstruction)
{
    QVariantMap prepare;
    Dict missing = parmZip(prepare);
    missing.remove("prepareParm");
    EXPECT_THROW(WorkerCutsignal(missing, findEvents), KeyError);
    Dict notRecord = parmZip(prepare);
    notRecord.insert("prepareParm", 3);
    EXPECT_THROW(WorkerCutsignal(notRecord, findEvents), TypeError);
    Dict badData = parmZip(prepare);
    badData.insert("data", "abc");
    EXPECT_THROW(WorkerCutsignal(badData, findEvents), TypeError);
}

TEST(WorkerCutsignal, TheTraceIsCopiedIn)
{
    QVariantMap prepare;
    SampleArray trace(std::vector<double>{1, 2, 3});
    Dict p = parmZip(prepare);
    p.insert("data", QVariant::fromValue(trace));
    WorkerCutsignal worker(p, findEvents);
    // If the worker shared the caller's buffer, its first sample would now read 99.
    trace.f64()[0] = 99;
    EXPECT_EQ(worker.parameters().data[0], 1.0);
}

TEST(WorkerExtraction, ARecordTheEngineRefusesEndsInOneFailureWithoutAWorkbook)
{
    // No thresholds: the engine cannot run, and the report must not read as a success.
    WorkerExtraction worker(Dict{{"model", "singleStepOriginal"}}, SampleArray(std::vector<double>(1000, 100.0)),
                            ExtractionSource{"singleStepOriginal", "pA", "f", "f_Sweep0_Channel0", 10000, 0, {0, -1}});
    QSignalSpy done(&worker, &WorkerExtraction::_triger);
    worker.start();
    worker.start();
    ASSERT_TRUE(done.wait(10000));
    QTest::qWait(20);
    ASSERT_EQ(done.size(), 1);
    EXPECT_FALSE(done[0][0].toBool());
    EXPECT_NE(done[0][1].toString(), "Success");
    EXPECT_FALSE(done[0][1].toString().isEmpty());
    EXPECT_FALSE(done[0][2].value<std::shared_ptr<TvnTbModel>>());
    // A refusal by the engine must stay distinguishable from a run the user stopped.
    EXPECT_FALSE(worker.wasCancelled());
}
