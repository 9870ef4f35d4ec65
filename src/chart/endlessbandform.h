#pragma once
// The reference span dialog's form (Ui_Dialog of endlessbandform.ui), in its own namespace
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

namespace tvn::endlessbandform {
#ifndef Q_MOC_RUN
#include "ui_endlessbandform.h"
#endif
}  // namespace tvn::endlessbandform
