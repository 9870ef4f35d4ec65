#pragma once
// Artist properties by name: one table per artist class, whose rows (name, aliases, getter,
// setter) come after the rows of the base classes, so set("lw", 2) and get("linewidth") reach
// the same typed setter and getter as setLinewidth()/linewidth(). Values are in the library's
// forms (an int marker stays an int, colours as given, tuples as lists). A row without a getter
// or a setter, or a name given twice, fails when the table is built.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "base/dict.h"
#include "base/errors.h"

namespace tvn::plot {

class Artist;

// Python's AttributeError: an unknown property name.
class AttributeError : public Error {
public:
    using Error::Error;
};

struct PropertyRow {
    QString name;
    QStringList aliases;
    std::function<QVariant(const Artist &)> get;
    std::function<void(Artist &, const QVariant &)> set;
};

class PropertyTable {
public:
    // The rows of `base` (if any) first, then `rows`; std::logic_error for a row without a getter
    // or setter and for a name or alias used twice.
    PropertyTable(const PropertyTable *base, std::vector<PropertyRow> rows);

    // The row of a name or alias; null when unknown.
    const PropertyRow *find(const QString &nameOrAlias) const;
    // The canonical names in table order.
    QStringList names() const;
    const std::vector<PropertyRow> &rows() const { return m_rows; }

private:
    std::vector<PropertyRow> m_rows;
    QHash<QString, int> m_index;  // names and aliases -> row
};

// A row for artist class A: the functions see an A (the table of A is only used for A and its
// subclasses).
template <class A>
PropertyRow prop(QString name, QStringList aliases, std::function<QVariant(const A &)> get,
                 std::function<void(A &, const QVariant &)> set)
{
    PropertyRow r{std::move(name), std::move(aliases), nullptr, nullptr};
    if (get)
        r.get = [get = std::move(get)](const Artist &a) { return get(static_cast<const A &>(a)); };
    if (set)
        r.set = [set = std::move(set)](Artist &a, const QVariant &v) { set(static_cast<A &>(a), v); };
    return r;
}

// setp(artists, **props): sets the properties on every artist, in the record's order; the
// artists of a container (bar, errorbar, stem) each take them. Every name is checked on every
// artist first, so an unknown one (AttributeError) changes nothing.
void setp(const std::vector<std::shared_ptr<Artist>> &artists, const Dict &props);
void setp(const std::shared_ptr<Artist> &artist, const Dict &props);

// Typed readers of keyword values, with Python's conversions and messages: float() takes
// numbers, bools and numeric texts; None is a TypeError.
double readFloat(const QVariant &v);
std::optional<double> readOptionalFloat(const QVariant &v);  // None -> nullopt
int readInt(const QVariant &v);
bool readBool(const QVariant &v);  // Python truth of numbers, texts and lists
QString readText(const QVariant &v);
// A (x, y) pair given as a two-element list.
std::pair<double, double> readPair(const QVariant &v, const QString &what);
// Points as a list of (x, y) pairs, both ways (offsets of collections, vertices of polygons).
QVariant pointsVariant(const std::vector<QPointF> &points);
std::vector<QPointF> readPoints(const QVariant &v, const QString &what);
std::vector<double> readFloats(const QVariant &v);

// Typed readers of a keyword record: the value of `key` or the fallback when absent.
inline const QVariant *kwarg(const Dict &kw, const QString &key)
{
    return kw.find(key);
}
double kwFloat(const Dict &kw, const QString &key, double fallback);
QString kwText(const Dict &kw, const QString &key, const QString &fallback = {});
bool kwBool(const Dict &kw, const QString &key, bool fallback);

}  // namespace tvn::plot
