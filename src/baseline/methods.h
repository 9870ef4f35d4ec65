#pragma once
// The baseline methods. Every method takes the samples y, their positions x (same length,
// increasing) and its keyword parameters, and returns the baseline (one value per sample) with a
// few fit details. Parameter names and defaults are the reference library's.
#include <span>
#include <vector>

#include "baseline/params.h"
#include "baseline/solvers.h"

namespace tvn::baseline {

struct FitResult {
    Vec baseline;
    int iterations = -1;  // -1 when the method does not iterate
    int halfWindow = -1;  // the half window used, for windowed methods
};

using MethodFn = FitResult (*)(CSpan y, CSpan x, const Dict &params);

#define TVN_BASELINE_METHOD(name) FitResult name(CSpan y, CSpan x, const Dict &params);

namespace polynomial {
TVN_BASELINE_METHOD(poly)
TVN_BASELINE_METHOD(modpoly)
TVN_BASELINE_METHOD(imodpoly)
TVN_BASELINE_METHOD(penalized_poly)
TVN_BASELINE_METHOD(loess)
TVN_BASELINE_METHOD(quant_reg)
TVN_BASELINE_METHOD(goldindec)
}  // namespace polynomial

namespace whittaker {
TVN_BASELINE_METHOD(asls)
TVN_BASELINE_METHOD(iasls)
TVN_BASELINE_METHOD(airpls)
TVN_BASELINE_METHOD(arpls)
TVN_BASELINE_METHOD(drpls)
TVN_BASELINE_METHOD(iarpls)
TVN_BASELINE_METHOD(aspls)
TVN_BASELINE_METHOD(psalsa)
TVN_BASELINE_METHOD(derpsalsa)
}  // namespace whittaker

namespace morphological {
TVN_BASELINE_METHOD(mpls)
TVN_BASELINE_METHOD(mor)
TVN_BASELINE_METHOD(imor)
TVN_BASELINE_METHOD(mormol)
TVN_BASELINE_METHOD(amormol)
TVN_BASELINE_METHOD(rolling_ball)
TVN_BASELINE_METHOD(mwmv)
TVN_BASELINE_METHOD(tophat)
TVN_BASELINE_METHOD(mpspline)
TVN_BASELINE_METHOD(jbcd)
// mpspline's intermediate steps, for tests and diagnosis.
struct MpsplineSteps {
    Vec closingWeights, splineFit, finalWeights;
    std::size_t halfWindow = 0;
};
FitResult mpsplineWithSteps(CSpan y, CSpan x, const Dict &params, MpsplineSteps *steps);
// The half-window estimate of the morphological methods.
std::size_t optimize_window(CSpan y, long long increment = 1, long long maxHits = 3, double windowTol = 1e-6,
                            long long maxHalfWindow = -1, long long minHalfWindow = -1);
}  // namespace morphological

namespace spline {
TVN_BASELINE_METHOD(mixture_model)
TVN_BASELINE_METHOD(irsqr)
TVN_BASELINE_METHOD(corner_cutting)
TVN_BASELINE_METHOD(pspline_asls)
TVN_BASELINE_METHOD(pspline_iasls)
TVN_BASELINE_METHOD(pspline_airpls)
TVN_BASELINE_METHOD(pspline_arpls)
TVN_BASELINE_METHOD(pspline_drpls)
TVN_BASELINE_METHOD(pspline_iarpls)
TVN_BASELINE_METHOD(pspline_aspls)
TVN_BASELINE_METHOD(pspline_psalsa)
TVN_BASELINE_METHOD(pspline_derpsalsa)
}  // namespace spline

namespace smooth {
TVN_BASELINE_METHOD(noise_median)
TVN_BASELINE_METHOD(snip)
TVN_BASELINE_METHOD(swima)
TVN_BASELINE_METHOD(ipsa)
TVN_BASELINE_METHOD(ria)
}  // namespace smooth

namespace classification {
TVN_BASELINE_METHOD(dietrich)
TVN_BASELINE_METHOD(golotvin)
TVN_BASELINE_METHOD(std_distribution)
TVN_BASELINE_METHOD(fastchrom)
TVN_BASELINE_METHOD(cwt_br)
TVN_BASELINE_METHOD(fabc)
}  // namespace classification

#undef TVN_BASELINE_METHOD

}  // namespace tvn::baseline
