// Step-response fits: the model functions (never NaN before a step), the two-state and
// multi-state Levenberg-Marquardt fits against the reference fitting library from the same start
// values, the result rows, the idealised trace and the gradient-descent variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <QJsonArray>

#include "base/errors.h"
#include "dsp_oracle.h"
#include "toolbox/stepfit.h"

using namespace tvn;
using namespace tvn::toolbox;
using tvn::testing::fromJson;
using tvn::testing::runJsonOracle;
using tvn::testing::testSignal;
using tvn::testing::toJson;

namespace {

constexpr double kDt = 1e-5;

// b = 100, a blockade of depth 40 from sample 100 to 250, time constants 2 samples, noise 0.5.
std::vector<double> twoStateEvent(double sign = 1)
{
    const auto noise = testSignal(350, 21);
    std::vector<double> t(350);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = double(i) * kDt;
    auto y = eventfinderFunc(t, 2 * kDt, 2 * kDt, 100.3 * kDt, 250.6 * kDt, 40, 100);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = sign * (y[i] + 0.5 * noise[i]);
    return y;
}

// The same models in the reference script, without NaN before a step.
const char *kModels = R"(
import numpy as np
def rise(t, mu, tau):
    h = np.heaviside(t - mu, 0.5)
    with np.errstate(over='ignore', invalid='ignore'):
        r = np.where(h > 0, 1 - np.exp(np.where(h > 0, (mu - t) / tau, 0.0)), 0.0)
    return h * r
def two(t, tau1, tau2, mu1, mu2, a, b):
    return a * (rise(t, mu2, tau2) - rise(t, mu1, tau1)) + b
def multi(t, tau, mu, a, b, n):
    out = np.full_like(t, b)
    for i in range(n):
        out = out + a[i] * rise(t, mu[i], tau[i])
    return out
)";

}  // namespace

TEST(StepModels, ValuesAndNoNaN)
{
    const std::vector<double> x{-2, 0, 3};
    EXPECT_EQ(heaviside(x), (std::vector<double>{0, 0.5, 1}));
    const std::vector<double> t{0, 1e-3, 1e-3 + 1e-5, 5e-3};
    const std::vector<double> tau{1e-5}, mu{1e-3}, a{-50};
    const auto f = multiStateFunc(t, tau, mu, a, 100, 1);
    EXPECT_EQ(f[0], 100);
    EXPECT_EQ(f[1], 100);
    EXPECT_NEAR(f[2], 100 - 50 * (1 - std::exp(-1.0)), 1e-9);
    EXPECT_NEAR(f[3], 50, 1e-9);
    EXPECT_EQ(multiStateFunc(t, tau, mu, a, 7, 0), std::vector<double>(4, 7));
    const std::vector<double> zeroTau{0};
    EXPECT_EQ(multiStateFunc(t, zeroTau, mu, a, 100, 1)[1], 100) << "0/0 on the step keeps the level";

    // Steps far into the window: exp would overflow before the step; the level stays b.
    const std::vector<double> early{0, 1e-3};
    const auto g = eventfinderFunc(early, 1e-7, 1e-7, 0.5, 0.6, 40, 100);
    EXPECT_EQ(g, (std::vector<double>{100, 100}));
    const std::vector<double> far{0};
    EXPECT_EQ(multiStateFunc(far, tau, std::vector<double>{1.0}, a, 100, 1)[0], 100);
    const std::vector<double> at{0.01, 0.03};
    const auto h = eventfinderFunc(at, 1e-3, 1e-3, 0.01, 0.03, 40, 100);
    EXPECT_EQ(h[0], 100);
    EXPECT_NEAR(h[1], 100 + 40 * (std::exp(-20.0) - 1), 1e-12);

    const std::vector<std::pair<double, std::int64_t>> pairs{{5, 0}, {1, 1}, {0, 2}};
    EXPECT_EQ(eventStartIndex(pairs, 5, 1), 2);
    EXPECT_EQ(eventEndIndex(pairs, 5, 1), 3);
    EXPECT_EQ(eventStartIndex({}, 5, 1), -1);
    const std::vector<std::pair<double, std::int64_t>> onEdge{{2.25, 4}};
    EXPECT_EQ(eventStartIndex(onEdge, 5, 1), -1);
    const std::vector<int> l1{1, 2, 3}, l2{4, 5};
    EXPECT_EQ((threadList<int, int>(l1, l2)), (std::vector<std::pair<int, int>>{{1, 4}, {2, 5}}));
}

TEST(TwoStateFit, MatchesReferenceFit)
{
    TVN_REQUIRE_PYTHON_MODULES("lmfit", "numpy");
    const auto y = twoStateEvent();
    const TwoStateResult r = fit_adept2(y, kDt, 101, 100, 90, 35, 250, 0.5, 0.4, 7);
    const QString code = QString::fromLatin1(kModels) + R"(
import sys, json, lmfit
d = json.load(sys.stdin)
y = np.array(d['y']); dt = 1e-5; n = len(y)
ts = np.arange(n) * dt
p = lmfit.Parameters()
p.add('mu1', 100 * dt); p.add('mu2', (n - 100 - 90) * dt); p.add('a', 35, vary=True); p.add('b', 101)
p.add('tau1', dt); p.add('tau2', dt)
def obj(p, t, data):
    v = p.valuesdict()
    return two(t, v['tau1'], v['tau2'], v['mu1'], v['mu2'], v['a'], v['b']) - data
m = lmfit.Minimizer(obj, p, fcn_args=(ts, y), nan_policy='propagate')
m.prepare_fit()
r = m.leastsq(xtol=1e-7, ftol=1e-7, max_nfev=50000)
v = r.params.valuesdict()
print(json.dumps({k: v[k] for k in ('mu1', 'mu2', 'a', 'b', 'tau1', 'tau2')}))
)";
    QString err;
    const QJsonObject ref = runJsonOracle(code, {{"y", toJson(y)}}, &err);
    ASSERT_FALSE(ref.isEmpty()) << err.toStdString();
    const double b = ref["b"].toDouble(), a = ref["a"].toDouble(), mu1 = ref["mu1"].toDouble(),
                 mu2 = ref["mu2"].toDouble();
    EXPECT_NEAR(r.rs.Baseline, b, 1e-6 * b);
    EXPECT_NEAR(r.rs.Current, b - a, 1e-6 * b);
    EXPECT_NEAR(r.rs.InitialTime, mu1 * 1000 + 250, 1e-6 * mu1 * 1000);
    EXPECT_NEAR(r.rs.Time, (mu2 - mu1) * 1000, 1e-6 * (mu2 - mu1) * 1000);
    EXPECT_NEAR(r.rs.tau1, ref["tau1"].toDouble() * 1000, 1e-5 * ref["tau1"].toDouble() * 1000);
    EXPECT_NEAR(r.rs.tau2, ref["tau2"].toDouble() * 1000, 1e-5 * ref["tau2"].toDouble() * 1000);
    EXPECT_TRUE(r.converged);

    // The row's identities and its fixed entries.
    EXPECT_DOUBLE_EQ(r.rs.I_I0, r.rs.Current / r.rs.Baseline);
    EXPECT_DOUBLE_EQ(r.rs.DeltaI, r.rs.Baseline - r.rs.Current);
    EXPECT_DOUBLE_EQ(r.rs.DeltaI_I0, r.rs.DeltaI / r.rs.Baseline);
    EXPECT_EQ(r.rs.Baseline_std, 0.4);
    EXPECT_EQ(r.rs.stdev, 0.5);
    EXPECT_EQ(r.rs.signalLabel, 7);
    EXPECT_EQ((std::vector<double>{r.rs.stageCount, r.rs.stageindex, r.rs.marker, r.rs.timediff}),
              (std::vector<double>{1, -1, 0, 0}));
    // The idealised trace: open level to sample 100, blocked from 101 to 250.
    EXPECT_EQ(r.s3[100], r.rs.Baseline);
    EXPECT_EQ(r.s3[101], r.rs.Current);
    EXPECT_EQ(r.s3[250], r.rs.Current);
    EXPECT_EQ(r.s3[251], r.rs.Baseline);
    EXPECT_NEAR(r.rs.Charge, 40 * 150 * kDt, 0.05 * 40 * 150 * kDt) << "charge";

    // A trace below zero (a baseline-subtracted one, say) is fitted in its own units: from
    // mirrored start values, the mirrored levels, depth and curve, and the same times.
    const auto neg = twoStateEvent(-1);
    const TwoStateResult m = fit_adept2(neg, kDt, -101, 100, 90, -35, 250, 0, 0, 0);
    for (auto field : {&ResultRow::Baseline, &ResultRow::Current, &ResultRow::DeltaI})
        EXPECT_NEAR(m.rs.*field, -(r.rs.*field), 1e-9 * r.rs.Baseline) << resultColumnName(field).toStdString();
    EXPECT_NEAR(m.rs.Time, r.rs.Time, 1e-9 * r.rs.Time);
    EXPECT_NEAR(m.s2[10], -r.s2[10], 1e-9 * r.rs.Baseline);
    EXPECT_NEAR(m.s3[150], -r.s3[150], 1e-9 * r.rs.Baseline);
}

TEST(TwoStateFit, BoundsAreClampedAndFailuresCounted)
{
    // A fitted end outside the stretch: the idealised trace is clamped, never wrapped.
    std::vector<double> flat(50, 100.0);
    const TwoStateResult r = fit_adept2(flat, kDt, 100, 40, -100, 0, 0, 0, 0, 0);
    EXPECT_EQ(r.s3.size(), 50u);
    for (double v : r.s3)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(TwoStateFit, FewerSamplesThanParametersIsRefused)
{
    // Five samples cannot determine six quantities: no row of start values may pass as a fit.
    const std::vector<double> few{1, 2, 3, 2, 1};
    EXPECT_THROW(fit_adept2(few, kDt, 2, 1, 1, 1, 0, 0, 0, 0), TypeError);
    const std::vector<double> six{1, 2, 3, 3, 2, 1};
    EXPECT_NO_THROW(fit_adept2(six, kDt, 2, 1, 1, 1, 0, 0, 0, 0));
}

TEST(MultiStateFit, MatchesReferenceFit)
{
    TVN_REQUIRE_PYTHON_MODULES("lmfit", "numpy");
    // b = 100, steps -30 at 100, -20 at 200, +50 at 300 samples.
    const auto noise = testSignal(400, 8);
    std::vector<double> t(400);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = double(i) * kDt;
    const std::vector<double> tau{2 * kDt, 3 * kDt, 2 * kDt}, mu{100.2 * kDt, 200.5 * kDt, 300.1 * kDt},
        amp{-30, -20, 50};
    auto y = multiStateFunc(t, tau, mu, amp, 100, 3);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] += 0.3 * noise[i];
    Adept fit(y, kDt, 99, {-25, -25, 45}, {98 * kDt, 203 * kDt, 297 * kDt}, 1000);
    const MultiStateResult r = fit.runfit();
    ASSERT_TRUE(r.ok);
    const QString code = QString::fromLatin1(kModels) + R"(
import sys, json, lmfit
d = json.load(sys.stdin)
y = np.array(d['y']); dt = 1e-5; ts = np.arange(len(y)) * dt
p = lmfit.Parameters(); p.add('b', 99)
for i, (a, mu) in enumerate(zip([-25, -25, 45], [98 * dt, 203 * dt, 297 * dt])):
    p.add('s%d_a' % i, a); p.add('s%d_mu' % i, mu); p.add('s%d_tau' % i, dt)
def obj(p, t, data):
    v = p.valuesdict()
    return multi(t, [v['s%d_tau' % i] for i in range(3)], [v['s%d_mu' % i] for i in range(3)],
                 [v['s%d_a' % i] for i in range(3)], v['b'], 3) - data
m = lmfit.Minimizer(obj, p, fcn_args=(ts, y), nan_policy='propagate')
r = m.leastsq(xtol=1e-7, ftol=1e-7, max_nfev=50000)
print(json.dumps(r.params.valuesdict()))
)";
    QString err;
    const QJsonObject ref = runJsonOracle(code, {{"y", toJson(y)}}, &err);
    ASSERT_FALSE(ref.isEmpty()) << err.toStdString();
    const double b = ref["b"].toDouble();
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_NEAR(r.rows[0].Baseline, b, 1e-6 * b);
    const double level0 = b + ref["s0_a"].toDouble(), level1 = level0 + ref["s1_a"].toDouble();
    EXPECT_NEAR(r.rows[1].Current, level0, 1e-6 * b);
    EXPECT_NEAR(r.rows[2].Current, level1, 1e-6 * b);
    EXPECT_NEAR(r.rows[1].InitialTime, ref["s0_mu"].toDouble() * 1000 + 1000, 1e-6);
    EXPECT_NEAR(r.rows[2].Time, (ref["s2_mu"].toDouble() - ref["s1_mu"].toDouble()) * 1000, 1e-6 * 100 * kDt * 1000);
    EXPECT_EQ(r.rows[0].stageindex, -1);
    EXPECT_EQ(r.rows[2].stageindex, 1);
    EXPECT_EQ(r.rows[1].stageCount, 2) << "three steps: two blocked levels";
    EXPECT_EQ(r.fitted.size(), y.size());
    EXPECT_EQ(r.data, y);

    Adept one(y, kDt, 99, {-25}, {98 * kDt}, 0);
    EXPECT_FALSE(one.runfit().ok) << "one step gives no level";
    const MultiStateResult bounded = fit.fit_adept();
    ASSERT_TRUE(bounded.ok);
    EXPECT_EQ(bounded.rows.size(), 3u);
    for (const ResultRow &row : bounded.rows)
        for (const ResultColumnSpec &c : resultRowColumns())
            EXPECT_TRUE(std::isfinite(row.*c.field)) << c.name;
}

TEST(GradientFit, FollowsTheStepRuleWithoutNaN)
{
    const auto y = twoStateEvent();
    const TwoStateResult g = gradientFitAdept2(y, kDt, 101, 100, 90, 35, 250, 0.5, 0.4, 7);
    for (const ResultColumnSpec &c : resultRowColumns())
        EXPECT_TRUE(std::isfinite(g.rs.*c.field)) << "samples far before a step give no NaN gradient";
    for (double v : g.s2)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(g.rs.signalLabel, 7);

    // Samples that equal the model at the start values: the loss is below the stop threshold
    // at once, after one step that moves next to nothing (float rounding is all it sees).
    std::vector<double> t(300);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = double(i) * kDt;
    const auto exact = eventfinderFunc(t, kDt, kDt, 100 * kDt, 200 * kDt, 30, 100);
    std::vector<double> rounded(exact.size());
    for (size_t i = 0; i < exact.size(); ++i)
        rounded[i] = double(float(exact[i]));
    const TwoStateResult e = gradientFitAdept2(rounded, kDt, 100, 100, 0, 30, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(float(e.rs.Baseline), 100.f);
    EXPECT_FLOAT_EQ(float(e.rs.Current), 70.f);
    EXPECT_NEAR(e.rs.Time, 100 * kDt * 1000, 1e-3);
    EXPECT_NEAR(e.s2[150], exact[150], 1e-3);
}

// The fit's sums over stretches of rows (exponentials carried from row to row, rows taken several
// at a time) against the same sums of the Jacobian taken row by row with an exponential each:
// stretches of every length from one row to many blocks, steps starting exactly on a sample
// (where the step takes half), each step in transit alone or both, a step done before the other
// starts, one still in transit at the window's end and one that grows.
TEST(TwoStateFit, SumsOverStretchesAreThoseOfTheRows)
{
    struct Case {
        const char *what;
        size_t m;
        double mu1, mu2, tau1, tau2;  // in samples
    };
    const Case cases[] = {
        {"first step on a sample, slow, overlapping the second", 1001, 61, 400.4, 9.3, 3.1},
        {"second step on a sample inside the first's transit", 777, 20.25, 150, 30, 2.2},
        {"second step done before the first starts", 503, 300.7, 50, 4.4, 0.7},
        {"transits of a row or two", 37, 7.5, 20, 0.05, 0.02},
        {"still in transit at the end", 203, 10.5, 120.2, 30, 45},
        {"a growing second step", 300, 40.1, 100.6, 5.5, -50},
        {"stretches of every length around the lanes", 131, 3.3, 3.3 + 38 * 0.1 + 1, 0.1, 0.13},
    };
    const auto noise = testSignal(1001, 9);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> y(c.m);
        for (size_t k = 0; k < c.m; ++k)
            y[k] = 100 - (k > c.m / 4 && k < c.m / 2 ? 30 : 0) + noise[k];
        for (const double sign : {1.0, -1.0}) {
            const double v[6] = {c.mu1 * kDt, c.mu2 * kDt, 37, 99 * sign, c.tau1 * kDt, c.tau2 * kDt};
            double G[36], g[6];
            const double ss = detail::twoStateSums(y, sign, kDt, v, G, g);
            std::vector<double> J(c.m * 6), f(c.m);
            detail::twoStateJacobianRows(y, sign, kDt, v, J.data(), f.data());
            long double refG[6][6] = {}, refg[6] = {}, refss = 0;
            for (size_t k = 0; k < c.m; ++k) {
                refss += (long double)f[k] * f[k];
                for (size_t i = 0; i < 6; ++i) {
                    refg[i] += (long double)J[i * c.m + k] * f[k];
                    for (size_t l = 0; l < 6; ++l)
                        refG[i][l] += (long double)J[i * c.m + k] * J[l * c.m + k];
                }
            }
            EXPECT_NEAR(ss, double(refss), 1e-12 * double(refss));
            for (size_t i = 0; i < 6; ++i) {
                SCOPED_TRACE(i);
                const double scale = std::sqrt(double(refG[i][i]));
                EXPECT_NEAR(g[i], double(refg[i]), 1e-12 * scale * std::sqrt(double(refss)));
                for (size_t l = 0; l < 6; ++l)
                    EXPECT_NEAR(G[i * 6 + l], double(refG[i][l]), 1e-12 * scale * std::sqrt(double(refG[l][l])));
            }
        }
    }
}

TEST(TwoStateFit, SharpStepsMatchReferenceLevels)
{
    TVN_REQUIRE_PYTHON_MODULES("lmfit", "numpy");
    // Steps from one sample to the next drive both time constants far below the sample interval:
    // the derivatives by mu and by tau of a step are then non-zero on one sample only, which
    // leaves the Jacobian without full rank for much of the fit.
    for (const size_t n : {100u, 1000u}) {
        SCOPED_TRACE(n);
        const auto noise = testSignal(n, 5 + n);
        std::vector<double> y(n);
        for (size_t i = 0; i < n; ++i)
            y[i] = 100 + 0.5 * noise[i] - (i > n / 3 && i <= 2 * n / 3 ? 40 : 0);
        const auto estart = std::int64_t(n / 3), eend = std::int64_t(n - n / 3 - 2 * n / 3);
        const TwoStateResult r = fit_adept2(y, kDt, 101, estart, eend, 35, 0, 0, 0, 0);
        const QString code = QString::fromLatin1(kModels) + R"(
import sys, json, lmfit
d = json.load(sys.stdin)
y = np.array(d['y']); dt = 1e-5; n = len(y)
ts = np.arange(n) * dt
p = lmfit.Parameters()
p.add('mu1', (n // 3) * dt); p.add('mu2', (n - (n // 3) - d['eend']) * dt); p.add('a', 35); p.add('b', 101)
p.add('tau1', dt); p.add('tau2', dt)
def obj(p, t, data):
    v = p.valuesdict()
    return two(t, v['tau1'], v['tau2'], v['mu1'], v['mu2'], v['a'], v['b']) - data
r = lmfit.Minimizer(obj, p, fcn_args=(ts, y), nan_policy='propagate').leastsq(xtol=1e-7, ftol=1e-7, max_nfev=50000)
print(json.dumps(dict(r.params.valuesdict(), success=bool(r.success), chisqr=r.chisqr)))
)";
        QString err;
        const QJsonObject ref = runJsonOracle(code, {{"y", toJson(y)}, {"eend", double(eend)}}, &err);
        ASSERT_FALSE(ref.isEmpty()) << err.toStdString();
        ASSERT_TRUE(ref["success"].toBool());
        EXPECT_TRUE(r.converged);
        // Along the step times the sum of squares moves in jumps of one sample, so the two fits
        // may settle in neighbouring minima: nearly as good a fit, with nearly the same levels.
        double chisqr = 0;
        for (size_t i = 0; i < n; ++i)
            chisqr += (r.s2[i] - y[i]) * (r.s2[i] - y[i]);
        EXPECT_LE(chisqr, ref["chisqr"].toDouble() * 1.01);
        const double b = ref["b"].toDouble(), a = ref["a"].toDouble();
        EXPECT_NEAR(r.rs.Baseline, b, 1e-4 * b);
        EXPECT_NEAR(r.rs.Current, b - a, 1e-4 * b);
        // Within a sample the step time is free once the step is sharp.
        EXPECT_NEAR(r.rs.InitialTime, ref["mu1"].toDouble() * 1000, kDt * 1000);
        EXPECT_NEAR(r.rs.Time, (ref["mu2"].toDouble() - ref["mu1"].toDouble()) * 1000, 2 * kDt * 1000);
        EXPECT_LT(r.rs.tau1, kDt * 1000);
        EXPECT_LT(r.rs.tau2, kDt * 1000);
    }
}

// A level measured over no samples (an event that starts inside the previous one's window) makes
// every residual not a number: no step can be taken, so the start values are the result, and
// they are reported after one evaluation instead of the whole allowance.
TEST(TwoStateFit, NotANumberAtTheStartEndsAtOnce)
{
    const auto y = twoStateEvent();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::int64_t evals = stepFitEvaluations(), fits = stepFitCount(), open = unconvergedFits();
    const TwoStateResult r = fit_adept2(y, kDt, nan, -20, 90, nan, 250, 0.5, 0.4, 7);
    EXPECT_EQ(stepFitEvaluations() - evals, 1);
    EXPECT_EQ(stepFitCount() - fits, 1);
    EXPECT_EQ(unconvergedFits() - open, 1);
    EXPECT_FALSE(r.converged);
    EXPECT_TRUE(std::isnan(r.rs.Baseline));
    EXPECT_DOUBLE_EQ(r.rs.InitialTime, -20 * kDt * 1000 + 250) << "the start value of mu1";
    EXPECT_NEAR(r.rs.Time, double(std::int64_t(y.size()) - 50) * kDt * 1000, 1e-9) << "mu2 - mu1 at the start";
}

// Such a fit's row needs no sample, so the detectors give it from the window's length alone (the
// samples of such a window often reach far back over earlier events): the same row as the fit on
// the samples, with the charge missing over a blocked stretch and zero without one.
TEST(TwoStateFit, NotANumberAtTheStartNeedsNoSample)
{
    const auto y = twoStateEvent();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        std::int64_t estart, eend;
        bool chargeMissing;
    };
    const Case cases[] = {{"blocked stretch inside the window", 100, 90, true},
                          {"start before the window", -20, 90, true},
                          {"end before the start", 300, 200, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(adept2CannotStart(y.size(), nan));
        const TwoStateResult read = fit_adept2(y, kDt, nan, c.estart, c.eend, 35, 250, 0.5, 0.4, 7);
        const std::int64_t open = unconvergedFits();
        const TwoStateResult alone = unstartedAdept2(y.size(), kDt, nan, c.estart, c.eend, 35, 250, 0.5, 0.4, 7);
        EXPECT_EQ(unconvergedFits() - open, 1) << "counted as a fit that did not converge";
        EXPECT_FALSE(alone.converged);
        EXPECT_TRUE(alone.s2.empty() && alone.s3.empty()) << "no curve or levels over earlier fits";
        for (const ResultColumnSpec &k : resultRowColumns()) {
            const double a = alone.rs.*k.field, r = read.rs.*k.field;
            EXPECT_TRUE(a == r || (std::isnan(a) && std::isnan(r))) << k.name;
        }
        EXPECT_EQ(std::isnan(alone.rs.Charge), c.chargeMissing);
        if (!c.chargeMissing) {
            EXPECT_EQ(alone.rs.Charge, 0.0);
        }
    }
    // A level that is there, or a window too short for the six values, is fitted as ever.
    EXPECT_FALSE(adept2CannotStart(y.size(), 101));
    EXPECT_FALSE(adept2CannotStart(5, nan));
}

// Slow edges on long windows, where the edges are in transit over thousands of rows: the fit
// still lands on the reference's values.
TEST(TwoStateFit, SlowEdgesMatchReferenceFit)
{
    TVN_REQUIRE_PYTHON_MODULES("lmfit", "numpy");
    struct Case {
        double tauSamples;
        size_t n;
    };
    for (const Case c : {Case{60, 4000}, Case{400, 6000}}) {
        SCOPED_TRACE(c.tauSamples);
        const auto noise = testSignal(c.n, 5);
        std::vector<double> t(c.n);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = double(i) * kDt;
        const double mu2 = double(c.n) * 0.75;
        auto y = eventfinderFunc(t, c.tauSamples * kDt, c.tauSamples * kDt, 500.3 * kDt, mu2 * kDt, 40, 100);
        for (size_t i = 0; i < y.size(); ++i)
            y[i] += 0.5 * noise[i];
        const std::int64_t eend = std::int64_t(c.n) - std::int64_t(mu2) - 500;
        const TwoStateResult r = fit_adept2(y, kDt, 101, 500, eend, 35, 0, 0, 0, 0);
        const QString code = QString::fromLatin1(kModels) + QStringLiteral(R"(
import sys, json, lmfit
d = json.load(sys.stdin)
y = np.array(d['y']); dt = 1e-5; n = len(y)
ts = np.arange(n) * dt
p = lmfit.Parameters()
p.add('mu1', 500 * dt); p.add('mu2', (n - 500 - %1) * dt); p.add('a', 35); p.add('b', 101)
p.add('tau1', dt); p.add('tau2', dt)
def obj(p, t, data):
    v = p.valuesdict()
    return two(t, v['tau1'], v['tau2'], v['mu1'], v['mu2'], v['a'], v['b']) - data
m = lmfit.Minimizer(obj, p, fcn_args=(ts, y), nan_policy='propagate')
m.prepare_fit()
r = m.leastsq(xtol=1e-7, ftol=1e-7, max_nfev=50000)
print(json.dumps(dict(r.params.valuesdict(), success=bool(r.success))))
)")
                                                                .arg(eend);
        QString err;
        const QJsonObject ref = runJsonOracle(code, {{"y", toJson(y)}}, &err);
        ASSERT_FALSE(ref.isEmpty()) << err.toStdString();
        EXPECT_EQ(r.converged, ref["success"].toBool());
        const double b = ref["b"].toDouble(), a = ref["a"].toDouble();
        const double dwell = ref["mu2"].toDouble() - ref["mu1"].toDouble(), tau1 = ref["tau1"].toDouble();
        EXPECT_NEAR(r.rs.Baseline, b, 1e-6 * b);
        // the level the curve reaches at the end of the dwell
        EXPECT_NEAR(r.rs.Current, b - a * -std::expm1(-dwell / tau1), 1e-6 * b);
        EXPECT_NEAR(r.rs.InitialTime, ref["mu1"].toDouble() * 1000, 1e-5);
        EXPECT_NEAR(r.rs.Time, (ref["mu2"].toDouble() - ref["mu1"].toDouble()) * 1000, 1e-5);
        EXPECT_NEAR(r.rs.tau1, ref["tau1"].toDouble() * 1000, 1e-5 * ref["tau1"].toDouble() * 1000);
        EXPECT_NEAR(r.rs.tau2, ref["tau2"].toDouble() * 1000, 1e-5 * ref["tau2"].toDouble() * 1000);
    }
}

namespace {

// A window that no three-step response describes: a two-state event on a sloping level under
// white and slow noise (seeded, the same samples everywhere), fitted from a guess of three steps.
// The fit creeps along a valley, gaining a little in every window of evaluations.
struct CreepingWindow {
    std::vector<double> y;
    double dt = 2e-6, depth = 0, m1 = 0, m2 = 0;
};

CreepingWindow creepingWindow()
{
    std::uint64_t st = 0x9e3779b97f4a7c15ULL * 840;
    const auto u = [&] {
        st = st * 6364136223846793005ULL + 1442695040888963407ULL;
        return (double(st >> 11) + 0.5) / double(1ULL << 53);
    };
    const auto g = [&] { return std::sqrt(-2 * std::log(u())) * std::cos(6.283185307179586 * u()); };
    CreepingWindow w;
    const size_t n = 200 + size_t(u() * 400);
    std::vector<double> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = double(i) * w.dt;
    const double slope = (u() - 0.5) * 20 / double(n);
    const double tau = (0.5 + u() * 200) * w.dt, tau2 = tau * (0.5 + u() * 3);
    w.m1 = 100 * w.dt;
    w.m2 = (100 + u() * double(n - 200)) * w.dt;
    w.depth = 5 + u() * 30;
    const double noise = 0.2 + u() * 2;
    w.y = eventfinderFunc(t, tau, tau2, w.m1, w.m2, w.depth, 95);
    double pink = 0;
    for (size_t i = 0; i < n; ++i) {
        pink = 0.98 * pink + 0.2 * g();
        w.y[i] += slope * double(i) + noise * g() + pink;
    }
    return w;
}

}  // namespace

// A fit that keeps gaining a little in every window of evaluations ends once it has stopped
// improving, not converged, with an event row to review. Let run, this one took 27,143
// evaluations to a sum of squares of 752.7 and reported itself converged, with its last step
// 3 ms long in a window of 1 ms and a last level 20 pA below the window's samples: it is fitted
// again within the window, ends on a bound there and is counted once.
TEST(MultiStateFit, CreepingFitEndsNotConverged)
{
    const CreepingWindow w = creepingWindow();
    const std::int64_t evals = stepFitEvaluations(), open = unconvergedFits();
    const double mid = (w.m1 + w.m2) / 2;
    const MultiStateResult r =
        Adept(w.y, w.dt, 95, {-w.depth * 0.5, -w.depth * 0.5, w.depth}, {w.m1, mid, w.m2}, 0).runfit();
    const std::int64_t spent = stepFitEvaluations() - evals;
    EXPECT_GT(spent, 2000) << "it improves for a while";
    EXPECT_LT(spent, 6000);
    EXPECT_FALSE(r.converged);
    EXPECT_EQ(unconvergedFits() - open, 1);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.fitted.size(), w.y.size());
    const auto [lo, hi] = std::minmax_element(w.y.begin(), w.y.end());
    const double span = double(w.y.size()) * w.dt * 1000;
    for (const ResultRow &row : r.rows) {
        EXPECT_TRUE(row.Baseline >= *lo && row.Baseline <= *hi) << row.Baseline;
        EXPECT_TRUE(row.Current >= *lo && row.Current <= *hi) << row.Current;
        EXPECT_TRUE(row.tau1 >= w.dt * 1000 && row.tau1 <= span) << row.tau1;
        EXPECT_TRUE(row.tau2 >= w.dt * 1000 && row.tau2 <= span) << row.tau2;
    }
}

namespace {

// Windows on which the two-state fit creeps: short events with slow edges under noise on a
// drifting level, whose start of the step's end lies before its start (a measurement window much
// longer than the event). Seeded, so every run sees the same windows.
struct CreepWindow {
    std::vector<double> y;
    std::int64_t estart = 100, eend = 0;
    double deltaI = 0;
};
std::vector<CreepWindow> creepWindows(std::size_t count)
{
    std::mt19937_64 rng(94);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> noise(0, 1.5);
    std::vector<CreepWindow> out;
    for (std::size_t k = 0; k < count; ++k) {
        CreepWindow w;
        const std::size_t dwell = 8 + std::size_t(u(rng) * 40), tail = 60 + std::size_t(u(rng) * 200);
        const std::size_t n = 100 + dwell + tail;
        const double depth = 20 + 30 * u(rng), tau = 1 + 8 * u(rng), slope = (u(rng) - 0.5) * 0.05;
        w.y.resize(n);
        double level = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double target = i >= 100 && i < 100 + dwell ? depth : 0.0;
            level += (target - level) * (1 - std::exp(-1 / tau));
            w.y[i] = 100 + slope * double(i) - level + noise(rng);
        }
        w.eend = std::int64_t(n) - 100 - std::int64_t(10 + u(rng) * 80);  // the end's start before 100
        w.deltaI = depth * (0.5 + u(rng));
        out.push_back(std::move(w));
    }
    return out;
}

}  // namespace

// A two-state fit reported converged is at a minimum as good as lmfit's leastsq from the same
// start, on windows where the fit creeps (before, one in ten ended more than twice as high, some
// at no minimum at all, all reported converged), wherever lmfit's end is one this fit may reach:
// its end at least a sample after its start, both within the window, its time constants no
// longer than the window. Every end reported has its times so.
TEST(TwoStateFit, ConvergedFitsAreAtLeastAsGoodAsTheReference)
{
    TVN_REQUIRE_PYTHON_MODULES("lmfit", "numpy");
    const std::vector<CreepWindow> windows = creepWindows(200);
    QJsonArray input;
    for (const CreepWindow &w : windows)
        input.append(QJsonObject{
            {"y", toJson(w.y)}, {"estart", double(w.estart)}, {"eend", double(w.eend)}, {"deltaI", w.deltaI}});
    const QString code = QString::fromLatin1(kModels) + QStringLiteral(R"(
import sys, json, lmfit
d = json.load(sys.stdin)
dt = 1e-5
out = []
for w in d['windows']:
    y = np.array(w['y']); n = len(y); ts = np.arange(n) * dt
    p = lmfit.Parameters()
    p.add('mu1', w['estart'] * dt); p.add('mu2', (n - w['estart'] - w['eend']) * dt)
    p.add('a', w['deltaI']); p.add('b', float(np.mean(y[:100])))
    p.add('tau1', dt); p.add('tau2', dt)
    def obj(p, t, data):
        v = p.valuesdict()
        return two(t, v['tau1'], v['tau2'], v['mu1'], v['mu2'], v['a'], v['b']) - data
    m = lmfit.Minimizer(obj, p, fcn_args=(ts, y), nan_policy='propagate')
    r = m.leastsq(xtol=1e-7, ftol=1e-7, max_nfev=50000)
    v = r.params.valuesdict()
    out.append(dict(chisqr=float(r.chisqr), success=bool(r.success), mu1=v['mu1'], mu2=v['mu2'],
                    tau1=v['tau1'], tau2=v['tau2'], span=n * dt))
print(json.dumps(dict(fits=out)))
)");
    QString err;
    const QJsonObject ref = runJsonOracle(code, {{"windows", input}}, &err);
    ASSERT_FALSE(ref.isEmpty()) << err.toStdString();
    const QJsonArray fits = ref["fits"].toArray();
    ASSERT_EQ(fits.size(), qsizetype(windows.size()));
    int converged = 0, better = 0, compared = 0;
    for (std::size_t k = 0; k < windows.size(); ++k) {
        const CreepWindow &w = windows[k];
        double i0 = 0;
        for (std::size_t i = 0; i < 100; ++i)
            i0 += w.y[i];
        i0 /= 100;
        const TwoStateResult r = fit_adept2(w.y, kDt, i0, w.estart, w.eend, w.deltaI, 0, 0, 0, 0);
        double chisqr = 0;
        for (std::size_t i = 0; i < w.y.size(); ++i)
            chisqr += (r.s2[i] - w.y[i]) * (r.s2[i] - w.y[i]);
        const QJsonObject reference = fits[qsizetype(k)].toObject();
        const double want = reference["chisqr"].toDouble(), span = reference["span"].toDouble();
        const double mu1 = reference["mu1"].toDouble(), mu2 = reference["mu2"].toDouble();
        EXPECT_GE(r.rs.Time, kDt * 1000 * (1 - 1e-9)) << "window " << k;
        better += chisqr < want * (1 - 1e-6);
        const bool reachable = mu1 >= 0 && mu2 - mu1 >= kDt && mu2 <= span && reference["tau1"].toDouble() > 0 &&
                               reference["tau1"].toDouble() <= span && reference["tau2"].toDouble() > 0 &&
                               reference["tau2"].toDouble() <= span;
        if (!r.converged)
            continue;
        ++converged;
        if (!reachable)
            continue;
        ++compared;
        // two paths confirm the minimum; another local minimum lmfit's path happens to reach can
        // lie a little lower
        EXPECT_LE(chisqr, want * 1.01) << "window " << k;
    }
    EXPECT_GT(converged, 40);
    EXPECT_GE(compared, 10) << "ends lmfit's path reaches in order";
    EXPECT_GT(better, 40) << "ends below lmfit's";
}

// A multi-step fit whose stages (two to four samples) are shorter than the rise (five samples):
// the samples cannot tell a rise shorter than a sample from a sharp step, so no fit, refitted or
// not, reports a time constant below one sample.
TEST(MultiStateFit, NoTimeConstantBelowOneSample)
{
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> uniform(0, 1);
    const auto u = [&] { return uniform(rng); };
    std::normal_distribution<double> g(0, 1);
    std::vector<double> t(300);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = double(i) * kDt;
    for (int w = 0; w < 40; ++w) {
        SCOPED_TRACE(w);
        const double m0 = 100 + u(), m1 = m0 + 2 + 2 * u(), m2 = m1 + 2 + 2 * u();
        const std::vector<double> tau{5 * kDt, 5 * kDt, 5 * kDt}, mu{m0 * kDt, m1 * kDt, m2 * kDt},
            amp{-20 - 10 * u(), -20 - 10 * u(), 0};
        std::vector<double> a = amp;
        a[2] = -(a[0] + a[1]);
        auto y = multiStateFunc(t, tau, mu, a, 100, 3);
        for (double &v : y)
            v += 0.5 * g(rng);
        const MultiStateResult r = Adept(y, kDt, 100, {a[0], a[1], a[2]}, {mu[0], mu[1], mu[2]}, 0).runfit();
        if (!r.ok)
            continue;
        for (const ResultRow &row : r.rows) {
            EXPECT_GE(row.tau1, kDt * 1000 * (1 - 1e-9));
            EXPECT_GE(row.tau2, kDt * 1000 * (1 - 1e-9));
        }
    }
}
