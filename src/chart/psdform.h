#pragma once
// The power-spectrum dialog's form (Ui_Dialog of psdform.ui), in its own namespace since other
// forms share the class name; the translation context stays "Dialog".
#include <QtCore/QVariant>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace tvn::psdform {
#ifndef Q_MOC_RUN
#include "ui_psdform.h"
#endif
}  // namespace tvn::psdform
