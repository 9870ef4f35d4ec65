/*
 * Draws a polyline with round handles and edits it from the plot's mouse events. selectTest
 * reports what lies under the mouse as a pair of point index and piece index, with -1 for the part
 * not hit. The press handler stores that pair with a copy of the points, moves shift the copy by
 * the mouse's travel, and the release either inserts a point or just ends the drag. Points are
 * kept in plot coordinates, while hit tests and the click threshold work in pixels.
 */
#include "fastview/polylineroi.h"

#include "fastview/roigeometry.h"

#include <algorithm>
#include <cmath>

#include "base/errorboundary.h"

namespace tvn::fastview {

namespace {

constexpr double kHandle = 5;     // handle radius in pixels
constexpr double kClickSlop = 3;  // a press that moves less than this is a click

}  // namespace

PolyLineRoi::PolyLineRoi(QCustomPlot *plot, std::vector<QPointF> points)
    : QCPAbstractItem(plot), m_points(std::move(points))
{
    setSelectable(false);
    if (QCPLayer *items = plot->layer(QStringLiteral("items")))
        setLayer(items);
    m_pen.setCosmetic(true);
}

void PolyLineRoi::setPoints(std::vector<QPointF> points)
{
    // Setting equal points emits nothing, so a receiver that writes the same points back does not
    // start a signal loop.
    if (points == m_points)
        return;
    m_points = std::move(points);
    emit regionChanged(this);
}

std::size_t PolyLineRoi::insertPoint(std::size_t after, QPointF at)
{
    // An index past the end is pulled back to the last point: with 3 points, 9 becomes 2 and the
    // new point lands at index 3.
    after = std::min(after, m_points.empty() ? 0 : m_points.size() - 1);
    m_points.insert(m_points.begin() + std::ptrdiff_t(after) + 1, at);
    emit regionChanged(this);
    return after + 1;
}

QPointF PolyLineRoi::toPixels(QPointF c) const
{
    return coordToPixels(*this, c);
}

QPointF PolyLineRoi::toCoords(QPointF p) const
{
    return pixelsToCoord(*this, p);
}

double PolyLineRoi::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const
{
    if ((onlySelectable && !mSelectable) || m_points.empty())
        return -1;
    // Handles are tested before pieces, since a piece's ends lie under its handles and would
    // otherwise compete for the press. Where handles overlap, the lowest index wins.
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const QPointF h = toPixels(m_points[i]);
        if (std::hypot(h.x() - pos.x(), h.y() - pos.y()) <= kHandle + 1) {
            if (details)
                *details = QVariantList{int(i), -1};
            return 0;
        }
    }
    double best = -1;
    int piece = -1;
    for (std::size_t i = 0; i + 1 < m_points.size(); ++i) {
        const double d = segmentDistance(pos, toPixels(m_points[i]), toPixels(m_points[i + 1]));
        if (d < mParentPlot->selectionTolerance() && (best < 0 || d < best)) {
            best = d;
            piece = int(i);
        }
    }
    if (details)
        *details = QVariantList{-1, piece};
    return piece < 0 ? -1 : best;
}

void PolyLineRoi::mousePressEvent(QMouseEvent *event, const QVariant &details)
{
    tvn::guarded(QStringLiteral("line drag"), [&] {
        const QVariantList hit = details.toList();
        if (event->button() != Qt::LeftButton || hit.size() != 2) {
            event->ignore();
            return;
        }
        // A miss arrives as -1, -1, which also marks that nothing is held.
        m_handle = hit[0].toInt();
        m_piece = hit[1].toInt();
        if (m_handle < 0 && m_piece < 0) {
            event->ignore();
            return;
        }
        m_moved = false;
        m_pressPixels = event->position();
        m_pressCoord = toCoords(event->position());
        m_pressPoints = m_points;
        event->accept();
    });
}

void PolyLineRoi::mouseMoveEvent(QMouseEvent *event, const QPointF &)
{
    tvn::guarded(QStringLiteral("line drag"), [&] {
        if (m_handle < 0 && m_piece < 0)
            return;
        const QPointF p = event->position();
        if (!m_moved && std::hypot(p.x() - m_pressPixels.x(), p.y() - m_pressPixels.y()) < kClickSlop)
            return;
        m_moved = true;
        // Travel is measured from the press and added to the points as they were then, so rounding
        // does not build up over many moves. Pressed at x = 2 and now at 5, every shifted point
        // sits 3 from its start.
        const QPointF d = toCoords(p) - m_pressCoord;
        std::vector<QPointF> moved = m_pressPoints;
        if (m_handle >= 0 && std::size_t(m_handle) < moved.size())
            moved[std::size_t(m_handle)] += d;
        else
            for (QPointF &q : moved)
                q += d;
        setPoints(std::move(moved));
        layer()->replot();
    });
}

void PolyLineRoi::mouseReleaseEvent(QMouseEvent *, const QPointF &)
{
    tvn::guarded(QStringLiteral("line drag"), [&] {
        if (m_handle < 0 && m_piece < 0)
            return;
        // a click on a piece adds a point there; a drag has already moved the line
        if (!m_moved && m_handle < 0 && m_piece >= 0) {
            // Piece i joins points i and i + 1, so a click on piece 1 makes the new point index 2.
            insertPoint(std::size_t(m_piece), m_pressCoord);
            layer()->replot();
        }
        // The hold is cleared before the signal, which also follows a plain click on a handle.
        m_handle = m_piece = -1;
        emit regionChangeFinished(this);
    });
}

void PolyLineRoi::draw(QCPPainter *painter)
{
    tvn::guarded(QStringLiteral("draw"), [&] {
        if (m_points.empty())
            return;
        QPolygonF line;
        for (const QPointF &p : m_points)
            line << toPixels(p);
        painter->setPen(m_pen);
        painter->drawPolyline(line);
        painter->setBrush(m_pen.color());
        for (const QPointF &p : line)
            painter->drawEllipse(p, kHandle, kHandle);
    });
}

}  // namespace tvn::fastview
