// 3-D axes: output in every format, refused input, mouse rotation and zoom, depth shading of
// scatter points, the colour bar beside a surface, tight layout with 3-D axes and a log z axis.
#include <cmath>

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "plot/axes3d.h"
#include "plot/colorbar.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

struct Grid {
    std::vector<double> x, y, z;
    int rows, cols;
};

Grid peaks(int rows, int cols)
{
    Grid g{{}, {}, {}, rows, cols};
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            const double x = -3 + 6.0 * j / (cols - 1), y = -3 + 6.0 * i / (rows - 1);
            g.x.push_back(x);
            g.y.push_back(y);
            g.z.push_back(std::exp(-(x * x + y * y) / 3) * 2 + 0.3 * std::sin(2 * x));
        }
    return g;
}

Axes3D *axes3d(Figure &fig)
{
    return dynamic_cast<Axes3D *>(fig.addSubplot(1, 1, 1, "3d"));
}

// The share of pixels darker than near-white.
double ink(const QImage &img)
{
    std::size_t n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) < 3 * 200)
                ++n;
        }
    return double(n) / (double(img.width()) * img.height());
}

}  // namespace

TEST(Axes3d, SurfaceWithColorbarInEveryFormat)
{
    rc().resetToDefaults();
    Figure fig;
    Axes3D *ax = axes3d(fig);
    ASSERT_NE(ax, nullptr);
    const Grid g = peaks(60, 40);
    SurfaceOptions o;
    o.cmap = "viridis";
    auto surf = ax->plotSurface(g.x, g.y, g.z, g.rows, g.cols, o);
    ax->setZlabel("height");
    auto cb = fig.colorbar(surf, ax);
    ASSERT_TRUE(cb);
    const auto [lo, hi] = surf->clim();
    ASSERT_TRUE(lo && hi);
    EXPECT_LT(*lo, *hi);
    // 60 x 40 at most 50 samples a side: strides 2 and 1 give 30 x 39 polygons
    EXPECT_EQ(surf->size(), std::size_t(30 * 39));

    const QImage img = fig.renderImage();
    EXPECT_GT(ink(img), 0.1);
    for (const char *fmt : {"png", "svg", "pdf"}) {
        SaveOptions so;
        so.format = fmt;
        const QByteArray bytes = fig.saveToBuffer(so);
        EXPECT_GT(bytes.size(), 1000) << fmt;
        if (QByteArray(fmt) == "svg") {  // every polygon is a path of its own
            EXPECT_GE(bytes.count("<path"), qsizetype(surf->size())) << fmt;
        }
    }
}

TEST(Axes3d, RefusesBadInputAndChangesNothing)
{
    Figure fig;
    Axes3D *ax = axes3d(fig);
    const Grid g = peaks(5, 4);
    const auto limitsBefore = ax->xlim3d();
    const std::vector<std::function<void()>> bad = {
        [&] { ax->plotSurface(g.x, g.y, std::vector<double>(g.z.begin(), g.z.end() - 1), 5, 4); },
        [&] {
            WireframeOptions o;
            o.rstride = 1;
            o.rcount = 3;
            ax->plotWireframe(g.x, g.y, g.z, 5, 4, o);
        },
        [&] {
            WireframeOptions o;
            o.rstride = 0;
            o.cstride = 0;
            ax->plotWireframe(g.x, g.y, g.z, 5, 4, o);
        },
        [&] {
            ax->plot3D({1, 2}, {1, 2}, {1, 2, 3});
        },
        [&] { ax->setProjType("fisheye"); },
        [&] { ax->setProjType("persp", 0.0); },
        [&] {
            ax->setBoxAspect3d(Vec3{1, 1, 1}, 0);
        },
        [&] { ax->setZscale("cubic"); },
        [&] { ax->setZlim(std::nan(""), 1); },
        [&] { ax->setMargins3d(std::nullopt, std::nullopt, -0.7); },
        [&] { fig.addSubplot(2, 2, 2, "hammer"); },
    };
    for (std::size_t i = 0; i < bad.size(); ++i)
        EXPECT_THROW(bad[i](), tvn::ValueError) << "case " << i;
    EXPECT_TRUE(ax->children().empty());
    EXPECT_EQ(ax->xlim3d(), limitsBefore);
    EXPECT_EQ(fig.axes().size(), 1u);
}

TEST(Axes3d, MouseRotationAndZoomFollowTheDrag)
{
    Figure fig;
    Axes3D *ax = axes3d(fig);
    ax->plot3D({0, 1}, {0, 1}, {0, 1});
    fig.renderImage();
    const TransformPtr td = ax->transData();
    const auto [x0, x1] = ax->xlim();
    const auto [y0, y1] = ax->ylim();
    // half the picture window to the right turns the azimuth back by 90 degrees
    const QPointF from = td->map({0, 0}), right = td->map({(x1 - x0) / 2, 0}), up = td->map({0, (y1 - y0) / 4});
    ax->dragRotate(from, right);
    EXPECT_NEAR(ax->azim(), -150, 1e-9);
    EXPECT_NEAR(ax->elev(), 30, 1e-9);
    ax->dragRotate(from, up);
    EXPECT_NEAR(ax->elev(), -15, 1e-9);
    // a quarter of the window's height upwards widens every range by a quarter on each side
    const auto before = ax->zlim3d();
    ax->dragZoom(from, up);
    const double w = before.second - before.first;
    EXPECT_NEAR(ax->zlim3d().first, before.first - w / 4, 1e-12);
    EXPECT_NEAR(ax->zlim3d().second, before.second + w / 4, 1e-12);
    EXPECT_FALSE(ax->autoscaleOn(2));
}

TEST(Axes3d, ScatterDrawsFarToNearAndFadesWithDepth)
{
    Figure fig;
    Axes3D *ax = axes3d(fig);
    ax->viewInit(0, 0);        // looking along -x: larger x is nearer
    ax->setProjType("ortho");  // depth linear in x
    ScatterOptions o;
    o.c = QStringLiteral("red");
    o.s = {10, 20, 30};
    auto pc = ax->scatter3D({0, 2, 1}, {0, 0, 0}, {0, 0, 0}, o);
    EXPECT_NEAR(ax->margins3d()[2], 0.05, 0);
    fig.renderImage();
    // far to near: x = 0, 1, 2 with their own sizes
    ASSERT_EQ(pc->offsets().size(), 3u);
    EXPECT_EQ(pc->sizes(), (std::vector<double>{10, 30, 20}));
    const auto fc = pc->facecolors();
    ASSERT_EQ(fc.size(), 3u);
    EXPECT_NEAR(fc[0].a, 0.3, 1e-12);
    EXPECT_NEAR(fc[1].a, 0.65, 1e-12);
    EXPECT_NEAR(fc[2].a, 1.0, 1e-12);
    pc->setDepthshade(false);
    for (const Rgba &c : pc->facecolors())
        EXPECT_EQ(c.a, 1.0);
    // without sizes the markers take the 3-D default, smaller than the 2-D one
    EXPECT_EQ(ax->scatter3D({0}, {0}, {0})->sizes(), (std::vector<double>{20}));
}

TEST(Axes3d, TightLayoutKeepsTheLabelsInTheFigure)
{
    Figure fig;
    Axes3D *ax = axes3d(fig);
    const Grid g = peaks(20, 20);
    ax->plotWireframe(g.x, g.y, g.z, g.rows, g.cols);
    ax->setXlabel("a long x label");
    ax->setYlabel("a long y label");
    ax->setZlabel("a long z label");
    fig.tightLayout();
    const Bbox b = ax->tightBbox(fig.dpi());
    EXPECT_GE(b.x0, -1);
    EXPECT_GE(b.y0, -1);
    EXPECT_LE(b.x1, fig.widthPx() + 1);
    EXPECT_LE(b.y1, fig.heightPx() + 1);
}

TEST(Axes3d, LogZPlacesValuesByTheirLogarithm)
{
    rc().resetToDefaults();
    Figure fig;
    Axes3D *ax = axes3d(fig);
    ax->setProjType("ortho");  // the picture is then affine in the placed values
    // a 4 x 4 surface rising from 1 to 1000 along x, one vertex at zero
    Grid g{{}, {}, {}, 4, 4};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            g.x.push_back(j);
            g.y.push_back(i);
            g.z.push_back(i == 3 && j == 0 ? 0.0 : std::pow(10.0, j));
        }
    auto surface = ax->plotSurface(g.x, g.y, g.z, g.rows, g.cols);
    auto dots = ax->scatter3D({1, 2}, {1, 2}, {-1, 100});
    ax->setMargins3d(std::nullopt, std::nullopt, 0);
    ax->setZscale("log");
    EXPECT_EQ(ax->zscale(), "log");
    EXPECT_EQ(ax->zaxis().majorLocator()->className(), "LogLocator");
    // autoscaled from the smallest positive value: the zero and the negative one have no place
    EXPECT_EQ(ax->zlim3d(), (std::pair<double, double>{1, 1000}));

    auto share = [&](double z) {
        const Vec3 lo = ax->projectPoint(0, 0, 1), hi = ax->projectPoint(0, 0, 1000), p = ax->projectPoint(0, 0, z);
        return (p[1] - lo[1]) / (hi[1] - lo[1]);
    };
    EXPECT_NEAR(share(10), 1.0 / 3, 1e-12);
    EXPECT_NEAR(share(100), 2.0 / 3, 1e-12);
    EXPECT_TRUE(std::isnan(ax->projectPoint(0, 0, 0)[1]));

    const QImage img = fig.renderImage();
    EXPECT_GT(ink(img), 0.02);
    // the point at -1 is left out of the drawing, not drawn at a made-up place
    EXPECT_EQ(dots->offsets().size(), 2u);
    EXPECT_FALSE(std::isfinite(dots->offsets()[0].y()));
    ASSERT_EQ(surface->drawOrder().size(), surface->size());
    const Axis3D::Placed z = ax->zaxis().place();
    // four decades, then the minor ticks 2..9 between each two
    ASSERT_EQ(z.tickLocs.size(), 28u);
    EXPECT_EQ(std::vector<double>(z.tickLocs.begin(), z.tickLocs.begin() + 4), (std::vector<double>{1, 10, 100, 1000}));
    EXPECT_EQ(z.tickLocs[4], 2);
    EXPECT_FALSE(z.tickMinor[3]);
    EXPECT_TRUE(z.tickMinor[4]);
    // the ticks are as far apart on the picture as decades are, a 2 at log10(2) of a decade
    const double step = z.tickLabelAnchors[1].y() - z.tickLabelAnchors[0].y();
    EXPECT_NEAR(z.tickLabelAnchors[3].y() - z.tickLabelAnchors[2].y(), step, 1e-12);
    EXPECT_NEAR((z.tickLabelAnchors[4].y() - z.tickLabelAnchors[0].y()) / step, std::log10(2.0), 0.01);

    // limits at or below zero keep the end they had; a zoom widens by decades
    ax->setZlim(-5, 100);
    EXPECT_EQ(ax->zlim3d(), (std::pair<double, double>{1, 100}));
    const TransformPtr td = ax->transData();
    const auto [y0, y1] = ax->ylim();
    ax->dragZoom(td->map({0, 0}), td->map({0, (y1 - y0) / 4}));
    EXPECT_NEAR(std::log10(ax->zlim3d().first), -0.5, 1e-12);
    EXPECT_NEAR(std::log10(ax->zlim3d().second), 2.5, 1e-12);

    // back to linear: z placed as it is again
    ax->setZlim(1, 1000);
    ax->setZscale("linear");
    EXPECT_NEAR(share(10), 9.0 / 999, 1e-12);
    EXPECT_EQ(ax->zaxis().majorLocator()->className(), "AutoLocator");
}
