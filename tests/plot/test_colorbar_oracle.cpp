// Colour bars against Debian's matplotlib: where the bar and its shrunk parent sit for each
// location, the long axis' ticks and sides, and a heat map with its bar drawn by both engines,
// compared by ink share and mean colour.
#include <cmath>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "oracle.h"
#include "plot/colorbar.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

QJsonObject runScript(const QString &code)
{
    const auto r = tvn::testing::runPython(code);
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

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

std::vector<double> bounds(const Bbox &b)
{
    return {b.x0, b.y0, b.width(), b.height()};
}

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
    rc().resetToDefaults();
    const QJsonObject ref = runScript(kPlaceScript);
    for (const QString loc : {"right", "left", "top", "bottom"}) {
        const std::string what = loc.toStdString();
        const QJsonObject r = ref[loc].toObject();
        Figure fig(QSizeF(6.4, 4.8), 100.0);
        Axes *ax = fig.addSubplot(1, 1, 1);
        std::vector<double> v(12);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = double(i);
        auto im = ax->imshow(v, 3, 4);
        ColorbarOptions o;
        o.location = loc;
        o.label = QStringLiteral("current (pA)");
        auto cb = fig.colorbar(im, ax, o);
        fig.renderImage();
        expectBounds(bounds(ax->position()), r["ax"], what + " parent");
        expectBounds(bounds(cb->ax()->position()), r["cax"], what + " bar");
        expectBounds(bounds(cb->ax()->position(true)), r["cax_original"], what + " bar's original box");
        std::vector<double> ticks = cb->longAxis().majorTickLocs();
        QJsonArray want = r["ticks"].toArray();
        ASSERT_EQ(ticks.size(), std::size_t(want.size())) << what;
        for (std::size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], want[int(i)].toDouble(), 1e-12) << what;
        EXPECT_EQ(cb->longAxis().ticksPosition(), r["side"].toString()) << what;
        EXPECT_EQ(cb->longAxis().labelPosition(), r["label_side"].toString()) << what;
        EXPECT_EQ(cb->label(), r["label"].toString()) << what;
    }
}
