#pragma once
// The borderless host of a figure: a window deriving from QWidget and Ui_BaseForm calls
// setupUi(this) first in its constructor and puts its content into verticalLayout.
#ifndef Q_MOC_RUN
#include "ui_plotholder.h"
#endif
