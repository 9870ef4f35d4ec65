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
    const double tol = options.tol * variance / double(d);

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
    std::vector<double> counts(k, 0.0), sums(k * d), old(k * d);
    std::vector<int> labels(batch);
    const double alpha = std::min(1.0, 2.0 * double(batch) / double(n + 1));
    double ewa = -1, bestEwa = std::numeric_limits<double>::infinity();
    int noImprovement = 0;
    for (std::size_t step = 0; step < steps; ++step) {
        if (cancelRequested())
            throw JobCancelled();
        std::vector<std::size_t> rows(batch);
        for (auto &r : rows)
            r = pick(rng);
        double inertia = 0;
        std::fill(sums.begin(), sums.end(), 0.0);
        std::vector<double> seen(k, 0.0);
        for (std::size_t b = 0; b < batch; ++b) {
            inertia += nearest(&x.values[rows[b] * d], centers, k, d, labels[b]);
            seen[std::size_t(labels[b])] += 1;
            for (std::size_t j = 0; j < d; ++j)
                sums[std::size_t(labels[b]) * d + j] += x.values[rows[b] * d + j];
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
        inertia /= double(batch);
        ewa = ewa < 0 ? inertia : ewa * (1 - alpha) + inertia * alpha;
        if (step == 0)
            continue;  // the first step moves from the seeds: its shift says nothing of convergence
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
