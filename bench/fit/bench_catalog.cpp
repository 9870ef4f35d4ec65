// Every ready-made model of the catalogue fitted to 10^3 to 10^6 points from the start values,
// bounds and derived parameters the fitting window gives it, with analytic derivatives, beside the
// reference fitting library's fit of the same function, data and start values, its rounds
// alternating with ours.
#include <cmath>
#include <vector>

#include "alternating.h"
#include "fit/catalog.h"
#include "fit/model.h"
#include "peer.h"

using namespace tvn::fit;

namespace {

const std::vector<std::int64_t> kSizes = {1000, tvn::bench::scaled(100'000, 1000),
                                          tvn::bench::scaled(1'000'000, 10'000)};

struct Start {
    const char *name;
    double value;
    bool vary = true;
};

// One model's data: its function at `truth` (in the function's argument order) on [from, to],
// plus a fixed ripple of `ripple` amplitude, chosen so both fits converge to the same minimum.
struct Case {
    const char *model;
    std::vector<double> truth;
    double from, to, ripple;
    std::vector<Start> start;  // changes to the window's start values
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> table = {
        {"Asymptotic1", {3.0, 2.0, 0.7}, 0, 10, 0.05, {}},
        {"Beta", {0.1, 8.5, 1.2, 14.0, 3.2, 3.8}, 5, 13, 0.02, {}},
        {"Boltzman", {0.5, 2.0, 0.5, 0.7}, -5, 5, 0.05, {}},
        {"Dhyperbl", {1.5, 0.3, 2.0, 4.0, 5.0}, 0, 20, 0.02, {}},
        {"Hyperbl", {3.0, 1.5}, 0, 10, 0.05, {}},
        {"Expassoc", {0.5, 1.0, 0.7, 2.0, 4.0}, 0, 15, 0.02, {}},
        {"ExpDec1", {0.5, 3.0, 2.0}, 0, 10, 0.05, {}},
        {"ExpDec2", {0.2, 2.0, 0.5, 1.5, 4.0}, 0, 10, 0.02, {}},
        {"ExpDec3", {0.5, 3.0, 12.0, 2.0, 0.7, 1.5, 3.0}, 0, 40, 0.01, {}},
        // x0 and the amplitudes only move together: x0 is held at its start, as the window holds it
        {"ExpGrow1", {0.5, 1.0, 2.0, 3.0}, 0, 10, 0.1, {{"x0", 1.0, false}}},
        {"ExpGrow2", {0.5, 1.0, 2.0, 1.0, 2.0, 3.0}, 0, 5, 0.1, {{"x0", 1.0, false}}},
        {"Gauss", {0.1, 0.5, 1.5, 3.0}, -5, 5, 0.03, {}},
        {"GaussAmp", {0.2, -0.5, 0.8, 5.0}, -5, 5, 0.1, {}},
        // the table's x0 = 0 divides x by zero: every point starts at A2 with no slope towards x0
        {"Logistic", {0.2, 1.5, 3.0, 2.5}, 0.1, 10, 0.05, {{"x0", 2.0}}},
        {"Lognormal", {0.0, 5.0, 0.3, 4.0}, 0.5, 15, 0.02, {}},
        {"Lorentz", {0.1, 5.2, 1.5, 4.0}, 0, 10, 0.03, {}},
        {"Poisson", {0.01, 4.0}, 0, 15, 0.005, {}},
    };
    return table;
}

// The window's start: the table's values and bounds with the derived parameters, then the case's own.
Parameters startOf(const Case &c)
{
    Parameters p = catalog::modelParameters(*catalog::builtinModel(c.model));
    for (const Start &s : c.start) {
        p[s.name].value = s.value;
        p[s.name].vary = s.vary;
    }
    return p;
}

struct Data {
    Vec x, y;
};

// The peer builds the same data from the same numbers.
const Data &data(const Case &c, std::size_t n)
{
    static std::vector<std::pair<std::pair<const Case *, std::size_t>, Data>> cache;
    for (const auto &[key, d] : cache)
        if (key.first == &c && key.second == n)
            return d;
    Data d;
    d.x.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        d.x[i] = c.from + (c.to - c.from) * (double(i) / double(n - 1));
    const Model model = catalog::makeModel(*catalog::builtinModel(c.model));
    d.y = model.eval(model.makeParams(c.truth), d.x);
    for (std::size_t i = 0; i < n; ++i)
        d.y[i] += c.ripple * std::sin(12345.678 * double(i));
    cache.emplace_back(std::pair(&c, n), std::move(d));
    return cache.back().second;
}

QString number(double v)
{
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("np.inf") : QStringLiteral("-np.inf");
    return QString::number(v, 'g', 17);
}

QString list(const std::vector<double> &v)
{
    QStringList out;
    for (const double d : v)
        out << number(d);
    return QLatin1Char('[') + out.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Each case as a Python row: function, truth, range, ripple and the start parameters in their order.
QString peerCases()
{
    QString out = QStringLiteral("cases = {}\n");
    for (const Case &c : cases()) {
        QStringList start;
        for (const Parameter &p : startOf(c))
            start << QStringLiteral("(%1, %2, %3, %4, %5, %6)")
                         .arg(QStringLiteral("'%1'").arg(QString::fromStdString(p.name)), number(p.value),
                              p.vary ? QStringLiteral("True") : QStringLiteral("False"), number(p.min), number(p.max),
                              p.expr.empty() ? QStringLiteral("None")
                                             : QStringLiteral("'%1'").arg(QString::fromStdString(p.expr)));
        out +=
            QStringLiteral("cases['%1'] = (%2, %3, %4, %5, %6, [%7])\n")
                .arg(QLatin1String(c.model), QString::fromStdString(catalog::builtinModel(c.model)->function),
                     list(c.truth), number(c.from), number(c.to), number(c.ripple), start.join(QStringLiteral(", ")));
    }
    return out;
}

tvn::bench::AlternatingPeer::Statements peerStatements()
{
    tvn::bench::AlternatingPeer::Statements out;
    for (const Case &c : cases())
        for (const std::int64_t n : kSizes)
            out.emplace_back(QStringLiteral("%1/%2").arg(QLatin1String(c.model)).arg(n),
                             QStringLiteral("fit('%1', %2)").arg(QLatin1String(c.model)).arg(n));
    return out;
}

QStringList peerArgs()
{
    QStringList args;
    for (const std::int64_t n : kSizes)
        args << QString::number(n);
    return args;
}

// The catalogue's functions over NumPy, with the same guards as ours.
const char *kPeerFunctions = R"PY(
import numpy as np
import lmfit
from scipy.special import factorial
np.seterr(all='ignore')
tiny = 1e-15
def not_zero(v): return float(np.copysign(max(tiny, abs(v)), v))
def positive_not_zero(v): return not_zero(0.0 if v < 0 else v)
def asymptotic1(x, a, b, c): return a - b * c ** x
def beta(x, y0, xc, A, w1, w2, w3):
    s1 = 1 + ((w2 + w3 - 2) / (w2 - 1)) * ((x - xc) / w1)
    s2 = 1 - ((w2 + w3 - 2) / (w3 - 1)) * ((x - xc) / w1)
    return y0 + A * s1 ** (w2 - 1) * s2 ** (w3 - 1)
def boltzman(x, A1, A2, x0, dx): return (A1 - A2) / (1 + np.exp((x - x0) / dx)) + A2
def dhyperbl(x, P1, P2, P3, P4, P5): return P1 * x / (P2 + x) + P3 * x / (P4 + x) + P5 * x
def hyperbl(x, P1, P2): return P1 * x / (P2 + x)
def expassoc(x, y0, A1, t1, A2, t2): return y0 + A1 * (1 - np.exp(-x / t1)) + A2 * (1 - np.exp(-x / t2))
def expdec1(x, y0, a, t):
    t = not_zero(t)
    return y0 + a * np.exp(-x / t)
def expdec2(x, y0, A1, t1, A2, t2): return y0 + A1 * np.exp(-x / t1) + A2 * np.exp(-x / t2)
def expdec3(x, y0, A1, t1, A2, t2, A3, t3):
    return y0 + A1 * np.exp(-x / t1) + A2 * np.exp(-x / t2) + A3 * np.exp(-x / t3)
def expgrow1(x, y0, x0, A1, t1):
    t1 = positive_not_zero(t1)
    return y0 + A1 * np.exp((x - x0) / t1)
def expgrow2(x, y0, x0, A1, t1, A2, t2):
    t1 = positive_not_zero(t1)
    t2 = positive_not_zero(t2)
    return y0 + A1 * np.exp((x - x0) / t1) + A2 * np.exp((x - x0) / t2)
def gauss(x, y0, xc, w, A): return y0 + (A / (w * np.sqrt(np.pi / 2))) * np.exp(-2 * (x - xc) ** 2 / w ** 2)
def gaussamp(x, y0, xc, w, A): return y0 + A * np.exp(-(x - xc) ** 2 / (2 * w ** 2))
def logistic(x, A1, A2, x0, p):
    p = positive_not_zero(p)
    return (A1 - A2) / (1 + (x / x0) ** p) + A2
def lognormal(x, y0, xc, w, A):
    xc = positive_not_zero(xc)
    w = positive_not_zero(w)
    return y0 + (A / (np.sqrt(2 * np.pi) * w * x)) * np.exp(-(np.log(x / xc)) ** 2 / (2 * w ** 2))
def lorentz(x, y0, xc, w, A):
    w = positive_not_zero(w)
    A = positive_not_zero(A)
    return y0 + ((2 * A / np.pi) * w) / (4 * (x - xc) ** 2 + w ** 2)
def poisson(x, y0, r):
    r = positive_not_zero(r)
    return y0 + np.exp(-r) * r ** x / factorial(x)
)PY";

const char *kPeerFits = R"PY(
data, params, models = {}, {}, {}
for name, (fn, truth, lo, hi, ripple, start) in cases.items():
    models[name] = lmfit.Model(fn)
    p = lmfit.Parameters()
    for pn, value, vary, pmin, pmax, expr in start:
        if expr is None:
            p.add(pn, value=value, vary=vary, min=pmin, max=pmax)
        else:
            p.add(pn, expr=expr)
    params[name] = p
    for n in map(int, args):
        x = lo + (hi - lo) * (np.arange(n) / (n - 1))
        data[name, n] = (x, fn(x, *truth) + ripple * np.sin(12345.678 * np.arange(n)))
def fit(name, n):
    x, y = data[name, n]
    return models[name].fit(y, params[name], x=x)
)PY";

// Made on first use and never destroyed: its program ends when our end closes its input.
tvn::bench::AlternatingPeer &peer()
{
    static auto *const p = new tvn::bench::AlternatingPeer(
        {"numpy", "scipy", "lmfit"}, QLatin1String(kPeerFunctions) + peerCases() + QLatin1String(kPeerFits),
        peerStatements(), peerArgs());
    return *p;
}

void fitCase(benchmark::State &state, const Case &c)
{
    const std::int64_t n = state.range(0);
    const Data &d = data(c, std::size_t(n));
    const Model model = catalog::makeModel(*catalog::builtinModel(c.model));
    const Parameters start = startOf(c);
    ModelResult r;
    tvn::bench::alternate(state, peer(), QStringLiteral("%1/%2").arg(QLatin1String(c.model)).arg(n), [&] {
        r = fitModel(model, d.y, start, d.x);
        // the whole result: a lone double may go through a general register and come back clobbered
        benchmark::DoNotOptimize(r);
    });
    state.counters["nfev"] = r.nfev;
    state.counters["success"] = r.success;
}

// One benchmark per case, registered before main runs them.
const bool kRegistered = [] {
    for (const Case &c : cases())
        benchmark::RegisterBenchmark((std::string("BM_catalogFit/") + c.model).c_str(),
                                     [&c](benchmark::State &state) { fitCase(state, c); })
            ->ArgsProduct({kSizes})
            ->Iterations(tvn::bench::rounds())
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    return true;
}();

}  // namespace

TVN_BENCH_MAIN()
