// Violins grouped by a category and split by hue, as seaborn's categorical violin plot (0.12)
// draws them: one body per group and level from a Gaussian kernel density, scaled by area,
// count or width, with a box, quartile, stick or point mark inside, categorical ticks and a
// legend of the hue levels.
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/executor.h"
#include "plot/collections.h"
#include "plot/containers.h"
#include "plot/legend.h"
#include "plot/lines.h"
#include "plot/patches.h"
#include "plot/rcparams.h"
#include "plot/statgridutil.h"
#include "plot/statplot.h"
#include "plot/stats.h"

namespace tvn::plot::stat {

namespace {

// Carries one violin from estimate through scaleBodies to the drawing loop. The size of support
// tells the cases apart: none draws nothing, one draws a line, more draw an outline with
// density[k] belonging to support[k]. count and maxDensity describe the density before scaling,
// and scaleBodies relies on that.
struct Body {
    std::vector<double> support, density;  // empty support: no data; one value: a single observation
    double count = 0, maxDensity = 0;
};

// One group's (or group and level's) kernel density on its own support.
Body estimate(const std::vector<double> &data, const ViolinplotOptions &o)
{
    Body b;
    if (data.empty()) {
        // The density gets an entry although there is no support, because scaleBodies dereferences
        // the largest element of density, which an empty vector does not have.
        b.density = {1.0};
        return b;
    }
    const auto [lo, hi] = std::minmax_element(data.begin(), data.end());
    // GaussianKde throws for values without spread, so this case has to leave before it. The
    // values 3, 3, 3 give support {3} and count 1, not 3, and maxDensity stays 0, so the body does
    // not influence the common peak that area scaling divides by.
    if (*lo == *hi) {
        b.support = {*lo};
        b.density = {1.0};
        b.count = 1;
        return b;
    }
    double factor;
    const std::size_t n = data.size();
    if (o.bw == QLatin1String("scott")) {
        // For 100 values Scott's rule gives 100^(-1/5), about 0.398, and Silverman's below gives
        // 75^(-1/5), about 0.422, so Silverman's curve is slightly smoother.
        factor = std::pow(double(n), -1.0 / 5.0);
    } else if (o.bw == QLatin1String("silverman")) {
        factor = std::pow(double(n) * 3.0 / 4.0, -1.0 / 5.0);
    } else {
        bool ok = false;
        factor = o.bw.toDouble(&ok);
        // Writing the test as !(factor > 0) rejects NaN as well. violinBodies has no bandwidth
        // check of its own and depends on this one.
        if (!ok || !(factor > 0) || !std::isfinite(factor))
            throw ValueError(
                QStringLiteral("`bw` should be 'scott', 'silverman' or a positive number, not '%1'").arg(o.bw));
    }
    const GaussianKde kde(data, QString(), factor);
    const double bw = std::sqrt(kde.covariance());  // the factor times the standard deviation
    // The support runs past the extremes by cut bandwidths. With values from 0 to 10, a bandwidth
    // of 1 and cut 2 it covers -2 to 12, and a gridsize of 5 then places points at -2, 1.5, 5, 8.5
    // and 12.
    const double a = *lo - bw * o.cut, z = *hi + bw * o.cut;
    b.support.resize(std::size_t(o.gridsize));
    // A single grid point has no interval, so the step is 0 instead of a division by zero.
    const double step = o.gridsize > 1 ? (z - a) / double(o.gridsize - 1) : 0.0;
    for (int i = 0; i < o.gridsize; ++i)
        b.support[std::size_t(i)] = double(i) * step + a;
    // The multiplied step can miss the upper end by a rounding error, so the last point is set to
    // it exactly.
    if (o.gridsize > 1)
        b.support.back() = z;
    b.density = kde.evaluate(b.support);
    b.count = double(n);
    b.maxDensity = *std::max_element(b.density.begin(), b.density.end());
    return b;
}

// The bodies' densities scaled across groups (and levels) as `o.scale` asks.
void scaleBodies(std::vector<std::vector<Body>> &bodies, bool hue, const ViolinplotOptions &o)
{
    // Works in two passes, since the common peak and count must be known before any body is
    // divided. Both come from the stored maxDensity and count, which the scaling leaves alone, so
    // changing one group's densities does not disturb the next.
    double maxAll = 0, countAll = 0;
    for (const auto &g : bodies)
        for (const Body &b : g) {
            maxAll = std::max(maxAll, b.maxDensity);
            countAll = std::max(countAll, b.count);
        }
    for (auto &g : bodies) {
        double maxGroup = 0, countGroup = 0;
        for (const Body &b : g) {
            maxGroup = std::max(maxGroup, b.maxDensity);
            countGroup = std::max(countGroup, b.count);
        }
        for (Body &b : g) {
            if (o.scale == QLatin1String("area")) {
                // One divisor for several bodies keeps their areas comparable: peaks of 0.4 and
                // 0.2 become 1 and 0.5. With hue and scaleHue the divisor is the peak of the
                // group, so every group that has a curve reaches full width by itself.
                const double m = hue && o.scaleHue ? maxGroup : maxAll;
                // The one-entry densities of empty and single-value bodies stay at 1. They add
                // nothing to the peaks, so the divisor can be 0 when a group consists of nothing
                // else.
                if (b.density.size() > 1)
                    for (double &d : b.density)
                        d /= m;
            } else if (o.scale == QLatin1String("width")) {
                // Every body is divided by its own peak, so all become equally wide whatever their
                // spread or size.
                const double m = *std::max_element(b.density.begin(), b.density.end());
                for (double &d : b.density)
                    d /= m;
            } else {
                // Count scaling: violinplot admits no other name besides the two above. Each peak
                // becomes the body's share of the largest count, so bodies of 50 and 100 values
                // peak at 0.5 and 1.
                const double top = hue ? countGroup : countAll;
                // Without any data the scaler would be 0 / 0, and the NaN would spread into the
                // densities. The next test does the same for one group whose levels are all empty.
                if (!hue && countAll == 0)
                    continue;
                if (hue && countGroup == 0)
                    continue;
                const double m = *std::max_element(b.density.begin(), b.density.end());
                // Take a group with levels of 10 and 20 values while the largest level anywhere
                // has 40. With scaleHue the first level peaks at 10 / 20 = 0.5, without it at 10 /
                // 40 = 0.25.
                const double scaler = b.count / (hue && !o.scaleHue ? countAll : top);
                for (double &d : b.density)
                    d = d / m * scaler;
            }
        }
    }
}

// Returns a copy that the caller may keep in its groups, and throws for a text column instead of
// handing on a list without values.
std::vector<double> numbersOf(const StatColumn &c)
{
    if (!c.numeric)
        throw ValueError(QStringLiteral("column '%1' holds no numbers").arg(c.name));
    return c.numbers;
}

}  // namespace

// Yields n face colours and one gray for all outlines and inner marks. A palette wins over a
// single colour, and with neither the default hue palette is used. violinplot asks for one colour
// per group, or one per level when there is a hue.
ViolinColors violinColors(int n, const ViolinplotOptions &o)
{
    ViolinColors out;
    if (!o.palette.isEmpty())
        out.faces = colorPalette(o.palette, n);
    else if (o.color.isValid() && !o.color.toString().isEmpty())
        out.faces.assign(std::size_t(n), toRgb(o.color));
    else
        out.faces = huePalette(QString(), n, 0.7);
    if (o.saturation < 1)
        for (Rgba &c : out.faces)
            c = desaturate(c, o.saturation);
    // The gray follows the darkest face: lightness is the mean of the largest and smallest
    // channel, and the lowest one is multiplied by 0.6. A face of (0.2, 0.4, 0.6) has lightness
    // 0.4 and gives a gray of 0.24. It is taken after desaturation, from the colours as they are
    // drawn, and without faces it is 0.6.
    double lum = 1;
    for (const Rgba &c : out.faces) {
        const double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
        lum = std::min(lum, (mx + mn) / 2);
    }
    lum *= 0.6;
    out.gray = toHex(Rgba{lum, lum, lum, 1});
    return out;
}

// Gives the scaled outlines without drawing, one per column and in column order. The columns reach
// estimate as they are, so missing values must be left out beforehand, which violinplot does for
// its own data with clean. A column without values comes back with an empty support, one with a
// single distinct value with one point.
std::vector<ViolinBody> violinBodies(const std::vector<std::vector<double>> &columns, const ViolinplotOptions &o)
{
    std::vector<std::vector<Body>> bodies(columns.size(), std::vector<Body>(1));
    // The outer vector has its full size before the work is split and each index writes its own
    // slot, so no lock is needed. Scaling has to wait until all bodies are there because it
    // compares them.
    tvn::parallelFor(columns.size(), 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            bodies[i][0] = estimate(columns[i], o);
    });
    scaleBodies(bodies, false, o);
    std::vector<ViolinBody> out;
    out.reserve(columns.size());
    for (auto &g : bodies)
        out.push_back({std::move(g[0].support), std::move(g[0].density)});
    return out;
}

// Runs in fixed stages: check the options, sort the rows into groups, estimate and scale the
// densities, draw, then set up the axes. The checks throw before the first artist is added, so a
// rejected call leaves the axes unchanged.
void violinplot(Axes &ax, const StatTable &data, const ViolinplotOptions &o)
{
    if (o.scale != QLatin1String("area") && o.scale != QLatin1String("count") && o.scale != QLatin1String("width"))
        throw ValueError(QStringLiteral("scale method '%1' not recognized").arg(o.scale));
    QString inner;  // by prefix, as the reference takes it
    // Both "quartile" and "quartiles" end up as one name, as do "stick" and "sticks", so
    // innerMarks can compare whole names. An empty option leaves inner empty, which means no
    // marks.
    if (o.inner.startsWith(QLatin1String("quart")))
        inner = QStringLiteral("quartile");
    else if (o.inner.startsWith(QLatin1String("box")))
        inner = QStringLiteral("box");
    else if (o.inner.startsWith(QLatin1String("stick")))
        inner = QStringLiteral("stick");
    else if (o.inner.startsWith(QLatin1String("point")))
        inner = QStringLiteral("point");
    else if (!o.inner.isEmpty())
        throw ValueError(QStringLiteral("Inner style '%1' not recognized").arg(o.inner));
    // A gridsize of 0 would leave the density empty, and estimate takes its largest element. The
    // upper bound limits memory and the time of the scan in toDensity.
    if (o.gridsize < 1 || o.gridsize > 10000)
        throw ValueError(QStringLiteral("gridsize must be between 1 and 10000"));
    if (!std::isfinite(o.cut))
        throw ValueError(QStringLiteral("cut must be a finite number"));
    if (!(o.width > 0) || !std::isfinite(o.width))
        throw ValueError(QStringLiteral("width must be a positive number"));
    // Repeats the test in estimate so that a bad bandwidth is reported here, before the work is
    // handed to the executor. Both tests must accept the same values.
    if (o.bw != QLatin1String("scott") && o.bw != QLatin1String("silverman")) {
        bool ok = false;
        const double f = o.bw.toDouble(&ok);
        if (!ok || !(f > 0) || !std::isfinite(f))
            throw ValueError(
                QStringLiteral("`bw` should be 'scott', 'silverman' or a positive number, not '%1'").arg(o.bw));
    }
    if (!(o.saturation >= 0 && o.saturation <= 1))
        throw ValueError(QStringLiteral("saturation must be between 0 and 1"));

    // Groups of the value column, the orientation and the labels.
    bool vertical = true;
    std::vector<std::vector<double>> groups;  // values per group, missing ones included
    std::vector<std::vector<int>> hueCodes;   // per group, the hue level of each value
    QStringList groupNames;
    QString groupLabel, valueLabel;
    bool haveGroupLabel = false, haveValueLabel = false;
    Levels hueLv;
    bool hue = false;
    const std::size_t n = data.rows();
    if (o.x.isEmpty() && o.y.isEmpty()) {
        if (!o.hue.isEmpty())
            throw ValueError(QStringLiteral("Cannot use `hue` without `x` and `y`"));
        // Without x and y every numeric column becomes a violin of its own and text columns are
        // passed over. Names are added together with the groups, so both lists share their
        // indices.
        for (const StatColumn &c : data.columns())
            if (c.numeric) {
                groups.push_back(c.numbers);
                groupNames << c.name;
            }
        if (int(groups.size()) > maxViolins)
            throw ValueError(QStringLiteral("%1 violins are more than %2").arg(groups.size()).arg(maxViolins));
    } else if (o.x.isEmpty() || o.y.isEmpty()) {
        // With one variable there is a single group without a name. Its values run along the axis
        // the column was given for: y makes the violin vertical, x horizontal.
        const StatColumn &c = data.column(o.x.isEmpty() ? o.y : o.x);
        groups.push_back(numbersOf(c));
        valueLabel = c.name;
        haveValueLabel = true;
        vertical = o.x.isEmpty();
    } else {
        const StatColumn &cx = data.column(o.x), &cy = data.column(o.y);
        if (!cx.numeric && !cy.numeric)
            throw ValueError(QStringLiteral("Neither the `x` nor `y` variable appears to be numeric."));
        // Horizontal when x is numeric and y is not. If both are numeric, y holds the values and
        // the distinct numbers in x become categories. As at least one is numeric, the column
        // picked as vals has numbers in each case.
        vertical = !(cx.numeric && !cy.numeric);
        const StatColumn &vals = vertical ? cy : cx, &grouper = vertical ? cx : cy;
        const Levels glv = categoricalLevels(grouper, maxViolins, QStringLiteral("the grouping variable"));
        groupNames = glv.labels;
        groupLabel = grouper.name;
        valueLabel = vals.name;
        haveGroupLabel = haveValueLabel = true;
        if (!o.hue.isEmpty()) {
            hue = true;
            hueLv = categoricalLevels(data.column(o.hue), maxHueLevels, QStringLiteral("hue variable"));
            // The limit applies to the product, since every group can hold a body per level: 10
            // groups of 3 levels count as 30. The max keeps the plain group count when the hue
            // column has no levels.
            if (glv.size() * std::max(1, hueLv.size()) > maxViolins)
                throw ValueError(QStringLiteral("%1 groups of %2 hue levels are more than %3 violins; choose columns "
                                                "with fewer distinct values")
                                     .arg(glv.size())
                                     .arg(hueLv.size())
                                     .arg(maxViolins));
        }
        groups.assign(std::size_t(glv.size()), {});
        hueCodes.assign(std::size_t(glv.size()), {});
        for (std::size_t i = 0; i < n; ++i) {
            // A negative code means the row belongs to no group. The row is then skipped for the
            // value and the hue code alike, which keeps groups[g] and hueCodes[g] the same length.
            const int g = glv.codes[i];
            if (g < 0)
                continue;
            groups[std::size_t(g)].push_back(vals.numbers[i]);
            // The code is stored even when it is negative, so that index k still means the same
            // row in both lists. Such rows are sorted out when bodyData is filled.
            if (hue)
                hueCodes[std::size_t(g)].push_back(hueLv.codes[i]);
        }
    }
    const int nh = hue ? hueLv.size() : 0;
    if (o.split && hue && nh != 2)
        throw ValueError(QStringLiteral("There must be exactly two hue levels to use `split`."));

    // Colours: one per group, or one per hue level.
    const ViolinColors palette = violinColors(hue ? nh : int(groups.size()), o);
    const std::vector<Rgba> &colors = palette.faces;
    const QString &gray = palette.gray;
    const double lw = rc().number(QStringLiteral("lines.linewidth"));

    // Densities, then their scale across groups and levels.
    auto clean = [](const std::vector<double> &v) {
        std::vector<double> out;
        for (double d : v)
            if (!std::isnan(d))
                out.push_back(d);
        return out;
    };
    // bodyData keeps the cleaned values next to the bodies because the inner marks are drawn from
    // the data and not from the density. Both are indexed by group, then by level, with a single
    // level 0 when there is no hue.
    const std::size_t ng = groups.size();
    std::vector<std::vector<Body>> bodies(ng);
    std::vector<std::vector<std::vector<double>>> bodyData(ng);
    // Lists every pair of group and level in one flat sequence, so the executor can divide the
    // bodies evenly even if there are few groups with many levels.
    std::vector<std::pair<std::size_t, std::size_t>> all;
    for (std::size_t i = 0; i < ng; ++i) {
        if (!hue) {
            bodyData[i] = {clean(groups[i])};
        } else {
            bodyData[i].assign(std::size_t(nh), {});
            // A value needs both a hue level and a number to enter a density. With a missing level
            // it stays in groups[i], which the box of a split violin is computed from.
            for (std::size_t k = 0; k < groups[i].size(); ++k)
                if (hueCodes[i][k] >= 0 && !std::isnan(groups[i][k]))
                    bodyData[i][std::size_t(hueCodes[i][k])].push_back(groups[i][k]);
        }
        // The slots are created before the parallel part, which assigns to existing elements and
        // must not resize anything.
        bodies[i].resize(bodyData[i].size());
        for (std::size_t j = 0; j < bodyData[i].size(); ++j)
            all.emplace_back(i, j);
    }
    // the bodies side by side on the executor (the bandwidth was checked above, so none throws)
    tvn::parallelFor(all.size(), 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            bodies[all[k].first][all[k].second] = estimate(bodyData[all[k].first][all[k].second], o);
    });
    scaleBodies(bodies, hue, o);
    // Half the width of a body whose density is 1. A width of 0.8 gives 0.4, also for split
    // halves, which share one centre; two dodged levels get 0.2 each.
    const double dwidth = (!hue || !o.dodge || o.split) ? o.width / 2 : o.width / (2.0 * nh);
    std::vector<double> offsets(std::size_t(std::max(nh, 0)), 0.0);
    if (hue && o.dodge) {
        const double each = o.width / nh;
        double mean = 0;
        for (int j = 0; j < nh; ++j) {
            // Spreads the level centres evenly and then shifts them to a mean of 0, so they lie
            // around the group's position. For width 0.8 and two levels the raw offsets 0 and 0.4
            // become -0.2 and 0.2.
            offsets[std::size_t(j)] = nh > 1 ? (o.width - each) * double(j) / double(nh - 1) : 0.0;
            mean += offsets[std::size_t(j)];
        }
        mean /= nh;
        for (double &v : offsets)
            v -= mean;
    }

    // Drawing: positions across, values along the value axis.
    auto line = [&](double c0, double c1, double v0, double v1, double width) {
        // Callers pass category and value coordinates; the swap for horizontal violins happens
        // here.
        auto l = vertical ? coloredLine(ax, {c0, c1}, {v0, v1}, gray) : coloredLine(ax, {v0, v1}, {c0, c1}, gray);
        l->setLinewidth(width);
        return l;
    };
    auto boxLines = [&](const std::vector<double> &d, double center) {
        if (d.empty())
            return;
        // Works on a sorted copy, as percentileSorted and both binary searches need order while
        // the caller's data stays in row order.
        std::vector<double> s = d;
        std::sort(s.begin(), s.end());
        const double q25 = percentileSorted(s, 25), q50 = percentileSorted(s, 50), q75 = percentileSorted(s, 75);
        const double lim = 1.5 * (q75 - q25);
        // The whiskers end at real values, not at the limits themselves. For 1, 2, 3, 4, 100 the
        // quartiles are 2 and 4 and lim is 3, so the lower whisker is 1, the first value not below
        // -1, and the upper is 4, the last not above 7. Both exist because the quartiles lie
        // within the data.
        const double h1 = *std::lower_bound(s.begin(), s.end(), q25 - lim);
        const double h2 = *(std::upper_bound(s.begin(), s.end(), q75 + lim) - 1);
        line(center, center, h1, h2, lw);
        line(center, center, q25, q75, lw * 3);
        ScatterOptions so;
        so.s = {std::pow(lw * 2, 2)};
        so.c = QStringLiteral("white");
        so.edgecolors = gray;
        auto pc = vertical ? ax.scatter({center}, {q50}, so) : ax.scatter({q50}, {center}, so);
        pc->setZorder(3);
    };
    auto toDensity = [&](double center, double val, const Body &b, int side, double width, bool dashed) {
        // Finds the grid point nearest to the value by a linear scan; on a tie the lower index
        // stays. Sticks therefore cost one pass over the support per value. The body must have a
        // support, which the drawing loop ensures by skipping empty ones.
        std::size_t idx = 0;
        double best = INFINITY;
        for (std::size_t k = 0; k < b.support.size(); ++k)
            if (std::abs(b.support[k] - val) < best) {
                best = std::abs(b.support[k] - val);
                idx = k;
            }
        // The factor 0.99 ends the line just inside the outline. A side of 0 draws to both edges,
        // 1 from the centre to the right and -1 from the left edge to the centre.
        const double w = dwidth * b.density[idx] * 0.99;
        auto l = line(side > 0 ? center : center - w, side < 0 ? center : center + w, val, val, width);
        if (dashed)
            l->setLinestyle(QStringLiteral("--"));
    };
    auto innerMarks = [&](const std::vector<double> &d, const Body &b, double center, int side) {
        if (inner == QLatin1String("box")) {
            boxLines(d, center);
        } else if (inner == QLatin1String("quartile")) {
            std::vector<double> s = d;
            std::sort(s.begin(), s.end());
            for (double q : {25.0, 50.0, 75.0})
                toDensity(center, percentileSorted(s, q), b, side, lw, true);
        } else if (inner == QLatin1String("stick")) {
            for (double v : d)
                toDensity(center, v, b, side, lw * 0.5, false);
        } else if (inner == QLatin1String("point")) {
            ScatterOptions so;
            so.s = {std::pow(lw * 2, 2)};
            so.c = gray;
            so.edgecolors = gray;
            const std::vector<double> at(d.size(), center);
            vertical ? ax.scatter(at, d, so) : ax.scatter(d, at, so);
        }
    };
    auto single = [&](double at, double val, double density) {
        const double w = density * dwidth;
        line(at - w, at + w, val, val, lw);
    };
    auto body = [&](const Body &b, double lo, double hi, double at, const Rgba &color) {
        std::vector<double> a(b.support.size()), z(b.support.size());
        for (std::size_t k = 0; k < b.support.size(); ++k) {
            // With lo and hi both 0 the outline is mirrored around the centre; -1, 0 gives the
            // left half and 0, 1 the right. At centre 1 with density 0.5 and dwidth 0.4 this means
            // 0.8 to 1.2, 0.8 to 1, or 1 to 1.2.
            a[k] = lo == 0 && hi == 0 ? at - b.density[k] * dwidth : at + lo * b.density[k] * dwidth;
            z[k] = lo == 0 && hi == 0 ? at + b.density[k] * dwidth : at + hi * b.density[k] * dwidth;
        }
        FillBetweenOptions fo;
        fo.props.insert(QStringLiteral("facecolor"), QVariant(color.toTuple()));
        fo.props.insert(QStringLiteral("edgecolor"), gray);
        fo.props.insert(QStringLiteral("linewidth"), lw);
        vertical ? ax.fillBetweenx(b.support, a, z, fo) : ax.fillBetween(b.support, a, z, fo);
    };
    for (std::size_t i = 0; i < ng; ++i) {
        const double gi = double(i);
        if (!hue) {
            const Body &b = bodies[i][0];
            // A group without values draws nothing but keeps its position and its tick.
            if (b.support.empty())
                continue;
            if (b.support.size() == 1) {
                single(gi, b.support[0], b.density[0]);
                continue;
            }
            body(b, 0, 0, gi, colors[i]);
            if (!inner.isEmpty())
                innerMarks(bodyData[i][0], b, gi, 0);
            continue;
        }
        for (int j = 0; j < nh; ++j) {
            const Body &b = bodies[i][std::size_t(j)];
            // Stands before the test for an empty body, so a level that does not occur in the
            // first group still gets its legend entry. Doing it for the first group alone gives
            // one entry per level.
            if (i == 0) {
                // an empty patch carries the level into the legend
                auto r = std::make_shared<Rectangle>(QPointF(0, 0), 0, 0);
                r->setLinewidth(lw / 2);
                r->setEdgecolor(gray);
                r->setFacecolor(QVariant(colors[std::size_t(j)].toTuple()));
                r->setLabel(hueLv.labels[j]);
                ax.addArtist(r, false);
            }
            if (b.support.empty())
                continue;
            const double at = gi + offsets[std::size_t(j)];
            if (b.support.size() == 1) {
                // For a split violin the halved line fills its own half. With width 0.8 the first
                // level is centred 0.2 left of the group and reaches 0.2 to each side, from -0.4
                // to 0.
                single(at, b.support[0], o.split ? b.density[0] / 2 : b.density[0]);
                continue;
            }
            if (o.split) {
                // Level 0 is the left half and level 1 the right one, both at the group's own
                // position instead of the dodged one. The check for exactly two levels makes this
                // complete.
                j ? body(b, 0, 1, gi, colors[std::size_t(j)]) : body(b, -1, 0, gi, colors[std::size_t(j)]);
                if (inner.isEmpty())
                    continue;
                if (inner == QLatin1String("quartile") || inner == QLatin1String("stick"))
                    innerMarks(bodyData[i][std::size_t(j)], b, gi, j ? 1 : -1);
                // the box and points describe the whole group, drawn once
                const bool levelInFirst = std::find(hueCodes[0].begin(), hueCodes[0].end(), j) != hueCodes[0].end();
                if (j && levelInFirst)
                    continue;
                if (inner == QLatin1String("box") || inner == QLatin1String("point"))
                    innerMarks(clean(groups[i]), b, gi, 0);
            } else {
                body(b, 0, 0, at, colors[std::size_t(j)]);
                if (!inner.isEmpty())
                    innerMarks(bodyData[i][std::size_t(j)], b, at, 0);
            }
        }
    }

    // Axes: labels, categorical ticks, the fixed category range, and the hue legend.
    const QString xlabel = vertical ? groupLabel : valueLabel, ylabel = vertical ? valueLabel : groupLabel;
    // The flags keep an axis label untouched where there is no column to name it: both when
    // several columns are drawn side by side, the category label when one variable is given.
    if (vertical ? haveGroupLabel : haveValueLabel)
        ax.setXlabel(xlabel);
    if (vertical ? haveValueLabel : haveGroupLabel)
        ax.setYlabel(ylabel);
    std::vector<double> ticks;
    QStringList tickLabels;
    for (std::size_t i = 0; i < ng; ++i) {
        ticks.push_back(double(i));
        // A lone variable has no group name, so its tick gets an empty label instead of reading
        // past the list.
        tickLabels << (groupNames.isEmpty() ? QString() : groupNames[int(i)]);
    }
    if (vertical) {
        ax.setXticks(ticks, tickLabels);
        // Leaves half a category on either side, so three groups span -0.5 to 2.5.
        ax.setXlimKeepAutoscale(-0.5, double(ng) - 0.5);
    } else {
        ax.setYticks(ticks, tickLabels);
        // the first group on top
        ax.setYlimKeepAutoscale(double(ng) - 0.5, -0.5);
    }
    if (hue) {
        // Asked for after the loop, since the labelled patches of the levels are added there.
        Legend *leg = ax.legend();
        if (leg)
            leg->setTitle(o.hue);
    }
}

}  // namespace tvn::plot::stat
