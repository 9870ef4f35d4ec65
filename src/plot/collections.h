#pragma once
// Collections: many paths drawn with per-path colours, widths and styles in one artist.
// Collection keeps the shared part (face and edge colours as set, line widths, line styles,
// antialiasing); LineCollection draws open polylines ("segments"); PathCollection (scatter)
// draws one marker path per offset point, sized in points squared.
//
// Per-path properties cycle: path i takes entry i modulo the list's length. Colours read back as
// RGBA tuples, widths as a list, styles in long form ("solid"); the set forms stay readable
// through originalFacecolor()/originalEdgecolor().
#include <optional>
#include <vector>

#include <QPainterPath>
#include <QPointF>

#include "plot/artist.h"
#include "plot/colormaps.h"
#include "plot/colors.h"

namespace tvn::plot {

class Collection : public Artist, public ScalarMappable {
public:
    Collection();
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }

    // One colour or a list of colours; "none" draws nothing. ValueError for anything that is
    // no colour (nothing changes then).
    void setFacecolor(const QVariant &c);
    void setEdgecolor(const QVariant &c);  // also "face": the face colours
    void setColor(const QVariant &c);      // both
    QVariantList originalFacecolor() const { return m_fc; }
    QVariantList originalEdgecolor() const { return m_ec; }
    // The colours used for drawing: mapped values when an array is set (faces, or edges for
    // line collections), the artist's alpha applied.
    virtual std::vector<Rgba> facecolors() const;
    virtual std::vector<Rgba> edgecolors() const;

    const std::vector<double> &linewidths() const { return m_linewidths; }
    void setLinewidths(std::vector<double> w);  // ValueError when empty or negative
    // Short forms "-", "--", "-.", ":", "None"; read back in long form.
    QStringList linestyles() const;
    void setLinestyles(const QStringList &ls);
    bool antialiased() const { return m_antialiased; }
    void setAntialiased(bool a)
    {
        m_antialiased = a;
        markStale();
    }

    // The number of paths drawn.
    virtual std::size_t size() const = 0;
    std::size_t drawnValues() const override { return size(); }

    // Data values that autoscaling margins do not cross (a mesh's outer edges).
    std::vector<double> &stickyX() { return m_stickyX; }
    std::vector<double> &stickyY() { return m_stickyY; }
    const std::vector<double> &stickyX() const { return m_stickyX; }
    const std::vector<double> &stickyY() const { return m_stickyY; }

protected:
    std::vector<double> m_stickyX, m_stickyY;
    void mappableChanged() override { markStale(); }
    // Whether mapped values colour the faces (true) or the edges.
    virtual bool mapsFace() const { return true; }
    // Whether facecolors() are the mapped values (one a value, toRgba(v, m_alpha)).
    bool facesMapped() const;
    std::vector<Rgba> mapped() const;
    static QVariantList colorList(const QVariant &c);

    QVariantList m_fc, m_ec;
    std::vector<double> m_linewidths;
    QStringList m_linestyles = {QStringLiteral("-")};
    bool m_antialiased = true;
};
using CollectionPtr = std::shared_ptr<Collection>;

// Open polylines in the artist's transform (data coordinates on an axes). Defaults: rc
// "lines.color" edges, rc "lines.linewidth", no faces.
class LineCollection : public Collection {
public:
    using Segment = std::vector<QPointF>;
    explicit LineCollection(std::vector<Segment> segments = {});
    QString className() const override { return QStringLiteral("LineCollection"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }

    const std::vector<Segment> &segments() const { return m_segments; }
    void setSegments(std::vector<Segment> s)
    {
        m_segments = std::move(s);
        markStale();
    }
    std::size_t size() const override { return m_segments.size(); }
    // The box of all finite vertices in the segments' coordinates (null when there are none).
    Bbox dataBounds() const;

    void draw(Renderer &r) override;
    // Within `radius` pixels of a drawn segment.
    bool contains(double x, double y, double radius) const override;

protected:
    bool mapsFace() const override { return false; }

private:
    // The segments' display points (xs, ys, by m_displayStart) stroked in their looks.
    void drawSegments(Renderer &r, const std::vector<Rgba> &ecs, const std::vector<double> &xs,
                      const std::vector<double> &ys);
    std::vector<Segment> m_segments;
    // every segment's display points one after another; segment i's from m_displayStart[i]
    std::vector<double> m_dispX, m_dispY;
    std::vector<std::size_t> m_displayStart;
};
using LineCollectionPtr = std::shared_ptr<LineCollection>;

// One marker path per offset point (scatter). The paths are in points for a marker of size 1
// (y up, centred on the point) and are scaled by sqrt(size) per point, sizes being areas in
// points squared. Offsets are in the offset transform (data coordinates on an axes).
//
// Raster output with antialiasing stamps one cached image per distinct (path, size, colours,
// width) at an eighth-pixel position, so 10^6 points cost one blend of a small image each;
// vector output keeps every marker as a path.
class PathCollection : public Collection {
public:
    PathCollection(std::vector<QPainterPath> paths, std::vector<double> sizes, std::vector<QPointF> offsets);
    QString className() const override { return QStringLiteral("PathCollection"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }

    const std::vector<QPainterPath> &paths() const { return m_paths; }
    void setPaths(std::vector<QPainterPath> p);  // ValueError when empty
    // The path of a marker from the marker table (ValueError for unknown markers); an unfilled
    // marker ("+", "x", ...) strokes with the face colour.
    void setMarker(const QVariant &marker);
    bool markerFilled() const { return m_filled; }
    const std::vector<double> &sizes() const { return m_sizes; }
    void setSizes(std::vector<double> s);  // ValueError for negative sizes
    const std::vector<QPointF> &offsets() const { return m_offsets; }
    void setOffsets(std::vector<QPointF> o);
    TransformPtr offsetTransform() const { return m_offsetTransform ? m_offsetTransform : identityTransform(); }
    void setOffsetTransform(TransformPtr t)
    {
        m_offsetTransform = std::move(t);
        markStale();
    }
    // Points whose mapped value is NaN are drawn (in the bad colour) instead of left out.
    bool plotNonfinite() const { return m_plotNonfinite; }
    void setPlotNonfinite(bool b)
    {
        m_plotNonfinite = b;
        markStale();
    }
    std::size_t size() const override { return m_offsets.size(); }
    // The box of the finite offsets (null when there are none).
    Bbox offsetBounds() const;
    // A collection of the first path at other sizes and offsets that looks as point i of this
    // one does at its i-th offset (a legend's handle); it follows nothing.
    std::shared_ptr<PathCollection> lookalike(std::vector<double> sizes, std::vector<QPointF> offsets) const;

    void draw(Renderer &r) override;
    // Within `radius` pixels of a drawn marker's outline box.
    bool contains(double x, double y, double radius) const override;
    // The indices of the drawn points hit at a display point.
    std::vector<std::size_t> containsIndices(double x, double y, double radius) const;

private:
    std::vector<QPainterPath> m_paths;
    std::vector<double> m_sizes;
    std::vector<QPointF> m_offsets;
    TransformPtr m_offsetTransform;
    bool m_filled = true;
    bool m_plotNonfinite = false;
    // last drawing, for picking: display points and half extents of the markers in pixels
    std::vector<double> m_dispX, m_dispY;
    std::vector<float> m_dispHalf;

    // The steps of draw(): the points in display space with their colours (false: nothing to
    // draw), then drawn as paths (vector output) or as stamps blended into the pixels (RasterPass).
    struct Frame;
    struct RasterPass;
    bool prepareFrame(Renderer &r, Frame &f);
    void drawPaths(Renderer &r, Frame &f);
};
using PathCollectionPtr = std::shared_ptr<PathCollection>;

// The keywords of Axes::scatter; unset ones take the rc defaults.
struct ScatterOptions {
    std::vector<double> s;        // sizes in points squared; empty: rc "lines.markersize" squared
    std::vector<double> cValues;  // values coloured through cmap and norm (one per point)
    QVariant c;                   // a colour or a list of colours (instead of values)
    QVariant marker;              // invalid: rc "scatter.marker"
    QString cmap;                 // a registered map name
    ColormapPtr cmapObject;       // used instead of the name when set
    NormalizePtr norm;            // not together with vmin/vmax
    std::optional<double> vmin, vmax;
    std::optional<double> alpha;
    std::vector<double> linewidths;  // empty: rc defaults
    QVariant edgecolors;             // invalid: rc "scatter.edgecolors"
    bool plotnonfinite = false;
    QString label;
};

}  // namespace tvn::plot
