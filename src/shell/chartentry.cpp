/*
 * Passes a chart and its ownership on to the main window's figures.
 */
#include "shell/chartentry.h"

namespace tvn::shell {

windowkinds::ChartWindow *showChartWindow(Tarvena &main, std::unique_ptr<windowkinds::ChartWindow> chart)
{
    return main.figures().showChartWindow(std::move(chart));
}

}  // namespace tvn::shell
