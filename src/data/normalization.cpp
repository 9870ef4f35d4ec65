/*
 * Rescales an array in separate passes, first gathering the statistics and then writing a new
 * vector of the same length; the input is only read.
 */
#include "data/normalization.h"

#include <cmath>
#include <limits>

#include "base/errors.h"
#include "data/samplearray.h"

namespace tvn {

std::vector<double> normlization(std::span<const double> data)
{
    if (data.empty())
        throw ValueError(QStringLiteral("zero-size array to reduction operation minimum which has no identity"));
    double lo = data[0];
    double hi = data[0];
    bool nan = false;
    for (double v : data) {
        // std::min and std::max keep lo and hi when v is NaN, so a flag has to carry it past the
        // loop.
        if (std::isnan(v))
            nan = true;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (nan)
        lo = hi = std::numeric_limits<double>::quiet_NaN();
    const double range = hi - lo;
    std::vector<double> out(data.size());
    for (std::size_t i = 0; i < data.size(); ++i)
        out[i] = (data[i] - lo) / range;
    return out;
}

std::vector<double> standardization(std::span<const double> data)
{
    std::vector<double> out(data.size());
    if (data.empty())
        return out;
    // For {1, 3}, mu is 2, the squared deviations sum to 2, sigma is 1 and the result is {-1, 1}.
    const double mu = pairwiseSum(data) / double(data.size());
    const double sigma = std::sqrt(pairwiseSquaredDeviation(data, mu) / double(data.size()));
    for (std::size_t i = 0; i < data.size(); ++i)
        out[i] = (data[i] - mu) / sigma;
    return out;
}

}  // namespace tvn
