// Contour labels are clipped to their axes: a label centred on a line at the axes' edge draws
// nothing over the tick labels outside them.
#include <cmath>

#include <QImage>

#include <gtest/gtest.h>

#include "plot/contour.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

TEST(ContourLabels, DrawNothingOutsideTheirAxes)
{
    rc().resetToDefaults();
    // a narrow table of many rows: every level runs along the left and right edges
    const int rows = 400, cols = 3;
    std::vector<double> z(std::size_t(rows * cols));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            z[std::size_t(r * cols + c)] = std::sin(r * 0.05) + 0.3 * c;
    Figure fig(QSizeF(4, 4), 100.0);
    Axes *ax = fig.addSubplot(1, 1, 1);
    ContourSetPtr cs = ax->contour(z, rows, cols);
    ClabelOptions lo;
    lo.fontsize = 14;
    const std::vector<TextPtr> labels = ax->clabel(*cs, lo);
    ASSERT_FALSE(labels.empty());
    const QImage with = fig.renderImage();
    bool reaches = false;
    const Bbox box = ax->windowBox();
    for (const TextPtr &t : labels) {
        EXPECT_TRUE(t->clipOn());
        const Bbox e = t->windowExtent(fig.dpi());
        reaches = reaches || e.xmin() < box.xmin() || e.xmax() > box.xmax();
    }
    ASSERT_TRUE(reaches) << "some label must stand across the edge for this to show anything";
    for (const TextPtr &t : labels)
        t->setVisible(false);
    const QImage without = fig.renderImage();
    // outside the axes (one pixel kept off the spines) the pixels are those without labels
    const int H = with.height();
    int differing = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < with.width(); ++x) {
            const double dx = x + 0.5, dy = H - y - 0.5;
            const bool inside =
                dx > box.xmin() - 1 && dx < box.xmax() + 1 && dy > box.ymin() - 1 && dy < box.ymax() + 1;
            if (!inside && with.pixel(x, y) != without.pixel(x, y))
                ++differing;
        }
    EXPECT_EQ(differing, 0);
}
