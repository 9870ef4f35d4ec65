/*
 * Leaves the pages and the current page as they are.
 */
#include "widgets/pagetabs.h"

#include <QTabBar>
#include <QTabWidget>

namespace tvn::widgets {

void hidePageTabs(QTabWidget *pages)
{
    pages->tabBar()->hide();
    pages->setFocusPolicy(Qt::NoFocus);
}

}  // namespace tvn::widgets
