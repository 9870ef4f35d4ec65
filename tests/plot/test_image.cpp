// Images of arrays without a reference interpreter: the blocks a small array draws (orientation,
// limits of the colour scale, bad values, clipping), vector output, and the errors imshow gives.
#include <cmath>

#include <QBuffer>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "plot/figure.h"
#include "plot/image.h"
#include "plot/rcparams.h"

using namespace tvn;
using namespace tvn::plot;

namespace {

// Small arrays are drawn with imshow() on a small figure, and single pixels are compared with
// known colours of the map. For vector output, the SVG is drawn back into a raster and read the
// same way, while the PDF is searched for the marks of an embedded image. The error cases check
// both the message and that the axes stay as they were. Each test begins by resetting the shared
// rc() settings, so values left by an earlier test cannot change the result.
const double kNaN = std::nan("");

// The device pixel at data point (x, y).
QRgb pixelAt(const QImage &img, Axes *ax, double x, double y)
{
    // The transform counts y upwards from the bottom of the figure while QImage rows count down
    // from the top, hence the subtraction: y = 150 in a 200 pixel image is row 50.
    const QPointF p = ax->transData()->map({x, y});
    return img.pixel(int(p.x()), int(img.height() - p.y()));
}

// Compared as text, a failure shows the three channels instead of one packed number. Alpha is left
// out.
std::string rgb(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).toStdString();
}

// A square figure with one axes filling most of it.
struct ImageFigure {
    // Two units at 100 dots each make a 200 x 200 pixel image, with the axes covering pixels 20 to
    // 180 both ways.
    ImageFigure() : fig(QSizeF(2, 2), 100.0) { ax = fig.addAxes(Bbox{0.1, 0.1, 0.9, 0.9}); }
    Figure fig;
    Axes *ax = nullptr;
};

const QRgb kPurple = qRgb(68, 1, 84);     // viridis at 0
const QRgb kYellow = qRgb(253, 231, 36);  // viridis at 1
const QRgb kWhite = qRgb(255, 255, 255);

}  // namespace

TEST(Image, BlocksLieWhereTheOriginPutsThem)
{
    rc().resetToDefaults();
    const QRgb third = qRgb(48, 103, 141), twoThirds = qRgb(53, 183, 120);  // viridis at 1/3, 2/3
    struct Case {
        const char *name;
        ImshowOptions opts;
        std::vector<double> values;  // a 2 x 2 array, row-major
        bool fixedXlim;              // x limits (0, 2) set before imshow
        QRgb screen[2][2];           // the colour of the top/bottom, left/right quarter of the axes
    };
    ImshowOptions lower;
    lower.origin = "lower";
    // With the scale cut to 1..2, the values 0 and 1 both take the lowest colour and 2 and 3 the
    // highest, so each row turns one colour.
    ImshowOptions clim;
    clim.vmin = 1;
    clim.vmax = 2;
    // Reversed grey runs from white to black, so 1 of 3 gives 255 * 2/3 = 170 and 2 of 3 gives 85.
    ImshowOptions gray;
    gray.cmap = "gray_r";
    ImshowOptions mirrored;
    mirrored.extent = std::array<double, 4>{2, 0, 0, 2};  // column 0 at x = 2, row 0 at y = 2
    // In the bad value case, the NaN and infinite cells let the white axes show through. They must
    // also stay out of the limits: 3 is still drawn as the top colour, so the scale runs from 0 to
    // 3.
    const Case cases[] = {
        {"upper", {}, {0, 1, 2, 3}, false, {{kPurple, third}, {twoThirds, kYellow}}},
        {"lower", lower, {0, 1, 2, 3}, false, {{twoThirds, kYellow}, {kPurple, third}}},
        {"clim: under and over", clim, {0, 1, 2, 3}, false, {{kPurple, kPurple}, {kYellow, kYellow}}},
        {"NaN and inf are bad",
         {},
         {0, kNaN, std::numeric_limits<double>::infinity(), 3},
         false,
         {{kPurple, kWhite}, {kWhite, kYellow}}},
        {"gray_r", gray, {0, 1, 2, 3}, false, {{kWhite, qRgb(170, 170, 170)}, {qRgb(85, 85, 85), qRgb(0, 0, 0)}}},
        {"extent against fixed limits", mirrored, {0, 1, 2, 3}, true, {{third, kPurple}, {kYellow, twoThirds}}},
    };
    for (const Case &c : cases) {
        ImageFigure f;
        // Must come before imshow(), which would otherwise fit the limits to the extent. The x
        // axis would then run from 2 to 0 and column 0 would be back on the left.
        if (c.fixedXlim)
            f.ax->setXlim(0, 2);
        f.ax->imshow(c.values, 2, 2, c.opts);
        const QImage img = f.fig.renderImage();
        const Bbox box = f.ax->windowBox();
        for (int top = 0; top < 2; ++top)
            for (int right = 0; right < 2; ++right) {
                // Samples the middle of each quarter, far from the block edges: with the axes at
                // 20 to 180, x is 60 or 140.
                const double x = box.x0 + (right ? 0.75 : 0.25) * box.width();
                const double y = box.y0 + (top == 0 ? 0.75 : 0.25) * box.height();
                EXPECT_EQ(rgb(img.pixel(int(x), int(img.height() - y))), rgb(c.screen[top][right]))
                    << c.name << (top == 0 ? " top" : " bottom") << (right ? " right" : " left");
            }
    }
}

TEST(Image, ClippedToTheAxesAndDrawnIntoVectorOutput)
{
    rc().resetToDefaults();
    ImageFigure f;
    // Equal values leave the scale without a width, and they are drawn in the lowest colour.
    f.ax->imshow(std::vector<double>(100, 0.0), 10, 10);
    // Ten columns span -0.5 to 9.5, so the view cuts the image on both sides.
    f.ax->setXlim(2, 5);  // the image reaches far beyond the view
    const QImage img = f.fig.renderImage();
    const Bbox box = f.ax->windowBox();
    const int yMid = int(img.height() - (box.y0 + box.y1) / 2);
    // The samples sit two or three pixels off the edge, so that the frame line is not read
    // instead.
    EXPECT_EQ(rgb(img.pixel(int(box.x0) + 2, yMid)), rgb(kPurple));
    EXPECT_EQ(rgb(img.pixel(int(box.x0) - 3, yMid)), rgb(kWhite));
    EXPECT_EQ(rgb(img.pixel(int(box.x1) + 3, yMid)), rgb(kWhite));

    // SVG keeps the image; drawn back, its blocks are where the raster has them.
    ImageFigure g;
    g.ax->imshow({0, 1, 2, 3}, 2, 2);
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    g.fig.savefig(&svg, "svg");
    ASSERT_TRUE(svg.data().contains("<image"));
    QSvgRenderer renderer(svg.data());
    ASSERT_TRUE(renderer.isValid());
    // The same size as the figure in pixels, so the data transform used by pixelAt() fits this
    // image too.
    QImage back(200, 200, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it needs a fill before painting.
    back.fill(Qt::white);
    QPainter p(&back);
    renderer.render(&p, QRectF(0, 0, 200, 200));
    // Ends painting before the pixels are read.
    p.end();
    // Cell centres lie at whole numbers: (0, 0) is the middle of the cell holding 0, and (1, 1) of
    // the one holding 3.
    EXPECT_EQ(rgb(pixelAt(back, g.ax, 0, 0)), rgb(kPurple));
    EXPECT_EQ(rgb(pixelAt(back, g.ax, 1, 1)), rgb(kYellow));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    g.fig.savefig(&pdf, "pdf");
    EXPECT_TRUE(pdf.data().startsWith("%PDF"));
    EXPECT_TRUE(pdf.data().contains("/Image"));

    // A heat map of many colours goes into PDF losslessly: no JPEG blurring its cell edges.
    ImageFigure h;
    // Sixty-three different values spread over the whole map, so the image has many colours.
    std::vector<double> cells(63);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = double(i);
    h.ax->imshow(cells, 7, 9);
    QBuffer heat;
    heat.open(QIODevice::WriteOnly);
    h.fig.savefig(&heat, "pdf");
    EXPECT_TRUE(heat.data().contains("/Image"));
    // DCTDecode is the name of the PDF filter for JPEG data, so its absence shows that the cells
    // were not stored that way.
    EXPECT_FALSE(heat.data().contains("/DCTDecode"));
}

TEST(Image, BadArgumentsChangeNothing)
{
    rc().resetToDefaults();
    struct Case {
        const char *name;
        std::vector<double> values;
        int rows, cols;
        ImshowOptions opts;
        const char *message;
    };
    // A norm carries its own limits, so a separate vmin next to it is ambiguous and must be
    // refused.
    ImshowOptions normAndVmin;
    normAndVmin.norm = std::make_shared<Normalize>();
    normAndVmin.vmin = 0;
    ImshowOptions badOrigin;
    badOrigin.origin = "center";
    ImshowOptions badMap;
    badMap.cmap = "no_such_map";
    ImshowOptions reversedLimits;
    reversedLimits.vmin = 3;
    reversedLimits.vmax = 1;
    // Each message is a fragment that must occur in the error text. The one for the map also fixes
    // the order in which the supported names are listed.
    const Case cases[] = {
        {"norm with vmin", {1, 2}, 1, 2, normAndVmin, "simultaneously with vmin/vmax"},
        {"origin", {1, 2}, 1, 2, badOrigin, "'center' is not a valid value for origin"},
        {"map",
         {1, 2},
         1,
         2,
         badMap,
         "'no_such_map' is not a valid value for cmap; supported values are 'Accent', 'Accent_r', 'Blues', "
         "'Blues_r', 'BrBG'"},
        {"shape", {1, 2, 3}, 2, 2, {}, "cannot reshape array of size 3 into shape (2,2)"},
        {"vmin above vmax", {1, 2}, 1, 2, reversedLimits, "minvalue must be less than or equal to maxvalue"},
    };
    for (const Case &c : cases) {
        ImageFigure f;
        try {
            f.ax->imshow(c.values, c.rows, c.cols, c.opts);
            // Reached only when imshow() returns normally. An exception of another type is not
            // caught here and fails the test by itself.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ValueError &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << c.name << ": " << e.message().toStdString();
        }
        // A refused call must leave neither an image nor a changed aspect behind, so the
        // arguments, including the order of the limits, have to be checked before the axes are
        // touched.
        EXPECT_TRUE(f.ax->images().empty()) << c.name;
        EXPECT_EQ(f.ax->aspect().toString(), "auto") << c.name;
    }
}
