#include <gtest/gtest.h>

#include <cmath>

#include <QTest>

#include "camera/regionmath.h"
#include "camera/regionshapes.h"
#include "camerafixture.h"

using namespace tvn;
using namespace tvn::camera;

namespace {

// An offscreen image plot of known size whose axes run over a 640 x 480 image.
struct ShapeHost {
    QCustomPlot plot;
    ShapeHost()
    {
        plot.resize(640, 480);
        plot.axisRect()->setAutoMargins(QCP::msNone);
        plot.axisRect()->setMargins(QMargins(0, 0, 0, 0));
        plot.xAxis->setRange(0, 640);
        plot.yAxis->setRange(0, 480);
        plot.replot();
    }
};

void expectNear(QPointF a, QPointF b, const char *what)
{
    EXPECT_NEAR(a.x(), b.x(), 1e-9) << what;
    EXPECT_NEAR(a.y(), b.y(), 1e-9) << what;
}

}  // namespace

// A pixel belongs to a region when its centre lies inside it: a size-w region covers w pixels
// wherever the region's edges fall, and nothing outside the image.
TEST(RegionMath, CoveredPixelsTakeThePixelCentresInside)
{
    struct Case {
        double lo, hi;
        long long count;
        fastview::PixelRange want;
    } cases[] = {
        {0, 10, 100, {0, 10}},       {0.4, 10.4, 100, {0, 10}}, {0.6, 10.6, 100, {1, 11}},
        {-5, 3, 100, {0, 3}},        {95, 130, 100, {95, 100}}, {90 + 5, 100 + 5, 100, {95, 100}},
        {100, 110, 100, {100, 100}}, {-10, -1, 100, {0, 0}},    {5, 5, 100, {0, 0}},
        {2.2, 2.4, 100, {2, 2}},     {2.4, 2.6, 100, {2, 3}},   {0, 1340, 1340, {0, 1340}},
        {NAN, 3, 100, {0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fastview::coveredPixels(c.lo, c.hi, c.count), c.want) << c.lo << ".." << c.hi;
}

// A[r, c] = r + 1000 c: the mean of rows 0..9 is 4.5 + 1000 c, their sum 45 + 10000 c.
TEST(RegionMath, RowReductionsOverABlock)
{
    const NdArray a =
        camera::testing::pixels(DType::Float64, 100, 40, [](long long r, long long c) { return r + 1000.0 * c; });
    const PixelBlock block = coveredBlock(QRectF(0, 0, 40, 10), 100, 40);
    const auto mean = reduceRows(a, block, Reduce::Mean);
    const auto sum = reduceRows(a, block, Reduce::Sum);
    ASSERT_EQ(mean.size(), 40u);
    for (std::size_t c = 0; c < 40; ++c) {
        EXPECT_DOUBLE_EQ(mean[c], 4.5 + 1000.0 * double(c));
        EXPECT_DOUBLE_EQ(sum[c], 45 + 10000.0 * double(c));
    }
    // One row: that row with either method; no rows: NaN means, zero sums.
    const PixelBlock one{{7, 8}, {10, 20}};
    EXPECT_EQ(reduceRows(a, one, Reduce::Mean), reduceRows(a, one, Reduce::Sum));
    EXPECT_DOUBLE_EQ(reduceRows(a, one, Reduce::Mean)[0], 7 + 10000.0);
    const PixelBlock none{{0, 0}, {0, 3}};
    EXPECT_TRUE(std::isnan(reduceRows(a, none, Reduce::Mean)[0]));
    EXPECT_EQ(reduceRows(a, none, Reduce::Sum)[0], 0.0);
    EXPECT_EQ(reduceFromText("mean"), Reduce::Mean);
    EXPECT_EQ(reduceFromText("median"), Reduce::Sum);
    EXPECT_THROW(reduceRows(a, PixelBlock{{0, 101}, {0, 3}}, Reduce::Sum), IndexError);
    const auto block2 = blockValues(a, PixelBlock{{2, 4}, {5, 7}});
    EXPECT_EQ(block2, (std::vector<double>{5002, 6002, 5003, 6003}));
}

// A band laid along the rows samples at the pixel centres, so it reads what the rectangle over
// the same pixels reads; off the image it gives no samples.
TEST(RegionMath, BandSamplesAlongAndAcross)
{
    const NdArray a =
        camera::testing::pixels(DType::UInt16, 20, 30, [](long long r, long long c) { return r + 100.0 * c; });
    const BandSamples flat = sampleBand(a, QPointF(0, 0), 30, 10, 0);
    ASSERT_EQ(flat.along, 30);
    ASSERT_EQ(flat.across, 10);
    const auto across = reduceAcross(flat, Reduce::Mean);
    const auto rect = reduceRows(a, coveredBlock(QRectF(0, 0, 30, 10), 20, 30), Reduce::Mean);
    for (std::size_t i = 0; i < 30; ++i)
        EXPECT_NEAR(across[i], rect[i], 1e-9);
    // Down a column at 90 degrees: the band runs along y, its width across x.
    const BandSamples down = sampleBand(a, QPointF(12, 0), 20, 4, 90);
    ASSERT_EQ(down.along, 20);
    const auto col = reduceAcross(down, Reduce::Mean);
    for (int r = 0; r < 20; ++r)
        EXPECT_NEAR(col[std::size_t(r)], r + 100.0 * 9.5, 1e-9) << r;  // columns 8..11
    // Half off the image: only the samples inside count; wholly off: NaN.
    const auto half = reduceAcross(sampleBand(a, QPointF(0, 15), 30, 10, 0), Reduce::Mean);
    EXPECT_NEAR(half[0], 17.0, 1e-9);
    EXPECT_TRUE(std::isnan(reduceAcross(sampleBand(a, QPointF(0, 40), 30, 10, 0), Reduce::Mean)[0]));
    // A 45-degree band has more steps along it than columns under its bounding box.
    const BandSamples slope = sampleBand(a, QPointF(0, 0), 28.2842712, 1, 45);
    EXPECT_EQ(slope.along, 29);
    EXPECT_TRUE(sampleBand(a, QPointF(0, 0), 0, 5, 0).values.empty());
}

TEST(RegionMath, WavelengthLineThroughTheEnds)
{
    std::vector<double> w(1340);
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = 500 + 200.0 * std::pow(double(i) / 1339, 2);  // curved between the ends
    const WavelengthLine f = fitWavelength(w, 1340);
    EXPECT_DOUBLE_EQ(f(0), 500);
    EXPECT_NEAR(f(1339), 700, 1e-12);
    EXPECT_NEAR(f(669.5), 600, 1e-12);
    const std::vector<double> one{532, 540};
    EXPECT_EQ(fitWavelength(one, 1)(0), 536);
    EXPECT_EQ(fitWavelength(one, 1)(7), 536);
    EXPECT_EQ(fitWavelength(std::vector<double>{500, 600, 700, 800}, 3)(2), 800);  // first and last
    EXPECT_THROW(fitWavelength({}, 5), ValueError);
}

TEST(RegionShapes, QuadHandlesNamesAndVeto)
{
    ShapeHost host;
    for (const bool flags : {false, true}) {
        auto &q = *new QuadROI(&host.plot, QPointF(0, 0), QSizeF(640, 10), flags, flags, QString("rectROI"));
        const QPointF want[] = {{0, 0}, {640, 0}, {0, 10}, {640, 10}, {320, 0}, {320, 10}};
        ASSERT_EQ(q.handles().size(), 6u);
        for (int i = 0; i < 6; ++i) {
            expectNear(q.handlePoint(i), want[i], "handle");
            EXPECT_EQ(q.handles()[std::size_t(i)].name, QString("rectROI_h%1").arg(i + 1));
        }
        ASSERT_EQ(q.hdict.size(), 4u);
        EXPECT_EQ(q.hdict[0], std::make_pair(QString("h1"), 0));
        EXPECT_EQ(q.hdict[3], std::make_pair(QString("h4"), 3));
        host.plot.removeItem(&q);
    }
    auto *q = new QuadROI(&host.plot, QPointF(0, 0), QSizeF(640, 10));
    EXPECT_EQ(q->handles()[0].name, "None_h1");
    // No bound yet: every handle move is refused.
    EXPECT_FALSE(q->checkPointMove(3, QPointF(10, 10), Qt::NoModifier));
    q->viewbound = QRectF(0, 0, 640, 480);
    for (int h = 0; h < 6; ++h)
        for (const auto mods : {Qt::NoModifier, Qt::ShiftModifier}) {
            EXPECT_TRUE(q->checkPointMove(h, QPointF(640, 480), mods));
            EXPECT_FALSE(q->checkPointMove(h, QPointF(640.5, 10), mods));
            EXPECT_FALSE(q->checkPointMove(h, QPointF(-0.1, 5), mods));
        }
    q->dim = {480, 640};
    EXPECT_TRUE(q->checkpos(QPointF(640, 480)));
    EXPECT_FALSE(q->checkpos(QPointF(480, 640)));
    EXPECT_FALSE(q->checkpos(QPointF(-1, 0)));
    q->dim = {0, 0};
    EXPECT_TRUE(q->checkpos(QPointF(0, 0)));
    EXPECT_FALSE(q->checkpos(QPointF(0, 1)));
}

TEST(RegionShapes, LineBandGeometry)
{
    ShapeHost host;
    auto *l = new LineROI(&host.plot, QPointF(0, 5), QPointF(640, 5), 10, QString("lineROI"));
    expectNear(l->state().pos, {0, 0}, "position");
    EXPECT_NEAR(l->state().size.width(), 640, 1e-9);
    EXPECT_NEAR(l->state().size.height(), 10, 1e-9);
    EXPECT_NEAR(l->state().angle, 0, 1e-9);
    EXPECT_EQ(l->handleSize, 6);
    const QPointF want[] = {{0, 5}, {640, 5}, {320, 10}};
    const char *names[] = {"lineROI_h1", "lineROI_h2", "lineROI_r1"};
    for (int i = 0; i < 3; ++i) {
        expectNear(l->handlePoint(i), want[i], names[i]);
        EXPECT_EQ(l->handles()[std::size_t(i)].name, names[i]);
    }
    auto *v = new LineROI(&host.plot, QPointF(10, 0), QPointF(10, 100), 4);
    EXPECT_NEAR(v->state().angle, 90, 1e-9);
    const QRectF box = v->boundingBox();
    EXPECT_NEAR(box.left(), 8, 1e-9);
    EXPECT_NEAR(box.right(), 12, 1e-9);
    EXPECT_NEAR(box.top(), 0, 1e-9);
    EXPECT_NEAR(box.bottom(), 100, 1e-9);
    // Turning an end handle about the other end keeps the width and the far end in place.
    l->viewbound = QRectF(0, 0, 640, 480);
    ASSERT_TRUE(l->moveHandle(1, QPointF(300, 305)));
    expectNear(l->handlePoint(0), {0, 5}, "pivot");
    expectNear(l->handlePoint(1), {300, 305}, "moved end");
    EXPECT_NEAR(l->state().size.height(), 10, 1e-9);
    EXPECT_NEAR(l->state().angle, 45, 1e-9);
}

// Drags go through the veto and the bounds: the body is shifted back inside, a resize that would
// leave the image is refused, and only an accepted change is signalled.
TEST(RegionShapes, DragsStayInsideTheImage)
{
    ShapeHost host;
    auto *q = new QuadROI(&host.plot, QPointF(0, 0), QSizeF(100, 10), false, false, QString("rectROI"));
    q->viewbound = q->maxBounds = QRectF(0, 0, 640, 480);
    int changes = 0;
    QObject::connect(q, &RoiItem::regionChanged, [&] { ++changes; });
    q->translateTo(QPointF(600, 20));
    expectNear(q->state().pos, {540, 20}, "shifted back to the right edge");
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(q->moveHandle(3, QPointF(700, 40)));  // corner outside: vetoed
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(q->moveHandle(3, QPointF(620, 50)));  // far corner: the origin corner stays
    expectNear(q->state().pos, {540, 20}, "origin corner");
    EXPECT_NEAR(q->state().size.width(), 80, 1e-9);
    EXPECT_NEAR(q->state().size.height(), 30, 1e-9);
    EXPECT_EQ(changes, 2);
    // The height handle scales about the centre: pulled down to 5 it would push the top edge
    // above the image.
    q->setState({QPointF(0, 20), QSizeF(100, 10), 0});
    EXPECT_FALSE(q->moveHandle(5, QPointF(50, 60)));
    ASSERT_TRUE(q->moveHandle(5, QPointF(50, 35)));
    EXPECT_NEAR(q->state().size.height(), 20, 1e-9);
    expectNear(q->state().pos, {0, 15}, "centre kept");
    // A corner dragged past its opposite would turn the shape inside out: refused.
    EXPECT_FALSE(q->moveHandle(3, QPointF(-1, 35)));
    // The move handle moves the whole shape.
    ASSERT_TRUE(q->moveHandle(4, QPointF(150, 100)));
    expectNear(q->state().pos, {100, 100}, "moved by its edge handle");
    // reset puts the four corners back at the saved points, in hdict order.
    EXPECT_THROW(q->reset(), ValueError);
    q->setState({QPointF(10, 10), QSizeF(100, 20), 0});
    q->oldpos = std::vector<QPointF>{{0, 0}, {120, 0}, {0, 30}};
    EXPECT_THROW(q->reset(), IndexError);
    expectNear(q->handlePoint(0), {0, 0}, "h1");
}

// The mouse path: a press on a corner handle grabs it, moves carry it, and a press inside the
// shape grabs the body.
TEST(RegionShapes, MouseDragsThroughThePlot)
{
    ShapeHost host;
    host.plot.show();
    auto *q = new QuadROI(&host.plot, QPointF(100, 100), QSizeF(200, 100), false, false, QString("rectROI"));
    q->viewbound = q->maxBounds = QRectF(0, 0, 640, 480);
    host.plot.replot();
    auto px = [&](QPointF c) {
        return QPoint(int(std::lround(host.plot.xAxis->coordToPixel(c.x()))),
                      int(std::lround(host.plot.yAxis->coordToPixel(c.y()))));
    };
    QTest::mousePress(&host.plot, Qt::LeftButton, Qt::NoModifier, px(q->handlePoint(3)));
    QTest::mouseMove(&host.plot, px(QPointF(350, 250)));
    QTest::mouseRelease(&host.plot, Qt::LeftButton, Qt::NoModifier, px(QPointF(350, 250)));
    EXPECT_NEAR(q->state().size.width(), 250, 1.5);
    EXPECT_NEAR(q->state().size.height(), 150, 1.5);
    expectNear(q->state().pos, {100, 100}, "the opposite corner stays");
    QTest::mousePress(&host.plot, Qt::LeftButton, Qt::NoModifier, px(QPointF(200, 150)));
    QTest::mouseMove(&host.plot, px(QPointF(700, 150)));  // past the right edge
    QTest::mouseRelease(&host.plot, Qt::LeftButton, Qt::NoModifier, px(QPointF(700, 150)));
    EXPECT_NEAR(q->boundingBox().right(), 640, 1e-9);
}
