#pragma once
// The form compiler calls `formTr` from inside the form's namespace; it keeps the catalogue
// context the form's texts are known by.
#include <QCoreApplication>
#include <QString>

namespace tvn::regressionpage {
inline QString formTr(const char *text, const char *disambiguation = nullptr)
{
    return QCoreApplication::translate("Regressionpage", text, disambiguation);
}
}  // namespace tvn::regressionpage

#include "ui_regressionpage.h"
