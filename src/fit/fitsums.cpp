#include "fit/fitsums.h"

#include <algorithm>
#include <vector>

#include "base/arraysum.h"
#include "base/executor.h"
#include "fit/vecmath.h"

namespace tvn::fit {

namespace {

enum class Term { Square, Shifted, SquareAbout };

// f(v) for v at most 128 values: v * v, v - c, or (v - c - d) squared, in this function's vector
// clones (the leaf inlined into each): the bits of arraySum's own leaf.
TVN_FIT_WIDE double termLeaf(Term term, const double *v, std::size_t n, double c, double d)
{
    switch (term) {
    case Term::Square:
        return detail::pairwiseLeaf(v, n, [](double u) { return u * u; });
    case Term::Shifted:
        return detail::pairwiseLeaf(v, n, [c](double u) { return u - c; });
    case Term::SquareAbout:
        break;
    }
    return detail::pairwiseLeaf(v, n, [c, d](double u) { return (u - c - d) * (u - c - d); });
}

// detail::pairwiseRun of f(v) over at most one run of v, through termLeaf.
double termRun(Term term, const double *v, std::size_t n, double c = 0, double d = 0)
{
    return detail::pairwiseHalves(v, n, [&](const double *p, std::size_t k) { return termLeaf(term, p, k, c, d); });
}

// A whole run's pairwise sum from the sums of its slices: the halves of a run of 2^k slices are
// the halves the pairwise sum takes, down to the slices.
double sliceTree(const double *s, std::size_t count)
{
    if (count == 1)
        return s[0];
    return sliceTree(s, count / 2) + sliceTree(s + count / 2, count / 2);
}

constexpr std::size_t kRun = kArraySumRun;
constexpr std::size_t kSlicesPerRun = kRun / GatheredSums::kSlice;
static_assert(kRun % GatheredSums::kSlice == 0 && (kSlicesPerRun & (kSlicesPerRun - 1)) == 0,
              "a run is a power of two of slices, each a subtree of its pairwise sum");

// The data's part of one run: its mean's distance from c (the first run's mean) and its squares
// about its own mean.
struct RunSpread {
    double dev = 0, spread = 0;
};

RunSpread runSpread(std::span<const double> y, std::size_t run, double c)
{
    const std::size_t begin = run * kRun, len = std::min(kRun, y.size() - begin);
    RunSpread p;
    p.dev = termRun(Term::Shifted, y.data() + begin, len, c) / double(len);
    p.spread = termRun(Term::SquareAbout, y.data() + begin, len, c, p.dev);
    return p;
}

// The data's squares about its whole mean from its runs' parts.
double wholeSpread(std::span<const RunSpread> parts, std::size_t n)
{
    const auto lengthOf = [n](std::size_t run) { return double(std::min(kRun, n - run * kRun)); };
    double dev = 0;
    for (std::size_t run = 0; run < parts.size(); ++run)
        dev += lengthOf(run) * parts[run].dev;
    dev /= double(n);
    double spread = 0;
    for (std::size_t run = 0; run < parts.size(); ++run)
        spread += parts[run].spread + lengthOf(run) * (parts[run].dev - dev) * (parts[run].dev - dev);
    return spread;
}

}  // namespace

FitSums fitSums(std::span<const double> r, std::span<const double> y)
{
    const bool squares = !r.empty();
    const std::size_t n = y.size(), runs = (n + kRun - 1) / kRun;
    FitSums out;
    if (runs <= 1) {
        // v - 0 is v to the bit, so the shifted sum from zero is the plain sum
        const double mean = (0.0 + termRun(Term::Shifted, y.data(), n)) / double(n);
        out.squares = squares ? 0.0 + termRun(Term::Square, r.data(), n) : 0.0;
        out.spread = 0.0 + termRun(Term::SquareAbout, y.data(), n, mean);
        return out;
    }
    const double c = termRun(Term::Shifted, y.data(), kRun) / double(kRun);
    std::vector<double> runSquares(runs);
    std::vector<RunSpread> parts(runs);
    parallelFor(runs, n < kArraySumParallelFrom ? runs : twoPiecesPerThread(runs), [&](std::size_t b, std::size_t e) {
        for (std::size_t k = b; k < e; ++k) {
            const std::size_t begin = k * kRun, len = std::min(kRun, n - begin);
            runSquares[k] = squares ? termRun(Term::Square, r.data() + begin, len) : 0.0;
            parts[k] = runSpread(y, k, c);
        }
    });
    for (const double s : runSquares)
        out.squares += s;
    out.spread = wholeSpread(parts, n);
    return out;
}

// The sums of one run's slices in one residual buffer, as its contents stand, where known; a run
// to a cache line of its own, since neighbouring runs are written by other threads.
struct alignas(64) GatheredSums::RunSquares {
    double squares[kSlicesPerRun];
    std::atomic<unsigned char> known[kSlicesPerRun] = {};
};

// The data's part of one run, made once.
struct alignas(64) GatheredSums::RunPart {
    RunSpread part;
    std::atomic<unsigned char> done{0};
};

struct GatheredSums::Buffer {
    std::atomic<const double *> base{nullptr};
    std::unique_ptr<RunSquares[]> runs;
};

bool GatheredSums::worthwhile(std::size_t rows)
{
    return rows > kRun;
}

GatheredSums::GatheredSums(std::span<const double> y)
    : m_y(y), m_runs((y.size() + kRun - 1) / kRun), m_wholeRuns(y.size() / kRun), m_part(new RunPart[m_runs])
{
    m_c = termRun(Term::Shifted, y.data(), kRun) / double(kRun);
    for (std::unique_ptr<Buffer> &b : m_buffers) {
        b = std::make_unique<Buffer>();
        b->runs.reset(new RunSquares[m_wholeRuns]);
    }
}

GatheredSums::~GatheredSums() = default;

GatheredSums::Buffer *GatheredSums::bufferOf(const double *base)
{
    for (std::unique_ptr<Buffer> &b : m_buffers) {
        // looked at first: every piece of every evaluation asks, and a failed exchange would
        // still take the line from the other threads
        const double *seen = b->base.load(std::memory_order_acquire);
        if (seen == base)
            return b.get();
        if (seen == nullptr && (b->base.compare_exchange_strong(seen, base, std::memory_order_acq_rel) || seen == base))
            return b.get();
    }
    return nullptr;  // a buffer not followed: its sums are made at the end
}

const GatheredSums::Buffer *GatheredSums::findBuffer(const double *base) const
{
    for (const std::unique_ptr<Buffer> &b : m_buffers)
        if (b->base.load(std::memory_order_acquire) == base)
            return b.get();
    return nullptr;
}

void GatheredSums::written(std::size_t begin, std::span<const double> r)
{
    const std::size_t end = begin + r.size(), whole = m_wholeRuns * kRun;
    if (begin < whole) {
        if (Buffer *b = bufferOf(r.data() - begin)) {
            // a slice written whole gets its sum; one written in part is no longer known
            for (std::size_t k = begin / kSlice, last = (std::min(end, whole) + kSlice - 1) / kSlice; k < last; ++k) {
                const std::size_t from = k * kSlice;
                const bool inside = from >= begin && from + kSlice <= end;
                RunSquares &run = b->runs[k / kSlicesPerRun];
                if (inside)
                    run.squares[k % kSlicesPerRun] = termRun(Term::Square, r.data() + (from - begin), kSlice);
                run.known[k % kSlicesPerRun].store(inside ? 1 : 0, std::memory_order_relaxed);
            }
        }
    }
    // the data's part of each run whose last row lies here (the data does not change: made once)
    for (std::size_t run = begin / kRun; run * kRun < end; ++run) {
        const std::size_t lastRow = std::min(m_y.size(), (run + 1) * kRun) - 1;
        RunPart &p = m_part[run];
        if (lastRow >= begin && lastRow < end && !p.done.load(std::memory_order_relaxed)) {
            p.part = runSpread(m_y, run, m_c);
            p.done.store(1, std::memory_order_relaxed);
        }
    }
}

FitSums GatheredSums::sums(std::span<const double> r) const
{
    const std::size_t n = m_y.size();
    if (r.size() != n)
        return fitSums(r, m_y);
    const Buffer *b = findBuffer(r.data());
    FitSums out;
    std::vector<RunSpread> parts(m_runs);
    for (std::size_t run = 0; run < m_runs; ++run) {
        const std::size_t begin = run * kRun, len = std::min(kRun, n - begin);
        double squares = 0;
        if (run < m_wholeRuns) {
            double s[kSlicesPerRun];
            for (std::size_t i = 0; i < kSlicesPerRun; ++i)
                s[i] = b && b->runs[run].known[i].load(std::memory_order_relaxed)
                           ? b->runs[run].squares[i]
                           : termRun(Term::Square, r.data() + begin + i * kSlice, kSlice);
            squares = sliceTree(s, kSlicesPerRun);
        } else {
            squares = termRun(Term::Square, r.data() + begin, len);
        }
        out.squares += squares;
        parts[run] = m_part[run].done.load(std::memory_order_relaxed) ? m_part[run].part : runSpread(m_y, run, m_c);
    }
    out.spread = wholeSpread(parts, n);
    return out;
}

}  // namespace tvn::fit
