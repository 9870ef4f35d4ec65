/*
 * Turns the text names of distances into Metric values and evaluates a single pair of rows with
 * one. A name goes through metricNamed, which settles the kind and, for Minkowski, the power; the
 * resulting Metric then selects its formula through withMetric. The names listed for callers and
 * the names recognised here are kept in separate places, so a new alias has to be added to both.
 */
#include "cluster/metric.h"

#include <cmath>
#include <utility>

namespace tvn::cluster {

double Metric::operator()(const double *a, const double *b, std::size_t d) const
{
    // The kind is looked up again on every call, and the lambda is instantiated once per MetricOf
    // type.
    return withMetric(*this, [&](auto distance) { return distance(a, b, d); });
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
    // These names have no aliases, so a table serves. Two of them return with an empty scale,
    // which the caller fills before measuring anything.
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
        // Powers with a simpler formula become that kind: p = 1 gives Manhattan, p = 2 Euclidean,
        // p = 3 stays Minkowski. Infinity has to be diverted, because a sum of infinite powers
        // cannot yield the largest difference.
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
    // A name matched by neither the table nor the chain comes back as the default Euclidean
    // metric, without an error.
    return m;
}

}  // namespace tvn::cluster
