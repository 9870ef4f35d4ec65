/*
 * Marker batches reach the PDF page content in two stages. While painting, place stores a batch
 * and fills a small triangle whose y coordinate is the batch's index. Once the page content
 * exists, substitute finds those triangles and puts each batch's drawing operators in their place.
 * An outline used often enough becomes a named resource that the content invokes, and the others
 * are written inline. The stages are tied together by the order of m_batches, so substitute must
 * run on the scope that took the batches, and its caller must add the returned resources to the
 * file.
 */
#include "plot/pdfmarkers.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QPaintEngine>
#include <QRegularExpression>

namespace tvn::plot {

namespace {

// Placeholders sit far left of any page, at whole numbers the writer prints exactly.
constexpr double kPlaceholderX = -99997;

// A number as the content writes it: up to `decimals` places, no trailing zeros.
QByteArray num(double v, int decimals = 4)
{
    // Fixed notation, because PDF numbers have no exponent form. With four places 12.5 becomes
    // "12.5000" and then "12.5", while -0.00001 becomes "-0.0000", then "-0" and finally "0". The
    // test for a point keeps the zeros of a whole number such as "100" when no decimals are asked
    // for.
    QByteArray s = QByteArray::number(v, 'f', decimals);
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    return s == "-0" ? QByteArray("0") : s;
}

QByteArray point(const QPointF &p)
{
    return num(p.x()) + ' ' + num(p.y());
}

// The path's operators.
QByteArray pathOps(const QPainterPath &p)
{
    QByteArray d;
    walkPath(
        p, [&](QPointF e) { d += point(e) + " m\n"; }, [&](QPointF e) { d += point(e) + " l\n"; },
        [&](QPointF c1, QPointF c2, QPointF to) { d += point(c1) + ' ' + point(c2) + ' ' + point(to) + " c\n"; },
        [&] { d += "h\n"; });
    return d;
}

QByteArray rgb(const QColor &c)
{
    return num(c.redF(), 6) + ' ' + num(c.greenF(), 6) + ' ' + num(c.blueF(), 6);
}

bool paints(const QColor &c)
{
    return c.isValid() && c.alpha() > 0;
}

// The form's content: the outline filled and stroked as the look says (a half-filled marker:
// its filled part, then its outline stroked). Empty when nothing shows.
QByteArray formContent(const SvgMarkerLook &look)
{
    const bool fill = paints(look.fill), stroke = look.pen.style() != Qt::NoPen && paints(look.pen.color());
    const bool odd = look.outline.fillRule() == Qt::OddEvenFill;
    // A painting operator ends the current path, so the outline has to be written anew for the
    // stroke. The filled part goes by its own fill rule, not the outline's.
    if (fill && !look.fillPart.isEmpty()) {
        QByteArray c = pathOps(look.fillPart) + (look.fillPart.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n");
        if (stroke)
            c += pathOps(look.outline) + "S\n";
        return c;
    }
    if (fill && stroke)
        return pathOps(look.outline) + (odd ? "B*\n" : "B\n");
    if (fill)
        return pathOps(look.outline) + (odd ? "f*\n" : "f\n");
    if (stroke)
        return pathOps(look.outline) + "S\n";
    return {};
}

QByteArray penState(const QPen &pen)
{
    const Qt::PenCapStyle cap = pen.capStyle();
    const Qt::PenJoinStyle join = pen.joinStyle();
    QByteArray s = rgb(pen.color()) + " RG " + num(pen.widthF()) + " w " +
                   (cap == Qt::RoundCap    ? "1"
                    : cap == Qt::SquareCap ? "2"
                                           : "0") +
                   " J " +
                   (join == Qt::RoundJoin   ? "1"
                    : join == Qt::BevelJoin ? "2"
                                            : "0") +
                   " j ";
    // The limit matters for mitred corners only, and PDF takes none below 1.
    if (join == Qt::MiterJoin || join == Qt::SvgMiterJoin)
        s += num(std::max(1.0, pen.miterLimit())) + " M ";
    return s + "[] 0 d\n";
}

}  // namespace

MarkerSink *MarkerSink::forPainter(QPainter *painter)
{
    if (SvgMarkerScope *svg = SvgMarkerScope::forPainter(painter))
        return svg;
    return PdfMarkerScope::forPainter(painter);
}

void PdfMarkerScope::place(QPainter *painter, SvgMarkerBatch batch)
{
    // the batch is in device units before the painter's own move (a tight save's shift); the
    // placeholder is written untransformed, so the writer prints its numbers as given
    moveBatch(batch, painter->transform());
    m_batches.push_back(std::move(batch));
    // The index travels as the y coordinate: batch 3 starts its path at (-99997, 3), and
    // substitute reads the 3 back from the matched text.
    const double id = double(m_batches.size() - 1);
    QPainterPath p;
    p.moveTo(kPlaceholderX, id);
    p.lineTo(kPlaceholderX + 1, id);
    p.lineTo(kPlaceholderX + 1, id + 1);
    p.closeSubpath();
    // These settings stay changed on return, so a caller that goes on painting needs a save and
    // restore around this call. Without a pen the path ends in a plain fill operator, which the
    // pattern in substitute requires.
    painter->resetTransform();
    painter->setClipping(false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    painter->drawPath(p);
}

QByteArray PdfMarkerScope::substitute(const QByteArray &content, std::vector<PdfResource> &resources) const
{
    if (m_batches.empty())
        return content;
    // the placeholder's path as the writer prints it, up to its fill
    static const QRegularExpression placeholder(
        QStringLiteral("(?m)^-99997(?:\\.0*)? (\\d+)(?:\\.0*)? m\\n(?:[^\\n]* l\\n){2,3}(?:h\\n)?f\\*?\\n"));
    // Latin-1 turns each byte into one character, so match positions in the text are byte offsets
    // in the content too.
    const QString text = QString::fromLatin1(content);
    // resource is an index into `resources`. Bounds and margin grow with each look that uses the
    // form and become its /BBox at the end.
    struct Form {
        std::size_t resource;
        QRectF bounds;
        double margin = 0;
    };
    // The key holds path and painting operators only. Looks that differ just in colour or pen
    // width therefore share a form, which takes both from the graphics state where it is placed.
    std::map<QByteArray, Form> forms;                  // content -> form
    std::map<std::pair<int, int>, QByteArray> alphas;  // fill, stroke alpha (in 1/255) -> state name
    std::vector<bool> placed(m_batches.size(), false);
    QByteArray out;
    out.reserve(content.size());
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const std::size_t k = m.captured(1).toULongLong();
        // Each batch must be drawn exactly once, so an unknown or repeated index fails the whole
        // substitution.
        if (k >= m_batches.size() || placed[k])
            return {};
        placed[k] = true;
        out += content.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const SvgMarkerBatch &b = m_batches[k];
        // The saved state keeps the batch's clip, moves, colours and transparency away from the
        // content that follows.
        out += "q\n";
        if (b.clip)
            out += point(b.clip->topLeft()) + ' ' + num(b.clip->width()) + ' ' + num(b.clip->height()) + " re W n\n";
        QPointF pen(0, 0);  // where the placements have moved, as printed
        int fillAlpha = 255, strokeAlpha = 255;
        std::vector<QByteArray> bodies(b.looks.size());
        std::map<QByteArray, qsizetype> uses;  // points drawing each body
        for (std::size_t li = 0; li < b.looks.size(); ++li)
            bodies[li] = formContent(b.looks[li]);
        // Counted over the whole batch before anything is drawn, so an outline split over several
        // runs is judged by its total.
        for (const auto &[p, li] : b.points)
            if (li < b.looks.size())
                ++uses[bodies[li]];
        forEachRun(b, [&](const SvgMarkerLook &look, std::size_t i, std::size_t j) {
            const QByteArray &body = bodies[b.points[i].second];
            if (body.isEmpty())
                return;
            const bool stroke = look.pen.style() != Qt::NoPen && paints(look.pen.color());
            // A side that is not painted keeps the alpha in force, which avoids a state change
            // that would show nothing.
            const int fa = paints(look.fill) ? look.fill.alpha() : fillAlpha;
            const int sa = stroke ? look.pen.color().alpha() : strokeAlpha;
            if (fa != fillAlpha || sa != strokeAlpha) {
                // The name is built before the insertion, so the first state is Ak0. Fill alpha
                // 128 with an opaque stroke gives /ca 0.502 and /CA 1, and later batches with the
                // same pair reuse the state.
                auto [state, newState] = alphas.try_emplace({fa, sa}, "Ak" + QByteArray::number(alphas.size()));
                if (newState)
                    resources.push_back(
                        {state->second,
                         "<< /Type /ExtGState /ca " + num(fa / 255.0) + " /CA " + num(sa / 255.0) + " >>",
                         {}});
                out += '/' + state->second + " gs\n";
                fillAlpha = fa;
                strokeAlpha = sa;
            }
            if (paints(look.fill))
                out += rgb(look.fill) + " rg\n";
            if (stroke)
                out += penState(look.pen);
            // a form pays for itself over enough points (as the reference decides): a few marks
            // are drawn in place
            const qsizetype vertices = look.outline.elementCount() + look.fillPart.elementCount();
            const qsizetype drawn = uses[body];
            // With 5 vertices, two points give 10 < 12 and are drawn in place, while three give 15
            // against 13 and use a form.
            if (vertices * drawn < vertices + drawn + 5) {
                for (std::size_t p = i; p < j; ++p) {
                    // Coordinates are relative to the moves already made. No move is written here,
                    // so `pen` stays as it is.
                    const QTransform there =
                        QTransform::fromTranslate(b.points[p].first.x() - pen.x(), b.points[p].first.y() - pen.y());
                    SvgMarkerLook moved = look;
                    moved.outline = there.map(look.outline);
                    moved.fillPart = there.map(look.fillPart);
                    out += formContent(moved);
                }
                return;
            }
            // The dictionary is left empty for now, because a later look with the same body may
            // bring a wider pen.
            auto [slot, fresh] = forms.try_emplace(body, Form{resources.size(), {}, 0});
            if (fresh)
                resources.push_back({"Mk" + QByteArray::number(forms.size() - 1), {}, body});
            Form &form = slot->second;
            form.bounds = form.bounds.united(look.outline.controlPointRect().united(look.fillPart.controlPointRect()));
            if (stroke) {
                const bool mitre = look.pen.joinStyle() == Qt::MiterJoin || look.pen.joinStyle() == Qt::SvgMiterJoin;
                // Half the width reaches beyond the outline, and a mitred corner up to the limit
                // times that: width 2 with limit 4 gives 4, with round joins 1.
                form.margin =
                    std::max(form.margin, look.pen.widthF() / 2 * (mitre ? std::max(1.0, look.pen.miterLimit()) : 1.0));
            }
            const QByteArray use = " cm /" + resources[form.resource].name + " Do\n";
            for (std::size_t p = i; p < j; ++p) {
                const QPointF to = b.points[p].first;
                // Moves add up in the viewer, so `pen` advances by the printed, rounded step and
                // not the exact one. For x at 0.00004, 0.00008 and 0.00012 the steps print as 0,
                // 0.0001 and 0; rounding each exact step would print 0 three times and let the
                // error grow.
                const QByteArray dx = num(to.x() - pen.x()), dy = num(to.y() - pen.y());
                pen += QPointF(dx.toDouble(), dy.toDouble());
                out += "1 0 0 1 " + dx + ' ' + dy + use;
            }
        });
        out += "Q\n";
    }
    // A batch whose placeholder was not found would vanish from the page, so this fails as well.
    if (std::find(placed.begin(), placed.end(), false) != placed.end())
        return {};
    out += content.mid(at);
    for (const auto &[body, form] : forms) {
        // A viewer clips a form to its /BBox, hence the stroke margin and one unit more on each
        // side.
        const QRectF box = form.bounds.adjusted(-form.margin - 1, -form.margin - 1, form.margin + 1, form.margin + 1);
        resources[form.resource].dict =
            "<< /Type /XObject /Subtype /Form /BBox [" + point(box.topLeft()) + ' ' + point(box.bottomRight()) + "] >>";
    }
    return out;
}

}  // namespace tvn::plot
