/*
 * Keeps the process-wide table of plot settings, each a key with a kind and a default. The
 * constructor loads the built-in table; after that set checks and converts a value by its key's
 * kind before storing it, and resetToDefaults brings the defaults back. useStyle and the rc
 * readers are layers on top of those. The colour cycle lives apart from the other values, in
 * m_cycle, and both value and set redirect its key there. m_mutex guards the values and the cycle,
 * and a method holding it does not call another one that locks it.
 */
#include "plot/rcparams.h"

#include <QFile>
#include <QRegularExpression>

#include "base/errors.h"
#include "plot/colors.h"

namespace tvn::plot {

namespace {

// Selects the branch in validate that checks and converts a value. ColorOrAuto also takes the
// words auto and inherit, FontSize takes a size name or a number, and Any takes whatever it is
// given, turning numeric text into a number.
enum Kind { Float, Int, Bool, Str, Color, ColorOrAuto, FontSize, StrList, FloatList, IntPair, Any, Cycle };

// One row of the built-in table; the constructor spreads its three parts over m_order, m_defaults
// and m_kinds.
struct Entry {
    const char *key;
    Kind kind;
    QVariant value;
};

QVariantList strs(std::initializer_list<const char *> l)
{
    QVariantList out;
    for (const char *s : l)
        out << QString::fromLatin1(s);
    return out;
}

// Defaults go into the store without passing through validate, so the literal decides the stored
// type: 6.0 is held as a double, where a plain 6 would be held as an int. A new row must therefore
// already have the form that validate returns for its kind.
std::vector<Entry> defaultEntries()
{
    // An invalid QVariant marks a setting that has no value. It is not the same as the text
    // "None", which lines.marker holds as an ordinary string.
    const QVariant none;
    // The row order is the order in which keys() lists the settings. A key written twice would
    // appear twice there, while the later row's value and kind would win in the lookups. The empty
    // value of axes.prop_cycle only makes the key exist, as its colours come from m_cycle.
    return {
        {"lines.linewidth", Float, 1.5},
        {"lines.linestyle", Str, QStringLiteral("-")},
        {"lines.color", Color, QStringLiteral("C0")},
        {"lines.marker", Str, QStringLiteral("None")},
        {"lines.markerfacecolor", ColorOrAuto, QStringLiteral("auto")},
        {"lines.markeredgecolor", ColorOrAuto, QStringLiteral("auto")},
        {"lines.markeredgewidth", Float, 1.0},
        {"lines.markersize", Float, 6.0},
        {"lines.dash_joinstyle", Str, QStringLiteral("round")},
        {"lines.dash_capstyle", Str, QStringLiteral("butt")},
        {"lines.solid_joinstyle", Str, QStringLiteral("round")},
        {"lines.solid_capstyle", Str, QStringLiteral("projecting")},
        {"lines.antialiased", Bool, true},
        {"lines.dashed_pattern", FloatList, QVariantList{3.7, 1.6}},
        {"lines.dashdot_pattern", FloatList, QVariantList{6.4, 1.6, 1.0, 1.6}},
        {"lines.dotted_pattern", FloatList, QVariantList{1.0, 1.65}},
        {"lines.scale_dashes", Bool, true},
        {"markers.fillstyle", Str, QStringLiteral("full")},
        {"patch.linewidth", Float, 1.0},
        {"patch.facecolor", Color, QStringLiteral("C0")},
        {"patch.edgecolor", Color, QStringLiteral("black")},
        {"patch.force_edgecolor", Bool, false},
        {"patch.antialiased", Bool, true},
        {"font.family", StrList, strs({"sans-serif"})},
        {"font.style", Str, QStringLiteral("normal")},
        {"font.variant", Str, QStringLiteral("normal")},
        {"font.weight", Any, QStringLiteral("normal")},
        {"font.stretch", Str, QStringLiteral("normal")},
        {"font.size", Float, 10.0},
        {"font.serif", StrList,
         strs({"DejaVu Serif", "Bitstream Vera Serif", "Computer Modern Roman", "New Century Schoolbook",
               "Century Schoolbook L", "Utopia", "ITC Bookman", "Bookman", "Nimbus Roman No9 L", "Times New Roman",
               "Times", "Palatino", "Charter", "serif"})},
        {"font.sans-serif", StrList,
         strs({"DejaVu Sans", "Bitstream Vera Sans", "Computer Modern Sans Serif", "Lucida Grande", "Verdana", "Geneva",
               "Lucid", "Arial", "Helvetica", "Avant Garde", "sans-serif"})},
        {"font.cursive", StrList,
         strs({"Apple Chancery", "Textile", "Zapf Chancery", "Sand", "Script MT", "Felipa", "Comic Neue",
               "Comic Sans MS", "cursive"})},
        {"font.fantasy", StrList, strs({"Chicago", "Charcoal", "Impact", "Western", "Humor Sans", "xkcd", "fantasy"})},
        {"font.monospace", StrList,
         strs({"DejaVu Sans Mono", "Bitstream Vera Sans Mono", "Computer Modern Typewriter", "Andale Mono",
               "Nimbus Mono L", "Courier New", "Courier", "Fixed", "Terminal", "monospace"})},
        {"text.color", Color, QStringLiteral("black")},
        {"text.usetex", Bool, false},
        {"mathtext.fontset", Str, QStringLiteral("dejavusans")},
        {"mathtext.default", Str, QStringLiteral("it")},
        {"axes.facecolor", Color, QStringLiteral("white")},
        {"axes.edgecolor", Color, QStringLiteral("black")},
        {"axes.linewidth", Float, 0.8},
        {"axes.grid", Bool, false},
        {"axes.grid.axis", Str, QStringLiteral("both")},
        {"axes.grid.which", Str, QStringLiteral("major")},
        {"axes.titlelocation", Str, QStringLiteral("center")},
        {"axes.titlesize", FontSize, QStringLiteral("large")},
        {"axes.titleweight", Any, QStringLiteral("normal")},
        {"axes.titlecolor", ColorOrAuto, QStringLiteral("auto")},
        {"axes.titley", Any, none},
        {"axes.titlepad", Float, 6.0},
        {"axes.labelsize", FontSize, QStringLiteral("medium")},
        {"axes.labelpad", Float, 4.0},
        {"axes.labelweight", Any, QStringLiteral("normal")},
        {"axes.labelcolor", Color, QStringLiteral("black")},
        {"axes.axisbelow", Any, QStringLiteral("line")},
        {"axes.formatter.limits", IntPair, QVariantList{-5, 6}},
        {"axes.formatter.use_locale", Bool, false},
        {"axes.formatter.use_mathtext", Bool, false},
        {"axes.formatter.min_exponent", Int, 0},
        {"axes.formatter.useoffset", Bool, true},
        {"axes.formatter.offset_threshold", Int, 4},
        {"axes.spines.left", Bool, true},
        {"axes.spines.bottom", Bool, true},
        {"axes.spines.top", Bool, true},
        {"axes.spines.right", Bool, true},
        {"axes.unicode_minus", Bool, true},
        {"axes.prop_cycle", Cycle, QVariant()},
        {"axes.xmargin", Float, 0.05},
        {"axes.ymargin", Float, 0.05},
        {"axes.zmargin", Float, 0.05},
        {"axes.autolimit_mode", Str, QStringLiteral("data")},
        {"xaxis.labellocation", Str, QStringLiteral("center")},
        {"yaxis.labellocation", Str, QStringLiteral("center")},
        {"xtick.top", Bool, false},
        {"xtick.bottom", Bool, true},
        {"xtick.labeltop", Bool, false},
        {"xtick.labelbottom", Bool, true},
        {"xtick.major.size", Float, 3.5},
        {"xtick.minor.size", Float, 2.0},
        {"xtick.major.width", Float, 0.8},
        {"xtick.minor.width", Float, 0.6},
        {"xtick.major.pad", Float, 3.5},
        {"xtick.minor.pad", Float, 3.4},
        {"xtick.color", Color, QStringLiteral("black")},
        {"xtick.labelcolor", ColorOrAuto, QStringLiteral("inherit")},
        {"xtick.labelsize", FontSize, QStringLiteral("medium")},
        {"xtick.direction", Str, QStringLiteral("out")},
        {"xtick.minor.visible", Bool, false},
        {"xtick.major.top", Bool, true},
        {"xtick.major.bottom", Bool, true},
        {"xtick.minor.top", Bool, true},
        {"xtick.minor.bottom", Bool, true},
        {"xtick.alignment", Str, QStringLiteral("center")},
        {"ytick.left", Bool, true},
        {"ytick.right", Bool, false},
        {"ytick.labelleft", Bool, true},
        {"ytick.labelright", Bool, false},
        {"ytick.major.size", Float, 3.5},
        {"ytick.minor.size", Float, 2.0},
        {"ytick.major.width", Float, 0.8},
        {"ytick.minor.width", Float, 0.6},
        {"ytick.major.pad", Float, 3.5},
        {"ytick.minor.pad", Float, 3.4},
        {"ytick.color", Color, QStringLiteral("black")},
        {"ytick.labelcolor", ColorOrAuto, QStringLiteral("inherit")},
        {"ytick.labelsize", FontSize, QStringLiteral("medium")},
        {"ytick.direction", Str, QStringLiteral("out")},
        {"ytick.minor.visible", Bool, false},
        {"ytick.major.left", Bool, true},
        {"ytick.major.right", Bool, true},
        {"ytick.minor.left", Bool, true},
        {"ytick.minor.right", Bool, true},
        {"ytick.alignment", Str, QStringLiteral("center_baseline")},
        {"grid.color", Color, QStringLiteral("#b0b0b0")},
        {"grid.linestyle", Str, QStringLiteral("-")},
        {"grid.linewidth", Float, 0.8},
        {"grid.alpha", Float, 1.0},
        {"legend.loc", Any, QStringLiteral("best")},
        {"legend.frameon", Bool, true},
        {"legend.framealpha", Any, 0.8},
        {"legend.facecolor", ColorOrAuto, QStringLiteral("inherit")},
        {"legend.edgecolor", ColorOrAuto, QStringLiteral("0.8")},
        {"legend.fancybox", Bool, true},
        {"legend.shadow", Bool, false},
        {"legend.numpoints", Int, 1},
        {"legend.scatterpoints", Int, 1},
        {"legend.markerscale", Float, 1.0},
        {"legend.fontsize", FontSize, QStringLiteral("medium")},
        {"legend.labelcolor", Any, QStringLiteral("None")},
        {"legend.title_fontsize", Any, none},
        {"legend.borderpad", Float, 0.4},
        {"legend.labelspacing", Float, 0.5},
        {"legend.handlelength", Float, 2.0},
        {"legend.handleheight", Float, 0.7},
        {"legend.handletextpad", Float, 0.8},
        {"legend.borderaxespad", Float, 0.5},
        {"legend.columnspacing", Float, 2.0},
        {"figure.titlesize", FontSize, QStringLiteral("large")},
        {"figure.titleweight", Any, QStringLiteral("normal")},
        {"figure.labelsize", FontSize, QStringLiteral("large")},
        {"figure.labelweight", Any, QStringLiteral("normal")},
        {"figure.figsize", FloatList, QVariantList{6.4, 4.8}},
        {"figure.dpi", Float, 100.0},
        {"figure.facecolor", Color, QStringLiteral("white")},
        {"figure.edgecolor", Color, QStringLiteral("white")},
        {"figure.frameon", Bool, true},
        {"figure.autolayout", Bool, false},
        {"figure.constrained_layout.use", Bool, false},
        {"figure.constrained_layout.h_pad", Float, 0.04167},
        {"figure.constrained_layout.w_pad", Float, 0.04167},
        {"figure.constrained_layout.hspace", Float, 0.02},
        {"figure.constrained_layout.wspace", Float, 0.02},
        {"figure.subplot.left", Float, 0.125},
        {"figure.subplot.right", Float, 0.9},
        {"figure.subplot.bottom", Float, 0.11},
        {"figure.subplot.top", Float, 0.88},
        {"figure.subplot.wspace", Float, 0.2},
        {"figure.subplot.hspace", Float, 0.2},
        {"savefig.dpi", Any, QStringLiteral("figure")},
        {"savefig.facecolor", ColorOrAuto, QStringLiteral("auto")},
        {"savefig.edgecolor", ColorOrAuto, QStringLiteral("auto")},
        {"savefig.format", Str, QStringLiteral("png")},
        {"savefig.bbox", Any, none},
        {"savefig.pad_inches", Float, 0.1},
        {"savefig.directory", Str, QStringLiteral("~")},
        {"savefig.transparent", Bool, false},
        {"pdf.fonttype", Int, 3},
        {"ps.fonttype", Int, 3},
        {"svg.fonttype", Str, QStringLiteral("path")},
        {"scatter.marker", Str, QStringLiteral("o")},
        {"scatter.edgecolors", Str, QStringLiteral("face")},
        {"errorbar.capsize", Float, 0.0},
        {"hist.bins", Any, 10},
        {"image.cmap", Str, QStringLiteral("viridis")},
        {"image.aspect", Any, QStringLiteral("equal")},
        {"image.origin", Str, QStringLiteral("upper")},
        {"image.interpolation", Str, QStringLiteral("antialiased")},
        {"polaraxes.grid", Bool, true},
        {"axes3d.grid", Bool, true},
    };
}

// Integers are tried before doubles so that whole numbers keep an integer type: "3" becomes an
// int, "0.8" and "1e3" become doubles, and "bold" stays text.
QVariant parseScalarText(const QString &t)
{
    bool ok = false;
    const int i = t.toInt(&ok);
    if (ok)
        return i;
    const double d = t.toDouble(&ok);
    if (ok)
        return d;
    return t;
}

}  // namespace

RcParams &RcParams::instance()
{
    // A function-local static is built on first use, and the language makes that first call wait
    // its turn when several threads arrive together.
    static RcParams r;
    return r;
}

RcParams::RcParams()
{
    // The three containers must hold the same keys: validate looks a key up in m_kinds, value
    // looks it up in the values copied from m_defaults.
    for (const Entry &e : defaultEntries()) {
        m_order.push_back(QString::fromLatin1(e.key));
        m_defaults.insert(QString::fromLatin1(e.key), e.value);
        m_kinds.insert(QString::fromLatin1(e.key), e.kind);
    }
    // Has to follow the loop, because it copies m_defaults into m_values.
    resetToDefaults();
}

void RcParams::resetToDefaults()
{
    // Both assignments happen under one lock, so a reader that takes the lock cannot find default
    // values beside the previous colour cycle.
    std::lock_guard lock(m_mutex);
    m_values = m_defaults;
    m_cycle = defaultCycleColors();
}

// Returns a copy, so the result stays valid when the setting changes later. An unknown key throws
// instead of giving an empty QVariant, which is a legitimate value for settings such as
// axes.titley.
QVariant RcParams::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        throw KeyError(QStringLiteral("'%1' is not a valid rc parameter").arg(key));
    // The stored entry for this key is only a placeholder, so the list is built from m_cycle, one
    // text item per colour.
    if (key == QStringLiteral("axes.prop_cycle")) {
        QVariantList l;
        for (const QString &c : m_cycle)
            l << c;
        return l;
    }
    return *it;
}

bool RcParams::contains(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

QStringList RcParams::keys() const
{
    // No lock is taken, since m_order is filled in the constructor and not changed by the setters
    // or by a reset.
    QStringList l;
    for (const QString &k : m_order)
        l << k;
    return l;
}

QStringList RcParams::cycleColors() const
{
    std::lock_guard lock(m_mutex);
    return m_cycle;
}

void RcParams::setCycleColors(const QStringList &colors)
{
    // Every colour is checked before the lock and the assignment, so one bad colour leaves the old
    // cycle whole. An empty list passes here; set turns it away before calling.
    for (const QString &c : colors)
        if (!isColorLike(c))
            throw ValueError(QStringLiteral("'%1' is not a valid color").arg(c));
    std::lock_guard lock(m_mutex);
    m_cycle = colors;
}

// Returns the value in the form to be stored but stores nothing itself, so it can also be used to
// test a value. It throws KeyError for an unknown key and ValueError for a value that does not fit
// the kind.
QVariant RcParams::validate(const QString &key, const QVariant &v) const
{
    // Real kinds count up from 0, which leaves -1 free to mean that the key is unknown.
    const int kind = m_kinds.value(key, -1);
    if (kind < 0)
        throw KeyError(QStringLiteral("'%1' is not a valid rc parameter").arg(key));
    // Values from rc files arrive as text and must be parsed, while callers in code may pass
    // numbers, booleans or lists, which are converted by QVariant instead.
    const bool isText = v.typeId() == QMetaType::QString;
    const QString t = v.toString().trimmed();
    // It never returns; the QVariant return type is there so that it can stand in a conditional
    // expression or a return statement.
    auto bad = [&]() -> QVariant {
        throw ValueError(QStringLiteral("Key %1: '%2' is not a valid value").arg(key, v.toString()));
    };
    switch (kind) {
    case Float: {
        bool ok = false;
        const double d = isText ? t.toDouble(&ok) : v.toDouble(&ok);
        return ok ? QVariant(d) : bad();
    }
    // Text must be a whole number: "2" is accepted, "2.5" is not.
    case Int: {
        bool ok = false;
        const int i = isText ? t.toInt(&ok) : v.toInt(&ok);
        return ok ? QVariant(i) : bad();
    }
    case Bool: {
        if (!isText)
            return v.toBool();
        // Lower-casing first lets "True" and "ON" match. Text outside the two word lists, such as
        // "2", is an error and not a false.
        const QString l = t.toLower();
        if (l == "t" || l == "y" || l == "yes" || l == "on" || l == "true" || l == "1")
            return true;
        if (l == "f" || l == "n" || l == "no" || l == "off" || l == "false" || l == "0")
            return false;
        return bad();
    }
    // Only real text is accepted here, so passing the number 3 for svg.fonttype throws, while the
    // text "3" would be stored.
    case Str:
        return isText ? QVariant(t) : bad();
    case Color:
    case ColorOrAuto: {
        // These two words are stored as they are, and only for this kind; for a plain Color they
        // go on to the colour check like other text.
        if (kind == ColorOrAuto && isText && (t == "auto" || t == "inherit"))
            return t;
        QVariant c = v;
        // The pattern wants exactly six or eight hex digits, so "b0b0b0" becomes "#b0b0b0" while
        // "0.8", "C0" and "black" go to isColorLike unchanged.
        if (isText && QRegularExpression(QStringLiteral("^[0-9a-fA-F]{6}([0-9a-fA-F]{2})?$")).match(t).hasMatch())
            c = "#" + t;  // rc files write hex colours without '#'
        return isColorLike(c) ? c : bad();
    }
    case FontSize: {
        // These names must match the scale table in fontSizePoints. A name added only here would
        // be stored without complaint and then throw when the size is worked out.
        static const QStringList names = {"xx-small", "x-small",  "small",   "medium", "large",
                                          "x-large",  "xx-large", "smaller", "larger"};
        if (isText && names.contains(t))
            return t;
        bool ok = false;
        const double d = isText ? t.toDouble(&ok) : v.toDouble(&ok);
        return ok ? QVariant(d) : bad();
    }
    case StrList: {
        // Text is split at commas, so "DejaVu Sans, Arial" gives two entries. A value that is not
        // text is converted to a list and its items are not checked.
        if (!isText)
            return v.toList();
        QVariantList out;
        for (const QString &p : t.split(',', Qt::SkipEmptyParts))
            out << p.trimmed();
        return out;
    }
    case FloatList:
    case IntPair: {
        // Text and list input are first brought to one list, so that the loop below checks both
        // alike. Going through toString means a list item may be a number or numeric text.
        QVariantList in = isText ? QVariantList() : v.toList();
        if (isText)
            for (const QString &p : t.split(',', Qt::SkipEmptyParts))
                in << p.trimmed();
        QVariantList out;
        for (const QVariant &x : in) {
            bool ok = false;
            if (kind == IntPair) {
                const int i = x.toString().toInt(&ok);
                if (!ok)
                    return bad();
                out << i;
            } else {
                const double d = x.toString().toDouble(&ok);
                if (!ok)
                    return bad();
                out << d;
            }
        }
        // A pair needs exactly two items, so "-5, 6" passes and "-5" does not. For FloatList the
        // length is not checked.
        if (kind == IntPair && out.size() != 2)
            return bad();
        return out;
    }
    // set handles axes.prop_cycle before it calls validate, so this branch serves direct calls to
    // validate and passes the value through unchecked.
    case Cycle:
        return v;
    default:
        return isText ? parseScalarText(t) : v;
    }
}

// Replaces the value of a known key and cannot add a new one, because validate throws for a key
// missing from the table. When it throws, the old value stays.
void RcParams::set(const QString &key, const QVariant &v)
{
    if (key == QStringLiteral("axes.prop_cycle")) {
        QStringList colors;
        if (v.typeId() == QMetaType::QString) {
            // cycler('color', ['r', 'g']) or a plain comma list of colours
            QString t = v.toString();
            // Captures whatever stands between quotes. For cycler('color', ['r', 'g']) the matches
            // are color, r and g; the word cycler has no quotes and is not matched.
            static const QRegularExpression item(QStringLiteral("['\"]([^'\"]+)['\"]"));
            auto it = item.globalMatch(t);
            bool first = true;
            while (it.hasNext()) {
                const QString s = it.next().captured(1);
                // The property name is dropped only as the first match of a cycler expression, so
                // that just the colours remain.
                if (first && s == QStringLiteral("color") && t.contains("cycler")) {
                    first = false;
                    continue;
                }
                first = false;
                colors << s;
            }
            // Without quoted items the text is taken as a plain list: "r, g, b" gives three
            // colours.
            if (colors.isEmpty())
                for (const QString &p : t.split(',', Qt::SkipEmptyParts))
                    colors << p.trimmed();
        } else {
            for (const QVariant &c : v.toList())
                colors << c.toString();
        }
        if (colors.isEmpty())
            throw ValueError(QStringLiteral("Key axes.prop_cycle: no colours given"));
        // Called with no lock held, since setCycleColors takes m_mutex itself. It also does the
        // colour check that validate would do for other keys.
        setCycleColors(colors);
        return;
    }
    // Validation runs before the lock is taken, so bad input throws without having touched the
    // stored values.
    const QVariant checked = validate(key, v);
    std::lock_guard lock(m_mutex);
    m_values.insert(key, checked);
}

// The names here must agree with the branches in useStyle, which compares them exactly, case
// included.
QStringList RcParams::availableStyles()
{
    return {QStringLiteral("default"), QStringLiteral("classic")};
}

void RcParams::useStyle(const QString &name)
{
    if (name == QStringLiteral("default")) {
        resetToDefaults();
        return;
    }
    if (name == QStringLiteral("classic")) {
        // The reset comes first so that the style starts from the defaults and not from whatever
        // was set earlier; the calls after it then override only the settings in which classic
        // differs.
        resetToDefaults();
        setCycleColors({"b", "g", "r", "c", "m", "y", "k"});
        set("lines.linewidth", 1.0);
        set("font.size", 12.0);
        set("axes.xmargin", 0.0);
        set("axes.ymargin", 0.0);
        set("xtick.direction", "in");
        set("ytick.direction", "in");
        set("legend.fancybox", false);
        return;
    }
    throw ValueError(
        QStringLiteral("'%1' not found in the style library and input is not a valid URL or path").arg(name));
}

// Applies the text line by line on top of the current settings. A bad line adds a message and is
// skipped, and the lines after it still take effect, so an empty result means that each setting
// was accepted.
QStringList RcParams::readRcText(const QString &text)
{
    QStringList messages;
    int lineNo = 0;
    for (QString line : text.split('\n')) {
        // Counted before any line is skipped, so blank and comment lines are included and the
        // number in a message is the position in the text, starting at 1.
        ++lineNo;
        const int hash = line.indexOf('#');
        // A '#' that starts a hex colour value directly after the colon is not a comment.
        if (hash >= 0) {
            const QString before = line.left(hash).trimmed();
            // The '#' counts as a colour only right after the colon and with a letter or digit
            // behind it. "lines.linewidth: 2 # wide" is cut at the '#', and so is "axes.titley: #
            // unset", where a space follows.
            if (!before.endsWith(':') || hash + 1 >= line.size() || !line[hash + 1].isLetterOrNumber())
                line = line.left(hash);
            else {
                // A second '#' after the colour starts a comment: "grid.color: #b0b0b0 # light" is
                // cut down to "grid.color: #b0b0b0".
                const int next = line.indexOf('#', hash + 1);
                if (next >= 0)
                    line = line.left(next);
            }
        }
        // Trimming also removes the carriage return that splitting at '\n' leaves on lines with
        // Windows endings.
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Only the first colon separates key and value; later ones stay part of the value.
        const int colon = line.indexOf(':');
        if (colon < 0) {
            messages << QStringLiteral("Missing colon in file line %1: %2").arg(lineNo).arg(line);
            continue;
        }
        const QString key = line.left(colon).trimmed();
        QString val = line.mid(colon + 1).trimmed();
        // Removes one pair of enclosing double quotes. The length test keeps a lone quote, which
        // both starts and ends the text, from being treated as a pair.
        if (val.size() >= 2 && (val.startsWith('"') && val.endsWith('"')))
            val = val.mid(1, val.size() - 2);
        // set throws for unknown keys as well as for bad values, and both are reported with the
        // same wording.
        try {
            set(key, val);
        } catch (const Error &e) {
            messages << QStringLiteral("Bad value in file line %1: %2").arg(lineNo).arg(e.message());
        }
    }
    return messages;
}

QStringList RcParams::readRcFile(const QString &path, bool useDefaultTemplate)
{
    QFile f(path);
    // Opening comes before the reset, so a file that cannot be opened leaves the current settings
    // alone.
    if (!f.open(QIODevice::ReadOnly))
        throw IOError(QStringLiteral("Cannot read rc file %1: %2").arg(path, f.errorString()));
    // With the flag set, the file is applied over the defaults; without it, over the settings now
    // in force, so keys the file does not name keep their current values.
    if (useDefaultTemplate)
        resetToDefaults();
    return readRcText(QString::fromUtf8(f.readAll()));
}

// Turns a size setting into points. Names are relative to the current font.size, whereas numbers,
// given as such or as text, are points already and are returned unscaled.
double RcParams::fontSizePoints(const QVariant &size) const
{
    const double base = number("font.size");
    if (size.typeId() == QMetaType::QString) {
        // With font.size at 10, "large" gives 12 points and "x-large" 14.4. "larger" and "smaller"
        // scale the same base size, not the size of some surrounding text, so they equal "large"
        // and "small".
        static const QHash<QString, double> scale = {
            {"xx-small", 0.579}, {"x-small", 0.694},  {"small", 0.833}, {"medium", 1.0},    {"large", 1.200},
            {"x-large", 1.440},  {"xx-large", 1.728}, {"larger", 1.2},  {"smaller", 0.833},
        };
        auto it = scale.constFind(size.toString());
        if (it != scale.constEnd())
            return base * *it;
        bool ok = false;
        const double d = size.toString().toDouble(&ok);
        if (ok)
            return d;
        throw ValueError(QStringLiteral("Unrecognized font size '%1'").arg(size.toString()));
    }
    // A size without a value, like the default of legend.title_fontsize, means the base size.
    if (!size.isValid() || size.isNull())
        return base;
    return size.toDouble();
}

}  // namespace tvn::plot
