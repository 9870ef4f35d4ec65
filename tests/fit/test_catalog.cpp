// The model catalogue: guards, step functions, the ready-made model table, analytic derivatives
// against differences; the number format, report layout and confidence band of fit results.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "base/errors.h"
#include "fit/catalog.h"
#include "fit/fitreport.h"
#include "fit/modellibrary.h"
#include "testmodels.h"

using namespace tvn::fit;
using namespace tvn::fit::catalog;

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

Vec evalFn(const std::string &name, const Vec &x, const Vec &p)
{
    Vec out(x.size());
    function(name).f(x, p, out);
    return out;
}

}  // namespace

TEST(Catalog, GuardsKeepMagnitudeAndSign)
{
    struct Row {
        double in, notZero, positive;
    };
    const Row rows[] = {{0.0, 1e-15, 1e-15},     {-0.0, -1e-15, -1e-15}, {1e-20, 1e-15, 1e-15},
                        {-1e-20, -1e-15, 1e-15}, {-3.0, -3.0, 1e-15},    {1e-15, 1e-15, 1e-15},
                        {2.0, 2.0, 2.0},         {-5.0, -5.0, 1e-15},    {kNan, 1e-15, 1e-15}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(not_zero(r.in), r.notZero);
        EXPECT_EQ(std::signbit(not_zero(r.in)), std::signbit(r.notZero));
        EXPECT_EQ(positive_not_zero(r.in), r.positive);
        EXPECT_EQ(std::signbit(positive_not_zero(r.in)), std::signbit(r.positive));
    }
}

TEST(Catalog, StepFunctions)
{
    const Vec t = {-2, 0, 3, kNan};
    Vec h(4);
    heaviside(t, h);
    EXPECT_EQ(h[0], 0.0);
    EXPECT_EQ(h[1], 0.5);
    EXPECT_EQ(h[2], 1.0);
    EXPECT_TRUE(std::isnan(h[3]));
    heaviside({}, {});

    // a pulse from 0 to 5: b before and at mu1, also where exp overflows; b for a NaN time
    const Vec times = {-1e6, -1, 0, 2, 5, 8, kNan};
    Vec e(times.size());
    eventfinderFunc(times, 0.5, 0.7, 0.0, 5.0, 2.0, 10.0, e);
    EXPECT_EQ(e[0], 10.0);
    EXPECT_EQ(e[1], 10.0);
    EXPECT_EQ(e[2], 10.0);
    EXPECT_DOUBLE_EQ(e[3], 10.0 + 2.0 * (std::exp(-4.0) - 1));
    EXPECT_DOUBLE_EQ(e[5], 10.0 + 2.0 * (std::exp(-16.0) - std::exp(-3.0 / 0.7)));
    EXPECT_EQ(e[6], 10.0);
    // an ideal fall: 0/0 at mu1 is removed by the guard
    eventfinderFunc(times, 0.0, 0.7, 0.0, 5.0, 2.0, 10.0, e);
    EXPECT_EQ(e[2], 10.0);
    EXPECT_EQ(e[3], 8.0);

    const Vec ms = {-1e6, 1.0, 3.0, kNan};
    Vec m(ms.size());
    multiStateFunc(ms, 2.0, 1.0, 4.0, m);
    EXPECT_EQ(m[1], 0.0);
    EXPECT_DOUBLE_EQ(m[2], 4.0 * (1 - std::exp(-1.0)));
    EXPECT_TRUE(std::isnan(m[3]));
    multiStateFunc(ms, 0.0, 1.0, 4.0, m);
    EXPECT_TRUE(std::isnan(m[0]));
    EXPECT_EQ(m[1], 0.0);
    EXPECT_EQ(m[2], 4.0);

    EXPECT_EQ(baseline(Vec(1000, 1.0)), 0.0);
    EXPECT_EQ(baseline({}, 2.5), 2.5);
    Vec g(1);
    gaussianAmp(Vec{3.0}, 1.0, 2.0, 3.0, 0.5, g);
    EXPECT_DOUBLE_EQ(g[0], 1.0 + 2.0 / (std::sqrt(2 * M_PI) * 0.5));
}

TEST(Catalog, ModelTableRows)
{
    const std::vector<std::string> order = {"Asymptotic1", "Beta",     "Boltzman",  "Dhyperbl", "Hyperbl",  "Expassoc",
                                            "ExpDec1",     "ExpDec2",  "ExpDec3",   "ExpGrow1", "ExpGrow2", "Gauss",
                                            "GaussAmp",    "Logistic", "Lognormal", "Lorentz",  "Poisson"};
    ASSERT_EQ(builtinModels().size(), order.size());
    EXPECT_EQ(functions().size(), 21u);
    std::map<std::string, int> bounded;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const BuiltinModel &m = builtinModels()[i];
        EXPECT_EQ(m.name, order[i]);
        for (const char *absent : {"belehradek", "bet", "allometric1", "expdecay1"})
            EXPECT_NE(m.function, absent);
        for (const StartSetting &s : m.parms)
            if (s.min)
                bounded[m.name + "." + s.name] = int(*s.min);
        // every model builds and starts from its own values
        const Parameters p = startParameters(*builtinModel(m.name), "c1_");
        const Model model = makeModel(m, "c1_");
        EXPECT_EQ(p.size(), model.paramNames().size());
        EXPECT_NO_THROW(model.eval(p, Vec{1.0, 2.0}));
    }
    const std::map<std::string, int> want = {
        {"Beta.w1", 0}, {"Beta.w2", 1}, {"Beta.w3", 1}, {"Expassoc.t1", 0}, {"Expassoc.t2", 0}};
    EXPECT_EQ(bounded, want);
    EXPECT_EQ(builtinModel("Beta")->parms[3].value, 15);
    EXPECT_EQ(builtinModel("Lognormal")->hints[1].name, "sigma ");
    EXPECT_EQ(builtinModel("Lorentz")->hints[0].expr, "2 * A / (pi * w))");
    EXPECT_TRUE(builtinModel("Poisson")->hints.empty());
    EXPECT_EQ(builtinModel("Nope"), nullptr);
    EXPECT_THROW(function("nope"), tvn::ValueError);
}

// Each function's derivative against central differences at a point where every term matters.
TEST(Catalog, DerivativesMatchDifferences)
{
    const std::map<std::string, Vec> at = {
        {"asymptotic1", {2.0, 1.5, 0.6}},
        {"belehradek", {2.0, -0.5, 1.3}},
        {"bet", {1.2, 3.0}},
        {"beta", {0.5, 3.0, 2.0, 8.0, 3.0, 4.0}},
        {"allometric1", {1.5, 0.7}},
        {"boltzman", {0.0, 2.0, 2.5, 0.8}},
        {"dhyperbl", {1.0, 1.5, 2.0, 3.0, 0.4}},
        {"hyperbl", {2.0, 1.5}},
        {"expassoc", {0.5, 1.0, 1.2, 2.0, 3.5}},
        {"expdec1", {0.5, 2.0, 1.7}},
        {"expdec2", {0.5, 1.0, 1.2, 2.0, 3.5}},
        {"expdec3", {0.5, 1.0, 1.2, 2.0, 3.5, 0.7, 0.4}},
        {"expdecay1", {0.5, 0.3, 2.0, 1.7}},
        {"expgrow1", {0.5, 0.3, 2.0, 1.7}},
        {"expgrow2", {0.5, 0.3, 2.0, 1.7, 0.8, 2.9}},
        {"gauss", {0.2, 2.0, 1.3, 3.0}},
        {"gaussamp", {0.2, 2.0, 1.3, 3.0}},
        {"logistic", {0.1, 2.0, 2.2, 1.8}},
        {"lognormal", {0.1, 2.0, 0.4, 3.0}},
        {"lorentz", {0.1, 2.0, 0.9, 3.0}},
        {"poisson", {0.1, 2.5}},
    };
    const Vec x = {0.3, 1.1, 1.9, 2.6, 3.4};
    for (const Function &fn : functions()) {
        SCOPED_TRACE(fn.name);
        const Vec &p = at.at(fn.name);
        ASSERT_EQ(p.size(), fn.args.size());
        Vec jac(x.size() * p.size());
        fn.df(x, p, jac);
        for (std::size_t k = 0; k < p.size(); ++k) {
            const double h = 1e-6 * std::max(1.0, std::fabs(p[k]));
            Vec hi = p, lo = p;
            hi[k] += h;
            lo[k] -= h;
            const Vec fh = evalFn(fn.name, x, hi), fl = evalFn(fn.name, x, lo);
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double diff = (fh[i] - fl[i]) / (2 * h);
                EXPECT_NEAR(jac[i + k * x.size()], diff, 1e-6 * std::max(1.0, std::fabs(diff)))
                    << fn.args[k] << " at x=" << x[i];
            }
        }
    }
}

TEST(Catalog, GuardedAndUnguardedTrouble)
{
    // expdec1 with t = 0 runs with 1e-15: infinite before 0, y0 + a at 0, y0 after
    Vec v = evalFn("expdec1", {-1, 0, 1}, {1.0, 2.0, 0.0});
    EXPECT_EQ(v[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(v[1], 3.0);
    EXPECT_EQ(v[2], 1.0);
    // a negative time constant is kept: growth
    EXPECT_DOUBLE_EQ(evalFn("expdec1", {2}, {1.0, 2.0, -2.0})[0], 1.0 + 2.0 * std::exp(1.0));
    // logistic with p = 0: half-way for a positive ratio, A1 at 0
    v = evalFn("logistic", {0, 3}, {1.0, 5.0, 2.0, 0.0});
    EXPECT_EQ(v[0], 1.0);
    EXPECT_NEAR(v[1], 3.0, 1e-12);
    // lorentz cannot fit a dip: a negative area runs as 1e-15
    EXPECT_NEAR(evalFn("lorentz", {5}, {1.0, 5.0, 2.0, -5.0})[0], 1.0, 1e-14);
    EXPECT_NEAR(evalFn("poisson", {0}, {2.0, 0.0})[0], 3.0, 1e-15);
    v = evalFn("lognormal", {0, -1}, {0.0, 5.0, 0.3, 1.0});
    EXPECT_TRUE(std::isnan(v[0]));
    EXPECT_TRUE(std::isnan(v[1]));
    v = evalFn("boltzman", {0, 1, 2}, {3.0, 7.0, 1.0, 0.0});
    EXPECT_EQ(v[0], 3.0);
    EXPECT_TRUE(std::isnan(v[1]));
    EXPECT_EQ(v[2], 7.0);
    EXPECT_TRUE(std::isnan(evalFn("gauss", {1}, {0.0, 1.0, 0.0, 1.0})[0]));
    EXPECT_TRUE(std::isnan(evalFn("asymptotic1", {0.5}, {1.0, 1.0, -2.0})[0]));
    // a guard held at tiny does not move with its parameter
    Vec jac(3);
    function("expdec1").df(Vec{1.0}, Vec{1.0, 2.0, 0.0}, jac);
    EXPECT_EQ(jac[2], 0.0);
    // powers at a zero base: the exponent's derivative a x^b log x is its limit 0, not 0 * -inf
    // (data starting at x = 0 must not stop the fit); the other terms as written
    function("allometric1").df(Vec{0.0}, Vec{2.0, 1.5}, jac);
    EXPECT_EQ(jac[0], 0.0);
    EXPECT_EQ(jac[1], 0.0);
    function("belehradek").df(Vec{1.0}, Vec{2.0, 1.0, 1.5}, jac);
    EXPECT_EQ(jac[0], 0.0);
    EXPECT_EQ(jac[1], -0.0);
    EXPECT_EQ(jac[2], 0.0);
    // value and derivative from one call are the two calls' numbers to the bit, a held guard included
    // (every function that has the one call, at parameters of both signs and with the last one 0,
    // where guards hold it)
    for (const char *name : {"expdec1", "expdec2", "gauss", "lorentz", "boltzman", "poisson", "beta", "lognormal"})
        ASSERT_TRUE(function(name).both) << name;
    const Vec xs = {-1.0, 0.0, 0.3, 1.7, 2.9, 4.4, 5.0, 6.1, 7.5, 9.9};
    const auto parameterSets = [](std::size_t n) {
        std::vector<Vec> sets(3, Vec(n));
        for (std::size_t k = 0; k < n; ++k) {
            sets[0][k] = 0.5 + 0.6 * double(k);
            sets[1][k] = (k % 2 ? -1.0 : 1.0) * (0.9 + 0.3 * double(k));
            sets[2][k] = k + 1 == n ? 0.0 : 1.0 + 0.5 * double(k);
        }
        if (n == 3)
            sets.insert(sets.end(), {Vec{0.5, 2.0, 1.7}, Vec{0.5, 2.0, -0.9}, Vec{1.0, 2.0, 0.0}});
        return sets;
    };
    const auto sameBits = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
    };
    for (const Function &fn : functions()) {
        if (!fn.both)
            continue;
        SCOPED_TRACE(fn.name);
        for (const Vec &p : parameterSets(fn.args.size())) {
            Vec value(xs.size()), apart(xs.size() * p.size()), once(xs.size()), onceJac(apart.size());
            fn.f(xs, p, value);
            fn.df(xs, p, apart);
            fn.both(xs, p, once, onceJac);
            for (std::size_t i = 0; i < xs.size(); ++i)
                EXPECT_TRUE(sameBits(once[i], value[i])) << i << ": " << once[i] << " vs " << value[i];
            for (std::size_t i = 0; i < apart.size(); ++i)
                EXPECT_TRUE(sameBits(onceJac[i], apart[i])) << i << ": " << onceJac[i] << " vs " << apart[i];
        }
    }
    // beta's coefficient divides plain numbers: a width of 1 is refused
    EXPECT_THROW(evalFn("beta", {1}, {0, 8, 1, 15, 1, 4}), tvn::ValueError);
    EXPECT_THROW(evalFn("beta", {1}, {0, 8, 1, 15, 3, 1}), tvn::ValueError);
    // also from the blocks of a long evaluation, and out of a fit
    const Model beta = makeModel(*builtinModel("Beta"));
    Parameters start = startParameters(*builtinModel("Beta"));
    start["w2"].value = 1.0;
    const Vec longX = tvn::fit::testing::linspace(0, 16, 300000);
    EXPECT_THROW(beta.eval(start, longX), tvn::ValueError);
    EXPECT_THROW(fitModel(beta, Vec(longX.size(), 1.0), start, longX), tvn::ValueError);
}

// (x / x0)^p element by element: a negative ratio is finite at a whole power, NaN at another; at
// x0 = 0 the ratio is infinite and the value A2, from the table's own start (x0 0, p 3) too.
TEST(Catalog, LogisticRaisesTheRatioElementWise)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        Vec p;  // A1, A2, x0, p
        double x, value;
    } rows[] = {
        {{0, 1, 1, 2}, -1, 0.5},
        {{0, 1, 1, 2}, -3, 1 - 1 / 10.0},
        {{0, 1, 1, 3}, -2, 1 + 1 / 7.0},
        {{0, 1, 1, 3}, -1, -inf},  // 1 + (-1)^3 = 0
        {{0, 1, 1, 2.5}, -1, kNan},
        {{0, 1, 0, 3}, -1, 1},
        {{0, 1, 0, 3}, 2, 1},
        {{0, 1, 0, 2.5}, -1, 1},
        {{0, 1, 0, 3}, 0, kNan},
        {{2, 5, -2, 2}, 4, 2 + 3 * 4 / 5.0},
        {{2, 5, -2, 1}, 4, 8},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << "p " << r.p[3] << " x0 " << r.p[2] << " x " << r.x);
        const double got = evalFn("logistic", {r.x}, r.p)[0];
        if (std::isnan(r.value))
            EXPECT_TRUE(std::isnan(got)) << got;
        else
            EXPECT_DOUBLE_EQ(got, r.value);
    }

    // the derivative where the ratio is negative, against differences (p whole, so no column of p)
    const Vec at = {0.3, 2.5, 1.7, 2.0}, x = {-3.1, -1.2, -0.4, 0.8, 2.6};
    Vec jac(x.size() * at.size());
    function("logistic").df(x, at, jac);
    for (std::size_t k = 0; k < 3; ++k) {
        const double h = 1e-6;
        Vec hi = at, lo = at;
        hi[k] += h;
        lo[k] -= h;
        const Vec fh = evalFn("logistic", x, hi), fl = evalFn("logistic", x, lo);
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(jac[i + k * x.size()], (fh[i] - fl[i]) / (2 * h), 1e-6) << k << " at x=" << x[i];
    }
    // at x = 0 the power is 0 and its slope in p is the limit 0, not 0 * log 0
    function("logistic").df(Vec{0.0}, at, jac);
    EXPECT_EQ(jac[3], 0.0);

    // the table's start: a finite gradient at every x but 0, whatever the power, and in x0 the
    // slope a small step from 0 shows
    for (const double power : {3.0, 1.0, 0.5}) {
        SCOPED_TRACE(power);
        const Vec start = {0.0, 1.0, 0.0, power}, xs = {-2.0, -0.5, 0.5, 3.0};
        Vec g(xs.size() * start.size());
        function("logistic").df(xs, start, g);
        for (std::size_t i = 0; i < g.size(); ++i)
            EXPECT_TRUE(std::isfinite(g[i]) || (power != std::round(power) && xs[i % xs.size()] < 0)) << i;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            EXPECT_EQ(g[i + 3 * xs.size()], 0.0) << "the value is A2 for every p";
            if (xs[i] > 0) {
                Vec moved = start;
                moved[2] = 1e-8;
                // (below p = 1 the slope at 0 is infinite: the step's size sets its size)
                const double slope = (evalFn("logistic", {xs[i]}, moved)[0] - 1.0) / 1e-8;
                EXPECT_NEAR(g[i + 2 * xs.size()], slope, (power < 1 ? 0.5 : 0.05) * std::fabs(slope) + 1e-12) << xs[i];
            }
        }
    }
}

// The functions computed over whole pieces (vector exp and log, products in place of tgamma)
// against their formulas written out with the C library, point by point: within rounding where
// the formula is finite, the very numbers where it is not or where a power's base is not positive
// (zeros, infinities, NaNs, real powers of a negative base). The pieces are
// longer than the kernels' blocks and cross their edge cases (whole numbers, negative, large and
// non-finite x).
TEST(Catalog, PieceKernelsMatchTheirFormulas)
{
    // The formula's value for k = 0, else d/dp[k-1], with the size its rounding scales with: the
    // sum of its terms' magnitudes, times the exponents of the powers taken through exp and log.
    struct Want {
        double value, scale;
    };
    using Formula = Want (*)(double x, const Vec &p, std::size_t k);
    struct Row {
        const char *name;
        std::vector<Vec> params;
        Formula formula;
    };
    const auto poisson = [](double x, const Vec &p, std::size_t k) {
        const double v = std::exp(-p[1]) * std::pow(p[1], x) / (x >= 0 ? std::tgamma(x + 1) : 0.0);
        const double grows = 1 + std::fabs(x * std::log(p[1]));
        const double value = k == 0 ? p[0] + v : k == 1 ? 1.0 : v * (x / p[1] - 1);
        return Want{value, k == 1 ? 0.0 : std::fabs(k == 0 ? v : value) * grows};
    };
    const auto beta = [](double x, const Vec &p, std::size_t k) {
        const double y0 = p[0], xc = p[1], A = p[2], w1 = p[3], w2 = p[4], w3 = p[5];
        const double c1 = (w2 + w3 - 2) / (w2 - 1), c2 = (w2 + w3 - 2) / (w3 - 1), z = (x - xc) / w1;
        const double s1 = 1 + c1 * z, s2 = 1 - c2 * z;
        const double a1 = std::pow(s1, w2 - 1), a2 = std::pow(s2, w3 - 1);
        const double d1 = A * (w2 - 1) * std::pow(s1, w2 - 2) * a2, d2 = A * (w3 - 1) * a1 * std::pow(s2, w3 - 2);
        const double l1 = std::log(s1), l2 = std::log(s2);
        const double grows = 1 + (std::fabs(w2 - 1) + std::fabs(w2 - 2)) * std::fabs(l1) +
                             (std::fabs(w3 - 1) + std::fabs(w3 - 2)) * std::fabs(l2);
        const double t1 = d1 * z * (1 - w3) / ((w2 - 1) * (w2 - 1)), t2 = d2 * z / (w3 - 1);
        const double u1 = d1 * z / (w2 - 1), u2 = d2 * z * (1 - w2) / ((w3 - 1) * (w3 - 1));
        const double dz = (std::fabs(d1 * c1) + std::fabs(d2 * c2)) / std::fabs(w1);
        switch (k) {
        case 0:
            return Want{y0 + A * a1 * a2, std::fabs(A * a1 * a2) * grows};
        case 1:
            return Want{1.0, 0.0};
        case 2:
            return Want{-(d1 * c1 - d2 * c2) / w1, dz * grows};
        case 3:
            return Want{a1 * a2, std::fabs(a1 * a2) * grows};
        case 4:
            return Want{-(d1 * c1 - d2 * c2) * z / w1, dz * std::fabs(z) * grows};
        case 5:
            return Want{A * a1 * a2 * l1 + t1 - t2,
                        (std::fabs(A * a1 * a2 * l1) + std::fabs(t1) + std::fabs(t2)) * grows};
        default:
            return Want{A * a1 * a2 * l2 + u1 - u2,
                        (std::fabs(A * a1 * a2 * l2) + std::fabs(u1) + std::fabs(u2)) * grows};
        }
    };
    const auto lognormal = [](double x, const Vec &p, std::size_t k) {
        const double y0 = p[0], xc = p[1], w = p[2], A = p[3];
        const double l = std::log(x / xc), arg = -(l * l) / (2 * (w * w)), e = std::exp(arg);
        const double c = 1 / (std::sqrt(2 * std::numbers::pi) * w * x), he = A * c * e, grows = 1 + std::fabs(arg);
        switch (k) {
        case 0:
            return Want{y0 + (A / (std::sqrt(2 * std::numbers::pi) * w * x)) * e, std::fabs(he) * grows};
        case 1:
            return Want{1.0, 0.0};
        case 2:
            return Want{he * l / (w * w * xc), std::fabs(he * l / (w * w * xc)) * grows};
        case 3:
            return Want{he * (l * l / (w * w * w) - 1 / w), std::fabs(he) * (l * l / (w * w * w) + 1 / w) * grows};
        default:
            return Want{c * e, std::fabs(c * e) * grows};
        }
    };
    const std::vector<Row> rows = {
        {"poisson", {{0.0, 2.5}, {0.0, 4.0}, {0.0, 0.3}, {0.0, 1.0}, {0.0, 40.0}}, poisson},
        // the support crossed, whole exponents (real powers of a negative base) and exponents
        // below one (infinite at the support's ends)
        {"beta",
         {{0.1, 8.5, 1.2, 14.0, 3.2, 3.8}, {0.0, 3.0, 2.0, 8.0, 3.0, 4.0}, {0.5, 10.0, -1.5, 30.0, 1.5, 0.7}},
         beta},
        {"lognormal", {{0.1, 5.0, 0.3, 4.0}, {0.0, 0.7, 1.8, -2.0}}, lognormal},
    };
    Vec x = tvn::fit::testing::linspace(-2, 40, 1201);
    const double inf = std::numeric_limits<double>::infinity();
    for (const double special : {0.0,
                                 1.0,
                                 7.0,
                                 63.0,
                                 64.0,
                                 99.0,
                                 170.0,
                                 171.0,
                                 0.5,
                                 0.9999999999999999,
                                 15.999999999999998,
                                 63.75,
                                 64.5,
                                 120.25,
                                 200.5,
                                 -0.5,
                                 -1.0,
                                 -1e-300,
                                 kNan,
                                 inf,
                                 -inf,
                                 1e300})
        x.insert(x.begin() + std::ptrdiff_t((x.size() * 37) % 997), special);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Function &fn = function(row.name);
        for (const Vec &p : row.params) {
            SCOPED_TRACE(p.back());
            Vec value(x.size()), jac(x.size() * p.size());
            fn.f(x, p, value);
            fn.df(x, p, jac);
            for (std::size_t k = 0; k <= p.size(); ++k)
                for (std::size_t i = 0; i < x.size(); ++i) {
                    const double got = k == 0 ? value[i] : jac[i + (k - 1) * x.size()];
                    const auto [want, scale] = row.formula(x[i], p, k);
                    if (!std::isfinite(want) || want == 0 || !std::isfinite(x[i]) || !std::isfinite(scale)) {
                        EXPECT_TRUE(std::isnan(want) ? std::isnan(got) : got == want)
                            << "k=" << k << " x=" << x[i] << ": " << got << " vs " << want;
                        continue;
                    }
                    EXPECT_LE(std::fabs(got - want),
                              4e-15 * scale + 2.3e-16 * std::fabs(want))  // and the last rounding
                        << "k=" << k << " x=" << x[i] << ": " << got << " vs " << want;
                }
        }
    }
}

// x! and log x are kept for a piece of x that a thread meets again (every evaluation of a short
// fit): a buffer refilled in place with other points, as many or fewer, gives their values, not
// the kept ones, and the kept values equal those made afresh.
TEST(Catalog, ValuesOfThePointsFollowTheirBuffer)
{
    const Model poisson = makeModel(*builtinModel("Poisson"));
    const Model power = tvn::fit::libraryModel("PowerLaw")->make({}, 0);
    const Parameters pp = poisson.makeParams(std::vector<double>{0.1, 4.5});
    const Parameters wp = power.makeParams(std::vector<double>{2.0, 1.5});
    // fractions, whole numbers, and points past the quick factorials with a negative one and zero
    const std::vector<std::function<double(std::size_t)>> fills = {
        [](std::size_t i) { return double(i) * 0.0173; }, [](std::size_t i) { return double(i % 40); },
        [](std::size_t i) { return i == 7 ? -2.5 : (i == 8 ? 0.0 : 60.0 + double(i) * 0.11); }};
    struct Points {
        Vec x, values, jac;
    };
    for (const Model *m : {&poisson, &power}) {
        const Parameters &p = m == &poisson ? pp : wp;
        // every set of points and its values from a buffer of its own first
        std::vector<Points> sets;
        for (const std::size_t n : {std::size_t(1000), std::size_t(999)})
            for (const auto &fill : fills) {
                Points s{Vec(n), {}, Vec(2 * n)};
                for (std::size_t i = 0; i < n; ++i)
                    s.x[i] = fill(i);
                s.values = m->eval(p, s.x);
                m->derivative(p, s.x, s.jac);
                sets.push_back(std::move(s));
            }
        // then each in turn in one buffer, met three times in a row
        Vec x(1000), jac(2000);
        for (const Points &s : sets) {
            x.assign(s.x.begin(), s.x.end());
            Vec values;
            for (int repeat = 0; repeat < 3; ++repeat) {
                values = m->eval(p, x);
                jac.resize(2 * x.size());
                m->derivative(p, x, jac);
                ASSERT_EQ(values.size(), s.values.size());
                for (std::size_t i = 0; i < values.size(); ++i)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(values[i]), std::bit_cast<std::uint64_t>(s.values[i]))
                        << m->name() << " point " << i << " repeat " << repeat;
                for (std::size_t i = 0; i < jac.size(); ++i)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(jac[i]), std::bit_cast<std::uint64_t>(s.jac[i]))
                        << m->name() << " entry " << i << " repeat " << repeat;
            }
        }
    }
}

TEST(FitReport, NumberFormat)
{
    const std::pair<double, const char *> rows[] = {
        {0.4848872, " 0.48488720"},   {-175.933854, "-175.933854"}, {12345678.9, " 12345678.9"}, {1e-5, " 1.0000e-05"},
        {-1.23e-4, "-1.2300e-04"},    {1e150, " 1.000e+150"},       {kNan, "        nan"},       {0.0, " 0.00000000"},
        {123456789.0, " 1.2346e+08"}, {0.00123, " 0.00123000"}};
    for (const auto &[v, text] : rows)
        EXPECT_EQ(gformat(v), text) << v;
}

TEST(FitReport, UnestimatedErrorsAndTheBand)
{
    using namespace tvn::fit::testing;
    // a varied parameter the model does not use: no error bars, the warning names it
    const Vec x = linspace(0, 10, 51);
    const Model decay = decayModel();
    const Vec y = decay.eval(decay.makeParams(std::vector<double>{3.0, 2.0, 0.5}), x);
    Parameters p;
    p.add("a", 1.0);
    p.add("tau", 1.0, true, 0.1);
    p.add("c", 0.0);
    p.add("unused", 1.0);
    const ModelResult r = fitModel(decay, y, p, x);
    ASSERT_FALSE(r.errorbars);
    const std::string report = fitReport(r, modelRepr("decay"));
    EXPECT_NE(report.find("##  Warning: uncertainties could not be estimated:\n    unused:  at initial value\n"
                          "[[Variables]]"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.rfind("[[Model]]\n    Model(decay)\n[[Fit Statistics]]\n    # fitting method   = leastsq\n", 0),
              0u);
    EXPECT_NE(report.find("    unused:  1.00000000 (init = 1)"), std::string::npos) << report;
    const Vec band = evalUncertainty(decay, r, x);
    EXPECT_EQ(band, Vec(x.size(), 0.0));
    EXPECT_EQ(modelRepr("gaussian", "comp1_"), "Model(gaussian, prefix='comp1_')");
}

TEST(FitReport, CoefficientsOfDetermination)
{
    const Vec data = {1, 2, 3, 4};
    // a constant offset of the residuals counts against one, not the other
    const Vec residual = {0.5, 0.5, 0.5, 0.5};
    EXPECT_DOUBLE_EQ(rSquared(residual, data), 1 - 1.0 / 5.0);
    EXPECT_DOUBLE_EQ(varianceRSquared(residual, data), 1.0);
    EXPECT_EQ(rSquared(Vec{1, 1}, Vec{2, 2}), 1 - 2 / 1e-15);
}

TEST(ModelLibrary, DerivativesAndGuesses)
{
    using tvn::fit::testing::linspace;
    const std::map<std::string, Vec> at = {{"Constant", {2.0}},
                                           {"Linear", {1.5, -2.0}},
                                           {"Quadratic", {0.3, -1.0, 2.0}},
                                           {"Polynomial", {1.0, -0.5, 0.2}},
                                           {"Exponential", {4.0, 2.5}},
                                           {"Gaussian", {3.0, 0.5, 0.8}},
                                           {"Lorentzian", {3.0, 0.5, 0.8}},
                                           {"PseudoVoigt", {3.0, 0.5, 0.8, 0.3}},
                                           {"PowerLaw", {2.0, 1.5}},
                                           {"Step", {2.0, 1.2, 1.5}}};
    const Vec x = {0.3, 1.1, 1.9, 2.6};
    ASSERT_EQ(libraryModels().size(), at.size());
    for (const LibraryModel &entry : libraryModels()) {
        SCOPED_TRACE(entry.name);
        const Model m = entry.make("p_", 2);
        const Vec &v = at.at(entry.name);
        const Parameters p = m.makeParams(v);
        Vec jac(x.size() * v.size()), diff(x.size() * v.size());
        m.derivative(p, x, jac);
        for (std::size_t k = 0; k < v.size(); ++k) {
            Parameters hi = p, lo = p;
            const double h = 1e-6 * std::max(1.0, std::fabs(v[k]));
            hi.at(k).value += h;
            lo.at(k).value -= h;
            const Vec fh = m.eval(hi, x), fl = m.eval(lo, x);
            for (std::size_t i = 0; i < x.size(); ++i)
                EXPECT_NEAR(jac[i + k * x.size()], (fh[i] - fl[i]) / (2 * h), 1e-6) << m.paramNames()[k];
        }
        // value and derivative at once are the numbers of the two calls, to the bit
        const Model::Bound bound = m.bind(p);
        Vec value(x.size()), once(x.size()), onceJac(jac.size()), apart(jac.size());
        bound.eval(x, value);
        bound.derivative(x, apart);
        bound.evalWithDerivative(x, once, onceJac);
        EXPECT_EQ(once, value);
        EXPECT_EQ(onceJac, apart);
        // a guess names every parameter of the model
        const Vec xs = linspace(0.5, 5, 30);
        const Parameters g = entry.guess(m.eval(p, xs), xs, "p_", 2);
        for (const std::string &name : m.paramNames())
            EXPECT_TRUE(g.contains(name)) << name;
    }
    // exact data gives back its coefficients, highest power first
    const Vec xs = linspace(-2, 3, 11);
    Vec ys(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i)
        ys[i] = 2 * xs[i] * xs[i] * xs[i] - xs[i] + 0.5;
    const Vec c = polyfit(xs, ys, 3);
    EXPECT_NEAR(c[0], 2, 1e-12);
    EXPECT_NEAR(c[1], 0, 1e-12);
    EXPECT_NEAR(c[2], -1, 1e-12);
    EXPECT_NEAR(c[3], 0.5, 1e-12);
    EXPECT_THROW(libraryModel("Polynomial")->make({}, 8), tvn::ValueError);
    EXPECT_THROW(libraryModel("Polynomial")->guess(ys, xs, {}, 0), tvn::ValueError);
    // the Gaussian's derived parameters follow its fitted width and area
    const Parameters g = libraryModel("Gaussian")->guess(ys, xs, {}, 0);
    EXPECT_EQ(g["fwhm"].expr, "2.3548200*sigma");
    EXPECT_EQ(g["height"].expr, "0.3989423*amplitude/max(1e-15, sigma)");
    EXPECT_DOUBLE_EQ(g.value("fwhm"), 2.3548200 * g.value("sigma"));
    EXPECT_EQ(g["sigma"].min, 0.0);
}

// The step's ramp runs as selects and masks; at its edges, off them, at NaN and infinities, and
// with its width at or below the floor, it gives what the plain clamp and slopes give.
TEST(ModelLibrary, StepAtItsEdges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Model step = libraryModel("Step")->make({}, 0);
    for (const double sigma : {1.5, 0.0, -1.0, 1e-300}) {
        SCOPED_TRACE(sigma);
        const double a = -2.0, c = 1.2, s = std::max(1e-15, sigma);
        const Vec x = {nan, c - s / 2, c + s / 2, c, c - 3 * s, c + 3 * s, -inf, inf, -0.0};
        const Parameters p = step.makeParams(Vec{a, c, sigma});
        const Vec value = step.eval(p, x);
        Vec jac(3 * x.size());
        step.derivative(p, x, jac);
        const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
        for (std::size_t i = 0; i < x.size(); ++i) {
            SCOPED_TRACE(x[i]);
            const double u = x[i] - c, r = u / s + 0.5;
            const double clamped = std::isnan(r) ? r : std::min(1.0, std::max(0.0, r));
            const bool ramp = r > 0 && r < 1;
            EXPECT_EQ(bits(value[i]), bits(a * clamped));
            EXPECT_EQ(bits(jac[i]), bits(clamped));
            EXPECT_EQ(bits(jac[i + x.size()]), bits(ramp ? -a / s : 0.0));
            EXPECT_EQ(bits(jac[i + 2 * x.size()]), bits(ramp && sigma > 1e-15 ? -a * u / (s * s) : 0.0));
        }
    }
}

// Data in x order is guessed from without an index list: the same start values as the same points
// given in reverse (sorted through one), with tied extremes, signed zeros and a NaN among them.
TEST(ModelLibrary, PeakGuessesInAndOutOfOrderAgree)
{
    const double nan = std::nan("");
    const std::vector<Vec> ys = {{0.0, 1.0, 3.0, 2.0, 3.0, 0.5, -1.0, 0.2, -1.0},
                                 {-0.0, 0.0, -0.0, 0.0, 0.0, -0.0, 0.0, -0.0, 0.0},
                                 {0.0, -0.0, 2.0, nan, 5.0, 1.0, -0.0, 0.0, -2.0, 5.0, -2.0},
                                 {1.0, 4.0, 4.0, 4.0, 0.0}};
    for (const char *name : {"Gaussian", "Lorentzian", "PseudoVoigt"})
        for (const Vec &y : ys) {
            SCOPED_TRACE(std::string(name) + " of " + std::to_string(y.size()) + " points");
            Vec x(y.size());
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] = 0.5 * double(i) - 1.0;
            const Vec rx(x.rbegin(), x.rend()), ry(y.rbegin(), y.rend());
            const LibraryModel &entry = *libraryModel(name);
            const Parameters inOrder = entry.guess(y, x, {}, 0), reversed = entry.guess(ry, rx, {}, 0);
            ASSERT_EQ(inOrder.size(), reversed.size());
            for (std::size_t k = 0; k < inOrder.size(); ++k)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(inOrder.at(k).value),
                          std::bit_cast<std::uint64_t>(reversed.at(k).value))
                    << inOrder.at(k).name;
        }
}

// Long weighted fits with a bounded width make the Jacobian in the residual pass, from one call
// per block for value and derivative: the fit equals, to the bit, the fit of the same model whose
// value and derivative are two calls.
TEST(ModelLibrary, LongFitsWithValueAndDerivativeAtOnceEqualTheTwoApart)
{
    using tvn::fit::testing::linspace;
    for (const char *name : {"Gaussian", "PseudoVoigt"}) {
        SCOPED_TRACE(name);
        const LibraryModel &entry = *libraryModel(name);
        const Model once = entry.make({}, 0);
        ASSERT_TRUE(once.hasBoth());
        const auto at = [once](std::span<const double> p) {
            return once.bind(once.makeParams(std::vector<double>(p.begin(), p.end())));
        };
        const Model apart(
            "apart", once.paramNames(),
            [at](std::span<const double> x, std::span<const double> p, std::span<double> out) { at(p).eval(x, out); },
            [at](std::span<const double> x, std::span<const double> p, std::span<double> jac) {
                at(p).derivative(x, jac);
            });
        ASSERT_FALSE(apart.hasBoth());
        const Vec x = linspace(-5, 5, 30001), u = tvn::fit::testing::noise(x.size(), 7);
        Vec y = once.eval(
            once.makeParams(entry.name == std::string("Gaussian") ? Vec{3.0, 0.4, 0.7} : Vec{3.0, 0.4, 0.7, 0.3}), x);
        Vec w(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            y[i] += 0.05 * u[i];
            w[i] = 1.0 / (1.0 + 0.5 * double(i % 3));
        }
        const Parameters start = entry.guess(y, x, {}, 0);
        ASSERT_TRUE(start["sigma"].min == 0.0);
        const ModelResult a = fitModel(once, y, start, x, w), b = fitModel(apart, y, start, x, w);
        ASSERT_TRUE(a.success);
        EXPECT_EQ(a.nfev, b.nfev);
        EXPECT_EQ(a.chisqr, b.chisqr);
        for (const std::string &p : once.paramNames()) {
            EXPECT_EQ(a.params.value(p), b.params.value(p)) << p;
            EXPECT_EQ(*a.params[p].stderror, *b.params[p].stderror) << p;
        }
    }
}
