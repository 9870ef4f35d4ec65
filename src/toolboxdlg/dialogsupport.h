#pragma once
// Small helpers the toolbox dialogs share: path joining and extension splitting as the toolbox's
// file writers expect them, and the one way these dialogs tell the user why they stay open.
#include <utility>

#include <QString>

class QWidget;

namespace tvn::widgets {
class UserDialogs;
}

namespace tvn::toolboxdlg {

// `folder` and `name` joined with one separator; `name` alone when the folder is empty.
QString joinPath(const QString &folder, const QString &name);
// (root, extension) of a path: the extension runs from the last dot of the last component, dot
// included and case kept; it is empty when that component has no dot other than leading ones.
std::pair<QString, QString> splitExt(const QString &path);
// The last component's folder and name (the folder empty when the path has no separator).
std::pair<QString, QString> splitPath(const QString &path);

// A non-modal warning beside `parent` (plain text, so a file name cannot inject markup). A box
// already open for the dialog takes the new text, so repeated presses of OK leave one box.
void warnUser(widgets::UserDialogs &dialogs, QWidget *parent, const QString &title, const QString &text);
// Asks whether the existing file `path` may be replaced (modal, plain text, No the default).
bool askReplace(widgets::UserDialogs &dialogs, QWidget *parent, const QString &title, const QString &path);

}  // namespace tvn::toolboxdlg
