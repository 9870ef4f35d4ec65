// Polynomial baselines: plain and iteratively clipped least squares, penalised (non-quadratic cost)
// fits, robust local regression, quantile regression and the threshold search of goldindec.
// Every fit works on x mapped onto [-1, 1].
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "baseline/methods.h"

namespace tvn::baseline::polynomial {

namespace {

// Input shared by the fits: a copy of the data and the basis matrix, with one row per point and
// order + 1 columns.
struct PolySetup {
    Vec y;
    Eigen::MatrixXd vander;
    int order = 0;
};

int checkOrder(std::int64_t order)
{
    if (order < 0)
        valueError("polynomial order must be greater than or equal to 0");
    if (order > 10000)
        valueError("polynomial order is too large");
    return int(order);
}

// The order is checked before the matrix is built, so a bad one throws instead of sizing an
// allocation.
PolySetup setup(CSpan y, CSpan x, std::int64_t order)
{
    checkFiniteOrEmpty(y);
    PolySetup s;
    s.order = checkOrder(order);
    s.y.assign(y.begin(), y.end());
    s.vander = vandermonde(mapToUnit(x), s.order);
    return s;
}

Vec ones(std::size_t n)
{
    return Vec(n, 1.0);
}

Vec residualOf(const Vec &y, const Vec &b)
{
    Vec r(y.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        r[i] = y[i] - b[i];
    return r;
}

// Loss terms of penalised fits: the correction added to the data each iteration.
using LossFn = std::function<double(double)>;

struct LossSpec {
    bool symmetric = false;
    std::string method;
};

// Splits the lowercased name at its first underscore: "asymmetric_truncated_quadratic" gives the
// prefix "asymmetric" and the method "truncated_quadratic". Returns false and leaves spec
// untouched when the underscore, the part after it or a known prefix is lacking. The method name
// itself is left for the callers to check.
bool splitLoss(const std::string &name, LossSpec &spec)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const auto pos = lower.find('_');
    const std::string prefix = lower.substr(0, pos);
    if (pos == std::string::npos || pos + 1 >= lower.size() ||
        (prefix != "a" && prefix != "s" && prefix != "asymmetric" && prefix != "symmetric"))
        return false;
    spec.symmetric = prefix == "s" || prefix == "symmetric";
    spec.method = lower.substr(pos + 1);
    return true;
}

// Builds the correction for a residual r = y - baseline; the fit then sees y + loss(r). Inside the
// threshold the change is small: with alphaFactor 0.99, 2 * alpha - 1 is -0.01. Beyond it the -r
// part cancels the residual, so the point lands on or near the current baseline and hardly pulls
// on the fit. The asymmetric forms have no lower limit, so deep negative residuals still get the
// small correction.
LossFn makeLoss(const LossSpec &spec, double threshold, double alphaFactor)
{
    const double alpha = alphaFactor * 0.5;
    const bool sym = spec.symmetric;
    if (spec.method == "huber")
        return [=](double r) {
            const bool in = sym ? std::fabs(r) < threshold : r < threshold;
            const double sign = sym ? (r > 0 ? 1.0 : (r < 0 ? -1.0 : 0.0)) : 1.0;
            // With y = 5, baseline 3, threshold 1 and alphaFactor 0.99, r is 2 and the fit sees 5
            // - (2 - 0.99) = 3.99, a fixed step above the baseline however tall the peak.
            return in ? r * (2 * alpha - 1) : -(r - 2 * alpha * threshold * sign);
        };
    if (spec.method == "truncated_quadratic")
        return [=](double r) {
            const bool in = sym ? std::fabs(r) < threshold : r < threshold;
            return in ? r * (2 * alpha - 1) : -r;
        };
    if (spec.method == "indec")
        return [=](double r) {
            const bool in = sym ? std::fabs(r) < threshold : r < threshold;
            const double mult = sym ? (r > 0 ? 1.0 : (r < 0 ? -1.0 : 0.0)) : 1.0;
            // Moves the point slightly past the baseline, away from the data, by an amount that
            // fades with the square of r. For the same numbers as in the huber case the fit sees 3
            // - 0.495 / 8, about 2.94.
            return in ? r * (2 * alpha - 1) : -(r + alpha * mult * threshold * threshold * threshold / (2 * r * r));
        };
    valueError("unknown cost function '" + spec.method + "'");
}

}  // namespace

// One unweighted least-squares fit, evaluated at its own points. The reader is built before the
// empty check, so an undeclared key throws even for empty data; the other methods keep this order.
FitResult poly(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params, {"x_data", "poly_order", "weights", "return_coef"});
    if (yIn.empty())
        return {};
    auto s = setup(yIn, x, p.getInt("poly_order", 2));
    Eigen::MatrixXd pinvV = pinv(s.vander);
    FitResult r;
    r.baseline = evalBasis(s.vander, applyPinv(pinvV, s.y));
    return r;
}

// Fits, cuts the data down to the curve wherever it rises above, and refits until the curve
// settles within tol, which wears peaks away. The pseudoinverse depends only on x and the mask, so
// it is computed before the loop. With max_iter 0 the first plain fit is returned.
FitResult modpoly(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params, {"x_data", "poly_order", "tol", "max_iter", "weights", "use_original", "mask_initial_peaks",
                           "return_coef"});
    if (yIn.empty())
        return {};
    auto s = setup(yIn, x, p.getInt("poly_order", 2));
    const double tol = p.getDouble("tol", 1e-3);
    const auto maxIter = p.getInt("max_iter", 250);
    const bool useOriginal = p.getBool("use_original", false);
    const bool mask = p.getBool("mask_initial_peaks", false);
    const std::size_t n = s.y.size();
    Vec w = ones(n);
    Eigen::MatrixXd pinvV = pinv(s.vander);
    Vec y = s.y;
    const Vec y0 = s.y;
    Vec baseline = evalBasis(s.vander, applyPinv(pinvV, y));
    // Points more than one standard deviation above the first fit get weight 0 and stay out of all
    // refits.
    if (mask) {
        const double dev = stdDev(residualOf(y, baseline));
        for (std::size_t i = 0; i < n; ++i)
            if (baseline[i] + dev < y[i])
                w[i] = 0.0;
        pinvV = weightedPinv(s.vander, w);
    }
    FitResult r;
    Vec sw(n);
    int it = 0;
    for (std::int64_t i = 0; i < maxIter; ++i) {
        ++it;
        const Vec old = baseline;
        for (std::size_t k = 0; k < n; ++k) {
            // Without use_original the cut data can only go down. If a point measured 5 was cut to
            // 3 and the baseline then rises to 4, it stays at 3; with use_original it becomes 4.
            y[k] = std::min(useOriginal ? y0[k] : y[k], baseline[k]);
            sw[k] = w[k] * y[k];  // sqrt(w) with w in {0, 1}
        }
        baseline = evalBasis(s.vander, applyPinv(pinvV, sw));
        if (relativeDifference(old, baseline) < tol)
            break;
    }
    r.baseline = std::move(baseline);
    r.iterations = it;
    return r;
}

// Like modpoly, but leaves room for noise: data is cut at num_std residual deviations above the
// baseline, and the loop ends when that deviation settles, not the curve.
FitResult imodpoly(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params, {"x_data", "poly_order", "tol", "max_iter", "weights", "use_original", "mask_initial_peaks",
                           "return_coef", "num_std"});
    if (yIn.empty())
        return {};
    const double numStd = p.getDouble("num_std", 1.0);
    if (numStd < 0)
        valueError("num_std must be greater than or equal to 0");
    auto s = setup(yIn, x, p.getInt("poly_order", 2));
    const double tol = p.getDouble("tol", 1e-3);
    const auto maxIter = p.getInt("max_iter", 250);
    const bool useOriginal = p.getBool("use_original", false);
    const bool mask = p.getBool("mask_initial_peaks", true);
    const std::size_t n = s.y.size();
    Vec w = ones(n);
    Eigen::MatrixXd pinvV = pinv(s.vander);
    Vec y = s.y;
    const Vec y0 = s.y;
    Vec baseline = evalBasis(s.vander, applyPinv(pinvV, y));
    double deviation = stdDev(residualOf(y, baseline));
    if (mask) {
        for (std::size_t i = 0; i < n; ++i)
            if (baseline[i] + deviation < y[i])
                w[i] = 0.0;
        pinvV = weightedPinv(s.vander, w);
    }
    Vec sw(n);
    int it = 0;
    for (std::int64_t i = 0; i < maxIter; ++i) {
        ++it;
        for (std::size_t k = 0; k < n; ++k) {
            // With baseline 10, deviation 2 and num_std 1 the limit is 12, so 15 is cut to 12 and
            // 11 is kept.
            y[k] = std::min(useOriginal ? y0[k] : y[k], baseline[k] + numStd * deviation);
            sw[k] = w[k] * y[k];
        }
        baseline = evalBasis(s.vander, applyPinv(pinvV, sw));
        const double newDeviation = stdDev(residualOf(y, baseline));
        if (relativeDifference(newDeviation, deviation) < tol)
            break;
        deviation = newDeviation;
    }
    FitResult r;
    r.baseline = std::move(baseline);
    r.iterations = it;
    return r;
}

// Handles a non-quadratic cost by repeated plain least squares: each pass corrects the original
// data by the loss of the current residual and refits with the same pseudoinverse. The data is not
// cut, so a point can change sides of the threshold as the baseline moves.
FitResult penalized_poly(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params, {"x_data", "poly_order", "tol", "max_iter", "weights", "cost_function", "threshold",
                           "alpha_factor", "return_coef"});
    if (yIn.empty())
        return {};
    LossSpec spec;
    if (!splitLoss(p.getString("cost_function", "asymmetric_truncated_quadratic"), spec))
        valueError("must specify loss function symmetry by appending \"a_\" or \"s_\"");
    if (spec.method != "huber" && spec.method != "truncated_quadratic" && spec.method != "indec")
        valueError("unknown cost function '" + spec.method + "'");
    auto s = setup(yIn, x, p.getInt("poly_order", 2));
    const double tol = p.getDouble("tol", 1e-3);
    const auto maxIter = p.getInt("max_iter", 250);
    const double alphaFactor = p.getDouble("alpha_factor", 0.99);
    // The negated range test also rejects NaN.
    if (!(alphaFactor > 0 && alphaFactor <= 1))
        valueError("alpha_factor must be between 0 and 1");
    // An absent threshold and an explicit None both give a tenth of the data's standard deviation.
    const double threshold = p.getOptDouble("threshold").value_or(stdDev(s.y) / 10.0);
    LossFn loss = makeLoss(spec, threshold, alphaFactor);
    const std::size_t n = s.y.size();
    Eigen::MatrixXd pinvV = pinv(s.vander);
    const Vec &y = s.y;
    Vec baseline = evalBasis(s.vander, applyPinv(pinvV, y));
    Vec rhs(n);
    int it = 0;
    for (std::int64_t i = 0; i < maxIter; ++i) {
        ++it;
        const Vec old = baseline;
        for (std::size_t k = 0; k < n; ++k)
            rhs[k] = y[k] + loss(y[k] - baseline[k]);
        baseline = evalBasis(s.vander, applyPinv(pinvV, rhs));
        if (relativeDifference(old, baseline) < tol)
            break;
    }
    FitResult r;
    r.baseline = std::move(baseline);
    r.iterations = it;
    return r;
}

// Quantile regression by iteratively reweighted least squares. Weighting a squared residual by num
// / |res| makes it count as num * |res|, the quantile cost. The weights follow the last residuals,
// so each pass has to solve anew.
FitResult quant_reg(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params, {"x_data", "poly_order", "quantile", "tol", "max_iter", "weights", "eps", "return_coef"});
    if (yIn.empty())
        return {};
    const double quantile = p.getDouble("quantile", 0.05);
    if (!(quantile > 0 && quantile < 1))
        valueError("quantile must be between 0 and 1.");
    auto s = setup(yIn, x, p.getInt("poly_order", 2));
    const double tol = p.getDouble("tol", 1e-6);
    const auto maxIter = p.getInt("max_iter", 250);
    const auto epsGiven = p.getOptDouble("eps");
    const std::size_t n = s.y.size();
    const Vec &y = s.y;
    Vec sw = ones(n);
    Vec baseline = evalBasis(s.vander, weightedLstsq(s.vander, sw, y));
    int it = 0;
    for (std::int64_t i = 0; i < maxIter; ++i) {
        ++it;
        const Vec old = baseline;
        double eps;
        if (epsGiven) {
            eps = *epsGiven;
        } else {
            // eps follows the size of the current baseline: a largest magnitude of 1000 gives
            // 0.001 squared, 1e-6. It bounds the weight where a residual is near zero.
            double amax = 0.0;
            for (double b : baseline)
                amax = std::max(amax, std::fabs(b));
            eps = (amax * 1e-6) * (amax * 1e-6);
        }
        for (std::size_t k = 0; k < n; ++k) {
            const double res = y[k] - baseline[k];
            // At quantile 0.05 a point above the curve counts 0.05 and one on or below it 0.95,
            // which holds the curve near the bottom of the data.
            const double num = res > 0 ? quantile : 1 - quantile;
            sw[k] = std::sqrt(num / std::sqrt(res * res + eps));
        }
        baseline = evalBasis(s.vander, weightedLstsq(s.vander, sw, y));
        if (relativeDifference(old, baseline) < tol)
            break;
    }
    FitResult r;
    r.baseline = std::move(baseline);
    r.iterations = it;
    return r;
}

// Searches for the loss threshold at which the fit leaves a wanted ratio of points above the
// baseline to the rest. The outer loop narrows the bracket [a, b]; the inner loop is the
// penalized_poly iteration for one trial threshold. The reported iterations are the inner passes
// summed over the trials.
FitResult goldindec(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params, {"x_data", "poly_order", "tol", "max_iter", "weights", "cost_function", "peak_ratio",
                           "alpha_factor", "tol_2", "tol_3", "max_iter_2", "return_coef"});
    if (yIn.empty())
        return {};
    const double alphaFactor = p.getDouble("alpha_factor", 0.99);
    const double peakRatio = p.getDouble("peak_ratio", 0.5);
    if (!(alphaFactor > 0 && alphaFactor <= 1))
        valueError("alpha_factor must be between 0 and 1");
    if (!(peakRatio > 0 && peakRatio < 1))
        valueError("peak_ratio must be between 0 and 1");
    const std::string costName = p.getString("cost_function", "asymmetric_indec");
    LossSpec spec;
    if (!splitLoss(costName, spec)) {
        spec.symmetric = false;  // the cost must be asymmetric, so the prefix may be left out
        spec.method = costName;
    }
    if (spec.symmetric)
        valueError("goldindec only works for asymmetric cost functions");
    if (spec.method != "huber" && spec.method != "truncated_quadratic" && spec.method != "indec")
        valueError("unknown cost function '" + spec.method + "'");
    auto s = setup(yIn, x, p.getInt("poly_order", 2));
    const double tol = p.getDouble("tol", 1e-3);
    const auto maxIter = p.getInt("max_iter", 250);
    const double tol2 = p.getDouble("tol_2", 1e-3);
    const double tol3 = p.getDouble("tol_3", 1e-6);
    const auto maxIter2 = p.getInt("max_iter_2", 100);
    const std::size_t n = s.y.size();
    const Vec &y = s.y;
    Eigen::MatrixXd pinvV = pinv(s.vander);
    // Target ratio as a cubic in peak_ratio. At 0.5 it is 0.7679 + 5.6179 - 9.9266 + 11.5448,
    // about 8.0: eight points above the baseline for each one on or below it.
    const double goal =
        0.7679 + 11.2358 * peakRatio - 39.7064 * peakRatio * peakRatio + 92.3583 * peakRatio * peakRatio * peakRatio;
    // Kept unchanged so that each trial starts from the same fit and its result depends on the
    // threshold alone.
    const Vec initial = evalBasis(s.vander, applyPinv(pinvV, y));
    double a = 0.0;
    double maxRes = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < n; ++k)
        maxRes = std::max(maxRes, y[k] - initial[k]);
    double b = std::fabs(maxRes);
    double threshold = a + 0.618 * (b - a);
    double lossThreshold = threshold;
    Vec baseline = initial;
    Vec rhs(n);
    int total = 0;
    for (std::int64_t i = 0; i < maxIter2; ++i) {
        LossFn loss = makeLoss(spec, lossThreshold, alphaFactor);
        baseline = initial;
        for (std::int64_t j = 0; j < maxIter; ++j) {
            ++total;
            const Vec old = baseline;
            for (std::size_t k = 0; k < n; ++k)
                rhs[k] = y[k] + loss(y[k] - baseline[k]);
            baseline = evalBasis(s.vander, applyPinv(pinvV, rhs));
            if (relativeDifference(old, baseline) < tol)
                break;
        }
        std::size_t up = 0;
        for (std::size_t k = 0; k < n; ++k)
            up += y[k] > baseline[k];
        // The floor of 1 avoids a division by zero when all points lie above the baseline.
        const double ratio = double(up) / double(std::max<std::size_t>(1, n - up));
        const double diff = ratio - goal;
        // Too many points above means the baseline is too low; a higher threshold lets more of the
        // data pull it up. From the bracket 0 to 10 with trial 6.18, the next trial is 6.18 +
        // 0.618 * 3.82, about 8.54; in the opposite case b becomes 6.18 and the next is about
        // 3.82.
        if (diff > tol2)
            a = threshold;
        else if (diff < -tol2)
            b = threshold;
        else
            break;
        threshold = a + 0.618 * (b - a);
        if (relativeDifference(lossThreshold, threshold) < tol3)
            break;
        lossThreshold = threshold;
    }
    FitResult r;
    r.baseline = std::move(baseline);
    r.iterations = total;
    return r;
}

// ---- loess --------------------------------------------------------------------------------------

namespace {

// windows runs parallel to fits, entry by entry. The first and last index inside a skip range are
// fitted points; only those between are interpolated.
struct LoessPlan {
    std::vector<std::pair<std::size_t, std::size_t>> windows;  // [left, right) per fitted point
    std::vector<std::size_t> fits;
    std::vector<std::pair<std::size_t, std::size_t>> skips;  // [start, end) filled by interpolation
};

// Walks x once, choosing the points to fit and a window of total neighbours for each. It relies on
// ascending x and on total lying between 1 and n, which loess ensures before the call.
LoessPlan determineFits(CSpan x, std::size_t total, double delta)
{
    const std::size_t n = x.size();
    LoessPlan plan;
    const bool checkFits = delta > 0;
    plan.fits.push_back(0);
    plan.windows.emplace_back(0, total);
    // 0 means that no run is open; the loop starts at 1, so it cannot be a real start.
    std::size_t skipStart = 0;
    double skipRange = x[0] + delta;
    std::size_t left = 0, right = total;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double xv = x[i];
        if (checkFits) {
            // A point is skipped while its right neighbour is still within delta of the last
            // fitted point. With x = 0, 1, 2, 3 and so on and delta 2.5, point 1 is skipped and
            // point 2 fitted, giving the skip range [0, 3).
            if (x[i + 1] < skipRange) {
                if (!skipStart)
                    skipStart = i;
                continue;
            }
            skipRange = xv + delta;
            if (skipStart) {
                plan.skips.emplace_back(skipStart - 1, i + 1);
                skipStart = 0;
            }
        }
        // The window keeps its width and slides right while its left edge is farther away than the
        // next point on the right. For x = 0 to 4, width 3, at x = 2: 2 > 1 moves [0, 3) to [1,
        // 4), then 1 > 2 fails.
        while (right < n && xv - x[left] > x[right] - xv) {
            ++left;
            ++right;
        }
        plan.fits.push_back(i);
        plan.windows.emplace_back(left, right);
    }
    // A run still open at the end is closed by fitting the second-last point, so interpolation has
    // a fitted value on its right.
    if (skipStart) {
        plan.fits.push_back(n - 2);
        if (x[n - 1] - x[n - 2] < x[n - 2] - x[n - total])
            plan.windows.emplace_back(n - total, n);
        else
            plan.windows.emplace_back(n - total - 1, n - 1);
        plan.skips.emplace_back(skipStart - 1, n - 1);
    }
    // With a single point, index 0 is already planned and must not be added twice.
    if (n > 1) {
        plan.fits.push_back(n - 1);
        plan.windows.emplace_back(n - total, n);
    }
    return plan;
}

// Median of the absolute values, scaled to match the standard deviation for normally distributed
// residuals. v must not be empty.
double medianAbs(const Vec &v)
{
    Vec a(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        a[i] = std::fabs(v[i]);
    const std::size_t m = a.size() / 2;
    std::nth_element(a.begin(), a.begin() + std::ptrdiff_t(m), a.end());
    double med = a[m];
    // nth_element leaves the smaller values before m, so their maximum is the other middle value:
    // 1, 2, 3, 4 gives 2.5.
    if (a.size() % 2 == 0) {
        const double lo = *std::max_element(a.begin(), a.begin() + std::ptrdiff_t(m));
        med = 0.5 * (lo + med);
    }
    return med / 0.6744897501960817;
}

}  // namespace

// Gives each planned point its own weighted polynomial over its window, evaluated only there, and
// interpolates the rest. Between passes either the data is cut (use_threshold) or outlying points
// lose weight; in the first mode the robust weights stay at 1.
FitResult loess(CSpan yIn, CSpan x, const Dict &params)
{
    ParamReader p(params,
                  {"x_data", "fraction", "total_points", "poly_order", "scale", "tol", "max_iter", "symmetric_weights",
                   "use_threshold", "num_std", "use_original", "weights", "return_coef", "conserve_memory", "delta"});
    if (yIn.empty())
        return {};
    checkFiniteOrEmpty(yIn);
    const std::size_t n = yIn.size();
    const double fraction = p.getDouble("fraction", 0.2);
    const auto totalGiven = p.getOptInt("total_points");
    const std::int64_t order = p.getInt("poly_order", 1);
    // Rounded up: 101 points at 0.2 give 20.2, so a window of 21.
    const std::int64_t total = totalGiven ? *totalGiven : std::int64_t(std::ceil(fraction * double(n)));
    if (total < order + 1)
        valueError("total points must be greater than polynomial order + 1");
    if (total > std::int64_t(n))
        valueError("points per window is higher than total number of points; lower either \"fraction\" or "
                   "\"total_points\"");
    const double scale = p.getDouble("scale", 3.0);
    const double tol = p.getDouble("tol", 1e-3);
    const auto maxIter = p.getInt("max_iter", 10);
    const bool symmetric = p.getBool("symmetric_weights", false);
    const bool useThreshold = p.getBool("use_threshold", false);
    const double numStd = p.getDouble("num_std", 1.0);
    const bool useOriginal = p.getBool("use_original", false);
    const double xmin = *std::min_element(x.begin(), x.end()), xmax = *std::max_element(x.begin(), x.end());
    // Measured in units of x, not of the mapped axis. A delta of 0 or less makes determineFits
    // plan a fit at each point.
    const double delta = p.getOptDouble("delta").value_or(0.01 * std::fabs(xmax - xmin));
    auto s = setup(yIn, x, order);
    const Vec mapped = mapToUnit(x);
    const LoessPlan plan = determineFits(x, std::size_t(total), delta);
    const int m = s.order + 1;
    Vec y = s.y;
    const Vec y0 = s.y;
    Vec sqrtW = ones(n);
    Vec baseline = y;
    int it = 0;
    // The first pass uses weights of 1 on uncut data and max_iter counts the refinements after it,
    // so the default of 10 allows 11 passes.
    for (std::int64_t iter = 0; iter < maxIter + 1; ++iter) {
        ++it;
        const Vec old = baseline;
        Vec fitted(n, 0.0);
        for (std::size_t f = 0; f < plan.fits.size(); ++f) {
            const std::size_t i = plan.fits[f];
            const auto [left, right] = plan.windows[f];
            const std::size_t len = right - left;
            const double d0 = std::fabs(mapped[left] - mapped[i]);
            const double d1 = std::fabs(mapped[right - 1] - mapped[i]);
            const double dmax = std::max(d0, d1);
            Eigen::MatrixXd a(static_cast<Eigen::Index>(len), m);
            Eigen::VectorXd b(static_cast<Eigen::Index>(len));
            for (std::size_t k = 0; k < len; ++k) {
                // Tricube kernel, kept as a square root because it scales the rows of a
                // least-squares system. The centre gets 1 and the farthest point 0; halfway, 1 -
                // 0.125 = 0.875, whose cube is 0.67 and the root of that about 0.82.
                double d = std::fabs(mapped[left + k] - mapped[i]) / dmax;
                d = 1 - d * d * d;
                const double kernel = std::sqrt(d * d * d);
                const double wk = kernel * sqrtW[left + k];
                for (int c = 0; c < m; ++c)
                    a(Eigen::Index(k), c) = wk * s.vander(Eigen::Index(left + k), c);
                b(Eigen::Index(k)) = wk * y[left + k];
            }
            const double rcond = std::numeric_limits<double>::epsilon() * double(std::max<std::size_t>(len, m));
            Eigen::VectorXd coef = pinv(a, rcond) * b;
            fitted[i] = s.vander.row(Eigen::Index(i)).dot(coef);
        }
        // Skipped entries still hold 0 here, and both ends must be fitted first. Between 10 at x =
        // 0 and 14 at x = 2, the point at x = 1 gets 12.
        for (const auto &[start, end] : plan.skips) {
            const double xa = x[start], xb = x[end - 1];
            const double ya = fitted[start], yb = fitted[end - 1];
            for (std::size_t k = start + 1; k + 1 < end; ++k)
                fitted[k] = ya + (x[k] - xa) * (yb - ya) / (xb - xa);
        }
        baseline = std::move(fitted);
        if (useThreshold) {
            Vec res(n);
            for (std::size_t k = 0; k < n; ++k)
                res[k] = y[k] - baseline[k];
            const double dev = stdDev(res);
            for (std::size_t k = 0; k < n; ++k)
                y[k] = std::min(useOriginal ? y0[k] : y[k], baseline[k] + numStd * dev);
        } else {
            Vec res(n);
            for (std::size_t k = 0; k < n; ++k)
                res[k] = y[k] - baseline[k];
            const double mav = medianAbs(res);
            for (std::size_t k = 0; k < n; ++k) {
                const double r = res[k] / mav;
                // Unless symmetric_weights is set, only points above the baseline lose weight, so
                // peaks fade while low points keep their pull.
                if (symmetric || r > 0) {
                    const double inner = r / scale;
                    // Square root of the bisquare weight. At scale 3, r = 1.5 gives 1 - 0.25 =
                    // 0.75, and from 3 on the point drops out of the next pass.
                    sqrtW[k] = std::max(0.0, 1 - inner * inner);
                } else {
                    sqrtW[k] = 1.0;
                }
            }
        }
        if (relativeDifference(old, baseline) < tol)
            break;
    }
    FitResult r;
    r.baseline = std::move(baseline);
    r.iterations = it;
    return r;
}

}  // namespace tvn::baseline::polynomial
