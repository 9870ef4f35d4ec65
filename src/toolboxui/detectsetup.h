#pragma once
// The generated form of the event-detection parameter dialog (tvn::detectsetup::Ui_Dialog); its
// texts keep the catalogue context "Dialog".
#include <QCoreApplication>
#include <QString>

#include "base/textcontext.h"

namespace tvn::detectsetup {
inline constexpr tvn::TextContext formTr{"Dialog"};
}  // namespace tvn::detectsetup

#ifndef Q_MOC_RUN
#include "ui_detectsetup.h"
#endif
