// The fit layer's own behaviour: the bounded-parameter transforms, refused inputs, non-finite
// residuals under each policy, the evaluation limit, constrained parameters and model sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "base/arraysum.h"
#include "base/executor.h"

#include "fit/curvefit.h"
#include "fit/evalsplit.h"
#include "fit/fitsums.h"
#include "fit/minpack.h"
#include "fit/model.h"
#include "fit/modellibrary.h"
#include "fit/recycled.h"
#include "testmodels.h"

using namespace tvn::fit;
using namespace tvn::fit::testing;

namespace {

struct Data {
    Vec x, y;
};

Data decayData(std::size_t n = 101)
{
    Data d;
    d.x = linspace(0.0, 10.0, n);
    const Model m = decayModel();
    d.y = m.eval(m.makeParams(std::vector<double>{3.0, 2.0, 0.5}), d.x);
    const Vec u = noise(n, 5);
    for (std::size_t i = 0; i < n; ++i)
        d.y[i] += 0.02 * u[i];
    return d;
}

Parameters decayStart()
{
    Parameters p;
    p.add("a", 1.0);
    p.add("tau", 1.0);
    p.add("c", 0.0);
    return p;
}

// Two fits of one problem agree to the bit: evaluation count, chi-square, every value and error.
void expectSameFit(const ModelResult &a, const ModelResult &b)
{
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    EXPECT_EQ(a.nfev, b.nfev);
    EXPECT_EQ(bits(a.chisqr), bits(b.chisqr));
    for (const Parameter &p : a.params) {
        EXPECT_EQ(bits(p.value), bits(b.params[p.name].value)) << p.name;
        EXPECT_EQ(bits(p.stderror.value_or(-1)), bits(b.params[p.name].stderror.value_or(-1))) << p.name;
    }
}

}  // namespace

TEST(FitParameters, TransformsRoundTripAndScaleTheGradient)
{
    struct Row {
        double min, max, value;
    };
    const Row rows[] = {{-kInf, kInf, -3.5}, {0.0, kInf, 2.0}, {-kInf, 1.0, -4.0}, {-1.0, 3.0, 0.25}, {0.0, kInf, 0.0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.min << " " << r.max << " " << r.value);
        Parameter p;
        p.min = r.min;
        p.max = r.max;
        p.value = r.value;
        const double internal = p.toInternal();
        EXPECT_NEAR(p.fromInternal(internal), r.value, 1e-12);
        // the gradient factor is the derivative of the back transform
        const double h = 1e-6, at = internal + 0.3;
        const double numeric = (p.fromInternal(at + h) - p.fromInternal(at - h)) / (2 * h);
        EXPECT_NEAR(p.scaleGradient(at), numeric, 1e-8);
        // every internal value maps inside the bounds
        for (double v : {-1e3, -2.0, 0.0, 7.0, 1e3}) {
            EXPECT_GE(p.fromInternal(v), r.min);
            EXPECT_LE(p.fromInternal(v), r.max);
        }
    }
    // a start outside its bounds starts on the nearest bound; swapped bounds are put in order
    Parameters ps;
    ps.add("k", 10.0, true, 5.0, 2.0);
    EXPECT_EQ(ps["k"].min, 2.0);
    EXPECT_EQ(ps["k"].max, 5.0);
    EXPECT_EQ(ps["k"].clamped(), 5.0);
    EXPECT_THROW(ps["missing"], tvn::KeyError);
}

TEST(FitModel, RefusedInputs)
{
    const Data d = decayData();
    const Model m = decayModel();
    // a parameter of the model missing from the start values: named in the error
    Parameters partial;
    partial.add("a", 1.0);
    try {
        fitModel(m, d.y, partial, d.x);
        FAIL() << "no error";
    } catch (const tvn::ValueError &e) {
        EXPECT_NE(std::string(e.what()).find("['tau', 'c']"), std::string::npos) << e.what();
    }
    // a varied parameter that cannot move
    Parameters pinned = decayStart();
    pinned["tau"].min = pinned["tau"].max = 1.0;
    EXPECT_THROW(fitModel(m, d.y, pinned, d.x), tvn::ValueError);
    // a constraint without an evaluator
    Parameters loose = decayStart();
    Parameter c;
    c.name = "double_tau";
    c.expr = "2*tau";
    loose.add(c);
    EXPECT_THROW(fitModel(m, d.y, loose, d.x), tvn::ValueError);
    // mismatched lengths, and two models with the same names
    EXPECT_THROW(fitModel(m, std::span<const double>(d.y).first(10), decayStart(), d.x), tvn::ValueError);
    EXPECT_THROW(decayModel() + decayModel(), tvn::ValueError);
    // more varied parameters than points: reported as a failure, nothing thrown
    const Vec x2{0.0, 1.0}, y2{1.0, 2.0};
    const ModelResult few = fitModel(m, y2, decayStart(), x2);
    EXPECT_FALSE(few.success);
    EXPECT_EQ(few.ier, 0);
    EXPECT_FALSE(few.errorbars);
    EXPECT_NE(few.message.find("Could not estimate error-bars."), std::string::npos);
    // curve fits: empty or non-finite data, more parameters than points
    const CurveFunction line = [](std::span<const double> x, std::span<const double> p, std::span<double> out) {
        for (std::size_t i = 0; i < x.size(); ++i)
            out[i] = p[0] + p[1] * x[i];
    };
    EXPECT_THROW(curveFit(line, {}, {}, {1.0, 1.0}), tvn::ValueError);
    const Vec bad{1.0, std::nan(""), 3.0};
    EXPECT_THROW(curveFit(line, x2, std::span<const double>(bad).first(2), {1.0, 1.0}), tvn::ValueError);
    EXPECT_THROW(
        curveFit(line, std::span<const double>(x2).first(1), std::span<const double>(y2).first(1), {1.0, 1.0, 1.0}),
        tvn::ValueError);
}

TEST(CurveFit, ShortDataEvaluatesOnAtMostTwoThreads)
{
    // An evaluation's rows are read back on the solver's core: more helpers would only keep cores
    // spinning. The function is made costly so that its evaluations do go out in pieces; each
    // evaluation (one parameter vector) is counted apart.
    const std::size_t n = 10'000;
    Vec x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = 10.0 * double(i) / double(n - 1);
        y[i] = 3.0 * std::exp(-0.5 * (x[i] - 5.0) * (x[i] - 5.0)) + 0.01 * std::sin(double(i));
    }
    std::mutex lock;
    std::map<std::vector<double>, std::set<std::thread::id>> threadsAt;
    const CurveFunction peak = [&](std::span<const double> at, std::span<const double> p, std::span<double> out) {
        for (std::size_t i = 0; i < at.size(); ++i) {
            double v = 0;
            for (int k = 0; k < 40; ++k)  // the same value, at forty times the cost
                v += p[0] * std::exp(-0.5 * (at[i] - p[1]) * (at[i] - p[1]) / (p[2] * p[2])) / 40.0;
            out[i] = v;
        }
        std::lock_guard guard(lock);
        threadsAt[std::vector<double>(p.begin(), p.end())].insert(std::this_thread::get_id());
    };
    const CurveFitResult r = curveFit(peak, x, y, {2.0, 4.5, 1.5});
    EXPECT_NEAR(r.popt[1], 5.0, 1e-3);
    for (const auto &[p, ids] : threadsAt)
        EXPECT_LE(ids.size(), std::size_t(2)) << "at a = " << p[0] << ", mu = " << p[1] << ", sigma = " << p[2];
}

TEST(FitModel, NonFiniteResidualsFollowThePolicy)
{
    Data d = decayData();
    const Model m = decayModel();
    Data gaps = d;
    gaps.y[10] = gaps.y[40] = std::nan("");

    FitOptions raise;
    EXPECT_THROW(fitModel(m, gaps.y, decayStart(), gaps.x, {}, raise), tvn::ValueError);

    // left out: the same fit as on the data without those points
    FitOptions omit;
    omit.leastsq.nanPolicy = NanPolicy::Omit;
    const ModelResult omitted = fitModel(m, gaps.y, decayStart(), gaps.x, {}, omit);
    Data kept;
    for (std::size_t i = 0; i < d.x.size(); ++i)
        if (i != 10 && i != 40) {
            kept.x.push_back(d.x[i]);
            kept.y.push_back(d.y[i]);
        }
    const ModelResult reference = fitModel(m, kept.y, decayStart(), kept.x);
    EXPECT_EQ(omitted.omitted, 2u);
    EXPECT_EQ(omitted.ndata, kept.x.size());
    EXPECT_TRUE(omitted.success);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(omitted.params.at(k).value, reference.params.at(k).value);

    // passed on: the solver cannot make progress and the fit is not taken for a success
    FitOptions propagate;
    propagate.leastsq.nanPolicy = NanPolicy::Propagate;
    propagate.leastsq.maxNfev = 200;
    const ModelResult spread = fitModel(m, gaps.y, decayStart(), gaps.x, {}, propagate);
    EXPECT_FALSE(spread.success);
    EXPECT_FALSE(spread.errorbars);
}

// Raised non-finite values name their source, on short data and on long data fitted by rows
// (where the model's residual pass checks them itself).
TEST(FitModel, RaisedNonFiniteValuesNameTheirSource)
{
    using tvn::fit::testing::linspace;
    const Model m = decayModel();
    const std::string dataText = "The residuals contain NaN", modelText = "The model function generated NaN";
    struct Case {
        const char *what;
        std::size_t n;
        bool badData, badWeight, badModel;
        std::string expected;
        bool weighted = true;
    };
    const Case cases[] = {{"data, short", 50, true, false, false, dataText},
                          {"data, long", 50000, true, false, false, dataText},
                          {"data, long, unweighted", 50000, true, false, false, dataText, false},
                          {"weight, long", 50000, false, true, false, dataText},
                          {"model, short", 50, false, false, true, modelText},
                          {"model, long", 50000, false, false, true, modelText},
                          {"model, long, unweighted", 50000, false, false, true, modelText, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Vec x = linspace(0, 10, c.n);
        Vec y = m.eval(decayStart(), x), w(c.n, 1.0);
        if (c.badData)
            y[c.n - 3] = std::numeric_limits<double>::infinity();
        if (c.badWeight)
            w[c.n / 2] = std::nan("");
        Parameters start = decayStart();
        if (c.badModel)
            start.at(0).value = std::numeric_limits<double>::infinity();
        try {
            fitModel(m, y, start, x, c.weighted ? std::span<const double>(w) : std::span<const double>());
            ADD_FAILURE() << "no error";
        } catch (const tvn::ValueError &e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
        }
    }
}

TEST(FitModel, EvaluationLimitEndsTheFitAsAFailure)
{
    const Data d = decayData();
    FitOptions options;
    options.useDerivative = false;
    options.leastsq.maxNfev = 6;
    const ModelResult r = fitModel(decayModel(), d.y, decayStart(), d.x, {}, options);
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.ier, -1);
    EXPECT_LE(r.nfev, 6);
    EXPECT_EQ(r.message.rfind("Fit aborted: number of function evaluations > 6.", 0), 0u) << r.message;
    // the parameters are the best point reached, never a rejected trial
    const ModelResult start = fitModel(decayModel(), d.y, decayStart(), d.x, {}, [] {
        FitOptions o;
        o.leastsq.maxNfev = 1;
        return o;
    }());
    EXPECT_LE(r.chisqr, start.chisqr);
}

TEST(FitModel, FixedConstrainedAndSummedParameters)
{
    // two peaks, the second's width tied to the first's: one parameter fewer to fit
    const Vec x = linspace(0.0, 10.0, 301);
    const Model two = gaussianModel("g1_") + gaussianModel("g2_");
    Parameters truth = two.makeParams(std::vector<double>{8.0, 3.5, 0.6, 5.0, 6.5, 1.2});
    Vec y = two.eval(truth, x);
    const Vec u = noise(x.size(), 9);
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] += 0.05 * u[i];
    Parameters start = two.makeParams(std::vector<double>{6.0, 3.0, 0.5, 6.0, 7.0, 1.0});
    start["g2_center"].vary = false;
    start["g2_center"].value = 6.5;
    start.addConstraint("g2_sigma", "2*g1_sigma", [](const Parameters &p) { return 2 * p.value("g1_sigma"); });
    const ModelResult r = fitModel(two, y, start, x);
    ASSERT_TRUE(r.success) << r.message;
    EXPECT_EQ(r.nvarys, 4u);
    EXPECT_EQ(r.varNames, (std::vector<std::string>{"g1_amplitude", "g1_center", "g1_sigma", "g2_amplitude"}));
    EXPECT_NEAR(r.params.value("g1_sigma"), 0.6, 0.01);
    EXPECT_DOUBLE_EQ(r.params.value("g2_sigma"), 2 * r.params.value("g1_sigma"));
    // the fixed parameter keeps its value and has no error of its own; the tied one carries the
    // error of what it is tied to
    EXPECT_EQ(r.params.value("g2_center"), 6.5);
    EXPECT_EQ(r.params["g2_center"].stderror, 0.0);
    ASSERT_TRUE(r.params["g2_sigma"].stderror && r.params["g1_sigma"].stderror);
    EXPECT_NEAR(*r.params["g2_sigma"].stderror, 2 * *r.params["g1_sigma"].stderror, 1e-9);
    // correlations are symmetric and one is the covariance over the errors
    const double c12 = r.covar[0 * 4 + 2];
    EXPECT_NEAR(r.params["g1_amplitude"].correl[1].second,
                c12 / (*r.params["g1_amplitude"].stderror * *r.params["g1_sigma"].stderror), 1e-12);
}

// Constraints nothing reads during a fit are computed from the best values at the end; those the
// model reads, directly or through another constraint, at every evaluation.
TEST(FitModel, UnreadConstraintsWaitForTheEnd)
{
    const Vec x = linspace(0.0, 10.0, 301);
    const Model two = gaussianModel("g1_") + gaussianModel("g2_");
    Vec y = two.eval(two.makeParams(std::vector<double>{8.0, 3.5, 0.6, 5.0, 6.5, 1.2}), x);
    const Vec u = noise(x.size(), 9);
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] += 0.05 * u[i];
    // "w" is read through g2_sigma's formula (a formula names earlier parameters); "fwhm" by nothing
    int width = 0, shown = 0;
    Parameters start;
    start.add("g1_amplitude", 6.0);
    start.add("g1_center", 3.0);
    start.add("g1_sigma", 0.5);
    start.addConstraint("w", "g1_sigma", [&](const Parameters &p) {
        ++width;
        return p.value("g1_sigma");
    });
    start.add("g2_amplitude", 6.0);
    start.add("g2_center", 7.0);
    start.addConstraint("g2_sigma", "2*w", [](const Parameters &p) { return 2 * p.value("w"); });
    start.addConstraint("fwhm", "2.3548200*g1_sigma", [&](const Parameters &p) {
        ++shown;
        return 2.35482 * p.value("g1_sigma");
    });
    const ModelResult r = fitModel(two, y, start, x);
    ASSERT_TRUE(r.success) << r.message;
    // both also run for the start, the end and the errors' differences; only "w" at every evaluation
    EXPECT_GE(width, r.nfev);
    EXPECT_LE(shown, width - r.nfev + 2);
    EXPECT_DOUBLE_EQ(r.params.value("fwhm"), 2.35482 * r.params.value("g1_sigma"));
    EXPECT_DOUBLE_EQ(r.params.value("g2_sigma"), 2 * r.params.value("g1_sigma"));
    ASSERT_TRUE(r.params["fwhm"].stderror.has_value());
    EXPECT_NEAR(*r.params["fwhm"].stderror, 2.35482 * *r.params["g1_sigma"].stderror, 1e-9);
}

// Derived values the model does not read keep the analytic Jacobian (fewer evaluations, the same
// minimum); a constrained model parameter falls back to differences.
TEST(FitModel, DerivedValuesKeepTheAnalyticJacobian)
{
    const Vec x = linspace(-5.0, 5.0, 201);
    const Model g = gaussianModel();
    Vec y = g.eval(g.makeParams(std::vector<double>{3.0, 0.4, 0.9}), x);
    const Vec u = noise(x.size(), 3);
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] += 0.02 * u[i];
    Parameters start = g.makeParams(std::vector<double>{2.0, 0.0, 1.5});
    start.addConstraint("fwhm", "2.3548200*sigma", [](const Parameters &p) { return 2.35482 * p.value("sigma"); });
    FitOptions differences;
    differences.useDerivative = false;
    const ModelResult a = fitModel(g, y, start, x), d = fitModel(g, y, start, x, {}, differences);
    ASSERT_TRUE(a.success && d.success);
    EXPECT_LT(a.nfev, d.nfev);
    for (const char *name : {"amplitude", "center", "sigma", "fwhm"})
        EXPECT_NEAR(a.params.value(name), d.params.value(name), 1e-6) << name;
    EXPECT_DOUBLE_EQ(a.params.value("fwhm"), 2.35482 * a.params.value("sigma"));

    Parameters tied = g.makeParams(std::vector<double>{2.0, 0.0, 1.5});
    tied.add("w", 1.5);
    tied.addConstraint("sigma", "w", [](const Parameters &p) { return p.value("w"); });
    const ModelResult t = fitModel(g, y, tied, x), td = fitModel(g, y, tied, x, {}, differences);
    EXPECT_EQ(t.nfev, td.nfev);
    EXPECT_NEAR(t.params.value("sigma"), a.params.value("sigma"), 1e-6);
}

TEST(FitModel, ACancelledJobStopsTheFitAtTheNextEvaluation)
{
    const Data d = decayData();
    std::atomic<int> evaluations{0}, afterCancel{0};
    std::atomic<bool> cancelled{false};
    const Objective slow = [&](const Parameters &p, std::span<double> r) {
        ++evaluations;
        if (cancelled)
            ++afterCancel;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const Vec model = decayModel().eval(p, d.x);
        for (std::size_t i = 0; i < r.size(); ++i)
            r[i] = model[i] - d.y[i];
    };
    std::optional<tvn::Job::Status> status;
    tvn::Job *job = tvn::startJob("fit", [&](tvn::JobContext &) {
        leastsq(slow, d.x.size(), decayStart());
        return QVariant();
    });
    QObject::connect(job, &tvn::Job::ended, [&](tvn::Job::Status s, const QVariant &, const QString &) { status = s; });
    while (evaluations == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cancelled = true;
    job->cancel();
    QElapsedTimer timer;
    timer.start();
    while (!status && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, tvn::Job::Status::Cancelled);
    EXPECT_LE(afterCancel.load(), 1);
}

// Long problems given by rows are evaluated, differenced and factored block by block (from the
// Gram matrix, or by Householder blocks when it is ill-conditioned); the fit must be the one the
// whole Jacobian gives.
TEST(FitSolver, LongFitsByRowsMatchTheWholeJacobian)
{
    struct Case {
        const char *name;
        double x0, x1;  // the abscissae
        std::function<double(double, const double *)> f;
        std::function<void(double, const double *, double *)> df;
        Vec truth, start;
    };
    const auto decay = [](double x, const double *p) { return p[0] * std::exp(-x / p[1]) + p[2]; };
    const auto decayD = [](double x, const double *p, double *g) {
        const double e = std::exp(-x / p[1]);
        g[0] = e;
        g[1] = p[0] * e * x / (p[1] * p[1]);
        g[2] = 1;
    };
    // a line far from the origin: its Gram matrix has lost most digits to the squaring
    const auto line = [](double x, const double *p) { return p[0] + p[1] * x; };
    const auto lineD = [](double x, const double *, double *g) {
        g[0] = 1;
        g[1] = x;
    };
    const std::vector<Case> cases = {
        {"decay", 0, 10, decay, decayD, {3, 2, 0.5}, {1, 1, 0}},
        {"decay by differences", 0, 10, decay, {}, {3, 2, 0.5}, {1, 1, 0}},
        {"far line", 1e4, 1e4 + 1, line, lineD, {2, 0.5}, {0, 0}},
        {"far line by differences", 1e4, 1e4 + 1, line, {}, {2, 0.5}, {0, 0}},
    };
    // the last block ends in a part of a slice, or in fewer rows than a vector's lanes
    for (const std::size_t m : {std::size_t(20001), std::size_t(8192 + 512 + 3)})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(m) + " points");
            const std::size_t n = c.start.size();
            const Vec x = linspace(c.x0, c.x1, m), u = noise(m, 11);
            Vec y(m);
            for (std::size_t i = 0; i < m; ++i)
                y[i] = c.f(x[i], c.truth.data()) + 0.05 * u[i];
            const auto residualRows = [&](std::span<const double> p) -> Rows {
                const Vec q(p.begin(), p.end());
                return [&, q](std::size_t b, std::size_t e, std::span<double> out) {
                    for (std::size_t i = b; i < e; ++i)
                        out[i - b] = c.f(x[i], q.data()) - y[i];
                };
            };
            const auto jacobianRows = [&](std::span<const double> p) -> Rows {
                const Vec q(p.begin(), p.end());
                return [&, q](std::size_t b, std::size_t e, std::span<double> out) {
                    double g[3];
                    for (std::size_t i = b; i < e; ++i) {
                        c.df(x[i], q.data(), g);
                        for (std::size_t k = 0; k < q.size(); ++k)
                            out[k * (e - b) + i - b] = g[k];
                    }
                };
            };
            const ResidualFn whole = [&](std::span<const double> p, std::span<double> out) {
                residualRows(p)(0, m, out);
            };
            JacobianFn wholeJ;
            LmRows rows;
            rows.residuals = residualRows;
            if (c.df) {
                wholeJ = [&](std::span<const double> p, std::span<double> jac) { jacobianRows(p)(0, m, jac); };
                rows.jacobian = jacobianRows;
            }
            const LmResult a = levenbergMarquardt(whole, m, c.start, {}, wholeJ);
            const LmResult b = levenbergMarquardt(whole, m, c.start, {}, wholeJ, rows);
            ASSERT_TRUE(a.converged());
            ASSERT_TRUE(b.converged());
            EXPECT_EQ(a.nfev, b.nfev);
            for (std::size_t k = 0; k < n; ++k)
                EXPECT_NEAR(b.x[k], a.x[k], 1e-9 * std::max(1.0, std::fabs(a.x[k]))) << k;
            const Vec ca = unscaledCovariance(a), cb = unscaledCovariance(b);
            ASSERT_EQ(ca.size(), n * n);
            ASSERT_EQ(cb.size(), n * n);
            // an entry's error scales with its row's and column's spread, not with the entry
            // itself, which may lie near zero
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = 0; j < n; ++j)
                    EXPECT_NEAR(cb[i * n + j], ca[i * n + j], 1e-7 * std::sqrt(ca[i * n + i] * ca[j * n + j]) + 1e-300)
                        << i << ", " << j;
        }
}

// Forward differences made by rows are the ones the whole residual function makes: all columns
// in one pass for a whole Jacobian (the fit is the same to the bit), and, by rows, made beside
// each trial's residuals, where a failing evaluation made ahead of need does not fail the fit:
// the factor makes the columns again and the fit is the one without the failure.
TEST(FitSolver, DifferenceColumnsByRowsAreTheWholeFunctionsOnes)
{
    const std::size_t m = 20001;
    const Vec x = linspace(0.0, 10.0, m), u = noise(m, 5);
    Vec y(m);
    for (std::size_t i = 0; i < m; ++i)
        y[i] = 3 * std::exp(-x[i] / 2) + 0.5 + 0.05 * u[i];
    std::atomic<int> made = 0, failAt = -1;
    std::atomic<bool> failed = false;
    const auto residualRows = [&](std::span<const double> p) -> Rows {
        const Vec q(p.begin(), p.end());
        const bool fails = made++ == failAt;
        return [&, q, fails](std::size_t b, std::size_t e, std::span<double> out) {
            if (fails) {
                failed = true;
                throw std::runtime_error("not here");
            }
            for (std::size_t i = b; i < e; ++i)
                out[i - b] = q[0] * std::exp(-x[i] / q[1]) + q[2] - y[i];
        };
    };
    const ResidualFn whole = [&](std::span<const double> p, std::span<double> out) { residualRows(p)(0, m, out); };
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const auto expectSame = [&](const LmResult &a, const LmResult &b) {
        ASSERT_TRUE(a.converged());
        EXPECT_EQ(a.nfev, b.nfev);
        EXPECT_EQ(a.info, b.info);
        for (std::size_t k = 0; k < a.x.size(); ++k)
            EXPECT_EQ(bits(a.x[k]), bits(b.x[k])) << k;
        ASSERT_EQ(a.r.size(), b.r.size());
        for (std::size_t k = 0; k < a.r.size(); ++k)
            EXPECT_EQ(bits(a.r[k]), bits(b.r[k])) << k;
    };
    const Vec start = {1, 1, 0};
    {
        SCOPED_TRACE("a whole Jacobian");
        LmRows columns;
        columns.residuals = residualRows;
        columns.columnsOnly = true;
        expectSame(levenbergMarquardt(whole, m, start), levenbergMarquardt(whole, m, start, {}, {}, columns));
    }
    LmRows rows;
    rows.residuals = residualRows;
    const LmResult plain = levenbergMarquardt(whole, m, start, {}, {}, rows);
    // the rows made first: the residuals at the start, then its three moved points
    for (const int fail : {1, 3}) {
        SCOPED_TRACE("by rows, made ahead and failing at " + std::to_string(fail));
        made = 0;
        failAt = fail;
        failed = false;
        expectSame(plain, levenbergMarquardt(whole, m, start, {}, {}, rows));
        EXPECT_TRUE(failed);
    }
}

// Long fits keep the curves at the start and at the best values from the solver's own
// evaluations: they must be, to the bit, the model evaluated there, whether the fit's first
// evaluation sits on the given start or not (a clamped start), whether it ends on its last
// evaluation or not, weighted, bounded, summed or with value and derivative in one call; and R²
// must be the one its sums give.
TEST(FitModel, LongFitsKeepTheCurvesOfTheirEvaluations)
{
    const std::size_t m = 20001;
    const Vec x = linspace(0.0, 10.0, m), u = noise(m, 3);
    Vec w(m);
    for (std::size_t i = 0; i < m; ++i)
        w[i] = 1.0 / (1.0 + 0.25 * double(i % 4));
    // counts the points the value function is asked for
    auto points = std::make_shared<std::atomic<std::size_t>>(0);
    const Model plain = decayModel();
    const Model counted(
        "counted", plain.paramNames(),
        [plain, points](std::span<const double> xs, std::span<const double> p, std::span<double> out) {
            *points += xs.size();
            plain.bind(plain.makeParams(std::vector<double>(p.begin(), p.end()))).eval(xs, out);
        },
        [plain](std::span<const double> xs, std::span<const double> p, std::span<double> jac) {
            plain.bind(plain.makeParams(std::vector<double>(p.begin(), p.end()))).derivative(xs, jac);
        });
    const Model sum = gaussianModel("g_") + decayModel("d_");
    struct Case {
        const char *name;
        Model model;
        Parameters start;
        bool weighted;
        int extraPasses;  // whole passes beyond one per evaluation (-1: not counted)
        bool differences = false;
    };
    Parameters bounded = decayStart();
    bounded["tau"].min = 0.1;
    bounded["tau"].max = 20.0;
    Parameters clamped = decayStart();
    clamped["c"].min = 0.2;  // the start 0 lies below: the fit starts from 0.2
    Parameters sumStart;
    sumStart.add("g_amplitude", 1.0);
    sumStart.add("g_center", 4.0);
    sumStart.add("g_sigma", 1.0, true, 0.0);
    sumStart.add("d_a", 1.0);
    sumStart.add("d_tau", 1.0);
    sumStart.add("d_c", 0.0);
    Vec decayY = plain.eval(plain.makeParams(std::vector<double>{3.0, 2.0, 0.5}), x);
    for (std::size_t i = 0; i < m; ++i)
        decayY[i] += 0.05 * u[i];
    // started at its own minimum, the fit ends on a trial it rejects: its best values are those of
    // its first evaluation, not of its last
    Parameters atMinimum = fitModel(plain, decayY, decayStart(), x).params;
    const std::vector<Case> cases = {
        {"plain", counted, decayStart(), false, 0},
        // a bounded start comes back from its transform an ulp away: its curve is evaluated
        {"weighted and bounded", counted, bounded, true, 1},
        {"clamped start", counted, clamped, false, 1},
        {"at its minimum", counted, atMinimum, false, 0},
        {"sum", sum, sumStart, true, -1},
        // the best values' curve made on the pool (the passes not counted: a rejected trial's
        // differences are made ahead all the same)
        {"by differences", counted, decayStart(), true, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Model &model = c.model;
        Vec y = decayY;
        if (model.name() != "counted") {
            y = sum.eval(sum.makeParams(std::vector<double>{2, 5, 0.6, 3, 2, 0.5}), x);
            for (std::size_t i = 0; i < m; ++i)
                y[i] += 0.05 * u[i];
        }
        *points = 0;
        FitOptions options;
        options.useDerivative = !c.differences;
        const ModelResult r = fitModel(model, y, c.start, x,
                                       c.weighted ? std::span<const double>(w) : std::span<const double>{}, options);
        ASSERT_TRUE(r.success);
        const std::size_t passes = *points / m;
        const Vec init = model.eval(c.start, x), best = model.eval(r.params, x);
        ASSERT_EQ(r.initFit.size(), m);
        ASSERT_EQ(r.bestFit.size(), m);
        for (std::size_t i = 0; i < m; ++i) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(r.initFit[i]), std::bit_cast<std::uint64_t>(init[i])) << i;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(r.bestFit[i]), std::bit_cast<std::uint64_t>(best[i])) << i;
        }
        // the sums in the reference's order: chi-square to the bit, the data's spread of three runs
        // to its last bits
        const double mean = tvn::arraySum(y) / double(m);
        const double sstot = tvn::arraySum(y, [mean](double v) { return (v - mean) * (v - mean); });
        const double ssres = tvn::arraySum(r.residual, [](double v) { return v * v; });
        EXPECT_NEAR(r.rsquared, 1.0 - ssres / sstot, 1e-15);
        EXPECT_EQ(r.chisqr, ssres);
        if (c.extraPasses >= 0) {
            EXPECT_EQ(passes, std::size_t(r.nfev + c.extraPasses));
        }
    }
}

// A model whose value and derivative come from one call fits as the same model with the two apart,
// to the bit, at lengths of one block and of several, with a held parameter (the varied columns
// picked out of the model's) and weights; and the solver then never asks for the derivative alone.
TEST(FitModel, ValueAndDerivativeInOneCallFitAsApart)
{
    const Model plain = decayModel();
    auto alone = std::make_shared<std::atomic<std::size_t>>(0);
    const auto f = [plain](std::span<const double> xs, std::span<const double> p, std::span<double> out) {
        plain.bind(plain.makeParams(std::vector<double>(p.begin(), p.end()))).eval(xs, out);
    };
    const auto df = [plain](std::span<const double> xs, std::span<const double> p, std::span<double> jac) {
        plain.bind(plain.makeParams(std::vector<double>(p.begin(), p.end()))).derivative(xs, jac);
    };
    const Model shared(
        "decay", plain.paramNames(), f,
        [df, alone](std::span<const double> xs, std::span<const double> p, std::span<double> jac) {
            *alone += xs.size();
            df(xs, p, jac);
        },
        {},
        [f, df](std::span<const double> xs, std::span<const double> p, std::span<double> out, std::span<double> jac) {
            f(xs, p, out);
            df(xs, p, jac);
        });
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (const std::size_t m : {std::size_t(2000), std::size_t(20001)})
        for (const bool held : {false, true})
            for (const bool weighted : {false, true}) {
                SCOPED_TRACE(std::to_string(m) + " points" + (held ? ", c held" : "") + (weighted ? ", weighted" : ""));
                const Vec x = linspace(0.0, 10.0, m), u = noise(m, 7);
                Vec y = plain.eval(plain.makeParams(std::vector<double>{3.0, 2.0, 0.5}), x), w(m);
                for (std::size_t i = 0; i < m; ++i) {
                    y[i] += 0.05 * u[i];
                    w[i] = 1.0 / (1.0 + 0.25 * double(i % 4));
                }
                Parameters start = decayStart();
                if (held) {
                    start["c"].value = 0.5;
                    start["c"].vary = false;
                }
                const std::span<const double> ws = weighted ? std::span<const double>(w) : std::span<const double>{};
                *alone = 0;
                const ModelResult a = fitModel(plain, y, start, x, ws), b = fitModel(shared, y, start, x, ws);
                ASSERT_TRUE(a.success);
                EXPECT_EQ(*alone, 0u);
                expectSameFit(a, b);
                for (std::size_t i = 0; i < m; ++i)
                    ASSERT_EQ(bits(a.bestFit[i]), bits(b.bestFit[i])) << i;
            }
}

// A model slow enough that its evaluations go out in pieces on the pool fits as the same model
// evaluated whole, to the bit: the pieces' cut changes no sum. One block and several; the
// Jacobian analytic (made with every evaluation) or by differences.
TEST(FitModel, EvaluationsInPiecesFitAsWhole)
{
    const Model plain = decayModel();
    // the same values, each point held up by work whose result is dropped
    const auto slowed = [plain](std::span<const double> xs, std::span<const double> p, std::span<double> out) {
        plain.bind(plain.makeParams(std::vector<double>(p.begin(), p.end()))).eval(xs, out);
        volatile double sink = 0;
        for (std::size_t i = 0; i < xs.size() * 150; ++i)
            sink = sink * 0.5 + 1.0;
    };
    const Model slow("decay", plain.paramNames(), slowed,
                     [plain](std::span<const double> xs, std::span<const double> p, std::span<double> jac) {
                         plain.bind(plain.makeParams(std::vector<double>(p.begin(), p.end()))).derivative(xs, jac);
                     });
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (const std::size_t m : {std::size_t(3000), std::size_t(20001)})
        for (const bool analytic : {true, false}) {
            SCOPED_TRACE(std::to_string(m) + " points" + (analytic ? "" : ", differences"));
            const Vec x = linspace(0.0, 10.0, m), u = noise(m, 9);
            Vec y = plain.eval(plain.makeParams(std::vector<double>{3.0, 2.0, 0.5}), x);
            for (std::size_t i = 0; i < m; ++i)
                y[i] += 0.05 * u[i];
            FitOptions options;
            options.useDerivative = analytic;
            const ModelResult a = fitModel(plain, y, decayStart(), x, {}, options);
            const ModelResult b = fitModel(slow, y, decayStart(), x, {}, options);
            ASSERT_TRUE(a.success);
            expectSameFit(a, b);
            for (std::size_t i = 0; i < m; ++i)
                ASSERT_EQ(bits(a.residual[i]), bits(b.residual[i])) << i;
        }
}

// A mid-sized fit's evaluations go to the pool only while that is faster: after the cold first
// evaluation's part it splits while a split is faster than halfway between that part's pace and
// that pace over the split's threads (so a split on two threads that came is kept), then follows the
// faster of the last split and the last whole, so a busy machine whose threads come late sends its
// evaluations back to the calling thread, trying a split again after two whole ones. A cheap model
// never splits and long data keeps its grain.
TEST(EvalSplit, FollowsTheFasterWayOfTheLastEvaluations)
{
    using std::chrono::microseconds;
    EvalSplit split(10000, 1 << 15, 10000);
    EXPECT_FALSE(split.splits());
    split.measuredPart(microseconds(250), 2500);  // a millisecond per evaluation, cold
    ASSERT_TRUE(split.splits());
    const std::size_t grain = split.grain();
    EXPECT_LT(grain, std::size_t(10000));
    EXPECT_EQ(grain % 8, 0u);
    struct Step {
        long took;  // microseconds of the evaluation run as splits() said
        bool splitsAfter;
    };
    const std::vector<Step> steps = {
        {300, true},    // split, faster than the first part's pace over the threads
        {800, false},   // split, now slower than halfway to the first part's own pace
        {450, false},   // whole and faster than the last split
        {900, true},    // whole, now slower than the last split
        {1000, false},  // split, slower than the last whole
        {500, false},   // whole, faster
        {450, true},    // whole and faster again, but the second in a row: a split is tried
        {400, true},    // split and faster than the last whole
    };
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(k);
        split.observed(microseconds(steps[k].took));
        EXPECT_EQ(split.splits(), steps[k].splitsAfter);
        if (split.splits()) {
            EXPECT_EQ(split.grain(), grain);
        }
    }

    // on two threads a split that came takes a little over half the time: it stays split
    EvalSplit two(10000, 1 << 15, 10000, 128, 2);
    two.measuredPart(microseconds(250), 2500);
    ASSERT_TRUE(two.splits());
    two.observed(microseconds(600));
    EXPECT_TRUE(two.splits());

    // a line: a few microseconds per evaluation
    EvalSplit cheap(10000, 1 << 15, 10000);
    cheap.measuredPart(microseconds(1), 2500);
    for (int k = 0; k < 3; ++k) {
        cheap.observed(microseconds(1000));
        EXPECT_FALSE(cheap.splits());
    }

    EvalSplit longData(1 << 16, 1 << 15, 4096);
    for (int k = 0; k < 3; ++k) {
        longData.observed(microseconds(1000 * (k + 1)));
        EXPECT_EQ(longData.grain(), 4096u);
    }
}

// Chi-square and R² from one pass over residuals and data: chi-square as the reference sums it, R²
// too within one run of the sums, and beyond it within the last bits of the two-pass sums (whose
// own error a long double sum bounds). Sizes at the runs' edges, data far from zero.
TEST(FitModel, StatisticsSumAsTheReference)
{
    const LibraryModel &line = *libraryModel("Linear");
    const Model model = line.make({}, 0);
    for (const std::size_t m : {std::size_t(3), std::size_t(100), tvn::kArraySumRun, tvn::kArraySumRun + 1,
                                3 * tvn::kArraySumRun + 5, std::size_t(200'003)}) {
        SCOPED_TRACE(m);
        const Vec x = linspace(0.0, 1.0, m), u = noise(m, 5);
        Vec y(m);
        for (std::size_t i = 0; i < m; ++i)
            y[i] = 1e4 + 3.0 * x[i] + u[i];
        const ModelResult r = fitModel(model, y, line.guess(y, x, {}, 0), x);
        ASSERT_TRUE(r.success);
        const double mean = tvn::arraySum(y) / double(m);
        const double sstot = tvn::arraySum(y, [mean](double v) { return (v - mean) * (v - mean); });
        const double ssres = tvn::arraySum(r.residual, [](double v) { return v * v; });
        EXPECT_EQ(r.chisqr, ssres);
        if (m <= tvn::kArraySumRun) {
            EXPECT_EQ(r.rsquared, 1.0 - ssres / sstot);
        } else {
            long double s = 0, q = 0;
            for (const double v : y)
                s += v;
            const long double lmean = s / (long double)(m);
            for (const double v : y)
                q += (v - lmean) * (v - lmean);
            const double exact = 1.0 - double((long double)(ssres) / q);
            EXPECT_LE(std::fabs(r.rsquared - exact), 4.0 * std::fabs(1.0 - ssres / sstot - exact) + 1e-15);
        }
    }
}

// The sums gathered piece by piece are those of one pass over what each buffer holds last: pieces
// of whole and broken slices, two buffers written in turn, a buffer rewritten in part after the
// other, one never followed, rows past the last whole run.
TEST(FitModel, GatheredSumsFollowEachBuffersLastContents)
{
    const std::size_t m = 3 * tvn::kArraySumRun + 700, slice = GatheredSums::kSlice;
    const Vec y = noise(m, 11), first = noise(m, 12), second = noise(m, 13);
    struct Write {
        int buffer;  // 0 or 1
        const Vec *from;
        std::size_t begin, end;
    };
    const auto whole = [&](int buffer, const Vec *from) { return Write{buffer, from, 0, m}; };
    struct Case {
        const char *name;
        std::vector<Write> writes;
        std::vector<std::size_t> pieces;  // the pieces' lengths, in turn, for whole writes
    };
    const std::vector<Case> cases = {
        {"by slices", {whole(0, &first)}, {slice}},
        {"pieces across slices", {whole(0, &first)}, {700, 3 * slice + 5, 1}},
        {"two buffers in turn", {whole(0, &first), whole(1, &second), whole(0, &second)}, {slice}},
        {"rewritten in part",
         {whole(0, &first), whole(1, &first), {0, &second, slice + 100, 5 * slice - 30}},
         {2 * slice}},
        {"rewritten past the whole runs", {whole(0, &first), {0, &second, m - 300, m}}, {slice}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GatheredSums gathered(y);
        Vec buffers[2] = {Vec(m), Vec(m)};
        for (const Write &w : c.writes) {
            Vec &to = buffers[w.buffer];
            for (std::size_t at = w.begin, k = 0; at < w.end; ++k) {
                const std::size_t len = std::min(w.end - at, c.pieces[k % c.pieces.size()]);
                std::copy_n(w.from->begin() + std::ptrdiff_t(at), len, to.begin() + std::ptrdiff_t(at));
                gathered.written(at, std::span<const double>(to).subspan(at, len));
                at += len;
            }
        }
        for (const Vec &b : buffers) {
            const FitSums want = fitSums(b, y), got = gathered.sums(b);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got.squares), std::bit_cast<std::uint64_t>(want.squares));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got.spread), std::bit_cast<std::uint64_t>(want.spread));
        }
        const Vec other = second;  // a buffer nothing reported
        EXPECT_EQ(gathered.sums(other).squares, fitSums(other, y).squares);
    }
}

// Fits that gather their sums while they evaluate (analytic, longer than one run) state the
// statistics of their final residuals: fits of many trials from far starts, by the value path and
// by value and derivative in one call, weighted, at lengths of 1024- and of 8192-row blocks.
TEST(FitModel, GatheredStatisticsAreThoseOfTheFinalResiduals)
{
    for (const std::size_t m : {3 * tvn::kArraySumRun + 5, std::size_t(40'003)})
        for (const char *name : {"Gaussian", "Lorentzian", "Exponential"})
            for (const bool weighted : {false, true}) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(m) + (weighted ? " weighted" : ""));
                const LibraryModel &entry = *libraryModel(name);
                const Model model = entry.make({}, 1);
                const bool decay = std::string(name) == "Exponential";
                const Vec x = linspace(-5.0, 5.0, m), u = noise(m, 7);
                Vec y(m), w(m);
                for (std::size_t i = 0; i < m; ++i) {
                    y[i] = (decay ? 2.0 * std::exp(-(x[i] + 5.0) / 1.5) : 2.0 * std::exp(-0.5 * x[i] * x[i])) +
                           0.05 * u[i];
                    w[i] = 1.0 + 0.5 * std::cos(double(i));
                }
                const Parameters start = decay ? model.makeParams(std::vector<double>{0.2, 9.0})
                                               : model.makeParams(std::vector<double>{1.0, 3.0, 0.4});
                const ModelResult r =
                    fitModel(model, y, start, x, weighted ? std::span<const double>(w) : std::span<const double>{});
                ASSERT_TRUE(r.success);
                EXPECT_GT(r.nfev, 5);
                const FitSums want = fitSums(r.residual, y);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(r.chisqr), std::bit_cast<std::uint64_t>(want.squares));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(r.rsquared),
                          std::bit_cast<std::uint64_t>(1.0 - want.squares / want.spread));
            }
}

// The power law runs as exp(p log x) over whole pieces; where that does not hold (a negative base,
// zero, infinity) each point is pow's own, and the value, the derivative and both at once agree.
TEST(ModelLibrary, PowerLawOffThePositiveReals)
{
    const double inf = std::numeric_limits<double>::infinity();
    const Vec x = {-3.0, -0.5, -0.0, 0.0, 1e-300, 0.7, 2.5, 1e300, inf};
    const Model m = libraryModel("PowerLaw")->make({}, 0);
    for (const double exponent : {2.0, 1.5, -1.0, 0.0, 3.0}) {
        SCOPED_TRACE(exponent);
        const Model::Bound bound = m.bind(m.makeParams(std::vector<double>{1.5, exponent}));
        Vec value(x.size()), once(x.size()), jac(2 * x.size()), onceJac(2 * x.size());
        bound.eval(x, value);
        bound.derivative(x, jac);
        bound.evalWithDerivative(x, once, onceJac);
        for (std::size_t i = 0; i < x.size(); ++i) {
            SCOPED_TRACE(x[i]);
            const double expected = 1.5 * std::pow(x[i], exponent);
            if (x[i] > 0 && x[i] < inf && std::isfinite(expected) && expected != 0)
                EXPECT_NEAR(value[i] / expected, 1.0, 1e-13);
            else
                EXPECT_TRUE(std::bit_cast<std::uint64_t>(value[i]) == std::bit_cast<std::uint64_t>(expected) ||
                            (std::isnan(value[i]) && std::isnan(expected)))
                    << value[i] << " " << expected;
            EXPECT_TRUE(jac[x.size() + i] == 0 || jac[i] != 0);  // x^p log x is 0 where x^p is
        }
        for (std::size_t i = 0; i < jac.size(); ++i)
            EXPECT_TRUE(std::bit_cast<std::uint64_t>(jac[i]) == std::bit_cast<std::uint64_t>(onceJac[i]) ||
                        (std::isnan(jac[i]) && std::isnan(onceJac[i])));
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_TRUE(std::bit_cast<std::uint64_t>(value[i]) == std::bit_cast<std::uint64_t>(once[i]) ||
                        (std::isnan(value[i]) && std::isnan(once[i])));
    }
}

// Long data lands in the result copied on every core: the fitted points, weights and curves are
// the caller's and the model's to the bit, also when the fit ends where it started.
TEST(FitModel, LongResultsHoldTheirDataToTheBit)
{
    const std::size_t m = (1 << 18) + 12345;
    const Vec x = linspace(-3.0, 7.0, m), u = noise(m, 11);
    Vec y(m), w(m);
    for (std::size_t i = 0; i < m; ++i) {
        y[i] = 0.7 * x[i] - 1.2 + 0.1 * u[i];
        w[i] = 1.0 + 0.5 * double(i % 3);
    }
    const LibraryModel &line = *libraryModel("Linear");
    const Model model = line.make({}, 0);
    const ModelResult first = fitModel(model, y, line.guess(y, x, {}, 0), x, w);
    ASSERT_TRUE(first.success);
    // started at its own best values the fit ends there, its best curve a copy of its first
    const ModelResult again = fitModel(model, y, first.params, x, w);
    for (const ModelResult *r : {&first, &again}) {
        EXPECT_TRUE(std::ranges::equal(r->x, x));
        EXPECT_TRUE(std::ranges::equal(r->data, y));
        EXPECT_TRUE(std::ranges::equal(r->weights, w));
        EXPECT_TRUE(std::ranges::equal(r->bestFit, model.eval(r->params, x)));
        EXPECT_EQ(r->initFit.size(), m);
    }
    EXPECT_TRUE(std::ranges::equal(again.bestFit, again.initFit));

    // shared values: the result keeps the caller's own (no copy) and alive, and fits as the copy does
    SharedValues ys{Vec(y)}, xs{Vec(x)}, ws{Vec(w)};
    const double *given = ys.data();
    const ModelResult shared = fitModel(model, ys, first.params, xs, ws);
    ys = {};
    EXPECT_EQ(shared.data.data(), given);
    EXPECT_TRUE(std::ranges::equal(shared.data, y));
    EXPECT_EQ(shared.chisqr, again.chisqr);
    for (const std::string &name : model.paramNames())
        EXPECT_EQ(shared.params[name].value, again.params[name].value) << name;
    // a point left out: the result holds its own copy of the others
    Vec gap = y;
    gap[5] = std::nan("");
    FitOptions omit;
    omit.leastsq.nanPolicy = NanPolicy::Omit;
    const ModelResult left = fitModel(model, SharedValues(std::move(gap)), first.params, xs, ws, omit);
    EXPECT_EQ(left.omitted, 1u);
    ASSERT_EQ(left.x.size(), m - 1);
    EXPECT_NE(left.x.data(), xs.data());
    EXPECT_EQ(left.x[5], x[6]);
    EXPECT_EQ(left.weights[5], w[6]);
    EXPECT_TRUE(left.success);
}

namespace {

// Pages this process has faulted in so far.
long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

}  // namespace

// A fit of millions of points writes buffers longer than the C allocator keeps once freed: the next
// fit of as many points takes them again instead of faulting in hundreds of megabytes of fresh
// pages, and fits as the first did.
TEST(FitModel, RepeatedLongFitsTakeTheLastFitsBuffers)
{
    const std::size_t m = std::size_t(5) << 20;  // 40 MiB a buffer
    const Vec u = noise(4096, 13);
    Vec x(m), y(m);
    for (std::size_t i = 0; i < m; ++i) {
        x[i] = 10.0 * double(i) / double(m - 1);
        y[i] = 0.7 * x[i] - 1.2 + 0.1 * u[i % u.size()];
    }
    const SharedValues xs(nullptr, x), ys(nullptr, y);
    const LibraryModel &line = *libraryModel("Linear");
    const Model model = line.make({}, 0);
    const Parameters start = model.makeParams(std::vector<double>{1.0, 0.0});
    const auto fit = [&](bool analytic) {
        FitOptions options;
        options.useDerivative = analytic;
        return fitModel(model, ys, start, xs, {}, options);
    };
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (const bool analytic : {true, false}) {
        SCOPED_TRACE(analytic ? "analytic" : "differences");
        Vec residual, best;
        double chisqr = 0;
        {
            const ModelResult first = fit(analytic);
            ASSERT_TRUE(first.success);
            residual.assign(first.residual.begin(), first.residual.end());
            best.assign(first.bestFit.begin(), first.bestFit.end());
            chisqr = first.chisqr;
        }
        const long before = minorFaults();
        const ModelResult again = fit(analytic);
        const long faults = minorFaults() - before;
        // the buffers' pages number 10240 each; a fit that faulted them in again would show several
        EXPECT_LT(faults, 2000) << faults << " pages faulted in";
        EXPECT_EQ(bits(again.chisqr), bits(chisqr));
        ASSERT_EQ(again.residual.size(), m);
        for (std::size_t i = 0; i < m; i += 997) {
            ASSERT_EQ(bits(again.residual[i]), bits(residual[i])) << i;
            ASSERT_EQ(bits(again.bestFit[i]), bits(best[i])) << i;
        }
    }
    EXPECT_LE(tvn::fit::detail::recycledBytes(), std::size_t(512) << 20);
}
