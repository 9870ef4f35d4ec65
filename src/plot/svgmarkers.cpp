#include "plot/svgmarkers.h"

#include <map>

#include <QPaintEngine>
#include <QRegularExpression>
#include <QString>

namespace tvn::plot {

namespace {

thread_local SvgMarkerScope *t_scope = nullptr;

// Placeholders sit far left of any page, at whole numbers the generator prints exactly.
constexpr double kPlaceholderX = -99999;

QString num(double v)
{
    return QString::number(v, 'g', 6);
}

// The path's outline as SVG path data, closed sub-paths closed with z (so joins are drawn
// round the whole outline).
QString pathData(const QPainterPath &p)
{
    QString d;
    QPointF start;
    const int n = p.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        if (e.isMoveTo()) {
            d += QStringLiteral("M%1 %2").arg(num(e.x), num(e.y));
            start = e;
        } else if (e.isLineTo()) {
            const bool closes = QPointF(e) == start && (i + 1 == n || p.elementAt(i + 1).isMoveTo());
            d += closes ? QStringLiteral("z") : QStringLiteral("L%1 %2").arg(num(e.x), num(e.y));
        } else if (e.isCurveTo() && i + 2 < n) {
            const QPainterPath::Element c2 = p.elementAt(i + 1), to = p.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(num(e.x), num(e.y), num(c2.x), num(c2.y), num(to.x), num(to.y));
            i += 2;
            if (QPointF(to) == start && (i + 1 == n || p.elementAt(i + 1).isMoveTo()))
                d += QStringLiteral("z");
        }
    }
    return d;
}

QString colorAttrs(const char *what, const QColor &c)
{
    if (!c.isValid() || c.alpha() == 0)
        return QStringLiteral(" %1=\"none\"").arg(QLatin1String(what));
    QString s = QStringLiteral(" %1=\"%2\"").arg(QLatin1String(what), c.name());
    if (c.alpha() != 255)
        s += QStringLiteral(" %1-opacity=\"%2\"").arg(QLatin1String(what), num(c.alphaF()));
    return s;
}

QString strokeAttrs(const QPen &pen)
{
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

}  // namespace

SvgMarkerScope::SvgMarkerScope() : m_saved(t_scope)
{
    t_scope = this;
}

SvgMarkerScope::~SvgMarkerScope()
{
    t_scope = m_saved;
}

SvgMarkerScope *SvgMarkerScope::forPainter(QPainter *painter)
{
    const QPaintEngine *engine = painter ? painter->paintEngine() : nullptr;
    return engine && engine->type() == QPaintEngine::SVG ? t_scope : nullptr;
}

void SvgMarkerScope::place(QPainter *painter, SvgMarkerBatch batch)
{
    const double id = double(m_batches.size());
    m_batches.push_back(std::move(batch));
    QPainterPath p;
    p.moveTo(kPlaceholderX, id);
    p.lineTo(kPlaceholderX + 1, id);
    p.lineTo(kPlaceholderX + 1, id + 1);
    p.closeSubpath();
    painter->setClipping(false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    painter->drawPath(p);
}

QByteArray SvgMarkerScope::substitute(const QByteArray &svg) const
{
    if (m_batches.empty())
        return svg;
    static const QRegularExpression placeholder(QStringLiteral("<path [^>]*d=\"M-99999,(\\d+) [^\"]*\"/>"));
    const QString text = QString::fromUtf8(svg);
    QString out;
    out.reserve(text.size());
    std::map<QString, int> defs, clips;  // path data / clip box -> id number
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const std::size_t k = m.captured(1).toULongLong();
        if (k >= m_batches.size())
            continue;
        out += QStringView(text).mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const SvgMarkerBatch &b = m_batches[k];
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
        out += QStringLiteral("<g%1>\n").arg(clip);
        // consecutive points of one look share a group carrying the look, the uses inherit it
        std::size_t open = b.looks.size();
        int outline = 0, part = 0;
        bool split = false;
        QString filled;
        for (const auto &[p, li] : b.points) {
            if (li >= b.looks.size())
                continue;
            const SvgMarkerLook &look = b.looks[li];
            if (li != open) {
                if (open != b.looks.size())
                    out += QStringLiteral("</g>\n");
                open = li;
                split = !look.fillPart.isEmpty() && look.fill.isValid() && look.fill.alpha() > 0;
                outline = define(look.outline);
                part = split ? define(look.fillPart) : outline;
                filled = colorAttrs("fill", look.fill) + QStringLiteral(" stroke=\"none\"");
                out += QStringLiteral("<g%1>\n").arg(colorAttrs("fill", split ? QColor() : look.fill) +
                                                     strokeAttrs(look.pen));
            }
            const QString xy = QStringLiteral(" x=\"%1\" y=\"%2\"").arg(num(p.x()), num(p.y()));
            // a half-filled marker: its filled part, then its outline
            if (split)
                out += QStringLiteral("<use xlink:href=\"#tvnm%1\"%2%3/>\n").arg(part).arg(xy, filled);
            out += QStringLiteral("<use xlink:href=\"#tvnm%1\"%2/>\n").arg(outline).arg(xy);
        }
        if (open != b.looks.size())
            out += QStringLiteral("</g>\n");
        out += QStringLiteral("</g>");
    }
    out += QStringView(text).mid(at);
    return out.toUtf8();
}

}  // namespace tvn::plot
