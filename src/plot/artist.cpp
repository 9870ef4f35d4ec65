/*
 * Implements what artists share: checked setters, stale marks, access to properties by name, hit
 * testing and removal, plus the line style helpers. Stale marks travel up from an artist to its
 * axes or figure, while clearing and detaching walk down through getChildren(). Access by name
 * looks up a row in the table of the artist's own class and runs the typed getter or setter stored
 * there, so both ways of setting a value share the same checks.
 */
#include "plot/artist.h"

#include <cmath>

#include "base/errors.h"
#include "base/executor.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

namespace tvn::plot {

void stopWhenCancelled()
{
    if (tvn::cancelRequested())
        throw JobCancelled();
}

void Artist::setAlpha(std::optional<double> a)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // An empty optional passes and removes the artist's alpha.
    if (a && !(*a >= 0 && *a <= 1))
        throw ValueError(QStringLiteral("alpha (%1) is outside 0-1 range").arg(*a));
    m_alpha = a;
    markStale();
}

void Artist::setStale(bool stale)
{
    m_stale = stale;
    if (!stale)
        return;
    // An axes may have itself as m_axes; without the comparison it would call itself forever. Such
    // an axes passes the mark to the figure instead.
    if (m_axes && static_cast<const Artist *>(m_axes) != this)
        m_axes->markStale();
    else if (m_figure)
        m_figure->markStale();
}

// Clearing a mark does not travel upwards, so the walk cannot mark a parent again.
void clearStale(Artist &root)
{
    root.setStale(false);
    for (const ArtistPtr &c : root.getChildren())
        if (c)
            clearStale(*c);
}

// Only pointers equal to the given ones are reset, so a child that already belongs to another axes
// keeps it. A null argument leaves that kind of pointer alone, and an axes keeps its pointer to
// itself.
void detachTree(Artist &root, const Axes *axes, const Figure *figure)
{
    if (axes && root.axes() == axes && static_cast<const Artist *>(axes) != &root)
        root.setAxes(nullptr);
    if (figure && root.figure() == figure)
        root.setFigure(nullptr);
    for (const ArtistPtr &c : root.getChildren())
        if (c)
            detachTree(*c, axes, figure);
}

const PropertyTable &Artist::propertyTable()
{
    static const PropertyTable table(
        nullptr, {
                     prop<Artist>(
                         "alpha", {}, [](const Artist &a) { return a.alpha() ? QVariant(*a.alpha()) : QVariant(); },
                         [](Artist &a, const QVariant &v) { a.setAlpha(readOptionalFloat(v)); }),
                     prop<Artist>(
                         "clip_on", {}, [](const Artist &a) { return QVariant(a.clipOn()); },
                         [](Artist &a, const QVariant &v) { a.setClipOn(readBool(v)); }),
                     prop<Artist>(
                         "in_layout", {}, [](const Artist &a) { return QVariant(a.inLayout()); },
                         [](Artist &a, const QVariant &v) { a.setInLayout(readBool(v)); }),
                     prop<Artist>(
                         "label", {}, [](const Artist &a) { return QVariant(a.label()); },
                         [](Artist &a, const QVariant &v) { a.setLabel(isNone(v) ? QString() : readText(v)); }),
                     prop<Artist>(
                         "picker", {}, [](const Artist &a) { return a.picker(); },
                         [](Artist &a, const QVariant &v) { a.setPicker(v); }),
                     prop<Artist>(
                         "visible", {}, [](const Artist &a) { return QVariant(a.visible()); },
                         [](Artist &a, const QVariant &v) { a.setVisible(readBool(v)); }),
                     prop<Artist>(
                         "zorder", {},
                         [](const Artist &a) {
                             // as set by name; the library's defaults are ints
                             if (a.m_zorderAsSet.isValid())
                                 return a.m_zorderAsSet;
                             // Whole values come back as int: 2.0 gives 2, while 2.5 stays a
                             // double.
                             return a.zorder() == std::floor(a.zorder()) ? QVariant(int(a.zorder()))
                                                                         : QVariant(a.zorder());
                         },
                         [](Artist &a, const QVariant &v) {
                             // setZorder clears m_zorderAsSet, so the value must be stored after
                             // it. In the other order a 2.0 set by name would read back as the int
                             // 2.
                             a.setZorder(readFloat(v));
                             a.m_zorderAsSet = v;
                         }),
                 });
    return table;
}

void Artist::set(const QString &name, const QVariant &value)
{
    const PropertyRow *row = properties().find(name);
    if (!row)
        throw AttributeError(QStringLiteral("%1.set() got an unexpected keyword argument '%2'").arg(className(), name));
    row->set(*this, value);
}

void Artist::set(const Dict &props)
{
    // a name and its alias together are refused before anything changes, as keyword
    // normalisation does; the values then go in order
    const PropertyTable &table = properties();
    QHash<QString, QString> seen;  // canonical name -> the key that named it
    // With "linewidth" and "lw" in one record, both resolve to "linewidth" and the second throws.
    // An unknown name stands for itself here and throws in the second loop, after the properties
    // before it have been set.
    for (const auto &[key, value] : props) {
        const PropertyRow *row = table.find(key);
        const QString canonical = row ? row->name : key;
        if (const auto it = seen.constFind(canonical); it != seen.constEnd())
            throw TypeError(QStringLiteral("Got both '%1' and '%2', which are aliases of one another").arg(*it, key));
        seen.insert(canonical, key);
    }
    for (const auto &[key, value] : props)
        set(key, value);
}

QVariant Artist::get(const QString &name) const
{
    const PropertyRow *row = properties().find(name);
    if (!row)
        throw AttributeError(QStringLiteral("'%1' object has no attribute 'get_%2'").arg(className(), name));
    return row->get(*this);
}

bool Artist::contains(double x, double y, double radius) const
{
    // Tests the box of the last drawing, widened by the radius: a box from x 10 to 20 with radius
    // 5 is still hit at x 23 if y fits.
    return !m_extent.isNull() && m_extent.padded(radius).contains(x, y);
}

void Artist::remove()
{
    if (!m_remover)
        throw ValueError(QStringLiteral("cannot remove artist"));
    // The callback is moved to a local because it may release the last reference to this artist,
    // which would destroy the member while it runs. No member is touched after the call, and a
    // second remove() throws.
    auto f = std::move(m_remover);
    m_remover = nullptr;
    f();
}

QColor Artist::withAlpha(const QColor &c) const
{
    // A fully transparent colour stays so, otherwise an artist's alpha would make an invisible
    // part appear. Other colours have their alpha replaced, not multiplied: 0.5 under an artist
    // alpha of 0.8 becomes 0.8.
    if (!m_alpha || c.alpha() == 0)
        return c;
    QColor q = c;
    q.setAlphaF(float(*m_alpha));
    return q;
}

QString shortLineStyle(const QString &ls)
{
    if (ls == "-" || ls == "solid")
        return "-";
    if (ls == "--" || ls == "dashed")
        return "--";
    if (ls == "-." || ls == "dashdot")
        return "-.";
    if (ls == ":" || ls == "dotted")
        return ":";
    if (ls == "None" || ls == "none" || ls == " " || ls.isEmpty())
        return "None";
    throw ValueError(QStringLiteral("'%1' is not a valid value for ls; supported values are '-', '--', '-.', ':', "
                                    "'None', ' ', '', 'solid', 'dashed', 'dashdot', 'dotted'")
                         .arg(ls));
}

QString longLineStyle(const QString &ls)
{
    // Normalising first means unknown names throw here as well, and the last return is reached
    // only for "None".
    const QString s = shortLineStyle(ls);
    if (s == "-")
        return "solid";
    if (s == "--")
        return "dashed";
    if (s == "-.")
        return "dashdot";
    if (s == ":")
        return "dotted";
    return "None";
}

std::vector<double> dashPattern(const QString &ls, double linewidth)
{
    const QString s = shortLineStyle(ls);
    QString key;
    if (s == "--")
        key = "lines.dashed_pattern";
    else if (s == "-.")
        key = "lines.dashdot_pattern";
    else if (s == ":")
        key = "lines.dotted_pattern";
    else
        return {};
    std::vector<double> d;
    // A negative width counts as 0, and a scale of 0 falls back to 1 below, so the pattern never
    // collapses to zeros through the width. A pattern of 4, 2 at width 1.5 becomes 6, 3.
    const double scale = rc().flag("lines.scale_dashes") ? std::max(linewidth, 0.0) : 1.0;
    for (const QVariant &v : rc().value(key).toList())
        d.push_back(v.toDouble() * (scale > 0 ? scale : 1.0));
    return d;
}

}  // namespace tvn::plot
