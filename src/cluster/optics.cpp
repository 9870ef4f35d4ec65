#include "cluster/optics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "base/executor.h"
#include "cluster/rowscan.h"

namespace tvn::cluster {

namespace {

// Rows per piece of the parallel core-distance pass.
constexpr std::size_t kGrain = 256;
// Rows between two looks at a cancel.
constexpr std::size_t kBlock = 8192;

double round15(double v)
{
    return std::isfinite(v) ? std::nearbyint(v * 1e15) / 1e15 : v;
}

}  // namespace

OpticsResult optics(const Samples &x, const OpticsOptions &options)
{
    const std::size_t n = x.rows, d = x.cols;
    checkSamples(x);
    if (options.minSamples < 1 || options.minSamples > n)
        throw ValueError("min_samples must be no greater than the number of samples (" + std::to_string(n) + "). Got " +
                         std::to_string(options.minSamples));
    const double *v = x.values.data();
    OpticsResult r;
    r.coreDistances.resize(n);
    withMetric(options.metric, [&](auto distance) {
        blockedRows(n, kBlock, kGrain, [&](std::size_t begin, std::size_t end) {
            std::vector<double> dist;
            for (std::size_t i = begin; i < end; ++i) {
                double core = 0;
                if (options.metric.euclidean()) {
                    core = std::sqrt(kthSquaredDistance(v, n, d, i, options.minSamples, dist));
                } else {
                    dist.resize(n);
                    for (std::size_t j = 0; j < n; ++j)
                        dist[j] = distance(v + i * d, v + j * d, d);
                    std::nth_element(dist.begin(), dist.begin() + std::ptrdiff_t(options.minSamples - 1), dist.end());
                    core = dist[options.minSamples - 1];
                }
                r.coreDistances[i] = core > options.maxEps ? std::numeric_limits<double>::infinity() : round15(core);
            }
        });
    });
    r.reachability.assign(n, std::numeric_limits<double>::infinity());
    r.predecessor.assign(n, -1);
    r.ordering.resize(n);
    std::vector<char> processed(n, 0);
    // the next row is the unprocessed one of least reachability; each step updates the rest from
    // the row just taken and finds the next in the same sweep
    std::size_t point = 0;
    OpenRows open(n);
    withMetric(options.metric, d, [&](auto distance) {
        for (std::size_t step = 0; step < n; ++step) {
            if (step % 1024 == 0 && cancelRequested())
                throw JobCancelled();
            processed[point] = 1;
            r.ordering[step] = std::int64_t(point);
            const double core = r.coreDistances[point];
            // the rounding keeps order, so no reach from here is below the rounded core distance
            // and a row already reached as near needs no distance (a NaN core bounds nothing)
            const double least = std::isnan(core) ? -std::numeric_limits<double>::infinity() : round15(core);
            const double *from = v + point * d;
            // by value, so the sweep keeps them in registers
            const auto update = [=, reached = r.reachability.data(), predecessor = r.predecessor.data(),
                                 maxEps = options.maxEps](std::size_t j) {
                if (!(least < reached[j]))
                    return;
                const double dist = distance(from, v + j * d, d);
                if (dist > maxEps)
                    return;
                const double reach = round15(std::max(dist, core));
                if (reach < reached[j]) {
                    reached[j] = reach;
                    predecessor[j] = std::int64_t(point);
                }
            };
            if (std::isinf(core))
                point = scanStep(open, processed, r.reachability, [](std::size_t) {});
            else
                point = scanStep(open, processed, r.reachability, update);
            if (point == n)
                break;
        }
    });
    return r;
}

std::vector<std::int64_t> extractDbscan(const OpticsResult &r, double eps)
{
    const std::size_t n = r.coreDistances.size();
    std::vector<std::int64_t> labels(n, 0);
    std::int64_t cumulative = 0;
    for (std::int64_t row : r.ordering) {
        const auto i = std::size_t(row);
        if (r.reachability[i] > eps && r.coreDistances[i] <= eps)
            ++cumulative;
        labels[i] = cumulative - 1;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (r.reachability[i] > eps && r.coreDistances[i] > eps)
            labels[i] = -1;
    return labels;
}

}  // namespace tvn::cluster
