/*
 * Bins each data column over one common range and draws the results side by side as the strips of
 * a colour mesh. A default record takes its range from all columns together; a given record is
 * first checked without drawing, then binned into a matrix with a row per bin and a column per
 * data column, which goes to the mesh with edges centred on the column indices. Saving writes the
 * columns as one frame, and loading reads and checks that frame before handing back a function
 * that draws.
 */
#include "chartdoc/columnbins.h"

#include <cmath>
#include <limits>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/executor.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/hist.h"

namespace tvn::chartdoc {

namespace {

// The infinities are neutral for min and max: a piece that saw no number changes nothing when it
// is merged.
struct Extremes {
    double min = std::numeric_limits<double>::infinity(), max = -std::numeric_limits<double>::infinity();
    bool nan = false;
};

// The smallest and largest value of all columns, in parallel passes over the shared values.
Extremes extremesOf(const std::vector<const plot::SharedValues *> &cols)
{
    constexpr std::size_t grain = 1 << 16;
    Extremes all;
    for (const plot::SharedValues *c : cols) {
        // Rounds up to whole pieces: 65536 values need one part, 65537 need two.
        std::vector<Extremes> parts((c->size() + grain - 1) / grain);
        parallelFor(c->size(), grain, [&](std::size_t b, std::size_t e) {
            Extremes m;
            for (std::size_t i = b; i < e; ++i) {
                const double v = (*c)[i];
                if (std::isnan(v)) {
                    m.nan = true;
                    continue;
                }
                m.min = std::min(m.min, v);
                m.max = std::max(m.max, v);
            }
            // Each piece writes its own slot, found from its start index, so the passes need no
            // lock. This relies on pieces starting at multiples of the grain.
            parts[b / grain] = m;
        });
        for (const Extremes &m : parts) {
            all.min = std::min(all.min, m.min);
            all.max = std::max(all.max, m.max);
            all.nan = all.nan || m.nan;
        }
    }
    return all;
}

}  // namespace

// All columns share the edges, computed from the range and count alone, so the strips of the mesh
// line up. Workers write different columns of the matrix and never the same entry.
TvnFrmeHist::Binned TvnFrmeHist::preparedata(std::pair<double, double> range, int bins, bool density) const
{
    const auto cols = zdata();
    Binned out;
    out.edges = plot::histogramBinEdges({}, plot::Bins::ofCount(bins), range);
    const std::size_t nb = out.edges.size() - 1, n = cols.size();
    out.matrix.assign(nb * n, 0.0);
    // a column per piece; each column's own count is a parallel pass of its own
    parallelFor(n, 1, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            const std::vector<double> counts = plot::histogramCounts(cols[i]->span(), out.edges, {}, true);
            // Density divides by bin width and by the column's own total, so each strip integrates
            // to one whatever its length. Counts 1 and 3 in bins 0.5 wide give 0.5 and 1.5, and
            // (0.5 + 1.5) * 0.5 is 1. Values outside the range are not in the total.
            double total = 0;
            for (double c : counts)
                total += c;
            for (std::size_t k = 0; k < nb; ++k)
                out.matrix[k * n + i] = density ? counts[k] / (out.edges[k + 1] - out.edges[k]) / total : counts[k];
        }
    });
    return out;
}

Dict TvnFrmeHist::defaultBinning() const
{
    // With no columns, or an empty first one, there is no smallest value to start from, and the
    // error is raised before the scan.
    const auto cols = zdata();
    if (cols.empty() || cols.front()->empty())
        throw ValueError(QStringLiteral("zero-size array to reduction operation minimum which has no identity"));
    const Extremes x = extremesOf(cols);
    Dict b;
    // the missing values that pad shorter columns take no part in the range, nor in the counts: a
    // range that is no number would only close the window
    b.insert("range", QVariantList{x.min, x.max});
    b.insert("bins", 100);
    b.insert("density", true);
    return b;
}

void TvnFrmeHist::checkBinning(const Dict &parm) const
{
    // The bin count is checked against the same second argument as in binAndDraw, the column count
    // raised to at least 1, so both reach the same verdict.
    checkedBins(requiredValue(parm, "bins"), std::max<long long>(1, static_cast<long long>(zdata().size())));
    requireBool(requiredValue(parm, "density"), "density");
    // The edges of a single bin are computed and dropped; the call is there to have the range
    // refused, if it must be, at almost no cost.
    plot::histogramBinEdges({}, plot::Bins::ofCount(1), checkedEnds(requiredValue(parm, "range"), "range"));
}

std::shared_ptr<plot::QuadMesh> TvnFrmeHist::binAndDraw(Dict &binning, const plot::NormalizePtr &norm,
                                                        const plot::ColormapPtr &cmap)
{
    const int ncols = int(zdata().size());
    const int bins = checkedBins(binning.value("bins"), std::max(1, ncols));
    const Binned b = preparedata(checkedEnds(binning.value("range"), "range"), bins,
                                 requireBool(binning.value("density"), "density"));
    // One edge more than there are columns, so that column i spans i - 0.5 to i + 0.5. Three
    // columns give -0.5, 0.5, 1.5 and 2.5.
    std::vector<double> columnEdges(size_t(ncols) + 1);
    for (int i = 0; i <= ncols; ++i)
        columnEdges[size_t(i)] = double(i) - 0.5;
    plot::MeshOptions o;
    o.norm = norm;
    o.cmapObject = cmap;
    o.label = QStringLiteral("qm1");
    // The matrix runs row by row with bins as rows, so the sizes go in as bins, then columns,
    // while the grid takes the column edges first.
    return m_ax->pcolormesh(b.matrix, bins, ncols, plot::MeshGrid{std::move(columnEdges), b.edges, 0, 0}, o);
}

QStringList TvnFrmeHist::recordOrder() const
{
    return {"range", "bins", "density", "cmap", "alpha", "location", "pad", "fraction", "aspect", "norm"};
}

void TvnFrmeHist::dressAxes()
{
    m_ax->setXlabel(QStringLiteral("Frame"));
    m_ax->setYlabel(QStringLiteral("hist"));
    m_ax->setMargins(0, 0);
}

void TvnFrmeHist::save(const h5::Group &group) const
{
    const auto z = zdata();
    h5::PyDictItems info = elementInfo(artisttype(), m_name, m_parm, m_ax);
    // The row count comes from the first column, or is zero when there are no columns.
    h5::putFrame(group, QStringLiteral("zdata"), frameOf(z, z.empty() ? 0 : z.front()->size()));
    writeElementInfo(group, artisttype(), std::move(info));
}

std::function<void()> TvnFrmeHist::stage(plot::Axes *ax, const h5::Group &group)
{
    // Everything that can fail on the stored group is read here; the returned function only draws.
    // It holds this element by plain pointer, so the element must outlive it, and it moves the
    // data out, so it is meant to run once.
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    std::vector<std::vector<double>> z =
        float64Columns(h5::getFrame(group, QStringLiteral("zdata")), "element '" + name + "': zdata");
    if (z.empty())
        throw FormatError(QStringLiteral("element '%1': zdata holds no columns").arg(name));
    Columns data;
    // Every column gets the same key "z"; the order of the frame alone decides which strip a
    // column becomes.
    for (std::vector<double> &c : z)
        data.push_back({"z", std::move(c)});
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    return [this, ax, name, parm, data = std::move(data)]() mutable { loadDrawn(ax, name, std::move(data), {}, parm); };
}

}  // namespace tvn::chartdoc
