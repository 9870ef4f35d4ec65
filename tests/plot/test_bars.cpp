// Bars, containers, curved and step patches, setp and the streaming histogram kernel without a
// reference interpreter: what each call adds and reads back, what a bad call leaves untouched,
// how containers reach legends and leave their axes, and what is drawn.
#include <algorithm>
#include <cmath>

#include <QImage>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "plot/axes.h"
#include "plot/collections.h"
#include "plot/colors.h"
#include "plot/figure.h"
#include "plot/hist.h"
#include "plot/legend.h"

using namespace tvn::plot;

namespace {

struct Fixture {
    FigurePtr fig = figure(QSizeF(4, 3), 100);
    Axes *ax = fig->addSubplot(1, 1, 1);
};

}  // namespace

TEST(Bars, ContainerHoldsWhatWasDrawnAndReadsBack)
{
    Fixture f;
    BarOptions o;
    o.label = "events";
    o.yerr = ErrorValues::symmetric({0.5});
    o.color = QVariantList{"red", "blue"};  // cycled over the bars
    o.tickLabels = {"a", "b", "c"};
    auto bc = f.ax->bar({1, 2, 3}, {4, -2, 1}, o);
    ASSERT_EQ(bc->patches().size(), 3u);
    EXPECT_EQ(bc->datavalues(), (std::vector<double>{4, -2, 1}));
    EXPECT_EQ(bc->orientation(), "vertical");
    EXPECT_EQ(bc->label(), "events");
    EXPECT_EQ(bc->patches()[1]->label(), "_nolegend_");
    EXPECT_DOUBLE_EQ(bc->patches()[1]->x(), 1.6);
    EXPECT_DOUBLE_EQ(bc->patches()[1]->height(), -2);
    EXPECT_EQ(toHex(bc->patches()[2]->facecolor()), "#ff0000");
    ASSERT_TRUE(bc->errorbar());
    EXPECT_FALSE(bc->errorbar()->dataLine());  // error bars only, no data line
    // the error bars and the bars are both in the container list, bars last
    ASSERT_EQ(f.ax->containers().size(), 2u);
    EXPECT_EQ(f.ax->containers().back(), bc);
    EXPECT_EQ(f.ax->xticks(), (std::vector<double>{1, 2, 3}));
    // bases are sticky: no margin below zero
    const auto [y0, y1] = f.ax->ylim();
    EXPECT_LT(y0, -2.5);
    EXPECT_GT(y1, 4.5);
}

TEST(Bars, BadCallsAddNothing)
{
    Fixture f;
    BarOptions labels;
    labels.labels = {"one"};
    EXPECT_THROW(f.ax->bar({1, 2}, {1, 2}, labels), tvn::ValueError);
    ErrorbarOptions negative;
    negative.yerr = ErrorValues::symmetric({-1});
    EXPECT_THROW(f.ax->errorbar({1, 2}, {1, 2}, negative), tvn::ValueError);
    BarOptions badErr;
    badErr.yerr = ErrorValues::asymmetric({0.1, 0.1}, {0.2, -0.2});
    EXPECT_THROW(f.ax->bar({1, 2}, {1, 2}, badErr), tvn::ValueError);
    BarOptions align;
    align.align = "left";
    EXPECT_THROW(f.ax->bar({1}, {1}, align), tvn::ValueError);
    EXPECT_THROW(f.ax->bar({1, 2, 3}, {1, 2}), tvn::ValueError);
    HistOptions h;
    h.histtype = "steps";
    const std::vector<double> v = {1, 2, 3};
    EXPECT_THROW(f.ax->hist(v, h), tvn::ValueError);
    HistOptions unknown;
    unknown.props.insert("markersize", 3);  // no patch property
    EXPECT_THROW(f.ax->hist(v, unknown), AttributeError);
    StackplotOptions s;
    s.baseline = "flat";
    EXPECT_THROW(f.ax->stackplot({1, 2}, {{1, 2}}, s), tvn::ValueError);
    FillBetweenOptions fb;
    fb.where = {true};
    EXPECT_THROW(f.ax->fillBetween({1, 2}, {1, 2}, {0}, fb), tvn::ValueError);
    EXPECT_TRUE(f.ax->children().empty());
    EXPECT_TRUE(f.ax->containers().empty());
}

TEST(Bars, ContainersReachTheLegendAndLeaveTogether)
{
    Fixture f;
    BarOptions b;
    b.label = "bars";
    b.yerr = ErrorValues::symmetric({0.2});
    auto bars = f.ax->bar({0, 1}, {1, 2}, b);
    ErrorbarOptions e;
    e.label = "mean";
    e.yerr = ErrorValues::symmetric({0.3});
    e.capsize = 2;
    auto eb = f.ax->errorbar({0, 1}, {1.5, 2.5}, e);
    StemOptions s;
    s.label = "stems";
    auto st = f.ax->stem({0, 1}, {0.5, 1}, s);
    Legend *leg = f.ax->legend();
    ASSERT_EQ(leg->handles().size(), 3u);
    EXPECT_EQ(leg->handles()[0], bars);
    EXPECT_EQ(leg->handles()[1], eb);
    EXPECT_EQ(leg->handles()[2], st);
    // the legend draws each container's handle
    QImage img = f.fig->renderImage();
    EXPECT_FALSE(img.isNull());

    const std::size_t before = f.ax->children().size();
    bars->remove();
    // the two rectangles; the bars' error bars are a container of their own and stay
    EXPECT_EQ(f.ax->children().size(), before - 2);
    EXPECT_EQ(f.ax->containers().size(), 3u);
    st->remove();  // marker line, stem lines, base line
    EXPECT_EQ(f.ax->children().size(), before - 5);
    f.ax->cla();
    EXPECT_TRUE(f.ax->containers().empty());
}

TEST(Bars, SetpReachesEveryArtistOrNone)
{
    Fixture f;
    auto bc = f.ax->bar({0, 1, 2}, {1, 2, 3});
    auto line = f.ax->plot({0, 1}, {1, 1});
    setp(std::vector<ArtistPtr>{bc, line}, tvn::Dict{{"alpha", 0.5}, {"visible", false}});
    for (const auto &p : bc->patches()) {
        EXPECT_EQ(p->alpha(), 0.5);
        EXPECT_FALSE(p->visible());
    }
    EXPECT_FALSE(line->visible());
    // "hatch" is no line property: nothing changes, the bars included
    EXPECT_THROW(setp(std::vector<ArtistPtr>{bc, line}, tvn::Dict{{"visible", true}, {"hatch", "//"}}), AttributeError);
    EXPECT_FALSE(bc->patches()[0]->visible());
    EXPECT_FALSE(line->visible());
}

TEST(Patches, CurvedShapesAndStepsInDataLimits)
{
    Fixture f;
    // an ellipse 4 wide and 2 high turned upright spans 2 in x and 4 in y
    auto e = std::make_shared<Ellipse>(QPointF(10, 20), 4, 2, 90);
    f.ax->addPatch(e);
    const Bbox d = f.ax->dataLim();
    EXPECT_NEAR(d.x0, 9, 1e-9);
    EXPECT_NEAR(d.x1, 11, 1e-9);
    EXPECT_NEAR(d.y0, 18, 1e-9);
    EXPECT_NEAR(d.y1, 22, 1e-9);
    const QRectF turned = std::make_shared<Ellipse>(QPointF(0, 0), 4, 2, 45)->path().boundingRect();
    EXPECT_NEAR(turned.width(), 2 * std::sqrt(2.5), 1e-6);  // sqrt(a^2 cos^2 + b^2 sin^2) each side

    Circle c(QPointF(1, 1), 2);
    c.set("radius", 3.0);
    EXPECT_EQ(c.get("radius").toDouble(), 3.0);
    EXPECT_NEAR(c.path().boundingRect().width(), 6, 1e-9);

    Wedge w(QPointF(0, 0), 1, 0, 90);
    EXPECT_TRUE(w.path().contains(QPointF(0.3, 0.3)));
    EXPECT_FALSE(w.path().contains(QPointF(-0.3, 0.3)));
    Wedge ring(QPointF(0, 0), 1, 0, 360, 0.5);
    EXPECT_FALSE(ring.path().contains(QPointF(0.1, 0.1)));  // the hole
    EXPECT_TRUE(ring.path().contains(QPointF(0.7, 0.1)));

    Arc arc(QPointF(0, 0), 2, 2, 0, 0, 180);
    EXPECT_FALSE(arc.fill());
    EXPECT_NEAR(arc.path().boundingRect().top(), 0, 1e-9);  // the upper half only

    EXPECT_THROW(StepPatch({1, 2}, {0, 1}, std::nullopt), tvn::ValueError);
    EXPECT_THROW(StepPatch({1}, {0, std::nan("")}, std::nullopt), tvn::ValueError);
    StepPatch sp({1, 2}, {0, 1, 2}, std::vector<double>{0});
    EXPECT_THROW(sp.setData(std::vector<double>{1, 2, 3}), tvn::ValueError);
    EXPECT_EQ(sp.values(), (std::vector<double>{1, 2}));  // a refused change keeps the old data
}

TEST(Patches, BarsDrawInTheirColour)
{
    Fixture f;
    BarOptions o;
    o.color = "#2ca02c";
    f.ax->bar({0}, {1}, o);
    f.ax->setXlim(-1, 1);
    f.ax->setYlim(0, 2);
    const QImage img = f.fig->renderImage().convertToFormat(QImage::Format_RGB32);
    // the middle of the axes box lies inside the bar's lower half
    const Bbox box = f.ax->windowBox();
    const QRgb inside = img.pixel(int((box.x0 + box.x1) / 2), img.height() - int(box.y0 + 0.25 * box.height()));
    EXPECT_EQ(QColor(inside).name(), "#2ca02c");
    const QRgb above = img.pixel(int((box.x0 + box.x1) / 2), img.height() - int(box.y0 + 0.75 * box.height()));
    EXPECT_EQ(QColor(above).name(), "#ffffff");
}

TEST(HistogramKernel, PiecesAddUpAcrossThePool)
{
    // more values than one piece of the parallel pass, with weights and values on every edge
    const std::size_t n = (std::size_t(1) << 21) + 12345;
    std::vector<double> x(n), w(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = double(i % 100) / 10.0;  // 0.0 .. 9.9, each repeated
        w[i] = 0.5;
    }
    const Histogram h = histogram(x, Bins::ofCount(10), std::pair{0.0, 10.0});
    double total = 0;
    for (double c : h.counts)
        total += c;
    EXPECT_EQ(total, double(n));
    const std::vector<double> counts = histogramCounts(x, h.edges, w, true);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(counts[i], 0.5 * h.counts[i]);
    // uneven edges count the same values
    const std::vector<double> uneven = histogramCounts(x, h.edges, {}, false);
    EXPECT_EQ(uneven, h.counts);
}

TEST(HistogramKernel, QuantileRulesSelectExactlyAcrossPieces)
{
    // negative, tied and spread values over several pieces; the rule's width must come from the
    // exact quartiles, as a sorted copy gives them
    const std::size_t n = 3 * (std::size_t(1) << 20) + 7;
    std::vector<double> x(n);
    std::uint64_t s = 3;
    for (double &v : x) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        v = std::round(double(s >> 11) / double(1ULL << 53) * 2000.0) / 8.0 - 50.0;
    }
    std::vector<double> sorted = x;
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&](double q) {
        const double idx = q * double(n - 1);
        const auto lo = std::size_t(std::floor(idx));
        const double t = idx - double(lo);
        const double a = sorted[lo], b = sorted[lo + 1];
        return t >= 0.5 ? b - (b - a) * (1 - t) : a + (b - a) * t;
    };
    const double width = 2.0 * (pct(0.75) - pct(0.25)) * std::pow(double(n), -1.0 / 3.0);
    const double ptp = sorted.back() - sorted.front();
    const std::vector<double> edges = histogramBinEdges({x}, Bins::ofRule("fd"));
    EXPECT_EQ(edges.size(), std::size_t(std::ceil(ptp / width)) + 1);
    EXPECT_EQ(edges.front(), sorted.front());
    EXPECT_EQ(edges.back(), sorted.back());
}
