// Figure files beside the reference's: the same figures written by this engine and by Debian's
// matplotlib and seaborn as SVG, PDF and PNG, compared for size, element structure (paths, uses,
// groups, texts, images; form and image objects and saved graphics states in PDF) and pixels.
// Each row states what it must meet; TVN_DRAWING_DIR keeps the files and prints the table.
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "oracle.h"
#include "plot/axes3d.h"
#include "plot/collections.h"
#include "plot/colorbar.h"
#include "plot/contour.h"
#include "plot/distributions.h"
#include "plot/figure.h"
#include "plot/hist.h"
#include "plot/image.h"
#include "plot/legend.h"
#include "plot/lines.h"
#include "plot/mesh.h"
#include "plot/polar.h"
#include "plot/rcparams.h"
#include "plot/statplot.h"
#include "svgimage.h"

using namespace tvn::plot;
using namespace tvn::plot::stat;

namespace {

// ---- the data both sides draw ----

struct Data {
    std::vector<double> a, b;  // 300 correlated normal values
    QStringList cat;           // three groups
    std::vector<double> x50;   // 0..10 in 50 steps
};

// Built on the first call and then shared unchanged by the C++ figures, table() and the JSON sent
// to Python, so both sides draw the same numbers. The fixed seed makes a run repeatable.
const Data &data()
{
    static const Data d = [] {
        Data out;
        uint64_t s = 23;
        auto uniform = [&] {
            // A linear congruential step: unsigned 64-bit arithmetic wraps modulo 2^64, which the
            // generator relies on.
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            // The top 53 bits fill a double's mantissa. The added half keeps the result above 0,
            // so the logarithm in normal() stays finite.
            return (double(s >> 11) + 0.5) / double(1ULL << 53);
        };
        // Box-Muller: two uniform draws give one normal value with mean 0 and variance 1; the sine
        // partner is not used.
        auto normal = [&] { return std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform()); };
        const QStringList names = {"open", "blocked", "partial"};
        for (int i = 0; i < 300; ++i) {
            // Since 7 % 3 is 1, this runs 0, 1, 2, 0, ... and puts 100 values in each group.
            // byGroup() and the Python code of the "box and violin" row repeat the formula, so the
            // three must change together.
            const int c = (i * 7) % 3;
            // u goes into both columns. Within a group b has variance 0.36 + 0.64 = 1 and
            // correlation 0.6 with a, while the group shifts a up and b down: group 2 is centred
            // on a = 3, b = -2.
            const double u = normal();
            out.a.push_back(u + 1.5 * c);
            out.b.push_back(0.6 * u + 0.8 * normal() - c);
            out.cat << names[c];
        }
        // Both ends are included: i = 49 gives 10, so the spacing is 10/49. The script rebuilds
        // these points with np.linspace(0, 10, 50) instead of receiving them.
        for (int i = 0; i < 50; ++i)
            out.x50.push_back(10.0 * i / 49);
        return out;
    }();
    return d;
}

// The values must be finite, because JSON has no number for NaN or infinity.
QJsonArray json(const std::vector<double> &v)
{
    QJsonArray a;
    for (double x : v)
        a.append(x);
    return a;
}

// A smooth field on a rows x cols grid over [-3, 3] x [-2, 2], row-major, with its coordinates.
struct Field {
    // x, y and z each hold rows * cols values; the point in row r and column c is at r * cols + c.
    int rows, cols;
    std::vector<double> x, y, z;
};
Field field(int rows, int cols)
{
    Field f{rows, cols, {}, {}, {}};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // With 40 x 50 points, c = 49 gives x = 3 and r = 39 gives y = 2, so the borders lie
            // exactly on the grid's limits.
            const double x = -3 + 6.0 * c / (cols - 1), y = -2 + 4.0 * r / (rows - 1);
            f.x.push_back(x);
            f.y.push_back(y);
            // A hill at (1, 0), a narrower hollow at (-1.2, 0.5) and a slight tilt along x. At (1,
            // 0) the hill gives 1, the hollow almost nothing and the tilt 0.05, so z is about
            // 1.05.
            f.z.push_back(std::exp(-((x - 1) * (x - 1) + y * y)) -
                          0.8 * std::exp(-((x + 1.2) * (x + 1.2) + (y - 0.5) * (y - 0.5)) / 0.5) + 0.05 * x);
        }
    return f;
}

// Splits a column of data() by position, so v must be in the order in which data() was filled;
// index 4, for example, goes to group 28 % 3 = 1. The order within a group is kept.
std::vector<std::vector<double>> byGroup(const std::vector<double> &v)
{
    std::vector<std::vector<double>> g(3);
    for (std::size_t i = 0; i < v.size(); ++i)
        g[(i * 7) % 3].push_back(v[i]);
    return g;
}

// The counterpart of the script's DataFrame df, with the same column names, which the statistical
// rows refer to in their options. It is built afresh on each call.
StatTable table()
{
    StatTable t;
    t.addNumbers("a", data().a);
    t.addNumbers("b", data().b);
    t.addTexts("cat", data().cat);
    return t;
}

// ---- the figures ----

struct Row {
    // Also the stem of the row's files, with spaces turned into underscores, so it must be unique
    // in the table and usable in a file name.
    const char *name;
    // Run by exec in the script's own namespace, where a, b, df, x50, X, Y, Z, X3, Y3 and Z3 are
    // ready. Names persist from row to row: code that reassigned one of these would change the
    // figures after it, and code that did not set `fig` would save the previous one.
    const char *python;  // leaves `fig`
    // Must build the figure that the Python code draws, at the same size in pixels;
    // differingShare() counts images of unequal size as wholly different.
    std::function<FigurePtr()> ours;
    // A 640 x 480 picture has 307200 pixels, so 0.04 allows 12288 of them and the 0.002 of the
    // stricter rows 614.
    double pixels = 0.04;  // the share of pixels allowed to differ at 100 dpi
    // the share of the SVG's pixels (drawn by Qt's renderer) allowed to differ from our picture:
    // its antialiased cell and bar edges where the picture snaps them
    double svgPixels = 0.05;
    // Upper limit for the PDF's bytes as a multiple of the reference's; the SVG's limit is fixed
    // in the test.
    double pdfSize = 1.2;
};

// One axes on a figure of 6.4 x 4.8 inches at 100 dpi, which is matplotlib's default size and
// gives 640 x 480 pixels. Rows that need the figure itself, or more than one axes, build their
// own.
FigurePtr plain(const std::function<void(Axes &)> &draw, const QString &projection = {})
{
    auto fig = std::make_shared<Figure>(QSizeF(6.4, 4.8), 100);
    draw(*fig->addSubplot(1, 1, 1, projection));
    return fig;
}

// The function-pointer parameter picks the double overload when a caller passes std::sin or
// std::cos, which a template parameter could not deduce.
std::vector<double> apply(const std::vector<double> &x, double (*f)(double))
{
    std::vector<double> y;
    for (double v : x)
        y.push_back(f(v));
    return y;
}

// The script's X, Y, Z. It is computed once, and the reference stays valid until the program ends.
const Field &mesh()
{
    static const Field f = field(40, 50);
    return f;
}

// The order matters to the test: a row's index also finds its entry in the list of output names
// given to Python. The values after the lambda are positional: pixels, then svgPixels, then
// pdfSize.
const std::vector<Row> &rows()
{
    static const std::vector<Row> all = {
        {"line",
         "fig, ax = plt.subplots(); ax.plot(x50, np.sin(x50), 'o-', ms=4); "
         "ax.plot(x50, np.cos(x50), drawstyle='steps-post')",
         [] {
             return plain([](Axes &ax) {
                 ax.plot(data().x50, apply(data().x50, std::sin), "o-")->setMarkersize(4);
                 ax.plot(data().x50, apply(data().x50, std::cos))->setDrawstyle("steps-post");
             });
         },
         0.002},
        {"filled outline",
         "fig, ax = plt.subplots(); ax.axis('off'); "
         "ax.fill_between(x50, np.sin(x50), -1, facecolor='C0', edgecolor='0.25', linewidth=1.5)",
         [] {
             return plain([](Axes &ax) {
                 // With the axis off, the filled shape and its outline are what remains to
                 // compare, free of ticks and labels.
                 ax.setAxisOn(false);
                 FillBetweenOptions o;
                 o.props.insert("facecolor", QStringLiteral("C0"));
                 o.props.insert("edgecolor", QStringLiteral("0.25"));
                 o.props.insert("linewidth", 1.5);
                 // The second curve is spelled out with 50 values, one per point of x50, where the
                 // Python side lets numpy broadcast a single -1.
                 ax.fillBetween(data().x50, apply(data().x50, std::sin), std::vector<double>(50, -1.0), o);
             });
         },
         0.001},
        {"grid", "fig, ax = plt.subplots(); ax.plot(x50, x50 * np.sin(x50)); ax.grid(True)",
         [] {
             return plain([](Axes &ax) {
                 std::vector<double> y;
                 for (double v : data().x50)
                     y.push_back(v * std::sin(v));
                 ax.plot(data().x50, y);
                 ax.grid(true);
             });
         }},
        {"log-log", "fig, ax = plt.subplots(); x = np.logspace(0, 4, 40); ax.loglog(x, x ** 1.5)",
         [] {
             return plain([](Axes &ax) {
                 std::vector<double> x, y;
                 for (int i = 0; i < 40; ++i) {
                     // The points of np.logspace(0, 4, 40): i = 0 gives 1 and i = 39 gives 10^4.
                     // They are positive, as both logarithmic scales need.
                     x.push_back(std::pow(10.0, 4.0 * i / 39));
                     y.push_back(std::pow(x.back(), 1.5));
                 }
                 ax.plot(x, y);
                 ax.setXscale("log");
                 ax.setYscale("log");
             });
         },
         0.002},  // maths tick labels in the reference's pixels
        {"histogram", "fig, ax = plt.subplots(); ax.hist(a, bins=30, edgecolor='k')",
         [] {
             return plain([](Axes &ax) {
                 HistOptions o;
                 o.bins = Bins::ofCount(30);
                 o.props.insert("edgecolor", QStringLiteral("k"));
                 ax.hist(data().a, o);
             });
         },
         0.04, 0.06},
        {"heat map", "fig, ax = plt.subplots(); im = ax.imshow(Z[::2, ::2]); fig.colorbar(im)",
         [] {
             // Built without plain(), because the colour bar is added through the figure.
             auto fig = std::make_shared<Figure>(QSizeF(6.4, 4.8), 100);
             Axes *ax = fig->addSubplot(1, 1, 1);
             std::vector<double> z;
             // Z[::2, ::2] takes rows 0, 2, ..., 38 and columns 0, 2, ..., 48, which makes 20 x 25
             // values. Halving the sizes in the imshow call gives these counts because 40 and 50
             // are even; an odd size would need rounding up.
             for (int r = 0; r < mesh().rows; r += 2)
                 for (int c = 0; c < mesh().cols; c += 2)
                     z.push_back(mesh().z[std::size_t(r * mesh().cols + c)]);
             fig->colorbar(ax->imshow(z, mesh().rows / 2, mesh().cols / 2), ax);
             return fig;
         }},
        {"texts",
         "fig, ax = plt.subplots(); ax.plot(x50, np.sin(x50)); "
         "ax.set_title(r'Response $\\alpha^2 + \\beta_i$'); ax.set_xlabel(r'time ($\\mu$s)'); "
         "ax.set_ylabel(r'$\\Delta I / I_0$'); ax.text(2, 0.5, r'$10^{-3}$ and $x_{i}^{2}$'); "
         "ax.text(6, -0.5, 'plain words')",
         [] {
             return plain([](Axes &ax) {
                 ax.plot(data().x50, apply(data().x50, std::sin));
                 // The doubled backslash is C++ escaping in both columns of the table: this string
                 // holds \alpha, and the Python code receives the same inside a raw string.
                 ax.setTitle(QStringLiteral("Response $\\alpha^2 + \\beta_i$"));
                 ax.setXlabel(QStringLiteral("time ($\\mu$s)"));
                 ax.setYlabel(QStringLiteral("$\\Delta I / I_0$"));
                 ax.text(2, 0.5, QStringLiteral("$10^{-3}$ and $x_{i}^{2}$"));
                 ax.text(6, -0.5, QStringLiteral("plain words"));
             });
         },
         0.002},
        {"legends",
         "fig, ax = plt.subplots()\n"
         "for k in range(4): ax.plot(x50, np.sin(x50 + k), label=f'phase {k}')\n"
         "ax.legend()",
         [] {
             return plain([](Axes &ax) {
                 for (int k = 0; k < 4; ++k) {
                     std::vector<double> y;
                     for (double v : data().x50)
                         y.push_back(std::sin(v + k));
                     ax.plot(data().x50, y)->setLabel(QStringLiteral("phase %1").arg(k));
                 }
                 ax.legend();
             });
         }},
        {"twin axes",
         "fig, ax = plt.subplots(); ax.plot(x50, np.sin(x50)); ax2 = ax.twinx(); "
         "ax2.plot(x50, 100 * np.cos(x50), color='C1')",
         [] {
             return plain([](Axes &ax) {
                 ax.plot(data().x50, apply(data().x50, std::sin));
                 std::vector<double> y;
                 for (double v : data().x50)
                     y.push_back(100 * std::cos(v));
                 // The colour is given on both sides, since a matplotlib twin has a colour cycle
                 // of its own and would begin again at the first colour.
                 ax.twinx()->plot(data().x50, y)->setColor(QStringLiteral("C1"));
             });
         }},
        {"mesh", "fig, ax = plt.subplots(); m = ax.pcolormesh(X, Y, Z, shading='nearest'); fig.colorbar(m)",
         [] {
             auto fig = std::make_shared<Figure>(QSizeF(6.4, 4.8), 100);
             Axes *ax = fig->addSubplot(1, 1, 1);
             MeshOptions o;
             // With nearest shading the coordinates are cell centres, so the grid has the same 40
             // x 50 shape as the values; cell corners would need one more row and column.
             o.shading = "nearest";
             fig->colorbar(ax->pcolormesh(mesh().z, mesh().rows, mesh().cols,
                                          MeshGrid{mesh().x, mesh().y, mesh().rows, mesh().cols}, o),
                           ax);
             return fig;
         },
         0.04, 0.1},
        {"filled contours",
         "fig, ax = plt.subplots(); ax.contourf(X, Y, Z, levels=9); "
         "ax.contour(X, Y, Z, levels=9, colors='k', linewidths=0.5)",
         [] {
             return plain([](Axes &ax) {
                 const MeshGrid g{mesh().x, mesh().y, mesh().rows, mesh().cols};
                 ContourOptions o;
                 o.nlevels = 9;
                 ax.contourf(mesh().z, mesh().rows, mesh().cols, g, o);
                 // Set after the contourf call on purpose: the same options object serves both
                 // calls, and the filled bands must keep their colour map while the lines drawn
                 // over them are black and thin.
                 o.colors = QStringLiteral("k");
                 o.linewidths = {0.5};
                 ax.contour(mesh().z, mesh().rows, mesh().cols, g, o);
             });
         },
         0.002},
        {"contour lines", "fig, ax = plt.subplots(); ax.contour(X, Y, Z, levels=9, colors='k', linewidths=0.5)",
         [] {
             return plain([](Axes &ax) {
                 ContourOptions o;
                 o.nlevels = 9;
                 o.colors = QStringLiteral("k");
                 o.linewidths = {0.5};
                 ax.contour(mesh().z, mesh().rows, mesh().cols, MeshGrid{mesh().x, mesh().y, mesh().rows, mesh().cols},
                            o);
             });
         },
         0.002},  // thin lines lay as much ink as the reference's, dashed and solid
        {"box and violin",
         "fig, (p, q) = plt.subplots(1, 2)\n"
         "groups = [a[np.arange(300) * 7 % 3 == k] for k in range(3)]\n"
         "p.boxplot(groups); q.violinplot(groups)",
         [] {
             auto fig = std::make_shared<Figure>(QSizeF(6.4, 4.8), 100);
             // byGroup() gives the same three samples as the boolean masks in the Python code, in
             // the same order, so box k stands for the same group on both sides.
             const auto g = byGroup(data().a);
             const std::vector<Values> v = {g[0], g[1], g[2]};
             fig->addSubplot(1, 2, 1)->boxplot(v);
             fig->addSubplot(1, 2, 2)->violinplot(v);
             return fig;
         }},
        {"pie",
         "fig, ax = plt.subplots(); ax.pie([30, 20, 45, 5], labels=['open', 'blocked', 'partial', 'other'], "
         "autopct='%1.1f%%')",
         [] {
             return plain([](Axes &ax) {
                 PieOptions o;
                 o.labels = {"open", "blocked", "partial", "other"};
                 // The parts add up to 100, so the printed shares equal the inputs: 30 becomes
                 // "30.0%". The doubled percent sign prints one.
                 o.autopct = "%1.1f%%";
                 ax.pie({30, 20, 45, 5}, o);
             });
         }},
        {"3-D surface",
         "fig = plt.figure(); ax = fig.add_subplot(projection='3d'); "
         "ax.plot_surface(X3, Y3, Z3, cmap='viridis')",
         [] {
             return plain(
                 [](Axes &ax) {
                     const Field f = field(30, 30);
                     SurfaceOptions o;
                     o.cmap = "viridis";
                     // The cast is unchecked and holds because plain() is given "3d" for this row;
                     // the other rows that call Axes3D methods depend on it in the same way.
                     static_cast<Axes3D &>(ax).plotSurface(f.x, f.y, f.z, f.rows, f.cols, o);
                 },
                 "3d");
         }},
        {"3-D scatter", "fig = plt.figure(); ax = fig.add_subplot(projection='3d'); ax.scatter(a, b, a * b)",
         [] {
             return plain(
                 [](Axes &ax) {
                     std::vector<double> z;
                     for (std::size_t i = 0; i < data().a.size(); ++i)
                         z.push_back(data().a[i] * data().b[i]);
                     static_cast<Axes3D &>(ax).scatter3D(data().a, data().b, z);
                 },
                 "3d");
         }},
        {"3-D wireframe", "fig = plt.figure(); ax = fig.add_subplot(projection='3d'); ax.plot_wireframe(X3, Y3, Z3)",
         [] {
             return plain(
                 [](Axes &ax) {
                     const Field f = field(30, 30);
                     static_cast<Axes3D &>(ax).plotWireframe(f.x, f.y, f.z, f.rows, f.cols);
                 },
                 "3d");
         }},
        {"3-D line",
         "fig = plt.figure(); ax = fig.add_subplot(projection='3d'); t = np.linspace(0, 6 * np.pi, 200); "
         "ax.plot(np.cos(t), np.sin(t), t)",
         [] {
             return plain(
                 [](Axes &ax) {
                     std::vector<double> x, y, z;
                     for (int i = 0; i < 200; ++i) {
                         // i = 199 gives 6 pi, so the helix makes three full turns with both ends
                         // included, as np.linspace does.
                         const double t = 6 * M_PI * i / 199;
                         x.push_back(std::cos(t));
                         y.push_back(std::sin(t));
                         z.push_back(t);
                     }
                     static_cast<Axes3D &>(ax).plot3D(x, y, z);
                 },
                 "3d");
         }},
        {"polar line",
         "fig = plt.figure(); ax = fig.add_subplot(projection='polar'); t = np.linspace(0, 2 * np.pi, 200); "
         "ax.plot(t, 1 + 0.5 * np.sin(3 * t))",
         [] {
             return plain(
                 [](Axes &ax) {
                     std::vector<double> t, r;
                     for (int i = 0; i < 200; ++i) {
                         t.push_back(2 * M_PI * i / 199);
                         // The radius stays between 0.5 and 1.5, so no point falls on the far side
                         // of the centre.
                         r.push_back(1 + 0.5 * std::sin(3 * t.back()));
                     }
                     ax.plot(t, r);
                 },
                 "polar");
         }},
        {"polar rose",
         "fig = plt.figure(); ax = fig.add_subplot(projection='polar'); t = np.arange(12) * np.pi / 6; "
         "ax.bar(t, 1 + (np.arange(12) % 5), width=np.pi / 7, edgecolor='k')",
         [] {
             return plain(
                 [](Axes &ax) {
                     std::vector<double> t, h;
                     for (int i = 0; i < 12; ++i) {
                         t.push_back(i * M_PI / 6);
                         // The heights run 1 to 5 and start over: i = 11 gives 1 + 1 = 2.
                         h.push_back(1 + i % 5);
                     }
                     BarOptions o;
                     // One width serves the twelve bars. At pi/7 it is less than their pi/6
                     // spacing, so neighbours stay apart.
                     o.width = {M_PI / 7};
                     o.edgecolor = QStringLiteral("k");
                     ax.bar(t, h, o);
                 },
                 "polar");
         }},
        {"violins", "fig, ax = plt.subplots(); sns.violinplot(data=df, x='cat', y='a', ax=ax)",
         [] {
             return plain([](Axes &ax) {
                 ViolinplotOptions o;
                 o.x = "cat";
                 o.y = "a";
                 violinplot(ax, table(), o);
             });
         },
         0.002},
        {"histogram with density", "fig = sns.displot(df, x='a', kde=True).figure",
         [] {
             // displot lays out a figure of its own, so the row hands that back and its size is
             // part of what the pixel comparison tests.
             DisplotOptions o;
             o.x = "a";
             o.kde = true;
             return displot(table(), o).figure;
         }},
        {"two-variable density", "fig = sns.displot(df, x='a', y='b', kind='kde').figure",
         [] {
             DisplotOptions o;
             o.x = "a";
             o.y = "b";
             o.kind = "kde";
             return displot(table(), o).figure;
         }},
        {"pair grid", "fig = sns.pairplot(df, hue='cat').figure",
         [] {
             PairplotOptions o;
             o.hue = "cat";
             return pairplot(table(), o).figure;
         },
         0.012, 0.07},
    };
    return all;
}

// One interpreter draws the whole table, so the slow imports happen once. It reads a single JSON
// object from stdin and pairs `code` with `out` by position, writing three files per row. An
// exception in one row's code ends the run, and the test then stops before comparing anything.
const char *kScript = R"PY(
import json, sys, warnings
import numpy as np, pandas as pd
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import seaborn as sns
warnings.simplefilter("ignore")
plt.rcParams["svg.fonttype"] = "none"  # text stays text, as ours does
plt.rcParams["svg.hashsalt"] = "tvn"
inp = json.loads(sys.stdin.read())
a, b = np.array(inp["a"]), np.array(inp["b"])
df = pd.DataFrame({"a": a, "b": b, "cat": inp["cat"]})
x50 = np.linspace(0, 10, 50)
def grid(rows, cols):
    x, y = np.meshgrid(np.linspace(-3, 3, cols), np.linspace(-2, 2, rows))
    return x, y, np.exp(-((x - 1) ** 2 + y ** 2)) - 0.8 * np.exp(-((x + 1.2) ** 2 + (y - 0.5) ** 2) / 0.5) + 0.05 * x
X, Y, Z = grid(40, 50)
X3, Y3, Z3 = grid(30, 30)
for code, out in zip(inp["code"], inp["out"]):
    plt.close("all")
    exec(code)
    for fmt in ("svg", "pdf", "png"):
        fig.savefig(out + "." + fmt, format=fmt, dpi=100)
)PY";

// ---- what is compared ----

struct Counts {
    qsizetype bytes = 0;
    // Keyed by kind of element. The test looks up each of our keys in the reference's map with
    // at(), which throws on a missing key, so both files of a pair must go through the same
    // counting function.
    std::map<QString, int> n;
};

int count(const QString &text, const QString &pattern)
{
    const QRegularExpression re(pattern);
    int k = 0;
    // The body runs before it.next() moves on, so k rises once per match; matches do not overlap.
    for (auto it = re.globalMatch(text); it.hasNext(); it.next())
        ++k;
    return k;
}

// Drawn elements only: outlines defined for <use> and clip outlines are not counted as paths.
Counts svgCounts(const QByteArray &bytes)
{
    const QString svg = QString::fromUtf8(bytes);
    Counts c;
    c.bytes = bytes.size();
    // Each subtraction takes off an outline that directly follows its opening tag. With one path
    // in <defs>, two <use> of it and one path drawn directly, this gives 2 - 1 = 1 path and 2
    // uses, so 3 shapes. The word boundary keeps <line from matching <linearGradient.
    c.n["paths"] = count(svg, "<(?:path|polyline|polygon|rect|line)\\b") - count(svg, "<defs>\\s*<path") -
                   count(svg, "<clipPath[^>]*>\\s*<(?:path|rect)");
    c.n["uses"] = count(svg, "<use\\b");
    // the reference writes a collection's few paths either way, as paths or as defined and used
    c.n["shapes"] = c.n["paths"] + c.n["uses"];
    c.n["groups"] = count(svg, "<g\\b");
    c.n["texts"] = count(svg, "<text\\b");
    c.n["images"] = count(svg, "<image\\b");
    return c;
}

// The saved graphics states of the drawing: in the page's and forms' content streams.
int pdfSaves(const QByteArray &pdf)
{
    // Matches the end of a stream's dictionary, whether its length is written as a number or as a
    // reference to another object, up to the line break before the data.
    static const QRegularExpression stream(QStringLiteral("/Length (\\d+)( 0 R)?[^>]*>>\\s*stream\\r?\\n"));
    int saves = 0;
    // Latin-1 maps one byte to one character, so positions found in the text are also byte
    // positions in pdf; decoding as UTF-8 would shift them.
    const QString text = QString::fromLatin1(pdf);
    for (auto it = stream.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // /Length may come after other keys, so the search goes back to the " obj" that opens the
        // object, and head then holds the dictionary from its start.
        const qsizetype dict = pdf.lastIndexOf(" obj", m.capturedStart());
        const QByteArray head = pdf.mid(dict, m.capturedEnd() - dict);
        // Images and embedded font programs are no drawing instructions, and their bytes could
        // contain a chance q. Streams without Flate compression are passed over too, as the step
        // below can unpack nothing else.
        if (head.contains("/Image") || head.contains("/Length1") || !head.contains("/FlateDecode"))
            continue;
        const qsizetype end = pdf.indexOf("endstream", m.capturedEnd());
        // qUncompress expects four bytes of big-endian size before the zlib data, which a PDF does
        // not have. The prefix announces 0x01000000, or 16 MiB, as the expected size. The explicit
        // 4 is needed because the literal contains zero bytes, at which a plain C string would
        // end.
        const QByteArray content =
            qUncompress(QByteArray("\x01\x00\x00\x00", 4) + pdf.mid(m.capturedEnd(), end - m.capturedEnd()));
        // The q operator must stand alone between blanks or at an end of the text: "q 1 0 0 1 0 0
        // cm Q" counts as one, since the restoring Q is upper case and the match is
        // case-sensitive.
        saves += count(QString::fromLatin1(content), QStringLiteral("(?<!\\S)q(?!\\S)"));
    }
    return saves;
}

Counts pdfCounts(const QByteArray &pdf)
{
    const QString text = QString::fromLatin1(pdf);
    Counts c;
    c.bytes = pdf.size();
    // These patterns see dictionaries written in the clear; whatever lies inside a compressed
    // stream is not counted.
    c.n["forms"] = count(text, "/Subtype\\s*/Form");
    c.n["images"] = count(text, "/Subtype\\s*/Image");
    c.n["saves"] = pdfSaves(pdf);
    return c;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which the test's check on the reference turns
    // into a failure.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The share of pixels whose colours differ by more than an antialiased edge makes them differ.
double differingShare(const QImage &a, const QImage &b)
{
    // Covers an image that failed to load as well: its size is 0 x 0, so the share becomes 1 and
    // exceeds the bound.
    if (a.size() != b.size())
        return 1.0;
    // One format with four bytes per pixel on both sides lets the loop read scan lines as QRgb,
    // whatever the images came in.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qsizetype differing = 0;
    for (int r = 0; r < x.height(); ++r) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(r));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c)
            differing += std::abs(qRed(p[c]) - qRed(q[c])) + std::abs(qGreen(p[c]) - qGreen(q[c])) +
                             std::abs(qBlue(p[c]) - qBlue(q[c])) >
                         60;
    }
    return double(differing) / (double(x.width()) * x.height());
}

// The share of differing pixels between the PDF as Ghostscript draws it at 100 dpi and `picture`
// (0 when Ghostscript is not installed).
double pdfShown(const QByteArray &pdf, const QImage &picture, const QString &png)
{
    static const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    // A share of 0 meets any bound, so the PDF's appearance goes unchecked on a machine without
    // Ghostscript while its size and structure are still tested.
    if (gs.isEmpty())
        return 0.0;
    QProcess run;
    // The final "-" makes Ghostscript read the PDF from stdin. The resolution matches the 100 dpi
    // of the picture, and the two alpha settings turn on antialiasing for text and graphics,
    // without which edges would differ from the picture's.
    run.start(gs, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r100", "-dTextAlphaBits=4",
                   "-dGraphicsAlphaBits=4", "-sOutputFile=" + png, "-"});
    run.waitForStarted();
    run.write(pdf);
    // Closing the channel is the end-of-file Ghostscript waits for; left open, the run would last
    // until the timeout.
    run.closeWriteChannel();
    // A timeout or an error exit counts as wholly different, so it fails the row.
    if (!run.waitForFinished(60000) || run.exitCode() != 0)
        return 1.0;
    const QImage shown(png);
    // Rounding the page to whole pixels may give a row or column more than the picture has.
    // Copying the picture's rectangle from the top left corner makes the sizes equal, which
    // differingShare() requires.
    return differingShare(shown.copy(QRect(QPoint(0, 0), picture.size())), picture);
}

// Writes to memory at the same 100 dpi as the script's savefig, so sizes and pixels can be set
// against the reference's.
QByteArray saved(Figure &fig, const char *format)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    fig.savefig(&buf, QString::fromLatin1(format), 100.0);
    return buf.data();
}

}  // namespace

// Every figure's SVG within 1.2 times the reference's size (its PDF within the row's bound), with
// no more drawn shapes (paths and uses), groups, texts and form objects than the reference writes
// (a fifth more and two to spare) and as many images, its picture within the row's share of
// differing pixels, and the SVG and the PDF (drawn by Ghostscript, where installed) drawing what
// the picture shows.
TEST(FilesOracle, SizeStructureAndPixelsMatchTheReference)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "seaborn", "pandas");
    rc().resetToDefaults();
    // Its directory is deleted when the test ends, so the files outlast the run only in a
    // directory named by the environment variable.
    QTemporaryDir tmp;
    const QString keep = qEnvironmentVariable("TVN_DRAWING_DIR");
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(dir);
    // Parallel lists, one entry per row in table order; the comparison loop reads `out` again by
    // the same index.
    QJsonArray code, out;
    for (const Row &row : rows()) {
        code.append(QString::fromLatin1(row.python));
        // The suffix keeps the two sides apart in one directory: "heat map" gives heat_map_ref.svg
        // from Python and heat_map.svg from here.
        out.append(dir + "/" + QString::fromLatin1(row.name).replace(' ', '_') + "_ref");
    }
    const QJsonObject input{{"a", json(data().a)},
                            {"b", json(data().b)},
                            {"cat", QJsonArray::fromStringList(data().cat)},
                            {"code", code},
                            {"out", out}};
    const auto r = tvn::testing::runPython(kScript, {}, QJsonDocument(input).toJson(QJsonDocument::Compact), 300000);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const bool print = !keep.isEmpty();
    if (print)
        std::printf("%-24s %6s %9s %9s %6s  %s\n", "figure", "format", "ours", "ref", "ratio", "counts ours/ref");
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const Row &row = rows()[i];
        SCOPED_TRACE(row.name);
        // rc() is shared state, so each figure starts from the defaults whatever the rows before
        // it left there.
        rc().resetToDefaults();
        // One figure serves for all outputs of the row: it is saved as SVG and PDF, rendered, then
        // saved twice more for the appearance checks, so drawing it must not change it.
        const FigurePtr fig = row.ours();
        const QString base = dir + "/" + QString::fromLatin1(row.name).replace(' ', '_');
        for (const char *format : {"svg", "pdf"}) {
            const QByteArray ours = saved(*fig, format), ref = readFile(out[qsizetype(i)].toString() + "." + format);
            // Ends the whole test and not just this row; it also keeps the divisor of the size
            // ratio above zero.
            ASSERT_FALSE(ref.isEmpty());
            if (print) {
                QFile f(base + "." + format);
                if (f.open(QIODevice::WriteOnly))
                    f.write(ours);
            }
            const bool svg = QLatin1String(format) == "svg";
            const Counts a = svg ? svgCounts(ours) : pdfCounts(ours), b = svg ? svgCounts(ref) : pdfCounts(ref);
            QString counts;
            for (const auto &[what, n] : a.n)
                counts += QStringLiteral(" %1 %2/%3").arg(what).arg(n).arg(b.n.at(what));
            const double ratio = double(a.bytes) / double(b.bytes);
            if (print)
                std::printf("%-24s %6s %9lld %9lld %6.2f %s\n", row.name, format, qlonglong(a.bytes),
                            qlonglong(b.bytes), ratio, qPrintable(counts));
            // Adds the format and the counts to the message of a failed check below, so they can
            // be read without the printed table.
            SCOPED_TRACE(QStringLiteral("%1:%2").arg(QLatin1String(format), counts).toStdString());
            EXPECT_LE(ratio, svg ? 1.2 : row.pdfSize) << a.bytes << " bytes against " << b.bytes;
            // For a reference with 10 groups the bound is 1.2 * 10 + 2 = 14, and for 40 saved
            // states it is 2 * 40 + 30 = 110. The constant parts leave room where the reference
            // has few or none.
            for (const auto &[what, n] : a.n) {
                // Judged together as "shapes", because the split between the two may differ
                // without any change in what is drawn.
                if (what == "paths" || what == "uses")
                    continue;
                if (what == "images")  // an opaque image has no mask of its own
                    EXPECT_EQ(n, b.n.at(what)) << what.toStdString();
                else if (what == "saves")  // the writer saves a state per element, not per path
                    EXPECT_LE(n, 2 * b.n.at(what) + 30) << what.toStdString();
                else
                    EXPECT_LE(n, 1.2 * b.n.at(what) + 2) << what.toStdString();
            }
        }
        const QImage ours = fig->renderImage(100.0), ref(out[qsizetype(i)].toString() + ".png");
        ASSERT_FALSE(ref.isNull());
        if (print)
            ours.save(base + ".png");
        const double share = differingShare(ours, ref);
        EXPECT_LE(share, row.pixels) << "pixels differing from the reference's";
        // The SVG is held against our own picture, not the reference's, so a failure here points
        // to the SVG output and not to the figure's layout or drawing.
        const double drawn = differingShare(tvn::plottest::svgImage(saved(*fig, "svg"), ours.size()), ours);
        EXPECT_LE(drawn, row.svgPixels) << "pixels of the SVG differing from the picture";
        // The PNG is overwritten by the next row; pdfShown() has loaded and compared it before it
        // returns.
        const double pdfDrawn = pdfShown(saved(*fig, "pdf"), ours, dir + "/pdf_shown.png");
        EXPECT_LE(pdfDrawn, row.svgPixels) << "pixels of the PDF (drawn by Ghostscript) differing from the picture";
        if (print)
            std::printf("%-24s pixels %.4f of the reference's differ, %.4f of the SVG's, %.4f of the PDF's\n", row.name,
                        share, drawn, pdfDrawn);
    }
}
