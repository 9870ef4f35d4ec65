/*
 * Works on paths as plain text without touching the disk, taking slash and backslash alike as
 * separators, and puts the dialogs' warnings and replace question to the user through UserDialogs.
 */
#include "toolboxdlg/dialogsupport.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "widgets/userdialogs.h"

namespace tvn::toolboxdlg {

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

namespace {

qsizetype lastSeparator(const QString &path)
{
    // lastIndexOf gives -1 for a character that is absent, so the larger result is the last
    // separator of either kind, or -1 when there is none.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

}  // namespace

std::pair<QString, QString> splitExt(const QString &path)
{
    // "a/.b.txt" has sep 1 and dot 4 and splits into "a/.b" and ".txt"; in "a.b/c" the dot lies
    // before the separator, so the extension is empty.
    const qsizetype sep = lastSeparator(path);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > sep) {
        // leading dots name a hidden file, not an extension
        for (qsizetype i = sep + 1; i < dot; ++i)
            if (path.at(i) != QLatin1Char('.'))
                return {path.left(dot), path.mid(dot)};
    }
    return {path, QString()};
}

std::pair<QString, QString> splitPath(const QString &path)
{
    const qsizetype sep = lastSeparator(path);
    if (sep < 0)
        return {QString(), path};
    // A separator at index 0 is the root and stays as the folder: "/x" gives "/" and "x", not the
    // empty folder that means no separator.
    return {sep == 0 ? path.left(1) : path.left(sep), path.mid(sep + 1)};
}

void warnUser(widgets::UserDialogs &dialogs, QWidget *parent, const QString &title, const QString &text)
{
    dialogs.notice(parent, {QMessageBox::Warning, title, text, Qt::PlainText, QStringLiteral("toolboxDialogWarning")});
}

bool askReplace(widgets::UserDialogs &dialogs, QWidget *parent, const QString &title, const QString &path)
{
    const QString text =
        QCoreApplication::translate("ToolboxDialogs", "%1 already exists.\nDo you want to replace it?").arg(path);
    return dialogs.ask(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                       Qt::PlainText) == QMessageBox::Yes;
}

}  // namespace tvn::toolboxdlg
