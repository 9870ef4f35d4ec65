/*
 * Finds bin edges and counts the values in each bin, in the manner of numpy's histogram.
 * histogramBinEdges takes given edges as they are, or spaces them evenly over the range or the
 * data's extent, with the number of bins given or derived from a rule's width; histogramCounts
 * then fills the bins. Passes over the data are cut into pieces for parallelFor, each piece writes
 * a partial result to its own slot, and the slots are merged in order afterwards, so no locks are
 * needed.
 */
#include "plot/hist.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

#include <QStringList>

#include "base/errors.h"
#include "base/executor.h"
#include "base/pyrepr.h"

namespace tvn::plot {

namespace {

// Elements per piece of a parallel pass: large enough that a piece's partial histogram costs
// little beside its values.
constexpr std::size_t kGrain = std::size_t(1) << 20;
// Bins of all partial histograms of one counting pass together.
constexpr std::size_t kMaxPartialBins = std::size_t(1) << 24;

// Starts as the neutral element of merging: with no values, min stays above max, which finiteRange
// uses to detect emptiness.
struct Moments {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    double sum = 0;
    std::size_t n = 0;
    bool nan = false;
};

// min, max, sum and count of the values inside [lo, hi] (all values when unbounded), over all sets.
Moments moments(const std::vector<Values> &data, std::optional<std::pair<double, double>> keep)
{
    Moments total;
    for (const Values &x : data) {
        const std::size_t pieces = (x.size() + kGrain - 1) / kGrain;
        std::vector<Moments> part(pieces);
        parallelFor(x.size(), kGrain, [&](std::size_t b, std::size_t e) {
            Moments m;
            for (std::size_t i = b; i < e; ++i) {
                const double v = x[i];
                // Written as a negated conjunction so that NaN, for which both comparisons are
                // false, is dropped too; with bounds, nan is therefore never set.
                if (keep ? !(v >= keep->first && v <= keep->second) : false)
                    continue;
                if (std::isnan(v)) {
                    m.nan = true;
                    continue;
                }
                m.min = std::min(m.min, v);
                m.max = std::max(m.max, v);
                m.sum += v;
                ++m.n;
            }
            // Relies on pieces starting at multiples of kGrain, so that the quotient is a slot no
            // other piece writes.
            part[b / kGrain] = m;
        });
        for (const Moments &m : part) {
            total.min = std::min(total.min, m.min);
            total.max = std::max(total.max, m.max);
            total.sum += m.sum;
            total.n += m.n;
            total.nan = total.nan || m.nan;
        }
    }
    return total;
}

// Sum of f(v) over the kept values of all sets.
template <class F> double sumOf(const std::vector<Values> &data, std::optional<std::pair<double, double>> keep, F f)
{
    double total = 0;
    for (const Values &x : data) {
        const std::size_t pieces = (x.size() + kGrain - 1) / kGrain;
        std::vector<double> part(pieces, 0.0);
        parallelFor(x.size(), kGrain, [&](std::size_t b, std::size_t e) {
            double s = 0;
            for (std::size_t i = b; i < e; ++i) {
                const double v = x[i];
                // NaN is not tested for: without bounds it would reach f, but ruleWidth runs only
                // after outerEdges has refused such data.
                if (keep && !(v >= keep->first && v <= keep->second))
                    continue;
                s += f(v);
            }
            part[b / kGrain] = s;
        });
        for (double s : part)
            total += s;
    }
    return total;
}

// Needs at least one bin. The last edge is stored as stop itself, since rounding could leave it
// just short and drop the largest value from the count.
std::vector<double> linspace(double start, double stop, std::size_t bins)
{
    std::vector<double> e(bins + 1);
    const double step = (stop - start) / double(bins);
    for (std::size_t i = 0; i <= bins; ++i)
        e[i] = double(i) * step + start;
    e[bins] = stop;
    return e;
}

// numpy's linear interpolation between neighbouring order statistics.
double lerp(double a, double b, double t)
{
    // Starts from the nearer end, so t = 1 yields b exactly and t = 0 yields a.
    const double d = b - a;
    return t >= 0.5 ? b - d * (1 - t) : a + d * t;
}

// Doubles as unsigned keys in the same order (NaN never reaches here).
std::uint64_t orderedKey(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    // The bits of non-negative doubles already rise with the value, so setting the top bit only
    // lifts them above the negatives. The bits of negative ones rise with magnitude, so all are
    // inverted: -2 gets a smaller key than -1, and -0.0 comes directly before +0.0.
    return u >> 63 ? ~u : u | (std::uint64_t(1) << 63);
}

// A set top bit marks a key made from a non-negative value, which tells which of orderedKey's two
// steps to undo.
double fromOrderedKey(std::uint64_t k)
{
    const std::uint64_t u = k >> 63 ? k & ~(std::uint64_t(1) << 63) : ~k;
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// The values of the given 0-based ranks among the kept values, exactly and without a copy: eight
// parallel passes, each narrowing every rank to the values that share one more byte of the key.
std::vector<double> orderStatistics(const std::vector<Values> &data, const Range &keep,
                                    const std::vector<std::size_t> &ranks)
{
    // Each rank must be below the number of kept values. prefix holds the key bytes settled so
    // far, and remaining the rank counted among the values that share them.
    const std::size_t nr = ranks.size();
    std::vector<std::uint64_t> prefix(nr, 0);
    std::vector<std::size_t> remaining = ranks;
    for (int pass = 0; pass < 8; ++pass) {
        const int shift = 56 - 8 * pass;
        // Masks the bytes settled by earlier passes. Pass 0 has none and would shift by 64, which
        // is undefined for a 64-bit type.
        const std::uint64_t high = pass == 0 ? 0 : ~std::uint64_t(0) << (64 - 8 * pass);
        std::vector<std::size_t> total(nr * 256, 0);
        for (const Values &x : data) {
            const std::size_t pieces = (x.size() + kGrain - 1) / kGrain;
            std::vector<std::vector<std::size_t>> part(pieces);
            parallelFor(x.size(), kGrain, [&](std::size_t b, std::size_t e) {
                std::vector<std::size_t> c(nr * 256, 0);
                for (std::size_t i = b; i < e; ++i) {
                    const double v = x[i];
                    if (keep ? !(v >= keep->first && v <= keep->second) : std::isnan(v))
                        continue;
                    const std::uint64_t k = orderedKey(v);
                    for (std::size_t r = 0; r < nr; ++r)
                        if ((k & high) == prefix[r])
                            ++c[r * 256 + ((k >> shift) & 255)];
                }
                part[b / kGrain] = std::move(c);
            });
            for (const auto &c : part)
                for (std::size_t i = 0; i < c.size(); ++i)
                    total[i] += c[i];
        }
        for (std::size_t r = 0; r < nr; ++r) {
            std::size_t byte = 0;
            // Skips whole buckets below the rank: with counts 3 and 5 in the first two, rank 6
            // becomes 3 and stops at byte 1. The bound at 255 keeps the walk inside this rank's
            // counters.
            while (byte < 255 && remaining[r] >= total[r * 256 + byte])
                remaining[r] -= total[r * 256 + byte++];
            prefix[r] |= std::uint64_t(byte) << shift;
        }
    }
    std::vector<double> out(nr);
    for (std::size_t r = 0; r < nr; ++r)
        out[r] = fromOrderedKey(prefix[r]);
    return out;
}

QString numpyFloat(double v)
{
    return pyFloatRepr(v);
}

// The outer edges: the range, else the data's; a single value widens by 0.5 on each side.
std::pair<double, double> outerEdges(const Moments &m, const Range &range)
{
    double first, last;
    if (range) {
        std::tie(first, last) = *range;
        if (first > last)
            throw ValueError(QStringLiteral("max must be larger than min in range parameter."));
        if (!std::isfinite(first) || !std::isfinite(last))
            throw ValueError(
                QStringLiteral("supplied range of [%1, %2] is not finite").arg(numpyFloat(first), numpyFloat(last)));
    } else if (m.n == 0 && !m.nan) {
        // No data at all still gets usable edges, 0 to 1; data holding only NaN goes to the error
        // below.
        first = 0;
        last = 1;
    } else {
        if (m.nan || !std::isfinite(m.min) || !std::isfinite(m.max))
            throw ValueError(QStringLiteral("autodetected range of [%1, %2] is not finite")
                                 .arg(m.nan ? QStringLiteral("nan") : numpyFloat(m.min),
                                      m.nan ? QStringLiteral("nan") : numpyFloat(m.max)));
        first = m.min;
        last = m.max;
    }
    // Applies to a given range as well: 3 to 3 becomes 2.5 to 3.5, where linspace would otherwise
    // return equal edges.
    if (first == last) {
        first -= 0.5;
        last += 0.5;
    }
    return {first, last};
}

// Bin width of a rule for the kept values (0: one bin).
double ruleWidth(const QString &rule, const std::vector<Values> &data, const Range &keep, const Moments &m,
                 std::pair<double, double> edges)
{
    // Needs at least one kept value, since m.n - 1 would wrap in fd. The spread below is that of
    // the kept values, not the distance between the edges.
    const double n = double(m.n);
    const double ptp = m.max - m.min;
    auto stdDev = [&] {
        const double mean = m.sum / n;
        return std::sqrt(sumOf(data, keep, [mean](double v) { return (v - mean) * (v - mean); }) / n);
    };
    auto sturges = [&] { return ptp / (std::log2(n) + 1.0); };
    auto fd = [&] {
        // numpy's linear percentiles 75 and 25 from their neighbouring order statistics
        const double last = double(m.n - 1);
        // For 1, 2, 3, 4 the positions are 2.25 and 0.75, the percentiles 3.25 and 1.75, iqr 1.5
        // and the width 3 * 4^(-1/3) = 1.89; over edges 1 to 4 that makes ceil(1.59) = 2 bins.
        const double i75 = 0.75 * last, i25 = 0.25 * last;
        const auto lo75 = std::size_t(std::floor(i75)), lo25 = std::size_t(std::floor(i25));
        const std::size_t top = m.n - 1;
        const std::vector<double> v =
            orderStatistics(data, keep, {lo75, std::min(lo75 + 1, top), lo25, std::min(lo25 + 1, top)});
        const double iqr = lerp(v[0], v[1], i75 - double(lo75)) - lerp(v[2], v[3], i25 - double(lo25));
        return 2.0 * iqr * std::pow(n, -1.0 / 3.0);
    };
    if (rule == "sqrt")
        return ptp / std::sqrt(n);
    if (rule == "sturges")
        return sturges();
    if (rule == "rice")
        return ptp / (2.0 * std::pow(n, 1.0 / 3.0));
    if (rule == "scott")
        return std::pow(24.0 * std::sqrt(std::numbers::pi) / n, 1.0 / 3.0) * stdDev();
    if (rule == "fd")
        return fd();
    if (rule == "auto") {
        const double f = fd();
        // The quartiles coincide when many values are equal, and a width of 0 would mean one bin,
        // so the other rule takes over; otherwise the narrower width wins.
        return f != 0 ? std::min(f, sturges()) : sturges();
    }
    if (rule == "doane") {
        // At n = 2, sg1 is zero and the last line would divide by it; equal values do the same
        // through sigma.
        if (m.n <= 2)
            return 0.0;
        const double sg1 = std::sqrt(6.0 * (n - 2) / ((n + 1.0) * (n + 3)));
        const double sigma = stdDev();
        if (!(sigma > 0))
            return 0.0;
        const double mean = m.sum / n;
        const double g1 = sumOf(data, keep,
                                [&](double v) {
                                    const double t = (v - mean) / sigma;
                                    return t * t * t;
                                }) /
                          n;
        return ptp / (1.0 + std::log2(n) + std::log2(1.0 + std::fabs(g1) / sg1));
    }
    if (rule == "stone") {
        if (m.n <= 1 || ptp == 0)
            return 0.0;
        // The bin count minimising the estimated L2 risk, from 1 to max(100, sqrt(n)).
        const int upper = std::max(100, int(std::sqrt(n)));
        double best = std::numeric_limits<double>::infinity();
        int bestBins = 1;
        // Each candidate costs a full count of the data. For 1, 2, 3, 4, one bin gives pp = 1 and
        // risk (2 - 5) / 3 = -1; two bins hold 2 and 2, so pp = 0.5 and risk -0.5 / 1.5 = -0.33,
        // and one bin stays ahead. Ties keep the smaller count.
        for (int nb = 1; nb <= upper; ++nb) {
            const std::vector<double> e = linspace(edges.first, edges.second, std::size_t(nb));
            std::vector<double> c(std::size_t(nb), 0.0);
            for (const Values &x : data) {
                const std::vector<double> part = histogramCounts(x, e, {}, true);
                for (std::size_t i = 0; i < c.size(); ++i)
                    c[i] += part[i];
            }
            double pp = 0;
            for (double v : c)
                pp += (v / n) * (v / n);
            const double hh = ptp / nb;
            const double risk = (2.0 - (n + 1) * pp) / hh;
            if (risk < best) {
                best = risk;
                bestBins = nb;
            }
        }
        return ptp / bestBins;
    }
    // histogramBinEdges refuses unknown names first, so this catches a name added to binRuleNames
    // without a branch here.
    throw ValueError(QStringLiteral("'%1' is not a valid estimator for `bins`").arg(rule));
}

}  // namespace

Range finiteRange(const std::vector<Values> &data)
{
    const Moments m = moments(data, std::nullopt);
    // Fails when there was nothing but NaN, or nothing at all, as min is then still +infinity and
    // max -infinity.
    if (!(m.min <= m.max))
        return {};
    return std::pair{m.min, m.max};
}

const QStringList &binRuleNames()
{
    static const QStringList names = {"stone", "auto", "doane", "fd", "rice", "scott", "sqrt", "sturges"};
    return names;
}

// The first one set wins: edges, then rule, then count.
std::vector<double> histogramBinEdges(const std::vector<Values> &data, const Bins &bins, const Range &range,
                                      bool weighted)
{
    if (!bins.edges.empty()) {
        // Equal neighbours pass; a NaN edge fails because the comparison is negated.
        for (std::size_t i = 1; i < bins.edges.size(); ++i)
            if (!(bins.edges[i - 1] <= bins.edges[i]))
                throw ValueError(QStringLiteral("`bins` must increase monotonically, when an array"));
        return bins.edges;
    }
    if (!bins.rule.isEmpty()) {
        if (!binRuleNames().contains(bins.rule))
            throw ValueError(QStringLiteral("'%1' is not a valid estimator for `bins`").arg(bins.rule));
        if (weighted)
            throw TypeError(QStringLiteral("Automated estimation of the number of bins is not supported for "
                                           "weighted data"));
        const Moments all = moments(data, std::nullopt);
        const auto edges = outerEdges(all, range);
        // With a range, the rules only see the values inside it.
        const Range keep = range ? Range(edges) : Range();
        const Moments m = keep ? moments(data, keep) : all;
        std::size_t n = 1;
        // The rules divide by n and rank up to n - 1, so with nothing kept the single bin stands.
        if (m.n > 0) {
            const double width = ruleWidth(bins.rule, data, keep, m, edges);
            if (width != 0 && std::isfinite(width))
                n = std::size_t(std::ceil((edges.second - edges.first) / width));
        }
        return linspace(edges.first, edges.second, std::max<std::size_t>(n, 1));
    }
    if (bins.count < 1)
        throw ValueError(QStringLiteral("`bins` must be positive, when an integer"));
    const Moments all = range ? Moments{} : moments(data, std::nullopt);
    const auto edges = outerEdges(all, range);
    return linspace(edges.first, edges.second, std::size_t(bins.count));
}

std::vector<double> histogramCounts(Values x, const std::vector<double> &edges, Values weights, bool uniform)
{
    if (edges.size() < 2)
        throw ValueError(QStringLiteral("a histogram needs at least two bin edges"));
    if (!weights.empty() && weights.size() != x.size())
        throw ValueError(QStringLiteral("weights should have the same shape as a."));
    const std::size_t nb = edges.size() - 1;
    const double first = edges.front(), last = edges.back();
    const bool weighted = !weights.empty();
    auto binOf = [&](double v) { return histogramBin(v, edges, uniform); };
    // partial histograms of many bins take larger pieces, so that all of them stay within a
    // bounded amount of memory however many values there are
    const std::size_t maxPieces = std::max<std::size_t>(1, kMaxPartialBins / nb);
    // With 2^20 bins maxPieces is 16, so 2^26 values go in 16 pieces of 2^22 instead of 64 of
    // 2^20. The slot indices below must divide by this grain, not by kGrain.
    const std::size_t grain = std::max(kGrain, (x.size() + maxPieces - 1) / maxPieces);
    const std::size_t pieces = (x.size() + grain - 1) / grain;
    std::vector<std::vector<double>> weightedParts(weighted ? pieces : 0);
    std::vector<std::vector<std::int64_t>> countParts(weighted ? 0 : pieces);
    parallelFor(x.size(), grain, [&](std::size_t b, std::size_t e) {
        if (weighted) {
            std::vector<double> h(nb, 0.0);
            for (std::size_t i = b; i < e; ++i) {
                const double v = x[i];
                // Values outside the edges and NaN fail here, so binOf gets only values within
                // them; one equal to the last edge passes.
                if (v >= first && v <= last)
                    h[binOf(v)] += weights[i];
            }
            weightedParts[b / grain] = std::move(h);
        } else {
            std::vector<std::int64_t> h(nb, 0);
            for (std::size_t i = b; i < e; ++i) {
                const double v = x[i];
                if (v >= first && v <= last)
                    ++h[binOf(v)];
            }
            countParts[b / grain] = std::move(h);
        }
    });
    std::vector<double> out(nb, 0.0);
    if (weighted) {
        for (const auto &h : weightedParts)
            for (std::size_t i = 0; i < nb; ++i)
                out[i] += h[i];
    } else {
        // Unweighted counts are summed as integers and turned into doubles once, so merging adds
        // no rounding.
        std::vector<std::int64_t> total(nb, 0);
        for (const auto &h : countParts)
            for (std::size_t i = 0; i < nb; ++i)
                total[i] += h[i];
        for (std::size_t i = 0; i < nb; ++i)
            out[i] = double(total[i]);
    }
    return out;
}

Histogram histogram(Values x, const Bins &bins, const Range &range, Values weights, bool density)
{
    if (!weights.empty() && weights.size() != x.size())
        throw ValueError(QStringLiteral("weights should have the same shape as a."));
    Histogram h;
    h.edges = histogramBinEdges({x}, bins, range, !weights.empty());
    // Edges passed by the caller may be uneven, so only those made by linspace are declared
    // uniform.
    h.counts = histogramCounts(x, h.edges, weights, bins.edges.empty());
    // Dividing by width and total makes the bars' areas add up to 1: counts 2 and 2 over edges 1,
    // 2.5, 4 become 2 / 1.5 / 4 = 0.333 each. If nothing was counted, total is 0 and the results
    // are NaN.
    if (density) {
        double total = 0;
        for (double c : h.counts)
            total += c;
        for (std::size_t i = 0; i < h.counts.size(); ++i)
            h.counts[i] = h.counts[i] / (h.edges[i + 1] - h.edges[i]) / total;
    }
    return h;
}

}  // namespace tvn::plot
