/*
 * Gives QVariant values the meaning of Python values. Each variant is first sorted into a kind,
 * and type names and equality are then decided from that kind instead of the exact Qt type.
 * Equality of nested data is recursive: pyEqual hands dictionaries to Dict's operator==, which
 * calls pyEqual again for their values.
 */
#include "base/dict.h"

#include <cmath>

#include <QDateTime>

namespace tvn {

// A valid variant holding an empty QString is not None, so empty text and a missing value stay
// apart.
bool isNone(const QVariant &v)
{
    return !v.isValid() || v.metaType().id() == QMetaType::Nullptr;
}

// Several Qt types share a kind, so a QStringList counts as a list and a QDate as a datetime.
// Types not named here, such as QVariantMap, end as Other.
PyKind pyKind(const QVariant &v)
{
    if (isNone(v))
        return PyKind::None;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return PyKind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return PyKind::Int;
    case QMetaType::Double:
    case QMetaType::Float:
        return PyKind::Float;
    case QMetaType::QString:
    case QMetaType::QChar:
        return PyKind::Str;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return PyKind::List;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return PyKind::DateTime;
    default:
        break;
    }
    // Dict's type id is assigned at run time and so cannot be a case label; it is compared after
    // the switch.
    if (v.metaType() == QMetaType::fromType<Dict>())
        return PyKind::Dict;
    return PyKind::Other;
}

QString pyTypeName(const QVariant &v)
{
    switch (pyKind(v)) {
    case PyKind::None:
        return QStringLiteral("NoneType");
    case PyKind::Bool:
        return QStringLiteral("bool");
    case PyKind::Int:
        return QStringLiteral("int");
    case PyKind::Float:
        return QStringLiteral("float");
    case PyKind::Str:
        return QStringLiteral("str");
    case PyKind::List:
        return QStringLiteral("list");
    case PyKind::Dict:
        return QStringLiteral("dict");
    case PyKind::DateTime:
        return QStringLiteral("datetime");
    case PyKind::Other:
        break;
    }
    // Kinds without a Python name here show Qt's own type name.
    return QString::fromLatin1(v.typeName());
}

namespace {

// Bool counts as a number, which is what lets True equal 1.
bool isNumber(PyKind k)
{
    return k == PyKind::Bool || k == PyKind::Int || k == PyKind::Float;
}

bool numberEqual(const QVariant &a, PyKind ka, const QVariant &b, PyKind kb)
{
    if (ka == PyKind::Float || kb == PyKind::Float) {
        // Both sides become doubles, which are exact for integers only up to 2^53. The integer
        // 9007199254740993 would round to 9007199254740992.0 and seem equal to it; the fallback
        // compares 9007199254740992 with 9007199254740993 as integers and returns false. NaN fails
        // the size test and then x == y, so it equals nothing. Infinity fails the comparison with
        // the converted integer before it could be cast.
        const double x = a.toDouble(), y = b.toDouble();
        // An int beyond 2^53 compares exactly in Python; fall back to integer comparison there.
        if (ka != PyKind::Float && std::fabs(y) >= 9007199254740992.0)
            return std::trunc(y) == y && double(a.toLongLong()) == y && qlonglong(y) == a.toLongLong();
        if (kb != PyKind::Float && std::fabs(x) >= 9007199254740992.0)
            return std::trunc(x) == x && double(b.toLongLong()) == x && qlonglong(x) == b.toLongLong();
        return x == y;
    }
    if (a.metaType().id() == QMetaType::ULongLong || b.metaType().id() == QMetaType::ULongLong)
        return a.toULongLong() == b.toULongLong() && (a.toLongLong() >= 0) == (b.toLongLong() >= 0);
    return a.toLongLong() == b.toLongLong();
}

}  // namespace

bool pyEqual(const QVariant &a, const QVariant &b)
{
    const PyKind ka = pyKind(a), kb = pyKind(b);
    // Numbers are handled before the kinds are compared, since 1 and 1.0 differ in kind but are
    // equal. After this, different kinds mean unequal.
    if (isNumber(ka) && isNumber(kb))
        return numberEqual(a, ka, b, kb);
    if (ka != kb)
        return false;
    switch (ka) {
    case PyKind::None:
        return true;
    case PyKind::Str:
        return a.toString() == b.toString();
    case PyKind::List: {
        // toList also converts a QStringList, so it can equal a QVariantList with the same texts
        // in the same order.
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!pyEqual(la[i], lb[i]))
                return false;
        return true;
    }
    case PyKind::Dict:
        return a.value<Dict>() == b.value<Dict>();
    case PyKind::DateTime:
        // A QDate is converted to a date-time first, so it can equal the date-time at which that
        // day starts.
        return a.toDateTime() == b.toDateTime();
    default:
        return a == b;
    }
}

// Equal sizes plus every key of this one found in the other give the same key set, so no second
// pass is needed. A missing key is told from a stored None by the null pointer: {"a": None} and
// {"b": None} are unequal.
bool Dict::operator==(const Dict &other) const
{
    if (size() != other.size())
        return false;
    for (const auto &item : *this) {
        const QVariant *v = other.find(item.first);
        if (!v || !pyEqual(item.second, *v))
            return false;
    }
    return true;
}

// The result is a copy, so changing it does not change the stored dictionary; write it back with
// toVariant. A QVariantMap is not converted and reads as empty.
Dict Dict::dict(const QString &key) const
{
    const QVariant *v = find(key);
    return v && isDict(*v) ? v->value<Dict>() : Dict();
}

QVariant Dict::toVariant() const
{
    return QVariant::fromValue(*this);
}

bool Dict::isDict(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<Dict>();
}

}  // namespace tvn
