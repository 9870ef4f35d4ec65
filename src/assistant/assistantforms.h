#pragma once
// The generated forms of the assistant window and of its endpoint settings dialog, each in a
// namespace of its own (other windows have form classes of similar names).
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCommandLinkButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include "assistant/answerbrowser.h"  // the answer view of the window form

namespace tvn::assistant::assistantform {
#ifndef Q_MOC_RUN
#include "ui_assistantform.h"
#endif
}  // namespace tvn::assistant::assistantform

namespace tvn::assistant::gptdialogform {
#ifndef Q_MOC_RUN
#include "ui_gptdialogform.h"
#endif
}  // namespace tvn::assistant::gptdialogform
