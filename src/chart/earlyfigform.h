#pragma once
// The earlier whole-figure editor's form (earlyfigform.ui, Ui_FigEditerForm): a tab widget with
// the Figax page (size model, width and height in centimetres, face colour, super title and the
// super x and y labels, each with a colour label beside it and a font row under it), the Axes and
// Curves pages (each an inner tab widget without pages), and the OK, Cancel and Apply buttons
// below. It only builds and names its widgets and sets their texts (context "FigEditerForm"); the
// colour and font cells are left empty and no signal is connected. No window builds it yet.
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace tvn::chart {
#ifndef Q_MOC_RUN
#include "ui_earlyfigform.h"
#endif
}  // namespace tvn::chart
