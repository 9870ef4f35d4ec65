/*
 * Draws a table of heights on three-dimensional axes, either as a coloured surface with a colour
 * bar or as plain wire lines. Both draw() methods take their flattened coordinates from grid(),
 * which follows the stored tick values and the "trs" option and also puts text ticks on the axes.
 * The surface keeps its artist, bar options and colour bar from draw(), and the record methods
 * work on these, so draw() has to come first.
 */
#include "chartdoc/reliefsheet.h"

#include <cmath>

#include "base/errors.h"
#include "chartdoc/gridcolour.h"
#include "chartdoc/spacecurve.h"
#include "plot/colormaps.h"
#include "plot/figure.h"

namespace tvn::chartdoc {

void Gridsheet3d::create3d(plot::Axes *ax, const MeshTable &table, const Dict &initparm, ChartPrompter *prompter,
                           QWidget *dialogParent)
{
    requireAxes3d(ax, artisttype());
    create(ax, table, initparm, prompter, dialogParent);
}

std::function<void()> Gridsheet3d::stage(plot::Axes *ax, const h5::Group &group)
{
    // Checked before the base class gets the group, so unsuitable axes raise here and not later in
    // the returned function.
    requireAxes3d(ax, artisttype());
    return Gridshading::stage(ax, group);
}

Gridsheet3d::Grid Gridsheet3d::grid()
{
    auto *a3 = requireAxes3d(m_ax, artisttype());
    const auto cols = columns("z");
    Grid g;
    g.cols = int(cols.size());
    g.rows = cols.empty() ? 0 : int(cols.front()->size());
    const bool trs = m_options.value("trs", false).toBool();
    // text ticks sit at their positions and name them, along the plot axis they go to
    auto coordinates = [&](const MeshTicks &t, int axis) {
        if (!t.text)
            return t.numbers;
        std::vector<double> pos(t.texts.size());
        for (std::size_t i = 0; i < pos.size(); ++i)
            pos[i] = double(i);
        a3->axis3d(axis).setTicks(pos, t.texts);
        return pos;
    };
    // without the transpose the rows' positions run along x, the columns' along y
    const std::vector<double> xs = coordinates(m_x, trs ? 0 : 1), ys = coordinates(m_y, trs ? 1 : 0);
    // The loops below need xs to hold at least cols entries, ys at least rows, and each column as
    // many values as the first one, which set the row count.
    const std::size_t n = std::size_t(g.rows) * std::size_t(g.cols);
    g.X.resize(n);
    g.Y.resize(n);
    g.Z.resize(n);
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.cols; ++c) {
            // Row-major index: with 3 columns, row 1 and column 2 land at 1 * 3 + 2 = 5. Without
            // trs, X[5] is then ys[1] and Y[5] is xs[2]; with trs the two swap, while the height
            // keeps its place.
            const std::size_t k = std::size_t(r) * std::size_t(g.cols) + std::size_t(c);
            const double gx = xs[std::size_t(c)], gy = ys[std::size_t(r)];
            g.X[k] = trs ? gx : gy;
            g.Y[k] = trs ? gy : gx;
            g.Z[k] = (*cols[std::size_t(c)])[std::size_t(r)];
        }
    return g;
}

// --- surface -------------------------------------------------------------------------------

void Reliefsheet::draw()
{
    auto *a3 = requireAxes3d(m_ax, artisttype());
    const Grid g = grid();
    plot::SurfaceOptions o;
    o.cmapObject = plot::getCmap(QStringLiteral("jet"), 256);
    // the colours span the table's own range (NaN cells left out), so a reloaded or pasted
    // surface, whose record holds that range, looks as the first drawing did
    double lo = INFINITY, hi = -INFINITY;
    for (double v : g.Z)
        if (!std::isnan(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // Heights of 1, NaN and 4 give the range 1 to 4. If every cell is NaN, or there are none, lo
    // stays at +infinity and hi at -infinity, so the test fails and a Normalize without given
    // limits is used.
    o.norm = lo <= hi ? std::make_shared<plot::Normalize>(lo, hi) : std::make_shared<plot::Normalize>();
    o.label = QStringLiteral("qm1");
    m_surface = a3->plotSurface(g.X, g.Y, g.Z, g.rows, g.cols, o);
    own(m_surface);
    m_bar = defaultGridBar();
    m_colorbar = m_ax->figure()->colorbar(m_surface, m_ax, m_bar);
}

Dict Reliefsheet::readRecord() const
{
    return gridColourRecord(*m_surface, m_bar, m_colorbar.get());
}

void Reliefsheet::applyRecord(const Dict &parm)
{
    const GridColourLook look = gridColourLook(parm, m_bar);
    setquadmeshparm(*m_surface, m_surface, m_ax, look, parm, m_colorbar, m_bar);
}

void Reliefsheet::dressAxes()
{
    auto *a3 = requireAxes3d(m_ax, artisttype());
    a3->setXlabel(QStringLiteral("column"));
    a3->setYlabel(QStringLiteral("row index"));
    a3->setMargins3d(0.0, 0.0, 0.0);
}

// --- wireframe -----------------------------------------------------------------------------

void Meshcage::draw()
{
    auto *a3 = requireAxes3d(m_ax, artisttype());
    const Grid g = grid();
    plot::WireframeOptions o;
    o.label = QStringLiteral("qm1");
    m_wire = a3->plotWireframe(g.X, g.Y, g.Z, g.rows, g.cols, o);
    own(m_wire);
}

}  // namespace tvn::chartdoc
