// Formulas in fits: typed models of x, derived parameters (also the catalogue's), and the table of
// models the fitting window offers.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "base/errors.h"
#include "expr/expression.h"
#include "fit/catalog.h"
#include "fit/fitmodels.h"
#include "fit/fitreport.h"
#include "fit/formula.h"
#include "testmodels.h"

using namespace tvn::fit;

TEST(FitFormula, TypedModelEvaluatesAndRefusesBadTexts)
{
    const Model m = expressionModel("  a*exp(-x/t) + c*max(1e-15, pi) ");
    EXPECT_EQ(m.paramNames(), (std::vector<std::string>{"a", "t", "c"}));
    EXPECT_EQ(modelRepr(m.name()), "Model(_eval)");
    const Vec x = {0.0, 1.0, 2.5};
    const Vec y = m.eval(m.makeParams(Vec{2.0, 1.5, 0.5}), x);
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_DOUBLE_EQ(y[i], 2.0 * std::exp(-x[i] / 1.5) + 0.5 * M_PI);
    // long data runs in blocks on the executor; every block binds the same parameters
    const Vec xs = tvn::fit::testing::linspace(0, 10, 300000);
    Parameters slope;
    slope.add("b", 2.0);
    const Vec ys = expressionModel("b*x + (x > 5)").eval(slope, xs);
    EXPECT_DOUBLE_EQ(ys.front(), 0.0);
    EXPECT_DOUBLE_EQ(ys.back(), 21.0);

    struct Bad {
        std::string text, message;
    };
    const Bad bad[] = {
        {"a*b", "No independent variable found in\n a*b"},
        {"x > a", "the formula gives truth values, not numbers: x > a"},
        {"gamma(x)", "unknown function 'gamma' at position 1"},
        {"x +", "unexpected end of expression at position 4"},
        {"y = a*x", "a formula cannot assign to 'y'"},
        {"a*x + exp", "'exp' is a function, not a parameter: a*x + exp"},
        {"var*x + NAN", "'var' is a reserved name, not a parameter: var*x + NAN"},
        {std::string(1001, 'x'), "the formula is longer than 1000 characters"},
        {std::string(101, '(') + "x" + std::string(101, ')'), "the formula nests brackets deeper than 100"},
    };
    for (const Bad &b : bad) {
        try {
            expressionModel(b.text);
            ADD_FAILURE() << b.text << " was accepted";
        } catch (const tvn::ValueError &e) {
            EXPECT_EQ(std::string(e.what()), b.message) << b.text;
        }
    }
    std::string wide = "x";
    for (int k = 0; k < 65; ++k)
        wide += "+p" + std::to_string(k);
    EXPECT_THROW(expressionModel(wide), tvn::ValueError);
}

// A bounded typed decay from (1, 1): the reference fit's values, errors and evaluation count.
TEST(FitFormula, BoundedTypedFitMatchesTheReference)
{
    const Model m = expressionModel("a*exp(-b*x)");
    const Vec x = tvn::fit::testing::linspace(0, 4, 25);
    Vec y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = 3 * std::exp(-0.7 * x[i]) + 0.02 * std::cos(5 * x[i]);
    Parameters p;
    p.add("a", 1.0);
    p.add("b", 1.0, true, 0.1, 5.0);
    FitOptions differences;
    differences.useDerivative = false;
    const ModelResult r = fitModel(m, y, p, x, {}, differences);
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.nfev, 20);
    EXPECT_NEAR(r.params.value("a"), 3.00548464, 1e-8);
    EXPECT_NEAR(*r.params["a"].stderror, 0.00918073, 1e-8);
    EXPECT_NEAR(r.params.value("b"), 0.70127294, 1e-8);
    EXPECT_NEAR(*r.params["b"].stderror, 0.00333125, 1e-8);
}

// Typed formulas carry their derivatives: the analytic fit reaches the difference fit's values,
// errors and statistics in fewer evaluations, and where the derivative is not finite (x**b at
// x = 0) while the formula is, the fit still converges as with differences. A formula the program
// does not compile (a comparison) keeps differences.
TEST(FitFormula, TypedFitsUseForwardDerivatives)
{
    struct Case {
        const char *text;
        double from;
        Vec start;
        bool analytic;
    };
    const Case cases[] = {
        {"y0 + a*exp(-x/t)", 0.0, {1.0, 2.0, 1.0}, true},
        {"a*x**b + c", 0.0, {1.0, 1.0, 0.0}, true},
        {"a*sin(b*x) + max(c, 0.1*x)", 0.1, {1.2, 0.9, 0.2}, true},
        {"a*exp(-x/t) + (x > 1)*c", 0.0, {2.0, 1.0, 0.5}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Model m = expressionModel(c.text);
        EXPECT_TRUE(m.hasDerivative() == c.analytic);
        EXPECT_TRUE(m.hasBoth() == c.analytic);
        const Vec x = tvn::fit::testing::linspace(c.from, 4, 60);
        const Parameters truth = m.makeParams(c.start);
        Parameters moved = truth;
        for (Parameter &q : moved)
            q.value = q.value * 1.1 + 0.05;
        Vec y = m.eval(truth, x);
        const Vec u = tvn::fit::testing::noise(x.size(), 3);
        for (std::size_t i = 0; i < y.size(); ++i)
            y[i] += 0.01 * u[i];
        FitOptions differences;
        differences.useDerivative = false;
        const ModelResult d = fitModel(m, y, moved, x, {}, differences);
        const ModelResult a = fitModel(m, y, moved, x);
        ASSERT_TRUE(d.success);
        ASSERT_TRUE(a.success);
        if (c.analytic)
            EXPECT_LT(a.nfev, d.nfev);
        else
            EXPECT_EQ(a.nfev, d.nfev);
        // both stop within the solver's tolerances of the same minimum
        EXPECT_NEAR(a.chisqr, d.chisqr, 1e-9 * d.chisqr);
        for (const Parameter &q : d.params) {
            EXPECT_NEAR(a.params.value(q.name), q.value, 1e-2 * *q.stderror) << q.name;
            EXPECT_NEAR(*a.params[q.name].stderror, *q.stderror, 1e-3 * *q.stderror) << q.name;
        }
    }
}

TEST(FitFormula, DerivedParametersFollowTheirFormula)
{
    Parameters p;
    p.add("amplitude", 4.0);
    p.add("sigma", 2.0, true, 0.0);
    addFormulaParameter(p, "height", "0.3989423*amplitude/max(1e-15, sigma)");
    EXPECT_DOUBLE_EQ(p.value("height"), 0.3989423 * 2.0);
    p["sigma"].value = 0.0;
    p.updateConstraints();
    EXPECT_DOUBLE_EQ(p.value("height"), 0.3989423 * 4.0 / 1e-15);
    for (const char *text : {"height*2", "nope*2", "amplitude +", "pi"}) {
        Parameters q = p;
        if (std::string(text) == "pi") {  // a constant is a fine formula
            EXPECT_DOUBLE_EQ(addFormulaParameter(q, "k", text).value, M_PI);
            continue;
        }
        EXPECT_THROW(addFormulaParameter(q, "height", text), tvn::ValueError) << text;
        EXPECT_EQ(q.value("height"), p.value("height"));  // a refused formula changes nothing
    }

    // the catalogue's derived texts read leniently, prefixed with their summand's prefix
    std::vector<std::string> skipped;
    const Parameters g = catalog::modelParameters(*catalog::builtinModel("Gauss"), "comp1_", &skipped);
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(g.names(), (std::vector<std::string>{"comp1_y0", "comp1_xc", "comp1_w", "comp1_A", "comp1_sigma",
                                                   "comp1_FWHM", "comp1_Height"}));
    EXPECT_EQ(g["comp1_sigma"].expr, "comp1_w/2");
    EXPECT_DOUBLE_EQ(g.value("comp1_FWHM"), std::sqrt(2 * std::log(2.0)) * 2);
    EXPECT_DOUBLE_EQ(g.value("comp1_Height"), 1 / (2 * std::sqrt(M_PI / 2)));
    struct Row {
        const char *model;
        std::vector<std::string> skipped;
        const char *derived;
        double value;
    };
    const Row rows[] = {
        {"Boltzman", {"dx"}, "span", 1.0},    // "dx" names an argument
        {"Lorentz", {"Height"}, nullptr, 0},  // unbalanced bracket
        {"Lognormal", {}, "sigma", std::exp(std::log(5.0) + 0.5 * 0.09) * std::sqrt(std::exp(0.09) - 1)},
        {"Lognormal", {}, "mu", std::exp(std::log(5.0) + 0.5 * 0.09)},  // "w^2" is a power
        {"ExpDec1", {}, "thalf", std::log(2.0)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.model);
        std::vector<std::string> skips;
        const Parameters q = catalog::modelParameters(*catalog::builtinModel(r.model), {}, &skips);
        EXPECT_EQ(skips, r.skipped);
        if (r.derived) {
            EXPECT_NEAR(q.value(r.derived), r.value, 1e-14);
        }
    }
}

TEST(FitModels, TableOffersEveryModelReadyToFit)
{
    const auto &models = getallmodel();
    ASSERT_EQ(models.size(), 27u);
    const char *general[] = {"Constant", "Linear",     "Quadratic",   "Polynomial", "Exponential",
                             "Gaussian", "Lorentzian", "PseudoVoigt", "PowerLaw",   "Step"};
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(models[i].name, general[i]);
    for (std::size_t i = 0; i < catalog::builtinModels().size(); ++i)
        EXPECT_EQ(models[10 + i].name, catalog::builtinModels()[i].name);
    EXPECT_EQ(getallmodelstr()[5], (std::pair<std::string, std::string>{"Gaussian", models[5].formula}));
    EXPECT_EQ(fitModelFactory("nope"), nullptr);
    EXPECT_EQ(fitModelFactory("Step")->repr("comp1_"), "Model(step, prefix='comp1_', form='linear')");

    const Vec x = tvn::fit::testing::linspace(0.5, 5, 40);
    Vec y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = 1 + 2 * std::exp(-x[i] / 1.5);
    for (const FitModelFactory &f : models) {
        SCOPED_TRACE(f.name);
        // summands of one model keep apart by their prefixes
        const Model sum = f.make("comp1_", 2) + f.make("comp2_", 2);
        const Parameters p = f.guess(y, x, "comp1_", 2) + f.guess(y, x, "comp2_", 2);
        for (const std::string &name : sum.paramNames())
            EXPECT_TRUE(p.contains(name)) << name;
        EXPECT_EQ(sum.eval(p, x).size(), x.size());
    }
    EXPECT_FALSE(fitModelFactory("ExpGrow1")->guess(y, x, {}, 0)["x0"].vary);
}

namespace {

// The parameters as one row of bound numbers, for the formula evaluated as a tree.
class Bound : public tvn::expr::ColumnSource {
public:
    explicit Bound(const Parameters &p) : m_p(p) {}
    std::optional<tvn::expr::ColumnView> column(const QString &) const override { return std::nullopt; }
    std::size_t rowCount() const override { return 1; }
    std::optional<double> scalar(const QString &name) const override
    {
        const auto i = m_p.indexOf(name.toStdString());
        return i ? std::optional<double>(m_p.at(*i).value) : std::nullopt;
    }

private:
    const Parameters &m_p;
};

}  // namespace

// Derived parameters are computed by their formulas compiled once: the values of the formulas
// evaluated as trees (up to the vector exp's rounding), at the start values and elsewhere, a
// parameter still shadowing a constant of its name.
TEST(FitFormula, CompiledDerivedParametersEqualTheirFormulas)
{
    std::size_t compared = 0;
    for (const catalog::BuiltinModel &entry : catalog::builtinModels()) {
        SCOPED_TRACE(entry.name);
        Parameters p = catalog::modelParameters(entry);
        for (const double scale : {1.0, 1.7, -0.4}) {
            for (Parameter &q : p)
                if (!q.constrained())
                    q.value *= scale;
            p.updateConstraints();
            for (const Parameter &q : p) {
                if (!q.constrained())
                    continue;
                double tree = 0;
                tvn::expr::Expression::parse(QString::fromStdString(q.expr), tvn::expr::Expression::Grammar::Formula)
                    .evaluateInto(Bound(p), tvn::DType::Float64, &tree);
                if (std::isnan(tree))
                    EXPECT_TRUE(std::isnan(q.value)) << q.name;
                else
                    EXPECT_NEAR(q.value, tree, 1e-15 * std::fabs(tree)) << q.name << " = " << q.expr;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 30u);
    Parameters shadow;
    shadow.add("pi", 2.0);
    EXPECT_EQ(addFormulaParameter(shadow, "k", "pi*3").value, 6.0);
}
