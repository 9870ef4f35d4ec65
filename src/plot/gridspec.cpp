/*
 * Works out, in figure fractions, where the cells of a grid lie. A grid hands out cells or ranges,
 * each holding a shared pointer back to the grid and two flat row-major indices, and a box is
 * computed afresh from the grid's current parameters on each request. Margins start from the
 * figure or the rc defaults and are overridden by the grid's own; a nested grid takes the box of
 * its outer cell instead, so the lookup climbs through the parents. A grid must be owned by a
 * shared_ptr before cells are taken from it.
 */
#include "plot/gridspec.h"

#include <numeric>

#include "base/errors.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

namespace tvn::plot {

SubplotParams SubplotParams::fromRc()
{
    SubplotParams p;
    p.left = rc().number("figure.subplot.left");
    p.right = rc().number("figure.subplot.right");
    p.bottom = rc().number("figure.subplot.bottom");
    p.top = rc().number("figure.subplot.top");
    p.wspace = rc().number("figure.subplot.wspace");
    p.hspace = rc().number("figure.subplot.hspace");
    return p;
}

void SubplotParams::update(std::optional<double> l, std::optional<double> b, std::optional<double> r,
                           std::optional<double> t, std::optional<double> ws, std::optional<double> hs)
{
    if (l.value_or(left) >= r.value_or(right))
        throw ValueError(QStringLiteral("left cannot be >= right"));
    if (b.value_or(bottom) >= t.value_or(top))
        throw ValueError(QStringLiteral("bottom cannot be >= top"));
    left = l.value_or(left);
    right = r.value_or(right);
    bottom = b.value_or(bottom);
    top = t.value_or(top);
    wspace = ws.value_or(wspace);
    hspace = hs.value_or(hspace);
}

GridSpec::GridSpec(int nrows, int ncols, Figure *figure, GridLayoutParams params, std::vector<double> widthRatios,
                   std::vector<double> heightRatios)
    : m_nrows(nrows), m_ncols(ncols), m_figure(figure), m_params(params)
{
    // The counts are tested before the ratios, because an empty ratio list is filled with that
    // many ones.
    if (nrows <= 0)
        throw ValueError(QStringLiteral("Number of rows must be a positive integer, not %1").arg(nrows));
    if (ncols <= 0)
        throw ValueError(QStringLiteral("Number of columns must be a positive integer, not %1").arg(ncols));
    setWidthRatios(std::move(widthRatios));
    setHeightRatios(std::move(heightRatios));
}

void GridSpec::setWidthRatios(std::vector<double> r)
{
    // An empty list stands for equal columns. Only the proportions matter, since gridPositions
    // divides by the sum.
    if (r.empty())
        r.assign(m_ncols, 1.0);
    if (int(r.size()) != m_ncols)
        throw ValueError(QStringLiteral("Expected the given number of width ratios to match the number of columns of "
                                        "the grid"));
    m_widthRatios = std::move(r);
}

void GridSpec::setHeightRatios(std::vector<double> r)
{
    if (r.empty())
        r.assign(m_nrows, 1.0);
    if (int(r.size()) != m_nrows)
        throw ValueError(QStringLiteral("Expected the given number of height ratios to match the number of rows of "
                                        "the grid"));
    m_heightRatios = std::move(r);
}

void GridSpec::update(const GridLayoutParams &p)
{
    if (p.left)
        m_params.left = p.left;
    if (p.right)
        m_params.right = p.right;
    if (p.bottom)
        m_params.bottom = p.bottom;
    if (p.top)
        m_params.top = p.top;
    if (p.wspace)
        m_params.wspace = p.wspace;
    if (p.hspace)
        m_params.hspace = p.hspace;
    if (m_figure)
        m_figure->updateAxesPositions();
}

SubplotParams GridSpec::subplotParams(const Figure *fig) const
{
    SubplotParams p = fig ? fig->subplotpars() : SubplotParams::fromRc();
    // position() calls gridPositions on the outer grid, which comes back to this method there, so
    // nesting of any depth is resolved. Without a figure the default margins serve as the cell's
    // box.
    if (m_parentSpec) {
        // a nested grid fills its cell; only the spacing is its own
        const Bbox cell = fig ? m_parentSpec->position(*fig) : Bbox{p.left, p.bottom, p.right, p.top};
        p.left = cell.x0;
        p.right = cell.x1;
        p.bottom = cell.y0;
        p.top = cell.y1;
        p.wspace = m_params.wspace.value_or(p.wspace);
        p.hspace = m_params.hspace.value_or(p.hspace);
        return p;
    }
    p.left = m_params.left.value_or(p.left);
    p.right = m_params.right.value_or(p.right);
    p.bottom = m_params.bottom.value_or(p.bottom);
    p.top = m_params.top.value_or(p.top);
    p.wspace = m_params.wspace.value_or(p.wspace);
    p.hspace = m_params.hspace.value_or(p.hspace);
    return p;
}

GridSpec::Positions GridSpec::gridPositions(const Figure *fig) const
{
    const SubplotParams sp = subplotParams(fig);
    const double totW = sp.right - sp.left, totH = sp.top - sp.bottom;
    const double cellH = totH / (m_nrows + sp.hspace * (m_nrows - 1));
    const double sepH = sp.hspace * cellH;
    const double normH = cellH * m_nrows / std::accumulate(m_heightRatios.begin(), m_heightRatios.end(), 0.0);
    const double cellW = totW / (m_ncols + sp.wspace * (m_ncols - 1));
    const double sepW = sp.wspace * cellW;
    const double normW = cellW * m_ncols / std::accumulate(m_widthRatios.begin(), m_widthRatios.end(), 0.0);
    Positions p;
    double acc = 0;
    for (int r = 0; r < m_nrows; ++r) {
        acc += r == 0 ? 0 : sepH;
        p.tops.push_back(sp.top - acc);
        acc += m_heightRatios[r] * normH;
        p.bottoms.push_back(sp.top - acc);
    }
    acc = 0;
    for (int c = 0; c < m_ncols; ++c) {
        acc += c == 0 ? 0 : sepW;
        p.lefts.push_back(sp.left + acc);
        acc += m_widthRatios[c] * normW;
        p.rights.push_back(sp.left + acc);
    }
    return p;
}

std::shared_ptr<SubplotSpec> GridSpec::cell(int index)
{
    const int n = m_nrows * m_ncols;
    if (index < 0)
        index += n;
    if (index < 0 || index >= n)
        throw IndexError(QStringLiteral("index %1 is out of bounds for GridSpec with size %2").arg(index).arg(n));
    return std::make_shared<SubplotSpec>(shared_from_this(), index, index);
}

std::shared_ptr<SubplotSpec> GridSpec::cell(int row, int col)
{
    return span(row, row + 1, col, col + 1);
}

std::shared_ptr<SubplotSpec> GridSpec::span(int r0, int r1, int c0, int c1)
{
    // The count is added once, so -1 as a stop leaves out the last row, and a start below -n stays
    // negative and is refused.
    auto norm = [](int v, int n) { return v < 0 ? v + n : v; };
    r0 = norm(r0, m_nrows);
    r1 = norm(r1, m_nrows);
    c0 = norm(c0, m_ncols);
    c1 = norm(c1, m_ncols);
    if (r0 < 0 || r1 > m_nrows || r0 >= r1)
        throw IndexError(QStringLiteral("index out of bounds for the rows of GridSpec with %1 rows").arg(m_nrows));
    if (c0 < 0 || c1 > m_ncols || c0 >= c1)
        throw IndexError(
            QStringLiteral("index out of bounds for the columns of GridSpec with %1 columns").arg(m_ncols));
    // Stops are exclusive here, but the spec stores its last cell inclusively: rows 0:2 and
    // columns 1:3 of a 3 x 3 grid give 0 * 3 + 1 = 1 and 1 * 3 + 2 = 5.
    return std::make_shared<SubplotSpec>(shared_from_this(), r0 * m_ncols + c0, (r1 - 1) * m_ncols + (c1 - 1));
}

std::shared_ptr<GridSpec> SubplotSpec::subgridspec(int nrows, int ncols, GridLayoutParams params,
                                                   std::vector<double> widthRatios,
                                                   std::vector<double> heightRatios) const
{
    GridLayoutParams own;
    own.wspace = params.wspace;
    own.hspace = params.hspace;
    auto gs =
        std::make_shared<GridSpec>(nrows, ncols, m_gs->figure(), own, std::move(widthRatios), std::move(heightRatios));
    // This copy of the spec holds the outer grid by shared_ptr, so the outer grid lives at least
    // as long as the nested one. It keeps no pointer back, so no ownership cycle forms.
    gs->m_parentSpec = std::make_shared<SubplotSpec>(m_gs, m_num1, m_num2);
    return gs;
}

std::pair<int, int> SubplotSpec::rowspan() const
{
    const int nc = m_gs->ncols();
    return {m_num1 / nc, m_num2 / nc + 1};
}

std::pair<int, int> SubplotSpec::colspan() const
{
    const int nc = m_gs->ncols();
    const int c1 = m_num1 % nc, c2 = m_num2 % nc;
    // The first flat index may lie in a column right of the last one's: 2 and 3 in three columns
    // fall in columns 2 and 0, which become [0, 3).
    return {std::min(c1, c2), std::max(c1, c2) + 1};
}

Bbox SubplotSpec::position(const Figure &fig) const
{
    const auto p = m_gs->gridPositions(&fig);
    const auto [r0, r1] = rowspan();
    const auto [c0, c1] = colspan();
    // Starts inverted so that the first row and column replace these values. The resulting box
    // takes in the gaps between the cells of the range.
    double bottom = 1e300, top = -1e300, left = 1e300, right = -1e300;
    for (int r = r0; r < r1; ++r) {
        bottom = std::min(bottom, p.bottoms[r]);
        top = std::max(top, p.tops[r]);
    }
    for (int c = c0; c < c1; ++c) {
        left = std::min(left, p.lefts[c]);
        right = std::max(right, p.rights[c]);
    }
    return {left, bottom, right, top};
}

}  // namespace tvn::plot
