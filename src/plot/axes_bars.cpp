// The bar, histogram and filled-area calls of Axes: bar/barh with error bars and bar_label,
// errorbar, stem, hist, stairs, stackplot and fill_between/fill_betweenx.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "plot/axes.h"
#include "plot/collections.h"
#include "plot/pyformat.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

// Stands for a missing number: barLabel() gives it to a bar without a data value, and stem() uses
// it for the ends of the baseline when there are no stems.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Raises a ValueError that names `what` and lists the accepted choices in quotes. Each caller runs
// it before it adds an artist of its own, so a misspelt option leaves no half-built plot behind.
void checkInList(const QString &value, const QStringList &allowed, const QString &what)
{
    if (allowed.contains(value))
        return;
    QStringList quoted;
    for (const QString &a : allowed)
        quoted << QStringLiteral("'%1'").arg(a);
    throw ValueError(QStringLiteral("'%1' is not a valid value for %2; supported values are %3")
                         .arg(value, what, quoted.join(", ")));
}

// Unknown property names fail before anything is drawn.
void checkProps(const PropertyTable &table, const Dict &props, const QString &cls)
{
    // Only the names are looked up, not the values, and the first unknown key met is the one
    // reported.
    for (const auto &[key, value] : props)
        if (!table.find(key))
            throw AttributeError(QStringLiteral("%1.set() got an unexpected keyword argument '%2'").arg(cls, key));
}

// A value broadcast to n points: one value for all, or one each.
std::vector<double> broadcast(const std::vector<double> &v, std::size_t n, double fallback, const QString &what)
{
    // An unset argument is filled with the caller's fallback; makeBars(), for example, gets a
    // thickness of 0.8 and a base of 0 this way.
    if (v.empty())
        return std::vector<double>(n, fallback);
    // With n = 3, {2} becomes {2, 2, 2}, while {2, 5} reaches the size check below and fails.
    // Later code can therefore index the result up to n - 1 without checks of its own.
    if (v.size() == 1)
        return std::vector<double>(n, v[0]);
    if (v.size() != n)
        throw ValueError(QStringLiteral("shape mismatch: %1 of size %2 cannot be broadcast to %3 values")
                             .arg(what)
                             .arg(v.size())
                             .arg(n));
    return v;
}

// The same rules as broadcast() for flags, with false in place of a fallback: limit flags that
// were not given mean that no point is a limit.
std::vector<bool> broadcastFlags(const std::vector<bool> &v, std::size_t n, const QString &what)
{
    if (v.empty())
        return std::vector<bool>(n, false);
    if (v.size() == 1)
        return std::vector<bool>(n, v[0]);
    if (v.size() != n)
        throw ValueError(QStringLiteral("%1 must have one flag or one per point (%2)").arg(what).arg(n));
    return v;
}

// A colour or a list of colours, as the list to cycle through.
QVariantList colorList(const QVariant &c)
{
    // An unset colour yields an empty list, which makeBars() tests for before it indexes the edge
    // colours or takes a modulo by the list's size.
    if (!c.isValid() || c.isNull())
        return {};
    if (c.typeId() == QMetaType::QVariantList) {
        // A list that starts with a number is one colour given by its components, not a list of
        // colours. So ["r", "g"] is returned as two entries, but [1.0, 0.5, 0.0] falls through and
        // is wrapped as a single one.
        const QVariantList l = c.toList();
        if (!l.isEmpty() && l.front().typeId() != QMetaType::Double && l.front().typeId() != QMetaType::Int &&
            l.front().typeId() != QMetaType::LongLong)
            return l;
    }
    if (c.typeId() == QMetaType::QStringList) {
        QVariantList l;
        for (const QString &s : c.toStringList())
            l << s;
        return l;
    }
    return {c};
}

// The lower and upper ends of the errors of n points; ValueError for other sizes or negatives.
std::pair<std::vector<double>, std::vector<double>> errorEnds(const ErrorValues &e, std::size_t n, const QString &axis)
{
    // Turns the given errors into two lists of n distances. Both are amounts to subtract or add,
    // not positions, which is why negative ones are refused.
    const QString what = QStringLiteral("'%1err'").arg(axis);
    // The two sides must have the same form: {1} with {2} passes and is broadcast to all points,
    // {1} with {2, 3, 4} does not.
    if (!e.high.empty() && e.high.size() != e.low.size())
        throw ValueError(QStringLiteral("%1 must be a scalar or a 1D or (2, n) array-like whose shape matches '%2'")
                             .arg(what, axis));
    std::vector<double> lo = broadcast(e.low, n, 0, what);
    // Without a separate upper side the errors are symmetric, so the lower distances serve for
    // both.
    std::vector<double> hi = e.high.empty() ? lo : broadcast(e.high, n, 0, what);
    // NaN passes this check, because a comparison with NaN is false.
    for (std::size_t i = 0; i < n; ++i)
        if (lo[i] < 0 || hi[i] < 0)
            throw ValueError(QStringLiteral("%1 must not contain negative values").arg(what));
    return {std::move(lo), std::move(hi)};
}

// np.interp for increasing xp (the one or two points fill_between interpolates between).
double interp(double x, const std::vector<double> &xp, const std::vector<double> &fp)
{
    // Outside the range of xp the end values are returned, not extrapolated. interpPoint() relies
    // on this when its two points do not enclose a crossing, and for a single point. Both lists
    // must hold at least one value.
    if (xp.size() == 1 || x <= xp.front())
        return fp.front();
    if (x >= xp.back())
        return fp.back();
    for (std::size_t i = 1; i < xp.size(); ++i)
        if (x <= xp[i]) {
            // The division cannot be by zero: the values of xp before i were all smaller than x,
            // and xp[i] is not. For x = 0, xp {-1, 3} and fp {2, 6}, t is 0.25 and the result 3.
            const double t = (x - xp[i - 1]) / (xp[i] - xp[i - 1]);
            return fp[i - 1] + t * (fp[i] - fp[i - 1]);
        }
    // Reached when x is NaN, since every comparison above is then false.
    return fp.back();
}

}  // namespace

// Takes a container into the axes: sets its owner, gives it a default label and installs the
// callback that undoes all this. The artists inside are added to the axes separately by the
// plotting calls; a null container is ignored.
void Axes::addContainer(ContainerPtr c)
{
    if (!c)
        return;
    c->setAxes(this);
    c->setFigure(m_figure);
    // The number is the count of containers before this one is stored, so the first unlabelled
    // container of an axes is "_container0".
    if (c->label().isEmpty())
        c->setLabel(QStringLiteral("_container%1").arg(m_containers.size()));
    m_containers.push_back(c);
    // The callback is stored in the container itself. A shared pointer captured there would make
    // the container own itself and never be freed, hence the weak one, locked for the time of the
    // removal.
    std::weak_ptr<Container> weak = c;
    c->setRemover([this, weak] {
        auto sp = weak.lock();
        if (!sp)
            return;
        // Children go first, and only those still belonging to these axes; one that was removed or
        // moved on its own is passed over. `sp` keeps the container alive after it is erased from
        // the list, as detachTree() still needs it.
        for (const ArtistPtr &a : sp->getChildren())
            if (a && a->axes() == this)
                a->remove();
        m_containers.erase(std::remove(m_containers.begin(), m_containers.end(), sp), m_containers.end());
        detachTree(*sp, this, m_figure);
        markStale();
    });
    markStale();
}

// --- fill_between -----------------------------------------------------------------------------

namespace {

// One polygon per run of `where`, in (independent, dependent) coordinates, as the library builds
// them: start, the first curve, end, the second curve backwards.
std::shared_ptr<PolyCollection> fillBetweenImpl(bool indIsX, const std::vector<double> &ind,
                                                const std::vector<double> &dep1In, const std::vector<double> &dep2In,
                                                const FillBetweenOptions &o, std::vector<double> &limX,
                                                std::vector<double> &limY)
{
    // `ind` is the coordinate the band runs along and `dep1`/`dep2` are its two curves. The work
    // below is done in that order, and only `put` and the limits at the end swap the pair for
    // fill_betweenx.
    const QString indName = indIsX ? "x" : "y", depName = indIsX ? "y" : "x";
    const std::size_t n = ind.size();
    const std::vector<double> dep1 = broadcast(dep1In, n, 0, QStringLiteral("'%11'").arg(depName));
    const std::vector<double> dep2 = broadcast(dep2In, n, 0, QStringLiteral("'%12'").arg(depName));
    // An empty mask means that every point is wanted; any other must match the points one to one,
    // without broadcasting.
    if (!o.where.empty() && o.where.size() != n)
        throw ValueError(
            QStringLiteral("where size (%1) does not match %2 size (%3)").arg(o.where.size()).arg(indName).arg(n));
    if (!o.step.isEmpty())
        checkInList(o.step, {"pre", "post", "mid"}, "step");
    auto valid = [&](std::size_t i) {
        return std::isfinite(ind[i]) && std::isfinite(dep1[i]) && std::isfinite(dep2[i]);
    };
    // A point counts only if it is wanted and its three values are finite, so a NaN in either
    // curve splits the band into two polygons, just as a false in the mask does.
    std::vector<bool> where(n);
    for (std::size_t i = 0; i < n; ++i)
        where[i] = (o.where.empty() || o.where[i]) && valid(i);

    // Finds where the curves meet between points idx - 1 and idx, to end a polygon at the
    // crossing. With ind {0, 1}, the first curve {0, 4} and the second {1, 1}, the differences are
    // {-1, 3}; their zero lies at 0.25, where the first curve is 1, so (0.25, 1) is returned.
    auto interpPoint = [&](std::size_t idx) -> std::pair<double, double> {
        const std::size_t im1 = idx > 0 ? idx - 1 : 0;
        // The pair shrinks to one point at either end of the data: idx 0 has no predecessor, and
        // idx n, passed for a run that reaches the end, has no successor. interp() then returns
        // that point unchanged.
        const std::size_t end = std::min(idx + 1, n);
        std::vector<double> iv, dv, d1v;
        for (std::size_t k = im1; k < end; ++k) {
            iv.push_back(ind[k]);
            dv.push_back(dep1[k] - dep2[k]);
            d1v.push_back(dep1[k]);
        }
        if (iv.size() == 2) {
            // Beside a non-finite point there is nothing to interpolate, so the polygon ends at
            // the valid neighbour. One of the two is always valid, since this is called only at
            // the edges of a run and one of the pair lies inside it.
            if (!valid(im1 + 1))
                return {ind[im1], dep1[im1]};
            if (!valid(im1))
                return {ind[idx], dep1[idx]};
        }
        std::vector<std::size_t> order(iv.size());
        std::iota(order.begin(), order.end(), 0);
        // interp() needs increasing positions, and here the differences of the curves play that
        // part, so they are sorted along with their coordinates. If both differences have the same
        // sign there is no crossing, and the clamping in interp() picks the point where the curves
        // are closer.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return dv[a] < dv[b]; });
        std::vector<double> xs, fs;
        for (std::size_t k : order) {
            xs.push_back(dv[k]);
            fs.push_back(iv[k]);
        }
        const double rootInd = interp(0, xs, fs);
        // Sorted again, now by coordinate, to read the first curve at the crossing; the data may
        // run from high to low.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return iv[a] < iv[b]; });
        xs.clear();
        fs.clear();
        for (std::size_t k : order) {
            xs.push_back(iv[k]);
            fs.push_back(d1v[k]);
        }
        return {rootInd, interp(rootInd, xs, fs)};
    };

    std::vector<std::vector<QPointF>> polys;
    std::size_t i = 0;
    // Each pass skips the excluded points, takes the run [i, j) and continues at j. For a mask 0 1
    // 1 0 1 the runs are [1, 3) and [4, 5), which gives two polygons. The break is met when only
    // excluded points were left.
    while (i < n) {
        while (i < n && !where[i])
            ++i;
        std::size_t j = i;
        while (j < n && where[j])
            ++j;
        if (j == i)
            break;
        std::vector<double> is(ind.begin() + long(i), ind.begin() + long(j));
        std::vector<double> d1(dep1.begin() + long(i), dep1.begin() + long(j));
        std::vector<double> d2(dep2.begin() + long(i), dep2.begin() + long(j));
        if (!o.step.isEmpty() && !is.empty()) {
            const std::size_t m = is.size();
            std::vector<double> si, s1, s2;
            if (o.step == "mid") {
                // The steps change halfway between points, so each value becomes a level piece of
                // two points. Coordinates {0, 2, 6} turn into 0, 1, 1, 4, 4, 6, with the outer
                // pieces ending at the first and last point.
                for (std::size_t k = 0; k < m; ++k) {
                    si.push_back(k == 0 ? is[0] : (is[k - 1] + is[k]) / 2);
                    si.push_back(k + 1 == m ? is[m - 1] : (is[k] + is[k + 1]) / 2);
                    s1.insert(s1.end(), {d1[k], d1[k]});
                    s2.insert(s2.end(), {d2[k], d2[k]});
                }
            } else {
                const bool pre = o.step == "pre";
                // Each point but the last adds a corner, so m points become 2m - 1. With
                // coordinates {0, 1} and values {5, 7}, "pre" gives (0, 5), (0, 7), (1, 7) and
                // "post" gives (0, 5), (1, 5), (1, 7).
                for (std::size_t k = 0; k < m; ++k) {
                    si.push_back(is[k]);
                    s1.push_back(d1[k]);
                    s2.push_back(d2[k]);
                    if (k + 1 < m) {
                        // pre: the next value starts at this point; post: this value runs to the next
                        si.push_back(pre ? is[k] : is[k + 1]);
                        s1.push_back(pre ? d1[k + 1] : d1[k]);
                        s2.push_back(pre ? d2[k + 1] : d2[k]);
                    }
                }
            }
            is = std::move(si);
            d1 = std::move(s1);
            d2 = std::move(s2);
        }
        const std::size_t m = is.size();
        // By default both closing points lie on the second curve, so the sides of the polygon are
        // straight lines at the ends of the run. They are read after the step expansion, which may
        // have changed the lists.
        std::pair<double, double> start{is.front(), d2.front()}, end{is.back(), d2.back()};
        if (o.interpolate) {
            // i and j still index the original points here, not the expanded ones. i is the first
            // point of the run and j the first behind it, so each call looks across one border of
            // the run.
            start = interpPoint(i);
            end = interpPoint(j);
        }
        std::vector<QPointF> pts;
        pts.reserve(2 * m + 2);
        // The only place where the polygon's points get their orientation.
        auto put = [&](double a, double b) { pts.push_back(indIsX ? QPointF(a, b) : QPointF(b, a)); };
        put(start.first, start.second);
        for (std::size_t k = 0; k < m; ++k)
            put(is[k], d1[k]);
        put(end.first, end.second);
        // Counts down with an unsigned index: the test is made before the decrement, so the body
        // sees m - 1 to 0 and the loop ends without wrapping below zero.
        for (std::size_t k = m; k-- > 0;)
            put(is[k], d2[k]);
        polys.push_back(std::move(pts));
        i = j;
    }
    // The limits come from the data points inside the runs, on both curves. Excluded points do not
    // widen the view, and interpolated ends need no entry because they lie between data points.
    for (std::size_t k = 0; k < n; ++k)
        if (where[k])
            for (double d : {dep1[k], dep2[k]}) {
                limX.push_back(indIsX ? ind[k] : d);
                limY.push_back(indIsX ? d : ind[k]);
            }
    return std::make_shared<PolyCollection>(std::move(polys));
}

}  // namespace

// The band runs along x, with y1 and y2 as its edges; the work is shared with fillBetweenx() in
// addFilledBand().
std::shared_ptr<PolyCollection> Axes::fillBetween(const std::vector<double> &x, const std::vector<double> &y1,
                                                  const std::vector<double> &y2, const FillBetweenOptions &o)
{
    return addFilledBand(true, x, y1, y2, o);
}

// The same band turned by 90 degrees: it runs along y, between x1 and x2.
std::shared_ptr<PolyCollection> Axes::fillBetweenx(const std::vector<double> &y, const std::vector<double> &x1,
                                                   const std::vector<double> &x2, const FillBetweenOptions &o)
{
    return addFilledBand(false, y, x1, x2, o);
}

// Builds the polygons, styles them and adds them as one collection. Size and mask errors are
// raised while the polygons are built, before a colour is taken from the cycle or anything is
// added.
std::shared_ptr<PolyCollection> Axes::addFilledBand(bool alongX, const std::vector<double> &t,
                                                    const std::vector<double> &a, const std::vector<double> &b,
                                                    const FillBetweenOptions &o)
{
    std::vector<double> lx, ly;
    auto pc = fillBetweenImpl(alongX, t, a, b, o, lx, ly);
    // A colour is drawn from the patch cycle only if none of the names for a face colour was
    // given, so explicitly coloured bands do not shift the colours of later ones. stackplot()
    // relies on this by passing "facecolor".
    if (!o.props.contains("color") && !o.props.contains("facecolor") && !o.props.contains("fc"))
        pc->setFacecolor(nextColor(m_patchCycleIndex));
    // The order decides which setting wins: the properties replace the cycle's colour, and the
    // separate alpha and label options replace the same properties.
    pc->set(o.props);
    if (o.alpha)
        pc->setAlpha(o.alpha);
    if (!o.label.isEmpty())
        pc->setLabel(o.label);
    addArtist(pc, false);
    // The data box is widened with the points collected by fillBetweenImpl().
    updateDatalim(lx, ly);
    requestAutoscale(true, true);
    return pc;
}

// --- bar ---------------------------------------------------------------------------------------

namespace {

// Draws the bars for both bar() and barh(). `pos` and `thick` lie across the bars, `base` and `v`
// along them. All arguments are checked first, then come the rectangles, the error bars at their
// ends, the container holding both, and the tick labels.
BarContainerPtr makeBars(Axes &ax, bool vertical, const std::vector<double> &pos, const std::vector<double> &values,
                         const BarOptions &o, const QVariant &cycleColor)
{
    checkInList(o.align, {"center", "edge"}, "align");
    // The longer list sets the number of bars and a single entry in the other is repeated: heights
    // {2, 5, 3} at position {1} give three bars at 1. Two different sizes above one fail in
    // broadcast().
    const std::size_t n = std::max(pos.size(), values.size());
    const std::vector<double> p = broadcast(pos, n, 0, vertical ? "x" : "y");
    const std::vector<double> v = broadcast(values, n, 0, vertical ? "height" : "width");
    const std::vector<double> thick = broadcast(o.width, n, 0.8, vertical ? "width" : "height");
    const std::vector<double> base = broadcast(o.bottom, n, 0, vertical ? "bottom" : "left");
    if (!o.labels.isEmpty() && std::size_t(o.labels.size()) != n)
        throw ValueError(
            QStringLiteral("number of labels (%1) does not match number of bars (%2).").arg(o.labels.size()).arg(n));
    checkProps(Rectangle::propertyTable(), o.props, "Rectangle");
    // the error bars are checked before any bar is added
    if (!o.xerr.empty())
        errorEnds(o.xerr, n, "x");
    if (!o.yerr.empty())
        errorEnds(o.yerr, n, "y");
    // A given list is cycled over the bars; otherwise all of them share the one colour that the
    // caller took from the cycle.
    const QVariantList colors = o.color.isValid() ? colorList(o.color) : QVariantList{cycleColor};
    const QVariantList edges = colorList(o.edgecolor);
    for (const QVariant &c : colors)
        toRgba(c);
    for (const QVariant &c : edges)
        toRgba(c);
    // Only the axis the bars grow along becomes logarithmic, and this happens before the first bar
    // is added.
    if (o.log) {
        if (vertical)
            ax.setYscale("log");
        else
            ax.setXscale("log");
    }
    std::vector<std::shared_ptr<Rectangle>> patches;
    patches.reserve(n);
    std::vector<double> ex, ey;
    for (std::size_t i = 0; i < n; ++i) {
        // Centred bars start half their thickness before the position: position 2 with thickness
        // 0.8 begins at 1.6. With "edge" the position itself is the start, and a negative
        // thickness puts the bar on its other side.
        const double lo = o.align == "center" ? p[i] - thick[i] / 2 : p[i];
        // (left, bottom, width, height)
        const double l = vertical ? lo : base[i], b = vertical ? base[i] : lo;
        // Negative values are kept as negative widths or heights, so the rectangle's origin stays
        // on the base. barLabel() has to sort the corners for this reason.
        const double w = vertical ? thick[i] : v[i], h = vertical ? v[i] : thick[i];
        auto r = std::make_shared<Rectangle>(QPointF(l, b), w, h);
        r->setFacecolor(colors.isEmpty() ? QVariant("none") : colors[qsizetype(i % std::size_t(colors.size()))]);
        if (!edges.isEmpty())
            r->setEdgecolor(edges[qsizetype(i % std::size_t(edges.size()))]);
        if (!o.linewidth.empty())
            r->setLinewidth(o.linewidth[i % o.linewidth.size()]);
        if (!o.hatch.isEmpty())
            r->setHatch(o.hatch[qsizetype(i % std::size_t(o.hatch.size()))]);
        // Bars without labels of their own are kept out of the legend, where the container can
        // stand for the whole group.
        r->setLabel(o.labels.isEmpty() ? QStringLiteral("_nolegend_") : o.labels[qsizetype(i)]);
        // Applied after the per-bar settings, so a property given here overrides the colours, line
        // widths and hatches above for all bars.
        r->set(o.props);
        (vertical ? r->stickyY() : r->stickyX()).push_back(vertical ? b : l);
        ax.addPatch(r);
        patches.push_back(r);
        // Error bars sit at the value end of the bar, in the middle of its thickness: a vertical
        // bar with left 1.6, width 0.8, bottom 1 and height 3 gets its error bar at (2, 4).
        ex.push_back(vertical ? l + 0.5 * w : l + w);
        ey.push_back(vertical ? b + h : b + 0.5 * h);
    }
    ErrorbarContainerPtr err;
    if (!o.xerr.empty() || !o.yerr.empty()) {
        ErrorbarOptions eo;
        eo.xerr = o.xerr;
        eo.yerr = o.yerr;
        // The format "none" makes errorbar() draw only bars and caps, with no line joining the
        // tops and no colour taken from the line cycle.
        eo.fmt = QStringLiteral("none");
        eo.label = QStringLiteral("_nolegend_");
        const Dict &k = o.errorKw;
        // The entries of errorKw take precedence over the matching bar options, and the rc setting
        // comes last, for the cap size.
        eo.ecolor = k.contains("ecolor") ? *k.find("ecolor") : o.ecolor;
        if (const QVariant *c = k.find("capsize"))
            eo.capsize = readFloat(*c);
        else
            eo.capsize = o.capsize.value_or(rc().number("errorbar.capsize"));
        // The first of these names that is present wins; the order of the list is the precedence.
        for (const char *key : {"elinewidth", "lw", "linewidth"})
            if (const QVariant *w = k.find(key)) {
                eo.elinewidth = readFloat(*w);
                break;
            }
        if (const QVariant *t = k.find("capthick"))
            eo.capthick = readFloat(*t);
        if (const QVariant *z = k.find("zorder"))
            eo.zorder = readFloat(*z);
        else if (const QVariant *bz = o.props.find("zorder"))
            eo.zorder = readFloat(*bz) + 0.01;  // above their bars
        err = ax.errorbar(ex, ey, eo);
    }
    // The container keeps the values as given, after broadcasting. barLabel() reads their signs
    // from there, not from the rectangles.
    auto container = std::make_shared<BarContainer>(patches, err, v, vertical ? "vertical" : "horizontal");
    container->setLabel(o.label);
    ax.addContainer(container);
    if (!o.tickLabels.isEmpty()) {
        QStringList labels;
        // A single tick label is repeated for every bar, and a list shorter than the bars starts
        // over: labels {a, b} on three bars give a, b, a.
        for (std::size_t i = 0; i < n; ++i)
            labels << o.tickLabels[qsizetype(o.tickLabels.size() == 1 ? 0 : i % std::size_t(o.tickLabels.size()))];
        if (vertical)
            ax.setXticks(p, labels);
        else
            ax.setYticks(p, labels);
    }
    return container;
}

}  // namespace

// Vertical bars. One colour is taken from the patch cycle for the whole call, and only when no
// colour was given.
BarContainerPtr Axes::bar(const std::vector<double> &x, const std::vector<double> &height, const BarOptions &o)
{
    QVariant cycleColor;
    if (!o.color.isValid()) {
        cycleColor = nextColor(m_patchCycleIndex);
    }
    auto c = makeBars(*this, true, x, height, o, cycleColor);
    requestAutoscale(true, true);
    return c;
}

// The horizontal counterpart of bar(): y holds the positions, width the values, and in the options
// `width` is the thickness and `bottom` the left base.
BarContainerPtr Axes::barh(const std::vector<double> &y, const std::vector<double> &width, const BarOptions &o)
{
    QVariant cycleColor;
    if (!o.color.isValid()) {
        cycleColor = nextColor(m_patchCycleIndex);
    }
    auto c = makeBars(*this, false, y, width, o, cycleColor);
    requestAutoscale(true, true);
    return c;
}

std::vector<std::shared_ptr<Annotation>> Axes::barLabel(const BarContainer &bars, const BarLabelOptions &o)
{
    checkInList(o.labelType, {"edge", "center"}, "label_type");
    const bool vertical = bars.orientation() == "vertical";
    const bool yInv = yinverted(), xInv = xinverted();
    std::vector<std::vector<QPointF>> errs;
    // The end points of the error bars, with entry i belonging to bar i, so that edge labels can
    // be placed beyond them. Without error bars the list stays empty and the bars' own ends are
    // used.
    if (auto eb = bars.errorbar(); eb && !eb->barlinecols().empty())
        if (auto lc = std::dynamic_pointer_cast<LineCollection>(eb->barlinecols().front()))
            errs = lc->segments();
    // zero counts as positive, NaN as negative
    auto sign = [](double v) { return v >= 0 ? 1.0 : -1.0; };
    std::vector<std::shared_ptr<Annotation>> out;
    const auto &patches = bars.patches();
    for (std::size_t i = 0; i < patches.size(); ++i) {
        const Rectangle &r = *patches[i];
        // A bar without a stored value is treated like one whose value is NaN and gets an empty
        // label.
        const double dat = i < bars.datavalues().size() ? bars.datavalues()[i] : kNaN;
        const double x0 = std::min(r.x(), r.x() + r.width()), x1 = std::max(r.x(), r.x() + r.width());
        const double y0 = std::min(r.y(), r.y() + r.height()), y1 = std::max(r.y(), r.y() + r.height());
        // the library's bbox keeps the corners in drawing order
        const double bx0 = r.x(), bx1 = r.x() + r.width(), by0 = r.y(), by1 = r.y() + r.height();
        const double xc = (bx0 + bx1) / 2, yc = (by0 + by1) / 2;
        double extrema, length;
        if (vertical) {
            // The far end of the bar as seen from its base. The corners are sorted, so a bar of -3
            // from base 0 has y0 = -3, which is its end.
            extrema = dat >= 0 ? y1 : y0;
            length = std::fabs(by0 - by1);
        } else {
            extrema = dat >= 0 ? x1 : x0;
            length = std::fabs(bx0 - bx1);
        }
        double endpt = extrema;
        if (i < errs.size() && !errs[i].empty()) {
            double hi = -std::numeric_limits<double>::infinity(), lo = std::numeric_limits<double>::infinity();
            for (const QPointF &q : errs[i]) {
                const double c = vertical ? q.y() : q.x();
                hi = std::max(hi, c);
                lo = std::min(lo, c);
            }
            // The label moves past the error bar on the side the bar points to. The printed value
            // is still taken from `extrema`, so the error does not change the number.
            endpt = dat >= 0 ? hi : lo;
        }
        const bool center = o.labelType == "center";
        // The two label types print different numbers. For a stacked bar from 3 to 5, "edge"
        // prints 5, the position of its end, and "center" prints 2, its own signed length.
        const double value = center ? sign(dat) * length : extrema;
        const QPointF xy = center ? QPointF(xc, yc) : vertical ? QPointF(xc, endpt) : QPointF(endpt, yc);
        // The offset is in points on the screen, so its sign must follow the direction the bar is
        // drawn in: it flips for negative values and once more on an inverted axis.
        const QPointF xytext = vertical ? QPointF(0, (yInv ? -1 : 1) * sign(dat) * o.padding)
                                        : QPointF((xInv ? -1 : 1) * sign(dat) * o.padding, 0);
        QString ha = "center", va = "center";
        if (!center) {
            if (vertical) {
                // The text is anchored by the side facing the bar. On a normal axis a positive
                // bar's label stands on its bottom edge above the bar, and a negative one hangs
                // from its top edge; inversion swaps the two.
                va = yInv ? (dat > 0 ? "top" : "bottom") : (dat < 0 ? "top" : "bottom");
            } else {
                ha = xInv ? (dat > 0 ? "right" : "left") : (dat < 0 ? "right" : "left");
            }
        }
        QString text;
        // NaN comes before the caller's own labels, so a bar without a value stays unlabelled even
        // if a text was given for it. Bars beyond the end of the label list fall back to the
        // formatted number.
        if (std::isnan(dat))
            text = QString();
        else if (i < std::size_t(o.labels.size()))
            text = o.labels[qsizetype(i)];
        else
            text = percentFormat(o.fmt, value);
        auto a = annotate(text, xy, "data", xytext, "offset points");
        a->setHa(ha);
        a->setVa(va);
        a->set(o.props);
        out.push_back(a);
    }
    return out;
}

// --- errorbar ----------------------------------------------------------------------------------

ErrorbarContainerPtr Axes::errorbar(const std::vector<double> &x, const std::vector<double> &y,
                                    const ErrorbarOptions &o)
{
    if (x.size() != y.size())
        throw ValueError(QStringLiteral("'x' and 'y' must have the same size"));
    if (o.errorevery < 1)
        throw ValueError(QStringLiteral("errorevery=%1 is not a recognized value").arg(o.errorevery));
    const std::size_t n = x.size();
    std::vector<bool> every(n, false);
    // Marks the points that show errors; the data line still has them all. A start of 1 and a step
    // of 3 select points 1, 4, 7 and so on, and a negative start counts as 0.
    for (std::size_t i = std::size_t(std::max(0, o.erroreveryStart)); i < n; i += std::size_t(o.errorevery))
        every[i] = true;
    // validate everything before anything is added
    std::pair<std::vector<double>, std::vector<double>> xe, ye;
    if (!o.xerr.empty())
        xe = errorEnds(o.xerr, n, "x");
    if (!o.yerr.empty())
        ye = errorEnds(o.yerr, n, "y");
    // x limits act on the horizontal errors and the unprefixed ones on the vertical errors. Each
    // may be one flag for all points.
    const std::vector<bool> xlo = broadcastFlags(o.xlolims, n, "xlolims"),
                            xup = broadcastFlags(o.xuplims, n, "xuplims");
    const std::vector<bool> ylo = broadcastFlags(o.lolims, n, "lolims"), yup = broadcastFlags(o.uplims, n, "uplims");

    const double zorder = o.zorder.value_or(2);
    auto data = std::make_shared<Line2D>(x, y);
    // With "none" the data line is still built, since its properties and label are set in common
    // code, but it is neither added to the axes nor handed to the container.
    const bool noLine = o.fmt.toLower() == "none";
    bool colorFromFmt = false;
    if (!noLine)
        colorFromFmt = applyFmt(*data, o.fmt);
    data->set(o.lineProps);
    // The colour shared by line, bars and caps is looked up in order: the line properties, the
    // format string, then the line cycle. Without a data line "C0" is used, so the cycle does not
    // move on for a line nobody sees.
    QVariant color;
    if (const QVariant *c = o.lineProps.find("color"))
        color = *c;
    else if (const QVariant *c2 = o.lineProps.find("c"))
        color = *c2;
    else if (colorFromFmt)
        color = data->color();
    else if (!noLine) {
        color = nextColor(m_cycleIndex);
    } else {
        color = QStringLiteral("C0");
    }
    if (!noLine)
        data->setColor(color);
    data->setLabel(QStringLiteral("_nolegend_"));
    // The small step places the data line just over or just under its error bars: with the default
    // zorder of 2 it is drawn at 2.1, or at 1.9 with `barsabove`.
    data->setZorder(o.barsabove ? zorder - 0.1 : zorder + 0.1);
    const QVariant ecolor = o.ecolor.isValid() ? o.ecolor : color;
    const double capsize = o.capsize.value_or(rc().number("errorbar.capsize"));
    // The width of the bars comes from elinewidth, else from the data line's "linewidth" or "lw",
    // and at last from the rc setting where the collection is made.
    std::optional<double> lineWidth = o.elinewidth;
    if (!lineWidth)
        if (const QVariant *w = o.lineProps.find("linewidth"))
            lineWidth = readFloat(*w);
    if (!lineWidth)
        if (const QVariant *w = o.lineProps.find("lw"))
            lineWidth = readFloat(*w);
    const std::optional<double> alpha =
        o.lineProps.contains("alpha") ? readOptionalFloat(*o.lineProps.find("alpha")) : std::nullopt;

    if (!noLine)
        addArtist(data);

    std::vector<ArtistPtr> barcols;
    std::vector<std::shared_ptr<Line2D>> caplines;
    // Builds one set of caps or arrow heads as a line without strokes, showing only its markers.
    // It is kept in `caplines` and added to the axes after the bars of both directions are done.
    auto capLine = [&](std::vector<double> cx, std::vector<double> cy, const QVariant &marker) {
        auto l = std::make_shared<Line2D>(std::move(cx), std::move(cy));
        l->setLinestyle("None");
        l->setMarker(marker);
        // The cap size is measured from the bar to one side, the marker size across the whole
        // marker, hence the factor two: caps of 3 points need a marker of 6.
        if (capsize > 0)
            l->setMarkersize(2.0 * capsize);
        if (o.capthick)
            l->setMarkeredgewidth(*o.capthick);
        // Set after capthick, so this property wins when both are given.
        if (const QVariant *mew = o.lineProps.find("markeredgewidth"))
            l->setMarkeredgewidth(readFloat(*mew));
        l->setColor(ecolor);
        l->setZorder(zorder);
        if (alpha)
            l->setAlpha(alpha);
        l->setLabel(QStringLiteral("_nolegend_"));
        caplines.push_back(l);
    };
    // One description per direction lets the same code draw horizontal and vertical errors. The
    // pointers refer to the local lists above and are used only within the loop.
    struct Direction {
        bool isX;
        const std::pair<std::vector<double>, std::vector<double>> *err;
        const std::vector<bool> *lolims, *uplims;
    };
    for (const Direction d : {Direction{true, &xe, &xlo, &xup}, Direction{false, &ye, &ylo, &yup}}) {
        // A direction without errors has an empty list and is skipped. For zero points that list
        // is empty even when errors were given, so the options are asked next; an empty collection
        // is then still made and matches the flags passed to the container.
        if (d.err->first.empty() && n > 0)
            continue;
        if ((d.isX ? o.xerr : o.yerr).empty())
            continue;
        const std::vector<double> &dep = d.isX ? x : y;
        const std::vector<double> &indep = d.isX ? y : x;
        std::vector<double> low(n), high(n);
        for (std::size_t i = 0; i < n; ++i) {
            // A limit removes the error on its own side. For a value of 5 with errors 1 and 2, the
            // bar runs from 4 to 7; marked as a lower limit it runs from 5 to 7, as an upper limit
            // from 4 to 5.
            low[i] = dep[i] - ((*d.lolims)[i] ? 0.0 : d.err->first[i]);
            high[i] = dep[i] + ((*d.uplims)[i] ? 0.0 : d.err->second[i]);
        }
        // the bars: one segment per shown point, from low to high
        std::vector<LineCollection::Segment> segs;
        std::vector<double> lx, ly;
        for (std::size_t i = 0; i < n; ++i) {
            if (!every[i])
                continue;
            if (d.isX)
                segs.push_back({QPointF(low[i], indep[i]), QPointF(high[i], indep[i])});
            else
                segs.push_back({QPointF(indep[i], low[i]), QPointF(indep[i], high[i])});
            for (double v : {low[i], high[i]}) {
                lx.push_back(d.isX ? v : indep[i]);
                ly.push_back(d.isX ? indep[i] : v);
            }
        }
        auto lc = std::make_shared<LineCollection>(std::move(segs));
        lc->setColor(ecolor);
        lc->setLinewidths({lineWidth.value_or(rc().number("lines.linewidth"))});
        lc->setZorder(zorder);
        if (alpha)
            lc->setAlpha(alpha);
        lc->setLabel(QStringLiteral("_nolegend_"));
        addArtist(lc, false);
        if (!lx.empty()) {
            // the box of the bars' ends
            const auto [x0, x1] = std::minmax_element(lx.begin(), lx.end());
            const auto [y0, y1] = std::minmax_element(ly.begin(), ly.end());
            // Only shown bars count, as points left out by errorevery were never collected. The
            // block is skipped when there are none, because the iterators could not be
            // dereferenced.
            updateDatalim({*x0, *x1}, {*y0, *y1});
        }
        barcols.push_back(lc);

        // caps on both ends of the bars without limits
        if (capsize > 0) {
            std::vector<double> ci, clo, chi;
            // Points with a limit get no plain caps here; they receive an arrow head and a cap at
            // the value itself further down.
            for (std::size_t i = 0; i < n; ++i)
                if (every[i] && !((*d.lolims)[i] || (*d.uplims)[i])) {
                    ci.push_back(indep[i]);
                    clo.push_back(low[i]);
                    chi.push_back(high[i]);
                }
            bool anyFree = false;  // a point with neither limit, shown or not
            for (std::size_t i = 0; i < n; ++i)
                anyFree = anyFree || !((*d.lolims)[i] || (*d.uplims)[i]);
            if (anyFree)
                for (const std::vector<double> *ends : {&clo, &chi}) {
                    if (d.isX)
                        capLine(*ends, ci, QStringLiteral("|"));
                    else
                        capLine(ci, *ends, QStringLiteral("_"));
                }
        }
        // arrow heads where a limit is given: at the upper end for lower limits and vice versa
        const bool inverted = d.isX ? xinverted() : yinverted();
        for (int idx = 0; idx < 2; ++idx) {
            // The first pass handles lower limits, with arrows at the upper ends, and the second
            // upper limits, with arrows at the lower ends. `px`/`py` collect the arrows' places
            // and `mx`/`my` the data points.
            const std::vector<bool> &lims = idx == 0 ? *d.lolims : *d.uplims;
            const std::vector<double> &hl = idx == 0 ? high : low;
            std::vector<double> px, py;
            std::vector<double> mx, my;
            for (std::size_t i = 0; i < n; ++i)
                if (lims[i] && every[i]) {
                    px.push_back(d.isX ? hl[i] : x[i]);
                    py.push_back(d.isX ? y[i] : hl[i]);
                    mx.push_back(x[i]);
                    my.push_back(y[i]);
                }
            // Asks about all points, not only the shown ones, so a limit on a hidden point still
            // adds a cap line, though an empty one.
            if (std::none_of(lims.begin(), lims.end(), [](bool b) { return b; }))
                continue;
            // caret bases: 8-11 are left, right, up, down
            const bool hi = inverted != (idx == 1);
            // The arrow must point away from the value on the screen, so an inverted axis swaps
            // the pair. A lower limit in y on a normal axis has idx 0, which makes `hi` false and
            // selects 10, the caret pointing up.
            const int marker = d.isX ? (hi ? 8 : 9) : (hi ? 11 : 10);
            // Arrow heads are drawn even with a cap size of 0, in the marker's default size; the
            // cap at the data point needs a positive size.
            capLine(px, py, marker);
            if (capsize > 0)
                capLine(mx, my, d.isX ? QStringLiteral("|") : QStringLiteral("_"));
        }
    }
    for (const auto &l : caplines)
        addArtist(l);
    requestAutoscale(true, true);
    // The container always records whether x and y errors were given, and the collections in
    // `barcols` follow the same order, x before y.
    auto c = std::make_shared<ErrorbarContainer>(noLine ? nullptr : data, caplines, barcols, !o.xerr.empty(),
                                                 !o.yerr.empty());
    c->setLabel(o.label);
    addContainer(c);
    return c;
}

// --- stem --------------------------------------------------------------------------------------

StemContainerPtr Axes::stem(const std::vector<double> &locs, const std::vector<double> &heads, const StemOptions &o)
{
    checkInList(o.orientation, {"vertical", "horizontal"}, "orientation");
    if (locs.size() != heads.size())
        throw ValueError(QStringLiteral("locs and heads must have the same size"));
    const bool vertical = o.orientation == "vertical";
    // The parts of a short format: an unset part stays invalid.
    struct Fmt {
        QString ls;
        QVariant marker, color;
    };
    // Lets the format reader work on a throwaway line and copies back only what the string really
    // set. The marker is cleared first so that one found afterwards must come from the format.
    auto parse = [this](const QString &fmt) {
        Line2D probe;
        probe.setMarker("None");
        const bool hasColor = applyFmt(probe, fmt);
        Fmt f;
        // The probe always has some line style, so the string itself is searched for a dash or
        // colon to tell a given style from the default. "C0-" yields a colour and a style, "o"
        // only a marker.
        const bool hasLs = fmt.contains('-') || fmt.contains(':');
        if (hasLs)
            f.ls = probe.linestyle();
        if (!isNoMarker(probe.marker()))
            f.marker = probe.marker();
        if (hasColor)
            f.color = probe.color();
        return f;
    };
    const Fmt line = parse(o.linefmt.isEmpty() ? QStringLiteral("C0-") : o.linefmt);
    const Fmt mark = parse(o.markerfmt.isEmpty() ? QStringLiteral("o") : o.markerfmt);
    const Fmt base = parse(o.basefmt.isEmpty() ? QStringLiteral("C3-") : o.basefmt);

    std::vector<LineCollection::Segment> segs;
    // Each stem is a segment from the common base to its head, with the coordinates swapped for
    // horizontal stems.
    for (std::size_t i = 0; i < locs.size(); ++i)
        segs.push_back(vertical ? LineCollection::Segment{QPointF(locs[i], o.bottom), QPointF(locs[i], heads[i])}
                                : LineCollection::Segment{QPointF(o.bottom, locs[i]), QPointF(heads[i], locs[i])});
    auto stems = std::make_shared<LineCollection>(std::move(segs));
    stems->setColor(line.color.isValid() ? line.color : rc().value("lines.color"));
    stems->setLinestyles({line.ls.isEmpty() ? rc().value("lines.linestyle").toString() : line.ls});
    stems->setLabel(QStringLiteral("_nolegend_"));
    addArtist(stems, false);
    if (!locs.empty()) {
        const auto [l0, l1] = std::minmax_element(locs.begin(), locs.end());
        const auto [h0, h1] = std::minmax_element(heads.begin(), heads.end());
        // The base belongs to the visible range as well: heads between 2 and 5 over a base of 0
        // widen the data box to 0 to 5.
        const double lo = std::min(o.bottom, *h0), hi = std::max(o.bottom, *h1);
        if (vertical)
            updateDatalim({*l0, *l1}, {lo, hi});
        else
            updateDatalim({lo, hi}, {*l0, *l1});
        requestAutoscale(true, true);
    }

    // Makes and adds the marker line and the baseline. A missing colour is taken from the line
    // cycle, while an unset style or marker leaves the line's default.
    auto plotted = [this](std::vector<double> px, std::vector<double> py, const QVariant &color, const QString &ls,
                          const QVariant &marker) {
        auto l = std::make_shared<Line2D>(std::move(px), std::move(py));
        if (color.isValid()) {
            l->setColor(color);
        } else {
            l->setColor(nextColor(m_cycleIndex));
        }
        if (!ls.isEmpty())
            l->setLinestyle(ls);
        if (marker.isValid())
            l->setMarker(marker);
        l->setLabel(QStringLiteral("_nolegend_"));
        addArtist(l);
        return l;
    };
    // Markers without a colour of their own take that of the stems, so with default formats a
    // change of the stem colour carries over to the heads.
    const QVariant markerColor = mark.color.isValid() ? mark.color : line.color;
    auto markerline = vertical ? plotted(locs, heads, markerColor, mark.ls.isEmpty() ? "None" : mark.ls,
                                         mark.marker.isValid() ? mark.marker : QVariant("o"))
                               : plotted(heads, locs, markerColor, mark.ls.isEmpty() ? "None" : mark.ls,
                                         mark.marker.isValid() ? mark.marker : QVariant("o"));
    double lmin = 0, lmax = 0;
    if (!locs.empty()) {
        lmin = *std::min_element(locs.begin(), locs.end());
        lmax = *std::max_element(locs.begin(), locs.end());
    } else {
        // There is no smallest location to span, so the baseline gets NaN ends; the container
        // still has all of its three parts.
        lmin = lmax = kNaN;
    }
    auto baseline = vertical ? plotted({lmin, lmax}, {o.bottom, o.bottom}, base.color, base.ls, base.marker)
                             : plotted({o.bottom, o.bottom}, {lmin, lmax}, base.color, base.ls, base.marker);
    auto c = std::make_shared<StemContainer>(markerline, stems, baseline);
    c->setLabel(o.label);
    addContainer(c);
    return c;
}

// --- hist --------------------------------------------------------------------------------------

HistResult Axes::hist(const std::vector<Values> &x, const HistOptions &o)
{
    checkInList(o.histtype, {"bar", "barstacked", "step", "stepfilled"}, "histtype");
    checkInList(o.align, {"left", "mid", "right"}, "align");
    checkInList(o.orientation, {"horizontal", "vertical"}, "orientation");
    const bool stacked = o.stacked || o.histtype == "barstacked";
    const bool vertical = o.orientation == "vertical";
    const std::size_t nx = x.size();
    if (nx == 0)
        throw ValueError(QStringLiteral("x must have at least one data set"));
    // Weights are one list per data set, and each list must match its data set value by value.
    if (!o.weights.empty() && o.weights.size() != nx)
        throw ValueError(QStringLiteral("weights should have the same shape as x"));
    bool inputEmpty = true;
    for (std::size_t i = 0; i < nx; ++i) {
        if (!o.weights.empty() && o.weights[i].size() != x[i].size())
            throw ValueError(QStringLiteral("weights should have the same shape as x"));
        if (!x[i].empty())
            inputEmpty = false;
    }
    if (!o.color.isEmpty() && std::size_t(o.color.size()) != nx)
        throw ValueError(QStringLiteral("The 'color' keyword argument must have one color per dataset, but %1 datasets "
                                        "and %2 colors were provided")
                             .arg(nx)
                             .arg(o.color.size()));
    for (const QVariant &c : o.color)
        toRgba(c);
    // The names are checked against the class of patch that will be made: rectangles for both bar
    // types, one polygon per data set for the step types. The properties are applied only at the
    // very end.
    if (o.histtype.startsWith("bar"))
        checkProps(Rectangle::propertyTable(), o.props, "Rectangle");
    else
        checkProps(Polygon::propertyTable(), o.props, "Polygon");
    Bins bins;
    if (o.bins) {
        bins = *o.bins;
    } else {
        const QVariant rcBins = rc().value("hist.bins");
        bins = rcBins.typeId() == QMetaType::QString ? Bins::ofRule(rcBins.toString()) : Bins::ofCount(rcBins.toInt());
    }
    // Without a range, the bins span the finite values (NaN left out).
    Range binRange = o.range;
    // The range covers all data sets together, so that they can share one set of edges.
    if (!binRange)
        binRange = finiteRange(x);
    const bool weighted = !o.weights.empty();
    const bool densityEach = o.density && !stacked;
    HistResult res;
    std::vector<std::vector<double>> tops;
    // Several data sets need common edges, found from all the values at once; each set is then
    // counted against them.
    if (!inputEmpty && nx > 1) {
        res.bins = histogramBinEdges(x, bins, binRange, weighted);
        for (std::size_t i = 0; i < nx; ++i) {
            Histogram h;
            h.edges = res.bins;
            h.counts = histogramCounts(x[i], res.bins, weighted ? o.weights[i] : Values{}, false);
            if (densityEach) {
                const double total = std::accumulate(h.counts.begin(), h.counts.end(), 0.0);
                for (std::size_t k = 0; k < h.counts.size(); ++k)
                    h.counts[k] = h.counts[k] / (res.bins[k + 1] - res.bins[k]) / total;
            }
            tops.push_back(std::move(h.counts));
        }
    } else {
        for (std::size_t i = 0; i < nx; ++i) {
            // Used for a single data set or when all are empty. The first call settles the edges,
            // and any further set is counted in exactly those.
            Histogram h = histogram(x[i], i == 0 ? bins : Bins::ofEdges(res.bins), binRange,
                                    weighted ? o.weights[i] : Values{}, densityEach);
            res.bins = h.edges;
            tops.push_back(std::move(h.counts));
        }
    }
    const std::size_t nb = res.bins.size() - 1;
    std::vector<double> widths(nb);
    for (std::size_t k = 0; k < nb; ++k)
        widths[k] = res.bins[k + 1] - res.bins[k];
    if (stacked) {
        // Each layer becomes the running sum of itself and those below, so `tops` holds the upper
        // outlines from here on. The returned counts are these sums too.
        for (std::size_t i = 1; i < nx; ++i)
            for (std::size_t k = 0; k < nb; ++k)
                tops[i][k] += tops[i - 1][k];
        if (o.density) {
            // The last layer is the total of all data sets, so the whole stack has area 1 and the
            // single layers less. This is why stacked sets are not normalised one by one above.
            const double total = std::accumulate(tops.back().begin(), tops.back().end(), 0.0);
            for (auto &t : tops)
                for (std::size_t k = 0; k < nb; ++k)
                    t[k] = t[k] / widths[k] / total;
        }
    }
    if (o.cumulative != 0) {
        for (auto &t : tops) {
            // A density must be turned back into the share per bin before it is summed; only then
            // does the running sum end at 1. Shares 0.25 and 0.75 accumulate to 0.25 and 1.
            if (o.density)
                for (std::size_t k = 0; k < nb; ++k)
                    t[k] *= widths[k];
            if (o.cumulative > 0)
                std::partial_sum(t.begin(), t.end(), t.begin());
            else
                std::partial_sum(t.rbegin(), t.rend(), t.rbegin());
        }
    }

    QVariantList colors = o.color;
    if (colors.isEmpty()) {
        // Colours come from the line cycle here. Since bar() is then given an explicit colour, it
        // leaves the patch cycle alone.
        for (std::size_t i = 0; i < nx; ++i)
            colors << nextColor(m_cycleIndex);
    }

    std::vector<std::vector<PatchPtr>> groups;
    if (o.histtype.startsWith("bar")) {
        // The share of a bin that the bars fill: the given one limited to 0 to 1, else 0.8 for
        // groups side by side and the full bin otherwise.
        const double dr = o.rwidth ? std::clamp(*o.rwidth, 0.0, 1.0) : (nx > 1 && !stacked) ? 0.8 : 1.0;
        std::vector<double> width(nb), boffset(nb, 0.0), dw(nb, 0.0);
        for (std::size_t k = 0; k < nb; ++k) {
            if (o.histtype == "bar" && !stacked) {
                // Side by side, the sets divide the filled part of the bin. Two sets in a bin from
                // 0 to 1 with a share of 0.8 get bars 0.4 wide; the offsets are -0.2 + 0.5 = 0.3
                // for the first centre and 0.7 for the second, covering 0.1 to 0.9.
                width[k] = dr * widths[k] / double(nx);
                dw[k] = width[k];
                boffset[k] = -0.5 * dr * widths[k] * (1 - 1 / double(nx));
            } else {
                // Stacked or single bars take the whole filled part; `dw` stays 0, so all layers
                // stand at the same place.
                width[k] = dr * widths[k];
            }
            if (o.align == "mid")
                boffset[k] += 0.5 * widths[k];
            else if (o.align == "right")
                boffset[k] += widths[k];
        }
        std::vector<double> bottom(nb, o.bottom.value_or(0.0));
        for (std::size_t i = 0; i < nx; ++i) {
            BarOptions bo;
            bo.width = width;
            bo.bottom = bottom;
            bo.align = "center";
            bo.log = o.log;
            bo.color = colors[qsizetype(i)];
            std::vector<double> pos(nb), height(nb);
            for (std::size_t k = 0; k < nb; ++k) {
                pos[k] = res.bins[k] + boffset[k];
                // In a stack `tops` are sums, while a bar needs its own height above the layer
                // below. Sums 2 and 5 give bars of height 2 and 3.
                height[k] = stacked ? tops[i][k] - bottom[k] : tops[i][k];
            }
            BarContainerPtr bars = vertical ? bar(pos, height, bo) : barh(pos, height, bo);
            // Only the first data set keeps its sticky edges; the bases of the others in a stack
            // lie at heights inside the picture, not at its border.
            if (i > 0)
                for (const auto &p : bars->patches()) {
                    p->stickyX().clear();
                    p->stickyY().clear();
                }
            if (stacked)
                bottom = tops[i];
            for (std::size_t k = 0; k < nb; ++k)
                boffset[k] += dw[k];
            groups.emplace_back(bars->patches().begin(), bars->patches().end());
            res.bars.push_back(bars);
        }
    } else {
        const std::size_t nbe = res.bins.size();
        // The outline runs along the tops and back along the bottoms. Three edges e0, e1, e2 need
        // nine points: e0, e0, e1, e1, e2 on the way out and e2, e1, e1, e0 on the way back, each
        // step having a point on either side of its edge.
        std::vector<double> sx(4 * nbe - 3, 0.0), sy(4 * nbe - 3, 0.0);
        for (std::size_t k = 0; k < nbe; ++k)
            sx[2 * k] = res.bins[k];
        for (std::size_t k = 0; k + 1 < nbe; ++k)
            sx[2 * k + 1] = res.bins[k];
        for (std::size_t k = 0; k < 2 * nbe - 2; ++k)
            sx[2 * nbe - 1 + k] = sx[2 * nbe - 2 - k];
        const double bottom = o.bottom.value_or(0.0);
        for (std::size_t k = 1; k < 2 * nbe - 1; k += 2) {
            sy[k] = bottom;
            sy[k + 1] = bottom;
        }
        // The way back mirrors the way out, so at first it holds the bottom value throughout.
        for (std::size_t k = 0; k < 2 * nbe - 2; ++k)
            sy[2 * nbe - 1 + k] = sy[2 * nbe - 2 - k];
        if (o.log) {
            if (vertical)
                setYscale("log");
            else
                setXscale("log");
        }
        if (o.align == "left" || o.align == "right") {
            // The outline moves as a whole, by half the width of the first bin.
            const double shift = 0.5 * (res.bins[1] - res.bins[0]) * (o.align == "left" ? -1 : 1);
            for (double &v : sx)
                v += shift;
        }
        const bool fill = o.histtype == "stepfilled";
        std::vector<std::pair<std::vector<double>, std::vector<double>>> outlines;
        for (std::size_t i = 0; i < nx; ++i) {
            // Before the new tops are written, the way out still holds the previous layer's;
            // mirrored onto the way back, they become the lower border of this layer. The first
            // pass mirrors the bottom itself.
            if (stacked)
                for (std::size_t k = 0; k < 2 * nbe - 2; ++k)
                    sy[2 * nbe - 1 + k] = sy[2 * nbe - 2 - k];
            for (std::size_t k = 0; k < nb; ++k)
                sy[2 * k + 1] = sy[2 * k + 2] = tops[i][k] + bottom;
            // The first point takes the height of the last, so the outline starts on the lower
            // border.
            sy[0] = sy.back();
            outlines.emplace_back(sx, sy);
        }
        // the last data set first, so that lower parts of a stack are drawn over higher ones
        const std::size_t split = fill ? sx.size() - 1 : 2 * nbe;
        std::vector<std::shared_ptr<Polygon>> polys(nx);
        for (std::size_t i = nx; i-- > 0;) {
            const auto &[ox, oy] = outlines[i];
            std::vector<QPointF> pts;
            for (std::size_t k = 0; k < split; ++k)
                pts.push_back(vertical ? QPointF(ox[k], oy[k]) : QPointF(oy[k], ox[k]));
            auto poly = std::make_shared<Polygon>(std::move(pts), fill);
            // a filled outline takes a colour from the patch cycle, as fill() does
            const QStringList cycle = rc().cycleColors();
            if (!cycle.isEmpty())
                ++m_patchCycleIndex;
            poly->setFill(fill);
            poly->setFacecolor(colors[qsizetype(i)]);
            // An open outline has no face to show, so the data set's colour goes to its edge.
            if (!fill) {
                poly->setEdgecolor(colors[qsizetype(i)]);
                poly->setZorder(2);
            } else if (rc().flag("patch.force_edgecolor")) {
                poly->setEdgecolor(rc().value("patch.edgecolor"));
            }
            (vertical ? poly->stickyY() : poly->stickyX()).push_back(0);
            addPatch(poly);
            polys[i] = poly;
        }
        requestAutoscale(true, true);
        // Polygons were added from last to first, but the result lists them in the order of the
        // data sets, as the labels below expect.
        for (const auto &p : polys)
            groups.push_back({p});
        res.polygons = polys;
    }
    // The caller's properties come last and override what was set above. One label per data set
    // goes to its first patch and the others are hidden, so the legend shows each set once.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        for (std::size_t k = 0; k < groups[i].size(); ++k) {
            groups[i][k]->set(o.props);
            if (k == 0) {
                if (i < std::size_t(o.label.size()))
                    groups[i][k]->setLabel(o.label[qsizetype(i)]);
            } else {
                groups[i][k]->setLabel(QStringLiteral("_nolegend_"));
            }
        }
    }
    res.n = std::move(tops);
    return res;
}

// --- stairs and stackplot ----------------------------------------------------------------------

std::shared_ptr<StepPatch> Axes::stairs(const std::vector<double> &values, const StairsOptions &o)
{
    std::vector<double> edges = o.edges;
    // Without edges the steps lie between whole numbers: three values get 0, 1, 2, 3. There is
    // always one edge more than values, so `edges.front()` further down exists even for no values.
    if (edges.empty()) {
        edges.resize(values.size() + 1);
        std::iota(edges.begin(), edges.end(), 0.0);
    }
    auto patch = std::make_shared<StepPatch>(values, edges, o.baseline, o.orientation);
    QVariant color;
    if (const QVariant *c = o.props.find("color"))
        color = *c;
    else {
        color = nextColor(m_cycleIndex);
    }
    Dict props = o.props;
    // Taken out because the colour is assigned by hand: to the face of a filled patch or to the
    // edge of an open one. The remaining properties are applied after it and can replace it.
    props.remove("color");
    patch->setFill(o.fill);
    if (o.fill) {
        if (!props.contains("linewidth") && !props.contains("lw"))
            patch->setLinewidth(0);
        if (!props.contains("facecolor") && !props.contains("fc"))
            patch->setFacecolor(color);
    } else if (!props.contains("edgecolor") && !props.contains("ec")) {
        patch->setEdgecolor(color);
    }
    if (o.props.contains("color") && o.fill)
        patch->setFacecolor(color);
    patch->set(props);
    if (!o.label.isEmpty())
        patch->setLabel(o.label);
    addPatch(patch);
    // The level the steps stand on: 0 without a baseline and the lowest value of a list, so {2, 1,
    // 3} gives 1. It is included in the data box, so the view reaches down to it.
    double base = 0;
    if (o.baseline && !o.baseline->empty())
        base = *std::min_element(o.baseline->begin(), o.baseline->end());
    if (o.orientation == "vertical") {
        patch->stickyY().push_back(base);
        updateDatalim({edges.front()}, {base});
    } else {
        patch->stickyX().push_back(base);
        updateDatalim({base}, {edges.front()});
    }
    requestAutoscale(true, true);
    return patch;
}

std::vector<std::shared_ptr<PolyCollection>>
Axes::stackplot(const std::vector<double> &x, const std::vector<std::vector<double>> &ys, const StackplotOptions &o)
{
    checkInList(o.baseline, {"zero", "sym", "wiggle", "weighted_wiggle"}, "baseline");
    const std::size_t n = x.size(), m = ys.size();
    // All layers are checked before the first is drawn, since the sums below index every layer by
    // the points of x.
    for (const auto &y : ys)
        if (y.size() != n)
            throw ValueError(QStringLiteral("all the input array dimensions must match: x has %1 values, a layer %2")
                                 .arg(n)
                                 .arg(y.size()));
    if (m == 0)
        return {};
    std::vector<std::vector<double>> stack(m, std::vector<double>(n));
    for (std::size_t j = 0; j < n; ++j) {
        double s = 0;
        // Running sums from the first layer up: stack[i] is the upper border of layer i and the
        // last row is the total. Values 2 and 4 at one point give 2 and 6.
        for (std::size_t i = 0; i < m; ++i)
            stack[i][j] = s += ys[i][j];
    }
    std::vector<double> first(n, 0.0);
    if (o.baseline == "sym") {
        for (std::size_t j = 0; j < n; ++j)
            first[j] = -stack[m - 1][j] * 0.5;
    } else if (o.baseline == "wiggle") {
        for (std::size_t j = 0; j < n; ++j) {
            double s = 0;
            // A weighted mean in which lower layers count more, as they move all the layers above
            // them. For two layers with values 2 and 4 the sum is 2 * 1.5 + 4 * 0.5 = 5, and the
            // stack starts at -2.5.
            for (std::size_t i = 0; i < m; ++i)
                s += ys[i][j] * (double(m) - 0.5 - double(i));
            first[j] = s / -double(m);
        }
    } else if (o.baseline == "weighted_wiggle") {
        double centre = 0;
        // The centre line is built up from left to right: each point adds the layers' changes,
        // weighted by where they sit in the stack. The points must therefore be visited in order.
        for (std::size_t j = 0; j < n; ++j) {
            const double total = stack[m - 1][j];
            // Where the total is not positive the inverse is set to 0, which avoids a division by
            // zero.
            const double inv = total > 0 ? 1.0 / total : 0.0;
            double c = 0;
            for (std::size_t i = 0; i < m; ++i) {
                const double increase = j == 0 ? ys[i][0] : ys[i][j] - ys[i][j - 1];
                const double below = total - stack[i][j] + 0.5 * ys[i][j];
                // The weight 0.5 makes the first point contribute nothing, so the stack starts
                // centred on zero, as with "sym".
                const double moveUp = j == 0 ? 0.5 : below * inv;
                c += (moveUp - 0.5) * increase;
            }
            centre += c;
            first[j] = centre - 0.5 * total;
        }
    }
    // Shifts all borders by the new lower edge; the thickness of each layer stays the same because
    // neighbouring borders move together.
    if (o.baseline != "zero")
        for (auto &row : stack)
            for (std::size_t j = 0; j < n; ++j)
                row[j] += first[j];

    std::size_t colorIndex = 0;
    // Given colours start over when there are more layers than colours; otherwise each layer takes
    // the next one of the line cycle.
    auto areaColor = [&]() -> QVariant {
        if (!o.colors.isEmpty())
            return o.colors[qsizetype(colorIndex++ % std::size_t(o.colors.size()))];
        return nextColor(m_cycleIndex);
    };
    std::vector<std::shared_ptr<PolyCollection>> out;
    for (std::size_t i = 0; i < m; ++i) {
        FillBetweenOptions fo;
        fo.props = o.props;
        // With a face colour in the properties, addFilledBand() does not take one from the patch
        // cycle.
        fo.props.insert("facecolor", areaColor());
        if (i < std::size_t(o.labels.size()))
            fo.label = o.labels[qsizetype(i)];
        // Each layer is the band between the border below it and its own; the lowest starts from
        // `first`, which is all zeros for the "zero" baseline.
        auto pc = fillBetween(x, i == 0 ? first : stack[i - 1], stack[i], fo);
        if (i == 0)
            pc->stickyY() = {0.0};
        out.push_back(pc);
    }
    return out;
}

}  // namespace tvn::plot
