#pragma once
// The reference line dialog's form (Ui_Dialog of endlessruleform.ui), in its own namespace
// since other forms share the class name; the translation context stays "Dialog".
#include <QtCore/QVariant>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace tvn::endlessruleform {
#ifndef Q_MOC_RUN
#include "ui_endlessruleform.h"
#endif
}  // namespace tvn::endlessruleform
