#pragma once
// The one renderer of the engine: draws in display coordinates (pixels, origin bottom left, as
// the object model measures) on any QPaintDevice through QPainter — QImage for PNG/JPEG/TIFF,
// QSvgGenerator, QPdfWriter — so figures also render in worker threads. Text goes through a
// small mathtext layout ($...$ with sub/superscripts, Greek letters and common symbols).
#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "plot/fonts.h"
#include "plot/textbase.h"
#include "plot/transforms.h"

namespace tvn::plot {

// Line properties for one drawing call. Widths and dashes are in points.
struct GraphicsContext {
    QColor color = Qt::black;
    double linewidth = 1.0;
    std::vector<double> dashes;  // on/off lengths in points, empty: solid
    double dashOffset = 0;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    bool antialiased = true;
    std::optional<Bbox> clip;  // display coordinates
    QString hatch;
    double hatchLinewidth = 1.0;  // points
};

struct TextLayout {
    std::vector<TextRun> runs;
    double width = 0, height = 0, descent = 0;  // pixels
    // The depth "center_baseline" centres on, as the library counts it: the last line's ascent
    // below the bottom of the line above it (for one line, the distance from the top to the
    // baseline).
    double baselineDepth = 0;
};

// Splits math ($...$) from plain text and lays out lines; `device` gives the dpi.
// Lines of multi-line text are aligned within the box by `multialign` (left, center, right).
TextLayout layoutText(const QString &s, const FontProperties &fp, QPaintDevice *device, double linespacing = 1.2,
                      const QString &multialign = QStringLiteral("left"));

class Renderer {
public:
    // height: device height in pixels (to flip y); dpi: figure dpi (points -> pixels).
    Renderer(QPainter *painter, double width, double height, double dpi, bool vector = false);
    QPainter *painter() const { return m_p; }
    double dpi() const { return m_dpi; }
    double width() const { return m_w; }
    double height() const { return m_h; }
    bool isVector() const { return m_vector; }
    double pointsToPixels(double pt) const { return pt * m_dpi / 72.0; }
    QPointF toDevice(double x, double y) const { return {x, m_h - y}; }

    // A polyline through display points; NaN points break it. Long lines are simplified: vertices
    // within a ninth of a device pixel of the line through their neighbours are merged.
    void drawPolyline(const double *x, const double *y, std::size_t n, const GraphicsContext &gc);
    // The same through an affine map applied on the fly; returns the display box of the points.
    Bbox drawPolyline(const double *x, const double *y, std::size_t n, const QTransform &m, const GraphicsContext &gc);
    // Lines of one look drawn one after another (a collection's segments): the painter is set up
    // once between the two calls, each line is still stroked on its own. Only drawPolyline with
    // this look may come between them.
    void beginLines(const GraphicsContext &gc);
    void endLines();
    // Many short lines of one opaque, solid look on raster output: appendLine adds a line's
    // device points (snapped as drawPolyline snaps them) to `runs`, NaN-separated, or returns
    // false when drawPolyline must draw it; strokeLines strokes them all, each line on its own and
    // in order, in bands on the executor.
    bool linesBatchable(const GraphicsContext &gc) const;
    bool appendLine(const double *x, const double *y, std::size_t n, const GraphicsContext &gc,
                    std::vector<QPointF> &runs) const;
    // Lines i < `lines` of points [starts[i], starts[i + 1]) appended to an empty `runs` as
    // appendLine appends them one by one, in pieces on the executor; false (runs left empty) when
    // one of them must go through appendLine or drawPolyline (a non-finite point, a long line).
    bool appendLines(const double *x, const double *y, const std::size_t *starts, std::size_t lines,
                     const GraphicsContext &gc, std::vector<QPointF> &runs) const;
    void strokeLines(const std::vector<QPointF> &runs, const GraphicsContext &gc);
    // A closed or open path in display coordinates (y up), filled when fill is valid.
    void drawPath(const QPainterPath &path, const GraphicsContext &gc, const QColor &fill = QColor());
    // Large polygons filled on raster output without a path: fillsPolygon says whether
    // fillPolygon draws a closed polygon of n display points (y up; non-finite points are
    // skipped) with this look and fill, straight into the image by our own scanline fill, clipped
    // by gc.clip; where it does not, draw a path.
    bool fillsPolygon(std::size_t n, const GraphicsContext &gc, const QColor &fill) const;
    void fillPolygon(const double *x, const double *y, std::size_t n, const GraphicsContext &gc, const QColor &fill,
                     Qt::FillRule rule = Qt::OddEvenFill);
    // A short straight mark from (x + dx0, y + dy0) to (x + dx1, y + dy1), display units (a tick
    // mark at (x, y)). Raster output places it as the reference places a marker: (x, y) rounded to
    // a whole pixel, the offsets snapped to the pixel grid on their own, so that every mark of a
    // length has the same pixels.
    void drawMark(double x, double y, double dx0, double dy0, double dx1, double dy1, const GraphicsContext &gc);
    // How a marker's outline meets the pixel grid on raster output: Auto snaps an outline of only
    // horizontal and vertical straight lines, On any outline, Off none.
    enum class MarkerSnap { Auto, On, Off };
    // The same marker (a path in points around (0,0), y up) at every display point. Raster output
    // places it as the reference's rasteriser places markers: the outline is laid out once around
    // a pixel corner, its vertices snapped to the grid or else shifted to that pixel's centre, and
    // moved by whole pixels to the pixel corner nearest each point, so all have the same pixels.
    void drawMarkers(const QPainterPath &marker, const double *x, const double *y, std::size_t n,
                     const GraphicsContext &gc, const QColor &fill, const QPainterPath &fillPart = {},
                     MarkerSnap snap = MarkerSnap::Auto);
    // The display box that drawText clips to until unset (a text clipped to its axes); texts
    // otherwise draw unclipped.
    void setTextClip(std::optional<Bbox> displayBox) { m_textClip = displayBox; }
    // Draws text anchored at display (x, y); returns its display box.
    Bbox drawText(double x, double y, const QString &text, const FontProperties &fp, const QColor &color,
                  double rotation, const QString &ha, const QString &va, bool draw = true);
    void fillRect(const Bbox &b, const QColor &c);
    // An image stretched over the display box (its first row at the top), without smoothing,
    // clipped by gc.clip.
    void drawImage(const Bbox &b, const QImage &img, const GraphicsContext &gc);
    // A clip outline (display coordinates, y up) over every drawing until it is unset, on top of
    // each call's own clip box: a polar axes keeps what it draws to its wedge. Drawing under it
    // goes through the painter (no own raster fills or line bands).
    void setClipPath(std::optional<QPainterPath> displayPath);
    std::optional<QPainterPath> clipPath() const { return m_clipDisplay; }
    bool hasClipPath() const { return m_clipDevice.has_value(); }
    // Clips the painter to a device rectangle within the clip outline, for drawing that sets the
    // painter up itself.
    void clipPainterTo(const QRectF &deviceRect);

private:
    // Fills a large path straight into an image device with our own rasteriser; false when the
    // painter must fill it.
    bool fillOnImage(const QPainterPath &path, const GraphicsContext &gc, const QColor &fill) const;
    // The image our own fill draws n vertices into, and the pixels it may touch; null when the
    // painter must fill them.
    QImage *ownFillTarget(std::size_t n, const GraphicsContext &gc, const QColor &fill, QRect &clip) const;
    // The image whose pixels may be written directly under this look's clip (`clip`: the pixels
    // the painter's clip would leave), or null.
    QImage *imageTarget(const GraphicsContext &gc, QRect &clip) const;
    QPen makePen(const GraphicsContext &gc) const;
    // oneLine: the runs are one line's (its overlaps are painted once), not separate lines.
    void strokePieces(const std::vector<QPointF> &v, const GraphicsContext &gc, bool oneLine);
    void applyClip(const GraphicsContext &gc);
    // The painter clipped to the text clip box, or not clipped.
    void setTextClipOnPainter();
    QPainter *m_p;
    double m_w, m_h, m_dpi;
    bool m_vector;
    bool m_snapping = false;
    bool m_lines = false;  // between beginLines and endLines
    std::optional<Bbox> m_textClip;
    std::optional<QPainterPath> m_clipDisplay, m_clipDevice;
};

// The display box of text anchored at (x, y), measured for a device of the given dpi.
Bbox textExtent(double x, double y, const QString &text, const FontProperties &fp, double dpi, double rotation,
                const QString &ha, const QString &va);

}  // namespace tvn::plot
