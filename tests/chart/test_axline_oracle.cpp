// A sloped reference line through a point given in axes fractions with its slope in data units:
// where the engine draws it, against the plotting library's drawing of the same line (the red
// pixels' extent on the same canvas), over a table of slopes and views.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "oracle.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/lines.h"

using namespace tvn;

namespace {

// The slope is in data units in both modes; axesFraction only changes how x and y are read, as
// fractions of the axes box or as data coordinates. The last four fields are the view limits.
struct Case {
    double x, y, slope;
    bool axesFraction;
    double xlo, xhi, ylo, yhi;
};

// [left, top, right, bottom] of the strongly red pixels, in image pixels.
QJsonArray redExtent(const QImage &image)
{
    // The bounds start inverted so that the first matching pixel replaces all four. An image with
    // no red pixel yields {width, height, -1, -1}, which is far from any real extent.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // These thresholds repeat the mask in the Python script, so change both together or
            // the two extents stop being comparable. Pale blended edge pixels fall outside them.
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    return {left, top, right, bottom};
}

}  // namespace

TEST(AxlineOracle, SlopedLinesThroughAnAxesPointAreDrawnWhereTheLibraryDrawsThem)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    // In the falling case the point lies at data (-2 + 0.7 * 4, -10 + 0.2 * 20) = (0.8, -6). With
    // slope -3 the line is at y = 2.4 on the left edge and -9.6 on the right, so it leaves through
    // the sides.
    const std::vector<Case> cases = {
        {0.5, 0.5, 0.5, true, 0, 10, 0, 1},      // crosses bottom and top: (4, 0) to (6, 1)
        {0.2, 0.3, 2.0, true, 0, 1, 0, 1},       //
        {0.5, 0.5, -0.05, true, 0, 10, -1, 1},   // crosses left and right
        {0.1, 0.9, 0.0, true, -5, 5, 0, 2},      // level
        {0.5, 0.5, 100.0, true, 0, 1, 0, 1},     // nearly upright
        {0.7, 0.2, -3.0, true, -2, 2, -10, 10},  // falling, through a point off centre
        {1.0, 1.0, 2.0, false, 0, 4, 0, 4},      // a data point for comparison
    };
    QJsonArray in;
    // The script unpacks each row by position, so this order must match its for statement.
    for (const Case &c : cases)
        in << QJsonArray{c.x, c.y, c.slope, c.axesFraction, c.xlo, c.xhi, c.ylo, c.yhi};
    // One interpreter run handles the whole table. The 4 by 3 inch figure at 100 dpi gives a 400
    // by 300 buffer, which the reshape relies on.
    const auto r =
        tvn::testing::runPython("import json, sys, io\n"
                                "import numpy as np\n"
                                "import matplotlib\nmatplotlib.use('Agg')\n"
                                "import matplotlib.pyplot as plt\n"
                                "out = []\n"
                                "for x, y, s, frac, xlo, xhi, ylo, yhi in json.load(sys.stdin):\n"
                                "    fig = plt.figure(figsize=(4, 3), dpi=100)\n"
                                "    ax = fig.add_axes([0.125, 0.11, 0.775, 0.77])\n"
                                "    ax.set_axis_off()\n"
                                "    kw = {'transform': ax.transAxes} if frac else {}\n"
                                "    ax.axline((x, y), slope=s, color='red', lw=3, **kw)\n"
                                "    ax.set_xlim(xlo, xhi); ax.set_ylim(ylo, yhi)\n"
                                "    buf = io.BytesIO(); fig.savefig(buf, format='rgba', dpi=100)\n"
                                "    w, h = fig.canvas.get_width_height()\n"
                                "    a = np.frombuffer(buf.getvalue(), np.uint8).reshape(h, w, 4).astype(int)\n"
                                "    m = (a[:, :, 0] > 200) & (a[:, :, 1] < 80) & (a[:, :, 2] < 80)\n"
                                "    ys, xs = np.nonzero(m)\n"
                                "    out.append([int(xs.min()), int(ys.min()), int(xs.max()), int(ys.max())])\n"
                                "    plt.close(fig)\n"
                                "print(json.dumps(out))\n",
                                {}, QJsonDocument(in).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // Results are paired with cases by index, so the counts must agree before the loop.
    ASSERT_EQ(expected.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        plot::Figure fig(QSizeF(4, 3), 100);
        // The box is given by its corners here but by width and height in the script: 0.125 +
        // 0.775 = 0.9 and 0.11 + 0.77 = 0.88.
        plot::Axes *ax = fig.addAxes(plot::Bbox{0.125, 0.11, 0.9, 0.88});
        ax->setAxisOn(false);
        auto line = ax->axline({c.x, c.y}, std::nullopt, c.slope, c.axesFraction ? ax->transAxes() : nullptr);
        line->setColor("red");
        line->setLinewidth(3);
        // The limits are set after the line is added, as in the script, so an axes point must be
        // resolved against the final view.
        ax->setXlim(c.xlo, c.xhi);
        ax->setYlim(c.ylo, c.yhi);
        const QJsonArray got = redExtent(fig.renderImage(100));
        const QJsonArray want = expected[qsizetype(i)].toArray();
        // Edges are whole pixels, so the 1.5 tolerance accepts a difference of one pixel and
        // rejects two.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k].toDouble(), want[k].toDouble(), 1.5)
                << "case " << i << " edge " << k << ": "
                << QJsonDocument(got).toJson(QJsonDocument::Compact).toStdString() << " vs "
                << QJsonDocument(want).toJson(QJsonDocument::Compact).toStdString();
    }
}
