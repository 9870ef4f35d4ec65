// The figure-level distribution plot: facets by row and column values, one histogram, density or
// empirical distribution per hue level, the hue legend outside the panels.
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "plot/collections.h"
#include "plot/containers.h"
#include "plot/contour.h"
#include "plot/hist.h"
#include "plot/legend.h"
#include "plot/lines.h"
#include "plot/mesh.h"
#include "plot/patches.h"
#include "plot/rcparams.h"
#include "plot/statgridutil.h"
#include "plot/statplot.h"

namespace tvn::plot::stat {

namespace {

// Draws a distribution plot as a grid of panels, with table rows split by facet and hue level.
// displot checks the options, builds the levels and panels, and sorts rows into groups indexed by
// panel and then hue; two data columns go to the bivariate helpers, one is drawn as bars, curves
// or steps. On a log axis values are binned and smoothed as log10 and turned back into data units
// just before drawing. Group shares under a common norm refer to the total count of used rows.
// Labels, titles and legend come last, followed by the layout that positions them.
const QStringList kHistStats = {"count", "frequency", "density", "probability", "proportion", "percent"};

// Lowers the rest of the word too, so "percent" becomes the axis label "Percent". The empty text
// is returned as it is.
QString capitalized(const QString &s)
{
    return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1).toLower();
}

// The rows of one panel and hue level, as values of the data variable (log10 on a log axis).
struct Group {
    int facet = 0;  // index into the grid's axes
    int hue = -1;   // level, -1 without hue
    // Holds finite values whose row has a level for every grouping column in use. On a log axis
    // they are already logarithms, so they must be raised to a power of ten before an artist gets
    // them.
    std::vector<double> values;
};

// Rescales the cell counts in place. Cells are stored with y running fastest, so i / ny is the x
// bin and i % ny the y bin: with 3 y bins, cell 7 is x bin 2 and y bin 1. The "count" statistic
// matches no case and stays unchanged.
void scaleHeights(std::vector<double> &h, const std::vector<double> &xe, const std::vector<double> &ye,
                  const QString &stat)
{
    const std::size_t ny = ye.size() - 1;
    // The total is taken before the loop because the heights are overwritten one by one.
    double sum = 0;
    for (double v : h)
        sum += v;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const double area = (xe[i / ny + 1] - xe[i / ny]) * (ye[i % ny + 1] - ye[i % ny]);
        if (stat == QLatin1String("density"))
            h[i] = h[i] / sum / area;
        else if (stat == QLatin1String("probability") || stat == QLatin1String("proportion"))
            h[i] /= sum;
        else if (stat == QLatin1String("percent"))
            h[i] = h[i] / sum * 100;
        else if (stat == QLatin1String("frequency"))
            h[i] /= area;
    }
}

}  // namespace

// Works in passes: bin edges, the colour limit, heights for each group, then the meshes. The limit
// has to be known before the first mesh so that all panels and hue levels share one scale. Group
// values arrive as log10 when logScale is set.
std::vector<ArtistPtr> bivariateHistograms(const std::vector<PairGroup> &groups, const Bins &rule, const QString &stat,
                                           bool subsets, bool commonNorm, const std::vector<Rgba> &hueColors,
                                           const Rgba &single, bool logScale, const Bins *yRule)
{
    // numpy's edges of each variable, over every group together when there are several
    auto edgesOf = [&](bool alongX, const std::vector<const PairGroup *> &of) {
        std::vector<Values> vals;
        for (const PairGroup *gr : of)
            vals.emplace_back(alongX ? gr->x : gr->y);
        // A single rule serves both directions unless a separate one for y is given.
        return histogramBinEdges(vals, alongX || !yRule ? rule : *yRule);
    };
    std::vector<const PairGroup *> all;
    std::size_t total = 0;
    for (const PairGroup &gr : groups)
        if (!gr.x.empty()) {
            all.push_back(&gr);
            total += gr.x.size();
        }
    // Without points there are no edges to compute, so nothing is drawn and no legend handles come
    // back.
    if (all.empty())
        return {};
    // Weighting by share makes sense just when the data is split, so the flag is dropped for an
    // undivided plot.
    commonNorm = commonNorm && subsets;
    std::vector<double> commonX, commonY;
    if (subsets) {
        commonX = edgesOf(true, all);
        commonY = edgesOf(false, all);
    }
    struct Drawn {
        std::vector<double> xe, ye, heights;
    };
    // Indexed like the groups. An entry whose heights stay empty marks a group without points,
    // which the drawing pass skips.
    std::vector<Drawn> drawn(groups.size());
    // The colour norm reaches the largest height of any panel's histogram of all its hue levels
    // together (seaborn's subsets by facet alone), before the common norm.
    double vmax = 0;
    // Lists the panels that hold data in order of first use, without repeats, since several hue
    // levels share one.
    std::vector<Axes *> panels;
    for (const PairGroup *gr : all)
        if (std::find(panels.begin(), panels.end(), gr->ax) == panels.end())
            panels.push_back(gr->ax);
    for (Axes *ax : panels) {
        std::vector<double> px, py;
        for (const PairGroup *gr : all)
            if (gr->ax == ax) {
                px.insert(px.end(), gr->x.begin(), gr->x.end());
                py.insert(py.end(), gr->y.begin(), gr->y.end());
            }
        // Pools a panel's hue levels into one temporary group so that the same edge and count
        // steps apply to it as to a single level.
        const PairGroup whole{ax, -1, px, py};
        const std::vector<double> xe = subsets ? commonX : edgesOf(true, {&whole});
        const std::vector<double> ye = subsets ? commonY : edgesOf(false, {&whole});
        std::vector<double> h = histogram2dCounts(px, py, xe, ye);
        scaleHeights(h, xe, ye, stat);
        for (double v : h)
            vmax = std::max(vmax, v);
    }
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const PairGroup &gr = groups[k];
        if (gr.x.empty())
            continue;
        Drawn &d = drawn[k];
        d.xe = subsets ? commonX : edgesOf(true, {&gr});
        d.ye = subsets ? commonY : edgesOf(false, {&gr});
        d.heights = histogram2dCounts(gr.x, gr.y, d.xe, d.ye);
        scaleHeights(d.heights, d.xe, d.ye, stat);
        // Weights a group by its share of the points: 30 of 120 points multiply the heights by
        // 0.25, and the percentages of all groups then add up to 100 together. Plain counts
        // already compare directly and are left alone.
        if (commonNorm && stat != QLatin1String("count"))
            for (double &h : d.heights)
                h *= double(gr.x.size()) / double(total);
    }
    // Edges are spaced evenly in log10, and the drawing needs data units: edges 0, 1, 2 become 1,
    // 10, 100. The argument is a copy, so the stored edges stay as they are.
    auto back = [&](std::vector<double> v) {
        if (logScale)
            for (double &e : v)
                e = std::pow(10.0, e);
        return v;
    };
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const Drawn &d = drawn[k];
        if (d.heights.empty())
            continue;
        const PairGroup &gr = groups[k];
        const std::size_t nx = d.xe.size() - 1, ny = d.ye.size() - 1;
        // cells at or below zero are masked; the mesh is C[y][x]
        std::vector<double> c(nx * ny);
        for (std::size_t ix = 0; ix < nx; ++ix)
            for (std::size_t iy = 0; iy < ny; ++iy) {
                const double h = d.heights[ix * ny + iy];
                // The histogram stores y fastest and the mesh expects x fastest, so the indices
                // are swapped here. Empty cells become NaN and stay blank instead of taking the
                // map's lightest colour.
                c[iy * nx + ix] = h <= 0 ? NAN : h;
            }
        MeshGrid grid;
        grid.x = back(d.xe);
        grid.y = back(d.ye);
        MeshOptions mo;
        mo.shading = QStringLiteral("flat");
        // Hue -1 means that no hue column is in use. Otherwise the level is an index, so hueColors
        // needs an entry for each level that occurs.
        mo.cmapObject = colormapFromColor(gr.hue < 0 ? single : hueColors[std::size_t(gr.hue)]);
        mo.vmin = 0;
        mo.vmax = vmax;
        QuadMeshPtr mesh = gr.ax->pcolormesh(std::move(c), int(ny), int(nx), grid, mo);
        // Sticky edges would hold the axis limits at the mesh border; clearing them lets the
        // normal margins apply.
        mesh->stickyX().clear();
        mesh->stickyY().clear();
    }
    std::vector<ArtistPtr> handles;
    // Makes one patch per hue colour in level order, also for levels without points, so the
    // handles pair up with the labels by position. The patches belong to the legend and are not
    // added to a panel.
    for (const Rgba &c : hueColors) {
        auto p = std::make_shared<Rectangle>(QPointF(0, 0), 1, 1);
        p->setFacecolor(QVariant(c.toTuple()));
        p->setEdgecolor(QVariant(c.toTuple()));
        handles.push_back(p);
    }
    return handles;
}

// Estimates all densities first and draws afterwards, because common contour levels need every
// group's density at once. Groups for which no density can be formed are passed over, but their
// points still count in the total.
std::vector<ArtistPtr> bivariateDensities(const std::vector<PairGroup> &groups, const KdeOptions &options, bool subsets,
                                          bool commonNorm, bool fill, const std::vector<Rgba> &hueColors,
                                          const Rgba &single, bool logScale)
{
    commonNorm = commonNorm && subsets;
    std::size_t total = 0;
    for (const PairGroup &gr : groups)
        total += gr.x.size();
    std::vector<std::optional<Kde2d>> dens(groups.size());
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const PairGroup &gr = groups[k];
        if (!densityPossible(gr.x) || !densityPossible(gr.y))
            continue;
        // Done outside the try block on purpose: kde2dGrid makes the same check, but its error
        // would be caught below and the group would vanish without a message.
        if (options.cumulative)
            checkCumulativeGrid(gr.x.size(), options.gridsize);
        try {
            dens[k] = kde2dGrid(gr.x, gr.y, options);
        } catch (const ValueError &) {
            continue;  // points on one line: no density, as seaborn skips the group
        }
        // Shares must be applied before the levels are found, since isoProportionLevels pools the
        // values of all groups and compares them directly.
        if (commonNorm)
            for (double &d : dens[k]->density)
                d *= double(gr.x.size()) / double(total);
        if (logScale) {
            // Just the grid coordinates go back to data units. The density values stay per unit of
            // log10, as they were estimated.
            for (double &v : dens[k]->gx)
                v = std::pow(10.0, v);
            for (double &v : dens[k]->gy)
                v = std::pow(10.0, v);
        }
    }
    // The lowest contour encloses 95 percent of the mass, and the ten levels step evenly in mass
    // from there up to the peak.
    constexpr double kThresh = 0.05;
    constexpr int kLevels = 10;
    std::vector<const std::vector<double> *> all;
    for (const auto &d : dens)
        if (d)
            all.push_back(&d->density);
    const std::vector<double> common = isoProportionLevels(all, kThresh, kLevels);
    for (std::size_t k = 0; k < groups.size(); ++k) {
        if (!dens[k])
            continue;
        const Kde2d &d = *dens[k];
        const Rgba c = groups[k].hue < 0 ? single : hueColors[std::size_t(groups[k].hue)];
        ContourOptions co;
        co.levels = commonNorm ? common : isoProportionLevels({&d.density}, kThresh, kLevels);
        // equal levels (a flat density) cannot be drawn; the group is left out
        if (std::adjacent_find(co.levels.begin(), co.levels.end(), std::greater_equal<double>()) != co.levels.end())
            continue;
        MeshGrid grid;
        grid.x = d.gx;
        grid.y = d.gy;
        if (fill) {
            // A filled plot shades from light to dark in the group's hue, while an unfilled one
            // draws all its lines in the group's plain colour. The legend handles below follow the
            // same choice of patch or line.
            co.cmapObject = colormapFromColor(c);
            groups[k].ax->contourf(d.density, int(d.gy.size()), int(d.gx.size()), grid, co);
        } else {
            co.colors = QVariant(QVariantList{QVariant(c.toTuple())});
            groups[k].ax->contour(d.density, int(d.gy.size()), int(d.gx.size()), grid, co);
        }
    }
    std::vector<ArtistPtr> handles;
    for (const Rgba &c : hueColors) {
        if (fill) {
            auto p = std::make_shared<Rectangle>(QPointF(0, 0), 1, 1);
            p->setFacecolor(QVariant(c.toTuple()));
            p->setEdgecolor(QVariant(c.toTuple()));
            handles.push_back(p);
        } else {
            auto l = std::make_shared<Line2D>(std::vector<double>{}, std::vector<double>{});
            l->setColor(QVariant(c.toTuple()));
            handles.push_back(l);
        }
    }
    return handles;
}

// Draws one or two data columns over a grid of panels and returns the finished grid. Options are
// checked before a figure exists, so a bad choice throws without leaving a half-built plot behind.
// Only the layered arrangement of groups is accepted.
StatGrid displot(const StatTable &data, const DisplotOptions &o)
{
    if (o.kind != QLatin1String("hist") && o.kind != QLatin1String("kde") && o.kind != QLatin1String("ecdf"))
        throw ValueError(QStringLiteral("`kind` must be one of 'hist', 'kde', 'ecdf', but %1 was passed").arg(o.kind));
    if (o.kind == QLatin1String("hist") && !kHistStats.contains(o.stat))
        throw ValueError(QStringLiteral("`stat` must be one of %1, but %2 was passed")
                             .arg(kHistStats.join(QStringLiteral(", ")), o.stat));
    if (o.element != QLatin1String("bars") && o.element != QLatin1String("step") && o.element != QLatin1String("poly"))
        throw ValueError(
            QStringLiteral("`element` must be one of 'bars', 'step', 'poly', but %1 was passed").arg(o.element));
    if (o.multiple != QLatin1String("layer"))
        throw ValueError(QStringLiteral("only layered groups are drawn (`multiple` 'layer')"));
    const bool bivariate = !o.x.isEmpty() && !o.y.isEmpty();
    if (bivariate && o.kind == QLatin1String("ecdf"))
        throw ValueError(QStringLiteral("Bivariate ECDF plots are not implemented"));
    if (o.x.isEmpty() && o.y.isEmpty())
        throw ValueError(QStringLiteral("choose a column for x or for y"));
    if (o.kind == QLatin1String("hist") && o.binsRule.isEmpty() && (o.bins < 1 || o.bins > 100000))
        throw ValueError(QStringLiteral("the number of bins must be between 1 and 100000"));
    // With both columns given this is true and var is the x column; yvar then holds the other.
    // With one column it tells whether values run along x or along y.
    const bool alongX = !o.x.isEmpty();
    const StatColumn &var = data.column(alongX ? o.x : o.y);
    if (!var.numeric)
        throw ValueError(QStringLiteral("column '%1' holds no numbers").arg(var.name));
    const StatColumn *yvar = bivariate ? &data.column(o.y) : nullptr;
    if (yvar && !yvar->numeric)
        throw ValueError(QStringLiteral("column '%1' holds no numbers").arg(yvar->name));

    const std::size_t n = data.rows();
    Levels rowLv, colLv, hueLv;
    if (!o.row.isEmpty())
        rowLv = categoricalLevels(data.column(o.row), maxFacets, QStringLiteral("row variable"));
    if (!o.col.isEmpty())
        colLv = categoricalLevels(data.column(o.col), maxFacets, QStringLiteral("col variable"));
    if (!o.hue.isEmpty())
        hueLv = categoricalLevels(data.column(o.hue), maxHueLevels, QStringLiteral("hue variable"));
    // A grouping column whose values are all missing has no levels. The lower bound of 1 keeps a
    // panel for it, which then stays empty.
    const int nrows = o.row.isEmpty() ? 1 : std::max(1, rowLv.size());
    const int ncols = o.col.isEmpty() ? 1 : std::max(1, colLv.size());
    // The row and column counts each pass their own cap, but their product can still exceed it,
    // hence this separate check.
    if (nrows * ncols > maxFacets)
        throw ValueError(limitText("%1 panels are more than %2; choose row and col columns with fewer values")
                             .arg(nrows * ncols)
                             .arg(maxFacets));

    // height is the size of one panel, so the figure grows with the grid: 3 columns and 2 rows at
    // height 5 and aspect 1 make a figure of 15 by 10.
    GridMaker maker(QSizeF(ncols * o.height * o.aspect, nrows * o.height));
    StatGrid g = maker.facets(nrows, ncols, o.row, rowLv.labels, o.col, colLv.labels);

    // Rows into groups: (panel, hue level) in hue order within each panel.
    const int nh = o.hue.isEmpty() ? 1 : std::max(1, hueLv.size());
    // Group index is (row * ncols + col) * nh + hue. With 3 columns and 2 hue levels, row 1,
    // column 2 and hue 1 land at 5 * 2 + 1 = 11. The loops below and both filling passes rely on
    // this order.
    std::vector<Group> groups(std::size_t(nrows * ncols * nh));
    for (int f = 0; f < nrows * ncols; ++f)
        for (int h = 0; h < nh; ++h) {
            groups[std::size_t(f * nh + h)].facet = f;
            groups[std::size_t(f * nh + h)].hue = o.hue.isEmpty() ? -1 : h;
        }
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double v = var.numbers[i];
        if (!std::isfinite(v))
            continue;
        if (o.logScale) {
            // A logarithm needs a positive value, so zero and negative rows are left out of the
            // plot and of the total.
            if (!(v > 0))
                continue;
            v = std::log10(v);
        }
        const int r = o.row.isEmpty() ? 0 : rowLv.codes[i];
        const int c = o.col.isEmpty() ? 0 : colLv.codes[i];
        const int h = o.hue.isEmpty() ? 0 : hueLv.codes[i];
        // A row with a missing facet or hue value belongs to no group and is dropped, so it does
        // not weigh in the common norm either.
        if (r < 0 || c < 0 || h < 0)
            continue;
        groups[std::size_t((r * ncols + c) * nh + h)].values.push_back(v);
        ++total;
    }
    // True as soon as any grouping column is named, even one with a single level. It switches on
    // shared bin edges, a shared curve grid and the common norm.
    const bool subsets = !o.hue.isEmpty() || !o.row.isEmpty() || !o.col.isEmpty();
    const std::vector<Rgba> hueColors = huePalette(o.palette, std::max(0, hueLv.size()));
    const Rgba single = toRgba(o.color.isValid() ? o.color : QVariant(QStringLiteral("C0")));
    if (bivariate) {
        // the points of each panel and hue level, both values finite (and positive on log axes)
        std::vector<PairGroup> pg(groups.size());
        for (std::size_t k = 0; k < groups.size(); ++k) {
            pg[k].ax = g.axes[std::size_t(groups[k].facet)];
            pg[k].hue = groups[k].hue;
        }
        for (std::size_t i = 0; i < n; ++i) {
            double vx = var.numbers[i], vy = yvar->numbers[i];
            if (!std::isfinite(vx) || !std::isfinite(vy))
                continue;
            if (o.logScale) {
                if (!(vx > 0) || !(vy > 0))
                    continue;
                vx = std::log10(vx);
                vy = std::log10(vy);
            }
            const int r = o.row.isEmpty() ? 0 : rowLv.codes[i];
            const int c = o.col.isEmpty() ? 0 : colLv.codes[i];
            const int h = o.hue.isEmpty() ? 0 : hueLv.codes[i];
            if (r < 0 || c < 0 || h < 0)
                continue;
            PairGroup &gr = pg[std::size_t((r * ncols + c) * nh + h)];
            gr.x.push_back(vx);
            gr.y.push_back(vy);
        }
        if (o.logScale)
            for (Axes *ax : g.axes) {
                ax->setXscale(QStringLiteral("log"));
                ax->setYscale(QStringLiteral("log"));
            }
        std::vector<ArtistPtr> handles;
        if (o.kind == QLatin1String("kde")) {
            handles =
                bivariateDensities(pg, o.kdeOptions, subsets, o.commonNorm, o.fill, hueColors, single, o.logScale);
        } else {
            const Bins rule = o.binsRule.isEmpty() ? Bins::ofCount(o.bins) : Bins::ofRule(o.binsRule);
            handles = bivariateHistograms(pg, rule, o.stat, subsets, o.commonNorm, hueColors, single, o.logScale);
        }
        // The group values are log10 on log axes, so the rug marks are converted back first. One
        // call marks the x values and the other the y values.
        if (o.rug)
            for (const PairGroup &gr : pg)
                if (!gr.x.empty()) {
                    const Rgba c = gr.hue < 0 ? single : hueColors[std::size_t(gr.hue)];
                    auto back = [&](std::vector<double> v) {
                        if (o.logScale)
                            for (double &d : v)
                                d = std::pow(10.0, d);
                        return v;
                    };
                    addRug(*gr.ax, back(gr.x), true, c);
                    addRug(*gr.ax, back(gr.y), false, c);
                }
        setOuterLabels(g, var.name, yvar->name);
        setFacetTitles(g, o.row, rowLv.labels, o.col, colLv.labels);
        if (!o.hue.isEmpty() && hueLv.size() > 0)
            maker.addLegendOut(g, handles, hueLv.labels, o.hue);
        // Comes after the legend has been added, since the layout call also sets the legend's
        // final position.
        g.tightLayout();
        return maker.release(std::move(g));
    }
    auto colorOf = [&](const Group &gr) { return gr.hue < 0 ? single : hueColors[std::size_t(gr.hue)]; };
    // Replaces the colour's own alpha, so faces and outlines of one group can share a colour and
    // differ in opacity.
    auto rgba = [](Rgba c, double a) {
        c.a = a;
        return QVariant(c.toTuple());
    };
    auto back = [&](std::vector<double> v) {
        if (o.logScale)
            for (double &d : v)
                d = std::pow(10.0, d);
        return v;
    };
    for (Axes *ax : g.axes)
        if (o.logScale)
            alongX ? ax->setXscale(QStringLiteral("log")) : ax->setYscale(QStringLiteral("log"));

    QString statLabel;
    std::vector<ArtistPtr> legendHandles;
    double alpha = 1;
    bool patchHandles = false;

    if (o.kind == QLatin1String("hist")) {
        const bool fill = true;
        // Faces become more transparent as more has to show through: 0.75 for plain bars, 0.5 with
        // a curve over them or with overlapping hue bars, and 0.25 for hue-coloured steps and
        // polygons. The legend patches reuse this value.
        alpha = !o.hue.isEmpty() ? (o.element == QLatin1String("bars") ? 0.5 : 0.25) : o.kde ? 0.5 : 0.75;
        patchHandles = fill || o.element == QLatin1String("bars");
        const bool commonNorm = o.commonNorm && o.stat != QLatin1String("count") && subsets;
        const Bins rule = o.binsRule.isEmpty() ? Bins::ofCount(o.bins) : Bins::ofRule(o.binsRule);
        // Runs the rule first, then lays the resulting number of bins evenly over the same range.
        // A rule that yields 11 edges from 0 to 5 ends as 10 bins of width 0.5.
        auto binEdges = [&](const std::vector<Values> &vals) {
            // numpy's edges for the rule, then np.histogram over that count and range
            const std::vector<double> e = histogramBinEdges(vals, rule);
            return histogramBinEdges(vals, Bins::ofCount(int(e.size()) - 1), std::make_pair(e.front(), e.back()));
        };
        std::vector<double> common;
        // Shared edges make the bars of different groups line up and their heights comparable.
        // Without usable values no edges are made, and the loop below skips all groups anyway.
        if (subsets) {
            std::vector<Values> all;
            for (const Group &gr : groups)
                all.emplace_back(gr.values);
            if (total > 0)
                common = binEdges(all);
        }
        struct Drawn {
            std::vector<double> edges, heights;
        };
        std::vector<Drawn> hists(groups.size());
        for (std::size_t k = 0; k < groups.size(); ++k) {
            const Group &gr = groups[k];
            if (gr.values.empty())
                continue;
            Drawn &d = hists[k];
            d.edges = subsets ? common : binEdges({Values(gr.values)});
            d.heights = histogramCounts(gr.values, d.edges, {}, true);
            double sum = 0;
            for (double h : d.heights)
                sum += h;
            for (std::size_t b = 0; b < d.heights.size(); ++b) {
                const double w = d.edges[b + 1] - d.edges[b];
                if (o.stat == QLatin1String("density"))
                    d.heights[b] = d.heights[b] / sum / w;
                else if (o.stat == QLatin1String("probability") || o.stat == QLatin1String("proportion"))
                    d.heights[b] /= sum;
                else if (o.stat == QLatin1String("percent"))
                    d.heights[b] = d.heights[b] / sum * 100;
                else if (o.stat == QLatin1String("frequency"))
                    d.heights[b] /= w;
            }
            // the curve over the bars keeps the area of the unscaled histogram
            if (commonNorm)
                for (double &h : d.heights)
                    h *= double(gr.values.size()) / double(total);
        }
        std::vector<std::vector<double>> kdeDensity(groups.size()), kdeSupportOf(groups.size());
        if (o.kde) {
            KdeOptions ko = o.kdeOptions;
            // With no extension the curve begins and ends at the extreme data values and does not
            // run past the bars. The change is made on a copy, so the caller's options stay the
            // same.
            ko.cut = 0;
            std::vector<double> grid;
            if (subsets && total >= 2) {
                std::vector<double> all;
                for (const Group &gr : groups)
                    all.insert(all.end(), gr.values.begin(), gr.values.end());
                grid = kdeSupport(all, ko);
            }
            for (std::size_t k = 0; k < groups.size(); ++k) {
                const Group &gr = groups[k];
                if (!densityPossible(gr.values))
                    continue;
                kdeSupportOf[k] = subsets ? grid : kdeSupport(gr.values, ko);
                kdeDensity[k] = kdeOnSupport(gr.values, kdeSupportOf[k], ko);
                double norm = 0;
                const Drawn &d = hists[k];
                // the unscaled histogram's area (its heights before the common norm)
                const double undo = commonNorm ? double(total) / double(gr.values.size()) : 1.0;
                for (std::size_t b = 0; b < d.heights.size(); ++b)
                    norm += d.heights[b] * undo * (d.edges[b + 1] - d.edges[b]);
                // A density has area 1, so it is multiplied by the area of the group's bars.
                // Counts of 50 values in bins of width 2 have area 100, and the curve is raised by
                // 100. Under a common norm undo takes the share out of the heights and this line
                // puts it back, so curve and bars carry the same weight.
                const double scale = (commonNorm ? double(gr.values.size()) / double(total) : 1.0) * norm;
                for (double &v : kdeDensity[k])
                    v *= scale;
            }
        }
        std::vector<std::shared_ptr<Rectangle>> bars;
        // Goes backwards so that the first hue level is drawn last and lies on top. The test
        // decrements an unsigned index after comparing it, which ends the loop at 0 without
        // wrapping.
        for (std::size_t k = groups.size(); k-- > 0;) {
            const Group &gr = groups[k];
            const Drawn &d = hists[k];
            if (d.heights.empty())
                continue;
            Axes *ax = g.axes[std::size_t(gr.facet)];
            const Rgba c = colorOf(gr);
            const std::vector<double> edges = back(d.edges);
            if (o.element == QLatin1String("bars")) {
                std::vector<double> left(d.heights.size()), widths(d.heights.size());
                for (std::size_t b = 0; b < d.heights.size(); ++b) {
                    left[b] = edges[b];
                    // The width is taken after the conversion to data units, so log bins widen to
                    // the right: edges 1, 10, 100 give widths 9 and 90.
                    widths[b] = edges[b + 1] - edges[b];
                }
                BarOptions bo;
                bo.width = widths;
                bo.align = QStringLiteral("edge");
                bo.color = rgba(c, alpha);
                bo.edgecolor = rc().value(QStringLiteral("patch.edgecolor"));
                BarContainerPtr bc = alongX ? ax->bar(left, d.heights, bo) : ax->barh(left, d.heights, bo);
                for (const auto &r : bc->patches()) {
                    // Replaces the bars' sticky edges with a single 0 on the value axis. The bars
                    // then stand on the axis without a gap, while the data axis gets its margins.
                    r->stickyX().clear();
                    r->stickyY().clear();
                    (alongX ? r->stickyY() : r->stickyX()).push_back(0);
                    bars.push_back(r);
                }
            } else {
                std::vector<double> t, top;
                if (o.element == QLatin1String("step")) {
                    t = edges;
                    top = d.heights;
                    // There is one more edge than there are heights. The "post" step holds a
                    // height from its edge to the next, so the last height is repeated to reach
                    // the final edge.
                    top.push_back(d.heights.back());
                } else {
                    for (std::size_t b = 0; b < d.heights.size(); ++b)
                        t.push_back(o.logScale ? std::pow(10.0, (d.edges[b] + d.edges[b + 1]) / 2)
                                               : (d.edges[b] + d.edges[b + 1]) / 2);
                    top = d.heights;
                }
                FillBetweenOptions fo;
                if (o.element == QLatin1String("step"))
                    fo.step = QStringLiteral("post");
                fo.props.insert(QStringLiteral("facecolor"), rgba(c, alpha));
                fo.props.insert(QStringLiteral("edgecolor"), rgba(c, 1));
                const std::vector<double> zero(t.size(), 0.0);
                auto poly = alongX ? ax->fillBetween(t, zero, top, fo) : ax->fillBetweenx(t, zero, top, fo);
                poly->stickyX().clear();
                poly->stickyY().clear();
                (alongX ? poly->stickyY() : poly->stickyX()).push_back(0);
            }
            if (o.kde && !kdeDensity[k].empty()) {
                const std::vector<double> s = back(kdeSupportOf[k]);
                auto line = alongX ? coloredLine(*ax, s, kdeDensity[k], rgba(c, 1))
                                   : coloredLine(*ax, kdeDensity[k], s, rgba(c, 1));
                (alongX ? line->stickyY() : line->stickyX()) = {0.0};
            }
        }
        // Bar edges a tenth of the narrowest bar in points, at most the rc patch width.
        if (o.element == QLatin1String("bars") && !bars.empty()) {
            // Looks for the narrowest bin in data units over all groups and remembers where it
            // starts, because on a log axis the drawn width also depends on the position.
            double narrow = INFINITY, leftEdge = 0;
            for (std::size_t k = 0; k < groups.size(); ++k)
                for (std::size_t b = 0; b + 1 < hists[k].edges.size(); ++b) {
                    const std::vector<double> &e = hists[k].edges;
                    const double w = o.logScale ? std::pow(10.0, e[b + 1]) - std::pow(10.0, e[b]) : e[b + 1] - e[b];
                    if (w < narrow) {
                        narrow = w;
                        leftEdge = o.logScale ? std::pow(10.0, e[b]) : e[b];
                    }
                }
            double lw = INFINITY;
            for (Axes *ax : g.axes) {
                // The limits must be settled first, since the width in points is measured against
                // them. The smallest result of any panel is used for all bars: a bar 4 points wide
                // gets an edge of 0.4.
                ax->autoscaleView();
                lw = std::min(lw, 0.1 * widthInPoints(*ax, alongX, leftEdge, leftEdge + narrow));
            }
            const double maxLw = rc().number(QStringLiteral("patch.linewidth"));
            for (const auto &r : bars)
                r->setLinewidth(std::min(lw, maxLw));
        }
        statLabel = capitalized(o.stat);
    } else if (o.kind == QLatin1String("kde")) {
        alpha = o.fill ? 0.25 : 1.0;
        patchHandles = o.fill;
        for (std::size_t k = groups.size(); k-- > 0;) {
            const Group &gr = groups[k];
            if (!densityPossible(gr.values))
                continue;
            // Here each group gets a support from its own values, unlike the curves over histogram
            // bars, which share a grid when the data is split.
            KdeCurve curve = kdeCurve(gr.values, o.kdeOptions);
            if (o.commonNorm && subsets)
                for (double &v : curve.density)
                    v *= double(gr.values.size()) / double(total);
            Axes *ax = g.axes[std::size_t(gr.facet)];
            const Rgba c = colorOf(gr);
            const std::vector<double> s = back(curve.support);
            if (o.fill) {
                FillBetweenOptions fo;
                fo.props.insert(QStringLiteral("facecolor"), rgba(c, alpha));
                fo.props.insert(QStringLiteral("edgecolor"), rgba(c, 1));
                const std::vector<double> zero(s.size(), 0.0);
                auto poly =
                    alongX ? ax->fillBetween(s, zero, curve.density, fo) : ax->fillBetweenx(s, zero, curve.density, fo);
                poly->stickyX().clear();
                poly->stickyY().clear();
                (alongX ? poly->stickyY() : poly->stickyX()).push_back(0);
            } else {
                auto line = alongX ? coloredLine(*ax, s, curve.density, rgba(c, 1))
                                   : coloredLine(*ax, curve.density, s, rgba(c, 1));
                (alongX ? line->stickyY() : line->stickyX()) = {0.0};
            }
        }
        statLabel = QStringLiteral("Density");
    } else {
        for (std::size_t k = groups.size(); k-- > 0;) {
            const Group &gr = groups[k];
            if (gr.values.empty())
                continue;
            std::vector<double> v = gr.values;
            std::sort(v.begin(), v.end());
            std::vector<double> xs(v.size() + 1), ys(v.size() + 1);
            // Starting at minus infinity with height 0 makes the line come in from the edge of the
            // panel. The sorted values 2, 5, 5, 9 then give heights 0.25, 0.5, 0.75 and 1, and the
            // repeated 5 shows as one jump from 0.25 to 0.75.
            xs[0] = -INFINITY;
            ys[0] = 0;
            for (std::size_t i = 0; i < v.size(); ++i) {
                xs[i + 1] = o.logScale ? std::pow(10.0, v[i]) : v[i];
                ys[i + 1] = double(i + 1) / double(v.size());
            }
            Axes *ax = g.axes[std::size_t(gr.facet)];
            auto line = alongX ? coloredLine(*ax, xs, ys, rgba(colorOf(gr), 1))
                               : coloredLine(*ax, ys, xs, rgba(colorOf(gr), 1));
            // With the axes exchanged, the value runs along y and the proportion along x, and
            // "pre" then traces the same staircase as "post" does in the upright case.
            line->setDrawstyle(alongX ? QStringLiteral("steps-post") : QStringLiteral("steps-pre"));
            (alongX ? line->stickyY() : line->stickyX()) = {0.0, 1.0};
        }
        statLabel = QStringLiteral("Proportion");
    }

    if (o.rug)
        for (const Group &gr : groups)
            if (!gr.values.empty())
                addRug(*g.axes[std::size_t(gr.facet)], back(gr.values), alongX,
                       gr.hue < 0 ? single : hueColors[std::size_t(gr.hue)]);

    // Labels on the outer panels, titles naming the facet values, no top or right spines.
    setOuterLabels(g, alongX ? var.name : statLabel, alongX ? statLabel : var.name);
    setFacetTitles(g, o.row, rowLv.labels, o.col, colLv.labels);
    if (!o.hue.isEmpty() && hueLv.size() > 0) {
        // Handles are made for all levels in label order, not just for those drawn, so that names
        // and colours stay paired when a level has no usable values.
        for (int h = 0; h < hueLv.size(); ++h) {
            const Rgba c = hueColors[std::size_t(h)];
            if (patchHandles) {
                auto p = std::make_shared<Rectangle>(QPointF(0, 0), 1, 1);
                p->setFacecolor(rgba(c, alpha));
                p->setEdgecolor(o.kind == QLatin1String("hist") && o.element == QLatin1String("bars")
                                    ? rc().value(QStringLiteral("patch.edgecolor"))
                                    : rgba(c, 1));
                legendHandles.push_back(p);
            } else {
                auto l = std::make_shared<Line2D>(std::vector<double>{}, std::vector<double>{});
                l->setColor(rgba(c, o.kind == QLatin1String("hist") ? alpha : 1.0));
                legendHandles.push_back(l);
            }
        }
        maker.addLegendOut(g, legendHandles, hueLv.labels, o.hue);
    }
    // Last step before the grid is handed over: titles, labels and legend all take room, and the
    // layout can account for them only once they exist.
    g.tightLayout();
    return maker.release(std::move(g));
}

}  // namespace tvn::plot::stat
