// Constrained layout of several and nested grids, bars over several axes, compressed layout and
// per-figure pads, against the boxes Debian's matplotlib gives the same figures
// (data/constrained_layout.py), and what the layout refuses.
#include <functional>
#include <tuple>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "plot/colorbar.h"
#include "plot/figure.h"
#include "plot/image.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

// Gives a panel a curve and three texts, whose sizes the layout must make room for. The peak grows
// with i, so tick labels differ between panels: i = 0 draws 0, 5, 3 and i = 4 draws 4, 45, 3.
// Texts and data have to equal the reference's, or its boxes no longer apply.
void decorate(Axes *ax, int i)
{
    ax->plot({0, 1, 2}, {double(i), 10.0 * i + 5, 3});
    ax->setTitle(QStringLiteral("Panel %1").arg(i));
    ax->setXlabel(QStringLiteral("time (s)"));
    ax->setYlabel(QStringLiteral("current (pA)"));
}

// Draws a 10 x 12 ramp from 0 to 119 * scale and returns the mappable a bar is made from; scale 4
// ends at 476 and so changes the bar's tick labels. With autoAspect false the aspect option stays
// unset and the default applies.
std::shared_ptr<ScalarMappable> image(Axes *ax, double scale, bool autoAspect = true)
{
    std::vector<double> z(120);
    for (std::size_t i = 0; i < z.size(); ++i)
        z[i] = double(i) * scale;
    ImshowOptions o;
    if (autoAspect)
        o.aspect = QStringLiteral("auto");
    return ax->imshow(z, 10, 12, o);
}

// If the file can't be opened, the object is empty, and the size check of the first figure then
// fails under that figure's name.
QJsonObject reference()
{
    QFile f(QStringLiteral(TVN_TEST_DATA_DIR "/constrained_layout.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object();
}

using Build = std::function<void(Figure &)>;

// The figures of the reference script, built the same way.
const std::vector<std::tuple<const char *, QSizeF, QString, Build>> &cases()
{
    // Built on the first call and shared afterwards. A row holds the reference's key, the size in
    // inches, the layout engine and a function that fills a fresh figure. The order in which a
    // case adds its axes and bars matters, since the test pairs them with the reference by index.
    static const std::vector<std::tuple<const char *, QSizeF, QString, Build>> table = {
        {"two grids", QSizeF(7, 4.5), "constrained",
         [](Figure &f) {
             // Panels 1 and 3 are the left column of a 2 x 2 grid, while panel 2 of a 1 x 2 grid
             // is the right half, so two grids of unlike shape share the figure.
             decorate(f.addSubplot(2, 2, 1), 0);
             decorate(f.addSubplot(2, 2, 3), 1);
             Axes *b = f.addSubplot(1, 2, 2);
             b->plot({0, 1}, {0, 123456});
             b->setYlabel(QStringLiteral("a long label"));
         }},
        {"nested", QSizeF(7, 4), "constrained",
         [](Figure &f) {
             // The left cell is split into two rows, so panels at two depths of nesting meet in
             // one layout.
             const auto gs = f.addGridspec(1, 2);
             const auto inner = gs->cell(0, 0)->subgridspec(2, 1);
             decorate(f.addSubplot(inner->cell(0)), 0);
             decorate(f.addSubplot(inner->cell(1)), 1);
             Axes *c = f.addSubplot(gs->cell(0, 1));
             c->plot({0, 1}, {0, 1e6});
             c->setTitle(QStringLiteral("right"));
         }},
        {"nested ratios", QSizeF(8, 5), "constrained",
         [](Figure &f) {
             // The two ratios belong to the two rows, upper to lower as 1 to 2. Below, {1, 1, 2}
             // does the same for the three columns of the nested grid.
             const auto gs = f.addGridspec(2, 1, {}, {}, {1, 2});
             decorate(f.addSubplot(gs->cell(0)), 0);
             GridLayoutParams p;
             p.wspace = 0.1;
             const auto inner = gs->cell(1)->subgridspec(1, 3, p, {1, 1, 2});
             // The x ranges end at 1, 10 and 100, so the outermost tick labels differ in width
             // from panel to panel.
             for (int i = 0; i < 3; ++i) {
                 Axes *a = f.addSubplot(inner->cell(0, i));
                 a->plot({0, std::pow(10.0, i)}, {0, 1});
                 a->setXlabel(QStringLiteral("x %1").arg(i));
             }
             f.suptitle(QStringLiteral("Nested grid"));
         }},
        {"bar for all", QSizeF(6, 5), "constrained",
         [](Figure &f) {
             const auto axs = f.subplots(2, 2);
             std::shared_ptr<ScalarMappable> im;
             for (std::size_t i = 0; i < axs.size(); ++i) {
                 // im is overwritten in each pass, so the bar belongs to the last map, whose
                 // values run from 0 to 476.
                 im = image(axs[i], double(i + 1));
                 axs[i]->setTitle(QStringLiteral("map %1").arg(i));
             }
             ColorbarOptions o;
             o.label = QStringLiteral("counts");
             f.colorbar(im, axs, o);
         }},
        {"bar for a row", QSizeF(7, 5), "constrained",
         [](Figure &f) {
             const auto axs = f.subplots(2, 3);
             std::shared_ptr<ScalarMappable> im;
             for (std::size_t i = 0; i < axs.size(); ++i) {
                 decorate(axs[i], int(i));
                 im = image(axs[i], 1);
             }
             // Boxes are paired by index, so the order of the two colorbar calls is part of the
             // case: swapped, each bar would be held against the other's box.
             ColorbarOptions bottom;
             bottom.location = QStringLiteral("bottom");
             bottom.shrink = 0.8;
             // Indices 3 to 5 of the flat list are the second row of the 2 x 3 grid.
             f.colorbar(im, {axs[3], axs[4], axs[5]}, bottom);
             f.colorbar(im, axs[0]);
         }},
        {"compressed", QSizeF(6, 6), "compressed",
         [](Figure &f) {
             const auto axs = f.subplots(2, 2);
             std::shared_ptr<ScalarMappable> im;
             for (std::size_t i = 0; i < axs.size(); ++i) {
                 // The images keep their default aspect here, as a compressed layout is about
                 // closing the gaps that axes of fixed aspect leave.
                 im = image(axs[i], 1, false);
                 axs[i]->setTitle(QStringLiteral("image %1").arg(i));
             }
             ColorbarOptions o;
             o.shrink = 0.6;
             f.colorbar(im, axs, o);
         }},
        {"pads", QSizeF(6.4, 4.8), "constrained",
         [](Figure &f) {
             // The width pad comes first and the height pad second, the order in which
             // constrainedLayoutPads() returns them.
             f.setConstrainedLayoutPads(0.3, 0.2, 0.1, 0.15);
             const auto axs = f.subplots(2, 2);
             for (std::size_t i = 0; i < axs.size(); ++i)
                 decorate(axs[i], int(i));
             f.suptitle(QStringLiteral("Pads"));
         }},
        {"span and nested", QSizeF(7, 6), "constrained",
         [](Figure &f) {
             const auto gs = f.addGridspec(2, 2);
             // Row and column ends are exclusive: 0 to 1 and 0 to 2 are the whole upper row.
             decorate(f.addSubplot(gs->span(0, 1, 0, 2)), 0);
             decorate(f.addSubplot(gs->cell(1, 0)), 1);
             const auto inner = gs->cell(1, 1)->subgridspec(2, 2);
             // i / 2 is the row and i % 2 the column, so i = 3 lands in cell (1, 1) with a curve
             // up to 1000.
             for (int i = 0; i < 4; ++i)
                 f.addSubplot(inner->cell(i / 2, i % 2))->plot({0, 1}, {0, std::pow(10.0, i)});
         }},
        {"no layout", QSizeF(6, 4), "none",
         [](Figure &f) {
             // The grids are spaced separately, the outer one between its columns and the nested
             // one between its rows. The bar then takes its room to the left of the nested pair.
             GridLayoutParams outer, nested;
             outer.wspace = 0.3;
             nested.hspace = 0.5;
             const auto gs = f.addGridspec(1, 2, outer);
             f.addSubplot(gs->cell(0, 0));
             const auto inner = gs->cell(0, 1)->subgridspec(2, 1, nested);
             Axes *b = f.addSubplot(inner->cell(0));
             Axes *c = f.addSubplot(inner->cell(1));
             ColorbarOptions o;
             o.location = QStringLiteral("left");
             o.shrink = 0.9;
             f.colorbar(image(b, 1), {b, c}, o);
         }},
    };
    return table;
}

}  // namespace

// Every axes and bar of each figure where the reference puts it, within a hundredth of a pixel
// (text is measured as the reference measures it); the last figure has no layout.
TEST(ConstrainedOracle, AxesAndBarsSitWhereTheReferencePutsThem)
{
    rc().resetToDefaults();
    const QJsonObject ref = reference();
    for (const auto &[name, size, layout, build] : cases()) {
        // A name the reference lacks gives an empty array, which fails at the size check below.
        const QJsonArray want = ref[name].toArray();
        Figure fig(size, 100.0);
        // The engine is chosen before the figure is filled, since matplotlib decides by it how a
        // bar's axes is made.
        fig.setLayoutEngine(layout);
        build(fig);
        // No separate layout call is made: positions are read after rendering, when the layout has
        // been applied.
        fig.renderImage();
        const std::vector<Axes *> axes = fig.axes();
        ASSERT_EQ(qsizetype(axes.size()), want.size()) << name;
        // Positions are figure fractions, so the pixel tolerance is divided by the shorter side:
        // for 7 x 4.5 inches it is 0.01 / 450, or 2.2e-5, which along the 700 pixel side allows
        // 0.016 pixels.
        const double tol = 0.01 / (100.0 * std::min(size.width(), size.height()));
        for (std::size_t i = 0; i < axes.size(); ++i) {
            const QJsonArray b = want[qsizetype(i)].toArray();
            const Bbox p = axes[i]->position();
            const std::string what = std::string(name) + " axes " + std::to_string(i);
            EXPECT_NEAR(p.x0, b[0].toDouble(), tol) << what << " left";
            EXPECT_NEAR(p.y0, b[1].toDouble(), tol) << what << " bottom";
            EXPECT_NEAR(p.width(), b[2].toDouble(), tol) << what << " width";
            EXPECT_NEAR(p.height(), b[3].toDouble(), tol) << what << " height";
        }
    }
}

// A nested grid outside constrained layout fills its cell, with its own spacing; a bar over
// several axes takes its room from the box around them and gives it back on removal.
TEST(ConstrainedOracle, NestedGridsAndSharedBarsWithoutLayout)
{
    rc().resetToDefaults();
    Figure fig(QSizeF(6, 4), 100.0);
    const auto gs = fig.addGridspec(1, 2);
    GridLayoutParams p;
    p.hspace = 0.5;
    const auto inner = gs->cell(0, 1)->subgridspec(2, 1, p);
    Axes *top = fig.addSubplot(inner->cell(0));
    Axes *bottom = fig.addSubplot(inner->cell(1));
    // The nested grid must touch its cell's outer edges; hspace opens a gap between the rows and
    // no border around them.
    const Bbox cell = gs->cell(0, 1)->position(fig);
    EXPECT_DOUBLE_EQ(top->position().x0, cell.x0);
    EXPECT_DOUBLE_EQ(top->position().x1, cell.x1);
    EXPECT_DOUBLE_EQ(top->position().y1, cell.y1);
    EXPECT_DOUBLE_EQ(bottom->position().y0, cell.y0);
    // two rows with a gap of half a row between them
    EXPECT_NEAR(top->position().y0 - bottom->position().y1, 0.5 * top->position().height(), 1e-12);

    // Copies taken before the bar moves the axes; the checks below need them both for the shrunk
    // and for the restored boxes.
    const Bbox before[2] = {top->position(), bottom->position()};
    // The image is drawn with aspect auto, as a fixed aspect could change the top box by itself
    // and hide what the bar takes.
    const auto cb = fig.colorbar(image(top, 1), {top, bottom}, ColorbarOptions{});
    // the bar runs along both, each keeps its share of the height
    EXPECT_NEAR(cb->ax()->position().y0, bottom->position().y0, 1e-12);
    EXPECT_NEAR(cb->ax()->position().y1, top->position().y1, 1e-12);
    EXPECT_LT(top->position().x1, before[0].x1);
    // Both parents give up the same strip on the right, though just the top one holds the image.
    EXPECT_DOUBLE_EQ(top->position().x1, bottom->position().x1);
    EXPECT_NEAR(top->position().height(), before[0].height(), 1e-12);
    cb->remove();
    EXPECT_DOUBLE_EQ(top->position().x1, before[0].x1);
    EXPECT_DOUBLE_EQ(bottom->position().x1, before[1].x1);
}

// Bad layout names, pads and bar parents are refused and change nothing; a compressed layout of
// axes on two grids keeps the plain constrained layout.
TEST(ConstrainedOracle, RefusalsChangeNothing)
{
    rc().resetToDefaults();
    Figure fig(QSizeF(6, 4), 100.0);
    fig.setLayoutEngine(QStringLiteral("constrained"));
    // The throw has to leave the earlier engine in force, which the next line reads back.
    EXPECT_THROW(fig.setLayoutEngine(QStringLiteral("squeezed")), tvn::ValueError);
    EXPECT_EQ(fig.layoutEngine(), QStringLiteral("constrained"));
    // The first pad is valid and the second is not. The check of pads[0] below shows that 0.1 was
    // not stored before the throw.
    EXPECT_THROW(fig.setConstrainedLayoutPads(0.1, -0.2), tvn::ValueError);
    EXPECT_THROW(fig.setConstrainedLayoutPads(std::nan(""), {}), tvn::ValueError);
    const auto pads = fig.constrainedLayoutPads();
    EXPECT_DOUBLE_EQ(pads[0], rc().number("figure.constrained_layout.w_pad"));
    EXPECT_DOUBLE_EQ(pads[1], rc().number("figure.constrained_layout.h_pad"));
    // An empty pad means leave it as it is, so this changes the height pad alone.
    fig.setConstrainedLayoutPads({}, 0.5);
    EXPECT_DOUBLE_EQ(fig.constrainedLayoutPads()[1], 0.5);
    EXPECT_DOUBLE_EQ(fig.constrainedLayoutPads()[0], rc().number("figure.constrained_layout.w_pad"));

    const auto axs = fig.subplots(1, 2);
    const auto im = image(axs[0], 1);
    Figure other(QSizeF(3, 3), 100.0);
    Axes *stranger = other.addSubplot(1, 1, 1);
    // Taken before the refused calls, to show that a valid parent named beside a bad one was not
    // shrunk.
    const Bbox b0 = axs[0]->position();
    // The vector type is spelled out because a bare {} could also stand for a null Axes pointer,
    // which the single-parent call takes.
    EXPECT_THROW(fig.colorbar(im, std::vector<Axes *>{}, ColorbarOptions{}), tvn::ValueError);
    EXPECT_THROW(fig.colorbar(im, {axs[0], stranger}, ColorbarOptions{}), tvn::ValueError);
    EXPECT_THROW(fig.colorbar(im, {axs[0], axs[0]}, ColorbarOptions{}), tvn::ValueError);
    // Still the two panels: a refused call must not leave a bar's axes behind in the figure.
    EXPECT_EQ(fig.axes().size(), 2u);
    EXPECT_EQ(axs[0]->position().x1, b0.x1);

    // two and plain hold the same panels and differ in the engine alone, so equal boxes after
    // rendering mean that compressing did nothing.
    Figure two(QSizeF(6, 4), 100.0);
    two.setLayoutEngine(QStringLiteral("compressed"));
    Axes *a = two.addSubplot(1, 2, 1);
    Axes *b = two.addSubplot(2, 2, 4);
    image(a, 1, false);
    image(b, 1, false);
    Figure plain(QSizeF(6, 4), 100.0);
    plain.setLayoutEngine(QStringLiteral("constrained"));
    Axes *pa = plain.addSubplot(1, 2, 1);
    Axes *pb = plain.addSubplot(2, 2, 4);
    image(pa, 1, false);
    image(pb, 1, false);
    two.renderImage();
    plain.renderImage();
    // The original boxes are compared because these images keep their aspect, which changes the
    // active box after the layout.
    EXPECT_DOUBLE_EQ(a->position(true).x0, pa->position(true).x0);
    EXPECT_DOUBLE_EQ(b->position(true).y1, pb->position(true).y1);

    // a bar over axes of two grids lives on its first parent's grid, beside it and as long
    const auto cb = plain.colorbar(image(pa, 1), {pa, pb}, ColorbarOptions{});
    // Rendered again so that the layout runs with the bar in it; the boxes of the earlier render
    // were made without one.
    plain.renderImage();
    EXPECT_GT(cb->ax()->position(true).x0, pa->position(true).x1);
    EXPECT_NEAR(cb->ax()->position(true).y0, pa->position(true).y0, 1e-9);
    EXPECT_NEAR(cb->ax()->position(true).y1, pa->position(true).y1, 1e-9);
}
