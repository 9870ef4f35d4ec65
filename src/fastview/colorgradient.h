#pragma once
// A colour gradient over [0, 1]: colour stops joined in RGB (or around the hue circle in HSV), and
// the lookup table an image is coloured through. Below the first stop the first colour holds,
// above the last the last one. The stops keep their order of creation, so a stop being dragged
// keeps its index while it passes another.
#include <vector>

#include <QColor>
#include <QString>
#include <QStringList>

namespace tvn::fastview {

struct GradientStop {
    double position = 0;  // in [0, 1]
    QColor color;
};

class ColorGradient {
public:
    // Grey: black at 0, white at 1.
    ColorGradient();
    ColorGradient(std::vector<GradientStop> stops, bool hsv = false);

    // The named gradients a user can choose, in the order offered.
    static const QStringList &presetNames();
    // std::invalid_argument for a name not in presetNames().
    static ColorGradient preset(const QString &name);

    const std::vector<GradientStop> &stops() const { return m_stops; }
    // Clamped to [0, 1]; std::out_of_range for an index beyond the stops.
    void moveStop(std::size_t index, double position);
    bool hsv() const { return m_hsv; }

    QColor colorAt(double x) const;
    // n >= 1 colours from 0 to 1, both ends included.
    std::vector<QRgb> lookupTable(int n) const;

private:
    std::vector<GradientStop> m_stops;  // at least one
    bool m_hsv = false;
};

}  // namespace tvn::fastview
