/*
 * Designs digital IIR filters by passing zeros, poles and a gain through a chain of steps. buttap,
 * besselap and ellipap supply an analog lowpass prototype, iirDigital shifts it to the wanted band
 * and maps it into the z plane, and zpk2tf or zpk2sos turns the result into polynomial
 * coefficients or second-order sections. The functions share no state: each returns a fresh value,
 * so the order is fixed only by what one step needs from the last. Root order and the order of
 * arithmetic are part of the result, because they decide the last bits. Unusable input raises
 * ValueError.
 */
#include "dsp/iirdesign.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

#include <boost/math/special_functions/jacobi_elliptic.hpp>

#include <Eigen/Dense>
#include <unsupported/Eigen/Polynomials>

#include "base/errors.h"

namespace tvn::dsp {

namespace {

constexpr double kPi = 3.14159265358979323846;

int relativeDegree(const Zpk &f)
{
    // The surplus of poles over zeros is the number of zeros at infinity. The transforms below use
    // it to decide how many finite zeros to add or which power of the frequency goes into the
    // gain.
    const int degree = int(f.p.size()) - int(f.z.size());
    if (degree < 0)
        throw ValueError("Improper transfer function. Must have at least as many poles as zeros.");
    return degree;
}

cplx prod(const std::vector<cplx> &v)
{
    // Sequential product, like a reduction over the array in order.
    cplx r(1.0, 0.0);
    for (const cplx &x : v)
        r *= x;
    return r;
}

cplx prodNeg(const std::vector<cplx> &v)
{
    // Equals the polynomial with these roots evaluated at s = 0. An empty list gives 1, so
    // prototypes without zeros need no special case.
    cplx r(1.0, 0.0);
    for (const cplx &x : v)
        r *= -x;
    return r;
}

bool isReal(const cplx &c)
{
    // The test is exact, with no tolerance, and accepts -0.0 as well. It works in the pairing code
    // because cplxreal rebuilds real values with an imaginary part of exactly zero.
    return c.imag() == 0.0;
}

// Complex division with the scaled (Smith) formula of the array library the designs are checked
// against; a different division formula changes the last bits, which ill-conditioned
// transfer functions amplify.
cplx cdiv(const cplx &a, const cplx &b)
{
    const double ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
    const double abr = std::abs(br), abi = std::abs(bi);
    // Scaling by the larger part of the divisor keeps rat within [-1, 1] and avoids squaring large
    // values. For (3+4i)/(2i) the second path runs: rat = 0, scl = 0.5, result 2-1.5i.
    if (abr >= abi) {
        // A zero divisor is divided part by part, giving infinities or NaN; going on would compute
        // bi / br as 0/0 first.
        if (abr == 0 && abi == 0)
            return cplx(ar / abr, ai / abr);
        const double rat = bi / br;
        const double scl = 1.0 / (br + bi * rat);
        return cplx((ar + ai * rat) * scl, (ai - ar * rat) * scl);
    }
    const double rat = br / bi;
    const double scl = 1.0 / (bi + br * rat);
    return cplx((ar * rat + ai) * scl, (ai * rat - ar) * scl);
}

// Roots of the reverse Bessel polynomial of the given order, sorted by descending imaginary part,
// conjugates made exactly symmetric.
std::vector<cplx> reverseBesselRoots(int n, double a0)
{
    // theta_n(s) = sum a_k s^k with a_k = (2n-k)! / (2^(n-k) k! (n-k)!). Scaling s = c t with
    // c = a0^(1/n) makes the polynomial monic at both ends, which keeps the root finder accurate.
    std::vector<long double> a(n + 1);
    // Coefficients are filled downwards from the leading 1. For n = 2 the ratios give a[1] = 3 and
    // a[0] = 3, that is s^2 + 3s + 3.
    a[n] = 1.0L;
    for (int k = n; k >= 1; --k) {
        // a_{k-1} / a_k = (2n-k+1) * k / (2 (n-k+1)) ... derived from the factorial form.
        a[k - 1] = a[k] * (long double)(2 * n - k + 1) * (long double)k / (2.0L * (long double)(n - k + 1));
    }
    const long double c = std::pow((long double)a0, 1.0L / n);
    Eigen::VectorXd q(n + 1);
    std::vector<long double> ql(n + 1);
    long double ck = 1.0L;
    for (int k = 0; k <= n; ++k) {
        // With t as the unknown, the constant term is 1 and the leading term is c^n / a[0], which
        // is also 1 up to rounding.
        ql[k] = a[k] * ck / a[0];
        q[k] = double(ql[k]);
        ck *= c;
    }
    // The solver works in double and only supplies starting points; the final accuracy comes from
    // the polish below, which uses the long double copy ql.
    Eigen::PolynomialSolver<double, Eigen::Dynamic> solver;
    solver.compute(q);
    std::vector<cplx> roots;
    for (int i = 0; i < n; ++i) {
        std::complex<long double> t(solver.roots()[i].real(), solver.roots()[i].imag());
        // Newton polish in extended precision.
        for (int it = 0; it < 50; ++it) {
            std::complex<long double> pv = ql[n], dv = 0.0L;
            // One Horner pass yields the value and the derivative. dv has to be updated first
            // because it needs pv from before this step.
            for (int k = n - 1; k >= 0; --k) {
                dv = dv * t + pv;
                pv = pv * t + ql[k];
            }
            // A vanishing derivative gives no Newton step, so the current estimate is kept.
            if (std::abs(dv) == 0.0L)
                break;
            const std::complex<long double> step = pv / dv;
            t -= step;
            if (std::abs(step) <= 1e-19L * std::abs(t))
                break;
        }
        // Undoes the substitution s = c t, still in extended precision, before rounding to double.
        const std::complex<long double> s = t * c;
        roots.emplace_back(double(s.real()), double(s.imag()));
    }
    // Exact conjugate symmetry: pair each root with its mirror and average.
    std::sort(roots.begin(), roots.end(), [](const cplx &x, const cplx &y) { return x.imag() > y.imag(); });
    // After the sort, entry i and entry n-1-i are mirror images, so averaging one with the
    // conjugate of the other makes the pair match bit for bit. For odd n the middle root is paired
    // with itself and its imaginary part cancels.
    std::vector<cplx> sym(n);
    for (int i = 0; i < n; ++i) {
        const cplx m = std::conj(roots[n - 1 - i]);
        sym[i] = cplx((roots[i].real() + m.real()) / 2.0, (roots[i].imag() + m.imag()) / 2.0);
        if (std::abs(sym[i].imag()) < 1e-14 * std::abs(sym[i]))
            sym[i] = cplx(sym[i].real(), -0.0);
    }
    return sym;
}

// Secant iteration as the reference root finder runs it without a derivative.
double secant(const std::function<double(double)> &f, double x0)
{
    const double tol = 1.48e-8;
    double p0 = x0;
    // The second starting point lies slightly away from the first: x0 = 1.5 gives 1.50025. The
    // added absolute offset keeps the two apart even for x0 = 0.
    const double eps = 1e-4;
    double p1 = x0 * (1 + eps);
    p1 += (p1 >= 0 ? eps : -eps);
    double q0 = f(p0), q1 = f(p1);
    // p1 is to hold the better of the two starting points, the one with the smaller residual.
    if (std::abs(q1) < std::abs(q0)) {
        std::swap(p0, p1);
        std::swap(q0, q1);
    }
    double p = p1;
    for (int itr = 0; itr < 50; ++itr) {
        // Equal residuals leave the secant without a slope, and both formulas below would divide
        // by zero.
        if (q1 == q0)
            return (p1 + p0) / 2.0;
        // Both branches compute the same secant step; the choice puts the smaller residual over
        // the larger, so the ratio never exceeds 1 in magnitude.
        if (std::abs(q1) > std::abs(q0))
            p = (-q0 / q1 * p1 + p0) / (1 - q0 / q1);
        else
            p = (-q1 / q0 * p0 + p1) / (1 - q1 / q0);
        if (std::abs(p - p1) <= tol)
            return p;
        p0 = p1;
        q0 = q1;
        p1 = p;
        q1 = f(p1);
    }
    throw ValueError("Failed to converge finding the -3 dB point of the Bessel filter.");
}

}  // namespace

BandType bandTypeFromName(const QString &name)
{
    // Matching is exact and case-sensitive. The bare word "pass" selects bandpass and "stop"
    // selects bandstop.
    if (name == "lowpass" || name == "low" || name == "lp" || name == "l")
        return BandType::Lowpass;
    if (name == "highpass" || name == "high" || name == "hp" || name == "h")
        return BandType::Highpass;
    if (name == "bandpass" || name == "band" || name == "pass" || name == "bp")
        return BandType::Bandpass;
    if (name == "bandstop" || name == "stop" || name == "bs")
        return BandType::Bandstop;
    throw ValueError(QStringLiteral("'%1' is an invalid bandtype for filter.").arg(name));
}

BesselNorm besselNormFromName(const QString &name)
{
    if (name == "phase")
        return BesselNorm::Phase;
    if (name == "delay")
        return BesselNorm::Delay;
    if (name == "mag")
        return BesselNorm::Mag;
    throw ValueError("normalization not understood");
}

Zpk buttap(int order)
{
    if (order < 0)
        throw ValueError("Filter order must be a nonnegative integer");
    Zpk f;
    // The angles pi*m/(2N) stay strictly between -pi/2 and pi/2, so the negated exponentials all
    // lie in the left half plane on the unit circle. Order 2 takes m = -1 and 1 and gives about
    // -0.7071 ± 0.7071i; order 0 skips the loop and leaves a plain gain of 1.
    for (int m = -order + 1; m < order; m += 2)
        f.p.push_back(-std::exp(cdiv(cplx(0.0 * m, kPi * m), cplx(2.0 * order, 0.0))));
    f.k = 1.0;
    return f;
}

Zpk besselap(int order, BesselNorm norm)
{
    if (order < 0)
        throw ValueError("Filter order must be a nonnegative integer");
    if (order > 25)
        throw ValueError("Bessel filter order must not exceed 25");
    Zpk f;
    if (order == 0) {
        f.k = 1.0;
        return f;
    }
    // a0 = (2N)! / (2^N N!) = (2N-1)!!, exact in 128 bits up to order 25, then rounded once.
    __extension__ typedef unsigned __int128 u128;
    // Order 3 multiplies 1 * 3 * 5 = 15, the constant term of the third-order polynomial.
    u128 odd = 1;
    for (int i = 1; i <= 2 * order - 1; i += 2)
        odd *= u128(i);
    const double a0 = double(odd);
    f.p = reverseBesselRoots(order, a0);
    // All three normalisations start from the same roots and keep unity gain at DC; they differ in
    // how the frequency axis is scaled.
    switch (norm) {
    case BesselNorm::Phase: {
        // The factor is a0^(-1/N), which brings the product of the pole magnitudes from a0 to 1,
        // so a gain of 1 suffices. Order 2 has a0 = 3 and a factor of about 0.577.
        const double scale = std::pow(10.0, -std::log10(a0) / order);
        for (cplx &p : f.p)
            p *= scale;
        f.k = 1.0;
        break;
    }
    // The poles stay as they are. Their negated product is a0, so this gain cancels it at DC.
    case BesselNorm::Delay:
        f.k = a0;
        break;
    case BesselNorm::Mag: {
        const std::vector<cplx> poles = f.p;
        // The difference between the magnitude response at w and 1/sqrt(2); its root is the -3 dB
        // frequency.
        auto gain = [&](double w) {
            cplx d(1.0, 0.0);
            for (const cplx &p : poles)
                d *= cplx(0.0, w) - p;
            return std::abs(a0 / d) - 1.0 / std::sqrt(2.0);
        };
        // Dividing the poles by the -3 dB frequency moves that point to 1 rad/s. The gain then
        // needs nf^-order to keep DC at unity.
        const double nf = secant(gain, 1.5);
        for (cplx &p : f.p)
            p = cdiv(p, cplx(nf, 0.0));
        f.k = std::pow(nf, -order) * a0;
        break;
    }
    }
    return f;
}

Zpk lp2lpZpk(const Zpk &f, double wo)
{
    const int degree = relativeDegree(f);
    Zpk r;
    for (const cplx &z : f.z)
        r.z.push_back(wo * z);
    for (const cplx &p : f.p)
        r.p.push_back(wo * p);
    // Each surplus pole adds one factor wo to the denominator at DC, and this power compensates.
    // With wo = 5, 1/(s+1) becomes 5/(s+5), still 1 at s = 0.
    r.k = f.k * std::pow(wo, degree);
    return r;
}

Zpk lp2hpZpk(const Zpk &f, double wo)
{
    const int degree = relativeDegree(f);
    Zpk r;
    // Substituting wo/s inverts every root, so a prototype root at the origin has no finite image
    // here.
    for (const cplx &z : f.z)
        r.z.push_back(cdiv(cplx(wo, 0.0), z));
    for (const cplx &p : f.p)
        r.p.push_back(cdiv(cplx(wo, 0.0), p));
    // Zeros at infinity move to the origin, which is what blocks DC in the highpass.
    for (int i = 0; i < degree; ++i)
        r.z.emplace_back(0.0, 0.0);
    // The new gain is the old response at s = 0, since DC becomes infinite frequency. For
    // conjugate-closed roots the imaginary part is only rounding, hence real(). 1/(s+1) with wo =
    // 5 gives s/(s+5) with gain 1.
    r.k = f.k * cdiv(prodNeg(f.z), prodNeg(f.p)).real();
    return r;
}

Zpk lp2bpZpk(const Zpk &f, double wo, double bw)
{
    const int degree = relativeDegree(f);
    Zpk r;
    // Each root becomes two, the solutions of s^2 - 2xs + wo^2 = 0 with x the root times bw/2. A
    // pole at -1 with bw = 10 and wo = 3 gives x = -5 and the roots -1 and -9, whose product is
    // wo^2. All "plus" roots are stored before all "minus" roots, and this order carries into the
    // later products.
    auto split = [&](const std::vector<cplx> &in, std::vector<cplx> &out) {
        std::vector<cplx> lp;
        for (const cplx &x : in)
            lp.push_back(x * bw / 2.0);
        for (const cplx &x : lp)
            out.push_back(x + std::sqrt(x * x - wo * wo));
        for (const cplx &x : lp)
            out.push_back(x - std::sqrt(x * x - wo * wo));
    };
    split(f.z, r.z);
    split(f.p, r.p);
    // Doubling the roots doubles the surplus as well: half of those zeros land at the origin and
    // the other half remain at infinity, where bilinearZpk picks them up.
    for (int i = 0; i < degree; ++i)
        r.z.emplace_back(0.0, 0.0);
    r.k = f.k * std::pow(bw, degree);
    return r;
}

Zpk lp2bsZpk(const Zpk &f, double wo, double bw)
{
    const int degree = relativeDegree(f);
    Zpk r;
    // Same splitting as in the bandpass transform, but on the inverted roots bw / (2x), which
    // turns the passband into a stopband.
    auto split = [&](const std::vector<cplx> &in, std::vector<cplx> &out) {
        std::vector<cplx> hp;
        for (const cplx &x : in)
            hp.push_back(cdiv(cplx(bw / 2, 0.0), x));
        for (const cplx &x : hp)
            out.push_back(x + std::sqrt(x * x - wo * wo));
        for (const cplx &x : hp)
            out.push_back(x - std::sqrt(x * x - wo * wo));
    };
    split(f.z, r.z);
    split(f.p, r.p);
    // Zeros at infinity land on ±i*wo, the centre of the stopband, so the response there is zero.
    // Afterwards there are as many zeros as poles.
    for (int i = 0; i < degree; ++i)
        r.z.emplace_back(0.0, wo);
    for (int i = 0; i < degree; ++i)
        r.z.emplace_back(0.0, -wo);
    r.k = f.k * cdiv(prodNeg(f.z), prodNeg(f.p)).real();
    return r;
}

Zpk bilinearZpk(const Zpk &f, double fs)
{
    const int degree = relativeDegree(f);
    // Maps s to z = (fs2 + s) / (fs2 - s). Left half plane poles end up inside the unit circle:
    // with fs = 2, a pole at -4 goes to z = 0.
    const double fs2 = 2.0 * fs;
    Zpk r;
    std::vector<cplx> nz, np;
    for (const cplx &z : f.z) {
        r.z.push_back(cdiv(fs2 + z, fs2 - z));
        // The denominators are kept because their product is the gain correction applied at the
        // end.
        nz.push_back(fs2 - z);
    }
    for (const cplx &p : f.p) {
        r.p.push_back(cdiv(fs2 + p, fs2 - p));
        np.push_back(fs2 - p);
    }
    // Infinite frequency maps to z = -1, the Nyquist frequency, so the zeros at infinity become
    // finite there and the result has equally many zeros and poles.
    for (int i = 0; i < degree; ++i)
        r.z.emplace_back(-1.0, 0.0);
    r.k = f.k * cdiv(prod(nz), prod(np)).real();
    return r;
}

Zpk iirDigital(const Zpk &prototype, std::span<const double> wn, BandType band)
{
    for (double w : wn) {
        // Written as a negated comparison so that NaN is rejected too.
        if (!(w > 0))
            throw ValueError("filter critical frequencies must be greater than 0");
    }
    if (wn.size() > 1 && !(wn[0] < wn[1]))
        throw ValueError("Wn[0] must be less than Wn[1]");
    for (double w : wn) {
        if (!(w > 0) || !(w < 1))
            throw ValueError("Digital filter critical frequencies must be 0 < Wn < 1");
    }
    // A sample rate of 2 puts Nyquist at 1, the unit in which wn is given.
    const double fs = 2.0;
    std::vector<double> warped;
    // The bilinear map compresses the frequency axis, so the edges are pre-distorted to land
    // exactly where requested: 0.5 becomes 4 * tan(pi/4) = 4. The tangent runs off to infinity as
    // w nears 1, which is why 1 itself is refused above.
    for (double w : wn)
        warped.push_back(2 * fs * std::tan(kPi * w / fs));
    if (band == BandType::Lowpass || band == BandType::Highpass) {
        if (wn.size() != 1)
            throw ValueError("Must specify a single critical frequency Wn for lowpass or highpass filter");
        const Zpk t = band == BandType::Lowpass ? lp2lpZpk(prototype, warped[0]) : lp2hpZpk(prototype, warped[0]);
        return bilinearZpk(t, fs);
    }
    if (wn.size() < 2)
        throw ValueError("Wn must specify start and stop frequencies for bandpass or bandstop filter");
    // Width and centre come from the warped edges, not from wn. Edges 0.25 and 0.5 warp to about
    // 1.657 and 4, giving bw = 2.343 and a geometric centre of 2.574.
    const double bw = warped[1] - warped[0];
    const double wo = std::sqrt(warped[0] * warped[1]);
    const Zpk t = band == BandType::Bandpass ? lp2bpZpk(prototype, wo, bw) : lp2bsZpk(prototype, wo, bw);
    return bilinearZpk(t, fs);
}

Zpk butterZpk(int order, std::span<const double> wn, BandType band)
{
    // For bandpass and bandstop the result has 2 * order poles, since the transforms split each
    // prototype pole in two.
    return iirDigital(buttap(order), wn, band);
}

Zpk besselZpk(int order, std::span<const double> wn, BandType band, BesselNorm norm)
{
    return iirDigital(besselap(order, norm), wn, band);
}

std::vector<cplx> polyFromRoots(std::span<const cplx> roots)
{
    // Starts from the constant 1 and multiplies in one factor (x - r) per root, so an empty list
    // returns just {1}. Roots 1 and 2 go through {1, -1} to {1, -3, 2}.
    std::vector<cplx> a{cplx(1.0, 0.0)};
    for (const cplx &r : roots) {
        std::vector<cplx> next(a.size() + 1);
        const cplx m = -r;
        for (size_t j = 0; j < next.size(); ++j) {
            // Each coefficient is summed as in a convolution with {1, -r}. Regrouping these terms
            // could change the last bits of the result.
            cplx s(0.0, 0.0);
            if (j < a.size())
                s += a[j] * cplx(1.0, 0.0);
            if (j >= 1)
                s += a[j - 1] * m;
            next[j] = s;
        }
        a = std::move(next);
    }
    return a;
}

TransferFunction zpk2tf(const Zpk &f)
{
    // The gain goes into the numerator only, so a[0] stays 1. The two arrays have one entry more
    // than their root lists and may differ in length.
    TransferFunction tf;
    const std::vector<cplx> b = polyFromRoots(f.z);
    const std::vector<cplx> a = polyFromRoots(f.p);
    // The designs here always have conjugate-closed roots, so the polynomials are real.
    for (const cplx &c : b)
        tf.b.push_back((f.k * c).real());
    for (const cplx &c : a)
        tf.a.push_back(c.real());
    return tf;
}

namespace {

// Splits into the upper halves of conjugate pairs (averaged) followed by the real values.
std::vector<cplx> cplxreal(std::vector<cplx> z)
{
    if (z.empty())
        return z;
    // About 2.2e-14, applied relative to the size of each value.
    const double tol = 100 * std::numeric_limits<double>::epsilon();
    // Sorting by real part and then by size of imaginary part brings the positive and negative
    // halves into the same order, so that they can be matched by index below.
    std::stable_sort(z.begin(), z.end(), [](const cplx &x, const cplx &y) {
        if (x.real() != y.real())
            return x.real() < y.real();
        return std::abs(x.imag()) < std::abs(y.imag());
    });
    std::vector<double> zr;
    std::vector<cplx> zp, zn;
    for (const cplx &c : z) {
        // The comparison includes equality so that a root at exactly zero counts as real.
        if (std::abs(c.imag()) <= tol * std::abs(c))
            zr.push_back(c.real());
        else if (c.imag() > 0)
            zp.push_back(c);
        else
            zn.push_back(c);
    }
    if (zp.size() != zn.size())
        throw ValueError("Array contains complex value with no matching conjugate.");
    // Runs of nearly equal real parts are ordered by the size of the imaginary part.
    size_t i = 0;
    // Conjugates whose real parts differ in the last bits can sort differently in the two halves.
    // Runs are found by comparing neighbours in zp, and the same index range is reordered in both
    // lists.
    while (i < zp.size()) {
        size_t j = i;
        while (j + 1 < zp.size() && zp[j + 1].real() - zp[j].real() <= tol * std::abs(zp[j]))
            ++j;
        if (j > i) {
            auto byImag = [](const cplx &x, const cplx &y) { return std::abs(x.imag()) < std::abs(y.imag()); };
            std::stable_sort(zp.begin() + i, zp.begin() + j + 1, byImag);
            std::stable_sort(zn.begin() + i, zn.begin() + j + 1, byImag);
        }
        i = j + 1;
    }
    std::vector<cplx> out;
    for (size_t k = 0; k < zp.size(); ++k) {
        if (std::abs(zp[k] - std::conj(zn[k])) > tol * std::abs(zn[k]))
            throw ValueError("Array contains complex value with no matching conjugate.");
        // One entry now stands for two roots, so callers must add the conjugate themselves when
        // they use a complex entry.
        out.push_back((zp[k] + std::conj(zn[k])) / 2.0);
    }
    for (double r : zr)
        out.emplace_back(r, 0.0);
    return out;
}

size_t idxWorst(const std::vector<cplx> &p)
{
    // Finds the pole nearest the unit circle, inside or outside it. The list must not be empty,
    // and on a tie the earliest entry wins.
    size_t best = 0;
    double bv = std::abs(1 - std::abs(p[0]));
    for (size_t i = 1; i < p.size(); ++i) {
        const double v = std::abs(1 - std::abs(p[i]));
        if (v < bv) {
            bv = v;
            best = i;
        }
    }
    return best;
}

enum class Which { Real, Complex, Any };

size_t nearestIdx(const std::vector<cplx> &from, const cplx &to, Which which)
{
    // Sorts indices rather than values, so the result can be used directly to erase from the
    // caller's list. The stable sort lets the earlier of two equally distant entries win.
    std::vector<size_t> order(from.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return std::abs(from[a] - to) < std::abs(from[b] - to); });
    for (size_t i : order) {
        if (which == Which::Any || (which == Which::Real) == isReal(from[i]))
            return i;
    }
    throw ValueError("No zero of the requested kind left to pair.");
}

Section singleSection(const std::vector<cplx> &z, const std::vector<cplx> &p)
{
    // Unit gain here, because zpk2sos applies the overall gain once at the end. At most two zeros
    // and two poles are allowed, or the slot arithmetic below would wrap around.
    Zpk f{z, p, 1.0};
    const TransferFunction tf = zpk2tf(f);
    Section s{0, 0, 0, 0, 0, 0};
    // Coefficients are right-aligned within their three slots. A single zero gives b = {1, -z},
    // stored in slots 1 and 2 with slot 0 left at 0.
    for (size_t i = 0; i < tf.b.size(); ++i)
        s[3 - tf.b.size() + i] = tf.b[i];
    for (size_t i = 0; i < tf.a.size(); ++i)
        s[6 - tf.a.size() + i] = tf.a[i];
    return s;
}

}  // namespace

SosMatrix zpk2sos(const Zpk &f)
{
    // Without roots there is nothing to pair, so the gain alone forms one pass-through section.
    if (f.z.empty() && f.p.empty())
        return {Section{f.k, 0., 0., 1., 0., 0.}};
    std::vector<cplx> p = f.p, z = f.z;
    // The shorter list is filled with roots at the origin until both have the same length.
    while (p.size() < z.size())
        p.emplace_back(0.0, 0.0);
    while (z.size() < p.size())
        z.emplace_back(0.0, 0.0);
    const size_t nSections = (std::max(p.size(), z.size()) + 1) / 2;
    // A pole and a zero at the origin cancel, so the response is unchanged. Three poles become
    // four and fill two sections. Since complex poles come in pairs, an even total also means an
    // even number of real poles, so each real pole picked below has a real partner.
    if (p.size() % 2 == 1) {
        p.emplace_back(0.0, 0.0);
        z.emplace_back(0.0, 0.0);
    }
    // From here on a conjugate pair takes up one entry, and the sizes of z and p no longer count
    // roots.
    z = cplxreal(z);
    p = cplxreal(p);
    auto countReal = [](const std::vector<cplx> &v) {
        return std::count_if(v.begin(), v.end(), [](const cplx &c) { return isReal(c); });
    };
    SosMatrix sos(nSections, Section{0, 0, 0, 0, 0, 0});
    // Sections are filled from last to first while the pole nearest the unit circle is taken each
    // time, which puts the sharpest resonances at the end. The decrement inside the condition lets
    // the unsigned index reach 0 without wrapping in the body.
    for (size_t si = nSections; si-- > 0;) {
        const size_t p1i = idxWorst(p);
        const cplx p1 = p[p1i];
        p.erase(p.begin() + p1i);
        if (isReal(p1) && countReal(p) == 0) {
            const size_t z1i = nearestIdx(z, p1, Which::Real);
            const cplx z1 = z[z1i];
            z.erase(z.begin() + z1i);
            sos[si] = singleSection({z1, 0.0}, {p1, 0.0});
        } else if (p.size() + 1 == z.size() && !isReal(p1) && countReal(p) == 1 && countReal(z) == 1) {
            const size_t z1i = nearestIdx(z, p1, Which::Complex);
            const cplx z1 = z[z1i];
            z.erase(z.begin() + z1i);
            sos[si] = singleSection({z1, std::conj(z1)}, {p1, std::conj(p1)});
        } else {
            cplx p2;
            if (isReal(p1)) {
                // realIdx translates a position among the real poles back into an index of p,
                // which is needed for the erase.
                std::vector<size_t> realIdx;
                std::vector<cplx> reals;
                for (size_t i = 0; i < p.size(); ++i) {
                    if (isReal(p[i])) {
                        realIdx.push_back(i);
                        reals.push_back(p[i]);
                    }
                }
                const size_t p2i = realIdx[idxWorst(reals)];
                p2 = p[p2i];
                p.erase(p.begin() + p2i);
            } else {
                // The conjugate was folded away by cplxreal, so there is nothing further to erase
                // from p.
                p2 = std::conj(p1);
            }
            if (!z.empty()) {
                const size_t z1i = nearestIdx(z, p1, Which::Any);
                const cplx z1 = z[z1i];
                z.erase(z.begin() + z1i);
                // A complex zero brings its conjugate and fills the numerator. A real one needs a
                // second real zero, as mixing it with half of a complex pair would make the
                // coefficients complex.
                if (!isReal(z1)) {
                    sos[si] = singleSection({z1, std::conj(z1)}, {p1, p2});
                } else if (!z.empty()) {
                    const size_t z2i = nearestIdx(z, p1, Which::Real);
                    const cplx z2 = z[z2i];
                    z.erase(z.begin() + z2i);
                    sos[si] = singleSection({z1, z2}, {p1, p2});
                } else {
                    sos[si] = singleSection({z1}, {p1, p2});
                }
            } else {
                sos[si] = singleSection({}, {p1, p2});
            }
        }
    }
    // Scaling one numerator is enough, because the sections are multiplied together.
    for (int i = 0; i < 3; ++i)
        sos[0][i] *= f.k;
    return sos;
}

namespace {

// Complete elliptic integral of the first kind K(m) by the arithmetic-geometric mean, given the
// square root of the complementary parameter (so that K near m = 1 keeps its precision).
double ellipkFromComplementRoot(double sqrtOneMinusM)
{
    // K is pi / (2 * AGM(1, sqrt(1-m))). For m = 0 both means start at 1, the loop does not run
    // and the result is pi/2.
    double a = 1.0, b = sqrtOneMinusM;
    for (int i = 0; i < 60 && std::abs(a - b) > 1e-17 * a; ++i) {
        // The new mean waits in an because the square root still needs the old a. The tolerance is
        // finer than double spacing, so the loop ends on equality or at the cap of 60.
        const double an = (a + b) / 2;
        b = std::sqrt(a * b);
        a = an;
    }
    return kPi / (2 * a);
}

double ellipk(double m)
{
    return ellipkFromComplementRoot(std::sqrt(1 - m));
}
// Gives K(1 - p) directly from p; forming 1 - p first would lose the digits of a small p.
double ellipkm1(double p)
{
    return ellipkFromComplementRoot(std::sqrt(p));
}

double pow10m1(double x)
{
    // Computes 10^x - 1 without cancellation for small x, which matters for small ripples: 0.1 dB
    // means x = 0.01 and a result of about 0.0233.
    return std::expm1(std::log(10.0) * x);
}

// Degree equation n K(m)/K'(m) = K(m1)/K'(m1) solved through the nomes.
double ellipdeg(int n, double m1)
{
    const double k1 = ellipk(m1), k1p = ellipkm1(m1);
    // In terms of the nome the degree equation is just an n-th root. The parameter is then rebuilt
    // from two theta series, whose exponents grow quadratically, so a few terms are enough.
    const double q1 = std::exp(-kPi * k1p / k1);
    const double q = std::pow(q1, 1.0 / n);
    double num = 0, den = 0;
    for (int m = 0; m <= 7; ++m)
        num += std::pow(q, double(m * (m + 1)));
    for (int m = 1; m <= 8; ++m)
        den += std::pow(q, double(m * m));
    den = 1 + 2 * den;
    return 16 * q * std::pow(num / den, 4);
}

// Imaginary part of the inverse Jacobi sn at i*w (the real inverse sc with complementary modulus),
// by descending Landen transformations.
double arcJacSc1(double w, double m)
{
    const double k = std::sqrt(m);
    if (k > 1)
        return std::nan("");
    auto complement = [](cplx kx) { return std::sqrt((1.0 - kx) * (1.0 + kx)); };
    std::vector<double> ks{k};
    int niter = 0;
    // Each step shrinks a small modulus to about a quarter of its square: 0.5 goes to 0.0718. Once
    // it is tiny, kp rounds to 1 and the next entry is exactly 0, which ends the loop. A modulus
    // of 1 maps to itself and ends in the error instead.
    while (ks.back() != 0) {
        const double kp = std::sqrt((1 - ks.back()) * (1 + ks.back()));
        ks.push_back((1 - kp) / (1 + kp));
        if (++niter > 10)
            throw ValueError("Landen transformation not converging");
    }
    // The product of (1 + k) over the reduced moduli, times pi/2, is K for the original modulus.
    double kk = 1.0;
    for (size_t i = 1; i < ks.size(); ++i)
        kk *= 1 + ks[i];
    kk *= kPi / 2;
    cplx wn(0.0, w);
    // Carries the argument down the same sequence of moduli. At modulus 0 the function sn is the
    // plain sine, so asin finishes the inversion.
    for (size_t i = 0; i + 1 < ks.size(); ++i)
        wn = 2.0 * wn / ((1.0 + ks[i + 1]) * (1.0 + complement(ks[i] * wn)));
    const cplx z = kk * (2.0 / kPi * std::asin(wn));
    // An imaginary argument must give an imaginary result; a larger real remainder means the
    // recursion lost accuracy.
    if (std::abs(z.real()) > 1e-14)
        throw ValueError("inverse Jacobi sc did not come out real");
    return z.imag();
}

}  // namespace

Zpk ellipap(int order, double rp, double rs)
{
    if (order < 0)
        throw ValueError("Filter order must be a nonnegative integer");
    Zpk f;
    if (order == 0) {
        f.k = std::pow(10.0, -rp / 20);
        return f;
    }
    // One real pole and no finite zero, so rs plays no part. A ripple of 3 dB puts the pole near
    // -1.002, and k = -p gives unity gain at DC.
    if (order == 1) {
        const double p = -std::sqrt(1.0 / pow10m1(0.1 * rp));
        f.p = {cplx(p, 0.0)};
        f.k = -p;
        return f;
    }
    // A ripple of 1 dB gives epsSq of about 0.259; with rs = 40 dB the ratio ck1Sq is about
    // 2.59e-5. That ratio and the order fix the parameter m.
    const double epsSq = pow10m1(0.1 * rp);
    const double eps = std::sqrt(epsSq);
    const double ck1Sq = epsSq / pow10m1(0.1 * rs);
    if (ck1Sq == 0)
        throw ValueError("Cannot design a filter with given rp and rs specifications.");
    const double k0 = ellipk(ck1Sq);
    const double m = ellipdeg(order, ck1Sq);
    const double capk = ellipk(m);
    std::vector<double> s, c, d;
    // Odd orders start at j = 0, even ones at 1: order 5 uses 0, 2, 4 and order 4 uses 1, 3. Only
    // one member of each conjugate pair is computed here.
    for (int j = 1 - order % 2; j < order; j += 2) {
        double cn = 0, dn = 0;
        // Boost expects the modulus, not the parameter, hence the square root of m.
        const double sn = boost::math::jacobi_elliptic(std::sqrt(m), double(j) * capk / order, &cn, &dn);
        s.push_back(sn);
        c.push_back(cn);
        d.push_back(dn);
    }
    // For j = 0, sn is 0 and the zero would lie at infinity, so it is left out.
    std::vector<cplx> z;
    for (double sv : s)
        if (std::abs(sv) > 2e-16)
            z.emplace_back(0.0, 1.0 / (std::sqrt(m) * sv));
    // The count is taken before the loop because the loop appends to the same vector.
    const size_t nz = z.size();
    for (size_t i = 0; i < nz; ++i)
        z.push_back(std::conj(z[i]));
    // The ripple enters the poles through v0, which sets how far they lie from the imaginary axis.
    const double r = arcJacSc1(1. / eps, ck1Sq);
    const double v0 = capk * r / (order * k0);
    double cv = 0, dv = 0;
    const double sv = boost::math::jacobi_elliptic(std::sqrt(1 - m), v0, &cv, &dv);
    std::vector<cplx> p;
    for (size_t i = 0; i < s.size(); ++i)
        p.push_back(-(cplx(c[i] * d[i] * sv * cv, s[i] * dv)) / (1 - (d[i] * sv) * (d[i] * sv)));
    const size_t np = p.size();
    // With an odd order the j = 0 pole is real and must stay single. The threshold is relative to
    // the size of all poles: order 5 has three computed poles, and two conjugates make five.
    if (order % 2) {
        double mag = 0;
        for (const cplx &x : p)
            mag += std::norm(x);
        for (size_t i = 0; i < np; ++i)
            if (std::abs(p[i].imag()) > 2e-16 * std::sqrt(mag))
                p.push_back(std::conj(p[i]));
    } else {
        for (size_t i = 0; i < np; ++i)
            p.push_back(std::conj(p[i]));
    }
    f.z = z;
    f.p = p;
    f.k = cdiv(prodNeg(p), prodNeg(z)).real();
    // An even-order response starts at the bottom of the ripple band at DC, so the unity gain set
    // above is lowered to match, to about 0.891 for 1 dB.
    if (order % 2 == 0)
        f.k = f.k / std::sqrt(1 + epsSq);
    return f;
}

TransferFunction ellip(int order, double rp, double rs, std::span<const double> wn, BandType band)
{
    if (rp < 0)
        throw ValueError("passband ripple (rp) must be positive");
    if (rs < 0)
        throw ValueError("stopband attenuation (rs) must be positive");
    return zpk2tf(iirDigital(ellipap(order, rp, rs), wn, band));
}

TransferFunction butter(int order, std::span<const double> wn, BandType band)
{
    return zpk2tf(butterZpk(order, wn, band));
}

TransferFunction bessel(int order, std::span<const double> wn, BandType band, BesselNorm norm)
{
    return zpk2tf(besselZpk(order, wn, band, norm));
}

SosMatrix butterSos(int order, std::span<const double> wn, BandType band)
{
    // Sections are far less sensitive to coefficient rounding than one long polynomial, which
    // counts at high orders and narrow bands.
    return zpk2sos(butterZpk(order, wn, band));
}

SosMatrix besselSos(int order, std::span<const double> wn, BandType band, BesselNorm norm)
{
    return zpk2sos(besselZpk(order, wn, band, norm));
}

}  // namespace tvn::dsp
