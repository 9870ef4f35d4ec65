// Tables, levels, palettes, kernel densities and the grid's legend room of the statistical layer.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "base/errors.h"
#include "base/executor.h"
#include "base/pyrepr.h"
#include "plot/colormaps.h"
#include "plot/legend.h"
#include "plot/rcparams.h"
#include "plot/statgridutil.h"
#include "plot/statplot.h"
#include "plot/stats.h"

namespace tvn::plot::stat {

// Turns table columns into what the statistical plots draw: level codes for grouping, colours for
// the levels, and densities on evenly spaced grids. The first column added fixes the row count,
// and categoricalLevels turns a column into integer codes with -1 for a missing value. The colour
// helpers pass through HLS or HUSL space and return RGB lists or a 256-entry map. One-variable
// densities share a route in which fit filters values and sets the bandwidth, supportOf lays the
// grid and evaluate sums the kernels; kde2dGrid does its own fitting. The legend is placed after
// the layout, since its position is relative to a panel.
void StatTable::addNumbers(const QString &name, std::vector<double> values, bool integral)
{
    if (has(name))
        throw ValueError(QStringLiteral("the table already has a column named '%1'").arg(name));
    // The first column may have any length, zero included; later ones must match it. Code that
    // walks several columns with one row index relies on this equality.
    if (!m_columns.empty() && values.size() != rows())
        throw ValueError(
            QStringLiteral("column '%1' has %2 rows, the table %3").arg(name).arg(values.size()).arg(rows()));
    StatColumn c;
    c.name = name;
    c.numbers = std::move(values);
    c.integral = integral;
    m_columns.push_back(std::move(c));
}

// Follows the same name and length rules as addNumbers, so numeric and text columns share one name
// space and one row count. Both checks come before the push, and a rejected column leaves the
// table as it was.
void StatTable::addTexts(const QString &name, QStringList values)
{
    if (has(name))
        throw ValueError(QStringLiteral("the table already has a column named '%1'").arg(name));
    if (!m_columns.empty() && std::size_t(values.size()) != rows())
        throw ValueError(
            QStringLiteral("column '%1' has %2 rows, the table %3").arg(name).arg(values.size()).arg(rows()));
    StatColumn c;
    c.name = name;
    // The flag tells readers which of the two vectors holds the data. categoricalLevels branches
    // on it, and displot refuses a column with the flag cleared as its data variable.
    c.numeric = false;
    c.texts = std::move(values);
    m_columns.push_back(std::move(c));
}

bool StatTable::has(const QString &name) const
{
    return std::any_of(m_columns.begin(), m_columns.end(), [&](const StatColumn &c) { return c.name == name; });
}

// Searches in insertion order and throws KeyError instead of returning a null. The reference
// points into the column vector, so adding a column afterwards can invalidate it.
const StatColumn &StatTable::column(const QString &name) const
{
    for (const StatColumn &c : m_columns)
        if (c.name == name)
            return c;
    throw KeyError(QStringLiteral("no column named '%1'").arg(name));
}

QStringList StatTable::names() const
{
    QStringList out;
    for (const StatColumn &c : m_columns)
        out << c.name;
    return out;
}

namespace {

QString numberLabel(double v, bool integral)
{
    // Below 1e15 a double still holds whole numbers exactly and the cast to qint64 is in range.
    // The bound also sends infinities to the other branch, where no cast takes place. With the
    // integral flag set, 3.0 becomes "3".
    if (integral && std::abs(v) < 1e15)
        return QString::number(qint64(v));
    return pyFloatRepr(v);
}

}  // namespace

// Maps a column to distinct levels plus one code per row. Numeric levels come out in ascending
// order, text levels in order of first appearance, so reordering the rows can change the text
// codes but not the numeric ones. A cap of zero or less means no limit.
Levels categoricalLevels(const StatColumn &column, int cap, const QString &what)
{
    Levels lv;
    const std::size_t n = column.size();
    // Rows start as missing and keep -1 unless a level is found for them. Callers must test for a
    // negative code before they use it as an index.
    lv.codes.assign(n, -1);
    auto tooMany = [&](std::size_t count) {
        // Runs after each insertion, not at the end, so a column with millions of distinct values
        // fails as soon as it passes the cap. Exactly cap levels are still accepted.
        if (cap > 0 && count > std::size_t(cap))
            throw ValueError(
                QStringLiteral("%1 '%2' has more than %3 levels; choose a column with fewer distinct values")
                    .arg(what.isEmpty() ? QStringLiteral("column") : what, column.name)
                    .arg(cap));
    };
    if (column.numeric) {
        // NaN has to stay out of the set because it compares false with everything, which would
        // break the ordering that the set and the later binary search depend on.
        std::set<double> seen;
        for (double v : column.numbers)
            if (!std::isnan(v)) {
                seen.insert(v);
                tooMany(seen.size());
            }
        lv.numbers.assign(seen.begin(), seen.end());
        for (double v : lv.numbers)
            lv.labels << numberLabel(v, column.integral);
        // A second pass is needed because a level's position is known only once all values have
        // been sorted. For 3, NaN, 1, 3 the levels are 1 and 3 and the codes are 1, -1, 0, 1.
        for (std::size_t i = 0; i < n; ++i) {
            const double v = column.numbers[i];
            if (!std::isnan(v))
                lv.codes[i] = int(std::lower_bound(lv.numbers.begin(), lv.numbers.end(), v) - lv.numbers.begin());
        }
    } else {
        std::map<QString, int> index;
        for (std::size_t i = 0; i < n; ++i) {
            const QString &t = column.texts[int(i)];
            // An empty text counts as missing: it gets no level and its row keeps -1.
            if (t.isEmpty())
                continue;
            // The candidate code is the current number of labels, so a new text gets the index its
            // label is about to take, and emplace leaves a known text's code alone. The texts b,
            // empty, a, b give labels b, a and codes 0, -1, 1, 0.
            auto [it, added] = index.emplace(t, int(lv.labels.size()));
            if (added) {
                lv.labels << t;
                tooMany(std::size_t(lv.labels.size()));
            }
            lv.codes[i] = it->second;
        }
    }
    return lv;
}

// ---- palettes ----

namespace {

// The qualitative maps and their colour counts.
const std::vector<std::pair<QString, int>> &qualitative()
{
    static const std::vector<std::pair<QString, int>> q = {
        {"Pastel1", 9}, {"Pastel2", 8}, {"Paired", 12}, {"Accent", 8}, {"Dark2", 8},   {"Set1", 9},
        {"Set2", 8},    {"Set3", 12},   {"tab10", 10},  {"tab20", 20}, {"tab20b", 20}, {"tab20c", 20},
    };
    return q;
}

// colorsys.rgb_to_hls / hls_to_rgb
std::array<double, 3> rgbToHls(double r, double g, double b)
{
    const double maxc = std::max({r, g, b}), minc = std::min({r, g, b});
    const double sumc = maxc + minc, rangec = maxc - minc;
    const double l = sumc / 2.0;
    // A grey has no hue, and the divisions by the channel range below would be by zero, so hue and
    // saturation are both returned as 0.
    if (minc == maxc)
        return {0.0, l, 0.0};
    const double s = l <= 0.5 ? rangec / sumc : rangec / (2.0 - maxc - minc);
    const double rc = (maxc - r) / rangec, gc = (maxc - g) / rangec, bc = (maxc - b) / rangec;
    // The largest channel selects the third of the colour circle and the other two give the offset
    // in it. For (1, 0.5, 0) red is largest, bc - gc is 1 - 0.5, and after the division by 6 the
    // hue is 1/12.
    double h;
    if (r == maxc)
        h = bc - gc;
    else if (g == maxc)
        h = 2.0 + rc - bc;
    else
        h = 4.0 + gc - rc;
    h = h / 6.0;
    h = h - std::floor(h);  // Python's % 1.0
    return {h, l, s};
}

// Gives one channel from a hue that the caller has shifted by a third of a turn for red or blue.
// The value rises from m1 to m2 over the first sixth, holds until one half, falls back by two
// thirds and then rests at m1. The wrap at the top is needed because the shift can leave 0..1.
double hlsPart(double m1, double m2, double hue)
{
    hue = hue - std::floor(hue);
    if (hue < 1.0 / 6.0)
        return m1 + (m2 - m1) * hue * 6.0;
    if (hue < 0.5)
        return m2;
    if (hue < 2.0 / 3.0)
        return m1 + (m2 - m1) * (2.0 / 3.0 - hue) * 6.0;
    return m1;
}

std::array<double, 3> hlsToRgb(double h, double l, double s)
{
    if (s == 0.0)
        return {l, l, l};
    // m2 and m1 become the highest and lowest channel, with the lightness halfway between. Hue
    // 1/12, lightness 0.5 and saturation 1 give m2 = 1 and m1 = 0, and the three calls then return
    // 1, 0.5 and 0, the colour that rgbToHls started from.
    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    return {hlsPart(m1, m2, h + 1.0 / 3.0), hlsPart(m1, m2, h), hlsPart(m1, m2, h - 1.0 / 3.0)};
}

// The HUSL colour space (a lightness-preserving HSL over CIE LUV) as seaborn's copy computes it:
// hue in degrees, saturation and lightness in 0..100, to sRGB clipped to 0..1.
constexpr double kHuslM[3][3] = {{3.2406, -1.5372, -0.4986}, {-0.9689, 1.8758, 0.0415}, {0.0557, -0.2040, 1.0570}};

// Finds the largest chroma that sRGB can show at this lightness and hue. It solves for the chroma
// at which each linear channel reaches 0 or 1 and keeps the smallest positive answer. HUSL
// saturation is a percentage of this limit, so both conversions must use the same function.
double huslMaxChroma(double L, double H)
{
    const double hrad = H * (M_PI / 180.0);
    const double sinH = std::sin(hrad), cosH = std::cos(hrad);
    const double sub1 = std::pow(L + 16, 3.0) / 1560896.0;
    // 1560896 is 116 cubed, so sub1 is the cube from the CIE lightness formula. For dark colours
    // the formula is linear instead, and the threshold selects that branch.
    const double sub2 = sub1 > 0.008856 ? sub1 : L / 903.3;
    double result = INFINITY;
    for (const auto &row : kHuslM) {
        const double m1 = row[0], m2 = row[1], m3 = row[2];
        const double top = (0.99915 * m1 + 1.05122 * m2 + 1.14460 * m3) * sub2;
        const double rbottom = 0.86330 * m3 - 0.17266 * m2;
        const double lbottom = 0.12949 * m3 - 0.38848 * m1;
        const double bottom = (rbottom * sinH + lbottom * cosH) * sub2;
        for (double t : {0.0, 1.0}) {
            const double C = L * (top - 1.05122 * t) / (bottom + 0.17266 * sinH * t);
            // The test drops negative solutions, which lie in the opposite hue direction, and also
            // the infinite or NaN results of a zero denominator.
            if (C > 0.0 && C < result)
                result = C;
        }
    }
    return result;
}

Rgba huslToRgb(double H, double S, double L)
{
    double C = 0;
    // At the two ends of the lightness scale the chroma stays 0, so hue and saturation have no
    // effect there. Snapping L to exactly 0 also lets the later test skip the divisions by L.
    if (L > 99.9999999)
        L = 100;
    else if (L >= 0.00000001)
        C = huslMaxChroma(L, H) / 100.0 * S;
    else
        L = 0;
    // LCh -> LUV -> XYZ
    const double hrad = H * (M_PI / 180.0);
    const double U = std::cos(hrad) * C, V = std::sin(hrad) * C;
    double xyz[3] = {0, 0, 0};
    if (L != 0) {
        const double refU = 0.19784, refV = 0.46834;
        const double t = (L + 16.0) / 116.0;
        const double varY = std::pow(t, 3.0) > 0.008856 ? std::pow(t, 3.0) : (116.0 * t - 16.0) / 903.3;
        const double varU = U / (13.0 * L) + refU, varV = V / (13.0 * L) + refV;
        const double Y = varY;
        // The denominator reduces to -4 times varV, so this is the usual 9 Y u / (4 v) written
        // with a leading sign change.
        const double X = 0.0 - (9.0 * Y * varU) / ((varU - 4.0) * varV - varU * varV);
        const double Z = (9.0 * Y - (15.0 * varV * Y) - (varV * X)) / (3.0 * varV);
        xyz[0] = X;
        xyz[1] = Y;
        xyz[2] = Z;
    }
    double rgb[3];
    for (int i = 0; i < 3; ++i) {
        const double c = kHuslM[i][0] * xyz[0] + kHuslM[i][1] * xyz[1] + kHuslM[i][2] * xyz[2];
        // The sRGB transfer curve: a linear part near black and a power above it. Rounded matrix
        // entries can push a channel slightly outside the range, and the clamp brings it back.
        const double v = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
        rgb[i] = std::clamp(v, 0.0, 1.0);
    }
    return {rgb[0], rgb[1], rgb[2], 1.0};
}

// The inverse: sRGB to HUSL (hue in degrees, saturation and lightness in 0..100).
std::array<double, 3> rgbToHusl(double r, double g, double b)
{
    constexpr double mInv[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    const double rgb[3] = {r, g, b};
    double lin[3];
    for (int i = 0; i < 3; ++i)
        lin[i] = rgb[i] > 0.04045 ? std::pow((rgb[i] + 0.055) / (1 + 0.055), 2.4) : rgb[i] / 12.92;
    double xyz[3];
    for (int i = 0; i < 3; ++i)
        xyz[i] = mInv[i][0] * lin[0] + mInv[i][1] * lin[1] + mInv[i][2] * lin[2];
    const double X = xyz[0], Y = xyz[1], Z = xyz[2];
    double L = 0, U = 0, V = 0;
    // For pure black the chromaticity fractions below would be 0 / 0. Leaving L, U and V at zero
    // leads to the black return further down.
    if (!(X == 0.0 && Y == 0.0 && Z == 0.0)) {
        const double varU = (4.0 * X) / (X + (15.0 * Y) + (3.0 * Z));
        const double varV = (9.0 * Y) / (X + (15.0 * Y) + (3.0 * Z));
        L = 116.0 * (Y > 0.008856 ? std::pow(Y, 1.0 / 3.0) : 7.787 * Y + 16.0 / 116.0) - 16.0;
        if (L != 0.0) {
            U = 13.0 * L * (varU - 0.19784);
            V = 13.0 * L * (varV - 0.46834);
        }
    }
    const double C = std::pow(std::pow(U, 2) + std::pow(V, 2), 1.0 / 2.0);
    double H = std::atan2(V, U) * (180.0 / M_PI);
    // atan2 covers -180 to 180 degrees, and the shift maps the negative half to 180..360.
    if (H < 0.0)
        H = 360.0 + H;
    // At either end the displayable chroma shrinks to nothing, so the saturation is set to 0
    // instead of dividing by huslMaxChroma.
    if (L > 99.9999999)
        return {H, 0.0, 100.0};
    if (L < 0.00000001)
        return {H, 0.0, 0.0};
    return {H, C / huslMaxChroma(L, H) * 100.0, L};
}

}  // namespace

// Builds a light-to-dark map from the colour's hue and saturation. The colour's own lightness and
// alpha are not used, so two colours that differ just in those give the same map.
ColormapPtr colormapFromColor(const Rgba &color)
{
    const auto [h, s, l] = rgbToHusl(color.r, color.g, color.b);
    (void)l;
    // np.linspace(-1, 1, int(1.15 * 256))[:256] and np.linspace(35, 80, 256)
    const int nx = int(1.15 * 256);
    // nx is 294, but the loop takes the first 256 points, so xx runs from -1 to about 0.74 instead
    // of to 1. The cosine thus scales the saturation by 0.54 at the dark end, by nearly 1 around i
    // = 146 and by 0.74 at the light end.
    const double xstep = 2.0 / double(nx - 1), lstep = 45.0 / 255.0;
    std::vector<Rgba> colors(256);
    for (int i = 0; i < 256; ++i) {
        const double xx = double(i) * xstep + -1.0;
        const double light = i == 255 ? 80.0 : double(i) * lstep + 35.0;
        // The ramp is computed from dark to light and stored backwards. Entry 0 gets lightness 80
        // and entry 255 lightness 35, so high data values come out dark.
        colors[std::size_t(255 - i)] = huslToRgb(h, s * std::cos(xx), light);
    }
    return std::make_shared<ListedColormap>(std::move(colors));
}

std::vector<Rgba> huslPalette(int n, double h, double s, double l)
{
    if (n < 0)
        throw ValueError(QStringLiteral("a palette needs a number of colours of at least 0"));
    std::vector<Rgba> out;
    out.reserve(std::size_t(n));
    const double step = n > 0 ? 1.0 / double(n) : 0.0;
    for (int i = 0; i < n; ++i) {
        double hue = double(i) * step + h;
        // The start offset can carry a hue past a full turn, and fmod brings it back. With n = 4
        // and h = 0.01 the fractions are 0.01, 0.26, 0.51 and 0.76, which become 3.59, 93.34,
        // 183.09 and 272.84 degrees.
        hue = std::fmod(hue, 1.0);
        out.push_back(huslToRgb(hue * 359.0, s * 99.0, l * 99.0));
    }
    return out;
}

// Keeps hue levels distinct when no palette was named: once there are more levels than the colour
// cycle holds, evenly spaced hues replace it. A named palette, "deep" included, goes to
// colorPalette and repeats its colours instead.
std::vector<Rgba> huePalette(const QString &name, int n, double huslLightness)
{
    if (name.isEmpty() && n > int(RcParams::instance().cycleColors().size()))
        return huslPalette(n, 0.01, 0.9, huslLightness);
    return colorPalette(name, n);
}

QStringList paletteNames()
{
    QStringList out;
    for (const auto &[name, count] : qualitative())
        out << name;
    return out;
}

// Collects the palette's own colours first and then repeats them until n are filled. An empty name
// and "deep" both read the current colour cycle, so their result follows the settings; other names
// must be in the qualitative table.
std::vector<Rgba> colorPalette(const QString &name, int n)
{
    if (n < 0)
        throw ValueError(QStringLiteral("a palette needs a number of colours of at least 0"));
    std::vector<Rgba> base;
    if (name.isEmpty() || name == QLatin1String("deep")) {
        // seaborn without a theme: the current colour cycle
        for (const QString &c : RcParams::instance().cycleColors())
            base.push_back(toRgb(c));
    } else {
        auto it =
            std::find_if(qualitative().begin(), qualitative().end(), [&](const auto &q) { return q.first == name; });
        if (it == qualitative().end())
            throw ValueError(QStringLiteral("%1 is not a valid palette name").arg(name));
        const ColormapPtr cmap = getCmap(name);
        for (int i = 0; i < it->second; ++i) {
            // Samples the map at evenly spaced positions, one for each of its colours. For tab10
            // these are 0, 1/9 and so on to 1. The test avoids a division by zero for a map of one
            // colour.
            Rgba c = (*cmap)(it->second > 1 ? double(i) / double(it->second - 1) : 0.0);
            c.a = 1;
            base.push_back(c);
        }
    }
    // The wrap below takes an index modulo the base size, so the base must hold at least one
    // colour even when the cycle is empty.
    if (base.empty())
        base.push_back(toRgb(QStringLiteral("C0")));
    std::vector<Rgba> out;
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        out.push_back(base[std::size_t(i) % base.size()]);
    return out;
}

Rgba desaturate(const Rgba &c, double prop)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is rejected as
    // well.
    if (!(prop >= 0 && prop <= 1))
        throw ValueError(QStringLiteral("prop must be between 0 and 1"));
    auto [h, l, s] = rgbToHls(c.r, c.g, c.b);
    // Scales the saturation and keeps hue, lightness and alpha. With prop 0.75, (1, 0.5, 0)
    // becomes (0.875, 0.5, 0.125).
    const auto rgb = hlsToRgb(h, l, s * prop);
    return {rgb[0], rgb[1], rgb[2], c.a};
}

// ---- kernel densities ----

namespace {

std::vector<double> finiteValues(std::span<const double> values)
{
    std::vector<double> v;
    v.reserve(values.size());
    for (double d : values)
        if (std::isfinite(d))
            v.push_back(d);
    return v;
}

// Returns the factor by which the data's standard deviation is scaled to get the kernel width.
// With 32 values Scott's rule gives 32 to the power -1/5, which is 0.5, and Silverman's gives
// about 0.53. Other text must parse as a number and is then the factor itself. bwAdjust multiplies
// whichever was chosen.
double kdeFactor(std::size_t n, const KdeOptions &o)
{
    double f;
    if (o.bwMethod.isEmpty() || o.bwMethod == QLatin1String("scott")) {
        f = std::pow(double(n), -1.0 / 5.0);
    } else if (o.bwMethod == QLatin1String("silverman")) {
        f = std::pow(double(n) * 3.0 / 4.0, -1.0 / 5.0);
    } else {
        bool ok = false;
        f = o.bwMethod.toDouble(&ok);
        if (!ok)
            throw ValueError(QStringLiteral("`bw_method` should be 'scott', 'silverman', a scalar or a callable"));
    }
    f *= o.bwAdjust;
    if (!(f > 0) || !std::isfinite(f))
        throw ValueError(QStringLiteral("the bandwidth must be a positive number"));
    return f;
}

std::vector<double> linspace(double a, double b, int n)
{
    std::vector<double> out(std::size_t(std::max(n, 0)));
    // One point cannot span a range, and n - 1 would be a zero divisor, so the start is returned
    // alone. For longer results the last point is set to b exactly, which removes the rounding of
    // the repeated step.
    if (n == 1) {
        out[0] = a;
        return out;
    }
    const double step = (b - a) / double(n - 1);
    for (int i = 0; i < n; ++i)
        out[std::size_t(i)] = double(i) * step + a;
    if (n > 1)
        out.back() = b;
    return out;
}

// Lays the grid from the smallest to the largest value, widened by cut bandwidths on both sides
// and then narrowed to the clip range. Values 0 to 10 with bandwidth 1 and cut 3 give -3 to 13,
// and a lower clip of 0 makes that 0 to 13. The values must not be empty, which fit ensures.
std::vector<double> supportOf(const std::vector<double> &v, double bw, const KdeOptions &o)
{
    if (o.gridsize < 1 || o.gridsize > 100000)
        throw ValueError(QStringLiteral("gridsize must be between 1 and 100000"));
    if (!std::isfinite(o.cut))
        throw ValueError(QStringLiteral("cut must be a finite number"));
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    double gmin = *lo - bw * o.cut, gmax = *hi + bw * o.cut;
    if (o.clip) {
        gmin = std::max(gmin, o.clip->first);
        gmax = std::min(gmax, o.clip->second);
    }
    return linspace(gmin, gmax, o.gridsize);
}

struct FittedKde {
    std::vector<double> values;
    std::optional<GaussianKde> kde;
    // The kernel's standard deviation in data units, not the dimensionless factor. supportOf uses
    // it to widen the grid and evaluate to standardise distances.
    double bw = 0;
};

FittedKde fit(std::span<const double> values, const KdeOptions &o)
{
    FittedKde f;
    f.values = finiteValues(values);
    if (f.values.size() < 2)
        throw ValueError(QStringLiteral("a density estimate needs at least two values"));
    // The bandwidth rule gets the number of finite values, so NaN or infinite entries in the input
    // do not narrow the kernel.
    f.kde.emplace(f.values, QString(), kdeFactor(f.values.size(), o));
    f.bw = std::sqrt(f.kde->covariance());
    return f;
}

std::vector<double> evaluate(const FittedKde &f, std::span<const double> support, bool cumulative)
{
    if (!cumulative)
        return f.kde->evaluate(support);
    // integrate_box_1d from the first support point: the mean of the kernels' mass in between
    std::vector<double> out(support.size(), 0.0);
    if (support.empty())
        return out;
    // Cumulative values start at exactly 0 at the first support point, since the mass below it is
    // subtracted. The last one therefore stays under 1 when the grid cuts tails off: with cut 0, a
    // value lying on the first point adds at most half of its kernel.
    const double sd = f.bw, s0 = support[0];
    const double n = double(f.values.size());
    // Workers write to separate output slots and only read the fit, so no lock is needed.
    tvn::parallelFor(support.size(), 4, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            double s = 0;
            for (double d : f.values) {
                const double lo = (s0 - d) / sd, hi = (support[i] - d) / sd;
                s += 0.5 * std::erfc(-hi / M_SQRT2) - 0.5 * std::erfc(-lo / M_SQRT2);
            }
            out[i] = s / n;
        }
    });
    return out;
}

double normalCdf(double x)
{
    // erfc is used instead of 1 + erf because it keeps its relative precision for large negative
    // x, where the sum would cancel to zero.
    return 0.5 * std::erfc(-x / M_SQRT2);
}

// P(X > h, Y > k) for standard normals of correlation r: Genz's bivariate normal algorithm
// (Drezner and Wesolowsky's, refined), Gauss-Legendre rules of 6, 12 or 20 points by |r|; the
// values the multivariate normal integration reaches for two dimensions, to about 1e-15.
double bvnu(double h, double k, double r)
{
    static constexpr double w6[3] = {0.1713244923791705, 0.3607615730481384, 0.4679139345726904};
    static constexpr double x6[3] = {0.9324695142031522, 0.6612093864662647, 0.2386191860831970};
    static constexpr double w12[6] = {.04717533638651177, 0.1069393259953183, 0.1600783285433464,
                                      0.2031674267230659, 0.2334925365383547, 0.2491470458134029};
    static constexpr double x12[6] = {0.9815606342467191, 0.9041172563704750, 0.7699026741943050,
                                      0.5873179542866171, 0.3678314989981802, 0.1252334085114692};
    static constexpr double w20[10] = {.01761400713915212, .04060142980038694, .06267204833410906, .08327674157670475,
                                       0.1019301198172404, 0.1181945319615184, 0.1316886384491766, 0.1420961093183821,
                                       0.1491729864726037, 0.1527533871307259};
    static constexpr double x20[10] = {0.9931285991850949, 0.9639719272779138, 0.9122344282513259, 0.8391169718222188,
                                       0.7463319064601508, 0.6360536807265150, 0.5108670019508271, 0.3737060887154196,
                                       0.2277858511416451, 0.07652652113349733};
    if (r == 0)
        return normalCdf(-h) * normalCdf(-k);
    const double ar = std::abs(r);
    // The tables hold half of each symmetric rule, so lg counts pairs, and the loops visit both 1
    // - x and 1 + x. A correlation of 0.5 takes w12 with 6 pairs, hence 12 points.
    const double *w = ar < 0.3 ? w6 : ar < 0.75 ? w12 : w20;
    const double *x = ar < 0.3 ? x6 : ar < 0.75 ? x12 : x20;
    const int lg = ar < 0.3 ? 3 : ar < 0.75 ? 6 : 10;
    constexpr double tp = 2 * M_PI;
    double hk = h * k, bvn = 0;
    if (ar < 0.925) {
        // Integrates over the angle from 0 to asin(r) and adds the result to the independent case.
        // For h = k = 0 and r = 0.5 every exponential is 1 and the weights add up to 2, so the
        // integral part is 1/12, and with 1/4 added the probability is 1/3.
        const double hs = (h * h + k * k) / 2, asr = std::asin(r) / 2;
        for (int i = 0; i < lg; ++i)
            for (const double xi : {1 - x[i], 1 + x[i]}) {
                const double sn = std::sin(asr * xi);
                bvn += w[i] * std::exp((sn * hk - hs) / (1 - sn * sn));
            }
        return std::clamp(bvn * asr / tp + normalCdf(-h) * normalCdf(-k), 0.0, 1.0);
    }
    // Mirroring k turns a strong negative correlation into a positive one, so one expansion around
    // full correlation serves both signs. The ending undoes the mirroring.
    if (r < 0) {
        k = -k;
        hk = -hk;
    }
    // At |r| = 1 this whole block is skipped, because a would be 0 and is a divisor. The ending
    // then gives the exact limit from bvn = 0.
    if (ar < 1) {
        const double as = 1 - r * r;
        double a = std::sqrt(as);
        const double bs = (h - k) * (h - k);
        const double c = (4 - hk) / 8, d = (12 - hk) / 80;
        double asr = -(bs / as + hk) / 2;
        // Exponents of -100 or less are skipped throughout this branch; such a term is below 4e-44
        // and cannot change the result.
        if (asr > -100)
            bvn = a * std::exp(asr) * (1 - c * (bs - as) * (1 - d * bs) / 3 + c * d * as * as);
        if (hk > -100) {
            const double b = std::sqrt(bs), sp = std::sqrt(tp) * normalCdf(-b / a);
            bvn -= std::exp(-hk / 2) * sp * b * (1 - c * bs * (1 - d * bs) / 3);
        }
        a /= 2;
        double sum = 0;
        for (int i = 0; i < lg; ++i)
            for (const double xi : {1 - x[i], 1 + x[i]}) {
                const double xs = (a * xi) * (a * xi);
                asr = -(bs / xs + hk) / 2;
                if (!(asr > -100))
                    continue;
                const double sp = 1 + c * xs * (1 + 5 * d * xs), rs = std::sqrt(1 - xs);
                const double ep = std::exp(-(hk / 2) * xs / ((1 + rs) * (1 + rs))) / rs;
                sum += w[i] * std::exp(asr) * (sp - ep);
            }
        bvn = (a * sum - bvn) / tp;
    }
    if (r > 0) {
        bvn += normalCdf(-std::max(h, k));
    } else if (h >= k) {
        bvn = -bvn;
    } else {
        // Both forms give the probability between h and k. For h at or above 0 the difference of
        // the two small upper tails is taken, which avoids subtracting two numbers close to 1.
        const double l = h < 0 ? normalCdf(k) - normalCdf(h) : normalCdf(-h) - normalCdf(-k);
        bvn = l - bvn;
    }
    return std::clamp(bvn, 0.0, 1.0);
}

// P(X < h, Y < k) for standard normals of correlation r; a tail beyond nine deviations counts
// as all or nothing.
double bvnl(double h, double k, double r)
{
    constexpr double kFar = 9;
    if (h < -kFar || k < -kFar)
        return 0;
    if (h > kFar)
        return k > kFar ? 1 : normalCdf(k);
    if (k > kFar)
        return normalCdf(h);
    // The standard normal pair is symmetric about the origin, so both bounds can change sign while
    // the correlation stays the same.
    return bvnu(-h, -k, r);
}

}  // namespace

KdeCurve kdeCurve(std::span<const double> values, const KdeOptions &options)
{
    const FittedKde f = fit(values, options);
    KdeCurve c;
    c.bandwidth = f.bw;
    c.support = supportOf(f.values, f.bw, options);
    c.density = evaluate(f, c.support, options.cumulative);
    return c;
}

// Gives the grid of a sample without evaluating a density on it. displot uses it on the pooled
// values so that the curves of all groups share one support, which it then passes to kdeOnSupport.
std::vector<double> kdeSupport(std::span<const double> values, const KdeOptions &options)
{
    const FittedKde f = fit(values, options);
    return supportOf(f.values, f.bw, options);
}

void checkCumulativeGrid(std::size_t points, int gridsize)
{
    // every point reaches every grid point: the bound keeps a drawing within seconds
    constexpr double kMaxTerms = 1e9;
    // The product is formed in double because the integer product could overflow. On a 200 by 200
    // grid the limit is 25000 points.
    if (double(points) * double(gridsize) * double(gridsize) > kMaxTerms)
        throw ValueError(QStringLiteral("a cumulative density of %1 points on a grid of %2 x %2 is too long to "
                                        "compute; draw fewer points or a smaller grid")
                             .arg(points)
                             .arg(gridsize));
}

// Unlike fit, this does not filter its input: x and y must be finite and paired by index.
// Densities are stored row by row with x running fastest, at iy * nx + ix.
Kde2d kde2dGrid(std::span<const double> x, std::span<const double> y, const KdeOptions &o)
{
    const std::size_t n = x.size();
    if (n < 2 || y.size() != n)
        throw ValueError(QStringLiteral("a density estimate needs at least two points"));
    if (o.gridsize < 1 || o.gridsize > 2000)
        throw ValueError(QStringLiteral("gridsize must be between 1 and 2000 for two variables"));
    if (!std::isfinite(o.cut))
        throw ValueError(QStringLiteral("cut must be a finite number"));
    // numpy.cov (unbiased) and the kernel's covariance
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= double(n);
    my /= double(n);
    double sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = x[i] - mx, dy = y[i] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    sxx /= double(n - 1);
    syy /= double(n - 1);
    sxy /= double(n - 1);
    double factor;
    if (o.bwMethod == QLatin1String("scott") || o.bwMethod.isEmpty())
        factor = std::pow(double(n), -1.0 / 6.0);
    else if (o.bwMethod == QLatin1String("silverman"))
        factor = std::pow(double(n) * 4.0 / 4.0, -1.0 / 6.0);
    else {
        bool ok = false;
        factor = o.bwMethod.toDouble(&ok);
        if (!ok)
            throw ValueError(QStringLiteral("`bw_method` should be 'scott', 'silverman', a scalar or a callable"));
    }
    factor *= o.bwAdjust;
    if (!(factor > 0) || !std::isfinite(factor))
        throw ValueError(QStringLiteral("the bandwidth must be a positive number"));
    const double cxx = sxx * factor * factor, cyy = syy * factor * factor, cxy = sxy * factor * factor;
    // A zero determinant means that the points lie on one line or do not spread at all, and the
    // covariance then has no inverse. bivariateDensities catches this error and leaves the group
    // out.
    const double det = cxx * cyy - cxy * cxy;
    if (!(det > 0) || !std::isfinite(det))
        throw ValueError(QStringLiteral("KDE cannot be estimated (0 variance or perfect covariance)"));
    // the precision matrix and its Cholesky factor L (P = L L^T), which whitens the points
    const double pxx = cyy / det, pyy = cxx / det, pxy = -cxy / det;
    // With cxx = 4, cyy = 1 and no covariance, l00 is 0.5 and l11 is 1, so a distance of 2 along x
    // counts as one deviation. The product l00 * l11 is the square root of the precision
    // determinant that the normal density needs in norm.
    const double l00 = std::sqrt(pxx), l10 = pxy / l00, l11 = std::sqrt(pyy - l10 * l10);
    const double norm = std::pow(2 * M_PI, -1.0) * l00 * l11 / double(n);

    Kde2d k;
    auto grid = [&](std::span<const double> v, double bw) {
        double lo = *std::min_element(v.begin(), v.end()), hi = *std::max_element(v.begin(), v.end());
        lo -= bw * o.cut;
        hi += bw * o.cut;
        if (o.clip) {
            lo = std::max(lo, o.clip->first);
            hi = std::min(hi, o.clip->second);
        }
        std::vector<double> g(std::size_t(o.gridsize));
        const double step = o.gridsize > 1 ? (hi - lo) / double(o.gridsize - 1) : 0.0;
        for (int i = 0; i < o.gridsize; ++i)
            g[std::size_t(i)] = double(i) * step + lo;
        if (o.gridsize > 1)
            g.back() = hi;
        return g;
    };
    k.gx = grid(x, std::sqrt(cxx));
    k.gy = grid(y, std::sqrt(cyy));
    // Whitened coordinates ((x, y) L), where the kernel is exp(-r^2 / 2), sorted along x'.
    std::vector<std::pair<double, double>> w(n);
    for (std::size_t i = 0; i < n; ++i)
        w[i] = {x[i] * l00 + y[i] * l10, y[i] * l11};
    std::sort(w.begin(), w.end());
    const std::size_t nx = k.gx.size(), ny = k.gy.size();
    k.density.assign(nx * ny, 0.0);
    if (o.cumulative) {
        checkCumulativeGrid(n, o.gridsize);
        // scipy's integrate_box from the grid's first corner to each grid point: the mean over the
        // points of their kernel's mass in that box, P(X < b1, Y < b2) less the parts below the
        // corner's two sides
        const double sx = std::sqrt(cxx), sy = std::sqrt(cyy), rho = cxy / (sx * sy);
        // Of the four terms of the box formula, two depend on a single grid index and one on none.
        // Tabulating them leaves one bvnl call per point and cell in the large loop, at the cost
        // of n * (nx + ny) stored values.
        std::vector<double> ax(n), ay(n), corner(n), belowX(n * ny), belowY(n * nx);
        for (std::size_t i = 0; i < n; ++i) {
            ax[i] = (k.gx.front() - x[i]) / sx;
            ay[i] = (k.gy.front() - y[i]) / sy;
            corner[i] = bvnl(ax[i], ay[i], rho);
        }
        tvn::parallelFor(n, 1, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                for (std::size_t iy = 0; iy < ny; ++iy)
                    belowX[i * ny + iy] = bvnl(ax[i], (k.gy[iy] - y[i]) / sy, rho);
                for (std::size_t ix = 0; ix < nx; ++ix)
                    belowY[i * nx + ix] = bvnl((k.gx[ix] - x[i]) / sx, ay[i], rho);
            }
        });
        tvn::parallelFor(ny, 1, [&](std::size_t from, std::size_t to) {
            for (std::size_t iy = from; iy < to; ++iy)
                for (std::size_t ix = 0; ix < nx; ++ix) {
                    double s = 0;
                    for (std::size_t i = 0; i < n; ++i)
                        s += bvnl((k.gx[ix] - x[i]) / sx, (k.gy[iy] - y[i]) / sy, rho) - belowX[i * ny + iy] -
                             belowY[i * nx + ix] + corner[i];
                    k.density[iy * nx + ix] = s / double(n);
                }
        });
        return k;
    }
    // Terms below e^-40 of some term of the sum are left out: even n of them change it by less
    // than n * 4e-18 of itself. A point's term bounds the largest one from below, so the points
    // a point's squared distance plus 80 away along x' (or in the plane) cannot matter.
    constexpr double kReach = 2 * 40.0;
    constexpr std::ptrdiff_t kProbe = 16;
    tvn::parallelFor(ny, 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t iy = from; iy < to; ++iy)
            for (std::size_t ix = 0; ix < nx; ++ix) {
                const double px = k.gx[ix] * l00 + k.gy[iy] * l10, py = k.gy[iy] * l11;
                // The pair with -INFINITY sorts before any point of equal x', so this finds the
                // first point at or right of px whatever its second coordinate.
                const auto at = std::lower_bound(w.begin(), w.end(), std::make_pair(px, -double(INFINITY)));
                double near = INFINITY;
                // Probes up to 16 neighbours on both sides in x' order. The smallest distance
                // found need not be the true minimum; a larger one just widens the cut below and
                // never drops a term that matters.
                for (auto it = at - std::min(kProbe, at - w.begin()); it != w.end() && it < at + kProbe; ++it) {
                    const double rx = it->first - px, ry = it->second - py;
                    near = std::min(near, rx * rx + ry * ry);
                }
                // A nearest squared distance of 4 gives a cut of 84, so points further than about
                // 9.17 along x' are not visited at all. The test in the loop then drops those that
                // are too far in the plane.
                const double cut = near + kReach, half = std::sqrt(cut);
                const auto lo = std::lower_bound(w.begin(), at, std::make_pair(px - half, -double(INFINITY)));
                const auto hi = std::upper_bound(at, w.end(), std::make_pair(px + half, double(INFINITY)));
                double s = 0;
                for (auto it = lo; it != hi; ++it) {
                    const double rx = it->first - px, ry = it->second - py;
                    const double r2 = rx * rx + ry * ry;
                    if (r2 < cut)
                        s += std::exp(-r2 / 2.0);
                }
                k.density[iy * nx + ix] = s * norm;
            }
    });
    return k;
}

// Finds density levels by the share of mass below them: the level for share p is the value at
// which the higher cells together hold 1 - p of the total. Values 4, 3, 2, 1 with thresh 0.05 and
// count 3 give the levels 1, 3 and 4. All the densities are pooled, so they must already be on a
// common scale.
std::vector<double> isoProportionLevels(const std::vector<const std::vector<double> *> &densities, double thresh,
                                        int count)
{
    std::vector<double> values;
    for (const auto *d : densities)
        values.insert(values.end(), d->begin(), d->end());
    std::vector<double> levels(std::size_t(std::max(count, 0)));
    if (values.empty())
        return levels;
    double total = 0;
    for (double v : values)
        total += v;
    std::sort(values.begin(), values.end(), std::greater<double>());
    std::vector<double> cum(values.size());
    double run = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        run += values[i];
        cum[i] = run / total;
    }
    const double step = count > 1 ? (1.0 - thresh) / double(count - 1) : 0.0;
    for (int j = 0; j < count; ++j) {
        const double iso = j == count - 1 && count > 1 ? 1.0 : double(j) * step + thresh;
        const auto idx = std::size_t(std::lower_bound(cum.begin(), cum.end(), 1 - iso) - cum.begin());
        // Rounding can leave the last cumulative share just under the one searched for, and the
        // index is then one past the end; the clamp picks the smallest density instead.
        levels[std::size_t(j)] = values[std::min(idx, values.size() - 1)];
    }
    return levels;
}

// Fits one sample and evaluates it on a grid laid for another, so the support may reach far beyond
// the sample's own values.
std::vector<double> kdeOnSupport(std::span<const double> values, std::span<const double> support,
                                 const KdeOptions &options)
{
    return evaluate(fit(values, options), support, options.cumulative);
}

// ---- the grid ----

void StatGrid::placeLegend()
{
    if (!legend || !legendAxes || !figure)
        return;
    const double dpi = figure->dpi();
    const Bbox box = legend->extent(dpi);
    const Bbox ax = legendAxes->windowBox();
    // The rc value is in multiples of the legend's font size, and dpi / 72 turns points into
    // pixels. A value of 0.5 with a 10 point font at 100 dpi is about 6.9 pixels.
    const double pad = rc().number("legend.borderaxespad") * legend->prop().sizeInPoints() * dpi / 72.0;
    const double x = figure->widthPx() - pad - box.width();
    const double y = (figure->heightPx() - box.height()) / 2.0;
    // Converts the pixel position to fractions of the legend's panel; a value above 1 lies right
    // of it. With x = 690, a panel starting at 100 and 500 wide gives 1.18.
    legend->setLoc(QVariantList{(x - ax.x0) / ax.width(), (y - ax.y0) / ax.height()});
}

void StatGrid::tightLayout()
{
    if (!figure)
        return;
    figure->tightLayout(pad, std::nullopt, std::nullopt, rect);
    // Must follow the layout: the stored fractions refer to the panel box, and once that box has
    // moved they would put the legend elsewhere.
    placeLegend();
}

}  // namespace tvn::plot::stat
