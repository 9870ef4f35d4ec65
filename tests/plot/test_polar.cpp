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

// Lines and markers outside a wedge or inside an annulus's hole are clipped away, in raster output;
// the same drawing inside the wedge shows. The theta span over a full turn is refused unchanged.
TEST(Polar, WhatIsDrawnKeepsToTheWedge)
{
    rc().resetToDefaults();
    struct Case {
        const char *what;
        double tmin, tmax, rmin;
        std::optional<double> rorigin;
        std::vector<double> outT, outR, inT, inR;
    };
    const double pi = std::numbers::pi;
    std::vector<double> turn, half, ring;
    for (int i = 0; i <= 60; ++i) {
        turn.push_back(2 * pi * i / 60);
        half.push_back(0.5);
        ring.push_back(1.5);
    }
    const Case cases[] = {
        {"half disc", 0, 180, 0, std::nullopt, {1.5 * pi, 1.5 * pi}, {0.3, 2}, {0.5 * pi, 0.5 * pi}, {0.3, 2}},
        {"ring", 0, 360, 1, 0.0, turn, half, turn, ring},
    };
    for (const Case &c : cases) {
        for (const char *fmt : {"r-", "ro"}) {
            int red[2] = {0, 0};
            for (int inside = 0; inside < 2; ++inside) {
                Figure fig;
                auto *ax = dynamic_cast<PolarAxes *>(fig.addSubplot(1, 1, 1, "polar"));
                ASSERT_NE(ax, nullptr);
                ax->plot(inside ? c.inT : c.outT, inside ? c.inR : c.outR, fmt);
                ax->setThetalim(c.tmin, c.tmax);
                ax->setRlim(c.rmin, 2.0);
                if (c.rorigin)
                    ax->setRorigin(*c.rorigin);
                const QImage img = fig.renderImage();
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x) {
                        const QRgb p = img.pixel(x, y);
                        red[inside] += qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90;
                    }
            }
            EXPECT_EQ(red[0], 0) << c.what << " " << fmt;
            EXPECT_GT(red[1], 40) << c.what << " " << fmt;
        }
    }
    Figure fig;
    auto *ax = dynamic_cast<PolarAxes *>(fig.addSubplot(1, 1, 1, "polar"));
    ax->setThetalim(10, 80);
    EXPECT_THROW(ax->setThetalim(0, 400), tvn::ValueError);
    EXPECT_DOUBLE_EQ(ax->thetamin(), 10);
    EXPECT_DOUBLE_EQ(ax->thetamax(), 80);
}
