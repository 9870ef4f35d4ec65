#pragma once
// Conversion between the store's Python values and the QVariant conventions of core/dict.h
// (None = null QVariant, int = qlonglong, float = double, str = QString, list = QVariantList,
// dict = tvn::Dict).
#include <QStringList>
#include <QVariant>

#include "h5/pyvalue.h"

namespace tvn::h5 {

// Tuples become lists, bytes QByteArray, arrays nested lists; dict keys that are not text take
// their Python str() form.
QVariant toVariant(const PyValue &value);
// QDateTime values become their ISO text (pickles of datetime objects are not data-only).
PyValue fromVariant(const QVariant &value);
// A list of texts (the name lists of the recording and project files).
PyValue fromStringList(const QStringList &names);

}  // namespace tvn::h5
