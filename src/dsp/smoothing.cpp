/*
 * Smooths sampled data with Savitzky-Golay filters, a running median and a robust local linear
 * regression. The Savitzky-Golay forms share one set of taps from savgolCoeffs and one end
 * treatment from fitEdge: a dot product per sample in the interior, and a polynomial fitted to the
 * first and last full windows at the ends. The in-place form and SavgolRange repeat the summation
 * order of the whole-trace form while holding less memory or computing just a part, so a change to
 * tap order, window offset or end fits has to be made in all of them alike. The median and the
 * regression stand apart from these and from each other.
 */
#include "dsp/smoothing.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <type_traits>

#include <Eigen/Dense>

#include "base/errors.h"
#include "base/executor.h"
#include "dsp/spectral.h"
#include "dsp/tapsums.h"

namespace tvn::dsp {

namespace {

// Index of an out-of-range position under an edge mode; -1 means "use cval".
long long edgeIndex(long long m, long long n, SavgolMode mode)
{
    if (m >= 0 && m < n)
        return m;
    switch (mode) {
    case SavgolMode::Nearest:
        return m < 0 ? 0 : n - 1;
    case SavgolMode::Wrap: {
        // C++ remainders take the sign of the dividend, so a negative one is moved up by n: with n
        // = 5, position -2 becomes 3.
        const long long r = m % n;
        return r < 0 ? r + n : r;
    }
    case SavgolMode::Mirror: {
        // One sample would make the period below 0 and the remainder undefined.
        if (n == 1)
            return 0;
        // Reflection without repeating the end sample has period 2(n-1). With n = 5 the period is
        // 8: position -2 becomes 6 and then 8 - 6 = 2, and position 6 also lands on 2.
        const long long p = 2 * (n - 1);
        long long r = m % p;
        if (r < 0)
            r += p;
        return r >= n ? p - r : r;
    }
    case SavgolMode::Constant:
    case SavgolMode::Interp:
        return -1;
    }
    return -1;
}

// Computed in double, so large arguments do not overflow an integer; 0 and 1 both give 1.
double factorial(long long k)
{
    double f = 1.0;
    for (long long i = 2; i <= k; ++i)
        f *= double(i);
    return f;
}

// Least-squares polynomial (highest power first) through (0..n-1, y), as polyfit scales it.
std::vector<double> polyfit(std::span<const double> y, long long order)
{
    const long long n = (long long)y.size();
    Eigen::MatrixXd a(n, order + 1);
    for (long long i = 0; i < n; ++i)
        for (long long c = 0; c <= order; ++c)
            a(i, c) = std::pow(double(i), double(order - c));
    // Powers of the position differ hugely in size, so each column is scaled to unit length before
    // solving. The solution is divided by the same factors at the end to give coefficients of the
    // unscaled powers.
    Eigen::VectorXd scale = a.colwise().norm();
    for (long long c = 0; c <= order; ++c)
        if (scale[c] != 0)
            a.col(c) /= scale[c];
    Eigen::VectorXd rhs(n);
    for (long long i = 0; i < n; ++i)
        rhs[i] = y[size_t(i)];
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    // Singular values below this fraction of the largest count as zero, which keeps a nearly
    // degenerate fit from blowing up.
    svd.setThreshold(double(n) * std::numeric_limits<double>::epsilon());
    Eigen::VectorXd c = svd.solve(rhs);
    std::vector<double> p(static_cast<size_t>(order + 1));
    for (long long i = 0; i <= order; ++i)
        p[size_t(i)] = scale[i] != 0 ? c[i] / scale[i] : c[i];
    return p;
}

// Fits one polynomial to x[windowStart, windowStop) and writes its derivative of order deriv at
// positions interpStart to interpStop into y, leaving the other entries of y alone. Both ranges
// use the same index origin, and y must reach interpStop.
void fitEdge(std::span<const double> x, long long windowStart, long long windowStop, long long interpStart,
             long long interpStop, long long polyorder, long long deriv, double delta, std::vector<double> &y)
{
    std::vector<double> p = polyfit(x.subspan(size_t(windowStart), size_t(windowStop - windowStart)), polyorder);
    if (deriv > 0) {
        const long long n = (long long)p.size();
        // There are n coefficients, so the degree is n - 1 and differentiating n times or more
        // leaves zero.
        if (n <= deriv) {
            p.assign(1, 0.0);
        } else {
            std::vector<double> dp(static_cast<size_t>(n - deriv));
            for (long long r = 0; r < n - deriv; ++r)
                dp[size_t(r)] = p[size_t(r)];
            // Each round multiplies by the exponent the term has at that stage. For {a, b, c},
            // meaning at² + bt + c, and deriv = 1, the factors are 2 and 1, giving {2a, b}.
            for (long long k = 0; k < deriv; ++k)
                for (long long r = 0; r < n - deriv; ++r)
                    dp[size_t(r)] *= double(n - k - 1 - r);
            p = dp;
        }
    }
    // The fit uses sample numbers as its abscissa; this converts the derivative to units of delta.
    const double scale = std::pow(delta, double(deriv));
    for (long long i = interpStart; i < interpStop; ++i) {
        const double t = double(i - windowStart);
        // Horner's scheme, which relies on the highest power coming first.
        double v = 0.0;
        for (double c : p)
            v = v * t + c;
        y[size_t(i)] = v / scale;
    }
}

}  // namespace

SavgolMode savgolModeFromName(const QString &name)
{
    if (name == "interp")
        return SavgolMode::Interp;
    if (name == "mirror")
        return SavgolMode::Mirror;
    if (name == "constant")
        return SavgolMode::Constant;
    if (name == "nearest")
        return SavgolMode::Nearest;
    if (name == "wrap")
        return SavgolMode::Wrap;
    throw ValueError("mode must be 'mirror', 'constant', 'nearest' 'wrap' or 'interp'.");
}

// Returns windowLength taps in convolution order, so a caller that walks the samples forwards must
// read them backwards.
std::vector<double> savgolCoeffs(long long windowLength, long long polyorder, long long deriv, double delta)
{
    if (polyorder >= windowLength)
        throw ValueError("polyorder must be less than window_length.");
    if (windowLength < 1)
        throw ValueError("window_length must be a positive integer.");
    if (polyorder < 0 || deriv < 0)
        throw ValueError("polyorder and deriv must be non-negative.");
    // The evaluation point is the window's centre: 2 for a length of 5, and 1.5, between two
    // samples, for a length of 4.
    const double pos = windowLength % 2 == 0 ? double(windowLength / 2) - 0.5 : double(windowLength / 2);
    // A polynomial of lower degree than deriv has a zero derivative, so the taps are all zero.
    if (deriv > polyorder)
        return std::vector<double>(size_t(windowLength), 0.0);
    // A: powers 0..polyorder (rows) of the positions reversed for a convolution.
    Eigen::MatrixXd a(polyorder + 1, windowLength);
    for (long long c = 0; c < windowLength; ++c) {
        // For a length of 5 the positions run 2, 1, 0, -1, -2; for 4 they run 1.5, 0.5, -0.5,
        // -1.5.
        const double xv = (double(windowLength) - pos - 1) - double(c);
        for (long long r = 0; r <= polyorder; ++r)
            a(r, c) = std::pow(xv, double(r));
    }
    // The taps must give zero for every power except deriv, where they must give deriv! /
    // delta^deriv. There are at least as many taps as conditions, and the SVD picks the solution
    // of least norm, which is the least-squares polynomial fit.
    Eigen::VectorXd y = Eigen::VectorXd::Zero(polyorder + 1);
    y[deriv] = factorial(deriv) / std::pow(delta, double(deriv));
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    svd.setThreshold(std::numeric_limits<double>::epsilon());
    const Eigen::VectorXd c = svd.solve(y);
    return std::vector<double>(c.data(), c.data() + c.size());
}

std::vector<double> savgolFilter(std::span<const double> x, long long windowLength, long long polyorder,
                                 long long deriv, double delta, SavgolMode mode, double cval)
{
    const std::vector<double> c = savgolCoeffs(windowLength, polyorder, deriv, delta);
    const long long n = (long long)x.size();
    if (mode == SavgolMode::Interp && windowLength > n)
        throw ValueError("If mode is 'interp', window_length must be less than or equal to the size of x.");
    if (n == 0)
        return {};
    // y[i] = sum_j c[L-1-j] * x[i + j - shift]; shift = L/2 (odd) or L/2 - 1 (even).
    const long long L = windowLength;
    const long long shift = L % 2 == 1 ? L / 2 : L / 2 - 1;
    // In Interp mode the convolution first runs with zeros beyond the ends; the affected outputs
    // are replaced by the polynomial fits afterwards.
    const SavgolMode edge = mode == SavgolMode::Interp ? SavgolMode::Constant : mode;
    const double fill = mode == SavgolMode::Interp ? 0.0 : cval;
    std::vector<double> y(static_cast<size_t>(n));
    for (long long i = 0; i < n; ++i) {
        double s = 0.0;
        // True when the full window lies within x, which spares interior samples the edge lookup.
        const bool inside = i - shift >= 0 && i - shift + L - 1 < n;
        for (long long j = 0; j < L; ++j) {
            const long long m = i + j - shift;
            double v;
            if (inside) {
                v = x[size_t(m)];
            } else {
                const long long k = edgeIndex(m, n, edge);
                v = k < 0 ? fill : x[size_t(k)];
            }
            s += c[size_t(L - 1 - j)] * v;
        }
        y[size_t(i)] = s;
    }
    if (mode == SavgolMode::Interp) {
        const long long half = L / 2;
        // Must follow the convolution, whose end values these fits overwrite. The two ends cannot
        // overlap, because n is at least L and each covers L / 2 samples.
        fitEdge(x, 0, L, 0, half, polyorder, deriv, delta, y);
        fitEdge(x, n - L, n, n - half, n, polyorder, deriv, delta, y);
    }
    return y;
}

void savgolFilterInPlace(std::span<double> x, long long windowLength, long long polyorder, std::size_t block,
                         const std::function<void()> &checkpoint)
{
    const std::vector<double> c = savgolCoeffs(windowLength, polyorder);
    const long long n = (long long)x.size(), L = windowLength;
    if (L > n)
        throw ValueError("If mode is 'interp', window_length must be less than or equal to the size of x.");
    // A block size of 0 is raised to 1, since it is used as a divisor below.
    const long long B = (long long)std::max<std::size_t>(block, 1);
    // Short data take the out-of-place route. Past this test the interior holds at least 2 * B
    // samples, so there are two blocks or more.
    if (n < 2 * B + L) {
        const std::vector<double> y = savgolFilter(x, L, polyorder);
        std::copy(y.begin(), y.end(), x.begin());
        return;
    }
    // The interior [half, n - half) is one dot product per sample, as in the whole form; both ends
    // are the polynomial fits over the first and last windows, which the whole form writes last.
    const long long shift = L % 2 == 1 ? L / 2 : L / 2 - 1, half = L / 2;
    // Samples a window needs before and after its output position. For L = 5 both are 2; for L = 4
    // they are 1 and 2.
    const long long left = shift, right = L - 1 - shift;
    // The end fits need input samples that the blocks will overwrite, so both windows are copied
    // first.
    std::vector<double> head(x.begin(), x.begin() + L), tail(x.end() - L, x.end());
    std::vector<double> yHead(static_cast<size_t>(L)), yTail(static_cast<size_t>(L));
    fitEdge(head, 0, L, 0, half, polyorder, 0, 1.0, yHead);
    fitEdge(tail, 0, L, L - half, L, polyorder, 0, 1.0, yTail);

    const long long lo = half, hi = n - half;
    // Rounded up, so the last block may be short: 10 samples in blocks of 4 make 3 blocks.
    const long long blocks = (hi - lo + B - 1) / B;
    // Each block's halos are kept before any block is written, so the blocks run side by side.
    std::vector<double> halos(static_cast<size_t>(blocks * (left + right)));
    for (long long b = 0; b < blocks; ++b) {
        const long long s = lo + b * B, e = std::min(hi, s + B);
        double *h = halos.data() + b * (left + right);
        // The halos stay within x: the first block starts at half, which is at least left, and the
        // last one ends at n - half, with right equal to half.
        std::copy(x.begin() + (s - left), x.begin() + s, h);
        std::copy(x.begin() + e, x.begin() + (e + right), h + left);
    }
    // A task reads the saved halos and its own block, and writes just that block, so no task sees
    // another's output. The checkpoint is called from inside these tasks and must tolerate being
    // called by several at once.
    tvn::parallelFor(size_t(blocks), tvn::twoPiecesPerThread(size_t(blocks)), [&](size_t b0, size_t b1) {
        std::vector<double> w;
        for (size_t b = b0; b < b1; ++b) {
            if (checkpoint)
                checkpoint();
            const long long s = lo + (long long)b * B, e = std::min(hi, s + B);
            const double *h = halos.data() + (long long)b * (left + right);
            // The block's own input is copied between its halos before any output is written,
            // because later windows in the block still need the samples that earlier outputs
            // replace.
            w.assign(h, h + left);
            w.insert(w.end(), x.begin() + s, x.begin() + e);
            w.insert(w.end(), h + left, h + left + right);
            for (long long i = s; i < e; ++i) {
                const double *v = w.data() + (i - s);  // x[i - shift] of the original
                double acc = 0.0;
                for (long long j = 0; j < L; ++j)
                    acc += c[size_t(L - 1 - j)] * v[j];
                x[size_t(i)] = acc;
            }
        }
    });
    // Has to come after the halos are saved, since the first and last blocks take input from these
    // end samples.
    std::copy(yHead.begin(), yHead.begin() + half, x.begin());
    std::copy(yTail.begin() + (L - half), yTail.end(), x.end() - half);
}

// Computes the taps once for later calls. Refusing a window longer than the trace guarantees that
// the full first and last windows used by reads() and apply() exist.
SavgolRange::SavgolRange(long long n, long long windowLength, long long polyorder)
    : m_n(n), m_L(windowLength), m_order(polyorder), m_c(savgolCoeffs(windowLength, polyorder))
{
    if (windowLength > n)
        throw ValueError("If mode is 'interp', window_length must be less than or equal to the size of x.");
}

// Gives the input range that apply() needs for outputs [lo, hi). Near an end it widens to the
// whole end window, which the polynomial fit uses. With n = 100 and L = 5, outputs [10, 20) read
// [8, 22), [0, 1) reads [0, 5) and [99, 100) reads [95, 100).
std::pair<long long, long long> SavgolRange::reads(long long lo, long long hi) const
{
    const long long half = m_L / 2;
    long long a = lo < half ? 0 : lo - half, b = hi > m_n - half ? m_n : hi + half;
    if (lo < half)
        b = std::max(b, m_L);
    if (hi > m_n - half)
        a = std::min(a, m_n - m_L);
    return {a, b};
}

// in must point at the first sample named by reads(lo, hi), not at the start of the trace, and
// out[0] receives sample lo.
void SavgolRange::apply(const double *in, long long lo, long long hi, double *out) const
{
    const long long L = m_L, n = m_n, half = L / 2, shift = L % 2 == 1 ? L / 2 : L / 2 - 1;
    const long long from = reads(lo, hi).first;
    // The part of the request that lies in the interior; it is empty when the request falls wholly
    // within an end.
    const long long a = std::max(lo, half), b = std::min(hi, n - half);
    // The outputs side by side, each sum in the whole form's order.
    if (a < b) {
        std::vector<double> coef(static_cast<size_t>(L));
        std::vector<const double *> tap(static_cast<size_t>(L));
        // Start of the first interior window within in. For lo = 10, from is 8 for both L = 5 and
        // L = 4, and the offset is 0 and 1 respectively, as an even window reaches back one sample
        // less.
        const double *v0 = in + (a - shift - from);
        for (long long j = 0; j < L; ++j) {
            coef[size_t(j)] = m_c[size_t(L - 1 - j)];
            tap[size_t(j)] = v0 + j;
        }
        tapSums(size_t(L), coef.data(), tap.data(), size_t(b - a), out + (a - lo));
    }
    // The ends are the polynomial fits over the first and last windows, as the whole form writes
    // (from is 0 when the first window is read).
    if (lo < half) {
        std::vector<double> y(static_cast<size_t>(L));
        fitEdge(std::span<const double>(in, size_t(L)), 0, L, 0, half, m_order, 0, 1.0, y);
        for (long long i = lo; i < std::min(hi, half); ++i)
            out[i - lo] = y[size_t(i)];
    }
    if (hi > n - half) {
        std::vector<double> y(static_cast<size_t>(L));
        // The last window starts at trace sample n - L, and reads() has made sure that from is not
        // beyond it. Indices into y count from that sample: with n = 100 and L = 5, sample 99 is
        // y[4].
        fitEdge(std::span<const double>(in + (n - L - from), size_t(L)), 0, L, L - half, L, m_order, 0, 1.0, y);
        for (long long i = std::max(lo, n - half); i < hi; ++i)
            out[i - lo] = y[size_t(i - (n - L))];
    }
}

// Positions beyond either end count as 0, which pulls the outputs there towards 0. The kernel must
// be odd so that a single middle value exists at index h.
std::vector<double> medianFilter(std::span<const double> x, long long kernelSize)
{
    if (kernelSize < 1 || kernelSize % 2 != 1)
        throw ValueError("Each element of kernel_size should be odd.");
    const long long n = (long long)x.size();
    const long long h = kernelSize / 2;
    std::vector<double> y(static_cast<size_t>(n)), w(static_cast<size_t>(kernelSize));
    auto at = [&](long long m) { return (m < 0 || m >= n) ? 0.0 : x[size_t(m)]; };
    // The window kept sorted while it slides: one value out and one in per sample, in place of a
    // selection over the whole window. NaN has no place in an order, so such data take the
    // selection per window.
    if (std::none_of(x.begin(), x.end(), [](double v) { return std::isnan(v); })) {
        for (long long j = 0; j < kernelSize; ++j)
            w[size_t(j)] = at(j - h);
        std::sort(w.begin(), w.end());
        for (long long i = 0; i < n; ++i) {
            if (i > 0) {
                const double out = at(i - 1 - h), in = at(i + h);
                // The outgoing value is known to be in the window, so this finds it; among equal
                // values it does not matter which one goes.
                auto gone = std::lower_bound(w.begin(), w.end(), out);
                auto place = std::lower_bound(w.begin(), w.end(), in);
                if (place <= gone)
                    std::move_backward(place, gone, gone + 1);  // shift right over the gap
                else
                    std::move(gone + 1, place--, gone);  // shift left over the gap
                *place = in;
            }
            y[size_t(i)] = w[size_t(h)];
        }
        return y;
    }
    for (long long i = 0; i < n; ++i) {
        for (long long j = 0; j < kernelSize; ++j)
            w[size_t(j)] = at(i - h + j);
        std::nth_element(w.begin(), w.begin() + h, w.end());
        y[size_t(i)] = w[size_t(h)];
    }
    return y;
}

// Fits a weighted straight line around selected points and interpolates between them. x must be
// ascending: the neighbour window only moves right, and its outermost entries are taken as its
// extremes.
std::vector<double> lowessFit(std::span<const double> y, std::span<const double> x, double frac, int it, double delta)
{
    if (y.size() != x.size())
        throw ValueError("exog and endog must have the same length");
    if (!(frac >= 0 && frac <= 1))
        throw ValueError("Lowess `frac` must be in the range [0,1]!");
    const long long n = (long long)x.size();
    if (n == 0)
        return {};
    // The small addend keeps rounding from losing a neighbour: 0.29 * 100 comes out just below 29
    // and would otherwise truncate to 28.
    long long k = (long long)(frac * double(n) + 1e-10);
    k = std::clamp(k, 2LL, n);
    std::vector<double> residW(static_cast<size_t>(n), 1.0), yfit(static_cast<size_t>(n)),
        weights(static_cast<size_t>(n));
    // The first pass weights all points equally for robustness; each of the it further passes uses
    // weights from the previous pass's residuals.
    for (int robiter = 0; robiter < it + 1; ++robiter) {
        long long i = 0, lastFit = -1, left = 0, right = k;
        std::fill(yfit.begin(), yfit.end(), 0.0);
        while (true) {
            const double xv = x[size_t(i)];
            // Slides the window while the next point on the right is closer than the leftmost one.
            // With those at 4 and 0 and xv = 3, the midpoint 2 is passed, so the window moves.
            while (right < n && xv > (x[size_t(left)] + x[size_t(right)]) / 2.0) {
                ++left;
                ++right;
            }
            const double radius = std::fmax(xv - x[size_t(left)], x[size_t(right - 1)] - xv);
            for (long long j = left; j < right; ++j) {
                double d = std::abs(x[size_t(j)] - xv) / radius;
                // Tricube weight (1 - d³)³: 1 at the point itself, about 0.67 at half the radius,
                // and 0 at the farthest neighbour.
                d = d * d * d;
                d = -d + 1;
                d = d * d * d;
                weights[size_t(j)] = d * residW[size_t(j)];
            }
            const std::span<const double> wspan(weights.data() + left, size_t(right - left));
            const double sumW = pairwiseSum(wspan);
            const long long nonzero = std::count_if(wspan.begin(), wspan.end(), [](double v) { return v != 0; });
            // No positive total weight, or one point alone, cannot determine a line, so the point
            // keeps its own y.
            const bool ok = !(sumW <= 0.0 || nonzero == 1);
            if (!ok) {
                yfit[size_t(i)] = y[size_t(i)];
            } else {
                for (long long j = left; j < right; ++j)
                    weights[size_t(j)] /= sumW;
                double swx = 0, sqdev = 0;
                for (long long j = left; j < right; ++j)
                    swx += weights[size_t(j)] * x[size_t(j)];
                for (long long j = left; j < right; ++j) {
                    const double d = x[size_t(j)] - swx;
                    sqdev += weights[size_t(j)] * (d * d);
                }
                double acc = 0.0;
                for (long long j = left; j < right; ++j) {
                    // The line's value at xv written directly as a weighted sum of y; swx is the
                    // weighted mean of x and sqdev its weighted variance.
                    const double p = weights[size_t(j)] * (1.0 + (xv - swx) * (x[size_t(j)] - swx) / sqdev);
                    acc += p * y[size_t(j)];
                }
                yfit[size_t(i)] = acc;
            }
            // False on the first point, where lastFit is -1 and i is 0, so index -1 is not read.
            if (lastFit < i - 1) {
                // points skipped within delta: linear interpolation between the fits
                const double x0 = x[size_t(lastFit)], x1 = x[size_t(i)], y0 = yfit[size_t(lastFit)],
                             y1 = yfit[size_t(i)];
                for (long long j = lastFit + 1; j < i; ++j) {
                    const double a = (x[size_t(j)] - x0) / (x1 - x0);
                    yfit[size_t(j)] = a * y1 + (1.0 - a) * y0;
                }
            }
            lastFit = i;
            const double cut = x[size_t(i)] + delta;
            long long kk = lastFit + 1;
            for (; kk < n; ++kk) {
                if (x[size_t(kk)] > cut)
                    break;
                // Points with the same x share the fit, and lastFit moves past them so that the
                // interpolation does not divide by a zero gap.
                if (x[size_t(kk)] == x[size_t(i)]) {
                    yfit[size_t(kk)] = yfit[size_t(i)];
                    lastFit = kk;
                }
            }
            // Jumps to the last point within delta, or to the next point if there is none. From x
            // = 0 in {0, 1, 2, 3, 4} with delta = 2.5, the next fit is at 2 and the point at 1 is
            // interpolated. The scan stopping at n makes the final point a fitted one.
            i = std::max(kk - 1, lastFit + 1);
            if (lastFit >= n - 1)
                break;
        }
        if (robiter == it)
            break;
        std::vector<double> r(static_cast<size_t>(n));
        for (long long j = 0; j < n; ++j)
            r[size_t(j)] = std::abs(y[size_t(j)] - yfit[size_t(j)]);
        std::vector<double> sorted = r;
        std::sort(sorted.begin(), sorted.end());
        const double median = n % 2 ? sorted[size_t(n / 2)] : (sorted[size_t(n / 2 - 1)] + sorted[size_t(n / 2)]) / 2.0;
        for (long long j = 0; j < n; ++j) {
            double v = r[size_t(j)];
            // When at least half the residuals are zero there is no scale to divide by, so a
            // nonzero residual counts as an outlier with weight 0 and a zero one keeps weight 1.
            if (median == 0)
                v = v > 0 ? 1 : v;
            else
                v /= 6.0 * median;
            if (v >= 1.0)
                v = 1.0;
            // Bisquare weight: a residual of 3 medians gives v = 0.5 and a weight of 0.5625; from
            // 6 medians on the weight is 0.
            const double b = 1 - v * v;
            residW[size_t(j)] = b * b;
        }
    }
    return yfit;
}

}  // namespace tvn::dsp
