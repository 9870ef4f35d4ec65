#pragma once
// The two region shapes drawn over the camera image, on a shared base with named handles:
// `QuadROI`, a rectangle with four corner handles, a move handle and a height handle, and
// `LineROI`, a band along a line with a turn-and-stretch handle at each end and a width handle.
// Every handle move is first put to the shape's veto (`checkPointMove`: the point must lie in
// `viewbound`); a move or resize whose result leaves `maxBounds` is held inside it or refused.
// Shapes live in image coordinates (x = pixel column, y = sensor row) on the plot's item layer.
#include <map>
#include <optional>
#include <vector>

#include <QPen>
#include <QPolygonF>
#include <QRectF>

#include <qcustomplot.h>

#include "fastview/rectroi.h"

namespace tvn::camera {

using fastview::RoiState;

class RoiItem : public QCPAbstractItem {
    Q_OBJECT
public:
    enum class HandleKind { Scale, ScaleRotate, Translate };
    // Position and centre in the shape's own frame: (0, 0) its origin corner, (1, 1) the opposite.
    struct Handle {
        HandleKind kind;
        QPointF pos;
        QPointF center;
        QString name;
    };

    RoiItem(QCustomPlot *plot, QPointF pos, QSizeF size, double angle, const QPen &pen);

    RoiState state() const { return m_state; }
    // Replaces the state; regionChanged when it changes and `update` is set.
    void setState(const RoiState &state, bool update = true);
    // Shifts the drawn shape, not its state (the reference region follows the main one so).
    void moveBy(double dx, double dy);
    void setOffset(QPointF offset) { m_offset = offset; }
    QPointF offset() const { return m_offset; }

    std::optional<QRectF> maxBounds;
    // Where handles may be placed; with none, every handle move is refused.
    std::optional<QRectF> viewbound;
    // The (rows, columns) of the image the owner last fitted the shape to.
    std::pair<long long, long long> dim{0, 0};

    const std::vector<Handle> &handles() const { return m_handles; }
    // Where handle i is drawn, in image coordinates.
    QPointF handlePoint(int i) const;
    // The drawn outline (origin corner first) and its bounding rectangle.
    QPolygonF outline() const;
    QRectF boundingBox() const { return outline().boundingRect(); }

    // A handle dragged to an image point: vetoed, applied, held to the bounds. True when it moved.
    bool moveHandle(int i, QPointF target, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The whole shape moved to put its origin at `pos`, shifted back inside maxBounds.
    void translateTo(QPointF pos);

    virtual bool checkPointMove(int handle, QPointF pos, Qt::KeyboardModifiers modifiers);

    double handleSize = 5;  // in screen pixels
    void setPen(const QPen &pen) { m_pen = pen; }
    QPen pen() const { return m_pen; }

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;

signals:
    void regionChanged(tvn::camera::RoiItem *roi);

protected:
    int addScaleHandle(QPointF pos, QPointF center, const QString &name);
    int addScaleRotateHandle(QPointF pos, QPointF center, const QString &name);
    int addTranslateHandle(QPointF pos, const QString &name);

    void draw(QCPPainter *painter) override;
    void mousePressEvent(QMouseEvent *event, const QVariant &details) override;
    void mouseMoveEvent(QMouseEvent *event, const QPointF &startPos) override;
    void mouseReleaseEvent(QMouseEvent *event, const QPointF &startPos) override;

private:
    // The image point at (u, v) of the state's own frame, without the drawn offset.
    QPointF local(const RoiState &s, double u, double v) const;
    bool inside(const RoiState &s) const;
    QPointF toPixels(QPointF coord) const;
    QPointF toCoords(QPointF pixels) const;

    RoiState m_state;
    QPointF m_offset;
    QPen m_pen;
    std::vector<Handle> m_handles;
    int m_grab = -2;  // -2 none, -1 the body, else a handle
    QPointF m_grabDelta;
};

// A rectangle from `pos` with `size`. `centered` and `sideScalers` are accepted and change
// nothing; handles are named name + "_h1" ... "_h6" ("None_h1" without a name).
class QuadROI : public RoiItem {
    Q_OBJECT
public:
    QuadROI(QCustomPlot *plot, QPointF pos, QSizeF size, bool centered = false, bool sideScalers = false,
            const std::optional<QString> &name = std::nullopt, const QPen &pen = QPen());

    std::optional<QString> name;
    // The four corner handles by key "h1" ... "h4", indexes into handles().
    std::vector<std::pair<QString, int>> hdict;
    // Saved corner positions for reset (nothing stores them by itself).
    std::optional<std::vector<QPointF>> oldpos;

    bool checkPointMove(int handle, QPointF pos, Qt::KeyboardModifiers modifiers) override;
    // Corner handles back to oldpos in hdict order; ValueError with none stored, IndexError after
    // moving those that have one when fewer are stored.
    void reset();
    // 0 <= x <= dim width and 0 <= y <= dim height.
    bool checkpos(QPointF pos) const;
};

// A band of `width` centred on the segment pos1 -> pos2: its origin is pos1 moved half the width
// at right angles, its size (length, width), its angle the segment's direction.
class LineROI : public RoiItem {
    Q_OBJECT
public:
    LineROI(QCustomPlot *plot, QPointF pos1, QPointF pos2, double width,
            const std::optional<QString> &name = std::nullopt, const QPen &pen = QPen());

    bool checkPointMove(int handle, QPointF pos, Qt::KeyboardModifiers modifiers) override;
};

}  // namespace tvn::camera
