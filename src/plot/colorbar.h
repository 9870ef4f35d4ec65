#pragma once
// The colour bar of a mapped artist (an image, a scatter): an axes of its own beside the parent
// axes, whose room it takes (the parent shrinks by fraction + pad along the bar's side), with the
// colours of the mappable's map and norm along its long axis and that axis' ticks, locator,
// formatter and label. The bar follows the mappable: a new map, norm or colour scale redraws it.
//
// Locations: "right" and "left" (vertical bars), "top" and "bottom" (horizontal). The long axis
// takes the norm's scale: log for LogNorm, symlog for SymLogNorm, linear otherwise (a
// BoundaryNorm's bins are spaced by their values).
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

struct ColorbarOptions {
    QString location = QStringLiteral("right");
    double fraction = 0.15;     // of the parent's size along the bar's side
    std::optional<double> pad;  // between parent and bar; default 0.05 (0.10 "left", 0.15 "bottom")
    double shrink = 1.0;        // of the bar's length
    double aspect = 20;         // long / short side
    QString label;
};

class Colorbar : public std::enable_shared_from_this<Colorbar> {
public:
    // Use Figure::colorbar.
    Colorbar(Figure *fig, std::shared_ptr<Axes> cax, std::shared_ptr<ScalarMappable> mappable,
             std::vector<std::pair<Axes *, Bbox>> parents, const QString &location);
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
    // Follows the mappable's norm: limits and scale of the long axis.
    void updateNormal();
    // Removes the bar's axes and gives the parents their room back; a second call does nothing.
    void remove();
    bool removed() const { return m_removed; }

    // Starts following the mappable (Figure::colorbar calls it once).
    void connect();
    void setGeometry(double fraction, double pad, double shrink, QPointF anchor);
    // After the grid moved the parents back into their cells: takes the bar's room again.
    void relayout();
    // The figure is cleared or destroyed: the bar stops following and remove() does nothing.
    void figureGone();

private:
    Figure *m_fig;
    std::shared_ptr<Axes> m_cax;
    std::shared_ptr<ScalarMappable> m_mappable;
    std::vector<std::pair<Axes *, Bbox>> m_parents;  // with their boxes before the bar came
    QString m_location;
    QString m_scaleName;
    double m_fraction = 0.15, m_pad = 0.05, m_shrink = 1.0;
    QPointF m_anchor;
    int m_listener = -1;
    bool m_removed = false;
};
using ColorbarPtr = std::shared_ptr<Colorbar>;

}  // namespace tvn::plot
