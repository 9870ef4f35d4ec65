#pragma once
// A small dense Levenberg-Marquardt for the step fits, beside the shared solver in src/fit: the
// same MINPACK trust-region steps (step bound, scaling, acceptance and convergence tests; the
// step bound is the shared one), but fed by an evaluator that returns the sum of squares with the
// Gram matrix J'J and the gradient J'f summed in the same pass over the samples. The Jacobian is
// never stored, the factor comes from a pivoted Cholesky of J'J, and every buffer lives in a
// per-thread workspace, so an iteration neither allocates nor touches more than the samples once,
// where the shared solver factors an m x n Jacobian at every iteration.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "fit/minpack.h"

namespace tvn::toolbox::gramlm {

using std::size_t;

// Below this squared ratio of a pivot to its column's norm the Gram matrix has lost too many
// digits; the fit is then run by the shared solver, which factors the Jacobian itself.
constexpr double kGramFloor = 1e-10;
// At most this much of a column left after the ones before it is rounding alone.
constexpr double kGramZero = 1e-13;

struct LmWork {
    std::vector<double> G, Gt, g, gt, S, r, qtf, diag, acnorm, x, xt, p, sdiag, wa1, wa2, wa3;
    std::vector<double> jac, f;  // the Jacobian and residuals, only when the Gram matrix fails
    std::vector<int> ipvt;
    void resize(size_t n)
    {
        for (auto *v : {&G, &Gt, &S, &r})
            v->assign(n * n, 0.0);
        for (auto *v : {&g, &gt, &qtf, &diag, &acnorm, &x, &xt, &p, &sdiag, &wa1, &wa2, &wa3})
            v->assign(n, 0.0);
        ipvt.assign(n, 0);
    }
};

inline LmWork &lmWork()
{
    thread_local LmWork w;
    return w;
}

inline double enorm(const double *v, size_t n)
{
    double s = 0;
    for (size_t i = 0; i < n; ++i)
        s += v[i] * v[i];
    return std::sqrt(s);
}

// A fit that gains less than this share of its sum of squares over kStallEvaluations
// evaluations is not going to converge: a window that no step response describes (a drifting
// level, several events) makes the solver creep along a valley until the evaluation limit, and
// the values it holds after that are no better.
constexpr int kStallEvaluations = 200;
constexpr double kStallGain = 1e-6;
// A fit creeping along such a valley often gains a little more than that in every window, each
// gain a little below the one before, for tens of thousands of evaluations. One still running
// after kCreepWindows windows (a hundred times what a converging fit takes) that gained less than
// kCreepGain of its sum of squares over the last kCreepWindows windows has stopped improving too.
constexpr int kCreepWindows = 10;
constexpr double kCreepGain = 1e-2;

struct LmOutcome {
    // MINPACK's codes: 1-4 converged, 5 evaluations spent, 6-8 tolerances too small; 9 stalled,
    // 10 not a number at the start
    int info = 0;
    int nfev = 0;
    bool converged() const { return info >= 1 && info <= 4; }
};

// R (column-major, upper triangle, columns in pivot order ipvt) with R'R = P'GP, and
// qtf = R^-T P'g; false when a pivot falls below the floor.
template <size_t N> bool gramFactor(size_t nr, const double *G, const double *g, LmWork &w)
{
    const size_t n = N ? N : nr;
    double *S = w.S.data(), *r = w.r.data();
    std::copy(G, G + n * n, S);
    for (size_t j = 0; j < n; ++j) {
        w.ipvt[j] = int(j);
        w.acnorm[j] = std::sqrt(G[j * n + j]);
    }
    std::fill(r, r + n * n, 0.0);
    size_t rank = n;
    for (size_t k = 0; k < n; ++k) {
        // The largest remaining column that keeps enough digits, as column pivoting would take
        // it. Columns left with nothing but rounding (two derivatives that are non-zero on one
        // sample only, say) are dependent and go last; anything between needs the QR of J.
        const auto remaining = [&](size_t j) { return S[j * n + j]; };
        const auto norm2 = [&](size_t j) { return w.acnorm[size_t(w.ipvt[j])] * w.acnorm[size_t(w.ipvt[j])]; };
        size_t kmax = n;
        bool grey = false;
        for (size_t j = k; j < n; ++j) {
            const double d = remaining(j), c = norm2(j);
            if (!std::isfinite(d) || !std::isfinite(c))
                return false;
            if (d >= kGramFloor * c && d > 0) {
                if (kmax == n || d > remaining(kmax))
                    kmax = j;
            } else if (d > kGramZero * c) {
                grey = true;
            }
        }
        if (kmax == n) {
            if (grey)
                return false;
            rank = k;
            break;
        }
        if (kmax != k) {
            for (size_t i = 0; i < n; ++i)
                std::swap(S[i * n + k], S[i * n + kmax]);
            for (size_t i = 0; i < n; ++i)
                std::swap(S[k * n + i], S[kmax * n + i]);
            std::swap(w.ipvt[k], w.ipvt[kmax]);
            for (size_t i = 0; i < k; ++i)
                std::swap(r[i + k * n], r[i + kmax * n]);
        }
        const double d = S[k * n + k];
        const double rkk = std::sqrt(d);
        r[k + k * n] = rkk;
        for (size_t j = k + 1; j < n; ++j)
            r[k + j * n] = S[k * n + j] / rkk;
        for (size_t i = k + 1; i < n; ++i)
            for (size_t j = k + 1; j < n; ++j)
                S[i * n + j] -= r[k + i * n] * r[k + j * n];
    }
    // R' qtf = P' g over the leading non-singular part; below it R is zero and Q'f is not needed.
    std::fill(w.qtf.begin(), w.qtf.end(), 0.0);
    for (size_t j = 0; j < rank; ++j) {
        double s = g[size_t(w.ipvt[j])];
        for (size_t i = 0; i < j; ++i)
            s -= r[i + j * n] * w.qtf[i];
        w.qtf[j] = s / r[j + j * n];
        if (!std::isfinite(w.qtf[j]))
            return false;
    }
    return true;
}

// The factor from the Jacobian itself, for the iterations whose Gram matrix has lost too many
// digits (a time constant far below the sample interval leaves its two columns proportional):
// Householder QR with column pivoting of J (m x n, column-major, overwritten), and qtf = Q'f
// (f overwritten).
inline void qrFactor(size_t m, size_t n, double *a, double *f, LmWork &w)
{
    constexpr double epsmch = std::numeric_limits<double>::epsilon();
    double *rdiag = w.wa1.data(), *wa = w.wa2.data(), *r = w.r.data();
    for (size_t j = 0; j < n; ++j) {
        w.acnorm[j] = enorm(a + j * m, m);
        rdiag[j] = wa[j] = w.acnorm[j];
        w.ipvt[j] = int(j);
    }
    for (size_t j = 0; j < n; ++j) {
        size_t kmax = j;
        for (size_t k = j; k < n; ++k)
            if (rdiag[k] > rdiag[kmax])
                kmax = k;
        if (kmax != j) {
            std::swap_ranges(a + j * m, a + j * m + m, a + kmax * m);
            rdiag[kmax] = rdiag[j];
            wa[kmax] = wa[j];
            std::swap(w.ipvt[j], w.ipvt[kmax]);
        }
        double *aj = a + j * m;
        double ajnorm = enorm(aj + j, m - j);
        if (ajnorm != 0) {
            if (aj[j] < 0)
                ajnorm = -ajnorm;
            for (size_t i = j; i < m; ++i)
                aj[i] /= ajnorm;
            aj[j] += 1;
            for (size_t k = j + 1; k < n; ++k) {
                double *ak = a + k * m, s = 0;
                for (size_t i = j; i < m; ++i)
                    s += aj[i] * ak[i];
                const double t = s / aj[j];
                for (size_t i = j; i < m; ++i)
                    ak[i] -= t * aj[i];
                if (rdiag[k] != 0) {
                    const double q = ak[j] / rdiag[k];
                    rdiag[k] *= std::sqrt(std::max(0.0, 1 - q * q));
                    if (0.05 * (rdiag[k] / wa[k]) * (rdiag[k] / wa[k]) <= epsmch) {
                        rdiag[k] = enorm(ak + j + 1, m - j - 1);
                        wa[k] = rdiag[k];
                    }
                }
            }
            double s = 0;
            for (size_t i = j; i < m; ++i)
                s += aj[i] * f[i];
            const double t = -s / aj[j];
            for (size_t i = j; i < m; ++i)
                f[i] += aj[i] * t;
        }
        rdiag[j] = -ajnorm;
    }
    for (size_t j = 0; j < n; ++j) {
        for (size_t i = 0; i < j; ++i)
            r[i + j * n] = a[i + j * m];
        for (size_t i = j; i < n; ++i)
            r[i + j * n] = 0;
        r[j + j * n] = rdiag[j];
        w.qtf[j] = f[j];
    }
}

// x minimising |R z - qtb|^2 + |D z|^2 (z in the original order), by Givens rotations of the
// diagonal into R; the strict lower triangle of r receives the rotated factor, sdiag its diagonal.
template <size_t N>
inline void qrsolv(size_t nr, double *r, const int *ipvt, const double *diag, const double *qtb, double *x,
                   double *sdiag, double *wa)
{
    const size_t n = N ? N : nr;
    for (size_t j = 0; j < n; ++j) {
        for (size_t i = j; i < n; ++i)
            r[i + j * n] = r[j + i * n];
        x[j] = r[j + j * n];
        wa[j] = qtb[j];
    }
    for (size_t j = 0; j < n; ++j) {
        const size_t l = size_t(ipvt[j]);
        if (diag[l] != 0) {
            for (size_t k = j; k < n; ++k)
                sdiag[k] = 0;
            sdiag[j] = diag[l];
            double qtbpj = 0;
            for (size_t k = j; k < n; ++k) {
                if (sdiag[k] == 0)
                    continue;
                double s, c;
                if (std::abs(r[k + k * n]) < std::abs(sdiag[k])) {
                    const double cot = r[k + k * n] / sdiag[k];
                    s = 0.5 / std::sqrt(0.25 + 0.25 * cot * cot);
                    c = s * cot;
                } else {
                    const double tn = sdiag[k] / r[k + k * n];
                    c = 0.5 / std::sqrt(0.25 + 0.25 * tn * tn);
                    s = c * tn;
                }
                r[k + k * n] = c * r[k + k * n] + s * sdiag[k];
                const double temp = c * wa[k] + s * qtbpj;
                qtbpj = -s * wa[k] + c * qtbpj;
                wa[k] = temp;
                for (size_t i = k + 1; i < n; ++i) {
                    const double t = c * r[i + k * n] + s * sdiag[i];
                    sdiag[i] = -s * r[i + k * n] + c * sdiag[i];
                    r[i + k * n] = t;
                }
            }
        }
        sdiag[j] = r[j + j * n];
        r[j + j * n] = x[j];
    }
    size_t nsing = n;
    for (size_t j = 0; j < n; ++j) {
        if (sdiag[j] == 0 && nsing == n)
            nsing = j;
        if (nsing < n)
            wa[j] = 0;
    }
    for (size_t k = nsing; k-- > 0;) {
        double s = 0;
        for (size_t i = k + 1; i < nsing; ++i)
            s += r[i + k * n] * wa[i];
        wa[k] = (wa[k] - s) / sdiag[k];
    }
    for (size_t j = 0; j < n; ++j)
        x[size_t(ipvt[j])] = wa[j];
}

// The Levenberg-Marquardt parameter for the trust radius delta, and the step x it gives.
template <size_t N>
inline void lmpar(size_t nr, double *r, const int *ipvt, const double *diag, const double *qtb, double delta,
                  double &par, double *x, double *sdiag, double *wa1, double *wa2)
{
    const size_t n = N ? N : nr;
    const double dwarf = std::numeric_limits<double>::min();
    // The Gauss-Newton direction; a rank-deficient R gives its least-squares solution in the
    // leading non-singular part.
    size_t nsing = n;
    for (size_t j = 0; j < n; ++j) {
        wa1[j] = qtb[j];
        if (r[j + j * n] == 0 && nsing == n)
            nsing = j;
        if (nsing < n)
            wa1[j] = 0;
    }
    for (size_t k = nsing; k-- > 0;) {
        wa1[k] /= r[k + k * n];
        const double t = wa1[k];
        for (size_t i = 0; i < k; ++i)
            wa1[i] -= r[i + k * n] * t;
    }
    for (size_t j = 0; j < n; ++j)
        x[size_t(ipvt[j])] = wa1[j];
    for (size_t j = 0; j < n; ++j)
        wa2[j] = diag[j] * x[j];
    double dxnorm = enorm(wa2, n), fp = dxnorm - delta;
    if (fp <= 0.1 * delta) {
        par = 0;
        return;
    }
    double parl = 0;
    if (nsing >= n) {
        for (size_t j = 0; j < n; ++j) {
            const size_t l = size_t(ipvt[j]);
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        for (size_t j = 0; j < n; ++j) {
            double s = 0;
            for (size_t i = 0; i < j; ++i)
                s += r[i + j * n] * wa1[i];
            wa1[j] = (wa1[j] - s) / r[j + j * n];
        }
        const double t = enorm(wa1, n);
        parl = fp / delta / t / t;
    }
    for (size_t j = 0; j < n; ++j) {
        double s = 0;
        for (size_t i = 0; i <= j; ++i)
            s += r[i + j * n] * qtb[i];
        wa1[j] = s / diag[size_t(ipvt[j])];
    }
    const double gnorm = enorm(wa1, n);
    double paru = gnorm / delta;
    if (paru == 0)
        paru = dwarf / std::min(delta, 0.1);
    par = std::max(par, parl);
    par = std::min(par, paru);
    if (par == 0)
        par = gnorm / dxnorm;
    for (int iter = 1;; ++iter) {
        if (par == 0)
            par = std::max(dwarf, 0.001 * paru);
        const double sp = std::sqrt(par);
        for (size_t j = 0; j < n; ++j)
            wa1[j] = sp * diag[j];
        qrsolv<N>(n, r, ipvt, wa1, qtb, x, sdiag, wa2);
        for (size_t j = 0; j < n; ++j)
            wa2[j] = diag[j] * x[j];
        dxnorm = enorm(wa2, n);
        const double prev = fp;
        fp = dxnorm - delta;
        if (std::abs(fp) <= 0.1 * delta || (parl == 0 && fp <= prev && prev < 0) || iter == 10)
            return;
        for (size_t j = 0; j < n; ++j) {
            const size_t l = size_t(ipvt[j]);
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        for (size_t j = 0; j < n; ++j) {
            wa1[j] /= sdiag[j];
            const double t = wa1[j];
            for (size_t i = j + 1; i < n; ++i)
                wa1[i] -= r[i + j * n] * t;
        }
        const double t = enorm(wa1, n), parc = fp / delta / t / t;
        if (fp > 0)
            parl = std::max(parl, par);
        if (fp < 0)
            paru = std::min(paru, par);
        par = std::max(parl, par + parc);
    }
}

// Minimises over x (n values, updated in place; N: n when known at compile time, else 0) the sum
// of squares of m residuals.
// `eval.gram(x, G, g)` returns the sum of squares at x and writes J'J (n x n, both triangles) and
// J'f; `eval.jacobian(x, J, f)` writes J (column-major) and the residuals.
template <size_t N, class Eval>
LmOutcome smallLm(Eval &&eval, size_t m, size_t nr, double *x0, double ftol, double xtol, int maxfev)
{
    const size_t n = N ? N : nr;
    LmOutcome out;
    if (n == 0 || m < n || maxfev <= 0)
        return out;
    constexpr double epsmch = std::numeric_limits<double>::epsilon();
    constexpr double factor = 100;
    LmWork &w = lmWork();
    w.resize(n);
    // The Jacobian of a long window that needed it would otherwise stay with its thread for good:
    // a few of them, one per pool thread, cost more than the fits' own data.
    struct ReleaseLong {
        LmWork &w;
        ~ReleaseLong()
        {
            constexpr size_t kKeep = size_t(1) << 16;
            if (w.jac.capacity() > kKeep)
                std::vector<double>().swap(w.jac);
            if (w.f.capacity() > kKeep)
                std::vector<double>().swap(w.f);
        }
    } releaseLong{w};
    double *x = w.x.data(), *xt = w.xt.data(), *diag = w.diag.data(), *p = w.p.data();
    std::copy(x0, x0 + n, x);
    double fnorm = std::sqrt(eval.gram(x, w.G.data(), w.g.data()));
    out.nfev = 1;
    // A sum of squares that is not a number at the start values (a level measured over no
    // samples) stays so: every step is refused and the values never move, so the solver would
    // spend its evaluations to report the start values. They are reported at once.
    if (std::isnan(fnorm)) {
        out.info = 10;
        return out;
    }
    double checkpoint = fnorm;
    int nextCheck = kStallEvaluations;
    // fnorm at the last kCreepWindows checkpoints, oldest first once full
    std::array<double, kCreepWindows> earlier{};
    int checks = 0;
    double par = 0, delta = 0, xnorm = 0;
    for (int iter = 1;; ++iter) {
        if (!gramFactor<N>(n, w.G.data(), w.g.data(), w)) {
            w.jac.resize(m * n);
            w.f.resize(m);
            eval.jacobian(x, w.jac.data(), w.f.data());
            qrFactor(m, n, w.jac.data(), w.f.data(), w);
        }
        const double *acnorm = w.acnorm.data();
        if (iter == 1) {
            for (size_t j = 0; j < n; ++j)
                diag[j] = acnorm[j] == 0 ? 1.0 : acnorm[j];
            for (size_t j = 0; j < n; ++j)
                w.wa3[j] = diag[j] * x[j];
            xnorm = enorm(w.wa3.data(), n);
            delta = factor * xnorm;
            if (delta == 0)
                delta = factor;
        }
        // The largest cosine between f and a column of J (J'f over the column norms).
        double gnorm = 0;
        if (fnorm != 0)
            for (size_t j = 0; j < n; ++j)
                if (acnorm[j] != 0) {
                    const double c = std::abs(w.g[j] / fnorm / acnorm[j]);
                    if (!(gnorm >= c))
                        gnorm = c;
                }
        if (gnorm <= 0) {
            out.info = 4;
            break;
        }
        for (size_t j = 0; j < n; ++j)
            diag[j] = std::max(diag[j], acnorm[j]);
        for (;;) {
            lmpar<N>(n, w.r.data(), w.ipvt.data(), diag, w.qtf.data(), delta, par, p, w.sdiag.data(), w.wa1.data(),
                     w.wa2.data());
            for (size_t j = 0; j < n; ++j) {
                p[j] = -p[j];
                xt[j] = x[j] + p[j];
                w.wa3[j] = diag[j] * p[j];
            }
            const double pnorm = enorm(w.wa3.data(), n);
            if (iter == 1)
                delta = std::min(delta, pnorm);
            const double fnorm1 = std::sqrt(eval.gram(xt, w.Gt.data(), w.gt.data()));
            ++out.nfev;
            double actred = -1;
            if (0.1 * fnorm1 < fnorm)
                actred = 1 - (fnorm1 / fnorm) * (fnorm1 / fnorm);
            // |J p| = |R P'p|
            std::fill(w.wa3.begin(), w.wa3.end(), 0.0);
            for (size_t j = 0; j < n; ++j) {
                const double t = p[size_t(w.ipvt[j])];
                for (size_t i = 0; i <= j; ++i)
                    w.wa3[i] += w.r[i + j * n] * t;
            }
            const double temp1 = enorm(w.wa3.data(), n) / fnorm, temp2 = std::sqrt(par) * pnorm / fnorm;
            const double prered = temp1 * temp1 + temp2 * temp2 / 0.5, dirder = -(temp1 * temp1 + temp2 * temp2);
            const double ratio = prered != 0 ? actred / prered : 0;
            fit::updateStepBound(ratio, actred, dirder, fnorm, fnorm1, pnorm, delta, par);
            if (ratio >= 1e-4) {
                std::copy(xt, xt + n, x);
                for (size_t j = 0; j < n; ++j)
                    w.wa3[j] = diag[j] * x[j];
                xnorm = enorm(w.wa3.data(), n);
                fnorm = fnorm1;
                std::swap(w.G, w.Gt);
                std::swap(w.g, w.gt);
            }
            if (std::abs(actred) <= ftol && prered <= ftol && 0.5 * ratio <= 1)
                out.info = 1;
            if (delta <= xtol * xnorm)
                out.info = out.info == 1 ? 3 : 2;
            if (out.info == 0) {
                if (out.nfev >= maxfev)
                    out.info = 5;
                else if (std::abs(actred) <= epsmch && prered <= epsmch && 0.5 * ratio <= 1)
                    out.info = 6;
                else if (delta <= epsmch * xnorm)
                    out.info = 7;
                else if (gnorm <= epsmch)
                    out.info = 8;
                // bounds a creeping fit; its end is reported as not converged
                else if (out.nfev >= nextCheck) {
                    double &slot = earlier[size_t(checks % kCreepWindows)];
                    if (fnorm >= checkpoint * std::sqrt(1 - kStallGain) ||
                        (checks >= kCreepWindows && fnorm >= slot * std::sqrt(1 - kCreepGain)))
                        out.info = 9;
                    slot = checkpoint = fnorm;
                    ++checks;
                    nextCheck = out.nfev + kStallEvaluations;
                }
            }
            if (out.info != 0) {
                std::copy(x, x + n, x0);
                return out;
            }
            if (ratio >= 1e-4)
                break;
        }
    }
    std::copy(x, x + n, x0);
    return out;
}

inline const char *lmText(int info)
{
    switch (info) {
    case 0:
        return "improper input parameters (fewer samples than parameters)";
    case 5:
        return "the number of evaluations reached its limit";
    case 6:
        return "ftol is too small: no further reduction in the sum of squares is possible";
    case 7:
        return "xtol is too small: no further improvement in the approximate solution is possible";
    case 8:
        return "gtol is too small: the residuals are orthogonal to the Jacobian to machine precision";
    case 9:
        return "the fit stopped improving";
    case 10:
        return "the residuals are not a number at the start values";
    default:
        return "converged";
    }
}

}  // namespace tvn::toolbox::gramlm
