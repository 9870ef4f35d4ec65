#pragma once
// How a mid-sized fit hands its evaluations to the pool. Below some ten thousand points whether
// splitting pays depends on the model: a line costs less than waking a thread, a peak's
// exponentials a hundred microseconds. So the first evaluation runs whole (or its first part) on the
// calling thread and its time decides the pieces of the rest. That first time is taken cold, and
// whether the pool's threads come when called depends on how busy the machine is: so the next
// evaluations are timed too, one whole and one in pieces, and from then on each runs the way whose
// last evaluation was faster. Rows are evaluated independently, so the values do not depend on the
// pieces, and every sum over them keeps its own blocks: the fit is the same either way.
#include <algorithm>
#include <chrono>
#include <cstddef>

#include "base/executor.h"

namespace tvn::fit {

class EvalSplit {
public:
    using Clock = std::chrono::steady_clock;

    // `m` rows; from `longFrom` rows on every evaluation is split by the caller's `longGrain`.
    EvalSplit(std::size_t m, std::size_t longFrom, std::size_t longGrain)
        : m_rows(m), m_grain(m >= longFrom ? longGrain : m), m_timed(m >= longFrom), m_adapts(m < longFrom)
    {
    }

    // Rows per piece: all of them until the first evaluation has been timed.
    std::size_t grain() const { return m_split ? m_grain : m_rows; }
    bool timed() const { return m_timed; }

    // Whether the evaluations go out in pieces.
    bool splits() const { return grain() < m_rows; }

    // The time of an evaluation of short data after the first, run as splits() said before it: the
    // next runs split, then whole, until one of each has been timed, then the faster way of the
    // last of each.
    void observed(Clock::duration took)
    {
        if (!m_adapts || !m_timed || m_grain >= m_rows)
            return;
        (m_split ? m_lastSplit : m_lastWhole) = took;
        if (m_lastWhole == Clock::duration::zero())
            m_split = false;
        else if (m_lastSplit == Clock::duration::zero())
            m_split = true;
        else
            m_split = m_lastSplit < m_lastWhole;
    }

    // Sets the grain from the time one whole evaluation took.
    void measured(Clock::duration took) { measuredPart(took, m_rows); }

    // Sets the grain from the time the first `rows` rows of an evaluation took.
    void measuredPart(Clock::duration took, std::size_t rows)
    {
        if (m_timed || rows == 0)
            return;
        m_timed = true;
        const auto per = std::chrono::duration_cast<std::chrono::nanoseconds>(kPieceCost).count();
        const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(took).count() *
                           static_cast<long long>(m_rows) / static_cast<long long>(rows);
        const std::size_t threads = std::size_t(Executor::threadCount()) + 1;
        const std::size_t pieces = std::min<std::size_t>({threads, std::size_t(spent / per), m_rows / kMinRows});
        if (pieces < 2)
            return;
        // whole lanes of eight rows, so the pieces' ends fall where the sums' lanes do
        m_grain = ((m_rows + pieces - 1) / pieces + 7) / 8 * 8;
        // the next evaluation goes out in pieces, one after it whole, each timed (the first is cold)
        m_split = true;
        m_lastSplit = m_lastWhole = Clock::duration::zero();
    }

    // body(begin, end) over the rows: whole and timed the first time, then in pieces on the pool.
    // (A whole-function fit calls it for its difference Jacobian's columns too, whose times would
    // be compared with a trial's: it keeps the first evaluation's choice.)
    template <class F> void run(F &&body)
    {
        if (m_timed) {
            parallelFor(m_rows, grain(), body);
            return;
        }
        const Clock::time_point start = Clock::now();
        body(std::size_t(0), m_rows);
        measured(Clock::now() - start);
    }

private:
    // A piece should take at least this long: handing one out to a watching thread costs about a
    // microsecond, but a fit often starts with the pool asleep and the processor cold, and then a
    // piece waits tens of microseconds for its thread while the caller could have done it (at 5
    // microseconds a 10^3-point peak fit took two to three times as long as on one thread).
    static constexpr std::chrono::microseconds kPieceCost{25};
    static constexpr std::size_t kMinRows = 128;

    std::size_t m_rows, m_grain;
    bool m_timed;
    bool m_adapts;        // short data: timed evaluations choose between whole and split
    bool m_split = true;  // with a grain below the rows: whether the next evaluation uses it
    Clock::duration m_lastWhole{}, m_lastSplit{};
};

}  // namespace tvn::fit
