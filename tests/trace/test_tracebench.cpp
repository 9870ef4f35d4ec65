/*
 * Drives a recording window through its processing, cutting, analysis and export actions, and
 * checks the samples, the data handed over and the messages. A test builds a bench around a
 * recording made in memory, moves two cursors to mark a range and calls the slots that a menu or
 * dialog would call. Hand-built records and callbacks stand in for the user's answers. Longer work
 * runs as a job, so a test must let the event loop run until the window is idle, or a signal or
 * message arrives, before it reads the outcome. Results land in the recording the bench shares
 * with the window or leave through signals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTranslator>

#include <matio.h>
#include <sndfile.h>

#include "base/errors.h"
#include "config/translationpack.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/lines.h"
#include "trace/processdialogs.h"
#include "trace/scalebar.h"
#include "trace/tracebench.h"
#include "tracefixture.h"

using namespace tvn;
using namespace tvn::trace;
using namespace tvn::trace::testing;

namespace {

// Returns a copy of its own, so a snapshot taken before an action keeps its values when the
// channel is written later.
std::vector<double> samplesOf(const TvnChannel &c)
{
    const auto s = c.data().doubles();
    return {s.begin(), s.end()};
}

// A viewer on a recording with notices and alerts recorded instead of shown.
struct Bench {
    // A plain pointer, because the window may be destroyed by its own closing. The guard beside it
    // turns null when that happens and tells the destructor whether there is still something to
    // delete.
    Tracebench *w = new Tracebench;
    QPointer<Tracebench> guard{w};
    std::shared_ptr<TvnSamData> rec;
    // Must be declared before the dialogs member, whose initializer takes this list's address. The
    // recorder writes through that pointer, so the list also has to outlive the window; the
    // destructor deletes the window before the members go.
    QStringList messages;
    std::shared_ptr<RecordedDialogs> dialogs = std::make_shared<RecordedDialogs>(&messages);

    // The recorder goes in before the model is set, so that a message raised while the recording
    // loads is caught in the list and cannot open a dialog that blocks the test. The name data1
    // given here comes back later in proposed file names and in the names of results.
    explicit Bench(std::shared_ptr<TvnSamData> recording) : rec(std::move(recording))
    {
        w->dialogs = dialogs;
        w->setinfo({"Folder1", "Data", "data1"});
        w->setWindowTitle("data1");
        w->resize(900, 600);
        w->show();
        w->setmodel(rec);
    }
    ~Bench()
    {
        if (guard)
            delete w;
    }
    Tracebench *operator->() { return w; }
    TvnChannel &viewed() { return w->model->viewdata(); }
    // Positions are in seconds. The marked range is half open: at 1 kHz, 0.5 and 1.0 mark samples
    // 500 to 999.
    void cursors(double a, double b)
    {
        w->cv1->setValue(a);
        w->cv2->setValue(b);
    }
    // Runs the event loop while it waits, which a finished job needs to deliver its result to the
    // window. Gives false after 20 seconds, so callers assert on it and do not go on to read a
    // result that is not there.
    bool waitIdle()
    {
        return QTest::qWaitFor([&] { return !w->busy(); }, 20000);
    }
};

// S1{C1,C2}, S2{C1,C2} at 1 kHz, 2000 samples each: sample i of C1 is sin-ish noise around 100.
std::shared_ptr<TvnSamData> twoSweeps()
{
    // The sine advances 0.7 rad per sample, about 111 Hz at 1 kHz, and the sawtooth repeats every
    // 7 samples, about 143 Hz. Both lie above the low-pass limits used in these tests, so a
    // filtered sample differs visibly from the raw one and settles near the mean of about 103.
    return recording({{"S1", {"C1", "C2"}}, {"S2", {"C1", "C2"}}}, 1000, 2000,
                     [](std::size_t i) { return 100 + 10 * std::sin(double(i) * 0.7) + double(i % 7); });
}

// Starts from what the dialog itself returns, so the record has all the keys the window expects,
// and then overrides the ones the tests depend on. The index entry decides the extent: true takes
// the samples between the cursors, false the whole channel.
Dict filterRecord(bool inRange)
{
    DataFilter dialog;
    Dict r = dialog.getValue();
    r["index"] = inRange;
    r["btype"] = "lowpass";
    r["low"] = 20;
    r["high"] = 50;
    return r;
}

// The applyremove entry chooses what Apply writes: true leaves the trace minus its baseline in the
// channel, false puts the baseline itself there. It does not influence the fit, which is why a
// preview made with one choice can be applied with the other.
Dict baselineRecord(bool inRange, bool subtract)
{
    Flatteningform dialog;
    Dict r = dialog.getValue().value<Dict>();
    r["index"] = inRange;
    r["applyremove"] = subtract;
    return r;
}

// The pre-filter settings of an extraction record with every filter off.
QVariant unfilteredPrepare()
{
    return Dict{{"waveletChecked", false},      {"filterChecked", false}, {"filterNum", "5k Hz"},
                {"savgolfilterchecked", false}, {"window_length", 11},    {"polyorder", 3}}
        .toVariant();
}

}  // namespace

// Reversing flips the sign of the samples, which is exact in floating point, so two reversals can
// be compared for equality without a tolerance. One check reads through the recording, not through
// the window, to show that both hold the same channel; another sweep's channel serves as the
// untouched control.
TEST(Tracebench, ReverseTwiceRestoresTheChannelInViewOnly)
{
    Bench b(twoSweeps());
    const auto before = samplesOf(b.viewed());
    const auto other = samplesOf(b.rec->sweep("S2")["C1"]);
    b->signalreverse();
    EXPECT_EQ(samplesOf(b.rec->sweep("S1")["C1"])[3], -before[3]) << "the project's item itself changes";
    b->signalreverse();
    EXPECT_EQ(samplesOf(b.viewed()), before);
    EXPECT_EQ(samplesOf(b.rec->sweep("S2")["C1"]), other);
}

TEST(Tracebench, FilterPreviewIsReusedOnlyForTheSameChannelRangeAndValues)
{
    Bench b(twoSweeps());
    // At 1 kHz this marks samples 500 to 999, which is why the preview below holds 500 values and
    // the first 500 and last 1000 samples must come through unchanged.
    b.cursors(0.5, 1.0);
    const auto before = samplesOf(b.viewed());
    b->filter();
    // Opening the dialog already creates the preview curve, still empty; a preview job only fills
    // it.
    ASSERT_TRUE(b->tempplotDataitem);
    const Dict parm = filterRecord(true);

    // The first argument selects the step for the filter, denoise and baseline slots: -1 previews,
    // 1 applies and 0 cancels. A preview keeps its result in the window and draws it, but leaves
    // the channel alone.
    b->applyfilter(-1, parm.toVariant());
    EXPECT_TRUE(b->busy());
    ASSERT_TRUE(b.waitIdle());
    ASSERT_TRUE(b->tempfilteobj);
    EXPECT_EQ(b->tempfilteobj->result.size(), 500u);
    EXPECT_EQ(samplesOf(b.viewed()), before) << "a preview writes nothing";
    EXPECT_GT(b->tempplotDataitem->dataCount(), 0);

    // Same channel, range and values: the cached result is written at once, without a job.
    b->applyfilter(1, parm.toVariant());
    // Not being busy straight after the call is the evidence that the kept result was written
    // directly. A new computation would have started a job here.
    EXPECT_FALSE(b->busy());
    EXPECT_FALSE(b->tempplotDataitem);
    const auto after = samplesOf(b.viewed());
    EXPECT_EQ(std::vector<double>(after.begin(), after.begin() + 500),
              std::vector<double>(before.begin(), before.begin() + 500));
    EXPECT_EQ(std::vector<double>(after.begin() + 1000, after.end()),
              std::vector<double>(before.begin() + 1000, before.end()));
    EXPECT_NE(after[700], before[700]);

    // A preview, then the cursors move: Apply computes anew for the range now marked.
    b->filter();
    // The earlier Apply dropped the curve and used up its preview, so the dialog was opened again
    // and a second preview is made for samples 500 to 999.
    b->applyfilter(-1, parm.toVariant());
    ASSERT_TRUE(b.waitIdle());
    b.cursors(1.2, 1.4);
    b->applyfilter(1, parm.toVariant());
    EXPECT_TRUE(b->busy()) << "the cached preview was for another range";
    ASSERT_TRUE(b.waitIdle());
    // Sample 1300 lies in the new range of 1200 to 1399 and outside the previewed 500 to 999.
    // Writing the old preview would have left it as it was.
    EXPECT_NE(samplesOf(b.viewed())[1300], after[1300]);
}

// Covers a cancel in the middle of a job. The first preview is allowed to finish and draw its
// curve; the second is started and cancelled at once, so the cancel has to stop the job, remove
// the curve and drop the result together.
TEST(Tracebench, CancellingAfterPreviewsLeavesTheSamplesAndRemovesTheCurve)
{
    Bench b(twoSweeps());
    const auto before = samplesOf(b.viewed());
    b->denoise();
    Denoise dialog;
    Dict parm = dialog.getValue();
    parm["index"] = false;
    b->applydenoise(-1, parm.toVariant());
    ASSERT_TRUE(b.waitIdle());
    b->applydenoise(-1, parm.toVariant());
    b->applydenoise(0, QVariant());
    EXPECT_FALSE(b->busy()) << "cancel stops a running preview";
    EXPECT_FALSE(b->tempplotDataitem);
    // Lets the event loop run for a moment, so that a late delivery from the cancelled job would
    // show up in the two checks below. Cancelling is not an error either, so no message may
    // appear.
    QTest::qWait(50);
    EXPECT_EQ(samplesOf(b.viewed()), before);
    EXPECT_TRUE(b.messages.isEmpty()) << b.messages.join("\n").toStdString();
}

// Apply leaves the visible range as it was, and never writes a preview made before the samples
// changed: after a Reverse the same values are computed again on the reversed trace.
TEST(Tracebench, ApplyKeepsTheViewAndRecomputesAPreviewTheSamplesHaveOutgrown)
{
    Bench b(twoSweeps());
    b->pw->setXRange(0.2, 0.9);
    b->pw->yAxis->setRange(95, 118);
    b->filter();
    const Dict parm = filterRecord(false);
    b->applyfilter(-1, parm.toVariant());
    ASSERT_TRUE(b.waitIdle());
    ASSERT_TRUE(b->tempfilteobj);
    // The cursors and the dialog values stay the same here; the samples alone change. A comparison
    // of channel, range and values would therefore still accept the old preview.
    b->signalreverse();
    b->pw->setXRange(0.2, 0.9);
    // The reversed trace lies around -103, so the view is moved to fit it. These are the limits
    // that Apply has to leave in place.
    b->pw->yAxis->setRange(-118, -95);
    b->applyfilter(1, parm.toVariant());
    EXPECT_TRUE(b->busy()) << "the preview was made before the Reverse";
    ASSERT_TRUE(b.waitIdle());
    const auto filtered = samplesOf(b.viewed());
    // The filtered trace sits near -103 after the reversal, while the outgrown preview sits near
    // +103. The limit of -80 tells the two apart and leaves room for ripple and for the ends of
    // the filter.
    for (std::size_t i : {std::size_t(100), std::size_t(700), std::size_t(1900)})
        EXPECT_LT(filtered[i], -80) << i;
    const QCPRange x = b->pw->xAxis->range(), y = b->pw->yAxis->range();
    EXPECT_DOUBLE_EQ(x.lower, 0.2);
    EXPECT_DOUBLE_EQ(x.upper, 0.9);
    EXPECT_DOUBLE_EQ(y.lower, -118);
    EXPECT_DOUBLE_EQ(y.upper, -95);
    EXPECT_TRUE(b.messages.isEmpty()) << b.messages.join("\n").toStdString();
}

// Two processing dialogs open: closing one neither stops the other's running preview nor turns
// the writing actions back on under it, nor takes away the curve the other draws.
TEST(Tracebench, CancellingOneDialogLeavesAnotherDialogsJobAndPreview)
{
    Bench b(twoSweeps());
    b->filter();
    // Both dialogs are open from here on, and they share one preview curve in the window. Closing
    // one of them must therefore look at whether the other still needs the curve.
    b->denoise();
    Denoise dialog;
    Dict parm = dialog.getValue();
    parm["index"] = false;
    b->applydenoise(-1, parm.toVariant());
    ASSERT_TRUE(b->busy());
    // Cancels the filter dialog while the running job belongs to the denoiser. The job, the
    // disabled writing actions and the curve all have to survive this call.
    b->applyfilter(0, QVariant());
    EXPECT_TRUE(b->busy()) << "the denoiser's job goes on";
    EXPECT_FALSE(b->actioncontainer.value("actionreverse")->isEnabled());
    ASSERT_TRUE(b->tempplotDataitem);
    ASSERT_TRUE(b.waitIdle());
    ASSERT_TRUE(b->tempdenoiseobj);
    ASSERT_TRUE(b->tempplotDataitem);
    EXPECT_GT(b->tempplotDataitem->dataCount(), 0);
    EXPECT_TRUE(b->actioncontainer.value("actionreverse")->isEnabled());
    // With the second dialog cancelled too, nothing uses the curve any longer, and now it has to
    // go.
    b->applydenoise(0, QVariant());
    EXPECT_FALSE(b->tempplotDataitem);
}

// The preview does the fit and the following Apply reuses it. The plot is disabled while the fit
// runs, so the cursors cannot be moved under it, and has to come back on when the job ends.
TEST(Tracebench, BaselinePreviewThenApplyFitsOnceAndKeepOrSubtract)
{
    Bench b(twoSweeps());
    b->fitbaseline();
    b->startfitbaseline(-1, baselineRecord(false, true).toVariant());
    EXPECT_FALSE(b->centralwidget->isEnabled()) << "the plot and its cursors rest during the fit";
    ASSERT_TRUE(b.waitIdle());
    EXPECT_TRUE(b->centralwidget->isEnabled());
    ASSERT_TRUE(b->tempbaseline);
    const auto held = b->tempbaseline->result.f64();
    // Copied out before Apply, because applying may pass the held buffer on to the channel and let
    // go of the preview.
    const std::vector<double> baseline(held.begin(), held.end());
    ASSERT_EQ(baseline.size(), 2000u);
    // Only the subtract-or-keep choice differs: no second fit, the channel becomes the baseline.
    b->startfitbaseline(1, baselineRecord(false, false).toVariant());
    EXPECT_FALSE(b->busy());
    EXPECT_EQ(samplesOf(b.viewed()), baseline);
    EXPECT_TRUE(b->actioncontainer.value("actiondfilter")->isEnabled());
}

// A float32 channel gets its baseline as float32 and takes the corrected trace over from that
// buffer: nothing as long as the trace in float64, no second copy of it.
TEST(Tracebench, AFloat32ChannelTakesItsSubtractedBaselineInItsOwnBuffer)
{
    Bench b(twoSweeps());
    std::vector<float> single(2000);
    // The ramp adds about 4 over the 2000 samples, so the baseline has a slope to follow and is
    // not just a constant.
    for (std::size_t i = 0; i < single.size(); ++i)
        single[i] = float(100 + 10 * std::sin(double(i) * 0.7) + 0.002 * double(i));
    b.viewed().setData(SampleArray::fromFloat32(std::vector<float>(single)));
    b->fitbaseline();
    b->startfitbaseline(-1, baselineRecord(false, true).toVariant());
    ASSERT_TRUE(b.waitIdle());
    ASSERT_TRUE(b->tempbaseline);
    // A reference into the kept preview. It is valid up to the Apply below and must not be read
    // after it, so the values and the buffer's address are taken out first.
    const SampleArray &held = b->tempbaseline->result;
    ASSERT_EQ(held.storageType(), DType::Float32);
    const std::vector<float> baseline(held.f32().begin(), held.f32().end());
    const void *buffer = held.bufferStart();
    b->startfitbaseline(1, baselineRecord(false, true).toVariant());
    EXPECT_FALSE(b->busy());
    const SampleArray &now = b.viewed().data();
    ASSERT_EQ(now.storageType(), DType::Float32);
    // The same address as the baseline had shows that the corrected trace was computed in the
    // baseline's buffer and that this buffer then became the channel's.
    EXPECT_EQ(now.bufferStart(), buffer);
    ASSERT_EQ(now.size(), single.size());
    for (std::size_t i : {std::size_t(0), std::size_t(777), std::size_t(1999)})
        EXPECT_EQ(now.f32()[i], float(double(single[i]) - double(baseline[i]))) << i;
    EXPECT_TRUE(b.messages.isEmpty()) << b.messages.join("\n").toStdString();
}

// After a subtracted baseline the view and the level lines follow the trace: the view, which would
// show none of the samples, fits them, the baseline at its new level, the threshold guessed
// afresh between it and the blockades (a step kept from the old level would lie beyond them);
// their labels lie on either side; the extraction dialog is offered those levels. After a scaling
// the threshold is two thirds of the new level. A recording opened already around zero gets a
// threshold below zero too.
TEST(Tracebench, LevelLinesFollowAProcessedTrace)
{
    // An open level of 90 with blockades to 65 and a spike to 40 in each.
    const auto trace = [](std::size_t i) {
        // In every 1000 samples the first 100 are a blockade at 65 with one spike to 40, and the
        // other 900 lie near 90. The mean is therefore about 87.5, a little under the open level.
        return i % 1000 == 50 ? 40.0 : i % 1000 < 100 ? 65.0 : 90.0 + 0.001 * double(i % 7);
    };
    Bench b(recording({{"S1", {"C1"}}}, 10000, 20000, trace));
    const double mean = b->baselinecurose->value(), step = mean - b->levelcurose->value();
    // On a fresh recording the threshold starts at two thirds of the mean: 87.5 less a third of
    // it, about 29.2, gives 58.3.
    EXPECT_NEAR(step, mean / 3, 1e-9);
    EXPECT_FALSE(b->baselinecurose->labelBelow());
    EXPECT_TRUE(b->levelcurose->labelBelow());
    // looking closely at the open level of part of the trace
    b->pw->setXRange(0.5, 1.0);
    b->pw->yAxis->setRange(80, 100);
    b->fitbaseline();
    b->startfitbaseline(1, baselineRecord(false, true).toVariant());
    ASSERT_TRUE(b.waitIdle());
    ASSERT_TRUE(b.messages.isEmpty()) << b.messages.join("\n").toStdString();
    const double after = b->baselinecurose->value();
    EXPECT_LT(std::abs(after), 10) << "the baseline sits on the subtracted trace";
    const QCPRange x = b->pw->xAxis->range(), y = b->pw->yAxis->range();
    EXPECT_DOUBLE_EQ(x.lower, 0.5);
    EXPECT_DOUBLE_EQ(x.upper, 1.0);
    // the y range stays too, though the subtracted trace now lies below it
    EXPECT_DOUBLE_EQ(y.lower, 80);
    EXPECT_DOUBLE_EQ(y.upper, 100);
    const std::vector<double> subtracted = samplesOf(b.viewed());
    // Sample 20 lies in the first blockade but away from the spike at sample 50, so it gives the
    // plain blockade level of the subtracted trace.
    const double blockade = subtracted[20];
    // The threshold must fall in the middle half between baseline and blockades. With a baseline
    // near 0 and blockades near -25 that is roughly -6 to -19, whereas keeping the old step of
    // 29.2 would put it below the blockades, where it would separate nothing.
    EXPECT_LT(b->levelcurose->value(), after - (after - blockade) / 4) << "off the baseline's noise";
    EXPECT_GT(b->levelcurose->value(), blockade + (after - blockade) / 4) << "above the blockades";
    const double threshold = b->levelcurose->value();
    EXPECT_FALSE(b->baselinecurose->labelBelow());
    EXPECT_TRUE(b->levelcurose->labelBelow());
    std::pair<double, double> offered{0, 0};
    // Notes the levels the dialog would be opened with and answers with an empty optional, as a
    // cancelled dialog does, so that no extraction starts.
    b->extractDialog = [&](const std::optional<Dict> &, std::pair<double, double> levels) {
        offered = levels;
        return std::optional<Dict>();
    };
    b->openParmDialog();
    EXPECT_DOUBLE_EQ(offered.first, after);
    EXPECT_DOUBLE_EQ(offered.second, threshold);
    // A dragged threshold above the baseline swaps the label sides.
    b->levelcurose->setValue(after + 5);
    EXPECT_TRUE(b->baselinecurose->labelBelow());
    EXPECT_FALSE(b->levelcurose->labelBelow());

    Bench scaled(recording({{"S1", {"C1"}}}, 10000, 20000, trace));
    EXPECT_NEAR(mean - scaled->levelcurose->value(), step, 1e-9);
    // Doubles the whole channel, taking the mean from about 87.5 to 175. The threshold is then
    // expected at two thirds of that, about 116.6.
    scaled->evalDialog = [](const QStringList &) { return Dict{{"index", false}, {"expr", "C1*2"}}.toVariant(); };
    scaled->dataeval();
    ASSERT_TRUE(scaled.messages.isEmpty()) << scaled.messages.join("\n").toStdString();
    EXPECT_NEAR(scaled->baselinecurose->value(), 2 * mean, 1e-9);
    EXPECT_NEAR(scaled->levelcurose->value(), 2 * mean * 2 / 3, 1e-9) << "two thirds of the scaled level";

    // The same trace shifted so that its mean is zero. Two thirds of zero would lay the threshold
    // on the baseline itself, so the deepest sample is used: (40 - 87.5) / 3 gives about -15.8.
    Bench zero(recording({{"S1", {"C1"}}}, 10000, 20000, [&](std::size_t i) { return trace(i) - mean; }));
    EXPECT_NEAR(zero->baselinecurose->value(), 0, 1e-2);
    EXPECT_NEAR(zero->levelcurose->value(), (40 - mean) / 3, 1e-2) << "a third of the deepest excursion below the mean";
}

// The writing actions are switched off from the moment a job starts, because a second write would
// change the samples the job is working on, and they come back when it ends. The second half
// checks that a job that fails also returns the window to idle and leaves exactly one alert.
TEST(Tracebench, WritingActionsAreOffWhileAJobWritesAndErrorsAreShown)
{
    Bench b(twoSweeps());
    b->filter();
    b->applyfilter(-1, filterRecord(false).toVariant());
    EXPECT_FALSE(b->actioncontainer.value("actioneval")->isEnabled());
    EXPECT_FALSE(b->actioncontainer.value("actionreset")->isEnabled());
    ASSERT_TRUE(b.waitIdle());
    EXPECT_TRUE(b->actioncontainer.value("actioneval")->isEnabled());

    Dict bad = filterRecord(false);
    // A filter type that does not exist is accepted by the call and fails in the job, so the alert
    // is there only after the wait.
    bad["filtertype"] = "no such filter";
    b->filter();
    b->applyfilter(-1, bad.toVariant());
    ASSERT_TRUE(b.waitIdle());
    ASSERT_EQ(b.messages.size(), 1);
    EXPECT_TRUE(b.messages[0].startsWith("Alert: ")) << b.messages[0].toStdString();
}

TEST(Tracebench, ExpressionsWriteTheirRangeBroadcastScalarsAndReportErrors)
{
    Bench b(twoSweeps());
    b.cursors(0.5, 1.0);
    const auto before = samplesOf(b.viewed());
    // The dialog callback captures this record by reference, so assigning to it changes the answer
    // given to the next call.
    Dict answer{{"index", true}, {"expr", "C1*2"}};
    b->evalDialog = [&](const QStringList &names) {
        EXPECT_EQ(names, QStringList({"C1", "C2"}));
        return answer.toVariant();
    };
    b->dataeval();
    auto after = samplesOf(b.viewed());
    // Checks both edges of the marked range: 500 and 999 are the first and last samples to be
    // doubled, while 499 and 1000 just outside keep their values.
    EXPECT_EQ(after[499], before[499]);
    EXPECT_EQ(after[500], 2 * before[500]);
    EXPECT_EQ(after[999], 2 * before[999]);
    EXPECT_EQ(after[1000], before[1000]);

    answer = {{"index", false}, {"expr", "nosuchchannel+1"}};
    b->dataeval();
    ASSERT_EQ(b.messages.size(), 1);
    EXPECT_TRUE(b.messages[0].startsWith("Alert: "));
    // An expression that fails must leave the channel as the previous one left it, with nothing
    // written in part.
    EXPECT_EQ(samplesOf(b.viewed()), after);

    answer = {{"index", false}, {"expr", "5"}};
    b->dataeval();
    EXPECT_EQ(samplesOf(b.viewed()), std::vector<double>(2000, 5.0)) << "a scalar fills the whole channel";

    // Both cursors at one position mark no samples, so the expression has nowhere to write. This
    // ends in a notice, while the failed expression above gave an alert.
    b.cursors(0.7, 0.7);
    answer = {{"index", true}, {"expr", "C1"}};
    b->dataeval();
    EXPECT_TRUE(b.messages.last().startsWith("Notice: ")) << "an empty range is refused";
}

// The sweeps have different lengths, 1000 and 2000 samples, so the joined channel must hold 3000.
// The joined sweep replaces its sources, which leaves one sweep for the second call; that call
// then has to return before it asks anything.
TEST(Tracebench, ConcatenationJoinsSweepsAndIsSilentForOneSweep)
{
    auto rec = recording({{"S1", {"C1"}}}, 1000, 1000);
    rec->insert("S2", std::make_shared<TracestoreSweep>(
                          ChannelMap{{"C1", channel("C1", "pA", 1000, 2000, [](std::size_t) { return 1.0; })}}, "S2"));
    Bench b(rec);
    int asked = 0;
    // Answering false takes the sweeps whole, not just the part between the cursors.
    b->rangeDialog = [&] {
        ++asked;
        return QVariant(false);
    };
    b->concatsweep();
    EXPECT_EQ(rec->sweeps(), QStringList{"sweepAll"});
    EXPECT_EQ(rec->sweep("sweepAll")["C1"].size(), 3000u);
    b->concatsweep();
    EXPECT_EQ(asked, 1) << "one sweep: no dialog";
}

TEST(Tracebench, DeletionCutsMarkedRegionsFromEverySweepChannel)
{
    // The sample values equal their positions, so after a cut the jump between two neighbours
    // tells how many samples went missing between them.
    auto rec = recording({{"S1", {"C1", "C2"}}}, 1000, 2000, [](std::size_t i) { return double(i); });
    Bench b(rec);
    b->dropdatamultirange();
    b->add_delete_region();
    b->add_delete_region();
    ASSERT_EQ(b->delete_regions.size(), 2);
    // Together the two regions cover 0.1 to 0.3 s, samples 100 to 299, so 200 of 2000 go. Cutting
    // them one after the other would count the overlap twice and remove 100 + 150.
    b->delete_regions[0]->setRegion(0.1, 0.2);
    b->delete_regions[1]->setRegion(0.15, 0.3);  // overlaps: the union goes once
    int announced = 0;
    b->recordingChanged = [&] { ++announced; };
    b->apply_deletion();
    EXPECT_EQ(announced, 1) << "the project hears of the cut once";
    EXPECT_FALSE(b->deleting_mode);
    EXPECT_TRUE(b->delete_regions.isEmpty());
    for (const QString ch : {"C1", "C2"}) {
        const auto s = samplesOf(rec->sweep("S1")[ch]);
        ASSERT_EQ(s.size(), 1800u) << ch.toStdString();
        EXPECT_EQ(s[100] - s[99], 201) << "samples 100 to 299 are gone";
    }
    // The shortened channel ends at sample 1799, or 1.799 s. The cursor limits have to shrink with
    // it, or a cursor could mark positions past the end.
    EXPECT_LE(b->cv2->bounds().second, 1.7991);
}

// OK with no region marked still takes out a missing sample of the recording, and the cursor
// range is cut at exactly its sample positions (0.029 s times 1 kHz is 28.999... in double).
TEST(Tracebench, CutsTakeOutMissingSamplesAndTheCursorRangeAtItsPositions)
{
    auto rec = recording({{"S1", {"C1", "C2"}}}, 1000, 2000,
                         [](std::size_t i) { return i == 1500 ? double(NAN) : double(i); });
    Bench b(rec);
    b->dropdatamultirange();
    auto *dialog = b->findChild<WaitDropdata *>();
    ASSERT_TRUE(dialog);
    QPushButton *ok = dialog->buttonBox->button(QDialogButtonBox::Ok);
    ASSERT_TRUE(ok);
    // A real click on the dialog's own button, so the path from the button to the deletion is
    // covered as well. No region was added, which leaves the NaN at sample 1500 as the one thing
    // to remove.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(b->deleting_mode);
    for (const QString ch : {"C1", "C2"}) {
        const auto s = samplesOf(rec->sweep("S1")[ch]);
        ASSERT_EQ(s.size(), 1999u) << ch.toStdString();
        EXPECT_EQ(s[1500] - s[1499], 2) << "sample 1500 is gone";
    }

    b.cursors(0.0295, 0.1005);
    // Positions between two samples are cut down to the lower index: 29.5 gives 29 and 100.5 gives
    // 100. The cut then removes samples 29 to 99, which is 71 samples, and old sample 100 moves up
    // to index 29.
    ASSERT_EQ(b->model->mask, (SampleMask{29, 100}));
    b->dropdatainrange();
    const auto s = samplesOf(rec->sweep("S1")["C1"]);
    ASSERT_EQ(s.size(), 1999u - 71);
    EXPECT_EQ(s[28], 28);
    EXPECT_EQ(s[29], 100);
}

// The channel is a straight line from 5 to 55, and the trend line starts out running from the
// first sample to the last. Subtracting it untouched must therefore leave zero at the ends and in
// the middle, and applying also takes the line off the plot.
TEST(Tracebench, DetrendWithTheUntouchedLineStartsAndEndsAtZero)
{
    Bench b(recording({{"S1", {"C1"}}}, 100, 101, [](std::size_t i) { return 5 + 0.5 * double(i); }));
    b->datadetrend();
    ASSERT_TRUE(b->trendline);
    b->applydetrend(true);
    const auto s = samplesOf(b.viewed());
    EXPECT_NEAR(s.front(), 0, 1e-12);
    EXPECT_NEAR(s.back(), 0, 1e-12);
    EXPECT_NEAR(s[50], 0, 1e-12);
    EXPECT_FALSE(b->trendline);
}

TEST(Tracebench, AnalysesHandOverTheirTables)
{
    Bench b(twoSweeps());
    b.cursors(0.0, 1.0);
    QSignalSpy psd(b.w, &Tracewindow::psdsignal);
    b->signalpsd();
    ASSERT_EQ(psd.size(), 1);
    const auto sheet = psd[0][1].value<Dict>().value("sheet").value<std::shared_ptr<Sheetgrid>>();
    ASSERT_TRUE(sheet);
    // The marked second holds 1000 samples, and a one-sided spectrum of 1000 points has 1000 / 2 +
    // 1 = 501 rows.
    EXPECT_EQ(sheet->data().rowCount(), 501);

    QSignalSpy charts(b.w, &Tracewindow::sigVisualanalysis);
    b->allpointhist();
    ASSERT_EQ(charts.size(), 1);
    const Dict hist = charts[0][0].value<Dict>();
    EXPECT_EQ(hist.value("name").toString(), "allpointhist");
    const Dict content = hist.dict("content");
    EXPECT_EQ(content.value("figtype").toString(), "Histfitline1ax");
    EXPECT_EQ(content.dict("info").value("itemname").toString(), "data1_allhist");
    EXPECT_EQ(content.dict("info").value("childitem").toString(), "Figure");
    // The chart gets a changed copy of the window's record. If the entry were written into the
    // record itself, the window would go on calling itself a figure.
    EXPECT_EQ(b->info.value("childitem").toString(), "Data") << "the window's own record stays";
    // the bars' and the line's series carry the histogram sheet's names
    const Dict plotted = content.dict("data");
    const auto xs = plotted.value("X").value<QList<TvnSeriers>>(), ys = plotted.value("Y").value<QList<TvnSeriers>>();
    ASSERT_EQ(xs.size(), 2);
    ASSERT_EQ(ys.size(), 2);
    EXPECT_EQ(xs[0].htinfo().value(0).toString(), "Current");
    EXPECT_EQ(ys[1].htinfo().value(0).toString(), "Density");

    QSignalSpy tables(b.w, &Tracewindow::transdatasignal);
    b->transtotable();
    ASSERT_EQ(tables.size(), 1);
    const auto book = tables[0][1].value<std::shared_ptr<TvnTbModel>>();
    EXPECT_EQ(book->at("result")->data().rowCount(), 1000);
    EXPECT_EQ(book->at("result")->attrinfo(),
              (Dict{{"model", "customized"}, {"filename", ""}, {"comments", ""}, {"range", 0}}));

    // An empty range has to stop the analysis before a signal goes out, so the count from the
    // first call stays at one.
    b.cursors(1.0, 1.0);
    b->signalpsd();
    EXPECT_EQ(psd.size(), 1);
    EXPECT_TRUE(b.messages.last().startsWith("Notice: "));
}

namespace {

// One sweep per voltage level, each with a current channel (twice the level) and a voltage channel.
std::shared_ptr<TvnSamData> voltageSteps(const std::vector<double> &levels)
{
    auto rec = std::make_shared<TvnSamData>();
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const double level = levels[k];
        ChannelMap channels;
        channels.insert("Current", channel("Current", "pA", 1000, 50, [&](std::size_t) { return 2 * level; }));
        channels.insert("Voltage", channel("Voltage", "mV", 1000, 50, [&](std::size_t) { return level; }));
        const QString name = QString("S%1").arg(k + 1);
        rec->insert(name, std::make_shared<TracestoreSweep>(std::move(channels), name));
    }
    rec->setFileinfo(Dict{{"filename", "steps.dat"}, {"fs", 1000.0}});
    return rec;
}

}  // namespace

TEST(Tracebench, CurrentVoltageFitThatCannotBeMadeGivesOnlyItsAlert)
{
    // Asks for a separate line fit on the negative and the positive levels, with the whole sweeps
    // as input. The outcome then depends only on the voltage levels each recording holds.
    const Dict fitBoth{{"vch", "Voltage"}, {"Ich", "Current"}, {"spanchoiceform", false}, {"fit", true}};
    // two levels on each branch: the table and its chart go out
    Bench b(voltageSteps({-40, -20, 0, 20, 40}));
    b->ivDialog = [&](const QStringList &) { return fitBoth.toVariant(); };
    QSignalSpy charts(b.w, &Tracewindow::sigVisualanalysis);
    // Triggers the menu action instead of calling a slot, so the connection between the two is
    // tested too.
    b->actioncontainer.value("actionIVcurve")->trigger();
    ASSERT_EQ(charts.size(), 1);
    const Dict content = charts[0][0].value<Dict>().dict("content");
    EXPECT_EQ(content.dict("info").value("itemname").toString(), "data1_IV");
    ASSERT_TRUE(content.value("table").value<std::shared_ptr<TvnTbModel>>());
    EXPECT_TRUE(b.messages.isEmpty()) << b.messages.join('\n').toStdString();

    // one negative level (twice): the line fit fails, and neither the table nor a chart is made
    Bench one(voltageSteps({-20, -20, 0, 20, 40}));
    one->ivDialog = [&](const QStringList &) { return fitBoth.toVariant(); };
    QSignalSpy none(one.w, &Tracewindow::sigVisualanalysis);
    one->actioncontainer.value("actionIVcurve")->trigger();
    EXPECT_EQ(none.size(), 0);
    ASSERT_EQ(one.messages.size(), 1);
    EXPECT_TRUE(one.messages[0].startsWith("Alert: ")) << one.messages[0].toStdString();
}

TEST(Tracebench, SoundOfOneSecondIsOneSecondAt44100)
{
    Bench b(recording({{"S1", {"C1"}}}, 100000, 150000, [](std::size_t i) { return std::sin(double(i) * 0.01); }));
    // One second of a 100 kHz recording is 100000 samples. Written at 44100 frames per second it
    // must still last one second, hence the 44100 frames expected below.
    b.cursors(0.2, 1.2);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.wav");
    QString opened;
    b.dialogs->saveAs = [&](const QString &, const QString &proposed, const QString &) {
        EXPECT_EQ(proposed, "data1.wav");
        return path;
    };
    // Takes the path that would go to a sound player, so the test starts no other program.
    b->openPlayer = [&](const QString &p) { opened = p; };
    b->tomusic();
    EXPECT_EQ(opened, path);
    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    ASSERT_TRUE(f);
    EXPECT_EQ(info.frames, 44100);
    std::vector<short> pcm(44100);
    sf_read_short(f, pcm.data(), 44100);
    sf_close(f);
    int peak = 0;
    for (short s : pcm)
        peak = std::max(peak, std::abs(int(s)));
    // The sine has a peak of 1, so reaching 32767 shows that the sound is scaled up to the full
    // 16-bit range.
    EXPECT_EQ(peak, 32767);
}

TEST(Tracebench, DirectHandOverCarriesACopyOfTheRangeAndItsOrigin)
{
    Bench b(recording({{"S1", {"C1", "C2"}}}, 10000, 10000, [](std::size_t i) { return double(i); }));
    // Selects the second channel of the first sweep, and the hand-over must follow this selection
    // in its name and in its samples.
    b->treeWidget->setCurrentItem(b->treeWidget->topLevelItem(0)->child(1));
    b.cursors(0.1234, 0.5678);
    QSignalSpy spy(b.w, &Tracewindow::manualSignal);
    b->transtomanual();
    ASSERT_EQ(spy.size(), 1);
    const Dict h = spy[0][0].value<Dict>();
    EXPECT_EQ(h.value("filename").toString(), "data1_S1_C2");
    // Handing over directly searches for no events, so the event list is present but empty.
    EXPECT_TRUE(h.value("signal").toList().isEmpty());
    const Dict attr = h.dict("attrinfo");
    // The comment text rounds the range to three decimals for reading, while the Range entry keeps
    // the exact position of 0.1234.
    EXPECT_TRUE(attr.value("comments").toString().endsWith("_Range0.123-0.568 s"));
    EXPECT_EQ(attr.value("Range").toList().at(0).toDouble(), 0.1234);
    const SampleArray raw = h.value("rawdata").value<SampleArray>();
    // At 10 kHz the cursors lie on samples 1234 and 5678, which leaves 4444 samples.
    ASSERT_EQ(raw.size(), 4444u);
    EXPECT_EQ(raw[0], 1234 + 10);  // C2 is shifted by 10
    // The receiver needs a buffer of its own, so that processing the channel later does not change
    // what was handed over.
    EXPECT_FALSE(raw.sharesBufferWith(b.viewed().data()));
}

TEST(Tracebench, ManualCuttingHandsOverEventsOrReportsItsFailure)
{
    Bench b(twoSweeps());
    const Dict parm{{"model", "manual"},
                    {"spanchoiceform", false},
                    {"stepThrehold", 90.0},
                    {"baseLine", 100.0},
                    {"fluctuation", 1.0},
                    {"is_up", false},
                    {"prepareParm", Dict().toVariant()}};
    // Returns the remembered values when there are some. The second call below thus runs on what
    // the window stored after the first, and not on the record written here.
    b->extractDialog = [&](const std::optional<Dict> &remembered, std::pair<double, double>) {
        return std::optional<Dict>(remembered ? *remembered : parm);
    };
    // Replaces the event search with a result known in advance: one event that carries the number
    // of samples the job was given.
    b->cutter = [](const CutParameters &p, JobContext &) {
        return std::pair<bool, QVariantList>(true, {QVariant(QVariantList{1, qlonglong(p.data.size())})});
    };
    QSignalSpy spy(b.w, &Tracewindow::manualSignal);
    b->openParmDialog();
    ASSERT_TRUE(spy.wait(10000));
    const Dict h = spy[0][0].value<Dict>();
    EXPECT_EQ(h.value("signal").toList().size(), 1);
    EXPECT_EQ(h.value("rawdata").value<SampleArray>().size(), 2000u);
    // With the range option off, the whole trace is used and the range is recorded as 0 to -1.
    EXPECT_TRUE(h.dict("attrinfo").value("comments").toString().endsWith("_Range0--1 s"));
    EXPECT_EQ(b->statusbar->currentMessage(), "Start manual analysis!..Idle...");
    ASSERT_TRUE(b->tempparm);
    // The samples are given to the job apart from these values, so remembering the dialog's
    // answers does not keep a trace in memory.
    EXPECT_FALSE(b->tempparm->contains("data")) << "the remembered values are the dialog's own";

    b->cutter = [](const CutParameters &, JobContext &) -> std::pair<bool, QVariantList> {
        throw ValueError("no events");
    };
    b->openParmDialog();
    // A failed run sends no signal, so the message list is what has to be waited on here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.messages.isEmpty(); }, 10000));
    EXPECT_TRUE(b.messages[0].startsWith("Alert: ")) << b.messages[0].toStdString();
    EXPECT_EQ(spy.size(), 1);
    EXPECT_EQ(b->statusbar->currentMessage(), "Manual analysis failed!..Idle...");
}

TEST(Tracebench, CuttingWithTheEventCutterWritesOneMatFilePerEvent)
{
    // Open pore at 100 pA with three blockades to 60 pA of 2 ms each, at 10 kHz.
    Bench b(recording({{"S1", {"C1"}}}, 10000, 30000, [](std::size_t i) {
        // A blockade is 20 samples, 2 ms at 10 kHz, and starts at sample 5000 of each block of
        // 10000. The small term added to it takes three values up to 0.02, so the level is not
        // perfectly flat.
        const std::size_t k = i % 10000;
        return (k >= 5000 && k < 5020 ? 60.0 : 100.0) + 0.01 * double(i % 3);
    }));
    QTemporaryDir dir;
    const Dict parm{{"model", "cutsignal"},
                    {"spanchoiceform", false},
                    {"stepThrehold", 80.0},
                    {"baseLine", 100.0},
                    {"fluctuation", 5.0},
                    {"is_up", false},
                    {"prepareParm", unfilteredPrepare()}};
    b->extractDialog = [&](const std::optional<Dict> &, std::pair<double, double>) { return std::optional(parm); };
    b.dialogs->folder = dir.path();
    b->openParmDialog();
    EXPECT_EQ(b->statusbar->currentMessage(), "In progress ...");
    // The success notice is the sign that the run is over; the files are counted after it, when
    // all of them have been written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.messages.isEmpty(); }, 20000));
    EXPECT_EQ(b.messages[0], "Notice: Success");
    EXPECT_EQ(b->statusbar->currentMessage(), "Signal Cutting finished!..Idle...");
    const QStringList files = QDir(dir.path()).entryList({"*.mat"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files, (QStringList{"data0.mat", "data1.mat", "data2.mat"}));
    for (int k = 0; k < 3; ++k) {
        mat_t *m = Mat_Open(QFile::encodeName(dir.filePath(files[k])).constData(), MAT_ACC_RDONLY);
        ASSERT_TRUE(m);
        matvar_t *v = Mat_VarRead(m, "d0");
        ASSERT_TRUE(v);
        ASSERT_EQ(v->rank, 2);
        ASSERT_EQ(v->dims[1], 2u) << "time in ms and raw current";
        const std::size_t rows = v->dims[0];
        // MAT files store matrices column by column, so the first rows entries are the times and
        // the current starts at d[rows].
        const double *d = static_cast<const double *>(v->data);
        // The blockade with its 100 samples of open pore on each side, at its own time.
        EXPECT_GT(rows, 200u);
        // The blockade of 20 samples plus 100 on either side gives about 220 rows. The bounds
        // leave the detector a few samples of freedom in where it puts the edges.
        EXPECT_LT(rows, 260u);
        // For the second file this is (10000 + 4900) / 10 = 1490 ms, so times count from the start
        // of the recording and not from the event. The tolerance of 1 ms is 10 samples.
        EXPECT_NEAR(d[0], (10000.0 * k + 4900) / 10.0, 1.0);
        EXPECT_NEAR(d[rows], 100.0, 0.1);
        double low = 1e9;
        for (std::size_t i = 0; i < rows; ++i)
            low = std::min(low, d[rows + i]);
        EXPECT_NEAR(low, 60.0, 0.1);
        Mat_VarFree(v);
        Mat_Close(m);
    }
}

TEST(Tracebench, ExtractionResultsKeepModelAndRateAndNameTheirRange)
{
    // Open pore at 100 pA with three blockades to 60 pA of 2 ms each, at 10 kHz.
    Bench b(recording({{"S1", {"C1"}}}, 10000, 30000, [](std::size_t i) {
        const std::size_t k = i % 10000;
        return (k >= 5000 && k < 5020 ? 60.0 : 100.0) + 0.01 * double(i % 3);
    }));
    // The result is named after the window title, so W gives a name that starts with RofW_.
    b.w->setWindowTitle("W");
    const Dict parm{{"model", "singleStepOriginal"},
                    {"spanchoiceform", true},
                    {"stepThrehold", 80.0},
                    {"baseLine", 100.0},
                    {"fluctuation", 5.0},
                    {"fluctuation2", 5.0},
                    {"end_th", 2.0},
                    {"base_num", 50},
                    {"end_num", 5},
                    {"is_up", false},
                    {"clusterNum", 2},
                    {"kernelSize", 51},
                    {"sigma", 3},
                    {"prepareParm", unfilteredPrepare()},
                    {"timethrehold", 0.0}};
    b->extractDialog = [&](const std::optional<Dict> &, std::pair<double, double>) { return std::optional(parm); };
    // The range runs from sample 2500 to 27500. It holds 25000 samples and still contains all
    // three blockades, at 0.5, 1.5 and 2.5 s.
    b.cursors(0.25, 2.75);
    QSignalSpy spy(b.w, &Tracewindow::extrateSignal);
    b->openParmDialog();
    ASSERT_TRUE(spy.wait(20000)) << b.messages.join("\n").toStdString();
    EXPECT_TRUE(spy[0][0].toString().startsWith("RofW_"));
    // Six characters follow the prefix. They differ from run to run, so their number is compared
    // and not the text.
    EXPECT_EQ(spy[0][0].toString().size(), QString("RofW_140307").size());
    EXPECT_EQ(spy[0][2].toString(), "Folder1");
    const auto book = spy[0][1].value<std::shared_ptr<TvnTbModel>>();
    const Sheetgrid &result = *book->at("result");
    EXPECT_EQ(result.attrinfo().value("model").toString(), "singleStepOriginal");
    EXPECT_EQ(result.attrinfo().value("fs").toDouble(), 10000);
    EXPECT_TRUE(result.attrinfo().value("comments").toString().endsWith("_Range0.25-2.75 s"));
    EXPECT_EQ(result.attrinfo().value("Range").toList().at(1).toDouble(), 2.75);
    EXPECT_EQ(result.data().rowCount(), 3);
    ASSERT_TRUE(result.fitdata);
    EXPECT_EQ(result.fitdata->rowCount(), 25000);
    EXPECT_DOUBLE_EQ(result.fitdata->value(0, 0), 250.0) << "time in ms from the range start";
    // The run read the channel's samples where they lie, and so does its result; a later write
    // into the channel leaves the result with what it was made from.
    const auto *first = static_cast<const double *>(b.viewed().data().bufferStart()) + 2500;
    EXPECT_EQ(result.fitdata->sharedSamples(1), first) << "the trace column is the channel's, not a copy";
    // Row 10 of the result is sample 2510 of the channel. The write below covers samples 2500 to
    // 2599, so it hits exactly the value remembered here while both still share one buffer.
    const double kept = result.fitdata->value(10, 1);
    writeSamples(b.viewed(), SampleSpan{2500, 2600}, std::vector<double>(100, -5.0));
    EXPECT_EQ(samplesOf(b.viewed())[2510], -5.0);
    // The result still reads the old value, so the write must have separated the channel from the
    // shared samples first. Writing straight into the buffer would have changed finished results
    // as well.
    EXPECT_EQ(result.fitdata->value(10, 1), kept);
    EXPECT_EQ(b->statusbar->currentMessage(), "Signal extraction finished!..Idle...");
    ASSERT_EQ(b.messages.size(), 1);
    EXPECT_EQ(b.messages[0], "Notice: Success");
}

// An extraction over a baseline-subtracted trace ends with its notice and what the run's end
// tells: the events' baselines lie within their noise of zero, so their ratios mean little.
TEST(Tracebench, ExtractionNoticeSaysWhatTheRunsEndTells)
{
    Bench b(recording({{"S1", {"C1"}}}, 10000, 30000, [](std::size_t i) {
        const std::size_t k = i % 10000;
        // The noise is computed from the sample number: the remainder runs from 0 to 12, which
        // gives values between -0.5 and 0.5 that are the same in every run. The open level is
        // zero, so an event's baseline lies within that noise.
        return (k >= 5000 && k < 5200 ? -60.0 : 0.0) + 0.5 * (double((i * 7919) % 13) - 6) / 6;
    }));
    const Dict parm{{"model", "faradayStep"},
                    {"spanchoiceform", false},
                    {"stepThrehold", -30.0},
                    {"baseLine", 0.0},
                    {"fluctuation", 10.0},
                    {"fluctuation2", 10.0},
                    {"end_th", 2.0},
                    {"base_num", 500},
                    {"end_num", 50},
                    {"is_up", false},
                    {"clusterNum", 2},
                    {"kernelSize", 51},
                    {"sigma", 3},
                    {"prepareParm", unfilteredPrepare()},
                    {"timethrehold", 0.0}};
    b->extractDialog = [&](const std::optional<Dict> &, std::pair<double, double>) { return std::optional(parm); };
    QSignalSpy spy(b.w, &Tracewindow::extrateSignal);
    b->openParmDialog();
    ASSERT_TRUE(spy.wait(20000)) << b.messages.join("\n").toStdString();
    const auto book = spy[0][1].value<std::shared_ptr<TvnTbModel>>();
    EXPECT_EQ(book->at("result")->data().rowCount(), 3);
    ASSERT_EQ(b.messages.size(), 1);
    // Detector remarks are added to the one success notice on a new line. They do not open a
    // second message, and the three events stay in the result.
    EXPECT_EQ(b.messages[0], "Notice: Success\n3 events have a baseline within its own noise of zero: their I_I0 and "
                             "DeltaI_I0 are kept but mean little.");
}

TEST(Tracebench, SuperletMapOfTheRangeGoesOutAsATimeFrequencyChart)
{
    Bench b(recording({{"S1", {"C1"}}}, 20000, 20000,
                      [](std::size_t i) { return std::sin(2 * 3.14159265358979 * 1000 * double(i) / 20000); }));
    // At 20 kHz this marks samples 4000 to 7999, so 4000 samples go into the transform and into
    // the trace drawn above the map.
    b.cursors(0.2, 0.4);
    QSignalSpy charts(b.w, &Tracewindow::sigVisualanalysis);
    b->superlesTimeFreq();
    ASSERT_TRUE(charts.wait(20000)) << b.messages.join("\n").toStdString();
    ASSERT_EQ(charts.size(), 1);
    const Dict result = charts[0][0].value<Dict>();
    EXPECT_EQ(result.value("name").toString(), "timefreq");
    const Dict content = result.dict("content");
    EXPECT_EQ(content.value("figtype").toString(), "TimeFreq");
    EXPECT_EQ(content.dict("info").value("itemname").toString(), "data1_timefreq");
    const QVariantList rows = content.value("image").toList();
    ASSERT_FALSE(rows.isEmpty());
    // The map is thinned along time: 4000 samples end up in 1000 columns.
    EXPECT_EQ(rows[0].value<QList<double>>().size(), 1000) << "ds columns";
    const QVariantList extent = content.value("extent").toList();
    EXPECT_DOUBLE_EQ(extent[1].toDouble(), 0.2);
    EXPECT_DOUBLE_EQ(extent[3].toDouble(), 5000);
    // The upper panel's trace: the range's own samples, readable as the list the chart takes.
    const QVariantList y = content.value("y").toList();
    ASSERT_EQ(y.size(), 4000);
    // The first and last values are those of samples 4000 and 7999, which shows that the trace is
    // neither shifted nor thinned as the map is.
    EXPECT_DOUBLE_EQ(y[0].toDouble(), std::sin(2 * 3.14159265358979 * 1000 * 4000.0 / 20000));
    EXPECT_DOUBLE_EQ(y[3999].toDouble(), std::sin(2 * 3.14159265358979 * 1000 * 7999.0 / 20000));
    EXPECT_DOUBLE_EQ(content.value("fs").toDouble(), 20000);
}

// A map the machine cannot hold is refused with a message before any work; a cancelled run
// gives no chart and leaves the window ready for the next one.
TEST(Tracebench, SuperletMapTooLargeIsRefusedAndACancelledOneGivesNoChart)
{
    Bench b(recording({{"S1", {"C1"}}}, 20000, 20000, [](std::size_t i) { return double(i % 50); }));
    b.cursors(0.2, 0.4);
    QSignalSpy charts(b.w, &Tracewindow::sigVisualanalysis);
    // The real functions are kept, so that they can be put back for the last run after both have
    // been replaced.
    auto bytes = b->superletBytes;
    std::size_t runs = 0;
    auto transform = b->superlets;
    b->superlets = [&](std::size_t n, const Tracebench::SampleReader &read, double fs, JobContext &job) {
        ++runs;
        return transform(n, read, fs, job);
    };
    // Claims a need of 2 to the power of 60 bytes, more than a machine can offer, so the refusal
    // does not depend on the memory of the computer running the test.
    b->superletBytes = [](std::size_t, double) { return std::uint64_t(1) << 60; };
    b->superlesTimeFreq();
    ASSERT_EQ(b.messages.size(), 1);
    EXPECT_TRUE(b.messages[0].contains("superlet map of 4000 samples needs")) << b.messages[0].toStdString();
    // Gives a job started by mistake the chance to run before the counter is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0u);
    EXPECT_TRUE(charts.isEmpty());

    b->superletBytes = bytes;
    // Keeps the job alive until a cancel is requested. The progress dialog is therefore sure to
    // exist when the test looks for it, however fast the machine is.
    b->superlets = [&](std::size_t, const Tracebench::SampleReader &, double, JobContext &job) {
        while (!job.cancelRequested())
            QThread::msleep(1);
        job.checkCancelled();
        return std::pair<std::vector<std::vector<double>>, std::array<double, 4>>();
    };
    b->superlesTimeFreq();
    auto *progress = b->findChild<QProgressDialog *>();
    ASSERT_TRUE(progress);
    emit progress->canceled();  // its Cancel button
    // Leaves the worker time to notice the request and end. The message count has to stay at the
    // one from the refusal, since a cancelled run reports nothing.
    QTest::qWait(200);
    EXPECT_TRUE(charts.isEmpty());
    EXPECT_EQ(b.messages.size(), 1);
    b->superlets = transform;
    b->superlesTimeFreq();
    ASSERT_TRUE(charts.wait(20000));
}

TEST(Tracebench, ShowTraceDrawsTheCursorRangeInItsOwnWindow)
{
    Bench b(recording({{"S1", {"C1"}}}, 10000, 10000, [](std::size_t i) { return double(i); }));
    b.cursors(0.1, 0.5);
    b->showtrace();
    ASSERT_TRUE(b->tracewidget);
    EXPECT_EQ(b->tracewidget->windowTitle(), QStringLiteral("data1_Traceshow"));
    // the trace line holds the 4000 samples between the cursors, starting at the first cursor
    std::size_t longest = 0;
    // The axes also carry the short lines of the scale bars, so the trace is picked out as the
    // line with the most points.
    double first = -1;
    for (plot::Axes *ax : b->tracewidget->fig->axes())
        for (const auto &line : ax->lines())
            if (line->ydata().size() > longest) {
                longest = line->ydata().size();
                first = line->ydata().front();
            }
    EXPECT_EQ(longest, 4000u);
    // The sample values equal their positions, and 0.1 s at 10 kHz is sample 1000.
    EXPECT_EQ(first, 1000.0);
    // The trace is shown in a window of its own, which the test deletes here itself.
    delete b->tracewidget.data();
}

// With the Chinese catalogue the caption of the range's export reads in Chinese; the messages and
// dialogs that have no catalogue entries, and the sound file's caption, stay English.
TEST(Tracebench, OnlyItsCatalogueTextsReadInChinese)
{
    QTranslator zh;
    ASSERT_TRUE(config::translationpack::install(zh));
    {
        // The bench lives in an inner block, so the window is gone before the translator is
        // removed below.
        Bench b(twoSweeps());
        // both cursors to the middle of the view: the range between them is empty
        b->actioncontainer.value("actionbringcursor1")->trigger();
        b->actioncontainer.value("actionbringcursor2")->trigger();
        b->actioncontainer.value("actionshowtrace")->trigger();
        // With both cursors at the same place there is nothing to draw: the action ends in a
        // notice, and no trace window is created.
        EXPECT_EQ(b.messages, QStringList{"Notice: The range between the cursors holds no samples."});
        EXPECT_FALSE(b->tracewidget);
        b->actioncontainer.value("actiondropdata")->trigger();
        auto *drop = b->findChild<WaitDropdata *>();
        ASSERT_TRUE(drop);
        EXPECT_EQ(drop->windowTitle(), "Wait Drop data");
        drop->reject();
        // the captions of the save dialogs of the range's exports; the sound file's stays English
        QStringList captions;
        // Notes the caption and returns an empty path, as a cancelled save dialog does, so no file
        // is written.
        b.dialogs->saveAs = [&](const QString &caption, const QString &, const QString &) {
            captions << caption;
            return QString();
        };
        b->cv1->setValue(0.1);
        b->cv2->setValue(0.5);
        b->actioncontainer.value("actiontomat")->trigger();
        b->actioncontainer.value("actiontomusic")->trigger();
        EXPECT_EQ(captions, QStringList({"导出游标间数据", "Save music file"}));
    }
    // The catalogue is installed for the whole application. Left in place, it would turn texts in
    // later tests into Chinese. The line after it destroys objects waiting for deferred deletion,
    // which would otherwise stay until an event loop got to them.
    config::translationpack::remove(zh);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Tracebench, DetrendWithAPointAddedSubtractsTwoPieces)
{
    // a tent: up by 1 per sample to the middle, then down; a point dragged onto the tip flattens it
    Bench b(
        recording({{"S1", {"C1"}}}, 100, 101, [](std::size_t i) { return i <= 50 ? double(i) : 100.0 - double(i); }));
    b->datadetrend();
    ASSERT_TRUE(b->trendline);
    // Puts the new point into the first piece, at 0.5 s and 50, which is sample 50 and the tip of
    // the tent. The trend then follows both slopes exactly.
    b->trendline->insertPoint(0, QPointF(0.5, 50));
    ASSERT_EQ(b->trendline->points().size(), 3u);
    // the end points dragged sideways do not shorten the trend
    auto pts = b->trendline->points();
    // Moves the first point to 0.2 s but keeps its height of 0. Samples 0 and 10 lie before that
    // position, so their being zero at the end shows that the trend still starts at the beginning
    // of the channel.
    pts.front().setX(0.2);
    b->trendline->setPoints(pts);
    b->applydetrend(true);
    const auto s = samplesOf(b.viewed());
    for (std::size_t i : {0, 10, 50, 75, 100})
        EXPECT_NEAR(s[i], 0, 1e-9) << i;
}

TEST(Tracebench, AppliesKeepASinglePrecisionChannelSingleAndClosingDropsThePreview)
{
    Bench b(twoSweeps());
    {
        const auto v = samplesOf(b.viewed());
        b.viewed().setData(SampleArray::fromFloat32(std::vector<float>(v.begin(), v.end())));
    }
    const Dict whole = filterRecord(false);
    // A separate copy of the samples, used both to compute the expected values and to reset the
    // channel before each case.
    const TvnChannel untouched(b.viewed().data().copy(), Dict(b.viewed().info()));

    // A preview holds the trace in the channel's type; Cancel lets go of it and of the curve.
    b->filter();
    b->applyfilter(-1, whole.toVariant());
    ASSERT_TRUE(b.waitIdle());
    ASSERT_TRUE(b->tempfilteobj);
    EXPECT_EQ(b->tempfilteobj->result.storageType(), DType::Float32);
    b->applyfilter(0, QVariant());
    EXPECT_FALSE(b->tempfilteobj) << "the cancelled preview's trace is released";
    EXPECT_FALSE(b->tempplotDataitem);

    struct Case {
        const char *what;
        std::function<void()> apply;
        std::vector<double> expected;  // as float64 values of float32 samples
        bool samePlace;                // written into the channel's own buffer
    };
    // The filter returns float64 values, while the channel stores float32. Passing the expected
    // values through float32 makes an exact comparison possible; samples that were float32 before
    // come out unchanged.
    auto rounded = [](std::vector<double> v) {
        for (double &x : v)
            x = double(float(x));
        return v;
    };
    const std::vector<double> filteredWhole = rounded(untouched.runfilter(whole));
    Dict ranged = filterRecord(true);
    std::vector<double> filteredRange = samplesOf(untouched);
    {
        // Samples 500 to 999 are the range that the cursors at 0.5 and 1.0 s mark in the second
        // case. The result is laid over the raw samples, so the expected trace includes the
        // untouched parts.
        const std::vector<double> part = untouched.runfilter(ranged, SampleRange{500, 1000});
        std::copy(part.begin(), part.end(), filteredRange.begin() + 500);
        filteredRange = rounded(filteredRange);
    }
    // The two cases end up in different memory. An applied preview of the whole trace becomes the
    // channel's new buffer, whereas a range is written into the buffer the channel already has.
    const Case cases[] = {
        {"whole trace, previewed first",
         [&] {
             b->filter();
             b->applyfilter(-1, whole.toVariant());
             ASSERT_TRUE(b.waitIdle());
             b->applyfilter(1, whole.toVariant());
         },
         filteredWhole, false},
        {"range",
         [&] {
             b.cursors(0.5, 1.0);
             b->filter();
             b->applyfilter(1, ranged.toVariant());
             ASSERT_TRUE(b.waitIdle());
         },
         filteredRange, true},
    };
    for (const Case &c : cases) {
        // Starts each case from the raw samples, since the case before it has left a filtered
        // trace in the channel.
        b.viewed().setData(untouched.data().copy());
        const void *before = b.viewed().data().bufferStart();
        c.apply();
        EXPECT_EQ(b.viewed().data().storageType(), DType::Float32) << c.what;
        EXPECT_EQ(b.viewed().data().bufferStart() == before, c.samePlace) << c.what;
        EXPECT_EQ(samplesOf(b.viewed()), c.expected) << c.what;
        EXPECT_FALSE(b->tempfilteobj) << c.what;
    }

    // A subtracted baseline also lands in float32.
    b->fitbaseline();
    // Applies without a preview, so this call starts the fit itself and has to be waited for.
    b->startfitbaseline(1, baselineRecord(false, true).toVariant());
    ASSERT_TRUE(b.waitIdle());
    EXPECT_EQ(b.viewed().data().storageType(), DType::Float32);
    EXPECT_TRUE(b.messages.isEmpty()) << b.messages.join("\n").toStdString();
}
