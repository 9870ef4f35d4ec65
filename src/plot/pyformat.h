#pragma once
// Number formatting in the forms the figure engine reports and users type: Python's format-spec
// mini language ("{x:.2f}") and printf-style '%' formatting as Python applies it to one number.
// Python's repr of a float is tvn::pyFloatRepr (base/pyrepr.h).
#include <QString>

namespace tvn::plot {

// format(x, spec) for a float, e.g. ".2f", ">8.3e", "+,.1f", ".0%", "g", "". Throws ValueError
// on a malformed spec or a type code a float does not accept ('d', 'x'...).
QString formatFloat(double x, const QString &spec);

// format(n, spec) for an integer ("d", ",", "05d", "x", or any float type).
QString formatInt(long long n, const QString &spec);

// fmt % x for one number: "%1.1f%%", "%g", "%d", "%.3e", "%s" ("%r" and "%a" as "%s"). Throws TypeError when the format
// has no or more than one conversion, ValueError on a malformed one.
QString percentFormat(const QString &fmt, double x);

// str.format with the fields {x} and {pos} (and {} / {0} for x), e.g. "{x:.1f} mV".
QString strMethodFormat(const QString &fmt, double x, int pos = -1);

}  // namespace tvn::plot
