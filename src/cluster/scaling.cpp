/*
 * Learns a mean and a scale per column from one set of rows and applies them to that set or
 * another with the same number of columns. fit() passes over the rows twice, since the squared
 * deviations need the finished means. transform() then only subtracts and divides, relying on
 * fit() never storing a zero scale. A column of 2 and 6 has mean 4 and scale 2, and becomes -1 and
 * 1.
 */
#include "cluster/scaling.h"

#include <cmath>
#include <limits>

#include "base/errors.h"

namespace tvn::cluster {

StandardScaler StandardScaler::fit(const Samples &x)
{
    if (x.rows == 0 || x.cols == 0 || x.values.size() != x.rows * x.cols)
        throw ValueError("Found array with 0 sample(s) while a minimum of 1 is required.");
    const std::size_t n = x.rows, d = x.cols;
    StandardScaler s;
    s.mean.assign(d, 0.0);
    s.scale.assign(d, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < d; ++j)
            s.mean[j] += x.values[i * d + j];
    for (double &m : s.mean)
        m /= double(n);
    std::vector<double> var(d, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < d; ++j) {
            const double t = x.values[i * d + j] - s.mean[j];
            var[j] += t * t;
        }
    constexpr double eps = std::numeric_limits<double>::epsilon();
    for (std::size_t j = 0; j < d; ++j) {
        var[j] /= double(n);
        // a variance within the rounding error of the two-pass sum counts as a constant column
        const double bound = double(n) * eps * var[j] + std::pow(double(n) * s.mean[j] * eps, 2);
        // Three rows of 0.1 average to slightly more than 0.1, leaving a variance near 2e-34; the
        // bound is about 4e-33, so the scale is 1 instead of a tiny root that would blow rounding
        // noise up.
        s.scale[j] = var[j] <= bound ? 1.0 : std::sqrt(var[j]);
    }
    return s;
}

std::vector<double> StandardScaler::transform(const Samples &x) const
{
    // Zero rows are accepted here, unlike in fit(), and give an empty result.
    if (x.cols != mean.size() || x.values.size() != x.rows * x.cols)
        throw ValueError("X has " + std::to_string(x.cols) + " features, but StandardScaler is expecting " +
                         std::to_string(mean.size()) + " features as input.");
    std::vector<double> out(x.values.size());
    const std::size_t d = x.cols;
    for (std::size_t i = 0; i < x.rows; ++i)
        for (std::size_t j = 0; j < d; ++j)
            out[i * d + j] = (x.values[i * d + j] - mean[j]) / scale[j];
    return out;
}

// The fitted scaler is dropped, so scaling further rows alike needs fit() and transform() called
// separately.
std::vector<double> standardScale(const Samples &x)
{
    return StandardScaler::fit(x).transform(x);
}

}  // namespace tvn::cluster
