// The Levenberg-Marquardt solver: the same steps and stopping points as a general-purpose curve
// fit (SciPy's leastsq as the oracle), and its behaviour on degenerate problems.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "baseline/leastsquares.h"
#include "dsp_oracle.h"

using namespace tvn::baseline;

namespace {

// Problems defined the same way in C++ and in the oracle script below.
struct Problem {
    const char *name;
    Vec start;
    std::size_t m;
    ResidualFn fn;
};

// Data of the fitting problems: a decay and a Gaussian with deterministic noise.
Vec noisy(std::size_t n, double (*f)(double), std::uint64_t seed)
{
    const Vec u = tvn::testing::testSignal(n, seed);
    Vec y(n);
    for (std::size_t i = 0; i < n; ++i)
        y[i] = f(double(i) / double(n)) + 0.01 * u[i];
    return y;
}

double decay(double t)
{
    return 2.0 + 5.0 * std::exp(-3.0 * t);
}

double bell(double t)
{
    return 40.0 * std::exp(-((t - 0.5) * (t - 0.5)) / (2 * 0.08 * 0.08));
}

std::vector<Problem> problems(const Vec &decayData, const Vec &bellData)
{
    const std::size_t nd = decayData.size(), nb = bellData.size();
    const ResidualFn bellFit = [&bellData, nb](CSpan p, std::span<double> r) {
        const double sigma = std::pow(10.0, p[1]);
        for (std::size_t i = 0; i < nb; ++i) {
            const double c = double(i) / double(nb) - 0.5;
            r[i] = p[0] * std::exp(-(c * c) / (2 * sigma * sigma)) - bellData[i];
        }
    };
    return {
        {"rosenbrock",
         {-1.2, 1.0},
         2,
         [](CSpan p, std::span<double> r) {
             r[0] = 10 * (p[1] - p[0] * p[0]);
             r[1] = 1 - p[0];
         }},
        {"decay",
         {1.0, 1.0, 1.0},
         nd,
         [&decayData, nd](CSpan p, std::span<double> r) {
             for (std::size_t i = 0; i < nd; ++i)
                 r[i] = p[0] + p[1] * std::exp(-p[2] * (double(i) / double(nd))) - decayData[i];
         }},
        {"bell", {10.0, -1.5}, nb, bellFit},
        // far too wide a start: steps are refused and the bound shrinks before it converges
        {"bell_wide", {1.0, 0.5}, nb, bellFit},
    };
}

}  // namespace

TEST(BaselineLeastSquares, StopsWhereTheReferenceFitStops)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "scipy");
    const Vec decayData = noisy(60, decay, 11), bellData = noisy(80, bell, 12);
    const QString script = R"(
import json, sys
import numpy as np
from scipy.optimize import leastsq
d = json.load(sys.stdin)
yd, yb = np.array(d['decay']), np.array(d['bell'])
td = np.arange(len(yd)) / len(yd)
cb = np.arange(len(yb)) / len(yb) - 0.5
def bell(p):
    sigma = 10.0 ** p[1]
    return p[0] * np.exp(-(cb * cb) / (2 * sigma * sigma)) - yb
fns = {
    'rosenbrock': (lambda p: np.array([10 * (p[1] - p[0] * p[0]), 1 - p[0]]), [-1.2, 1.0]),
    'decay': (lambda p: p[0] + p[1] * np.exp(-p[2] * td) - yd, [1.0, 1.0, 1.0]),
    'bell': (bell, [10.0, -1.5]),
    'bell_wide': (bell, [1.0, 0.5]),
}
out = {}
for name, (f, p0) in fns.items():
    p, cov, info, msg, ier = leastsq(f, p0, full_output=True)
    out[name] = {'p': list(p), 'nfev': int(info['nfev']), 'ier': int(ier)}
print(json.dumps(out))
)";
    QString error;
    const QJsonObject ref = tvn::testing::runJsonOracle(
        script, {{"decay", tvn::testing::toJson(decayData)}, {"bell", tvn::testing::toJson(bellData)}}, &error);
    ASSERT_FALSE(ref.isEmpty()) << error.toStdString();
    for (const auto &pr : problems(decayData, bellData)) {
        SCOPED_TRACE(pr.name);
        const QJsonObject want = ref.value(pr.name).toObject();
        const LeastSquaresFit fit = levenbergMarquardt(pr.fn, pr.m, pr.start);
        // which of the tolerances is met at the last step can hinge on rounding (a reduction of
        // 1e-14): only convergence itself is compared
        const int ier = want.value("ier").toInt();
        ASSERT_TRUE(ier >= 1 && ier <= 4);
        EXPECT_TRUE(fit.converged()) << "status " << fit.status;
        // the same trial steps: the same number of evaluations
        EXPECT_EQ(fit.evaluations, want.value("nfev").toInt());
        const Vec p = tvn::testing::fromJson(want.value("p"));
        ASSERT_EQ(fit.params.size(), p.size());
        for (std::size_t j = 0; j < p.size(); ++j)
            EXPECT_NEAR(fit.params[j], p[j], 1e-8 * std::max(1.0, std::fabs(p[j]))) << "parameter " << j;
    }
}

TEST(BaselineLeastSquares, DegenerateProblems)
{
    // fewer residuals than parameters: refused, the start is kept
    const ResidualFn one = [](CSpan p, std::span<double> r) { r[0] = p[0] + p[1]; };
    const LeastSquaresFit under = levenbergMarquardt(one, 1, {1.0, 2.0});
    EXPECT_EQ(under.status, 0);
    EXPECT_FALSE(under.converged());
    EXPECT_EQ(under.params, (Vec{1.0, 2.0}));

    // a start that fits exactly: done after the first Jacobian, nothing moves
    const ResidualFn line = [](CSpan p, std::span<double> r) {
        for (std::size_t i = 0; i < r.size(); ++i)
            r[i] = p[0] + p[1] * double(i) - (1.0 + 2.0 * double(i));
    };
    const LeastSquaresFit exact = levenbergMarquardt(line, 5, {1.0, 2.0});
    EXPECT_TRUE(exact.converged());
    EXPECT_EQ(exact.params, (Vec{1.0, 2.0}));
    EXPECT_EQ(exact.evaluations, 3);

    // a parameter the residuals do not see: the other one is still fitted, the blind one stays
    const ResidualFn blind = [](CSpan p, std::span<double> r) {
        for (std::size_t i = 0; i < r.size(); ++i)
            r[i] = p[0] - double(i);
    };
    const LeastSquaresFit partial = levenbergMarquardt(blind, 5, {0.0, 7.0});
    EXPECT_TRUE(partial.converged()) << "status " << partial.status;
    EXPECT_NEAR(partial.params[0], 2.0, 1e-9);
    EXPECT_EQ(partial.params[1], 7.0);

    // no evaluations left: reported, not taken for convergence
    LeastSquaresSettings few;
    few.maxEvaluations = 4;
    const Vec decayData = noisy(60, decay, 11);
    const LeastSquaresFit cut = levenbergMarquardt(problems(decayData, decayData)[1].fn, 60, {1.0, 1.0, 1.0}, few);
    EXPECT_EQ(cut.status, 5);
    EXPECT_FALSE(cut.converged());
}
