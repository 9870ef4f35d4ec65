#pragma once
// Histogram bins and counts as numpy computes them: the edges of a bin count, of explicit edges or
// of a rule ("auto", "fd", "doane", "scott", "stone", "rice", "sturges", "sqrt"), and the counts
// of one or several data sets. Counting is one parallel pass over the caller's values (no copy):
// each piece of the executor fills its own partial histogram. The quantiles of "fd" and "auto" are
// found by passes of the same kind, so no rule copies the values either.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <QString>

namespace tvn::plot {

// The bins of a histogram: explicit edges, else a rule name, else a count.
struct Bins {
    int count = 10;
    std::vector<double> edges;
    QString rule;

    static Bins ofCount(int n) { return Bins{n, {}, {}}; }
    static Bins ofEdges(std::vector<double> e) { return Bins{0, std::move(e), {}}; }
    static Bins ofRule(QString r) { return Bins{0, {}, std::move(r)}; }
};

using Range = std::optional<std::pair<double, double>>;
using Values = std::span<const double>;

// The rule names numpy knows, in its order.
const QStringList &binRuleNames();

// The smallest and largest value that is not NaN over all data sets (infinities count), in one
// parallel pass; none when every value is NaN or there are none.
Range finiteRange(const std::vector<Values> &data);

// numpy.histogram_bin_edges over the values of all data sets together. ValueError for an unknown
// rule, a count below 1, decreasing edges, a reversed or infinite range, or data whose range is not
// finite; TypeError for a rule together with weights.
std::vector<double> histogramBinEdges(const std::vector<Values> &data, const Bins &bins, const Range &range = {},
                                      bool weighted = false);

// Counts of the values (weighted when `weights` is not empty) in the bins of `edges`: bin i holds
// edges[i] <= x < edges[i+1], the last bin its right edge too; NaN and values outside are left
// out. `uniform` says the edges were made by linspace, which takes numpy's direct index path.
std::vector<double> histogramCounts(Values x, const std::vector<double> &edges, Values weights = {},
                                    bool uniform = false);

// The bin of a value inside [edges.front(), edges.back()] by the rule above: with uniform edges
// numpy's direct index, corrected against the edges for rounding; otherwise a search.
inline std::size_t histogramBin(double v, const std::vector<double> &edges, bool uniform)
{
    const std::size_t nb = edges.size() - 1;
    if (uniform) {
        const double first = edges.front();
        auto i = std::size_t((v - first) / (edges.back() - first) * double(nb));
        if (i == nb)
            --i;
        if (v < edges[i])
            --i;
        else if (v >= edges[i + 1] && i != nb - 1)
            ++i;
        return i;
    }
    const auto it = std::upper_bound(edges.begin(), edges.end(), v);
    return std::min<std::size_t>(std::size_t(it - edges.begin()) - 1, nb - 1);
}

struct Histogram {
    std::vector<double> counts;
    std::vector<double> edges;
};

// numpy.histogram(x, bins, range, weights, density).
Histogram histogram(Values x, const Bins &bins, const Range &range = {}, Values weights = {}, bool density = false);

}  // namespace tvn::plot
