#pragma once
// The generated forms of the camera window, its image view and the extract-spectrum dialog, each
// in a namespace of its own (other dialogs have form classes of the same names).
#include <QtCore/QVariant>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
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
#include <QtWidgets/QListView>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace tvn::cameralayoutform {
#ifndef Q_MOC_RUN
#include "ui_cameralayoutform.h"
#endif
}  // namespace tvn::cameralayoutform

namespace tvn::pixelsplitform {
#ifndef Q_MOC_RUN
#include "ui_pixelsplitform.h"
#endif
}  // namespace tvn::pixelsplitform

namespace tvn::spectrumpickform {
#ifndef Q_MOC_RUN
#include "ui_spectrumpickform.h"
#endif
}  // namespace tvn::spectrumpickform
