#pragma once
// The histogram chart (kind "1DHist"): one density histogram per selected column. With two or
// more columns it asks for the number of grid columns and gives each column a cell of its own,
// in opaque blue; a single cell (one column, or the answer 0) overlays them all in translucent
// colours of the ten-colour cycle. The samples reach the histograms without a copy: a float64
// sheet column is shared with the sheet, a recording's array with the recording.
#include "base/ndarray.h"
#include "chartdoc/chartclasses.h"

namespace tvn {
class Column;
}

namespace tvn::chartdoc {

// The drawing of the chart class (its row in the chart-class table).
void countchart(ChartBuilder &c, const PlotInput &in);

// Draws one vertical histogram of `values` into the chart's axes `axobname` and registers it:
// axes labelled "name/unit" and "Density". The name it got.
QString creatartist(ChartBuilder &c, const QString &name, NdArray values, const QString &axobname,
                    const QString &longname, const QString &unit, const QString &initcolor);

// A sheet column's numbers as an array: a float64 column is shared, not copied; others are
// converted as the charts convert columns (texts that are no numbers become NaN).
NdArray countValues(const Column &column);

// The colour of column i of n in a grid of rows x cols.
QString countColour(int rows, int cols, int i);

}  // namespace tvn::chartdoc
