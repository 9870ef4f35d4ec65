#pragma once
// Unbounded curve fits by Levenberg-Marquardt with the conventions of the common curve_fit entry:
// start values p0, optional per-point sigma (residuals divided by it), the covariance scaled by
// the residual variance unless sigma is absolute, and an error when the fit does not converge.
#include <functional>
#include <span>
#include <string>

#include "base/errors.h"
#include "fit/minpack.h"

namespace tvn::fit {

// out[i] = f(x[i]; p).
using CurveFunction = std::function<void(std::span<const double> x, std::span<const double> p, std::span<double> out)>;
// jac[i + k * x.size()] = d f(x[i]; p) / d p[k].
using CurveDerivative =
    std::function<void(std::span<const double> x, std::span<const double> p, std::span<double> jac)>;

struct CurveFitOptions {
    Vec sigma;  // empty or one per point
    bool absoluteSigma = false;
    CurveDerivative jac;  // empty: forward differences
    LmSettings settings;
};

struct CurveFitResult {
    Vec popt;
    Vec pcov;  // row-major n x n; every entry infinite when it cannot be estimated
    bool covarianceEstimated = false;
    int nfev = 0;
    int ier = 0;
    std::string message;
    Buffer fvec;  // weighted residuals f - y at popt
};

// ValueError for empty or mismatched data, non-finite x or y, more parameters than points;
// RuntimeError("Optimal parameters not found: ...") when the fit does not converge.
CurveFitResult curveFit(const CurveFunction &f, std::span<const double> x, std::span<const double> y, Vec p0,
                        const CurveFitOptions &options = {});

// The error of a fit that did not converge.
class RuntimeError : public tvn::Error {
public:
    using Error::Error;
};

}  // namespace tvn::fit
