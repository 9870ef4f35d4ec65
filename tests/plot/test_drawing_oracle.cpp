// Figures drawn by this engine and by Debian's matplotlib from the same data, size and dpi,
// compared by what a reader sees: the share of inked pixels and their mean colour inside the
// axes, and in vector output the vertices kept from a long noisy line.
#include <cmath>
#include <cstring>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "imageink.h"

#include "oracle.h"
#include "plot/figure.h"
#include "plot/fonts.h"
#include "plot/lines.h"
#include "plot/patches.h"
#include "plot/rcparams.h"
#include "plot/renderer.h"
#include "plot/text.h"
#include "plot/ticker.h"

using namespace tvn::plot;

using tvn::plottest::Ink;
using tvn::plottest::inkIn;

namespace {

// A noisy current trace with a few blockade steps, as a nanopore recording looks.
std::vector<double> noisyTrace(std::size_t n)
{
    std::vector<double> y(n);
    uint64_t s = 7;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const double u = double(s >> 11) / double(1ULL << 53) - 0.5;
        const bool blocked = (i / (n / 10)) % 3 == 1;
        y[i] = (blocked ? 60.0 : 100.0) + 8.0 * u;
    }
    return y;
}

QByteArray rawDoubles(const std::vector<double> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size() * sizeof(double)));
}

// The axes interior in image pixels, a few pixels inside the spines.
QRect interior(Axes *ax, const QImage &img)
{
    const Bbox p = ax->position();
    const int w = img.width(), h = img.height();
    return QRect(QPoint(int(std::ceil(p.x0 * w)) + 3, int(std::ceil((1 - p.y1) * h)) + 3),
                 QPoint(int(std::floor(p.x1 * w)) - 3, int(std::floor((1 - p.y0) * h)) - 3));
}

// Where the drawings are kept for a look by eye: $TVN_DRAWING_DIR, else a temporary folder.
QString drawingDir(QTemporaryDir &tmp)
{
    const QString keep = qEnvironmentVariable("TVN_DRAWING_DIR");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        return keep;
    }
    return tmp.path();
}

const char *kTraceScript = R"PY(
import sys, numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
out, dpi, lw, fmt = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
y = np.frombuffer(sys.stdin.buffer.read(), dtype=float)
fig, ax = plt.subplots(dpi=dpi)
ax.plot(np.arange(y.size, dtype=float), y, lw=lw)
fig.savefig(out, format=fmt)
)PY";

// Vertices of the longest polyline or path in an SVG text.
std::size_t longestSvgLine(const QString &svg)
{
    std::size_t best = 0;
    static const QRegularExpression attr(QStringLiteral("(?:points|d)=\"([^\"]*)\""));
    static const QRegularExpression number(QStringLiteral("-?[0-9.]+(?:e-?[0-9]+)?"));
    for (auto it = attr.globalMatch(svg); it.hasNext();) {
        const QString body = it.next().captured(1);
        std::size_t numbers = 0;
        for (auto m = number.globalMatch(body); m.hasNext(); m.next())
            ++numbers;
        best = std::max(best, numbers / 2);
    }
    return best;
}

}  // namespace

// A 10^6-point noisy trace must look the same as the full path: as much ink in the same
// colour at screen and print resolutions and line widths.
TEST(DrawingOracle, DenseTraceInkAndColourMatch)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    const std::vector<double> y = noisyTrace(1000000);
    std::vector<double> x(y.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = double(i);
    QTemporaryDir tmp;
    const QString dir = drawingDir(tmp);
    struct Case {
        double dpi, lw;
    };
    for (const Case c : {Case{100, 0.8}, Case{100, 2.0}, Case{300, 0.8}, Case{300, 2.0}}) {
        const QString tag = QStringLiteral("trace_%1dpi_lw%2").arg(c.dpi).arg(c.lw);
        const QString refPath = dir + "/" + tag + "_ref.png";
        const auto r = tvn::testing::runPython(
            kTraceScript, {refPath, QString::number(c.dpi), QString::number(c.lw), QStringLiteral("png")},
            rawDoubles(y));
        ASSERT_TRUE(r.ok()) << r.err.toStdString();
        Figure fig(QSizeF(6.4, 4.8), c.dpi);
        Axes *ax = fig.addSubplot(1, 1, 1);
        ax->plot(x, y)->setLinewidth(c.lw);
        const QImage ours = fig.renderImage();
        ours.save(dir + "/" + tag + ".png");
        const QImage ref(refPath);
        ASSERT_EQ(ours.size(), ref.size()) << tag.toStdString();
        const QRect box = interior(ax, ours);
        const Ink a = inkIn(ours, box), b = inkIn(ref, box);
        SCOPED_TRACE(tag.toStdString() + QStringLiteral(": ink %1 vs %2, colour (%3,%4,%5) vs (%6,%7,%8)")
                                             .arg(a.share)
                                             .arg(b.share)
                                             .arg(a.r, 0, 'f', 0)
                                             .arg(a.g, 0, 'f', 0)
                                             .arg(a.b, 0, 'f', 0)
                                             .arg(b.r, 0, 'f', 0)
                                             .arg(b.g, 0, 'f', 0)
                                             .arg(b.b, 0, 'f', 0)
                                             .toStdString());
        EXPECT_NEAR(a.share / b.share, 1.0, 0.05);
        EXPECT_NEAR(a.r, b.r, 5);
        EXPECT_NEAR(a.g, b.g, 5);
        EXPECT_NEAR(a.b, b.b, 5);
        if (qEnvironmentVariableIsSet("TVN_DRAWING_DIR"))
            std::printf("%s\n", qPrintable(tag + QStringLiteral(": ink %1 vs %2, colour (%3,%4,%5) vs (%6,%7,%8)")
                                                     .arg(a.share)
                                                     .arg(b.share)
                                                     .arg(a.r, 0, 'f', 0)
                                                     .arg(a.g, 0, 'f', 0)
                                                     .arg(a.b, 0, 'f', 0)
                                                     .arg(b.r, 0, 'f', 0)
                                                     .arg(b.g, 0, 'f', 0)
                                                     .arg(b.b, 0, 'f', 0)));
    }
}

// Vector output keeps the vertices a ninth-of-a-point simplification keeps, not a per-column
// summary of them.
TEST(DrawingOracle, DenseTraceVectorVertices)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    const std::vector<double> y = noisyTrace(1000000);
    std::vector<double> x(y.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = double(i);
    QTemporaryDir tmp;
    const QString refPath = tmp.path() + "/ref.svg";
    const auto r = tvn::testing::runPython(kTraceScript, {refPath, "100", "0.8", "svg"}, rawDoubles(y));
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    QFile f(refPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::size_t want = longestSvgLine(QString::fromUtf8(f.readAll()));
    Figure fig(QSizeF(6.4, 4.8), 100);
    fig.addSubplot(1, 1, 1)->plot(x, y)->setLinewidth(0.8);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    fig.savefig(&buf, "svg");
    const std::size_t got = longestSvgLine(QString::fromUtf8(buf.data()));
    EXPECT_NEAR(double(got) / double(want), 1.0, 0.15) << got << " vertices against " << want;
}

// Every marker's outline box at the default size, against the library's marker paths.
TEST(DrawingOracle, MarkerBoxes)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    const char *code = R"PY(
import json
from matplotlib.markers import MarkerStyle
out = {}
for m in [".", "o", "v", "^", "<", ">", "1", "2", "3", "4", "8", "s", "p", "*", "h", "H", "+", "x",
          "D", "d", "|", "_", "P", "X"]:
    ms = MarkerStyle(m)
    e = ms.get_path().transformed(ms.get_transform()).get_extents()
    out[m] = [6 * e.x0, 6 * e.y0, 6 * e.x1, 6 * e.y1]
print(json.dumps(out))
)PY";
    const auto r = tvn::testing::runPython(code);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject ref = QJsonDocument::fromJson(r.out.toUtf8()).object();
    ASSERT_FALSE(ref.isEmpty());
    for (auto it = ref.begin(); it != ref.end(); ++it) {
        const QRectF b = markerPath(it.key(), 6.0).path.boundingRect();
        const QJsonArray w = it.value().toArray();
        SCOPED_TRACE("marker " + it.key().toStdString());
        EXPECT_NEAR(b.left(), w[0].toDouble(), 0.01);
        EXPECT_NEAR(b.top(), w[1].toDouble(), 0.01);
        EXPECT_NEAR(b.right(), w[2].toDouble(), 0.01);
        EXPECT_NEAR(b.bottom(), w[3].toDouble(), 0.01);
    }
}

// Tick-label boxes in pixels after drawing: y labels centred on their tick by the text above the
// baseline, 10^n labels on a log axis hanging from the axis by their top.
TEST(DrawingOracle, TickLabelBoxes)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    const char *code = R"PY(
import json
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
out = {}
for dpi in (100, 300):
    for log in (False, True):
        fig, ax = plt.subplots(dpi=dpi)
        if log:
            ax.plot([1, 1e5], [0.5, 2.5]); ax.set_xscale("log")
        else:
            ax.plot([0, 1], [-1, 1])
        fig.canvas.draw()
        r = fig.canvas.get_renderer()
        def boxes(labels):
            return {t.get_text(): list(t.get_window_extent(r).extents) for t in labels if t.get_text()}
        out["%d %s" % (dpi, log)] = {"x": boxes(ax.get_xticklabels()), "y": boxes(ax.get_yticklabels())}
        plt.close(fig)
print(json.dumps(out))
)PY";
    const auto r = tvn::testing::runPython(code);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject ref = QJsonDocument::fromJson(r.out.toUtf8()).object();
    for (const double dpi : {100.0, 300.0})
        for (const bool log : {false, true}) {
            Figure fig(QSizeF(6.4, 4.8), dpi);
            Axes *ax = fig.addSubplot(1, 1, 1);
            if (log) {
                ax->plot({1, 1e5}, {0.5, 2.5});
                ax->setXscale("log");
            } else {
                ax->plot({0, 1}, {-1, 1});
            }
            const QImage drawn = fig.renderImage();
            const QString key = QStringLiteral("%1 %2").arg(dpi).arg(log ? "True" : "False");
            if (qEnvironmentVariableIsSet("TVN_DRAWING_DIR"))
                drawn.save(qEnvironmentVariable("TVN_DRAWING_DIR") +
                           QStringLiteral("/ticks_%1_%2.png").arg(dpi).arg(log ? "log" : "lin"));
            const QJsonObject want = ref[key].toObject();
            const double tol = dpi / 100.0;
            for (const char *which : {"x", "y"}) {
                const QJsonObject labels = want[which].toObject();
                Axis &axis = *which == 'x' ? ax->xaxis() : ax->yaxis();
                std::size_t matched = 0;
                for (const Tick &t : axis.majorTicks()) {
                    const QString text = mathToPlain(t.label1->text());
                    QString refKey;
                    for (auto it = labels.begin(); it != labels.end(); ++it)
                        if (mathToPlain(it.key()) == text)
                            refKey = it.key();
                    // the library also measures the labels of ticks outside the view, which are not drawn
                    const Bbox b = t.label1->windowExtent();
                    if (refKey.isEmpty() || !t.label1->visible() || !(b.width() > 0))
                        continue;
                    ++matched;
                    const QJsonArray w = labels[refKey].toArray();
                    SCOPED_TRACE(key.toStdString() + " " + which + " label " + text.toStdString());
                    // At screen resolution the library pads its maths image to whole pixels, so
                    // there only the top, where the label hangs from, is comparable.
                    if (log && *which == 'x' && dpi < 200) {
                        EXPECT_NEAR(b.y1, w[3].toDouble(), tol);
                    } else {
                        EXPECT_NEAR((b.y0 + b.y1) / 2, (w[1].toDouble() + w[3].toDouble()) / 2, tol);
                        EXPECT_NEAR(b.height(), w[3].toDouble() - w[1].toDouble(), tol);
                    }
                    EXPECT_NEAR((b.x0 + b.x1) / 2, (w[0].toDouble() + w[2].toDouble()) / 2, tol);
                }
                EXPECT_GE(matched, 4u) << key.toStdString() << " " << which;
            }
        }
}

// Maths widths at print resolution: binary operators and relations get room on both sides, a
// leading or braced minus is a sign and gets none.
TEST(DrawingOracle, MathSpacingWidths)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    const QStringList texts = {"$I - I_0$",
                               "$\\mu \\pm \\sigma$",
                               "$\\Delta I/I_0 = 0.42$",
                               "$10^{-1}$",
                               "$-2$",
                               "$a < b$",
                               "$x \\times y$",
                               "$I_0$",
                               "$\\alpha$"};
    const char *code = R"PY(
import json, sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
fig = plt.figure(dpi=300)
r = fig.canvas.get_renderer()
out = []
for s in json.load(sys.stdin):
    t = fig.text(0, 0, s)
    out.append(t.get_window_extent(r).width)
print(json.dumps(out))
)PY";
    const auto r = tvn::testing::runPython(code, {}, QJsonDocument(QJsonArray::fromStringList(texts)).toJson());
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray want = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(want.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        const Bbox b = textExtent(0, 0, texts[i], FontProperties(), 300, 0, "left", "baseline");
        EXPECT_NEAR(b.width(), want[i].toDouble(), std::max(3.0, 0.04 * want[i].toDouble())) << texts[i].toStdString();
    }
}

// Patches added in data coordinates take part in autoscaling, on adding and on relim.
TEST(DrawingOracle, PatchesWidenTheLimits)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    const char *code = R"PY(
import json
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib.patches import Rectangle, Polygon
out = []
fig, ax = plt.subplots()
ax.add_patch(Rectangle((1, 2), 3, 4))
ax.autoscale_view()
out.append(list(ax.get_xlim()) + list(ax.get_ylim()))
ax.add_patch(Polygon([(-5, 0), (0, 10), (2, 1)]))
ax.relim(); ax.autoscale_view()
out.append(list(ax.get_xlim()) + list(ax.get_ylim()))
ax.add_patch(Rectangle((100, 100), 0, 0))
ax.relim(); ax.autoscale_view()
out.append(list(ax.get_xlim()) + list(ax.get_ylim()))
print(json.dumps(out))
)PY";
    const auto r = tvn::testing::runPython(code);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray want = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(want.size(), 3);
    Figure fig;
    Axes *ax = fig.addSubplot(1, 1, 1);
    auto limits = [&](int step) {
        ax->autoscaleView();
        const auto [x0, x1] = ax->xlim();
        const auto [y0, y1] = ax->ylim();
        const double got[4] = {x0, x1, y0, y1};
        const QJsonArray w = want[step].toArray();
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], w[k].toDouble(), 1e-12) << "step " << step << " limit " << k;
    };
    ax->addArtist(std::make_shared<Rectangle>(QPointF(1, 2), 3, 4));
    limits(0);
    ax->addArtist(std::make_shared<Polygon>(std::vector<QPointF>{{-5, 0}, {0, 10}, {2, 1}}));
    ax->relim();
    limits(1);
    ax->addArtist(std::make_shared<Rectangle>(QPointF(100, 100), 0, 0));  // an empty box adds nothing
    ax->relim();
    limits(2);
}

// SVG sizes in points, exactly as the library writes them.
TEST(DrawingOracle, SvgSizeAttributes)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    const char *code = R"PY(
import io, json, re
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
out = []
for w, h in [(6.4, 4.8), (4.5, 6.25), (3.3, 2.1)]:
    fig = plt.figure(figsize=(w, h)); b = io.StringIO(); fig.savefig(b, format="svg"); plt.close(fig)
    out.append(re.search(r'<svg[^>]*? width="([^"]*)" height="([^"]*)"', b.getvalue()).groups())
print(json.dumps(out))
)PY";
    const auto r = tvn::testing::runPython(code);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray want = QJsonDocument::fromJson(r.out.toUtf8()).array();
    const QSizeF sizes[3] = {{6.4, 4.8}, {4.5, 6.25}, {3.3, 2.1}};
    ASSERT_EQ(want.size(), 3);
    static const QRegularExpression attr(QStringLiteral("<svg[^>]*? width=\"([^\"]*)\" height=\"([^\"]*)\""));
    for (int i = 0; i < 3; ++i) {
        Figure fig(sizes[i]);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        fig.savefig(&buf, "svg");
        const QRegularExpressionMatch m = attr.match(QString::fromUtf8(buf.data()));
        ASSERT_TRUE(m.hasMatch());
        EXPECT_EQ(m.captured(1), want[i].toArray()[0].toString());
        EXPECT_EQ(m.captured(2), want[i].toArray()[1].toString());
    }
}

// Spines and tick marks of an empty axes in the same pixels as the reference's PNG: tick marks
// are placed as markers are (the tick to a whole pixel, the mark's ends snapped apart from it),
// so at a tick whose position lies past a pixel's middle a mark drawn as a snapped line would sit
// one pixel off. Sizes, limits and tick directions vary where ticks fall within their pixels.
TEST(DrawingOracle, TickMarksLandOnTheReferencesPixels)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    struct Case {
        double w, h, dpi, xlo, xhi, ylo, yhi;
        const char *direction;
        bool minor, bothSides;
    };
    const Case cases[] = {
        {4, 3, 100, 0, 1, -0.25, 0.5, "out", false, false},
        {3.3, 2.7, 100, -0.37, 1.13, 0.013, 0.977, "in", true, false},
        {5.25, 3.75, 100, 2, 17, -3.3, 8.1, "inout", false, true},
        {3, 2.2, 300, 0.07, 0.93, -1.1, 1.6, "out", true, true},
    };
    const char *code = R"PY(
import sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
w, h, dpi, xlo, xhi, ylo, yhi = map(float, sys.argv[1:8])
direction, minor, both = sys.argv[8], sys.argv[9] == "1", sys.argv[10] == "1"
fig, ax = plt.subplots(figsize=(w, h), dpi=dpi)
ax.set_xlim(xlo, xhi)
ax.set_ylim(ylo, yhi)
if minor:
    ax.minorticks_on()
ax.tick_params(which="both", direction=direction, top=both, right=both)
fig.canvas.draw()
img = np.asarray(fig.canvas.buffer_rgba())[:, :, :3].astype(int).sum(axis=2) // 3
sys.stdout.write(img.astype(np.uint8).tobytes().hex())
)PY";
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at " + std::to_string(c.dpi) + " dpi, " +
                     c.direction);
        rc().resetToDefaults();
        const QStringList args{QString::number(c.w),
                               QString::number(c.h),
                               QString::number(c.dpi),
                               QString::number(c.xlo),
                               QString::number(c.xhi),
                               QString::number(c.ylo),
                               QString::number(c.yhi),
                               QString::fromLatin1(c.direction),
                               c.minor ? QStringLiteral("1") : QStringLiteral("0"),
                               c.bothSides ? QStringLiteral("1") : QStringLiteral("0")};
        const auto r = tvn::testing::runPython(code, args);
        ASSERT_TRUE(r.ok()) << r.err.toStdString();
        const QByteArray ref = QByteArray::fromHex(r.out.toLatin1());
        Figure fig(QSizeF(c.w, c.h), c.dpi);
        Axes *ax = fig.addSubplot(1, 1, 1);
        ax->setXlim(c.xlo, c.xhi);
        ax->setYlim(c.ylo, c.yhi);
        if (c.minor) {
            ax->xaxis().setMinorLocator(std::make_shared<AutoMinorLocator>());
            ax->yaxis().setMinorLocator(std::make_shared<AutoMinorLocator>());
        }
        ax->tickParams("both", "both",
                       {{"direction", QString::fromLatin1(c.direction)}, {"top", c.bothSides}, {"right", c.bothSides}});
        const QImage img = fig.renderImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(ref.size(), qsizetype(img.width()) * img.height());
        // the axes box and the tick marks' reach around it; the tick labels lie further out
        const Bbox p = ax->position();
        const int m = int(std::ceil(3.5 * c.dpi / 72)) + 2;
        const int x0 = std::max(0, int(p.x0 * img.width()) - m);
        const int x1 = std::min(img.width() - 1, int(std::ceil(p.x1 * img.width())) + m);
        const int y0 = std::max(0, int((1 - p.y1) * img.height()) - m);
        const int y1 = std::min(img.height() - 1, int(std::ceil((1 - p.y0) * img.height())) + m);
        int inked = 0, differing = 0, worst = 0, wx = 0, wy = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const QRgb q = img.pixel(x, y);
                const int ours = (qRed(q) + qGreen(q) + qBlue(q)) / 3;
                const int want = quint8(ref[qsizetype(y) * img.width() + x]);
                inked += want < 128;
                const int d = std::abs(ours - want);
                differing += d > 4;
                if (d > worst) {
                    worst = d;
                    wx = x;
                    wy = y;
                }
            }
        EXPECT_GT(inked, 100);  // spines and marks
        EXPECT_EQ(differing, 0) << "worst difference " << worst << " at (" << wx << ", " << wy << ")";
    }
}

namespace {

// One line of markers (no line between them) in a figure whose data units are display pixels.
struct MarkerRow {
    const char *marker;
    double size, edgeWidth;
    const char *face;  // a colour, or "none" for a hollow marker
    std::vector<double> x, y;
};

// Points at sub-pixel phases across a pixel (both sides of its middle, near its edges): `n`
// points from (x0, y), `gap` pixels apart, `perLine` to a line, lines `gap` apart upwards.
void phasedPoints(MarkerRow &row, int n, double x0, double y, double gap, int perLine)
{
    static const double phase[] = {0.05, 0.3, 0.49, 0.51, 0.7, 0.95, 0.18, 0.62, 0.83, 0.4};
    constexpr int kPhases = int(sizeof(phase) / sizeof(phase[0]));
    for (int i = 0; i < n; ++i) {
        const int column = i % perLine, line = i / perLine;
        row.x.push_back(std::floor(x0 + column * gap) + phase[i % kPhases]);
        row.y.push_back(std::floor(y + line * gap + gap / 8 * (i % 3)) + phase[(i * 7 + 3) % kPhases]);
    }
}

}  // namespace

// Line markers in the same pixels as the reference's PNG: each marker is laid out once (its
// outline snapped to the pixel grid or centred in a pixel, by its kind, size and edge width) and
// moved by whole pixels to each point, so a marker drawn where it falls would sit up to half a
// pixel off. Points sit at varied fractions of a pixel; rows of more than 256 points go through
// the stamped path. Both engines cover a pixel by the area inside the outline, but where two
// strokes of a marker overlap (a cross's middle) the reference adds up their coverage and ours
// takes their union, so pixels there may differ by a few grey levels; a marker or a corner a
// pixel off differs by far more.
TEST(DrawingOracle, LineMarkersLandOnTheReferencesPixels)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    struct Case {
        const char *name;
        double w, h, dpi;
        std::vector<MarkerRow> rows;
    };
    std::vector<Case> cases;
    auto rows = [](std::initializer_list<MarkerRow> looks, double gap, int n, int perLine = 1000) {
        std::vector<MarkerRow> out;
        double y = 12;
        for (MarkerRow r : looks) {
            phasedPoints(r, n, 10, y, gap, perLine);
            out.push_back(r);
            y += gap * ((n + perLine - 1) / perLine);
        }
        return out;
    };
    cases.push_back({"filled at 100 dpi", 3.2, 2.4, 100,
                     rows({{"o", 6, 1, "#d04020", {}, {}},
                           {"s", 6, 1, "#d04020", {}, {}},
                           {"^", 7, 1.5, "#d04020", {}, {}},
                           {"D", 5, 1, "#d04020", {}, {}},
                           {"v", 3, 1, "#d04020", {}, {}},
                           {"*", 9, 1, "#d04020", {}, {}},
                           {"h", 7, 1, "#d04020", {}, {}},
                           {".", 6, 1, "#d04020", {}, {}},
                           {",", 6, 1, "#d04020", {}, {}}},
                          24, 12)});
    cases.push_back({"hollow and crosses at 100 dpi", 3.2, 1.6, 100,
                     rows({{"o", 9, 2, "none", {}, {}},
                           {"s", 8, 0.5, "none", {}, {}},
                           {"+", 8, 1, "none", {}, {}},
                           {"x", 7, 1, "none", {}, {}},
                           {"x", 2, 1, "none", {}, {}}},
                          28, 10)});
    cases.push_back({"at 300 dpi", 1.6, 1.2, 300,
                     rows({{"o", 5, 0.5, "#2060c0", {}, {}},
                           {"s", 4, 1.5, "none", {}, {}},
                           {"^", 6, 1, "#2060c0", {}, {}},
                           {"+", 6, 1.2, "none", {}, {}},
                           {"D", 4, 0.7, "#2060c0", {}, {}}},
                          60, 8)});
    cases.push_back({"other kinds at 100 dpi", 3.2, 3.0, 100,
                     rows({{"P", 8, 1, "#d04020", {}, {}},
                           {"X", 8, 1, "#d04020", {}, {}},
                           {"8", 7, 1, "#d04020", {}, {}},
                           {"p", 7, 1.5, "#d04020", {}, {}},
                           {"d", 8, 1, "#d04020", {}, {}},
                           {"<", 6, 1, "none", {}, {}},
                           {">", 4, 1, "#d04020", {}, {}},
                           {"H", 7, 1, "#d04020", {}, {}},
                           {"|", 7, 1.5, "none", {}, {}},
                           {"_", 7, 1.5, "none", {}, {}},
                           {"1", 8, 1, "none", {}, {}},
                           {"3", 3, 1, "none", {}, {}}},
                          24, 12)});
    // more than 256 points each: one stamp per look
    cases.push_back(
        {"stamped at 100 dpi", 3.2, 2.4, 100,
         rows({{"o", 4, 1, "#d04020", {}, {}}, {"s", 3, 1, "none", {}, {}}, {"x", 4, 1, "none", {}, {}}}, 7, 280, 40)});
    cases.push_back({"stamped at 300 dpi", 2.4, 1.6, 300,
                     rows({{"o", 2, 0.5, "#2060c0", {}, {}}, {"^", 2, 0.8, "none", {}, {}}}, 8.5, 300, 80)});
    const char *code = R"PY(
import json, sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
spec = json.load(sys.stdin)
fig = plt.figure(figsize=(spec["w"], spec["h"]), dpi=spec["dpi"])
ax = fig.add_axes([0, 0, 1, 1])
ax.set_axis_off()
ax.set_xlim(0, spec["w"] * spec["dpi"])
ax.set_ylim(0, spec["h"] * spec["dpi"])
for r in spec["rows"]:
    ax.plot(r["x"], r["y"], linestyle="none", marker=r["marker"], ms=r["size"], mew=r["edge"],
            mfc=r["face"], mec="k")
fig.canvas.draw()
img = np.asarray(fig.canvas.buffer_rgba())[:, :, :3]
sys.stdout.write(img.astype(np.uint8).tobytes().hex())
)PY";
    QTemporaryDir tmp;
    const QString dir = drawingDir(tmp);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rc().resetToDefaults();
        QJsonArray spec;
        for (const MarkerRow &r : c.rows) {
            QJsonArray xs, ys;
            for (std::size_t i = 0; i < r.x.size(); ++i) {
                xs.append(r.x[i]);
                ys.append(r.y[i]);
            }
            spec.append(QJsonObject{
                {"marker", r.marker}, {"size", r.size}, {"edge", r.edgeWidth}, {"face", r.face}, {"x", xs}, {"y", ys}});
        }
        const QJsonObject figure{{"w", c.w}, {"h", c.h}, {"dpi", c.dpi}, {"rows", spec}};
        const auto res = tvn::testing::runPython(code, {}, QJsonDocument(figure).toJson());
        ASSERT_TRUE(res.ok()) << res.err.toStdString();
        const QByteArray ref = QByteArray::fromHex(res.out.toLatin1());
        Figure fig(QSizeF(c.w, c.h), c.dpi);
        Axes *ax = fig.addAxes(Bbox{0, 0, 1, 1});
        ax->setAxisOn(false);
        ax->setXlim(0, c.w * c.dpi);
        ax->setYlim(0, c.h * c.dpi);
        for (const MarkerRow &r : c.rows) {
            auto line = ax->plot(r.x, r.y);
            line->setLinestyle("None");
            line->setMarker(QString::fromLatin1(r.marker));
            line->setMarkersize(r.size);
            line->setMarkeredgewidth(r.edgeWidth);
            line->setMarkerfacecolor(QString::fromLatin1(r.face));
            line->setMarkeredgecolor(QStringLiteral("k"));
        }
        const QImage img = fig.renderImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(ref.size(), 3 * qsizetype(img.width()) * img.height());
        QImage want(img.size(), QImage::Format_RGB32);
        int inked = 0, differing = 0, worst = 0, wx = 0, wy = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const char *p = ref.constData() + 3 * (qsizetype(y) * img.width() + x);
                const QRgb w = qRgb(quint8(p[0]), quint8(p[1]), quint8(p[2]));
                want.setPixel(x, y, w);
                const QRgb q = img.pixel(x, y);
                inked += qGray(w) < 128;
                const int d = std::max(
                    {std::abs(qRed(q) - qRed(w)), std::abs(qGreen(q) - qGreen(w)), std::abs(qBlue(q) - qBlue(w))});
                differing += d > 10;
                if (d > worst) {
                    worst = d;
                    wx = x;
                    wy = y;
                }
            }
        if (qEnvironmentVariableIsSet("TVN_DRAWING_DIR")) {
            const QString tag = QString::fromLatin1(c.name).replace(' ', '_');
            img.save(dir + "/markers_" + tag + ".png");
            want.save(dir + "/markers_" + tag + "_ref.png");
            std::printf("%s: worst %d at (%d, %d), %d differing\n", c.name, worst, wx, wy, differing);
        }
        EXPECT_GT(inked, 200);
        EXPECT_EQ(differing, 0) << "worst difference " << worst << " at (" << wx << ", " << wy << ")";
    }
}
