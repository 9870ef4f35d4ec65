#include "cluster/minibatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "base/errors.h"
#include "base/executor.h"

namespace tvn::cluster {

namespace {

// Centre-feature products per piece of a step's assignment: enough work that handing a piece to a
// pool thread pays.
constexpr std::size_t kAssignGrain = 4096;

void prefetchRow(const double *row, std::size_t bytes)
{
    const char *p = reinterpret_cast<const char *>(row);
    for (std::size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(p + at);
    __builtin_prefetch(p + bytes - 1);
}

double nearest(const double *row, const std::vector<double> &centers, std::size_t k, std::size_t d, int &label)
{
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < k; ++c) {
        double s = 0;
        for (std::size_t j = 0; j < d; ++j) {
            const double t = row[j] - centers[c * d + j];
            s += t * t;
        }
        if (s < best) {
            best = s;
            label = int(c);
        }
    }
    return best;
}

}  // namespace

std::vector<int> miniBatchKMeans(const Samples &x, const MiniBatchOptions &options)
{
    const std::size_t n = x.rows, d = x.cols, k = options.nClusters;
    checkSamples(x);
    if (k == 0 || n < k)
        throw ValueError("n_samples=" + std::to_string(n) + " should be >= n_clusters=" + std::to_string(k) + ".");
    const std::size_t batch = std::min(options.batchSize, n);
    std::size_t initSize = options.initSize ? options.initSize : 3 * options.batchSize;
    if (initSize < k)
        initSize = 3 * k;
    initSize = std::min(initSize, n);

    // The centre-shift tolerance is a share of the mean feature variance; without one (the
    // default) the variance is not needed.
    double tol = 0;
    if (options.tol > 0) {
        double variance = 0;
        for (std::size_t j = 0; j < d; ++j) {
            double m = 0, v = 0;
            for (std::size_t i = 0; i < n; ++i)
                m += x.values[i * d + j];
            m /= double(n);
            for (std::size_t i = 0; i < n; ++i)
                v += std::pow(x.values[i * d + j] - m, 2);
            variance += v / double(n);
        }
        tol = options.tol * variance / double(d);
    }

    std::mt19937_64 rng(options.seed);
    std::uniform_int_distribution<std::size_t> pick(0, n - 1);

    // seedings compared on one subset, so their inertias are comparable
    std::vector<std::size_t> ids(n);
    std::iota(ids.begin(), ids.end(), 0);
    for (std::size_t i = 0; i < initSize; ++i)
        std::swap(ids[i], ids[i + std::uniform_int_distribution<std::size_t>(0, n - 1 - i)(rng)]);
    std::vector<double> subset;
    subset.reserve(initSize * d);
    for (std::size_t i = 0; i < initSize; ++i)
        subset.insert(subset.end(), &x.values[ids[i] * d], &x.values[ids[i] * d] + d);
    const Samples sub{subset, initSize, d};
    std::vector<double> centers;
    double bestInertia = std::numeric_limits<double>::infinity();
    for (int r = 0; r < std::max(1, options.nInit); ++r) {
        std::vector<double> seeds;
        if (options.randomInit) {
            std::vector<std::size_t> rows(initSize);
            std::iota(rows.begin(), rows.end(), 0);
            for (std::size_t c = 0; c < k; ++c)
                std::swap(rows[c], rows[c + std::uniform_int_distribution<std::size_t>(0, initSize - 1 - c)(rng)]);
            for (std::size_t c = 0; c < k; ++c)
                seeds.insert(seeds.end(), &subset[rows[c] * d], &subset[rows[c] * d] + d);
        } else {
            seeds = kmeansPlusPlus(sub, k, rng);
        }
        double inertia = 0;
        int label = 0;
        for (std::size_t i = 0; i < initSize; ++i)
            inertia += nearest(&subset[i * d], seeds, k, d, label);
        if (inertia < bestInertia) {
            bestInertia = inertia;
            centers = std::move(seeds);
        }
    }

    const std::size_t steps = std::size_t(options.maxIter) * n / batch;
    std::vector<double> counts(k, 0.0), sums(k * d), old(k * d), seen(k), distance(batch);
    std::vector<int> labels(batch);
    std::vector<std::size_t> rows(batch);
    const double alpha = std::min(1.0, 2.0 * double(batch) / double(n + 1));
    double ewa = -1, bestEwa = std::numeric_limits<double>::infinity();
    int noImprovement = 0;
    // Each step's nearest centres are found on the executor (rows apart are independent); the sums
    // over the batch are then taken in row order on this thread, so the centres do not depend on
    // how the rows were split.
    const std::size_t grain =
        evenGrain(batch, std::max<std::size_t>(kAssignGrain / std::max<std::size_t>(k * d, 1), 16));
    for (std::size_t step = 0; step < steps; ++step) {
        if (cancelRequested())
            throw JobCancelled();
        for (auto &r : rows)
            r = pick(rng);
        parallelFor(batch, grain, [&](std::size_t begin, std::size_t end) {
            // The batch rows lie anywhere in the samples: each is fetched a few rows ahead of its
            // use, so the misses overlap instead of each stalling the loop.
            constexpr std::size_t kAhead = 8;
            const std::size_t bytes = d * sizeof(double);
            for (std::size_t b = begin; b < std::min(end, begin + kAhead); ++b)
                prefetchRow(&x.values[rows[b] * d], bytes);
            for (std::size_t b = begin; b < end; ++b) {
                if (b + kAhead < end)
                    prefetchRow(&x.values[rows[b + kAhead] * d], bytes);
                distance[b] = nearest(&x.values[rows[b] * d], centers, k, d, labels[b]);
            }
        });
        double inertia = 0;
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(seen.begin(), seen.end(), 0.0);
        for (std::size_t b = 0; b < batch; ++b) {
            inertia += distance[b];
            seen[std::size_t(labels[b])] += 1;
            const double *row = &x.values[rows[b] * d];
            double *sum = &sums[std::size_t(labels[b]) * d];
            for (std::size_t j = 0; j < d; ++j)
                sum[j] += row[j];
        }
        old = centers;
        double shift = 0;
        for (std::size_t c = 0; c < k; ++c) {
            if (seen[c] == 0)
                continue;
            const double total = counts[c] + seen[c];
            for (std::size_t j = 0; j < d; ++j) {
                centers[c * d + j] = (centers[c * d + j] * counts[c] + sums[c * d + j]) / total;
                shift += std::pow(centers[c * d + j] - old[c * d + j], 2);
            }
            counts[c] = total;
        }
        // The first step moves from the seeds: its inertia is that of the seeding and its shift
        // says nothing of convergence, so neither enters the stopping rule (the smoothed inertia
        // starts at the second step's, as in the reference implementation; starting it from the
        // seeds' inertia made it fall for hundreds of steps after the centres had settled).
        if (step == 0)
            continue;
        inertia /= double(batch);
        ewa = ewa < 0 ? inertia : ewa * (1 - alpha) + inertia * alpha;
        if (tol > 0 && shift <= tol)
            break;
        if (ewa < bestEwa) {
            bestEwa = ewa;
            noImprovement = 0;
        } else if (options.maxNoImprovement > 0 && ++noImprovement >= options.maxNoImprovement) {
            break;
        }
    }
    return predict(x, centers, k);
}

}  // namespace tvn::cluster
