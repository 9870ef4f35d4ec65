// Current-voltage analysis kernels: the worked example and a non-uniform case against the
// reference libraries (linregress, gradient with coordinates, linear interpolation with
// extrapolation). Tolerance 1e-12 relative.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "dsp/ivanalysis.h"
#include "dsp_oracle.h"

using namespace tvn;
using namespace tvn::dsp;
using tvn::testing::fromJson;
using tvn::testing::maxAbs;
using tvn::testing::maxAbsDiff;
using tvn::testing::toJson;

// Current is exactly twice the voltage and every step is 20, so slopes and gradients come out as
// small whole numbers that need no reference run.
TEST(IvAnalysis, LinearDeviceExample)
{
    const std::vector<double> v{-40, -20, 0, 20, 40}, i{-80, -40, 0, 40, 80};
    const IvAnalysis r = ivanalysis(v, i);
    EXPECT_DOUBLE_EQ(r.positive.slope, 2);
    EXPECT_DOUBLE_EQ(r.negative.slope, 2);
    EXPECT_DOUBLE_EQ(r.all.slope, 2);
    // The sample with V = 0 sits at index 2, and its current is I0.
    EXPECT_EQ(r.idx0, 2);
    EXPECT_EQ(r.I0, 0);
    for (double g : r.dIdV)
        EXPECT_DOUBLE_EQ(g, 2);
    for (double g : r.d2IdV2)
        EXPECT_DOUBLE_EQ(g, 0);
    EXPECT_EQ(r.Vpk, -40);  // a tie: the first position wins
    // Only positive voltages enter the curve; each entry is the magnitude of I(V0) / I(-V0), here
    // 40/40 and 80/80.
    EXPECT_EQ(r.rrVoltages, (std::vector<double>{20, 40}));
    EXPECT_EQ(r.rr, (std::vector<double>{1, 1}));
    EXPECT_TRUE(std::isnan(r.ratio[2]));  // V = 0
}

TEST(IvAnalysis, FailuresAndGaps)
{
    // One negative level (twice): its line fit has all x equal.
    EXPECT_THROW(ivanalysis(std::vector<double>{-20, -20, 0, 20, 40}, std::vector<double>{-1, -2, 0, 3, 4}),
                 ValueError);
    // No points at all is an error, whereas a single point gives a NaN slope without throwing.
    EXPECT_THROW(linregress(std::vector<double>{}, std::vector<double>{}), ValueError);
    EXPECT_TRUE(std::isnan(linregress(std::vector<double>{1}, std::vector<double>{2}).slope));
    // A vanishing current at -V0 leaves a gap in the rectification curve.
    const IvAnalysis r = ivanalysis(std::vector<double>{-40, -20, 0, 20, 40}, std::vector<double>{-30, 0, 0, 40, 80});
    // At V0 = 20 the divisor I(-20) is 0, so the entry keeps its place as NaN; at V0 = 40 the
    // ratio is 80/30.
    EXPECT_TRUE(std::isnan(r.rr[0]));
    EXPECT_FALSE(std::isnan(r.rr[1]));
}

TEST(IvAnalysis, MatchesReferenceOnNonUniformSteps)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    // The last voltage is out of order: the gradients see a step of -170 there, while
    // interpolation must go by voltage, not position. For V0 = 90 the current at -90 lies beyond
    // the data; the line through -80 and -60 gives -315, so the ratio is 300/315.
    const std::vector<double> v{-60, -35, -10, 0, 5, 25, 50, 90, -80};
    const std::vector<double> i{-150, -60, -9, 0.5, 6, 40, 130, 300, -260};
    const IvAnalysis r = ivanalysis(v, i);
    const QString code = R"(
import sys, json, numpy as np
from scipy import stats, interpolate
d = json.load(sys.stdin)
v = np.array(d['v']); c = np.array(d['i'])
g = np.gradient(c, v); g2 = np.gradient(g, v)
pos, neg = v > 0, v < 0
f = interpolate.interp1d(v, c, kind='linear', fill_value='extrapolate')
rr = [abs(f(v0) / f(-v0)) if abs(f(-v0)) > 1e-15 else float('nan') for v0 in v[pos]]
out = {'g': g.tolist(), 'g2': g2.tolist(), 'rr': [float(x) for x in rr],
       'fits': [stats.linregress(v[pos], c[pos])[:2], stats.linregress(v[neg], c[neg])[:2], stats.linregress(v, c)[:2]],
       'vmax': float(v[np.argmax(g)]), 'vmin': float(v[np.argmin(g)]), 'vpk': float(v[np.argmax(g2)])}
print(json.dumps(out))
)";
    QString err;
    const QJsonObject out = tvn::testing::runJsonOracle(code, {{"v", toJson(v)}, {"i", toJson(i)}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    const auto g = fromJson(out["g"]), g2 = fromJson(out["g2"]), rr = fromJson(out["rr"]);
    EXPECT_LE(maxAbsDiff(g, r.dIdV), 1e-12 * maxAbs(g));
    EXPECT_LE(maxAbsDiff(g2, r.d2IdV2), 1e-12 * maxAbs(g2));
    ASSERT_EQ(rr.size(), r.rr.size());
    EXPECT_LE(maxAbsDiff(rr, r.rr), 1e-12 * maxAbs(rr));
    const QJsonArray fits = out["fits"].toArray();
    // Must keep the order of the script's fits list: positive, negative, all points.
    const LineFit mine[] = {r.positive, r.negative, r.all};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(fits[k].toArray()[0].toDouble(), mine[k].slope, 1e-12 * std::abs(mine[k].slope));
        // The added 1 keeps the tolerance from shrinking to nothing when an intercept is close to
        // zero.
        EXPECT_NEAR(fits[k].toArray()[1].toDouble(), mine[k].intercept, 1e-10 * (1 + std::abs(mine[k].intercept)));
    }
    // Both sides pick an element of v rather than compute a voltage, so exact equality holds once
    // they agree on the position.
    EXPECT_EQ(out["vmax"].toDouble(), r.Vmax);
    EXPECT_EQ(out["vmin"].toDouble(), r.Vmin);
    EXPECT_EQ(out["vpk"].toDouble(), r.Vpk);
}
