#include "toolboxdlg/dialogsupport.h"

#include <QCoreApplication>
#include <QMessageBox>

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
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

}  // namespace

std::pair<QString, QString> splitExt(const QString &path)
{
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
    return {sep == 0 ? path.left(1) : path.left(sep), path.mid(sep + 1)};
}

void warnUser(QWidget *parent, const QString &title, const QString &text)
{
    static const QString name = QStringLiteral("toolboxDialogWarning");
    if (parent)
        for (QMessageBox *open : parent->findChildren<QMessageBox *>(name))
            if (open->isVisible()) {
                open->setText(text);
                return;
            }
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setObjectName(name);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool askReplace(QWidget *parent, const QString &title, const QString &path)
{
    QMessageBox box(
        QMessageBox::Question, title,
        QCoreApplication::translate("ToolboxDialogs", "%1 already exists.\nDo you want to replace it?").arg(path),
        QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace tvn::toolboxdlg
