#pragma once
// Sums in the order the array library reduces a contiguous float64 array: runs of 8192 values
// added one after the other to a sum that starts at zero, each run summed pairwise down to blocks
// of at most 128 values, which are summed in eight interleaved partial sums. Statistics checked
// against that library then agree to the bit, and the runs of long arrays are summed in parallel.
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "base/executor.h"

namespace tvn {

// The values one run holds: the sums of longer arrays are their runs' sums added in order.
inline constexpr std::size_t kArraySumRun = 8192;

namespace detail {

// The pairwise sum of f(v[i]) over n values, n at most one run.
template <class F> double pairwiseRun(const double *v, std::size_t n, const F &f)
{
    if (n < 8) {
        double s = 0;
        for (std::size_t i = 0; i < n; ++i)
            s += f(v[i]);
        return s;
    }
    if (n <= 128) {
        double r[8];
        for (std::size_t k = 0; k < 8; ++k)
            r[k] = f(v[k]);
        std::size_t i = 8;
        for (; i + 8 <= n; i += 8)
            for (std::size_t k = 0; k < 8; ++k)
                r[k] += f(v[i + k]);
        double s = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i)
            s += f(v[i]);
        return s;
    }
    std::size_t half = n / 2;
    half -= half % 8;
    return pairwiseRun(v, half, f) + pairwiseRun(v + half, n - half, f);
}

}  // namespace detail

// The sum of f(x) over the values, f applied value by value as an elementwise array operation
// would (x * x for the sum of squares).
template <class F> double arraySum(std::span<const double> values, const F &f)
{
    constexpr std::size_t kRun = kArraySumRun;
    const std::size_t n = values.size();
    if (n <= kRun)
        return 0.0 + detail::pairwiseRun(values.data(), n, f);
    const std::size_t runs = (n + kRun - 1) / kRun;
    std::vector<double> partial(runs);
    parallelFor(runs, twoPiecesPerThread(runs), [&](std::size_t b, std::size_t e) {
        for (std::size_t r = b; r < e; ++r)
            partial[r] = detail::pairwiseRun(values.data() + r * kRun, std::min(kRun, n - r * kRun), f);
    });
    double s = 0;
    for (const double p : partial)
        s += p;
    return s;
}

inline double arraySum(std::span<const double> values)
{
    return arraySum(values, [](double x) { return x; });
}

}  // namespace tvn
