/*
 * Fits a model to points by wrapping it as weighted residuals, (f - y) / sigma, and letting
 * levenbergMarquardt minimise their squares. Input is checked first, so the solver starts only on
 * matching sizes and finite x and y. The residual, row-wise and Jacobian closures handed to it all
 * refer to curveFit's own locals and apply the same weights. The solver's result then becomes
 * either an exception or the parameters with a scaled covariance.
 */
#include "fit/curvefit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/executor.h"
#include "fit/evalsplit.h"

namespace tvn::fit {

namespace {
// Points per piece of a parallel evaluation of long data; shorter data is split as its first
// evaluation's time says it pays (EvalSplit).
constexpr std::size_t kGrain = 4096, kParallelFrom = 1 << 15;
}  // namespace

CurveFitResult curveFit(const CurveFunction &f, std::span<const double> x, std::span<const double> y, Vec p0,
                        const CurveFitOptions &options)
{
    const std::size_t m = y.size(), n = p0.size();
    if (m == 0)
        throw ValueError("`ydata` must not be empty!");
    if (x.size() != m)
        throw ValueError("x has " + std::to_string(x.size()) + " values, y " + std::to_string(m));
    for (std::size_t i = 0; i < m; ++i)
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            throw ValueError("array must not contain infs or NaNs");
    if (!options.sigma.empty() && options.sigma.size() != m)
        throw ValueError("`sigma` has incorrect shape.");
    if (n == 0)
        throw ValueError("no start values given");
    // As many parameters as points is still accepted; the covariance step below deals with that
    // case.
    if (n > m)
        throw ValueError("The number of func parameters=" + std::to_string(n) +
                         " must not exceed the number of data points=" + std::to_string(m));
    // Holds 1/sigma per point. It stays empty without sigma, which the closures below read as
    // "unweighted".
    Vec transform;
    if (!options.sigma.empty()) {
        transform.resize(m);
        for (std::size_t i = 0; i < m; ++i)
            transform[i] = 1.0 / options.sigma[i];
    }

    // Residuals and Jacobian cost different amounts, so each has its own split and its own timing.
    // From 32768 points on, pieces are 4096 rows from the start; shorter data is cut into pieces
    // of at least 128 rows on at most two threads.
    EvalSplit split(m, kParallelFrom, kGrain, 128, EvalSplit::kWholeFunctionThreads),
        jacSplit(m, kParallelFrom, kGrain, 128, EvalSplit::kWholeFunctionThreads);
    const ResidualFn residuals = [&](std::span<const double> p, std::span<double> out) {
        if (tvn::cancelRequested())
            throw JobCancelled();
        // after the first, each evaluation is timed: a busy pool sends them back to this thread
        const bool timed = split.timed();
        const EvalSplit::Clock::time_point start = EvalSplit::Clock::now();
        split.run([&](std::size_t begin, std::size_t end) {
            f(x.subspan(begin, end - begin), p, out.subspan(begin, end - begin));
            for (std::size_t i = begin; i < end; ++i) {
                out[i] -= y[i];
                if (!transform.empty())
                    out[i] *= transform[i];
            }
        });
        // `timed` was read before run, because run sets it during the first evaluation, which it
        // measures itself. That one is therefore not reported here.
        if (timed)
            split.observed(EvalSplit::Clock::now() - start);
    };
    // without the caller's Jacobian, the residuals by rows make all difference columns in one pass
    LmRows rows;
    if (!options.jac) {
        rows.columnsOnly = true;
        rows.residuals = [&](std::span<const double> p) -> Rows {
            if (tvn::cancelRequested())
                throw JobCancelled();
            // p is only a view, so the returned function keeps its own copy in q. Here `out`
            // starts at row `begin`, unlike the whole-length buffer of `residuals`, hence the
            // offset on y and transform only.
            return [&, q = Vec(p.begin(), p.end())](std::size_t begin, std::size_t end, std::span<double> out) {
                const std::size_t len = end - begin;
                f(x.subspan(begin, len), q, out.first(len));
                for (std::size_t i = 0; i < len; ++i) {
                    out[i] -= y[begin + i];
                    if (!transform.empty())
                        out[i] *= transform[begin + i];
                }
            };
        };
    }
    JacobianFn jacobian;
    if (options.jac)
        jacobian = [&](std::span<const double> p, std::span<double> jac) {
            if (tvn::cancelRequested())
                throw JobCancelled();
            // The caller's derivative fills a block whose columns are len apart, while the full
            // matrix has them m apart. With m = 1000 and the piece 500 to 1000, block[500 + 3] (k
            // = 1, i = 3) goes to jac[1503].
            jacSplit.run([&](std::size_t begin, std::size_t end) {
                const std::size_t len = end - begin;
                Vec block(len * n);
                options.jac(x.subspan(begin, len), p, block);
                for (std::size_t k = 0; k < n; ++k)
                    for (std::size_t i = 0; i < len; ++i)
                        jac[k * m + begin + i] =
                            transform.empty() ? block[k * len + i] : transform[begin + i] * block[k * len + i];
            });
        };

    LmResult lm = levenbergMarquardt(residuals, m, std::move(p0), options.settings, jacobian, rows);
    CurveFitResult out;
    out.ier = lm.info;
    out.nfev = lm.nfev;
    out.message = lmMessage(lm.info, options.settings, n, bool(options.jac));
    // Tested before convergence, so non-finite residuals get their own message whatever the solver
    // reported.
    for (double r : lm.fvec)
        if (!std::isfinite(r))
            throw RuntimeError("Optimal parameters not found: the residuals are not finite.");
    if (!lm.converged())
        throw RuntimeError("Optimal parameters not found: " + out.message);
    out.pcov = unscaledCovariance(lm);
    out.covarianceEstimated = !out.pcov.empty();
    double cost = 0;
    for (double r : lm.fvec)
        cost += r * r;
    if (!out.covarianceEstimated) {
        out.pcov.assign(n * n, std::numeric_limits<double>::infinity());
    } else if (!options.absoluteSigma) {
        // Scales by the residual variance over m - n degrees of freedom: 10 points, 2 parameters
        // and a cost of 4 give a factor of 0.5. With m equal to n there is nothing to divide by,
        // so the covariance counts as not estimated.
        if (m > n) {
            const double s2 = cost / double(m - n);
            for (double &c : out.pcov)
                c *= s2;
        } else {
            out.pcov.assign(n * n, std::numeric_limits<double>::infinity());
            out.covarianceEstimated = false;
        }
    }
    out.popt = std::move(lm.x);
    out.fvec = std::move(lm.fvec);
    return out;
}

}  // namespace tvn::fit
