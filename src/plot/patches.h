#pragma once
// Filled shapes: Patch (face/edge colours, width, style, hatch, fill), Rectangle, Polygon, the
// curved patches (Ellipse, Circle, Arc, Wedge), the StepPatch of stairs, and the PolyCollection
// that fill_between and stackplot make. Patch colours read back as RGBA tuples and line styles
// in long form ("solid"), the set forms stay readable through original*().
#include <optional>
#include <vector>

#include <QTransform>

#include "plot/artist.h"
#include "plot/colors.h"

namespace tvn::plot {

// The display path snapped to the pixel grid when the output is raster and the path is made of
// at most 1024 horizontal and vertical segments (bars, step outlines), as the reference renderer
// snaps them: crisp edges, at pixel centres for odd stroke widths. Other paths come back as given.
QPainterPath snapToPixels(const QPainterPath &p, const Renderer &r, double linewidthPt);

class Patch : public Artist {
public:
    Patch();
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    Rgba facecolor() const;
    Rgba edgecolor() const;
    QVariant originalFacecolor() const { return m_fc; }
    QVariant originalEdgecolor() const { return m_ec; }
    void setFacecolor(const QVariant &c);
    void setEdgecolor(const QVariant &c);
    void setColor(const QVariant &c);
    double linewidth() const { return m_linewidth; }
    void setLinewidth(double w)
    {
        m_linewidth = w;
        markStale();
    }
    // As set ("solid" unless changed), as the library reports it.
    QString linestyle() const { return m_linestyle; }
    void setLinestyle(const QString &ls)
    {
        shortLineStyle(ls);  // validates
        m_linestyle = ls == " " || ls.isEmpty() || ls == "none" ? QStringLiteral("None") : ls;
        markStale();
    }
    QString hatch() const { return m_hatch; }
    void setHatch(const QString &h)
    {
        m_hatch = h;
        markStale();
    }
    bool fill() const { return m_fill; }
    void setFill(bool f)
    {
        m_fill = f;
        markStale();
    }

    // Outline in the patch's own coordinates (before its transform).
    virtual QPainterPath path() const = 0;
    void draw(Renderer &r) override;
    bool contains(double x, double y, double radius) const override;

    // Data values that autoscaling margins do not cross (a bar's base, a histogram's zero).
    std::vector<double> &stickyX() { return m_stickyX; }
    std::vector<double> &stickyY() { return m_stickyY; }
    const std::vector<double> &stickyX() const { return m_stickyX; }
    const std::vector<double> &stickyY() const { return m_stickyY; }

protected:
    std::vector<double> m_stickyX, m_stickyY;
    QVariant m_fc, m_ec;
    double m_linewidth;
    QString m_linestyle = "solid";
    QString m_hatch;
    bool m_fill = true;
    QPainterPath m_displayPath;
};
using PatchPtr = std::shared_ptr<Patch>;

class Rectangle : public Patch {
public:
    Rectangle(QPointF xy, double width, double height) : m_xy(xy), m_w(width), m_h(height) {}
    QString className() const override { return QStringLiteral("Rectangle"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    QPointF xy() const { return m_xy; }
    void setXy(QPointF p)
    {
        m_xy = p;
        markStale();
    }
    double x() const { return m_xy.x(); }
    double y() const { return m_xy.y(); }
    void setX(double x)
    {
        m_xy.setX(x);
        markStale();
    }
    void setY(double y)
    {
        m_xy.setY(y);
        markStale();
    }
    double width() const { return m_w; }
    double height() const { return m_h; }
    void setWidth(double w)
    {
        m_w = w;
        markStale();
    }
    void setHeight(double h)
    {
        m_h = h;
        markStale();
    }
    QPainterPath path() const override;

private:
    QPointF m_xy;
    double m_w, m_h;
};

class Polygon : public Patch {
public:
    explicit Polygon(std::vector<QPointF> xy, bool closed = true);
    QString className() const override { return QStringLiteral("Polygon"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    // The vertices; a closed polygon repeats the first one at the end, as the library reports.
    std::vector<QPointF> xy() const;
    void setXy(std::vector<QPointF> xy);
    bool closed() const { return m_closed; }
    void setClosed(bool c)
    {
        m_closed = c;
        markStale();
    }
    QPainterPath path() const override;

private:
    std::vector<QPointF> m_xy;
    bool m_closed;
};

// The arc of the unit circle from theta1 to theta2 (degrees, counter-clockwise, y up) in cubic
// Bezier pieces of at most a quarter turn; `moveTo` starts a new subpath, else it continues.
void appendUnitArc(QPainterPath &p, double theta1, double theta2, const QTransform &t, bool moveTo);

// An ellipse of the given full width and height around a centre, rotated by `angle` degrees.
class Ellipse : public Patch {
public:
    Ellipse(QPointF center, double width, double height, double angle = 0)
        : m_center(center), m_w(width), m_h(height), m_angle(angle)
    {
    }
    QString className() const override { return QStringLiteral("Ellipse"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    QPointF center() const { return m_center; }
    void setCenter(QPointF c)
    {
        m_center = c;
        markStale();
    }
    double width() const { return m_w; }
    double height() const { return m_h; }
    double angle() const { return m_angle; }
    void setWidth(double w)
    {
        m_w = w;
        markStale();
    }
    void setHeight(double h)
    {
        m_h = h;
        markStale();
    }
    void setAngle(double a)
    {
        m_angle = a;
        markStale();
    }
    QPainterPath path() const override;

protected:
    // Unit circle coordinates -> data coordinates.
    QTransform unitTransform() const;
    QPointF m_center;
    double m_w, m_h, m_angle;
};

class Circle : public Ellipse {
public:
    Circle(QPointF center, double radius = 5) : Ellipse(center, 2 * radius, 2 * radius) {}
    QString className() const override { return QStringLiteral("Circle"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    double radius() const { return m_w / 2; }
    void setRadius(double r)
    {
        m_w = m_h = 2 * r;
        markStale();
    }
};

// The part of an ellipse's outline from theta1 to theta2 (degrees); never filled.
class Arc : public Ellipse {
public:
    Arc(QPointF center, double width, double height, double angle = 0, double theta1 = 0, double theta2 = 360);
    QString className() const override { return QStringLiteral("Arc"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    double theta1() const { return m_theta1; }
    double theta2() const { return m_theta2; }
    QPainterPath path() const override;

private:
    double m_theta1, m_theta2;
};

// A slice of a disc from theta1 to theta2 (degrees), or of a ring when a width is given.
class Wedge : public Patch {
public:
    Wedge(QPointF center, double r, double theta1, double theta2, std::optional<double> width = std::nullopt)
        : m_center(center), m_r(r), m_theta1(theta1), m_theta2(theta2), m_width(width)
    {
    }
    QString className() const override { return QStringLiteral("Wedge"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    QPointF center() const { return m_center; }
    double r() const { return m_r; }
    double theta1() const { return m_theta1; }
    double theta2() const { return m_theta2; }
    std::optional<double> width() const { return m_width; }
    void setCenter(QPointF c)
    {
        m_center = c;
        markStale();
    }
    void setRadius(double r)
    {
        m_r = r;
        markStale();
    }
    void setTheta1(double t)
    {
        m_theta1 = t;
        markStale();
    }
    void setTheta2(double t)
    {
        m_theta2 = t;
        markStale();
    }
    void setWidth(std::optional<double> w)
    {
        m_width = w;
        markStale();
    }
    QPainterPath path() const override;

private:
    QPointF m_center;
    double m_r, m_theta1, m_theta2;
    std::optional<double> m_width;
};

// A stepwise constant function: values between edges (one more edge than values), closed down to
// a baseline (a number, one per value, or none for the bare steps). NaN values leave gaps.
class StepPatch : public Patch {
public:
    // ValueError when the sizes do not fit or the orientation is unknown.
    StepPatch(std::vector<double> values, std::vector<double> edges, std::optional<std::vector<double>> baseline,
              QString orientation = "vertical");
    QString className() const override { return QStringLiteral("StepPatch"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    const std::vector<double> &values() const { return m_values; }
    const std::vector<double> &edges() const { return m_edges; }
    const std::optional<std::vector<double>> &baseline() const { return m_baseline; }
    QString orientation() const { return m_orientation; }
    // Any part left unset keeps its value; ValueError when the sizes no longer fit.
    void setData(std::optional<std::vector<double>> values, std::optional<std::vector<double>> edges = {},
                 std::optional<std::optional<std::vector<double>>> baseline = {});
    QPainterPath path() const override;
    // The outline as the library keeps it: one polyline per run of finite values.
    std::vector<std::vector<QPointF>> vertices() const;

private:
    void check() const;
    std::vector<double> m_values, m_edges;
    std::optional<std::vector<double>> m_baseline;
    QString m_orientation;
};

// Several polygons with shared or per-polygon colours.
class PolyCollection : public Artist {
public:
    explicit PolyCollection(std::vector<std::vector<QPointF>> polys = {});
    QString className() const override { return QStringLiteral("PolyCollection"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    const std::vector<std::vector<QPointF>> &paths() const { return m_polys; }
    std::size_t drawnValues() const override { return m_polys.size(); }
    void setPaths(std::vector<std::vector<QPointF>> p)
    {
        m_polys = std::move(p);
        markStale();
    }
    std::vector<Rgba> facecolors() const;
    std::vector<Rgba> edgecolors() const;
    void setFacecolor(const QVariant &c);  // one colour or a list of colours
    void setEdgecolor(const QVariant &c);
    std::vector<double> linewidths() const { return m_linewidths; }
    void setLinewidths(std::vector<double> w)
    {
        m_linewidths = std::move(w);
        markStale();
    }
    QString linestyle() const { return longLineStyle(m_linestyle); }
    void setLinestyle(const QString &ls)
    {
        m_linestyle = shortLineStyle(ls);
        markStale();
    }
    void draw(Renderer &r) override;
    bool contains(double x, double y, double radius) const override;
    std::vector<double> &stickyX() { return m_stickyX; }
    std::vector<double> &stickyY() { return m_stickyY; }
    const std::vector<double> &stickyX() const { return m_stickyX; }
    const std::vector<double> &stickyY() const { return m_stickyY; }

private:
    std::vector<double> m_stickyX, m_stickyY;
    std::vector<std::vector<QPointF>> m_polys;
    QVariantList m_fc, m_ec;
    std::vector<double> m_linewidths;
    QString m_linestyle = "-";
    std::vector<QPainterPath> m_display;
    std::vector<std::size_t> m_unpathed;  // polygons filled without a path at the last drawing
};

}  // namespace tvn::plot
