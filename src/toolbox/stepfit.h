#pragma once
// Step-response fits of one translocation event: the multi-state model (an open-channel level
// plus one exponentially rising step per transition), the two-state model fitted by
// Levenberg-Marquardt, and the same two-state model fitted by a few plain gradient steps in
// single precision. Models are evaluated without NaN: a sample before a step takes no part of
// that step, however far before it lies. Fits that stop without converging are counted, and
// logged one by one under tvn.toolbox.fit at debug level.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "toolbox/resultrow.h"

namespace tvn::toolbox {

// 0 below zero, 0.5 at zero, 1 above.
std::vector<double> heaviside(std::span<const double> x);

// b + sum_i a_i H(t - mu_i) (1 - exp((mu_i - t) / tau_i)) over the first n steps.
std::vector<double> multiStateFunc(std::span<const double> t, std::span<const double> tau, std::span<const double> mu,
                                   std::span<const double> a, double b, int n);

// a ((exp((mu1 - t) / tau1) - 1) H(t - mu1) + (1 - exp((mu2 - t) / tau2)) H(t - mu2)) + b.
std::vector<double> eventfinderFunc(std::span<const double> t, double tau1, double tau2, double mu1, double mu2,
                                    double a, double b);

// Fits that ended without converging, fits run and their evaluations of the model, since the
// start of the process.
std::int64_t unconvergedFits();
std::int64_t stepFitCount();
std::int64_t stepFitEvaluations();

struct MultiStateResult {
    bool ok = false;
    // the summary row (the blocked levels' mean weighted by their residence times, the event's
    // whole time), then one per level: the levels, times, time constants and stages; the event's
    // label, gap, charge and spreads are left to the caller
    std::vector<ResultRow> rows;
    std::vector<double> fitted;  // the model at the fitted values (sign-corrected)
    std::vector<double> data;    // the samples as given
    bool converged = false;      // false also when the fit stopped improving
};

// One event's multi-state fit. initguess: step amplitudes and step times (s from the first
// sample); inittime: the first sample's time in ms.
class Adept {
public:
    Adept(std::vector<double> data, double dt, double i0, std::vector<double> initialAmplitudes,
          std::vector<double> initialTimes, double inittime);
    int nStates() const { return int(m_mu0.size()); }
    // Levenberg-Marquardt over b, then a, mu, tau of every step (ends early, not converged, once it
    // stops improving as the two-state fit does). An end outside the window or out of order
    // (withinWindow) is fitted again over the levels bounded to the window's samples, the time
    // constants to (0, window] and the step times kept in order, at least a sample apart, within
    // the window; a refit that ends on a bound is not converged.
    MultiStateResult runfit();
    // The same fit with amplitudes in [-R, R], times in [0, T], time constants in [dt, T].
    MultiStateResult fit_adept();
    const std::vector<double> &ts() const { return m_ts; }

private:
    struct WindowBounds {
        double lo = 0, hi = 0;  // the window's extreme samples
        double span = 0;        // its length in s
        double tauMin = 0;
    };
    WindowBounds windowBounds() const;
    // Every level (b and after each step) within the samples, every time constant in [dt, span],
    // every step time in [0, span] and at least a sample after the one before.
    bool withinWindow(double b, const std::vector<double> &a, const std::vector<double> &mu,
                      const std::vector<double> &tau) const;
    MultiStateResult boundedRefit();
    MultiStateResult fit(bool bounded);
    MultiStateResult recordevent(double b, const std::vector<double> &a, const std::vector<double> &mu,
                                 const std::vector<double> &tau) const;
    std::vector<double> m_data, m_ts;
    double m_dt, m_i0, m_inittime;
    std::vector<double> m_a0, m_mu0;
};

struct TwoStateResult {
    // the result row: stageCount 1, stageindex -1, marker 0, the progress index as its label and
    // no gap to the event before; its depth is the one the curve reaches at the end of the dwell,
    // a (1 - exp(-dwell / tau1)), not the asymptote a
    ResultRow rs;
    // Both empty when the open-channel level or the depth is missing (no fit can start).
    std::vector<double> s2;  // the fitted model (sign-corrected)
    std::vector<double> s3;  // the samples set to the open-channel and blocked levels
    bool converged = false;
    bool slowRise = false;  // the rise is not short against the dwell (riseShortAgainstDwell)
};

// Whether a rise of time constant tau1 is short against a dwell: the curve is within 5% of its
// asymptote (three time constants) before the event ends.
bool riseShortAgainstDwell(double dwell, double tau1);

// The two-state Levenberg-Marquardt fit (xtol = ftol = 1e-7, at most 50000 evaluations; a fit
// that gains less than a millionth of its sum of squares over 200 evaluations, or after 2000
// evaluations less than a hundredth over the last 2000, ends there; values reached without
// converging are reported and counted). From a start whose end lies before its start the fit also
// takes MINPACK's path by differences and the analytic path from the ordered start, keeps the
// lowest end, and counts as converged only where two paths confirm that minimum. An end that lies
// less than a sample after the start, or outside the window, is fitted again with the two times
// kept in order within it, converged only off those bounds.
TwoStateResult fit_adept2(std::span<const double> data, double dt, double i0, std::int64_t estart, std::int64_t eend,
                          double deltaI, double inittime, double signalRMS, double temp_base_std, double progressindex);
// Whether fit_adept2 on a window of n samples cannot start: the open-channel level is missing
// (measured over no samples), so every residual is not a number. Its result then needs no sample
// and is unstartedAdept2's.
bool adept2CannotStart(std::size_t n, double i0);
// fit_adept2's result on such a window of n samples: the start values, not converged (counted and
// logged as any such fit), no curve and no levels.
TwoStateResult unstartedAdept2(std::size_t n, double dt, double i0, std::int64_t estart, std::int64_t eend,
                               double deltaI, double inittime, double signalRMS, double temp_base_std,
                               double progressindex);
// The same model fitted by at most 10 steps of plain gradient descent (learning rate dt / 100) on
// the mean squared error in single precision, stopping once the loss is below 1e-7.
TwoStateResult gradientFitAdept2(std::span<const double> data, double dt, double i0, std::int64_t estart,
                                 std::int64_t eend, double deltaI, double inittime, double signalRMS,
                                 double temp_base_std, double progressindex);

// Of (value, index) pairs: the index + 1 of the first value below mu - 2.75 sigma / of the last
// below mu - 2 sigma; -1 when none.
std::int64_t eventStartIndex(std::span<const std::pair<double, std::int64_t>> dat, double mu, double sigma);
std::int64_t eventEndIndex(std::span<const std::pair<double, std::int64_t>> dat, double mu, double sigma);

template <typename A, typename B> std::vector<std::pair<A, B>> threadList(std::span<const A> l1, std::span<const B> l2)
{
    std::vector<std::pair<A, B>> out;
    for (size_t i = 0; i < l1.size() && i < l2.size(); ++i)
        out.push_back({l1[i], l2[i]});
    return out;
}

namespace detail {
// Test knobs for the two-state fit at v = (mu1, mu2, a, b, tau1, tau2) over sign * data: its sums
// (J'J row-major into G, 6 x 6, and J'f into g; the sum of squares returned), taken over stretches
// of rows in which each step keeps its state, and its Jacobian (column-major, m x 6) with the
// residuals f, taken row by row; the sums of the one are those of the other.
double twoStateSums(std::span<const double> data, double sign, double dt, const double *v, double *G, double *g);
void twoStateJacobianRows(std::span<const double> data, double sign, double dt, const double *v, double *J, double *f);
}  // namespace detail

}  // namespace tvn::toolbox
