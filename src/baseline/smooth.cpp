// Smoothing-based baselines: a smoothed moving median, the SNIP clipping filter, small-window
// moving averages and iterated clipped smoothing.
#include <algorithm>
#include <cmath>

#include "baseline/methods.h"
#include "baseline/smoothing.h"

namespace tvn::baseline::smooth {

namespace {

// The padding keys smoothing methods take as loose keywords; any other loose key is ignored as
// the reference library ignores it for its default padding.
const std::initializer_list<const char *> kPadKeys = {"pad_kwargs", "mode", "extrapolate_window"};

std::size_t extrapolateWindow(const ParamReader &p)
{
    const auto w = p.getOptInt("extrapolate_window");
    if (w && *w <= 0)
        valueError("extrapolate_window must be greater than 0");
    return w ? std::size_t(*w) : 0;
}

// Trapezoid sum of a - b over [lo, hi) (unit spacing).
double areaBetween(const Vec &a, const Vec &b, std::size_t lo, std::size_t hi)
{
    double s = 0.0;
    for (std::size_t i = lo + 1; i < hi; ++i)
        s += ((a[i] - b[i]) + (a[i - 1] - b[i - 1])) / 2;
    return s;
}

// Lowers z to its moving average with half windows 1, 2, ... up to maxHw. The area removed by
// each step is measured over the data part [lo, hi); once past minHw, the first step whose area
// grows again after having shrunk marks the end and is not applied. Returns whether that happened.
bool smallWindowLoop(Vec &z, std::size_t lo, std::size_t hi, std::size_t maxHw, std::int64_t minHw)
{
    double current = -1.0, old = -1.0;
    Vec next(z.size());
    for (std::size_t hw = 1; hw <= maxHw; ++hw) {
        const Vec avg = movingAverageReflect(z, hw);
        for (std::size_t i = 0; i < z.size(); ++i)
            next[i] = std::min(z[i], avg[i]);
        const double area = areaBetween(z, next, lo, hi);
        if (std::int64_t(hw) > minHw && area > current && current < old)
            return true;
        old = current;
        current = area;
        z.swap(next);
    }
    return false;
}

}  // namespace

FitResult noise_median(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(params,
                  {"half_window", "smooth_half_window", "sigma", "x_data", "pad_kwargs", "mode", "extrapolate_window"},
                  true);
    checkFinite(y);
    const auto hwOpt = p.getOptInt("half_window");
    std::size_t hw;
    if (hwOpt) {
        if (*hwOpt < 1)
            valueError("half_window must be greater than 0");
        hw = std::size_t(*hwOpt);
    } else {
        hw = 2 * morphological::optimize_window(y);
    }
    const std::size_t ws = 2 * hw + 1, n = y.size();
    const auto shw = p.getOptInt("smooth_half_window");
    if (shw && *shw < 0)
        valueError("smooth_half_window must be greater than or equal to 0");
    const std::size_t smoothWindow = shw ? 2 * std::size_t(*shw) + 1 : ws;
    const double sigma = p.getOptDouble("sigma").value_or(double(smoothWindow) / 6.0);
    if (!(sigma > 0))
        valueError("sigma must be greater than 0");
    const Vec padded = padExtrapolate(y, hw, extrapolateWindow(p));
    const Vec median = movingMedianNearest(padded, hw);
    const Vec smoothed = paddedConvolve(median, gaussianKernel(smoothWindow, sigma));
    FitResult r;
    r.baseline.assign(smoothed.begin() + std::ptrdiff_t(hw), smoothed.begin() + std::ptrdiff_t(hw + n));
    r.halfWindow = int(hw);
    return r;
}

FitResult snip(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(params,
                  {"max_half_window", "decreasing", "smooth_half_window", "filter_order", "x_data", "pad_kwargs",
                   "mode", "extrapolate_window"},
                  true);
    checkFinite(y);
    const std::size_t n = y.size();
    const auto order = p.getInt("filter_order", 2);
    if (order != 2 && order != 4 && order != 6 && order != 8)
        valueError("filter_order must be 2, 4, 6, or 8");
    const auto mhwOpt = p.getOptInt("max_half_window");
    std::size_t mhw;
    if (mhwOpt) {
        if (*mhwOpt < 1)
            valueError("max_half_window must be greater than 0");
        mhw = std::size_t(*mhwOpt);
    } else {
        mhw = morphological::optimize_window(y);
    }
    // windows beyond half the data change nothing
    mhw = std::min(mhw, std::max<std::size_t>((n - 1) / 2, 1));
    const bool decreasing = p.getBool("decreasing", false);
    const auto shwOpt = p.getOptInt("smooth_half_window");
    const std::size_t shw = shwOpt && *shwOpt > 0 ? std::size_t(*shwOpt) : 0;
    Vec b = padExtrapolate(y, mhw, extrapolateWindow(p));
    const std::size_t total = b.size();
    Vec filt(total), prev(total);
    for (std::size_t step = 0; step < mhw; ++step) {
        const std::size_t i = decreasing ? mhw - step : step + 1;
        // the clipping runs over the padded signal too, so the ends see the same filter as the middle
        for (std::size_t j = i; j + i < total; ++j) {
            auto pair = [&](std::size_t k) { return b[j - k] + b[j + k]; };
            double f = pair(i) / 2;
            if (order > 2)
                f = std::max(f, (-pair(i) + 4 * pair(i / 2)) / 6);
            if (order > 4)
                f = std::max(f, (pair(i) - 6 * pair(2 * i / 3) + 15 * pair(i / 3)) / 20);
            if (order > 6)
                f = std::max(f, (-pair(i) + 8 * pair(3 * i / 4) - 28 * pair(i / 2) + 56 * pair(i / 4)) / 70);
            filt[j] = f;
        }
        if (shw > 0) {
            prev = movingAverageReflect(b, shw);
        }
        for (std::size_t j = i; j + i < total; ++j)
            b[j] = b[j] > filt[j] ? filt[j] : (shw > 0 ? prev[j] : b[j]);
    }
    FitResult r;
    r.baseline.assign(b.begin() + std::ptrdiff_t(mhw), b.begin() + std::ptrdiff_t(mhw + n));
    r.halfWindow = int(mhw);
    return r;
}

FitResult swima(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(params,
                  {"min_half_window", "max_half_window", "smooth_half_window", "x_data", "pad_kwargs", "mode",
                   "extrapolate_window"},
                  true);
    checkFinite(y);
    const std::size_t n = y.size();
    const std::int64_t minHw = p.getInt("min_half_window", 3);
    const std::size_t limit = n > 0 ? (n - 1) / 2 : 0;
    const auto mhwOpt = p.getOptInt("max_half_window");
    // at least one step; windows past half the data add nothing
    const std::size_t maxHw =
        mhwOpt ? std::min<std::size_t>(std::size_t(std::max<std::int64_t>(*mhwOpt, 1)), limit) : limit;
    const auto shwOpt = p.getOptInt("smooth_half_window");
    const std::int64_t shw = shwOpt ? *shwOpt : std::int64_t(n / 50);
    Vec data = padExtrapolate(y, maxHw, extrapolateWindow(p));
    if (shw > 0)
        data = movingAverageReflect(data, std::size_t(shw));
    const std::size_t total = data.size(), lo = maxHw, hi = maxHw + n;
    Vec base = data;
    FitResult r;
    r.halfWindow = int(maxHw);
    if (!smallWindowLoop(base, lo, hi, maxHw, minHw)) {
        // Broad features keep the area from turning. Refit the residual on top of a wide
        // Gaussian hump, which the loop handles well, and take the hump off again.
        Vec rest(total), hump(total);
        double top = 0.0;
        for (std::size_t i = 0; i < total; ++i) {
            rest[i] = data[i] - base[i];
            top = std::max(top, rest[i]);
        }
        const double centre = double(total) / 2, sigma = double(total) / 6;
        for (std::size_t i = 0; i < total; ++i) {
            const double t = (double(i) - centre) / sigma;
            hump[i] = top * std::exp(-0.5 * t * t);
            rest[i] += hump[i];
        }
        smallWindowLoop(rest, lo, hi, maxHw, minHw);
        for (std::size_t i = 0; i < total; ++i)
            base[i] += rest[i] - hump[i];
    }
    r.baseline.assign(base.begin() + std::ptrdiff_t(lo), base.begin() + std::ptrdiff_t(hi));
    return r;
}

FitResult ipsa(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(params,
                  {"half_window", "max_iter", "tol", "roi", "original_criteria", "x_data", "pad_kwargs", "mode",
                   "extrapolate_window"},
                  true);
    checkFinite(y);
    if (p.getBool("original_criteria", false))
        valueError("original_criteria is not supported; use the relative change of the baseline");
    if (const QVariant *roi = params.find("roi"); roi && !isNone(*roi))
        valueError("roi is only used with original_criteria, which is not supported");
    const auto hwOpt = p.getOptInt("half_window");
    if (hwOpt && *hwOpt < 1)
        valueError("half_window must be greater than 0");
    const std::size_t hw = hwOpt ? std::size_t(*hwOpt) : 4 * morphological::optimize_window(y);
    const auto maxIter = p.getInt("max_iter", 500);
    const double tol = p.getOptDouble("tol").value_or(1e-3);
    const std::size_t n = y.size(), pad = 2 * hw + 1;
    const Vec yp = padExtrapolate(y, pad, extrapolateWindow(p));
    // smooth, clip to the data, repeat; the baseline is the last smoothed curve
    Vec clipped = yp, smoothed;
    Vec previous = yp;
    FitResult r;
    for (std::int64_t i = 0; i < maxIter + 1; ++i) {
        r.iterations = int(i + 1);
        smoothed = savgolQuadraticNearest(clipped, hw);
        if (relativeDifference(CSpan(previous).subspan(pad, n), CSpan(smoothed).subspan(pad, n)) < tol)
            break;
        previous = smoothed;
        for (std::size_t k = 0; k < yp.size(); ++k)
            clipped[k] = std::min(yp[k], smoothed[k]);
    }
    r.baseline.assign(smoothed.begin() + std::ptrdiff_t(pad), smoothed.begin() + std::ptrdiff_t(pad + n));
    r.halfWindow = int(hw);
    return r;
}

FitResult ria(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(params,
                  {"x_data", "half_window", "max_iter", "tol", "side", "width_scale", "height_scale", "sigma_scale",
                   "pad_kwargs", "mode", "extrapolate_window"},
                  true);
    checkFinite(y);
    const std::string side = p.getString("side", "both");
    if (side != "both" && side != "left" && side != "right")
        valueError("side must be \"left\", \"right\", or \"both\"");
    const auto hwOpt = p.getOptInt("half_window");
    if (hwOpt && *hwOpt < 1)
        valueError("half_window must be greater than 0");
    const std::size_t hw = hwOpt ? std::size_t(*hwOpt) : morphological::optimize_window(y);
    const auto maxIter = p.getInt("max_iter", 500);
    const double tol = p.getDouble("tol", 1e-2);
    const double widthScale = p.getDouble("width_scale", 0.1);
    const double heightScale = p.getDouble("height_scale", 1.0);
    const double sigmaScale = p.getDouble("sigma_scale", 1.0 / 12.0);
    const std::size_t n = y.size();
    const double addedReal = double(n) * widthScale;
    if (!(addedReal >= 0) || addedReal > 1e9)
        valueError("width_scale must be a non-negative number that keeps the added sections to a sane size");
    const std::size_t added = std::size_t(addedReal);
    const double sigma = sigmaScale * double(added);
    if (!(sigma > 0))
        valueError("sigma must be greater than 0");
    // A Gaussian peak of known area on a linear continuation of the data, added at the chosen
    // ends; smoothing stops once the peak area is (nearly) all above the smoothed curve.
    const double height = heightScale * std::fabs(*std::max_element(y.begin(), y.end()));
    Vec peak(added);
    double known = 0.0;
    for (std::size_t i = 0; i < added; ++i) {
        const double t = added > 1 ? -double(added) / 2 + double(i) * double(added) / double(added - 1) : 0.0;
        peak[i] = height * std::exp(-(t * t) / (2 * sigma * sigma));
        if (i > 0)
            known += (peak[i] + peak[i - 1]) / 2;
    }
    const bool left = side != "right", right = side != "left";
    const std::size_t lo = left ? added : 0, hi = right ? added : 0;
    if (!(known > 0))
        valueError("the added peaks have no area; the data must not be all zero");
    known *= double(int(left) + int(right));
    const Vec ext = padExtrapolate(y, added, extrapolateWindow(p));
    const std::size_t m = lo + n + hi;
    Vec fit(m);
    for (std::size_t i = 0; i < lo; ++i)
        fit[i] = ext[i] + peak[i];
    std::copy(y.begin(), y.end(), fit.begin() + std::ptrdiff_t(lo));
    for (std::size_t i = 0; i < hi; ++i)
        fit[lo + n + i] = ext[added + n + i] + peak[i];
    // the smoothing window reaches past the ends into a fixed straight continuation of the last
    // two samples
    Vec work = padExtrapolate(fit, hw, std::min<std::size_t>(2, m));
    const Vec padded = work;
    auto residualArea = [&](const Vec &smoothed) {
        double a = 0.0;
        for (std::size_t i = 1; i < lo; ++i)
            a += ((fit[i] - smoothed[i]) + (fit[i - 1] - smoothed[i - 1])) / 2;
        for (std::size_t i = lo + n + 1; i < m; ++i)
            a += ((fit[i] - smoothed[i]) + (fit[i - 1] - smoothed[i - 1])) / 2;
        return a;
    };
    Vec smoothed;
    FitResult r;
    for (std::int64_t i = 0; i < maxIter + 1; ++i) {
        r.iterations = int(i + 1);
        smoothed = movingAverageValid(work, hw);
        // stops when the recovered area is within tol of the added one, or has passed it
        if ((known - residualArea(smoothed)) / known < tol)
            break;
        for (std::size_t k = 0; k < m; ++k)
            work[hw + k] = std::min(padded[hw + k], smoothed[k]);
    }
    r.baseline.assign(smoothed.begin() + std::ptrdiff_t(lo), smoothed.begin() + std::ptrdiff_t(lo + n));
    r.halfWindow = int(hw);
    return r;
}

}  // namespace tvn::baseline::smooth
