#pragma once
// The text a user reads for any exception.
#include <exception>
#include <new>

#include <QString>

#include "base/errors.h"

namespace tvn {

// Our own errors say what went wrong; a failed allocation says that memory ran out rather than
// "std::bad_alloc".
inline QString errorMessage(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Error *>(&e))
        return own->message();
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("not enough memory: this needs more memory than the machine can give now");
    return QString::fromUtf8(e.what());
}

}  // namespace tvn
