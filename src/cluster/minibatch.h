#pragma once
// Mini-batch k-means: the best of nInit k-means++ seedings on a random subset of initSize rows,
// then steps on random batches (drawn with replacement) that move each centre towards the mean of
// its batch rows by the share of rows it has seen; stops after maxIter passes' worth of steps, when
// the smoothed batch inertia has not improved for maxNoImprovement steps, or when the centres move
// less than tol times the mean feature variance. Labels are those of the nearest final centre.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cluster/kmeans.h"

namespace tvn::cluster {

struct MiniBatchOptions {
    std::size_t nClusters = 8;
    bool randomInit = false;
    int maxIter = 100;
    std::size_t batchSize = 1024;
    double tol = 0.0;
    int maxNoImprovement = 10;  // <= 0: no early stop on the inertia
    std::size_t initSize = 0;   // 0: 3 x batchSize
    int nInit = 3;
    std::uint64_t seed = 0;
};

// ValueError: as kmeans().
std::vector<int> miniBatchKMeans(const Samples &x, const MiniBatchOptions &options = {});

}  // namespace tvn::cluster
