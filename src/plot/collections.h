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

protected:
    void mappableChanged() override { markStale(); }
    // Whether mapped values colour the faces (true) or the edges.
    virtual bool mapsFace() const { return true; }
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
    std::vector<Segment> m_segments;
    std::vector<std::vector<QPointF>> m_display;
};
using LineCollectionPtr = std::shared_ptr<LineCollection>;

}  // namespace tvn::plot
