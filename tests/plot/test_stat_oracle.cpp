// The statistical figures against Debian's seaborn 0.12 on the same table: for each case the
// figure size, the axes and their places, element counts, limits, labels, titles, the first
// colours drawn and the legend's place and texts must equal what seaborn leaves; and the kernel
// densities and bandwidths must equal scipy's.
#include <cmath>
#include <functional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "oracle.h"
#include "plot/axis.h"
#include "plot/collections.h"
#include "plot/contour.h"
#include "plot/legend.h"
#include "plot/lines.h"
#include "plot/mesh.h"
#include "plot/patches.h"
#include "plot/statgridutil.h"
#include "plot/statplot.h"

using namespace tvn::plot;
using namespace tvn::plot::stat;

namespace {

// A table of 240 rows: two measured columns, a text group, a numeric group and an integer code.
struct Fixture {
    // The same data is held twice, as the table our functions read and as the JSON sent to Python.
    // A column changed in one must change in the other, or the two sides plot different data.
    StatTable table;
    QJsonArray json;
};

// Built on first use and then shared by the tests as a constant, so that each comparison works on
// the same rows.
const Fixture &fixture()
{
    static const Fixture f = [] {
        Fixture fx;
        // A fixed seed and a 64-bit linear congruential step that relies on unsigned wrap-around,
        // so the table does not depend on a library's random generator.
        uint64_t s = 11;
        auto uniform = [&] {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            // Uses the upper 53 bits, as many as a double holds exactly. The added half keeps the
            // result above zero, which the logarithm in the next helper needs.
            return (double(s >> 11) + 0.5) / double(1ULL << 53);
        };
        // The Box-Muller transform: two uniform numbers give one normal number, and the sine twin
        // is not used.
        auto normal = [&] { return std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform()); };
        const int n = 240;
        std::vector<double> time, current, grp;
        QStringList cat, many;
        const QStringList names = {"open", "blocked", "partial"};
        for (int i = 0; i < n; ++i) {
            // As 7 leaves remainder 1 on division by 3, this equals i % 3. The categories
            // therefore appear in the order of names and hold 80 rows each.
            const int c = (i * 7) % 3;
            cat << names[c];
            // An exponential times 1, 2 or 3 by category: strictly positive, which the cases with
            // log axes need, and skewed to the right.
            time.push_back(std::exp(0.5 * normal()) * (1 + c));
            // The centres fall with the category, 100, 80 and 60 with a spread of 8, so the hue
            // groups are distinct but overlap.
            current.push_back(100 - 20 * c + 8 * normal());
            // Alternates 1 and 2. Together with the cycle of three categories it repeats after 6
            // rows, so each pair of category and group holds 240 / 6 = 40 rows.
            grp.push_back(double(1 + i % 2));
            many << QStringLiteral("k%1").arg(i % 12);  // more levels than the colour cycle has
        }
        // The order of these calls is the column order. It matters where a plot picks its own
        // columns, as the pair plot without named variables does, and the JSON below has to repeat
        // it.
        fx.table.addNumbers("Time", time);
        fx.table.addNumbers("Current", current);
        fx.table.addTexts("cat", cat);
        fx.table.addNumbers("grp", grp, true);
        fx.table.addTexts("k", many);
        auto arr = [](const std::vector<double> &v) {
            QJsonArray a;
            for (double d : v)
                a.append(d);
            return a;
        };
        // columns in table order (a JSON object would sort them)
        QJsonArray g;
        // Sent as integers so that pandas makes an integer column, whose levels read "1" and "2"
        // as ours do, rather than "1.0" and "2.0".
        for (double d : grp)
            g.append(int(d));
        // Each column travels as a pair of name and values, which the script turns back into an
        // ordered dict for the data frame.
        fx.json = QJsonArray{QJsonArray{"Time", arr(time)}, QJsonArray{"Current", arr(current)},
                             QJsonArray{"cat", QJsonArray::fromStringList(cat)}, QJsonArray{"grp", g},
                             QJsonArray{"k", QJsonArray::fromStringList(many)}};
        return fx;
    }();
    return f;
}

// One figure described twice, as a seaborn call and as ours. The settings of the two must agree,
// and a change to one needs the same change in the other.
struct Case {
    // Also the key under which the script files its result, so two cases must not share a name:
    // the later one would replace the earlier in the output.
    const char *name;
    const char *python;  // a call that leaves `fig` and `leg` (the outside legend or None)
    std::function<StatGrid(const StatTable &)> ours;
    double limitTolerance = 1e-6;  // of the span; a random bootstrap band moves the value limits
    bool ticks = false;            // compare which ticks, tick labels and spines are shown
};

// An axes-level plot on a figure of its own.
StatGrid onAxes(const std::function<void(Axes &)> &draw)
{
    // Wraps a single axes as a one-cell grid so that the comparison loop handles it like the
    // others. The outside legend is left unset, matching the leg = None of these cases.
    StatGrid g;
    g.figure = figure();
    g.nrows = g.ncols = 1;
    g.axes = {g.figure->addSubplot(1, 1, 1)};
    draw(*g.axes[0]);
    return g;
}

// Reads the data and the cases from standard input, runs each call and prints one JSON object
// keyed by case name. Contour calls are wrapped so that their sets are recorded; the list grows
// over the whole run and is filtered by axes. The _orig default binds each original function at
// its own loop pass, as a plain closure would see only the last one. The figure is drawn before
// measuring, because layout and ticks settle only then. Legend extents are divided by the figure
// size, so they compare as fractions.
const char *kScript = R"PY(
import json, sys, warnings
import numpy as np, pandas as pd
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import matplotlib.collections, matplotlib.axes
# the contour sets drawn, by axes (the axes keep only their collections)
made = []
for name in ("contour", "contourf"):
    def wrap(self, *a, _orig=getattr(matplotlib.axes.Axes, name), **k):
        cs = _orig(self, *a, **k)
        made.append(cs)
        return cs
    setattr(matplotlib.axes.Axes, name, wrap)
import seaborn as sns
warnings.simplefilter("ignore")
inp = json.loads(sys.stdin.read())
df = pd.DataFrame(dict((name, values) for name, values in inp["data"]))
def hexa(c):
    return matplotlib.colors.to_hex(c, keep_alpha=True)
out = {}
for case in inp["cases"]:
    env = {"sns": sns, "df": df, "plt": plt}
    exec(case["python"], env)
    fig, leg = env["fig"], env["leg"]
    fig.canvas.draw()
    W, H = fig.bbox.width, fig.bbox.height
    axes = []
    for ax in fig.axes:
        pos = ax.get_position()
        patches = [p for p in ax.patches]
        axes.append({
            "pos": [pos.x0, pos.y0, pos.x1, pos.y1],
            "xlim": list(ax.get_xlim()), "ylim": list(ax.get_ylim()),
            "patches": len(patches), "lines": len(ax.lines), "collections": len(ax.collections),
            "patch0": hexa(patches[0].get_facecolor()) if patches else "",
            "edge0": hexa(patches[0].get_edgecolor()) if patches else "",
            "lw0": float(patches[0].get_linewidth()) if patches else 0.0,
            "line0": hexa(ax.lines[0].get_color()) if ax.lines else "",
            "coll0": hexa(ax.collections[0].get_facecolor()[0]) if ax.collections and len(ax.collections[0].get_facecolor()) else "",
            "title": ax.get_title(), "xlabel": ax.get_xlabel(), "ylabel": ax.get_ylabel(),
            "xscale": ax.get_xscale(),
            "ticks": [[bool(t.tick1line.get_visible()), bool(t.label1.get_visible())]
                      for t in (ax.xaxis.get_major_ticks()[0], ax.yaxis.get_major_ticks()[0])],
            "spines": [bool(ax.spines[k].get_visible()) for k in ("left", "bottom", "right", "top")],
            "axlegend": [t.get_text() for t in ax.get_legend().get_texts()] if ax.get_legend() else None,
            "axlegendtitle": ax.get_legend().get_title().get_text() if ax.get_legend() else "",
            "meshes": [{"clim": list(map(float, m.get_clim())), "lo": hexa(m.cmap(0.0)), "hi": hexa(m.cmap(1.0)),
                        "cells": int(np.ma.count(m.get_array())),
                        "sum": float(np.ma.asarray(m.get_array()).filled(0).sum())}
                       for m in ax.collections if isinstance(m, matplotlib.collections.QuadMesh)],
            "contours": [{"levels": list(map(float, c.levels)), "filled": bool(c.filled),
                          "color0": hexa(c.tcolors[0][0]) if len(c.tcolors) else ""}
                         for c in made if c.axes is ax],
        })
    o = {"size": list(map(float, fig.get_size_inches())), "axes": axes}
    if leg is not None:
        e = leg.get_window_extent()
        o["legend"] = {"x0": e.x0 / W, "x1": e.x1 / W, "y0": e.y0 / H, "y1": e.y1 / H,
                       "texts": [t.get_text() for t in leg.get_texts()], "title": leg.get_title().get_text()}
    out[case["name"]] = o
    plt.close(fig)
print(json.dumps(out))
)PY";

// An unset colour gives an empty string, the same as the script writes when there is nothing to
// read a colour from.
QString hexa(const QVariant &c)
{
    return c.isValid() ? toHex(toRgba(c), true) : QString();
}

QString hexa(const Rgba &c)
{
    // The alpha channel is kept, since the script writes its colours with keep_alpha=True and a
    // text without it could not match.
    return toHex(c, true);
}

// The table is read twice in the same test: first to send the Python calls, then to draw our
// figures and look each result up by name. A new case therefore needs nothing beyond its entry
// here.
const std::vector<Case> &cases()
{
    static const std::vector<Case> c = {
        {"hist default",
         "g = sns.displot(df, x='Time', bins=100, color='#1f77b4ff', palette='tab10'); fig, leg = g.figure, None",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Time";
             o.bins = 100;
             // A bin count goes together with an emptied rule. Where the rule is left alone, as in
             // the next case, the automatic choice applies.
             o.binsRule.clear();
             o.color = "#1f77b4ff";
             // There is no hue for the palette to map, so the bars have to come out in the single
             // colour, as seaborn draws them.
             o.palette = "tab10";
             return displot(t, o);
         }},
        {"hist auto bins by hue",
         "g = sns.displot(df, x='Current', hue='cat', palette='Set2'); fig, leg = g.figure, g.legend",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Current";
             o.hue = "cat";
             o.palette = "Set2";
             return displot(t, o);
         }},
        {"hist density with kde, two columns",
         "g = sns.displot(df, x='Current', col='grp', stat='density', kde=True); fig, leg = g.figure, None",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Current";
             o.col = "grp";
             // Each column of the figure holds one grp level, 120 of the 240 rows, so the counts
             // by which the densities are scaled differ from those of an undivided histogram.
             o.stat = "density";
             o.kde = true;
             return displot(t, o);
         }},
        {"hist along y, log scale", "g = sns.displot(df, y='Time', log_scale=True, bins=30); fig, leg = g.figure, None",
         [](const StatTable &t) {
             DisplotOptions o;
             // Only y is given, so the bars lie along it. The loop compares the scale name of x
             // alone; the log scale of y is judged through its limits.
             o.y = "Time";
             o.logScale = true;
             o.bins = 30;
             o.binsRule.clear();
             return displot(t, o);
         }},
        {"kde by hue in rows",
         "g = sns.displot(df, x='Current', hue='cat', row='grp', kind='kde', palette='Dark2'); fig, leg = g.figure, "
         "g.legend",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Current";
             o.hue = "cat";
             // Three hue levels in each of two rows: the curves are split by both groupings while
             // the colours must stay tied to the category.
             o.row = "grp";
             o.kind = "kde";
             o.palette = "Dark2";
             return displot(t, o);
         }},
        {"kde filled, cumulative",
         "g = sns.displot(df, x='Time', kind='kde', fill=True, cumulative=True); fig, leg = g.figure, None",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Time";
             o.kind = "kde";
             o.fill = true;
             // The cumulative switch belongs to the kernel options, unlike seaborn's call, where
             // it is an argument of displot itself.
             o.kdeOptions.cumulative = true;
             return displot(t, o);
         }},
        {"ecdf by hue in a grid with rug",
         "g = sns.displot(df, x='Time', hue='cat', row='grp', col='cat', kind='ecdf', rug=True, palette='tab10'); "
         "fig, leg = g.figure, g.legend",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Time";
             o.hue = "cat";
             o.row = "grp";
             // The category serves both as hue and as column, so each of the 2 by 3 panels holds
             // data of a single hue level, which must still keep the colour it has in the whole
             // figure.
             o.col = "cat";
             o.kind = "ecdf";
             o.rug = true;
             o.palette = "tab10";
             return displot(t, o);
         }},
        {"twelve hue levels take the husl palette",
         "g = sns.displot(df, x='Current', hue='k', kind='kde'); fig, leg = g.figure, g.legend",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Current";
             // Twelve levels exceed the ten colours of the cycle and no palette is named, so the
             // colours must come from evenly spaced husl hues.
             o.hue = "k";
             o.kind = "kde";
             return displot(t, o);
         }},
        {"two variables in one histogram",
         "g = sns.displot(df, x='Time', y='Current', bins=30); fig, leg = g.figure, None",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Time";
             o.y = "Current";
             // One count is used for both directions, which makes a mesh of 30 by 30 cells; those
             // without rows are left undrawn and are counted out below.
             o.bins = 30;
             o.binsRule.clear();
             return displot(t, o);
         }},
        {"two variables by hue in columns, density, log axes",
         "g = sns.displot(df, x='Time', y='Current', hue='cat', col='grp', stat='density', log_scale=True, "
         "palette='Set2', color='#ff7f0eff'); fig, leg = g.figure, g.legend",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Time";
             o.y = "Current";
             o.hue = "cat";
             o.col = "grp";
             o.stat = "density";
             o.logScale = true;
             o.palette = "Set2";
             // A colour beside a hue and a palette: the maps' end colours are compared, so they
             // show which of the settings won.
             o.color = "#ff7f0eff";
             return displot(t, o);
         }},
        {"two variables with one colour, percent",
         "g = sns.displot(df, x='Current', y='Time', stat='percent', bins=12, color='#2ca02c'); "
         "fig, leg = g.figure, None",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Current";
             o.y = "Time";
             // Percentages make the cell values add up to 100, which the compared sum of the mesh
             // picks up.
             o.stat = "percent";
             o.bins = 12;
             o.binsRule.clear();
             o.color = "#2ca02c";
             return displot(t, o);
         }},
        {"two variables in one density",
         "g = sns.displot(df, x='Time', y='Current', kind='kde'); fig, leg = g.figure, None",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Time";
             o.y = "Current";
             o.kind = "kde";
             return displot(t, o);
         }},
        {"two variables in one cumulative density",
         "g = sns.displot(df, x='Time', y='Current', kind='kde', cumulative=True, gridsize=60); fig, leg = g.figure, "
         "None",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Time";
             o.y = "Current";
             o.kind = "kde";
             o.kdeOptions.cumulative = true;
             // A small grid keeps the cumulative form affordable: 60 by 60 points over 240 rows
             // are 864000 kernel integrals.
             o.kdeOptions.gridsize = 60;
             return displot(t, o);
         }},
        {"two filled cumulative densities by hue",
         "g = sns.displot(df, x='Current', y='Time', hue='cat', kind='kde', cumulative=True, fill=True, gridsize=50, "
         "palette='Set1'); fig, leg = g.figure, g.legend",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Current";
             o.y = "Time";
             o.hue = "cat";
             o.kind = "kde";
             o.fill = true;
             o.palette = "Set1";
             o.kdeOptions.cumulative = true;
             // With three hue levels of 80 rows each, the grid of 50 by 50 points is evaluated
             // once per level.
             o.kdeOptions.gridsize = 50;
             return displot(t, o);
         }},
        {"two filled densities by hue in rows",
         "g = sns.displot(df, x='Current', y='Time', hue='cat', row='grp', kind='kde', fill=True, palette='Set1'); "
         "fig, leg = g.figure, g.legend",
         [](const StatTable &t) {
             DisplotOptions o;
             o.x = "Current";
             o.y = "Time";
             o.hue = "cat";
             o.row = "grp";
             o.kind = "kde";
             // Filled contours draw bands between the levels instead of lines at them; the
             // comparison reads this from the filled flag and the collection count.
             o.fill = true;
             o.palette = "Set1";
             return displot(t, o);
         }},
        {"pair of densities by hue",
         "g = sns.pairplot(df, vars=['Time', 'Current'], hue='cat', kind='kde', palette='tab10'); "
         "fig, leg = g.figure, g.legend",
         [](const StatTable &t) {
             PairplotOptions o;
             o.vars = {"Time", "Current"};
             o.hue = "cat";
             o.kind = "kde";
             o.palette = "tab10";
             return pairplot(t, o);
         }},
        {"pair of histograms", "g = sns.pairplot(df, vars=['Time', 'Current'], kind='hist'); fig, leg = g.figure, None",
         [](const StatTable &t) {
             PairplotOptions o;
             o.vars = {"Time", "Current"};
             o.kind = "hist";
             return pairplot(t, o);
         }},
        {"pair of histograms by hue, corner",
         "g = sns.pairplot(df, vars=['Time', 'Current', 'grp'], hue='cat', kind='hist', corner=True, "
         "palette='Dark2'); fig, leg = g.figure, g.legend",
         [](const StatTable &t) {
             PairplotOptions o;
             // The integer column grp joins the two measured ones, so one variable has only two
             // distinct values to bin.
             o.vars = {"Time", "Current", "grp"};
             o.hue = "cat";
             o.kind = "hist";
             // Only the lower triangle with its diagonal is drawn, 6 of the 9 cells, so the count
             // of axes differs from a full grid.
             o.corner = true;
             o.palette = "Dark2";
             return pairplot(t, o);
         }},
        {"pair of every numeric column", "g = sns.pairplot(df, palette='tab10'); fig, leg = g.figure, None",
         [](const StatTable &t) {
             // No variables are named, so the numeric columns are taken in table order: Time,
             // Current and grp make a 3 by 3 grid, and the text columns stay out.
             PairplotOptions o;
             o.palette = "tab10";
             return pairplot(t, o);
         }},
        {"pair by hue, two variables",
         "g = sns.pairplot(df, vars=['Time', 'Current'], hue='cat', palette='Set1'); fig, leg = g.figure, g.legend",
         [](const StatTable &t) {
             PairplotOptions o;
             o.vars = {"Time", "Current"};
             o.hue = "cat";
             o.palette = "Set1";
             return pairplot(t, o);
         }},
        {"pair corner with densities",
         "g = sns.pairplot(df, vars=['Time', 'Current', 'grp'], corner=True, diag_kind='kde', height=2, aspect=1.5); "
         "fig, leg = g.figure, None",
         [](const StatTable &t) {
             PairplotOptions o;
             o.vars = {"Time", "Current", "grp"};
             o.corner = true;
             o.diagKind = "kde";
             // The height is per cell and the aspect widens it: cells of 3 by 2 inches make a 3 by
             // 3 grid of 9 by 6 inches.
             o.height = 2;
             o.aspect = 1.5;
             return pairplot(t, o);
         }},
        {"pair of unlike rows and columns",
         "g = sns.pairplot(df, x_vars=['Time'], y_vars=['Current', 'Time'], hue='grp', palette='Dark2'); "
         "fig, leg = g.figure, g.legend",
         [](const StatTable &t) {
             PairplotOptions o;
             // One column over two rows. Time stands on both sides, so one cell pairs it with
             // itself although the grid is not square.
             o.xVars = {"Time"};
             o.yVars = {"Current", "Time"};
             o.hue = "grp";
             o.palette = "Dark2";
             return pairplot(t, o);
         }},
        {"pair of regressions", "g = sns.pairplot(df, vars=['Time', 'Current'], kind='reg'); fig, leg = g.figure, None",
         [](const StatTable &t) {
             PairplotOptions o;
             o.vars = {"Time", "Current"};
             // The bands come from random resamples that differ between the two programs, and they
             // reach into the automatic limits; hence the tolerance of 5 percent of the span in
             // this case and the other regression cases.
             o.kind = "reg";
             return pairplot(t, o);
         },
         0.05},
        {"joint scatter with histograms",
         "g = sns.jointplot(df, x='Time', y='Current', height=2.5); fig, leg = g.figure, None",
         [](const StatTable &t) {
             JointplotOptions o;
             o.x = "Time";
             o.y = "Current";
             o.height = 2.5;
             return jointplot(t, o);
         }},
        {"joint scatter by hue with densities",
         "g = sns.jointplot(df, x='Current', y='Time', hue='cat', palette='Set1'); fig, leg = g.figure, None",
         [](const StatTable &t) {
             JointplotOptions o;
             o.x = "Current";
             o.y = "Time";
             // With a hue the margins hold one density per level instead of a histogram, and the
             // legend sits in the joint axes, so leg is None here.
             o.hue = "cat";
             o.palette = "Set1";
             return jointplot(t, o);
         }},
        {"joint densities",
         "g = sns.jointplot(df, x='Time', y='Current', kind='kde', height=4); fig, leg = g.figure, None",
         [](const StatTable &t) {
             JointplotOptions o;
             o.x = "Time";
             o.y = "Current";
             o.kind = "kde";
             o.height = 4;
             return jointplot(t, o);
         }},
        {"joint densities by hue",
         "g = sns.jointplot(df, x='Time', y='Current', kind='kde', hue='grp', palette='Dark2'); "
         "fig, leg = g.figure, None",
         [](const StatTable &t) {
             JointplotOptions o;
             o.x = "Time";
             o.y = "Current";
             o.kind = "kde";
             o.hue = "grp";
             o.palette = "Dark2";
             return jointplot(t, o);
         }},
        {"joint histograms by hue",
         "g = sns.jointplot(df, x='Time', y='Current', kind='hist', hue='cat', palette='tab10'); "
         "fig, leg = g.figure, None",
         [](const StatTable &t) {
             JointplotOptions o;
             o.x = "Time";
             o.y = "Current";
             o.kind = "hist";
             o.hue = "cat";
             o.palette = "tab10";
             return jointplot(t, o);
         }},
        {"joint histograms", "g = sns.jointplot(df, x='Current', y='grp', kind='hist'); fig, leg = g.figure, None",
         [](const StatTable &t) {
             JointplotOptions o;
             o.x = "Current";
             // Two distinct values only, 1 and 2, so the automatic bins along y work on a column
             // with very little variety.
             o.y = "grp";
             o.kind = "hist";
             return jointplot(t, o);
         }},
        {"joint grid of another ratio and space, with limits and marginal ticks",
         "g = sns.jointplot(df, x='Time', y='Current', height=4, ratio=3, space=0.5, marginal_ticks=True, "
         "xlim=(0, 8), ylim=(40, 130)); fig, leg = g.figure, None",
         [](const StatTable &t) {
             JointplotOptions o;
             o.x = "Time";
             o.y = "Current";
             o.height = 4;
             o.ratio = 3;
             o.space = 0.5;
             // Together with the ratio, the space and the fixed limits this moves away from each
             // default of the joint grid. The case also asks for the comparison of ticks and
             // spines, where the marginal ticks show.
             o.marginalTicks = true;
             o.xlim = std::make_pair(0.0, 8.0);
             o.ylim = std::make_pair(40.0, 130.0);
             return jointplot(t, o);
         },
         1e-6, true},
        {"joint histograms of a bin count",
         "g = sns.jointplot(df, x='Time', y='Current', kind='hist', bins=15); "
         "fig, leg = g.figure, None",
         [](const StatTable &t) {
             JointplotOptions o;
             o.x = "Time";
             o.y = "Current";
             o.kind = "hist";
             // With no separate choice for y, the one count has to serve both directions and the
             // two marginal histograms.
             o.bins = Bins::ofCount(15);
             return jointplot(t, o);
         },
         1e-6, true},
        {"joint histograms of a bin pair, by hue",
         "g = sns.jointplot(df, x='Time', y='Current', kind='hist', hue='cat', bins=(12, 'sturges')); "
         "fig, leg = g.figure, None",
         [](const StatTable &t) {
             JointplotOptions o;
             o.x = "Time";
             o.y = "Current";
             o.kind = "hist";
             o.hue = "cat";
             o.bins = Bins::ofCount(12);
             // Mirrors seaborn's pair of bins: the first member, a count, goes to x and the
             // second, a rule, to y.
             o.ybins = Bins::ofRule("sturges");
             return jointplot(t, o);
         }},
        {"joint regression with histograms and densities",
         "g = sns.jointplot(df, x='Time', y='Current', kind='reg', height=3); fig, leg = g.figure, None",
         [](const StatTable &t) {
             JointplotOptions o;
             o.x = "Time";
             o.y = "Current";
             o.kind = "reg";
             o.height = 3;
             return jointplot(t, o);
         },
         0.05},
        {"violins by category",
         "fig, ax = plt.subplots(); sns.violinplot(data=df, ax=ax, x='cat', y='Time', hue=None, bw='scott', cut=2.0, "
         "scale='area', scale_hue=True, gridsize=100, width=0.8, inner='box', split=False, dodge=True, "
         "color='#1f77b4ff', palette='tab10', saturation=0.75); leg = None",
         [](const StatTable &t) {
             // The Python call spells out the bandwidth, cut, scale, grid size, width, inner marks
             // and saturation, while ours sets none of them. The case thus also fixes the defaults
             // of ViolinplotOptions.
             return onAxes([&](Axes &ax) {
                 ViolinplotOptions o;
                 o.x = "cat";
                 o.y = "Time";
                 o.color = "#1f77b4ff";
                 o.palette = "tab10";
                 violinplot(ax, t, o);
             });
         }},
        {"violins by hue, counted, quartiles",
         "fig, ax = plt.subplots(); sns.violinplot(data=df, ax=ax, x='cat', y='Current', hue='grp', scale='count', "
         "inner='quartile', palette='Set2'); leg = None",
         [](const StatTable &t) {
             return onAxes([&](Axes &ax) {
                 ViolinplotOptions o;
                 o.x = "cat";
                 o.y = "Current";
                 o.hue = "grp";
                 // Widths follow the number of rows in a violin. The six groups of category and
                 // grp hold 40 rows each.
                 o.scale = "count";
                 o.inner = "quartile";
                 o.palette = "Set2";
                 violinplot(ax, t, o);
             });
         }},
        {"violin of one column lies along x",
         "fig, ax = plt.subplots(); sns.violinplot(data=df, ax=ax, x='Time', bw='silverman', gridsize=50); leg = None",
         [](const StatTable &t) {
             return onAxes([&](Axes &ax) {
                 ViolinplotOptions o;
                 // With a single numeric column there is no category axis, and the violin lies
                 // along the axis the column was given to.
                 o.x = "Time";
                 o.bw = "silverman";
                 o.gridsize = 50;
                 violinplot(ax, t, o);
             });
         }},
        {"split violins, horizontal",
         "fig, ax = plt.subplots(); sns.violinplot(data=df, ax=ax, x='Current', y='cat', hue='grp', split=True, "
         "scale='width', palette='Paired'); leg = None",
         [](const StatTable &t) {
             return onAxes([&](Axes &ax) {
                 ViolinplotOptions o;
                 o.x = "Current";
                 // The numbers are on x and the categories on y, so the direction must be worked
                 // out from the column kinds.
                 o.y = "cat";
                 o.hue = "grp";
                 // A split joins two halves into one violin and needs exactly two hue levels; grp
                 // has just 1 and 2.
                 o.split = true;
                 o.scale = "width";
                 o.palette = "Paired";
                 violinplot(ax, t, o);
             });
         }},
        {"twelve violins without a palette",
         "fig, ax = plt.subplots(); sns.violinplot(data=df, ax=ax, x='k', y='Time'); leg = None",
         [](const StatTable &t) {
             return onAxes([&](Axes &ax) {
                 ViolinplotOptions o;
                 // Twelve categories are more than the cycle's ten colours, and no hue or palette
                 // is given, so the categorical plots' own fallback colours are used.
                 o.x = "k";
                 o.y = "Time";
                 violinplot(ax, t, o);
             });
         }},
        {"regressions of two columns on one",
         "fig, ax = plt.subplots(); sns.regplot(x=df['Time'].values, y=df['Current'].values, label='Current', ax=ax); "
         "sns.regplot(x=df['Time'].values, y=df['grp'].values, label='grp', ax=ax); leg = None",
         [](const StatTable &t) {
             return onAxes([&](Axes &ax) {
                 // Two regressions share one axes. The Python side passes bare .values, which
                 // carry no column name, so the axis labels stay empty there just as they do for
                 // our plain vectors.
                 RegplotOptions a, b;
                 a.label = "Current";
                 b.label = "grp";
                 regplot(ax, t.column("Time").numbers, t.column("Current").numbers, a);
                 regplot(ax, t.column("Time").numbers, t.column("grp").numbers, b);
             });
         },
         0.05},
    };
    return c;
}

void expectNear(double got, double want, double tol, const std::string &what)
{
    // A failure is reported at this line for whichever quantity is compared, so the text is what
    // tells them apart.
    EXPECT_NEAR(got, want, tol) << what;
}

// The Python figures are made in a single run before ours, which spares the interpreter start and
// the imports for each case. Then each of our figures is drawn, compared with the result of the
// same name and closed.
TEST(StatOracle, FiguresMatchSeaborn)
{
    TVN_REQUIRE_PYTHON_MODULES("seaborn", "matplotlib", "pandas");
    QJsonArray jcases;
    for (const Case &c : cases())
        jcases.append(QJsonObject{{"name", c.name}, {"python", c.python}});
    const QJsonObject input{{"data", fixture().json}, {"cases", jcases}};
    const auto r = tvn::testing::runPython(kScript, {}, QJsonDocument(input).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    // Keyed by case name, so the lookup below does not depend on the order in which the script
    // wrote its results.
    const QJsonObject ref = QJsonDocument::fromJson(r.out.toUtf8()).object();

    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const QJsonObject want = ref[c.name].toObject();
        StatGrid g = c.ours(fixture().table);
        Figure &fig = *g.figure;
        // Rendered before anything is read, as the script draws its canvas first: positions,
        // limits and the legend's place are compared in their settled state.
        fig.renderImage();
        const QJsonArray wsize = want["size"].toArray();
        // The width may include the room for an outside legend, which depends on measured text, so
        // it gets 0.02 inch; the height has no such part and must agree almost exactly.
        expectNear(fig.sizeInches().width(), wsize[0].toDouble(), 0.02, "width");
        expectNear(fig.sizeInches().height(), wsize[1].toDouble(), 1e-9, "height");
        const std::vector<Axes *> axes = fig.axes();
        const QJsonArray wax = want["axes"].toArray();
        // An assertion, because the loop indexes both lists together. It also relies on both sides
        // creating their axes in the same order.
        ASSERT_EQ(axes.size(), std::size_t(wax.size()));
        for (std::size_t i = 0; i < axes.size(); ++i) {
            SCOPED_TRACE("axes " + std::to_string(i));
            Axes &ax = *axes[i];
            const QJsonObject w = wax[int(i)].toObject();
            const Bbox p = ax.position();
            const QJsonArray wp = w["pos"].toArray();
            // Positions are fractions of the figure, so 0.01 means one percent of its width or
            // height.
            expectNear(p.x0, wp[0].toDouble(), 0.01, "x0");
            expectNear(p.y0, wp[1].toDouble(), 0.01, "y0");
            expectNear(p.x1, wp[2].toDouble(), 0.01, "x1");
            expectNear(p.y1, wp[3].toDouble(), 0.01, "y1");
            const auto [x0, x1] = ax.xlim();
            const auto [y0, y1] = ax.ylim();
            const QJsonArray wx = w["xlim"].toArray(), wy = w["ylim"].toArray();
            // The tolerance scales with the axis span: limits of 0 and 8 allow 8e-6 by default,
            // and 0.4 where the case asks for 0.05.
            const double tx = c.limitTolerance * std::abs(wx[1].toDouble() - wx[0].toDouble());
            const double ty = c.limitTolerance * std::abs(wy[1].toDouble() - wy[0].toDouble());
            expectNear(x0, wx[0].toDouble(), tx, "xlim lo");
            expectNear(x1, wx[1].toDouble(), tx, "xlim hi");
            expectNear(y0, wy[0].toDouble(), ty, "ylim lo");
            expectNear(y1, wy[1].toDouble(), ty, "ylim hi");
            // Our children form one list, while matplotlib keeps patches, lines and collections
            // apart; the loop sorts them into those three counts and notes the first of each for
            // the colour checks.
            int patches = 0, lines = 0, collections = 0;
            std::shared_ptr<Patch> patch0;
            std::shared_ptr<Line2D> line0;
            QString coll0;
            std::vector<std::shared_ptr<ContourSet>> contours;
            // The order of the casts decides where an artist is counted, since it enters only the
            // first branch that fits. A contour set is tested before the general collection
            // because it stands for several of them.
            for (const ArtistPtr &a : ax.children()) {
                if (auto pt = std::dynamic_pointer_cast<Patch>(a)) {
                    if (!patch0)
                        patch0 = pt;
                    ++patches;
                } else if (auto l = std::dynamic_pointer_cast<Line2D>(a)) {
                    if (!line0)
                        line0 = l;
                    ++lines;
                } else if (auto cs = std::dynamic_pointer_cast<ContourSet>(a)) {
                    // one collection per level or band there
                    collections += int(cs->size());
                    // Kept in drawing order, the order in which the script recorded its own sets
                    // for these axes.
                    contours.push_back(cs);
                } else if (auto cl = std::dynamic_pointer_cast<Collection>(a)) {
                    // a mesh's colours come from its map (compared below)
                    if (collections++ == 0 && !std::dynamic_pointer_cast<QuadMesh>(a) &&
                        !cl->originalFacecolor().isEmpty()) {
                        // Only the first collection on the axes is used, as in the script. If that
                        // is a mesh or has no face colour, coll0 stays empty and the comparison
                        // further down is left out.
                        Rgba face = toRgba(cl->originalFacecolor().front());
                        // An alpha set on the whole collection replaces the one in the colour, so
                        // it has to be applied before comparing with the colour matplotlib
                        // reports.
                        if (cl->alpha())
                            face.a = *cl->alpha();
                        coll0 = hexa(face);
                    }
                } else if (auto pc = std::dynamic_pointer_cast<PolyCollection>(a)) {
                    if (collections++ == 0 && !pc->facecolors().empty())
                        coll0 = hexa(pc->facecolors().front());
                }
            }
            EXPECT_EQ(patches, w["patches"].toInt());
            EXPECT_EQ(lines, w["lines"].toInt());
            EXPECT_EQ(collections, w["collections"].toInt());
            // Colours are read only if there is a first patch; a patch missing on one side alone
            // is already reported by the counts above.
            if (patch0) {
                EXPECT_EQ(hexa(patch0->facecolor()), w["patch0"].toString());
                EXPECT_EQ(hexa(patch0->edgecolor()), w["edge0"].toString());
                expectNear(patch0->linewidth(), w["lw0"].toDouble(), 1e-6, "bar edge width");
            }
            if (line0) {
                EXPECT_EQ(hexa(line0->color()), w["line0"].toString());
            }
            // An empty text means that one side has no plain face colour to offer, as with
            // line-only or mapped collections, so there is nothing to compare.
            if (!coll0.isEmpty() && !w["coll0"].toString().isEmpty()) {
                EXPECT_EQ(coll0, w["coll0"].toString());
            }
            // bivariate histograms: their colour limits, map ends, drawn cells and total
            std::vector<std::shared_ptr<QuadMesh>> meshes;
            for (const ArtistPtr &a : ax.children())
                if (auto m = std::dynamic_pointer_cast<QuadMesh>(a))
                    meshes.push_back(m);
            const QJsonArray wm = w["meshes"].toArray();
            ASSERT_EQ(meshes.size(), std::size_t(wm.size()));
            for (std::size_t k = 0; k < meshes.size(); ++k) {
                SCOPED_TRACE("mesh " + std::to_string(k));
                const QJsonObject m = wm[int(k)].toObject();
                const auto [lo, hi] = meshes[k]->clim();
                const QJsonArray clim = m["clim"].toArray();
                // Both limits are optional values and are dereferenced next, so the test must stop
                // here if either is unset.
                ASSERT_TRUE(lo && hi);
                // An absolute tolerance, since a relative one would shrink to nothing for a
                // minimum of zero; the maximum below is compared relative to its size.
                expectNear(*lo, clim[0].toDouble(), 1e-12, "vmin");
                expectNear(*hi, clim[1].toDouble(), 1e-9 * std::abs(clim[1].toDouble()), "vmax");
                // Sampling the map at 0 and 1 compares its two ends, which is where a map built
                // from a hue colour shows the colour it was made from.
                EXPECT_EQ(hexa((*meshes[k]->cmap())(0.0)), m["lo"].toString());
                EXPECT_EQ(hexa((*meshes[k]->cmap())(1.0)), m["hi"].toString());
                int cells = 0;
                double sum = 0;
                // NaN marks a cell that is not drawn and corresponds to a masked cell in the
                // script, which counts the unmasked ones and fills the rest with zero for the sum.
                for (double v : meshes[k]->array())
                    if (!std::isnan(v)) {
                        ++cells;
                        sum += v;
                    }
                EXPECT_EQ(cells, m["cells"].toInt());
                // The tolerance is relative for large totals but does not fall below 1e-9, so
                // small density sums are not held to less than rounding allows.
                expectNear(sum, m["sum"].toDouble(), 1e-9 * std::max(1.0, std::abs(m["sum"].toDouble())), "sum");
            }
            // densities of two variables: their iso-proportion levels and first colour
            const QJsonArray wc = w["contours"].toArray();
            ASSERT_EQ(contours.size(), std::size_t(wc.size()));
            for (std::size_t k = 0; k < contours.size(); ++k) {
                SCOPED_TRACE("contour set " + std::to_string(k));
                // Hides the outer c, the case, within this loop only; the c.ticks further down is
                // the case again.
                const QJsonObject c = wc[int(k)].toObject();
                EXPECT_EQ(contours[k]->filled(), c["filled"].toBool());
                const QJsonArray lv = c["levels"].toArray();
                // The levels are indexed in step below, so their number has to agree first. A
                // differing count would mean that another set of proportions was drawn.
                ASSERT_EQ(contours[k]->levels().size(), std::size_t(lv.size()));
                for (std::size_t j = 0; j < contours[k]->levels().size(); ++j)
                    expectNear(contours[k]->levels()[j], lv[int(j)].toDouble(), 1e-9 * std::abs(lv[int(j)].toDouble()),
                               "level " + std::to_string(j));
                EXPECT_EQ(hexa(contours[k]->tcolors().front()), c["color0"].toString());
            }
            EXPECT_EQ(ax.titleText(), w["title"].toString());
            EXPECT_EQ(ax.xlabel(), w["xlabel"].toString());
            EXPECT_EQ(ax.ylabel(), w["ylabel"].toString());
            EXPECT_EQ(ax.xscale(), w["xscale"].toString());
            // Compared on request only, by the joint cases that pass true as their last member.
            if (c.ticks) {
                const QJsonArray wt = w["ticks"].toArray();
                for (int k = 0; k < 2; ++k) {
                    // std::as_const picks the const accessor, so the style is read through a
                    // constant axis. Index 0 is x and 1 is y, the order in which the script lists
                    // its first major ticks.
                    const TickStyle &ts = std::as_const(k == 0 ? ax.xaxis() : ax.yaxis()).tickStyle();
                    EXPECT_EQ(ts.tick1On, wt[k].toArray()[0].toBool()) << "ticks of axis " << k;
                    EXPECT_EQ(ts.label1On, wt[k].toArray()[1].toBool()) << "tick labels of axis " << k;
                }
                const QJsonArray ws = w["spines"].toArray();
                int k = 0;
                // The sides must stay in the order of the script's tuple, because the results come
                // as a bare list without names.
                for (const char *side : {"left", "bottom", "right", "top"})
                    EXPECT_EQ(ax.spine(side).visible(), ws[k++].toBool()) << side;
            }
            // The script writes None for axes without a legend, which arrives as a JSON null and
            // not as an array.
            if (w["axlegend"].isArray()) {
                ASSERT_NE(ax.getLegend(), nullptr);
                QStringList texts, wtexts;
                for (const TextPtr &t : ax.getLegend()->texts())
                    texts << t->text();
                for (const QJsonValue &v : w["axlegend"].toArray())
                    wtexts << v.toString();
                EXPECT_EQ(texts, wtexts);
                EXPECT_EQ(ax.getLegend()->title(), w["axlegendtitle"].toString());
            } else if (&ax != g.legendAxes) {
                // The axes that carry our outside legend are exempt: seaborn has that legend on
                // the figure, so its axes report none. It is compared separately below.
                EXPECT_EQ(ax.getLegend(), nullptr);
            }
        }
        // The key is present only if the Python call left a legend in leg; otherwise our grid must
        // not have an outside legend either.
        if (want.contains("legend")) {
            ASSERT_NE(g.legend, nullptr);
            const QJsonObject wl = want["legend"].toObject();
            // The extent is in pixels at this resolution; dividing by the figure's size turns it
            // into the fractions the script sends.
            const Bbox e = g.legend->extent(fig.dpi());
            expectNear(e.x0 / fig.widthPx(), wl["x0"].toDouble(), 0.01, "legend x0");
            expectNear(e.x1 / fig.widthPx(), wl["x1"].toDouble(), 0.01, "legend x1");
            expectNear(e.y0 / fig.heightPx(), wl["y0"].toDouble(), 0.02, "legend y0");
            QStringList texts;
            for (const TextPtr &t : g.legend->texts())
                texts << t->text();
            QStringList wtexts;
            for (const QJsonValue &v : wl["texts"].toArray())
                wtexts << v.toString();
            EXPECT_EQ(texts, wtexts);
            EXPECT_EQ(g.legend->title(), wl["title"].toString());
            // the panels stay left of the legend
            for (Axes *ax : axes)
                EXPECT_LE(ax->position().x1 * fig.widthPx(), e.x0 + 1);
        } else {
            EXPECT_EQ(g.legend, nullptr);
        }
        // Takes the figure out of the registry before the next case, so the open figures do not
        // pile up over the list.
        closeFigure(fig.number());
    }
}

}  // namespace

namespace {

// Kernel densities as seaborn evaluates them (its KDE over scipy's Gaussian kernel): support grid
// and values for each bandwidth rule, adjustment, cut, clip and the cumulative form.
TEST(StatOracle, KernelDensityMatchesSeaborn)
{
    TVN_REQUIRE_PYTHON_MODULES("seaborn", "scipy");
    struct K {
        const char *python;
        // The entries below fill these options by position: bandwidth rule, adjustment, grid size,
        // cut, clip and cumulative. A member added or moved in KdeOptions would shift their
        // meaning.
        KdeOptions options;
    };
    // Each Python text and its options must say the same. The first pair is empty on both sides
    // and so compares our defaults with seaborn's; a fixed bandwidth factor is a number there and
    // a text here.
    const std::vector<K> ks = {
        {"{}", {}},
        {"{'bw_method': 'silverman'}", {"silverman", 1, 200, 3, {}, false}},
        {"{'bw_adjust': 0.4, 'gridsize': 57, 'cut': 1}", {"scott", 0.4, 57, 1, {}, false}},
        {"{'bw_method': 0.25, 'clip': (0.5, 3.0)}", {"0.25", 1, 200, 3, std::make_pair(0.5, 3.0), false}},
        {"{'cumulative': True, 'gridsize': 40}", {"scott", 1, 40, 3, {}, true}},
    };
    const StatColumn &time = fixture().table.column("Time");
    QJsonArray calls;
    for (const K &k : ks)
        calls.append(QString::fromLatin1(k.python));
    // Calls seaborn's KDE for the curve and its _fit once more for the scipy kernel, whose
    // covariance gives the bandwidth: the square root of the one-dimensional variance.
    const char *script = R"PY(
import json, sys
import numpy as np
from seaborn._statistics import KDE
inp = json.loads(sys.stdin.read())
x = np.array(inp["x"])
out = []
for call in inp["calls"]:
    kde = KDE(**eval(call))
    dens, sup = kde(x)
    fitted = kde._fit(x)
    out.append({"support": sup.tolist(), "density": dens.tolist(),
                "bw": float(np.sqrt(fitted.covariance.squeeze())), "factor": float(fitted.factor)})
print(json.dumps(out))
)PY";
    QJsonArray x;
    for (double d : time.numbers)
        x.append(d);
    (void)fixture().json;
    const auto r = tvn::testing::runPython(
        script, {}, QJsonDocument(QJsonObject{{"x", x}, {"calls", calls}}).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray ref = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // One result per call, in the order sent, since the list is matched by index and not by name.
    ASSERT_EQ(ref.size(), int(ks.size()));
    for (std::size_t i = 0; i < ks.size(); ++i) {
        SCOPED_TRACE(ks[i].python);
        const QJsonObject w = ref[int(i)].toObject();
        const KdeCurve c = kdeCurve(time.numbers, ks[i].options);
        // Checked before the curve, because an error in the bandwidth would shift the support and
        // every density with it; the message then points at the cause.
        EXPECT_NEAR(c.bandwidth, w["bw"].toDouble(), 1e-13 * w["bw"].toDouble());
        const QJsonArray ws = w["support"].toArray(), wd = w["density"].toArray();
        ASSERT_EQ(c.support.size(), std::size_t(ws.size()));
        ASSERT_EQ(c.density.size(), std::size_t(wd.size()));
        for (std::size_t j = 0; j < c.support.size(); ++j) {
            // Absolute for values below 1 and relative above, so grid points near zero do not
            // demand more digits than a double gives.
            EXPECT_NEAR(c.support[j], ws[int(j)].toDouble(), 1e-12 * std::max(1.0, std::abs(ws[int(j)].toDouble())));
            // The relative part governs the body of the curve; the small absolute part covers the
            // tails, where the densities approach zero.
            EXPECT_NEAR(c.density[j], wd[int(j)].toDouble(), 1e-12 + 1e-10 * std::abs(wd[int(j)].toDouble()))
                << "point " << j;
        }
    }
}

}  // namespace

namespace {

// Densities of two variables as seaborn's KDE evaluates them over scipy: both grids and every
// value, for the bandwidth rules, an adjustment and a cut.
TEST(StatOracle, TwoVariableDensityMatchesSeaborn)
{
    TVN_REQUIRE_PYTHON_MODULES("seaborn", "scipy");
    struct K {
        const char *python;
        KdeOptions options;
    };
    // The grids are kept small because the number of values grows with the square of the size: 25
    // gives 625 per call. The word tied in the last text is not an option of KDE but picks the
    // second set of y values on both sides.
    const std::vector<K> ks = {
        {"{'gridsize': 25}", {"scott", 1, 25, 3, {}, false}},
        {"{'bw_method': 'silverman', 'bw_adjust': 0.5, 'gridsize': 17, 'cut': 1}",
         {"silverman", 0.5, 17, 1, {}, false}},
        {"{'bw_method': 0.3, 'gridsize': 9, 'cut': 0}", {"0.3", 1, 9, 0, {}, false}},
        // the distribution function from the grid's first corner, of loosely and of tightly
        // correlated variables (the three rules of the bivariate normal integral)
        {"{'cumulative': True, 'gridsize': 12}", {"scott", 1, 12, 3, {}, true}},
        {"{'cumulative': True, 'bw_method': 'silverman', 'gridsize': 9, 'cut': 1}", {"silverman", 1, 9, 1, {}, true}},
        {"{'cumulative': True, 'gridsize': 10, 'tied': True}", {"scott", 1, 10, 3, {}, true}},
    };
    // Both columns come from the shared table, so element i of each belongs to the same row and
    // they form pairs.
    const StatColumn &time = fixture().table.column("Time"), &current = fixture().table.column("Current");
    // Current tied closely to Time, for the tight correlation
    std::vector<double> tied(time.numbers.size());
    for (std::size_t i = 0; i < tied.size(); ++i)
        tied[i] = 3 * time.numbers[i] + 0.02 * current.numbers[i];
    QJsonArray calls, x, y, y2;
    for (const K &k : ks)
        calls.append(QString::fromLatin1(k.python));
    for (std::size_t i = 0; i < time.numbers.size(); ++i) {
        x.append(time.numbers[i]);
        y.append(current.numbers[i]);
        y2.append(tied[i]);
    }
    // The tied mark is popped before the remaining keywords reach KDE, which would not accept it.
    // The correlation is sent along so that the C++ side can check how tight the chosen pair
    // really is.
    const char *script = R"PY(
import json, sys
import numpy as np
from seaborn._statistics import KDE
inp = json.loads(sys.stdin.read())
x = np.array(inp["x"])
out = []
for call in inp["calls"]:
    kws = eval(call)
    y = np.array(inp["y2"] if kws.pop("tied", False) else inp["y"])
    dens, (gx, gy) = KDE(**kws)(x, y)
    if kws.get("cumulative"):
        dens = dens.T  # its cumulative grid is [x][y]; the value at each (x, y) is what is compared
    out.append({"gx": gx.tolist(), "gy": gy.tolist(), "density": dens.ravel().tolist(),
                "r": float(np.corrcoef(x, y)[0, 1])})
print(json.dumps(out))
)PY";
    const auto r = tvn::testing::runPython(
        script, {},
        QJsonDocument(QJsonObject{{"x", x}, {"y", y}, {"y2", y2}, {"calls", calls}}).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray ref = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(ref.size(), int(ks.size()));
    for (std::size_t i = 0; i < ks.size(); ++i) {
        SCOPED_TRACE(ks[i].python);
        const QJsonObject w = ref[int(i)].toObject();
        // Read from the Python text itself, so both sides switch to the tied values by the same
        // mark.
        const bool tight = QString(ks[i].python).contains("tied");
        const Kde2d k = kde2dGrid(time.numbers, tight ? tied : current.numbers, ks[i].options);
        if (tight) {
            // Tests the data rather than the density: if the table changed and the correlation
            // dropped, this case would no longer exercise the tightly correlated integral.
            EXPECT_GT(std::abs(w["r"].toDouble()), 0.925);
        }
        const QJsonArray gx = w["gx"].toArray(), gy = w["gy"].toArray(), d = w["density"].toArray();
        ASSERT_EQ(k.gx.size(), std::size_t(gx.size()));
        ASSERT_EQ(k.gy.size(), std::size_t(gy.size()));
        // The values are flattened to one list, for a grid size of 12 it holds 144, and are
        // compared index by index.
        ASSERT_EQ(k.density.size(), std::size_t(d.size()));
        for (std::size_t j = 0; j < k.gx.size(); ++j)
            EXPECT_NEAR(k.gx[j], gx[int(j)].toDouble(), 1e-12 * std::max(1.0, std::abs(gx[int(j)].toDouble())));
        for (std::size_t j = 0; j < k.gy.size(); ++j)
            EXPECT_NEAR(k.gy[j], gy[int(j)].toDouble(), 1e-12 * std::max(1.0, std::abs(gy[int(j)].toDouble())));
        // seaborn's density is [y][x] from its meshgrid, as ours
        for (std::size_t j = 0; j < k.density.size(); ++j)
            EXPECT_NEAR(k.density[j], d[int(j)].toDouble(), 1e-14 + 1e-9 * std::abs(d[int(j)].toDouble()))
                << "point " << j;
        if (ks[i].options.cumulative) {
            // a distribution function: nothing at the first corner, nearly all the mass at the last
            EXPECT_GT(k.density.back(), 0.95);
            // Exactly zero, as the integral starts at this corner and covers no area there.
            EXPECT_EQ(k.density.front(), 0.0);
        }
    }
    // no density without spread or with points on one line
    EXPECT_THROW(kde2dGrid(std::vector<double>{1, 2, 3}, std::vector<double>{2, 4, 6}, {}), tvn::ValueError);
    // A single point has no spread in either direction. The call before it has points on the line
    // y = 2x, whose covariance matrix cannot be inverted.
    EXPECT_THROW(kde2dGrid(std::vector<double>{1}, std::vector<double>{2}, {}), tvn::ValueError);
}

// Palettes as seaborn computes them: husl hues at its default and the categorical plots'
// lightness, the colour cycle while it has enough colours, named maps repeated past their length.
TEST(StatOracle, PalettesMatchSeaborn)
{
    TVN_REQUIRE_PYTHON_MODULES("seaborn");
    struct P {
        const char *python;
        // Held as functions so that the colours are computed inside the loop, under the trace that
        // names the Python call.
        std::function<std::vector<Rgba>()> ours;
    };
    // The explicit arguments go by position as hue, saturation and lightness, so 0.01 and 0.9
    // repeat seaborn's defaults where only the lightness changes. Lightness 1 and 0 are the ends
    // at which hues collapse to white and black. Among the unnamed palettes, 10 colours still fit
    // the cycle while 13 switch to husl. Set2 has 8 colours, so the ninth of the 11 repeats the
    // first.
    const std::vector<P> ps = {
        {"sns.husl_palette(1)", [] { return huslPalette(1); }},
        {"sns.husl_palette(11)", [] { return huslPalette(11); }},
        {"sns.husl_palette(50)", [] { return huslPalette(50); }},
        {"sns.husl_palette(7, h=0.5, s=0.4, l=0.2)", [] { return huslPalette(7, 0.5, 0.4, 0.2); }},
        {"sns.husl_palette(3, l=1.0)", [] { return huslPalette(3, 0.01, 0.9, 1.0); }},
        {"sns.husl_palette(3, l=0.0)", [] { return huslPalette(3, 0.01, 0.9, 0.0); }},
        {"sns.husl_palette(13, l=.7)", [] { return huePalette(QString(), 13, 0.7); }},
        {"sns.color_palette('husl', 12)", [] { return huePalette(QString(), 12); }},
        {"sns.color_palette(None, 10)", [] { return huePalette(QString(), 10); }},
        {"sns.color_palette('tab10', 12)", [] { return huePalette(QStringLiteral("tab10"), 12); }},
        {"sns.color_palette('Set2', 11)", [] { return huePalette(QStringLiteral("Set2"), 11); }},
    };
    QJsonArray calls;
    for (const P &p : ps)
        calls.append(QString::fromLatin1(p.python));
    // Each call yields a list of red, green and blue as floats, sent unrounded so that they can be
    // compared far more finely than hex colours.
    const char *script = R"PY(
import json, sys
import seaborn as sns
calls = json.loads(sys.stdin.read())
print(json.dumps([[list(map(float, c)) for c in eval(call)] for call in calls]))
)PY";
    const auto r = tvn::testing::runPython(script, {}, QJsonDocument(calls).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray ref = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(ref.size(), int(ps.size()));
    for (std::size_t i = 0; i < ps.size(); ++i) {
        SCOPED_TRACE(ps[i].python);
        const std::vector<Rgba> got = ps[i].ours();
        const QJsonArray want = ref[int(i)].toArray();
        // The lengths must agree before indexing, and this also catches a named map that was cut
        // off at its own size instead of being repeated.
        ASSERT_EQ(got.size(), std::size_t(want.size()));
        for (std::size_t j = 0; j < got.size(); ++j) {
            const QJsonArray w = want[int(j)].toArray();
            // Only the three colour channels are compared, since seaborn's palettes are plain
            // triples without alpha.
            EXPECT_NEAR(got[j].r, w[0].toDouble(), 1e-12) << "colour " << j;
            EXPECT_NEAR(got[j].g, w[1].toDouble(), 1e-12) << "colour " << j;
            EXPECT_NEAR(got[j].b, w[2].toDouble(), 1e-12) << "colour " << j;
        }
    }
}

}  // namespace
