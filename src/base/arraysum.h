#pragma once
// Sums in the order the array library reduces a contiguous float64 array: runs of 8192 values
// added one after the other to a sum that starts at zero, each run summed pairwise down to blocks
// of at most 128 values, which are summed in eight interleaved partial sums. Statistics checked
// against that library then agree to the bit, and the runs of long arrays are summed in parallel.
// Float32 values are summed as float64, as that library sums them when asked for a float64 result
// (it casts them run by run, so the order is the same).
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "base/executor.h"

namespace tvn {

// The values one run holds: the sums of longer arrays are their runs' sums added in order.
inline constexpr std::size_t kArraySumRun = 8192;
// Below this many values the runs are summed on the calling thread (the same sum either way): a
// sum streams about a value a nanosecond, and waking a sleeping pool for it costs some tens of
// microseconds more than that buys. A sum of 10^5 values took 40 us alone and 110 us on the pool.
inline constexpr std::size_t kArraySumParallelFrom = 64 * kArraySumRun;

namespace detail {

// The pairwise sum's leaf, n at most 128 values of f(v[i]): fewer than eight added one by one from
// zero, more in eight interleaved sums. Always inlined, so a caller compiled for a wider instruction
// set runs it in that set's vectors, with the same operations in the same order.
template <class T, class F> [[gnu::always_inline]] inline double pairwiseLeaf(const T *v, std::size_t n, const F &f)
{
    if (n < 8) {
        double s = 0;
        for (std::size_t i = 0; i < n; ++i)
            s += f(double(v[i]));
        return s;
    }
    double r[8];
    for (std::size_t k = 0; k < 8; ++k)
        r[k] = f(double(v[k]));
    std::size_t i = 8;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            r[k] += f(double(v[i + k]));
    double s = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
    for (; i < n; ++i)
        s += f(double(v[i]));
    return s;
}

// The pairwise sum over n values, n at most one run, halved down to leaves of at most 128 values
// that leaf(v, n) sums (pairwiseLeaf, or a caller's own clone of it).
template <class T, class Leaf> double pairwiseHalves(const T *v, std::size_t n, const Leaf &leaf)
{
    if (n <= 128)
        return leaf(v, n);
    std::size_t half = n / 2;
    half -= half % 8;
    return pairwiseHalves(v, half, leaf) + pairwiseHalves(v + half, n - half, leaf);
}

// The pairwise sum of f(v[i]) over n values, n at most one run; v is float or double.
template <class T, class F> double pairwiseRun(const T *v, std::size_t n, const F &f)
{
    return pairwiseHalves(v, n, [&f](const T *p, std::size_t k) { return pairwiseLeaf(p, k, f); });
}

// pairwiseRun over n values that next() yields one after the other.
template <class Next> double streamedPairwiseRun(std::size_t n, Next &next)
{
    if (n < 8) {
        double s = 0;
        for (std::size_t i = 0; i < n; ++i)
            s += next();
        return s;
    }
    if (n <= 128) {
        double r[8];
        for (std::size_t k = 0; k < 8; ++k)
            r[k] = next();
        std::size_t i = 8;
        for (; i + 8 <= n; i += 8)
            for (std::size_t k = 0; k < 8; ++k)
                r[k] += next();
        double s = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i)
            s += next();
        return s;
    }
    std::size_t half = n / 2;
    half -= half % 8;
    const double first = streamedPairwiseRun(half, next);
    return first + streamedPairwiseRun(n - half, next);
}

// The runs of the values summed in order, long arrays' runs in parallel.
template <class T, class F> double sumOfRuns(std::span<const T> values, const F &f)
{
    constexpr std::size_t kRun = kArraySumRun;
    const std::size_t n = values.size();
    if (n <= kRun)
        return 0.0 + pairwiseRun(values.data(), n, f);
    const std::size_t runs = (n + kRun - 1) / kRun;
    std::vector<double> partial(runs);
    const std::size_t grain = n < kArraySumParallelFrom ? runs : twoPiecesPerThread(runs);
    parallelFor(runs, grain, [&](std::size_t b, std::size_t e) {
        for (std::size_t r = b; r < e; ++r)
            partial[r] = pairwiseRun(values.data() + r * kRun, std::min(kRun, n - r * kRun), f);
    });
    double s = 0;
    for (const double p : partial)
        s += p;
    return s;
}

}  // namespace detail

// The sum of f(x) over the values, f applied value by value as an elementwise array operation
// would (x * x for the sum of squares).
template <class F> double arraySum(std::span<const double> values, const F &f)
{
    return detail::sumOfRuns(values, f);
}

template <class F> double arraySum(std::span<const float> values, const F &f)
{
    return detail::sumOfRuns(values, f);
}

inline double arraySum(std::span<const double> values)
{
    return arraySum(values, [](double x) { return x; });
}

inline double arraySum(std::span<const float> values)
{
    return arraySum(values, [](double x) { return x; });
}

// arraySum of n values that next() yields one after the other, so long sums need no array of
// their terms.
template <class Next> double streamedArraySum(std::size_t n, Next &next)
{
    double s = 0;
    for (std::size_t done = 0; done < n; done += kArraySumRun)
        s += detail::streamedPairwiseRun(std::min(kArraySumRun, n - done), next);
    return s;
}

}  // namespace tvn
