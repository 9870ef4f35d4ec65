#pragma once
// Least-squares minimisation over named parameters: bounded parameters through their transforms,
// MINPACK's Levenberg-Marquardt, then the covariance in the parameters' own space (scaled by the
// reduced chi-square unless told otherwise), standard errors, correlations, the errors of
// constrained parameters, and the goodness-of-fit statistics.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/errors.h"
#include "fit/minpack.h"
#include "fit/parameters.h"

namespace tvn::fit {

// What non-finite residuals do: an error, passed to the solver as they are, or left out (the
// points left out must stay the same through the fit).
enum class NanPolicy { Raise, Propagate, Omit };

// Writes the residuals for the current values of `params` into `out` (its length fixed per fit).
using Objective = std::function<void(const Parameters &params, std::span<double> out)>;
// Writes d out_i / d value_k column-major, k over the varied parameters in their order.
using ObjectiveJacobian = std::function<void(const Parameters &params, std::span<double> jac)>;

// The objective by rows: for the current values of `params`, an evaluator of rows [begin, end) of
// the residuals (or of the Jacobian over the varied parameters, column-major with end - begin
// rows) that holds what it needs and may run on several threads at once.
using ObjectiveRows = std::function<Rows(const Parameters &params)>;
struct RowObjective {
    ObjectiveRows residuals;
    ObjectiveRows jacobian;  // empty: differences
    // optional with `jacobian`: residual and Jacobian rows in one call (the same values)
    std::function<RowsBoth(const Parameters &params)> both;
    bool anyLength = false;  // by rows for short problems too (see LmRows)
    // The rows throw nonFiniteResiduals() themselves under NanPolicy::Raise (saves a second scan).
    bool checksFinite = false;
    // The final residuals' sum of squares, summed as arraySum sums them, by a caller that sums
    // statistics of its own in the same pass; empty: leastsq sums them.
    std::function<double(std::span<const double> residual)> sumOfSquares;
};

// The error of non-finite residuals under NanPolicy::Raise.
[[noreturn]] void nonFiniteResiduals();

struct LeastSquaresOptions {
    double ftol = 1.49012e-8;
    double xtol = 1.49012e-8;
    double gtol = 0.0;
    int maxNfev = 0;  // evaluations before the fit is aborted; 0: 2000 * (varied + 1)
    double epsfcn = 0.0;
    double factor = 100.0;
    bool scaleCovar = true;  // scale the covariance by the reduced chi-square
    NanPolicy nanPolicy = NanPolicy::Raise;
    // Constrained parameters nothing reads while fitting (derived values shown with the result):
    // computed from the best values at the end, not at every evaluation.
    std::vector<std::string> idleConstraints;
};

struct MinimizerResult {
    Parameters params;  // best values with stderror/correl filled where estimated
    std::vector<std::string> varNames;
    Vec initVals;  // start values of the varied parameters
    Vec covar;     // row-major nvarys x nvarys; empty without error bars
    Buffer residual;
    int nfev = 0;  // residual evaluations, counted as the reference fits count them
    int ier = 0;   // the solver's code; -1 when aborted
    bool success = false;
    bool aborted = false;
    bool errorbars = false;
    std::string message;       // "Fit succeeded." and its siblings
    std::string lmdifMessage;  // the solver's own text
    std::size_t ndata = 0;
    std::size_t nvarys = 0;
    std::ptrdiff_t nfree = 0;
    double chisqr = 0, redchi = 0, aic = 0, bic = 0;
};

// Minimises the sum of squares of `m` residuals over the varied parameters of `params`. A
// throwing objective ends the fit with its exception; a cancelled job ends it with JobCancelled.
// ValueError: more varied parameters than residuals is reported in the result (ier 0), a varied
// parameter with min == max or a constraint without an evaluator is thrown.
MinimizerResult leastsq(const Objective &objective, std::size_t m, Parameters params,
                        const LeastSquaresOptions &options = {}, const ObjectiveJacobian &jacobian = {});
// The same with the objective also given by rows (used for long problems; not under
// NanPolicy::Omit, whose kept points are only known from whole evaluations).
MinimizerResult leastsq(const Objective &objective, std::size_t m, Parameters params,
                        const LeastSquaresOptions &options, const ObjectiveJacobian &jacobian,
                        const RowObjective &rows);

// Fills ndata, nfree, chisqr, redchi, aic and bic from the residuals and nvarys (their sum of
// squares given, or summed here).
void computeStatistics(MinimizerResult &result, std::optional<double> sumOfSquares = std::nullopt);

}  // namespace tvn::fit
