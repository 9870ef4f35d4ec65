// Polar axes against Debian's matplotlib: for a table of zero locations, directions, r limits and
// r label positions, the r limits after autoscale, the display pixels of data points, and the
// theta and r tick labels drawn (texts and anchors).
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

struct Case {
    double offset;
    int direction;
    double rlabel, scale, rmax;
};

const Case kCases[] = {
    {0, 1, 22.5, 1, 0},      {std::numbers::pi / 2, -1, 22.5, 1, 0}, {1.0, 1, 135, 40, 0},
    {0, -1, 22.5, 0.003, 0}, {std::numbers::pi, 1, 60, 1, 3.0},
};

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
    const auto res =
        tvn::testing::runPython(kScript, {QString::fromUtf8(QJsonDocument(cases).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    const QJsonArray ref = QJsonDocument::fromJson(res.out.toUtf8()).array();
    ASSERT_EQ(ref.size(), int(std::size(kCases)));
    for (std::size_t ci = 0; ci < std::size(kCases); ++ci) {
        const Case &c = kCases[ci];
        const QString tag = QStringLiteral("case %1").arg(ci);
        Figure fig;
        auto *ax = dynamic_cast<PolarAxes *>(fig.addSubplot(1, 1, 1, "polar"));
        ASSERT_NE(ax, nullptr);
        std::vector<double> t(60), r(60);
        for (int i = 0; i < 60; ++i) {
            t[std::size_t(i)] = 2 * std::numbers::pi * i / 59;
            r[std::size_t(i)] = c.scale * (1.2 + std::sin(3 * t[std::size_t(i)]));
        }
        ax->plot(t, r);
        ax->setThetaOffset(c.offset);
        ax->setThetaDirection(c.direction);
        ax->setRlabelPosition(c.rlabel);
        if (c.rmax > 0)
            ax->setRlim(std::nullopt, c.rmax);
        fig.renderImage();
        const QJsonObject rec = ref[int(ci)].toObject();
        near(ax->rlim().first, rec["rlim"].toArray()[0].toDouble(), tag + " rmin", 1e-12);
        near(ax->rlim().second, rec["rlim"].toArray()[1].toDouble(), tag + " rmax", 1e-12);
        const QJsonArray pts = rec["points"].toArray();
        for (int k = 0; k < pts.size(); ++k) {
            const QPointF d = ax->projection()->map({t[std::size_t(7 * k)], r[std::size_t(7 * k)]});
            near(d.x(), pts[k].toArray()[0].toDouble(), tag + " point x");
            near(d.y(), pts[k].toArray()[1].toDouble(), tag + " point y");
        }
        for (const auto &[key, ours] :
             {std::pair{"theta", ax->thetaLabels(fig.dpi())}, std::pair{"r", ax->rLabels()}}) {
            const QJsonArray theirs = rec[key].toArray();
            ASSERT_EQ(int(ours.size()), theirs.size()) << (tag + " " + key).toStdString();
            for (int k = 0; k < theirs.size(); ++k) {
                const QJsonArray l = theirs[k].toArray();
                const QString at = tag + " " + key + " " + QString::number(k);
                near(ours[std::size_t(k)].loc, l[0].toDouble(), at + " loc", 1e-12);
                EXPECT_EQ(ours[std::size_t(k)].text, l[1].toString()) << at.toStdString();
                near(ours[std::size_t(k)].anchor.x(), l[2].toArray()[0].toDouble(), at + " anchor x");
                near(ours[std::size_t(k)].anchor.y(), l[2].toArray()[1].toDouble(), at + " anchor y");
            }
        }
    }
}
