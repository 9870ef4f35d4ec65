// The Axes calls that draw distributions: boxplot, violinplot, pie, eventplot and heatmap.
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/executor.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/pyformat.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

// The library's rc defaults of box plot lines.
constexpr double kBoxLinewidth = 1.0;
const char *const kBoxColor = "black";
const char *const kMedianColor = "C1";
const char *const kMeanColor = "C2";

// Takes coordinates as for a vertical box, x being the position and y the value, and swaps them
// for a horizontal one. The callers can thus describe each line once for both orientations.
std::shared_ptr<Line2D> boxLine(std::vector<double> x, std::vector<double> y, bool vert, const QVariant &color,
                                double zorder)
{
    auto l = vert ? std::make_shared<Line2D>(std::move(x), std::move(y))
                  : std::make_shared<Line2D>(std::move(y), std::move(x));
    l->setColor(color);
    l->setLinewidth(kBoxLinewidth);
    l->setLinestyle("-");
    l->setMarker("None");
    l->setZorder(zorder);
    return l;
}

// str() of a position, as the tick labels of a box plot show them.
QString positionText(double p, bool integral)
{
    // integral is set when boxplot() numbered the boxes itself, so the labels read 1, 2, 3 without
    // a fraction.
    if (integral)
        return QString::number(qint64(p));
    return formatFloat(p, QStringLiteral("r"));
}

// Turns gamma-encoded sRGB channels into linear light before weighting them. The weights add up to
// 1, so black gives 0 and white gives 1.
double relativeLuminance(const Rgba &c)
{
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// numpy's pairwise float32 sum, which the pie's fractions are divided by.
float pairwiseSum(const float *a, std::size_t n)
{
    // Float addition rounds differently in a different order, so this must not be replaced by a
    // plain loop or a sum in double; the pie's angles would change in their last bits.
    if (n < 8) {
        float s = 0;
        for (std::size_t i = 0; i < n; ++i)
            s += a[i];
        return s;
    }
    if (n <= 128) {
        float r[8];
        for (int k = 0; k < 8; ++k)
            r[k] = a[k];
        std::size_t i = 8;
        // Eight running sums take the elements in turn, as far as whole groups of eight go. With n
        // = 20 this loop covers indices 8 to 15, and 16 to 19 are added one by one at the end.
        for (; i < n - n % 8; i += 8)
            for (int k = 0; k < 8; ++k)
                r[k] += a[i + std::size_t(k)];
        // The brackets fix the order in which the eight sums are joined, and that order is part of
        // the result.
        float s = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i)
            s += a[i];
        return s;
    }
    // The left part is rounded down to a multiple of 8: n = 300 splits into 144 and 156 elements,
    // and each of these is over 128 and splits again.
    std::size_t n2 = n / 2;
    n2 -= n2 % 8;
    return pairwiseSum(a, n2) + pairwiseSum(a + n2, n - n2);
}

}  // namespace

// Checks every option first, then computes the statistics, then draws box by box. Nothing is added
// to the axes if one of the option checks throws.
BoxplotResult Axes::boxplot(const std::vector<Values> &x, const BoxplotOptions &o)
{
    const std::size_t n = x.size();
    if (!o.labels.isEmpty() && std::size_t(o.labels.size()) != n)
        throw ValueError(QStringLiteral("Dimensions of labels and X must be compatible"));
    if (!o.positions.empty() && o.positions.size() != n)
        throw ValueError(QStringLiteral("List of boxplot statistics and `positions` values must have same the length"));
    if (!o.widths.empty() && o.widths.size() != 1 && o.widths.size() != n)
        throw ValueError(QStringLiteral("List of boxplot statistics and `widths` values must have same the length"));
    // Written as a negation so that a NaN percentile is refused as well.
    if (o.whis.percentiles && !(o.whis.percentiles->first >= 0 && o.whis.percentiles->second <= 100 &&
                                o.whis.percentiles->first <= o.whis.percentiles->second))
        throw ValueError(QStringLiteral("Percentiles must be in the range [0, 100]"));
    if (o.bootstrap && *o.bootstrap < 1)
        throw ValueError(QStringLiteral("bootstrap needs at least one resample"));
    BoxplotResult res;
    res.stats.resize(n);
    // Each task writes only its own slots of a vector that already has its full size, so no lock
    // is needed.
    tvn::parallelFor(n, 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            res.stats[i] = boxplotStats(x[i], o.whis, o.autorange);
    });
    if (o.bootstrap) {
        // one generator through the boxes in order, as the reference draws them
        std::mt19937 gen(o.bootstrapSeed);
        // The generator's state carries over from one box to the next, so this loop has to stay
        // sequential and in order for a seed to give the same intervals. They replace the ones
        // from boxplotStats().
        for (std::size_t i = 0; i < n; ++i)
            std::tie(res.stats[i].cilo, res.stats[i].cihi) = bootstrapMedianInterval(x[i], *o.bootstrap, gen);
    }
    std::vector<double> positions = o.positions;
    const bool integral = positions.empty();
    if (integral)
        for (std::size_t i = 0; i < n; ++i)
            positions.push_back(double(i + 1));
    std::vector<double> widths = o.widths;
    if (widths.empty() && n > 0) {
        const auto [lo, hi] = std::minmax_element(positions.begin(), positions.end());
        // The default width is 0.15 of the distance between the outermost positions, held between
        // 0.15 and 0.5. Positions 1 to 3 give 0.3, and a single box gives 0.15.
        widths = {std::clamp(0.15 * (*hi - *lo), 0.15, 0.5)};
    }
    const bool vert = o.vert;
    for (std::size_t i = 0; i < n; ++i) {
        BoxStats &st = res.stats[i];
        if (!o.labels.isEmpty())
            st.label = o.labels[qsizetype(i)];
        // The modulo lets one width serve all the boxes; the check above allows only one width or
        // one per box.
        const double pos = positions[i], w = widths[i % widths.size()];
        const double left = pos - w * 0.5, right = pos + w * 0.5;
        // Caps are half as wide as the box.
        const double capLeft = pos - w * 0.25, capRight = pos + w * 0.25;
        std::vector<double> bx, by, mx = {left, right};
        if (!o.notch) {
            // The outline starts at the lower left corner and repeats that point at the end,
            // because a plain line does not close itself.
            bx = {left, right, right, left, left};
            by = {st.q1, st.q1, st.q3, st.q3, st.q1};
        } else {
            const double nl = pos - w * 0.25, nr = pos + w * 0.25;
            // The notched outline leaves the full width at cilo, narrows to the waist at the
            // median and is back at full width at cihi, first up the right side, then down the
            // left. For a box at 1 with width 1 the waist runs from 0.75 to 1.25.
            bx = {left, right, right, nr, right, right, left, left, nl, left, left};
            by = {st.q1, st.q1, st.cilo, st.med, st.cihi, st.q3, st.q3, st.cihi, st.med, st.cilo, st.q1};
            // The median line is shortened to the waist; at full width it would stick out of the
            // notch.
            mx = {nl, nr};
        }
        auto add = [&](const std::shared_ptr<Line2D> &l) {
            addArtist(l, true);
            return l;
        };
        // Two whiskers are stored per box, lower then upper, so box i owns entries 2 * i and 2 * i
        // + 1. Caps follow the same order when they are shown.
        res.whiskers.push_back(add(boxLine({pos, pos}, {st.q1, st.whislo}, vert, kBoxColor, 2)));
        res.whiskers.push_back(add(boxLine({pos, pos}, {st.q3, st.whishi}, vert, kBoxColor, 2)));
        if (o.showcaps) {
            res.caps.push_back(add(boxLine({capLeft, capRight}, {st.whislo, st.whislo}, vert, kBoxColor, 2)));
            res.caps.push_back(add(boxLine({capLeft, capRight}, {st.whishi, st.whishi}, vert, kBoxColor, 2)));
        }
        if (o.showbox) {
            if (o.patchArtist) {
                std::vector<QPointF> xy;
                // The patch is built from points and not through boxLine(), so the swap for
                // horizontal boxes has to be done here.
                for (std::size_t k = 0; k < bx.size(); ++k)
                    xy.push_back(vert ? QPointF(bx[k], by[k]) : QPointF(by[k], bx[k]));
                auto p = std::make_shared<PathPatch>(xy, true);
                p->setEdgecolor(kBoxColor);
                p->setLinewidth(kBoxLinewidth);
                p->setZorder(2);
                addPatch(p);
                res.boxes.push_back(p);
            } else {
                res.boxes.push_back(add(boxLine(bx, by, vert, kBoxColor, 2)));
            }
        }
        // The slightly higher z-order puts the median over the box, which is at 2; a filled patch
        // would otherwise be able to hide it.
        auto median = add(boxLine(mx, {st.med, st.med}, vert, kMedianColor, 2.1));
        res.medians.push_back(median);
        // The sticky values are on the position axis, half a unit to each side, and match the
        // margin added to the data limits after the loop.
        if (o.manageTicks)
            (vert ? median->stickyX() : median->stickyY()) = {pos - 0.5, pos + 0.5};
        if (o.showmeans) {
            std::shared_ptr<Line2D> m;
            if (o.meanline) {
                m = boxLine({left, right}, {st.mean, st.mean}, vert, kMeanColor, 2.1);
                m->setLinestyle("--");
            } else {
                // Without meanline the mean is a single point, so the connecting line is switched
                // off and only a marker is drawn.
                m = boxLine({pos}, {st.mean}, vert, kMeanColor, 2.1);
                m->setLinestyle("None");
                m->setMarker("^");
                m->setMarkerfacecolor(kMeanColor);
                m->setMarkeredgecolor(kMeanColor);
                m->setMarkersize(6);
            }
            res.means.push_back(add(m));
        }
        if (o.showfliers) {
            // All outliers of a box share its position. A box with no outliers still adds an empty
            // line, so res.fliers keeps one entry per box.
            auto f = boxLine(std::vector<double>(st.fliers.size(), pos), st.fliers, vert, kBoxColor, 2);
            f->setLinestyle("None");
            f->setMarker("o");
            f->setMarkerfacecolor("none");
            f->setMarkeredgecolor(kBoxColor);
            f->setMarkersize(6);
            // The user's format comes after the defaults so that it overrides them. The line style
            // is then cleared again, since a format may name one and outliers must not be joined
            // up.
            if (!o.sym.isEmpty()) {
                applyFmt(*f, o.sym);
                f->setLinestyle("None");
            }
            res.fliers.push_back(add(f));
        }
    }
    if (o.manageTicks && n > 0) {
        const auto [lo, hi] = std::minmax_element(positions.begin(), positions.end());
        Bbox d = m_dataLim;
        // Joins the present limits with half a unit beyond the outermost boxes, so boxes at 1 to 3
        // reach from 0.5 to 3.5 and limits from earlier artists are not shrunk.
        const double a = std::min(vert ? d.x0 : d.y0, *lo - 0.5), b = std::max(vert ? d.x1 : d.y1, *hi + 0.5);
        // The same pair is passed for both directions, and the two flags confine the update to the
        // position axis.
        if (vert)
            updateDatalim({a, b}, {a, b}, true, false);
        else
            updateDatalim({a, b}, {a, b}, false, true);
        QStringList labels;
        // Given labels win; otherwise each tick shows its position.
        for (std::size_t i = 0; i < n; ++i)
            labels << (!o.labels.isEmpty() ? o.labels[qsizetype(i)] : positionText(positions[i], integral));
        if (vert)
            setXticks(positions, labels);
        else
            setYticks(positions, labels);
    }
    requestAutoscale(true, true);
    return res;
}

ViolinResult Axes::violinplot(const std::vector<Values> &data, const ViolinOptions &o)
{
    const std::size_t n = data.size();
    if (!o.positions.empty() && o.positions.size() != n)
        throw ValueError(
            QStringLiteral("List of violinplot statistics and `positions` values must have the same length"));
    // Unlike the positions, the widths have no default here: an empty list is refused, since its
    // size is the divisor of the modulo below.
    if (o.widths.empty() || (o.widths.size() != 1 && o.widths.size() != n))
        throw ValueError(QStringLiteral("List of violinplot statistics and `widths` values must have the same length"));
    if (!o.quantiles.empty() && o.quantiles.size() != n)
        throw ValueError(
            QStringLiteral("List of violinplot statistics and quantiles values must have the same length"));
    ViolinResult res;
    res.stats.resize(n);
    // Only the statistics are computed in parallel, each into its own slot. The artists are
    // created afterwards in a plain loop, so their order is that of the data.
    tvn::parallelFor(n, 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            res.stats[i] = violinStats(data[i], o.points, o.bwMethod, o.bwFactor,
                                       o.quantiles.empty() ? std::vector<double>{} : o.quantiles[i]);
    });
    std::vector<double> positions = o.positions;
    if (positions.empty())
        for (std::size_t i = 0; i < n; ++i)
            positions.push_back(double(i + 1));
    // Taken once before the loop, so that all the bodies and lines of one call share a colour.
    const QVariant color = nextColor(m_cycleIndex);
    const bool vert = o.vert;
    std::vector<double> ends0, ends1, means, mins, maxes, medians, qpos, q0, q1;
    for (std::size_t i = 0; i < n; ++i) {
        const ViolinStats &st = res.stats[i];
        const double pos = positions[i], w = o.widths[i % o.widths.size()];
        // Each violin is scaled by its own highest density, so all of them reach their full width
        // whatever their spread. The density list must not be empty, because the result of the
        // search is dereferenced.
        const double peak = *std::max_element(st.vals.begin(), st.vals.end());
        std::vector<double> lo(st.vals.size()), hi(st.vals.size());
        for (std::size_t k = 0; k < st.vals.size(); ++k) {
            // Half the width goes to each side of the position: with w = 0.5 the outline at the
            // peak is 0.25 away from pos.
            const double v = 0.5 * w * st.vals[k] / peak;
            lo[k] = -v + pos;
            hi[k] = v + pos;
        }
        FillBetweenOptions fo;
        fo.alpha = 0.3;
        fo.props.insert("facecolor", color);
        res.bodies.push_back(vert ? fillBetweenx(st.coords, lo, hi, fo) : fillBetween(st.coords, lo, hi, fo));
        // The lines across a violin reach a quarter of its width to each side, which is half of
        // its widest part.
        ends0.push_back(pos - 0.25 * w);
        ends1.push_back(pos + 0.25 * w);
        means.push_back(st.mean);
        mins.push_back(st.min);
        maxes.push_back(st.max);
        medians.push_back(st.median);
        // Violins may have different numbers of quantiles, so the line ends are repeated for each
        // one to keep the three lists in step by index.
        for (double q : st.quantiles) {
            qpos.push_back(q);
            q0.push_back(pos - 0.25 * w);
            q1.push_back(pos + 0.25 * w);
        }
    }
    // Lines across (at values from one end to the other) or along (at positions) the violins.
    auto lines = [&](const std::vector<double> &at, const std::vector<double> &from, const std::vector<double> &to,
                     bool across) {
        std::vector<LineCollection::Segment> segs;
        std::vector<double> lx, ly;
        // A line across a vertical violin and one along a horizontal violin both run in the x
        // direction, so the two flags being equal is the whole test.
        const bool alongX = across == vert;  // hlines
        for (std::size_t k = 0; k < at.size(); ++k) {
            const QPointF a = alongX ? QPointF(from[k], at[k]) : QPointF(at[k], from[k]);
            const QPointF b = alongX ? QPointF(to[k], at[k]) : QPointF(at[k], to[k]);
            segs.push_back({a, b});
            // The end points are gathered as plain lists too, because updateDatalim() takes x and
            // y values separately.
            lx.insert(lx.end(), {a.x(), b.x()});
            ly.insert(ly.end(), {a.y(), b.y()});
        }
        auto lc = std::make_shared<LineCollection>(std::move(segs));
        lc->setColor(color);
        lc->setTransform(transData());
        lc->setLabel(QStringLiteral("_child%1").arg(m_children.size()));
        addArtist(lc, false);
        if (!lx.empty())
            updateDatalim(lx, ly);
        return lc;
    };
    if (n > 0) {
        if (o.showmeans)
            res.cmeans = lines(means, ends0, ends1, true);
        if (o.showextrema) {
            res.cmaxes = lines(maxes, ends0, ends1, true);
            res.cmins = lines(mins, ends0, ends1, true);
            // The only lines along the violins: each is at a position and runs from that violin's
            // minimum to its maximum.
            res.cbars = lines(positions, mins, maxes, false);
        }
        if (o.showmedians)
            res.cmedians = lines(medians, ends0, ends1, true);
        if (!qpos.empty())
            res.cquantiles = lines(qpos, q0, q1, true);
    }
    requestAutoscale(true, true);
    return res;
}

PieResult Axes::pie(const std::vector<double> &x, const PieOptions &o)
{
    const std::size_t n = x.size();
    // sizes are kept in single precision, as the reference does, so angles match to the bit
    std::vector<float> xf(n);
    for (std::size_t i = 0; i < n; ++i) {
        xf[i] = float(x[i]);
        // Written as a negation so that NaN is refused together with negative sizes.
        if (!(xf[i] >= 0))
            throw ValueError(QStringLiteral("Wedge sizes 'x' must be non negative values"));
    }
    const float sx = pairwiseSum(xf.data(), n);
    // A zero sum is refused because the sum is the divisor of every fraction.
    if (o.normalize && n > 0 && !(sx > 0))
        throw ValueError(QStringLiteral("Wedge sizes 'x' sum to zero; there is nothing to draw"));
    // Without normalizing, the sizes are themselves fractions of the circle. A sum under 1 is
    // allowed and leaves a gap, but more than 1 would overlap.
    if (!o.normalize && sx > 1)
        throw ValueError(QStringLiteral("Cannot plot an unnormalized pie with sum(x) > 1"));
    if (!o.labels.isEmpty() && std::size_t(o.labels.size()) != n)
        throw ValueError(QStringLiteral("'label' must be of length 'x'"));
    if (!o.explode.empty() && o.explode.size() != n)
        throw ValueError(QStringLiteral("'explode' must be of length 'x'"));
    if (!(o.radius > 0))
        throw ValueError(QStringLiteral("radius must be a positive number, not %1").arg(o.radius));
    if (!o.autopct.isEmpty())
        percentFormat(o.autopct, 50.0);  // ValueError for a bad format before anything is drawn
    // The colours are converted only to make a bad one throw now, before the aspect is changed or
    // a wedge is added.
    for (const QVariant &c : o.colors)
        plot::toRgba(c);
    setAspect(1.0);
    PieResult res;
    // Angles are counted in turns here, not degrees: a startangle of 90 becomes 0.25.
    double theta1 = o.startangle / 360.0;
    const double dpi = figure() ? figure()->dpi() : rc().number("figure.dpi");
    for (std::size_t i = 0; i < n; ++i) {
        // The division stays in single precision and the result is widened only afterwards;
        // dividing in double would give slightly different angles.
        const float frac = o.normalize ? xf[i] / sx : xf[i];
        const QString label = o.labels.isEmpty() ? QString() : o.labels[qsizetype(i)];
        const double expl = o.explode.empty() ? 0.0 : o.explode[i];
        const double theta2 = o.counterclock ? theta1 + double(frac) : theta1 - double(frac);
        // The middle of the wedge in radians, used for the explode shift and for both texts. A
        // wedge from 0.25 to 0.75 turns has its middle at half a turn, which is pi.
        const double thetam = 2 * M_PI * 0.5 * (theta1 + theta2);
        // An exploded wedge moves along its own middle line by expl data units; the radius does
        // not scale the shift.
        const double cx = o.center.x() + expl * std::cos(thetam), cy = o.center.y() + expl * std::sin(thetam);
        // Going clockwise makes theta2 the smaller angle, so the two are ordered before they are
        // turned into degrees.
        auto w = std::make_shared<Wedge>(QPointF(cx, cy), o.radius, 360.0 * std::min(theta1, theta2),
                                         360.0 * std::max(theta1, theta2));
        // Given colours repeat when there are more wedges than colours. Otherwise the patches' own
        // cycle index is used, separate from the one violinplot() takes.
        w->setFacecolor(o.colors.isEmpty() ? nextColor(m_patchCycleIndex)
                                           : o.colors[qsizetype(i % std::size_t(o.colors.size()))]);
        w->setClipOn(false);
        w->setLabel(label);
        // Applied after the defaults, so the user's properties win. The shadow below is made later
        // still and therefore copies the final geometry, colour and line width.
        w->set(o.wedgeprops);
        addPatch(w);
        res.wedges.push_back(w);
        if (o.shadow) {
            // a darker copy just behind the wedge, offset down and left by 0.02 data units per
            // point of the figure's resolution
            auto s = std::make_shared<Shadow>(w->center(), w->r(), w->theta1(), w->theta2(), w->width());
            const Rgba fc = w->facecolor();
            const QVariantList dark = {0.3 * fc.r, 0.3 * fc.g, 0.3 * fc.b};
            s->setFacecolor(dark);
            s->setEdgecolor(dark);
            s->setAlpha(0.5);
            s->setLinewidth(w->linewidth());
            s->setClipOn(false);
            s->setLabel("_nolegend_");
            // The next smaller double puts the shadow directly beneath its wedge, with no room for
            // another z-order between the two.
            s->setZorder(std::nextafter(w->zorder(), -INFINITY));
            s->setTransform(composite(scaleTranslate(1, 1, -0.02 * dpi / 72, -0.02 * dpi / 72), transData()));
            addArtist(s, false);
        }
        // An unset distance leaves the labels out altogether. Otherwise it is measured in radii
        // from the wedge's own, possibly shifted, centre.
        if (o.labeldistance) {
            const double xt = cx + *o.labeldistance * o.radius * std::cos(thetam);
            const double yt = cy + *o.labeldistance * o.radius * std::sin(thetam);
            TextPtr t = text(xt, yt, label);
            t->setClipOn(false);
            t->setHa(xt > 0 ? "left" : "right");
            t->setVa("center");
            if (o.rotatelabels) {
                t->setVa(yt > 0 ? "bottom" : "top");
                // Text on the left half is turned by another 180 degrees so that it is not upside
                // down: a middle angle of 180 becomes 360, which reads level.
                t->setRotation(thetam * 180 / M_PI + (xt > 0 ? 0 : 180));
            }
            t->font().setSize(rc().value("xtick.labelsize"));
            // The user's text properties come last, so they can override the size, the alignment
            // and the rotation set above.
            t->set(o.textprops);
            res.texts.push_back(t);
        }
        if (!o.autopct.isEmpty()) {
            const double xt = cx + o.pctdistance * o.radius * std::cos(thetam);
            const double yt = cy + o.pctdistance * o.radius * std::sin(thetam);
            // The text shows the wedge's fraction as a percentage, so a fraction of 0.25 is
            // formatted as 25.
            TextPtr t = text(xt, yt, percentFormat(o.autopct, 100.0 * double(frac)));
            t->setClipOn(false);
            t->setHa("center");
            t->setVa("center");
            t->set(o.textprops);
            res.autotexts.push_back(t);
        }
        // The next wedge starts exactly where this one ended, which also makes the order of x the
        // order around the circle.
        theta1 = theta2;
    }
    if (o.frame) {
        requestAutoscale(true, true);
    } else {
        setFrameOn(false);
        setXticks({});
        setYticks({});
        // Without a frame the view is a fixed window of 2.5 data units centred on the pie, instead
        // of being autoscaled.
        setXlim(-1.25 + o.center.x(), 1.25 + o.center.x());
        setYlim(-1.25 + o.center.y(), 1.25 + o.center.y());
    }
    return res;
}

std::vector<EventCollectionPtr> Axes::eventplot(const std::vector<std::vector<double>> &positions,
                                                const EventplotOptions &o)
{
    const std::size_t n = positions.size();
    if (o.orientation != "horizontal" && o.orientation != "vertical")
        throw ValueError(QStringLiteral("'%1' is not a valid value for orientation; supported values are "
                                        "'horizontal', 'vertical'")
                             .arg(o.orientation));
    // Comes after the orientation check, so a wrong orientation throws even when there is nothing
    // to draw.
    if (n == 0)
        return {};
    // Each per-series option may hold one value for all the series or one value for each of them.
    auto fit = [&](std::size_t size, const char *what) {
        if (size != 1 && size != n)
            throw ValueError(QStringLiteral("%1 and positions are unequal sized sequences").arg(what));
    };
    std::vector<double> offsets = o.lineoffsets.empty() ? std::vector<double>{1} : o.lineoffsets;
    std::vector<double> lengths = o.linelengths.empty() ? std::vector<double>{1} : o.linelengths;
    fit(offsets.size(), "lineoffsets");
    fit(lengths.size(), "linelengths");
    if (!o.linewidths.empty())
        fit(o.linewidths.size(), "linewidths");
    if (!o.colors.isEmpty())
        fit(std::size_t(o.colors.size()), "colors");
    if (!o.linestyles.isEmpty())
        fit(std::size_t(o.linestyles.size()), "linestyles");
    // Colours and line styles are parsed here only for their errors, so that a bad one throws
    // before any collection has been added.
    for (const QVariant &c : o.colors)
        plot::toRgba(c);
    for (const QString &s : o.linestyles)
        shortLineStyle(s);
    // one offset for several rows: rows at 0, offset, 2 offset, ...
    if (offsets.size() == 1 && n != 1) {
        // An offset of 2 for three rows gives 0, 2, 4. A single row does not come here and keeps
        // the given offset itself.
        const double step = offsets[0];
        offsets.assign(n, 0.0);
        for (std::size_t i = 1; i < n; ++i)
            offsets[i] = offsets[i - 1] + step;
    }
    if (lengths.size() == 1)
        lengths.assign(n, lengths[0]);
    // the series sorted side by side on the executor; the collections then find them in order
    std::vector<std::vector<double>> sorted(n);
    tvn::parallelFor(n, 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            // A copy is sorted because the input is const, and because the limits further down are
            // taken from it again.
            sorted[i] = positions[i];
            EventCollection::sortPositions(sorted[i]);
        }
    });
    std::vector<EventCollectionPtr> out;
    double minpos = INFINITY, maxpos = -INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
        // The sorted copy is moved in, so sorted[i] must not be read after this. The constructor
        // sorts as well, but finds the order already right and does no more than check it.
        auto ec = std::make_shared<EventCollection>(std::move(sorted[i]), o.orientation, offsets[i], lengths[i]);
        if (!o.linewidths.empty())
            ec->setLinewidths({o.linewidths[i % o.linewidths.size()]});
        if (!o.colors.isEmpty())
            ec->setColor(o.colors[qsizetype(i % std::size_t(o.colors.size()))]);
        if (!o.linestyles.isEmpty())
            ec->setLinestyles({o.linestyles[qsizetype(i % std::size_t(o.linestyles.size()))]});
        ec->setTransform(transData());
        ec->setLabel(QStringLiteral("_child%1").arg(m_children.size()));
        addArtist(ec, false);
        out.push_back(ec);
        for (double p : positions[i]) {
            // The argument order matters: a comparison with NaN is false and the first argument is
            // returned, so NaN positions do not spoil the range.
            minpos = std::min(minpos, p);
            maxpos = std::max(maxpos, p);
        }
    }
    // With no position other than NaN the two bounds are still infinite and reversed, and the
    // limits are left alone.
    if (minpos <= maxpos) {
        // the reference widens the limits by whole line lengths around the offsets
        double minline = INFINITY, maxline = -INFINITY;
        for (std::size_t i = 0; i < n; ++i) {
            // The full length is used here although a line reaches only half of it to each side:
            // offset 1 and length 1 widen the limits to 0 and 2, while the line is drawn from 0.5
            // to 1.5.
            minline = std::min(minline, offsets[i] - lengths[i]);
            maxline = std::max(maxline, offsets[i] + lengths[i]);
        }
        if (o.orientation == "vertical")
            updateDatalim({minline, maxline}, {minpos, maxpos});
        else
            updateDatalim({minpos, maxpos}, {minline, maxline});
        requestAutoscale(true, true);
    }
    return out;
}

HeatmapResult Axes::heatmap(const std::vector<double> &values, int rows, int cols, const HeatmapOptions &o)
{
    if (rows < 1 || cols < 1 || values.size() != std::size_t(rows) * std::size_t(cols))
        throw ValueError(QStringLiteral("the heat map's values must fill rows x cols cells"));
    if (!o.xticklabels.isEmpty() && o.xticklabels.size() != cols)
        throw ValueError(QStringLiteral("there must be one x tick label per column"));
    if (!o.yticklabels.isEmpty() && o.yticklabels.size() != rows)
        throw ValueError(QStringLiteral("there must be one y tick label per row"));
    if (o.annot)
        formatFloat(1.0, o.fmt);  // ValueError for a bad format before anything is drawn
    std::vector<double> xe, ye;
    // One more edge than there are columns, as flat shading requires: column c covers c to c + 1.
    // The rows work the same way.
    for (int c = 0; c <= cols; ++c)
        xe.push_back(c);
    for (int r = 0; r <= rows; ++r)
        ye.push_back(r);
    MeshOptions mo;
    mo.shading = "flat";
    mo.cmap = o.cmap;
    mo.vmin = o.vmin;
    mo.vmax = o.vmax;
    // With no line width the options stay unset, and addMesh() then draws the cells without edges.
    if (o.linewidths > 0) {
        mo.edgecolors = o.linecolor;
        mo.linewidths = {o.linewidths};
    }
    HeatmapResult res;
    res.mesh = pcolormesh(values, rows, cols, MeshGrid{xe, ye, 0, 0}, mo);
    setXlim(0, cols);
    setYlim(rows, 0);  // the first row on top
    std::vector<double> xt, yt;
    QStringList xl, yl;
    for (int c = 0; c < cols; ++c) {
        // Ticks are at the cells' centres, half a unit past the edge on which each cell starts.
        xt.push_back(c + 0.5);
        xl << (o.xticklabels.isEmpty() ? QString::number(c) : o.xticklabels[c]);
    }
    for (int r = 0; r < rows; ++r) {
        yt.push_back(r + 0.5);
        yl << (o.yticklabels.isEmpty() ? QString::number(r) : o.yticklabels[r]);
    }
    setXticks(xt, xl);
    setYticks(yt, yl);
    if (o.annot) {
        // The cell colours are looked up right below, so the colour limits have to be settled
        // before the first toRgba().
        res.mesh->autoscaleNone();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const double v = values[std::size_t(r) * cols + c];
                // A cell without a value gets no text.
                if (std::isnan(v))
                    continue;
                // dark text on light cells, white on dark ones
                const Rgba cell = res.mesh->toRgba(v);
                TextPtr t = text(c + 0.5, r + 0.5, formatFloat(v, o.fmt));
                t->setHa("center");
                t->setVa("center");
                // The test is on linear light, so a mid grey of 0.5 counts as dark: its luminance
                // is about 0.21, and it gets white text.
                t->setColor(relativeLuminance(cell) > 0.408 ? QStringLiteral("0.15") : QStringLiteral("w"));
                // A size of 0 or less leaves the text at its own default size.
                if (o.annotSize > 0)
                    t->font().setSize(o.annotSize);
                res.texts.push_back(t);
            }
    }
    return res;
}

// --- EventCollection ---

EventCollection::EventCollection(std::vector<double> positions, QString orientation, double lineoffset,
                                 double linelength)
    : m_positions(std::move(positions)), m_orientation(std::move(orientation)), m_offset(lineoffset),
      m_length(linelength)
{
    if (m_orientation != "horizontal" && m_orientation != "vertical")
        throw ValueError(QStringLiteral("'%1' is not a valid value for orientation; supported values are "
                                        "'horizontal', 'vertical'")
                             .arg(m_orientation));
    // Sorting has to come before rebuild(), which makes the segments in the order of the
    // positions.
    sortPositions(m_positions);
    rebuild();
}

void EventCollection::sortPositions(std::vector<double> &p)
{
    // the reference keeps the positions sorted, NaN last; a NaN inside std::sort's ordering would
    // break it (and may run past the ends), so the NaNs are set apart first
    const auto sortedNanLast = [](const std::vector<double> &v) {
        // Without any NaN this is the end iterator; the whole vector is then tested for order and
        // the second test passes on an empty range.
        const auto nan = std::find_if(v.begin(), v.end(), [](double x) { return std::isnan(x); });
        return std::is_sorted(v.begin(), nan) && std::all_of(nan, v.end(), [](double x) { return std::isnan(x); });
    };
    // Makes a repeated call cheap: a vector that is already in order costs one pass and is not
    // written to.
    if (sortedNanLast(p))
        return;
    // The NaNs are moved behind all the numbers, and only the part in front of them is sorted.
    const auto nan = std::partition(p.begin(), p.end(), [](double x) { return !std::isnan(x); });
    std::sort(p.begin(), nan);
}

void EventCollection::rebuild()
{
    // each line starts at its upper (right) end, as the reference draws it
    std::vector<Segment> segs;
    segs.reserve(m_positions.size());
    // The line is centred on the offset: offset 1 and length 1 run from 1.5 down to 0.5.
    const double a = m_offset + m_length / 2, b = m_offset - m_length / 2;
    // Horizontal describes the direction in which the events are laid out, so each single line
    // then stands upright at x = p.
    for (double p : m_positions)
        segs.push_back(isHorizontal() ? Segment{{p, a}, {p, b}} : Segment{{a, p}, {b, p}});
    // All segments are replaced at once. They depend only on the positions, orientation, offset
    // and length, so each setter of these has to end with rebuild().
    setSegments(std::move(segs));
}

void EventCollection::setPositions(std::vector<double> p)
{
    m_positions = std::move(p);
    sortPositions(m_positions);
    rebuild();
}

void EventCollection::setOrientation(const QString &o)
{
    // Checked before the assignment, so a wrong value throws and leaves the collection as it was.
    if (o != "horizontal" && o != "vertical")
        throw ValueError(QStringLiteral("'%1' is not a valid value for orientation; supported values are "
                                        "'horizontal', 'vertical'")
                             .arg(o));
    m_orientation = o;
    rebuild();
}

void EventCollection::setLineoffset(double o)
{
    // The positions are unaffected, so there is no need to sort again; only the lines' ends move.
    m_offset = o;
    rebuild();
}

void EventCollection::setLinelength(double l)
{
    m_length = l;
    rebuild();
}

}  // namespace tvn::plot
