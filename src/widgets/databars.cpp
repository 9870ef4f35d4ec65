/*
 * Lays out the read-out and progress bar of a status bar and limits where a tool bar may dock. The
 * label and bar share one container, so the status bar handles them as a single item.
 */
#include "widgets/databars.h"

#include <QHBoxLayout>

namespace tvn::widgets {

DataStatusbar::DataStatusbar(QWidget *parent) : QStatusBar(parent)
{
    setMinimumHeight(25);
    corwidget = new QWidget(this);
    auto *hbox = new QHBoxLayout(corwidget);
    hbox->setContentsMargins(0, 0, 0, 0);
    valuelabe = new QLabel(QString(), corwidget);
    valuelabe->setTextFormat(Qt::PlainText);  // channel names and units come from the file
    progressbar = new QProgressBar(corwidget);
    progressbar->setMinimumHeight(25);
    progressbar->setMaximumHeight(25);
    progressbar->setValue(0);
    hbox->addWidget(valuelabe);
    hbox->addWidget(progressbar);
    // Permanent widgets are not covered by temporary messages.
    addPermanentWidget(corwidget, 0);
}

void DataStatusbar::updateprogress(int value)
{
    progressbar->setValue(value);
}

PgviewToolBar::PgviewToolBar(QWidget *parent) : QToolBar(parent)
{
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
}

}  // namespace tvn::widgets
