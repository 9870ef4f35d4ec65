// Spline baselines: the Whittaker reweighting rules on a B-spline basis, spline quantile
// regression, and a quadratic Bezier curve through the points left by corner cutting.
#include <algorithm>
#include <cmath>

#include "baseline/methods.h"
#include "baseline/pspline.h"
#include "baseline/smoothing.h"

namespace tvn::baseline::spline {

namespace {

// Both bounds are excluded, and the negated test also refuses NaN, for which each comparison is
// false.
void checkP(double p)
{
    if (!(p > 0 && p < 1))
        valueError("p must be between 0 and 1");
}

// State of one spline fit. The solve and the reweighting rule refer to it by reference or by view,
// so it has to stay alive and in place until the fit has returned.
struct Setup {
    // An own copy of the data: the rules keep views of this vector, so it must not be resized or
    // replaced during the fit.
    Vec y;
    PSpline spline;
    std::int64_t maxIter;
    double tol;
    int diffOrder;
};

// Checks the data first, so empty or non-finite input fails before any parameter is read. Callers
// that add a first-difference penalty of their own (iasls, drpls) pass minDiff = 2, which keeps
// the main penalty at a higher order than the added one.
Setup setup(CSpan y, CSpan x, const ParamReader &p, double lamDefault, int diffDefault, std::int64_t maxIterDefault,
            double tolDefault = 1e-3, int minDiff = 1)
{
    checkFinite(y);
    const int d = checkDiffOrder(p.getInt("diff_order", diffDefault), minDiff);
    const double lam = checkLam(p.getDouble("lam", lamDefault));
    return Setup{Vec(y.begin(), y.end()), PSpline(x, p.getInt("num_knots", 100), p.getInt("spline_degree", 3), d, lam),
                 p.getInt("max_iter", maxIterDefault), p.getDouble("tol", tolDefault), d};
}

// (B'WB + extra + diag(rowScale) * penalty) c = B'W y: the row-scaled systems of drpls and aspls.
Vec solveRowScaled(PSpline &s, CSpan w, CSpan y, const SymBand *extra, const Vec &rowScale)
{
    // Scaling row i of the penalty by rowScale[i] destroys the symmetry of the system, so banded
    // Cholesky does not apply and the sum is solved as a general band matrix instead.
    const SymBand &pen = s.penalty();
    // The widest of the three bands, so that both the extra band and each penalty diagonal find
    // room in the matrix they are added to.
    const int bw = std::max({pen.bw, s.basisBandwidth(), extra ? extra->bw : 0});
    SymBand sym = s.btwb(w, bw);
    if (extra)
        addBand(sym, *extra);
    GenBand a = toGeneral(sym);
    const std::size_t m = s.numCoefficients();
    for (int k = 0; k <= pen.bw; ++k)
        for (std::size_t j = 0; j + k < m; ++j) {
            // One stored value stands for two mirrored entries, and each takes the factor of its
            // own row: with k = 1 and j = 4, A(5, 4) gains rowScale[5] * v while A(4, 5) gains
            // rowScale[4] * v. The diagonal (k = 0) is its own mirror image and must be added only
            // once.
            const double v = pen.at(k, j);
            a.at(j + k, j) += rowScale[j + k] * v;
            if (k)
                a.at(j, j + k) += rowScale[j] * v;
        }
    Vec wy(y.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        wy[i] = w[i] * y[i];
    // Holds the right-hand side B'W y going in and the spline coefficients after the in-place
    // solve.
    Vec c = s.btv(wy);
    solveGenBand(a, c);
    return s.evaluate(c);
}

// Joins a method's solve and its rule in the shared loop. Stopping is left to reweightedFit, and
// the reported iterations are the rounds it counted.
FitResult reweighted(const Setup &s, Vec weights, const ReweightSolve &solve, const ReweightRule &rule)
{
    FitResult r;
    r.iterations = reweightedFit(std::move(weights), s.maxIter, s.tol, solve, rule, r.baseline);
    return r;
}

// The plain system (B'WB + lam D'D) c = B'W y.
ReweightSolve onSpline(Setup &s)
{
    // Captures the setup by reference, so the returned function must not outlive it.
    return [&s](const Vec &w) { return s.spline.solve(w, s.y); };
}

}  // namespace

FitResult pspline_asls(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params,
                  {"lam", "p", "num_knots", "spline_degree", "diff_order", "max_iter", "tol", "weights", "x_data"});
    const double pv = p.getDouble("p", 1e-2);
    checkP(pv);
    Setup s = setup(yIn, x, p, 1e3, 2, 50);
    return reweighted(s, Vec(s.y.size(), 1.0), onSpline(s), aslsRule(s.y, pv));
}

FitResult pspline_iasls(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params, {"x_data", "lam", "p", "lam_1", "num_knots", "spline_degree", "max_iter", "tol", "weights",
                           "diff_order"});
    const double pv = p.getDouble("p", 1e-2);
    checkP(pv);
    Setup s = setup(yIn, x, p, 1e1, 2, 50, 1e-3, 2);
    const double lam1 = checkLam(p.getDouble("lam_1", 1e-4));
    const std::size_t n = s.y.size();
    // The difference rows below read y[1] and y[n - 2], which a single sample does not have.
    if (n < 2)
        valueError("the data must hold at least two samples");
    Eigen::MatrixXd v = vandermonde(mapToUnit(x), 2);
    // The starting weights come from an unweighted quadratic fit through the data, not from all
    // ones, so the first spline solve is already asymmetric.
    const Vec initial = evalBasis(v, applyPinv(pinv(v), s.y));
    Vec w(n);
    aslsWeights(s.y, initial, pv, w);
    // the first-difference penalty acts on the data: B' (lam_1 D1'D1) B and B' (lam_1 D1'D1) y
    SymBand pen = s.spline.btd1b(lam1, s.spline.penalty().bw);
    // Neither penalty depends on the weights, so their sum is built once and used in each round.
    addBand(pen, s.spline.penalty());
    // D1'D1 y written out row by row: the end rows have one neighbour, the inner rows two. For y =
    // 1, 4, 9 it gives -3, -2, 5.
    Vec d1y(n);
    d1y[0] = s.y[0] - s.y[1];
    d1y[n - 1] = s.y[n - 1] - s.y[n - 2];
    for (std::size_t k = 1; k + 1 < n; ++k)
        d1y[k] = 2 * s.y[k] - s.y[k - 1] - s.y[k + 1];
    for (double &d : d1y)
        d *= lam1;
    const Vec extra = s.spline.btv(d1y);
    Vec w2(n);
    return reweighted(
        s, std::move(w),
        [&](const Vec &w1) {
            // The solve takes squared weights, while the rule and the stop test keep working on
            // the plain ones. With p = 0.01 a sample above the baseline enters with 0.0001 and one
            // below with 0.9801.
            for (std::size_t k = 0; k < n; ++k)
                w2[k] = w1[k] * w1[k];
            return s.spline.solve(w2, s.y, &extra, &pen);
        },
        aslsRule(s.y, pv));
}

FitResult pspline_airpls(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params, {"lam", "num_knots", "spline_degree", "diff_order", "max_iter", "tol", "weights", "x_data",
                           "normalize_weights"});
    Setup s = setup(yIn, x, p, 1e3, 2, 50);
    const bool normalize = p.getBool("normalize_weights", false);
    return reweighted(s, Vec(s.y.size(), 1.0), onSpline(s), airplsRule(s.y, normalize));
}

FitResult pspline_arpls(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params, {"lam", "num_knots", "spline_degree", "diff_order", "max_iter", "tol", "weights", "x_data"});
    Setup s = setup(yIn, x, p, 1e3, 2, 50);
    return reweighted(s, Vec(s.y.size(), 1.0), onSpline(s), arplsRule(s.y));
}

FitResult pspline_drpls(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params,
                  {"lam", "eta", "num_knots", "spline_degree", "diff_order", "max_iter", "tol", "weights", "x_data"});
    const double eta = p.getDouble("eta", 0.5);
    if (!(eta >= 0 && eta <= 1))
        valueError("eta must be between 0 and 1");
    Setup s = setup(yIn, x, p, 1e3, 2, 50, 1e-3, 2);
    const std::size_t n = s.y.size(), m = s.spline.numCoefficients();
    // This first-difference penalty acts on the m spline coefficients and is not row-scaled,
    // unlike the one in pspline_iasls, which acts on the data.
    const SymBand p1 = diffPenalty(m, 1, 1.0);
    Vec scale(m);
    return reweighted(
        s, Vec(n, 1.0),
        [&](const Vec &w) {
            // Weights belong to samples but penalty rows belong to coefficients, so the weights
            // are carried over to the coefficients before they scale anything. With eta = 0.5, a
            // coefficient weight of 1 halves its penalty row and a weight of 0 leaves the row at
            // full strength.
            const Vec wc = s.spline.toCoefficients(w);
            for (std::size_t j = 0; j < m; ++j)
                scale[j] = 1 - eta * wc[j];
            return solveRowScaled(s.spline, w, s.y, &p1, scale);
        },
        drplsRule(s.y));
}

FitResult pspline_iarpls(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params, {"lam", "num_knots", "spline_degree", "diff_order", "max_iter", "tol", "weights", "x_data"});
    Setup s = setup(yIn, x, p, 1e3, 2, 50);
    return reweighted(s, Vec(s.y.size(), 1.0), onSpline(s), iarplsRule(s.y));
}

FitResult pspline_aspls(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params, {"lam", "num_knots", "spline_degree", "diff_order", "max_iter", "tol", "weights", "alpha",
                           "x_data", "asymmetric_coef"});
    Setup s = setup(yIn, x, p, 1e4, 2, 100);
    const double coef = p.getDouble("asymmetric_coef", 0.5);
    if (!(coef > 0))
        valueError("asymmetric_coef must be a positive number");
    // Shared by the two functions passed below: the solve reads it and the rule rewrites it after
    // each round. All ones make the first round use the unscaled penalty. It is per sample, so
    // each solve converts it afresh to coefficients.
    Vec alpha(s.y.size(), 1.0);
    return reweighted(
        s, Vec(s.y.size(), 1.0),
        [&](const Vec &w) { return solveRowScaled(s.spline, w, s.y, nullptr, s.spline.toCoefficients(alpha)); },
        asplsRule(s.y, coef, alpha));
}

FitResult pspline_psalsa(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(
        params, {"lam", "p", "k", "num_knots", "spline_degree", "diff_order", "max_iter", "tol", "weights", "x_data"});
    const double pv = p.getDouble("p", 0.5);
    checkP(pv);
    Setup s = setup(yIn, x, p, 1e3, 2, 50);
    // The scale is taken from the data once, before the loop, and stays fixed while the weights
    // change.
    const double k = psalsaScale(s.y, p);
    return reweighted(s, Vec(s.y.size(), 1.0), onSpline(s), psalsaRule(s.y, pv, k));
}

FitResult pspline_derpsalsa(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params,
                  {"lam", "p", "k", "num_knots", "spline_degree", "diff_order", "max_iter", "tol", "weights",
                   "smooth_half_window", "num_smooths", "x_data", "pad_kwargs", "mode", "extrapolate_window"},
                  true);
    const double pv = p.getDouble("p", 1e-2);
    checkP(pv);
    Setup s = setup(yIn, x, p, 1e2, 2, 50);
    // The derivative weights depend on the data alone, so they are computed once and then handed
    // over to the rule, which owns them.
    DerpsalsaTerms terms = derpsalsaTerms(s.y, p);
    return reweighted(s, Vec(s.y.size(), 1.0), onSpline(s), derpsalsaRule(s.y, pv, std::move(terms)));
}

// Quantile regression by repeated weighted least squares. It runs its own loop because the stop
// test compares spline coefficients, where reweightedFit compares weights or a measure given by
// the rule.
FitResult irsqr(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params, {"lam", "quantile", "num_knots", "spline_degree", "diff_order", "max_iter", "tol", "weights",
                           "eps", "x_data"});
    const double quantile = p.getDouble("quantile", 0.05);
    if (!(quantile > 0 && quantile < 1))
        valueError("quantile must be between 0 and 1");
    Setup s = setup(yIn, x, p, 100, 3, 100, 1e-6);
    const auto epsGiven = p.getOptDouble("eps");
    const std::size_t n = s.y.size();
    Vec w(n, 1.0), oldCoef;
    FitResult r;
    for (std::int64_t i = 0; i < s.maxIter + 1; ++i) {
        r.iterations = int(i + 1);
        r.baseline = s.spline.solve(w, s.y);
        const Vec &coef = s.spline.coefficients();
        // The first round has no earlier coefficients to compare with. On convergence the loop
        // leaves before reweighting, so the baseline and the iteration count are those of this
        // last solve.
        if (!oldCoef.empty() && relativeDifference(oldCoef, coef) < s.tol)
            break;
        // A copy is needed, since `coef` refers to the spline's own coefficients and the next
        // solve replaces them.
        oldCoef = coef;
        double amax = 0.0;
        for (double b : r.baseline)
            amax = std::max(amax, std::fabs(b));
        // Keeps a zero residual from dividing by zero, on a scale that follows the size of the
        // baseline: a largest value of 1000 gives eps = 1e-6, hence a divisor of 0.001 at zero
        // residual. A given eps is used as it is.
        const double eps = epsGiven ? *epsGiven : (amax * 1e-6) * (amax * 1e-6);
        for (std::size_t k = 0; k < n; ++k) {
            const double res = s.y[k] - r.baseline[k];
            // Dividing by the residual's size turns the squared loss into an absolute one. With
            // quantile 0.05 and eps negligible, a residual of 2 gets weight 0.025 and costs 0.025
            // * 4 = 0.1, while -2 gets 0.475 and costs 1.9. That imbalance pulls the curve down to
            // the low quantile.
            w[k] = (res > 0 ? quantile : 1 - quantile) / std::sqrt(res * res + eps);
        }
    }
    return r;
}

// Fits a mixture by expectation-maximisation: each sample's probability of being noise becomes its
// weight in the next spline solve, so samples explained as peaks lose their hold on the baseline.
FitResult mixture_model(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params, {"lam", "p", "num_knots", "spline_degree", "diff_order", "max_iter", "tol", "weights",
                           "symmetric", "num_bins", "x_data"});
    const double pv = p.getDouble("p", 1e-2);
    checkP(pv);
    const bool symmetric = p.getBool("symmetric", false);
    Setup s = setup(yIn, x, p, 1e5, 3, 50);
    const std::size_t n = s.y.size();
    // fit on y mapped onto [-1, 1], which keeps the residual distribution well scaled
    const auto [lo, hi] = std::minmax_element(s.y.begin(), s.y.end());
    const double y0 = *lo, y1 = *hi;
    // A constant signal has no range, and the mapping divides by it.
    if (!(y1 > y0))
        valueError("the data must not be constant");
    // Maps the minimum to -1 and the maximum to 1. For data from 10 to 30, scl = 0.1 and off = -2.
    const double scl = 2.0 / (y1 - y0), off = (y1 * -1.0 - y0 * 1.0) / (y1 - y0);
    Vec y(n);
    for (std::size_t i = 0; i < n; ++i)
        y[i] = off + scl * s.y[i];
    // a least squares fit and one asymmetric reweighting give the starting weights
    Vec w(n, 1.0);
    Vec baseline;
    // After the second pass `w` has been made from the second baseline. The first stop test
    // compares the posteriors with these two-valued weights.
    for (int k = 0; k < 2; ++k) {
        baseline = s.spline.solve(w, y);
        for (std::size_t i = 0; i < n; ++i)
            w[i] = y[i] > baseline[i] ? pv : 1 - pv;
    }
    Vec residual(n), post(n), posPdf(n), negPdf(n), total(n);
    for (std::size_t i = 0; i < n; ++i)
        residual[i] = y[i] - baseline[i];
    double sigma = 0.2 * stdDev(residual);
    double fNoise = 0.5;
    // The three fractions start with a sum of one: 0.5, 0.5, 0 by default, or 0.5, 0.25, 0.25 when
    // symmetric. In the default case fNeg stays 0, so no peak component covers negative residuals.
    double fPos = symmetric ? 0.25 : 1 - fNoise;
    double fNeg = 1 - fNoise - fPos;
    const double norm = 1.0 / std::sqrt(2.0 * M_PI);
    FitResult r;
    for (std::int64_t it = 0; it < s.maxIter + 1; ++it) {
        r.iterations = int(it + 1);
        // expectation: Gaussian noise around the baseline, uniform peaks above (and below)
        double amax = 0.0;
        for (double v : residual)
            amax = std::max(amax, std::fabs(v));
        // Width of each uniform component, reaching to the largest residual. The floor keeps the
        // densities finite when the fit passes through all samples.
        const double bound = std::max(amax, 1e-6);
        for (std::size_t i = 0; i < n; ++i) {
            const double q = residual[i] / sigma;
            const double noise = (fNoise * norm / sigma) * std::exp(-0.5 * q * q);
            posPdf[i] = residual[i] >= 0 ? fPos / bound : 0.0;
            negPdf[i] = residual[i] < 0 ? fNeg / bound : 0.0;
            total[i] = noise + posPdf[i] + negPdf[i];
            // The probability that the sample is noise. With sigma = 0.1, bound = 1 and both
            // fractions 0.5, a residual of 0 gives 1.995 / 2.495 = 0.8, while a residual of 0.5,
            // five sigma away, gives about 0.000015.
            post[i] = noise / total[i];
        }
        // Tested before the refit, so on convergence the baseline remains the one solved with the
        // previous weights, though this round is counted.
        if (relativeDifference(w, post) < s.tol)
            break;
        // maximisation: the noise width and the mixture fractions
        double postSum = 0.0, weighted = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            postSum += post[i];
            weighted += post[i] * residual[i] * residual[i];
        }
        // Uses the residuals of the baseline that produced these posteriors, so it has to come
        // before the refit below overwrites them.
        sigma = std::sqrt(weighted / postSum);
        fNoise = mean(post);
        if (symmetric) {
            double sp = 0.0, sn = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                sp += posPdf[i] / total[i];
                sn += negPdf[i] / total[i];
            }
            // The three shares of each sample add up to one, so these averages and fNoise do too,
            // without being normalised.
            fPos = sp / double(n);
            fNeg = sn / double(n);
        } else {
            fPos = 1 - fNoise;
        }
        w = post;
        baseline = s.spline.solve(w, y);
        for (std::size_t i = 0; i < n; ++i)
            residual[i] = y[i] - baseline[i];
    }
    // back onto the data's own scale
    const double bscl = (y1 - y0) / 2.0, boff = (y0 + y1) / 2.0;
    // Inverse of the mapping above: for data from 10 to 30, bscl = 10 and boff = 20, which takes
    // -1 back to 10 and 1 back to 30.
    r.baseline.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        r.baseline[i] = boff + bscl * baseline[i];
    return r;
}

FitResult corner_cutting(CSpan y, CSpan x, const Dict &params)
{
    ParamReader p(params, {"x_data", "max_iter"});
    checkFinite(y);
    const auto maxIter = p.getInt("max_iter", 100);
    const std::size_t n = y.size();
    FitResult r;
    // With fewer than three points there is no inner corner to cut, so the data is its own
    // baseline.
    if (n < 3) {
        r.baseline.assign(y.begin(), y.end());
        return r;
    }
    // Cut corners: every kept point above the line through its kept neighbours goes, round after
    // round. `survived` counts the rounds each point outlived; the area removed per cut point
    // (polyline area in x-y space) picks the round whose points anchor the curve.
    std::vector<std::int64_t> survived(n, 0);
    std::vector<std::size_t> kept(n), next;
    for (std::size_t i = 0; i < n; ++i)
        kept[i] = i;
    // Trapezoid area under the polyline through the given sample indices.
    auto area = [&](const std::vector<std::size_t> &idx) {
        double s = 0.0;
        for (std::size_t k = 0; k + 1 < idx.size(); ++k)
            s += (x[idx[k + 1]] - x[idx[k]]) * (y[idx[k + 1]] + y[idx[k]]) / 2.0;
        return s;
    };
    double oldArea = area(kept);
    std::vector<double> perPoint;
    for (std::int64_t it = 0; it < maxIter; ++it) {
        next.clear();
        next.push_back(kept.front());
        for (std::size_t k = 1; k + 1 < kept.size(); ++k) {
            // Neighbours come from the list as it stood at the start of the round, not from
            // `next`, so the outcome does not depend on the order in which points are tested.
            const std::size_t a = kept[k - 1], b = kept[k], c = kept[k + 1];
            const double line = y[a] + (x[b] - x[a]) * (y[c] - y[a]) / (x[c] - x[a]);
            // The strict comparison also cuts points lying exactly on the line. For y = 1, 5, 2 at
            // x = 0, 1, 2 the line is at 1.5 in the middle, so the 5 goes.
            if (y[b] < line)
                next.push_back(b);
        }
        // Both end points are kept in each round, so the polyline spans the full range of x and
        // the ends are among the anchors chosen later.
        next.push_back(kept.back());
        const std::size_t removed = kept.size() - next.size();
        // Ends the cutting once no corner is left, and also protects the division by `removed`
        // below. Such a round is not counted as an iteration.
        if (removed == 0)
            break;
        kept.swap(next);
        for (std::size_t i : kept)
            ++survived[i];
        const double newArea = area(kept);
        perPoint.push_back((oldArea - newArea) / double(removed));
        oldArea = newArea;
    }
    r.iterations = int(perPoint.size());
    std::int64_t round = 0;
    if (!perPoint.empty()) {
        const auto best = std::int64_t(std::max_element(perPoint.begin(), perPoint.end()) - perPoint.begin());
        // perPoint[0] belongs to the first round, and among equal maxima the earliest wins. If the
        // maximum is at index 3, the fourth round, then round = 2 and the anchors are the points
        // left after two rounds. A maximum at index 0 or 1, or no cut at all, makes every sample
        // an anchor.
        round = std::max<std::int64_t>(best - 1, 0);
    }
    std::vector<std::size_t> anchors;
    for (std::size_t i = 0; i < n; ++i)
        if (survived[i] >= round)
            anchors.push_back(i);
    r.baseline.resize(n);
    const std::size_t m = anchors.size();
    // Only the two ends are left, so there is no inner anchor to act as control value and the
    // baseline is the straight line between them.
    if (m < 3) {
        for (std::size_t i = 0; i < n; ++i)
            r.baseline[i] = y[0] + (y[n - 1] - y[0]) * (x[i] - x[0]) / (x[n - 1] - x[0]);
        return r;
    }
    // Quadratic Bezier pieces: piece k runs between two sample positions with anchor k + 1 as its
    // control value. The joints lie on the line between neighbouring anchors, at the sample nearest
    // to their midpoint; the pieces are parametrised linearly in x.
    std::vector<std::size_t> joint{0};
    std::vector<double> jointValue{y[0]};
    // Inner joints lie only between inner anchors, giving m - 1 joints for m - 2 pieces. With m =
    // 5 there are joints between anchors 1 and 2 and between 2 and 3, plus the two ends. With m =
    // 3 the loop does not run and one piece spans everything.
    for (std::size_t k = 1; k + 2 < m; ++k) {
        const std::size_t a = anchors[k], b = anchors[k + 1];
        const double mid = (x[a] + x[b]) / 2;
        std::size_t s = a;
        for (std::size_t i = a + 1; i <= b; ++i)
            if (std::fabs(x[i] - mid) < std::fabs(x[s] - mid))
                s = i;
        joint.push_back(s);
        // The line is evaluated at the chosen sample's x, not at the exact midpoint, so the joint
        // stays on the line even where the samples are unevenly spaced.
        jointValue.push_back(y[a] + (y[b] - y[a]) * (x[s] - x[a]) / (x[b] - x[a]));
    }
    joint.push_back(n - 1);
    jointValue.push_back(y[n - 1]);
    for (std::size_t k = 0; k + 2 < m; ++k) {
        const std::size_t s0 = joint[k], s1 = joint[k + 1];
        const double y0 = jointValue[k], y1 = jointValue[k + 1], yc = y[anchors[k + 1]];
        // Both ends are included, so a joint sample is written by two pieces. They agree there,
        // because t = 1 in the first and t = 0 in the second both give the same joint value.
        for (std::size_t i = s0; i <= s1; ++i) {
            // Two joints may fall on the same sample. The piece then has no width, and t = 1 gives
            // that sample the end value instead of dividing by zero.
            const double t = s1 > s0 ? (x[i] - x[s0]) / (x[s1] - x[s0]) : 1.0;
            // The curve is pulled towards the control value without reaching it in general: ends
            // of 4 and a control value of 0 give 2 at t = 0.5.
            r.baseline[i] = (1 - t) * (1 - t) * y0 + 2 * t * (1 - t) * yc + t * t * y1;
        }
    }
    return r;
}

}  // namespace tvn::baseline::spline
