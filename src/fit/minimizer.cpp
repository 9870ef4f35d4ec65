/*
 * Runs a least-squares fit of named parameters on the Levenberg-Marquardt solver. leastsq works on
 * its own copy of the parameters, gathers the varied ones into a vector of internal values and
 * hands the solver callbacks into Problem. Problem writes a trial vector back into that copy,
 * recomputes constraints and calls the caller's objective or Jacobian. Since the copy is shared,
 * values must be set before an evaluator is requested, and set again from the solver's result
 * afterwards. Statistics come next, then the covariance, which needs the reduced chi-square, and
 * lastly the errors drawn from it.
 */
#include "fit/minimizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/arraysum.h"
#include "base/executor.h"
#include "fit/vecmath.h"

namespace tvn::fit {

namespace {

// col *= s over n rows; the column apart from everything else, so the loop runs in vectors (it
// runs on every point of a bounded parameter's column in every evaluation).
TVN_FIT_WIDE void scaleColumn(double *__restrict col, std::size_t n, double s)
{
    for (std::size_t i = 0; i < n; ++i)
        col[i] *= s;
}

// The residual seen by the solver: internal values to parameters, the caller's objective, the
// NaN policy, the evaluation count and the job's cancel.
struct Problem {
    const Objective &objective;
    const ObjectiveJacobian &jacobian;
    // Refers to leastsq's own copy, which changes at each evaluation, so it must not be moved from
    // while the solver still runs.
    Parameters &params;
    const std::vector<std::size_t> &vars;
    // Residual count before any are left out; the caller's functions work at this length even when
    // the solver sees fewer.
    std::size_t full;
    NanPolicy policy;
    // Indexed by position among all parameters, not by position in vars.
    std::vector<char> idle;  // constrained parameters left alone until the end
    std::vector<char> keep;  // Omit: the points kept, fixed by the first evaluation
    std::size_t kept = 0;
    Vec buffer;
    Vec jacBuffer;

    void setValues(std::span<const double> internal)
    {
        for (std::size_t k = 0; k < vars.size(); ++k) {
            Parameter &p = params.at(vars[k]);
            p.value = p.fromInternal(internal[k]);
        }
        // Constraints are computed after the whole loop because a formula may read several varied
        // parameters.
        params.updateConstraints(idle);
    }

    // Evaluates into `out` (of the solver's length).
    void residual(std::span<const double> internal, std::span<double> out)
    {
        // Polled once per evaluation; the exception leaves through the solver and ends the fit
        // without a result.
        if (tvn::cancelRequested())
            throw JobCancelled();
        setValues(internal);
        if (policy != NanPolicy::Omit) {
            objective(params, out);
            if (policy == NanPolicy::Raise && !allFinite(out))
                nonFiniteResiduals();
            return;
        }
        buffer.resize(full);
        objective(params, buffer);
        std::size_t j = 0;
        for (std::size_t i = 0; i < full; ++i) {
            const bool finite = std::isfinite(buffer[i]);
            // Tested in both directions, so a point that turns finite is refused as well. Testing
            // before the write also keeps j below the kept count, the length of `out`.
            if (finite != bool(keep[i]))
                throw ValueError("The points with non-finite residuals changed during the fit");
            if (finite)
                out[j++] = buffer[i];
        }
    }

    Rows residualRows(const RowObjective &rows, std::span<const double> internal)
    {
        if (tvn::cancelRequested())
            throw JobCancelled();
        setValues(internal);
        Rows at = rows.residuals(params);
        // The scan is skipped when the rows do it themselves. Otherwise the evaluator is wrapped,
        // and the wrapper holds no reference to this Problem.
        if (policy != NanPolicy::Raise || rows.checksFinite)
            return at;
        return [at = std::move(at)](std::size_t begin, std::size_t end, std::span<double> out) {
            at(begin, end, out);
            if (!allFinite(out.first(end - begin)))
                nonFiniteResiduals();
        };
    }

    // Sets the parameters for a Jacobian pass and gives the chain rule's factor of each bounded
    // parameter's column (the others need none).
    std::vector<std::pair<std::size_t, double>> enterRows(std::span<const double> internal)
    {
        if (tvn::cancelRequested())
            throw JobCancelled();
        setValues(internal);
        std::vector<std::pair<std::size_t, double>> g;
        // A factor of exactly 1 is dropped, so such a column costs no extra pass.
        for (std::size_t k = 0; k < vars.size(); ++k)
            if (const double s = params.at(vars[k]).scaleGradient(internal[k]); s != 1.0)
                g.emplace_back(k, s);
        return g;
    }

    Rows jacobianRows(const RowObjective &rows, std::span<const double> internal)
    {
        // Must come before the evaluator is requested, which reads the parameter values just set.
        auto g = enterRows(internal);
        Rows at = rows.jacobian(params);
        if (g.empty())
            return at;
        return [at = std::move(at), g = std::move(g)](std::size_t begin, std::size_t end, std::span<double> out) {
            at(begin, end, out);
            const std::size_t len = end - begin;
            // Columns are packed by the length of this piece: for rows 100 to 150, column 2 starts
            // at cell 100 of `out`, whatever the full row count.
            for (const auto &[k, s] : g)
                scaleColumn(out.data() + k * len, len, s);
        };
    }

    RowsBoth bothRows(const RowObjective &rows, std::span<const double> internal)
    {
        // Joins the work of residualRows and jacobianRows: one call fills both outputs, then the
        // residuals are checked and the bounded columns scaled. The check is decided here and
        // stored, since the evaluator does not keep the policy.
        auto g = enterRows(internal);
        return [at = rows.both(params), g = std::move(g), raise = policy == NanPolicy::Raise && !rows.checksFinite](
                   std::size_t begin, std::size_t end, std::span<double> out, std::span<double> jac) {
            at(begin, end, out, jac);
            const std::size_t len = end - begin;
            if (raise && !allFinite(out.first(len)))
                nonFiniteResiduals();
            for (const auto &[k, s] : g)
                scaleColumn(jac.data() + k * len, len, s);
        };
    }

    // Gives the whole Jacobian with respect to internal values. The caller's derivatives are by
    // parameter value, so each column is multiplied by the parameter's scale factor.
    void jacobianAt(std::span<const double> internal, std::span<double> jac)
    {
        if (tvn::cancelRequested())
            throw JobCancelled();
        setValues(internal);
        const std::size_t n = vars.size();
        const std::size_t m = policy == NanPolicy::Omit ? kept : full;
        std::span<double> target = jac;
        // The caller writes all `full` rows, more than `jac` holds once points are left out, so
        // they go to a buffer first.
        if (policy == NanPolicy::Omit) {
            jacBuffer.resize(full * n);
            target = jacBuffer;
        }
        jacobian(params, target);
        for (std::size_t k = 0; k < n; ++k) {
            const double g = params.at(vars[k]).scaleGradient(internal[k]);
            double *src = target.data() + k * full;
            // With 5 points of which 4 are kept, column 1 is read from cell 5 and written from
            // cell 4. Without Omit both pointers are the same cells and only the scaling remains.
            double *dst = jac.data() + k * m;
            if (policy == NanPolicy::Omit) {
                std::size_t j = 0;
                for (std::size_t i = 0; i < full; ++i)
                    if (keep[i])
                        dst[j++] = src[i] * g;
            } else if (g != 1.0) {
                for (std::size_t i = 0; i < m; ++i)
                    dst[i] *= g;
            }
        }
    }
};

// The standard error of a constrained parameter: its gradient over the varied parameters by
// central differences, through the covariance.
std::optional<double> constrainedError(Parameters &params, const std::vector<std::size_t> &vars, std::size_t which,
                                       const Vec &covar)
{
    const std::size_t n = vars.size();
    // a formula names only earlier parameters: the ones after `which` cannot move it
    std::vector<char> after(params.size(), 0);
    // With five parameters and `which` = 2 the flags become 0, 0, 0, 1, 1.
    std::fill(after.begin() + std::ptrdiff_t(which) + 1, after.end(), 1);
    Vec g(n);
    for (std::size_t k = 0; k < n; ++k) {
        Parameter &p = params.at(vars[k]);
        const double v = p.value;
        // The step is relative, with a floor for values near zero: v = 2 gives 1.2111e-5 and v = 0
        // gives 6.0555e-9, never a zero divisor.
        const double h = 6.0555e-6 * std::max(std::fabs(v), 1e-3);  // cube root of the epsilon
        p.value = v + h;
        params.updateConstraints(after);
        const double up = params.at(which).value;
        p.value = v - h;
        params.updateConstraints(after);
        const double down = params.at(which).value;
        p.value = v;
        g[k] = (up - down) / (2 * h);
    }
    // The last step left constrained parameters at their shifted values; all are recomputed from
    // the restored ones.
    params.updateConstraints();
    double s = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            s += g[i] * covar[i * n + j] * g[j];
    // Written as a negation so that NaN, like a negative variance from rounding, yields no error
    // estimate.
    if (!(s >= 0))
        return std::nullopt;
    return std::sqrt(s);
}

}  // namespace

TVN_FIT_WIDE bool allFinite(std::span<const double> v)
{
    // There is no early exit, so the loop can run in vectors. An infinity exceeds the largest
    // double and is caught by the same test; an empty span counts as finite.
    constexpr double big = std::numeric_limits<double>::max();
    std::uint64_t bad = 0;  // an integer OR, free to reorder (NaN fails the comparison)
    for (const double x : v)
        bad |= !(std::fabs(x) <= big);
    return bad == 0;
}

void nonFiniteResiduals()
{
    throw ValueError("The residuals contain NaN or infinite values: set bounds on the parameters, or leave the points "
                     "out");
}

void computeStatistics(MinimizerResult &r, std::optional<double> sumOfSquares)
{
    // (residual ** 2).sum() as the reference sums it
    const double chisqr = sumOfSquares ? *sumOfSquares : arraySum(r.residual, [](double v) { return v * v; });
    r.ndata = r.residual.size();
    // Signed, because there may be more varied parameters than residuals: 2 residuals and 3
    // parameters give -1, and the divisor below is then held at 1.
    r.nfree = std::ptrdiff_t(r.ndata) - std::ptrdiff_t(r.nvarys);
    r.redchi = chisqr / double(std::max<std::ptrdiff_t>(1, r.nfree));
    // The floor keeps the logarithm below finite for a perfect fit: 100 zero residuals give
    // 1e-248. The reduced chi-square above uses the sum without the floor.
    r.chisqr = std::max(chisqr, 1e-250 * double(r.ndata));
    const double nd = double(r.ndata);
    const double neg2LogLikelihood = nd * std::log(r.chisqr / nd);
    r.aic = neg2LogLikelihood + 2.0 * double(r.nvarys);
    r.bic = neg2LogLikelihood + std::log(nd) * double(r.nvarys);
}

MinimizerResult leastsq(const Objective &objective, std::size_t m, Parameters params,
                        const LeastSquaresOptions &options, const ObjectiveJacobian &jacobian)
{
    return leastsq(objective, m, std::move(params), options, jacobian, RowObjective{});
}

MinimizerResult leastsq(const Objective &objective, std::size_t m, Parameters params,
                        const LeastSquaresOptions &options, const ObjectiveJacobian &jacobian,
                        const RowObjective &rowObjective)
{
    MinimizerResult result;
    std::vector<std::size_t> vars;
    Vec start;
    for (std::size_t i = 0; i < params.size(); ++i) {
        Parameter &p = params.at(i);
        // The parameters passed in may carry estimates from an earlier fit, which must not survive
        // if this one gives none.
        p.stderror.reset();
        p.correl.clear();
        if (p.constrained()) {
            p.vary = false;
            if (!p.constraint)
                throw ValueError("parameter '" + p.name + "' has the constraint '" + p.expr + "' but no evaluator");
        }
        if (p.vary) {
            if (p.min == p.max)
                throw ValueError("Parameter '" + p.name + "' has min == max");
            // Clamped before the conversion, so the internal start value and the recorded initial
            // value both describe a point within the bounds.
            p.value = p.clamped();
            vars.push_back(i);
            start.push_back(p.toInternal());
            result.varNames.push_back(p.name);
            result.initVals.push_back(p.value);
        }
        p.initValue = p.value;
    }
    params.updateConstraints();
    const std::size_t n = vars.size();
    result.nvarys = n;
    const int maxNfev = options.maxNfev > 0 ? options.maxNfev : int(2000 * (n + 1));

    std::vector<char> idle(params.size(), 0);
    for (const std::string &name : options.idleConstraints)
        if (const std::optional<std::size_t> at = params.indexOf(name))
            idle[*at] = 1;
    Problem problem{objective, jacobian, params, vars, m, options.nanPolicy, std::move(idle), {}, m, {}, {}};
    std::size_t solverM = m;
    if (options.nanPolicy == NanPolicy::Omit) {
        // the first evaluation fixes the points that take part
        problem.setValues(start);
        problem.buffer.resize(m);
        // This evaluation is not part of the reported count, which comes from the solver.
        objective(params, problem.buffer);
        problem.keep.resize(m);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m; ++i)
            kept += (problem.keep[i] = std::isfinite(problem.buffer[i]) ? 1 : 0);
        // With 100 points of which 3 are not finite, the solver works on 97 residuals while
        // problem.full stays 100.
        problem.kept = solverM = kept;
    }

    LmSettings settings;
    settings.ftol = options.ftol;
    settings.xtol = options.xtol;
    settings.gtol = options.gtol;
    settings.epsfcn = options.epsfcn;
    settings.factor = options.factor;
    // The evaluation limit counts as the reference counts: one fewer than the solver's.
    settings.maxfev = maxNfev + 1;
    const ResidualFn residual = [&problem](std::span<const double> x, std::span<double> out) {
        problem.residual(x, out);
    };
    JacobianFn jac;
    if (jacobian)
        jac = [&problem](std::span<const double> x, std::span<double> out) { problem.jacobianAt(x, out); };

    LmResult lm;
    // The solver would return without evaluating here, so the residuals at the start are computed
    // once for the statistics. Code 0 then selects the invalid-input message.
    if (n == 0 || solverM < n) {
        lm.x = start;
        lm.info = 0;
        lm.fvec.assign(solverM, 0.0);
        problem.residual(start, lm.fvec);
        lm.nfev = 1;
    } else {
        LmRows rows;
        // Rows are offered only if they cover all the solver needs: when a whole Jacobian is given
        // without one by rows, the fit stays with whole evaluations.
        if (rowObjective.residuals && options.nanPolicy != NanPolicy::Omit && (!jacobian || rowObjective.jacobian)) {
            rows.residuals = [&](std::span<const double> x) { return problem.residualRows(rowObjective, x); };
            rows.anyLength = rowObjective.anyLength;
            if (jacobian)
                rows.jacobian = [&](std::span<const double> x) { return problem.jacobianRows(rowObjective, x); };
            if (jacobian && rowObjective.jacobian && rowObjective.both)
                rows.both = [&](std::span<const double> x) { return problem.bothRows(rowObjective, x); };
        }
        lm = levenbergMarquardt(residual, solverM, start, settings, jac, rows);
    }
    // The last evaluation may have been a rejected trial or a difference step, so the parameters
    // are set again from the solution.
    problem.setValues(lm.x);
    // Called without flags, this also computes the idle constraints skipped so far.
    params.updateConstraints();
    result.residual = std::move(lm.fvec);
    // The solver may pass the limit before it stops: with a limit of 100 it is allowed 101, and
    // 100 is reported.
    result.nfev = std::min(lm.nfev, maxNfev);
    result.ier = lm.info;
    result.aborted = lm.info == 5;
    result.success = lm.converged();
    result.lmdifMessage = lmMessage(lm.info, settings, n);
    computeStatistics(result, rowObjective.sumOfSquares
                                  ? std::optional<double>(rowObjective.sumOfSquares(result.residual))
                                  : std::nullopt);
    // a finite sum of squares has finite terms; only an infinite one may come from finite residuals
    if (!std::isfinite(result.chisqr) && !allFinite(result.residual)) {
        result.success = false;
        result.message = "Fit failed: the residuals are not finite.";
    } else if (result.aborted) {
        result.ier = -1;
        result.message = "Fit aborted: number of function evaluations > " + std::to_string(maxNfev) + ".";
    } else if (lm.info >= 1 && lm.info <= 3) {
        result.message = "Fit succeeded.";
    } else if (lm.info == 0) {
        result.message = "Invalid Input Parameters. I.e. more variables than data points given, tolerance < 0.0, or "
                         "no data provided.";
    } else if (lm.info == 4) {
        result.message = "One or more variable did not affect the fit.";
    } else {
        result.message = "Tolerance seems to be too small.";
    }

    Vec cov = result.success ? unscaledCovariance(lm) : Vec{};
    result.errorbars = !cov.empty();
    if (result.errorbars) {
        // The solver's covariance is in internal values; entry (i, j) takes the scale factors of
        // both parameters.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                cov[i * n + j] *= params.at(vars[i]).scaleGradient(lm.x[i]) * params.at(vars[j]).scaleGradient(lm.x[j]);
        if (options.scaleCovar)
            for (double &c : cov)
                c *= result.redchi;
        // Parameters that did not vary keep this zero; varied and constrained ones are overwritten
        // below.
        for (Parameter &p : params)
            p.stderror = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            Parameter &p = params.at(vars[i]);
            const double s = std::sqrt(cov[i * n + i]);
            p.stderror = s;
            // One zero or NaN error is enough to clear the flag for the whole fit.
            result.errorbars = result.errorbars && s > 0.0;
            for (std::size_t j = 0; j < n; ++j)
                if (j != i)
                    p.correl.emplace_back(params.at(vars[j]).name, cov[i * n + j] / (s * std::sqrt(cov[j * n + j])));
        }
        // Runs after the scaling, and before the covariance is moved into the result, because
        // constrainedError reads the final matrix.
        for (std::size_t i = 0; i < params.size(); ++i)
            if (params.at(i).constrained())
                params.at(i).stderror = constrainedError(params, vars, i, cov);
        result.covar = std::move(cov);
    } else {
        result.message += " Could not estimate error-bars.";
    }
    // Moved last: Problem and the steps above refer to this object.
    result.params = std::move(params);
    return result;
}

}  // namespace tvn::fit
