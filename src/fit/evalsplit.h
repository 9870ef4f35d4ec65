#pragma once
// How a mid-sized fit hands its evaluations to the pool. Below some ten thousand points whether
// splitting pays depends on the model: a line costs less than waking a thread, a peak's
// exponentials a hundred microseconds. So the first evaluation runs whole (or its first part) on the
// calling thread and its time decides the pieces of the rest. That first time is taken cold, and
// whether the pool's threads come when called depends on how busy the machine is: so the next
// evaluations are timed too, and from then on each runs the way whose last evaluation was faster.
// Rows are evaluated independently, so the values do not depend on the pieces, and every sum over
// them keeps its own blocks: the fit is the same either way.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>

#include "base/executor.h"

namespace tvn::fit {

class EvalSplit {
public:
    using Clock = std::chrono::steady_clock;

    // `m` rows; from `longFrom` rows on every evaluation is split by the caller's `longGrain`.
    // Shorter data is cut into pieces of at least `unit` rows, on at most `mostThreads` threads.
    EvalSplit(std::size_t m, std::size_t longFrom, std::size_t longGrain, std::size_t unit = 128,
              std::size_t mostThreads = kMostThreads)
        : m_rows(m), m_grain(m >= longFrom ? longGrain : m), m_unit(unit), m_most(mostThreads), m_timed(m >= longFrom),
          m_adapts(m < longFrom)
    {
    }

    // Short data's evaluations take some tens of microseconds: a fifth thread gains little there
    // and keeps one more core spinning between them (a 10^4-point peak fit took about as long on
    // four cores as on fifteen).
    static constexpr std::size_t kMostThreads = 4;
    // Evaluations of a caller's whole function, whose rows the solver then reads on its own core:
    // a helper's rows cross between caches, so short data gains little from a third thread (two
    // halved a 10^4-point peak fit's time, four took three quarters of that for twice the
    // processor time).
    static constexpr std::size_t kWholeFunctionThreads = 2;

    // Data of some 10^5 rows: a cheap model's evaluation there takes some tens of microseconds,
    // about what a helper woken from sleep takes to come, and each wake-up costs the caller a call
    // into the system. Fits of such data that start with the pool asleep took 10-25 % less on eight
    // threads than on fifteen; the costlier models, whose time eight threads already split finely,
    // took the same.
    static constexpr std::size_t kMidThreads = 8, kMidRowsBelow = std::size_t(1) << 18;

    // A split whose first evaluation (or its first part) is timed at any length: below `shortBelow`
    // rows on at most kMostThreads threads, below kMidRowsBelow on at most kMidThreads, from there
    // on as many as pay.
    static EvalSplit byWork(std::size_t m, std::size_t unit, std::size_t shortBelow)
    {
        constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
        return EvalSplit(m, kAny, m, unit, m < shortBelow ? kMostThreads : (m < kMidRowsBelow ? kMidThreads : kAny));
    }

    // Rows per piece: all of them until the first evaluation has been timed.
    std::size_t grain() const { return m_split ? m_grain : m_rows; }
    // The most threads a split evaluation runs on, its caller included (0: one a processor).
    std::size_t threads() const { return m_threads; }
    bool timed() const { return m_timed; }

    // Whether the evaluations go out in pieces.
    bool splits() const { return grain() < m_rows; }

    // The time of an evaluation of short data after the first, run as splits() said before it: from
    // then on each runs the faster way of the last of each. Until a whole one has been timed, the
    // first evaluation's part stands for it at halfway between its own pace and that pace over the
    // split's threads: it ran cold, but a split whose helpers came is faster than that, so it spends
    // no whole evaluation on the comparison (against half its pace, one on two threads never was).
    // A split slower than a whole one may have met a thread held up once: after kWholeRun whole
    // evaluations in a row the next is split again, so one late thread does not keep the rest of a
    // fit on its caller, and a busy machine pays one split in kWholeRun + 1.
    void observed(Clock::duration took)
    {
        if (!m_adapts || !m_timed || m_grain >= m_rows)
            return;
        (m_split ? m_lastSplit : m_lastWhole) = took;
        m_wholeRun = m_split ? 0 : m_wholeRun + 1;
        if (m_lastWhole == Clock::duration::zero())
            m_split = false;
        else if (m_lastSplit == Clock::duration::zero())
            m_split = true;
        else
            m_split = m_lastSplit < m_lastWhole || m_wholeRun >= kWholeRun;
    }

    // Sets the grain from the time one whole evaluation took.
    void measured(Clock::duration took) { measuredPart(took, m_rows); }

    // Sets the grain from the time the first `rows` rows of an evaluation took.
    void measuredPart(Clock::duration took, std::size_t rows)
    {
        if (m_timed || rows == 0)
            return;
        m_timed = true;
        using Micro = std::chrono::duration<double, std::micro>;
        const double spent = Micro(took).count() * double(m_rows) / double(rows);
        const std::size_t threads = std::min<std::size_t>(Executor::threadCount(), m_most);
        // p pieces take about p joins and a p-th of the work: fewest at sqrt(work / join)
        const double best = std::sqrt(spent / Micro(kJoin).count()), most = spent / Micro(kMinPiece).count();
        const std::size_t pieces = std::size_t(std::min({double(threads), best, most, double(m_rows / m_unit)}));
        if (pieces < 2)
            return;
        // the pool's threads wake while the rest of this evaluation runs
        Executor::wakeHelpers(pieces - 1);
        m_threads = pieces;
        // kChunks chunks a thread, so a helper that comes late holds up the end by a small part;
        // whole lanes of eight rows, so the chunks' ends fall where the sums' lanes do
        const std::size_t chunks = std::min(pieces * kChunks, std::max<std::size_t>(m_rows / m_unit, pieces));
        m_grain = ((m_rows + chunks - 1) / chunks + 7) / 8 * 8;
        // the next evaluation goes out in pieces, timed against the first part's
        m_split = true;
        m_lastSplit = Clock::duration::zero();
        m_lastWhole = std::chrono::duration_cast<Clock::duration>(Micro(spent * (1 + 1.0 / double(pieces)) / 2));
    }

    // body(begin, end) over the rows: on the calling thread the first time, then in pieces on the
    // pool. The first time its first quarter is timed, so the helpers it asks for wake while the
    // rest runs and are there for the next evaluation (from sleep that takes tens of microseconds).
    template <class F> void run(F &&body)
    {
        if (m_timed) {
            parallelFor(m_rows, grain(), body, m_threads);
            return;
        }
        const std::size_t first = std::min(m_rows, std::max(m_unit, m_rows / 4));
        const Clock::time_point start = Clock::now();
        body(std::size_t(0), first);
        measuredPart(Clock::now() - start, first);
        if (first < m_rows)
            body(first, m_rows);
    }

private:
    // The threads of the pool join a loop one after another, each about a microsecond after the
    // last; a piece shorter than some microseconds waits longer for its thread than the caller
    // would take to do it.
    static constexpr std::chrono::microseconds kJoin{1}, kMinPiece{10};
    static constexpr int kWholeRun = 2;
    static constexpr std::size_t kChunks = 3;

    std::size_t m_rows, m_grain, m_unit, m_most;
    std::size_t m_threads = 0;
    bool m_timed;
    bool m_adapts;        // short data: timed evaluations choose between whole and split
    bool m_split = true;  // with a grain below the rows: whether the next evaluation uses it
    Clock::duration m_lastWhole{}, m_lastSplit{};
    int m_wholeRun = 0;  // whole evaluations since the last split one
};

}  // namespace tvn::fit
