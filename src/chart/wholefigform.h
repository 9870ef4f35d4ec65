#pragma once
// The frame of "Figure Options" (Ui_wholefigtree of wholefigform.ui): the tree on the left, the
// heading and the page stack on the right with the canvas as page 0, Apply, Cancel and OK below.
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace tvn::chart {
#ifndef Q_MOC_RUN
#include "ui_wholefigform.h"
#endif
}  // namespace tvn::chart
