// The Axes calls that draw meshes: pcolormesh, pcolor and hist2d.
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "plot/axes.h"
#include "plot/hist.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

// A rows x cols grid of vertex coordinates.
struct Grid {
    int rows = 0, cols = 0;
    // Both vectors are row-major: vertex (r, c) sits at index r * cols + c, so each must hold rows
    // * cols values.
    std::vector<double> x, y;
};

// Cell corners half way between the centres along each row (the outer ones mirrored); one
// column is doubled.
Grid interpColumns(const Grid &g)
{
    // The output has one more vertex per row than the input. Only x is allocated here; y starts
    // empty and takes its size from the copy of x.
    Grid o{g.rows, g.cols + 1, std::vector<double>(std::size_t(g.rows) * (g.cols + 1)), {}};
    o.y = o.x;
    auto widen = [&](const std::vector<double> &in, std::vector<double> &out) {
        for (int r = 0; r < g.rows; ++r) {
            const double *s = &in[std::size_t(r) * g.cols];
            double *d = &out[std::size_t(r) * (g.cols + 1)];
            // A single column has no neighbour to measure a gap from, and s[1] would belong to the
            // next row or lie past the end of the vector. Both edges then share the centre's
            // value, so the cell has no width.
            if (g.cols == 1) {
                d[0] = d[1] = s[0];
                continue;
            }
            // The first edge lies half a gap before the first centre. Centres 0, 1, 3 give edges
            // -0.5, 0.5, 2, 4.
            d[0] = s[0] - (s[1] - s[0]) / 2;
            for (int c = 0; c + 1 < g.cols; ++c)
                d[c + 1] = s[c] + (s[c + 1] - s[c]) / 2;
            // The last edge mirrors the last gap, which is why at least two columns are needed by
            // this point.
            d[g.cols] = s[g.cols - 1] + (s[g.cols - 1] - s[g.cols - 2]) / 2;
        }
    };
    widen(g.x, o.x);
    widen(g.y, o.y);
    return o;
}

// Swaps rows and columns, which lets meshArgs() reuse interpColumns() for the row direction.
Grid transposed(const Grid &g)
{
    Grid o{g.cols, g.rows, std::vector<double>(g.x.size()), std::vector<double>(g.y.size())};
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.cols; ++c) {
            // Element (r, c) moves to (c, r). The output's rows are g.rows long, so that is the
            // stride here, while the input's stride is g.cols.
            o.x[std::size_t(c) * g.rows + r] = g.x[std::size_t(r) * g.cols + c];
            o.y[std::size_t(c) * g.rows + r] = g.y[std::size_t(r) * g.cols + c];
        }
    return o;
}

// Cell edges half way between 1-D centres (the outer ones mirrored); a single centre is doubled.
std::vector<double> centreEdges(const std::vector<double> &s)
{
    // The list must not be empty, since s[0] is read either way. meshArgs() runs checkCentred()
    // first, which ties the length to C's row or column count, and pcolormesh() and pcolor() keep
    // those at 1 or more.
    const std::size_t n = s.size();
    if (n == 1)
        return {s[0], s[0]};
    std::vector<double> d(n + 1);
    // The 1-D form of the rule in interpColumns(): centres 10, 20 give edges 5, 15, 25.
    d[0] = s[0] - (s[1] - s[0]) / 2;
    for (std::size_t c = 0; c + 1 < n; ++c)
        d[c + 1] = s[c] + (s[c + 1] - s[c]) / 2;
    d[n] = s[n - 1] + (s[n - 1] - s[n - 2]) / 2;
    return d;
}

// The rows x cols vertex grid of 1-D coordinates, built once (a 2000 x 2000 sheet makes two
// grids of 4 million vertices: no intermediate copies of them).
Grid outerGrid(const std::vector<double> &x, const std::vector<double> &y)
{
    Grid g{int(y.size()), int(x.size()), std::vector<double>(x.size() * y.size()), {}};
    g.y.resize(g.x.size());
    for (std::size_t r = 0; r < y.size(); ++r) {
        // Each grid row is a full copy of x, while y is constant along the row, so rows follow y
        // and columns follow x.
        std::copy(x.begin(), x.end(), g.x.begin() + std::ptrdiff_t(r * x.size()));
        std::fill_n(g.y.begin() + std::ptrdiff_t(r * x.size()), x.size(), y[r]);
    }
    return g;
}

// An explicit option wins over the rc setting, and 'auto' is the last resort. The result is lower
// case, so callers can compare it with plain literals.
QString resolvedShading(QString shading)
{
    if (shading.isEmpty())
        shading = rc().contains("pcolor.shading") ? rc().value("pcolor.shading").toString() : QStringLiteral("auto");
    shading = shading.toLower();
    // 'auto' passes through here unresolved, because choosing between flat and nearest needs the
    // grid's size, which only meshArgs() knows.
    if (shading != "flat" && shading != "nearest" && shading != "gouraud" && shading != "auto")
        throw ValueError(QStringLiteral("'%1' is not a valid value for shading; supported values are 'auto', "
                                        "'flat', 'gouraud', 'nearest'")
                             .arg(shading));
    return shading;
}

// With flat shading the vertices are cell corners, so each direction needs one more vertex than it
// has cells: a C of 2 x 3 needs a grid of 3 x 4.
void checkFlat(int rows, int cols, int gridRows, int gridCols, const char *func)
{
    if (gridCols != cols + 1 || gridRows != rows + 1)
        throw TypeError(QStringLiteral("Dimensions of C (%1, %2) should be one smaller than X(%3) and Y(%4) "
                                       "while using shading='flat' see help(%5)")
                            .arg(rows)
                            .arg(cols)
                            .arg(gridCols)
                            .arg(gridRows)
                            .arg(func));
}

// For nearest and gouraud shading each value of C belongs to one vertex, so the two shapes must be
// equal.
void checkCentred(int rows, int cols, int gridRows, int gridCols, const char *func)
{
    if (gridCols != cols || gridRows != rows)
        throw TypeError(QStringLiteral("Dimensions of C (%1, %2) are incompatible with X (%3) and/or Y (%4); "
                                       "see help(%5)")
                            .arg(rows)
                            .arg(cols)
                            .arg(gridCols)
                            .arg(gridRows)
                            .arg(func));
}

// The vertex grid and the shading actually drawn ("flat" or "gouraud") for C of rows x cols.
std::pair<Grid, QString> meshArgs(int rows, int cols, const MeshGrid &in, QString shading, const char *func)
{
    shading = resolvedShading(std::move(shading));
    // Positive rows and cols mark 2-D coordinates. A MeshGrid with zeros there, as hist2d() and
    // heatmap() pass, is read as two 1-D axes further down.
    if (in.rows > 0 && in.cols > 0) {
        const std::size_t n = std::size_t(in.rows) * std::size_t(in.cols);
        // The row-major indexing in interpColumns() and transposed() relies on these sizes, so
        // they are checked before any grid is built.
        if (in.x.size() != n || in.y.size() != n)
            throw TypeError(QStringLiteral("Incompatible X, Y inputs to %1; see help(%1)").arg(func));
        Grid g{in.rows, in.cols, in.x, in.y};
        // A grid of C's own shape is taken as centres. Any other shape is tried as corners, and
        // checkFlat() then throws if it does not fit that either.
        if (shading == "auto")
            shading = g.cols == cols && g.rows == rows ? "nearest" : "flat";
        if (shading == "flat") {
            checkFlat(rows, cols, g.rows, g.cols, func);
            return {std::move(g), shading};
        }
        checkCentred(rows, cols, g.rows, g.cols, func);
        if (shading == "nearest") {
            g = interpColumns(g);
            // Transposing, widening and transposing back adds the extra row of vertices. Centres
            // of 2 x 3 go through 2 x 4, 4 x 2 and 4 x 3 to corners of 3 x 4.
            g = transposed(interpColumns(transposed(g)));
            // The centres are corners now, so the mesh is drawn as flat; 'nearest' is never
            // returned to the caller.
            shading = "flat";
        }
        return {std::move(g), shading};
    }
    // 1-D coordinates (or none: 0, 1, 2, ...): the cell edges are found along each axis first,
    // then the grid is laid out once
    std::vector<double> x = in.x, y = in.y;
    // Defaults are made only when both axes are empty. If just one is, its length of 0 fails the
    // shape check below, because C has at least one row and one column.
    if (x.empty() && y.empty()) {
        const bool centred = shading == "gouraud" || shading == "nearest";
        if (!centred)
            shading = "flat";
        // Flat shading counts corners, so cell c spans c to c + 1. Nearest and gouraud count
        // centres instead, one index per value of C.
        x.resize(std::size_t(cols + (centred ? 0 : 1)));
        y.resize(std::size_t(rows + (centred ? 0 : 1)));
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = double(i);
        for (std::size_t i = 0; i < y.size(); ++i)
            y[i] = double(i);
    }
    const int gridRows = int(y.size()), gridCols = int(x.size());
    if (shading == "auto")
        shading = gridCols == cols && gridRows == rows ? "nearest" : "flat";
    if (shading == "flat") {
        checkFlat(rows, cols, gridRows, gridCols, func);
    } else {
        checkCentred(rows, cols, gridRows, gridCols, func);
        if (shading == "nearest") {
            // The shape check has to come before this, since the edges are one longer than the
            // centres and would no longer match C.
            x = centreEdges(x);
            y = centreEdges(y);
            shading = "flat";
        }
    }
    return {outerGrid(x, y), shading};
}

}  // namespace

// The common end of pcolormesh() and pcolor(): it sets up colours and lines, adds the mesh to the
// axes and widens the data limits. The caller must have sized c to the mesh already.
void Axes::addMesh(const QuadMeshPtr &mesh, std::vector<double> c, const MeshOptions &o)
{
    // A colormap object wins over a name. With neither given the pointer stays null and the mesh
    // keeps the colormap it was built with.
    const ColormapPtr cmap = o.cmapObject ? o.cmapObject : o.cmap.isEmpty() ? ColormapPtr() : getCmap(o.cmap);
    mesh->setArray(std::move(c));
    if (cmap)
        mesh->setCmap(cmap);
    // The callers have refused a norm combined with vmin or vmax, so no limit the user gave is
    // dropped by this choice. Array and norm are both set before autoscaleNone() is called.
    mesh->setNorm(o.norm ? o.norm : std::make_shared<Normalize>(o.vmin, o.vmax));
    mesh->autoscaleNone();
    mesh->setEdgecolor(o.edgecolors.isValid() ? o.edgecolors : QVariant(QStringLiteral("none")));
    if (!o.linewidths.empty())
        mesh->setLinewidths(o.linewidths);
    mesh->setAntialiased(o.antialiased);
    if (o.alpha)
        mesh->setAlpha(o.alpha);
    mesh->setTransform(transData());
    // The default label uses the child count from before addArtist(), so it has to be built first.
    mesh->setLabel(o.label.isEmpty() ? QStringLiteral("_child%1").arg(m_children.size()) : o.label);
    addArtist(mesh, false);
    const Bbox b = mesh->dataBounds();
    // Null bounds must not reach the data limits, so they and the sticky edges are left alone in
    // that case.
    if (!b.isNull()) {
        mesh->stickyX() = {b.x0, b.x1};
        mesh->stickyY() = {b.y0, b.y1};
        updateDatalim({b.x0, b.x1}, {b.y0, b.y1});
    }
    requestAutoscale(true, true);
}

QuadMeshPtr Axes::pcolormesh(std::vector<double> c, int rows, int cols, const MeshGrid &grid, const MeshOptions &o)
{
    // The sign tests come first, so that a negative count is never converted to a huge unsigned
    // size.
    if (rows < 1 || cols < 1 || c.size() != std::size_t(rows) * std::size_t(cols))
        throw ValueError(QStringLiteral("C must hold rows x cols values"));
    if (o.norm && (o.vmin || o.vmax))
        throw ValueError(QStringLiteral("Passing a Normalize instance simultaneously with vmin/vmax is not supported.  "
                                        "Please pass vmin/vmax directly to the norm when creating it."));
    auto [g, shading] = meshArgs(rows, cols, grid, o.shading, "pcolormesh");
    // g.rows and g.cols count vertices, not cells: a flat C of 2 x 3 arrives here as a 3 x 4 grid.
    auto mesh = std::make_shared<QuadMesh>(g.rows, g.cols, std::move(g.x), std::move(g.y), shading);
    addMesh(mesh, std::move(c), o);
    return mesh;
}

QuadMeshPtr Axes::pcolor(const std::vector<double> &c, int rows, int cols, const MeshGrid &grid, const MeshOptions &o)
{
    // meshArgs() accepts 'gouraud', so an explicit request for it is turned down here, in any
    // letter case.
    if (o.shading.toLower() == "gouraud")
        throw ValueError(QStringLiteral("'gouraud' is not a valid value for shading; supported values are 'auto', "
                                        "'flat', 'nearest'"));
    if (rows < 1 || cols < 1 || c.size() != std::size_t(rows) * std::size_t(cols))
        throw ValueError(QStringLiteral("C must hold rows x cols values"));
    if (o.norm && (o.vmin || o.vmax))
        throw ValueError(QStringLiteral("Passing a Normalize instance simultaneously with vmin/vmax is not supported.  "
                                        "Please pass vmin/vmax directly to the norm when creating it."));
    auto [g, shading] = meshArgs(rows, cols, grid, o.shading, "pcolor");
    auto mesh = std::make_shared<PolyQuadMesh>(g.rows, g.cols, std::move(g.x), std::move(g.y), shading);
    addMesh(mesh, c, o);
    return mesh;
}

Hist2dResult Axes::hist2d(std::span<const double> x, std::span<const double> y, const Hist2dOptions &o)
{
    if (x.size() != y.size())
        throw ValueError(QStringLiteral("x and y must have the same length."));
    // Explicit edges win over a bin count and a range, and are returned unchanged.
    auto edgesFor = [](std::span<const double> v, int n, const std::vector<double> &given,
                       const std::optional<std::pair<double, double>> &range) {
        if (!given.empty()) {
            // The negated comparison also fails on NaN, so a NaN among two or more edges throws.
            // Equal neighbours pass.
            for (std::size_t i = 1; i < given.size(); ++i)
                if (!(given[i] >= given[i - 1]))
                    throw ValueError(QStringLiteral("`bins[0]` must be monotonically increasing, when an array"));
            return given;
        }
        // Without a range the edges come from the data itself, where a NaN has no place. With a
        // range given, the data is not scanned.
        if (!range)
            for (double d : v)
                if (std::isnan(d))
                    throw ValueError(QStringLiteral("autodetected range of [nan, nan] is not finite"));
        return histogramBinEdges({v}, Bins::ofCount(n), range);
    };
    Hist2dResult res;
    res.xedges = edgesFor(x, o.nx, o.xedges, o.xrange);
    res.yedges = edgesFor(y, o.ny, o.yedges, o.yrange);
    res.counts = histogram2dCounts(x, y, res.xedges, res.yedges, o.weights);
    // A list of edges bounds one bin fewer than its length. Counts are stored with x as the slow
    // index: bin (i, j) is at i * ny + j.
    const std::size_t nx = res.xedges.size() - 1, ny = res.yedges.size() - 1;
    if (o.density) {
        double total = 0;
        for (double v : res.counts)
            total += v;
        // Each count is divided by the total times the bin's area, so density times area sums to
        // 1. With 2 of 4 points in a bin of 0.5 x 1, the density is 2 / (4 * 0.5) = 1.
        for (std::size_t i = 0; i < nx; ++i)
            for (std::size_t j = 0; j < ny; ++j)
                res.counts[i * ny + j] /=
                    total * (res.xedges[i + 1] - res.xedges[i]) * (res.yedges[j + 1] - res.yedges[j]);
    }
    std::vector<double> shown = res.counts;
    // The limits are compared after the density step, so they apply to densities when those are
    // requested. Values equal to a limit stay, and the cells cut out become NaN in the returned
    // counts too.
    for (double &v : shown)
        if ((o.cmin && v < *o.cmin) || (o.cmax && v > *o.cmax))
            v = std::nan("");
    res.counts = shown;
    // the mesh's rows run along y
    std::vector<double> c(nx * ny);
    for (std::size_t i = 0; i < nx; ++i)
        for (std::size_t j = 0; j < ny; ++j)
            c[j * nx + i] = shown[i * ny + j];
    MeshOptions mo = o.mesh;
    // The edge lists are one longer than the bins in each direction, so automatic shading resolves
    // to flat.
    res.mesh = pcolormesh(std::move(c), int(ny), int(nx), MeshGrid{res.xedges, res.yedges, 0, 0}, mo);
    setXlim(res.xedges.front(), res.xedges.back());
    setYlim(res.yedges.front(), res.yedges.back());
    return res;
}

}  // namespace tvn::plot
