#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "fastview/imageitem.h"
#include "fastview/levelhistogram.h"
#include "fastview/lineitems.h"
#include "fastview/rectroi.h"
#include "plot/colormaps.h"
#include "viewfixture.h"

using namespace tvn::fastview;
using tvn::fastview::testing::View;

namespace {
const std::vector<QRgb> kLut = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}  // namespace

// Levels [0, 4] over four colours: each unit step takes the next colour, the ends clamp.
TEST(ImageItem, LevelsAndLookupTableMapAsSet)
{
    const std::vector<float> v = {-1, 0, 0.99f, 1, 2.5f, 3.99f, 4, 100, kNaN};
    const std::vector<QRgb> want = {kLut[0], kLut[0], kLut[0], kLut[1], kLut[2], kLut[3], kLut[3], kLut[3], 0};
    const std::vector<double> d(v.begin(), v.end());
    for (const SampleSource &s :
         {SampleSource(std::span<const float>(v), nullptr), SampleSource(std::span<const double>(d), nullptr)}) {
        const QImage img = colorize(s, 3, 3, 0, 4, kLut);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(img.pixel(i % 3, i / 3), want[std::size_t(i)]) << "value " << v[std::size_t(i)];
    }
    EXPECT_THROW(colorize(SampleSource(std::span<const float>(v), nullptr), 2, 2, 0, 4, kLut), std::invalid_argument);
    EXPECT_THROW(colorize(SampleSource(std::span<const float>(v), nullptr), 3, 3, 0, 4, {}), std::invalid_argument);
}

TEST(ImageItem, DrawsRowZeroAtTheBottomThroughItsTable)
{
    View view(200, 200);
    view.curve->setVisible(false);
    view.plot.xAxis->setRange(0, 2);
    view.plot.yAxis->setRange(0, 2);
    auto *item = new ImageItem(&view.plot);
    const std::vector<float> v = {0, 1, 2, 3};  // row 0: 0 1, row 1: 2 3
    item->setImage(SampleSource(std::span<const float>(v), nullptr), 2, 2);
    item->setLookupTable(kLut);
    item->setLevels(0, 4);
    QImage img = view.render();
    EXPECT_EQ(img.pixel(50, 150), kLut[0]);
    EXPECT_EQ(img.pixel(150, 150), kLut[1]);
    EXPECT_EQ(img.pixel(50, 50), kLut[2]);
    EXPECT_EQ(img.pixel(150, 50), kLut[3]);
    item->setLevels(2, 3);  // everything at or below 2 takes the first colour now
    img = view.render();
    EXPECT_EQ(img.pixel(150, 150), kLut[0]);
    EXPECT_EQ(img.pixel(150, 50), kLut[3]);
    item->autoLevels();
    EXPECT_EQ(item->levels(), std::make_pair(0.0, 3.0));
    EXPECT_THROW(item->setLevels(1, 1), std::invalid_argument);
    EXPECT_THROW(item->setImage(SampleSource(std::span<const float>(v), nullptr), 3, 1), std::invalid_argument);
    EXPECT_EQ(item->imageWidth(), 2);
}

TEST(ImageItem, LevelHistogramCountsTheValuesInRange)
{
    const std::vector<float> v = {0, 0.5f, 1, 1.5f, 2, 2, -1, 3, kNaN};
    const auto counts = levelHistogram(SampleSource(std::span<const float>(v), nullptr), 0, 2, 4);
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 1, 3}));  // the top edge falls in the last bin
    EXPECT_THROW(levelHistogram(SampleSource(), 0, 0, 4), std::invalid_argument);
}

// The region's cells take the image pixels under their centres, NaN off the image, along the
// region's own sides when it is turned.
TEST(RectRoi, ReadsOutTheImageUnderIt)
{
    View view(200, 200);
    auto *image = new ImageItem(&view.plot);
    std::vector<float> v(12);  // 4 wide, 3 high: value = 10 * row + column
    for (int i = 0; i < 12; ++i)
        v[std::size_t(i)] = float(10 * (i / 4) + i % 4);
    image->setImage(SampleSource(std::span<const float>(v), nullptr), 4, 3);
    struct Case {
        const char *what;
        RoiState state;
        int width, height;
        std::vector<double> want;
    };
    const double nan = std::nan("");
    for (const Case &c : {Case{"inside", {{1, 1}, {2, 2}, 0}, 2, 2, {11, 12, 21, 22}},
                          Case{"over the edge", {{3, 2}, {2, 2}, 0}, 2, 2, {23, nan, nan, nan}},
                          Case{"turned a quarter", {{3, 0}, {2, 1}, 90}, 2, 1, {2, 12}}}) {
        SCOPED_TRACE(c.what);
        auto *roi = new RectRoi(&view.plot, c.state.pos, c.state.size, c.state.angle);
        const RoiReadOut out = roi->readOut(*image);
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.height, c.height);
        ASSERT_EQ(out.values.size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            if (std::isnan(c.want[i]))
                EXPECT_TRUE(std::isnan(out.values[i])) << i;
            else
                EXPECT_EQ(out.values[i], c.want[i]) << i;
        }
    }
}

TEST(LevelHistogram, CountsTheImageAndTiesItsLevelsToTheRegion)
{
    View view(100, 100);
    auto *image = new ImageItem(&view.plot);
    const std::vector<float> v = {0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    image->setImage(SampleSource(std::span<const float>(v), nullptr), 4, 3);
    image->setLevels(1, 3);
    LevelHistogram h;
    h.resize(300, 100);
    h.setImage(image, 4);
    std::vector<double> counts;
    for (auto it = h.histogram()->data()->constBegin(); it != h.histogram()->data()->constEnd(); ++it)
        counts.push_back(it->value);
    EXPECT_EQ(counts, (std::vector<double>{1, 2, 3, 6}));  // bins of 1 over [0, 4]
    EXPECT_EQ(h.levelRegion()->region(), std::make_pair(1.0, 3.0));
    EXPECT_EQ(h.xAxis->label(), QString());

    h.levelRegion()->setRegion(0.5, 2.5);
    EXPECT_EQ(image->levels(), std::make_pair(0.5, 2.5));
    image->setLevels(2, 4);
    EXPECT_EQ(h.levelRegion()->region(), std::make_pair(2.0, 4.0));
    h.setImage(nullptr);
    image->setLevels(1, 2);  // no longer followed
    EXPECT_EQ(h.levelRegion()->region(), std::make_pair(2.0, 4.0));
}

// The level control stands upright beside its image: intensity up the column, the histogram
// growing leftwards from the gradient, the gradient black at the bottom and white at the top. The
// user recolours the image by choosing a gradient from its context menu, by dragging a tick of it,
// and sets a level by dragging an edge of the band.
TEST(LevelHistogram, ItsGradientColoursTheImage)
{
    View view(101, 1);
    auto *image = new ImageItem(&view.plot);
    std::vector<float> v(101);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = float(i);
    image->setImage(SampleSource(std::span<const float>(v), nullptr), 101, 1);
    image->setLevels(0, 100);
    LevelHistogram h;
    h.resize(100, 400);
    h.show();
    h.setImage(image);
    h.replot();
    auto px = [&](int value) { return QColor(image->coloured().pixel(value, 0)); };

    EXPECT_EQ(h.histogram()->keyAxis(), h.yAxis);
    EXPECT_EQ(h.yAxis->orientation(), Qt::Vertical);
    EXPECT_TRUE(h.xAxis->rangeReversed());
    EXPECT_FALSE(h.yAxis->tickLabels());
    const QRectF bar = h.gradientRect();
    EXPECT_GE(bar.left(), h.axisRect()->rect().right());
    EXPECT_LE(bar.right(), 100);
    const QImage shot = h.toPixmap(100, 400).toImage();
    EXPECT_LT(qGray(shot.pixel(int(bar.center().x()), int(bar.bottom()) - 3)), 20);
    EXPECT_GT(qGray(shot.pixel(int(bar.center().x()), int(bar.top()) + 3)), 235);
    EXPECT_NEAR(px(25).red(), 64, 2);  // grey before any choice

    // The context menu of the gradient: "thermal" turns the image black, red, yellow to white.
    const QPoint onBar = bar.center().toPoint();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, onBar, h.mapToGlobal(onBar));
    QCoreApplication::sendEvent(&h, &menuEvent);
    QMenu *menu = h.gradientMenu();
    ASSERT_TRUE(menu->isVisible());
    QAction *thermal = menu->findChild<QAction *>("thermal");
    ASSERT_TRUE(thermal);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(thermal).center());
    EXPECT_EQ(px(0), QColor(Qt::black));
    EXPECT_EQ(px(100), QColor(Qt::white));
    EXPECT_GT(px(33).red(), 150);
    EXPECT_LT(px(33).green(), 30);

    // Back to grey, then its white tick dragged from the top to the middle: the upper half is white.
    h.setGradient(ColorGradient::preset("grey"));
    const QPoint top(int(bar.right()) + 4, int(h.gradientRow(1)));
    const QPoint middle(top.x(), int(std::lround(h.gradientRow(0.5))));
    QTest::mousePress(&h, Qt::LeftButton, Qt::NoModifier, top);
    QTest::mouseMove(&h, middle);
    QTest::mouseRelease(&h, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_NEAR(h.gradient().stops()[1].position, 0.5, 0.01);
    EXPECT_EQ(px(75), QColor(Qt::white));
    EXPECT_NEAR(px(25).red(), 128, 4);

    // The band's upper edge dragged down to 50: the high level follows.
    const int x = int(h.axisRect()->rect().center().x());
    const QPoint edge(x, int(h.yAxis->coordToPixel(100))), to(x, int(h.yAxis->coordToPixel(50)));
    QTest::mousePress(&h, Qt::LeftButton, Qt::NoModifier, edge);
    QTest::mouseMove(&h, to);
    QTest::mouseRelease(&h, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_NEAR(image->levels().second, 50, 1);
    EXPECT_EQ(image->levels().first, 0);
}

// The gradients named after the plot layer's colour maps are those maps: the image's table at
// any size holds the map's colour at each of its points; a dragged stop still reshapes it.
TEST(LevelHistogram, MapGradientsAreThePlotLayersMaps)
{
    for (const char *name : {"viridis", "inferno", "plasma", "magma"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ColorGradient::presetNames().contains(name));
        const ColorGradient g = ColorGradient::preset(name);
        const tvn::plot::ColormapPtr map = tvn::plot::getCmap(name);
        const std::vector<QRgb> entries = map->premultipliedTable();
        for (const int n : {2, 7, 256, 1000, 4096}) {
            const std::vector<QRgb> lut = g.lookupTable(n);
            for (int i = 0; i < n; ++i) {
                const double x = double(i) / (n - 1);
                ASSERT_EQ(lut[std::size_t(i)], entries[std::size_t(map->index(x))]) << n << " at " << x;
            }
        }
        ColorGradient dragged = g;
        dragged.moveStop(dragged.stops().size() - 1, 0.9);  // the top stop, from 1
        EXPECT_EQ(dragged.colorAt(0.95).rgba(), entries[std::size_t(map->N() - 1)]);
        EXPECT_EQ(dragged.colorAt(0.8).rgba(), entries[std::size_t(map->index(0.75 + 0.25 / 3))]);  // a third up
        EXPECT_EQ(dragged.colorAt(0.1).rgba(), entries[std::size_t(map->index(0.1))]);
    }
}

TEST(LineRoi, ReadsOutTheImageAlongIt)
{
    View view(200, 200);
    auto *image = new ImageItem(&view.plot);
    std::vector<float> v(12);  // 4 wide, 3 high: value = 10 * row + column
    for (int i = 0; i < 12; ++i)
        v[std::size_t(i)] = float(10 * (i / 4) + i % 4);
    image->setImage(SampleSource(std::span<const float>(v), nullptr), 4, 3);
    auto *line = new LineRoi(&view.plot, {0, 1.5}, {4, 1.5});
    EXPECT_EQ(line->readOut(*image), (std::vector<double>{10, 11, 12, 13}));
    line->setEnds({0.5, 0}, {0.5, 3});  // down the first column
    EXPECT_EQ(line->readOut(*image), (std::vector<double>{0, 10, 20}));
    line->setEnds({3, 2.5}, {6, 2.5});  // leaves the image after one pixel
    const std::vector<double> out = line->readOut(*image);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], 23);
    EXPECT_TRUE(std::isnan(out[1]) && std::isnan(out[2]));
}
