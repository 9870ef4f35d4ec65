/*
 * Answers each request of a window with a standard Qt dialog; the methods are virtual, so a
 * subclass can replace any answer. The message boxes that wait all run through showBox, which
 * blocks until a button is pressed, while notice builds its own box on the heap and returns at
 * once. File and input requests go straight to Qt's static functions, which block as well.
 */
#include "widgets/userdialogs.h"

#include <QFileDialog>
#include <QInputDialog>

#include "widgets/windowplace.h"

namespace tvn::widgets {

namespace {

// As QMessageBox's static functions, with room for the whole title.
int showBox(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text, int buttons,
            int defaultButton = QMessageBox::NoButton, Qt::TextFormat format = Qt::AutoText)
{
    QMessageBox box(icon, title, text, QMessageBox::StandardButtons(buttons), parent);
    box.setTextFormat(format);
    // With NoButton, Qt chooses the default button itself; the four plain boxes rely on that, and
    // ask can name one.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(QMessageBox::StandardButton(defaultButton));
    // Has to come before exec, which returns only when the box is already closed.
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

int UserDialogs::critical(QWidget *parent, const QString &title, const QString &text, int buttons)
{
    return showBox(QMessageBox::Critical, parent, title, text, buttons);
}

int UserDialogs::ask(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text, int buttons,
                     int defaultButton, Qt::TextFormat format)
{
    return showBox(icon, parent, title, text, buttons, defaultButton, format);
}

void UserDialogs::notice(QWidget *parent, const Notice &notice)
{
    // Without a parent there is nothing to search, so a named notice then opens a new box each
    // time. The visibility test passes over a box that is closed but not yet deleted. A reused box
    // changes only its text; its title, icon and format stay those of the first notice.
    if (parent && !notice.single.isEmpty())
        for (QMessageBox *open : parent->findChildren<QMessageBox *>(notice.single))
            if (open->isVisible()) {
                open->setText(notice.text);
                return;
            }
    auto *box = new QMessageBox(notice.icon, notice.title, notice.text, QMessageBox::Ok, parent);
    // The object name is what the search above matches on the next call.
    if (!notice.single.isEmpty())
        box->setObjectName(notice.single);
    box->setTextFormat(notice.format);
    // open returns immediately, so the box must outlive this call; it lives on the heap and is
    // deleted when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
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

QString UserDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                                  const QString &selectedFilter)
{
    // Qt takes a pointer it also writes the user's final filter to, hence the local copy, whose
    // new value is dropped. A null pointer lets the dialog start on the first filter.
    QString selected = selectedFilter;
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selected.isEmpty() ? nullptr : &selected);
}

QString UserDialogs::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QString UserDialogs::item(QWidget *parent, const QString &title, const QString &label, const QStringList &items,
                          bool editable, bool *ok, int current)
{
    // With `editable` set, the answer may be a text that is not among `items`.
    return QInputDialog::getItem(parent, title, label, items, current, editable, ok);
}

QString UserDialogs::text(QWidget *parent, const QString &title, const QString &label, const QString &initial, bool *ok)
{
    // An empty answer can be a confirmed empty entry or a cancel; only `ok` tells them apart.
    return QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, ok);
}

double UserDialogs::number(QWidget *parent, const QString &title, const QString &label, double value, double minimum,
                           double maximum, int decimals, bool *ok)
{
    // Cancelling returns the initial `value`, so the caller must look at `ok` to know whether it
    // was confirmed.
    return QInputDialog::getDouble(parent, title, label, value, minimum, maximum, decimals, ok);
}

int UserDialogs::whole(QWidget *parent, const QString &title, const QString &label, int value, int minimum, int maximum,
                       bool *ok)
{
    // The 1 is the step of the arrows. As with number, a cancel returns the initial `value`.
    return QInputDialog::getInt(parent, title, label, value, minimum, maximum, 1, ok);
}

}  // namespace tvn::widgets
