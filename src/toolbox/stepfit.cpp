#include "toolbox/stepfit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>

#include <QLoggingCategory>

#include "base/errors.h"
#include "fit/minimizer.h"
#include "fit/minpack.h"
#include "toolbox/gramlm.h"

Q_LOGGING_CATEGORY(lcStepFit, "tvn.toolbox.fit", QtInfoMsg)

namespace tvn::toolbox {

namespace {

std::atomic<std::int64_t> g_unconverged{0}, g_fits{0}, g_evaluations{0};

void countFit(int nfev)
{
    g_fits.fetch_add(1, std::memory_order_relaxed);
    g_evaluations.fetch_add(nfev, std::memory_order_relaxed);
}

using namespace gramlm;

void noteUnconverged(const char *what, const fit::MinimizerResult &r)
{
    ++g_unconverged;
    // one line per fit only when asked for: a run counts its unconverged fits in one line
    qCDebug(lcStepFit) << what << "stopped without converging after" << r.nfev
                       << "evaluations:" << QString::fromStdString(r.lmdifMessage);
}

void noteUnconverged(const char *what, const LmOutcome &r)
{
    ++g_unconverged;
    qCDebug(lcStepFit) << what << "stopped without converging after" << r.nfev << "evaluations:" << lmText(r.info);
}

[[gnu::always_inline]] inline double heavisideOf(double x)
{
    return x < 0 ? 0.0 : x == 0 ? 0.5 : x > 0 ? 1.0 : x;
}

// The rise of one step at t: H(t - mu) (1 - exp((mu - t) / tau)), 0 before the step (where the
// exponential would overflow) and at a zero time constant on the step itself.
double rise(double t, double mu, double tau)
{
    const double h = heavisideOf(t - mu);
    if (h == 0)
        return 0;
    const double x = (t - mu) / tau;
    // Beyond 38 time constants exp(-x) < 2^-54, so 1 - exp(-x) rounds to exactly 1.
    if (h == 1 && x > 38)
        return 1;
    const double r = 1 - std::exp(-x);
    return std::isnan(r) ? 0.0 : h * r;
}

// rise() at t and, after the step, exp((mu - t) / tau) for the derivatives, from one exponential.
// Far past the step the exponential is below 2^-54 of the terms it meets and is not taken (the
// slow underflow path of exp is skipped).
struct Step {
    double h, rise, decay;
};

[[gnu::always_inline]] inline Step stepAt(double t, double mu, double tau)
{
    const double h = heavisideOf(t - mu);
    if (h == 0)
        return {0, 0, 0};
    const double x = (t - mu) / tau;
    if (x > 38)
        return {h, h == 1 ? 1.0 : h * (1 - std::exp(-x)), 0};
    const double e = std::exp(-x), r = 1 - e;
    return {h, std::isnan(r) ? 0.0 : h * r, e};
}

bool allFinite(const double *v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Copies the upper triangle of an n x n matrix into its lower one.
void mirrorUpper(double *G, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            G[j * n + i] = G[i * n + j];
}

struct Transit {
    size_t begin, end;
};

struct MultiStateScratch {
    std::vector<int> nzIndex;
    std::vector<double> nzValue;
    std::vector<Transit> transits;
    std::vector<size_t> bounds;
    std::vector<int> state;     // per step in a stretch: 0 before, 1 in transit, 2 past
    std::vector<double> decay;  // per step: its exponential at the current row
    std::vector<double> ratio;  // per step: the exponential's factor from one row to the next
};

// The first row in [0, m) at which a predicate monotone in the row turns true (m when never),
// searched from a guess.
template <class Pred> size_t firstRow(size_t m, double guess, Pred pred)
{
    size_t k = !(guess > 0) ? 0 : guess >= double(m) ? m : size_t(guess);
    while (k > 0 && pred(k - 1))
        --k;
    while (k < m && !pred(k))
        ++k;
    return k;
}

// Rows [begin, end) in which a step (finite mu, tau != 0) is in transit: before begin it has not
// started, from end on it is complete. A negative time constant never completes: its exponential
// grows to the last row. Rows are classified with stepAt's own expressions.
Transit transitRows(size_t m, double dt, double mu, double tau)
{
    const size_t begin = firstRow(m, mu / dt, [&](size_t k) { return double(k) * dt - mu >= 0; });
    if (tau < 0)
        return {begin, m};
    const size_t end = firstRow(m, (mu + 38 * tau) / dt, [&](size_t k) { return (double(k) * dt - mu) / tau > 38; });
    return {begin, std::max(begin, end)};
}

// Sums of the two-state residuals and their derivatives over rows: the upper triangle of J'J,
// J'f and the sum of squares.
struct TwoStateSums {
    double A[6][6] = {};
    double f[6] = {};
    double ss = 0;
};

// Where a column sits in a list of them.
template <size_t K> constexpr size_t columnAt(const std::array<int, K> &cols, int col)
{
    size_t i = 0;
    while (cols[i] != col)
        ++i;
    return i;
}

// Rows [begin, end) of one stretch in which step 1 is wholly before (0), in transit (1) or past
// (2), and step 2 likewise; at least one of them in transit. Only the columns that are not zero
// throughout are summed: mu and tau of a step in transit, a, and b (the column of ones, whose
// products are the other columns' plain sums and, with itself, the count of rows). In transit a
// step's exponential changes by the same factor from row to row, so it is taken by that factor
// and afresh every kExpAnchor rows: a few roundings off the exponential itself, where slow edges
// would otherwise cost one per row and step.
//
// The rows go a block of kExpAnchor at a time: first the block's columns and residuals, then
// their sums one column's products at a time, each sum in kLanes running parts. The lanes keep
// the additions independent and the few sums of one column fit the registers, so the compiler
// keeps them there and can pair the lanes in vector instructions.
template <int S1, int S2>
void twoStateStretch(const double *data, double sign, double dt, const double *v, size_t begin, size_t end,
                     TwoStateSums &acc)
{
    static_assert(S1 == 1 || S2 == 1);
    constexpr size_t kExpAnchor = 32, kLanes = 4;
    static_assert(kExpAnchor % kLanes == 0);
    // the columns summed besides b, in order: mu1, mu2, a, tau1, tau2 as far as they vary; the
    // residual follows them in the block
    constexpr int kCols = 1 + 2 * (S1 == 1) + 2 * (S2 == 1);
    constexpr int kPairs = kCols * (kCols + 1) / 2;
    static constexpr std::array<int, kCols> cols = [] {
        std::array<int, kCols> c{};
        int n = 0;
        if (S1 == 1)
            c[size_t(n++)] = 0;
        if (S2 == 1)
            c[size_t(n++)] = 1;
        c[size_t(n++)] = 2;
        if (S1 == 1)
            c[size_t(n++)] = 4;
        if (S2 == 1)
            c[size_t(n++)] = 5;
        return c;
    }();
    const double mu1 = v[0], mu2 = v[1], a = v[2], b = v[3], tau1 = v[4], tau2 = v[5];
    const double inv1 = 1 / tau1, inv2 = 1 / tau2;
    const double r1 = S1 == 1 ? std::exp(-dt / tau1) : 0.0, r2 = S2 == 1 ? std::exp(-dt / tau2) : 0.0;
    const double by1 = S1 == 1 ? std::exp(-double(kLanes) * dt / tau1) : 0.0;
    const double by2 = S2 == 1 ? std::exp(-double(kLanes) * dt / tau2) : 0.0;
    constexpr double past1 = S1 == 2 ? 1.0 : 0.0, past2 = S2 == 2 ? 1.0 : 0.0;
    // per lane: the products of the columns (pairs in row order), their plain sums (the b
    // column's products), their products with the residual, the residual's sum and its square
    double sxx[kPairs][kLanes] = {}, sx[kCols][kLanes] = {}, sxr[kCols][kLanes] = {};
    double sr[kLanes] = {}, srr[kLanes] = {};
    // one block: its columns and residuals, zero in the rows past its end up to a whole lane
    double x[kCols + 1][kExpAnchor];
    double e1[kExpAnchor], e2[kExpAnchor];
    // a step's exponentials over the block of rows from k0: the anchor, by the factor to the first
    // lanes' rows, and by its kLanes-th power to each lane's next row
    const auto exponentials = [&](double *e, size_t k0, double mu, double tau, double r, double by) {
        double lane[kLanes];
        lane[0] = std::exp(-((double(k0) * dt - mu) / tau));
#pragma GCC unroll 8
        for (size_t u = 1; u < kLanes; ++u)
            lane[u] = lane[u - 1] * r;
        for (size_t k = 0; k < kExpAnchor; k += kLanes)
#pragma GCC unroll 8
            for (size_t u = 0; u < kLanes; ++u) {
                e[k + u] = lane[u];
                lane[u] *= by;
            }
    };
    // row u of the block from k0 into x, with the steps' Heaviside factors h1 and h2; kd is the
    // row's number as a double and y its sample
    const auto row = [&](size_t u, double kd, double y, double h1, double h2) __attribute__((always_inline))
    {
        const double t = kd * dt;
        double rise1 = past1, rise2 = past2;
        if constexpr (S1 == 1) {
            const double d = t - mu1, q = a * h1 * e1[u] * inv1;
            rise1 = h1 * (1 - e1[u]);
            x[columnAt(cols, 0)][u] = q;
            x[columnAt(cols, 4)][u] = q * d * inv1;
        }
        if constexpr (S2 == 1) {
            const double d = t - mu2, q = -a * h2 * e2[u] * inv2;
            rise2 = h2 * (1 - e2[u]);
            x[columnAt(cols, 1)][u] = q;
            x[columnAt(cols, 5)][u] = q * d * inv2;
        }
        const double c = rise2 - rise1;
        x[columnAt(cols, 2)][u] = c;
        x[kCols][u] = a * c + b - sign * y;
    };
    // the rows' numbers within a block: with the block's first, a sum of integers below 2^53, so
    // the row's number exactly
    static constexpr std::array<double, kExpAnchor> offsets = [] {
        std::array<double, kExpAnchor> o{};
        for (size_t u = 0; u < kExpAnchor; ++u)
            o[u] = double(u);
        return o;
    }();
    // A step's rows start where t - mu >= 0, so only in the stretch's first row can t == mu give
    // its Heaviside factor the half.
    const double first = double(begin) * dt;
    const double h1 = S1 == 1 && first - mu1 == 0 ? 0.5 : 1.0, h2 = S2 == 1 && first - mu2 == 0 ? 0.5 : 1.0;
    double y[kExpAnchor];
    for (size_t k0 = begin; k0 < end; k0 += kExpAnchor) {
        const size_t n = std::min(kExpAnchor, end - k0), padded = (n + kLanes - 1) / kLanes * kLanes;
        if constexpr (S1 == 1)
            exponentials(e1, k0, mu1, tau1, r1, by1);
        if constexpr (S2 == 1)
            exponentials(e2, k0, mu2, tau2, r2, by2);
        // The whole block at once (a short one's samples padded), then its rows past the end cleared
        // up to a whole lane; the sums stop there.
        std::copy(data + k0, data + k0 + n, y);
        std::fill(y + n, y + kExpAnchor, 0.0);
        const double kd = double(std::int64_t(k0));
        for (size_t u = 0; u < kExpAnchor; ++u)
            row(u, kd + offsets[u], y[u], 1.0, 1.0);
        if (k0 == begin && (h1 != 1 || h2 != 1))
            row(0, kd, y[0], h1, h2);
        for (size_t u = n; u < padded; ++u)
#pragma GCC unroll 8
            for (int i = 0; i <= kCols; ++i)
                x[i][u] = 0;
        const double *res = x[kCols];
        for (size_t k = 0; k < padded; k += kLanes)
#pragma GCC unroll 8
            for (size_t u = 0; u < kLanes; ++u) {
                sr[u] += res[k + u];
                srr[u] += res[k + u] * res[k + u];
            }
        int p = 0;
#pragma GCC unroll 8
        for (int i = 0; i < kCols; ++i) {
            const double *xi = x[i];
            for (size_t k = 0; k < padded; k += kLanes)
#pragma GCC unroll 8
                for (size_t u = 0; u < kLanes; ++u) {
                    sx[i][u] += xi[k + u];
                    sxr[i][u] += xi[k + u] * res[k + u];
#pragma GCC unroll 8
                    for (int l = i; l < kCols; ++l)
                        sxx[p + l - i][u] += xi[k + u] * x[l][k + u];
                }
            p += kCols - i;
        }
    }
    const auto total = [](const double *lane) {
        double s = 0;
#pragma GCC unroll 8
        for (size_t u = 0; u < kLanes; ++u)
            s += lane[u];
        return s;
    };
    acc.ss += total(srr);
    acc.f[3] += total(sr);
    acc.A[3][3] += double(end - begin);
    int p = 0;
    for (int i = 0; i < kCols; ++i) {
        const size_t ci = size_t(cols[size_t(i)]);
        acc.f[ci] += total(sxr[i]);
        (ci < 3 ? acc.A[ci][3] : acc.A[3][ci]) += total(sx[i]);
        for (int l = i; l < kCols; ++l, ++p)
            acc.A[ci][size_t(cols[size_t(l)])] += total(sxx[p]);
    }
}

// Rows [begin, end) where both steps are flat: the residual is level - y, the derivatives of a
// and b the constants c and 1, the others zero. Running sums side by side keep the adder busy.
void twoStateFlat(const double *data, double sign, double level, double c, size_t begin, size_t end, TwoStateSums &acc)
{
    constexpr size_t kLanes = 8;
    double sr[kLanes] = {}, srr[kLanes] = {};
    size_t k = begin;
    for (; k + kLanes <= end; k += kLanes)
#pragma GCC unroll 8
        for (size_t u = 0; u < kLanes; ++u) {
            const double r = level - sign * data[k + u];
            sr[u] += r;
            srr[u] += r * r;
        }
    for (; k < end; ++k) {
        const double r = level - sign * data[k];
        sr[0] += r;
        srr[0] += r * r;
    }
    double sumR = 0, sumRR = 0;
#pragma GCC unroll 8
    for (size_t u = 0; u < kLanes; ++u) {
        sumR += sr[u];
        sumRR += srr[u];
    }
    const double len = double(end - begin);
    acc.ss += sumRR;
    acc.A[2][2] += c * c * len;
    acc.A[2][3] += c * len;
    acc.A[3][3] += len;
    acc.f[2] += c * sumR;
    acc.f[3] += sumR;
}

// A step whose exponential stays finite over the window: a positive time constant, or a negative
// one under which it grows to no more than e^700 by the last row.
bool boundedStep(size_t m, double dt, double mu, double tau)
{
    if (tau > 0)
        return true;
    if (!(tau < 0))
        return false;
    return (double(m) * dt - mu) / -tau < 700;
}

// The two-state residuals (mu1, mu2, a, b, tau1, tau2) at v: their sum of squares, J'J and J'f.
double twoStateGram(std::span<const double> data, double sign, double dt, const double *v, double *G, double *g)
{
    const double mu1 = v[0], mu2 = v[1], a = v[2], b = v[3], tau1 = v[4], tau2 = v[5];
    const size_t m = data.size();
    TwoStateSums acc;
    // One row at a time with the exact exponentials, for values no stretch can take (not finite,
    // a zero time constant, whose derivatives are 0/0 and kept as they are, an exponential that
    // overflows).
    const auto rows = [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            const double t = double(k) * dt;
            const Step s1 = stepAt(t, mu1, tau1), s2 = stepAt(t, mu2, tau2);
            const double c = s2.rise - s1.rise, r = a * c + b - sign * data[k];
            const double e1 = s1.decay, e2 = s2.decay, h1 = s1.h, h2 = s2.h;
            const double j[6] = {std::isfinite(e1) ? a * h1 * e1 / tau1 : 0.0,
                                 std::isfinite(e2) ? -a * h2 * e2 / tau2 : 0.0,
                                 c,
                                 1,
                                 std::isfinite(e1) ? a * h1 * e1 * (t - mu1) / (tau1 * tau1) : 0.0,
                                 std::isfinite(e2) ? -a * h2 * e2 * (t - mu2) / (tau2 * tau2) : 0.0};
            acc.ss += r * r;
            for (int i = 0; i < 6; ++i) {
                acc.f[i] += j[i] * r;
                for (int l = i; l < 6; ++l)
                    acc.A[i][l] += j[i] * j[l];
            }
        }
    };
    // Outside the transits only the a and b columns are non-zero and constant.
    if (allFinite(v, 6) && boundedStep(m, dt, mu1, tau1) && boundedStep(m, dt, mu2, tau2)) {
        const double *y = data.data();
        const Transit tr[2] = {transitRows(m, dt, mu1, tau1), transitRows(m, dt, mu2, tau2)};
        std::array<size_t, 6> bounds{0, m, tr[0].begin, tr[0].end, tr[1].begin, tr[1].end};
        std::sort(bounds.begin(), bounds.end());
        const size_t nb = size_t(std::unique(bounds.begin(), bounds.end()) - bounds.begin());
        for (size_t s = 0; s + 1 < nb; ++s) {
            const size_t p = bounds[s], q = bounds[s + 1];
            const int st1 = p >= tr[0].end ? 2 : p >= tr[0].begin ? 1 : 0;
            const int st2 = p >= tr[1].end ? 2 : p >= tr[1].begin ? 1 : 0;
            switch (st1 * 3 + st2) {
            case 1:
                twoStateStretch<0, 1>(y, sign, dt, v, p, q, acc);
                break;
            case 3:
                twoStateStretch<1, 0>(y, sign, dt, v, p, q, acc);
                break;
            case 4:
                twoStateStretch<1, 1>(y, sign, dt, v, p, q, acc);
                break;
            case 5:
                twoStateStretch<1, 2>(y, sign, dt, v, p, q, acc);
                break;
            case 7:
                twoStateStretch<2, 1>(y, sign, dt, v, p, q, acc);
                break;
            default: {
                const double c = double(st2 == 2) - double(st1 == 2);
                twoStateFlat(y, sign, a * c + b, c, p, q, acc);
            }
            }
        }
    } else {
        rows(0, m);
    }
    for (int i = 0; i < 6; ++i) {
        g[i] = acc.f[i];
        for (int l = i; l < 6; ++l)
            G[i * 6 + l] = acc.A[i][l];
    }
    mirrorUpper(G, 6);
    return acc.ss;
}

// The multi-state residuals (b, then a, mu, tau of each step) at v, as twoStateGram. Each row
// adds only its non-zero Jacobian entries, and rows where no step is in transit add one constant
// pattern per stretch.
double multiStateGram(std::span<const double> edat, std::span<const double> ts, double dt, int steps, const double *v,
                      double *G, double *g, MultiStateScratch &w)
{
    const size_t p = size_t(1 + 3 * steps), m = edat.size(), ns = size_t(steps);
    bool segments = allFinite(v, p);
    for (size_t i = 0; i < ns; ++i)
        segments = segments && v[3 + 3 * i] > 0;
    std::fill(G, G + p * p, 0.0);
    std::fill(g, g + p, 0.0);
    w.nzIndex.resize(p);
    w.nzValue.resize(p);
    w.transits.resize(ns);
    w.bounds.resize(2 * ns + 2);
    int *idx = w.nzIndex.data();
    double *val = w.nzValue.data(), ss = 0;
    const auto accumulate = [&](size_t cnt, double r, double weight) {
        for (size_t q = 0; q < cnt; ++q) {
            const double vq = val[q];
            double *row = G + size_t(idx[q]) * p;
            g[idx[q]] += vq * r;
            for (size_t u = q; u < cnt; ++u)
                row[idx[u]] += vq * val[u] * weight;
        }
    };
    const auto rowsFrom = [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            const double t = ts[k];
            double r = v[0] - edat[k];
            size_t cnt = 0;
            idx[cnt] = 0;
            val[cnt++] = 1;
            for (int i = 0; i < steps; ++i) {
                const double a = v[1 + 3 * i], mu = v[2 + 3 * i], tau = v[3 + 3 * i];
                const Step st = stepAt(t, mu, tau);
                r += a * st.rise;
                const double e = st.decay, h = st.h;
                const int col = 1 + 3 * i;
                if (!segments || st.rise != 0) {
                    idx[cnt] = col;
                    val[cnt++] = st.rise;
                }
                if (!segments || e != 0) {
                    idx[cnt] = col + 1;
                    val[cnt++] = std::isfinite(e) ? -a * h * e / tau : 0.0;
                    idx[cnt] = col + 2;
                    val[cnt++] = std::isfinite(e) ? a * h * e * (mu - t) / (tau * tau) : 0.0;
                }
            }
            ss += r * r;
            accumulate(cnt, r, 1);
        }
    };
    // A stretch in which every step keeps its state (before, in transit, past): the exponential of
    // a step in transit decays by the same factor from row to row, taken by that factor and afresh
    // every kExpAnchor rows, as the two-state fit does; slow edges would otherwise cost one
    // exponential per row and step.
    const auto transitStretch = [&](size_t begin, size_t end) {
        constexpr size_t kExpAnchor = 32;
        const Transit *tr = w.transits.data();
        w.state.resize(ns);
        w.decay.assign(ns, 0.0);
        w.ratio.resize(ns);
        for (size_t i = 0; i < ns; ++i) {
            w.state[i] = begin >= tr[i].end ? 2 : begin >= tr[i].begin ? 1 : 0;
            w.ratio[i] = w.state[i] == 1 ? std::exp(-dt / v[3 + 3 * i]) : 0.0;
        }
        for (size_t k = begin; k < end; ++k) {
            const double t = ts[k];
            const bool anchor = (k - begin) % kExpAnchor == 0;
            double r = v[0] - edat[k];
            size_t cnt = 0;
            idx[cnt] = 0;
            val[cnt++] = 1;
            for (size_t i = 0; i < ns; ++i) {
                const int st = w.state[i];
                if (st == 0)
                    continue;
                const double a = v[1 + 3 * i], mu = v[2 + 3 * i], tau = v[3 + 3 * i];
                const int col = int(1 + 3 * i);
                if (st == 2) {
                    r += a;
                    idx[cnt] = col;
                    val[cnt++] = 1;
                    continue;
                }
                const double d = t - mu;
                double &e = w.decay[i];
                e = anchor ? std::exp(-(d / tau)) : e * w.ratio[i];
                const double h = d == 0 ? 0.5 : 1.0, rs = h * (1 - e);
                r += a * rs;
                if (rs != 0) {
                    idx[cnt] = col;
                    val[cnt++] = rs;
                }
                if (e != 0) {
                    idx[cnt] = col + 1;
                    val[cnt++] = -a * h * e / tau;
                    idx[cnt] = col + 2;
                    val[cnt++] = a * h * e * (mu - t) / (tau * tau);
                }
            }
            ss += r * r;
            accumulate(cnt, r, 1);
        }
    };
    if (segments) {
        Transit *tr = w.transits.data();
        for (size_t i = 0; i < ns; ++i)
            tr[i] = transitRows(m, dt, v[2 + 3 * i], v[3 + 3 * i]);
        size_t *bd = w.bounds.data(), nb = 0;
        bd[nb++] = 0;
        bd[nb++] = m;
        for (size_t i = 0; i < ns; ++i) {
            bd[nb++] = tr[i].begin;
            bd[nb++] = tr[i].end;
        }
        std::sort(bd, bd + nb);
        nb = size_t(std::unique(bd, bd + nb) - bd);
        for (size_t s = 0; s + 1 < nb; ++s) {
            const size_t lo = bd[s], hi = bd[s + 1];
            bool transit = false;
            for (size_t i = 0; i < ns && !transit; ++i)
                transit = lo >= tr[i].begin && lo < tr[i].end;
            if (transit) {
                transitStretch(lo, hi);
                continue;
            }
            // Every step is flat here: 0 before it, 1 after.
            size_t cnt = 0;
            idx[cnt] = 0;
            val[cnt++] = 1;
            for (size_t i = 0; i < ns; ++i)
                if (lo >= tr[i].end) {
                    idx[cnt] = int(1 + 3 * i);
                    val[cnt++] = 1;
                }
            double sr = 0;
            for (size_t k = lo; k < hi; ++k) {
                double r = v[0] - edat[k];
                for (size_t i = 0; i < ns; ++i)
                    if (lo >= tr[i].end)
                        r += v[1 + 3 * i];
                sr += r;
                ss += r * r;
            }
            accumulate(cnt, sr, double(hi - lo));
        }
    } else {
        rowsFrom(0, m);
    }
    mirrorUpper(G, p);
    return ss;
}

// The two-state Jacobian (column-major, the order of twoStateGram) and residuals at v.
void twoStateJacobian(std::span<const double> data, double sign, double dt, const double *v, double *J, double *f)
{
    const double mu1 = v[0], mu2 = v[1], a = v[2], b = v[3], tau1 = v[4], tau2 = v[5];
    const size_t m = data.size();
    for (size_t k = 0; k < m; ++k) {
        const double t = double(k) * dt;
        const Step s1 = stepAt(t, mu1, tau1), s2 = stepAt(t, mu2, tau2);
        const double c = s2.rise - s1.rise, e1 = s1.decay, e2 = s2.decay, h1 = s1.h, h2 = s2.h;
        f[k] = a * c + b - sign * data[k];
        J[k] = std::isfinite(e1) ? a * h1 * e1 / tau1 : 0.0;
        J[m + k] = std::isfinite(e2) ? -a * h2 * e2 / tau2 : 0.0;
        J[2 * m + k] = c;
        J[3 * m + k] = 1;
        J[4 * m + k] = std::isfinite(e1) ? a * h1 * e1 * (t - mu1) / (tau1 * tau1) : 0.0;
        J[5 * m + k] = std::isfinite(e2) ? -a * h2 * e2 * (t - mu2) / (tau2 * tau2) : 0.0;
    }
}

// The multi-state Jacobian (column-major, the order of multiStateGram) and residuals at v.
void multiStateJacobian(std::span<const double> edat, std::span<const double> ts, int steps, const double *v, double *J,
                        double *f)
{
    const size_t m = edat.size();
    for (size_t k = 0; k < m; ++k) {
        f[k] = v[0] - edat[k];
        J[k] = 1;
    }
    for (int i = 0; i < steps; ++i) {
        const double a = v[1 + 3 * i], mu = v[2 + 3 * i], tau = v[3 + 3 * i];
        double *da = J + size_t(1 + 3 * i) * m, *dmu = da + m, *dtau = dmu + m;
        for (size_t k = 0; k < m; ++k) {
            const Step st = stepAt(ts[k], mu, tau);
            f[k] += a * st.rise;
            da[k] = st.rise;
            dmu[k] = std::isfinite(st.decay) ? -a * st.h * st.decay / tau : 0.0;
            dtau[k] = std::isfinite(st.decay) ? a * st.h * st.decay * (mu - ts[k]) / (tau * tau) : 0.0;
        }
    }
}

std::vector<double> timeAxis(size_t n, double dt)
{
    std::vector<double> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = double(i) * dt;
    return t;
}

std::int64_t sampleIndex(double t, double dt, const char *what)
{
    const double v = t / dt;
    if (!std::isfinite(v))
        throw ValueError(QStringLiteral("cannot convert float %1 to integer (%2)").arg(v).arg(QLatin1String(what)));
    return std::int64_t(std::trunc(v));
}

// The depth the fitted curve reaches at the end of the dwell, a (1 - exp(-dwell / tau1)): on a short
// event whose rise is as slow as the event the asymptote a lies far beyond any sample. Where the
// rise is short against the dwell this is a to the bit; a dwell or rise that is not a positive
// number gives no reached depth but a.
double reachedDepth(double a, double dwell, double tau1)
{
    if (!(dwell > 0) || !(tau1 > 0) || !std::isfinite(dwell / tau1))
        return a;
    return a * -std::expm1(-dwell / tau1);
}

// The two-state model's residuals at v = (mu1, mu2, a, b, tau1, tau2), one per sample.
void twoStateResiduals(std::span<const double> data, double dt, std::span<const double> v, std::span<double> out)
{
    for (size_t k = 0; k < data.size(); ++k) {
        const double t = double(k) * dt;
        out[k] = v[2] * (-rise(t, v[0], v[4]) + rise(t, v[1], v[5])) + v[3] - data[k];
    }
}

template <class V> double sumOfSquares(const V &f)
{
    double s = 0;
    for (const double r : f)
        s += r * r;
    return std::isnan(s) ? std::numeric_limits<double>::infinity() : s;
}

double twoStateSumOfSquares(std::span<const double> data, double dt, std::span<const double> v)
{
    std::vector<double> f(data.size());
    twoStateResiduals(data, dt, v, f);
    return sumOfSquares(f);
}

// The two-state fit by MINPACK's forward differences from `start`, with the general-purpose
// fit's settings (tolerances 1e-7, at most 50000 evaluations).
fit::LmResult referenceTwoState(std::span<const double> data, double dt, const std::array<double, 6> &start)
{
    fit::LmSettings s;
    s.ftol = s.xtol = 1e-7;
    s.maxfev = 50000;
    return fit::levenbergMarquardt(
        [&](std::span<const double> v, std::span<double> out) { twoStateResiduals(data, dt, v, out); }, data.size(),
        fit::Vec(start.begin(), start.end()), s);
}

// The result row shared by both two-state fits and by a fit that cannot start.
ResultRow twoStateRow(double b, double a, double mu1, double mu2, double tau1, double tau2, double charge,
                      double inittime, double signalRMS, double temp_base_std, double progressindex)
{
    const double open = b, blocked = b - reachedDepth(a, mu2 - mu1, tau1);
    const double resTime = mu2 - mu1;
    return {.Baseline = open,
            .Baseline_std = temp_base_std,
            .Current = blocked,
            .I_I0 = blocked / open,
            .DeltaI = open - blocked,
            .DeltaI_I0 = (open - blocked) / open,
            .Time = resTime * 1000,
            .Charge = charge,
            .stdev = signalRMS,
            .InitialTime = mu1 * 1000 + inittime,
            .timediff = 0,
            .tau1 = tau1 * 1000,
            .tau2 = tau2 * 1000,
            .signalLabel = progressindex,
            .stageCount = 1,
            .stageindex = -1,
            .marker = 0};
}

// The blocked samples [t1, t2) of a window of n: clamped to it, so a fitted time before the window
// counts as sample 0 (taken as a slice index, it would count from the end).
std::pair<std::int64_t, std::int64_t> blockedSamples(std::int64_t n, double mu1, double mu2, double dt)
{
    return {std::clamp<std::int64_t>(sampleIndex(mu1, dt, "mu1") + 1, 0, n),
            std::clamp<std::int64_t>(sampleIndex(mu2, dt, "mu2") + 1, 0, n)};
}

// The idealised trace, the charge and the result row shared by both two-state fits.
TwoStateResult twoStateRecord(std::span<const double> data, double dt, double b, double a, double mu1, double mu2,
                              double tau1, double tau2, double inittime, double signalRMS, double temp_base_std,
                              double progressindex)
{
    TwoStateResult out;
    const std::int64_t n = std::int64_t(data.size());
    const double open = b, blocked = b - reachedDepth(a, mu2 - mu1, tau1);
    const auto [t1, t2] = blockedSamples(n, mu1, mu2, dt);
    out.s3.assign(data.begin(), data.end());
    for (std::int64_t i = 0; i < n; ++i)
        out.s3[size_t(i)] = i >= t1 && i < t2 ? blocked : open;
    double charge = 0;
    for (std::int64_t i = t1; i < t2; ++i)
        charge += open - data[size_t(i)];
    charge *= dt;
    out.rs = twoStateRow(b, a, mu1, mu2, tau1, tau2, charge, inittime, signalRMS, temp_base_std, progressindex);
    out.slowRise = !riseShortAgainstDwell(mu2 - mu1, tau1);
    return out;
}

}  // namespace

bool riseShortAgainstDwell(double dwell, double tau1)
{
    return tau1 > 0 && dwell >= 3 * tau1;
}

std::int64_t unconvergedFits()
{
    return g_unconverged.load();
}

std::int64_t stepFitCount()
{
    return g_fits.load();
}

std::int64_t stepFitEvaluations()
{
    return g_evaluations.load();
}

std::vector<double> heaviside(std::span<const double> x)
{
    std::vector<double> out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = heavisideOf(x[i]);
    return out;
}

std::vector<double> multiStateFunc(std::span<const double> t, std::span<const double> tau, std::span<const double> mu,
                                   std::span<const double> a, double b, int n)
{
    if (n < 0 || size_t(n) > tau.size() || size_t(n) > mu.size() || size_t(n) > a.size())
        throw IndexError(QStringLiteral("the model has fewer step values than %1 steps").arg(n));
    std::vector<double> out(t.size(), b);
    for (int i = 0; i < n; ++i)
        for (size_t k = 0; k < t.size(); ++k)
            out[k] += a[size_t(i)] * rise(t[k], mu[size_t(i)], tau[size_t(i)]);
    return out;
}

std::vector<double> eventfinderFunc(std::span<const double> t, double tau1, double tau2, double mu1, double mu2,
                                    double a, double b)
{
    std::vector<double> out(t.size());
    for (size_t k = 0; k < t.size(); ++k)
        out[k] = a * (-rise(t[k], mu1, tau1) + rise(t[k], mu2, tau2)) + b;
    return out;
}

// ---------------------------------------------------------------------------------------------
// multi-state

Adept::Adept(std::vector<double> data, double dt, double i0, std::vector<double> initialAmplitudes,
             std::vector<double> initialTimes, double inittime)
    : m_data(std::move(data)), m_dt(dt), m_i0(i0), m_inittime(inittime), m_a0(std::move(initialAmplitudes)),
      m_mu0(std::move(initialTimes))
{
    if (m_a0.size() < m_mu0.size())
        throw IndexError(QStringLiteral("%1 step times but %2 amplitudes").arg(m_mu0.size()).arg(m_a0.size()));
}

MultiStateResult Adept::runfit()
{
    return fit(false);
}

MultiStateResult Adept::fit_adept()
{
    return fit(true);
}

MultiStateResult Adept::fit(bool bounded)
{
    // fitted as they are, in the units of the start values (see fit_adept2)
    const std::vector<double> &edat = m_data;
    m_ts = timeAxis(m_data.size(), m_dt);
    const int n = nStates();
    if (!bounded) {
        std::vector<double> x(size_t(1 + 3 * n));
        x[0] = m_i0;
        for (int i = 0; i < n; ++i) {
            x[size_t(1 + 3 * i)] = m_a0[size_t(i)];
            x[size_t(2 + 3 * i)] = m_mu0[size_t(i)];
            x[size_t(3 + 3 * i)] = m_dt;
        }
        thread_local MultiStateScratch scratch;
        struct {
            std::span<const double> edat, ts;
            double dt;
            int steps;
            MultiStateScratch &scratch;
            double gram(const double *v, double *G, double *g) const
            {
                return multiStateGram(edat, ts, dt, steps, v, G, g, scratch);
            }
            void jacobian(const double *v, double *J, double *f) const { multiStateJacobian(edat, ts, steps, v, J, f); }
        } eval{edat, m_ts, m_dt, n, scratch};
        const LmOutcome lm = smallLm<0>(eval, edat.size(), x.size(), x.data(), 1e-7, 1e-7, 50000);
        countFit(lm.nfev);
        {
            std::vector<double> a(static_cast<size_t>(n)), mu(static_cast<size_t>(n)), tau(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                a[size_t(i)] = x[size_t(1 + 3 * i)];
                mu[size_t(i)] = x[size_t(2 + 3 * i)];
                tau[size_t(i)] = x[size_t(3 + 3 * i)];
            }
            // The model is a sum of steps, whichever order the solver leaves them in: read in time
            // order, the same curve has its levels between consecutive steps and no negative
            // residence time. (A time that is not a number fails the window test below.)
            if (std::all_of(mu.begin(), mu.end(), [](double v) { return std::isfinite(v); })) {
                std::vector<size_t> order(static_cast<size_t>(n));
                for (size_t i = 0; i < order.size(); ++i)
                    order[i] = i;
                std::stable_sort(order.begin(), order.end(), [&](size_t l, size_t r) { return mu[l] < mu[r]; });
                const auto permuted = [&](const std::vector<double> &v) {
                    std::vector<double> out(v.size());
                    for (size_t i = 0; i < order.size(); ++i)
                        out[i] = v[order[i]];
                    return out;
                };
                a = permuted(a);
                mu = permuted(mu);
                tau = permuted(tau);
            }
            // A fit that leaves the window (a level beyond its samples, a time constant shorter
            // than a sample or longer than the window, a step outside it or within a sample of the
            // one before) reads levels far outside the trace or a stage no sample holds: it is fitted
            // again within those bounds, and that fit is the one counted.
            if (!withinWindow(x[0], a, mu, tau))
                return boundedRefit();
            if (!lm.converged())
                noteUnconverged("multi-state fit", lm);
            MultiStateResult out = recordevent(x[0], a, mu, tau);
            out.converged = lm.converged();
            return out;
        }
    }
    const auto [lo, hi] = std::minmax_element(m_data.begin(), m_data.end());
    const double range = m_data.empty() ? 0.0 : *hi - *lo, span = double(m_data.size()) * m_dt;

    fit::Parameters params;
    params.add("b", m_i0);
    for (int i = 0; i < n; ++i) {
        const std::string p = "s" + std::to_string(i) + "_";
        if (bounded) {
            params.add(p + "a", m_a0[size_t(i)], true, -range, range);
            params.add(p + "mu", m_mu0[size_t(i)], true, 0, span);
            params.add(p + "tau", m_dt, true, m_dt, span);
        } else {
            params.add(p + "a", m_a0[size_t(i)]);
            params.add(p + "mu", m_mu0[size_t(i)]);
            params.add(p + "tau", m_dt);
        }
    }
    const auto &ts = m_ts;
    // b, then a, mu and tau of each step
    const auto values = [n](const fit::Parameters &p) {
        std::vector<double> v(size_t(1 + 3 * n));
        for (size_t k = 0; k < v.size(); ++k)
            v[k] = p.at(k).value;
        return v;
    };
    // rows [begin, end) of the residuals and of the Jacobian (column-major, end - begin rows)
    const auto residualRows = [&](const std::vector<double> &v, size_t begin, size_t end, std::span<double> out) {
        for (size_t k = begin; k < end; ++k)
            out[k - begin] = v[0] - edat[k];
        for (int i = 0; i < n; ++i) {
            const double a = v[size_t(1 + 3 * i)], mu = v[size_t(2 + 3 * i)], tau = v[size_t(3 + 3 * i)];
            for (size_t k = begin; k < end; ++k)
                out[k - begin] += a * rise(ts[k], mu, tau);
        }
    };
    // d/db = 1; d/da = rise; d/dmu = -a H e / tau; d/dtau = a H e (mu - t) / tau^2.
    const auto jacobianRows = [&](const std::vector<double> &v, size_t begin, size_t end, std::span<double> jac) {
        const size_t len = end - begin;
        std::fill(jac.begin(), jac.begin() + std::ptrdiff_t(len), 1.0);
        for (int i = 0; i < n; ++i) {
            const double a = v[size_t(1 + 3 * i)], mu = v[size_t(2 + 3 * i)], tau = v[size_t(3 + 3 * i)];
            double *da = jac.data() + size_t(1 + 3 * i) * len - begin, *dmu = da + len, *dtau = dmu + len;
            for (size_t k = begin; k < end; ++k) {
                const Step st = stepAt(ts[k], mu, tau);
                const double h = st.h, e = st.decay;
                da[k] = st.rise;
                dmu[k] = std::isfinite(e) ? -a * h * e / tau : 0.0;
                dtau[k] = std::isfinite(e) ? a * h * e * (mu - ts[k]) / (tau * tau) : 0.0;
            }
        }
    };
    const size_t m = ts.size();
    const auto objective = [&](const fit::Parameters &p, std::span<double> out) { residualRows(values(p), 0, m, out); };
    const auto jacobian = [&](const fit::Parameters &p, std::span<double> jac) { jacobianRows(values(p), 0, m, jac); };
    // By rows the solver factors the Jacobian from its Gram matrix in one pass per step (the
    // bounded form leaves points out and takes differences, so it stays whole).
    fit::RowObjective rows;
    if (!bounded) {
        rows.anyLength = true;
        rows.residuals = [&](const fit::Parameters &p) -> fit::Rows {
            return [&, v = values(p)](size_t b, size_t e, std::span<double> out) { residualRows(v, b, e, out); };
        };
        rows.jacobian = [&](const fit::Parameters &p) -> fit::Rows {
            return [&, v = values(p)](size_t b, size_t e, std::span<double> jac) { jacobianRows(v, b, e, jac); };
        };
    }
    fit::LeastSquaresOptions o;
    o.xtol = o.ftol = 1e-7;
    o.maxNfev = 50000;
    o.nanPolicy = bounded ? fit::NanPolicy::Omit : fit::NanPolicy::Propagate;
    // The bounded form takes forward differences through the bound transforms.
    const fit::MinimizerResult r = fit::leastsq(
        objective, edat.size(), params, o, bounded ? fit::ObjectiveJacobian() : fit::ObjectiveJacobian(jacobian), rows);
    if (!r.success)
        noteUnconverged("multi-state fit", r);
    if (bounded && !r.success)
        return {};
    std::vector<double> a(static_cast<size_t>(n)), mu(static_cast<size_t>(n)), tau(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        a[size_t(i)] = r.params.at(size_t(1 + 3 * i)).value;
        mu[size_t(i)] = r.params.at(size_t(2 + 3 * i)).value;
        tau[size_t(i)] = r.params.at(size_t(3 + 3 * i)).value;
    }
    MultiStateResult out = recordevent(r.params.at(0).value, a, mu, tau);
    out.converged = r.success;
    return out;
}

Adept::WindowBounds Adept::windowBounds() const
{
    WindowBounds w;
    if (!m_data.empty()) {
        const auto [lo, hi] = std::minmax_element(m_data.begin(), m_data.end());
        w.lo = *lo;
        w.hi = *hi;
    }
    w.span = double(m_data.size()) * m_dt;
    // no rise shorter than a sample can be told from the samples: a sharper step ends at one
    w.tauMin = std::min(m_dt, w.span);
    return w;
}

bool Adept::withinWindow(double b, const std::vector<double> &a, const std::vector<double> &mu,
                         const std::vector<double> &tau) const
{
    const WindowBounds w = windowBounds();
    double level = b;
    if (!(level >= w.lo && level <= w.hi))
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        level += a[i];
        if (!(level >= w.lo && level <= w.hi) || !(tau[i] >= w.tauMin && tau[i] <= w.span) ||
            !(mu[i] >= 0 && mu[i] <= w.span))
            return false;
        if (i > 0 && !(mu[i] - mu[i - 1] >= m_dt))
            return false;
    }
    return true;
}

MultiStateResult Adept::boundedRefit()
{
    // Fitted over the levels themselves (b = L0, a_i = L(i+1) - L(i)), so each is bounded to the
    // window's range of samples; the time constants to (0, window]. The step times stay in order,
    // at least one sample apart, inside the window: mu_i = i dt + F c_i with F the window's room
    // beyond those gaps and c_i = p_i p_(i+1) ... p_(n-1), every p in [0, 1], so that
    // 0 <= c_0 <= ... <= c_(n-1) <= 1 whatever the solver tries. A fit that ends on a bound (two
    // steps one sample apart, a step at the window's edge) has found no minimum inside them: it is
    // not converged.
    const WindowBounds w = windowBounds();
    const int n = nStates();
    const auto N = size_t(n);
    const std::vector<double> &edat = m_data;
    const auto &ts = m_ts;
    const size_t m = ts.size();
    const double room = std::max(0.0, w.span - double(n - 1) * m_dt);
    const auto clampTo = [](double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; };
    fit::Parameters params;
    double level = clampTo(m_i0, w.lo, w.hi);
    params.add("L0", level, w.hi > w.lo, w.lo, w.hi > w.lo ? w.hi : fit::kInf);
    for (size_t i = 0; i < N; ++i) {
        level = clampTo(level + m_a0[i], w.lo, w.hi);
        params.add("L" + std::to_string(i + 1), level, w.hi > w.lo, w.lo, w.hi > w.lo ? w.hi : fit::kInf);
    }
    // The first guess's times as fractions of the room, put in order; each p starts inside its
    // bounds, where the solver can still move it either way.
    std::vector<double> c(N);
    for (size_t i = N; i-- > 0;) {
        const double f = room > 0 ? (m_mu0[i] - double(i) * m_dt) / room : 0.5;
        c[i] = clampTo(f, 0, i + 1 < N ? c[i + 1] : 1.0);
    }
    constexpr double kInside = 1e-3;
    for (size_t i = 0; i < N; ++i) {
        const double p = i + 1 < N ? (c[i + 1] > 0 ? c[i] / c[i + 1] : 0.5) : c[i];
        const std::string prefix = "s" + std::to_string(i) + "_";
        params.add(prefix + "p", std::clamp(p, kInside, 1 - kInside), room > 0, 0, 1);
        // a sample inside its bound: started on it, the bounded solver could not move it
        params.add(prefix + "tau", clampTo(2 * m_dt, w.tauMin, w.span), true, w.tauMin, w.span);
    }
    // levels L0..Ln, then p and tau of each step
    const auto unpack = [&](const fit::Parameters &q, double &b, std::vector<double> &a, std::vector<double> &mu,
                            std::vector<double> &tau, std::vector<double> &p) {
        a.resize(N);
        mu.resize(N);
        tau.resize(N);
        p.resize(N);
        b = q.at(0).value;
        double product = 1;
        for (size_t i = N; i-- > 0;) {
            p[i] = q.at(N + 1 + 2 * i).value;
            product *= p[i];
            mu[i] = double(i) * m_dt + room * product;
        }
        for (size_t i = 0; i < N; ++i) {
            a[i] = q.at(i + 1).value - q.at(i).value;
            tau[i] = q.at(N + 2 + 2 * i).value;
        }
    };
    const auto objective = [&](const fit::Parameters &q, std::span<double> out) {
        double b = 0;
        std::vector<double> a, mu, tau, p;
        unpack(q, b, a, mu, tau, p);
        for (size_t k = 0; k < m; ++k) {
            double v = b - edat[k];
            for (size_t i = 0; i < N; ++i)
                v += a[i] * rise(ts[k], mu[i], tau[i]);
            out[k] = v;
        }
    };
    // Columns over the varied parameters in their order: L0..Ln (a level enters the step into it
    // and the step out of it), then d/dp and d/dtau of each step. With D_j = d f / d mu_j,
    // d f / d p_i = F (p_(i+1) ... p_(n-1)) T_i, where T_0 = D_0 and T_i = D_i + p_(i-1) T_(i-1).
    const auto jacobian = [&](const fit::Parameters &q, std::span<double> jac) {
        double b = 0;
        std::vector<double> a, mu, tau, p, after(N), dmu(N);
        unpack(q, b, a, mu, tau, p);
        double suffix = 1;
        for (size_t i = N; i-- > 0;) {
            after[i] = suffix;
            suffix *= p[i];
        }
        const bool levelsVary = q.at(0).vary, timesVary = q.at(N + 1).vary;
        const size_t levelCols = levelsVary ? N + 1 : 0;
        for (size_t k = 0; k < m; ++k) {
            double before = 1;  // d f / d L_j = rise_(j-1) - rise_j, with rise_(-1) = 1, rise_n = 0
            for (size_t j = 0; j <= N && levelsVary; ++j) {
                const double r = j < N ? stepAt(ts[k], mu[j], tau[j]).rise : 0.0;
                jac[j * m + k] = before - r;
                before = r;
            }
            double chain = 0;
            size_t col = levelCols;
            for (size_t i = 0; i < N; ++i) {
                const Step st = stepAt(ts[k], mu[i], tau[i]);
                const double e = st.decay;
                dmu[i] = std::isfinite(e) ? -a[i] * st.h * e / tau[i] : 0.0;
                chain = dmu[i] + (i > 0 ? p[i - 1] * chain : 0.0);
                if (timesVary)
                    jac[col++ * m + k] = room * after[i] * chain;
                jac[col++ * m + k] = std::isfinite(e) ? a[i] * st.h * e * (mu[i] - ts[k]) / (tau[i] * tau[i]) : 0.0;
            }
        }
    };
    fit::LeastSquaresOptions o;
    o.xtol = o.ftol = 1e-7;
    o.maxNfev = 50000;
    o.nanPolicy = fit::NanPolicy::Propagate;
    const fit::MinimizerResult r = fit::leastsq(objective, m, params, o, jacobian);
    countFit(r.nfev);
    double b = 0;
    std::vector<double> a, mu, tau, p;
    unpack(r.params, b, a, mu, tau, p);
    // The times' bounds in time: a p near its bound may still leave a step well inside them.
    const double nearTime = m_dt * 1e-2;
    bool onBound = !(room > 0) || !(mu.front() > nearTime && w.span - mu.back() > nearTime);
    for (size_t i = 1; i < N; ++i)
        onBound = onBound || !(mu[i] - mu[i - 1] - m_dt > nearTime);
    for (size_t k = 0; k < r.params.size(); ++k) {
        const fit::Parameter &q = r.params.at(k);
        if (!q.vary || (k > N && (k - N) % 2 == 1))
            continue;
        const double margin = (q.max - q.min) * 1e-6;
        // a time constant at one sample is a step sharper than the samples show, not a fit
        // held back
        const bool tauParam = k > N;
        onBound = onBound || !((tauParam || q.value - q.min > margin) && q.max - q.value > margin);
    }
    if (!r.success || onBound)
        noteUnconverged("multi-state fit within the window", r);
    MultiStateResult out = recordevent(b, a, mu, tau);
    out.converged = r.success && !onBound;
    return out;
}

MultiStateResult Adept::recordevent(double b, const std::vector<double> &a, const std::vector<double> &mu,
                                    const std::vector<double> &tau) const
{
    const int n = nStates();
    if (n < 2) {
        qCInfo(lcStepFit) << "eInvalidStates";
        return {};
    }
    const auto levels = static_cast<size_t>(n - 1);
    std::vector<double> depth(levels), blocked(levels), resTime(levels);
    double running = 0;
    for (int i = 0; i < n - 1; ++i) {
        running += a[size_t(i)];
        depth[size_t(i)] = 1 + running / b;
        blocked[size_t(i)] = b * depth[size_t(i)];
        resTime[size_t(i)] = mu[size_t(i) + 1] - mu[size_t(i)];
    }
    MultiStateResult out;
    out.ok = true;
    // Times and time constants in ms and the level count as stageCount, as every detector's
    // rows read in the one result table they land in.
    // The summary row stands for the event as a whole: its level is the mean of the blocked levels
    // weighted by their residence times (the mean current over the event), its depth the open
    // level less that, its start the first step and its time constants those into and out of it.
    const double levelCount = double(n - 1);
    double dwell = 0, weighted = 0;
    for (size_t i = 0; i < levels; ++i) {
        dwell += resTime[i];
        weighted += blocked[i] * resTime[i];
    }
    const double eventLevel = dwell > 0 ? weighted / dwell : blocked[0];
    const auto row = [&](double blockedLevel, double level, double time, double tauIn, double tauOut, double start,
                         double stage) {
        ResultRow r;
        r.Baseline = b;
        r.Current = blockedLevel;
        r.I_I0 = level;
        r.DeltaI = b - blockedLevel;
        r.DeltaI_I0 = (b - blockedLevel) / b;
        r.Time = time * 1000;
        r.tau1 = tauIn * 1000;
        r.tau2 = tauOut * 1000;
        r.InitialTime = start * 1000 + m_inittime;
        r.stageCount = levelCount;
        r.stageindex = stage;
        return r;
    };
    out.rows.push_back(
        row(eventLevel, eventLevel / b, mu[size_t(n - 1)] - mu[0], tau[0], tau[size_t(n - 1)], mu[0], -1));
    for (int i = 0; i < n - 1; ++i)
        out.rows.push_back(row(blocked[size_t(i)], depth[size_t(i)], resTime[size_t(i)], tau[size_t(i)],
                               tau[size_t(i) + 1], mu[size_t(i)], double(i)));
    out.fitted = multiStateFunc(m_ts, tau, mu, a, b, n);
    out.data = m_data;
    return out;
}

// ---------------------------------------------------------------------------------------------
// two-state

namespace {
// The two-state fit from a creep-prone start (see fit_adept2): `x` and `lm` are the analytic
// path's end; the lowest of the three ends is left in `x`, its outcome returned.
template <class Eval>
LmOutcome creepingTwoState(Eval &eval, std::span<const double> data, double dt, const std::array<double, 6> &start,
                           std::array<double, 6> &x, LmOutcome lm)
{
    const size_t n = data.size();
    const fit::LmResult ref = referenceTwoState(data, dt, start);
    countFit(ref.nfev);
    const double own = twoStateSumOfSquares(data, dt, x), other = sumOfSquares(ref.fvec);
    const bool agree = lm.converged() && ref.converged() && std::abs(own - other) <= 1e-6 * std::max(own, other);
    double best = own;
    if (other < own) {
        std::copy(ref.x.begin(), ref.x.end(), x.begin());
        lm = LmOutcome{ref.info, ref.nfev};
        best = other;
    }
    if (!agree && lm.converged())
        lm.info = 9;  // a minimum neither path confirms: reported as stalled
    std::array<double, 6> ordered = start;
    std::swap(ordered[0], ordered[1]);
    const LmOutcome o = smallLm<6>(eval, n, 6, ordered.data(), 1e-7, 1e-7, 50000);
    countFit(o.nfev);
    if (twoStateSumOfSquares(data, dt, ordered) < best) {
        x = ordered;
        lm = o;
    }
    return lm;
}

// The two-state fit again with its end at least a sample after its start, both inside the window,
// bounded as the multi-state fit is when it leaves its window: the open and the blocked level
// within the window's samples, the time constants in (0, window]. The times are mu1 = F p0 p1 and
// mu2 = dt + F p1, F the window's room beyond that sample, p0 and p1 in [0, 1]. Every bound goes
// through the sine transform of the shared solver, on the two-state sums with the chain rule.
// From `start`, its times put in order; `x` takes its end.
struct OrderedEnd {
    bool converged = false;  // a minimum inside those bounds
    double chisqr = 0;
    LmOutcome lm;
};
OrderedEnd orderedTwoState(std::span<const double> data, double dt, const std::array<double, 6> &start,
                           std::array<double, 6> &x)
{
    const size_t n = data.size();
    const double span = double(n) * dt, room = span - dt;  // fit_adept2 fits no fewer than 6 samples
    const auto [lo, hi] = std::minmax_element(data.begin(), data.end());
    const double low = *lo, levelRange = *hi - *lo, tauMin = std::min(dt * 1e-3, span), tauRange = span - tauMin;
    // internal u: p0, p1, the open and the blocked level, the two time constants; each bounded
    // value is min + (sin u + 1) / 2 (max - min)
    const auto fraction = [](double v) { return (std::sin(v) + 1) / 2; };
    const auto internal = [](double f) {
        return std::asin(2 * std::clamp(std::isfinite(f) ? f : 0.5, 1e-3, 1 - 1e-3) - 1);
    };
    const double first = std::min(start[0], start[1]), second = std::max(start[0], start[1]);
    const double c1 = std::clamp((second - dt) / room, 1e-3, 1 - 1e-3);
    const auto levelAt = [&](double v) { return levelRange > 0 ? (v - low) / levelRange : 0.5; };
    std::array<double, 6> u{internal(first / room / c1),
                            internal(c1),
                            internal(levelAt(start[3])),
                            internal(levelAt(start[3] - start[2])),
                            internal((start[4] - tauMin) / tauRange),
                            internal((start[5] - tauMin) / tauRange)};
    // the model's values (mu1, mu2, a, b, tau1, tau2) at u and d value / d u, whose other entries
    // are 0: d mu1 / d u0, d mu1 / d u1, d mu2 / d u1, d b / d u2 (= d a / d u2), -d a / d u3,
    // d tau1 / d u4, d tau2 / d u5
    struct Map {
        std::array<double, 6> v;
        double t00, t01, t11, t22, t23, t44, t55;
    };
    const auto map = [=](const double *w) {
        const double p0 = fraction(w[0]), p1 = fraction(w[1]), dp0 = std::cos(w[0]) / 2, dp1 = std::cos(w[1]) / 2;
        const double open = low + fraction(w[2]) * levelRange, blocked = low + fraction(w[3]) * levelRange;
        return Map{{room * p0 * p1, dt + room * p1, open - blocked, open, tauMin + fraction(w[4]) * tauRange,
                    tauMin + fraction(w[5]) * tauRange},
                   room * p1 * dp0,
                   room * p0 * dp1,
                   room * dp1,
                   levelRange * std::cos(w[2]) / 2,
                   levelRange * std::cos(w[3]) / 2,
                   tauRange * std::cos(w[4]) / 2,
                   tauRange * std::cos(w[5]) / 2};
    };
    // J_u = J_v T over the 6 entries at c[0], c[stride], ..., c[5 stride] (a row of J, a column of
    // a symmetric G, or g)
    const auto applyT = [](const Map &t, double *c, size_t stride) {
        double *e[6];
        for (size_t j = 0; j < 6; ++j)
            e[j] = c + j * stride;
        const double dmu1 = *e[0], dmu2 = *e[1], da = *e[2], db = *e[3];
        *e[0] = dmu1 * t.t00;
        *e[1] = dmu1 * t.t01 + dmu2 * t.t11;
        *e[2] = (da + db) * t.t22;
        *e[3] = -da * t.t23;
        *e[4] *= t.t44;
        *e[5] *= t.t55;
    };
    struct {
        std::span<const double> data;
        double dt;
        const decltype(map) &at;
        const decltype(applyT) &chain;
        double gram(const double *w, double *G, double *g) const
        {
            const Map t = at(w);
            const double ss = twoStateGram(data, 1.0, dt, t.v.data(), G, g);
            // T'GT: T on every row of G, then on every column; T'g
            for (size_t r = 0; r < 6; ++r)
                chain(t, G + 6 * r, 1);
            for (size_t c = 0; c < 6; ++c)
                chain(t, G + c, 6);
            chain(t, g, 1);
            return ss;
        }
        void jacobian(const double *w, double *J, double *f) const
        {
            const Map t = at(w);
            const size_t m = data.size();
            twoStateJacobian(data, 1.0, dt, t.v.data(), J, f);
            for (size_t k = 0; k < m; ++k)
                chain(t, J + k, m);
        }
    } eval{data, dt, map, applyT};
    OrderedEnd out;
    out.lm = smallLm<6>(eval, n, 6, u.data(), 1e-7, 1e-7, 50000);
    countFit(out.lm.nfev);
    x = map(u.data()).v;
    out.chisqr = twoStateSumOfSquares(data, dt, x);
    // on a bound: within a hundredth of a sample of a time's, within a millionth of its range of
    // another's
    const double nearTime = dt * 1e-2;
    bool onBound = !(x[0] > nearTime && x[1] - x[0] - dt > nearTime && span - x[1] > nearTime);
    for (const size_t k : {2, 3, 4, 5}) {
        const double f = fraction(u[k]);
        onBound = onBound || !(f > 1e-6 && f < 1 - 1e-6);
    }
    out.converged = out.lm.converged() && !onBound;
    if (out.lm.converged() && onBound)
        out.lm.info = 9;  // reported as stalled: no minimum inside the bounds
    return out;
}

}  // namespace

TwoStateResult fit_adept2(std::span<const double> data, double dt, double i0, std::int64_t estart, std::int64_t eend,
                          double deltaI, double inittime, double signalRMS, double temp_base_std, double progressindex)
{
    const size_t n = data.size();
    // Fewer samples than the six fitted quantities leave the fit underdetermined: the solver
    // would hand back its start values, which must not be reported as a fit. The caller skips
    // the event.
    if (n < 6)
        throw TypeError(QStringLiteral("Improper input: func input vector length N=6 must not exceed func output "
                                       "vector length M=%1")
                            .arg(n));
    if (adept2CannotStart(n, i0))
        return unstartedAdept2(n, dt, i0, estart, eend, deltaI, inittime, signalRMS, temp_base_std, progressindex);
    // The samples are fitted as they are: the start values are in their units, and a trace whose
    // open level lies below zero (baseline-subtracted) is not turned over.
    const double sign = 1.0;
    std::array<double, 6> x{double(estart) * dt, double(std::int64_t(n) - estart - eend) * dt, deltaI, i0, dt, dt};
    struct {
        std::span<const double> data;
        double sign, dt;
        double gram(const double *v, double *G, double *g) const { return twoStateGram(data, sign, dt, v, G, g); }
        void jacobian(const double *v, double *J, double *f) const { twoStateJacobian(data, sign, dt, v, J, f); }
    } eval{data, sign, dt};
    // A missing level or depth makes every residual not a number: the solver would report the
    // start values after one evaluation, which is known without the pass over the samples.
    const bool startsMissing = n >= 6 && (std::isnan(i0) || std::isnan(deltaI));
    const std::array<double, 6> start = x;
    LmOutcome lm = startsMissing ? LmOutcome{10, 1} : smallLm<6>(eval, n, 6, x.data(), 1e-7, 1e-7, 50000);
    countFit(lm.nfev);
    // A start whose end lies before its start makes the fit creep along a valley, where a path
    // can stop far above the minimum another path reaches from there (twice the sum of squares and
    // more, some end points no minimum at all), and which path wins turns on the last bits of the
    // model's values. Such a fit also takes MINPACK's path by differences, and the analytic path
    // from the start with its two times in order; the lowest end stands. An end of the first two
    // counts as converged only where both converged to the same sum of squares.
    if (!startsMissing && start[1] < start[0])
        lm = creepingTwoState(eval, data, dt, start, x, lm);
    bool converged = lm.converged();
    // An end before its start (or within a sample of it, or outside the window) gives a dwell
    // that is negative or shorter than a sample, and a blockade whose two steps never follow one
    // another: fitted again with the times in order, which counts as converged only where it finds
    // a minimum inside that order.
    const double span = double(n) * dt;
    if (!startsMissing && !(x[1] - x[0] >= dt && x[0] >= 0 && x[1] <= span)) {
        // From the start and from where the fit ended; the lower end stands.
        std::array<double, 6> fromEnd = x;
        const OrderedEnd startEnd = orderedTwoState(data, dt, start, x);
        const OrderedEnd endEnd = orderedTwoState(data, dt, std::array<double, 6>(fromEnd), fromEnd);
        const bool lower = endEnd.chisqr < startEnd.chisqr;
        if (lower)
            x = fromEnd;
        const OrderedEnd &kept = lower ? endEnd : startEnd;
        converged = kept.converged;
        if (!converged)
            noteUnconverged("two-state fit with its times in order", kept.lm);
    } else if (!converged) {
        noteUnconverged("two-state fit", lm);
    }
    const auto [mu1, mu2, a, b, tau1, tau2] = x;
    TwoStateResult out =
        twoStateRecord(data, dt, b, a, mu1, mu2, tau1, tau2, inittime, signalRMS, temp_base_std, progressindex);
    // Such a fit has no curve and no levels: traces of missing values would cover samples that
    // earlier events' fits wrote.
    if (startsMissing) {
        out.s2.clear();
        out.s3.clear();
        return out;
    }
    out.s2.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const double t = double(k) * dt;
        out.s2[k] = a * (-rise(t, mu1, tau1) + rise(t, mu2, tau2)) + b;
    }
    out.converged = converged;
    return out;
}

bool adept2CannotStart(std::size_t n, double i0)
{
    return n >= 6 && std::isnan(i0);
}

TwoStateResult unstartedAdept2(std::size_t n, double dt, double i0, std::int64_t estart, std::int64_t eend,
                               double deltaI, double inittime, double signalRMS, double temp_base_std,
                               double progressindex)
{
    const LmOutcome lm{10, 1};
    countFit(lm.nfev);
    noteUnconverged("two-state fit", lm);
    const double mu1 = double(estart) * dt, mu2 = double(std::int64_t(n) - estart - eend) * dt;
    // Every blocked sample's share of the charge is the missing level less the sample.
    const auto [t1, t2] = blockedSamples(std::int64_t(n), mu1, mu2, dt);
    const double charge = t1 < t2 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    TwoStateResult out;
    out.rs = twoStateRow(i0, deltaI, mu1, mu2, dt, dt, charge, inittime, signalRMS, temp_base_std, progressindex);
    return out;
}

TwoStateResult gradientFitAdept2(std::span<const double> data, double dt, double i0, std::int64_t estart,
                                 std::int64_t eend, double deltaI, double inittime, double signalRMS,
                                 double temp_base_std, double progressindex)
{
    constexpr float kTol = 1e-7f;
    constexpr int kIters = 10;
    const size_t n = data.size();
    std::vector<float> x(n), y(n);
    // the samples in their own units, as fit_adept2: a trace below zero is not turned over
    for (size_t i = 0; i < n; ++i) {
        x[i] = float(double(i) * dt);
        y[i] = float(data[i]);
    }
    // mu1, mu2, a, b, tau1, tau2 in single precision, as the tensors hold them.
    float p[6] = {float(double(estart) * dt),
                  float(double(std::int64_t(n) - estart - eend) * dt),
                  float(deltaI),
                  float(i0),
                  float(dt),
                  float(dt)};
    const float lr = float(dt / 100);
    auto riseF = [](float t, float mu, float tau, float &h, float &e) {
        h = t - mu < 0 ? 0.f : t - mu == 0 ? 0.5f : 1.f;
        e = h == 0 ? 0.f : std::exp((mu - t) / tau);
        const float r = 1 - e;
        return h == 0 || std::isnan(r) ? 0.f : h * r;
    };
    auto model = [&](std::vector<float> &out) {
        out.resize(n);
        for (size_t k = 0; k < n; ++k) {
            float h1, e1, h2, e2;
            const float r1 = riseF(x[k], p[0], p[4], h1, e1), r2 = riseF(x[k], p[1], p[5], h2, e2);
            out[k] = p[2] * (r2 - r1) + p[3];
        }
    };
    std::vector<float> f;
    for (int epoch = 0; epoch < kIters; ++epoch) {
        model(f);
        // Loss and its gradient: d/dp mean((f - y)^2) = 2/n sum (f - y) df/dp.
        double loss = 0, g[6] = {0, 0, 0, 0, 0, 0};
        for (size_t k = 0; k < n; ++k) {
            const float d = f[k] - y[k];
            loss += double(d) * d;
            float h1, e1, h2, e2;
            const float r1 = riseF(x[k], p[0], p[4], h1, e1), r2 = riseF(x[k], p[1], p[5], h2, e2);
            const bool f1 = std::isfinite(e1), f2 = std::isfinite(e2);
            g[0] += d * (f1 ? p[2] * h1 * e1 / p[4] : 0.f);
            g[1] += d * (f2 ? -p[2] * h2 * e2 / p[5] : 0.f);
            g[2] += d * (r2 - r1);
            g[3] += d;
            g[4] += d * (f1 ? p[2] * h1 * e1 * (x[k] - p[0]) / (p[4] * p[4]) : 0.f);
            g[5] += d * (f2 ? -p[2] * h2 * e2 * (x[k] - p[1]) / (p[5] * p[5]) : 0.f);
        }
        const float meanLoss = float(loss / double(n));
        qCDebug(lcStepFit) << "gradient fit epoch" << epoch << "loss" << meanLoss;
        for (int j = 0; j < 6; ++j)
            p[j] -= lr * float(2.0 * g[j] / double(n));
        if (meanLoss < kTol)
            break;
    }
    model(f);
    TwoStateResult out =
        twoStateRecord(data, dt, p[3], p[2], p[0], p[1], p[4], p[5], inittime, signalRMS, temp_base_std, progressindex);
    out.s2.assign(f.begin(), f.end());
    out.converged = true;
    return out;
}

std::int64_t eventStartIndex(std::span<const std::pair<double, std::int64_t>> dat, double mu, double sigma)
{
    for (const auto &[v, i] : dat)
        if (v < mu - 2.75 * sigma)
            return i + 1;
    return -1;
}

std::int64_t eventEndIndex(std::span<const std::pair<double, std::int64_t>> dat, double mu, double sigma)
{
    std::int64_t out = -1;
    for (const auto &[v, i] : dat)
        if (v < mu - 2 * sigma)
            out = i + 1;
    return out;
}

namespace detail {
double twoStateSums(std::span<const double> data, double sign, double dt, const double *v, double *G, double *g)
{
    return twoStateGram(data, sign, dt, v, G, g);
}

void twoStateJacobianRows(std::span<const double> data, double sign, double dt, const double *v, double *J, double *f)
{
    twoStateJacobian(data, sign, dt, v, J, f);
}
}  // namespace detail

}  // namespace tvn::toolbox
