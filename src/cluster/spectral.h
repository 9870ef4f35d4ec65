#pragma once
// Spectral clustering on an RBF affinity exp(-gamma |a - b|^2): the rows are embedded by the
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

struct SpectralOptions {
    std::size_t nClusters = 8;
    std::size_t nComponents = 0;  // 0: nClusters
    double gamma = 1.0;
    bool clusterQr = false;   // false: k-means on the embedding
    bool discretize = false;  // the rotation search instead of k-means
    int nInit = 10;
    std::uint64_t seed = 0;
};

// ValueError: fewer rows than clusters, non-finite values.
std::vector<int> spectralClustering(const Samples &x, const SpectralOptions &options = {});

}  // namespace tvn::cluster
