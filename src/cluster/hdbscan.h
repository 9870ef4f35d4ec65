#pragma once
// Hierarchical density-based clustering: core distance = distance to the minSamples-th nearest
// other row (the row itself not counted, at most n - 1); mutual reachability = max(core a, core b, distance / alpha);
// its minimum spanning tree gives the single-linkage hierarchy, which is condensed so that splits smaller than
// minClusterSize are rows falling out; the clusters of excess of mass (or the leaves) are selected,
// the root only where a single cluster is allowed, and each row takes the selected cluster it falls
// out of, numbered by cluster id; rows outside every selected cluster are -1. A selection epsilon
// replaces selected clusters born below that distance by their nearest ancestor born above it; a
// largest cluster size keeps excess of mass from selecting bigger clusters.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cluster/kmeans.h"
#include "cluster/metric.h"

namespace tvn::cluster {

struct HdbscanOptions {
    std::size_t minClusterSize = 5;
    std::size_t minSamples = 0;  // 0: minClusterSize
    double alpha = 1.0;
    bool leaf = false;  // false: excess of mass
    Metric metric = {};
    double selectionEpsilon = 0;     // 0: none
    std::size_t maxClusterSize = 0;  // 0: no limit
    bool allowSingleCluster = false;
};

// ValueError: minClusterSize below 2, non-finite values.
std::vector<std::int64_t> hdbscan(const Samples &x, const HdbscanOptions &options = {});

}  // namespace tvn::cluster
