// Scatter against Debian's matplotlib: the drawn size of single markers of several shapes and
// areas, and a scatter of many coloured points compared by ink share and mean colour.
#include <cmath>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "oracle.h"
#include "plot/collections.h"
#include "plot/figure.h"
#include "plot/legend.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

// The box of visibly inked pixels and their share.
struct Inked {
    QRect box;
    double share = 0, r = 0, g = 0, b = 0;
};

Inked inked(const QImage &src)
{
    const QImage img = src.convertToFormat(QImage::Format_RGB32);
    Inked k;
    double n = 0;
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) > 3 * 200)
                continue;
            ++n;
            k.r += qRed(p);
            k.g += qGreen(p);
            k.b += qBlue(p);
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    k.box = QRect(QPoint(x0, y0), QPoint(x1, y1));
    k.share = n / (double(img.width()) * img.height());
    if (n > 0) {
        k.r /= n;
        k.g /= n;
        k.b /= n;
    }
    return k;
}

const char *kMarkerScript = R"PY(
import sys
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt
for m in ["o", "s", "^", "D", "*", "+", "x"]:
    for s in [20, 200]:
        fig = plt.figure(figsize=(1, 1), dpi=150)
        ax = fig.add_axes([0, 0, 1, 1])
        ax.set_axis_off()
        ax.scatter([0.5], [0.5], s=s, marker=m, c="k")
        ax.set_xlim(0, 1)
        ax.set_ylim(0, 1)
        fig.savefig("%s/%s_%d.png" % (sys.argv[1], "plus" if m == "+" else "star" if m == "*" else m, s))
        plt.close(fig)
)PY";

const char *kCloudScript = R"PY(
import sys
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt
import numpy as np
n = 3000
i = np.arange(n)
x = np.sin(i * 0.37) * (1 + i / n)
y = np.cos(i * 0.21) * (1 + 0.5 * np.sin(i * 0.05))
fig = plt.figure(figsize=(4, 3), dpi=100)
ax = fig.add_subplot(111)
ax.scatter(x, y, c=i % 97, s=10 + (i % 5) * 8, cmap="viridis", alpha=0.7)
fig.savefig(sys.argv[1] + "/cloud.png")
)PY";

}  // namespace

TEST(ScatterOracle, SingleMarkersCoverTheReferenceBoxes)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto r = tvn::testing::runPython(kMarkerScript, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    for (const char *m : {"o", "s", "^", "D", "*", "+", "x"}) {
        for (double s : {20.0, 200.0}) {
            const QString name = QString(m) == "+" ? "plus" : QString(m) == "*" ? "star" : QString(m);
            const std::string what = std::string(m) + " s=" + std::to_string(int(s));
            Figure fig(QSizeF(1, 1), 150.0);
            Axes *ax = fig.addAxes(Bbox{0, 0, 1, 1});
            ax->setAxisOn(false);
            ScatterOptions o;
            o.s = {s};
            o.marker = QString::fromLatin1(m);
            o.c = QStringLiteral("k");
            ax->scatter({0.5}, {0.5}, o);
            ax->setXlim(0, 1);
            ax->setYlim(0, 1);
            const Inked a = inked(fig.renderImage());
            const Inked b = inked(QImage(dir.filePath(QStringLiteral("%1_%2.png").arg(name).arg(int(s)))));
            EXPECT_NEAR(a.box.width(), b.box.width(), 1) << what;
            EXPECT_NEAR(a.box.height(), b.box.height(), 1) << what;
            EXPECT_NEAR(a.share, b.share, 0.1 * b.share + 0.0005) << what;
        }
    }
}

TEST(ScatterOracle, ColouredCloudLooksAsTheReference)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto r = tvn::testing::runPython(kCloudScript, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const int n = 3000;
    std::vector<double> x(n), y(n), c(n), s(n);
    for (int i = 0; i < n; ++i) {
        x[std::size_t(i)] = std::sin(i * 0.37) * (1 + double(i) / n);
        y[std::size_t(i)] = std::cos(i * 0.21) * (1 + 0.5 * std::sin(i * 0.05));
        c[std::size_t(i)] = i % 97;
        s[std::size_t(i)] = 10 + (i % 5) * 8;
    }
    Figure fig(QSizeF(4, 3), 100.0);
    Axes *ax = fig.addSubplot(1, 1, 1);
    ScatterOptions o;
    o.cValues = c;
    o.s = s;
    o.cmap = "viridis";
    o.alpha = 0.7;
    ax->scatter(x, y, o);
    const QImage ours = fig.renderImage();
    const QImage theirs(dir.filePath("cloud.png"));
    ASSERT_EQ(ours.size(), theirs.size());
    // inside the axes only: the limits and ticks are the same, the points are what differs
    const Bbox wb = ax->windowBox();
    const QRect box(QPoint(int(wb.xmin()) + 2, int(ours.height() - wb.ymax()) + 2),
                    QPoint(int(wb.xmax()) - 2, int(ours.height() - wb.ymin()) - 2));
    const Inked a = inked(ours.copy(box)), b = inked(theirs.copy(box));
    EXPECT_NEAR(a.share, b.share, 0.01);
    EXPECT_NEAR(a.r, b.r, 3);
    EXPECT_NEAR(a.g, b.g, 3);
    EXPECT_NEAR(a.b, b.b, 3);
    if (qEnvironmentVariableIsSet("TVN_PLOT_KEEP")) {
        ours.save("/tmp/cloud_ours.png");
        theirs.save("/tmp/cloud_ref.png");
    }
}

namespace {

// The ink of an image: darkness summed over its pixels, as a share of all black.
double coverage(const QImage &src)
{
    const QImage img = src.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < img.height(); ++y) {
        const uchar *row = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            sum += 255 - row[x];
    }
    return sum / (255.0 * img.width() * img.height());
}

// Rows of small markers at fractional positions: where snapping to pixels decides the look.
const char *kSnapScript = R"PY(
import sys
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt
import numpy as np
x = np.tile(np.arange(12) * 0.0813 + 0.03, 8)
y = np.repeat(np.arange(8) * 0.117 + 0.05, 12)
for m in ["+", "s", "|", "_", "x"]:
    for s in [4, 12, 30]:
        for lw in [0.8, 1.5]:
            fig = plt.figure(figsize=(2, 2), dpi=100)
            ax = fig.add_axes([0, 0, 1, 1])
            ax.set_axis_off()
            ax.scatter(x, y, s=s, marker=m, c="k", linewidths=lw)
            ax.set_xlim(0, 1)
            ax.set_ylim(0, 1)
            fig.savefig("%s/%d_%d_%d.png" % (sys.argv[1], "+s|_x".index(m), s, int(lw * 10)))
            plt.close(fig)
)PY";

}  // namespace

// A one-look scatter stamps its markers at whole pixels, straight strokes snapped to the pixel
// grid, as the reference does: a "+" or square of a few points inks the same pixels, an "x" the
// same amount of ink.
TEST(ScatterOracle, SmallStraightMarkersSnapAsTheReference)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto r = tvn::testing::runPython(kSnapScript, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    std::vector<double> x, y;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 12; ++i) {
            x.push_back(i * 0.0813 + 0.03);
            y.push_back(j * 0.117 + 0.05);
        }
    const QString markers = QStringLiteral("+s|_x");
    for (int mi = 0; mi < markers.size(); ++mi)
        for (double s : {4.0, 12.0, 30.0})
            for (double lw : {0.8, 1.5}) {
                const std::string what =
                    markers.mid(mi, 1).toStdString() + " s=" + std::to_string(int(s)) + " lw=" + std::to_string(lw);
                Figure fig(QSizeF(2, 2), 100.0);
                Axes *ax = fig.addAxes(Bbox{0, 0, 1, 1});
                ax->setAxisOn(false);
                ScatterOptions o;
                o.s = {s};
                o.marker = markers.mid(mi, 1);
                o.c = QStringLiteral("k");
                o.linewidths = {lw};
                ax->scatter(x, y, o);
                ax->setXlim(0, 1);
                ax->setYlim(0, 1);
                const QImage ours = fig.renderImage();
                const QImage theirs(dir.filePath(QStringLiteral("%1_%2_%3.png").arg(mi).arg(int(s)).arg(int(lw * 10))));
                // all the ink, light pixels included: antialiasing differs a little between the
                // rasterisers, which a threshold would turn into whole pixels
                EXPECT_NEAR(coverage(ours), coverage(theirs), 0.05 * coverage(theirs)) << what;
                if (markers[mi] != 'x') {
                    // snapped strokes ink the same pixels
                    const Inked a = inked(ours), b = inked(theirs);
                    EXPECT_NEAR(a.share, b.share, 0.03 * b.share) << what;
                }
            }
}

namespace {

const char *kLegendScript = R"PY(
import sys, json
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt
import numpy as np
i = np.arange(200)
fig = plt.figure(figsize=(4, 3), dpi=100)
ax = fig.add_subplot(111)
ax.scatter(np.sin(i * 0.37), np.cos(i * 0.21), c=i % 17, s=10 + (i % 4) * 20, cmap="plasma", label="events")
ax.scatter(np.sin(i * 0.11) * 0.5, np.cos(i * 0.13) * 0.5, c="C2", marker="s", s=25, label="baseline")
ax.scatter([0.1], [0.2], marker="+", c="k", s=80, label="pore")
leg = ax.legend(loc="upper right")
fig.savefig(sys.argv[1] + "/legend.png")
print(json.dumps(list(leg.get_window_extent().bounds)))
)PY";

}  // namespace

// Scatter collections in a legend: the library's handler draws one marker of the first path at
// the middle size, three eighths up the handle, coloured as the first point.
TEST(ScatterOracle, ScatterInALegendAsTheReferenceDrawsIt)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto r = tvn::testing::runPython(kLegendScript, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray box = QJsonDocument::fromJson(r.out.toUtf8()).array();
    Figure fig(QSizeF(4, 3), 100.0);
    Axes *ax = fig.addSubplot(1, 1, 1);
    std::vector<double> x1, y1, c1, s1, x2, y2;
    for (int i = 0; i < 200; ++i) {
        x1.push_back(std::sin(i * 0.37));
        y1.push_back(std::cos(i * 0.21));
        c1.push_back(i % 17);
        s1.push_back(10 + (i % 4) * 20);
        x2.push_back(std::sin(i * 0.11) * 0.5);
        y2.push_back(std::cos(i * 0.13) * 0.5);
    }
    ScatterOptions a;
    a.cValues = c1;
    a.s = s1;
    a.cmap = "plasma";
    a.label = "events";
    ax->scatter(x1, y1, a);
    ScatterOptions b;
    b.c = QStringLiteral("C2");
    b.marker = QStringLiteral("s");
    b.s = {25};
    b.label = "baseline";
    ax->scatter(x2, y2, b);
    ScatterOptions c;
    c.c = QStringLiteral("k");
    c.marker = QStringLiteral("+");
    c.s = {80};
    c.label = "pore";
    ax->scatter({0.1}, {0.2}, c);
    Legend *leg = ax->legend();
    leg->setLoc("upper right");
    const QImage ours = fig.renderImage();
    const QImage theirs(dir.filePath("legend.png"));
    ASSERT_EQ(ours.size(), theirs.size());
    // the handles' column of the legend: left of the texts
    const double x0 = box[0].toDouble(), y0 = box[1].toDouble(), h = box[3].toDouble();
    const QRect handles(QPoint(int(x0) + 2, int(ours.height() - y0 - h) + 2),
                        QPoint(int(x0 + 0.3 * box[2].toDouble()), int(ours.height() - y0) - 2));
    const Inked k1 = inked(ours.copy(handles)), k2 = inked(theirs.copy(handles));
    EXPECT_NEAR(k1.share, k2.share, 0.1 * k2.share);
    // the mean colour of the inked pixels: the antialiased rims of the small markers differ by a
    // pixel or so, which moves it by up to 5 of 255
    EXPECT_NEAR(k1.r, k2.r, 5);
    EXPECT_NEAR(k1.g, k2.g, 5);
    EXPECT_NEAR(k1.b, k2.b, 5);
    EXPECT_NEAR(k1.box.left(), k2.box.left(), 1);
    EXPECT_NEAR(k1.box.right(), k2.box.right(), 1);
    EXPECT_NEAR(k1.box.top(), k2.box.top(), 1);
    // the markers stand on the label's baseline, in the reference's rows
    EXPECT_EQ(k1.box.top(), k2.box.top());
    EXPECT_EQ(k1.box.bottom(), k2.box.bottom());
    EXPECT_NEAR(k1.box.bottom(), k2.box.bottom(), 1);
    if (qEnvironmentVariableIsSet("TVN_PLOT_KEEP")) {
        ours.save("/tmp/legend_ours.png");
        theirs.save("/tmp/legend_ref.png");
    }
}
