#include "frame/dtype.h"

#include "base/errors.h"

namespace tvn {

bool isFrameType(DType type)
{
    switch (type) {
    case DType::Float64:
    case DType::Int64:
    case DType::Bool:
    case DType::Object:
    case DType::DateTime64:
    case DType::Category:
        return true;
    default:
        return false;
    }
}

void requireFrameType(DType type)
{
    if (!isFrameType(type))
        throw TypeError(QStringLiteral("a data frame column cannot hold %1 values; convert them to int64, float64 "
                                       "or bool first")
                            .arg(dtypeName(type)));
}

}  // namespace tvn
