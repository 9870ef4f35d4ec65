#pragma once
// Mean shift with a flat kernel: every seed (given points, all rows, or the centres of occupied
// bins) moves to
// the mean of the rows within the bandwidth until it moves less than a thousandth of the
// bandwidth; the converged centres, strongest first (most rows within reach, then the larger
// coordinates), absorb every other centre within the bandwidth; each row takes its nearest
// remaining centre (or -1 beyond the bandwidth when not all rows are to be clustered).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cluster/kmeans.h"

namespace tvn::cluster {

struct MeanShiftOptions {
    std::optional<double> bandwidth;  // nullopt: estimateBandwidth(x, 0.3)
    bool binSeeding = false;
    std::size_t minBinFreq = 1;
    bool clusterAll = true;
    int maxIter = 300;
    std::vector<double> seeds;  // row-major starting points; empty: the rows or the bins
};

// Mean distance of each row to its quantile * n-th nearest row (itself counted).
double estimateBandwidth(const Samples &x, double quantile = 0.3);

// ValueError: no row within the bandwidth of any seed, a bandwidth that is not above 0, seeds that
// are not whole rows.
std::vector<std::int64_t> meanShift(const Samples &x, const MeanShiftOptions &options = {});

}  // namespace tvn::cluster
