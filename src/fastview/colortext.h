#pragma once
// Colours written as text the way the recording windows give them: "#RRGGBBAA" is red, green,
// blue, then alpha (QColor's own parser takes eight digits as "#AARRGGBB"), "#RRGGBB" and "#RGB"
// are opaque, and anything else is a colour name ("red", "transparent").
#include <optional>

#include <QColor>
#include <QStringView>

namespace tvn::fastview {

// The colour of a text, or nothing for a text that names none.
std::optional<QColor> colorFromText(QStringView text);
// The text of a colour as "#rrggbbaa".
QString colorText(const QColor &color);

}  // namespace tvn::fastview
