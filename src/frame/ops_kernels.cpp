/*
 * Numeric kernels for frame columns: stable sort orders, ranks and pair correlations, a
 * straight-line fit with its HTML summary, coding of values into group numbers, and reductions per
 * group. Sorting works on row positions, so several sort keys are applied by refining one
 * permutation repeatedly. Grouping takes two steps: a factorize function gives each row a code,
 * with -1 for missing, and combineCodes can merge several keys; the group reductions then index
 * their accumulators by code. Long columns may be split over threads, in ways that keep codes,
 * tallies and group results equal to those of one pass in row order.
 */
#include "frame/ops_kernels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <QHash>

#include "base/errors.h"

namespace tvn::frame {

namespace {

// LSD radix sort of (key, position) pairs on 11-bit digits: stable, and digits that every key
// shares are skipped, so narrow ranges cost few passes.
void radixSort(std::vector<std::uint64_t> &keys, std::vector<std::int64_t> &pos)
{
    const std::size_t n = keys.size();
    if (n < 2)
        return;
    if (n < 2048) {  // small inputs: a comparison sort is quicker than six histograms
        // Sorting indices instead of the keys themselves lets both arrays follow the same order
        // afterwards.
        std::vector<std::size_t> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        std::vector<std::uint64_t> k2(n);
        std::vector<std::int64_t> p2(n);
        for (std::size_t i = 0; i < n; ++i) {
            k2[i] = keys[order[i]];
            p2[i] = pos[order[i]];
        }
        keys.swap(k2);
        pos.swap(p2);
        return;
    }
    // Six digits of 11 bits cover 66 bits, so the whole 64-bit key is used and the top digit holds
    // only 9 bits of it.
    constexpr int kBits = 11, kPasses = 6;
    constexpr std::size_t kBuckets = 1u << kBits;
    std::vector<std::array<std::size_t, kBuckets>> hist(kPasses);
    for (auto &h : hist)
        h.fill(0);
    // All six histograms are counted in one go. That works because a pass only reorders the keys,
    // which leaves the number of times each digit value occurs unchanged.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t k = keys[i];
        for (int p = 0; p < kPasses; ++p)
            ++hist[p][(k >> (p * kBits)) & (kBuckets - 1)];
    }
    std::vector<std::uint64_t> k2 = bigVector<std::uint64_t>(n);
    std::vector<std::int64_t> p2 = bigVector<std::int64_t>(n);
    for (int p = 0; p < kPasses; ++p) {
        auto &h = hist[p];
        // Any key would do for this test: if one bucket holds all n keys, keys[0] is in it. The
        // pass would then move nothing, so it is skipped.
        const std::uint64_t first = (keys[0] >> (p * kBits)) & (kBuckets - 1);
        if (h[first] == n)
            continue;
        std::size_t sum = 0;
        // Turns the counts into start positions: 3, 0, 2 becomes 0, 3, 3.
        for (auto &c : h) {
            const std::size_t t = c;
            c = sum;
            sum += t;
        }
        const int shift = p * kBits;
        // Going through the rows in order and taking the next place in each bucket keeps equal
        // digits in their earlier order, on which the later passes rely.
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t dst = h[(keys[i] >> shift) & (kBuckets - 1)]++;
            k2[dst] = keys[i];
            p2[dst] = pos[i];
        }
        keys.swap(k2);
        pos.swap(p2);
    }
}

// Maps a double to an unsigned integer that sorts the same way. Setting the sign bit lifts
// positive numbers above negative ones; inverting negative numbers reverses them, since their raw
// bits grow with magnitude. The keys of -2.0, -1.0, 0.0 and 1.0 therefore rise in that order, with
// 0.0 at 0x8000000000000000. NaN has to be taken out beforehand, as sortFloatRows does.
inline std::uint64_t floatKey(double d)
{
    const std::uint64_t b = std::bit_cast<std::uint64_t>(d == 0.0 ? 0.0 : d);  // -0.0 sorts as 0.0
    return (b >> 63) ? ~b : (b | 0x8000000000000000ull);
}

// Orders `positions` (rows whose values are in `vals` at the same places) stably; NaN last.
std::vector<std::int64_t> sortFloatRows(std::span<const double> vals, const std::vector<std::int64_t> &positions,
                                        bool asc)
{
    const std::size_t n = vals.size();
    std::vector<std::uint64_t> keys;
    // Reserved but not sized, so the advice on huge pages comes before push_back first writes to
    // the memory.
    keys.reserve(n);
    adviseHugePages(keys.data(), n * sizeof(std::uint64_t));
    std::vector<std::int64_t> pos;
    pos.reserve(n);
    adviseHugePages(pos.data(), n * sizeof(std::int64_t));
    std::vector<std::int64_t> missing;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = vals[i];
        if (std::isnan(d)) {
            // Missing rows get no key and are appended after the sort, which puts them last in
            // both directions and in the order they were given.
            missing.push_back(positions[i]);
            continue;
        }
        const std::uint64_t k = floatKey(d);
        // Inverting the key reverses the order but leaves ties alone, so equal values keep their
        // given order when descending too. Reversing the finished list would turn the ties around.
        keys.push_back(asc ? k : ~k);
        pos.push_back(positions[i]);
    }
    radixSort(keys, pos);
    pos.insert(pos.end(), missing.begin(), missing.end());
    return pos;
}

// Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7fffffffffffffff and
// 0 becomes 0x8000000000000000.
std::vector<std::int64_t> sortIntRows(std::span<const std::int64_t> vals, std::vector<std::int64_t> positions, bool asc)
{
    std::vector<std::uint64_t> keys(vals.size());
    for (std::size_t i = 0; i < vals.size(); ++i) {
        const std::uint64_t k = std::uint64_t(vals[i]) ^ 0x8000000000000000ull;
        keys[i] = asc ? k : ~k;
    }
    radixSort(keys, positions);
    return positions;
}

// Sorts indices and then maps them through positions. A null text comes after the other texts in
// both directions, and two nulls compare as equal, so they keep their order.
std::vector<std::int64_t> sortTextRows(std::span<const QString> vals, std::vector<std::int64_t> positions, bool asc)
{
    std::vector<std::size_t> order(vals.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const bool na = vals[a].isNull(), nb = vals[b].isNull();
        if (na || nb)
            return !na && nb;
        const int c = QString::compare(vals[a], vals[b]);
        return asc ? c < 0 : c > 0;
    });
    std::vector<std::int64_t> out(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        out[i] = positions[order[i]];
    return out;
}

std::vector<std::int64_t> iota(std::size_t n)
{
    std::vector<std::int64_t> v = bigVector<std::int64_t>(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// Lists the values in the order of perm: out[i] belongs to row perm[i]. Each entry of perm must be
// a valid index into values.
template <class T> std::vector<T> gather(std::span<const T> values, const std::vector<std::int64_t> &perm)
{
    std::vector<T> out = bigVector<T>(perm.size());
    for (std::size_t i = 0; i < perm.size(); ++i)
        out[i] = values[std::size_t(perm[i])];
    return out;
}

// The rows where both hold a number.
void complete(std::span<const double> x, std::span<const double> y, std::vector<double> &cx, std::vector<double> &cy)
{
    const std::size_t n = std::min(x.size(), y.size());
    cx.clear();
    cy.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(x[i]) || std::isnan(y[i]))
            continue;
        cx.push_back(x[i]);
        cy.push_back(y[i]);
    }
}

// Pearson correlation of two equally long lists without NaN. The first pass finds the means, the
// second sums the products of the deviations; a division by the number of rows would cancel out
// and is left out. A constant side makes div 0 and gives NaN, and so does a single row.
double pearsonComplete(const std::vector<double> &x, const std::vector<double> &y)
{
    const std::size_t m = x.size();
    if (m < 1)
        return NAN;
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < m; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= double(m);
    my /= double(m);
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const double dx = x[i] - mx, dy = y[i] - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    const double div = std::sqrt(sxx * syy);
    return div != 0 ? sxy / div : NAN;
}

}  // namespace

std::vector<std::int64_t> argsortFloat(std::span<const double> values, bool ascending)
{
    return sortFloatRows(values, iota(values.size()), ascending);
}

std::vector<std::int64_t> argsortInt(std::span<const std::int64_t> values, bool ascending)
{
    return sortIntRows(values, iota(values.size()), ascending);
}

std::vector<std::int64_t> argsortText(std::span<const QString> values, bool ascending)
{
    return sortTextRows(values, iota(values.size()), ascending);
}

// Reorders perm by these values and keeps the earlier order among equal ones. For several sort
// keys, start with the argsort of the least important key and refine by the more important ones in
// turn. With perm 1, 0, 2 and the values 5, 5, 1 for rows 0 to 2, perm becomes 2, 1, 0: rows 1 and
// 0 tie and stay in that order.
void stableRefineFloat(std::vector<std::int64_t> &perm, std::span<const double> values, bool ascending)
{
    const std::vector<double> g = gather(values, perm);
    perm = sortFloatRows(g, perm, ascending);
}

void stableRefineInt(std::vector<std::int64_t> &perm, std::span<const std::int64_t> values, bool ascending)
{
    const std::vector<std::int64_t> g = gather(values, perm);
    perm = sortIntRows(g, perm, ascending);
}

void stableRefineText(std::vector<std::int64_t> &perm, std::span<const QString> values, bool ascending)
{
    const std::vector<QString> g = gather(values, perm);
    perm = sortTextRows(g, perm, ascending);
}

// Gives ranks from 1, where equal values share the mean of the places they fill: 10, 20, 20, 30
// gives 1, 2.5, 2.5, 4. The input must be free of NaN, which would break the ordering the sort
// relies on; pairSpearman drops such rows first.
std::vector<double> averageRanks(std::span<const double> values)
{
    const std::size_t n = values.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> ranks(n);
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i + 1;
        while (j < n && values[order[j]] == values[order[i]])
            ++j;
        // The run fills the places i + 1 to j, counted from 1, and their mean is half the sum of
        // the two ends. For the two 20s i is 1 and j is 3, so r is 2.5.
        const double r = (double(i + 1) + double(j)) / 2.0;
        for (std::size_t k = i; k < j; ++k)
            ranks[order[k]] = r;
        i = j;
    }
    return ranks;
}

// Sample covariance, divided by m - 1, over the rows where both sides have a number. The means
// come from those rows alone, so a column can have a different mean with another partner.
double pairCovariance(std::span<const double> x, std::span<const double> y)
{
    std::vector<double> cx, cy;
    complete(x, y, cx, cy);
    const std::size_t m = cx.size();
    if (m < 2)
        return NAN;
    double mx = std::accumulate(cx.begin(), cx.end(), 0.0) / double(m);
    double my = std::accumulate(cy.begin(), cy.end(), 0.0) / double(m);
    double s = 0;
    for (std::size_t i = 0; i < m; ++i)
        s += (cx[i] - mx) * (cy[i] - my);
    return s / double(m - 1);
}

double pairPearson(std::span<const double> x, std::span<const double> y)
{
    std::vector<double> cx, cy;
    complete(x, y, cx, cy);
    return pearsonComplete(cx, cy);
}

// Pearson correlation of the ranks. Incomplete rows are dropped before ranking, since ranks taken
// on the full columns would count values whose partner is missing.
double pairSpearman(std::span<const double> x, std::span<const double> y)
{
    std::vector<double> cx, cy;
    complete(x, y, cx, cy);
    if (cx.empty())
        return NAN;
    return pearsonComplete(averageRanks(cx), averageRanks(cy));
}

namespace {

// Inversions of v (sorted stably in place), counted while merge-sorting.
std::int64_t countSwaps(std::vector<double> &v)
{
    const std::size_t n = v.size();
    std::vector<double> buf(n);
    std::int64_t swaps = 0;
    // Merges sorted blocks from the bottom up, doubling their width each round. For 3, 1, 2 the
    // first round moves 1 ahead of 3 and the second moves 2 ahead of 3, which makes 2 inversions.
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                if (v[j] < v[i]) {
                    buf[k++] = v[j++];
                    // v[j] overtakes each element still waiting on the left, so it accounts for
                    // mid - i inversions at once. The strict comparison takes the left element on
                    // a tie, so equal values add none.
                    swaps += std::int64_t(mid - i);
                } else {
                    buf[k++] = v[i++];
                }
            }
            while (i < mid)
                buf[k++] = v[i++];
            while (j < hi)
                buf[k++] = v[j++];
        }
        // Each round fills the whole of buf, with a lone last block copied as it is, so swapping
        // the two vectors is enough and v ends up holding the sorted result.
        v.swap(buf);
    }
    return swaps;
}

// Pairs tied within runs of equal values of a sorted sequence.
template <class Eq> std::int64_t tiedPairs(std::size_t n, Eq equal)
{
    std::int64_t ties = 0, run = 1;
    // i runs up to n itself so that the last run is closed as well. A run of 3 equal values adds 3
    // pairs, a run of 1 adds none.
    for (std::size_t i = 1; i <= n; ++i) {
        if (i < n && equal(i - 1, i)) {
            ++run;
            continue;
        }
        ties += run * (run - 1) / 2;
        run = 1;
    }
    return ties;
}

}  // namespace

double pairKendall(std::span<const double> x, std::span<const double> y)
{
    std::vector<double> cx, cy;
    complete(x, y, cx, cy);
    const std::size_t m = cx.size();
    if (m < 2)
        return NAN;
    // Knight's O(n log n) tau-b: sort by (x, y), count ties, then count the swaps that sorting
    // by y needs.
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), 0);
    // Ties in x are ordered by y, so pairs tied in x are already in order and add no swaps later.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return cx[a] < cx[b] || (cx[a] == cx[b] && cy[a] < cy[b]); });
    std::vector<double> xs(m), ys(m);
    for (std::size_t k = 0; k < m; ++k) {
        xs[k] = cx[order[k]];
        ys[k] = cy[order[k]];
    }
    const std::int64_t n1 = tiedPairs(m, [&](std::size_t a, std::size_t b) { return xs[a] == xs[b]; });
    // Has to be counted while ys still lines up with xs, because countSwaps reorders ys alone.
    const std::int64_t n3 =
        tiedPairs(m, [&](std::size_t a, std::size_t b) { return xs[a] == xs[b] && ys[a] == ys[b]; });
    const std::int64_t swaps = countSwaps(ys);
    // countSwaps has left ys sorted, so equal y values are now neighbours, as tiedPairs needs.
    const std::int64_t n2 = tiedPairs(m, [&](std::size_t a, std::size_t b) { return ys[a] == ys[b]; });
    // The product is formed in doubles, so a large m cannot overflow an integer.
    const double n0 = double(m) * double(m - 1) / 2.0;
    // Concordant minus discordant pairs. Pairs tied on both sides are taken off twice, in n1 and
    // in n2, so n3 adds them back once; each swap is a discordant pair that n0 counted as a
    // positive one, hence the factor 2. For x = 1, 2, 3 and y = 1, 3, 2 this is 3 - 0 - 0 + 0 - 2
    // = 1, and the result is 1 / 3.
    const double s = n0 - double(n1) - double(n2) + double(n3) - 2.0 * double(swaps);
    const double denom = std::sqrt((n0 - double(n1)) * (n0 - double(n2)));
    // A constant side ties all pairs, which makes denom 0 and the result NaN.
    return denom > 0 ? s / denom : NAN;
}

// Least-squares line through the rows where x and y both hold a number. The other rows are left
// out of the sums and get NaN in fitted, obsLower and obsUpper, which keep one entry per row.
// alpha is the two-sided error level, so 0.05 gives 95 percent bounds. Throws ValueError for fewer
// than 2 complete rows or when x does not vary.
LineFit fitLine(std::span<const double> x, std::span<const double> y, double alpha)
{
    // Every sum runs over the rows in order, as one chain (its bits are the fit's); the values per
    // row are made on every core into columns that are handed on as they are.
    const std::size_t rows = std::min(x.size(), y.size());
    auto complete = [&](std::size_t i) { return !std::isnan(x[i]) && !std::isnan(y[i]); };
    LineFit f;
    double sx = 0, sy = 0;
    std::int64_t n = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        if (!complete(i))
            continue;
        sx += x[i];
        sy += y[i];
        ++n;
    }
    if (n < 2)
        throw ValueError(QStringLiteral("a straight-line fit needs at least 2 rows with numbers, not %1").arg(n));
    const double mx = sx / double(n), my = sy / double(n);
    double sxx = 0, sxy = 0, syy = 0;
    // A second pass, since the deviations need the final means. Summing deviations instead of raw
    // products loses fewer digits when the values lie far from 0.
    for (std::size_t i = 0; i < rows; ++i) {
        if (!complete(i))
            continue;
        const double dx = x[i] - mx, dy = y[i] - my;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
    }
    // The negated test also refuses a NaN sxx, which an infinite x produces.
    if (!(sxx > 0))
        throw ValueError(QStringLiteral("the x values of a straight-line fit must not all be equal"));
    f.nobs = n;
    f.slope = sxy / sxx;
    f.intercept = my - f.slope * mx;
    // Two coefficients are estimated from the rows, so n - 2 degrees of freedom remain.
    const double df = double(n - 2);
    f.fitted = uninitialisedCells<double>(rows);
    f.obsLower = uninitialisedCells<double>(rows);
    f.obsUpper = uninitialisedCells<double>(rows);
    double *fitted = f.fitted.data();
    parallelChunks(rows, [&](unsigned, std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            fitted[i] = complete(i) ? f.intercept + f.slope * x[i] : NAN;
    });
    // the residuals in row order: their squares, their sum and the squared steps between them
    double ssr = 0, residualSum = 0, dw = 0, previous = 0;
    bool first = true;
    for (std::size_t i = 0; i < rows; ++i) {
        if (!complete(i))
            continue;
        const double e = y[i] - fitted[i];
        ssr += e * e;
        residualSum += e;
        // The first complete row has no residual before it. Rows left out are jumped over, so a
        // step can join two rows that are not neighbours.
        if (!first)
            dw += (e - previous) * (e - previous);
        previous = e;
        first = false;
    }
    // Two rows leave no degree of freedom: the line goes through both, its spread is unknown, so
    // the bounds and the tests on the coefficients are missing while the fit itself stands.
    const bool spread = df > 0;
    f.sigma2 = spread ? ssr / df : INFINITY;
    // The distribution cannot be built with 0 degrees of freedom. The 1.0 only lets it be
    // constructed, since q and pval do not consult it when spread is false.
    const boost::math::students_t tdist(spread ? df : 1.0);
    // The bounds are two-sided, so half of alpha lies above: 0.05 asks for the 0.975 quantile.
    const double q = spread ? boost::math::quantile(tdist, 1.0 - alpha / 2.0) : NAN;
    double *lower = f.obsLower.data(), *upper = f.obsUpper.data();
    parallelChunks(rows, [&](unsigned, std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            if (std::isnan(fitted[i])) {
                lower[i] = upper[i] = NAN;
                continue;
            }
            const double dx = x[i] - mx;
            // Spread of a single new observation, not of the line itself: the 1.0 is the
            // observation's own scatter, 1 / n the uncertainty of the mean, and the last term
            // grows with the distance from mx. The bounds are therefore narrowest at the mean of
            // x.
            const double s = std::sqrt(f.sigma2 * (1.0 + 1.0 / double(n) + dx * dx / sxx));
            lower[i] = fitted[i] - q * s;
            upper[i] = fitted[i] + q * s;
        }
    });
    f.seSlope = std::sqrt(f.sigma2 / sxx);
    f.seIntercept = std::sqrt(f.sigma2 * (1.0 / double(n) + mx * mx / sxx));
    auto pval = [&](double t) {
        if (!spread)
            return double(NAN);
        // Counts both tails, through the complement because 1 - cdf would lose small probabilities
        // to rounding. An infinite t, as from a nonzero slope whose standard error is 0, gives 0.
        return std::isfinite(t) ? 2.0 * boost::math::cdf(boost::math::complement(tdist, std::fabs(t))) : 0.0;
    };
    f.tSlope = f.slope / f.seSlope;
    f.tIntercept = f.intercept / f.seIntercept;
    f.pSlope = pval(f.tSlope);
    f.pIntercept = pval(f.tIntercept);
    f.ciSlope[0] = f.slope - q * f.seSlope;
    f.ciSlope[1] = f.slope + q * f.seSlope;
    f.ciIntercept[0] = f.intercept - q * f.seIntercept;
    f.ciIntercept[1] = f.intercept + q * f.seIntercept;
    // The share of the variation in y that the line explains; a constant y leaves nothing to
    // explain, hence NaN.
    f.rsquared = syy > 0 ? 1.0 - ssr / syy : NAN;
    f.rsquaredAdj = spread ? 1.0 - (1.0 - f.rsquared) * double(n - 1) / df : NAN;
    f.fvalue = spread ? (syy - ssr) / f.sigma2 : NAN;
    // One slope is tested, so the distribution has 1 and df degrees of freedom. The condition
    // keeps NaN, as left by two rows, and infinity, as left by an exact fit, out of the
    // distribution call and gives NaN for them.
    f.fPvalue = std::isfinite(f.fvalue) && f.fvalue >= 0
                    ? boost::math::cdf(boost::math::complement(boost::math::fisher_f(1.0, df), f.fvalue))
                    : NAN;
    const double nn = double(n);
    // Gaussian log-likelihood taken at the variance ssr / n, which maximises it, and not at
    // sigma2, which divides by n - 2.
    f.logLikelihood = -nn / 2.0 * (std::log(2.0 * M_PI) + std::log(ssr / nn) + 1.0);
    // Both criteria charge for two parameters, the intercept and the slope: 2 * 2 here and 2 *
    // log(n) in the next line.
    f.aic = -2.0 * f.logLikelihood + 4.0;
    f.bic = -2.0 * f.logLikelihood + 2.0 * std::log(nn);
    f.durbinWatson = ssr > 0 ? dw / ssr : NAN;
    // Central moments of the residuals, divided by n. In exact arithmetic their mean would be 0;
    // subtracting rm takes out what rounding leaves.
    double m2 = 0, m3 = 0, m4 = 0;
    const double rm = residualSum / nn;
    for (std::size_t i = 0; i < rows; ++i) {
        if (!complete(i))
            continue;
        const double d = (y[i] - fitted[i]) - rm;
        m2 += d * d;
        m3 += d * d * d;
        m4 += d * d * d * d;
    }
    m2 /= nn;
    m3 /= nn;
    m4 /= nn;
    f.skew = m2 > 0 ? m3 / std::pow(m2, 1.5) : NAN;
    // Plain kurtosis, not the excess: a normal distribution has 3, which is why the next line
    // subtracts 3.
    f.kurtosis = m2 > 0 ? m4 / (m2 * m2) : NAN;
    f.jarqueBera = nn / 6.0 * (f.skew * f.skew + (f.kurtosis - 3.0) * (f.kurtosis - 3.0) / 4.0);
    // Upper tail of the chi-squared distribution with 2 degrees of freedom, which has this closed
    // form.
    f.jarqueBeraP = std::exp(-f.jarqueBera / 2.0);
    return f;
}

// Writes three tables one after another: the model summary, the coefficients and the residual
// tests. The names from the caller are HTML-escaped, while fixed labels are inserted as written,
// so a new label containing < or & has to be given as an entity.
QString lineFitHtml(const LineFit &f, const QString &yName, const QString &xName)
{
    auto num = [](double v, int prec = 4) {
        if (std::isnan(v))
            return QStringLiteral("nan");
        return QString::number(v, 'g', prec);
    };
    auto fix = [](double v, int prec) { return std::isnan(v) ? QStringLiteral("nan") : QString::number(v, 'f', prec); };
    auto esc = [](const QString &s) { return s.toHtmlEscaped(); };
    QString h;
    h += "<table class=\"simpletable\">\n<caption>OLS Regression Results</caption>\n";
    auto row = [&](const QString &a, const QString &b, const QString &c, const QString &d) {
        // Passing all four texts to one arg call fills the places in a single step, so a %2 inside
        // a column name is not taken for a placeholder.
        h += QStringLiteral("<tr>\n  <th>%1</th> <td>%2</td> <th>%3</th> <td>%4</td>\n</tr>\n").arg(a, b, c, d);
    };
    row("Dep. Variable:", esc(yName), "R-squared:", fix(f.rsquared, 3));
    row("Model:", "OLS", "Adj. R-squared:", fix(f.rsquaredAdj, 3));
    row("Method:", "Least Squares", "F-statistic:", num(f.fvalue));
    row("No. Observations:", QString::number(f.nobs), "Prob (F-statistic):", num(f.fPvalue, 3));
    row("Df Residuals:", QString::number(f.nobs - 2), "Log-Likelihood:", num(f.logLikelihood, 5));
    row("Df Model:", "1", "AIC:", num(f.aic, 4));
    row("Covariance Type:", "nonrobust", "BIC:", num(f.bic, 4));
    h += "</table>\n<table class=\"simpletable\">\n<tr>\n  <td></td> <th>coef</th> <th>std err</th> "
         "<th>t</th> <th>P&gt;|t|</th> <th>[0.025</th> <th>0.975]</th>\n</tr>\n";
    auto coef = [&](const QString &name, double c, double se, double t, double p, const double *ci) {
        h += QStringLiteral("<tr>\n  <th>%1</th> <td>%2</td> <td>%3</td> <td>%4</td> <td>%5</td> <td>%6</td> "
                            "<td>%7</td>\n</tr>\n")
                 .arg(esc(name), num(c), num(se), fix(t, 3), fix(p, 3), num(ci[0]), num(ci[1]));
    };
    coef("const", f.intercept, f.seIntercept, f.tIntercept, f.pIntercept, f.ciIntercept);
    coef(xName, f.slope, f.seSlope, f.tSlope, f.pSlope, f.ciSlope);
    h += "</table>\n<table class=\"simpletable\">\n";
    row("Durbin-Watson:", fix(f.durbinWatson, 3), "Jarque-Bera (JB):", fix(f.jarqueBera, 3));
    row("Skew:", fix(f.skew, 3), "Prob(JB):", num(f.jarqueBeraP, 3));
    row("Kurtosis:", fix(f.kurtosis, 3), "", "");
    h += "</table>";
    return h;
}

namespace {

// Open-addressing table from 64-bit keys to codes in order of first appearance. A key and its
// code share one slot (one cache line per probe) in storage backed by huge pages: the table of a
// long column of distinct values outgrows the processor's page cache many times over.
class KeyTable {
public:
    // Rounds up to a power of two, so that m_mask can take the place of a modulo, with at least
    // two slots per expected key: 100 expected keys give 256 slots.
    explicit KeyTable(std::size_t expected)
    {
        std::size_t cap = 16;
        while (cap < expected * 2)
            cap <<= 1;
        assignOnHugePages(m_slots, cap, Slot{});
        m_mask = cap - 1;
    }
    // Returns the stored code of key, or stores key with next and returns next. The counting
    // callers pass the number of codes given out so far, which no stored key has yet, so a result
    // equal to next tells them that the key is new. next must not be negative, because a negative
    // code marks an empty slot.
    std::int64_t code(std::uint64_t key, std::int64_t next)
    {
        // Multiplying carries differences between keys towards the higher bits, so the lowest 17
        // bits are dropped before masking.
        std::size_t h = std::size_t((key ^ (key >> 29)) * 0xbf58476d1ce4e5b9ull >> 17) & m_mask;
        while (true) {
            Slot &slot = m_slots[h];
            if (slot.code < 0) {
                // Growing at half full guarantees empty slots, without which the loop would not
                // end for an absent key. The search starts over afterwards because the key's place
                // depends on the new mask.
                if (m_used * 2 >= m_slots.size()) {
                    grow();
                    return code(key, next);
                }
                slot.key = key;
                slot.code = next;
                ++m_used;
                return next;
            }
            if (slot.key == key)
                return slot.code;
            h = (h + 1) & m_mask;
        }
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        // Key 0 is an ordinary key, so only the code can show that a slot is empty.
        std::int64_t code = -1;
    };
    // Doubles the table and places the stored keys again, since their slots depend on the mask;
    // each keeps its code. The calls to code cannot grow the table again, because the old entries
    // fill only a quarter of the new one.
    void grow()
    {
        ColumnVector<Slot> before;
        before.swap(m_slots);
        assignOnHugePages(m_slots, before.size() * 2, Slot{});
        m_mask = m_slots.size() - 1;
        m_used = 0;
        for (const Slot &slot : before)
            if (slot.code >= 0)
                code(slot.key, slot.code);
    }
    ColumnVector<Slot> m_slots;
    std::size_t m_mask = 0, m_used = 0;
};

// Renumbers first-appearance codes so that they follow `less` on the representative rows.
template <class Less> void sortCodes(Codes &c, Less less)
{
    std::vector<std::int64_t> order(std::size_t(c.count));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
        return less(c.firstRow[std::size_t(a)], c.firstRow[std::size_t(b)]);
    });
    // order lists the old codes in their new sequence, and remap is its inverse, from old code to
    // new. The values 30, 10, 20 have codes 0, 1, 2 and order 1, 2, 0, so remap is 2, 0, 1; the
    // rows then carry the codes 2, 0, 1 and firstRow is 1, 2, 0.
    std::vector<std::int64_t> remap(order.size());
    std::vector<std::int64_t> first(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        remap[std::size_t(order[k])] = std::int64_t(k);
        first[k] = c.firstRow[std::size_t(order[k])];
    }
    for (auto &code : c.codes)
        if (code >= 0)
            code = remap[std::size_t(code)];
    c.firstRow.swap(first);
}

// The distinct keys a long column is likely to hold, from a few thousand rows spread over it: a
// column of mostly distinct values then gets its table at once instead of growing it a dozen
// times (each growth a pass over the table and fresh pages); others start small as before.
template <class KeyOf> std::size_t expectedKeys(std::size_t n, KeyOf &keyOf)
{
    constexpr std::size_t kSample = 4096;
    if (n < 16 * kSample)
        return std::min<std::size_t>(n, 1024);
    KeyTable seen(kSample);
    std::size_t valid = 0, distinct = 0;
    for (std::size_t k = 0; k < kSample; ++k) {
        std::uint64_t key;
        if (!keyOf(k * (n / kSample), key))
            continue;
        ++valid;
        if (seen.code(key, std::int64_t(distinct)) == std::int64_t(distinct))
            ++distinct;
    }
    // When more than half of the sampled keys are distinct, their share is scaled up to the
    // column. For 1,000,000 rows, 3,072 distinct keys out of 4,096 give 750,000, while 1,000
    // distinct keys give 1,024. This is only a size hint: a poor guess costs time or memory but
    // does not change the codes.
    return valid > 0 && 2 * distinct > valid ? std::size_t(double(n) * double(distinct) / double(valid)) : 1024;
}

template <class KeyOf> Codes factorizeBits(std::size_t n, KeyOf keyOf)
{
    Codes c;
    c.codes = uninitialisedCells<std::int64_t>(n);  // every row's code is written below
    KeyTable table(expectedKeys(n, keyOf));
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t key;
        if (!keyOf(i, key)) {
            c.codes[i] = -1;
            continue;
        }
        const std::int64_t code = table.code(key, c.count);
        // A code equal to the count so far is new, so this row is the first one holding its key.
        if (code == c.count) {
            ++c.count;
            c.firstRow.push_back(std::int64_t(i));
        }
        c.codes[i] = code;
    }
    return c;
}

// Distinct keys with their first row and number of rows, in order of first appearance. A long
// column is counted on every core: its rows are dealt out by the top bits of their key's hash to
// partitions, in row order, and each partition is tallied by one thread in a table of its own
// (small enough to stay near the processor, where one table of every key would not).
template <class KeyOf> ValueTally tallyBits(std::size_t n, KeyOf keyOf)
{
    ValueTally t;
    const unsigned chunks = parallelChunkCount(n, std::size_t(1) << 18);
    if (chunks <= 1) {
        Codes c = factorizeBits(n, keyOf);
        t.counts.assign(std::size_t(c.count), 0);
        for (std::int64_t code : c.codes)
            if (code >= 0)
                ++t.counts[std::size_t(code)];
        t.firstRow = std::move(c.firstRow);
        return t;
    }
    constexpr unsigned kPartBits = 6;
    constexpr std::size_t kParts = std::size_t(1) << kPartBits;
    auto partOf = [](std::uint64_t key) {
        // Takes the top six bits of a hash whose multiplier differs from the one in
        // KeyTable::code, so that keys sharing a part still spread over that part's table.
        return std::size_t(((key ^ (key >> 29)) * 0x94d049bb133111ebull) >> (64 - kPartBits));
    };
    std::vector<std::array<std::size_t, kParts>> at(chunks);  // rows per chunk and part, then where they go
    // The first pass only counts, so that each chunk can be given its places before anything is
    // written.
    parallelChunks(n, chunks, [&](unsigned c, std::size_t b, std::size_t e) {
        std::array<std::size_t, kParts> &rows = at[c];
        rows.fill(0);
        for (std::size_t i = b; i < e; ++i) {
            std::uint64_t key;
            if (keyOf(i, key))
                ++rows[partOf(key)];
        }
    });
    std::array<std::size_t, kParts + 1> partStart{};
    std::size_t next = 0;
    for (std::size_t p = 0; p < kParts; ++p) {
        partStart[p] = next;
        // Each count is exchanged for the place where that chunk starts writing in part p. If part
        // 0 gets 2 rows from chunk 0 and 3 from chunk 1, they start at 0 and 2, and part 1 starts
        // at 5.
        for (unsigned c = 0; c < chunks; ++c)
            next += std::exchange(at[c][p], next);
    }
    partStart[kParts] = next;
    struct Entry {
        std::uint64_t key;
        std::int64_t row;
    };
    ColumnVector<Entry> entries = uninitialisedCells<Entry>(next);
    // The second pass writes each chunk's rows to places of its own, so no locking is needed. It
    // must use the same n and chunks as the first pass, so that a chunk covers the rows it
    // counted. Within a part the entries end up in row order, which makes the first entry of a key
    // its first row.
    parallelChunks(n, chunks, [&](unsigned c, std::size_t b, std::size_t e) {
        std::array<std::size_t, kParts> &w = at[c];
        for (std::size_t i = b; i < e; ++i) {
            std::uint64_t key;
            if (keyOf(i, key))
                entries[w[partOf(key)]++] = {key, std::int64_t(i)};
        }
    });
    // Each distinct key's count at its first row: the rows are distinct, so parts never collide.
    ColumnVector<std::int64_t> countAt = uninitialisedCells<std::int64_t>(n);
    // A 0 stands for a row that is not the first of its key; a real count is at least 1, so the
    // two cannot be confused.
    parallelChunks(n, chunks, [&](unsigned, std::size_t b, std::size_t e) {
        std::fill(countAt.begin() + std::ptrdiff_t(b), countAt.begin() + std::ptrdiff_t(e), 0);
    });
    parallelFor(kParts, 1, [&](std::size_t pb, std::size_t pe) {
        for (std::size_t p = pb; p < pe; ++p) {
            const std::size_t b = partStart[p], e = partStart[p + 1];
            // Sized for the case that all entries of the part are distinct, so it never has to
            // grow.
            KeyTable table(e - b);
            std::vector<std::int64_t> first, count;
            for (std::size_t k = b; k < e; ++k) {
                const std::int64_t code = table.code(entries[k].key, std::int64_t(first.size()));
                if (code == std::int64_t(first.size())) {
                    first.push_back(entries[k].row);
                    count.push_back(0);
                }
                ++count[std::size_t(code)];
            }
            for (std::size_t g = 0; g < first.size(); ++g)
                countAt[std::size_t(first[g])] = count[g];
        }
    });
    // start[c + 1] first takes the number of distinct keys whose first row lies in chunk c. The
    // running sum below turns that into the place where each chunk writes.
    std::array<std::size_t, detail::kMaxThreads + 1> start{};
    parallelChunks(n, chunks, [&](unsigned c, std::size_t b, std::size_t e) {
        start[c + 1] =
            std::size_t(std::count_if(countAt.begin() + std::ptrdiff_t(b), countAt.begin() + std::ptrdiff_t(e),
                                      [](std::int64_t k) { return k != 0; }));
    });
    for (unsigned c = 0; c < chunks; ++c)
        start[c + 1] += start[c];
    t.firstRow.resize(start[chunks]);
    t.counts.resize(start[chunks]);
    // Walking countAt by row number yields the keys in order of first appearance, as the
    // single-chunk branch does.
    parallelChunks(n, chunks, [&](unsigned c, std::size_t b, std::size_t e) {
        std::size_t w = start[c];
        for (std::size_t i = b; i < e; ++i)
            if (countAt[i] != 0) {
                t.firstRow[w] = std::int64_t(i);
                t.counts[w++] = countAt[i];
            }
    });
    return t;
}

}  // namespace

Codes factorizeFloat(std::span<const double> values, bool sorted)
{
    // NaN rows report no key and so get the code -1. 0.0 and -0.0 compare as equal but differ in
    // their bits, so both are given the key of 0.0.
    Codes c = factorizeBits(values.size(), [&](std::size_t i, std::uint64_t &key) {
        const double d = values[i];
        if (std::isnan(d))
            return false;
        key = std::bit_cast<std::uint64_t>(d == 0.0 ? 0.0 : d);
        return true;
    });
    if (sorted)
        sortCodes(c, [&](std::int64_t a, std::int64_t b) { return values[std::size_t(a)] < values[std::size_t(b)]; });
    return c;
}

namespace {

// Rows per thread at least for the passes of a factorization or a group reduction.
constexpr std::size_t kGroupRowsPerChunk = std::size_t(1) << 18;

// Codes of values in the narrow range [base, base + range), looked up directly, on every core
// once long: the first row of each value is the smallest row any thread finds holding it, so
// the codes and first rows are those of one pass in row order.
Codes factorizeNarrow(std::span<const std::int64_t> values, std::int64_t base, std::size_t range, bool sorted,
                      unsigned chunks)
{
    const std::size_t n = values.size();
    Codes c;
    c.codes = uninitialisedCells<std::int64_t>(n);  // every row's code is written below
    std::vector<std::int64_t> map(range, -1);
    if (chunks <= 1) {
        // Finds the first row of each value, then numbers the values in ascending order. For 7, 5,
        // 7 with base 5 the codes become 1, 0, 1 and firstRow 1, 0. The unsorted branch numbers
        // them as they appear, giving 0, 1, 0 and 0, 1.
        if (sorted) {
            std::vector<std::int64_t> first(range, -1);
            for (std::size_t i = 0; i < n; ++i) {
                std::int64_t &f = first[std::size_t(values[i] - base)];
                if (f < 0)
                    f = std::int64_t(i);
            }
            for (std::size_t v = 0; v < range; ++v)
                if (first[v] >= 0) {
                    map[v] = c.count++;
                    c.firstRow.push_back(first[v]);
                }
            for (std::size_t i = 0; i < n; ++i)
                c.codes[i] = map[std::size_t(values[i] - base)];
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                std::int64_t &m = map[std::size_t(values[i] - base)];
                if (m < 0) {
                    m = c.count++;
                    c.firstRow.push_back(std::int64_t(i));
                }
                c.codes[i] = m;
            }
        }
        return c;
    }
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    std::vector<std::int64_t> first(range, kNone);
    parallelChunks(n, chunks, [&](unsigned, std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            // Keeps the smallest row by retrying until the stored row is no larger than i. A
            // failed exchange reloads seen, so the test runs against the newest value. Relaxed
            // order is enough, because the cell is a lone minimum that guards no other data.
            std::atomic_ref<std::int64_t> f(first[std::size_t(values[i] - base)]);
            std::int64_t seen = f.load(std::memory_order_relaxed);
            while (std::int64_t(i) < seen &&
                   !f.compare_exchange_weak(seen, std::int64_t(i), std::memory_order_relaxed)) {
            }
        }
    });
    // Where each chunk's codes start: chunks of the values (sorted) or of the rows (first seen).
    std::array<std::int64_t, detail::kMaxThreads + 1> start{};
    const std::size_t over = sorted ? range : n;
    const unsigned overChunks = sorted ? parallelChunkCount(range, kGroupRowsPerChunk) : chunks;
    // k is a value offset when sorted and a row otherwise. Either way each value present is found
    // at exactly one k, so the threads below do not write the same entry of map or firstRow.
    auto isFirst = [&](std::size_t k) {
        return sorted ? first[k] != kNone : first[std::size_t(values[k] - base)] == std::int64_t(k);
    };
    parallelChunks(over, overChunks, [&](unsigned t, std::size_t b, std::size_t e) {
        std::int64_t count = 0;
        for (std::size_t k = b; k < e; ++k)
            count += isFirst(k);
        start[t + 1] = count;
    });
    for (unsigned t = 0; t < overChunks; ++t)
        start[t + 1] += start[t];
    c.count = start[overChunks];
    c.firstRow.resize(std::size_t(c.count));
    parallelChunks(over, overChunks, [&](unsigned t, std::size_t b, std::size_t e) {
        std::int64_t code = start[t];
        for (std::size_t k = b; k < e; ++k)
            if (isFirst(k)) {
                const std::size_t v = sorted ? k : std::size_t(values[k] - base);
                map[v] = code;
                c.firstRow[std::size_t(code++)] = first[v];
            }
    });
    // A separate pass, because a row's value may have been numbered by another chunk, so map has
    // to be complete first.
    parallelChunks(n, chunks, [&](unsigned, std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            c.codes[i] = map[std::size_t(values[i] - base)];
    });
    return c;
}

}  // namespace

Codes factorizeInt(std::span<const std::int64_t> values, bool sorted)
{
    // Narrow ranges (the usual group numbers, labels, counts) are looked up directly.
    if (!values.empty()) {
        const unsigned chunks = parallelChunkCount(values.size(), kGroupRowsPerChunk);
        std::array<std::int64_t, detail::kMaxThreads> lows{}, highs{};
        parallelChunks(values.size(), chunks, [&](unsigned t, std::size_t b, std::size_t e) {
            const auto [lo, hi] =
                std::minmax_element(values.begin() + std::ptrdiff_t(b), values.begin() + std::ptrdiff_t(e));
            lows[t] = *lo;
            highs[t] = *hi;
        });
        // Only the first chunks entries have been filled; the zeros behind them would distort the
        // limits.
        const std::int64_t lo = *std::min_element(lows.begin(), lows.begin() + chunks),
                           hi = *std::max_element(highs.begin(), highs.begin() + chunks);
        // Unsigned arithmetic, since hi - lo can exceed the signed range. The full 64-bit range
        // wraps to 0, which the test below turns away.
        const std::uint64_t range = std::uint64_t(hi) - std::uint64_t(lo) + 1;
        // The lookup array may be as long as the column, or 65,536 entries if that is more, but
        // not beyond 2^26. For values from 0 to 70,000, a column of 1,000 rows goes to the hash
        // table and one of 100,000 rows is looked up directly.
        if (range != 0 && range <= std::max<std::uint64_t>(values.size(), 1u << 16) && range <= (1u << 26))
            return factorizeNarrow(values, lo, std::size_t(range), sorted, chunks);
    }
    Codes c = factorizeBits(values.size(), [&](std::size_t i, std::uint64_t &key) {
        key = std::uint64_t(values[i]);
        return true;
    });
    if (sorted)
        sortCodes(c, [&](std::int64_t a, std::int64_t b) { return values[std::size_t(a)] < values[std::size_t(b)]; });
    return c;
}

ValueTally tallyFloat(std::span<const double> values)
{
    return tallyBits(values.size(), [&](std::size_t i, std::uint64_t &key) {
        const double d = values[i];
        if (std::isnan(d))
            return false;
        key = std::bit_cast<std::uint64_t>(d == 0.0 ? 0.0 : d);
        return true;
    });
}

ValueTally tallyInt(std::span<const std::int64_t> values)
{
    return tallyBits(values.size(), [&](std::size_t i, std::uint64_t &key) {
        key = std::uint64_t(values[i]);
        return true;
    });
}

// A null text counts as missing and gets -1, while a text that is empty but not null is a value
// with a code of its own.
Codes factorizeText(std::span<const QString> values, bool sorted)
{
    Codes c;
    c.codes.resize(values.size());
    QHash<QString, std::int64_t> table;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].isNull()) {
            c.codes[i] = -1;
            continue;
        }
        auto it = table.constFind(values[i]);
        if (it == table.constEnd()) {
            it = table.insert(values[i], c.count++);
            c.firstRow.push_back(std::int64_t(i));
        }
        c.codes[i] = *it;
    }
    if (sorted)
        sortCodes(c, [&](std::int64_t a, std::int64_t b) {
            return QString::compare(values[std::size_t(a)], values[std::size_t(b)]) < 0;
        });
    return c;
}

// Merges several keys into one code per row, numbering only the combinations that occur. A row
// missing in one key is missing in the result. No keys give an empty Codes, and a single key is
// copied as it is; otherwise the keys must cover the same rows.
Codes combineCodes(const std::vector<const Codes *> &keys)
{
    if (keys.empty())
        return {};
    if (keys.size() == 1)
        return *keys[0];
    const std::size_t n = keys[0]->codes.size();
    // Mixed-radix number of the key codes; factorized and sorted, it orders the groups
    // lexicographically by the keys' codes.
    std::vector<std::int64_t> combined(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t v = 0;
        bool missing = false;
        for (const Codes *k : keys) {
            const std::int64_t c = k->codes[i];
            if (c < 0) {
                missing = true;
                break;
            }
            // With key counts 3 and 4, the codes 2 and 1 give 2 * 4 + 1 = 9. Different
            // combinations get different numbers because c stays below k->count.
            v = v * k->count + c;
        }
        combined[i] = missing ? -1 : v;
    }
    Codes out = factorizeBits(n, [&](std::size_t i, std::uint64_t &key) {
        if (combined[i] < 0)
            return false;
        key = std::uint64_t(combined[i]);
        return true;
    });
    sortCodes(out, [&](std::int64_t a, std::int64_t b) { return combined[std::size_t(a)] < combined[std::size_t(b)]; });
    return out;
}

namespace {

// Row ranges [at[r], at[r + 1]) covering the rows, no group having rows in two of them. When the
// codes never go down (missing keys aside), as labels numbered along a recording do, a long column
// is cut into one range per thread, each cut moved on to where a group begins, so each group is
// still reduced by one thread in row order and the results are those of one pass; otherwise one
// range.
std::vector<std::size_t> wholeGroupRanges(std::span<const std::int64_t> codes)
{
    const std::size_t n = codes.size();
    const unsigned chunks = parallelChunkCount(n, kGroupRowsPerChunk);
    if (chunks <= 1)
        return {0, n};
    struct Part {
        std::int64_t first = -1, last = -1;
        bool rising = true;
    };
    std::array<Part, detail::kMaxThreads> parts;
    parallelChunks(n, chunks, [&](unsigned t, std::size_t b, std::size_t e) {
        Part p;
        for (std::size_t k = b; k < e; ++k) {
            const std::int64_t c = codes[k];
            if (c < 0)
                continue;
            // Rows with a missing key are skipped above, so they neither break the rise nor set
            // first or last.
            p.rising = p.rising && c >= p.last;
            p.first = p.first < 0 ? c : p.first;
            p.last = c;
        }
        parts[t] = p;
    });
    std::array<std::int64_t, detail::kMaxThreads> before{};  // the last code before each chunk
    std::int64_t last = -1;
    for (unsigned t = 0; t < chunks; ++t) {
        // A chunk can rise within itself and still start below an earlier one: in 0 5 | 3 6 the
        // codes fall from 5 to 3, so the column stays in one range.
        if (!parts[t].rising || (parts[t].first >= 0 && parts[t].first < last))
            return {0, n};
        before[t] = last;
        last = parts[t].last >= 0 ? parts[t].last : last;
    }
    // For the codes 0 0 0 | 0 1 1 | 1 1 1 in three chunks, the second cut moves from 3 to 4, where
    // group 1 begins. No group begins in the last chunk, so its cut becomes 9 and the ranges are
    // [0, 4), [4, 9) and an empty one.
    std::vector<std::size_t> at(chunks + 1, n);
    // An array of bool rather than a vector, whose packed bits could not be written by several
    // threads at once.
    std::array<bool, detail::kMaxThreads> begins{};  // a group begins inside the chunk
    at[0] = 0;
    begins[0] = true;
    parallelChunks(n, chunks, [&](unsigned t, std::size_t b, std::size_t e) {
        if (t == 0)
            return;
        std::size_t k = b;
        // Rows of the group still open from before belong to the preceding range, so they are
        // passed over together with missing ones.
        while (k < e && (codes[k] < 0 || codes[k] == before[t]))
            ++k;
        at[t] = k;
        begins[t] = k < e;
    });
    // A chunk holding only the end of an earlier group gives an empty range.
    for (unsigned t = chunks - 1; t > 0; --t)
        if (!begins[t])
            at[t] = at[t + 1];
    return at;
}

// body(b, e) for every range of wholeGroupRanges, ranges on several threads.
template <class F> void forWholeGroups(std::span<const std::int64_t> codes, F &&body)
{
    const std::vector<std::size_t> at = wholeGroupRanges(codes);
    const std::size_t ranges = at.size() - 1;
    // There are as many chunks as ranges, so each call handles the single range r.
    parallelChunks(ranges, unsigned(ranges), [&](unsigned, std::size_t r, std::size_t) { body(at[r], at[r + 1]); });
}

// use(group, value) for every row with a group and a value (not NaN), each group's rows in row
// order on one thread.
template <class F> void forGroupedValues(std::span<const std::int64_t> codes, std::span<const double> values, F &&use)
{
    forWholeGroups(codes, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            if (codes[i] >= 0 && !std::isnan(values[i]))
                use(std::size_t(codes[i]), values[i]);
    });
}

}  // namespace

// Gives one result per group and ignores rows with a negative code. Len counts rows whether or not
// they hold a value; the others skip NaN. A group without values gives 0 for Sum and NaN for Mean,
// Max and Min, and Std is NaN below two values. The threads share the accumulators without locks,
// because wholeGroupRanges keeps each group within one range.
std::vector<double> groupReduce(std::span<const double> values, const Codes &groups, Agg agg)
{
    const std::size_t g = std::size_t(groups.count);
    std::vector<double> acc(g, 0.0), acc2(g, 0.0);
    std::vector<std::int64_t> cnt(g, 0);
    const std::size_t n = std::min(values.size(), groups.codes.size());
    const std::span<const std::int64_t> codes(groups.codes.data(), n);
    switch (agg) {
    case Agg::Len:
        forWholeGroups(codes, [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i)
                if (codes[i] >= 0)
                    acc[std::size_t(codes[i])] += 1;
        });
        return acc;
    case Agg::Sum:
    case Agg::Mean: {
        // Compensated (Kahan) sums, as the library sums groups, so results agree to the last bit.
        // A compensation that turns NaN (an infinite value met) is reset, so an infinite sum stays
        // infinite instead of becoming NaN.
        std::vector<double> &comp = acc2;
        forGroupedValues(codes, values, [&](std::size_t k, double v) {
            const double y = v - comp[k];
            const double t = acc[k] + y;
            // Holds how far rounding put t above the exact sum, to be taken off the next value.
            // Adding 1 to 1e16 leaves 1e16 and a compensation of -1; the next 1 then counts as 2
            // and the sum becomes 1e16 + 2.
            comp[k] = t - acc[k] - y;
            if (std::isnan(comp[k]))
                comp[k] = 0;
            acc[k] = t;
            ++cnt[k];
        });
        if (agg == Agg::Mean)
            for (std::size_t k = 0; k < g; ++k)
                acc[k] = cnt[k] ? acc[k] / double(cnt[k]) : NAN;
        return acc;
    }
    case Agg::Max:
    case Agg::Min: {
        std::fill(acc.begin(), acc.end(), NAN);
        const bool isMax = agg == Agg::Max;
        forGroupedValues(codes, values, [&](std::size_t k, double v) {
            double &a = acc[k];
            // NaN means that the group has no value yet, which is unambiguous because
            // forGroupedValues passes on no NaN.
            if (std::isnan(a) || (isMax ? v > a : v < a))
                a = v;
        });
        return acc;
    }
    case Agg::Std: {
        // Welford's running mean and sum of squared deviations, the library's group variance.
        std::vector<double> &mean = acc;
        forGroupedValues(codes, values, [&](std::size_t k, double v) {
            const double old = mean[k];
            // old is kept because the product below needs the distance to the mean both before and
            // after the update. For 1 and 3 the mean goes from 1 to 2 and acc2 from 0 to (3 - 2) *
            // (3 - 1) = 2, so the result is sqrt(2 / 1).
            mean[k] += (v - old) / double(++cnt[k]);
            acc2[k] += (v - mean[k]) * (v - old);
        });
        for (std::size_t k = 0; k < g; ++k)
            acc2[k] = cnt[k] > 1 ? std::sqrt(acc2[k] / double(cnt[k] - 1)) : NAN;
        return acc2;
    }
    }
    return acc;
}

// The integer counterpart of groupReduce, which avoids the rounding that doubles bring above 2^53.
// An agg other than Len, Max and Min gives the sum, and a group without rows gives 0.
std::vector<std::int64_t> groupReduceInt(std::span<const std::int64_t> values, const Codes &groups, Agg agg)
{
    const std::size_t g = std::size_t(groups.count);
    std::vector<std::int64_t> acc(g, 0);
    std::vector<std::uint8_t> seen(g, 0);
    const std::size_t n = std::min(values.size(), groups.codes.size());
    const std::span<const std::int64_t> codes(groups.codes.data(), n);
    forWholeGroups(codes, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            const std::int64_t c = codes[i];
            if (c < 0)
                continue;
            std::int64_t &a = acc[std::size_t(c)];
            switch (agg) {
            case Agg::Len:
                ++a;
                break;
            case Agg::Max:
                // The first row of a group is taken as it is. Comparing it with the initial 0
                // would make the maximum of -5 and -2 come out as 0.
                a = seen[std::size_t(c)] ? std::max(a, values[i]) : values[i];
                break;
            case Agg::Min:
                a = seen[std::size_t(c)] ? std::min(a, values[i]) : values[i];
                break;
            default:
                a += values[i];
                break;
            }
            seen[std::size_t(c)] = 1;
        }
    });
    return acc;
}

}  // namespace tvn::frame
