#pragma once
// The form compiler calls `formTr` from inside the form's namespace; it keeps the catalogue
// context the form's texts are known by.
#include <QCoreApplication>
#include <QString>

#include "base/textcontext.h"

namespace tvn::regressionpage {
inline constexpr tvn::TextContext formTr{"Regressionpage"};
}  // namespace tvn::regressionpage

#ifndef Q_MOC_RUN
#include "ui_regressionpage.h"
#endif
