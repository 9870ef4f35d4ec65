#include "widgets/userdialogs.h"

#include <QFileDialog>
#include <QInputDialog>

namespace tvn {

int UserDialogs::information(QWidget *parent, const QString &title, const QString &text, int buttons)
{
    return QMessageBox::information(parent, title, text, QMessageBox::StandardButtons(buttons));
}

int UserDialogs::warning(QWidget *parent, const QString &title, const QString &text, int buttons)
{
    return QMessageBox::warning(parent, title, text, QMessageBox::StandardButtons(buttons));
}

int UserDialogs::question(QWidget *parent, const QString &title, const QString &text, int buttons)
{
    return QMessageBox::question(parent, title, text, QMessageBox::StandardButtons(buttons));
}

QString UserDialogs::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList UserDialogs::openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                       const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString UserDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString UserDialogs::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QString UserDialogs::item(QWidget *parent, const QString &title, const QString &label, const QStringList &items,
                          bool editable, bool *ok)
{
    return QInputDialog::getItem(parent, title, label, items, 0, editable, ok);
}

}  // namespace tvn
