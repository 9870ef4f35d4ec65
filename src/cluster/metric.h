#pragma once
// Distances between two rows for the density methods' `metric` keyword: the names the neighbour
// searches of the estimators take, each with the same formula. The boolean ones read a value as
// true where it is not zero, as those searches do.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "cluster/kmeans.h"

namespace tvn::cluster {

struct Metric {
    enum class Kind {
        Euclidean,
        SqEuclidean,
        Manhattan,
        Chebyshev,
        Minkowski,
        Cosine,
        Correlation,
        Canberra,
        BrayCurtis,
        Hamming,
        Haversine,
        SEuclidean,   // each column's squared difference over its variance `scale`
        Mahalanobis,  // over the inverse covariance `scale` (d x d, row-major)
        Jaccard,
        Dice,
        Kulsinski,
        Matching,
        RogersTanimoto,
        RussellRao,
        SokalMichener,
        SokalSneath,
        Yule,
    };
    Kind kind = Kind::Euclidean;
    double p = 2;               // of Minkowski
    std::vector<double> scale;  // of SEuclidean and Mahalanobis

    // Euclidean distances (a Minkowski metric of power 2 included), which the grid searches take.
    bool euclidean() const { return kind == Kind::Euclidean || (kind == Kind::Minkowski && p == 2); }
    // One pair; a sweep over many pairs takes withMetric instead, which picks the kind once.
    double operator()(const double *a, const double *b, std::size_t d) const;
};

namespace metric_detail {

// Counts of the four pairings of two rows read as booleans (true where not zero).
struct Agreement {
    double tt = 0, tf = 0, ft = 0, ff = 0;
    double unequal() const { return tf + ft; }
};

inline Agreement agreement(const double *a, const double *b, std::size_t d)
{
    Agreement c;
    for (std::size_t k = 0; k < d; ++k) {
        const bool x = a[k] != 0, y = b[k] != 0;
        (x ? (y ? c.tt : c.tf) : (y ? c.ft : c.ff)) += 1;
    }
    return c;
}

}  // namespace metric_detail

// The distance of one kind, inline so a loop over pairs holds no call and no switch per pair.
template <Metric::Kind K> struct MetricOf {
    const Metric &m;
    double operator()(const double *a, const double *b, std::size_t d) const
    {
        using Kind = Metric::Kind;
        using namespace metric_detail;
        double s = 0;
        const double n = double(d);
        if constexpr (K == Kind::Euclidean) {
            return std::sqrt(squaredDistance(a, b, d));
        } else if constexpr (K == Kind::SqEuclidean) {
            return squaredDistance(a, b, d);
        } else if constexpr (K == Kind::Manhattan) {
            for (std::size_t k = 0; k < d; ++k)
                s += std::abs(a[k] - b[k]);
            return s;
        } else if constexpr (K == Kind::Chebyshev) {
            for (std::size_t k = 0; k < d; ++k)
                s = std::max(s, std::abs(a[k] - b[k]));
            return s;
        } else if constexpr (K == Kind::Minkowski) {
            if (m.p == 2)
                return std::sqrt(squaredDistance(a, b, d));
            for (std::size_t k = 0; k < d; ++k)
                s += std::pow(std::abs(a[k] - b[k]), m.p);
            return std::pow(s, 1 / m.p);
        } else if constexpr (K == Kind::Cosine || K == Kind::Correlation) {
            double ma = 0, mb = 0;
            if constexpr (K == Kind::Correlation) {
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
        } else if constexpr (K == Kind::Canberra) {
            for (std::size_t k = 0; k < d; ++k) {
                const double den = std::abs(a[k]) + std::abs(b[k]);
                if (den > 0)
                    s += std::abs(a[k] - b[k]) / den;
            }
            return s;
        } else if constexpr (K == Kind::BrayCurtis) {
            double den = 0;
            for (std::size_t k = 0; k < d; ++k) {
                s += std::abs(a[k] - b[k]);
                den += std::abs(a[k] + b[k]);
            }
            return den > 0 ? s / den : 0.0;
        } else if constexpr (K == Kind::Hamming) {
            for (std::size_t k = 0; k < d; ++k)
                s += a[k] != b[k];
            return s / double(d);
        } else if constexpr (K == Kind::Haversine) {
            // rows of (latitude, longitude) in radians
            const double dlat = std::sin(0.5 * (b[0] - a[0])), dlon = std::sin(0.5 * (b[1] - a[1]));
            return 2 * std::asin(std::sqrt(dlat * dlat + std::cos(a[0]) * std::cos(b[0]) * dlon * dlon));
        } else if constexpr (K == Kind::SEuclidean) {
            for (std::size_t k = 0; k < d; ++k)
                s += (a[k] - b[k]) * (a[k] - b[k]) / m.scale[k];
            return std::sqrt(s);
        } else if constexpr (K == Kind::Mahalanobis) {
            for (std::size_t i = 0; i < d; ++i) {
                double row = 0;
                for (std::size_t j = 0; j < d; ++j)
                    row += m.scale[i * d + j] * (a[j] - b[j]);
                s += (a[i] - b[i]) * row;
            }
            return std::sqrt(s);
        } else if constexpr (K == Kind::Jaccard) {
            const Agreement c = agreement(a, b, d);
            const double either = c.tt + c.unequal();
            return either > 0 ? c.unequal() / either : 0.0;
        } else if constexpr (K == Kind::Dice) {
            const Agreement c = agreement(a, b, d);
            return c.unequal() / (2 * c.tt + c.unequal());
        } else if constexpr (K == Kind::Kulsinski) {
            const Agreement c = agreement(a, b, d);
            return (c.unequal() - c.tt + n) / (c.unequal() + n);
        } else if constexpr (K == Kind::Matching) {
            return agreement(a, b, d).unequal() / n;
        } else if constexpr (K == Kind::RogersTanimoto || K == Kind::SokalMichener) {
            const Agreement c = agreement(a, b, d);
            return 2 * c.unequal() / (n + c.unequal());
        } else if constexpr (K == Kind::RussellRao) {
            return (n - agreement(a, b, d).tt) / n;
        } else if constexpr (K == Kind::SokalSneath) {
            const Agreement c = agreement(a, b, d);
            return c.unequal() / (0.5 * c.tt + c.unequal());
        } else {
            static_assert(K == Kind::Yule);
            const Agreement c = agreement(a, b, d);
            const double half = c.tf * c.ft;
            return half == 0 ? 0.0 : 2 * half / (c.tt * c.ff + half);
        }
    }
};

// f(distance) with the distance of m's kind (a MetricOf), so f's loop is compiled once per kind.
template <class F> decltype(auto) withMetric(const Metric &m, F &&f)
{
    using K = Metric::Kind;
    switch (m.kind) {
    case K::Euclidean:
        return f(MetricOf<K::Euclidean>{m});
    case K::SqEuclidean:
        return f(MetricOf<K::SqEuclidean>{m});
    case K::Manhattan:
        return f(MetricOf<K::Manhattan>{m});
    case K::Chebyshev:
        return f(MetricOf<K::Chebyshev>{m});
    case K::Minkowski:
        return f(MetricOf<K::Minkowski>{m});
    case K::Cosine:
        return f(MetricOf<K::Cosine>{m});
    case K::Correlation:
        return f(MetricOf<K::Correlation>{m});
    case K::Canberra:
        return f(MetricOf<K::Canberra>{m});
    case K::BrayCurtis:
        return f(MetricOf<K::BrayCurtis>{m});
    case K::Hamming:
        return f(MetricOf<K::Hamming>{m});
    case K::Haversine:
        return f(MetricOf<K::Haversine>{m});
    case K::SEuclidean:
        return f(MetricOf<K::SEuclidean>{m});
    case K::Mahalanobis:
        return f(MetricOf<K::Mahalanobis>{m});
    case K::Jaccard:
        return f(MetricOf<K::Jaccard>{m});
    case K::Dice:
        return f(MetricOf<K::Dice>{m});
    case K::Kulsinski:
        return f(MetricOf<K::Kulsinski>{m});
    case K::Matching:
        return f(MetricOf<K::Matching>{m});
    case K::RogersTanimoto:
        return f(MetricOf<K::RogersTanimoto>{m});
    case K::RussellRao:
        return f(MetricOf<K::RussellRao>{m});
    case K::SokalMichener:
        return f(MetricOf<K::SokalMichener>{m});
    case K::SokalSneath:
        return f(MetricOf<K::SokalSneath>{m});
    case K::Yule:
        break;
    }
    return f(MetricOf<K::Yule>{m});
}

// The Euclidean distance of rows of D values, D known when compiling; the same sums as MetricOf's.
template <std::size_t D> struct EuclideanOf {
    double operator()(const double *a, const double *b, std::size_t) const
    {
        return std::sqrt(squaredDistance(a, b, D));
    }
};

// withMetric, with the Euclidean distance of points in the plane (d = 2) unrolled.
template <class F> decltype(auto) withMetric(const Metric &m, std::size_t d, F &&f)
{
    if (m.euclidean() && d == 2)
        return f(EuclideanOf<2>{});
    return withMetric(m, std::forward<F>(f));
}

// The metric names taken, aliases included ("l2", "l1", "cityblock", "infinity", "p",
// "nan_euclidean", which is Euclidean on rows without missing values).
const QStringList &metricNames();
// The metric of one of metricNames(); `p` serves "minkowski" (1: Manhattan, inf: Chebyshev).
// "seuclidean" and "mahalanobis" need their `scale` set before use.
Metric metricNamed(const QString &name, double p = 2);

}  // namespace tvn::cluster
