#include "plot/mesh.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QImage>
#include <QPainter>

#include "base/errors.h"
#include "base/executor.h"
#include "plot/axes.h"
#include "plot/lines.h"
#include "plot/renderer.h"

namespace tvn::plot {

namespace {

struct Px {
    float r, g, b, a;  // straight colour
};

Px toPx(const Rgba &c)
{
    return {float(c.r), float(c.g), float(c.b), float(c.a)};
}

// Source-over of a straight colour onto a premultiplied pixel.
inline void blend(QRgb &dst, const Px &c)
{
    if (c.a <= 0)
        return;
    const float a = std::min(c.a, 1.0f);
    if (a >= 1.0f) {
        dst = qRgba(int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f), 255);
        return;
    }
    const float k = 1 - a;
    const int r = int(c.r * a * 255 + qRed(dst) * k + 0.5f);
    const int g = int(c.g * a * 255 + qGreen(dst) * k + 0.5f);
    const int b = int(c.b * a * 255 + qBlue(dst) * k + 0.5f);
    const int al = int(a * 255 + qAlpha(dst) * k + 0.5f);
    dst = qRgba(std::min(r, 255), std::min(g, 255), std::min(b, 255), std::min(al, 255));
}

// A shared edge belongs to exactly one of the two triangles that traverse it in opposite
// directions, so neighbouring cells neither overlap nor leave gaps.
inline bool ownsEdge(float dx, float dy)
{
    return dy > 0 || (dy == 0 && dx > 0);
}

// Fills the triangle (device pixels, y down) into rows [row0, row1) of the layer, sampling at
// pixel centres; colours are interpolated (equal colours give a flat fill).
// The layer's pixels, taken once: QImage::scanLine detaches on every call.
struct Pixels {
    uchar *bits;
    qsizetype stride;
    int width;
    explicit Pixels(QImage &img) : bits(img.bits()), stride(img.bytesPerLine()), width(img.width()) {}
    QRgb *line(int y) const { return reinterpret_cast<QRgb *>(bits + stride * y); }
};

void fillTriangle(const Pixels &img, int row0, int row1, const float *xs, const float *ys, const Px *cs)
{
    float x0 = xs[0], y0 = ys[0], x1 = xs[1], y1 = ys[1], x2 = xs[2], y2 = ys[2];
    Px c0 = cs[0], c1 = cs[1], c2 = cs[2];
    float area = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
    if (!(std::abs(area) > 0))
        return;
    if (area < 0) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(c1, c2);
        area = -area;
    }
    const int w = img.width;
    const int px0 = std::max(0, int(std::floor(std::min({x0, x1, x2}) - 0.5f)));
    const int px1 = std::min(w - 1, int(std::ceil(std::max({x0, x1, x2}) - 0.5f)));
    const int py0 = std::max(row0, int(std::floor(std::min({y0, y1, y2}) - 0.5f)));
    const int py1 = std::min(row1 - 1, int(std::ceil(std::max({y0, y1, y2}) - 0.5f)));
    if (px0 > px1 || py0 > py1)
        return;
    // edge i is opposite vertex i: e0 = v1->v2, e1 = v2->v0, e2 = v0->v1
    const float ex[3] = {x2 - x1, x0 - x2, x1 - x0}, ey[3] = {y2 - y1, y0 - y2, y1 - y0};
    const float ox[3] = {x1, x2, x0}, oy[3] = {y1, y2, y0};
    const bool own[3] = {ownsEdge(ex[0], ey[0]), ownsEdge(ex[1], ey[1]), ownsEdge(ex[2], ey[2])};
    const bool flat = c0.r == c1.r && c0.r == c2.r && c0.g == c1.g && c0.g == c2.g && c0.b == c1.b && c0.b == c2.b &&
                      c0.a == c1.a && c0.a == c2.a;
    const float inv = 1.0f / area;
    for (int py = py0; py <= py1; ++py) {
        QRgb *line = img.line(py);
        const float cy = float(py) + 0.5f;
        for (int px = px0; px <= px1; ++px) {
            const float cx = float(px) + 0.5f;
            float e[3];
            bool in = true;
            for (int k = 0; k < 3 && in; ++k) {
                e[k] = ex[k] * (cy - oy[k]) - ey[k] * (cx - ox[k]);
                in = e[k] > 0 || (e[k] == 0 && own[k]);
            }
            if (!in)
                continue;
            if (flat) {
                blend(line[px], c0);
                continue;
            }
            const float w0 = e[0] * inv, w1 = e[1] * inv, w2 = e[2] * inv;
            const Px c{c0.r * w0 + c1.r * w1 + c2.r * w2, c0.g * w0 + c1.g * w1 + c2.g * w2,
                       c0.b * w0 + c1.b * w1 + c2.b * w2, c0.a * w0 + c1.a * w1 + c2.a * w2};
            blend(line[px], c);
        }
    }
}

// Meshes of at least this many cells on a rectilinear grid are sampled per pixel (below it the
// triangles cost little and the oracle figures keep their pixels).
constexpr std::size_t kSampledMeshCells = 4096;
// Long loops over cells look for a cancelled drawing once a block.
constexpr std::size_t kCancelBlock = std::size_t(1) << 16;

// A cell row's or column's pixel edges (device pixels within the layer), as the triangles take
// them: each display coordinate made a float, then the layer's origin taken off. Empty when the
// edges are not monotonic (folded cells overlap, and their drawing order would count).
std::vector<float> layerEdges(const double *v, std::size_t n, std::size_t stride, bool flip, double H, int origin)
{
    std::vector<float> e(n);
    for (std::size_t i = 0; i < n; ++i)
        e[i] = (flip ? float(H - v[i * stride]) : float(v[i * stride])) - float(origin);
    const bool up = std::is_sorted(e.begin(), e.end());
    if (!up && !std::is_sorted(e.rbegin(), e.rend()))
        return {};
    return e;
}

// For every pixel centre k + 0.5 of [0, pixels), the cell between two neighbouring edges that
// holds it, or -1: the triangles own a cell's right and top edges (device y down), so across
// a centre on an edge belongs to the cell left of it (lo < c <= hi), down to the cell below it
// (lo <= c < hi).
std::vector<int> cellOfPixel(const std::vector<float> &edges, int pixels, bool across)
{
    std::vector<int> out(std::size_t(std::max(pixels, 0)), -1);
    const std::size_t n = edges.size();
    if (n < 2)
        return out;
    const bool up = edges.front() <= edges.back();
    std::vector<float> asc(edges);
    if (!up)
        std::reverse(asc.begin(), asc.end());
    for (int k = 0; k < pixels; ++k) {
        const float c = float(k) + 0.5f;
        const std::size_t i = std::size_t(across ? std::lower_bound(asc.begin(), asc.end(), c) - asc.begin()
                                                 : std::upper_bound(asc.begin(), asc.end(), c) - asc.begin());
        if (i == 0 || i == n)
            continue;
        // the cell between asc[i - 1] and asc[i], counted from the first edge
        out[std::size_t(k)] = up ? int(i - 1) : int(n - 1 - i);
    }
    return out;
}

// Whether every vertex row has the first row's x and every vertex column the first column's y
// (all finite): then each cell is an axis-aligned rectangle of the grid. Nullopt once a drawing
// is cancelled.
std::optional<bool> isRectilinear(const std::vector<double> &x, const std::vector<double> &y, std::size_t rows,
                                  std::size_t cols)
{
    for (std::size_t k = 0; k < rows * cols; k += kCancelBlock) {
        if (tvn::cancelRequested())
            return std::nullopt;
        for (std::size_t i = k, end = std::min(rows * cols, k + kCancelBlock); i < end; ++i) {
            const std::size_t r = i / cols, c = i % cols;
            if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || x[i] != x[c] || y[i] != y[r * cols])
                return false;
        }
    }
    return true;
}

}  // namespace

QuadMesh::QuadMesh(int rows, int cols, std::vector<double> x, std::vector<double> y, QString shading)
    : m_rows(rows), m_cols(cols), m_x(std::move(x)), m_y(std::move(y)), m_shading(std::move(shading))
{
    if (m_shading != QLatin1String("flat") && m_shading != QLatin1String("gouraud"))
        throw ValueError(QStringLiteral("shading must be 'flat' or 'gouraud', not '%1'").arg(m_shading));
    if (rows < 1 || cols < 1 || m_x.size() != std::size_t(rows) * std::size_t(cols) || m_y.size() != m_x.size())
        throw ValueError(QStringLiteral("the mesh coordinates do not fit a %1 x %2 grid").arg(rows).arg(cols));
    m_ec = {QStringLiteral("none")};
    m_antialiased = false;
}

std::size_t QuadMesh::size() const
{
    return std::size_t(std::max(0, m_rows - 1)) * std::size_t(std::max(0, m_cols - 1));
}

Bbox QuadMesh::dataBounds() const
{
    Bbox b = Bbox::null();
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (std::size_t i = 0; i < m_x.size(); ++i)
        if (std::isfinite(m_x[i]) && std::isfinite(m_y[i])) {
            x0 = std::min(x0, m_x[i]);
            x1 = std::max(x1, m_x[i]);
            y0 = std::min(y0, m_y[i]);
            y1 = std::max(y1, m_y[i]);
        }
    if (x0 <= x1)
        b = {x0, y0, x1, y1};
    return b;
}

const PropertyTable &QuadMesh::propertyTable()
{
    static const PropertyTable table(&Collection::propertyTable(), {});
    return table;
}

void QuadMesh::draw(Renderer &r)
{
    m_extent = Bbox::null();
    m_dispX.clear();
    m_dispY.clear();
    if (!m_visible || m_rows < 2 || m_cols < 2)
        return;
    if (m_hasArray)
        m_norm->autoscaleNone(m_array.data(), m_array.size());
    const bool gouraud = m_shading == QLatin1String("gouraud");
    const std::size_t nv = m_x.size();
    const std::size_t need = gouraud ? nv : size();

    // vertices in display pixels
    m_dispX = m_x;
    m_dispY = m_y;
    transform()->mapMany(m_dispX.data(), m_dispY.data(), nv);
    const double H = r.height();
    Bbox clip = m_clipOn && m_axes ? m_axes->windowBox() : Bbox{0, 0, r.width(), H};
    clip = {std::max(0.0, clip.xmin()), std::max(0.0, clip.ymin()), std::min(r.width(), clip.xmax()),
            std::min(H, clip.ymax())};
    const int cols = m_cols, cells = m_cols - 1;
    auto finite = [&](std::size_t i) { return std::isfinite(m_dispX[i]) && std::isfinite(m_dispY[i]); };
    double ex0 = INFINITY, ex1 = -INFINITY, ey0 = INFINITY, ey1 = -INFINITY;
    for (std::size_t i = 0; i < nv; ++i)
        if (finite(i)) {
            ex0 = std::min(ex0, m_dispX[i]);
            ex1 = std::max(ex1, m_dispX[i]);
            ey0 = std::min(ey0, m_dispY[i]);
            ey1 = std::max(ey1, m_dispY[i]);
        }
    m_extent = ex0 <= ex1 ? Bbox{ex0, ey0, ex1, ey1} : Bbox::null();
    const std::vector<Rgba> ecs = edgecolors();
    const double lw = m_linewidths.empty() ? 0 : m_linewidths.front();
    const bool outlined = !ecs.empty() && lw > 0;
    if (!r.isVector() && !gouraud && !outlined && size() >= kSampledMeshCells) {
        const std::optional<bool> grid = isRectilinear(m_dispX, m_dispY, std::size_t(m_rows), std::size_t(cols));
        if (!grid)
            return;
        if (*grid) {
            drawSampled(r, clip);
            return;
        }
    }
    std::vector<Rgba> colors = facecolors();
    if (colors.empty())
        return;
    auto colorAt = [&](std::size_t i) -> const Rgba & { return colors[colors.size() >= need ? i : i % colors.size()]; };
    const bool dropNan = dropsInvalid() && m_hasArray && m_array.size() >= size();

    // Emits the triangles of quad (row, col) with their colours to `out`.
    auto quadTriangles = [&](std::size_t row, std::size_t col, auto &&out) {
        const std::size_t a = row * cols + col, b = a + 1, c = a + cols + 1, d = a + cols;
        if (!finite(a) || !finite(b) || !finite(c) || !finite(d))
            return;
        auto X = [&](std::size_t i) { return float(m_dispX[i]); };
        auto Y = [&](std::size_t i) { return float(H - m_dispY[i]); };
        if (!gouraud) {
            const std::size_t cell = row * std::size_t(cells) + col;
            if (dropNan && std::isnan(m_array[cell]))
                return;
            const Px col0 = toPx(colorAt(cell));
            const float xs1[3] = {X(a), X(b), X(c)}, ys1[3] = {Y(a), Y(b), Y(c)};
            const float xs2[3] = {X(a), X(c), X(d)}, ys2[3] = {Y(a), Y(c), Y(d)};
            const Px cs[3] = {col0, col0, col0};
            out(xs1, ys1, cs);
            out(xs2, ys2, cs);
            return;
        }
        const Px pa = toPx(colorAt(a)), pb = toPx(colorAt(b)), pc = toPx(colorAt(c)), pd = toPx(colorAt(d));
        const Px m{(pa.r + pb.r + pc.r + pd.r) / 4, (pa.g + pb.g + pc.g + pd.g) / 4, (pa.b + pb.b + pc.b + pd.b) / 4,
                   (pa.a + pb.a + pc.a + pd.a) / 4};
        const float mx = (X(a) + X(b) + X(c) + X(d)) / 4, my = (Y(a) + Y(b) + Y(c) + Y(d)) / 4;
        const std::size_t ring[5] = {a, b, c, d, a};
        const Px pr[5] = {pa, pb, pc, pd, pa};
        for (int k = 0; k < 4; ++k) {
            const float xs[3] = {mx, X(ring[k]), X(ring[k + 1])}, ys[3] = {my, Y(ring[k]), Y(ring[k + 1])};
            const Px cs[3] = {m, pr[k], pr[k + 1]};
            out(xs, ys, cs);
        }
    };
    const std::size_t qrows = std::size_t(m_rows - 1), qcols = std::size_t(cells);

    if (!r.isVector()) {
        const int ox = int(std::floor(clip.xmin())), oyTop = int(std::floor(H - clip.ymax()));
        const int w = int(std::ceil(clip.xmax())) - ox, h = int(std::ceil(H - clip.ymin())) - oyTop;
        if (w <= 0 || h <= 0)
            return;
        QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        // Each band of rows gathers the quads that reach it, then fills them on its own.
        const int band = 32;
        const int nb = (h + band - 1) / band;
        std::vector<std::vector<uint32_t>> buckets;
        buckets.resize(std::size_t(nb));
        for (std::size_t q = 0; q < qrows * qcols; ++q) {
            if (q % kCancelBlock == 0 && tvn::cancelRequested())
                return;
            const std::size_t a = (q / qcols) * cols + q % qcols;
            const std::size_t idx[4] = {a, a + 1, a + cols + 1, a + cols};
            double lo = INFINITY, hi = -INFINITY, xl = INFINITY, xh = -INFINITY;
            for (std::size_t i : idx) {
                const double yy = H - m_dispY[i] - oyTop, xx = m_dispX[i] - ox;
                lo = std::min(lo, yy);
                hi = std::max(hi, yy);
                xl = std::min(xl, xx);
                xh = std::max(xh, xx);
            }
            if (!(hi >= 0 && lo <= h && xh >= 0 && xl <= w))
                continue;  // also drops NaN corners
            const int b0 = std::clamp(int(lo - 1) / band, 0, nb - 1), b1 = std::clamp(int(hi + 1) / band, 0, nb - 1);
            for (int b = b0; b <= b1; ++b)
                buckets[std::size_t(b)].push_back(uint32_t(q));
        }
        const Pixels pixels(layer);
        tvn::parallelFor(std::size_t(nb), 1, [&](std::size_t from, std::size_t to) {
            for (std::size_t b = from; b < to; ++b) {
                const int row0 = int(b) * band, row1 = std::min(h, row0 + band);
                if (tvn::cancelRequested())
                    return;
                for (uint32_t q : buckets[b])
                    quadTriangles(q / qcols, q % qcols, [&](const float *xs, const float *ys, const Px *cs) {
                        const float lx[3] = {xs[0] - ox, xs[1] - ox, xs[2] - ox};
                        const float ly[3] = {ys[0] - oyTop, ys[1] - oyTop, ys[2] - oyTop};
                        fillTriangle(pixels, row0, row1, lx, ly, cs);
                    });
            }
        });
        if (tvn::cancelRequested())
            return;
        GraphicsContext gc;
        r.drawImage({double(ox), H - double(oyTop + h), double(ox + w), H - double(oyTop)}, layer, gc);
    } else {
        // Vector output keeps the mesh: one polygon per cell (per triangle in its mean colour).
        QPainter *p = r.painter();
        p->save();
        r.clipPainterTo(QRectF(clip.xmin(), H - clip.ymax(), clip.width(), clip.height()));
        p->setRenderHint(QPainter::Antialiasing, m_antialiased);
        p->setPen(Qt::NoPen);
        for (std::size_t row = 0; row < qrows; ++row)
            for (std::size_t col = 0; col < qcols; ++col) {
                std::vector<std::pair<QPolygonF, Px>> tris;
                quadTriangles(row, col, [&](const float *xs, const float *ys, const Px *cs) {
                    QPolygonF poly{QPointF(xs[0], ys[0]), QPointF(xs[1], ys[1]), QPointF(xs[2], ys[2])};
                    tris.push_back({poly, Px{(cs[0].r + cs[1].r + cs[2].r) / 3, (cs[0].g + cs[1].g + cs[2].g) / 3,
                                             (cs[0].b + cs[1].b + cs[2].b) / 3, (cs[0].a + cs[1].a + cs[2].a) / 3}});
                });
                if (tris.empty())
                    continue;
                if (!gouraud) {
                    // the two halves of a flat cell are one quad
                    const QPolygonF &t0 = tris[0].first, &t1 = tris[1].first;
                    tris = {{QPolygonF{t0[0], t0[1], t0[2], t1[2]}, tris[0].second}};
                }
                for (const auto &[poly, c] : tris) {
                    if (c.a <= 0)
                        continue;
                    p->setBrush(QColor::fromRgbF(c.r, c.g, c.b, std::min(c.a, 1.0f)));
                    p->drawPolygon(poly);
                }
            }
        p->restore();
    }

    // cell outlines when edge colours are set
    if (!outlined)
        return;
    GraphicsContext gc;
    if (m_clipOn && m_axes)
        gc.clip = m_axes->windowBox();
    gc.linewidth = lw;
    gc.antialiased = m_antialiased;
    for (std::size_t row = 0; row < qrows; ++row)
        for (std::size_t col = 0; col < qcols; ++col) {
            const std::size_t a = row * cols + col, idx[4] = {a, a + 1, a + cols + 1, a + cols};
            QPainterPath path;
            bool ok = true;
            for (int k = 0; k < 4; ++k) {
                ok = ok && finite(idx[k]);
                const QPointF pt(m_dispX[idx[k]], m_dispY[idx[k]]);
                k == 0 ? path.moveTo(pt) : path.lineTo(pt);
            }
            if (!ok)
                continue;
            path.closeSubpath();
            gc.color = ecs[(row * qcols + col) % ecs.size()].toQColor();
            r.drawPath(path, gc);
        }
}

// A flat mesh of many cells on a rectilinear grid: a cell holds the pixel centres between its
// edges, so each pixel takes its colour from the cell its centre falls in, found once per pixel
// column and row; the cost is the picture's pixels, not the cells (a heat map of 10^7 rows is
// a few hundred pixels tall). Same pixels as the triangles give: no antialiasing, the same
// owned edges, each pixel blended once over the transparent layer.
void QuadMesh::drawSampled(Renderer &r, const Bbox &clip)
{
    const double H = r.height();
    const int ox = int(std::floor(clip.xmin())), oyTop = int(std::floor(H - clip.ymax()));
    const int w = int(std::ceil(clip.xmax())) - ox, h = int(std::ceil(H - clip.ymin())) - oyTop;
    if (w <= 0 || h <= 0)
        return;
    const std::size_t cols = std::size_t(m_cols), cells = cols - 1;
    const std::vector<float> ex = layerEdges(m_dispX.data(), cols, 1, false, H, ox);
    const std::vector<float> ey = layerEdges(m_dispY.data(), std::size_t(m_rows), cols, true, H, oyTop);
    const bool mappedFaces = facesMapped();
    const std::vector<Rgba> listed = mappedFaces ? std::vector<Rgba>{} : facecolors();
    if (ex.empty() || ey.empty() || (mappedFaces ? m_array.empty() : listed.empty()))
        return;
    const std::vector<int> colOf = cellOfPixel(ex, w, true), rowOf = cellOfPixel(ey, h, false);
    const bool dropNan = dropsInvalid() && m_hasArray && m_array.size() >= size();
    const std::size_t need = size();
    // the premultiplied pixel of a cell, or 0 for none
    auto cellPixel = [&](std::size_t cell) -> QRgb {
        if (dropNan && std::isnan(m_array[cell]))
            return 0;
        const Rgba c = mappedFaces ? toRgba(m_array[cell % m_array.size()], m_alpha)
                                   : listed[listed.size() >= need ? cell : cell % listed.size()];
        QRgb px = 0;
        blend(px, toPx(c));
        return px;
    };
    QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const Pixels pixels(layer);
    for (int py = 0; py < h; ++py) {
        const int row = rowOf[std::size_t(py)];
        if (row < 0)
            continue;
        QRgb *line = pixels.line(py);
        std::size_t last = std::size_t(-1);
        QRgb lastPixel = 0;
        for (int px = 0; px < w; ++px) {
            const int col = colOf[std::size_t(px)];
            if (col < 0)
                continue;
            const std::size_t cell = std::size_t(row) * cells + std::size_t(col);
            if (cell != last) {
                last = cell;
                lastPixel = cellPixel(cell);
            }
            line[px] = lastPixel;
        }
    }
    GraphicsContext gc;
    r.drawImage({double(ox), H - double(oyTop + h), double(ox + w), H - double(oyTop)}, layer, gc);
}

bool QuadMesh::contains(double x, double y, double) const
{
    if (m_dispX.empty())
        return false;
    const std::size_t cols = std::size_t(m_cols);
    for (std::size_t row = 0; row + 1 < std::size_t(m_rows); ++row)
        for (std::size_t col = 0; col + 1 < cols; ++col) {
            const std::size_t a = row * cols + col, idx[4] = {a, a + 1, a + cols + 1, a + cols};
            QPolygonF poly;
            for (std::size_t i : idx)
                poly << QPointF(m_dispX[i], m_dispY[i]);
            if (poly.containsPoint(QPointF(x, y), Qt::OddEvenFill))
                return true;
        }
    return false;
}

void fillConvexPolygons(Renderer &r, const Bbox &clipIn, const std::vector<double> &x, const std::vector<double> &y,
                        const std::vector<std::size_t> &starts, const std::vector<Rgba> &colors)
{
    const std::size_t np = starts.empty() ? 0 : starts.size() - 1;
    if (np == 0)
        return;
    const double H = r.height();
    const Bbox clip{std::max(0.0, clipIn.xmin()), std::max(0.0, clipIn.ymin()), std::min(r.width(), clipIn.xmax()),
                    std::min(H, clipIn.ymax())};
    if (r.isVector()) {
        QPainter *p = r.painter();
        p->save();
        r.clipPainterTo(QRectF(clip.xmin(), H - clip.ymax(), clip.width(), clip.height()));
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setPen(Qt::NoPen);
        for (std::size_t k = 0; k < np; ++k) {
            QPolygonF poly;
            for (std::size_t i = starts[k]; i < starts[k + 1]; ++i)
                poly << QPointF(x[i], H - y[i]);
            p->setBrush(colors[k].toQColor());
            p->drawPolygon(poly);
        }
        p->restore();
        return;
    }
    const int ox = int(std::floor(clip.xmin())), oyTop = int(std::floor(H - clip.ymax()));
    const int w = int(std::ceil(clip.xmax())) - ox, h = int(std::ceil(H - clip.ymin())) - oyTop;
    if (w <= 0 || h <= 0)
        return;
    QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const int band = 32;
    const int nb = (h + band - 1) / band;
    std::vector<std::vector<uint32_t>> buckets;
    buckets.resize(std::size_t(nb));
    for (std::size_t k = 0; k < np; ++k) {
        double lo = INFINITY, hi = -INFINITY;
        for (std::size_t i = starts[k]; i < starts[k + 1]; ++i) {
            lo = std::min(lo, H - y[i] - oyTop);
            hi = std::max(hi, H - y[i] - oyTop);
        }
        if (!(hi >= 0 && lo <= h))
            continue;
        const int b0 = std::clamp(int(lo - 1) / band, 0, nb - 1), b1 = std::clamp(int(hi + 1) / band, 0, nb - 1);
        for (int b = b0; b <= b1; ++b)
            buckets[std::size_t(b)].push_back(uint32_t(k));
    }
    const Pixels pixels(layer);
    tvn::parallelFor(std::size_t(nb), 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t b = from; b < to; ++b) {
            const int row0 = int(b) * band, row1 = std::min(h, row0 + band);
            for (uint32_t k : buckets[b]) {
                const Px c = toPx(colors[k]);
                const Px cs[3] = {c, c, c};
                const std::size_t s0 = starts[k];
                // a fan of triangles from the first point
                for (std::size_t i = s0 + 1; i + 1 < starts[k + 1]; ++i) {
                    const float xs[3] = {float(x[s0] - ox), float(x[i] - ox), float(x[i + 1] - ox)};
                    const float ys[3] = {float(H - y[s0] - oyTop), float(H - y[i] - oyTop),
                                         float(H - y[i + 1] - oyTop)};
                    fillTriangle(pixels, row0, row1, xs, ys, cs);
                }
            }
        }
    });
    GraphicsContext gc;
    r.drawImage({double(ox), H - double(oyTop + h), double(ox + w), H - double(oyTop)}, layer, gc);
}

std::vector<double> histogram2dCounts(std::span<const double> x, std::span<const double> y,
                                      const std::vector<double> &xe, const std::vector<double> &ye,
                                      std::span<const double> w)
{
    if (x.size() != y.size())
        throw ValueError(QStringLiteral("x and y must have the same length."));
    if (!w.empty() && w.size() != x.size())
        throw ValueError(QStringLiteral("weights should have the same shape as x and y"));
    if (xe.size() < 2 || ye.size() < 2)
        throw ValueError(QStringLiteral("bins must have at least one bin in each direction"));
    const std::size_t nx = xe.size() - 1, ny = ye.size() - 1;
    // numpy's searchsorted(edges, v, 'right') - 1, with the last edge closed
    auto index = [](const std::vector<double> &e, double v) -> std::ptrdiff_t {
        if (!(v >= e.front() && v <= e.back()))
            return -1;
        if (v == e.back())
            return std::ptrdiff_t(e.size()) - 2;
        return std::ptrdiff_t(std::upper_bound(e.begin(), e.end(), v) - e.begin()) - 1;
    };
    // partial histograms of many cells take larger pieces, so that all of them together stay
    // within 2^24 cells however many points there are
    const std::size_t n = x.size(), maxPieces = std::max<std::size_t>(1, (std::size_t(1) << 24) / (nx * ny));
    const std::size_t grain = std::max<std::size_t>(1 << 18, (n + maxPieces - 1) / maxPieces);
    const std::size_t pieces = (n + grain - 1) / grain;
    std::vector<std::vector<double>> partial(pieces);
    tvn::parallelFor(n, grain, [&](std::size_t from, std::size_t to) {
        std::vector<double> &h = partial[from / grain];
        h.assign(nx * ny, 0.0);
        for (std::size_t i = from; i < to; ++i) {
            const std::ptrdiff_t ix = index(xe, x[i]);
            if (ix < 0)
                continue;
            const std::ptrdiff_t iy = index(ye, y[i]);
            if (iy < 0)
                continue;
            h[std::size_t(ix) * ny + std::size_t(iy)] += w.empty() ? 1.0 : w[i];
        }
    });
    std::vector<double> out(nx * ny, 0.0);
    for (const auto &h : partial)
        for (std::size_t k = 0; k < h.size(); ++k)
            out[k] += h[k];
    return out;
}

}  // namespace tvn::plot
