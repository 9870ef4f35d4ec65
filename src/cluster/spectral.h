#pragma once
// Spectral clustering on an affinity of the rows (by default RBF, exp(-gamma |a - b|^2); or the
// k-nearest-neighbour graph made symmetric, or one of the pairwise kernels): the rows are embedded by the
// eigenvectors of the smallest eigenvalues of the normalised graph Laplacian (found by Lanczos
// steps; scaled back by the square root of each row's degree), then grouped by k-means on the
// embedding, by a pivoted QR of it, or by the discretisation of Yu and Shi (an alternating search
// for the rotation that brings the embedding closest to a partition, restarted from a random row).
// The affinity is dense (n x n), so callers bound n.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cluster/kmeans.h"

namespace tvn::cluster {

// Precomputed: the rows are the affinity matrix itself (square).
enum class Affinity {
    Rbf,
    NearestNeighbors,
    Laplacian,
    Linear,
    Poly,
    Sigmoid,
    Cosine,
    Chi2,
    AdditiveChi2,
    Precomputed
};

struct SpectralOptions {
    Affinity affinity = Affinity::Rbf;
    std::size_t nNeighbors = 10;   // of NearestNeighbors, the row itself counted
    double degree = 3, coef0 = 1;  // of Poly (and coef0 of Sigmoid)
    std::size_t nClusters = 8;
    std::size_t nComponents = 0;  // 0: nClusters
    double gamma = 1.0;
    bool clusterQr = false;   // false: k-means on the embedding
    bool discretize = false;  // the rotation search instead of k-means
    int nInit = 10;
    std::uint64_t seed = 0;
};

// ValueError: fewer rows than clusters, non-finite values, negative values for the chi-squared
// kernels, a negative degree of a row (an affinity the Laplacian cannot normalise).
std::vector<int> spectralClustering(const Samples &x, const SpectralOptions &options = {});

}  // namespace tvn::cluster
