#pragma once
// The colour-normalisation dialog's form (Ui_Dialog of normform.ui): a norm-type row, a grid of
// the numeric norm parameters, a boundaries row and OK/Cancel. It only builds the widgets; which
// fields a norm takes, and reading them back, is the dialog's work (scalingchooser.h). In its own
// namespace since other forms share the class name; the translation context stays "Dialog".
#include <QtCore/QVariant>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace tvn::chart::scalingform {
#ifndef Q_MOC_RUN
#include "ui_normform.h"
#endif
}  // namespace tvn::chart::scalingform
