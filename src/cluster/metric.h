#pragma once
// Distances between two rows for the density methods' `metric` keyword: the names the neighbour
// searches of the estimators take, each with the same formula. The boolean ones read a value as
// true where it is not zero, as those searches do.
#include <cstddef>
#include <vector>

#include <QString>
#include <QStringList>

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
    double operator()(const double *a, const double *b, std::size_t d) const;
};

// The metric names taken, aliases included ("l2", "l1", "cityblock", "infinity", "p",
// "nan_euclidean", which is Euclidean on rows without missing values).
const QStringList &metricNames();
// The metric of one of metricNames(); `p` serves "minkowski" (1: Manhattan, inf: Chebyshev).
// "seuclidean" and "mahalanobis" need their `scale` set before use.
Metric metricNamed(const QString &name, double p = 2);

}  // namespace tvn::cluster
