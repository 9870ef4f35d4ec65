#pragma once
// Colours as the figure engine accepts and reports them. A colour value is kept in the
// form it was given (a name, "#rrggbb[aa]", a grey level "0.5", "Cn", an RGB(A) tuple as a
// QVariantList of numbers, "none"); conversion to numbers happens when drawing.
#include <array>
#include <optional>

#include <QColor>
#include <QList>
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

// The named colour tables: base one-letter colours and "tab:..." colours in the library's
// table order, CSS4 names sorted, "xkcd:..." names in the survey table's order.
QStringList baseColorNames();
QStringList tableauColorNames();
QStringList css4ColorNames();
QStringList xkcdColorNames();

struct NamedColor {
    QString name;
    QString hex;  // "#rrggbb"
    bool operator==(const NamedColor &o) const = default;
};

// The CSS4 and XKCD colours together, sorted by hue, then saturation, then value, then name;
// each colour text is computed back from its HSV triple. Built once.
const QList<NamedColor> &css4XkcdByHue();

std::array<double, 3> rgbToHsv(double r, double g, double b);
std::array<double, 3> hsvToRgb(double h, double s, double v);

}  // namespace tvn::plot
