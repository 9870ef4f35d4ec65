/*
 * Draws a rotatable rectangle and a line segment over an image, lets the mouse drag them, and
 * reads the image samples under them. The stored geometry is in axis coordinates; it is converted
 * to pixels for drawing and hit tests, and mouse positions are converted back. A drag runs in
 * order: selectTest puts the part that was hit into details, the press turns that into a grab and
 * saves the geometry, moves compute new geometry from the saved one, and the release ends the
 * grab. Both setters signal a change but do not repaint, so the move handlers replot the layer
 * themselves.
 */
#include "fastview/rectroi.h"

#include "fastview/roigeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <QMouseEvent>

#include "base/errorboundary.h"
#include "fastview/imageitem.h"

namespace tvn::fastview {

namespace {
constexpr double kHandle = 5;  // handle half-size in pixels
constexpr double kMinSide = 1e-9;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}
}  // namespace

// A centre i + 0.5 is at or past lo exactly when i >= lo - 0.5, hence the ceil on both bounds. For
// lo = 1.2 and hi = 3.5 this gives ceil(0.7) = 1 and ceil(3.0) = 3, so pixels 1 and 2; the centre
// 3.5 equals hi and is left out.
PixelRange coveredPixels(double lo, double hi, long long count)
{
    // Written as a negated comparison so that a NaN bound also gives the empty range.
    if (!(lo < hi) || count <= 0)
        return {};
    // Clamped while still a double, because converting an out-of-range double to an integer is
    // undefined.
    const double first = std::clamp(std::ceil(lo - 0.5), 0.0, double(count));
    const double stop = std::clamp(std::ceil(hi - 0.5), 0.0, double(count));
    return {static_cast<long long>(first), static_cast<long long>(std::max(first, stop))};
}

RectRoi::RectRoi(QCustomPlot *plot, QPointF pos, QSizeF size, double angle) : QCPAbstractItem(plot)
{
    // Click selection is off, but dragging still works: QCustomPlot looks for the receiver of a
    // press without requiring it to be selectable.
    setSelectable(false);
    // Without a layer of this name the item stays on the plot's current layer.
    if (QCPLayer *items = plot->layer(QStringLiteral("items")))
        setLayer(items);
    m_pen.setCosmetic(true);
    setState({pos, size, angle});
}

void RectRoi::setState(const RoiState &s)
{
    RoiState next = s;
    // The order of the std::max arguments matters: a NaN side compares false and becomes kMinSide.
    // A negative side, from dragging the far corner past the position, ends there too, so the
    // region never flips over.
    next.size = QSizeF(std::max(kMinSide, s.size.width()), std::max(kMinSide, s.size.height()));
    if (next == m_state)
        return;
    m_state = next;
    emit regionChanged(this);
}

// Scales (u, v) by the size, then turns the result about the position. With position (2, 3), size
// 4 x 1 and angle 90, at(1, 0) is (2, 7).
QPointF RectRoi::at(double u, double v) const
{
    const double a = radians(m_state.angle), c = std::cos(a), s = std::sin(a);
    const double x = u * m_state.size.width(), y = v * m_state.size.height();
    return m_state.pos + QPointF(c * x - s * y, s * x + c * y);
}

std::vector<QPointF> RectRoi::corners() const
{
    return {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
}

RoiReadOut RectRoi::readOut(ImageItem &image) const
{
    RoiReadOut out;
    const QRectF r = image.rect();
    if (image.imageWidth() == 0 || r.width() <= 0 || r.height() <= 0)
        return out;
    // One cell per image pixel along each side of the region.
    const double px = r.width() / image.imageWidth(), py = r.height() / image.imageHeight();
    // A side of 10.4 over pixels 0.5 wide is 20.8 pixels, so 21 cells. Even the smallest region
    // gives one cell.
    out.width = std::max(1, int(std::lround(m_state.size.width() / px)));
    out.height = std::max(1, int(std::lround(m_state.size.height() / py)));
    out.values.resize(std::size_t(out.width) * std::size_t(out.height));
    // This copy shares ownership of the samples, so they stay alive for the whole loop.
    const SampleSource values = image.samples();
    for (int j = 0; j < out.height; ++j)
        for (int i = 0; i < out.width; ++i) {
            const QPointF p = at((i + 0.5) / out.width, (j + 0.5) / out.height);
            // Column and row stay doubles until the bounds test has passed, since a negative or
            // NaN value must not be converted to an index.
            const double col = std::floor((p.x() - r.left()) / px);
            const double row = std::floor((p.y() - r.top()) / py);
            double v = std::numeric_limits<double>::quiet_NaN();
            if (col >= 0 && row >= 0 && col < image.imageWidth() && row < image.imageHeight())
                v = values.at(std::size_t(row) * std::size_t(image.imageWidth()) + std::size_t(col));
            out.values[std::size_t(j) * std::size_t(out.width) + std::size_t(i)] = v;
        }
    return out;
}

QPointF RectRoi::toPixels(QPointF c) const
{
    return coordToPixels(*this, c);
}

QPointF RectRoi::toCoords(QPointF p) const
{
    return pixelsToCoord(*this, p);
}

double RectRoi::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const
{
    if (onlySelectable && !mSelectable)
        return -1;
    // A square zone of 6 pixels either way around the corner, one more than the drawn handle.
    auto near = [&](QPointF corner) {
        const QPointF d = toPixels(corner) - pos;
        return std::abs(d.x()) <= kHandle + 1 && std::abs(d.y()) <= kHandle + 1;
    };
    Grab grab = Grab::None;
    // Handles are tested before the inside, which they overlap. When the region is so small that
    // both handles overlap, scaling wins.
    if (near(at(1, 1)))
        grab = Grab::Scale;
    else if (near(at(0, 1)))
        grab = Grab::Rotate;
    else {
        QPolygonF poly;
        for (QPointF c : corners())
            poly << toPixels(c);
        if (poly.containsPoint(pos, Qt::OddEvenFill))
            grab = Grab::Move;
    }
    if (details)
        *details = int(grab);
    return grab == Grab::None ? -1 : 0;
}

void RectRoi::mousePressEvent(QMouseEvent *event, const QVariant &details)
{
    tvn::guarded(QStringLiteral("region drag"), [&] {
        // Details without a value convert to 0, which is Grab::None.
        m_grab = event->button() == Qt::LeftButton ? Grab(details.toInt()) : Grab::None;
        if (m_grab == Grab::None) {
            // An ignored press is offered to whatever lies beneath the region.
            event->ignore();
            return;
        }
        // Moves work from this snapshot and not from the previous move, so rounding and the
        // minimum size do not build up during a drag.
        m_grabState = m_state;
        m_grabCoord = toCoords(event->position());
        event->accept();
    });
}

void RectRoi::mouseMoveEvent(QMouseEvent *event, const QPointF &)
{
    tvn::guarded(QStringLiteral("region drag"), [&] {
        const QPointF c = toCoords(event->position());
        RoiState s = m_grabState;
        switch (m_grab) {
        case Grab::Move:
            s.pos += c - m_grabCoord;
            break;
        case Grab::Scale: {
            // The far corner follows the mouse in the region's own frame.
            const QPointF d = c - s.pos;
            const double a = radians(s.angle), co = std::cos(a), si = std::sin(a);
            // The inverse of the rotation in at(). At angle 90 with the mouse offset by (-2, 3)
            // from the position, the width becomes 3 and the height 2.
            s.size = QSizeF(co * d.x() + si * d.y(), -si * d.x() + co * d.y());
            break;
        }
        case Grab::Rotate: {
            // The side from the position to this corner points at the mouse.
            const QPointF d = c - s.pos;
            // At angle t that side points along (-sin t, cos t), hence the swapped and negated
            // arguments. An offset of (-5, 0) gives 90 degrees; results lie within -180 to 180.
            s.angle = std::atan2(-d.x(), d.y()) * 180 / std::numbers::pi;
            break;
        }
        case Grab::None:
            return;
        }
        setState(s);
        layer()->replot();
    });
}

void RectRoi::mouseReleaseEvent(QMouseEvent *, const QPointF &)
{
    // Also signalled after a click that grabbed the region without moving it.
    if (m_grab != Grab::None) {
        m_grab = Grab::None;
        emit regionChangeFinished(this);
    }
}

void RectRoi::draw(QCPPainter *painter)
{
    tvn::guarded(QStringLiteral("draw"), [&] {
        QPolygonF poly;
        for (QPointF c : corners())
            poly << toPixels(c);
        painter->setPen(m_pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPolygon(poly);
        // The outline needs an empty brush to leave the image visible; only the handles are
        // filled.
        painter->setBrush(m_pen.color());
        const QPointF scale = toPixels(at(1, 1)), turn = toPixels(at(0, 1));
        painter->drawRect(QRectF(scale - QPointF(kHandle, kHandle), QSizeF(2 * kHandle, 2 * kHandle)));
        painter->drawEllipse(turn, kHandle, kHandle);
    });
}

}  // namespace tvn::fastview

namespace tvn::fastview {

namespace {
// The image sample under an axis point, NaN off the image.
double sampleAt(const ImageItem &image, QPointF p)
{
    // Both divisions rely on readOut having returned early for an image without width or an empty
    // rect.
    const QRectF r = image.rect();
    const double col = std::floor((p.x() - r.left()) / (r.width() / image.imageWidth()));
    const double row = std::floor((p.y() - r.top()) / (r.height() / image.imageHeight()));
    if (col >= 0 && row >= 0 && col < image.imageWidth() && row < image.imageHeight())
        return image.samples().at(std::size_t(row) * std::size_t(image.imageWidth()) + std::size_t(col));
    return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

LineRoi::LineRoi(QCustomPlot *plot, QPointF a, QPointF b) : QCPAbstractItem(plot), m_a(a), m_b(b)
{
    setSelectable(false);
    if (QCPLayer *items = plot->layer(QStringLiteral("items")))
        setLayer(items);
    m_pen.setCosmetic(true);
}

void LineRoi::setEnds(QPointF a, QPointF b)
{
    if (a == m_a && b == m_b)
        return;
    m_a = a;
    m_b = b;
    emit regionChanged(this);
}

std::vector<double> LineRoi::readOut(ImageItem &image) const
{
    std::vector<double> out;
    const QRectF r = image.rect();
    if (image.imageWidth() == 0 || r.width() <= 0 || r.height() <= 0)
        return out;
    // The length measured in image pixels sets the number of steps.
    const QPointF d = m_b - m_a;
    // Each component is divided by its own pixel size, so pixels need not be square. With pixels
    // 0.5 x 2, a line of (1.5, 8) spans 3 and 4 pixels, so its length is 5 and it gets 5 samples,
    // at 0.1, 0.3 and so on to 0.9 of the way.
    const double len = std::hypot(d.x() / (r.width() / image.imageWidth()), d.y() / (r.height() / image.imageHeight()));
    const int n = std::max(1, int(std::lround(len)));
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        out.push_back(sampleAt(image, m_a + ((i + 0.5) / n) * d));
    return out;
}

QPointF LineRoi::toPixels(QPointF c) const
{
    return coordToPixels(*this, c);
}

QPointF LineRoi::toCoords(QPointF p) const
{
    return pixelsToCoord(*this, p);
}

double LineRoi::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const
{
    if (onlySelectable && !mSelectable)
        return -1;
    const QPointF a = toPixels(m_a), b = toPixels(m_b);
    auto within = [&](QPointF h) { return std::hypot(h.x() - pos.x(), h.y() - pos.y()) <= kHandle + 1; };
    // The first end wins when both handles are in reach, as on a line of zero length.
    Grab grab = within(a) ? Grab::A : within(b) ? Grab::B : Grab::None;
    if (grab == Grab::None && segmentDistance(pos, a, b) < mParentPlot->selectionTolerance())
        grab = Grab::Both;
    if (details)
        *details = int(grab);
    return grab == Grab::None ? -1 : segmentDistance(pos, a, b);
}

void LineRoi::mousePressEvent(QMouseEvent *event, const QVariant &details)
{
    tvn::guarded(QStringLiteral("region drag"), [&] {
        m_grab = event->button() == Qt::LeftButton ? Grab(details.toInt()) : Grab::None;
        if (m_grab == Grab::None) {
            event->ignore();
            return;
        }
        m_grabA = m_a;
        m_grabB = m_b;
        m_grabCoord = toCoords(event->position());
        event->accept();
    });
}

void LineRoi::mouseMoveEvent(QMouseEvent *event, const QPointF &)
{
    tvn::guarded(QStringLiteral("region drag"), [&] {
        const QPointF d = toCoords(event->position()) - m_grabCoord;
        switch (m_grab) {
        case Grab::A:
            // The offset is added to the saved end, so the end keeps its distance from the mouse
            // and does not jump to it.
            setEnds(m_grabA + d, m_b);
            break;
        case Grab::B:
            setEnds(m_a, m_grabB + d);
            break;
        case Grab::Both:
            // Both ends shift by the same offset, which keeps the line's length and direction.
            setEnds(m_grabA + d, m_grabB + d);
            break;
        case Grab::None:
            return;
        }
        layer()->replot();
    });
}

void LineRoi::mouseReleaseEvent(QMouseEvent *, const QPointF &)
{
    if (m_grab != Grab::None) {
        m_grab = Grab::None;
        emit regionChangeFinished(this);
    }
}

void LineRoi::draw(QCPPainter *painter)
{
    tvn::guarded(QStringLiteral("draw"), [&] {
        const QPointF a = toPixels(m_a), b = toPixels(m_b);
        painter->setPen(m_pen);
        painter->drawLine(QLineF(a, b));
        painter->setBrush(m_pen.color());
        painter->drawEllipse(a, kHandle, kHandle);
        painter->drawEllipse(b, kHandle, kHandle);
    });
}

}  // namespace tvn::fastview
