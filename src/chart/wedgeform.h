#pragma once
// The pie editor's form (Ui_wedgeformForm of wedgeform.ui). Forms share class names, so each lives in a
// namespace of its own; the translation context stays "wedgeformForm".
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

namespace tvn::wedgeform {
#ifndef Q_MOC_RUN
#include "ui_wedgeform.h"
#endif
}  // namespace tvn::wedgeform
