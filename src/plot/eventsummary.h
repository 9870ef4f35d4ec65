#pragma once
// The event summary figure of a nanopore analysis: one row of three panels drawn from the
// events' current (pA) and time (ms): the events as points with current across and time up, a
// histogram of the current and one of the time. The points are one marker line (circles, no
// connecting line) named "sc0"; each histogram ("hist0") is a density of "sqrt" bins stacked as
// bars in C0 with edges of 0.2 points; axes are labelled "name/unit", histograms "Density" up.
#include <span>

#include "plot/figure.h"

namespace tvn::plot {

struct EventSummary {
    Axes *points = nullptr, *current = nullptr, *time = nullptr;
};

// Lays the three panels on `fig` (a 1 x 3 grid, the figure 7.8 x 2.8 inches). ValueError, before
// anything changes, when the columns differ in length.
EventSummary eventSummaryFigure(Figure &fig, std::span<const double> current, std::span<const double> time);

}  // namespace tvn::plot
