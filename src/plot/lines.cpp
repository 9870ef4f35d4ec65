/*
 * Stores a line's data and style, draws its path and markers, and answers hit tests on what was
 * drawn. The setters check a value where needed, store it and mark the artist stale. draw takes
 * the path either straight from the data or from steppedPath, then gets the marker shape from
 * markerPath and the part to fill from markerFillPart. Marker shapes are built around the origin
 * in points with y pointing up, along with hints for joining, filling and snapping. draw also
 * leaves display coordinates in m_dispX and m_dispY, which contains reads, so picking reflects the
 * last drawing.
 */
#include "plot/lines.h"

#include <cmath>

#include "base/errors.h"
#include "plot/axes.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

// Joins the points in order and closes the outline, so the last corner gets a proper line join
// like the others. No points give an empty path.
QPainterPath polygonPath(const std::vector<QPointF> &pts)
{
    QPainterPath p;
    if (pts.empty())
        return p;
    p.moveTo(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i)
        p.lineTo(pts[i]);
    p.closeSubpath();
    return p;
}

// The first corner is at the top and the others follow counter-clockwise. rotDeg turns the shape:
// with 8 corners and 22.5 degrees the first is at 112.5 and the last at 67.5 degrees, which gives
// a flat top edge.
QPainterPath regularPolygon(int n, double r, double rotDeg = 0)
{
    std::vector<QPointF> pts;
    for (int i = 0; i < n; ++i) {
        const double a = (90.0 + rotDeg) * M_PI / 180.0 + 2 * M_PI * i / n;
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return polygonPath(pts);
}

// Ten points, 36 degrees apart, alternate between the tips at r and the notches at r * inner.
// inner is a ratio, not a length.
QPainterPath star(double r, double inner)
{
    std::vector<QPointF> pts;
    for (int i = 0; i < 10; ++i) {
        const double a = M_PI / 2 + M_PI * i / 5;
        const double rr = i % 2 ? r * inner : r;
        pts.push_back({rr * std::cos(a), rr * std::sin(a)});
    }
    return polygonPath(pts);
}

// A circle of eight cubic arcs, the reference's own: raster output flattens its outline, so
// the arcs it starts from decide the pixels.
QPainterPath eightArcCircle(double r)
{
    // m45 is the control point distance split into its x and y parts at the diagonal points, where
    // the tangent runs at 45 degrees.
    const double magic = 0.2652031, half = std::sqrt(0.5), m45 = half * magic;
    const double v[25][2] = {
        {0, -1}, {magic, -1},  {half - m45, -half - m45},  {half, -half},  {half + m45, -half + m45},  {1, -magic},
        {1, 0},  {1, magic},   {half + m45, half - m45},   {half, half},   {half - m45, half + m45},   {magic, 1},
        {0, 1},  {-magic, 1},  {-half + m45, half + m45},  {-half, half},  {-half - m45, half - m45},  {-1, magic},
        {-1, 0}, {-1, -magic}, {-half - m45, -half + m45}, {-half, -half}, {-half + m45, -half - m45}, {-magic, -1},
        {0, -1}};
    QPainterPath p;
    p.moveTo(r * v[0][0], r * v[0][1]);
    // The table has the start point and then three points for each of the eight arcs: two controls
    // and an end. i therefore takes 1, 4, ... 22, and the last arc ends at index 24, back at the
    // start.
    for (int i = 1; i < 25; i += 3)
        p.cubicTo(r * v[i][0], r * v[i][1], r * v[i + 1][0], r * v[i + 1][1], r * v[i + 2][0], r * v[i + 2][1]);
    p.closeSubpath();
    return p;
}

// The filled plus of the "P" marker ("X" is the same turned by 45 degrees), arms a third as wide.
QPainterPath thickPlus(double h)
{
    // a is half the width of an arm: h = 3 gives arms 2 wide in a shape 6 across. The "X" marker
    // doesn't come through here; markerPath has an outline of its own for it.
    const double a = h / 3;
    return polygonPath(
        {{-a, h}, {a, h}, {a, a}, {h, a}, {h, -a}, {a, -a}, {a, -h}, {-a, -h}, {-a, -a}, {-h, -a}, {-h, a}, {-a, a}});
}

// Each pair becomes an open subpath of its own, so nothing joins one stroke to the next. Markers
// made of these set filled to false.
QPainterPath segments(std::initializer_list<std::pair<QPointF, QPointF>> segs)
{
    QPainterPath p;
    for (const auto &[a, b] : segs) {
        p.moveTo(a);
        p.lineTo(b);
    }
    return p;
}

QPainterPath transformed(const QPainterPath &p, double rotDeg, double sx = 1, double sy = 1)
{
    // QTransform applies the last call first, so the shape is scaled along its own axes and then
    // turned. With y up a positive angle turns counter-clockwise: a tip at (0, h) turned by 90
    // degrees lands at (-h, 0).
    QTransform t;
    t.rotate(rotDeg);
    t.scale(sx, sy);
    return t.map(p);
}

// The one-character markers that isValidMarker accepts. Each needs its case in markerPath, which
// throws for characters it doesn't know; a new marker has to be added in both places.
const QStringList &stringMarkers()
{
    static const QStringList m = {".", ",", "o", "v", "^", "<", ">", "1", "2", "3", "4", "8", "s",
                                  "p", "*", "h", "H", "+", "x", "D", "d", "|", "_", "P", "X"};
    return m;
}

}  // namespace

// Lists the fixed choices: the characters, the integers 0 to 11 and "None". Text markers between
// dollar signs are valid too but can't be listed.
QVariantList markerCodes()
{
    QVariantList l;
    for (const QString &s : stringMarkers())
        l << s;
    for (int i = 0; i <= 11; ++i)
        l << i;
    l << QStringLiteral("None");
    return l;
}

// Treats an invalid or null value and four spellings as no marker. Numbers don't count as such: 0
// is a tick to the left, so a test for a zero value would be wrong here.
bool isNoMarker(const QVariant &m)
{
    if (!m.isValid() || m.isNull())
        return true;
    if (m.typeId() != QMetaType::QString)
        return false;
    const QString s = m.toString();
    return s == "None" || s == "none" || s == " " || s.isEmpty();
}

bool isValidMarker(const QVariant &m)
{
    if (isNoMarker(m))
        return true;
    // The integer codes must really be integers; a double or a numeric string such as "3" takes
    // another path. The string "3" is a marker of its own, different from the number 3.
    if (m.typeId() == QMetaType::Int || m.typeId() == QMetaType::LongLong)
        return m.toInt() >= 0 && m.toInt() <= 11;
    if (m.typeId() != QMetaType::QString)
        return false;
    const QString s = m.toString();
    if (stringMarkers().contains(s))
        return true;
    return s.size() >= 2 && s.startsWith('$') && s.endsWith('$');
}

// Builds the shape for a marker of the given size, centred on the data point unless the marker is
// meant to start from it. Shapes that don't set a hint keep the default from MarkerPath. No marker
// gives an untouched MarkerPath.
MarkerPath markerPath(const QVariant &marker, double size)
{
    MarkerPath mp;
    if (isNoMarker(marker))
        return mp;
    const double h = 0.5 * size;  // half size: most unit shapes span [-1, 1] * h
    QPainterPath p;
    if (marker.typeId() == QMetaType::Int || marker.typeId() == QMetaType::LongLong) {
        const int code = marker.toInt();
        if (code <= 3) {  // tick left/right/up/down: a line from the point
            // The ticks have the full size as their length, not half of it, because they extend to
            // one side of the point.
            const QPointF ends[4] = {{-size, 0}, {size, 0}, {0, size}, {0, -size}};
            p = segments({{QPointF(0, 0), ends[code]}});
            mp.filled = false;
            mp.snapThreshold = 1;
        } else {
            // carets: a triangle with its tip (4-7) or its base (8-11) on the point
            const bool base = code >= 8;
            mp.snapThreshold = 3;
            const double rot[4] = {90, -90, 0, 180};
            QPainterPath tri = polygonPath({{0, 0.75}, {-0.75, -0.75}, {0.75, -0.75}});
            tri = transformed(tri, rot[(code - 4) % 4]);
            QTransform t;
            t.scale(h, h);
            p = t.map(tri);
            if (base) {
                const double d = 0.75 * h;
                const QPointF shift[4] = {{d, 0}, {-d, 0}, {0, -d}, {0, d}};
                p.translate(shift[(code - 4) % 4]);
            }
        }
        mp.path = p;
        return mp;
    }
    const QString s = marker.toString();
    // Text markers are outlined at a large font size and then scaled, so the font size here
    // doesn't affect the marker's final size.
    if (s.startsWith('$')) {
        QPainterPath t;
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(100);
        t.addText(0, 0, f, mathToPlain(s));
        const QRectF b = t.boundingRect();
        // The longer side of the outline becomes size and the proportions stay. An outline of 60
        // by 80 with size 8 has the factor 0.1 and ends up 6 by 8.
        const double sc = size / std::max(b.width(), b.height());
        QTransform tr;
        // The translation is applied first, which moves the outline's centre to the origin, and
        // the scaling follows. The minus sign turns the text upright, since Qt lays out text with
        // y pointing down while markers have y up.
        tr.scale(sc, -sc);
        tr.translate(-b.center().x(), -b.center().y());
        mp.path = tr.map(t);
        mp.join = Qt::RoundJoin;
        return mp;
    }
    // Strings of more than one character become a null character here, match no case and end in
    // the error below.
    const QChar c = s.size() == 1 ? s[0] : QChar();
    switch (c.unicode()) {
    case '.':
        // Half the radius of the "o" marker: with size 6 the dot is 3 across and the circle 6.
        p.addEllipse(QPointF(0, 0), h * 0.5, h * 0.5);
        // Infinity does two jobs in draw: it marks the shape as a circle, which raster output
        // replaces with eightArcCircle, and no size can reach it, so the marker isn't snapped. A
        // shape that isn't a circle must not use it.
        mp.snapThreshold = std::numeric_limits<double>::infinity();
        break;
    case ',':
        p.addRect(-0.5, -0.5, 1, 1);
        // This flag makes draw swap the square for one of a single device pixel in raster output.
        // Vector output keeps the one point square built here, whatever the marker size.
        mp.pixel = true;
        break;
    case 'o':
        p.addEllipse(QPointF(0, 0), h, h);
        mp.snapThreshold = std::numeric_limits<double>::infinity();
        break;
    case 'v':
    case '^':
    case '<':
    case '>': {
        // The base triangle points up and is turned from there: 90 degrees point it left, -90
        // right and 180 down.
        const double rot = c == '^' ? 0 : c == 'v' ? 180 : c == '<' ? 90 : -90;
        p = transformed(polygonPath({{0, h}, {-h, -h}, {h, -h}}), rot);
        mp.snapThreshold = 5;
        break;
    }
    case '1':
    case '2':
    case '3':
    case '4': {
        // The base shape has one arm straight up and two shorter ones slanting down. "2" is that
        // shape, "1" is upside down, and "3" and "4" point the long arm left and right.
        const double rot = c == '1' ? 180 : c == '2' ? 0 : c == '3' ? 90 : -90;
        p = transformed(segments({{QPointF(0, 0), QPointF(0, h)},
                                  {QPointF(0, 0), QPointF(-h * 0.8, -h * 0.5)},
                                  {QPointF(0, 0), QPointF(h * 0.8, -h * 0.5)}}),
                        rot);
        mp.filled = false;
        mp.snapThreshold = 5;
        mp.join = Qt::RoundJoin;
        break;
    }
    case '8':
        p = regularPolygon(8, h, 22.5);
        mp.snapThreshold = 5;
        break;
    case 's':
        p.addRect(-h, -h, 2 * h, 2 * h);
        p = polygonPath({{-h, -h}, {h, -h}, {h, h}, {-h, h}});
        mp.snapThreshold = 2;
        break;
    case 'p':
        p = regularPolygon(5, h);
        mp.snapThreshold = 5;
        break;
    case '*':
        p = star(h, 0.381966);
        mp.snapThreshold = 5;
        mp.join = Qt::BevelJoin;
        break;
    case 'h':
        p = regularPolygon(6, h);
        break;
    case 'H':
        p = regularPolygon(6, h, 30);
        break;
    case '+':
        p = segments({{QPointF(-h, 0), QPointF(h, 0)}, {QPointF(0, -h), QPointF(0, h)}});
        mp.filled = false;
        mp.snapThreshold = 1;
        mp.join = Qt::RoundJoin;
        break;
    case 'x':
        p = segments({{QPointF(-h, -h), QPointF(h, h)}, {QPointF(-h, h), QPointF(h, -h)}});
        mp.filled = false;
        mp.snapThreshold = 3;
        mp.join = Qt::RoundJoin;
        break;
    case 'D':
    case 'd': {
        // a square of side `size` turned by 45 degrees; the thin one is narrowed to 0.6
        const double d = h * std::sqrt(2.0), w = c == 'd' ? 0.6 * d : d;
        p = polygonPath({{0, d}, {-w, 0}, {0, -d}, {w, 0}});
        mp.snapThreshold = 5;
        break;
    }
    case '|':
        p = segments({{QPointF(0, -h), QPointF(0, h)}});
        mp.filled = false;
        mp.snapThreshold = 1;
        break;
    case '_':
        p = segments({{QPointF(-h, 0), QPointF(h, 0)}});
        mp.filled = false;
        mp.snapThreshold = 1;
        break;
    case 'P':
        p = thickPlus(h);
        mp.snapThreshold = 5;
        break;
    case 'X': {
        // a cross on the diagonals whose arm ends are cut square to the marker box
        const double a = h / 2;
        p = polygonPath(
            {{-a, -h}, {0, -a}, {a, -h}, {h, -a}, {a, 0}, {h, a}, {a, h}, {0, a}, {-a, h}, {-h, a}, {-a, 0}, {-h, -a}});
        mp.snapThreshold = 5;
        break;
    }
    default:
        throw ValueError(QStringLiteral("Unrecognized marker style '%1'").arg(s));
    }
    mp.path = p;
    return mp;
}

// Cuts out the part of the marker that takes the fill colour; the outline is drawn from the whole
// shape by draw. "none" gives an empty path.
QPainterPath markerFillPart(const QPainterPath &marker, const QString &fs)
{
    if (fs == "full" || fs.isEmpty())
        return marker;
    if (fs == "none")
        return {};
    // The box is grown by 1 on each side, so the cutting rectangle touches the shape only along
    // the middle line. A marker from -3 to 3 gets a box from -4 to 4, and "left" keeps x from -4
    // to 0.
    const QRectF b = marker.boundingRect().adjusted(-1, -1, 1, 1);
    QRectF half = b;
    if (fs == "left")
        half.setRight(0);
    else if (fs == "right")
        half.setLeft(0);
    else if (fs == "bottom")
        half.setBottom(0);  // y up: "bottom" keeps y <= 0 (QRectF top < bottom in its own terms)
    else if (fs == "top")
        half.setTop(0);
    QPainterPath r;
    r.addRect(half.normalized());
    // QRectF calls the smaller y its top, while markers have y pointing up. The lower half
    // therefore runs from b.top() to 0 and the upper half from 0 to b.bottom().
    if (fs == "bottom") {
        r = QPainterPath();
        r.addRect(QRectF(QPointF(b.left(), b.top()), QPointF(b.right(), 0)).normalized());
    } else if (fs == "top") {
        r = QPainterPath();
        r.addRect(QRectF(QPointF(b.left(), 0), QPointF(b.right(), b.bottom())).normalized());
    }
    return marker.intersected(r);
}

// The style comes from the rc settings at the moment of construction, so later rc changes leave
// existing lines alone. The marker colours may be "auto", which is resolved when they are read.
Line2D::Line2D(SharedValues x, SharedValues y)
    : m_x(std::move(x)), m_y(std::move(y)), m_linewidth(rc().number("lines.linewidth")),
      m_linestyle(shortLineStyle(rc().text("lines.linestyle"))), m_color(rc().value("lines.color")),
      m_marker(rc().value("lines.marker")), m_markersize(rc().number("lines.markersize")),
      m_mew(rc().number("lines.markeredgewidth")), m_mec(rc().value("lines.markeredgecolor")),
      m_mfc(rc().value("lines.markerfacecolor")), m_fillstyle(rc().text("markers.fillstyle"))
{
    m_zorder = 2;
}

// The two arrays may differ in length. Drawing, steppedPath and xydata use the shorter length, so
// 5 x values with 3 y values make 3 points.
void Line2D::setData(SharedValues x, SharedValues y)
{
    m_x = std::move(x);
    m_y = std::move(y);
    markStale();
}

std::vector<std::pair<double, double>> Line2D::xydata() const
{
    std::vector<std::pair<double, double>> out;
    const std::size_t n = std::min(m_x.size(), m_y.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({m_x[i], m_y[i]});
    return out;
}

void Line2D::setLinestyle(const QString &ls)
{
    // Stored in the short form, as in the constructor, so that draw and contains can compare
    // against "None" alone.
    m_linestyle = shortLineStyle(ls);
    markStale();
}

// "steps" is accepted and stored as given, so reading the property returns what was set;
// steppedPath treats it as "steps-pre".
void Line2D::setDrawstyle(const QString &ds)
{
    static const QStringList ok = {"default", "steps", "steps-pre", "steps-mid", "steps-post"};
    if (!ok.contains(ds))
        throw ValueError(QStringLiteral("'%1' is not a valid value for drawstyle; supported values are 'default', "
                                        "'steps-mid', 'steps-pre', 'steps-post', 'steps'")
                             .arg(ds));
    m_drawstyle = ds;
    markStale();
}

void Line2D::setColor(const QVariant &c)
{
    toRgba(c);  // validates
    // Stored after the check, so a rejected colour leaves the old one in place.
    m_color = c;
    markStale();
}

void Line2D::setMarker(const QVariant &m)
{
    if (!isValidMarker(m))
        throw ValueError(QStringLiteral("Unrecognized marker style %1").arg(m.toString()));
    // All spellings of no marker are stored as "None", so readers of marker() see one form. Valid
    // markers keep their type, which matters because the number 1 and the string "1" are different
    // shapes.
    m_marker = isNoMarker(m) ? QVariant(QStringLiteral("None")) : m;
    markStale();
}

// Resolves "auto" at the time of reading, so the edge follows later calls of setColor. Callers get
// the colour in use rather than the stored word.
QVariant Line2D::markeredgecolor() const
{
    if (m_mec.typeId() == QMetaType::QString && m_mec.toString() == "auto")
        return m_color;
    return m_mec;
}

QVariant Line2D::markerfacecolor() const
{
    // The fill style comes before the stored colour, which is kept and shows again once the style
    // changes back.
    if (m_fillstyle == "none")
        return QStringLiteral("none");
    if (m_mfc.typeId() == QMetaType::QString && m_mfc.toString() == "auto")
        return m_color;
    return m_mfc;
}

void Line2D::setMarkeredgecolor(const QVariant &c)
{
    // "auto" is not a colour and would not pass as one, so it skips the check; markeredgecolor
    // resolves it later.
    if (!(c.typeId() == QMetaType::QString && c.toString() == "auto"))
        toRgba(c);
    m_mec = c.isNull() ? QVariant(QStringLiteral("auto")) : c;
    markStale();
}

void Line2D::setMarkerfacecolor(const QVariant &c)
{
    if (!(c.typeId() == QMetaType::QString && c.toString() == "auto"))
        toRgba(c);
    m_mfc = c.isNull() ? QVariant(QStringLiteral("auto")) : c;
    markStale();
}

void Line2D::setFillstyle(const QString &fs)
{
    // The names match the cases in markerFillPart, so a new style has to be added in both places.
    static const QStringList ok = {"full", "left", "right", "bottom", "top", "none"};
    if (!ok.contains(fs))
        throw ValueError(QStringLiteral("'%1' is not a valid value for fillstyle; supported values are 'full', "
                                        "'left', 'right', 'bottom', 'top', 'none'")
                             .arg(fs));
    m_fillstyle = fs;
    markStale();
}

// Writes the points to draw into x and y in data coordinates, replacing what they held. The
// corners of a step style are made here, before any transform, so they follow the data axes. The
// legend's search for a free place uses the same points.
void Line2D::steppedPath(std::vector<double> &x, std::vector<double> &y) const
{
    const std::size_t n = std::min(m_x.size(), m_y.size());
    // Fewer than two points have no step between them, and the midpoint style below needs at least
    // one point to start from.
    if (m_drawstyle == "default" || n < 2) {
        x.assign(m_x.begin(), m_x.begin() + n);
        y.assign(m_y.begin(), m_y.begin() + n);
        return;
    }
    x.clear();
    y.clear();
    // The midpoint style makes exactly 2n points and the other two 2n - 1, so this avoids growing
    // the vectors.
    x.reserve(2 * n);
    y.reserve(2 * n);
    const QString ds = m_drawstyle == "steps" ? QStringLiteral("steps-pre") : m_drawstyle;
    // The jump comes at the start of each interval. (0, 0) and (2, 4) become (0, 0), (0, 4), (2,
    // 4).
    if (ds == "steps-pre") {
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) {
                x.push_back(m_x[i - 1]);
                y.push_back(m_y[i]);
            }
            x.push_back(m_x[i]);
            y.push_back(m_y[i]);
        }
    } else if (ds == "steps-post") {
        // The jump comes at the end of each interval. (0, 0) and (2, 4) become (0, 0), (2, 0), (2,
        // 4).
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) {
                x.push_back(m_x[i]);
                y.push_back(m_y[i - 1]);
            }
            x.push_back(m_x[i]);
            y.push_back(m_y[i]);
        }
    } else {  // steps-mid
        // The jump comes halfway, with the first and last data points added as ends. (0, 0) and
        // (2, 4) become (0, 0), (1, 0), (1, 4), (2, 4).
        x.push_back(m_x[0]);
        y.push_back(m_y[0]);
        for (std::size_t i = 1; i < n; ++i) {
            const double mid = 0.5 * (m_x[i - 1] + m_x[i]);
            x.push_back(mid);
            y.push_back(m_y[i - 1]);
            x.push_back(mid);
            y.push_back(m_y[i]);
        }
        x.push_back(m_x[n - 1]);
        y.push_back(m_y[n - 1]);
    }
}

// Draws the path first and the markers on top of it, then records what contains needs.
void Line2D::draw(Renderer &r)
{
    // Reset before the visibility test, so a hidden line keeps no old points that could still be
    // picked.
    m_dispX.clear();
    m_dispY.clear();
    m_extent = Bbox::null();
    if (!m_visible)
        return;
    const TransformPtr tr = transform();
    const std::size_t n = std::min(m_x.size(), m_y.size());
    // long lines in the default draw style under an affine transform are drawn straight from the
    // data; anything else is transformed into a copy first
    const bool direct = m_drawstyle == "default" && tr->isAffine();
    std::vector<double> x, y;
    if (!direct) {
        steppedPath(x, y);
        tr->mapMany(x.data(), y.data(), x.size());
    }
    // These point either into the line's own data or into the local copies, so x and y must stay
    // alive and unchanged until the end of the method.
    const double *px = direct ? m_x.data() : x.data();
    const double *py = direct ? m_y.data() : y.data();
    const std::size_t np = direct ? n : x.size();
    // Copied points are already in display pixels, so their matrix is the identity. The code below
    // can then apply m in both cases without mapping anything twice.
    const QTransform m = direct ? tr->matrix() : QTransform();
    GraphicsContext gc;
    if (m_clipOn && m_axes)
        gc.clip = m_axes->windowBox();
    const QColor color = withAlpha(toRgba(m_color).toQColor());
    Bbox ext = Bbox::null();
    if (m_linestyle != "None" && np > 1) {
        gc.color = color;
        gc.linewidth = m_linewidth;
        gc.dashes = dashPattern(m_linestyle, m_linewidth);
        // Solid and dashed lines have separate cap settings; an empty dash pattern means solid. A
        // cap name other than "butt" or "round" gives square caps.
        const QString cap = rc().text(gc.dashes.empty() ? "lines.solid_capstyle" : "lines.dash_capstyle");
        gc.cap = cap == "butt" ? Qt::FlatCap : cap == "round" ? Qt::RoundCap : Qt::SquareCap;
        gc.join = Qt::RoundJoin;
        ext = r.drawPolyline(px, py, np, m, gc);
    }
    if (!isNoMarker(m_marker)) {
        // Markers start again from the data rather than from the stepped path, so the corners of a
        // step style get none.
        std::vector<double> mx(m_x.begin(), m_x.begin() + n);
        std::vector<double> my(m_y.begin(), m_y.begin() + n);
        // mark every n-th point (or [start, n])
        if (m_markevery.isValid() && !m_markevery.isNull()) {
            int start = 0, step = 1;
            if (m_markevery.typeId() == QMetaType::QVariantList) {
                start = m_markevery.toList().value(0).toInt();
                step = m_markevery.toList().value(1).toInt();
            } else {
                step = m_markevery.toInt();
            }
            // A step of 0 would never end the loop, so the smallest is 1, and a negative start
            // counts as 0. On 8 points, [1, 3] marks indices 1, 4 and 7, while a plain 3 marks 0,
            // 3 and 6.
            step = std::max(1, step);
            std::vector<double> sx, sy;
            for (std::size_t i = std::max(0, start); i < mx.size(); i += step) {
                sx.push_back(mx[i]);
                sy.push_back(my[i]);
            }
            mx.swap(sx);
            my.swap(sy);
        }
        // Mapped after the selection, so only points that get a marker are transformed.
        tr->mapMany(mx.data(), my.data(), mx.size());
        MarkerPath mp = markerPath(m_marker, m_markersize);
        // Keeps the radius of the circle from markerPath and changes only the curves it is made
        // of. Vector output keeps the original ellipse.
        if (std::isinf(mp.snapThreshold) && !r.isVector())
            mp.path = eightArcCircle(mp.path.boundingRect().width() / 2);
        if (mp.pixel && !r.isVector()) {
            // one device pixel: a unit square nudged off the pixel's centre, so that snapping
            // keeps it one pixel rather than rounding it out to two
            QPainterPath px;
            px.addRect(-0.49999, -0.49999, 1, 1);
            // Marker paths are in points, so one pixel has to be expressed in them: at 144 dpi it
            // is 0.5 points.
            const double pt = 72.0 / r.dpi();
            mp.path = QTransform::fromScale(pt, pt).map(px);
        }
        const double snapAt = mp.snapThreshold;
        // NaN leaves the choice to the renderer. Otherwise the marker snaps once its size in
        // pixels reaches the threshold: size 6 at 144 dpi is 12 px and snaps for a threshold of 5.
        // Infinity is out of reach, which keeps circles unsnapped.
        const Renderer::MarkerSnap snap = std::isnan(snapAt)                         ? Renderer::MarkerSnap::Auto
                                          : r.pointsToPixels(m_markersize) >= snapAt ? Renderer::MarkerSnap::On
                                                                                     : Renderer::MarkerSnap::Off;
        GraphicsContext mgc;
        mgc.clip = gc.clip;
        mgc.color = withAlpha(toRgba(markeredgecolor()).toQColor());
        mgc.linewidth = mp.pixel ? 0 : m_mew;
        mgc.join = mp.join;
        // Stays an invalid colour, meaning no fill, for markers made of strokes and for the fill
        // style "none".
        QColor fill;
        if (mp.filled && m_fillstyle != "none")
            fill = withAlpha(toRgba(markerfacecolor()).toQColor());
        // the pixel takes the face colour in raster output, as the reference draws it
        if (mp.pixel && r.isVector())
            fill = mgc.color;
        r.drawMarkers(mp.path, mx.data(), my.data(), mx.size(), mgc, fill, markerFillPart(mp.path, m_fillstyle), snap);
        // The extent grows by the marker centres, not by the marker's size. Points that aren't
        // finite are left out, as they would spoil the box.
        for (std::size_t i = 0; i < mx.size(); ++i)
            if (std::isfinite(mx[i]) && std::isfinite(my[i]))
                ext = ext.unite({mx[i], my[i], mx[i], my[i]});
        // Moved only now, because drawing and the extent still read mx and my. With markers drawn,
        // their positions serve as the points for picking and the sampling below is skipped.
        m_dispX = std::move(mx);
        m_dispY = std::move(my);
    }
    if (m_dispX.empty()) {
        // keep a bounded sample of the drawn path for picking
        const std::size_t step = std::max<std::size_t>(1, np / 20000);
        for (std::size_t i = 0; i < np; i += step) {
            // Applies the matrix by hand to raw arrays. For points transformed earlier m is the
            // identity and this copies them.
            const double qx = m.m11() * px[i] + m.m21() * py[i] + m.dx();
            const double qy = m.m12() * px[i] + m.m22() * py[i] + m.dy();
            m_dispX.push_back(qx);
            m_dispY.push_back(qy);
        }
    }
    m_extent = ext;
}

// Tests the display points from the last drawing, first each point and then the segment to the
// next one. Distances are compared as squares, which saves the square root. Before the first
// drawing there are no points and the answer is false.
bool Line2D::contains(double px, double py, double radius) const
{
    // A radius of zero or less means the caller has no preference, and the line's own pick radius
    // applies.
    const double tol = radius > 0 ? radius : m_pickradius;
    const std::size_t n = m_dispX.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = m_dispX[i] - px, dy = m_dispY[i] - py;
        if (dx * dx + dy * dy <= tol * tol)
            return true;
        // Without a line style nothing is drawn between the points, so only the points themselves
        // can be hit.
        if (m_linestyle != "None" && i + 1 < n) {
            const double ex = m_dispX[i + 1] - m_dispX[i], ey = m_dispY[i + 1] - m_dispY[i];
            const double len2 = ex * ex + ey * ey;
            // Skips segments of zero length, which would divide by zero. It also skips those with
            // a NaN end, as the comparison is then false, so gaps in the data can't be hit.
            if (len2 > 0) {
                // t is the place along the segment nearest to the pointer, limited to its two
                // ends. For a segment from (0, 0) to (10, 0) and a pointer at (4, 3), t is 0.4 and
                // the distance 3, which hits with a tolerance of 5.
                const double t = std::clamp(((px - m_dispX[i]) * ex + (py - m_dispY[i]) * ey) / len2, 0.0, 1.0);
                const double qx = m_dispX[i] + t * ex - px, qy = m_dispY[i] + t * ey - py;
                if (qx * qx + qy * qy <= tol * tol)
                    return true;
            }
        }
    }
    return false;
}

const PropertyTable &Line2D::propertyTable()
{
    // The getters below capture this helper by copy, because they live on in the static table
    // after this local is gone.
    const auto floats = [](std::span<const double> v) {
        QVariantList l;
        l.reserve(qsizetype(v.size()));
        for (double d : v)
            l << d;
        return l;
    };
    // Built once on first use and linked to the table of Artist; the names in braces are the short
    // aliases. The setters go through the public methods, so a bad value is refused as in a direct
    // call. The marker colours read back resolved, so a script sees the colour in use instead of
    // "auto".
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<Line2D>(
                "color", {"c"}, [](const Line2D &l) { return l.color(); },
                [](Line2D &l, const QVariant &v) { l.setColor(v); }),
            prop<Line2D>(
                "data", {},
                [floats](const Line2D &l) {
                    return QVariant(QVariantList{floats(l.xdata()), floats(l.ydata())});
                },
                [](Line2D &l, const QVariant &v) {
                    const QVariantList xy = v.toList();
                    // The check comes before either half is read, so a malformed value leaves the
                    // line's data as it was. Setting both halves in one call also avoids a state
                    // with new x and old y.
                    if (xy.size() != 2)
                        throw ValueError(QStringLiteral("data must be a pair (x, y)"));
                    l.setData(readFloats(xy[0]), readFloats(xy[1]));
                }),
            prop<Line2D>(
                "drawstyle", {"ds"}, [](const Line2D &l) { return QVariant(l.drawstyle()); },
                [](Line2D &l, const QVariant &v) {
                    // None stands for the default style here, whereas for the line style below it
                    // means that no line is drawn.
                    l.setDrawstyle(isNone(v) ? QStringLiteral("default") : readText(v));
                }),
            prop<Line2D>(
                "fillstyle", {}, [](const Line2D &l) { return QVariant(l.fillstyle()); },
                [](Line2D &l, const QVariant &v) { l.setFillstyle(readText(v)); }),
            prop<Line2D>(
                "linestyle", {"ls"}, [](const Line2D &l) { return QVariant(l.linestyle()); },
                [](Line2D &l, const QVariant &v) { l.setLinestyle(isNone(v) ? QStringLiteral("None") : readText(v)); }),
            prop<Line2D>(
                "linewidth", {"lw"}, [](const Line2D &l) { return QVariant(l.linewidth()); },
                [](Line2D &l, const QVariant &v) { l.setLinewidth(readFloat(v)); }),
            prop<Line2D>(
                "marker", {}, [](const Line2D &l) { return l.marker(); },
                [](Line2D &l, const QVariant &v) { l.setMarker(v); }),
            prop<Line2D>(
                "markeredgecolor", {"mec"}, [](const Line2D &l) { return l.markeredgecolor(); },
                [](Line2D &l, const QVariant &v) { l.setMarkeredgecolor(v); }),
            prop<Line2D>(
                "markeredgewidth", {"mew"}, [](const Line2D &l) { return QVariant(l.markeredgewidth()); },
                [](Line2D &l, const QVariant &v) { l.setMarkeredgewidth(readFloat(v)); }),
            prop<Line2D>(
                "markerfacecolor", {"mfc"}, [](const Line2D &l) { return l.markerfacecolor(); },
                [](Line2D &l, const QVariant &v) { l.setMarkerfacecolor(v); }),
            prop<Line2D>(
                "markersize", {"ms"}, [](const Line2D &l) { return QVariant(l.markersize()); },
                [](Line2D &l, const QVariant &v) { l.setMarkersize(readFloat(v)); }),
            prop<Line2D>(
                "markevery", {}, [](const Line2D &l) { return l.markevery(); },
                [](Line2D &l, const QVariant &v) { l.setMarkevery(v); }),
            prop<Line2D>(
                "pickradius", {}, [](const Line2D &l) { return QVariant(l.pickradius()); },
                [](Line2D &l, const QVariant &v) { l.setPickradius(readFloat(v)); }),
            prop<Line2D>(
                "xdata", {}, [floats](const Line2D &l) { return QVariant(floats(l.xdata())); },
                [](Line2D &l, const QVariant &v) { l.setXdata(readFloats(v)); }),
            prop<Line2D>(
                "ydata", {}, [floats](const Line2D &l) { return QVariant(floats(l.ydata())); },
                [](Line2D &l, const QVariant &v) { l.setYdata(readFloats(v)); }),
        });
    return table;
}

}  // namespace tvn::plot
