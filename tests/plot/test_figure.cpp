// Figures, axes and artists without a reference interpreter: pixels of simple drawings, two
// drawings compared, the saved formats, and properties read back in the forms they were set.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "plot/figure.h"
#include "plot/legend.h"
#include "plot/rcparams.h"

#include "filesizelimit.h"

using namespace tvn::plot;

namespace {

// A 2x2 inch figure at 100 dpi whose one axes fills it, without ticks or frame.
struct Canvas {
    Figure fig{QSizeF(2, 2), 100};
    Axes *ax;
    Canvas()
    {
        ax = fig.addAxes({0, 0, 1, 1});
        ax->setXlim(0, 1);
        ax->setYlim(0, 1);
        ax->axis("off");
    }
};

bool isRed(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

int countColumnsWith(const QImage &img, int yFrom, int yTo, bool (*pred)(QRgb))
{
    int n = 0;
    for (int x = 0; x < img.width(); ++x)
        for (int y = yFrom; y <= yTo; ++y)
            if (pred(img.pixel(x, y))) {
                ++n;
                break;
            }
    return n;
}

}  // namespace

TEST(Rendering, LineLandsWhereTheTransformSays)
{
    rc().resetToDefaults();
    Canvas c;
    auto l = c.ax->axhline(0.25);
    l->setColor("red");
    l->setLinewidth(2);
    const QImage img = c.fig.renderImage();
    ASSERT_EQ(img.size(), QSize(200, 200));
    // y = 0.25 in data is 50 px above the bottom, row 150 from the top
    EXPECT_TRUE(isRed(img.pixel(100, 150)));
    EXPECT_FALSE(isRed(img.pixel(100, 140)));
    EXPECT_EQ(countColumnsWith(img, 148, 152, isRed), 200);
    // at 300 dpi the same line sits in the same place relative to the figure
    const QImage big = c.fig.renderImage(300);
    ASSERT_EQ(big.size(), QSize(600, 600));
    EXPECT_TRUE(isRed(big.pixel(300, 450)));
    EXPECT_FALSE(isRed(big.pixel(300, 420)));
}

TEST(Rendering, ThinAxisAlignedLinesAreCrisp)
{
    rc().resetToDefaults();
    Canvas c;
    auto l = c.ax->axhline(0.5);  // on a pixel boundary
    l->setColor("k");
    l->setLinewidth(0.72);  // one pixel at 100 dpi
    const QImage img = c.fig.renderImage();
    int dark = 0, grey = 0;
    for (int y = 95; y <= 105; ++y) {
        const int v = qGray(img.pixel(100, y));
        dark += v < 40;
        grey += v >= 40 && v < 215;
    }
    EXPECT_EQ(dark, 1);
    EXPECT_EQ(grey, 0);
}

TEST(Rendering, AnnotationConnectionStyles)
{
    rc().resetToDefaults();
    auto darkNear = [](const QImage &img, int cx, int cy) {
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x)
                if (qGray(img.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    auto draw = [](const QString &style) {
        Canvas c;
        ArrowProps ap;
        ap.connectionstyle = style;
        ap.arrowstyle = "->";
        c.ax->annotate("", {0.8, 0.2}, "axes fraction", QPointF(0.2, 0.8), "axes fraction", ap);
        return c.fig.renderImage();
    };
    // the corner of an "angle" connection lies where the horizontal from the text meets the
    // vertical through the target; a straight connection passes the middle instead
    const QImage angle = draw("angle,angleA=0,angleB=90");
    EXPECT_TRUE(darkNear(angle, 160, 40));
    EXPECT_FALSE(darkNear(angle, 100, 100));
    const QImage straight = draw("arc3");
    EXPECT_TRUE(darkNear(straight, 100, 100));
    EXPECT_FALSE(darkNear(straight, 160, 40));
    const QImage curved = draw("arc3,rad=0.3");
    EXPECT_FALSE(darkNear(curved, 100, 100));
    for (const char *s :
         {"angle3,angleA=90,angleB=0", "arc,angleA=0,armA=30,angleB=-90,armB=30,rad=0", "bar,fraction=0.3"})
        EXPECT_TRUE(darkNear(draw(s), 159, 161)) << s;  // every style reaches the target
    Canvas c;
    ArrowProps bad;
    bad.arrowstyle = "=>";
    EXPECT_THROW(c.ax->annotate("x", {0.5, 0.5}, "data", {}, {}, bad), tvn::ValueError);
    EXPECT_THROW(c.ax->annotate("x", {0.5, 0.5}, "parsecs"), tvn::ValueError);

    // every box style draws around the text; a right arrow box reaches further right
    auto boxed = [](const QString &style) {
        Canvas b;
        auto t = b.ax->text(0.5, 0.5, "box");
        t->setHa("center");
        t->setVa("center");
        TextBox tb;
        tb.boxstyle = style;
        tb.facecolor = "red";
        t->setBbox(tb);
        return b.fig.renderImage();
    };
    auto redRight = [](const QImage &img) {
        int right = -1;
        for (int x = 0; x < img.width(); ++x)
            if (isRed(img.pixel(x, 100)))
                right = x;
        return right;
    };
    for (const QString &s : boxStyleNames())
        EXPECT_GT(redRight(boxed(s)), 100) << s.toStdString();
    EXPECT_GT(redRight(boxed("rarrow")), redRight(boxed("square")) + 3);
    Text t;
    TextBox badBox;
    badBox.boxstyle = "hexagon";
    EXPECT_THROW(t.setBbox(badBox), tvn::ValueError);
}

TEST(Rendering, DecimatedLineKeepsEveryPeak)
{
    rc().resetToDefaults();
    Canvas c;
    const std::size_t n = 1000000;
    std::vector<double> x(n), y(n, 0.1);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = double(i) / (n - 1);
    // single-sample spikes, far narrower than a pixel column
    for (std::size_t i : {123457u, 500001u, 876543u})
        y[i] = 0.9;
    auto line = c.ax->plot(x, y, "r-");
    line->setLinewidth(1);
    const QImage img = c.fig.renderImage();
    for (double fx : {123457.0 / (n - 1), 500001.0 / (n - 1), 876543.0 / (n - 1)}) {
        const int col = int(fx * 200);
        bool top = false;
        for (int dx = -1; dx <= 1; ++dx)
            top = top || isRed(img.pixel(std::clamp(col + dx, 0, 199), 200 - 170));
        EXPECT_TRUE(top) << "spike at column " << col;
    }
    // the same line drawn in short pieces (no reduction) looks the same
    Canvas d;
    for (std::size_t s = 0; s < n; s += 4000) {
        const std::size_t e = std::min(n, s + 4001);
        auto piece = d.ax->plot(std::vector<double>(x.begin() + s, x.begin() + e),
                                std::vector<double>(y.begin() + s, y.begin() + e), "r-");
        piece->setLinewidth(1);
    }
    const QImage ref = d.fig.renderImage();
    // per pixel column, the inked rows span the same range (antialiasing may differ by a pixel)
    auto inked = [](QRgb p) { return qRed(p) - qGreen(p) > 20; };
    int worst = 0;
    for (int xx = 0; xx < 200; ++xx) {
        int a0 = 999, a1 = -1, b0 = 999, b1 = -1;
        for (int yy = 0; yy < 200; ++yy) {
            if (inked(img.pixel(xx, yy))) {
                a0 = std::min(a0, yy);
                a1 = std::max(a1, yy);
            }
            if (inked(ref.pixel(xx, yy))) {
                b0 = std::min(b0, yy);
                b1 = std::max(b1, yy);
            }
        }
        worst = std::max({worst, std::abs(a0 - b0), std::abs(a1 - b1)});
    }
    EXPECT_LE(worst, 1);
}

TEST(Rendering, MarkersFillStylesAndStepsDraw)
{
    rc().resetToDefaults();
    Canvas c;
    auto l = c.ax->plot({0.5}, {0.5}, "rs");
    l->setMarkersize(40);
    l->setFillstyle("left");
    const QImage img = c.fig.renderImage();
    // 40 pt square at 100 dpi is ~55 px: its left half is red, its right half only outlined
    EXPECT_TRUE(isRed(img.pixel(85, 100)));
    EXPECT_FALSE(isRed(img.pixel(115, 100)));
    // the edge, snapped to the pixel the reference inks (27.8 px out rounds to 28)
    EXPECT_TRUE(isRed(img.pixel(100 + 28, 100)));

    Canvas s;
    auto st = s.ax->plot({0.0, 0.5, 1.0}, {0.2, 0.8, 0.8}, "r-");
    st->setDrawstyle("steps-post");
    const QImage simg = s.fig.renderImage();
    EXPECT_TRUE(isRed(simg.pixel(50, 200 - 40)));  // flat at 0.2 until x = 0.5
    EXPECT_FALSE(isRed(simg.pixel(50, 200 - 100)));
}

TEST(Rendering, SavefigFormatsAndWorkerThreads)
{
    rc().resetToDefaults();
    QTemporaryDir dir;
    Figure fig(QSizeF(3, 2), 80);
    Axes *ax = fig.addSubplot(1, 1, 1);
    ax->plot({0, 1, 2}, {1, 3, 2}, "o-");
    ax->setTitle("Current $I_{pore}$ ($\\mu$A)");
    ax->legend();
    for (const char *ext : {"png", "jpg", "tif", "svg", "pdf"}) {
        const QString path = dir.filePath(QStringLiteral("fig.") + ext);
        fig.savefig(path, {}, 150);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ext;
        const QByteArray head = f.read(8);
        if (QByteArray(ext) == "pdf") {
            EXPECT_TRUE(head.startsWith("%PDF"));
        } else if (QByteArray(ext) == "svg") {
            const QByteArray all = head + f.readAll();
            EXPECT_TRUE(all.contains("<svg"));
            EXPECT_TRUE(all.contains("<text")) << "SVG keeps text as text";
        } else {
            QImageReader reader(path);
            const QImage img = reader.read();
            ASSERT_FALSE(img.isNull()) << ext;
            EXPECT_EQ(img.size(), QSize(450, 300)) << ext;
        }
    }
    // an unknown format leaves no file behind and reports the error
    EXPECT_THROW(fig.savefig(dir.filePath("fig.xyz")), tvn::ValueError);
    EXPECT_FALSE(QFile::exists(dir.filePath("fig.xyz")));
    // a failed save keeps the old file
    const QString keep = dir.filePath("keep.png");
    fig.savefig(keep);
    const qint64 size = QFileInfo(keep).size();
    EXPECT_THROW(fig.savefig(keep, "bogus"), tvn::ValueError);
    EXPECT_EQ(QFileInfo(keep).size(), size);
    // a disk that takes only part of a TIFF: the TIFF writer hears of it only as it closes, and
    // the whole old figure stays under the name
    const QString tif = dir.filePath("keep.tif");
    fig.savefig(tif, {}, 150);
    const QByteArray whole = [&] {
        QFile f(tif);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_GT(whole.size(), 256 * 1024);
    {
        const tvn::testing::FileSizeLimit full(256 * 1024);
        EXPECT_THROW(fig.savefig(tif, {}, 160), tvn::IOError);
    }
    QFile back(tif);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll() == whole);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter("keep.tif").size(), 1);

    // rendering in a worker thread gives the same pixels
    const QImage here = fig.renderImage(60);
    const QImage there = QtConcurrent::run([&fig] { return fig.renderImage(60); }).result();
    EXPECT_EQ(here, there);
}

TEST(ReadBack, LinePropertiesKeepTheirForms)
{
    rc().resetToDefaults();
    Figure fig;
    Axes *ax = fig.addSubplot(1, 1, 1);
    auto a = ax->plot({0, 1}, {0, 1});
    auto b = ax->plot({0, 1}, {1, 0});
    EXPECT_EQ(a->color(), QVariant("#1f77b4"));
    EXPECT_EQ(b->color(), QVariant("#ff7f0e"));
    EXPECT_EQ(a->marker(), QVariant("None"));
    a->setMarker(3);
    EXPECT_EQ(a->marker().typeId(), QMetaType::Int);
    a->setMarker("3");
    EXPECT_EQ(a->marker().typeId(), QMetaType::QString);
    EXPECT_THROW(a->setMarker("Q"), tvn::ValueError);
    EXPECT_THROW(a->setMarker(12), tvn::ValueError);
    a->setLinestyle("dashed");
    EXPECT_EQ(a->linestyle(), "--");
    EXPECT_THROW(a->setLinestyle("wavy"), tvn::ValueError);
    EXPECT_EQ(a->markeredgecolor(), QVariant("#1f77b4"));  // "auto" reads as the line colour
    a->setFillstyle("none");
    EXPECT_EQ(a->markerfacecolor(), QVariant("none"));
    a->setColor(QVariantList{0.1, 0.2, 0.3});
    EXPECT_EQ(a->color(), QVariant(QVariantList{0.1, 0.2, 0.3}));
    EXPECT_THROW(a->setColor("nocolor"), tvn::ValueError);
    EXPECT_EQ(a->linewidth(), 1.5);
    EXPECT_EQ(a->label(), "_child0");

    auto c = ax->plot({0, 1}, {2, 2}, "g^:");
    EXPECT_EQ(c->color(), QVariant("g"));
    EXPECT_EQ(c->marker(), QVariant("^"));
    EXPECT_EQ(c->linestyle(), ":");
    auto d = ax->plot({0, 1}, {3, 3});
    EXPECT_EQ(d->color(), QVariant("#2ca02c"));  // a format colour does not use up the cycle
    EXPECT_THROW(ax->plot({0, 1}, {3, 3}, "gr"), tvn::ValueError);
    EXPECT_THROW(ax->plot({0, 1}, {3}), tvn::ValueError);

    auto span = ax->axvspan(0.2, 0.4);
    EXPECT_EQ(span->linestyle(), "solid");
    EXPECT_EQ(span->xy().size(), 5u);
    EXPECT_EQ(span->originalFacecolor(), QVariant("C0"));
    span->remove();
    EXPECT_THROW(span->remove(), tvn::ValueError);
}

TEST(ReadBack, AxesStateLegendAndTicks)
{
    rc().resetToDefaults();
    Figure fig;
    Axes *ax = fig.addSubplot(1, 1, 1);
    ax->plot({0, 10}, {0, 5})->setLabel("trace");
    ax->plot({0, 10}, {5, 0})->setLabel("_hidden");
    Legend *lg = ax->legend();
    ASSERT_EQ(lg->texts().size(), 1u);
    EXPECT_EQ(lg->loc(), QVariant(0));
    lg->setLoc("lower left");
    EXPECT_EQ(lg->loc(), QVariant(3));
    EXPECT_THROW(lg->setLoc("middle"), tvn::ValueError);
    EXPECT_THROW(lg->setLoc(11), tvn::ValueError);
    lg->setLoc(0);
    fig.renderImage();
    // the line runs corner to corner: "best" avoids the two corners it crosses
    EXPECT_NE(lg->resolvedLoc(), 1);
    EXPECT_NE(lg->resolvedLoc(), 3);

    ax->setYlim(5, -1);
    EXPECT_EQ(ax->ylim(), std::make_pair(5.0, -1.0));
    EXPECT_TRUE(ax->yinverted());
    EXPECT_FALSE(ax->autoscaleYOn());
    EXPECT_THROW(ax->setXlim(NAN, 1), tvn::ValueError);

    ax->setAspect("equal");
    EXPECT_EQ(ax->aspect(), QVariant(1.0));
    EXPECT_THROW(ax->setAspect(-2.0), tvn::ValueError);
    ax->setAspect("auto");
    EXPECT_EQ(ax->aspect(), QVariant("auto"));

    ax->spine("left").setPosition(QVariantList{"outward", 10});
    EXPECT_EQ(ax->spine("left").position(), (QVariantList{"outward", 10.0}));
    ax->spine("bottom").setPosition("zero");
    EXPECT_EQ(ax->spine("bottom").position(), (QVariantList{"data", 0.0}));
    EXPECT_THROW(ax->spine("middle"), tvn::KeyError);

    ax->tickParams("x", "major", {{"direction", "in"}, {"length", 6}, {"top", true}});
    EXPECT_EQ(ax->xaxis().ticksDirection(), "in");
    EXPECT_EQ(ax->xaxis().tickStyle().size, 6.0);
    EXPECT_EQ(ax->xaxis().ticksPosition(), "default");
    EXPECT_THROW(ax->tickParams("x", "major", {{"direction", "up"}}), tvn::ValueError);
    EXPECT_THROW(ax->tickParams("z", "major", {}), tvn::ValueError);
    ax->yaxis().setTicksPosition("right");
    EXPECT_EQ(ax->yaxis().ticksPosition(), "right");

    ax->xaxis().setMajorLocator(makeLocator("MultipleLocator", {{"base", 2.5}}));
    EXPECT_EQ(ax->xaxis().majorLocator()->className(), "MultipleLocator");
    EXPECT_EQ(ax->xaxis().majorLocator()->params().value("base"), QVariant(2.5));
    EXPECT_THROW(makeLocator("NoSuchLocator"), tvn::KeyError);
    EXPECT_THROW(makeFormatter("NoSuchFormatter"), tvn::KeyError);

    // tick label objects persist between drawings: a hidden label stays hidden
    auto labels = ax->xaxis().tickLabels();
    ASSERT_FALSE(labels.empty());
    labels[0]->setVisible(false);
    fig.renderImage();
    EXPECT_FALSE(ax->xaxis().tickLabels()[0]->visible());

    // titles, labels and their pads
    ax->setTitle("T", "left");
    EXPECT_EQ(ax->titleText("left"), "T");
    EXPECT_THROW(ax->setTitle("T", "top"), tvn::ValueError);
    ax->setXlabel("x", 8.0, "right");
    EXPECT_EQ(ax->xaxis().labelpad(), 8.0);
    EXPECT_EQ(ax->xaxis().labelLoc(), "right");
    EXPECT_THROW(ax->setXlabel("x", std::nullopt, "top"), tvn::ValueError);
}

TEST(ReadBack, TwinsSharingAndFigureRecords)
{
    rc().resetToDefaults();
    Figure fig(QSizeF(4, 3));
    auto axs = fig.subplots(1, 2, "all", "none");
    axs[0]->plot({0, 100}, {0, 1});
    axs[1]->plot({-50, 20}, {0, 1});
    // shared x: both show the union of the data
    EXPECT_EQ(axs[0]->xlim(), axs[1]->xlim());
    EXPECT_LT(axs[1]->xlim().first, -50);
    axs[1]->setXlim(0, 10);
    EXPECT_EQ(axs[0]->xlim(), std::make_pair(0.0, 10.0));

    Axes *twin = axs[0]->twinx();
    EXPECT_EQ(twin->twinOf(), axs[0]);
    EXPECT_EQ(twin->position(), axs[0]->position());
    EXPECT_EQ(twin->yaxis().ticksPosition(), "right");
    twin->plot({0, 10}, {1000, 2000});
    EXPECT_EQ(twin->xlim(), axs[0]->xlim());
    fig.subplotsAdjust(0.2);
    EXPECT_EQ(twin->position(), axs[0]->position());
    EXPECT_THROW(fig.subplotsAdjust(0.95, std::nullopt, 0.9), tvn::ValueError);

    EXPECT_THROW(fig.setSizeInches(-1, 2), tvn::ValueError);
    fig.setFacecolor("#ffeeddcc");
    EXPECT_EQ(fig.facecolor(), QVariant("#ffeeddcc"));
    auto st = fig.suptitle("Super");
    EXPECT_EQ(fig.suptitleText()->text(), "Super");
    EXPECT_EQ(st->va(), "top");
    st->setColor(QVariant("red"));
    fig.removeSuptitle();
    EXPECT_FALSE(fig.suptitleText());
    for (const ArtistPtr &a : fig.getChildren())
        EXPECT_NE(a, ArtistPtr(st));
    fig.removeSuptitle();  // nothing left to remove
    // a new one starts from the defaults, not from the removed one's look
    EXPECT_NE(fig.suptitle("Again")->color(), st->color());
    fig.delaxes(twin);
    EXPECT_THROW(fig.delaxes(twin), tvn::ValueError);
    EXPECT_THROW(fig.addSubplot(2, 2, 5), tvn::ValueError);

    auto f1 = figure();
    auto f2 = figure();
    EXPECT_EQ(f2->number(), f1->number() + 1);
    closeFigure(f2->number());
    auto f3 = figure();
    EXPECT_EQ(f3->number(), f1->number() + 1);
}

TEST(Text, MathAndExtents)
{
    rc().resetToDefaults();
    EXPECT_EQ(mathToPlain("$10^{3}$ and $\\alpha\\times\\beta$"), "103 and α×β");
    EXPECT_EQ(mathToPlain("costs \\$5"), "costs $5");
    FontProperties fp;
    const Bbox plain = textExtent(0, 0, "10", fp, 100, 0, "left", "baseline");
    const Bbox sup = textExtent(0, 0, "$10^{3}$", fp, 100, 0, "left", "baseline");
    EXPECT_GT(sup.width(), plain.width());
    EXPECT_GT(sup.y1, plain.y1);  // the exponent rises above the digits
    // rotated by 90: width and height swap
    const Bbox r = textExtent(0, 0, "Current", fp, 100, 90, "center", "center");
    const Bbox h = textExtent(0, 0, "Current", fp, 100, 0, "center", "center");
    EXPECT_NEAR(r.width(), h.height(), 1e-6);
    EXPECT_NEAR(r.height(), h.width(), 1e-6);
    fp.setFamily("No Such Family Anywhere");
    EXPECT_EQ(fp.resolvedFamily(), "DejaVu Sans");
    EXPECT_THROW(fp.setWeight("heavyish"), tvn::ValueError);
    fp.setWeight(700);
    EXPECT_EQ(fp.weight(), QVariant(700));
}

TEST(LogScale, SwitchingToLogKeepsTheAxisUpright)
{
    // The smallest positive value lies above the old upper limit of the default view.
    for (bool decreasing : {true, false}) {
        auto fig = tvn::plot::figure(QSizeF(4, 3), 100);
        tvn::plot::Axes *ax = fig->subplots(1, 1)[0];
        std::vector<double> x{0.1, 0.2, 0.3}, y{850.0, 40.0, 2.3};
        if (!decreasing)
            std::reverse(y.begin(), y.end());
        ax->plot(x, y);
        ax->setYscale("log");
        const auto [lo, hi] = ax->ylim();
        EXPECT_LT(lo, hi);
        EXPECT_LT(lo, 2.3);
        EXPECT_GT(hi, 850.0);
    }
}

// Constrained layout leaves what it cannot place alone: a grid whose decorations leave no room
// keeps its subplot positions; a second grid is laid out over the whole figure as the first; a
// grid that fits is placed anew on each drawing, after a resize too.
TEST(ConstrainedLayout, CollapsedGridsKeepTheirPlacesOtherGridsFillTheFigure)
{
    rc().resetToDefaults();
    Figure tiny(QSizeF(1.0, 0.6), 100.0);
    tiny.setConstrainedLayout(true);
    const auto cells = tiny.subplots(3, 3);
    for (Axes *a : cells) {
        a->setTitle(QStringLiteral("a long panel title"));
        a->setYlabel(QStringLiteral("current (pA)"));
    }
    std::vector<Bbox> before;
    for (Axes *a : cells)
        before.push_back(a->position(true));
    tiny.renderImage();
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cells[i]->position(true), before[i]) << i;

    Figure fig(QSizeF(6, 4), 100.0);
    fig.setConstrainedLayout(true);
    Axes *placed = fig.addSubplot(1, 2, 1);
    placed->setTitle(QStringLiteral("placed"));
    const auto other = fig.addGridspec(3, 3);
    Axes *kept = fig.addSubplot(other->cell(2, 2));
    const Bbox keptBefore = kept->position(true), placedBefore = placed->position(true);
    fig.renderImage();
    // the last cell of the second grid reaches the figure's lower right corner, inside the pads
    EXPECT_NE(kept->position(true), keptBefore);
    const Bbox keptTight = kept->tightBbox(100.0);
    EXPECT_NEAR(600 - keptTight.x1, rc().number("figure.constrained_layout.w_pad") * 100.0, 1.0);
    EXPECT_NEAR(keptTight.y0, rc().number("figure.constrained_layout.h_pad") * 100.0, 1.0);
    const Bbox first = placed->position(true);
    EXPECT_NE(first, placedBefore);
    // the grid's outer pads: w_pad and h_pad from the figure's edges, decorations inside them
    const Bbox tight = placed->tightBbox(100.0);
    EXPECT_NEAR(tight.x0, rc().number("figure.constrained_layout.w_pad") * 100.0, 1.0);
    EXPECT_NEAR(400 - tight.y1, rc().number("figure.constrained_layout.h_pad") * 100.0, 1.0);
    fig.setSizeInches(8, 4);
    fig.renderImage();
    EXPECT_GT(placed->position(true).width(), first.width());
}
