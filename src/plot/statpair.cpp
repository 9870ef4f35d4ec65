// The pair grid: one row per y variable and one column per x variable, scatter (or regression)
// panels off the diagonal and the marginal histogram or density of each variable on a twin of
// its diagonal cell, hue by a categorical column with the legend outside, as seaborn's pairplot.
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "plot/axis.h"
#include "plot/collections.h"
#include "plot/containers.h"
#include "plot/hist.h"
#include "plot/legend.h"
#include "plot/lines.h"
#include "plot/patches.h"
#include "plot/rcparams.h"
#include "plot/statgridutil.h"
#include "plot/statplot.h"

namespace tvn::plot::stat {

namespace {

// Works on its own copy of the colour and replaces the alpha rather than multiplying it.
QVariant withAlpha(Rgba c, double a)
{
    c.a = a;
    return QVariant(c.toTuple());
}

}  // namespace

// All levels are binned on one set of edges, so their bars line up. The bars are drawn first with
// a default edge and get their final edge width at the end, when the view limits that decide their
// size on the page are known.
void histOnAxes(Axes &ax, const std::vector<std::vector<double>> &levels, const std::vector<Rgba> &colors, bool hue,
                bool alongX, bool withKde, const Bins &bins)
{
    std::vector<Values> all;
    std::size_t total = 0;
    for (const auto &l : levels) {
        all.emplace_back(l);
        total += l.size();
    }
    // Without values there is no range to bin, and the axes are left as they were.
    if (total == 0)
        return;
    const std::vector<double> rule = histogramBinEdges(all, bins);
    // Just the number of bins and the outer ends are kept from the first pass; the second cuts
    // that range evenly. Seven edges from 0 to 12 become 6 bins of width 2.
    const std::vector<double> edges =
        histogramBinEdges(all, Bins::ofCount(int(rule.size()) - 1), std::make_pair(rule.front(), rule.back()));
    const double alpha = hue || withKde ? 0.5 : 0.75;
    std::vector<std::shared_ptr<Rectangle>> bars;
    // There is one bar fewer than there are edges: edges 0, 2, 4, 6 give left sides 0, 2, 4 and
    // three widths of 2.
    std::vector<double> left(edges.begin(), edges.end() - 1), widths(edges.size() - 1);
    for (std::size_t b = 0; b + 1 < edges.size(); ++b)
        widths[b] = edges[b + 1] - edges[b];
    // the density over the bars: no cut, one support over the levels, each curve keeping its
    // histogram's area
    KdeOptions ko;
    ko.cut = 0;
    std::vector<double> support;
    // Under hue the curves are evaluated on one support made from the pooled values. With fewer
    // than two values in total no level can have a density, so the support may stay empty.
    if (withKde && hue && total >= 2) {
        std::vector<double> pooled;
        for (const auto &l : levels)
            pooled.insert(pooled.end(), l.begin(), l.end());
        support = kdeSupport(pooled, ko);
    }
    // Runs backwards so that the first level is drawn last and lies on top. Testing before the
    // decrement keeps the unsigned index from wrapping below zero.
    for (std::size_t k = levels.size(); k-- > 0;) {
        if (levels[k].empty())
            continue;
        BarOptions bo;
        bo.width = widths;
        // The positions given are the bars' edges, not their centres; for horizontal bars they are
        // the lower edges.
        bo.align = QStringLiteral("edge");
        bo.color = withAlpha(colors[k], alpha);
        bo.edgecolor = rc().value(QStringLiteral("patch.edgecolor"));
        const std::vector<double> counts = histogramCounts(levels[k], edges, {}, true);
        BarContainerPtr bc = alongX ? ax.bar(left, counts, bo) : ax.barh(left, counts, bo);
        // Autoscaling adds no margin beyond a sticky value. Keeping 0 on the count axis alone
        // makes the bars stand on the axes' edge, while the data axis still gets its margins.
        for (const auto &r : bc->patches()) {
            r->stickyX().clear();
            r->stickyY().clear();
            (alongX ? r->stickyY() : r->stickyX()) = {0.0};
            bars.push_back(r);
        }
        // A level with a single value, or with equal values throughout, keeps its bars but gets no
        // curve.
        if (withKde && densityPossible(levels[k])) {
            const std::vector<double> s = hue ? support : kdeSupport(levels[k], ko);
            std::vector<double> d = kdeOnSupport(levels[k], s, ko);
            // The density encloses an area of 1, so it is stretched to the area of this level's
            // bars: 10 values in bins of width 2 cover 20, and the curve is multiplied by 20.
            double area = 0;
            for (std::size_t b = 0; b < counts.size(); ++b)
                area += counts[b] * widths[b];
            for (double &v : d)
                v *= area;
            auto line = alongX ? coloredLine(ax, s, d, withAlpha(colors[k], 1))
                               : coloredLine(ax, d, s, withAlpha(colors[k], 1));
            (alongX ? line->stickyY() : line->stickyX()) = {0.0};
        }
    }
    // Needed before the measuring below, because a bar's width in points depends on the current
    // view limits as well as on the layout.
    ax.autoscaleView();
    const auto at = std::min_element(widths.begin(), widths.end()) - widths.begin();
    const double narrow = widths[std::size_t(at)];
    // A tenth of the narrowest bar, but no more than the rc width: a bar 5 points wide gets an
    // edge of 0.5, and wide bars stop at the rc value. Without this, thin bars would be mostly
    // edge.
    const double lw = std::min(0.1 * widthInPoints(ax, alongX, left[std::size_t(at)], left[std::size_t(at)] + narrow),
                               rc().number(QStringLiteral("patch.linewidth")));
    for (const auto &r : bars)
        r->setLinewidth(lw);
}

void kdeOnAxes(Axes &ax, const std::vector<std::vector<double>> &levels, const std::vector<Rgba> &colors, bool hue,
               bool alongX, bool fill)
{
    // Counts the values of all levels, including those too small or too uniform for a curve. The
    // curves drawn may therefore enclose less than 1 together.
    std::size_t total = 0;
    for (const auto &l : levels)
        total += l.size();
    // Backwards for the same reason as the bars: the first level ends up on top.
    for (std::size_t k = levels.size(); k-- > 0;) {
        if (!densityPossible(levels[k]))
            continue;
        KdeCurve c = kdeCurve(levels[k]);
        // Levels of 6, 3 and 1 values are scaled by 0.6 and 0.3, and the last one is left out for
        // want of a second value. Without hue the curve keeps its full area.
        if (hue)
            for (double &d : c.density)
                d *= double(levels[k].size()) / double(total);
        if (!fill) {
            auto line = alongX ? coloredLine(ax, c.support, c.density, withAlpha(colors[k], 1))
                               : coloredLine(ax, c.density, c.support, withAlpha(colors[k], 1));
            (alongX ? line->stickyY() : line->stickyX()) = {0.0};
            continue;
        }
        // The fill is faint so that overlapping levels show through, while the outline is opaque
        // and keeps each curve readable.
        FillBetweenOptions fo;
        fo.props.insert(QStringLiteral("facecolor"), withAlpha(colors[k], 0.25));
        fo.props.insert(QStringLiteral("edgecolor"), withAlpha(colors[k], 1));
        const std::vector<double> zero(c.support.size(), 0.0);
        auto poly =
            alongX ? ax.fillBetween(c.support, zero, c.density, fo) : ax.fillBetweenx(c.support, zero, c.density, fo);
        // As with the bars, just the zero line of the density axis stays sticky, so the fill rests
        // on the edge and the data axis keeps its margins.
        poly->stickyX().clear();
        poly->stickyY().clear();
        (alongX ? poly->stickyY() : poly->stickyX()) = {0.0};
    }
}

// One scatter call draws the points of all levels, which keeps the table's order from back to
// front. `y`, and `codes` when it is not empty, must be at least as long as `x`, since all are
// read by the same row index.
void scatterByHue(Axes &ax, std::span<const double> x, std::span<const double> y, const std::vector<int> &codes,
                  const std::vector<Rgba> &colors, const QStringList &labels, std::vector<ArtistPtr> *handles)
{
    const bool hue = !codes.empty();
    std::vector<double> px, py;
    QVariantList pc;
    for (std::size_t r = 0; r < x.size(); ++r) {
        const int h = hue ? codes[r] : 0;
        if (h < 0 || !std::isfinite(x[r]) || !std::isfinite(y[r]))
            continue;
        px.push_back(x[r]);
        py.push_back(y[r]);
        // Added together with the point, so the colour list stays as long as `px` and `py` when
        // rows are skipped.
        if (hue)
            pc.push_back(QVariant(colors[std::size_t(h)].toTuple()));
    }
    ScatterOptions so;
    // Scatter sizes are areas in square points, so the marker size is squared: 6 becomes 36. The
    // white edge below is 0.08 of the root, here 0.48 points.
    so.s = {std::pow(rc().number(QStringLiteral("lines.markersize")), 2)};
    so.c = hue ? QVariant(pc) : QVariant(colors[0].toTuple());
    so.edgecolors = QStringLiteral("w");
    so.linewidths = {0.08 * std::sqrt(so.s[0])};
    so.marker = QStringLiteral("o");
    ax.scatter(px, py, so);
    // `handles`, like `colors`, needs an entry for every label. A figure that calls this for
    // several panels overwrites the handles each time and ends with those of the last panel, which
    // look the same.
    if (hue && handles)
        for (int h = 0; h < int(labels.size()); ++h) {
            // the labelled proxies the legend is made from stay in the panel, as there
            ScatterOptions lo;
            lo.c = QVariant(colors[std::size_t(h)].toTuple());
            lo.label = labels[h];
            (*handles)[std::size_t(h)] = ax.scatter({}, {}, lo);
        }
}

// The variables and the row limit are settled first, then the cells are made with shared axes and
// laid out. The diagonal twins are drawn next, then the other panels, which leave one legend
// handle per level in `handles`. The legend and a second layout come last.
StatGrid pairplot(const StatTable &data, const PairplotOptions &o)
{
    static const QStringList kinds = {"scatter", "reg", "kde", "hist"};
    if (!kinds.contains(o.kind))
        throw ValueError(
            QStringLiteral("`kind` must be one of 'scatter', 'kde', 'hist', 'reg', but %1 was passed").arg(o.kind));
    static const QStringList diags = {"auto", "hist", "kde", "None", ""};
    // "None" and the empty string differ: the first leaves the cells that pair a variable with
    // itself empty, the second has them drawn by `kind` like any other panel.
    if (!diags.contains(o.diagKind))
        throw ValueError(QStringLiteral("`diag_kind` must be 'auto', 'hist', 'kde' or None, not %1").arg(o.diagKind));
    if (!(o.height > 0) || !(o.aspect > 0))
        throw ValueError(QStringLiteral("height and aspect must be positive"));

    // The hue column is left out of the default variables even when it holds numbers. It can still
    // be paired by naming it.
    QStringList numeric;
    for (const StatColumn &c : data.columns())
        if (c.numeric && c.name != o.hue)
            numeric << c.name;
    // `vars` overrides both sides. Giving just one of `xVars` and `yVars` leaves the other side
    // with all the numeric columns.
    QStringList xVars = !o.vars.isEmpty() ? o.vars : !o.xVars.isEmpty() ? o.xVars : numeric;
    QStringList yVars = !o.vars.isEmpty() ? o.vars : !o.yVars.isEmpty() ? o.yVars : numeric;
    if (xVars.isEmpty())
        throw ValueError(QStringLiteral("No variables found for grid columns."));
    if (yVars.isEmpty())
        throw ValueError(QStringLiteral("No variables found for grid rows."));
    if (xVars.size() > maxPairVariables || yVars.size() > maxPairVariables)
        throw ValueError(limitText("%1 x %2 variables are more than %3 a side; choose the variables to pair")
                             .arg(xVars.size())
                             .arg(yVars.size())
                             .arg(maxPairVariables));
    for (const QStringList *vars : {&xVars, &yVars})
        for (const QString &v : *vars)
            if (!data.column(v).numeric)
                throw ValueError(QStringLiteral("column '%1' holds no numbers").arg(v));
    // Widened before multiplying, here and in the comparison below, so large tables cannot
    // overflow an int. Neither list is empty at this point, so the division in the message is by
    // at least 1. The cells a corner grid leaves out are counted too: 5 x 4 variables over 1000
    // rows make 20000 points.
    const std::int64_t panels = std::int64_t(xVars.size()) * std::int64_t(yVars.size());
    if (std::int64_t(data.rows()) * panels > maxPairPoints)
        throw ValueError(limitText("a pair figure of %1 panels draws each of its rows %1 times: it takes at "
                                   "most %2 rows, and the sheet holds %3; sample the rows or pair fewer "
                                   "variables")
                             .arg(panels)
                             .arg(maxPairPoints / panels)
                             .arg(data.rows()));
    // Needs the same names in the same order; a, b against b, a is not square, and its matching
    // cells are then found by name.
    const bool square = xVars == yVars;
    QString diagKind = o.diagKind;
    // The choice without hue is a histogram unless the panels are densities; with hue it is a
    // density unless the panels are histograms.
    if (diagKind == QLatin1String("auto"))
        diagKind = o.hue.isEmpty() ? (o.kind == QLatin1String("kde") ? "kde" : "hist")
                                   : (o.kind == QLatin1String("hist") ? "hist" : "kde");

    Levels hueLv;
    const bool hue = !o.hue.isEmpty();
    if (hue)
        hueLv = categoricalLevels(data.column(o.hue), maxHueLevels, QStringLiteral("hue variable"));
    const int nh = hue ? hueLv.size() : 1;
    const std::vector<Rgba> colors = hue ? huePalette(o.palette, nh) : colorPalette(QString(), 1);

    const int nrows = int(yVars.size()), ncols = int(xVars.size());
    // Height and aspect describe one panel: 3 columns and 2 rows at height 2.5 and aspect 1.2 make
    // a figure of 9 x 5 inches.
    GridMaker maker(QSizeF(ncols * o.height * o.aspect, nrows * o.height));
    Figure &fig = maker.figure();
    StatGrid g;
    g.figure = maker.figurePtr();
    g.nrows = nrows;
    g.ncols = ncols;
    // Columns share x, rows share y; a corner grid has no cells above the diagonal (they are
    // never made, so no shared axis refers to a removed one).
    const std::shared_ptr<GridSpec> gs = fig.addGridspec(nrows, ncols);
    for (int i = 0; i < nrows; ++i)
        for (int j = 0; j < ncols; ++j) {
            // The null entry holds the cell's place, so the row by column positions used by `g.at`
            // stay right. Code that walks the grid has to test for it.
            if (o.corner && j > i) {
                g.axes.push_back(nullptr);
                continue;
            }
            Axes *ax = fig.addSubplot(gs->cell(i, j));
            // Shares with the topmost cell that exists in the column. In a corner grid cell (2, 1)
            // finds (0, 1) missing and takes (1, 1); in a full grid the first try, row 0,
            // succeeds.
            for (int k = 0; k < i; ++k)
                if (Axes *top = g.at(k, j)) {
                    ax->sharex(top);
                    break;
                }
            if (j > 0 && g.at(i, 0))
                ax->sharey(g.at(i, 0));
            // Tick labels stay on the bottom row and the left column; the axes are shared, so
            // inner ones would repeat them.
            if (i < nrows - 1)
                ax->xaxis().setTickParams(QStringLiteral("both"), {{QStringLiteral("labelbottom"), false}});
            if (j > 0)
                ax->yaxis().setTickParams(QStringLiteral("both"), {{QStringLiteral("labelleft"), false}});
            g.axes.push_back(ax);
        }
    g.rect = Bbox{0.01, 0.01, 0.99, 0.99};
    g.pad = 0.5;
    // The tests for null matter in a corner grid with more columns than rows: with 2 rows and 3
    // columns, cell (1, 2) was not made and its column gets no label.
    auto outerLabels = [&] {
        for (int j = 0; j < ncols; ++j)
            if (Axes *ax = g.at(nrows - 1, j))
                ax->setXlabel(xVars[j]);
        for (int i = 0; i < nrows; ++i)
            if (Axes *ax = g.at(i, 0))
                ax->setYlabel(yVars[i]);
    };
    outerLabels();
    despine(g);
    // Panels need their size before the drawing, because the histogram edges are measured in
    // points on the laid-out page.
    g.tightLayout();

    // The values of one panel by hue level: rows where every variable is a number and the hue
    // has a level.
    const std::size_t n = data.rows();
    // An empty `yv` asks for one variable alone: a row then needs only its x value, and the second
    // result holds empty vectors. With two variables the vectors of a level have equal length,
    // since a row enters both or neither.
    auto levelsOf = [&](const QString &xv, const QString &yv) {
        const StatColumn &cx = data.column(xv);
        const StatColumn *cy = yv.isEmpty() ? nullptr : &data.column(yv);
        std::vector<std::vector<double>> xs(static_cast<std::size_t>(nh)), ys(static_cast<std::size_t>(nh));
        for (std::size_t r = 0; r < n; ++r) {
            const int h = hue ? hueLv.codes[r] : 0;
            if (h < 0 || !std::isfinite(cx.numbers[r]) || (cy && !std::isfinite(cy->numbers[r])))
                continue;
            xs[std::size_t(h)].push_back(cx.numbers[r]);
            if (cy)
                ys[std::size_t(h)].push_back(cy->numbers[r]);
        }
        return std::make_pair(xs, ys);
    };

    // The diagonal on twins of its cells, sharing y when they are histograms.
    const bool drawDiag = diagKind == QLatin1String("hist") || diagKind == QLatin1String("kde");
    if (drawDiag) {
        std::vector<std::pair<QString, Axes *>> diag;
        // Cells are matched by name, not by position: with x variables a, b and the single y
        // variable b, the marginal goes to cell (0, 1).
        for (int i = 0; i < nrows; ++i)
            for (int j = 0; j < ncols; ++j)
                if (xVars[j] == yVars[i] && g.at(i, j)) {
                    Axes *cell = g.at(i, j);
                    // The twin shares the cell's x axis but has a y axis of its own, so counts or
                    // densities do not stretch the y range the row shares. Turning its axis off
                    // hides ticks and frame, not what is drawn in it.
                    Axes *twin = cell->twinx();
                    twin->setAxisOn(false);
                    // the twin turns the cell's left ticks on again; inner cells keep them unlabelled
                    if (j > 0)
                        cell->yaxis().setTickParams(QStringLiteral("both"), {{QStringLiteral("labelleft"), false}});
                    // The diagonal cell of a corner grid shows just its marginal. The spine is not
                    // part of the y axis, so it has to be hidden separately.
                    if (o.corner) {
                        cell->yaxis().setVisible(false);
                        cell->spine(QStringLiteral("left")).setVisible(false);
                    }
                    diag.emplace_back(xVars[j], twin);
                }
        // Joined before anything is drawn, so the bars of all variables are read on one count
        // scale. Densities depend on each variable's unit and keep their own scales.
        if (diagKind == QLatin1String("hist"))
            for (std::size_t k = 1; k < diag.size(); ++k)
                diag[k].second->sharey(diag[0].second);
        for (const auto &[var, twin] : diag) {
            const auto levels = levelsOf(var, QString()).first;
            if (diagKind == QLatin1String("hist"))
                histOnAxes(*twin, levels, colors, hue);
            else
                kdeOnAxes(*twin, levels, colors, hue);
            twin->setXlabel(var);
            twin->setYlabel(diagKind == QLatin1String("hist") ? QStringLiteral("Count") : QStringLiteral("Density"));
        }
        outerLabels();
    }

    // The panels off the diagonal (every panel when the diagonal is not drawn at all).
    std::vector<ArtistPtr> handles(static_cast<std::size_t>(nh));
    // Draws one cell and records its legend handles; cells that a corner grid does not have are
    // passed over. Since `handles` is shared, a later panel replaces the entries of an earlier
    // one.
    auto panel = [&](int i, int j) {
        Axes *ax = g.at(i, j);
        if (!ax)
            return;
        // For a variable against itself the x values serve as y too, so the column is read once
        // and the points lie on the line y = x.
        const bool same = xVars[j] == yVars[i];
        // every panel names its variables; only the outer ones show them
        if (ax->xlabel().isEmpty())
            ax->setXlabel(xVars[j]);
        if (ax->ylabel().isEmpty())
            ax->setYlabel(yVars[i]);
        ax->xaxis().label().setVisible(i == nrows - 1);
        ax->yaxis().label().setVisible(j == 0);
        // one group per hue level, for the bivariate panels
        auto panelGroups = [&] {
            const auto [xs, ys] = levelsOf(xVars[j], same ? QString() : yVars[i]);
            std::vector<PairGroup> pg(static_cast<std::size_t>(nh));
            for (int h = 0; h < nh; ++h) {
                pg[std::size_t(h)].ax = ax;
                pg[std::size_t(h)].hue = hue ? h : -1;
                pg[std::size_t(h)].x = xs[std::size_t(h)];
                pg[std::size_t(h)].y = same ? xs[std::size_t(h)] : ys[std::size_t(h)];
            }
            return pg;
        };
        if (o.kind == QLatin1String("reg")) {
            const auto [xs, ys] = levelsOf(xVars[j], same ? QString() : yVars[i]);
            const auto &yv = same ? xs : ys;
            for (int h = 0; h < nh; ++h) {
                RegplotOptions ro;
                ro.color = QVariant(colors[std::size_t(h)].toTuple());
                ro.label = hue ? hueLv.labels[h] : QStringLiteral("_nolegend_");
                regplot(*ax, xs[std::size_t(h)], yv[std::size_t(h)], ro);
                // The handle is found by its label among the panel's collections, and the last
                // match wins. Without hue the label is "_nolegend_", and the handle found is not
                // used because no legend is made.
                for (const auto &c : ax->collections())
                    if (c->label() == ro.label)
                        handles[std::size_t(h)] = c;
            }
            return;
        }
        if (o.kind == QLatin1String("kde")) {
            // seaborn's axes-level bivariate kdeplot: contour lines, the common norm across levels
            const std::vector<PairGroup> pg = panelGroups();
            // Without hue the colour list is empty and the first colour of the cycle is used. The
            // loop below stops at the shorter list, as there need not be a proxy for every handle.
            const std::vector<ArtistPtr> proxies = bivariateDensities(
                pg, {}, hue, true, false, hue ? colors : std::vector<Rgba>{}, toRgba(QStringLiteral("C0")), false);
            for (std::size_t h = 0; h < proxies.size() && h < handles.size(); ++h)
                handles[h] = proxies[h];
            return;
        }
        if (o.kind == QLatin1String("hist")) {
            // seaborn's axes-level bivariate histplot: "auto" bins, counts, one map per level
            const std::vector<PairGroup> pg = panelGroups();
            const std::vector<ArtistPtr> proxies =
                bivariateHistograms(pg, Bins::ofRule(QStringLiteral("auto")), QStringLiteral("count"), hue, true,
                                    hue ? colors : std::vector<Rgba>{}, toRgba(QStringLiteral("C0")), false);
            for (std::size_t h = 0; h < proxies.size() && h < handles.size(); ++h)
                handles[h] = proxies[h];
            return;
        }
        // the points in the table's order, so no level covers the others wholesale
        scatterByHue(*ax, data.column(xVars[j]).numbers, data.column(yVars[i]).numbers,
                     hue ? hueLv.codes : std::vector<int>{}, colors, hueLv.labels, &handles);
    };
    // Holds for the empty string alone, as "None" is not empty. It goes on to one of the branches
    // below, which skip the cells of a variable with itself.
    if (!drawDiag && diagKind.isEmpty()) {
        for (int i = 0; i < nrows; ++i)
            for (int j = 0; j < ncols; ++j)
                panel(i, j);
    } else if (square) {
        // The lower triangle is all a corner grid has; the upper one is drawn after it in a full
        // grid.
        for (int i = 0; i < nrows; ++i)
            for (int j = 0; j < i; ++j)
                panel(i, j);
        if (!o.corner)
            for (int i = 0; i < nrows; ++i)
                for (int j = i + 1; j < ncols; ++j)
                    panel(i, j);
    } else {
        // A grid that is not square has no fixed diagonal, so a cell is skipped when its two names
        // are equal, wherever it lies.
        for (int i = 0; i < nrows; ++i)
            for (int j = 0; j < ncols; ++j)
                if (xVars[j] != yVars[i])
                    panel(i, j);
    }

    if (hue && nh > 0) {
        // The legend takes handles and labels by position, so a level without a handle gets an
        // invisible rectangle. Its name is still listed, unlike in the joint figure, which leaves
        // such a level out.
        for (int h = 0; h < nh; ++h)
            if (!handles[std::size_t(h)]) {
                auto blank = std::make_shared<Rectangle>(QPointF(0, 0), 1, 1);
                blank->setAlpha(0.0);
                blank->setLinewidth(0);
                handles[std::size_t(h)] = blank;
            }
        maker.addLegendOut(g, handles, hueLv.labels, o.hue);
    }
    // Laid out again because the drawing has changed the limits and tick labels, and the legend
    // has widened the figure.
    g.tightLayout();
    // Kept last, so that an error in any step before it, the legend and layout included, still
    // closes the figure.
    return maker.release(std::move(g));
}

}  // namespace tvn::plot::stat
