/*
 * Turns 3-D points, polylines and polygons into 2-D pictures for a given projection. The 3-D data
 * are kept as given and project() works on copies, so the same data can be projected again when
 * the view changes. Running project() replaces the 2-D data the base classes hold or, for
 * polygons, the picture coordinates and draw order that draw() reads, and returns the smallest
 * depth met. A larger depth means farther away. Markers and polygons also keep a far-to-near index
 * order, which later calls use to match colours to parts.
 */
#include "plot/art3d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "base/errors.h"
#include "plot/axes.h"
#include "plot/properties.h"
#include "plot/renderer.h"

namespace tvn::plot {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The loops index all three arrays with one count, so unequal sizes would read past the end of the
// shorter one. Three empty arrays pass.
void requireSameSize(std::size_t a, std::size_t b, std::size_t c)
{
    if (a != b || a != c)
        throw ValueError(QStringLiteral("x, y and z must be the same size, not %1, %2 and %3").arg(a).arg(b).arg(c));
}

// The smaller of two depths where NaN loses (numpy's min propagates NaN; a projection of finite
// limits never gives one).
double minDepth(const std::vector<double> &z)
{
    if (z.empty())
        return kNaN;
    double m = std::numeric_limits<double>::infinity();
    // std::min(m, v) returns m when the comparison with a NaN v is false, so the argument order
    // matters: swapped, a NaN would be taken over. Depths 3, NaN, 1 give 1; NaN alone leaves
    // infinity.
    for (double v : z)
        m = std::min(m, v);
    return m;
}

// An ascending order in which NaN comes after every number (as numpy sorts), so that a sort
// never meets an unordered pair.
bool nanLast(double a, double b)
{
    // Two NaNs compare false both ways and so count as equal, which keeps this the strict weak
    // order std::stable_sort requires.
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

}  // namespace

// --- Line3D ------------------------------------------------------------------------------

Line3D::Line3D(std::vector<double> x, std::vector<double> y, std::vector<double> z)
{
    setData3d(std::move(x), std::move(y), std::move(z));
    m_zorder = 2;
}

void Line3D::setData3d(std::vector<double> x, std::vector<double> y, std::vector<double> z)
{
    // Checked before the moves, so that a throw leaves the old line whole.
    requireSameSize(x.size(), y.size(), z.size());
    m_x3 = std::move(x);
    m_y3 = std::move(y);
    m_z3 = std::move(z);
    // until the first projection the 2-D data are the x and y values
    setData(SharedValues(m_x3), SharedValues(m_y3));
}

// p.points overwrites the arrays it gets, hence the copies: projecting m_x3 itself would feed the
// next projection already projected values.
double Line3D::project(const Projection3D &p)
{
    std::vector<double> x = m_x3, y = m_y3, z = m_z3;
    p.points(x.data(), y.data(), z.data(), x.size());
    setData(SharedValues(std::move(x)), SharedValues(std::move(y)));
    return minDepth(z);
}

// --- Line3DCollection --------------------------------------------------------------------

Line3DCollection::Line3DCollection(std::vector<Segment3> segments)
{
    setSegments3d(std::move(segments));
}

void Line3DCollection::setSegments3d(std::vector<Segment3> s)
{
    // All segments are checked before the first is stored, so one bad segment leaves the
    // collection as it was.
    for (const Segment3 &g : s)
        requireSameSize(g.x.size(), g.y.size(), g.z.size());
    m_segments3 = std::move(s);
    std::vector<Segment> flat;
    flat.reserve(m_segments3.size());
    for (const Segment3 &g : m_segments3) {
        Segment seg(g.x.size());
        for (std::size_t i = 0; i < g.x.size(); ++i)
            seg[i] = {g.x[i], g.y[i]};
        flat.push_back(std::move(seg));
    }
    setSegments(std::move(flat));
}

// Segments keep their given order here; only the returned depth serves sorting. Empty segments
// stay as empty entries, so segment k of the picture is segment k of the data.
double Line3DCollection::project(const Projection3D &proj)
{
    std::vector<Segment> flat(m_segments3.size());
    double minz = 1e9;  // the library's starting value: an empty collection sorts behind
    for (std::size_t k = 0; k < m_segments3.size(); ++k) {
        const Segment3 &g = m_segments3[k];
        Segment &seg = flat[k];
        seg.resize(g.x.size());
        for (std::size_t i = 0; i < g.x.size(); ++i) {
            const Vec3 p = proj.point(g.x[i], g.y[i], g.z[i]);
            seg[i] = {p[0], p[1]};
            minz = std::min(minz, p[2]);
        }
    }
    setSegments(std::move(flat));
    return minz;
}

// --- Path3DCollection --------------------------------------------------------------------

Path3DCollection::Path3DCollection(std::vector<double> x, std::vector<double> y, std::vector<double> z,
                                   std::vector<double> sizes)
    : PathCollection({QPainterPath()}, sizes, {}), m_x3(std::move(x)), m_y3(std::move(y)), m_z3(std::move(z)),
      m_sizes3(std::move(sizes))
{
    requireSameSize(m_x3.size(), m_y3.size(), m_z3.size());
    std::vector<QPointF> o(m_x3.size());
    for (std::size_t i = 0; i < o.size(); ++i)
        o[i] = {m_x3[i], m_y3[i]};
    // Until project() runs there is no depth order, and offsets, sizes and colours all stay in the
    // given order.
    setOffsets(std::move(o));
}

void Path3DCollection::setSizes3d(std::vector<double> s)
{
    // Goes first so that a throw leaves m_sizes3 unchanged. The drawn sizes are in the given order
    // until the next project() sorts them.
    setSizes(s);  // checks them
    m_sizes3 = std::move(s);
}

double Path3DCollection::project(const Projection3D &p)
{
    const std::size_t n = m_x3.size();
    std::vector<double> x = m_x3, y = m_y3, z = m_z3;
    p.points(x.data(), y.data(), z.data(), n);
    m_depth = z;
    // far to near: the indices of a stable ascending sort, reversed (as argsort()[::-1])
    m_order.resize(n);
    std::iota(m_order.begin(), m_order.end(), std::size_t(0));
    // Depths 1, 3, 2 sort to the indices 0, 2, 1 and reverse to 1, 2, 0. NaN depths end up first,
    // and equal depths come out in the reverse of their given order.
    std::stable_sort(m_order.begin(), m_order.end(), [&](std::size_t a, std::size_t b) { return nanLast(z[a], z[b]); });
    std::reverse(m_order.begin(), m_order.end());
    m_depthMin = std::numeric_limits<double>::infinity();
    m_depthMax = -m_depthMin;
    for (double v : z) {
        m_depthMin = std::min(m_depthMin, v);
        m_depthMax = std::max(m_depthMax, v);
    }
    std::vector<QPointF> o(n);
    for (std::size_t k = 0; k < n; ++k)
        o[k] = {x[m_order[k]], y[m_order[k]]};
    setOffsets(std::move(o));
    // The offsets were just permuted, so sizes per point must follow the same order or markers
    // would swap sizes. A single size needs no reordering.
    if (m_sizes3.size() > 1) {
        std::vector<double> s(n);
        for (std::size_t k = 0; k < n; ++k)
            s[k] = m_sizes3[m_order[k]];
        setSizes(std::move(s));
    }
    return minDepth(z);
}

// Shades by the given index, then permutes, because m_depth is in the given order while the
// offsets are in draw order. Depths 1, 3, 2 give t of 0, 1, 0.5 and alpha factors 1, 0.3, 0.65,
// returned as 0.3, 0.65, 1. One colour is first spread over all points when shading is on. Before
// the first projection, or when the count is neither 1 nor that of the points, the colours come
// back unchanged.
std::vector<Rgba> Path3DCollection::shadeAndSort(std::vector<Rgba> c) const
{
    const std::size_t n = m_depth.size();
    if (c.empty() || n == 0 || m_order.size() != n)
        return c;
    if (m_depthshade) {
        if (c.size() == 1)
            c.assign(n, c.front());
        if (c.size() == n) {
            const double span = m_depthMax - m_depthMin;
            for (std::size_t i = 0; i < n; ++i) {
                // Normalize(min, max) of equal ends maps everything to 0
                const double t = span > 0 ? (m_depth[i] - m_depthMin) / span : 0.0;
                c[i].a *= 1 - t * 0.7;
            }
        }
    }
    if (c.size() == n) {
        std::vector<Rgba> sorted(n);
        for (std::size_t k = 0; k < n; ++k)
            sorted[k] = c[m_order[k]];
        return sorted;
    }
    return c;
}

std::vector<Rgba> Path3DCollection::facecolors() const
{
    return shadeAndSort(Collection::facecolors());
}

std::vector<Rgba> Path3DCollection::edgecolors() const
{
    const QVariantList &ec = originalEdgecolor();
    // facecolors() is already shaded and sorted; a second pass would turn a factor of 0.3 into
    // 0.09 and permute the colours twice.
    if (ec.size() == 1 && ec.front().typeId() == QMetaType::QString && ec.front().toString() == "face")
        return facecolors();
    return shadeAndSort(Collection::edgecolors());
}

// --- Poly3DCollection --------------------------------------------------------------------

Poly3DCollection::Poly3DCollection(std::vector<double> x, std::vector<double> y, std::vector<double> z,
                                   std::vector<std::size_t> starts)
    : m_x(std::move(x)), m_y(std::move(y)), m_z(std::move(z)), m_starts(std::move(starts))
{
    requireSameSize(m_x.size(), m_y.size(), m_z.size());
    if (m_starts.empty())
        m_starts = {0};
    // Ascending starts keep the unsigned differences between neighbours from wrapping, and the two
    // ends make the ranges cover every vertex: 0, 3, 7 splits seven vertices into two polygons.
    // Equal neighbours are allowed and make an empty polygon.
    if (m_starts.front() != 0 || m_starts.back() != m_x.size() || !std::is_sorted(m_starts.begin(), m_starts.end()))
        throw ValueError(QStringLiteral("the polygon starts do not fit the vertices"));
    m_zorder = 1;
    m_fc = {plot::toRgba(QVariant(QStringLiteral("C0")))};
}

const PropertyTable &Poly3DCollection::propertyTable()
{
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<Poly3DCollection>(
                "linewidth", {"linewidths", "lw"}, [](const Poly3DCollection &c) { return QVariant(c.linewidth()); },
                [](Poly3DCollection &c, const QVariant &v) { c.setLinewidth(readFloat(v)); }),
            prop<Poly3DCollection>(
                "antialiased", {"aa", "antialiaseds"},
                [](const Poly3DCollection &c) { return QVariant(c.antialiased()); },
                [](Poly3DCollection &c, const QVariant &v) { c.setAntialiased(readBool(v)); }),
        });
    return table;
}

void Poly3DCollection::setFacecolors(std::vector<Rgba> c)
{
    m_fc = std::move(c);
    markStale();
}

void Poly3DCollection::setEdgecolors(std::vector<Rgba> c)
{
    m_ec = std::move(c);
    markStale();
}

std::vector<Rgba> Poly3DCollection::facecolors() const
{
    // Colours come in polygon order, not draw order; draw() looks them up by polygon index.
    if (m_hasArray)
        return toRgba(m_array, m_alpha);
    std::vector<Rgba> out = m_fc;
    if (m_alpha)
        for (Rgba &c : out)
            c.a = *m_alpha;
    return out;
}

double Poly3DCollection::project(const Projection3D &p)
{
    const std::size_t nv = m_x.size(), np = size();
    if (m_hasArray)
        autoscaleNone();
    m_px = m_x;
    m_py = m_y;
    std::vector<double> pz = m_z;
    p.points(m_px.data(), m_py.data(), pz.data(), nv);
    // mean depth per polygon, sorted far (large) to near; equal depths keep their order, and
    // polygons with no placed vertex (NaN) go first, where they draw nothing
    std::vector<double> key(np);
    // Depths 2, 4, 6 give the key 4. An empty polygon divides 0 by 0 and gets NaN, which the
    // comparator below accepts.
    for (std::size_t i = 0; i < np; ++i) {
        double s = 0;
        for (std::size_t k = m_starts[i]; k < m_starts[i + 1]; ++k)
            s += pz[k];
        key[i] = s / double(m_starts[i + 1] - m_starts[i]);
    }
    m_order.resize(np);
    std::iota(m_order.begin(), m_order.end(), std::size_t(0));
    // Swapping the arguments sorts descending directly. Sorting ascending and reversing would also
    // reverse polygons of equal depth.
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&](std::size_t a, std::size_t b) { return nanLast(key[b], key[a]); });
    markStale();
    return pz.empty() ? kNaN : minDepth(pz);
}

void Poly3DCollection::draw(Renderer &r)
{
    // Without a matching projection there is no order or picture to draw; the extent and the stale
    // mark then stay as they were.
    if (!m_visible || m_order.size() != size() || m_px.size() != m_x.size())
        return;
    const std::vector<Rgba> fcs = facecolors();
    std::vector<Rgba> ecs = m_ec;
    if (m_alpha)
        for (Rgba &c : ecs)
            c.a = *m_alpha;
    const TransformPtr t = transform();
    std::vector<double> xs, ys;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (std::size_t idx : m_order) {
        const std::size_t b = m_starts[idx];
        xs.clear();
        ys.clear();
        // vertices without a place (NaN: at or below zero on a log z axis) are left out
        for (std::size_t k = b; k < m_starts[idx + 1]; ++k)
            if (std::isfinite(m_px[k]) && std::isfinite(m_py[k])) {
                xs.push_back(m_px[k]);
                ys.push_back(m_py[k]);
            }
        const std::size_t n = xs.size();
        if (n == 0)
            continue;
        t->mapMany(xs.data(), ys.data(), n);
        GraphicsContext gc;
        gc.antialiased = m_antialiased;
        if (m_clipOn && m_axes)
            gc.clip = m_axes->windowBox();
        // idx is the polygon, not its place in the order, so colours stay with their polygons when
        // the view turns. Shorter lists repeat: with two colours, polygon 5 takes colour 1.
        const QColor fc = fcs.empty() ? QColor() : fcs[idx % fcs.size()].toQColor();
        const Rgba ec = ecs.empty() ? Rgba{0, 0, 0, 0} : ecs[idx % ecs.size()];
        // An edge of zero alpha gets zero width, which opens the direct fill below; the path is
        // built only when there is an edge or the renderer declines.
        gc.linewidth = ec.a > 0 ? m_linewidth : 0;
        gc.color = ec.toQColor();
        if (gc.linewidth == 0 && r.fillsPolygon(n, gc, fc)) {
            r.fillPolygon(xs.data(), ys.data(), n, gc, fc);
        } else {
            QPainterPath path;
            path.moveTo(xs[0], ys[0]);
            for (std::size_t k = 1; k < n; ++k)
                path.lineTo(xs[k], ys[k]);
            path.closeSubpath();
            r.drawPath(path, gc, fc);
        }
        // The transform can itself yield values that are not finite, so they are tested again
        // before they widen the box.
        for (std::size_t k = 0; k < n; ++k)
            if (std::isfinite(xs[k]) && std::isfinite(ys[k])) {
                x0 = std::min(x0, xs[k]);
                x1 = std::max(x1, xs[k]);
                y0 = std::min(y0, ys[k]);
                y1 = std::max(y1, ys[k]);
            }
    }
    // If nothing was drawn, x0 is still infinity and x1 minus infinity, so the box becomes null
    // and contains() finds no hit.
    m_extent = x0 <= x1 ? Bbox{x0, y0, x1, y1} : Bbox::null();
    m_stale = false;
}

}  // namespace tvn::plot
