/*
 * Chains a thread's live collectors from innermost outward; they must be destroyed in reverse
 * order of construction, or the chain breaks.
 */
#include "core/sheetfailures.h"

#include "core/sheetgrid.h"

namespace tvn {

namespace {
thread_local SheetFailures *innermost = nullptr;
}

SheetFailures::SheetFailures() : m_outer(innermost)
{
    innermost = this;
}

SheetFailures::~SheetFailures()
{
    innermost = m_outer;
}

void SheetFailures::report(const QString &text)
{
    qCCritical(lcSheetgrid).noquote() << text;
    for (SheetFailures *c = innermost; c; c = c->m_outer)
        c->m_texts << text;
}

}  // namespace tvn
