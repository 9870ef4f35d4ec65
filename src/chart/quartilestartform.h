#pragma once
// The box-plot start form (Ui_QuartilestartformForm of quartilestartform.ui).
#include <QtCore/QVariant>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace tvn::quartilestartform {
#ifndef Q_MOC_RUN
#include "ui_quartilestartform.h"
#endif
}  // namespace tvn::quartilestartform
