#pragma once
// A colour gradient over [0, 1]: colour stops joined in RGB (or around the hue circle in HSV), and
// the lookup table an image is coloured through. Below the first stop the first colour holds,
// above the last the last one. The stops keep their order of creation, so a stop being dragged
// keeps its index while it passes another.
#include <memory>
#include <vector>

#include <QColor>
#include <QString>
#include <QStringList>

namespace tvn::fastview {

struct GradientStop {
    double position = 0;  // in [0, 1]
    QColor color;
    double source = 0;  // a gradient over a colour map: where on the map the stop stood at first
};

class ColorGradient {
public:
    // Grey: black at 0, white at 1.
    ColorGradient();
    ColorGradient(std::vector<GradientStop> stops, bool hsv = false);
    // Over the entries of a colour map (its colour at x is entry floor(x N), as the map's own
    // lookup gives it), with draggable stops at `at`: between two stops the map runs from the one
    // stop's source to the other's, so unmoved stops give the map itself.
    ColorGradient(std::vector<QRgb> map, const std::vector<double> &at);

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
    std::shared_ptr<const std::vector<QRgb>> m_map;  // the colour map's entries, or none
};

}  // namespace tvn::fastview
