#pragma once
// The two loops the quadratic methods (OPTICS, HDBSCAN, mean shift) share: a pass over every row
// in blocks, so a cancel is seen between blocks on the job's own thread, and one step of a
// Prim-like ordering, which updates every row not yet taken and picks the next in one parallel
// sweep.
#include <cstddef>
#include <utility>
#include <vector>

#include "base/executor.h"

namespace tvn::cluster {

// body(begin, end) over [0, n) in parallel pieces of `grain`, `block` rows at a time.
template <class F> void blockedRows(std::size_t n, std::size_t block, std::size_t grain, F &&body)
{
    for (std::size_t first = 0; first < n; first += block) {
        if (cancelRequested())
            throw JobCancelled();
        const std::size_t last = std::min(n, first + block);
        parallelFor(last - first, grain, [&](std::size_t begin, std::size_t end) { body(first + begin, first + end); });
    }
}

// visit(j) for every j with !taken[j], then the untaken row of least key[j] after the visits (the
// lowest row on ties, as a scan in row order finds it); n when every row is taken. visit may write
// key[j] and whatever else belongs to row j only.
template <class Visit>
std::size_t scanStep(std::size_t n, const std::vector<char> &taken, const std::vector<double> &key, Visit &&visit)
{
    const std::size_t pieces = std::max<std::size_t>(1, std::min<std::size_t>(Executor::threadCount(), n / 16384));
    const std::size_t grain = (n + pieces - 1) / pieces;
    std::vector<std::size_t> least(pieces, n);
    parallelFor(n, grain, [&](std::size_t begin, std::size_t end) {
        std::size_t best = n;
        for (std::size_t j = begin; j < end; ++j) {
            if (taken[j])
                continue;
            visit(j);
            if (best == n || key[j] < key[best])
                best = j;
        }
        least[begin / grain] = best;
    });
    std::size_t best = n;
    for (std::size_t b : least)  // pieces in row order, so ties keep the lowest row
        if (b != n && (best == n || key[b] < key[best]))
            best = b;
    return best;
}

}  // namespace tvn::cluster
