/*
 * Draws axes whose x is an angle in radians and whose y is a radius. Limits, offset, direction and
 * window box are condensed into a Frame, and the transforms, the wedge outline, the grid and the
 * labels take their geometry from it. A Frame is a snapshot: it has to be taken after the aspect
 * is applied and again after a limit changes. Drawing lends the polar transform to the children
 * that use data coordinates and gives them their own back afterwards.
 */
#include "plot/polar.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "base/errors.h"
#include "plot/figure.h"
#include "plot/legend.h"
#include "plot/patches.h"
#include "plot/rcparams.h"
#include "plot/renderer.h"

namespace tvn::plot {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double degrees(double r)
{
    return r * 180 / kPi;
}
double radians(double d)
{
    return d * kPi / 180;
}

// Measures the span without regard to its sign, so 2 pi to 0 counts as full as well. Two whole
// turns do not.
bool isFullCircle(double t0, double t1)
{
    return std::fabs(std::fabs(degrees(t1) - degrees(t0)) - 360.0) < 1e-12;
}

// (theta, r) to display pixels through the live state of its axes.
class PolarTransform : public Transform {
public:
    explicit PolarTransform(const PolarAxes *ax) : m_ax(ax) {}
    QPointF map(QPointF p) const override { return m_ax->toDisplay(p.x(), p.y()); }
    void mapMany(double *x, double *y, std::size_t n) const override
    {
        // One frame serves the whole batch. Going through map would build a frame, with its
        // outline and bounding box, for each point.
        const PolarAxes::Frame f = m_ax->frame();
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF d = f.toDisplay(x[i], y[i]);
            x[i] = d.x();
            y[i] = d.y();
        }
    }
    TransformPtr inverted() const override;

private:
    // Not owned: the axes must outlive every holder of this transform.
    const PolarAxes *m_ax;
};

// Display pixels back to (theta, r); theta in [0, 2 pi) before the direction and offset.
class InvertedPolarTransform : public Transform {
public:
    explicit InvertedPolarTransform(const PolarAxes *ax) : m_ax(ax) {}
    QPointF map(QPointF p) const override
    {
        const PolarAxes::Frame f = m_ax->frame();
        const double wx = f.wx0 + (p.x() - f.box.x0) / f.box.width() * f.ww;
        const double wy = f.wy0 + (p.y() - f.box.y0) / f.box.height() * f.wh;
        const double x = (wx - 0.5) / f.scale, y = (wy - 0.5) / f.scale;
        double t = std::atan2(y, x);
        // Undoes theta * direction + offset. The direction is 1 or -1 and so is its own inverse,
        // but the offset has to come off first.
        t = (t - f.offset) * f.direction;
        // fmod keeps the sign of its argument, hence the second round: -pi/2 becomes 3 pi/2. The
        // fold comes last, so the result lies in [0, 2 pi) whatever the offset.
        t = std::fmod(std::fmod(t, 2 * kPi) + 2 * kPi, 2 * kPi);
        const double r = std::hypot(x, y) * f.rsign + f.rorigin;
        return {t, r};
    }
    TransformPtr inverted() const override { return std::make_shared<PolarTransform>(m_ax); }

private:
    const PolarAxes *m_ax;
};

TransformPtr PolarTransform::inverted() const
{
    return std::make_shared<InvertedPolarTransform>(m_ax);
}

// The extra room of an outward tick before its label (the library's tick padding).
double tickPadding(const TickStyle &st)
{
    if (st.direction == "in")
        return 0;
    if (st.direction == "inout")
        return st.size * 0.5;
    return st.size;
}

// Where an r label of a wedge hangs from its anchor: `angle` is the start (or end) edge's screen
// angle less 90 degrees, in [-90, 270); `start` for the edge the labels stand on when theta runs
// anticlockwise.
std::pair<QString, QString> rLabelAnchor(double angle, bool start)
{
    struct Row {
        double below;
        const char *ha, *va;
    };
    // Rows are 45 degrees apart and sorted by their upper bound; the first one above the angle
    // wins. Angles from 247.5 up match none and get the anchor of the first row, which closes the
    // circle.
    static const Row startRows[] = {{-68.5, "center", "top"},   {-23.5, "left", "top"},      {22.5, "left", "center"},
                                    {67.5, "left", "bottom"},   {112.5, "center", "bottom"}, {157.5, "right", "bottom"},
                                    {202.5, "right", "center"}, {247.5, "right", "top"}};
    static const Row endRows[] = {{-68.5, "center", "bottom"}, {-23.5, "right", "bottom"}, {22.5, "right", "center"},
                                  {67.5, "right", "top"},      {112.5, "center", "top"},   {157.5, "left", "top"},
                                  {202.5, "left", "center"},   {247.5, "left", "bottom"}};
    for (const Row &row : start ? startRows : endRows)
        if (angle < row.below)
            return {QString::fromLatin1(row.ha), QString::fromLatin1(row.va)};
    return {QStringLiteral("center"), QString::fromLatin1(start ? "top" : "bottom")};
}

}  // namespace

// --- locators and formatter ----------------------------------------------------------------

std::vector<double> ThetaLocator::tickValues(double vmin, double vmax) const
{
    // A full circle gets ticks every 45 degrees from 0, wherever its limits start. 2 pi is left
    // out since it falls on 0.
    if (isFullCircle(vmin, vmax)) {
        std::vector<double> out(8);
        for (int k = 0; k < 8; ++k)
            out[std::size_t(k)] = k * 2 * kPi / 8;
        return out;
    }
    // the automatic ticks at multiples of degrees that divide a turn well
    MaxNLocator base(std::nullopt, {1, 1.5, 3, 4.5, 9, 10});
    // The base locator works in degrees, so that its steps come out as round angles; the results
    // go back to radians.
    base.setAxis(m_axis);
    std::vector<double> out = base.tickValues(degrees(vmin), degrees(vmax));
    for (double &v : out)
        v = radians(v);
    return out;
}

QString ThetaFormatter::format(double x, int) const
{
    const auto [vmin, vmax] = view();
    const double d = degrees(std::fabs(vmax - vmin));
    // Fewer degrees in view give more decimals: a span of 90 has log10 1.95 and gets none, a span
    // of 2 gives 0.30 - 1.5 = -1.2, cut to -1, and so one decimal.
    const int digits = std::max(-int(std::log10(d) - 1.5), 0);
    return QString::number(degrees(x), 'f', digits) + QChar(0x00B0);
}

std::vector<double> RadialLocator::tickValues(double vmin, double vmax) const
{
    std::vector<double> base = AutoLocator::tickValues(vmin, vmax);
    // Without polar axes this behaves as the plain automatic locator.
    if (!m_polar)
        return base;
    const auto [t0, t1] = m_polar->xlim();
    const double origin = m_polar->rorigin() * m_polar->rsign();
    const auto [r0, r1] = m_polar->ylim();
    // the full circle's ticks start above the centre
    if (isFullCircle(t0, t1) && std::min(r0, r1) <= origin) {
        std::vector<double> out;
        for (double t : base)
            if (t > origin)
                out.push_back(t);
        return out;
    }
    return base;
}

std::pair<double, double> RadialLocator::viewLimits(double dmin, double dmax) const
{
    auto [a, b] = AutoLocator::viewLimits(dmin, dmax);
    // Pulls a rising range down to zero: 2 to 5 becomes 0 to 5, while -1 to 5 stays. An inverted
    // range is left as it is.
    if (b > a)
        a = std::min(0.0, a);
    return nonsingular(a, b);
}

// --- axes ----------------------------------------------------------------------------------

PolarAxes::PolarAxes(Figure *fig, const Bbox &position) : Axes(fig, position)
{
    // The axes own the transform, which points back with a plain pointer, so the two make no
    // ownership cycle.
    m_polar = std::make_shared<PolarTransform>(this);
    setBoxAspect(1.0);
    setXlim(0.0, 2 * kPi);
    xaxis().setMajorLocator(std::make_shared<ThetaLocator>());
    xaxis().setMajorFormatter(std::make_shared<ThetaFormatter>());
    yaxis().setMajorLocator(std::make_shared<RadialLocator>(this));
    // The straight spines would frame the window box; draw outlines the wedge itself.
    for (const char *n : {"left", "right", "bottom", "top"})
        spine(n).setVisible(false);
    grid(rc().flag("polaraxes.grid"));
}

// The offset is in radians and is added after the direction is applied, so a clockwise axis does
// not flip it.
void PolarAxes::setThetaOffset(double radians)
{
    m_offset = radians;
    markStale();
}

// The table holds multiples of pi, not whole turns: "N" with an offset of -10 gives 90 - 10 = 80
// degrees. The extra degrees count anticlockwise whatever the theta direction, and the names are
// case-sensitive.
void PolarAxes::setThetaZeroLocation(const QString &loc, double offsetDegrees)
{
    static const std::pair<const char *, double> mapping[] = {{"N", 0.5}, {"NW", 0.75}, {"W", 1.0}, {"SW", 1.25},
                                                              {"S", 1.5}, {"SE", 1.75}, {"E", 0.0}, {"NE", 0.25}};
    for (const auto &[name, turns] : mapping)
        if (loc == QLatin1String(name))
            return setThetaOffset(turns * kPi + radians(offsetDegrees));
    throw ValueError(QStringLiteral("'%1' is not a valid value for loc; supported values are 'N', 'NW', 'W', 'SW', "
                                    "'S', 'SE', 'E', 'NE'")
                         .arg(loc));
}

void PolarAxes::setThetaDirection(const QVariant &direction)
{
    const QString s = direction.toString();
    if (s == "clockwise") {
        m_direction = -1;
    } else if (s == "counterclockwise" || s == "anticlockwise") {
        // A number, or a string that reads as one, falls through to the next test, where only 1
        // and -1 pass. On a throw the old direction stays.
        m_direction = 1;
    } else if (direction.canConvert<double>() && (direction.toDouble() == 1 || direction.toDouble() == -1)) {
        m_direction = int(direction.toDouble());
    } else {
        throw ValueError(QStringLiteral("direction must be 1, -1, clockwise or counterclockwise"));
    }
    markStale();
}

// The angle is a theta value in degrees and counts only for a full circle; a wedge writes its r
// labels along its start edge.
void PolarAxes::setRlabelPosition(double degrees)
{
    m_rlabel = degrees;
    markStale();
}

double PolarAxes::rorigin() const
{
    // With no origin set the centre follows the lower r limit, so the limits alone never open a
    // hole.
    return m_rorigin.value_or(ylim().first);
}

void PolarAxes::setRorigin(std::optional<double> r)
{
    m_rorigin = r;
    markStale();
}

// Negative when r falls towards the rim: limits of 5 and 0 put the origin at 5, and 0 - 5 gives
// -1. Multiplying by it makes distances from the centre positive again.
double PolarAxes::rsign() const
{
    return ylim().second - rorigin() >= 0 ? 1.0 : -1.0;
}

double PolarAxes::thetamin() const
{
    const auto [a, b] = xlim();
    return degrees(std::min(a, b));
}

double PolarAxes::thetamax() const
{
    const auto [a, b] = xlim();
    return degrees(std::max(a, b));
}

void PolarAxes::setThetamin(double d)
{
    setXlim(radians(d), std::nullopt);
}

void PolarAxes::setThetamax(double d)
{
    setXlim(std::nullopt, radians(d));
}

void PolarAxes::setThetalim(double minDegrees, double maxDegrees)
{
    // Written as a negation so that NaN is refused too; exactly 360 passes.
    if (!(std::fabs(maxDegrees - minDegrees) <= 360))
        throw ValueError(QStringLiteral("The angle range must be less than a full circle"));
    setXlim(radians(minDegrees), radians(maxDegrees));
}

PolarAxes::Frame PolarAxes::frame() const
{
    Frame f;
    f.offset = m_offset;
    f.direction = m_direction;
    f.box = windowBox();
    const auto [x0, x1] = xlim();
    const auto [y0, y1] = ylim();
    // Screen angles in degrees. With theta from 0 to 90, clockwise and an offset of 90, the limits
    // land on 90 and 0 and are swapped, so theta1 is the smaller angle but not always the start of
    // theta.
    double ta = degrees(x0 * m_direction + m_offset), tb = degrees(x1 * m_direction + m_offset);
    if (ta > tb)
        std::swap(ta, tb);
    f.theta1 = ta;
    f.theta2 = tb;
    f.full = isFullCircle(radians(ta), radians(tb));
    // the r origin stands for the lower limit, so the rim stays at the upper one
    f.rorigin = rorigin();
    f.rsign = y1 - f.rorigin >= 0 ? 1.0 : -1.0;
    f.scale = 0.5 / std::fabs(y1 - f.rorigin);
    // The wedge in unit coordinates (rim radius 0.5 about (0.5, 0.5)) and its bounding box, taken
    // over the vertices of its Bezier outline (control points too, as the library measures it),
    // then widened to a square.
    const double lower = (y0 - f.rorigin) * (0.5 / (y1 - f.rorigin));
    const double width = std::min(0.5 - lower, 0.5);
    f.inner = 0.5 - width;
    QPainterPath arc;
    if (f.full)
        appendUnitArc(arc, 0, 360, QTransform(), true);
    else
        appendUnitArc(arc, ta, tb, QTransform(), true);
    // NaN marks a side that has no point yet.
    double bx0 = kNaN, by0 = kNaN, bx1 = kNaN, by1 = kNaN;
    auto take = [&](double x, double y) {
        bx0 = std::isnan(bx0) ? x : std::min(bx0, x);
        bx1 = std::isnan(bx1) ? x : std::max(bx1, x);
        by0 = std::isnan(by0) ? y : std::min(by0, y);
        by1 = std::isnan(by1) ? y : std::max(by1, y);
    };
    for (int i = 0; i < arc.elementCount(); ++i) {
        const QPainterPath::Element e = arc.elementAt(i);
        take(0.5 + 0.5 * e.x, 0.5 + 0.5 * e.y);
        // With no hole the inner radius is 0 and this adds the centre, so the box takes in the
        // wedge's tip.
        take(0.5 + f.inner * e.x, 0.5 + f.inner * e.y);
    }
    const double w = bx1 - bx0, h = by1 - by0;
    // Only the shorter side grows, equally at both ends: 1 by 0.5 gets 0.25 below and above. A
    // square window keeps circles round in a square box.
    const double dh = std::max(w - h, 0.0) / 2, dw = std::max(h - w, 0.0) / 2;
    f.wx0 = bx0 - dw;
    f.wy0 = by0 - dh;
    f.ww = w + 2 * dw;
    f.wh = h + 2 * dh;
    return f;
}

QPointF PolarAxes::Frame::toDisplay(double theta, double r) const
{
    const double t = theta * direction + offset;
    double rr = (r - rorigin) * rsign;
    // A radius on the wrong side of the origin would show up mirrored through the centre, so it
    // becomes NaN and takes both coordinates with it. The negated test catches an r that is NaN
    // already.
    if (!(rr >= 0))
        rr = kNaN;
    return wedgeToDisplay(0.5 + rr * std::cos(t) * scale, 0.5 + rr * std::sin(t) * scale);
}

// The radius is in the frame's unit coordinates, where 0.5 is the rim. Dividing by the window's
// size and multiplying by the box's turns it into pixels.
QPainterPath PolarAxes::Frame::arcPath(double radius) const
{
    const QPointF c = wedgeToDisplay(0.5, 0.5);
    const QTransform t(radius / ww * box.width(), 0, 0, radius / wh * box.height(), c.x(), c.y());
    QPainterPath p;
    appendUnitArc(p, full ? 0 : theta1, full ? 360 : theta2, t, true);
    return p;
}

QPainterPath PolarAxes::Frame::wedgePath() const
{
    const QPointF c = wedgeToDisplay(0.5, 0.5);
    const double sx = box.width() / ww, sy = box.height() / wh;
    const QTransform outer(0.5 * sx, 0, 0, 0.5 * sy, c.x(), c.y()), hole(inner * sx, 0, 0, inner * sy, c.x(), c.y());
    QPainterPath p;
    // With the odd-even rule the inner outline cuts a hole although it runs the same way round as
    // the outer one.
    p.setFillRule(Qt::OddEvenFill);
    if (full) {
        // a disc, or a ring of two closed outlines
        appendUnitArc(p, 0, 360, outer, true);
        p.closeSubpath();
        if (inner > 0) {
            appendUnitArc(p, 0, 360, hole, true);
            p.closeSubpath();
        }
        return p;
    }
    appendUnitArc(p, theta1, theta2, outer, true);
    if (inner > 0) {
        // back along the inner arc
        QPainterPath back;
        appendUnitArc(back, theta1, theta2, hole, true);
        // Reversed, the inner arc starts at theta2, where the outer one ended; in its own
        // direction the two joining lines would cut across the wedge.
        p.connectPath(back.toReversed());
    } else {
        p.lineTo(c);
    }
    p.closeSubpath();
    return p;
}

// Builds a new frame for each call, so loops over many points should take one frame and use that.
QPointF PolarAxes::toDisplay(double theta, double r) const
{
    return frame().toDisplay(theta, r);
}

std::vector<double> PolarAxes::rTicksDrawn() const
{
    std::vector<double> locs;
    // When the locator fails, the axes are drawn without r ticks instead of not at all.
    try {
        locs = yaxis().majorTickLocs();
    } catch (const Error &) {
    }
    const auto [a, b] = ylim();
    // The tolerance keeps a tick that rounding has pushed just past a limit.
    const double lo = std::min(a, b), hi = std::max(a, b), tol = 1e-10 * (hi - lo);
    std::vector<double> out;
    for (double v : locs)
        if (v >= lo - tol && v <= hi + tol)
            out.push_back(v);
    return out;
}

std::vector<PolarAxes::Label> PolarAxes::thetaLabels(double dpi) const
{
    std::vector<double> locs;
    try {
        locs = xaxis().majorTickLocs();
    } catch (const Error &) {
    }
    const auto [t0, t1] = xlim();
    const double lo = std::min(t0, t1), hi = std::max(t0, t1), tol = 1e-10 * (hi - lo);
    std::vector<double> drawn;
    for (double v : locs)
        if (v >= lo - tol && v <= hi + tol)
            drawn.push_back(v);
    const QStringList texts = xaxis().majorFormatter()->formatTicks(drawn);
    const TickStyle &st = xaxis().tickStyle(true);
    // outside the rim by the tick's pad and padding and 7 points more (the labels are centred)
    const double pad = (st.pad + tickPadding(st) + 7) * dpi / 72;
    const double rmax = ylim().second;
    std::vector<Label> out;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // The push outward is added in pixels after the projection, so it needs the screen angle
        // and not theta.
        const double angle = drawn[i] * m_direction + m_offset;
        const QPointF rim = toDisplay(drawn[i], rmax);
        out.push_back(
            {drawn[i], texts.value(int(i)), {rim.x() + pad * std::cos(angle), rim.y() + pad * std::sin(angle)}});
    }
    return out;
}

std::vector<PolarAxes::Label> PolarAxes::rLabels(double dpi) const
{
    std::vector<double> all;
    try {
        all = yaxis().majorTickLocs();
    } catch (const Error &) {
    }
    // Texts are made for all ticks, also those outside the limits, and found again below by equal
    // value. That works because rTicksDrawn filters the values without changing them; a tick with
    // no match gets an empty text.
    const QStringList texts = yaxis().majorFormatter()->formatTicks(all);
    const std::vector<double> drawn = rTicksDrawn();
    const Frame f = frame();
    // A wedge writes them along its start edge (the lower theta limit), pushed off the edge by
    // the tick's pad and padding, anchored by the edge's direction.
    QString ha = QStringLiteral("left"), va = QStringLiteral("bottom");
    double along = radians(m_rlabel);
    QPointF shift;
    if (!f.full) {
        along = xlim().first;
        const TickStyle &st = yaxis().tickStyle(true);
        const double pad = (st.pad + tickPadding(st)) * dpi / 72;
        // The start edge is theta1 on screen when theta runs anticlockwise and theta2 otherwise,
        // and the labels go to the side away from the wedge. For 0 to 90 anticlockwise the edge
        // points at 0, the push at -90, and the shift is (0, -pad).
        const double edge = radians(m_direction > 0 ? f.theta1 : f.theta2) + (m_direction > 0 ? -kPi / 2 : kPi / 2);
        shift = {pad * std::cos(edge), pad * std::sin(edge)};
        // Brings the edge's angle into the range rLabelAnchor expects. A clockwise wedge from 0
        // with an offset of 90 gives 90 - 90 = 0, so its labels are right-aligned and centred, to
        // the left of the upright edge.
        const double a = std::fmod(std::fmod(thetamin() * m_direction + degrees(m_offset), 360.0) + 360.0, 360.0) - 90;
        std::tie(ha, va) = rLabelAnchor(a, m_direction > 0);
    }
    std::vector<Label> out;
    for (double r : drawn) {
        const auto it = std::find(all.begin(), all.end(), r);
        const QString text = it == all.end() ? QString() : texts.value(int(it - all.begin()));
        out.push_back({r, text, f.toDisplay(along, r) + shift, ha, va});
    }
    return out;
}

void PolarAxes::placeTitles(double dpi)
{
    // The first layout gives the titles the positions that are measured below. Both callers apply
    // the aspect beforehand, since the labels depend on the window box.
    layoutTitles(dpi, Bbox::null());
    // The library lifts the titles above the theta labels once a title's lowest ink would reach
    // below their top: the baselines then stand their pad above that top.
    if (!axisOn() || !xaxis().tickStyle(true).label1On)
        return;
    // With no label text this stays at minus infinity, so the titles are not lifted.
    double top = -std::numeric_limits<double>::infinity();
    const TickStyle &st = xaxis().tickStyle(true);
    FontProperties fp;
    fp.setSize(st.labelsize);
    for (const Label &l : thetaLabels(dpi))
        if (!l.text.isEmpty())
            top =
                std::max(top, textExtent(l.anchor.x(), l.anchor.y(), l.text, fp, dpi, st.labelrotation, l.ha, l.va).y1);
    double lowest = std::numeric_limits<double>::infinity();
    for (const char *loc : {"left", "center", "right"}) {
        Text &t = title(QString::fromLatin1(loc));
        const QPointF at = t.position();
        // An empty title has no ink to measure and counts with its baseline.
        lowest = std::min(lowest, t.text().isEmpty() ? at.y()
                                                     : textExtent(at.x(), at.y(), t.text(), std::as_const(t).font(),
                                                                  dpi, 0, t.ha(), QStringLiteral("baseline"))
                                                           .y0);
    }
    if (lowest < top)
        layoutTitles(dpi, Bbox{windowBox().x0, windowBox().y0, windowBox().x1, top});
}

void PolarAxes::draw(Renderer &r)
{
    if (!m_visible)
        return;
    applyAspect();
    const Bbox box = windowBox();
    (void)xlim();
    (void)ylim();
    const double dpi = r.dpi();
    const Frame f = frame();
    const QPainterPath wedge = f.wedgePath();
    if (axisOn() && frameOn() && patchVisible()) {
        GraphicsContext none;
        // No outline here: the frame is drawn later, above the grid.
        none.linewidth = 0;
        r.drawPath(wedge, none, plot::toRgba(facecolor()).toQColor());
    }
    placeTitles(dpi);

    std::vector<DrawItem> decor;
    // children in data coordinates keep them for the limits and are drawn through the projection
    const TransformPtr data = transData();
    auto drawChild = [&r, data, this](const ArtistPtr &a) {
        // Compares the object, not its values: only a child that holds the axes' own data
        // transform is projected. Others, placed in some other coordinates, are drawn as they are.
        const bool projected = a->transform().get() == data.get();
        if (projected)
            a->setTransform(m_polar);
        a->draw(r);
        if (projected)
            a->setTransform(data);
    };
    if (axisOn()) {
        // The item captures locals by reference, so it has to run before draw returns.
        decor.push_back({1.5, [&, this] {
                             const auto [r0, r1] = ylim();
                             const auto [t0, t1] = xlim();
                             const TickStyle &tx = xaxis().tickStyle(true), &ty = yaxis().tickStyle(true);
                             auto gridGc = [](const TickStyle &st) {
                                 GraphicsContext gc;
                                 Rgba col = plot::toRgba(st.gridColor);
                                 // The grid's alpha multiplies the one its colour already has.
                                 col.a *= st.gridAlpha;
                                 gc.color = col.toQColor();
                                 gc.linewidth = st.gridLinewidth;
                                 gc.dashes = dashPattern(st.gridLinestyle, gc.linewidth);
                                 return gc;
                             };
                             const std::vector<Label> thetas = thetaLabels(dpi), radii = rLabels(dpi);
                             if (tx.gridOn) {
                                 const GraphicsContext gc = gridGc(tx);
                                 for (const Label &l : thetas) {
                                     // A line of constant theta is straight on screen, so two
                                     // points are enough.
                                     const QPointF a = f.toDisplay(l.loc, r0), b = f.toDisplay(l.loc, r1);
                                     double xs[2] = {a.x(), b.x()}, ys[2] = {a.y(), b.y()};
                                     r.drawPolyline(xs, ys, 2, gc);
                                 }
                             }
                             if (ty.gridOn) {
                                 // arcs over the theta span, one point per degree of it
                                 const GraphicsContext gc = gridGc(ty);
                                 // A full circle gets 361 points and a span of half a degree gets
                                 // 2. The minimum of 2 also keeps the division by n - 1 from being
                                 // one by zero.
                                 const int n = std::max(2, int(std::ceil(std::fabs(degrees(t1 - t0)))) + 1);
                                 std::vector<double> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
                                 for (const Label &l : radii) {
                                     for (int k = 0; k < n; ++k) {
                                         const QPointF p = f.toDisplay(t0 + (t1 - t0) * k / (n - 1), l.loc);
                                         xs[std::size_t(k)] = p.x();
                                         ys[std::size_t(k)] = p.y();
                                     }
                                     r.drawPolyline(xs.data(), ys.data(), xs.size(), gc);
                                 }
                             }
                             auto label = [&](const TickStyle &st, const Label &l) {
                                 if (!st.label1On || l.text.isEmpty())
                                     return;
                                 FontProperties fp;
                                 fp.setSize(st.labelsize);
                                 const QVariant lc = st.labelcolor.toString() == "inherit" ? st.color : st.labelcolor;
                                 r.drawText(l.anchor.x(), l.anchor.y(), l.text, fp, plot::toRgba(lc).toQColor(),
                                            st.labelrotation, l.ha, l.va);
                             };
                             for (const Label &l : thetas)
                                 label(tx, l);
                             for (const Label &l : radii)
                                 label(ty, l);
                         }});
        if (frameOn())
            decor.push_back({2.5, [&, this] {
                                 // the frame is not clipped by the wedge it outlines
                                 const std::optional<QPainterPath> clip = r.clipPath();
                                 r.setClipPath(std::nullopt);
                                 GraphicsContext gc;
                                 gc.color = plot::toRgba(rc().value("axes.edgecolor")).toQColor();
                                 gc.linewidth = rc().number("axes.linewidth");
                                 r.drawPath(f.arcPath(0.5), gc);
                                 if (f.inner > 0)
                                     r.drawPath(f.arcPath(f.inner), gc);
                                 // Only a wedge has straight edges; on a full circle both limits
                                 // would draw the same needless line from the centre to the rim.
                                 if (!f.full) {
                                     const auto [t0, t1] = xlim();
                                     const auto [r0, r1] = ylim();
                                     for (double t : {t0, t1}) {
                                         const QPointF a = f.toDisplay(t, r0), b = f.toDisplay(t, r1);
                                         double xs[2] = {a.x(), b.x()}, ys[2] = {a.y(), b.y()};
                                         r.drawPolyline(xs, ys, 2, gc);
                                     }
                                 }
                                 r.setClipPath(clip);
                             }});
    }
    // what is drawn inside keeps to the wedge, as the library clips to the axes patch
    const std::optional<QPainterPath> outerClip = r.clipPath();
    // The frame item lifts this clip for itself and sets it again, as items after it still rely on
    // it.
    r.setClipPath(wedge);
    drawInZOrder(r, std::move(decor), drawChild);
    r.setClipPath(outerClip);
    m_extent = box;
    // Cleared only after everything is drawn; hidden axes return early and stay stale.
    m_stale = false;
}

Bbox PolarAxes::tightBbox(double dpi, bool)
{
    applyAspect();
    const Bbox box = windowBox();
    Bbox b = box;
    if (axisOn()) {
        auto extent = [&](const TickStyle &st, const Label &l) {
            // The same test and font as in draw's label step; the two must change together, or the
            // box no longer fits what is drawn.
            if (!st.label1On || l.text.isEmpty())
                return;
            FontProperties fp;
            fp.setSize(st.labelsize);
            b = b.unite(textExtent(l.anchor.x(), l.anchor.y(), l.text, fp, dpi, st.labelrotation, l.ha, l.va));
        };
        for (const Label &l : thetaLabels(dpi))
            extent(xaxis().tickStyle(true), l);
        for (const Label &l : rLabels(dpi))
            extent(yaxis().tickStyle(true), l);
    }
    // Titles are moved only by this call, so they are placed here too and the measure does not
    // depend on an earlier draw.
    placeTitles(dpi);
    return uniteTitles(b, dpi);
}

}  // namespace tvn::plot
