#pragma once
// Filled shapes: Patch (face/edge colours, width, style, hatch, fill), Rectangle, Polygon, and the
// PolyCollection that fill_between makes. Patch colours read back as RGBA tuples and line styles
// in long form ("solid"), the set forms stay readable through original*().
#include <vector>

#include "plot/artist.h"
#include "plot/colors.h"

namespace tvn::plot {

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

protected:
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

// Several polygons with shared or per-polygon colours.
class PolyCollection : public Artist {
public:
    explicit PolyCollection(std::vector<std::vector<QPointF>> polys = {});
    QString className() const override { return QStringLiteral("PolyCollection"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    const std::vector<std::vector<QPointF>> &paths() const { return m_polys; }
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

private:
    std::vector<std::vector<QPointF>> m_polys;
    QVariantList m_fc, m_ec;
    std::vector<double> m_linewidths;
    QString m_linestyle = "-";
    std::vector<QPainterPath> m_display;
};

}  // namespace tvn::plot
