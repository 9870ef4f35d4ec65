#pragma once
// An attribute as stored, for comparing what a save wrote back with what the file held: its type
// class and size, its points and the kind of its space, and its bytes (a text of variable length
// by its characters).
#include <QByteArray>
#include <QString>

#include "h5/hdf5.h"

namespace tvn::testing {

inline QByteArray storedForm(hid_t loc, const QString &name)
{
    using h5::check;
    using h5::checkId;
    const QByteArray n = name.toUtf8();
    h5::Handle a(checkId(H5Aopen(loc, n.constData(), H5P_DEFAULT), "open " + name));
    h5::Handle type(checkId(H5Aget_type(a), "type"));
    h5::Handle space(checkId(H5Aget_space(a), "space"));
    const hssize_t points = H5Sget_simple_extent_npoints(space);
    QByteArray out = QByteArray::number(int(H5Tget_class(type))) + ':' +
                     QByteArray::number(qulonglong(H5Tget_size(type))) + ':' + QByteArray::number(qlonglong(points)) +
                     ':' + QByteArray::number(int(H5Sget_simple_extent_type(space))) + ':';
    if (points <= 0)
        return out;
    if (H5Tget_class(type) == H5T_STRING && H5Tis_variable_str(type) > 0) {
        char *text = nullptr;
        check(H5Aread(a, type, &text), "read");
        out += text;
        H5free_memory(text);
        return out;
    }
    QByteArray bytes(qsizetype(points) * qsizetype(H5Tget_size(type)), '\0');
    check(H5Aread(a, type, bytes.data()), "read");
    return out + bytes;
}

}  // namespace tvn::testing
