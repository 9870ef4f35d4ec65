// The threshold-free blockade detector: drops between successive extremes of the raw trace larger
// than a multiple of the spread of all such differences start events.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/arraysum.h"
#include "base/executor.h"
#include "dsp/linearfilter.h"
#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"

namespace tvn::toolbox::detail {

namespace {

// The extremes of a walk from a sample on, in order, found a stretch of samples at a time without
// a branch per sample: on noise two samples in three are extremes, which no branch predicts.
template <class T> class ExtremeCursor {
public:
    // The first extreme it yields is the first at or after `from`.
    ExtremeCursor(const ExtremeWalk<T> &walk, std::int64_t from)
        : m_x(walk.x.data()), m_last(std::int64_t(walk.x.size()) - 2), m_pos(std::max<std::int64_t>(from, 1))
    {
    }
    // The next extreme, or -1 past the last.
    std::int64_t next()
    {
        while (m_read == m_count) {
            if (m_pos > m_last)
                return -1;
            refill();
        }
        return m_found[m_read++];
    }

private:
    static constexpr std::int64_t kStretch = 1024;
    void refill()
    {
        const std::int64_t end = std::min(m_last + 1, m_pos + kStretch);
        std::size_t c = 0;
        for (std::int64_t i = m_pos; i < end; ++i) {
            const T a = m_x[i - 1], b = m_x[i], d = m_x[i + 1];
            m_found[c] = i;
            c += std::size_t((a <= b && b >= d) | (a >= b && b <= d));
        }
        m_pos = end;
        m_count = c;
        m_read = 0;
    }
    const T *m_x;
    std::int64_t m_last, m_pos;
    std::size_t m_count = 0, m_read = 0;
    std::int64_t m_found[kStretch];
};

// Extremes among samples [s, e) (interior samples only), counted without a branch per sample.
template <class T> std::size_t countExtremes(std::span<const T> x, std::int64_t s, std::int64_t e)
{
    std::size_t c = 0;
    for (std::int64_t i = s; i < e; ++i) {
        const T a = x[std::size_t(i - 1)], b = x[std::size_t(i)], d = x[std::size_t(i + 1)];
        c += std::size_t((a <= b && b >= d) | (a >= b && b <= d));
    }
    return c;
}

// The extremes of a walk counted in blocks of samples, so that the k-th one is found with a walk
// of at most a block: whole-trace passes over the extremes then split over the cores.
template <class T> struct ExtremeBlocks {
    static constexpr std::int64_t kBlock = std::int64_t(1) << 18;
    const ExtremeWalk<T> &walk;
    std::vector<std::int64_t> first;  // the block's first extreme, or -1
    std::vector<std::size_t> before;  // extremes in the blocks before
    std::size_t total = 0;

    // A stop request is taken block by block.
    ExtremeBlocks(const ExtremeWalk<T> &w, const ExtractionControl &control) : walk(w)
    {
        const std::int64_t n = std::int64_t(w.x.size());
        const std::int64_t span = std::max<std::int64_t>(n - 2, 0);  // interior samples 1 .. n-2
        const std::size_t blocks = std::size_t((span + kBlock - 1) / kBlock);
        first.assign(blocks, -1);
        std::vector<std::size_t> count(blocks, 0);
        parallelFor(blocks, 1, [&](std::size_t b0, std::size_t b1) {
            for (std::size_t b = b0; b < b1; ++b) {
                control.checkStop();
                const std::int64_t s = 1 + std::int64_t(b) * kBlock, e = std::min(n - 1, s + kBlock);
                count[b] = countExtremes(w.x, s, e);
                if (count[b] > 0)
                    first[b] = ExtremeCursor<T>(w, s).next();
            }
        });
        before.resize(blocks);
        for (std::size_t b = 0; b < blocks; ++b) {
            before[b] = total;
            total += count[b];
        }
    }
    std::size_t blockCount() const { return first.size(); }
    std::int64_t blockStart(std::size_t b) const { return 1 + std::int64_t(b) * kBlock; }
    // The k-th extreme (k < total).
    std::int64_t at(std::size_t k) const
    {
        const auto it = std::upper_bound(before.begin(), before.end(), k);
        std::size_t b = std::size_t(it - before.begin()) - 1;
        while (first[b] < 0)  // blocks without extremes share their successor's count
            --b;
        ExtremeCursor<T> cursor(walk, first[b]);
        std::int64_t i = cursor.next();
        for (std::size_t m = before[b]; m < k; ++m)
            i = cursor.next();
        return i;
    }
};

// The sum of `n` terms in exactly the order of streamedPairwiseSum (runs summed pairwise, their
// sums added in order), the runs summed side by side: leaf(offset, count) yields terms
// [offset, offset + count) one after the other. A stop request is taken run by run.
template <class Leaf>
double parallelRunSum(std::size_t n, std::size_t runsPerPiece, const ExtractionControl &control, Leaf &&leaf)
{
    constexpr std::size_t kRun = kArraySumRun;
    const std::size_t runs = (n + kRun - 1) / kRun;
    std::vector<double> sums(runs);
    parallelFor(runs, std::max<std::size_t>(runsPerPiece, 1), [&](std::size_t r0, std::size_t r1) {
        auto next = leaf(r0 * kRun, std::min(n, r1 * kRun) - r0 * kRun);
        for (std::size_t r = r0; r < r1; ++r) {
            control.checkStop();
            sums[r] = tvn::detail::streamedPairwiseRun(std::min(kRun, n - r * kRun), next);
        }
    });
    double s = 0;
    for (const double v : sums)
        s += v;
    return s;
}

// One event as the drop at jumps[index] starts it.
struct JumpEvent {
    std::size_t index = 0;
    std::int64_t window = 0, start = 0, end = 0;  // baseline window [window, start], event (start, end)
    double baseline = 0, baselineStd = 0, level = 0, levelRms = 0, trapz = 0;
};

// What decides the next event: the last one's start and end.
struct EventState {
    std::int64_t start = 0, end = 0;
};

struct JumpScratch {
    std::vector<double> buf, scratch;
};

// The event the drop at jumps[index] starts after `state`, which it then becomes; none when the
// drop lies inside the last event.
template <class T>
std::optional<JumpEvent> nextEvent(const ExtremeWalk<T> &walk, std::span<const T> data,
                                   const std::vector<std::int64_t> &jumps, std::size_t index, double sigma, double fs,
                                   EventState &state, JumpScratch &s)
{
    const std::int64_t jump = jumps[index];
    if (state.start < jump && jump < state.end)
        return std::nullopt;
    JumpEvent e;
    e.index = index;
    e.start = jump;
    e.window = jump - 100 > state.end ? jump - 100 : state.end;
    auto read = [&](std::int64_t a, std::int64_t b) {  // samples [a, b)
        s.buf.assign(data.begin() + std::max<std::int64_t>(a, 0), data.begin() + std::max(a, b));
    };
    read(e.window, e.start + 1);
    e.baseline = meanOf(s.buf);
    e.baselineStd = pstdOf(s.buf, s.scratch);
    const double thr = e.baseline - sigma;

    std::int64_t j = walk.next(e.start), before = e.start, stop = e.start;
    const std::int64_t signal_start = j;
    std::int64_t signal_end = 0;
    bool ended = false;
    for (; j >= 0; before = j, j = walk.next(j)) {
        const double c = walk.at(j);
        stop = j;
        if (c < thr)
            continue;
        signal_end = before;
        if (!(c > thr && std::abs(c - e.baseline) > sigma / 3 && c < e.baseline)) {
            ended = true;
            break;
        }
    }
    // An event still below its threshold at the recording's end is measured up to its last
    // extreme, as the other detectors end it with the trace; left at no level it would be dropped
    // without a word.
    if (!ended && signal_end < signal_start)
        signal_end = stop;
    e.end = stop;
    read(signal_start, signal_end + 1);
    e.level = meanOf(s.buf);
    e.levelRms = pstdOf(s.buf, s.scratch);
    read(e.start, e.end);
    if (s.buf.size() >= 2)
        e.trapz = (dsp::pairwiseSum(s.buf) - (s.buf.front() + s.buf.back()) / 2) / fs;
    state = {e.start, e.end};
    return e;
}

// The samples [a, b) of the trace (cut to it) as doubles.
template <class T> double meanOver(std::span<const T> data, std::int64_t a, std::int64_t b, std::vector<double> &buf)
{
    const std::int64_t n = std::int64_t(data.size());
    a = std::clamp<std::int64_t>(a, 0, n);
    b = std::clamp<std::int64_t>(b, a, n);
    buf.assign(data.begin() + a, data.begin() + b);
    return meanOf(buf);
}

// The event the recording begins inside, if any, as the state it leaves: no drop starts it, and
// measured from the first drop inside it (a two-level blockade) its baseline would be its own
// first level. It is found at the first rise that changes the level by more than `sigma` (the
// 100 samples after it above the 100 before): when that level lies more than `sigma` above the
// samples the recording begins with, the recording began inside a blockade, which then ends
// where the walk against that level is back at it. Without a spread of the jumps (nsigma 0)
// every rise would count: no such event is looked for.
template <class T>
std::optional<EventState> eventAtTheStart(const ExtremeWalk<T> &walk, std::span<const T> data, double sigma,
                                          const ExtractionControl &control)
{
    if (!(sigma > 0))
        return std::nullopt;
    std::vector<double> buf;
    ExtremeCursor<T> cursor(walk, 1);
    const std::int64_t first = cursor.next();
    std::int64_t opening = -1;  // the extreme before the first jump: the opening level ends there
    std::size_t steps = 0;
    for (std::int64_t prev = first, i = first < 0 ? -1 : cursor.next(); i >= 0; prev = i, i = cursor.next()) {
        if (++steps % 65536 == 0)
            control.checkStop();
        const double d = walk.at(i) - walk.at(prev);
        if (!(std::abs(d) > sigma))
            continue;
        if (opening < 0)
            opening = prev;
        if (d < 0)
            continue;
        const double after = meanOver(data, i, i + 100, buf);
        if (!(after - meanOver(data, prev - 100, prev + 1, buf) > sigma))
            continue;  // a noise spike, no change of level
        if (!(after - meanOver(data, 0, std::min<std::int64_t>(opening, 100) + 1, buf) > sigma))
            return std::nullopt;  // back at the level the recording began at: the open pore
        const double thr = after - sigma;
        std::int64_t stop = first;
        for (std::int64_t j = first; j >= 0; j = walk.next(j)) {
            const double c = walk.at(j);
            stop = j;
            if (!(c < thr) && !(c > thr && std::abs(c - after) > sigma / 3 && c < after))
                break;
        }
        return EventState{0, stop};
    }
    return std::nullopt;
}

// The event search over pieces of the jumps on every core. Each piece starts as if no event came
// before it; the pieces are then joined in order, each re-searched from the true state of the
// pieces before it until it meets an event its own search found from the same window: from
// there on both searches agree. Progress and a stop request are taken between rounds of pieces.
template <class T>
std::vector<JumpEvent> eventsInParallel(const ExtremeWalk<T> &walk, std::span<const T> data,
                                        const std::vector<std::int64_t> &jumps, double sigma, double fs,
                                        std::size_t piece, EventState truth, ExtractionControl &control)
{
    const std::size_t J = jumps.size();
    const std::size_t perRound = piece * 4 * (std::size_t(Executor::threadCount()) + 1);
    std::vector<JumpEvent> events;
    JumpScratch scratch;
    for (std::size_t r0 = 0; r0 < J; r0 += perRound) {
        control.report(progressPercent(r0, J));
        control.checkStop();
        const std::size_t r1 = std::min(J, r0 + perRound);
        const std::size_t pieces = (r1 - r0 + piece - 1) / piece;
        std::vector<std::vector<JumpEvent>> found(pieces);
        std::vector<EventState> after(pieces);
        Executor::wakeHelpers();
        parallelFor(pieces, 1, [&](std::size_t p0, std::size_t p1) {
            JumpScratch s;
            for (std::size_t q = p0; q < p1; ++q) {
                EventState state;
                const std::size_t a = r0 + q * piece, b = std::min(r1, a + piece);
                for (std::size_t index = a; index < b; ++index)
                    if (const auto e = nextEvent(walk, data, jumps, index, sigma, fs, state, s))
                        found[q].push_back(*e);
                after[q] = state;
            }
        });
        for (std::size_t q = 0; q < pieces; ++q) {
            const std::size_t a = r0 + q * piece, b = std::min(r1, a + piece);
            const std::vector<JumpEvent> &own = found[q];
            std::size_t k = 0;  // own[k]: the first of the piece's events not behind the search
            bool met = false;
            for (std::size_t index = a; index < b && !met; ++index) {
                while (k < own.size() && own[k].index < index)
                    ++k;
                if (truth.start < jumps[index] && jumps[index] < truth.end)
                    continue;
                const std::int64_t window = jumps[index] - 100 > truth.end ? jumps[index] - 100 : truth.end;
                if (k < own.size() && own[k].index == index && own[k].window == window) {
                    events.insert(events.end(), own.begin() + std::ptrdiff_t(k), own.end());
                    truth = after[q];
                    met = true;
                } else if (const auto e = nextEvent(walk, data, jumps, index, sigma, fs, truth, scratch)) {
                    events.push_back(*e);
                }
            }
        }
    }
    return events;
}

template <class T>
DetectorRows extremeJump(std::span<const T> data, const ExtractParams &p, ExtractionControl &control, std::size_t piece)
{
    DetectorRows out;
    // the fitted trace: the levels of the events over the trace itself
    FitLayerWriter fit(qsizetype(data.size()), FitLayer::Background::Trace);
    auto finish = [&] {
        std::vector<FitLayer> layers;
        layers.push_back(fit.finish());
        out.fit = FittedTrace(data.size(), std::move(layers), TraceView(data));
    };
    if (p.is_up) {
        finish();
        return out;
    }
    const ExtremeWalk<T> walk{data};
    const double fs = double(p.fs);

    // The spread of the differences between successive extremes, two-pass and summed pairwise as
    // the array library does; the walk is repeated for each pass instead of keeping one difference
    // per extreme (a third of the samples on a noisy trace), each pass split over the cores.
    const ExtremeBlocks<T> extremes(walk, control);
    const std::size_t count = extremes.total > 0 ? extremes.total - 1 : 0;
    const std::size_t runsPerPiece = twoPiecesPerThread((count + kArraySumRun - 1) / kArraySumRun);
    auto differences = [&](auto term) {
        return parallelRunSum(count, runsPerPiece, control, [&](std::size_t offset, std::size_t) {
            // the terms from the offset-th difference on, walked lazily
            const std::int64_t from = extremes.at(offset);
            return [&walk, term, prev = from, cursor = std::make_unique<ExtremeCursor<T>>(walk, from + 1)]() mutable {
                const std::int64_t i = cursor->next();
                const double v = term(walk.at(i) - walk.at(prev));
                prev = i;
                return v;
            };
        });
    };
    double sigma = std::numeric_limits<double>::quiet_NaN();
    if (count) {
        const double m = differences([](double v) { return v; }) / double(count);
        const double squares = differences([m](double v) { return (v - m) * (v - m); });
        sigma = double(p.sigma) * std::sqrt(squares / double(count));
    }

    // sample numbers of the extremes a drop starts from, block by block
    std::vector<std::vector<std::int64_t>> blockJumps(extremes.blockCount());
    parallelFor(extremes.blockCount(), 1, [&](std::size_t b0, std::size_t b1) {
        for (std::size_t b = b0; b < b1; ++b) {
            control.checkStop();
            const std::int64_t e = extremes.blockStart(b) + ExtremeBlocks<T>::kBlock;
            std::int64_t i = extremes.first[b];
            if (i < 0)
                continue;
            ExtremeCursor<T> cursor(walk, i + 1);
            for (std::int64_t at = walk.prev(i); i >= 0 && i < e; at = i, i = cursor.next()) {
                if (at < 0)
                    continue;
                const double dk = walk.at(i) - walk.at(at);
                if (std::abs(dk) > sigma && dk < 0)
                    blockJumps[b].push_back(at);
            }
        }
    });
    std::vector<std::int64_t> jumps;
    for (const auto &b : blockJumps)
        jumps.insert(jumps.end(), b.begin(), b.end());
    blockJumps = {};

    // A recording that begins inside a blockade: the drops inside it start no event, and it is
    // named in the run's note instead of measured against its own first level.
    EventState start;
    if (const auto e = eventAtTheStart(walk, data, sigma, control)) {
        start = *e;
        out.startsWithRecording.push_back(double(walk.next(0)) / fs * 1000 + p.initialTime);
    }

    // Events one after the other: a drop inside the last event starts none, and the baseline
    // window of an event reaches back no further than the last event's end.
    const std::size_t J = jumps.size();
    std::vector<JumpEvent> events;
    if (piece == 0 || J <= piece) {
        JumpScratch scratch;
        EventState state = start;
        for (std::size_t index = 0; index < J; ++index) {
            control.report(progressPercent(index, J));
            control.checkStop();
            if (const auto e = nextEvent(walk, data, jumps, index, sigma, fs, state, scratch))
                events.push_back(*e);
        }
    } else {
        events = eventsInParallel(walk, data, jumps, sigma, fs, piece, start, control);
    }
    jumps = {};

    for (const JumpEvent &e : events) {
        if (!std::isnan(e.baseline))
            fit.fill(e.window, e.start + 1, e.baseline);
        if (!std::isnan(e.level))
            fit.fill(e.start + 1, e.end, e.level);
    }
    finish();

    double prevInitial = 0, prevTime = 0;
    out.rows.reserve(events.size() * out.width);
    for (std::size_t k = 0; k < events.size(); ++k) {
        const JumpEvent &e = events[k];
        const double signal_time = double(e.end - e.start) / fs;
        const double charge = e.baseline * signal_time - e.trapz;
        const double initial = double(e.start) / fs * 1000 + p.initialTime;
        const double timeMs = signal_time * 1000;
        const double timediff = k == 0 ? 0.0 : initial - prevInitial - prevTime;
        prevInitial = initial;
        prevTime = timeMs;
        const double di = e.baseline - e.level;
        out.add({.Baseline = e.baseline,
                 .Baseline_std = e.baselineStd,
                 .Current = e.level,
                 .I_I0 = e.level / e.baseline,
                 .DeltaI = di,
                 // relative to the open level, as I_I0 and every other detector's row
                 .DeltaI_I0 = di / e.baseline,
                 .Time = timeMs,
                 .Charge = charge,
                 .stdev = e.levelRms,
                 .InitialTime = initial,
                 .timediff = timediff,
                 .signalLabel = double(e.index)});
    }
    return out;
}

}  // namespace

DetectorRows extremejumpInPieces(const TraceView &trace, const ExtractParams &p, ExtractionControl &control,
                                 std::size_t jumpsPerPiece)
{
    return std::visit([&](auto s) { return extremeJump(s, p, control, jumpsPerPiece); }, trace);
}

DetectorRows extremejump(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    return extremejumpInPieces(trace, p, control, kExtremeJumpPiece);
}

}  // namespace tvn::toolbox::detail
