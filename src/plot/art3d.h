#pragma once
// The artists of a 3-D axes. Each keeps its data in three dimensions and, before every drawing,
// is projected by the axes (project): it lays out its 2-D picture in the axes' projected
// coordinates, sorted far to near where it has parts, and returns the depth the axes orders
// collections by.
#include <optional>
#include <vector>

#include "plot/collections.h"
#include "plot/colormaps.h"
#include "plot/lines.h"
#include "plot/proj3d.h"

namespace tvn::plot {

class Artist3D {
public:
    virtual ~Artist3D() = default;
    // Lays out the picture for the projection p; the depth used to order collections (NaN
    // when there is nothing to draw).
    virtual double project(const Projection3D &p) = 0;
};

// plot3D: a Line2D whose data are the projections of its 3-D vertices.
class Line3D : public Line2D, public Artist3D {
public:
    Line3D(std::vector<double> x, std::vector<double> y, std::vector<double> z);
    QString className() const override { return QStringLiteral("Line3D"); }
    const std::vector<double> &xs3d() const { return m_x3; }
    const std::vector<double> &ys3d() const { return m_y3; }
    const std::vector<double> &zs3d() const { return m_z3; }
    void setData3d(std::vector<double> x, std::vector<double> y, std::vector<double> z);
    double project(const Projection3D &p) override;

private:
    std::vector<double> m_x3, m_y3, m_z3;
};

// Polylines in 3-D (wireframes, grid lines).
class Line3DCollection : public LineCollection, public Artist3D {
public:
    struct Segment3 {
        std::vector<double> x, y, z;
    };
    explicit Line3DCollection(std::vector<Segment3> segments = {});
    QString className() const override { return QStringLiteral("Line3DCollection"); }
    const std::vector<Segment3> &segments3d() const { return m_segments3; }
    void setSegments3d(std::vector<Segment3> s);
    double project(const Projection3D &p) override;

private:
    std::vector<Segment3> m_segments3;
};

// Markers at 3-D points (scatter3D): drawn far to near, and with depthshade the farther ones
// more transparent (alpha times 1 - 0.7 of the point's place between the nearest and farthest).
class Path3DCollection : public PathCollection, public Artist3D {
public:
    Path3DCollection(std::vector<double> x, std::vector<double> y, std::vector<double> z, std::vector<double> sizes);
    QString className() const override { return QStringLiteral("Path3DCollection"); }
    const std::vector<double> &xs3d() const { return m_x3; }
    const std::vector<double> &ys3d() const { return m_y3; }
    const std::vector<double> &zs3d() const { return m_z3; }
    bool depthshade() const { return m_depthshade; }
    void setDepthshade(bool b)
    {
        m_depthshade = b;
        markStale();
    }
    // The sizes as given (the drawn ones follow the depth order).
    const std::vector<double> &sizes3d() const { return m_sizes3; }
    void setSizes3d(std::vector<double> s);
    double project(const Projection3D &p) override;
    std::vector<Rgba> facecolors() const override;
    std::vector<Rgba> edgecolors() const override;

private:
    std::vector<Rgba> shadeAndSort(std::vector<Rgba> c) const;
    std::vector<double> m_x3, m_y3, m_z3, m_sizes3;
    bool m_depthshade = true;
    std::vector<double> m_depth;       // per point, in the given order
    std::vector<std::size_t> m_order;  // far to near
    double m_depthMin = 0, m_depthMax = 0;
};

// Polygons in 3-D (surfaces): sorted by their mean depth and drawn far to near, faces from
// fixed colours or from their values through a colour map and norm.
class Poly3DCollection : public Artist, public ScalarMappable, public Artist3D {
public:
    // Polygon i holds the vertices [starts[i], starts[i+1]) of x, y, z.
    Poly3DCollection(std::vector<double> x, std::vector<double> y, std::vector<double> z,
                     std::vector<std::size_t> starts);
    QString className() const override { return QStringLiteral("Poly3DCollection"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    std::size_t size() const { return m_starts.empty() ? 0 : m_starts.size() - 1; }
    std::size_t vertexCount(std::size_t i) const { return m_starts[i + 1] - m_starts[i]; }
    const std::vector<double> &xs3d() const { return m_x; }
    const std::vector<double> &ys3d() const { return m_y; }
    const std::vector<double> &zs3d() const { return m_z; }
    const std::vector<std::size_t> &starts() const { return m_starts; }

    // One colour per polygon (or one for all); the mapped values replace them when set.
    void setFacecolors(std::vector<Rgba> c);
    void setEdgecolors(std::vector<Rgba> c);  // empty: no edges
    const std::vector<Rgba> &fixedFacecolors() const { return m_fc; }
    const std::vector<Rgba> &fixedEdgecolors() const { return m_ec; }
    // The colours of the faces in the given order, the artist's alpha applied.
    std::vector<Rgba> facecolors() const;
    double linewidth() const { return m_linewidth; }
    void setLinewidth(double w)
    {
        m_linewidth = w;
        markStale();
    }
    bool antialiased() const { return m_antialiased; }
    void setAntialiased(bool a)
    {
        m_antialiased = a;
        markStale();
    }

    double project(const Projection3D &p) override;
    // The polygon indices far to near of the last projection.
    const std::vector<std::size_t> &drawOrder() const { return m_order; }
    void draw(Renderer &r) override;

protected:
    void mappableChanged() override { markStale(); }

private:
    std::vector<double> m_x, m_y, m_z;
    std::vector<std::size_t> m_starts;
    std::vector<Rgba> m_fc, m_ec;
    double m_linewidth = 1.0;
    bool m_antialiased = true;
    // last projection: picture coordinates per vertex and the order far to near
    std::vector<double> m_px, m_py;
    std::vector<std::size_t> m_order;
};

}  // namespace tvn::plot
