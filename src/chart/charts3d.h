#pragma once
// The three-dimensional chart kinds, each one 3-D axes "ax0" filling the figure: "Line3D" and
// "Scattering3D" draw one 3-D line (marker cloud) per X, Y, Z group of columns; "Reliefchart"
// and "Cagechart" draw the selection as a table, a surface or a wireframe (the start parameters
// asked as for the colour mesh). And the view control of 3-D axes on a chart's canvas.
#include <vector>

#include "chart/plotcharts.h"

namespace tvn::plot {
class FigureCanvas;
}

namespace tvn::chart {

// The rows of the chart-class table for the four kinds.
std::vector<ChartClass> chartClasses3d();

// Left-button drags over a 3-D axes turn its view (180 degrees of azimuth per width of the
// picture, of elevation per height); the wheel over it zooms (a notch up narrows every range by
// a tenth of itself on each side, down widens it). The canvas redraws once per change.
void attachViewControl(plot::FigureCanvas &canvas);

}  // namespace tvn::chart
