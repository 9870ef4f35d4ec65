#pragma once
// The menus, sub-menus and actions of the main window as data. The builders turn each row into a
// TVNMenu or TVNAction and bind its slot name to the window's operation of that name; re-texting
// and the themes walk the same rows.
#include <functional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class QAction;

namespace tvn::shell {

// A menu row: object name, English text, parent (a menu object name, or "menubar"), icon name.
struct MenuRow {
    const char *objectName;
    const char *text;
    const char *parent;
    const char *icon;  // nullptr: no icon
};

// An action row. A row whose text is nullptr is a separator in `menu`.
struct ActionRow {
    const char *objectName;
    const char *text;
    const char *menu;  // nullptr: the action stands in no menu
    bool checkable;
    const char *slot;      // nullptr: the action triggers nothing
    const char *icon;      // nullptr: no icon
    const char *shortcut;  // portable key sequence, nullptr: none

    bool isSeparator() const { return text == nullptr; }
};

// What a row's slot name runs, given the action that triggered and its checked state. Rows that
// share a slot name are told apart by the action's object name (or text), handed over here
// rather than asked of Qt as the signal's sender.
using ShellOperation = std::function<void(const QAction &action, bool checked)>;
// The window's operations by the slot names of the rows.
using ShellOperations = QHash<QByteArray, ShellOperation>;

const QList<MenuRow> &menuBarmenu();
const QList<MenuRow> &menuBarsubmenus();
const QList<MenuRow> &menufiggroupmenu();
const QList<MenuRow> &menuanalysismenu();

const QList<ActionRow> &fileaction();
const QList<ActionRow> &dataaction();
const QList<ActionRow> &figaction();
const QList<ActionRow> &analysisaction();
const QList<ActionRow> &toolwidaction();
// fileaction, dataaction, figaction, analysisaction and toolwidaction joined in this order.
const QList<ActionRow> &actions();
const QList<ActionRow> &hiddenactions();
// actions followed by hiddenactions: the order the builders, re-texting and themes walk.
const QList<ActionRow> &allActionRows();

// Plot actions whose chart kind has no drawing in this program: they stand in their menus turned
// off, with `chartlessTip` as their tool tip, rather than doing nothing when chosen.
bool drawsNoChart(const char *objectName);
extern const char *const chartlessTip;

// Every icon name the rows use (for the icon resources).
QList<QString> registryIconNames();

}  // namespace tvn::shell
