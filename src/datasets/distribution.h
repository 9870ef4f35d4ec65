#pragma once
// Random samples of a fixed size from named continuous distributions (location 0, scale 1),
// drawn by the inverse of each distribution's cumulative distribution from the process-wide
// stream. Shape parameters outside a distribution's domain are refused before any draw.
#include <cstdint>
#include <vector>

#include <QStringList>

#include "base/ndarray.h"

namespace tvn::datasets {

class DistributionData {
public:
    // A count, or the shape of a multi-dimensional sample.
    explicit DistributionData(std::vector<std::int64_t> size);
    explicit DistributionData(std::int64_t count) : DistributionData(std::vector<std::int64_t>{count}) {}

    const std::vector<std::int64_t> &size() const { return m_size; }

    NdArray alpha(double a = 3.57) const;
    NdArray anglit() const;
    NdArray arcsine() const;
    NdArray argus(double chi) const;
    NdArray beta(double a, double b) const;
    NdArray betaprime(double a, double b) const;
    NdArray bradford(double c) const;
    NdArray burr(double c, double d) const;
    NdArray burr12(double c, double d) const;
    NdArray cauchy() const;
    NdArray chi(double df) const;
    NdArray chi2(double df) const;
    NdArray cosine() const;
    NdArray crystalball(double beta, double m) const;
    NdArray dgamma(double a) const;

    // The 106 continuous distribution names of the catalogue, in alphabetical order; only the
    // first fifteen have a sampler.
    static const QStringList &distributionlist();

private:
    std::vector<std::int64_t> m_size;
};

}  // namespace tvn::datasets
