#pragma once
// The pie start form (Ui_Dialog of wedgestartform.ui). Other dialogs have form classes of the
// same name, so this one lives in tvn::wedgestartform; the translation context stays "Dialog".
#include <QtCore/QVariant>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace tvn::wedgestartform {
#ifndef Q_MOC_RUN
#include "ui_wedgestartform.h"
#endif
}  // namespace tvn::wedgestartform
