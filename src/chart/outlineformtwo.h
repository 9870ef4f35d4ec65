#pragma once
// The second polygon editor's form (Ui_Form of outlineformtwo.ui). Forms share class names, so each lives in a
// namespace of its own; the translation context stays "Form".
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

namespace tvn::outlineformtwo {
#ifndef Q_MOC_RUN
#include "ui_outlineformtwo.h"
#endif
}  // namespace tvn::outlineformtwo
