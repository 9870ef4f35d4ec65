#include "baseline/leastsquares.h"

#include "fit/minpack.h"

namespace tvn::baseline {

// The one Levenberg-Marquardt solver of the system is the fit layer's; this keeps the baseline
// methods' own settings and result names.
LeastSquaresFit levenbergMarquardt(const ResidualFn &residuals, std::size_t m, Vec start,
                                   const LeastSquaresSettings &settings)
{
    fit::LmSettings lm;
    lm.ftol = settings.ftol;
    lm.xtol = settings.xtol;
    lm.gtol = settings.gtol;
    lm.maxfev = settings.maxEvaluations;
    lm.factor = settings.factor;
    fit::LmResult r = fit::levenbergMarquardt(
        [&residuals](std::span<const double> x, std::span<double> out) { residuals(x, out); }, m, std::move(start), lm);
    LeastSquaresFit out;
    out.params = std::move(r.x);
    out.residuals = std::move(r.fvec);
    out.evaluations = r.nfev;
    out.status = r.info;
    return out;
}

}  // namespace tvn::baseline
