// Colour bars against Debian's matplotlib: where the bar and its shrunk parent sit for each
// location, the long axis' ticks and sides, and a heat map with its bar drawn by both engines,
// compared by ink share and mean colour.
#include <cmath>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "imageink.h"

#include "oracle.h"
#include "plot/colorbar.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

using tvn::plottest::Ink;
using tvn::plottest::inkIn;

namespace {

// Parses the single JSON object the script prints. A failed run is reported with EXPECT, as ASSERT
// needs a function returning void, and the caller goes on: output that is no JSON gives an empty
// object, whose missing values then fail the comparisons.
QJsonObject runScript(const QString &code)
{
    const auto r = tvn::testing::runPython(code);
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// The canvas is drawn before the boxes are read because matplotlib fits an image's axes to its
// aspect at draw time. After that get_position() gives the fitted box and original=True the one
// before fitting. The result is keyed by location, the words the test loops over.
const char *kPlaceScript = R"PY(
import json
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt
import numpy as np
out = {}
for loc in ["right", "left", "top", "bottom"]:
    fig = plt.figure(figsize=(6.4, 4.8), dpi=100)
    ax = fig.add_subplot(111)
    im = ax.imshow(np.arange(12.0).reshape(3, 4))
    cb = fig.colorbar(im, ax=ax, location=loc, label="current (pA)")
    fig.canvas.draw()
    la = cb.ax.yaxis if loc in ("left", "right") else cb.ax.xaxis
    out[loc] = {"ax": list(ax.get_position().bounds), "cax": list(cb.ax.get_position().bounds),
                "cax_original": list(cb.ax.get_position(original=True).bounds),
                "ticks": [float(t) for t in la.get_ticklocs()], "side": la.get_ticks_position(),
                "label_side": la.get_label_position(), "label": la.get_label().get_text()}
print(json.dumps(out))
)PY";

// The order is that of matplotlib's Bbox.bounds: left, bottom, width, height. A box can so be
// compared with the JSON list element by element.
std::vector<double> bounds(const Bbox &b)
{
    return {b.x0, b.y0, b.width(), b.height()};
}

// Boxes are fractions of the figure, so 1e-9 is far below a pixel: on a width of 640 pixels it is
// 6.4e-7 pixels. got must hold four values, as just the reference's size is checked. The ASSERT
// leaves this helper alone, and the calling test carries on.
void expectBounds(const std::vector<double> &got, const QJsonValue &want, const std::string &what)
{
    const QJsonArray w = want.toArray();
    ASSERT_EQ(w.size(), 4) << what;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[std::size_t(i)], w[i].toDouble(), 1e-9) << what << " [" << i << "]";
}

}  // namespace

TEST(ColorbarOracle, BarAndParentPlacedForEachLocation)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    // Settings are shared through rc(), so a font size or margin changed elsewhere would move the
    // boxes.
    rc().resetToDefaults();
    const QJsonObject ref = runScript(kPlaceScript);
    for (const QString loc : {"right", "left", "top", "bottom"}) {
        const std::string what = loc.toStdString();
        const QJsonObject r = ref[loc].toObject();
        Figure fig(QSizeF(6.4, 4.8), 100.0);
        Axes *ax = fig.addSubplot(1, 1, 1);
        std::vector<double> v(12);
        // The values 0 to 11 row by row, as in the script's arange(12).reshape(3, 4): element 5 is
        // row 1, column 1.
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = double(i);
        auto im = ax->imshow(v, 3, 4);
        ColorbarOptions o;
        o.location = loc;
        o.label = QStringLiteral("current (pA)");
        auto cb = fig.colorbar(im, ax, o);
        // Drawing comes before any position is read, as in the script, so both sides compare a
        // finished figure.
        fig.renderImage();
        expectBounds(bounds(ax->position()), r["ax"], what + " parent");
        expectBounds(bounds(cb->ax()->position()), r["cax"], what + " bar");
        // position(true) is held against get_position(original=True), the box before the aspect is
        // applied.
        expectBounds(bounds(cb->ax()->position(true)), r["cax_original"], what + " bar's original box");
        std::vector<double> ticks = cb->longAxis().majorTickLocs();
        QJsonArray want = r["ticks"].toArray();
        // The loop below indexes the reference by our tick count, so unequal counts must stop the
        // test here; locations still to come are then skipped.
        ASSERT_EQ(ticks.size(), std::size_t(want.size())) << what;
        for (std::size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], want[int(i)].toDouble(), 1e-12) << what;
        // The script takes the y axis for left and right bars and the x axis for top and bottom
        // ones; longAxis() has to make the same choice for the sides to agree.
        EXPECT_EQ(cb->longAxis().ticksPosition(), r["side"].toString()) << what;
        EXPECT_EQ(cb->longAxis().labelPosition(), r["label_side"].toString()) << what;
        EXPECT_EQ(cb->label(), r["label"].toString()) << what;
    }
}

namespace {

// A 40 x 60 heat map with a labelled colour bar on the right, in both engines.
const char *kHeatScript = R"PY(
import io, json, sys
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt
import numpy as np
y, x = np.mgrid[0:40, 0:60]
z = np.sin(x / 9.0) * np.cos(y / 7.0) + x / 60.0
fig = plt.figure(figsize=(5, 3.5), dpi=100)
ax = fig.add_subplot(111)
im = ax.imshow(z, cmap="magma", interpolation=sys.argv[2], origin="lower", aspect="auto")
cb = fig.colorbar(im, ax=ax, label="blockade (pA)")
ax.set_title("Event density")
ax.set_xlabel("dwell (ms)")
fig.savefig(sys.argv[1] + "/full.png")
fig.savefig(sys.argv[1] + "/tight.png", bbox_inches="tight")
buf = io.BytesIO()
fig.savefig(buf, format="svg", bbox_inches="tight", pad_inches=0.3)
svg = buf.getvalue().decode()
head = svg[svg.index("<svg"):svg.index(">", svg.index("<svg"))]
print(json.dumps({"cax": list(cb.ax.get_position().bounds), "svg_head": head}))
)PY";

// The pixel box of an axes in an image of the figure.
QRect pixelBox(const Axes &ax, const QImage &img)
{
    const Bbox b = ax.windowBox();
    // The window box counts y upwards and image rows count downwards, hence height minus y.
    // Rounding inwards, with both QRect corners inclusive, keeps whole pixels: in an image 350
    // high, ymin 38.5 and ymax 308 give rows 42 to 310, and row 310 ends at 311, inside the edge
    // at 311.5.
    return QRect(QPoint(int(std::ceil(b.xmin())), int(std::ceil(img.height() - b.ymax()))),
                 QPoint(int(std::floor(b.xmax())) - 1, int(std::floor(img.height() - b.ymin())) - 1));
}

}  // namespace

// One figure per interpolation goes through three comparisons: the full image, the tight PNG and
// the size of a tight SVG. The tight saves use the figure after it has been rendered once.
TEST(ColorbarOracle, HeatMapWithBarDrawnAndSavedTightAsTheReference)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    for (const QString interpolation : {"nearest", "bilinear"}) {
        const std::string what = interpolation.toStdString();
        // The script writes full.png and tight.png here. The directory is deleted when the pass
        // ends, so both images are loaded inside the loop body.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const auto r = tvn::testing::runPython(kHeatScript, {dir.path(), interpolation});
        ASSERT_TRUE(r.ok()) << r.err.toStdString();
        const QJsonObject ref = QJsonDocument::fromJson(r.out.toUtf8()).object();

        Figure fig(QSizeF(5, 3.5), 100.0);
        Axes *ax = fig.addSubplot(1, 1, 1);
        std::vector<double> z(40 * 60);
        // Row yy, column xx lies at yy * 60 + xx, matching np.mgrid[0:40, 0:60], whose first
        // result varies by row. The divisors are doubles: xx / 60 on integers would be 0
        // throughout.
        for (int yy = 0; yy < 40; ++yy)
            for (int xx = 0; xx < 60; ++xx)
                z[std::size_t(yy * 60 + xx)] = std::sin(xx / 9.0) * std::cos(yy / 7.0) + xx / 60.0;
        ImshowOptions o;
        o.cmap = "magma";
        o.interpolation = interpolation;
        o.origin = "lower";
        // With aspect auto the map fills its axes, so the box measured below is covered by the
        // image.
        o.aspect = QStringLiteral("auto");
        auto im = ax->imshow(z, 40, 60, o);
        ColorbarOptions co;
        co.label = QStringLiteral("blockade (pA)");
        auto cb = fig.colorbar(im, ax, co);
        ax->setTitle(QStringLiteral("Event density"));
        ax->setXlabel(QStringLiteral("dwell (ms)"));
        const QImage ours = fig.renderImage();
        const QImage theirs(dir.filePath("full.png"));
        // One pixel box is used on both images below, which needs them to be equally large.
        ASSERT_EQ(ours.size(), theirs.size()) << what;
        expectBounds(bounds(cb->ax()->position()), ref["cax"], what + " bar");
        // inside the heat map and inside the bar: what a reader sees
        for (const Axes *a : {ax, cb->ax()}) {
            // Two pixels off each side keep the frame line and its blurred edge out of the
            // averages.
            const QRect box = pixelBox(*a, ours).adjusted(2, 2, -2, -2);
            // The box comes from our layout and is applied to both images, so a map or bar sitting
            // elsewhere in ours shows up as a difference in ink or colour.
            const Ink k1 = inkIn(ours, box), k2 = inkIn(theirs, box);
            EXPECT_NEAR(k1.share, k2.share, 0.01) << what;
            EXPECT_NEAR(k1.r, k2.r, 3) << what;
            EXPECT_NEAR(k1.g, k2.g, 3) << what;
            EXPECT_NEAR(k1.b, k2.b, 3) << what;
        }
        // With this variable set, even to nothing, both images are kept for viewing; the
        // interpolation in the name stops the second pass from overwriting the first.
        if (qEnvironmentVariableIsSet("TVN_PLOT_KEEP")) {
            ours.save(QStringLiteral("/tmp/heat_ours_%1.png").arg(interpolation));
            theirs.save(QStringLiteral("/tmp/heat_ref_%1.png").arg(interpolation));
        }

        // a tight save keeps the decorations and a pad around them
        SaveOptions tight;
        tight.format = "png";
        tight.bboxInches = "tight";
        QImage cropped;
        ASSERT_TRUE(cropped.loadFromData(fig.saveToBuffer(tight)));
        const QImage refTight(dir.filePath("tight.png"));
        EXPECT_NEAR(cropped.width(), refTight.width(), 3) << what;
        EXPECT_NEAR(cropped.height(), refTight.height(), 3) << what;
        SaveOptions svg;
        svg.bboxInches = "tight";
        // The same 0.3 inch as pad_inches in the script; the PNG above leaves the pad at its
        // default on both sides.
        svg.padInches = 0.3;
        const QString text = fig.svgText(svg);
        // svgText() gives the whole document and the script just the opening svg tag, but match()
        // stops at the first hit, so both sizes are read at the root.
        static const QRegularExpression size(QStringLiteral("width=\"([0-9.]+)pt\" height=\"([0-9.]+)pt\""));
        const auto mine = size.match(text), want = size.match(ref["svg_head"].toString());
        ASSERT_TRUE(mine.hasMatch() && want.hasMatch()) << what;
        // 2.5 points, at 72 to the inch, are about 3.5 pixels at 100 dpi, close to the 3 pixels
        // allowed for the PNG.
        EXPECT_NEAR(mine.captured(1).toDouble(), want.captured(1).toDouble(), 2.5) << what;
        EXPECT_NEAR(mine.captured(2).toDouble(), want.captured(2).toDouble(), 2.5) << what;
    }
}

namespace {

// Values up to 11000 give the bars tick labels of several digits, which need room. Axes and bars
// are listed in creation order, so the test can pair them by index.
const char *kTightScript = R"PY(
import json
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt
import numpy as np
out = {}
z = np.arange(12.0).reshape(3, 4) * 1000
for name, loc, ext in [("right", "right", "neither"), ("left", "left", "both"), ("bottom", "bottom", "max"),
                       ("grid", "right", "neither")]:
    fig = plt.figure(figsize=(6.4, 4.8), dpi=100)
    axs = [fig.add_subplot(2, 2, k + 1) for k in range(4)] if name == "grid" else [fig.add_subplot(111)]
    cbs = []
    for ax in axs:
        im = ax.imshow(z, aspect="auto")
        ax.set_title("Title")
        ax.set_ylabel("rows")
        cbs.append(fig.colorbar(im, ax=ax, location=loc, extend=ext, label="blockade depth (pA)"))
    fig.tight_layout()
    fig.canvas.draw()
    out[name] = {"axes": [list(a.get_position().bounds) for a in axs],
                 "bars": [list(c.ax.get_position().bounds) for c in cbs]}
print(json.dumps(out))
)PY";

}  // namespace

// tight_layout makes room for a bar's tick labels and label in its parent's cell, for bars on
// every side, with extensions, and in a grid.
TEST(ColorbarOracle, TightLayoutCountsTheBarsLabels)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    const QJsonObject ref = runScript(kTightScript);
    // name is the key into the script's result; location and extend repeat the script's tuple of
    // that name, and the two lists have to change together.
    struct Row {
        const char *name, *location, *extend;
    };
    for (const Row &row : {Row{"right", "right", "neither"}, Row{"left", "left", "both"},
                           Row{"bottom", "bottom", "max"}, Row{"grid", "right", "neither"}}) {
        const std::string what = row.name;
        const QJsonObject r = ref[row.name].toObject();
        Figure fig(QSizeF(6.4, 4.8), 100.0);
        const bool grid = what == "grid";
        std::vector<Axes *> axs;
        std::vector<ColorbarPtr> cbs;
        std::vector<double> v(12);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = double(i) * 1000;
        for (int k = 0; k < (grid ? 4 : 1); ++k) {
            Axes *ax = grid ? fig.addSubplot(2, 2, k + 1) : fig.addSubplot(1, 1, 1);
            ImshowOptions o;
            o.aspect = QStringLiteral("auto");
            auto im = ax->imshow(v, 3, 4, o);
            ax->setTitle(QStringLiteral("Title"));
            ax->setYlabel(QStringLiteral("rows"));
            ColorbarOptions co;
            co.location = row.location;
            co.extend = row.extend;
            co.label = QStringLiteral("blockade depth (pA)");
            cbs.push_back(fig.colorbar(im, ax, co));
            axs.push_back(ax);
        }
        // Called after the loop, as in the script, so that the room is shared out with all titles,
        // labels and bars known.
        fig.tightLayout();
        fig.renderImage();
        // a pixel's worth: text boxes differ by fractions of a pixel between the font engines
        const double tol = 1.5 / 640;
        // One fraction serves both directions: 1.5 / 640 is 0.0023, which is 1.5 pixels of the
        // width of 640 but 1.1 pixels of the height of 480.
        for (std::size_t k = 0; k < axs.size(); ++k) {
            const QJsonArray wa = r["axes"].toArray()[int(k)].toArray(), wb = r["bars"].toArray()[int(k)].toArray();
            const std::vector<double> a = bounds(axs[k]->position()), b = bounds(cbs[k]->ax()->position());
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(a[std::size_t(i)], wa[i].toDouble(), tol) << what << " parent " << k << " [" << i << "]";
                EXPECT_NEAR(b[std::size_t(i)], wb[i].toDouble(), tol) << what << " bar " << k << " [" << i << "]";
            }
        }
    }
}
