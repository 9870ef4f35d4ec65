#include "fit/modellibrary.h"

#include <Eigen/Dense>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>

#include "base/arraysum.h"
#include "base/errors.h"
#include "base/executor.h"
#include "fit/blockqr.h"
#include "fit/formula.h"
#include "fit/pointmemo.h"
#include "fit/vecmath.h"

namespace tvn::fit {

namespace {

constexpr double tiny = 1e-15;
constexpr double s2pi = 2.5066282746310002;

double notZero(double v)
{
    return std::copysign(std::max(tiny, std::fabs(v)), v);
}

// The polynomial models' loops run on every point of every evaluation: the parameters are read
// into locals first (the output could alias them, which would keep the loops scalar), and a
// polynomial's Horner steps go power by power over the whole piece, the same operations per point
// in the same order.
TVN_FIT_WIDE void constantValue(std::span<const double> x, std::span<const double> p, std::span<double> out)
{
    const double c = p[0];
    std::fill_n(out.data(), x.size(), c);
}

TVN_FIT_WIDE void constantDerivative(std::span<const double> x, std::span<const double>, std::span<double> jac)
{
    std::fill_n(jac.data(), x.size(), 1.0);
}

Model constantModel(const std::string &prefix, int)
{
    return Model("constant", {"c"}, constantValue, constantDerivative, prefix);
}

TVN_FIT_WIDE void linearValue(std::span<const double> x, std::span<const double> p, std::span<double> out)
{
    const double a = p[0], b = p[1];
    const std::size_t n = x.size();
    const double *__restrict xs = x.data();
    double *__restrict o = out.data();
    for (std::size_t i = 0; i < n; ++i)
        o[i] = a * xs[i] + b;
}

TVN_FIT_WIDE void linearDerivative(std::span<const double> x, std::span<const double>, std::span<double> jac)
{
    const std::size_t n = x.size();
    std::copy_n(x.data(), n, jac.data());
    std::fill_n(jac.data() + n, n, 1.0);
}

Model linearModel(const std::string &prefix, int)
{
    return Model("linear", {"slope", "intercept"}, linearValue, linearDerivative, prefix);
}

TVN_FIT_WIDE void parabolicValue(std::span<const double> x, std::span<const double> p, std::span<double> out)
{
    const double a = p[0], b = p[1], c = p[2];
    const std::size_t n = x.size();
    const double *__restrict xs = x.data();
    double *__restrict o = out.data();
    for (std::size_t i = 0; i < n; ++i)
        o[i] = a * (xs[i] * xs[i]) + b * xs[i] + c;
}

TVN_FIT_WIDE void parabolicDerivative(std::span<const double> x, std::span<const double>, std::span<double> jac)
{
    const std::size_t n = x.size();
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n;
    for (std::size_t i = 0; i < n; ++i) {
        j0[i] = xs[i] * xs[i];
        j1[i] = xs[i];
        j2[i] = 1.0;
    }
}

Model parabolicModel(const std::string &prefix, int)
{
    return Model("parabolic", {"a", "b", "c"}, parabolicValue, parabolicDerivative, prefix);
}

TVN_FIT_WIDE void polynomialValue(std::span<const double> x, std::span<const double> p, std::span<double> out)
{
    const std::size_t n = x.size();
    const double *__restrict xs = x.data();
    double *__restrict o = out.data();
    std::fill_n(o, n, 0.0);
    // Horner from the highest power
    for (std::size_t k = p.size(); k-- > 0;) {
        const double c = p[k];
        for (std::size_t i = 0; i < n; ++i)
            o[i] = o[i] * xs[i] + c;
    }
}

TVN_FIT_WIDE void polynomialDerivative(std::span<const double> x, std::span<const double> p, std::span<double> jac)
{
    const std::size_t n = x.size();
    const double *__restrict xs = x.data();
    double *__restrict j = jac.data();
    std::fill_n(j, n, 1.0);
    for (std::size_t k = 1; k < p.size(); ++k) {
        const double *__restrict below = j + (k - 1) * n;
        double *__restrict col = j + k * n;
        for (std::size_t i = 0; i < n; ++i)
            col[i] = below[i] * xs[i];
    }
}

Model polynomialModel(const std::string &prefix, int degree)
{
    if (degree < 1 || degree > 7)
        throw ValueError("polynomial degree must be between 1 and 7");
    std::vector<std::string> names;
    for (int k = 0; k <= degree; ++k)
        names.push_back("c" + std::to_string(k));
    return Model("polynomial", names, polynomialValue, polynomialDerivative, prefix);
}

// exp(-x / d) over a piece, through the vector exp
TVN_FIT_WIDE void decayInto(std::span<const double> x, double d, std::span<double> out)
{
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i)
        out[i] = -x[i] / d;
    expInto(out.first(n), out.first(n));
}

TVN_FIT_WIDE void exponentialValue(std::span<const double> x, std::span<const double> p, std::span<double> out)
{
    decayInto(x, notZero(p[1]), out);
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = p[0] * out[i];
}

TVN_FIT_WIDE void exponentialDerivative(std::span<const double> x, std::span<const double> p, std::span<double> jac)
{
    const double d = notZero(p[1]), a = p[0], dd = d * d;
    const std::size_t n = x.size();
    decayInto(x, d, jac);
    // the decay's column: a * e * x / d^2, or 0 where the floor holds d still
    const bool free = d == p[1];
    const double *__restrict xs = x.data(), *__restrict j0 = jac.data();
    double *__restrict j1 = jac.data() + n;
    for (std::size_t i = 0; i < n; ++i)
        j1[i] = free ? a * j0[i] * xs[i] / dd : 0.0;
}

TVN_FIT_WIDE void exponentialBoth(std::span<const double> x, std::span<const double> p, std::span<double> out,
                                  std::span<double> jac)
{
    exponentialDerivative(x, p, jac);
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = p[0] * jac[i];
}

Model exponentialModel(const std::string &prefix, int)
{
    return Model("exponential", {"amplitude", "decay"}, exponentialValue, exponentialDerivative, prefix,
                 exponentialBoth);
}

TVN_FIT_WIDE void gaussianValue(std::span<const double> x, std::span<const double> p, std::span<double> out)
{
    const double h = p[0] / std::max(tiny, s2pi * p[2]), d = std::max(tiny, 2 * (p[2] * p[2]));
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double u = x[i] - p[1];
        out[i] = -(u * u) / d;
    }
    expInto(out.first(n), out.first(n));
    for (std::size_t i = 0; i < n; ++i)
        out[i] *= h;
}

TVN_FIT_WIDE void gaussianDerivative(std::span<const double> x, std::span<const double> p, std::span<double> jac)
{
    const double s = p[2], h = 1 / std::max(tiny, s2pi * s), d = std::max(tiny, 2 * (s * s));
    // the floors hold a term constant: it no longer moves with sigma
    const bool freeH = s2pi * s > tiny, freeD = 2 * (s * s) > tiny;
    // reciprocals once per call: divisions per point cost more than the exp
    const double invD = 1 / d, byCenter = 2 * invD, byH = freeH ? -1 / s : 0.0;
    const double byD = freeD ? 4 * s * invD * invD : 0.0;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double u = x[i] - p[1];
        jac[i] = -(u * u) / d;  // the value's exponent, so both below give the same numbers
    }
    expInto(jac.first(n), jac.first(n));  // the first column holds exp(...) until it is filled
    // columns apart for the compiler, so the loop runs in vectors
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n;
    const double a = p[0], c = p[1];
    for (std::size_t i = 0; i < n; ++i) {
        const double u = xs[i] - c, e = j0[i], f = a * h * e;
        j0[i] = h * e;
        j1[i] = f * u * byCenter;
        j2[i] = f * byH + f * (u * u) * byD;
    }
}

TVN_FIT_WIDE void gaussianBoth(std::span<const double> x, std::span<const double> p, std::span<double> out,
                               std::span<double> jac)
{
    const double s = p[2], hv = p[0] / std::max(tiny, s2pi * p[2]), d = std::max(tiny, 2 * (s * s));
    const double h = 1 / std::max(tiny, s2pi * s);
    const bool freeH = s2pi * s > tiny, freeD = 2 * (s * s) > tiny;
    const double invD = 1 / d, byCenter = 2 * invD, byH = freeH ? -1 / s : 0.0;
    const double byD = freeD ? 4 * s * invD * invD : 0.0;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double u = x[i] - p[1];
        out[i] = -(u * u) / d;
    }
    expInto(out.first(n), out.first(n));
    const double *__restrict xs = x.data();
    double *__restrict o = out.data(), *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n;
    const double a = p[0], c = p[1];
    for (std::size_t i = 0; i < n; ++i) {
        const double u = xs[i] - c, e = o[i], f = a * h * e;
        j0[i] = h * e;
        j1[i] = f * u * byCenter;
        j2[i] = f * byH + f * (u * u) * byD;
        o[i] = e * hv;
    }
}

Model gaussianModel(const std::string &prefix, int)
{
    return Model("gaussian", {"amplitude", "center", "sigma"}, gaussianValue, gaussianDerivative, prefix,
                 // value and derivative from one exp
                 gaussianBoth);
}

TVN_FIT_WIDE void lorentzianValue(std::span<const double> x, std::span<const double> p, std::span<double> out)
{
    const double s = std::max(tiny, p[2]), d = std::max(tiny, std::numbers::pi * p[2]);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double q = (x[i] - p[1]) / s;
        out[i] = (p[0] / (1 + q * q)) / d;
    }
}

TVN_FIT_WIDE void lorentzianDerivative(std::span<const double> x, std::span<const double> p, std::span<double> jac)
{
    const double s = std::max(tiny, p[2]), d = std::max(tiny, std::numbers::pi * p[2]);
    const bool freeS = p[2] > tiny, freeD = std::numbers::pi * p[2] > tiny;
    // one division per point (1 / b); the rest by reciprocals made once
    const double invS = 1 / s, invD = 1 / d, bySigma = freeS ? 2 * invS : 0.0;
    const double byD = freeD ? 1 / p[2] : 0.0;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double u = x[i] - p[1], q = u * invS, ib = 1 / (1 + q * q), f = p[0] * ib * invD;
        jac[i] = ib * invD;
        jac[i + n] = f * 2 * q * ib * invS;
        jac[i + 2 * n] = f * q * q * ib * bySigma - f * byD;
    }
}

TVN_FIT_WIDE void lorentzianBoth(std::span<const double> x, std::span<const double> p, std::span<double> out,
                                 std::span<double> jac)
{
    const double s = std::max(tiny, p[2]), d = std::max(tiny, std::numbers::pi * p[2]);
    const bool freeS = p[2] > tiny, freeD = std::numbers::pi * p[2] > tiny;
    const double invS = 1 / s, invD = 1 / d, bySigma = freeS ? 2 * invS : 0.0;
    const double byD = freeD ? 1 / p[2] : 0.0;
    const std::size_t n = x.size();
    const double *__restrict xs = x.data();
    double *__restrict o = out.data(), *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n;
    const double a = p[0], c = p[1];
    for (std::size_t i = 0; i < n; ++i) {
        const double u = xs[i] - c, q = u * invS, ib = 1 / (1 + q * q), f = a * ib * invD;
        const double qv = u / s;
        o[i] = (a / (1 + qv * qv)) / d;
        j0[i] = ib * invD;
        j1[i] = f * 2 * q * ib * invS;
        j2[i] = f * q * q * ib * bySigma - f * byD;
    }
}

Model lorentzianModel(const std::string &prefix, int)
{
    return Model("lorentzian", {"amplitude", "center", "sigma"}, lorentzianValue, lorentzianDerivative, prefix,
                 // value and derivative in one pass over x, each computed as in its own call
                 lorentzianBoth);
}

// sigma of the Gaussian whose full width at half maximum is 2 sigma
const double toGauss = 1.0 / std::sqrt(2 * std::numbers::ln2);

TVN_FIT_WIDE void pseudoVoigtValue(std::span<const double> x, std::span<const double> p, std::span<double> out)
{
    const double sg = p[2] * toGauss, fr = p[3];
    const double gh = p[0] / std::max(tiny, s2pi * sg), gd = std::max(tiny, 2 * (sg * sg));
    const double ls = std::max(tiny, p[2]), ld = std::max(tiny, std::numbers::pi * p[2]);
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double u = x[i] - p[1];
        out[i] = -(u * u) / gd;
    }
    expInto(out.first(n), out.first(n));
    for (std::size_t i = 0; i < n; ++i) {
        const double u = x[i] - p[1], q = u / ls;
        out[i] = (1 - fr) * (gh * out[i]) + fr * ((p[0] / (1 + q * q)) / ld);
    }
}

TVN_FIT_WIDE void pseudoVoigtDerivative(std::span<const double> x, std::span<const double> p, std::span<double> jac)
{
    const double s = p[2], sg = s * toGauss, fr = p[3], a = p[0];
    const double gh = 1 / std::max(tiny, s2pi * sg), gd = std::max(tiny, 2 * (sg * sg));
    const bool freeGh = s2pi * sg > tiny, freeGd = 2 * (sg * sg) > tiny;
    const double ls = std::max(tiny, s), ld = std::max(tiny, std::numbers::pi * s);
    const bool freeLs = s > tiny, freeLd = std::numbers::pi * s > tiny;
    // one division per point (1 / b); the rest by reciprocals made once
    const double invGd = 1 / gd, invLs = 1 / ls, invLd = 1 / ld;
    const double byGh = freeGh ? -1 / sg : 0.0, byGd = freeGd ? 4 * sg * invGd * invGd : 0.0;
    const double byLs = freeLs ? 2 * invLs : 0.0, byLd = freeLd ? 1 / s : 0.0;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double u = x[i] - p[1];
        jac[i] = -(u * u) / gd;  // the value's exponent, so both below give the same numbers
    }
    expInto(jac.first(n), jac.first(n));  // the first column holds exp(...) until it is filled
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n, *__restrict j3 = j2 + n;
    const double c = p[1], tg = toGauss;  // a local: the global's load would keep the loop scalar
    for (std::size_t i = 0; i < n; ++i) {
        const double u = xs[i] - c, e = j0[i], g = a * gh * e;
        const double q = u * invLs, ib = 1 / (1 + q * q), l = a * ib * invLd;
        const double dgs = (g * byGh + g * (u * u) * byGd) * tg;
        const double dls = l * q * q * ib * byLs - l * byLd;
        j0[i] = (1 - fr) * gh * e + fr * ib * invLd;
        j1[i] = (1 - fr) * g * 2 * u * invGd + fr * l * 2 * q * ib * invLs;
        j2[i] = (1 - fr) * dgs + fr * dls;
        j3[i] = l - g;
    }
}

TVN_FIT_WIDE void pseudoVoigtBoth(std::span<const double> x, std::span<const double> p, std::span<double> out,
                                  std::span<double> jac)
{
    const double s = p[2], sg = s * toGauss, fr = p[3], a = p[0];
    const double ghv = p[0] / std::max(tiny, s2pi * sg);
    const double gh = 1 / std::max(tiny, s2pi * sg), gd = std::max(tiny, 2 * (sg * sg));
    const bool freeGh = s2pi * sg > tiny, freeGd = 2 * (sg * sg) > tiny;
    const double ls = std::max(tiny, s), ld = std::max(tiny, std::numbers::pi * s);
    const bool freeLs = s > tiny, freeLd = std::numbers::pi * s > tiny;
    const double invGd = 1 / gd, invLs = 1 / ls, invLd = 1 / ld;
    const double byGh = freeGh ? -1 / sg : 0.0, byGd = freeGd ? 4 * sg * invGd * invGd : 0.0;
    const double byLs = freeLs ? 2 * invLs : 0.0, byLd = freeLd ? 1 / s : 0.0;
    const std::size_t n = x.size();
    const double *__restrict xs = x.data();
    double *__restrict o = out.data(), *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n,
                       *__restrict j3 = j2 + n;
    const double c = p[1], tg = toGauss;  // a local: the global's load would keep the loop scalar
    // exp(...) goes through the first column, as in the derivative alone: the values first, then
    // the columns (one loop of both the compiler keeps scalar)
    for (std::size_t i = 0; i < n; ++i) {
        const double u = xs[i] - c;
        j0[i] = -(u * u) / gd;
    }
    expInto(jac.first(n), jac.first(n));
    for (std::size_t i = 0; i < n; ++i) {
        const double u = xs[i] - c, qv = u / ls;
        o[i] = (1 - fr) * (ghv * j0[i]) + fr * ((a / (1 + qv * qv)) / ld);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double u = xs[i] - c, e = j0[i], g = a * gh * e;
        const double q = u * invLs, ib = 1 / (1 + q * q), l = a * ib * invLd;
        const double dgs = (g * byGh + g * (u * u) * byGd) * tg;
        const double dls = l * q * q * ib * byLs - l * byLd;
        j0[i] = (1 - fr) * gh * e + fr * ib * invLd;
        j1[i] = (1 - fr) * g * 2 * u * invGd + fr * l * 2 * q * ib * invLs;
        j2[i] = (1 - fr) * dgs + fr * dls;
        j3[i] = l - g;
    }
}

// (1 - fraction) of a Gaussian and fraction of a Lorentzian of the same area, centre and full
// width at half maximum (2 sigma).
Model pseudoVoigtModel(const std::string &prefix, int)
{
    return Model("pvoigt", {"amplitude", "center", "sigma", "fraction"}, pseudoVoigtValue, pseudoVoigtDerivative,
                 prefix,
                 // value and derivative from one exp
                 pseudoVoigtBoth);
}

// A linear ramp from 0 to amplitude, half way at center, sigma wide. The parameters are read into
// locals and the clamps written as selects, so the loops run in vectors; NaN passes through as
// through numpy's minimum/maximum.
// min(1, max(0, r)) with NaN kept, as selects only.
[[gnu::always_inline]] inline double rampOf(double r)
{
    const double low = 0.0 < r ? r : 0.0, clamped = low < 1.0 ? low : 1.0;
    return r != r ? r : clamped;
}

// v where `keep`, else +0, as a mask (the bits of `keep ? v : 0.0`).
[[gnu::always_inline]] inline double keptIf(bool keep, double v)
{
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) & (std::uint64_t(0) - std::uint64_t(keep)));
}

TVN_FIT_WIDE void stepValue(std::span<const double> x, std::span<const double> p, std::span<double> out)
{
    const double a = p[0], c = p[1], s = std::max(tiny, p[2]);
    const std::size_t n = x.size();
    const double *__restrict xs = x.data();
    double *__restrict o = out.data();
    for (std::size_t i = 0; i < n; ++i) {
        const double r = (xs[i] - c) / s + 0.5;
        o[i] = a * rampOf(r);
    }
}

TVN_FIT_WIDE void stepDerivative(std::span<const double> x, std::span<const double> p, std::span<double> jac)
{
    const double a = p[0], c = p[1], s = std::max(tiny, p[2]);
    const bool freeS = p[2] > tiny;
    const double dc = -a / s, ss = s * s, na = -a;
    const std::size_t n = x.size();
    const double *__restrict xs = x.data();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n, *__restrict j2 = j1 + n;
    for (std::size_t i = 0; i < n; ++i) {
        // the slope made on every point and masked off the ramp: a division only on some points
        // would keep the loop scalar
        const double u = xs[i] - c, r = u / s + 0.5;
        const bool ramp = (r > 0) & (r < 1);
        j0[i] = rampOf(r);
        j1[i] = keptIf(ramp, dc);
        j2[i] = keptIf(ramp & freeS, na * u / ss);
    }
}

Model stepModel(const std::string &prefix, int)
{
    return Model("step", {"amplitude", "center", "sigma"}, stepValue, stepDerivative, prefix);
}

// log x of the pieces this thread evaluates, kept while they repeat (a short fit's every evaluation).
PointMemo &logMemo()
{
    thread_local PointMemo memo;
    return memo;
}

// x^p over a piece as exp(p log x), the logs left in `logs` (which may be pw itself). Where x is
// not positive and finite (a negative base with an integral exponent, zero, infinity) the vector
// form does not hold and `pow` itself gives the power.
TVN_FIT_WIDE void powersOf(std::span<const double> x, double exponent, double *pw, double *logs)
{
    const std::size_t n = x.size();
    logMemo().fill(x, logs, [](std::span<const double> v, double *l) {
        logInto(v, std::span<double>(l, v.size()));
        return false;
    });
    for (std::size_t i = 0; i < n; ++i)
        pw[i] = exponent * logs[i];
    expInto(std::span<const double>(pw, n), std::span<double>(pw, n));
    constexpr double big = std::numeric_limits<double>::max();
    std::uint64_t odd = 0;  // an integer OR, free to reorder (NaN fails the comparison)
    for (std::size_t i = 0; i < n; ++i)
        odd |= !(x[i] > 0 && x[i] <= big);
    if (odd)
        for (std::size_t i = 0; i < n; ++i)
            if (!(x[i] > 0 && x[i] <= big))
                pw[i] = std::pow(x[i], exponent);
}

TVN_FIT_WIDE void powerlawValue(std::span<const double> x, std::span<const double> p, std::span<double> out)
{
    powersOf(x, p[1], out.data(), out.data());
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = p[0] * out[i];
}

TVN_FIT_WIDE void powerlawDerivative(std::span<const double> x, std::span<const double> p, std::span<double> jac)
{
    const std::size_t n = x.size();
    double *__restrict j0 = jac.data(), *__restrict j1 = j0 + n;
    powersOf(x, p[1], j0, j1);
    // at x = 0 the term x^p log x tends to 0 (it would read 0 * -inf)
    for (std::size_t i = 0; i < n; ++i)
        j1[i] = j0[i] == 0 ? 0.0 : p[0] * j0[i] * j1[i];
}

TVN_FIT_WIDE void powerlawBoth(std::span<const double> x, std::span<const double> p, std::span<double> out,
                               std::span<double> jac)
{
    powerlawDerivative(x, p, jac);
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = p[0] * jac[i];
}

Model powerlawModel(const std::string &prefix, int)
{
    return Model("powerlaw", {"amplitude", "exponent"}, powerlawValue, powerlawDerivative, prefix, powerlawBoth);
}

void addPeakHints(Parameters &p, const std::string &prefix, double fwhm, double height, const char *fwhmText,
                  const char *heightText)
{
    const std::string sigma = prefix + "sigma", amplitude = prefix + "amplitude";
    p.addConstraint(prefix + "fwhm", std::string(fwhmText) + sigma,
                    [=](const Parameters &q) { return fwhm * q.value(sigma); });
    p.addConstraint(prefix + "height", std::string(heightText) + amplitude + "/max(1e-15, " + sigma + ")",
                    [=](const Parameters &q) { return height * q.value(amplitude) / std::max(1e-15, q.value(sigma)); });
    p.updateConstraints();
}

// Blocks of the start guesses' passes over long data, about two pieces per pool thread; below
// four blocks they run on the calling thread, where waking the pool costs more than it saves.
constexpr std::size_t kGuessBlock = 8192;

template <class F> void overBlocks(std::size_t n, F &&body)
{
    const std::size_t blocks = (n + kGuessBlock - 1) / kGuessBlock;
    const std::size_t grain = n < 4 * kGuessBlock ? std::max<std::size_t>(blocks, 1) : twoPiecesPerThread(blocks);
    parallelFor(blocks, grain, [&](std::size_t b0, std::size_t b1) {
        for (std::size_t b = b0; b < b1; ++b)
            body(b, b * kGuessBlock, std::min(n, (b + 1) * kGuessBlock));
    });
}

// std::is_sorted's answer (no x[i + 1] < x[i]) from a scan without an exit per point, in vectors.
TVN_FIT_WIDE bool stretchInOrder(const double *x, std::size_t n)
{
    bool down = false;
    for (std::size_t i = 0; i + 1 < n; ++i)
        down |= x[i + 1] < x[i];
    return !down;
}

struct Extremes {
    double top, bottom;
    // the first indices holding them; SIZE_MAX when only the seed does
    std::size_t argmax, argmin;
};

// The largest and smallest of seed and y's values (NaN never wins a comparison). Four running
// extremes per side leave no chain of one comparison per point.
TVN_FIT_WIDE void rangeFrom(std::span<const double> y, double seed, double &top, double &bottom)
{
    const std::size_t n = y.size();
    double hi[4] = {seed, seed, seed, seed}, lo[4] = {seed, seed, seed, seed};
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4)
        for (std::size_t l = 0; l < 4; ++l) {
            const double v = y[k + l];
            hi[l] = v > hi[l] ? v : hi[l];
            lo[l] = v < lo[l] ? v : lo[l];
        }
    for (; k < n; ++k) {
        hi[0] = y[k] > hi[0] ? y[k] : hi[0];
        lo[0] = y[k] < lo[0] ? y[k] : lo[0];
    }
    top = hi[0];
    bottom = lo[0];
    for (std::size_t l = 1; l < 4; ++l) {
        top = hi[l] > top ? hi[l] : top;
        bottom = lo[l] < bottom ? lo[l] : bottom;
    }
}

// rangeFrom's extremes and their first indices.
Extremes extremesFrom(std::span<const double> y, double seed)
{
    const std::size_t n = y.size();
    Extremes e{seed, seed, SIZE_MAX, SIZE_MAX};
    rangeFrom(y, seed, e.top, e.bottom);
    for (std::size_t i = 0; i < n && e.argmax == SIZE_MAX; ++i)
        if (y[i] == e.top)
            e.argmax = i;
    for (std::size_t i = 0; i < n && e.argmin == SIZE_MAX; ++i)
        if (y[i] == e.bottom)
            e.argmin = i;
    return e;
}

// The largest and smallest of y (y[0] not NaN; NaNs skipped), each as its first occurrence gives
// it (of -0 and 0, the one met first), and the index of the largest: what a scan keeping the first
// strictly larger and smaller value finds. Blocks are scanned in parallel and joined in order.
Extremes firstExtremes(std::span<const double> y, std::span<const double> x, bool &xInOrder)
{
    const std::size_t blocks = (y.size() + kGuessBlock - 1) / kGuessBlock;
    std::vector<Extremes> part(blocks);
    std::atomic<bool> down = false;
    overBlocks(y.size(), [&](std::size_t b, std::size_t begin, std::size_t end) {
        // each block also compares its last x with the next block's first
        if (!stretchInOrder(x.data() + begin, std::min(x.size(), end + 1) - begin))
            down.store(true, std::memory_order_relaxed);
        Extremes &e = part[b];
        e = extremesFrom(y.subspan(begin, end - begin), y[0]);
        for (std::size_t *i : {&e.argmax, &e.argmin})
            if (*i != SIZE_MAX)
                *i += begin;
    });
    Extremes e = part[0];  // holds y[0]: both indices found
    for (std::size_t b = 1; b < blocks; ++b) {
        if (part[b].top > e.top) {
            e.top = part[b].top;
            e.argmax = part[b].argmax;
        }
        if (part[b].bottom < e.bottom) {
            e.bottom = part[b].bottom;
            e.argmin = part[b].argmin;
        }
    }
    e.top = y[e.argmax];
    e.bottom = y[e.argmin];
    xInOrder = !down.load();
    return e;
}

// The smallest and largest of each of y and x (equal lengths, not empty) as a first-to-last scan
// keeping the first strictly smaller and larger value finds them: a leading NaN stays, later ones
// are skipped. Blocks are scanned in parallel and joined in order.
struct Ranges {
    double ymin, ymax, xmin, xmax;
};
Ranges rangesOf(std::span<const double> y, std::span<const double> x)
{
    const std::size_t blocks = (y.size() + kGuessBlock - 1) / kGuessBlock;
    std::vector<Ranges> part(blocks);
    overBlocks(y.size(), [&](std::size_t b, std::size_t begin, std::size_t end) {
        Ranges &r = part[b];
        rangeFrom(y.subspan(begin, end - begin), y[0], r.ymax, r.ymin);
        rangeFrom(x.subspan(begin, end - begin), x[0], r.xmax, r.xmin);
    });
    Ranges r = part[0];
    for (std::size_t b = 1; b < blocks; ++b) {
        const Ranges &q = part[b];
        r.ymin = q.ymin < r.ymin ? q.ymin : r.ymin;
        r.ymax = q.ymax > r.ymax ? q.ymax : r.ymax;
        r.xmin = q.xmin < r.xmin ? q.xmin : r.xmin;
        r.xmax = q.xmax > r.xmax ? q.xmax : r.xmax;
    }
    return r;
}

// The x values whose y lies above `level`, in order: counted per block, then written in place.
Vec xAbove(std::span<const double> y, std::span<const double> x, double level)
{
    const std::size_t blocks = (y.size() + kGuessBlock - 1) / kGuessBlock;
    std::vector<std::size_t> at(blocks + 1, 0);
    overBlocks(y.size(), [&](std::size_t b, std::size_t begin, std::size_t end) {
        std::size_t c = 0;
        for (std::size_t i = begin; i < end; ++i)
            c += y[i] > level;
        at[b + 1] = c;
    });
    std::partial_sum(at.begin(), at.end(), at.begin());
    Vec out(at[blocks]);
    overBlocks(y.size(), [&](std::size_t b, std::size_t begin, std::size_t end) {
        double *o = out.data() + at[b];
        for (std::size_t i = begin; i < end; ++i)
            if (y[i] > level)
                *o++ = x[i];
    });
    return out;
}

// Start values of a peak: centre and half width from the points above half height.
Parameters guessPeak(std::span<const double> y, std::span<const double> x, const std::string &prefix, double ampscale)
{
    if (x.empty() || x.size() != y.size())
        throw ValueError("peak guess needs x and y of equal, non-zero length");
    const std::size_t count = x.size();
    // Sampled data is nearly always in order already: sorting 10^6 indices would cost more than
    // the fit. Other data is put in x order first.
    bool xInOrder = true;
    Extremes e = std::isnan(y[0]) ? Extremes{y[0], y[0], 0, 0} : firstExtremes(y, x, xInOrder);
    if (std::isnan(y[0]))
        for (std::size_t i = 0; i + 1 < count && xInOrder; ++i)
            xInOrder = !(x[i + 1] < x[i]);
    Vec sx, sy;
    if (!xInOrder) {
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
        sx.resize(count);
        sy.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            sx[k] = x[order[k]];
            sy[k] = y[order[k]];
        }
        x = sx;
        y = sy;
        // a leading NaN stays the largest and smallest value, as a first-to-last comparison leaves it
        e = std::isnan(y[0]) ? Extremes{y[0], y[0], 0, 0} : firstExtremes(y, x, xInOrder);
    }
    const double maxy = e.top, miny = e.bottom;
    const double minx = x[0], maxx = x[count - 1];
    double cen = x[e.argmax], sig = (maxx - minx) / 6.0;
    const double height = (maxy - miny) * 3.0;
    // the points above half height, in x order: their first, last and mean, the mean summed as
    // the reference library sums
    const Vec above = xAbove(y, x, (maxy + miny) / 2.0);
    if (above.size() > 2) {
        sig = (above.back() - above.front()) / 2.0;
        cen = arraySum(above) / double(above.size());
    }
    Parameters p;
    p.add(prefix + "amplitude", height * sig * ampscale);
    p.add(prefix + "center", cen);
    p.add(prefix + "sigma", sig, true, 0.0);
    return p;
}

void checkPoints(std::span<const double> x, std::span<const double> y, const char *what)
{
    if (x.size() != y.size() || x.empty())
        throw ValueError(std::string(what) + " needs x and y of equal, non-zero length");
}

// Least-squares polynomial coefficients of n points, highest power first, as numpy's polyfit
// finds them: columns of the Vandermonde matrix scaled to unit norm, solved by SVD with singular
// values below n times epsilon of the largest taken as zero. points(begin, len, xs, ys) writes the
// x and y of points [begin, begin + len). The SVD is of the small triangle of [V y]'s QR, which
// has V's singular values and gives the tall problem's solution without its n x m singular
// vectors; R's column norms are V's (Q is orthogonal), so the columns are scaled there, which
// Householder QR's column-wise backward error makes as sound as scaling V. R comes from V's Gram
// matrix in one cheap pass where V's columns are well apart (low degrees over a spread of x), from
// Householder QR by blocks where they are not.
// `columns`, when given, says where the same columns are for the Gram pass (polyfit's x and y
// where the caller holds them).
template <class Points> Vec polyfitOf(std::size_t n, int degree, const Points &points, const BlockColumns &columns = {})
{
    if (degree < 0)
        throw ValueError("polyfit needs a degree of 0 or more");
    const std::size_t m = std::size_t(degree) + 1;
    const BlockFill fill = [&](std::size_t begin, std::size_t len, std::span<double> a) {
        double *col = a.data();
        // x lands in the column of the first power; the constant column takes its place when
        // there is none
        double *xs = col + (m >= 2 ? m - 2 : 0) * len;
        points(begin, len, xs, col + m * len);
        std::fill_n(col + (m - 1) * len, len, 1.0);
        // each power from the one above it: the roundings of x * x * ... from the left
        for (std::size_t k = m - 1; k-- > 1;) {
            const double *up = col + k * len;
            double *to = col + (k - 1) * len;
            for (std::size_t i = 0; i < len; ++i)
                to[i] = up[i] * xs[i];
        }
    };
    const Eigen::MatrixXd r = columns ? gramTriangle(n, m + 1, fill, columns) : gramTriangle(n, m + 1, fill);
    const Eigen::Index k = std::min(Eigen::Index(n), Eigen::Index(m)), mm = Eigen::Index(m);
    Eigen::MatrixXd lhs = r.topLeftCorner(k, mm);
    const Eigen::VectorXd scale = lhs.colwise().norm().transpose();
    for (Eigen::Index j = 0; j < mm; ++j)
        if (scale[j] != 0)
            lhs.col(j) /= scale[j];
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(lhs, Eigen::ComputeFullU | Eigen::ComputeFullV);
    svd.setThreshold(double(n) * std::numeric_limits<double>::epsilon());
    const Eigen::VectorXd c = svd.solve(r.col(mm).head(k));
    Vec out(m);
    for (Eigen::Index j = 0; j < mm; ++j)
        out[std::size_t(j)] = scale[j] != 0 ? c[j] / scale[j] : c[j];
    return out;
}

std::vector<LibraryModel> checkedTable(std::vector<LibraryModel> rows)
{
    for (const LibraryModel &row : rows)
        if (!row.make || !row.guess)
            throw ValueError("model '" + row.name + "' lacks a builder or a guess");
    return rows;
}

}  // namespace

Vec polyfit(std::span<const double> x, std::span<const double> y, int degree)
{
    checkPoints(x, y, "polyfit");
    const std::size_t m = degree >= 0 ? std::size_t(degree) + 1 : 0;
    return polyfitOf(
        x.size(), degree,
        [&](std::size_t begin, std::size_t len, double *xs, double *ys) {
            std::copy_n(x.data() + begin, len, xs);
            std::copy_n(y.data() + begin, len, ys);
        },
        // the fill's columns, with x and y read where they are and the powers made from them alike
        [&](std::size_t begin, std::size_t len, std::span<double> scratch, const double **cols) {
            const double *xs = x.data() + begin;
            double *col = scratch.data();
            cols[m] = y.data() + begin;
            std::fill_n(col + (m - 1) * len, len, 1.0);
            cols[m - 1] = col + (m - 1) * len;
            if (m >= 2)
                cols[m - 2] = xs;
            for (std::size_t k = m - 1; k-- > 1;) {
                const double *up = cols[k];
                double *to = col + (k - 1) * len;
                for (std::size_t i = 0; i < len; ++i)
                    to[i] = up[i] * xs[i];
                cols[k - 1] = to;
            }
        });
}

const std::vector<LibraryModel> &libraryModels()
{
    static const std::vector<LibraryModel> table = checkedTable({
        {"Constant", "constant", constantModel,
         [](std::span<const double> y, std::span<const double>, const std::string &prefix, int) {
             Parameters p;
             p.add(prefix + "c", arraySum(y) / double(y.size()));  // the mean as the reference sums it
             return p;
         }},
        {"Linear", "linear", linearModel,
         [](std::span<const double> y, std::span<const double> x, const std::string &prefix, int) {
             const Vec c = polyfit(x, y, 1);
             Parameters p;
             p.add(prefix + "slope", c[0]);
             p.add(prefix + "intercept", c[1]);
             return p;
         }},
        {"Quadratic", "parabolic", parabolicModel,
         [](std::span<const double> y, std::span<const double> x, const std::string &prefix, int) {
             const Vec c = polyfit(x, y, 2);
             Parameters p;
             p.add(prefix + "a", c[0]);
             p.add(prefix + "b", c[1]);
             p.add(prefix + "c", c[2]);
             return p;
         }},
        {"Polynomial", "polynomial", polynomialModel,
         [](std::span<const double> y, std::span<const double> x, const std::string &prefix, int degree) {
             polynomialModel(prefix, degree);  // refuses a degree out of range
             const Vec c = polyfit(x, y, degree);
             Parameters p;
             for (int k = 0; k <= degree; ++k)
                 p.add(prefix + "c" + std::to_string(k), c[std::size_t(degree - k)]);
             return p;
         }},
        {"Exponential", "exponential", exponentialModel,
         [](std::span<const double> y, std::span<const double> x, const std::string &prefix, int) {
             checkPoints(x, y, "exponential guess");
             // a line through (x, log |y|), the logs made block by block
             const Vec c = polyfitOf(x.size(), 1, [&](std::size_t begin, std::size_t len, double *xs, double *ys) {
                 std::copy_n(x.data() + begin, len, xs);
                 for (std::size_t i = 0; i < len; ++i)
                     ys[i] = std::fabs(y[begin + i]) + 1e-15;
                 logInto(std::span<const double>(ys, len), std::span<double>(ys, len));
             });
             Parameters p;
             p.add(prefix + "amplitude", std::exp(c[1]));
             p.add(prefix + "decay", -1.0 / c[0]);
             return p;
         }},
        {"Gaussian", "gaussian", gaussianModel,
         [](std::span<const double> y, std::span<const double> x, const std::string &prefix, int) {
             Parameters p = guessPeak(y, x, prefix, 1.0);
             addPeakHints(p, prefix, 2.3548200, 0.3989423, "2.3548200*", "0.3989423*");
             return p;
         },
         true},
        {"Lorentzian", "lorentzian", lorentzianModel,
         [](std::span<const double> y, std::span<const double> x, const std::string &prefix, int) {
             Parameters p = guessPeak(y, x, prefix, 1.25);
             addPeakHints(p, prefix, 2.0, 0.3183099, "2.0000000*", "0.3183099*");
             return p;
         },
         true},
        {"PseudoVoigt", "pvoigt", pseudoVoigtModel,
         [](std::span<const double> y, std::span<const double> x, const std::string &prefix, int) {
             Parameters p = guessPeak(y, x, prefix, 1.25);
             p.add(prefix + "fraction", 0.5, true, 0.0, 1.0);
             const std::string a = prefix + "amplitude", s = prefix + "sigma", f = prefix + "fraction";
             addFormulaParameter(p, prefix + "fwhm", "2.0000000*" + s);
             addFormulaParameter(p, prefix + "height",
                                 "(((1-" + f + ")*" + a + ")/max(1e-15, (" + s + "*sqrt(pi/log(2))))+(" + f + "*" + a +
                                     ")/max(1e-15, (pi*" + s + ")))");
             return p;
         },
         true},
        {"PowerLaw", "powerlaw", powerlawModel,
         [](std::span<const double> y, std::span<const double> x, const std::string &prefix, int) {
             checkPoints(x, y, "power-law guess");
             // a line through (log x, log |y|), the logs made block by block
             const Vec c = polyfitOf(x.size(), 1, [&](std::size_t begin, std::size_t len, double *xs, double *ys) {
                 for (std::size_t i = 0; i < len; ++i) {
                     xs[i] = x[begin + i] + 1e-14;
                     ys[i] = std::fabs(y[begin + i]) + 1e-14;
                 }
                 logInto(std::span<const double>(xs, len), std::span<double>(xs, len));
                 logInto(std::span<const double>(ys, len), std::span<double>(ys, len));
             });
             Parameters p;
             p.add(prefix + "amplitude", std::exp(c[1]));
             p.add(prefix + "exponent", c[0]);
             return p;
         }},
        {"Step", "step", stepModel,
         [](std::span<const double> y, std::span<const double> x, const std::string &prefix, int) {
             checkPoints(x, y, "step guess");
             const Ranges r = rangesOf(y, x);
             Parameters p;
             p.add(prefix + "amplitude", r.ymax - r.ymin);
             p.add(prefix + "center", (r.xmax + r.xmin) / 2.0);
             p.add(prefix + "sigma", (r.xmax - r.xmin) / 7.0, true, 0.0);
             return p;
         }},
    });
    return table;
}

const LibraryModel *libraryModel(const std::string &name)
{
    for (const LibraryModel &m : libraryModels())
        if (m.name == name)
            return &m;
    return nullptr;
}

std::string libraryOptions(const LibraryModel &model)
{
    return model.name == "Step" ? "form='linear'" : std::string();
}

}  // namespace tvn::fit
