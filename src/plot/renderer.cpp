#include "plot/renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QSet>

#include "base/executor.h"
#include "plot/fillraster.h"
#include "plot/hatch.h"
#include "plot/mathtext.h"
#include "plot/pathsnap.h"
#include "plot/pdfmarkers.h"
#include "plot/rasterglyphs.h"
#include "plot/stampblend.h"
#include "plot/svgmarkers.h"

namespace tvn::plot {

using mathtext::MathLine;
using mathtext::Piece;

TextLayout layoutText(const QString &s, const FontProperties &fp, QPaintDevice *device, double linespacing,
                      const QString &multialign)
{
    TextLayout lay;
    const QFont base = fp.toQFont();
    const QStringList lines = s.split('\n');
    struct Line {
        std::vector<TextRun> runs;
        double width = 0, ascent = 0, descent = 0;
    };
    std::vector<Line> laid;
    const double dpi = textMeasure() == TextMeasure::Raster ? device->logicalDpiY() : 72.0;
    const double toDevice = device->logicalDpiY() / dpi;
    // Heights follow the ink of the text and of "lp" (a tall letter and a descender), so that
    // lines of one font have one height whatever their letters.
    const std::optional<GlyphLine> lpLine = layoutGlyphLine(QStringLiteral("lp"), base, dpi);
    const QRectF lpQt = QFontMetricsF(base, device).tightBoundingRect(QStringLiteral("lp"));
    const double lpAscent = lpLine ? lpLine->top * toDevice : -lpQt.top();
    const double lpDescent = lpLine ? -lpLine->bottom * toDevice : lpQt.bottom();
    for (const QString &text : lines) {
        Line line;
        double inkAscent = 0, inkDescent = 0;
        const std::vector<Piece> pieces = mathtext::splitMath(text);
        const bool math = std::any_of(pieces.begin(), pieces.end(), [](const Piece &p) { return p.math; });
        if (math) {
            MathLine m = mathtext::layoutMathLine(text, fp, device);
            line.runs = std::move(m.runs);
            line.width = m.width;
            inkAscent = m.height - m.descent;
            inkDescent = m.descent;
        } else if (const QString plain = pieces.empty() ? QString() : pieces.front().text; plain.isEmpty()) {
            line.width = 0;
        } else if (const std::optional<GlyphLine> g = layoutGlyphLine(plain, base, dpi)) {
            TextRun r{plain, base, 0, 0, {}};
            for (const double x : g->x)
                r.pen.push_back(x * toDevice);
            line.runs.push_back(std::move(r));
            line.width = g->advance * toDevice;
            inkAscent = g->top * toDevice;
            inkDescent = -g->bottom * toDevice;
        } else {
            const QFontMetricsF m(base, device);
            const QRectF ink = m.tightBoundingRect(plain);
            line.runs.push_back({plain, base, 0, 0, {}});
            line.width = m.horizontalAdvance(plain);
            if (!ink.isEmpty()) {
                inkAscent = -ink.top();
                inkDescent = ink.bottom();
            }
        }
        // As the library measures a line: its height is that of its ink or of "lp", whichever is
        // taller, and its descent the deeper of the two; the ascent is what remains. Ink reaching
        // above that (a superscript) sticks out of the box, where the library draws it too.
        line.descent = std::max(inkDescent, lpDescent);
        line.ascent = std::max(inkAscent + inkDescent, lpAscent + lpDescent) - line.descent;
        lay.width = std::max(lay.width, line.width);
        laid.push_back(std::move(line));
    }
    // Baselines from the bottom: the last line sits on its descent.
    const int n = int(laid.size());
    lay.descent = laid.back().descent;
    double baseline = lay.descent;
    std::vector<double> baselines(n);
    for (int i = n - 1; i >= 0; --i) {
        baselines[i] = baseline;
        if (i > 0)
            // the line above sits on its descent plus a line spacing of the taller of this line's
            // ascent and that of "lp"
            baseline += laid[i - 1].descent + linespacing * std::max(lpAscent, laid[i].ascent);
    }
    lay.height = baselines[0] + laid[0].ascent;
    lay.baselineDepth = laid[n - 1].ascent + (n > 1 ? lay.height - baselines[n - 2] + laid[n - 2].descent : 0.0);
    for (int i = 0; i < n; ++i) {
        const double shift = multialign == "center"  ? (lay.width - laid[i].width) / 2
                             : multialign == "right" ? lay.width - laid[i].width
                                                     : 0.0;
        for (TextRun r : laid[i].runs) {
            r.y += baselines[i];
            r.x += shift;
            lay.runs.push_back(r);
        }
    }
    return lay;
}

QPaintDevice *measuringDevice(double dpi)
{
    thread_local std::map<double, std::unique_ptr<QImage>> cache;
    auto &img = cache[dpi];
    if (!img) {
        img = std::make_unique<QImage>(4, 4, QImage::Format_ARGB32_Premultiplied);
        const int dpm = int(std::lround(dpi / 0.0254));
        img->setDotsPerMeterX(dpm);
        img->setDotsPerMeterY(dpm);
    }
    return img.get();
}

namespace {

// Where a snapped line's vertices go within a pixel: its centre for a stroke an odd number of
// pixels wide, its corner otherwise, so the stroke covers whole pixels.
double snapOffset(double strokePixels)
{
    return std::max(1L, std::lround(strokePixels)) % 2 ? 0.5 : 0.0;
}

// A device coordinate snapped to the grid as the reference's rasteriser snaps it: to the nearest
// pixel corner, plus the offset.
double snapToGrid(double v, double offset)
{
    return std::floor(v + 0.5) + offset;
}

// Whether a line of n >= 2 device points runs along the axes only (each segment horizontal or
// vertical): such a line is snapped to the pixel grid, so that it stays crisp.
bool alongAxes(const double *x, const double *y, std::size_t n)
{
    if (n < 2)
        return false;
    for (std::size_t i = 1; i < n; ++i)
        if (std::fabs(x[i] - x[i - 1]) >= 1e-9 && std::fabs(y[i] - y[i - 1]) >= 1e-9)
            return false;
    return true;
}

// Offset of the text box's bottom-left corner from the anchor, in the text's own (rotated) frame,
// and the display box.
void alignBox(const TextLayout &lay, double rotation, const QString &ha, const QString &va, double &bx, double &by,
              Bbox &box, double ax, double ay)
{
    const double th = rotation * M_PI / 180.0;
    const double c = std::cos(th), s = std::sin(th);
    const double w = lay.width, h = lay.height;
    const double cx[4] = {0, w, w, 0}, cy[4] = {0, 0, h, h};
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    for (int i = 0; i < 4; ++i) {
        const double rx = c * cx[i] - s * cy[i], ry = s * cx[i] + c * cy[i];
        xmin = std::min(xmin, rx);
        xmax = std::max(xmax, rx);
        ymin = std::min(ymin, ry);
        ymax = std::max(ymax, ry);
    }
    double dx = ha == "right" ? -xmax : ha == "center" ? -(xmin + xmax) / 2 : -xmin;
    double dy;
    // The baseline alignments measure from the turned box as the library does: the unturned
    // descent above its bottom, half the baseline depth below its top. Measured along the turned
    // baseline instead, a turned label stood up to a descent (at 90 degrees) or half its width (at
    // 30) away from where the library draws it and gives its window extent.
    if (va == "top")
        dy = -ymax;
    else if (va == "center")
        dy = -(ymin + ymax) / 2;
    else if (va == "baseline")
        dy = -ymin - lay.descent;
    else if (va == "center_baseline")
        dy = -ymax + lay.baselineDepth / 2;
    else
        dy = -ymin;
    box = {ax + xmin + dx, ay + ymin + dy, ax + xmax + dx, ay + ymax + dy};
    // back into the text frame
    bx = c * dx + s * dy;
    by = -s * dx + c * dy;
}

}  // namespace

Bbox textExtent(double x, double y, const QString &text, const FontProperties &fp, double dpi, double rotation,
                const QString &ha, const QString &va)
{
    if (text.isEmpty())
        return {x, y, x, y};
    const TextLayout lay = layoutText(text, fp, measuringDevice(dpi));
    double bx, by;
    Bbox box;
    alignBox(lay, rotation, ha, va, bx, by, box, x, y);
    return box;
}

namespace {

constexpr std::size_t kSimplifyMinPoints = 128;
constexpr std::size_t kSimplifyChunk = 1 << 16;   // points simplified together on the executor
constexpr double kSimplifyTolerance = 1.0 / 9.0;  // device pixels
constexpr int kChunk = 1 << 16;
constexpr int kPiece = 16;
constexpr int kWholeLine = 1024;             // vertices of a thin line stroked in one piece
constexpr std::size_t kBandVertices = 8192;  // fewer vertices are stroked on the calling thread
// Batched lines of at least this many vertices (NaN separators counted) that are all straight
// axis-aligned segments are filled by our own rasteriser; fewer keep the painter's pixels.
constexpr std::size_t kBulkSegmentVertices = 3 * 4096;

// The painter strokes lines of at most a pixel with its one-pixel line drawer, whose ink per
// length falls to 0.71 of the line's width on diagonals, so thin contour lines came out a shade
// light. On an image such a line is filled as its outline instead, which lays on each pixel the
// area the line covers there.
bool thinOnImage(const QPainter &p, const QPen &pen)
{
    return pen.widthF() > 0 && pen.widthF() < 1 && !pen.isCosmetic() && p.testRenderHint(QPainter::Antialiasing) &&
           p.transform().isIdentity();
}

void strokePolyline(QPainter &p, const QPolygonF &poly, bool image)
{
    if (image && thinOnImage(p, p.pen())) {
        QPainterPath path;
        path.addPolygon(poly);
        p.fillPath(QPainterPathStroker(p.pen()).createStroke(path), p.pen().brush());
        return;
    }
    p.drawPolyline(poly);
}

// Streams vertices and merges runs that stay within `tol` of the direction set by the run's
// first segment; a run is replaced by its farthest forward point and, when the path turned
// back along the same line, its farthest backward point, so spikes keep their full height.
class PolylineSimplifier {
public:
    explicit PolylineSimplifier(double tol) : m_tol2(tol * tol) {}

    template <class Sink> void add(double x, double y, Sink &&out)
    {
        if (!m_started) {
            out(x, y);
            m_ox = m_lx = x;
            m_oy = m_ly = y;
            m_started = true;
            m_haveDir = false;
            return;
        }
        if (!m_haveDir) {
            const double dx = x - m_ox, dy = y - m_oy, d2 = dx * dx + dy * dy;
            if (d2 == 0)
                return;
            startRun(x, y, dx, dy, d2);
            return;
        }
        // Squared lengths are kept times the run direction's squared length, which spares a
        // division per point; the farthest points are chosen without branches, as the noise
        // of a trace turns forward and back at random.
        const double vx = x - m_ox, vy = y - m_oy;
        const double dot = vx * m_dx + vy * m_dy;
        const double q = dot * dot;
        if ((vx * vx + vy * vy) * m_d2 - q < m_tolD2) {
            const bool fwd = dot > 0 && q > m_fwdQ, back = dot <= 0 && q > m_backQ;
            m_fwdQ = fwd ? q : m_fwdQ;
            m_fx = fwd ? x : m_fx;
            m_fy = fwd ? y : m_fy;
            m_backQ = back ? q : m_backQ;
            m_bx = back ? x : m_bx;
            m_by = back ? y : m_by;
            m_lx = x;
            m_ly = y;
            return;
        }
        emitRun(out);
        // the next run starts at the last vertex of this one
        m_ox = m_lx;
        m_oy = m_ly;
        if (m_lx != m_fx || m_ly != m_fy)
            out(m_lx, m_ly);
        const double dx = x - m_ox, dy = y - m_oy;
        startRun(x, y, dx, dy, dx * dx + dy * dy);
    }

    template <class Sink> void finish(Sink &&out)
    {
        if (m_started && m_haveDir) {
            emitRun(out);
            if (m_lx != m_fx || m_ly != m_fy)
                out(m_lx, m_ly);
        }
        m_started = false;
    }

private:
    void startRun(double x, double y, double dx, double dy, double d2)
    {
        m_dx = dx;
        m_dy = dy;
        m_d2 = d2;
        m_tolD2 = m_tol2 * d2;
        m_fx = m_lx = x;
        m_fy = m_ly = y;
        m_fwdQ = d2 * d2;
        m_backQ = 0;
        m_haveDir = d2 > 0;
    }
    template <class Sink> void emitRun(Sink &&out)
    {
        if (m_backQ > 0)
            out(m_bx, m_by);
        out(m_fx, m_fy);
    }

    double m_tol2, m_tolD2 = 0;
    bool m_started = false, m_haveDir = false;
    double m_ox = 0, m_oy = 0, m_dx = 0, m_dy = 0, m_d2 = 0;
    double m_fx = 0, m_fy = 0, m_fwdQ = 0, m_bx = 0, m_by = 0, m_backQ = 0, m_lx = 0, m_ly = 0;
};

}  // namespace

Renderer::Renderer(QPainter *painter, double width, double height, double dpi, bool vector)
    : m_p(painter), m_w(width), m_h(height), m_dpi(dpi), m_vector(vector)
{
}

QPen Renderer::makePen(const GraphicsContext &gc) const
{
    const double w = pointsToPixels(gc.linewidth);
    QPen pen(gc.color, w, Qt::SolidLine, gc.cap, gc.join);
    if (!gc.dashes.empty() && w > 0) {
        QList<qreal> pattern;
        for (double d : gc.dashes)
            pattern << std::max(1e-3, pointsToPixels(d) / w);
        if (pattern.size() % 2)
            pattern << pattern.back();
        pen.setDashPattern(pattern);
        pen.setDashOffset(pointsToPixels(gc.dashOffset) / w);
    }
    return pen;
}

void Renderer::applyClip(const GraphicsContext &gc)
{
    if (gc.clip) {
        const Bbox &b = *gc.clip;
        clipPainterTo(QRectF(QPointF(b.xmin(), m_h - b.ymax()), QPointF(b.xmax(), m_h - b.ymin())));
        return;
    }
    if (m_clipDevice)
        m_p->setClipPath(*m_clipDevice);
    else
        m_p->setClipping(false);
    SvgMarkerScope::noteClipOf(m_p);
}

void Renderer::clipPainterTo(const QRectF &deviceRect)
{
    if (m_clipDevice) {
        m_p->setClipPath(*m_clipDevice);
        m_p->setClipRect(deviceRect, Qt::IntersectClip);
    } else {
        m_p->setClipRect(deviceRect);
    }
    SvgMarkerScope::noteClipOf(m_p);
}

void Renderer::setClipPath(std::optional<QPainterPath> displayPath)
{
    m_clipDisplay = displayPath;
    m_clipDevice.reset();
    if (displayPath)
        m_clipDevice = QTransform(1, 0, 0, -1, 0, m_h).map(*displayPath);
}

void Renderer::drawPolyline(const double *x, const double *y, std::size_t n, const GraphicsContext &gc)
{
    drawPolyline(x, y, n, QTransform(), gc);
}

Bbox Renderer::drawPolyline(const double *xin, const double *yin, std::size_t n, const QTransform &m,
                            const GraphicsContext &gc)
{
    if (n == 0 || gc.linewidth <= 0 || gc.color.alpha() == 0)
        return Bbox::null();
    // Paths of only horizontal and vertical segments (ticks, grid lines, spines, reference lines,
    // steps) up to the reference's 1024 vertices are snapped to the pixel grid on raster output
    // so that thin lines stay crisp.
    if (!m_vector && n >= 2 && n <= 1024) {
        std::vector<double> sx(n), sy(n);
        for (std::size_t i = 0; i < n; ++i) {
            sx[i] = m.m11() * xin[i] + m.m21() * yin[i] + m.dx();
            sy[i] = m.m12() * xin[i] + m.m22() * yin[i] + m.dy();
        }
        if (alongAxes(sx.data(), sy.data(), n) && !m_snapping) {
            const double sv = snapOffset(pointsToPixels(gc.linewidth));
            for (std::size_t i = 0; i < n; ++i) {
                sx[i] = snapToGrid(sx[i], sv);
                sy[i] = m_h - snapToGrid(m_h - sy[i], sv);  // y is flipped on the device
            }
            m_snapping = true;
            const Bbox b = drawPolyline(sx.data(), sy.data(), n, QTransform(), gc);
            m_snapping = false;
            return b;
        }
    }
    // the affine map is applied point by point, so long lines are never copied
    const double ma = m.m11(), mb = m.m12(), mc = m.m21(), md = m.m22(), me = m.dx(), mf = m.dy();
    // inside beginLines the painter is already set up, but for lines long enough to be stroked
    // in layers
    const bool setUp = !m_lines || n >= 2 * kBandVertices;
    if (setUp) {
        m_p->save();
        applyClip(gc);
        m_p->setRenderHint(QPainter::Antialiasing, gc.antialiased);
        m_p->setPen(makePen(gc));
        m_p->setBrush(Qt::NoBrush);
    }
    // Long lines are simplified as the reference library does: a vertex that stays within a
    // ninth of a device pixel of the line being extended is merged into it, so the simplified
    // path covers the same pixels (and vector output keeps every visible detail).
    const bool reduce = n >= kSimplifyMinPoints;
    // Raster output strokes long opaque lines in short pieces: the rasterizer's cost grows with
    // the edges crossing each scan line, so one long zigzag is far slower than its pieces.
    // Pieces overlap by one segment so that every join is drawn.
    const bool pieces = !m_vector && gc.color.alpha() == 255 && gc.dashes.empty() && m_p->transform().isIdentity();
    QPolygonF poly;
    std::vector<QPointF> verts;  // pieces: every vertex, a NaN point between runs
    if (!pieces)
        poly.reserve(int(std::min<std::size_t>(n, kChunk + 1)));
    auto flush = [&]() {
        if (poly.size() > 1)
            strokePolyline(*m_p, poly, !m_vector);
        else if (poly.size() == 1 && gc.cap != Qt::FlatCap)
            m_p->drawPoint(poly[0]);
        poly.clear();
    };
    auto push = [&](double px, double py) {
        if (pieces) {
            verts.emplace_back(px, m_h - py);
            return;
        }
        poly << QPointF(px, m_h - py);
        if (poly.size() >= kChunk) {
            const QPointF last = poly.back();
            flush();
            poly << last;
        }
    };
    auto breakRun = [&]() {
        if (pieces) {
            if (!verts.empty() && !std::isnan(verts.back().x()))
                verts.emplace_back(std::nan(""), std::nan(""));
        } else {
            flush();
        }
    };
    // Maps points i0..i1, simplifies them and hands the kept vertices to `out` (NaN between
    // runs), widening the box.
    struct Box {
        double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    };
    auto walk = [&](std::size_t i0, std::size_t i1, Box &box, auto &&out, auto &&brk) {
        PolylineSimplifier simp(kSimplifyTolerance);
        for (std::size_t i = i0; i < i1; ++i) {
            const double px = ma * xin[i] + mc * yin[i] + me, py = mb * xin[i] + md * yin[i] + mf;
            if (!std::isfinite(px) || !std::isfinite(py)) {
                if (reduce)
                    simp.finish(out);
                brk();
                continue;
            }
            box.x0 = std::min(box.x0, px);
            box.x1 = std::max(box.x1, px);
            box.y0 = std::min(box.y0, py);
            box.y1 = std::max(box.y1, py);
            if (reduce)
                simp.add(px, py, out);
            else
                out(px, py);
        }
        if (reduce)
            simp.finish(out);
    };
    Box box;
    const std::size_t chunks = reduce ? std::min<std::size_t>(n / kSimplifyChunk, 4 * tvn::Executor::threadCount()) : 0;
    if (chunks >= 2) {
        // Long lines are mapped and simplified in chunks on the executor, each chunk on its own:
        // a chunk keeps its first and last points, so the line stays whole and only a few
        // vertices more are kept at the chunks' borders.
        std::vector<std::vector<QPointF>> parts(chunks);
        std::vector<Box> boxes(chunks);
        tvn::parallelFor(chunks, 1, [&](std::size_t c0, std::size_t c1) {
            for (std::size_t c = c0; c < c1; ++c) {
                std::vector<QPointF> &part = parts[c];
                walk(
                    c * n / chunks, (c + 1) * n / chunks, boxes[c],
                    [&](double px, double py) { part.emplace_back(px, m_h - py); },
                    [&] {
                        // kept at a chunk's start too: the gap may begin there
                        if (part.empty() || !std::isnan(part.back().x()))
                            part.emplace_back(std::nan(""), std::nan(""));
                    });
            }
        });
        std::size_t total = 0;
        for (std::size_t c = 0; c < chunks; ++c) {
            total += parts[c].size();
            box.x0 = std::min(box.x0, boxes[c].x0);
            box.x1 = std::max(box.x1, boxes[c].x1);
            box.y0 = std::min(box.y0, boxes[c].y0);
            box.y1 = std::max(box.y1, boxes[c].y1);
        }
        if (pieces) {
            verts.reserve(total);
            for (const auto &part : parts)
                verts.insert(verts.end(), part.begin(), part.end());
        } else {
            for (const auto &part : parts)
                for (const QPointF &q : part) {
                    if (std::isnan(q.x()))
                        breakRun();
                    else
                        push(q.x(), m_h - q.y());
                }
        }
    } else {
        walk(0, n, box, push, breakRun);
    }
    if (pieces)
        strokePieces(verts, gc, true);
    flush();
    if (setUp)
        m_p->restore();
    return box.x1 >= box.x0 ? Bbox{box.x0, box.y0, box.x1, box.y1} : Bbox::null();
}

void Renderer::beginLines(const GraphicsContext &gc)
{
    if (m_lines)
        endLines();
    m_p->save();
    applyClip(gc);
    m_p->setRenderHint(QPainter::Antialiasing, gc.antialiased);
    m_p->setPen(makePen(gc));
    m_p->setBrush(Qt::NoBrush);
    m_lines = true;
}

bool Renderer::linesBatchable(const GraphicsContext &gc) const
{
    return !m_vector && !m_clipDevice && gc.color.alpha() == 255 && gc.dashes.empty() && gc.linewidth > 0 &&
           m_p->transform().isIdentity();
}

bool Renderer::appendLine(const double *x, const double *y, std::size_t n, const GraphicsContext &gc,
                          std::vector<QPointF> &runs) const
{
    if (n >= kSimplifyMinPoints || !linesBatchable(gc))
        return false;
    // the same points drawPolyline strokes: axis-aligned short lines snapped to the pixel grid
    const bool aligned = alongAxes(x, y, n);
    const double sv = snapOffset(pointsToPixels(gc.linewidth));
    if (!runs.empty() && !std::isnan(runs.back().x()))
        runs.emplace_back(std::nan(""), std::nan(""));
    for (std::size_t i = 0; i < n; ++i) {
        double px = x[i], py = y[i];
        if (!std::isfinite(px) || !std::isfinite(py)) {
            if (!runs.empty() && !std::isnan(runs.back().x()))
                runs.emplace_back(std::nan(""), std::nan(""));
            continue;
        }
        if (aligned) {
            px = snapToGrid(px, sv);
            py = m_h - snapToGrid(m_h - py, sv);
        }
        runs.emplace_back(px, m_h - py);
    }
    return true;
}

bool Renderer::appendLines(const double *x, const double *y, const std::size_t *starts, std::size_t lines,
                           const GraphicsContext &gc, std::vector<QPointF> &runs) const
{
    if (lines == 0 || !runs.empty() || !linesBatchable(gc))
        return false;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t n = starts[i + 1] - starts[i];
        if (n == 0 || n >= kSimplifyMinPoints)
            return false;
    }
    // with every point finite, line i takes the places from starts[i] + i on, a break before
    // each but the first: the pieces fill their own places on the executor
    const std::size_t total = starts[lines];
    runs.resize(total + lines - 1);
    const double sv = snapOffset(pointsToPixels(gc.linewidth));
    const double nan = std::nan("");
    std::atomic<bool> finite = true;
    parallelFor(lines, total < (std::size_t(1) << 16) ? lines : twoPiecesPerThread(lines),
                [&](std::size_t b, std::size_t e) {
                    for (std::size_t i = b; i < e; ++i) {
                        const std::size_t k0 = starts[i], n = starts[i + 1] - k0;
                        QPointF *out = runs.data() + k0 + i;
                        if (i > 0)
                            out[-1] = QPointF(nan, nan);
                        const bool aligned = alongAxes(x + k0, y + k0, n);
                        for (std::size_t k = k0; k < k0 + n; ++k) {
                            double px = x[k], py = y[k];
                            if (!std::isfinite(px) || !std::isfinite(py)) {
                                finite = false;
                                return;
                            }
                            if (aligned) {
                                px = snapToGrid(px, sv);
                                py = m_h - snapToGrid(m_h - py, sv);
                            }
                            out[k - k0] = QPointF(px, m_h - py);
                        }
                    }
                });
    if (!finite) {
        runs.clear();
        return false;
    }
    return true;
}

void Renderer::strokeLines(const std::vector<QPointF> &runs, const GraphicsContext &gc)
{
    if (runs.empty())
        return;
    // Many straight stems or raster lines: the painter strokes each on its own and costs its area
    // in pixels, 36 s for 10^7 stems; our own fill of their rectangles costs their width.
    const QPen pen = makePen(gc);
    if (runs.size() >= kBulkSegmentVertices && gc.cap == Qt::FlatCap && pen.widthF() >= 1.0) {
        QRect clip;
        if (QImage *img = ownFillTarget(runs.size(), gc, gc.color, clip))
            if (fillAxisSegments(*img, clip, runs.data(), runs.size(), pen.widthF(), qPremultiply(gc.color.rgba())))
                return;
    }
    m_p->save();
    applyClip(gc);
    m_p->setRenderHint(QPainter::Antialiasing, gc.antialiased);
    m_p->setPen(pen);
    m_p->setBrush(Qt::NoBrush);
    strokePieces(runs, gc, false);
    m_p->restore();
}

void Renderer::endLines()
{
    if (!m_lines)
        return;
    m_p->restore();
    m_lines = false;
}

// Strokes runs of device points (NaN points separate runs) in short overlapping pieces. Long
// lines are cut into bands of consecutive vertices, each stroked on the executor into its own
// layer covering the band's box; the layers are then laid over the device in order, which gives
// the pixels of drawing the pieces one after the other.
void Renderer::strokePieces(const std::vector<QPointF> &v, const GraphicsContext &gc, bool oneLine)
{
    const QPen pen = makePen(gc);
    // One wide round-joined line on an image is filled as the union of its pieces by our own
    // scanline fill: the painter's stroker costs a path per piece and its fill many spans per
    // row. Lines of at most a pixel keep the painter's thin-line drawing, and separate lines
    // (a collection's) are laid over each other one by one.
    if (oneLine && gc.join == Qt::RoundJoin && pen.widthF() > 1.0) {
        QRect clip;
        if (QImage *img = ownFillTarget(v.size(), gc, gc.color, clip)) {
            if (clip.isEmpty())
                return;
            PolygonFill f(clip);
            f.addRoundStroke(v.data(), v.size(), pen.widthF(), gc.cap);
            f.fill(*img, qPremultiply(gc.color.rgba()), FillRule::NonZero);
            return;
        }
    }
    // A piece repeats the segment before it so that the joint gets its join, which paints that
    // segment's antialiased rim twice: on thin lines (and a collection's, which are short) that
    // shows as dark beads along the line, so these are stroked in long pieces.
    const qsizetype pieceLength = oneLine && pen.widthF() > 1.5 ? kPiece : kWholeLine;
    auto strokeRange = [&](QPainter &p, std::size_t begin, std::size_t end) {
        QPolygonF piece;
        piece.reserve(pieceLength);
        auto flush = [&]() {
            if (piece.size() > 1)
                strokePolyline(p, piece, true);
            else if (piece.size() == 1 && gc.cap != Qt::FlatCap)
                p.drawPoint(piece[0]);
            piece.clear();
        };
        for (std::size_t i = begin; i < end; ++i) {
            if (std::isnan(v[i].x())) {
                flush();
                continue;
            }
            piece << v[i];
            if (piece.size() >= pieceLength) {
                const QPointF a = piece[piece.size() - 2], b = piece.back();
                flush();
                piece << a << b;
            }
        }
        flush();
    };
    const std::size_t bands = std::min<std::size_t>(v.size() / kBandVertices, 4 * tvn::Executor::threadCount());
    if (bands < 2) {
        strokeRange(*m_p, 0, v.size());
        return;
    }
    struct Layer {
        QImage image;
        QPoint origin;
    };
    std::vector<Layer> layers(bands);
    const double pad = std::ceil(pen.widthF()) + 2;
    const QRect device(0, 0, int(std::ceil(m_w)), int(std::ceil(m_h)));
    const QRect clip = m_p->hasClipping() ? m_p->clipBoundingRect().toAlignedRect() & device : device;
    const bool aa = m_p->testRenderHint(QPainter::Antialiasing);
    tvn::parallelFor(bands, 1, [&](std::size_t b0, std::size_t b1) {
        for (std::size_t b = b0; b < b1; ++b) {
            // each band starts one vertex early so that the joint between bands is drawn
            const std::size_t begin = b * v.size() / bands, end = (b + 1) * v.size() / bands;
            const std::size_t from = begin > 0 ? begin - 1 : 0;
            double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
            for (std::size_t i = from; i < end; ++i) {
                if (std::isnan(v[i].x()))
                    continue;
                x0 = std::min(x0, v[i].x());
                x1 = std::max(x1, v[i].x());
                y0 = std::min(y0, v[i].y());
                y1 = std::max(y1, v[i].y());
            }
            if (x1 < x0)
                continue;
            const QRect box = QRect(QPoint(int(std::floor(x0 - pad)), int(std::floor(y0 - pad))),
                                    QPoint(int(std::ceil(x1 + pad)), int(std::ceil(y1 + pad)))) &
                              clip;
            if (box.isEmpty())
                continue;
            Layer &l = layers[b];
            l.origin = box.topLeft();
            l.image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
            l.image.fill(Qt::transparent);
            QPainter p(&l.image);
            p.setRenderHint(QPainter::Antialiasing, aa);
            p.translate(-l.origin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            strokeRange(p, from, end);
        }
    });
    for (const Layer &l : layers)
        if (!l.image.isNull())
            m_p->drawImage(l.origin, l.image);
}

namespace {

// Fills of at least this many path elements on an image go through our own scanline fill.
constexpr int kOwnFillMinElements = 4096;

// The whole-pixel box the painter clips a fill to: its raster engine rounds the clip rectangle's
// edges to the nearest pixel boundaries.
QRect clipPixels(const QRectF &r)
{
    auto edge = [](double v) { return int(std::floor(v + 0.5)); };
    return QRect(QPoint(edge(r.left()), edge(r.top())), QPoint(edge(r.right()) - 1, edge(r.bottom()) - 1));
}

}  // namespace

QImage *Renderer::ownFillTarget(std::size_t n, const GraphicsContext &gc, const QColor &fill, QRect &clip) const
{
    if (!gc.antialiased || n < kOwnFillMinElements || !fill.isValid() || fill.alpha() == 0)
        return nullptr;
    return imageTarget(gc, clip);
}

QImage *Renderer::imageTarget(const GraphicsContext &gc, QRect &clip) const
{
    if (m_vector || m_clipDevice)
        return nullptr;
    auto *img = dynamic_cast<QImage *>(m_p->device());
    // a shared image would be copied by the first write, away from the painter's pixels
    if (!img || img->format() != QImage::Format_ARGB32_Premultiplied || img->devicePixelRatio() != 1 ||
        !img->isDetached() || !m_p->worldTransform().isIdentity() || m_p->opacity() != 1.0 ||
        m_p->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    clip = img->rect();
    if (gc.clip)
        clip &= clipPixels(
            QRectF(QPointF(gc.clip->xmin(), m_h - gc.clip->ymax()), QPointF(gc.clip->xmax(), m_h - gc.clip->ymin())));
    return img;
}

bool Renderer::fillOnImage(const QPainterPath &path, const GraphicsContext &gc, const QColor &fill) const
{
    QRect clip;
    QImage *img = ownFillTarget(std::size_t(path.elementCount()), gc, fill, clip);
    if (!img)
        return false;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i)
        if (path.elementAt(i).type == QPainterPath::CurveToElement)
            return false;  // curves stay with the painter, which flattens them
    if (clip.isEmpty())
        return true;
    PolygonFill f(clip);
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo())
            f.moveTo(e.x, m_h - e.y);
        else
            f.lineTo(e.x, m_h - e.y);
    }
    f.fill(*img, qPremultiply(fill.rgba()), path.fillRule() == Qt::WindingFill ? FillRule::NonZero : FillRule::EvenOdd);
    return true;
}

bool Renderer::fillsPolygon(std::size_t n, const GraphicsContext &gc, const QColor &fill) const
{
    QRect clip;
    return ownFillTarget(n, gc, fill, clip) != nullptr;
}

void Renderer::fillPolygon(const double *x, const double *y, std::size_t n, const GraphicsContext &gc,
                           const QColor &fill, Qt::FillRule rule)
{
    QRect clip;
    QImage *img = ownFillTarget(n, gc, fill, clip);
    if (!img || clip.isEmpty())
        return;
    PolygonFill f(clip);
    f.addPolygon(x, y, n, QTransform(1, 0, 0, -1, 0, m_h));
    f.fill(*img, qPremultiply(fill.rgba()), rule == Qt::WindingFill ? FillRule::NonZero : FillRule::EvenOdd);
}

void Renderer::drawMark(double x, double y, double dx0, double dy0, double dx1, double dy1, const GraphicsContext &gc)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (m_vector) {
        MarkerSink *sink = MarkerSink::forPainter(m_p);
        if (sink && !m_clipDevice && !gc.clip && gc.dashes.empty() && gc.linewidth > 0 && gc.color.alpha() > 0) {
            // one definition per mark, placed at every tick, as the reference writes tick marks
            SvgMarkerBatch b;
            SvgMarkerLook look;
            look.outline.moveTo(dx0, -dy0);
            look.outline.lineTo(dx1, -dy1);
            look.pen = makePen(gc);
            b.looks.push_back(std::move(look));
            b.points.emplace_back(QPointF(x, m_h - y), 0);
            m_p->save();
            sink->place(m_p, std::move(b));
            m_p->restore();
            return;
        }
        const double px[2] = {x + dx0, x + dx1}, py[2] = {y + dy0, y + dy1};
        drawPolyline(px, py, 2, gc);
        return;
    }
    // the point to the pixel whose corner is nearest, in device rows; the offsets (device y runs
    // down) snapped apart from it
    const double sv = snapOffset(pointsToPixels(gc.linewidth));
    const double ox = std::floor(x + 0.5), oy = std::floor(m_h - y + 0.5);
    const double px[2] = {ox + snapToGrid(dx0, sv), ox + snapToGrid(dx1, sv)};
    const double py[2] = {m_h - (oy + snapToGrid(-dy0, sv)), m_h - (oy + snapToGrid(-dy1, sv))};
    m_snapping = true;  // already on the grid
    drawPolyline(px, py, 2, gc);
    m_snapping = false;
}

namespace {

// Marker outlines (and, on raster output, every solid patch edge) are flattened and stroked as
// the reference's rasteriser does them, so that their edge pixels match: a curve split in halves until it lies within
// half a pixel of its chord, a stroke built from each line's two offset sides, its joins mitred up to a limit of the
// stroke's width (in half widths) and bevelled past it, its inner corners mitred while they stay
// within the shorter side. Qt's own stroker fills acute corners and crossing strokes otherwise.
struct MarkerStroke {
    double half;  // half the stroke width, pixels
    Qt::PenJoinStyle join;
    Qt::PenCapStyle cap;
    double miterLimit;  // in half widths
};

using Outline = std::vector<QPointF>;

// Adds the closed polygon through `o` (nothing for no points).
void addClosedPolygon(QPainterPath &path, const Outline &o)
{
    if (o.empty())
        return;
    path.moveTo(o.front());
    for (std::size_t i = 1; i < o.size(); ++i)
        path.lineTo(o[i]);
    path.closeSubpath();
}

double crossProduct(const QPointF &a, const QPointF &b, double x, double y)
{
    return (x - b.x()) * (b.y() - a.y()) - (y - b.y()) * (b.x() - a.x());
}

bool intersection(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy, double &x,
                  double &y)
{
    const double num = (ay - cy) * (dx - cx) - (ax - cx) * (dy - cy);
    const double den = (bx - ax) * (dy - cy) - (by - ay) * (dx - cx);
    if (std::fabs(den) < 1e-30)
        return false;
    const double r = num / den;
    x = ax + r * (bx - ax);
    y = ay + r * (by - ay);
    return true;
}

// an arc of the stroke's half width round (x, y) from offset 1 to offset 2
void strokeArc(Outline &out, double x, double y, double dx1, double dy1, double dx2, double dy2, double w)
{
    double a1 = std::atan2(dy1, dx1), a2 = std::atan2(dy2, dx2);
    const double step = std::acos(w / (w + 0.125)) * 2;
    out.emplace_back(x + dx1, y + dy1);
    if (a1 > a2)
        a2 += 2 * M_PI;
    const int n = int((a2 - a1) / step);
    const double da = (a2 - a1) / (n + 1);
    a1 += da;
    for (int i = 0; i < n; ++i, a1 += da)
        out.emplace_back(x + std::cos(a1) * w, y + std::sin(a1) * w);
    out.emplace_back(x + dx2, y + dy2);
}

enum class JoinKind { Miter, MiterRevert, Round, Bevel };

void strokeMiter(Outline &out, const QPointF &v0, const QPointF &v1, const QPointF &v2, double dx1, double dy1,
                 double dx2, double dy2, JoinKind kind, double limit, double dbevel, double w)
{
    double xi = v1.x(), yi = v1.y(), di = 1;
    const double lim = w * limit;
    bool exceeded = true, failed = true;
    if (intersection(v0.x() + dx1, v0.y() - dy1, v1.x() + dx1, v1.y() - dy1, v1.x() + dx2, v1.y() - dy2, v2.x() + dx2,
                     v2.y() - dy2, xi, yi)) {
        di = std::hypot(xi - v1.x(), yi - v1.y());
        if (di <= lim) {
            out.emplace_back(xi, yi);
            exceeded = false;
        }
        failed = false;
    } else {
        // parallel sides: straight on, or turning back
        const double x2 = v1.x() + dx1, y2 = v1.y() - dy1;
        if ((crossProduct(v0, v1, x2, y2) < 0) == (crossProduct(v1, v2, x2, y2) < 0)) {
            out.emplace_back(x2, y2);
            exceeded = false;
        }
    }
    if (!exceeded)
        return;
    if (kind == JoinKind::MiterRevert) {
        out.emplace_back(v1.x() + dx1, v1.y() - dy1);
        out.emplace_back(v1.x() + dx2, v1.y() - dy2);
    } else if (failed) {
        out.emplace_back(v1.x() + dx1 + dy1 * limit, v1.y() - dy1 + dx1 * limit);
        out.emplace_back(v1.x() + dx2 - dy2 * limit, v1.y() - dy2 - dx2 * limit);
    } else {
        // the miter cut square at the limit
        const double x1 = v1.x() + dx1, y1 = v1.y() - dy1, x2 = v1.x() + dx2, y2 = v1.y() - dy2;
        di = (lim - dbevel) / (di - dbevel);
        out.emplace_back(x1 + (xi - x1) * di, y1 + (yi - y1) * di);
        out.emplace_back(x2 + (xi - x2) * di, y2 + (yi - y2) * di);
    }
}

void strokeJoin(Outline &out, const QPointF &v0, const QPointF &v1, const QPointF &v2, double len1, double len2,
                const MarkerStroke &st)
{
    const double w = st.half;
    const double dx1 = w * (v1.y() - v0.y()) / len1, dy1 = w * (v1.x() - v0.x()) / len1;
    const double dx2 = w * (v2.y() - v1.y()) / len2, dy2 = w * (v2.x() - v1.x()) / len2;
    if (crossProduct(v0, v1, v2.x(), v2.y()) > 1e-14) {
        // inner corner
        const double limit = std::max(std::min(len1, len2) / w, 1.01);
        strokeMiter(out, v0, v1, v2, dx1, dy1, dx2, dy2, JoinKind::MiterRevert, limit, 0, w);
        return;
    }
    const double dbevel = std::hypot((dx1 + dx2) / 2, (dy1 + dy2) / 2);
    if (st.join != Qt::MiterJoin && st.join != Qt::SvgMiterJoin && w - dbevel < w / 1024) {
        // nearly straight on: one point does
        double x, y;
        if (intersection(v0.x() + dx1, v0.y() - dy1, v1.x() + dx1, v1.y() - dy1, v1.x() + dx2, v1.y() - dy2,
                         v2.x() + dx2, v2.y() - dy2, x, y))
            out.emplace_back(x, y);
        else
            out.emplace_back(v1.x() + dx1, v1.y() - dy1);
        return;
    }
    switch (st.join) {
    case Qt::MiterJoin:
    case Qt::SvgMiterJoin:
        // past the limit the corner is bevelled, not cut square
        strokeMiter(out, v0, v1, v2, dx1, dy1, dx2, dy2, JoinKind::MiterRevert, st.miterLimit, dbevel, w);
        break;
    case Qt::RoundJoin:
        strokeArc(out, v1.x(), v1.y(), dx1, -dy1, dx2, -dy2, w);
        break;
    default:
        out.emplace_back(v1.x() + dx1, v1.y() - dy1);
        out.emplace_back(v1.x() + dx2, v1.y() - dy2);
        break;
    }
}

void strokeCap(Outline &out, const QPointF &v0, const QPointF &v1, double len, const MarkerStroke &st)
{
    const double w = st.half;
    const double dx1 = (v1.y() - v0.y()) / len * w, dy1 = (v1.x() - v0.x()) / len * w;
    if (st.cap == Qt::RoundCap) {
        double step = std::acos(w / (w + 0.125)) * 2;
        const int n = int(M_PI / step);
        step = M_PI / (n + 1);
        out.emplace_back(v0.x() - dx1, v0.y() + dy1);
        double a = std::atan2(dy1, -dx1) + step;
        for (int i = 0; i < n; ++i, a += step)
            out.emplace_back(v0.x() + std::cos(a) * w, v0.y() + std::sin(a) * w);
        out.emplace_back(v0.x() + dx1, v0.y() - dy1);
        return;
    }
    const double dx2 = st.cap == Qt::SquareCap ? dy1 : 0, dy2 = st.cap == Qt::SquareCap ? dx1 : 0;
    out.emplace_back(v0.x() - dx1 - dx2, v0.y() + dy1 - dy2);
    out.emplace_back(v0.x() + dx1 - dx2, v0.y() - dy1 - dy2);
}

// The stroke of one flattened subpath, added to `path` as closed contours.
void strokeSubpath(std::vector<QPointF> v, bool closed, const MarkerStroke &st, QPainterPath &path)
{
    // points closer than a hair are one
    auto near = [](const QPointF &a, const QPointF &b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) <= 1e-14; };
    std::vector<QPointF> u;
    for (const QPointF &p : v)
        if (u.empty() || !near(u.back(), p))
            u.push_back(p);
    if (closed)
        while (u.size() > 1 && near(u.back(), u.front()))
            u.pop_back();
    if (closed && u.size() < 3)
        closed = false;
    const std::size_t n = u.size();
    if (n < 2)
        return;
    std::vector<double> dist(n);  // from each point to the next
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF &b = u[(i + 1) % n];
        dist[i] = std::hypot(b.x() - u[i].x(), b.y() - u[i].y());
    }
    auto addContour = [&path](const Outline &o) { addClosedPolygon(path, o); };
    Outline out;
    if (closed) {
        for (std::size_t i = 0; i < n; ++i)
            strokeJoin(out, u[(i + n - 1) % n], u[i], u[(i + 1) % n], dist[(i + n - 1) % n], dist[i], st);
        addContour(out);
        out.clear();
        for (std::size_t i = n; i-- > 0;)
            strokeJoin(out, u[(i + 1) % n], u[i], u[(i + n - 1) % n], dist[i], dist[(i + n - 1) % n], st);
        addContour(out);
        return;
    }
    strokeCap(out, u[0], u[1], dist[0], st);
    for (std::size_t i = 1; i + 1 < n; ++i)
        strokeJoin(out, u[i - 1], u[i], u[i + 1], dist[i - 1], dist[i], st);
    strokeCap(out, u[n - 1], u[n - 2], dist[n - 2], st);
    for (std::size_t i = n - 2; i >= 1; --i)
        strokeJoin(out, u[i + 1], u[i], u[i - 1], dist[i], dist[i - 1], st);
    addContour(out);
}

// A cubic split in halves until it lies within half a pixel of its chord.
void flattenCubic(std::vector<QPointF> &out, double x1, double y1, double x2, double y2, double x3, double y3,
                  double x4, double y4, int level)
{
    if (level > 32)
        return;
    const double x12 = (x1 + x2) / 2, y12 = (y1 + y2) / 2, x23 = (x2 + x3) / 2, y23 = (y2 + y3) / 2;
    const double x34 = (x3 + x4) / 2, y34 = (y3 + y4) / 2, x123 = (x12 + x23) / 2, y123 = (y12 + y23) / 2;
    const double x234 = (x23 + x34) / 2, y234 = (y23 + y34) / 2, x1234 = (x123 + x234) / 2, y1234 = (y123 + y234) / 2;
    const double dx = x4 - x1, dy = y4 - y1;
    double d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
    double d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
    constexpr double tol2 = 0.25, eps = 1e-30;
    const int kind = (int(d2 > eps) << 1) + int(d3 > eps);
    if (kind == 3 || kind == 1 || kind == 2) {
        const double d = kind == 3 ? d2 + d3 : kind == 1 ? d3 : d2;
        if (d * d <= tol2 * (dx * dx + dy * dy)) {
            out.emplace_back(x23, y23);
            return;
        }
    } else {
        // all on one line
        const double k = dx * dx + dy * dy;
        auto sq = [](double ax, double ay, double bx, double by) {
            return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
        };
        if (k == 0) {
            d2 = sq(x1, y1, x2, y2);
            d3 = sq(x4, y4, x3, y3);
        } else {
            d2 = ((x2 - x1) * dx + (y2 - y1) * dy) / k;
            d3 = ((x3 - x1) * dx + (y3 - y1) * dy) / k;
            if (d2 > 0 && d2 < 1 && d3 > 0 && d3 < 1)
                return;
            d2 = d2 <= 0 ? sq(x2, y2, x1, y1) : d2 >= 1 ? sq(x2, y2, x4, y4) : sq(x2, y2, x1 + d2 * dx, y1 + d2 * dy);
            d3 = d3 <= 0 ? sq(x3, y3, x1, y1) : d3 >= 1 ? sq(x3, y3, x4, y4) : sq(x3, y3, x1 + d3 * dx, y1 + d3 * dy);
        }
        if (d2 > d3 ? d2 < tol2 : d3 < tol2) {
            out.emplace_back(d2 > d3 ? QPointF(x2, y2) : QPointF(x3, y3));
            return;
        }
    }
    flattenCubic(out, x1, y1, x12, y12, x123, y123, x1234, y1234, level + 1);
    flattenCubic(out, x1234, y1234, x234, y234, x34, y34, x4, y4, level + 1);
}

// The subpaths of a path with its curves flattened; `closed` says which were closed.
std::vector<std::vector<QPointF>> flattenedSubpaths(const QPainterPath &p, std::vector<bool> &closed)
{
    std::vector<std::vector<QPointF>> subs;
    closed.clear();
    const int n = p.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        if (e.isMoveTo() || subs.empty()) {
            subs.emplace_back();
            closed.push_back(false);
            subs.back().emplace_back(e.x, e.y);
        } else if (e.isLineTo()) {
            subs.back().emplace_back(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < n) {
            const QPointF a = subs.back().back();
            const QPainterPath::Element c1 = p.elementAt(i + 1), c2 = p.elementAt(i + 2);
            flattenCubic(subs.back(), a.x(), a.y(), e.x, e.y, c1.x, c1.y, c2.x, c2.y, 0);
            subs.back().emplace_back(c2.x, c2.y);
            i += 2;
        }
    }
    // a subpath ending where it began was closed (Qt closes by a line back to the start)
    for (std::size_t k = 0; k < subs.size(); ++k)
        closed[k] = subs[k].size() > 2 && subs[k].front() == subs[k].back();
    return subs;
}

// The marker's fill outline and stroke outline as the reference rasterises them.
QPainterPath flattenedMarker(const QPainterPath &p)
{
    std::vector<bool> closed;
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    for (const auto &sub : flattenedSubpaths(p, closed))
        addClosedPolygon(out, sub);
    return out;
}

QPainterPath markerStroke(const QPainterPath &p, const MarkerStroke &st)
{
    std::vector<bool> closed;
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    const auto subs = flattenedSubpaths(p, closed);
    for (std::size_t k = 0; k < subs.size(); ++k)
        strokeSubpath(subs[k], closed[k], st, out);
    return out;
}

// Every vertex (control points too) to the nearest pixel corner, plus the offset.
QPainterPath snappedToGrid(QPainterPath p, double offset)
{
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        p.setElementPositionAt(i, snapToGrid(e.x, offset), snapToGrid(e.y, offset));
    }
    return p;
}

}  // namespace

void Renderer::drawPath(const QPainterPath &path, const GraphicsContext &gcIn, const QColor &fill)
{
    // A file states no clip for a path that lies well inside its clip box (each facet of a 3-D
    // surface would restate it).
    GraphicsContext gc = gcIn;
    if (m_vector && gc.clip && !m_clipDevice && gc.hatch.isEmpty()) {
        const double pad = 2 * pointsToPixels(gc.linewidth) + 1;
        const QRectF b = path.boundingRect().adjusted(-pad, -pad, pad, pad);
        const Bbox &c = *gc.clip;
        if (b.left() >= c.xmin() && b.right() <= c.xmax() && b.top() >= c.ymin() && b.bottom() <= c.ymax())
            gc.clip.reset();
    }
    m_p->save();
    applyClip(gc);
    m_p->setRenderHint(QPainter::Antialiasing, gc.antialiased);
    const bool filled = fill.isValid() && fill.alpha() > 0 && fillOnImage(path, gc, fill);
    const bool stroked = gc.linewidth > 0 && gc.color.alpha() > 0;
    if (filled && gc.hatch.isEmpty() && !stroked) {
        m_p->restore();
        return;  // the device copy of a large path is not needed
    }
    QTransform flip(1, 0, 0, -1, 0, m_h);
    const QPainterPath p = flip.map(path);
    if (m_vector && stroked && gc.color.alpha() < 255 && gc.hatch.isEmpty() && gc.dashes.empty() && !m_clipDevice) {
        if (PdfMarkerScope *pdf = PdfMarkerScope::forPainter(m_p)) {
            // Qt's PDF writer fills the outline of a translucent pen; viewers draw a thin stroke
            // at least a device pixel wide but such an outline by its area, so an edge under a
            // pixel (a histogram's bars) would show far less than the reference's. The edge goes
            // out as a stroke under a stroke alpha, as the reference writes it.
            SvgMarkerBatch b;
            SvgMarkerLook look;
            look.outline = p;
            if (fill.isValid() && fill.alpha() > 0)
                look.fill = fill;
            look.pen = makePen(gc);
            b.looks.push_back(std::move(look));
            b.points.emplace_back(QPointF(0, 0), 0);
            if (gc.clip)
                b.clip = QRectF(QPointF(gc.clip->xmin(), m_h - gc.clip->ymax()),
                                QPointF(gc.clip->xmax(), m_h - gc.clip->ymin()));
            pdf->place(m_p, std::move(b));
            m_p->restore();
            return;
        }
    }
    if (m_vector && stroked && gc.hatch.isEmpty() && fill.isValid() && fill.alpha() > 0) {
        // a file holds a patch with fill and edge as one element
        m_p->setPen(makePen(gc));
        m_p->setBrush(fill);
        m_p->drawPath(p);
        m_p->restore();
        return;
    }
    if (fill.isValid() && fill.alpha() > 0 && !filled)
        m_p->fillPath(p, fill);
    if (!gc.hatch.isEmpty())
        drawHatch(*m_p, p, gc.hatch, gc.color, m_dpi, pointsToPixels(gc.hatchLinewidth));
    if (gc.linewidth > 0 && gc.color.alpha() > 0) {
        if (!m_vector && gc.antialiased && gc.dashes.empty()) {
            // stroked as the reference's rasteriser strokes: Qt's stroker covers an outline that
            // runs back over itself twice (a bar snapped to no width, as the bars of a
            // histogram of many bins are), where the reference strokes it as one line
            const double w = pointsToPixels(gc.linewidth);
            m_p->fillPath(markerStroke(p, {w / 2, gc.join, gc.cap, w}), gc.color);
        } else {
            m_p->setPen(makePen(gc));
            m_p->setBrush(Qt::NoBrush);
            m_p->drawPath(p);
        }
    }
    m_p->restore();
}

void Renderer::drawMarkers(const QPainterPath &marker, const double *x, const double *y, std::size_t n,
                           const GraphicsContext &gc, const QColor &fill, const QPainterPath &fillPart, MarkerSnap snap)
{
    if (n == 0 || marker.isEmpty())
        return;
    m_p->save();
    applyClip(gc);
    m_p->setRenderHint(QPainter::Antialiasing, gc.antialiased);
    const double s = pointsToPixels(1.0);
    const QPainterPath dev = QTransform(s, 0, 0, -s, 0, 0).map(marker);
    const QPainterPath devFill = fillPart.isEmpty() ? dev : QTransform(s, 0, 0, -s, 0, 0).map(fillPart);
    const bool stroke = gc.linewidth > 0 && gc.color.alpha() > 0;
    const QPen pen = stroke ? makePen(gc) : QPen(Qt::NoPen);
    const bool doFill = fill.isValid() && fill.alpha() > 0;
    MarkerSink *sink = m_vector ? MarkerSink::forPainter(m_p) : nullptr;
    if (sink && !m_clipDevice && gc.dashes.empty()) {
        // one definition placed at every point
        SvgMarkerBatch b;
        SvgMarkerLook look;
        look.outline = dev;
        if (!fillPart.isEmpty() && fillPart != marker)
            look.fillPart = devFill;
        if (doFill)
            look.fill = fill;
        look.pen = pen;
        b.looks.push_back(std::move(look));
        if (gc.clip)
            b.clip = QRectF(QPointF(gc.clip->xmin(), m_h - gc.clip->ymax()),
                            QPointF(gc.clip->xmax(), m_h - gc.clip->ymin()));
        b.points.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            if (std::isfinite(x[i]) && std::isfinite(y[i]))
                b.points.emplace_back(QPointF(x[i], m_h - y[i]), 0);
        if (!b.points.empty())
            sink->place(m_p, std::move(b));
        m_p->restore();
        return;
    }
    m_p->setPen(pen);
    m_p->setBrush(Qt::NoBrush);
    if (m_vector) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
                continue;
            const QPointF p(x[i], m_h - y[i]);
            if (doFill)
                m_p->fillPath(devFill.translated(p), fill);
            if (stroke)
                m_p->drawPath(dev.translated(p));
        }
        m_p->restore();
        return;
    }
    // The outline around the origin's pixel corner, as every marker is drawn: snapped (the snap
    // offset follows the edge width, whether or not the edge is drawn), or else centred in the
    // pixel so that round markers sit on their point.
    const bool snaps = snap == MarkerSnap::On || (snap == MarkerSnap::Auto && snapsToPixels(dev));
    QPainterPath local = dev, localFill = devFill;
    if (snaps) {
        const double sv = std::lround(pointsToPixels(gc.linewidth)) % 2 ? 0.5 : 0.0;
        local = snappedToGrid(dev, sv);
        localFill = fillPart.isEmpty() ? local : snappedToGrid(devFill, sv);
    } else {
        local.translate(0.5, 0.5);
        localFill.translate(0.5, 0.5);
    }
    // flattened and stroked once, filled at every point
    const QPainterPath inside = doFill ? flattenedMarker(localFill) : QPainterPath();
    const QPainterPath edge =
        stroke ? markerStroke(local, {pen.widthF() / 2, gc.join, gc.cap, pointsToPixels(gc.linewidth)})
               : QPainterPath();
    // the pixels a marker may touch around its origin: antialiasing reaches one pixel past its outline
    const QRectF ink = inside.boundingRect().united(edge.boundingRect()).adjusted(-1, -1, 1, 1);
    const QRect box(QPoint(int(std::floor(ink.left())), int(std::floor(ink.top()))),
                    QPoint(int(std::ceil(ink.right())), int(std::ceil(ink.bottom()))));
    // the pixel corner nearest a point; false for points whose marker misses the image
    auto origin = [&](std::size_t i, QPoint &o) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            return false;
        const double ox = std::floor(x[i] + 0.5), oy = std::floor(m_h - y[i] + 0.5);
        if (ox + box.right() < 0 || oy + box.bottom() < 0 || ox + box.left() > m_w || oy + box.top() > m_h)
            return false;
        o = QPoint(int(ox), int(oy));
        return true;
    };
    QPoint o;
    if (n > 256) {
        // one image of the marker, stamped at whole pixels
        QImage stamp(box.size(), QImage::Format_ARGB32_Premultiplied);
        stamp.fill(Qt::transparent);
        {
            QPainter sp(&stamp);
            sp.setRenderHint(QPainter::Antialiasing, gc.antialiased);
            sp.translate(-box.left(), -box.top());
            if (doFill)
                sp.fillPath(inside, fill);
            if (stroke)
                sp.fillPath(edge, gc.color);
        }
        QRect cr;
        if (QImage *img = imageTarget(gc, cr)) {
            // blended by us in tiles of the image, with the painter's arithmetic: the painter's
            // drawImage costs more per call than the marker's pixels (10^7 markers took seconds)
            Stamp st;
            st.bits = reinterpret_cast<const QRgb *>(stamp.constBits());
            st.w = stamp.width();
            st.h = stamp.height();
            const std::vector<Stamp> stamps{st};
            std::vector<Placed> placed;
            constexpr std::size_t kBlock = std::size_t(1) << 18;
            placed.reserve(std::min(n, kBlock));
            for (std::size_t b = 0; b < n && !cr.isEmpty(); b += kBlock) {
                if (tvn::cancelRequested())
                    break;
                placed.clear();
                for (std::size_t i = b, end = std::min(n, b + kBlock); i < end; ++i)
                    if (origin(i, o))
                        placed.push_back({o.x() + box.left(), o.y() + box.top(), 0});
                blendInTiles(*img, cr, placed, stamps);
            }
        } else {
            for (std::size_t i = 0; i < n; ++i)
                if (origin(i, o))
                    m_p->drawImage(o + box.topLeft(), stamp);
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            if (!origin(i, o))
                continue;
            if (doFill)
                m_p->fillPath(inside.translated(o), fill);
            if (stroke)
                m_p->fillPath(edge.translated(o), gc.color);
        }
    }
    m_p->restore();
}

namespace {

// Draws a line of text from its coverage image, placed as the library's raster backend places
// it: `at` is the line's pen start in the renderer's frame (y down), `base` the painter's own
// transform (a translation).
void placeGlyphImage(QPainter *p, const GlyphImage *g, const QPointF &at, double rotation, const QColor &color,
                     const QTransform &base)
{
    // the library rounds (half to even, as Python rounds) the descent-shifted corner of the image
    // a turn by other than quarter turns samples the image between its pixels
    const bool quarter = std::abs(std::remainder(rotation, 90.0)) < 1e-9;
    const double a = rotation * M_PI / 180.0;
    const double c = quarter ? std::round(std::cos(a)) : std::cos(a),
                 s = quarter ? std::round(std::sin(a)) : std::sin(a);
    const double x = std::nearbyint(at.x() + g->xMin + g->descent * s);
    const double y = std::nearbyint(at.y() + g->descent * c);
    const double h = g->height;
    QImage ink(g->width, g->height, QImage::Format_ARGB32_Premultiplied);
    const QRgb rgb = color.rgb();
    const int alpha = color.alpha();
    for (int row = 0; row < g->height; ++row) {
        auto *line = reinterpret_cast<QRgb *>(ink.scanLine(row));
        const quint8 *cover = g->coverage.data() + std::size_t(row) * std::size_t(g->width);
        for (int col = 0; col < g->width; ++col)
            // the library's coverage scaling of a solid colour
            line[col] = qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), (alpha * (cover[col] + 1)) >> 8));
    }
    // the image's bottom row sits on row y, turned about its bottom-left corner
    const QTransform place(c, -s, s, c, x - h * s, y + 1 - h * c);
    p->save();
    p->setWorldTransform(place * base);
    p->setRenderHint(QPainter::SmoothPixmapTransform, !quarter);
    p->setRenderHint(QPainter::Antialiasing, !quarter);
    p->drawImage(QPointF(0, 0), ink);
    p->restore();
}

// A plain line of text; false when there is no image (the caller draws glyph runs).
bool drawGlyphImage(QPainter *p, const TextRun &r, const QPointF &at, double rotation, const QColor &color,
                    const QTransform &base)
{
    const std::optional<GlyphImage> g = rasterGlyphLine(r.text, r.font, p->device()->logicalDpiY());
    if (g)
        placeGlyphImage(p, &*g, at, rotation, color, base);
    return g.has_value();
}

// A line of maths as the library's raster backend draws it: one image of glyphs at whole pixels,
// hung from the line's pen start like a plain line (so its ink is neither wider nor taller than
// there); false when there is no image.
bool drawMathImage(QPainter *p, const QString &line, const FontProperties &fp, const QPointF &at, double rotation,
                   const QColor &color, const QTransform &base)
{
    const MathLine m = mathtext::layoutMathLine(line, fp, p->device());
    if (m.imagePen.size() != m.runs.size())
        return false;
    std::vector<PlacedGlyph> placed;
    placed.reserve(m.runs.size());
    for (std::size_t i = 0; i < m.runs.size(); ++i) {
        const QList<uint> cp = m.runs[i].text.toUcs4();
        if (cp.size() != 1)
            return false;
        placed.push_back({m.runs[i].font, cp.front(), m.imagePen[i]});
    }
    std::optional<GlyphImage> g = rasterPlacedGlyphs(placed, m.image, p->device()->logicalDpiY());
    if (!g)
        return false;
    g->descent = m.descent;
    placeGlyphImage(p, &*g, at, rotation, color, base);
    return true;
}

}  // namespace

Bbox Renderer::drawText(double x, double y, const QString &text, const FontProperties &fp, const QColor &color,
                        double rotation, const QString &ha, const QString &va, bool draw)
{
    if (text.isEmpty())
        return {x, y, x, y};
    QPaintDevice *dev = m_p && m_p->device() ? m_p->device() : measuringDevice(m_dpi);
    const TextLayout lay = layoutText(text, fp, dev, 1.2, ha);
    double bx, by;
    Bbox box;
    alignBox(lay, rotation, ha, va, bx, by, box, x, y);
    if (!draw || !m_p)
        return box;
    const QTransform base = m_p->transform();
    QTransform textFrame;
    textFrame.translate(x, m_h - y);
    textFrame.rotate(-rotation);
    if (lay.runs.size() > 1 && m_vector) {
        if (SvgMarkerScope *svg = SvgMarkerScope::forPainter(m_p)) {
            // runs of one text (maths, lines) are one element, as the reference writes them
            SvgTextBatch t;
            t.frame = textFrame * base;
            t.color = color;
            for (const TextRun &r : lay.runs)
                t.spans.push_back({r.text, r.font, QPointF(bx + r.x, -(by + r.y))});
            m_p->save();
            setTextClipOnPainter();
            svg->placeText(m_p, std::move(t));
            m_p->restore();
            return box;
        }
    }
    m_p->save();
    setTextClipOnPainter();
    m_p->setRenderHint(QPainter::Antialiasing, true);
    m_p->setRenderHint(QPainter::TextAntialiasing, true);
    m_p->translate(x, m_h - y);
    m_p->rotate(-rotation);
    m_p->setPen(color);
    // Multi-line text is aligned line by line like the box. Raster output draws plain lines and a
    // line of maths as the library's raster backend does (one coverage image per line at whole
    // pixels), and other runs (maths over several lines) glyph by glyph at the pen positions the
    // layout gave them, so the ink ends where the box says; vector output keeps text as text.
    // Text without maths has one run per line, laid out glyph by glyph where the font is known.
    const auto holdsMath = [](const QString &line) {
        const std::vector<Piece> pieces = mathtext::splitMath(line);
        return std::any_of(pieces.begin(), pieces.end(), [](const Piece &p) { return p.math; });
    };
    const QStringList lines = text.split('\n');
    const bool plain = !m_vector && base.type() <= QTransform::TxTranslate &&
                       std::none_of(lay.runs.begin(), lay.runs.end(), [](const TextRun &r) { return r.pen.empty(); }) &&
                       std::none_of(lines.begin(), lines.end(), holdsMath);
    // one line of maths: its pen starts at the box's left on the baseline
    if (!m_vector && lines.size() == 1 && base.type() <= QTransform::TxTranslate && holdsMath(text) &&
        drawMathImage(m_p, text, fp, textFrame.map(QPointF(bx, -(by + lay.descent))), rotation, color, base)) {
        m_p->restore();
        return box;
    }
    for (const TextRun &r : lay.runs) {
        const QPointF origin(bx + r.x, -(by + r.y));
        if (plain && drawGlyphImage(m_p, r, textFrame.map(origin), rotation, color, base))
            continue;
        if (!m_vector && !r.pen.empty()) {
            // heights snapped to the pixel grid as the measure's hinter snaps them
            QFont hinted = r.font;
            hinted.setHintingPreference(QFont::PreferVerticalHinting);
            QRawFont raw = QRawFont::fromFont(hinted);
            raw.setPixelSize(r.font.pointSizeF() * dev->logicalDpiY() / 72.0);
            const QList<quint32> glyphs = raw.glyphIndexesForString(r.text);
            if (raw.isValid() && std::size_t(glyphs.size()) == r.pen.size()) {
                QList<QPointF> at;
                at.reserve(glyphs.size());
                for (const double x : r.pen)
                    at.push_back(QPointF(x, 0));
                QGlyphRun run;
                run.setRawFont(raw);
                run.setGlyphIndexes(glyphs);
                run.setPositions(at);
                m_p->drawGlyphRun(origin, run);
                continue;
            }
        }
        m_p->setFont(r.font);
        m_p->drawText(origin, r.text);
    }
    m_p->restore();
    return box;
}

void Renderer::setTextClipOnPainter()
{
    m_p->setClipping(false);
    if (m_textClip)
        m_p->setClipRect(QRectF(QPointF(m_textClip->xmin(), m_h - m_textClip->ymax()),
                                QPointF(m_textClip->xmax(), m_h - m_textClip->ymin())));
    SvgMarkerScope::noteClipOf(m_p);
}

void Renderer::fillRect(const Bbox &b, const QColor &c)
{
    m_p->save();
    m_p->setClipping(false);
    SvgMarkerScope::noteClipOf(m_p);
    m_p->fillRect(QRectF(QPointF(b.xmin(), m_h - b.ymax()), QPointF(b.xmax(), m_h - b.ymin())), c);
    m_p->restore();
}

namespace {

bool opaque(const QImage &img)
{
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

}  // namespace

void Renderer::drawImage(const Bbox &b, const QImage &img, const GraphicsContext &gc)
{
    if (img.isNull())
        return;
    m_p->save();
    applyClip(gc);
    m_p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_p->setRenderHint(QPainter::Antialiasing, false);
    // PDF output would otherwise embed the image as JPEG and blur every cell edge
    m_p->setRenderHint(QPainter::LosslessImageRendering, true);
    if (m_vector && img.hasAlphaChannel() && opaque(img)) {
        // an opaque image is written without a mask
        m_p->drawImage(QRectF(QPointF(b.xmin(), m_h - b.ymax()), QPointF(b.xmax(), m_h - b.ymin())),
                       img.convertToFormat(QImage::Format_RGB32));
        m_p->restore();
        return;
    }
    m_p->drawImage(QRectF(QPointF(b.xmin(), m_h - b.ymax()), QPointF(b.xmax(), m_h - b.ymin())), img);
    m_p->restore();
}

}  // namespace tvn::plot
