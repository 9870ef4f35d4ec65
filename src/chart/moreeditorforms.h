#pragma once
// The generated forms of the offset-line, line-with-error-bars, labelled-scatter,
// marginal-histogram scatter, histogram-with-fitted-line and earlier bar editors
// (shiftedtraceform.ui, traceuncertform.ui, taggeddotform.ui, dotmarginform.ui, bincurveform.ui,
// columnform.ui). Each form's class name is its translation context.
#include <QtCore/QVariant>
#include <QtGui/QFont>
#include <QtWidgets/QAbstractSpinBox>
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
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace tvn::chart {
#ifndef Q_MOC_RUN
#include "ui_bincurveform.h"
#include "ui_columnform.h"
#include "ui_dotmarginform.h"
#include "ui_shiftedtraceform.h"
#include "ui_taggeddotform.h"
#include "ui_traceuncertform.h"
#endif
}  // namespace tvn::chart
