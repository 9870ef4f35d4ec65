#include "cluster/meanshift.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "base/errors.h"
#include "base/executor.h"
#include "cluster/rowscan.h"

namespace tvn::cluster {

namespace {

// Rows per piece of the bandwidth estimate (each a selection over every row) and seeds per piece
// of the climb (a seed may take a few steps or hundreds): small pieces, so a thread descheduled
// on a busy machine holds up a block's end little.
constexpr std::size_t kGrain = 8;
constexpr std::size_t kSeedGrain = 4;

double distance(const double *a, const double *b, std::size_t d)
{
    return std::sqrt(squaredDistance(a, b, d));
}

// The largest squared distance whose root is within r: the square root rounds correctly and keeps
// order, so sqrt(s) <= r exactly where s <= withinSquared(r), and no root is taken per pair.
double withinSquared(double r)
{
    const double inf = std::numeric_limits<double>::infinity();
    double s = r * r;
    while (s > 0 && std::sqrt(s) > r)
        s = std::nextafter(s, -inf);
    while (s < inf && std::sqrt(std::nextafter(s, inf)) <= r)
        s = std::nextafter(s, inf);
    return s;
}

}  // namespace

double estimateBandwidth(const Samples &x, double quantile)
{
    checkSamples(x);
    const std::size_t n = x.rows, d = x.cols;
    const std::size_t k = std::max<std::size_t>(1, std::size_t(double(n) * quantile));
    std::vector<double> farthest(n);
    blockedRows(n, 8192, kGrain, [&](std::size_t begin, std::size_t end) {
        std::vector<double> dist(n);
        for (std::size_t i = begin; i < end; ++i) {
            // the root keeps order, so the k-th root is the root of the k-th square
            for (std::size_t j = 0; j < n; ++j)
                dist[j] = squaredDistance(&x.values[i * d], &x.values[j * d], d);
            std::nth_element(dist.begin(), dist.begin() + std::ptrdiff_t(k - 1), dist.end());
            farthest[i] = std::sqrt(dist[k - 1]);
        }
    });
    double sum = 0;
    for (double f : farthest)
        sum += f;
    return sum / double(n);
}

std::vector<std::int64_t> meanShift(const Samples &x, const MeanShiftOptions &options)
{
    checkSamples(x);
    const std::size_t n = x.rows, d = x.cols;
    const double bandwidth = options.bandwidth ? *options.bandwidth : estimateBandwidth(x);
    if (!(bandwidth > 0))
        throw ValueError("bandwidth must be greater than 0; the estimate from these rows is " +
                         std::to_string(bandwidth));

    std::vector<double> seeds(x.values.begin(), x.values.end());
    if (!options.seeds.empty()) {
        if (options.seeds.size() % d != 0)
            throw ValueError(QStringLiteral("the seeds hold %1 values, not whole points of %2 features")
                                 .arg(options.seeds.size())
                                 .arg(d));
        seeds = options.seeds;
    } else if (options.binSeeding) {
        // occupied bins in first-seen order, kept at single precision as the bins are coarse anyway
        std::map<std::vector<double>, std::size_t> index;
        std::vector<std::vector<double>> bins;
        std::vector<std::size_t> freq;
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<double> bin(d);
            for (std::size_t j = 0; j < d; ++j)
                bin[j] = std::nearbyint(x.values[i * d + j] / bandwidth);
            auto [it, fresh] = index.emplace(bin, bins.size());
            if (fresh) {
                bins.push_back(bin);
                freq.push_back(0);
            }
            ++freq[it->second];
        }
        std::vector<double> binned;
        std::size_t count = 0;
        for (std::size_t b = 0; b < bins.size(); ++b)
            if (freq[b] >= options.minBinFreq) {
                ++count;
                for (double v : bins[b])
                    binned.push_back(double(float(v) * float(bandwidth)));
            }
        if (count != n)
            seeds = std::move(binned);
    }
    const std::size_t nSeeds = seeds.size() / d;

    // each seed climbs on its own; a seed that ever has no row in reach is dropped
    std::vector<double> means(seeds);
    std::vector<std::size_t> intensity(nSeeds, 0);
    const double stop = 1e-3 * bandwidth;
    const double reach = withinSquared(bandwidth);
    // blocks of seeds in turn, so a cancel (seen on the job's own thread) stops between blocks
    constexpr std::size_t kBlock = 2048;
    for (std::size_t block = 0; block < nSeeds; block += kBlock) {
        if (cancelRequested())
            throw JobCancelled();
        parallelFor(std::min(kBlock, nSeeds - block), kSeedGrain, [&](std::size_t begin, std::size_t end) {
            std::vector<double> next(d);
            for (std::size_t s = block + begin; s < block + end; ++s) {
                double *mean = &means[s * d];
                for (int iter = 0;; ++iter) {
                    std::fill(next.begin(), next.end(), 0.0);
                    std::size_t within = 0;
                    for (std::size_t i = 0; i < n; ++i)
                        if (squaredDistance(mean, &x.values[i * d], d) <= reach) {
                            ++within;
                            for (std::size_t j = 0; j < d; ++j)
                                next[j] += x.values[i * d + j];
                        }
                    intensity[s] = within;
                    if (within == 0)
                        break;
                    double shift = 0;
                    for (std::size_t j = 0; j < d; ++j) {
                        next[j] /= double(within);
                        shift += (next[j] - mean[j]) * (next[j] - mean[j]);
                        mean[j] = next[j];
                    }
                    if (std::sqrt(shift) < stop || iter == options.maxIter)
                        break;
                }
            }
        });
    }

    // equal centres count once; strongest first, ties by the larger coordinates
    std::map<std::vector<double>, std::size_t> centres;
    for (std::size_t s = 0; s < nSeeds; ++s)
        if (intensity[s] > 0)
            centres[std::vector<double>(&means[s * d], &means[s * d] + d)] = intensity[s];
    if (centres.empty())
        throw ValueError("No point was within bandwidth=" + std::to_string(bandwidth) +
                         " of any seed. Try a different seeding strategy or increase the bandwidth.");
    std::vector<std::pair<std::vector<double>, std::size_t>> sorted(centres.begin(), centres.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first > b.first;
    });
    std::vector<char> unique(sorted.size(), 1);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (!unique[i])
            continue;
        for (std::size_t j = 0; j < sorted.size(); ++j)
            if (distance(sorted[i].first.data(), sorted[j].first.data(), d) <= bandwidth)
                unique[j] = 0;
        unique[i] = 1;
    }
    std::vector<std::vector<double>> kept;
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (unique[i])
            kept.push_back(sorted[i].first);

    std::vector<std::int64_t> labels(n);
    parallelFor(n, 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            double best = std::numeric_limits<double>::infinity();
            std::int64_t label = 0;
            for (std::size_t c = 0; c < kept.size(); ++c) {
                const double dist = distance(&x.values[i * d], kept[c].data(), d);
                if (dist < best) {
                    best = dist;
                    label = std::int64_t(c);
                }
            }
            labels[i] = options.clusterAll || best <= bandwidth ? label : -1;
        }
    });
    return labels;
}

}  // namespace tvn::cluster
