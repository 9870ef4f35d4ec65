#pragma once
// Quadrilateral meshes coloured by values (pcolormesh, pcolor, hist2d): a grid of vertices and
// one value per cell ("flat") or per vertex ("gouraud", each quad split into four triangles
// around its centre and the colours interpolated over each triangle). Raster output goes
// through a small scanline rasteriser of its own (one pass per band of rows on the executor);
// vector output keeps one polygon per cell or triangle.
#include <optional>
#include <span>
#include <vector>

#include "plot/collections.h"
#include "plot/norms.h"

namespace tvn::plot {

class QuadMesh : public Collection {
public:
    // x, y: vertex coordinates row-major, `rows` x `cols` vertices. Flat shading has one value
    // per cell ((rows-1) x (cols-1)), gouraud one per vertex. ValueError for sizes that do not fit.
    QuadMesh(int rows, int cols, std::vector<double> x, std::vector<double> y, QString shading = "flat");
    QString className() const override { return QStringLiteral("QuadMesh"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }

    int vertexRows() const { return m_rows; }
    int vertexCols() const { return m_cols; }
    const std::vector<double> &coordinatesX() const { return m_x; }
    const std::vector<double> &coordinatesY() const { return m_y; }
    QString shading() const { return m_shading; }
    std::size_t size() const override;
    // The box of the finite vertices.
    Bbox dataBounds() const;

    void draw(Renderer &r) override;
    bool contains(double x, double y, double radius) const override;

protected:
    // Cells whose value is NaN are left out rather than drawn in the map's bad colour.
    virtual bool dropsInvalid() const { return false; }
    // Raster output of a flat mesh on a rectilinear display grid (m_dispX/m_dispY set), within
    // `clip` (display box inside the device).
    void drawSampled(Renderer &r, const Bbox &clip);
    int m_rows, m_cols;
    std::vector<double> m_x, m_y;
    QString m_shading;
    std::vector<double> m_dispX, m_dispY;  // last drawing, for picking
};
using QuadMeshPtr = std::shared_ptr<QuadMesh>;

// The cells of pcolor: the same quads, reported as a collection of polygons.
class PolyQuadMesh : public QuadMesh {
public:
    using QuadMesh::QuadMesh;
    QString className() const override { return QStringLiteral("PolyCollection"); }

protected:
    bool dropsInvalid() const override { return true; }
};

// The coordinates of a mesh call: 1-D x (columns) and y (rows), or, when rows and cols are set,
// two 2-D grids of rows x cols values each. Empty: 0, 1, 2, ...
struct MeshGrid {
    std::vector<double> x, y;
    int rows = 0, cols = 0;
};

// The keywords of pcolormesh, pcolor and hist2d; unset ones take the rc defaults.
struct MeshOptions {
    QString shading;  // "flat", "nearest", "auto", "gouraud"; empty: rc "pcolor.shading"
    QString cmap;
    ColormapPtr cmapObject;
    NormalizePtr norm;  // not together with vmin/vmax
    std::optional<double> vmin, vmax;
    std::optional<double> alpha;
    QVariant edgecolors;  // invalid: "none"
    std::vector<double> linewidths;
    bool antialiased = false;
    QString label;
};

// What hist2d returns: counts indexed [ix * ny + iy] as numpy.histogram2d gives them, the
// edges and the mesh.
struct Hist2dResult {
    std::vector<double> counts;
    std::vector<double> xedges, yedges;
    QuadMeshPtr mesh;
};

struct Hist2dOptions {
    int nx = 10, ny = 10;                // bin counts when no edges are given
    std::vector<double> xedges, yedges;  // explicit edges (increasing)
    std::optional<std::pair<double, double>> xrange, yrange;
    std::vector<double> weights;
    bool density = false;
    std::optional<double> cmin, cmax;  // counts outside become NaN (not drawn)
    MeshOptions mesh;
};

// Fills convex polygons in straight colours without antialiasing: polygon k has the display
// points (y up) [starts[k], starts[k+1]) and colour colors[k]. Raster output goes through the
// mesh rasteriser (neighbours neither overlap nor leave gaps), vector output through paths.
void fillConvexPolygons(Renderer &r, const Bbox &clip, const std::vector<double> &x, const std::vector<double> &y,
                        const std::vector<std::size_t> &starts, const std::vector<Rgba> &colors);

// numpy.histogram2d: counts [ix * ny + iy]; a value on the last edge falls in the last bin,
// NaN and values outside are left out. One parallel pass over the points.
std::vector<double> histogram2dCounts(std::span<const double> x, std::span<const double> y,
                                      const std::vector<double> &xedges, const std::vector<double> &yedges,
                                      std::span<const double> weights = {});

}  // namespace tvn::plot
