#pragma once
// A drop-down list of names on a push button (functions, operators, variables of an expression
// field): each action shows its name ("name()" for a function), carries it as object name and
// tool tip, and hands itself to `pick` when chosen.
#include <functional>

#include <QStringList>

class QAction;
class QPushButton;

namespace tvn::widgets {

void setEntryMenu(QPushButton *button, const QStringList &entries, bool call, std::function<void(QAction *)> pick);

}  // namespace tvn::widgets
