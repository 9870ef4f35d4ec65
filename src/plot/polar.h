#pragma once
// Polar axes after the plotting library's: data are (theta in radians, r); theta runs from its
// zero location (east by default, theta_offset) in its direction (anticlockwise, +1) over the
// full circle; r from the lower r limit (the origin unless set) at the centre to the upper one
// at the rim. The box is the largest square in the subplot's cell; the theta grid and its labels
// lie every 45 degrees ("0°", "45°", ...) outside the rim, the r grid circles at the r ticks
// with their labels along rlabel_position (22.5 degrees). Only the full circle is drawn.
//
// Children keep transData (the axes' box over theta and r) so that limits and autoscaling work
// in data coordinates; the drawing passes them through the polar projection (projection()).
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

    // (theta, r) in display pixels, and the same as a transform.
    QPointF toDisplay(double theta, double r) const;
    TransformPtr projection() const { return m_polar; }
    // What a drawing places, in display pixels: the theta tick labels (centred) and the r tick
    // labels (their bottom left), with their texts, for the current limits.
    struct Label {
        double loc;
        QString text;
        QPointF anchor;
    };
    std::vector<Label> thetaLabels(double dpi) const;
    std::vector<Label> rLabels() const;

    void draw(Renderer &r) override;
    Bbox tightBbox(double dpi, bool forLayout = true) override;

private:
    std::vector<double> rTicksDrawn() const;
    double m_offset = 0;
    int m_direction = 1;
    double m_rlabel = 22.5;
    std::optional<double> m_rorigin;
    TransformPtr m_polar;
};

// The theta ticks: every 45 degrees over the full circle, else the automatic ticks in degrees.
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
