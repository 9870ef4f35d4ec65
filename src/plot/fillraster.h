#pragma once
// Antialiased filling of large polygons straight into an image. QPainter's fill slows down badly
// with the number of edges crossing a scan line, and a band under a noisy trace of 10^6 samples
// has thousands per pixel column; this fill costs one cell update per edge and row it crosses.
// Coverage is the exact area of each pixel cell inside the outline (linear, no gamma), as the
// painter's own antialiasing gives it, so the pixels match the painter's within rounding.
#include <cstddef>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QTransform>

namespace tvn::plot {

enum class FillRule { NonZero, EvenOdd };

// Many straight axis-aligned segments of one opaque colour stroked `width` pixels wide with flat
// caps (a stem or event raster of 10^7 lines): each is the rectangle along it, blended over
// `target` (Format_ARGB32_Premultiplied) within `clip` as if stroked one after the other. With one
// opaque colour the order does not change the pixels, so each pixel keeps the product of what the
// segments leave uncovered (a sum of logarithms, run down the columns or along the rows), which
// costs the segments' width in pixels each and not their area. `v` holds the runs in device
// pixels, y down, NaN-separated; false, drawing nothing, when a run is not one axis-aligned
// segment.
bool fillAxisSegments(QImage &target, const QRect &clip, const QPointF *v, std::size_t n, double width, QRgb color);

class PolygonFill {
public:
    // Only what falls inside `clip` (device pixels, y down) is kept and later filled.
    explicit PolygonFill(const QRect &clip);

    // Outlines in device pixels, y down. Each one closes itself: close() (or the next moveTo)
    // joins its last vertex to its first. Non-finite vertices are skipped.
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void close();

    // One whole closed outline through points mapped by `toDevice` (to device pixels, y down),
    // turned into edges in chunks on the executor.
    void addPolygon(const double *x, const double *y, std::size_t n, const QTransform &toDevice);

    // The outline of polylines stroked `width` pixels wide with round joins, for a fill under the
    // non-zero rule: every segment's rectangle, a disc at every joint and the caps at the ends of
    // each run (`v` in device pixels, y down; a NaN point ends a run), all wound the same way, so
    // that their union is covered. Made in chunks of vertices on the executor.
    void addRoundStroke(const QPointF *v, std::size_t n, double width, Qt::PenCapStyle cap);

    std::size_t edgeCount() const { return m_edges.size(); }

    // Blends the premultiplied `color` over `target` (Format_ARGB32_Premultiplied) by coverage,
    // in bands of rows on the executor. The clip must lie within the target.
    void fill(QImage &target, QRgb color, FillRule rule);

private:
    struct Edge {
        float x0, y0, x1, y1;  // relative to the clip's top-left corner, in drawing order
    };
    void addEdge(double x0, double y0, double x1, double y1, std::vector<Edge> &out) const;
    void keep(double x0, double y0, double x1, double y1, std::vector<Edge> &out) const;

    QRect m_clip;
    double m_w, m_h;
    std::vector<Edge> m_edges;
    bool m_open = false;
    double m_startX = 0, m_startY = 0, m_lastX = 0, m_lastY = 0;
};

}  // namespace tvn::plot
