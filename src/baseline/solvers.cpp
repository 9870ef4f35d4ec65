#include "baseline/solvers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/executor.h"
#include "baseline/params.h"
#include "baseline/smoothing.h"

namespace tvn::baseline {

namespace {
constexpr double kMinFloat = std::numeric_limits<double>::min();
}

double relativeDifference(CSpan oldValues, CSpan newValues)
{
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < oldValues.size(); ++i) {
        const double d = newValues[i] - oldValues[i];
        num += d * d;
        den += oldValues[i] * oldValues[i];
    }
    return std::sqrt(num) / std::max(std::sqrt(den), kMinFloat);
}

double relativeDifference(double oldValue, double newValue)
{
    return std::fabs(newValue - oldValue) / std::max(std::fabs(oldValue), kMinFloat);
}

double expit(double v)
{
    return 1.0 / (1.0 + std::exp(-v));
}

Vec negativeResiduals(CSpan y, CSpan baseline)
{
    Vec neg;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double r = y[i] - baseline[i];
        if (r < 0)
            neg.push_back(r);
    }
    return neg;
}

bool arplsWeights(CSpan y, CSpan baseline, Vec &nw)
{
    const Vec neg = negativeResiduals(y, baseline);
    if (neg.size() < 2)
        return false;
    const double sd = stdDev(neg, 1), m = mean(neg);
    for (std::size_t k = 0; k < y.size(); ++k)
        nw[k] = expit(-(2 / sd) * ((y[k] - baseline[k]) - (2 * sd - m)));
    return true;
}

bool drplsWeights(CSpan y, CSpan baseline, std::int64_t iteration, Vec &nw)
{
    const Vec neg = negativeResiduals(y, baseline);
    if (neg.size() < 2)
        return false;
    const double sd = stdDev(neg, 1), m = mean(neg);
    const double e = std::exp(double(iteration));
    for (std::size_t k = 0; k < y.size(); ++k) {
        const double inner = (e / sd) * ((y[k] - baseline[k]) - (2 * sd - m));
        nw[k] = 0.5 * (1 - inner / (1 + std::fabs(inner)));
    }
    return true;
}

bool iarplsWeights(CSpan y, CSpan baseline, std::int64_t iteration, Vec &nw)
{
    const Vec neg = negativeResiduals(y, baseline);
    if (neg.size() < 2)
        return false;
    const double sd = stdDev(neg, 1);
    const double e = std::exp(double(iteration));
    for (std::size_t k = 0; k < y.size(); ++k) {
        const double inner = (e / sd) * ((y[k] - baseline[k]) - 2 * sd);
        nw[k] = 0.5 * (1 - inner / std::sqrt(1 + inner * inner));
    }
    return true;
}

bool asplsWeights(CSpan y, CSpan baseline, double coef, Vec &nw, double &amax)
{
    const Vec neg = negativeResiduals(y, baseline);
    if (neg.size() < 2)
        return false;
    const double sd = stdDev(neg, 1);
    amax = 0.0;
    for (std::size_t k = 0; k < y.size(); ++k) {
        const double res = y[k] - baseline[k];
        nw[k] = expit(-(coef / sd) * (res - sd));
        amax = std::max(amax, std::fabs(res));
    }
    return true;
}

void asplsAlpha(CSpan y, CSpan baseline, double amax, Vec &alpha)
{
    for (std::size_t k = 0; k < y.size(); ++k)
        alpha[k] = std::fabs(y[k] - baseline[k]) / amax;
}

double psalsaScale(CSpan y, ParamReader &p)
{
    const double k = p.getOptDouble("k").value_or(stdDev(y) / 10.0);
    if (!(k > 0))
        valueError("k must be greater than 0");
    return k;
}

void psalsaWeights(CSpan y, CSpan baseline, double p, double k, Vec &nw)
{
    for (std::size_t j = 0; j < y.size(); ++j) {
        const double res = y[j] - baseline[j];
        nw[j] = res > 0 ? p * std::exp(-res / k) : 1 - p;
    }
}

DerpsalsaTerms derpsalsaTerms(CSpan y, ParamReader &p)
{
    const std::size_t n = y.size();
    DerpsalsaTerms t;
    t.k = psalsaScale(y, p);
    const auto shwOpt = p.getOptInt("smooth_half_window");
    const std::int64_t shw = shwOpt ? *shwOpt : std::int64_t(n / 200);
    if (shw < 0)
        valueError("smooth_half_window must be greater than or equal to 0");
    const auto numSmooths = p.getInt("num_smooths", 16);
    const auto extrap = p.getOptInt("extrapolate_window");
    Vec ySmooth = padExtrapolate(y, std::size_t(shw), extrap ? std::size_t(*extrap) : 0);
    if (shw > 0) {
        const Vec kernel = mollifierKernel(std::size_t(shw));
        for (std::int64_t i = 0; i < numSmooths; ++i)
            ySmooth = paddedConvolve(ySmooth, kernel);
    }
    const Vec ys(ySmooth.begin() + shw, ySmooth.begin() + shw + std::ptrdiff_t(n));
    const Vec d1 = gradient(ys), d2 = gradient(d1);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        s1 += d1[i] * d1[i];
        s2 += d2[i] * d2[i];
    }
    const double rms1 = std::sqrt(s1 / double(n)), rms2 = std::sqrt(s2 / double(n));
    t.partial.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = d1[i] / rms1, b = d2[i] / rms2;
        t.partial[i] = std::exp(-(a * a) / 2) * std::exp(-(b * b) / 2);
    }
    return t;
}

void derpsalsaWeights(CSpan y, CSpan baseline, double p, const DerpsalsaTerms &terms, Vec &nw)
{
    for (std::size_t j = 0; j < y.size(); ++j) {
        const double res = y[j] - baseline[j];
        const double q = res / terms.k;
        nw[j] = (res > 0 ? p * std::exp(-(q * q) / 2) : 1 - p) * terms.partial[j];
    }
}

void aslsWeights(CSpan y, CSpan baseline, double p, Vec &nw)
{
    for (std::size_t i = 0; i < y.size(); ++i)
        nw[i] = y[i] > baseline[i] ? p : 1 - p;
}

int reweightedFit(Vec weights, std::int64_t maxIter, double tol, const ReweightSolve &solve, const ReweightRule &rule,
                  Vec &baseline)
{
    Vec next(weights.size());
    int iterations = 0;
    for (std::int64_t round = 1; round < maxIter + 2; ++round) {
        iterations = int(round);
        baseline = solve(weights);
        const Reweight step = rule(baseline, round, next);
        if (step.outcome != Reweight::Made) {
            if (step.outcome == Reweight::NoneUncounted)
                iterations = int(round - 1);
            break;
        }
        if ((step.change ? *step.change : relativeDifference(weights, next)) < tol)
            break;
        weights.swap(next);
    }
    return iterations;
}

ReweightRule aslsRule(CSpan y, double p)
{
    return [y, p](const Vec &baseline, std::int64_t, Vec &next) {
        aslsWeights(y, baseline, p, next);
        return Reweight{};
    };
}

ReweightRule airplsRule(CSpan y, bool normalizeWeights)
{
    double yL1 = 0.0;
    for (double v : y)
        yL1 += std::fabs(v);
    const double logMax = std::log(std::numeric_limits<double>::max());
    const double clipHi = logMax - (std::nextafter(logMax, 1e308) - logMax);
    return [y, normalizeWeights, yL1, clipHi](const Vec &baseline, std::int64_t round, Vec &next) {
        for (double v : baseline)
            if (!std::isfinite(v))
                valueError("non-finite baseline: the weights became too small; try a lower lam");
        // weights from the negative residuals only
        double negSum = 0.0;
        std::size_t negCount = 0;
        for (std::size_t k = 0; k < y.size(); ++k) {
            const double res = y[k] - baseline[k];
            if (res < 0) {
                negSum += res;
                ++negCount;
            }
        }
        if (negCount < 2)
            return Reweight{Reweight::NoneUncounted};
        const double resL1 = std::fabs(negSum);
        double wmax = 0.0;
        for (std::size_t k = 0; k < y.size(); ++k) {
            const double res = y[k] - baseline[k];
            next[k] = res < 0 ? std::exp(std::clamp((-double(round) / resL1) * res, 0.0, clipHi)) : 0.0;
            wmax = std::max(wmax, next[k]);
        }
        if (normalizeWeights && wmax > 0)
            for (double &v : next)
                v /= wmax;
        return Reweight{Reweight::Made, resL1 / yL1};
    };
}

ReweightRule arplsRule(CSpan y)
{
    return [y](const Vec &baseline, std::int64_t, Vec &next) {
        return arplsWeights(y, baseline, next) ? Reweight{} : Reweight{Reweight::NoneCounted};
    };
}

ReweightRule drplsRule(CSpan y)
{
    return [y](const Vec &baseline, std::int64_t round, Vec &next) {
        return drplsWeights(y, baseline, round, next) ? Reweight{} : Reweight{Reweight::NoneUncounted};
    };
}

ReweightRule iarplsRule(CSpan y)
{
    return [y](const Vec &baseline, std::int64_t round, Vec &next) {
        return iarplsWeights(y, baseline, round, next) ? Reweight{} : Reweight{Reweight::NoneUncounted};
    };
}

ReweightRule asplsRule(CSpan y, double coef, Vec &alpha)
{
    return [y, coef, &alpha](const Vec &baseline, std::int64_t, Vec &next) {
        double amax = 0.0;
        if (!asplsWeights(y, baseline, coef, next, amax))
            return Reweight{Reweight::NoneCounted};
        // alpha only serves the next round's solve, so it may change before the tolerance test
        asplsAlpha(y, baseline, amax, alpha);
        return Reweight{};
    };
}

ReweightRule psalsaRule(CSpan y, double p, double k)
{
    return [y, p, k](const Vec &baseline, std::int64_t, Vec &next) {
        psalsaWeights(y, baseline, p, k, next);
        return Reweight{};
    };
}

ReweightRule derpsalsaRule(CSpan y, double p, DerpsalsaTerms terms)
{
    return [y, p, terms = std::move(terms)](const Vec &baseline, std::int64_t, Vec &next) {
        derpsalsaWeights(y, baseline, p, terms, next);
        return Reweight{};
    };
}

double mean(CSpan v)
{
    if (v.empty())
        return std::numeric_limits<double>::quiet_NaN();
    // Pairwise-free but compensated enough for our sizes: Kahan summation.
    double s = 0.0, c = 0.0;
    for (double x : v) {
        const double yk = x - c;
        const double t = s + yk;
        c = (t - s) - yk;
        s = t;
    }
    return s / double(v.size());
}

double stdDev(CSpan v, int ddof)
{
    const double m = mean(v);
    double s = 0.0;
    for (double x : v)
        s += (x - m) * (x - m);
    const double dof = double(v.size()) - ddof;
    return std::sqrt(s / std::max(dof, 0.0));
}

void checkFiniteOrEmpty(CSpan y)
{
    for (double v : y)
        if (!std::isfinite(v))
            valueError("array must not contain infs or NaNs");
}

void checkFinite(CSpan y)
{
    if (y.empty())
        valueError("the data must not be empty");
    checkFiniteOrEmpty(y);
}

Vec gradient(CSpan y)
{
    const std::size_t n = y.size();
    Vec g(n, 0.0);
    if (n < 2)
        return g;
    g[0] = y[1] - y[0];
    g[n - 1] = y[n - 1] - y[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i)
        g[i] = (y[i + 1] - y[i - 1]) / 2.0;
    return g;
}

// ---- banded -------------------------------------------------------------------------------------

SymBand diffPenalty(std::size_t n, int diffOrder, double scale, int bandwidth)
{
    const int bw = std::max(bandwidth, diffOrder);
    SymBand p(n, bw);
    if (n <= std::size_t(diffOrder))
        return p;
    // coefficients of the order-d difference: (-1)^(d-k) C(d, k)
    std::vector<double> c(diffOrder + 1);
    for (int k = 0; k <= diffOrder; ++k) {
        double binom = 1.0;
        for (int i = 0; i < k; ++i)
            binom = binom * (diffOrder - i) / (i + 1);
        c[k] = ((diffOrder - k) % 2 ? -1.0 : 1.0) * binom;
    }
    for (std::size_t r = 0; r + diffOrder < n; ++r)
        for (int a = 0; a <= diffOrder; ++a)
            for (int b = a; b <= diffOrder; ++b)
                p.at(b - a, r + a) += c[a] * c[b];
    if (scale != 1.0)
        for (double &v : p.band)
            v *= scale;
    return p;
}

namespace {
// Banded Cholesky (LAPACK's pbtf2/pbtrs arithmetic); BW > 0 fixes the bandwidth at compile time
// for the common difference orders, BW = 0 reads it from the matrix.
template <int BW> void choleskySolve(SymBand &a, std::span<double> b)
{
    const std::size_t n = a.n;
    const int bw = BW > 0 ? BW : a.bw;
    double *band = a.band.data();
    auto at = [band, n](int k, std::size_t j) -> double & { return band[std::size_t(k) * n + j]; };
    for (std::size_t j = 0; j < n; ++j) {
        double ajj = at(0, j);
        if (!(ajj > 0.0))
            throw BaselineError(ErrorKind::LinAlg, std::to_string(j + 1) + "-th leading minor not positive definite");
        ajj = std::sqrt(ajj);
        at(0, j) = ajj;
        const int kn = int(std::min<std::size_t>(bw, n - 1 - j));
        const double inv = 1.0 / ajj;  // scaled by the reciprocal, as LAPACK does
        for (int k = 1; k <= kn; ++k)
            at(k, j) *= inv;
        for (int p = 1; p <= kn; ++p) {
            const double lp = at(p, j);
            if (lp == 0.0)
                continue;
            for (int q = p; q <= kn; ++q)
                at(q - p, j + p) -= lp * at(q, j);
        }
    }
    // L z = b
    for (std::size_t j = 0; j < n; ++j) {
        b[j] /= at(0, j);
        const int kn = int(std::min<std::size_t>(bw, n - 1 - j));
        const double bj = b[j];
        for (int k = 1; k <= kn; ++k)
            b[j + k] -= at(k, j) * bj;
    }
    // L' x = z
    for (std::size_t jj = n; jj-- > 0;) {
        const int kn = int(std::min<std::size_t>(bw, n - 1 - jj));
        double s = b[jj];
        for (int k = kn; k >= 1; --k)
            s -= at(k, jj) * b[jj + k];
        b[jj] = s / at(0, jj);
    }
}
}  // namespace

void solveSymBand(SymBand &a, std::span<double> b)
{
    switch (a.bw) {
    case 1:
        return choleskySolve<1>(a, b);
    case 2:
        return choleskySolve<2>(a, b);
    case 3:
        return choleskySolve<3>(a, b);
    default:
        return choleskySolve<0>(a, b);
    }
}

GenBand toGeneral(const SymBand &a)
{
    GenBand g(a.n, a.bw, a.bw);
    for (int k = 0; k <= a.bw; ++k)
        for (std::size_t j = 0; j + k < a.n; ++j) {
            const double v = a.at(k, j);
            g.at(j + k, j) = v;
            g.at(j, j + k) = v;
        }
    return g;
}

void solveGenBand(GenBand &a, std::span<double> b)
{
    const std::size_t n = a.n;
    const int l = a.lower, u = a.upper;
    for (std::size_t k = 0; k < n; ++k) {
        const double pivot = a.at(k, k);
        if (pivot == 0.0 || !std::isfinite(pivot))
            throw BaselineError(ErrorKind::LinAlg, "Matrix is singular.");
        const std::size_t iEnd = std::min<std::size_t>(k + l, n - 1);
        const std::size_t jEnd = std::min<std::size_t>(k + u, n - 1);
        for (std::size_t i = k + 1; i <= iEnd; ++i) {
            const double f = a.at(i, k) / pivot;
            a.at(i, k) = f;
            if (f == 0.0)
                continue;
            for (std::size_t j = k + 1; j <= jEnd; ++j)
                a.at(i, j) -= f * a.at(k, j);
            b[i] -= f * b[k];
        }
    }
    for (std::size_t ii = n; ii-- > 0;) {
        const std::size_t jEnd = std::min<std::size_t>(ii + u, n - 1);
        double s = b[ii];
        for (std::size_t j = ii + 1; j <= jEnd; ++j)
            s -= a.at(ii, j) * b[j];
        b[ii] = s / a.at(ii, ii);
    }
}

double checkLam(double lam)
{
    if (!(lam > 0.0))
        valueError("lam must be greater than 0");
    return lam;
}

int checkDiffOrder(long long diffOrder, int minimum)
{
    if (diffOrder < 1)
        valueError("the difference order must be > 0 for Whittaker-smoothing-based methods");
    if (diffOrder < minimum)
        valueError("diff_order must be " + std::to_string(minimum) + " or greater");
    return int(diffOrder);
}

WhittakerSystem::WhittakerSystem(std::size_t n, double lam, int diffOrder)
    : m_penalty(diffPenalty(n, diffOrder, checkLam(lam)))
{
    if (n <= std::size_t(diffOrder))
        valueError("data size must be greater than the difference order");
}

// Second-order penalties give five bands. Their Cholesky factor is formed in the same sweep as
// the forward substitution, reading the penalty and the weights in place, with the operations in
// exactly the order of the general band solve (so both give the same numbers); this is the hot
// loop of every reweighted Whittaker fit.
Vec WhittakerSystem::solvePentadiagonal(CSpan w, CSpan rhs) const
{
    const std::size_t n = m_penalty.n;
    const double *a0 = m_penalty.band.data();
    const double *a1 = a0 + n;
    const double *a2 = a1 + n;
    m_l1.resize(n);
    m_l2.resize(n);
    double *l1 = m_l1.data(), *l2 = m_l2.data();
    Vec x(n);  // the factor's diagonal during the forward sweep, then the solution
    Vec z(rhs.begin(), rhs.end());
    double l1Prev = 0, l2Prev = 0, l2Prev2 = 0, zPrev = 0, zPrev2 = 0;
    for (std::size_t j = 0; j < n; ++j) {
        double diag = a0[j] + w[j];
        diag -= l2Prev2 * l2Prev2;
        diag -= l1Prev * l1Prev;
        if (!(diag > 0.0))
            throw BaselineError(ErrorKind::LinAlg, std::to_string(j + 1) + "-th leading minor not positive definite");
        diag = std::sqrt(diag);
        const double inv = 1.0 / diag;
        const double c1 = j + 1 < n ? (a1[j] - l1Prev * l2Prev) * inv : 0.0;
        const double c2 = j + 2 < n ? a2[j] * inv : 0.0;
        double zj = z[j];
        zj -= l2Prev2 * zPrev2;
        zj -= l1Prev * zPrev;
        zj /= diag;
        z[j] = zj;
        x[j] = diag;
        l1[j] = c1;
        l2[j] = c2;
        l2Prev2 = l2Prev;
        l1Prev = c1;
        l2Prev = c2;
        zPrev2 = zPrev;
        zPrev = zj;
    }
    double xNext = 0, xNext2 = 0;
    for (std::size_t jj = n; jj-- > 0;) {
        double v = z[jj];
        v -= l2[jj] * xNext2;
        v -= l1[jj] * xNext;
        v /= x[jj];
        x[jj] = v;
        xNext2 = xNext;
        xNext = v;
    }
    return x;
}

Vec WhittakerSystem::solve(CSpan w, CSpan rhs) const
{
    if (m_penalty.bw == 2)
        return solvePentadiagonal(w, rhs);
    // the factor overwrites its matrix: work on a reused copy of the penalty with W added
    SymBand &a = m_work;
    if (a.band.size() != m_penalty.band.size()) {
        a = m_penalty;
    } else {
        std::copy(m_penalty.band.begin() + std::ptrdiff_t(a.n), m_penalty.band.end(),
                  a.band.begin() + std::ptrdiff_t(a.n));
    }
    for (std::size_t j = 0; j < a.n; ++j)
        a.band[j] = m_penalty.band[j] + w[j];
    Vec x(rhs.begin(), rhs.end());
    solveSymBand(a, x);
    return x;
}

// ---- polynomial ---------------------------------------------------------------------------------

Vec mapToUnit(CSpan x)
{
    Vec out(x.size());
    if (x.empty())
        return out;
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    const double a = *lo, b = *hi;
    if (!(b > a))
        valueError("x_data must span a range of positions");
    // np.polynomial.polyutils.mapdomain onto [-1, 1]
    const double scl = 2.0 / (b - a);
    const double off = (b * -1.0 - a * 1.0) / (b - a);
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = off + scl * x[i];
    return out;
}

Eigen::MatrixXd vandermonde(CSpan mappedX, int order)
{
    Eigen::MatrixXd v(Eigen::Index(mappedX.size()), order + 1);
    for (std::size_t i = 0; i < mappedX.size(); ++i) {
        double p = 1.0;
        for (int k = 0; k <= order; ++k) {
            v(Eigen::Index(i), k) = p;
            p *= mappedX[i];
        }
    }
    return v;
}

namespace {
// pinv of a (n x m, n >= m) through a = Q R and R = U S V'.
Eigen::MatrixXd pinvTall(const Eigen::MatrixXd &a, double rcond)
{
    const Eigen::Index n = a.rows(), m = a.cols();
    if (n == 0 || m == 0)
        return Eigen::MatrixXd::Zero(m, n);
    if (n < m) {
        Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
        const auto &s = svd.singularValues();
        const double cut = rcond * (s.size() ? s.maxCoeff() : 0.0);
        Eigen::VectorXd inv = s.unaryExpr([cut](double v) { return v > cut ? 1.0 / v : 0.0; });
        return svd.matrixV() * inv.asDiagonal() * svd.matrixU().transpose();
    }
    Eigen::HouseholderQR<Eigen::MatrixXd> qr(a);
    Eigen::MatrixXd r = qr.matrixQR().topRows(m).triangularView<Eigen::Upper>();
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(r, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const auto &s = svd.singularValues();
    const double cut = rcond * (s.size() ? s.maxCoeff() : 0.0);
    Eigen::VectorXd inv = s.unaryExpr([cut](double v) { return v > cut ? 1.0 / v : 0.0; });
    Eigen::MatrixXd small = svd.matrixV() * inv.asDiagonal() * svd.matrixU().transpose();  // m x m
    // small * Q_thin' : apply Q' to the identity-padded rows via the Householder sequence
    Eigen::MatrixXd qt = Eigen::MatrixXd::Zero(n, m);
    qt.topRows(m) = small.transpose();
    qt.applyOnTheLeft(qr.householderQ());  // Q [small'; 0] = (small Q_thin')'
    return qt.transpose();
}
}  // namespace

Eigen::MatrixXd weightedPinv(const Eigen::MatrixXd &v, CSpan sqrtW, double rcond)
{
    Eigen::MatrixXd a = v;
    for (Eigen::Index i = 0; i < a.rows(); ++i)
        a.row(i) *= sqrtW[std::size_t(i)];
    return pinvTall(a, rcond);
}

Eigen::MatrixXd pinv(const Eigen::MatrixXd &v, double rcond)
{
    return pinvTall(v, rcond);
}

Eigen::VectorXd weightedLstsq(const Eigen::MatrixXd &v, CSpan sqrtW, CSpan y)
{
    const Eigen::Index n = v.rows(), m = v.cols();
    const double rcond = std::numeric_limits<double>::epsilon() * double(std::max(n, m));
    if (n < m || m == 0) {
        Eigen::VectorXd b(n);
        for (Eigen::Index i = 0; i < n; ++i)
            b(i) = sqrtW[std::size_t(i)] * y[std::size_t(i)];
        return weightedPinv(v, sqrtW, rcond) * b;
    }
    // The pseudo-inverse applied without forming it: R and Q'b of the scaled design matrix
    // [A | b] by a QR per block of rows, each block stacked under the R and Q'b so far (the same
    // factor as one QR of the whole, streamed once and in cache), then the SVD of the small R.
    constexpr Eigen::Index block = 2048;
    Eigen::MatrixXd scratch = Eigen::MatrixXd::Zero(m + std::min(block, n), m + 1);
    for (Eigen::Index start = 0; start < n; start += block) {
        const Eigen::Index rows = std::min(block, n - start);
        for (Eigen::Index j = 0; j <= m; ++j)
            for (Eigen::Index i = 0; i < rows; ++i) {
                const std::size_t k = std::size_t(start + i);
                scratch(m + i, j) = sqrtW[k] * (j < m ? v(start + i, j) : y[k]);
            }
        // in place: the top rows become the new R and Q'b; the reflectors leave the part below
        // R's diagonal zero, as each one only mixes its own row with the block's rows
        Eigen::Ref<Eigen::MatrixXd> stacked = scratch.topRows(m + rows);
        Eigen::HouseholderQR<Eigen::Ref<Eigen::MatrixXd>> qr(stacked);
    }
    const Eigen::MatrixXd r = scratch.topLeftCorner(m, m);
    const Eigen::VectorXd qtb = scratch.col(m).head(m);
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(r, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const auto &s = svd.singularValues();
    const double cut = rcond * (s.size() ? s.maxCoeff() : 0.0);
    const Eigen::VectorXd inv = s.unaryExpr([cut](double x) { return x > cut ? 1.0 / x : 0.0; });
    return svd.matrixV() * (inv.asDiagonal() * (svd.matrixU().transpose() * qtb));
}

Eigen::VectorXd applyPinv(const Eigen::MatrixXd &p, CSpan values)
{
    Eigen::Map<const Eigen::VectorXd> b(values.data(), Eigen::Index(values.size()));
    return p * b;
}

Vec evalBasis(const Eigen::MatrixXd &v, const Eigen::VectorXd &coef)
{
    Vec out(std::size_t(v.rows()));
    Eigen::Map<Eigen::VectorXd>(out.data(), v.rows()) = v * coef;
    return out;
}

// ---- moving windows -----------------------------------------------------------------------------

std::ptrdiff_t reflectIndex(std::ptrdiff_t i, std::ptrdiff_t n)
{
    // symmetric extension with the edge repeated, period 2n
    if (n == 1)
        return 0;
    const std::ptrdiff_t period = 2 * n;
    i %= period;
    if (i < 0)
        i += period;
    return i < n ? i : period - 1 - i;
}

namespace {
// Running extreme over every window of 2h + 1 samples of the mirrored signal (van Herk /
// Gil-Werman): per block of w = 2h + 1 padded samples a forward and a backward running extreme,
// and each window is the extreme of one backward and one forward value, whatever h is. Only
// comparisons, so the result is exact. The output is made in chunks of whole blocks whose padded
// input and block extremes stay in cache, so a long signal is streamed once in and once out.
template <bool IsMin> void movingExtremeInto(CSpan y, std::size_t h, std::span<double> out, MorphologyBuffers &buf)
{
    auto pick = [](double a, double b) {
        if constexpr (IsMin)
            return b < a ? b : a;
        else
            return b > a ? b : a;
    };
    const std::size_t n = y.size();
    if (n == 0)
        return;
    if (h >= n) {
        // a window this wide covers a whole mirror period: every output is the global extreme
        double e = y[0];
        for (double v : y)
            e = pick(e, v);
        std::fill(out.begin(), out.end(), e);
        return;
    }
    const std::size_t w = 2 * h + 1, len = n + 2 * h;
    // padded sample k is y[k - h], mirrored with the edge repeated (h < n: one reflection)
    auto padded = [&](std::size_t k) {
        if (k < h)
            return y[h - 1 - k];
        if (k < h + n)
            return y[k - h];
        return y[2 * n + h - 1 - k];
    };
    constexpr std::size_t kChunk = 8192;
    const std::size_t blocks = std::max<std::size_t>(1, kChunk / w);
    const std::size_t span = (blocks + 2) * w;
    const std::size_t step = blocks * w, chunks = (n + step - 1) / step;
    // Chunks [c0, c1) with their own scratch: outputs of different chunks never share a cell.
    auto run = [&](std::size_t c0, std::size_t c1, double *__restrict p, double *__restrict f, double *__restrict bk) {
        for (std::size_t i0 = c0 * step; i0 < std::min(n, c1 * step); i0 += step) {
            const std::size_t i1 = std::min(n, i0 + blocks * w);
            // outputs [i0, i1) read backward extremes over [i0, i1) and forward ones over
            // [i0 + 2h, i1 + 2h); both start at the block of i0
            const std::size_t stop = std::min(len, i1 + 2 * h);
            const std::size_t m = stop - i0;
            if (i0 >= h && stop <= h + n) {
                std::copy(y.begin() + std::ptrdiff_t(i0 - h), y.begin() + std::ptrdiff_t(stop - h), p);
            } else {
                for (std::size_t k = 0; k < m; ++k)
                    p[k] = padded(i0 + k);
            }
            for (std::size_t s0 = 0; s0 < m; s0 += w) {
                const std::size_t s1 = std::min(s0 + w, m);
                // the forward and the backward chain side by side, carried in registers
                double fa = p[s0], ba = p[s1 - 1];
                f[s0] = fa;
                bk[s1 - 1] = ba;
                for (std::size_t k = 1; k < s1 - s0; ++k) {
                    fa = pick(fa, p[s0 + k]);
                    ba = pick(ba, p[s1 - 1 - k]);
                    f[s0 + k] = fa;
                    bk[s1 - 1 - k] = ba;
                }
            }
            const double *fe = f + 2 * h;
            double *o = out.data() + i0;
            for (std::size_t i = 0; i < i1 - i0; ++i)
                o[i] = pick(bk[i], fe[i]);
        }
    };
    if (n >= (std::size_t(1) << 17) && chunks >= 4) {
        // Long signals on every core; each piece of at least 2^16 outputs has its own scratch.
        const std::size_t grain = std::max<std::size_t>(1, (std::size_t(1) << 16) / step);
        tvn::parallelFor(chunks, grain, [&](std::size_t c0, std::size_t c1) {
            Vec scratch(3 * span);
            run(c0, c1, scratch.data(), scratch.data() + span, scratch.data() + 2 * span);
        });
        return;
    }
    buf.padded.resize(span);
    buf.forward.resize(span);
    buf.backward.resize(span);
    run(0, chunks, buf.padded.data(), buf.forward.data(), buf.backward.data());
}
}  // namespace

void movingMinInto(CSpan y, std::size_t h, std::span<double> out, MorphologyBuffers &buf)
{
    movingExtremeInto<true>(y, h, out, buf);
}

void movingMaxInto(CSpan y, std::size_t h, std::span<double> out, MorphologyBuffers &buf)
{
    movingExtremeInto<false>(y, h, out, buf);
}

void greyOpeningInto(CSpan y, std::size_t h, std::span<double> out, MorphologyBuffers &buf)
{
    buf.stage.resize(y.size());
    movingMinInto(y, h, buf.stage, buf);
    movingMaxInto(buf.stage, h, out, buf);
}

Vec movingMin(CSpan y, std::size_t h)
{
    MorphologyBuffers buf;
    Vec out(y.size());
    movingMinInto(y, h, out, buf);
    return out;
}

Vec movingMax(CSpan y, std::size_t h)
{
    MorphologyBuffers buf;
    Vec out(y.size());
    movingMaxInto(y, h, out, buf);
    return out;
}

Vec greyOpening(CSpan y, std::size_t h)
{
    MorphologyBuffers buf;
    Vec out(y.size());
    greyOpeningInto(y, h, out, buf);
    return out;
}

Vec greyClosing(CSpan y, std::size_t h)
{
    MorphologyBuffers buf;
    Vec d(y.size()), out(y.size());
    movingMaxInto(y, h, d, buf);
    movingMinInto(d, h, out, buf);
    return out;
}

Vec padExtrapolate(CSpan y, std::size_t pad, std::size_t window)
{
    const std::size_t n = y.size();
    Vec out(n + 2 * pad);
    std::copy(y.begin(), y.end(), out.begin() + std::ptrdiff_t(pad));
    if (pad == 0 || n == 0)
        return out;
    if (window == 0)
        window = pad;
    window = std::min(window, n);
    // straight-line fits to each end, evaluated on the sample index axis
    auto fitLine = [&](std::size_t start, double &slope, double &icpt) {
        double sx = 0, sy = 0;
        for (std::size_t k = 0; k < window; ++k) {
            sx += double(start + k);
            sy += y[start + k];
        }
        const double mx = sx / double(window), my = sy / double(window);
        double sxx = 0, sxy = 0;
        for (std::size_t k = 0; k < window; ++k) {
            const double dx = double(start + k) - mx;
            sxx += dx * dx;
            sxy += dx * (y[start + k] - my);
        }
        slope = sxx > 0 ? sxy / sxx : 0.0;
        icpt = my - slope * mx;
    };
    double s, c;
    fitLine(0, s, c);
    for (std::size_t k = 0; k < pad; ++k)
        out[k] = c + s * (double(k) - double(pad));
    fitLine(n - window, s, c);
    for (std::size_t k = 0; k < pad; ++k)
        out[n + pad + k] = c + s * double(n + k);
    return out;
}

Vec movingAverageValid(CSpan padded, std::size_t h)
{
    const std::size_t n = padded.size();
    Vec out;
    if (n < 2 * h + 1)
        return out;
    out.resize(n - 2 * h);
    const double w = double(2 * h + 1);
    double s = 0.0;
    for (std::size_t k = 0; k < 2 * h + 1; ++k)
        s += padded[k];
    out[0] = s / w;
    for (std::size_t i = 1; i < out.size(); ++i) {
        s += padded[i + 2 * h] - padded[i - 1];
        out[i] = s / w;
    }
    return out;
}

Vec paddedConvolve(CSpan y, CSpan kernel)
{
    const std::ptrdiff_t n = std::ptrdiff_t(y.size());
    const std::ptrdiff_t k = std::ptrdiff_t(kernel.size());
    if (n == 0 || k == 0)
        return Vec(y.begin(), y.end());
    const std::ptrdiff_t pad = (std::min(n, k) + 1) / 2;
    // numpy 'reflect' padding: the edge sample is not repeated (period 2n - 2)
    auto refl = [n](std::ptrdiff_t i) -> std::ptrdiff_t {
        if (n == 1)
            return 0;
        const std::ptrdiff_t period = 2 * (n - 1);
        i %= period;
        if (i < 0)
            i += period;
        return i < n ? i : period - i;
    };
    const std::ptrdiff_t m = n + 2 * pad;
    Vec padded(static_cast<std::size_t>(m));
    for (std::ptrdiff_t i = 0; i < m; ++i)
        padded[std::size_t(i)] = y[std::size_t(refl(i - pad))];
    // 'same' output of length max(m, k) starting at (k - 1) / 2 of the full convolution
    const std::ptrdiff_t start = (k - 1) / 2;
    Vec out(static_cast<std::size_t>(n));
    // Wide kernels (a smoothing window of a hundredth of a long trace, applied many times) cost
    // the kernel's length per output: the outputs are shared out over the pool, each summed as
    // before.
    const std::size_t grain = std::max<std::size_t>(256, std::size_t(1 << 18) / std::size_t(k));
    parallelFor(std::size_t(n), grain, [&](std::size_t b, std::size_t e) {
        for (auto i = std::ptrdiff_t(b); i < std::ptrdiff_t(e); ++i) {
            const std::ptrdiff_t full = i + pad + start;  // index into the full convolution
            double s = 0.0;
            const std::ptrdiff_t jLo = std::max<std::ptrdiff_t>(0, full - (m - 1));
            const std::ptrdiff_t jHi = std::min<std::ptrdiff_t>(k - 1, full);
            for (std::ptrdiff_t j = jLo; j <= jHi; ++j)
                s += padded[std::size_t(full - j)] * kernel[std::size_t(j)];
            out[std::size_t(i)] = s;
        }
    });
    return out;
}

Vec mollifierKernel(std::size_t h)
{
    Vec kernel(2 * h + 1, 0.0);
    double sum = 0.0;
    for (std::size_t i = 1; i < 2 * h; ++i) {
        const double x = (double(i) - double(h)) / double(h);
        kernel[i] = std::exp(-1.0 / (1.0 - x * x));
        sum += kernel[i];
    }
    for (double &v : kernel)
        v /= sum;
    return kernel;
}

Vec gaussianKernel(std::size_t size, double sigma)
{
    size = std::max<std::size_t>(size, 1);
    Vec k(size);
    double sum = 0.0;
    for (std::size_t i = 0; i < size; ++i) {
        const double x = double(i) - double(size - 1) / 2.0;
        k[i] = std::exp(-(x * x) / (2.0 * sigma * sigma));
        sum += k[i];
    }
    for (double &v : k)
        v /= sum;
    return k;
}

Vec movingMedianNearest(CSpan y, std::size_t h)
{
    const std::ptrdiff_t n = std::ptrdiff_t(y.size());
    Vec out(y.size());
    if (n == 0)
        return out;
    auto at = [&](std::ptrdiff_t i) { return y[std::size_t(std::clamp<std::ptrdiff_t>(i, 0, n - 1))]; };
    const std::ptrdiff_t hw = std::ptrdiff_t(h);
    // a sorted copy of the window, updated by one removal and one insertion per step
    Vec window;
    window.reserve(2 * h + 1);
    for (std::ptrdiff_t k = -hw; k <= hw; ++k)
        window.push_back(at(k));
    std::sort(window.begin(), window.end());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        out[std::size_t(i)] = window[h];
        if (i + 1 == n)
            break;
        const double leaving = at(i - hw), entering = at(i + hw + 1);
        window.erase(std::lower_bound(window.begin(), window.end(), leaving));
        window.insert(std::upper_bound(window.begin(), window.end(), entering), entering);
    }
    return out;
}

Vec movingAverageReflect(CSpan y, std::size_t h)
{
    const std::ptrdiff_t n = std::ptrdiff_t(y.size());
    Vec out(y.size());
    if (n == 0)
        return out;
    const std::ptrdiff_t hw = std::ptrdiff_t(h);
    const double w = double(2 * h + 1);
    double s = 0.0;
    for (std::ptrdiff_t k = -hw; k <= hw; ++k)
        s += y[std::size_t(reflectIndex(k, n))];
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        out[std::size_t(i)] = s / w;
        s += y[std::size_t(reflectIndex(i + hw + 1, n))] - y[std::size_t(reflectIndex(i - hw, n))];
    }
    return out;
}

// Savitzky-Golay smoothing (quadratic, 2 * h + 1 points) with the ends extended by their edge
// values. The weights are c_k = a - b k^2, so each output needs only the window sums of z and
// k^2 z; these slide in O(1) per sample and are recomputed exactly once per window length, which
// keeps the rounding of the sliding updates from building up.
Vec savgolQuadraticNearest(CSpan z, std::size_t h)
{
    const std::size_t n = z.size();
    Vec out(n);
    if (n == 0)
        return out;
    const std::ptrdiff_t hw = std::ptrdiff_t(h);
    const double m = double(h);
    const double den = (2 * m + 3) * (2 * m + 1) * (2 * m - 1);
    const double a = 3 * (3 * m * m + 3 * m - 1) / den, b = 15 / den;
    auto at = [&](std::ptrdiff_t j) { return z[std::size_t(std::clamp<std::ptrdiff_t>(j, 0, std::ptrdiff_t(n) - 1))]; };
    // short windows are summed directly; long ones slide and restart once per window length
    const std::size_t refresh = h <= 16 ? 1 : 2 * h + 1;
    double s0 = 0, s1 = 0, s2 = 0;  // sums of z, k z and k^2 z over the window around i
    for (std::size_t i = 0; i < n; ++i) {
        const std::ptrdiff_t c = std::ptrdiff_t(i);
        if (i % refresh == 0) {
            s0 = s1 = s2 = 0;
            for (std::ptrdiff_t k = -hw; k <= hw; ++k) {
                const double v = at(c + k);
                s0 += v;
                s1 += double(k) * v;
                s2 += double(k) * double(k) * v;
            }
        } else {
            // move the window from i - 1 to i: drop z[i - 1 - h], add z[i + h], re-centre the moments
            const double out0 = at(c - 1 - hw), in0 = at(c + hw);
            const double t0 = s0 - out0 + in0;
            const double t1 = s1 + m * out0 + (m + 1) * in0;  // sum of (j - (i - 1)) z_j
            const double t2 = s2 - m * m * out0 + (m + 1) * (m + 1) * in0;
            s0 = t0;
            s1 = t1 - t0;
            s2 = t2 - 2 * t1 + t0;
        }
        out[i] = a * s0 - b * s2;
    }
    return out;
}

}  // namespace tvn::baseline
