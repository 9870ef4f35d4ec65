/*
 * Places text on a figure, draws it with an optional box behind it and, for an annotation, adds an
 * arrow to the annotated point. The setters for alignments and named styles reject unknown names
 * before storing them, so drawing can pick its branch by plain string comparison. Text::draw maps
 * the position to pixels, gets the text's extent, paints the box, then the text, and leaves the
 * padded extent in m_extent. Annotation::draw resolves both of its points first, lends Text::draw
 * a temporary position, and then starts the arrow from m_extent, so the text has to be drawn
 * before the arrow. The property table at the end gives access to the same state by name.
 */
#include "plot/text.h"

#include <cmath>

#include "base/errors.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

namespace tvn::plot {

// setBbox accepts these names and no others. A name added here needs its own branch in drawBox,
// since one without a branch, like "square", is drawn as a plain rectangle.
QStringList boxStyleNames()
{
    return {"circle", "darrow", "larrow", "rarrow", "round", "round4", "roundtooth", "sawtooth", "square"};
}

// Apart from the three word styles, Annotation::draw reads the marks at both ends of the name, so
// the spelling itself decides what is drawn.
QStringList arrowStyleNames()
{
    return {"-",  "<-",  "->",  "<->", "<|-", "-|>",    "<|-|>", "]-",
            "-[", "]-[", "|-|", "]->", "<-[", "simple", "fancy", "wedge"};
}

// A name listed here without a branch in Annotation::draw would give a straight line.
QStringList connectionStyleNames()
{
    return {"arc3", "angle3", "angle", "arc", "bar"};
}

// The default colour is read when the text is made, so a later change of "text.color" does not
// reach existing texts.
Text::Text(double x, double y, QString text)
    : m_x(x), m_y(y), m_text(std::move(text)), m_color(rc().value("text.color"))
{
    m_zorder = 3;
    // Labels may stick out of their axes; draw clips only when this is turned on and the text has
    // axes.
    m_clipOn = false;
}

void Text::setColor(const QVariant &c)
{
    // The result is dropped on purpose: a value that toRgba rejects by throwing must leave m_color
    // as it was. The value is kept as given and converted at each draw.
    toRgba(c);
    m_color = c;
    markStale();
}

// Takes the two words, a number, a number as text, or null for no rotation. Angles are stored in
// degrees from 0 up to but not including 360.
void Text::setRotation(const QVariant &r)
{
    if (r.typeId() == QMetaType::QString) {
        const QString s = r.toString();
        if (s == "horizontal")
            m_rotation = 0;
        else if (s == "vertical")
            m_rotation = 90;
        else {
            bool ok = false;
            const double d = s.toDouble(&ok);
            if (!ok)
                throw ValueError(
                    QStringLiteral("rotation must be 'vertical', 'horizontal' or a number, not %1").arg(s));
            // The inner fmod keeps the sign of its argument, so 360 is added before the second
            // one: -90 gives -90, then 270, then 270; 450 gives 90, then 450, then 90.
            m_rotation = std::fmod(std::fmod(d, 360.0) + 360.0, 360.0);
        }
        markStale();
        return;
    }
    if (!r.isValid() || r.isNull()) {
        m_rotation = 0;
        markStale();
        return;
    }
    m_rotation = std::fmod(std::fmod(r.toDouble(), 360.0) + 360.0, 360.0);
    markStale();
}

void Text::setHa(const QString &ha)
{
    // The check comes before the assignment, so a rejected name leaves the old alignment in force.
    if (ha != "left" && ha != "center" && ha != "right")
        throw ValueError(QStringLiteral("'%1' is not a valid value for horizontalalignment; supported values are "
                                        "'center', 'right', 'left'")
                             .arg(ha));
    m_ha = ha;
    markStale();
}

void Text::setVa(const QString &va)
{
    if (va != "top" && va != "bottom" && va != "center" && va != "baseline" && va != "center_baseline")
        throw ValueError(QStringLiteral("'%1' is not a valid value for verticalalignment; supported values are "
                                        "'top', 'bottom', 'center', 'baseline', 'center_baseline'")
                             .arg(va));
    m_va = va;
    markStale();
}

// The mapped position in pixels plus an offset held in points, 72 to the inch: an offset of 5
// points at 144 dpi moves the anchor by 10 pixels.
QPointF Text::anchor(double dpi) const
{
    const QPointF p = transform()->map({m_x, m_y});
    return {p.x() + m_offX * dpi / 72.0, p.y() + m_offY * dpi / 72.0};
}

// Gives the extent without a renderer. It has to pad for the box by the same rule as draw, or
// layout and drawing would disagree.
Bbox Text::windowExtent(double dpi) const
{
    if (!m_visible || m_text.isEmpty())
        return Bbox::null();
    const QPointF a = anchor(dpi);
    Bbox b = textExtent(a.x(), a.y(), m_text, m_font, dpi, m_rotation, m_ha, m_va);
    // The pad is a multiple of the font size: a pad of 0.3 on 10 point text at 144 dpi adds 0.3 *
    // 10 * 2 = 6 pixels.
    if (m_bbox)
        b = b.padded(m_bbox->pad * m_font.sizeInPoints() * dpi / 72.0);
    return b;
}

void Text::setBbox(std::optional<TextBox> b)
{
    if (b) {
        // Only the part before the first comma is the style's name, so parameters may follow it.
        // An empty optional skips the check and removes the box.
        const QString style = b->boxstyle.section(',', 0, 0).trimmed();
        if (!boxStyleNames().contains(style))
            throw ValueError(QStringLiteral("Unknown style: '%1'").arg(style));
    }
    m_bbox = std::move(b);
    markStale();
}

// `tb` is the bare text extent in pixels, and m_bbox must be set. Some outlines reach beyond the
// padded box: the circle, the arrow tips and the teeth.
void Text::drawBox(Renderer &r, const Bbox &tb)
{
    const double pad = m_bbox->pad * r.pointsToPixels(m_font.sizeInPoints());
    const Bbox b = tb.padded(pad);
    QPainterPath p;
    const QRectF rect(b.xmin(), b.ymin(), b.width(), b.height());
    const QString style = m_bbox->boxstyle.section(',', 0, 0).trimmed();
    const double x0 = b.xmin(), x1 = b.xmax(), y0 = b.ymin(), y1 = b.ymax();
    const double h = y1 - y0, cy = (y0 + y1) / 2;
    if (style == "round" || style == "round4") {
        p.addRoundedRect(rect, pad, pad);
    } else if (style == "circle") {
        // Half the diagonal puts the corners of the padded box on the circle: a box of 30 by 40
        // gets a radius of 25.
        const double rad = std::hypot(b.width(), b.height()) / 2;
        p.addEllipse(QPointF((x0 + x1) / 2, cy), rad, rad);
    } else if (style == "larrow" || style == "rarrow" || style == "darrow") {
        // the box with a pointed end (left, right or both) as deep as half its height
        const double d = h / 2;
        // "darrow" is neither of the two names compared, so it gets both ends.
        const bool left = style != "rarrow", right = style != "larrow";
        p.moveTo(x0, y0);
        p.lineTo(x1, y0);
        if (right) {
            // The head is wider than the box by d / 2 on either side. With h = 40, d is 20: the
            // barbs stand out 10 pixels and the tip lies 20 pixels beyond the edge.
            p.lineTo(x1, y0 - d / 2);
            p.lineTo(x1 + d, cy);
            p.lineTo(x1, y1 + d / 2);
        }
        p.lineTo(x1, y1);
        p.lineTo(x0, y1);
        if (left) {
            p.lineTo(x0, y1 + d / 2);
            p.lineTo(x0 - d, cy);
            p.lineTo(x0, y0 - d / 2);
        }
        p.closeSubpath();
    } else if (style == "sawtooth" || style == "roundtooth") {
        // teeth of about the pad's size along every edge
        const double tooth = std::max(2.0, pad);
        const bool round = style == "roundtooth";
        // The first corner is repeated so that edge e runs from corners[e] to corners[e + 1]
        // without wrapping the index.
        std::vector<QPointF> corners = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        p.moveTo(corners[0]);
        for (int e = 0; e < 4; ++e) {
            const QPointF a = corners[e], c = corners[e + 1];
            const double len = std::hypot(c.x() - a.x(), c.y() - a.y());
            // A whole number of teeth is stretched to fill the edge: 100 pixels with a tooth of 8
            // gives int(6.25) = 6 teeth, each about 16.7 wide. A short edge still gets one.
            const int n = std::max(1, int(len / (2 * tooth)));
            // `out` is the edge direction turned to point away from the box, which holds for this
            // order of corners: along the first edge dir is (1, 0) and out is (0, -1), towards
            // smaller y, beyond y0. Reversing the corners would turn the teeth inwards.
            const QPointF dir((c.x() - a.x()) / len, (c.y() - a.y()) / len), out(dir.y(), -dir.x());
            for (int k = 0; k < n; ++k) {
                const QPointF s0 = a + dir * (len * k / n), s2 = a + dir * (len * (k + 1) / n);
                const QPointF peak = (s0 + s2) / 2 + out * (tooth / 2);
                // As a control point the peak pulls the curve only half way, so round teeth are
                // half as high as pointed ones.
                if (round)
                    p.quadTo(peak, s2);
                else {
                    p.lineTo(peak);
                    p.lineTo(s2);
                }
            }
        }
        p.closeSubpath();
    } else {
        p.addRect(rect);
    }
    GraphicsContext gc;
    QColor ec = toRgba(m_bbox->edgecolor).toQColor();
    QColor fc = toRgba(m_bbox->facecolor).toQColor();
    // The box's alpha replaces the alpha of both colours rather than multiplying it.
    if (m_bbox->alpha) {
        ec.setAlphaF(float(*m_bbox->alpha));
        fc.setAlphaF(float(*m_bbox->alpha));
    }
    gc.color = ec;
    gc.linewidth = m_bbox->linewidth;
    gc.dashes = dashPattern(m_bbox->linestyle, m_bbox->linewidth);
    r.drawPath(p, gc, fc);
}

void Text::draw(Renderer &r)
{
    // Cleared first, so that after an early return Annotation::draw finds a null extent instead of
    // one from an earlier draw.
    m_extent = Bbox::null();
    if (!m_visible || m_text.isEmpty())
        return;
    const QPointF a = anchor(r.dpi());
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()))
        return;
    const QColor c = withAlpha(toRgba(m_color).toQColor());
    // The call with false is made for its extent, which drawBox needs; the box has to be painted
    // before the text to lie beneath it.
    const Bbox tb = r.drawText(a.x(), a.y(), m_text, m_font, c, m_rotation, m_ha, m_va, false);
    if (m_bbox)
        drawBox(r, tb);
    // a text clipped to its axes (contour labels) shows only what lies inside them
    const bool clipped = m_clipOn && m_axes;
    if (clipped)
        r.setTextClip(m_axes->windowBox());
    m_extent = r.drawText(a.x(), a.y(), m_text, m_font, c, m_rotation, m_ha, m_va, true);
    // The clip is renderer state and would otherwise carry over to the texts drawn next. The box
    // was drawn before it was set.
    if (clipped)
        r.setTextClip(std::nullopt);
    if (m_bbox)
        m_extent = m_extent.padded(m_bbox->pad * r.pointsToPixels(m_font.sizeInPoints()));
}

// The text starts out at the annotated point, in the same coordinates. m_textcoords copies the
// member because the parameter has been moved from, so m_xycoords must be declared before it.
Annotation::Annotation(QString text, QPointF xy, QString xycoords)
    : Text(xy.x(), xy.y(), std::move(text)), m_xy(xy), m_xycoords(std::move(xycoords)), m_textcoords(m_xycoords)
{
}

// The name of the coordinates is not checked here; toDisplay maps a point with an unknown name
// through the text's own transform.
void Annotation::setXytext(QPointF p, const QString &coords)
{
    setPosition(p.x(), p.y());
    m_textcoords = coords;
    markStale();
}

void Annotation::setArrowprops(std::optional<ArrowProps> a)
{
    if (a) {
        if (!arrowStyleNames().contains(a->arrowstyle))
            throw ValueError(QStringLiteral("Unknown style: '%1'").arg(a->arrowstyle));
        const QString cs = a->connectionstyle.section(',', 0, 0).trimmed();
        if (!connectionStyleNames().contains(cs))
            throw ValueError(QStringLiteral("Unknown style: '%1'").arg(cs));
    }
    m_arrow = std::move(a);
    markStale();
}

// Turns a point given in a named coordinate system into pixels. Names that need axes or a figure
// fall through to the text's own transform when there is none.
QPointF Annotation::toDisplay(QPointF p, const QString &coords, double dpi) const
{
    Figure *fig = m_figure ? m_figure : (m_axes ? m_axes->figure() : nullptr);
    if (coords == "data" && m_axes)
        return m_axes->transData()->map(p);
    if (coords == "axes fraction" && m_axes)
        return m_axes->transAxes()->map(p);
    if (coords == "axes pixels" && m_axes) {
        const Bbox b = m_axes->windowBox();
        return {b.x0 + p.x(), b.y0 + p.y()};
    }
    if (coords == "figure fraction" && fig)
        return fig->transFigure()->map(p);
    if (coords == "figure pixels")
        return p;
    if (coords == "offset points") {
        // Offsets count from the annotated point, which is mapped first in its own coordinates. An
        // offset of (0, 36) points at 144 dpi adds 72 pixels to y.
        const QPointF base = toDisplay(m_xy, m_xycoords, dpi);
        return {base.x() + p.x() * dpi / 72.0, base.y() + p.y() * dpi / 72.0};
    }
    if (coords == "offset pixels") {
        const QPointF base = toDisplay(m_xy, m_xycoords, dpi);
        return {base.x() + p.x(), base.y() + p.y()};
    }
    return transform()->map(p);
}

void Annotation::draw(Renderer &r)
{
    if (!m_visible)
        return;
    // Both points are resolved before m_transform, m_x and m_y are overwritten below, because
    // toDisplay may need the text's own transform.
    const QPointF target = toDisplay(m_xy, m_xycoords, r.dpi());
    const QPointF at = toDisplay({m_x, m_y}, m_textcoords, r.dpi());
    // Draw the text at `at` through an identity transform.
    const TransformPtr saved = m_transform;
    const double sx = m_x, sy = m_y;
    m_transform = identityTransform();
    m_x = at.x();
    m_y = at.y();
    if (m_arrow && !m_text.isEmpty()) {
        const Bbox tb = Text::windowExtent(r.dpi());
        Text::draw(r);
        (void)tb;
    } else {
        Text::draw(r);
    }
    // Put back so that the next draw maps the original position again instead of these pixels.
    m_transform = saved;
    m_x = sx;
    m_y = sy;
    if (!m_arrow)
        return;
    // The arrow runs from the text box centre (or the text point) to xy, shrunk at both ends.
    QPointF start = at;
    // Text::draw has just set m_extent, box padding included. With empty text it is null and the
    // arrow starts at the text point itself.
    if (!m_extent.isNull())
        start = {(m_extent.x0 + m_extent.x1) / 2, (m_extent.y0 + m_extent.y1) / 2};
    QPointF end = target;
    const double dx = end.x() - start.x(), dy = end.y() - start.y();
    const double len = std::hypot(dx, dy);
    if (len < 1e-9)
        return;
    const double ux = dx / len, uy = dy / len;
    // leave the text box
    double tEdge = 0;
    if (!m_extent.isNull()) {
        const double hx = (m_extent.x1 - m_extent.x0) / 2, hy = (m_extent.y1 - m_extent.y0) / 2;
        // Distance along the arrow until it crosses a vertical side, and below a horizontal one;
        // the nearer crossing is where it leaves the box. With half sizes 40 and 10 and direction
        // (0.6, 0.8) these are 66.7 and 12.5, so 12.5 is taken. The huge value means that the
        // sides are never reached and avoids a division by zero.
        const double tx = std::fabs(ux) > 1e-12 ? hx / std::fabs(ux) : 1e300;
        const double ty = std::fabs(uy) > 1e-12 ? hy / std::fabs(uy) : 1e300;
        tEdge = std::min(tx, ty);
    }
    const double sA = tEdge + r.pointsToPixels(m_arrow->shrinkA), sB = r.pointsToPixels(m_arrow->shrinkB);
    // Nothing would be left between the two shortened ends, or they would swap and the arrow would
    // point backwards.
    if (sA + sB >= len)
        return;
    start = {start.x() + ux * sA, start.y() + uy * sA};
    end = {end.x() - ux * sB, end.y() - uy * sB};
    // connection styles: "arc3,rad=r", "angle3,angleA=a,angleB=b", "angle,angleA=a,angleB=b",
    // "arc,angleA=a,angleB=b,armA=p,armB=q", "bar,armA=p,armB=q,fraction=f"
    const QString cs = m_arrow->connectionstyle;
    const QString kind = cs.section(',', 0, 0).trimmed();
    // Looks up a parameter after the style's name: for "arc3,rad=0.2", num("rad", 0) is 0.2. The
    // first matching key counts, and a missing or unreadable value gives the default.
    auto num = [&](const char *key, double def) {
        for (const QString &part : cs.split(',').mid(1)) {
            const QString k = part.section('=', 0, 0).trimmed(), v = part.section('=', 1).trimmed();
            if (k == QLatin1String(key)) {
                bool ok = false;
                const double d = v.toDouble(&ok);
                return ok ? d : def;
            }
        }
        return def;
    };
    auto dirOf = [](double deg) { return QPointF(std::cos(deg * M_PI / 180), std::sin(deg * M_PI / 180)); };
    // where the line through a with direction da meets the line through b with direction db
    auto meet = [](QPointF a, QPointF da, QPointF b, QPointF db, QPointF fallback) {
        // Solves a + t * da = b + s * db for t; a determinant near zero means parallel lines,
        // which have no single crossing. From a = (0, 0) going (0, 1) and b = (10, 5) going (1,
        // 0), det is 1 and t is 5, which gives (0, 5). t may be negative, as the lines run both
        // ways.
        const double det = da.x() * (-db.y()) - da.y() * (-db.x());
        if (std::fabs(det) < 1e-12)
            return fallback;
        const double t = ((b.x() - a.x()) * (-db.y()) - (b.y() - a.y()) * (-db.x())) / det;
        return QPointF(a.x() + t * da.x(), a.y() + t * da.y());
    };
    QPainterPath path(start);
    // Unit directions in which the path leaves start and arrives at end. Heads and brackets are
    // turned by them, so each branch that bends the path must set both.
    QPointF tangentEnd(ux, uy), tangentStart(ux, uy);
    auto unit = [](QPointF v) {
        const double l = std::hypot(v.x(), v.y());
        return l > 0 ? QPointF(v.x() / l, v.y() / l) : QPointF(1, 0);
    };
    const QPointF mid((start.x() + end.x()) / 2, (start.y() + end.y()) / 2);
    const double pt = r.pointsToPixels(1.0);
    if (kind == "arc3" && num("rad", 0) != 0) {
        const double rad = num("rad", 0);
        const double ex = end.x() - start.x(), ey = end.y() - start.y();
        // The control point lies off the midpoint, at right angles to the chord, by rad times its
        // length. From (0, 0) to (100, 0) with rad 0.2 it is (50, -20), and the curve itself
        // passes through (50, -10).
        const QPointF ctrl(mid.x() + rad * ey, mid.y() - rad * ex);
        path.quadTo(ctrl, end);
        tangentEnd = unit(end - ctrl);
        tangentStart = unit(ctrl - start);
    } else if (kind == "angle3") {
        // A quadratic curve is tangent to the lines to its control point, so placing that at the
        // crossing makes the path follow angleA at the start and angleB at the end.
        const QPointF ctrl = meet(start, dirOf(num("angleA", 90)), end, dirOf(num("angleB", 0)), mid);
        path.quadTo(ctrl, end);
        tangentEnd = unit(end - ctrl);
        tangentStart = unit(ctrl - start);
    } else if (kind == "angle") {
        const QPointF corner = meet(start, dirOf(num("angleA", 90)), end, dirOf(num("angleB", 0)), mid);
        path.lineTo(corner);
        path.lineTo(end);
        tangentEnd = unit(end - corner);
        tangentStart = unit(corner - start);
    } else if (kind == "arc") {
        // Arms are lengths in points, laid out from start along angleA and from end along angleB;
        // a straight line joins their far ends.
        const QPointF a = start + dirOf(num("angleA", 0)) * (num("armA", 0) * pt);
        const QPointF b = end + dirOf(num("angleB", 0)) * (num("armB", 0) * pt);
        path.lineTo(a);
        path.lineTo(b);
        path.lineTo(end);
        tangentEnd = unit(end - b);
        tangentStart = unit(a - start);
    } else if (kind == "bar") {
        const double armA = num("armA", 0) * pt, armB = num("armB", 0) * pt, frac = num("fraction", 0.3);
        const QPointF n(-uy, ux);
        const double len = std::hypot(end.x() - start.x(), end.y() - start.y());
        // Both arms come out at this length, so the bar runs parallel to the line between the
        // ends: arms of 10 and 20 pixels, a fraction of 0.3 and a length of 100 give 20 + 30 = 50.
        // The length here is that of the shortened arrow and hides the outer `len`.
        const double arm = std::max(armA, armB) + frac * len;
        const QPointF a = start + n * (arm - armA + armA), b = end + n * (arm - armB + armB);
        path.lineTo(a);
        path.lineTo(b);
        path.lineTo(end);
        tangentEnd = unit(end - b);
        tangentStart = unit(a - start);
    } else {
        // Reached by "arc3" with no rad or a rad of 0; the tangents keep their straight direction.
        path.lineTo(end);
    }
    GraphicsContext gc;
    gc.color = withAlpha(toRgba(m_arrow->edgecolor).toQColor());
    gc.linewidth = m_arrow->linewidth;
    const QColor fc = withAlpha(toRgba(m_arrow->facecolor).toQColor());
    const QString st = m_arrow->arrowstyle;
    const double ms = r.pointsToPixels(m_arrow->mutationScale);
    auto head = [&](QPointF tip, QPointF dir, bool filled) {
        // `dir` must be a unit vector for these sizes to hold. With ms = 20 the head reaches 8
        // pixels back from the tip and 4 to either side.
        const double hl = 0.4 * ms, hw = 0.2 * ms;
        const QPointF base(tip.x() - dir.x() * hl, tip.y() - dir.y() * hl);
        const QPointF n(-dir.y() * hw, dir.x() * hw);
        QPainterPath h;
        h.moveTo(base + n);
        h.lineTo(tip);
        h.lineTo(base - n);
        if (filled) {
            h.closeSubpath();
            r.drawPath(h, gc, fc);
        } else {
            r.drawPath(h, gc);
        }
    };
    // A plain stroke across the path's direction, used for both "[" or "]" and "|".
    auto bracket = [&](QPointF at2, QPointF dir) {
        const double w = 0.2 * ms;
        const QPointF n(-dir.y() * w, dir.x() * w);
        QPainterPath h;
        h.moveTo(at2 + n);
        h.lineTo(at2 - n);
        r.drawPath(h, gc);
    };
    if (st == "simple" || st == "fancy" || st == "wedge") {
        r.drawPath(path, gc);
        head(end, tangentEnd, true);
        return;
    }
    r.drawPath(path, gc);
    // Turned round, so that a head at the start points away from the path.
    const QPointF back(-tangentStart.x(), -tangentStart.y());
    // The longer mark is tested first: "-|>" also ends with ">" and would otherwise get an open
    // head. The same order matters for "<|" below.
    if (st.endsWith("|>"))
        head(end, tangentEnd, true);
    else if (st.endsWith(">"))
        head(end, tangentEnd, false);
    if (st.startsWith("<|"))
        head(start, back, true);
    else if (st.startsWith("<"))
        head(start, back, false);
    // Tested apart from the heads, because a name can mix the two: "]->" has a bracket at the
    // start and a head at the end.
    if (st.startsWith("]") || st.startsWith("|"))
        bracket(start, tangentStart);
    if (st.endsWith("[") || st.endsWith("|"))
        bracket(end, tangentEnd);
}

// Built once, on the first call, and linked to the table of Artist. Alignment, colour and rotation
// go through the setters above, so values set by name get the same checks.
const PropertyTable &Text::propertyTable()
{
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<Text>(
                "color", {"c"}, [](const Text &t) { return t.color(); },
                [](Text &t, const QVariant &v) { t.setColor(v); }),
            prop<Text>(
                "fontfamily", {"family"},
                [](const Text &t) {
                    QVariantList families;
                    // The families are copied into a list of variants, so the value read is a list
                    // even for a single family.
                    for (const QString &f : t.font().family())
                        families << f;
                    return QVariant(families);
                },
                [](Text &t, const QVariant &v) { t.font().setFamily(v); }),
            prop<Text>(
                "fontname", {"name"}, [](const Text &t) { return QVariant(t.fontname()); },
                [](Text &t, const QVariant &v) { t.font().setFamily(v); }),
            prop<Text>(
                "fontsize", {"size"}, [](const Text &t) { return QVariant(t.font().sizeInPoints()); },
                [](Text &t, const QVariant &v) { t.font().setSize(v); }),
            prop<Text>(
                "fontstyle", {"style"}, [](const Text &t) { return QVariant(t.font().style()); },
                [](Text &t, const QVariant &v) { t.font().setStyle(readText(v)); }),
            prop<Text>(
                "fontweight", {"weight"}, [](const Text &t) { return t.font().weight(); },
                [](Text &t, const QVariant &v) { t.font().setWeight(v); }),
            prop<Text>(
                "horizontalalignment", {"ha"}, [](const Text &t) { return QVariant(t.ha()); },
                [](Text &t, const QVariant &v) { t.setHa(readText(v)); }),
            prop<Text>(
                "position", {},
                [](const Text &t) {
                    return QVariant(QVariantList{t.position().x(), t.position().y()});
                },
                [](Text &t, const QVariant &v) {
                    const auto [x, y] = readPair(v, QStringLiteral("position"));
                    t.setPosition(x, y);
                }),
            prop<Text>(
                "rotation", {}, [](const Text &t) { return QVariant(t.rotation()); },
                [](Text &t, const QVariant &v) { t.setRotation(v); }),
            prop<Text>(
                "text", {}, [](const Text &t) { return QVariant(t.text()); },
                [](Text &t, const QVariant &v) { t.setText(isNone(v) ? QString() : readText(v)); }),
            prop<Text>(
                "verticalalignment", {"va"}, [](const Text &t) { return QVariant(t.va()); },
                [](Text &t, const QVariant &v) { t.setVa(readText(v)); }),
            prop<Text>(
                "x", {}, [](const Text &t) { return QVariant(t.position().x()); },
                [](Text &t, const QVariant &v) { t.setX(readFloat(v)); }),
            prop<Text>(
                "y", {}, [](const Text &t) { return QVariant(t.position().y()); },
                [](Text &t, const QVariant &v) { t.setY(readFloat(v)); }),
        });
    return table;
}

}  // namespace tvn::plot
