#pragma once
// Geometry the regions drawn over a plot share: plot coordinates to pixels of the item's axis rect
// and back, and a point's distance to a segment (for hit tests).
#include <algorithm>
#include <cmath>

#include <QPointF>

#include <qcustomplot.h>

namespace tvn::fastview {

inline QPointF coordToPixels(const QCPAbstractItem &item, QPointF c)
{
    QCPAxisRect *r = item.clipAxisRect();
    return {r->axis(QCPAxis::atBottom)->coordToPixel(c.x()), r->axis(QCPAxis::atLeft)->coordToPixel(c.y())};
}

inline QPointF pixelsToCoord(const QCPAbstractItem &item, QPointF p)
{
    QCPAxisRect *r = item.clipAxisRect();
    return {r->axis(QCPAxis::atBottom)->pixelToCoord(p.x()), r->axis(QCPAxis::atLeft)->pixelToCoord(p.y())};
}

inline double segmentDistance(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0;
    const QPointF q = a + t * d - p;
    return std::hypot(q.x(), q.y());
}

}  // namespace tvn::fastview
