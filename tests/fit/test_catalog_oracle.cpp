// The catalogue's functions and fits of its ready-made models against the reference fitting
// library on the same data and start values: values, errors, correlations, statistics, the
// confidence band and the report text.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include <QJsonArray>
#include <QJsonObject>

#include "catalogpython.h"
#include "dsp_oracle.h"
#include "fit/catalog.h"
#include "fit/fitreport.h"
#include "fit/modellibrary.h"
#include "testmodels.h"

using namespace tvn::fit;
using namespace tvn::fit::catalog;
using tvn::testing::toJson;

namespace {

// The catalogue over NumPy (catalogpython.h) and the checks' own helpers.
const std::string kFunctions = std::string(R"(
import json, sys, math
import numpy as np
import lmfit
from scipy.special import factorial
)") + tvn::fit::testing::kCatalogPython +
                               R"(
def enc(v):
    return [float(a) if np.isfinite(a) else repr(float(a)) for a in np.asarray(v, dtype=float)]
d = json.load(sys.stdin)
)";

// Each value case calls the function whose name it carries, and each fit case adds its parts from
// left to right, so parameter order follows the order sent. NumPy's floating-point warnings are
// off because the value grids reach points where results may be infinite or NaN; enc turns those
// into strings, which JSON can carry. A null min becomes minus infinity. A ValueError is stored
// under its own case, so one failing fit leaves the others' results readable.
const char *kScript = R"(
np.seterr(all='ignore')
out = {'values': {}, 'fits': {}}
for e in d['values']:
    out['values'][e['name']] = enc(globals()[e['name']](np.array(e['x']), *e['p']))
for c in d['fits']:
    m = None
    for fn, prefix in c['models']:
        part = lmfit.Model(globals()[fn], prefix=prefix)
        m = part if m is None else m + part
    p = lmfit.Parameters()
    for s in c['params']:
        if s['expr']:
            p.add(s['name'], expr=s['expr'])
        else:
            p.add(s['name'], value=s['value'], vary=s['vary'],
                  min=-np.inf if s['min'] is None else s['min'])
    x = np.array(c['x'])
    try:
        r = m.fit(np.array(c['y']), p, x=x)
    except ValueError as e:
        out['fits'][c['name']] = {'error': str(e)}
        continue
    o = {'nfev': r.nfev, 'success': bool(r.success), 'chisqr': r.chisqr, 'redchi': r.redchi, 'aic': r.aic,
         'bic': r.bic, 'rsquared': r.rsquared, 'report': r.fit_report(), 'params': {},
         'dely': list(r.eval_uncertainty(sigma=2))}
    for name, q in r.params.items():
        o['params'][name] = {'value': q.value, 'stderr': q.stderr,
                             'correl': {k: v for k, v in (q.correl or {}).items()}}
    out['fits'][c['name']] = o
print(json.dumps(out))
)";

// Errors come from the Jacobian of the last step, which the rounding path moves in the sixth digit
// on the six-parameter bounded fits.
constexpr double kErrRel = 1e-5;

bool near(double a, double b, double rel, double abs = 0)
{
    return std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b)) + abs;
}

// prepare writes both fields, so an entry that gives only a value also sets the parameter to vary.
// To hold one fixed, the false must be written out.
struct Override {
    const char *name;
    double value;
    bool vary = true;
};

// For a sum, truth runs through all of the first model's arguments and then all of the second's,
// eight numbers for two four-parameter peaks. Names in start carry the prefix in that case, such
// as c1_xc.
struct FitCase {
    const char *name;
    std::vector<const char *> models;  // ready-made model names; more than one: a prefixed sum
    std::vector<double> truth;         // in the functions' argument order
    double from, to, noise;
    std::vector<Override> start;  // changes to the table's start values
    bool hints = false;           // the derived parameters of "Gauss", bound by hand here
};

// The table is built once and returned by reference. Its order matters: the test pairs prepared[k]
// with entry k. The name is the key of the results object, so a duplicate would overwrite the
// earlier fit's answer. In two_gauss the data hold 0.05 for both y0 values while the fit keeps
// c2_y0 at 0, leaving c1_y0 as the one that varies.
const std::vector<FitCase> &fitCases()
{
    static const std::vector<FitCase> table = {
        {"expdec1", {"ExpDec1"}, {0.5, 3.0, 2.0}, 0, 10, 0.05, {}},
        {"expdec2", {"ExpDec2"}, {0.2, 2.0, 0.5, 1.5, 4.0}, 0, 10, 0.02, {{"t1", 0.6}, {"t2", 3.0}}},
        {"gauss_hints", {"Gauss"}, {0.1, 0.5, 1.5, 3.0}, -5, 5, 0.03, {}, true},
        {"gaussamp", {"GaussAmp"}, {0.2, -0.5, 0.8, 5.0}, -5, 5, 0.1, {}},
        {"lorentz", {"Lorentz"}, {0.1, 5.2, 1.5, 4.0}, 0, 10, 0.03, {}},
        {"boltzman", {"Boltzman"}, {0.5, 2.0, 0.5, 0.7}, -5, 5, 0.05, {}},
        {"logistic", {"Logistic"}, {0.2, 3.0, 3.0, 2.5}, 0.1, 10, 0.05, {{"A2", 2.5}, {"x0", 2.5}}},
        // doses from 0, where the power's slope in p is its limit
        {"logistic_from_zero", {"Logistic"}, {0.2, 3.0, 3.0, 2.5}, 0, 10, 0.05, {{"A2", 2.5}, {"x0", 2.5}}},
        // x on both sides of 0 with a whole power: negative ratios are finite
        {"logistic_negative_ratios",
         {"Logistic"},
         {0.2, 3.0, 3.0, 2.0},
         -8,
         10,
         0.05,
         {{"A2", 2.5}, {"x0", 2.5}, {"p", 2.0, false}}},
        {"lognormal", {"Lognormal"}, {0.0, 5.0, 0.3, 4.0}, 0.5, 15, 0.02, {}},
        {"hyperbl", {"Hyperbl"}, {3.0, 1.5}, 0, 10, 0.05, {}},
        {"expassoc_bounded", {"Expassoc"}, {0.5, 1.0, 0.7, 2.0, 4.0}, 0, 15, 0.02, {}},
        {"asymptotic1", {"Asymptotic1"}, {3.0, 2.0, 0.7}, 0, 10, 0.05, {}},
        {"poisson", {"Poisson"}, {0.01, 4.0}, 0, 15, 0.005, {}},
        {"beta_bounded",
         {"Beta"},
         {0.0, 8.0, 2.0, 12.0, 2.5, 3.5},
         5,
         13,
         0.02,
         {{"y0", 0.0, false}, {"A", 1.5}, {"w1", 12}, {"w2", 2.5}, {"w3", 3.5}}},
        {"expgrow1_fixed_x0", {"ExpGrow1"}, {0.5, 1.0, 2.0, 3.0}, 0, 10, 0.1, {{"x0", 1.0, false}}},
        {"two_gauss",
         {"Gauss", "Gauss"},
         {0.05, -1.5, 1.0, 2.0, 0.05, 2.0, 1.4, 3.0},
         -5,
         5,
         0.02,
         {{"c1_xc", -1.0}, {"c2_xc", 1.5}, {"c2_y0", 0.0, false}}},
    };
    return table;
}

// Holds what both sides need for one case. The same x, noisy y and start parameters go into the
// JSON and later into fitModel, so a difference in results can't come from a difference in input.
struct Prepared {
    Model model;
    std::vector<std::pair<std::string, std::string>> parts;  // function, prefix
    Vec x, y;
    Parameters params;
};

// Order matters here: parts are joined first, then start values overridden, then constraints
// bound, because each step looks up parameters the one before has added. The data come from truth,
// never from the start values.
Prepared prepare(const FitCase &c)
{
    std::optional<Model> model;
    // The one-parameter model only fills the field until the parts are joined. The optional beside
    // it marks whether a first part exists, so that the sum begins with a real part and not with
    // this one.
    Prepared p{Model("none", {"a"}, [](auto, auto, auto) {}), {}, {}, {}, {}};
    const bool sum = c.models.size() > 1;
    for (std::size_t i = 0; i < c.models.size(); ++i) {
        // The lookup result is dereferenced at once, so a case may name only models that
        // builtinModel knows.
        const BuiltinModel &entry = *builtinModel(c.models[i]);
        // A single model keeps its plain names. In a sum the parts get c1_, c2_ and so on, because
        // adding two models that share parameter names throws.
        const std::string prefix = sum ? "c" + std::to_string(i + 1) + "_" : "";
        const Model part = makeModel(entry, prefix);
        model = model ? *model + part : part;
        p.parts.emplace_back(entry.function, prefix);
        p.params += startParameters(entry, prefix);
    }
    p.model = *model;
    // Looking up a name that isn't there throws KeyError, so a misspelt override stops the test
    // instead of being ignored.
    for (const Override &o : c.start) {
        p.params[o.name].value = o.value;
        p.params[o.name].vary = o.vary;
    }
    // The formula text goes to the reference, which evaluates it itself, while the lambda does the
    // same work here; the two must state the same expression. With w = 1.5, sigma is 0.75 and FWHM
    // about 1.766. Both are added after the model's own parameters, and the report lists them in
    // that order.
    if (c.hints) {
        p.params.addConstraint("sigma", "w/2", [](const Parameters &q) { return q.value("w") / 2; });
        p.params.addConstraint("FWHM", "sqrt(2 * log(2)) * w",
                               [](const Parameters &q) { return std::sqrt(2 * std::log(2.0)) * q.value("w"); });
    }
    p.x = tvn::fit::testing::linspace(c.from, c.to, 201);
    // The clean curve is evaluated at truth and the noise is added in place afterwards. The result
    // is stored, so both libraries fit the identical noisy values.
    p.y = p.model.eval(p.model.makeParams(c.truth), p.x);
    const Vec u = tvn::fit::testing::noise(p.x.size(), 11);
    for (std::size_t i = 0; i < p.y.size(); ++i)
        p.y[i] += c.noise * u[i];
    return p;
}

// Must run after prepare is complete, since it sends the overridden start values and the
// constraint texts. Arrays keep the order of parts and parameters, which the report layout depends
// on.
QJsonObject fitInput(const FitCase &c, const Prepared &p)
{
    QJsonArray models, params;
    for (const auto &[fn, prefix] : p.parts)
        models.append(QJsonArray{QString::fromStdString(fn), QString::fromStdString(prefix)});
    // JSON has no infinity, so an absent lower bound is sent as null and the script turns it back.
    // An empty expr is false in Python and selects the branch with value, vary and min; a
    // non-empty one makes the script ignore those three. Upper bounds are not sent, and the script
    // leaves max at its default.
    for (const Parameter &q : p.params)
        params.append(QJsonObject{{"name", QString::fromStdString(q.name)},
                                  {"value", q.value},
                                  {"vary", q.vary},
                                  {"min", std::isfinite(q.min) ? QJsonValue(q.min) : QJsonValue()},
                                  {"expr", QString::fromStdString(q.expr)}});
    return QJsonObject{
        {"name", c.name}, {"models", models}, {"params", params}, {"x", toJson(p.x)}, {"y", toJson(p.y)}};
}

// Builds the model name that heads the report, which must match the reference's text exactly. It
// covers one part or two, so a case here may not sum more than that.
std::string reprOf(const Prepared &p)
{
    if (p.parts.size() == 1)
        return modelRepr(p.parts[0].first, p.parts[0].second);
    return "(" + modelRepr(p.parts[0].first, p.parts[0].second) + " + " +
           modelRepr(p.parts[1].first, p.parts[1].second) + ")";
}

// Per function: a grid that crosses the troublesome points (zero, negative x) and parameters.
const std::vector<std::pair<const char *, Vec>> &valueCases()
{
    // Each name serves twice, as the key for the C++ lookup and as the Python global to call, and
    // the numbers are passed by position to both. Names must be unique because they also key the
    // results.
    static const std::vector<std::pair<const char *, Vec>> table = {
        {"asymptotic1", {3.0, 2.0, 0.7}},
        {"belehradek", {2.0, 0.5, 1.5}},
        {"bet", {1.2, 3.0}},
        {"beta", {0.0, 8.0, 2.0, 12.0, 2.5, 3.5}},
        {"allometric1", {1.5, 0.7}},
        {"boltzman", {0.0, 2.0, 0.5, 0.7}},
        {"dhyperbl", {1.0, 1.5, 2.0, 3.0, 0.4}},
        {"hyperbl", {2.0, 1.5}},
        {"expassoc", {0.5, 1.0, 1.2, 2.0, 3.5}},
        {"expdec1", {0.5, 2.0, 0.0}},
        {"expdec2", {0.5, 1.0, 1.2, 2.0, 3.5}},
        {"expdec3", {0.5, 1.0, 1.2, 2.0, 3.5, 0.7, 0.4}},
        {"expdecay1", {0.5, 0.3, 2.0, -1.7}},
        {"expgrow1", {0.5, 0.3, 2.0, -2.0}},
        {"expgrow2", {0.5, 0.3, 2.0, 1.7, 0.8, 0.0}},
        {"gauss", {0.2, 2.0, -1.3, 3.0}},
        {"gaussamp", {0.2, 2.0, 1.3, 3.0}},
        {"logistic", {0.1, 2.0, 2.2, 0.0}},
        {"lognormal", {0.1, 0.0, 0.4, 3.0}},
        {"lorentz", {0.1, 2.0, 0.9, -3.0}},
        {"poisson", {0.1, 2.5}},
    };
    return table;
}

// Reports equal in layout, their numbers equal to 1e-6 or one unit of the last printed digit:
// MINPACK stops once chi-square settles to ftol, so the last digits follow the rounding path.
void expectSameReport(const std::string &got, const std::string &want)
{
    // A sign, a fraction and an exponent all belong to one match, so 1.5e-05 is a single number.
    // Digits inside names match too: c1_xc becomes c#_xc, and its 1 is compared as a number.
    static const std::regex number(R"([-+]?[0-9]+\.?[0-9]*(e[-+][0-9]+)?)");
    // Returns the text with each number replaced by # and collects the numbers in order. "xc: 1.50
    // +/- 0.02" gives "xc: # +/- #" with 1.50 and 0.02; the minus of +/- is followed by a space
    // and stays in the text.
    auto split = [](const std::string &s, std::vector<std::string> &nums) {
        std::string skeleton;
        std::size_t last = 0;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), number); it != std::sregex_iterator(); ++it) {
            skeleton += s.substr(last, std::size_t(it->position()) - last) + "#";
            nums.push_back(it->str());
            last = std::size_t(it->position() + it->length());
        }
        return skeleton + s.substr(last);
    };
    std::vector<std::string> a, b;
    // The calls to split also fill a and b, so nothing may read those lists before this line. A
    // fatal failure leaves only this helper, and the calling test goes on.
    ASSERT_EQ(split(got, a), split(want, b)) << got << "\n---\n" << want;
    // Equal skeletons alone don't prove equal counts, because the text may hold a # of its own.
    // The loop below indexes both lists, so the lengths must agree.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double x = std::stod(a[i]), y = std::stod(b[i]);
        const auto dot = b[i].find('.'), e = b[i].find('e');
        // Precision is read from the reference's text. For 2.50e-03 the e is at 4 and the dot at
        // 1, giving 2 decimals and a unit of 0.01 * 0.001 = 1e-5. A whole number has unit 1, so
        // counts in the report may differ by one here; the tests compare nfev exactly elsewhere.
        // The factor 1.0001 below absorbs the rounding of parsed decimals that lie exactly one
        // unit apart.
        const int decimals = dot == std::string::npos ? 0 : int((e == std::string::npos ? b[i].size() : e) - dot - 1);
        const double unit =
            std::pow(10.0, -decimals) * (e == std::string::npos ? 1.0 : std::pow(10.0, std::stoi(b[i].substr(e + 1))));
        EXPECT_TRUE(near(x, y, 1e-6) || std::fabs(x - y) <= 1.0001 * unit) << a[i] << " vs " << b[i] << " in\n" << got;
    }
}

// A string from enc stands for a non-finite value and needs the same kind here: NaN for NaN, an
// infinity with the same sign. The tiny absolute allowance hardly loosens the relative test for
// ordinary numbers.
void expectSame(double got, const QJsonValue &want, double rel)
{
    if (want.isString()) {
        const QString w = want.toString();
        if (w == "nan")
            EXPECT_TRUE(std::isnan(got)) << got;
        else
            EXPECT_EQ(got, w == "inf" ? HUGE_VAL : -HUGE_VAL);
        return;
    }
    EXPECT_TRUE(near(got, want.toDouble(), rel, 1e-300)) << got << " vs " << want.toDouble();
}

}  // namespace

// All cases go to Python in one run, which spares starting the interpreter for each. The function
// values are checked before the fits, so a wrong formula shows up directly and not just as a fit
// that ends elsewhere.
TEST(CatalogOracle, FunctionsAndFitsMatchTheReference)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "scipy", "lmfit");
    const Vec grid = tvn::fit::testing::linspace(-3, 12, 61);
    QJsonArray values, fits;
    for (const auto &[name, p] : valueCases())
        values.append(QJsonObject{{"name", name}, {"x", toJson(grid)}, {"p", toJson(p)}});
    // Kept in table order and reused after the Python run, so that the fits here use the very
    // models and data that were sent.
    std::vector<Prepared> prepared;
    for (const FitCase &c : fitCases()) {
        prepared.push_back(prepare(c));
        fits.append(fitInput(c, prepared.back()));
    }
    QString error;
    // The function text must come first: it holds the imports, enc and the reading of stdin into
    // d, all of which kScript uses.
    const QJsonObject ref = tvn::testing::runJsonOracle(QString::fromStdString(kFunctions) + kScript,
                                                        QJsonObject{{"values", values}, {"fits", fits}}, &error);
    ASSERT_FALSE(ref.isEmpty()) << error.toStdString();

    for (const auto &[name, p] : valueCases()) {
        SCOPED_TRACE(name);
        Vec got(grid.size());
        function(name).f(grid, p, got);
        const QJsonArray want = ref.value("values").toObject().value(name).toArray();
        // A name missing from the answer reads as an empty array and fails here, before any
        // element is indexed.
        ASSERT_EQ(std::size_t(want.size()), grid.size());
        for (std::size_t i = 0; i < grid.size(); ++i)
            expectSame(got[i], want[int(i)], 1e-13);
    }

    for (std::size_t k = 0; k < fitCases().size(); ++k) {
        const FitCase &c = fitCases()[k];
        const Prepared &p = prepared[k];
        SCOPED_TRACE(c.name);
        const QJsonObject want = ref.value("fits").toObject().value(c.name).toObject();
        ASSERT_FALSE(want.isEmpty());
        // The reference refused this case with a ValueError; its message is shown, and none of the
        // numbers below would exist.
        ASSERT_FALSE(want.contains("error")) << want.value("error").toString().toStdString();
        // difference Jacobian: the reference's own path, so the same evaluations and report
        FitOptions differences;
        differences.useDerivative = false;
        const ModelResult r = fitModel(p.model, p.y, p.params, p.x, {}, differences);
        EXPECT_EQ(r.success, want.value("success").toBool());
        EXPECT_EQ(r.nfev, want.value("nfev").toInt());
        EXPECT_TRUE(near(r.chisqr, want.value("chisqr").toDouble(), 1e-8));
        EXPECT_TRUE(near(r.redchi, want.value("redchi").toDouble(), 1e-8));
        // These criteria can lie near zero, so the tolerance is absolute. They contain n times the
        // logarithm of chi-square; with 201 points, 1e-7 corresponds to a relative change of about
        // 5e-10 in chi-square, tighter than the check on chisqr itself.
        EXPECT_NEAR(r.aic, want.value("aic").toDouble(), 1e-7);
        EXPECT_NEAR(r.bic, want.value("bic").toDouble(), 1e-7);
        EXPECT_TRUE(near(r.rsquared, want.value("rsquared").toDouble(), 1e-10));
        EXPECT_TRUE(near(rSquared(r.residual, p.y), r.rsquared, 1e-14));
        const QJsonObject params = want.value("params").toObject();
        // The loop looks parameters up by name from this side only, so equal counts are needed to
        // notice one that exists only in the reference.
        ASSERT_EQ(r.params.size(), std::size_t(params.size()));
        for (const Parameter &q : r.params) {
            SCOPED_TRACE(q.name);
            const QJsonObject w = params.value(QString::fromStdString(q.name)).toObject();
            // A fitted value near zero can't be held to a relative tolerance, so a ten-thousandth
            // of its standard error is allowed as well: an error of 0.02 permits 2e-6. A null
            // error counts as 0 and leaves just 1e-12.
            const double floor = 1e-4 * w.value("stderr").toDouble(0.0) + 1e-12;
            EXPECT_TRUE(near(q.value, w.value("value").toDouble(), 1e-6, floor))
                << q.value << " vs " << w.value("value").toDouble();
            // None in Python arrives as null, so this demands that both sides give an error or
            // both give none.
            ASSERT_EQ(q.stderror.has_value(), !w.value("stderr").isNull());
            if (q.stderror) {
                EXPECT_TRUE(near(*q.stderror, w.value("stderr").toDouble(), kErrRel, 1e-12))
                    << *q.stderror << " vs " << w.value("stderr").toDouble();
            }
            const QJsonObject correl = w.value("correl").toObject();
            // A correlation missing from the reference would read as 0 and could pass for a small
            // one; comparing the counts first catches that.
            EXPECT_EQ(q.correl.size(), std::size_t(correl.size()));
            for (const auto &[other, value] : q.correl)
                EXPECT_NEAR(value, correl.value(QString::fromStdString(other)).toDouble(), kErrRel) << other;
        }
        // The 2.0 must stay equal to the sigma=2 in kScript, or the bands differ in width.
        const Vec band = evalUncertainty(p.model, r, p.x, 2.0);
        const Vec dely = tvn::testing::fromJson(want.value("dely"));
        ASSERT_EQ(band.size(), dely.size());
        for (std::size_t i = 0; i < band.size(); ++i)
            EXPECT_TRUE(near(band[i], dely[i], kErrRel, 1e-14)) << i << ": " << band[i] << " vs " << dely[i];
        expectSameReport(fitReport(r, reprOf(p)), want.value("report").toString().toStdString());

        // analytic derivatives: the same minimum by another path
        const ModelResult a = fitModel(p.model, p.y, p.params, p.x);
        // Compared with the difference fit above and not with Python, and by values only, since
        // this path may take another number of evaluations.
        for (const Parameter &q : a.params)
            EXPECT_TRUE(
                near(q.value, r.params[q.name].value, 1e-6, 1e-4 * r.params[q.name].stderror.value_or(0) + 1e-10))
                << q.name;
    }
}

namespace {

// The degree is read by the script for Polynomial alone; the other rows carry 0. The name keys the
// reference's answer and must be unique.
struct LibraryCase {
    const char *name;
    const char *model;
    int degree;
    std::vector<double> truth;
    double from, to, noise;
};

// Each model guesses its own start from the data and fits from there, so both steps are under
// test. Polynomial stands outside the table because its constructor needs the degree. Output is
// printed once at the end and no exception is caught, so one failing case leaves no result at all.
// The band uses the default of one sigma.
const char *kLibraryScript = R"(
import json, sys
import numpy as np
import lmfit
from lmfit import models
d = json.load(sys.stdin)
out = {}
for c in d['cases']:
    kind = {'Constant': models.ConstantModel, 'Linear': models.LinearModel, 'Quadratic': models.QuadraticModel,
            'Exponential': models.ExponentialModel, 'Gaussian': models.GaussianModel,
            'Lorentzian': models.LorentzianModel, 'PowerLaw': models.PowerLawModel,
            'PseudoVoigt': models.PseudoVoigtModel, 'Step': models.StepModel}
    m = models.PolynomialModel(degree=c['degree']) if c['model'] == 'Polynomial' else kind[c['model']]()
    x, y = np.array(c['x']), np.array(c['y'])
    g = m.guess(y, x=x)
    r = m.fit(y, g, x=x)
    o = {'guess': {k: v.value for k, v in g.items()}, 'nfev': r.nfev, 'report': r.fit_report(), 'html': r._repr_html_(),
         'repr': m._reprstring(long=True), 'dely': list(r.eval_uncertainty()), 'params': {}}
    for name, q in r.params.items():
        o['params'][name] = {'value': q.value, 'stderr': q.stderr}
    out[c['name']] = o
print(json.dumps(out))
)";

}  // namespace

// The data are made and sent first, then each case is checked in the order in which it is
// computed: guess, fit, errors, texts, band. An early mismatch therefore points to the step where
// the two sides part.
TEST(CatalogOracle, LibraryModelsGuessAndFitLikeTheReference)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "scipy", "lmfit");
    // Truth follows the model's own parameter order; the cubic polynomial needs four coefficients,
    // constant term first.
    const std::vector<LibraryCase> cases = {
        {"constant", "Constant", 0, {2.5}, 0, 10, 0.1},
        {"linear", "Linear", 0, {1.5, -2.0}, 0, 10, 0.1},
        {"quadratic", "Quadratic", 0, {0.3, -1.0, 2.0}, -5, 5, 0.1},
        {"polynomial3", "Polynomial", 3, {1.0, -0.5, 0.2, 0.05}, -4, 4, 0.1},
        {"exponential", "Exponential", 0, {4.0, 2.5}, 0, 10, 0.02},
        {"gaussian", "Gaussian", 0, {3.0, 0.5, 0.8}, -5, 5, 0.05},
        {"lorentzian", "Lorentzian", 0, {3.0, 0.5, 0.8}, -5, 5, 0.02},
        {"powerlaw", "PowerLaw", 0, {2.0, 1.5}, 0.5, 10, 0.05},
        // from x = 0, where the exponent's derivative is its limit
        {"powerlaw0", "PowerLaw", 0, {2.0, 1.5}, 0, 10, 0.05},
        {"pseudovoigt", "PseudoVoigt", 0, {3.0, 0.5, 0.8, 0.3}, -5, 5, 0.02},
        {"step", "Step", 0, {2.0, 0.5, 3.0}, -5, 5, 0.05},
    };
    QJsonArray list;
    // Holds the noisy data by case index, since the fits run only after the reference has answered
    // for all cases.
    std::vector<std::pair<Vec, Vec>> data;
    for (const LibraryCase &c : cases) {
        const Model model = libraryModel(c.model)->make({}, c.degree);
        const Vec x = tvn::fit::testing::linspace(c.from, c.to, 121);
        Vec y = model.eval(model.makeParams(c.truth), x);
        const Vec u = tvn::fit::testing::noise(x.size(), 5);
        for (std::size_t i = 0; i < y.size(); ++i)
            y[i] += c.noise * u[i];
        data.emplace_back(x, y);
        list.append(QJsonObject{
            {"name", c.name}, {"model", c.model}, {"degree", c.degree}, {"x", toJson(x)}, {"y", toJson(y)}});
    }
    QString error;
    const QJsonObject ref = tvn::testing::runJsonOracle(kLibraryScript, QJsonObject{{"cases", list}}, &error);
    ASSERT_FALSE(ref.isEmpty()) << error.toStdString();
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const LibraryCase &c = cases[k];
        SCOPED_TRACE(c.name);
        const QJsonObject want = ref.value(c.name).toObject();
        const LibraryModel &entry = *libraryModel(c.model);
        const Model model = entry.make({}, c.degree);
        const auto &[x, y] = data[k];
        // The guess is made from the same noisy data as the reference's. The fit below starts from
        // this one, so the equal evaluation counts it expects depend on the guesses agreeing
        // first.
        const Parameters start = entry.guess(y, x, {}, c.degree);
        const QJsonObject guess = want.value("guess").toObject();
        ASSERT_EQ(start.size(), std::size_t(guess.size()));
        for (const Parameter &q : start)
            EXPECT_TRUE(near(q.value, guess.value(QString::fromStdString(q.name)).toDouble(), 1e-9, 1e-12)) << q.name;
        FitOptions differences;
        differences.useDerivative = false;
        const ModelResult r = fitModel(model, y, start, x, {}, differences);
        EXPECT_EQ(r.nfev, want.value("nfev").toInt());
        const QJsonObject params = want.value("params").toObject();
        for (const Parameter &q : r.params) {
            const QJsonObject w = params.value(QString::fromStdString(q.name)).toObject();
            EXPECT_TRUE(near(q.value, w.value("value").toDouble(), 1e-6, 1e-4 * w.value("stderr").toDouble(0) + 1e-12))
                << q.name;
            // Every case here must yield errors, and the next line dereferences the optional, so
            // the check has to be fatal.
            ASSERT_TRUE(q.stderror.has_value()) << q.name;
            EXPECT_TRUE(near(*q.stderror, w.value("stderr").toDouble(), kErrRel, 1e-12)) << q.name;
        }
        // Used three times: compared by itself, then as the model name in the text and HTML
        // reports, where a wrong name would break the layout comparison.
        const std::string repr = modelRepr(entry.function, {}, libraryOptions(entry));
        EXPECT_EQ(repr, want.value("repr").toString().toStdString());
        expectSameReport(fitReport(r, repr), want.value("report").toString().toStdString());
        expectSameReport(fitReportHtml(r, repr), want.value("html").toString().toStdString());
        const Vec band = evalUncertainty(model, r, x), dely = tvn::testing::fromJson(want.value("dely"));
        // The model is a char pointer, so it is made a string to compare its text and not its
        // address.
        if (std::string(c.model) == "Constant") {
            // The reference returns uninitialised numbers for a constant model; the band of a
            // constant is its error times the one-sigma t quantile (1.0041841 at 120 degrees).
            for (double b : band)
                EXPECT_NEAR(b, 1.0041841 * *r.params["c"].stderror, 1e-7 * *r.params["c"].stderror);
            // Leaves the case before the analytic fit below as well, so the constant model is
            // fitted by differences only.
            continue;
        }
        for (std::size_t i = 0; i < band.size(); ++i)
            EXPECT_TRUE(near(band[i], dely[i], kErrRel, 1e-14)) << i << ": " << band[i] << " vs " << dely[i];
        // analytic derivatives reach the same minimum
        const ModelResult a = fitModel(model, y, start, x);
        // The tolerance again adds a ten-thousandth of the standard error, because two paths to
        // one minimum stop at slightly different points.
        for (const Parameter &q : a.params)
            EXPECT_TRUE(
                near(q.value, r.params[q.name].value, 1e-6, 1e-4 * r.params[q.name].stderror.value_or(0) + 1e-10))
                << q.name;
    }
}
