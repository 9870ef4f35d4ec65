#pragma once
// Line2D and the marker table. Every property reads back in the form it was set: the colour as
// given, a marker 3 (an int, "caret down") apart from "3" (a string, "tri left").
#include <algorithm>
#include <limits>
#include <vector>

#include <QPainterPath>

#include "plot/artist.h"
#include "plot/colors.h"
#include "plot/values.h"

namespace tvn::plot {

// A marker: its outline in points for a given size, whether it is filled, and the half that a
// fill style keeps.
struct MarkerPath {
    QPainterPath path;  // y up, centred on the point
    bool filled = true;
    bool pixel = false;  // the one-pixel marker ","
    // The size in pixels from which raster output snaps the outline to the pixel grid; NaN: the
    // outline decides (one of only horizontal and vertical lines snaps), infinity: never.
    double snapThreshold = std::numeric_limits<double>::quiet_NaN();
    Qt::PenJoinStyle join = Qt::MiterJoin;
};

// All marker codes the engine knows, in the library's order (strings, then the ints 0-11).
QVariantList markerCodes();
bool isValidMarker(const QVariant &m);
bool isNoMarker(const QVariant &m);  // None, "None", "none", " ", ""
MarkerPath markerPath(const QVariant &marker, double size);
// The part of a marker filled for a fill style ("full", "left", "right", "bottom", "top", "none").
QPainterPath markerFillPart(const QPainterPath &marker, const QString &fillstyle);

class Line2D : public Artist {
public:
    // The line holds the arrays themselves: values shared with their source are not copied.
    Line2D(SharedValues x = {}, SharedValues y = {});
    QString className() const override { return QStringLiteral("Line2D"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }

    // Data values that autoscaling margins do not cross (the ends of a box plot's median).
    std::vector<double> &stickyX() { return m_stickyX; }
    std::vector<double> &stickyY() { return m_stickyY; }
    const std::vector<double> &stickyX() const { return m_stickyX; }
    const std::vector<double> &stickyY() const { return m_stickyY; }

    const SharedValues &xdata() const { return m_x; }
    const SharedValues &ydata() const { return m_y; }
    void setXdata(SharedValues x)
    {
        m_x = std::move(x);
        markStale();
    }
    void setYdata(SharedValues y)
    {
        m_y = std::move(y);
        markStale();
    }
    void setData(SharedValues x, SharedValues y);
    std::vector<std::pair<double, double>> xydata() const;
    std::size_t drawnValues() const override { return std::max(m_x.size(), m_y.size()); }

    double linewidth() const { return m_linewidth; }
    void setLinewidth(double w)
    {
        m_linewidth = w;
        markStale();
    }
    QString linestyle() const { return m_linestyle; }  // short form
    void setLinestyle(const QString &ls);
    QString drawstyle() const { return m_drawstyle; }
    void setDrawstyle(const QString &ds);
    QVariant color() const { return m_color; }  // as set
    void setColor(const QVariant &c);
    QVariant marker() const { return m_marker; }  // as set, "None" for none
    void setMarker(const QVariant &m);
    double markersize() const { return m_markersize; }
    void setMarkersize(double s)
    {
        m_markersize = s;
        markStale();
    }
    double markeredgewidth() const { return m_mew; }
    void setMarkeredgewidth(double w)
    {
        m_mew = w;
        markStale();
    }
    // The colours as set ("auto" reads back as the line colour, a fill style "none" as "none").
    QVariant markeredgecolor() const;
    QVariant markerfacecolor() const;
    void setMarkeredgecolor(const QVariant &c);
    void setMarkerfacecolor(const QVariant &c);
    QString fillstyle() const { return m_fillstyle; }
    void setFillstyle(const QString &fs);
    QVariant markevery() const { return m_markevery; }  // None, int n, or [start, n]
    void setMarkevery(const QVariant &m)
    {
        m_markevery = m;
        markStale();
    }
    double pickradius() const { return m_pickradius; }
    void setPickradius(double r)
    {
        m_pickradius = r;
        markStale();
    }

    void draw(Renderer &r) override;
    bool contains(double x, double y, double radius) const override;
    // The points to draw after the draw style, in data coordinates.
    void steppedPath(std::vector<double> &x, std::vector<double> &y) const;

protected:
    std::vector<double> m_stickyX, m_stickyY;
    SharedValues m_x, m_y;
    double m_linewidth;
    QString m_linestyle, m_drawstyle = "default";
    QVariant m_color, m_marker;
    double m_markersize, m_mew;
    QVariant m_mec, m_mfc;
    QString m_fillstyle;
    QVariant m_markevery;
    double m_pickradius = 5;
    std::vector<double> m_dispX, m_dispY;  // last drawn display points (for picking)
};

}  // namespace tvn::plot
