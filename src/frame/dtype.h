#pragma once
// The column types of a data frame, under pandas 1.5's names.
#include <optional>

#include <QString>

namespace tvn {

enum class DType : unsigned char { Float64, Int64, Bool, Object, DateTime64, Category };

// "float64", "int64", "bool", "object", "datetime64[ns]", "category".
QString dtypeName(DType type);
// The inverse of dtypeName; also takes numpy's aliases "float", "int", "str", "O", "datetime64".
std::optional<DType> dtypeFromName(const QString &name);

bool isNumeric(DType type);  // float64, int64, bool

// The type both columns take when concatenated or interleaved (numpy/pandas find_common_type):
// equal -> itself; int64 with float64 -> float64; every other mix (bool with a number, datetimes
// with numbers, anything with object, differing categories) -> object.
DType commonType(DType a, DType b);

}  // namespace tvn
