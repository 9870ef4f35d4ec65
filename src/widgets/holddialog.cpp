/*
 * Emits the choice first and closes second, since closing schedules the box's deletion through
 * WA_DeleteOnClose.
 */
#include "widgets/holddialog.h"

namespace tvn::widgets {

WaitDialog::WaitDialog(const QString &text, QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_DeleteOnClose, true);
    label->setText(text);
}

// Listeners therefore run while the dialog still exists.
void WaitDialog::accept()
{
    emit applysignal(true);
    QDialog::accept();
}

void WaitDialog::reject()
{
    emit applysignal(false);
    QDialog::reject();
}

}  // namespace tvn::widgets
