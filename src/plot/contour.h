#pragma once
// Contours of a grid of values by marching squares: lines at levels (contour) and filled bands
// between levels (contourf), coloured per level through a colour map and norm like any scalar
// mappable, with level labels placed along the lines (clabel).
//
// Lines: each cell crossed by a level gives one or two segments between its edges (values
// interpolated linearly along the edges; a saddle is split by the mean of its corners), chained
// into polylines through the edges they share. Bands: each cell clipped to the band along its
// edges; runs of cells wholly inside a band are merged into one polygon per row.
#include <optional>
#include <span>
#include <vector>

#include <QPointF>

#include "plot/collections.h"
#include "plot/norms.h"
#include "plot/text.h"
#include "plot/ticker.h"

namespace tvn::plot {

using Polyline = std::vector<QPointF>;

// The polylines where z crosses `level` on a rows x cols grid of vertices (x, y as z, row-major).
// NaN marks a masked value: a cell with one masked corner still has the triangle of the other
// three contoured, a cell with more is left out. Closed loops end on their first point.
std::vector<Polyline> contourLines(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                                   int rows, int cols, double level);
// The polygons of lo < z <= hi (without holes: they tile the band, so their areas add up),
// masked corners as for the lines.
std::vector<Polyline> contourBand(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                                  int rows, int cols, double lo, double hi);
// The levels an automatic contour draws for data between zmin and zmax: the nice-steps locator
// with n + 1 bins, trimmed to one level beyond the data at each end, one fewer at an end that an
// extension covers; all of them when fewer than three would remain.
std::vector<double> autoLevels(double zmin, double zmax, int n, const QString &extend,
                               const Locator *locator = nullptr);

struct ContourBuilder;

class ContourSet : public Collection {
public:
    QString className() const override { return QStringLiteral("QuadContourSet"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }

    bool filled() const { return m_filled; }
    const std::vector<double> &levels() const { return m_levels; }
    // The values coloured: the levels for lines, band midpoints for filled sets (the extended
    // ends included).
    const std::vector<double> &layers() const { return m_layers; }
    QString extend() const { return m_extend; }
    // Per level (lines) or band (filled): its polylines or polygons in data coordinates.
    const std::vector<std::vector<Polyline>> &allsegs() const { return m_segs; }
    // The colour of each level or band.
    std::vector<Rgba> tcolors() const;
    // Labels placed so far, and the levels they carry.
    const std::vector<TextPtr> &labelTexts() const { return m_labels; }
    const std::vector<double> &labelCValues() const { return m_labelValues; }
    std::size_t size() const override { return m_segs.size(); }

    void draw(Renderer &r) override;
    bool contains(double x, double y, double radius) const override;

private:
    friend class Axes;
    friend struct ContourBuilder;
    bool m_filled = false;
    std::vector<double> m_levels, m_layers;
    QString m_extend = "neither";
    std::vector<std::vector<Polyline>> m_segs;
    QVariantList m_colors;  // explicit colours per level; empty: mapped
    std::vector<TextPtr> m_labels;
    std::vector<double> m_labelValues;
    Bbox m_bounds = Bbox::null();
    bool m_convex = false;  // the bands are convex polygons (a rectilinear grid)
    // a filled set keeps its field: labels go along the levels' lines, which the bands lack
    std::vector<double> m_gridX, m_gridY, m_z;
    int m_rows = 0, m_cols = 0;
};
using ContourSetPtr = std::shared_ptr<ContourSet>;

// The keywords of contour and contourf; unset ones take the rc defaults.
struct ContourOptions {
    int nlevels = 7;  // automatic levels when no explicit levels are given
    // Picks the automatic levels (else the nice-steps locator). A LogLocator or a LogNorm makes
    // the set logarithmic: values <= 0 are masked, levels come from a LogLocator, filled bands
    // take geometric midpoints and the colours a LogNorm.
    LocatorPtr locator;
    std::vector<double> levels;  // increasing
    QString extend = "neither";  // "neither", "min", "max", "both"
    QVariant colors;             // one colour or a list (one per level); instead of a map
    QString cmap;
    ColormapPtr cmapObject;
    NormalizePtr norm;
    std::optional<double> vmin, vmax, alpha;
    std::vector<double> linewidths;  // empty: rc "contour.linewidth" or "lines.linewidth"
    QStringList linestyles;          // empty: solid, negative levels of one colour by rc
    std::optional<bool> antialiased;
};

struct ClabelOptions {
    std::vector<double> levels;  // empty: every level
    double fontsize = 10;
    QVariant colors;  // invalid: the level's colour
    QString fmt;      // printf form ("%1.2f"); empty: the plain number formatter
    bool rightsideUp = true;
    // Lines are broken under their labels, `inlineSpacing` pixels left free on each side (the
    // bands of a filled set stay whole).
    bool inlineGaps = true;
    double inlineSpacing = 5;
};

}  // namespace tvn::plot
