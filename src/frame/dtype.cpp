/*
 * Guards the entry to a data frame: a type that isFrameType accepts passes silently, others raise
 * TypeError.
 */
#include "frame/dtype.h"

#include "base/errors.h"

namespace tvn {

void requireFrameType(DType type)
{
    if (!isFrameType(type))
        throw TypeError(QStringLiteral("a data frame column cannot hold %1 values; convert them to int64, float64 "
                                       "or bool first")
                            .arg(dtypeName(type)));
}

}  // namespace tvn
