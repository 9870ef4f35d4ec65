/*
 * Shows a task's progress in a dialog whose equal minimum and maximum sizes keep it at 300 x 50.
 */
#include "widgets/busybar.h"

namespace tvn::widgets {

Dialogprogress::Dialogprogress(QWidget *parent) : QDialog(parent)
{
    resize(300, 50);
    setMinimumSize(300, 50);
    setMaximumSize(300, 50);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setValue(24);
    progressBar->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(progressBar);
}

void Dialogprogress::updateprogress(int index)
{
    // Only exactly 100 closes the dialog, without moving the bar first; QProgressBar ignores
    // values outside its range.
    if (index == 100)
        close();
    else
        progressBar->setValue(index);
}

}  // namespace tvn::widgets
