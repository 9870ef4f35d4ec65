/*
 * Finds artist properties by name and converts loosely typed values to C++ ones. A PropertyTable
 * joins the base rows with its own and maps names and aliases to row positions, and setp consults
 * it to vet names before it sets anything. The read functions branch on a value's Python kind and
 * mostly throw ValueError or TypeError when it does not fit; the kw functions apply them to a key
 * that may be absent.
 */
#include "plot/properties.h"

#include <stdexcept>

#include "base/pyrepr.h"
#include "plot/artist.h"
#include "plot/containers.h"

namespace tvn::plot {

// The base's rows are copied but its index is not: all rows are indexed afresh, so a clash between
// a new name and an inherited one is caught too. A subclass therefore cannot replace a base
// property by repeating its name.
PropertyTable::PropertyTable(const PropertyTable *base, std::vector<PropertyRow> rows)
{
    if (base)
        m_rows = base->m_rows;
    for (auto &r : rows)
        m_rows.push_back(std::move(r));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const PropertyRow &r = m_rows[size_t(i)];
        if (!r.get || !r.set)
            throw std::logic_error("property '" + r.name.toStdString() + "' lacks a getter or a setter");
        for (const QString &key : QStringList{r.name} + r.aliases) {
            if (m_index.contains(key))
                throw std::logic_error("property name '" + key.toStdString() + "' is used twice");
            m_index.insert(key, i);
        }
    }
}

// The pointer leads into m_rows, so it must not outlive the table.
const PropertyRow *PropertyTable::find(const QString &nameOrAlias) const
{
    const auto it = m_index.constFind(nameOrAlias);
    return it == m_index.constEnd() ? nullptr : &m_rows[size_t(*it)];
}

QStringList PropertyTable::names() const
{
    QStringList out;
    for (const PropertyRow &r : m_rows)
        out << r.name;
    return out;
}

double readFloat(const QVariant &v)
{
    switch (pyKind(v)) {
    case PyKind::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case PyKind::Int:
    case PyKind::Float:
        return v.toDouble();
    // Surrounding blanks are accepted, as in Python, so " 2.5 " reads as 2.5, while an empty text
    // is a ValueError.
    case PyKind::Str: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw ValueError(QStringLiteral("could not convert string to float: %1").arg(pyRepr(v)));
        return d;
    }
    default:
        throw TypeError(
            QStringLiteral("float() argument must be a string or a real number, not '%1'").arg(pyTypeName(v)));
    }
}

std::optional<double> readOptionalFloat(const QVariant &v)
{
    if (isNone(v))
        return std::nullopt;
    return readFloat(v);
}

// A float is cut towards zero, so 2.7 gives 2 and -2.7 gives -2, but the text "2.7" is a
// ValueError because only whole-number texts parse.
int readInt(const QVariant &v)
{
    switch (pyKind(v)) {
    case PyKind::Bool:
    case PyKind::Int:
        return v.toInt();
    case PyKind::Float:
        return int(v.toDouble());
    case PyKind::Str: {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw ValueError(QStringLiteral("invalid literal for int() with base 10: %1").arg(pyRepr(v)));
        return n;
    }
    default:
        throw TypeError(QStringLiteral("int() argument must be a string, a bytes-like object or a real number, not "
                                       "'%1'")
                            .arg(pyTypeName(v)));
    }
}

bool readBool(const QVariant &v)
{
    switch (pyKind(v)) {
    case PyKind::None:
        return false;
    case PyKind::Bool:
        return v.toBool();
    case PyKind::Int:
    case PyKind::Float:
        return v.toDouble() != 0;
    // Only emptiness counts for a text, so "False" and "0" are both true.
    case PyKind::Str:
        return !v.toString().isEmpty();
    case PyKind::List:
        return !v.toList().isEmpty();
    case PyKind::Dict:
        return !v.value<Dict>().isEmpty();
    default:
        return v.toBool();
    }
}

QString readText(const QVariant &v)
{
    return pyKind(v) == PyKind::Str ? v.toString() : pyStr(v);
}

std::pair<double, double> readPair(const QVariant &v, const QString &what)
{
    // The size is tested only after the kind, so a value that is not a list fails with the same
    // message as a list of the wrong length. A None inside the pair is a TypeError from readFloat
    // instead.
    const QVariantList l = v.toList();
    if (pyKind(v) != PyKind::List || l.size() != 2)
        throw ValueError(QStringLiteral("%1 must be a pair of numbers, not %2").arg(what, pyRepr(v)));
    return {readFloat(l[0]), readFloat(l[1])};
}

QVariant pointsVariant(const std::vector<QPointF> &points)
{
    QVariantList out;
    out.reserve(qsizetype(points.size()));
    // The explicit QVariant keeps each pair nested. Streaming a bare QVariantList would append its
    // elements, turning (1, 2), (3, 4) into one flat list of four numbers.
    for (const QPointF &p : points)
        out << QVariant(QVariantList{p.x(), p.y()});
    return QVariant(out);
}

// Reverses pointsVariant. One bad pair throws, so no partial result is returned.
std::vector<QPointF> readPoints(const QVariant &v, const QString &what)
{
    std::vector<QPointF> points;
    for (const QVariant &q : v.toList()) {
        const auto [x, y] = readPair(q, what);
        points.emplace_back(x, y);
    }
    return points;
}

// A single value counts as a list of one. Lists are not flattened: an inner list is a TypeError.
std::vector<double> readFloats(const QVariant &v)
{
    if (pyKind(v) != PyKind::List)
        return {readFloat(v)};
    const QVariantList l = v.toList();
    std::vector<double> out;
    out.reserve(size_t(l.size()));
    for (const QVariant &x : l)
        out.push_back(readFloat(x));
    return out;
}

// The fallback serves only an absent key. A key present with the value None still reaches
// readFloat and is a TypeError.
double kwFloat(const Dict &kw, const QString &key, double fallback)
{
    const QVariant *v = kw.find(key);
    return v ? readFloat(*v) : fallback;
}

QString kwText(const Dict &kw, const QString &key, const QString &fallback)
{
    const QVariant *v = kw.find(key);
    return v ? readText(*v) : fallback;
}

// A key present with None reads as false even when the fallback is true.
bool kwBool(const Dict &kw, const QString &key, bool fallback)
{
    const QVariant *v = kw.find(key);
    return v ? readBool(*v) : fallback;
}

namespace {

// Replaces a container by its children at any depth, in order. The container itself is never
// added, null entries are dropped, and an artist reached twice is listed twice.
void flattenArtists(const std::shared_ptr<Artist> &a, std::vector<std::shared_ptr<Artist>> &out)
{
    if (!a)
        return;
    if (dynamic_cast<const Container *>(a.get())) {
        for (const auto &c : a->getChildren())
            flattenArtists(c, out);
        return;
    }
    out.push_back(a);
}

}  // namespace

void setp(const std::vector<std::shared_ptr<Artist>> &artists, const Dict &props)
{
    std::vector<std::shared_ptr<Artist>> all;
    for (const auto &a : artists)
        flattenArtists(a, all);
    // This pass must finish before the first set call, since a name known to one artist may be
    // unknown to a later one. Only names are checked here, not values, and with no artists left
    // after flattening even an unknown name passes.
    for (const auto &a : all)
        for (const auto &[key, value] : props)
            if (!a->properties().find(key))
                throw AttributeError(
                    QStringLiteral("%1.set() got an unexpected keyword argument '%2'").arg(a->className(), key));
    for (const auto &a : all)
        a->set(props);
}

// Going through the list version gives a lone container the same expansion and makes a null artist
// a no-op.
void setp(const std::shared_ptr<Artist> &artist, const Dict &props)
{
    setp(std::vector<std::shared_ptr<Artist>>{artist}, props);
}

}  // namespace tvn::plot
