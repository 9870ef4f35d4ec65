/*
 * Default for windows without chart data: plotData throws rather than returning empty.
 */
#include "windowkinds/windowkinds.h"

#include "base/errors.h"

namespace tvn::windowkinds {

std::any ItemWindow::plotData(const PlotRow &)
{
    throw ValueError(QStringLiteral("this window has no chart data"));
}

}  // namespace tvn::windowkinds
