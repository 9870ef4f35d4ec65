#pragma once
// NPY arrays and NPZ archives of them. The header is a Python dict literal; it is parsed by a
// strict parser of that one form, never evaluated. Object and structured arrays are refused.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QStringList>

#include "base/ndarray.h"

namespace tvn::io {

// An array of any element kind numpy stores by value. Numbers, bool and dates (datetime64 of any
// unit, as datetime64[ns]) are an NdArray; texts (U, and S decoded as UTF-8, else Latin-1) and
// complex numbers are listed element by element in C order.
struct NpyArray {
    enum class Kind { Numbers, Texts, Complex };
    Kind kind = Kind::Numbers;
    std::vector<std::int64_t> shape;
    NdArray numbers;
    QStringList texts;
    std::vector<std::complex<double>> complexes;
};

// Parses one NPY image held in `buf` (`size` bytes). Numbers share `buf` when the data is
// little-endian, C-ordered and aligned; otherwise they are converted into a new buffer.
NpyArray parseNpyArray(const Buffer &buf, std::int64_t size, const QString &what);
// The same for arrays of numbers only: texts, complex numbers and dates are refused.
NdArray parseNpy(const Buffer &buf, std::int64_t size, const QString &what);

NpyArray readNpyArray(const QString &path);
NdArray readNpy(const QString &path);
// The ".npy" members of an NPZ archive in archive order, named without the ".npy" suffix.
std::vector<std::pair<QString, NpyArray>> readNpzArrays(const QString &path);
std::vector<std::pair<QString, NdArray>> readNpz(const QString &path);

// The NPY 1.0 image of a C-ordered array of `descr` ("<f8", "|u1", ...) and `shape`, its header
// as numpy writes it; `data` holds `bytes` bytes.
QByteArray npyImage(const char *descr, const std::vector<std::int64_t> &shape, const void *data, std::size_t bytes);

// Writes a float64 C-ordered array as NPY 1.0 (through a temporary file and rename).
void writeNpy(const QString &path, const double *values, const std::vector<std::int64_t> &shape);

}  // namespace tvn::io
