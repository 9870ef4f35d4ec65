#include "plot/collections.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "plot/axes.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

bool isNoneColor(const QVariant &c)
{
    return c.typeId() == QMetaType::QString && c.toString().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0;
}

QVariant tuples(const std::vector<Rgba> &cs)
{
    QVariantList out;
    for (const Rgba &c : cs)
        out << QVariant(c.toTuple());
    return out;
}

// Squared distance from p to the segment a-b.
double segmentDistance2(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + t * d - p;
    return q.x() * q.x() + q.y() * q.y();
}

}  // namespace

// --- Collection ---

Collection::Collection()
{
    m_fc = {rc().value("patch.facecolor")};
    m_ec = {QStringLiteral("none")};
    m_linewidths = {rc().value("patch.linewidth").toDouble()};
    m_antialiased = rc().value("patch.antialiased").toBool();
}

QVariantList Collection::colorList(const QVariant &c)
{
    QVariantList l;
    // a list of numbers is one RGB(A) colour; a list of anything else is a list of colours
    if (c.typeId() == QMetaType::QVariantList && !c.toList().isEmpty() &&
        c.toList().front().typeId() != QMetaType::Double && c.toList().front().typeId() != QMetaType::Int)
        l = c.toList();
    else
        l = {c};
    for (const QVariant &v : l)
        if (!(v.typeId() == QMetaType::QString && v.toString() == QLatin1String("face")))
            plot::toRgba(v);  // ValueError before anything changes
    return l;
}

void Collection::setFacecolor(const QVariant &c)
{
    m_fc = colorList(c.isValid() && !c.isNull() ? c : rc().value("patch.facecolor"));
    markStale();
}

void Collection::setEdgecolor(const QVariant &c)
{
    m_ec = colorList(c.isValid() && !c.isNull() ? c : rc().value("patch.edgecolor"));
    markStale();
}

void Collection::setColor(const QVariant &c)
{
    const QVariantList l = colorList(c);
    m_fc = l;
    m_ec = l;
    markStale();
}

std::vector<Rgba> Collection::mapped() const
{
    return toRgba(m_array, m_alpha);
}

std::vector<Rgba> Collection::facecolors() const
{
    if (m_hasArray && mapsFace() && !(m_fc.size() == 1 && isNoneColor(m_fc.front())))
        return mapped();
    std::vector<Rgba> out;
    for (const QVariant &c : m_fc) {
        if (isNoneColor(c))
            continue;
        out.push_back(plot::toRgba(c, m_alpha));
    }
    return out;
}

std::vector<Rgba> Collection::edgecolors() const
{
    if (m_ec.size() == 1 && m_ec.front().typeId() == QMetaType::QString && m_ec.front().toString() == "face")
        return facecolors();
    if (m_hasArray && !mapsFace() && !(m_ec.size() == 1 && isNoneColor(m_ec.front())))
        return mapped();
    std::vector<Rgba> out;
    for (const QVariant &c : m_ec) {
        if (isNoneColor(c))
            continue;
        out.push_back(plot::toRgba(c, m_alpha));
    }
    return out;
}

void Collection::setLinewidths(std::vector<double> w)
{
    if (w.empty())
        w = {rc().value("patch.linewidth").toDouble()};
    for (double v : w)
        if (!(v >= 0))
            throw ValueError(QStringLiteral("line widths must be non-negative numbers"));
    m_linewidths = std::move(w);
    markStale();
}

QStringList Collection::linestyles() const
{
    QStringList out;
    for (const QString &s : m_linestyles)
        out << longLineStyle(s);
    return out;
}

void Collection::setLinestyles(const QStringList &ls)
{
    QStringList s;
    for (const QString &l : ls)
        s << shortLineStyle(l);
    if (s.isEmpty())
        s << QStringLiteral("-");
    m_linestyles = s;
    markStale();
}

const PropertyTable &Collection::propertyTable()
{
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<Collection>(
                "antialiased", {"aa", "antialiaseds"}, [](const Collection &c) { return QVariant(c.antialiased()); },
                [](Collection &c, const QVariant &v) { c.setAntialiased(readBool(v)); }),
            prop<Collection>(
                "color", {}, [](const Collection &c) { return tuples(c.facecolors()); },
                [](Collection &c, const QVariant &v) { c.setColor(v); }),
            prop<Collection>(
                "edgecolor", {"ec", "edgecolors"}, [](const Collection &c) { return tuples(c.edgecolors()); },
                [](Collection &c, const QVariant &v) { c.setEdgecolor(v); }),
            prop<Collection>(
                "facecolor", {"facecolors", "fc"}, [](const Collection &c) { return tuples(c.facecolors()); },
                [](Collection &c, const QVariant &v) { c.setFacecolor(v); }),
            prop<Collection>(
                "linestyle", {"dashes", "linestyles", "ls"},
                [](const Collection &c) {
                    const QStringList l = c.linestyles();
                    return l.size() == 1 ? QVariant(l.front()) : QVariant(l);
                },
                [](Collection &c, const QVariant &v) {
                    QStringList l;
                    if (v.typeId() == QMetaType::QVariantList)
                        for (const QVariant &s : v.toList())
                            l << readText(s);
                    else
                        l << readText(v);
                    c.setLinestyles(l);
                }),
            prop<Collection>(
                "linewidth", {"linewidths", "lw"},
                [](const Collection &c) {
                    QVariantList out;
                    for (double w : c.linewidths())
                        out << w;
                    return QVariant(out);
                },
                [](Collection &c, const QVariant &v) { c.setLinewidths(readFloats(v)); }),
            prop<Collection>(
                "clim", {},
                [](const Collection &c) {
                    const auto [lo, hi] = c.clim();
                    return QVariant(QVariantList{lo ? QVariant(*lo) : QVariant(), hi ? QVariant(*hi) : QVariant()});
                },
                [](Collection &c, const QVariant &v) {
                    const QVariantList l = v.toList();
                    if (l.size() != 2)
                        throw ValueError(QStringLiteral("clim must be a (vmin, vmax) pair"));
                    c.setClim(readOptionalFloat(l[0]), readOptionalFloat(l[1]));
                }),
        });
    return table;
}

// --- LineCollection ---

LineCollection::LineCollection(std::vector<Segment> segments) : m_segments(std::move(segments))
{
    m_fc = {QStringLiteral("none")};
    m_ec = {rc().value("lines.color")};
    m_linewidths = {rc().value("lines.linewidth").toDouble()};
    m_antialiased = rc().value("lines.antialiased").toBool();
    m_zorder = 2;
}

Bbox LineCollection::dataBounds() const
{
    Bbox b = Bbox::null();
    for (const Segment &s : m_segments)
        for (const QPointF &p : s)
            if (std::isfinite(p.x()) && std::isfinite(p.y()))
                b = b.unite({p.x(), p.y(), p.x(), p.y()});
    return b;
}

void LineCollection::draw(Renderer &r)
{
    m_display.clear();
    m_extent = Bbox::null();
    if (!m_visible)
        return;
    if (m_hasArray)
        m_norm->autoscaleNone(m_array.data(), m_array.size());
    const std::vector<Rgba> ecs = edgecolors();
    if (ecs.empty())
        return;
    const TransformPtr t = transform();
    std::vector<double> xs, ys;
    Bbox ext = Bbox::null();
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const Segment &s = m_segments[i];
        xs.resize(s.size());
        ys.resize(s.size());
        for (std::size_t k = 0; k < s.size(); ++k) {
            xs[k] = s[k].x();
            ys[k] = s[k].y();
        }
        t->mapMany(xs.data(), ys.data(), s.size());
        std::vector<QPointF> disp(s.size());
        for (std::size_t k = 0; k < s.size(); ++k) {
            disp[k] = {xs[k], ys[k]};
            if (std::isfinite(xs[k]) && std::isfinite(ys[k]))
                ext = ext.unite({xs[k], ys[k], xs[k], ys[k]});
        }
        GraphicsContext gc;
        if (m_clipOn && m_axes)
            gc.clip = m_axes->windowBox();
        gc.color = ecs[i % ecs.size()].toQColor();
        gc.linewidth = m_linewidths[i % m_linewidths.size()];
        gc.dashes = dashPattern(m_linestyles[int(i % std::size_t(m_linestyles.size()))], gc.linewidth);
        gc.antialiased = m_antialiased;
        gc.cap = Qt::FlatCap;
        if (gc.linewidth > 0 && gc.color.alpha() > 0)
            r.drawPolyline(xs.data(), ys.data(), s.size(), gc);
        m_display.push_back(std::move(disp));
    }
    m_extent = ext;
}

bool LineCollection::contains(double x, double y, double radius) const
{
    const double r2 = radius * radius;
    for (const auto &s : m_display)
        for (std::size_t k = 1; k < s.size(); ++k)
            if (segmentDistance2({x, y}, s[k - 1], s[k]) <= r2)
                return true;
    return false;
}

const PropertyTable &LineCollection::propertyTable()
{
    static const PropertyTable table(&Collection::propertyTable(),
                                     {
                                         prop<LineCollection>(
                                             "segments", {"paths", "verts"},
                                             [](const LineCollection &c) {
                                                 QVariantList out;
                                                 for (const auto &s : c.segments()) {
                                                     QVariantList pts;
                                                     for (const QPointF &p : s)
                                                         pts << QVariant(QVariantList{p.x(), p.y()});
                                                     out << QVariant(pts);
                                                 }
                                                 return QVariant(out);
                                             },
                                             [](LineCollection &c, const QVariant &v) {
                                                 std::vector<LineCollection::Segment> segs;
                                                 for (const QVariant &s : v.toList()) {
                                                     LineCollection::Segment seg;
                                                     for (const QVariant &p : s.toList()) {
                                                         const auto [x, y] = readPair(p, QStringLiteral("segments"));
                                                         seg.emplace_back(x, y);
                                                     }
                                                     segs.push_back(std::move(seg));
                                                 }
                                                 c.setSegments(std::move(segs));
                                             }),
                                     });
    return table;
}

}  // namespace tvn::plot
