#pragma once
// Typed reads of parameter records (tvn::Dict), with the texts Python's own errors would show:
// a missing key is KeyError "'key'"; a value of the wrong kind is TypeError "<name> must be ...,
// not <type>". Readers with a fallback return it only when the key is absent.
#include <optional>

#include <QString>
#include <QVariant>
#include <QVariantList>

#include "base/dict.h"

namespace tvn {

// A record handed over in a QVariant: a Dict, QVariantMap or QVariantHash, or nullopt for None.
// TypeError "<argName> must be a dictionary or None, not <type>" for anything else.
std::optional<Dict> recordArg(const QVariant &record, const char *argName = "parm");

// d[key] as a read: KeyError "'key'" when absent.
const QVariant &requiredValue(const Dict &d, const char *key);

// True for the variant types that hold an integer value (not bool, not floating point).
bool isIntegerVariant(const QVariant &v);
// True for integer and floating-point variants (bool excluded).
bool isNumberVariant(const QVariant &v);

// A value of fixed kind: TypeError naming the parameter for any other. Integers are integer types
// only; numbers are integers, floats and bool (arithmetic takes bool); texts are QString; lists
// are QVariantList.
long long requireInteger(const QVariant &v, const char *name);
double requireNumber(const QVariant &v, const char *name);
bool requireBool(const QVariant &v, const char *name);
QString requireText(const QVariant &v, const char *name);
QVariantList requireList(const QVariant &v, const char *name);

// The same by key: without a fallback the key is required.
long long readInteger(const Dict &d, const char *key);
long long readInteger(const Dict &d, const char *key, long long fallback);
double readNumber(const Dict &d, const char *key);
double readNumber(const Dict &d, const char *key, double fallback);
bool readBool(const Dict &d, const char *key);
bool readBool(const Dict &d, const char *key, bool fallback);
QString readText(const Dict &d, const char *key);
QString readText(const Dict &d, const char *key, const QString &fallback);
QVariantList readList(const Dict &d, const char *key);
QVariantList readList(const Dict &d, const char *key, const QVariantList &fallback);

}  // namespace tvn
