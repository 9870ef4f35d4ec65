/*
 * Draws lines and bands that mark positions on one axis of a plot and lets the mouse drag them.
 * AxisItem converts between pixels and coordinates, applies the bounds and runs the drag: a press
 * calls dragStart(), moves call dragTo() and redraw the item's layer, and the release calls
 * dragEnd(). InfiniteLine holds one value with an optional marker and label; LinearRegion holds
 * two edges, which may cross. Their setters clamp first and emit a signal only on a real change,
 * so listeners may write a value back without a loop.
 */
#include "fastview/lineitems.h"

#include <cmath>
#include <limits>

#include <QMouseEvent>

#include "base/errorboundary.h"
#include "fastview/tracecurve.h"
#include "fastview/traceplot.h"

namespace tvn::fastview {

namespace {
// Stands for a missing bound. Either side can be open by itself, so the two are tested separately
// with isnan.
constexpr double kOpen = std::numeric_limits<double>::quiet_NaN();
}

AxisItem::AxisItem(TracePlot *plot, Qt::Orientation orientation)
    : QCPAbstractItem(plot), m_pen(QColor(0xff, 0xff, 0x00), 1), m_orientation(orientation), m_min(kOpen), m_max(kOpen)
{
    setLayer(plot->itemLayer());
    setSelectable(false);
}

QCPAxis *AxisItem::axis() const
{
    QCPAxisRect *rect = clipAxisRect();
    // A vertical line stands at an x value and so moves along the bottom axis; a horizontal one
    // moves along the left axis.
    return m_orientation == Qt::Vertical ? rect->axis(QCPAxis::atBottom) : rect->axis(QCPAxis::atLeft);
}

void AxisItem::setBounds(double min, double max)
{
    m_min = min;
    m_max = max;
    // Called once both are stored, so that it sees the new pair and not a mix of old and new.
    boundsChanged();
}

double AxisItem::clampToBounds(double v) const
{
    // The upper bound is applied last and wins if the two are reversed: with min 5 and max 3, a
    // value of 4 becomes 5 and then 3.
    if (!std::isnan(m_min) && v < m_min)
        v = m_min;
    if (!std::isnan(m_max) && v > m_max)
        v = m_max;
    return v;
}

void AxisItem::setPen(const QPen &pen)
{
    m_pen = pen;
    // Cosmetic keeps the line's width in pixels whatever the painter's scale; it is set again here
    // because the new pen replaces the old one whole.
    m_pen.setCosmetic(true);
}

double AxisItem::pixelOf(double coord) const
{
    return axis()->coordToPixel(coord);
}

double AxisItem::coordAt(const QPointF &pos) const
{
    return axis()->pixelToCoord(m_orientation == Qt::Vertical ? pos.x() : pos.y());
}

double AxisItem::distanceAlong(const QPointF &pos, double coord) const
{
    // Measured in pixels, not axis units, so that it can be compared with the plot's selection
    // tolerance at any zoom.
    return std::abs((m_orientation == Qt::Vertical ? pos.x() : pos.y()) - pixelOf(coord));
}

void AxisItem::replotLayer()
{
    // The buffered layer alone: the trace's buffer is reused as it is.
    if (mParentPlot)
        layer()->replot();
}

void AxisItem::mousePressEvent(QMouseEvent *event, const QVariant &)
{
    tvn::guarded(QStringLiteral("line drag"), [&] {
        // The order matters: dragStart() records the grab, so it runs only for a left press on a
        // movable item.
        m_dragging =
            m_movable && event->button() == Qt::LeftButton && dragStart(coordAt(event->position()), event->position());
        if (m_dragging)
            event->accept();
        else
            event->ignore();
    });
}

void AxisItem::mouseMoveEvent(QMouseEvent *event, const QPointF &)
{
    tvn::guarded(QStringLiteral("line drag"), [&] {
        if (!m_dragging)
            return;
        dragTo(coordAt(event->position()));
        replotLayer();
    });
}

void AxisItem::mouseReleaseEvent(QMouseEvent *, const QPointF &)
{
    tvn::guarded(QStringLiteral("line drag"), [&] {
        if (!m_dragging)
            return;
        // Cleared before dragEnd(), so that code called from there finds the drag over.
        m_dragging = false;
        dragEnd();
    });
}

// ---------------------------------------------------------------------------------------------

InfiniteLine::InfiniteLine(TracePlot *plot, Qt::Orientation orientation, double value)
    : AxisItem(plot, orientation), m_value(value)
{
    // Plain text keeps a < in a label from being taken for markup.
    m_label.setTextFormat(Qt::PlainText);
}

void InfiniteLine::setValue(double value)
{
    // Clamped before the comparison: a line resting at its bound of 10 and pushed to 12 becomes 10
    // again and emits nothing.
    value = clampToBounds(value);
    if (value == m_value)
        return;
    m_value = value;
    emit positionChanged(this);
}

void InfiniteLine::setMarker(double fraction, double size)
{
    m_marker.emplace(fraction, size);
}

void InfiniteLine::setLabelText(const QString &text)
{
    // Set again each time, since setLabelHtml() may have left the label in rich text.
    m_label.setTextFormat(Qt::PlainText);
    m_label.setText(text);
    // Lays the new text out in the label's font, so that labelRect() measures what draw() will
    // paint.
    if (m_labelFont)
        m_label.prepare(QTransform(), *m_labelFont);
}

void InfiniteLine::setLabelHtml(const QString &html)
{
    m_label.setTextFormat(Qt::RichText);
    m_label.setText(html);
}

void InfiniteLine::setLabelWidth(double pixels)
{
    m_label.setTextWidth(pixels);
}

void InfiniteLine::setLabelPosition(double fraction)
{
    m_labelPosition = fraction;
}

void InfiniteLine::setLabelFont(const QFont &font)
{
    m_labelFont = font;
    m_label.prepare(QTransform(), font);  // the size used for placing follows the font
}

void InfiniteLine::setLabelColor(const QColor &color)
{
    m_labelColor = color;
}

double InfiniteLine::selectTest(const QPointF &pos, bool onlySelectable, QVariant *) const
{
    if (onlySelectable && !mSelectable)
        return -1;
    // Off the axis rect the line cannot be hit, although its coordinate would still give a
    // distance there.
    if (!clipAxisRect()->rect().contains(pos.toPoint()))
        return -1;
    return distanceAlong(pos, m_value);
}

bool InfiniteLine::dragStart(double coord, const QPointF &)
{
    // The line is seldom pressed dead centre: a line at 5 pressed at 5.2 gives -0.2. Added to a
    // pointer coordinate, this offset keeps the line from jumping to the pointer.
    m_grabOffset = m_value - coord;
    return true;
}

void InfiniteLine::draw(QCPPainter *painter)
{
    tvn::guarded(QStringLiteral("draw"), [&] {
        const QRect rect = clipAxisRect()->rect();
        const double p = pixelOf(m_value);
        const bool vertical = orientation() == Qt::Vertical;
        // One pixel of slack keeps a line lying exactly on the border visible. labelRect() makes
        // the same test, so line and label vanish together.
        if (vertical ? (p < rect.left() - 1 || p > rect.right() + 1) : (p < rect.top() - 1 || p > rect.bottom() + 1))
            return;
        painter->setPen(m_pen);
        painter->setBrush(Qt::NoBrush);
        // QRect::bottom() is top + height - 1, hence the + 1: a rect from 10 with height 100 has
        // bottom() 109 but ends at 110.
        if (vertical)
            painter->drawLine(QLineF(p, rect.top(), p, rect.bottom() + 1));
        else
            painter->drawLine(QLineF(rect.left(), p, rect.right() + 1, p));
        // Along the line, a fraction of the span counts from the bottom (vertical) or the left.
        auto along = [&](double f) {
            // In that rect, 0 gives 110 and 1 gives 10 for a vertical line.
            return vertical ? rect.bottom() + 1 - f * rect.height() : rect.left() + f * rect.width();
        };
        if (m_marker) {
            // a downward triangle on either orientation, as a level line's marker reads
            const double at = along(m_marker->first), s = m_marker->second / 2;
            const QPointF c = vertical ? QPointF(p, at) : QPointF(at, p);
            QPolygonF tri;
            tri << c + QPointF(-s, -s) << c + QPointF(s, -s) << c + QPointF(0, s);
            painter->setBrush(m_pen.color());
            painter->drawPolygon(tri);
        }
        if (!m_label.text().isEmpty()) {
            const QRectF box = labelRect();
            if (m_labelFill) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(*m_labelFill);
                painter->drawRect(box);
            }
            painter->setPen(m_labelColor);
            if (m_labelFont)
                painter->setFont(*m_labelFont);
            // Moved in by the padding that labelRect() added, so the text stands in the same place
            // with or without a background.
            painter->drawStaticText(box.topLeft() + QPointF(labelPad(), labelPad()), m_label);
        }
    });
}

void dressLevelLabel(InfiniteLine &line)
{
    line.setLabelColor(QColor(0xDA, 0xA5, 0x20));
    // Alpha 217 of 255 is about 85 percent, so what lies under the label still shows faintly.
    line.setLabelBackground(QColor(0, 0, 0, 217));
}

double InfiniteLine::labelPad() const
{
    return m_labelFill ? 2.0 : 0.0;
}

QRectF InfiniteLine::labelRect() const
{
    // An empty rectangle means that no label is on view, be it for want of text or because the
    // line is out of sight.
    if (m_label.text().isEmpty() || !clipAxisRect())
        return {};
    const QRect rect = clipAxisRect()->rect();
    const double p = pixelOf(m_value);
    const bool vertical = orientation() == Qt::Vertical;
    if (vertical ? (p < rect.left() - 1 || p > rect.right() + 1) : (p < rect.top() - 1 || p > rect.bottom() + 1))
        return {};
    // Along the line, a fraction of the span counts from the bottom (vertical) or the left.
    const double at =
        vertical ? rect.bottom() + 1 - m_labelPosition * rect.height() : rect.left() + m_labelPosition * rect.width();
    const QSizeF size = m_label.size();
    // Beside a vertical line the label starts 4 pixels to the right and is centred on its place
    // along the line. On a horizontal line at row 100, a label 12 high has its top at 86 when
    // above and at 102 when below.
    const QPointF topLeft = vertical ? QPointF(p + 4, at - size.height() / 2)
                                     : QPointF(at - size.width() / 2, m_labelBelow ? p + 2 : p - size.height() - 2);
    // the box grows around the text, which keeps its place
    const double pad = labelPad();
    return QRectF(topLeft, size).adjusted(-pad, -pad, pad, pad);
}

// ---------------------------------------------------------------------------------------------

LinearRegion::LinearRegion(TracePlot *plot, Qt::Orientation orientation, double a, double b)
    : AxisItem(plot, orientation), m_a(a), m_b(b)
{
    m_pen = QPen(QColor(0, 0, 255, 150), 1);
    m_pen.setCosmetic(true);
}

std::pair<double, double> LinearRegion::region() const
{
    // The edges are kept as given and may cross in a drag, so they are ordered here: a = 7 and b =
    // 3 read as 3 to 7.
    return {std::min(m_a, m_b), std::max(m_a, m_b)};
}

void LinearRegion::setRegion(double a, double b)
{
    // Each edge is clamped by itself, so a band set partly beyond a bound gets narrower. dragTo()
    // limits its shift beforehand to avoid that.
    a = clampToBounds(a);
    b = clampToBounds(b);
    if (a == m_a && b == m_b)
        return;
    m_a = a;
    m_b = b;
    emit regionChanged(this);
}

void LinearRegion::setBrush(const QBrush &brush)
{
    m_brush = brush;
}

SampleSource LinearRegion::samplesIn(const TraceCurve &curve) const
{
    const auto [lo, hi] = region();
    const auto [first, last] = curve.indexRange(lo, hi);
    return curve.samples().slice(first, last);
}

double LinearRegion::selectTest(const QPointF &pos, bool onlySelectable, QVariant *) const
{
    if (onlySelectable && !mSelectable)
        return -1;
    if (!clipAxisRect()->rect().contains(pos.toPoint()))
        return -1;
    const double edge = std::min(distanceAlong(pos, m_a), distanceAlong(pos, m_b));
    const double tolerance = mParentPlot->selectionTolerance();
    // Edges are tested before the inside, and from outside the band too, so that a thin band can
    // still be caught.
    if (edge < tolerance)
        return edge;
    const auto [lo, hi] = region();
    const double c = coordAt(pos);
    // Inside counts as near, yet behind any line within reach.
    return c >= lo && c <= hi ? 0.99 * tolerance : -1;
}

bool LinearRegion::dragStart(double coord, const QPointF &pos)
{
    const double tolerance = mParentPlot->selectionTolerance();
    const double da = distanceAlong(pos, m_a), db = distanceAlong(pos, m_b);
    // The same tolerance as in selectTest(), so an edge that was hit is the one that moves; a tie
    // goes to edge A. With a tolerance of 8, a band 10 pixels wide has no point far enough from
    // both edges to be moved as a whole.
    if (std::min(da, db) < tolerance)
        m_grab = da <= db ? Grab::EdgeA : Grab::EdgeB;
    else
        m_grab = Grab::Both;
    // Moves are counted from the state at the press, not from the last event. A pointer that runs
    // past a bound and comes back therefore meets the edge where it left it.
    m_grabCoord = coord;
    m_grabA = m_a;
    m_grabB = m_b;
    return true;
}

void LinearRegion::dragTo(double coord)
{
    double d = coord - m_grabCoord;
    switch (m_grab) {
    case Grab::EdgeA:
        setRegion(m_grabA + d, m_b);
        break;
    case Grab::EdgeB:
        setRegion(m_a, m_grabB + d);
        break;
    case Grab::Both: {
        // The band keeps its width at a bound instead of being squeezed.
        const auto [min, max] = bounds();
        // For a band from 2 to 5 with bounds 0 and 10, a shift of 7 is cut to 10 - 5 = 5, and the
        // band stops at 7 to 10 with its width of 3.
        const double lo = std::min(m_grabA, m_grabB), hi = std::max(m_grabA, m_grabB);
        if (!std::isnan(min))
            d = std::max(d, min - lo);
        if (!std::isnan(max))
            d = std::min(d, max - hi);
        setRegion(m_grabA + d, m_grabB + d);
        break;
    }
    case Grab::None:
        break;
    }
}

void LinearRegion::draw(QCPPainter *painter)
{
    tvn::guarded(QStringLiteral("draw"), [&] {
        const QRect rect = clipAxisRect()->rect();
        const double pa = pixelOf(m_a), pb = pixelOf(m_b);
        QRectF band;
        // The corners are sorted by pixel, since the edges may have crossed and y pixels run
        // against an upward axis.
        if (orientation() == Qt::Vertical)
            band = QRectF(QPointF(std::min(pa, pb), rect.top()), QPointF(std::max(pa, pb), rect.bottom() + 1));
        else
            band = QRectF(QPointF(rect.left(), std::min(pa, pb)), QPointF(rect.right() + 1, std::max(pa, pb)));
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_brush);
        painter->drawRect(band);
        // The fill has no outline; the two edges are drawn separately, which leaves the band's
        // ends open.
        painter->setPen(m_pen);
        if (orientation() == Qt::Vertical) {
            painter->drawLine(QLineF(pa, band.top(), pa, band.bottom()));
            painter->drawLine(QLineF(pb, band.top(), pb, band.bottom()));
        } else {
            painter->drawLine(QLineF(band.left(), pa, band.right(), pa));
            painter->drawLine(QLineF(band.left(), pb, band.right(), pb));
        }
    });
}

}  // namespace tvn::fastview
