// Colour bars and saving without a reference interpreter: a bar follows its mappable and gives
// the room back when removed, refused arguments change nothing, bilinear images blend between
// cell centres, and figures save to memory (SVG text, TIFF at 600 dpi) or refuse what they lack.
#include <cmath>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "plot/colorbar.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn;
using namespace tvn::plot;

TEST(Colorbar, FollowsTheMappableAndGivesTheRoomBack)
{
    // The rc parameters are shared by the whole process, so each test resets them first and does
    // not depend on what ran before.
    rc().resetToDefaults();
    Figure fig(QSizeF(4, 3), 100.0);
    Axes *ax = fig.addSubplot(1, 1, 1);
    ImshowOptions wide;
    wide.aspect = QStringLiteral("auto");
    auto im = ax->imshow({0, 1, 2, 3}, 2, 2, wide);
    // position(true) is the original box, before drawing adjusts it, so a change in it comes from
    // the bar or a layout.
    const Bbox before = ax->position(true);
    auto cb = fig.colorbar(im, ax);
    EXPECT_EQ(fig.axes().size(), 2u);
    EXPECT_LT(ax->position(true).width(), before.width()) << "the bar takes its room from the axes";
    EXPECT_EQ(cb->ax()->ylim(), (std::pair{0.0, 3.0}));
    EXPECT_EQ(cb->orientation(), "vertical");

    im->setClim(-1, 5);
    EXPECT_EQ(cb->ax()->ylim(), (std::pair{-1.0, 5.0})) << "a new colour scale reaches the bar";
    im->setNorm(std::make_shared<LogNorm>(1, 100));
    EXPECT_EQ(cb->ax()->yscale(), "log");
    EXPECT_EQ(cb->ax()->ylim(), (std::pair{1.0, 100.0}));

    // a layout that puts the axes back in its grid cell leaves the bar its room
    fig.tightLayout();
    EXPECT_LT(ax->position(true).xmax(), cb->ax()->position(true).xmin());
    // The cell is read after tightLayout, which may move the grid; `before` no longer describes
    // it.
    const Bbox cell = ax->subplotSpec()->position(fig);

    cb->remove();
    EXPECT_EQ(fig.axes().size(), 1u);
    EXPECT_EQ(ax->position(true), cell) << "removing the bar gives the axes its whole cell";
    EXPECT_TRUE(fig.colorbars().empty());
    // These calls carry no expectation of their own: they pass by neither throwing nor crashing
    // while the image outlives its bar.
    im->setClim(0, 1);  // a removed bar no longer follows
    cb->remove();       // and a second removal does nothing
}

TEST(Colorbar, RefusedArgumentsChangeNothing)
{
    rc().resetToDefaults();
    Figure fig(QSizeF(4, 3), 100.0);
    Axes *ax = fig.addSubplot(1, 1, 1);
    auto im = ax->imshow({0, 1, 2, 3}, 2, 2);
    const Bbox before = ax->position(true);
    ColorbarOptions where;
    where.location = "middle";
    ColorbarOptions big;
    // Each share is below 1 alone, but 0.9 + 0.2 = 1.1 would leave the parent axes no width.
    big.fraction = 0.9;
    big.pad = 0.2;
    ColorbarOptions spaced;
    spaced.spacing = "even";
    // Each set of options has one bad field. Checking the axes count and the box after the throw
    // requires validation to come before the bar's axes are added or the parent shrinks.
    for (const ColorbarOptions &o : {where, big, spaced}) {
        EXPECT_THROW(fig.colorbar(im, ax, o), ValueError);
        EXPECT_EQ(fig.axes().size(), 1u);
        EXPECT_EQ(ax->position(true), before);
    }
    // a mappable on no axes and no axes given
    auto loose = std::make_shared<AxesImage>(nullptr, nullptr);
    EXPECT_THROW(fig.colorbar(loose, nullptr), ValueError);
    // one layout engine at a time; unset follows the rc parameter
    fig.setConstrainedLayout(true);
    EXPECT_TRUE(fig.constrainedLayout());
    fig.setTightLayout(true);
    EXPECT_FALSE(fig.constrainedLayout());
    fig.setTightLayout(false);
    // With this set to true, the unset value below has to turn the constrained layout on.
    rc().set("figure.constrained_layout.use", true);
    fig.setConstrainedLayout(std::nullopt);
    EXPECT_TRUE(fig.constrainedLayout());
    EXPECT_FALSE(fig.tightLayoutOnDraw());
    rc().resetToDefaults();
    SaveOptions odd;
    odd.format = "png";
    odd.bboxInches = "loose";
    EXPECT_THROW(fig.saveToBuffer(odd), ValueError);
}

TEST(Colorbar, BilinearImagesBlendBetweenCellCentres)
{
    rc().resetToDefaults();
    Figure fig(QSizeF(2, 1), 100.0);
    // The axes fill the 200 by 100 pixel figure and x runs from -0.5 to 1.5, so a cell is 100
    // pixels wide and the centres 0 and 1 fall at pixels 50 and 150.
    Axes *ax = fig.addAxes(Bbox{0, 0, 1, 1});
    ImshowOptions o;
    o.cmap = "gray";
    o.interpolation = "bilinear";
    o.aspect = QStringLiteral("auto");
    auto im = ax->imshow({0, 1}, 1, 2, o);
    const QImage img = fig.renderImage();
    // Red stands for grey because the map has equal channels. Only the mapped x is used; the row
    // is the middle of the picture.
    auto grey = [&](double x) { return qRed(img.pixel(int(ax->transData()->map({x, 0}).x()), img.height() / 2)); };
    EXPECT_LE(grey(-0.3), 1) << "flat beyond the outer cell centre";
    // The blend climbs 255 levels over 100 pixels, about 2.55 each, so a tolerance of 3 forgives
    // one pixel of truncation.
    EXPECT_NEAR(grey(0.5), 127, 3) << "half way between the centres";
    EXPECT_GE(grey(1.3), 254);
    // Starting at -1 lets the first sample, black at 0, pass the never-darker check.
    int last = -1;
    for (double x = -0.4; x < 1.4; x += 0.05) {
        EXPECT_GE(grey(x), last) << x;
        last = grey(x);
    }
    im->setInterpolation("nearest");
    const QImage near = fig.renderImage();
    // x = 0.4 still lies in the first cell, which ends at 0.5, so it is pure black; blending would
    // give about 0.4 * 255 = 102.
    EXPECT_EQ(qRed(near.pixel(int(ax->transData()->map({0.4, 0}).x()), near.height() / 2)), 0);
}

TEST(Colorbar, FiguresSaveToMemory)
{
    rc().resetToDefaults();
    Figure fig(QSizeF(3, 2), 100.0);
    Axes *ax = fig.addSubplot(1, 1, 1);
    ax->plot({0, 1, 2}, {1, 3, 2});
    ax->setTitle(QStringLiteral("trace"));
    const QString svg = fig.svgText();
    EXPECT_TRUE(svg.contains("<svg")) << "the clipboard's text";
    // SVG sizes are in points: 3 inches * 72 = 216, whatever the figure's dpi.
    EXPECT_TRUE(svg.contains("width=\"216pt\""));

    SaveOptions tiff;
    tiff.format = "tiff";
    tiff.dpi = 600;
    QByteArray bytes = fig.saveToBuffer(tiff);
    // QBuffer works on `bytes` itself without copying it, so the array must outlive the reader.
    QBuffer buf(&bytes);
    QImageReader reader(&buf, "tiff");
    const QImage img = reader.read();
    ASSERT_FALSE(img.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(img.size(), QSize(1800, 1200));
    // Qt keeps whole dots per metre: 600 / 0.0254 is stored as about 23622, hence the tolerance.
    EXPECT_NEAR(img.dotsPerMeterX() * 0.0254, 600, 1);
    EXPECT_EQ(fig.dpi(), 100) << "the figure keeps its own dpi";

    SaveOptions huge;
    huge.format = "png";
    // 3 by 2 inches at 20000 dpi is 60000 by 40000 pixels, 2.4 billion of them, or 9.6 GB at four
    // bytes each.
    huge.dpi = 20000;
    EXPECT_THROW(fig.saveToBuffer(huge), ValueError) << "a bitmap of gigabytes is refused";
}
