// The scanline fill against the painter's own fill of the same outlines: pixel by pixel within
// antialiasing noise, and by ink share and mean colour, for self-intersecting and holed outlines
// under both fill rules, clipped to a box with fractional edges and to the image.
#include <cmath>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include "imageink.h"

#include "plot/collections.h"
#include "plot/figure.h"
#include "plot/fillraster.h"
#include "plot/patches.h"
#include "plot/renderer.h"

using namespace tvn::plot;

namespace {

using Outline = std::vector<QPointF>;

// Device pixels, y down.
Outline star(double cx, double cy, double r)
{
    Outline o;
    for (int k = 0; k < 5; ++k) {
        const double a = -M_PI / 2 + k * 4 * M_PI / 5;
        o.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return o;
}

Outline rect(double x0, double y0, double x1, double y1, bool clockwise)
{
    if (clockwise)
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

Outline circle(double cx, double cy, double r, int n)
{
    Outline o;
    for (int k = 0; k < n; ++k)
        o.emplace_back(cx + r * std::cos(2 * M_PI * k / n), cy + r * std::sin(2 * M_PI * k / n));
    return o;
}

// The band under a noisy trace, as fill_between makes it: thousands of edges per pixel column.
Outline noisyBand(double x0, double x1, double base, double level, double amp, int n)
{
    Outline o;
    std::uint64_t s = 11;
    o.emplace_back(x0, base);
    for (int i = 0; i < n; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const double u = double(s >> 11) / double(1ULL << 53) - 0.5;
        o.emplace_back(x0 + (x1 - x0) * i / (n - 1), level + amp * u);
    }
    o.emplace_back(x1, base);
    return o;
}

// Each edge cut into `pieces` collinear ones: the same area with many more edges.
Outline subdivided(const Outline &o, int pieces)
{
    Outline out;
    for (std::size_t i = 0; i < o.size(); ++i) {
        const QPointF a = o[i], b = o[(i + 1) % o.size()];
        for (int k = 0; k < pieces; ++k)
            out.push_back(a + (b - a) * (double(k) / pieces));
    }
    return out;
}

QPainterPath toPath(const std::vector<Outline> &outlines, Qt::FillRule rule)
{
    QPainterPath p;
    p.setFillRule(rule);
    for (const Outline &o : outlines) {
        p.moveTo(o[0]);
        for (std::size_t i = 1; i < o.size(); ++i)
            p.lineTo(o[i]);
        p.closeSubpath();
    }
    return p;
}

QImage blank(QColor background)
{
    QImage img(160, 120, QImage::Format_ARGB32_Premultiplied);
    img.fill(background);
    return img;
}

struct Difference {
    int worst = 0;     // largest channel difference
    double off = 0;    // share of pixels differing by more than 2 levels in a channel
    double inked = 0;  // share of pixels that either fill touched
};

Difference compare(const QImage &a, const QImage &b, QRgb background)
{
    Difference d;
    int off = 0, inked = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int diff = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            d.worst = std::max(d.worst, diff);
            off += diff > 2;
            inked += p != background || q != background;
        }
    d.off = double(off) / (a.width() * a.height());
    d.inked = double(inked) / (a.width() * a.height());
    return d;
}

struct Case {
    const char *name;
    std::vector<Outline> outlines;
    Qt::FillRule rule;
    QColor color;
    QColor background;
    QRectF clip;  // empty: the whole image
    // Hundreds of edges per pixel: the painter rounds vertices to a fixed grid, which moves each
    // pixel's coverage by a few per cent there, so only ink share and mean colour are compared
    // (the area test below checks our coverage against the exact area).
    bool dense = false;
};

std::vector<Case> cases()
{
    const QColor blue(31, 119, 180), orange(255, 127, 14, 150);
    const QRectF axes(20.3, 10.6, 110.4, 90.5);
    return {
        // the pentagram's middle winds twice: filled under non-zero, a hole under even-odd
        {"star non-zero", {star(80, 62, 55)}, Qt::WindingFill, blue, Qt::white, {}},
        {"star even-odd", {star(80, 62, 55)}, Qt::OddEvenFill, blue, Qt::white, {}},
        // a hole wound the other way is empty under both rules; wound the same way only under
        // even-odd
        {"hole opposite non-zero",
         {rect(10.5, 8.25, 150.5, 110.75, true), rect(40.2, 30.7, 120.9, 90.1, false)},
         Qt::WindingFill,
         blue,
         Qt::white,
         {}},
        {"hole same non-zero",
         {rect(10.5, 8.25, 150.5, 110.75, true), rect(40.2, 30.7, 120.9, 90.1, true)},
         Qt::WindingFill,
         blue,
         Qt::white,
         {}},
        {"hole same even-odd",
         {rect(10.5, 8.25, 150.5, 110.75, true), circle(80.3, 60.6, 30.2, 90)},
         Qt::OddEvenFill,
         blue,
         Qt::white,
         {}},
        // a translucent fill blends with what is under it
        {"translucent on grey", {circle(70.4, 55.5, 48.7, 200)}, Qt::WindingFill, orange, QColor(200, 210, 220), {}},
        // outlines reaching past the clip box and past the image on every side
        {"clipped to axes", {star(75, 55, 90), circle(150, 110, 40, 64)}, Qt::OddEvenFill, blue, Qt::white, axes},
        {"past the image",
         {rect(-30.5, -20.25, 190.75, 60.5, true), star(100, 100, 80)},
         Qt::WindingFill,
         orange,
         Qt::white,
         {}},
        {"noisy band", {noisyBand(20.3, 130.7, 100.6, 50.2, 30, 20000)}, Qt::OddEvenFill, blue, Qt::white, axes, true},
    };
}

void painterFill(QImage &img, const QPainterPath &path, const QColor &color, const QRectF &clip)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (!clip.isEmpty())
        p.setClipRect(clip);
    p.fillPath(path, color);
}

// Our fill against the painter's: pixel for pixel where edges are few, the same ink share
// everywhere; gives both inks for the colour checks.
std::pair<tvn::plottest::Ink, tvn::plottest::Ink> expectLikePainter(const QImage &ours, const QImage &theirs,
                                                                    const Case &c)
{
    const Difference d = compare(ours, theirs, c.background.rgba());
    EXPECT_GT(d.inked, 0.05);
    if (!c.dense) {
        EXPECT_LE(d.worst, 6);
        EXPECT_LT(d.off, 0.002);
    }
    const tvn::plottest::Ink a = tvn::plottest::inkIn(ours, ours.rect()),
                             b = tvn::plottest::inkIn(theirs, theirs.rect());
    EXPECT_NEAR(a.share, b.share, 0.002);
    return {a, b};
}

TEST(PolygonFill, MatchesThePaintersFill)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const QPainterPath path = toPath(c.outlines, c.rule);
        QImage theirs = blank(c.background), ours = blank(c.background);
        painterFill(theirs, path, c.color, c.clip);

        QRect clip = ours.rect();
        if (!c.clip.isEmpty())
            clip &=
                QRect(QPoint(int(std::floor(c.clip.left() + 0.5)), int(std::floor(c.clip.top() + 0.5))),
                      QPoint(int(std::floor(c.clip.right() + 0.5)) - 1, int(std::floor(c.clip.bottom() + 0.5)) - 1));
        PolygonFill f(clip);
        for (const Outline &o : c.outlines) {
            f.moveTo(o[0].x(), o[0].y());
            for (std::size_t i = 1; i < o.size(); ++i)
                f.lineTo(o[i].x(), o[i].y());
            f.close();
        }
        f.fill(ours, qPremultiply(c.color.rgba()), c.rule == Qt::WindingFill ? FillRule::NonZero : FillRule::EvenOdd);

        const auto [a, b] = expectLikePainter(ours, theirs, c);
        EXPECT_NEAR(a.r, b.r, 0.5);
        EXPECT_NEAR(a.g, b.g, 0.5);
        EXPECT_NEAR(a.b, b.b, 0.5);
    }
}

// Through the renderer: a large path (here the same outlines cut into many collinear edges) is
// filled by our rasteriser, with the renderer's clip and y-up display coordinates, and gives
// the painter's pixels.
TEST(PolygonFill, LargePathsThroughTheRenderer)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        std::vector<Outline> many;
        for (const Outline &o : c.outlines)
            many.push_back(subdivided(o, 1 + 5000 / int(o.size())));
        const QPainterPath device = toPath(many, c.rule);
        QImage theirs = blank(c.background), ours = blank(c.background);
        painterFill(theirs, device, c.color, c.clip);

        QPainter p(&ours);
        Renderer r(&p, ours.width(), ours.height(), 100);
        GraphicsContext gc;
        gc.linewidth = 0;
        if (!c.clip.isEmpty())
            gc.clip =
                Bbox{c.clip.left(), ours.height() - c.clip.bottom(), c.clip.right(), ours.height() - c.clip.top()};
        r.drawPath(QTransform(1, 0, 0, -1, 0, ours.height()).map(device), gc, c.color);
        p.end();

        const auto [a, b] = expectLikePainter(ours, theirs, c);
        EXPECT_NEAR(a.r + a.g + a.b, b.r + b.g + b.b, 1.5);
    }
}

// A polygon handed over as display points (the way a large fill_between band arrives) is cut
// into edges in chunks on the executor, skipping non-finite points; it gives exactly the pixels
// of the same outline drawn as a path, which is cut into edges one vertex after another.
TEST(PolygonFill, PointsInChunksGiveThePathsPixels)
{
    const QColor blue(31, 119, 180, 200);
    const Outline band = noisyBand(-10.5, 150.7, 100.6, 50.2, 60, 300000);
    QPainterPath device;
    device.moveTo(band[0]);
    for (std::size_t i = 1; i < band.size(); ++i)
        device.lineTo(band[i]);
    QImage viaPath = blank(Qt::white), viaPoints = blank(Qt::white);
    const Bbox axes{20.3, 12.2, 140.6, 105.9};
    GraphicsContext gc;
    gc.linewidth = 0;
    gc.clip = axes;
    {
        QPainter p(&viaPath);
        Renderer r(&p, viaPath.width(), viaPath.height(), 100);
        r.drawPath(QTransform(1, 0, 0, -1, 0, viaPath.height()).map(device), gc, blue);
    }
    std::vector<double> x, y;
    for (std::size_t i = 0; i < band.size(); ++i) {
        if (i % 1000 == 3) {  // a gap, and one at a chunk's start
            x.push_back(NAN);
            y.push_back(1);
        }
        x.push_back(band[i].x());
        y.push_back(viaPoints.height() - band[i].y());
    }
    x.insert(x.begin(), INFINITY);
    y.insert(y.begin(), 0);
    {
        QPainter p(&viaPoints);
        Renderer r(&p, viaPoints.width(), viaPoints.height(), 100);
        ASSERT_TRUE(r.fillsPolygon(x.size(), gc, blue));
        r.fillPolygon(x.data(), y.data(), x.size(), gc, blue);
    }
    const Difference d = compare(viaPoints, viaPath, QColor(Qt::white).rgba());
    EXPECT_GT(d.inked, 0.2);
    EXPECT_EQ(d.worst, 0);
}

// A fill_between band of many points in a figure, drawn by our fill, against the same figure
// drawn on an image the painter must fill (not premultiplied): the same ink inside the axes,
// nothing past them (the noise reaches above the top), and the band picked where it lies.
TEST(PolygonFill, FillBetweenBandInAFigure)
{
    Figure fig;
    Axes *axes = fig.addSubplot(1, 1, 1);
    const std::size_t n = 100000;
    std::vector<double> x(n), y(n);
    std::uint64_t s = 5;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        x[i] = double(i) / double(n - 1);
        y[i] = 1.0 + 0.3 * (double(s >> 11) / double(1ULL << 53) - 0.5);
    }
    auto band = axes->fillBetween(x, y);
    axes->setXlim(-0.1, 1.1);
    axes->setYlim(0, 1.05);
    const QImage ours = fig.renderImage(100);
    // picked from the band's own vertices (it keeps no display path)
    const TransformPtr t = axes->transData();
    const QPointF in = t->map({0.5, 0.4}), over = t->map({0.5, 1.3}), left = t->map({-0.05, 0.4});
    EXPECT_TRUE(band->contains(in.x(), in.y(), 0));
    EXPECT_FALSE(band->contains(over.x(), over.y(), 0));
    EXPECT_FALSE(band->contains(left.x(), left.y(), 0));
    QImage theirs(ours.size(), QImage::Format_ARGB32);
    theirs.fill(Qt::white);
    {
        QPainter p(&theirs);
        Renderer r(&p, theirs.width(), theirs.height(), 100);
        fig.draw(r);
    }
    const Bbox wb = axes->windowBox();
    const QRect box(QPoint(int(wb.xmin()) - 3, int(ours.height() - wb.ymax()) - 3),
                    QPoint(int(wb.xmax()) + 3, int(ours.height() - wb.ymin()) + 3));
    const tvn::plottest::Ink a = tvn::plottest::inkIn(ours, box), b = tvn::plottest::inkIn(theirs, box);
    EXPECT_GT(a.share, 0.5);
    EXPECT_NEAR(a.share, b.share, 0.003);
    EXPECT_NEAR(a.r, b.r, 1);
    EXPECT_NEAR(a.g, b.g, 1);
    EXPECT_NEAR(a.b, b.b, 1);
    const QRect above(box.left() + 5, 0, box.width() - 10, box.top() - 1);
    EXPECT_EQ(tvn::plottest::inkIn(ours, above).share, 0);
}

// Where the fill cannot touch the image, nothing changes; edges exactly on the clip's sides and
// outlines of no area leave no trace.
TEST(PolygonFill, EdgeCases)
{
    const QColor blue(31, 119, 180);
    struct Row {
        const char *name;
        std::vector<Outline> outlines;
        QRect clip;
    };
    const std::vector<Row> rows = {
        {"outside the clip", {rect(100, 80, 150, 110, true)}, QRect(0, 0, 50, 40)},
        {"left of the clip, no area",
         {{{-50, 10}, {-10, 10}, {-10, 100}, {-50, 10}, {-50, 100}}},
         QRect(0, 0, 160, 120)},
        {"a line back on itself", {{{10, 10}, {100, 90}, {10, 10}}}, QRect(0, 0, 160, 120)},
        {"non-finite vertices only", {{{NAN, 1}, {INFINITY, 5}, {3, NAN}}}, QRect(0, 0, 160, 120)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage img = blank(Qt::white);
        PolygonFill f(row.clip);
        for (const Outline &o : row.outlines) {
            f.moveTo(o[0].x(), o[0].y());
            for (std::size_t i = 1; i < o.size(); ++i)
                f.lineTo(o[i].x(), o[i].y());
        }
        f.fill(img, qPremultiply(blue.rgba()), FillRule::NonZero);
        EXPECT_EQ(compare(img, blank(Qt::white), QColor(Qt::white).rgba()).worst, 0);
    }
    // a rectangle left of the clip and past it on the right covers the clip's rows fully
    QImage img = blank(Qt::white);
    PolygonFill f(QRect(10, 20, 100, 50));
    for (const QPointF &q : rect(-40, 0, 400, 200, true))
        f.lineTo(q.x(), q.y());
    f.fill(img, qPremultiply(blue.rgba()), FillRule::NonZero);
    EXPECT_EQ(img.pixel(10, 20), blue.rgba());
    EXPECT_EQ(img.pixel(109, 69), blue.rgba());
    EXPECT_EQ(img.pixel(9, 20), QColor(Qt::white).rgba());
    EXPECT_EQ(img.pixel(110, 69), QColor(Qt::white).rgba());
    EXPECT_EQ(img.pixel(50, 70), QColor(Qt::white).rgba());
}

// The coverage summed over the image is the outline's exact area: each pixel's coverage is
// truncated to 1/256 and stored in 1/255 steps, so it errs by less than 1/255 per partly covered
// pixel. (The painter's fill of the noisy band is off by about 8 pixels of area here.)
TEST(PolygonFill, CoverageAddsUpToTheArea)
{
    auto area = [](const Outline &o) {
        double a = 0;
        for (std::size_t i = 0; i < o.size(); ++i) {
            const QPointF p = o[i], q = o[(i + 1) % o.size()];
            a += p.x() * q.y() - q.x() * p.y();
        }
        return std::abs(a) / 2;
    };
    const Outline band = noisyBand(20.3, 130.7, 100.6, 50.2, 30, 20000);
    const Outline outer = rect(10.5, 8.25, 150.5, 110.75, true), hole = circle(80.3, 60.6, 30.2, 90);
    const Outline thin = noisyBand(5.5, 154.5, 117.3, 116.9, 0.3, 50000);
    struct Row {
        const char *name;
        std::vector<Outline> outlines;
        FillRule rule;
        double area;
    };
    const std::vector<Row> rows = {
        {"noisy band", {band}, FillRule::EvenOdd, area(band)},
        {"noisy band non-zero", {band}, FillRule::NonZero, area(band)},
        {"holed", {outer, hole}, FillRule::EvenOdd, area(outer) - area(hole)},
        {"a sliver thinner than a pixel", {thin}, FillRule::NonZero, area(thin)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage img(160, 120, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        PolygonFill f(img.rect());
        for (const Outline &o : row.outlines) {
            f.moveTo(o[0].x(), o[0].y());
            for (std::size_t i = 1; i < o.size(); ++i)
                f.lineTo(o[i].x(), o[i].y());
        }
        f.fill(img, qRgb(0, 0, 255), row.rule);
        double covered = 0;
        int partial = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const int a = qAlpha(img.pixel(x, y));
                covered += a / 255.0;
                partial += a > 0 && a < 255;
            }
        EXPECT_GT(partial, 100);
        EXPECT_NEAR(covered, row.area, partial / 255.0);
    }
}

// Runs of a polyline, NaN points between them, as the renderer hands them over.
using Runs = std::vector<QPointF>;

Runs zigzag(double x0, double x1, double top, double bottom, int n)
{
    Runs v;
    for (int i = 0; i < n; ++i)
        v.emplace_back(x0 + (x1 - x0) * i / (n - 1), i % 2 ? bottom : top);
    return v;
}

Runs spiral(double cx, double cy, double r0, double r1, int n)
{
    Runs v;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / (n - 1), a = 5 * M_PI * t, r = r0 + (r1 - r0) * t;
        v.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return v;
}

// Every vertex given `times` times: segments of no length between them.
Runs repeated(const Runs &v, int times)
{
    Runs out;
    for (const QPointF &p : v)
        out.insert(out.end(), std::size_t(times), p);
    return out;
}

Runs joined(std::initializer_list<Runs> parts)
{
    Runs v;
    for (const Runs &p : parts) {
        if (!v.empty())
            v.emplace_back(NAN, NAN);
        v.insert(v.end(), p.begin(), p.end());
    }
    return v;
}

// The painter strokes each run as one path (its outline filled under the non-zero rule, so that
// the stroke's overlaps are painted once); lone points as the renderer draws them. Its own
// antialiasing overpaints partly covered pixels where the outline overlaps itself (at joins), so
// the reference is drawn at `scale` times the size and averaged down, which leaves only the
// exact coverage.
QImage painterStroke(const Runs &v, const QPen &pen, const QRect &clip, int scale)
{
    const QImage small = blank(Qt::white);
    QImage big(small.size() * scale, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::white);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(scale, scale);
        p.setClipRect(clip);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= v.size(); ++i) {
            if (i < v.size() && !std::isnan(v[i].x()))
                continue;
            if (i - start == 1 && pen.capStyle() != Qt::FlatCap)
                p.drawPoint(v[start]);
            for (std::size_t k = start; i - start > 1 && k < i; ++k)
                k == start ? path.moveTo(v[k]) : path.lineTo(v[k]);
            start = i + 1;
        }
        p.drawPath(path);
    }
    QImage out = small;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < scale; ++j)
                for (int i = 0; i < scale; ++i) {
                    const QRgb c = big.pixel(x * scale + i, y * scale + j);
                    sum[0] += qRed(c);
                    sum[1] += qGreen(c);
                    sum[2] += qBlue(c);
                    sum[3] += qAlpha(c);
                }
            const int n = scale * scale;
            out.setPixel(x, y,
                         qRgba((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n, (sum[3] + n / 2) / n));
        }
    return out;
}

// Our stroke (the union of segment pieces, join pies and caps) against the exact coverage of the
// same runs: pixel for pixel within antialiasing noise for every cap, gentle turns, segments
// shorter than the width, a translucent colour and clipping. At turns so sharp that the pieces
// must overlap, partly covered pixels there are overpainted as the painter's own stroke does
// (it is off by about 90 levels at these tips), so only a bound on them is checked.
TEST(PolygonFill, RoundStrokesMatchThePaintersStroke)
{
    const QColor blue(31, 119, 180), orange(255, 127, 14, 150);
    struct Row {
        const char *name;
        Runs v;
        double width;
        Qt::PenCapStyle cap;
        QColor color;
        QRect clip;  // empty: the whole image
        bool sharp = false;
    };
    const std::vector<Row> rows = {
        {"sharp zigzag, square caps", zigzag(15.3, 140.8, 20.4, 95.7, 23), 6.5, Qt::SquareCap, blue, {}, true},
        {"zigzag, flat caps", zigzag(15.3, 140.8, 20.4, 95.7, 9), 3.2, Qt::FlatCap, blue, {}},
        {"spiral of short segments, round caps", spiral(80.2, 60.7, 5, 50, 400), 4.3, Qt::RoundCap, blue, {}},
        {"wide spiral, segments shorter than the width",
         spiral(80.2, 60.7, 10, 45, 120),
         11.7,
         Qt::SquareCap,
         blue,
         {}},
        {"runs and lone points, square caps",
         joined({zigzag(10, 70, 30, 90, 6), {{90.5, 40.25}}, spiral(115, 70, 5, 30, 60), {{30.5, 105.5}}}),
         5.1,
         Qt::SquareCap,
         blue,
         {}},
        {"runs and lone points, round caps",
         joined({{{90.5, 40.25}}, spiral(80, 60, 5, 40, 90), {{30.5, 105.5}}}),
         6.9,
         Qt::RoundCap,
         blue,
         {}},
        {"repeated vertices", repeated(zigzag(15.3, 140.8, 20.4, 95.7, 9), 3), 3.2, Qt::RoundCap, blue, {}},
        {"translucent", spiral(80.2, 60.7, 8, 50, 200), 7.4, Qt::SquareCap, orange, {}},
        {"clipped, past the image", zigzag(-30.5, 190.2, -20.3, 140.6, 17), 5.6, Qt::SquareCap, blue,
         QRect(20, 11, 111, 90)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage ours = blank(Qt::white);
        const QRect clip = row.clip.isEmpty() ? ours.rect() : row.clip;
        const QPen pen(row.color, row.width, Qt::SolidLine, row.cap, Qt::RoundJoin);
        const QImage theirs = painterStroke(row.v, pen, clip, 8);

        PolygonFill f(clip);
        f.addRoundStroke(row.v.data(), row.v.size(), row.width, row.cap);
        f.fill(ours, qPremultiply(row.color.rgba()), FillRule::NonZero);

        const Difference d = compare(ours, theirs, QColor(Qt::white).rgba());
        EXPECT_GT(d.inked, 0.03);
        EXPECT_LE(d.worst, row.sharp ? 100 : 30);
        EXPECT_LT(d.off, row.sharp ? 0.01 : 0.006);
        const tvn::plottest::Ink a = tvn::plottest::inkIn(ours, ours.rect()),
                                 b = tvn::plottest::inkIn(theirs, theirs.rect());
        EXPECT_NEAR(a.share / b.share, 1.0, 0.01);
        EXPECT_NEAR(a.r + a.g + a.b, b.r + b.g + b.b, 3);
        if (!row.clip.isEmpty()) {
            QImage outside = ours.copy();
            QPainter(&outside).fillRect(clip, Qt::white);
            EXPECT_EQ(compare(outside, blank(Qt::white), QColor(Qt::white).rgba()).worst, 0);
        }
    }
}

// A long line with gaps through the renderer, mapped and simplified in chunks of 2^16 points on
// the executor: nothing is drawn across a gap (two of them start where a chunk starts), each
// stretch is drawn, and nothing reaches past the clip; for a wide opaque line (our own stroke)
// and a translucent one (the painter's).
TEST(PolygonFill, LongLinesWithGapsThroughTheRenderer)
{
    const std::size_t n = 1 << 18, stretch = 1 << 16;
    std::vector<double> x(n), y(n);
    std::uint64_t s = 3;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const bool gap = (i / stretch) % 2 == 1;
        x[i] = 5.0 + 150.0 * double(i) / double(n);
        y[i] = gap ? NAN : 60 + 80 * (double(s >> 11) / double(1ULL << 53) - 0.5);
    }
    const Bbox clip{0, 25.5, 160, 94.5};  // y up: cuts the noise's top and bottom
    struct Row {
        const char *name;
        QColor color;
        double points;
    };
    for (const Row &row :
         {Row{"wide opaque", QColor(31, 119, 180), 3.0}, Row{"translucent", QColor(255, 127, 14, 150), 2.0}}) {
        SCOPED_TRACE(row.name);
        QImage img = blank(Qt::white);
        {
            QPainter p(&img);
            Renderer r(&p, img.width(), img.height(), 72);
            GraphicsContext gc;
            gc.color = row.color;
            gc.linewidth = row.points;
            gc.cap = Qt::FlatCap;
            gc.clip = clip;
            const Bbox box = r.drawPolyline(x.data(), y.data(), n, QTransform(), gc);
            EXPECT_NEAR(box.xmin(), 5.0, 1e-9);
            EXPECT_NEAR(box.ymax(), 100.0, 0.01);
        }
        const double pw = 150.0 * double(stretch) / double(n);  // pixels per stretch
        for (std::size_t k = 0; k < n / stretch; ++k) {
            const int x0 = int(std::ceil(5.0 + pw * k + row.points)),
                      x1 = int(std::floor(5.0 + pw * (k + 1) - row.points));
            const QRect column(QPoint(x0, 0), QPoint(x1 - 1, img.height() - 1));
            const double ink = tvn::plottest::inkIn(img, column).share;
            if (k % 2)
                EXPECT_EQ(ink, 0) << "gap " << k;
            else
                EXPECT_GT(ink, 0.4) << "stretch " << k;
        }
        const QRect above(0, 0, img.width(), int(img.height() - clip.ymax()) - 1);
        const QRect below(0, int(std::ceil(img.height() - clip.ymin())) + 1, img.width(),
                          img.height() - int(std::ceil(img.height() - clip.ymin())) - 1);
        EXPECT_EQ(tvn::plottest::inkIn(img, above).share, 0);
        EXPECT_EQ(tvn::plottest::inkIn(img, below).share, 0);
    }
}

}  // namespace

// Thousands of straight axis-aligned segments of one look (a stem or event raster chart) are
// filled by our rasteriser: the pixels of the painter stroking each one, pixel for pixel where
// they do not overlap, and the same ink where thousands pile up. A run that is not one straight
// axis-aligned segment leaves the whole batch to the painter.
TEST(PolygonFill, StraightSegmentsThroughTheRenderer)
{
    struct SegmentCase {
        const char *name;
        std::vector<std::pair<QPointF, QPointF>> segments;  // device pixels, y down
        bool dense;
    };
    std::uint64_t seed = 5;
    auto uniform = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(seed >> 11) / double(1ULL << 53);
    };
    std::vector<SegmentCase> cases(4);
    cases[0].name = "apart, vertical";
    cases[1].name = "apart, horizontal";
    cases[2].name = "piled up";
    cases[2].dense = true;
    cases[3].name = "one slanted";
    for (int i = 0; i < 5000; ++i) {
        // a stem every 4.3 pixels in 50 rows of 100, from a base to a head at fractional pixels
        const double x = 3.17 + 4.3 * (i % 100) / 3, y = 2.6 + 2.35 * (i / 100);
        cases[0].segments.push_back({{x, y}, {x, y + 1.7 * uniform()}});
        cases[1].segments.push_back({{y * 1.2 + 0.4, x * 0.7}, {y * 1.2 + 0.4 + 2.5 * uniform(), x * 0.7}});
        const double t = 20.4 + 120 * uniform();
        cases[2].segments.push_back({{t, 100.5}, {t, 100.5 - 80 * uniform()}});
        cases[3].segments.push_back({{t, 100.5}, {t, 100.5 - 80 * uniform()}});
    }
    cases[3].segments[2500].second.rx() += 3;
    const QColor blue(31, 119, 180);
    const QRectF axes(10.3, 5.6, 135.4, 100.5);
    for (const SegmentCase &c : cases) {
        SCOPED_TRACE(c.name);
        QImage theirs = blank(Qt::white), ours = blank(Qt::white);
        GraphicsContext gc;
        gc.color = blue;
        gc.linewidth = 1.5;
        gc.cap = Qt::FlatCap;
        gc.clip = Bbox{axes.left(), ours.height() - axes.bottom(), axes.right(), ours.height() - axes.top()};
        {
            QPainter p(&theirs);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setClipRect(axes);
            QPen pen(blue, 1.5 * 100 / 72.0);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            for (const auto &[a, b] : c.segments)
                p.drawLine(a, b);
        }
        {
            QPainter p(&ours);
            Renderer r(&p, ours.width(), ours.height(), 100);
            std::vector<QPointF> runs;
            for (const auto &[a, b] : c.segments)
                runs.insert(runs.end(), {a, b, QPointF(std::nan(""), std::nan(""))});
            r.strokeLines(runs, gc);
        }
        const Difference d = compare(ours, theirs, QColor(Qt::white).rgba());
        EXPECT_GT(d.inked, 0.03);
        if (!c.dense) {
            EXPECT_LE(d.worst, 6);
            EXPECT_LT(d.off, 0.002);
        }
        const tvn::plottest::Ink a = tvn::plottest::inkIn(ours, ours.rect()),
                                 b = tvn::plottest::inkIn(theirs, theirs.rect());
        EXPECT_NEAR(a.share, b.share, 0.002);
        EXPECT_NEAR(a.r + a.g + a.b, b.r + b.g + b.b, 1.5);
    }
}

// A collection of one look gathers all its lines in one go on the executor; the same look given
// twice gathers them line by line. Both give the same pixels, with NaN points, lone points and
// a long line among them (which leave the lines to be gathered one by one).
TEST(PolygonFill, LinesOfOneLookGatheredInOneGoAsOneByOne)
{
    std::uint64_t seed = 9;
    auto uniform = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(seed >> 11) / double(1ULL << 53);
    };
    std::vector<LineCollection::Segment> stems;
    for (int i = 0; i < 20000; ++i) {
        const double x = 100 * uniform();
        stems.push_back({{x, 0}, {x, 40 + 50 * uniform()}});
    }
    struct Row {
        const char *name;
        int at;
        LineCollection::Segment odd;
    };
    LineCollection::Segment longLine;
    for (int k = 0; k < 300; ++k)
        longLine.push_back({k / 3.0, 50 + 20 * std::sin(k / 9.0)});
    const Row rows[] = {{"all stems", -1, {}},
                        {"a NaN point", 7000, {{30, 0}, {30, NAN}}},
                        {"a lone point", 9000, {{60, 20}}},
                        {"a long line", 12000, longLine}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<LineCollection::Segment> segs = stems;
        if (row.at >= 0)
            segs[std::size_t(row.at)] = row.odd;
        auto draw = [&](const QVariantList &colors) {
            Figure fig(QSizeF(3, 3), 100);
            Axes *ax = fig.addAxes({0.1, 0.1, 0.8, 0.8});
            ax->setXlim(0, 100);
            ax->setYlim(0, 100);
            auto lc = std::make_shared<LineCollection>(segs);
            lc->setColor(colors);
            lc->setLinewidths({1.5});
            ax->addArtist(lc);
            return fig.renderImage();
        };
        const QImage once = draw({QVariant("C0")}), byLine = draw({QVariant("C0"), QVariant("C0")});
        EXPECT_EQ(once, byLine);
        EXPECT_GT(tvn::plottest::inkIn(once, once.rect()).share, 0.1);
    }
}
