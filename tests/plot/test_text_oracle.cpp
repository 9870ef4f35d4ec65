// Text extents against Debian's matplotlib: a stored table (data/text_extents.py) and extents
// measured by the reference at test time, for raster and vector output.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "oracle.h"
#include "plot/figure.h"
#include "plot/fonts.h"
#include "plot/rasterglyphs.h"
#include "plot/rcparams.h"
#include "plot/renderer.h"

using namespace tvn::plot;

TEST(TextOracle, WindowExtentsMatchTheReference)
{
    rc().resetToDefaults();
    QFile f(QStringLiteral(TVN_TEST_DATA_DIR "/text_extents.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject ref = QJsonDocument::fromJson(f.readAll()).object();
    ASSERT_GE(ref.size(), 8);
    for (auto it = ref.begin(); it != ref.end(); ++it) {
        const QJsonObject c = it.value().toObject();
        const std::string name = it.key().toStdString();
        const double dpi = c["dpi"].toDouble();
        Figure fig(QSizeF(4, 3), dpi);
        const TextPtr t = fig.text(0.5, 0.5, c["text"].toString());
        t->font().setSize(c["size"].toDouble());
        t->font().setWeight(c["weight"].toString());
        t->setRotation(c["rotation"].toDouble());
        t->setHa(c["ha"].toString());
        t->setVa(c["va"].toString());
        const Bbox b = t->windowExtent(dpi);
        const QJsonArray want = c["extent"].toArray();
        // exact but for the rounding of the stored numbers
        const double tol = 0.02;
        EXPECT_NEAR(b.x0, want[0].toDouble(), tol) << name << " x0";
        EXPECT_NEAR(b.y0, want[1].toDouble(), tol) << name << " y0";
        EXPECT_NEAR(b.width(), want[2].toDouble(), tol) << name << " width";
        EXPECT_NEAR(b.height(), want[3].toDouble(), tol) << name << " height";
    }
}

namespace {

struct Measured {
    QString text;
    double size;
    QString mode;  // a raster dpi, "pdf" or "svg"
};

// The reference's window extents, measured by the renderer of each output.
const char *kExtentScript = R"PY(
import io, json, sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib.backends.backend_pdf import PdfFile, RendererPdf
from matplotlib.backends.backend_svg import RendererSVG
figs = {}
def renderer(mode):
    if mode not in figs:
        if mode in ("pdf", "svg"):
            fig = plt.figure(figsize=(4, 3), dpi=72)
            r = RendererPdf(PdfFile(io.BytesIO()), 72, 216, 288) if mode == "pdf" else RendererSVG(288, 216, io.StringIO())
        else:
            fig = plt.figure(figsize=(4, 3), dpi=int(mode))
            r = fig.canvas.get_renderer()
        figs[mode] = (fig, r)
    return figs[mode]
out = []
for s, size, mode in json.load(sys.stdin):
    fig, r = renderer(mode)
    t = fig.text(0.5, 0.5, s, size=size, ha="left", va="baseline")
    out.append(list(t.get_window_extent(r).bounds))
    t.remove()
print(json.dumps(out))
)PY";

}  // namespace

// Widths, heights and descents of plain and maths text as each output of the reference measures
// them: kerning pairs, digits, tick labels, operators with their spacing, scripts, a label mixing
// text and maths; 8 to 14.4 pt; raster at 100 and 300 dpi, PDF and SVG unhinted at 72 dpi.
TEST(TextOracle, WidthsHeightsAndDescentsPerOutput)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    const QStringList texts = {"AV",
                               "To",
                               "Wa",
                               "Tr",
                               "0123456789",
                               "\u22120.5",
                               "time (s)",
                               "$10^{-3}$",
                               "$\\mathdefault{10^{-3}}$",
                               "$\\mathdefault{\u22120.5}$",
                               "$-2$",
                               "$I - I_0$",
                               "$\\mu \\pm \\sigma$",
                               "$\\Delta I/I_0 = 0.42$",
                               "$x^2_i$",
                               "$\\alpha < \\beta,\\ \\Omega$",
                               "current $I_0$ (pA)"};
    std::vector<Measured> cases;
    for (const QString &t : texts)
        for (const double size : {8.0, 10.0, 12.0, 14.4})
            for (const char *mode : {"100", "300", "pdf", "svg"})
                cases.push_back({t, size, QString::fromLatin1(mode)});
    QJsonArray in;
    for (const Measured &c : cases)
        in.push_back(QJsonArray{c.text, c.size, c.mode});
    const auto r = tvn::testing::runPython(kExtentScript, {}, QJsonDocument(in).toJson());
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray want = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(want.size(), qsizetype(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Measured &c = cases[i];
        const bool vector = c.mode == "pdf" || c.mode == "svg";
        const TextMeasureScope measure(c.mode == "pdf"   ? TextMeasure::Pdf
                                       : c.mode == "svg" ? TextMeasure::Svg
                                                         : TextMeasure::Raster);
        const double dpi = vector ? 72.0 : c.mode.toDouble();
        FontProperties fp;
        fp.setSize(c.size);
        const Bbox b = textExtent(0, 0, c.text, fp, dpi, 0, "left", "baseline");
        const QJsonArray w = want[qsizetype(i)].toArray();
        SCOPED_TRACE(QStringLiteral("%1 at %2 pt, %3").arg(c.text).arg(c.size).arg(c.mode).toStdString());
        // the reference anchors at the figure's centre: its box's bottom is the descent below it
        const double descent = (vector ? 108.0 : 1.5 * dpi) - w[1].toDouble();
        EXPECT_NEAR(b.width(), w[2].toDouble(), 0.02);
        EXPECT_NEAR(b.height(), w[3].toDouble(), 0.02);
        EXPECT_NEAR(-b.y0, descent, 0.02);
    }
}

namespace {

struct Placed {
    QString text;
    QString ha;
    double x;  // figure fraction
};

// Inked columns and rows (darker than mid grey) of each band of rows, left, right, top, bottom.
QJsonArray inkBands(const QImage &src, int bands)
{
    const QImage img = src.convertToFormat(QImage::Format_RGB32);
    QJsonArray out;
    for (int b = 0; b < bands; ++b) {
        int l = img.width(), r = -1, t = img.height(), bo = -1;
        const int y0 = b * img.height() / bands, y1 = (b + 1) * img.height() / bands;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                if (qRed(p) + qGreen(p) + qBlue(p) >= 3 * 128)
                    continue;
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                bo = std::max(bo, y);
            }
        out.push_back(QJsonArray{l, r, t, bo});
    }
    return out;
}

const char *kDrawScript = R"PY(
import io, json, sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
cases = json.load(sys.stdin)
out = {}
for dpi in (100, 300):
    fig = plt.figure(figsize=(4, 3), dpi=dpi)
    n = len(cases)
    for i, (s, ha, x) in enumerate(cases):
        fig.text(x, 1 - (i + 0.6) / n, s, ha=ha, va="baseline", size=12)
    fig.canvas.draw()
    img = np.asarray(fig.canvas.buffer_rgba())[:, :, :3].astype(int).sum(axis=2)
    bands = []
    for i in range(n):
        y0, y1 = i * img.shape[0] // n, (i + 1) * img.shape[0] // n
        ys, xs = np.nonzero(img[y0:y1] < 3 * 128)
        bands.append([int(xs.min()), int(xs.max()), int(ys.min()) + y0, int(ys.max()) + y0])
    out[str(dpi)] = bands
    plt.close(fig)
print(json.dumps(out))
)PY";

}  // namespace

// Drawn text ends where the reference draws it: the ink of left, centred and right-aligned plain
// and maths labels starts and ends in the same pixel columns and rows.
TEST(TextOracle, DrawnInkSitsWhereTheReferenceDrawsIt)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    const std::vector<Placed> cases = {{"Wa To AV Tr", "left", 0.1},
                                       {"current (pA)", "right", 0.9},
                                       {"\u22120.5 0123456789", "center", 0.5},
                                       {"$\\Delta I/I_0 = 0.42$", "right", 0.9},
                                       {"$\\mu \\pm \\sigma$ and $10^{-3}$", "center", 0.5}};
    QJsonArray in;
    for (const Placed &c : cases)
        in.push_back(QJsonArray{c.text, c.ha, c.x});
    const auto r = tvn::testing::runPython(kDrawScript, {}, QJsonDocument(in).toJson());
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject ref = QJsonDocument::fromJson(r.out.toUtf8()).object();
    for (const double dpi : {100.0, 300.0}) {
        Figure fig(QSizeF(4, 3), dpi);
        const int n = int(cases.size());
        for (int i = 0; i < n; ++i) {
            const TextPtr t = fig.text(cases[i].x, 1 - (i + 0.6) / n, cases[i].text);
            t->setHa(cases[i].ha);
            t->setVa("baseline");
            t->font().setSize(12);
        }
        const QImage img = fig.renderImage();
        const QJsonArray ours = inkBands(img, n);
        const QJsonArray want = ref[QString::number(int(dpi))].toArray();
        ASSERT_EQ(want.size(), n);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 dpi").arg(cases[i].text).arg(dpi).toStdString());
            const QJsonArray o = ours[i].toArray(), w = want[i].toArray();
            EXPECT_EQ(o[0].toInt(), w[0].toInt()) << "left";
            EXPECT_EQ(o[1].toInt(), w[1].toInt()) << "right";
            EXPECT_EQ(o[2].toInt(), w[2].toInt()) << "top";
            EXPECT_EQ(o[3].toInt(), w[3].toInt()) << "bottom";
        }
    }
}

// The margins that follow from maths labels: tight layout around a maths y label, title and tick
// labels leaves the axes where the reference leaves them, at screen and print resolution.
TEST(TextOracle, TightLayoutAroundMathsLabels)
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
    fig, ax = plt.subplots(dpi=dpi)
    ax.plot([0, 1], [0, 0.5])
    ax.set_ylabel(r"$\Delta I/I_0$")
    ax.set_xlabel("time (s)")
    ax.set_title(r"$I - I_0$ at $\mu \pm \sigma$")
    fig.tight_layout()
    fig.canvas.draw()
    out[str(dpi)] = list(ax.get_position().bounds)
    plt.close(fig)
print(json.dumps(out))
)PY";
    const auto r = tvn::testing::runPython(code);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject ref = QJsonDocument::fromJson(r.out.toUtf8()).object();
    for (const double dpi : {100.0, 300.0}) {
        Figure fig(QSizeF(6.4, 4.8), dpi);
        Axes *ax = fig.addSubplot(1, 1, 1);
        ax->plot({0, 1}, {0, 0.5});
        ax->setYlabel(QStringLiteral("$\\Delta I/I_0$"));
        ax->setXlabel(QStringLiteral("time (s)"));
        ax->setTitle(QStringLiteral("$I - I_0$ at $\\mu \\pm \\sigma$"));
        fig.tightLayout();
        fig.renderImage();
        const QJsonArray w = ref[QString::number(int(dpi))].toArray();
        const Bbox p = ax->position();
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        // within a hundredth of a pixel
        EXPECT_NEAR(p.x0, w[0].toDouble(), 0.01 / (6.4 * dpi));
        EXPECT_NEAR(p.y0, w[1].toDouble(), 0.01 / (4.8 * dpi));
        EXPECT_NEAR(p.width(), w[2].toDouble(), 0.01 / (6.4 * dpi));
        EXPECT_NEAR(p.height(), w[3].toDouble(), 0.01 / (4.8 * dpi));
    }
}

namespace {

// The reference's coverage image of a line, as its raster backend fills it before placing it:
// width, height, the bitmap offset and descent in 1/64 px, then the bytes as hex.
const char *kCoverageScript = R"PY(
import json, sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
from matplotlib.backends.backend_agg import get_hinting_flag
from matplotlib.font_manager import FontProperties, findfont, get_font
out = []
for s, size, dpi, weight in json.load(sys.stdin):
    font = get_font(findfont(FontProperties(size=size, weight=weight)))
    font.clear()
    font.set_size(size, dpi)
    font.set_text(s, 0, flags=get_hinting_flag())
    font.draw_glyphs_to_bitmap(antialiased=True)
    img = np.asarray(font.get_image())
    out.append([int(img.shape[1]), int(img.shape[0]), int(font.get_bitmap_offset()[0]),
                int(font.get_descent()), img.astype(np.uint8).tobytes().hex()])
print(json.dumps(out))
)PY";

}  // namespace

// A plain line's glyphs land in the same pixels of the same coverage image as the reference's:
// kerned pairs, digits and a minus, blanks at either end, a letter reaching left of its pen
// ("j"), bold, at screen and print resolution.
TEST(TextOracle, CoverageImageOfAPlainLineIsTheReferences)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    struct Case {
        QString text;
        double size, dpi;
        QString weight;
    };
    std::vector<Case> cases;
    for (const QString &t :
         {QStringLiteral("0.5"), QStringLiteral("\u22120.25"), QStringLiteral("1000"), QStringLiteral("Wa To AV Tr"),
          QStringLiteral("current (pA)"), QStringLiteral(" jx "), QStringLiteral("Time (s)")})
        for (const double dpi : {72.0, 100.0, 300.0})
            cases.push_back({t, 10, dpi, QStringLiteral("normal")});
    cases.push_back({QStringLiteral("Events 12,611"), 14.4, 100, QStringLiteral("bold")});
    cases.push_back({QStringLiteral("0.75"), 8, 150, QStringLiteral("normal")});
    QJsonArray in;
    for (const Case &c : cases)
        in.push_back(QJsonArray{c.text, c.size, c.dpi, c.weight});
    const auto r = tvn::testing::runPython(kCoverageScript, {}, QJsonDocument(in).toJson());
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray want = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(want.size(), qsizetype(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(
            QStringLiteral("'%1' %2 pt %3 at %4 dpi").arg(c.text).arg(c.size).arg(c.weight).arg(c.dpi).toStdString());
        FontProperties fp;
        fp.setSize(c.size);
        fp.setWeight(c.weight);
        const std::optional<GlyphImage> g = rasterGlyphLine(c.text, fp.toQFont(), c.dpi);
        ASSERT_TRUE(g.has_value());
        const QJsonArray w = want[qsizetype(i)].toArray();
        EXPECT_EQ(g->width, w[0].toInt());
        EXPECT_EQ(g->height, w[1].toInt());
        EXPECT_EQ(g->xMin * 64, w[2].toDouble());
        EXPECT_EQ(g->descent * 64, w[3].toDouble());
        const QByteArray bytes(reinterpret_cast<const char *>(g->coverage.data()), qsizetype(g->coverage.size()));
        EXPECT_EQ(bytes.toHex().toStdString(), w[4].toString().toStdString());
    }
    // vector output keeps text as text: no coverage image
    const TextMeasureScope pdf(TextMeasure::Pdf);
    EXPECT_FALSE(rasterGlyphLine(QStringLiteral("0.5"), FontProperties().toQFont(), 72).has_value());
}

// A figure's texts in the same pixels as the reference's PNG of the same figure: tick labels on
// both axes, an x label, a y label turned a quarter, a title, at screen and print resolution. The
// margins (everything outside the axes) are compared pixel by pixel, in grey levels.
TEST(TextOracle, FigureMarginsMatchTheReferencesPng)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    const char *code = R"PY(
import io, sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
dpi = float(sys.argv[1])
fig, ax = plt.subplots(figsize=(4, 3), dpi=dpi)
ax.plot([0, 1], [-0.25, 0.5])
ax.set_xlabel("time (s)")
ax.set_ylabel("current (pA)")
ax.set_title("Events 12,611")
fig.canvas.draw()
img = np.asarray(fig.canvas.buffer_rgba())[:, :, :3].astype(int).sum(axis=2) // 3
sys.stdout.write(img.astype(np.uint8).tobytes().hex())
)PY";
    for (const double dpi : {100.0, 300.0}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const auto r = tvn::testing::runPython(code, {QString::number(dpi)});
        ASSERT_TRUE(r.ok()) << r.err.toStdString();
        const QByteArray ref = QByteArray::fromHex(r.out.toLatin1());
        Figure fig(QSizeF(4, 3), dpi);
        Axes *ax = fig.addSubplot(1, 1, 1);
        ax->plot({0, 1}, {-0.25, 0.5});
        ax->setXlabel(QStringLiteral("time (s)"));
        ax->setYlabel(QStringLiteral("current (pA)"));
        ax->setTitle(QStringLiteral("Events 12,611"));
        const QImage img = fig.renderImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(ref.size(), qsizetype(img.width()) * img.height());
        // the axes and its tick marks (lines, placed by their own rules), two pixels wider
        const Bbox p = ax->position();
        const int m = int(std::ceil(3.5 * dpi / 72)) + 2;
        const int x0 = int(p.x0 * img.width()) - m, x1 = int(std::ceil(p.x1 * img.width())) + m;
        const int y0 = int((1 - p.y1) * img.height()) - m, y1 = int(std::ceil((1 - p.y0) * img.height())) + m;
        int inked = 0, differing = 0, worst = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                if (x >= x0 && x <= x1 && y >= y0 && y <= y1)
                    continue;
                const QRgb q = img.pixel(x, y);
                const int ours = (qRed(q) + qGreen(q) + qBlue(q)) / 3;
                const int want = quint8(ref[qsizetype(y) * img.width() + x]);
                inked += want < 128;
                const int d = std::abs(ours - want);
                differing += d > 4;
                worst = std::max(worst, d);
            }
        EXPECT_GT(inked, 100);  // the margins hold the texts
        // the colour blending may differ by a few grey levels, the places not at all
        EXPECT_EQ(differing, 0) << "worst difference " << worst;
    }
}

namespace {

// Each turned label alone on a figure: the reference's window extent, and the inked pixels of its
// PNG (left, right, top, bottom).
const char *kTurnedScript = R"PY(
import json, sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
out = []
for s, rot, ha, va in json.load(sys.stdin):
    fig = plt.figure(figsize=(4, 3), dpi=100)
    t = fig.text(0.5, 0.5, s, size=12, rotation=rot, ha=ha, va=va)
    fig.canvas.draw()
    img = np.asarray(fig.canvas.buffer_rgba())[:, :, :3].astype(int).sum(axis=2)
    ys, xs = np.nonzero(img < 3 * 128)
    out.append([list(t.get_window_extent().bounds), [int(xs.min()), int(xs.max()), int(ys.min()), int(ys.max())]])
    plt.close(fig)
print(json.dumps(out))
)PY";

}  // namespace

// A turned label's window extent is the box of the text as drawn, before drawing and after, where
// the reference has it for every alignment; and the ink lies where the reference's does.
TEST(TextOracle, TurnedLabelsExtentIsTheBoxOfTheDrawnText)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    struct Case {
        double rotation;
        QString ha, va;
    };
    std::vector<Case> cases;
    for (const double rotation : {30.0, 90.0})
        for (const char *ha : {"left", "center", "right"})
            for (const char *va : {"top", "center", "baseline", "bottom", "center_baseline"})
                cases.push_back({rotation, QString::fromLatin1(ha), QString::fromLatin1(va)});
    const QString text = QStringLiteral("Current (pA)");
    QJsonArray in;
    for (const Case &c : cases)
        in.push_back(QJsonArray{text, c.rotation, c.ha, c.va});
    const auto r = tvn::testing::runPython(kTurnedScript, {}, QJsonDocument(in).toJson());
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray want = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(want.size(), qsizetype(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(QStringLiteral("rotation %1, ha %2, va %3").arg(c.rotation).arg(c.ha, c.va).toStdString());
        Figure fig(QSizeF(4, 3), 100);
        const TextPtr t = fig.text(0.5, 0.5, text);
        t->font().setSize(12);
        t->setRotation(c.rotation);
        t->setHa(c.ha);
        t->setVa(c.va);
        const Bbox before = t->windowExtent(100);
        const QImage img = fig.renderImage();
        const Bbox drawn = t->windowExtent();
        const QJsonArray ext = want[qsizetype(i)].toArray()[0].toArray();
        const QJsonArray ink = want[qsizetype(i)].toArray()[1].toArray();
        for (const Bbox &b : {before, drawn}) {
            EXPECT_NEAR(b.x0, ext[0].toDouble(), 0.02);
            EXPECT_NEAR(b.y0, ext[1].toDouble(), 0.02);
            EXPECT_NEAR(b.width(), ext[2].toDouble(), 0.02);
            EXPECT_NEAR(b.height(), ext[3].toDouble(), 0.02);
        }
        const QJsonArray ours = inkBands(img, 1)[0].toArray();
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(ours[k].toInt(), ink[k].toInt(), 1) << "ink side " << k;
    }
}
