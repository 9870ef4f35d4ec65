// Morphological baselines: grey openings and their averages, mollified iterations, rolling ball,
// and penalised fits anchored at the minima between flat stretches of an opening.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/executor.h"
#include "baseline/methods.h"
#include "baseline/pspline.h"
#include "baseline/smoothing.h"

namespace tvn::baseline::morphological {

namespace {

constexpr std::size_t kPiece = std::size_t(1) << 16;

// The relative difference with its two sums taken per piece of kPiece samples and the pieces
// added in order: the same number for any thread count.
double piecewiseRelativeDifference(CSpan oldValues, CSpan newValues)
{
    const std::size_t n = oldValues.size();
    if (n <= kPiece)
        return relativeDifference(oldValues, newValues);
    const std::size_t pieces = (n + kPiece - 1) / kPiece;
    std::vector<double> num(pieces), den(pieces);
    tvn::parallelFor(pieces, 1, [&](std::size_t p0, std::size_t p1) {
        for (std::size_t p = p0; p < p1; ++p) {
            double a = 0.0, b = 0.0;
            for (std::size_t i = p * kPiece; i < std::min(n, (p + 1) * kPiece); ++i) {
                const double d = newValues[i] - oldValues[i];
                a += d * d;
                b += oldValues[i] * oldValues[i];
            }
            num[p] = a;
            den[p] = b;
        }
    });
    double a = 0.0, b = 0.0;
    for (std::size_t p = 0; p < pieces; ++p) {
        a += num[p];
        b += den[p];
    }
    return std::sqrt(a) / std::max(std::sqrt(b), std::numeric_limits<double>::min());
}

}  // namespace

namespace {

// The search with one opening per candidate window (two alive at a time, in reused buffers): for
// short signals and for candidates wider than the mirrored signal.
std::size_t directWindowSearch(CSpan y, long long increment, long long maxHits, double windowTol,
                               long long maxHalfWindow, long long minHalfWindow)
{
    // Two openings alive at a time, in reused buffers. With a step of one the erosion of the next
    // window is the three-point minimum of the current one (the windows of i - 1 and i + 1 cover
    // the wider window of i; the mirrored ends repeat the edge values), one vectorisable pass
    // in place of a full running minimum; only the dilation is recomputed per window.
    const std::size_t len = y.size();
    MorphologyBuffers buf;
    Vec erosion(len), grown(len), opening(len), next(len);
    movingMinInto(y, std::size_t(minHalfWindow), erosion, buf);
    movingMaxInto(erosion, std::size_t(minHalfWindow), opening, buf);
    long long hits = 0;
    long long best = minHalfWindow;
    for (long long hw = minHalfWindow + increment; hw < maxHalfWindow; hw += increment) {
        if (increment == 1 && len >= 2) {
            const double *e = erosion.data();
            double *g = grown.data();
            g[0] = std::min(e[0], e[1]);
            g[len - 1] = std::min(e[len - 2], e[len - 1]);
            tvn::parallelFor(len - 2, kPiece, [&](std::size_t b, std::size_t end) {
                for (std::size_t i = b + 1; i < end + 1; ++i)
                    g[i] = std::min(std::min(e[i - 1], e[i]), e[i + 1]);
            });
            erosion.swap(grown);
        } else {
            movingMinInto(y, std::size_t(hw), erosion, buf);
        }
        movingMaxInto(erosion, std::size_t(hw), next, buf);
        if (piecewiseRelativeDifference(opening, next) < windowTol) {
            if (hits == 0)
                best = hw - increment;  // the first window within tolerance
            if (++hits >= maxHits)
                break;
        } else if (hits) {
            hits = 0;
        }
        opening.swap(next);
    }
    return std::size_t(std::max(best, 1LL));
}

// The same search over the component tree of the mirrored signal, O(n) after the tree.
//
// A flat opening of width w is, at sample i, the highest level t at which the run of samples >= t
// around i holds w samples or more. In the min-rooted Cartesian tree every node is such a run (its
// subtree's interval) at its own value, so the opening at i is the value of the nearest ancestor
// of i (i included) whose interval holds w samples or more. Widening the window from w0 to w1
// drops the nodes of lengths [w0, w1): every sample whose nearest kept node is dropped falls to the
// value of the nearest node still kept, and nothing else changes. Each node is dropped once, so
// the differences of all successive openings cost one pass over the nodes in order of length.
// Candidates of w samples see only samples within w - 1 of the data, so the data mirrored by
// `margin` >= the widest candidate - 1 on both sides gives the openings of the mirrored data.
// Candidates stop below maxHalfWindow; `finished` tells whether the hits ended the search first.
struct TreeSearch {
    std::size_t best = 1;
    bool finished = false;
};

TreeSearch treeWindowSearch(CSpan y, long long increment, long long maxHits, double windowTol, long long maxHalfWindow,
                            long long minHalfWindow, std::size_t margin)
{
    using U = std::uint32_t;
    constexpr U kNone = std::numeric_limits<U>::max();
    const std::size_t n = y.size(), total = n + 2 * margin;
    auto value = [&](std::size_t j) {
        const std::ptrdiff_t k = std::ptrdiff_t(j) - std::ptrdiff_t(margin);
        if (k < 0)
            return y[std::size_t(-k - 1)];
        if (k >= std::ptrdiff_t(n))
            return y[2 * n - 1 - std::size_t(k)];
        return y[std::size_t(k)];
    };
    // Samples of the mirrored data are looked up where needed: no copy of the data.
    auto ext = [&](std::size_t j) { return value(j); };

    // Cartesian tree by a stack: equal values nest to the right, so a node's interval runs from
    // after the last sample <= it to before the next sample < it.
    std::vector<U> parent(total, kNone), lo(total), hi(total), stack;
    stack.reserve(1024);
    for (std::size_t j = 0; j < total; ++j) {
        U last = kNone;
        while (!stack.empty() && ext(stack.back()) > ext(j)) {
            last = stack.back();
            stack.pop_back();
        }
        if (last != kNone)
            parent[last] = U(j);
        if (!stack.empty())
            parent[j] = stack.back();
        stack.push_back(U(j));
    }
    // Intervals: a node's low end is after the stack entry below it when it was pushed, its high
    // end before the sample that popped it.
    stack.clear();
    for (std::size_t j = 0; j < total; ++j) {
        while (!stack.empty() && ext(stack.back()) > ext(j)) {
            hi[stack.back()] = U(j - 1);
            stack.pop_back();
        }
        lo[j] = stack.empty() ? 0 : stack.back() + 1;
        stack.push_back(U(j));
    }
    for (U j : stack)
        hi[j] = U(total - 1);

    // Nodes holding data samples, by length (a counting sort); the others change no opening.
    auto length = [&](std::size_t a) { return std::size_t(hi[a] - lo[a] + 1); };
    auto count = [&](std::size_t a) {
        const std::size_t a0 = std::max<std::size_t>(lo[a], margin), a1 = std::min<std::size_t>(hi[a], margin + n - 1);
        return a1 >= a0 ? U(a1 - a0 + 1) : U(0);
    };
    std::vector<U> byLength;
    {
        std::vector<U> start(total + 2, 0);
        for (std::size_t a = 0; a < total; ++a)
            if (count(a) > 0)
                ++start[length(a) + 1];
        for (std::size_t k = 1; k < start.size(); ++k)
            start[k] += start[k - 1];
        byLength.resize(start.back());
        for (std::size_t a = 0; a < total; ++a)
            if (count(a) > 0)
                byLength[start[length(a)]++] = U(a);
    }

    // The opening of the first window: each data sample takes the value of its nearest node kept.
    std::size_t w0 = std::size_t(2 * minHalfWindow + 1);
    Vec target(total);
    for (std::size_t k = byLength.size(); k-- > 0;) {
        const U a = byLength[k];
        target[a] = length(a) >= w0 || parent[a] == kNone ? ext(a) : target[parent[a]];
    }
    long double squares = 0.0L;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = target[margin + i];
        squares += (long double)(v * v);
    }

    std::vector<U> own(total, 0);
    std::size_t next = 0;
    while (next < byLength.size() && length(byLength[next]) < w0)
        ++next;
    long long hits = 0;
    long long best = minHalfWindow;
    for (long long hw = minHalfWindow + increment; hw < maxHalfWindow; hw += increment) {
        const std::size_t w1 = std::size_t(2 * hw + 1);
        std::size_t end = next;
        while (end < byLength.size() && length(byLength[end]) < w1)
            ++end;
        // Samples each dropped node holds itself: its own minus those of its dropped children
        // (children are shorter, so they come first).
        for (std::size_t k = next; k < end; ++k) {
            const U a = byLength[k];
            own[a] += count(a);
            const U p = parent[a];
            if (p != kNone && length(p) < w1)
                own[p] -= count(a);
        }
        // Parents first: where each dropped node's samples fall to.
        long double change = 0.0L, squareChange = 0.0L;
        for (std::size_t k = end; k-- > next;) {
            const U a = byLength[k];
            const U p = parent[a];
            const double to = length(p) >= w1 ? ext(p) : target[p];
            target[a] = to;
            const double d = ext(a) - to;
            change += (long double)own[a] * (long double)(d * d);
            squareChange += (long double)own[a] * ((long double)(to * to) - (long double)(ext(a) * ext(a)));
        }
        const double den = std::max(std::sqrt(double(std::max(squares, 0.0L))), std::numeric_limits<double>::min());
        squares += squareChange;
        next = end;
        w0 = w1;
        if (std::sqrt(double(change)) / den < windowTol) {
            if (hits == 0)
                best = hw - increment;  // the first window within tolerance
            if (++hits >= maxHits)
                return {std::size_t(std::max(best, 1LL)), true};
        } else if (hits) {
            hits = 0;
        }
    }
    return {std::size_t(std::max(best, 1LL)), false};
}

}  // namespace

std::size_t optimize_window(CSpan y, long long increment, long long maxHits, double windowTol, long long maxHalfWindow,
                            long long minHalfWindow)
{
    const long long n = (long long)y.size();
    if (maxHalfWindow < 0)
        maxHalfWindow = (n - 1) / 2;
    if (minHalfWindow < 0)
        minHalfWindow = 1;
    if (increment < 1)
        valueError("increment must be greater than 0");
    // The search usually ends long before the widest candidate: the tree is built for candidates
    // below a cap, with a margin for the widest of them, and again for a doubled cap when the
    // candidates below it did not end the search (same decisions, as they see the same
    // openings). The margin must stay within one mirror image and the node numbers in 32 bits.
    long long cap = std::min(maxHalfWindow, minHalfWindow + std::max(64 * increment, n / 1024));
    for (;;) {
        const long long widest = std::max(minHalfWindow, cap - 1 - (cap - 1 - minHalfWindow) % increment);
        const long long margin = 2 * widest;
        if (n < 64 || margin > n || n + 2 * margin >= (1LL << 32) - 1)
            return directWindowSearch(y, increment, maxHits, windowTol, maxHalfWindow, minHalfWindow);
        const TreeSearch r =
            treeWindowSearch(y, increment, maxHits, windowTol, cap, minHalfWindow, std::size_t(margin));
        if (r.finished || cap >= maxHalfWindow)
            return r.best;
        cap = std::min(maxHalfWindow, minHalfWindow + 2 * (cap - minHalfWindow));
    }
}

namespace {

// The keys every morphological method takes besides its own: the window search settings (loose
// keywords, used only when the half window is estimated).
constexpr const char *kWindowKeys[] = {"increment", "max_hits", "window_tol", "max_half_window", "min_half_window"};

std::size_t checkHalfWindow(std::int64_t hw)
{
    if (hw < 1)
        valueError("half_window must be greater than 0");
    return std::size_t(hw);
}

// Resolves the half window: the given one, or the estimate from the loose window keywords.
std::size_t halfWindowOf(CSpan y, const ParamReader &p, const char *key = "half_window")
{
    const auto hw = p.getOptInt(key);
    if (hw)
        return checkHalfWindow(*hw);
    for (const auto &k : p.extraKeys()) {
        bool known = false;
        for (const char *w : kWindowKeys)
            known = known || k == w;
        if (!known)
            typeError("optimize_window() got an unexpected keyword argument '" + k + "'");
    }
    return optimize_window(y, p.getInt("increment", 1), p.getInt("max_hits", 3), p.getDouble("window_tol", 1e-6),
                           p.getOptInt("max_half_window").value_or(-1), p.getOptInt("min_half_window").value_or(-1));
}

Vec avgOpening(CSpan y, std::size_t h, const Vec *opening = nullptr)
{
    Vec own;
    if (!opening) {
        own = greyOpening(y, h);
        opening = &own;
    }
    const Vec dil = movingMax(*opening, h);
    const Vec ero = movingMin(*opening, h);
    Vec out(y.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = 0.5 * (dil[i] + ero[i]);
    return out;
}

Vec centre(const Vec &padded, std::size_t pad, std::size_t n)
{
    return Vec(padded.begin() + std::ptrdiff_t(pad), padded.begin() + std::ptrdiff_t(pad + n));
}

}  // namespace

FitResult mpls(CSpan yIn, CSpan, const Dict &params)
{
    ParamReader p(params,
                  {"half_window", "lam", "p", "diff_order", "tol", "max_iter", "weights", "x_data", "window_kwargs"},
                  true);
    checkFinite(yIn);
    const double pv = p.getDouble("p", 0.0);
    if (!(pv >= 0 && pv <= 1))
        valueError("p must be between 0 and 1");
    const double lam = checkLam(p.getDouble("lam", 1e6));
    const int diffOrder = checkDiffOrder(p.getInt("diff_order", 2));
    const std::size_t n = yIn.size();
    const std::size_t h = halfWindowOf(yIn, p);
    const Vec rough = greyOpening(yIn, h);
    // ends of the flat stretches of the opening: exactly one neighbour difference is zero
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < n; ++i) {
        const bool leftFlat = i == 0 || rough[i] - rough[i - 1] == 0.0;
        const bool rightFlat = i + 1 == n || rough[i + 1] - rough[i] == 0.0;
        if (leftFlat != rightFlat)
            ends.push_back(i);
    }
    Vec w(n, pv);
    // the lowest sample between the end of one stretch and the start of the next anchors the fit
    for (std::size_t k = 1; k + 1 < ends.size(); k += 2) {
        const std::size_t a = ends[k], b = ends[k + 1];
        std::size_t best = a;
        for (std::size_t i = a; i <= b; ++i)
            if (yIn[i] < yIn[best])
                best = i;
        w[best] = 1 - pv;
    }
    if (n <= std::size_t(diffOrder))
        valueError("data size must be greater than the difference order");
    WhittakerSystem sys(n, lam, diffOrder);
    Vec rhs(n);
    for (std::size_t i = 0; i < n; ++i)
        rhs[i] = w[i] * yIn[i];
    FitResult r;
    r.baseline = sys.solve(w, rhs);
    r.halfWindow = int(h);
    return r;
}

FitResult mor(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(params, {"half_window", "x_data", "window_kwargs"}, true);
    checkFiniteOrEmpty(y);
    const std::size_t h = halfWindowOf(y, p);
    const Vec opening = greyOpening(y, h);
    const Vec avg = avgOpening(y, h, &opening);
    FitResult r;
    r.baseline.resize(y.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        r.baseline[i] = std::min(opening[i], avg[i]);
    r.halfWindow = int(h);
    return r;
}

FitResult imor(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(params, {"half_window", "tol", "max_iter", "x_data", "window_kwargs"}, true);
    checkFiniteOrEmpty(y);
    const std::size_t h = halfWindowOf(y, p);
    const double tol = p.getDouble("tol", 1e-3);
    const auto maxIter = p.getInt("max_iter", 200);
    Vec baseline(y.begin(), y.end());
    FitResult r;
    for (std::int64_t i = 0; i < maxIter + 1; ++i) {
        r.iterations = int(i + 1);
        Vec next = avgOpening(baseline, h);
        for (std::size_t k = 0; k < y.size(); ++k)
            next[k] = std::min(y[k], next[k]);
        if (relativeDifference(baseline, next) < tol)
            break;
        baseline.swap(next);
    }
    r.baseline = std::move(baseline);
    r.halfWindow = int(h);
    return r;
}

FitResult mormol(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(params,
                  {"half_window", "tol", "max_iter", "smooth_half_window", "pad_kwargs", "x_data", "window_kwargs",
                   "mode", "extrapolate_window"},
                  true);
    checkFinite(y);
    const std::size_t h = halfWindowOf(y, p);
    const double tol = p.getDouble("tol", 1e-3);
    const auto maxIter = p.getInt("max_iter", 250);
    const auto smoothHw = p.getOptInt("smooth_half_window");
    if (smoothHw && *smoothHw < 1)
        valueError("smooth_half_window must be greater than 0");
    const std::size_t n = y.size(), ws = 2 * h + 1;
    const Vec kernel = mollifierKernel(ws);
    const Vec smoothKernel = smoothHw ? mollifierKernel(std::size_t(*smoothHw)) : Vec();
    const Vec yp = padExtrapolate(y, ws);
    Vec baseline(yp.size(), 0.0), diff(yp.size());
    FitResult r;
    for (std::int64_t i = 0; i < maxIter + 1; ++i) {
        r.iterations = int(i + 1);
        const Vec old = baseline;
        for (std::size_t k = 0; k < yp.size(); ++k)
            diff[k] = yp[k] - baseline[k];
        Vec inner = smoothHw ? paddedConvolve(diff, smoothKernel) : diff;
        const Vec step = paddedConvolve(movingMin(inner, h), kernel);
        for (std::size_t k = 0; k < yp.size(); ++k)
            baseline[k] += step[k];
        if (relativeDifference(CSpan(old).subspan(ws, n), CSpan(baseline).subspan(ws, n)) < tol)
            break;
    }
    r.baseline = centre(baseline, ws, n);
    r.halfWindow = int(h);
    return r;
}

FitResult amormol(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(
        params,
        {"half_window", "tol", "max_iter", "pad_kwargs", "x_data", "window_kwargs", "mode", "extrapolate_window"},
        true);
    checkFinite(y);
    const std::size_t h = halfWindowOf(y, p);
    const double tol = p.getDouble("tol", 1e-3);
    const auto maxIter = p.getInt("max_iter", 200);
    const std::size_t n = y.size(), ws = 2 * h + 1;
    const Vec kernel = mollifierKernel(ws);
    const Vec yp = padExtrapolate(y, ws);
    Vec baseline = yp, mixed(yp.size());
    FitResult r;
    for (std::int64_t i = 0; i < maxIter + 1; ++i) {
        r.iterations = int(i + 1);
        const Vec old = baseline;
        const Vec closing = greyClosing(baseline, h);
        const Vec opening = greyOpening(baseline, h);
        for (std::size_t k = 0; k < yp.size(); ++k)
            mixed[k] = std::min(yp[k], 0.5 * (closing[k] + opening[k]));
        baseline = paddedConvolve(mixed, kernel);
        if (relativeDifference(CSpan(old).subspan(ws, n), CSpan(baseline).subspan(ws, n)) < tol)
            break;
    }
    r.baseline = centre(baseline, ws, n);
    r.halfWindow = int(h);
    return r;
}

namespace {
// A moving average of `rough` over 2 * smooth + 1 samples, the ends extended linearly.
Vec smoothedRough(const Vec &rough, std::size_t smooth)
{
    const Vec padded = padExtrapolate(rough, smooth);
    return movingAverageValid(padded, smooth);
}
}  // namespace

FitResult rolling_ball(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(
        params,
        {"half_window", "smooth_half_window", "pad_kwargs", "x_data", "window_kwargs", "mode", "extrapolate_window"},
        true);
    checkFiniteOrEmpty(y);
    const std::size_t h = halfWindowOf(y, p);
    const auto smoothHw = p.getOptInt("smooth_half_window");
    if (smoothHw && *smoothHw < 0)
        valueError("smooth_half_window must be greater than or equal to 0");
    const std::size_t s = smoothHw ? std::size_t(*smoothHw) : h;
    FitResult r;
    r.baseline = smoothedRough(greyOpening(y, h), s);
    r.halfWindow = int(h);
    return r;
}

FitResult mwmv(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(
        params,
        {"half_window", "smooth_half_window", "pad_kwargs", "x_data", "window_kwargs", "mode", "extrapolate_window"},
        true);
    checkFiniteOrEmpty(y);
    const std::size_t h = halfWindowOf(y, p);
    const auto smoothHw = p.getOptInt("smooth_half_window");
    if (smoothHw && *smoothHw < 0)
        valueError("smooth_half_window must be greater than or equal to 0");
    const std::size_t s = smoothHw ? std::size_t(*smoothHw) : h;
    FitResult r;
    r.baseline = smoothedRough(movingMin(y, h), s);
    r.halfWindow = int(h);
    return r;
}

FitResult tophat(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(params, {"half_window", "x_data", "window_kwargs"}, true);
    checkFiniteOrEmpty(y);
    const std::size_t h = halfWindowOf(y, p);
    FitResult r;
    r.baseline = greyOpening(y, h);
    r.halfWindow = int(h);
    return r;
}

FitResult mpspline(CSpan y, CSpan x, const Dict &params)
{
    return mpsplineWithSteps(y, x, params, nullptr);
}

FitResult mpsplineWithSteps(CSpan y, CSpan x, const Dict &params, MpsplineSteps *steps)
{
    ParamReader p(params,
                  {"half_window", "lam", "lam_smooth", "p", "num_knots", "spline_degree", "diff_order", "weights",
                   "pad_kwargs", "x_data", "window_kwargs"},
                  true);
    checkFinite(y);
    // arrays and mappings cannot come through a fit record: only None is accepted
    for (const char *key : {"weights", "pad_kwargs"}) {
        const QVariant *v = params.find(key);
        if (v && !isNone(*v))
            typeError(std::string(key) + " must be None");
    }
    const double pv = p.getDouble("p", 0.0);
    if (!(pv >= 0 && pv <= 1))
        valueError("p must be between 0 and 1");
    const double lam = checkLam(p.getDouble("lam", 1e4));
    const double lamSmooth = checkLam(p.getDouble("lam_smooth", 1e-2));
    const int diffOrder = checkDiffOrder(p.getInt("diff_order", 2));
    const std::size_t n = y.size();
    PSpline spline(x, p.getInt("num_knots", 100), p.getInt("spline_degree", 3), diffOrder, lamSmooth);

    // weight the samples a three-sample closing leaves in place: downward noise spikes get none
    const Vec closing = greyClosing(y, 1);
    Vec w(n);
    for (std::size_t i = 0; i < n; ++i)
        w[i] = y[i] == closing[i] ? 1.0 : 0.0;
    // a light smoothing through them, on which the window and the anchors are found
    const Vec smooth = spline.solve(w, y);
    if (steps) {
        steps->closingWeights = w;
        steps->splineFit = smooth;
    }
    const std::size_t h = halfWindowOf(smooth, p);
    const std::size_t ws = 2 * h + 1;
    const Vec padded = padExtrapolate(smooth, ws);
    const Vec opening = greyOpening(padded, h);
    const Vec avg = avgOpening(padded, h, &opening);
    // anchors: where the smoothed curve is its own robust opening
    for (std::size_t i = 0; i < n; ++i)
        w[i] = smooth[i] == std::min(opening[ws + i], avg[ws + i]) ? 1 - pv : pv;
    for (double &v : spline.penalty().band)
        v *= lam / lamSmooth;
    FitResult r;
    r.baseline = spline.solve(w, smooth);
    r.halfWindow = int(h);
    if (steps) {
        steps->halfWindow = h;
        steps->finalWeights = std::move(w);
    }
    return r;
}

FitResult jbcd(CSpan y, CSpan, const Dict &params)
{
    ParamReader p(params,
                  {"half_window", "alpha", "beta", "gamma", "beta_mult", "gamma_mult", "diff_order", "max_iter", "tol",
                   "tol_2", "robust_opening", "x_data", "window_kwargs"},
                  true);
    checkFinite(y);
    const double alpha = p.getDouble("alpha", 0.1);
    double beta = p.getDouble("beta", 10.0);
    double gamma = p.getDouble("gamma", 1.0);
    const double betaMult = p.getDouble("beta_mult", 1.1);
    const double gammaMult = p.getDouble("gamma_mult", 0.909);
    const int diffOrder = checkDiffOrder(p.getInt("diff_order", 1));
    const auto maxIter = p.getInt("max_iter", 20);
    const double tol = p.getDouble("tol", 1e-2);
    const double tol2 = p.getDouble("tol_2", 1e-3);
    const bool robust = p.getBool("robust_opening", true);
    const std::size_t n = y.size();
    if (n <= std::size_t(diffOrder))
        valueError("data size must be greater than the difference order");
    const std::size_t h = halfWindowOf(y, p);
    Vec opening = greyOpening(y, h);
    if (robust) {
        const Vec avg = avgOpening(y, h, &opening);
        for (std::size_t i = 0; i < n; ++i)
            opening[i] = std::min(opening[i], avg[i]);
    }
    // Alternating minimisation of 1/2 |y - b - s|^2 + alpha |b - opening|^2 + beta |D b|^2 + gamma/2 |D s|^2:
    // the signal s for the last baseline, then the baseline for that signal; beta grows and gamma
    // shrinks each round.
    const SymBand penalty = diffPenalty(n, diffOrder);
    SymBand system(n, penalty.bw);
    auto solveWith = [&](double diag, double scale, Vec &rhs) {
        for (std::size_t k = 0; k < penalty.band.size(); ++k)
            system.band[k] = scale * penalty.band[k];
        for (std::size_t j = 0; j < n; ++j)
            system.band[j] += diag;
        solveSymBand(system, rhs);
    };
    Vec baselineOld = opening, signalOld(y.begin(), y.end()), signal(n), baseline(n);
    FitResult r;
    for (std::int64_t i = 0; i < maxIter + 1; ++i) {
        r.iterations = int(i + 1);
        for (std::size_t k = 0; k < n; ++k)
            signal[k] = y[k] - baselineOld[k];
        solveWith(1.0, gamma, signal);
        for (std::size_t k = 0; k < n; ++k)
            baseline[k] = y[k] - signal[k] + 2 * alpha * opening[k];
        solveWith(1 + 2 * alpha, 2 * beta, baseline);
        const bool done =
            relativeDifference(signalOld, signal) < tol && relativeDifference(baselineOld, baseline) < tol2;
        signalOld.swap(signal);
        baselineOld.swap(baseline);
        if (done)
            break;
        beta *= betaMult;
        gamma *= gammaMult;
    }
    r.baseline = std::move(baselineOld);  // the newest fit
    r.halfWindow = int(h);
    return r;
}

}  // namespace tvn::baseline::morphological
