#pragma once
#include <QPainterPath>

namespace tvn::plot {

// Whether the reference's rasteriser snaps a path of its own accord: straight lines only, each
// horizontal or vertical, and not too many of them.
bool snapsToPixels(const QPainterPath &path);

}  // namespace tvn::plot
