#pragma once
// Hatch patterns: the marks of a hatch string ("/", "\\", "|", "-", "+", "x", "o", "O", ".", "*"
// and their repeats and mixes, e.g. "//o") laid out in a unit square, six marks per symbol and
// inch, and drawn inside a shape by repeating that square every inch of the output (whatever its
// dpi), the squares lined up with the device's top-left corner.
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace tvn::plot {

// The marks of one square, y up: lines (open subpaths) and filled shapes (closed ones; circles
// are rings). Symbols other than the ten are ignored.
QPainterPath hatchPattern(const QString &hatch, double density = 6.0);

// Draws the hatch inside `shape` (device pixels, y down) with lines `linewidthPx` wide.
void drawHatch(QPainter &p, const QPainterPath &shape, const QString &hatch, const QColor &color, double dpi,
               double linewidthPx);

}  // namespace tvn::plot
