// Hatches against Debian's matplotlib: every pattern the editors offer, drawn inside a square at
// two resolutions, lands on the same pixels in the same strength.
#include <cmath>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "oracle.h"
#include "plot/figure.h"
#include "plot/patches.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

// Each entry is a whole hatch string. Mixed ones such as "/o" overlay two patterns, and "//"
// repeats one character, which matplotlib draws more densely.
const QStringList kHatches = {"/",   "\\", "|",   "-",  "+",  "x",  "o",  "O",  ".",  "*", "/o",
                              "\\|", "|*", "-\\", "+o", "x*", "o-", "O|", "O.", "*-", "//"};

// The axes fill the figure with limits 0 to 1, so the square spans 10% to 90% of the image. Zero
// line width leaves no outline, so the hatch is the only ink. The rgba format is bare pixels with
// no header.
const char *kScript = R"PY(
import sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib.patches import Rectangle
hatch, dpi, path = sys.argv[1], float(sys.argv[2]), sys.argv[3]
fig = plt.figure(figsize=(1.5, 1.5), dpi=dpi)
ax = fig.add_axes([0, 0, 1, 1]); ax.set_axis_off(); ax.set_xlim(0, 1); ax.set_ylim(0, 1)
ax.add_patch(Rectangle((0.1, 0.1), 0.8, 0.8, facecolor="none", hatch=hatch, linewidth=0))
fig.savefig(path, format="rgba", dpi=dpi)
)PY";

}  // namespace

TEST(HatchOracle, EveryPatternAtTwoResolutions)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    QTemporaryDir dir;
    for (const double dpi : {72.0, 150.0})
        for (const QString &h : kHatches) {
            const std::string what = h.toStdString() + " at " + std::to_string(int(dpi));
            const QString path = dir.filePath("h.rgba");
            const auto r = tvn::testing::runPython(kScript, {h, QString::number(dpi), path});
            // The path is reused for every pattern, so stopping here keeps a failed script from
            // leaving the previous pattern's pixels to be compared.
            ASSERT_TRUE(r.ok()) << r.err.toStdString();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray raw = f.readAll();
            const int size = int(std::lround(1.5 * dpi));
            // Four bytes per pixel: 72 dpi gives 108 x 108 and 46656 bytes.
            ASSERT_EQ(raw.size(), size * size * 4) << what;
            // QImage wraps the buffer without copying, so raw must outlive theirs.
            const QImage theirs(reinterpret_cast<const uchar *>(raw.constData()), size, size, QImage::Format_RGBA8888);

            Figure fig(QSizeF(1.5, 1.5), dpi);
            Axes *ax = fig.addAxes({0, 0, 1, 1});
            ax->setAxisOn(false);
            ax->setXlim(0, 1);
            ax->setYlim(0, 1);
            auto rect = std::make_shared<Rectangle>(QPointF(0.1, 0.1), 0.8, 0.8);
            rect->setFacecolor("none");
            rect->setLinewidth(0);
            rect->setHatch(h);
            ax->addPatch(rect);
            const QImage ours = fig.renderImage().convertToFormat(QImage::Format_RGBA8888);
            ASSERT_EQ(ours.size(), theirs.size()) << what;
            if (qEnvironmentVariableIsSet("TVN_HATCH_DUMP")) {
                ours.save(QStringLiteral("/tmp/hatch_ours_%1.png").arg(int(dpi)));
                theirs.save(QStringLiteral("/tmp/hatch_theirs_%1.png").arg(int(dpi)));
            }
            // darkness inside the square, and the share of pixels that disagree clearly
            double inkOurs = 0, inkTheirs = 0;
            std::size_t off = 0, n = 0;
            // Sampling stays inside the square's edges: at size 108 it covers pixels 12 to 94,
            // while the square runs from 10.8 to 97.2.
            for (int y = int(size * 0.12); y < int(size * 0.88); ++y)
                for (int x = int(size * 0.12); x < int(size * 0.88); ++x) {
                    const int a = 255 - qGray(ours.pixel(x, y)), b = 255 - qGray(theirs.pixel(x, y));
                    inkOurs += a;
                    inkTheirs += b;
                    // Adds 1 only for a gap above 96 grey levels, so softer antialiasing
                    // differences pass.
                    off += std::abs(a - b) > 96;
                    ++n;
                }
            // Mean darkness may differ by 12% plus one grey level: a reference mean of 50 allows
            // 7.
            EXPECT_NEAR(inkOurs / n, inkTheirs / n, 0.12 * inkTheirs / n + 1.0) << what;
            // Catches misplaced lines that leave the mean unchanged.
            EXPECT_LT(double(off) / double(n), 0.06) << what;
        }
}
