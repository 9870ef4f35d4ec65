/*
 * Puts marker batches, text and clips into generated SVG in two phases. While painting, place,
 * placeText and noteClip store their data in lists and draw a tiny triangle off the page, whose x
 * tells the kind and whose y is the index in the list. Later substitute works on the finished SVG:
 * withClips first removes the clip marks and applies each clip to what follows, then the other
 * marks give way to real elements. As replacements stand where the marks stood, painting order is
 * kept. Coordinates, the triangle's shape and the search patterns must be changed together.
 */
#include "plot/svgmarkers.h"

#include <map>
#include <optional>

#include <QPaintEngine>
#include <QRegularExpression>
#include <QString>

namespace tvn::plot {

namespace {

// Placeholders sit far left of any page, at whole numbers the generator prints exactly.
constexpr double kPlaceholderX = -99999, kTextPlaceholderX = -99998, kClipPlaceholderX = -99997;

QString num(double v)
{
    // Six significant digits: 0.1 stays "0.1" and 1234567 becomes "1.23457e+06". The decimal point
    // does not depend on the locale. Map keys are built from these strings too, so shapes that
    // print alike share one definition.
    return QString::number(v, 'g', 6);
}

// The path's outline as SVG path data.
QString pathData(const QPainterPath &p)
{
    // The result serves both as the d attribute and as the key by which substitute recognizes an
    // outline it has already defined.
    QString d;
    walkPath(
        p, [&](QPointF e) { d += QStringLiteral("M%1 %2").arg(num(e.x()), num(e.y())); },
        [&](QPointF e) { d += QStringLiteral("L%1 %2").arg(num(e.x()), num(e.y())); },
        [&](QPointF c1, QPointF c2, QPointF to) {
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(num(c1.x()), num(c1.y()), num(c2.x()), num(c2.y()), num(to.x()), num(to.y()));
        },
        [&] { d += QStringLiteral("z"); });
    return d;
}

QString colorAttrs(const char *what, const QColor &c)
{
    // An invalid colour counts as no paint, and callers pass QColor() on purpose to get "none".
    // The returned text starts with a blank so it can be appended directly to a tag.
    if (!c.isValid() || c.alpha() == 0)
        return QStringLiteral(" %1=\"none\"").arg(QLatin1String(what));
    QString s = QStringLiteral(" %1=\"%2\"").arg(QLatin1String(what), c.name());
    // The colour name carries no alpha, so a translucent colour needs its own attribute: alpha 128
    // gives an opacity of 0.501961.
    if (c.alpha() != 255)
        s += QStringLiteral(" %1-opacity=\"%2\"").arg(QLatin1String(what), num(c.alphaF()));
    return s;
}

QString strokeAttrs(const QPen &pen)
{
    // States "none" outright, so the element does not inherit a stroke from a group around it.
    if (pen.style() == Qt::NoPen)
        return QStringLiteral(" stroke=\"none\"");
    QString s = colorAttrs("stroke", pen.color());
    s += QStringLiteral(" stroke-width=\"%1\"").arg(num(pen.widthF()));
    const Qt::PenCapStyle cap = pen.capStyle();
    s += QStringLiteral(" stroke-linecap=\"%1\"")
             .arg(cap == Qt::RoundCap    ? QStringLiteral("round")
                  : cap == Qt::SquareCap ? QStringLiteral("square")
                                         : QStringLiteral("butt"));
    const Qt::PenJoinStyle join = pen.joinStyle();
    s += QStringLiteral(" stroke-linejoin=\"%1\"")
             .arg(join == Qt::RoundJoin   ? QStringLiteral("round")
                  : join == Qt::BevelJoin ? QStringLiteral("bevel")
                                          : QStringLiteral("miter"));
    if (join == Qt::MiterJoin || join == Qt::SvgMiterJoin)
        s += QStringLiteral(" stroke-miterlimit=\"%1\"").arg(num(pen.miterLimit()));
    return s;
}

// One <text> holding each run as a <tspan> with its font and place.
QString textElement(const SvgTextBatch &t)
{
    const QTransform &f = t.frame;
    // A frame that merely shifts is added to the positions: a shift of (10, 20) turns a span at
    // (1, 2) into x 11, y 22. Any other frame is written as a matrix and the spans keep their own
    // coordinates. The comparison works because Qt orders the transform types from simple to
    // general.
    const bool moves = f.type() <= QTransform::TxTranslate;
    // Preserving white space keeps runs of blanks and blanks at the edge of a span, which SVG
    // would otherwise collapse.
    QString s = QStringLiteral("<text xml:space=\"preserve\"%1 stroke=\"none\"").arg(colorAttrs("fill", t.color));
    if (!moves)
        s += QStringLiteral(" transform=\"matrix(%1,%2,%3,%4,%5,%6)\"")
                 .arg(num(f.m11()), num(f.m12()), num(f.m21()), num(f.m22()), num(f.dx()), num(f.dy()));
    s += QLatin1Char('>');
    for (const SvgTextSpan &span : t.spans) {
        const QPointF at = moves ? f.map(span.at) : span.at;
        const QFont &font = span.font;
        // Fonts have to be sized in points, since pointSizeF returns -1 for a font set in pixels.
        // The four values go in with a single arg call, so a percent sign in the family name is
        // not taken for a place marker.
        s += QStringLiteral("<tspan x=\"%1\" y=\"%2\" font-family=\"%3\" font-size=\"%4\"")
                 .arg(num(at.x()), num(at.y()), font.family().toHtmlEscaped(), num(font.pointSizeF()));
        if (font.weight() != QFont::Normal)
            s += QStringLiteral(" font-weight=\"%1\"").arg(int(font.weight()));
        if (font.style() != QFont::StyleNormal)
            s += font.style() == QFont::StyleItalic ? QStringLiteral(" font-style=\"italic\"")
                                                    : QStringLiteral(" font-style=\"oblique\"");
        // The text is appended rather than passed through arg, and it is escaped so that
        // characters such as < and & cannot break the markup.
        s += QLatin1Char('>') + span.text.toHtmlEscaped() + QStringLiteral("</tspan>");
    }
    return s + QStringLiteral("</text>");
}

// An SVG "matrix(a,b,c,d,e,f)" transform attribute; identity for none or another form.
QTransform svgTransform(const QString &attrs)
{
    static const QRegularExpression matrix(QStringLiteral(
        "\\btransform=\"matrix\\(([^,\\s]+)[,\\s]+([^,\\s]+)[,\\s]+([^,\\s]+)[,\\s]+([^,\\s]+)[,\\s]+([^,"
        "\\s]+)[,\\s]+([^)\\s]+)\\s*\\)\""));
    const QRegularExpressionMatch m = matrix.match(attrs);
    if (!m.hasMatch())
        return {};
    // SVG lists a to f in the order this constructor takes its values, so they pass straight
    // through.
    return QTransform(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble(), m.captured(5).toDouble(), m.captured(6).toDouble());
}

// The outline of a clip as a clip path's content: a rectangle where it is one.
QString clipContent(const QPainterPath &clip)
{
    const QRectF box = clip.boundingRect();
    // An empty clip hides everything. The rectangle without area states that explicitly and spares
    // the steps below an empty outline.
    if (clip.isEmpty())
        return QStringLiteral("<rect x=\"0\" y=\"0\" width=\"0\" height=\"0\"/>");
    bool rect = clip.elementCount() <= 5;
    for (int i = 0; i < clip.elementCount() && rect; ++i) {
        const QPainterPath::Element e = clip.elementAt(i);
        rect = (e.isMoveTo() || e.isLineTo()) && (e.x == box.left() || e.x == box.right()) &&
               (e.y == box.top() || e.y == box.bottom());
    }
    if (rect)
        return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>")
            .arg(num(box.x()), num(box.y()), num(box.width()), num(box.height()));
    // SVG fills by the nonzero rule unless told otherwise, so the attribute is needed for odd-even
    // paths alone.
    return QStringLiteral("<path d=\"%1\"%2/>")
        .arg(pathData(clip), clip.fillRule() == Qt::OddEvenFill ? QStringLiteral(" clip-rule=\"evenodd\"") : QString());
}

}  // namespace

// Moves the positions and the clip but not the looks, so markers keep their size under a scaling
// transform. The clip stays an upright rectangle; under a rotation mapRect returns the box around
// the turned one.
void moveBatch(SvgMarkerBatch &batch, const QTransform &t)
{
    if (t.isIdentity())
        return;
    for (auto &[p, look] : batch.points)
        p = t.map(p);
    if (batch.clip)
        batch.clip = t.mapRect(*batch.clip);
}

void SvgMarkerScope::placeholder(QPainter *painter, double x, double id)
{
    // Writes a path starting with the kind and the index, such as M-99999,2 for the third marker
    // batch. The patterns read that first point and ignore the rest of the triangle.
    QPainterPath p;
    p.moveTo(x, id);
    p.lineTo(x + 1, id);
    p.lineTo(x + 1, id + 1);
    p.closeSubpath();
    // Clipping is turned off so the mark is not clipped away. The painter keeps the changed clip,
    // pen and brush, so a caller that goes on drawing with them must save and restore around this
    // call.
    painter->setClipping(false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    painter->drawPath(p);
}

void SvgMarkerScope::place(QPainter *painter, SvgMarkerBatch batch)
{
    // the batch is in device units before the painter's own move (a tight save's shift)
    moveBatch(batch, painter->transform());
    // The batch is stored first, so its index is the new size minus one.
    m_batches.push_back(std::move(batch));
    placeholder(painter, kPlaceholderX, double(m_batches.size() - 1));
}

void SvgMarkerScope::placeText(QPainter *painter, SvgTextBatch batch)
{
    // The batch goes in unmoved, unlike markers: its frame is applied later by textElement.
    m_texts.push_back(std::move(batch));
    placeholder(painter, kTextPlaceholderX, double(m_texts.size() - 1));
}

void SvgMarkerScope::noteClipOf(QPainter *painter)
{
    // A painter without a scope is left alone, so drawing code can call this for any painter.
    if (SvgMarkerScope *scope = forPainter(painter))
        scope->noteClip(painter);
}

void SvgMarkerScope::noteClip(QPainter *painter)
{
    // An empty optional stands for no clip. The path is taken in device units, so the same clip
    // compares equal even after the painter's transform has changed.
    std::optional<QPainterPath> now;
    if (painter->hasClipping())
        now = painter->transform().map(painter->clipPath());
    // unchanged, or still unclipped from the start: nothing to mark
    if (m_clips.empty() ? !now : m_clips.back() == now)
        return;
    // Drawing unclipped, then twice under one clip, then unclipped again stores two entries: the
    // clip and an empty one that ends it.
    m_clips.push_back(std::move(now));
    // The placeholder switches clipping off and changes pen and brush. Without the restore, the
    // drawing that caused this call would go on without its clip.
    painter->save();
    placeholder(painter, kClipPlaceholderX, double(m_clips.size() - 1));
    painter->restore();
}

// Walks once over the tags and tracks what is in force at each: the summed transform of the open
// groups, whether it is inside definitions or text, and the current clip. Drawn elements get a
// reference to that clip, and everything else is copied unchanged. Marker and text marks stay in
// place for substitute.
QString SvgMarkerScope::withClips(const QString &svg) const
{
    if (m_clips.empty())
        return svg;
    // Captures the closing slash, the name, the attributes and the slash of an empty element. It
    // relies on attribute values without a bare > sign.
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z][\\w:-]*)([^>]*?)(/?)>"));
    static const QRegularExpression placeholderD(QStringLiteral("\\bd=\"M-(99999|99998|99997),(\\d+) "));
    static const QStringList drawn = {"path", "polyline", "polygon", "rect",   "image",
                                      "text", "line",     "ellipse", "circle", "use"};
    QString out;
    out.reserve(svg.size() + svg.size() / 4);
    std::map<QString, int> ids;  // clip path content -> id number
    // The identity at the bottom is not popped, so groups.back() is valid even outside any group.
    std::vector<QTransform> groups{QTransform()};
    int defs = 0, texts = 0;
    std::optional<QPainterPath> clip;
    // the clip-path attribute of an element drawn in user space `user` (to device units), its
    // clip path defined before it where it is new
    auto reference = [&](const QTransform &user, QString &before) {
        // A clip path is read in the user space of the element that refers to it, so the device
        // clip is mapped back first. Under a scale of 2, a clip 100 wide in device units is
        // written as 50.
        const QString content = clipContent(user.inverted().map(*clip));
        // The number is taken before the insertion, so ids run 0, 1, 2. A known content keeps its
        // old number and adds no new definition.
        auto [slot, fresh] = ids.try_emplace(content, int(ids.size()));
        if (fresh)
            before +=
                QStringLiteral("<defs><clipPath id=\"tvnp%1\">%2</clipPath></defs>\n").arg(slot->second).arg(content);
        return QStringLiteral(" clip-path=\"url(#tvnp%1)\"").arg(slot->second);
    };
    // Marks how far svg has been copied. Tags that are passed over need no output of their own,
    // since the next copied stretch includes them.
    qsizetype at = 0;
    for (auto it = tag.globalMatch(svg); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool closing = !m.capturedView(1).isEmpty(), empty = !m.capturedView(4).isEmpty();
        const QString name = m.captured(2), attrs = m.captured(3);
        if (closing) {
            // Groups inside definitions are not pushed when they open, so their end tags must not
            // pop anything either.
            if (name == QLatin1String("defs"))
                --defs;
            else if (name == QLatin1String("text") && texts > 0)
                --texts;
            else if (name == QLatin1String("g") && defs == 0 && groups.size() > 1)
                groups.pop_back();
            continue;
        }
        if (name == QLatin1String("defs")) {
            defs += empty ? 0 : 1;
            continue;
        }
        // Shapes in definitions are not drawn where they stand, and the parts of a text are
        // covered by the clip on the text element itself.
        if (defs > 0 || texts > 0)
            continue;
        if (name == QLatin1String("g")) {
            // In Qt's order the left factor acts first, so the inner transform precedes the outer:
            // with scale 2 inside a shift by 10, x = 3 becomes 6 and then 16. An empty group has
            // no end tag and is not pushed.
            if (!empty)
                groups.push_back(svgTransform(attrs) * groups.back());
            continue;
        }
        if (!drawn.contains(name))
            continue;
        const QRegularExpressionMatch ph =
            name == QLatin1String("path") ? placeholderD.match(attrs) : QRegularExpressionMatch();
        const QString kind = ph.hasMatch() ? ph.captured(1) : QString();
        if (kind == QLatin1String("99997")) {
            // a change of clip: the mark goes, with the line it stands on
            out += QStringView(svg).mid(at, m.capturedStart() - at);
            at = m.capturedEnd();
            if (at < svg.size() && svg[at] == QLatin1Char('\n'))
                ++at;
            // The entry may be an empty optional, which ends the clipping for the elements that
            // follow. An index outside the list leaves the clip as it was.
            const std::size_t k = ph.captured(2).toULongLong();
            if (k < m_clips.size())
                clip = m_clips[k];
            continue;
        }
        // Counted before the test for a clip, so the depth is right even while nothing is clipped.
        if (name == QLatin1String("text") && !empty)
            ++texts;
        // marker batches carry their own clip
        if (!clip || kind == QLatin1String("99999"))
            continue;
        out += QStringView(svg).mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        QString before;
        // An attribute on the mark would vanish with it, hence the group. The group has no
        // transform, so its user space is that of the enclosing groups.
        if (kind == QLatin1String("99998")) {
            // a text batch replaces its mark whole: the clip goes on a group around it
            const QString attr = reference(groups.back(), before);
            out += before + QStringLiteral("<g%1>").arg(attr) + m.captured(0) + QStringLiteral("</g>");
            continue;
        }
        // The element's own transform is part of the space its clip is read in, so it is included
        // here. The captured slash is written back, so empty elements stay empty.
        const QString attr = reference(svgTransform(attrs) * groups.back(), before);
        out += before + QLatin1Char('<') + name + attr + attrs + m.captured(4) + QLatin1Char('>');
    }
    out += QStringView(svg).mid(at);
    return out;
}

// Clips go in first because withClips has to find the text and marker marks still in their places.
// With nothing stored the bytes are returned as they came.
QByteArray SvgMarkerScope::substitute(const QByteArray &generated) const
{
    if (m_batches.empty() && m_texts.empty() && m_clips.empty())
        return generated;
    static const QRegularExpression placeholder(QStringLiteral("<path [^>]*d=\"M-(99999|99998),(\\d+) [^\"]*\"/>"));
    const QString text = withClips(QString::fromUtf8(generated));
    QString out;
    out.reserve(text.size());
    // These maps live for the whole document, so batches that use the same outline or clip box
    // share one definition.
    std::map<QString, int> defs, clips;  // path data / clip box -> id number
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const std::size_t k = m.captured(2).toULongLong();
        const bool isText = m.captured(1) == QLatin1String("99998");
        // Leaves a path that merely looks like a mark in the output; as at does not move, it is
        // copied with the next stretch.
        if (k >= (isText ? m_texts.size() : m_batches.size()))
            continue;
        out += QStringView(text).mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        if (isText) {
            out += textElement(m_texts[k]);
            continue;
        }
        const SvgMarkerBatch &b = m_batches[k];
        // Returns the id of an outline and, when it is new, writes the definition to out at once.
        // It must therefore be called between elements, not while one is half written.
        auto define = [&](const QPainterPath &path) {
            const QString d = pathData(path);
            auto [slot, fresh] = defs.try_emplace(d, int(defs.size()));
            if (fresh)
                out += QStringLiteral("<defs><path id=\"tvnm%1\" d=\"%2\"%3/></defs>\n")
                           .arg(slot->second)
                           .arg(d, path.fillRule() == Qt::OddEvenFill ? QStringLiteral(" fill-rule=\"evenodd\"")
                                                                      : QString());
            return slot->second;
        };
        QString clip;
        // The batch brings its own clip, which is why withClips passes marker marks by. The tvnc
        // ids are counted apart from the tvnp ids there and cannot collide with them.
        if (b.clip) {
            const QRectF &c = *b.clip;
            const QString key =
                QStringLiteral("%1 %2 %3 %4").arg(num(c.x()), num(c.y()), num(c.width()), num(c.height()));
            auto [slot, fresh] = clips.try_emplace(key, int(clips.size()));
            if (fresh)
                out += QStringLiteral("<defs><clipPath id=\"tvnc%1\"><rect x=\"%2\" y=\"%3\" width=\"%4\" "
                                      "height=\"%5\"/></clipPath></defs>\n")
                           .arg(slot->second)
                           .arg(num(c.x()), num(c.y()), num(c.width()), num(c.height()));
            clip = QStringLiteral(" clip-path=\"url(#tvnc%1)\"").arg(slot->second);
        }
        // a marker's uses at one point; a half-filled marker: its filled part, then its outline.
        // A look shared by a run of points sits on a group around them, a lone point carries it.
        auto uses = [&](const QPointF &p, const SvgMarkerLook &look, bool ownLook) {
            // Two shapes are needed when the look has a separate part to fill and a visible colour
            // for it. Otherwise the outline carries both fill and stroke.
            const bool split = !look.fillPart.isEmpty() && look.fill.isValid() && look.fill.alpha() > 0;
            const int outline = define(look.outline), part = split ? define(look.fillPart) : outline;
            const QString xy = QStringLiteral(" x=\"%1\" y=\"%2\"").arg(num(p.x()), num(p.y()));
            if (split)
                out += QStringLiteral("<use xlink:href=\"#tvnm%1\"%2%3 stroke=\"none\"/>\n")
                           .arg(part)
                           .arg(xy, colorAttrs("fill", look.fill));
            // For a split marker the outline is written with fill "none", because filling it would
            // paint over the part drawn just before. Without ownLook the attributes stay empty and
            // the group's are inherited.
            const QString own =
                ownLook ? colorAttrs("fill", split ? QColor() : look.fill) + strokeAttrs(look.pen) : QString();
            out += QStringLiteral("<use xlink:href=\"#tvnm%1\"%2%3/>\n").arg(outline).arg(xy, own);
        };
        // One group clips the whole batch, so the single uses need no reference of their own.
        if (!clip.isEmpty())
            out += QStringLiteral("<g%1>\n").arg(clip);
        forEachRun(b, [&](const SvgMarkerLook &look, std::size_t i, std::size_t j) {
            // The run covers the points from i up to but not including j. Three points of one look
            // give one group with three short uses, while a lone point saves the group and carries
            // its attributes.
            if (j - i == 1) {
                uses(b.points[i].first, look, true);
                return;
            }
            const bool split = !look.fillPart.isEmpty() && look.fill.isValid() && look.fill.alpha() > 0;
            define(look.outline);  // defined before the group opens
            if (split)
                define(look.fillPart);
            out +=
                QStringLiteral("<g%1>\n").arg(colorAttrs("fill", split ? QColor() : look.fill) + strokeAttrs(look.pen));
            for (std::size_t k = i; k < j; ++k)
                uses(b.points[k].first, look, false);
            out += QStringLiteral("</g>\n");
        });
        if (!clip.isEmpty())
            out += QStringLiteral("</g>\n");
    }
    // Copies the rest after the last replaced mark, which is the whole text if none matched.
    out += QStringView(text).mid(at);
    return out.toUtf8();
}

}  // namespace tvn::plot
