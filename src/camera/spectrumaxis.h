#pragma once
// The spectrum plot's bottom axis: the plot runs in pixel columns and the axis labels them with
// wavelengths through the installed pixel-to-wavelength line. Ticks stand at round pixel
// positions, as on a plain numeric axis, each labelled with the wavelength there; the decimals
// follow the pixel spacing, or the wavelength step between ticks where that is finer.
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <QStringList>

#include <qcustomplot.h>

#include "camera/regionmath.h"

namespace tvn::camera {

// One tick level: spacing and offset of its ticks.
struct TickLevel {
    double spacing = 0, offset = 0;
    bool operator==(const TickLevel &) const = default;
};
// The levels of an ordinary numeric axis over [minVal, maxVal] drawn `size` pixels long: the
// major spacing, the next finer one and, when they fit, a third; none for an empty range.
std::vector<TickLevel> tickSpacing(double minVal, double maxVal, double size);

// Ticks of each level over the range (either order), in ascending order, leaving out those
// within a hundredth of the level's spacing of a tick of a coarser level.
struct LevelTicks {
    double spacing = 0;
    std::vector<double> values;
};
std::vector<LevelTicks> tickValues(double minVal, double maxVal, double scale, const std::vector<TickLevel> &levels);

// Labels of `func(v * scale)`: "%g" below 0.001 and from 10000 in magnitude, else fixed with
// max(0, ceil(-log10(spacing * scale))) decimals; an empty label where the value is not finite.
QStringList tickStrings(std::span<const double> values, double scale, double spacing,
                        const std::function<double(double)> &func);

// Logarithmic mode (axis values are decades): the levels of spacing 1 or more, and when fewer
// than three, one more level of the 2..9 sub-decade positions inside the range. A level's spacing
// is NaN where it has none.
std::vector<LevelTicks> logTickValues(double minVal, double maxVal, const std::vector<LevelTicks> &levels);
// Labels of 10^v * scale with one significant digit, powers of ten as "10" with a superscript
// exponent ("2·10³", "10⁻⁵"); the wavelength line plays no part.
QStringList logTickStrings(std::span<const double> values, double scale);

class SpectrumAxis : public QCPAxisTicker {
public:
    SpectrumAxis() = default;

    // Installs the line and the region's wavelengths; the labels change at the next replot.
    void setfunc(const WavelengthLine &func, std::vector<double> wavelength);
    // Back to labelling pixel columns (a region without wavelengths).
    void clearfunc()
    {
        m_func.reset();
        m_wavelength.clear();
    }
    const std::optional<WavelengthLine> &wavefunc() const { return m_func; }
    const std::vector<double> &wavelength() const { return m_wavelength; }

    // In logarithmic mode the ticks are decades and their labels the unmapped powers of ten.
    void setLogMode(bool on) { m_logMode = on; }
    bool logMode() const { return m_logMode; }

    // The axis length in pixels comes from this axis (the plot's bottom axis).
    void setAxis(QCPAxis *axis) { m_axis = axis; }

    // Ticks (pixel positions) and their labels for the pixel range; sub-ticks of the finer levels
    // whose labels would crowd the axis, judged by `textWidth` (pixels of a label; the default
    // font's when empty).
    struct Layout {
        std::vector<double> ticks, subTicks;
        QStringList labels;
    };
    Layout layout(double lower, double upper, double sizePx,
                  const std::function<double(const QString &)> &textWidth = {}) const;

protected:
    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision, QVector<double> &ticks,
                  QVector<double> *subTicks, QVector<QString> *tickLabels) override;

private:
    std::optional<WavelengthLine> m_func;
    std::vector<double> m_wavelength;
    QCPAxis *m_axis = nullptr;
    bool m_logMode = false;
};

}  // namespace tvn::camera
