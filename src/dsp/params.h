#pragma once
// Read access to a parameter record carried in a QVariant: a tvn::Dict (the dialogs' record type),
// a QVariantMap/QVariantHash, or null for "no record". Values keep their variant types so callers can apply the
// integer/float distinctions the filter functions make.
#include <QString>
#include <QVariant>
#include <QVariantHash>
#include <QVariantMap>

#include "base/errors.h"

namespace tvn::dsp {

class ParamRecord {
public:
    ParamRecord() = default;
    // TypeError naming `argName` when the variant holds neither a map nor null.
    explicit ParamRecord(const QVariant &record, const char *argName = "parm");

    bool isNull() const { return m_null; }
    bool contains(const QString &key) const;
    // KeyError naming the key when absent.
    QVariant value(const QString &key) const;
    const QVariant &variant() const { return m_record; }

private:
    QVariant m_record;
    bool m_null = true;
};

// True for the variant types that hold an integer value (not bool, not floating point).
bool isIntegerVariant(const QVariant &v);
// True for integer and floating-point variants (bool excluded).
bool isNumberVariant(const QVariant &v);

// An integer argument of fixed type: TypeError naming the parameter for any other type.
long long requireInteger(const QVariant &v, const char *name);
// A number the arithmetic accepts (integer, float or bool): TypeError naming the parameter otherwise.
double requireNumber(const QVariant &v, const char *name);
// A text argument: TypeError naming the parameter otherwise.
QString requireText(const QVariant &v, const char *name);

}  // namespace tvn::dsp
