#pragma once
// The options and results of the distribution artists: box plots, violins, pies, event rasters
// and annotated heat maps.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plot/collections.h"
#include "plot/lines.h"
#include "plot/mesh.h"
#include "plot/patches.h"
#include "plot/stats.h"
#include "plot/text.h"

namespace tvn::plot {

// A box drawn as a filled outline (patch_artist).
class PathPatch : public Polygon {
public:
    using Polygon::Polygon;
    QString className() const override { return QStringLiteral("PathPatch"); }
};

// A darker copy of a patch drawn a little offset behind it (pie shadows).
class Shadow : public Wedge {
public:
    using Wedge::Wedge;
    QString className() const override { return QStringLiteral("Shadow"); }
};

struct BoxplotOptions {
    bool notch = false;
    // The notch from this many bootstrap resamples of the median instead of 1.57 iqr / sqrt(n);
    // the resampling starts from `bootstrapSeed` for each call, so a figure draws the same
    // notches every time (the reference draws from numpy's global generator).
    std::optional<int> bootstrap;
    std::uint32_t bootstrapSeed = 0;
    QString sym;  // flier marker; empty: rc "boxplot.flierprops.marker"
    bool vert = true;
    Whis whis;
    std::vector<double> positions;  // empty: 1, 2, ...
    std::vector<double> widths;     // one or one per box; empty: 0.15 of the positions' span in [0.15, 0.5]
    bool patchArtist = false;
    bool showmeans = false, meanline = false;
    bool showcaps = true, showbox = true, showfliers = true;
    bool autorange = false;
    QStringList labels;
    bool manageTicks = true;
};

struct BoxplotResult {
    std::vector<ArtistPtr> boxes;  // Line2D, or PathPatch with patchArtist
    std::vector<std::shared_ptr<Line2D>> medians, whiskers, caps, fliers, means;
    std::vector<BoxStats> stats;
};

struct ViolinOptions {
    std::vector<double> positions;  // empty: 1, 2, ...
    bool vert = true;
    std::vector<double> widths = {0.5};  // one or one per violin
    bool showmeans = false, showextrema = true, showmedians = false;
    std::vector<std::vector<double>> quantiles;  // per violin, fractions in [0, 1]
    int points = 100;
    QString bwMethod = "scott";  // "scott", "silverman", or a number as text
    std::optional<double> bwFactor;
};

struct ViolinResult {
    std::vector<std::shared_ptr<PolyCollection>> bodies;
    LineCollectionPtr cmeans, cmins, cmaxes, cbars, cmedians, cquantiles;
    std::vector<ViolinStats> stats;
};

struct PieOptions {
    std::vector<double> explode;
    QStringList labels;
    QVariantList colors;  // cycled; empty: the patch colour cycle
    QString autopct;      // printf form ("%1.1f%%"); empty: no percentages
    double pctdistance = 0.6;
    bool shadow = false;
    std::optional<double> labeldistance = 1.1;  // none: no labels drawn
    double startangle = 0;
    double radius = 1;
    bool counterclock = true;
    Dict wedgeprops;  // properties set on every wedge ("linewidth", "edgecolor", "width"...)
    Dict textprops;   // properties set on every text
    QPointF center{0, 0};
    bool frame = false;
    bool rotatelabels = false;
    bool normalize = true;
};

struct PieResult {
    std::vector<std::shared_ptr<Wedge>> wedges;
    std::vector<TextPtr> texts, autotexts;
};

// Short lines across one axis at each position (a raster of events).
class EventCollection : public LineCollection {
public:
    // ValueError for an unknown orientation.
    EventCollection(std::vector<double> positions, QString orientation = "horizontal", double lineoffset = 0,
                    double linelength = 1);
    QString className() const override { return QStringLiteral("EventCollection"); }
    // Sorted, NaN last.
    const std::vector<double> &positions() const { return m_positions; }
    void setPositions(std::vector<double> p);
    QString orientation() const { return m_orientation; }
    void setOrientation(const QString &o);
    bool isHorizontal() const { return m_orientation == QLatin1String("horizontal"); }
    double lineoffset() const { return m_offset; }
    void setLineoffset(double o);
    double linelength() const { return m_length; }
    void setLinelength(double l);

    // Sorts positions as the collection keeps them: ascending, NaN last.
    static void sortPositions(std::vector<double> &p);

private:
    void rebuild();
    std::vector<double> m_positions;
    QString m_orientation;
    double m_offset, m_length;
};
using EventCollectionPtr = std::shared_ptr<EventCollection>;

struct EventplotOptions {
    QString orientation = "horizontal";
    std::vector<double> lineoffsets = {1};  // one (steps of it from 0) or one per row
    std::vector<double> linelengths = {1};
    std::vector<double> linewidths;  // empty: rc "lines.linewidth"
    QVariantList colors;             // empty: rc "lines.color"
    QStringList linestyles = {QStringLiteral("solid")};
};

// A heat map: the table's cells as a mesh with one cell per value at integer edges, the first row
// on top, ticks at the cell centres, and optionally the values written in the cells.
struct HeatmapOptions {
    QString cmap;
    std::optional<double> vmin, vmax;
    bool annot = false;
    QString fmt = ".2g";                   // Python format spec of the annotations
    double annotSize = 0;                  // points; 0: rc "font.size"
    QStringList xticklabels, yticklabels;  // empty: 0, 1, ...
    double linewidths = 0;
    QVariant linecolor = QStringLiteral("white");
};

struct HeatmapResult {
    QuadMeshPtr mesh;
    std::vector<TextPtr> texts;  // row by row
};

}  // namespace tvn::plot
