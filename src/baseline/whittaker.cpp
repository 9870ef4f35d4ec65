// Whittaker-smoothing baselines: penalised least squares with a difference penalty, reweighted by
// each method's rule until the weights (or residual norm) settle.
#include <algorithm>
#include <cmath>
#include <limits>

#include "baseline/methods.h"
#include "baseline/smoothing.h"

namespace tvn::baseline::whittaker {

namespace {

void checkP(double p)
{
    if (!(p > 0 && p < 1))
        valueError("p must be between 0 and 1");
}

Vec mulVec(const Vec &a, CSpan b)
{
    Vec out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        out[i] = a[i] * b[i];
    return out;
}

struct Common {
    Vec y;
    double lam;
    int diffOrder;
    std::int64_t maxIter;
    double tol;
};

Common common(CSpan y, const ParamReader &p, double lamDefault, std::int64_t maxIterDefault, int minDiff = 1)
{
    checkFinite(y);
    Common c;
    c.y.assign(y.begin(), y.end());
    c.lam = checkLam(p.getDouble("lam", lamDefault));
    c.diffOrder = checkDiffOrder(p.getInt("diff_order", 2), minDiff);
    c.maxIter = p.getInt("max_iter", maxIterDefault);
    c.tol = p.getDouble("tol", 1e-3);
    if (c.y.size() <= std::size_t(c.diffOrder))
        valueError("data size must be greater than the difference order");
    return c;
}

void asymWeights(CSpan y, const Vec &baseline, double p, Vec &w)
{
    for (std::size_t i = 0; i < y.size(); ++i)
        w[i] = y[i] > baseline[i] ? p : 1 - p;
}

}  // namespace

FitResult asls(CSpan yIn, CSpan, const Params &params)
{
    ParamReader p(params, {"lam", "p", "diff_order", "max_iter", "tol", "weights", "x_data"});
    const double pv = p.getDouble("p", 1e-2);
    checkP(pv);
    Common c = common(yIn, p, 1e6, 50);
    const std::size_t n = c.y.size();
    WhittakerSystem sys(n, c.lam, c.diffOrder);
    Vec w(n, 1.0), nw(n);
    FitResult r;
    for (std::int64_t i = 0; i < c.maxIter + 1; ++i) {
        r.iterations = int(i + 1);
        r.baseline = sys.solve(w, mulVec(w, c.y));
        asymWeights(c.y, r.baseline, pv, nw);
        const double diff = relativeDifference(w, nw);
        if (diff < c.tol)
            break;
        w.swap(nw);
    }
    return r;
}

FitResult iasls(CSpan yIn, CSpan x, const Params &params)
{
    ParamReader p(params, {"x_data", "lam", "p", "lam_1", "max_iter", "tol", "weights", "diff_order"});
    const double pv = p.getDouble("p", 1e-2);
    checkP(pv);
    Common c = common(yIn, p, 1e6, 50, 2);
    const double lam1 = checkLam(p.getDouble("lam_1", 1e-4));
    const std::size_t n = c.y.size();
    // initial weights from a quadratic least squares fit
    Eigen::MatrixXd v = vandermonde(mapToUnit(x), 2);
    Vec initial = evalBasis(v, applyPinv(pinv(v), c.y));
    Vec w(n);
    asymWeights(c.y, initial, pv, w);
    WhittakerSystem sys(n, c.lam, c.diffOrder);
    SymBand first = diffPenalty(n, 1, lam1, c.diffOrder);
    for (std::size_t k = 0; k < sys.penalty().band.size(); ++k)
        sys.penalty().band[k] += first.band[k];
    // lam_1 D1'D1 y
    Vec d1y(n);
    d1y[0] = c.y[0] - c.y[1];
    d1y[n - 1] = c.y[n - 1] - c.y[n - 2];
    for (std::size_t k = 1; k + 1 < n; ++k)
        d1y[k] = 2 * c.y[k] - c.y[k - 1] - c.y[k + 1];
    for (double &v1 : d1y)
        v1 *= lam1;
    Vec nw(n), w2(n), rhs(n);
    FitResult r;
    for (std::int64_t i = 1; i < c.maxIter + 2; ++i) {
        r.iterations = int(i);
        for (std::size_t k = 0; k < n; ++k) {
            w2[k] = w[k] * w[k];
            rhs[k] = w2[k] * c.y[k] + d1y[k];
        }
        r.baseline = sys.solve(w2, rhs);
        asymWeights(c.y, r.baseline, pv, nw);
        if (relativeDifference(w, nw) < c.tol)
            break;
        w.swap(nw);
    }
    return r;
}

FitResult airpls(CSpan yIn, CSpan, const Params &params)
{
    ParamReader p(params, {"lam", "diff_order", "max_iter", "tol", "weights", "x_data", "normalize_weights"});
    Common c = common(yIn, p, 1e6, 50);
    const bool normalize = p.getBool("normalize_weights", false);
    const std::size_t n = c.y.size();
    WhittakerSystem sys(n, c.lam, c.diffOrder);
    double yL1 = 0.0;
    for (double v : c.y)
        yL1 += std::fabs(v);
    const double logMax = std::log(std::numeric_limits<double>::max());
    const double clipHi = logMax - (std::nextafter(logMax, 1e308) - logMax);
    Vec w(n, 1.0);
    FitResult r;
    for (std::int64_t i = 1; i < c.maxIter + 2; ++i) {
        r.iterations = int(i);
        Vec b = sys.solve(w, mulVec(w, c.y));
        for (double v : b)
            if (!std::isfinite(v))
                valueError("non-finite baseline: the weights became too small; try a lower lam");
        r.baseline = std::move(b);
        // weights from the negative residuals only
        double negSum = 0.0;
        std::size_t negCount = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double res = c.y[k] - r.baseline[k];
            if (res < 0) {
                negSum += res;
                ++negCount;
            }
        }
        if (negCount < 2) {
            r.iterations = int(i - 1);
            break;
        }
        const double resL1 = std::fabs(negSum);
        double wmax = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const double res = c.y[k] - r.baseline[k];
            if (res < 0) {
                const double inner = std::clamp((-double(i) / resL1) * res, 0.0, clipHi);
                w[k] = std::exp(inner);
                wmax = std::max(wmax, w[k]);
            } else {
                w[k] = 0.0;
            }
        }
        if (normalize && wmax > 0)
            for (double &v : w)
                v /= wmax;
        if (resL1 / yL1 < c.tol)
            break;
    }
    return r;
}

FitResult arpls(CSpan yIn, CSpan, const Params &params)
{
    ParamReader p(params, {"lam", "diff_order", "max_iter", "tol", "weights", "x_data"});
    Common c = common(yIn, p, 1e5, 50);
    const std::size_t n = c.y.size();
    WhittakerSystem sys(n, c.lam, c.diffOrder);
    Vec w(n, 1.0), nw(n);
    FitResult r;
    for (std::int64_t i = 0; i < c.maxIter + 1; ++i) {
        r.iterations = int(i + 1);
        r.baseline = sys.solve(w, mulVec(w, c.y));
        if (!arplsWeights(c.y, r.baseline, nw))
            break;
        if (relativeDifference(w, nw) < c.tol)
            break;
        w.swap(nw);
    }
    return r;
}

FitResult drpls(CSpan yIn, CSpan, const Params &params)
{
    ParamReader p(params, {"lam", "eta", "max_iter", "tol", "weights", "diff_order", "x_data"});
    const double eta = p.getDouble("eta", 0.5);
    if (!(eta >= 0 && eta <= 1))
        valueError("eta must be between 0 and 1");
    Common c = common(yIn, p, 1e5, 50, 2);
    const std::size_t n = c.y.size();
    const int d = c.diffOrder;
    const SymBand pn = diffPenalty(n, d, c.lam);
    const SymBand p1 = diffPenalty(n, 1, 1.0, d);
    Vec w(n, 1.0), nw(n);
    FitResult r;
    for (std::int64_t i = 1; i < c.maxIter + 2; ++i) {
        r.iterations = int(i);
        // W + D1'D1 + (I - eta W) lam Dn'Dn: rows of the order-d penalty scaled by (1 - eta w_i)
        GenBand a(n, d, d);
        for (int k = 0; k <= d; ++k)
            for (std::size_t j = 0; j + k < n; ++j) {
                const double pv = pn.at(k, j), qv = p1.at(k, j);
                a.at(j + k, j) = (1 - eta * w[j + k]) * pv + qv;
                if (k)
                    a.at(j, j + k) = (1 - eta * w[j]) * pv + qv;
            }
        for (std::size_t j = 0; j < n; ++j)
            a.at(j, j) += w[j];
        Vec b = mulVec(w, c.y);
        solveGenBand(a, b);
        r.baseline = std::move(b);
        if (!drplsWeights(c.y, r.baseline, i, nw)) {
            r.iterations = int(i - 1);
            break;
        }
        if (relativeDifference(w, nw) < c.tol)
            break;
        w.swap(nw);
    }
    return r;
}

FitResult iarpls(CSpan yIn, CSpan, const Params &params)
{
    ParamReader p(params, {"lam", "diff_order", "max_iter", "tol", "weights", "x_data"});
    Common c = common(yIn, p, 1e5, 50);
    const std::size_t n = c.y.size();
    WhittakerSystem sys(n, c.lam, c.diffOrder);
    Vec w(n, 1.0), nw(n);
    FitResult r;
    for (std::int64_t i = 1; i < c.maxIter + 2; ++i) {
        r.iterations = int(i);
        r.baseline = sys.solve(w, mulVec(w, c.y));
        if (!iarplsWeights(c.y, r.baseline, i, nw)) {
            r.iterations = int(i - 1);
            break;
        }
        if (relativeDifference(w, nw) < c.tol)
            break;
        w.swap(nw);
    }
    return r;
}

FitResult aspls(CSpan yIn, CSpan, const Params &params)
{
    ParamReader p(params, {"lam", "diff_order", "max_iter", "tol", "weights", "alpha", "x_data", "asymmetric_coef"});
    Common c = common(yIn, p, 1e5, 100);
    const double coef = p.getDouble("asymmetric_coef", 0.5);
    if (!(coef > 0))
        valueError("asymmetric_coef must be a positive number");
    const std::size_t n = c.y.size();
    const int d = c.diffOrder;
    const SymBand pen = diffPenalty(n, d, c.lam);
    Vec w(n, 1.0), nw(n), alpha(n, 1.0);
    FitResult r;
    for (std::int64_t i = 0; i < c.maxIter + 1; ++i) {
        r.iterations = int(i + 1);
        // W + diag(alpha) lam D'D
        GenBand a(n, d, d);
        for (int k = 0; k <= d; ++k)
            for (std::size_t j = 0; j + k < n; ++j) {
                const double pv = pen.at(k, j);
                a.at(j + k, j) = alpha[j + k] * pv;
                if (k)
                    a.at(j, j + k) = alpha[j] * pv;
            }
        for (std::size_t j = 0; j < n; ++j)
            a.at(j, j) += w[j];
        Vec b = mulVec(w, c.y);
        solveGenBand(a, b);
        r.baseline = std::move(b);
        double amax = 0.0;
        if (!asplsWeights(c.y, r.baseline, coef, nw, amax))
            break;
        if (relativeDifference(w, nw) < c.tol)
            break;
        w.swap(nw);
        asplsAlpha(c.y, r.baseline, amax, alpha);
    }
    return r;
}

FitResult psalsa(CSpan yIn, CSpan, const Params &params)
{
    ParamReader p(params, {"lam", "p", "k", "diff_order", "max_iter", "tol", "weights", "x_data"});
    const double pv = p.getDouble("p", 0.5);
    checkP(pv);
    Common c = common(yIn, p, 1e5, 50);
    const double k = psalsaScale(c.y, p);
    const std::size_t n = c.y.size();
    WhittakerSystem sys(n, c.lam, c.diffOrder);
    Vec w(n, 1.0), nw(n);
    FitResult r;
    for (std::int64_t i = 0; i < c.maxIter + 1; ++i) {
        r.iterations = int(i + 1);
        r.baseline = sys.solve(w, mulVec(w, c.y));
        psalsaWeights(c.y, r.baseline, pv, k, nw);
        if (relativeDifference(w, nw) < c.tol)
            break;
        w.swap(nw);
    }
    return r;
}

FitResult derpsalsa(CSpan yIn, CSpan, const Params &params)
{
    ParamReader p(params,
                  {"lam", "p", "k", "diff_order", "max_iter", "tol", "weights", "smooth_half_window", "num_smooths",
                   "x_data", "pad_kwargs", "mode", "extrapolate_window"},
                  true);
    const double pv = p.getDouble("p", 1e-2);
    checkP(pv);
    Common c = common(yIn, p, 1e6, 50);
    const std::size_t n = c.y.size();
    const DerpsalsaTerms terms = derpsalsaTerms(c.y, p);
    WhittakerSystem sys(n, c.lam, c.diffOrder);
    Vec w(n, 1.0), nw(n);
    FitResult r;
    for (std::int64_t i = 0; i < c.maxIter + 1; ++i) {
        r.iterations = int(i + 1);
        r.baseline = sys.solve(w, mulVec(w, c.y));
        derpsalsaWeights(c.y, r.baseline, pv, terms, nw);
        if (relativeDifference(w, nw) < c.tol)
            break;
        w.swap(nw);
    }
    return r;
}

}  // namespace tvn::baseline::whittaker
