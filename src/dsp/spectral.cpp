/*
 * Builds window functions and estimates power spectra from real samples by averaging the
 * transforms of overlapping, windowed segments. A spectrum request checks its options, fetches or
 * builds a window, derives the power scale from the window's sums, then detrends, windows and
 * transforms one segment after another before the mean or median is taken per bin. periodogram
 * only prepares options and hands over to welch, so both share the same arithmetic. Recently used
 * periodic windows sit in a list shared between threads under a mutex. Sums and operation orders
 * follow the array library, so reordering them can change the last bits of the results.
 */
#include "dsp/spectral.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>

#include <QHash>
#include <fftw3.h>

#include "base/arraysum.h"
#include "base/errors.h"
#include "base/executor.h"
#include "dsp/fftwplan.h"

namespace tvn::dsp {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Pairwise sum of the real parts of one run of complex numbers stored interleaved (re, im) with
// zero imaginary parts, as the array library sums a complex array; re[] holds the real parts only,
// each taken through `f` (so squares need no array of their own).
template <class F> double pairwiseComplexReal(const double *re, long long nd, const F &f)
{
    // nd counts doubles (2 per complex value)
    if (nd < 8) {
        // Fewer than four values are added one after another. With nd = 6 the index i runs 0, 2, 4
        // and reads re[0], re[1] and re[2].
        double r = 0.;
        for (long long i = 0; i < nd; i += 2)
            r += f(re[i / 2]);
        return r;
    }
    // Up to 64 values are added in four separate lanes, because eight interleaved doubles hold
    // four real parts. The lanes and the order in which they are joined fix the rounding, so
    // neither can be rearranged freely.
    if (nd <= 128) {
        double r[4];
        for (int j = 0; j < 4; ++j)
            r[j] = f(re[j]);
        // The first eight doubles already seeded the lanes. With nd = 22, which is 11 values, this
        // loop takes values 4 to 7, stops at i = 16, and the tail loop below adds values 8, 9 and
        // 10.
        long long i = 8;
        for (; i < nd - (nd % 8); i += 8)
            for (int j = 0; j < 4; ++j)
                r[j] += f(re[i / 2 + j]);
        double res = (r[0] + r[1]) + (r[2] + r[3]);
        for (; i < nd; i += 2)
            res += f(re[i / 2]);
        return res;
    }
    // The split is rounded down to a multiple of eight doubles so that the left part fills whole
    // lanes. With nd = 200, n2 goes from 100 to 96: the left part is 48 values, and the right part
    // starts at re + 48 with 104 doubles. The offset is n2 / 2 because re has one double per value
    // while nd counts two.
    long long n2 = nd / 2;
    n2 -= n2 % 8;
    return pairwiseComplexReal(re, n2, f) + pairwiseComplexReal(re + n2 / 2, nd - n2, f);
}

// The complex array's runs (kArraySumRun values each, as for real arrays) added in order.
template <class F> double complexRealSum(std::span<const double> v, const F &f)
{
    double s = 0;
    // The pairwise tree restarts with each run and the run totals are added plainly, so the run
    // length influences the rounding as well. The factor 2 turns a count of values into the count
    // of doubles that the helper expects.
    for (std::size_t at = 0; at < v.size(); at += kArraySumRun) {
        const std::size_t n = std::min(kArraySumRun, v.size() - at);
        s += pairwiseComplexReal(v.data() + at, 2 * (long long)n, f);
    }
    return s;
}

double complexSum(std::span<const double> v)
{
    return complexRealSum(v, [](double x) { return x; });
}

// Squares are formed as they are read, which spares a second array as long as the window.
double complexSumOfSquares(std::span<const double> v)
{
    return complexRealSum(v, [](double x) { return x * x; });
}

std::vector<double> ones(long long n)
{
    return std::vector<double>(size_t(n), 1.0);
}

// linspace(start, stop, n) as the array library computes it: i * step + start, the last point exact.
std::vector<double> linspace(double start, double stop, long long n)
{
    std::vector<double> y(static_cast<size_t>(n));
    if (n == 0)
        return y;
    // The only caller passes at least two points, so the divisor is 1 or more.
    const double step = (stop - start) / double(n - 1);
    for (long long i = 0; i < n; ++i)
        y[size_t(i)] = double(i) * step + start;
    // Rounding in step could leave the last point slightly off, so it is overwritten with stop
    // itself.
    if (n > 1)
        y[size_t(n - 1)] = stop;
    return y;
}

// Sum of cosines over one turn from -pi to pi. It needs m of at least 2, since the step divides by
// m - 1, and at least one coefficient; getWindow ensures both. With a = {0.5, 0.5} and m = 5 the
// angles are -pi, -pi/2, 0, pi/2 and pi, which gives 0, 0.5, 1, 0.5, 0 up to rounding.
std::vector<double> generalCosine(long long m, std::span<const double> a)
{
    // fac = linspace(-pi, pi, m); w = sum_k a[k] cos(k fac), accumulated in k order.
    const double step = (kPi - -kPi) / double(m - 1);
    std::vector<double> w(static_cast<size_t>(m));
    // Each sample stands alone: long windows are computed on every core.
    parallelFor(std::size_t(m), std::size_t(1) << 16, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            // Computing the angle from the index, not by adding up steps, lets blocks run in any
            // order with identical results. The last angle is pinned to pi, as linspace pins its
            // last point.
            const double fac = (long long)i == m - 1 ? kPi : double(i) * step + -kPi;
            double v = 0.0 + a[0];  // cos(0 * fac) is exactly 1
            for (size_t k = 1; k < a.size(); ++k)
                v += a[k] * std::cos(double(k) * fac);
            w[i] = v;
        }
    });
    return w;
}

double sinc(double x)
{
    const double y = kPi * (x == 0 ? 1.0e-20 : x);
    return std::sin(y) / y;
}

// Taylor window: a constant plus nbar - 1 cosine terms whose weights come from the sidelobe level
// sll in decibels. With nbar of 1 there are no terms and the result is all ones.
std::vector<double> taylor(long long m, int nbar, double sll)
{
    // The decibel level becomes an amplitude ratio: sll = 30 gives 10^1.5, about 31.6.
    const double b = std::pow(10.0, sll / 20);
    const double a = std::acosh(b) / kPi;
    const double s2 = double(nbar) * double(nbar) / (a * a + (nbar - 0.5) * (nbar - 0.5));
    std::vector<double> fm(size_t(std::max(nbar - 1, 0)));
    for (int mi = 0; mi < nbar - 1; ++mi) {
        const double mm = double(mi + 1);
        const double m2 = mm * mm;
        const double sign = mi % 2 == 0 ? 1.0 : -1.0;
        double numer = 1.0;
        for (int j = 0; j < nbar - 1; ++j) {
            const double maj = double(j + 1) - 0.5;
            numer *= 1 - m2 / s2 / (a * a + maj * maj);
        }
        numer *= sign;
        // The denominator is a product over the other terms, split in two so that j == mi is left
        // out. That factor would be 1 - m2 / m2 = 0 and the division below would fail.
        double d1 = 1.0, d2 = 1.0;
        for (int j = 0; j < mi; ++j)
            d1 *= 1 - m2 / (double(j + 1) * double(j + 1));
        for (int j = mi + 1; j < nbar - 1; ++j)
            d2 *= 1 - m2 / (double(j + 1) * double(j + 1));
        fm[size_t(mi)] = numer / (2 * d1 * d2);
    }
    auto wAt = [&](double n) {
        double dot = 0.0;
        for (int j = 0; j < nbar - 1; ++j)
            dot += fm[size_t(j)] * std::cos(2 * kPi * double(j + 1) * (n - double(m) / 2. + 0.5) / double(m));
        return 1 + 2 * dot;
    };
    std::vector<double> w(static_cast<size_t>(m));
    for (long long i = 0; i < m; ++i)
        w[size_t(i)] = wAt(double(i));
    // Scales by the value at the exact centre, where every cosine is 1. For odd m the middle
    // sample becomes 1; for even m the centre lies between two samples (1.5 for m = 4), so wAt
    // takes a double and no sample sits on the peak.
    const double scale = 1.0 / wAt(double(m - 1) / 2);
    for (double &v : w)
        v *= scale;
    return w;
}

// Optional window parameters are positional, and those missing at the end take the fallback.
double param(std::span<const double> p, size_t i, double fallback)
{
    return i < p.size() ? p[i] : fallback;
}

// Guards the branches of getWindow that index p directly; it must run before them.
void requireParams(const QString &name, std::span<const double> p, size_t n)
{
    if (p.size() < n)
        throw ValueError(QStringLiteral("The '%1' window needs one or more parameters -- pass a tuple.").arg(name));
}

}  // namespace

// Names offered for choice, each of which getWindow can build without parameters. Windows that
// require parameters, such as kaiser or gaussian, are left out, and a new entry here also needs a
// key in the alias table.
QStringList windowNames()
{
    return {"boxcar",         "triang",  "parzen",      "bohman",   "blackman", "nuttall",
            "blackmanharris", "flattop", "bartlett",    "barthann", "hamming",  "cosine",
            "hann",           "hanning", "exponential", "tukey",    "taylor",   "lanczos"};
}

// Resolves an alias, checks parameters, settles the short lengths, then fills w by formula. A
// periodic window is the symmetric one of n + 1 points without its last point: a periodic hann
// with n = 4 is 0, 0.5, 1, 0.5, taken from the five-point 0, 0.5, 1, 0.5, 0.
std::vector<double> getWindow(const QString &nameIn, long long n, bool periodic, std::span<const double> p)
{
    if (n < 0)
        throw ValueError("Window length M must be a non-negative integer");
    // Maps each accepted spelling to the name the branches below test for. The lookup is exact, so
    // "Hann" with a capital is rejected. A target without a matching branch would leave w empty.
    static const QHash<QString, QString> aliases = {{"barthann", "barthann"},
                                                    {"brthan", "barthann"},
                                                    {"bth", "barthann"},
                                                    {"bartlett", "bartlett"},
                                                    {"bart", "bartlett"},
                                                    {"brt", "bartlett"},
                                                    {"blackman", "blackman"},
                                                    {"black", "blackman"},
                                                    {"blk", "blackman"},
                                                    {"blackmanharris", "blackmanharris"},
                                                    {"blackharr", "blackmanharris"},
                                                    {"bkh", "blackmanharris"},
                                                    {"bohman", "bohman"},
                                                    {"bman", "bohman"},
                                                    {"bmn", "bohman"},
                                                    {"boxcar", "boxcar"},
                                                    {"box", "boxcar"},
                                                    {"ones", "boxcar"},
                                                    {"rect", "boxcar"},
                                                    {"rectangular", "boxcar"},
                                                    {"cosine", "cosine"},
                                                    {"halfcosine", "cosine"},
                                                    {"exponential", "exponential"},
                                                    {"poisson", "exponential"},
                                                    {"flattop", "flattop"},
                                                    {"flat", "flattop"},
                                                    {"flt", "flattop"},
                                                    {"hamming", "hamming"},
                                                    {"hamm", "hamming"},
                                                    {"ham", "hamming"},
                                                    {"hann", "hann"},
                                                    {"han", "hann"},
                                                    {"hanning", "hann"},
                                                    {"lanczos", "lanczos"},
                                                    {"sinc", "lanczos"},
                                                    {"nuttall", "nuttall"},
                                                    {"nutl", "nuttall"},
                                                    {"nut", "nuttall"},
                                                    {"parzen", "parzen"},
                                                    {"parz", "parzen"},
                                                    {"par", "parzen"},
                                                    {"taylor", "taylor"},
                                                    {"taylorwin", "taylor"},
                                                    {"triangle", "triang"},
                                                    {"triang", "triang"},
                                                    {"tri", "triang"},
                                                    {"tukey", "tukey"},
                                                    {"tuk", "tukey"},
                                                    {"kaiser", "kaiser"},
                                                    {"ksr", "kaiser"},
                                                    {"gaussian", "gaussian"},
                                                    {"gauss", "gaussian"},
                                                    {"gss", "gaussian"},
                                                    {"general gaussian", "general_gaussian"},
                                                    {"general_gaussian", "general_gaussian"},
                                                    {"general gauss", "general_gaussian"},
                                                    {"general_gauss", "general_gaussian"},
                                                    {"ggs", "general_gaussian"},
                                                    {"general_cosine", "general_cosine"},
                                                    {"general_hamming", "general_hamming"}};
    const auto it = aliases.constFind(nameIn);
    if (it == aliases.constEnd())
        throw ValueError("Unknown window type.");
    const QString name = *it;
    // Runs before the shortcuts for short lengths, so a missing parameter is reported even for n =
    // 0 or 1.
    if (name == "kaiser" || name == "gaussian" || name == "general_hamming")
        requireParams(name, p, 1);
    if (name == "general_gaussian")
        requireParams(name, p, 2);
    if (name == "general_cosine")
        requireParams(name, p, 1);
    if (name == "tukey") {
        // Handles the limits of the taper fraction first, because the formula further down divides
        // by alpha. Zero or less means no taper, and 1 or more leaves no flat part, which is a
        // hann window.
        const double alpha = param(p, 0, 0.5);
        if (n <= 1 || alpha <= 0)
            return ones(n);
        if (alpha >= 1.0)
            return getWindow("hann", n, periodic);
    }
    // Gives an empty window for 0 and a single 1 for 1. From here on m is at least 2, which the
    // divisions by m - 1 rely on.
    if (n <= 1)
        return ones(n);
    const long long m = periodic ? n + 1 : n;
    std::vector<double> w;
    if (name == "boxcar") {
        w = ones(m);
    } else if (name == "triang") {
        std::vector<double> half;
        // Builds the rising half, then mirrors it. For m = 4 the half is 0.25, 0.75 and is
        // mirrored whole; for m = 5 it is 1/3, 2/3, 1 and the mirror skips the middle value so
        // that the peak appears once.
        for (long long k = 1; k <= (m + 1) / 2; ++k)
            half.push_back(m % 2 == 0 ? (2.0 * double(k) - 1.0) / double(m) : 2.0 * double(k) / (double(m) + 1.0));
        w = half;
        if (m % 2 == 0)
            w.insert(w.end(), half.rbegin(), half.rend());
        else
            w.insert(w.end(), half.rbegin() + 1, half.rend());
    } else if (name == "parzen") {
        std::vector<double> wa, wb;
        // Positions run from -(m - 1) / 2 to (m - 1) / 2. Those left of q use the outer cubic,
        // those within a quarter of the span use the inner one, and the right outer part matches
        // neither test because it is the left one reversed. For m = 5, wa is {0.016} and wb is
        // {0.424, 1, 0.424}.
        const double q = -double(m - 1) / 4.0;
        for (long long i = 0;; ++i) {
            const double v = -double(m - 1) / 2.0 + double(i) * 1.0;
            if (!(v < double(m - 1) / 2.0 + 0.5))
                break;
            const double av = std::abs(v) / (double(m) / 2.0);
            if (v < q)
                wa.push_back(2 * std::pow(1 - std::abs(v) / (double(m) / 2.0), 3.0));
            if (std::abs(v) <= double(m - 1) / 4.0)
                wb.push_back(1 - 6 * (av * av) + 6 * std::pow(av, 3.0));
        }
        w = wa;
        w.insert(w.end(), wb.begin(), wb.end());
        w.insert(w.end(), wa.rbegin(), wa.rend());
    } else if (name == "bohman") {
        const std::vector<double> l = linspace(-1, 1, m);
        // Both ends are set to exact zeros; the formula would leave a tiny remainder there, as
        // sin(kPi) is not exactly 0.
        w.push_back(0.0);
        for (long long i = 1; i < m - 1; ++i) {
            const double fac = std::abs(l[size_t(i)]);
            w.push_back((1 - fac) * std::cos(kPi * fac) + 1.0 / kPi * std::sin(kPi * fac));
        }
        w.push_back(0.0);
    } else if (name == "blackman") {
        const double a[] = {0.42, 0.50, 0.08};
        w = generalCosine(m, a);
    } else if (name == "nuttall") {
        const double a[] = {0.3635819, 0.4891775, 0.1365995, 0.0106411};
        w = generalCosine(m, a);
    } else if (name == "blackmanharris") {
        const double a[] = {0.35875, 0.48829, 0.14128, 0.01168};
        w = generalCosine(m, a);
    } else if (name == "flattop") {
        const double a[] = {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
        w = generalCosine(m, a);
    } else if (name == "bartlett") {
        for (long long i = 0; i < m; ++i) {
            // Unlike triang, this triangle reaches zero at both ends: m = 5 gives 0, 0.5, 1, 0.5,
            // 0.
            const double v = 2.0 * double(i) / double(m - 1);
            w.push_back(double(i) <= double(m - 1) / 2.0 ? v : 2.0 - v);
        }
    } else if (name == "barthann") {
        for (long long i = 0; i < m; ++i) {
            const double fac = std::abs(double(i) / (double(m) - 1.0) - 0.5);
            w.push_back(0.62 - 0.48 * fac + 0.38 * std::cos(2 * kPi * fac));
        }
    } else if (name == "hamming" || name == "hann" || name == "general_hamming") {
        // The two weights sum to 1, so the centre is 1 and the ends are 2 * alpha - 1: 0.08 for
        // hamming and 0 for hann.
        const double alpha = name == "hamming" ? 0.54 : name == "hann" ? 0.5 : p[0];
        const double a[] = {alpha, 1. - alpha};
        w = generalCosine(m, a);
    } else if (name == "general_cosine") {
        w = generalCosine(m, p);
    } else if (name == "cosine") {
        for (long long i = 0; i < m; ++i)
            w.push_back(std::sin(kPi / double(m) * (double(i) + .5)));
    } else if (name == "exponential") {
        // The first parameter is the centre and the second the decay length. NaN as the centre
        // selects the middle, so a caller can set the decay alone.
        const double center = p.size() > 0 && !std::isnan(p[0]) ? p[0] : double(m - 1) / 2;
        const double tau = param(p, 1, 1.0);
        for (long long i = 0; i < m; ++i)
            w.push_back(std::exp(-std::abs(double(i) - center) / tau));
    } else if (name == "tukey") {
        const double alpha = param(p, 0, 0.5);
        // Number of steps in each taper. For m = 9 and alpha = 0.5 the width is 2: samples 0 to 2
        // rise from 0 to 1, samples 3 to 5 are 1, and samples 6 to 8 fall back to 0.
        const long long width = (long long)std::floor(alpha * double(m - 1) / 2.0);
        for (long long i = 0; i < m; ++i) {
            const double n1 = double(i);
            if (i <= width)
                w.push_back(0.5 * (1 + std::cos(kPi * (-1 + 2.0 * n1 / alpha / double(m - 1)))));
            else if (i < m - width - 1)
                w.push_back(1.0);
            else
                w.push_back(0.5 * (1 + std::cos(kPi * (-2.0 / alpha + 1 + 2.0 * n1 / alpha / double(m - 1)))));
        }
    } else if (name == "taylor") {
        w = taylor(m, int(param(p, 0, 4)), param(p, 1, 30));
    } else if (name == "lanczos") {
        std::vector<double> wh;
        // Only the right half is computed, then mirrored, which keeps the window exactly
        // symmetric. For m = 5, v is 3 and 4, giving about 0.637 and 0, and the exact middle 1 is
        // inserted between the halves. For m = 4, v starts at 2 and there is no middle sample.
        const double start = m % 2 == 0 ? double(m) / 2 : double(m + 1) / 2;
        for (double v = start; v < double(m); v += 1.0)
            wh.push_back(sinc(2. * v / double(m - 1) - 1.0));
        w.assign(wh.rbegin(), wh.rend());
        if (m % 2 == 1)
            w.push_back(1.0);
        w.insert(w.end(), wh.begin(), wh.end());
    } else if (name == "kaiser") {
        const double beta = p[0], alpha = double(m - 1) / 2.0;
        const double den = std::cyl_bessel_i(0.0, beta);
        for (long long i = 0; i < m; ++i) {
            // r runs from -1 to 1, so the square root stays real. At the ends the Bessel argument
            // is 0 and the value is 1 / den; at the centre it is 1.
            const double r = (double(i) - alpha) / alpha;
            w.push_back(std::cyl_bessel_i(0.0, beta * std::sqrt(1 - r * r)) / den);
        }
    } else if (name == "gaussian") {
        // The parameter is the standard deviation in samples.
        const double sig2 = 2 * p[0] * p[0];
        for (long long i = 0; i < m; ++i) {
            const double v = double(i) - (double(m) - 1.0) / 2.0;
            w.push_back(std::exp(-(v * v) / sig2));
        }
    } else if (name == "general_gaussian") {
        for (long long i = 0; i < m; ++i) {
            const double v = double(i) - (double(m) - 1.0) / 2.0;
            // The first parameter is the shape and the second the width. A shape of 1 gives the
            // plain gaussian with the width as its standard deviation.
            w.push_back(std::exp(-0.5 * std::pow(std::abs(v / p[1]), 2 * p[0])));
        }
    }
    // Removes the extra point that m = n + 1 added, so the length is n again.
    if (periodic)
        w.pop_back();
    return w;
}

Detrend detrendFromName(const QString &name)
{
    if (name == "constant" || name == "c")
        return Detrend::Constant;
    if (name == "linear" || name == "l")
        return Detrend::Linear;
    throw ValueError("Trend type must be 'linear' or 'constant'.");
}

// Translates the dialog's own words and passes the rest on, so "linear" and the one-letter forms
// work here too and unknown text throws ValueError. "none" is accepted only here, not by
// detrendFromName.
Detrend detrendFromDialogText(const QString &text)
{
    if (text == "none")
        return Detrend::None;
    if (text == "default" || text == "mean")
        return Detrend::Constant;
    return detrendFromName(text);
}

double pairwiseSum(std::span<const double> a)
{
    return arraySum(a);
}

// Works in place and leaves an empty span alone.
void detrend(std::span<double> d, Detrend type)
{
    const size_t n = d.size();
    if (type == Detrend::None || n == 0)
        return;
    if (type == Detrend::Constant) {
        const double mean = pairwiseSum(d) / double(n);
        for (double &v : d)
            v -= mean;
        return;
    }
    // Least-squares line over t = k / n, k = 1..n, fitted about the centre for accuracy.
    double tm = 0, ym = 0;
    for (size_t k = 0; k < n; ++k) {
        tm += double(k + 1) * 1.0 / double(n);
        ym += d[k];
    }
    tm /= double(n);
    ym /= double(n);
    double stt = 0, sty = 0;
    // Offsets from the mean position make slope and mean independent of each other. For d = {1, 3,
    // 5}, t is 1/3, 2/3, 1, the slope is 6 and the intercept 3 - 6 * 2/3 = -1, so the residuals
    // are zero up to rounding.
    for (size_t k = 0; k < n; ++k) {
        const double t = double(k + 1) * 1.0 / double(n) - tm;
        stt += t * t;
        sty += t * (d[k] - ym);
    }
    // A single sample has no spread in t. Its slope is taken as 0, the intercept is then the
    // sample itself, and the result is 0.
    const double slope = stt > 0 ? sty / stt : 0.0;
    const double icpt = ym - slope * tm;
    for (size_t k = 0; k < n; ++k)
        d[k] = d[k] - (double(k + 1) * 1.0 / double(n) * slope + icpt);
}

Scaling scalingFromName(const QString &name)
{
    if (name == "density")
        return Scaling::Density;
    if (name == "spectrum")
        return Scaling::Spectrum;
    throw ValueError(QStringLiteral("Unknown scaling: '%1'").arg(name));
}

// Frequencies in transform order: zero and the positive ones, then the negative ones rising
// towards zero. In units of fs / n, n = 5 gives 0, 1, 2, -2, -1 and n = 4 gives 0, 1, -2, -1, so
// for even n the half-rate bin is negative.
std::vector<double> fftfreq(long long n, double fs)
{
    if (n <= 0)
        throw ValueError("n should be an integer greater than 0");
    const double val = 1.0 / (double(n) * (1.0 / fs));
    std::vector<double> f(static_cast<size_t>(n));
    const long long nPos = (n - 1) / 2 + 1;
    for (long long i = 0; i < nPos; ++i)
        f[size_t(i)] = double(i) * val;
    for (long long i = nPos, k = -(n / 2); i < n; ++i, ++k)
        f[size_t(i)] = double(k) * val;
    return f;
}

std::vector<double> rfftfreq(long long n, double fs)
{
    if (n <= 0)
        throw ValueError("n should be an integer greater than 0");
    const double val = 1.0 / (double(n) * (1.0 / fs));
    // Only the non-negative half. For n = 4 and fs = 4 this is 0, 1, 2: the half-rate bin is
    // positive here, while fftfreq lists it as negative.
    std::vector<double> f(size_t(n / 2 + 1));
    parallelFor(f.size(), std::size_t(1) << 18, [&](std::size_t b, std::size_t e) {
        for (size_t i = b; i < e; ++i)
            f[i] = double(i) * val;
    });
    return f;
}

namespace {

// Windows are pure functions of name, length and parameters, and the spectra of one recording ask
// for the same long window again and again: the last few are kept (a bounded number of bytes).
std::shared_ptr<const std::vector<double>> sharedWindow(const QString &name, long long n,
                                                        std::span<const double> params)
{
    struct Kept {
        QString name;
        long long n;
        std::vector<double> params;
        std::shared_ptr<const std::vector<double>> values;
    };
    // Guards the list below. It is held for the search and for the insertion, but not while a
    // window is computed, so a long build does not block other threads.
    static std::mutex mutex;
    static std::list<Kept> kept;  // most recent first
    const std::vector<double> key(params.begin(), params.end());
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->n == n && it->name == name && it->params == key) {
                // Moves the hit to the front without copying, which keeps the list in order of
                // last use. Returning at once ends the loop over the list just rearranged.
                kept.splice(kept.begin(), kept, it);
                return kept.front().values;
            }
    }
    // Two threads that miss together may both build the window and insert it; the values are equal
    // and the spare entry ages out. If getWindow throws, nothing has been stored.
    auto values = std::make_shared<const std::vector<double>>(getWindow(name, n, true, params));
    std::lock_guard<std::mutex> lock(mutex);
    kept.push_front({name, n, key, values});
    constexpr std::size_t kBytes = std::size_t(128) << 20, kCount = 8;
    std::size_t bytes = 0, count = 0;
    for (auto it = kept.begin(); it != kept.end();) {
        // Walks from newest to oldest. The newest entry stays even if it alone exceeds the budget.
        // Dropped entries still count in bytes, so once the budget is passed all older ones go:
        // sizes of 100, 60 and 10 MiB keep only the first. Callers that still hold a dropped
        // window keep it alive through their shared_ptr.
        bytes += it->values->size() * sizeof(double);
        if (++count > 1 && (count > kCount || bytes > kBytes))
            it = kept.erase(it);
        else
            ++it;
    }
    return values;
}

}  // namespace

// Validates the options in dependency order: segment length, transform length, then overlap. Empty
// input gives an empty Spectrum before any option is checked.
Spectrum welch(std::span<const double> x, const WelchOptions &o)
{
    if (x.empty())
        return {};
    const long long len = (long long)x.size();
    if (o.nperseg && *o.nperseg < 1)
        throw ValueError("nperseg must be a positive integer");
    std::shared_ptr<const std::vector<double>> named;
    long long nperseg = 0;
    // Explicit window values take precedence over a named window and fix the segment length. Being
    // longer than the signal is an error here, whereas a named window is shortened to fit: 100
    // samples with the default 256 use segments of 100.
    if (!o.windowValues.empty()) {
        if (len < (long long)o.windowValues.size())
            throw ValueError("window is longer than input signal");
        if (o.nperseg && *o.nperseg != (long long)o.windowValues.size())
            throw ValueError("value specified for nperseg is different from length of window");
        nperseg = (long long)o.windowValues.size();
    } else {
        nperseg = o.nperseg ? *o.nperseg : 256;
        if (nperseg > len)
            nperseg = len;
        named = sharedWindow(o.window, nperseg, o.windowParams);
    }
    // A reference to whichever window applies. The pointer in named has to live as long as win,
    // because the cache may drop its own copy meanwhile.
    const std::vector<double> &win = named ? *named : o.windowValues;
    long long nfft = nperseg;
    if (o.nfft) {
        if (*o.nfft < nperseg)
            throw ValueError("nfft must be greater than or equal to nperseg.");
        nfft = *o.nfft;
    }
    // The default overlap follows the segment length after any shortening. An explicit overlap is
    // not adjusted, so it can be rejected once a short signal has reduced nperseg.
    const long long noverlap = o.noverlap ? *o.noverlap : nperseg / 2;
    if (noverlap >= nperseg)
        throw ValueError("noverlap must be less than nperseg.");
    if (noverlap < 0)
        throw ValueError("noverlap must be non-negative.");
    const long long step = nperseg - noverlap;
    double scale = 0;
    // Density divides by the sample rate and the window's energy, spectrum by the square of its
    // sum. For four ones at fs = 2 the scales are 1/8 and 1/16.
    if (o.scaling == Scaling::Density) {
        scale = 1.0 / (o.fs * complexSumOfSquares(win));
    } else {
        const double s = complexSum(win);
        scale = 1.0 / (s * s);
    }
    const long long nfreq = nfft / 2 + 1;
    // Counts full segments only, and is at least 1 because nperseg does not exceed len. With len =
    // 1000, nperseg = 256 and noverlap = 128 it is 872 / 128 = 6; the last segment ends at sample
    // 896 and the remaining 104 samples are not used.
    const long long nseg = (len - noverlap) / step;

    const CachedR2C plan = cachedR2C(nfft);
    FftwR2C &fft = *plan;
    std::vector<double> acc(size_t(nfreq), 0.0);
    // Holds nfreq times nseg values, so the median needs far more memory than the running sum when
    // there are many segments.
    std::vector<std::vector<double>> all;  // per segment, for the median
    if (o.average == Average::Median)
        all.assign(size_t(nfreq), std::vector<double>(size_t(nseg)));
    double *in = fft.in();
    for (long long s = 0; s < nseg; ++s) {
        // Detrend and window the segment into the transform's input buffer: in one pass from the
        // samples for a constant or no trend (the same arithmetic as detrending a copy).
        const double *seg = x.data() + s * step;
        // The line fit works in place and x is read-only, so the segment is copied first and the
        // window is applied after the trend is gone.
        if (o.detrend == Detrend::Linear) {
            std::copy_n(seg, nperseg, in);
            detrend(std::span<double>(in, size_t(nperseg)), o.detrend);
            for (long long i = 0; i < nperseg; ++i)
                in[i] = win[size_t(i)] * in[i];
        } else {
            const double mean = o.detrend == Detrend::Constant
                                    ? pairwiseSum(std::span<const double>(seg, size_t(nperseg))) / double(nperseg)
                                    : 0.0;
            const double *w = win.data();
            const auto fill = [&](std::size_t b, std::size_t e) {
                if (o.detrend == Detrend::Constant)
                    for (std::size_t i = b; i < e; ++i)
                        in[i] = w[i] * (seg[i] - mean);
                else
                    for (std::size_t i = b; i < e; ++i)
                        in[i] = w[i] * seg[i];
            };
            parallelFor(std::size_t(nperseg), std::size_t(1) << 18, fill);
        }
        // Pads the segment up to the transform length. It is repeated for each segment so that
        // nothing left in the buffer enters the transform.
        std::fill(in + nperseg, in + nfft, 0.0);
        fft.execute();
        const fftw_complex *out = fft.out();
        // a long transform's bins on every core (each bin its own sum)
        parallelFor(std::size_t(nfreq), std::size_t(1) << 18, [&](std::size_t kb, std::size_t ke) {
            for (long long k = (long long)kb; k < (long long)ke; ++k) {
                const double a = out[k][0], b = out[k][1];
                double pw = (a * a + b * b) * scale;
                // One-sided output folds the negative frequencies onto the positive ones. Zero has
                // no mirror bin, nor has the half-rate bin, which exists only for even nfft. With
                // nfft = 8 bins 1 to 3 of 0 to 4 are doubled, with nfft = 7 bins 1 to 3 of 0 to 3.
                if (o.returnOnesided && k > 0 && !(nfft % 2 == 0 && k == nfreq - 1))
                    pw *= 2;
                if (o.average == Average::Median)
                    all[size_t(k)][size_t(s)] = pw;
                else
                    acc[size_t(k)] += pw;
            }
        });
    }
    std::vector<double> &half = acc;
    // With one segment, mean and median are that segment's own values, so neither a division nor a
    // bias correction is needed.
    if (o.average == Average::Mean || nseg == 1) {
        if (o.average == Average::Median)
            for (long long k = 0; k < nfreq; ++k)
                half[size_t(k)] = all[size_t(k)][0];
        else if (nseg > 1)
            for (long long k = 0; k < nfreq; ++k)
                half[size_t(k)] /= double(nseg);
    } else {
        std::vector<double> ii;
        // The median of such power values lies below their mean for noise, and this alternating
        // series gives the ratio. For nseg = 5 the terms are 1/3 - 1/2 and 1/5 - 1/4, so bias is
        // about 0.783 and dividing by it raises the median to the level of a mean.
        for (long long i = 1; i <= (nseg - 1) / 2; ++i)
            ii.push_back(1. / (2.0 * double(i) + 1) - 1. / (2.0 * double(i)));
        const double bias = 1 + pairwiseSum(ii);
        for (long long k = 0; k < nfreq; ++k) {
            std::vector<double> &v = all[size_t(k)];
            std::sort(v.begin(), v.end());
            // An even number of segments has no middle value, so the two nearest ones are
            // averaged.
            const double med = nseg % 2 ? v[size_t(nseg / 2)] : (v[size_t(nseg / 2 - 1)] + v[size_t(nseg / 2)]) / 2.0;
            half[size_t(k)] = med / bias;
        }
    }
    Spectrum out;
    if (o.returnOnesided) {
        out.freqs = rfftfreq(nfft, o.fs);
        out.pxx = std::move(half);
    } else {
        out.freqs = fftfreq(nfft, o.fs);
        out.pxx.resize(size_t(nfft));
        // Real input has equal power at plus and minus each frequency, so the upper bins are read
        // back from the lower half. For nfft = 5 the indices are 0, 1, 2, 2, 1, which matches the
        // order of fftfreq. These values were not doubled above.
        for (long long k = 0; k < nfft; ++k)
            out.pxx[size_t(k)] = half[size_t(k <= nfft / 2 ? k : nfft - k)];
    }
    return out;
}

// Runs welch with a single segment spanning the samples used, so the averaging method makes no
// difference.
Spectrum periodogram(std::span<const double> x, const PeriodogramOptions &o)
{
    if (x.empty())
        return {};
    const long long len = (long long)x.size();
    long long nperseg = len;
    std::optional<long long> nfft = o.nfft;
    if (nfft) {
        if (*nfft < 1)
            throw ValueError("nfft must be a positive integer");
        if (*nfft == len) {
            nperseg = *nfft;
        } else if (*nfft > len) {
            // A longer transform keeps all samples and welch pads with zeros: 1000 samples with
            // nfft = 1024 get 24 zeros.
            nperseg = len;
        } else {
            // A shorter transform uses only the first samples: with 1000 samples and nfft = 256
            // the other 744 are ignored. Clearing nfft lets welch take the segment length as the
            // transform length.
            x = x.first(size_t(*nfft));
            nperseg = *nfft;
            nfft.reset();
        }
    }
    WelchOptions w;
    w.fs = o.fs;
    w.window = o.window;
    w.windowParams = o.windowParams;
    w.nperseg = nperseg;
    w.noverlap = 0;
    w.nfft = nfft;
    w.detrend = o.detrend;
    w.returnOnesided = o.returnOnesided;
    w.scaling = o.scaling;
    return welch(x, w);
}

}  // namespace tvn::dsp
