// The Axes calls that colour data: scatter.
#include <cmath>

#include "base/errors.h"
#include "plot/axes.h"
#include "plot/collections.h"
#include "plot/lines.h"
#include "plot/rcparams.h"

namespace tvn::plot {

// Turns paired x and y data into one marker collection on the axes. scatter builds the collection,
// has configureScatter check the options and apply the styling, then adds it to m_children and
// widens the data limits. The option checks run before the collection is changed, and a throw from
// them leaves the axes without a new child. collections reads the same child list back.
void Axes::configureScatter(PathCollection &pc, std::size_t n, const ScatterOptions &o)
{
    // An empty s passes, so with n = 5 the accepted lengths are 0, 1 and 5.
    if (!o.s.empty() && o.s.size() != 1 && o.s.size() != n)
        throw ValueError(QStringLiteral("s must be a scalar, or float array-like with the same size as x and y"));
    if (!o.cValues.empty() && o.cValues.size() != n)
        throw ValueError(QStringLiteral("'c' argument has %1 elements, which is inconsistent with 'x' and 'y' "
                                        "with size %2.")
                             .arg(o.cValues.size())
                             .arg(n));
    if (o.norm && (o.vmin || o.vmax))
        throw ValueError(QStringLiteral("Passing a Normalize instance simultaneously with vmin/vmax is not supported.  "
                                        "Please pass vmin/vmax directly to the norm when creating it."));
    const QVariant marker = o.marker.isValid() ? o.marker : rc().value("scatter.marker");
    if (!isValidMarker(marker) || isNoMarker(marker))
        throw ValueError(QStringLiteral("Unrecognized marker style %1").arg(marker.toString()));
    // A colormap object wins over a name; with neither, the pointer stays null and setCmap is
    // skipped below.
    const ColormapPtr cmap = o.cmapObject ? o.cmapObject : o.cmap.isEmpty() ? ColormapPtr() : getCmap(o.cmap);

    pc.setMarker(marker);

    // faces: values through the map, given colours, or the next colour of the cycle
    if (!o.cValues.empty()) {
        pc.setArray(o.cValues);
        if (cmap)
            pc.setCmap(cmap);
        pc.setNorm(o.norm ? o.norm : std::make_shared<Normalize>(o.vmin, o.vmax));
    } else if (o.c.isValid()) {
        pc.setFacecolor(o.c);
    } else {
        // Reached only without cValues and c, so explicitly coloured calls leave the patch cycle
        // index alone.
        pc.setFacecolor(nextColor(m_patchCycleIndex));
    }
    pc.setEdgecolor(o.edgecolors.isValid() ? o.edgecolors : rc().value("scatter.edgecolors"));
    if (!o.linewidths.empty())
        pc.setLinewidths(o.linewidths);
    else if (!pc.markerFilled())
        pc.setLinewidths({rc().value("lines.linewidth").toDouble()});
    if (o.alpha)
        pc.setAlpha(o.alpha);
    pc.setPlotNonfinite(o.plotnonfinite);
    pc.setOffsetTransform(transData());
}

std::shared_ptr<PathCollection> Axes::scatter(const std::vector<double> &x, const std::vector<double> &y,
                                              const ScatterOptions &o)
{
    const std::size_t n = x.size();
    if (y.size() != n)
        throw ValueError(QStringLiteral("x and y must be the same size"));
    std::vector<QPointF> offsets(n);
    for (std::size_t i = 0; i < n; ++i)
        offsets[i] = {x[i], y[i]};
    auto pc = std::make_shared<PathCollection>(std::vector<QPainterPath>{QPainterPath()}, o.s, std::move(offsets));
    configureScatter(*pc, n, o);
    // The default label uses the child count before insertion: with three children present it is
    // _child3.
    pc->setLabel(o.label.isEmpty() ? QStringLiteral("_child%1").arg(m_children.size()) : o.label);
    addArtist(pc, false);

    // the limits widen to the points drawn
    std::vector<double> lx, ly;
    lx.reserve(n);
    ly.reserve(n);
    // A point counts only if both coordinates are finite: x = {1, NaN, 3} with y = {4, 5, inf}
    // leaves just (1, 4). The offsets keep all n points, so per-point sizes and values still match
    // by index.
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            lx.push_back(x[i]);
            ly.push_back(y[i]);
        }
    if (!lx.empty())
        updateDatalim(lx, ly);
    requestAutoscale(true, true);
    return pc;
}

std::vector<std::shared_ptr<Collection>> Axes::collections() const
{
    std::vector<std::shared_ptr<Collection>> out;
    // Keeps the order of m_children and skips other artists; the returned pointers share ownership
    // with the axes.
    for (const ArtistPtr &a : m_children)
        if (auto c = std::dynamic_pointer_cast<Collection>(a))
            out.push_back(c);
    return out;
}

}  // namespace tvn::plot
