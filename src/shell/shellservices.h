#pragma once
// What the main window lends each of its controllers besides the areas they work on: itself only
// as the parent of what they open, its dialogs, its sub-window area, where the user stands in the
// tree, its texts and its notices. A controller holds this and the areas it uses, never the window.
#include <functional>

#include <QString>

class QMdiArea;
class QWidget;

namespace tvn::widgets {
class UserDialogs;
}  // namespace tvn::widgets

namespace tvn::shell {

// The folder and kind of the current tree node (null texts for none).
struct TreeSelection {
    QString rootitem;
    QString childitem;
};

struct ShellServices {
    QWidget &parent;       // of the tools and dialogs a controller opens
    QMdiArea &subWindows;  // where item windows live
    // The window's dialogs as they are at the call (a test replaces them after construction).
    std::function<widgets::UserDialogs &()> dialogs;
    std::function<QString(const char *context, const char *text)> translate;
    // The notice of an entrance whose window or tool this build does not have.
    std::function<void(const QString &what)> notAvailable;
    // Where the user stands: the current tree node and the item table's current row (-1 for none).
    std::function<TreeSelection()> currentNode;
    std::function<int()> currentRow;
    // A passing note on the status line, and the line's memory figures brought up to date.
    std::function<void(const QString &text)> note;
    std::function<void()> refreshStatus;
};

}  // namespace tvn::shell
