#pragma once
// The drawings of the distribution and grid chart kinds: weighted and two-dimensional
// histograms, density curves, violins, boxes, event rasters, pies, contours, images, colour
// meshes, per-column histogram meshes and heat maps. Each lays out its axes, builds its elements
// through the element catalogue, registers them and records the axes; the chart-class table
// (chartclasses.cpp) names them.
//
// The histogram, pie and two-dimensional histogram kinds take columns by role; the others the
// selected columns as one sheet with every row (PlotInput::sheet). Distribution kinds leave out
// the non-finite values of each column, grid kinds mask non-finite cells.
#include "chartdoc/chartclasses.h"

namespace tvn::chartdoc {

void scaledcounts(ChartBuilder &c, const PlotInput &in);
void gridcountchart(ChartBuilder &c, const PlotInput &in);
void smoothdensity(ChartBuilder &c, const PlotInput &in);
void fiddlechart(ChartBuilder &c, const PlotInput &in);
void quartilechart(ChartBuilder &c, const PlotInput &in);
void spikechart(ChartBuilder &c, const PlotInput &in);
void isolinechart(ChartBuilder &c, const PlotInput &in);
void isobandchart(ChartBuilder &c, const PlotInput &in);
void rasterchart(ChartBuilder &c, const PlotInput &in);
void shadedgridchart(ChartBuilder &c, const PlotInput &in);
void columnbinchart(ChartBuilder &c, const PlotInput &in);
void thermalmap(ChartBuilder &c, const PlotInput &in);
void wedgechart(ChartBuilder &c, const PlotInput &in);

// The most columns a heat map names along x; a wider table is ticked by column position.
constexpr int kMaxHeatmapNames = 50;

// The most wedges one pie draws: beyond them a selection is refused before the start dialog, since
// a pie of thousands of sliver wedges and labels draws nothing readable and holds the window while
// it draws.
constexpr int kMaxPieWedges = 1000;

// The start of a colour mesh or a 3-D surface over `sheet`, asked of `prompter`, once every cell
// it draws is known to be a number: ValueError naming a column of texts or date-times there.
Dict checkedMeshStart(const Sheetgrid &sheet, ChartPrompter &prompter, QWidget *dialogParent);

// The wedge labels of a label column: Python's text of each value ("10.0", "1", "a").
QStringList pieLabels(const TvnSeriers &labels);

}  // namespace tvn::chartdoc
