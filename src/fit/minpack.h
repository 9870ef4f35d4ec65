#pragma once
// Levenberg-Marquardt least squares with MINPACK's steps: the Jacobian by forward differences
// (lmdif) or from the caller (lmder), a pivoted QR of it, the trust-region step by the
// Levenberg-Marquardt parameter, MINPACK's step control, stopping rules and default tolerances.
// Fits therefore take the same path as the general-purpose fits users compare against.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/memory.h"
#include "fit/recycled.h"

namespace tvn::fit {

using tvn::UnsetAllocator;

using Vec = std::vector<double>;

// Long buffers a fit writes whole before it reads them (residuals, model curves, copies of the
// data): growing one leaves its new values unset, so a million points cost no pass of zeros, and
// the longest are taken again by the next fit (fit/recycled.h). resize() and Buffer(n) give unset
// values; assign(n, 0.0) sets them.
using Buffer = std::vector<double, RecycledAllocator<double>>;

// MINPACK's update of the step bound `delta` and the Levenberg-Marquardt parameter `par` after a
// trial step, from the ratio of the actual to the predicted reduction. Shared by every solver
// that follows MINPACK's steps, so they take the same path.
inline void updateStepBound(double ratio, double actred, double dirder, double fnorm, double fnorm1, double pnorm,
                            double &delta, double &par)
{
    if (ratio <= 0.25) {
        double temp = actred >= 0 ? 0.5 : 0.5 * dirder / (dirder + 0.5 * actred);
        if (0.1 * fnorm1 >= fnorm || temp < 0.1)
            temp = 0.1;
        delta = temp * std::min(delta, pnorm / 0.1);
        par /= temp;
    } else if (par == 0 || ratio >= 0.75) {
        delta = pnorm / 0.5;
        par *= 0.5;
    }
}

// Writes the m residuals for the parameters x into `out`.
using ResidualFn = std::function<void(std::span<const double> x, std::span<double> out)>;
// Writes the m x n Jacobian d out_i / d x_j column-major (jac[i + j * m]).
using JacobianFn = std::function<void(std::span<const double> x, std::span<double> jac)>;

// Rows [begin, end) of the residuals (or of the Jacobian, column-major with end - begin rows) at
// one point. Called from several threads at once, each with its own rows.
using Rows = std::function<void(std::size_t begin, std::size_t end, std::span<double> out)>;
// The evaluator of rows at the parameters x; made on the solver's thread.
using RowsAt = std::function<Rows(std::span<const double> x)>;
// Rows [begin, end) of the residuals into `out` and of the Jacobian into `jac` in one call, for
// models whose value and derivative share their work.
using RowsBoth = std::function<void(std::size_t begin, std::size_t end, std::span<double> out, std::span<double> jac)>;
using RowsBothAt = std::function<RowsBoth(std::span<const double> x)>;

// Residuals and Jacobian by rows. Long problems then evaluate, difference and factor the
// Jacobian block by block in one parallel pass, and never hold it whole.
struct LmRows {
    RowsAt residuals;
    RowsAt jacobian;  // empty: forward differences of the residuals' rows
    RowsBothAt both;  // optional with `jacobian`: both at once, the same values as the two apart
    // By rows at any length, not only for long problems: short ones are then factored from the
    // Gram matrix too (fewer passes; roundings differ from the whole-Jacobian path).
    bool anyLength = false;
    // The rows only make the forward differences' columns, all of them in one pass: the Jacobian is
    // held whole and factored as without rows, so the fit is the one the whole functions give.
    bool columnsOnly = false;
    explicit operator bool() const { return bool(residuals); }
};

struct LmSettings {
    double ftol = 1.49012e-8;  // relative reduction of the sum of squares
    double xtol = 1.49012e-8;  // relative change of the parameters
    double gtol = 0.0;         // cosine between residuals and Jacobian columns
    int maxfev = 0;            // 0: 200 * (n + 1) with differences, 100 * (n + 1) with a Jacobian
    double epsfcn = 0.0;       // relative error of the residuals; the difference step is sqrt of it
                               // (0: machine epsilon)
    double factor = 100.0;     // first step bound, relative to the scaled start
};

struct LmResult {
    Vec x;
    Buffer fvec;   // residuals at x
    int nfev = 0;  // residual evaluations (with differences: the Jacobian's included)
    int njev = 0;  // Jacobian evaluations of a caller's Jacobian
    // 1-4: converged (sum of squares, parameters, both, orthogonality); 5: too many evaluations;
    // 6-8: tolerances too small for the data; 0: improper input (fewer residuals than parameters,
    // negative tolerances, or non-finite residuals at the start).
    int info = 0;
    // The last Jacobian's pivoted QR: R (n x n upper triangle, column-major) and the column order
    // (column j of R belongs to parameter ipvt[j]).
    Vec r;
    std::vector<std::size_t> ipvt;
    bool converged() const { return info >= 1 && info <= 4; }
};

// Minimises the sum of squares of the m residuals from `start`; with `jacobian` set, uses it in
// place of forward differences. A throwing residual or Jacobian ends the fit with that exception.
LmResult levenbergMarquardt(const ResidualFn &residuals, std::size_t m, Vec start, const LmSettings &settings = {},
                            const JacobianFn &jacobian = {});
// The same fit with the residuals (and the Jacobian, if `jacobian` is set) also given by rows,
// used where the problem is long. The row forms must give the same values as the whole ones.
LmResult levenbergMarquardt(const ResidualFn &residuals, std::size_t m, Vec start, const LmSettings &settings,
                            const JacobianFn &jacobian, const LmRows &rows);

// (J'J)^-1 from the last Jacobian's QR, row-major n x n in parameter order; empty when R is
// singular (an exactly zero diagonal element). Only meaningful after a converged fit.
Vec unscaledCovariance(const LmResult &fit);

// The solver's own description of an `info` code, with the tolerances and the evaluation limit of
// the run (whose default depends on whether the caller gave a Jacobian).
std::string lmMessage(int info, const LmSettings &settings, std::size_t n, bool withJacobian = false);

}  // namespace tvn::fit
