// Colour bars of discrete and non-linear norms and of contour sets against Debian's matplotlib:
// where the bar sits with its extensions, the long axis' ticks, the cells' edges on screen and
// their colours, the extension shapes and colours, the outline, and the lines a line-contour set
// draws across its bar, with the cells spaced evenly or in proportion to their values. Each case
// is built by both engines from one table.
#include <cmath>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// One row drives both engines: caseTable() sends it to the script as JSON, and build() reads it
// directly. Rows are filled by position, so a field added in the middle shifts every row,
// including those written out in the later tests.
struct Case {
    const char *name;
    const char *kind;  // "image", "contourf", "contour"
    // Read for image rows only. Contour rows say "linear", but build() and the script colour them
    // by levels and map without calling for a norm.
    const char *norm;  // "boundary", "twoslope", "power", "log", "linear"
    // The script passes this on only when it is set; otherwise the bar takes its ends from the
    // norm or the contour set.
    const char *extend;
    // Unset for the default length, one fraction for both ends, a list of two for the lower and
    // upper end, or "auto".
    QVariant extendfrac;
    bool extendrect;
    const char *location;
    // Contour rows reuse this field as the extend of the contour set itself. Norms other than
    // "boundary" ignore it.
    const char *normExtend;  // a BoundaryNorm's own extend
    const char *spacing;
};

// These three lists are repeated as bounds, many and levels in the script, so a change here needs
// the same change there. The uneven steps matter: equal ones would make uniform and proportional
// spacing look alike.
std::vector<double> kBounds = {-2, -1, 0, 0.5, 3, 6};
// Fourteen bounds make thirteen bins, enough for the major ticks to skip some boundaries and leave
// them to minor ticks.
std::vector<double> kManyBounds = {-2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 2.5, 3, 4, 5, 6};
// The field runs from about -2.5 to 4.4, past both end levels, so contours extended at both ends
// have something to show there.
std::vector<double> kLevels = {-2, -1, 0, 0.5, 1, 2, 4};

// The table is built on the first call and then kept, so references into it stay valid. Its order
// is the link to the reference: row i here is entry i of the script's answer.
const std::vector<Case> &cases()
{
    static const std::vector<Case> table = {
        {"boundary, extend from the norm", "image", "boundary", "", {}, false, "right", "both", "uniform"},
        {"boundary, max as a rectangle", "image", "boundary", "max", {}, true, "right", "neither", "uniform"},
        {"boundary, many bins: minor ticks", "image", "boundary-many", "", {}, false, "right", "neither", "uniform"},
        {"two-slope", "image", "twoslope", "neither", {}, false, "right", "", "uniform"},
        {"two-slope, both, auto lengths", "image", "twoslope", "both", QStringLiteral("auto"), false, "right", "",
         "uniform"},
        {"two-slope, horizontal rectangles", "image", "twoslope", "both", {}, true, "bottom", "", "uniform"},
        {"power", "image", "power", "neither", {}, false, "right", "", "uniform"},
        {"power, min", "image", "power", "min", 0.1, false, "left", "", "uniform"},
        {"log, both of two lengths", "image", "log", "both", QVariantList{0.1, 0.2}, false, "right", "", "uniform"},
        {"linear, max on top", "image", "linear", "max", {}, false, "top", "", "uniform"},
        {"filled contours, both", "contourf", "linear", "", {}, false, "right", "both", "uniform"},
        {"filled contours, max, auto", "contourf", "linear", "", QStringLiteral("auto"), false, "right", "max",
         "uniform"},
        {"line contours, both", "contour", "linear", "", {}, false, "right", "both", "uniform"},
        {"line contours, horizontal", "contour", "linear", "", {}, false, "bottom", "neither", "uniform"},
        {"proportional, auto ends", "image", "boundary", "both", QStringLiteral("auto"), false, "right", "neither",
         "proportional"},
        {"proportional, many bins", "image", "boundary-many", "", {}, false, "right", "neither", "proportional"},
        {"proportional, bottom, rectangle", "image", "boundary", "max", {}, true, "bottom", "neither", "proportional"},
        {"proportional contourf, auto", "contourf", "linear", "", QStringLiteral("auto"), false, "right", "both",
         "proportional"},
        {"proportional line contours", "contour", "linear", "", {}, false, "left", "neither", "proportional"},
        {"proportional colour map: no cells", "image", "twoslope", "both", {}, false, "right", "", "proportional"},
    };
    return table;
}

// Reads the case table from stdin and prints one JSON array with a result per case, in the same
// order. Keywords are left out when a row does not set them, so matplotlib's own defaults are
// tested too. The figure is drawn before anything is read, because drawing settles the ticks and
// boxes. The edges and extension patches come from private members of the bar (_y,
// _extend_patches), which ties the script to matplotlib versions that have them.
const char *kScript = R"PY(
import json, sys
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt
import matplotlib.colors as mc
import numpy as np
cases = json.load(sys.stdin)
bounds = [-2, -1, 0, 0.5, 3, 6]
many = [-2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 2.5, 3, 4, 5, 6]
levels = [-2, -1, 0, 0.5, 1, 2, 4]
yy, xx = np.mgrid[0:30, 0:40]
field = np.sin(xx / 6.0) * np.cos(yy / 5.0) * 3 + xx / 20.0
out = []
for c in cases:
    fig = plt.figure(figsize=(4, 3), dpi=100)
    ax = fig.add_subplot(111)
    kw = {"location": c["location"]}
    if c["extend"]:
        kw["extend"] = c["extend"]
    if c["extendfrac"] is not None:
        kw["extendfrac"] = c["extendfrac"]
    if c["extendrect"]:
        kw["extendrect"] = True
    kw["spacing"] = c["spacing"]
    if c["kind"] == "image":
        norm = {"boundary": lambda: mc.BoundaryNorm(bounds, 256, extend=c["normExtend"]),
                "boundary-many": lambda: mc.BoundaryNorm(many, 256),
                "twoslope": lambda: mc.TwoSlopeNorm(0.5, -2, 6),
                "power": lambda: mc.PowerNorm(0.5, -2, 6),
                "log": lambda: mc.LogNorm(0.01, 100),
                "linear": lambda: mc.Normalize(-2, 6)}[c["norm"]]()
        data = np.abs(field) + 0.01 if c["norm"] == "log" else field
        m = ax.imshow(data, norm=norm, cmap="viridis")
    else:
        f = ax.contourf if c["kind"] == "contourf" else ax.contour
        m = f(field, levels=levels, extend=c["normExtend"], cmap="viridis")
    cb = fig.colorbar(m, ax=ax, **kw)
    fig.canvas.draw()
    la = cb.ax.yaxis if cb.orientation == "vertical" else cb.ax.xaxis
    vertical = cb.orientation == "vertical"
    def screen(v):
        p = cb.ax.transData.transform([[0.5, v]] if vertical else [[v, 0.5]])[0]
        return float(p[1] if vertical else p[0])
    r = {"cax": list(cb.ax.get_position().bounds), "cax_original": list(cb.ax.get_position(original=True).bounds),
         "ticks": [float(t) for t in la.get_ticklocs()],
         "minor": [float(t) for t in la.get_ticklocs(minor=True)],
         "labels": [t.get_text() for t in la.get_ticklabels()],
         "edges": [float(v) for v in cb._y], "screen": [screen(v) for v in cb._y],
         "ext": [{"xy": p.get_path().vertices.tolist(), "color": list(p.get_facecolor())} for p in cb._extend_patches],
         "outline": cb.outline.get_path().vertices.tolist(),
         "extend": cb.extend}
    r["cells"] = cb.solids.get_facecolors().tolist() if cb.solids is not None else []
    if cb.lines:
        lc = cb.lines[0]
        r["lines"] = [s.tolist() for s in lc.get_segments()]
        r["line_colors"] = lc.get_colors().tolist()
        r["line_widths"] = [float(w) for w in lc.get_linewidths()]
    out.append(r)
print(json.dumps(out))
)PY";

// The keys must be spelled as the script looks them up. The name stays behind, since only failure
// messages on this side use it.
QJsonArray caseTable()
{
    QJsonArray a;
    for (const Case &c : cases()) {
        QJsonObject o;
        o["kind"] = c.kind;
        o["norm"] = c.norm;
        o["extend"] = c.extend;
        // An unset variant becomes JSON null, which Python reads as None and skips; a number, a
        // string or a list of two goes through unchanged.
        o["extendfrac"] = QJsonValue::fromVariant(c.extendfrac);
        o["extendrect"] = c.extendrect;
        o["location"] = c.location;
        o["normExtend"] = c.normExtend;
        o["spacing"] = c.spacing;
        a.append(o);
    }
    return a;
}

// The same formula as the script's `field`, stored row by row with x running fastest: with 40
// columns, the value at y = 2, x = 5 is element 85. Both sides must use one formula, or the
// contour lines and pictures would differ for reasons unrelated to the bar.
std::vector<double> field(int rows, int cols)
{
    std::vector<double> z(std::size_t(rows * cols));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            z[std::size_t(y * cols + x)] = std::sin(x / 6.0) * std::cos(y / 5.0) * 3 + x / 20.0;
    return z;
}

// Mirrors the script's dictionary of norms, numbers included. A name that matches no branch falls
// through to the linear norm, so a misspelt row fails here only by disagreeing with the reference.
NormalizePtr makeNorm(const Case &c)
{
    const QString n = c.norm;
    if (n == "boundary")
        return std::make_shared<BoundaryNorm>(kBounds, 256, false, c.normExtend);
    if (n == "boundary-many")
        return std::make_shared<BoundaryNorm>(kManyBounds, 256);
    // The value 0.5 goes to the middle of the map, though it lies 2.5 above the lower limit and
    // 5.5 below the upper one.
    if (n == "twoslope")
        return std::make_shared<TwoSlopeNorm>(0.5, -2.0, 6.0);
    // With exponent 0.5, a value v maps to the root of (v + 2) / 8, so 0 lands at 0.5.
    if (n == "power")
        return std::make_shared<PowerNorm>(0.5, -2.0, 6.0);
    if (n == "log")
        return std::make_shared<LogNorm>(0.01, 100.0);
    return std::make_shared<Normalize>(-2.0, 6.0);
}

// The bar's axes belong to the figure, so the two are handed over together. Members are destroyed
// in reverse order, which lets go of the bar before the figure.
struct Built {
    std::unique_ptr<Figure> fig;
    ColorbarPtr cb;
};

// Builds one row the way the script does: a 4 by 3 inch figure at 100 dpi, a single subplot, the
// mappable, then the bar with the row's options.
Built build(const Case &c)
{
    Built b;
    b.fig = std::make_unique<Figure>(QSizeF(4, 3), 100.0);
    Axes *ax = b.fig->addSubplot(1, 1, 1);
    std::vector<double> z = field(30, 40);
    std::shared_ptr<ScalarMappable> m;
    // The fields are plain char pointers; wrapping one in QLatin1String compares the text, where
    // == on two pointers would compare addresses.
    if (QLatin1String(c.kind) == "image") {
        // The field reaches zero and below, where a logarithm has no value. The absolute value
        // plus 0.01 keeps the data at or above the norm's lower limit: the column x = 0 is 0
        // everywhere and becomes exactly 0.01.
        if (QLatin1String(c.norm) == "log")
            for (double &v : z)
                v = std::fabs(v) + 0.01;
        ImshowOptions o;
        o.cmap = "viridis";
        o.norm = makeNorm(c);
        m = ax->imshow(z, 30, 40, o);
    } else {
        ContourOptions o;
        o.levels = kLevels;
        // For contours the open ends are set on the contour set, and the bar is expected to pick
        // them up from it.
        o.extend = c.normExtend;
        o.cmap = "viridis";
        m = QLatin1String(c.kind) == "contourf" ? ax->contourf(z, 30, 40, {}, o) : ax->contour(z, 30, 40, {}, o);
    }
    ColorbarOptions co;
    co.location = c.location;
    co.extend = c.extend;
    co.extendfrac = c.extendfrac;
    co.extendrect = c.extendrect;
    co.spacing = c.spacing;
    b.cb = b.fig->colorbar(m, ax, co);
    // The picture is thrown away; drawing here matches the script's canvas.draw(), so both sides
    // are measured after a draw.
    b.fig->renderImage();
    return b;
}

// A key absent from the JSON reads as an empty array and fails the size check unless `got` is
// empty too. The ASSERT leaves only this helper, so the calling test carries on with its next
// check.
void expectNumbers(const std::vector<double> &got, const QJsonValue &want, double tol, const std::string &what)
{
    const QJsonArray w = want.toArray();
    ASSERT_EQ(got.size(), std::size_t(w.size())) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], w[int(i)].toDouble(), tol) << what << " [" << i << "]";
}

// The tolerance can be this tight because Python prints floats with enough digits to read back as
// the same double, leaving only rounding in the arithmetic.
void expectPoints(const std::vector<QPointF> &got, const QJsonValue &want, const std::string &what)
{
    const QJsonArray w = want.toArray();
    ASSERT_EQ(got.size(), std::size_t(w.size())) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x(), w[int(i)].toArray()[0].toDouble(), 1e-12) << what << " [" << i << "]";
        EXPECT_NEAR(got[i].y(), w[int(i)].toArray()[1].toDouble(), 1e-12) << what << " [" << i << "]";
    }
}

// Channels run from 0 to 1, so 1e-6 is far finer than one step of an 8-bit colour, about 0.004.
void expectColor(const Rgba &got, const QJsonValue &want, const std::string &what)
{
    const QJsonArray w = want.toArray();
    ASSERT_EQ(w.size(), 4) << what;
    EXPECT_NEAR(got.r, w[0].toDouble(), 1e-6) << what;
    EXPECT_NEAR(got.g, w[1].toDouble(), 1e-6) << what;
    EXPECT_NEAR(got.b, w[2].toDouble(), 1e-6) << what;
    EXPECT_NEAR(got.a, w[3].toDouble(), 1e-6) << what;
}

// Left, bottom, width and height, the order of matplotlib's `bounds`, rather than two corners.
std::vector<double> bounds(const Bbox &b)
{
    return {b.x0, b.y0, b.width(), b.height()};
}

}  // namespace

TEST(ColorbarNormsOracle, BarsOfEachNormAndContourSetAsTheReferenceLaysThemOut)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    const auto r = tvn::testing::runPython(kScript, {}, QJsonDocument(caseTable()).toJson());
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray ref = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // Results are matched to cases by index alone, so the counts must agree before the loop.
    ASSERT_EQ(ref.size(), qsizetype(cases().size()));
    for (std::size_t i = 0; i < cases().size(); ++i) {
        const Case &c = cases()[i];
        const std::string what = c.name;
        const QJsonObject want = ref[int(i)].toObject();
        Built b = build(c);
        Colorbar &cb = *b.cb;
        EXPECT_EQ(cb.extend(), want["extend"].toString()) << what;
        // The first box is the bar as drawn, the second the original one it was given. Checking
        // both tells a wrong slot from a wrong adjustment inside the right slot.
        expectNumbers(bounds(cb.ax()->position()), want["cax"], 1e-9, what + " bar");
        expectNumbers(bounds(cb.ax()->position(true)), want["cax_original"], 1e-9, what + " bar's original box");
        expectNumbers(cb.longAxis().majorTickLocs(), want["ticks"], 1e-9, what + " ticks");
        expectNumbers(cb.longAxis().minorTickLocs(), want["minor"], 1e-9, what + " minor ticks");
        const QJsonArray wantLabels = want["labels"].toArray();
        // Labels must match character for character, including the sign used for negative numbers.
        // json.dumps escapes anything beyond ASCII, so such signs survive the pipe.
        const std::vector<TextPtr> got = cb.longAxis().tickLabels();
        // An ASSERT in the test body ends the whole test, so the cases after this one are not
        // checked once it fails.
        ASSERT_EQ(got.size(), std::size_t(wantLabels.size())) << what;
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_EQ(got[k]->text(), wantLabels[int(k)].toString()) << what;
        expectNumbers(cb.cellEdges(), want["edges"], 1e-9, what + " edges");
        // the edges on screen: the long axis' scale
        const bool vertical = cb.orientation() == "vertical";
        std::vector<double> screen;
        // Spacing shows here rather than in the edge values. With the bounds -2 to 6, the edge 0.5
        // sits 3/5 along a uniform bar but 2.5 / 8 = 0.3125 along a proportional one.
        for (double v : cb.cellEdges()) {
            const QPointF p = cb.ax()->transData()->map(vertical ? QPointF(0.5, v) : QPointF(v, 0.5));
            screen.push_back(vertical ? p.y() : p.x());
        }
        expectNumbers(screen, want["screen"], 1e-6, what + " edges on screen");
        const QJsonArray cells = want["cells"].toArray();
        // The script reports no cells when the reference bar has no solids, as with line contours,
        // so our cell colours are left out for that kind.
        const std::vector<Rgba> colors = QLatin1String(c.kind) == "contour" ? std::vector<Rgba>{} : cb.cellColors();
        ASSERT_EQ(colors.size(), std::size_t(cells.size())) << what;
        for (std::size_t k = 0; k < colors.size(); ++k)
            expectColor(colors[k], cells[int(k)], what + " cell " + std::to_string(k));
        const auto ext = cb.extensionPatches();
        const QJsonArray wantExt = want["ext"].toArray();
        // Extension patches are likewise expected to be absent for line contours. The loop counts
        // the reference's patches, so `ext` is not indexed in that case.
        ASSERT_EQ(QLatin1String(c.kind) == "contour" ? 0 : ext.size(), std::size_t(wantExt.size())) << what;
        for (std::size_t k = 0; k < std::size_t(wantExt.size()); ++k) {
            // The shape is checked for every norm; only the colour of a vertical power bar's lower
            // end is skipped. Points are in fractions of the bar, so a second point with y below 0
            // marks the lower end.
            expectPoints(ext[k].first, wantExt[int(k)]["xy"], what + " extension");
            // a power norm's lower end is the map's under colour (see below)
            if (!(QLatin1String(c.norm) == "power" && ext[k].first[1].y() < 0 && vertical))
                expectColor(ext[k].second, wantExt[int(k)]["color"], what + " extension colour");
        }
        expectPoints(cb.outline(), want["outline"], what + " outline");
        // The script writes this key only when the reference bar has lines; without it, our bar
        // must have none either.
        if (want.contains("lines")) {
            ASSERT_TRUE(cb.lines()) << what;
            const auto &segs = cb.lines()->segments();
            const QJsonArray wl = want["lines"].toArray();
            ASSERT_EQ(segs.size(), std::size_t(wl.size())) << what;
            for (std::size_t k = 0; k < segs.size(); ++k)
                expectPoints(segs[k], wl[int(k)], what + " line");
            const auto lc = cb.lines()->edgecolors();
            const QJsonArray wc = want["line_colors"].toArray();
            ASSERT_EQ(lc.size(), std::size_t(wc.size())) << what;
            for (std::size_t k = 0; k < lc.size(); ++k)
                expectColor(lc[k], wc[int(k)], what + " line colour");
            expectNumbers(cb.lines()->linewidths(), want["line_widths"], 1e-12, what + " line widths");
        } else {
            EXPECT_FALSE(cb.lines()) << what;
        }
    }
}

// The reference takes an open end's colour from a value beyond the limits sent back through the
// norm; a power norm's inverse folds -1 back to vmax, so its lower triangle showed a colour from
// the middle of the map. The bar shows the map's under and over colours at its open ends.
TEST(ColorbarNormsOracle, OpenEndsShowTheUnderAndOverColours)
{
    // No reference is consulted from here on, so this test needs no Python. For the power norm,
    // undoing the root squares the value: -1 becomes 1, and 1 * 8 - 2 = 6 is the upper limit.
    rc().resetToDefaults();
    for (const char *norm : {"power", "twoslope", "linear", "log"}) {
        const Case c{"ends", "image", norm, "both", {}, false, "right", "", "uniform"};
        Built b = build(c);
        const auto ext = b.cb->extensionPatches();
        // The lower end comes first and the upper second; the count is asserted because both are
        // indexed below.
        ASSERT_EQ(ext.size(), 2u) << norm;
        const ColormapPtr cmap = b.cb->mappable()->cmap();
        // Compared without a tolerance, since the end should show the map's own colour and not one
        // computed through the norm.
        EXPECT_EQ(ext[0].second, cmap->under()) << norm;
        EXPECT_EQ(ext[1].second, cmap->over()) << norm;
    }
}

namespace {

// Saves 0.png to 3.png into the directory given as its argument. The order of the kinds must match
// the rows of drawn[] in the test below, because the number in the file name is the only link
// between them. Bounds and levels are repeated here as well.
const char *kDrawScript = R"PY(
import json, sys
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt
import matplotlib.colors as mc
import numpy as np
yy, xx = np.mgrid[0:30, 0:40]
field = np.sin(xx / 6.0) * np.cos(yy / 5.0) * 3 + xx / 20.0
levels = [-2, -1, 0, 0.5, 1, 2, 4]
for i, kind in enumerate(["twoslope", "contourf", "contour", "boundary"]):
    fig = plt.figure(figsize=(4, 3), dpi=100)
    ax = fig.add_subplot(111)
    if kind == "twoslope":
        m = ax.imshow(field, norm=mc.TwoSlopeNorm(0.5, -2, 6), cmap="RdBu_r")
        fig.colorbar(m, ax=ax, extend="both")
    elif kind == "boundary":
        m = ax.imshow(field, norm=mc.BoundaryNorm([-2, -1, 0, 0.5, 3, 6], 256, extend="max"), cmap="viridis")
        fig.colorbar(m, ax=ax, extendrect=True, location="bottom")
    else:
        f = ax.contourf if kind == "contourf" else ax.contour
        m = f(field, levels=levels, extend="both", cmap="viridis")
        fig.colorbar(m, ax=ax)
    fig.savefig("%s/%d.png" % (sys.argv[1], i))
)PY";

}  // namespace

// What a reader sees of each kind of bar: ink and mean colour in the bar's whole box (its
// extensions included) and in the parent, against the reference's image of the same figure.
TEST(ColorbarNormsOracle, BarsDrawnAsTheReferenceDrawsThem)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    // The directory and its pictures are deleted when the test ends, so they are loaded while it
    // is in scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto r = tvn::testing::runPython(kDrawScript, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    // Same order as the kinds in kDrawScript. The last row sets its open end on the norm and
    // leaves the bar's own extend unset, as the script does.
    const Case drawn[] = {
        {"two-slope, both", "image", "twoslope", "both", {}, false, "right", "", "uniform"},
        {"filled contours, both", "contourf", "linear", "", {}, false, "right", "both", "uniform"},
        {"line contours, both", "contour", "linear", "", {}, false, "right", "both", "uniform"},
        {"boundary, max rectangle, bottom", "image", "boundary", "", {}, true, "bottom", "max", "uniform"},
    };
    for (int i = 0; i < 4; ++i) {
        const Case &c = drawn[i];
        const std::string what = c.name;
        Figure fig(QSizeF(4, 3), 100.0);
        Axes *ax = fig.addSubplot(1, 1, 1);
        const std::vector<double> z = field(30, 40);
        std::shared_ptr<ScalarMappable> m;
        if (QLatin1String(c.kind) == "image") {
            ImshowOptions o;
            // The two-slope row uses a diverging map, as in the script; build() fixes viridis,
            // which is why the figure is put together here instead.
            o.cmap = i == 0 ? "RdBu_r" : "viridis";
            o.norm = makeNorm(c);
            m = ax->imshow(z, 30, 40, o);
        } else {
            ContourOptions o;
            o.levels = kLevels;
            o.extend = c.normExtend;
            o.cmap = "viridis";
            m = QLatin1String(c.kind) == "contourf" ? ax->contourf(z, 30, 40, {}, o) : ax->contour(z, 30, 40, {}, o);
        }
        ColorbarOptions co;
        co.location = c.location;
        co.extend = c.extend;
        co.extendrect = c.extendrect;
        co.spacing = c.spacing;
        auto cb = fig.colorbar(m, ax, co);
        const QImage ours = fig.renderImage();
        // A file that cannot be loaded gives a null image of size 0 by 0, which the size check
        // below catches.
        const QImage theirs(dir.filePath(QStringLiteral("%1.png").arg(i)));
        ASSERT_EQ(ours.size(), theirs.size()) << what;
        // Setting this variable keeps both pictures of each pair for comparison by eye, since the
        // temporary directory does not survive the test.
        if (qEnvironmentVariableIsSet("TVN_PLOT_KEEP")) {
            ours.save(QStringLiteral("/tmp/cbar_ours_%1.png").arg(i));
            theirs.save(QStringLiteral("/tmp/cbar_ref_%1.png").arg(i));
        }
        // The bar's original box takes in its extensions, which the drawn box would leave out; for
        // the parent the drawn box is the one to compare.
        for (const Bbox &box : {cb->ax()->position(true), ax->position()}) {
            // Boxes are fractions of the figure with y pointing up, while image rows count down,
            // so the top edge comes from 1 - ymax. A top at 0.75 of 300 pixels gives 75 - 2 = 73.
            // The two extra pixels on each side take in outlines that straddle the edge and absorb
            // truncation.
            const QRect px(QPoint(int(box.xmin() * ours.width()) - 2, int((1 - box.ymax()) * ours.height()) - 2),
                           QPoint(int(box.xmax() * ours.width()) + 2, int((1 - box.ymin()) * ours.height()) + 2));
            // Both pictures are measured over the same rectangle, taken from our layout, so a bar
            // placed elsewhere by the reference shows up as a difference too. Averages are
            // compared instead of single pixels because the two renderers smooth edges
            // differently.
            const Ink k1 = inkIn(ours, px), k2 = inkIn(theirs, px);
            EXPECT_NEAR(k1.share, k2.share, 0.015) << what;
            EXPECT_NEAR(k1.r, k2.r, 4) << what;
            EXPECT_NEAR(k1.g, k2.g, 4) << what;
            EXPECT_NEAR(k1.b, k2.b, 4) << what;
        }
    }
}
