#pragma once
// The colour bar of a mapped artist (an image, a scatter): an axes of its own beside the parent
// axes, whose room it takes (the parent shrinks by fraction + pad along the bar's side), with the
// colours of the mappable's map and norm along its long axis and that axis' ticks, locator,
// formatter and label. The bar follows the mappable: a new map, norm or colour scale redraws it.
//
// Locations: "right" and "left" (vertical bars), "top" and "bottom" (horizontal). The bar is cut
// into cells between boundaries: the colour table's entries taken back through the norm, a
// BoundaryNorm's boundaries, or a contour set's levels (its bands' colours; a line set draws its
// lines across the bar instead). The long axis takes the norm's scale: log for LogNorm, symlog
// for SymLogNorm, linear for a plain Normalize, the norm's own function otherwise (a power or
// two-slope bar shows the map evenly); boundaries are spaced evenly whatever their values, or in
// proportion to them, with ticks on them. Open ends ("extend") add a triangle or rectangle beyond each open end, a
// fraction of the inner length, and the bar shrinks to keep its outer length.
#include <memory>
#include <optional>

#include "plot/axes.h"
#include "plot/colormaps.h"

namespace tvn::plot {

class Figure;

// A parent's box split for a bar at `location`: (what the parent keeps, the bar's box), the bar
// shrunk along its length and placed by `anchor`.
std::pair<Bbox, Bbox> colorbarSplit(const Bbox &parent, const QString &location, double fraction, double pad,
                                    double shrink, QPointF anchor);
// `box` carried from the frame `from` into the frame `to` (a parent of a bar over several axes).
Bbox shrinkInto(const Bbox &box, const Bbox &from, const Bbox &to);

struct ColorbarOptions {
    QString location = QStringLiteral("right");
    double fraction = 0.15;     // of the parent's size along the bar's side
    std::optional<double> pad;  // between parent and bar; default 0.05 (0.10 "left", 0.15 "bottom" but under
                                // constrained layout)
    double shrink = 1.0;        // of the bar's length
    double aspect = 20;         // long / short side
    QString label;
    QString extend;           // "neither", "both", "min", "max"; empty: the norm's or contour set's
    QVariant extendfrac;      // invalid: 0.05 of the inner length; "auto"; a number; two numbers
    bool extendrect = false;  // rectangles instead of triangles
    // Cells between boundaries (a BoundaryNorm, a contour set's levels): "uniform" spaces them
    // evenly, "proportional" by their values on a linear long axis.
    QString spacing = QStringLiteral("uniform");
};

class ColorbarSolids;

class Colorbar : public std::enable_shared_from_this<Colorbar> {
public:
    // ValueError for an extend or extendfrac the bar cannot take (Figure::colorbar checks
    // before it changes anything).
    static void checkOptions(const ColorbarOptions &o);
    // Use Figure::colorbar.
    Colorbar(Figure *fig, std::shared_ptr<Axes> cax, std::shared_ptr<ScalarMappable> mappable,
             std::vector<std::pair<Axes *, Bbox>> parents, const ColorbarOptions &o);
    ~Colorbar();

    Axes *ax() const { return m_cax.get(); }
    const std::shared_ptr<ScalarMappable> &mappable() const { return m_mappable; }
    QString location() const { return m_location; }
    QString orientation() const
    {
        return m_location == "left" || m_location == "right" ? QStringLiteral("vertical")
                                                             : QStringLiteral("horizontal");
    }
    // The axis along the bar (the editors read the vertical bar's as its y axis).
    Axis &longAxis();
    void setLabel(const QString &label);
    QString label() const;
    // Follows the mappable: cells, colours, extensions, limits, and the long axis' scale and
    // ticks when the norm is a new one.
    void updateNormal();

    QString extend() const { return m_extend; }
    QString spacing() const { return m_spacing; }
    bool extendLower() const { return m_extend == "both" || m_extend == "min"; }
    bool extendUpper() const { return m_extend == "both" || m_extend == "max"; }
    // The cells' edges (the open ends' one beyond each end included) and the value each cell
    // shows.
    const std::vector<double> &boundaries() const { return m_boundaries; }
    const std::vector<double> &values() const { return m_values; }
    // The inner edges in the long axis' data coordinates.
    const std::vector<double> &cellEdges() const { return m_y; }
    // The lengths of the lower and upper extension, as fractions of the inner length.
    std::pair<double, double> extensionLengths() const { return {m_extLen[0], m_extLen[1]}; }
    // Each inner cell's colour, bottom (left) first.
    std::vector<Rgba> cellColors() const;
    // The extension shapes in the bar's axes coordinates with their colours (lower first).
    std::vector<std::pair<std::vector<QPointF>, Rgba>> extensionPatches() const;
    // The outline around bar and extensions, in axes coordinates.
    std::vector<QPointF> outline() const;
    // The lines a line-contour set draws across the bar (null for other mappables).
    std::shared_ptr<LineCollection> lines() const { return m_lines; }
    // Removes the bar's axes and gives the parents their room back; a second call does nothing.
    void remove();
    bool removed() const { return m_removed; }
    // The axes the bar took its room from, with their boxes from before.
    const std::vector<std::pair<Axes *, Bbox>> &parents() const { return m_parents; }

    // Starts following the mappable (Figure::colorbar calls it once).
    void connect();
    void setGeometry(double fraction, double pad, double shrink, QPointF anchor);
    double fraction() const { return m_fraction; }
    double pad() const { return m_pad; }  // a fraction of the parent's size across the bar
    double shrink() const { return m_shrink; }
    QPointF anchor() const { return m_anchor; }
    // After the grid moved the parents back into their cells: takes the bar's room again.
    void relayout();
    // The figure is cleared or destroyed: the bar stops following and remove() does nothing.
    void figureGone();

private:
    void processValues();
    void resetScale();
    void addLines();
    double forwardBoundaries(double x) const;
    double inverseBoundaries(double x) const;

    Figure *m_fig;
    std::shared_ptr<Axes> m_cax;
    std::shared_ptr<ScalarMappable> m_mappable;
    std::vector<std::pair<Axes *, Bbox>> m_parents;  // with their boxes before the bar came
    QString m_location;
    const Normalize *m_scaleNorm = nullptr;  // the norm the long axis' scale was made for
    double m_fraction = 0.15, m_pad = 0.05, m_shrink = 1.0, m_aspect = 20;
    QString m_extend;
    std::optional<std::pair<double, double>> m_extendFrac;  // unset: "auto"
    bool m_extendRect = false;
    bool m_proportional = false;
    QString m_spacing;
    std::vector<double> m_boundaries, m_values, m_y;
    std::shared_ptr<std::vector<double>> m_scaleEdges = std::make_shared<std::vector<double>>();
    double m_vmin = 0, m_vmax = 1;
    double m_extLen[2] = {0, 0};
    std::shared_ptr<ColorbarSolids> m_solids;
    std::shared_ptr<Polygon> m_outline;
    std::shared_ptr<LineCollection> m_lines;
    QPointF m_anchor;
    int m_listener = -1;
    bool m_removed = false;
};
using ColorbarPtr = std::shared_ptr<Colorbar>;

}  // namespace tvn::plot
