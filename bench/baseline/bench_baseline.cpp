// The common baseline methods on long traces (10^5 and 10^6 samples). Beside the methods with a
// SciPy/numpy form, that form on the same trace with the same parameters: the same iteration rule
// and stop test, with SciPy's banded and sparse solvers and its grey morphology.
#include <cmath>
#include <map>
#include <random>

#include "baseline/families.h"
#include "baseline/methods.h"
#include "peer.h"
#include "trace.h"

using namespace tvn::baseline;
using tvn::Dict;

namespace {

// These must stay above kScipy: namespace-scope objects of one source file are initialised in
// order, and kScipy's initialiser calls peerStatements(), which reads both lengths.
const std::int64_t kShort = tvn::bench::scaled(100000, 2000), kLong = tvn::bench::scaled(1000000, 2000);

// Builds one named Python expression per method and trace length. The names are the keys under
// which runMethod and optimizeWindow later ask for the peer's time.
tvn::bench::Peer::Statements peerStatements()
{
    // Each entry is a key, an equals sign and a Python call. The key must equal the method name
    // given to runMethod, and the arguments repeat the parameters registered at the end, so a
    // change to one side needs the same change on the other.
    const QStringList calls = {
        "asls=asls(y, 1e7, 0.01)",
        "arpls=arpls(y, 1e7)",
        "modpoly=modpoly(x, y, 2)",
        "imodpoly=imodpoly(x, y, 2)",
        "snip=snip(y, 10)",
        "mor=mor(y, 50)",
        "pspline_asls=pspline_asls(x, y, 1e4, 0.01)",
        "window=window(y)",
    };
    tvn::bench::Peer::Statements out;
    for (std::int64_t n : {kShort, kLong})
        for (const QString &call : calls) {
            // Splits at the first equals sign only, so later ones would stay in the expression.
            // For 100000 samples, "snip=snip(y, 10)" gives the name "snip/100000" and the
            // expression "(lambda x, y: snip(y, 10))(*traces[100000])".
            const QString key = call.section(QLatin1Char('='), 0, 0), expr = call.section(QLatin1Char('='), 1);
            out.push_back({QStringLiteral("%1/%2").arg(key).arg(n),
                           QStringLiteral("(lambda x, y: %1)(*traces[%2])").arg(expr).arg(n)});
        }
    return out;
}

// The script defines the peer's functions and builds its traces once, keyed by integer length. In
// bands(), a second difference has the coefficients 1, -2, 1, so an inner diagonal entry is 1 + 4
// + 1 = 6, while the first two are 1 and 5 because fewer differences reach the ends. In window(),
// three hits in a row end the search and the answer is the half window before the first of them:
// hits at 7, 8 and 9 give 6. A miss resets the count.
const tvn::bench::Peer kScipy({"numpy", "scipy"}, QStringLiteral(R"PY(
import numpy as np
from scipy import sparse
from scipy.linalg import solveh_banded
from scipy.interpolate import BSpline
from scipy.ndimage import grey_dilation, grey_erosion, grey_opening
from scipy.special import expit

def trace(n):
    # the drifting level with downward events and noise of ours (its own noise draw)
    i = np.arange(n); u = i / n
    y = 120 - 8 * u + 2 * np.sin(1.6 * np.pi * u) + np.random.default_rng(7).normal(0, 1.5, n)
    y[(i // 2000) % 7 == 3] -= 40.0
    return i / 100000.0, y

traces = {n: trace(n) for n in map(int, args)}

def rel(old, new):
    return np.linalg.norm(new - old) / max(np.linalg.norm(old), np.finfo(float).tiny)

def bands(n, lam):
    # lam D'D of the second differences in the lower banded form solveh_banded takes
    ab = np.zeros((3, n))
    ab[0] = 6.0; ab[0, [0, -1]] = 1.0; ab[0, [1, -2]] = 5.0
    ab[1, :-1] = -4.0; ab[1, [0, -2]] = -2.0
    ab[2, :-2] = 1.0
    return lam * ab

def whittaker(y, w, pen):
    ab = pen.copy(); ab[0] += w
    return solveh_banded(ab, w * y, lower=True, overwrite_ab=True, check_finite=False)

def asls(y, lam, p, max_iter=50, tol=1e-3):
    pen, w = bands(y.size, lam), np.ones(y.size)
    for _ in range(max_iter + 1):
        z = whittaker(y, w, pen)
        nw = np.where(y > z, p, 1 - p)
        if rel(w, nw) < tol:
            break
        w = nw
    return z

def arpls(y, lam, max_iter=50, tol=1e-3):
    pen, w = bands(y.size, lam), np.ones(y.size)
    for _ in range(max_iter + 1):
        z = whittaker(y, w, pen)
        r = y - z; neg = r[r < 0]
        if neg.size < 2:
            break
        m, s = neg.mean(), neg.std(ddof=1)
        nw = expit(-(2 / s) * (r - (2 * s - m)))
        if rel(w, nw) < tol:
            break
        w = nw
    return z

def vander(x, order):
    xm = 2 * (x - x.min()) / (x.max() - x.min()) - 1
    v = np.polynomial.polynomial.polyvander(xm, order)
    return v, np.linalg.pinv(v)

def modpoly(x, y, order, max_iter=250, tol=1e-3):
    v, pv = vander(x, order)
    yy = y.copy(); z = v @ (pv @ yy)
    for _ in range(max_iter):
        yy = np.minimum(yy, z)
        nz = v @ (pv @ yy)
        done = rel(z, nz) < tol
        z = nz
        if done:
            break
    return z

def imodpoly(x, y, order, max_iter=250, tol=1e-3):
    v, pv = vander(x, order)
    yy = y.copy(); z = v @ (pv @ yy); dev = np.std(yy - z)
    for _ in range(max_iter):
        yy = np.minimum(yy, z + dev)
        z = v @ (pv @ yy)
        nd = np.std(yy - z)
        if abs(nd - dev) / max(abs(dev), np.finfo(float).tiny) < tol:
            break
        dev = nd
    return z

def snip(y, half_window):
    z = np.pad(y, half_window, mode='edge')
    for i in range(1, half_window + 1):
        z[i:-i] = np.minimum(z[i:-i], 0.5 * (z[:-2 * i] + z[2 * i:]))
    return z[half_window:-half_window]

def mor(y, half_window):
    size = 2 * half_window + 1
    opening = grey_opening(y, size)
    average = 0.5 * (grey_dilation(grey_erosion(y, size), size) + grey_erosion(grey_dilation(y, size), size))
    return np.minimum(opening, average)

def window(y, max_hits=3, tol=1e-6):
    # the half-window search with one grey opening per candidate window
    best, hits, opening = 1, 0, grey_opening(y, 3)
    for hw in range(2, (y.size - 1) // 2):
        nxt = grey_opening(y, 2 * hw + 1)
        if rel(opening, nxt) < tol:
            if hits == 0:
                best = hw - 1
            hits += 1
            if hits >= max_hits:
                break
        else:
            hits = 0
        opening = nxt
    return max(best, 1)

def pspline_asls(x, y, lam, p, num_knots=100, degree=3, max_iter=50, tol=1e-3):
    inner = np.linspace(x.min(), x.max(), num_knots); dx = inner[1] - inner[0]
    t = np.concatenate([inner[0] - dx * np.arange(degree, 0, -1), inner, inner[-1] + dx * np.arange(1, degree + 1)])
    b = BSpline.design_matrix(x, t, degree).tocsr()
    d = np.diff(np.eye(b.shape[1]), 2, axis=0)
    pen, w = lam * d.T @ d, np.ones(y.size)
    for _ in range(max_iter + 1):
        c = np.linalg.solve((b.T @ sparse.diags(w) @ b).toarray() + pen, b.T @ (w * y))
        z = b @ c
        nw = np.where(y > z, p, 1 - p)
        if rel(w, nw) < tol:
            break
        w = nw
    return z
)PY"),
                              peerStatements(), [] {
                                  // These strings become the integer keys of the script's traces,
                                  // so they must cover every length that peerStatements() writes
                                  // into an expression. Otherwise the lookup there fails.
                                  return QStringList{QString::number(kShort), QString::number(kLong)};
                              });

using tvn::bench::Trace;
using tvn::bench::trace;

// Times one library method on one trace length. The method name selects the entry and also forms
// the peer key, so captures with different names but the same method share a key.
void runMethod(benchmark::State &state, const char *family, const char *method, Dict params)
{
    trace(std::size_t(state.range(0)));  // made before the timed rounds
    // The reference points into the static map of trace(), whose elements stay in place when
    // another length is added, so it holds for the whole run.
    const Trace &t = trace(std::size_t(state.range(0)));
    const MethodEntry *entry = findMethod(family, method);
    // Covers both an unknown name and an entry without a function. The return comes before the
    // entry is dereferenced and before any peer time is reported.
    if (!entry || !entry->fn) {
        state.SkipWithError("method not available");
        return;
    }
    for (auto _ : state) {
        // The result is created and destroyed inside the loop, so its allocation and release count
        // towards the measured time.
        FitResult r = fitBaseline(*entry, t.y, t.x, params);
        benchmark::DoNotOptimize(r.baseline.data());
    }
    const QString key = QStringLiteral("%1/%2").arg(QLatin1String(method)).arg(state.range(0));
    // The fabc captures ask for keys such as "fabc/100000", which peerStatements() does not list,
    // so they are reported without a comparison.
    if (kScipy.ms(key) >= 0)  // the methods with a SciPy form
        kScipy.report(state, key);
}

// The half-window search alone (linear in the samples after the signal's component tree; the
// peer opens the trace once per candidate window).
void optimizeWindow(benchmark::State &state)
{
    const Trace &t = trace(std::size_t(state.range(0)));
    // Kept outside the loop so that the last round's answer is still there for the counter below.
    std::size_t hw = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hw = morphological::optimize_window(t.y));
    state.counters["half_window"] = double(hw);
    // Reported without the check runMethod makes, because the statements include "window" for both
    // lengths.
    kScipy.report(state, QStringLiteral("window/%1").arg(state.range(0)));
}

}  // namespace

// The second argument only names the benchmark; those after it go to runMethod. Here lam is 10^7
// and p is 0.01, as in the peer's asls call. The round count is fixed instead of being chosen by
// the benchmark library.
BENCHMARK_CAPTURE(runMethod, asls, "whittaker", "asls", Dict{{"lam", qlonglong(10000000)}, {"p", 0.01}})
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(kShort)
    ->Arg(kLong);
// There is no p here: the peer derives its weights from the mean m and deviation s of the negative
// residuals. With m = -1 and s = 1, a residual of 3 gets the weight 0.5, and larger ones fall
// towards 0.
BENCHMARK_CAPTURE(runMethod, arpls, "whittaker", "arpls", Dict{{"lam", qlonglong(10000000)}})
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(kShort)
    ->Arg(kLong);
// Order 2 gives three coefficients. The peer computes the pseudo-inverse once and reuses it in
// each round, clipping the data to the last fit.
BENCHMARK_CAPTURE(runMethod, modpoly, "poly", "modpoly", Dict{{"poly_order", qlonglong(2)}})
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(kShort)
    ->Arg(kLong);
// Unlike modpoly, the peer clips at the fit plus the residuals' deviation: with a fit of 100 and a
// deviation of 1.5, a sample of 103 becomes 101.5 instead of 100.
BENCHMARK_CAPTURE(runMethod, imodpoly, "poly", "imodpoly", Dict{{"poly_order", qlonglong(2)}})
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(kShort)
    ->Arg(kLong);
// The peer widens its window from 1 to 10 and pads 10 edge samples on each side, so that even the
// widest step has neighbours at both ends.
BENCHMARK_CAPTURE(runMethod, snip, "smooth", "snip", Dict{{"max_half_window", qlonglong(10)}})
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(kShort)
    ->Arg(kLong);
// A half window of 50 means 101 samples. The trace's downward events last 2000 samples, so the
// peer's opening follows them instead of bridging them.
BENCHMARK_CAPTURE(runMethod, mor, "morphological", "mor", Dict{{"half_window", qlonglong(50)}})
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(kShort)
    ->Arg(kLong);
// This lam acts on spline coefficients, not on samples, so it is not comparable with the one for
// asls. The peer's 100 knots and degree 3 give 102 coefficients, hence a small dense system at
// either trace length.
BENCHMARK_CAPTURE(runMethod, pspline_asls, "spline", "pspline_asls", Dict{{"lam", qlonglong(10000)}, {"p", 0.01}})
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(kShort)
    ->Arg(kLong);
BENCHMARK_CAPTURE(runMethod, fabc, "classification", "fabc", Dict{{"lam", qlonglong(1000000)}})
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(kShort)
    ->Arg(kLong);
// with the wavelet scale given, without the half-window estimate that dominates the call above
BENCHMARK_CAPTURE(runMethod, fabc_scale, "classification", "fabc",
                  Dict{{"lam", qlonglong(1000000)}, {"scale", qlonglong(100)}})
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(kShort)
    ->Arg(kLong);
// The search takes only the trace, so it is registered without captured parameters, and just the
// length varies.
TVN_PEER_BENCHMARK(optimizeWindow)->Arg(kShort)->Arg(kLong);

TVN_BENCH_MAIN()
