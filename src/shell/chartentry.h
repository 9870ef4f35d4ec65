#pragma once
// Opening a chart window in the main window: a sub-window in the workspace and a Figure item of
// the current folder, which live and go together.
#include <memory>

#include "shell/workbench.h"

namespace tvn::shell {

// Shows the chart (its info holds at least "itemname") and adds its Figure item; the chart is
// owned by its sub-window from then on.
windowkinds::ChartWindow *showChartWindow(Tarvena &window, std::unique_ptr<windowkinds::ChartWindow> chart);

}  // namespace tvn::shell
