/*
 * Checks the variant's kind before handing its text to the QString overload, so a throw leaves the
 * log unchanged.
 */
#include "core/itembase.h"

#include "base/dict.h"
#include "base/errors.h"

namespace tvn {

void TVNDictBase::appendlog(const QVariant &newstr)
{
    if (pyKind(newstr) != PyKind::Str)
        throw TypeError(QStringLiteral("can only concatenate str (not \"%1\") to str").arg(pyTypeName(newstr)));
    appendlog(newstr.toString());
}

}  // namespace tvn
