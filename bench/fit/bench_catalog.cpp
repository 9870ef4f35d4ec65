// Every ready-made model of the catalogue fitted to 10^3 to 10^6 points from the start values,
// bounds and derived parameters the fitting window gives it, with analytic derivatives, beside the
// reference fitting library's fit of the same function, data and start values, its rounds
// alternating with ours.
#include <cmath>
#include <vector>

#include "../../tests/fit/catalogpython.h"
#include "alternating.h"
#include "fit/catalog.h"
#include "fit/model.h"
#include "keptdata.h"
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

// The catalogue's functions over NumPy, with the same guards as ours.
const std::string kPeerFunctions = std::string(R"PY(
import numpy as np
import lmfit
from scipy.special import factorial
np.seterr(all='ignore')
)PY") + tvn::fit::testing::kCatalogPython;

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
        {"numpy", "scipy", "lmfit"}, QString::fromStdString(kPeerFunctions) + peerCases() + QLatin1String(kPeerFits),
        peerStatements(), tvn::bench::sizeArgs(kSizes));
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
        r = fitModel(model, tvn::bench::keptData(d.y), start, tvn::bench::keptData(d.x));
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
