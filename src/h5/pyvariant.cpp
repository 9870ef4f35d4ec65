/*
 * Converts Python values to QVariants and back by recursing through containers. toVariant passes
 * an array with dimensions to arrayToVariant, which calls toVariant again on each element. The two
 * directions are not exact inverses: after a round trip a tuple or an array with dimensions is a
 * list, and a numeric dict key is text. A data frame, or a QVariant of a kind without a stored
 * form, ends in a TypeError.
 */
#include "h5/pyvariant.h"

#include <QDateTime>

#include "base/dict.h"
#include "base/errors.h"
#include "base/pyrepr.h"

namespace tvn::h5 {

namespace {

// Builds one list level per dimension. The whole recursion shares flat, which counts elements in C
// order, so the caller starts it at 0.
QVariant arrayToVariant(const PyArray &a, size_t dim, int64_t &flat)
{
    QVariantList out;
    const int64_t n = a.shape.empty() ? 1 : a.shape[dim];
    for (int64_t i = 0; i < n; ++i) {
        if (dim + 1 < a.shape.size()) {
            out.append(arrayToVariant(a, dim + 1, flat));
        } else {
            // C order walk; numeric data in Fortran order is addressed by its transposed position.
            int64_t pos = flat++;
            // In a 2 by 3 array, position 1 is index (0, 1); Fortran order moves the first index
            // fastest, so it is stored at 0*1 + 1*2 = 2. The modulo cannot meet a length of 0,
            // because such a dimension's loop never gets here.
            if (a.kind() != 'O' && a.fortranOrder && a.shape.size() > 1) {
                int64_t rem = pos, f = 0, stride = 1;
                std::vector<int64_t> idx(a.shape.size());
                for (size_t d = a.shape.size(); d-- > 0;) {
                    idx[d] = rem % a.shape[d];
                    rem /= a.shape[d];
                }
                for (size_t d = 0; d < a.shape.size(); ++d) {
                    f += idx[d] * stride;
                    stride *= a.shape[d];
                }
                pos = f;
            }
            out.append(toVariant(a.element(pos)));
        }
    }
    return out;
}

}  // namespace

QVariant toVariant(const PyValue &v)
{
    switch (v.kind()) {
    case PyValue::Kind::None:
        return {};
    case PyValue::Kind::Bool:
        return v.toBool();
    case PyValue::Kind::Int:
        // The cast fixes the QVariant's type, since int64_t may be long on some platforms.
        return qlonglong(v.toInt());
    case PyValue::Kind::Float:
        return v.toFloat();
    case PyValue::Kind::Str:
        return v.toStr();
    case PyValue::Kind::Bytes:
        return v.toBytes();
    case PyValue::Kind::List:
    case PyValue::Kind::Tuple: {
        QVariantList out;
        for (const PyValue &c : v.items())
            out.append(toVariant(c));
        return out;
    }
    case PyValue::Kind::Dict: {
        Dict d;
        // A key 1 and a key "1" both become the text "1".
        for (const auto &kv : v.dictItems())
            d.insert(kv.first.isStr() ? kv.first.toStr() : pyStr(toVariant(kv.first)), toVariant(kv.second));
        return d.toVariant();
    }
    case PyValue::Kind::Array: {
        const PyArray &a = v.ndarray();
        // An array without dimensions holds one element and becomes that bare value, not a list.
        if (a.shape.empty())
            return toVariant(a.element(0));
        int64_t flat = 0;
        return arrayToVariant(a, 0, flat);
    }
    case PyValue::Kind::Frame:
        // Frames are read only where a table type takes them (the toolbox's per-stage tables).
        throw TypeError(QStringLiteral("a data frame has no plain value form"));
    }
    return {};
}

PyValue fromVariant(const QVariant &v)
{
    switch (pyKind(v)) {
    case PyKind::None:
        return {};
    case PyKind::Bool:
        return v.toBool();
    case PyKind::Int:
        return int64_t(v.toLongLong());
    case PyKind::Float:
        return v.toDouble();
    case PyKind::Str:
        return v.toString();
    case PyKind::List: {
        PyList items;
        for (const QVariant &c : v.toList())
            items.push_back(fromVariant(c));
        return PyValue::list(std::move(items));
    }
    case PyKind::Dict: {
        PyDictItems items;
        const Dict d = v.value<Dict>();
        for (auto it = d.begin(); it != d.end(); ++it)
            items.emplace_back(PyValue(it.key()), fromVariant(it.value()));
        return PyValue::dict(std::move(items));
    }
    case PyKind::DateTime:
        return pyStr(v);
    default:
        break;
    }
    // Byte arrays have no case of their own in the switch, so they are recognised here by their Qt
    // type.
    if (v.userType() == QMetaType::QByteArray)
        return v.toByteArray();
    throw TypeError(QStringLiteral("a %1 value cannot be stored").arg(pyTypeName(v)));
}

PyValue fromStringList(const QStringList &names)
{
    PyList items;
    items.reserve(names.size());
    for (const QString &n : names)
        items.emplace_back(n);
    return PyValue::list(std::move(items));
}

}  // namespace tvn::h5
