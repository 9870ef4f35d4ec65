#include "fit/catalog.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <set>
#include <string_view>
#include <type_traits>

#include "base/errors.h"
#include "fit/formula.h"
#include "fit/pointmemo.h"
#include "fit/vecmath.h"

namespace tvn::fit::catalog {

double not_zero(double value)
{
    double m = std::fabs(value);
    if (!(m > tiny))
        m = tiny;
    return std::copysign(m, value);
}

double positive_not_zero(double value)
{
    return not_zero(value < 0 ? 0.0 : value);
}

void heaviside(std::span<const double> t, std::span<double> out)
{
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double v = t[i];
        out[i] = std::isnan(v) ? v : (v < 0 ? 0.0 : (v == 0 ? 0.5 : 1.0));
    }
}

namespace {

double step(double v)
{
    return std::isnan(v) ? v : (v < 0 ? 0.0 : (v == 0 ? 0.5 : 1.0));
}

double zeroNan(double v)
{
    return std::isnan(v) ? 0.0 : v;
}

}  // namespace

void eventfinderFunc(std::span<const double> t, double tau1, double tau2, double mu1, double mu2, double a, double b,
                     std::span<double> out)
{
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Before a step the exponential may overflow: inf * 0 is NaN and must contribute nothing.
        const double fall = zeroNan((std::exp((mu1 - t[i]) / tau1) - 1) * step(t[i] - mu1));
        const double rise = zeroNan((1 - std::exp((mu2 - t[i]) / tau2)) * step(t[i] - mu2));
        out[i] = a * (fall + rise) + b;
    }
}

void multiStateFunc(std::span<const double> t, double tau, double mu, double a, std::span<double> out)
{
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double rise = zeroNan(1 - std::exp((mu - t[i]) / tau));
        out[i] = (a * step(t[i] - mu)) * rise;
    }
}

void gaussianAmp(std::span<const double> x, double y0, double amplitude, double center, double sigma,
                 std::span<double> out)
{
    const double h = amplitude / (std::sqrt(2 * std::numbers::pi) * sigma);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double d = x[i] - center;
        out[i] = y0 + h * std::exp(-(d * d) / (2 * sigma * sigma));
    }
}

namespace {

constexpr double pi = std::numbers::pi;
constexpr std::size_t kMaxArgs = 8;

enum class Guard { NotZero, PositiveNotZero };

using Value = double (*)(double x, const double *p);
// g[k] = d value / d p[k] at x, for the guarded parameters.
using Gradient = void (*)(double x, const double *p, double *g);

// The same over a piece of x (jac column-major with x.size() rows), for the functions long fits
// spend their time in: the exponentials then go through the vector exp.
using SpanValue = void (*)(std::span<const double> x, const double *p, std::span<double> out);
using SpanGradient = void (*)(std::span<const double> x, const double *p, std::span<double> jac);
// Both at once where they share their exponentials; the same numbers as the two apart.
using SpanBoth = void (*)(std::span<const double> x, const double *p, std::span<double> out, std::span<double> jac);

// Value and gradient at one point in one call, sharing their exponentials or powers: the value
// as Value computes it (the same operations in the same order), g the function's one gradient.
using PointBoth = double (*)(double x, const double *p, double *g);

// A catalogue function computes its gradient in one place: point by point (the gradient alone, or
// value and gradient in one call, the gradient alone then taken from that call), or over pieces
// of x (one span function gives value, gradient or both).
struct Kernel {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::pair<int, Guard>> guards;  // applied in order on entry
    Value f;
    Gradient df;
    PointBoth both;
    SpanValue fv;
    SpanGradient dfv;
    SpanBoth bothv;
};

double factorial(double x)
{
    return x >= 0 ? std::tgamma(x + 1) : 0.0;
}

// (w2 + w3 - 2) / (w2 - 1) and its sibling are divisions of plain numbers: a width of exactly 1
// is refused rather than turned into infinities.
void betaCheck(const double *p)
{
    if (p[4] == 1.0 || p[5] == 1.0)
        throw ValueError("float division by zero");
}

// the one-phase decay over pieces of x, the exponentials through the vector exp
// The parameters are read into locals first: through the pointer the compiler must assume each
// store may change them and keeps the loops scalar.
TVN_FIT_WIDE void expdec1Span(std::span<const double> x, const double *p, double *out, std::span<double> jac,
                              bool gradient)
{
    const std::size_t n = x.size();
    const std::span<double> e = jac.subspan(n, n);  // the exponentials, d/da, in their own column
    const double y0 = p[0], a = p[1], t = p[2], slope = p[1] / (p[2] * p[2]);
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict ex = j0 + n, *__restrict j2 = ex + n;
    for (std::size_t i = 0; i < n; ++i)
        ex[i] = -xs[i] / t;
    expInto(e, e);
    if (out) {
        double *__restrict o = out;
        for (std::size_t i = 0; i < n; ++i)
            o[i] = y0 + a * ex[i];
    }
    if (!gradient)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        j0[i] = 1;
        j2[i] = slope * ex[i] * xs[i];
    }
}

// Sums of decays y0 + A1 exp(-x/t1) + A2 exp(-x/t2) + ... over pieces of x: each exponential
// through the vector exp into its own derivative column (d/dAk is exp(-x/tk)), the terms added in
// the order the formula writes them.
TVN_FIT_WIDE void decaysGradient(std::span<const double> x, const double *p, std::size_t terms, std::span<double> jac)
{
    const std::size_t n = x.size();
    const double *__restrict xs = x.data();
    std::fill_n(jac.data(), n, 1.0);
    for (std::size_t k = 0; k < terms; ++k) {
        const double a = p[1 + 2 * k], t = p[2 + 2 * k], tt = t * t;
        double *__restrict e = jac.data() + (1 + 2 * k) * n, *__restrict d = e + n;
        for (std::size_t i = 0; i < n; ++i)
            e[i] = -xs[i] / t;
        expInto(std::span<double>(e, n), std::span<double>(e, n));
        for (std::size_t i = 0; i < n; ++i)
            d[i] = a * e[i] * xs[i] / tt;
    }
}

TVN_FIT_WIDE void decaysFrom(const double *p, std::size_t terms, const double *jac, std::size_t n, double *__restrict o)
{
    const double y0 = p[0];
    for (std::size_t i = 0; i < n; ++i)
        o[i] = y0;
    for (std::size_t k = 0; k < terms; ++k) {
        const double a = p[1 + 2 * k];
        const double *__restrict e = jac + (1 + 2 * k) * n;
        for (std::size_t i = 0; i < n; ++i)
            o[i] += a * e[i];
    }
}

void decaysValue(std::span<const double> x, const double *p, std::size_t terms, std::span<double> out)
{
    // the value's exponentials go where a Jacobian would hold them
    thread_local Vec scratch;
    scratch.resize(x.size() * (2 * terms + 1));
    decaysGradient(x, p, terms, scratch);
    decaysFrom(p, terms, scratch.data(), x.size(), out.data());
}

void decaysBoth(std::span<const double> x, const double *p, std::size_t terms, std::span<double> out,
                std::span<double> jac)
{
    decaysGradient(x, p, terms, jac);
    decaysFrom(p, terms, jac.data(), x.size(), out.data());
}

template <std::size_t Terms> void decaysValueOf(std::span<const double> x, const double *p, std::span<double> out)
{
    decaysValue(x, p, Terms, out);
}
template <std::size_t Terms> void decaysGradientOf(std::span<const double> x, const double *p, std::span<double> jac)
{
    decaysGradient(x, p, Terms, jac);
}
template <std::size_t Terms>
void decaysBothOf(std::span<const double> x, const double *p, std::span<double> out, std::span<double> jac)
{
    decaysBoth(x, p, Terms, out, jac);
}

// The two Gaussians over pieces of x, the exponential through the vector exp into the column of
// the last parameter (its derivative is a multiple of it). `out` may be null: gradient only.
TVN_FIT_WIDE void gaussSpan(std::span<const double> x, const double *p, double *out, std::span<double> jac)
{
    const std::size_t n = x.size();
    const double y0 = p[0], xc = p[1], w = p[2], a = p[3];
    const double c = 1 / (w * std::sqrt(pi / 2)), ac = a * c, cv = p[3] / (p[2] * std::sqrt(pi / 2));
    const double ww = w * w, www = w * w * w, iw = 1 / w;
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n, *__restrict j3 = j2 + n;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = xs[i] - xc;
        j3[i] = (-2 * (u * u)) / ww;
    }
    expInto(std::span<double>(j3, n), std::span<double>(j3, n));
    if (out) {
        double *__restrict o = out;
        for (std::size_t i = 0; i < n; ++i)
            o[i] = y0 + cv * j3[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double u = xs[i] - xc, e = j3[i], he = ac * e;
        j0[i] = 1;
        j1[i] = he * 4 * u / ww;
        j2[i] = he * (4 * u * u / www - iw);
        j3[i] = c * e;
    }
}

TVN_FIT_WIDE void gaussampSpan(std::span<const double> x, const double *p, double *out, std::span<double> jac)
{
    const std::size_t n = x.size();
    const double y0 = p[0], xc = p[1], w = p[2], a = p[3], ww = w * w, www = w * w * w;
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n, *__restrict j3 = j2 + n;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = xs[i] - xc;
        j3[i] = -(u * u) / (2 * ww);
    }
    expInto(std::span<double>(j3, n), std::span<double>(j3, n));
    if (out) {
        double *__restrict o = out;
        for (std::size_t i = 0; i < n; ++i)
            o[i] = y0 + a * j3[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double u = xs[i] - xc, e = j3[i];
        j0[i] = 1;
        j1[i] = a * e * u / ww;
        j2[i] = a * e * u * u / www;
    }
}

// Growths y0 + A1 exp((x - x0)/t1) [+ A2 exp((x - x0)/t2)] over pieces of x, each exponential
// through the vector exp into its own derivative column. `out` may be null: gradient only.
TVN_FIT_WIDE void growthsSpan(std::span<const double> x, const double *p, std::size_t terms, double *out,
                              std::span<double> jac)
{
    const std::size_t n = x.size();
    const double y0 = p[0], x0 = p[1];
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n;
    for (std::size_t k = 0; k < terms; ++k) {
        const double a = p[2 + 2 * k], t = p[3 + 2 * k], tt = t * t;
        double *__restrict e = jac.data() + (2 + 2 * k) * n, *__restrict d = e + n;
        for (std::size_t i = 0; i < n; ++i)
            e[i] = (xs[i] - x0) / t;
        expInto(std::span<double>(e, n), std::span<double>(e, n));
        if (k == 0)
            for (std::size_t i = 0; i < n; ++i)
                j1[i] = -a * e[i] / t;
        else
            for (std::size_t i = 0; i < n; ++i)
                j1[i] = j1[i] - a * e[i] / t;
        for (std::size_t i = 0; i < n; ++i)
            d[i] = -a * e[i] * (xs[i] - x0) / tt;
    }
    for (std::size_t i = 0; i < n; ++i)
        j0[i] = 1;
    if (!out)
        return;
    double *__restrict o = out;
    for (std::size_t i = 0; i < n; ++i)
        o[i] = y0;
    for (std::size_t k = 0; k < terms; ++k) {
        const double a = p[2 + 2 * k];
        const double *__restrict e = jac.data() + (2 + 2 * k) * n;
        for (std::size_t i = 0; i < n; ++i)
            o[i] += a * e[i];
    }
}

void expgrow1Span(std::span<const double> x, const double *p, double *out, std::span<double> jac)
{
    growthsSpan(x, p, 1, out, jac);
}
void expgrow2Span(std::span<const double> x, const double *p, double *out, std::span<double> jac)
{
    growthsSpan(x, p, 2, out, jac);
}

// The two-phase association y0 + A1 (1 - exp(-x/t1)) + A2 (1 - exp(-x/t2)): d/dAk is
// 1 - exp(-x/tk), which the value takes as it is.
TVN_FIT_WIDE void expassocSpan(std::span<const double> x, const double *p, double *out, std::span<double> jac)
{
    const std::size_t n = x.size();
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data();
    for (std::size_t i = 0; i < n; ++i)
        j0[i] = 1;
    for (std::size_t k = 0; k < 2; ++k) {
        const double a = p[1 + 2 * k], t = p[2 + 2 * k], tt = t * t;
        double *__restrict g = jac.data() + (1 + 2 * k) * n, *__restrict d = g + n;
        for (std::size_t i = 0; i < n; ++i)
            g[i] = -xs[i] / t;
        expInto(std::span<double>(g, n), std::span<double>(g, n));
        for (std::size_t i = 0; i < n; ++i) {
            const double e = g[i];
            d[i] = -a * e * xs[i] / tt;
            g[i] = 1 - e;
        }
    }
    if (!out)
        return;
    const double y0 = p[0], a1 = p[1], a2 = p[3];
    const double *__restrict g1 = jac.data() + n, *__restrict g2 = jac.data() + 3 * n;
    double *__restrict o = out;
    for (std::size_t i = 0; i < n; ++i)
        o[i] = y0 + a1 * g1[i] + a2 * g2[i];
}

// The Boltzmann sigmoid: the exponential through the vector exp into the first column.
TVN_FIT_WIDE void boltzmanSpan(std::span<const double> x, const double *p, double *out, std::span<double> jac)
{
    const std::size_t n = x.size();
    const double a1 = p[0], a2 = p[1], x0 = p[2], dx = p[3], da = a1 - a2;
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n, *__restrict j3 = j2 + n;
    for (std::size_t i = 0; i < n; ++i)
        j0[i] = (xs[i] - x0) / dx;
    expInto(std::span<double>(j0, n), std::span<double>(j0, n));
    if (out) {
        double *__restrict o = out;
        for (std::size_t i = 0; i < n; ++i)
            o[i] = da / (1 + j0[i]) + a2;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double e = j0[i], s = 1 / (1 + e);
        // s (1 - s) stays finite where exp overflows.
        const double k = da * s * (1 - s) / dx;
        j0[i] = s;
        j1[i] = 1 - s;
        j2[i] = k;
        j3[i] = k * (xs[i] - x0) / dx;
    }
}

// The Lorentzian and the hyperbolas over whole pieces: no transcendental function, but the
// point-by-point call and the scatter into the columns cost more than their arithmetic.
TVN_FIT_WIDE void lorentzSpan(std::span<const double> x, const double *p, double *out, std::span<double> jac)
{
    const std::size_t n = x.size();
    const double y0 = p[0], xc = p[1], w = p[2], ww = w * w;
    const double c2 = 2 * p[3] / pi, nn = c2 * w, c3 = (2 / pi) * w;
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n, *__restrict j3 = j2 + n;
    if (out) {
        double *__restrict o = out;
        for (std::size_t i = 0; i < n; ++i) {
            const double u = xs[i] - xc;
            o[i] = y0 + nn / (4 * (u * u) + ww);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double u = xs[i] - xc, d = 4 * (u * u) + ww, dd = d * d;
        j0[i] = 1;
        j1[i] = nn * 8 * u / dd;
        j2[i] = c2 / d - nn * 2 * w / dd;
        j3[i] = c3 / d;
    }
}

// p[0] x / (p[1] + x) [+ p[2] x / (p[3] + x) + p[4] x]
TVN_FIT_WIDE void hyperbolasSpan(std::span<const double> x, const double *p, bool two, double *out,
                                 std::span<double> jac)
{
    const std::size_t n = x.size();
    const double *__restrict xs = x.data();
    for (std::size_t k = 0; k < (two ? 2u : 1u); ++k) {
        const double a = p[2 * k], b = p[2 * k + 1];
        double *__restrict g = jac.data() + 2 * k * n, *__restrict h = g + n;
        for (std::size_t i = 0; i < n; ++i) {
            const double d = b + xs[i];
            g[i] = xs[i] / d;
            h[i] = -a * xs[i] / (d * d);
        }
    }
    if (two) {
        double *__restrict g4 = jac.data() + 4 * n;
        for (std::size_t i = 0; i < n; ++i)
            g4[i] = xs[i];
    }
    if (!out)
        return;
    double *__restrict o = out;
    const double p0 = p[0], p1 = p[1];
    if (!two) {
        for (std::size_t i = 0; i < n; ++i)
            o[i] = p0 * xs[i] / (p1 + xs[i]);
        return;
    }
    const double p2 = p[2], p3 = p[3], p4 = p[4];
    for (std::size_t i = 0; i < n; ++i)
        o[i] = p0 * xs[i] / (p1 + xs[i]) + p2 * xs[i] / (p3 + xs[i]) + p4 * xs[i];
}

void hyperblSpan(std::span<const double> x, const double *p, double *out, std::span<double> jac)
{
    hyperbolasSpan(x, p, false, out, jac);
}
void dhyperblSpan(std::span<const double> x, const double *p, double *out, std::span<double> jac)
{
    hyperbolasSpan(x, p, true, out, jac);
}

// The logistic step: (x / x0)^p as exp(p log(x / x0)) through the vector functions where the
// ratio is positive; other ratios (real values only at a whole p, infinite ones at x0 = 0) go point
// by point through pow, so data on both sides of zero fit with a whole power.
TVN_FIT_WIDE void logisticSpan(std::span<const double> x, const double *p, double *out, std::span<double> jac)
{
    const std::size_t n = x.size();
    const double a2 = p[1], x0 = p[2], q = p[3], da = p[0] - p[1];
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n, *__restrict j3 = j2 + n;
    for (std::size_t i = 0; i < n; ++i)
        j3[i] = xs[i] / x0;
    logInto(std::span<double>(j3, n), std::span<double>(j3, n));
    for (std::size_t i = 0; i < n; ++i)
        j2[i] = q * j3[i];
    expInto(std::span<double>(j2, n), std::span<double>(j2, n));
    for (std::size_t i = 0; i < n; ++i) {
        const double u = xs[i] / x0;
        if (!(u > 0) || !std::isfinite(u)) {
            j2[i] = std::pow(u, q);
            // r log|u|: the power's slope in p where r is real; its limit 0 at u = 0
            j3[i] = std::log(std::fabs(u));
        }
    }
    if (out) {
        double *__restrict o = out;
        for (std::size_t i = 0; i < n; ++i)
            o[i] = da / (1 + j2[i]) + a2;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double r = j2[i], l = j3[i], d = 1 + r, k = da / (d * d);
        j0[i] = 1 / d;
        j1[i] = 1 - 1 / d;
        // the limits where the terms meet 0 * inf: r log u tends to 0 with r (x = 0), and both
        // slopes tend to 0 as r grows past every bound
        const bool flat = r == 0 || std::isinf(r);
        j2[i] = std::isinf(r) ? 0.0 : k * q * r / x0;
        j3[i] = flat ? 0.0 : -k * r * l;
    }
    if (x0 != 0)
        return;
    // At x0 = 0 (the table's start) the value is A2 away from x = 0, and its slope in p is 0; the
    // slope in x0 is the step a difference Jacobian takes at zero, which stays finite where the
    // analytic one is 0 / 0 (and infinite for p < 1).
    const double h = std::sqrt(std::numeric_limits<double>::epsilon());
    for (std::size_t i = 0; i < n; ++i) {
        const double at0 = da / (1 + std::pow(xs[i] / x0, q)) + a2;
        const double ath = da / (1 + std::pow(xs[i] / h, q)) + a2;
        j2[i] = (ath - at0) / h;
        j3[i] = std::isnan(at0) ? at0 : 0.0;
    }
}

// a - b c^x: c^x as exp(x log c) through the vector exp for a positive base; other bases (NaN or
// real values only at whole x) go point by point through pow.
TVN_FIT_WIDE void asymptotic1Span(std::span<const double> x, const double *p, double *out, std::span<double> jac)
{
    const std::size_t n = x.size();
    const double a = p[0], b = p[1], c = p[2];
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n;
    if (c > 0 && std::isfinite(c)) {
        const double lc = std::log(c);
        for (std::size_t i = 0; i < n; ++i)
            j1[i] = xs[i] * lc;
        expInto(std::span<double>(j1, n), std::span<double>(j1, n));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            j1[i] = std::pow(c, xs[i]);
    }
    if (out) {
        double *__restrict o = out;
        for (std::size_t i = 0; i < n; ++i)
            o[i] = a - b * j1[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double cx = j1[i];
        j0[i] = 1;
        j1[i] = -cx;
        j2[i] = -b * xs[i] * cx / c;
    }
}

// x! as tgamma(x + 1) gives it for the whole numbers it is finite at, made once: counts are the
// usual data, and their factorials then equal the point function's to the bit.
const std::array<double, 171> &wholeFactorials()
{
    static const std::array<double, 171> table = [] {
        std::array<double, 171> t{};
        for (std::size_t k = 0; k < t.size(); ++k)
            t[k] = factorial(double(k));
        return t;
    }();
    return table;
}

// 1 / Gamma(1.5 + u) on u in [-0.5, 0.5]: a polynomial fitted at Chebyshev points, relative error
// below 5e-19. 1 / Gamma has no poles, so few terms reach double precision.
constexpr std::array<double, 16> kInvGammaMid = {
    1.1283791670955126,     -0.041174526445283098,  -0.5266544355255447,     0.17510202604393449,
    0.050966860247723254,   -0.042155169368530074,  0.0066128978262735153,   0.0021207314423962419,
    -0.0011107302459181191, 0.00015235762354157663, 2.5355130539175535e-05,  -1.3896829354060864e-05,
    2.1565577829270528e-06, 5.8054073254955599e-08, -9.0022618346038346e-08, 1.6830710938973937e-08};

// Below this x the factorial of a fraction runs in vectors: Gamma(z) = Gamma(1 + f) (f + 1) ...
// (f + m - 1) for z = m + f, every factor exact: within 6 ulp of tgamma. Above it tgamma.
constexpr double kVectorFactorialBelow = 64;
constexpr std::size_t kFactorialBlock = 256;

// Whether x! goes through the table or the vector form (else through tgamma, point by point).
bool quickFactorial(double x)
{
    return x >= 0 && (x < kVectorFactorialBelow || (x <= 170 && x == std::floor(x)));
}

// x! for a piece of x: the table for whole numbers, the product form for fractions below
// kVectorFactorialBelow, tgamma for the rest. Returns whether any point went through tgamma.
TVN_FIT_WIDE bool factorialsInto(const double *__restrict xs, std::size_t n, double *__restrict out)
{
    const std::array<double, 171> &table = wholeFactorials();
    bool anyPointwise = false;
    for (std::size_t b = 0; b < n; b += kFactorialBlock) {
        const std::size_t len = std::min(kFactorialBlock, n - b);
        double frac[kFactorialBlock], whole[kFactorialBlock];
        std::uint8_t other[kFactorialBlock];
        double *__restrict o = out + b;
        std::int32_t most = 0, others = 0;
        for (std::size_t i = 0; i < len; ++i) {
            // x + 1 rounded as the point function rounds it; x outside [0, 64) as 0, replaced below
            // (masked, not selected, and truncated, not floored: those keep the loop in vectors)
            const double xi = xs[b + i];
            const bool inside = (xi >= 0) & (xi < kVectorFactorialBelow);
            const double z = std::bit_cast<double>(std::bit_cast<std::uint64_t>(xi) & -std::uint64_t(inside)) + 1;
            const std::int32_t mi = static_cast<std::int32_t>(z);
            const double m = double(mi), f = z - m, u = f - 0.5;
            double q = kInvGammaMid[15];
#pragma GCC unroll 16
            for (std::size_t k = 15; k-- > 0;)
                q = q * u + kInvGammaMid[k];
            frac[i] = f;
            whole[i] = m;
            o[i] = 1 / q;
            most = std::max(most, mi);
            // whole numbers (z - 1 tells them from fractions that round up to one) and the rest
            other[i] = std::uint8_t(((f == 0) & (z - 1 == xi)) | !inside);
            others += other[i];
        }
        // four factors a pass; 1 + (f + k - 1) is f + k exactly, and a select would branch
        for (double k = 1; k < most; k += 4)
            for (std::size_t i = 0; i < len; ++i) {
                const double f = frac[i], m = whole[i];
                const double f1 = 1.0 + double(k < m) * (f + (k - 1)), f2 = 1.0 + double(k + 1 < m) * (f + k);
                const double f3 = 1.0 + double(k + 2 < m) * (f + (k + 1)), f4 = 1.0 + double(k + 3 < m) * (f + (k + 2));
                o[i] *= (f1 * f2) * (f3 * f4);
            }
        if (others == 0)
            continue;
        for (std::size_t i = 0; i < len; ++i) {
            if (!other[i])
                continue;
            const double xi = xs[b + i];
            if (xi >= 0 && xi <= 170 && xi == std::floor(xi)) {
                o[i] = table[std::size_t(xi)];
            } else if (!quickFactorial(xi)) {
                o[i] = factorial(xi);
                anyPointwise = true;
            }
        }
    }
    return anyPointwise;
}

// x! of the pieces this thread evaluates, kept while they repeat (a short fit's every evaluation).
PointMemo &factorialMemo()
{
    thread_local PointMemo memo;
    return memo;
}

// The Poisson term y0 + exp(-r) r^x / x!: r^x as exp(x log r) through the vector exp, x! as
// factorialsInto gives it. Points whose x! is not quick (negative, large or not finite x) take
// the point function's pow, so its zeros, infinities and NaNs stay as they are.
TVN_FIT_WIDE void poissonSpan(std::span<const double> x, const double *p, double *out, std::span<double> jac,
                              bool gradient)
{
    const std::size_t n = x.size();
    const double y0 = p[0], r = p[1], er = std::exp(-r);
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n;
    const bool vectorPow = r > 0 && std::isfinite(r);
    if (vectorPow) {
        const double lr = std::log(r);
        for (std::size_t i = 0; i < n; ++i)
            j1[i] = xs[i] * lr;
        expInto(std::span<double>(j1, n), std::span<double>(j1, n));
    }
    const bool slowFactorials = factorialMemo().fill(
        x, j0, [](std::span<const double> v, double *f) { return factorialsInto(v.data(), v.size(), f); });
    if (slowFactorials || !vectorPow)
        for (std::size_t i = 0; i < n; ++i)
            if (!vectorPow || !quickFactorial(xs[i]))
                j1[i] = std::pow(r, xs[i]);
    if (out && !gradient) {
        double *__restrict o = out;
        for (std::size_t i = 0; i < n; ++i)
            o[i] = y0 + er * j1[i] / j0[i];
        return;
    }
    if (out) {
        double *__restrict o = out;
        for (std::size_t i = 0; i < n; ++i) {
            const double v = er * j1[i] / j0[i];
            o[i] = y0 + v;
            j1[i] = v * (xs[i] / r - 1);
        }
    } else {
        for (std::size_t i = 0; i < n; ++i)
            j1[i] = er * j1[i] / j0[i] * (xs[i] / r - 1);
    }
    for (std::size_t i = 0; i < n; ++i)
        j0[i] = 1;
}

// The beta peak at one point, value and gradient: the table's functions, and the pieces' answer
// where a base of a power is not a positive finite number (zero, negative or NaN powers).
double betaPoint(double x, const double *p)
{
    betaCheck(p);
    const double s = p[4] + p[5] - 2;
    const double z = (x - p[1]) / p[3];
    const double s1 = 1 + (s / (p[4] - 1)) * z, s2 = 1 - (s / (p[5] - 1)) * z;
    return p[0] + p[2] * std::pow(s1, p[4] - 1) * std::pow(s2, p[5] - 1);
}

void betaPointGradient(double x, const double *p, double *g)
{
    betaCheck(p);
    const double A = p[2], w1 = p[3], w2 = p[4], w3 = p[5];
    const double s = w2 + w3 - 2, k1 = s / (w2 - 1), k2 = s / (w3 - 1);
    const double z = (x - p[1]) / w1;
    const double s1 = 1 + k1 * z, s2 = 1 - k2 * z;
    const double a1 = std::pow(s1, w2 - 1), a2 = std::pow(s2, w3 - 1);
    const double d1 = A * (w2 - 1) * std::pow(s1, w2 - 2) * a2;  // d f / d s1
    const double d2 = A * (w3 - 1) * a1 * std::pow(s2, w3 - 2);  // d f / d s2
    const double dz = d1 * k1 - d2 * k2;
    g[0] = 1;
    g[1] = -dz / w1;
    g[2] = a1 * a2;
    g[3] = -dz * z / w1;
    g[4] = A * a1 * a2 * std::log(s1) + d1 * z * (1 - w3) / ((w2 - 1) * (w2 - 1)) - d2 * z / (w3 - 1);
    g[5] = A * a1 * a2 * std::log(s2) + d1 * z / (w2 - 1) - d2 * z * (1 - w2) / ((w3 - 1) * (w3 - 1));
}

// The beta peak over a piece: s^a as exp(a log s) through the vector log and exp, the operations
// otherwise in the point functions' order. jac's six columns hold the logarithms and powers on
// the way. Points with a base outside (0, inf) are redone by the point functions afterwards.
TVN_FIT_WIDE void betaSpan(std::span<const double> x, const double *p, double *out, std::span<double> jac,
                           bool gradient)
{
    betaCheck(p);
    const std::size_t n = x.size();
    const double y0 = p[0], xc = p[1], A = p[2], w1 = p[3], w2 = p[4], w3 = p[5];
    const double s = w2 + w3 - 2, k1 = s / (w2 - 1), k2 = s / (w3 - 1);
    const double e1 = w2 - 1, e2 = w3 - 1, f1 = w2 - 2, f2 = w3 - 2;
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n, *__restrict j3 = j2 + n,
                       *__restrict j4 = j3 + n, *__restrict j5 = j4 + n;
    const bool finite = std::all_of(p, p + 6, [](double v) { return std::isfinite(v); });
    std::size_t others = finite ? 0 : n;
    if (finite) {
        constexpr double inf = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < n; ++i) {
            const double z = (xs[i] - xc) / w1;
            const double s1 = 1 + k1 * z, s2 = 1 - k2 * z;
            j2[i] = s1;
            j3[i] = s2;
            others += std::size_t(!((s1 > 0) & (s1 < inf) & (s2 > 0) & (s2 < inf)));
        }
        logInto(std::span<double>(j2, n), std::span<double>(j2, n));
        logInto(std::span<double>(j3, n), std::span<double>(j3, n));
        for (std::size_t i = 0; i < n; ++i) {
            j4[i] = e1 * j2[i];
            j5[i] = e2 * j3[i];
        }
        expInto(std::span<double>(j4, n), std::span<double>(j4, n));
        expInto(std::span<double>(j5, n), std::span<double>(j5, n));
        if (out) {
            double *__restrict o = out;
            for (std::size_t i = 0; i < n; ++i)
                o[i] = y0 + A * j4[i] * j5[i];
        }
        if (gradient) {
            for (std::size_t i = 0; i < n; ++i) {
                j0[i] = f1 * j2[i];
                j1[i] = f2 * j3[i];
            }
            expInto(std::span<double>(j0, 2 * n), std::span<double>(j0, 2 * n));
            // the columns never overlap: without saying so the compiler gives up checking all six
#pragma GCC ivdep
            for (std::size_t i = 0; i < n; ++i) {
                const double z = (xs[i] - xc) / w1;
                const double a1 = j4[i], a2 = j5[i], l1 = j2[i], l2 = j3[i];
                const double d1 = A * e1 * j0[i] * a2, d2 = A * e2 * a1 * j1[i];
                const double dz = d1 * k1 - d2 * k2;
                j0[i] = 1;
                j1[i] = -dz / w1;
                j2[i] = a1 * a2;
                j3[i] = -dz * z / w1;
                j4[i] = A * a1 * a2 * l1 + d1 * z * (1 - w3) / (e1 * e1) - d2 * z / e2;
                j5[i] = A * a1 * a2 * l2 + d1 * z / e1 - d2 * z * (1 - w2) / (e2 * e2);
            }
        }
    }
    if (others == 0)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        const double z = (xs[i] - xc) / w1;
        const double s1 = 1 + k1 * z, s2 = 1 - k2 * z;
        if (finite && s1 > 0 && s1 < std::numeric_limits<double>::infinity() && s2 > 0 &&
            s2 < std::numeric_limits<double>::infinity())
            continue;
        if (out)
            out[i] = betaPoint(xs[i], p);
        if (gradient) {
            double g[6];
            betaPointGradient(xs[i], p, g);
            for (std::size_t k = 0; k < 6; ++k)
                jac[i + k * n] = g[k];
        }
    }
}

// 2^(j/128) for j < 128 as a sum of two doubles, from the long double exp2.
struct ExpTable {
    std::array<double, 128> hi, lo;
};

const ExpTable &expTable()
{
    static const ExpTable table = [] {
        ExpTable t{};
        for (std::size_t j = 0; j < 128; ++j) {
            const long double v = std::exp2l(static_cast<long double>(j) / 128);
            t.hi[j] = static_cast<double>(v);
            t.lo[j] = static_cast<double>(v - t.hi[j]);
        }
        return t;
    }();
    return table;
}

constexpr std::size_t kExpBlock = 256;

// exp over a piece within about half an ulp, as the scalar exp rounds: x = (k + j/128) ln 2 + r,
// exp(x) = 2^k 2^(j/128) exp(r) with |r| <= ln 2 / 256, 2^(j/128) from the table. The vector
// exp's few ulp are too many for the fits that are sensitive to them. |x| >= 700 and NaN go
// through the scalar exp. `out` may be `in`, or apart from it.
TVN_FIT_WIDE void closeExpInto(const double *in, double *out, std::size_t n)
{
    const ExpTable &t = expTable();
    const double *__restrict hiT = t.hi.data(), *__restrict loT = t.lo.data();
    constexpr double shifter = 0x1.8p52, perLn2 = 0x1.71547652b82fep7;        // 128 / ln 2
    constexpr double ln2Hi = 0x1.62e42ffp-8, ln2Lo = -0x1.718432a1b0e26p-42;  // ln 2 / 128; k ln2Hi is exact
    for (std::size_t b = 0; b < n; b += kExpBlock) {
        const std::size_t len = std::min(kExpBlock, n - b);
        std::int32_t others = 0;
        for (std::size_t i = 0; i < len; ++i)
            others += std::int32_t(!(std::fabs(in[b + i]) < 700));
        double given[kExpBlock];
        if (others != 0)
            std::copy_n(in + b, len, given);
            // each point is read before it is written: `out` equal to `in` is no overlap to check for
#pragma GCC ivdep
        for (std::size_t i = 0; i < len; ++i) {
            const double x = in[b + i];
            const bool plain = std::fabs(x) < 700;
            // masked, not selected: the loop stays in vectors, and other x compute exp(0)
            const double xs = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & -std::uint64_t(plain));
            const double kd = (xs * perLn2 + shifter) - shifter;  // the nearest whole number
            const std::int32_t k = static_cast<std::int32_t>(kd);
            const double r = (xs - kd * ln2Hi) - kd * ln2Lo;
            const double p = r + (r * r) * (0.5 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120))));
            const std::int32_t j = k & 127, e = k >> 7;
            const double th = hiT[j], tl = loT[j];
            const double v = th + (tl + th * p);
            out[b + i] = std::bit_cast<double>(std::bit_cast<std::int64_t>(v) + (std::int64_t(e) << 52));
        }
        if (others == 0)
            continue;
        for (std::size_t i = 0; i < len; ++i)
            if (!(std::fabs(given[i]) < 700))
                out[b + i] = std::exp(given[i]);
    }
}

// The log-normal peak over a piece: log(x / xc) through the vector log, the exponential through
// closeExpInto (fits of this peak are sensitive enough that the vector exp's few ulp move their
// reported errors in the sixth digit), the operations in the point functions' order.
TVN_FIT_WIDE void lognormalSpan(std::span<const double> x, const double *p, double *out, std::span<double> jac,
                                bool gradient)
{
    const std::size_t n = x.size();
    const double y0 = p[0], xc = p[1], w = p[2], a = p[3];
    const double sw = std::sqrt(2 * pi) * w, ww2 = 2 * (w * w), wwxc = w * w * xc, www = w * w * w, iw = 1 / w;
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n, *__restrict j3 = j2 + n;
    for (std::size_t i = 0; i < n; ++i)
        j2[i] = xs[i] / xc;
    logInto(std::span<double>(j2, n), std::span<double>(j2, n));
    for (std::size_t i = 0; i < n; ++i) {
        const double l = j2[i];
        j3[i] = -(l * l) / ww2;
    }
    closeExpInto(j3, j3, n);
    if (out) {
        double *__restrict o = out;
        for (std::size_t i = 0; i < n; ++i)
            o[i] = y0 + (a / (sw * xs[i])) * j3[i];
    }
    if (!gradient)
        return;
#pragma GCC ivdep
    for (std::size_t i = 0; i < n; ++i) {
        const double l = j2[i], e = j3[i], c = 1 / (sw * xs[i]), he = a * c * e;
        j0[i] = 1;
        j1[i] = he * l / wwxc;
        j2[i] = he * (l * l / www - iw);
        j3[i] = c * e;
    }
}

// A span's value and gradient at once. A span may take a last flag saying whether the gradient
// is wanted; a value alone then skips its work.
template <auto Span>
void runSpan(std::span<const double> x, const double *p, double *out, std::span<double> jac, bool gradient)
{
    if constexpr (std::is_invocable_v<decltype(Span), std::span<const double>, const double *, double *,
                                      std::span<double>, bool>)
        Span(x, p, out, jac, gradient);
    else
        Span(x, p, out, jac);
}

// A value alone through the span, its gradient into a per-thread scratch Jacobian of Np columns.
template <auto Span, std::size_t Np> void spanValue(std::span<const double> x, const double *p, std::span<double> out)
{
    thread_local Vec scratch;
    scratch.resize(Np * x.size());
    runSpan<Span>(x, p, out.data(), scratch, false);
}
template <auto Span> void spanGradient(std::span<const double> x, const double *p, std::span<double> jac)
{
    runSpan<Span>(x, p, nullptr, jac, true);
}
template <auto Span>
void spanBoth(std::span<const double> x, const double *p, std::span<double> out, std::span<double> jac)
{
    runSpan<Span>(x, p, out.data(), jac, true);
}

Kernel pointKernel(const char *name, std::vector<std::string> args, Value f, Gradient df)
{
    return {name, std::move(args), {}, f, df, nullptr, nullptr, nullptr, nullptr};
}

// The gradient alone is the shared call's, its value dropped.
Kernel sharedKernel(const char *name, std::vector<std::string> args, std::vector<std::pair<int, Guard>> guards, Value f,
                    PointBoth both)
{
    return {name, std::move(args), std::move(guards), f, nullptr, both, nullptr, nullptr, nullptr};
}

template <auto Span, std::size_t Np>
Kernel spanKernel(const char *name, std::vector<std::string> args, std::vector<std::pair<int, Guard>> guards = {})
{
    return {name,    std::move(args),     std::move(guards),  nullptr,       nullptr,
            nullptr, spanValue<Span, Np>, spanGradient<Span>, spanBoth<Span>};
}

template <std::size_t Terms> Kernel decaysKernel(const char *name, std::vector<std::string> args)
{
    return {name,
            std::move(args),
            {},
            nullptr,
            nullptr,
            nullptr,
            decaysValueOf<Terms>,
            decaysGradientOf<Terms>,
            decaysBothOf<Terms>};
}

const std::vector<Kernel> &kernels()
{
    static const std::vector<Kernel> table = {
        spanKernel<asymptotic1Span, 3>("asymptotic1", {"a", "b", "c"}),
        pointKernel(
            "belehradek", {"a", "b", "c"}, [](double x, const double *p) { return p[0] * std::pow(x - p[1], p[2]); },
            [](double x, const double *p, double *g) {
                const double u = x - p[1], pu = std::pow(u, p[2]);
                g[0] = pu;
                g[1] = -p[0] * p[2] * std::pow(u, p[2] - 1);
                g[2] = pu == 0 ? 0.0 : p[0] * pu * std::log(u);  // u^c log u tends to 0 at u = 0
            }),
        pointKernel(
            "bet", {"a", "b"},
            [](double x, const double *p) { return (p[0] * p[1] * x) / (1 + (p[1] - 2) * x - (p[1] - 1) * (x * x)); },
            [](double x, const double *p, double *g) {
                const double d = 1 + (p[1] - 2) * x - (p[1] - 1) * (x * x);
                g[0] = p[1] * x / d;
                g[1] = p[0] * x / d - p[0] * p[1] * x * (x - x * x) / (d * d);
            }),
        spanKernel<betaSpan, 6>("beta", {"y0", "xc", "A", "w1", "w2", "w3"}),
        sharedKernel(
            "allometric1", {"a", "b"}, {}, [](double x, const double *p) { return p[0] * std::pow(x, p[1]); },
            [](double x, const double *p, double *g) {
                g[0] = std::pow(x, p[1]);
                g[1] = g[0] == 0 ? 0.0 : p[0] * g[0] * std::log(x);  // x^b log x tends to 0 at x = 0
                return p[0] * g[0];
            }),
        spanKernel<boltzmanSpan, 4>("boltzman", {"A1", "A2", "x0", "dx"}),
        spanKernel<dhyperblSpan, 5>("dhyperbl", {"P1", "P2", "P3", "P4", "P5"}),
        spanKernel<hyperblSpan, 2>("hyperbl", {"P1", "P2"}),
        spanKernel<expassocSpan, 5>("expassoc", {"y0", "A1", "t1", "A2", "t2"}),
        spanKernel<expdec1Span, 3>("expdec1", {"y0", "a", "t"}, {{2, Guard::NotZero}}),
        decaysKernel<2>("expdec2", {"y0", "A1", "t1", "A2", "t2"}),
        decaysKernel<3>("expdec3", {"y0", "A1", "t1", "A2", "t2", "A3", "t3"}),
        sharedKernel(
            "expdecay1", {"y0", "x0", "a", "t"}, {{3, Guard::NotZero}},
            [](double x, const double *p) { return p[0] + p[2] * std::exp(-(x - p[1]) / p[3]); },
            [](double x, const double *p, double *g) {
                const double e = std::exp(-(x - p[1]) / p[3]);
                g[0] = 1;
                g[1] = p[2] * e / p[3];
                g[2] = e;
                g[3] = p[2] * e * (x - p[1]) / (p[3] * p[3]);
                return p[0] + p[2] * e;
            }),
        spanKernel<expgrow1Span, 4>("expgrow1", {"y0", "x0", "A1", "t1"}, {{3, Guard::PositiveNotZero}}),
        spanKernel<expgrow2Span, 6>("expgrow2", {"y0", "x0", "A1", "t1", "A2", "t2"},
                                    {{3, Guard::PositiveNotZero}, {5, Guard::PositiveNotZero}}),
        spanKernel<gaussSpan, 4>("gauss", {"y0", "xc", "w", "A"}),
        spanKernel<gaussampSpan, 4>("gaussamp", {"y0", "xc", "w", "A"}),
        spanKernel<logisticSpan, 4>("logistic", {"A1", "A2", "x0", "p"}, {{3, Guard::PositiveNotZero}}),
        spanKernel<lognormalSpan, 4>("lognormal", {"y0", "xc", "w", "A"},
                                     {{1, Guard::PositiveNotZero}, {2, Guard::PositiveNotZero}}),
        spanKernel<lorentzSpan, 4>("lorentz", {"y0", "xc", "w", "A"},
                                   {{2, Guard::PositiveNotZero}, {3, Guard::PositiveNotZero}}),
        spanKernel<poissonSpan, 2>("poisson", {"y0", "r"}, {{1, Guard::PositiveNotZero}}),
    };
    return table;
}

// Guarded copy of the parameters; `slope` (optional) gets d guarded / d given (0 where the guard
// holds the value at tiny).
void applyGuards(const Kernel &k, std::span<const double> p, double *q, double *slope)
{
    for (std::size_t i = 0; i < p.size(); ++i) {
        q[i] = p[i];
        if (slope)
            slope[i] = 1;
    }
    for (const auto &[i, kind] : k.guards) {
        const double v = q[i];
        q[i] = kind == Guard::NotZero ? not_zero(v) : positive_not_zero(v);
        if (slope)
            slope[i] = q[i] == v ? 1.0 : 0.0;
    }
}

Function fromKernel(const Kernel &k)
{
    const bool spans = k.fv && k.dfv && k.bothv;
    const bool points = k.f && (k.df || k.both) && !k.fv && !k.dfv && !k.bothv;
    if (!(spans || points) || k.args.empty() || k.args.size() > kMaxArgs)
        throw ValueError(std::string("catalogue function '") + k.name + "' is incomplete");
    const Kernel *kp = &k;
    Function fn;
    fn.name = k.name;
    fn.args = k.args;
    fn.f = [kp](std::span<const double> x, std::span<const double> p, std::span<double> out) {
        std::array<double, kMaxArgs> q{};
        applyGuards(*kp, p, q.data(), nullptr);
        if (kp->fv) {
            kp->fv(x, q.data(), out);
            return;
        }
        for (std::size_t i = 0; i < x.size(); ++i)
            out[i] = kp->f(x[i], q.data());
    };
    fn.df = [kp](std::span<const double> x, std::span<const double> p, std::span<double> jac) {
        std::array<double, kMaxArgs> q{}, slope{}, g{};
        applyGuards(*kp, p, q.data(), slope.data());
        const std::size_t n = x.size(), np = p.size();
        if (kp->dfv) {
            kp->dfv(x, q.data(), jac);
            for (std::size_t j = 0; j < np; ++j)
                if (slope[j] != 1.0)
                    std::fill_n(jac.data() + j * n, n, 0.0);
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (kp->df)
                kp->df(x[i], q.data(), g.data());
            else
                kp->both(x[i], q.data(), g.data());
            for (std::size_t j = 0; j < np; ++j)
                jac[i + j * n] = slope[j] == 1.0 ? g[j] : 0.0;
        }
    };
    if (kp->both)
        fn.both = [kp](std::span<const double> x, std::span<const double> p, std::span<double> out,
                       std::span<double> jac) {
            std::array<double, kMaxArgs> q{}, slope{}, g{};
            applyGuards(*kp, p, q.data(), slope.data());
            const std::size_t n = x.size(), np = p.size();
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = kp->both(x[i], q.data(), g.data());
                for (std::size_t j = 0; j < np; ++j)
                    jac[i + j * n] = slope[j] == 1.0 ? g[j] : 0.0;
            }
        };
    if (kp->bothv)
        fn.both = [kp](std::span<const double> x, std::span<const double> p, std::span<double> out,
                       std::span<double> jac) {
            std::array<double, kMaxArgs> q{}, slope{};
            applyGuards(*kp, p, q.data(), slope.data());
            const std::size_t n = x.size(), np = p.size();
            kp->bothv(x, q.data(), out, jac);
            for (std::size_t j = 0; j < np; ++j)
                if (slope[j] != 1.0)
                    std::fill_n(jac.data() + j * n, n, 0.0);
        };
    return fn;
}

}  // namespace

const std::vector<Function> &functions()
{
    static const std::vector<Function> table = [] {
        std::vector<Function> out;
        for (const Kernel &k : kernels())
            out.push_back(fromKernel(k));
        return out;
    }();
    return table;
}

const Function &function(const std::string &name)
{
    for (const Function &f : functions())
        if (f.name == name)
            return f;
    throw ValueError("no catalogue function named '" + name + "'");
}

namespace {

StartSetting s(const char *name, double value)
{
    return {name, value, std::nullopt};
}

StartSetting s(const char *name, double value, double min)
{
    return {name, value, min};
}

std::vector<BuiltinModel> checked(std::vector<BuiltinModel> rows)
{
    for (const BuiltinModel &row : rows) {
        const Function &fn = function(row.function);  // throws for a missing function
        std::set<std::string> given;
        for (const StartSetting &p : row.parms)
            given.insert(p.name);
        if (given != std::set<std::string>(fn.args.begin(), fn.args.end()) || given.size() != row.parms.size())
            throw ValueError("built-in model '" + row.name + "' does not start every argument of " + row.function);
    }
    return rows;
}

}  // namespace

const std::vector<BuiltinModel> &builtinModels()
{
    static const std::vector<BuiltinModel> table = checked({
        {"Asymptotic1", "asymptotic1", {s("a", 1), s("b", 1), s("c", 0.5)}, {}},
        {"Beta",
         "beta",
         {s("y0", 0), s("xc", 8), s("A", 1), s("w1", 15, 0), s("w2", 3, 1), s("w3", 4, 1)},
         {{"x1", "xc-((w2-1)*w1)/(w2+w3-2)"}, {"x2", "xc+((w3-1)*w1)/(w2+w3-2)"}}},
        {"Boltzman",
         "boltzman",
         {s("A1", 0), s("A2", 1), s("x0", 1), s("dx", 1)},
         {{"dx", "dx!=0"}, {"EC50", "exp(x0)"}, {"span", "abs(A1-A2)"}}},
        {"Dhyperbl", "dhyperbl", {s("P1", 1), s("P2", 1), s("P3", 1), s("P4", 2), s("P5", 5)}, {}},
        {"Hyperbl", "hyperbl", {s("P1", 1), s("P2", 1)}, {}},
        {"Expassoc", "expassoc", {s("y0", 1), s("A1", 1), s("A2", 2), s("t1", 1, 0), s("t2", 2, 0)}, {}},
        {"ExpDec1", "expdec1", {s("y0", 1), s("a", 2), s("t", 1)}, {{"k", "1/t"}, {"thalf", "t*log(2)"}}},
        {"ExpDec2",
         "expdec2",
         {s("y0", 1), s("A1", 1), s("A2", 2), s("t1", 1), s("t2", 2)},
         {{"k1", "1/t1"}, {"k2", "1/t2"}, {"thalf1", "t1*log(2)"}, {"thalf2", "t2*log(2)"}}},
        {"ExpDec3",
         "expdec3",
         {s("y0", 1), s("A1", 1), s("A2", 2), s("A3", 3), s("t1", 3), s("t2", 2), s("t3", 4)},
         {{"k1", "1/t1"},
          {"k2", "1/t2"},
          {"k3", "1/t3"},
          {"thalf1", "t1*log(2)"},
          {"thalf2", "t2*log(2)"},
          {"thalf3", "t3*log(2)"}}},
        {"ExpGrow1", "expgrow1", {s("y0", 1), s("x0", 1), s("A1", 2), s("t1", 1)}, {}},
        {"ExpGrow2", "expgrow2", {s("y0", 1), s("x0", 1), s("A1", 2), s("t1", 1), s("A2", 2), s("t2", 2)}, {}},
        {"Gauss",
         "gauss",
         {s("y0", 0), s("xc", 0), s("w", 2), s("A", 1)},
         {{"sigma", "w/2"}, {"FWHM", "sqrt(2 * log(2)) * w"}, {"Height", " A / (w * sqrt(pi / 2))"}}},
        {"GaussAmp",
         "gaussamp",
         {s("y0", 0), s("xc", 0), s("w", 1), s("A", 10)},
         {{"FWHM", "sqrt(log(4)) * 2 * w"}, {"Area", "A * 2 * w * sqrt(pi / 2)"}}},
        {"Logistic", "logistic", {s("A1", 0), s("A2", 1), s("x0", 0), s("p", 3)}, {}},
        {"Lognormal",
         "lognormal",
         {s("A", 1), s("y0", 0), s("xc", 5), s("w", 0.3)},
         {{"mu", " exp(log(xc)+1/2*w^2)"}, {"sigma ", "exp(log(xc)+1/2*(w**2))*sqrt(exp(w**2)-1)"}}},
        {"Lorentz", "lorentz", {s("A", 1), s("y0", 0), s("xc", 5), s("w", 2)}, {{"Height", "2 * A / (pi * w))"}}},
        {"Poisson", "poisson", {s("y0", 0), s("r", 5)}, {}},
    });
    return table;
}

const BuiltinModel *builtinModel(const std::string &name)
{
    for (const BuiltinModel &m : builtinModels())
        if (m.name == name)
            return &m;
    return nullptr;
}

Model makeModel(const Function &fn, const std::string &prefix)
{
    return Model(fn.name, fn.args, fn.f, fn.df, prefix, fn.both);
}

Model makeModel(const BuiltinModel &entry, const std::string &prefix)
{
    return makeModel(function(entry.function), prefix);
}

Parameters startParameters(const BuiltinModel &entry, const std::string &prefix)
{
    Parameters out;
    for (const StartSetting &p : entry.parms)
        out.add(prefix + p.name, p.value, true, p.min.value_or(-kInf), kInf);
    return out;
}

namespace {

std::string trimmed(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool identStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool identChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The hint's formula with "^" as a power and the function's arguments prefixed; numbers such as
// "1e-15" are copied whole, so their exponent letter is never taken for a name.
std::string hintFormula(const std::string &text, const std::vector<std::string> &args, const std::string &prefix)
{
    std::string out;
    const std::string t = trimmed(text);
    for (std::size_t i = 0; i < t.size();) {
        const char c = t[i];
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[i + 1])))) {
            std::size_t j = i;
            while (j < t.size() && (std::isdigit(static_cast<unsigned char>(t[j])) || t[j] == '.'))
                ++j;
            if (j < t.size() && (t[j] == 'e' || t[j] == 'E')) {
                std::size_t k = j + 1;
                if (k < t.size() && (t[k] == '+' || t[k] == '-'))
                    ++k;
                if (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) {
                    j = k;
                    while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j])))
                        ++j;
                }
            }
            out += t.substr(i, j - i);
            i = j;
        } else if (identStart(c)) {
            std::size_t j = i;
            while (j < t.size() && identChar(t[j]))
                ++j;
            const std::string name = t.substr(i, j - i);
            std::size_t k = j;
            while (k < t.size() && t[k] == ' ')
                ++k;
            const bool call = k < t.size() && t[k] == '(';
            out += (!call && std::find(args.begin(), args.end(), name) != args.end() ? prefix : std::string()) + name;
            i = j;
        } else if (c == '^') {
            out += "**";
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace

Parameters modelParameters(const BuiltinModel &entry, const std::string &prefix, std::vector<std::string> *skipped)
{
    Parameters out = startParameters(entry, prefix);
    const std::vector<std::string> &args = function(entry.function).args;
    for (const DerivedHint &h : entry.hints) {
        const std::string name = trimmed(h.name);
        bool ok = std::find(args.begin(), args.end(), name) == args.end();
        if (ok) {
            try {
                addFormulaParameter(out, prefix + name, hintFormula(h.expr, args, prefix));
            } catch (const ValueError &) {
                ok = false;
            }
        }
        if (!ok && skipped)
            skipped->push_back(name);
    }
    return out;
}

}  // namespace tvn::fit::catalog
