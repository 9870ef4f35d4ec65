/*
 * Wraps a variant that may hold a dictionary, a Qt map, a Qt hash or nothing, and gives the three
 * containers one lookup interface. The constructor settles which kinds are admitted, and the
 * lookups rely on that by treating whatever is neither a dictionary nor a map as a hash. The free
 * functions then check the type of a fetched value before converting it, so a text such as "3" is
 * refused as a number instead of being silently parsed.
 */
#include "dsp/params.h"

#include "base/dict.h"

namespace tvn::dsp {

namespace {

bool isMap(const QVariant &v)
{
    const int t = v.typeId();
    return Dict::isDict(v) || t == QMetaType::QVariantMap || t == QMetaType::QVariantHash;
}

}  // namespace

ParamRecord::ParamRecord(const QVariant &record, const char *argName) : m_record(record)
{
    // Tested before the map check, so that a variant with no value means "no record" and does not
    // raise the TypeError below.
    if (!record.isValid() || record.isNull()) {
        m_null = true;
        return;
    }
    if (!isMap(record))
        throw TypeError(QStringLiteral("%1 must be a dictionary or None, not %2")
                            .arg(QLatin1String(argName), QLatin1String(record.typeName())));
    m_null = false;
}

bool ParamRecord::contains(const QString &key) const
{
    // Asking a null record for a key is allowed and answers false, whereas value() throws; callers
    // can therefore test first without checking isNull().
    if (m_null)
        return false;
    if (Dict::isDict(m_record))
        return m_record.value<Dict>().contains(key);
    if (m_record.typeId() == QMetaType::QVariantMap)
        return m_record.toMap().contains(key);
    return m_record.toHash().contains(key);
}

QVariant ParamRecord::value(const QString &key) const
{
    if (m_null)
        throw TypeError("'NoneType' object is not subscriptable");
    if (Dict::isDict(m_record)) {
        // Held in a local so that the record outlives the pointer returned by find; the value is
        // copied out on return.
        const Dict d = m_record.value<Dict>();
        if (const QVariant *v = d.find(key))
            return *v;
        throw KeyError(QStringLiteral("'%1'").arg(key));
    }
    if (m_record.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = m_record.toMap();
        auto it = m.constFind(key);
        // The iterator and the end it is compared with must come from the same map object, hence
        // the named local.
        if (it == m.constEnd())
            throw KeyError(QStringLiteral("'%1'").arg(key));
        return *it;
    }
    const QVariantHash h = m_record.toHash();
    auto it = h.constFind(key);
    if (it == h.constEnd())
        throw KeyError(QStringLiteral("'%1'").arg(key));
    return *it;
}

bool isIntegerVariant(const QVariant &v)
{
    // Bool is absent from the list on purpose of the integer/number split: true is refused by
    // requireInteger but accepted by requireNumber, where it becomes 1.0.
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

long long requireInteger(const QVariant &v, const char *name)
{
    if (!isIntegerVariant(v))
        throw TypeError(QStringLiteral("%1 must be an integer, not %2")
                            .arg(QLatin1String(name), QLatin1String(v.isValid() ? v.typeName() : "None")));
    return v.toLongLong();
}

double requireNumber(const QVariant &v, const char *name)
{
    if (!isNumberVariant(v) && v.typeId() != QMetaType::Bool)
        throw TypeError(QStringLiteral("%1 must be a number, not %2")
                            .arg(QLatin1String(name), QLatin1String(v.isValid() ? v.typeName() : "None")));
    return v.toDouble();
}

QString requireText(const QVariant &v, const char *name)
{
    if (v.typeId() != QMetaType::QString)
        throw TypeError(QStringLiteral("%1 must be a text, not %2")
                            .arg(QLatin1String(name), QLatin1String(v.isValid() ? v.typeName() : "None")));
    return v.toString();
}

}  // namespace tvn::dsp
