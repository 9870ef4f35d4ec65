#pragma once
// The loops the quadratic methods (OPTICS, HDBSCAN, mean shift) share: a pass over every row in
// blocks, so a cancel is seen between blocks on the job's own thread; the k-th nearest distance of
// a row; and one step of a Prim-like ordering, which updates every row not yet taken and picks the
// next in one parallel sweep.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/executor.h"
#include "cluster/kmeans.h"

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

// The k-th smallest squared distance from row i of the n x d rows `v` to every row, itself (0)
// included; k >= 1. For the usual small k a short sorted list, so no buffer of n is written and
// sorted; `scratch` serves larger k.
inline double kthSquaredDistance(const double *v, std::size_t n, std::size_t d, std::size_t i, std::size_t k,
                                 std::vector<double> &scratch)
{
    const double *p = v + i * d;
    constexpr std::size_t kShort = 64;
    if (k > kShort) {
        scratch.resize(n);
        for (std::size_t j = 0; j < n; ++j)
            scratch[j] = squaredDistance(p, v + j * d, d);
        std::nth_element(scratch.begin(), scratch.begin() + std::ptrdiff_t(k - 1), scratch.end());
        return scratch[k - 1];
    }
    double best[kShort];
    std::size_t have = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const double s = squaredDistance(p, v + j * d, d);
        if (have == k && !(s < best[k - 1]))
            continue;
        std::size_t at = have < k ? have++ : k - 1;
        for (; at > 0 && best[at - 1] > s; --at)
            best[at] = best[at - 1];
        best[at] = s;
    }
    return best[k - 1];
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
