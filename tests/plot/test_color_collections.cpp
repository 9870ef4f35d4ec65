// Line collections drawn and read back: per-segment colours, widths and styles cycling over the
// segments, colours mapped from values, picking, and refused colours that change nothing.
#include <cmath>
#include <cstdint>

#include <QImage>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "plot/collections.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn;
using namespace tvn::plot;

namespace {

// A two-inch square figure at 100 dpi, filled by one axes with limits 0 to 10 both ways, so that
// one data unit spans 20 pixels and expected positions are easy to work out.
struct LineFigure {
    LineFigure() : fig(QSizeF(2, 2), 100.0)
    {
        ax = fig.addAxes(Bbox{0, 0, 1, 1});
        ax->setXlim(0, 10);
        ax->setYlim(0, 10);
    }
    // Reads the pixel under a data point. The transform counts y upwards from the bottom while
    // image rows count down from the top, hence the flip: (5, 2) maps to (100, 40) and is read at
    // row 200 - 40 = 160. Points must lie inside the limits; y = 0 would give row 200, one past
    // the last.
    QRgb pixel(const QImage &img, double x, double y) const
    {
        const QPointF p = ax->transData()->map({x, y});
        return img.pixel(int(p.x()), int(img.height() - p.y()));
    }
    Figure fig;
    // Points to the axes that fig hands out, so it is usable only as long as fig lives.
    Axes *ax = nullptr;
};

}  // namespace

TEST(LineCollection, SegmentsTakeTheirColoursInTurnAndReadBack)
{
    rc().resetToDefaults();
    LineFigure f;
    auto lc = std::make_shared<LineCollection>(
        std::vector<LineCollection::Segment>{{{1, 2}, {9, 2}}, {{1, 5}, {9, 5}}, {{1, 8}, {9, 8}}});
    lc->setEdgecolor(QVariantList{QStringLiteral("red"), QStringLiteral("blue")});
    // Four points at 100 dpi are about 5.6 pixels, wide enough for the sampled centre pixel to be
    // fully covered. That is why the colours can be compared exactly, without allowing for
    // smoothed edges.
    lc->setLinewidths({4});
    // The segments are given in data units, so the collection needs the axes' data transform to
    // land where pixel() looks.
    lc->setTransform(f.ax->transData());
    f.ax->addArtist(lc, false);
    const QImage img = f.fig.renderImage();
    EXPECT_EQ(f.pixel(img, 5, 2), qRgb(255, 0, 0));
    EXPECT_EQ(f.pixel(img, 5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(f.pixel(img, 5, 8), qRgb(255, 0, 0)) << "colours cycle over the segments";
    // Halfway between the lines at 2 and 5, some 30 pixels from either, the background must show.
    EXPECT_EQ(f.pixel(img, 5, 3.5), qRgb(255, 255, 255));

    EXPECT_EQ(lc->get("linewidth").toList(), QVariantList{4.0});
    EXPECT_EQ(lc->get("linestyle").toString(), "solid");
    EXPECT_EQ(lc->get("facecolor").toList().size(), 0) << "no faces";
    const QVariantList ec = lc->get("edgecolor").toList();
    // An assertion that stops the test, because the next line indexes the list.
    ASSERT_EQ(ec.size(), 2);
    EXPECT_EQ(ec[1].toList(), (QVariantList{0.0, 0.0, 1.0, 1.0}));
    EXPECT_EQ(lc->get("segments").toList().size(), 3);
    // The bounds come from the segments' points alone; the line width adds nothing.
    EXPECT_EQ(lc->dataBounds(), (Bbox{1, 2, 9, 8}));

    // picking: within the radius of a drawn segment only
    const QPointF on = f.ax->transData()->map({5, 5.05});
    const QPointF off = f.ax->transData()->map({5, 6.5});
    // 5.05 is one pixel above the middle line and within the radius of 3, while 6.5 is 30 pixels
    // from the nearest lines.
    EXPECT_TRUE(lc->contains(on.x(), on.y(), 3));
    EXPECT_FALSE(lc->contains(off.x(), off.y(), 3));
}

TEST(LineCollection, DefaultsAndRefusedValues)
{
    // The width and colour expected below are the rc defaults, so settings left by another test
    // would break them.
    rc().resetToDefaults();
    LineCollection lc;
    EXPECT_EQ(lc.linewidths(), std::vector<double>{1.5});
    ASSERT_EQ(lc.edgecolors().size(), 1u);
    EXPECT_EQ(toHex(lc.edgecolors()[0]), "#1f77b4");

    lc.setEdgecolor(QStringLiteral("green"));
    // The first colour is good and the second is not, which shows that the whole list is checked
    // before any of it is stored.
    EXPECT_THROW(lc.setEdgecolor(QVariantList{QStringLiteral("red"), QStringLiteral("nocolour")}), ValueError);
    // This getter returns the colour as the caller gave it, here the name, and not the resolved
    // RGBA value.
    EXPECT_EQ(lc.originalEdgecolor(), QVariantList{QStringLiteral("green")}) << "a refused list changes nothing";
    EXPECT_THROW(lc.setLinewidths({1, -2}), ValueError);
    EXPECT_EQ(lc.linewidths(), std::vector<double>{1.5});
    EXPECT_THROW(lc.setLinestyles({QStringLiteral("wavy")}), ValueError);

    lc.setAlpha(0.25);
    EXPECT_DOUBLE_EQ(lc.edgecolors()[0].a, 0.25) << "the artist's alpha replaces the colour's";
}

TEST(LineCollection, ValuesColourTheSegmentsAndChangesMarkStale)
{
    rc().resetToDefaults();
    LineFigure f;
    auto lc =
        std::make_shared<LineCollection>(std::vector<LineCollection::Segment>{{{1, 2}, {9, 2}}, {{1, 8}, {9, 8}}});
    lc->setLinewidths({4});
    lc->setTransform(f.ax->transData());
    f.ax->addArtist(lc, false);
    // One value per segment replaces fixed colours: autoscaling takes the limits 0 and 1 from the
    // array, so the gray map gives black for the first line and white for the second.
    lc->setArray({0, 1});
    lc->setCmap(QStringLiteral("gray"));
    lc->autoscale();
    // Drawn for its side effect: rendering clears the stale mark, and the checks below need that
    // starting point.
    f.fig.renderImage();
    EXPECT_FALSE(lc->isStale());
    int heard = 0;
    const int id = lc->addChangedListener([&] { ++heard; });
    lc->setClim(-1, 1);
    EXPECT_TRUE(lc->isStale()) << "a new colour scale redraws the collection";
    // Both limits changed in one call, yet listeners hear of it once.
    EXPECT_EQ(heard, 1);
    lc->removeChangedListener(id);
    // Restores the limits that the pixel checks rely on; with -1 to 1 the value 0 would come out
    // mid grey. The listener is already gone, so the count stays at 1.
    lc->setClim(0, 1);
    EXPECT_EQ(heard, 1);
    const QImage img = f.fig.renderImage();
    EXPECT_EQ(f.pixel(img, 5, 2), qRgb(0, 0, 0));
    EXPECT_EQ(f.pixel(img, 5, 8), qRgb(255, 255, 255));
    const auto ec = lc->edgecolors();
    ASSERT_EQ(ec.size(), 2u);
    EXPECT_EQ(ec[0], (Rgba{0, 0, 0, 1}));
    EXPECT_EQ(ec[1], (Rgba{1, 1, 1, 1}));
}

// Many opaque segments of one look are stroked together in bands; the drawing is that of the
// segments stroked one after the other: vertical stems (snapped), slanted and overlapping lines,
// a broken (NaN) segment, and a second look in the middle of the run keeping its place in the
// drawing order.
TEST(LineCollection, ManySegmentsDrawAsSegmentsOneByOne)
{
    rc().resetToDefaults();
    std::vector<LineCollection::Segment> segs;
    // A generator with a fixed seed gives the same segments in each run. The unsigned arithmetic
    // wraps by definition.
    std::uint64_t s = 11;
    auto next = [&] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits, as many as a double holds exactly, are scaled to a number from 0 up to
        // but not including 1.
        return double(s >> 11) / double(1ULL << 53);
    };
    for (int i = 0; i < 12000; ++i) {
        const double x = 10 * next(), y = 10 * next();
        if (i % 3 == 0)
            segs.push_back({{x, 0}, {x, y}});
        else if (i % 3 == 1)
            segs.push_back({{x, y}, {x + next() - 0.5, y + next() - 0.5}});
        else
            segs.push_back({{x, y}, {std::nan(""), 1}, {x + 0.3, y - 0.2}, {x + 0.6, y}});
    }
    QVariantList colors;
    // Segment 6000 alone gets the second colour, which splits the run of equal looks in two.
    for (std::size_t i = 0; i < segs.size(); ++i)
        colors << (i == segs.size() / 2 ? QStringLiteral("C1") : QStringLiteral("C0"));
    // Draws the same segments either as one collection or as one collection per segment, added in
    // the same order with the same width, so that only the grouping differs.
    auto draw = [&](bool together) {
        LineFigure f;
        if (together) {
            auto lc = std::make_shared<LineCollection>(segs);
            lc->setEdgecolor(QVariant(colors));
            lc->setLinewidths({1.5});
            lc->setTransform(f.ax->transData());
            f.ax->addArtist(lc, false);
        } else {
            for (std::size_t i = 0; i < segs.size(); ++i) {
                auto lc = std::make_shared<LineCollection>(std::vector<LineCollection::Segment>{segs[i]});
                lc->setEdgecolor(colors[qsizetype(i)]);
                lc->setLinewidths({1.5});
                lc->setTransform(f.ax->transData());
                f.ax->addArtist(lc, false);
            }
        }
        // Both images get one pixel format, so their channels compare directly.
        return f.fig.renderImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage together = draw(true), alone = draw(false);
    ASSERT_EQ(together.size(), alone.size());
    int worst = 0;
    std::size_t inked = 0, off = 0;
    for (int y = 0; y < together.height(); ++y)
        for (int x = 0; x < together.width(); ++x) {
            const QRgb a = together.pixel(x, y), b = alone.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            worst = std::max(worst, d);
            // A difference of one level counts as equal; larger ones are counted here and limited
            // below to under one percent of the inked pixels.
            off += d > 1;
            inked += b != qRgb(255, 255, 255);
        }
    // Guards the comparison itself: two blank images would agree perfectly, so at least a quarter
    // of the pixels must carry ink.
    EXPECT_GT(inked, std::size_t(together.width() * together.height() / 4)) << "the figure is drawn";
    // layers laid over each other round a little differently from blending straight onto the
    // figure: a few levels at most, on few pixels
    EXPECT_LE(worst, 6);
    EXPECT_LT(off, inked / 100) << off << " of " << inked << " pixels";
}
