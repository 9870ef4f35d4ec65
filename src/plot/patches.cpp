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
    markStale();
}

void Patch::setEdgecolor(const QVariant &c)
{
    const QVariant v = c.isNull() ? QVariant(QStringLiteral("none")) : c;
    toRgba(v);
    m_ec = v;
    markStale();
}

void Patch::setColor(const QVariant &c)
{
    setFacecolor(c);
    setEdgecolor(c);
    markStale();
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
    markStale();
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
    markStale();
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
    markStale();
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

const PropertyTable &Patch::propertyTable()
{
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<Patch>(
                "color", {}, [](const Patch &p) { return QVariant(p.facecolor().toTuple()); },
                [](Patch &p, const QVariant &v) { p.setColor(v); }),
            prop<Patch>(
                "edgecolor", {"ec"}, [](const Patch &p) { return QVariant(p.edgecolor().toTuple()); },
                [](Patch &p, const QVariant &v) { p.setEdgecolor(v); }),
            prop<Patch>(
                "facecolor", {"fc"}, [](const Patch &p) { return QVariant(p.facecolor().toTuple()); },
                [](Patch &p, const QVariant &v) { p.setFacecolor(v); }),
            prop<Patch>(
                "fill", {}, [](const Patch &p) { return QVariant(p.fill()); },
                [](Patch &p, const QVariant &v) { p.setFill(readBool(v)); }),
            prop<Patch>(
                "hatch", {}, [](const Patch &p) { return p.hatch().isEmpty() ? QVariant() : QVariant(p.hatch()); },
                [](Patch &p, const QVariant &v) { p.setHatch(isNone(v) ? QString() : readText(v)); }),
            prop<Patch>(
                "linestyle", {"ls"}, [](const Patch &p) { return QVariant(p.linestyle()); },
                [](Patch &p, const QVariant &v) { p.setLinestyle(isNone(v) ? QStringLiteral("solid") : readText(v)); }),
            prop<Patch>(
                "linewidth", {"lw"}, [](const Patch &p) { return QVariant(p.linewidth()); },
                [](Patch &p, const QVariant &v) { p.setLinewidth(readFloat(v)); }),
        });
    return table;
}

const PropertyTable &Rectangle::propertyTable()
{
    static const PropertyTable table(&Patch::propertyTable(),
                                     {
                                         prop<Rectangle>(
                                             "height", {}, [](const Rectangle &r) { return QVariant(r.height()); },
                                             [](Rectangle &r, const QVariant &v) { r.setHeight(readFloat(v)); }),
                                         prop<Rectangle>(
                                             "width", {}, [](const Rectangle &r) { return QVariant(r.width()); },
                                             [](Rectangle &r, const QVariant &v) { r.setWidth(readFloat(v)); }),
                                         prop<Rectangle>(
                                             "x", {}, [](const Rectangle &r) { return QVariant(r.x()); },
                                             [](Rectangle &r, const QVariant &v) { r.setX(readFloat(v)); }),
                                         prop<Rectangle>(
                                             "xy", {},
                                             [](const Rectangle &r) {
                                                 return QVariant(QVariantList{r.x(), r.y()});
                                             },
                                             [](Rectangle &r, const QVariant &v) {
                                                 const auto [x, y] = readPair(v, QStringLiteral("xy"));
                                                 r.setXy({x, y});
                                             }),
                                         prop<Rectangle>(
                                             "y", {}, [](const Rectangle &r) { return QVariant(r.y()); },
                                             [](Rectangle &r, const QVariant &v) { r.setY(readFloat(v)); }),
                                     });
    return table;
}

const PropertyTable &Polygon::propertyTable()
{
    static const PropertyTable table(&Patch::propertyTable(),
                                     {
                                         prop<Polygon>(
                                             "closed", {}, [](const Polygon &p) { return QVariant(p.closed()); },
                                             [](Polygon &p, const QVariant &v) { p.setClosed(readBool(v)); }),
                                         prop<Polygon>(
                                             "xy", {},
                                             [](const Polygon &p) {
                                                 QVariantList out;
                                                 for (const QPointF &q : p.xy())
                                                     out << QVariant(QVariantList{q.x(), q.y()});
                                                 return QVariant(out);
                                             },
                                             [](Polygon &p, const QVariant &v) {
                                                 std::vector<QPointF> pts;
                                                 for (const QVariant &q : v.toList()) {
                                                     const auto [x, y] = readPair(q, QStringLiteral("xy"));
                                                     pts.emplace_back(x, y);
                                                 }
                                                 p.setXy(std::move(pts));
                                             }),
                                     });
    return table;
}

const PropertyTable &PolyCollection::propertyTable()
{
    const auto tuples = [](const std::vector<Rgba> &cs) {
        QVariantList out;
        for (const Rgba &c : cs)
            out << QVariant(c.toTuple());
        return QVariant(out);
    };
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<PolyCollection>(
                "edgecolor", {"ec", "edgecolors"}, [tuples](const PolyCollection &c) { return tuples(c.edgecolors()); },
                [](PolyCollection &c, const QVariant &v) { c.setEdgecolor(v); }),
            prop<PolyCollection>(
                "facecolor", {"facecolors", "fc"}, [tuples](const PolyCollection &c) { return tuples(c.facecolors()); },
                [](PolyCollection &c, const QVariant &v) { c.setFacecolor(v); }),
            prop<PolyCollection>(
                "linestyle", {"dashes", "linestyles", "ls"},
                [](const PolyCollection &c) { return QVariant(c.linestyle()); },
                [](PolyCollection &c, const QVariant &v) { c.setLinestyle(readText(v)); }),
            prop<PolyCollection>(
                "linewidth", {"linewidths", "lw"},
                [](const PolyCollection &c) {
                    QVariantList out;
                    for (double w : c.linewidths())
                        out << w;
                    return QVariant(out);
                },
                [](PolyCollection &c, const QVariant &v) { c.setLinewidths(readFloats(v)); }),
        });
    return table;
}

}  // namespace tvn::plot
