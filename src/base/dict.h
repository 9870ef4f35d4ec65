#pragma once
// tvn::Dict: the parameter and record dictionary of the system (text key -> QVariant), ordered by
// insertion like a Python dict and storable in a QVariant, so dictionaries nest.
//
// Value conventions (shared by every layer):
//   None   -> a null QVariant (QVariant()), see isNone()
//   int    -> qlonglong (int is accepted on input)      float -> double
//   bool   -> bool                                      text  -> QString
//   list   -> QVariantList                              dict  -> tvn::Dict
// Values keep int, float and bool apart; equality follows Python (pyEqual): 1 == 1.0 == True,
// "1" != 1, nan != nan, dictionaries equal regardless of key order.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "base/ordereddict.h"

namespace tvn {

class Dict : public OrderedDict<QString, QVariant> {
public:
    using OrderedDict::OrderedDict;
    Dict() = default;

    // Python equality: same key set, pairwise pyEqual values, order ignored.
    bool operator==(const Dict &other) const;
    bool operator!=(const Dict &other) const { return !(*this == other); }

    // A value of the dictionary read as a nested Dict (empty when missing or not a Dict).
    Dict dict(const QString &key) const;

    QVariant toVariant() const;
    static bool isDict(const QVariant &v);
};

// True for Python's None: an invalid (null) QVariant or one holding nullptr.
bool isNone(const QVariant &v);

// Kinds of Python value a QVariant holds, as the conventions above map them.
enum class PyKind { None, Bool, Int, Float, Str, List, Dict, DateTime, Other };
PyKind pyKind(const QVariant &v);
// Python's type name: "NoneType", "bool", "int", "float", "str", "list", "dict", "datetime".
QString pyTypeName(const QVariant &v);

// Python's ==: numbers compare by value across bool/int/float; lists elementwise; dicts by key set.
bool pyEqual(const QVariant &a, const QVariant &b);

}  // namespace tvn

Q_DECLARE_METATYPE(tvn::Dict)
