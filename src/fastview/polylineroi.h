#pragma once
// An open polyline of movable points over a plot, in plot coordinates: drag a point to move it,
// click on a piece to add a point there, drag a piece to move the whole line.
#include <vector>

#include <QPen>
#include <QPointF>

#include <qcustomplot.h>

namespace tvn::fastview {

class PolyLineRoi : public QCPAbstractItem {
    Q_OBJECT
public:
    PolyLineRoi(QCustomPlot *plot, std::vector<QPointF> points);

    const std::vector<QPointF> &points() const { return m_points; }
    void setPoints(std::vector<QPointF> points);
    // Adds a point after point `after` (0 .. size-2); returns its index.
    std::size_t insertPoint(std::size_t after, QPointF at);
    void setPen(const QPen &pen) { m_pen = pen; }

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;

signals:
    void regionChanged(tvn::fastview::PolyLineRoi *roi);
    void regionChangeFinished(tvn::fastview::PolyLineRoi *roi);

protected:
    void draw(QCPPainter *painter) override;
    void mousePressEvent(QMouseEvent *event, const QVariant &details) override;
    void mouseMoveEvent(QMouseEvent *event, const QPointF &startPos) override;
    void mouseReleaseEvent(QMouseEvent *event, const QPointF &startPos) override;

private:
    QPointF toPixels(QPointF coord) const;
    QPointF toCoords(QPointF pixels) const;

    std::vector<QPointF> m_points;
    QPen m_pen{QColor(255, 255, 0), 1};
    // what a press took hold of: a point, or a piece (handle -1, piece index)
    int m_handle = -1;
    int m_piece = -1;
    bool m_moved = false;
    QPointF m_pressPixels, m_pressCoord;
    std::vector<QPointF> m_pressPoints;
};

}  // namespace tvn::fastview
