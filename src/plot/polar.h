#pragma once
// Polar axes after the plotting library's: data are (theta in radians, r); theta runs from its
// zero location (east by default, theta_offset) in its direction (anticlockwise, +1), r from the
// r origin (the lower r limit unless set) at the centre to the upper r limit at the rim. The x
// limits are the theta span (thetamin/thetamax): less than a full turn draws a wedge, a lower r
// limit above the origin an annulus, and the wedge's bounding square fills the axes box. The face,
// the clip of everything drawn inside and the frame (rim, inner arc, start and end edges) follow
// the wedge. The theta grid and its labels lie every 45 degrees ("0°", "45°", ...) outside the rim
// on a full circle, the r grid arcs at the r ticks with their labels along rlabel_position (22.5
// degrees) on a full circle, along the start edge of a wedge.
//
// Children keep transData (the axes' box over theta and r) so that limits and autoscaling work
// in data coordinates; the drawing passes them through the polar projection (projection()).
#include <QPainterPath>

#include "plot/axes.h"

namespace tvn::plot {

class PolarAxes : public Axes {
public:
    PolarAxes(Figure *fig, const Bbox &position);
    QString className() const override
    {
        return subplotSpec() ? QStringLiteral("PolarAxesSubplot") : QStringLiteral("PolarAxes");
    }

    double thetaOffset() const { return m_offset; }  // radians
    void setThetaOffset(double radians);
    // "N", "NW", "W", "SW", "S", "SE", "E", "NE" plus an offset in degrees; ValueError otherwise.
    void setThetaZeroLocation(const QString &loc, double offsetDegrees = 0);
    int thetaDirection() const { return m_direction; }
    // 1, -1, "counterclockwise", "anticlockwise", "clockwise"; ValueError otherwise.
    void setThetaDirection(const QVariant &direction);
    double rlabelPosition() const { return m_rlabel; }  // degrees
    void setRlabelPosition(double degrees);
    // The r at the centre: the lower r limit unless set.
    double rorigin() const;
    bool roriginSet() const { return m_rorigin.has_value(); }
    void setRorigin(std::optional<double> r);
    double rsign() const;
    std::pair<double, double> rlim() const { return ylim(); }
    void setRlim(std::optional<double> rmin, std::optional<double> rmax) { setYlim(rmin, rmax); }
    // The theta span in degrees (the x limits); setThetalim refuses a span over a full turn
    // (ValueError) and changes nothing then.
    double thetamin() const;
    double thetamax() const;
    void setThetamin(double degrees);
    void setThetamax(double degrees);
    void setThetalim(double minDegrees, double maxDegrees);

    // How data reach the display for the current limits and box: (theta, r) to the library's
    // unit wedge coordinates (the rim a circle of radius 0.5 around (0.5, 0.5)), and those through
    // the wedge's bounding square onto the axes box.
    struct Frame {
        double offset = 0, rorigin = 0, rsign = 1, scale = 1;
        int direction = 1;
        double theta1 = 0, theta2 = 360;  // the drawn span in degrees on screen, theta1 <= theta2
        bool full = true;
        double inner = 0;                         // the inner radius in wedge coordinates (0 without a hole)
        double wx0 = 0, wy0 = 0, ww = 1, wh = 1;  // the wedge's bounding square
        Bbox box;
        QPointF wedgeToDisplay(double wx, double wy) const
        {
            return {box.x0 + (wx - wx0) / ww * box.width(), box.y0 + (wy - wy0) / wh * box.height()};
        }
        QPointF toDisplay(double theta, double r) const;
        // The wedge outline (face and clip) and an arc of wedge radius `radius` over the span,
        // in display pixels.
        QPainterPath wedgePath() const;
        QPainterPath arcPath(double radius) const;
    };
    Frame frame() const;
    bool fullCircle() const { return frame().full; }

    // (theta, r) in display pixels, and the same as a transform.
    QPointF toDisplay(double theta, double r) const;
    TransformPtr projection() const { return m_polar; }
    // What a drawing places, in display pixels: the theta tick labels (centred) and the r tick
    // labels (their bottom left), with their texts, for the current limits.
    struct Label {
        double loc;
        QString text;
        QPointF anchor;
        QString ha = QStringLiteral("center"), va = QStringLiteral("center");
    };
    std::vector<Label> thetaLabels(double dpi) const;
    std::vector<Label> rLabels(double dpi) const;

    void draw(Renderer &r) override;
    Bbox tightBbox(double dpi, bool forLayout = true) override;

private:
    std::vector<double> rTicksDrawn() const;
    void placeTitles(double dpi);
    double m_offset = 0;
    int m_direction = 1;
    double m_rlabel = 22.5;
    std::optional<double> m_rorigin;
    TransformPtr m_polar;
};

// The theta ticks: every 45 degrees over the full circle, else the automatic ticks in degrees at
// steps of 1, 1.5, 3, 4.5 or 9 times a power of ten.
class ThetaLocator : public Locator {
public:
    QString className() const override { return QStringLiteral("ThetaLocator"); }
    std::vector<double> tickValues(double vmin, double vmax) const override;
};

// Degrees with a degree sign, as many decimals as the view's span calls for.
class ThetaFormatter : public Formatter {
public:
    QString className() const override { return QStringLiteral("ThetaFormatter"); }
    QString format(double x, int pos) const override;
};

// The r ticks: the automatic ones above the origin; views reach down to 0.
class RadialLocator : public AutoLocator {
public:
    explicit RadialLocator(const PolarAxes *axes) : m_polar(axes) {}
    QString className() const override { return QStringLiteral("RadialLocator"); }
    std::vector<double> tickValues(double vmin, double vmax) const override;
    std::pair<double, double> viewLimits(double dmin, double dmax) const override;

private:
    const PolarAxes *m_polar;
};

}  // namespace tvn::plot
