#pragma once
// Draggable lines and regions over a trace view. Each sits on the view's buffered item layer, so
// dragging one replots that layer alone. Positions are in axis coordinates (x for vertical lines
// and regions, y for horizontal ones), kept inside optional bounds, and signalled only when they
// really change.
#include <optional>
#include <utility>

#include <QFont>
#include <QPen>
#include <QStaticText>

#include <qcustomplot.h>

#include "fastview/samplesource.h"

namespace tvn::fastview {

class TracePlot;
class TraceCurve;

// What lines and regions share: an orientation, bounds and dragging by the mouse.
class AxisItem : public QCPAbstractItem {
    Q_OBJECT
public:
    Qt::Orientation orientation() const { return m_orientation; }
    // Vertical items move along x, horizontal ones along y.
    QCPAxis *axis() const;

    void setMovable(bool movable) { m_movable = movable; }
    bool movable() const { return m_movable; }
    // Positions stay inside [min, max]; NaN leaves that side open. Narrows the current position.
    void setBounds(double min, double max);
    std::pair<double, double> bounds() const { return {m_min, m_max}; }

    void setPen(const QPen &pen);
    QPen pen() const { return m_pen; }

protected:
    AxisItem(TracePlot *plot, Qt::Orientation orientation);
    double clampToBounds(double v) const;
    // Pixel of a position along the item's axis, and the position of a mouse point.
    double pixelOf(double coord) const;
    double coordAt(const QPointF &pos) const;
    double distanceAlong(const QPointF &pos, double coord) const;
    virtual void boundsChanged() = 0;
    void replotLayer();

    void mousePressEvent(QMouseEvent *event, const QVariant &details) override;
    void mouseMoveEvent(QMouseEvent *event, const QPointF &startPos) override;
    void mouseReleaseEvent(QMouseEvent *event, const QPointF &startPos) override;
    // Begin a drag at this coordinate (false: not here), follow it, end it.
    virtual bool dragStart(double coord, const QPointF &pos) = 0;
    virtual void dragTo(double coord) = 0;
    virtual void dragEnd() = 0;

    QPen m_pen;

private:
    Qt::Orientation m_orientation;
    bool m_movable = true;
    bool m_dragging = false;
    double m_min, m_max;
};

// An infinite line across the view, with an optional triangle marker and a label.
class InfiniteLine : public AxisItem {
    Q_OBJECT
public:
    InfiniteLine(TracePlot *plot, Qt::Orientation orientation = Qt::Vertical, double value = 0);

    double value() const { return m_value; }
    // Clamped to the bounds; positionChanged only when the value changes.
    void setValue(double value);

    void setName(const QString &name) { m_name = name; }
    const QString &name() const { return m_name; }

    // A triangle on the line at this fraction of the visible span (0 = bottom/left), size in px.
    void setMarker(double fraction, double size = 15);
    void clearMarker() { m_marker.reset(); }

    // The label beside the line at a fraction of the visible span, as plain text or rich text.
    void setLabelText(const QString &text);
    void setLabelHtml(const QString &html);
    QString labelText() const { return m_label.text(); }
    void setLabelWidth(double pixels);
    void setLabelPosition(double fraction);
    // A horizontal line's label sits above it, or below it when set.
    void setLabelBelow(bool below) { m_labelBelow = below; }
    bool labelBelow() const { return m_labelBelow; }
    void setLabelColor(const QColor &color);
    void setLabelFont(const QFont &font);
    QFont labelFont() const { return m_labelFont.value_or(QFont()); }
    // A box filled behind the label (none by default), so the label reads over a dense trace.
    void setLabelBackground(const QColor &fill) { m_labelFill = fill; }
    // Where the label is drawn, its box included, in the plot's pixels; empty without a label or
    // while the line lies outside the view.
    QRectF labelRect() const;

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;

signals:
    void positionChanged(tvn::fastview::InfiniteLine *line);
    // At the end of a drag.
    void positionChangeFinished(tvn::fastview::InfiniteLine *line);

protected:
    void draw(QCPPainter *painter) override;
    void boundsChanged() override { setValue(m_value); }
    double labelPad() const;
    bool dragStart(double coord, const QPointF &pos) override;
    void dragTo(double coord) override { setValue(coord + m_grabOffset); }
    void dragEnd() override { emit positionChangeFinished(this); }

private:
    double m_value;
    double m_grabOffset = 0;
    QString m_name;
    std::optional<std::pair<double, double>> m_marker;
    QStaticText m_label;
    double m_labelPosition = 0.9;
    bool m_labelBelow = false;
    QColor m_labelColor = Qt::black;
    std::optional<QFont> m_labelFont;
    std::optional<QColor> m_labelFill;
};

// The label look of a trace's level line (baseline, threshold): goldenrod on a dark box, 6.8:1
// over white, where the bare text was lost over a dense trace's blue and read at about 2:1 on the
// light background.
void dressLevelLabel(InfiniteLine &line);

// A band between two edges; either edge drags alone, the inside drags both.
class LinearRegion : public AxisItem {
    Q_OBJECT
public:
    LinearRegion(TracePlot *plot, Qt::Orientation orientation = Qt::Vertical, double a = 0, double b = 1);

    // The two edges, lower first.
    std::pair<double, double> region() const;
    // Edges clamped to the bounds, in either order; regionChanged only on a change.
    void setRegion(double a, double b);
    void setBrush(const QBrush &brush);
    QBrush brush() const { return m_brush; }

    // The samples of a trace whose time lies inside the region (vertical regions).
    SampleSource samplesIn(const TraceCurve &curve) const;

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;

signals:
    void regionChanged(tvn::fastview::LinearRegion *region);
    void regionChangeFinished(tvn::fastview::LinearRegion *region);

protected:
    void draw(QCPPainter *painter) override;
    void boundsChanged() override { setRegion(m_a, m_b); }
    bool dragStart(double coord, const QPointF &pos) override;
    void dragTo(double coord) override;
    void dragEnd() override { emit regionChangeFinished(this); }

private:
    enum class Grab { None, EdgeA, EdgeB, Both };
    double m_a, m_b;
    QBrush m_brush{QColor(0, 0, 255, 50)};
    Grab m_grab = Grab::None;
    double m_grabCoord = 0, m_grabA = 0, m_grabB = 0;
};

}  // namespace tvn::fastview
