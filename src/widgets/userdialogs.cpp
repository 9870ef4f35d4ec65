#include "widgets/userdialogs.h"

#include <QFileDialog>
#include <QInputDialog>

#include "widgets/windowplace.h"

namespace tvn::widgets {

namespace {

// As QMessageBox's static functions, with room for the whole title.
int showBox(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text, int buttons)
{
    QMessageBox box(icon, title, text, QMessageBox::StandardButtons(buttons), parent);
    fitTitle(box);
    return box.exec();
}

}  // namespace

int UserDialogs::information(QWidget *parent, const QString &title, const QString &text, int buttons)
{
    return showBox(QMessageBox::Information, parent, title, text, buttons);
}

int UserDialogs::warning(QWidget *parent, const QString &title, const QString &text, int buttons)
{
    return showBox(QMessageBox::Warning, parent, title, text, buttons);
}

int UserDialogs::question(QWidget *parent, const QString &title, const QString &text, int buttons)
{
    return showBox(QMessageBox::Question, parent, title, text, buttons);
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

}  // namespace tvn::widgets
