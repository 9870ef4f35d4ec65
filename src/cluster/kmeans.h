#pragma once
// k-means clustering of the rows of a sample matrix: k-means++ seeding (2 + log k candidate
// centres per step, the one lowering the potential most kept), Lloyd iterations until the centres
// move less than tol times the mean feature variance, the best of n_init runs by inertia.
// The same seed gives the same labels; without a seed every run draws a fresh one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace tvn::cluster {

// Row-major n x d samples.
struct Samples {
    std::span<const double> values;
    std::size_t rows = 0;
    std::size_t cols = 0;
};

// The squared Euclidean distance of two rows of d values; the distance is its square root.
inline double squaredDistance(const double *a, const double *b, std::size_t d)
{
    double s = 0;
    for (std::size_t k = 0; k < d; ++k) {
        const double t = a[k] - b[k];
        s += t * t;
    }
    return s;
}

// The grain that cuts n rows into as many pieces as `grain` would, all of about one size: the
// last piece of a fixed grain can be a small rest, and a loop of two pieces then waits on its
// caller's or one helper's long piece alone.
inline std::size_t evenGrain(std::size_t n, std::size_t grain)
{
    grain = grain ? grain : 1;
    const std::size_t pieces = n / grain + (n % grain != 0);
    return pieces ? n / pieces + (n % pieces != 0) : grain;
}

// ValueError, as the estimators word it, for no samples or features, a matrix whose values do not
// fill rows x cols, or a value that is not finite.
void checkSamples(const Samples &x);

struct KMeansOptions {
    std::size_t nClusters = 8;
    int nInit = 10;
    int maxIter = 300;
    double tol = 1e-4;
    std::optional<std::uint64_t> seed;  // nullopt: a fresh seed per call
    bool randomInit = false;            // k distinct rows at random in place of k-means++
};

struct KMeansResult {
    std::vector<double> centers;  // row-major k x d
    std::vector<int> labels;      // one per row, 0 .. k-1
    double inertia = 0;           // sum of squared distances to the nearest centre
    int nIter = 0;                // Lloyd iterations of the best run
};

// ValueError: no rows, fewer rows than clusters, zero clusters, non-finite values.
KMeansResult kmeans(const Samples &x, const KMeansOptions &options = {});

// k-means++ seeds (row-major k x d) drawn from the rows of x.
std::vector<double> kmeansPlusPlus(const Samples &x, std::size_t k, std::mt19937_64 &rng);

// Labels of the nearest centre (row-major k x d) for each row.
std::vector<int> predict(const Samples &x, std::span<const double> centers, std::size_t k);

}  // namespace tvn::cluster
