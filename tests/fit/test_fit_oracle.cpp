// Fits against the reference fitting library on the same data and start values: best values,
// standard errors, correlations, statistics and the evaluation count, with difference and
// analytic Jacobians; curve fits against SciPy's curve_fit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "dsp_oracle.h"
#include "fit/curvefit.h"
#include "fit/model.h"
#include "testmodels.h"

using namespace tvn::fit;
using namespace tvn::fit::testing;
using tvn::testing::fromJson;
using tvn::testing::toJson;

namespace {

// Runs fits here and in a Python process on the same inputs and requires both to agree within
// stated tolerances. For the table-driven test, prepare() builds data and start parameters from a
// case, runOracle() sends the whole table to kScript as JSON, and compare() checks a C++ result
// against the JSON object returned under the case's name. The other tests carry their own script
// and data, covering curveFit, a long Gaussian fit and leastsq with a hand-written objective.
// Evaluation counts are compared where both sides difference the Jacobian, since an equal count
// shows the solver took the same path.
struct Start {
    const char *name;
    double value;
    // Trailing members left out of an initialiser keep these defaults, so {"tau", 1.0, 0.1} means
    // start 1.0, lower bound 0.1, no upper bound, varied. Fixing a parameter without bounds
    // therefore means spelling out both infinities first.
    double min = -kInf;
    double max = kInf;
    bool vary = true;
};

struct Case {
    // Key of the case in the script's output object, so it must be unique: a second case of the
    // same name would overwrite the first one's result.
    const char *name;
    // Must be a name that both modelOf() and the script's model_of() know.
    const char *model;  // decay, gaussian, step, two_gaussians
    // Noise-free parameter values in the model's own parameter order, because makeParams()
    // receives them by position, without names.
    std::vector<double> truth;
    double noise;
    // Matched to the model by name, so the order is free and extra names are allowed, as in
    // decay_unused_parameter.
    std::vector<Start> start;
    bool weighted = false;
    bool fwhm = false;  // adds the constrained fwhm = 2.35482 * sigma
    // A parameter on its bound sits where the transform is flat: last-bit differences of the
    // model's exp move its value at 1e-8 and its error at 1e-3.
    bool onBound = false;
};

// Any kind not tested for ends up as the sum of two Gaussians, so a new model needs its own branch
// here as well as an entry in the script. The g1_ and g2_ prefixes keep the two summands'
// parameters apart and must equal the prefixes in the script and in the start lists.
Model modelOf(const std::string &kind)
{
    if (kind == "decay")
        return decayModel();
    if (kind == "gaussian")
        return gaussianModel();
    if (kind == "step")
        return stepModel();
    return gaussianModel("g1_") + gaussianModel("g2_");
}

const std::vector<Case> &cases()
{
    // Rows are positional aggregates: the three trailing flags are weighted, fwhm and onBound,
    // which is why decay_bound_active spells out two false values to reach the last one.
    static const std::vector<Case> table = {
        {"decay", "decay", {3.0, 2.0, 0.5}, 0.05, {{"a", 1.0}, {"tau", 1.0}, {"c", 0.0}}},
        {"decay_bounds_inactive",
         "decay",
         {3.0, 2.0, 0.5},
         0.05,
         {{"a", 1.0, 0.0, 10.0}, {"tau", 1.0, 0.1}, {"c", 0.0, -kInf, 5.0}}},
        // tau is held below its true value: the fit ends on the bound
        {"decay_bound_active",
         "decay",
         {3.0, 2.0, 0.5},
         0.05,
         {{"a", 1.0}, {"tau", 1.0, 0.5, 1.5}, {"c", 0.0}},
         false,
         false,
         true},
        // a varied parameter the model does not use: no error bars can be estimated
        {"decay_unused_parameter",
         "decay",
         {3.0, 2.0, 0.5},
         0.05,
         {{"a", 1.0}, {"tau", 1.0}, {"c", 0.0}, {"unused", 1.0}}},
        {"decay_weighted", "decay", {3.0, 2.0, 0.5}, 0.05, {{"a", 1.0}, {"tau", 1.0}, {"c", 0.0}}, true},
        {"gaussian",
         "gaussian",
         {10.0, 5.2, 0.8},
         0.2,
         {{"amplitude", 5.0}, {"center", 5.0}, {"sigma", 1.0, 0.0}},
         false,
         true},
        {"gaussian_fixed_center",
         "gaussian",
         {10.0, 5.2, 0.8},
         0.2,
         {{"amplitude", 5.0}, {"center", 5.0, -kInf, kInf, false}, {"sigma", 1.0, 0.0}}},
        {"step", "step", {1.0, -2.5, 4.0, 0.3}, 0.1, {{"base", 0.5}, {"height", -1.0}, {"mu", 4.5}, {"width", 0.5}}},
        {"step_bounded",
         "step",
         {1.0, -2.5, 4.0, 0.3},
         0.1,
         {{"base", 0.5}, {"height", -1.0, -10.0, 0.0}, {"mu", 4.5, 3.0, 6.0}, {"width", 0.5, 0.01, 2.0}}},
        {"two_gaussians",
         "two_gaussians",
         {8.0, 3.5, 0.6, 5.0, 6.5, 0.9},
         0.15,
         {{"g1_amplitude", 6.0},
          {"g1_center", 3.0},
          {"g1_sigma", 0.5, 0.0},
          {"g2_amplitude", 6.0},
          {"g2_center", 7.0},
          {"g2_sigma", 0.5, 0.0}}},
    };
    return table;
}

// Everything one fit needs. w stays empty for an unweighted case, which the script turns into
// weights=None.
struct Prepared {
    Vec x, y, w;
    Parameters params;
};

// Called once for the reference and again for the C++ fit, so the result must depend on the case
// and the seed alone; a different seed on either side would compare fits of different data.
Prepared prepare(const Case &c, std::uint64_t seed)
{
    Prepared p;
    p.x = linspace(0.0, 10.0, 201);
    const Model model = modelOf(c.model);
    p.y = model.eval(model.makeParams(c.truth), p.x);
    const Vec u = noise(p.x.size(), seed);
    for (std::size_t i = 0; i < p.y.size(); ++i)
        p.y[i] += c.noise * u[i];
    // The reference multiplies residuals by the weights, so these are 1/sigma and not 1/sigma².
    // With sigma = 0.02 + 0.01x they fall from 50 at x = 0 to about 8.3 at x = 10.
    if (c.weighted)
        for (std::size_t i = 0; i < p.x.size(); ++i)
            p.w.push_back(1.0 / (0.02 + 0.01 * p.x[i]));
    for (const Start &s : c.start)
        p.params.add(s.name, s.value, s.vary, s.min, s.max);
    // The text and the lambda state the same formula and must be changed together, along with the
    // expr in the script. It reads plain "sigma", so the flag suits the single Gaussian and not
    // the prefixed sum.
    if (c.fwhm)
        p.params.addConstraint("fwhm", "2.3548200*sigma",
                               [](const Parameters &q) { return 2.3548200 * q.value("sigma"); });
    return p;
}

// JSON has no infinity, so an absent bound travels as null; the script turns null back into -inf
// for min and +inf for max.
QJsonValue bound(double v)
{
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

// Symmetric relative comparison with an optional absolute allowance. For 2.0 and 2.00000001 at rel
// 1e-8 the difference of 1e-8 is within 2e-8, so they match. Near zero the relative part vanishes
// and abs has to carry the comparison. A NaN on either side makes the result false, so it fails
// the check.
bool near(double a, double b, double rel, double abs = 0)
{
    return std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b)) + abs;
}

// lmfit takes parameter names from the Python functions' arguments, so renaming one here breaks
// the lookup by name in compare(). A missing correlation dictionary is written as an empty object,
// and success is converted to a plain bool because NumPy's own type cannot be serialised to JSON.
const char *kScript = R"(
import json, sys, math
import numpy as np
import lmfit
from scipy.special import erf
S2PI = 2.5066282746310002
def decay(x, a, tau, c): return a * np.exp(-x / tau) + c
def gaussian(x, amplitude, center, sigma):
    return amplitude / (S2PI * sigma) * np.exp(-0.5 * ((x - center) / sigma) ** 2)
def step(x, base, height, mu, width): return base + height * 0.5 * (1 + erf((x - mu) / (math.sqrt(2) * width)))
def model_of(kind):
    if kind == 'two_gaussians':
        return lmfit.Model(gaussian, prefix='g1_') + lmfit.Model(gaussian, prefix='g2_')
    return lmfit.Model({'decay': decay, 'gaussian': gaussian, 'step': step}[kind])
out = {}
for c in json.load(sys.stdin)['cases']:
    m = model_of(c['model'])
    p = lmfit.Parameters()
    for s in c['start']:
        p.add(s['name'], value=s['value'], vary=s['vary'],
              min=-np.inf if s['min'] is None else s['min'], max=np.inf if s['max'] is None else s['max'])
    if c['fwhm']:
        p.add('fwhm', expr='2.3548200*sigma')
    w = np.array(c['w']) if c['w'] else None
    r = m.fit(np.array(c['y']), p, x=np.array(c['x']), weights=w)
    o = {'nfev': r.nfev, 'ier': r.ier, 'success': bool(r.success), 'message': r.message,
         'chisqr': r.chisqr, 'redchi': r.redchi, 'aic': r.aic, 'bic': r.bic, 'rsquared': r.rsquared,
         'ndata': r.ndata, 'nfree': r.nfree, 'params': {}}
    for name, q in r.params.items():
        o['params'][name] = {'value': q.value, 'stderr': q.stderr,
                             'correl': {k: v for k, v in (q.correl or {}).items()}}
    out[c['name']] = o
print(json.dumps(out))
)";

QJsonObject runOracle(std::uint64_t seed)
{
    // The whole table goes into one request, so Python and its imports start once and not once per
    // case.
    QJsonArray list;
    for (const Case &c : cases()) {
        const Prepared p = prepare(c, seed);
        QJsonArray start;
        for (const Start &s : c.start)
            start.append(QJsonObject{
                {"name", s.name}, {"value", s.value}, {"min", bound(s.min)}, {"max", bound(s.max)}, {"vary", s.vary}});
        list.append(QJsonObject{{"name", c.name},
                                {"model", c.model},
                                {"x", toJson(p.x)},
                                {"y", toJson(p.y)},
                                {"w", toJson(p.w)},
                                {"start", start},
                                {"fwhm", c.fwhm}});
    }
    QString error;
    const QJsonObject ref = tvn::testing::runJsonOracle(kScript, QJsonObject{{"cases", list}}, &error);
    // A fatal ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // here and the caller stops on the empty object.
    EXPECT_FALSE(ref.isEmpty()) << error.toStdString();
    return ref;
}

// Compares one fit with the reference; `rel` bounds values and statistics, `errRel` the errors.
void compare(const ModelResult &r, const QJsonObject &want, double rel, double errRel, bool sameNfev)
{
    EXPECT_EQ(r.success, want.value("success").toBool());
    EXPECT_EQ(r.message, want.value("message").toString().toStdString());
    // Evaluation count and solver exit code depend on the path taken, so they are comparable only
    // if both sides build the Jacobian by differences.
    if (sameNfev) {
        EXPECT_EQ(r.nfev, want.value("nfev").toInt());
        EXPECT_EQ(r.ier, want.value("ier").toInt());
    }
    EXPECT_EQ(r.ndata, std::size_t(want.value("ndata").toInt()));
    EXPECT_EQ(r.nfree, want.value("nfree").toInt());
    for (const char *key : {"chisqr", "redchi", "rsquared"}) {
        const double got = std::string(key) == "chisqr"   ? r.chisqr
                           : std::string(key) == "redchi" ? r.redchi
                                                          : r.rsquared;
        EXPECT_TRUE(near(got, want.value(key).toDouble(), rel))
            << key << " " << got << " vs " << want.value(key).toDouble();
    }
    // Both criteria contain a logarithm and may pass through zero, where a purely relative
    // tolerance would shrink to nothing; the extra 1e-9 covers that.
    EXPECT_NEAR(r.aic, want.value("aic").toDouble(), rel * std::fabs(want.value("aic").toDouble()) + 1e-9);
    EXPECT_NEAR(r.bic, want.value("bic").toDouble(), rel * std::fabs(want.value("bic").toDouble()) + 1e-9);
    const QJsonObject params = want.value("params").toObject();
    // Counts fixed, constrained and unused parameters too, not just the fitted ones. The ASSERTs
    // leave compare() alone, so the calling test goes on with its next fit.
    ASSERT_EQ(r.params.size(), std::size_t(params.size()));
    for (const Parameter &p : r.params) {
        SCOPED_TRACE(p.name);
        const QJsonObject w = params.value(QString::fromStdString(p.name)).toObject();
        EXPECT_TRUE(near(p.value, w.value("value").toDouble(), rel, 1e-13))
            << p.value << " vs " << w.value("value").toDouble();
        // Whether an error exists is itself a result: when none can be estimated the script writes
        // null and the optional must be empty. Stopping on a mismatch also keeps a missing JSON
        // value from being read as 0 below.
        ASSERT_EQ(p.stderror.has_value(), !w.value("stderr").isNull());
        if (p.stderror) {
            EXPECT_TRUE(near(*p.stderror, w.value("stderr").toDouble(), errRel, 1e-13))
                << *p.stderror << " vs " << w.value("stderr").toDouble();
        }
        const QJsonObject correl = w.value("correl").toObject();
        // The size check catches surplus or missing partners, since looking up an absent name
        // would just yield 0. Correlations lie between -1 and 1, so errRel serves as an absolute
        // tolerance here.
        EXPECT_EQ(p.correl.size(), std::size_t(correl.size()));
        for (const auto &[other, value] : p.correl)
            EXPECT_NEAR(value, correl.value(QString::fromStdString(other)).toDouble(), errRel) << other;
    }
}

}  // namespace

TEST(FitOracle, ModelFitsMatchTheReference)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "scipy", "lmfit");
    // The seed must equal the one given to prepare() below.
    const QJsonObject ref = runOracle(7);
    ASSERT_FALSE(ref.isEmpty());
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const Prepared p = prepare(c, 7);
        const QJsonObject want = ref.value(c.name).toObject();
        // difference Jacobian: the very same path, so the same evaluations
        FitOptions differences;
        differences.useDerivative = false;
        {
            SCOPED_TRACE("differences");
            compare(fitModel(modelOf(c.model), p.y, p.params, p.x, p.w, differences), want, c.onBound ? 1e-7 : 1e-8,
                    c.onBound ? 1e-2 : 1e-6, true);
        }
        // analytic Jacobian: the same minimum, errors from a slightly different last Jacobian
        {
            SCOPED_TRACE("analytic");
            // Passing no options leaves the analytic derivative on. Evaluation counts then differ
            // from the reference by design, hence the final false.
            compare(fitModel(modelOf(c.model), p.y, p.params, p.x, p.w), want, 1e-7, c.onBound ? 5e-2 : 1e-5, false);
        }
    }
}

TEST(FitOracle, CurveFitMatchesTheReference)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "scipy");
    const Vec x = linspace(0.0, 10.0, 201);
    const Model decay = decayModel();
    Vec y = decay.eval(decay.makeParams(std::vector<double>{3.0, 2.0, 0.5}), x);
    const Vec u = noise(x.size(), 3);
    Vec sigma(x.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        y[i] += 0.05 * u[i];
        // Grows from 0.02 at x = 0 to 0.12 at x = 10, so the weighted fits differ visibly from the
        // plain one.
        sigma[i] = 0.02 + 0.01 * x[i];
    }
    // Three variants of one fit: without sigma, with sigma as relative weights, where the
    // covariance is scaled by the reduced chi-square, and with absolute sigma, where it is not.
    // The last two share their best values and differ in the covariance.
    const char *script = R"(
import json, sys
import numpy as np
from scipy.optimize import curve_fit
d = json.load(sys.stdin)
x, y, s = np.array(d['x']), np.array(d['y']), np.array(d['sigma'])
f = lambda x, a, tau, c: a * np.exp(-x / tau) + c
out = {}
for name, kw in [('plain', {}), ('sigma', {'sigma': s}), ('absolute', {'sigma': s, 'absolute_sigma': True})]:
    p, cov, info, msg, ier = curve_fit(f, x, y, p0=[1, 1, 0], full_output=True, **kw)
    out[name] = {'p': list(p), 'cov': list(cov.ravel()), 'nfev': int(info['nfev'])}
print(json.dumps(out))
)";
    QString error;
    const QJsonObject ref =
        tvn::testing::runJsonOracle(script, {{"x", toJson(x)}, {"y", toJson(y)}, {"sigma", toJson(sigma)}}, &error);
    ASSERT_FALSE(ref.isEmpty()) << error.toStdString();
    // The parameter order a, tau, c has to follow the script's lambda, because start values, popt
    // and pcov are matched by position.
    const CurveFunction f = [](std::span<const double> xs, std::span<const double> p, std::span<double> out) {
        for (std::size_t i = 0; i < xs.size(); ++i)
            out[i] = p[0] * std::exp(-xs[i] / p[1]) + p[2];
    };
    for (const char *name : {"plain", "sigma", "absolute"}) {
        SCOPED_TRACE(name);
        CurveFitOptions options;
        if (std::string(name) != "plain")
            options.sigma = sigma;
        options.absoluteSigma = std::string(name) == "absolute";
        const CurveFitResult r = curveFit(f, x, y, {1.0, 1.0, 0.0}, options);
        const QJsonObject want = ref.value(name).toObject();
        EXPECT_EQ(r.nfev, want.value("nfev").toInt());
        const Vec p = fromJson(want.value("p")), cov = fromJson(want.value("cov"));
        for (std::size_t j = 0; j < p.size(); ++j)
            EXPECT_TRUE(near(r.popt[j], p[j], 1e-8)) << j;
        // Both covariances are flat 3 by 3 arrays; the script's ravel() goes row by row, so j = 5
        // is row 1, column 2, the covariance of tau and c.
        for (std::size_t j = 0; j < cov.size(); ++j)
            EXPECT_TRUE(near(r.pcov[j], cov[j], 1e-6)) << j << " " << r.pcov[j] << " vs " << cov[j];
    }
}

TEST(FitOracle, LongFitsMatchTheReference)
{
    // long enough for the blocked factorisation of the Jacobian
    TVN_REQUIRE_PYTHON_MODULES("numpy", "scipy", "lmfit");
    const std::size_t n = 150001;
    // Only n is passed, as an argument; both sides compute the 150001 points themselves. The
    // disturbance is a sine and not random noise, so that it can be reproduced without sharing a
    // generator.
    const char *script = R"(
import json, sys
import numpy as np
import lmfit
S2PI = 2.5066282746310002
def gaussian(x, amplitude, center, sigma):
    return amplitude / (S2PI * sigma) * np.exp(-0.5 * ((x - center) / sigma) ** 2)
n = int(sys.argv[1])
x = 10.0 * np.arange(n) / (n - 1)
y = gaussian(x, 10.0, 5.2, 0.8) + 0.05 * np.sin(0.37 * np.arange(n))
m = lmfit.Model(gaussian)
r = m.fit(y, m.make_params(amplitude=5.0, center=5.0, sigma=1.0), x=x)
print(json.dumps({'nfev': r.nfev, 'chisqr': r.chisqr, 'value': [r.params[k].value for k in m.param_names],
                  'stderr': [r.params[k].stderr for k in m.param_names]}))
)";
    const tvn::testing::PythonResult py = tvn::testing::runPython(script, {QString::number(n)});
    ASSERT_TRUE(py.ok()) << py.err.toStdString();
    const QJsonObject want = QJsonDocument::fromJson(py.out.toUtf8()).object();
    Vec x(n), y(n);
    const Model g = gaussianModel();
    for (std::size_t i = 0; i < n; ++i)
        x[i] = 10.0 * double(i) / double(n - 1);
    y = g.eval(g.makeParams(std::vector<double>{10.0, 5.2, 0.8}), x);
    for (std::size_t i = 0; i < n; ++i)
        y[i] += 0.05 * std::sin(0.37 * double(i));
    FitOptions differences;
    differences.useDerivative = false;
    const Parameters start = g.makeParams(std::vector<double>{5.0, 5.0, 1.0});
    for (const FitOptions &options : {differences, FitOptions{}}) {
        SCOPED_TRACE(options.useDerivative ? "analytic" : "differences");
        const ModelResult r = fitModel(g, y, start, x, {}, options);
        // Fatal, because the standard errors are dereferenced below.
        ASSERT_TRUE(r.success) << r.message;
        if (!options.useDerivative) {
            EXPECT_EQ(r.nfev, want.value("nfev").toInt());
        }
        EXPECT_TRUE(near(r.chisqr, want.value("chisqr").toDouble(), 1e-9));
        const Vec value = fromJson(want.value("value")), err = fromJson(want.value("stderr"));
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_TRUE(near(r.params.at(k).value, value[k], 1e-9)) << r.params.at(k).value << " vs " << value[k];
            EXPECT_TRUE(near(*r.params.at(k).stderror, err[k], 1e-6)) << *r.params.at(k).stderror << " vs " << err[k];
        }
    }
}

TEST(FitOracle, MinimizerWithToleranceOptionsMatchesTheReference)
{
    // an objective over named parameters with the tolerances and limit event fits use
    TVN_REQUIRE_PYTHON_MODULES("numpy", "scipy", "lmfit");
    const Vec t = linspace(0.0, 2.0, 400);
    const Model step = stepModel();
    // The curve drops from 100 to 60 around t = 0.7. With points about 0.005 apart, the width of
    // 0.02 spans only some four samples.
    Vec y = step.eval(step.makeParams(std::vector<double>{100.0, -40.0, 0.7, 0.02}), t);
    const Vec u = noise(t.size(), 21);
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] += 2.0 * u[i];
    // Results are printed as plain lists in the order of the p.add calls, so the C++ parameters
    // below must be added in the same order: mu, width, height, base.
    const char *script = R"(
import json, sys
import numpy as np
import lmfit
from scipy.special import erf
d = json.load(sys.stdin)
t, y = np.array(d['t']), np.array(d['y'])
def objfunc(params, t, data):
    v = params.valuesdict()
    return v['base'] + v['height'] * 0.5 * (1 + erf((t - v['mu']) / (np.sqrt(2) * v['width']))) - data
p = lmfit.Parameters()
p.add('mu', value=0.6)
p.add('width', value=0.05, min=1e-4)
p.add('height', value=-20.0)
p.add('base', value=95.0)
m = lmfit.Minimizer(objfunc, p, fcn_args=(t, y), nan_policy='propagate')
m.prepare_fit()
r = m.leastsq(xtol=1e-7, ftol=1e-7, max_nfev=50000)
print(json.dumps({'nfev': r.nfev, 'chisqr': r.chisqr, 'success': bool(r.success),
                  'value': [r.params[k].value for k in r.params], 'stderr': [r.params[k].stderr for k in r.params]}))
)";
    QString error;
    const QJsonObject want = tvn::testing::runJsonOracle(script, {{"t", toJson(t)}, {"y", toJson(y)}}, &error);
    ASSERT_FALSE(want.isEmpty()) << error.toStdString();
    Parameters p;
    p.add("mu", 0.6);
    // The lower bound keeps the width positive, so the objective never divides by zero.
    p.add("width", 0.05, true, 1e-4);
    p.add("height", -20.0);
    p.add("base", 95.0);
    // Reads parameters by name, so their order does not matter here. It writes model minus data,
    // as the script does, one residual per point, matching the t.size() given to leastsq().
    const Objective objective = [&](const Parameters &q, std::span<double> r) {
        const double base = q.value("base"), height = q.value("height"), mu = q.value("mu"), w = q.value("width");
        for (std::size_t i = 0; i < t.size(); ++i)
            r[i] = base + height * 0.5 * (1 + std::erf((t[i] - mu) / (M_SQRT2 * w))) - y[i];
    };
    LeastSquaresOptions options;
    // Must equal the tolerances in the script's leastsq call: they decide when the solver stops,
    // and with it the evaluation count compared below.
    options.xtol = options.ftol = 1e-7;
    options.maxNfev = 50000;
    options.nanPolicy = NanPolicy::Propagate;
    const MinimizerResult r = leastsq(objective, t.size(), p, options);
    EXPECT_EQ(r.success, want.value("success").toBool());
    EXPECT_EQ(r.nfev, want.value("nfev").toInt());
    EXPECT_TRUE(near(r.chisqr, want.value("chisqr").toDouble(), 1e-9));
    const Vec value = fromJson(want.value("value")), err = fromJson(want.value("stderr"));
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(r.params.at(k).name);
        EXPECT_TRUE(near(r.params.at(k).value, value[k], 1e-8)) << r.params.at(k).value << " vs " << value[k];
        EXPECT_TRUE(near(*r.params.at(k).stderror, err[k], 1e-6)) << *r.params.at(k).stderror << " vs " << err[k];
    }
}
