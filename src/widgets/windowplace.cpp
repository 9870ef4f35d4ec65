#include "widgets/windowplace.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QWidget>

namespace tvn::widgets {

QRect fitInside(QRect wanted, const QRect &area)
{
    if (area.isEmpty())
        return wanted;
    wanted.setSize(wanted.size().boundedTo(area.size()));
    wanted.moveLeft(std::clamp(wanted.left(), area.left(), area.right() - wanted.width() + 1));
    wanted.moveTop(std::clamp(wanted.top(), area.top(), area.bottom() - wanted.height() + 1));
    return wanted;
}

void placeOnScreen(QWidget *window, const QWidget *near)
{
    if (!window)
        return;
    QScreen *screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // the frame is known once the window is shown; move() places the frame, resize() the inside
    const QRect inner = window->geometry(), outer = window->frameGeometry();
    const QMargins frame = window->isVisible()
                               ? QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                          outer.right() - inner.right(), outer.bottom() - inner.bottom())
                               : QMargins();
    QRect wanted(outer.topLeft(), window->size().grownBy(frame));
    if (near)
        wanted.moveCenter(near->mapToGlobal(near->rect().center()));
    const QRect placed = fitInside(wanted, area);
    window->resize(placed.size().shrunkBy(frame));
    window->move(placed.topLeft());
}

void placeSubWindow(QMdiSubWindow *sub, QSize size)
{
    if (!sub)
        return;
    // the area places a sub-window when it is first shown (cascading from the last one): size and
    // place it after that, or the area's own placement wins
    if (!sub->isVisible())
        sub->show();
    // an area not on screen has no size yet: the standard size stands
    QMdiArea *area = sub->mdiArea();
    const QRect room = area && area->isVisible() ? area->viewport()->rect() : QRect();
    // a window opened while the active one is maximised comes up maximised: the placement is its
    // normal geometry, and it stays maximised over the whole area
    const bool maximised = sub->isMaximized();
    if (maximised)
        sub->showNormal();
    // shrunk to a smaller area: at full size its title bar and edges would lie out of reach
    sub->setGeometry(fitInside(QRect(sub->pos(), size), room));
    if (maximised)
        sub->showMaximized();
}

void fitTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    // the title bar's own buttons and margins take about 140 pixels beside the title
    const int wanted = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + 140;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace tvn::widgets
