// 3-D axes against Debian's matplotlib with its 3-D toolkit: for a table of views (angles,
// projection, plotted kinds) the limits after autoscale, the projection matrix, the axis lines,
// panes, drawn tick locations, tick labels with their anchors and the axis labels' anchors and
// angles; for a surface and a wireframe of a 200 x 150 grid the number of polygons and lines
// and the order the polygons are drawn in; limits and ticks of a log z axis.
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "oracle.h"
#include "plot/axes3d.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

// Reads the list of views from argv[1] and prints one record per view in the same order, so record
// ci belongs to kCases[ci]. The values are read after canvas.draw(), because autoscaling, the
// matrix M and the depth sort are settled by the drawing. The grid has 150 x values and 200 y
// values; meshgrid makes arrays of 200 rows by 150 columns from them. The data expressions are
// repeated in C++ below, so a change to one needs the same change in the other.
const char *kScript = R"PY(
import json, sys
import numpy as np
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt

cases = json.loads(sys.argv[1])
x = np.linspace(-3, 2, 150)
y = np.linspace(-1, 4, 200)
X, Y = np.meshgrid(x, y)
Z = np.sin(X) * np.cos(Y) * 3 + 1
t = np.linspace(0, 6, 40)
out = []
for c in cases:
    fig = plt.figure()
    ax = fig.add_subplot(111, projection="3d")
    ax.view_init(c["elev"], c["azim"], c["roll"])
    if c["ortho"]:
        ax.set_proj_type("ortho")
    kind = c["kind"]
    rec = {}
    if kind == "surface":
        col = ax.plot_surface(X, Y, Z, cmap="viridis")
    elif kind == "wireframe":
        col = ax.plot_wireframe(X, Y, Z)
    elif kind == "scatter":
        col = ax.scatter(np.cos(t) * 40, np.sin(t) * 2, t * 1000)
    else:
        ax.plot(np.cos(t) + 5, np.sin(t), t * 0.01)
    ax.set_xlabel("X values")
    ax.set_ylabel("Y")
    ax.set_zlabel("Height")
    fig.canvas.draw()
    rec["lims"] = [list(ax.get_xlim3d()), list(ax.get_ylim3d()), list(ax.get_zlim3d())]
    rec["M"] = np.asarray(ax.M).ravel().tolist()
    axes = []
    for a in (ax.xaxis, ax.yaxis, ax.zaxis):
        # the anchors the drawing left, before a tick update moves them back
        majors = a.majorTicks[:len(a.get_majorticklocs())]
        placed = {float(tk.get_loc()): list(map(float, tk.label1.get_position())) for tk in majors}
        ticks = a._update_ticks()
        xd, yd = a.line.get_data()
        axes.append({
            "line": [float(xd[0]), float(yd[0]), float(xd[1]), float(yd[1])],
            "pane": np.asarray(a.pane.get_xy())[:4].ravel().tolist(),
            "locs": [float(tk.get_loc()) for tk in ticks],
            "texts": [tk.label1.get_text() for tk in ticks],
            "anchors": [placed[float(tk.get_loc())] for tk in ticks],
            "label": list(map(float, a.label.get_position())),
            "rotation": float(a.label.get_rotation()),
        })
    rec["axes"] = axes
    if kind == "surface":
        rec["count"] = len(col.get_paths())
        rec["firsts"] = [p.vertices[0].tolist() for p in col.get_paths()]
    elif kind == "wireframe":
        rec["count"] = len(col.get_segments())
    out.append(rec)
    plt.close(fig)
print(json.dumps(out))
)PY";

// One view with what is plotted in it. The same fields go to the script as JSON and drive the C++
// calls, so both sides draw from one table.
struct Case {
    double elev, azim, roll;
    bool ortho;
    const char *kind;
};

// The two surface rows use roll 0 and roll 15, so the polygon order is checked with and without a
// turned picture. The orthographic rows are a wireframe and a line, and negative elevations look
// from below. A kind other than surface, wireframe or scatter falls to the line branch on both
// sides.
const Case kCases[] = {
    {30, -60, 0, false, "surface"}, {45, 30, 0, false, "wireframe"}, {-20, 120, 0, false, "line"},
    {80, 10, 0, false, "scatter"},  {10, 200, 15, false, "surface"}, {25, -135, 0, true, "wireframe"},
    {0, -90, 0, true, "line"},      {-70, 45, 0, false, "scatter"},
};

// Gives one coordinate of the grid as a flat list: 0 picks x, 1 picks y and any other number the
// height. For example index 149 is the end of the first row, with x = 2 and y = -1, and index 150
// starts the second row, with x = -3 and y = -1 + 5/199.
std::vector<double> gridValues(int which)
{
    std::vector<double> out;
    out.reserve(200 * 150);
    // Rows run over y on the outside, so point (i, j) lands at i * 150 + j. The plot calls get 200
    // and 150 as rows and columns; swapping the loops would scramble the surface without changing
    // its size.
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 150; ++j) {
            // The divisors are one less than the counts because linspace includes both ends: j =
            // 149 gives exactly -3 + 5 = 2.
            const double x = -3 + 5.0 * j / 149, y = -1 + 5.0 * i / 199;
            out.push_back(which == 0 ? x : which == 1 ? y : std::sin(x) * std::cos(y) * 3 + 1);
        }
    return out;
}

// The tolerance is relative for large references and absolute for small ones. A reference of 6000
// allows 6e-6, while one of 0.06 allows 1e-9, so the scatter's big z values and the line's tiny
// ones can share one check.
void near(double a, double b, const QString &what)
{
    EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::fabs(b))) << what.toStdString();
}

}  // namespace

// Runs Python once for the whole table, then repeats each view on a figure of its own and compares
// the results in the order limits, matrix, axes, collections. An error in the limits shifts
// everything after it, so the first failure of a case is the one to read.
TEST(Axes3dOracle, ViewsLimitsTicksAndDepthOrder)
{
    // The script does not import the 3-D toolkit by name, but projection="3d" needs it, so it is
    // listed here too.
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "mpl_toolkits.mplot3d", "numpy");
    // Starts from the default settings, so that values another test left in rc() cannot move
    // limits, ticks or labels.
    rc().resetToDefaults();
    QJsonArray cases;
    for (const Case &c : kCases)
        cases.append(
            QJsonObject{{"elev", c.elev}, {"azim", c.azim}, {"roll", c.roll}, {"ortho", c.ortho}, {"kind", c.kind}});
    const auto res =
        tvn::testing::runPython(kScript, {QString::fromUtf8(QJsonDocument(cases).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    // Text that is not valid JSON gives an empty array here, so the size check below stops the
    // test before any record is indexed.
    const QJsonArray ref = QJsonDocument::fromJson(res.out.toUtf8()).array();
    ASSERT_EQ(ref.size(), int(std::size(kCases)));

    const std::vector<double> X = gridValues(0), Y = gridValues(1), Z = gridValues(2);
    // The curve parameter and the points of the line (lx, ly, lz) and of the scatter (sx, sy, sz).
    // The line's z runs from 0 to 0.06 and the scatter's from 0 to 6000, so limits and tick texts
    // are tried at very different scales.
    std::vector<double> t(40), lx, ly, lz, sx, sy, sz;
    for (int i = 0; i < 40; ++i) {
        // Dividing by 39 makes the fortieth value exactly 6, as linspace(0, 6, 40) does.
        t[std::size_t(i)] = 6.0 * i / 39;
        lx.push_back(std::cos(t[std::size_t(i)]) + 5);
        ly.push_back(std::sin(t[std::size_t(i)]));
        lz.push_back(t[std::size_t(i)] * 0.01);
        sx.push_back(std::cos(t[std::size_t(i)]) * 40);
        sy.push_back(std::sin(t[std::size_t(i)]) * 2);
        sz.push_back(t[std::size_t(i)] * 1000);
    }
    for (std::size_t ci = 0; ci < std::size(kCases); ++ci) {
        const Case &c = kCases[ci];
        const QString tag = QStringLiteral("case %1 (%2)").arg(ci).arg(c.kind);
        // A fresh figure for each case keeps the limits of one case out of the next. ax is a plain
        // pointer into this figure and must not be used after the loop body ends.
        Figure fig;
        auto *ax = dynamic_cast<Axes3D *>(fig.addSubplot(1, 1, 1, "3d"));
        ASSERT_NE(ax, nullptr);
        ax->viewInit(c.elev, c.azim, c.roll);
        if (c.ortho)
            ax->setProjType("ortho");
        const QString kind = c.kind;
        // Both stay null unless their kind is plotted, which is how the checks at the end of the
        // loop know whether to run.
        std::shared_ptr<Poly3DCollection> surface;
        std::shared_ptr<Line3DCollection> wire;
        if (kind == "surface") {
            SurfaceOptions o;
            o.cmap = "viridis";
            // Neither side passes a stride, so the comparison also covers the default thinning.
            // The library samples at most about 50 steps each way, which for this grid means every
            // 4th row (200 / 50) and every 3rd column (150 / 50).
            surface = ax->plotSurface(X, Y, Z, 200, 150, o);
        } else if (kind == "wireframe") {
            wire = ax->plotWireframe(X, Y, Z, 200, 150);
        } else if (kind == "scatter") {
            ax->scatter3D(sx, sy, sz);
        } else {
            ax->plot3D(lx, ly, lz);
        }
        ax->setXlabel("X values");
        ax->setYlabel("Y");
        ax->setZlabel("Height");
        // Has to come before the comparisons: the script also reads its values after a draw, and
        // the projection and draw order used below belong to that drawing.
        fig.renderImage();

        const QJsonObject r = ref[int(ci)].toObject();
        const QJsonArray lims = r["lims"].toArray();
        for (int i = 0; i < 3; ++i) {
            near(ax->lim3d(i).first, lims[i].toArray()[0].toDouble(), tag + QStringLiteral(" lim lo %1").arg(i));
            near(ax->lim3d(i).second, lims[i].toArray()[1].toDouble(), tag + QStringLiteral(" lim hi %1").arg(i));
        }
        const QJsonArray M = r["M"].toArray();
        // ravel() flattens the 4 x 4 matrix row by row, so lastProj() must hold rows too: entry 7
        // is row 1, column 3. A transposed matrix would fail here.
        for (int k = 0; k < 16; ++k)
            near(ax->lastProj()[std::size_t(k)], M[k].toDouble(), tag + QStringLiteral(" M[%1]").arg(k));

        const QJsonArray axes = r["axes"].toArray();
        for (int i = 0; i < 3; ++i) {
            const QString at = tag + QStringLiteral(" axis %1").arg(i);
            const QJsonObject a = axes[i].toObject();
            // The indices 0, 1 and 2 stand for x, y and z, in the order the script walks its axis
            // objects.
            const Axis3D::Placed p = ax->axis3d(i).place();
            const QJsonArray line = a["line"].toArray();
            // The start and the end are compared separately, so a line with the right place but
            // swapped ends fails.
            near(p.lineStart.x(), line[0].toDouble(), at + " line x0");
            near(p.lineStart.y(), line[1].toDouble(), at + " line y0");
            near(p.lineEnd.x(), line[2].toDouble(), at + " line x1");
            near(p.lineEnd.y(), line[3].toDouble(), at + " line y1");
            const QJsonArray pane = a["pane"].toArray();
            const auto corners = ax->axis3d(i).paneCorners();
            // an open outline whose last corner repeats the first keeps three corners
            ASSERT_GE(pane.size(), 6);
            // The pane arrives as x, y pairs, so 8 numbers mean four corners and 6 mean three;
            // only the corners the reference kept are compared.
            for (int k = 0; k < pane.size() / 2; ++k) {
                near(corners[std::size_t(k)].x(), pane[2 * k].toDouble(), at + " pane x");
                near(corners[std::size_t(k)].y(), pane[2 * k + 1].toDouble(), at + " pane y");
            }
            const QJsonArray locs = a["locs"].toArray(), anchors = a["anchors"].toArray(), texts = a["texts"].toArray();
            // Stops on a different number of ticks, because the loop below indexes the locations,
            // anchors and texts with one counter.
            ASSERT_EQ(int(p.tickLocs.size()), locs.size()) << at.toStdString();
            // The locations are formatted in a single call, and text k then belongs to location k.
            const QStringList ours = ax->axis3d(i).majorFormatter()->formatTicks(p.tickLocs);
            for (int k = 0; k < locs.size(); ++k) {
                near(p.tickLocs[std::size_t(k)], locs[k].toDouble(), at + " tick");
                near(p.tickLabelAnchors[std::size_t(k)].x(), anchors[k].toArray()[0].toDouble(), at + " anchor x");
                near(p.tickLabelAnchors[std::size_t(k)].y(), anchors[k].toArray()[1].toDouble(), at + " anchor y");
                EXPECT_EQ(ours[k], texts[k].toString()) << at.toStdString();
            }
            near(p.labelAnchor.x(), a["label"].toArray()[0].toDouble(), at + " label x");
            near(p.labelAnchor.y(), a["label"].toArray()[1].toDouble(), at + " label y");
            // the library reports angles in [0, 360)
            const double rot = std::fmod(p.labelRotation + 360, 360);
            EXPECT_NEAR(rot, a["rotation"].toDouble(), 1e-7) << at.toStdString();
        }
        if (surface) {
            ASSERT_EQ(int(surface->size()), r["count"].toInt()) << tag.toStdString();
            const QJsonArray firsts = r["firsts"].toArray();
            // Lists polygon numbers in the order they are painted. The script's polygons are
            // already sorted that way after its draw, so position k is compared with position k.
            const auto &order = surface->drawOrder();
            ASSERT_EQ(int(order.size()), firsts.size());
            int mismatched = 0;
            for (std::size_t k = 0; k < order.size(); ++k) {
                // Goes from the painting position to the polygon number, and from there to the
                // index of the polygon's first vertex in the shared coordinate arrays.
                const std::size_t v = surface->starts()[order[k]];
                // The stored vertices are still in 3-D, while the reference holds projected
                // points, so the first vertex is sent through the matrix of the last drawing.
                const Vec3 q = projectPoint(ax->lastProj(), surface->xs3d()[v], surface->ys3d()[v], surface->zs3d()[v]);
                const QJsonArray f = firsts[int(k)].toArray();
                // Differences are counted rather than reported one by one, so a wrong sort gives
                // one failure with a number instead of a message for each polygon. Two polygons
                // that trade places count as two.
                if (std::fabs(q[0] - f[0].toDouble()) > 1e-9 || std::fabs(q[1] - f[1].toDouble()) > 1e-9)
                    ++mismatched;
            }
            EXPECT_EQ(mismatched, 0) << tag.toStdString();
        }
        if (wire) {
            // Only the number of lines is compared for a wireframe; their order and points are
            // not.
            EXPECT_EQ(int(wire->size()), r["count"].toInt()) << tag.toStdString();
        }
    }
}

namespace {

// Returns the title's place in pixels, the read-out text for each pixel, and the text while a
// button is held. Each pixel goes back through transData before format_coord, because that
// function expects coordinates of the projected plane.
const char *kReadoutScript = R"PY(
import json, sys
import numpy as np
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt

cases = json.loads(sys.argv[1])
out = []
for c in cases:
    fig = plt.figure()
    ax = fig.add_subplot(111, projection="3d")
    t = np.linspace(0, 6, 40)
    ax.plot(np.cos(t) * c["scale"], np.sin(t) - 2, t * 0.01 - 0.03)
    ax.view_init(c["elev"], c["azim"], c["roll"])
    ax.set_title("A title")
    fig.canvas.draw()
    title = ax.title
    rec = {"title": title.get_transform().transform(title.get_position()).tolist()}
    coords = []
    for px, py in c["pixels"]:
        xd, yd = ax.transData.inverted().transform((px, py))
        coords.append(ax.format_coord(xd, yd))
    rec["coords"] = coords
    ax.button_pressed = 1
    rec["turning"] = ax.format_coord(0, 0)
    out.append(rec)
    plt.close(fig)
print(json.dumps(out))
)PY";

struct ReadoutCase {
    double elev, azim, roll, scale;
};

// The scale stretches x alone, to about 1, 250 and 0.004 either side of zero, so the read-out has
// to handle values of very different size.
const ReadoutCase kReadouts[] = {{30, -60, 0, 1}, {-12, 135, 0, 250}, {65, 20, 30, 0.004}};

}  // namespace

// The title of a 3-D axes (drawn above the box: the library's automatic title place undoes the
// lower place its 3-D set_title gives) and the pointer read-out of its toolbar: the edge point's
// x, y, z with their digits, and the view's angles while it turns.
TEST(Axes3dOracle, TitleAndPointerReadout)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    // Given with y growing upward from the bottom left, as the library counts display pixels;
    // (320, 240) is the middle of a 640 x 480 figure. Both sides use them unchanged.
    const QPointF pixels[] = {{320, 240}, {200, 150}, {430, 330}, {300, 100}};
    QJsonArray cases;
    for (const ReadoutCase &c : kReadouts) {
        QJsonArray px;
        for (const QPointF &p : pixels)
            px.append(QJsonArray{p.x(), p.y()});
        cases.append(
            QJsonObject{{"elev", c.elev}, {"azim", c.azim}, {"roll", c.roll}, {"scale", c.scale}, {"pixels", px}});
    }
    const auto res = tvn::testing::runPython(kReadoutScript,
                                             {QString::fromUtf8(QJsonDocument(cases).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    const QJsonArray ref = QJsonDocument::fromJson(res.out.toUtf8()).array();
    ASSERT_EQ(ref.size(), int(std::size(kReadouts)));
    for (std::size_t ci = 0; ci < std::size(kReadouts); ++ci) {
        const ReadoutCase &c = kReadouts[ci];
        const QJsonObject rec = ref[int(ci)].toObject();
        Figure fig;
        auto *ax = dynamic_cast<Axes3D *>(fig.addSubplot(1, 1, 1, "3d"));
        ASSERT_NE(ax, nullptr);
        // Before the first drawing the read-out is expected to be empty, so this line must stay
        // ahead of renderImage().
        EXPECT_TRUE(ax->formatCoord(0, 0).isEmpty());
        std::vector<double> x, y, z;
        for (int i = 0; i < 40; ++i) {
            const double t = 6.0 * i / 39;
            x.push_back(std::cos(t) * c.scale);
            y.push_back(std::sin(t) - 2);
            z.push_back(t * 0.01 - 0.03);
        }
        ax->plot3D(x, y, z);
        ax->viewInit(c.elev, c.azim, c.roll);
        ax->setTitle("A title");
        fig.renderImage();
        const QJsonArray title = rec["title"].toArray();
        // The script sends the title's position through its transform, so the values compared are
        // pixels, not fractions of the axes.
        EXPECT_NEAR(ax->title().position().x(), title[0].toDouble(), 1e-6) << ci;
        EXPECT_NEAR(ax->title().position().y(), title[1].toDouble(), 1e-6) << ci;
        const QJsonArray coords = rec["coords"].toArray();
        for (std::size_t k = 0; k < std::size(pixels); ++k) {
            const QPointF d = ax->transData()->inverted()->map(pixels[k]);
            // The texts must match exactly, digits and minus signs included, so a small slip in
            // the projection or in the rounding shows.
            EXPECT_EQ(ax->formatCoord(d.x(), d.y()), coords[int(k)].toString()) << ci << " pixel " << k;
        }
        // The third argument plays the part of button_pressed = 1 in the script.
        EXPECT_EQ(ax->formatCoord(0, 0, true), rec["turning"].toString()) << ci;
    }
}

namespace {

// Takes pairs of exponents and draws 30 points evenly spaced in the logarithm of z.
// _update_ticks() returns the major ticks followed by the minor ones, an order the text comparison
// below depends on.
const char *kLogScript = R"PY(
import json, sys
import numpy as np
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt

out = []
for lo, hi in json.loads(sys.argv[1]):
    fig = plt.figure()
    ax = fig.add_subplot(111, projection="3d")
    t = np.linspace(0, 1, 30)
    z = 10 ** (lo + (hi - lo) * t)
    ax.plot(np.cos(t * 6), np.sin(t * 6), z)
    ax.set_zscale("log")
    fig.canvas.draw()
    ticks = ax.zaxis._update_ticks()
    out.append({"lim": list(ax.get_zlim3d()),
                "locs": [float(tk.get_loc()) for tk in ticks],
                "texts": [tk.label1.get_text() for tk in ticks]})
    plt.close(fig)
print(json.dumps(out))
)PY";

// The decades the line's z runs over. (Values at or below zero are left out of the test: the
// library autoscales them from the smallest positive x, ours from the smallest positive z.)
struct LogCase {
    double lo, hi;
};

// The fields are exponents, not z values: {1.2, 1.5} covers about 15.8 to 31.6, a stretch with no
// power of ten inside it, while {-4.7, 2.8} spans more than seven decades.
const LogCase kLogCases[] = {{0, 3}, {-2.5, 1.6}, {-4.7, 2.8}, {1.2, 1.5}};

}  // namespace

// A log z axis: limits after autoscale, the major and minor ticks with their texts (the library
// places them as if the axis were linear; the unit tests check our places).
TEST(Axes3dOracle, LogZLimitsAndTicks)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "mpl_toolkits.mplot3d", "numpy");
    rc().resetToDefaults();
    QJsonArray cases;
    for (const LogCase &c : kLogCases)
        cases.append(QJsonArray{c.lo, c.hi});
    const auto res =
        tvn::testing::runPython(kLogScript, {QString::fromUtf8(QJsonDocument(cases).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    const QJsonArray ref = QJsonDocument::fromJson(res.out.toUtf8()).array();
    ASSERT_EQ(ref.size(), int(std::size(kLogCases)));
    for (std::size_t ci = 0; ci < std::size(kLogCases); ++ci) {
        const LogCase &c = kLogCases[ci];
        const QString tag = QStringLiteral("log case %1").arg(ci);
        Figure fig;
        auto *ax = dynamic_cast<Axes3D *>(fig.addSubplot(1, 1, 1, "3d"));
        ASSERT_NE(ax, nullptr);
        std::vector<double> x, y, z;
        for (int i = 0; i < 30; ++i) {
            const double t = i / 29.0;
            x.push_back(std::cos(t * 6));
            y.push_back(std::sin(t * 6));
            // Rebuilds the script's values: i = 0 gives 10^lo and i = 29 gives 10^hi.
            z.push_back(std::pow(10.0, c.lo + (c.hi - c.lo) * t));
        }
        ax->plot3D(x, y, z);
        // Switches the scale after plotting, as the script does, so limits found for data added on
        // a linear axis have to be right for the log one too.
        ax->setZscale("log");
        fig.renderImage();
        const QJsonObject r = ref[int(ci)].toObject();
        near(ax->zlim3d().first, r["lim"].toArray()[0].toDouble(), tag + " lo");
        near(ax->zlim3d().second, r["lim"].toArray()[1].toDouble(), tag + " hi");
        const Axis3D::Placed p = ax->zaxis().place();
        const QJsonArray locs = r["locs"].toArray(), texts = r["texts"].toArray();
        ASSERT_EQ(int(p.tickLocs.size()), locs.size()) << tag.toStdString();
        std::vector<double> majors, minors;
        // Majors and minors have separate formatters, so the locations are split by the flag that
        // runs parallel to them.
        for (std::size_t k = 0; k < p.tickLocs.size(); ++k)
            (p.tickMinor[k] ? minors : majors).push_back(p.tickLocs[k]);
        QStringList ours = ax->zaxis().majorFormatter()->formatTicks(majors);
        // The joined list has the majors first. It lines up with tickLocs, and with the script's
        // texts, only because those keep the same order.
        ours += ax->zaxis().minorFormatter()->formatTicks(minors);
        for (int k = 0; k < locs.size(); ++k) {
            near(p.tickLocs[std::size_t(k)], locs[k].toDouble(), tag + " tick");
            EXPECT_EQ(ours[k], texts[k].toString()) << tag.toStdString();
        }
    }
}
