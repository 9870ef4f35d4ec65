#include "cluster/metric.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "cluster/kmeans.h"

namespace tvn::cluster {

namespace {

// Counts of the four pairings of two rows read as booleans (true where not zero).
struct Agreement {
    double tt = 0, tf = 0, ft = 0, ff = 0;
    double unequal() const { return tf + ft; }
};

Agreement agreement(const double *a, const double *b, std::size_t d)
{
    Agreement c;
    for (std::size_t k = 0; k < d; ++k) {
        const bool x = a[k] != 0, y = b[k] != 0;
        (x ? (y ? c.tt : c.tf) : (y ? c.ft : c.ff)) += 1;
    }
    return c;
}

}  // namespace

double Metric::operator()(const double *a, const double *b, std::size_t d) const
{
    double s = 0;
    const double n = double(d);
    switch (kind) {
    case Kind::Euclidean:
        return std::sqrt(squaredDistance(a, b, d));
    case Kind::SqEuclidean:
        return squaredDistance(a, b, d);
    case Kind::Manhattan:
        for (std::size_t k = 0; k < d; ++k)
            s += std::abs(a[k] - b[k]);
        return s;
    case Kind::Chebyshev:
        for (std::size_t k = 0; k < d; ++k)
            s = std::max(s, std::abs(a[k] - b[k]));
        return s;
    case Kind::Minkowski:
        if (p == 2)
            return std::sqrt(squaredDistance(a, b, d));
        for (std::size_t k = 0; k < d; ++k)
            s += std::pow(std::abs(a[k] - b[k]), p);
        return std::pow(s, 1 / p);
    case Kind::Cosine:
    case Kind::Correlation: {
        double ma = 0, mb = 0;
        if (kind == Kind::Correlation) {
            for (std::size_t k = 0; k < d; ++k)
                ma += a[k], mb += b[k];
            ma /= double(d);
            mb /= double(d);
        }
        double ab = 0, aa = 0, bb = 0;
        for (std::size_t k = 0; k < d; ++k) {
            const double u = a[k] - ma, v = b[k] - mb;
            ab += u * v;
            aa += u * u;
            bb += v * v;
        }
        // a row of zeros is at distance 1 from every other, as the normalised rows make it
        const double similarity = aa > 0 && bb > 0 ? ab / (std::sqrt(aa) * std::sqrt(bb)) : 0.0;
        return std::clamp(1 - similarity, 0.0, 2.0);
    }
    case Kind::Canberra:
        for (std::size_t k = 0; k < d; ++k) {
            const double den = std::abs(a[k]) + std::abs(b[k]);
            if (den > 0)
                s += std::abs(a[k] - b[k]) / den;
        }
        return s;
    case Kind::BrayCurtis: {
        double den = 0;
        for (std::size_t k = 0; k < d; ++k) {
            s += std::abs(a[k] - b[k]);
            den += std::abs(a[k] + b[k]);
        }
        return den > 0 ? s / den : 0.0;
    }
    case Kind::Hamming:
        for (std::size_t k = 0; k < d; ++k)
            s += a[k] != b[k];
        return s / double(d);
    case Kind::Haversine: {
        // rows of (latitude, longitude) in radians
        const double dlat = std::sin(0.5 * (b[0] - a[0])), dlon = std::sin(0.5 * (b[1] - a[1]));
        return 2 * std::asin(std::sqrt(dlat * dlat + std::cos(a[0]) * std::cos(b[0]) * dlon * dlon));
    }
    case Kind::SEuclidean:
        for (std::size_t k = 0; k < d; ++k)
            s += (a[k] - b[k]) * (a[k] - b[k]) / scale[k];
        return std::sqrt(s);
    case Kind::Mahalanobis:
        for (std::size_t i = 0; i < d; ++i) {
            double row = 0;
            for (std::size_t j = 0; j < d; ++j)
                row += scale[i * d + j] * (a[j] - b[j]);
            s += (a[i] - b[i]) * row;
        }
        return std::sqrt(s);
    case Kind::Jaccard: {
        const Agreement c = agreement(a, b, d);
        const double either = c.tt + c.unequal();
        return either > 0 ? c.unequal() / either : 0.0;
    }
    case Kind::Dice: {
        const Agreement c = agreement(a, b, d);
        return c.unequal() / (2 * c.tt + c.unequal());
    }
    case Kind::Kulsinski: {
        const Agreement c = agreement(a, b, d);
        return (c.unequal() - c.tt + n) / (c.unequal() + n);
    }
    case Kind::Matching:
        return agreement(a, b, d).unequal() / n;
    case Kind::RogersTanimoto:
    case Kind::SokalMichener: {
        const Agreement c = agreement(a, b, d);
        return 2 * c.unequal() / (n + c.unequal());
    }
    case Kind::RussellRao:
        return (n - agreement(a, b, d).tt) / n;
    case Kind::SokalSneath: {
        const Agreement c = agreement(a, b, d);
        return c.unequal() / (0.5 * c.tt + c.unequal());
    }
    case Kind::Yule: {
        const Agreement c = agreement(a, b, d);
        const double half = c.tf * c.ft;
        return half == 0 ? 0.0 : 2 * half / (c.tt * c.ff + half);
    }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

const QStringList &metricNames()
{
    static const QStringList names{"euclidean",     "l2",
                                   "sqeuclidean",   "manhattan",
                                   "cityblock",     "l1",
                                   "chebyshev",     "infinity",
                                   "minkowski",     "p",
                                   "cosine",        "correlation",
                                   "canberra",      "braycurtis",
                                   "hamming",       "haversine",
                                   "nan_euclidean", "seuclidean",
                                   "mahalanobis",   "jaccard",
                                   "dice",          "kulsinski",
                                   "matching",      "rogerstanimoto",
                                   "russellrao",    "sokalmichener",
                                   "sokalsneath",   "yule"};
    return names;
}

Metric metricNamed(const QString &name, double p)
{
    using K = Metric::Kind;
    Metric m;
    static const std::pair<const char *, K> named[] = {{"seuclidean", K::SEuclidean},
                                                       {"mahalanobis", K::Mahalanobis},
                                                       {"jaccard", K::Jaccard},
                                                       {"dice", K::Dice},
                                                       {"kulsinski", K::Kulsinski},
                                                       {"matching", K::Matching},
                                                       {"rogerstanimoto", K::RogersTanimoto},
                                                       {"russellrao", K::RussellRao},
                                                       {"sokalmichener", K::SokalMichener},
                                                       {"sokalsneath", K::SokalSneath},
                                                       {"yule", K::Yule}};
    for (const auto &[key, kind] : named)
        if (name == QLatin1String(key)) {
            m.kind = kind;
            return m;
        }
    if (name == "euclidean" || name == "l2" || name == "nan_euclidean")
        m.kind = K::Euclidean;
    else if (name == "sqeuclidean")
        m.kind = K::SqEuclidean;
    else if (name == "manhattan" || name == "cityblock" || name == "l1")
        m.kind = K::Manhattan;
    else if (name == "chebyshev" || name == "infinity")
        m.kind = K::Chebyshev;
    else if (name == "minkowski" || name == "p") {
        m.kind = p == 1 ? K::Manhattan : std::isinf(p) ? K::Chebyshev : p == 2 ? K::Euclidean : K::Minkowski;
        m.p = p;
    } else if (name == "cosine")
        m.kind = K::Cosine;
    else if (name == "correlation")
        m.kind = K::Correlation;
    else if (name == "canberra")
        m.kind = K::Canberra;
    else if (name == "braycurtis")
        m.kind = K::BrayCurtis;
    else if (name == "hamming")
        m.kind = K::Hamming;
    else if (name == "haversine")
        m.kind = K::Haversine;
    return m;
}

}  // namespace tvn::cluster
