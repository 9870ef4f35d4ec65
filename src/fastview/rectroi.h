#pragma once
// Regions of interest over an image, on the view's item layer, in axis coordinates. A rectangle
// has a position (its first corner), a size and an angle (degrees, anticlockwise about the
// position): dragging the inside moves it, the handle at the far corner sizes it and the one at
// the corner above the position turns it. Changes are signalled only when the state really
// changes.
#include <vector>

#include <QPointF>
#include <QSizeF>

#include <qcustomplot.h>

namespace tvn::fastview {

class ImageItem;

// The pixels [first, stop) of a row or column of `count` pixels whose centres (i + 0.5) lie in
// [lo, hi): one rule for every region read-out, so a region of size w covers w pixels at any zoom.
struct PixelRange {
    long long first = 0, stop = 0;
    long long size() const { return stop > first ? stop - first : 0; }
    bool empty() const { return stop <= first; }
    bool operator==(const PixelRange &) const = default;
};
PixelRange coveredPixels(double lo, double hi, long long count);

struct RoiState {
    QPointF pos;
    QSizeF size;
    double angle = 0;
    bool operator==(const RoiState &) const = default;
};

// The samples under a region, on the region's own grid of one sample per image pixel.
struct RoiReadOut {
    int width = 0, height = 0;
    std::vector<double> values;  // row-major; NaN where the region leaves the image
};

class RectRoi : public QCPAbstractItem {
    Q_OBJECT
public:
    RectRoi(QCustomPlot *plot, QPointF pos, QSizeF size, double angle = 0);

    RoiState state() const { return m_state; }
    // A size with a side below the minimum is widened to it (minimum: 1e-9 of a unit).
    void setState(const RoiState &state);
    void setPos(QPointF pos) { setState({pos, m_state.size, m_state.angle}); }
    void setSize(QSizeF size) { setState({m_state.pos, size, m_state.angle}); }
    void setAngle(double degrees) { setState({m_state.pos, m_state.size, degrees}); }
    void setPen(const QPen &pen) { m_pen = pen; }

    // The corner points in axis coordinates, from the position anticlockwise.
    std::vector<QPointF> corners() const;
    // The image's samples under the region (nearest pixel at each cell centre).
    RoiReadOut readOut(ImageItem &image) const;

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;

signals:
    void regionChanged(tvn::fastview::RectRoi *roi);
    void regionChangeFinished(tvn::fastview::RectRoi *roi);

protected:
    void draw(QCPPainter *painter) override;
    void mousePressEvent(QMouseEvent *event, const QVariant &details) override;
    void mouseMoveEvent(QMouseEvent *event, const QPointF &startPos) override;
    void mouseReleaseEvent(QMouseEvent *event, const QPointF &startPos) override;

private:
    enum class Grab { None, Move, Scale, Rotate };
    QPointF toPixels(QPointF coord) const;
    QPointF toCoords(QPointF pixels) const;
    // The point at (u, v) of the region's own frame (0..1 across each side).
    QPointF at(double u, double v) const;

    RoiState m_state;
    QPen m_pen{QColor(255, 255, 0), 1};
    Grab m_grab = Grab::None;
    RoiState m_grabState;
    QPointF m_grabCoord;
};

// A line segment over an image with a handle at each end; dragging the line between them moves
// both ends.
class LineRoi : public QCPAbstractItem {
    Q_OBJECT
public:
    LineRoi(QCustomPlot *plot, QPointF a, QPointF b);

    std::pair<QPointF, QPointF> ends() const { return {m_a, m_b}; }
    void setEnds(QPointF a, QPointF b);
    void setPen(const QPen &pen) { m_pen = pen; }

    // The image's samples along the line, one per image pixel of its length (nearest pixel to
    // each step's centre, NaN off the image).
    std::vector<double> readOut(ImageItem &image) const;

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;

signals:
    void regionChanged(tvn::fastview::LineRoi *roi);
    void regionChangeFinished(tvn::fastview::LineRoi *roi);

protected:
    void draw(QCPPainter *painter) override;
    void mousePressEvent(QMouseEvent *event, const QVariant &details) override;
    void mouseMoveEvent(QMouseEvent *event, const QPointF &startPos) override;
    void mouseReleaseEvent(QMouseEvent *event, const QPointF &startPos) override;

private:
    enum class Grab { None, A, B, Both };
    QPointF toPixels(QPointF coord) const;
    QPointF toCoords(QPointF pixels) const;

    QPointF m_a, m_b;
    QPen m_pen{QColor(255, 255, 0), 1};
    Grab m_grab = Grab::None;
    QPointF m_grabA, m_grabB, m_grabCoord;
};

}  // namespace tvn::fastview
