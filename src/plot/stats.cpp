/*
 * Computes the statistics behind box and violin shapes: percentiles, notch and whisker limits, a
 * bootstrap interval for the median and a Gaussian kernel density. The box, violin and bootstrap
 * functions copy their input without NaN and work on that copy, while the density estimate throws
 * on any value that is not finite. Percentiles use one linear interpolation in two forms, one for
 * sorted data and one that reorders a scratch vector. A violin sorts once, reads its percentiles
 * from the sorted values and hands the same vector to the density estimate, which is evaluated in
 * parallel over the points.
 */
#include "plot/stats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/errors.h"
#include "base/executor.h"

namespace tvn::plot {

namespace {

// numpy's lerp: from the nearer end, so t = 1 gives b exactly.
double lerp(double a, double b, double t)
{
    const double d = b - a;
    return t >= 0.5 ? b - d * (1 - t) : a + d * t;
}

// The linear percentile of unsorted values, reordering them (O(n) per call).
double percentileSelect(std::vector<double> &v, double q)
{
    const std::size_t n = v.size();
    if (n == 0)
        return std::nan("");
    // Fractional rank of the percentile: four values at q = 25 give 0.75, so the result lies three
    // quarters of the way from the smallest value to the second.
    const double vi = (double(n) - 1) * (q / 100.0);
    const double fl = std::floor(vi);
    std::size_t k = std::size_t(std::max(0.0, fl));
    // Besides answering the top rank, this return guarantees at least one element after k for the
    // min_element below.
    if (k >= n - 1)
        return *std::max_element(v.begin(), v.end());
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    const double a = v[k];
    // After nth_element nothing behind position k is smaller than v[k], so the minimum of that
    // tail is the next value in sorted order.
    const double b = *std::min_element(v.begin() + std::ptrdiff_t(k) + 1, v.end());
    return lerp(a, b, vi - fl);
}

double meanOf(std::span<const double> v)
{
    // a long double sum keeps the rounding as close as numpy's pairwise sum
    long double s = 0;
    for (double x : v)
        s += x;
    return double(s / (long double)v.size());
}

}  // namespace

// Expects ascending values without NaN and does not check for it. With 1000 values and q = 2.5 the
// rank is 24.975, so the result is 0.975 of the way from s[24] to s[25].
double percentileSorted(std::span<const double> s, double q)
{
    const std::size_t n = s.size();
    if (n == 0)
        return std::nan("");
    const double vi = (double(n) - 1) * (q / 100.0);
    const double fl = std::floor(vi);
    const std::size_t k = std::size_t(std::max(0.0, fl));
    if (k >= n - 1)
        return s[n - 1];
    return lerp(s[k], s[k + 1], vi - fl);
}

// Advances the caller's generator, by a number of draws that depends on the rejections, so results
// repeat only from the same generator state and the same order of calls.
std::pair<double, double> bootstrapMedianInterval(std::span<const double> x, int n, std::mt19937 &gen)
{
    if (n < 1)
        throw ValueError(QStringLiteral("bootstrap needs at least one resample"));
    std::vector<double> v;
    v.reserve(x.size());
    for (double d : x)
        if (!std::isnan(d))
            v.push_back(d);
    const std::size_t m = v.size();
    if (m == 0)
        return {std::nan(""), std::nan("")};
    // numpy's masked rejection: 32-bit draws cut to the next power of two above the range
    const std::uint32_t range = std::uint32_t(m - 1);
    // The shifts copy the highest set bit into every lower one. Six values give range 5 and mask
    // 7, so masked draws of 6 and 7 are repeated, which keeps the indices equally likely where a
    // modulo would favour the low ones.
    std::uint32_t mask = range;
    for (int sh = 1; sh <= 16; sh <<= 1)
        mask |= mask >> sh;
    std::vector<double> sample(m);
    std::vector<double> medians(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        for (std::size_t k = 0; k < m; ++k) {
            std::uint32_t i;
            do
                i = std::uint32_t(gen()) & mask;
            while (i > range);
            sample[k] = v[i];
        }
        const std::size_t mid = m / 2;
        std::nth_element(sample.begin(), sample.begin() + std::ptrdiff_t(mid), sample.end());
        double med = sample[mid];
        // For an even count the other middle value is the largest of the part nth_element left
        // before mid: with four values, the average of the second and third in order.
        if (m % 2 == 0)
            med = (*std::max_element(sample.begin(), sample.begin() + std::ptrdiff_t(mid)) + med) / 2;
        medians[std::size_t(r)] = med;
    }
    std::sort(medians.begin(), medians.end());
    return {percentileSorted(medians, 2.5), percentileSorted(medians, 97.5)};
}

BoxStats boxplotStats(std::span<const double> x, const Whis &whis, bool autorange)
{
    BoxStats st;
    std::vector<double> v;
    v.reserve(x.size());
    for (double d : x)
        if (!std::isnan(d))
            v.push_back(d);
    // Without a usable value every statistic is NaN and the flier list stays empty.
    if (v.empty()) {
        const double nan = std::nan("");
        st.mean = st.med = st.q1 = st.q3 = st.iqr = st.cilo = st.cihi = st.whislo = st.whishi = nan;
        return st;
    }
    st.mean = meanOf(v);
    // Each call may reorder v, which is harmless because the later steps do not depend on its
    // order; x itself keeps the caller's order for the fliers.
    st.q1 = percentileSelect(v, 25);
    st.med = percentileSelect(v, 50);
    st.q3 = percentileSelect(v, 75);
    st.iqr = st.q3 - st.q1;
    const double n = double(v.size());
    st.cilo = st.med - 1.57 * st.iqr / std::sqrt(n);
    st.cihi = st.med + 1.57 * st.iqr / std::sqrt(n);
    double loval, hival;
    std::optional<std::pair<double, double>> pct = whis.percentiles;
    // With a zero interquartile range the limits would fall on the quartiles themselves; the 0 and
    // 100 percentiles stretch the whiskers to the extremes instead.
    if (st.iqr == 0 && autorange)
        pct = std::pair<double, double>{0, 100};
    if (pct) {
        loval = percentileSelect(v, pct->first);
        hival = percentileSelect(v, pct->second);
    } else {
        loval = st.q1 - whis.k * st.iqr;
        hival = st.q3 + whis.k * st.iqr;
    }
    double hi = -INFINITY, lo = INFINITY;
    bool anyHi = false, anyLo = false;
    for (double d : v) {
        if (d <= hival) {
            hi = std::max(hi, d);
            anyHi = true;
        }
        if (d >= loval) {
            lo = std::min(lo, d);
            anyLo = true;
        }
    }
    // A whisker ends at a real data value but never inside the box. For 0, 0, 0, 10 with whis.k =
    // 1.5, q3 is 2.5 and the limit 6.25; the largest value within it is 0, so the whisker stays at
    // 2.5 and 10 becomes a flier.
    st.whishi = !anyHi || hi < st.q3 ? st.q3 : hi;
    st.whislo = !anyLo || lo > st.q1 ? st.q1 : lo;
    // Low fliers come before high ones, each group in input order; NaN fails both comparisons and
    // is skipped.
    for (double d : x)
        if (d < st.whislo)
            st.fliers.push_back(d);
    for (double d : x)
        if (d > st.whishi)
            st.fliers.push_back(d);
    return st;
}

GaussianKde::GaussianKde(std::span<const double> data, const QString &bw, std::optional<double> factor)
    : m_sorted(data.begin(), data.end())
{
    const std::size_t n = m_sorted.size();
    if (n < 2)
        throw ValueError(QStringLiteral("`dataset` input should have multiple elements."));
    // Checked before sorting, since NaN has no place in the ordering std::sort relies on.
    for (double d : m_sorted)
        if (!std::isfinite(d))
            throw ValueError(QStringLiteral("the data of a density estimate must be finite numbers"));
    if (!std::is_sorted(m_sorted.begin(), m_sorted.end()))
        std::sort(m_sorted.begin(), m_sorted.end());
    // An explicit factor wins over bw, which is then not even validated. Scott's rule gives 0.5
    // for 32 values.
    if (factor) {
        m_factor = *factor;
    } else if (bw.isEmpty() || bw == QLatin1String("scott")) {
        m_factor = std::pow(double(n), -1.0 / 5.0);
    } else if (bw == QLatin1String("silverman")) {
        m_factor = std::pow(double(n) * 3.0 / 4.0, -1.0 / 5.0);
    } else {
        bool ok = false;
        m_factor = bw.toDouble(&ok);
        if (!ok)
            throw ValueError(QStringLiteral("`bw_method` should be 'scott', 'silverman', a scalar or a callable"));
    }
    // The negated comparison also rejects a NaN factor.
    if (!(m_factor > 0) || !std::isfinite(m_factor))
        throw ValueError(QStringLiteral("the bandwidth factor must be a positive number"));
    const double mean = meanOf(m_sorted);
    long double ss = 0;
    for (double d : m_sorted)
        ss += (long double)(d - mean) * (d - mean);
    const double var = double(ss / (long double)(n - 1));
    if (!(var > 0))
        throw ValueError(QStringLiteral("the data of a density estimate have no spread (singular covariance)"));
    // The kernel's variance: the sample variance, with n - 1, times the squared factor.
    m_cov = var * m_factor * m_factor;
}

std::vector<double> GaussianKde::evaluate(std::span<const double> points) const
{
    std::vector<double> out(points.size(), 0.0);
    const double inv = 1.0 / m_cov;
    const double norm = std::sqrt(2 * M_PI * m_cov) * double(m_sorted.size());
    tvn::parallelFor(points.size(), 4, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const double p = points[i];
            // The nearest value gives the largest term; terms below e^-50 of it (and so below a
            // rounding step of the sum, even a million of them) are left out.
            auto near = std::lower_bound(m_sorted.begin(), m_sorted.end(), p);
            double d0 = INFINITY;
            if (near != m_sorted.end())
                d0 = *near - p;
            if (near != m_sorted.begin())
                d0 = std::min(d0, p - *(near - 1));
            // Follows from exp(-reach²/2cov) = e^-50 · exp(-d0²/2cov). With m_cov = 1 and a point
            // on a data value, reach is 10; far from the data it grows with d0, so the nearest
            // value stays inside the window.
            const double reach = std::sqrt(d0 * d0 + 2 * 50.0 * m_cov);
            auto lo = std::lower_bound(m_sorted.begin(), near, p - reach);
            auto hi = std::upper_bound(near, m_sorted.end(), p + reach);
            double s = 0;
            for (auto it = lo; it != hi; ++it) {
                const double d = *it - p;
                s += std::exp(-(d * d * inv) / 2.0);
            }
            out[i] = s / norm;
        }
    });
    return out;
}

ViolinStats violinStats(std::span<const double> x, int points, const QString &bw, std::optional<double> factor,
                        const std::vector<double> &quantiles)
{
    if (x.empty())
        throw ValueError(QStringLiteral("a violin needs at least one value"));
    if (points < 1)
        throw ValueError(QStringLiteral("points must be at least 1"));
    ViolinStats st;
    std::vector<double> sorted;
    sorted.reserve(x.size());
    for (double d : x)
        if (!std::isnan(d))
            sorted.push_back(d);  // as for box plots: a NaN would spoil every statistic
    if (sorted.empty())
        throw ValueError(QStringLiteral("a violin needs at least one value that is a number"));
    std::sort(sorted.begin(), sorted.end());
    st.min = sorted.front();
    st.max = sorted.back();
    st.mean = meanOf(sorted);
    st.median = percentileSorted(sorted, 50);
    for (double q : quantiles) {
        if (!(q >= 0 && q <= 1))
            throw ValueError(QStringLiteral("Quantiles must be in the range [0, 1]"));
        st.quantiles.push_back(percentileSorted(sorted, 100 * q));
    }
    // numpy.linspace: start + i * step, the last value exactly the end
    st.coords.resize(std::size_t(points));
    // A single point gets step 0 and sits at the minimum, avoiding a division by zero.
    const double step = points > 1 ? (st.max - st.min) / double(points - 1) : 0;
    for (int i = 0; i < points; ++i)
        st.coords[std::size_t(i)] = st.min + double(i) * step;
    if (points > 1)
        st.coords.back() = st.max;
    // Equal values have no spread and would make GaussianKde throw, so the density is set to 1 at
    // every point, all of which coincide here.
    if (st.min == st.max) {
        for (double c : st.coords)
            st.vals.push_back(c == st.min ? 1.0 : 0.0);
        return st;
    }
    st.vals = GaussianKde(sorted, bw, factor).evaluate(st.coords);
    return st;
}

}  // namespace tvn::plot
