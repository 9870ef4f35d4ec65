#pragma once
// Forms of earlier sheet window layouts and of a tool-box panel. Nothing in the program builds
// them; they are kept in step with their descriptions and checked by the tests. Each namespace's
// formTr gives its form the catalogue context it is known by.
#include <QCoreApplication>
#include <QString>

#include "base/textcontext.h"

namespace tvn::ledgerdraft {
inline constexpr tvn::TextContext formTr{"Ledgerdraft"};
}  // namespace tvn::ledgerdraft

namespace tvn::sheetsideform {
inline constexpr tvn::TextContext formTr{"Sheettoolbox"};
}  // namespace tvn::sheetsideform

namespace tvn::ledgerstubform {
inline constexpr tvn::TextContext formTr{"LedgerstubformForm"};
}  // namespace tvn::ledgerstubform

#ifndef Q_MOC_RUN
#include "ui_ledgerdraft.h"
#include "ui_ledgerstubform.h"
#include "ui_sheetsideform.h"
#endif
