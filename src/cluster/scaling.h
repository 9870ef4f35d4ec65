#pragma once
// Column-wise standard scaling: subtract the mean, divide by the population standard deviation;
// a constant column keeps scale 1 (so it becomes zeros).
#include <span>
#include <vector>

#include "cluster/kmeans.h"

namespace tvn::cluster {

struct StandardScaler {
    std::vector<double> mean;
    std::vector<double> scale;

    static StandardScaler fit(const Samples &x);
    // Row-major result of the same shape.
    std::vector<double> transform(const Samples &x) const;
};

std::vector<double> standardScale(const Samples &x);

}  // namespace tvn::cluster
