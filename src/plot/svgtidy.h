#pragma once
// The painter's SVG generator opens a group with every attribute of the painter's state at each
// state change, many of them empty. tidySvg rewrites its text into the lean form the reference
// writes: empty groups dropped, neighbouring groups of one state joined, attributes that repeat
// a default or the enclosing group's value left out, and a group around a single element folded
// into that element.
#include <QByteArray>

namespace tvn::plot {

QByteArray tidySvg(const QByteArray &generated);

}  // namespace tvn::plot
