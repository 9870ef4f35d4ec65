/*
 * Converts numbers to and from the text the axes fields show, and merges a record read from the
 * widgets with the stored one. keepUntouched walks the sections of the reading and hands each pair
 * of dictionaries to keepSection, which picks the stored or the read value key by key. No record
 * is kept between calls, so the caller supplies the stored record, the reading taken right after
 * the fill and the present one.
 */
#include "chart/axeseditrules.h"

#include <cmath>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chart/elementeditors.h"
#include "chartdoc/chartsettings.h"

namespace tvn::chart::axesrules {

QStringList functionChoices()
{
    QStringList out = chartdoc::tvnfuncformater();
    out << QStringLiteral("None");
    return out;
}

LineStyles linestyle()
{
    return {lineStyleCodes(), lineStyleNames()};
}

QString numberText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return pyFloatRepr(value.toDouble());
    }
}

double numberFromText(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok) {
        // Python also reads the words of the special values
        const QString w = t.toLower();
        // One sign at most is dropped: "-Infinity" leaves "infinity" and gives -INFINITY, while
        // "--inf" still carries a sign and is refused.
        const QString bare = w.startsWith('-') || w.startsWith('+') ? w.mid(1) : w;
        if (bare == "inf" || bare == "infinity")
            v = w.startsWith('-') ? -INFINITY : INFINITY, ok = true;
        else if (bare == "nan")
            v = NAN, ok = true;
    }
    if (!ok || t.isEmpty())
        throw ValueError(QStringLiteral("could not convert string to float: %1").arg(pyRepr(text)));
    return v;
}

const QStringList &sectionKeys()
{
    static const QStringList keys = {"faceparm", "xaxisparm", "yaxisparm", "zaxisparm"};
    return keys;
}

namespace {

// One section: the stored key order, each key the user left alone as stored, changed keys as
// read; keys read that the stored section lacks come last (or not at all while untouched).
Dict keepSection(const Dict &stored, const Dict &shown, const Dict &read, const QString &letter)
{
    const QString ticksKey = letter + "ticks";
    const bool fixed = read.value(letter + "locator").toString() == "FixedLocator";
    // The reading is compared with the earlier reading, not with the stored value, because a
    // widget may round. A stored rotation of 30.4 shows as 30 and reads 30 both times, so 30.4
    // comes back; once the user sets 31, 31 is taken.
    auto untouched = [&](const QString &key) {
        return shown.contains(key) && pyEqual(shown.value(key), read.value(key));
    };
    Dict out;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const QString &key = it.key();
        if (read.contains(key))
            out.insert(key, untouched(key) ? it.value() : read.value(key));
        else if (key != ticksKey || fixed)
            // what the form does not show passes through; fixed ticks only with a fixed locator
            out.insert(key, it.value());
    }
    for (auto it = read.begin(); it != read.end(); ++it)
        if (!stored.contains(it.key()) && !untouched(it.key()))
            out.insert(it.key(), it.value());
    return out;
}

// "xaxisparm" gives "x". The face section has no axis letter, so its "f" must not be taken for
// one.
QString letterOf(const QString &section)
{
    return section == "faceparm" ? QString() : section.left(1);
}

}  // namespace

Dict keepUntouched(const Dict &stored, const Dict &shown, const Dict &read)
{
    Dict out;
    // Only sections in the reading are walked, so one that stored alone holds is left out of the
    // result.
    for (auto it = read.begin(); it != read.end(); ++it) {
        const QString &key = it.key();
        if (Dict::isDict(stored.value(key)) && Dict::isDict(it.value()))
            out.insert(
                key,
                keepSection(stored.dict(key), shown.dict(key), it.value().value<Dict>(), letterOf(key)).toVariant());
        else
            out.insert(key, it.value());
    }
    return out;
}

bool truthOf(const QVariant &v)
{
    switch (pyKind(v)) {
    case PyKind::None:
        return false;
    case PyKind::Bool:
        return v.toBool();
    case PyKind::Int:
        return v.toLongLong() != 0;
    case PyKind::Float:
        // NaN counts as true, as in Python, because it compares unequal to zero.
        return v.toDouble() != 0.0;
    case PyKind::Str:
        return !v.toString().isEmpty();
    case PyKind::List:
        return !v.toList().isEmpty();
    case PyKind::Dict:
        return !v.value<Dict>().isEmpty();
    default:
        return true;
    }
}

}  // namespace tvn::chart::axesrules
