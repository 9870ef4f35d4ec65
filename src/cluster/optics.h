#pragma once
// OPTICS ordering of the rows: the core distance of a row is the distance to its minSamples-th
// nearest row (itself counted), infinite beyond maxEps; rows are taken one by one, always the
// unprocessed row of least reachability (the lowest index on ties), and each core row lowers the
// reachability of the unprocessed rows within maxEps to max(distance, its core distance). Both
// distances are rounded to 15 decimals, so ties fall the same way on every machine.
// extractDbscan() cuts the ordering at eps into DBSCAN-like groups (-1: noise).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "cluster/kmeans.h"
#include "cluster/metric.h"

namespace tvn::cluster {

struct OpticsOptions {
    std::size_t minSamples = 5;
    double maxEps = std::numeric_limits<double>::infinity();
    Metric metric;
};

struct OpticsResult {
    std::vector<double> reachability;       // per row, infinite for the first of each region
    std::vector<double> coreDistances;      // per row
    std::vector<std::int64_t> ordering;     // rows in visiting order
    std::vector<std::int64_t> predecessor;  // -1 where none
};

// ValueError: minSamples above the row count or below 1, non-finite values.
OpticsResult optics(const Samples &x, const OpticsOptions &options = {});

std::vector<std::int64_t> extractDbscan(const OpticsResult &r, double eps);

}  // namespace tvn::cluster
