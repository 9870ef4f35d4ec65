#pragma once
// The generated forms of the line, band, stem, marker-cloud, ellipse and histogram editors
// (traceform.ui, shadedtraceform.ui, stalkform.ui, dotform.ui, ovaldotform.ui, binstackform.ui).
// Each form's class name is its translation context.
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
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QWidget>

namespace tvn::chart {
#ifndef Q_MOC_RUN
#include "ui_binstackform.h"
#include "ui_dotform.h"
#include "ui_ovaldotform.h"
#include "ui_shadedtraceform.h"
#include "ui_stalkform.h"
#include "ui_traceform.h"
#endif
}  // namespace tvn::chart
