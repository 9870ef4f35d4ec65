// Bars, error bars, stems, stairs, stacked areas and fill_between against Debian's matplotlib: the
// same calls on both sides, then the geometry (segments, cap positions, polygons), bar_label texts
// and places, and the autoscaled limits compared. One interpreter run for all scenes.
#include <cmath>

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "imageink.h"

#include "oracle.h"
#include "plot/axes.h"
#include "plot/collections.h"
#include "plot/colors.h"
#include "plot/figure.h"

using namespace tvn::plot;

using tvn::plottest::Ink;
using tvn::plottest::inkIn;

namespace {

// Draws each scene on a new figure and prints one object keyed by scene name. The C++ side builds
// the same keys from its option names, such as "stack_" + baseline, so a rename is needed in both
// places. For an error bar container, lines[1] holds the cap lines and lines[2] the bar
// collections, with x before y when both exist.
const char *kScript = R"PY(
import json, sys, warnings
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
warnings.simplefilter("ignore")

def lims(ax):
    return list(ax.get_xlim()) + list(ax.get_ylim())
def segs(lc):
    return [np.asarray(s).ravel().tolist() for s in lc.get_segments()]
def poly(pc):
    return [np.asarray(p.vertices).ravel().tolist() for p in pc.get_paths()]
def ann(a):
    return {"text": a.get_text(), "xy": list(a.xy), "off": list(a.xyann), "ha": a.get_ha(), "va": a.get_va()}
def caps(ec):
    return [{"x": list(map(float, l.get_xdata())), "y": list(map(float, l.get_ydata())), "m": str(l.get_marker()),
             "ms": l.get_markersize(), "mew": l.get_markeredgewidth()} for l in ec.lines[1]]

x = [0.0, 1.0, 2.0, 3.0, 4.0]
h = [3.0, -1.5, 4.25, 0.0, 2.0]
out = {}

fig, ax = plt.subplots()
bc = ax.bar(x, h, yerr=[0.5, 0.25, 1.0, 0.0, 0.5], capsize=4, width=0.6)
out["bar"] = {"lims": lims(ax), "edge": [ann(a) for a in ax.bar_label(bc, padding=3)],
              "center": [ann(a) for a in ax.bar_label(bc, label_type="center", fmt="%.1f")],
              "caps": caps(bc.errorbar), "segs": segs(bc.errorbar.lines[2][0])}
plt.close(fig)

fig, ax = plt.subplots()
bc = ax.barh(x, h, xerr=[[0.5, 0.5, 0.5, 0.1, 0.1], [1.0, 0.2, 0.2, 0.1, 0.1]], left=1.0, height=0.5, align="edge")
ax.invert_xaxis()
out["barh"] = {"lims": lims(ax), "edge": [ann(a) for a in ax.bar_label(bc, fmt="%g", padding=2)],
               "segs": segs(bc.errorbar.lines[2][0])}
plt.close(fig)

fig, ax = plt.subplots()
ec = ax.errorbar(x, h, yerr=[[0.2, 0.3, 0.4, 0.5, 0.6], [1, 1, 1, 1, 1]], xerr=0.1, capsize=3, capthick=2,
                 lolims=[True, False, False, True, False], uplims=[False, False, True, False, False],
                 errorevery=(1, 2), fmt="o-")
out["errorbar"] = {"lims": lims(ax), "caps": caps(ec), "xsegs": segs(ec.lines[2][0]), "ysegs": segs(ec.lines[2][1]),
                   "z": ec.lines[0].get_zorder()}
plt.close(fig)

ys = [[1.0, 2.0, 0.5, 3.0, 1.0], [0.5, 0.5, 2.0, 1.0, 0.0], [2.0, 1.0, 1.0, 0.5, 1.5]]
for b in ["zero", "sym", "wiggle", "weighted_wiggle"]:
    fig, ax = plt.subplots()
    cols = ax.stackplot(x, ys, baseline=b)
    out["stack_" + b] = {"lims": lims(ax), "polys": [poly(c) for c in cols]}
    plt.close(fig)

fx = [0.0, 1.0, 2.0, 3.0, 4.0, 5.0]
f1 = [0.0, 2.0, -1.0, 1.5, -0.5, 1.0]
for name, kw in [("where", dict(where=[v > 0 for v in f1])),
                 ("interp", dict(where=[v > 0 for v in f1], interpolate=True)),
                 ("pre", dict(step="pre")), ("post", dict(step="post")), ("mid", dict(step="mid", y2=0.5))]:
    fig, ax = plt.subplots()
    kw = dict(kw)
    y2 = kw.pop("y2", 0)
    pc = ax.fill_between(fx, f1, y2, **kw)
    out["fill_" + name] = {"lims": lims(ax), "polys": poly(pc)}
    plt.close(fig)
fig, ax = plt.subplots()
pc = ax.fill_betweenx(fx, f1, 1.0, where=[v < 1 for v in f1], interpolate=True)
out["fillx"] = {"lims": lims(ax), "polys": poly(pc)}
plt.close(fig)

for name, kw in [("plain", {}), ("none", dict(baseline=None)), ("array", dict(baseline=[0.5, 0.0, -1.0, 0.2])),
                 ("fill", dict(fill=True, orientation="horizontal"))]:
    fig, ax = plt.subplots()
    sp = ax.stairs([1.0, 3.0, float("nan"), 2.0], [0.0, 1.0, 2.5, 3.0, 5.0], **kw)
    out["stairs_" + name] = {"lims": lims(ax), "path": np.asarray(sp.get_path().vertices).ravel().tolist()}
    plt.close(fig)

fig, ax = plt.subplots()
sc = ax.stem(x, h, bottom=0.5)
out["stem"] = {"lims": lims(ax), "segs": segs(sc.stemlines), "base": list(sc.baseline.get_xdata()) + list(sc.baseline.get_ydata()),
               "colors": [matplotlib.colors.to_hex(sc.markerline.get_color()), matplotlib.colors.to_hex(sc.baseline.get_color())]}
plt.close(fig)
fig, ax = plt.subplots()
sc = ax.stem(x, h, orientation="horizontal", linefmt="C2:", markerfmt="D")
out["stemh"] = {"lims": lims(ax), "segs": segs(sc.stemlines), "base": list(sc.baseline.get_xdata()) + list(sc.baseline.get_ydata()),
                "colors": [matplotlib.colors.to_hex(sc.markerline.get_color()), matplotlib.colors.to_hex(sc.baseline.get_color())]}
plt.close(fig)
print(json.dumps(out, default=float))
)PY";

// Turns a JSON array into numbers, reading a string entry as NaN. A missing key gives an empty
// list, which the size check in expectNear then reports.
std::vector<double> nums(const QJsonValue &v)
{
    std::vector<double> out;
    for (const QJsonValue &x : v.toArray())
        out.push_back(x.isString() ? std::nan("") : x.toDouble());
    return out;
}

// Compares two lists entry by entry with a tolerance that is relative above 1: 4.25 allows 4.25e-9
// and 0 allows 1e-9. A size mismatch ends only this helper, so the calling test goes on to its
// next comparison.
void expectNear(const std::vector<double> &ours, const std::vector<double> &theirs, const std::string &what)
{
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        // NaN is never near anything, itself included, so a gap in the reference is matched by
        // asking for a gap in ours.
        if (std::isnan(theirs[i])) {
            EXPECT_TRUE(std::isnan(ours[i])) << what << " [" << i << "]";
            continue;
        }
        EXPECT_NEAR(ours[i], theirs[i], 1e-9 * std::max(1.0, std::fabs(theirs[i]))) << what << " [" << i << "]";
    }
}

// Returns left, right, bottom, top, the order of lims() in the script. On an inverted axis left is
// the larger number, and that order is kept.
std::vector<double> limits(const Axes &ax)
{
    const auto [a, b] = ax.xlim();
    const auto [c, d] = ax.ylim();
    return {a, b, c, d};
}

// Writes the points as x, y, x, y, so (1, 2), (3, 4) becomes 1, 2, 3, 4, just as ravel() flattens
// the library's vertices.
std::vector<double> flat(const std::vector<QPointF> &pts)
{
    std::vector<double> out;
    for (const QPointF &p : pts)
        out.insert(out.end(), {p.x(), p.y()});
    return out;
}

// Takes the general artist pointer and checks that it really is a line collection before reading
// segments. The segments are compared in order, so the same lines listed differently fail.
void expectSegments(const ArtistPtr &a, const QJsonValue &theirs, const std::string &what)
{
    auto lc = std::dynamic_pointer_cast<LineCollection>(a);
    ASSERT_TRUE(lc) << what;
    const QJsonArray t = theirs.toArray();
    ASSERT_EQ(lc->segments().size(), std::size_t(t.size())) << what;
    for (std::size_t i = 0; i < lc->segments().size(); ++i)
        expectNear(flat(lc->segments()[i]), nums(t[qsizetype(i)]), what + " segment " + std::to_string(i));
}

void expectPolys(const PolyCollection &pc, const QJsonValue &theirs, const std::string &what)
{
    const QJsonArray t = theirs.toArray();
    ASSERT_EQ(pc.paths().size(), std::size_t(t.size())) << what;
    for (std::size_t i = 0; i < pc.paths().size(); ++i) {
        // the library closes each path with its first vertex again
        std::vector<double> ours = flat(pc.paths()[i]);
        std::vector<double> th = nums(t[qsizetype(i)]);
        // Two extra numbers are one extra vertex: ours with 5 points has 10 numbers, the closed
        // path 12, and the last pair is dropped. Any other difference is left alone so that the
        // size check in expectNear catches it.
        if (th.size() == ours.size() + 2)
            th.resize(ours.size());
        expectNear(ours, th, what + " polygon " + std::to_string(i));
    }
}

// Compares the text, the point the label belongs to, its offset from there and its alignment. The
// alignment matters because a label with the right anchor but the wrong side would be drawn over
// the bar.
void expectAnnotations(const std::vector<std::shared_ptr<Annotation>> &ours, const QJsonValue &theirs,
                       const std::string &what)
{
    const QJsonArray t = theirs.toArray();
    ASSERT_EQ(ours.size(), std::size_t(t.size())) << what;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const QJsonObject o = t[qsizetype(i)].toObject();
        const std::string w = what + " label " + std::to_string(i);
        EXPECT_EQ(ours[i]->text(), o["text"].toString()) << w;
        expectNear({ours[i]->xy().x(), ours[i]->xy().y()}, nums(o["xy"]), w + " xy");
        expectNear({ours[i]->xyann().x(), ours[i]->xyann().y()}, nums(o["off"]), w + " offset");
        EXPECT_EQ(ours[i]->ha(), o["ha"].toString()) << w;
        EXPECT_EQ(ours[i]->va(), o["va"].toString()) << w;
    }
}

// Checks the places and the look of the cap lines. The library names some markers, such as the
// carets used for limits, by integers; the script turns them into text with str(), hence the
// string comparison.
void expectCaps(const std::vector<std::shared_ptr<Line2D>> &ours, const QJsonValue &theirs, const std::string &what)
{
    const QJsonArray t = theirs.toArray();
    ASSERT_EQ(ours.size(), std::size_t(t.size())) << what;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const QJsonObject o = t[qsizetype(i)].toObject();
        const std::string w = what + " cap line " + std::to_string(i);
        expectNear(ours[i]->xdata().toVector(), nums(o["x"]), w + " x");
        expectNear(ours[i]->ydata().toVector(), nums(o["y"]), w + " y");
        EXPECT_EQ(ours[i]->marker().toString(), o["m"].toString()) << w;
        EXPECT_DOUBLE_EQ(ours[i]->markersize(), o["ms"].toDouble()) << w;
        EXPECT_DOUBLE_EQ(ours[i]->markeredgewidth(), o["mew"].toDouble()) << w;
    }
}

// Makes a figure of the same 640 x 480 pixels as the script's default and returns a plain pointer
// to its axes. The figure goes into keep, which must outlive every use of that pointer.
Axes *newAxes(std::vector<FigurePtr> &keep)
{
    keep.push_back(figure(QSizeF(6.4, 4.8), 100));
    return keep.back()->addSubplot(1, 1, 1);
}

}  // namespace

// Rebuilds the scenes in C++ and looks each one up by name in the output of a single Python run.
// The scenes share only the input lists and keep, so they can be reordered, but the steps within a
// scene follow the script.
TEST(BarsOracle, GeometryLabelsAndLimitsMatchMatplotlib)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "matplotlib");
    const auto r = tvn::testing::runPython(kScript);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject e = QJsonDocument::fromJson(r.out.toUtf8()).object();
    std::vector<FigurePtr> keep;
    // The heights include a negative bar and an empty one, so labels and limits are checked below
    // the base and exactly on it.
    const std::vector<double> x = {0, 1, 2, 3, 4}, h = {3, -1.5, 4.25, 0, 2};

    {
        Axes *ax = newAxes(keep);
        BarOptions o;
        o.yerr = ErrorValues::symmetric({0.5, 0.25, 1.0, 0.0, 0.5});
        o.capsize = 4;
        // A single entry serves all five bars.
        o.width = {0.6};
        auto bc = ax->bar(x, h, o);
        const QJsonObject t = e["bar"].toObject();
        // The limits are taken before any label is added, at the same point where the script
        // records them.
        expectNear(limits(*ax), nums(t["lims"]), "bar limits");
        BarLabelOptions lo;
        lo.padding = 3;
        expectAnnotations(ax->barLabel(*bc, lo), t["edge"], "bar edge");
        BarLabelOptions co;
        co.labelType = "center";
        co.fmt = "%.1f";
        expectAnnotations(ax->barLabel(*bc, co), t["center"], "bar center");
        // Guards the dereferences below; the container has error bars only because yerr was given.
        ASSERT_TRUE(bc->errorbar());
        expectCaps(bc->errorbar()->caplines(), t["caps"], "bar");
        expectSegments(bc->errorbar()->barlinecols().at(0), t["segs"], "bar error bars");
    }
    {
        Axes *ax = newAxes(keep);
        BarOptions o;
        // The lower lengths come first, then the upper ones, as in the script's two rows. The
        // first bar starts at 1 and is 3 long, so its tip is at 4 and its error line runs from 4 -
        // 0.5 = 3.5 to 4 + 1 = 5.
        o.xerr = ErrorValues::asymmetric({0.5, 0.5, 0.5, 0.1, 0.1}, {1.0, 0.2, 0.2, 0.1, 0.1});
        // For horizontal bars the options keep their vertical names: bottom is the left start of
        // the bars and width is their height.
        o.bottom = {1.0};
        o.width = {0.5};
        o.align = "edge";
        auto bc = ax->barh(x, h, o);
        // Inverted before the limits and labels are read, because the side a label is placed on
        // depends on the direction of the axis.
        ax->invertXaxis();
        const QJsonObject t = e["barh"].toObject();
        expectNear(limits(*ax), nums(t["lims"]), "barh limits");
        BarLabelOptions lo;
        lo.padding = 2;
        expectAnnotations(ax->barLabel(*bc, lo), t["edge"], "barh edge");
        expectSegments(bc->errorbar()->barlinecols().at(0), t["segs"], "barh error bars");
    }
    {
        Axes *ax = newAxes(keep);
        ErrorbarOptions o;
        // With these lists the point at x = 1 has the height -1.5 and an error line from -1.8 to
        // -0.5.
        o.yerr = ErrorValues::asymmetric({0.2, 0.3, 0.4, 0.5, 0.6}, {1, 1, 1, 1, 1});
        o.xerr = ErrorValues::symmetric({0.1});
        o.capsize = 3;
        o.capthick = 2;
        // A lower limit keeps only the upper half of the bar, an upper limit only the lower half.
        // At x = 3, with height 0, the line therefore runs from 0 to 1 and the 0.5 below is left
        // out.
        o.lolims = {true, false, false, true, false};
        o.uplims = {false, false, true, false, false};
        // Together with the next option this is errorevery=(1, 2): only the points at x = 1 and x
        // = 3 get error bars. Of the limit flags, just the lower limit at x = 3 falls on a chosen
        // point.
        o.erroreveryStart = 1;
        o.errorevery = 2;
        o.fmt = "o-";
        auto ec = ax->errorbar(x, h, o);
        const QJsonObject t = e["errorbar"].toObject();
        expectNear(limits(*ax), nums(t["lims"]), "errorbar limits");
        expectCaps(ec->caplines(), t["caps"], "errorbar");
        // The two lookups below rely on the x errors coming first and the y errors second.
        ASSERT_EQ(ec->barlinecols().size(), 2u);
        expectSegments(ec->barlinecols()[0], t["xsegs"], "errorbar x");
        expectSegments(ec->barlinecols()[1], t["ysegs"], "errorbar y");
        ASSERT_TRUE(ec->dataLine());
        // The data line's stacking height is compared too, since it decides whether the points
        // cover their error bars or lie beneath them.
        EXPECT_DOUBLE_EQ(ec->dataLine()->zorder(), t["z"].toDouble());
    }
    const std::vector<std::vector<double>> ys = {{1, 2, 0.5, 3, 1}, {0.5, 0.5, 2, 1, 0}, {2, 1, 1, 0.5, 1.5}};
    // The baseline moves the layers but not their number, so the same three series run through all
    // four rules, and the limits show whether the shift reached autoscaling.
    for (const QString baseline : {"zero", "sym", "wiggle", "weighted_wiggle"}) {
        Axes *ax = newAxes(keep);
        StackplotOptions o;
        o.baseline = baseline;
        const auto cols = ax->stackplot(x, ys, o);
        const QJsonObject t = e["stack_" + baseline].toObject();
        const std::string w = "stackplot " + baseline.toStdString();
        expectNear(limits(*ax), nums(t["lims"]), w + " limits");
        ASSERT_EQ(cols.size(), 3u);
        for (std::size_t i = 0; i < cols.size(); ++i)
            expectPolys(*cols[i], t["polys"].toArray()[qsizetype(i)], w + " layer " + std::to_string(i));
    }
    // The curve changes sign between neighbours, so "above zero" is true only at x = 1, 3 and 5,
    // and each filled run holds a single point.
    const std::vector<double> fx = {0, 1, 2, 3, 4, 5}, f1 = {0, 2, -1, 1.5, -0.5, 1};
    std::vector<bool> positive;
    for (double v : f1)
        positive.push_back(v > 0);
    struct FillCase {
        QString name;
        FillBetweenOptions o;
        std::vector<double> y2;
    };
    std::vector<FillCase> fills = {
        {"where", {}, {0}}, {"interp", {}, {0}}, {"pre", {}, {0}}, {"post", {}, {0}}, {"mid", {}, {0.5}}};
    // The options are filled in by position, so a new entry in the middle of the list would hand
    // these settings to the wrong case.
    fills[0].o.where = positive;
    fills[1].o.where = positive;
    // The same mask as the first case, but the edges now extend to the crossings. Between x = 1
    // and 2 the curve falls from 2 to -1, so the fill ends at 1 + 2/3 instead of stopping at 1.
    fills[1].o.interpolate = true;
    fills[2].o.step = "pre";
    fills[3].o.step = "post";
    fills[4].o.step = "mid";
    for (const FillCase &c : fills) {
        Axes *ax = newAxes(keep);
        auto pc = ax->fillBetween(fx, f1, c.y2, c.o);
        const QJsonObject t = e["fill_" + c.name].toObject();
        expectNear(limits(*ax), nums(t["lims"]), "fill " + c.name.toStdString() + " limits");
        expectPolys(*pc, t["polys"], "fill " + c.name.toStdString());
    }
    {
        Axes *ax = newAxes(keep);
        FillBetweenOptions o;
        for (double v : f1)
            o.where.push_back(v < 1);
        o.interpolate = true;
        auto pc = ax->fillBetweenx(fx, f1, {1.0}, o);
        const QJsonObject t = e["fillx"].toObject();
        expectNear(limits(*ax), nums(t["lims"]), "fill_betweenx limits");
        expectPolys(*pc, t["polys"], "fill_betweenx");
    }
    // Four values need five edges. The NaN removes the step from 2.5 to 3, so the outline splits
    // into one run from 0 to 2.5 and another from 3 to 5.
    const std::vector<double> sv = {1, 3, std::nan(""), 2}, se = {0, 1, 2.5, 3, 5};
    for (const QString name : {"plain", "none", "array", "fill"}) {
        Axes *ax = newAxes(keep);
        StairsOptions o;
        o.edges = se;
        // An empty baseline matches None in the script and differs from the plain case, which
        // leaves the option at its default.
        if (name == "none")
            o.baseline.reset();
        // One base for each value, not for each edge; the third belongs to the step that the NaN
        // removes.
        if (name == "array")
            o.baseline = std::vector<double>{0.5, 0, -1, 0.2};
        if (name == "fill") {
            o.fill = true;
            o.orientation = "horizontal";
        }
        auto sp = ax->stairs(sv, o);
        const QJsonObject t = e["stairs_" + name].toObject();
        std::vector<double> ours;
        // Ours keeps a list of points per run while the library has one path, so the runs are
        // joined in order before comparing. This also checks that the gap falls in the same place.
        for (const auto &run : sp->vertices()) {
            const auto f = flat(run);
            ours.insert(ours.end(), f.begin(), f.end());
        }
        expectNear(ours, nums(t["path"]), "stairs " + name.toStdString() + " path");
        expectNear(limits(*ax), nums(t["lims"]), "stairs " + name.toStdString() + " limits");
    }
    for (const QString name : {"stem", "stemh"}) {
        Axes *ax = newAxes(keep);
        StemOptions o;
        if (name == "stem") {
            o.bottom = 0.5;
        } else {
            // The marker format names no colour while the line format does, so the colour checks
            // below also cover how the heads get theirs.
            o.orientation = "horizontal";
            o.linefmt = "C2:";
            o.markerfmt = "D";
        }
        auto sc = ax->stem(x, h, o);
        const QJsonObject t = e[name].toObject();
        const std::string w = name.toStdString();
        expectNear(limits(*ax), nums(t["lims"]), w + " limits");
        expectSegments(sc->stemlines(), t["segs"], w);
        // The x values are followed by the y values rather than paired with them, as the script
        // joins its two lists.
        std::vector<double> base = sc->baseline()->xdata().toVector();
        base.insert(base.end(), sc->baseline()->ydata().begin(), sc->baseline()->ydata().end());
        expectNear(base, nums(t["base"]), w + " base line");
        EXPECT_EQ(toHex(sc->markerline()->color()), t["colors"].toArray()[0].toString()) << w;
        EXPECT_EQ(toHex(sc->baseline()->color()), t["colors"].toArray()[1].toString()) << w;
    }
}

namespace {

// Takes the picture's path from argv and the numbers from standard input, so both engines draw the
// very same data. The size, widths and bin count are written out again in the C++ test and have to
// agree with it.
const char *kDrawingScript = R"PY(
import sys, json, numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
out = sys.argv[1]
c = json.load(sys.stdin)
fig, ax = plt.subplots(figsize=(6.4, 4.8), dpi=100)
ax.bar(c["x"], c["h"], yerr=c["e"], capsize=4, width=0.6, edgecolor="k", linewidth=1, label="mean current")
ax.hist(np.array(c["data"]), bins=20, histtype="step", linewidth=1.5, label="dwell times")
fig.savefig(out)
print(json.dumps(list(ax.get_position().extents)))
)PY";

}  // namespace

// Bars with error bars and a step histogram drawn by both engines: the same share of ink in the
// same mean colour inside the axes.
TEST(BarsOracle, BarsErrorBarsAndStepHistogramLookTheSame)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "matplotlib");
    const std::vector<double> x = {0, 1, 2, 3, 4}, h = {3, 1.5, 4.25, 2, 2.5}, err = {0.5, 0.25, 1.0, 0.3, 0.5};
    std::vector<double> data;
    // A fixed seed gives the same 400 values in every run; the multiplication relies on unsigned
    // numbers wrapping at 2^64.
    std::uint64_t s = 99;
    for (int i = 0; i < 400; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the upper 53 bits, as many as a double holds exactly. Adding 0.5 keeps u
        // above zero, so the logarithm below stays finite.
        const double u = (double(s >> 11) + 0.5) / double(1ULL << 53);
        // For example u = 0.5 gives 1.2 * 0.693, about 0.83.
        data.push_back(-1.2 * std::log(u));  // exponential dwell times
    }
    QJsonArray jx, jh, je, jd;
    for (std::size_t i = 0; i < x.size(); ++i) {
        jx.append(x[i]);
        jh.append(h[i]);
        je.append(err[i]);
    }
    for (double v : data)
        jd.append(v);
    // Setting the variable chooses where both pictures are kept for looking at; otherwise they go
    // to the system's temporary directory.
    const QString dir = [] {
        const QString keep = qEnvironmentVariable("TVN_DRAWING_DIR");
        return keep.isEmpty() ? QDir::tempPath() : keep;
    }();
    const QString refPath = dir + "/bars_step_ref.png";
    const auto r = tvn::testing::runPython(
        kDrawingScript, {refPath}, QJsonDocument(QJsonObject{{"x", jx}, {"h", jh}, {"e", je}, {"data", jd}}).toJson());
    ASSERT_TRUE(r.ok()) << r.err.toStdString();

    Figure fig(QSizeF(6.4, 4.8), 100);
    Axes *ax = fig.addSubplot(1, 1, 1);
    BarOptions bo;
    bo.yerr = ErrorValues::symmetric(err);
    bo.capsize = 4;
    bo.width = {0.6};
    bo.edgecolor = "k";
    bo.linewidth = {1};
    bo.label = "mean current";
    // The bars go in before the histogram, as in the script, since the order decides the automatic
    // colours and what lies on top.
    ax->bar(x, h, bo);
    HistOptions ho;
    ho.bins = Bins::ofCount(20);
    ho.histtype = "step";
    ho.props.insert("linewidth", 1.5);
    ho.label = {"dwell times"};
    ax->hist(data, ho);
    // no legend: its text is drawn by another rasterizer and would dominate the difference
    const QImage ours = fig.renderImage();
    ours.save(dir + "/bars_step.png");
    const QImage ref(refPath);
    // A reference picture that failed to load has size zero and stops the test here. Equal sizes
    // also allow one pixel box to serve both images.
    ASSERT_EQ(ours.size(), ref.size());
    const Bbox p = ax->position();
    const int w = ours.width(), hh = ours.height();
    // The axes position is in fractions with y growing upward, while image rows count downward, so
    // the top row comes from 1 - y1. Rounding inward and moving 3 pixels further keeps the frame
    // line out of the measurement. With y1 = 0.88 and 480 rows, 57.6 rounds up to 58 and the box
    // starts at row 61.
    const QRect box(QPoint(int(std::ceil(p.x0 * w)) + 3, int(std::ceil((1 - p.y1) * hh)) + 3),
                    QPoint(int(std::floor(p.x1 * w)) - 3, int(std::floor((1 - p.y0) * hh)) - 3));
    const Ink a = inkIn(ours, box), b = inkIn(ref, box);
    const QString summary = QStringLiteral("ink %1 vs %2, colour (%3,%4,%5) vs (%6,%7,%8)")
                                .arg(a.share)
                                .arg(b.share)
                                .arg(a.r, 0, 'f', 0)
                                .arg(a.g, 0, 'f', 0)
                                .arg(a.b, 0, 'f', 0)
                                .arg(b.r, 0, 'f', 0)
                                .arg(b.g, 0, 'f', 0)
                                .arg(b.b, 0, 'f', 0);
    // Adds the measured numbers to the message of each check below that fails.
    SCOPED_TRACE(summary.toStdString());
    if (qEnvironmentVariableIsSet("TVN_DRAWING_DIR"))
        std::printf("bars and step histogram: %s\n", qPrintable(summary));
    // The ratio makes the limit relative: a reference share of 0.20 accepts 0.19 to 0.21. Exact
    // pixels are not asked for, because the two engines smooth edges differently.
    EXPECT_NEAR(a.share / b.share, 1.0, 0.05);
    // The mean colour catches what the share cannot, such as bars of the right size in the wrong
    // colour.
    EXPECT_NEAR(a.r, b.r, 6);
    EXPECT_NEAR(a.g, b.g, 6);
    EXPECT_NEAR(a.b, b.b, 6);
}
