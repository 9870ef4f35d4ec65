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
#include "ui_apertureform.h"
}  // namespace tvn::apertureform
namespace tvn::partitionform {
#include "ui_partitionform.h"
}  // namespace tvn::partitionform
namespace tvn::driftform {
#include "ui_driftform.h"
}  // namespace tvn::driftform
namespace tvn::sheetchoiceform {
#include "ui_sheetchoiceform.h"
}  // namespace tvn::sheetchoiceform
namespace tvn::musicform {
#include "ui_musicform.h"
}  // namespace tvn::musicform
