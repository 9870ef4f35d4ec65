#include "plot/hatch.h"

#include <cmath>
#include <vector>

#include "plot/svgmarkers.h"

namespace tvn::plot {

namespace {

int countOf(const QString &h, std::initializer_list<char> cs)
{
    int n = 0;
    for (char c : cs)
        n += int(h.count(QLatin1Char(c)));
    return n;
}

// numpy.linspace(a, b, n, endpoint)
std::vector<double> linspace(double a, double b, int n, bool endpoint = true)
{
    std::vector<double> v;
    if (n <= 0)
        return v;
    const double div = endpoint ? std::max(1, n - 1) : n;
    for (int i = 0; i < n; ++i)
        v.push_back(a + (b - a) * i / div);
    if (endpoint && n > 1)
        v.back() = b;
    return v;
}

// Rows of shapes: even rows hold num_rows + 1 shapes from edge to edge, odd rows num_rows
// between them, so neighbouring squares continue the pattern.
void addShapes(QPainterPath &out, const QPainterPath &shape, double rows)
{
    if (rows <= 0)
        return;
    const int n = int(rows);
    const double offset = 1.0 / rows;
    for (int row = 0; row <= n; ++row) {
        const std::vector<double> cols = row % 2 == 0 ? linspace(0, 1, n + 1) : linspace(offset / 2, 1 - offset / 2, n);
        for (double c : cols)
            out.addPath(shape.translated(c, row * offset));
    }
}

}  // namespace

QPainterPath hatchPattern(const QString &h, double density)
{
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    // horizontal and vertical lines, centred in their stripes
    const int nh = int(countOf(h, {'-', '+'}) * density);
    for (int i = 0; i < nh; ++i) {
        const double y = (i + 0.5) / nh;
        out.moveTo(0, y);
        out.lineTo(1, y);
    }
    const int nv = int(countOf(h, {'|', '+'}) * density);
    for (int i = 0; i < nv; ++i) {
        const double x = (i + 0.5) / nv;
        out.moveTo(x, 0);
        out.lineTo(x, 1);
    }
    // diagonals, running over the square's corners so that squares join
    const int ne = int(countOf(h, {'/', 'x', 'X'}) * density);
    if (ne > 0)
        for (double s : linspace(-0.5, 0.5, ne + 1)) {
            out.moveTo(0 + s, 0 - s);
            out.lineTo(1 + s, 1 - s);
        }
    const int se = int(countOf(h, {'\\', 'x', 'X'}) * density);
    if (se > 0)
        for (double s : linspace(-0.5, 0.5, se + 1)) {
            out.moveTo(0 + s, 1 + s);
            out.lineTo(1 + s, 0 + s);
        }
    // rings (small and large circles), dots and stars
    auto ring = [](double r) {
        QPainterPath p;
        p.addEllipse(QPointF(0, 0), r, r);
        QPainterPath inner;
        inner.addEllipse(QPointF(0, 0), 0.9 * r, 0.9 * r);
        p.addPath(inner.toReversed());
        return p;
    };
    const double so = countOf(h, {'o'}) * density;
    if (so > 0)
        addShapes(out, ring(0.2 / so), so);
    const double lo = countOf(h, {'O'}) * density;
    if (lo > 0)
        addShapes(out, ring(0.35 / lo), lo);
    const double dots = countOf(h, {'.'}) * density;
    if (dots > 0) {
        QPainterPath dot;
        dot.addEllipse(QPointF(0, 0), 0.1 / dots, 0.1 / dots);
        addShapes(out, dot, dots);
    }
    const double stars = countOf(h, {'*'}) * density;
    if (stars > 0) {
        QPainterPath star;
        const double r = (1.0 / 3.0) / stars;
        for (int k = 0; k <= 10; ++k) {
            const double t = 2 * M_PI / 10 * k + M_PI / 2, rr = k % 2 ? 0.5 * r : r;
            k == 0 ? star.moveTo(rr * std::cos(t), rr * std::sin(t)) : star.lineTo(rr * std::cos(t), rr * std::sin(t));
        }
        star.closeSubpath();
        addShapes(out, star, stars);
    }
    return out;
}

void drawHatch(QPainter &p, const QPainterPath &shape, const QString &hatch, const QColor &color, double dpi,
               double linewidthPx)
{
    const QPainterPath unit = hatchPattern(hatch);
    if (unit.isEmpty() || shape.isEmpty() || color.alpha() == 0)
        return;
    const int size = std::max(1, int(dpi));  // one square per inch, in whole pixels
    // the square in pixels, y down
    const QPainterPath tile = QTransform(size, 0, 0, -size, 0, size).map(unit);
    // closed subpaths (shapes) are filled, and everything is stroked
    QPainterPath filled;
    filled.setFillRule(Qt::WindingFill);
    for (const QPolygonF &poly : tile.toSubpathPolygons())
        if (poly.size() > 2 && poly.isClosed())
            filled.addPolygon(poly);
    // The outline is filled rather than stroked: Qt strokes pens of a pixel or less with a
    // thin-line rasteriser that puts diagonal lines half a pixel off their place.
    QPainterPathStroker stroker;
    stroker.setWidth(linewidthPx);
    stroker.setCapStyle(Qt::SquareCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    QPainterPath marks = stroker.createStroke(tile);
    marks.setFillRule(Qt::WindingFill);
    const QRectF box = shape.boundingRect();
    const int i0 = int(std::floor(box.left() / size)), i1 = int(std::floor(box.right() / size));
    const int j0 = int(std::floor(box.top() / size)), j1 = int(std::floor(box.bottom() / size));
    p.save();
    p.setClipPath(shape, Qt::IntersectClip);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            p.save();
            // each square clipped to itself, as a repeated tile would be
            p.setClipRect(QRect(i * size, j * size, size, size), Qt::IntersectClip);
            SvgMarkerScope::noteClipOf(&p);
            p.translate(i * size, j * size);
            if (!filled.isEmpty())
                p.fillPath(filled, color);  // apart: the two outlines' windings may cancel
            p.fillPath(marks, color);
            p.restore();
        }
    p.restore();
    // what follows (the patch's edge) is drawn under the patch's own clip again
    SvgMarkerScope::noteClipOf(&p);
}

}  // namespace tvn::plot
