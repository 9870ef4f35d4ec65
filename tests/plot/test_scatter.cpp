// Scatter without a reference interpreter: what a path collection reads back, the colours it
// draws where, points left out, the stamped raster against drawn paths, vector output keeping
// every marker, and refused arguments that add nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "plot/collections.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn;
using namespace tvn::plot;

namespace {

struct ScatterFigure {
    ScatterFigure() : fig(QSizeF(3, 3), 100.0)
    {
        ax = fig.addAxes(Bbox{0, 0, 1, 1});
        ax->setXlim(0, 10);
        ax->setYlim(0, 10);
    }
    QRgb pixel(const QImage &img, double x, double y) const
    {
        const QPointF p = ax->transData()->map({x, y});
        return img.pixel(int(p.x()), int(img.height() - p.y()));
    }
    Figure fig;
    Axes *ax = nullptr;
};

std::string rgb(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).toStdString();
}

}  // namespace

TEST(Scatter, ReadsBackTheLibraryDefaults)
{
    rc().resetToDefaults();
    ScatterFigure f;
    auto a = f.ax->scatter({1, 2, NAN, 4}, {1, 2, 3, 4});
    ScatterOptions plus;
    plus.marker = QStringLiteral("+");
    auto b = f.ax->scatter({1}, {1}, plus);
    EXPECT_EQ(a->className(), "PathCollection");
    EXPECT_EQ(a->label(), "_child0");
    EXPECT_EQ(b->label(), "_child1");
    EXPECT_EQ(a->get("sizes").toList(), QVariantList{36.0});
    EXPECT_EQ(a->get("linewidth").toList(), QVariantList{1.0});
    EXPECT_EQ(b->get("linewidth").toList(), QVariantList{1.5}) << "unfilled markers stroke at line width";
    EXPECT_EQ(toHex(a->facecolors().at(0)), "#1f77b4");
    EXPECT_EQ(a->edgecolors(), a->facecolors()) << "edges take the face colour";
    EXPECT_EQ(toHex(b->facecolors().at(0)), "#ff7f0e") << "each scatter takes the next cycle colour";
    EXPECT_EQ(a->offsets().size(), 4u) << "non-finite points stay in the offsets, undrawn";
    EXPECT_DOUBLE_EQ(a->zorder(), 1);
    EXPECT_EQ(f.ax->collections().size(), 2u);
    // the data limits cover the finite points
    EXPECT_EQ(f.ax->dataLim(), (Bbox{1, 1, 4, 4}));
}

TEST(Scatter, ValuesColourThePointsAndNonFiniteOnesAreLeftOut)
{
    rc().resetToDefaults();
    ScatterFigure f;
    ScatterOptions o;
    o.cValues = {0, 1, NAN, 2};
    o.cmap = "gray";
    o.s = {400};
    auto pc = f.ax->scatter({2, 5, 8, 8}, {2, 5, 8, 2}, o);
    EXPECT_EQ(pc->clim(), std::pair(std::optional<double>(0), std::optional<double>(2)));
    QImage img = f.fig.renderImage();
    EXPECT_EQ(rgb(f.pixel(img, 2, 2)), rgb(qRgb(0, 0, 0)));
    EXPECT_EQ(rgb(f.pixel(img, 5, 5)), rgb(qRgb(128, 128, 128)));
    EXPECT_EQ(rgb(f.pixel(img, 8, 2)), rgb(qRgb(255, 255, 255))) << "white marker on white";
    EXPECT_EQ(rgb(f.pixel(img, 8, 8)), rgb(qRgb(255, 255, 255))) << "a NaN value is not drawn";

    // drawn in the bad colour when asked
    auto bad = getCmap("gray");
    bad->setBad({1, 0, 0, 1});
    pc->setCmap(bad);
    pc->setPlotNonfinite(true);
    img = f.fig.renderImage();
    EXPECT_EQ(rgb(f.pixel(img, 8, 8)), rgb(qRgb(255, 0, 0)));

    // a new colour scale redraws
    pc->setClim(-2, 2);
    EXPECT_TRUE(pc->isStale());
    img = f.fig.renderImage();
    EXPECT_EQ(rgb(f.pixel(img, 2, 2)), rgb(qRgb(128, 128, 128)));

    // picking by point
    const QPointF p = f.ax->transData()->map({5, 5});
    EXPECT_EQ(pc->containsIndices(p.x(), p.y(), 0), std::vector<std::size_t>{1});
    const QPointF q = f.ax->transData()->map({5, 8});
    EXPECT_FALSE(pc->contains(q.x(), q.y(), 2));
}

TEST(Scatter, StampedRasterMatchesDrawnPathsAndVectorKeepsEveryMarker)
{
    rc().resetToDefaults();
    // Points at fractional positions in several colours, sizes and markers.
    std::vector<double> x, y, c, s;
    uint64_t seed = 3;
    auto next = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(seed >> 11) / double(1ULL << 53);
    };
    for (int i = 0; i < 2000; ++i) {
        x.push_back(10 * next());
        y.push_back(10 * next());
        c.push_back(next());
        s.push_back(i % 3 == 0 ? 20 : 60);
    }
    for (const char *marker : {"o", "^", "x"}) {
        ScatterFigure f;
        ScatterOptions o;
        o.cValues = c;
        o.s = s;
        o.marker = QString::fromLatin1(marker);
        o.edgecolors = QStringLiteral("k");
        o.linewidths = {0.5};
        f.ax->scatter(x, y, o);
        f.ax->setAxisOn(false);
        const QImage stamped = f.fig.renderImage();
        // the same figure with every marker drawn as a path
        QImage drawn(stamped.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        {
            QPainter p(&drawn);
            Renderer r(&p, drawn.width(), drawn.height(), 100.0, true);
            f.fig.draw(r);
        }
        // what a reader sees: the share of inked pixels and their mean colour
        auto ink = [](const QImage &img) {
            double n = 0, r = 0, g = 0, b = 0;
            for (int j = 0; j < img.height(); ++j)
                for (int i = 0; i < img.width(); ++i) {
                    const QRgb p = img.pixel(i, j);
                    if (qRed(p) + qGreen(p) + qBlue(p) > 3 * 245)
                        continue;
                    ++n;
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            return std::array<double, 4>{n / (img.width() * img.height()), r / n, g / n, b / n};
        };
        const auto a = ink(stamped), b = ink(drawn);
        EXPECT_NEAR(a[0], b[0], 0.005) << marker << ": ink share";
        for (int k = 1; k < 4; ++k)
            EXPECT_NEAR(a[k], b[k], 1.5) << marker << ": mean colour channel " << k;
        QBuffer svg;
        svg.open(QIODevice::WriteOnly);
        f.fig.savefig(&svg, "svg");
        // each marker placed by a use of its one definition
        EXPECT_GE(svg.data().count("<use xlink:href=\"#tvnm"), 2000)
            << marker << ": every marker stays in vector output";
    }
}

TEST(Scatter, RefusedArgumentsAddNothing)
{
    rc().resetToDefaults();
    ScatterFigure f;
    ScatterOptions sizes;
    sizes.s = {1, 2};
    ScatterOptions values;
    values.cValues = {1, 2};
    ScatterOptions marker;
    marker.marker = QStringLiteral("nosuch");
    ScatterOptions map;
    map.cValues = {1, 2, 3};
    map.cmap = QStringLiteral("nosuch");
    ScatterOptions normAndLimits;
    normAndLimits.cValues = {1, 2, 3};
    normAndLimits.norm = std::make_shared<LogNorm>();
    normAndLimits.vmin = 1;
    ScatterOptions colour;
    colour.c = QStringLiteral("notacolour");
    ScatterOptions negative;
    negative.s = {-1};
    struct Case {
        const char *name;
        std::vector<double> x;
        ScatterOptions o;
    };
    const Case cases[] = {{"x and y sizes", {1, 2}, {}}, {"sizes", {1, 2, 3}, sizes},
                          {"values", {1, 2, 3}, values}, {"marker", {1, 2, 3}, marker},
                          {"map", {1, 2, 3}, map},       {"norm with limits", {1, 2, 3}, normAndLimits},
                          {"colour", {1, 2, 3}, colour}, {"negative size", {1, 2, 3}, negative}};
    for (const Case &c : cases) {
        EXPECT_THROW(f.ax->scatter(c.x, {1, 2, 3}, c.o), ValueError) << c.name;
        EXPECT_TRUE(f.ax->children().empty()) << c.name;
    }
}

// relim() takes the points where they are now: moved points move the limits, points drawn in
// other coordinates (display) do not count, non-finite ones are left out.
TEST(Scatter, RelimFollowsTheOffsets)
{
    rc().resetToDefaults();
    auto limitsOf = [](const std::vector<double> &x, const std::vector<double> &y) {
        Figure fig(QSizeF(3, 3), 100.0);
        Axes *ax = fig.addSubplot(1, 1, 1);
        ax->scatter(x, y);
        return std::pair{ax->xlim(), ax->ylim()};
    };
    Figure fig(QSizeF(3, 3), 100.0);
    Axes *ax = fig.addSubplot(1, 1, 1);
    auto pc = ax->scatter({0, 1, 2}, {0, 1, 4});
    ax->plot({0.5, 1.5}, {1, 2});
    pc->setOffsets({{10, -3}, {12, 5}, {std::nan(""), 100}});
    ax->relim();
    ax->autoscaleView();
    const auto want = limitsOf({0.5, 1.5, 10, 12}, {1, 2, -3, 5});
    EXPECT_DOUBLE_EQ(ax->xlim().first, want.first.first);
    EXPECT_DOUBLE_EQ(ax->xlim().second, want.first.second);
    EXPECT_DOUBLE_EQ(ax->ylim().first, want.second.first);
    EXPECT_DOUBLE_EQ(ax->ylim().second, want.second.second);

    // a collection placed in display pixels says nothing about the data
    pc->setOffsetTransform(identityTransform());
    ax->relim();
    ax->autoscaleView();
    const auto line = limitsOf({0.5, 1.5}, {1, 2});
    EXPECT_DOUBLE_EQ(ax->xlim().first, line.first.first);
    EXPECT_DOUBLE_EQ(ax->ylim().second, line.second.second);
}

// The stamps blended straight into the figure's pixels, in tiles on the executor, look as the same
// stamps drawn one by one by the painter (onto an opaque image, which the fast path leaves
// alone), up to the painter's own rounding of a blend: overlapping translucent points keep their order across tile
// edges, points cut by the axes and the image edge lose only what lies outside, and many looks (sizes of their own)
// fill several batches of points.
TEST(Scatter, TiledBlendEqualsThePaintersStampByStamp)
{
    rc().resetToDefaults();
    struct Case {
        const char *name;
        int points;
        bool values, sizes;
        double alpha;
        const char *marker;
    };
    const Case cases[] = {
        {"one look, opaque", 20000, false, false, 1.0, "o"},
        {"one look, translucent", 20000, false, false, 0.3, "s"},
        {"values, translucent", 20000, true, false, 0.5, "^"},
        {"a size per point over several batches", 300000, true, true, 0.6, "o"},
    };
    for (const Case &c : cases) {
        std::vector<double> x, y, v, s;
        std::uint64_t seed = 11;
        auto next = [&] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return double(seed >> 11) / double(1ULL << 53);
        };
        for (int i = 0; i < c.points; ++i) {
            // a band wider than the axes: points are cut at the axes and at the image edge
            x.push_back(-1 + 12 * next());
            y.push_back(-1 + 12 * next());
            v.push_back(next());
            s.push_back(5 + 40 * next());
        }
        ScatterFigure f;
        f.fig.setFacecolor(QStringLiteral("white"));
        f.ax->setPosition(Bbox{0.1, 0.1, 0.8, 0.8});
        ScatterOptions o;
        o.marker = QString::fromLatin1(c.marker);
        o.alpha = c.alpha;
        if (c.values)
            o.cValues = v;
        if (c.sizes)
            o.s = s;
        auto pc = f.ax->scatter(x, y, o);
        f.ax->setAxisOn(false);
        const QImage tiled = f.fig.renderImage().convertToFormat(QImage::Format_RGB32);
        QImage painted(tiled.size(), QImage::Format_RGB32);
        painted.fill(Qt::white);
        {
            QPainter p(&painted);
            Renderer r(&p, painted.width(), painted.height(), 100.0);
            f.fig.draw(r);
        }
        // the blend rounds as the reference's does, the painter a little otherwise: a channel may
        // differ by the rounding of the last few blends, never by a blend out of order
        int differing = 0, most = 0;
        for (int j = 0; j < tiled.height(); ++j)
            for (int i = 0; i < tiled.width(); ++i) {
                const QRgb a = tiled.pixel(i, j), b = painted.pixel(i, j);
                const int d = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                differing += d > 0;
                most = std::max(most, d);
            }
        EXPECT_LE(most, 2) << c.name;
        EXPECT_LT(differing, tiled.width() * tiled.height() / 500) << c.name;
        // and something was drawn at all, inside the axes only
        const QImage blank = [&] {
            pc->setVisible(false);
            QImage b = f.fig.renderImage().convertToFormat(QImage::Format_RGB32);
            pc->setVisible(true);
            return b;
        }();
        EXPECT_NE(tiled, blank) << c.name;
        for (int j = 0; j < tiled.height(); ++j)
            for (int i : {0, tiled.width() - 1})
                EXPECT_EQ(tiled.pixel(i, j), blank.pixel(i, j)) << c.name << ": ink outside the axes at row " << j;
    }
}

// A line's many markers are one stamp blended straight into the figure's pixels; they must come
// out as the painter draws that stamp at each point: translucent edges over each other in order,
// cut at the axes.
TEST(Scatter, ManyLineMarkersBlendAsThePainterDrawsThem)
{
    rc().resetToDefaults();
    std::vector<double> x, y;
    std::uint64_t seed = 5;
    auto next = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(seed >> 11) / double(1ULL << 53);
    };
    for (int i = 0; i < 30000; ++i) {
        x.push_back(-1 + 12 * next());
        y.push_back(-1 + 12 * next());
    }
    for (const char *marker : {"o", "s", "^"}) {
        ScatterFigure f;
        f.fig.setFacecolor(QStringLiteral("white"));
        f.ax->setPosition(Bbox{0.1, 0.1, 0.8, 0.8});
        f.ax->setAxisOn(false);
        auto line = f.ax->plot(SharedValues(x), SharedValues(y));
        line->setLinestyle("None");
        line->setMarker(QString::fromLatin1(marker));
        line->setMarkerfacecolor(QVariantList{0.2, 0.4, 0.9, 0.35});
        line->setMarkeredgecolor(QVariantList{0.8, 0.1, 0.1, 0.6});
        // shifted by a whole pixel the renderer leaves the pixels to the painter, which then
        // draws the stamp at every point
        auto draw = [&](bool shifted) {
            QImage img(301, 300, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::white);
            QPainter p(&img);
            if (shifted)
                p.translate(1, 0);
            Renderer r(&p, 300, img.height(), 100.0);
            f.fig.draw(r);
            p.end();
            return img.copy(shifted ? 1 : 0, 0, 300, 300);
        };
        const QImage direct = draw(false), painted = draw(true);
        // the blend rounds as the reference's does and the painter's a little otherwise: a
        // channel may differ by the rounding of the last blends, never by a blend out of order
        // or a marker missed
        int differing = 0, most = 0;
        for (int j = 0; j < direct.height(); ++j)
            for (int i = 0; i < direct.width(); ++i) {
                const QRgb a = direct.pixel(i, j), b = painted.pixel(i, j);
                const int d = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                differing += d > 0;
                most = std::max(most, d);
            }
        EXPECT_LE(most, 2) << marker;
        EXPECT_LT(differing, direct.width() * direct.height() / 200) << marker;
        EXPECT_NE(direct.pixel(150, 150), qRgb(255, 255, 255)) << marker;
        EXPECT_EQ(direct.pixel(5, 150), qRgb(255, 255, 255)) << marker << ": ink outside the axes";
    }
}
