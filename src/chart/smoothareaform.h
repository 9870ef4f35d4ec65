#pragma once
// The density-polygon editor's form (Ui_KDEPGForm of smoothareaform.ui). Forms share class names, so each lives in a
// namespace of its own; the translation context stays "KDEPGForm".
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

namespace tvn::smoothareaform {
#ifndef Q_MOC_RUN
#include "ui_smoothareaform.h"
#endif
}  // namespace tvn::smoothareaform
