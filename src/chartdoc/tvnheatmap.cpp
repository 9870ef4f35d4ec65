/*
 * Checks a table of columns and turns it into mesh cells, which createCells() of the base class
 * draws; every check on the table comes first, so a refused one throws before drawing.
 */
#include "chartdoc/tvnheatmap.h"

#include "base/errors.h"

namespace tvn::chartdoc {

void TvnHeatmap::create(plot::Axes *ax, Columns z, const QStringList &longnames)
{
    if (z.empty() || z.front().values.empty())
        throw ValueError(QStringLiteral("a heat map needs a table with at least one row and one column"));
    for (const Column &c : z)
        if (c.values.size() != z.front().values.size())
            throw ValueError(QStringLiteral("the columns of a heat map must be of equal lengths"));
    if (!longnames.isEmpty() && size_t(longnames.size()) != z.size())
        throw ValueError(QStringLiteral("%1 names for %2 columns").arg(longnames.size()).arg(z.size()));
    MeshCells cells;
    cells.x = longnames.isEmpty() ? MeshTicks::positions(z.size())
                                  : MeshTicks::of(QVariantList(longnames.begin(), longnames.end()));
    // One y position per row, counted before z is moved from below: afterwards front() could no
    // longer be relied on.
    cells.y = MeshTicks::positions(z.front().values.size());
    cells.z = std::move(z);
    createCells(ax, std::move(cells), {});
}

}  // namespace tvn::chartdoc
