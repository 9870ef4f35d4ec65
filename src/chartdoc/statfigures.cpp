/*
 * Turns a sheet and a dictionary of settings into pair, joint, distribution and violin figures,
 * and lists of series into a regression figure. The four sheet figures follow one path: refuse
 * unknown keys, read the settings into an options struct, convert the sheet with statTableOf(),
 * check that the named columns exist and are not date-times, then call the plotting function.
 * Plotting comes last, so a setting or column refused here throws before anything is drawn. The
 * small readers at the top decide how an absent key and a stored None are treated, and they differ
 * in this.
 */
#include "chartdoc/statfigures.h"

#include <cmath>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/plotdata.h"
#include "frame/column.h"
#include "frame/ops_convert.h"

namespace tvn::chartdoc {

using namespace plot::stat;

namespace {

// A misspelt key raises an error instead of being silently ignored, so a new setting must also be
// added to the figure's key list below.
void checkKeys(const Dict &settings, const QStringList &allowed, const QString &figure)
{
    for (const QString &key : settings.keys())
        if (!allowed.contains(key))
            throw ValueError(QStringLiteral("'%1' is no setting of the %2 figure").arg(key, figure));
}

// An absent key, a null value and an invalid value all count as None. Callers for which absent and
// None differ must also ask contains().
bool isNone(const Dict &s, const QString &key)
{
    return !s.contains(key) || s.at(key).isNull() || !s.at(key).isValid();
}

// A column label or nothing.
QString label(const Dict &s, const QString &key)
{
    if (isNone(s, key))
        return {};
    if (s.at(key).typeId() != QMetaType::QString)
        throw TypeError(QStringLiteral("%1 must be a column label or None").arg(key));
    return s.at(key).toString();
}

// Nothing, one label, or a list of labels (one label is a list of one, never its letters).
QStringList labels(const Dict &s, const QString &key)
{
    if (isNone(s, key))
        return {};
    const QVariant &v = s.at(key);
    if (v.typeId() == QMetaType::QString)
        return {v.toString()};
    if (v.typeId() != QMetaType::QVariantList)
        throw TypeError(QStringLiteral("%1 must be a column label, a list of labels or None").arg(key));
    QStringList out;
    for (const QVariant &e : v.toList()) {
        if (e.typeId() != QMetaType::QString)
            throw TypeError(QStringLiteral("%1 must hold column labels").arg(key));
        out << e.toString();
    }
    return out;
}

QString text(const Dict &s, const QString &key, const QString &fallback)
{
    if (isNone(s, key))
        return fallback;
    return requireText(s.at(key), key.toUtf8().constData());
}

// Unlike text(), this falls back just for an absent key; a stored None goes on to requireNumber().
// The range includes both ends, and the negated test also refuses NaN, for which every comparison
// is false.
double number(const Dict &s, const QString &key, double fallback, double lo, double hi)
{
    if (!s.contains(key))
        return fallback;
    const double v = requireNumber(s.at(key), key.toUtf8().constData());
    if (!(v >= lo && v <= hi))
        throw ValueError(QStringLiteral("%1 must be between %2 and %3, not %4").arg(key).arg(lo).arg(hi).arg(v));
    return v;
}

bool flag(const Dict &s, const QString &key, bool fallback)
{
    return s.contains(key) ? requireBool(s.at(key), key.toUtf8().constData()) : fallback;
}

// Empty names stand for settings that were not given and are skipped, so callers can pass optional
// columns such as hue unchecked.
void requireColumns(const StatTable &t, const QStringList &names)
{
    for (const QString &n : names)
        if (!n.isEmpty() && !t.has(n))
            throw ValueError(QStringLiteral("the sheet has no column '%1'").arg(n));
}

// The result is a copy, because the span points into the converted column, which ends with this
// function.
std::vector<double> numbersOf(const Column &col)
{
    const Column f = frame::toFloat64Coerce(col);
    const std::span<const double> v = f.doubles();
    return {v.begin(), v.end()};
}

// The table reads a date-time column as numbers, every one NaN: one the figure draws (`drawn`
// names its keys; none names every column) is refused by name rather than drawn empty. Text
// columns stay, as categories.
void refuseDrawnDateTimes(const Sheetgrid &sheet, const QStringList &drawn)
{
    const QStringList keys = sheet.columns();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const Column &col = sheet.data().column(i);
        // An empty `drawn` list means every column, but a list of empty names does not: {"", ""}
        // has two entries and matches just columns of those names. Callers that want the full
        // check must pass a list without entries.
        if (col.dtype() == DType::DateTime64 && (drawn.isEmpty() || drawn.contains(keys[i])))
            refuseNonNumberColumn(col, keys[i]);
    }
}

}  // namespace

// Object and category columns count as numbers when every non-null entry is one: [1, null, 2.5]
// becomes numbers, while [1, "a"] becomes the texts "1" and "a". A column of nulls alone also
// becomes numbers, but one without rows becomes text. Date-time columns take the last branch,
// which is why the figures call refuseDrawnDateTimes().
StatTable statTableOf(const Sheetgrid &sheet)
{
    StatTable t;
    const QStringList keys = sheet.columns();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const Column &col = sheet.data().column(i);
        const DType type = col.dtype();
        if (type == DType::Object || type == DType::Category) {
            bool allNumbers = col.size() > 0;
            for (qsizetype r = 0; r < col.size() && allNumbers; ++r)
                if (!col.isNull(r) && !isNumberVariant(col.at(r)))
                    allNumbers = false;
            if (allNumbers) {
                t.addNumbers(keys[i], numbersOf(col));
            } else {
                QStringList texts;
                texts.reserve(col.size());
                // A null becomes a null string, so the texts keep one entry per row and stay
                // aligned with the other columns.
                for (qsizetype r = 0; r < col.size(); ++r)
                    texts << (col.isNull(r) ? QString() : col.at(r).toString());
                t.addTexts(keys[i], texts);
            }
        } else {
            t.addNumbers(keys[i], numbersOf(col), type == DType::Int64 || type == DType::Bool);
        }
    }
    return t;
}

const QStringList &pairSettingKeys()
{
    static const QStringList k = {"x_vars",    "y_vars", "vars",   "hue",    "palette", "kind",
                                  "diag_kind", "height", "aspect", "corner", "dropna"};
    return k;
}

// Contains every pair setting, since both figures are fed from the same dialog; a key added to the
// pair list is accepted here too and must then be handled in drawJointFigure().
const QStringList &jointSettingKeys()
{
    static const QStringList k =
        pairSettingKeys() + QStringList{"ratio", "space", "marginal_ticks", "xlim", "ylim", "bins"};
    return k;
}

const QStringList &distributionSettingKeys()
{
    static const QStringList k = {"x",        "y",       "hue",       "row",  "col",  "kind", "rug",        "color",
                                  "hue_norm", "palette", "log_scale", "bins", "stat", "kde",  "cumulative", "fill"};
    return k;
}

const QStringList &violinSettingKeys()
{
    static const QStringList k = {"x",     "y",     "hue",   "bw",    "cut",   "scale",   "scale_hue", "gridsize",
                                  "width", "inner", "split", "dodge", "color", "palette", "saturation"};
    return k;
}

StatGrid drawPairFigure(const Sheetgrid &sheet, const Dict &s)
{
    checkKeys(s, pairSettingKeys(), QStringLiteral("pair"));
    PairplotOptions o;
    o.xVars = labels(s, "x_vars");
    o.yVars = labels(s, "y_vars");
    o.vars = labels(s, "vars");
    // Read as a list, so both "a" and ["a"] are accepted; more than one entry is refused, and none
    // leaves the hue empty.
    const QStringList hue = labels(s, "hue");
    if (hue.size() > 1)
        throw ValueError(QStringLiteral("hue takes one column, not %1").arg(hue.size()));
    o.hue = hue.value(0);
    o.palette = text(s, "palette", {});
    o.kind = text(s, "kind", o.kind);
    // a stored None draws every panel, the text "None" leaves the diagonal empty
    if (s.contains("diag_kind"))
        o.diagKind = isNone(s, "diag_kind") ? QString() : text(s, "diag_kind", {});
    // refused with the value named: such a size draws no figure a window can hold
    o.height = number(s, "height", o.height, 0.1, 100);
    o.aspect = number(s, "aspect", o.aspect, 0.01, 100);
    o.corner = flag(s, "corner", false);
    o.dropna = flag(s, "dropna", false);
    const StatTable t = statTableOf(sheet);
    requireColumns(t, o.xVars + o.yVars + o.vars + QStringList{o.hue});
    // without vars, or x_vars and y_vars both, the grid takes every numeric column
    const QStringList drawn = !o.vars.isEmpty()                          ? o.vars + QStringList{o.hue}
                              : !o.xVars.isEmpty() && !o.yVars.isEmpty() ? o.xVars + o.yVars + QStringList{o.hue}
                                                                         : QStringList{};
    // The whole sheet is checked unless the settings fix the columns. With x_vars alone, for
    // example, y comes from all numeric columns, so a date-time column anywhere in the sheet is
    // refused.
    refuseDrawnDateTimes(sheet, drawn);
    return pairplot(t, o);
}

namespace {

// A pair of finite numbers or nothing.
std::optional<std::pair<double, double>> limits(const Dict &s, const QString &key)
{
    if (isNone(s, key))
        return std::nullopt;
    const QVariant &v = s.at(key);
    // Anything that is not a list becomes an empty pair here, so the size test below refuses it
    // with the same message.
    const QVariantList pair = v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
    if (pair.size() != 2 || !isNumberVariant(pair[0]) || !isNumberVariant(pair[1]))
        throw TypeError(QStringLiteral("%1 must be a pair of numbers or None").arg(key));
    return std::make_pair(pair[0].toDouble(), pair[1].toDouble());
}

// A count of bins or a rule's name.
plot::Bins binsOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        if (!plot::binRuleNames().contains(v.toString()))
            throw ValueError(QStringLiteral("bins must be a count or one of %1, not '%2'")
                                 .arg(plot::binRuleNames().join(QStringLiteral(", ")), v.toString()));
        return plot::Bins::ofRule(v.toString());
    }
    // The range is tested on the 64-bit value, before the cast to int could cut it down.
    if (!isIntegerVariant(v) || v.toLongLong() < 1 || v.toLongLong() > 100000)
        throw TypeError(QStringLiteral("bins must be a whole number from 1 to 100000, a rule name or a pair of them"));
    return plot::Bins::ofCount(int(v.toLongLong()));
}

}  // namespace

StatGrid drawJointFigure(const Sheetgrid &sheet, const Dict &s)
{
    // the pair figure's dialog and settings; a joint figure draws one pair of them
    checkKeys(s, jointSettingKeys(), QStringLiteral("joint"));
    const QStringList xVars = labels(s, "x_vars"), yVars = labels(s, "y_vars"), vars = labels(s, "vars");
    const QStringList hue = labels(s, "hue");
    if (hue.size() > 1)
        throw ValueError(QStringLiteral("hue takes one column, not %1").arg(hue.size()));
    JointplotOptions o;
    o.hue = hue.value(0);
    o.palette = text(s, "palette", {});
    o.kind = text(s, "kind", o.kind);
    o.height = number(s, "height", 2.5, 0.1, 100);
    o.dropna = flag(s, "dropna", false);
    // "diag_kind", "aspect" and "corner" shape a pair grid only: read for their types, not drawn
    text(s, "diag_kind", {});
    number(s, "aspect", 1, 0.01, 100);
    flag(s, "corner", false);
    if (s.contains("ratio")) {
        // Tested before number(), because the cast to int would otherwise turn 2.5 into 2 without
        // a word.
        if (!isIntegerVariant(s.at("ratio")))
            throw TypeError(QStringLiteral("ratio must be a whole number"));
        o.ratio = int(number(s, "ratio", 5, 1, 100));
    }
    o.space = number(s, "space", o.space, 0, 10);
    o.marginalTicks = flag(s, "marginal_ticks", false);
    o.xlim = limits(s, "xlim");
    o.ylim = limits(s, "ylim");
    if (!isNone(s, "bins")) {
        const QVariant &b = s.at("bins");
        // A pair gives x and y their own bins, so [10, 20] means 10 along x and 20 along y. A
        // single value sets `bins` and leaves `ybins` as the options have it.
        if (b.typeId() == QMetaType::QVariantList) {
            const QVariantList pair = b.toList();
            if (pair.size() != 2)
                throw TypeError(QStringLiteral("bins must be a count, a rule name or a pair of them"));
            o.bins = binsOf(pair[0]);
            o.ybins = binsOf(pair[1]);
        } else {
            o.bins = binsOf(b);
        }
    }
    const StatTable t = statTableOf(sheet);
    requireColumns(t, xVars + yVars + vars + hue);
    // x from x_vars, y from y_vars, each else the next of vars, else of the numeric columns
    QStringList pool = vars;
    // Without vars, the candidates are the numeric columns in table order. The hue column is left
    // out so that it is not picked as an axis by default.
    if (pool.isEmpty())
        for (const StatColumn &c : t.columns())
            if (c.numeric && c.name != o.hue)
                pool << c.name;
    for (const QStringList *chosen : {&xVars, &yVars})
        if (chosen->size() > 1)
            throw ValueError(
                QStringLiteral("the joint figure draws one x and one y column, not %1").arg(chosen->join(", ")));
    if (vars.size() > 2)
        throw ValueError(QStringLiteral("the joint figure draws two columns, not %1").arg(vars.join(", ")));
    // With vars ["a", "b"] and x_vars ["b"], x is "b" and y is the first candidate that differs,
    // "a". A single var may serve twice: vars ["a"] alone gives x = "a" and y = "a". An empty pool
    // leaves x empty, which is refused below.
    o.x = xVars.isEmpty() ? pool.value(0) : xVars[0];
    if (!yVars.isEmpty())
        o.y = yVars[0];
    else
        for (const QString &c : pool)
            if (c != o.x || vars.size() == 1) {
                o.y = c;
                break;
            }
    if (o.x.isEmpty() || o.y.isEmpty())
        throw ValueError(QStringLiteral("the joint figure needs an x and a y column of numbers"));
    // Runs after x and y are settled, so a date-time column elsewhere in the sheet does not stop
    // the figure.
    refuseDrawnDateTimes(sheet, {o.x, o.y, o.hue});
    return jointplot(t, o);
}

StatGrid drawDistributionFigure(const Sheetgrid &sheet, const Dict &s)
{
    checkKeys(s, distributionSettingKeys(), QStringLiteral("distribution"));
    DisplotOptions o;
    o.x = label(s, "x");
    o.y = label(s, "y");
    o.hue = label(s, "hue");
    o.row = label(s, "row");
    o.col = label(s, "col");
    o.kind = text(s, "kind", o.kind);
    o.rug = flag(s, "rug", false);
    if (!isNone(s, "color"))
        o.color = text(s, "color", {});
    if (!isNone(s, "hue_norm")) {
        // a description of the norm; the qualitative palettes never use it
        const QVariant &n = s.at("hue_norm");
        // Just the type is checked; the value is not passed on to the options.
        if (n.typeId() != qMetaTypeId<Dict>() && n.typeId() != QMetaType::QVariantMap)
            throw TypeError(QStringLiteral("hue_norm must be a norm description {\"normtype\", \"value\"} or None"));
    }
    o.palette = text(s, "palette", {});
    o.logScale = flag(s, "log_scale", false);
    // A text is taken as a rule name as it stands. A number passes the range test first and then
    // the whole-number test, so 0 gives a ValueError and 2.5 a TypeError. The rule is cleared for
    // a count, so that the count stands alone.
    if (s.contains("bins") && !isNone(s, "bins")) {
        const QVariant &b = s.at("bins");
        if (b.typeId() == QMetaType::QString) {
            o.binsRule = b.toString();
        } else {
            o.bins = int(number(s, "bins", 10, 1, 100000));
            if (!isIntegerVariant(b))
                throw TypeError(QStringLiteral("bins must be a whole number or a rule name"));
            o.binsRule.clear();
        }
    }
    o.stat = text(s, "stat", o.stat);
    o.kde = flag(s, "kde", false);
    o.kdeOptions.cumulative = flag(s, "cumulative", false);
    o.fill = flag(s, "fill", false);
    const StatTable t = statTableOf(sheet);
    requireColumns(t, {o.x, o.y, o.hue, o.row, o.col});
    // This list has five entries even when all are empty, so just the named columns are checked,
    // never the whole sheet.
    refuseDrawnDateTimes(sheet, {o.x, o.y, o.hue, o.row, o.col});
    return displot(t, o);
}

void drawViolinFigure(plot::Axes &ax, const Sheetgrid &sheet, const Dict &s)
{
    checkKeys(s, violinSettingKeys(), QStringLiteral("violin"));
    ViolinplotOptions o;
    o.x = label(s, "x");
    o.y = label(s, "y");
    o.hue = label(s, "hue");
    if (!isNone(s, "bw")) {
        // The option is a text that holds either a rule name or a number. Seventeen significant
        // digits let a double survive the trip through text unchanged: 0.1 is written as
        // 0.10000000000000001.
        const QVariant &bw = s.at("bw");
        o.bw =
            bw.typeId() == QMetaType::QString ? bw.toString() : QString::number(number(s, "bw", 1, 1e-6, 1e6), 'g', 17);
    }
    o.cut = number(s, "cut", o.cut, -1e3, 1e3);
    o.scale = text(s, "scale", o.scale);
    o.scaleHue = flag(s, "scale_hue", o.scaleHue);
    o.gridsize = int(number(s, "gridsize", o.gridsize, 1, 10000));
    o.width = number(s, "width", o.width, 1e-3, 10);
    // An absent key keeps the default, while a stored None passes an empty string.
    if (s.contains("inner"))
        o.inner = isNone(s, "inner") ? QString() : text(s, "inner", {});
    o.split = flag(s, "split", false);
    o.dodge = flag(s, "dodge", true);
    if (!isNone(s, "color"))
        o.color = text(s, "color", {});
    o.palette = text(s, "palette", {});
    o.saturation = number(s, "saturation", o.saturation, 0, 1);
    const StatTable t = statTableOf(sheet);
    requireColumns(t, {o.x, o.y, o.hue});
    // without x and y every numeric column is a violin
    refuseDrawnDateTimes(sheet, o.x.isEmpty() && o.y.isEmpty() ? QStringList{} : QStringList{o.x, o.y, o.hue});
    violinplot(ax, t, o);
}

// Draws one regression per y series. All pairs are checked before the first is drawn, so a bad
// third pair does not leave two fits on the axes.
void drawRegressionFigure(plot::Axes &ax, const std::vector<TvnSeriers> &x, const std::vector<TvnSeriers> &y,
                          unsigned seed)
{
    if (x.empty() || y.empty())
        throw ValueError(QStringLiteral("one X and Y must be selected at least!"));
    // Pointers avoid copying the series; they point into `x`, which outlives them here.
    std::vector<const TvnSeriers *> xs;
    for (const TvnSeriers &s : x)
        xs.push_back(&s);
    // The last x is repeated for the remaining y: x {a, b} with y {p, q, r} gives the pairs a-p,
    // b-q, b-r. Surplus x series are not used, since the loops below run over y.
    while (xs.size() < y.size())
        xs.push_back(xs.back());
    // a text or date-time pair would be all NaN, a figure without points: refused before drawing
    for (std::size_t i = 0; i < y.size(); ++i)
        for (const TvnSeriers *s : {xs[i], &y[i]})
            refuseNonNumberColumn(s->values(), s->longname().toString());
    for (std::size_t i = 0; i < y.size(); ++i) {
        const std::vector<double> xv = numbersOf(xs[i]->values()), yv = numbersOf(y[i].values());
        RegplotOptions o;
        o.label = y[i].longname().toString();
        // Each pair gets its own seed derived from the caller's: 7 gives 7, 8, 9 for three pairs,
        // and the same call gives the same seeds again.
        o.seed = seed + unsigned(i);
        regplot(ax, xv, yv, o);
        // The labels are set again for each pair, so with several pairs those of the last one
        // remain.
        ax.setXlabel(xs[i]->label());
        ax.setYlabel(y[i].label());
    }
}

}  // namespace tvn::chartdoc
