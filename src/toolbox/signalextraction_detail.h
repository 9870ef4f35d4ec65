#pragma once
// Pieces the detectors share: lazy walks over the extremes of the filtered trace, the clip log that
// stands in for a copy of the trace, and the means the results are compared with.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/arraysum.h"
#include "base/executor.h"
#include "dsp/linearfilter.h"
#include "dsp/spectral.h"
#include "toolbox/eventfinder.h"
#include "toolbox/prefilteredtrace.h"
#include "toolbox/signalextraction.h"

namespace tvn::toolbox::detail {

// The pre-filtered trace read sample by sample, as the detectors walk it, through windows of it
// made on demand: a walk that goes forward through the trace computes each stretch once (on every
// core, a window at a time), and the window before stays for walks back over the last event; a
// look back before both makes the window that ends there. Not thread-safe: one per thread (a copy
// starts with no windows of its own).
class SmoothedView {
public:
    using value_type = double;
    SmoothedView(const PrefilteredTrace &trace, std::function<void()> checkpoint,
                 std::size_t window = std::size_t(1) << 20)
        : m_trace(&trace), m_checkpoint(std::move(checkpoint)), m_n(std::size_t(trace.rows())),
          m_window(std::max<std::size_t>(window, 64))
    {
    }
    SmoothedView(const SmoothedView &o, std::size_t window)
        : m_trace(o.m_trace), m_checkpoint(o.m_checkpoint), m_n(o.m_n), m_window(std::max<std::size_t>(window, 64))
    {
    }
    SmoothedView(const SmoothedView &o) : SmoothedView(o, o.m_window) {}
    SmoothedView &operator=(const SmoothedView &) = delete;

    const PrefilteredTrace &trace() const { return *m_trace; }
    const std::function<void()> &checkpoint() const { return m_checkpoint; }
    std::size_t size() const { return m_n; }
    double operator[](std::size_t i) const
    {
        const std::size_t k = i - m_lo;  // wraps for i below the window
        return k < m_count ? m_buf[k] : refill(i);
    }

private:
    // The window from `lo` on, `count` samples long (clipped to the trace), in place of the
    // earlier one, which the current one becomes.
    void fill(std::size_t lo, std::size_t count) const;
    double refill(std::size_t i) const;
    const PrefilteredTrace *m_trace;
    std::function<void()> m_checkpoint;
    std::size_t m_n, m_window;
    mutable std::vector<double> m_buf, m_earlier;
    mutable std::size_t m_lo = 0, m_count = 0, m_earlierLo = 0, m_earlierCount = 0;
};

inline void SmoothedView::fill(std::size_t lo, std::size_t count) const
{
    // each window costs a stretch of filtering: a stop is seen within one, on any thread
    if (m_checkpoint)
        m_checkpoint();
    lo = std::min(lo, m_n);
    std::swap(m_buf, m_earlier);
    std::swap(m_lo, m_earlierLo);
    std::swap(m_count, m_earlierCount);
    m_count = 0;  // a read that throws leaves no window behind
    const std::size_t c = std::min(count, m_n - lo);
    m_buf.resize(c);
    m_trace->read(qsizetype(lo), qsizetype(c), m_buf.data());
    m_lo = lo;
    m_count = c;
}

inline double SmoothedView::refill(std::size_t i) const
{
    if (i - m_earlierLo < m_earlierCount) {
        std::swap(m_buf, m_earlier);
        std::swap(m_lo, m_earlierLo);
        std::swap(m_count, m_earlierCount);
        return m_buf[i - m_lo];
    }
    // a short look back stays inside the next window
    const std::size_t back = std::min<std::size_t>(m_window / 16, 4096);
    const std::size_t lo =
        i < m_lo ? (i + back + 1 > m_window ? i + back + 1 - m_window : 0) : (i > back ? i - back : 0);
    fill(lo, m_window);
    return m_buf[i - m_lo];
}

// The samples a walk reads: a span of a trace, or the filtered trace through a view.
template <class T> struct WalkSamples {
    using type = std::span<const T>;
};
template <> struct WalkSamples<SmoothedView> {
    using type = SmoothedView;
};
// The walk's parameter for what a detector reads as its smoothed trace.
template <class S> struct WalkElement;
template <class T> struct WalkElement<std::span<const T>> {
    using type = T;
};
template <> struct WalkElement<SmoothedView> {
    using type = SmoothedView;
};
template <class S> using WalkElementOf = typename WalkElement<S>::type;

// Extremes are a three-sample predicate of the filtered trace, so walks enumerate them from the
// samples instead of holding an array of them.
template <class T> struct ExtremeWalk {
    typename WalkSamples<T>::type x;

    bool isExtreme(std::int64_t i) const
    {
        const auto a = x[i - 1], b = x[i], c = x[i + 1];
        return (a <= b && b >= c) || (a >= b && b <= c);
    }
    // The extreme before / after sample i, or -1.
    std::int64_t prev(std::int64_t i) const
    {
        for (std::int64_t j = std::min<std::int64_t>(i - 1, std::int64_t(x.size()) - 2); j >= 1; --j)
            if (isExtreme(j))
                return j;
        return -1;
    }
    std::int64_t next(std::int64_t i) const
    {
        for (std::int64_t j = std::max<std::int64_t>(i + 1, 1); j + 1 < std::int64_t(x.size()); ++j)
            if (isExtreme(j))
                return j;
        return -1;
    }
    double at(std::int64_t i) const { return double(x[std::size_t(i)]); }
};

// The event's start: from the extreme before the group's first, back over the extremes on the
// event side of the baseline and farther than `tol` from it; the trace's first extreme ends the walk.
// Asked for groups in order, the walk goes back only to the previous group's first extreme and
// takes that group's answer from there on, so a level that stays away from the baseline costs
// one pass over the trace, not one per event.
template <class TS> class StartSearch {
public:
    StartSearch(const ExtremeWalk<TS> &walk, double bl, double tol, bool up)
        : m_walk(walk), m_bl(bl), m_tol(tol), m_up(up)
    {
    }
    // Goes on as if the group whose first extreme is `first` had been asked last and had
    // answered `result`.
    void resumeAfter(std::int64_t first, std::int64_t result) { remember(first, result); }
    std::int64_t operator()(std::int64_t first)
    {
        const std::int64_t floor = m_lastFirst >= 0 && first >= m_lastFirst ? m_lastFirst : -1;
        std::int64_t startpoint = m_walk.prev(first);
        for (;;) {
            if (floor >= 0 && startpoint < floor)
                return remember(first, m_lastResult);
            if (stops(m_walk.at(startpoint)))
                return remember(first, startpoint);
            const std::int64_t q = m_walk.prev(startpoint);
            if (q < 0)
                return remember(first, startpoint);
            startpoint = q;
        }
    }

private:
    bool stops(double v) const { return !(std::abs(v - m_bl) > m_tol && (m_up ? v > m_bl : v < m_bl)); }
    std::int64_t remember(std::int64_t first, std::int64_t result)
    {
        m_lastFirst = first;
        m_lastResult = result;
        return result;
    }
    const ExtremeWalk<TS> &m_walk;
    double m_bl, m_tol;
    bool m_up;
    std::int64_t m_lastFirst = -1, m_lastResult = -1;
};

template <class TS>
std::int64_t eventStart(const ExtremeWalk<TS> &walk, std::int64_t first, double bl, double tol, bool up)
{
    return StartSearch<TS>(walk, bl, tol, up)(first);
}

// Whether the trace, once past the extremes beyond the threshold from `last` on, lies more than
// `tol` towards the open pore from its opening level (its first samples, up to 100, before
// `first`): the recording then began on a shoulder of an event, not at the open pore.
template <class TS>
bool leavesItsOpeningLevel(const ExtremeWalk<TS> &walk, std::int64_t first, std::int64_t last, double th, double tol,
                           bool up)
{
    std::int64_t back = walk.next(last);
    while (back >= 0 && (up ? walk.at(back) > th : walk.at(back) < th))
        back = walk.next(back);
    if (back < 0)
        return false;
    const std::int64_t n = std::int64_t(walk.x.size());
    auto mean = [&](std::int64_t a, std::int64_t b) {
        double sum = 0;
        for (std::int64_t i = a; i < b; ++i)
            sum += double(walk.x[std::size_t(i)]);
        return b > a ? sum / double(b - a) : std::numeric_limits<double>::quiet_NaN();
    };
    const double opening = mean(0, std::min<std::int64_t>(first, 100));
    const double after = mean(back, std::min<std::int64_t>(back + 100, n));
    return up ? opening - after > tol : after - opening > tol;
}

// Whether the first event (no event ended before it: `previousEnd` 0) began with the recording:
// its start search ran out at the trace's first extreme, so no open-pore sample lies before it.
// That holds where the recording begins beyond the threshold, and where it begins on a shoulder
// between threshold and baseline (a two-level blockade) that the trace, after the event's deep
// level, leaves by more than `tol` towards the open pore; a trace whose open pore merely lies
// below the given baseline comes back to its opening level and is measured as before. Its local
// baseline would be the event's own first level, and measured against that the event turns
// upside down or shallow: the detectors follow it to its end against the given baseline, leave
// it out and name it (DetectorRows::startsWithRecording). `first` and `last` are the event's
// group of extremes beyond the threshold.
template <class TS>
bool beganWithRecording(const ExtremeWalk<TS> &walk, std::int64_t startpoint, std::int64_t previousEnd,
                        std::int64_t first, std::int64_t last, double th, double bl, double tol, bool up)
{
    if (previousEnd != 0 || startpoint < 0 || walk.prev(startpoint) >= 0)
        return false;
    const double v = walk.at(startpoint);
    if (up ? v > th : v < th)
        return true;
    if (!(std::abs(v - bl) > tol && (up ? v > bl : v < bl)))
        return false;
    return leavesItsOpeningLevel(walk, first, last, th, tol, up);
}

// The end of a blockade as the multi-level detectors find it: from the group's last extreme on,
// extremes below the threshold join the event (each passed to `join`), those in the band between
// threshold and baseline farther than `tol` from the local baseline are stepped over, and any
// other ends the scan. `stop` is the extreme where it ended (the trace's last when it ran out).
struct EventEnd {
    std::int64_t endpoint, stop;
};
template <class TS, class F>
EventEnd blockadeEnd(const ExtremeWalk<TS> &walk, std::int64_t last, double th, double bl, double temp_base, double tol,
                     F &&join)
{
    EventEnd e{last, last};
    for (std::int64_t idx = walk.next(last); idx >= 0; idx = walk.next(idx)) {
        const double v = walk.at(idx);
        e.stop = idx;
        if (v < th) {
            e.endpoint = idx;
            join(idx, v);
        } else if (!(v > th && v < bl && std::abs(v - temp_base) > tol)) {
            break;
        }
    }
    return e;
}

// Samples per block of the pre-filters; a stop request is honoured between blocks. A thread's work
// arrays for one block (about 48 bytes per sample) stay within its core's cache.
constexpr std::size_t kFilterBlock = std::size_t(1) << 15;

inline bool anyPrefilter(const PrepareParm &f)
{
    return f.waveletChecked || f.filterChecked || f.savgolfilterchecked;
}

// The smoothed trace a detector reads and its fitted trace starts from: the trace itself, or with
// a pre-filter on, the filtered trace computed from the trace where it is read, by the run
// (through a SmoothedView) and by the fit's background alike, so neither holds a copy of it.
struct Smoothed {
    std::shared_ptr<const PrefilteredTrace> computed;  // null: the trace itself
    FitLayerWriter writer(std::size_t n) const
    {
        return computed ? FitLayerWriter(qsizetype(n), FitLayer::Background::Computed, 0, {}, computed)
                        : FitLayerWriter(qsizetype(n), FitLayer::Background::Trace);
    }
};
template <class T> Smoothed smoothedOf(std::span<const T> data, const PrepareParm &f, const ExtractionControl &control)
{
    if (!anyPrefilter(f))
        return {};
    return {PrefilteredTrace::make(data, f, {}, [&control] { control.checkStop(); })};
}
// Samples per window of the run's view: two of the filtered trace's pieces per thread, so that
// each refill runs on every core.
inline std::size_t runWindow(std::size_t threads, std::size_t piece)
{
    return std::max<std::size_t>(std::size_t(1) << 21, 2 * piece * std::max<std::size_t>(threads, 1));
}
inline SmoothedView viewOf(const Smoothed &s, const ExtractionControl &control)
{
    return SmoothedView(
        *s.computed, [&control] { control.checkStop(); }, runWindow(Executor::threadCount(), s.computed->piece()));
}

// The groups of the filtered trace, from its pieces handed to the scan side by side (beside the
// forms over a trace's samples).
using toolbox::findCandidateGroups;
inline std::vector<CandidateGroup> findCandidateGroups(const SmoothedView &smooth, double fluctuation,
                                                       double stepThrehold, bool is_up)
{
    CandidateGroupScan scan(std::int64_t(smooth.size()), fluctuation, stepThrehold, is_up);
    smooth.trace().stream([&scan](std::int64_t lo, std::int64_t hi, const double *y) { scan.add(lo, hi, y); },
                          smooth.checkpoint());
    return scan.finish();
}

// For detectors whose fitted trace starts as the smoothed trace: body(data, smooth, fit), where
// fit writes levels over the smoothed trace (in order: a later write wins, as on a copy).
template <class F>
DetectorRows onSmoothedFit(const TraceView &trace, const PrepareParm &f, const ExtractionControl &control, F &&body)
{
    return std::visit(
        [&](auto data) -> DetectorRows {
            const Smoothed smooth = smoothedOf(data, f, control);
            FitLayerWriter fit = smooth.writer(data.size());
            DetectorRows out = smooth.computed ? body(data, viewOf(smooth, control), fit) : body(data, data, fit);
            std::vector<FitLayer> layers;
            layers.push_back(fit.finish());
            out.fit = FittedTrace(data.size(), std::move(layers), trace);
            return out;
        },
        trace);
}

// Level writes kept in order and applied at the end, which leaves what writing them at once would.
struct FillLog {
    struct Fill {
        std::int64_t a, b;  // [a, b)
        double v;
    };
    std::vector<Fill> fills;
    // A missing level is never written: it comes from an event starting inside the one before,
    // and its NaN would blank that event's valid curve.
    void add(std::int64_t a, std::int64_t b, double v)
    {
        if (!std::isnan(v) && a < b)
            fills.push_back({a, b, v});
    }
    // The last write of a sample wins; a fill over many earlier ones removes their runs, so each
    // run costs its writing once however far later fills reach back.
    void apply(FitLayerWriter &fit) const
    {
        for (const Fill &f : fills)
            fit.fill(f.a, f.b, f.v);
    }
    // Onto cells of their own: the same writes, painted where they landed.
    void apply(std::vector<double> &cells) const
    {
        FitLayerWriter fit(qsizetype(cells.size()), FitLayer::Background::Constant);
        apply(fit);
        for (const FitLayer::Run &r : fit.finish().runs)
            std::fill(cells.begin() + r.first, cells.begin() + r.end, r.level);
    }
};

// The two fit columns of the fitted detectors as they write them, [a, b) or from `at` on, in
// order (a later write wins): the first over the smoothed trace, the second over the smoothed
// trace or a constant.
class TwoColumnFit {
public:
    TwoColumnFit(FitLayerWriter first, FitLayerWriter second) : m_columns{std::move(first), std::move(second)} {}
    void fill(std::int64_t a, std::int64_t b, int col, double v) { m_columns[col].fill(a, b, v); }
    void put(std::int64_t at, int col, std::span<const double> values) { m_columns[col].put(at, values); }
    FittedTrace finish(std::size_t n, const TraceView &trace)
    {
        std::vector<FitLayer> layers;
        for (FitLayerWriter &c : m_columns)
            layers.push_back(c.finish());
        return FittedTrace(n, std::move(layers), trace);
    }

private:
    FitLayerWriter m_columns[2];
};

// body(data, smooth, fit) for the two-column detectors.
template <class F>
DetectorRows onSmoothedShared(const TraceView &trace, const PrepareParm &f, const ExtractionControl &control,
                              bool secondIsSmooth, double second, F &&body)
{
    return std::visit(
        [&](auto data) -> DetectorRows {
            const std::size_t n = data.size();
            const Smoothed smooth = smoothedOf(data, f, control);
            TwoColumnFit fit(smooth.writer(n),
                             secondIsSmooth ? smooth.writer(n)
                                            : FitLayerWriter(qsizetype(n), FitLayer::Background::Constant, second));
            DetectorRows out = smooth.computed ? body(data, viewOf(smooth, control), fit) : body(data, data, fit);
            out.fit = fit.finish(n, trace);
            return out;
        },
        trace);
}

// Clipping writes into the engine's working copy of the trace; the log of clipped spans gives the
// same reads without copying the trace.
struct ClipLog {
    struct Span {
        std::int64_t a, b;  // [a, b)
        double base;
    };
    bool up = false;
    std::vector<Span> spans;
    std::vector<std::int64_t> maxEnd;  // running maximum of the span ends: stops the look-back early

    void add(std::int64_t a, std::int64_t b, double base)
    {
        if (b <= a || std::isnan(base))
            return;
        spans.push_back({a, b, base});
        maxEnd.push_back(maxEnd.empty() ? b : std::max(maxEnd.back(), b));
    }
    // Samples [a, b) of the working copy into out.
    template <class T>
    void read(std::span<const T> data, std::int64_t a, std::int64_t b, std::vector<double> &out) const
    {
        out.resize(std::size_t(std::max<std::int64_t>(b - a, 0)));
        for (std::int64_t i = a; i < b; ++i)
            out[std::size_t(i - a)] = double(data[std::size_t(i)]);
        for (std::size_t k = spans.size(); k-- > 0 && maxEnd[k] > a;) {
            const Span &s = spans[k];
            const std::int64_t lo = std::max(s.a, a), hi = std::min(s.b, b);
            for (std::int64_t i = lo; i < hi; ++i) {
                double &v = out[std::size_t(i - a)];
                v = up ? (v < s.base ? s.base : v) : (v > s.base ? s.base : v);
            }
        }
    }
};

// A copy of the smoothed trace for one task: a span as it is, a view with a window of its own
// of about `window` samples.
template <class T> std::span<const T> localCopy(std::span<const T> s, std::size_t)
{
    return s;
}
inline SmoothedView localCopy(const SmoothedView &s, std::size_t window)
{
    return SmoothedView(s, window);
}

// Samples per window of each run's view of a pre-filtered trace in the start search below.
constexpr std::size_t kStartWindow = std::size_t(1) << 16;

// Every group's event start, in order, as one search asked for the groups in order finds them:
// runs of groups are searched side by side, each run's search resumed after the group before it.
// Where one search would take that group's answer (its walk reaches back past it), the run keeps
// a mark and the answer is filled in once every run is done, so each stretch is walked as often
// as by one search.
template <class TS, class S>
std::vector<std::int64_t> eventStarts(const S &smooth, const std::vector<CandidateGroup> &groups, double bl, double tol,
                                      bool up)
{
    constexpr std::int64_t kGroupBefore = -2;  // no start is negative: a group's first extreme has one before it
    const std::size_t G = groups.size();
    std::vector<std::int64_t> starts(G);
    parallelFor(G, std::max<std::size_t>(64, twoPiecesPerThread(G)), [&](std::size_t a, std::size_t b) {
        const ExtremeWalk<TS> walk{localCopy(smooth, kStartWindow)};
        StartSearch<TS> search(walk, bl, tol, up);
        if (a > 0)
            search.resumeAfter(groups[a - 1].first, kGroupBefore);
        for (std::size_t k = a; k < b; ++k)
            starts[k] = search(groups[k].first);
    });
    for (std::size_t k = 1; k < G; ++k)
        if (starts[k] == kGroupBefore)
            starts[k] = starts[k - 1];
    return starts;
}

// Samples per block of the candidate search, and per window of a block's view with the few
// samples its walks read beyond its ends.
constexpr std::int64_t kCandidateBlock = std::int64_t(1) << 18;
constexpr std::size_t kCandidateWindow = std::size_t(kCandidateBlock) + 8192;

// Candidate extremes (sample numbers and values) of the whole trace, in order: found block by
// block on every core (each block looks past its ends for the neighbouring extremes), then joined.
template <class S>
void candidatesOf(const S &smooth, double fl, std::vector<std::int64_t> &time, std::vector<double> &value)
{
    using TS = WalkElementOf<S>;
    const std::int64_t n = std::int64_t(smooth.size());
    constexpr std::int64_t B = kCandidateBlock;
    const std::size_t blocks = std::size_t(std::max<std::int64_t>(n - 2, 0) + B - 1) / std::size_t(B);
    std::vector<std::vector<std::int64_t>> times(blocks);
    std::vector<std::vector<double>> values(blocks);
    parallelFor(blocks, 1, [&](std::size_t b0, std::size_t b1) {
        const ExtremeWalk<TS> walk{localCopy(smooth, kCandidateWindow)};
        for (std::size_t b = b0; b < b1; ++b) {
            const std::int64_t s = 1 + std::int64_t(b) * B, e = std::min(n - 1, s + B);
            std::int64_t cur = walk.next(s - 1);
            if (cur < 0 || cur >= e)
                continue;
            // the first extreme is never a candidate, and neither is the last
            std::int64_t prev = walk.prev(cur);
            while (cur >= 0 && cur < e) {
                const std::int64_t next = walk.next(cur);
                if (next < 0)
                    break;
                if (prev >= 0) {
                    const double v = walk.at(cur);
                    if (std::abs(v - walk.at(prev)) >= fl || std::abs(v - walk.at(next)) >= fl) {
                        times[b].push_back(cur);
                        values[b].push_back(v);
                    }
                }
                prev = cur;
                cur = next;
            }
        }
    });
    for (std::size_t b = 0; b < blocks; ++b) {
        time.insert(time.end(), times[b].begin(), times[b].end());
        value.insert(value.end(), values[b].begin(), values[b].end());
    }
}

inline double meanOf(std::span<const double> v)
{
    if (v.empty())
        return std::numeric_limits<double>::quiet_NaN();
    return dsp::pairwiseSum(v) / double(v.size());
}

// The sum of n values that `next()` yields one after the other, in exactly the order of
// dsp::pairwiseSum over the same values, so long sums need no array of their terms.
template <class Next> double streamedPairwiseSum(std::size_t n, Next &next)
{
    return tvn::streamedArraySum(n, next);
}

// Population spread, two passes as the array library computes it.
inline double pstdOf(std::span<const double> v, std::vector<double> &scratch)
{
    if (v.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const double m = meanOf(v);
    scratch.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double d = v[i] - m;
        scratch[i] = d * d;
    }
    return std::sqrt(dsp::pairwiseSum(scratch) / double(v.size()));
}

// The extreme-jump detector with its event search split into pieces of `jumpsPerPiece` drops
// searched side by side (0: one loop over all drops); every split gives the same events.
constexpr std::size_t kExtremeJumpPiece = 256;
DetectorRows extremejumpInPieces(const TraceView &trace, const ExtractParams &p, ExtractionControl &control,
                                 std::size_t jumpsPerPiece);

inline int progressPercent(std::size_t i, std::size_t n)
{
    return static_cast<int>(double(i) / double(n) * 100.0);
}

}  // namespace tvn::toolbox::detail
