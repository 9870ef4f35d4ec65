#pragma once
// Unweighted nonlinear least squares of a few parameters, solved by the fit layer's
// Levenberg-Marquardt (a forward-difference Jacobian, a pivoted QR of it, the trust-region step by
// the Levenberg-Marquardt parameter, MINPACK's step control, stopping rules and default
// tolerances), so that fits stop where a general-purpose curve fit stops.
#include <functional>
#include <span>

#include "baseline/solvers.h"
#include "fit/minpack.h"

namespace tvn::baseline {

// Writes the m residuals for the parameters into `out`.
using ResidualFn = std::function<void(CSpan params, std::span<double> out)>;

struct LeastSquaresSettings {
    double ftol = 1.49012e-8;  // relative reduction of the sum of squares
    double xtol = 1.49012e-8;  // relative change of the parameters
    double gtol = 0.0;         // cosine between residuals and Jacobian columns
    int maxEvaluations = 0;    // 0: 200 * (parameters + 1)
    double factor = 100.0;     // first step bound, relative to the scaled start
};

struct LeastSquaresFit {
    Vec params;
    fit::Buffer residuals;
    int evaluations = 0;
    // 1-4: converged (sum of squares, parameters, both, orthogonality); 5: too many evaluations;
    // 6-8: tolerances too small for the data; 0: fewer residuals than parameters.
    int status = 0;
    bool converged() const { return status >= 1 && status <= 4; }
};

// Minimises the sum of squares of the m residuals, starting from `start`.
LeastSquaresFit levenbergMarquardt(const ResidualFn &residuals, std::size_t m, Vec start,
                                   const LeastSquaresSettings &settings = {});

}  // namespace tvn::baseline
