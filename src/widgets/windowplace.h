#pragma once
// Where new windows go: a top-level window no larger than the screen's free area and wholly on
// it, a sub-window of a document area at its standard size inside the area.
#include <QRect>
#include <QSize>

class QWidget;
class QMdiSubWindow;
class QMessageBox;

namespace tvn::widgets {

// `window` shrunk to the available geometry (the screen less task bars) of the screen `near` is
// on (the primary screen without it) and moved onto it: centred over `near` when given, else
// kept where it is as far as the screen allows. Called on a shown window, its frame fits too.
void placeOnScreen(QWidget *window, const QWidget *near = nullptr);

// A sub-window just added to its document area, shown at `size` (shrunk to the area's viewport)
// and moved so that it lies wholly inside the viewport (an area not shown keeps `size`); one the
// area shows maximised stays so, and that placement is where it goes back to.
void placeSubWindow(QMdiSubWindow *sub, QSize size = QSize(800, 600));

// A message box at least as wide as its title needs in a title bar (its text alone sets its width
// otherwise, and a long title is cut to a few letters).
void fitTitle(QMessageBox &box);

// `wanted` shrunk to fit and moved as little as possible to lie inside `area`.
QRect fitInside(QRect wanted, const QRect &area);

}  // namespace tvn::widgets
