#include "widgets/windowplace.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

namespace tvn {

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
    // the frame of a window not yet shown is not known: leave room for a title bar
    const int frame = window->isVisible() ? window->frameGeometry().height() - window->height() : 32;
    QRect wanted(window->pos(), window->size());
    if (near) {
        const QPoint centre = near->mapToGlobal(near->rect().center());
        wanted.moveCenter(centre);
    }
    const QRect placed = fitInside(wanted, area.adjusted(0, frame, 0, 0));
    window->resize(placed.size());
    window->move(placed.left(), placed.top() - frame);
}

void placeSubWindow(QMdiSubWindow *sub, QSize size)
{
    if (!sub)
        return;
    // the area places a sub-window when it is first shown (cascading from the last one): size and
    // place it after that, or the area's own placement wins
    if (!sub->isVisible())
        sub->show();
    QMdiArea *area = sub->mdiArea();
    const QRect room = area ? area->viewport()->rect() : QRect();
    sub->setGeometry(fitInside(QRect(sub->pos(), size), room));
}

}  // namespace tvn
