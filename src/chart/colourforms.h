#pragma once
// The forms of the colour-mapped element editors: Ui_qcsedit (isolineform.ui, contours),
// Ui_hist2dedit (binmeshform.ui, two-dimensional and per-column histograms) and Ui_sckdeedit
// (densdotform.ui, density scatters). Each form's class name is its translation context.
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QWidget>

namespace tvn::chart {
#ifndef Q_MOC_RUN
#include "ui_binmeshform.h"
#include "ui_densdotform.h"
#include "ui_isolineform.h"
#endif
}  // namespace tvn::chart
