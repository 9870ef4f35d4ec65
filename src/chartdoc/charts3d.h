#pragma once
// The three-dimensional chart kinds, each one 3-D axes "ax0" filling the figure: "Line3D" and
// "Scattering3D" draw one 3-D line (marker cloud) per X, Y, Z group of columns; "Reliefchart"
// and "Cagechart" draw the selection as a table, a surface or a wireframe (the start parameters
// asked as for the colour mesh).
#include <vector>

#include "chartdoc/chartclasses.h"

namespace tvn::chartdoc {

// The rows of the chart-class table for the four kinds.
std::vector<ChartClass> chartClasses3d();

}  // namespace tvn::chartdoc
