// The detectors refined by step-response fits: each event found as the single- and multi-level
// detectors find it is fitted (two-state, or multi-state from the levels found), and the fit gives
// its row. A fit that fails costs only its event; one that ends without converging (out of
// evaluations, or no longer improving) keeps its event and is counted for the run's end, which
// names the first of those events by their "signalLabel": "marker" is the user's own mark and
// stays 0. A fit converges only where it found levels the samples hold: a two-state level beyond
// every sample of its window, or a multi-state stage at or above the fitted open-pore level (a
// blockade's stage is below it; one above comes from a stage shorter than its rise, whose
// asymptote the samples leave undetermined), counts as not converged. A multi-state event's
// summary row stands for the event as a whole: the stages' levels weighted by their residence
// times, and the depth from that.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <tuple>

#include <QLoggingCategory>

#include "base/errormessage.h"
#include "base/executor.h"
#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"
#include "toolbox/stepfit.h"

namespace tvn::toolbox::detail {

namespace {

Q_LOGGING_CATEGORY(lcAdept, "tvn.eventfinder.fit")

// The two traces of a fitted detector, interleaved per sample: the fitted curve and the second
// trace (the two-level trace or the fit's copy of the samples).
struct TwoTraces {
    TwoColumnFit &fit;
    std::int64_t n;
    void fillFirst(std::int64_t a, std::int64_t b, double v)  // [a, b] inclusive, never a missing level
    {
        if (!std::isnan(v))
            fit.fill(a, b + 1, 0, v);
    }
    void write(std::int64_t at, std::span<const double> first, std::span<const double> second)
    {
        const std::size_t room = std::size_t(n - at);
        const std::size_t m = std::min({first.size(), second.size(), room});
        fit.put(at, 0, first.first(m));
        fit.put(at, 1, second.first(m));
    }
};

// Whether every stage of a blockade's multi-state fit lies below its open level. A stage at or above
// it is no blockade level: such a fit (a stage shorter than its rise, whose asymptote the samples
// barely determine while the curve still follows them) has not found the event's levels.
bool stagesBlocked(const MultiStateResult &r)
{
    return std::all_of(r.rows.begin(), r.rows.end(),
                       [](const ResultRow &row) { return row.stageindex < 0 || row.Current < row.Baseline; });
}

// One event measured and waiting for its fit. Events are measured in order (each depends on the
// one before), fitted side by side, then committed in order: the level writes, the fit's traces
// and the rows land exactly as one event after the other would leave them.
struct PendingFit {
    std::vector<std::tuple<std::int64_t, std::int64_t, double>> fills;  // level writes, before the fit's
    std::int64_t segStart = 0;
    std::vector<double> segment;
    std::size_t segmentSize = 0;  // the segment's length, kept once run() released it
    // A two-state fit that cannot start (no local baseline) needs its window's length alone: its
    // samples, often reaching far back over earlier events, are never read.
    std::size_t unstarted = 0;
    bool multi = false;
    bool fitted = true;  // false: no fit can start (no local baseline); the level writes alone land
    double label = 0, temp_base = 0, temp_base_std = 0, inittime = 0;
    // two-state
    std::int64_t estart = 0, eend = 0;
    double deltaI = 0, signalRMS = 0, progressindex = 0;
    // multi-state
    std::vector<double> steps, times;
    double charge = 0;
    // results
    TwoStateResult two;
    MultiStateResult many;
    QString error;
    bool cancelled = false;

    void run(double dt)
    {
        segmentSize = segment.size();
        if (!fitted)
            return;
        try {
            if (multi) {
                many = Adept(segment, dt, temp_base, steps, times, inittime).runfit();
                many.converged = many.converged && stagesBlocked(many);
            } else if (unstarted)
                two = unstartedAdept2(unstarted, dt, temp_base, estart, eend, deltaI, inittime, signalRMS,
                                      temp_base_std, progressindex);
            else {
                two = fit_adept2(segment, dt, temp_base, estart, eend, deltaI, inittime, signalRMS, temp_base_std,
                                 progressindex);
                // A level beyond every sample of its window (a slow rise overshooting a short
                // event) is no minimum the samples hold: not counted as converged, as a
                // multi-state fit that leaves its window is not.
                if (two.converged && !segment.empty()) {
                    const auto [lo, hi] = std::minmax_element(segment.begin(), segment.end());
                    two.converged = two.rs.Current >= *lo && two.rs.Current <= *hi && two.rs.Baseline >= *lo &&
                                    two.rs.Baseline <= *hi;
                }
            }
        } catch (const JobCancelled &) {
            cancelled = true;
        } catch (const std::exception &e) {
            error = errorMessage(e);
        }
        segment = {};
    }
};

// The fits measured and not yet committed, shared with the pool tasks that run them. Fits start
// oldest first, on pool threads and on the measuring thread whenever it has to wait; it waits only
// for fits already running, so the run never depends on a pool thread coming free.
struct FitQueue {
    struct Slot {
        PendingFit fit;
        bool done = false;  // guarded by lock
    };
    std::mutex lock;
    std::condition_variable ended;
    std::deque<Slot *> todo;  // not started, oldest first
    std::size_t helpers = 0, running = 0;
    double dt = 0;

    // Runs fits not yet started until none is left; false when there was none.
    bool runWaiting(bool helper)
    {
        bool ran = false;
        for (;;) {
            Slot *slot = nullptr;
            {
                std::lock_guard guard(lock);
                if (todo.empty()) {
                    if (helper)
                        --helpers;
                    return ran;
                }
                slot = todo.front();
                todo.pop_front();
                ++running;
            }
            slot->fit.run(dt);
            {
                std::lock_guard guard(lock);
                slot->done = true;
                --running;
            }
            ended.notify_all();
            ran = true;
            if (!helper)
                return true;
        }
    }
};

// Commits the fits in event order and keeps the gap to the previous fitted event. Fits run side
// by side while later events are measured; at most kWindow events and kWindowSamples samples of
// them wait for their fit or their commit at a time.
class FitCommitter {
public:
    FitCommitter(DetectorRows &out, TwoColumnFit &fit, std::int64_t n, const ExtractionControl &control, double fs)
        : m_out(out), m_traces{fit, n}, m_control(control), m_queue(std::make_shared<FitQueue>())
    {
        m_queue->dt = 1.0 / fs;
    }
    FitCommitter(const FitCommitter &) = delete;
    FitCommitter &operator=(const FitCommitter &) = delete;
    // After a stop: fits not started are dropped, those running are waited for (they read and
    // write the slots this object owns).
    ~FitCommitter()
    {
        std::unique_lock guard(m_queue->lock);
        m_queue->todo.clear();
        m_queue->ended.wait(guard, [&] { return m_queue->running == 0; });
    }
    void add(PendingFit &&event)
    {
        m_samples += event.segment.size();
        m_pending.push_back(std::make_unique<FitQueue::Slot>(FitQueue::Slot{std::move(event)}));
        {
            std::lock_guard guard(m_queue->lock);
            m_queue->todo.push_back(m_pending.back().get());
            if (m_queue->helpers < std::size_t(Executor::threadCount())) {
                ++m_queue->helpers;
                Executor::post([queue = m_queue] { queue->runWaiting(true); });
            }
        }
        commitDone();
        while (!m_pending.empty() && (m_pending.size() >= kWindow || m_samples >= kWindowSamples)) {
            awaitOldest();
            commitDone();
        }
    }
    void flush()
    {
        while (!m_pending.empty()) {
            awaitOldest();
            m_control.checkStop();
            commitDone();
        }
    }

private:
    // At most this many events, and samples of their segments, measured and not yet committed
    // (64 MB of segments): on a drifting trace one fit in a hundred spans 25,000 samples or more,
    // and a smaller window fills behind it while the other cores run dry.
    static constexpr std::size_t kWindow = 16384, kWindowSamples = std::size_t(1) << 23;

    bool oldestDone() const
    {
        std::lock_guard guard(m_queue->lock);
        return m_pending.front()->done;
    }
    // Runs waiting fits here until the oldest has ended.
    void awaitOldest()
    {
        while (!oldestDone())
            if (!m_queue->runWaiting(false)) {
                std::unique_lock guard(m_queue->lock);
                m_queue->ended.wait(guard, [&] { return m_pending.front()->done; });
            }
    }
    // Commits the fits that have ended, from the oldest up to the first still open.
    void commitDone()
    {
        while (!m_pending.empty() && oldestDone()) {
            const PendingFit &e = m_pending.front()->fit;
            if (e.cancelled)
                throw ExtractionStopped();
            commit(e);
            m_samples -= e.segmentSize;
            m_pending.pop_front();
        }
    }

    void commit(const PendingFit &e)
    {
        for (const auto &[a, b, v] : e.fills)
            m_traces.fillFirst(a, b, v);
        if (!e.fitted)
            return;
        if (!e.error.isEmpty()) {
            qCWarning(lcAdept).noquote() << QStringLiteral("event %1: %2").arg(e.label).arg(e.error);
            return;
        }
        if (e.multi) {
            const MultiStateResult &r = e.many;
            if (!r.ok || r.rows.empty())
                return;
            const double initial = r.rows.front().InitialTime;
            const double timediff = gap(initial);
            countFit(r.converged, e.label);
            for (ResultRow row : r.rows) {
                // the event's charge on its summary row; no spread is measured for fitted levels
                row.Baseline_std = e.temp_base_std;
                row.Charge = row.stageindex < 0 ? e.charge : 0.0;
                row.stdev = 0.0;
                row.timediff = timediff;
                row.signalLabel = e.label;
                m_out.add(row);
            }
            m_traces.write(e.segStart, r.fitted, r.data);
            remember(initial, r.rows.front().Time);
            return;
        }
        const TwoStateResult &r = e.two;
        countFit(r.converged, e.label);
        m_out.slowRises += r.slowRise ? 1 : 0;
        m_traces.write(e.segStart, r.s2, r.s3);
        // the fit's row with the gap to the event before and the event's own label
        ResultRow row = r.rs;
        row.timediff = gap(row.InitialTime);
        row.signalLabel = e.label;
        m_out.add(row);
        remember(row.InitialTime, row.Time);
    }
    void countFit(bool converged, double label)
    {
        ++m_out.fits;
        if (!converged) {
            ++m_out.unconvergedFits;
            m_out.unconvergedLabels.push_back(label);
        }
    }
    double gap(double initial) const { return m_first ? 0.0 : initial - m_prevInitial - m_prevTime; }
    void remember(double initial, double timeMs)
    {
        m_prevInitial = initial;
        m_prevTime = timeMs;
        m_first = false;
    }

    DetectorRows &m_out;
    TwoTraces m_traces;
    const ExtractionControl &m_control;
    std::shared_ptr<FitQueue> m_queue;
    std::deque<std::unique_ptr<FitQueue::Slot>> m_pending;  // oldest first
    std::size_t m_samples = 0;
    double m_prevInitial = 0, m_prevTime = 0;
    bool m_first = true;
};

template <class TD, class Smooth>
DetectorRows singleStepFitted(std::span<const TD> data, const Smooth &smooth, TwoColumnFit &fit, const ExtractParams &p,
                              ExtractionControl &control)
{
    using TS = WalkElementOf<Smooth>;
    const bool up = p.is_up;
    const double th = p.stepThrehold, bl = p.baseLine, tol = p.fluctuation / 3, fs = double(p.fs);
    const std::int64_t N = std::int64_t(smooth.size());
    const std::vector<CandidateGroup> groups = findCandidateGroups(smooth, p.fluctuation, th, up);

    // no group, or no fit that succeeds, leaves a table of 0 rows rather than an index error
    DetectorRows out;
    out.fitColumns = 2;
    FitCommitter fits(out, fit, N, control, fs);
    const std::vector<std::int64_t> starts = eventStarts<TS>(smooth, groups, bl, tol, up);
    const ExtremeWalk<TS> walk{smooth};
    ClipLog clip;
    clip.up = up;
    std::vector<double> buf, scratch;
    std::int64_t vartualendpoint = 0;
    const std::size_t G = groups.size();
    for (std::size_t k = 0; k < G; ++k) {
        control.report(progressPercent(k, G));
        control.checkStop();
        const CandidateGroup &g = groups[k];
        PendingFit e;
        e.label = e.progressindex = double(k);
        const std::int64_t startpoint = starts[k];
        const std::int64_t baseusedvalue = startpoint - 100 > vartualendpoint ? startpoint - 100 : vartualendpoint;
        clip.read(data, baseusedvalue, startpoint + 1, buf);
        e.temp_base = meanOf(buf);
        e.temp_base_std = pstdOf(buf, scratch);
        // An event that began with the recording is followed to its end (against the given
        // baseline, its own level being no open pore), then left out.
        const bool withRecording =
            beganWithRecording(walk, startpoint, vartualendpoint, g.first, g.last, th, bl, tol, up);
        const double open = withRecording ? bl : e.temp_base;

        // The end moves over every extreme beyond the threshold; the band towards the baseline is
        // stepped over.
        std::int64_t endpoint = g.last, stop = g.last;
        for (std::int64_t idx = walk.next(g.last); idx >= 0; idx = walk.next(idx)) {
            const double v = walk.at(idx);
            stop = idx;
            if (up ? v > th : v < th)
                endpoint = idx;
            else if (!((up ? (v < th && v > bl) : (v > th && v < bl)) && std::abs(v - open) > tol))
                break;
        }
        vartualendpoint = stop;
        if (withRecording) {
            out.startsWithRecording.push_back(double(startpoint) / fs * 1000 + p.initialTime);
            continue;
        }
        e.fills.emplace_back(baseusedvalue, startpoint, e.temp_base);
        const double realtime = double(endpoint - startpoint) / fs;

        clip.add(startpoint, vartualendpoint, e.temp_base);
        // Without a local baseline (the start lies inside an earlier event, often far back) the
        // mean depth is not a number, and the samples back to the start are not read for it.
        if (std::isnan(e.temp_base)) {
            e.deltaI = e.temp_base;
        } else {
            clip.read(data, startpoint, vartualendpoint, buf);
            scratch.resize(buf.size());
            for (std::size_t i = 0; i < buf.size(); ++i)
                scratch[i] = up ? buf[i] - e.temp_base : e.temp_base - buf[i];
            e.deltaI = dsp::pairwiseSum(scratch) / fs / realtime;
        }

        e.segStart = baseusedvalue;
        const std::int64_t segEnd = std::min(N, vartualendpoint + 100);
        const std::size_t segLength = std::size_t(std::max<std::int64_t>(segEnd - baseusedvalue, 0));
        if (adept2CannotStart(segLength, e.temp_base))
            e.unstarted = segLength;
        else
            clip.read(data, baseusedvalue, segEnd, e.segment);
        e.estart = startpoint - baseusedvalue;
        e.eend = vartualendpoint - endpoint;
        e.inittime = double(baseusedvalue) / fs * 1000 + p.initialTime;
        // the spread of the event's own samples, before any clipping
        buf.assign(data.begin() + g.first, data.begin() + endpoint + 1);
        e.signalRMS = pstdOf(buf, scratch);
        fits.add(std::move(e));
    }
    fits.flush();
    return out;
}

template <class TD, class Smooth>
DetectorRows multiStepFitted(std::span<const TD> data, const Smooth &smooth, TwoColumnFit &fit, const ExtractParams &p,
                             ExtractionControl &control)
{
    using TS = WalkElementOf<Smooth>;
    const double th = p.stepThrehold, bl = p.baseLine, tol = p.fluctuation / 3, fs = double(p.fs);
    const double fl2 = p.fluctuation2;
    const std::int64_t N = std::int64_t(smooth.size());
    const std::vector<CandidateGroup> groups = findCandidateGroups(smooth, p.fluctuation, th, false);

    DetectorRows out;
    out.fitColumns = 2;
    FitCommitter fits(out, fit, N, control, fs);
    const std::vector<std::int64_t> starts = eventStarts<TS>(smooth, groups, bl, tol, false);
    const ExtremeWalk<TS> walk{smooth};
    ClipLog clip;
    std::vector<double> buf, scratch, S;
    std::vector<std::int64_t> E;  // the extreme of every value of S, so level ends stay aligned
    std::vector<std::size_t> P;
    std::int64_t vartualendpoint = 0;
    double signallable = 0;
    const std::size_t G = groups.size();
    for (std::size_t k = 0; k < G; ++k) {
        control.report(progressPercent(k, G));
        control.checkStop();
        signallable += 1;
        const CandidateGroup &g = groups[k];
        PendingFit e;
        e.label = signallable;
        e.progressindex = double(k);
        const std::int64_t startpoint = starts[k];
        const std::int64_t baseusedvalue = startpoint - 100 > vartualendpoint ? startpoint - 100 : vartualendpoint;
        clip.read(data, baseusedvalue, startpoint + 1, buf);
        const double temp_base = e.temp_base = meanOf(buf);
        e.temp_base_std = pstdOf(buf, scratch);
        // An event that starts before the last one ended has its local baseline over no samples:
        // no fit can start from it (its row would be missing values, and its fitted curve would
        // cover the events before it), so it is not fitted. Its levels are still written, as for
        // any fit that fails; its segment, reaching back over those events, is never read.
        e.fitted = !std::isnan(temp_base);
        // An event that began with the recording is followed to its end (against the given
        // baseline, its own level being no open pore), then left out.
        if (beganWithRecording(walk, startpoint, vartualendpoint, g.first, g.last, th, bl, tol, false)) {
            vartualendpoint = blockadeEnd(walk, g.last, th, bl, bl, tol, [](std::int64_t, double) {}).stop;
            out.startsWithRecording.push_back(double(startpoint) / fs * 1000 + p.initialTime);
            continue;
        }
        auto fill = [&](std::int64_t a, std::int64_t b, double v) { e.fills.emplace_back(a, b, v); };
        fill(baseusedvalue, startpoint, temp_base);

        S.clear();
        E.clear();
        for (std::int64_t i = g.first; i >= 0 && i <= g.last; i = walk.next(i)) {
            S.push_back(walk.at(i));
            E.push_back(i);
        }
        const auto [endpoint, stop] =
            blockadeEnd(walk, g.last, th, bl, temp_base, tol, [&](std::int64_t idx, double v) {
                S.push_back(v);
                E.push_back(idx);
            });
        vartualendpoint = stop;
        P.clear();
        for (std::size_t m = 0; m + 1 < S.size(); ++m)
            if (std::abs(S[m] - S[m + 1]) > fl2)
                P.push_back(m);

        // The segment reaches 100 samples on either side where the trace allows; `off` is the
        // event's start inside it.
        const std::int64_t segStart = e.segStart = std::max<std::int64_t>(0, startpoint - 100);
        const std::int64_t off = startpoint - segStart;
        e.inittime = double(segStart) / fs * 1000 + p.initialTime;
        buf.assign(data.begin() + g.first, data.begin() + endpoint + 1);
        e.signalRMS = pstdOf(buf, scratch);

        if (!P.empty()) {
            e.multi = true;
            auto meanS = [&](std::size_t a, std::size_t b) { return meanOf({S.data() + a, b - a + 1}); };
            std::vector<double> amps{temp_base}, k_stage;
            const std::size_t m0 = P.front();
            k_stage.push_back(meanS(0, m0));
            std::int64_t k_stage_endpoint = E[m0];
            fill(startpoint + 1, k_stage_endpoint, k_stage.back());
            amps.push_back(k_stage.back());
            e.times.push_back(double(off) / fs);
            std::size_t presignal_extrame_startpoint = 0, j = m0 + 1;
            std::int64_t presignal_stage_startpoint = startpoint, k_stage_startpoint = k_stage_endpoint;
            for (std::size_t q = 1; q < P.size(); ++q) {
                const std::size_t m = P[q];
                const double c = meanS(j, m);
                if (std::abs(c - k_stage.back()) < fl2) {
                    k_stage.back() = amps.back() = meanS(presignal_extrame_startpoint, m);
                    k_stage_endpoint = E[m];
                    fill(presignal_stage_startpoint + 1, k_stage_endpoint, k_stage.back());
                } else {
                    k_stage.push_back(c);
                    amps.push_back(c);
                    e.times.push_back(double(k_stage_startpoint - startpoint + off) / fs);
                    k_stage_endpoint = E[m];
                    fill(k_stage_startpoint + 1, k_stage_endpoint, c);
                    presignal_extrame_startpoint = j;
                    presignal_stage_startpoint = k_stage_startpoint;
                }
                j = m + 1;
                k_stage_startpoint = k_stage_endpoint;
            }
            const std::size_t last = S.size() - 1;
            const double c = meanS(j, last);
            if (std::abs(c - k_stage.back()) < fl2) {
                k_stage.back() = amps.back() = meanS(presignal_extrame_startpoint, last);
                fill(presignal_stage_startpoint + 1, endpoint, k_stage.back());
            } else {
                k_stage.push_back(c);
                amps.push_back(c);
                e.times.push_back(double(k_stage_startpoint - startpoint + off) / fs);
                fill(k_stage_startpoint + 1, endpoint, c);
            }
            fill(endpoint + 1, vartualendpoint, temp_base);
            amps.push_back(temp_base);
            e.times.push_back(double(endpoint - startpoint + off) / fs);
            e.steps.resize(amps.size() - 1);
            for (std::size_t i = 0; i + 1 < amps.size(); ++i)
                e.steps[i] = amps[i + 1] - amps[i];
            if (!e.fitted) {
                fits.add(std::move(e));
                continue;
            }
            // the event's charge from a clipped copy: a multi-level event leaves the working trace
            clip.read(data, startpoint, vartualendpoint, buf);
            scratch.resize(buf.size());
            for (std::size_t i = 0; i < buf.size(); ++i)
                scratch[i] = temp_base - std::min(buf[i], temp_base);
            e.charge = dsp::pairwiseSum(scratch) / fs;
            clip.read(data, segStart, std::min(N, vartualendpoint + 100), e.segment);
        } else if (e.fitted) {
            const double realtime = double(endpoint - startpoint) / fs;
            clip.add(startpoint, vartualendpoint, temp_base);
            clip.read(data, startpoint, vartualendpoint, buf);
            scratch.resize(buf.size());
            for (std::size_t i = 0; i < buf.size(); ++i)
                scratch[i] = temp_base - buf[i];
            e.deltaI = dsp::pairwiseSum(scratch) / fs / realtime;
            clip.read(data, segStart, std::min(N, vartualendpoint + 100), e.segment);
            e.estart = off;
            e.eend = vartualendpoint - endpoint;
        }
        fits.add(std::move(e));
    }
    fits.flush();
    return out;
}

}  // namespace

DetectorRows singleStepAdept2(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    return onSmoothedShared(trace, p.prepareparm, control, true, 0.0, [&](auto data, auto smooth, TwoColumnFit &fit) {
        return singleStepFitted(data, smooth, fit, p, control);
    });
}

DetectorRows multistepsadept(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    return onSmoothedShared(trace, p.prepareparm, control, true, 0.0, [&](auto data, auto smooth, TwoColumnFit &fit) {
        return multiStepFitted(data, smooth, fit, p, control);
    });
}

}  // namespace tvn::toolbox::detail
