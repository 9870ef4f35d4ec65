#pragma once
// Density-based clustering: a row with at least minSamples rows (itself included) within eps
// (Euclidean, or another metric) is a core row; clusters grow from core rows in row order through
// their neighbours; rows reached by no core row are noise (-1).
#include <cstddef>
#include <vector>

#include "cluster/kmeans.h"
#include "cluster/metric.h"

namespace tvn::cluster {

struct DbscanOptions {
    double eps = 0.5;
    std::size_t minSamples = 5;
    // Euclidean rows go through a grid of cells; other metrics compare every pair of rows.
    Metric metric = {};
};

// ValueError: eps <= 0, minSamples == 0, non-finite values.
std::vector<int> dbscan(const Samples &x, const DbscanOptions &options = {});

}  // namespace tvn::cluster
