#pragma once
// The marginal-axes editor's form (sidecarform.ui), in its own namespace: its form class shares
// names with the other axes forms'. The Qt classes it names come first, outside the namespace.
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace tvn::sidecarform {
#ifndef Q_MOC_RUN
#include "ui_sidecarform.h"
#endif
}  // namespace tvn::sidecarform
