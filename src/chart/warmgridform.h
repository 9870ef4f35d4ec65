#pragma once
// The grid start form (Ui_warmgridformlog of warmgridform.ui) of the colour-mesh and heat-map
// start dialogs.
#include <QtCore/QVariant>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace tvn::warmgridform {
#ifndef Q_MOC_RUN
#include "ui_warmgridform.h"
#endif
}  // namespace tvn::warmgridform
