/*
 * Reads typed values out of dictionaries and throws where the key or the kind does not fit. The
 * by-key readers look the value up, then pass it to the matching require function with the key as
 * the parameter's name, so one set of checks serves both ways of reading. Kinds are tested on the
 * variant's type before conversion, because QVariant's own conversions would otherwise turn
 * unsuitable values into defaults without an error.
 */
#include "base/dictread.h"

#include <QVariantHash>
#include <QVariantMap>

#include "base/errors.h"

namespace tvn {

namespace {

QLatin1String typeText(const QVariant &v)
{
    return QLatin1String(v.isValid() ? v.typeName() : "None");
}

// Does not return, so the conversion after each check runs only for an accepted type. For a
// QString passed as "n" where an integer is needed, the text is "n must be an integer, not
// QString": the type shown is Qt's name.
[[noreturn]] void wrongKind(const QVariant &v, const char *name, const char *kind)
{
    throw TypeError(QStringLiteral("%1 must be %2, not %3").arg(QLatin1String(name), QLatin1String(kind), typeText(v)));
}

// Entries go in by the source's iteration order: sorted by key for a QVariantMap, in no dependable
// order for a QVariantHash.
template <class Map> Dict toDict(const Map &m)
{
    Dict d;
    for (auto it = m.constBegin(); it != m.constEnd(); ++it)
        d.insert(it.key(), it.value());
    return d;
}

}  // namespace

std::optional<Dict> recordArg(const QVariant &record, const char *argName)
{
    // Tested before the type, so a null variant of whatever type reads as None. An empty
    // dictionary is still a record and does not become nullopt.
    if (!record.isValid() || record.isNull())
        return std::nullopt;
    if (Dict::isDict(record))
        return record.value<Dict>();
    if (record.typeId() == QMetaType::QVariantMap)
        return toDict(record.toMap());
    if (record.typeId() == QMetaType::QVariantHash)
        return toDict(record.toHash());
    throw TypeError(QStringLiteral("%1 must be a dictionary or None, not %2")
                        .arg(QLatin1String(argName), QLatin1String(record.typeName())));
}

// The reference points into d, so d must outlive it and must not be a temporary. A key that is
// present with None is returned, not reported as missing.
const QVariant &requiredValue(const Dict &d, const char *key)
{
    if (const QVariant *v = d.find(QString::fromUtf8(key)))
        return *v;
    throw KeyError(QStringLiteral("'%1'").arg(QString::fromUtf8(key)));
}

// Narrower than pyKind's Int: the character types are left out here.
bool isIntegerVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isNumberVariant(const QVariant &v)
{
    return isIntegerVariant(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Nothing is parsed or rounded: the text "5" and the number 5.0 are both refused.
long long requireInteger(const QVariant &v, const char *name)
{
    if (!isIntegerVariant(v))
        wrongKind(v, name, "an integer");
    return v.toLongLong();
}

// True reads as 1.0. Integers beyond 2^53 may lose their last digits in the conversion:
// 9007199254740993 becomes 9007199254740992.0.
double requireNumber(const QVariant &v, const char *name)
{
    if (!isNumberVariant(v) && v.typeId() != QMetaType::Bool)
        wrongKind(v, name, "a number");
    return v.toDouble();
}

// The integers 0 and 1 are refused, although pyEqual finds them equal to False and True.
bool requireBool(const QVariant &v, const char *name)
{
    if (v.typeId() != QMetaType::Bool)
        wrongKind(v, name, "a truth value");
    return v.toBool();
}

QString requireText(const QVariant &v, const char *name)
{
    if (v.typeId() != QMetaType::QString)
        wrongKind(v, name, "a text");
    return v.toString();
}

// Only a QVariantList passes. A QStringList is refused, though pyKind calls it a list.
QVariantList requireList(const QVariant &v, const char *name)
{
    if (v.typeId() != QMetaType::QVariantList)
        wrongKind(v, name, "a list");
    return v.toList();
}

namespace {
// The lookup that does not throw: a null pointer means the key is absent, which is the only case
// that selects a fallback.
const QVariant *findKey(const Dict &d, const char *key)
{
    return d.find(QString::fromUtf8(key));
}
}  // namespace

long long readInteger(const Dict &d, const char *key)
{
    return requireInteger(requiredValue(d, key), key);
}
long long readInteger(const Dict &d, const char *key, long long fallback)
{
    const QVariant *v = findKey(d, key);
    // A present value is always checked. With {"n": None} and fallback 7, this throws "n must be
    // an integer, not None" instead of returning 7.
    return v ? requireInteger(*v, key) : fallback;
}
double readNumber(const Dict &d, const char *key)
{
    return requireNumber(requiredValue(d, key), key);
}
double readNumber(const Dict &d, const char *key, double fallback)
{
    const QVariant *v = findKey(d, key);
    return v ? requireNumber(*v, key) : fallback;
}
bool readBool(const Dict &d, const char *key)
{
    return requireBool(requiredValue(d, key), key);
}
bool readBool(const Dict &d, const char *key, bool fallback)
{
    const QVariant *v = findKey(d, key);
    return v ? requireBool(*v, key) : fallback;
}
QString readText(const Dict &d, const char *key)
{
    return requireText(requiredValue(d, key), key);
}
QString readText(const Dict &d, const char *key, const QString &fallback)
{
    const QVariant *v = findKey(d, key);
    // An empty text under the key is a value and is returned as such, not replaced by the
    // fallback.
    return v ? requireText(*v, key) : fallback;
}
QVariantList readList(const Dict &d, const char *key)
{
    return requireList(requiredValue(d, key), key);
}
QVariantList readList(const Dict &d, const char *key, const QVariantList &fallback)
{
    const QVariant *v = findKey(d, key);
    return v ? requireList(*v, key) : fallback;
}

}  // namespace tvn
