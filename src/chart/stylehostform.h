#pragma once
// The frame the editor host dialogs share (Ui_StylehostformForm of stylehostform.ui): an empty
// layout `vbox` for the editor above Cancel, OK and Apply.
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace tvn::chart {
#ifndef Q_MOC_RUN
#include "ui_stylehostform.h"
#endif
}  // namespace tvn::chart
