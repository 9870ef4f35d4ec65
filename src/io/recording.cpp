/*
 * Formats a record as one line in the style of a Python dict, recordText writing braces and keys
 * and valueText the values, calling itself for nested lists.
 */
#include "io/recording.h"

#include <QDateTime>

namespace tvn::io {

static QString valueText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // 17 significant digits are enough to get the same double back from the text; 0.1 prints
        // as 0.10000000000000001.
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const auto &x : v.toList())
            parts << valueText(x);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    default:
        // An unset value has no type of its own and ends up here.
        if (!v.isValid())
            return QStringLiteral("None");
        return v.toString();
    }
}

QString recordText(const Dict &record)
{
    QStringList parts;
    for (const auto &it : record)
        parts << QLatin1Char('\'') + it.first + QStringLiteral("': ") + valueText(it.second);
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace tvn::io
