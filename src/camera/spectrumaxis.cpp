/*
 * Chooses tick positions and labels for an axis that runs in pixel columns but is labelled in
 * wavelengths, or in powers of ten in log mode. The plot calls generate, which measures the axis
 * and its font and hands both to layout. There tickSpacing picks up to three spacings from coarse
 * to fine, tickValues lists their positions, and the string functions write the labels. Levels
 * that get no labels become sub-ticks.
 */
#include "camera/spectrumaxis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFontMetricsF>

namespace tvn::camera {

// Spacings are 1, 2, 10 or 20 times a power of ten, coarsest first. For 0 to 1000 on 600 pixels,
// ln(600) = 6.4 ticks are aimed at, about 156 apart, so the power is 100 and the levels are 1000,
// 200 and 100.
std::vector<TickLevel> tickSpacing(double minVal, double maxVal, double size)
{
    const double dif = std::abs(maxVal - minVal);
    // A zero or non-finite span would break the logarithms below; no levels means no ticks.
    if (dif == 0 || !std::isfinite(dif) || !(size > 0))
        return {};
    const double optimalTickCount = std::max(2.0, std::log(size));
    const double optimalSpacing = dif / optimalTickCount;
    const double p10unit = std::pow(10.0, std::floor(std::log10(optimalSpacing)));
    const double intervals[5] = {p10unit, 2 * p10unit, 10 * p10unit, 20 * p10unit, 100 * p10unit};
    int minorIndex = 0;
    // The aim normally lies between p10unit and ten times that, so the loop ends at index 0 or 1.
    while (minorIndex + 1 < 4 && intervals[minorIndex + 1] <= optimalSpacing)
        ++minorIndex;
    std::vector<TickLevel> levels{{intervals[minorIndex + 2], 0}, {intervals[minorIndex + 1], 0}};
    // Allows 20 of the finest ticks up to 600 pixels and one per 30 pixels beyond. In the example
    // 1000 / 100 = 10 fits, so the third level is kept.
    const double minSpacing = std::min(size / 20.0, 30.0);
    const double maxTickCount = size / minSpacing;
    if (dif / intervals[minorIndex] <= maxTickCount)
        levels.push_back({intervals[minorIndex], 0});
    return levels;
}

// Levels must come coarsest first, because a position is kept by the first level that has it.
// Spacings and offsets are in scaled units, the results in unscaled ones.
std::vector<LevelTicks> tickValues(double minVal, double maxVal, double scale, const std::vector<TickLevel> &levels)
{
    if (minVal > maxVal)
        std::swap(minVal, maxVal);
    minVal *= scale;
    maxVal *= scale;
    std::vector<LevelTicks> result;
    std::vector<double> accepted;
    for (const TickLevel &level : levels) {
        const double spacing = level.spacing, offset = level.offset;
        // The first multiple of the spacing at or above minVal: 130 with spacing 200 starts at
        // 200. The last value can lie past maxVal, since a range of 130 to 160 still yields 200;
        // the linear branch of layout filters such values out.
        const double start = std::ceil((minVal - offset) / spacing) * spacing + offset;
        const long long num = (long long)std::trunc((maxVal - start) / spacing) + 1;
        LevelTicks kept{spacing / scale, {}};
        const double close = spacing / scale * 0.01;
        for (long long k = 0; k < std::max(1LL, num); ++k) {
            const double x = (double(k) * spacing + start) / scale;
            // A value within a hundredth of the spacing of an accepted one is a repeat, so
            // 200-steps skip 0 and 1000 if the 1000-level holds them. The negated comparison also
            // drops NaN.
            const bool repeat =
                std::any_of(accepted.begin(), accepted.end(), [&](double a) { return !(std::abs(a - x) > close); });
            if (!repeat)
                kept.values.push_back(x);
        }
        accepted.insert(accepted.end(), kept.values.begin(), kept.values.end());
        result.push_back(std::move(kept));
    }
    return result;
}

QStringList tickStrings(std::span<const double> values, double scale, double spacing,
                        const std::function<double(double)> &func)
{
    // Enough decimals to tell neighbours apart: spacing 0.2 gives 1, 0.05 gives 2, and 1 or more
    // gives 0.
    const int places = std::max(0, int(std::ceil(-std::log10(spacing * scale))));
    QStringList out;
    out.reserve(qsizetype(values.size()));
    for (const double v : values) {
        const double w = func ? func(v * scale) : v * scale;
        // An empty label still takes its place, since callers pair labels with values by index.
        if (!std::isfinite(w))
            out << QString();
        else if (std::abs(w) < 0.001 || std::abs(w) >= 10000)
            out << QString::asprintf("%g", w);
        else
            out << QString::asprintf("%.*f", places, w);
    }
    return out;
}

// Positions are base-10 logarithms, so a spacing of 1 is one decade and finer levels would not
// fall on powers of ten. They are dropped and replaced by the 1 to 9 multiples in each decade.
std::vector<LevelTicks> logTickValues(double minVal, double maxVal, const std::vector<LevelTicks> &levels)
{
    if (minVal > maxVal)
        std::swap(minVal, maxVal);
    std::vector<LevelTicks> out;
    for (const LevelTicks &level : levels)
        if (level.spacing >= 1.0)
            out.push_back(level);
    if (out.size() < 3 && std::isfinite(minVal) && std::isfinite(maxVal)) {
        // The NaN spacing marks this level as unlabelled; layout tests for it.
        LevelTicks minor{std::numeric_limits<double>::quiet_NaN(), {}};
        for (double v = std::floor(minVal); v < std::ceil(maxVal); v += 1)
            for (int k = 1; k < 10; ++k) {
                // The multiple 2 in the decade of 1 stands at 0.301. Multiple 1 is the decade
                // itself, so this level repeats the decade positions, apart from those at the ends
                // of the range.
                const double x = v + std::log10(double(k));
                if (minVal < x && x < maxVal)
                    minor.values.push_back(x);
            }
        out.push_back(std::move(minor));
    }
    return out;
}

// Rounds to one significant digit and rewrites an exponent as a superscript power. Position 3
// prints as 1e+03 and becomes 10³; with scale 2 it becomes 2·10³. Values printed without an
// exponent, such as 1 or 0.01, stay as they are.
QStringList logTickStrings(std::span<const double> values, double scale)
{
    static const char16_t *const sup[10] = {u"\u2070", u"\u00b9", u"\u00b2", u"\u00b3", u"\u2074",
                                            u"\u2075", u"\u2076", u"\u2077", u"\u2078", u"\u2079"};
    QStringList out;
    out.reserve(qsizetype(values.size()));
    for (const double v : values) {
        const QString e = QString::asprintf("%0.1g", std::pow(10.0, v) * scale);
        const qsizetype at = e.indexOf(u'e');
        if (at < 0) {
            out << e;
            continue;
        }
        const QString mant = e.left(at);
        QString power = e.mid(at + 1);
        QString text = mant == u"1" ? QString() : mant + QChar(0x00b7);
        text += u"10";
        if (power.startsWith(u'-'))
            text += QChar(0x207b);
        // The exponent starts with a sign and is padded to two digits, so the sign and then the
        // leading zeros go.
        power.remove(0, 1);
        while (power.startsWith(u'0'))
            power.remove(0, 1);
        for (const QChar c : power)
            text += QString::fromUtf16(sup[c.digitValue()]);
        out << text;
    }
    return out;
}

// Changes only the labels of later layouts; the ticks keep their pixel positions.
void SpectrumAxis::setfunc(const WavelengthLine &func, std::vector<double> wavelength)
{
    m_func = func;
    m_wavelength = std::move(wavelength);
}

SpectrumAxis::Layout SpectrumAxis::layout(double lower, double upper, double sizePx,
                                          const std::function<double(const QString &)> &textWidth) const
{
    Layout out;
    // An empty, reversed or non-finite range gives a layout without ticks.
    if (!(upper > lower) || !std::isfinite(lower) || !std::isfinite(upper))
        return out;
    if (m_logMode) {
        const auto levels = logTickValues(lower, upper, tickValues(lower, upper, 1, tickSpacing(lower, upper, sizePx)));
        std::vector<std::pair<double, QString>> ticks;
        for (const LevelTicks &level : levels) {
            // Decades carry labels; the sub-decade level only marks its positions.
            if (std::isfinite(level.spacing)) {
                const QStringList text = logTickStrings(level.values, 1);
                for (std::size_t k = 0; k < level.values.size(); ++k)
                    ticks.emplace_back(level.values[k], text[qsizetype(k)]);
            } else {
                out.subTicks.insert(out.subTicks.end(), level.values.begin(), level.values.end());
            }
        }
        // Levels arrive coarse to fine, so their ticks are interleaved here, each position moving
        // together with its label.
        std::sort(ticks.begin(), ticks.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto &[pos, text] : ticks) {
            out.ticks.push_back(pos);
            out.labels << text;
        }
        return out;
    }
    // Ticks stand at round pixel positions, as on a plain numeric axis; each is labelled with the
    // wavelength there (the pixel column itself while no line is installed).
    const auto levels = tickValues(lower, upper, 1, tickSpacing(lower, upper, sizePx));
    std::function<double(double)> label;
    if (m_func)
        label = [f = *m_func](double x) { return f(x); };
    // The size of the wavelength step per pixel; the sign is dropped because wavelengths may fall
    // with the column.
    const double dispersion = m_func ? std::abs(m_func->m) : 1.0;
    std::function<double(const QString &)> width = textWidth;
    if (!width)
        width = [metrics = QFontMetricsF(QFont())](const QString &text) { return metrics.boundingRect(text).width(); };
    // The base axis's rule for the finer levels: the first is always labelled, a further one only
    // while the labels so far leave room (at most three levels; the fill allowed shrinks as the
    // labels drawn grow to 2, 4 and 6).
    static const std::pair<int, double> fillLimits[] = {{0, 0.8}, {2, 0.6}, {4, 0.4}, {6, 0.2}};
    double filled = 0;
    int drawn = 0;
    bool labelling = true;
    std::vector<std::pair<double, QString>> ticks;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        std::vector<double> shown;
        // Removes the value tickValues may add beyond the range, so it neither takes up label room
        // nor counts as drawn.
        for (double v : levels[i].values)
            if (v >= lower && v <= upper)
                shown.push_back(v);
        if (labelling && i > 2)
            labelling = false;
        QStringList text;
        if (labelling && !shown.empty()) {
            // The decimals follow the pixel spacing; where the wavelengths of neighbouring ticks
            // differ by less than that shows (under a nanometre a pixel), they follow the
            // wavelength step, or every label of a level would read the same.
            const double step = dispersion * levels[i].spacing;
            // With ticks 10 pixels apart and 0.02 per pixel the step is 0.2, giving one decimal
            // where the pixel spacing alone would give none. A flat line has step 0 and falls back
            // to the pixel spacing.
            const double decimalsOf =
                step > 0 && std::isfinite(step) ? std::min(levels[i].spacing, step) : levels[i].spacing;
            text = tickStrings(shown, 1, decimalsOf, label);
            for (const QString &t : text)
                filled += width(t);
            // The widths of this level are already in `filled`, so it is judged as if drawn. With
            // 2 labels drawn on 600 pixels, a total of 380 is 0.63, over the 0.6 limit, so this
            // level and all finer ones become sub-ticks.
            if (i > 0)
                for (const auto &[labels, limit] : fillLimits)
                    if (drawn >= labels && filled / sizePx >= limit) {
                        labelling = false;
                        break;
                    }
        }
        if (labelling && !text.isEmpty()) {
            for (std::size_t k = 0; k < shown.size(); ++k)
                ticks.emplace_back(shown[k], text[qsizetype(k)]);
            // A level without visible values adds nothing here and does not end the labelling, so
            // a finer level may be the first with labels.
            drawn += int(shown.size());
        } else {
            out.subTicks.insert(out.subTicks.end(), shown.begin(), shown.end());
        }
    }
    std::sort(ticks.begin(), ticks.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[pos, text] : ticks) {
        out.ticks.push_back(pos);
        out.labels << text;
    }
    std::sort(out.subTicks.begin(), out.subTicks.end());
    return out;
}

// Stands in for the ticker's own generation; the locale, number format and precision passed in are
// not used.
void SpectrumAxis::generate(const QCPRange &range, const QLocale &, QChar, int, QVector<double> &ticks,
                            QVector<double> *subTicks, QVector<QString> *tickLabels)
{
    const double size = m_axis ? double(m_axis->axisRect()->width()) : 600.0;
    const QFontMetricsF metrics(m_axis ? m_axis->tickLabelFont() : QFont());
    // The width is raised to at least 1, because tickSpacing gives no levels for a size of zero.
    const Layout l = layout(range.lower, range.upper, std::max(1.0, size),
                            [&metrics](const QString &text) { return metrics.boundingRect(text).width(); });
    ticks = QVector<double>(l.ticks.begin(), l.ticks.end());
    // The plot may pass null for sub-ticks or labels it does not want.
    if (subTicks)
        *subTicks = QVector<double>(l.subTicks.begin(), l.subTicks.end());
    if (tickLabels)
        *tickLabels = QVector<QString>(l.labels.begin(), l.labels.end());
}

}  // namespace tvn::camera
