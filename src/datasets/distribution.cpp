/*
 * Draws samples by inverse transform: a sampler checks its shape parameters, then passes a
 * quantile function to draw(), which fills an array of shape m_size with one uniform per element.
 * The checks come first, so a refused call leaves the shared stream where it was. dgamma() is the
 * exception, with its own loop and two uniforms per element. Samplers lock the process-wide stream
 * themselves, so a caller must not already hold that lock.
 */
#include "datasets/distribution.h"

#include <cmath>
#include <functional>
#include <numbers>

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include "base/errors.h"
#include "datasets/legacyrandom.h"

namespace tvn::datasets {

namespace {

constexpr double kPi = std::numbers::pi;

double normCdf(double x)
{
    return 0.5 * std::erfc(-x / std::numbers::sqrt2);
}
double normPpf(double q)
{
    return -std::numbers::sqrt2 * boost::math::erfc_inv(2 * q);
}

// Callers pass the condition that must hold, such as a > 0, so a NaN parameter compares false and
// is refused too.
void domain(bool ok)
{
    if (!ok)
        throw ValueError(QStringLiteral("Domain error in arguments."));
}

}  // namespace

DistributionData::DistributionData(std::vector<std::int64_t> size) : m_size(std::move(size))
{
    // Reads m_size, not the parameter, which has been moved from. A dimension of zero is accepted.
    for (std::int64_t n : m_size)
        if (n < 0)
            throw ValueError(QStringLiteral("negative dimensions are not allowed"));
}

namespace {

// One uniform draw per element through `ppf`.
NdArray draw(const std::vector<std::int64_t> &shape, const std::function<double(double)> &ppf)
{
    NdArray out = NdArray::allocate(DType::Float64, shape);
    const std::span<double> cells = out.mutableSpan<double>();
    GlobalRandom &g = globalRandom();
    // Held for the whole fill, so a sample is one unbroken run of the stream even when other
    // threads want to draw.
    const std::lock_guard hold(g.lock);
    for (double &v : cells)
        v = ppf(g.random.randomDouble());
    return out;
}

}  // namespace

NdArray DistributionData::alpha(double a) const
{
    domain(a > 0);
    const double pa = normCdf(a);
    // Scaling q by pa keeps the argument of normPpf below normCdf(a), so that the denominator is
    // positive.
    return draw(m_size, [=](double q) { return 1.0 / (a - normPpf(q * pa)); });
}

NdArray DistributionData::anglit() const
{
    return draw(m_size, [](double q) { return std::asin(std::sqrt(q)) - kPi / 4; });
}

NdArray DistributionData::arcsine() const
{
    return draw(m_size, [](double q) {
        const double s = std::sin(kPi * q / 2);
        return s * s;
    });
}

NdArray DistributionData::argus(double chi) const
{
    domain(chi > 0);
    // 1 - X^2 = 2 G / chi^2 with G a standard gamma(3/2) below chi^2 / 2.
    const double top = boost::math::gamma_p(1.5, chi * chi / 2);
    // The result falls as q rises: q near 0 gives 1, while q near 1 brings g up to chi^2 / 2 and
    // the result down to 0. max() absorbs a rounding error that would make the root's argument
    // negative.
    return draw(m_size, [=](double q) {
        if (q <= 0)
            return 1.0;
        const double g = boost::math::gamma_p_inv(1.5, q * top);
        return std::sqrt(std::max(0.0, 1 - 2 * g / (chi * chi)));
    });
}

NdArray DistributionData::beta(double a, double b) const
{
    domain(a > 0 && b > 0);
    return draw(m_size, [=](double q) { return boost::math::ibeta_inv(a, b, q); });
}

NdArray DistributionData::betaprime(double a, double b) const
{
    domain(a > 0 && b > 0);
    return draw(m_size, [=](double q) {
        const double x = boost::math::ibeta_inv(a, b, q);
        return x / (1 - x);
    });
}

NdArray DistributionData::bradford(double c) const
{
    domain(c > 0);
    // Equals ((1 + c)^q - 1) / c, with log1p and expm1 keeping precision for small c: c = 3, q =
    // 0.5 gives (2 - 1) / 3.
    return draw(m_size, [=](double q) { return std::expm1(q * std::log1p(c)) / c; });
}

NdArray DistributionData::burr(double c, double d) const
{
    domain(c > 0 && d > 0);
    return draw(m_size, [=](double q) { return std::pow(std::pow(q, -1 / d) - 1, -1 / c); });
}

NdArray DistributionData::burr12(double c, double d) const
{
    domain(c > 0 && d > 0);
    return draw(m_size, [=](double q) { return std::pow(std::expm1(-std::log1p(-q) / d), 1 / c); });
}

NdArray DistributionData::cauchy() const
{
    return draw(m_size, [](double q) { return std::tan(kPi * (q - 0.5)); });
}

NdArray DistributionData::chi(double df) const
{
    domain(df > 0);
    return draw(m_size, [=](double q) { return std::sqrt(2 * boost::math::gamma_p_inv(df / 2, q)); });
}

NdArray DistributionData::chi2(double df) const
{
    domain(df > 0);
    return draw(m_size, [=](double q) { return 2 * boost::math::gamma_p_inv(df / 2, q); });
}

NdArray DistributionData::cosine() const
{
    // F(x) = (pi + x + sin x) / (2 pi) on [-pi, pi]: Newton from the middle, safeguarded by bisection.
    return draw(m_size, [](double q) {
        double lo = -kPi, hi = kPi, x = 0;
        for (int i = 0; i < 100; ++i) {
            // For q = 0.75 the first f is -0.25 at x = 0, so lo becomes 0 and Newton moves to 0.25
            // pi.
            const double f = (kPi + x + std::sin(x)) / (2 * kPi) - q;
            if (std::abs(f) < 1e-15)
                break;
            (f > 0 ? hi : lo) = x;
            const double step = f / ((1 + std::cos(x)) / (2 * kPi));
            double next = x - step;
            // The density vanishes at both ends, where a step can be huge; the midpoint replaces
            // it. The negated test also catches a NaN.
            if (!(next > lo && next < hi))
                next = 0.5 * (lo + hi);
            // No representable progress is left, even if f has not reached the tolerance.
            if (next == x)
                break;
            x = next;
        }
        return x;
    });
}

NdArray DistributionData::crystalball(double beta, double m) const
{
    domain(beta > 0 && m > 1);
    const double rootTwoPi = std::sqrt(2 * kPi);
    const double eb2 = std::exp(-beta * beta / 2);
    // C is the mass of the tail below -beta before normalising, finite only for m > 1; N scales
    // tail and Gaussian core to a total of 1.
    const double C = (m / beta) * eb2 / (m - 1);
    const double N = 1 / (C + rootTwoPi * normCdf(beta));
    const double pbeta = N * C;  // the share of the power-law tail
    return draw(m_size, [=](double p) {
        // Both branches give -beta at p = pbeta, so the quantile function is continuous where the
        // tail meets the core.
        if (p < pbeta)
            return m / beta - beta - std::pow((m - 1) * std::pow(m / beta, -m) / eb2 * p / N, 1 / (1 - m));
        return normPpf(normCdf(-beta) + (1 / rootTwoPi) * (p / N - C));
    });
}

NdArray DistributionData::dgamma(double a) const
{
    domain(a > 0);
    NdArray out = NdArray::allocate(DType::Float64, m_size);
    GlobalRandom &g = globalRandom();
    const std::lock_guard hold(g.lock);
    for (double &v : out.mutableSpan<double>()) {
        // The sign takes the first uniform and the magnitude the second; swapping them changes the
        // sample a seed gives.
        const double sign = g.random.randomDouble() >= 0.5 ? 1.0 : -1.0;
        v = sign * boost::math::gamma_p_inv(a, g.random.randomDouble());
    }
    return out;
}

const QStringList &DistributionData::distributionlist()
{
    // Each literal but the last ends in a space, since adjacent literals are joined before the
    // split; without it two names would merge.
    static const QStringList names =
        QStringLiteral("alpha anglit arcsine argus beta betaprime bradford burr burr12 cauchy chi chi2 "
                       "cosine crystalball dgamma dweibull erlang expon exponnorm exponpow exponweib f "
                       "fatiguelife fisk foldcauchy foldnorm gamma gausshyper genexpon genextreme "
                       "gengamma genhalflogistic genhyperbolic geninvgauss genlogistic gennorm "
                       "genpareto gibrat gilbrat gompertz gumbel_l gumbel_r halfcauchy halfgennorm "
                       "halflogistic halfnorm hypsecant invgamma invgauss invweibull johnsonsb "
                       "johnsonsu kappa3 kappa4 ksone kstwo kstwobign laplace laplace_asymmetric levy "
                       "levy_l loggamma logistic loglaplace lognorm loguniform lomax maxwell mielke "
                       "moyal nakagami ncf nct ncx2 norm norminvgauss pareto pearson3 powerlaw "
                       "powerlognorm powernorm rayleigh rdist recipinvgauss reciprocal rice "
                       "semicircular skewcauchy skewnorm studentized_range t trapezoid trapz triang "
                       "truncexpon truncnorm truncpareto truncweibull_min tukeylambda uniform vonmises "
                       "vonmises_line wald weibull_max weibull_min wrapcauchy")
            .split(QLatin1Char(' '));
    return names;
}

}  // namespace tvn::datasets
