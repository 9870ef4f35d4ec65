// Whittaker-smoothing baselines: penalised least squares with a difference penalty, reweighted by
// each method's rule until the weights (or residual norm) settle.
#include <algorithm>
#include <cmath>

#include "baseline/methods.h"
#include "baseline/smoothing.h"

namespace tvn::baseline::whittaker {

namespace {

void checkP(double p)
{
    // The negated form refuses NaN as well; 0 and 1 themselves are not allowed.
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

// The settings shared by the methods below, with an owned copy of the samples that the solves
// refer to on each pass.
struct Common {
    Vec y;
    double lam;
    int diffOrder;
    std::int64_t maxIter;
    double tol;
};

// Reads and checks the shared parameters, with defaults that differ by method. minDiff is 2 for
// the two methods that add a first-difference term of their own.
Common common(CSpan y, const ParamReader &p, double lamDefault, std::int64_t maxIterDefault, int minDiff = 1)
{
    checkFinite(y);
    Common c;
    c.y.assign(y.begin(), y.end());
    c.lam = checkLam(p.getDouble("lam", lamDefault));
    c.diffOrder = checkDiffOrder(p.getInt("diff_order", 2), minDiff);
    c.maxIter = p.getInt("max_iter", maxIterDefault);
    c.tol = p.getDouble("tol", 1e-3);
    // n samples have n - d differences of order d, and at least one is needed: with diff_order 2,
    // three samples pass and two are refused.
    if (c.y.size() <= std::size_t(c.diffOrder))
        valueError("data size must be greater than the difference order");
    return c;
}

// (W + diag(rowScale) P + extra) z = W y: the row-scaled systems of drpls and aspls.
Vec solveRowScaled(const SymBand &pen, const SymBand *extra, CSpan rowScale, const Vec &w, CSpan y)
{
    const std::size_t n = y.size();
    const int d = pen.bw;
    // Scaling each row by its own factor breaks the symmetry, so the system needs a general band
    // matrix with d diagonals on either side.
    GenBand a(n, d, d);
    // Entry (k, j) of the symmetric band stands for row j + k, column j and for its mirror image.
    // Each of the two takes the factor of the row it lands in, and the main diagonal, k = 0, is
    // written once. extra is added unscaled and must hold diagonals up to d. With n = 5 and k = 2,
    // j runs from 0 to 2.
    for (int k = 0; k <= d; ++k)
        for (std::size_t j = 0; j + k < n; ++j) {
            const double pv = pen.at(k, j);
            if (extra) {
                const double qv = extra->at(k, j);
                a.at(j + k, j) = rowScale[j + k] * pv + qv;
                if (k)
                    a.at(j, j + k) = rowScale[j] * pv + qv;
            } else {
                a.at(j + k, j) = rowScale[j + k] * pv;
                if (k)
                    a.at(j, j + k) = rowScale[j] * pv;
            }
        }
    // The weights are added after the scaling, so rowScale does not touch them.
    for (std::size_t j = 0; j < n; ++j)
        a.at(j, j) += w[j];
    Vec b = mulVec(w, y);
    // The right-hand side goes in through b and the solution comes back in it.
    solveGenBand(a, b);
    return b;
}

FitResult reweighted(const Common &c, Vec weights, const ReweightSolve &solve, const ReweightRule &rule)
{
    FitResult r;
    r.iterations = reweightedFit(std::move(weights), c.maxIter, c.tol, solve, rule, r.baseline);
    return r;
}

// The plain system (W + lam D'D) z = W y.
ReweightSolve onSystem(const Common &c, const WhittakerSystem &sys)
{
    // The closure refers to c and sys without owning them. Callers keep both as locals until
    // reweighted has returned.
    return [&c, &sys](const Vec &w) { return sys.solve(w, mulVec(w, c.y)); };
}

}  // namespace

FitResult asls(CSpan yIn, CSpan, const Dict &params)
{
    ParamReader p(params, {"lam", "p", "diff_order", "max_iter", "tol", "weights", "x_data"});
    const double pv = p.getDouble("p", 1e-2);
    checkP(pv);
    Common c = common(yIn, p, 1e6, 50);
    const WhittakerSystem sys(c.y.size(), c.lam, c.diffOrder);
    return reweighted(c, Vec(c.y.size(), 1.0), onSystem(c, sys), aslsRule(c.y, pv));
}

// Solves (W^2 + lam D'D + lam_1 D1'D1) z = W^2 y + lam_1 D1'D1 y, which also draws the first
// differences of the baseline towards those of the data. It is the one method here that uses x,
// and only for the starting weights.
FitResult iasls(CSpan yIn, CSpan x, const Dict &params)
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
    aslsWeights(c.y, initial, pv, w);
    WhittakerSystem sys(n, c.lam, c.diffOrder);
    // Passing c.diffOrder gives the first-order penalty the same band layout as the main one, so
    // the two can be added entry by entry. The sum must be in place before the first solve.
    SymBand first = diffPenalty(n, 1, lam1, c.diffOrder);
    for (std::size_t k = 0; k < sys.penalty().band.size(); ++k)
        sys.penalty().band[k] += first.band[k];
    // lam_1 D1'D1 y
    Vec d1y(n);
    // D1'D1 has rows -1, 2, -1 inside and 1, -1 at the ends: y = 1, 3, 2 gives -2, 3, -1 before
    // the factor lam_1. The term does not depend on the weights, so it is computed once. A
    // difference order of at least 2 means at least three samples, which keeps these indices in
    // range.
    d1y[0] = c.y[0] - c.y[1];
    d1y[n - 1] = c.y[n - 1] - c.y[n - 2];
    for (std::size_t k = 1; k + 1 < n; ++k)
        d1y[k] = 2 * c.y[k] - c.y[k - 1] - c.y[k + 1];
    for (double &v1 : d1y)
        v1 *= lam1;
    Vec w2(n), rhs(n);
    return reweighted(
        c, std::move(w),
        [&](const Vec &w1) {
            for (std::size_t k = 0; k < n; ++k) {
                w2[k] = w1[k] * w1[k];
                rhs[k] = w2[k] * c.y[k] + d1y[k];
            }
            return sys.solve(w2, rhs);
        },
        aslsRule(c.y, pv));
}

FitResult airpls(CSpan yIn, CSpan, const Dict &params)
{
    ParamReader p(params, {"lam", "diff_order", "max_iter", "tol", "weights", "x_data", "normalize_weights"});
    Common c = common(yIn, p, 1e6, 50);
    const bool normalize = p.getBool("normalize_weights", false);
    const WhittakerSystem sys(c.y.size(), c.lam, c.diffOrder);
    // The normalize flag reaches only the reweighting rule; the linear system is built as in asls.
    return reweighted(c, Vec(c.y.size(), 1.0), onSystem(c, sys), airplsRule(c.y, normalize));
}

FitResult arpls(CSpan yIn, CSpan, const Dict &params)
{
    ParamReader p(params, {"lam", "diff_order", "max_iter", "tol", "weights", "x_data"});
    Common c = common(yIn, p, 1e5, 50);
    const WhittakerSystem sys(c.y.size(), c.lam, c.diffOrder);
    return reweighted(c, Vec(c.y.size(), 1.0), onSystem(c, sys), arplsRule(c.y));
}

FitResult drpls(CSpan yIn, CSpan, const Dict &params)
{
    ParamReader p(params, {"lam", "eta", "max_iter", "tol", "weights", "diff_order", "x_data"});
    const double eta = p.getDouble("eta", 0.5);
    if (!(eta >= 0 && eta <= 1))
        valueError("eta must be between 0 and 1");
    Common c = common(yIn, p, 1e5, 50, 2);
    const std::size_t n = c.y.size();
    const int d = c.diffOrder;
    const SymBand pn = diffPenalty(n, d, c.lam);
    // Given bandwidth d, although a first-order penalty needs less, because solveRowScaled reads
    // it along the same diagonals as pn.
    const SymBand p1 = diffPenalty(n, 1, 1.0, d);
    Vec scale(n);
    return reweighted(
        c, Vec(n, 1.0),
        [&](const Vec &w) {
            // W + D1'D1 + (I - eta W) lam Dn'Dn
            for (std::size_t j = 0; j < n; ++j)
                scale[j] = 1 - eta * w[j];
            return solveRowScaled(pn, &p1, scale, w, c.y);
        },
        drplsRule(c.y));
}

FitResult iarpls(CSpan yIn, CSpan, const Dict &params)
{
    ParamReader p(params, {"lam", "diff_order", "max_iter", "tol", "weights", "x_data"});
    Common c = common(yIn, p, 1e5, 50);
    const WhittakerSystem sys(c.y.size(), c.lam, c.diffOrder);
    // System, defaults and starting weights are those of arpls; only the rule differs.
    return reweighted(c, Vec(c.y.size(), 1.0), onSystem(c, sys), iarplsRule(c.y));
}

FitResult aspls(CSpan yIn, CSpan, const Dict &params)
{
    ParamReader p(params, {"lam", "diff_order", "max_iter", "tol", "weights", "alpha", "x_data", "asymmetric_coef"});
    Common c = common(yIn, p, 1e5, 100);
    const double coef = p.getDouble("asymmetric_coef", 0.5);
    if (!(coef > 0))
        valueError("asymmetric_coef must be a positive number");
    const std::size_t n = c.y.size();
    const int d = c.diffOrder;
    const SymBand pen = diffPenalty(n, d, c.lam);
    // The solve reads alpha by reference on each pass, so any change to it takes effect in the
    // next solve. At 1 throughout, the penalty is unscaled.
    Vec alpha(n, 1.0);
    return reweighted(
        c, Vec(n, 1.0), [&](const Vec &w) { return solveRowScaled(pen, nullptr, alpha, w, c.y); },
        asplsRule(c.y, coef, alpha));
}

FitResult psalsa(CSpan yIn, CSpan, const Dict &params)
{
    ParamReader p(params, {"lam", "p", "k", "diff_order", "max_iter", "tol", "weights", "x_data"});
    const double pv = p.getDouble("p", 0.5);
    checkP(pv);
    Common c = common(yIn, p, 1e5, 50);
    // Worked out before the loop and the same for each pass.
    const double k = psalsaScale(c.y, p);
    const WhittakerSystem sys(c.y.size(), c.lam, c.diffOrder);
    return reweighted(c, Vec(c.y.size(), 1.0), onSystem(c, sys), psalsaRule(c.y, pv, k));
}

FitResult derpsalsa(CSpan yIn, CSpan, const Dict &params)
{
    ParamReader p(params,
                  {"lam", "p", "k", "diff_order", "max_iter", "tol", "weights", "smooth_half_window", "num_smooths",
                   "x_data", "pad_kwargs", "mode", "extrapolate_window"},
                  true);
    const double pv = p.getDouble("p", 1e-2);
    checkP(pv);
    Common c = common(yIn, p, 1e6, 50);
    // Computed once from the samples and the parameters, then handed over to the rule.
    DerpsalsaTerms terms = derpsalsaTerms(c.y, p);
    const WhittakerSystem sys(c.y.size(), c.lam, c.diffOrder);
    return reweighted(c, Vec(c.y.size(), 1.0), onSystem(c, sys), derpsalsaRule(c.y, pv, std::move(terms)));
}

}  // namespace tvn::baseline::whittaker
