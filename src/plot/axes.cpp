/*
 * Implements one plotting area: it maps data to figure pixels, tracks the extent of its data,
 * derives the view limits and paints its artists in z-order. A data point passes through the axis
 * scales, then a box mapping from the scaled limits to the unit square, then one onto the window
 * rectangle. Adding data widens the data limits and marks an interval stale, and the next read of
 * the limits runs the autoscale. The limits sit in SharedInterval objects that several axes can
 * hold together, so a change made through one shows in the others. Drawing settles the aspect
 * first, then the limits, then axis and title layout, and paints last.
 */
#include "plot/axes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "plot/figure.h"
#include "plot/gridspec.h"
#include "plot/legend.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

// Start value for running minima and, negated, for maxima; AxLine also uses it as the slope of a
// vertical line.
const double kInf = std::numeric_limits<double>::infinity();

// x and y through the axes' current scales; affine while both are linear.
class ScaleTransform : public Transform {
public:
    ScaleTransform(const Axes *ax, bool inverse) : m_ax(ax), m_inv(inverse) {}
    bool isAffine() const override { return m_ax->xaxis().scale()->isLinear() && m_ax->yaxis().scale()->isLinear(); }
    // The identity fits the case isAffine reports, where both scales are linear. It treats a
    // linear scale as leaving values unchanged, as mapMany does when it skips such a coordinate,
    // so a scale whose isLinear is true must not alter its input.
    QTransform matrix() const override { return {}; }
    QPointF map(QPointF p) const override
    {
        const Scale &sx = *m_ax->xaxis().scale(), &sy = *m_ax->yaxis().scale();
        if (m_inv)
            return {sx.inverse(p.x()), sy.inverse(p.y())};
        return {sx.forward(p.x()), sy.forward(p.y())};
    }
    // Works in place and treats the two coordinates separately, so on a plot with a log y and a
    // linear x just the y array is rewritten.
    void mapMany(double *x, double *y, std::size_t n) const override
    {
        const Scale &sx = *m_ax->xaxis().scale(), &sy = *m_ax->yaxis().scale();
        if (!sx.isLinear())
            for (std::size_t i = 0; i < n; ++i)
                x[i] = m_inv ? sx.inverse(x[i]) : sx.forward(x[i]);
        if (!sy.isLinear())
            for (std::size_t i = 0; i < n; ++i)
                y[i] = m_inv ? sy.inverse(y[i]) : sy.forward(y[i]);
    }
    TransformPtr inverted() const override { return std::make_shared<ScaleTransform>(m_ax, !m_inv); }

private:
    // Not owned: the transform can be used while the axes exists. Scales are fetched through it on
    // each call, so a new scale takes effect without rebuilding any transform made from this one.
    const Axes *m_ax;
    bool m_inv;
};

// A line through two points (or a point and a slope), drawn across the whole view.
class AxLine : public Line2D {
public:
    // The base class needs two data points, so with a slope alone xy1 is passed twice. Those
    // points do not describe what is painted; draw works out the real ends from the current view
    // each time.
    AxLine(QPointF xy1, std::optional<QPointF> xy2, std::optional<double> slope)
        : Line2D({xy1.x(), xy2 ? xy2->x() : xy1.x()}, {xy1.y(), xy2 ? xy2->y() : xy1.y()}), m_xy1(xy1), m_xy2(xy2),
          m_slope(slope)
    {
    }
    void draw(Renderer &r) override
    {
        if (!m_axes || !m_visible)
            return;
        // As the reference library: the points in the axes' scaled data space whatever their
        // transform, the slope always in data units, and the line drawn between the middle two
        // of its four crossings with the view's edges.
        const TransformPtr t = transform();
        // The artist's own transform leads to window pixels. Undoing the axes' data transform and
        // applying the scales again puts the points in scaled space, where the line is straight
        // even on a log axis. With the default transform the first two steps cancel and the scale
        // alone remains.
        const TransformPtr toData = m_axes->transData()->inverted(), scale = m_axes->transScale();
        auto scaled = [&](QPointF p) { return scale->map(toData->map(t->map(p))); };
        const QPointF p1 = scaled(m_xy1);
        double slope;
        if (m_xy2) {
            const QPointF p2 = scaled(*m_xy2);
            // The tolerance is mostly relative: at x = 1000 it is about 0.01, so a second point at
            // 1000.005 counts as the same x and gives a vertical line instead of a huge, inexact
            // slope.
            const bool sameX = std::fabs(p2.x() - p1.x()) <= 1e-8 + 1e-5 * std::fabs(p1.x());
            if (sameX && std::fabs(p2.y() - p1.y()) <= 1e-8 + 1e-5 * std::fabs(p1.y()))
                return;  // no line through one point
            slope = sameX ? kInf : (p2.y() - p1.y()) / (p2.x() - p1.x());
        } else {
            slope = *m_slope;
        }
        // Reading the limits may run a pending autoscale, so the corners computed from them belong
        // to the view that is about to be shown.
        const auto [xlo, xhi] = m_axes->xlim();
        const auto [ylo, yhi] = m_axes->ylim();
        const QPointF vlo = scale->map({xlo, ylo}), vhi = scale->map({xhi, yhi});
        QPointF start, stop;
        // Flat and vertical lines are handled apart because they miss two of the four edges: the
        // general case would divide by a slope near zero or multiply by an infinite one.
        if (std::fabs(slope) <= 1e-8) {
            start = {vlo.x(), p1.y()};
            stop = {vhi.x(), p1.y()};
        } else if (std::isinf(slope)) {
            start = {p1.x(), vlo.y()};
            stop = {p1.x(), vhi.y()};
        } else {
            // With a view of 0 to 10 both ways, the point (0, 5) and slope 1, the crossings are
            // (0, 5), (10, 15), (-5, 0) and (5, 10). Sorted by x, the middle two are (0, 5) and
            // (5, 10), which is the visible piece.
            std::array<QPointF, 4> c = {{{vlo.x(), p1.y() + (vlo.x() - p1.x()) * slope},
                                         {vhi.x(), p1.y() + (vhi.x() - p1.x()) * slope},
                                         {p1.x() + (vlo.y() - p1.y()) / slope, vlo.y()},
                                         {p1.x() + (vhi.y() - p1.y()) / slope, vhi.y()}}};
            std::sort(c.begin(), c.end(),
                      [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
            start = c[1];
            stop = c[2];
        }
        // transData applies the scales itself, so the ends must first be taken back from scaled to
        // data values; otherwise a log scale would be applied twice.
        const TransformPtr fromScaled = scale->inverted();
        const QPointF d0 = m_axes->transData()->map(fromScaled->map(start)),
                      d1 = m_axes->transData()->map(fromScaled->map(stop));
        const double x0 = d0.x(), y0 = d0.y(), x1 = d1.x(), y1 = d1.y();
        // Line2D::draw works from the stored data and transform, so the ends, already in window
        // pixels, are swapped in with an identity transform. The originals are put back
        // afterwards, because they are what the other users of the line should see.
        const TransformPtr saved = m_transform;
        const auto sx = m_x, sy = m_y;
        m_transform = identityTransform();
        m_x = {x0, x1};
        m_y = {y0, y1};
        Line2D::draw(r);
        m_transform = saved;
        m_x = sx;
        m_y = sy;
    }
    QPointF xy1() const { return m_xy1; }
    void setXy1(QPointF p)
    {
        m_xy1 = p;
        markStale();
    }

private:
    QPointF m_xy1;
    // Exactly one of m_xy2 and m_slope is set. Axes::axline checks this, and draw relies on it by
    // dereferencing m_slope whenever m_xy2 is empty.
    std::optional<QPointF> m_xy2;
    std::optional<double> m_slope;
};

}  // namespace

// The parsed colour is discarded: the call is there to reject a bad value before the stored one
// changes. The colour is kept in the form it was given and converted again when drawn.
void Spine::setColor(const QVariant &c)
{
    toRgba(c);  // validates
    m_color = c;
    markStale();
}

void Spine::setLinestyle(const QString &ls)
{
    shortLineStyle(ls);  // validates
    m_linestyle = ls;
    markStale();
}

// Stores one normal form, a kind and an amount. spineCoordinate reads the amount as points for
// "outward", a fraction of the box for "axes" and a data value for "data". The words "center" and
// "zero" are short for ("axes", 0.5) and ("data", 0).
void Spine::setPosition(const QVariant &pos)
{
    if (pos.typeId() == QMetaType::QString) {
        if (pos.toString() == "center")
            m_position = {QStringLiteral("axes"), 0.5};
        else if (pos.toString() == "zero")
            m_position = {QStringLiteral("data"), 0.0};
        else
            throw ValueError(QStringLiteral("position should be 'center' or 2-tuple"));
        markStale();
        return;
    }
    // A value that cannot become a list turns into an empty one, so the size check also rejects
    // wrong types.
    const QVariantList l = pos.toList();
    if (l.size() != 2)
        throw ValueError(QStringLiteral("position should be 'center' or 2-tuple"));
    const QString kind = l[0].toString();
    if (kind != "outward" && kind != "axes" && kind != "data")
        throw ValueError(QStringLiteral("position[0] should be one of 'outward', 'axes', or 'data' "));
    m_position = {kind, l[1].toDouble()};
    markStale();
}

void Spine::draw(Renderer &r)
{
    if (!m_visible || !m_axes)
        return;
    GraphicsContext gc;
    gc.color = toRgba(m_color).toQColor();
    gc.linewidth = m_linewidth;
    gc.dashes = dashPattern(m_linestyle, m_linewidth);
    // Square caps extend each end by half the line width, so two spines that meet at a corner fill
    // it without leaving a notch.
    gc.cap = Qt::SquareCap;
    const Bbox box = m_axes->windowBox();
    // This one number is an x for the left and right spines and a y for the other two; the
    // remaining coordinate runs along the full side of the box.
    const double c = m_axes->spineCoordinate(m_type, r.dpi());
    double x[2], y[2];
    if (m_type == "left" || m_type == "right") {
        x[0] = x[1] = c;
        y[0] = box.y0;
        y[1] = box.y1;
    } else {
        y[0] = y[1] = c;
        x[0] = box.x0;
        x[1] = box.x1;
    }
    r.drawPolyline(x, y, 2, gc);
}

const PropertyTable &Spine::propertyTable()
{
    // Built once on the first call and chained to the Artist table. The setters go through the
    // public methods, so values set by name get the same validation and stale marking. Reading
    // "color" gives back the value as stored, while "edgecolor" gives it resolved to a tuple.
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<Spine>(
                "color", {}, [](const Spine &s) { return s.color(); },
                [](Spine &s, const QVariant &v) { s.setColor(v); }),
            prop<Spine>(
                "edgecolor", {"ec"}, [](const Spine &s) { return QVariant(toRgba(s.color()).toTuple()); },
                [](Spine &s, const QVariant &v) { s.setColor(v); }),
            prop<Spine>(
                "linestyle", {"ls"}, [](const Spine &s) { return QVariant(s.linestyle()); },
                [](Spine &s, const QVariant &v) { s.setLinestyle(isNone(v) ? QStringLiteral("solid") : readText(v)); }),
            prop<Spine>(
                "linewidth", {"lw"}, [](const Spine &s) { return QVariant(s.linewidth()); },
                [](Spine &s, const QVariant &v) { s.setLinewidth(readFloat(v)); }),
            prop<Spine>(
                "position", {}, [](const Spine &s) { return QVariant(s.position()); },
                [](Spine &s, const QVariant &v) { s.setPosition(v); }),
        });
    return table;
}

// The order matters. The intervals exist before anything asks for limits, and the transforms are
// made before the spines that take m_transAxes. The limits transform's callback dereferences
// m_xaxis and m_yaxis, so nothing may evaluate it until both have been created further down.
Axes::Axes(Figure *fig, const Bbox &position)
    : m_originalPosition(position), m_position(position), m_xlim(std::make_shared<SharedInterval>()),
      m_ylim(std::make_shared<SharedInterval>()), m_xmargin(rc().number("axes.xmargin")),
      m_ymargin(rc().number("axes.ymargin")), m_titlePad(rc().number("axes.titlepad")),
      m_facecolor(rc().value("axes.facecolor"))
{
    m_figure = fig;
    m_zorder = 0;
    // Each axes is listed in its own intervals even when nothing is shared, because autoscaleView
    // and the scale setters reach axes through these lists.
    m_xlim->members.push_back(this);
    m_ylim->members.push_back(this);
    setupTransforms();
    m_xaxis = std::make_shared<Axis>(this, true);
    m_yaxis = std::make_shared<Axis>(this, false);
    for (const char *n : {"left", "right", "bottom", "top"}) {
        auto s = std::make_shared<Spine>(n);
        s->setVisible(rc().flag(QStringLiteral("axes.spines.") + n));
        s->setLinewidth(rc().number("axes.linewidth"));
        s->setColor(rc().value("axes.edgecolor"));
        s->setTransform(m_transAxes);
        s->setAxes(this);
        s->setFigure(fig);
        m_spines[n] = s;
    }
    const QStringList locs = {"left", "center", "right"};
    // Index 0 is the left title, 1 the centre and 2 the right. title, setTitle and getChildren
    // depend on this order. The coordinates given here last until layoutTitles places the titles
    // in window pixels.
    for (int i = 0; i < 3; ++i) {
        m_titles[i] = std::make_shared<Text>(i == 0 ? 0.0 : i == 1 ? 0.5 : 1.0, 1.0);
        m_titles[i]->setHa(locs[i]);
        m_titles[i]->font().setSize(rc().value("axes.titlesize"));
        m_titles[i]->font().setWeight(rc().value("axes.titleweight"));
        const QVariant tc = rc().value("axes.titlecolor");
        m_titles[i]->setColor(tc.toString() == "auto" ? rc().value("text.color") : tc);
        m_titles[i]->setAxes(this);
        m_titles[i]->setFigure(fig);
    }
}

// The transforms look the axis up again whenever they are evaluated, so the scale of the new axis
// applies without another call to setupTransforms.
void Axes::replaceAxis(bool x, std::shared_ptr<Axis> axis)
{
    (x ? m_xaxis : m_yaxis) = std::move(axis);
    markStale();
}

// The destructor detaches what this list returns, so a new kind of part owned by the axes has to
// be added here as well.
std::vector<ArtistPtr> Axes::getChildren() const
{
    std::vector<ArtistPtr> out = m_children;
    for (const char *n : {"left", "right", "bottom", "top"})
        out.push_back(m_spines.at(n));
    out.push_back(m_xaxis);
    out.push_back(m_yaxis);
    for (int i : {1, 0, 2})  // title, left title, right title
        out.push_back(m_titles[i]);
    if (m_legend)
        out.push_back(m_legend);
    return out;
}

const PropertyTable &Axes::propertyTable()
{
    const auto lim = [](const std::pair<double, double> &p) { return QVariant(QVariantList{p.first, p.second}); };
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<Axes>(
                "aspect", {}, [](const Axes &a) { return a.aspect(); },
                [](Axes &a, const QVariant &v) { a.setAspect(v); }),
            prop<Axes>(
                "facecolor", {"fc"}, [](const Axes &a) { return QVariant(toRgba(a.facecolor()).toTuple()); },
                [](Axes &a, const QVariant &v) { a.setFacecolor(v); }),
            prop<Axes>(
                "frame_on", {}, [](const Axes &a) { return QVariant(a.frameOn()); },
                [](Axes &a, const QVariant &v) { a.setFrameOn(readBool(v)); }),
            prop<Axes>(
                "title", {}, [](const Axes &a) { return QVariant(a.titleText()); },
                [](Axes &a, const QVariant &v) { a.setTitle(readText(v)); }),
            prop<Axes>(
                "xlabel", {}, [](const Axes &a) { return QVariant(a.xlabel()); },
                [](Axes &a, const QVariant &v) { a.setXlabel(readText(v)); }),
            prop<Axes>(
                "xlim", {}, [lim](const Axes &a) { return lim(a.xlim()); },
                [](Axes &a, const QVariant &v) {
                    const auto [l, r] = readPair(v, QStringLiteral("xlim"));
                    a.setXlim(l, r);
                }),
            prop<Axes>(
                "xmargin", {}, [](const Axes &a) { return QVariant(a.margins().first); },
                [](Axes &a, const QVariant &v) { a.setMargins(readFloat(v), std::nullopt); }),
            prop<Axes>(
                "xscale", {}, [](const Axes &a) { return QVariant(a.xscale()); },
                [](Axes &a, const QVariant &v) { a.setXscale(readText(v)); }),
            prop<Axes>(
                "ylabel", {}, [](const Axes &a) { return QVariant(a.ylabel()); },
                [](Axes &a, const QVariant &v) { a.setYlabel(readText(v)); }),
            prop<Axes>(
                "ylim", {}, [lim](const Axes &a) { return lim(a.ylim()); },
                [](Axes &a, const QVariant &v) {
                    const auto [b, t] = readPair(v, QStringLiteral("ylim"));
                    a.setYlim(b, t);
                }),
            prop<Axes>(
                "ymargin", {}, [](const Axes &a) { return QVariant(a.margins().second); },
                [](Axes &a, const QVariant &v) { a.setMargins(std::nullopt, readFloat(v)); }),
            prop<Axes>(
                "yscale", {}, [](const Axes &a) { return QVariant(a.yscale()); },
                [](Axes &a, const QVariant &v) { a.setYscale(readText(v)); }),
        });
    return table;
}

Axes::~Axes()
{
    // artists held elsewhere outlive the axes: their changes must not reach it
    for (const ArtistPtr &a : getChildren())
        detachTree(*a, this, nullptr);
    // Leaving the intervals keeps the remaining axes from visiting a destroyed one in their next
    // autoscale. It has to come before the ticker loops below, which are meant to reach just the
    // axes that stay behind.
    for (auto *iv : {&m_xlim, &m_ylim}) {
        auto &m = (*iv)->members;
        m.erase(std::remove(m.begin(), m.end(), this), m.end());
    }
    // the axes that shared onto this one count their ticks on themselves from now on
    for (Axes *ax : m_xlim->members)
        ax->m_xaxis->tickersOutlive(*m_xaxis);
    for (Axes *ax : m_ylim->members)
        ax->m_yaxis->tickersOutlive(*m_yaxis);
}

void Axes::setupTransforms()
{
    // The box is supplied by a callback, not a value, so the transform follows later changes to
    // the position or the figure size.
    m_transAxes = bboxTransformTo([this] { return windowBox(); });
    m_transScale = std::make_shared<ScaleTransform>(this, false);
    // The box holds the limits after scaling, since it comes after the scale step in the chain.
    // Limits are passed in their stored order, so an inverted axis gives a box with swapped ends
    // and thereby a flipped mapping. Calling xlim and ylim here also lets a pending autoscale
    // finish first.
    m_transLimits = bboxTransformFrom([this] {
        const auto [x0, x1] = xlim();
        const auto [y0, y1] = ylim();
        const Scale &sx = *m_xaxis->scale(), &sy = *m_yaxis->scale();
        return Bbox{sx.forward(x0), sy.forward(y0), sx.forward(x1), sy.forward(y1)};
    });
    // Scale, then unit square, then window. On a linear x axis from 0 to 10 in a box from 100 to
    // 500 pixels, 2.5 becomes 0.25 and then 200.
    m_transData = composite(composite(m_transScale, m_transLimits), m_transAxes);
}

// x is in data units and y is a fraction of the axes height, so a line from y = 0 to y = 1 spans
// the box whatever the y limits are. yaxisTransform is the same with the roles swapped.
TransformPtr Axes::xaxisTransform() const
{
    return blended(m_transData, m_transAxes);
}
TransformPtr Axes::yaxisTransform() const
{
    return blended(m_transAxes, m_transData);
}

// The original position is the slot assigned to the axes; the other is what applyAspect made of
// it, and may be smaller. Layout that starts from the slot must ask for the original.
Bbox Axes::position(bool original) const
{
    return original ? m_originalPosition : m_position;
}

void Axes::setPosition(const Bbox &b)
{
    m_originalPosition = b;
    m_position = b;
    markStale();
}

void Axes::setSubplotSpec(std::shared_ptr<SubplotSpec> s)
{
    m_spec = std::move(s);
    updateFromSubplotSpec();
}

// Does nothing without both a spec and a figure, which leaves the explicit position in force. Both
// rectangles are reset, so any earlier shrinking by applyAspect is forgotten.
void Axes::updateFromSubplotSpec()
{
    if (m_spec && m_figure) {
        m_originalPosition = m_spec->position(*m_figure);
        m_position = m_originalPosition;
    }
}

Bbox Axes::windowBox() const
{
    // Positions are fractions of the figure. Without a figure, a canvas of 640 by 480 pixels
    // stands in so that the transforms still give usable numbers.
    const double w = m_figure ? m_figure->widthPx() : 640, h = m_figure ? m_figure->heightPx() : 480;
    return {m_position.x0 * w, m_position.y0 * h, m_position.x1 * w, m_position.y1 * h};
}

// --- limits ------------------------------------------------------------------------------

void Axes::unstale() const
{
    // The limits act as a lazily computed value, so a const read may have to update them.
    auto *self = const_cast<Axes *>(this);
    const bool sx = m_xlim->stale && m_xlim->autoscale;
    const bool sy = m_ylim->stale && m_ylim->autoscale;
    if (sx || sy) {
        // The flags are cleared before autoscaleView runs, so a limit read during it does not
        // start a second autoscale. An interval that is stale while its autoscale is off keeps the
        // flag, and the work waits until autoscale is on again.
        m_xlim->stale = m_xlim->stale && !sx ? m_xlim->stale : false;
        m_ylim->stale = m_ylim->stale && !sy ? m_ylim->stale : false;
        self->autoscaleView(sx, sy);
    }
}

// The pair is left and right, not minimum and maximum: on an inverted axis the first value is the
// larger one.
std::pair<double, double> Axes::xlim() const
{
    unstale();
    return {m_xlim->v0, m_xlim->v1};
}

std::pair<double, double> Axes::ylim() const
{
    unstale();
    return {m_ylim->v0, m_ylim->v1};
}

// A pending autoscale is finished first, so that an omitted end keeps its up-to-date value. With a
// computed view of -0.5 to 10.5, setting just the right end to 5 gives -0.5 to 5. Equal ends are
// spread apart by the locator, because a view without width cannot be mapped.
void Axes::setXlim(std::optional<double> left, std::optional<double> right)
{
    unstale();
    double a = left.value_or(m_xlim->v0), b = right.value_or(m_xlim->v1);
    if (!std::isfinite(a) || !std::isfinite(b))
        throw ValueError(QStringLiteral("Axis limits cannot be NaN or Inf"));
    if (m_xaxis->scale()->name() == "log" && (a <= 0 || b <= 0)) {
        // non-positive limits on a log axis keep the old value of that end
        if (a <= 0)
            a = m_xlim->v0;
        if (b <= 0)
            b = m_xlim->v1;
    }
    if (a == b) {
        auto nb = m_xaxis->majorLocator()->nonsingularLimits(a, b);
        a = nb.first;
        b = nb.second;
    }
    // These writes go to the shared interval and so move all axes that share it. Turning autoscale
    // off keeps later data from replacing the chosen limits, and clearing the stale flag drops a
    // request made earlier.
    m_xlim->v0 = a;
    m_xlim->v1 = b;
    m_xlim->autoscale = false;
    m_xlim->mutated = true;
    m_xlim->stale = false;
    markStale();
}

// Follows the same steps and rules as setXlim on the y interval; a change to one normally belongs
// in the other.
void Axes::setYlim(std::optional<double> bottom, std::optional<double> top)
{
    unstale();
    double a = bottom.value_or(m_ylim->v0), b = top.value_or(m_ylim->v1);
    if (!std::isfinite(a) || !std::isfinite(b))
        throw ValueError(QStringLiteral("Axis limits cannot be NaN or Inf"));
    if (m_yaxis->scale()->name() == "log" && (a <= 0 || b <= 0)) {
        if (a <= 0)
            a = m_ylim->v0;
        if (b <= 0)
            b = m_ylim->v1;
    }
    if (a == b) {
        auto nb = m_yaxis->majorLocator()->nonsingularLimits(a, b);
        a = nb.first;
        b = nb.second;
    }
    m_ylim->v0 = a;
    m_ylim->v1 = b;
    m_ylim->autoscale = false;
    m_ylim->mutated = true;
    m_ylim->stale = false;
    markStale();
}

// setXlim switches autoscale off, so the flag is saved and put back. Limits set this way hold
// until the next autoscale request, which is free to replace them.
void Axes::setXlimKeepAutoscale(double left, double right)
{
    const bool keep = m_xlim->autoscale;
    setXlim(left, right);
    m_xlim->autoscale = keep;
}

void Axes::setYlimKeepAutoscale(double bottom, double top)
{
    const bool keep = m_ylim->autoscale;
    setYlim(bottom, top);
    m_ylim->autoscale = keep;
}

// Inversion is stored purely as the order of the two limits. autoscaleView reads that order back
// and keeps it, so the axis stays inverted when new data arrives, and autoscale need not be turned
// off.
void Axes::invertXaxis()
{
    const auto [a, b] = xlim();
    const bool keep = m_xlim->autoscale;
    setXlim(b, a);
    m_xlim->autoscale = keep;
}

void Axes::invertYaxis()
{
    const auto [a, b] = ylim();
    const bool keep = m_ylim->autoscale;
    setYlim(b, a);
    m_ylim->autoscale = keep;
}

bool Axes::xinverted() const
{
    const auto [a, b] = xlim();
    return b < a;
}

bool Axes::yinverted() const
{
    const auto [a, b] = ylim();
    return b < a;
}

// A point counts when both of its coordinates are finite, even if one direction is not being
// updated. Callers with values for a single direction therefore pass zeros for the other, as
// axvline does. If the spans differ in length, the extra values are ignored.
void Axes::updateDatalim(std::span<const double> x, std::span<const double> y, bool updatex, bool updatey)
{
    const std::size_t n = std::min(x.size(), y.size());
    double x0 = kInf, x1 = -kInf, y0 = kInf, y1 = -kInf;
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        const double px = x[i], py = y[i];
        if (!std::isfinite(px) || !std::isfinite(py))
            continue;
        any = true;
        if (updatex) {
            x0 = std::min(x0, px);
            x1 = std::max(x1, px);
            // The smallest positive value is kept apart from the range, because a log scale needs
            // it when the data also holds zeros or negative numbers. autoscaleView hands it to the
            // scale's limitRange.
            if (px > 0)
                m_minposX = std::min(m_minposX, px);
        }
        if (updatey) {
            y0 = std::min(y0, py);
            y1 = std::max(y1, py);
            if (py > 0)
                m_minposY = std::min(m_minposY, py);
        }
    }
    if (!any)
        return;
    Bbox d = m_dataLim;
    if (updatex) {
        // An infinite end means that nothing has been recorded on that side yet, so the new value
        // replaces it instead of being compared with it.
        d.x0 = std::isinf(d.x0) ? x0 : std::min(d.x0, x0);
        d.x1 = std::isinf(d.x1) ? x1 : std::max(d.x1, x1);
    }
    if (updatey) {
        d.y0 = std::isinf(d.y0) ? y0 : std::min(d.y0, y0);
        d.y1 = std::isinf(d.y1) ? y1 : std::max(d.y1, y1);
    }
    m_dataLim = d;
}

void Axes::updateLineLimits(const Line2D &line)
{
    // Only the directions given in data coordinates count (axvline: x only).
    const TransformPtr t = line.transform();
    bool ux = true, uy = true;
    if (t.get() != m_transData.get()) {
        // Probes both transforms at (0, 0) and (1, 1) and compares each coordinate on its own. For
        // a line made by axvline the x results agree and the y results do not, so its x counts as
        // data and its 0 to 1 height does not.
        const QPointF a = t->map({0, 0}), b = t->map({1, 1});
        const QPointF da = m_transData->map({0, 0}), db = m_transData->map({1, 1});
        ux = std::fabs(a.x() - da.x()) < 1e-9 && std::fabs(b.x() - db.x()) < 1e-9;
        uy = std::fabs(a.y() - da.y()) < 1e-9 && std::fabs(b.y() - db.y()) < 1e-9;
        if (auto *fig = m_figure) {
            (void)fig;
        }
    }
    // This line has no extent of its own, as it is cut to the view whenever it is drawn. axline
    // adds the defining points itself when it creates the line.
    if (dynamic_cast<const AxLine *>(&line))
        return;
    if (line.drawstyle() == "default") {
        updateDatalim(line.xdata(), line.ydata(), ux, uy);  // steps add no new values
    } else {
        std::vector<double> x, y;
        line.steppedPath(x, y);
        updateDatalim(x, y, ux, uy);
    }
    requestAutoscale(ux, uy);
}

// Starts again from empty limits and measures the children once more, which is how the extent can
// shrink after an artist was changed or removed. Kinds with no branch below, such as texts,
// contribute nothing.
void Axes::relim()
{
    m_dataLim = Bbox::null();
    m_minposX = m_minposY = kInf;
    for (const ArtistPtr &a : m_children) {
        if (auto l = std::dynamic_pointer_cast<Line2D>(a)) {
            updateLineLimits(*l);
        } else if (auto pc = std::dynamic_pointer_cast<PolyCollection>(a)) {
            std::vector<double> x, y;
            for (const auto &poly : pc->paths())
                for (const QPointF &p : poly) {
                    x.push_back(p.x());
                    y.push_back(p.y());
                }
            updateDatalim(x, y);
        } else if (auto sc = std::dynamic_pointer_cast<PathCollection>(a)) {
            // markers are sized in points: only where they sit says where the data is
            if (sc->offsetTransform().get() != m_transData.get())
                continue;
            std::vector<double> x, y;
            for (const QPointF &p : sc->offsets())
                if (std::isfinite(p.x()) && std::isfinite(p.y())) {
                    x.push_back(p.x());
                    y.push_back(p.y());
                }
            if (!x.empty())
                updateDatalim(x, y);
        } else if (auto pg = std::dynamic_pointer_cast<Polygon>(a)) {
            // The markers set by axvspan and axhspan say which direction of a span is data. For
            // axvspan(2, 4) the x range 2 to 4 is added and the 0 to 1 heights are not. This test
            // stands before the Patch branch because updatePatchLimits ignores anything whose
            // transform is not m_transData.
            const bool ux = pg->transform().get() == m_transData.get() || pg->property("_spanx").toBool();
            const bool uy = pg->transform().get() == m_transData.get() || pg->property("_spany").toBool();
            std::vector<double> x, y;
            for (const QPointF &p : pg->xy()) {
                x.push_back(p.x());
                y.push_back(p.y());
            }
            updateDatalim(x, y, ux, uy);
        } else if (auto im = std::dynamic_pointer_cast<AxesImage>(a)) {
            const auto e = im->extent();
            updateDatalim({e[0], e[1]}, {e[2], e[3]});
        } else if (auto patch = std::dynamic_pointer_cast<Patch>(a)) {
            updatePatchLimits(*patch);
        }
    }
}

void Axes::updatePatchLimits(const Patch &patch)
{
    // only outlines given in data coordinates say where the data is
    if (patch.transform().get() != m_transData.get())
        return;
    // A rectangle with neither width nor height adds nothing, while one with a single zero side,
    // such as a bar of height 0, still counts.
    if (auto *r = dynamic_cast<const Rectangle *>(&patch); r && r->width() == 0 && r->height() == 0)
        return;
    const QRectF b = patch.path().boundingRect();  // curves by their true extent
    // An empty path has a null rectangle at the origin, and taking it would pull (0, 0) into the
    // data limits. A single point elsewhere passes this check.
    if (b.isNull() && b.topLeft().isNull())
        return;
    updateDatalim({b.left(), b.right()}, {b.top(), b.bottom()});
    requestAutoscale(true, true);
}

// Just marks the intervals, so adding a thousand lines costs one autoscale at the next read of the
// limits. The mark has no effect on the view while autoscale is off.
void Axes::requestAutoscale(bool x, bool y)
{
    if (x)
        m_xlim->stale = true;
    if (y)
        m_ylim->stale = true;
    markStale();
}

void Axes::setMargins(std::optional<double> x, std::optional<double> y)
{
    // At -0.5 half the range would be cut from each end: a span of 10 would lose 5 on both sides
    // and vanish. Both values are checked before either is stored, so a failure changes nothing.
    if ((x && *x <= -0.5) || (y && *y <= -0.5))
        throw ValueError(QStringLiteral("margin must be greater than -0.5"));
    if (x)
        m_xmargin = *x;
    if (y)
        m_ymargin = *y;
    requestAutoscale(bool(x), bool(y));
}

// Leaving out tight keeps the earlier choice, which lasts across calls. Enabling marks the
// interval stale so the view is recomputed at the next read; disabling leaves the stored limits
// where they are.
void Axes::autoscale(bool enable, const QString &axis, std::optional<bool> tight)
{
    if (tight)
        m_tight = *tight;
    if (axis == "x" || axis == "both") {
        m_xlim->autoscale = enable;
        if (enable)
            m_xlim->stale = true;
    }
    if (axis == "y" || axis == "both") {
        m_ylim->autoscale = enable;
        if (enable)
            m_ylim->stale = true;
    }
    markStale();
}

namespace {

// The values an artist's margins stop at: image edges, bar bases, histogram zeros.
std::vector<double> stickyEdges(const Artist &a, bool isX)
{
    if (auto *im = dynamic_cast<const AxesImage *>(&a)) {
        const auto e = isX ? im->stickyX() : im->stickyY();
        return {e.begin(), e.end()};
    }
    if (auto *p = dynamic_cast<const Patch *>(&a))
        return isX ? p->stickyX() : p->stickyY();
    if (auto *pc = dynamic_cast<const PolyCollection *>(&a))
        return isX ? pc->stickyX() : pc->stickyY();
    if (auto *c = dynamic_cast<const Collection *>(&a))
        return isX ? c->stickyX() : c->stickyY();
    if (auto *l = dynamic_cast<const Line2D *>(&a))
        return isX ? l->stickyX() : l->stickyY();
    // Other artists, such as texts, give no sticky edges and so do not hold the margins back.
    return {};
}

}  // namespace

// Takes the union of the data limits of all axes on the interval, separates equal ends, adds the
// margin in scaled space, stops it at sticky edges, lets the locator round the result and stores
// it in the old orientation. Data from 0 to 10 with a margin of 0.05 gives -0.5 to 10.5 on a
// linear axis before rounding; a bar base at 0 makes that 0 to 10.5.
void Axes::autoscaleView(bool scalex, bool scaley)
{
    auto single = [&](bool scale, SharedInterval &iv, bool isX) {
        if (!scale || !iv.autoscale)
            return;
        Axis &axis = isX ? *m_xaxis : *m_yaxis;
        double x0 = kInf, x1 = -kInf, minpos = kInf;
        bool any = false;
        for (Axes *ax : iv.members) {
            const Bbox d = ax->m_dataLim;
            const double ends[2] = {isX ? d.x0 : d.y0, isX ? d.x1 : d.y1};
            for (double v : ends)
                if (std::isfinite(v)) {
                    x0 = std::min(x0, v);
                    x1 = std::max(x1, v);
                    any = true;
                }
            minpos = std::min(minpos, isX ? ax->m_minposX : ax->m_minposY);
        }
        if (!any) {
            if (iv.mutated)
                return;
            return;  // nothing to scale to: keep the default view
        }
        auto nb = axis.majorLocator()->nonsingularLimits(x0, x1);
        x0 = nb.first;
        x1 = nb.second;
        // The margin is taken from the axes that happens to run the autoscale, even when others on
        // the interval supplied the data.
        const double margin = isX ? m_xmargin : m_ymargin;
        // Margins do not cross the edges of images (their sticky edges) next to the data limits.
        std::vector<double> stickies;
        // Sticky edges do nothing but limit the margin, so they are not gathered when it is zero.
        // On a log axis, edges at or below zero are left out because they have no place there.
        if (margin != 0)
            for (Axes *ax : iv.members)
                for (const ArtistPtr &a : ax->m_children)
                    for (double v : stickyEdges(*a, isX))
                        if (std::isfinite(v) && (axis.scale()->name() != "log" || v > 0))
                            stickies.push_back(v);
        std::sort(stickies.begin(), stickies.end());
        // The tolerance lets an edge that differs from the data limit by rounding count as equal
        // to it; for data from 0 to 10 it is 0.0001.
        const double tol = 1e-5 * std::max({std::fabs(x0), std::fabs(x1), std::fabs(x1 - x0)});
        std::optional<double> x0bound, x1bound;
        // Finds the nearest edge at or below the lower data limit, and the next test the nearest
        // at or above the upper one. With data from 0 to 10 and edges at 0 and 5, the lower bound
        // is 0 and there is no upper bound, so the edge inside the data has no influence.
        if (auto it = std::lower_bound(stickies.begin(), stickies.end(), x0 + tol); it != stickies.begin())
            x0bound = *(it - 1);
        if (auto it = std::lower_bound(stickies.begin(), stickies.end(), x1 - tol); it != stickies.end())
            x1bound = *it;
        const Scale &sc = *axis.scale();
        std::tie(x0, x1) = sc.limitRange(x0, x1, minpos);
        // Adding the margin after scaling makes both gaps look equally wide. On a base-10 log
        // axis, 1 to 100 becomes 0 to 2; a margin of 0.05 adds 0.1 at each end, which gives about
        // 0.79 to 126.
        const double t0 = sc.forward(x0), t1 = sc.forward(x1);
        double delta = (t1 - t0) * margin;
        // Without a finite width there is no sensible margin, so none is added.
        if (!std::isfinite(delta))
            delta = 0;
        x0 = sc.inverse(t0 - delta);
        x1 = sc.inverse(t1 + delta);
        // This has an effect when the margin has crossed the edge. An edge farther out than the
        // margin reaches leaves the limit alone.
        if (x0bound)
            x0 = std::max(x0, *x0bound);
        if (x1bound)
            x1 = std::min(x1, *x1bound);
        // Tight turns off the locator's widening; the margin has already been added and stays.
        if (!m_tight)
            std::tie(x0, x1) = axis.majorLocator()->viewLimits(x0, x1);
        // The work above is done on an ascending range, so the old direction is read before the
        // limits are overwritten and then applied again.
        const bool inverted = iv.v1 < iv.v0;
        iv.v0 = inverted ? x1 : x0;
        iv.v1 = inverted ? x0 : x1;
        iv.stale = false;
    };
    single(scalex, *m_xlim, true);
    single(scaley, *m_ylim, false);
}

// --- scales ------------------------------------------------------------------------------

void Axes::setXscale(const QString &name, const Dict &params)
{
    // The scale is built before anything changes, so a name that makeScale rejects leaves the axes
    // as it was. The one object is given to all axes on the interval, because limits they share
    // have to be read through the same scale.
    auto s = makeScale(name, params);
    for (Axes *ax : m_xlim->members)
        ax->m_xaxis->setScale(s);
    requestAutoscale(true, false);
    if (name == "log") {
        // The fields are read directly because xlim() would run the autoscale that was just
        // requested. The default view starts at 0, which a log axis cannot show, and with
        // autoscale off or no data nothing else would replace these limits.
        const auto [a, b] = std::pair{m_xlim->v0, m_xlim->v1};
        if (a <= 0 || b <= 0) {
            // The smallest positive data value can exceed the old upper limit; the limits must
            // keep the axis' orientation, which the next autoscale reads from them.
            auto nb = m_xaxis->majorLocator()->nonsingularLimits(a, b);
            const double lo = std::min(nb.first, nb.second), hi = std::max(nb.first, nb.second);
            m_xlim->v0 = a <= b ? lo : hi;
            m_xlim->v1 = a <= b ? hi : lo;
        }
    }
}

// Works like setXscale, on the y interval and the y axes of its members.
void Axes::setYscale(const QString &name, const Dict &params)
{
    auto s = makeScale(name, params);
    for (Axes *ax : m_ylim->members)
        ax->m_yaxis->setScale(s);
    requestAutoscale(false, true);
    if (name == "log") {
        const auto [a, b] = std::pair{m_ylim->v0, m_ylim->v1};
        if (a <= 0 || b <= 0) {
            // The smallest positive data value can exceed the old upper limit; the limits must
            // keep the axis' orientation, which the next autoscale reads from them.
            auto nb = m_yaxis->majorLocator()->nonsingularLimits(a, b);
            const double lo = std::min(nb.first, nb.second), hi = std::max(nb.first, nb.second);
            m_ylim->v0 = a <= b ? lo : hi;
            m_ylim->v1 = a <= b ? hi : lo;
        }
    }
}

void Axes::tickParams(const QString &axis, const QString &which, const Dict &params)
{
    if (axis != "x" && axis != "y" && axis != "both")
        throw ValueError(
            QStringLiteral("'%1' is not a valid value for axis; supported values are 'x', 'y', 'both'").arg(axis));
    if (axis == "x" || axis == "both") {
        // Side names belong to one direction, so each axis gets a copy without the other's. Given
        // "left" and "length" for both axes, the x axis receives "length" alone and the y axis
        // receives the two.
        Dict p;
        for (const auto &kv : params)
            if (kv.first != "left" && kv.first != "right" && kv.first != "labelleft" && kv.first != "labelright")
                p.insert(kv.first, kv.second);
        m_xaxis->setTickParams(which, p);
    }
    if (axis == "y" || axis == "both") {
        Dict p;
        for (const auto &kv : params)
            if (kv.first != "top" && kv.first != "bottom" && kv.first != "labeltop" && kv.first != "labelbottom")
                p.insert(kv.first, kv.second);
        m_yaxis->setTickParams(which, p);
    }
    markStale();
}

void Axes::grid(bool on, const QString &which, const QString &axis, const Dict &props)
{
    if (axis == "x" || axis == "both")
        m_xaxis->grid(on, which, props);
    if (axis == "y" || axis == "both")
        m_yaxis->grid(on, which, props);
    markStale();
}

// --- decoration ---------------------------------------------------------------------------

Text &Axes::title(const QString &loc)
{
    if (loc == "left")
        return *m_titles[0];
    if (loc == "center")
        return *m_titles[1];
    if (loc == "right")
        return *m_titles[2];
    throw ValueError(
        QStringLiteral("'%1' is not a valid value for loc; supported values are 'left', 'center', 'right'").arg(loc));
}

QString Axes::titleText(const QString &loc) const
{
    // The cast is there because title returns a reference that can be changed; here its text is
    // just read.
    return const_cast<Axes *>(this)->title(loc).text();
}

TextPtr Axes::setTitle(const QString &label, const QString &loc, std::optional<double> pad)
{
    // An unknown loc throws here, before the label or the pad changes, so the index expression in
    // the return can treat whatever is left as "right". The pad is a single value for the three
    // titles, and giving one moves them all.
    Text &t = title(loc);
    t.setText(label);
    if (pad)
        m_titlePad = *pad;
    markStale();
    return m_titles[loc == "left" ? 0 : loc == "center" ? 1 : 2];
}

// The pad and the location are touched when given; otherwise the label keeps the earlier settings.
// setYlabel works the same way.
TextPtr Axes::setXlabel(const QString &label, std::optional<double> labelpad, const QString &loc)
{
    m_xaxis->label().setText(label);
    if (labelpad)
        m_xaxis->setLabelpad(*labelpad);
    if (!loc.isEmpty())
        m_xaxis->setLabelLoc(loc);
    markStale();
    return m_xaxis->labelText();
}

TextPtr Axes::setYlabel(const QString &label, std::optional<double> labelpad, const QString &loc)
{
    m_yaxis->label().setText(label);
    if (labelpad)
        m_yaxis->setLabelpad(*labelpad);
    if (!loc.isEmpty())
        m_yaxis->setLabelLoc(loc);
    markStale();
    return m_yaxis->labelText();
}

void Axes::setFacecolor(const QVariant &c)
{
    // Rejects a bad colour before the stored one is replaced; the result itself is not needed.
    toRgba(c);
    m_facecolor = c;
    markStale();
}

Spine &Axes::spine(const QString &name)
{
    auto it = m_spines.find(name);
    if (it == m_spines.end())
        throw KeyError(QStringLiteral("'%1'").arg(name));
    return *it->second;
}

// Gives the window pixel position across the spine: an x for left and right, a y for bottom and
// top. In a box from x = 100 to 500, ("axes", 0.5) puts a vertical spine at 300.
double Axes::spineCoordinate(const QString &name, double dpi) const
{
    const Bbox b = windowBox();
    // value() returns an empty variant when an index is missing, so a spine without a set position
    // falls through to "outward" by 0 and lies on the edge of the box.
    const QVariantList position = m_spines.at(name)->position();
    const QString kind = position.value(0).toString();
    const double amount = position.value(1).toDouble();
    const bool vertical = name == "left" || name == "right";
    const bool second = name == "right" || name == "top";
    const double lo = vertical ? b.x0 : b.y0, hi = vertical ? b.x1 : b.y1;
    if (kind == "axes")
        return lo + amount * (hi - lo);
    if (kind == "data") {
        // The amount is passed as both coordinates and the one that applies is picked, which saves
        // separate handling for each direction.
        const QPointF p = m_transData->map({amount, amount});
        return vertical ? p.x() : p.y();
    }
    // A positive amount moves the spine away from the box and a negative one into it. At 144 dpi,
    // 10 points are 20 pixels: the left spine moves 20 pixels left and the right one 20 pixels
    // right.
    const double off = amount * dpi / 72.0;
    return second ? hi + off : lo - off;
}

// --- aspect ------------------------------------------------------------------------------

QVariant Axes::aspect() const
{
    return m_aspect;
}

// m_aspect holds either the string "auto" or a number, and applyAspect tells the two apart by
// type. "equal" is therefore stored as 1.0, and a numeric string as its value. An empty adjustable
// keeps the earlier choice.
void Axes::setAspect(const QVariant &aspect, const QString &adjustable)
{
    if (aspect.typeId() == QMetaType::QString) {
        const QString s = aspect.toString();
        if (s == "auto")
            m_aspect = s;
        else if (s == "equal")
            m_aspect = 1.0;
        else {
            bool ok = false;
            const double d = s.toDouble(&ok);
            if (!ok || d <= 0)
                throw ValueError(QStringLiteral("aspect must be finite and positive "));
            m_aspect = d;
        }
    } else {
        const double d = aspect.toDouble();
        // Written as a negated comparison so that NaN is rejected too.
        if (!(d > 0) || !std::isfinite(d))
            throw ValueError(QStringLiteral("aspect must be finite and positive "));
        m_aspect = d;
    }
    if (!adjustable.isEmpty()) {
        if (adjustable != "box" && adjustable != "datalim")
            throw ValueError(QStringLiteral("'%1' is not a valid value for adjustable; supported values are 'box', "
                                            "'datalim'")
                                 .arg(adjustable));
        m_adjustable = adjustable;
    }
    markStale();
}

void Axes::applyAspect()
{
    // Each call starts from the original slot. Starting from m_position would shrink the axes a
    // little more on every draw.
    const Bbox located = m_axesLocator ? m_axesLocator(m_originalPosition) : m_originalPosition;
    m_position = located;
    // The box aspect is height over width in real size, and it applies while the data aspect is
    // "auto". In an 8 by 4 inch figure with a slot of 0.8 by 0.8 and a box aspect of 1, the height
    // would need 1.6, so the width is cut to 0.4 instead: 3.2 by 3.2 inches.
    if (m_boxAspect && m_figure && m_aspect.typeId() == QMetaType::QString) {
        const double figAspect = m_figure->sizeInches().height() / m_figure->sizeInches().width();
        const Bbox pb = located;
        double W = pb.width(), H = W * *m_boxAspect / figAspect;
        if (H > pb.height()) {
            W = pb.height() * figAspect / *m_boxAspect;
            H = pb.height();
        }
        const double x0 = pb.x0 + (pb.width() - W) * m_anchorPoint.x(),
                     y0 = pb.y0 + (pb.height() - H) * m_anchorPoint.y();
        m_position = {x0, y0, x0 + W, y0 + H};
        return;
    }
    if (m_aspect.typeId() == QMetaType::QString || !m_figure)
        return;
    const double aspect = m_aspect.toDouble();
    const double figAspect = m_figure->sizeInches().height() / m_figure->sizeInches().width();
    const auto [x0, x1] = xlim();
    const auto [y0, y1] = ylim();
    const Scale &sx = *m_xaxis->scale(), &sy = *m_yaxis->scale();
    // The tiny floor keeps the divisions below finite when a range has collapsed.
    const double xsize = std::max(std::fabs(sx.forward(x1) - sx.forward(x0)), 1e-30);
    const double ysize = std::max(std::fabs(sy.forward(y1) - sy.forward(y0)), 1e-30);
    if (m_adjustable == "box") {
        // The aspect is the length of one y unit relative to one x unit. An x range of 10, a y
        // range of 5 and an aspect of 1 need a box half as high as it is wide. The box is then
        // shrunk in one direction to fit the slot and never grows beyond it.
        const double boxAspect = aspect * ysize / xsize;
        const Bbox pb = m_originalPosition;
        const double w = pb.width(), h = pb.height();
        double W = w, H = w * boxAspect / figAspect;
        if (H > h) {
            W = h * figAspect / boxAspect;
            H = h;
        }
        // placed by the anchor (the centre unless set) in the original box
        const double ax0 = pb.x0 + (w - W) * m_anchorPoint.x(), ay0 = pb.y0 + (h - H) * m_anchorPoint.y();
        m_position = {ax0, ay0, ax0 + W, ay0 + H};
        return;
    }
    // datalim: widen one of the ranges so that the box shows the asked aspect
    const Bbox pb = m_originalPosition;
    const double boxAspect = figAspect * pb.height() / pb.width();
    const double want = boxAspect / aspect;  // ysize / xsize wanted
    // For a square box, an aspect of 1, an x span of 10 and a y span of 4, the wanted ratio is 1,
    // so y grows by 3 at each end: 0 to 4 becomes -3 to 7. One range is widened and the other left
    // alone, so no data drops out of view.
    if (ysize / xsize < want) {
        const double grow = (want * xsize - ysize) / 2;
        // The growth is added in scaled space and converted back, so it is even on both sides of a
        // log axis, and the ends are stored in their old direction. The fields are written
        // directly because setYlim would turn autoscale off.
        const double t0 = sy.forward(std::min(y0, y1)) - grow, t1 = sy.forward(std::max(y0, y1)) + grow;
        m_ylim->v0 = y0 <= y1 ? sy.inverse(t0) : sy.inverse(t1);
        m_ylim->v1 = y0 <= y1 ? sy.inverse(t1) : sy.inverse(t0);
    } else {
        const double grow = (ysize / want - xsize) / 2;
        const double t0 = sx.forward(std::min(x0, x1)) - grow, t1 = sx.forward(std::max(x0, x1)) + grow;
        m_xlim->v0 = x0 <= x1 ? sx.inverse(t0) : sx.inverse(t1);
        m_xlim->v1 = x0 <= x1 ? sx.inverse(t1) : sx.inverse(t0);
    }
}

std::array<double, 4> Axes::axis(const QString &mode)
{
    // An empty mode changes no settings and just reports the limits, as left, right, bottom and
    // top.
    if (!mode.isEmpty()) {
        if (mode == "on")
            m_axisOn = true;
        else if (mode == "off")
            m_axisOn = false;
        else if (mode == "equal") {
            setAspect("equal", "datalim");
        } else if (mode == "scaled") {
            setAspect("equal", "box");
            autoscale(true, "both", false);
        } else if (mode == "tight") {
            // Tight skips the locator's rounding here, but the margins still apply. The setting
            // stays until a mode such as "scaled" clears it.
            autoscale(true, "both", true);
        } else if (mode == "auto") {
            setAspect("auto");
            autoscale(true);
        } else if (mode == "image") {
            autoscale(true, "both", true);
            setAspect("equal", "box");
        } else if (mode == "square") {
            setAspect("equal", "box");
            m_xlim->autoscale = m_ylim->autoscale = false;
            const auto [x0, x1] = xlim();
            const auto [y0, y1] = ylim();
            // The first limit of each axis stays and the second moves until both spans equal the
            // larger one, in the axis' own direction. x from 0 to 10 and y from 4 to 0 become 0 to
            // 10 and 4 to -6.
            const double edge = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
            setXlim(x0, x0 + (x1 >= x0 ? edge : -edge));
            setYlim(y0, y0 + (y1 >= y0 ? edge : -edge));
        } else {
            throw ValueError(QStringLiteral("Unrecognized string '%1' to axis; try 'on' or 'off'").arg(mode));
        }
    }
    const auto [x0, x1] = xlim();
    const auto [y0, y1] = ylim();
    return {x0, x1, y0, y1};
}

// --- twins and sharing --------------------------------------------------------------------

void Axes::joinShared(std::shared_ptr<SharedInterval> &mine, std::shared_ptr<SharedInterval> other)
{
    // Joining the interval already held would otherwise remove this axes and list it again for
    // nothing.
    if (mine == other)
        return;
    // m refers into the old interval, which the assignment to mine may free, so the axes is taken
    // off the list first. Its former limits are given up and it takes on those of the group.
    auto &m = mine->members;
    m.erase(std::remove(m.begin(), m.end(), this), m.end());
    mine = std::move(other);
    mine->members.push_back(this);
}

void Axes::sharex(Axes *other)
{
    if (!other || other == this)
        throw ValueError(QStringLiteral("x-axis is already shared"));
    // An axes can join a group but not leave one for another, and an axes that others have joined
    // counts as shared as well. After b.sharex(a), both b.sharex(c) and a.sharex(c) throw, while
    // c.sharex(b) adds c to the same group.
    if (m_xlim->members.size() > 1)
        throw ValueError(QStringLiteral("x-axis is already shared"));
    joinShared(m_xlim, other->m_xlim);
    // The scale has to match because the limits are now common. Later scale changes reach the
    // whole group through the interval's member list.
    m_xaxis->setScale(other->m_xaxis->scale());
    m_xaxis->shareMajorTickers(*other->m_xaxis);
    m_sharexWith = other;
    markStale();
}

Axes *Axes::sharexWith() const
{
    const auto &m = m_xlim->members;
    // The axes that was shared with may be gone by now, so its pointer is compared with the
    // current members and not followed. shareyWith does the same.
    return std::find(m.begin(), m.end(), m_sharexWith) != m.end() ? m_sharexWith : nullptr;
}

Axes *Axes::shareyWith() const
{
    const auto &m = m_ylim->members;
    return std::find(m.begin(), m.end(), m_shareyWith) != m.end() ? m_shareyWith : nullptr;
}

void Axes::sharey(Axes *other)
{
    if (!other || other == this)
        throw ValueError(QStringLiteral("y-axis is already shared"));
    if (m_ylim->members.size() > 1)
        throw ValueError(QStringLiteral("y-axis is already shared"));
    joinShared(m_ylim, other->m_ylim);
    m_yaxis->setScale(other->m_yaxis->scale());
    m_yaxis->shareMajorTickers(*other->m_yaxis);
    m_shareyWith = other;
    markStale();
}

Axes *Axes::twinx()
{
    // Requires a figure. The twin gets the original slot and not the current position, which
    // applyAspect may have shrunk.
    Axes *t = m_figure->addAxes(m_originalPosition);
    t->m_spec = m_spec;
    t->m_twinOf = this;
    t->sharex(this);
    t->m_yaxis->setTicksPosition("right");
    t->m_yaxis->setLabelPosition("right");
    m_yaxis->setTicksPosition("left");
    t->m_xaxis->setVisible(false);
    // The twin lies over this axes in the same place, so a background of its own could cover what
    // this one has painted.
    t->m_patchVisible = false;
    t->m_xlim->autoscale = m_xlim->autoscale;
    return t;
}

// Counterpart of twinx: the y interval is shared and the new x axis goes to the top.
Axes *Axes::twiny()
{
    Axes *t = m_figure->addAxes(m_originalPosition);
    t->m_spec = m_spec;
    t->m_twinOf = this;
    t->sharey(this);
    t->m_xaxis->setTicksPosition("top");
    t->m_xaxis->setLabelPosition("top");
    m_xaxis->setTicksPosition("bottom");
    t->m_yaxis->setVisible(false);
    t->m_patchVisible = false;
    return t;
}

// --- plotting ----------------------------------------------------------------------------

bool Axes::applyFmt(Line2D &line, const QString &fmt)
{
    if (fmt.isEmpty())
        return false;
    // Colour words are tried on the whole string first, since "red" would otherwise be taken apart
    // letter by letter. Strings that start with C go to the parser below, because a cycle colour
    // may be followed by a marker or a line style.
    if (isColorLike(fmt) && !QStringList{"1", "0"}.contains(fmt) && fmt.size() > 1 && !fmt.startsWith('C')) {
        line.setColor(fmt);
        return true;
    }
    QString ls, color;
    QVariant marker;
    int i = 0;
    while (i < fmt.size()) {
        // Two-character styles are looked for first: "--" read one character at a time would count
        // as two line styles and throw, and "-." would turn into a solid line with a point marker.
        const QString two = fmt.mid(i, 2);
        if (two == "--" || two == "-.") {
            if (!ls.isEmpty())
                throw ValueError(QStringLiteral("'%1' is not a valid format string (two linestyle symbols)").arg(fmt));
            ls = two;
            i += 2;
            continue;
        }
        const QChar c = fmt[i];
        if (c == '-' || c == ':') {
            if (!ls.isEmpty())
                throw ValueError(QStringLiteral("'%1' is not a valid format string (two linestyle symbols)").arg(fmt));
            ls = c;
            ++i;
            continue;
        }
        if (c == 'C' && i + 1 < fmt.size() && fmt[i + 1].isDigit()) {
            int j = i + 1;
            // Takes all digits that follow, so "C10" is one colour and not C1 with a stray 0.
            while (j < fmt.size() && fmt[j].isDigit())
                ++j;
            color = fmt.mid(i, j - i);
            i = j;
            continue;
        }
        if (QStringLiteral("bgrcmykw").contains(c)) {
            if (!color.isEmpty())
                throw ValueError(QStringLiteral("'%1' is not a valid format string (two color symbols)").arg(fmt));
            color = c;
            ++i;
            continue;
        }
        if (isValidMarker(QString(c)) && !isNoMarker(QString(c))) {
            if (marker.isValid())
                throw ValueError(QStringLiteral("'%1' is not a valid format string (two marker symbols)").arg(fmt));
            marker = QString(c);
            ++i;
            continue;
        }
        throw ValueError(QStringLiteral("'%1' is not a valid format string (unrecognized character '%2')").arg(fmt, c));
    }
    // The line is changed after the whole string has been read, so a string with an error leaves
    // it untouched.
    if (!color.isEmpty())
        line.setColor(color);
    if (marker.isValid())
        line.setMarker(marker);
    // A marker without a line style means markers alone: "ro" draws red circles with no line
    // between them, while "ro-" joins them.
    if (!ls.isEmpty())
        line.setLinestyle(ls);
    else if (marker.isValid())
        line.setLinestyle("None");
    // Tells plot whether it still has to take a colour from the cycle.
    return !color.isEmpty();
}

std::shared_ptr<Line2D> Axes::plot(SharedValues x, SharedValues y, const QString &fmt)
{
    if (x.size() != y.size())
        throw ValueError(QStringLiteral("x and y must have same first dimension, but have shapes (%1,) and (%2,)")
                             .arg(x.size())
                             .arg(y.size()));
    auto line = std::make_shared<Line2D>(std::move(x), std::move(y));
    // a colour from the format string does not advance the colour cycle
    if (!applyFmt(*line, fmt)) {
        line->setColor(nextColor(m_cycleIndex));
    }
    addArtist(line);
    return line;
}

std::shared_ptr<Line2D> Axes::plotY(std::vector<double> y, const QString &fmt)
{
    // The position in the list serves as x: the values 5, 7 and 9 are plotted at 0, 1 and 2.
    std::vector<double> x(y.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = double(i);
    return plot(std::move(x), std::move(y), fmt);
}

std::shared_ptr<Line2D> Axes::plotCategories(const QStringList &categories, std::vector<double> y, const QString &fmt)
{
    return plot(m_xaxis->convertCategories(categories), std::move(y), fmt);
}

std::shared_ptr<PolyCollection> Axes::fillBetween(const std::vector<double> &x, const std::vector<double> &y1,
                                                  const std::vector<double> &y2, std::optional<double> alpha)
{
    FillBetweenOptions o;
    o.alpha = alpha;
    return fillBetween(x, y1, y2, o);
}

// x is a data value, while ymin and ymax are fractions of the axes height, so automatic limits are
// turned off and x alone is added by hand.
std::shared_ptr<Line2D> Axes::axvline(double x, double ymin, double ymax)
{
    auto l = std::make_shared<Line2D>(std::vector<double>{x, x}, std::vector<double>{ymin, ymax});
    l->setTransform(xaxisTransform());
    // Read from the fields so that comparing does not set off a pending autoscale.
    const auto [a, b] = std::pair{m_xlim->v0, m_xlim->v1};
    addArtist(l, false);
    updateDatalim({x, x}, {0, 0}, true, false);
    // A line inside the view leaves it as it is: with a view from 0 to 10, x = 5 changes nothing
    // while x = 12 asks for an autoscale. Equal data limits mean that there is no spread in x yet,
    // and then the view is recomputed too.
    if (x < std::min(a, b) || x > std::max(a, b) || m_dataLim.x0 == m_dataLim.x1)
        requestAutoscale(true, false);
    return l;
}

// Same approach as axvline, with y as the data value and xmin and xmax as fractions of the width.
std::shared_ptr<Line2D> Axes::axhline(double y, double xmin, double xmax)
{
    auto l = std::make_shared<Line2D>(std::vector<double>{xmin, xmax}, std::vector<double>{y, y});
    l->setTransform(yaxisTransform());
    const auto [a, b] = std::pair{m_ylim->v0, m_ylim->v1};
    addArtist(l, false);
    updateDatalim({0, 0}, {y, y}, false, true);
    if (y < std::min(a, b) || y > std::max(a, b) || m_dataLim.y0 == m_dataLim.y1)
        requestAutoscale(false, true);
    return l;
}

std::shared_ptr<Line2D> Axes::axline(QPointF xy1, std::optional<QPointF> xy2, std::optional<double> slope,
                                     TransformPtr transform)
{
    if (bool(xy2) == bool(slope))
        throw TypeError(QStringLiteral("Exactly one of 'xy2' and 'slope' must be given"));
    auto l = std::make_shared<AxLine>(xy1, xy2, slope);
    l->setTransform(transform ? transform : m_transData);
    addArtist(l, false);
    // Under another transform the points are not data values, so they must not influence the
    // limits.
    if (!transform || transform.get() == m_transData.get()) {
        std::vector<double> x{xy1.x()}, y{xy1.y()};
        if (xy2) {
            x.push_back(xy2->x());
            y.push_back(xy2->y());
        }
        updateDatalim(x, y);
        requestAutoscale(true, true);
    }
    return l;
}

std::shared_ptr<Polygon> Axes::axvspan(double xmin, double xmax, double ymin, double ymax)
{
    auto p = std::make_shared<Polygon>(std::vector<QPointF>{{xmin, ymin}, {xmin, ymax}, {xmax, ymax}, {xmax, ymin}});
    p->setTransform(xaxisTransform());
    // relim looks for this marker to recognise the x values as data, since the transform of the
    // span is not m_transData. axhspan sets the matching one for y.
    p->setProperty("_spanx", true);
    addArtist(p, false);
    updateDatalim({xmin, xmax}, {0, 0}, true, false);
    requestAutoscale(true, false);
    return p;
}

std::shared_ptr<Polygon> Axes::axhspan(double ymin, double ymax, double xmin, double xmax)
{
    auto p = std::make_shared<Polygon>(std::vector<QPointF>{{xmin, ymin}, {xmin, ymax}, {xmax, ymax}, {xmax, ymin}});
    p->setTransform(yaxisTransform());
    p->setProperty("_spany", true);
    addArtist(p, false);
    updateDatalim({0, 0}, {ymin, ymax}, false, true);
    requestAutoscale(false, true);
    return p;
}

TextPtr Axes::text(double x, double y, const QString &s, TransformPtr transform)
{
    auto t = std::make_shared<Text>(x, y, s);
    t->setTransform(transform ? transform : m_transData);
    addArtist(t, false);
    return t;
}

std::shared_ptr<Annotation> Axes::annotate(const QString &text, QPointF xy, const QString &xycoords,
                                           std::optional<QPointF> xytext, const QString &textcoords,
                                           std::optional<ArrowProps> arrowprops)
{
    static const QStringList coords = {"data",        "axes fraction", "figure fraction", "figure pixels",
                                       "axes pixels", "offset points", "offset pixels"};
    // Offset systems are relative to the annotated point, so they can describe where the text goes
    // but not where the point itself is.
    if (!coords.contains(xycoords) || xycoords.startsWith("offset"))
        throw ValueError(QStringLiteral("'%1' is not a valid coordinate transformation").arg(xycoords));
    const QString tc = textcoords.isEmpty() ? xycoords : textcoords;
    if (!coords.contains(tc))
        throw ValueError(QStringLiteral("'%1' is not a valid coordinate transformation").arg(tc));
    auto a = std::make_shared<Annotation>(text, xy, xycoords);
    // Without a text position the text sits at the point itself, and its coordinate system is then
    // that of the point, whatever textcoords says.
    a->setXytext(xytext.value_or(xy), xytext ? tc : xycoords);
    a->setArrowprops(arrowprops);
    a->setTransform(m_transData);
    addArtist(a, false);
    return a;
}

void Axes::addArtist(ArtistPtr a, bool autolim)
{
    if (!a)
        return;
    a->setAxes(this);
    a->setFigure(m_figure);
    // A transform set by the caller is kept, which is why axvline, axline and the spans set theirs
    // before they get here.
    if (!a->isTransformSet())
        a->setTransform(m_transData);
    // lines and collections get a hidden default label; patches and texts keep an empty one
    if (a->label().isEmpty() && (std::dynamic_pointer_cast<Line2D>(a) || std::dynamic_pointer_cast<PolyCollection>(a)))
        a->setLabel(QStringLiteral("_child%1").arg(m_children.size()));
    m_children.push_back(a);
    // The remover is stored in the artist itself, so a strong pointer in it would keep the artist
    // alive forever.
    std::weak_ptr<Artist> weak = a;
    a->setRemover([this, weak] {
        // The local strong pointer keeps the artist alive after it has left m_children, so that it
        // can still be detached.
        auto sp = weak.lock();
        m_children.erase(std::remove(m_children.begin(), m_children.end(), sp), m_children.end());
        if (sp)
            detachTree(*sp, this, m_figure);
        markStale();
    });
    // Lines and patches are measured here; for other kinds the flag makes no difference.
    if (autolim) {
        if (auto l = std::dynamic_pointer_cast<Line2D>(a))
            updateLineLimits(*l);
        else if (auto p = std::dynamic_pointer_cast<Patch>(a))
            updatePatchLimits(*p);
    }
    markStale();
}

std::shared_ptr<AxesImage> Axes::imshow(std::vector<double> values, int rows, int cols, const ImshowOptions &o)
{
    if (o.norm && (o.vmin || o.vmax))
        throw ValueError(QStringLiteral("Passing a Normalize instance simultaneously with vmin/vmax is not supported.  "
                                        "Please pass vmin/vmax directly to the norm when creating it."));
    ColormapPtr cmap = o.cmapObject ? o.cmapObject : getCmap(o.cmap);
    NormalizePtr norm = o.norm ? o.norm : std::make_shared<Normalize>(o.vmin, o.vmax);
    const QString origin = o.origin.isEmpty() ? rc().value("image.origin").toString() : o.origin;
    const QString interpolation =
        o.interpolation.isEmpty() ? rc().value("image.interpolation").toString() : o.interpolation;
    auto im = std::make_shared<AxesImage>(std::move(cmap), std::move(norm), origin, interpolation);
    im->setData(std::move(values), rows, cols);
    // Checked after the data is set and before the image joins the axes, so a failure adds nothing
    // to it. If either limit is unset there is nothing to compare.
    if (const auto [lo, hi] = im->clim(); lo && hi && *lo > *hi)
        throw ValueError(QStringLiteral("minvalue must be less than or equal to maxvalue"));
    if (o.alpha)
        im->setAlpha(o.alpha);
    setAspect(o.aspect.isValid() ? o.aspect : rc().value("image.aspect"));
    // addArtist gives default labels to lines and polygon collections, so images get theirs here
    // by the same numbering.
    im->setLabel(QStringLiteral("_child%1").arg(m_children.size()));
    addArtist(im, false);
    // Set last, when the image already knows its axes, and set even when it is just the image's
    // own default extent.
    im->setExtent(o.extent.value_or(im->extent()));
    return im;
}

std::vector<std::shared_ptr<AxesImage>> Axes::images() const
{
    std::vector<std::shared_ptr<AxesImage>> out;
    for (const ArtistPtr &a : m_children)
        if (auto im = std::dynamic_pointer_cast<AxesImage>(a))
            out.push_back(im);
    return out;
}

std::vector<std::shared_ptr<Line2D>> Axes::lines() const
{
    std::vector<std::shared_ptr<Line2D>> out;
    for (const ArtistPtr &a : m_children)
        if (auto l = std::dynamic_pointer_cast<Line2D>(a))
            out.push_back(l);
    return out;
}

std::vector<TextPtr> Axes::texts() const
{
    std::vector<TextPtr> out;
    for (const ArtistPtr &a : m_children)
        if (auto t = std::dynamic_pointer_cast<Text>(a))
            out.push_back(t);
    return out;
}

void Axes::ownLegendEntries(std::vector<ArtistPtr> &handles, QStringList &labels) const
{
    // Handles and labels are filled in step, one label for each handle. Entries without a label or
    // with a leading underscore are left out.
    for (const ArtistPtr &a : m_children) {
        if (std::dynamic_pointer_cast<Text>(a))
            continue;
        if (a->label().isEmpty() || a->label().startsWith('_'))
            continue;
        handles.push_back(a);
        labels << a->label();
    }
    // after the children, the containers of bar, errorbar and stem calls
    for (const ContainerPtr &c : m_containers) {
        if (c->label().isEmpty() || c->label().startsWith('_'))
            continue;
        handles.push_back(c);
        labels << c->label();
    }
}

Legend *Axes::legend()
{
    std::vector<ArtistPtr> handles;
    QStringList labels;
    ownLegendEntries(handles, labels);
    Legend *made = legend(handles, labels);
    // Has to follow the call above, which resets the flag for legends with explicit entries. The
    // flag is what lets refreshLegend rebuild the entries later.
    m_legendOfOwnEntries = true;
    return made;
}

void Axes::refreshLegend()
{
    // A legend built from entries chosen by the caller is left as it is.
    if (!m_legend || !m_legendOfOwnEntries)
        return;
    std::vector<ArtistPtr> handles;
    QStringList labels;
    ownLegendEntries(handles, labels);
    m_legend->setEntries(std::move(handles), labels);
    markStale();
}

Legend *Axes::legend(const std::vector<ArtistPtr> &handles, const QStringList &labels)
{
    dropLegend();
    m_legendOfOwnEntries = false;
    m_legend = std::make_shared<Legend>(this, handles, labels);
    std::weak_ptr<Legend> weak = m_legend;
    m_legend->setRemover([this, weak] {
        // A legend that has since been replaced must not take its successor down, so nothing is
        // dropped unless this one is still current.
        if (m_legend == weak.lock())
            dropLegend();
        markStale();
    });
    markStale();
    return m_legend.get();
}

void Axes::removeLegend()
{
    dropLegend();
    markStale();
}

void Axes::dropLegend()
{
    // Detached before the pointer is released, since others may still hold the legend.
    if (m_legend)
        detachTree(*m_legend, this, m_figure);
    m_legend.reset();
}

QVariant Axes::nextColor(int &index)
{
    const QStringList cycle = rc().cycleColors();
    // The index runs on and wraps by remainder: with 10 colours, index 11 gives the second one.
    // With an empty cycle the index does not move.
    return cycle.isEmpty() ? QVariant(QStringLiteral("C0")) : QVariant(cycle[index++ % cycle.size()]);
}

void Axes::cla()
{
    for (const ArtistPtr &a : m_children) {
        // The remover goes first, because it refers to this axes and edits m_children. An artist
        // still held elsewhere can then be removed later without touching either.
        a->setRemover(nullptr);
        detachTree(*a, this, m_figure);
    }
    m_children.clear();
    for (const ContainerPtr &c : m_containers) {
        c->setRemover(nullptr);
        detachTree(*c, this, m_figure);
    }
    m_containers.clear();
    dropLegend();
    for (auto &t : m_titles)
        t->setText({});
    m_xaxis->label().setText({});
    m_yaxis->label().setText({});
    m_dataLim = Bbox::null();
    m_minposX = m_minposY = kInf;
    // These are the shared intervals, so axes that share a direction with this one return to 0 to
    // 1 in it as well. With the stale flags cleared, that view holds until new data asks for an
    // autoscale.
    m_xlim->v0 = m_ylim->v0 = 0;
    m_xlim->v1 = m_ylim->v1 = 1;
    m_xlim->autoscale = m_ylim->autoscale = true;
    m_xlim->mutated = m_ylim->mutated = false;
    m_xlim->stale = m_ylim->stale = false;
    m_cycleIndex = m_patchCycleIndex = 0;
    m_xaxis->setScale(std::make_shared<LinearScale>());
    m_yaxis->setScale(std::make_shared<LinearScale>());
    markStale();
}

// --- drawing -----------------------------------------------------------------------------

void Axes::layoutTitles(double dpi, Bbox decor)
{
    const Bbox box = windowBox();
    // titles sit above the axes, or above decorations that reach above it (top ticks, labels)
    double top = box.y1;
    if (!decor.isNull())
        top = std::max(top, decor.y1);
    const double x[3] = {box.x0, (box.x0 + box.x1) / 2, box.x1};
    for (int i = 0; i < 3; ++i) {
        // Titles are placed in window pixels, so they need no further mapping. The place depends
        // on the dpi, the box and the tick labels, which is why it is worked out again on each
        // layout. A pad of 6 points at 144 dpi puts the baseline 12 pixels above the top.
        m_titles[i]->setTransform(identityTransform());
        m_titles[i]->setPosition(x[i], top + m_titlePad * dpi / 72.0);
        m_titles[i]->setVa("baseline");
    }
}

Bbox Axes::tightBbox(double dpi, bool forLayout)
{
    (void)forLayout;
    // The order of steps matches draw, so that the measured area is the one that will be painted:
    // aspect, limits, axis layout, then titles.
    applyAspect();
    unstale();
    Bbox b = windowBox();
    if (m_axisOn) {
        const Bbox xb = m_xaxis->layout(dpi), yb = m_yaxis->layout(dpi);
        b = b.unite(xb).unite(yb);
        // only what reaches above the axes pushes the titles
        Bbox above = Bbox::null();
        // Half a pixel of slack keeps an axis that merely touches the upper edge from pushing the
        // titles up.
        if (!xb.isNull() && xb.y1 > windowBox().y1 + 0.5)
            above = xb;
        layoutTitles(dpi, above);
    } else {
        layoutTitles(dpi, Bbox::null());
    }
    b = uniteTitles(b, dpi);
    // Of the children, texts that take part in layout can enlarge the box; annotations do not.
    for (const ArtistPtr &a : m_children)
        if (auto t = std::dynamic_pointer_cast<Text>(a))
            if (t->visible() && t->inLayout() && !std::dynamic_pointer_cast<Annotation>(t))
                b = b.unite(t->windowExtent(dpi));
    if (m_legend && m_legend->visible() && m_legend->inLayout())
        b = b.unite(m_legend->extent(dpi));
    return b;
}

void Axes::draw(Renderer &r)
{
    if (!m_visible)
        return;
    const double dpi = r.dpi();
    // The aspect may change the box or the limits, so it is settled before the box is read and the
    // ticks are laid out.
    applyAspect();
    unstale();
    const Bbox box = windowBox();
    if (m_axisOn && m_frameOn && m_patchVisible)
        r.fillRect(box, withAlpha(toRgba(m_facecolor).toQColor()));
    Bbox above = Bbox::null();
    if (m_axisOn) {
        const Bbox xb = m_xaxis->layout(dpi);
        // Called for its effect on the axis; the box it returns is not used, as the titles make
        // way for the x axis alone.
        m_yaxis->layout(dpi);
        if (!xb.isNull() && xb.y1 > box.y1 + 0.5)
            above = xb;
    }
    layoutTitles(dpi, above);

    std::vector<DrawItem> decor;
    if (m_axisOn) {
        // The values place the decorations among the artists: an artist at z 1 lies under the
        // grid, one at 2 over the grid but under the spines, and one at 3 over both. An artist at
        // exactly 1.5 is painted before the grid.
        decor.push_back({1.5, [this, &r] {
                             m_xaxis->drawGrid(r);
                             m_yaxis->drawGrid(r);
                             m_xaxis->draw(r);
                             m_yaxis->draw(r);
                         }});
        if (m_frameOn)
            decor.push_back({2.5, [this, &r] {
                                 for (const auto &[name, s] : m_spines)
                                     s->draw(r);
                             }});
    }
    drawInZOrder(r, std::move(decor));
    m_extent = box;
}

void Axes::drawInZOrder(Renderer &r, std::vector<DrawItem> decor,
                        const std::function<void(const ArtistPtr &)> &drawChild)
{
    std::vector<DrawItem> items;
    // The extra four make room for the three titles and the legend.
    items.reserve(m_children.size() + decor.size() + 4);
    for (const ArtistPtr &a : m_children) {
        // A given drawChild replaces the plain draw call for the children, while the decorations,
        // titles and legend are still drawn as usual. It is held by reference, which is fine
        // because the items run before this method returns.
        if (drawChild)
            items.push_back({a->zorder(), [a, &drawChild] { drawChild(a); }});
        else
            items.push_back({a->zorder(), [a, &r] { a->draw(r); }});
    }
    for (DrawItem &d : decor)
        items.push_back(std::move(d));
    for (auto &t : m_titles)
        items.push_back({t->zorder(), [t, &r] { t->draw(r); }});
    if (m_legend)
        items.push_back({m_legend->zorder(), [this, &r] { m_legend->draw(r); }});
    // The sort must be stable: with equal z, children keep the order in which they were added,
    // followed by the decorations, the titles and the legend.
    std::stable_sort(items.begin(), items.end(), [](const DrawItem &a, const DrawItem &b) { return a.z < b.z; });
    for (const DrawItem &it : items) {
        // Asked before each item, so a cancelled drawing can stop between artists.
        stopWhenCancelled();
        it.draw();
    }
}

Bbox Axes::uniteTitles(Bbox b, double dpi) const
{
    // Empty or hidden titles take no room, and so they do not enlarge the box.
    for (const auto &t : m_titles)
        if (!t->text().isEmpty() && t->visible())
            b = b.unite(t->windowExtent(dpi));
    return b;
}

// Takes window pixels and tests the box as left by the last applyAspect; the third argument is not
// used.
bool Axes::contains(double x, double y, double) const
{
    return windowBox().contains(x, y);
}

}  // namespace tvn::plot
