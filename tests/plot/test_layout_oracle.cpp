// Axes positions (subplots, subplots_adjust, grid ratios, tight_layout) and the ticks an axes
// chooses for its data (autoscale, margins, scales, categories), and constrained layout with
// colour bars and super texts, against Debian's matplotlib.
#include <cmath>
#include <functional>
#include <tuple>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "oracle.h"
#include "plot/colorbar.h"
#include "plot/figure.h"
#include "plot/image.h"
#include "plot/legend.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

// The script has to print a single JSON object. A failed run is recorded but does not stop the
// caller, because gtest's ASSERT macros cannot be used in a function that returns a value. The
// caller then goes on with whatever parsed, an empty object at worst, and the size checks further
// on fail for each missing entry.
QJsonObject runScript(const char *code)
{
    const auto r = tvn::testing::runPython(code);
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// The reference is [left, bottom, width, height] in figure fractions, the form of matplotlib's
// get_position().bounds, while the Bbox holds two corners, so width and height are derived from
// them. The ASSERT leaves only this helper: a missing entry is reported once, nothing is indexed
// past the end, and the caller goes on to its next axes.
void expectBounds(Axes *ax, const QJsonValue &ref, double tol, const std::string &what)
{
    const QJsonArray b = ref.toArray();
    ASSERT_EQ(b.size(), 4) << what;
    const Bbox p = ax->position();
    EXPECT_NEAR(p.x0, b[0].toDouble(), tol) << what << " left";
    EXPECT_NEAR(p.y0, b[1].toDouble(), tol) << what << " bottom";
    EXPECT_NEAR(p.width(), b[2].toDouble(), tol) << what << " width";
    EXPECT_NEAR(p.height(), b[3].toDouble(), tol) << what << " height";
}

// Each key is looked up by name in the test below, and each list of bounds is matched by index, so
// both sides must create their axes in the same row-by-row order. Bounds are taken right after
// each call, since the same axes are moved again by the next one.
const char *kLayoutScript = R"PY(
import json
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
out = {}
def bounds(axs): return [list(a.get_position().bounds) for a in axs]
fig = plt.figure()
axs = list(fig.subplots(2, 3).flat)
out["subplots"] = bounds(axs)
fig.subplots_adjust(left=0.2, right=0.95, wspace=0.5, hspace=0.1)
out["adjust"] = bounds(axs)
fig = plt.figure(figsize=(8, 5))
gs = fig.add_gridspec(2, 3, width_ratios=[1, 2, 3], height_ratios=[2, 1], wspace=0.3, hspace=0.4, left=0.1)
g = [fig.add_subplot(gs[0, :]), fig.add_subplot(gs[1, 0]), fig.add_subplot(gs[1, 1:])]
out["gridspec"] = bounds(g)
gs.update(left=0.05, top=0.95)
out["gsupdate"] = bounds(g)
fig = plt.figure()
axs = list(fig.subplots(2, 2).flat)
for i, a in enumerate(axs):
    a.plot([0, 1, 2], [i, 10 * i + 5, 3])
    a.set_title("Title %d" % i)
    a.set_xlabel("time (s)")
    a.set_ylabel("current (pA)")
fig.tight_layout()
out["tight"] = bounds(axs)
fig = plt.figure(figsize=(5, 4))
ax = fig.add_subplot(1, 1, 1)
ax.plot([1e5, 1e5 + 3], [123456, 123999])
ax.set_ylabel("long label")
fig.suptitle("A super title")
fig.tight_layout()
out["tight1"] = bounds([ax])
print(json.dumps(out))
)PY";

}  // namespace

TEST(LayoutOracle, SubplotsGridspecsAndTightLayout)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    // The parameters are shared by the tests of this process, whereas the script runs in a process
    // of its own. Font sizes and margins feed the positions compared, so a value left behind by
    // another test would shift them.
    rc().resetToDefaults();
    const QJsonObject ref = runScript(kLayoutScript);
    {
        Figure fig;
        auto axs = fig.subplots(2, 3);
        for (int i = 0; i < 6; ++i)
            expectBounds(axs[i], ref["subplots"].toArray()[i], 1e-12, "subplots " + std::to_string(i));
        // The arguments run left, bottom, right, top, wspace, hspace. The empty bottom and top
        // keep their present values, as the keywords left out of the script's call do. The axes
        // are those already checked above, so the call has to move existing axes and not just
        // later ones.
        fig.subplotsAdjust(0.2, std::nullopt, 0.95, std::nullopt, 0.5, 0.1);
        for (int i = 0; i < 6; ++i)
            expectBounds(axs[i], ref["adjust"].toArray()[i], 1e-12, "adjust " + std::to_string(i));
    }
    {
        Figure fig(QSizeF(8, 5));
        GridLayoutParams p;
        p.wspace = 0.3;
        p.hspace = 0.4;
        p.left = 0.1;
        // Widths are shared 1:2:3 and heights 2:1, so the top row is twice as tall as the bottom
        // one.
        auto gs = fig.addGridspec(2, 3, p, {1, 2, 3}, {2, 1});
        // span takes half-open ranges, row start and stop and then column start and stop: gs[0, :]
        // becomes span(0, 1, 0, 3), and gs[1, 1:] becomes span(1, 2, 1, 3).
        std::vector<Axes *> g = {fig.addSubplot(gs->span(0, 1, 0, 3)), fig.addSubplot(gs->cell(1, 0)),
                                 fig.addSubplot(gs->span(1, 2, 1, 3))};
        for (int i = 0; i < 3; ++i)
            expectBounds(g[i], ref["gridspec"].toArray()[i], 1e-12, "gridspec " + std::to_string(i));
        // Only left and top are set here. The spacings 0.3 and 0.4 given at creation must survive
        // the update, as they do in the library, while left goes from 0.1 to 0.05 and the three
        // axes follow.
        GridLayoutParams u;
        u.left = 0.05;
        u.top = 0.95;
        gs->update(u);
        for (int i = 0; i < 3; ++i)
            expectBounds(g[i], ref["gsupdate"].toArray()[i], 1e-12, "gs.update " + std::to_string(i));
    }
    {
        // Text is measured as the library measures it: a hundredth of a pixel.
        Figure fig;
        auto axs = fig.subplots(2, 2);
        for (int i = 0; i < 4; ++i) {
            axs[i]->plot({0, 1, 2}, {double(i), 10.0 * i + 5, 3});
            axs[i]->setTitle(QStringLiteral("Title %1").arg(i));
            axs[i]->setXlabel("time (s)");
            axs[i]->setYlabel("current (pA)");
        }
        // The margins come from the extents of the titles, labels and tick labels, so this has to
        // follow every call that sets a text or data.
        fig.tightLayout();
        // A figure of the default size is 640 by 480 pixels, so 0.01 / 480 is a hundredth of a
        // pixel on the shorter side, about 2.1e-5 of the figure.
        for (int i = 0; i < 4; ++i)
            expectBounds(axs[i], ref["tight"].toArray()[i], 0.01 / 480.0, "tight " + std::to_string(i));
    }
    {
        Figure fig(QSizeF(5, 4));
        Axes *ax = fig.addSubplot(1, 1, 1);
        ax->plot({1e5, 1e5 + 3}, {123456, 123999});
        ax->setYlabel("long label");
        fig.suptitle("A super title");
        // The super title belongs to the figure and not to the axes, so this case checks that room
        // is kept for it above the axes as well. The shorter side is now 4 inches at 100 dpi,
        // hence the 400 in the tolerance.
        fig.tightLayout();
        expectBounds(ax, ref["tight1"].toArray()[0], 0.01 / 400.0, "tight with suptitle");
    }
}

// The script's list and the figures built here are paired by index alone. A new case must be added
// at the same place on both sides: the size check finds a missing one, but two swapped cases would
// be compared with each other.
TEST(LayoutOracle, AxesTicksForData)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    // rec draws the canvas before it reads anything, so that autoscaling is done and the
    // formatters have seen their ticks. A formatter without get_offset is recorded with an empty
    // offset.
    const char *script = R"PY(
import json
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
def rec(ax):
    ax.figure.canvas.draw()
    return {"xlim": list(ax.get_xlim()), "ylim": list(ax.get_ylim()),
            "xticks": [float(v) for v in ax.get_xticks()], "yticks": [float(v) for v in ax.get_yticks()],
            "xlabels": [t.get_text() for t in ax.get_xticklabels()],
            "ylabels": [t.get_text() for t in ax.get_yticklabels()],
            "xoffset": ax.xaxis.get_major_formatter().get_offset() if hasattr(ax.xaxis.get_major_formatter(), "get_offset") else "",
            "yoffset": ax.yaxis.get_major_formatter().get_offset() if hasattr(ax.yaxis.get_major_formatter(), "get_offset") else ""}
out = []
def new(): return plt.figure().add_subplot(1, 1, 1)
ax = new(); ax.plot([0, 1, 2, 3], [0.1, 2.5, 1.7, 9.8]); out.append(rec(ax))
ax = new(); ax.plot([1e5, 1e5 + 1], [1e-6, 3e-6]); out.append(rec(ax))
ax = new(); ax.plot([1, 10, 100, 1e4], [1, 2, 3, 4]); ax.set_xscale("log"); out.append(rec(ax))
ax = new(); ax.plot([-1e3, 0, 1e3], [1, 5, 2]); ax.set_xscale("symlog"); out.append(rec(ax))
ax = new(); ax.plot(["a", "b", "c"], [3, 1, 2]); out.append(rec(ax))
ax = new(); ax.plot([0, 10], [0, 1]); ax.margins(0); ax.set_xlim(10, 0); out.append(rec(ax))
ax = new(); ax.axvline(3); ax.axhspan(2, 4); out.append(rec(ax))
ax = plt.figure().subplots(2, 3)[0][0]; ax.plot([0, 17], [-3, 250]); out.append(rec(ax))
ax = new(); ax.plot([0, 1], [5, 5]); out.append(rec(ax))
ax = new(); ax.fill_between([0, 1, 2], [1, 3, 2], 0.5); out.append(rec(ax))
print(json.dumps(out))
)PY";
    // runScript does not fit here, because the output is a JSON array and object() would turn it
    // into an empty object. In the test body itself an ASSERT can also end the test when Python
    // fails.
    const auto r = tvn::testing::runPython(script);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray ref = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // The figures own the axes, and the checks come after all cases are built, so the figures have
    // to live to the end of the test. Holding them by pointer keeps each Figure in place when the
    // vector grows.
    std::vector<std::unique_ptr<Figure>> figs;
    std::vector<Axes *> axes;
    // Pushing to both vectors together keeps axes[i] on case i.
    auto add = [&]() {
        figs.push_back(std::make_unique<Figure>());
        axes.push_back(figs.back()->addSubplot(1, 1, 1));
        return axes.back();
    };
    add()->plot({0, 1, 2, 3}, {0.1, 2.5, 1.7, 9.8});
    add()->plot({1e5, 1e5 + 1}, {1e-6, 3e-6});
    {
        Axes *ax = add();
        ax->plot({1, 10, 100, 1e4}, {1, 2, 3, 4});
        // The scale is set after plotting, as in the script, so the view has to be worked out anew
        // for the log axis and not kept from the linear one.
        ax->setXscale("log");
    }
    {
        Axes *ax = add();
        ax->plot({-1e3, 0, 1e3}, {1, 5, 2});
        ax->setXscale("symlog");
    }
    // The strings become positions on the x axis, so this case compares tick labels that are
    // category names and not formatted numbers.
    add()->plotCategories(QStringList{"a", "b", "c"}, {3, 1, 2});
    {
        Axes *ax = add();
        ax->plot({0, 10}, {0, 1});
        ax->setMargins(0.0, 0.0);
        // Limits given high to low invert the axis. They must be read back in that order, 10 then
        // 0, for the comparison with get_xlim to hold.
        ax->setXlim(10.0, 0.0);
    }
    {
        Axes *ax = add();
        // The line gives a data position in x alone and the band in y alone; in the other
        // direction each spans the axes and must not widen the view.
        ax->axvline(3);
        ax->axhspan(2, 4);
    }
    {
        // This case needs the first axes of a 2 by 3 grid, so it does without add() and pushes to
        // both vectors itself to keep the indices in step. The small axes matter: the number of
        // ticks chosen depends on the room along the axis.
        figs.push_back(std::make_unique<Figure>());
        Axes *ax = figs.back()->subplots(2, 3)[0];
        axes.push_back(ax);
        ax->plot({0, 17}, {-3, 250});
    }
    // Constant data has no extent in y, so the limits must be widened around 5 just as the library
    // does it.
    add()->plot({0, 1}, {5, 5});
    // The one-element list stands for the script's scalar 0.5, a lower edge shared by all points.
    add()->fillBetween({0, 1, 2}, {1, 3, 2}, {0.5});
    ASSERT_EQ(ref.size(), int(axes.size()));
    for (std::size_t i = 0; i < axes.size(); ++i) {
        Axes *ax = axes[i];
        const QJsonObject o = ref[int(i)].toObject();
        SCOPED_TRACE("case " + std::to_string(i));
        // The tolerance is relative above 1 and absolute below: a tick at 1e5 may be off by 1e-4,
        // while a value of 0.5 may be off by 1e-9.
        auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); };
        const auto [x0, x1] = ax->xlim();
        const auto [y0, y1] = ax->ylim();
        EXPECT_TRUE(near(x0, o["xlim"][0].toDouble()) && near(x1, o["xlim"][1].toDouble()))
            << x0 << " " << x1 << " vs " << o["xlim"][0].toDouble() << " " << o["xlim"][1].toDouble();
        EXPECT_TRUE(near(y0, o["ylim"][0].toDouble()) && near(y1, o["ylim"][1].toDouble()))
            << y0 << " " << y1 << " vs " << o["ylim"][0].toDouble() << " " << o["ylim"][1].toDouble();
        for (int k = 0; k < 2; ++k) {
            Axis &axis = k == 0 ? ax->xaxis() : ax->yaxis();
            const QString n = k == 0 ? "x" : "y";
            // get_xticks may include ticks just outside the view, so the locations are compared as
            // the locator gives them, without trimming to the limits.
            const std::vector<double> ticks = axis.majorTickLocs();
            const QJsonArray rt = o[n + "ticks"].toArray();
            // A different count ends the test here, since the loop below indexes ticks by the
            // reference's length.
            ASSERT_EQ(int(ticks.size()), rt.size()) << n.toStdString();
            for (int t = 0; t < rt.size(); ++t)
                EXPECT_TRUE(near(ticks[t], rt[t].toDouble()))
                    << n.toStdString() << " " << ticks[t] << " vs " << rt[t].toDouble();
            // The labels are made first and the offset is read afterwards from the same formatter,
            // because an offset depends on the ticks last formatted.
            const QStringList labels = axis.majorFormatter()->formatTicks(ticks);
            QStringList rl;
            for (const auto &v : o[n + "labels"].toArray())
                rl << v.toString();
            // Joining the labels makes a mismatch print both whole lists in one message.
            EXPECT_EQ(labels.join("|").toStdString(), rl.join("|").toStdString()) << n.toStdString();
            EXPECT_EQ(axis.majorFormatter()->offsetText().toStdString(), o[n + "offset"].toString().toStdString());
        }
    }
}

// Both sides create the same artists in the same order, so that colours taken from the property
// cycle and generated labels agree. Nothing is drawn: the getters must give these values straight
// after the calls.
TEST(LayoutOracle, ReadBackRecordsMatchTheLibrary)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    const char *script = R"PY(
import json
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
fig = plt.figure(); ax = fig.add_subplot(1, 1, 1)
a, = ax.plot([0, 1], [0, 1])
b, = ax.plot([0, 1], [1, 0], "rD--", label="b")
b.set_marker(3); b.set_fillstyle("left")
span = ax.axvspan(0.2, 0.4, alpha=0.5)
vl = ax.axvline(0.5)
lg = ax.legend(loc="lower right")
def line(l):
    return [l.get_color(), l.get_linestyle(), l.get_linewidth(), l.get_marker(), l.get_markersize(),
            l.get_markeredgewidth(), l.get_markeredgecolor(), l.get_markerfacecolor(), l.get_drawstyle(),
            l.get_fillstyle(), l.get_label()]
out = {"a": line(a), "b": line(b), "vl": line(vl),
       "span": [span.get_linestyle(), list(span.get_facecolor()), [list(p) for p in span.get_xy()], span.get_label()],
       "loc": lg._loc, "ylabel": [ax.yaxis.label.get_rotation(), ax.yaxis.label.get_ha(), ax.yaxis.label.get_va()],
       "xlabel": [ax.xaxis.label.get_rotation(), ax.xaxis.label.get_ha(), ax.xaxis.label.get_va()],
       "title": [ax.title.get_fontsize(), ax.title.get_ha()], "spine": list(ax.spines["left"].get_position()),
       "aspect": ax.get_aspect(), "labelpad": ax.xaxis.labelpad}
ax.set_aspect("equal"); out["aspect_equal"] = ax.get_aspect()
print(json.dumps(out))
)PY";
    const QJsonObject ref = runScript(script);
    Figure fig;
    Axes *ax = fig.addSubplot(1, 1, 1);
    auto a = ax->plot({0, 1}, {0, 1});
    auto b = ax->plot({0, 1}, {1, 0}, "rD--");
    b->setLabel("b");
    b->setMarker(3);
    b->setFillstyle("left");
    auto span = ax->axvspan(0.2, 0.4);
    // The script passes alpha to axvspan, while here it is set afterwards. Both ways must end in
    // the same face colour, whose alpha is compared below.
    span->setAlpha(0.5);
    auto vl = ax->axvline(0.5);
    Legend *lg = ax->legend();
    lg->setLoc("lower right");
    // The entries must stay in the order of the script's line(). Variants are turned into JSON
    // values so that their type counts too: the marker of b has to come back as the number 3, that
    // of a as a string.
    auto line = [](const Line2D &l) {
        return QJsonArray{QJsonValue::fromVariant(l.color()),
                          l.linestyle(),
                          l.linewidth(),
                          QJsonValue::fromVariant(l.marker()),
                          l.markersize(),
                          l.markeredgewidth(),
                          QJsonValue::fromVariant(l.markeredgecolor()),
                          QJsonValue::fromVariant(l.markerfacecolor()),
                          l.drawstyle(),
                          l.fillstyle(),
                          l.label()};
    };
    // Arrays are compared exactly, numbers included, so widths and sizes must be equal and not
    // merely close.
    EXPECT_EQ(line(*a), ref["a"].toArray());
    EXPECT_EQ(line(*b), ref["b"].toArray());
    EXPECT_EQ(line(*vl), ref["vl"].toArray());
    const QJsonArray rs = ref["span"].toArray();
    EXPECT_EQ(span->linestyle(), rs[0].toString());
    const Rgba fc = span->facecolor();
    const QJsonArray rfc = rs[1].toArray();
    EXPECT_NEAR(fc.r, rfc[0].toDouble(), 1e-9);
    EXPECT_NEAR(fc.a, rfc[3].toDouble(), 1e-9);
    // The corners are compared in order, so the outline has to start at the same point and run the
    // same way round. x is in data units, y in fractions of the axes.
    const auto xy = span->xy();
    ASSERT_EQ(int(xy.size()), rs[2].toArray().size());
    for (std::size_t i = 0; i < xy.size(); ++i) {
        EXPECT_DOUBLE_EQ(xy[i].x(), rs[2][int(i)][0].toDouble());
        EXPECT_DOUBLE_EQ(xy[i].y(), rs[2][int(i)][1].toDouble());
    }
    EXPECT_EQ(span->label(), rs[3].toString());
    // The library keeps a location name as its numeric code, 4 for "lower right", so the name set
    // above must read back as that number.
    EXPECT_EQ(lg->loc().toInt(), ref["loc"].toInt());
    const Text &yl = ax->yaxis().label();
    // The outer parentheses are needed: the preprocessor would otherwise split the braced list at
    // its commas into separate macro arguments.
    EXPECT_EQ((QJsonArray{yl.rotation(), yl.ha(), yl.va()}), ref["ylabel"].toArray());
    const Text &xl = ax->xaxis().label();
    EXPECT_EQ((QJsonArray{xl.rotation(), xl.ha(), xl.va()}), ref["xlabel"].toArray());
    EXPECT_EQ(ax->title().font().sizeInPoints(), ref["title"][0].toDouble());
    EXPECT_EQ(ax->title().ha(), ref["title"][1].toString());
    // A spine position is a pair of a kind and an amount, a string and a number, so it is compared
    // as one JSON value.
    EXPECT_EQ(QJsonValue::fromVariant(ax->spine("left").position()), ref["spine"]);
    EXPECT_EQ(ax->aspect().toString(), ref["aspect"].toString());
    EXPECT_EQ(ax->xaxis().labelpad(), ref["labelpad"].toDouble());
    // Until here the aspect reads back as a string; once set to "equal" it is read as a number on
    // both sides.
    ax->setAspect("equal");
    EXPECT_EQ(ax->aspect().toDouble(), ref["aspect_equal"].toDouble());
}

namespace {

// Figures laid out by constrained layout in both engines: grids with titles, labels and tick
// labels, super title and labels, width ratios, spanning axes, colour bars on every side.
const char *kConstrainedScript = R"PY(
import json
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
img = np.arange(120.0).reshape(10, 12)
def decorate(ax, i):
    ax.plot([0, 1, 2], [i, 10 * i + 5, 3])
    ax.set_title("Panel %d" % i)
    ax.set_xlabel("time (s)")
    ax.set_ylabel("current (pA)")
out = {}
def done(name, fig):
    fig.canvas.draw()
    out[name] = [list(a.get_position().bounds) for a in fig.axes]
    plt.close(fig)
fig = plt.figure(layout="constrained")
for i, a in enumerate(fig.subplots(2, 2).flat):
    decorate(a, i)
done("grid", fig)
fig = plt.figure(figsize=(8, 5), layout="constrained")
gs = fig.add_gridspec(2, 3, width_ratios=[1, 2, 1])
for i, a in enumerate([fig.add_subplot(gs[r, c]) for r in range(2) for c in range(3)]):
    a.plot([0, 1000], [0, 1e4 * i])
fig.suptitle("Event summary")
fig.supxlabel("dwell time (ms)")
fig.supylabel("blockade")
done("super texts", fig)
fig = plt.figure(figsize=(7, 3), layout="constrained")
for i, a in enumerate(fig.subplots(1, 2)):
    im = a.imshow(img * (i + 1), aspect="auto")
    a.set_title("map %d" % i)
    fig.colorbar(im, ax=a, label="counts")
done("bars", fig)
fig = plt.figure(figsize=(6, 5), layout="constrained")
axs = fig.subplots(2, 2)
for i, a in enumerate(axs.flat):
    decorate(a, i)
im = axs[0, 0].imshow(img, aspect="auto")
fig.colorbar(im, ax=axs[0, 0], location="bottom")
im = axs[1, 1].imshow(img, aspect="auto")
fig.colorbar(im, ax=axs[1, 1], location="left", extend="both")
im = axs[0, 1].imshow(img, aspect="auto")
fig.colorbar(im, ax=axs[0, 1], location="top", shrink=0.6)
done("bars on each side", fig)
fig = plt.figure(figsize=(6, 4.5), layout="constrained")
gs = fig.add_gridspec(2, 2)
a = fig.add_subplot(gs[0, :])
decorate(a, 0)
b = fig.add_subplot(gs[1, 0])
b.plot([0, 1], [0, 123456])
b.set_ylabel("a long label")
c = fig.add_subplot(gs[1, 1])
decorate(c, 2)
done("span", fig)
print(json.dumps(out))
)PY";

// Twin of the script's decorate, to be changed together with it. The index changes the data as
// well as the title, for example i = 2 plots 2, 25, 3, so the panels differ in their tick labels
// and so in the room they need.
void decorate(Axes *ax, int i)
{
    ax->plot({0, 1, 2}, {double(i), 10.0 * i + 5, 3});
    ax->setTitle(QStringLiteral("Panel %1").arg(i));
    ax->setXlabel(QStringLiteral("time (s)"));
    ax->setYlabel(QStringLiteral("current (pA)"));
}

// Gives the script's img * scale: the values 0 to 119 row by row as 10 rows of 12. A scale of 2
// takes the largest to 238, which changes the tick labels of the colour bar too.
std::shared_ptr<ScalarMappable> image(Axes *ax, double scale)
{
    std::vector<double> z(120);
    for (std::size_t i = 0; i < z.size(); ++i)
        z[i] = double(i) * scale;
    // With the aspect on auto the image fills the box the layout gives it; an equal aspect would
    // shrink the axes and the bounds would no longer show the layout alone.
    ImshowOptions o;
    o.aspect = QStringLiteral("auto");
    return ax->imshow(z, 10, 12, o);
}

}  // namespace

TEST(LayoutOracle, ConstrainedLayoutPlacesAxesAndBarsAsTheLibrary)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    const QJsonObject ref = runScript(kConstrainedScript);
    using Build = std::function<void(Figure &)>;
    // The name is the key of the script's result, the size repeats its figsize in inches (6.4 by
    // 4.8 is the default it leaves out), and the function adds the content to an empty figure.
    const std::vector<std::tuple<const char *, QSizeF, Build>> cases = {
        {"grid", QSizeF(6.4, 4.8),
         [](Figure &f) {
             const auto axs = f.subplots(2, 2);
             for (std::size_t i = 0; i < axs.size(); ++i)
                 decorate(axs[i], int(i));
         }},
        {"super texts", QSizeF(8, 5),
         [](Figure &f) {
             const auto gs = f.addGridspec(2, 3, {}, {1, 2, 1});
             // Cells are filled row by row as in the script's double loop: i = 4 goes to row 1,
             // column 1.
             for (int i = 0; i < 6; ++i)
                 f.addSubplot(gs->cell(i / 3, i % 3))->plot({0, 1000}, {0, 1e4 * i});
             f.suptitle(QStringLiteral("Event summary"));
             f.supxlabel(QStringLiteral("dwell time (ms)"));
             f.supylabel(QStringLiteral("blockade"));
         }},
        {"bars", QSizeF(7, 3),
         [](Figure &f) {
             const auto axs = f.subplots(1, 2);
             // Both panels exist before the first colour bar is made, so the figure's axes run
             // panel, panel, bar, bar, which is the order the bounds are compared in.
             for (std::size_t i = 0; i < axs.size(); ++i) {
                 const auto im = image(axs[i], double(i + 1));
                 axs[i]->setTitle(QStringLiteral("map %1").arg(i));
                 ColorbarOptions o;
                 o.label = QStringLiteral("counts");
                 f.colorbar(im, axs[i], o);
             }
         }},
        {"bars on each side", QSizeF(6, 5),
         [](Figure &f) {
             const auto axs = f.subplots(2, 2);
             for (std::size_t i = 0; i < axs.size(); ++i)
                 decorate(axs[i], int(i));
             ColorbarOptions bottom, left, top;
             bottom.location = QStringLiteral("bottom");
             left.location = QStringLiteral("left");
             left.extend = QStringLiteral("both");
             top.location = QStringLiteral("top");
             top.shrink = 0.6;
             // Index 3 is the script's axs[1, 1] and index 1 its axs[0, 1]. The bars are added in
             // the script's order, bottom, left, top, and so become axes 4, 5 and 6 of the figure.
             f.colorbar(image(axs[0], 1), axs[0], bottom);
             f.colorbar(image(axs[3], 1), axs[3], left);
             f.colorbar(image(axs[1], 1), axs[1], top);
         }},
        {"span", QSizeF(6, 4.5),
         [](Figure &f) {
             const auto gs = f.addGridspec(2, 2);
             // The span covers the whole top row. Its single panel has to line up with the two
             // below, whose labels differ in width.
             decorate(f.addSubplot(gs->span(0, 1, 0, 2)), 0);
             Axes *b = f.addSubplot(gs->cell(1, 0));
             b->plot({0, 1}, {0, 123456});
             b->setYlabel(QStringLiteral("a long label"));
             decorate(f.addSubplot(gs->cell(1, 1)), 2);
         }},
    };
    for (const auto &[name, size, build] : cases) {
        const QJsonArray want = ref[name].toArray();
        Figure fig(size, 100.0);
        // Switched on before anything is added, as the script does with layout="constrained",
        // because the library places colour bars differently under constrained layout.
        fig.setConstrainedLayout(true);
        build(fig);
        // The image itself is not used. Drawing runs the layout, as canvas.draw() does in the
        // script, and the positions are read only after it.
        fig.renderImage();
        const std::vector<Axes *> axes = fig.axes();
        // Colour bars count as axes here. A wrong number ends the whole test, so the cases after
        // it are not run.
        ASSERT_EQ(qsizetype(axes.size()), want.size()) << name;
        // text extents equal the library's: a hundredth of a pixel
        const double tol = 0.01 / (100.0 * std::min(size.width(), size.height()));
        for (std::size_t i = 0; i < axes.size(); ++i)
            expectBounds(axes[i], want[qsizetype(i)], tol, std::string(name) + " axes " + std::to_string(i));
    }
}
