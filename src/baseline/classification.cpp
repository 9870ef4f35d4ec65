// Classification baselines: each method marks baseline samples (small derivative power, small
// local spread, small wavelet coefficients), interpolates across the peak stretches and smooths or
// fits the result.
#include "baseline/classification.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include <unsupported/Eigen/FFT>

#include "baseline/leastsquares.h"
#include "baseline/methods.h"

namespace tvn::baseline::classification {

// ---- masks ------------------------------------------------------------------------------------

void refineMask(Mask &mask, std::int64_t minLength)
{
    const std::size_t n = mask.size();
    const std::size_t len = std::size_t(std::max<std::int64_t>(minLength, 1));
    const std::size_t half = len / 2;
    // an opening with a flat segment of minLength samples, the data padded by half of it with
    // baseline on both sides so that stretches at the ends are not cut short
    for (std::size_t i = 0; i < n;) {
        if (!mask[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < n && mask[j + 1])
            ++j;
        const std::size_t effective = j - i + 1 + (i == 0 ? half : 0) + (j == n - 1 ? half : 0);
        if (effective < len)
            std::fill(mask.begin() + std::ptrdiff_t(i), mask.begin() + std::ptrdiff_t(j + 1), std::uint8_t(0));
        i = j + 1;
    }
    // lone peak samples become baseline (decided on the opened mask, not in place)
    if (n < 3)
        return;
    std::uint8_t prev = mask[0];
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const std::uint8_t cur = mask[i];
        if (!cur && prev && mask[i + 1])
            mask[i] = 1;
        prev = cur;
    }
}

std::vector<std::pair<std::size_t, std::size_t>> peakSegments(const Mask &mask)
{
    std::vector<std::pair<std::size_t, std::size_t>> out;
    const std::size_t n = mask.size();
    for (std::size_t i = 0; i < n;) {
        if (mask[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < n && !mask[j + 1])
            ++j;
        out.emplace_back(i == 0 ? 0 : i - 1, j == n - 1 ? j : j + 1);
        i = j + 1;
    }
    return out;
}

namespace {

double windowMean(CSpan y, std::size_t centre, std::size_t hw)
{
    const std::size_t lo = centre > hw ? centre - hw : 0;
    const std::size_t hi = std::min(centre + hw + 1, y.size());
    double s = 0.0;
    for (std::size_t k = lo; k < hi; ++k)
        s += y[k];
    return s / double(hi - lo);
}

// Straight line through (x[a], ya) and (x[b], yb) written into out(a, b) exclusive of both ends.
void interpolateInside(CSpan x, std::span<double> out, std::size_t a, std::size_t b, double ya, double yb)
{
    if (b <= a + 1)
        return;
    const double slope = (yb - ya) / (x[b] - x[a]);
    for (std::size_t k = a + 1; k < b; ++k)
        out[k] = ya + (x[k] - x[a]) * slope;
}

}  // namespace

Vec averagedInterp(CSpan x, CSpan y, const Mask &mask, std::size_t interpHalfWindow)
{
    Vec out(y.begin(), y.end());
    // with no baseline sample at all, the one stretch runs from end to end
    for (const auto &[start, end] : peakSegments(mask))
        interpolateInside(x, out, start, end, windowMean(y, start, interpHalfWindow),
                          windowMean(y, end, interpHalfWindow));
    return out;
}

Mask iterThreshold(CSpan power, double numStd)
{
    const std::size_t n = power.size();
    auto below = [&](const Mask *subset) {
        double s = 0.0, c = 0.0;
        std::size_t count = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (!subset || (*subset)[i]) {
                s += power[i];
                ++count;
            }
        const double m = s / double(count);
        for (std::size_t i = 0; i < n; ++i)
            if (!subset || (*subset)[i])
                c += (power[i] - m) * (power[i] - m);
        const double limit = m + numStd * std::sqrt(c / double(count - 1));
        Mask out(n);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = power[i] < limit;
        return out;
    };
    Mask mask = below(nullptr);
    Mask old(n, 1);
    while (mask != old) {
        old = mask;
        // fewer than two samples left: no spread to threshold with
        if (std::count(mask.begin(), mask.end(), std::uint8_t(1)) < 2)
            break;
        mask = below(&old);
    }
    return mask;
}

Vec paddedRollingStd(CSpan y, std::size_t hw, int ddof)
{
    const std::ptrdiff_t n = std::ptrdiff_t(y.size());
    Vec out(y.size(), 0.0);
    if (n == 0)
        return out;
    auto at = [&](std::ptrdiff_t i) {
        if (n == 1)
            return y[0];
        const std::ptrdiff_t period = 2 * (n - 1);
        i %= period;
        if (i < 0)
            i += period;
        return y[std::size_t(i < n ? i : period - i)];
    };
    const std::ptrdiff_t h = std::ptrdiff_t(hw);
    const double size = double(2 * hw + 1);
    // Welford's update for a window that gains one sample and loses one per step
    double mean = at(-h), m2 = 0.0;
    for (std::ptrdiff_t k = 1; k <= 2 * h; ++k) {
        const double v = at(k - h);
        const double factor = double(k) / double(k + 1);
        m2 += factor * (v - mean) * (v - mean);
        mean = mean * factor + v / double(k + 1);
    }
    const double dof = size - double(ddof);
    out[0] = std::sqrt(std::max(m2, 0.0) / dof);
    for (std::ptrdiff_t i = 1; i < n; ++i) {
        const double oldV = at(i - h - 1), newV = at(i + h);
        const double diff = newV - oldV;
        const double newMean = mean + diff / size;
        m2 += diff * (oldV + newV - mean - newMean);
        mean = newMean;
        out[std::size_t(i)] = std::sqrt(std::max(m2, 0.0) / dof);
    }
    return out;
}

// ---- wavelets ---------------------------------------------------------------------------------

Vec haarWavelet(std::size_t points, std::int64_t scale)
{
    // even scales take even windows and odd scales odd ones, so the wavelet stays symmetric
    const bool oddScale = scale % 2 != 0;
    if (oddScale != (points % 2 != 0))
        ++points;
    Vec w(points, 0.0);
    const double s = double(scale), norm = 1.0 / std::sqrt(s);
    for (std::size_t k = 0; k < points; ++k) {
        const double v = double(k) - (double(points) - 1.0) / 2.0;
        if (!oddScale) {
            if (v >= -s / 2 && v < 0)
                w[k] = norm;
            else if (v < s / 2 && v >= 0)
                w[k] = -norm;
        } else {
            if (v > -s / 2 && v < 0)
                w[k] = norm;
            else if (v < s / 2 && v > 0)
                w[k] = -norm;
        }
    }
    return w;
}

Vec rickerWavelet(std::size_t points, double a)
{
    const double amp = 2.0 / (std::sqrt(3.0 * a) * std::pow(std::numbers::pi, 0.25));
    const double wsq = a * a;
    Vec w(points);
    for (std::size_t k = 0; k < points; ++k) {
        const double v = double(k) - (double(points) - 1.0) / 2.0;
        const double xsq = v * v;
        w[k] = amp * (1.0 - xsq / wsq) * std::exp(-xsq / (2.0 * wsq));
    }
    return w;
}

namespace {

// out[i - begin] = sum_k data[i - K/2 + k] * w[k] (zero outside the data) for i in
// [begin, begin + count): the 'same' part of the full convolution with the reversed wavelet.
// Only the non-zero taps are visited.
Vec correlateSame(CSpan data, const Vec &w, std::size_t begin, std::size_t count)
{
    const std::ptrdiff_t n = std::ptrdiff_t(data.size()), K = std::ptrdiff_t(w.size());
    std::vector<std::pair<std::ptrdiff_t, double>> taps;
    for (std::ptrdiff_t k = 0; k < K; ++k)
        if (w[std::size_t(k)] != 0.0)
            taps.emplace_back(k - K / 2, w[std::size_t(k)]);
    Vec out(count, 0.0);
    for (std::size_t o = 0; o < count; ++o) {
        const std::ptrdiff_t i = std::ptrdiff_t(begin + o);
        double s = 0.0;
        for (const auto &[off, v] : taps) {
            const std::ptrdiff_t j = i + off;
            if (j >= 0 && j < n)
                s += data[std::size_t(j)] * v;
        }
        out[o] = s;
    }
    return out;
}

}  // namespace

Vec cwtHaar(CSpan data, std::int64_t scale)
{
    const std::size_t points = std::min<std::size_t>(std::size_t(10 * scale), data.size());
    const Vec w = haarWavelet(points, scale);
    const std::ptrdiff_t n = std::ptrdiff_t(data.size()), K = std::ptrdiff_t(w.size());
    // the wavelet is two flat steps: window sums from running totals keep this O(n) for any scale
    std::ptrdiff_t plusLo = -1, plusHi = -1, minusLo = -1, minusHi = -1;
    for (std::ptrdiff_t k = 0; k < K; ++k) {
        const double v = w[std::size_t(k)];
        if (v > 0) {
            plusLo = plusLo < 0 ? k : plusLo;
            plusHi = k;
        } else if (v < 0) {
            minusLo = minusLo < 0 ? k : minusLo;
            minusHi = k;
        }
    }
    Vec out(data.size(), 0.0);
    if (plusLo < 0)
        return out;
    std::vector<long double> cum(data.size() + 1, 0.0L);
    for (std::size_t i = 0; i < data.size(); ++i)
        cum[i + 1] = cum[i] + data[i];
    auto sum = [&](std::ptrdiff_t lo, std::ptrdiff_t hi) {  // data[lo..hi] clipped to the data
        lo = std::max<std::ptrdiff_t>(lo, 0);
        hi = std::min<std::ptrdiff_t>(hi, n - 1);
        return hi < lo ? 0.0L : cum[std::size_t(hi + 1)] - cum[std::size_t(lo)];
    };
    const long double norm = 1.0L / std::sqrt((long double)scale);
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const std::ptrdiff_t base = i - K / 2;
        long double s = sum(base + plusLo, base + plusHi);
        if (minusLo >= 0)
            s -= sum(base + minusLo, base + minusHi);
        out[std::size_t(i)] = double(s * norm);
    }
    return out;
}

Vec cwtRicker(CSpan data, double scale)
{
    const std::size_t points = std::min<std::size_t>(std::size_t(10.0 * scale), data.size());
    return correlateSame(data, rickerWavelet(points, scale), 0, data.size());
}

Vec cwtRickerRange(CSpan data, double scale, std::size_t begin, std::size_t count)
{
    const std::size_t points = std::min<std::size_t>(std::size_t(10.0 * scale), data.size());
    const Vec w = rickerWavelet(points, scale);
    const std::ptrdiff_t n = std::ptrdiff_t(data.size()), K = std::ptrdiff_t(w.size());
    const std::ptrdiff_t b = std::ptrdiff_t(begin), c = std::ptrdiff_t(count);
    if (K <= 64)
        return correlateSame(data, w, begin, count);
    Vec out(count, 0.0);
    // wide wavelets: FFT convolution of the data the requested outputs see with the reversed
    // wavelet, O(N log K) in place of O(N K). Overlap-save in blocks of a few wavelet lengths
    // keeps the transforms in cache on long traces.
    const std::ptrdiff_t segBegin = b - K / 2, segLen = c + K - 1;
    std::size_t whole = 1, size = 4096;
    while (whole < std::size_t(segLen))
        whole <<= 1;
    while (size < 4 * std::size_t(K))
        size <<= 1;
    size = std::min(size, whole);
    const std::ptrdiff_t step = std::ptrdiff_t(size) - K + 1;  // outputs per block
    Eigen::FFT<double> fft;
    fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    std::vector<double> a(size, 0.0), conv;
    for (std::ptrdiff_t k = 0; k < K; ++k)
        a[std::size_t(k)] = w[std::size_t(K - 1 - k)];
    std::vector<std::complex<double>> fk, fa;
    fft.fwd(fk, a);
    for (std::ptrdiff_t o = 0; o < c; o += step) {
        const std::ptrdiff_t outputs = std::min(step, c - o), inputs = outputs + K - 1;
        std::fill(a.begin(), a.end(), 0.0);
        for (std::ptrdiff_t t = 0; t < inputs; ++t) {
            const std::ptrdiff_t j = segBegin + o + t;
            if (j >= 0 && j < n)
                a[std::size_t(t)] = data[std::size_t(j)];
        }
        fft.fwd(fa, a);
        for (std::size_t i = 0; i < fa.size(); ++i)
            fa[i] *= fk[i];
        fft.inv(conv, fa, size);
        // the first K - 1 outputs hold the wrapped-around tail; the rest is the linear convolution
        for (std::ptrdiff_t i = 0; i < outputs; ++i)
            out[std::size_t(o + i)] = conv[std::size_t(i + K - 1)];
    }
    return out;
}

// ---- the wavelet-coefficient threshold --------------------------------------------------------

namespace {

// Counts of w in `bins` equal bins over [lo, hi] (the last bin closed), and the bin centres.
// Edges are lo + i * step, and a value on an edge goes to the bin above it.
void histogram(CSpan w, std::size_t bins, double lo, double hi, Vec &counts, Vec &centres)
{
    Vec edges(bins + 1);
    const double step = (hi - lo) / double(bins);
    for (std::size_t i = 0; i < bins; ++i)
        edges[i] = double(i) * step + lo;
    edges[bins] = hi;
    counts.assign(bins, 0.0);
    centres.resize(bins);
    for (std::size_t i = 0; i < bins; ++i)
        centres[i] = edges[i] + (edges[i + 1] - edges[i]) / 2;
    const double scale = double(bins) / (hi - lo);
    for (double v : w) {
        // the scaled position, then corrected against the edges it is compared with
        std::size_t k = std::min(std::size_t((v - lo) * scale), bins - 1);
        if (v < edges[k] && k > 0)
            --k;
        else if (k + 1 < bins && v >= edges[k + 1])
            ++k;
        counts[k] += 1;
    }
}

double trapezoid(CSpan yv, CSpan xv, std::size_t begin, std::size_t end)
{
    double area = 0;
    for (std::size_t i = begin + 1; i < end; ++i)
        area += (xv[i] - xv[i - 1]) * (yv[i] + yv[i - 1]) / 2;
    return area;
}

}  // namespace

CoefficientThreshold gaussianThreshold(CSpan w)
{
    CoefficientThreshold out;
    const auto [minIt, maxIt] = std::minmax_element(w.begin(), w.end());
    const double lo = w.empty() ? 0.0 : *minIt, hi = w.empty() ? 0.0 : *maxIt;
    const double sd = w.empty() ? 0.0 : stdDev(w, 0);
    // no spread: every coefficient is noise
    if (!(hi > lo) || !(sd > 0)) {
        out.sigma = std::numeric_limits<double>::infinity();
        out.numSigma = 1;
        return out;
    }
    const double reach = 8 * (hi - lo);
    // the bin count follows reach / sigma; a collapsed fit must not ask for a huge histogram
    constexpr double maxBins = double(1 << 22);
    std::size_t bins = 200;
    Vec counts, centres;
    histogram(w, bins, lo, hi, counts, centres);
    double height = *std::max_element(counts.begin(), counts.end());
    double logSigma = std::log10(0.2 * sd);
    Vec fx, fy;
    for (int round = 0; round < 10; ++round) {
        // the bins above a fifth of the peak, grown by two bins on each side
        const double peak = *std::max_element(counts.begin(), counts.end());
        std::vector<std::uint8_t> use(bins, 0);
        for (std::size_t i = 0; i < bins; ++i)
            if (counts[i] > peak / 5)
                for (std::size_t k = i >= 2 ? i - 2 : 0; k <= std::min(i + 2, bins - 1); ++k)
                    use[k] = 1;
        fx.clear();
        fy.clear();
        for (std::size_t i = 0; i < bins; ++i)
            if (use[i]) {
                fx.push_back(centres[i]);
                fy.push_back(counts[i]);
            }
        HistogramRound r{fx.size(), height, logSigma, 0, 0};
        // sigma = 10^s keeps the width positive without bounds
        const ResidualFn gaussian = [&](CSpan p, std::span<double> res) {
            const double sigma = std::pow(10.0, p[1]);
            for (std::size_t i = 0; i < fx.size(); ++i)
                res[i] = p[0] * std::exp(-(fx[i] * fx[i]) / (2 * sigma * sigma)) - fy[i];
        };
        // a fit as wide as the coefficients' range leaves a histogram of one or two bins
        if (fx.size() < 2)
            valueError("the histogram of wavelet coefficients has too few bins for a Gaussian fit");
        const LeastSquaresFit fit = levenbergMarquardt(gaussian, fx.size(), {height, logSigma});
        if (!fit.converged())
            valueError("the Gaussian fit to the histogram of wavelet coefficients did not converge");
        height = fit.params[0];
        logSigma = fit.params[1];
        out.sigma = std::pow(10.0, logSigma);
        r.height = height;
        r.sigma = out.sigma;
        out.rounds.push_back(r);
        const double next = std::ceil(reach / out.sigma);
        if (!std::isfinite(next) || next > maxBins)
            valueError("the Gaussian fit to the histogram of wavelet coefficients is too narrow for its range");
        if (std::fabs(next - double(bins)) / double(bins) < 0.05)
            break;
        bins = std::max<std::size_t>(std::size_t(next), 1);
        histogram(w, bins, lo, hi, counts, centres);
    }
    // the histogram's area outside the Gaussian's core widens the threshold
    const double core = 3 * out.sigma;
    std::size_t begin = 0;
    while (begin < bins && !(std::fabs(centres[begin]) < core))
        ++begin;
    std::size_t end = begin;
    while (end < bins && std::fabs(centres[end]) < core)
        ++end;
    const double coreArea = trapezoid(counts, centres, begin, end);
    const double area = trapezoid(counts, centres, 0, bins);
    if (!(coreArea > 0))
        valueError("no wavelet coefficients lie within the fitted noise width");
    out.numSigma = 0.6 + 10 * (area - coreArea) / coreArea;
    return out;
}

// ---- the methods ------------------------------------------------------------------------------

namespace {

// Edge padding through the loose keywords: only the straight-line extrapolation is offered.
struct Padding {
    std::size_t window = 0;  // samples the end lines are fitted to; 0: the pad length
};

Padding paddingOf(const Dict &params, const ParamReader &p)
{
    // a mapping cannot come through a fit record; None is the only value it can hold
    const QVariant *kw = params.find("pad_kwargs");
    if (kw && !isNone(*kw))
        typeError("pad_kwargs must be a mapping of padding options");
    Padding pad;
    const std::string mode = p.getString("mode", "extrapolate");
    if (mode != "extrapolate")
        valueError("only the 'extrapolate' padding mode is supported");
    if (const auto w = p.getOptInt("extrapolate_window")) {
        if (*w <= 0)
            valueError("extrapolate_window must be greater than 0");
        pad.window = std::size_t(*w);
    }
    return pad;
}

// Weights arrays cannot come through a fit record: only None is accepted.
void noWeights(const Dict &params)
{
    const QVariant *v = params.find("weights");
    if (v && !isNone(*v))
        typeError("weights must be an array as long as the data");
}

Vec movingAverageSmooth(CSpan b, std::size_t hw, const Padding &pad)
{
    if (hw == 0)
        return Vec(b.begin(), b.end());
    // the padded copy grows with the window: keep it within a few data lengths
    if (hw > 4 * b.size())
        valueError("smooth_half_window must not exceed four times the number of samples");
    return movingAverageValid(padExtrapolate(b, hw, pad.window), hw);
}

std::size_t halfWindowOf(CSpan y, const ParamReader &p, const char *key = "half_window")
{
    if (const auto hw = p.getOptInt(key)) {
        if (*hw < 1)
            valueError(std::string(key) + " must be greater than 0");
        return std::size_t(*hw);
    }
    // half the morphological estimate: rough, but it grows with the data size
    return (morphological::optimize_window(y) + 1) / 2;
}

std::size_t nonNegative(const ParamReader &p, const char *key, std::int64_t fallback)
{
    const auto v = p.getInt(key, fallback);
    if (v < 0)
        valueError(std::string(key) + " must be greater than or equal to 0");
    return std::size_t(v);
}

// The degree of the polynomial fitted through the baseline samples.
int polyOrderOf(const ParamReader &p)
{
    const auto order = p.getInt("poly_order", 5);
    if (order < 0)
        valueError("polynomial order must be greater than or equal to 0");
    if (order > 10000)
        valueError("polynomial order is too large");
    return int(order);
}

std::size_t smoothHalfWindowOf(const ParamReader &p, std::size_t fallback)
{
    const auto v = p.getOptInt("smooth_half_window");
    if (!v)
        return fallback;
    if (*v < 0)
        valueError("smooth_half_window must be greater than or equal to 0");
    return std::size_t(*v);
}

double median(Vec v)
{
    const std::size_t n = v.size(), mid = n / 2;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(mid), v.end());
    const double hi = v[mid];
    if (n % 2)
        return hi;
    return 0.5 * (hi + *std::max_element(v.begin(), v.begin() + std::ptrdiff_t(mid)));
}

double percentile(Vec v, double q)
{
    std::sort(v.begin(), v.end());
    const double pos = q / 100.0 * double(v.size() - 1);
    const std::size_t lo = std::size_t(std::floor(pos));
    const double t = pos - double(lo);
    if (lo + 1 >= v.size())
        return v.back();
    return v[lo] + (v[lo + 1] - v[lo]) * t;
}

}  // namespace

FitResult dietrich(CSpan y, CSpan x, const Dict &params)
{
    ParamReader p(params,
                  {"x_data", "smooth_half_window", "num_std", "interp_half_window", "poly_order", "max_iter", "tol",
                   "weights", "return_coef", "min_length", "pad_kwargs"},
                  true);
    checkFinite(y);
    noWeights(params);
    const Padding pad = paddingOf(params, p);
    const std::size_t n = y.size();
    const std::size_t shw = smoothHalfWindowOf(p, (n + 255) / 256);
    const double numStd = p.getDouble("num_std", 3.0);
    const std::size_t ihw = nonNegative(p, "interp_half_window", 5);
    const int order = polyOrderOf(p);
    const auto maxIter = p.getInt("max_iter", 50);
    const double tol = p.getDouble("tol", 1e-3);
    const auto minLength = p.getInt("min_length", 2);

    // baseline samples: small power of the derivative of the smoothed data
    const Vec smooth = movingAverageSmooth(y, shw, pad);
    Vec power = gradient(smooth);
    for (double &v : power)
        v *= v;
    Mask mask = iterThreshold(power, numStd);
    refineMask(mask, minLength);
    Vec rough = averagedInterp(x, y, mask, ihw);

    FitResult r;
    r.halfWindow = int(shw);
    if (maxIter <= 0) {
        r.baseline = std::move(rough);
        return r;
    }
    // a polynomial through the baseline samples, which take the fit's values each round
    const Eigen::MatrixXd vander = vandermonde(mapToUnit(x), order);
    const Eigen::MatrixXd pinvV = pinv(vander);
    Eigen::VectorXd coef = applyPinv(pinvV, rough);
    Vec baseline = evalBasis(vander, coef);
    r.iterations = 0;
    for (std::int64_t i = 0; i < maxIter - 1; ++i) {
        for (std::size_t k = 0; k < n; ++k)
            if (mask[k])
                rough[k] = baseline[k];
        const Eigen::VectorXd next = applyPinv(pinvV, rough);
        baseline = evalBasis(vander, next);
        r.iterations = int(i + 1);
        const double diff = relativeDifference(CSpan(coef.data(), std::size_t(coef.size())),
                                               CSpan(next.data(), std::size_t(next.size())));
        coef = next;
        if (diff < tol)
            break;
    }
    r.baseline = std::move(baseline);
    return r;
}

FitResult golotvin(CSpan y, CSpan x, const Dict &params)
{
    ParamReader p(params,
                  {"x_data", "half_window", "num_std", "sections", "smooth_half_window", "interp_half_window",
                   "weights", "min_length", "pad_kwargs"},
                  true);
    checkFinite(y);
    noWeights(params);
    const Padding pad = paddingOf(params, p);
    const std::size_t n = y.size();
    const std::size_t hw = halfWindowOf(y, p);
    const std::size_t shw = smoothHalfWindowOf(p, hw);
    const double numStd = p.getDouble("num_std", 2.0);
    const auto sections = p.getInt("sections", 32);
    const std::size_t ihw = nonNegative(p, "interp_half_window", 5);
    const auto minLength = p.getInt("min_length", 2);

    // the noise level: the smallest spread over equal sections (ones under two samples give none)
    double minSigma = std::numeric_limits<double>::infinity();
    if (sections > 0 && std::uint64_t(sections) < n) {
        const std::uint64_t s = std::uint64_t(sections);
        for (std::uint64_t i = 0; i < s; ++i) {
            const std::size_t lo = std::size_t(i * n / s), hi = std::size_t((i + 1) * n / s);
            if (hi - lo >= 2)
                minSigma = std::min(minSigma, stdDev(y.subspan(lo, hi - lo), 1));
        }
    }
    const Vec hiEnv = movingMax(y, hw), loEnv = movingMin(y, hw);
    Mask mask(n);
    for (std::size_t i = 0; i < n; ++i)
        mask[i] = hiEnv[i] - loEnv[i] < numStd * minSigma;
    refineMask(mask, minLength);
    FitResult r;
    r.baseline = movingAverageSmooth(averagedInterp(x, y, mask, ihw), shw, pad);
    r.halfWindow = int(hw);
    return r;
}

FitResult std_distribution(CSpan y, CSpan x, const Dict &params)
{
    ParamReader p(params,
                  {"x_data", "half_window", "interp_half_window", "fill_half_window", "num_std", "smooth_half_window",
                   "weights", "pad_kwargs"},
                  true);
    checkFinite(y);
    noWeights(params);
    const Padding pad = paddingOf(params, p);
    const std::size_t n = y.size();
    const std::size_t hw = halfWindowOf(y, p);
    const std::size_t shw = smoothHalfWindowOf(p, hw);
    const std::size_t ihw = nonNegative(p, "interp_half_window", 5);
    const std::size_t fill = nonNegative(p, "fill_half_window", 3);
    const double numStd = p.getDouble("num_std", 1.1);

    // the noise spread: the median of the rolling spread, narrowed to the lower part until stable
    const Vec spread = paddedRollingStd(y, hw, 1);
    auto lowerMedian = [&](double limit) {
        Vec lower;
        for (double v : spread)
            if (v < limit)
                lower.push_back(v);
        if (lower.empty())
            return std::numeric_limits<double>::quiet_NaN();
        return median(std::move(lower));
    };
    double med = median(spread);
    double med2 = lowerMedian(2 * med);
    while (med2 / med < 0.999) {
        med = med2;
        med2 = lowerMedian(2 * med);
    }
    Mask mask(n);
    for (std::size_t i = 0; i < n; ++i)
        mask[i] = spread[i] < numStd * med2;
    // every sample within fill_half_window of a peak sample is a peak sample too
    if (fill > 0) {
        Mask grown(mask);
        std::size_t lastPeak = std::numeric_limits<std::size_t>::max();
        for (std::size_t i = 0; i < n; ++i) {
            if (!mask[i])
                lastPeak = i;
            if (lastPeak != std::numeric_limits<std::size_t>::max() && i - lastPeak <= fill)
                grown[i] = 0;
        }
        lastPeak = std::numeric_limits<std::size_t>::max();
        for (std::size_t i = n; i-- > 0;) {
            if (!mask[i])
                lastPeak = i;
            if (lastPeak != std::numeric_limits<std::size_t>::max() && lastPeak - i <= fill)
                grown[i] = 0;
        }
        mask.swap(grown);
    }
    FitResult r;
    r.baseline = movingAverageSmooth(averagedInterp(x, y, mask, ihw), shw, pad);
    r.halfWindow = int(hw);
    return r;
}

FitResult fastchrom(CSpan y, CSpan x, const Dict &params)
{
    ParamReader p(params,
                  {"x_data", "half_window", "threshold", "min_fwhm", "interp_half_window", "smooth_half_window",
                   "weights", "max_iter", "min_length", "pad_kwargs"},
                  true);
    checkFinite(y);
    noWeights(params);
    const Padding pad = paddingOf(params, p);
    const std::size_t n = y.size();
    const std::size_t hw = halfWindowOf(y, p);
    const std::size_t shw = smoothHalfWindowOf(p, hw);
    const std::size_t ihw = nonNegative(p, "interp_half_window", 5);
    const auto maxIter = p.getInt("max_iter", 100);
    const auto minLength = p.getInt("min_length", 2);
    const auto minFwhmOpt = p.getOptInt("min_fwhm");
    const std::int64_t minFwhm = minFwhmOpt ? *minFwhmOpt : std::int64_t(2 * hw);

    const Vec spread = paddedRollingStd(y, hw, 0);
    const double threshold = p.getOptDouble("threshold").value_or(percentile(spread, 15.0));
    Mask mask(n);
    for (std::size_t i = 0; i < n; ++i)
        mask[i] = spread[i] < threshold;
    refineMask(mask, minLength);
    Vec b = averagedInterp(x, y, mask, ihw);

    // Within each peak stretch, while the baseline lies at or above the data for min_fwhm
    // consecutive inner samples, the sample furthest below the baseline joins the baseline and
    // the stretch is interpolated again between its anchors.
    std::vector<std::size_t> anchors;
    for (const auto &[start, end] : peakSegments(mask)) {
        anchors.assign({start, end});
        for (std::int64_t it = 0; it < maxIter; ++it) {
            std::int64_t run = 0, longest = 0;
            for (std::size_t k = start + 1; k < end; ++k) {
                run = y[k] - b[k] <= 0 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            if (longest < minFwhm)
                break;
            std::size_t lowest = start;
            for (std::size_t k = start + 1; k <= end; ++k)
                if (y[k] - b[k] < y[lowest] - b[lowest])
                    lowest = k;
            if (mask[lowest] || lowest == start || lowest == end)
                break;  // nothing left to add: later rounds would see the same baseline
            mask[lowest] = 1;
            b[lowest] = y[lowest];
            const auto pos = std::upper_bound(anchors.begin(), anchors.end(), lowest);
            const std::size_t left = *(pos - 1), right = *pos;
            anchors.insert(pos, lowest);
            const double mid = windowMean(y, lowest, ihw);
            interpolateInside(x, b, left, lowest, windowMean(y, left, ihw), mid);
            interpolateInside(x, b, lowest, right, mid, windowMean(y, right, ihw));
        }
    }
    FitResult r;
    r.baseline = movingAverageSmooth(b, shw, pad);
    r.halfWindow = int(hw);
    return r;
}

FitResult fabc(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(
        params,
        {"lam", "scale", "num_std", "diff_order", "min_length", "weights", "weights_as_mask", "x_data", "pad_kwargs"},
        true);
    checkFinite(y);
    noWeights(params);
    const Padding pad = paddingOf(params, p);
    const std::size_t n = y.size();
    const double lam = checkLam(p.getDouble("lam", 1e6));
    const int diffOrder = checkDiffOrder(p.getInt("diff_order", 2));
    const double numStd = p.getDouble("num_std", 3.0);
    const auto minLength = p.getInt("min_length", 2);
    const bool asMask = p.getBool("weights_as_mask", false);
    WhittakerSystem system(n, lam, diffOrder);

    Mask mask(n, 1);
    FitResult r;
    if (!asMask) {
        std::int64_t scale;
        if (const auto s = p.getOptInt("scale")) {
            if (*s < 1)
                valueError("scale must be greater than 0");
            scale = *s;
        } else {
            scale = std::int64_t((morphological::optimize_window(y) + 1) / 2);
        }
        if (std::uint64_t(scale) > n)
            valueError("scale must not be larger than the number of samples");
        // the derivative estimated by a Haar wavelet on the padded data
        const std::size_t padLen = std::size_t(2 * scale);
        const Vec padded = padExtrapolate(y, padLen, pad.window);
        const Vec coef = cwtHaar(padded, scale);
        Vec power(n);
        for (std::size_t i = 0; i < n; ++i)
            power[i] = coef[i + padLen] * coef[i + padLen];
        mask = iterThreshold(power, numStd);
        refineMask(mask, minLength);
        r.halfWindow = int(scale);
    }
    Vec w(n), wy(n);
    for (std::size_t i = 0; i < n; ++i) {
        w[i] = mask[i] ? 1.0 : 0.0;
        wy[i] = w[i] * y[i];
    }
    r.baseline = system.solve(w, wy);
    return r;
}

namespace {

// Shannon entropy of |w| taken as a distribution; empty bins count zero.
double coefficientEntropy(CSpan w)
{
    double total = 0.0;
    for (double v : w)
        total += std::fabs(v);
    if (!(total > 0.0))
        return 0.0;
    double h = 0.0;
    for (double v : w) {
        const double q = std::fabs(v) / total;
        if (q > 0.0)
            h -= q * std::log(q);
    }
    return h;
}

}  // namespace

FitResult cwt_br(CSpan y, CSpan x, const Dict &params)
{
    return cwtBrWithSteps(y, x, params, nullptr);
}

FitResult cwtBrWithSteps(CSpan y, CSpan x, const Dict &params, CwtBrSteps *steps)
{
    ParamReader p(params,
                  {"poly_order", "scales", "num_std", "min_length", "max_iter", "tol", "symmetric", "weights",
                   "pad_kwargs", "x_data"},
                  true);
    checkFinite(y);
    noWeights(params);
    const Padding pad = paddingOf(params, p);
    const std::size_t n = y.size();
    const int order = polyOrderOf(p);
    const double numStd = p.getDouble("num_std", 1.0);
    const auto minLength = p.getInt("min_length", 2);
    const auto maxIter = p.getInt("max_iter", 50);
    const double tol = p.getDouble("tol", 1e-3);
    const bool symmetric = p.getBool("symmetric", false);

    // the data on [-1, 1] keeps the residual fits well conditioned
    const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
    if (!(*hi > *lo))
        valueError("the data must not be constant");
    const double ylo = *lo, yspan = *hi - *lo;
    Vec ym(n);
    for (std::size_t i = 0; i < n; ++i)
        ym[i] = 2.0 * (y[i] - ylo) / yspan - 1.0;

    // the scales searched: small ones are mostly noise
    std::int64_t firstScale = std::max<std::int64_t>(2, std::int64_t(n / 500));
    std::int64_t endScale = std::int64_t(n / 4), padScale = endScale;
    if (const auto s = p.getOptInt("scales")) {
        if (*s < 1)
            valueError("scales must be greater than 0");
        if (std::uint64_t(*s) > n)
            valueError("scales must not be larger than the number of samples");
        firstScale = *s;
        endScale = *s + 1;
        padScale = *s;
    }
    if (firstScale >= endScale)
        valueError("the data is too short for the wavelet scales");
    const std::size_t padLen = std::size_t(2 * padScale);
    const Vec padded = padExtrapolate(ym, padLen, pad.window);

    // the scale: the first whose coefficients' entropy rises above that of the scale before
    Vec coef;
    double lastEntropy = 0.0;
    for (std::int64_t s = firstScale; s < endScale; ++s) {
        coef = cwtRickerRange(padded, double(s), padLen, n);
        if (steps) {
            steps->scalesTried.push_back(s);
            steps->scale = s;
        }
        const double h = coefficientEntropy(coef);
        if (s > firstScale && h > lastEntropy)
            break;
        lastEntropy = h;
    }

    // baseline samples: coefficients within the noise width of their histogram
    const CoefficientThreshold threshold = gaussianThreshold(coef);
    Mask mask(n);
    for (std::size_t i = 0; i < n; ++i)
        mask[i] = std::fabs(coef[i]) < threshold.limit();
    refineMask(mask, minLength);
    if (steps) {
        steps->threshold = threshold;
        steps->initialMask = mask;
    }

    // a polynomial through the baseline samples; samples far above it leave, and (for peaks on
    // one side only) stretches where the data stays below it join
    const Eigen::MatrixXd vander = vandermonde(mapToUnit(x), order);
    Vec sqrtW(n);
    auto fit = [&]() {
        std::size_t count = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sqrtW[i] = mask[i] ? 1.0 : 0.0;
            count += mask[i];
        }
        if (count == 0)
            valueError("no baseline points were found");
        return evalBasis(vander, weightedLstsq(vander, sqrtW, ym));
    };
    const std::size_t h = n / 200;
    Vec base = fit(), previous, residual(n);
    FitResult r;
    r.iterations = 0;
    for (std::int64_t it = 0; it < maxIter; ++it) {
        if (it > 0)
            base = fit();
        for (std::size_t i = 0; i < n; ++i)
            residual[i] = ym[i] - base[i];
        const double limit = numStd * stdDev(residual, 0);
        for (std::size_t i = 0; i < n; ++i)
            if (!(residual[i] < limit))
                mask[i] = 0;
        base = fit();
        if (!symmetric && n > 2 * h) {
            // an erosion of (data below the fit) by 2h + 1 samples, nothing past the ends
            std::size_t run = 0;
            for (std::size_t i = 0; i < n; ++i) {
                run = ym[i] < base[i] ? run + 1 : 0;
                if (run >= 2 * h + 1)
                    mask[i - h] = 1;
            }
        }
        r.iterations = int(it + 1);
        if (!previous.empty() && relativeDifference(previous, base) < tol)
            break;
        previous = base;
    }
    r.baseline.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        r.baseline[i] = (base[i] + 1.0) * yspan / 2.0 + ylo;
    return r;
}

}  // namespace tvn::baseline::classification
