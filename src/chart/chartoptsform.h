#pragma once
// The canvas settings page (Ui_ChartoptsForm of chartoptsform.ui): size, face colour, layout,
// margins, grid ratios, the super title and labels and the label alignment switches. The cells
// for the colour and font pickers are left empty for the editor.
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace tvn::chart {
#ifndef Q_MOC_RUN
#include "ui_chartoptsform.h"
#endif
}  // namespace tvn::chart
