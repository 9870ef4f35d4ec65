#pragma once
// The generated form of the event-detection parameter dialog (tvn::detectsetup::Ui_Dialog); its
// texts keep the catalogue context "Dialog".
#include <QCoreApplication>
#include <QString>

#include "base/textcontext.h"

namespace tvn::detectsetup {
inline constexpr tvn::TextContext formTr{"Dialog"};
}  // namespace tvn::detectsetup

#include "ui_detectsetup.h"
