#pragma once
// The polygon editor's form (Ui_OutlineformForm of outlineform.ui). Forms share class names, so each lives in a
// namespace of its own; the translation context stays "OutlineformForm".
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

namespace tvn::outlineform {
#ifndef Q_MOC_RUN
#include "ui_outlineform.h"
#endif
}  // namespace tvn::outlineform
