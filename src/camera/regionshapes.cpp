/*
 * Holds a rectangle or band as position, size and angle, draws it over the plot and turns mouse
 * drags into new states. A press records what selectTest hit, each move passes through moveHandle
 * or translateTo, and both end in setState, which announces a real change. Handles are stored in
 * the shape's own 0 to 1 frame, so they follow any state without being updated. The drawn offset
 * is kept apart from the state: it is added for drawing, hit tests and bounds, and taken off a
 * dragged handle point before the state is worked out. The two concrete shapes differ mainly in
 * their handles.
 */
#include "camera/regionshapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QMouseEvent>

#include "base/errorboundary.h"
#include "base/errors.h"

namespace tvn::camera {

namespace {
// The shortest width, height or handle-to-centre distance a drag may leave, so later divisions by
// these lengths stay finite.
constexpr double kMinSide = 1e-6;
constexpr double kSlack = 1e-9;  // rounding room at the bounds

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// Turns p about (0, 0): (1, 0) by 90 degrees gives (0, 1). The negated angle undoes it, which
// moveHandle uses to get back into the shape's frame.
QPointF rotate(QPointF p, double degrees)
{
    const double a = radians(degrees), c = std::cos(a), s = std::sin(a);
    return {c * p.x() - s * p.y(), s * p.x() + c * p.y()};
}

QString nameText(const std::optional<QString> &name)
{
    return name.value_or(QStringLiteral("None"));
}
}  // namespace

RoiItem::RoiItem(QCustomPlot *plot, QPointF pos, QSizeF size, double angle, const QPen &pen)
    : QCPAbstractItem(plot), m_state{pos, size, angle}, m_pen(pen)
{
    // A query limited to selectable items now gets -1 from selectTest, while other queries can
    // still hit the shape.
    setSelectable(false);
    if (QCPLayer *items = plot->layer(QStringLiteral("items")))
        setLayer(items);
    // A cosmetic pen keeps its line width in screen pixels under any painter scaling.
    m_pen.setCosmetic(true);
}

// The new state is stored before the signal, so a receiver reads it through state(). An equal
// state ends here without a signal, so a receiver that writes the same state back starts no loop.
void RoiItem::setState(const RoiState &state, bool update)
{
    if (state == m_state)
        return;
    m_state = state;
    if (update)
        emit regionChanged(this);
}

void RoiItem::moveBy(double dx, double dy)
{
    // Shifts add up over calls; the state stays as it is and no signal goes out.
    m_offset += QPointF(dx, dy);
}

// Scales (u, v) by the size, turns it about the origin corner, then adds the position. With
// position (10, 20), size 4 x 2 and angle 90, (1, 0) gives (4, 0), then (0, 4), then (10, 24).
QPointF RoiItem::local(const RoiState &s, double u, double v) const
{
    return s.pos + rotate(QPointF(u * s.size.width(), v * s.size.height()), s.angle);
}

QPointF RoiItem::handlePoint(int i) const
{
    const Handle &h = m_handles.at(std::size_t(i));
    return local(m_state, h.pos.x(), h.pos.y()) + m_offset;
}

QPolygonF RoiItem::outline() const
{
    QPolygonF p;
    for (const QPointF uv : {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)})
        p << local(m_state, uv.x(), uv.y()) + m_offset;
    return p;
}

// Tests the upright box round the four drawn corners, so a turned shape counts with its full
// extent. Without maxBounds every state passes.
bool RoiItem::inside(const RoiState &s) const
{
    if (!maxBounds)
        return true;
    QPolygonF p;
    for (const QPointF uv : {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)})
        p << local(s, uv.x(), uv.y()) + m_offset;
    const QRectF b = p.boundingRect(), m = *maxBounds;
    return b.left() >= m.left() - kSlack && b.top() >= m.top() - kSlack && b.right() <= m.right() + kSlack &&
           b.bottom() <= m.bottom() + kSlack;
}

bool RoiItem::checkPointMove(int, QPointF, Qt::KeyboardModifiers)
{
    return true;
}

bool RoiItem::moveHandle(int i, QPointF target, Qt::KeyboardModifiers modifiers)
{
    // A NaN or infinite target must stop here, before it can reach the state.
    if (i < 0 || std::size_t(i) >= m_handles.size() || !std::isfinite(target.x()) || !std::isfinite(target.y()))
        return false;
    // The veto sees the point as drawn, offset included; only after it is the offset taken off.
    if (!checkPointMove(i, target, modifiers))
        return false;
    const Handle &h = m_handles[std::size_t(i)];
    const RoiState s = m_state;
    const QPointF t = target - m_offset;
    RoiState next = s;
    switch (h.kind) {
    case HandleKind::Translate: {
        // Moves the shape by the gap between the handle and the target. translateTo shifts back
        // into the bounds instead of refusing, so the state may end up unchanged, hence the
        // comparison.
        translateTo(s.pos + (t - local(s, h.pos.x(), h.pos.y())));
        return m_state != s;
    }
    case HandleKind::Scale: {
        // The handle follows the point along the axes where it stands apart from its centre.
        const QPointF l = rotate(t - s.pos, -s.angle);
        // An axis on which handle and centre coincide keeps its side, which also avoids a division
        // by zero. For a 10 x 6 shape with handle (0, 0) and centre (1, 1), a drag to (2, 1) in
        // the shape's frame gives width (2 - 10) / (0 - 1) = 8 and height (1 - 6) / (0 - 1) = 5.
        double w = s.size.width(), hgt = s.size.height();
        if (h.pos.x() != h.center.x())
            w = (l.x() - h.center.x() * s.size.width()) / (h.pos.x() - h.center.x());
        if (h.pos.y() != h.center.y())
            hgt = (l.y() - h.center.y() * s.size.height()) / (h.pos.y() - h.center.y());
        // Written as negated comparisons so that a NaN side is refused too.
        if (!(w >= kMinSide) || !(hgt >= kMinSide))
            return false;  // sizes never turn inside out
        next.size = QSizeF(w, hgt);
        break;
    }
    case HandleKind::ScaleRotate: {
        const QPointF c = local(s, h.center.x(), h.center.y());
        // The arms from the centre to the handle's old and new place: their length ratio
        // stretches, their difference in direction turns. An arm going from (10, 0) to (0, 20)
        // doubles the side and adds 90 degrees.
        const QPointF v0 = local(s, h.pos.x(), h.pos.y()) - c, v1 = t - c;
        const double l0 = std::hypot(v0.x(), v0.y()), l1 = std::hypot(v1.x(), v1.y());
        if (!(l0 > 0) || !(l1 >= kMinSide))
            return false;
        const double k = l1 / l0;
        // Only a side along which the handle stands apart from its centre is stretched, so a
        // band's end handles leave its width alone.
        next.size = QSizeF(h.pos.x() != h.center.x() ? s.size.width() * k : s.size.width(),
                           h.pos.y() != h.center.y() ? s.size.height() * k : s.size.height());
        next.angle = s.angle + (std::atan2(v1.y(), v1.x()) - std::atan2(v0.y(), v0.x())) * 180 / std::numbers::pi;
        break;
    }
    }
    // The handle's centre keeps its place.
    const QPointF c = local(s, h.center.x(), h.center.y());
    // Solves for the origin that puts the centre back at c. In the 10 x 6 example the far corner
    // stays and the origin moves by (10 - 8, 6 - 5) = (2, 1).
    next.pos = c - rotate(QPointF(h.center.x() * next.size.width(), h.center.y() * next.size.height()), next.angle);
    // A resize or turn that leaves the bounds is dropped whole, with the state untouched; only
    // translations are shifted back.
    if (!inside(next))
        return false;
    setState(next);
    return m_state != s;
}

// The bounds apply to the drawn corners, offset included, so the position in the state may itself
// lie outside maxBounds.
void RoiItem::translateTo(QPointF pos)
{
    if (!std::isfinite(pos.x()) || !std::isfinite(pos.y()))
        return;
    RoiState next = m_state;
    next.pos = pos;
    if (maxBounds) {
        QPolygonF p;
        for (const QPointF uv : {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)})
            p << local(next, uv.x(), uv.y()) + m_offset;
        const QRectF b = p.boundingRect(), m = *maxBounds;
        double dx = 0, dy = 0;
        // The right edge is corrected first and the left edge second, so the left wins when the
        // shape is wider than the bounds. For bounds 0 to 100, a box from -5 to 115 first gets dx
        // = -15, then dx = 5, and starts at 0. Top and bottom work alike.
        if (b.right() > m.right())
            dx = m.right() - b.right();
        if (b.left() + dx < m.left())
            dx = m.left() - b.left();
        if (b.bottom() > m.bottom())
            dy = m.bottom() - b.bottom();
        if (b.top() + dy < m.top())
            dy = m.top() - b.top();
        next.pos += QPointF(dx, dy);
    }
    setState(next);
}

// The returned index is the one moveHandle and handlePoint take. Handles are only ever appended,
// so it stays valid.
int RoiItem::addScaleHandle(QPointF pos, QPointF center, const QString &name)
{
    m_handles.push_back({HandleKind::Scale, pos, center, name});
    return int(m_handles.size()) - 1;
}

int RoiItem::addScaleRotateHandle(QPointF pos, QPointF center, const QString &name)
{
    m_handles.push_back({HandleKind::ScaleRotate, pos, center, name});
    return int(m_handles.size()) - 1;
}

int RoiItem::addTranslateHandle(QPointF pos, const QString &name)
{
    // The centre is merely filled in with the handle's own place; moveHandle returns before using
    // it for this kind.
    m_handles.push_back({HandleKind::Translate, pos, pos, name});
    return int(m_handles.size()) - 1;
}

// Drawing, hit tests and drags all convert through the bottom and left axes of the clip rectangle,
// so they agree on where the shape is.
QPointF RoiItem::toPixels(QPointF c) const
{
    QCPAxisRect *r = clipAxisRect();
    return {r->axis(QCPAxis::atBottom)->coordToPixel(c.x()), r->axis(QCPAxis::atLeft)->coordToPixel(c.y())};
}

QPointF RoiItem::toCoords(QPointF p) const
{
    QCPAxisRect *r = clipAxisRect();
    return {r->axis(QCPAxis::atBottom)->pixelToCoord(p.x()), r->axis(QCPAxis::atLeft)->pixelToCoord(p.y())};
}

// Returns 0 for a hit and -1 for a miss, and puts the handle index, or -1 for the body, into
// `details` for mousePressEvent. Handles come first because they overlap the body; where two
// overlap, the one added earlier wins. With handleSize 5 the reach is 7 pixels each way.
double RoiItem::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const
{
    if (onlySelectable && !mSelectable)
        return -1;
    for (std::size_t i = 0; i < m_handles.size(); ++i) {
        const QPointF d = toPixels(handlePoint(int(i))) - pos;
        if (std::abs(d.x()) <= handleSize + 2 && std::abs(d.y()) <= handleSize + 2) {
            if (details)
                *details = int(i);
            return 0;
        }
    }
    QPolygonF poly;
    for (QPointF c : outline())
        poly << toPixels(c);
    if (!poly.containsPoint(pos, Qt::OddEvenFill))
        return -1;
    if (details)
        *details = -1;
    return 0;
}

void RoiItem::mousePressEvent(QMouseEvent *event, const QVariant &details)
{
    tvn::guarded(QStringLiteral("region drag"), [&] {
        if (event->button() != Qt::LeftButton) {
            // An ignored press is passed on by the plot instead of starting a drag here.
            event->ignore();
            return;
        }
        m_grab = details.toInt();
        const QPointF at = toCoords(event->position());
        // Keeps the distance between cursor and grabbed point, so the shape does not jump on the
        // first move. The handle point includes the offset and the body position does not,
        // matching what moveHandle and translateTo expect.
        m_grabDelta = (m_grab >= 0 ? handlePoint(m_grab) : m_state.pos) - at;
        event->accept();
    });
}

void RoiItem::mouseMoveEvent(QMouseEvent *event, const QPointF &)
{
    tvn::guarded(QStringLiteral("region drag"), [&] {
        if (m_grab == -2)
            return;
        const QPointF t = toCoords(event->position()) + m_grabDelta;
        if (m_grab >= 0)
            moveHandle(m_grab, t, event->modifiers());
        else
            translateTo(t);
        layer()->replot();
    });
}

void RoiItem::mouseReleaseEvent(QMouseEvent *, const QPointF &)
{
    // Moves are ignored from here until the next left press.
    m_grab = -2;
}

void RoiItem::draw(QCPPainter *painter)
{
    tvn::guarded(QStringLiteral("draw"), [&] {
        QPolygonF poly;
        for (QPointF c : outline())
            poly << toPixels(c);
        painter->setPen(m_pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPolygon(poly);
        // The fill is set only after the outline is drawn, otherwise the region would cover the
        // image. Squares scale, circles stretch and turn, diamonds move.
        painter->setBrush(m_pen.color());
        const double r = handleSize;
        for (std::size_t i = 0; i < m_handles.size(); ++i) {
            const QPointF p = toPixels(handlePoint(int(i)));
            switch (m_handles[i].kind) {
            case HandleKind::Scale:
                painter->drawRect(QRectF(p - QPointF(r, r), QSizeF(2 * r, 2 * r)));
                break;
            case HandleKind::ScaleRotate:
                painter->drawEllipse(p, r, r);
                break;
            case HandleKind::Translate:
                painter->drawPolygon(
                    QPolygonF{p + QPointF(0, -r), p + QPointF(r, 0), p + QPointF(0, r), p + QPointF(-r, 0)});
                break;
            }
        }
    });
}

// ---- QuadROI ------------------------------------------------------------------------------

QuadROI::QuadROI(QCustomPlot *plot, QPointF pos, QSizeF size, bool, bool, const std::optional<QString> &name_,
                 const QPen &pen)
    : RoiItem(plot, pos, size, 0, pen), name(name_)
{
    const QString n = nameText(name);
    // Each corner has the opposite corner as its centre, so that one stays put while this one is
    // dragged.
    const int h1 = addScaleHandle({0, 0}, {1, 1}, n + QStringLiteral("_h1"));
    const int h2 = addScaleHandle({1, 0}, {0, 1}, n + QStringLiteral("_h2"));
    const int h3 = addScaleHandle({0, 1}, {1, 0}, n + QStringLiteral("_h3"));
    const int h4 = addScaleHandle({1, 1}, {0, 0}, n + QStringLiteral("_h4"));
    addTranslateHandle({0.5, 0}, n + QStringLiteral("_h5"));
    // Sharing the centre's horizontal place, this handle changes the height only, and evenly about
    // the middle: pulling it out by 1 adds 2. It and the move handle are not in hdict, so reset
    // leaves them out.
    addScaleHandle({0.5, 1}, {0.5, 0.5}, n + QStringLiteral("_h6"));
    hdict = {
        {QStringLiteral("h1"), h1}, {QStringLiteral("h2"), h2}, {QStringLiteral("h3"), h3}, {QStringLiteral("h4"), h4}};
}

bool QuadROI::checkPointMove(int, QPointF pos, Qt::KeyboardModifiers)
{
    return viewbound && pos.x() >= viewbound->left() && pos.x() <= viewbound->right() && pos.y() >= viewbound->top() &&
           pos.y() <= viewbound->bottom();
}

void QuadROI::reset()
{
    if (!oldpos)
        throw ValueError(QStringLiteral("no saved handle positions"));
    // Each corner goes through moveHandle with its veto and bounds; a refused move is passed over
    // and the loop goes on.
    for (std::size_t i = 0; i < hdict.size(); ++i) {
        if (i >= oldpos->size())
            throw IndexError(QStringLiteral("list index out of range"));
        moveHandle(hdict[i].second, (*oldpos)[i]);
    }
}

bool QuadROI::checkpos(QPointF pos) const
{
    // `dim` is (rows, columns), so x is held against the second value. Both ends count as inside.
    return 0 <= pos.x() && pos.x() <= double(dim.second) && 0 <= pos.y() && pos.y() <= double(dim.first);
}

// ---- LineROI ------------------------------------------------------------------------------

namespace {
// Moves the origin half the width sideways so that p1 and p2 lie on the centre line. From (0, 0)
// to (10, 0) with width 4 the origin is (0, -2), the size 10 x 4 and the angle 0. Coinciding
// points give length 0 and angle 0.
RoiState bandState(QPointF p1, QPointF p2, double width)
{
    const QPointF d = p2 - p1;
    const double l = std::hypot(d.x(), d.y());
    const double ra = std::atan2(d.y(), d.x());
    const QPointF c(width / 2.0 * std::sin(ra), -width / 2.0 * std::cos(ra));
    return {p1 + c, QSizeF(l, width), ra * 180 / std::numbers::pi};
}
}  // namespace

LineROI::LineROI(QCustomPlot *plot, QPointF pos1, QPointF pos2, double width, const std::optional<QString> &name,
                 const QPen &pen)
    : RoiItem(plot, bandState(pos1, pos2, width).pos, bandState(pos1, pos2, width).size,
              bandState(pos1, pos2, width).angle, pen)
{
    handleSize = 6;
    const QString n = nameText(name);
    // The end handles sit on the centre line and use each other's place as centre, so dragging one
    // end keeps the other fixed.
    addScaleRotateHandle({0, 0.5}, {1, 0.5}, n + QStringLiteral("_h1"));
    addScaleRotateHandle({1, 0.5}, {0, 0.5}, n + QStringLiteral("_h2"));
    addScaleHandle({0.5, 1}, {0.5, 0.5}, n + QStringLiteral("_r1"));
}

// Judges the dragged point alone, edges included; moveHandle tests the whole band against
// maxBounds afterwards.
bool LineROI::checkPointMove(int, QPointF pos, Qt::KeyboardModifiers)
{
    return viewbound && pos.x() >= viewbound->left() && pos.x() <= viewbound->right() && pos.y() >= viewbound->top() &&
           pos.y() <= viewbound->bottom();
}

}  // namespace tvn::camera
