/*
 * Builds colour maps as lookup tables and applies them, together with a norm, to data values.
 * getCmap() turns a name into a map made from stored colours, anchor tables or channel formulas,
 * then reverses and resamples it if asked. The map constructors check their input and fill m_lut
 * once; later lookups go through Colormap::entry(), which adds under, over and bad slots after the
 * table. ScalarMappable sends a value through its norm to an entry number and then to a colour.
 * Its setters store the new state first and call changed() last, so listeners read finished state.
 */
#include "plot/colormaps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

// A colour list whose table length N may differ from count, the number of rows behind rgb;
// makeRegistered() then has ListedColormap repeat or cut the rows to fit.
struct ListedData {
    const char *name;
    const double (*rgb)[3];
    std::size_t count;
    int N;
};

// Anchor rows for red, green and blue. The channels may have different numbers of rows, hence one
// count per channel; a row holds x, the value reached from below and the value leaving above.
struct SegmentedData {
    const char *name;
    const double (*channels[3])[3];
    std::size_t counts[3];
    int N;
};

#include "colormaps.inc"

using ChannelFn = std::function<double(double)>;

// Channels of the gnuplot-style palettes and the maps defined by formulas.
ChannelFn gnuplotChannel(int k)
{
    // Several formulas leave [0, 1] on purpose. They are not clamped here, because
    // LinearSegmentedColormap clamps the samples while it fills its table.
    constexpr double pi = 3.14159265358979323846;
    switch (k) {
    case 3:
        return [](double x) { return x; };
    case 5:
        return [](double x) { return x * x * x; };
    case 7:
        return [](double x) { return std::sqrt(x); };
    case 10:
        return [pi](double x) { return std::cos(x * pi / 2); };
    case 13:
        return [pi](double x) { return std::sin(x * pi); };
    case 15:
        return [pi](double x) { return std::sin(x * 2 * pi); };
    case 23:
        return [](double x) { return 3 * x - 2; };
    case 28:
        return [](double x) { return std::abs((3 * x - 1) / 2); };
    case 30:
        // Reaches 0 at x = 0.25 and 1 at x = 0.57, so after clamping the ramp lies between those
        // two positions.
        return [](double x) { return x / 0.32 - 0.78125; };
    case 31:
        return [](double x) { return 2 * x - 0.84; };
    case 32:
        // Rises to 1 at 0.25, falls to 0 at 0.92, then climbs to 1 at x = 1. At 0.25 the second
        // piece starts at 1.34, which clamps to 1, so the table shows no jump there.
        return [](double x) { return x < 0.25 ? 4 * x : x < 0.92 ? -2 * x + 1.84 : x / 0.08 - 11.5; };
    case 33:
        return [](double x) { return std::abs(2 * x - 0.5); };
    case 34:
        return [](double x) { return 2 * x; };
    case 35:
        return [](double x) { return 2 * x - 0.5; };
    case 36:
        return [](double x) { return 2 * x - 1; };
    default:
        throw std::logic_error("unknown palette channel");
    }
}

// A grey ramp xg with a coloured swing around it. The swing's size a is zero at x = 0 and x = 1,
// so the ends are pure black and white, and peaks at 0.125 for x = 0.5. p0 and p1 weight the swing
// for one channel.
ChannelFn cubehelixChannel(double p0, double p1)
{
    constexpr double pi = 3.14159265358979323846;
    const double gamma = 1.0, s = 0.5, r = -1.5, h = 1.0;
    return [=](double x) {
        const double xg = std::pow(x, gamma);
        const double a = h * xg * (1 - xg) / 2;
        const double phi = 2 * pi * (s / 3 + r * x);
        return xg + a * (p0 * std::cos(phi) + p1 * std::sin(phi));
    };
}

// Returns nullopt for a name without a formula, which lets makeRegistered() report it as unknown.
// A name added here also belongs in functionalNames, or the map can be fetched but is missing from
// colormapNames().
std::optional<std::array<ChannelFn, 3>> functionalChannels(const QString &name)
{
    constexpr double pi = 3.14159265358979323846;
    auto g = [](int r, int gr, int b) {
        return std::array<ChannelFn, 3>{gnuplotChannel(r), gnuplotChannel(gr), gnuplotChannel(b)};
    };
    if (name == QLatin1String("gnuplot"))
        return g(7, 5, 15);
    if (name == QLatin1String("gnuplot2"))
        return g(30, 31, 32);
    if (name == QLatin1String("ocean"))
        return g(23, 28, 3);
    if (name == QLatin1String("afmhot"))
        return g(34, 35, 36);
    if (name == QLatin1String("rainbow"))
        return g(33, 13, 10);
    if (name == QLatin1String("gist_gray"))
        return g(3, 3, 3);
    if (name == QLatin1String("gist_yarg")) {
        const ChannelFn f = [](double x) { return 1 - x; };
        return std::array<ChannelFn, 3>{f, f, f};
    }
    if (name == QLatin1String("gist_heat"))
        return std::array<ChannelFn, 3>{[](double x) { return 1.5 * x; }, [](double x) { return 2 * x - 1; },
                                        [](double x) { return 4 * x - 3; }};
    if (name == QLatin1String("flag"))
        return std::array<ChannelFn, 3>{[pi](double x) { return 0.75 * std::sin((x * 31.5 + 0.25) * pi) + 0.5; },
                                        [pi](double x) { return std::sin(x * 31.5 * pi); },
                                        [pi](double x) { return 0.75 * std::sin((x * 31.5 - 0.25) * pi) + 0.5; }};
    if (name == QLatin1String("prism"))
        return std::array<ChannelFn, 3>{[pi](double x) { return 0.75 * std::sin((x * 20.9 + 0.25) * pi) + 0.67; },
                                        [pi](double x) { return 0.75 * std::sin((x * 20.9 - 0.25) * pi) + 0.33; },
                                        [pi](double x) { return -1.1 * std::sin((x * 20.9) * pi); }};
    if (name == QLatin1String("cubehelix"))
        return std::array<ChannelFn, 3>{cubehelixChannel(-0.14861, 1.78277), cubehelixChannel(-0.29227, -0.90649),
                                        cubehelixChannel(1.97294, 0.0)};
    return std::nullopt;
}

// Must match the names handled by functionalChannels(): a name found here alone would be listed as
// valid and then rejected by getCmap().
const QStringList functionalNames = {"afmhot",  "cubehelix", "flag",  "gist_gray", "gist_heat", "gist_yarg",
                                     "gnuplot", "gnuplot2",  "ocean", "prism",     "rainbow"};

// Takes the name without its "_r" suffix and returns null if no source has it. The sources are
// tried in order and the first match wins. A new map is built on each call, so changing one result
// leaves later ones untouched.
ColormapPtr makeRegistered(const QString &name)
{
    for (const ListedData &d : kListedMaps) {
        if (name != QLatin1String(d.name))
            continue;
        std::vector<Rgba> colors;
        colors.reserve(d.count);
        for (std::size_t i = 0; i < d.count; ++i)
            colors.push_back({d.rgb[i][0], d.rgb[i][1], d.rgb[i][2], 1.0});
        // Without an N the constructor moves the colours in as they are; an N that differs makes
        // it fill a table of that length by cycling through them.
        return std::make_shared<ListedColormap>(std::move(colors), name,
                                                d.N == int(d.count) ? std::nullopt : std::optional<int>(d.N));
    }
    for (const SegmentedData &d : kSegmentedMaps) {
        if (name != QLatin1String(d.name))
            continue;
        std::array<SegmentTable, 3> rgb;
        for (int c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < d.counts[c]; ++i)
                rgb[std::size_t(c)].push_back({d.channels[c][i][0], d.channels[c][i][1], d.channels[c][i][2]});
        return std::make_shared<LinearSegmentedColormap>(name, std::move(rgb), d.N);
    }
    if (auto f = functionalChannels(name))
        return std::make_shared<LinearSegmentedColormap>(name, std::move(*f), 256);
    return nullptr;
}

const QStringList &baseNames()
{
    // Built on the first call and kept for the rest of the run, which is fine because its sources
    // are constant.
    static const QStringList names = [] {
        QStringList n;
        for (const ListedData &d : kListedMaps)
            n << QString::fromLatin1(d.name);
        for (const SegmentedData &d : kSegmentedMaps)
            n << QString::fromLatin1(d.name);
        n << functionalNames;
        return n;
    }();
    return names;
}

// The lookup table of one channel: N samples of x^gamma on [0, 1], linear between anchors
// (the value below an anchor on its left side, the value above it on its right side).
std::vector<double> channelTable(int N, const SegmentTable &t, double gamma)
{
    std::vector<double> out(static_cast<std::size_t>(N));
    if (N == 1) {
        // One entry has no step width: N - 1 would be a zero divisor below. The last anchor's
        // lower value stands for the whole channel.
        out[0] = t.back()[1];
        return out;
    }
    for (int i = 0; i < N; ++i) {
        double v;
        if (i == 0) {
            // The ends are read straight from the anchors, free of rounding. The first row's lower
            // value and the last row's upper value are therefore not used.
            v = t.front()[2];
        } else if (i == N - 1) {
            v = t.back()[1];
        } else {
            // Positions in units of table steps, i * step as an evenly spaced sampling computes
            // it: other roundings move some entries by one in 8 bits.
            const double x = (N - 1) * std::pow(double(i) * (1.0 / (N - 1)), gamma);
            auto at = [&](std::size_t k) { return t[k][0] * (N - 1); };
            // Finds the first anchor at or above x. With N = 5 and anchors at 0, 0.5 and 1
            // (positions 0, 2, 4), x = 3 gives k = 2 and d = 0.5, while x = 2 gives k = 1 and d =
            // 1, so an entry exactly on an anchor takes its lower value.
            std::size_t k = std::size_t(
                std::lower_bound(t.begin(), t.end(), x,
                                 [N](const std::array<double, 3> &a, double b) { return a[0] * (N - 1) < b; }) -
                t.begin());
            // Keeps k - 1 and k valid even if rounding puts x just past the last anchor.
            k = std::clamp<std::size_t>(k, 1, t.size() - 1);
            // Two anchors may share an x to form a jump. The search stops at the first of them, so
            // the anchor before it lies strictly below x and the divisor is not zero.
            const double d = (x - at(k - 1)) / (at(k) - at(k - 1));
            v = d * (t[k][1] - t[k - 1][2]) + t[k - 1][2];
        }
        out[std::size_t(i)] = std::clamp(v, 0.0, 1.0);
    }
    return out;
}

std::vector<Rgba> segmentedLut(const std::array<SegmentTable, 3> &rgb, int N, double gamma)
{
    const auto r = channelTable(N, rgb[0], gamma), g = channelTable(N, rgb[1], gamma),
               b = channelTable(N, rgb[2], gamma);
    std::vector<Rgba> lut(static_cast<std::size_t>(N));
    for (std::size_t i = 0; i < lut.size(); ++i)
        lut[i] = {r[i], g[i], b[i], 1.0};
    return lut;
}

}  // namespace

// Numbers past the table select the special colours. With N = 256, 256 is under, 257 is over, and
// 258 or anything else outside, negatives included, is bad.
Rgba Colormap::entry(int i) const
{
    const int n = N();
    if (i >= 0 && i < n)
        return m_lut[std::size_t(i)];
    if (i == n)
        return under();
    if (i == n + 1)
        return over();
    return m_bad;
}

// Holds N + 3 pixels in the numbering of entry(), so the same index works for both. Truncation
// turns 0.5 into 127, not 128.
std::vector<QRgb> Colormap::premultipliedTable(std::optional<double> alpha) const
{
    // Bytes by truncation, as the reference renderer converts its float table.
    auto byte = [](double v) { return int(std::clamp(v, 0.0, 1.0) * 255.0); };
    std::vector<QRgb> out(static_cast<std::size_t>(N() + 3));
    for (int i = 0; i < N() + 3; ++i) {
        const Rgba c = entry(i);
        // an alpha replaces the table's own, but a fully transparent bad colour stays so
        const double a = alpha && !(i == N() + 2 && c.a == 0) ? *alpha : c.a;
        // Premultiplying comes after the conversion to bytes: full red at alpha 0.5 becomes 255
        // and 127 first, then a red of 127.
        out[std::size_t(i)] = qPremultiply(qRgba(byte(c.r), byte(c.g), byte(c.b), byte(a)));
    }
    return out;
}

// Carries the special colours to a derived map. A reversed map swaps under and over, since its low
// end shows what was the high end; bad has no direction and stays.
void Colormap::copyExtremes(Colormap &to, bool swap) const
{
    to.m_bad = m_bad;
    to.m_under = swap ? m_over : m_under;
    to.m_over = swap ? m_under : m_over;
}

// Appends without looking for an existing suffix, so reversing twice gives a name ending in
// "_r_r".
QString Colormap::reversedName() const
{
    return m_name + QStringLiteral("_r");
}

ListedColormap::ListedColormap(std::vector<Rgba> colors, const QString &name, std::optional<int> N) : Colormap(name, {})
{
    if (colors.empty())
        throw ValueError(QStringLiteral("a colour map needs at least one colour"));
    if (N) {
        if (*N < 1)
            throw ValueError(QStringLiteral("N must be at least 1"));
        m_lut.resize(std::size_t(*N));
        // Three colours with N = 5 give 0, 1, 2, 0, 1; with N = 2 the third is dropped. The check
        // for an empty list above also keeps this modulo from dividing by zero.
        for (std::size_t i = 0; i < m_lut.size(); ++i)
            m_lut[i] = colors[i % colors.size()];
    } else {
        m_lut = std::move(colors);
    }
}

ColormapPtr ListedColormap::reversed() const
{
    // Reverses the finished table, after any repeating or cutting to N, so the result has the same
    // length.
    std::vector<Rgba> c(m_lut.rbegin(), m_lut.rend());
    auto r = std::make_shared<ListedColormap>(std::move(c), reversedName());
    copyExtremes(*r, true);
    return r;
}

// Picks colours from the existing table at evenly spaced positions and does not blend between
// them, so a larger size repeats entries.
ColormapPtr ListedColormap::resampled(int lutsize) const
{
    if (lutsize < 1)
        throw ValueError(QStringLiteral("N must be at least 1"));
    std::vector<Rgba> c(static_cast<std::size_t>(lutsize));
    for (int i = 0; i < lutsize; ++i)
        // np.linspace(0, 1, lutsize): i * step, the last one exactly 1
        c[std::size_t(i)] = (*this)(lutsize == 1       ? 0.0
                                    : i == lutsize - 1 ? 1.0
                                                       : double(i) * (1.0 / double(lutsize - 1)));
    auto r = std::make_shared<ListedColormap>(std::move(c), m_name);
    copyExtremes(*r, false);
    return r;
}

LinearSegmentedColormap::LinearSegmentedColormap(const QString &name, std::array<SegmentTable, 3> rgb, int N,
                                                 double gamma)
    : Colormap(name, {}), m_segments(std::move(rgb)), m_gamma(gamma)
{
    if (N < 1)
        throw ValueError(QStringLiteral("N must be at least 1"));
    // channelTable() relies on these checks: it needs two anchors to interpolate between, covering
    // 0 to 1 in rising order. Equal x values pass, as they mark jumps.
    for (const SegmentTable &t : m_segments) {
        if (t.size() < 2)
            throw ValueError(QStringLiteral("data mapping points must have x in increasing order"));
        if (t.front()[0] != 0.0 || t.back()[0] != 1.0)
            throw ValueError(QStringLiteral("data mapping points must start with x=0 and end with x=1"));
        for (std::size_t i = 1; i < t.size(); ++i)
            if (t[i][0] < t[i - 1][0])
                throw ValueError(QStringLiteral("data mapping points must have x in increasing order"));
    }
    // Reads m_segments because rgb has been moved from. The anchors stay stored so that reversed()
    // and resampled() can compute fresh tables.
    m_lut = segmentedLut(m_segments, N, gamma);
}

LinearSegmentedColormap::LinearSegmentedColormap(const QString &name, std::array<ChannelFunction, 3> rgb, int N,
                                                 double gamma)
    : Colormap(name, {}), m_functions(std::move(rgb)), m_gamma(gamma)
{
    if (N < 1)
        throw ValueError(QStringLiteral("N must be at least 1"));
    for (const ChannelFunction &f : m_functions)
        if (!f)
            throw ValueError(QStringLiteral("a colour map needs a function for every channel"));
    m_lut.resize(std::size_t(N));
    for (int i = 0; i < N; ++i) {
        // x = linspace(0, 1, N) ** gamma
        const double x = std::pow(N == 1 ? 0.0 : i == N - 1 ? 1.0 : double(i) * (1.0 / (N - 1)), gamma);
        Rgba &c = m_lut[std::size_t(i)];
        // Clamps the samples, not the functions: m_functions keeps the raw formulas for derived
        // maps.
        c.r = std::clamp(m_functions[0](x), 0.0, 1.0);
        c.g = std::clamp(m_functions[1](x), 0.0, 1.0);
        c.b = std::clamp(m_functions[2](x), 0.0, 1.0);
    }
}

ColormapPtr LinearSegmentedColormap::reversed() const
{
    std::shared_ptr<LinearSegmentedColormap> m;
    if (isFunctional()) {
        std::array<ChannelFunction, 3> f;
        // Captures a copy of the function, so the reversed map does not depend on this one staying
        // alive.
        for (int c = 0; c < 3; ++c)
            f[std::size_t(c)] = [g = m_functions[std::size_t(c)]](double x) { return g(1.0 - x); };
        m = std::make_shared<LinearSegmentedColormap>(reversedName(), std::move(f), N(), m_gamma);
    } else {
        std::array<SegmentTable, 3> r;
        for (int c = 0; c < 3; ++c)
            for (auto it = m_segments[std::size_t(c)].rbegin(); it != m_segments[std::size_t(c)].rend(); ++it)
                r[std::size_t(c)].push_back({1.0 - (*it)[0], (*it)[2], (*it)[1]});
        m = std::make_shared<LinearSegmentedColormap>(reversedName(), std::move(r), N(), m_gamma);
    }
    copyExtremes(*m, true);
    return m;
}

// Recomputes from the anchors or formulas at the new size, so a larger table gains real in-between
// colours. The constructor rejects a size below 1.
ColormapPtr LinearSegmentedColormap::resampled(int lutsize) const
{
    auto m = isFunctional() ? std::make_shared<LinearSegmentedColormap>(m_name, m_functions, lutsize, m_gamma)
                            : std::make_shared<LinearSegmentedColormap>(m_name, m_segments, lutsize, m_gamma);
    copyExtremes(*m, false);
    return m;
}

QStringList colormapNames()
{
    QStringList out;
    for (const QString &n : baseNames())
        out << n << n + QStringLiteral("_r");
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names equal but for case fall back to a case-sensitive comparison, which keeps their
        // order fixed.
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

// An empty name means the configured default, which may itself end in "_r". Reversal comes before
// resampling, and an unknown name throws a ValueError listing the valid ones.
ColormapPtr getCmap(const QString &nameIn, std::optional<int> lut)
{
    const QString name = nameIn.isEmpty() ? rc().value("image.cmap").toString() : nameIn;
    const bool rev = name.endsWith(QLatin1String("_r"));
    ColormapPtr m = makeRegistered(rev ? name.chopped(2) : name);
    if (!m) {
        QStringList quoted, names = colormapNames();
        names.sort();  // the message lists them in plain order, capitals first
        for (const QString &n : names)
            quoted << QLatin1Char('\'') + n + QLatin1Char('\'');
        throw ValueError(QStringLiteral("'%1' is not a valid value for cmap; supported values are %2")
                             .arg(name, quoted.join(QStringLiteral(", "))));
    }
    if (rev)
        m = m->reversed();
    if (lut)
        m = m->resampled(*lut);
    return m;
}

ScalarMappable::ScalarMappable(NormalizePtr norm, ColormapPtr cmap)
    : m_norm(norm ? std::move(norm) : std::make_shared<Normalize>()), m_cmap(cmap ? std::move(cmap) : getCmap())
{
}

// Leaves the norm's limits as they are; autoscale() or autoscaleNone() fits them to the new data.
// m_hasArray tells an empty array from none at all.
void ScalarMappable::setArray(std::vector<double> a)
{
    m_array = std::move(a);
    m_hasArray = true;
    changed();
}

void ScalarMappable::clearArray()
{
    m_array.clear();
    m_hasArray = false;
    changed();
}

void ScalarMappable::setCmap(ColormapPtr c)
{
    m_cmap = c ? std::move(c) : getCmap();
    changed();
}

void ScalarMappable::setCmap(const QString &name)
{
    setCmap(getCmap(name));
}

void ScalarMappable::setNorm(NormalizePtr n)
{
    m_norm = n ? std::move(n) : std::make_shared<Normalize>();
    // Lets the new norm fill in limits from the data before changed() runs, so listeners already
    // see them. Without data the norm is left as given.
    if (m_hasArray)
        m_norm->autoscaleNone(m_array.data(), m_array.size());
    changed();
}

// An argument left unset keeps its limit, so this cannot clear one. The norm object itself is
// changed, and whoever shares it sees the new limits.
void ScalarMappable::setClim(std::optional<double> vmin, std::optional<double> vmax)
{
    if (vmin)
        m_norm->setVmin(vmin);
    if (vmax)
        m_norm->setVmax(vmax);
    changed();
}

void ScalarMappable::autoscale()
{
    m_norm->autoscale(m_array.data(), m_array.size());
    changed();
}

void ScalarMappable::autoscaleNone()
{
    m_norm->autoscaleNone(m_array.data(), m_array.size());
    changed();
}

Rgba ScalarMappable::toRgba(double v, std::optional<double> alpha) const
{
    const double t = m_norm->map(v);
    // Some norms already yield an entry number, others a position that index() must convert;
    // mixing the two up would pick wrong colours. A given alpha then replaces that of the under,
    // over and bad colours too.
    Rgba c = m_cmap->entry(m_norm->mapsToIndices() ? m_cmap->indexOfEntry(t) : m_cmap->index(t));
    if (alpha)
        c.a = *alpha;
    return c;
}

std::vector<Rgba> ScalarMappable::toRgba(const std::vector<double> &v, std::optional<double> alpha) const
{
    std::vector<Rgba> out(v.size());
    if (v.empty())
        return out;
    const bool indices = m_norm->mapsToIndices();
    // the limits are checked once; map() repeats the check cheaply per value
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = m_norm->map(v[i]);
        out[i] = m_cmap->entry(indices ? m_cmap->indexOfEntry(t) : m_cmap->index(t));
        if (alpha)
            out[i].a = *alpha;
    }
    return out;
}

// Runs the mappable's own hook before the listeners. As the loop uses a copy, a listener removed
// during the round is still called in it, and one added waits for the next change.
void ScalarMappable::changed()
{
    mappableChanged();
    // listeners may remove themselves while called
    const auto listeners = m_listeners;
    for (const auto &l : listeners)
        l.second();
}

int ScalarMappable::addChangedListener(std::function<void()> f)
{
    // The counter moves on after each registration and is not wound back by removals, so an old id
    // cannot hit a newer listener.
    m_listeners.emplace_back(m_nextListener, std::move(f));
    return m_nextListener++;
}

void ScalarMappable::removeChangedListener(int id)
{
    // An id that is not registered matches nothing, so removing twice is harmless.
    std::erase_if(m_listeners, [id](const auto &l) { return l.first == id; });
}

}  // namespace tvn::plot
