#pragma once
// What a finished fit tells its user: the confidence band of the fitted curve, the two
// coefficients of determination, and the text report of the fit's statistics and parameters.
#include <span>
#include <string>

#include "fit/model.h"

namespace tvn::fit {

// The half width of the `sigma` confidence band of the model at x (sigma >= 1: that many standard
// deviations; below 1: the probability itself). The derivative of the model along each varied
// parameter is a central difference over a third of its standard error, the band scaled by the
// Student-t quantile for the fit's degrees of freedom. All zeros when a parameter has no standard
// error; NaN where the degrees of freedom are not positive or an error is 0.
Vec evalUncertainty(const Model &model, const ModelResult &result, std::span<const double> x, double sigma = 1.0);

// 1 - sum(residual^2) / sum((data - mean)^2) (the denominator at least 1e-15).
double rSquared(std::span<const double> residual, std::span<const double> data);
// 1 - var(residual) / var(data): insensitive to a constant offset of the residuals.
double varianceRSquared(std::span<const double> residual, std::span<const double> data);

// A number in a field of `length` characters: fixed-point with as many decimals as fit, or
// exponential with four significant decimals.
std::string gformat(double value, int length = 11);

// The display name of a model of one function: "Model(gaussian)", "Model(gaussian, prefix='p_')",
// with the model's options after the prefix: "Model(step, form='linear')".
std::string modelRepr(const std::string &function, const std::string &prefix = {}, const std::string &options = {});

// The report of a fit: the model, the fit statistics (with the warning lines when no errors could
// be estimated), every parameter with error, relative error and start value, and the
// correlations above `minCorrel`, strongest first.
std::string fitReport(const ModelResult &result, const std::string &modelRepr, const std::string &method = "leastsq",
                      double minCorrel = 0.1);

// The same report as one HTML text without line breaks: the model, a table of the fit statistics,
// the parameter table (name, value, errors, start value, bounds, whether varied, formula) and the
// correlations above `minCorrel`. Names and formulas are inserted as they are.
std::string fitReportHtml(const ModelResult &result, const std::string &modelRepr,
                          const std::string &method = "leastsq", double minCorrel = 0.1);

}  // namespace tvn::fit
