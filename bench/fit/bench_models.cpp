// Ready-made models fitted to 10^3 to 10^6 points: the Gaussian, pseudo-Voigt and Lorentzian peaks
// and the general models (constant, line, parabola, cubic, exponential, power law, linear step)
// from their guessed start values and the one-phase exponential decay from its table start values,
// with analytic derivatives, and the decay typed as a formula (compiled, with forward-mode
// derivatives), beside the reference fitting library's fit of the same models and data, its rounds
// alternating with ours.
#include <algorithm>
#include <cmath>
#include <vector>

#include "alternating.h"
#include "fit/catalog.h"
#include "fit/fitreport.h"
#include "fit/formula.h"
#include "fit/model.h"
#include "fit/modellibrary.h"
#include "keptdata.h"
#include "peer.h"

using namespace tvn::fit;

namespace {

// The one list of sizes behind the benchmark arguments, the peer's keys and the arrays the peer
// builds. A size used in one place but absent here would have no row on the other side. It must
// stay above the registrations, which read it during static initialisation, in the order of
// definition.
const std::vector<std::int64_t> kSizes = {1000, tvn::bench::scaled(100'000, 1000),
                                          tvn::bench::scaled(1'000'000, 10'000)};

// Curves sampled at the same n points: element i of a curve belongs to element i of its abscissa.
// That is `xpos` for `power`, `x - 5` (see peakX) for `peak`, and `x` for the others.
struct Data {
    Vec x, peak, decay;
    Vec xpos;  // (0, 10]: the power law's x, clear of zero
    Vec constant, line, parabola, cubic, exponential, power, step;
};

// The peer builds the same data: a Gaussian of area 3 at 0.5, width 0.8 on [-5, 5], a decay
// 0.5 + 3 exp(-x / 2) and the general models' curves below on [0, 10], each plus a fixed ripple.
const Data &data(std::size_t n)
{
    // A linear search is enough for the few sizes in kSizes. The reference returned holds until a
    // new size is added, which may move the stored elements; a benchmark therefore asks once and
    // keeps the reference for its own run.
    static std::vector<std::pair<std::size_t, Data>> cache;
    for (const auto &[size, d] : cache)
        if (size == n)
            return d;
    Data d;
    d.x.resize(n);
    d.peak.resize(n);
    d.decay.resize(n);
    for (Vec *v : {&d.xpos, &d.constant, &d.line, &d.parabola, &d.cubic, &d.exponential, &d.power, &d.step})
        v->resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // t runs from 0 to 1 with both ends included, so n must be at least 2: with one point it
        // would be 0/0. The ripple depends on the index alone, which lets NumPy rebuild it from
        // arange(n) without sharing a random generator.
        const double t = double(i) / double(n - 1), ripple = 0.05 * std::sin(12345.678 * double(i));
        const double xp = -5.0 + 10.0 * t, u = (xp - 0.5) / 0.8;
        d.x[i] = 10.0 * t;
        // The top is 3 / (2.5066 * 0.8), about 1.496, at xp = 0.5, so the ripple of at most 0.05
        // is near 3 % of it.
        d.peak[i] = 3.0 / (2.5066282746310002 * 0.8) * std::exp(-0.5 * u * u) + ripple;
        d.decay[i] = 0.5 + 3.0 * std::exp(-d.x[i] / 2.0) + ripple;
        // xq runs from 0.1 to 10 instead of from 0. The derivative of a power law with respect to
        // its exponent contains ln x, which has no finite value at zero.
        const double x = d.x[i], xq = 0.1 + 9.9 * t;
        d.xpos[i] = xq;
        d.constant[i] = 1.5 + ripple;
        d.line[i] = 0.7 * x - 1.2 + ripple;
        d.parabola[i] = 0.3 * x * x - 2.0 * x + 1.0 + ripple;
        // Horner form of 0.05 x^3 - 0.6 x^2 + 1.5 x + 0.5; at x = 10 it gives (-0.1 * 10 + 1.5) *
        // 10 + 0.5 = 5.5. The script writes it in the same form, so both sides round alike.
        d.cubic[i] = ((0.05 * x - 0.6) * x + 1.5) * x + 0.5 + ripple;
        // The smallest value, 3 exp(-4) = 0.0549 at x = 10, is still above the ripple's 0.05, so y
        // stays positive and has a logarithm. The power law does too: 2 * 0.1^1.5 = 0.063 at its
        // low end. A larger ripple would end that.
        d.exponential[i] = 3.0 * std::exp(-x / 2.5) + ripple;
        d.power[i] = 2.0 * std::pow(xq, 1.5) + ripple;
        // A ramp clamped at both ends: 0 up to x = 3, 1 at x = 4.5, and 2 from x = 6 on.
        d.step[i] = 2.0 * std::min(1.0, std::max(0.0, (x - 4.5) / 3.0 + 0.5)) + ripple;
    }
    cache.emplace_back(n, std::move(d));
    return cache.back().second;
}

// The peak's abscissa: [0, 10] moved to [-5, 5], the same 10 t - 5 at which data() computed the
// peak.
Vec peakX(const Data &d)
{
    Vec x(d.x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = d.x[i] - 5.0;
    return x;
}

// Pairs a key with the Python call that runs one round. The benchmarks build the same key from
// their own name and size, so the two spellings must agree: "linear/1000" runs library('linear',
// 1000).
tvn::bench::AlternatingPeer::Statements peerStatements()
{
    tvn::bench::AlternatingPeer::Statements out;
    for (const std::int64_t n : kSizes) {
        out.emplace_back(QStringLiteral("gaussian/%1").arg(n), QStringLiteral("gauss(%1)").arg(n));
        out.emplace_back(QStringLiteral("expdec1/%1").arg(n), QStringLiteral("dec(%1)").arg(n));
        out.emplace_back(QStringLiteral("formula/%1").arg(n), QStringLiteral("formula(%1)").arg(n));
        out.emplace_back(QStringLiteral("pvoigt/%1").arg(n), QStringLiteral("pvoigt(%1)").arg(n));
        out.emplace_back(QStringLiteral("lorentz/%1").arg(n), QStringLiteral("lorentz(%1)").arg(n));
        // These names serve twice, as the first half of our key and as the key of library_models
        // and library_data in the script. A new general model needs an entry in both dictionaries
        // as well as here.
        for (const char *key : {"constant", "linear", "quadratic", "polynomial", "exponential", "powerlaw", "step"})
            out.emplace_back(QStringLiteral("%1/%2").arg(QLatin1String(key)).arg(n),
                             QStringLiteral("library('%1', %2)").arg(QLatin1String(key)).arg(n));
    }
    return out;
}

// Made on first use and never destroyed: its program ends when our end closes its input.
tvn::bench::AlternatingPeer &peer()
{
    // The script repeats the formulas of data(), so a changed constant has to be changed in both.
    // Its models and arrays are made once in the set-up; a round is then the fit, with the guess
    // before it where our side guesses too. The decay and the formula start from fixed values
    // instead. expdec1 keeps |t| at 1e-15 or more, with its sign, so that a step to t = 0 does not
    // divide by zero.
    static auto *const p = new tvn::bench::AlternatingPeer({"numpy", "scipy", "lmfit"}, QStringLiteral(R"PY(
import numpy as np
import lmfit
from lmfit.models import GaussianModel
def expdec1(x, y0, a, t):
    t = float(np.copysign(max(1e-15, abs(t)), t))
    return y0 + a * np.exp(-x / t)
data = {}
for n in map(int, args):
    t = np.arange(n) / (n - 1)
    ripple = 0.05 * np.sin(12345.678 * np.arange(n))
    xp = -5.0 + 10.0 * t
    x = 10.0 * t
    data[n] = (xp, 3.0 / (2.5066282746310002 * 0.8) * np.exp(-0.5 * ((xp - 0.5) / 0.8) ** 2) + ripple,
               x, 0.5 + 3.0 * np.exp(-x / 2.0) + ripple)
gm = GaussianModel()
dm = lmfit.Model(expdec1)
dp = dm.make_params(y0=1, a=2, t=1)
def gauss(n):
    xp, yp, x, yd = data[n]
    return gm.fit(yp, gm.guess(yp, x=xp), x=xp)
def dec(n):
    xp, yp, x, yd = data[n]
    return dm.fit(yd, dp, x=x)
from lmfit.models import ExpressionModel, PseudoVoigtModel
em = ExpressionModel('y0 + a*exp(-x/t)')
ep = em.make_params(y0=1, a=2, t=1)
def formula(n):
    xp, yp, x, yd = data[n]
    return em.fit(yd, ep, x=x)
pm = PseudoVoigtModel()
def pvoigt(n):
    xp, yp, x, yd = data[n]
    return pm.fit(yp, pm.guess(yp, x=xp), x=xp)
from lmfit.models import LorentzianModel
lm = LorentzianModel()
def lorentz(n):
    xp, yp, x, yd = data[n]
    return lm.fit(yp, lm.guess(yp, x=xp), x=xp)
from lmfit.models import (ConstantModel, ExponentialModel, LinearModel, PolynomialModel, PowerLawModel,
                          QuadraticModel, StepModel)
library_models = {'constant': ConstantModel(), 'linear': LinearModel(), 'quadratic': QuadraticModel(),
                  'polynomial': PolynomialModel(3), 'exponential': ExponentialModel(),
                  'powerlaw': PowerLawModel(), 'step': StepModel(form='linear')}
library_data = {}
for n in map(int, args):
    t = np.arange(n) / (n - 1)
    ripple = 0.05 * np.sin(12345.678 * np.arange(n))
    x = 10.0 * t
    xq = 0.1 + 9.9 * t
    library_data['constant', n] = (x, 1.5 + ripple)
    library_data['linear', n] = (x, 0.7 * x - 1.2 + ripple)
    library_data['quadratic', n] = (x, 0.3 * x * x - 2.0 * x + 1.0 + ripple)
    library_data['polynomial', n] = (x, ((0.05 * x - 0.6) * x + 1.5) * x + 0.5 + ripple)
    library_data['exponential', n] = (x, 3.0 * np.exp(-x / 2.5) + ripple)
    library_data['powerlaw', n] = (xq, 2.0 * xq ** 1.5 + ripple)
    library_data['step', n] = (x, 2.0 * np.minimum(1.0, np.maximum(0.0, (x - 4.5) / 3.0 + 0.5)) + ripple)
def library(key, n):
    x, y = library_data[key, n]
    m = library_models[key]
    return m.fit(y, m.guess(y, x=x), x=x)
)PY"),
                                                           peerStatements(), tvn::bench::sizeArgs(kSizes));
    return *p;
}

// A library peak model guessed from the data, then fitted; `key` names the peer's row.
void peakGuessAndFit(benchmark::State &state, const char *model, const char *key)
{
    const std::int64_t n = state.range(0);
    const Data &d = data(std::size_t(n));
    // Shifted before the rounds, so the copy is not timed. It is declared before `r` and so
    // destroyed after it, which matters because keptData hands over a view with no owner.
    const Vec x = peakX(d);
    const LibraryModel &entry = *libraryModel(model);
    const Model fitted = entry.make({}, 1);
    // Outside the body, so that the last round's result is still there for the counters below.
    ModelResult r;
    tvn::bench::alternate(state, peer(), QStringLiteral("%1/%2").arg(QLatin1String(key)).arg(n), [&] {
        // The guess is part of the timed round, as it is in the peer's gauss, pvoigt and lorentz.
        // Both calls take y before x.
        r = fitModel(fitted, tvn::bench::keptData(d.peak), entry.guess(d.peak, x, {}, 1), tvn::bench::keptData(x));
        benchmark::DoNotOptimize(r.chisqr);
    });
    state.counters["nfev"] = r.nfev;
    state.counters["success"] = r.success;
}

void BM_gaussianGuessAndFit(benchmark::State &state)
{
    peakGuessAndFit(state, "Gaussian", "gaussian");
}
// The macro's manual time is needed here: alternate() reports the duration of our body alone,
// while wall time would take in the peer's round as well. The size arrives as range(0).
TVN_ALTERNATING_BENCHMARK(BM_gaussianGuessAndFit)->ArgsProduct({kSizes});

void BM_expdec1Fit(benchmark::State &state)
{
    const std::int64_t n = state.range(0);
    const Data &d = data(std::size_t(n));
    const catalog::BuiltinModel &entry = *catalog::builtinModel("ExpDec1");
    const Model model = catalog::makeModel(entry);
    // Taken once, before the rounds, so the fit alone is timed. The peer's start is written out in
    // its script (y0 = 1, a = 2, t = 1) and does not follow a change of the table.
    const Parameters start = catalog::startParameters(entry);
    ModelResult r;
    tvn::bench::alternate(state, peer(), QStringLiteral("expdec1/%1").arg(n), [&] {
        r = fitModel(model, tvn::bench::keptData(d.decay), start, tvn::bench::keptData(d.x));
        benchmark::DoNotOptimize(r.chisqr);
    });
    state.counters["nfev"] = r.nfev;
    state.counters["success"] = r.success;
}
TVN_ALTERNATING_BENCHMARK(BM_expdec1Fit)->ArgsProduct({kSizes});

// The decay typed as a formula: the compiled program evaluates it and carries its derivatives.
void BM_formulaFit(benchmark::State &state)
{
    const std::int64_t n = state.range(0);
    const Data &d = data(std::size_t(n));
    // Built outside the rounds, as the peer builds its ExpressionModel in the set-up, so making
    // the model from its text is not timed.
    const Model model = expressionModel("y0 + a*exp(-x/t)");
    Parameters start;
    // The names must be those in the formula; x is left out because it is the data's variable. The
    // values are the peer's, and the fit has to move them to about 0.5, 3 and 2.
    start.add("y0", 1);
    start.add("a", 2);
    start.add("t", 1);
    ModelResult r;
    tvn::bench::alternate(state, peer(), QStringLiteral("formula/%1").arg(n), [&] {
        r = fitModel(model, tvn::bench::keptData(d.decay), start, tvn::bench::keptData(d.x));
        benchmark::DoNotOptimize(r.chisqr);
    });
    state.counters["nfev"] = r.nfev;
    state.counters["success"] = r.success;
}
TVN_ALTERNATING_BENCHMARK(BM_formulaFit)->ArgsProduct({kSizes});

// The data is the pure Gaussian peak, which a pseudo-Voigt reaches with no Lorentzian share, so
// little but the ripple is left over.
void BM_pseudoVoigtGuessAndFit(benchmark::State &state)
{
    peakGuessAndFit(state, "PseudoVoigt", "pvoigt");
}
TVN_ALTERNATING_BENCHMARK(BM_pseudoVoigtGuessAndFit)->ArgsProduct({kSizes});

// Fitted to the same Gaussian peak, whose shape a Lorentzian cannot take: the minimum keeps a
// misfit well beyond the ripple, unlike the other two peak fits.
void BM_lorentzianGuessAndFit(benchmark::State &state)
{
    peakGuessAndFit(state, "Lorentzian", "lorentz");
}
TVN_ALTERNATING_BENCHMARK(BM_lorentzianGuessAndFit)->ArgsProduct({kSizes});

// A general model guessed from its curve `y` at x (or xpos), then fitted; `key` names the peer's row.
void libraryGuessAndFit(benchmark::State &state, const char *model, int degree, Vec Data::*y, const char *key,
                        Vec Data::*x = &Data::x)
{
    const std::int64_t n = state.range(0);
    const Data &d = data(std::size_t(n));
    const LibraryModel &entry = *libraryModel(model);
    const Model fitted = entry.make({}, degree);
    ModelResult r;
    tvn::bench::alternate(state, peer(), QStringLiteral("%1/%2").arg(QLatin1String(key)).arg(n), [&] {
        // `y` and `x` are pointers to members, so with &Data::line `d.*y` is d.line. The guess
        // gets the same degree as make() above, so that its start values fit the model's
        // parameters.
        r = fitModel(fitted, tvn::bench::keptData(d.*y), entry.guess(d.*y, d.*x, {}, degree),
                     tvn::bench::keptData(d.*x));
        benchmark::DoNotOptimize(r);
    });
    state.counters["nfev"] = r.nfev;
    state.counters["success"] = r.success;
}

void BM_constantGuessAndFit(benchmark::State &state)
{
    libraryGuessAndFit(state, "Constant", 1, &Data::constant, "constant");
}
TVN_ALTERNATING_BENCHMARK(BM_constantGuessAndFit)->ArgsProduct({kSizes});

void BM_linearGuessAndFit(benchmark::State &state)
{
    libraryGuessAndFit(state, "Linear", 1, &Data::line, "linear");
}
TVN_ALTERNATING_BENCHMARK(BM_linearGuessAndFit)->ArgsProduct({kSizes});

void BM_quadraticGuessAndFit(benchmark::State &state)
{
    libraryGuessAndFit(state, "Quadratic", 2, &Data::parabola, "quadratic");
}
TVN_ALTERNATING_BENCHMARK(BM_quadraticGuessAndFit)->ArgsProduct({kSizes});

// The degree 3 has to match PolynomialModel(3) in the script, or the two sides would fit different
// numbers of coefficients.
void BM_cubicGuessAndFit(benchmark::State &state)
{
    libraryGuessAndFit(state, "Polynomial", 3, &Data::cubic, "polynomial");
}
TVN_ALTERNATING_BENCHMARK(BM_cubicGuessAndFit)->ArgsProduct({kSizes});

void BM_exponentialGuessAndFit(benchmark::State &state)
{
    libraryGuessAndFit(state, "Exponential", 1, &Data::exponential, "exponential");
}
TVN_ALTERNATING_BENCHMARK(BM_exponentialGuessAndFit)->ArgsProduct({kSizes});

// Passes xpos in place of the default x, since the curve was computed there: the first point
// belongs to 0.1, not 0. The script stores xq with this row for the same reason.
void BM_powerLawGuessAndFit(benchmark::State &state)
{
    libraryGuessAndFit(state, "PowerLaw", 1, &Data::power, "powerlaw", &Data::xpos);
}
TVN_ALTERNATING_BENCHMARK(BM_powerLawGuessAndFit)->ArgsProduct({kSizes});

// The peer's row is StepModel(form='linear'), the straight ramp between two levels that the data
// follows.
void BM_stepGuessAndFit(benchmark::State &state)
{
    libraryGuessAndFit(state, "Step", 1, &Data::step, "step");
}
TVN_ALTERNATING_BENCHMARK(BM_stepGuessAndFit)->ArgsProduct({kSizes});

}  // namespace

// Outside the unnamed namespace, as a program's main must be global. The registrations above are
// made during static initialisation, before it runs.
TVN_BENCH_MAIN()
