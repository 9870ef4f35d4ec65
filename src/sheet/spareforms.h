#pragma once
// Forms of earlier sheet window layouts and of a tool-box panel. Nothing in the program builds
// them; they are kept in step with their descriptions and checked by the tests. Each namespace's
// formTr gives its form the catalogue context it is known by.
#include <QCoreApplication>
#include <QString>

namespace tvn::ledgerdraft {
inline QString formTr(const char *text, const char *disambiguation = nullptr)
{
    return QCoreApplication::translate("Ledgerdraft", text, disambiguation);
}
}  // namespace tvn::ledgerdraft

namespace tvn::sheetsideform {
inline QString formTr(const char *text, const char *disambiguation = nullptr)
{
    return QCoreApplication::translate("Sheettoolbox", text, disambiguation);
}
}  // namespace tvn::sheetsideform

namespace tvn::ledgerstubform {
inline QString formTr(const char *text, const char *disambiguation = nullptr)
{
    return QCoreApplication::translate("LedgerstubformForm", text, disambiguation);
}
}  // namespace tvn::ledgerstubform

#include "ui_ledgerdraft.h"
#include "ui_ledgerstubform.h"
#include "ui_sheetsideform.h"
