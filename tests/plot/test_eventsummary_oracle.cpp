// The event summary figure against the same three panels drawn with Debian's matplotlib: the
// grid, the points, both histograms' bins and densities, the labels, the limits and the ink.
#include <cmath>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "oracle.h"
#include "plot/eventsummary.h"
#include "plot/patches.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

// Draws one generated data set twice, once with the reference in a Python process and once with
// eventSummaryFigure, and compares the results. The script takes raw doubles on stdin, currents in
// the first half and times in the second, saves its picture to the path in its first argument and
// prints histograms and axes geometry as JSON. The test therefore runs the script first, then
// checks positions, limits, labels, bars and overall darkness against that output.
const char *kScript = R"PY(
import json, sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
raw = np.frombuffer(sys.stdin.buffer.read(), float)
n = len(raw) // 2
cur, t = raw[:n], raw[n:]
fig = plt.figure()
fig.set_size_inches(7.8, 2.8)
axs = fig.subplots(1, 3)
line, = axs[0].plot(cur, t)
line.set_linestyle("none")
line.set_marker("o")
line.set_label("sc0")
axs[0].set_xlabel("Current/pA")
axs[0].set_ylabel("Time/ms")
out = {"hists": []}
for ax, v, name in [(axs[1], cur, "Current/pA"), (axs[2], t, "Time/ms")]:
    h, b, _ = ax.hist(v, bins="sqrt", density=True, histtype="barstacked", color="#1f77b4ff",
                      edgecolor="#1f77b4ff", linewidth=0.2, label="hist0")
    ax.set_xlabel(name)
    ax.set_ylabel("Density")
    out["hists"].append({"n": h.tolist(), "bins": b.tolist()})
fig.savefig(sys.argv[1])
out["axes"] = [list(a.get_position().bounds) + list(a.get_xlim()) + list(a.get_ylim()) for a in axs]
print(json.dumps(out))
)PY";

}  // namespace

TEST(EventSummaryOracle, ThreePanelsAsTheReferenceDrawsThem)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    // The settings are shared through rc(), so values changed by an earlier test would otherwise
    // shift the layout.
    rc().resetToDefaults();
    // blockade depths in two populations and log-normal dwell times
    std::vector<double> cur, t;
    // The fixed seed repeats the same sequence in each run; the unsigned multiplication below
    // wraps modulo 2^64.
    uint64_t s = 11;
    auto uniform = [&] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The added half keeps the result above zero, so the logarithm below stays finite.
        return (double(s >> 11) + 0.5) / double(1ULL << 53);
    };
    for (int i = 0; i < 800; ++i) {
        const double g = std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform());
        // Two of three points lie around 120, the rest around 310. With g = 1, i = 1 gives a
        // current of 135 and a time of exp(0.1), about 1.11; i = 2 gives 135 and exp(-1.1), about
        // 0.33.
        cur.push_back((i % 3 ? 120 : 310) + 15 * g);
        t.push_back(std::exp(-0.5 + 0.6 * g * (i % 2 ? 1 : -1)));
    }
    QByteArray in(reinterpret_cast<const char *>(cur.data()), qsizetype(cur.size() * sizeof(double)));
    in += QByteArray(reinterpret_cast<const char *>(t.data()), qsizetype(t.size() * sizeof(double)));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto r = tvn::testing::runPython(kScript, {dir.filePath("summary.png")}, in);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject ref = QJsonDocument::fromJson(r.out.toUtf8()).object();

    Figure fig;
    const EventSummary e = eventSummaryFigure(fig, cur, t);
    const QImage ours = fig.renderImage();
    // Must be loaded while dir exists, since the directory is deleted with it; a picture that
    // fails to load has size 0 x 0 and stops at the size check.
    const QImage theirs(dir.filePath("summary.png"));
    ASSERT_EQ(ours.size(), theirs.size());
    const Axes *axs[3] = {e.points, e.current, e.time};
    for (int k = 0; k < 3; ++k) {
        const QJsonArray w = ref["axes"].toArray()[k].toArray();
        const Bbox p = axs[k]->position();
        const auto [x0, x1] = axs[k]->xlim();
        const auto [y0, y1] = axs[k]->ylim();
        // Same order as the script's list: bounds as left, bottom, width, height, then the x and y
        // limits.
        const double got[8] = {p.x0, p.y0, p.width(), p.height(), x0, x1, y0, y1};
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(got[i], w[i].toDouble(), 1e-9 * std::max(1.0, std::abs(w[i].toDouble()))) << k << " " << i;
    }
    EXPECT_EQ(e.points->xlabel(), "Current/pA");
    EXPECT_EQ(e.points->ylabel(), "Time/ms");
    EXPECT_EQ(e.time->ylabel(), "Density");
    EXPECT_EQ(e.points->lines().front()->label(), "sc0");
    for (int k = 0; k < 2; ++k) {
        const Axes *ax = k ? e.time : e.current;
        const QJsonObject h = ref["hists"].toArray()[k].toObject();
        // There is one more edge than heights: 800 values give 29 bins and 30 edges. The loop
        // below compares left edges only.
        const QJsonArray n = h["n"].toArray(), bins = h["bins"].toArray();
        std::vector<std::shared_ptr<Rectangle>> bars;
        for (const auto &c : ax->children())
            if (auto rect = std::dynamic_pointer_cast<Rectangle>(c))
                bars.push_back(rect);
        // Fatal on mismatch, because the loop indexes both lists by bar.
        ASSERT_EQ(qsizetype(bars.size()), n.size()) << k;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            EXPECT_NEAR(bars[i]->height(), n[qsizetype(i)].toDouble(), 1e-12) << k << " bar " << i;
            EXPECT_NEAR(bars[i]->x(), bins[qsizetype(i)].toDouble(), 1e-9) << k << " bar " << i;
        }
    }
    // what a reader sees
    auto ink = [](const QImage &img) {
        const QImage g = img.convertToFormat(QImage::Format_Grayscale8);
        double sum = 0;
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width(); ++x)
                sum += 255 - g.constScanLine(y)[x];
        // Mean darkness, 0 for an all-white picture and 1 for an all-black one.
        return sum / (255.0 * g.width() * g.height());
    };
    EXPECT_NEAR(ink(ours), ink(theirs), 0.04 * ink(theirs));
    if (qEnvironmentVariableIsSet("TVN_PLOT_KEEP")) {
        ours.save("/tmp/summary_ours.png");
        theirs.save("/tmp/summary_ref.png");
    }

    Figure other;
    // Ten times against 800 currents must be refused before any axes are added to the figure.
    EXPECT_THROW(eventSummaryFigure(other, cur, std::span<const double>(t).first(10)), tvn::ValueError);
    EXPECT_TRUE(other.axes().empty());
}
