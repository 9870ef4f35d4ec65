#pragma once
// NPY arrays and NPZ archives of them. The header is a Python dict literal; it is parsed by a
// strict parser of that one form, never evaluated. Object and structured arrays are refused.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <QByteArray>

#include "base/ndarray.h"

namespace tvn::io {

// Parses one NPY image held in `buf` (`size` bytes). The array shares `buf` when its data is
// little-endian, C-ordered and aligned; otherwise it is converted into a new buffer.
NdArray parseNpy(const Buffer &buf, std::int64_t size, const QString &what);

NdArray readNpy(const QString &path);
// The ".npy" members of an NPZ archive in archive order, named without the ".npy" suffix.
std::vector<std::pair<QString, NdArray>> readNpz(const QString &path);

// The NPY 1.0 image of a C-ordered array of `descr` ("<f8", "|u1", ...) and `shape`, its header
// as numpy writes it; `data` holds `bytes` bytes.
QByteArray npyImage(const char *descr, const std::vector<std::int64_t> &shape, const void *data, std::size_t bytes);

// Writes a float64 C-ordered array as NPY 1.0 (through a temporary file and rename).
void writeNpy(const QString &path, const double *values, const std::vector<std::int64_t> &shape);

}  // namespace tvn::io
