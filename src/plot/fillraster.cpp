#include "plot/fillraster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/executor.h"

namespace tvn::plot {

namespace {

// Edges sorted into bands per chunk on the executor, and vertices turned into edges per chunk.
constexpr std::size_t kChunkEdges = 1 << 16;

// x * a / 255 on each channel, rounded as the painter rounds it.
inline QRgb byteMul(QRgb x, unsigned a)
{
    unsigned t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// Adds a piece of an edge within one pixel row (x0 to x1, dy of signed height) to the row's
// cells. A piece inside cell i covers the part of the row to its right: the fraction 1 - xm of
// cell i (xm its mean x within the cell) and every cell after it; `row` holds the differences, so
// that its running sum is each pixel's signed covered area.
inline void addToRow(float *row, double x0, double x1, double dy, int w, int &minX)
{
    if (x0 > x1)
        std::swap(x0, x1);
    x0 = std::clamp(x0, 0.0, double(w));
    x1 = std::clamp(x1, 0.0, double(w));
    const int i0 = int(x0), i1 = int(x1);
    if (i0 == i1) {
        const double xm = 0.5 * (x0 + x1) - i0;
        row[i0] += float(dy * (1 - xm));
        row[i0 + 1] += float(dy * xm);
    } else {
        // the height is shared between the cells in proportion to the width crossed in each
        const double k = dy / (x1 - x0);
        double xs = x0;
        for (int i = i0; i <= i1; ++i) {
            const double xe = i == i1 ? x1 : double(i + 1);
            const double d = (xe - xs) * k, xm = 0.5 * (xs + xe) - i;
            row[i] += float(d * (1 - xm));
            row[i + 1] += float(d * xm);
            xs = xe;
        }
    }
    minX = std::min(minX, i0);
}

// Coverage 0..255 of a pixel from its signed covered area, truncated as the painter's
// rasteriser truncates it.
inline unsigned coverage(float s, FillRule rule)
{
    float v = std::fabs(s);
    if (rule == FillRule::EvenOdd) {
        v -= 2.0f * std::floor(v * 0.5f);
        if (v > 1.0f)
            v = 2.0f - v;
    }
    return v >= 1.0f ? 255u : unsigned(v * 256.0f);
}

}  // namespace

PolygonFill::PolygonFill(const QRect &clip) : m_clip(clip), m_w(clip.width()), m_h(clip.height()) {}

void PolygonFill::moveTo(double x, double y)
{
    close();
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    m_startX = m_lastX = x - m_clip.left();
    m_startY = m_lastY = y - m_clip.top();
    m_open = true;
}

void PolygonFill::lineTo(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (!m_open) {
        moveTo(x, y);
        return;
    }
    x -= m_clip.left();
    y -= m_clip.top();
    addEdge(m_lastX, m_lastY, x, y, m_edges);
    m_lastX = x;
    m_lastY = y;
}

void PolygonFill::close()
{
    if (!m_open)
        return;
    addEdge(m_lastX, m_lastY, m_startX, m_startY, m_edges);
    m_lastX = m_startX;
    m_lastY = m_startY;
}

void PolygonFill::keep(double x0, double y0, double x1, double y1, std::vector<Edge> &out) const
{
    const Edge e{float(x0), float(y0), float(x1), float(y1)};
    if (e.y0 != e.y1)
        out.push_back(e);
}

void PolygonFill::addPolygon(const double *x, const double *y, std::size_t n, const QTransform &toDevice)
{
    close();
    m_open = false;
    const double a = toDevice.m11(), b = toDevice.m12(), c = toDevice.m21(), d = toDevice.m22();
    const double e = toDevice.dx() - m_clip.left(), f = toDevice.dy() - m_clip.top();
    auto at = [&](std::size_t i, double &px, double &py) {
        px = a * x[i] + c * y[i] + e;
        py = b * x[i] + d * y[i] + f;
        return std::isfinite(px) && std::isfinite(py);
    };
    // each chunk makes the edges ending at its finite vertices, from the finite vertex before
    // (which may lie in an earlier chunk); the first vertex's edge closes the outline
    const std::size_t chunks = std::min<std::size_t>(n / kChunkEdges + 1, 4 * tvn::Executor::threadCount());
    std::vector<std::vector<Edge>> parts(chunks);
    std::size_t first = 0;
    double fx = 0, fy = 0;
    while (first < n && !at(first, fx, fy))
        ++first;
    if (first == n)
        return;
    tvn::parallelFor(chunks, 1, [&](std::size_t c0, std::size_t c1) {
        for (std::size_t ch = c0; ch < c1; ++ch) {
            const std::size_t i0 = std::max(first + 1, ch * n / chunks), i1 = (ch + 1) * n / chunks;
            if (i0 >= i1)
                continue;
            std::vector<Edge> &out = parts[ch];
            out.reserve(i1 - i0);
            double lx = 0, ly = 0;
            std::size_t k = i0;
            while (!at(--k, lx, ly)) {
            }
            for (std::size_t i = i0; i < i1; ++i) {
                double px, py;
                if (!at(i, px, py))
                    continue;
                addEdge(lx, ly, px, py, out);
                lx = px;
                ly = py;
            }
        }
    });
    std::size_t last = n - 1;
    double lx = 0, ly = 0;
    while (!at(last, lx, ly))
        --last;
    std::size_t total = m_edges.size();
    for (const auto &p : parts)
        total += p.size();
    m_edges.reserve(total + 3);
    for (const auto &p : parts)
        m_edges.insert(m_edges.end(), p.begin(), p.end());
    addEdge(lx, ly, fx, fy, m_edges);
}

void PolygonFill::addRoundStroke(const QPointF *v, std::size_t n, double width, Qt::PenCapStyle cap)
{
    close();
    m_open = false;
    const double hw = 0.5 * width;
    if (n == 0 || !(hw > 0) || !std::isfinite(hw))
        return;
    // Arcs are polygons of as many sides per turn as keep their rim within 0.08 px of the
    // circle, the radius widened so that a whole disc has the circle's area.
    const int sides = std::clamp(4 * int(std::ceil(M_PI * std::sqrt(hw / 0.08) / 4)), 8, 256);
    const double step = 2 * M_PI / sides;
    const double r = hw * std::sqrt(2 * M_PI / (sides * std::sin(step)));
    const double ox = m_clip.left(), oy = m_clip.top();
    auto finite = [&](std::size_t i) { return i < n && std::isfinite(v[i].x()) && std::isfinite(v[i].y()); };
    // The pie of radius r around (cx, cy) from angle a0 through `sweep` (0..2 pi), wound with
    // positive area (y down).
    auto pie = [&](double cx, double cy, double a0, double sweep, std::vector<Edge> &out) {
        cx -= ox;
        cy -= oy;
        // outside the clip's rows or right of it an arc adds nothing
        if (cy + r < 0 || cy - r > m_h || cx - r > m_w)
            return;
        const int m = std::max(1, int(std::ceil(sweep / step - 1e-9)));
        const double d = sweep / m, cd = std::cos(d), sd = std::sin(d);
        const bool whole = sweep >= 2 * M_PI - 1e-9;
        // the ends of a join's arc meet the segments' corners exactly
        const double ends = whole ? r / hw : 1.0, widen = r / hw;
        double ux = hw * std::cos(a0), uy = hw * std::sin(a0);
        double px = cx + ux * ends, py = cy + uy * ends;
        if (!whole)
            addEdge(cx, cy, px, py, out);
        for (int k = 1; k <= m; ++k) {
            const double nx = ux * cd - uy * sd, ny = ux * sd + uy * cd;
            ux = nx;
            uy = ny;
            const double f = k == m ? ends : widen;
            const double qx = cx + ux * f, qy = cy + uy * f;
            addEdge(px, py, qx, qy, out);
            px = qx;
            py = qy;
        }
        if (!whole)
            addEdge(px, py, cx, cy, out);
    };
    // a closed outline wound as the pies are
    auto outline = [&](const QPointF *c, int k, std::vector<Edge> &out) {
        for (int j = 0; j < k; ++j)
            addEdge(c[j].x() - ox, c[j].y() - oy, c[(j + 1) % k].x() - ox, c[(j + 1) % k].y() - oy, out);
    };
    // At a gentle turn the two segments' inner sides cross within half of each: their pieces
    // then end at that point and at the joint, so that they do not overlap (overlapping pieces
    // would overpaint the partly covered pixels along the inner edge). `side` is the side of the
    // inner corners (+1: the side 90 degrees from the direction towards positive angles), `t`
    // how far they move along each segment.
    struct Inner {
        int side = 0;
        double t = 0;
    };
    auto inner = [&](std::size_t a, std::size_t k, std::size_t b) -> Inner {
        const double ax = v[k].x() - v[a].x(), ay = v[k].y() - v[a].y();
        const double bx = v[b].x() - v[k].x(), by = v[b].y() - v[k].y();
        const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        const double cross = ax * by - ay * bx, dot = ax * bx + ay * by;
        // tan of half the turn
        const double den = la * lb + dot;
        if (cross == 0 || !(den > 1e-9 * la * lb))
            return {};
        const double t = hw * std::fabs(cross) / den;
        if (!(t <= 0.5 * std::min(la, lb)))
            return {};
        return {cross > 0 ? 1 : -1, t};
    };
    // The nearest point before (dir < 0) or after v[k] in its run that is not a copy of it, in
    // `at`: Found, the run ends first (Boundary), or only copies within reach (TooMany).
    enum class Near { Found, Boundary, TooMany };
    auto nearest = [&](std::size_t k, int dir, std::size_t &at) {
        std::size_t j = k;
        for (int step = 0; step < 16; ++step) {
            if (dir < 0 ? j == 0 || !finite(j - 1) : !finite(j + 1))
                return Near::Boundary;
            j = dir < 0 ? j - 1 : j + 1;
            if (v[j] != v[k]) {
                at = j;
                return Near::Found;
            }
        }
        return Near::TooMany;
    };
    // The round join at v[k] between the segments from v[a] and to v[b]: the pie on the outer
    // side of the turn, between the two segments' ends.
    auto join = [&](std::size_t a, std::size_t k, std::size_t b, std::vector<Edge> &out) {
        const QPointF p = v[k];
        const double ax = p.x() - v[a].x(), ay = p.y() - v[a].y(), bx = v[b].x() - p.x(), by = v[b].y() - p.y();
        const double turn = std::atan2(ax * by - ay * bx, ax * bx + ay * by);
        if (turn == 0)
            return;
        // the outer side is to the right of a turn towards positive angles
        const double in = std::atan2(ay, ax), start = in - std::copysign(M_PI / 2, turn);
        pie(p.x(), p.y(), turn > 0 ? start : start + turn, std::fabs(turn), out);
    };
    const bool square = cap == Qt::SquareCap, round = cap == Qt::RoundCap;
    // each vertex makes up to a disc and a rectangle of edges
    const std::size_t perVertex = std::size_t(sides) / 2 + 10;
    const std::size_t chunks = std::min<std::size_t>(n * perVertex / kChunkEdges + 1, 4 * tvn::Executor::threadCount());
    std::vector<std::vector<Edge>> parts(chunks);
    tvn::parallelFor(chunks, 1, [&](std::size_t c0, std::size_t c1) {
        for (std::size_t ch = c0; ch < c1; ++ch) {
            std::vector<Edge> &out = parts[ch];
            const std::size_t i0 = ch * n / chunks, i1 = (ch + 1) * n / chunks;
            out.reserve((i1 - i0) * perVertex);
            for (std::size_t i = i0; i < i1; ++i) {
                if (!finite(i))
                    continue;
                const QPointF p = v[i];
                // Where a point is given several times in a row, its last copy draws the joint
                // or the lone point's cap; the segment ending here draws the caps of the run.
                std::size_t a = 0, b = 0;
                if (!finite(i + 1) || v[i + 1] != p) {
                    const Near before = nearest(i, -1, a), after = nearest(i, 1, b);
                    if (before == Near::Found && after == Near::Found) {
                        join(a, i, b, out);
                    } else if (before == Near::TooMany && after == Near::Found) {
                        pie(p.x(), p.y(), 0, 2 * M_PI, out);
                    } else if (before == Near::Boundary && after == Near::Boundary) {
                        // a lone point shows only through its cap
                        if (round) {
                            pie(p.x(), p.y(), 0, 2 * M_PI, out);
                        } else if (square) {
                            const QPointF c[4] = {{p.x() - hw, p.y() - hw},
                                                  {p.x() + hw, p.y() - hw},
                                                  {p.x() + hw, p.y() + hw},
                                                  {p.x() - hw, p.y() + hw}};
                            outline(c, 4, out);
                        }
                    }
                }
                if (i == 0 || !finite(i - 1) || v[i - 1] == p)
                    continue;
                // the segment ending here
                QPointF sa = v[i - 1], sb = p;
                const double dx = sb.x() - sa.x(), dy = sb.y() - sa.y(), len = std::hypot(dx, dy);
                if (!(len > 0))
                    continue;
                std::size_t pa = 0, nb = 0;
                const Near before = nearest(i - 1, -1, pa), after = nearest(i, 1, nb);
                const bool startCap = before == Near::Boundary, endCap = after == Near::Boundary;
                const double ux = dx / len * hw, uy = dy / len * hw;
                if (square && startCap)
                    sa -= QPointF(ux, uy);
                if (square && endCap)
                    sb += QPointF(ux, uy);
                // the rectangle around the segment, through its ends (which matter where an
                // inner corner moved)
                QPointF c[6] = {{sa.x() + uy, sa.y() - ux}, {sb.x() + uy, sb.y() - ux}, sb,
                                {sb.x() - uy, sb.y() + ux}, {sa.x() - uy, sa.y() + ux}, sa};
                const QPointF along(dx / len, dy / len);
                const Inner s = before == Near::Found ? inner(pa, i - 1, i) : Inner{};
                const Inner e = after == Near::Found ? inner(i - 1, i, nb) : Inner{};
                if (s.side)
                    c[s.side > 0 ? 4 : 0] += along * s.t;
                if (e.side)
                    c[e.side > 0 ? 3 : 1] -= along * e.t;
                outline(c, 6, out);
                // round caps: the half discs beyond the run's ends
                const double dir = std::atan2(dy, dx);
                if (round && startCap)
                    pie(sa.x(), sa.y(), dir + M_PI / 2, M_PI, out);
                if (round && endCap)
                    pie(sb.x(), sb.y(), dir - M_PI / 2, M_PI, out);
            }
        }
    });
    std::size_t total = m_edges.size();
    for (const auto &p : parts)
        total += p.size();
    m_edges.reserve(total);
    for (const auto &p : parts)
        m_edges.insert(m_edges.end(), p.begin(), p.end());
}

// Edges are cut to the clip once, here: rows above and below it never show; a part left of it
// still covers everything to its right, so it becomes a vertical edge on the clip's left side;
// a part right of it covers nothing inside.
void PolygonFill::addEdge(double x0, double y0, double x1, double y1, std::vector<Edge> &out) const
{
    if (y0 == y1)
        return;  // a horizontal edge covers no area
    if (x0 >= 0 && x1 >= 0 && x0 <= m_w && x1 <= m_w && y0 >= 0 && y1 >= 0 && y0 <= m_h && y1 <= m_h) {
        keep(x0, y0, x1, y1, out);
        return;
    }
    if ((y0 <= 0 && y1 <= 0) || (y0 >= m_h && y1 >= m_h) || (x0 >= m_w && x1 >= m_w))
        return;
    const double dx = x1 - x0, dy = y1 - y0;
    auto at = [&](double t, double &x, double &y) {
        if (t <= 0) {
            x = x0;
            y = y0;
        } else if (t >= 1) {
            x = x1;
            y = y1;
        } else {
            x = x0 + dx * t;
            y = y0 + dy * t;
        }
    };
    // the part within the clip's rows
    const double ta = -y0 / dy, tb = (m_h - y0) / dy;
    const double t0 = std::max(0.0, std::min(ta, tb)), t1 = std::min(1.0, std::max(ta, tb));
    if (!(t0 < t1))
        return;
    // and its pieces left of, within and right of the clip's columns
    double ts[4] = {t0, t1, t1, t1};
    int k = 1;
    if (dx != 0)
        for (double edge : {0.0, m_w}) {
            const double t = (edge - x0) / dx;
            if (t > t0 && t < t1)
                ts[k++] = t;
        }
    if (k == 3 && ts[1] > ts[2])
        std::swap(ts[1], ts[2]);
    ts[k++] = t1;
    for (int i = 0; i + 1 < k; ++i) {
        if (!(ts[i] < ts[i + 1]))
            continue;
        double xa, ya, xb, yb;
        at(ts[i], xa, ya);
        at(ts[i + 1], xb, yb);
        ya = std::clamp(ya, 0.0, m_h);
        yb = std::clamp(yb, 0.0, m_h);
        const double xm = x0 + dx * 0.5 * (ts[i] + ts[i + 1]);
        if (xm >= m_w)
            continue;
        if (xm <= 0)
            keep(0, ya, 0, yb, out);
        else
            keep(std::clamp(xa, 0.0, m_w), ya, std::clamp(xb, 0.0, m_w), yb, out);
    }
}

void PolygonFill::fill(QImage &target, QRgb color, FillRule rule)
{
    close();
    m_open = false;
    const int w = m_clip.width(), h = m_clip.height();
    if (m_edges.empty() || w <= 0 || h <= 0 || qAlpha(color) == 0 ||
        target.format() != QImage::Format_ARGB32_Premultiplied || !target.rect().contains(m_clip))
        return;
    // Bands of a few rows each, several per pool thread: the edges of a noisy outline crowd into
    // a few rows, and small bands share those rows out.
    const int rows = std::clamp(h / int(4 * tvn::Executor::threadCount()), 4, 64);
    const std::size_t bands = std::size_t((h + rows - 1) / rows);
    auto bandsOf = [&](const Edge &e) {
        const float lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
        const int first = std::min(int(lo), h - 1) / rows;
        const int last = std::clamp(int(std::ceil(hi)) - 1, first * rows, h - 1) / rows;
        return std::pair{std::size_t(first), std::size_t(last)};
    };
    // The edges of each band, in drawing order: a counting sort, in chunks of edges on the
    // executor, each chunk writing its own stretch of every band's list.
    const std::size_t count = m_edges.size();
    const std::size_t chunks = std::min<std::size_t>(count / kChunkEdges + 1, 4 * tvn::Executor::threadCount());
    std::vector<std::size_t> offsets(chunks * bands, 0);  // chunk-major: [chunk][band]
    auto chunkRange = [&](std::size_t c) { return std::pair{c * count / chunks, (c + 1) * count / chunks}; };
    tvn::parallelFor(chunks, 1, [&](std::size_t c0, std::size_t c1) {
        for (std::size_t c = c0; c < c1; ++c) {
            std::size_t *n = offsets.data() + c * bands;
            const auto [e0, e1] = chunkRange(c);
            for (std::size_t i = e0; i < e1; ++i) {
                const auto [b0, b1] = bandsOf(m_edges[i]);
                for (std::size_t b = b0; b <= b1; ++b)
                    ++n[b];
            }
        }
    });
    std::vector<std::size_t> start(bands + 1, 0);
    std::size_t total = 0;
    for (std::size_t b = 0; b < bands; ++b) {
        start[b] = total;
        for (std::size_t c = 0; c < chunks; ++c) {
            const std::size_t n = offsets[c * bands + b];
            offsets[c * bands + b] = total;
            total += n;
        }
    }
    start[bands] = total;
    std::vector<std::uint32_t> order(total);
    tvn::parallelFor(chunks, 1, [&](std::size_t c0, std::size_t c1) {
        for (std::size_t c = c0; c < c1; ++c) {
            std::size_t *next = offsets.data() + c * bands;
            const auto [e0, e1] = chunkRange(c);
            for (std::size_t i = e0; i < e1; ++i) {
                const auto [b0, b1] = bandsOf(m_edges[i]);
                for (std::size_t b = b0; b <= b1; ++b)
                    order[next[b]++] = std::uint32_t(i);
            }
        }
    });
    uchar *bits = target.bits();  // detaches here, once, not in the bands
    const qsizetype bpl = target.bytesPerLine();
    const bool opaque = qAlpha(color) == 255;
    const std::size_t stride = std::size_t(w) + 2;
    tvn::parallelFor(bands, 1, [&](std::size_t bBegin, std::size_t bEnd) {
        std::vector<float> acc;
        std::vector<int> minX;
        for (std::size_t b = bBegin; b < bEnd; ++b) {
            if (start[b] == start[b + 1])
                continue;
            const int top = int(b) * rows, bottom = std::min(h, top + rows);
            acc.assign(stride * std::size_t(bottom - top), 0.0f);
            minX.assign(std::size_t(bottom - top), w);
            for (std::size_t o = start[b]; o < start[b + 1]; ++o) {
                const Edge &e = m_edges[order[o]];
                double xa = e.x0, ya = e.y0, xb = e.x1, yb = e.y1, dir = 1;
                if (ya > yb) {
                    std::swap(xa, xb);
                    std::swap(ya, yb);
                    dir = -1;
                }
                const double slope = (xb - xa) / (yb - ya);
                const int r0 = std::max(int(ya), top), r1 = std::min(int(std::ceil(yb)), bottom);
                // down the rows, each piece starting where the one above ended
                double y0 = std::max(ya, double(r0)), x0 = xa + (y0 - ya) * slope;
                float *row = acc.data() + std::size_t(r0 - top) * stride;
                int *mx = minX.data() + (r0 - top);
                for (int r = r0; r < r1; ++r, row += stride, ++mx) {
                    const double y1 = std::min(yb, double(r + 1)), x1 = xa + (y1 - ya) * slope;
                    addToRow(row, x0, x1, (y1 - y0) * dir, w, *mx);
                    x0 = x1;
                    y0 = y1;
                }
            }
            for (int r = top; r < bottom; ++r) {
                const float *row = acc.data() + std::size_t(r - top) * stride;
                QRgb *dst = reinterpret_cast<QRgb *>(bits + qsizetype(m_clip.top() + r) * bpl) + m_clip.left();
                float s = 0;
                for (int x = minX[std::size_t(r - top)]; x < w; ++x) {
                    s += row[x];
                    const unsigned c = coverage(s, rule);
                    if (c == 0)
                        continue;
                    const QRgb src = c == 255 ? color : byteMul(color, c);
                    dst[x] = opaque && c == 255 ? src : src + byteMul(dst[x], 255 - qAlpha(src));
                }
            }
        }
    });
}

namespace {
// long loops look for a cancelled drawing once a block
constexpr std::size_t kCancelBlock = std::size_t(1) << 16;
}  // namespace

bool fillAxisSegments(QImage &target, const QRect &clip, const QPointF *v, std::size_t n, double width, QRgb color)
{
    // every run first: nothing is drawn unless all are one axis-aligned segment
    bool anyAcross = false, anyAlong = false;
    for (std::size_t i = 0; i < n;) {
        if (std::isnan(v[i].x())) {
            ++i;
            continue;
        }
        std::size_t e = i;
        while (e < n && !std::isnan(v[e].x()))
            ++e;
        if (e - i == 2) {
            const bool vertical = std::fabs(v[i].x() - v[i + 1].x()) < 1e-9;
            if (!vertical && std::fabs(v[i].y() - v[i + 1].y()) >= 1e-9)
                return false;
            (vertical ? anyAlong : anyAcross) = true;
        } else if (e - i != 1) {
            return false;  // a lone point under a flat cap draws nothing
        }
        i = e;
    }
    const int w = clip.width(), h = clip.height();
    if (w <= 0 || h <= 0 || qAlpha(color) == 0 || width <= 0)
        return true;
    const std::size_t cells = std::size_t(w) * std::size_t(h);
    // log of the uncovered share: `down` holds steps summed down each column (vertical
    // segments), `across` steps summed along each row, `direct` single cells
    std::vector<double> down(anyAlong ? cells + std::size_t(w) : 0), across(anyAcross ? cells + std::size_t(h) : 0),
        direct(cells, 0.0);
    constexpr double kFull = -80.0;  // log of nothing left uncovered
    // snapped segments share a few coverages: each use keeps its last logarithm
    struct Uncovered {
        double a = std::nan(""), l = 0;
        double operator()(double share)
        {
            if (share != a) {
                a = share;
                l = share >= 1.0 ? kFull : std::log1p(-share);
            }
            return l;
        }
    } across1, top1, end1;
    const double half = width / 2;
    const double ox = clip.left(), oy = clip.top();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (i % kCancelBlock == 0 && tvn::cancelRequested())
            return true;  // a cancelled drawing is thrown away: nothing more to draw
        if (std::isnan(v[i].x()) || std::isnan(v[i + 1].x()))
            continue;
        const bool vertical = std::fabs(v[i].x() - v[i + 1].x()) < 1e-9;
        // the stroke's rectangle: s along the segment, t across it, in clip pixels
        double s0, s1, t0, t1;
        if (vertical) {
            s0 = std::min(v[i].y(), v[i + 1].y()) - oy;
            s1 = std::max(v[i].y(), v[i + 1].y()) - oy;
            t0 = v[i].x() - half - ox;
            t1 = v[i].x() + half - ox;
        } else {
            s0 = std::min(v[i].x(), v[i + 1].x()) - ox;
            s1 = std::max(v[i].x(), v[i + 1].x()) - ox;
            t0 = v[i].y() - half - oy;
            t1 = v[i].y() + half - oy;
        }
        const int sCount = vertical ? h : w, tCount = vertical ? w : h;
        s0 = std::max(s0, 0.0);
        s1 = std::min(s1, double(sCount));
        t0 = std::max(t0, 0.0);
        t1 = std::min(t1, double(tCount));
        if (s1 <= s0 || t1 <= t0)
            continue;
        const int sa = int(s0), sb = std::min(int(std::ceil(s1)), sCount) - 1;
        const int ta = int(t0), tb = std::min(int(std::ceil(t1)), tCount) - 1;
        // whole cells along the segment run from fa to fb (exclusive); its end cells may be partial
        auto along = [&](int k) { return std::min(s1, double(k + 1)) - std::max(s0, double(k)); };
        const double aTop = along(sa), aEnd = along(sb);
        const bool topFull = aTop >= 1.0 - 1e-12, endFull = aEnd >= 1.0 - 1e-12;
        const int fa = topFull ? sa : sa + 1, fb = endFull ? sb + 1 : sb;
        for (int t = ta; t <= tb; ++t) {
            const double wide = std::min(t1, double(t + 1)) - std::max(t0, double(t));
            auto cell = [&](int s) -> double & {
                return vertical ? direct[std::size_t(s) * std::size_t(w) + std::size_t(t)]
                                : direct[std::size_t(t) * std::size_t(w) + std::size_t(s)];
            };
            if (fb > fa) {
                const double l = across1(wide);
                if (vertical) {
                    down[std::size_t(fa) * std::size_t(w) + std::size_t(t)] += l;
                    down[std::size_t(fb) * std::size_t(w) + std::size_t(t)] -= l;
                } else {
                    across[std::size_t(t) * std::size_t(w + 1) + std::size_t(fa)] += l;
                    across[std::size_t(t) * std::size_t(w + 1) + std::size_t(fb)] -= l;
                }
            }
            if (!topFull)
                cell(sa) += top1(wide * aTop);
            if (sb != sa && !endFull)
                cell(sb) += end1(wide * aEnd);
        }
    }
    for (int r = 1; r < h && anyAlong; ++r) {
        double *row = down.data() + std::size_t(r) * std::size_t(w);
        const double *above = row - w;
        for (int x = 0; x < w; ++x)
            row[x] += above[x];
    }
    uchar *bits = target.bits();
    const qsizetype bpl = target.bytesPerLine();
    const bool opaque = qAlpha(color) == 255;
    tvn::parallelFor(std::size_t(h), 64, [&](std::size_t r0, std::size_t r1) {
        for (std::size_t r = r0; r < r1; ++r) {
            const double *d = direct.data() + r * std::size_t(w);
            const double *dn = anyAlong ? down.data() + r * std::size_t(w) : nullptr;
            const double *ac = anyAcross ? across.data() + r * std::size_t(w + 1) : nullptr;
            QRgb *dst = reinterpret_cast<QRgb *>(bits + qsizetype(clip.top() + int(r)) * bpl) + clip.left();
            double run = 0;
            for (int x = 0; x < w; ++x) {
                double l = d[x];
                if (dn)
                    l += dn[x];
                if (ac) {
                    run += ac[x];
                    l += run;
                }
                if (l > -1e-12)
                    continue;
                const double a = 1.0 - std::exp(l);
                const unsigned c = a >= 1.0 - 1e-9 ? 255u : unsigned(a * 256.0);
                if (c == 0)
                    continue;
                const QRgb src = c >= 255 ? color : byteMul(color, c);
                dst[x] = opaque && c >= 255 ? src : src + byteMul(dst[x], 255 - qAlpha(src));
            }
        }
    });
    return true;
}

}  // namespace tvn::plot
