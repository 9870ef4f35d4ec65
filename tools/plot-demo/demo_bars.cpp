// Demo pages of bars, error bars, stems, histograms, stairs, stacked areas, filled bands and the
// curved patches: two figures of six panels each, written as PNG, SVG and PDF beside the main
// demo figure.
#include <cmath>
#include <cstdio>

#include <QString>

#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/legend.h"

using namespace tvn::plot;

namespace {

// Exercises the bar, histogram, error-bar, area and patch calls on computed data and saves the
// results. dwellTimes supplies repeatable exponential samples that the histogram panels of
// barsPage share, while areasPage computes its curves in place and repeats the same generator step
// for its point cloud. Both pages fill an option struct, pass it to one of the axes of a 2 by 3
// grid, and call tightLayout once every panel has its content. writeBarsPages builds both figures
// before it saves either.
std::vector<double> dwellTimes(std::size_t n, double tau, std::uint64_t seed)
{
    std::vector<double> v(n);
    for (double &x : v) {
        // Unsigned overflow wraps modulo 2^64, which the generator relies on. The seed is a
        // by-value parameter, so the caller's copy stays unchanged.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Turns a uniform number u into an exponential one with mean tau: u = 0.5 and tau = 0.3
        // give 0.208. The top 53 bits fit a double exactly, and the added half keeps u above zero,
        // where the logarithm would be infinite.
        x = -tau * std::log((double(seed >> 11) + 0.5) / double(1ULL << 53));
    }
    return v;
}

FigurePtr barsPage()
{
    FigurePtr fig = figure(QSizeF(12, 7), 100);
    std::vector<Axes *> ax = fig->subplots(2, 3);

    BarOptions b;
    b.yerr = ErrorValues::symmetric({4, 6, 3, 8});
    b.capsize = 4;
    b.tickLabels = {"open", "blocked", "partial", "noise"};
    b.label = "mean current";
    auto bars = ax[0]->bar({0, 1, 2, 3}, {120, 62, 88, 15}, b);
    // The initialiser is positional, so it depends on the field order of BarLabelOptions. The
    // format turns a height of 120 into "120 pA".
    ax[0]->barLabel(*bars, BarLabelOptions{{}, "%g pA", "edge", 3, {}});
    ax[0]->setTitle("bar, yerr, bar_label");
    ax[0]->legend();

    BarOptions h;
    h.xerr = ErrorValues::asymmetric({2, 1, 3}, {4, 2, 1});
    h.color = QVariantList{"C1", "C2", "C3"};
    auto hbars = ax[1]->barh({0, 1, 2}, {12, -7, 5}, h);
    BarLabelOptions center;
    center.labelType = "center";
    center.props.insert("color", "white");
    ax[1]->barLabel(*hbars, center);
    ax[1]->setTitle("barh, xerr, centred labels");

    // The seeds differ on purpose: with equal seeds the second set would be the first 1500 values
    // of the first, scaled by 0.8 / 0.3.
    const std::vector<double> short_ = dwellTimes(2000, 0.3, 1), long_ = dwellTimes(1500, 0.8, 2);
    HistOptions multi;
    multi.bins = Bins::ofRule("auto");
    multi.label = {"short", "long"};
    ax[2]->hist(std::vector<Values>{short_, long_}, multi);
    HistOptions step;
    step.bins = Bins::ofRule("auto");
    step.histtype = "step";
    step.props.insert("linewidth", 1.5);
    step.color = {"k"};
    step.label = {"all (step)"};
    // Pools all 3500 samples; the reverse cumulative curve in the next panel uses them again.
    std::vector<double> all = short_;
    all.insert(all.end(), long_.begin(), long_.end());
    ax[2]->hist(all, step);
    ax[2]->setTitle("hist: bars side by side, step");
    ax[2]->legend();

    HistOptions stacked;
    stacked.bins = Bins::ofCount(25);
    stacked.histtype = "stepfilled";
    stacked.stacked = true;
    stacked.label = {"short", "long"};
    stacked.props.insert("alpha", 0.7);
    ax[3]->hist(std::vector<Values>{short_, long_}, stacked);
    HistOptions cumulative;
    cumulative.bins = Bins::ofCount(25);
    cumulative.histtype = "step";
    // A negative value accumulates from the right, so with density the curve starts at 1 and
    // falls.
    cumulative.cumulative = -1;
    cumulative.density = true;
    cumulative.orientation = "vertical";
    cumulative.label = {"survival (density, cumulative -1)"};
    // The curve runs between 0 and 1 and would look flat against bin counts in the hundreds, so it
    // gets its own y axis.
    Axes *twin = ax[3]->twinx();
    twin->hist(all, cumulative);
    ax[3]->setTitle("stacked stepfilled, reverse cumulative");
    ax[3]->legend();

    std::vector<double> x, y;
    for (int i = 0; i < 10; ++i) {
        x.push_back(i);
        y.push_back(50 + 20 * std::sin(i / 2.0));
    }
    ErrorbarOptions e;
    // The parentheses matter: they make ten copies of 3, where braces would make the two values 10
    // and 3.
    e.yerr = ErrorValues::asymmetric(std::vector<double>(10, 3), std::vector<double>(10, 6));
    e.xerr = ErrorValues::symmetric({0.2});
    e.capsize = 3;
    e.fmt = "o-";
    e.uplims = {false, false, true, false, false, false, true, false, false, false};
    // Every second point keeps its error bars. The limit flags above are set at indices 2 and 6,
    // both even, so they fall on points that are kept.
    e.errorevery = 2;
    e.label = "event rate";
    ax[4]->errorbar(x, y, e);
    ax[4]->setTitle("errorbar: asymmetric, limits, every 2nd");
    ax[4]->legend();

    StemOptions s;
    s.label = "spectral lines";
    s.bottom = 1;
    ax[5]->stem(x, y, s);
    StemOptions sh;
    sh.linefmt = "C2:";
    sh.markerfmt = "D";
    sh.orientation = "horizontal";
    sh.label = "horizontal";
    // Sized from x because the loop writes by index; the values run from 10 to 37.
    std::vector<double> yh(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        yh[i] = 10 + 3 * x[i];
    ax[5]->stem(x, yh, sh);
    ax[5]->setTitle("stem");
    ax[5]->legend();
    fig->tightLayout();
    return fig;
}

FigurePtr areasPage()
{
    FigurePtr fig = figure(QSizeF(12, 7), 100);
    std::vector<Axes *> ax = fig->subplots(2, 3);

    StairsOptions st;
    // Six edges bound five steps, so there must be one more edge than values.
    st.edges = {0, 1, 2.5, 3, 5, 6};
    st.label = "steps";
    // The NaN belongs to the step from 3 to 5, which has no height to draw.
    ax[0]->stairs({3, 5, 2, std::nan(""), 4}, st);
    StairsOptions filled;
    filled.fill = true;
    // One baseline value per step: the first is filled from 1 to 2, the third from 0 to 1.
    filled.baseline = std::vector<double>{1, 0.5, 0, 0.5, 1};
    filled.props.insert("alpha", 0.5);
    filled.label = "filled to a stepped baseline";
    ax[0]->stairs({2, 4, 1, 3, 2}, filled);
    ax[0]->setTitle("stairs");
    ax[0]->legend();

    std::vector<double> t;
    std::vector<std::vector<double>> layers(3);
    for (int i = 0; i <= 40; ++i) {
        t.push_back(i);
        // Each layer gets one value per t, so the lengths stay equal at 41. The offsets exceed the
        // amplitudes, which keeps every layer positive and the stack from folding over itself.
        layers[0].push_back(2 + std::sin(i / 5.0));
        layers[1].push_back(1.5 + std::cos(i / 7.0));
        layers[2].push_back(1 + 0.8 * std::sin(i / 3.0 + 1));
    }
    StackplotOptions zero;
    zero.labels = {"A", "B", "C"};
    ax[1]->stackplot(t, layers, zero);
    ax[1]->setTitle("stackplot baseline zero");
    ax[1]->legend();
    StackplotOptions wiggle;
    wiggle.baseline = "weighted_wiggle";
    ax[2]->stackplot(t, layers, wiggle);
    ax[2]->setTitle("stackplot weighted_wiggle");

    std::vector<double> fx, f1, f2;
    for (int i = 0; i <= 60; ++i) {
        fx.push_back(i / 6.0);
        f1.push_back(std::sin(i / 6.0));
        f2.push_back(0.3 * std::cos(i / 4.0));
    }
    FillBetweenOptions above, below;
    for (std::size_t i = 0; i < fx.size(); ++i) {
        // The two conditions are complementary, so each sample belongs to exactly one fill. At i =
        // 0 the curves are 0 and 0.3, which goes to below.
        above.where.push_back(f1[i] >= f2[i]);
        below.where.push_back(f1[i] < f2[i]);
    }
    // The masks switch only at samples, but the curves cross between them, first between x = 1/6
    // and 1/3. Interpolating carries both fills to the crossing instead of leaving a gap.
    above.interpolate = below.interpolate = true;
    above.props.insert("facecolor", "C2");
    below.props.insert("facecolor", "C3");
    ax[3]->plot(fx, f1, "k-");
    ax[3]->plot(fx, f2, "k--");
    ax[3]->fillBetween(fx, f1, f2, above);
    ax[3]->fillBetween(fx, f1, f2, below);
    ax[3]->setTitle("fill_between where, interpolate");

    FillBetweenOptions stepped;
    // The height changes halfway between samples, for example at 2.5 between 2 and 3.
    stepped.step = "mid";
    stepped.alpha = 0.4;
    std::vector<double> coarse = {0, 1, 2, 3, 4, 5}, c1 = {1, 3, 2, 4, 3, 1};
    ax[4]->fillBetween(coarse, c1, {0}, stepped);
    ax[4]->plot(coarse, c1, "o");
    FillBetweenOptions horizontal;
    horizontal.alpha = 0.3;
    // Here coarse holds the y positions, and the band runs from x = 5.5 to the listed values,
    // clear of the first fill, which ends at x = 5.
    ax[4]->fillBetweenx(coarse, {5.5}, std::vector<double>{6, 7, 6.5, 7.5, 6, 5.8}, horizontal);
    ax[4]->setTitle("fill_between step mid, fill_betweenx");

    // a confidence ellipse around a correlated point cloud, and the other curved patches
    std::vector<double> px, py;
    std::uint64_t seed = 5;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double u = (double(seed >> 11) + 0.5) / double(1ULL << 53);
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double v = (double(seed >> 11) + 0.5) / double(1ULL << 53);
        // The Box-Muller transform: u and v give two independent standard normal numbers, g1 and
        // g2.
        const double g1 = std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
        const double g2 = std::sqrt(-2 * std::log(u)) * std::sin(2 * M_PI * v);
        px.push_back(g1);
        // Sharing g1 correlates the coordinates: the variance of y is 0.64 + 0.16 = 0.8 and the
        // correlation about 0.89.
        py.push_back(0.8 * g1 + 0.4 * g2);
    }
    ax[5]->plot(px, py, ".")->setMarkersize(3);
    // The ellipse is given by constants, not computed from the points, so it does not follow a
    // change to the mix above. Its 38.7 degrees is the angle of slope 0.8.
    auto ellipse = std::make_shared<Ellipse>(QPointF(0, 0), 5.4, 1.6, 38.7);
    ellipse->setFacecolor("none");
    ellipse->setEdgecolor("C3");
    ellipse->setLinewidth(2);
    ax[5]->addPatch(ellipse);
    auto wedge = std::make_shared<Wedge>(QPointF(3, -2.5), 1.0, 20, 300, 0.4);
    wedge->setFacecolor("C1");
    ax[5]->addPatch(wedge);
    auto circle = std::make_shared<Circle>(QPointF(-3, 2.5), 0.6);
    circle->setFacecolor("C4");
    circle->setAlpha(0.6);
    ax[5]->addPatch(circle);
    auto arc = std::make_shared<Arc>(QPointF(-3, -2.5), 2.0, 1.2, 0, 0, 230);
    arc->setEdgecolor("k");
    arc->setLinewidth(1.5);
    ax[5]->addPatch(arc);
    // setp: one look for every patch at once
    setp(std::vector<ArtistPtr>{wedge, circle}, tvn::Dict{{"edgecolor", "k"}, {"linewidth", 1.0}});
    ax[5]->setTitle("Ellipse, Wedge, Circle, Arc; setp");
    fig->tightLayout();
    return fig;
}

}  // namespace

void writeBarsPages(const QString &base)
{
    const std::pair<const char *, FigurePtr> pages[] = {{"bars", barsPage()}, {"areas", areasPage()}};
    for (const auto &[name, fig] : pages)
        for (const char *ext : {"png", "svg", "pdf"}) {
            // The three-argument form substitutes in one pass, so a percent sign and digit inside
            // base are left alone. A base of "plot-demo" gives "plot-demo-bars.png".
            const QString path = QStringLiteral("%1-%2.%3").arg(base, QLatin1String(name), QLatin1String(ext));
            fig->savefig(path);
            std::printf("wrote %s\n", path.toLocal8Bit().constData());
        }
}
