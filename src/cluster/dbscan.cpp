#include "cluster/dbscan.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/errors.h"

namespace tvn::cluster {

std::vector<int> dbscan(const Samples &x, const DbscanOptions &options)
{
    if (!(options.eps > 0))
        throw ValueError("eps must be greater than 0");
    if (options.minSamples == 0)
        throw ValueError("min_samples must be at least 1");
    if (x.values.size() != x.rows * x.cols)
        throw ValueError("the sample matrix does not hold rows x cols values");
    for (double v : x.values)
        if (!std::isfinite(v))
            throw ValueError("Input contains NaN, infinity or a value too large for dtype('float64').");
    const std::size_t n = x.rows, d = x.cols;
    if (n == 0)
        return {};
    const double eps2 = options.eps * options.eps;
    // neighbours through a sweep along the first column: only rows within eps of it are compared
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return x.values[a * d] < x.values[b * d]; });
    std::vector<std::vector<std::size_t>> neighbours(n);
    std::size_t lo = 0;
    for (std::size_t oi = 0; oi < n; ++oi) {
        const std::size_t i = order[oi];
        const double xi = x.values[i * d];
        while (x.values[order[lo] * d] < xi - options.eps)
            ++lo;
        for (std::size_t oj = lo; oj < n && x.values[order[oj] * d] <= xi + options.eps; ++oj) {
            const std::size_t j = order[oj];
            double s = 0;
            for (std::size_t k = 0; k < d; ++k) {
                const double t = x.values[i * d + k] - x.values[j * d + k];
                s += t * t;
            }
            if (s <= eps2)
                neighbours[i].push_back(j);
        }
        std::sort(neighbours[i].begin(), neighbours[i].end());
    }
    std::vector<int> labels(n, -1);
    int next = 0;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (labels[start] != -1 || neighbours[start].size() < options.minSamples)
            continue;
        // depth-first from a core row; border rows join but do not extend the cluster
        std::size_t i = start;
        for (;;) {
            if (labels[i] == -1) {
                labels[i] = next;
                if (neighbours[i].size() >= options.minSamples)
                    for (std::size_t v : neighbours[i])
                        if (labels[v] == -1)
                            stack.push_back(v);
            }
            if (stack.empty())
                break;
            i = stack.back();
            stack.pop_back();
        }
        ++next;
    }
    return labels;
}

}  // namespace tvn::cluster
