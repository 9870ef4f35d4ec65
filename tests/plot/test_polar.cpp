// Polar axes: a curve drawn through the projection in every format, display points mapped back to
// (theta, r), and refused settings.
#include <cmath>
#include <numbers>

#include <QImage>

#include <gtest/gtest.h>

#include "plot/figure.h"
#include "plot/polar.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

TEST(Polar, DrawsThroughTheProjectionAndMapsBack)
{
    rc().resetToDefaults();
    Figure fig;
    auto *ax = dynamic_cast<PolarAxes *>(fig.addSubplot(1, 1, 1, "polar"));
    ASSERT_NE(ax, nullptr);
    std::vector<double> t, r;
    for (int i = 0; i < 100; ++i) {
        t.push_back(2 * std::numbers::pi * i / 99);
        r.push_back(1 + 0.5 * std::sin(3 * t.back()));
    }
    ax->plot(t, r);
    ax->setTitle("petals");
    const QImage img = fig.renderImage();
    // the curve is drawn in the line colour somewhere off the centre row, not as a cartesian plot
    int blue = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qBlue(p) > 150 && qRed(p) < 80)
                ++blue;
        }
    EXPECT_GT(blue, 300);
    for (const char *fmt : {"svg", "pdf"}) {
        SaveOptions so;
        so.format = fmt;
        EXPECT_GT(fig.saveToBuffer(so).size(), 1000) << fmt;
    }
    // display points come back as (theta, r)
    for (double theta : {0.3, 2.0, 4.5})
        for (double rr : {0.2, 1.1}) {
            const QPointF d = ax->toDisplay(theta, rr);
            const QPointF back = ax->projection()->inverted()->map(d);
            EXPECT_NEAR(back.x(), theta, 1e-9);
            EXPECT_NEAR(back.y(), rr, 1e-9);
        }
    EXPECT_THROW(ax->setThetaZeroLocation("up"), tvn::ValueError);
    EXPECT_THROW(ax->setThetaDirection(2), tvn::ValueError);
    ax->setThetaZeroLocation("N");
    EXPECT_NEAR(ax->thetaOffset(), std::numbers::pi / 2, 1e-15);
    ax->setThetaDirection(QStringLiteral("clockwise"));
    EXPECT_EQ(ax->thetaDirection(), -1);
}
