/*
 * Turns colour values of several notations into four doubles in 0-1, and such numbers back into
 * hex text or HSV. toRgba is the gate: it sorts the variant by type, hands text to parseString and
 * raises ValueError; isColorLike, toRgb and the variant form of toHex rest on it. parseString
 * reports failure as nullopt and leaves the throwing to its caller. The lookup tables are local
 * statics built on first use and then only read, while the "Cn" form asks RcParams for the current
 * cycle at each call.
 */
#include "plot/colors.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include <QRegularExpression>

#include "base/errors.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

// The map iterates by key, so baseColorNames() spells out its own order and has to gain any letter
// added here.
const std::map<QString, Rgba> &baseColors()
{
    static const std::map<QString, Rgba> m = {
        {"b", {0, 0, 1, 1}},       {"g", {0, 0.5, 0, 1}},     {"r", {1, 0, 0, 1}}, {"c", {0, 0.75, 0.75, 1}},
        {"m", {0.75, 0, 0.75, 1}}, {"y", {0.75, 0.75, 0, 1}}, {"k", {0, 0, 0, 1}}, {"w", {1, 1, 1, 1}},
    };
    return m;
}

struct XkcdEntry {
    const char *name;  // without the "xkcd:" prefix
    const char *hex;
};
#include "xkcdcolors.inc"

const std::unordered_map<QString, QString> &xkcdColors()
{
    static const std::unordered_map<QString, QString> m = [] {
        std::unordered_map<QString, QString> t;
        // Keys stay without the prefix, so a lookup has to strip "xkcd:" first; on a repeated name
        // emplace keeps the first row.
        for (const XkcdEntry &e : kXkcdColors)
            t.emplace(QString::fromLatin1(e.name), QString::fromLatin1(e.hex));
        return t;
    }();
    return m;
}

const std::map<QString, QString> &tableauColors()
{
    static const std::map<QString, QString> m = {
        {"tab:blue", "#1f77b4"},   {"tab:orange", "#ff7f0e"}, {"tab:green", "#2ca02c"}, {"tab:red", "#d62728"},
        {"tab:purple", "#9467bd"}, {"tab:brown", "#8c564b"},  {"tab:pink", "#e377c2"},  {"tab:gray", "#7f7f7f"},
        {"tab:olive", "#bcbd22"},  {"tab:cyan", "#17becf"},   {"tab:grey", "#7f7f7f"},
    };
    return m;
}

std::optional<Rgba> parseHex(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^#([0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"));
    if (!re.match(s).hasMatch())
        return std::nullopt;
    QString h = s.mid(1);
    // Short forms double each digit: "#1f78" becomes 11ff7788, so red is 0x11 = 17 / 255 and alpha
    // 0x88 = 136 / 255. Below this block h has six or eight digits, and six mean opaque.
    if (h.size() <= 4) {
        QString e;
        for (QChar c : h)
            e += QString(2, c);
        h = e;
    }
    auto ch = [&](int i) { return h.mid(2 * i, 2).toInt(nullptr, 16) / 255.0; };
    return Rgba{ch(0), ch(1), ch(2), h.size() == 8 ? ch(3) : 1.0};
}

QString tupleText(const QVariant &c)
{
    if (c.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &v : c.toList())
            parts << v.toString();
        return "(" + parts.join(", ") + ")";
    }
    return "'" + c.toString() + "'";
}

[[noreturn]] void invalid(const QVariant &c)
{
    throw ValueError(QStringLiteral("Invalid RGBA argument: %1").arg(tupleText(c)));
}

std::optional<Rgba> parseString(const QString &raw)
{
    if (raw.compare(QStringLiteral("none"), Qt::CaseInsensitive) == 0)
        return Rgba{0, 0, 0, 0};
    // Matched before the text is lowered, so "C0" is a cycle colour and "c0" is not.
    static const QRegularExpression cn(QStringLiteral("^C([0-9]+)$"));
    if (auto m = cn.match(raw); m.hasMatch()) {
        const QStringList cycle = RcParams::instance().cycleColors();
        if (cycle.isEmpty())
            return std::nullopt;
        // The index wraps: with ten colours "C12" takes entry 2. The entry is itself a colour
        // text, hence the recursion; the empty cycle has returned already, which keeps the modulo
        // from dividing by zero.
        const int n = m.captured(1).toInt() % cycle.size();
        return parseString(cycle[n]);
    }
    const QString s = raw.toLower();
    if (auto h = parseHex(s))
        return h;
    if (auto it = baseColors().find(s); it != baseColors().end())
        return it->second;
    if (auto it = tableauColors().find(s); it != tableauColors().end())
        return parseHex(it->second);
    if (s == QStringLiteral("rebeccapurple"))  // newer than Qt's SVG colour table
        return parseHex(QStringLiteral("#663399"));
    if (s.startsWith(QStringLiteral("xkcd:"))) {
        const auto it = xkcdColors().find(s.mid(5));
        return it == xkcdColors().end() ? std::nullopt : parseHex(it->second);
    }
    // Qt also reads '#' texts of other lengths, such as nine digits, and knows "transparent"; both
    // are kept out, so a '#' text that parseHex refused stays invalid.
    if (!s.isEmpty() && s != QStringLiteral("transparent") && !s.startsWith('#') && QColor::isValidColorName(s)) {
        // through the 8-bit hex text, so channels are n / 255 to the last bit as the library has them
        return parseHex(QColor::fromString(s).name(QColor::HexRgb));
    }
    // A grey level in a string, "0" (black) to "1" (white).
    bool ok = false;
    const double g = raw.trimmed().toDouble(&ok);
    if (ok && !raw.trimmed().isEmpty()) {
        // "0.5" gives (0.5, 0.5, 0.5, 1). NaN needs its own test because both comparisons are
        // false for it.
        if (g < 0 || g > 1 || std::isnan(g))
            return std::nullopt;
        return Rgba{g, g, g, 1};
    }
    return std::nullopt;
}

}  // namespace

const QStringList &defaultCycleColors()
{
    static const QStringList c = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                  "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
    return c;
}

bool isColorLike(const QVariant &c)
{
    // Runs the full conversion and takes the exception as the answer, so the two cannot disagree;
    // an exception other than ValueError passes through.
    try {
        toRgba(c);
        return true;
    } catch (const ValueError &) {
        return false;
    }
}

Rgba toRgba(const QVariant &c, std::optional<double> alpha)
{
    Rgba out;
    if (!c.isValid() || c.isNull())
        invalid(c);
    if (c.typeId() == QMetaType::QColor) {
        const QColor q = c.value<QColor>();
        out = {q.redF(), q.greenF(), q.blueF(), q.alphaF()};
    } else if (c.typeId() == QMetaType::QString) {
        const auto p = parseString(c.toString());
        if (!p)
            invalid(c);
        // Returns ahead of the alpha step, so "none" stays transparent and an alpha given with it
        // is not even range-checked.
        if (c.toString().compare(QStringLiteral("none"), Qt::CaseInsensitive) == 0)
            return *p;
        out = *p;
    } else if (c.typeId() == QMetaType::QVariantList || c.typeId() == QMetaType::QStringList) {
        const QVariantList l = c.toList();
        if (l.size() != 3 && l.size() != 4)
            invalid(c);
        double v[4] = {0, 0, 0, 1};
        for (int i = 0; i < l.size(); ++i) {
            const int t = l[i].typeId();
            if (t != QMetaType::Double && t != QMetaType::Int && t != QMetaType::LongLong && t != QMetaType::Float &&
                t != QMetaType::Bool)
                invalid(c);
            v[i] = l[i].toDouble();
            // Written as a negated range so that NaN fails too; values on a 0-255 scale are
            // refused, not scaled.
            if (!(v[i] >= 0 && v[i] <= 1))
                throw ValueError(QStringLiteral("RGBA values should be within 0-1 range"));
        }
        out = {v[0], v[1], v[2], v[3]};
    } else {
        invalid(c);
    }
    if (alpha) {
        if (!(*alpha >= 0 && *alpha <= 1))
            throw ValueError(QStringLiteral("'alpha' must be between 0 and 1, inclusive"));
        out.a = *alpha;
    }
    return out;
}

// "none" becomes opaque black here, as only its alpha is replaced.
Rgba toRgb(const QVariant &c)
{
    Rgba r = toRgba(c);
    r.a = 1;
    return r;
}

QString toHex(const Rgba &c, bool keepAlpha)
{
    auto ch = [](double v) {
        // 0.5 gives 127.5, which rounds to 128 and "80". Nothing is clamped, so the channels have
        // to be in 0-1 to give two digits each.
        const int i = int(std::nearbyint(v * 255.0));  // ties to even, as Python's round
        return QStringLiteral("%1").arg(i, 2, 16, QChar('0'));
    };
    QString s = "#" + ch(c.r) + ch(c.g) + ch(c.b);
    if (keepAlpha)
        s += ch(c.a);
    return s;
}

QString toHex(const QVariant &c, bool keepAlpha)
{
    return toHex(toRgba(c), keepAlpha);
}

QStringList baseColorNames()
{
    return {"b", "g", "r", "c", "m", "y", "k", "w"};
}

QStringList tableauColorNames()
{
    // the order of the colour cycle, not of the lookup table
    return {"tab:blue",  "tab:orange", "tab:green", "tab:red",   "tab:purple",
            "tab:brown", "tab:pink",   "tab:gray",  "tab:olive", "tab:cyan"};
}

QStringList css4ColorNames()
{
    QStringList l;
    for (const QString &n : QColor::colorNames())
        if (n != QStringLiteral("transparent"))
            l << n;
    l << QStringLiteral("rebeccapurple");
    l.sort();
    return l;
}

QStringList xkcdColorNames()
{
    QStringList l;
    l.reserve(int(std::size(kXkcdColors)));
    for (const XkcdEntry &e : kXkcdColors)
        l << QStringLiteral("xkcd:") + QString::fromLatin1(e.name);
    return l;
}

const QList<NamedColor> &css4XkcdByHue()
{
    static const QList<NamedColor> list = [] {
        struct Keyed {
            std::array<double, 3> hsv;
            QString name;
        };
        std::vector<Keyed> keyed;
        QStringList names = css4ColorNames();
        names += xkcdColorNames();
        for (const QString &n : names) {
            const Rgba c = toRgb(n);
            keyed.push_back({rgbToHsv(c.r, c.g, c.b), n});
        }
        // Names of one colour, such as "aqua" and "cyan", have equal triples; comparing the names
        // as well gives them a fixed order.
        std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
            if (a.hsv != b.hsv)
                return a.hsv < b.hsv;
            return a.name < b.name;
        });
        QList<NamedColor> out;
        out.reserve(qsizetype(keyed.size()));
        for (const Keyed &k : keyed) {
            const auto rgb = hsvToRgb(k.hsv[0], k.hsv[1], k.hsv[2]);
            out.push_back({k.name, toHex(Rgba{rgb[0], rgb[1], rgb[2], 1})});
        }
        return out;
    }();
    return list;
}

// The library's order of cases and operations, so that hue ties sort the same: with two
// channels at the maximum the later one's formula wins.
std::array<double, 3> rgbToHsv(double r, double g, double b)
{
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double d = mx - mn;
    double h = 0;
    if (d > 0) {
        // Yellow (1, 1, 0) has red and green at the maximum and takes the green branch: 2 + (0 -
        // 1) / 1 = 1, so hue 1/6. A grey has d = 0, which skips the divisions and leaves hue 0.
        if (b == mx)
            h = 4. + (r - g) / d;
        else if (g == mx)
            h = 2. + (b - r) / d;
        else
            h = (g - b) / d;
    }
    h = std::fmod(h / 6.0, 1.0);  // the remainder as NumPy takes it, of the divisor's sign
    // Only the red branch can go below 0: (1, 0, 0.5) gives -0.5 / 6, which becomes 11/12.
    if (h < 0)
        h += 1.0;
    return {h, mx > 0 ? d / mx : 0.0, mx};
}

std::array<double, 3> hsvToRgb(double h, double s, double v)
{
    const int i = int(std::floor(h * 6.0));
    const double f = h * 6.0 - i;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // The double modulo folds negative hues into sectors 0-5 as well; hue 1 gives i = 6 and f = 0,
    // the same as hue 0. Hue 1/6 with s = v = 1 falls in sector 1 and returns (1, 1, 0).
    switch (((i % 6) + 6) % 6) {
    case 0:
        return {v, t, p};
    case 1:
        return {q, v, p};
    case 2:
        return {p, v, t};
    case 3:
        return {p, q, v};
    case 4:
        return {t, p, v};
    default:
        return {v, p, q};
    }
}

}  // namespace tvn::plot
