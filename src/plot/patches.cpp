#include "plot/patches.h"

#include "plot/axes.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

QPainterPath mapPath(const QPainterPath &p, const TransformPtr &t)
{
    if (t->isAffine())
        return t->matrix().map(p);
    QPainterPath out;
    for (int i = 0; i < p.elementCount(); ++i) {
        const auto e = p.elementAt(i);
        const QPointF q = t->map({e.x, e.y});
        if (e.isMoveTo())
            out.moveTo(q);
        else
            out.lineTo(q);
    }
    return out;
}

QPainterPath polyPath(const std::vector<QPointF> &pts, bool closed)
{
    QPainterPath p;
    if (pts.empty())
        return p;
    p.moveTo(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i)
        p.lineTo(pts[i]);
    if (closed)
        p.closeSubpath();
    return p;
}

}  // namespace

Patch::Patch()
    : m_fc(rc().value("patch.facecolor")),
      m_ec(rc().flag("patch.force_edgecolor") ? rc().value("patch.edgecolor") : QVariant(QStringLiteral("none"))),
      m_linewidth(rc().number("patch.linewidth"))
{
}

Rgba Patch::facecolor() const
{
    Rgba c = m_fill ? toRgba(m_fc) : Rgba{0, 0, 0, 0};
    if (m_alpha && m_fill)
        c.a = *m_alpha;
    return c;
}

Rgba Patch::edgecolor() const
{
    Rgba c = toRgba(m_ec);
    if (m_alpha && c.a > 0)
        c.a = *m_alpha;
    return c;
}

void Patch::setFacecolor(const QVariant &c)
{
    const QVariant v = c.isNull() ? rc().value("patch.facecolor") : c;
    toRgba(v);
    m_fc = v;
}

void Patch::setEdgecolor(const QVariant &c)
{
    const QVariant v = c.isNull() ? QVariant(QStringLiteral("none")) : c;
    toRgba(v);
    m_ec = v;
}

void Patch::setColor(const QVariant &c)
{
    setFacecolor(c);
    setEdgecolor(c);
}

void Patch::draw(Renderer &r)
{
    m_displayPath = QPainterPath();
    if (!m_visible)
        return;
    m_displayPath = mapPath(path(), transform());
    GraphicsContext gc;
    if (m_clipOn && m_axes)
        gc.clip = m_axes->windowBox();
    gc.color = edgecolor().toQColor();
    gc.linewidth = gc.color.alpha() > 0 ? m_linewidth : 0;
    gc.dashes = dashPattern(m_linestyle, m_linewidth);
    gc.join = Qt::MiterJoin;
    gc.hatch = m_hatch;
    if (!m_hatch.isEmpty() && gc.color.alpha() == 0)
        gc.color = Qt::black;
    const QColor fc = facecolor().toQColor();
    r.drawPath(m_displayPath, gc, fc);
    const QRectF b = m_displayPath.boundingRect();
    m_extent = {b.left(), b.top(), b.right(), b.bottom()};
}

bool Patch::contains(double x, double y, double radius) const
{
    if (m_displayPath.isEmpty())
        return false;
    if (m_displayPath.contains(QPointF(x, y)))
        return true;
    QRectF probe(x - radius, y - radius, 2 * radius, 2 * radius);
    return radius > 0 && m_displayPath.intersects(probe);
}

QPainterPath Rectangle::path() const
{
    return polyPath({m_xy, {m_xy.x() + m_w, m_xy.y()}, {m_xy.x() + m_w, m_xy.y() + m_h}, {m_xy.x(), m_xy.y() + m_h}},
                    true);
}

Polygon::Polygon(std::vector<QPointF> xy, bool closed) : m_closed(closed)
{
    setXy(std::move(xy));
}

void Polygon::setXy(std::vector<QPointF> xy)
{
    if (m_closed && xy.size() > 1 && xy.front() == xy.back())
        xy.pop_back();
    m_xy = std::move(xy);
}

std::vector<QPointF> Polygon::xy() const
{
    std::vector<QPointF> out = m_xy;
    if (m_closed && !out.empty())
        out.push_back(out.front());
    return out;
}

QPainterPath Polygon::path() const
{
    return polyPath(m_xy, m_closed);
}

PolyCollection::PolyCollection(std::vector<std::vector<QPointF>> polys) : m_polys(std::move(polys))
{
    m_fc = {rc().value("patch.facecolor")};
    m_ec = {QStringLiteral("none")};
    m_linewidths = {rc().number("patch.linewidth")};
}

std::vector<Rgba> PolyCollection::facecolors() const
{
    std::vector<Rgba> out;
    for (const QVariant &c : m_fc) {
        Rgba v = toRgba(c);
        if (m_alpha)
            v.a = *m_alpha;
        out.push_back(v);
    }
    return out;
}

std::vector<Rgba> PolyCollection::edgecolors() const
{
    std::vector<Rgba> out;
    for (const QVariant &c : m_ec) {
        Rgba v = toRgba(c);
        if (m_alpha && v.a > 0)
            v.a = *m_alpha;
        if (v.a > 0)
            out.push_back(v);
    }
    return out;
}

void PolyCollection::setFacecolor(const QVariant &c)
{
    QVariantList l;
    if (c.typeId() == QMetaType::QVariantList && !c.toList().isEmpty() &&
        c.toList().front().typeId() != QMetaType::Double && c.toList().front().typeId() != QMetaType::Int)
        l = c.toList();
    else
        l = {c};
    for (const QVariant &v : l)
        toRgba(v);
    m_fc = l;
}

void PolyCollection::setEdgecolor(const QVariant &c)
{
    QVariantList l;
    if (c.typeId() == QMetaType::QVariantList && !c.toList().isEmpty() &&
        c.toList().front().typeId() != QMetaType::Double && c.toList().front().typeId() != QMetaType::Int)
        l = c.toList();
    else
        l = {c};
    for (const QVariant &v : l)
        toRgba(v);
    m_ec = l;
}

void PolyCollection::draw(Renderer &r)
{
    m_display.clear();
    if (!m_visible)
        return;
    const auto fcs = facecolors();
    std::vector<Rgba> ecs;
    for (const QVariant &c : m_ec)
        ecs.push_back(toRgba(c));
    Bbox ext = Bbox::null();
    for (std::size_t i = 0; i < m_polys.size(); ++i) {
        QPainterPath p = mapPath(polyPath(m_polys[i], true), transform());
        GraphicsContext gc;
        if (m_clipOn && m_axes)
            gc.clip = m_axes->windowBox();
        Rgba ec = ecs.empty() ? Rgba{0, 0, 0, 0} : ecs[i % ecs.size()];
        if (m_alpha && ec.a > 0)
            ec.a = *m_alpha;
        gc.color = ec.toQColor();
        gc.linewidth = ec.a > 0 && !m_linewidths.empty() ? m_linewidths[i % m_linewidths.size()] : 0;
        gc.dashes = dashPattern(m_linestyle, gc.linewidth);
        r.drawPath(p, gc, fcs.empty() ? QColor() : fcs[i % fcs.size()].toQColor());
        const QRectF b = p.boundingRect();
        ext = ext.unite({b.left(), b.top(), b.right(), b.bottom()});
        m_display.push_back(std::move(p));
    }
    m_extent = ext;
}

bool PolyCollection::contains(double x, double y, double) const
{
    for (const QPainterPath &p : m_display)
        if (p.contains(QPointF(x, y)))
            return true;
    return false;
}

}  // namespace tvn::plot
