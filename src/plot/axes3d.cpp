/*
 * Draws a 3-D plot inside a 2-D axes: coordinates go through one 4x4 matrix into a small picture
 * window, and the inherited 2-D transform carries them on to pixels. Limits, view angles, focal
 * length and box proportions are the shared state, and proj() turns them into that matrix.
 * Plotting methods build an artist, add it and feed its coordinates to autoScaleXyz(), which
 * widens the data ranges and leads through autoscaleView3d() to setLim(). When drawing,
 * projectChildren() must refresh the matrix first, since panes, axis lines, ticks and children are
 * all placed with it. Layout and drawing take their axis geometry from the same place().
 */
#include "plot/axes3d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/errors.h"
#include "plot/figure.h"
#include "plot/legend.h"
#include "plot/pyformat.h"
#include "plot/rcparams.h"
#include "plot/renderer.h"

namespace tvn::plot {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The corners of the box and the faces through them, as the toolkit numbers them.
constexpr int kPlanes[6][4] = {{0, 3, 7, 4}, {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
// Which coordinate a tick mark runs along, by axis index: the marks of x run along y, those of y
// and z along x.
constexpr int kTickdir[3] = {1, 0, 0};
// By axis index: the first entry is the coordinate switched to the opposite side to reach the edge
// that carries the axis line, the second is the axis' own coordinate, along which that line runs.
constexpr int kJuggled[3][3] = {{1, 0, 2}, {0, 1, 2}, {0, 2, 1}};
constexpr double kPaneGrey[3] = {0.95, 0.90, 0.925};

// The corner order must match kPlanes: 0 to 3 go round the z0 face, and 4 to 7 repeat that round
// at z1. So {0, 3, 7, 4} is the x0 face and {1, 2, 6, 5} the x1 face.
std::array<Vec3, 8> unitCube(double x0, double x1, double y0, double y1, double z0, double z1)
{
    return {{{x0, y0, z0},
             {x1, y0, z0},
             {x1, y1, z0},
             {x0, y1, z0},
             {x0, y0, z1},
             {x1, y0, z1},
             {x1, y1, z1},
             {x0, y1, z1}}};
}

// Moves the coordinates of `mask` away from the centre by the deltas.
Vec3 moveFromCenter(Vec3 c, const Vec3 &centers, const Vec3 &deltas, const std::array<bool, 3> &mask)
{
    // A coordinate of 2 with centre 5 and delta 0.5 becomes 1.5. One lying exactly on the centre
    // moves up, because copysign reads the sign of +0 as positive.
    for (std::size_t k = 0; k < 3; ++k)
        if (mask[k])
            c[k] += std::copysign(1.0, c[k] - centers[k]) * deltas[k];
    return c;
}

// C++ keeps the sign of the dividend in %, so a plain i % 3 would give negative indices. Here -2
// becomes 1 and -1 becomes 2.
int wrap3(int i)
{
    return ((i % 3) + 3) % 3;
}

}  // namespace

// --- Axis3D ------------------------------------------------------------------------------

Axis3D::Axis3D(Axes3D *axes, int index) : Axis(axes, true), m_axes3(axes), m_index(index)
{
    m_paneColor = {kPaneGrey[index], kPaneGrey[index], kPaneGrey[index], 0.5};
    m_line = std::make_shared<Line2D>();
    m_line->setLinewidth(rc().number("axes.linewidth"));
    m_line->setColor(rc().value("axes.edgecolor"));
    m_line->setAxes(axes);
    m_line->setFigure(axes->figure());
    // The line's points are projected picture coordinates, so the 2-D data transform of the axes
    // is the right one to take them to pixels.
    m_line->setTransform(axes->transData());
    m_line->setClipOn(false);
    // the y axis' ticks take the y widths, as the toolkit reads them
    if (index == 1) {
        tickStyle(true).width = rc().number("ytick.major.width");
        tickStyle(false).width = rc().number("ytick.minor.width");
    }
    label().setVa("center");
    label().setHa("center");
    label().setRotation(0);
}

QString Axis3D::className() const
{
    static const char *names[3] = {"XAxis", "YAxis", "ZAxis"};
    return QString::fromLatin1(names[m_index]);
}

std::pair<double, double> Axis3D::viewInterval() const
{
    return m_axes3->lim3d(m_index);
}

// Without data the interval is infinity reversed, so that a min/max with the first real value
// replaces both ends.
std::pair<double, double> Axis3D::dataInterval() const
{
    const auto d = m_axes3->dataLim3d(m_index);
    return d ? *d : std::pair{kInf, -kInf};
}

double Axis3D::minPositive() const
{
    return m_axes3->minPositive3d(m_index);
}

// A box 480 pixels wide at 100 dpi is 345.6 points long; with labels of 10 points a tick takes 30,
// which leaves room for 11.
int Axis3D::tickSpace() const
{
    // every 3-D axis counts along the box's width, three label sizes a tick
    const Bbox b = m_axes3->windowBox();
    const double dpi = m_axes3->figure() ? m_axes3->figure()->dpi() : 100;
    const double length = b.width() * 72.0 / dpi;
    const double size = rc().fontSizePoints(tickStyle(true).labelsize) * 3;
    // A label size of zero would divide by zero, so the number of ticks is then left unbounded.
    if (size > 0)
        return int(std::floor(length / size));
    return std::numeric_limits<int>::max();
}

// Works out the widened box, its projected corners and, per direction, which of the two faces lies
// deeper in the picture. The limits are sorted first, so an inverted axis gives the same mins and
// maxs. It reads the stored matrix, which has to match the current view.
Axis3D::CoordInfo Axis3D::coordInfo() const
{
    CoordInfo c;
    for (int i = 0; i < 3; ++i) {
        const auto [a, b] = m_axes3->scaledLim(i);
        const std::size_t k = std::size_t(i);
        c.mins[k] = std::min(a, b);
        c.maxs[k] = std::max(a, b);
        c.centers[k] = 0.5 * (c.maxs[k] + c.mins[k]);
        // A delta is a twelfth of the range, and the box then grows by a quarter of it on both
        // sides. Limits 0 to 12 give centre 6, delta 1 and a box from -0.25 to 12.25. The delta
        // must be taken before the ends move.
        c.deltas[k] = (c.maxs[k] - c.mins[k]) / 12;
        c.mins[k] -= 0.25 * c.deltas[k];
        c.maxs[k] += 0.25 * c.deltas[k];
    }
    const Mat4 &M = m_axes3->lastProj();
    const auto cube = unitCube(c.mins[0], c.maxs[0], c.mins[1], c.maxs[1], c.mins[2], c.maxs[2]);
    for (std::size_t k = 0; k < 8; ++k)
        c.proj[k] = plot::projectPoint(M, cube[k][0], cube[k][1], cube[k][2]);
    // Mean projected depths of the low face (z0) and the high face (z1) of each direction. A
    // larger depth is farther from the viewer, so highs is true where the high face is the one at
    // the back; panes and grid go on the back faces.
    std::array<double, 3> z0{}, z1{};
    std::array<bool, 3> equals{};
    for (int i = 0; i < 3; ++i) {
        for (int p = 0; p < 4; ++p) {
            z0[std::size_t(i)] += c.proj[std::size_t(kPlanes[2 * i][p])][2] / 4;
            z1[std::size_t(i)] += c.proj[std::size_t(kPlanes[2 * i + 1][p])][2] / 4;
        }
        c.highs[std::size_t(i)] = z0[std::size_t(i)] < z1[std::size_t(i)];
        equals[std::size_t(i)] =
            std::fabs(z0[std::size_t(i)] - z1[std::size_t(i)]) <= std::numeric_limits<double>::epsilon();
    }
    // looking straight at a face: the two faces of the other directions tie
    if (int(equals[0]) + int(equals[1]) + int(equals[2]) == 2) {
        // The one direction whose faces differ in depth is the line of sight. For the two that
        // tie, the comparison above would follow rounding noise, so fixed choices replace it. Seen
        // from straight above, x and y tie, vertical is 2 and highs becomes {true, true,
        // highs[2]}.
        const int vertical = !equals[0] ? 0 : !equals[1] ? 1 : 2;
        if (vertical == 2)
            c.highs = {true, true, c.highs[2]};
        else if (vertical == 1)
            c.highs = {true, c.highs[1], false};
        else
            c.highs = {c.highs[0], false, false};
    }
    return c;
}

// The back face of this axis' direction, in projected coordinates and not yet in pixels. For the y
// axis with highs true the plane is 3, which is corners 3, 2, 6 and 7 at the upper y end.
std::array<QPointF, 4> Axis3D::paneCorners() const
{
    const CoordInfo c = coordInfo();
    const int plane = c.highs[std::size_t(m_index)] ? 2 * m_index + 1 : 2 * m_index;
    std::array<QPointF, 4> out;
    for (int p = 0; p < 4; ++p) {
        const Vec3 &v = c.proj[std::size_t(kPlanes[plane][p])];
        out[std::size_t(p)] = {v[0], v[1]};
    }
    return out;
}

// Kept apart from draw() so that Axes3D::draw() can paint the three panes before the first axis;
// otherwise a later pane could cover the grid and ticks of an earlier axis.
void Axis3D::drawPane(Renderer &r)
{
    if (!m_visible)
        return;
    const auto corners = paneCorners();
    const TransformPtr td = m_axes3->transData();
    double xs[4], ys[4];
    QPainterPath fill;
    for (int p = 0; p < 4; ++p) {
        const QPointF d = td->map(corners[std::size_t(p)]);
        xs[p] = d.x();
        ys[p] = d.y();
        if (p == 0)
            fill.moveTo(d);
        else
            fill.lineTo(d);
    }
    fill.closeSubpath();
    const QColor colour = m_paneColor.toQColor();
    GraphicsContext none;
    none.linewidth = 0;
    r.drawPath(fill, none, colour);
    // the pane's outline is open: three of its sides, in the pane's colour
    GraphicsContext gc;
    gc.color = colour;
    gc.linewidth = rc().number("patch.linewidth");
    r.drawPolyline(xs, ys, 4, gc);
}

// Pairs of tick value and minor flag, the major ticks first. The values stay in data units and are
// compared in scaled units.
std::vector<std::pair<double, bool>> Axis3D::drawnTicks() const
{
    const auto [a, b] = viewInterval();
    const double lo = std::min(a, b), hi = std::max(a, b);
    // inside the view, allowing for rounding as the library's closeness test does (on a log
    // axis in decades)
    const Projection3D z{{}, index() == 2 ? scale() : nullptr};
    // The tolerance is a share of the scaled span: a view of 0 to 10 allows 1e-9, so a tick
    // computed as 10.0000000005 still counts as lying on the end.
    const double slo = z.scaledZ(lo), shi = z.scaledZ(hi), tol = 1e-10 * (shi - slo);
    std::vector<std::pair<double, bool>> out;
    for (const bool minor : {false, true}) {
        std::vector<double> locs;
        // A locator that throws leaves its kind of tick out while the other kind is still
        // collected, so one bad setting does not stop the drawing.
        try {
            locs = minor ? minorTickLocs() : majorTickLocs();
        } catch (const Error &) {
        }
        for (double v : locs) {
            const double sv = z.scaledZ(v);
            if (sv >= slo - tol && sv <= shi + tol)
                out.push_back({v, minor});
        }
    }
    return out;
}

// Computes the axis' geometry in projected coordinates without touching an artist, so that draw()
// and layoutExtent() agree. The three tick vectors it fills grow together: index k means the same
// tick in each of them.
Axis3D::Placed Axis3D::place() const
{
    Placed out;
    const CoordInfo c = coordInfo();
    const Mat4 &M = m_axes3->lastProj();
    const std::size_t index = std::size_t(m_index);
    // minmax is the corner where the three back faces meet, and maxmin is the corner diagonally
    // opposite.
    Vec3 minmax, maxmin;
    for (std::size_t k = 0; k < 3; ++k) {
        minmax[k] = c.highs[k] ? c.maxs[k] : c.mins[k];
        maxmin[k] = !c.highs[k] ? c.maxs[k] : c.mins[k];
    }
    // From the back corner, one switched coordinate leads to the start of the axis line, and
    // switching the axis' own coordinate leads to its end. With highs {false, true, false} the x
    // axis starts at (min x, min y, min z) and ends at (max x, min y, min z), the bottom edge at
    // the low y side.
    const int *jug = kJuggled[m_index];
    Vec3 edge1 = minmax;
    edge1[std::size_t(jug[0])] = maxmin[std::size_t(jug[0])];
    Vec3 edge2 = edge1;
    edge2[std::size_t(jug[1])] = maxmin[std::size_t(jug[1])];
    const Vec3 p1 = plot::projectPoint(M, edge1[0], edge1[1], edge1[2]);
    const Vec3 p2 = plot::projectPoint(M, edge2[0], edge2[1], edge2[2]);
    out.lineStart = {p1[0], p1[1]};
    out.lineEnd = {p2[0], p2[1]};

    const Bbox box = m_axes3->windowBox();
    const double dpi = m_axes3->figure() ? m_axes3->figure()->dpi() : 100;
    // the projected coordinates read as axes fractions, as the toolkit measures the angle
    const double dx = (p2[0] - p1[0]) * box.width(), dy = (p2[1] - p1[1]) * box.height();
    // Converts paddings in points to box deltas. A box of 400 by 400 pixels at 100 dpi measures
    // 576 points for width plus height, so one point is 48 / 576 = 1/12 of a delta. A labelpad of
    // 3 then moves the label by 24 points, or two deltas.
    const double axPoints = 72.0 * (box.width() + box.height()) / dpi;
    const double deltasPerPoint = 48 / axPoints;
    // The axis' own coordinate is held, so labels move sideways away from the box and stay level
    // with their tick or with the middle of the edge.
    std::array<bool, 3> mask{true, true, true};
    mask[index] = false;

    Vec3 labelDeltas;
    for (std::size_t k = 0; k < 3; ++k)
        labelDeltas[k] = (labelpad() + 21.0) * deltasPerPoint * c.deltas[k];
    Vec3 lxyz = {0.5 * (edge1[0] + edge2[0]), 0.5 * (edge1[1] + edge2[1]), 0.5 * (edge1[2] + edge2[2])};
    lxyz = moveFromCenter(lxyz, c.centers, labelDeltas, mask);
    const Vec3 lp = plot::projectPoint(M, lxyz[0], lxyz[1], lxyz[2]);
    out.labelAnchor = {lp[0], lp[1]};
    // An explicit setting decides whether the label follows the slope of the edge. Without one the
    // length does: four characters stay level, five are turned.
    const QString text = label().text();
    if (m_rotateLabel.value_or(text.size() > 4))
        out.labelRotation = normTextAngle(std::atan2(dy, dx) * 180 / std::numbers::pi);

    const Vec3 points = {deltasPerPoint * c.deltas[0], deltasPerPoint * c.deltas[1], deltasPerPoint * c.deltas[2]};
    for (const auto &[loc, minor] : drawnTicks()) {
        out.tickLocs.push_back(loc);
        out.tickMinor.push_back(minor);
        Vec3 pos = edge1;
        // The box is built in scaled limits, so the tick value must pass through the same scale or
        // it would land off the axis on a log z.
        pos[index] = m_axes3->scaled(m_index, loc);
        const double pad = tickStyle(!minor).pad + 8.0;
        const Vec3 d = {pad * points[0], pad * points[1], pad * points[2]};
        pos = moveFromCenter(pos, c.centers, d, mask);
        const Vec3 q = plot::projectPoint(M, pos[0], pos[1], pos[2]);
        out.tickLabelAnchors.push_back({q[0], q[1]});
    }
    return out;
}

// Fills m_tickTexts with one entry per placed tick, in the order of p.tickLocs, and null where a
// tick has no label. draw() and layoutExtent() index it by tick number, so they must call this
// with the same Placed they go on to use.
void Axis3D::updateTickTexts(const Placed &p)
{
    // the 2-D axis' own label objects, so that fonts set on them (the axis records do) stay
    std::vector<TextPtr> all[2];
    std::vector<double> every[2];
    // The labels belong to the full lists of locations, including ticks outside the view, so those
    // lists are fetched again here. If fetching the labels throws, the label list stays empty and
    // the ticks of that kind get null entries.
    for (const int minor : {0, 1}) {
        try {
            every[minor] = minor ? minorTickLocs() : majorTickLocs();
            all[minor] = tickLabels(minor);
        } catch (const Error &) {
        }
    }
    m_tickTexts.clear();
    for (std::size_t i = 0; i < p.tickLocs.size(); ++i) {
        const int minor = p.tickMinor[i] ? 1 : 0;
        const auto &locs = every[minor];
        // Exact comparison works because the placed ticks were copied from the same locators with
        // no arithmetic on the way.
        const auto it = std::find(locs.begin(), locs.end(), p.tickLocs[i]);
        const std::size_t k = std::size_t(it - locs.begin());
        TextPtr t = it != locs.end() && k < all[minor].size() ? all[minor][k] : nullptr;
        if (t) {
            t->setTransform(m_axes3->transData());
            t->setHa("center");
            t->setVa("top");
        }
        m_tickTexts.push_back(t);
    }
}

void Axis3D::draw(Renderer &r)
{
    // Cleared before the visibility test, so that a hidden axis does not keep the extent of an
    // earlier draw.
    m_drawnExtent = Bbox::null();
    if (!m_visible)
        return;
    const CoordInfo c = coordInfo();
    const Placed p = place();
    const Mat4 &M = m_axes3->lastProj();
    const TransformPtr td = m_axes3->transData();
    const std::size_t index = std::size_t(m_index);

    // The line's ends are set afresh on each draw, because turning the view can move the axis to
    // another edge of the box.
    m_line->setData(SharedValues({p.lineStart.x(), p.lineEnd.x()}), SharedValues({p.lineStart.y(), p.lineEnd.y()}));
    m_line->draw(r);
    Bbox ext = m_line->windowExtent();

    Text &lab = label();
    lab.setTransform(td);
    lab.setPosition(p.labelAnchor.x(), p.labelAnchor.y());
    // With rotation off the label keeps the angle it already has. The second test covers a wanted
    // rotation whose computed angle is 0, which still has to replace an older angle.
    if (p.labelRotation != 0 || m_rotateLabel.value_or(lab.text().size() > 4))
        lab.setRotation(p.labelRotation);
    lab.setVa("center");
    lab.setHa("center");
    lab.draw(r);
    if (!lab.text().isEmpty())
        ext = ext.unite(lab.windowExtent());

    // The same two corners as in place(): the grid meets at minmax, and the ticks start from an
    // edge reached by one switch to maxmin.
    Vec3 minmax, maxmin;
    for (std::size_t k = 0; k < 3; ++k) {
        minmax[k] = c.highs[k] ? c.maxs[k] : c.mins[k];
        maxmin[k] = !c.highs[k] ? c.maxs[k] : c.mins[k];
    }
    const std::vector<double> &locs = p.tickLocs;
    updateTickTexts(p);
    const TickStyle &st = tickStyle(true);
    if (m_axes3->grid3d() && !locs.empty()) {
        GraphicsContext gc;
        Rgba gcol = toRgba(st.gridColor);
        gc.color = gcol.toQColor();
        gc.linewidth = st.gridLinewidth;
        gc.dashes = dashPattern(st.gridLinestyle, gc.linewidth);
        // The two other coordinates: 1 and 2 for the x axis, 2 and 0 for y, 0 and 1 for z.
        const std::size_t i2 = std::size_t(wrap3(m_index - 2)), i1 = std::size_t(wrap3(m_index - 1));
        for (double loc : locs) {
            // A grid line is a bent stroke of three points. Its middle lies on the edge shared by
            // two back panes, and its ends reach the opposite side of each of those panes.
            Vec3 mid = minmax;
            mid[index] = m_axes3->scaled(m_index, loc);
            Vec3 a = mid, b = mid;
            a[i2] = maxmin[i2];
            b[i1] = maxmin[i1];
            double xs[3], ys[3];
            const Vec3 pts[3] = {a, mid, b};
            for (int k = 0; k < 3; ++k) {
                const Vec3 q = plot::projectPoint(M, pts[k][0], pts[k][1], pts[k][2]);
                const QPointF d = td->map({q[0], q[1]});
                xs[k] = d.x();
                ys[k] = d.y();
            }
            r.drawPolyline(xs, ys, 3, gc);
        }
    }

    const std::size_t tickdir = std::size_t(kTickdir[m_index]);
    // The sign makes +tickdelta point from the axis edge towards the inside of the box, whichever
    // side that edge is on.
    const double tickdelta = c.highs[tickdir] ? c.deltas[tickdir] : -c.deltas[tickdir];
    Vec3 edge1 = minmax;
    edge1[std::size_t(kJuggled[m_index][0])] = maxmin[std::size_t(kJuggled[m_index][0])];
    // The mark crosses the axis line, with `out` on the box side and `in` beyond the edge. With an
    // edge at -0.25, delta 1 and highs true, it runs from -0.15 to -0.45.
    const double out = edge1[tickdir] + 0.1 * tickdelta, in = edge1[tickdir] - 0.2 * tickdelta;
    for (std::size_t k = 0; k < locs.size(); ++k) {
        const TickStyle &ts = tickStyle(!p.tickMinor[k]);
        GraphicsContext tgc;
        tgc.color = toRgba(ts.color).toQColor();
        tgc.linewidth = ts.width;
        Vec3 pos = edge1;
        pos[index] = m_axes3->scaled(m_index, locs[k]);
        pos[tickdir] = out;
        const Vec3 a = plot::projectPoint(M, pos[0], pos[1], pos[2]);
        pos[tickdir] = in;
        const Vec3 b = plot::projectPoint(M, pos[0], pos[1], pos[2]);
        if (ts.tick1On) {
            const QPointF da = td->map({a[0], a[1]}), db = td->map({b[0], b[1]});
            double xs[2] = {da.x(), db.x()}, ys[2] = {da.y(), db.y()};
            r.drawPolyline(xs, ys, 2, tgc);
        }
        // A null entry is a tick without a label; its mark has already been drawn. Hidden or empty
        // labels must not widen the extent either.
        if (const TextPtr &t = m_tickTexts[k]) {
            t->setPosition(p.tickLabelAnchors[k].x(), p.tickLabelAnchors[k].y());
            if (t->visible() && !t->text().isEmpty()) {
                t->draw(r);
                ext = ext.unite(t->windowExtent());
            }
        }
    }
    // The extent covers the axis line, the axis label and the tick labels; tick marks and grid
    // lines are not added to it.
    m_drawnExtent = ext;
    m_stale = false;
}

// Measures what draw() would place, without drawing, with text sized for the given dpi. It moves
// and rotates the real label objects to do so. The stored matrix must be current, which
// tightBbox() sees to before calling.
Bbox Axis3D::layoutExtent(double dpi, bool withLabel)
{
    if (!m_visible)
        return Bbox::null();
    const Placed p = place();
    const TransformPtr td = m_axes3->transData();
    updateTickTexts(p);
    Bbox b = Bbox::null();
    // The projected line may run in either direction, so its ends are sorted per coordinate to
    // form a proper box.
    const QPointF l0 = td->map(p.lineStart), l1 = td->map(p.lineEnd);
    b = b.unite(
        {std::min(l0.x(), l1.x()), std::min(l0.y(), l1.y()), std::max(l0.x(), l1.x()), std::max(l0.y(), l1.y())});
    for (std::size_t k = 0; k < p.tickLocs.size(); ++k) {
        if (const TextPtr &t = m_tickTexts[k]) {
            t->setPosition(p.tickLabelAnchors[k].x(), p.tickLabelAnchors[k].y());
            if (t->visible() && !t->text().isEmpty())
                b = b.unite(t->windowExtent(dpi));
        }
    }
    if (withLabel && !label().text().isEmpty()) {
        label().setTransform(td);
        label().setPosition(p.labelAnchor.x(), p.labelAnchor.y());
        label().setRotation(p.labelRotation);
        b = b.unite(label().windowExtent(dpi));
    }
    return b;
}

// --- Axes3D ------------------------------------------------------------------------------

Axes3D::Axes3D(Figure *fig, const Bbox &position) : Axes(fig, position)
{
    // the picture window of the projected coordinates
    setXlim(-0.95 / m_dist, 0.9 / m_dist);
    // The inherited 2-D limits hold this window and not the data limits, which live in m_lim. At a
    // distance of 10 the window runs from -0.095 to 0.09 both ways.
    setYlim(-0.95 / m_dist, 0.9 / m_dist);
    setBoxAspect(1.0);
    for (const char *n : {"left", "right", "bottom", "top"})
        spine(n).setVisible(false);
    m_axes3 = {std::make_shared<Axis3D>(this, 0), std::make_shared<Axis3D>(this, 1), std::make_shared<Axis3D>(this, 2)};
    // The x and y axes take the places of the inherited ones, so the code of the base class works
    // on the 3-D versions. The z axis has no such place, which is why getChildren() adds it.
    replaceAxis(true, m_axes3[0]);
    replaceAxis(false, m_axes3[1]);
    for (const auto &a : m_axes3)
        a->setFigure(fig);
    m_margin = {rc().number("axes.xmargin"), rc().number("axes.ymargin"), 0.0};
    m_drawGrid = rc().flag("axes3d.grid");
    // The box proportions have to be set before proj() reads them. Computing the matrix here gives
    // the axes one to work with before the first draw.
    setBoxAspect3d(std::nullopt);
    m_M = proj();
}

std::vector<ArtistPtr> Axes3D::getChildren() const
{
    std::vector<ArtistPtr> out = Axes::getChildren();
    out.push_back(m_axes3[2]);
    return out;
}

// An angle left out goes back to its default rather than keeping its current value: viewInit(45)
// also resets the azimuth to -60 and the roll to 0.
void Axes3D::viewInit(std::optional<double> elev, std::optional<double> azim, std::optional<double> roll)
{
    m_dist = 10;
    m_elev = elev.value_or(30);
    m_azim = azim.value_or(-60);
    m_roll = roll.value_or(0);
    markStale();
}

// The projection type is not stored as such. An infinite focal length stands for ortho, and proj()
// tests for it, so a persp call with an infinite length gives the ortho view too.
void Axes3D::setProjType(const QString &type, std::optional<double> focalLength)
{
    if (type == "persp") {
        const double f = focalLength.value_or(1);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values.
        if (!(f > 0))
            throw ValueError(QStringLiteral("focal_length = %1 must be greater than 0").arg(f));
        m_focalLength = f;
    } else if (type == "ortho") {
        if (focalLength && !std::isinf(*focalLength))
            throw ValueError(QStringLiteral("focal_length = %1 must be None for proj_type = ortho").arg(*focalLength));
        m_focalLength = kInf;
    } else {
        throw ValueError(QStringLiteral("'%1' is not a valid value for proj_type; supported values are 'persp', "
                                        "'ortho'")
                             .arg(type));
    }
    markStale();
}

void Axes3D::setBoxAspect3d(std::optional<Vec3> aspect, double zoom)
{
    if (!(zoom > 0))
        throw ValueError(QStringLiteral("Argument zoom = %1 must be > 0").arg(zoom));
    Vec3 a = aspect.value_or(Vec3{4, 4, 3});
    // Only the proportions count, since the vector is brought to a fixed length. The default {4,
    // 4, 3} has length 6.4031 and becomes about {1.143, 1.143, 0.857} at zoom 1, and {8, 8, 6}
    // gives the same box. The test below refuses zero vectors and, through the length, infinite or
    // NaN entries.
    const double norm = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (!(norm > 0) || !std::isfinite(norm))
        throw ValueError(QStringLiteral("the box aspect needs positive finite proportions"));
    // the scale that keeps the default box as large as it always was
    for (double &v : a)
        v *= 1.8294640721620434 * zoom / norm;
    m_boxAspect3 = a;
    markStale();
}

// Builds the matrix right to left: limits to box, box to eye coordinates, eye to picture. It takes
// the z limits scaled, so whatever is projected with the result must have its z scaled as well.
Mat4 Axes3D::proj() const
{
    const Vec3 &box = m_boxAspect3;
    const auto [z0, z1] = scaledLim(2);
    const Mat4 world =
        worldTransformation(m_lim[0].first, m_lim[0].second, m_lim[1].first, m_lim[1].second, z0, z1, box);
    // The eye looks at the middle of the box.
    const Vec3 R = {0.5 * box[0], 0.5 * box[1], 0.5 * box[2]};
    const double e = normAngle(m_elev) * std::numbers::pi / 180;
    const double a = normAngle(m_azim) * std::numbers::pi / 180;
    const double rl = normAngle(m_roll) * std::numbers::pi / 180;
    // Unit vector from the box towards the eye. Elevation 30 and azimuth -60 give about (0.433,
    // -0.75, 0.5).
    const Vec3 ps = {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
    // Once the elevation passes 90 degrees the eye has gone over the top, and the up direction is
    // reversed so that the picture keeps turning instead of flipping.
    const Vec3 V = {0, 0, std::fabs(e) > 0.5 * std::numbers::pi ? -1.0 : 1.0};
    Mat4 view, projM;
    if (std::isinf(m_focalLength)) {
        const Vec3 eye = {R[0] + m_dist * ps[0], R[1] + m_dist * ps[1], R[2] + m_dist * ps[2]};
        view = viewTransformation(eye, R, V, rl);
        projM = orthoTransformation(-m_dist, m_dist);
    } else {
        const double f = m_focalLength;
        // The eye backs off in proportion to the focal length: at m_dist 10 and f = 2 it stands 20
        // units from the centre of the box.
        const Vec3 eye = {R[0] + m_dist * ps[0] * f, R[1] + m_dist * ps[1] * f, R[2] + m_dist * ps[2] * f};
        view = viewTransformation(eye, R, V, rl);
        projM = perspTransformation(-m_dist, m_dist, f);
    }
    return multiply(projM, multiply(view, world));
}

// Only z goes through a scale; x and y come back unchanged. Values have to pass through here
// before they are projected or compared with scaledLim().
double Axes3D::scaled(int i, double v) const
{
    return i == 2 ? Projection3D{{}, m_axes3[2]->scale()}.scaledZ(v) : v;
}

std::pair<double, double> Axes3D::scaledLim(int i) const
{
    const auto [a, b] = m_lim[std::size_t(i)];
    return {scaled(i, a), scaled(i, b)};
}

// A missing end keeps its current value, and the order of the ends is kept, so lo above hi makes
// an inverted axis. Unless keepAutoscale is set, the call turns autoscaling off for that axis, and
// later data no longer moves its limits.
void Axes3D::setLim(int i, std::optional<double> lo, std::optional<double> hi, bool keepAutoscale)
{
    auto &l = m_lim[std::size_t(i)];
    double a = lo.value_or(l.first), b = hi.value_or(l.second);
    if (!std::isfinite(a) || !std::isfinite(b))
        throw ValueError(QStringLiteral("Axis limits cannot be NaN or Inf"));
    const Scale &scale = *m_axes3[std::size_t(i)]->scale();
    if (i == 2 && scale.name() == QLatin1String("log")) {
        // an end with no place on the axis keeps the one it had (or, having none, takes the
        // smallest positive value)
        std::tie(a, b) = scale.limitRange(a > 0 ? a : l.first, b > 0 ? b : l.second, m_minpos[2]);
    }
    // Equal ends would give the box no extent in this direction, so the locator spreads them
    // apart.
    if (a == b) {
        const auto nb = m_axes3[std::size_t(i)]->majorLocator()->nonsingularLimits(a, b);
        a = nb.first;
        b = nb.second;
    }
    l = {a, b};
    if (!keepAutoscale)
        m_auto[std::size_t(i)] = false;
    markStale();
}

void Axes3D::setAutoscaleOn(int i, bool on)
{
    m_auto[std::size_t(i)] = on;
    markStale();
}

void Axes3D::setMargins3d(std::optional<double> x, std::optional<double> y, std::optional<double> z)
{
    // The three margins are checked before the first one is stored, so a refused call changes
    // nothing.
    for (const auto &m : {x, y, z})
        if (m && !(*m > -0.5))
            throw ValueError(QStringLiteral("margin must be greater than -0.5"));
    if (x)
        m_margin[0] = *x;
    if (y)
        m_margin[1] = *y;
    if (z)
        m_margin[2] = *z;
    // Refits just the axes whose margin was given, and of those just the ones still autoscaling.
    autoscaleView3d(bool(x), bool(y), bool(z));
    markStale();
}

// Swaps the ends but keeps autoscaling as it was; autoscaleView3d() respects the swapped order
// when later data arrives.
void Axes3D::invertZaxis()
{
    const auto [a, b] = m_lim[2];
    setLim(2, b, a, true);
}

// Plotting methods ask this before adding their own artist. The answer tells autoScaleXyz()
// whether to extend the data ranges or to start them anew.
bool Axes3D::hasData() const
{
    for (const ArtistPtr &a : children())
        if (std::dynamic_pointer_cast<Line2D>(a) || std::dynamic_pointer_cast<Collection>(a) ||
            std::dynamic_pointer_cast<Poly3DCollection>(a) || std::dynamic_pointer_cast<Patch>(a) ||
            std::dynamic_pointer_cast<PolyCollection>(a))
            return true;
    return false;
}

// Widens the stored data range and the smallest positive value of each direction, then refits the
// view. With hadData false the old ranges are dropped first.
void Axes3D::autoScaleXyz(std::span<const double> x, std::span<const double> y, std::span<const double> z, bool hadData)
{
    auto widen = [&](int i, auto &&finite) {
        std::optional<std::pair<double, double>> &d = m_data[std::size_t(i)];
        if (!hadData)
            d.reset();
        const std::span<const double> v = i == 0 ? x : i == 1 ? y : z;
        double lo = kInf, hi = -kInf;
        double &minpos = m_minpos[std::size_t(i)];
        if (!hadData)
            minpos = kInf;
        for (std::size_t k = 0; k < v.size(); ++k)
            if (finite(k)) {
                lo = std::min(lo, v[k]);
                hi = std::max(hi, v[k]);
                if (v[k] > 0)
                    minpos = std::min(minpos, v[k]);
            }
        // If no value was finite, lo is still above hi and the stored range stays as it is.
        if (lo <= hi)
            d = d ? std::pair{std::min(d->first, lo), std::max(d->second, hi)} : std::pair{lo, hi};
    };
    // x and y of one shape widen by points (both finite), as a box takes (x, y) pairs
    const bool paired = x.size() == y.size();
    // With x = {1, NaN} and y = {5, 9} the second point is skipped for both, so on first data y
    // covers 5 to 5 and not 5 to 9.
    auto xyFinite = [&](std::size_t k) { return std::isfinite(x[k]) && std::isfinite(y[k]); };
    if (paired) {
        widen(0, xyFinite);
        widen(1, xyFinite);
    } else {
        widen(0, [&](std::size_t k) { return std::isfinite(x[k]); });
        widen(1, [&](std::size_t k) { return std::isfinite(y[k]); });
    }
    widen(2, [&](std::size_t k) { return std::isfinite(z[k]); });
    autoscaleView3d();
}

void Axes3D::autoscaleView3d(bool x, bool y, bool z)
{
    const bool scale[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = std::size_t(i);
        if (!scale[i] || !m_auto[k])
            continue;
        // A direction without data hands over the same reversed infinite interval that
        // dataInterval() reports, and the locator turns it into usable limits.
        const std::pair<double, double> d = m_data[k].value_or(std::pair{kInf, -kInf});
        const Locator &loc = *m_axes3[k]->majorLocator();
        auto [a, b] = loc.nonsingularLimits(d.first, d.second);
        if (m_margin[k] > 0) {
            // margins are shares of the range as the scale places it
            const Scale &sc = *m_axes3[k]->scale();
            // On a linear axis 0 to 10 with margin 0.05 becomes -0.5 to 10.5. On a log z axis 1 to
            // 100 spans two decades, so the ends move by 0.1 decade, to about 0.79 and 126.
            const double fa = scaled(i, a), fb = scaled(i, b);
            const double delta = (fb - fa) * m_margin[k];
            a = sc.inverse(fa - delta);
            b = sc.inverse(fb + delta);
        }
        std::tie(a, b) = loc.viewLimits(a, b);
        // set_bound: the order of an inverted axis stays
        const bool inverted = m_lim[k].first > m_lim[k].second;
        if (inverted)
            std::swap(a, b);
        // Autoscaling must be kept here, or the first fit would switch it off and later data would
        // no longer move the limits.
        setLim(i, a, b, true);
    }
}

TextPtr Axes3D::setZlabel(const QString &label, std::optional<double> labelpad)
{
    m_axes3[2]->label().setText(label);
    if (labelpad)
        m_axes3[2]->setLabelpad(*labelpad);
    markStale();
    return m_axes3[2]->labelText();
}

void Axes3D::setZscale(const QString &name, const Dict &params)
{
    m_axes3[2]->setScale(makeScale(name, params));
    // An autoscaling axis is fitted anew. Limits set by hand go back through setLim(), which
    // replaces ends that a log scale has no place for.
    if (m_auto[2])
        autoscaleView3d(false, false, true);
    else
        setLim(2, m_lim[2].first, m_lim[2].second, true);
    markStale();
}

void Axes3D::tickParams3d(const QString &axis, const QString &which, const Dict &params)
{
    if (axis != "x" && axis != "y" && axis != "z" && axis != "both")
        throw ValueError(
            QStringLiteral("'%1' is not a valid value for axis; supported values are 'x', 'y', 'z', 'both'").arg(axis));
    // "both" passes through the two branches: the inherited call handles x and y, the block below
    // handles z.
    if (axis != "z")
        tickParams(axis, which, params);
    if (axis == "z" || axis == "both") {
        // The switches for the sides of a 2-D frame are removed from a copy, so they do not reach
        // the z axis and the caller's dictionary stays whole.
        Dict zkw = params;
        for (const char *k : {"top", "labeltop", "left", "labelleft", "right", "labelright"})
            zkw.remove(QString::fromLatin1(k));
        m_axes3[2]->setTickParams(which, zkw);
    }
    markStale();
}

std::shared_ptr<Line3D> Axes3D::plot3D(std::vector<double> x, std::vector<double> y, std::vector<double> z,
                                       const QString &fmt)
{
    // Must be asked before addArtist(), because the new line would itself count as data.
    const bool had = hasData();
    // A single z serves all points: three x values with z = {5} become z = {5, 5, 5}.
    if (z.size() == 1 && x.size() != 1)
        z.assign(x.size(), z.front());
    auto line = std::make_shared<Line3D>(std::move(x), std::move(y), std::move(z));
    if (!applyFormat(*line, fmt))
        line->setColor(nextLineColor());
    addArtist(line, false);
    // The vectors were moved into the line above, so the coordinates are read back from it.
    autoScaleXyz(line->xs3d(), line->ys3d(), line->zs3d(), had);
    return line;
}

std::shared_ptr<Path3DCollection> Axes3D::scatter3D(std::vector<double> x, std::vector<double> y, std::vector<double> z,
                                                    const ScatterOptions &o, bool depthshade)
{
    const bool had = hasData();
    if (z.size() == 1 && x.size() != 1)
        z.assign(x.size(), z.front());
    // Taken before x is moved into the collection, after which its size would no longer be the
    // number of points.
    const std::size_t n = x.size();
    // 3-D markers are smaller by default than 2-D ones (20 square points, not the rc size)
    auto pc = std::make_shared<Path3DCollection>(std::move(x), std::move(y), std::move(z),
                                                 o.s.empty() ? std::vector<double>{20} : o.s);
    configureScatter(*pc, n, o);
    pc->setDepthshade(depthshade);
    // The children are counted before this one is added, so the number in the default label is the
    // position it is about to take.
    pc->setLabel(o.label.isEmpty() ? QStringLiteral("_child%1").arg(children().size()) : o.label);
    addArtist(pc, false);
    // The raised z margin must be in place before autoScaleXyz() uses it. A larger margin is left
    // alone, and an empty scatter changes nothing.
    if (m_margin[2] < 0.05 && n > 0)
        m_margin[2] = 0.05;
    autoScaleXyz(pc->xs3d(), pc->ys3d(), pc->zs3d(), had);
    return pc;
}

namespace {

// The grids are flat arrays stored row by row, so each must hold exactly rows x cols values.
void checkGrid(std::size_t x, std::size_t y, std::size_t z, int rows, int cols)
{
    // Negative counts are clamped before the conversion, as they would otherwise wrap to huge
    // unsigned numbers; the test below then refuses them.
    const std::size_t n = std::size_t(std::max(rows, 0)) * std::size_t(std::max(cols, 0));
    if (rows < 0 || cols < 0 || x != n || y != n || z != n)
        throw ValueError(QStringLiteral("X, Y and Z must hold rows x cols = %1 values each, not %2, %3 and %4")
                             .arg(n)
                             .arg(x)
                             .arg(y)
                             .arg(z));
}

// Strides from the counts unless strides are given; both kinds together are refused.
std::pair<int, int> strides(const GridSampling &g, int rows, int cols, int defaultStride)
{
    // With neither kind given the counts decide, at 50 each. defaultStride therefore fills in when
    // just one of the two strides is given.
    const bool hasStride = g.rstride || g.cstride, hasCount = g.rcount || g.ccount;
    if (hasStride && hasCount)
        throw ValueError(QStringLiteral("Cannot specify both stride and count arguments"));
    int rs = g.rstride.value_or(defaultStride), cs = g.cstride.value_or(defaultStride);
    if (!hasStride) {
        const int rc = g.rcount.value_or(50), cc = g.ccount.value_or(50);
        // The stride is rounded up, so 120 rows at a count of 50 give ceil(2.4) = 3, and 30 rows
        // give 1. A count of 0 yields stride 0, which the wireframe takes as no lines in that
        // direction.
        rs = rc ? std::max(int(std::ceil(double(rows) / rc)), 1) : 0;
        cs = cc ? std::max(int(std::ceil(double(cols) / cc)), 1) : 0;
    }
    if (rs < 0 || cs < 0)
        throw ValueError(QStringLiteral("strides and counts must not be negative"));
    return {rs, cs};
}

}  // namespace

// The strides thin out the number of lines, not their detail: a chosen row is drawn through all
// its columns, and a chosen column through all its rows.
std::shared_ptr<Line3DCollection> Axes3D::plotWireframe(const std::vector<double> &X, const std::vector<double> &Y,
                                                        const std::vector<double> &Z, int rows, int cols,
                                                        const WireframeOptions &o)
{
    checkGrid(X.size(), Y.size(), Z.size(), rows, cols);
    const bool had = hasData();
    const auto [rs, cs] = strides(o, rows, cols, 1);
    if (rs == 0 && cs == 0)
        throw ValueError(QStringLiteral("Either rstride or cstride must be non zero"));
    std::vector<int> rii, cii;
    // The test for rows matters too: an empty grid would leave rii empty, and back() may not be
    // called on it.
    if (rs && rows > 0) {
        for (int i = 0; i < rows; i += rs)
            rii.push_back(i);
        // The last row is added when the stride misses it: 10 rows at stride 4 give 0, 4, 8 and 9.
        if (rii.back() != rows - 1)
            rii.push_back(rows - 1);
    }
    if (cs && cols > 0) {
        for (int j = 0; j < cols; j += cs)
            cii.push_back(j);
        if (cii.back() != cols - 1)
            cii.push_back(cols - 1);
    }
    std::vector<Line3DCollection::Segment3> lines;
    const auto at = [cols](int i, int j) { return std::size_t(i) * std::size_t(cols) + std::size_t(j); };
    for (int i : rii) {
        Line3DCollection::Segment3 s;
        for (int j = 0; j < cols; ++j) {
            s.x.push_back(X[at(i, j)]);
            s.y.push_back(Y[at(i, j)]);
            s.z.push_back(Z[at(i, j)]);
        }
        lines.push_back(std::move(s));
    }
    for (int j : cii) {
        Line3DCollection::Segment3 s;
        for (int i = 0; i < rows; ++i) {
            s.x.push_back(X[at(i, j)]);
            s.y.push_back(Y[at(i, j)]);
            s.z.push_back(Z[at(i, j)]);
        }
        lines.push_back(std::move(s));
    }
    auto lc = std::make_shared<Line3DCollection>(std::move(lines));
    if (o.color.isValid())
        lc->setColor(o.color);
    if (o.linewidth)
        lc->setLinewidths({*o.linewidth});
    if (!o.linestyle.isEmpty())
        lc->setLinestyles({o.linestyle});
    if (o.alpha)
        lc->setAlpha(o.alpha);
    lc->setLabel(o.label.isEmpty() ? QStringLiteral("_child%1").arg(children().size()) : o.label);
    addArtist(lc, false);
    // The limits follow the whole grid, including points that the strides left off the lines.
    autoScaleXyz(X, Y, Z, had);
    return lc;
}

// Cuts the grid into blocks of rs by cs cells and makes one polygon from the outline of each
// block. Colour then comes from one of three sources: a colormap over the mean height, one colour
// shaded by the light, or one flat colour.
std::shared_ptr<Poly3DCollection> Axes3D::plotSurface(const std::vector<double> &X, const std::vector<double> &Y,
                                                      const std::vector<double> &Z, int rows, int cols,
                                                      const SurfaceOptions &o)
{
    checkGrid(X.size(), Y.size(), Z.size(), rows, cols);
    if (o.norm && (o.vmin || o.vmax))
        throw ValueError(
            QStringLiteral("Passing a Normalize instance simultaneously with vmin/vmax is not supported."));
    const bool had = hasData();
    const auto [rs, cs] = strides(o, rows, cols, 10);
    if (rs <= 0 || cs <= 0)
        throw ValueError(QStringLiteral("strides and counts must be positive"));
    const ColormapPtr cmap = o.cmapObject ? o.cmapObject : o.cmap.isEmpty() ? ColormapPtr() : getCmap(o.cmap);
    Rgba colour{};
    if (!cmap)
        colour = toRgba(o.color.isValid() ? o.color : nextLineColor());
    const bool shade = o.shade.value_or(!cmap);

    std::vector<int> ri, ci;
    // The loop stops before the last row, which is added once after it, so no index occurs twice:
    // 9 rows at stride 4 give 0, 4 and 8.
    for (int i = 0; i < rows - 1; i += rs)
        ri.push_back(i);
    ri.push_back(rows - 1);
    for (int j = 0; j < cols - 1; j += cs)
        ci.push_back(j);
    ci.push_back(cols - 1);
    std::vector<double> px, py, pz;
    // Polygon i takes the vertices from starts[i] up to, but not including, starts[i + 1], so the
    // list holds one entry more than there are polygons.
    std::vector<std::size_t> starts{0};
    const auto at = [cols](int i, int j) { return std::size_t(i) * std::size_t(cols) + std::size_t(j); };
    auto vertex = [&](int i, int j) {
        const std::size_t k = at(i, j);
        // vertices with a NaN in any coordinate are left out of their polygon
        if (std::isnan(X[k]) || std::isnan(Y[k]) || std::isnan(Z[k]))
            return;
        px.push_back(X[k]);
        py.push_back(Y[k]);
        pz.push_back(Z[k]);
    };
    // An empty grid has put -1 into ri or ci and must not get this far. A single row or column has
    // no neighbour to pair with and yields no polygon.
    if (rows > 0 && cols > 0)
        for (std::size_t a = 0; a + 1 < ri.size(); ++a)
            for (std::size_t b = 0; b + 1 < ci.size(); ++b) {
                // Each of the four loops leaves out its last point, which the next one begins
                // with, so no corner is repeated. A block of one cell gives (0,0), (0,1), (1,1),
                // (1,0); a block of 10 by 10 cells gives 40 vertices.
                const int r0 = ri[a], r1 = ri[a + 1], c0 = ci[b], c1 = ci[b + 1];
                // the block's perimeter: top row, right column, bottom row back, left column up
                for (int j = c0; j < c1; ++j)
                    vertex(r0, j);
                for (int i = r0; i < r1; ++i)
                    vertex(i, c1);
                for (int j = c1; j > c0; --j)
                    vertex(r1, j);
                for (int i = r1; i > r0; --i)
                    vertex(i, c0);
                // A block whose vertices were all NaN adds no polygon. The mean below thus never
                // divides by zero.
                if (px.size() > starts.back())
                    starts.push_back(px.size());
            }
    // The vectors are passed without being moved, because the colouring below still reads them.
    auto pc = std::make_shared<Poly3DCollection>(px, py, pz, starts);
    const std::size_t np = pc->size();
    if (cmap) {
        // A polygon is coloured by the mean z of the vertices it kept.
        std::vector<double> avg(np);
        for (std::size_t i = 0; i < np; ++i) {
            double s = 0;
            for (std::size_t k = starts[i]; k < starts[i + 1]; ++k)
                s += pz[k];
            avg[i] = s / double(starts[i + 1] - starts[i]);
        }
        pc->setCmap(cmap);
        pc->setArray(std::move(avg));
        if (o.norm)
            pc->setNorm(o.norm);
        else if (o.vmin || o.vmax)
            pc->setClim(o.vmin, o.vmax);
        pc->autoscaleNone();
    } else if (shade) {
        // light from azimuth 225, altitude 19.4712 degrees; brightness 0.3 to 1 by the angle
        const double az = (90 - 225.0) * std::numbers::pi / 180, alt = 19.4712 * std::numbers::pi / 180;
        // Unit vector towards the light, about (-0.667, -0.667, 0.333).
        const Vec3 light = {std::cos(az) * std::cos(alt), std::sin(az) * std::cos(alt), std::sin(alt)};
        std::vector<Rgba> cs3(np);
        for (std::size_t i = 0; i < np; ++i) {
            const std::size_t b = starts[i], n = starts[i + 1] - b;
            // Three vertices about a third of the outline apart span the plane whose normal is
            // taken: 0, 1 and 2 of 4, or 0, 13 and 26 of 40.
            const std::size_t i1 = b, i2 = b + n / 3, i3 = b + 2 * n / 3;
            const Vec3 v1 = {px[i1] - px[i2], py[i1] - py[i2], pz[i1] - pz[i2]};
            const Vec3 v2 = {px[i2] - px[i3], py[i2] - py[i3], pz[i2] - pz[i3]};
            const Vec3 nrm = {v1[1] * v2[2] - v1[2] * v2[1], v1[2] * v2[0] - v1[0] * v2[2],
                              v1[0] * v2[1] - v1[1] * v2[0]};
            const double len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
            double s = (nrm[0] * light[0] + nrm[1] * light[1] + nrm[2] * light[2]) / len;
            // Vertices on one line or in one spot have a normal of length zero and give 0 / 0.
            // Such a polygon gets s = 0, which is brightness 0.65.
            if (std::isnan(s))
                s = 0;
            // Facing the light (s = 1) gives 1 and facing away (s = -1) gives 0.3. Alpha is not
            // shaded.
            const double f = 0.3 + (s + 1) / 2 * 0.7;
            cs3[i] = {f * colour.r, f * colour.g, f * colour.b, colour.a};
        }
        pc->setFacecolors(std::move(cs3));
    } else {
        pc->setFacecolors({colour});
    }
    if (o.edgecolor.isValid())
        pc->setEdgecolors({toRgba(o.edgecolor)});
    if (o.linewidth)
        pc->setLinewidth(*o.linewidth);
    if (o.alpha)
        pc->setAlpha(o.alpha);
    pc->setLabel(o.label.isEmpty() ? QStringLiteral("_child%1").arg(children().size()) : o.label);
    addArtist(pc, false);
    autoScaleXyz(X, Y, Z, had);
    return pc;
}

// Turns the view by a drag given in pixels, measured as shares of the picture window.
void Axes3D::dragRotate(QPointF from, QPointF to)
{
    const TransformPtr inv = transData()->inverted();
    const QPointF a = inv->map(from), b = inv->map(to);
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    if (dx == 0 && dy == 0)
        return;
    const auto [x0, x1] = xlim();
    const auto [y0, y1] = ylim();
    const double w = x1 - x0, h = y1 - y0;
    const double roll = m_roll * std::numbers::pi / 180;
    // A drag across the whole window turns by 180 degrees. Without roll, a dy of a tenth of the
    // height lowers the elevation by 18 degrees, and a dx of a tenth of the width lowers the
    // azimuth by 18. The roll mixes the two, so that the box follows the pointer in a tilted
    // picture. The sums are not wrapped here; proj() and formatCoord() pass them through
    // normAngle().
    m_elev += -(dy / h) * 180 * std::cos(roll) + (dx / w) * 180 * std::sin(roll);
    m_azim += -(dy / h) * 180 * std::sin(roll) - (dx / w) * 180 * std::cos(roll);
    markStale();
}

// Only the vertical part of the drag counts. The three ranges change by the same share, so the
// zoom is even.
void Axes3D::dragZoom(QPointF from, QPointF to)
{
    const TransformPtr inv = transData()->inverted();
    const QPointF a = inv->map(from), b = inv->map(to);
    const auto [y0, y1] = ylim();
    const double df = (b.y() - a.y()) / (y1 - y0);
    if (df == 0)
        return;
    for (int i = 0; i < 3; ++i) {
        // a log z axis widens by decades
        const Scale &sc = *m_axes3[std::size_t(i)]->scale();
        const auto [lo, hi] = scaledLim(i);
        const double d = (hi - lo) * df;
        // With df = 0.1 limits of 0 to 10 become -1 to 11, and a negative df narrows them.
        // Autoscaling goes off, so that new data does not undo the zoom.
        setLim(i, sc.inverse(lo - d), sc.inverse(hi + d), false);
    }
}

// Stores the current matrix in m_M and lets the 3-D children project themselves with it. It has to
// run before the axes and children are drawn, as it also settles the order in which the
// collections are painted.
void Axes3D::projectChildren()
{
    const Projection3D p3 = projection();
    m_M = p3.m;
    // collections far to near above the axes (their order numbers start at 2.5); lines keep theirs
    struct Depth {
        Artist *a;
        double depth;
    };
    std::vector<Depth> cols;
    for (const ArtistPtr &a : children()) {
        auto *p = dynamic_cast<Artist3D *>(a.get());
        if (!p)
            continue;
        const double d = p->project(p3);
        // Lines are projected but not sorted. Hidden collections are projected too, yet take no
        // place in the order.
        if (!dynamic_cast<Line3D *>(a.get()) && a->visible())
            cols.push_back({a.get(), d});
    }
    // The deepest comes first and gets the lowest order number: depths 0.2, 0.9 and 0.5 get 4.5,
    // 2.5 and 3.5. A stable sort keeps the order of the children where depths are equal.
    std::stable_sort(cols.begin(), cols.end(), [](const Depth &x, const Depth &y) { return x.depth > y.depth; });
    double z = 2.5;
    for (const Depth &d : cols) {
        // set directly: a drawing's bookkeeping, not a change of the figure
        d.a->setZorder(z);
        z += 1;
    }
}

namespace {

// The inverse of a 4x4 matrix by Gauss-Jordan elimination with partial pivoting; false when
// it is singular.
bool invert4(const Mat4 &m, Mat4 &out)
{
    // The left half starts as m and the right half as the identity. The row steps that turn the
    // left into the identity turn the right into the inverse.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            a[r][c] = c < 4 ? m[std::size_t(r * 4 + c)] : (c - 4 == r ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        // The largest entry of the column becomes the pivot, which keeps rounding errors small and
        // avoids a zero where another row can serve.
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c]))
                p = r;
        if (a[p][c] == 0)
            return false;
        std::swap(a[p], a[c]);
        // A copy is needed, since the pivot itself becomes 1 during the division. The factor f
        // below is copied for the same reason.
        const double d = a[c][c];
        for (double &v : a[c])
            v /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[std::size_t(r * 4 + c)] = a[r][c + 4];
    return true;
}

// Distance of p from the segment a-b in the picture plane.
double segmentDistance(const Vec3 &a, const Vec3 &b, double px, double py)
{
    const double x21 = b[0] - a[0], y21 = b[1] - a[1], x01 = px - a[0], y01 = py - a[1];
    // u is how far along the segment the nearest point lies, held between its ends. For a = (0,
    // 0), b = (4, 0) and p = (5, 3) it is 1.25, cut to 1, and the distance is hypot(1, 3), about
    // 3.16.
    const double u = std::clamp((x01 * x21 + y01 * y21) / (x21 * x21 + y21 * y21), 0.0, 1.0);
    return std::hypot(x01 - u * x21, y01 - u * y21);
}

QString withMinusSign(QString s)
{
    return rc().flag("axes.unicode_minus") ? s.replace(QLatin1Char('-'), QChar(0x2212)) : s;
}

}  // namespace

// A point in the picture stands for a whole line of sight, so a depth has to be chosen before it
// can be turned back into x, y and z. The depth comes from the nearest edge of the box. While the
// view is being turned, the angles are reported instead.
QString Axes3D::formatCoord(double xd, double yd, bool turning) const
{
    if (!m_drawn)
        return {};
    if (turning) {
        auto angle = [](double a) { return withMinusSign(QString::number(normAngle(a), 'f', 0)) + QChar(0x00B0); };
        return QStringLiteral("elevation=%1, azimuth=%2, roll=%3").arg(angle(m_elev), angle(m_azim), angle(m_roll));
    }
    // the corners of the box through the projection, and its twelve edges
    std::array<Vec3, 8> c;
    for (int i = 0; i < 8; ++i) {
        // The same corner order as unitCube(), but on the plain limits without the widening that
        // the axes use.
        const int ix = (i == 1 || i == 2 || i == 5 || i == 6), iy = (i == 2 || i == 3 || i == 6 || i == 7), iz = i >= 4;
        const auto zl = scaledLim(2);
        const double x = ix ? m_lim[0].second : m_lim[0].first, y = iy ? m_lim[1].second : m_lim[1].first,
                     z = iz ? zl.second : zl.first;
        c[std::size_t(i)] = plot::projectPoint(m_M, x, y, z);
    }
    static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                     {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
    int best = 0;
    double bestDist = std::numeric_limits<double>::infinity();
    for (int e = 0; e < 12; ++e) {
        const double d = segmentDistance(c[std::size_t(edges[e][0])], c[std::size_t(edges[e][1])], xd, yd);
        if (d < bestDist) {
            bestDist = d;
            best = e;
        }
    }
    // the depth of the nearest point of that edge, weighted by the distances to its ends
    const Vec3 &p0 = c[std::size_t(edges[best][0])], &p1 = c[std::size_t(edges[best][1])];
    // The weights are crossed, so the nearer end counts more: with d0 = 1 and d1 = 3 the depth is
    // 0.75 of p0's plus 0.25 of p1's.
    const double d0 = std::hypot(p0[0] - xd, p0[1] - yd), d1 = std::hypot(p1[0] - xd, p1[1] - yd), dt = d0 + d1;
    const double depth = d1 / dt * p0[2] + d0 / dt * p1[2];
    Mat4 inv;
    if (!invert4(m_M, inv))
        return {};
    // The point goes back through the inverse in homogeneous form; dividing by w[3] further down
    // undoes the perspective.
    const double v[4] = {xd, yd, depth, 1};
    double w[4];
    for (int r = 0; r < 4; ++r)
        w[r] = inv[std::size_t(r * 4)] * v[0] + inv[std::size_t(r * 4 + 1)] * v[1] +
               inv[std::size_t(r * 4 + 2)] * v[2] + inv[std::size_t(r * 4 + 3)] * v[3];
    // significant digits for what one pixel of the picture window tells apart
    const auto [wx0, wx1] = xlim();
    // The width of one pixel in picture units. The lower bound of 1 avoids dividing by zero when
    // the box has no width.
    const double px = std::fabs(wx1 - wx0) / std::max(1.0, windowBox().width());
    auto format = [px](double value) {
        if (!std::isfinite(value))
            return withMinusSign(QString::number(value));
        const double delta = px == 0 ? std::fabs(std::nextafter(value, HUGE_VAL) - value) : px;
        // Digits before the point plus the decimals that delta can tell apart. A value of 123.4
        // with delta 0.0005 gives 3 + 4 = 7 significant digits.
        const int digits = std::max(0, (value != 0 ? int(std::floor(std::log10(std::fabs(value)))) + 1 : 1) -
                                           int(std::floor(std::log10(delta))));
        return withMinusSign(percentFormat(QStringLiteral("%-#.%1g").arg(digits), value));
    };
    // The matrix works on scaled z, so the result goes back through the inverse scale; x and y
    // were never scaled.
    const double z = m_axes3[2]->scale()->inverse(w[2] / w[3]);
    return QStringLiteral("x=%1, y=%2, z=%3").arg(format(w[0] / w[3]), format(w[1] / w[3]), format(z));
}

void Axes3D::draw(Renderer &r)
{
    if (!m_visible)
        return;
    // The aspect is applied before the window box is read, so that the background and the
    // projection use the final box.
    applyAspect();
    const Bbox box = windowBox();
    if (patchVisible())
        r.fillRect(box, plot::toRgba(facecolor()).toQColor());
    projectChildren();
    // From here on formatCoord() has a drawn view to report on; before the first draw it returns
    // an empty string.
    m_drawn = true;
    // the titles above the box, as the library's automatic title place leaves them (the 0.92 its
    // set_title gives a 3-D title is undone by that placing when drawn)
    layoutTitles(r.dpi(), Bbox::null());
    if (m_axis3dOn && axisOn()) {
        // Two passes: the panes of the three axes go down first, then their lines, grids and
        // ticks, and the children are painted over both.
        for (const auto &a : m_axes3)
            a->drawPane(r);
        for (const auto &a : m_axes3)
            a->draw(r);
    }
    drawInZOrder(r, {});
    m_extent = box;
    m_stale = false;
}

Bbox Axes3D::tightBbox(double dpi, bool forLayout)
{
    applyAspect();
    // Layout may run before a draw or after a change of view, so the matrix is computed anew for
    // layoutExtent(). The children are not projected here.
    m_M = proj();
    Bbox b = windowBox();
    // For layout the axis labels are left out of the extent, while the tick labels still count.
    if (m_axis3dOn && axisOn())
        for (const auto &a : m_axes3)
            b = b.unite(a->layoutExtent(dpi, !forLayout));
    layoutTitles(dpi, Bbox::null());
    return uniteTitles(b, dpi);
}

}  // namespace tvn::plot
