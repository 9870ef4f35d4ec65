// Figure files as the reference writes them: filled contours one path per band with its holes
// as sub-paths, markers defined once and placed by <use>, the colour bar's image at the bar's
// own resolution. Files are read back with
// Qt's SVG renderer and compared with the raster drawing of the same figure.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "oracle.h"
#include "plot/colorbar.h"
#include "plot/contour.h"
#include "plot/figure.h"
#include "plot/rcparams.h"
#include "svgimage.h"

using namespace tvn::plot;

namespace {

// Two bumps and a ramp: bands with holes (the bumps' rings), bands reaching the border.
constexpr int kRows = 40, kCols = 50;
std::vector<double> axisValues(int n, double lo, double hi, double power)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(lo + (hi - lo) * std::pow(i / double(n - 1), power));
    return v;
}
double bumps(double x, double y)
{
    return std::exp(-((x - 1) * (x - 1) + y * y)) -
           0.8 * std::exp(-((x + 1.2) * (x + 1.2) + (y - 0.5) * (y - 0.5)) / 0.5) + 0.05 * x;
}

struct Band {
    QString fill;
    QString d;
};

// The filled, unstroked paths of an SVG text with their fill colours, the fill and stroke set on
// the path or on the groups around it.
std::vector<Band> filledPaths(const QString &svg)
{
    static const QRegularExpression tag(QStringLiteral("<g\\b([^>]*)>|</g>|<path\\b([^>]*)/>"));
    static const QRegularExpression fillAttr(QStringLiteral("\\bfill=\"([^\"]*)\""));
    static const QRegularExpression strokeAttr(QStringLiteral("\\bstroke=\"([^\"]*)\""));
    static const QRegularExpression dAttr(QStringLiteral("\\bd=\"([^\"]*)\""));
    struct State {
        QString fill, stroke;
    };
    std::vector<State> stack{{QStringLiteral("none"), QStringLiteral("none")}};
    auto apply = [](State s, const QString &attrs) {
        if (const auto m = fillAttr.match(attrs); m.hasMatch())
            s.fill = m.captured(1);
        if (const auto m = strokeAttr.match(attrs); m.hasMatch())
            s.stroke = m.captured(1);
        return s;
    };
    std::vector<Band> out;
    for (auto it = tag.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("</g"))) {
            if (stack.size() > 1)
                stack.pop_back();
        } else if (m.captured(0).startsWith(QLatin1String("<g"))) {
            stack.push_back(apply(stack.back(), m.captured(1)));
        } else {
            const State s = apply(stack.back(), m.captured(2));
            const auto d = dAttr.match(m.captured(2));
            if (s.fill.startsWith(QLatin1Char('#')) && s.fill.size() == 7 && s.stroke == QLatin1String("none") &&
                d.hasMatch())
                out.push_back({s.fill, d.captured(1)});
        }
    }
    return out;
}

// The rings of a path's d attribute (M/L only).
std::vector<std::vector<QPointF>> rings(const QString &d)
{
    std::vector<std::vector<QPointF>> out;
    for (const QString &tok : d.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QChar c = tok.front();
        const QStringList xy = tok.mid(c.isLetter() ? 1 : 0).split(QLatin1Char(','));
        if (c == QLatin1Char('M'))
            out.emplace_back();
        if (xy.size() == 2 && !out.empty())
            out.back().emplace_back(xy[0].toDouble(), xy[1].toDouble());
    }
    return out;
}

double signedArea(const std::vector<QPointF> &p)
{
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const QPointF &u = p[i], &v = p[(i + 1) % p.size()];
        a += u.x() * v.y() - v.x() * u.y();
    }
    return a / 2;
}

QImage renderSvg(const QString &svg, QSize size)
{
    const QImage img = tvn::plottest::svgImage(svg.toUtf8(), size);
    EXPECT_FALSE(img.isNull());
    return img;
}

// The share of pixels inside `box` (display, y up) whose colours differ by more than an
// antialiased edge can make them differ.
double differingShare(const QImage &a, const QImage &b, const Bbox &box)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(x.size(), y.size());
    int n = 0, differing = 0;
    for (int r = int(std::ceil(x.height() - box.ymax())); r < int(x.height() - box.ymin()); ++r)
        for (int c = int(std::ceil(box.xmin())); c < int(box.xmax()); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            ++n;
            differing +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60;
        }
    return n ? double(differing) / n : 1.0;
}

}  // namespace

// Each band is one path whose rings enclose the band's area (holes run the other way round and
// subtract), on a rectilinear grid, a curvilinear one and one with masked values; the file draws
// what the raster drawing shows.
TEST(FigureFiles, FilledContoursAreOnePathPerBand)
{
    rc().resetToDefaults();
    enum Grid { Rectilinear, Curvilinear, Masked };
    for (const Grid kind : {Rectilinear, Curvilinear, Masked}) {
        SCOPED_TRACE(kind == Rectilinear ? "rectilinear" : kind == Curvilinear ? "curvilinear" : "masked");
        const std::vector<double> xs = axisValues(kCols, -3, 3, 1.2), ys = axisValues(kRows, -2, 2, 1.0);
        std::vector<double> gx, gy, z;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const double x = xs[std::size_t(c)] + (kind == Curvilinear ? 0.15 * ys[std::size_t(r)] : 0.0);
                gx.push_back(x);
                gy.push_back(ys[std::size_t(r)]);
                const bool masked = kind == Masked && ((r == 20 && c > 10 && c < 30) || (r * 7 + c * 3) % 97 == 0);
                z.push_back(masked ? std::numeric_limits<double>::quiet_NaN() : bumps(x, ys[std::size_t(r)]));
            }
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        const ContourSetPtr cs = ax->contourf(z, kRows, kCols, MeshGrid{gx, gy, kRows, kCols});
        const QString svg = fig.svgText();
        const std::vector<Band> paths = filledPaths(svg);
        const std::vector<Rgba> colors = cs->tcolors();
        const TransformPtr t = cs->transform();
        int bandsDrawn = 0;
        for (std::size_t i = 0; i < cs->allsegs().size(); ++i) {
            if (cs->allsegs()[i].empty())
                continue;
            ++bandsDrawn;
            const QString hex = colors[i].toQColor().name();
            std::vector<const Band *> mine;
            for (const Band &b : paths)
                if (b.fill == hex)
                    mine.push_back(&b);
            ASSERT_EQ(mine.size(), 1u) << "band " << i << " " << hex.toStdString();
            // the tiles' area in points (y down in the file: the sign flips with the axis)
            const double toPoints = 72.0 / fig.dpi();
            double tiles = 0;
            for (const Polyline &p : cs->allsegs()[i]) {
                std::vector<QPointF> d;
                for (const QPointF &q : p)
                    d.push_back(t->map(q));
                tiles += std::abs(signedArea(d)) * toPoints * toPoints;
            }
            double outline = 0;
            for (const auto &ring : rings(mine[0]->d))
                outline += signedArea(ring);
            // the file's numbers have six digits
            EXPECT_NEAR(std::abs(outline), tiles, 1e-3 * tiles + 0.5) << "band " << i;
        }
        EXPECT_GE(bandsDrawn, 6);
        // the file draws the raster's picture: the band edges differ by antialiasing only
        const QImage raster = fig.renderImage(72);
        const double k = 72.0 / fig.dpi();
        const Bbox w = ax->windowBox();
        const Bbox inside = Bbox{w.x0 * k, w.y0 * k, w.x1 * k, w.y1 * k}.padded(-2);
        // the file opens, and its band paths filled in order cover what the raster drawing shows
        EXPECT_FALSE(renderSvg(svg, raster.size()).isNull());
        QImage filled(raster.size(), QImage::Format_ARGB32_Premultiplied);
        filled.fill(Qt::white);
        QPainter p(&filled);
        for (const Band &b : paths) {
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            for (const auto &ring : rings(b.d))
                path.addPolygon(QPolygonF(QList<QPointF>(ring.begin(), ring.end())));
            p.fillPath(path, QColor(b.fill));
        }
        p.end();
        EXPECT_LT(differingShare(filled, raster, inside), 0.01);
    }
}

// The rings of each band are those of the reference's band paths: one outer ring per piece and
// one ring per hole.
TEST(FigureFiles, BandRingsMatchTheReference)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    const auto r = tvn::testing::runPython(R"PY(
import json
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
x = -3 + 6.0 * (np.arange(50) / 49) ** 1.2
y = -2 + 4.0 * np.arange(40) / 39
X, Y = np.meshgrid(x, y)
Z = np.exp(-((X - 1) ** 2 + Y ** 2)) - 0.8 * np.exp(-((X + 1.2) ** 2 + (Y - 0.5) ** 2) / 0.5) + 0.05 * X
fig, ax = plt.subplots()
cs = ax.contourf(x, y, Z)
print(json.dumps([sum(len(p.to_polygons()) for p in c.get_paths()) for c in cs.collections]))
)PY");
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray want = QJsonDocument::fromJson(r.out.toUtf8()).array();
    const std::vector<double> xs = axisValues(kCols, -3, 3, 1.2), ys = axisValues(kRows, -2, 2, 1.0);
    std::vector<double> z;
    for (const double y : ys)
        for (const double x : xs)
            z.push_back(bumps(x, y));
    Figure fig;
    Axes *ax = fig.addSubplot(1, 1, 1);
    const ContourSetPtr cs = ax->contourf(z, kRows, kCols, MeshGrid{xs, ys, 0, 0});
    const std::vector<Band> paths = filledPaths(fig.svgText());
    const std::vector<Rgba> colors = cs->tcolors();
    ASSERT_EQ(qsizetype(colors.size()), want.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        std::size_t n = 0;
        for (const Band &b : paths)
            if (b.fill == colors[i].toQColor().name())
                n += rings(b.d).size();
        EXPECT_EQ(qsizetype(n), want[qsizetype(i)].toInt()) << "band " << i;
    }
}

namespace {

// The sizes of the images a PDF holds (not their masks), widest first.
std::vector<std::pair<int, int>> pdfImageSizes(const QByteArray &pdf)
{
    static const QRegularExpression re(QStringLiteral("/Width\\s+(\\d+)\\s*/Height\\s+(\\d+)(\\s*/ImageMask true)?"));
    std::vector<std::pair<int, int>> out;
    for (auto it = re.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(3).isEmpty())
            out.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
    }
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

}  // namespace

// A colour bar of many levels goes into PDF as an image of the bar's box at the figure's dpi, as
// the reference rasterises it, in both directions.
TEST(FigureFiles, ColourBarImageHasTheBarsResolution)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    const auto r = tvn::testing::runPython(R"PY(
import io, re, json
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
out = {}
for loc in ("right", "bottom"):
    fig, ax = plt.subplots()
    im = ax.imshow(np.sin(np.arange(100) * 0.37).reshape(10, 10))
    fig.colorbar(im, ax=ax, location=loc)
    buf = io.BytesIO()
    fig.savefig(buf, format="pdf")
    sizes = [(int(a), int(b)) for a, b in re.findall(rb"/Width (\d+) /Height (\d+)", buf.getvalue())]
    out[loc] = sorted(sizes, reverse=True)
    plt.close(fig)
print(json.dumps(out))
)PY");
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject ref = QJsonDocument::fromJson(r.out.toUtf8()).object();
    for (const char *loc : {"right", "bottom"}) {
        SCOPED_TRACE(loc);
        std::vector<double> v;
        for (int i = 0; i < 100; ++i)
            v.push_back(std::sin(i * 0.37));
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        const auto im = ax->imshow(v, 10, 10);
        ColorbarOptions o;
        o.location = QString::fromLatin1(loc);
        fig.colorbar(im, ax, o);
        SaveOptions so;
        so.format = QStringLiteral("pdf");
        const std::vector<std::pair<int, int>> ours = pdfImageSizes(fig.saveToBuffer(so));
        const QJsonArray want = ref[QString::fromLatin1(loc)].toArray();
        ASSERT_EQ(qsizetype(ours.size()), want.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // the reference rounds the box's edges to whole pixels, this bar covers it
            EXPECT_NEAR(ours[i].first, want[qsizetype(i)][0].toInt(), 1) << "image " << i;
            EXPECT_NEAR(ours[i].second, want[qsizetype(i)][1].toInt(), 1) << "image " << i;
        }
    }
}

namespace {

// Lines of markers (one half-filled) and a scatter coloured per point, n points each.
std::unique_ptr<Figure> markerFigure(int n)
{
    auto fig = std::make_unique<Figure>();
    Axes *ax = fig->addSubplot(1, 1, 1);
    std::vector<double> a, b;
    for (int i = 0; i < n; ++i) {
        a.push_back(std::fmod(i * 0.618034, 1.0));
        b.push_back(std::fmod(i * 0.414214, 1.0));
    }
    ax->plot(a, b, "o");
    ax->plot(b, a, "s")->setFillstyle(QStringLiteral("left"));
    ScatterOptions so;
    so.cValues = a;
    ax->scatter(a, std::vector<double>(b.rbegin(), b.rend()), so);
    // no tick marks: they are uses of their own
    tvn::Dict noTicks;
    noTicks.insert("length", 0.0);
    ax->tickParams("both", "both", noTicks);
    return fig;
}

}  // namespace

// Markers are one definition per outline, placed at every point; the file draws them where the
// raster drawing does, and each marker costs a use element, not a path.
TEST(FigureFiles, MarkersAreDefinedOnceAndUsed)
{
    rc().resetToDefaults();
    const int n = 300;
    const std::unique_ptr<Figure> fig = markerFigure(n);
    const QString svg = fig->svgText();
    static const QRegularExpression use(QStringLiteral("<use xlink:href=\"#(tvnm\\d+)\""));
    std::map<QString, int> uses;
    for (auto it = use.globalMatch(svg); it.hasNext();)
        ++uses[it.next().captured(1)];
    // circle, square and its filled half; the scatter's circles have the line's outline
    ASSERT_EQ(uses.size(), 3u);
    int total = 0;
    for (const auto &[id, count] : uses) {
        EXPECT_EQ(svg.count(QStringLiteral("id=\"%1\"").arg(id)), 1) << id.toStdString();
        total += count;
    }
    EXPECT_EQ(total, 4 * n);
    // no marker is written out as a path of its own any more
    EXPECT_LT(svg.count(QStringLiteral("<path")), 40);

    // compared in blocks of 4 x 4 pixels: markers are a few pixels wide, their antialiased rims
    // differ between renderers, and raster output moves each marker to the pixel grid (up to a
    // pixel from its place in the file, as the reference does); a marker out of place does not
    // blend away
    const QImage raster = fig->renderImage(144);
    auto blocks = [](const QImage &img) {
        return img.scaled(img.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const Bbox w = fig->axes().front()->windowBox();
    const double k = 36.0 / fig->dpi();
    const Bbox inside = Bbox{w.x0 * k, w.y0 * k, w.x1 * k, w.y1 * k}.padded(-2);
    EXPECT_LT(differingShare(blocks(renderSvg(svg, raster.size())), blocks(raster), inside), 0.08);

    // a use element per marker (and a group per point of the scatter's own colour), where a path
    // of its own cost some 500 bytes
    const qsizetype twice = markerFigure(2 * n)->svgText().toUtf8().size();
    EXPECT_LT(double(twice - svg.toUtf8().size()) / (4 * n), 100.0);
}

// A tight save draws the figure shifted to the kept corner: markers and tick marks placed after
// the painter's writer move with it, so the file draws what the cropped picture shows.
TEST(FigureFiles, TightFilesPlaceMarksWhereThePictureDoes)
{
    rc().resetToDefaults();
    const std::unique_ptr<Figure> shown = markerFigure(100);
    Figure &fig = *shown;
    Axes *ax = fig.axes().front();
    SaveOptions o;
    o.bboxInches = "tight";
    o.format = "svg";
    const QString svg = QString::fromUtf8(fig.saveToBuffer(o));
    o.format = "png";
    o.dpi = 144;
    QImage raster;
    ASSERT_TRUE(raster.loadFromData(fig.saveToBuffer(o), "PNG"));
    // in blocks of 4 x 4 pixels inside the axes, moved by the crop (as the marker test compares)
    auto blocks = [](const QImage &img) {
        return img.scaled(img.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const Bbox crop = fig.tightBboxInches(72).padded(rc().number("savefig.pad_inches"));
    const double k = 36.0 / 72, s = 72.0 / fig.dpi();  // points to block pixels, pixels to points
    const Bbox w{ax->windowBox().x0 * s, ax->windowBox().y0 * s, ax->windowBox().x1 * s, ax->windowBox().y1 * s};
    const Bbox inside =
        Bbox{(w.x0 - crop.x0 * 72) * k, (w.y0 - crop.y0 * 72) * k, (w.x1 - crop.x0 * 72) * k, (w.y1 - crop.y0 * 72) * k}
            .padded(-2);
    EXPECT_LT(differingShare(blocks(renderSvg(svg, raster.size())), blocks(raster), inside), 0.08);
}
