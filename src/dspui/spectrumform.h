#pragma once
// The periodogram parameter form (Ui_Dialog of spectrumform.ui). Other dialogs have form classes
// of the same name, so this one lives in tvn::spectrumform; the translation context stays "Dialog".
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

namespace tvn::spectrumform {
#ifndef Q_MOC_RUN
#include "ui_spectrumform.h"
#endif
}  // namespace tvn::spectrumform
