// Polar axes against Debian's matplotlib: for a table of zero locations, directions, r limits and
// r label positions, the r limits after autoscale, the display pixels of data points, and the
// theta and r tick labels drawn (texts and anchors); for wedges and annuli (theta spans, r origins)
// the outline that faces and clips them, the frame, the projected points, the labels and the
// title.
#include <cmath>
#include <numbers>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "oracle.h"
#include "plot/figure.h"
#include "plot/polar.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

// Each test sends its case table as one JSON argument to a Python script, which draws the cases
// with matplotlib and prints one record per case in the same order. The C++ side then builds the
// same figure, renders it and compares numbers and texts with the record of the same index. The
// sample curves are computed separately in both languages, so a change to a formula, a sample
// count or a JSON key has to be made on both sides. Both sides draw before they read limits,
// labels or positions, because drawing updates them.
const char *kScript = R"PY(
import json, sys
import numpy as np
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt

cases = json.loads(sys.argv[1])
t = np.linspace(0, 2 * np.pi, 60)
out = []
for c in cases:
    fig = plt.figure()
    ax = fig.add_subplot(111, projection="polar")
    r = c["scale"] * (1.2 + np.sin(3 * t))
    ax.plot(t, r)
    ax.set_theta_offset(c["offset"])
    ax.set_theta_direction(c["direction"])
    ax.set_rlabel_position(c["rlabel"])
    if c["rmax"] > 0:
        ax.set_rmax(c["rmax"])
    fig.canvas.draw()
    rec = {"rlim": list(ax.get_ylim())}
    pts = np.column_stack([t[::7], r[::7]])
    rec["points"] = ax.transData.transform(pts).tolist()
    def labels(axis):
        res = []
        ticks = axis._update_ticks()
        for tk in ticks:
            l = tk.label1
            res.append([float(tk.get_loc()), l.get_text(), l.get_transform().transform(l.get_position()).tolist()])
        return res
    # anchors as the drawing left them: positions are updated by the drawing itself
    rec["theta"] = labels(ax.xaxis)
    rec["r"] = labels(ax.yaxis)
    out.append(rec)
    plt.close(fig)
print(json.dumps(out))
)PY";

// The offset is in radians but rlabel is in degrees, as matplotlib's setters take them. An rmax of
// 0 means that no limit is set and autoscale decides.
struct Case {
    double offset;
    int direction;
    double rlabel, scale, rmax;
};

// The curve spans 0.2 to 2.2 times scale, so autoscale meets maxima of 2.2, 88 and 0.0066. The
// last case puts its limit of 3 above the data's 2.2.
const Case kCases[] = {
    {0, 1, 22.5, 1, 0},      {std::numbers::pi / 2, -1, 22.5, 1, 0}, {1.0, 1, 135, 40, 0},
    {0, -1, 22.5, 0.003, 0}, {std::numbers::pi, 1, 60, 1, 3.0},
};

// The tolerance is relative to the reference b above 1 and absolute below it: with 1e-6, a pixel
// position of 400 may be off by 4e-4, and a value of 0.003 by 1e-6.
void near(double a, double b, const QString &what, double tol = 1e-6)
{
    EXPECT_NEAR(a, b, tol * std::max(1.0, std::fabs(b))) << what.toStdString();
}

}  // namespace

TEST(PolarOracle, LimitsPointsAndTickLabels)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    QJsonArray cases;
    for (const Case &c : kCases)
        cases.append(QJsonObject{{"offset", c.offset},
                                 {"direction", c.direction},
                                 {"rlabel", c.rlabel},
                                 {"scale", c.scale},
                                 {"rmax", c.rmax}});
    // The compact form keeps the whole table in a single argument without line breaks, which the
    // script reads as sys.argv[1].
    const auto res =
        tvn::testing::runPython(kScript, {QString::fromUtf8(QJsonDocument(cases).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    const QJsonArray ref = QJsonDocument::fromJson(res.out.toUtf8()).array();
    // Output that does not parse as JSON gives an empty array, so it stops here and not in the
    // loop below.
    ASSERT_EQ(ref.size(), int(std::size(kCases)));
    for (std::size_t ci = 0; ci < std::size(kCases); ++ci) {
        const Case &c = kCases[ci];
        const QString tag = QStringLiteral("case %1").arg(ci);
        Figure fig;
        auto *ax = dynamic_cast<PolarAxes *>(fig.addSubplot(1, 1, 1, "polar"));
        ASSERT_NE(ax, nullptr);
        std::vector<double> t(60), r(60);
        for (int i = 0; i < 60; ++i) {
            // Dividing by 59 puts the 60th sample exactly on the full turn, as np.linspace does
            // with its end point included.
            t[std::size_t(i)] = 2 * std::numbers::pi * i / 59;
            r[std::size_t(i)] = c.scale * (1.2 + std::sin(3 * t[std::size_t(i)]));
        }
        ax->plot(t, r);
        ax->setThetaOffset(c.offset);
        ax->setThetaDirection(c.direction);
        ax->setRlabelPosition(c.rlabel);
        // Only the upper limit is given, matching set_rmax in the script; the lower one is passed
        // as absent.
        if (c.rmax > 0)
            ax->setRlim(std::nullopt, c.rmax);
        fig.renderImage();
        const QJsonObject rec = ref[int(ci)].toObject();
        near(ax->rlim().first, rec["rlim"].toArray()[0].toDouble(), tag + " rmin", 1e-12);
        near(ax->rlim().second, rec["rlim"].toArray()[1].toDouble(), tag + " rmax", 1e-12);
        const QJsonArray pts = rec["points"].toArray();
        for (int k = 0; k < pts.size(); ++k) {
            // The script took every seventh sample, indices 0, 7 and so on to 56, so 7 * k stays
            // below 60. No y flip is applied: the projection has to give display y growing
            // upwards, as matplotlib's does.
            const QPointF d = ax->projection()->map({t[std::size_t(7 * k)], r[std::size_t(7 * k)]});
            near(d.x(), pts[k].toArray()[0].toDouble(), tag + " point x");
            near(d.y(), pts[k].toArray()[1].toDouble(), tag + " point y");
        }
        for (const auto &[key, ours] :
             {std::pair{"theta", ax->thetaLabels(fig.dpi())}, std::pair{"r", ax->rLabels(fig.dpi())}}) {
            const QJsonArray theirs = rec[key].toArray();
            // Equal counts are required before the loop, which indexes our labels by the
            // reference's positions.
            ASSERT_EQ(int(ours.size()), theirs.size()) << (tag + " " + key).toStdString();
            for (int k = 0; k < theirs.size(); ++k) {
                const QJsonArray l = theirs[k].toArray();
                const QString at = tag + " " + key + " " + QString::number(k);
                near(ours[std::size_t(k)].loc, l[0].toDouble(), at + " loc", 1e-12);
                // Texts must match exactly, so the number formatting of the ticks is under test
                // along with their places.
                EXPECT_EQ(ours[std::size_t(k)].text, l[1].toString()) << at.toStdString();
                near(ours[std::size_t(k)].anchor.x(), l[2].toArray()[0].toDouble(), at + " anchor x");
                near(ours[std::size_t(k)].anchor.y(), l[2].toArray()[1].toDouble(), at + " anchor y");
            }
        }
    }
}

namespace {

// The background patch is read after the draw, which sets its centre, radius and width. Rim and
// hole are points to the right of the centre, transformed to pixels. The data points run
// diagonally from (tmin, rmin) to (tmax, rmax), and pointsIn returns them in radians so that the
// C++ side maps the very same inputs.
const char *kWedgeScript = R"PY(
import json, sys
import numpy as np
import matplotlib
matplotlib.use("agg")
import matplotlib.pyplot as plt

cases = json.loads(sys.argv[1])
out = []
for c in cases:
    fig = plt.figure()
    ax = fig.add_subplot(111, projection="polar")
    t = np.linspace(0, 2 * np.pi, 50)
    ax.plot(t, 1 + t / 3)
    ax.set_theta_offset(c["offset"])
    ax.set_theta_direction(c["direction"])
    ax.set_thetamin(c["tmin"])
    ax.set_thetamax(c["tmax"])
    ax.set_rlim(c["rmin"], c["rmax"])
    if c["rorigin"] is not None:
        ax.set_rorigin(c["rorigin"])
    ax.set_title("Wedge")
    fig.canvas.draw()
    p = ax.patch
    tr = p.get_transform()
    rec = {"center": tr.transform(p.center).tolist(),
           "rim": tr.transform((p.center[0] + p.r, p.center[1])).tolist(),
           "hole": tr.transform((p.center[0] + p.r - p.width, p.center[1])).tolist(),
           "span": [p.theta1, p.theta2],
           "extent": list(p.get_window_extent().extents),
           "spines": {k: bool(s.get_visible()) for k, s in ax.spines.items()},
           "holeRatio": (p.r - p.width) / p.r,
           "title": ax.title.get_transform().transform(ax.title.get_position()).tolist()}
    pts = np.column_stack([np.linspace(c["tmin"], c["tmax"], 7) * np.pi / 180, np.linspace(c["rmin"], c["rmax"], 7)])
    rec["points"] = ax.transData.transform(pts).tolist()
    rec["pointsIn"] = pts.tolist()
    def labels(axis):
        res = []
        for tk in axis._update_ticks():
            l = tk.label1
            res.append([float(tk.get_loc()), l.get_text(), l.get_transform().transform(l.get_position()).tolist(),
                        l.get_ha(), l.get_va()])
        return res
    rec["theta"] = labels(ax.xaxis)
    rec["r"] = labels(ax.yaxis)
    out.append(rec)
    plt.close(fig)
print(json.dumps(out))
)PY";

// The span is in degrees, the offset in radians. Without an rorigin the radii are measured from
// rmin, which leaves no hole.
struct WedgeCase {
    double tmin, tmax, rmin, rmax;
    std::optional<double> rorigin;
    double offset;
    int direction;
};

// The hole takes (rmin - rorigin) / (rmax - rorigin) of the outer radius: the third wedge gives
// 1.5 / 3 = 0.5, the full ring 1 / 2 = 0.5, and the last one 0.2 / 1.5, about 0.13.
const WedgeCase kWedges[] = {
    {0, 90, 0, 2, std::nullopt, 0, 1},                        // a quarter filling the box
    {30, 200, 1, 3, std::nullopt, 0, 1},                      // more than a half, its square overhangs
    {-45, 45, 0.5, 2, -1.0, std::numbers::pi / 2, -1},        // an annular wedge turned clockwise
    {0, 360, 1, 2, 0.0, 0, 1},                                // a full ring
    {100, 170, 2, 5, std::nullopt, std::numbers::pi / 4, 1},  // labels on a steep start edge
    {-20, 250, 0.2, 1.5, 0.0, -std::numbers::pi / 3, -1},     // most of a turn, a small hole
};

}  // namespace

TEST(PolarOracle, WedgesAndAnnuli)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    QJsonArray cases;
    // An absent rorigin becomes JSON null, which Python reads as None, so the script skips
    // set_rorigin just as the C++ side skips its own call.
    for (const WedgeCase &c : kWedges)
        cases.append(QJsonObject{{"tmin", c.tmin},
                                 {"tmax", c.tmax},
                                 {"rmin", c.rmin},
                                 {"rmax", c.rmax},
                                 {"rorigin", c.rorigin ? QJsonValue(*c.rorigin) : QJsonValue()},
                                 {"offset", c.offset},
                                 {"direction", c.direction}});
    const auto res =
        tvn::testing::runPython(kWedgeScript, {QString::fromUtf8(QJsonDocument(cases).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    const QJsonArray ref = QJsonDocument::fromJson(res.out.toUtf8()).array();
    ASSERT_EQ(ref.size(), int(std::size(kWedges)));
    for (std::size_t ci = 0; ci < std::size(kWedges); ++ci) {
        const WedgeCase &c = kWedges[ci];
        const QString tag = QStringLiteral("wedge %1").arg(ci);
        const QJsonObject rec = ref[int(ci)].toObject();
        Figure fig;
        auto *ax = dynamic_cast<PolarAxes *>(fig.addSubplot(1, 1, 1, "polar"));
        ASSERT_NE(ax, nullptr);
        std::vector<double> t(50), r(50);
        for (int i = 0; i < 50; ++i) {
            t[std::size_t(i)] = 2 * std::numbers::pi * i / 49;
            // The radii run from 1 to about 3.09, so several cases have data beyond their limits;
            // the explicit limits below decide the frame.
            r[std::size_t(i)] = 1 + t[std::size_t(i)] / 3;
        }
        ax->plot(t, r);
        ax->setThetaOffset(c.offset);
        ax->setThetaDirection(c.direction);
        // The bounds are set one at a time, in the script's order. Starting from matplotlib's 0 to
        // 360, a tmin of -45 makes a span of 405 degrees until tmax follows.
        ax->setThetamin(c.tmin);
        ax->setThetamax(c.tmax);
        ax->setRlim(c.rmin, c.rmax);
        if (c.rorigin)
            ax->setRorigin(*c.rorigin);
        ax->setTitle("Wedge");
        fig.renderImage();
        // Taken after the limits, the origin and the rendering, so that it describes the finished
        // layout.
        const PolarAxes::Frame f = ax->frame();
        auto point = [](const QJsonValue &v) { return QPointF(v.toArray()[0].toDouble(), v.toArray()[1].toDouble()); };

        // the outline: centre, rim and hole radii, span, and the box of the drawn path
        const QPointF centre = f.wedgeToDisplay(0.5, 0.5);
        near(centre.x(), point(rec["center"]).x(), tag + " centre x");
        near(centre.y(), point(rec["center"]).y(), tag + " centre y");
        // The rim point lies level with the centre, so its x alone fixes the radius.
        near(f.wedgeToDisplay(1.0, 0.5).x(), point(rec["rim"]).x(), tag + " rim");
        // In these unit coordinates the outer radius is 0.5, so f.inner is half the hole ratio: a
        // ratio of 0.5 gives an inner of 0.25 and a hole edge at 0.75.
        near(f.wedgeToDisplay(0.5 + f.inner, 0.5).x(), point(rec["hole"]).x(), tag + " hole");
        const QJsonArray span = rec["span"].toArray();
        near(f.theta1, span[0].toDouble(), tag + " theta1", 1e-9);
        near(f.theta2, span[1].toDouble(), tag + " theta2", 1e-9);
        const QRectF drawn = f.wedgePath().boundingRect();
        const QJsonArray ext = rec["extent"].toArray();
        near(drawn.left(), ext[0].toDouble(), tag + " extent x0", 1e-3);
        // With y growing upwards, QRectF's top is the smaller y and so pairs with the reference's
        // y0. The looser 1e-3 allows 0.4 pixel at a position of 400.
        near(drawn.top(), ext[1].toDouble(), tag + " extent y0", 1e-3);
        near(drawn.right(), ext[2].toDouble(), tag + " extent x1", 1e-3);
        near(drawn.bottom(), ext[3].toDouble(), tag + " extent y1", 1e-3);
        // the title above the theta labels that reach over the box
        near(ax->title().position().x(), point(rec["title"]).x(), tag + " title x");
        near(ax->title().position().y(), point(rec["title"]).y(), tag + " title y");
        const QJsonObject spines = rec["spines"].toObject();
        // The straight edges belong to a partial turn only: the ring from 0 to 360 must be full,
        // and its start spine hidden in the reference.
        EXPECT_EQ(!f.full, spines["start"].toBool()) << tag.toStdString();
        // The reference shows the inner spine when its hole's width is not exactly zero, and a hole
        // that should be none can come out one rounding wide there; such a hole is no hole.
        if (std::fabs(rec["holeRatio"].toDouble()) > 1e-12)
            EXPECT_EQ(f.inner > 0, spines["inner"].toBool()) << tag.toStdString();
        else
            EXPECT_LT(f.inner, 1e-12) << tag.toStdString();

        const QJsonArray pts = rec["points"].toArray(), in = rec["pointsIn"].toArray();
        for (int k = 0; k < pts.size(); ++k) {
            const QPointF d = ax->projection()->map(point(in[k]));
            near(d.x(), point(pts[k]).x(), tag + " point x");
            near(d.y(), point(pts[k]).y(), tag + " point y");
            // Only r is compared on the way back. The first point of the first wedge has r = 0 and
            // sits on the centre, where the angle is lost, and elsewhere an angle may differ by a
            // whole turn.
            const QPointF back = ax->projection()->inverted()->map(d);
            near(back.y(), point(in[k]).y(), tag + " point r back");
        }
        for (const auto &[key, ours] :
             {std::pair{"theta", ax->thetaLabels(fig.dpi())}, std::pair{"r", ax->rLabels(fig.dpi())}}) {
            const QJsonArray theirs = rec[key].toArray();
            ASSERT_EQ(int(ours.size()), theirs.size()) << (tag + " " + key).toStdString();
            for (int k = 0; k < theirs.size(); ++k) {
                const QJsonArray l = theirs[k].toArray();
                const QString at = tag + " " + key + " " + QString::number(k);
                near(ours[std::size_t(k)].loc, l[0].toDouble(), at + " loc", 1e-12);
                EXPECT_EQ(ours[std::size_t(k)].text, l[1].toString()) << at.toStdString();
                near(ours[std::size_t(k)].anchor.x(), point(l[2]).x(), at + " anchor x");
                near(ours[std::size_t(k)].anchor.y(), point(l[2]).y(), at + " anchor y");
                // The key is a plain C string, so it is wrapped to compare characters and not
                // pointers. Alignment is checked for the r labels, whose sides depend on the edge
                // they stand along.
                if (QLatin1String(key) == QLatin1String("r")) {
                    EXPECT_EQ(ours[std::size_t(k)].ha, l[3].toString()) << at.toStdString();
                    EXPECT_EQ(ours[std::size_t(k)].va, l[4].toString()) << at.toStdString();
                }
            }
        }
    }
}
