/*
 * Turns a list of coloured stops into the colour at a position from 0 to 1, or into a table of n
 * colours. With a map present, colours come from its entries and the stops bend positions along
 * it; otherwise the colours of neighbouring stops are blended in RGB or HSV. Stops stay in the
 * order given and lookups sort a copy, so an index passed to moveStop still means the same stop
 * after one has passed another.
 */
#include "fastview/colorgradient.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "plot/colormaps.h"

namespace tvn::fastview {

namespace {

// Stops are listed by ascending position, with colours as 0xRRGGBB and no alpha; preset makes them
// opaque.
struct Preset {
    const char *name;
    bool hsv;
    std::vector<std::pair<double, QRgb>> stops;
};

const std::vector<Preset> &presets()
{
    static const std::vector<Preset> all = {
        {"thermal", false, {{0, 0x000000}, {0.3333, 0xb90000}, {0.6666, 0xffdc00}, {1, 0xffffff}}},
        {"flame", false, {{0, 0x000000}, {0.2, 0x0700dc}, {0.5, 0xec0086}, {0.8, 0xf6f600}, {1, 0xffffff}}},
        {"yellowy", false, {{0, 0x000000}, {0.2329, 0x200081}, {0.5258, 0x730fff}, {0.8363, 0xffff00}, {1, 0xffffff}}},
        {"bipolar", false, {{0, 0x00ffff}, {0.25, 0x0000ff}, {0.5, 0x000000}, {0.75, 0xff0000}, {1, 0xffff00}}},
        {"spectrum", true, {{0, 0xff0000}, {1, 0xff00ff}}},
        {"greyclip", false, {{0, 0x000000}, {0.99, 0xffffff}, {1, 0xff0000}}},
        {"grey", false, {{0, 0x000000}, {1, 0xffffff}}},
    };
    return all;
}

// Presets that are the plot layer's colour maps, so that one name draws one ramp everywhere.
const std::vector<const char *> &mapPresets()
{
    static const std::vector<const char *> names = {"viridis", "inferno", "plasma", "magma"};
    return names;
}

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

// The sort is stable, so stops sharing a position keep their given order, which decides the colour
// on each side of a hard edge.
std::vector<GradientStop> byPosition(std::vector<GradientStop> stops)
{
    std::stable_sort(stops.begin(), stops.end(),
                     [](const GradientStop &a, const GradientStop &b) { return a.position < b.position; });
    return stops;
}

// The map's entry for x in [0, 1], as the map's own lookup picks it.
QColor mapEntry(const std::vector<QRgb> &map, double x)
{
    // The count is signed so that the clamp can catch values below zero. With 256 entries x = 0.5
    // picks entry 128, and x = 1 gives 256, clamped to 255. The map must not be empty.
    const auto n = static_cast<std::ptrdiff_t>(map.size());
    return QColor::fromRgba(
        map[std::size_t(std::clamp(static_cast<std::ptrdiff_t>(x * double(n)), std::ptrdiff_t(0), n - 1))]);
}

QColor colorOnMap(const std::vector<GradientStop> &sorted, const std::vector<QRgb> &map, double x)
{
    // Written as a negation so that NaN takes the first stop too, instead of passing both end
    // tests and reaching the search.
    if (!(x > sorted.front().position))
        return mapEntry(map, sorted.front().source);
    if (x >= sorted.back().position)
        return mapEntry(map, sorted.back().source);
    std::size_t k = 1;
    // Needs no bounds test: x is below the last position here, so the search stops there at the
    // latest.
    while (sorted[k].position < x)
        ++k;
    const GradientStop &a = sorted[k - 1], &b = sorted[k];
    // Exact comparison works because the constructor sets both fields from one clamped value, and
    // moveStop changes the position alone.
    if (a.position == a.source && b.position == b.source)
        return mapEntry(map, x);  // unmoved: the map's own colour, not a rounding away from it
    const double span = b.position - a.position;
    const double t = span > 0 ? (x - a.position) / span : 1.0;
    // If the stop with source 0.5 is moved to 0.65 and its left neighbour stays at 0.25, x = 0.45
    // gives t = 0.5 and reads the map at 0.375.
    return mapEntry(map, mix(a.source, b.source, t));
}

// Outside the stops the end colours continue flat. Where two inner stops share position 0.5, x =
// 0.5 gives the first one's colour and anything just above starts from the second's.
QColor colorIn(const std::vector<GradientStop> &sorted, bool hsv, double x)
{
    if (!(x > sorted.front().position))
        return sorted.front().color;
    if (x >= sorted.back().position)
        return sorted.back().color;
    std::size_t k = 1;
    while (sorted[k].position < x)
        ++k;
    const GradientStop &a = sorted[k - 1], &b = sorted[k];
    const double span = b.position - a.position;
    const double t = span > 0 ? (x - a.position) / span : 1.0;
    if (hsv) {
        // Hue runs straight from one stop to the next (red to magenta passes every hue between).
        const double ha = std::max(0.0, double(a.color.hsvHueF())), hb = std::max(0.0, double(b.color.hsvHueF()));
        return QColor::fromHsvF(
            float(mix(ha, hb, t)), float(mix(a.color.hsvSaturationF(), b.color.hsvSaturationF(), t)),
            float(mix(a.color.valueF(), b.color.valueF(), t)), float(mix(a.color.alphaF(), b.color.alphaF(), t)));
    }
    return QColor::fromRgbF(
        float(mix(a.color.redF(), b.color.redF(), t)), float(mix(a.color.greenF(), b.color.greenF(), t)),
        float(mix(a.color.blueF(), b.color.blueF(), t)), float(mix(a.color.alphaF(), b.color.alphaF(), t)));
}

}  // namespace

ColorGradient::ColorGradient() : ColorGradient(preset(QStringLiteral("grey"))) {}

// Positions are clamped rather than rejected, and the stops need not arrive sorted.
ColorGradient::ColorGradient(std::vector<GradientStop> stops, bool hsv) : m_stops(std::move(stops)), m_hsv(hsv)
{
    if (m_stops.empty())
        throw std::invalid_argument("a gradient needs at least one colour");
    for (GradientStop &s : m_stops)
        s.position = std::clamp(s.position, 0.0, 1.0);
}

// Each stop remembers in source where on the map it began, equal to its position until moved. The
// table is shared and const, so copies of the gradient can use the same one.
ColorGradient::ColorGradient(std::vector<QRgb> map, const std::vector<double> &at)
{
    if (map.empty() || at.empty())
        throw std::invalid_argument("a gradient needs at least one colour");
    m_map = std::make_shared<const std::vector<QRgb>>(std::move(map));
    for (const double position : at) {
        const double p = std::clamp(position, 0.0, 1.0);
        m_stops.push_back({p, mapEntry(*m_map, p), p});
    }
}

const QStringList &ColorGradient::presetNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const Preset &p : presets())
            out << QString::fromLatin1(p.name);
        for (const char *name : mapPresets())
            out << QString::fromLatin1(name);
        return out;
    }();
    return names;
}

// Names match exactly, case included, and an unknown one throws. The stop lists are searched
// before the colour maps.
ColorGradient ColorGradient::preset(const QString &name)
{
    for (const Preset &p : presets())
        if (name == QLatin1String(p.name)) {
            std::vector<GradientStop> stops;
            for (const auto &[at, rgb] : p.stops)
                stops.push_back({at, QColor::fromRgb(rgb)});
            return ColorGradient(std::move(stops), p.hsv);
        }
    for (const char *map : mapPresets())
        if (name == QLatin1String(map)) {
            const plot::ColormapPtr cmap = plot::getCmap(name);
            std::vector<QRgb> entries = cmap->premultipliedTable();
            entries.resize(std::size_t(cmap->N()));  // without under, over and bad
            // Five evenly spaced stops start unmoved, so the preset reproduces the map's own
            // entries until one is moved.
            return ColorGradient(std::move(entries), {0, 0.25, 0.5, 0.75, 1});
        }
    throw std::invalid_argument("no gradient named " + name.toStdString());
}

// The index counts stops in their given order, not by position, and a bad one throws
// std::out_of_range. On a map the source stays, so the stop carries its colour along.
void ColorGradient::moveStop(std::size_t index, double position)
{
    m_stops.at(index).position = std::clamp(position, 0.0, 1.0);
}

// Sorts the stops on each call; for many positions lookupTable sorts once.
QColor ColorGradient::colorAt(double x) const
{
    return m_map ? colorOnMap(byPosition(m_stops), *m_map, x) : colorIn(byPosition(m_stops), m_hsv, x);
}

std::vector<QRgb> ColorGradient::lookupTable(int n) const
{
    if (n < 1)
        throw std::invalid_argument("a lookup table needs at least one colour");
    const std::vector<GradientStop> sorted = byPosition(m_stops);
    std::vector<QRgb> lut(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Both ends are included: n = 5 samples 0, 0.25, 0.5, 0.75 and 1. A single entry takes x =
        // 0, avoiding a division by zero.
        const double x = n == 1 ? 0.0 : double(i) / (n - 1);
        lut[std::size_t(i)] = (m_map ? colorOnMap(sorted, *m_map, x) : colorIn(sorted, m_hsv, x)).rgba();
    }
    return lut;
}

}  // namespace tvn::fastview
