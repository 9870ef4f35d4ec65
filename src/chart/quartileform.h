#pragma once
// The box editor's form (Ui_FormBox of quartileform.ui). Forms share class names, so each lives in a
// namespace of its own; the translation context stays "FormBox".
#include <QtCore/QVariant>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QWidget>

namespace tvn::quartileform {
#ifndef Q_MOC_RUN
#include "ui_quartileform.h"
#endif
}  // namespace tvn::quartileform
