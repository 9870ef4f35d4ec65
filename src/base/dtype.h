#pragma once
// The element types of the whole system, under numpy's and pandas' names: the kinds of a data
// frame's columns, the element types of n-dimensional arrays read from files and stores, and the
// types an expression yields. The data frame holds only the first six (see frame/dtype.h).
#include <optional>

#include <QString>

namespace tvn {

enum class DType : unsigned char {
    // The frame's kinds (pandas 1.5).
    Float64,
    Int64,
    Bool,
    Object,      // any Python value; text is an object
    DateTime64,  // datetime64[ns]: int64 nanoseconds since the epoch
    Category,
    // Further numpy element types of arrays.
    Int8,
    Int16,
    Int32,
    UInt8,
    UInt16,
    UInt32,
    UInt64,
    Float32,
};

// "float64", "int64", "bool", "object", "datetime64[ns]", "category", "int8", ..., "float32".
QString dtypeName(DType type);
// The inverse of dtypeName; also takes numpy's aliases ("float", "double", "f8", "int", "i8", "str",
// "O", "datetime64", "M8[ns]", "<M8[ns]", "single", "f4", "i4", "u1", ...).
std::optional<DType> dtypeFromName(const QString &name);

// Bytes per element in an array: 1 for bool, 8 for datetime64[ns]; 0 for object and category,
// which have no fixed-width storage of their own.
int dtypeSize(DType type);

// The six kinds a data frame column (and a stored frame) holds.
bool isFrameType(DType type);
bool isInteger(DType type);  // signed and unsigned integers (not bool)
bool isFloat(DType type);    // float32, float64
bool isNumeric(DType type);  // integers, floats and bool

// The type both columns take when concatenated or interleaved (pandas' find_common_type): equal ->
// itself; numbers of two types -> numpy's promotion (int8 with uint8 -> int16, int64 with uint64 ->
// float64, float32 with int32 -> float64); every other mix (bool with a number, datetimes with
// numbers, anything with object, categories) -> object.
DType commonType(DType a, DType b);

}  // namespace tvn
