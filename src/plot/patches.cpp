/*
 * Builds outlines in data coordinates, maps them to display space and hands them to a renderer.
 * Patch::draw drives single shapes: it asks the virtual path() for the outline, maps it through
 * transform(), stores the result in m_displayPath for later hit tests, and gives the renderer a
 * copy that may be snapped to pixels. Curved shapes share one routine that appends arcs of a unit
 * circle through a matrix. PolyCollection follows the same route for many polygons, with colour
 * and width lists used in rotation and a shortcut that skips the path. Hit tests answer from what
 * the last draw left behind, so draw must run before contains can find anything. Setters call
 * markStale after a change, and the static tables at the end expose getters and setters by
 * property name.
 */
#include "plot/patches.h"

#include <cmath>
#include <numbers>

#include "plot/axes.h"
#include "plot/pathsnap.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

// An affine transform is one matrix, so Qt maps the whole path at once and curves stay curves.
// Otherwise the points are mapped one at a time and joined by straight lines: an edge the
// transform would bend stays straight between its mapped ends.
QPainterPath mapPath(const QPainterPath &p, const TransformPtr &t)
{
    if (t->isAffine())
        return t->matrix().map(p);
    QPainterPath out;
    // Qt stores the closing edge of a closed subpath as an ordinary line element when the last
    // point differs from the first, so walking the elements keeps that edge too.
    for (int i = 0; i < p.elementCount(); ++i) {
        const auto e = p.elementAt(i);
        const QPointF q = t->map({e.x, e.y});
        if (e.isMoveTo())
            out.moveTo(q);
        else
            out.lineTo(q);
    }
    return out;
}

// Joins the points in order; no points give an empty path, which callers can draw or add without a
// check. With closed set, the caller leaves out the repeated first point, since closeSubpath adds
// the last edge.
QPainterPath polyPath(const std::vector<QPointF> &pts, bool closed)
{
    QPainterPath p;
    if (pts.empty())
        return p;
    p.moveTo(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i)
        p.lineTo(pts[i]);
    if (closed)
        p.closeSubpath();
    return p;
}

}  // namespace

// On raster output a path of at most 1024 vertices made of horizontal and vertical segments only
// (bars, step outlines) is snapped to the pixel grid, as the reference renderer does, so that its
// edges stay crisp: to pixel centres for odd stroke widths, to pixel corners otherwise.
QPainterPath snapToPixels(const QPainterPath &p, const Renderer &r, double linewidthPt)
{
    const int n = p.elementCount();
    // Vector output has no pixel grid to snap to, and an empty path has nothing to move; both come
    // back unchanged.
    if (r.isVector() || n > 1024 || n == 0)
        return p;
    for (int i = 0; i < n; ++i) {
        const auto e = p.elementAt(i);
        if (e.isCurveTo() || e.type == QPainterPath::CurveToDataElement)
            return p;
        // A move starts a new subpath and draws nothing, so only lines are tested against the
        // point before them. One segment that changes by at least 1e-4 in both x and y is slanted
        // and leaves the whole path unsnapped, since moving only some vertices would distort the
        // shape.
        if (e.isLineTo() && i > 0) {
            const auto q = p.elementAt(i - 1);
            if (std::fabs(e.x - q.x) >= 1e-4 && std::fabs(e.y - q.y) >= 1e-4)
                return p;
        }
    }
    // The width is rounded to whole pixels first: 1 pixel is odd and gives 0.5, so the stroke
    // covers one pixel row fully; 2 pixels give 0, so it spreads evenly about a pixel border. A
    // width of 0 also gives 0.
    const double sv = std::lround(r.pointsToPixels(linewidthPt)) % 2 ? 0.5 : 0.0;
    const double h = r.height();
    QPainterPath out = p;
    // Worked example with h = 100 and sv = 0.5: x = 10.3 becomes floor(10.8) + 0.5 = 10.5. For y =
    // 20.3 the row is 79.7, which becomes floor(80.2) + 0.5 = 80.5, and turning back gives 19.5.
    for (int i = 0; i < n; ++i) {
        const auto e = p.elementAt(i);
        // in device rows, which run down from the top
        out.setElementPositionAt(i, std::floor(e.x + 0.5) + sv, h - (std::floor(h - e.y + 0.5) + sv));
    }
    return out;
}

// Starts from the rc settings. The configured edge colour is used only when patch.force_edgecolor
// is on; otherwise the edge is "none" and draw gives it no width.
Patch::Patch()
    : m_fc(rc().value("patch.facecolor")),
      m_ec(rc().flag("patch.force_edgecolor") ? rc().value("patch.edgecolor") : QVariant(QStringLiteral("none"))),
      m_linewidth(rc().number("patch.linewidth"))
{
}

// The patch alpha replaces the colour's own alpha rather than multiplying it: a colour with alpha
// 0.5 and a patch alpha of 0.8 give 0.8. An unfilled patch stays fully transparent whatever alpha
// is set.
Rgba Patch::facecolor() const
{
    Rgba c = m_fill ? toRgba(m_fc) : Rgba{0, 0, 0, 0};
    if (m_alpha && m_fill)
        c.a = *m_alpha;
    return c;
}

Rgba Patch::edgecolor() const
{
    Rgba c = toRgba(m_ec);
    // An edge that is already invisible keeps alpha 0; otherwise setting an alpha on the patch
    // would make a "none" edge appear.
    if (m_alpha && c.a > 0)
        c.a = *m_alpha;
    return c;
}

void Patch::setFacecolor(const QVariant &c)
{
    // A null colour means the rc default here, while in setEdgecolor it means no edge. setColor
    // with null therefore gives a default face without an outline.
    const QVariant v = c.isNull() ? rc().value("patch.facecolor") : c;
    // The result is dropped on purpose: the call is a check. If it throws, the assignment below is
    // not reached and the old colour stays.
    toRgba(v);
    m_fc = v;
    markStale();
}

void Patch::setEdgecolor(const QVariant &c)
{
    const QVariant v = c.isNull() ? QVariant(QStringLiteral("none")) : c;
    // Converted before it is stored, as in setFacecolor, so that a throw leaves the old edge
    // colour in place.
    toRgba(v);
    m_ec = v;
    markStale();
}

void Patch::setColor(const QVariant &c)
{
    setFacecolor(c);
    setEdgecolor(c);
    markStale();
}

// Maps the outline, fills the graphics context and draws, then records the display path and its
// bounds. Both are taken before snapping, so hit tests and extent follow the exact geometry and
// not the pixel-aligned copy.
void Patch::draw(Renderer &r)
{
    // Cleared before the visibility test, so a hidden patch no longer answers hits from an earlier
    // draw.
    m_displayPath = QPainterPath();
    if (!m_visible)
        return;
    m_displayPath = mapPath(path(), transform());
    GraphicsContext gc;
    if (m_clipOn && m_axes)
        gc.clip = m_axes->windowBox();
    gc.color = edgecolor().toQColor();
    // A transparent edge gets width 0. The same width goes to snapToPixels below, so a borderless
    // shape is aligned to pixel corners.
    gc.linewidth = gc.color.alpha() > 0 ? m_linewidth : 0;
    gc.dashes = dashPattern(m_linestyle, m_linewidth);
    gc.join = Qt::MiterJoin;
    gc.hatch = m_hatch;
    // A hatch must not vanish with a transparent edge, so black takes its place. This comes after
    // the width was settled: the width stays 0 and the black does not bring an outline with it.
    if (!m_hatch.isEmpty() && gc.color.alpha() == 0)
        gc.color = Qt::black;
    const QColor fc = facecolor().toQColor();
    r.drawPath(snapToPixels(m_displayPath, r, gc.linewidth), gc, fc);
    const QRectF b = m_displayPath.boundingRect();
    // Qt's top is the smaller y, so the four numbers are x0, y0, x1, y1 in rising order even
    // though display y runs upwards.
    m_extent = {b.left(), b.top(), b.right(), b.bottom()};
}

// Tests a display-space point against the path of the last draw. The fill flag is not looked at,
// so the inside of an unfilled patch counts as a hit as well.
bool Patch::contains(double x, double y, double radius) const
{
    if (m_displayPath.isEmpty())
        return false;
    if (m_displayPath.contains(QPointF(x, y)))
        return true;
    // The tolerance is a square, not a disc: the point (10, 10) with radius 5 probes x and y from
    // 5 to 15. With radius 0 only the exact test above counts.
    QRectF probe(x - radius, y - radius, 2 * radius, 2 * radius);
    return radius > 0 && m_displayPath.intersects(probe);
}

// Goes round from m_xy along the width, then the height. A negative width or height is allowed and
// puts the opposite corner on the other side of m_xy.
QPainterPath Rectangle::path() const
{
    return polyPath({m_xy, {m_xy.x() + m_w, m_xy.y()}, {m_xy.x() + m_w, m_xy.y() + m_h}, {m_xy.x(), m_xy.y() + m_h}},
                    true);
}

// m_closed must be set before setXy runs, because setXy reads it to decide whether a repeated end
// point is dropped.
Polygon::Polygon(std::vector<QPointF> xy, bool closed) : m_closed(closed)
{
    setXy(std::move(xy));
}

void Polygon::setXy(std::vector<QPointF> xy)
{
    // A closed polygon is stored without its repeated end point: A, B, C, A is kept as A, B, C.
    // The size test keeps a single point from being taken as its own repeat and removed.
    if (m_closed && xy.size() > 1 && xy.front() == xy.back())
        xy.pop_back();
    m_xy = std::move(xy);
    markStale();
}

// Puts back the closing point that setXy removed, so a closed polygon stored as A, B, C reads as
// A, B, C, A, and passing that result to setXy stores the same points again.
std::vector<QPointF> Polygon::xy() const
{
    std::vector<QPointF> out = m_xy;
    if (m_closed && !out.empty())
        out.push_back(out.front());
    return out;
}

QPainterPath Polygon::path() const
{
    return polyPath(m_xy, m_closed);
}

// Appends the arc from theta1 to theta2 (degrees, anticlockwise in unit-circle coordinates) as
// cubic curves mapped through t. With moveTo false the arc is joined by a line to the path's
// current point.
void appendUnitArc(QPainterPath &p, double theta1, double theta2, const QTransform &t, bool moveTo)
{
    double eta1 = theta1;
    // Brings the end to within one turn after the start: 350 to 10 becomes 350 to 370, a sweep of
    // 20. For 0 to 360 this yields 0, and the correction below restores 360. Equal angles keep a
    // sweep of zero.
    double eta2 = theta2 - 360 * std::floor((theta2 - theta1) / 360);
    // a whole turn must not collapse to nothing by rounding
    if (theta2 != theta1 && eta2 <= eta1)
        eta2 += 360;
    eta1 *= std::numbers::pi / 180;
    eta2 *= std::numbers::pi / 180;
    // The number of curves is a power of two that grows with the sweep: 90 degrees gives 2, 100
    // gives 4, a full turn 16. A zero sweep still gives 1, so the division below is defined.
    const int n = std::max(1, int(std::pow(2.0, std::ceil((eta2 - eta1) / (std::numbers::pi / 2)))));
    const double deta = (eta2 - eta1) / n;
    const double tt = std::tan(0.5 * deta);
    // The distance of the control points from the curve's ends, measured along the tangents (-sin,
    // cos). All pieces span the same angle, so one value serves them all.
    const double alpha = std::sin(deta) * (std::sqrt(4.0 + 3.0 * tt * tt) - 1) / 3.0;
    const QPointF start(std::cos(eta1), std::sin(eta1));
    if (moveTo)
        p.moveTo(t.map(start));
    else
        p.lineTo(t.map(start));
    for (int i = 0; i < n; ++i) {
        const double a = eta1 + i * deta, b = eta1 + (i + 1) * deta;
        const double xa = std::cos(a), ya = std::sin(a), xb = std::cos(b), yb = std::sin(b);
        // The first control point lies ahead of the start along its tangent, the second behind the
        // end along its own, so neighbouring pieces meet without a corner.
        p.cubicTo(t.map(QPointF(xa - alpha * ya, ya + alpha * xa)), t.map(QPointF(xb + alpha * yb, yb - alpha * xb)),
                  t.map(QPointF(xb, yb)));
    }
}

// Takes the unit circle to the ellipse; width and height are full axes, hence the halves. With
// width 4, height 2 and angle 90, the point (1, 0) goes to (0, 2) from the centre.
QTransform Ellipse::unitTransform() const
{
    const double a = m_angle * std::numbers::pi / 180;
    const double c = std::cos(a), s = std::sin(a);
    const double sx = m_w / 2, sy = m_h / 2;
    // scale, then rotate, then move to the centre
    return QTransform(c * sx, s * sx, -s * sy, c * sy, m_center.x(), m_center.y());
}

QPainterPath Ellipse::path() const
{
    QPainterPath p;
    appendUnitArc(p, 0, 360, unitTransform(), true);
    // The arc ends where it began up to rounding; closing the subpath joins the ends as a corner
    // of the outline instead of leaving two loose stroke ends.
    p.closeSubpath();
    return p;
}

Arc::Arc(QPointF center, double width, double height, double angle, double theta1, double theta2)
    : Ellipse(center, width, height, angle), m_theta1(theta1), m_theta2(theta2)
{
    // An arc is a line, not an area. This overrides the fill setting, so facecolor() answers
    // transparent.
    m_fill = false;
}

QPainterPath Arc::path() const
{
    // On a stretched circle the angles are those of the ellipse, not of the unit circle.
    double t1 = m_theta1, t2 = m_theta2;
    // Angles that differ but agree modulo 360, such as 0 and 360, mean a whole turn. They must
    // bypass the stretching below, which would bring both to 0 and leave an arc of no length.
    const bool full = t1 != t2 && std::fmod(t1, 360.0) == std::fmod(t2, 360.0);
    if (m_w != m_h && !full && m_h != 0) {
        // Finds the unit-circle angle that lands on the wanted direction after scaling. With width
        // 2, height 1 and theta 45, atan2(2 sin 45, cos 45) is about 63.4 degrees; the ellipse
        // point there is (0.447, 0.447), which does lie at 45 degrees.
        auto stretch = [scale = m_w / m_h](double theta) {
            const double r = theta * std::numbers::pi / 180;
            const double st = std::atan2(scale * std::sin(r), std::cos(r)) * 180 / std::numbers::pi;
            // atan2 answers from -180 to 180; this shifts it into 0 up to 360. If the end now lies
            // before the start, appendUnitArc adds the missing turn.
            return std::fmod(st + 360, 360.0);
        };
        t1 = stretch(t1);
        t2 = stretch(t2);
    }
    QPainterPath p;
    // The path is left open, so the stroke does not join the arc's ends with a chord.
    appendUnitArc(p, t1, t2, unitTransform(), true);
    return p;
}

// Makes one of four outlines: a pie slice through the centre, a slice of a ring, a full disc or a
// full ring. The width, when set, is measured inwards from the outer radius.
QPainterPath Wedge::path() const
{
    double t1 = m_theta1, t2 = m_theta2;
    // The tolerance lets angles that came out of a calculation count as a full turn. They are then
    // set to exactly 0 and 360, so the rounding left in them cannot shorten the sweep.
    const bool ring = std::fabs((t2 - t1) - 360) <= 1e-12;
    if (ring) {
        t1 = 0;
        t2 = 360;
    }
    const QTransform outer(m_r, 0, 0, m_r, m_center.x(), m_center.y());
    QPainterPath p;
    appendUnitArc(p, t1, t2, outer, true);
    if (m_width) {
        // With radius 10 and width 3 the inner arc has radius 7.
        const double ri = m_r - *m_width;
        const QTransform inner(ri, 0, 0, ri, m_center.x(), m_center.y());
        // the inner arc runs backwards; a whole ring is two separate loops
        QPainterPath in;
        appendUnitArc(in, t1, t2, inner, true);
        QPainterPath rev = in.toReversed();
        if (ring) {
            // The two circles are closed separately, so no line joins them. They run in opposite
            // directions, which leaves the middle empty under either fill rule.
            p.closeSubpath();
            p.addPath(rev);
        } else {
            // The reversed inner arc starts at t2, where the outer one ended, so this adds the
            // straight side at t2. The closing call below adds the one at t1.
            p.connectPath(rev);
        }
    } else if (!ring) {
        // A full disc skips this line, otherwise a radius would be drawn from the rim to the
        // centre.
        p.lineTo(m_center);
    }
    p.closeSubpath();
    return p;
}

StepPatch::StepPatch(std::vector<double> values, std::vector<double> edges, std::optional<std::vector<double>> baseline,
                     QString orientation)
    : m_values(std::move(values)), m_edges(std::move(edges)), m_baseline(std::move(baseline)),
      m_orientation(std::move(orientation))
{
    if (m_orientation != "vertical" && m_orientation != "horizontal")
        throw ValueError(
            QStringLiteral("'%1' is not a valid value for orientation; supported values are 'horizontal', 'vertical'")
                .arg(m_orientation));
    // Runs after all members are set, as it compares their sizes with each other.
    check();
}

// Throws ValueError when the three arrays do not fit together. NaN is refused in the edges only;
// in the values it is allowed and marks a gap, which vertices() relies on.
void StepPatch::check() const
{
    for (double e : m_edges)
        if (std::isnan(e))
            throw ValueError(QStringLiteral("Nan values in \"edges\" are disallowed"));
    // Each step needs an edge on both sides: 3 values take 4 edges.
    if (m_edges.size() != m_values.size() + 1)
        throw ValueError(QStringLiteral("Size mismatch between \"values\" and \"edges\". Expected `len(values) + 1 == "
                                        "len(edges)`, but `len(values) = %1` and `len(edges) = %2`.")
                             .arg(m_values.size())
                             .arg(m_edges.size()));
    // No baseline, one number for all steps, or one number per step are the only forms vertices()
    // handles.
    if (m_baseline && m_baseline->size() != 1 && m_baseline->size() != m_values.size())
        throw ValueError(QStringLiteral("baseline must be a number or have one value per step"));
}

// Replaces only the arguments given. The baseline has two optional levels: an empty outer one
// keeps the present baseline, while an outer one holding an empty inner one removes it.
void StepPatch::setData(std::optional<std::vector<double>> values, std::optional<std::vector<double>> edges,
                        std::optional<std::optional<std::vector<double>>> baseline)
{
    // Changes are made and checked on a copy, so when check() throws, this patch keeps its old,
    // matching data. New values and edges of another length must come in the same call.
    StepPatch next = *this;
    if (values)
        next.m_values = std::move(*values);
    if (edges)
        next.m_edges = std::move(*edges);
    if (baseline)
        next.m_baseline = std::move(*baseline);
    next.check();
    m_values = std::move(next.m_values);
    m_edges = std::move(next.m_edges);
    m_baseline = std::move(next.m_baseline);
    markStale();
}

// Returns one list of points per run of values without NaN. Values 1, NaN, 2, 3 give two runs:
// step 0, and steps 2 and 3.
std::vector<std::vector<QPointF>> StepPatch::vertices() const
{
    std::vector<std::vector<QPointF>> out;
    const std::size_t n = m_values.size();
    std::size_t i = 0;
    while (i < n) {
        while (i < n && std::isnan(m_values[i]))
            ++i;
        std::size_t j = i;
        while (j < n && !std::isnan(m_values[j]))
            ++j;
        // Nothing was found after the skipped NaNs, so the values are used up.
        if (j == i)
            break;
        std::vector<double> x, y;
        // Takes each edge twice, the last one included, for the vertical sides. Edges 0, 1, 2 give
        // x = 0, 0, 1, 1, 2, 2. The values doubled below are two short of that, and each baseline
        // case fills the gap.
        for (std::size_t k = i; k <= j; ++k) {
            x.push_back(m_edges[k]);
            x.push_back(m_edges[k]);
        }
        for (std::size_t k = i; k < j; ++k) {
            y.push_back(m_values[k]);
            y.push_back(m_values[k]);
        }
        // Without a baseline the first and last heights are repeated: values 3, 5 give y = 3, 3,
        // 3, 5, 5, 5. The extra points coincide with their neighbours, so no side is drawn down at
        // the ends.
        if (!m_baseline) {
            y.insert(y.begin(), y.front());
            y.push_back(y.back());
        } else if (m_baseline->size() == 1) {
            // With baseline 0 the same values give y = 0, 3, 3, 5, 5, 0, so the outline starts and
            // ends on the baseline.
            y.insert(y.begin(), m_baseline->front());
            y.push_back(m_baseline->front());
        } else {
            // down the far edge, back along the baseline steps, up the near edge
            std::vector<double> base;
            // Walks the steps from last to first. The test compares before it decrements, so the
            // unsigned counter ends correctly when i is 0.
            for (std::size_t k = j; k-- > i;) {
                base.push_back((*m_baseline)[k]);
                base.push_back((*m_baseline)[k]);
            }
            std::vector<double> xr(x.rbegin(), x.rend());
            x.insert(x.end(), xr.begin(), xr.end());
            std::vector<double> yy;
            // Keeps y as long as the doubled x. With values 3, 5 and baselines 1, 2, base is 2, 2,
            // 1, 1 and yy becomes 1, 3, 3, 5, 5, 2, 2, 2, 2, 1, 1, 1: twelve heights for x = 0, 0,
            // 1, 1, 2, 2, 2, 2, 1, 1, 0, 0.
            yy.push_back(base.back());
            yy.insert(yy.end(), y.begin(), y.end());
            yy.push_back(base.front());
            yy.push_back(base.front());
            yy.insert(yy.end(), base.begin(), base.end());
            yy.push_back(base.back());
            y = std::move(yy);
        }
        std::vector<QPointF> pts;
        // A horizontal patch swaps the coordinates, so the edges run along y and the values along
        // x.
        for (std::size_t k = 0; k < x.size() && k < y.size(); ++k)
            pts.push_back(m_orientation == "vertical" ? QPointF(x[k], y[k]) : QPointF(y[k], x[k]));
        out.push_back(std::move(pts));
        // j is a NaN or the end, so the next pass starts by skipping the gap.
        i = j;
    }
    return out;
}

// The runs are added as separate open subpaths: nothing is drawn across a gap, and no stroke runs
// back from a run's end to its start unless the points themselves do so.
QPainterPath StepPatch::path() const
{
    QPainterPath p;
    for (const auto &run : vertices())
        p.addPath(polyPath(run, false));
    return p;
}

// The colour and width lists start with one entry each, which the rotation in draw applies to all
// polygons.
PolyCollection::PolyCollection(std::vector<std::vector<QPointF>> polys) : m_polys(std::move(polys))
{
    m_fc = {rc().value("patch.facecolor")};
    m_ec = {QStringLiteral("none")};
    m_linewidths = {rc().number("patch.linewidth")};
}

std::vector<Rgba> PolyCollection::facecolors() const
{
    std::vector<Rgba> out;
    for (const QVariant &c : m_fc) {
        Rgba v = toRgba(c);
        if (m_alpha)
            v.a = *m_alpha;
        out.push_back(v);
    }
    return out;
}

// Leaves out invisible edges, so the result can be shorter than the list that was set and its
// positions need not match the polygons.
std::vector<Rgba> PolyCollection::edgecolors() const
{
    std::vector<Rgba> out;
    for (const QVariant &c : m_ec) {
        Rgba v = toRgba(c);
        if (m_alpha && v.a > 0)
            v.a = *m_alpha;
        if (v.a > 0)
            out.push_back(v);
    }
    return out;
}

void PolyCollection::setFacecolor(const QVariant &c)
{
    QVariantList l;
    // Tells a list of colours from one colour given as numbers by looking at the first item: [1,
    // 0, 0] is one colour, ["red", "blue"] is two.
    if (c.typeId() == QMetaType::QVariantList && !c.toList().isEmpty() &&
        c.toList().front().typeId() != QMetaType::Double && c.toList().front().typeId() != QMetaType::Int)
        l = c.toList();
    else
        l = {c};
    // Converts all entries before storing, so if one throws, the old list stays whole.
    for (const QVariant &v : l)
        toRgba(v);
    m_fc = l;
    markStale();
}

void PolyCollection::setEdgecolor(const QVariant &c)
{
    QVariantList l;
    // Uses the same rule as setFacecolor: a list that starts with a number is one colour.
    if (c.typeId() == QMetaType::QVariantList && !c.toList().isEmpty() &&
        c.toList().front().typeId() != QMetaType::Double && c.toList().front().typeId() != QMetaType::Int)
        l = c.toList();
    else
        l = {c};
    for (const QVariant &v : l)
        toRgba(v);
    m_ec = l;
    markStale();
}

// Draws the polygons in order and sorts them into two records for contains: m_display holds mapped
// paths, m_unpathed the indices of those filled without a path.
void PolyCollection::draw(Renderer &r)
{
    m_display.clear();
    m_unpathed.clear();
    if (!m_visible)
        return;
    const auto fcs = facecolors();
    // Built from m_ec and not from edgecolors(), because dropping invisible entries would shift
    // the rotation. With edges red and "none", every second polygon must stay without an edge.
    std::vector<Rgba> ecs;
    for (const QVariant &c : m_ec)
        ecs.push_back(toRgba(c));
    Bbox ext = Bbox::null();
    // Kept outside the loop so that their storage is reused from one polygon to the next.
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < m_polys.size(); ++i) {
        GraphicsContext gc;
        if (m_clipOn && m_axes)
            gc.clip = m_axes->windowBox();
        // Lists shorter than the polygons start over: with 2 colours, polygon 2 takes colour 0
        // again. The empty test also guards the modulo against zero.
        Rgba ec = ecs.empty() ? Rgba{0, 0, 0, 0} : ecs[i % ecs.size()];
        if (m_alpha && ec.a > 0)
            ec.a = *m_alpha;
        gc.color = ec.toQColor();
        gc.linewidth = ec.a > 0 && !m_linewidths.empty() ? m_linewidths[i % m_linewidths.size()] : 0;
        gc.dashes = dashPattern(m_linestyle, gc.linewidth);
        const QColor fc = fcs.empty() ? QColor() : fcs[i % fcs.size()].toQColor();
        const std::vector<QPointF> &poly = m_polys[i];
        // A large fill without an edge goes to the image without a path: building one costs more
        // than filling it.
        if (gc.linewidth == 0 && r.fillsPolygon(poly.size(), gc, fc)) {
            xs.resize(poly.size());
            ys.resize(poly.size());
            for (std::size_t k = 0; k < poly.size(); ++k) {
                xs[k] = poly[k].x();
                ys[k] = poly[k].y();
            }
            transform()->mapMany(xs.data(), ys.data(), poly.size());
            r.fillPolygon(xs.data(), ys.data(), poly.size(), gc, fc);
            // The limits start inverted, so x0 <= x1 holds only if some vertex was finite. A
            // polygon with none adds nothing to the extent.
            double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            for (std::size_t k = 0; k < poly.size(); ++k) {
                if (!std::isfinite(xs[k]) || !std::isfinite(ys[k]))
                    continue;
                x0 = std::min(x0, xs[k]);
                x1 = std::max(x1, xs[k]);
                y0 = std::min(y0, ys[k]);
                y1 = std::max(y1, ys[k]);
            }
            if (x0 <= x1)
                ext = ext.unite({x0, y0, x1, y1});
            m_unpathed.push_back(i);
            continue;
        }
        QPainterPath p = mapPath(polyPath(poly, true), transform());
        QPainterPath drawn = snapToPixels(p, r, gc.linewidth);
        // The reference draws a lone polygon of one face and one edge colour as a marker at the
        // origin, which sets an outline that does not snap half a pixel right and down on raster
        // output (a violin, a filled density).
        const QRectF b = p.boundingRect();
        const bool asMarker = m_polys.size() == 1 && fcs.size() == 1 && fcs[0].a > 0 && ecs.size() == 1 &&
                              ecs[0].a > 0 && m_linewidths.size() == 1 && gc.dashes.empty() && b.width() < r.width() &&
                              b.height() < r.height();
        // Snapped outlines already sit on the grid and are not shifted again. Display y runs
        // upwards, so -0.5 moves down. Only the drawn copy moves; extent and hit test keep p.
        if (asMarker && !r.isVector() && !snapsToPixels(p))
            drawn.translate(0.5, -0.5);
        r.drawPath(drawn, gc, fc);
        ext = ext.unite({b.left(), b.top(), b.right(), b.bottom()});
        m_display.push_back(std::move(p));
    }
    m_extent = ext;
}

// Tests the polygon interiors only; the tolerance argument is not used. The first match ends the
// search.
bool PolyCollection::contains(double x, double y, double) const
{
    for (const QPainterPath &p : m_display)
        if (p.contains(QPointF(x, y)))
            return true;
    // Large fills keep no display copy: their vertices are mapped here, and the point is inside
    // by the even-odd rule, as a path's contains() answers.
    const TransformPtr t = transform();
    for (std::size_t i : m_unpathed) {
        // The indices date from the last draw, so one beyond the present list is skipped.
        if (i >= m_polys.size())
            continue;
        bool inside = false;
        QPointF prev;
        bool havePrev = false;
        QPointF first;
        // Flips the state for each edge that crosses the point's height to its right. In the
        // square from (0, 0) to (4, 4), the point (2, 1) has only the edge at x = 4 on its right:
        // one flip, inside. Level edges fail the first test, so the division never meets zero, and
        // a vertex exactly at height y is not counted twice.
        auto cross = [&](QPointF a, QPointF b) {
            if ((a.y() > y) != (b.y() > y) && x < a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y()))
                inside = !inside;
        };
        for (const QPointF &d : m_polys[i]) {
            const QPointF q = t->map(d);
            // A vertex that cannot be mapped is left out, and the edge then runs between its
            // neighbours.
            if (!std::isfinite(q.x()) || !std::isfinite(q.y()))
                continue;
            if (havePrev)
                cross(prev, q);
            else
                first = q;
            prev = q;
            havePrev = true;
        }
        // The stored polygon does not need to repeat its first point, so the closing edge is
        // tested here.
        if (havePrev)
            cross(prev, first);
        if (inside)
            return true;
    }
    return false;
}

// Built on the first call and shared by all later ones. "color" is uneven: it reads the face
// colour but writes both face and edge. "hatch" turns None into an empty string and back.
const PropertyTable &Patch::propertyTable()
{
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<Patch>(
                "color", {}, [](const Patch &p) { return QVariant(p.facecolor().toTuple()); },
                [](Patch &p, const QVariant &v) { p.setColor(v); }),
            prop<Patch>(
                "edgecolor", {"ec"}, [](const Patch &p) { return QVariant(p.edgecolor().toTuple()); },
                [](Patch &p, const QVariant &v) { p.setEdgecolor(v); }),
            prop<Patch>(
                "facecolor", {"fc"}, [](const Patch &p) { return QVariant(p.facecolor().toTuple()); },
                [](Patch &p, const QVariant &v) { p.setFacecolor(v); }),
            prop<Patch>(
                "fill", {}, [](const Patch &p) { return QVariant(p.fill()); },
                [](Patch &p, const QVariant &v) { p.setFill(readBool(v)); }),
            prop<Patch>(
                "hatch", {}, [](const Patch &p) { return p.hatch().isEmpty() ? QVariant() : QVariant(p.hatch()); },
                [](Patch &p, const QVariant &v) { p.setHatch(isNone(v) ? QString() : readText(v)); }),
            prop<Patch>(
                "linestyle", {"ls"}, [](const Patch &p) { return QVariant(p.linestyle()); },
                [](Patch &p, const QVariant &v) { p.setLinestyle(isNone(v) ? QStringLiteral("solid") : readText(v)); }),
            prop<Patch>(
                "linewidth", {"lw"}, [](const Patch &p) { return QVariant(p.linewidth()); },
                [](Patch &p, const QVariant &v) { p.setLinewidth(readFloat(v)); }),
        });
    return table;
}

const PropertyTable &Rectangle::propertyTable()
{
    static const PropertyTable table(&Patch::propertyTable(),
                                     {
                                         prop<Rectangle>(
                                             "height", {}, [](const Rectangle &r) { return QVariant(r.height()); },
                                             [](Rectangle &r, const QVariant &v) { r.setHeight(readFloat(v)); }),
                                         prop<Rectangle>(
                                             "width", {}, [](const Rectangle &r) { return QVariant(r.width()); },
                                             [](Rectangle &r, const QVariant &v) { r.setWidth(readFloat(v)); }),
                                         prop<Rectangle>(
                                             "x", {}, [](const Rectangle &r) { return QVariant(r.x()); },
                                             [](Rectangle &r, const QVariant &v) { r.setX(readFloat(v)); }),
                                         prop<Rectangle>(
                                             "xy", {},
                                             [](const Rectangle &r) {
                                                 return QVariant(QVariantList{r.x(), r.y()});
                                             },
                                             [](Rectangle &r, const QVariant &v) {
                                                 // The pair is read in full before the setter runs,
                                                 // so a value that makes readPair throw leaves the
                                                 // corner as it was.
                                                 const auto [x, y] = readPair(v, QStringLiteral("xy"));
                                                 r.setXy({x, y});
                                             }),
                                         prop<Rectangle>(
                                             "y", {}, [](const Rectangle &r) { return QVariant(r.y()); },
                                             [](Rectangle &r, const QVariant &v) { r.setY(readFloat(v)); }),
                                     });
    return table;
}

// "xy" reads through xy(), so a closed polygon shows its closing point, and setXy removes it again
// on writing.
const PropertyTable &Polygon::propertyTable()
{
    static const PropertyTable table(
        &Patch::propertyTable(),
        {
            prop<Polygon>(
                "closed", {}, [](const Polygon &p) { return QVariant(p.closed()); },
                [](Polygon &p, const QVariant &v) { p.setClosed(readBool(v)); }),
            prop<Polygon>(
                "xy", {}, [](const Polygon &p) { return pointsVariant(p.xy()); },
                [](Polygon &p, const QVariant &v) { p.setXy(readPoints(v, QStringLiteral("xy"))); }),
        });
    return table;
}

const PropertyTable &PolyCollection::propertyTable()
{
    // The getters below capture this helper by value because the static table outlives this call;
    // a reference to the local would dangle.
    const auto tuples = [](const std::vector<Rgba> &cs) {
        QVariantList out;
        for (const Rgba &c : cs)
            out << QVariant(c.toTuple());
        return QVariant(out);
    };
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<PolyCollection>(
                "edgecolor", {"ec", "edgecolors"}, [tuples](const PolyCollection &c) { return tuples(c.edgecolors()); },
                [](PolyCollection &c, const QVariant &v) { c.setEdgecolor(v); }),
            prop<PolyCollection>(
                "facecolor", {"facecolors", "fc"}, [tuples](const PolyCollection &c) { return tuples(c.facecolors()); },
                [](PolyCollection &c, const QVariant &v) { c.setFacecolor(v); }),
            prop<PolyCollection>(
                "linestyle", {"dashes", "linestyles", "ls"},
                [](const PolyCollection &c) { return QVariant(c.linestyle()); },
                [](PolyCollection &c, const QVariant &v) { c.setLinestyle(readText(v)); }),
            prop<PolyCollection>(
                "linewidth", {"linewidths", "lw"},
                [](const PolyCollection &c) {
                    // Returns the whole list, even for a single width, to match the setter, which
                    // takes several.
                    QVariantList out;
                    for (double w : c.linewidths())
                        out << w;
                    return QVariant(out);
                },
                [](PolyCollection &c, const QVariant &v) { c.setLinewidths(readFloats(v)); }),
        });
    return table;
}

const PropertyTable &Ellipse::propertyTable()
{
    static const PropertyTable table(&Patch::propertyTable(),
                                     {
                                         prop<Ellipse>(
                                             "angle", {}, [](const Ellipse &e) { return QVariant(e.angle()); },
                                             [](Ellipse &e, const QVariant &v) { e.setAngle(readFloat(v)); }),
                                         prop<Ellipse>(
                                             "center", {},
                                             [](const Ellipse &e) {
                                                 return QVariant(QVariantList{e.center().x(), e.center().y()});
                                             },
                                             [](Ellipse &e, const QVariant &v) {
                                                 const auto [x, y] = readPair(v, QStringLiteral("center"));
                                                 e.setCenter({x, y});
                                             }),
                                         prop<Ellipse>(
                                             "height", {}, [](const Ellipse &e) { return QVariant(e.height()); },
                                             [](Ellipse &e, const QVariant &v) { e.setHeight(readFloat(v)); }),
                                         prop<Ellipse>(
                                             "width", {}, [](const Ellipse &e) { return QVariant(e.width()); },
                                             [](Ellipse &e, const QVariant &v) { e.setWidth(readFloat(v)); }),
                                     });
    return table;
}

const PropertyTable &Circle::propertyTable()
{
    static const PropertyTable table(&Ellipse::propertyTable(),
                                     {
                                         prop<Circle>(
                                             "radius", {}, [](const Circle &c) { return QVariant(c.radius()); },
                                             [](Circle &c, const QVariant &v) { c.setRadius(readFloat(v)); }),
                                     });
    return table;
}

// Adds no entries to those of Ellipse; the arc's angles are not among the properties listed here.
const PropertyTable &Arc::propertyTable()
{
    static const PropertyTable table(&Ellipse::propertyTable(), {});
    return table;
}

// "width" is optional: it reads as a null value when unset, which is the state in which path()
// draws a slice to the centre instead of a ring.
const PropertyTable &Wedge::propertyTable()
{
    static const PropertyTable table(
        &Patch::propertyTable(),
        {
            prop<Wedge>(
                "center", {},
                [](const Wedge &w) {
                    return QVariant(QVariantList{w.center().x(), w.center().y()});
                },
                [](Wedge &w, const QVariant &v) {
                    const auto [x, y] = readPair(v, QStringLiteral("center"));
                    w.setCenter({x, y});
                }),
            prop<Wedge>(
                "radius", {}, [](const Wedge &w) { return QVariant(w.r()); },
                [](Wedge &w, const QVariant &v) { w.setRadius(readFloat(v)); }),
            prop<Wedge>(
                "theta1", {}, [](const Wedge &w) { return QVariant(w.theta1()); },
                [](Wedge &w, const QVariant &v) { w.setTheta1(readFloat(v)); }),
            prop<Wedge>(
                "theta2", {}, [](const Wedge &w) { return QVariant(w.theta2()); },
                [](Wedge &w, const QVariant &v) { w.setTheta2(readFloat(v)); }),
            prop<Wedge>(
                "width", {}, [](const Wedge &w) { return w.width() ? QVariant(*w.width()) : QVariant(); },
                [](Wedge &w, const QVariant &v) { w.setWidth(readOptionalFloat(v)); }),
        });
    return table;
}

// Adds no entries to those of Patch. Values, edges and baseline depend on each other's sizes, and
// setData changes them together.
const PropertyTable &StepPatch::propertyTable()
{
    static const PropertyTable table(&Patch::propertyTable(), {});
    return table;
}

}  // namespace tvn::plot
