#pragma once
// The sheet window's form. An older form shares its class name, so each lives in a namespace of its
// own; uic calls formTr from inside it, which gives the form its catalogue context.
#include <QCoreApplication>
#include <QString>

#include "base/textcontext.h"

namespace tvn::ledgerform {
inline constexpr tvn::TextContext formTr{"Ledgerdraft"};
}  // namespace tvn::ledgerform

#ifndef Q_MOC_RUN
#include "ui_ledgerform.h"
#endif
