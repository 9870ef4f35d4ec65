#pragma once
// The sheet window's form. An older form shares its class name, so each lives in a namespace of its
// own; uic calls formTr from inside it, which gives the form its catalogue context.
#include <QCoreApplication>
#include <QString>

namespace tvn::ledgerform {
inline QString formTr(const char *text, const char *disambiguation = nullptr)
{
    return QCoreApplication::translate("Ledgerdraft", text, disambiguation);
}
}  // namespace tvn::ledgerform

#include "ui_ledgerform.h"
