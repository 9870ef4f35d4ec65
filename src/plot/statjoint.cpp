// The joint grid: the panel of y over x and the two marginal panels of x (above) and y (right),
// scatter, densities, histograms or a regression with hue by a categorical column, as seaborn's
// jointplot.
#include <cmath>

#include "base/errors.h"
#include "plot/axis.h"
#include "plot/gridspec.h"
#include "plot/legend.h"
#include "plot/statgridutil.h"
#include "plot/statplot.h"
#include "plot/text.h"

namespace tvn::plot::stat {

namespace {

// The marginal panels share the joint panel's data axes and label them not again; unless their
// ticks are asked for, they show where the values lie, not how many: no value ticks, labels or grid.
void hideMarginalValueAxes(Axes &top, Axes &right, bool marginalTicks)
{
    // The marginal tick marks stay; their labels would repeat the ones the joint panel shows for
    // the shared axis. This part runs whatever `marginalTicks` says.
    top.xaxis().setTickParams(QStringLiteral("both"), {{QStringLiteral("labelbottom"), false}});
    right.yaxis().setTickParams(QStringLiteral("both"), {{QStringLiteral("labelleft"), false}});
    if (marginalTicks)
        return;
    top.yaxis().setTickParams(QStringLiteral("both"),
                              {{QStringLiteral("left"), false}, {QStringLiteral("labelleft"), false}});
    right.xaxis().setTickParams(QStringLiteral("both"),
                                {{QStringLiteral("bottom"), false}, {QStringLiteral("labelbottom"), false}});
    top.yaxis().grid(false);
    right.xaxis().grid(false);
}

}  // namespace

// Every option is checked before the figure exists, then the three panels are made, labelled,
// limited and laid out, and after that the chosen kind draws into them. Each kind fills the joint
// panel, both marginals and, with hue, `handles`, from which the legend is built at the end.
StatGrid jointplot(const StatTable &data, const JointplotOptions &o)
{
    static const QStringList kinds = {"scatter", "kde", "hist", "reg"};
    if (!kinds.contains(o.kind))
        throw ValueError(
            QStringLiteral("`kind` must be one of 'scatter', 'kde', 'hist', 'reg', but %1 was passed").arg(o.kind));
    if (!o.hue.isEmpty() && o.kind == QLatin1String("reg"))
        throw ValueError(QStringLiteral("Use of `hue` with `kind='reg'` is not currently supported."));
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too; the test of `space` below does the same.
    if (!(o.height > 0))
        throw ValueError(QStringLiteral("height must be positive"));
    if (o.x.isEmpty() || o.y.isEmpty())
        throw ValueError(QStringLiteral("the joint figure needs an x and a y column"));
    if (o.ratio < 1 || o.ratio > 100)
        throw ValueError(QStringLiteral("ratio must be a whole number from 1 to 100, not %1").arg(o.ratio));
    if (!(o.space >= 0 && o.space <= 10))
        throw ValueError(QStringLiteral("space must be a number from 0 to 10, not %1").arg(o.space));
    if ((o.bins || o.ybins) && o.kind != QLatin1String("hist"))
        throw ValueError(QStringLiteral("bins are drawn by the histogram kind only, not by '%1'").arg(o.kind));
    // Either limit may be unset, which skips its test. The order of the two ends is not checked,
    // so a descending pair such as (10, 0) passes through to the axes.
    for (const auto *lim : {&o.xlim, &o.ylim})
        if (*lim && !(std::isfinite((*lim)->first) && std::isfinite((*lim)->second)))
            throw ValueError(QStringLiteral("Axis limits cannot be NaN or Inf"));
    const StatColumn &cx = data.column(o.x), &cy = data.column(o.y);
    for (const StatColumn *c : {&cx, &cy})
        if (!c->numeric)
            throw ValueError(QStringLiteral("column '%1' holds no numbers").arg(c->name));
    const bool hue = !o.hue.isEmpty();
    Levels hueLv;
    if (hue)
        hueLv = categoricalLevels(data.column(o.hue), maxHueLevels, QStringLiteral("hue variable"));
    // Without hue there is one group, index 0, so the code below can index levels and colours the
    // same way in both cases.
    const int nh = hue ? hueLv.size() : 1;
    const std::vector<Rgba> colors = hue ? huePalette(o.palette, nh) : colorPalette(QString(), 1);

    // From here to `release()` the maker is responsible for the figure: an error thrown while
    // drawing unwinds through its destructor, which closes it.
    GridMaker maker(QSizeF(o.height, o.height));
    Figure &fig = maker.figure();
    StatGrid g;
    g.figure = maker.figurePtr();
    // The grid lists the panels as one row of three, in the order joint, top, right set below.
    // Their places on the page come from the grid spec instead.
    g.nrows = 1;
    g.ncols = 3;
    const int ratio = o.ratio;
    // Spans are half open. With ratio 5 the spec has 6 x 6 cells: the joint panel takes rows 1 to
    // 5 and columns 0 to 4, the top one row 0, the right one column 5, and the corner cell (0, 5)
    // stays empty.
    const std::shared_ptr<GridSpec> gs = fig.addGridspec(ratio + 1, ratio + 1);
    Axes *joint = fig.addSubplot(gs->span(1, ratio + 1, 0, ratio));
    Axes *top = fig.addSubplot(gs->span(0, 1, 0, ratio));
    top->sharex(joint);
    Axes *right = fig.addSubplot(gs->span(1, ratio + 1, ratio, ratio + 1));
    right->sharey(joint);
    g.axes = {joint, top, right};
    hideMarginalValueAxes(*top, *right, o.marginalTicks);
    // Set before the layout so that room is kept for the names.
    joint->setXlabel(o.x);
    joint->setYlabel(o.y);
    // limits come before the layout (their tick labels take room) and the drawing (bar edges
    // follow the bars' width on the page)
    if (o.xlim)
        joint->setXlim(o.xlim->first, o.xlim->second);
    if (o.ylim)
        joint->setYlim(o.ylim->first, o.ylim->second);
    despine(g);
    // A marginal value axis without ticks would leave a bare line, so that spine goes too.
    // `despine` above has taken the top and right ones.
    if (!o.marginalTicks) {
        top->spine(QStringLiteral("left")).setVisible(false);
        right->spine(QStringLiteral("bottom")).setVisible(false);
    }
    // Visibility is separate from the text: the names given to these labels after the drawing stay
    // hidden and take no room in the layout.
    for (Axes *ax : {top, right}) {
        ax->xaxis().label().setVisible(false);
        ax->yaxis().label().setVisible(false);
    }
    // laid out before anything is drawn, then the panels spaced apart
    fig.tightLayout();
    // The four empty arguments keep the outer edges the tight layout has just found, and only the
    // gaps between panels are replaced. In the other order the layout would overwrite `space`.
    fig.subplotsAdjust({}, {}, {}, {}, o.space, o.space);

    // Which rows each panel takes: the joint one needs both values, a marginal one its own (all
    // three with dropna), each a hue level where there is hue.
    const std::size_t n = data.rows();
    const StatColumn *ch = hue ? &data.column(o.hue) : nullptr;
    // A row with x = 3 and y = NaN counts in the top panel but not in the joint or right one; with
    // `dropna` it counts in none. Infinite values are treated like missing ones, and a negative
    // code means the row has no hue level.
    auto kept = [&](std::size_t r, bool needX, bool needY) {
        if (hue && hueLv.codes[r] < 0)
            return false;
        if (o.dropna && (!std::isfinite(cx.numbers[r]) || !std::isfinite(cy.numbers[r]) || (ch && ch->missing(r))))
            return false;
        return (!needX || std::isfinite(cx.numbers[r])) && (!needY || std::isfinite(cy.numbers[r]));
    };
    // `isX` must match the column passed, since it decides which value a row has to have. Levels
    // without rows keep an empty vector, so positions stay in step with `colors`.
    auto levelsOf = [&](const StatColumn &c, bool isX) {
        std::vector<std::vector<double>> levels(static_cast<std::size_t>(nh));
        for (std::size_t r = 0; r < n; ++r)
            if (kept(r, isX, !isX))
                levels[std::size_t(hue ? hueLv.codes[r] : 0)].push_back(c.numbers[r]);
        return levels;
    };
    auto pairGroups = [&] {
        std::vector<PairGroup> pg(static_cast<std::size_t>(nh));
        for (int h = 0; h < nh; ++h) {
            pg[std::size_t(h)].ax = joint;
            pg[std::size_t(h)].hue = hue ? h : -1;
        }
        for (std::size_t r = 0; r < n; ++r)
            if (kept(r, true, true)) {
                PairGroup &p = pg[std::size_t(hue ? hueLv.codes[r] : 0)];
                p.x.push_back(cx.numbers[r]);
                p.y.push_back(cy.numbers[r]);
            }
        return pg;
    };
    // An empty list tells the bivariate helpers that there is no hue, and they then draw from
    // `single`.
    const std::vector<Rgba> hueColors = hue ? colors : std::vector<Rgba>{};
    const Rgba single = colors[0];

    // Entries start as null and are filled by level index, so the vector must have its full size
    // before `scatterByHue` writes into it.
    std::vector<ArtistPtr> handles(static_cast<std::size_t>(nh));
    QString measure = QStringLiteral("Count");
    if (o.kind == QLatin1String("scatter")) {
        std::vector<double> jx, jy;
        std::vector<int> codes;
        for (std::size_t r = 0; r < n; ++r)
            if (kept(r, true, true)) {
                jx.push_back(cx.numbers[r]);
                jy.push_back(cy.numbers[r]);
                if (hue)
                    codes.push_back(hueLv.codes[r]);
            }
        // `codes` is left empty without hue, which is how `scatterByHue` knows to use colors[0]
        // for all points and leave `handles` alone.
        scatterByHue(*joint, jx, jy, codes, colors, hueLv.labels, &handles);
        if (hue) {
            kdeOnAxes(*top, levelsOf(cx, true), colors, true, true, true);
            kdeOnAxes(*right, levelsOf(cy, false), colors, true, false, true);
            measure = QStringLiteral("Density");
        } else {
            histOnAxes(*top, levelsOf(cx, true), colors, false, true);
            histOnAxes(*right, levelsOf(cy, false), colors, false, false);
        }
    } else if (o.kind == QLatin1String("kde")) {
        // The densities of all levels are normed together and drawn as lines, not filled, to go
        // with the unfilled marginal curves below.
        const std::vector<ArtistPtr> proxies =
            bivariateDensities(pairGroups(), {}, hue, true, false, hueColors, single, false);
        for (std::size_t h = 0; h < proxies.size() && h < handles.size(); ++h)
            handles[h] = proxies[h];
        kdeOnAxes(*top, levelsOf(cx, true), colors, hue, true, false);
        kdeOnAxes(*right, levelsOf(cy, false), colors, hue, false, false);
        measure = QStringLiteral("Density");
    } else if (o.kind == QLatin1String("hist")) {
        const Bins xbins = o.bins.value_or(Bins::ofRule(QStringLiteral("auto")));
        const std::vector<ArtistPtr> proxies =
            bivariateHistograms(pairGroups(), xbins, QStringLiteral("count"), hue, true, hueColors, single, false,
                                o.ybins ? &*o.ybins : nullptr);
        for (std::size_t h = 0; h < proxies.size() && h < handles.size(); ++h)
            handles[h] = proxies[h];
        // bins of each variable apart go to its marginal too; one for both stays the joint panel's
        const Bins autoBins = Bins::ofRule(QStringLiteral("auto"));
        // With `bins` at 20 and no `ybins`, the joint panel uses 20 both ways and the marginals
        // choose "auto". With `ybins` at 10 as well, the top panel takes 20 and the right one 10.
        // With `ybins` alone, `xbins` is itself the "auto" rule.
        histOnAxes(*top, levelsOf(cx, true), colors, hue, true, false, o.ybins ? xbins : autoBins);
        histOnAxes(*right, levelsOf(cy, false), colors, hue, false, false, o.ybins ? *o.ybins : autoBins);
    } else {
        histOnAxes(*top, levelsOf(cx, true), colors, false, true, true);
        histOnAxes(*right, levelsOf(cy, false), colors, false, false, true);
        // Hue was refused for this kind at the start, so the single group pg[0] holds every row
        // that has both values.
        const std::vector<PairGroup> pg = pairGroups();
        RegplotOptions ro;
        ro.color = QVariant(single.toTuple());
        // Labels that begin with an underscore are left out of legends by the plotting convention.
        ro.label = QStringLiteral("_nolegend_");
        regplot(*joint, pg[0].x, pg[0].y, ro);
    }
    // the marginals name what they show, unseen
    top->setXlabel(o.x);
    top->setYlabel(measure);
    right->setXlabel(measure);
    right->setYlabel(o.y);

    if (hue && nh > 0) {
        std::vector<ArtistPtr> shown;
        QStringList labels;
        // A level for which nothing was drawn has a null handle. Its label is skipped together
        // with it, so the two lists stay paired.
        for (int h = 0; h < nh; ++h)
            if (handles[std::size_t(h)]) {
                shown.push_back(handles[std::size_t(h)]);
                labels << hueLv.labels[h];
            }
        if (Legend *leg = joint->legend(shown, labels))
            leg->setTitle(o.hue);
    }
    // Must stay the last step: once released, the figure is no longer closed by the maker when
    // something fails.
    return maker.release(std::move(g));
}

}  // namespace tvn::plot::stat
