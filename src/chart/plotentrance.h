#pragma once
// The main window's way to charts: the Plot menus' rows from the chart-kind tables, a chart built
// and drawn from a row and the data its source window gave, and the charts the recording views
// draw from their own plot data.
#include "base/dict.h"
#include "windowkinds/windowkinds.h"

namespace tvn::chart {

// Rows of fig2Dpool/fig3Dpool; the drawing through the chart launcher, or the statistical
// window for its kinds (a user's Cancel gives neither chart nor failure).
windowkinds::PlotEntrance plotEntrance();

// The recording view's charts (spectrum, histogram, current-voltage, time-frequency) from their
// plot data ({"X": [...], "Y": [...]}, or a time-frequency map): null for a kind this build does
// not draw; a drawing that fails throws its message.
windowkinds::ChartWindow *drawFromPlotData(const QString &figtype, const Dict &info, const Dict &plotdata);

}  // namespace tvn::chart
