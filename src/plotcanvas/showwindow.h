#pragma once
// The on-screen window of plot::show: the figure in a canvas with its navigation tool bar, in a
// modal window that show waits on.
#include "plot/figure.h"

namespace tvn::plotcanvas {

// Makes plot::show open the window (from any thread: the window lives on the GUI thread).
void installShowHandler();

// The window itself, modal; returns when the user closes it.
void showFigureWindow(const plot::FigurePtr &figure);

}  // namespace tvn::plotcanvas
