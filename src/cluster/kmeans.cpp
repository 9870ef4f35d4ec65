/*
 * Partitions rows around k centres, draws starting centres for other callers, and labels rows
 * against given centres. kmeans checks its input, centres a copy of the data, then seeds and
 * refines it options.nInit times with one random generator, keeping the best run and moving its
 * centres back. Seeding and refinement work on flat row-major arrays, where row i starts at i * d.
 * Work split over the pool writes only per-row slots, and sums are added on the calling thread in
 * row order, so the split does not affect the result.
 */
#include "cluster/kmeans.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "base/errors.h"
#include "base/executor.h"

namespace tvn::cluster {

namespace {

// Rows per piece of a parallel assignment at most; small inputs stay on the calling thread.
constexpr std::size_t kGrain = 8192;

// k-means++ seeding splits its distances over the pool from this many columns and values.
constexpr std::size_t kSeedApartCols = 4, kSeedApartValues = 65536;

using Matrix = std::vector<double>;  // row-major

// Labels of the nearest centre, and each row's squared distance to it.
void assign(std::span<const double> x, std::size_t n, std::size_t d, std::span<const double> centers, std::size_t k,
            std::vector<int> &labels, std::vector<double> *distances)
{
    // Each piece writes only its own rows' slots, so no locking is needed; labels and distances
    // must already hold n elements.
    parallelFor(n, evenGrain(n, kGrain), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const double *row = &x[i * d];
            double best = std::numeric_limits<double>::infinity();
            int label = 0;
            for (std::size_t c = 0; c < k; ++c) {
                const double s = squaredDistance(row, &centers[c * d], d);
                // The strict comparison gives a tie to the lowest centre index.
                if (s < best) {
                    best = s;
                    label = int(c);
                }
            }
            labels[i] = label;
            if (distances)
                (*distances)[i] = best;
        }
    });
}

// k-means++: each new centre is the best of 2 + log(k) candidates drawn with probability
// proportional to the squared distance to the nearest centre so far.
// Wide: rows' distances go out over the pool and are then added in row order here. A narrow row's
// distance costs less than its step in that chain of additions, so those stay in one loop with
// their sum (and in a function of their own, built without the pool's parts around the loop).
template <bool Wide>
Matrix seedCentersOf(std::span<const double> x, std::size_t n, std::size_t d, std::size_t k, std::mt19937_64 &rng)
{
    Matrix centers(k * d);
    // The logarithm is truncated: k = 8 gives 2 + int(2.08) = 4 candidates per step.
    const int trials = 2 + int(std::log(double(k)));
    std::uniform_int_distribution<std::size_t> pick(0, n - 1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::size_t first = pick(rng);
    std::copy_n(&x[first * d], d, &centers[0]);
    std::vector<double> closest(n), cumulative(n), candidate(n), best(n);
    // The grain is in rows, sized by values: n = 20000 and d = 8 give 8192 rows, thus 3 pieces,
    // evened out to 6667 rows each. For very wide rows the division yields 0, which evenGrain
    // raises to 1.
    [[maybe_unused]] const std::size_t grain = evenGrain(n, kSeedApartValues / d);
    if constexpr (Wide)
        parallelFor(n, grain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                closest[i] = squaredDistance(&x[i * d], &centers[0], d);
        });
    else
        for (std::size_t i = 0; i < n; ++i)
            closest[i] = squaredDistance(&x[i * d], &centers[0], d);
    double potential = std::accumulate(closest.begin(), closest.end(), 0.0);
    for (std::size_t c = 1; c < k; ++c) {
        // Running sums turn a uniform draw into a weighted one: distances 0, 4, 1 give sums 0, 4,
        // 5, and r = 4.5 lands on row 2. A row spans an interval as long as its squared distance,
        // so far rows are hit more often.
        std::partial_sum(closest.begin(), closest.end(), cumulative.begin());
        double bestPotential = std::numeric_limits<double>::infinity();
        std::size_t bestId = 0;
        for (int t = 0; t < trials; ++t) {
            const double r = unit(rng) * potential;
            std::size_t id =
                std::size_t(std::lower_bound(cumulative.begin(), cumulative.end(), r) - cumulative.begin());
            // lower_bound returns n when r lies above the last sum; the clamp keeps the index on a
            // row.
            id = std::min(id, n - 1);
            double pot = 0;
            if constexpr (Wide) {
                parallelFor(n, grain, [&](std::size_t begin, std::size_t end) {
                    for (std::size_t i = begin; i < end; ++i)
                        candidate[i] = std::min(closest[i], squaredDistance(&x[i * d], &x[id * d], d));
                });
                for (std::size_t i = 0; i < n; ++i)
                    pot += candidate[i];
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    // A row's new distance can only shrink: it stays with its closest centre so
                    // far or moves to the candidate.
                    candidate[i] = std::min(closest[i], squaredDistance(&x[i * d], &x[id * d], d));
                    pot += candidate[i];
                }
            }
            if (pot < bestPotential) {
                bestPotential = pot;
                bestId = id;
                // Swapping keeps the winner's distances without a copy; what lands in candidate is
                // overwritten in full by the next trial.
                best.swap(candidate);
            }
        }
        potential = bestPotential;
        // The winner's distances become the weights for the next draw, and potential must be their
        // sum, since r is scaled by it.
        closest.swap(best);
        std::copy_n(&x[bestId * d], d, &centers[c * d]);
    }
    return centers;
}

Matrix seedCenters(std::span<const double> x, std::size_t n, std::size_t d, std::size_t k, std::mt19937_64 &rng)
{
    // With 4 columns, 20000 rows (80000 values) go to the pool and 10000 rows (40000 values) do
    // not. Both forms draw from rng in the same order.
    return d >= kSeedApartCols && n * d >= kSeedApartValues ? seedCentersOf<true>(x, n, d, k, rng)
                                                            : seedCentersOf<false>(x, n, d, k, rng);
}

// Outcome of one lloyd call. The centres are in the coordinates of the matrix passed in, so kmeans
// still has to add the column means.
struct Run {
    Matrix centers;
    std::vector<int> labels;
    double inertia = 0;
    int nIter = 0;
};

// Lloyd iterations from the seeds: stop when no label changes or the squared shift of the centres
// falls within tol.
Run lloyd(const Matrix &x, std::size_t n, std::size_t d, std::size_t k, Matrix centers, int maxIter, double tol)
{
    Run run;
    // Real labels start at 0, so the -1 fill keeps the first pass from looking converged.
    std::vector<int> labels(n, -1), old(n, -1);
    std::vector<double> weight(k), distances(n);
    Matrix next(k * d);
    bool strict = false;
    int iter = 0;
    for (; iter < maxIter; ++iter) {
        if (cancelRequested())
            throw JobCancelled();
        assign(x, n, d, centers, k, labels, nullptr);
        std::fill(next.begin(), next.end(), 0.0);
        std::fill(weight.begin(), weight.end(), 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t c = std::size_t(labels[i]);
            weight[c] += 1.0;
            for (std::size_t j = 0; j < d; ++j)
                next[c * d + j] += x[i * d + j];
        }
        // an empty cluster takes the row farthest from its centre
        std::vector<std::size_t> empty;
        for (std::size_t c = 0; c < k; ++c)
            if (weight[c] == 0)
                empty.push_back(c);
        if (!empty.empty()) {
            for (std::size_t i = 0; i < n; ++i)
                distances[i] = squaredDistance(&x[i * d], &centers[std::size_t(labels[i]) * d], d);
            // Since n >= k and some cluster has rows, there are fewer empty clusters than rows, so
            // the partial sort stays in range.
            std::vector<std::size_t> order(n);
            std::iota(order.begin(), order.end(), 0);
            std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(empty.size()), order.end(),
                              [&](std::size_t a, std::size_t b) { return distances[a] > distances[b]; });
            // The row moves out of its old cluster's sum and weight as well. With one column, rows
            // 1, 2, 7 sum to 10; moving 7 leaves sum 3, weight 2, mean 1.5, and the empty
            // cluster's centre becomes 7. labels stays as assigned; the next assign settles it.
            for (std::size_t e = 0; e < empty.size(); ++e) {
                const std::size_t far = order[e], to = empty[e], from = std::size_t(labels[far]);
                for (std::size_t j = 0; j < d; ++j) {
                    next[from * d + j] -= x[far * d + j];
                    next[to * d + j] = x[far * d + j];
                }
                weight[to] = 1.0;
                weight[from] -= 1.0;
            }
        }
        double shift = 0;
        for (std::size_t c = 0; c < k; ++c) {
            // A cluster left with weight 0 gets scale 0 instead of a division by zero, which puts
            // its centre at the origin.
            const double scale = weight[c] > 0 ? 1.0 / weight[c] : 0.0;
            for (std::size_t j = 0; j < d; ++j) {
                next[c * d + j] *= scale;
                const double t = next[c * d + j] - centers[c * d + j];
                shift += t * t;
            }
        }
        // After the swap next holds the previous centres, which the fill at the top of the loop
        // clears.
        centers.swap(next);
        if (labels == old) {
            strict = true;
            break;
        }
        // shift adds up the squared moves of all centres together, so tol is compared with one
        // total, not with each centre's move.
        if (shift <= tol)
            break;
        old = labels;
    }
    // After a stop by tol or by maxIter the centres have moved since labels was computed, so the
    // rows are assigned once more to match the returned centres. Unchanged labels need no such
    // pass.
    if (!strict)
        assign(x, n, d, centers, k, labels, nullptr);
    run.inertia = 0;
    for (std::size_t i = 0; i < n; ++i)
        run.inertia += squaredDistance(&x[i * d], &centers[std::size_t(labels[i]) * d], d);
    run.centers = std::move(centers);
    run.labels = std::move(labels);
    // A break leaves iter one short of the passes done, while running out leaves it at maxIter:
    // stopping at iter = 4 reports 5, and using up 300 reports 300.
    run.nIter = std::min(iter + 1, maxIter);
    return run;
}

// Two labellings name the same partition (up to renumbering).
bool sameClustering(const std::vector<int> &a, const std::vector<int> &b, std::size_t k)
{
    // For each label of a, map holds the label of b first met with it; a later row that disagrees
    // ends the comparison. Labels 0, 0, 1 against 1, 1, 0 give the pairs 0 to 1 and 1 to 0.
    std::vector<int> map(k, -1);
    for (std::size_t i = 0; i < a.size(); ++i) {
        int &m = map[std::size_t(a[i])];
        if (m == -1)
            m = b[i];
        else if (m != b[i])
            return false;
    }
    return true;
}

}  // namespace

KMeansResult kmeans(const Samples &samples, const KMeansOptions &options)
{
    checkSamples(samples);
    const std::size_t n = samples.rows, d = samples.cols, k = options.nClusters;
    if (k == 0)
        throw ValueError("n_clusters must be at least 1");
    if (n < k)
        throw ValueError("n_samples=" + std::to_string(n) + " should be >= n_clusters=" + std::to_string(k) + ".");
    // Written as a negated comparison so that a NaN tol is rejected too.
    if (options.nInit < 1 || options.maxIter < 1 || !(options.tol >= 0))
        throw ValueError("n_init and max_iter must be at least 1 and tol non-negative");

    // centred copy: distances lose fewer digits; the centres move back at the end
    Matrix x(samples.values.begin(), samples.values.end());
    std::vector<double> mean(d, 0.0), variance(d, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < d; ++j)
            mean[j] += x[i * d + j];
    for (double &m : mean)
        m /= double(n);
    // Needs the finished means, hence a second pass over the rows; variance holds sums of squares
    // until the division by n below.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < d; ++j) {
            x[i * d + j] -= mean[j];
            variance[j] += x[i * d + j] * x[i * d + j];
        }
    // Scales the relative tolerance to the data: column variances 4 and 2 average 3, so 1e-4
    // becomes 3e-4, in the squared units lloyd compares with.
    const double tol = options.tol * std::accumulate(variance.begin(), variance.end(), 0.0) / double(n) / double(d);

    // One generator serves all runs, so each continues the random sequence where the last one
    // stopped and a fixed seed reproduces the whole series.
    std::mt19937_64 rng(options.seed ? *options.seed : std::random_device{}());
    Run best;
    bool have = false;
    for (int r = 0; r < options.nInit; ++r) {
        Matrix seeds;
        if (options.randomInit) {
            std::vector<std::size_t> ids(n);
            std::iota(ids.begin(), ids.end(), 0);
            // Step c swaps in a row from positions c to n - 1, so earlier picks cannot return:
            // with n = 5, the first draw covers offsets 0 to 4 and the second 0 to 3.
            for (std::size_t c = 0; c < k; ++c)  // partial Fisher-Yates: k distinct rows
                std::swap(ids[c], ids[c + std::uniform_int_distribution<std::size_t>(0, n - 1 - c)(rng)]);
            for (std::size_t c = 0; c < k; ++c)
                seeds.insert(seeds.end(), &x[ids[c] * d], &x[ids[c] * d] + d);
        } else {
            seeds = seedCenters(x, n, d, k, rng);
        }
        Run run = lloyd(x, n, d, k, std::move(seeds), options.maxIter, tol);
        // On equal inertia the earlier run stays. The labelling check keeps a rounding difference
        // in inertia from replacing a run by the same partition under other numbers.
        if (!have || (run.inertia < best.inertia && !sameClustering(run.labels, best.labels, k))) {
            best = std::move(run);
            have = true;
        }
    }
    // Only the centres need moving back; labels and inertia depend on differences, which a common
    // shift leaves alone.
    for (std::size_t c = 0; c < k; ++c)
        for (std::size_t j = 0; j < d; ++j)
            best.centers[c * d + j] += mean[j];
    KMeansResult out;
    out.centers = std::move(best.centers);
    out.labels = std::move(best.labels);
    out.inertia = best.inertia;
    out.nIter = best.nIter;
    return out;
}

std::vector<double> kmeansPlusPlus(const Samples &x, std::size_t k, std::mt19937_64 &rng)
{
    checkSamples(x);
    if (k == 0 || k > x.rows)
        throw ValueError("n_samples=" + std::to_string(x.rows) + " should be >= n_clusters=" + std::to_string(k) + ".");
    // Works on the rows as given, without centring, and advances the caller's generator.
    return seedCenters(x.values, x.rows, x.cols, k, rng);
}

std::vector<int> predict(const Samples &x, std::span<const double> centers, std::size_t k)
{
    checkSamples(x);
    // The size check matters because assign reads k * cols values from centers without checking
    // bounds.
    if (k == 0 || centers.size() != k * x.cols)
        throw ValueError("the centres do not match the samples' columns");
    std::vector<int> labels(x.rows);
    assign(x.values, x.rows, x.cols, centers, k, labels, nullptr);
    return labels;
}

void checkSamples(const Samples &x)
{
    if (x.rows == 0 || x.cols == 0)
        throw ValueError("Found array with 0 sample(s) while a minimum of 1 is required.");
    // Once this holds, callers can index row i, column j as i * cols + j and divide by rows or
    // cols.
    if (x.values.size() != x.rows * x.cols)
        throw ValueError("the sample matrix does not hold rows x cols values");
    for (double v : x.values)
        if (!std::isfinite(v))
            throw ValueError("Input contains NaN, infinity or a value too large for dtype('float64').");
}

}  // namespace tvn::cluster
