#pragma once
// The chart base's utilities for the colour-mapped grid elements: readers that turn a freshly
// drawn element (a mesh or image, a contour set, a filled contour set) and its colour bar into
// parameter-record entries, and the writer that styles a new colour bar from such a record.
//
// Colour-bar keys (read and written on the bar's long axis, "y" for either orientation): "ylabel",
// "blloc" (label placement along the axis), "pad_yl", "fontname_yl", "fontstyle_yl",
// "fontweight_yl", "fontsize_yl", "fontcolor_yl" (the label); "ylocator" and "ylctvalue" (the
// tick locator's class name and parameters), "yfmt" and "yfmtvalue" (the formatter's);
// "color_yt", "length_yt", "width_yt", "pad_yt" (the major ticks); "fontname_ytl",
// "fontstyle_ytl", "fontweight_ytl", "fontsize_ytl", "color_ytl" (the tick labels). The readers
// add "legend" (the element's label), "barvis" (a bar is shown) and "clim" (the colour limits).
#include <vector>

#include "base/dict.h"
#include "plot/colorbar.h"
#include "plot/contour.h"

namespace tvn::chartdoc::utils {

// A colour mesh, image or histogram mesh and its bar (null when none is shown).
Dict getcolumnbinchartparm(const plot::ScalarMappable &drawn, const plot::Colorbar *bar);
// A contour-line set, its bar and its labels (null when none are drawn): adds "clineparm"
// {"linewidth", "linestyle" as one of "-", "--", "-.", ":", "None"} and, while labels are drawn,
// "clabelparm" {"fmt" (a printf form that gives the drawn texts), "font"}.
Dict getQuadContourSetparm(const plot::ContourSet &cs, const plot::Colorbar *bar,
                           const std::vector<plot::TextPtr> *labels);
// A filled contour set: as the line set, without "clineparm", and "clabelparm" adds "color"
// (the first label's, "#rrggbbaa").
Dict getQuadContourSetfillparm(const plot::ContourSet &cs, const plot::Colorbar *bar,
                               const std::vector<plot::TextPtr> *labels);

// Applies the record's label, tick, tick-label, locator and formatter keys to a new bar (the
// placement keys were used when it was made). Keys that are absent are left alone. A locator or
// formatter the engine does not know (KeyError) or whose parameters it refuses (ValueError), or
// a colour that is none, fails before anything changes.
void setcolorbarparm(plot::Colorbar &bar, const Dict &parm);

}  // namespace tvn::chartdoc::utils
