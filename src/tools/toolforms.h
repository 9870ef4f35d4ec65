#pragma once
// The generated forms of the small tools, each in a namespace of its own (three are "Dialog").
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace tvn::apertureform {
#ifndef Q_MOC_RUN
#include "ui_apertureform.h"
#endif
}  // namespace tvn::apertureform
namespace tvn::partitionform {
#ifndef Q_MOC_RUN
#include "ui_partitionform.h"
#endif
}  // namespace tvn::partitionform
namespace tvn::driftform {
#ifndef Q_MOC_RUN
#include "ui_driftform.h"
#endif
}  // namespace tvn::driftform
namespace tvn::sheetchoiceform {
#ifndef Q_MOC_RUN
#include "ui_sheetchoiceform.h"
#endif
}  // namespace tvn::sheetchoiceform
namespace tvn::musicform {
#ifndef Q_MOC_RUN
#include "ui_musicform.h"
#endif
}  // namespace tvn::musicform
