#pragma once
// Colours as the figure engine accepts and reports them. A colour value is kept in the
// form it was given (a name, "#rrggbb[aa]", a grey level "0.5", "Cn", an RGB(A) tuple as a
// QVariantList of numbers, "none"); conversion to numbers happens when drawing.
#include <array>
#include <optional>

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tvn::plot {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Rgba &o) const = default;
    QColor toQColor() const { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
    QVariantList toTuple() const { return {r, g, b, a}; }
};

// The default property cycle's colours ("tab10").
const QStringList &defaultCycleColors();

// True for any colour value toRgba accepts.
bool isColorLike(const QVariant &c);

// Converts a colour value; `alpha` (when set) replaces its alpha, except for
// "none". Throws ValueError("Invalid RGBA argument: ...") for anything else. "Cn" takes the
// n-th colour (modulo) of the current property cycle.
Rgba toRgba(const QVariant &c, std::optional<double> alpha = std::nullopt);
Rgba toRgb(const QVariant &c);  // alpha forced to 1

// "#rrggbb" or, with keepAlpha, "#rrggbbaa"; lower case, channels rounded half to even.
QString toHex(const Rgba &c, bool keepAlpha = false);
QString toHex(const QVariant &c, bool keepAlpha = false);

// The named colour tables: base one-letter colours, "tab:..." colours, CSS4 names.
QStringList baseColorNames();
QStringList tableauColorNames();
QStringList css4ColorNames();

std::array<double, 3> rgbToHsv(double r, double g, double b);
std::array<double, 3> hsvToRgb(double h, double s, double v);

}  // namespace tvn::plot
