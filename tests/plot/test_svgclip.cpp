// An SVG file keeps what its axes clip inside them, as the raster and PDF drawings do: bars and
// lines that leave the view limits are drawn by an SVG renderer (librsvg's rsvg-convert, which
// honours clip paths) only within the axes box.
#include <cmath>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

// The SVG text drawn by rsvg-convert at one pixel a point; null when the tool is missing.
QImage rendered(const QByteArray &svg, const QTemporaryDir &dir, const QString &name)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (tool.isEmpty())
        return {};
    const QString in = dir.filePath(name + ".svg"), out = dir.filePath(name + ".png");
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(svg) != svg.size())
        return {};
    f.close();
    QProcess p;
    p.start(tool, {"--dpi-x", "72", "--dpi-y", "72", "-b", "white", "-o", out, in});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

bool near(QRgb c, QColor want, int tol = 40)
{
    return std::abs(qRed(c) - want.red()) <= tol && std::abs(qGreen(c) - want.green()) <= tol &&
           std::abs(qBlue(c) - want.blue()) <= tol;
}

struct Count {
    int inside = 0, outside = 0;
};

// Pixels of a colour inside and outside a pixel box (y down), the box grown by `margin` for
// the antialiased edge.
Count countColour(const QImage &img, const QRectF &box, QColor colour, double margin = 1.5)
{
    Count c;
    const QRectF grown = box.adjusted(-margin, -margin, margin, margin);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (near(img.pixel(x, y), colour))
                (grown.contains(QPointF(x + 0.5, y + 0.5)) ? c.inside : c.outside) += 1;
    return c;
}

// The axes' box in pixels of a drawing at one pixel a point, y down.
QRectF axesBox(const Figure &fig, const Axes &ax)
{
    const Bbox p = ax.position();
    const double w = fig.sizeInches().width() * 72, h = fig.sizeInches().height() * 72;
    return QRectF(QPointF(p.x0 * w, (1 - p.y1) * h), QPointF(p.x1 * w, (1 - p.y0) * h));
}

}  // namespace

TEST(SvgClip, BarsAndLinesBeyondTheLimitsStayInsideTheAxes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QColor blue(0x1f, 0x77, 0xb4), red(0xff, 0, 0);
    struct Case {
        const char *what;
        SaveOptions save;
    };
    for (const Case &c :
         {Case{"whole figure", {}}, Case{"tight", {QString(), {}, false, "tight", {}}}, Case{"hatched", {}}}) {
        SCOPED_TRACE(c.what);
        FigurePtr fig = figure(QSizeF(4, 3), 100);
        Axes *ax = fig->addSubplot(1, 1, 1);
        // the middle bar rises far above the view, the last lies half right of it
        const auto bars = ax->bar({1, 2, 3}, {2, 9, 4});
        const bool hatched = QString(c.what) == "hatched";
        if (hatched)
            for (const auto &b : bars->patches()) {
                // hatch lines take the edge colour, drawn in squares clipped to the bar and the axes
                b->setHatch("//");
                b->setEdgecolor(QVariant("#00ff00"));
                b->setLinewidth(0);
            }
        ax->plot(std::vector<double>{0, 4}, std::vector<double>{-3, 8}, "r-")->setLinewidth(4);
        ax->setYlim(0, 5);
        ax->setXlim(0.5, 3);
        SaveOptions o = c.save;
        o.format = "svg";
        const QByteArray svg = fig->saveToBuffer(o);
        const QImage img = rendered(svg, dir, c.what);
        if (img.isNull())
            GTEST_SKIP() << "rsvg-convert is not installed";
        QRectF box = axesBox(*fig, *ax);
        if (!o.bboxInches.isEmpty()) {
            // the tight file starts at the kept part's corner
            const Bbox k = fig->tightBboxInches(72).padded(rc().number("savefig.pad_inches"));
            box.translate(-k.x0 * 72, -(fig->sizeInches().height() - k.y1) * 72);
        }
        const Count fill = countColour(img, box, blue), line = countColour(img, box, red);
        EXPECT_GT(fill.inside, 1000);
        EXPECT_GT(line.inside, 50);
        EXPECT_EQ(fill.outside, 0);
        EXPECT_EQ(line.outside, 0);
        if (hatched) {
            const Count marks = countColour(img, box, QColor(0, 0xff, 0), 2.5);
            EXPECT_GT(marks.inside, 100);
            EXPECT_EQ(marks.outside, 0);
        }
        closeFigure(fig->number());
    }
}

TEST(SvgClip, APolarAxesKeepsItsLinesInsideItsCircle)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FigurePtr fig = figure(QSizeF(4, 4), 100);
    Axes *ax = fig->addSubplot(1, 1, 1, "polar");
    // a spiral out to twice the radius shown
    std::vector<double> theta, r;
    for (int i = 0; i <= 400; ++i) {
        theta.push_back(i * 0.05);
        r.push_back(i * 0.005);
    }
    ax->plot(theta, r, "r-")->setLinewidth(3);
    ax->setYlim(0, 1);
    const QImage img = rendered(fig->saveToBuffer({"svg", {}, false, {}, {}}), dir, "polar");
    if (img.isNull())
        GTEST_SKIP() << "rsvg-convert is not installed";
    const QRectF box = axesBox(*fig, *ax);
    const QPointF centre = box.center();
    const double radius = box.width() / 2;
    int inside = 0, outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (near(img.pixel(x, y), QColor(0xff, 0, 0)))
                (std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) <= radius + 2 ? inside : outside) += 1;
    EXPECT_GT(inside, 300);
    EXPECT_EQ(outside, 0);
    closeFigure(fig->number());
}
