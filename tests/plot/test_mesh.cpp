// Meshes and heat maps without the reference: neighbouring cells neither overlap nor leave gaps,
// vector output keeps the mesh, and heat-map annotations pick readable colours.
#include <cmath>

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

TEST(Mesh, HalfTransparentCellsCoverEveryPixelOnce)
{
    rc().resetToDefaults();
    // skewed cells of one colour at half alpha: a pixel painted twice comes out darker, a missed
    // one white
    for (const char *shading : {"flat", "gouraud"}) {
        Figure fig(QSizeF(3, 3), 100);
        Axes *ax = fig.addAxes({0, 0, 1, 1});
        ax->setAxisOn(false);
        const int rows = 13, cols = 17;
        MeshGrid g;
        g.rows = rows;
        g.cols = cols;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                g.x.push_back(c + 0.37 * std::sin(r * 1.3 + c));
                g.y.push_back(r + 0.29 * std::cos(c * 0.7 + r));
            }
        const bool gouraud = std::string(shading) == "gouraud";
        const int vr = gouraud ? rows : rows - 1, vc = gouraud ? cols : cols - 1;
        MeshOptions o;
        o.shading = shading;
        o.cmap = "viridis";
        o.vmin = 0;
        o.vmax = 1;
        o.alpha = 0.5;
        ax->pcolormesh(std::vector<double>(std::size_t(vr * vc), 0.5), vr, vc, g, o);
        ax->setXlim(3, 12);
        ax->setYlim(3, 9);
        const QImage img = fig.renderImage().convertToFormat(QImage::Format_RGB32);
        const QRgb first = img.pixel(150, 150);
        int differ = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                differ += std::abs(qRed(img.pixel(x, y)) - qRed(first)) > 1 ||
                          std::abs(qGreen(img.pixel(x, y)) - qGreen(first)) > 1;
        EXPECT_EQ(differ, 0) << shading;
        EXPECT_LT(qGreen(first), 250) << shading;  // painted at all
    }
}

TEST(Mesh, VectorOutputKeepsOneShapePerCellOrTriangle)
{
    rc().resetToDefaults();
    auto shapes = [](const char *shading, int rows, int cols) {
        Figure fig(QSizeF(3, 3), 72);
        Axes *ax = fig.addSubplot(1, 1, 1);
        std::vector<double> c;
        for (int i = 0; i < rows * cols; ++i)
            c.push_back(std::sin(i * 0.7));
        MeshOptions o;
        o.shading = shading;
        ax->pcolormesh(c, rows, cols, {}, o);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        fig.savefig(&buf, "svg");
        return buf.data().count("<polygon") + buf.data().count("<path");
    };
    Figure empty(QSizeF(3, 3), 72);
    empty.addSubplot(1, 1, 1);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    empty.savefig(&buf, "svg");
    const qsizetype base = buf.data().count("<polygon") + buf.data().count("<path");
    EXPECT_GE(shapes("flat", 4, 6) - base, 24);
    // gouraud keeps four triangles per quad: 3 x 5 quads
    EXPECT_GE(shapes("gouraud", 4, 6) - base, 60);
}

TEST(Heatmap, CellsTicksAndReadableAnnotations)
{
    rc().resetToDefaults();
    Figure fig;
    Axes *ax = fig.addSubplot(1, 1, 1);
    HeatmapOptions o;
    o.annot = true;
    o.cmap = "gray";
    o.xticklabels = {"a", "b", "c"};
    const HeatmapResult h = ax->heatmap({0, 0.5, 1, 0.25, std::nan(""), 0.75}, 2, 3, o);
    ASSERT_EQ(h.texts.size(), 5u);  // no text in the empty cell
    EXPECT_EQ(h.texts[0]->text(), "0");
    EXPECT_EQ(h.texts[1]->text(), "0.5");
    EXPECT_EQ(h.texts[3]->text(), "0.25");
    EXPECT_EQ(h.texts[0]->position(), QPointF(0.5, 0.5));
    EXPECT_EQ(h.texts[4]->position(), QPointF(2.5, 1.5));
    // white on black, dark on white
    EXPECT_EQ(h.texts[0]->color().toString(), "w");
    EXPECT_EQ(h.texts[2]->color().toString(), "0.15");
    EXPECT_TRUE(ax->yinverted());
    EXPECT_EQ(ax->xticks(), (std::vector<double>{0.5, 1.5, 2.5}));
    EXPECT_THROW(ax->heatmap({1, 2, 3}, 2, 2), tvn::ValueError);
    HeatmapOptions badFmt;
    badFmt.annot = true;
    badFmt.fmt = ".2q";
    EXPECT_THROW(ax->heatmap({1, 2, 3, 4}, 2, 2, badFmt), tvn::ValueError);
}

TEST(Mesh, PcolorLeavesOutCellsThatPcolormeshPaintsBad)
{
    rc().resetToDefaults();
    for (const bool poly : {false, true}) {
        Figure fig(QSizeF(2, 2), 50);
        Axes *ax = fig.addAxes({0, 0, 1, 1});
        ax->setAxisOn(false);
        ColormapPtr cmap = getCmap("viridis")->resampled(256);  // a copy to change
        cmap->setBad({1, 0, 0, 1});
        MeshOptions o;
        o.cmapObject = cmap;
        const std::vector<double> c = {0, 1, std::nan(""), 3};
        const QuadMeshPtr m = poly ? ax->pcolor(c, 2, 2, {}, o) : ax->pcolormesh(c, 2, 2, {}, o);
        EXPECT_EQ(m->className(), poly ? "PolyCollection" : "QuadMesh");
        const QImage img = fig.renderImage();
        const QRgb nanCell = img.pixel(25, 25);  // row 1, column 0: top left
        EXPECT_EQ(nanCell, poly ? qRgb(255, 255, 255) : qRgb(255, 0, 0)) << poly;
    }
}

// A mesh of many cells on a rectilinear grid is drawn by sampling each pixel's cell; its
// pixels must be those of the same cells drawn as meshes too small for that (the triangles).
TEST(Mesh, LargeRectilinearMeshHasThePixelsOfItsCellsDrawnAsTriangles)
{
    rc().resetToDefaults();
    const int rows = 90, cols = 80;  // 7200 cells; halves of 3600 take the triangles
    // edges on pixel centres (k + 0.5), on pixel corners and in between, some cells empty
    auto edges = [](int n, double step, unsigned seed) {
        std::vector<double> e{4.5};
        for (int k = 0; k < n; ++k) {
            seed = seed * 1103515245u + 12345u;
            const int pick = int(seed >> 16) % 4;
            e.push_back(e.back() + (pick == 0 ? 0.0 : pick == 1 ? 0.5 : pick == 2 ? 1.0 : step * 0.37));
        }
        return e;
    };
    const std::vector<double> xe = edges(cols, 5, 7), ye = edges(rows, 4, 11);
    std::vector<double> c(std::size_t(rows * cols));
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = i % 13 == 5 ? std::nan("") : std::sin(double(i) * 0.37);
    for (const bool poly : {false, true})
        for (const bool inverted : {false, true}) {
            auto draw = [&](int parts) {
                Figure fig(QSizeF(3, 3), 100);
                Axes *ax = fig.addAxes({0, 0, 1, 1});
                ax->setAxisOn(false);
                // one data unit a pixel: the edges fall where they were put
                ax->setXlim(0, 300);
                inverted ? ax->setYlim(300, 0) : ax->setYlim(0, 300);
                MeshOptions o;
                o.cmap = "viridis";
                o.vmin = -1;
                o.vmax = 1;
                o.alpha = 0.6;
                const int band = rows / parts;
                for (int p = 0; p < parts; ++p) {
                    MeshGrid g;
                    g.x = xe;
                    g.y.assign(ye.begin() + p * band, ye.begin() + (p + 1) * band + 1);
                    std::vector<double> part(c.begin() + p * band * cols, c.begin() + (p + 1) * band * cols);
                    poly ? ax->pcolor(part, band, cols, g, o) : ax->pcolormesh(std::move(part), band, cols, g, o);
                }
                return fig.renderImage();
            };
            const QImage whole = draw(1), halves = draw(2);
            ASSERT_EQ(whole.size(), halves.size());
            int differ = 0;
            for (int y = 0; y < whole.height(); ++y)
                for (int x = 0; x < whole.width(); ++x)
                    differ += whole.pixel(x, y) != halves.pixel(x, y);
            EXPECT_EQ(differ, 0) << "pcolor " << poly << " inverted " << inverted;
        }
}
