/*
 * Turns a grid of values into contour lines or filled bands, then draws and labels them.
 * Axes::contour and contourf both go through ContourBuilder::make, which checks the input, settles
 * levels, colours and line styles, and stores line or band polygons in data coordinates.
 * addContourSet then puts the set on the axes and fits their limits to the grid. Drawing maps the
 * stored polygons to pixels and leaves them unchanged, whereas clabel may replace a level's lines
 * with ones broken under the labels. NaN values are masked corners throughout.
 */
#include "plot/contour.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include <QPainterPath>

#include "base/errors.h"
#include "base/executor.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/lines.h"
#include "plot/mesh.h"
#include "plot/pyformat.h"
#include "plot/rcparams.h"
#include "plot/renderer.h"
#include "plot/ticker.h"

namespace tvn::plot {

namespace {

// Cell (r, c): corners v0 = (r, c), v1 = (r, c+1), v2 = (r+1, c+1), v3 = (r+1, c); edges
// e0 = v0-v1, e1 = v1-v2, e2 = v3-v2, e3 = v0-v3. Edge ids: horizontal edges first.
struct GridEdges {
    // Counts of grid points, not of cells: there are rows - 1 by cols - 1 cells.
    int rows, cols;
    // The number of horizontal edges, and so the id of the first vertical one. For 3 rows and 4
    // columns nh() is 9 and size() is 17, with ids 0..8 horizontal and 9..16 vertical.
    std::size_t nh() const { return std::size_t(rows) * std::size_t(cols - 1); }
    std::size_t size() const { return nh() + std::size_t(rows - 1) * std::size_t(cols); }
    std::size_t h(int r, int c) const { return std::size_t(r) * std::size_t(cols - 1) + std::size_t(c); }
    std::size_t v(int r, int c) const { return nh() + std::size_t(r) * std::size_t(cols) + std::size_t(c); }
    // Translates a cell's local edge 0..3 to the grid-wide id. Neighbouring cells get the same id
    // for the edge between them, which is what joins their line pieces: edge 1 of cell (r, c) is
    // edge 3 of cell (r, c + 1).
    std::size_t cellEdge(int r, int c, int e) const
    {
        switch (e) {
        case 0:
            return h(r, c);
        case 1:
            return v(r, c + 1);
        case 2:
            return h(r + 1, c);
        default:
            return v(r, c);
        }
    }
};

// The edge pairs each corner case crosses (-1: none); saddles 5 and 10 by their centre.
constexpr int kSegments[16][4] = {{-1, -1, -1, -1}, {3, 0, -1, -1}, {0, 1, -1, -1}, {3, 1, -1, -1},
                                  {1, 2, -1, -1},   {3, 0, 1, 2},   {0, 2, -1, -1}, {3, 2, -1, -1},
                                  {2, 3, -1, -1},   {0, 2, -1, -1}, {0, 1, 2, 3},   {1, 2, -1, -1},
                                  {3, 1, -1, -1},   {0, 1, -1, -1}, {3, 0, -1, -1}, {-1, -1, -1, -1}};

// True when x depends on the column alone and y on the row alone. The comparison is exact, so
// coordinates that differ by rounding, or are NaN, make the grid count as a general one.
bool rectilinear(std::span<const double> x, std::span<const double> y, int rows, int cols)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Each point is held against the first row's x for its column and the first column's y
            // for its row.
            const std::size_t i = std::size_t(r) * cols + c;
            if (x[i] != x[std::size_t(c)] || y[i] != y[std::size_t(r) * cols])
                return false;
        }
    return true;
}

}  // namespace

// Traces one level in three steps: each cell links the pairs of edges the line crosses, each
// linked edge gets its crossing point, and the links are walked into chains. A corner counts as
// above only when z > level, so a value equal to the level is below it. Open lines come first in
// the result and loops after them; a loop repeats its first point at the end.
std::vector<Polyline> contourLines(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                                   int rows, int cols, double level)
{
    std::vector<Polyline> out;
    if (rows < 2 || cols < 2)
        return out;
    // Edge ids, not points, carry the connections, so no coordinates have to be compared to join
    // the pieces of neighbouring cells.
    const GridEdges g{rows, cols};
    const std::size_t ne = g.size();
    constexpr int64_t kNone = -1;
    // Two slots are enough: an edge borders at most two cells, and a cell uses each of its edges
    // in at most one pair. A single filled slot marks the end of an open line, at the grid's
    // border or beside a masked corner.
    std::vector<int64_t> link(2 * ne, kNone);  // up to two neighbouring edges per crossed edge
    std::vector<QPointF> point(ne);
    auto zi = [&](int r, int c) { return z[std::size_t(r) * cols + c]; };
    auto crossing = [&](int r0, int c0, int r1, int c1) {
        const std::size_t a = std::size_t(r0) * cols + c0, b = std::size_t(r1) * cols + c1;
        // Called for edges with one end above the level and one not, so the two values differ and
        // the divisor is not zero. For values 1 and 3 and level 2.5, t is 0.75.
        const double t = (level - z[a]) / (z[b] - z[a]);
        return QPointF(x[a] + t * (x[b] - x[a]), y[a] + t * (y[b] - y[a]));
    };
    auto addLink = [&](std::size_t e, std::size_t f) {
        // The first slot is filled before the second. The search for line ends below depends on
        // that order when it tests slot 1 for being empty.
        int64_t *l = &link[2 * e];
        (l[0] == kNone ? l[0] : l[1]) = int64_t(f);
    };
    // A cell with one masked corner keeps the triangle of the other three; its diagonal gets an
    // edge id of its own (ne + k) past the grid's edges, where a line through it ends.
    struct Diagonal {
        // The cell, and which of its corners 0..3 is the NaN one.
        int r, c, masked;
    };
    std::vector<Diagonal> diagonals;
    // Row and column offsets of the corners v0..v3, in order round the cell. Local edge k joins
    // corner k to corner (k + 1) % 4.
    const int cr[4] = {0, 0, 1, 1}, cc[4] = {0, 1, 1, 0};
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c) {
            const double z0 = zi(r, c), z1 = zi(r, c + 1), z2 = zi(r + 1, c + 1), z3 = zi(r + 1, c);
            const int nanMask =
                int(std::isnan(z0)) | int(std::isnan(z1)) << 1 | int(std::isnan(z2)) << 2 | int(std::isnan(z3)) << 3;
            if (nanMask != 0) {
                // Turns a mask with a single bit set into the number of that corner; other masks
                // give -1.
                const int m = nanMask == 1 ? 0 : nanMask == 2 ? 1 : nanMask == 4 ? 2 : nanMask == 8 ? 3 : -1;
                if (m < 0)
                    continue;  // two or more masked corners: nothing left to contour
                // triangle a, b, cn; edges e_a (a-b), e_b (b-cn) and the diagonal cn-a
                const int a = (m + 1) % 4, b = (m + 2) % 4, cn = (m + 3) % 4;
                // With corner 0 masked, a, b and cn are 1, 2 and 3. Since local edge k starts at
                // corner k, the remaining sides are simply edges a and b, here v1-v2 and v3-v2.
                const double za = zi(r + cr[a], c + cc[a]), zb = zi(r + cr[b], c + cc[b]),
                             zc = zi(r + cr[cn], c + cc[cn]);
                std::size_t ends[2];
                int n = 0;
                if ((za > level) != (zb > level))
                    ends[n++] = g.cellEdge(r, c, a);
                if ((zb > level) != (zc > level))
                    ends[n++] = g.cellEdge(r, c, b);
                if ((zc > level) != (za > level)) {
                    // The id has to be taken before the push_back, and the two link slots added
                    // with it, so that link[2 * d] exists when addLink writes to it.
                    const std::size_t d = ne + diagonals.size();
                    diagonals.push_back({r, c, m});
                    link.push_back(kNone);
                    link.push_back(kNone);
                    ends[n++] = d;
                }
                // Going round a triangle the corners change side either not at all or twice, so n
                // is 0 or 2 and `ends` cannot overflow.
                if (n == 2) {
                    addLink(ends[0], ends[1]);
                    addLink(ends[1], ends[0]);
                }
                continue;
            }
            // Bit i is set when corner i is above the level. With only v0 above, k is 1 and the
            // table gives edges 3 and 0, the two that meet at v0.
            int k = (z0 > level) | (z1 > level) << 1 | (z2 > level) << 2 | (z3 > level) << 3;
            // All corners on one side: the line does not enter this cell.
            if (k == 0 || k == 15)
                continue;
            int seg[4];
            std::copy(std::begin(kSegments[k]), std::end(kSegments[k]), seg);
            // In a saddle, opposite corners are above and the mean decides which pair is joined
            // through the middle. Corners 4, 0, 4, 0 at level 1 give k = 5 and a mean of 2, so the
            // pairs become 0-1 and 2-3: they cut off the low corners v1 and v3 and leave the high
            // ones connected.
            const bool centreAbove = (z0 + z1 + z2 + z3) / 4 > level;
            if ((k == 5 && centreAbove) || (k == 10 && !centreAbove)) {
                const int alt[4] = {0, 1, 2, 3};
                std::copy(alt, alt + 4, seg);
            } else if (k == 10) {
                const int alt[4] = {3, 0, 1, 2};
                std::copy(alt, alt + 4, seg);
            }
            // Takes the edges two at a time; an ordinary case stops at the first -1, a saddle
            // yields two segments.
            for (int s = 0; s < 4 && seg[s] >= 0; s += 2) {
                const std::size_t e = g.cellEdge(r, c, seg[s]), f = g.cellEdge(r, c, seg[s + 1]);
                // Links go both ways, so that a chain can be walked from either end.
                addLink(e, f);
                addLink(f, e);
            }
        }
    const std::size_t nall = ne + diagonals.size();
    // The number of diagonals is known only now, after the pass over the cells; their points
    // follow the ne grid edges.
    point.resize(nall);
    for (std::size_t k = 0; k < diagonals.size(); ++k) {
        const Diagonal &d = diagonals[k];
        const int a = (d.masked + 1) % 4, cn = (d.masked + 3) % 4;
        point[ne + k] = crossing(d.r + cr[cn], d.c + cc[cn], d.r + cr[a], d.c + cc[a]);
    }
    // crossing points of the linked edges
    for (std::size_t e = 0; e < ne; ++e) {
        // An unlinked edge may have equal values at its ends, so computing a crossing there could
        // divide by zero.
        if (link[2 * e] == kNone)
            continue;
        if (e < g.nh()) {
            // Undoes GridEdges::h; the vertical branch does the same for v. The point is computed
            // once per edge, so both cells beside it use identical coordinates.
            const int r = int(e / std::size_t(cols - 1)), c = int(e % std::size_t(cols - 1));
            point[e] = crossing(r, c, r, c + 1);
        } else {
            const std::size_t k = e - g.nh();
            const int r = int(k / std::size_t(cols)), c = int(k % std::size_t(cols));
            point[e] = crossing(r, c, r + 1, c);
        }
    }
    // the cell two crossed edges share, with their local edge numbers
    struct Shared {
        // A negative r means that the two edges have no cell in common.
        int r = -1, c = -1, le = -1, lf = -1;
    };
    // (cell, local edge) of up to two cells; local edge 4 is a cell's diagonal
    auto cellsOf = [&](std::size_t e, std::pair<long long, int> out2[2]) {
        int n = 0;
        if (e >= ne) {
            const Diagonal &d = diagonals[e - ne];
            // Cells are numbered r * cols + c. As c stays below cols - 1 some numbers go unused,
            // but dividing by cols gives back the row and column: with 4 columns, cell 6 is (1,
            // 2).
            out2[n++] = {(long long)d.r * cols + d.c, 4};
        } else if (e < g.nh()) {
            const int r = int(e / std::size_t(cols - 1)), c = int(e % std::size_t(cols - 1));
            // A horizontal edge is the edge 0 of the cell in its own row and edge 2 of the cell in
            // the row before. On the first or last row one of these does not exist.
            if (r + 1 < rows)
                out2[n++] = {(long long)r * cols + c, 0};
            if (r > 0)
                out2[n++] = {(long long)(r - 1) * cols + c, 2};
        } else {
            const std::size_t k = e - g.nh();
            const int r = int(k / std::size_t(cols)), c = int(k % std::size_t(cols));
            // A vertical edge is edge 3 of the cell in its own column and edge 1 of the cell in
            // the column before.
            if (c + 1 < cols)
                out2[n++] = {(long long)r * cols + c, 3};
            if (c > 0)
                out2[n++] = {(long long)r * cols + c - 1, 1};
        }
        return n;
    };
    auto shared = [&](std::size_t e, std::size_t f) {
        std::pair<long long, int> ce[2], cf[2];
        // Two different edges have at most one cell in common, so the first match is the answer.
        const int ne2 = cellsOf(e, ce), nf2 = cellsOf(f, cf);
        for (int i = 0; i < ne2; ++i)
            for (int j = 0; j < nf2; ++j)
                if (ce[i].first == cf[j].first)
                    return Shared{int(ce[i].first / cols), int(ce[i].first % cols), ce[i].second, cf[j].second};
        return Shared{};
    };
    // Orients a chain so that higher values lie on its left, and starts a loop where it leaves
    // the first cell it crosses in row order, as the reference orders its paths.
    auto orient = [&](std::vector<std::size_t> &edges, bool closed) {
        // A chain of one edge has no direction to settle.
        if (edges.size() < 2)
            return;
        const Shared s0 = shared(edges[0], edges[1]);
        if (s0.r < 0)
            return;
        // The corner where two local edges meet, indexed by both; -1 for opposite edges or an edge
        // with itself. Edges 0 and 3 meet at corner 0.
        static constexpr int kCorner[4][4] = {{-1, 1, -1, 0}, {1, -1, 2, -1}, {-1, 2, -1, 3}, {0, -1, 3, -1}};
        const QPointF p = point[edges[0]], q = point[edges[1]];
        auto cross = [&](int k) {
            // The sign tells on which side of the direction p to q corner k lies, positive being
            // left with y upwards. The size grows with the distance from the line.
            const std::size_t i = std::size_t(s0.r + cr[k]) * cols + (s0.c + cc[k]);
            return (q.x() - p.x()) * (y[i] - p.y()) - (q.y() - p.y()) * (x[i] - p.x());
        };
        // The corner the segment cuts off is a sure witness of its side. A diagonal, local edge 4,
        // is not in the table and takes the search below.
        int k = s0.le < 4 && s0.lf < 4 ? kCorner[s0.le][s0.lf] : -1;
        if (k < 0) {  // the unmasked corner farthest from the segment
            k = -1;
            for (int j = 0; j < 4; ++j)
                if (!std::isnan(zi(s0.r + cr[j], s0.c + cc[j])) && (k < 0 || std::abs(cross(j)) > std::abs(cross(k))))
                    k = j;
        }
        // The first segment settles the whole chain, because the higher side stays the same along
        // a level line. If the test corner is above but lies to the right, the chain is reversed.
        const bool above = zi(s0.r + cr[k], s0.c + cc[k]) > level;
        if (above != (cross(k) > 0))
            std::reverse(edges.begin(), edges.end());
        // An open line keeps the end it started from, or the other one after the reversal.
        if (!closed)
            return;
        // edges of a loop: e0 .. en-1, e0 again. The loop's first cell in row order is crossed on
        // its top and right edges only; the loop starts on the right one.
        std::size_t best = 0;
        // Looks for the lowest-numbered cell the loop crosses. This runs after the reversal, since
        // it matters which edge of that cell comes second.
        long long bestCell = -1;
        for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
            const Shared sh = shared(edges[i], edges[i + 1]);
            const long long cell = (long long)sh.r * cols + sh.c;
            if (sh.r >= 0 && (bestCell < 0 || cell < bestCell)) {
                bestCell = cell;
                // Local edge 1 is the cell's right side. If the segment runs towards it, the loop
                // starts at the segment's second edge, otherwise at its first.
                best = sh.lf == 1 ? i + 1 : i;
            }
        }
        // The last entry repeats entry 0, so both mean the same starting point.
        if (best == edges.size() - 1)
            best = 0;
        // Rotates without the repeated entry and then closes again: A B C A with best = 2 becomes
        // C A B C.
        std::vector<std::size_t> rot(edges.begin() + std::ptrdiff_t(best), edges.end() - 1);
        rot.insert(rot.end(), edges.begin(), edges.begin() + std::ptrdiff_t(best));
        rot.push_back(rot.front());
        edges = std::move(rot);
    };
    // Shared by all walks, so that an edge ends up in one chain.
    std::vector<char> used(nall, 0);
    auto walk = [&](std::size_t start) {
        std::vector<std::size_t> chain{start};
        // Marked at once, so that the walk cannot step onto its start again; a return there is
        // noticed through `closes` instead.
        used[start] = 1;
        int64_t prev = kNone, cur = int64_t(start);
        bool closed = false;
        for (;;) {
            const int64_t *l = &link[2 * std::size_t(cur)];
            int64_t next = kNone;
            bool closes = false;
            for (int k = 0; k < 2; ++k) {
                // An empty slot or the edge just left is no way forward.
                if (l[k] == kNone || l[k] == prev)
                    continue;
                if (!used[std::size_t(l[k])]) {
                    next = l[k];
                    break;
                }
                // Remembered, but an unused neighbour still takes precedence; the loop closes only
                // when there is nowhere else to go.
                closes = closes || std::size_t(l[k]) == start;
            }
            if (next == kNone) {
                if (closes && chain.size() > 2) {
                    chain.push_back(start);  // a loop ends on its first point
                    closed = true;
                }
                break;
            }
            // `prev` has to take the old `cur` before that moves on, or the next step would turn
            // back.
            used[std::size_t(next)] = 1;
            chain.push_back(std::size_t(next));
            prev = cur;
            cur = next;
        }
        // Works on edge ids, since it needs the cells between them; the coordinates are looked up
        // after it.
        orient(chain, closed);
        Polyline line;
        line.reserve(chain.size());
        for (std::size_t e : chain)
            line.push_back(point[e]);
        out.push_back(std::move(line));
    };
    // open lines start at an end (an edge with one neighbour), then the loops
    for (std::size_t e = 0; e < nall; ++e)
        if (!used[e] && link[2 * e] != kNone && link[2 * e + 1] == kNone)
            walk(e);
    // What is left lies on loops, so any edge will do as a start. This must come after the open
    // lines, as a walk begun in the middle of one would follow one side only. Diagonals have a
    // single neighbour and cannot be part of a loop, so ne is a sufficient bound.
    for (std::size_t e = 0; e < ne; ++e)
        if (!used[e] && link[2 * e] != kNone)
            walk(e);
    return out;
}

namespace {

// The polygons of every band bounds[i] < z <= bounds[i+1] in one pass over the cells, rows
// split over the executor: a cell wholly inside one band extends that band's run along the row,
// any other cell is clipped to each band it reaches.
std::vector<std::vector<Polyline>> allBands(std::span<const double> x, std::span<const double> y,
                                            std::span<const double> z, int rows, int cols,
                                            const std::vector<double> &bounds, bool rect)
{
    // n bounds make n - 1 bands; an empty list gives -1, which the next lines catch.
    const int nb = int(bounds.size()) - 1;
    std::vector<std::vector<Polyline>> out(std::size_t(std::max(nb, 0)));
    if (rows < 2 || cols < 2 || nb < 1)
        return out;
    struct V {
        double x, y, z;
    };
    // keeps the part of a polygon where sign * (z - t) >= 0, z linear along its edges
    auto clip = [](const std::vector<V> &in, double t, double sign, std::vector<V> &o) {
        // `o` is emptied before `in` is read, so the two must be different vectors; the callers
        // alternate between `once` and `twice`.
        o.clear();
        for (std::size_t i = 0; i < in.size(); ++i) {
            // The last vertex pairs with the first, which closes the polygon.
            const V &p = in[i], &q = in[(i + 1) % in.size()];
            const bool pin = sign * (p.z - t) >= 0, qin = sign * (q.z - t) >= 0;
            if (pin)
                o.push_back(p);
            if (pin != qin) {
                // from the lower end, so that both cells of an edge find the same point
                const V &a = p.z < q.z ? p : q, &b = p.z < q.z ? q : p;
                // The ends lie on different sides of t, so their values differ and the division is
                // sound. The new vertex is given z = t itself, not an interpolated value that
                // rounding could put on the wrong side.
                const double u = (t - a.z) / (b.z - a.z);
                o.push_back({a.x + u * (b.x - a.x), a.y + u * (b.y - a.y), t});
            }
        }
    };
    // the band of a value: -1 below the first bound (or on it), nb above the last
    auto bandOf = [&](double v) { return int(std::lower_bound(bounds.begin(), bounds.end(), v) - bounds.begin()) - 1; };
    // Rows of cells per piece of work.
    const std::size_t grain = 16;
    // Rounds up: 40 grid rows have 39 rows of cells and make 3 pieces, the last one shorter.
    const std::size_t pieces = (std::size_t(rows - 1) + grain - 1) / grain;
    std::vector<std::vector<std::vector<Polyline>>> parts(pieces);
    tvn::parallelFor(std::size_t(rows - 1), grain, [&](std::size_t from, std::size_t to) {
        // Each piece writes to its own slot, so no lock is needed. The index counts on `from`
        // being a multiple of the grain, as the pieces are cut.
        std::vector<std::vector<Polyline>> &mine = parts[from / grain];
        mine.resize(std::size_t(nb));
        // Scratch vectors that live for the whole piece, so their memory is reused from cell to
        // cell.
        std::vector<V> cell, once, twice;
        for (int r = int(from); r < int(to); ++r) {
            // runStart is -1 while no run is open. Runs do not continue from one row to the next.
            int runStart = -1, runBand = -1;
            auto at = [&](int rr, int cc) {
                const std::size_t i = std::size_t(rr) * cols + cc;
                return QPointF(x[i], y[i]);
            };
            auto closeRun = [&](int end) {  // cells runStart .. end-1 are wholly inside runBand
                if (runStart < 0)
                    return;
                Polyline p;
                if (rect) {
                    // On a rectilinear grid the points between the ends lie on straight lines, so
                    // four corners describe the run. `end` is the column right of the last cell:
                    // cells 2, 3 and 4 close with end = 5 and span columns 2 to 5.
                    p = {at(r, runStart), at(r, end), at(r + 1, end), at(r + 1, runStart)};
                } else {
                    // On a general grid the outline goes along row r through every point and back
                    // along row r + 1, in the same sense as the rectangle.
                    for (int c = runStart; c <= end; ++c)
                        p.push_back(at(r, c));
                    for (int c = end; c >= runStart; --c)
                        p.push_back(at(r + 1, c));
                }
                mine[std::size_t(runBand)].push_back(std::move(p));
                runStart = -1;
            };
            auto clipToBands = [&](const std::vector<V> &poly) {
                double lo = INFINITY, hi = -INFINITY;
                for (const V &v : poly) {
                    lo = std::min(lo, v.z);
                    hi = std::max(hi, v.z);
                }
                // The clamps handle values outside the bounds. A polygon wholly below them has
                // bandOf(hi) = -1 and one wholly above has bandOf(lo) = nb, and in both cases the
                // loop does not run.
                for (int b = std::max(bandOf(lo), 0); b <= std::min(bandOf(hi), nb - 1); ++b) {
                    // First what lies below the band is cut away, then what lies above it. Fewer
                    // than three vertices left enclose no area.
                    clip(poly, bounds[std::size_t(b)], 1.0, once);
                    if (once.size() < 3)
                        continue;
                    clip(once, bounds[std::size_t(b) + 1], -1.0, twice);
                    if (twice.size() < 3)
                        continue;
                    Polyline p;
                    p.reserve(twice.size());
                    for (const V &v : twice)
                        p.emplace_back(v.x, v.y);
                    mine[std::size_t(b)].push_back(std::move(p));
                }
            };
            for (int c = 0; c + 1 < cols; ++c) {
                // Taken in order round the cell, so that the polygon does not cross itself and all
                // tiles turn the same way in index space, which bandOutline needs.
                const std::size_t i0 = std::size_t(r) * cols + c, i1 = i0 + 1, i3 = i0 + cols, i2 = i3 + 1;
                const double z0 = z[i0], z1 = z[i1], z2 = z[i2], z3 = z[i3];
                const int nans = int(std::isnan(z0)) + int(std::isnan(z1)) + int(std::isnan(z2)) + int(std::isnan(z3));
                if (nans > 0) {
                    // A masked cell interrupts the run; the cells before it are written out first.
                    closeRun(c);
                    if (nans > 1)
                        continue;
                    // one masked corner: the triangle of the other three is clipped like a cell
                    cell.clear();
                    // Skipping the NaN corner keeps the order of the other three, and so the sense
                    // of the polygon.
                    for (std::size_t i : {i0, i1, i2, i3})
                        if (!std::isnan(z[i]))
                            cell.push_back({x[i], y[i], z[i]});
                    clipToBands(cell);
                    continue;
                }
                // With bounds 0, 1, 2 a value of 1 is in band 0, 0 gives -1 and 3 gives 2, which
                // is nb. Equal bands for the smallest and largest corner mean that the cell needs
                // no clipping.
                const int b0 = bandOf(std::min({z0, z1, z2, z3})), b1 = bandOf(std::max({z0, z1, z2, z3}));
                if (b0 == b1 && b0 >= 0 && b0 < nb) {
                    // A different band ends the current run at this cell's left side, and the next
                    // lines open a new one here.
                    if (runStart >= 0 && runBand != b0)
                        closeRun(c);
                    if (runStart < 0) {
                        runStart = c;
                        runBand = b0;
                    }
                    continue;
                }
                // This cell is cut up by itself, so the run has to end before it.
                closeRun(c);
                cell = {{x[i0], y[i0], z0}, {x[i1], y[i1], z1}, {x[i2], y[i2], z2}, {x[i3], y[i3], z3}};
                clipToBands(cell);
            }
            // Writes out a run that reaches the last column.
            closeRun(cols - 1);
        }
    });
    // rows in order, band by band
    for (int b = 0; b < nb; ++b) {
        // Counted first, so that the vector is allocated once. Joining the pieces by index makes
        // the order independent of which piece finished first.
        std::size_t n = 0;
        for (const auto &part : parts)
            n += part.empty() ? 0 : part[std::size_t(b)].size();
        out[std::size_t(b)].reserve(n);
        for (auto &part : parts)
            if (!part.empty())
                for (Polyline &p : part[std::size_t(b)])
                    out[std::size_t(b)].push_back(std::move(p));
    }
    return out;
}

}  // namespace

namespace {

// The outline of a band from the polygons that tile it: the rings around the band and around
// its holes, so that vector output fills each band as one path (tiles drawn one by one show
// seams where a viewer antialiases their shared edges). Every tile runs the same way round, so
// an edge two tiles share appears once in each direction and cancels; what remains chains into
// rings, outer rings one way round and holes the other. Points that tiles share are computed
// once and compared exactly. Tiles of whole cells along a row of a rectilinear grid span several
// cells: their edges along the row are split at the grid's columns `splitX` first, so that they
// meet the single-cell edges of the row beside them.
std::vector<Polyline> bandOutline(const std::vector<Polyline> &tiles, const std::vector<double> &splitX)
{
    // Equality is exact on purpose: shared corners and crossing points have identical coordinates,
    // and a tolerance could merge separate points.
    struct PointKey {
        double x, y;
        bool operator==(const PointKey &o) const { return x == o.x && y == o.y; }
    };
    struct PointHash {
        std::size_t operator()(const PointKey &p) const
        {
            // +0 and -0 are one point
            const double x = p.x == 0 ? 0.0 : p.x, y = p.y == 0 ? 0.0 : p.y;
            // The hash reads the bits of the doubles, so values that compare equal must also have
            // equal bits. That holds once both zeros are made the same.
            uint64_t a, b;
            std::memcpy(&a, &x, 8);
            std::memcpy(&b, &y, 8);
            return std::size_t(a * 0x9E3779B97F4A7C15ULL ^ (b + 0x7F4A7C159E3779B9ULL + (a << 6) + (a >> 2)));
        }
    };
    auto less = [](const PointKey &a, const PointKey &b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    struct Edge {
        PointKey lo, hi;  // the edge's ends in a fixed order
        int net = 0;      // +1: runs lo -> hi, -1: hi -> lo, 0: cancelled
    };
    struct EdgeHash {
        std::size_t operator()(const std::pair<PointKey, PointKey> &e) const
        {
            return PointHash()(e.first) * 31 + PointHash()(e.second);
        }
    };
    struct EdgeEq {
        bool operator()(const std::pair<PointKey, PointKey> &a, const std::pair<PointKey, PointKey> &b) const
        {
            return a.first == b.first && a.second == b.second;
        }
    };
    // The vector keeps the order in which edges first appear, while the map only finds them. The
    // rings therefore do not depend on the map's iteration order.
    std::vector<Edge> edges;
    std::unordered_map<std::pair<PointKey, PointKey>, std::size_t, EdgeHash, EdgeEq> index;
    auto add = [&](PointKey a, PointKey b) {
        // Clipping repeats a corner that lies exactly on a bound; such an edge has no length.
        if (a == b)
            return;
        // Both directions of an edge give the same key, and `forward` keeps which one this tile
        // used.
        const bool forward = less(a, b);
        const std::pair key = forward ? std::pair{a, b} : std::pair{b, a};
        auto [it, fresh] = index.try_emplace(key, edges.size());
        if (fresh)
            edges.push_back({key.first, key.second, 0});
        // An edge between two tiles is counted +1 by one and -1 by the other and ends at 0. An
        // edge on the band's border is counted once and stays.
        edges[it->second].net += forward ? 1 : -1;
    };
    std::vector<double> cuts;
    for (const Polyline &t : tiles) {
        const std::size_t n = t.size();
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF &p = t[i], &q = t[(i + 1) % n];
            const PointKey a{p.x(), p.y()}, b{q.x(), q.y()};
            if (!splitX.empty() && a.y == b.y) {
                const double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
                // Finds the columns strictly between the edge's ends. With splitX 0, 1, 2, 3 an
                // edge from x = 3 to x = 0 gets the cuts 1 and 2, reversed to 2 and 1, and becomes
                // 3-2, 2-1 and 1-0. The binary searches need splitX in ascending order.
                auto from = std::upper_bound(splitX.begin(), splitX.end(), lo);
                auto to = std::lower_bound(splitX.begin(), splitX.end(), hi);
                if (from < to) {
                    cuts.assign(from, to);
                    if (a.x > b.x)
                        std::reverse(cuts.begin(), cuts.end());
                    PointKey at = a;
                    for (const double c : cuts) {
                        add(at, {c, a.y});
                        at = {c, a.y};
                    }
                    add(at, b);
                    continue;
                }
            }
            add(a, b);
        }
    }
    // the edges left, from each start point, in the order the tiles gave them
    std::unordered_map<PointKey, std::vector<std::size_t>, PointHash> from;
    std::vector<std::size_t> alive;
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (edges[i].net != 0) {
            // Only uncancelled edges go on, each filed under the point where it starts in its net
            // direction. Several can start at one point where parts of the band touch.
            alive.push_back(i);
            from[edges[i].net > 0 ? edges[i].lo : edges[i].hi].push_back(i);
        }
    auto startOf = [&](const Edge &e) { return e.net > 0 ? e.lo : e.hi; };
    auto endOf = [&](const Edge &e) { return e.net > 0 ? e.hi : e.lo; };
    std::vector<char> used(edges.size(), 0);
    std::vector<Polyline> rings;
    // Each edge not yet in a ring starts a new one, so separate parts and holes all get their
    // turn.
    for (const std::size_t first : alive) {
        if (used[first])
            continue;
        Polyline ring;
        std::size_t e = first;
        const PointKey start = startOf(edges[first]);
        for (;;) {
            // Set before looking for the next edge, so that the search cannot pick this one again.
            used[e] = 1;
            const PointKey s = startOf(edges[e]);
            // Only the start of each edge is stored; the ring is closed implicitly and does not
            // repeat its first point.
            ring.emplace_back(s.x, s.y);
            const PointKey end = endOf(edges[e]);
            if (end == start)
                break;
            std::size_t next = edges.size();
            // Among several edges leaving this point, the first unused one in tile order is taken.
            if (const auto it = from.find(end); it != from.end())
                for (const std::size_t k : it->second)
                    if (!used[k]) {
                        next = k;
                        break;
                    }
            if (next == edges.size())
                break;  // not closed: cannot happen for tiles that cover a region
            e = next;
        }
        // points within a straight run (along the grid's lines) go
        Polyline kept;
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF &p = ring[(i + n - 1) % n], &q = ring[i], &r = ring[(i + 1) % n];
            // Zero when the three points are in line; `dot` is positive when the path goes on in
            // the same direction. For (0,0), (1,0), (2,0) they are 0 and 1 and the middle point
            // goes, while a point where the path turns straight back stays.
            const double cross = (q.x() - p.x()) * (r.y() - p.y()) - (q.y() - p.y()) * (r.x() - p.x());
            const double dot = (q.x() - p.x()) * (r.x() - q.x()) + (q.y() - p.y()) * (r.y() - q.y());
            if (!(cross == 0 && dot > 0))
                kept.push_back(q);
        }
        if (kept.size() >= 3)
            rings.push_back(std::move(kept));
    }
    return rings;
}

}  // namespace

// One band as the tiles that cover it, runs of whole cells and clipped polygons, not merged into
// an outline.
std::vector<Polyline> contourBand(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                                  int rows, int cols, double lo, double hi)
{
    if (rows < 2 || cols < 2)
        return {};
    return allBands(x, y, z, rows, cols, {lo, hi}, rectilinear(x, y, rows, cols)).front();
}

// Chooses levels from the locator's ticks, or from a MaxNLocator when none is given, and trims
// them to one tick beyond the data at each end. Ticks 0 to 5 for data from 0.5 to 3.5 give 0, 1,
// 2, 3, 4. An extended end drops its outer tick, since the extension band covers that range: with
// "both" the result is 1, 2, 3.
std::vector<double> autoLevels(double zmin, double zmax, int n, const QString &extend, const Locator *locator)
{
    const MaxNLocator steps(n + 1, {}, false, false, {}, 1);
    std::vector<double> lev = (locator ? locator : static_cast<const Locator *>(&steps))->tickValues(zmin, zmax);
    // After the two loops i0 is the last tick below zmin and i1 one past the first tick above
    // zmax; without such ticks they stay at the ends.
    std::ptrdiff_t i0 = 0, i1 = std::ptrdiff_t(lev.size());
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(lev.size()); ++i)
        if (lev[std::size_t(i)] < zmin)
            i0 = i;
    for (std::ptrdiff_t i = std::ptrdiff_t(lev.size()) - 1; i >= 0; --i)
        if (lev[std::size_t(i)] > zmax)
            i1 = i + 1;
    if (extend == "min" || extend == "both")
        ++i0;
    if (extend == "max" || extend == "both")
        --i1;
    // Trimming that leaves fewer than three levels is undone, and all ticks are used.
    if (i1 - i0 < 3) {
        i0 = 0;
        i1 = std::ptrdiff_t(lev.size());
    }
    return {lev.begin() + i0, lev.begin() + i1};
}

// --- ContourSet ---

const PropertyTable &ContourSet::propertyTable()
{
    static const PropertyTable table(&Collection::propertyTable(), {});
    return table;
}

// One colour per layer: given colours are repeated in turn, so two colours over five layers go 0,
// 1, 0, 1, 0. Without them each layer's value goes through the norm and the colour map.
std::vector<Rgba> ContourSet::tcolors() const
{
    std::vector<Rgba> out;
    if (!m_colors.isEmpty()) {
        for (std::size_t i = 0; i < m_layers.size(); ++i)
            out.push_back(plot::toRgba(m_colors[qsizetype(i % std::size_t(m_colors.size()))], m_alpha));
        return out;
    }
    return toRgba(m_layers, m_alpha);
}

// Bands take one of three routes: a vector renderer gets one merged outline per band, convex tiles
// without antialiasing go to the rasteriser in a single call, and other bands become one path of
// tiles each. Lines are stroked polyline by polyline.
void ContourSet::draw(Renderer &r)
{
    m_extent = Bbox::null();
    if (!m_visible)
        return;
    const std::vector<Rgba> colors = tcolors();
    const TransformPtr t = transform();
    GraphicsContext gc;
    if (m_clipOn && m_axes)
        gc.clip = m_axes->windowBox();
    gc.antialiased = m_antialiased;
    std::vector<double> xs, ys;
    if (m_filled && r.isVector()) {
        // one path per band, its holes as sub-paths, as files of the reference hold them
        std::vector<double> splitX;
        // On a rectilinear grid a run is a bare rectangle and lacks the corners of the rows beside
        // it, so bandOutline needs the columns. The first m_cols entries of m_gridX are the first
        // row; they are sorted because x may be descending.
        if (m_convex && !m_gridX.empty()) {
            splitX.assign(m_gridX.begin(), m_gridX.begin() + m_cols);
            std::sort(splitX.begin(), splitX.end());
        }
        std::vector<std::vector<Polyline>> outlines(m_segs.size());
        // Each level fills its own entry, so levels can be merged in parallel. The drawing below
        // stays in level order.
        tvn::parallelFor(m_segs.size(), 1, [&](std::size_t from, std::size_t to) {
            for (std::size_t level = from; level < to; ++level)
                outlines[level] = bandOutline(m_segs[level], splitX);
        });
        gc.linewidth = 0;
        for (std::size_t level = 0; level < outlines.size(); ++level) {
            QPainterPath path;
            // Holes run the opposite way to the outer rings, so the winding number inside them is
            // zero and they stay empty.
            path.setFillRule(Qt::WindingFill);
            for (const Polyline &ring : outlines[level]) {
                xs.resize(ring.size());
                ys.resize(ring.size());
                for (std::size_t k = 0; k < ring.size(); ++k) {
                    xs[k] = ring[k].x();
                    ys[k] = ring[k].y();
                }
                t->mapMany(xs.data(), ys.data(), ring.size());
                // bandOutline returns rings of at least three points, so index 0 exists.
                path.moveTo(xs[0], ys[0]);
                for (std::size_t k = 1; k < ring.size(); ++k)
                    path.lineTo(xs[k], ys[k]);
                path.closeSubpath();
            }
            if (!path.isEmpty())
                r.drawPath(path, gc, (colors.empty() ? Rgba{0, 0, 0, 1} : colors[level % colors.size()]).toQColor());
        }
        return;
    }
    if (m_filled && m_convex && !m_antialiased) {
        // all bands in one pass of the rasteriser
        std::size_t total = 0, polys = 0;
        for (const auto &band : m_segs)
            for (const Polyline &p : band) {
                total += p.size();
                ++polys;
            }
        xs.resize(total);
        ys.resize(total);
        // Polygon k owns the points starts[k] to starts[k + 1] - 1, hence one entry more than
        // polygons. A quadrilateral followed by a triangle gives 0, 4, 7.
        std::vector<std::size_t> starts{0};
        starts.reserve(polys + 1);
        std::vector<Rgba> fill;
        fill.reserve(polys);
        std::size_t at = 0;
        for (std::size_t level = 0; level < m_segs.size(); ++level) {
            // Colours go by band number, so an empty band does not shift those of the later ones.
            const Rgba c = colors.empty() ? Rgba{0, 0, 0, 1} : colors[level % colors.size()];
            for (const Polyline &p : m_segs[level]) {
                for (const QPointF &q : p) {
                    xs[at] = q.x();
                    ys[at] = q.y();
                    ++at;
                }
                starts.push_back(at);
                fill.push_back(c);
            }
        }
        // All points are mapped in one call, which is why they were gathered into flat arrays.
        t->mapMany(xs.data(), ys.data(), total);
        // Without a clip box the whole canvas is the limit.
        fillConvexPolygons(r, gc.clip ? *gc.clip : Bbox{0, 0, r.width(), r.height()}, xs, ys, starts, fill);
        return;
    }
    for (std::size_t level = 0; level < m_segs.size(); ++level) {
        const Rgba c = colors.empty() ? Rgba{0, 0, 0, 1} : colors[level % colors.size()];
        if (m_filled) {
            // every band's polygons are mapped in one pass
            std::size_t total = 0;
            for (const Polyline &p : m_segs[level])
                total += p.size();
            xs.resize(total);
            ys.resize(total);
            // The same offsets as above, here for the tiles of a single band.
            std::vector<std::size_t> starts{0};
            starts.reserve(m_segs[level].size() + 1);
            std::size_t at = 0;
            for (const Polyline &p : m_segs[level]) {
                for (const QPointF &q : p) {
                    xs[at] = q.x();
                    ys[at] = q.y();
                    ++at;
                }
                starts.push_back(at);
            }
            t->mapMany(xs.data(), ys.data(), total);
            QPainterPath path;
            // The tiles turn the same way, so under this rule tiles in one path add up and do not
            // cancel.
            path.setFillRule(Qt::WindingFill);
            for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
                path.moveTo(xs[starts[k]], ys[starts[k]]);
                for (std::size_t i = starts[k] + 1; i < starts[k + 1]; ++i)
                    path.lineTo(xs[i], ys[i]);
                path.closeSubpath();
            }
            gc.linewidth = 0;
            if (!path.isEmpty())
                r.drawPath(path, gc, c.toQColor());
            continue;
        }
        gc.color = c.toQColor();
        // The width is set before the dashes, which are derived from it. Widths and styles repeat
        // when there are fewer of them than levels.
        gc.linewidth = m_linewidths[level % m_linewidths.size()];
        gc.dashes = dashPattern(m_linestyles[qsizetype(level % std::size_t(m_linestyles.size()))], gc.linewidth);
        gc.cap = Qt::FlatCap;
        for (const Polyline &p : m_segs[level]) {
            xs.resize(p.size());
            ys.resize(p.size());
            for (std::size_t k = 0; k < p.size(); ++k) {
                xs[k] = p[k].x();
                ys[k] = p[k].y();
            }
            t->mapMany(xs.data(), ys.data(), p.size());
            r.drawPolyline(xs.data(), ys.data(), p.size(), gc);
        }
    }
}

// A contour set does not answer hit tests.
bool ContourSet::contains(double, double, double) const
{
    return false;
}

// --- Axes ---

struct ContourBuilder {
    // Builds the complete set without adding it to the axes, so input refused here leaves them
    // unchanged. gx and gy return the coordinates of each grid point in row order; they must be
    // passed in empty, since two of the three grid forms append to them.
    static ContourSetPtr make(Axes &ax, bool filled, std::span<const double> z, int rows, int cols,
                              const MeshGrid &grid, const ContourOptions &o, std::vector<double> &gx,
                              std::vector<double> &gy)
    {
        if (rows < 2 || cols < 2 || z.size() != std::size_t(rows) * std::size_t(cols))
            throw TypeError(
                QStringLiteral("Input z must be at least a (2, 2) shaped array, and hold rows x cols values"));
        if (o.norm && (o.vmin || o.vmax))
            throw ValueError(
                QStringLiteral("Passing a Normalize instance simultaneously with vmin/vmax is not supported.  "
                               "Please pass vmin/vmax directly to the norm when creating it."));
        static const QStringList extends = {"neither", "min", "max", "both"};
        if (!extends.contains(o.extend))
            throw ValueError(QStringLiteral("'%1' is not a valid value for extend; supported values are 'neither', "
                                            "'both', 'min', 'max'")
                                 .arg(o.extend));
        // the grid
        if (grid.x.empty() && grid.y.empty()) {
            // Without coordinates the column and row numbers serve as x and y.
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    gx.push_back(c);
                    gy.push_back(r);
                }
        } else if (grid.rows > 0) {
            // A grid with a row count holds one x and one y for each value of z.
            if (grid.rows != rows || grid.cols != cols || grid.x.size() != z.size() || grid.y.size() != z.size())
                throw TypeError(QStringLiteral("Shapes of x and y must match that of z"));
            gx = grid.x;
            gy = grid.y;
        } else {
            if (int(grid.x.size()) != cols)
                throw TypeError(QStringLiteral("Length of x (%1) must match number of columns in z (%2)")
                                    .arg(grid.x.size())
                                    .arg(cols));
            if (int(grid.y.size()) != rows)
                throw TypeError(QStringLiteral("Length of y (%1) must match number of rows in z (%2)")
                                    .arg(grid.y.size())
                                    .arg(rows));
            // Vectors are spread over the grid: x = 10, 20 and y = 1, 2, 3 become gx = 10, 20, 10,
            // 20, 10, 20 and gy = 1, 1, 2, 2, 3, 3.
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    gx.push_back(grid.x[std::size_t(c)]);
                    gy.push_back(grid.y[std::size_t(r)]);
                }
        }
        // Either a log norm or a log locator switches the levels, the masking and the band middles
        // to a log scale.
        const bool logscale = std::dynamic_pointer_cast<LogNorm>(o.norm) != nullptr ||
                              dynamic_cast<const LogLocator *>(o.locator.get()) != nullptr;
        double zmin = INFINITY, zmax = -INFINITY;
        for (double v : z)
            if (std::isfinite(v) && (!logscale || v > 0)) {
                zmin = std::min(zmin, v);
                zmax = std::max(zmax, v);
            }
        // Both start at opposite infinities, so this holds exactly when no value was usable.
        if (!(zmin <= zmax))
            throw ValueError(logscale ? QStringLiteral("z has no positive values for a log scale")
                                      : QStringLiteral("z has no finite values"));
        // on a log scale values <= 0 are masked like NaN (a copy only when there are any)
        std::vector<double> masked;
        if (logscale && std::any_of(z.begin(), z.end(), [](double v) { return v <= 0; })) {
            masked.assign(z.begin(), z.end());
            for (double &v : masked)
                if (v <= 0)
                    v = std::numeric_limits<double>::quiet_NaN();
            // z is only a view and now points into `masked`, which therefore has to stay alive to
            // the end of this function.
            z = masked;
        }

        auto cs = std::make_shared<ContourSet>();
        cs->m_filled = filled;
        cs->m_extend = o.extend;
        const LogLocator logLevels;
        // `logLevels` is a local, used through this pointer only while the levels are chosen.
        const Locator *locator = o.locator ? o.locator.get() : logscale ? &logLevels : nullptr;
        cs->m_levels = o.levels.empty() ? autoLevels(zmin, zmax, o.nlevels, o.extend, locator) : o.levels;
        if (!filled) {
            // Lines need a level strictly inside the data. Otherwise the set falls back to one
            // level at the minimum, which is also what constant data get.
            bool inside = false;
            for (double l : cs->m_levels)
                inside = inside || (l > zmin && l < zmax);
            if (!inside)
                cs->m_levels = {zmin};
        }
        if (filled && cs->m_levels.size() < 2)
            throw ValueError(QStringLiteral("Filled contours require at least 2 levels."));
        // Written as a negated comparison so that a NaN level is refused too. The binary search in
        // allBands depends on ascending bounds.
        for (std::size_t i = 1; i < cs->m_levels.size(); ++i)
            if (!(cs->m_levels[i] > cs->m_levels[i - 1]))
                throw ValueError(QStringLiteral("Contour levels must be increasing"));

        // the bounds drawn: the levels with the extensions beyond the data
        std::vector<double> bounds = cs->m_levels;
        // Levels 1, 2, 3 with "both" make five bounds and four bands. On a log scale the lower
        // extension has to stay positive, as its square root is taken for the band's middle.
        if (o.extend == "min" || o.extend == "both")
            bounds.insert(bounds.begin(), logscale ? 1e-250 : -1e250);
        if (o.extend == "max" || o.extend == "both")
            bounds.push_back(1e250);
        // a band's value is its middle on the scale: geometric on a log scale (roots first, so
        // that the far extension does not overflow)
        if (filled)
            for (std::size_t i = 0; i + 1 < bounds.size(); ++i)
                cs->m_layers.push_back(logscale ? std::sqrt(bounds[i]) * std::sqrt(bounds[i + 1])
                                                : 0.5 * (bounds[i] + bounds[i + 1]));
        else
            cs->m_layers = cs->m_levels;

        // colours: given ones, else the levels through the map
        if (o.colors.isValid()) {
            // A list that starts with a number is one colour given by its components, so it is
            // wrapped as a single entry: 0.2, 0.4, 0.6 is one colour, while "r", "b" are two.
            cs->m_colors = o.colors.typeId() == QMetaType::QVariantList && !o.colors.toList().isEmpty() &&
                                   o.colors.toList().front().typeId() != QMetaType::Double
                               ? o.colors.toList()
                               : QVariantList{o.colors};
            for (const QVariant &c : cs->m_colors)
                plot::toRgba(c);  // ValueError before anything is added
        }
        const ColormapPtr cmap = o.cmapObject ? o.cmapObject : o.cmap.isEmpty() ? ColormapPtr() : getCmap(o.cmap);
        if (cmap)
            cs->setCmap(cmap);
        // A given norm wins; otherwise vmin and vmax go into a new one that matches the scale.
        cs->setNorm(o.norm     ? o.norm
                    : logscale ? std::make_shared<LogNorm>(o.vmin, o.vmax)
                               : std::make_shared<Normalize>(o.vmin, o.vmax));
        // The levels, not the data, are what the norm is scaled from.
        cs->setArray(cs->m_levels);
        cs->autoscaleNone();
        // The middles of the extension bands lie far outside the norm's range. Clipping would pull
        // them to its ends and give them the colours of ordinary values.
        if (o.extend != "neither")
            cs->norm()->setClip(false);
        if (o.alpha)
            cs->setAlpha(o.alpha);

        // lines: widths and styles, negative levels of a single colour dashed
        if (!filled) {
            cs->m_linewidths = o.linewidths;
            if (cs->m_linewidths.empty()) {
                // The contour setting may be missing or null; then the general line width applies.
                const QVariant lw = rc().contains("contour.linewidth") ? rc().value("contour.linewidth") : QVariant();
                cs->m_linewidths = {lw.isValid() && !lw.isNull() ? lw.toDouble()
                                                                 : rc().value("lines.linewidth").toDouble()};
            }
            if (!o.linestyles.isEmpty()) {
                for (const QString &s : o.linestyles)
                    shortLineStyle(s);  // validates
                cs->setLinestyles(o.linestyles);
            } else {
                // With a single colour the dashes are what tells negative levels apart: for -1, 0,
                // 1 only the first is dashed.
                const bool mono = cs->m_colors.size() == 1;
                const QString neg = rc().contains("contour.negative_linestyle")
                                        ? rc().value("contour.negative_linestyle").toString()
                                        : QStringLiteral("dashed");
                QStringList styles;
                for (double l : cs->m_levels)
                    styles << (mono && l < 0 ? neg : QStringLiteral("solid"));
                cs->setLinestyles(styles);
            }
        }
        // By default lines are smoothed and fills are not. On a rectilinear grid that leads raster
        // output through the single-call route in draw.
        cs->m_antialiased = o.antialiased.value_or(!filled);
        // Has to be known before allBands runs, which shapes its runs by it.
        cs->m_convex = rectilinear(gx, gy, rows, cols);  // run polygons stay convex on such a grid

        // the paths: bands in one pass over rows on the executor, lines one level per piece
        const std::size_t n = filled ? bounds.size() - 1 : cs->m_levels.size();
        if (filled) {
            cs->m_segs = allBands(gx, gy, z, rows, cols, bounds, cs->m_convex);
            // A copy, because z only views the caller's data or the local `masked`; clabel traces
            // lines from it later.
            cs->m_z.assign(z.begin(), z.end());  // the grid follows in contourf, once placed
            cs->m_rows = rows;
            cs->m_cols = cols;
        } else {
            cs->m_segs.resize(n);
            // Each level writes its own entry and only reads the grid, so the levels can run side
            // by side.
            tvn::parallelFor(n, 1, [&](std::size_t from, std::size_t to) {
                for (std::size_t i = from; i < to; ++i)
                    cs->m_segs[i] = contourLines(gx, gy, z, rows, cols, cs->m_levels[i]);
            });
        }
        // Puts lines above fills in the same axes.
        cs->setZorder(filled ? 1 : 2);
        cs->setTransform(ax.transData());
        return cs;
    }
};

// The grid is needed here only for the limits and is dropped afterwards; labels on lines use the
// stored segments.
ContourSetPtr Axes::contour(std::span<const double> z, int rows, int cols, const MeshGrid &grid,
                            const ContourOptions &o)
{
    std::vector<double> gx, gy;
    ContourSetPtr cs = ContourBuilder::make(*this, false, z, rows, cols, grid, o, gx, gy);
    addContourSet(cs, gx, gy);
    return cs;
}

// Unlike contour it keeps the grid in the set: draw splits tile edges at its columns and clabel
// traces level lines on it. The vectors are moved only after addContourSet has read them.
ContourSetPtr Axes::contourf(std::span<const double> z, int rows, int cols, const MeshGrid &grid,
                             const ContourOptions &o)
{
    std::vector<double> gx, gy;
    ContourSetPtr cs = ContourBuilder::make(*this, true, z, rows, cols, grid, o, gx, gy);
    addContourSet(cs, gx, gy);
    cs->m_gridX = std::move(gx);
    cs->m_gridY = std::move(gy);
    return cs;
}

void Axes::addContourSet(const ContourSetPtr &cs, const std::vector<double> &gx, const std::vector<double> &gy)
{
    // Numbered by the children present before this one is added.
    cs->setLabel(QStringLiteral("_child%1").arg(m_children.size()));
    addArtist(cs, false);
    // The limits come from the whole grid, not from where lines happen to run. make has refused
    // grids smaller than 2 x 2, so the iterators can be dereferenced.
    const auto [x0, x1] = std::minmax_element(gx.begin(), gx.end());
    const auto [y0, y1] = std::minmax_element(gy.begin(), gy.end());
    updateDatalim({*x0, *x1}, {*y0, *y1});
    // Data limits and sticky edges are both set before the autoscale that follows.
    cs->stickyX() = {*x0, *x1};
    cs->stickyY() = {*y0, *y1};
    autoscale(true, "both", true);
}

// Puts at most one label on each path of the chosen levels, at a straight stretch away from
// earlier labels, turned along the line. With inlineGaps the set's own lines are broken there.
// Placement is worked out in pixels for the present view; the texts are then anchored in data
// coordinates.
std::vector<TextPtr> Axes::clabel(ContourSet &cs, const ClabelOptions &o)
{
    std::vector<std::size_t> which;
    // Requested levels are compared exactly, and one the set does not have is passed over
    // silently.
    for (std::size_t i = 0; i < cs.levels().size(); ++i)
        if (o.levels.empty() || std::find(o.levels.begin(), o.levels.end(), cs.levels()[i]) != o.levels.end())
            which.push_back(i);
    if (!o.colors.isValid() || o.colors.isNull()) {
    } else {
        plot::toRgba(o.colors);  // ValueError before anything is placed
    }
    unstale();
    const double dpi = figure() ? figure()->dpi() : rc().value("figure.dpi").toDouble();
    ScalarFormatter plain(false);
    plain.setLocs(cs.levels());
    const std::vector<Rgba> colors = cs.tcolors();
    const TransformPtr t = transData();
    // Pixel positions of the labels of all levels so far, so that different levels keep apart as
    // well.
    std::vector<QPointF> placed;
    std::vector<TextPtr> made;
    // A filled set labels band i with level i, as the library pairs them; the labels go along
    // that level's line (the band's lower edge), and the bands are never cut: broken outlines
    // would fill as chords.
    const bool filled = cs.filled();
    // Without extensions n levels make n - 1 bands, so the last level has no band to label.
    if (filled)
        std::erase_if(which, [&](std::size_t i) { return i >= cs.allsegs().size(); });
    for (std::size_t li : which) {
        const double lev = cs.levels()[li];
        const QString label = o.fmt.isEmpty() ? plain.format(lev, -1) : percentFormat(o.fmt, lev);
        FontProperties fp;
        fp.setSize(o.fontsize);
        // The label's width, used below as the unit for lengths along the path.
        const double lw = textExtent(0, 0, label, fp, dpi, 0, "left", "baseline").width();
        std::vector<Polyline> lines;
        if (filled) {
            // The set holds only polygons of the bands, so the line is traced anew from the stored
            // grid.
            lines = contourLines(cs.m_gridX, cs.m_gridY, cs.m_z, cs.m_rows, cs.m_cols, lev);
            // a band whose lower level the data only touch is labelled along its upper edge
            if (lines.empty() && li + 1 < cs.levels().size())
                lines = contourLines(cs.m_gridX, cs.m_gridY, cs.m_z, cs.m_rows, cs.m_cols, cs.levels()[li + 1]);
        }
        const std::vector<Polyline> &paths = filled ? lines : cs.allsegs()[li];
        const bool cut = o.inlineGaps && !filled;
        std::vector<Polyline> kept;  // the level's lines once broken under the labels
        for (const Polyline &path : paths) {
            // the path in pixels
            std::vector<double> px(path.size()), py(path.size());
            for (std::size_t k = 0; k < path.size(); ++k) {
                px[k] = path[k].x();
                py[k] = path[k].y();
            }
            t->mapMany(px.data(), py.data(), path.size());
            const std::size_t n = path.size();
            double pminx = INFINITY, pmaxx = -INFINITY, pminy = INFINITY, pmaxy = -INFINITY;
            for (std::size_t k = 0; k < n; ++k) {
                pminx = std::min(pminx, px[k]);
                pmaxx = std::max(pmaxx, px[k]);
                pminy = std::min(pminy, py[k]);
                pmaxy = std::max(pmaxy, py[k]);
            }
            // too short a path for its label
            if (!(double(n) > 10 * lw || pmaxx - pminx > 1.2 * lw || pmaxy - pminy > 1.2 * lw)) {
                // A path without a label stays whole. At a label width of 40, one that spans 45 by
                // 30 pixels with 100 points falls short of both 48 pixels and 400 points.
                kept.push_back(path);
                continue;
            }
            // blocks of the label's width; the label sits mid-block where the path is straightest
            const std::size_t blocks = lw > 1 ? std::size_t(std::ceil(double(n) / lw)) : 1;
            // Blocks are counted in vertices: 100 points and a width of 40 make 3 blocks of 40.
            const std::size_t bsize = blocks == 1 ? n : std::size_t(lw);
            std::vector<double> dist(blocks, 0.0);
            for (std::size_t b = 0; b < blocks; ++b) {
                // The last block wraps to the start of the path when the points do not divide
                // evenly; in that example it covers 80 to 99 and then 0 to 19.
                auto at = [&](std::size_t j) { return (b * bsize + j) % n; };
                const double xf = px[at(0)], yf = py[at(0)], xl = px[at(bsize - 1)], yl = py[at(bsize - 1)];
                const double len = std::hypot(xl - xf, yl - yf);
                double s = 0;
                // Adds up the distances of the block's points from the chord between its ends; a
                // straight block gives 0.
                for (std::size_t j = 0; j < bsize; ++j)
                    s += std::abs((yf - py[at(j)]) * (xl - xf) - (xf - px[at(j)]) * (yl - yf)) / len;
                dist[b] = s;  // NaN for a block that closes on itself, sorted last
            }
            std::vector<std::size_t> order(blocks);
            for (std::size_t b = 0; b < blocks; ++b)
                order[b] = b;
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                // NaN has to be handled explicitly, as a plain comparison with it would break the
                // ordering the sort requires.
                if (std::isnan(dist[a]))
                    return false;
                return std::isnan(dist[b]) || dist[a] < dist[b];
            });
            // The best block is tried once more at the end, so if all of them are too close to
            // other labels, the loop finishes on the straightest one.
            order.push_back(order.front());
            const std::size_t half = bsize / 2;
            std::size_t idx = 0;
            double lx = 0, ly = 0;
            for (std::size_t b : order) {
                idx = (b * bsize + half) % n;
                lx = px[idx];
                ly = py[idx];
                bool close = false;
                // 1.44 is 1.2 squared: labels keep at least 1.2 label widths between their
                // centres, compared without a square root.
                for (const QPointF &q : placed)
                    close = close || (lx - q.x()) * (lx - q.x()) + (ly - q.y()) * (ly - q.y()) < 1.44 * lw * lw;
                if (!close)
                    break;
            }
            // the rotation along the label's width, measured in pixels
            std::vector<double> sx = px, sy = py;
            Polyline lc = path;  // in data coordinates, turned as the pixels are
            // An exact test works, because a loop ends on a copy of its first point.
            const bool closed = n > 2 && px[0] == px[n - 1] && py[0] == py[n - 1];
            if (closed) {
                sx.clear();
                sy.clear();
                lc.clear();
                // Turns the loop so that it begins and ends at the label. Points 0, 1, 2, 3, 0
                // with idx = 2 become 2, 3, 0, 1, 2; the repeated point is left out once.
                for (std::size_t k = idx; k + 1 < n; ++k) {
                    sx.push_back(px[k]);
                    sy.push_back(py[k]);
                    lc.push_back(path[k]);
                }
                for (std::size_t k = 0; k <= idx; ++k) {
                    sx.push_back(px[k]);
                    sy.push_back(py[k]);
                    lc.push_back(path[k]);
                }
                idx = 0;
            }
            std::vector<double> pl(sx.size(), 0.0);
            for (std::size_t k = 1; k < sx.size(); ++k)
                pl[k] = pl[k - 1] + std::hypot(sx[k] - sx[k - 1], sy[k] - sy[k - 1]);
            // Shifts the lengths so that the label's vertex is at 0: points before it on an open
            // path become negative, and a turned loop runs from 0 to its full length.
            const double base = pl[idx];
            for (double &v : pl)
                v -= base;
            auto interp = [&](double s, const std::vector<double> &v) {
                // Beyond the ends the end value is returned, which also keeps k - 1 and k inside
                // the vector. For lengths -10, 0, 10 and s = 5, k is 2 and the result is halfway
                // between v[1] and v[2].
                if (s <= pl.front())
                    return v.front();
                if (s >= pl.back())
                    return v.back();
                const std::size_t k = std::size_t(std::upper_bound(pl.begin(), pl.end(), s) - pl.begin());
                const double d = pl[k] - pl[k - 1];
                return d > 0 ? v[k - 1] + (s - pl[k - 1]) / d * (v[k] - v[k - 1]) : v[k];
            };
            // The label covers half its width on each side of its vertex. On a loop the half
            // before it lies at the far end: length 200 and width 40 give s0 = 180 and s1 = 20,
            // where an open path has -20 and 20.
            const double s0 = (closed ? pl.back() : 0.0) - lw / 2, s1 = lw / 2;
            const double dx = interp(s1, sx) - interp(s0, sx), dy = interp(s1, sy) - interp(s0, sy);
            double rot = std::atan2(dy, dx) * 180 / M_PI;
            if (cut) {
                // the line stops `inlineSpacing` pixels before the label and goes on after it;
                // a closed line shorter than its label goes altogether
                const double a = s0 - o.inlineSpacing, b = s1 + o.inlineSpacing;
                auto index = [&](double s) {  // fractional vertex index, -1 outside the line
                    // Kept apart from interp, which would clamp: -1 tells that the gap runs past
                    // the line's end and nothing remains on that side.
                    if (s < pl.front() || s > pl.back())
                        return -1.0;
                    std::vector<double> ks(pl.size());
                    for (std::size_t k = 0; k < ks.size(); ++k)
                        ks[k] = double(k);
                    return interp(s, ks);
                };
                const double fa = index(a), fb = index(b);
                // i0 is the last vertex before the gap and i1 the first after it.
                const long i0 = fa < 0 ? -1 : long(std::floor(fa)), i1 = fb < 0 ? -1 : long(std::ceil(fb));
                // These hold the line's data coordinates and hide the label's pixel position of
                // the same names until this block ends.
                std::vector<double> lx(lc.size()), ly(lc.size());
                for (std::size_t k = 0; k < lc.size(); ++k) {
                    lx[k] = lc[k].x();
                    ly[k] = lc[k].y();
                }
                // The cut points are found by pixel length but interpolated in data coordinates,
                // as the stored lines are.
                const QPointF xy1 = i0 >= 0 ? QPointF(interp(a, lx), interp(a, ly)) : QPointF();
                const QPointF xy2 = i1 >= 0 ? QPointF(interp(b, lx), interp(b, ly)) : QPointF();
                std::vector<Polyline> pieces;
                if (closed) {
                    if (i0 >= 0 && i1 >= 0) {
                        // What remains of a loop is one open piece, from the gap's end round to
                        // its beginning.
                        Polyline q{xy2};
                        for (long k = i1; k <= i0; ++k)
                            q.push_back(lc[std::size_t(k)]);
                        q.push_back(xy1);
                        pieces.push_back(std::move(q));
                    }
                } else {
                    // An open line leaves up to two pieces, each finished with its cut point next
                    // to the label.
                    if (i0 >= 0) {
                        Polyline q(lc.begin(), lc.begin() + i0 + 1);
                        q.push_back(xy1);
                        pieces.push_back(std::move(q));
                    }
                    if (i1 >= 0) {
                        Polyline q{xy2};
                        q.insert(q.end(), lc.begin() + i1, lc.end());
                        pieces.push_back(std::move(q));
                    }
                }
                for (Polyline &q : pieces)
                    if (q.size() > 1)
                        kept.push_back(std::move(q));
            }
            // Brings the angle into -90 to 90 so that text is not upside down: 135 becomes -45 and
            // -120 becomes 60. The inner + 180 is needed because fmod keeps the sign of a negative
            // angle.
            if (o.rightsideUp)
                rot = std::fmod(std::fmod(rot + 90, 180) + 180, 180) - 90;
            // Recorded in pixels, the unit of the distance test above.
            placed.emplace_back(lx, ly);
            // Back to data coordinates, since the text is given the data transform.
            const QPointF d = t->inverted()->map({lx, ly});
            auto txt = std::make_shared<Text>(d.x(), d.y(), label);
            txt->setTransform(t);
            txt->font().setSize(o.fontsize);
            txt->setRotation(rot);
            txt->setHa("center");
            txt->setVa("center");
            txt->setColor(o.colors.isValid() && !o.colors.isNull() ? o.colors
                                                                   : QVariant(colors[li % colors.size()].toTuple()));
            // clipped to the axes, as added artists are there: a label at the edge stays inside
            txt->setClipOn(true);
            addArtist(txt, false);
            // The two lists run in parallel: entry i of the values belongs to label i.
            cs.m_labels.push_back(txt);
            cs.m_labelValues.push_back(lev);
            made.push_back(txt);
        }
        if (cut) {
            // Replaced only after all paths of the level are done, as `paths` refers to the set's
            // own segments. The gaps are permanent, so a later clabel call starts from the broken
            // lines.
            cs.m_segs[li] = std::move(kept);
            cs.markStale();
        }
    }
    return made;
}

}  // namespace tvn::plot
