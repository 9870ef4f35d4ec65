#pragma once
// The loops the quadratic methods (OPTICS, HDBSCAN, mean shift) share: a pass over every row in
// blocks, so a cancel is seen between blocks on the job's own thread; the k-th nearest distance of
// a row; and one step of a Prim-like ordering, which updates every row not yet taken and picks the
// next in one parallel sweep.
#include <algorithm>
#include <cstddef>
#include <numeric>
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
// sorted; `scratch` serves larger k. D, where not 0, is d known when compiling (the common plane).
template <std::size_t D>
double kthSquaredDistanceOf(const double *v, std::size_t n, std::size_t d, std::size_t i, std::size_t k,
                            std::vector<double> &scratch)
{
    const std::size_t dims = D ? D : d;
    const double *p = v + i * dims;
    constexpr std::size_t kShort = 64;
    if (k > kShort) {
        scratch.resize(n);
        for (std::size_t j = 0; j < n; ++j)
            scratch[j] = squaredDistance(p, v + j * dims, dims);
        std::nth_element(scratch.begin(), scratch.begin() + std::ptrdiff_t(k - 1), scratch.end());
        return scratch[k - 1];
    }
    double best[kShort];
    std::size_t have = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const double s = squaredDistance(p, v + j * dims, dims);
        if (have == k && !(s < best[k - 1]))
            continue;
        std::size_t at = have < k ? have++ : k - 1;
        for (; at > 0 && best[at - 1] > s; --at)
            best[at] = best[at - 1];
        best[at] = s;
    }
    return best[k - 1];
}

inline double kthSquaredDistance(const double *v, std::size_t n, std::size_t d, std::size_t i, std::size_t k,
                                 std::vector<double> &scratch)
{
    return d == 2 ? kthSquaredDistanceOf<2>(v, n, d, i, k, scratch) : kthSquaredDistanceOf<0>(v, n, d, i, k, scratch);
}

// The rows a Prim-like ordering has still to take, in row order: every row at first, and the
// taken ones dropped once they are a quarter of the list, so the sweeps pass over some n^2 / 2
// rows in all instead of n^2.
struct OpenRows {
    explicit OpenRows(std::size_t n) : rows(n) { std::iota(rows.begin(), rows.end(), std::size_t(0)); }
    std::vector<std::size_t> rows;
};

// visit(j) for every j of `open` with !taken[j], then the untaken row of least key[j] after the
// visits (the lowest row on ties, as a scan in row order finds it); taken.size() when every row
// is taken. visit may write key[j] and whatever else belongs to row j only.
template <class Visit>
std::size_t scanStep(OpenRows &open, const std::vector<char> &taken, const std::vector<double> &key, Visit &&visit)
{
    const std::size_t n = taken.size(), m = open.rows.size();
    const std::size_t *rows = open.rows.data();
    const char *done = taken.data();
    const double *keys = key.data();
    // a second thread from 8192 open rows already pays for its wake-up each step, more threads
    // only at 16384 rows each
    const std::size_t wide = std::max<std::size_t>(m / 16384, std::min<std::size_t>(2, m / 4096));
    const std::size_t pieces = std::max<std::size_t>(1, std::min<std::size_t>(Executor::threadCount(), wide));
    const std::size_t grain = std::max<std::size_t>(1, (m + pieces - 1) / pieces);
    std::vector<std::size_t> least(pieces, n), stale(pieces, 0);
    parallelFor(m, grain, [&](std::size_t begin, std::size_t end) {
        std::size_t best = n, skipped = 0;
        for (std::size_t t = begin; t < end; ++t) {
            const std::size_t j = rows[t];
            if (done[j]) {
                ++skipped;
                continue;
            }
            visit(j);
            if (best == n || keys[j] < keys[best])
                best = j;
        }
        least[begin / grain] = best;
        stale[begin / grain] = skipped;
    });
    std::size_t best = n, skipped = 0;
    for (std::size_t p = 0; p < pieces; ++p) {  // pieces in row order, so ties keep the lowest row
        const std::size_t b = least[p];
        if (b != n && (best == n || key[b] < key[best]))
            best = b;
        skipped += stale[p];
    }
    if (4 * skipped > m)
        std::erase_if(open.rows, [&](std::size_t j) { return taken[j] != 0; });
    return best;
}

}  // namespace tvn::cluster
