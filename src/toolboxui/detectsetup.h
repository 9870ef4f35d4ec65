#pragma once
// The generated form of the event-detection parameter dialog (tvn::detectsetup::Ui_Dialog); its
// texts keep the catalogue context "Dialog".
#include <QCoreApplication>
#include <QString>

namespace tvn::detectsetup {
inline QString formTr(const char *text, const char *disambiguation = nullptr)
{
    return QCoreApplication::translate("Dialog", text, disambiguation);
}
}  // namespace tvn::detectsetup

#include "ui_detectsetup.h"
