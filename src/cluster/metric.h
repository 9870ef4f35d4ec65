#pragma once
// Distances between two rows for the density methods' `metric` keyword: the names the neighbour
// searches of the estimators take for real-valued rows, each with the same formula.
#include <cstddef>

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
    };
    Kind kind = Kind::Euclidean;
    double p = 2;  // of Minkowski

    // Euclidean distances (a Minkowski metric of power 2 included), which the grid searches take.
    bool euclidean() const { return kind == Kind::Euclidean || (kind == Kind::Minkowski && p == 2); }
    double operator()(const double *a, const double *b, std::size_t d) const;
};

// The metric names taken, aliases included ("l2", "l1", "cityblock", "infinity", "p").
const QStringList &metricNames();
// The metric of one of metricNames(); `p` serves "minkowski" (1: Manhattan, inf: Chebyshev).
Metric metricNamed(const QString &name, double p = 2);

}  // namespace tvn::cluster
