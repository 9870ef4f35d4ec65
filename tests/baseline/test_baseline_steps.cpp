// The intermediate steps of cwt_br and mpspline against the reference's recorded values: a wrong
// threshold, anchor or window can still land inside the end result's tolerance on one signal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "baseline/classification.h"
#include "baseline/methods.h"
#include "fixtures.h"

using namespace tvn::baseline;
using tvn::Dict;
using namespace tvn::baseline::testing;

namespace {

struct ReferenceCase {
    std::string id;
    Signal signal;
    Dict params;
    QJsonObject steps;    // the recorded intermediate values
    QJsonObject details;  // the case's fit details
};

// Every case of `method` in intermediates.json with its signal and parameters from the family file.
std::vector<ReferenceCase> casesOf(const char *method, const char *familyFile)
{
    const QJsonObject family = loadFixture(familyFile);
    const QJsonObject recorded = loadFixture("intermediates.json");
    const auto sigs = loadSignals(family);
    std::map<std::string, QJsonObject> byId;
    for (const auto &mv : family.value("methods").toArray())
        for (const auto &cv : mv.toObject().value("cases").toArray())
            byId[cv.toObject().value("id").toString().toStdString()] = cv.toObject();
    std::vector<ReferenceCase> out;
    for (const auto &sv : recorded.value(method).toArray()) {
        const QJsonObject steps = sv.toObject();
        const std::string id = steps.value("id").toString().toStdString();
        const QJsonObject &c = byId.at(id);
        out.push_back({id, sigs.at(c.value("signal").toString().toStdString()), toParams(c.value("params").toObject()),
                       steps, c.value("details").toObject()});
    }
    return out;
}

std::string maskText(const std::vector<double> &values)
{
    std::string s;
    for (double v : values)
        s += v != 0 ? '1' : '0';
    return s;
}

template <typename T> std::string maskText(const std::vector<T> &values)
{
    std::string s;
    for (auto v : values)
        s += v ? '1' : '0';
    return s;
}

double relative(double got, double want)
{
    return std::fabs(got - want) / std::fabs(want);
}

}  // namespace

// The scales tried, each histogram round's bins, start values and fitted Gaussian, the noise
// width, the initial mask (which on negative_events decides the whole fit) and the number of
// refitting rounds from there.
TEST(BaselineSteps, CwtBrThresholdFollowsTheHistogramFit)
{
    const auto cases = casesOf("cwt_br", "classification.json");
    ASSERT_EQ(cases.size(), 9u);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        classification::CwtBrSteps steps;
        const FitResult r = classification::cwtBrWithSteps(c.signal.y, c.signal.x, c.params, &steps);
        EXPECT_EQ(r.iterations, c.details.value("iterations").toInt());
        std::vector<std::int64_t> scales;
        for (const auto &v : c.steps.value("scales_tried").toArray())
            scales.push_back(v.toInteger());
        EXPECT_EQ(steps.scalesTried, scales);
        EXPECT_EQ(steps.scale, c.steps.value("scale").toInteger());

        const QJsonArray rounds = c.steps.value("histogram_rounds").toArray();
        ASSERT_EQ(steps.threshold.rounds.size(), std::size_t(rounds.size()));
        for (qsizetype i = 0; i < rounds.size(); ++i) {
            const QJsonObject want = rounds[i].toObject();
            const auto &got = steps.threshold.rounds[std::size_t(i)];
            const QJsonArray p0 = want.value("p0").toArray();
            EXPECT_EQ(got.binsFitted, std::size_t(want.value("bins_fitted").toInteger())) << "round " << i;
            EXPECT_LE(relative(got.startHeight, p0[0].toDouble()), 1e-8) << "round " << i;
            EXPECT_LE(relative(got.startLogSigma, p0[1].toDouble()), 1e-8) << "round " << i;
            // the fit stops where the reference's stops: another stopping step moves the result by
            // about 1e-5, while rounding in the residuals moves it by about 1e-9 (through the
            // forward-difference Jacobian)
            EXPECT_LE(relative(got.height, want.value("height").toDouble()), 1e-8) << "round " << i;
            EXPECT_LE(relative(got.sigma, want.value("sigma").toDouble()), 1e-8) << "round " << i;
        }
        EXPECT_LE(relative(steps.threshold.sigma, c.steps.value("sigma_opt").toDouble()), 1e-8);
        const std::string mask = maskText(toVector(c.steps.value("initial_mask")));
        EXPECT_EQ(maskText(steps.initialMask), mask);
    }
}

// The closing weights, the smoothing fit, the half window found on it (38, 47 and 25 on the three
// signals) and the anchor weights.
TEST(BaselineSteps, MpsplineAnchorsComeFromTheSmoothedCurve)
{
    const auto cases = casesOf("mpspline", "morphological.json");
    ASSERT_EQ(cases.size(), 9u);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        morphological::MpsplineSteps steps;
        morphological::mpsplineWithSteps(c.signal.y, c.signal.x, c.params, &steps);
        EXPECT_EQ(maskText(steps.closingWeights), maskText(toVector(c.steps.value("closing_weights"))));
        const std::vector<double> fit = toVector(c.steps.value("spline_fit"));
        ASSERT_EQ(steps.splineFit.size(), fit.size());
        EXPECT_LE(maxDeviation(steps.splineFit, fit, c.signal.y), 1e-10);
        EXPECT_EQ(steps.halfWindow, std::size_t(c.steps.value("half_window").toInteger()));
        EXPECT_EQ(steps.finalWeights, toVector(c.steps.value("final_weights")));
    }
}
