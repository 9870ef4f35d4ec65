/*
 * Keeps the registry of a figure's axes and the elements on them, and translates between the live
 * plot objects and settings records that can be stored, edited and pasted. Reading runs from
 * axesReading through get_axfaceparm and axisRecord into a Dict; writing runs through axsetter,
 * which applies the sections that differ from the current record and then stores the new one. A
 * stored record is a snapshot, so axesparm lays the live limits, 3-D view and legend place over it
 * before handing it out. Figure-wide settings take the parallel path of getfigureparm and
 * setChartopts, and copyparm with pasteallparm carries both to another chart. An axes has to be
 * registered with addaxs before calls by name, because axesItem throws for a name it does not
 * hold.
 */
#include "chartdoc/chartsettings.h"

#include <algorithm>

#include <QLoggingCategory>
#include <QSet>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "chartdoc/recordkeys.h"
#include "config/func.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/axes3d.h"
#include "plot/colors.h"
#include "plot/legend.h"
#include "plot/polar.h"
#include "plot/rcparams.h"
#include "plot/ticker.h"

Q_LOGGING_CATEGORY(lcChartsettings, "chartsettings")

namespace tvn::chartdoc {

// A stored attribute wins over the record and is written back in the form it was read, without a
// trip through Dict. The name counts in the second case alone, and with neither present nothing is
// written, so the group stays without the attribute.
void UnappliedRecord::writeTo(const h5::Group &group, const QString &name) const
{
    if (m_stored)
        m_stored->writeTo(group);
    else if (m_record)
        h5::writeAttribute(group.id(), name, h5::fromVariant(m_record->toVariant()));
}

namespace {

// The limits an axes shows along x (0) or y (1): a 3-D axes' data limits, not its picture window.
std::pair<double, double> shownLimits(const plot::Axes *ax, int i)
{
    // The test on the type comes first because a 3-D axes also answers xlim and ylim, with the
    // window of its projected picture, which would be wrong in a record.
    if (const auto *a3 = dynamic_cast<const plot::Axes3D *>(ax))
        return a3->lim3d(i);
    return i == 0 ? ax->xlim() : ax->ylim();
}

// The writing half of shownLimits. Index 2 is valid for a 3-D axes alone: on a flat one it would
// fall into the last branch and set the y limits, which is why applyAxisRecord goes through
// requireAxes3d first.
void setShownLimits(plot::Axes *ax, int i, double lo, double hi)
{
    if (auto *a3 = dynamic_cast<plot::Axes3D *>(ax))
        a3->setLim(i, lo, hi, false);
    else if (i == 0)
        ax->setXlim(lo, hi);
    else
        ax->setYlim(lo, hi);
}

// The 3-D axes a z record needs: ValueError for a two-dimensional one.
plot::Axes3D *requireAxes3d(plot::Axes *ax)
{
    auto *a3 = dynamic_cast<plot::Axes3D *>(ax);
    // Throwing here lets the callers use the result at once, without a null test of their own.
    if (!a3)
        throw ValueError(QStringLiteral("a two-dimensional axes has no z axis"));
    return a3;
}

// The view of a 3-D axes as its axes record keeps it: the angles, the z limits and z label.
Dict viewRecord(const plot::Axes3D &ax)
{
    Dict v;
    v.insert("elev", ax.elev());
    v.insert("azim", ax.azim());
    v.insert("roll", ax.roll());
    // The z limits stand here as well as in "zaxisparm", since axesReading writes the view even
    // when it was asked to leave the z axis out.
    const auto [z0, z1] = ax.zlim3d();
    v.insert("zlim", QVariantList{z0, z1});
    v.insert("zlabel", ax.zlabel());
    return v;
}

// What the mouse moves, as the axes shows it now: a 3-D axes' z limits and view (the mouse turns
// it) and the place of a legend (the mouse drags it).
Dict withLiveView(const plot::Axes *ax, Dict rec)
{
    // Sections the record lacks are not created: a twin whose record has no face part keeps none,
    // even where its axes has a legend.
    if (const plot::Legend *lg = ax->getLegend(); lg && Dict::isDict(rec.value(recordkeys::faceparm))) {
        Dict face = rec.dict(recordkeys::faceparm);
        face.insert(recordkeys::lengedloc, legendPlace(*lg));
        rec.insert(recordkeys::faceparm, face.toVariant());
    }
    if (const auto *a3 = dynamic_cast<const plot::Axes3D *>(ax)) {
        if (Dict::isDict(rec.value("zaxisparm"))) {
            // The section is taken out, changed and put back, because the outer record holds it as
            // a variant and not as a Dict that could be edited in place.
            Dict sub = rec.dict("zaxisparm");
            const auto [z0, z1] = a3->zlim3d();
            sub.insert("zlim", QVariantList{z0, z1});
            rec.insert("zaxisparm", sub.toVariant());
        }
        if (Dict::isDict(rec.value("viewparm")))
            rec.insert("viewparm", viewRecord(*a3).toVariant());
    }
    return rec;
}

// Checked whole before anything is applied: numbers for the angles, two finite z limits.
void applyViewRecord(plot::Axes3D &ax, const Dict &v)
{
    // A missing key falls back to the angle the axes has now, so a partial view record changes
    // just what it names. Text that reads as a number passes, while NaN, infinity and an empty
    // value throw.
    auto number = [&](const char *key, double fallback) {
        const QVariant *x = v.find(QString::fromLatin1(key));
        if (!x)
            return fallback;
        bool ok = false;
        const double d = x->toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw ValueError(QStringLiteral("viewparm: %1 must be a finite number").arg(QString::fromLatin1(key)));
        return d;
    };
    // All three angles are read before viewInit runs, so a bad "roll" cannot leave a new "elev"
    // behind.
    const double elev = number("elev", ax.elev()), azim = number("azim", ax.azim()), roll = number("roll", ax.roll());
    std::optional<std::pair<double, double>> zlim;
    if (const QVariant *z = v.find("zlim")) {
        const QVariantList l = z->toList();
        bool ok0 = false, ok1 = false;
        // The conversions run for a list of exactly two entries; with one or three the flags stay
        // false and the same refusal covers both a wrong length and a wrong type.
        const double z0 = l.size() == 2 ? l[0].toDouble(&ok0) : 0, z1 = l.size() == 2 ? l[1].toDouble(&ok1) : 0;
        if (!ok0 || !ok1 || !std::isfinite(z0) || !std::isfinite(z1))
            throw ValueError(QStringLiteral("viewparm: zlim must hold two finite numbers"));
        zlim = std::pair{z0, z1};
    }
    // From here on the record has passed its checks. The label is not among them, because toString
    // yields a text for whatever it holds.
    ax.viewInit(elev, azim, roll);
    if (zlim)
        ax.setZlim(zlim->first, zlim->second);
    if (const QVariant *t = v.find("zlabel"))
        ax.setZlabel(t->toString());
}

// The polar frame as a polar axes' record keeps it; the theta span and r limits travel in the x
// and y parts (thetamin/thetamax are the x limits, as the plotting library keeps them).
Dict polarRecord(const plot::PolarAxes &ax)
{
    Dict v;
    v.insert("theta_offset", ax.thetaOffset());
    v.insert("theta_direction", ax.thetaDirection());
    v.insert("rlabel_position", ax.rlabelPosition());
    // An empty value says that no origin was set, which differs from an origin set at 0.
    // readPolarRecord keeps the two apart when the record comes back.
    v.insert("rorigin", ax.roriginSet() ? QVariant(ax.rorigin()) : QVariant());
    return v;
}

// A polar record read and checked whole, to be applied after every part of its axes record
// has been checked.
struct PolarFrame {
    double offset, rlabel;
    int direction;
    // Tells an absent "rorigin" key from one that holds None. Absent leaves the origin of the axes
    // alone; None makes applyPolarRecord pass the empty optional on.
    bool setOrigin;
    std::optional<double> rorigin;
};

PolarFrame readPolarRecord(const plot::PolarAxes &ax, const Dict &v)
{
    // None counts as missing here, unlike in applyViewRecord, and yields the present value of the
    // axes.
    auto number = [&](const char *key, double fallback) {
        const QVariant *x = v.find(QString::fromLatin1(key));
        if (!x || isNone(*x))
            return fallback;
        bool ok = false;
        const double d = x->toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw ValueError(QStringLiteral("polarparm: %1 must be a finite number").arg(QString::fromLatin1(key)));
        return d;
    };
    PolarFrame f{};
    f.offset = number("theta_offset", ax.thetaOffset());
    const double direction = number("theta_direction", ax.thetaDirection());
    // Compared as a double before the cast to int, so 1.5 is refused instead of being cut to 1.
    if (direction != 1 && direction != -1)
        throw ValueError(QStringLiteral("polarparm: theta_direction must be 1 or -1"));
    f.direction = int(direction);
    f.rlabel = number("rlabel_position", ax.rlabelPosition());
    const QVariant *ro = v.find("rorigin");
    f.setOrigin = ro != nullptr;
    // None has been sorted out by this test, so the fallback 0 in the call is not used.
    if (ro && !isNone(*ro))
        f.rorigin = number("rorigin", 0);
    return f;
}

// Applies a frame that readPolarRecord has already checked; axsetter keeps the two apart so that a
// bad polar part is found before the face or the axis parts have changed the axes.
void applyPolarRecord(plot::PolarAxes &ax, const PolarFrame &f)
{
    ax.setThetaOffset(f.offset);
    ax.setThetaDirection(f.direction);
    ax.setRlabelPosition(f.rlabel);
    if (f.setOrigin)
        ax.setRorigin(f.rorigin);
}

}  // namespace

namespace {

// ---- checking a record whole before it is applied ----

enum class Kind { Text, Number, Bool, Color, Pair, Dict, Any };

// Tests one value and converts nothing, so the record is applied later exactly as it was given. A
// wrong value leaves through an exception that names the key.
void checkValue(const QString &key, const QVariant &v, Kind kind)
{
    // The bytes need a named variable: constData points into them, and a temporary would be gone
    // before the checks below use the pointer.
    const QByteArray name = key.toUtf8();
    switch (kind) {
    case Kind::Text:
        requireText(v, name.constData());
        break;
    case Kind::Number:
        requireNumber(v, name.constData());
        break;
    case Kind::Bool:
        requireBool(v, name.constData());
        break;
    case Kind::Color:
        if (!plot::isColorLike(v))
            throw ValueError(QStringLiteral("%1: invalid colour %2").arg(key, v.toString()));
        break;
    // The length test is what lets later code read entries 0 and 1 of limits or a figure size
    // without asking again. [0, "a"] fails on its second entry, [0, 1, 2] on its length.
    case Kind::Pair: {
        const QVariantList l = requireList(v, name.constData());
        if (l.size() != 2)
            throw ValueError(QStringLiteral("%1 must hold two values").arg(key));
        for (const QVariant &x : l)
            requireNumber(x, name.constData());
        break;
    }
    case Kind::Dict:
        if (!Dict::isDict(v))
            throw TypeError(QStringLiteral("%1 must be a dictionary, not %2").arg(key, pyTypeName(v)));
        break;
    case Kind::Any:
        break;
    }
}

using KeyKinds = std::vector<std::pair<QString, Kind>>;

// Only keys that are listed and present get checked. A partial record is therefore valid, and a
// key missing from the list passes unchecked, so a new setting needs its entry in the key table to
// be covered.
void checkRecord(const Dict &parm, const KeyKinds &kinds)
{
    for (const auto &[key, kind] : kinds)
        if (const QVariant *v = parm.find(key))
            checkValue(key, *v, kind);
}

Kind kindOf(recordkeys::AxesValue v)
{
    using V = recordkeys::AxesValue;
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // here when AxesValue grows. V::Any leaves the switch and reaches the common return.
    switch (v) {
    case V::Text:
        return Kind::Text;
    case V::Color:
        return Kind::Color;
    case V::Flag:
        return Kind::Bool;
    case V::Number:
        return Kind::Number;
    case V::Pair:
        return Kind::Pair;
    case V::Dict:
        return Kind::Dict;
    case V::Any:
        break;
    }
    return Kind::Any;
}

KeyKinds kindsOf(const std::vector<recordkeys::AxesKey> &keys)
{
    KeyKinds out;
    for (const recordkeys::AxesKey &k : keys)
        out.push_back({k.key, kindOf(k.kind)});
    return out;
}

const KeyKinds &faceKinds()
{
    // Built once, as the frame keys do not vary; the axis kinds are made anew for each call
    // because the axis letter is part of their keys.
    static const KeyKinds kinds = kindsOf(recordkeys::frameKeys());
    return kinds;
}

// The keys of an axis record with the axis letter in place of "x".
KeyKinds axisKinds(const QString &a)
{
    return kindsOf(recordkeys::axisKeys(a));
}

// A locator or formatter outside the lists passes only as the one the axis has already (a polar
// axes' theta ticks): the record then keeps it, and applying leaves it in place.
void checkAxisRecord(const Dict &parm, const QString &a, const plot::Axis *axis = nullptr)
{
    checkRecord(parm, axisKinds(a));
    // An absent or empty locator name passes: applyAxisRecord then leaves the major ticks as they
    // are.
    const QString loc = parm.value(a + "locator").toString();
    if (!loc.isEmpty() && !tvnlocator().contains(loc) && !(axis && axis->majorLocator()->className() == loc))
        throw KeyError(QStringLiteral("'%1'").arg(loc));
    // The axis's own minor locator gets no exemption here, and needs none: minorReading reports
    // one outside the list as "NullLocator", which is in it.
    const QString minor = parm.value(a + "mlocator").toString();
    if (!minor.isEmpty() && !tvnlocator().contains(minor))
        throw KeyError(QStringLiteral("'%1'").arg(minor));
    // The count is tested this early because applyAxisRecord reads it only after it has switched
    // the scale to symlog; a bad count found there would leave the axis half changed.
    if (loc == QLatin1String("SymmetricalLogLocator"))
        if (const QVariant *n = parm.dict(a + "lctvalue").find("numticks"); n && !isNone(*n))
            requireInteger(*n, "numticks");
    const QString fmt = parm.value(a + "fmt").toString();
    if (!fmt.isEmpty() && !tvnformatter().contains(fmt) && !(axis && axis->majorFormatter()->className() == fmt))
        throw KeyError(QStringLiteral("'%1'").arg(fmt));
    // A record without the key reads as "out", so the missing direction is accepted and, when
    // applied, left unchanged.
    const QString dir = parm.value("direction_major" + a + "t", QStringLiteral("out")).toString();
    if (!QStringList{"in", "out", "inout"}.contains(dir))
        throw ValueError(QStringLiteral("direction must be one of 'in', 'out', 'inout', not '%1'").arg(dir));
}

void checkFaceRecord(const Dict &parm)
{
    checkRecord(parm, faceKinds());
    const QString aspect = parm.value("aspecttype", QStringLiteral("auto")).toString();
    if (!QStringList{"auto", "equal", "square", "scaled", "tight", "image", "customed"}.contains(aspect))
        throw ValueError(QStringLiteral("Unrecognized aspect type '%1'").arg(aspect));
    // A list is a place given by coordinates and is passed over here. A name or code is run
    // through legendLocCode for its refusal alone; the result is dropped.
    if (const QVariant *loc = parm.find("lengedloc"); loc && loc->typeId() != QMetaType::QVariantList)
        plot::legendLocCode(*loc);
    // Called for its refusal as well, so an unknown line style stops the record before a grid is
    // drawn with it.
    if (const QVariant *ls = parm.find("gridls"))
        plot::shortLineStyle(ls->toString());
}

QVariantList pairOf(std::pair<double, double> p)
{
    return {p.first, p.second};
}

// The locator's parameters the record keeps, by kind.
Dict locatorValue(const plot::Locator &loc)
{
    // Names the parameters per locator class that go into a record. applyAxisRecord compares this
    // same reading with the record to decide whether the locator must be replaced, so an entry
    // added here also becomes part of that comparison.
    static const std::map<QString, QStringList> keys = {{"LinearLocator", {"numticks"}},
                                                        {"MultipleLocator", {"base"}},
                                                        {"MaxNLocator", {"nbins", "integer"}},
                                                        {"LogLocator", {"base", "numticks"}},
                                                        {"SymmetricalLogLocator", {"base", "linthresh", "numticks"}},
                                                        {"FixedLocator", {"nbins"}}};
    Dict out;
    // A class without an entry, such as "AutoLocator", reads as an empty dictionary, which is also
    // what its record holds.
    const auto it = keys.find(loc.className());
    if (it == keys.end())
        return out;
    const Dict params = loc.params();
    for (const QString &k : it->second)
        out.insert(k, params.value(k));
    return out;
}

Dict formatterValue(const plot::Formatter &fmt)
{
    // The formatter counterpart of the table in locatorValue, with the same double use in reading
    // and in comparing. "FuncFormatter" is missing because its parameters depend on the function
    // and are handled next.
    static const std::map<QString, QStringList> keys = {
        {"StrMethodFormatter", {"fmt"}}, {"EngFormatter", {"unit", "sep"}}, {"PercentFormatter", {"xmax", "decimals"}}};
    Dict out;
    if (fmt.className() == "FuncFormatter") {
        // The scaled formatter says its factor, so that a figure file, a settings paste and the
        // editor keep it; any other function reads as none.
        const Dict params = fmt.params();
        if (const QVariant *func = params.find("func")) {
            out.insert("func", *func);
            out.insert("parm", params.value("parm"));
        } else {
            // With an empty "func" the record still names the class, but applyAxisRecord finds no
            // "Scale Factor" in it and leaves the formatter of the axis in place.
            out.insert("func", QVariant());
        }
        return out;
    }
    const auto it = keys.find(fmt.className());
    if (it == keys.end())
        return out;
    const Dict params = fmt.params();
    for (const QString &k : it->second)
        out.insert(k, params.value(k));
    return out;
}

// Records written before minor ticks were read said "NullLocator" on every axis; on a log axis
// that stood for the minor ticks its scale gives. Such a record, applied to a chart just opened,
// reads so: the axis keeps its log minor ticks and the record says what it draws.
Dict withOwnLogMinor(Dict rec)
{
    for (const char *letter : {"x", "y"}) {
        const QString a = QString::fromLatin1(letter);
        const QString section = a + "axisparm";
        if (!Dict::isDict(rec.value(section)))
            continue;
        Dict part = rec.dict(section);
        const QString major = part.value(a + "locator").toString();
        // Both conditions must hold. "NullLocator" beside a linear major locator is a real choice
        // of no minor ticks and stays.
        if (major != "LogLocator" || part.value(a + "mlocator").toString() != "NullLocator")
            continue;
        // {"xlocator": "LogLocator", "xmlocator": "NullLocator"} becomes "xmlocator": "LogLocator"
        // with an empty "xmlctvalue". applyMinor takes that pair as the axis's own log locator and
        // draws nothing new.
        part.insert(a + "mlocator", major);
        part.insert(a + "mlctvalue", Dict().toVariant());
        rec.insert(section, part.toVariant());
    }
    return rec;
}

// Equal by value, as records compare.
bool sameRecord(const QVariant &a, const QVariant &b)
{
    return pyEqual(a, b);
}

}  // namespace

// ---- fonts ----

QVariant fontWeightOf(const plot::FontProperties &f)
{
    // A weight that was never set is an invalid variant; "normal" in its place keeps an empty
    // value out of the records.
    const QVariant w = f.weight();
    return w.isValid() ? w : QVariant(QStringLiteral("normal"));
}

void applyFontRecord(plot::FontProperties &f, const Dict &parm, const QString &suffix)
{
    // The keys are used by position: family, style, weight, size. The value arrays in
    // get_axfaceparm and axisRecord rely on the same order, so reordering fontKeys without them
    // would store a size under the weight key. Absent keys leave that part of the font alone.
    const auto &keys = recordkeys::fontKeys;
    if (const QVariant *v = parm.find(recordkeys::fontKey(keys[0], suffix)))
        f.setFamily(*v);
    if (const QVariant *v = parm.find(recordkeys::fontKey(keys[1], suffix)))
        f.setStyle(v->toString());
    if (const QVariant *v = parm.find(recordkeys::fontKey(keys[2], suffix)))
        f.setWeight(*v);
    if (const QVariant *v = parm.find(recordkeys::fontKey(keys[3], suffix)))
        f.setSize(v->toDouble());
}

// ---------------------------------------------------------------------------------------------

QStringList tvnlocator()
{
    // The names a record may use for major and minor ticks. "StrCategoryLocator" is listed so that
    // the record of a categorical axis passes the check, although applyAxisRecord does not build
    // one from its name.
    return {"AutoLocator",           "LinearLocator", "MultipleLocator",    "MaxNLocator", "LogLocator",
            "SymmetricalLogLocator", "NullLocator",   "StrCategoryLocator", "FixedLocator"};
}

QStringList tvnformatter()
{
    // The names a record may use for tick labels. "StrCategoryFormatter" and "FixedFormatter" pass
    // the check but are not made from a record, since their labels come from the categories or the
    // fixed ticks.
    return {"ScalarFormatter",      "NullFormatter",        "StrMethodFormatter",      "EngFormatter",
            "PercentFormatter",     "StrCategoryFormatter", "LogFormatterSciNotation", "LogFormatterMathtext",
            "LogFormatterExponent", "FuncFormatter",        "FixedFormatter"};
}

QStringList tvnfuncformater()
{
    // This text is stored in records and compared literally in applyAxisRecord, so changing or
    // translating it would stop saved scaled axes from being recognised.
    return {QStringLiteral("Scale Factor")};
}

// The product is written as Python writes a float, so a whole number keeps its decimal: 250 with
// factor 0.5 and suffix " V" gives "125.0 V".
QString scaledTickLabel(double x, double factor, const QString &prefix, const QString &suffix)
{
    return prefix + pyFloatRepr(x * factor) + suffix;
}

// Records hold the figure size in centimetres and the figure works in inches: 25.4 by 12.7 cm
// becomes 10 by 5 inches.
std::pair<double, double> cmtoinch(std::pair<double, double> cm)
{
    return {cm.first / 2.54, cm.second / 2.54};
}
std::pair<double, double> inchtocm(std::pair<double, double> in)
{
    return {in.first * 2.54, in.second * 2.54};
}

Chartsettings::Chartsettings(plot::FigurePtr f) : fig(std::move(f))
{
    // The fallback that get_axfaceparm reports as the legend frame of an axes that has no legend
    // yet.
    axAdditional.insert("frameon", true);
}

// ---- the stored records ----

Dict Chartsettings::parm() const
{
    // Put together anew on each call, so the axes part shows the limits of the moment. The last
    // two sections are empty here; their keys are present all the same.
    Dict p;
    p.insert("chartopts", m_chartopts.toVariant());
    p.insert("axesparm", axesparm().toVariant());
    p.insert("artristparm", Dict().toVariant());
    p.insert("initdrawparm", Dict().toVariant());
    return p;
}

Dict Chartsettings::axesparm() const
{
    Dict out;
    // Follows the order of the registry, which pasteallparm also uses to pair axes by position.
    for (auto it = axs.begin(); it != axs.end(); ++it)
        out.insert(it.key(), axesparm(it.key()));
    return out;
}

QVariant Chartsettings::axesparm(const QString &axobname) const
{
    const AxesItem &item = axesItem(axobname);
    // An axes without a record answers None and not an empty record. axsetter relies on the
    // difference: None makes it apply each section given, without comparing.
    if (isNone(item.record))
        return item.record;
    // The limits go in first, then what the mouse can move. Both calls work on a copy, so the
    // stored record stays as it was last written.
    return withLiveView(item.ax,
                        recordWithLimits(item.record.value<Dict>(), shownLimits(item.ax, 0), shownLimits(item.ax, 1)))
        .toVariant();
}

// Remembers the record without touching the figure; setChartopts is the call that also applies
// one.
void Chartsettings::storeChartopts(const Dict &record)
{
    m_chartopts = record;
}

void Chartsettings::storeAxesparm(const QString &axobname, const QVariant &record)
{
    AxesItem &item = axesItem(axobname);  // KeyError before anything is stored
    if (!isNone(record) && !Dict::isDict(record))
        throw ValueError(QStringLiteral("the record of '%1' is neither a record nor None").arg(axobname));
    // None in whatever form it came is kept as an empty variant. Storing it takes the axes back to
    // the state of having no record.
    item.record = isNone(record) ? QVariant() : record;
}

void Chartsettings::moveaxes(const QString &axobname, qsizetype position)
{
    // Called for its exception: an unknown name must stop the move before the order is rebuilt.
    axesItem(axobname);
    QStringList order = axs.keys();
    order.removeAll(axobname);
    // The position counts in the list without the moved axes. From a, b, c, moving a to 1 gives b,
    // a, c, and moving it to 9 is clamped to the end, b, c, a.
    order.insert(std::clamp<qsizetype>(position, 0, order.size()), axobname);
    // The dictionary keeps insertion order and is filled again in the new one. The items are
    // shared pointers, so a reference to an AxesItem obtained earlier still holds afterwards.
    OrderedDict<QString, AxesItemPtr> moved;
    for (const QString &n : order)
        moved.insert(n, axs.at(n));
    axs = std::move(moved);
}

void Chartsettings::renameaxes(const QString &axobname, const QString &newname)
{
    if (axobname == newname)
        return;
    // An unknown old name and a taken new one are both refused before the registry changes.
    axesItem(axobname);
    if (axs.contains(newname))
        throw ValueError(QStringLiteral("an axes named '%1' exists").arg(newname));
    // Taken before the entry leaves the registry, as the insertion below puts it at the end and
    // moveaxes needs the old place.
    const qsizetype position = axs.keys().indexOf(axobname);
    AxesItemPtr item = axs.take(axobname);
    // The probe remembers how far it got for a base name. With a name set free that memory is out
    // of date and would skip the gap.
    m_axesNames.forget();
    item->obname = newname;
    // The name is held in three places, the key, the item and a property of the drawn axes, and
    // they have to change together.
    item->ax->setProperty("obname", newname);
    axs.insert(newname, item);
    moveaxes(newname, position);
}

// ---- registry ----

QString NameProbe::firstFree(const QString &name, const std::function<bool(const QString &)> &taken) const
{
    // The plain name is tried first on each call, so a name set free is used again even without a
    // call to forget.
    if (!taken(name))
        return name;
    // Starts where the last search for this base ended. Without that, adding n elements of one
    // name would walk through all earlier names each time, a cost that grows with the square of n.
    const auto end = m_ends.constFind(name);
    QString n = end == m_ends.constEnd() ? name : *end;
    while (taken(n))
        n = config::nextname(n);
    // Stores the name just found, on the expectation that the caller takes it; the next search
    // then finds it taken and moves on by one. If it was not taken, it is simply offered again.
    m_ends.insert(name, n);
    return n;
}

// The names of kept elements count as taken too, so a new element cannot get a name that one of
// those already has.
bool AxesItem::takes(const QString &name) const
{
    return elements.contains(name) ||
           std::any_of(kept.begin(), kept.end(), [&](const KeptElement &k) { return k.name == name; });
}

// Registers an axes the caller has already added to the figure; the item keeps a plain pointer to
// it, so the axes must leave the registry before the figure drops it. The name returned may differ
// from the one asked for, so callers must go on with the result. No record is set here: that is
// left to addaxparm or axsetter.
QString Chartsettings::addaxs(plot::Axes *ax, const QString &name, const QString &axtype, const Dict &gsindexing)
{
    const QString obname = m_axesNames.firstFree(name, [&](const QString &n) { return axs.contains(n); });
    auto item = std::make_shared<AxesItem>();
    item->obname = obname;
    item->axtype = axtype;
    item->ax = ax;
    item->gsindexing = gsindexing;
    ax->setProperty("obname", obname);
    axs.insert(obname, item);
    return obname;
}

std::pair<bool, QString> Chartsettings::add_twinax(const QString &axobname, const QString &twinaxis)
{
    AxesItem &base = axesItem(axobname);
    // Whatever is not "x" counts as y.
    const QString letter = twinaxis == "x" ? QStringLiteral("x") : QStringLiteral("y");
    // A taken name moves on to the next free one (ax1_twinx0): a figure file may hold two twins
    // of one axes. Whether the user may add another is the window's question.
    const QString name = axobname + "_twin" + letter;
    plot::Axes *twin = letter == "x" ? base.ax->twinx() : base.ax->twiny();
    // The twin lies over its base and so takes the same grid cells.
    const Dict gsindexing = base.gsindexing;
    const QString added = addaxs(twin, name, QStringLiteral("default"), gsindexing);
    // Remembers the base and the shared axis. axesReading uses this to leave the face and the
    // shared axis out of the twin's record.
    axs.at(added)->twinedax = std::pair{axobname, twinaxis};
    return {true, added};
}

// Registers an element that is already drawn; nothing is drawn here. The name is unique within its
// axes only, so two axes may each hold a "line0".
QString Chartsettings::addartist(const QString &axobname, const QString &objname, ElementPtr obj)
{
    AxesItem &item = axesItem(axobname);
    const QString name = item.elementNames.firstFree(objname, [&](const QString &n) { return item.takes(n); });
    // The element takes the final name before it is registered, because insertartist later uses
    // its name as the key and the two must agree.
    obj->setName(name);
    item.elements.insert(name, obj);
    fig->markStale();
    return name;
}

// Undoes deleteartist: the position that call returned puts the element back at its old place in
// the list, and restore brings its artists back into the axes.
void Chartsettings::restoreartist(const QString &axobname, ElementPtr obj, qsizetype position)
{
    insertartist(axobname, obj, position);
    obj->restore();
    fig->markStale();
}

// Changes the registry alone; the artists are left to the caller, as restoreartist shows.
void Chartsettings::insertartist(const QString &axobname, ElementPtr obj, qsizetype position)
{
    AxesItem &item = axesItem(axobname);
    OrderedDict<QString, ElementPtr> rebuilt;
    qsizetype i = 0;
    for (auto it = item.elements.begin(); it != item.elements.end(); ++it, ++i) {
        // The element goes in front of the one now at that position: into a, c at position 1 gives
        // a, new, c.
        if (i == position)
            rebuilt.insert(obj->name(), obj);
        rebuilt.insert(it.key(), it.value());
    }
    // A position past the end, or a negative one, matches nothing in the loop, and the element is
    // appended instead of being lost.
    if (!rebuilt.contains(obj->name()))
        rebuilt.insert(obj->name(), obj);
    item.elements = std::move(rebuilt);
    fig->markStale();
}

qsizetype Chartsettings::deleteartist(const QString &axobname, const QString &objname)
{
    AxesItem &item = axesItem(axobname);
    // The lookup throws for an unknown name before anything changes. The shared pointer keeps the
    // element alive after it leaves the registry, for a caller that wants to undo.
    const ElementPtr obj = item.elements.at(objname);
    // Read while the element is still listed; this is the value restoreartist wants back.
    const qsizetype position = item.elements.keys().indexOf(objname);
    obj->remove();
    item.elements.remove(objname);
    item.elementNames.forget();
    fig->markStale();
    return position;
}

void Chartsettings::deleteaxes(const QString &axobname)
{
    AxesItem &item = axesItem(axobname);
    // Tested after the lookup, so an unknown name is reported as such even on a figure with a
    // single axes.
    if (axs.size() <= 1)
        throw ValueError(QStringLiteral("Only one ax exists, you could delete this figure directly!"));
    // The elements take their artists out while the axes still exists, since remove works on the
    // axes they were drawn into.
    for (auto it = item.elements.begin(); it != item.elements.end(); ++it)
        it.value()->remove();
    // Copied out first: the item may be destroyed together with its registry entry, and its
    // reference must not be used after the next line.
    plot::Axes *ax = item.ax;
    axs.remove(axobname);
    m_axesNames.forget();
    fig->delaxes(ax);
    fig->markStale();
}

// Hands out a changeable item from a const method, so constness of the settings does not protect
// the items. The registry throws for an unknown name, and most methods here lean on that for their
// own check.
AxesItem &Chartsettings::axesItem(const QString &axobname) const
{
    return *axs.at(axobname);
}

QStringList Chartsettings::ax_artistlist(const QString &axobname) const
{
    return axesItem(axobname).elements.keys();
}

ElementPtr Chartsettings::getartist(const QString &axobname, const QString &objname) const
{
    return axesItem(axobname).elements.at(objname);
}

ElementPtr Chartsettings::get_sameartist(const QString &artisttype) const
{
    // Searches in axes order and then in element order, so the answer is the first of its kind in
    // the figure, or null if there is none.
    for (auto a = axs.begin(); a != axs.end(); ++a)
        for (auto e = a.value()->elements.begin(); e != a.value()->elements.end(); ++e)
            if (e.value()->artisttype() == artisttype)
                return e.value();
    return nullptr;
}

std::set<QString> Chartsettings::get_artisttype() const
{
    std::set<QString> kinds;
    for (auto a = axs.begin(); a != axs.end(); ++a)
        for (auto e = a.value()->elements.begin(); e != a.value()->elements.end(); ++e)
            kinds.insert(e.value()->artisttype());
    return kinds;
}

QString Chartsettings::axesName(const plot::Axes *ax) const
{
    // Compares pointers. An axes that was never registered, or has been deleted, gives an empty
    // name and no exception.
    for (auto a = axs.begin(); a != axs.end(); ++a)
        if (a.value()->ax == ax)
            return a.key();
    return {};
}

Dict recordWithLimits(Dict rec, std::pair<double, double> xlim, std::pair<double, double> ylim)
{
    for (const auto &[part, key, lim] : {std::tuple{QStringLiteral("xaxisparm"), QStringLiteral("xlim"), xlim},
                                         std::tuple{QStringLiteral("yaxisparm"), QStringLiteral("ylim"), ylim}}) {
        // A section that is absent stays absent: the record of a twin without an x part does not
        // gain one that holds nothing but limits.
        if (Dict::isDict(rec.value(part))) {
            Dict sub = rec.dict(part);
            sub.insert(key, pairOf(lim));
            rec.insert(part, sub.toVariant());
        }
    }
    return rec;
}

// Forgets the registry, the records and the grid, but leaves the figure and what is drawn on it
// alone.
void Chartsettings::clear()
{
    axs = {};
    m_axesNames.forget();
    text = {};
    m_chartopts = {};
    unappliedChartopts = {};
    keptTexts = {};
    gs.reset();
}

// ---- grid ----

std::pair<int, int> Chartsettings::axgs() const
{
    // Without a grid the chart counts as one cell, so two charts without one agree when a paste
    // compares their shapes.
    return gs ? std::pair{gs->nrows(), gs->ncols()} : std::pair{1, 1};
}

bool Chartsettings::isgrid() const
{
    // A 1 by 1 grid is no grid in this sense, which keeps the row and column ratios out of its
    // records.
    const auto [r, c] = axgs();
    return r * c > 1;
}

// ---- axes records ----

Dict Chartsettings::get_axparm(const QString &axobname, bool autoParts, bool face, bool xaxis, bool yaxis, bool zaxis)
{
    // Reads and stores in one go, replacing the record the axes had. axesReading gives the same
    // record without storing it.
    Dict rec = axesReading(axobname, autoParts, face, xaxis, yaxis, zaxis);
    axesItem(axobname).record = rec.toVariant();
    return rec;
}

// The flags choose the sections. With autoParts the axes' role in the figure can switch a section
// off but not on, so a section the caller declined stays out.
Dict Chartsettings::axesReading(const QString &axobname, bool autoParts, bool face, bool xaxis, bool yaxis,
                                bool zaxis) const
{
    const AxesItem &item = axesItem(axobname);
    if (autoParts) {
        // a twin draws only its own axis and an axis shared with another belongs to that one:
        // the face and the shared axes are recorded where they live
        auto joined = [&](const std::vector<plot::Axes *> &group) {
            // The first member of a group of shared axes is taken as the owner; the others leave
            // the axis out, so one setting is not recorded several times with values that could
            // drift apart.
            return group.size() > 1 && group.front() != item.ax;
        };
        // "x" means that the twin shares x with its base: it loses the face and x sections and
        // keeps y. For "y" it is the other way round.
        const QString twin = item.twinedax ? item.twinedax->second : QString();
        if (twin == "x")
            face = xaxis = false;
        if (joined(item.ax->sharedX()))
            xaxis = false;
        if (twin == "y")
            face = yaxis = false;
        if (joined(item.ax->sharedY()))
            yaxis = false;
    }
    Dict rec;
    rec.insert("type", item.axtype);
    if (face)
        rec.insert("faceparm", get_axfaceparm(axobname).toVariant());
    if (xaxis)
        rec.insert("xaxisparm", get_axisparm(item.ax, true).toVariant());
    if (yaxis)
        rec.insert("yaxisparm", get_axisparm(item.ax, false).toVariant());
    // Asked of the registered type and not of the object, so an axes registered under another type
    // gets no z section.
    if (zaxis && item.axtype == "3d")
        rec.insert("zaxisparm", get_zaxisparm(item.ax).toVariant());
    // the view angles and polar frame the user set survive a save and a paste
    if (const auto *a3 = dynamic_cast<const plot::Axes3D *>(item.ax))
        rec.insert("viewparm", viewRecord(*a3).toVariant());
    if (const auto *pa = dynamic_cast<const plot::PolarAxes *>(item.ax))
        rec.insert("polarparm", polarRecord(*pa).toVariant());
    return rec;
}

void Chartsettings::addaxparm(const QString &axobname, const std::optional<Dict> &parm, bool autoParts, bool face,
                              bool xaxis, bool yaxis, bool zaxis)
{
    if (parm) {
        // A record handed over is stored without being applied. This suits an axes that already
        // looks as the record says; axsetter is the call that changes the drawing.
        storeAxesparm(axobname, parm->toVariant());
    } else {
        get_axparm(axobname, autoParts, face, xaxis, yaxis, zaxis);
    }
}

// Applies a record to a registered axes. A section that is missing, or is not a dictionary, leaves
// that side of the axes as it is.
void Chartsettings::axsetter(const Dict &record, const QString &axobname)
{
    const AxesItem &item = axesItem(axobname);
    // The live reading and not the stored snapshot, so after a zoom the comparison below is made
    // against the limits now shown.
    const QVariant old = axesparm(axobname);
    // Only an axes without a record gets the reading for older records; later a "NullLocator" on a
    // log axis is a choice made in this chart and is respected.
    const Dict newparm = isNone(old) ? withOwnLogMinor(record) : record;
    const Dict oldRec = isNone(old) ? Dict() : old.value<Dict>();
    // every part checked before any is applied
    if (Dict::isDict(newparm.value("faceparm")))
        checkFaceRecord(newparm.dict("faceparm"));
    auto *a3 = dynamic_cast<plot::Axes3D *>(item.ax);
    if (Dict::isDict(newparm.value("xaxisparm")))
        checkAxisRecord(newparm.dict("xaxisparm"), "x", &item.ax->xaxis());
    if (Dict::isDict(newparm.value("yaxisparm")))
        checkAxisRecord(newparm.dict("yaxisparm"), "y", &item.ax->yaxis());
    // A z section meant for a flat axes is passed over here, where setzaxisparm would throw.
    const bool zpart = a3 && Dict::isDict(newparm.value("zaxisparm"));
    if (zpart)
        checkAxisRecord(newparm.dict("zaxisparm"), "z", &a3->zaxis());
    auto *polar = dynamic_cast<plot::PolarAxes *>(item.ax);
    std::optional<PolarFrame> polarFrame;
    // Read into a frame now and applied at the end, so a bad value shows up before the first
    // section is applied.
    if (polar && Dict::isDict(newparm.value("polarparm")))
        polarFrame = readPolarRecord(*polar, newparm.dict("polarparm"));
    // Without an earlier record there is nothing to compare with, so the sections given are all
    // applied. Otherwise only those that differ are, which spares the untouched ones another round
    // of scales, limits and ticks.
    const bool fresh = isNone(old);
    if (Dict::isDict(newparm.value("faceparm")) &&
        (fresh || !sameRecord(newparm.value("faceparm"), oldRec.value("faceparm"))))
        setaxfaceparm(item.ax, newparm.dict("faceparm"));
    if (Dict::isDict(newparm.value("xaxisparm")) &&
        (fresh || !sameRecord(newparm.value("xaxisparm"), oldRec.value("xaxisparm"))))
        setaxisparm(item.ax, true, newparm.dict("xaxisparm"));
    if (Dict::isDict(newparm.value("yaxisparm")) &&
        (fresh || !sameRecord(newparm.value("yaxisparm"), oldRec.value("yaxisparm"))))
        setaxisparm(item.ax, false, newparm.dict("yaxisparm"));
    if (zpart && (fresh || !sameRecord(newparm.value("zaxisparm"), oldRec.value("zaxisparm"))))
        setzaxisparm(item.ax, newparm.dict("zaxisparm"));
    // Runs after the z section, so where both are applied and both carry z limits, those of the
    // view are the ones that stay.
    if (a3 && Dict::isDict(newparm.value("viewparm")) &&
        (fresh || !sameRecord(newparm.value("viewparm"), oldRec.value("viewparm"))))
        applyViewRecord(*a3, newparm.dict("viewparm"));
    if (polarFrame && (fresh || !sameRecord(newparm.value("polarparm"), oldRec.value("polarparm"))))
        applyPolarRecord(*polar, *polarFrame);
    // Stored last: an exception while applying leaves the old record in place. The whole new
    // record is kept, sections that did not suit this axes included.
    storeAxesparm(axobname, newparm.toVariant());
    // The axes now has a record that was applied, so one set aside as unapplied no longer counts.
    axesItem(axobname).unapplied = {};
    fig->markStale();
}

QVariant legendPlace(const plot::Legend &legend)
{
    // a legend with no entries keeps no place of its own: "best" (0)
    if (legend.texts().empty())
        return QVariant(0);
    // A list is a place by coordinates and is kept as it is. A name is turned into its number,
    // "best" into 0, so records compare equal however the place was given.
    const QVariant loc = legend.loc();
    return loc.typeId() == QMetaType::QVariantList ? loc : QVariant(plot::legendLocCode(loc));
}

// Builds the face section from the live axes: title, background, aspect, spines, legend and grid.
// Nothing is taken from the stored record, so changes made straight on the axes are seen.
Dict Chartsettings::get_axfaceparm(const QString &axobname) const
{
    namespace rk = recordkeys;
    plot::Axes *ax = axesItem(axobname).ax;
    Dict p;
    // The family comes as an argument of its own because title and legend resolve it in different
    // ways; the other three values are read from the font.
    auto font = [&p](const char *suffix, const QVariant &family, const plot::FontProperties &f) {
        const QVariant values[4] = {family, f.style(), fontWeightOf(f), f.sizeInPoints()};
        for (size_t i = 0; i < rk::fontKeys.size(); ++i)
            p.insert(rk::fontKey(rk::fontKeys[i], QLatin1String(suffix)), values[i]);
    };
    plot::Text &title = ax->title();
    p.insert(rk::title, ax->titleText());
    p.insert(rk::titleColor, title.color());
    // The const view picks the read-only font, so reading a record does not go through the
    // accessor meant for changes.
    font(rk::titleFont, title.fontname(), std::as_const(title).font());
    p.insert(rk::axfc, ax->facecolor());
    const QVariant aspect = ax->aspect();
    if (aspect.typeId() == QMetaType::QString) {
        p.insert(rk::aspecttype, aspect.toString());
        // A filler that keeps the key present: the value is used only with the type "customed".
        p.insert(rk::aspectvalue, 1);
    } else {
        // a numeric aspect is kept as that number, so applying the record does not rewrite limits
        p.insert(rk::aspecttype, QStringLiteral("customed"));
        p.insert(rk::aspectvalue, aspect.toDouble());
    }
    for (const char *side : rk::spineSides) {
        const plot::Spine &sp = ax->spine(QLatin1String(side));
        p.insert(rk::spineKey(side, rk::spineWidth), sp.linewidth());
        p.insert(rk::spineKey(side, rk::spineColor), sp.color());
        p.insert(rk::spineKey(side, rk::spineShown), sp.visible());
        p.insert(rk::spineKey(side, rk::spineLoc), sp.position());
    }
    plot::Legend *lg = ax->getLegend();
    // A legend without entries takes the other branch and reads as absent, the same view
    // legendPlace has of it.
    if (lg && !lg->texts().empty()) {
        // the legend offers its font only for change (the engine has no read-only accessor)
        const plot::FontProperties lf = lg->prop();
        const auto texts = lg->texts();
        p.insert(rk::lengedShow, true);
        p.insert(rk::lengedloc, legendPlace(*lg));
        // read from the legend itself: a frame the user turned off survives save, reopen and a paste
        p.insert(rk::lgframeon, lg->frameOn());
        font(rk::legendFont, lf.resolvedFamily(), lf);
        // the label colour as set; the legend's texts hold it resolved
        const QVariant lc = lg->labelcolor();
        const bool unset = isNone(lc) || lc.toString().compare("none", Qt::CaseInsensitive) == 0;
        // Three cases: an unset colour reads as the default text colour, a plain colour is kept as
        // set, and a setting that is no colour by itself is read from the first label as drawn.
        // With no labels to ask, the setting is kept.
        p.insert(rk::lgcolor, unset                                    ? plot::rc().value("text.color")
                              : plot::isColorLike(lc) || texts.empty() ? lc
                                                                       : texts.front()->color());
        p.insert(rk::lgncol, lg->ncols());
    } else {
        // a legend without entries shows nothing: it reads as none
        for (const rk::KeyDefault &k : rk::absentLegend)
            p.insert(QString::fromLatin1(k.key), k.value.toVariant());
        // the frame a legend would get: its own where there is one, else the store's
        p.insert(rk::lgframeon, lg ? QVariant(lg->frameOn()) : axAdditional.value("frameon", true));
    }
    // read from the drawn x grid even without ticks: a fixed "off" would switch off, at the next
    // apply of this record, a y grid the user turned on
    const plot::TickStyle &ts = ax->xaxis().tickStyle(true);
    p.insert(rk::gridshow, ts.gridOn);
    p.insert(rk::gridlw, ts.gridLinewidth);
    p.insert(rk::gridls, ts.gridLinestyle);
    p.insert(rk::gridlc, ts.gridColor);
    return p;
}

// Applies the keys that are present, so a partial face record leaves the rest of the axes alone.
void Chartsettings::setaxfaceparm(plot::Axes *ax, const Dict &parm)
{
    namespace rk = recordkeys;
    // axsetter has done this check already; repeating it keeps the rule that a bad record changes
    // nothing when this method is called by itself.
    checkFaceRecord(parm);
    if (const QVariant *t = parm.find(rk::title))
        ax->setTitle(t->toString());
    plot::Text &title = ax->title();
    applyFontRecord(title.font(), parm, rk::titleFont);
    if (const QVariant *c = parm.find(rk::titleColor))
        title.setColor(*c);
    if (const QVariant *c = parm.find(rk::axfc))
        ax->setFacecolor(*c);
    // a polar axes keeps its round box: "square" would set its radius to the theta span
    if (const QVariant *a = parm.find(rk::aspecttype); a && !dynamic_cast<plot::PolarAxes *>(ax)) {
        // Pairs with get_axfaceparm, which files a numeric aspect of 2.0 as "customed" with the
        // value 2.0. A missing value counts as 1.
        if (a->toString() == "customed")
            ax->setAspect(parm.value(rk::aspectvalue, 1.0).toDouble());
        else if (a->toString() != "auto" || ax->aspect().typeId() != QMetaType::QString ||
                 ax->aspect().toString() != "auto")
            // "auto" on an auto axes is left alone: axis("auto") would switch autoscaling back on
            ax->axis(a->toString());
    }
    for (const char *side : rk::spineSides) {
        plot::Spine &sp = ax->spine(QLatin1String(side));
        if (const QVariant *v = parm.find(rk::spineKey(side, rk::spineShown)))
            sp.setVisible(v->toBool());
        if (const QVariant *v = parm.find(rk::spineKey(side, rk::spineWidth)))
            sp.setLinewidth(v->toDouble());
        if (const QVariant *v = parm.find(rk::spineKey(side, rk::spineColor)))
            sp.setColor(*v);
        if (const QVariant *v = parm.find(rk::spineKey(side, rk::spineLoc)); v && !pyEqual(*v, QVariant(sp.position())))
            sp.setPosition(*v);
    }
    if (const QVariant *show = parm.find(rk::lengedShow)) {
        if (show->toBool()) {
            // legend() makes the legend where there is none, so the keys below find one to work
            // on. It may give none back, in which case the legend settings are passed over.
            if (plot::Legend *lg = ax->legend()) {
                if (const QVariant *loc = parm.find(rk::lengedloc))
                    lg->setLoc(*loc);
                applyFontRecord(lg->prop(), parm, rk::legendFont);
                if (const QVariant *c = parm.find(rk::lgcolor))
                    lg->setLabelcolor(*c);
                if (const QVariant *f = parm.find(rk::lgframeon))
                    lg->setFrameOn(f->toBool());
                if (const QVariant *n = parm.find(rk::lgncol))
                    lg->setNcols(int(n->toDouble()));
                // The place a drag leads to reaches the record through withLiveView, not through
                // this method.
                lg->setDraggable(true);
            }
        } else if (ax->getLegend()) {
            // Asked first because a record of an axes without a legend also says "off", and then
            // there is nothing to take away.
            ax->removeLegend();
        }
    }
    if (const QVariant *g = parm.find(rk::gridshow)) {
        if (g->toBool()) {
            Dict props;
            const QVariant color = parm.value(rk::gridlc, QStringLiteral("#b0b0b0"));
            props.insert("linewidth", parm.value(rk::gridlw, 0.8));
            props.insert("linestyle", parm.value(rk::gridls, QStringLiteral("-")));
            props.insert("color", color);
            // The transparency is taken out of the colour and passed as a property of its own, so
            // a half transparent grid colour stays half transparent.
            props.insert("alpha", plot::toRgba(color).a);
            props.insert("zorder", 1);
            // One set of grid settings serves both directions. It was read from the x grid, so
            // applying a record gives the y grid the same look.
            ax->grid(true, "major", "both", props);
        } else {
            ax->grid(false);
        }
    }
}

Dict Chartsettings::get_axisparm(plot::Axes *ax, bool x) const
{
    return axisRecord(ax, x ? 0 : 1);
}

// The one reader for the x, y and z sections: index 0, 1 or 2 picks the axis, and its letter
// completes the key names. Index 2 throws on a flat axes.
Dict Chartsettings::axisRecord(plot::Axes *ax, int index) const
{
    namespace ak = recordkeys::axis;
    static const char *letters[3] = {"x", "y", "z"};
    const QString a = QString::fromLatin1(letters[index]);
    const bool z = index == 2;
    // The cast gives the branches one common type, which the conditional expression needs in order
    // to yield a reference and not a copy.
    plot::Axis &axis = z            ? static_cast<plot::Axis &>(requireAxes3d(ax)->zaxis())
                       : index == 0 ? ax->xaxis()
                                    : ax->yaxis();
    // Read through a const view, like the title font, so that a mere reading uses the accessors
    // that change nothing.
    const plot::Text &label = std::as_const(axis).label();
    Dict p;
    auto font = [&p](const QString &suffix, const QVariant &family, const plot::FontProperties &f) {
        const QVariant values[4] = {family, f.style(), fontWeightOf(f), f.sizeInPoints()};
        for (size_t i = 0; i < recordkeys::fontKeys.size(); ++i)
            p.insert(recordkeys::fontKey(recordkeys::fontKeys[i], suffix), values[i]);
    };
    const plot::Locator &loc = *axis.majorLocator();
    // fixed ticks lead the section, as stored files hold them
    if (loc.className() == "FixedLocator") {
        Dict ticks;
        QVariantList locs, labels;
        // Tick places and label texts go into two parallel lists; applyAxisRecord hands both back
        // to setTicks, which pairs them by position.
        for (double t : axis.majorTickLocs())
            locs << t;
        for (const auto &t : axis.tickLabels())
            labels << t->text();
        ticks.insert("ticks", locs);
        ticks.insert("labels", labels);
        p.insert(ak::fixedTicks.of(a), ticks.toVariant());
    }
    p.insert(ak::label.of(a), label.text());
    p.insert(ak::labelloc.of(a), QStringLiteral("center"));
    p.insert(ak::labelPad.of(a), axis.labelpad());
    font(ak::labelFont.of(a), label.fontname(), label.font());
    p.insert(ak::labelColor.of(a), label.color());
    // Goes through shownLimits, so a 3-D axes records its data limits for x and y as well as for
    // z.
    p.insert(ak::lim.of(a), pairOf(shownLimits(ax, index)));
    p.insert(ak::position.of(a), axis.ticksPosition());
    p.insert(ak::locator.of(a), loc.className());
    p.insert(ak::locatorValue.of(a), locatorValue(loc).toVariant());
    // Asks for the choice that was made and not for the locator installed, since a count of 0 is
    // drawn by a NullLocator but recorded under its own name.
    const auto [minorName, minorValue] = minorReading(axis);
    p.insert(ak::minorLocator.of(a), minorName);
    p.insert(ak::minorValue.of(a), minorValue.toVariant());
    p.insert(ak::formatter.of(a), axis.majorFormatter()->className());
    p.insert(ak::formatterValue.of(a), formatterValue(*axis.majorFormatter()).toVariant());
    // an axis without tick labels reads the font its labels would get: a reading that failed
    // there would leave a figure whose ticks were all removed unsaved and its axes uneditable
    const auto labels = axis.tickLabels();
    plot::FontProperties tf;
    // The first label speaks for the whole axis; labels styled one by one are not told apart in a
    // record.
    if (!labels.empty())
        tf = std::as_const(*labels.front()).font();
    else
        tf.setSize(axis.tickStyle(true).labelsize);
    font(ak::tickLabelFont.of(a), tf.resolvedFamily(), tf);
    if (!z) {
        p.insert(ak::tickPrefix.of(a), QString());
        p.insert(ak::tickSuffix.of(a), QString());
    }
    const plot::TickStyle &mj = std::as_const(axis).tickStyle(true);
    const plot::TickStyle &mn = std::as_const(axis).tickStyle(false);
    p.insert(ak::majorDirection.of(a), mj.direction);
    p.insert(ak::majorLength.of(a), mj.size);
    // the tick's own width, not the width of its line artist
    p.insert(ak::majorWidth.of(a), mj.width);
    p.insert(ak::majorColor.of(a), mj.color);
    p.insert(ak::majorPad.of(a), mj.pad);
    p.insert(ak::minorDirection.of(a), mj.direction);
    p.insert(ak::minorLength.of(a), mn.size);
    p.insert(ak::minorWidth.of(a), mn.width);
    // the minor ticks' colour as drawn: a fixed "black" would repaint minor ticks the user
    // coloured at the next apply of the record
    p.insert(ak::minorColor.of(a), mn.color);
    p.insert(ak::tickRotation.of(a), mj.labelrotation);
    // "inherit" means the colour of the ticks. The record holds that colour itself, so a reader
    // need not know the word.
    p.insert(ak::tickLabelColor.of(a), mj.labelcolor.toString() == "inherit" ? mj.color : mj.labelcolor);
    return p;
}

std::pair<QString, Dict> Chartsettings::minorReading(const plot::Axis &axis) const
{
    // A choice is recognised by the identity of the locator object. If something else, such as a
    // change of scale, has replaced it, the choice no longer matches and the axis is read from
    // what it now has.
    const auto choice = std::find_if(m_minorChoices.begin(), m_minorChoices.end(),
                                     [&](const MinorChoice &c) { return c.chosen == axis.minorLocator(); });
    if (choice != m_minorChoices.end())
        return {choice->name, choice->value};
    const QString own = axis.minorLocator()->className();
    // A minor locator outside the list is reported as "NullLocator", because checkAxisRecord would
    // refuse its real name when the record is applied.
    return {tvnlocator().contains(own) ? own : QStringLiteral("NullLocator"), Dict()};
}

// Installs a minor locator and remembers what it replaced, so that the axis's own one can come
// back later. The pairs are held in m_minorChoices.
void Chartsettings::applyMinor(plot::Axis &axis, const QString &name, const Dict &value)
{
    // categorical and fixed minor ticks go with their major ones
    if (name.isEmpty() || name == "StrCategoryLocator" || name == "FixedLocator")
        return;
    // A record that says what is already there changes nothing. That is the usual case, as editing
    // one setting sends the whole section again.
    const auto [nowName, nowValue] = minorReading(axis);
    if (name == nowName && pyEqual(value.toVariant(), nowValue.toVariant()))
        return;
    const auto choice = std::find_if(m_minorChoices.begin(), m_minorChoices.end(),
                                     [&](const MinorChoice &c) { return c.chosen == axis.minorLocator(); });
    const bool chosen = choice != m_minorChoices.end();
    // The locator from before the first choice. It is handed on from one choice to the next, so
    // after two changes the original is still the one that returns.
    const plot::LocatorPtr own = chosen ? choice->own : axis.minorLocator();
    // Erased only after its own locator has been copied out, since the iterator is invalid from
    // here on.
    if (chosen)
        m_minorChoices.erase(choice);
    // what the own locator reads as gives it back, so undoing a choice draws as before
    if (value.isEmpty() && name == own->className()) {
        // With a LogLocator of its own, an axis set to MultipleLocator and then to "LogLocator"
        // without parameters gets the very object back, not a new one with default settings.
        axis.setMinorLocator(own);
        return;
    }
    // a count of 0 draws no minor ticks, as the library's LinearLocator does (its MaxNLocator
    // cannot cut a range into 0 bins); the record keeps the count
    const QString count = name == "MaxNLocator" ? "nbins" : name == "LinearLocator" ? "numticks" : QString();
    // "MaxNLocator" with {"nbins": 0} sets this, and so does "LinearLocator" with {"numticks": 0}.
    // Other locators have no count key and go on as given.
    const bool none = !count.isEmpty() && value.contains(count) && isIntegerVariant(value.value(count)) &&
                      value.value(count).toLongLong() == 0;
    const plot::LocatorPtr loc = none ? std::make_shared<plot::NullLocator>() : plot::makeLocator(name, value);
    axis.setMinorLocator(loc);
    // Keeps the name and value that were asked for beside the locator installed, so minorReading
    // returns the count of 0 and not a "NullLocator".
    m_minorChoices.push_back({loc, own, name, value});
}

void Chartsettings::setaxisparm(plot::Axes *ax, bool x, const Dict &parm)
{
    applyAxisRecord(ax, x ? 0 : 1, parm);
}

// The one writer for the three axis sections. After the checks the order is label, scale with
// major ticks, limits, minor ticks, formatter, and then the look of ticks and labels; several
// later steps depend on what the earlier ones installed.
void Chartsettings::applyAxisRecord(plot::Axes *ax, int index, const Dict &parm)
{
    namespace ak = recordkeys::axis;
    static const char *letters[3] = {"x", "y", "z"};
    const QString a = QString::fromLatin1(letters[index]);
    const bool x = index == 0, z = index == 2;
    plot::Axes3D *a3 = z ? requireAxes3d(ax) : nullptr;
    // The axis itself goes along, so that a locator or formatter it already has passes even when
    // it is outside the lists.
    checkAxisRecord(parm, a, z ? &a3->zaxis() : x ? &ax->xaxis() : &ax->yaxis());
    const QString locname = parm.value(ak::locator.of(a)).toString();
    // a minor choice the engine refuses is refused before anything changes
    const QString minorName = parm.value(ak::minorLocator.of(a)).toString();
    if (!minorName.isEmpty() && minorName != "StrCategoryLocator" && minorName != "FixedLocator")
        plot::makeLocator(minorName, parm.dict(ak::minorValue.of(a)));
    plot::Axis &axis = z ? static_cast<plot::Axis &>(a3->zaxis()) : x ? ax->xaxis() : ax->yaxis();
    plot::Text &label = axis.label();
    if (const QVariant *v = parm.find(ak::label.of(a)))
        label.setText(v->toString());
    if (const QVariant *v = parm.find(ak::labelPad.of(a)))
        axis.setLabelpad(v->toDouble());
    // Absent font keys are skipped inside, as are the other keys here: a section with just the
    // limits leaves the label alone.
    applyFontRecord(label.font(), parm, ak::labelFont.of(a));
    if (const QVariant *v = parm.find(ak::labelColor.of(a)))
        label.setColor(*v);
    // a z label has no location of its own
    if (const QVariant *v = parm.find(ak::labelloc.of(a)); v && !z)
        axis.setLabelLoc(v->toString());

    // the scale goes first: limits set before a change to log would be clipped by it
    const Dict lct = parm.dict(ak::locatorValue.of(a));
    // Skips a scale the axis already has, but not when parameters come with it: a symlog axis may
    // keep its scale and still get a new threshold.
    auto setScale = [&](const QString &scale, const Dict &params) {
        if ((z ? a3->zscale() : x ? ax->xscale() : ax->yscale()) == scale && params.isEmpty())
            return;
        if (z)
            return a3->setZscale(scale, params);
        x ? ax->setXscale(scale, params) : ax->setYscale(scale, params);
    };
    if (locname == "LogLocator") {
        setScale("log", {});
        // Set after the scale, which brings locators of its own; the record's base and tick count
        // would otherwise be replaced.
        axis.setMajorLocator(plot::makeLocator(locname, lct));
    } else if (locname == "SymmetricalLogLocator") {
        // The threshold and base belong to the scale as well as to the locator, so they are
        // collected once, with 1 and 10 where the record has none, and given to both.
        Dict sp;
        sp.insert("linthresh", lct.value("linthresh", 1.0));
        sp.insert("base", lct.value("base", 10.0));
        setScale("symlog", sp);
        // a locator of its own, so that the record's tick count is kept
        Dict made;
        made.insert("linthresh", sp.value("linthresh"));
        made.insert("base", sp.value("base"));
        auto loc = plot::makeLocator(locname, made);
        // The count is set on the finished locator, and only when there is one; None leaves the
        // locator's own.
        if (const QVariant *n = lct.find("numticks"); n && !isNone(*n))
            loc->setParams(Dict{{"numticks", requireInteger(*n, "numticks")}});
        axis.setMajorLocator(loc);
    } else if (locname == "FixedLocator") {
        // fixed ticks without the ticks (a record written without them) keep the axis' own
        const Dict ticks = parm.dict(ak::fixedTicks.of(a));
        std::vector<double> locs;
        QStringList labels;
        for (const QVariant &t : ticks.value("ticks").toList())
            locs.push_back(t.toDouble());
        for (const QVariant &t : ticks.value("labels").toList())
            labels << t.toString();
        // Installs the fixed locator together with its labels. With an empty list the axis keeps
        // its ticks.
        if (!locs.empty())
            axis.setTicks(locs, labels);
        // the tick count thins the fixed ticks; none (or 0, the editor's "none") shows them all
        if (axis.majorLocator()->className() == QLatin1String("FixedLocator")) {
            // Asked of the axis and not of the record: when the record brought no ticks, the axis
            // may still have a locator of another kind, which has no use for this count.
            const QVariant n = lct.value("nbins");
            const qlonglong bins = isNone(n) ? 0 : requireInteger(n, "nbins");
            // A count of 5 is passed on as 5, while 0, a negative count and None become an empty
            // value.
            axis.majorLocator()->setParams(Dict{{QStringLiteral("nbins"), bins > 0 ? QVariant(bins) : QVariant()}});
            // The locator was changed in place, behind the axis's back, so the axis has to be
            // told.
            axis.markStale();
        }
    } else if (!locname.isEmpty() && locname != "StrCategoryLocator" && tvnlocator().contains(locname)) {
        // The log, symlog and fixed locators have their own branches; a listed one that arrives
        // here puts the axis on a linear scale. An unlisted one, such as that of a polar axis,
        // does not arrive and keeps its scale.
        setScale("linear", {});
        // Compared by name and parameters, so a locator that already matches the record is not
        // replaced.
        if (axis.majorLocator()->className() != locname ||
            !pyEqual(locatorValue(*axis.majorLocator()).toVariant(), lct.toVariant()))
            axis.setMajorLocator(plot::makeLocator(locname, lct));
    }
    // The entries can be read without a test, because checkAxisRecord has made sure that the value
    // is a pair of numbers.
    if (const QVariant *lim = parm.find(ak::lim.of(a))) {
        const QVariantList l = lim->toList();
        setShownLimits(ax, index, l[0].toDouble(), l[1].toDouble());
    }
    // Comes after the scale for the same reason as the major ticks: a new scale installs its own
    // minor locator, which applyMinor must see as the axis's own.
    if (const QVariant *m = parm.find(ak::minorLocator.of(a)))
        applyMinor(axis, m->toString(), parm.dict(ak::minorValue.of(a)));
    const QString fmtname = parm.value(ak::formatter.of(a)).toString();
    const Dict fmtv = parm.dict(ak::formatterValue.of(a));
    if (fmtname == "FuncFormatter") {
        // A function under another name cannot be built from a record, so the formatter on the
        // axis stays.
        if (fmtv.value("func").toString() == "Scale Factor") {
            // factor, prefix and suffix are this axis's: one process-wide factor would relabel
            // every other scaled axis
            const double factor = fmtv.dict("parm").value("scalfactor", 1.0).toDouble();
            const QString prefix = parm.value(ak::tickPrefix.of(a)).toString();
            const QString suffix = parm.value(ak::tickSuffix.of(a)).toString();
            // The formatter carries its description along, as formatterValue can read a factor
            // from these parameters but not from the function itself.
            Dict scaled;
            scaled.insert("func", fmtv.value("func"));
            scaled.insert("parm", Dict{{QStringLiteral("scalfactor"), factor}}.toVariant());
            // Factor, prefix and suffix are captured by value, since the formatter outlives this
            // call. The tick's index is not used.
            axis.setMajorFormatter(std::make_shared<plot::FuncFormatter>(
                [factor, prefix, suffix](double v, int) { return scaledTickLabel(v, factor, prefix, suffix); },
                scaled));
        }
    } else if (!fmtname.isEmpty() && fmtname != "StrCategoryFormatter" && fmtname != "FixedFormatter" &&
               tvnformatter().contains(fmtname) &&
               (axis.majorFormatter()->className() != fmtname ||
                !pyEqual(formatterValue(*axis.majorFormatter()).toVariant(), fmtv.toVariant()))) {
        axis.setMajorFormatter(plot::makeFormatter(fmtname, fmtv));
    }
    // Reaches the labels that exist now. Labels made later take their size from the tick style,
    // which is why that is set as well.
    for (const auto &t : axis.tickLabels())
        applyFontRecord(t->font(), parm, ak::tickLabelFont.of(a));
    // the size stays with the ticks: labels are laid out again at the tick style's size
    if (const QVariant *v = parm.find(recordkeys::fontKey(recordkeys::fontKeys[3], ak::tickLabelFont.of(a))))
        axis.tickStyle(true).labelsize = v->toDouble();
    // Collected first and applied in one call per tick kind, so the settings of the major ticks
    // change together.
    Dict major, minor;
    // a key the record lacks leaves that part of the axis as it is, so a record stored without
    // it (an older figure file) still applies instead of stopping halfway
    auto tickPart = [&](Dict &rec, const char *name, const recordkeys::AxisKeyForm &form) {
        if (const QVariant *v = parm.find(form.of(a)))
            rec.insert(QString::fromLatin1(name), *v);
    };
    tickPart(major, "direction", ak::majorDirection);
    tickPart(major, "length", ak::majorLength);
    tickPart(major, "width", ak::majorWidth);
    tickPart(major, "color", ak::majorColor);
    tickPart(major, "pad", ak::majorPad);
    tickPart(minor, "direction", ak::minorDirection);
    tickPart(minor, "length", ak::minorLength);
    tickPart(minor, "width", ak::minorWidth);
    tickPart(minor, "color", ak::minorColor);
    if (const QVariant *v = parm.find(ak::tickRotation.of(a)))
        major.insert("labelrotation", *v);
    if (const QVariant *v = parm.find(ak::tickLabelColor.of(a)))
        major.insert("labelcolor", *v);
    // An empty set is not passed on: a record that names no tick settings should not touch the
    // ticks at all.
    if (!major.isEmpty())
        axis.setTickParams("major", major);
    if (!minor.isEmpty())
        axis.setTickParams("minor", minor);
    if (const QVariant *v = parm.find(ak::position.of(a))) {
        const QString pos = v->toString();
        // "unknown" is a reading of ticks that fit none of the named positions and cannot be set.
        // A position that already holds is skipped, so the label is not moved without need.
        if (pos != "unknown" && pos != axis.ticksPosition()) {
            axis.setTicksPosition(pos);
            // The x label follows its ticks to the top or the bottom; for y and z the label stays
            // where it is.
            if (x && (pos == "top" || pos == "bottom"))
                axis.setLabelPosition(pos);
        }
    }
}

Dict Chartsettings::get_zaxisparm(plot::Axes *ax) const
{
    return axisRecord(ax, 2);
}

void Chartsettings::setzaxisparm(plot::Axes *ax, const Dict &parm)
{
    applyAxisRecord(ax, 2, parm);
}

// ---- figure record ----

// A reading stores nothing (an undone title goes with its step).
Dict Chartsettings::getfigureparm() const
{
    Dict p;
    const QSizeF in = fig->sizeInches();
    // A default sized figure of 6.4 by 4.8 inches reads as 16.256 by 12.192 cm; setChartopts turns
    // it back.
    const auto cm = inchtocm({in.width(), in.height()});
    p.insert("figsize", QVariantList{cm.first, cm.second});
    p.insert("facecolor", plot::toHex(fig->facecolor(), true));
    // A chart with one cell has no ratios worth keeping, and setChartopts ignores them there as
    // well.
    if (isgrid() && gs) {
        QVariantList h, w;
        for (double r : gs->heightRatios())
            h << r;
        for (double r : gs->widthRatios())
            w << r;
        p.insert("height_ratios", h);
        p.insert("width_ratios", w);
    }
    // Gives the three figure titles one form, with the keys that setChartopts reads back.
    auto textRecord = [](const plot::Text &t) {
        Dict r;
        const plot::FontProperties &f = t.font();
        Dict font;
        font.insert("family", t.fontname());
        font.insert("style", f.style());
        font.insert("weight", fontWeightOf(f));
        font.insert("size", f.sizeInPoints());
        r.insert("label", t.text());
        r.insert("font", font.toVariant());
        r.insert("ha", t.ha());
        r.insert("va", t.get("va"));
        r.insert("pos", QVariantList{t.position().x(), t.position().y()});
        r.insert("color", plot::toHex(t.color(), true));
        return r.toVariant();
    };
    // A title that is missing gets no key, not an empty entry: setChartopts takes an entry without
    // a text as an order to remove the title.
    if (fig->suptitleText())
        p.insert("suptitle", textRecord(*fig->suptitleText()));
    if (fig->supxlabelText())
        p.insert("supxlabel", textRecord(*fig->supxlabelText()));
    if (fig->supylabelText())
        p.insert("supylabel", textRecord(*fig->supylabelText()));
    // The layout keys go in beside the others on the same level, where setChartopts looks for
    // them.
    const Dict layout = subplotsparm();
    for (auto it = layout.begin(); it != layout.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

Dict Chartsettings::subplotsparm() const
{
    Dict p;
    // a chart laid out by hand reads as such; applying its record must not re-lay it out
    p.insert("autolayout", chartopts().value("autolayout", false).toBool());
    // The margins are read from the figure while the automatic choice comes from the stored
    // record, because the figure shows the result of a layout but not how it was reached.
    const plot::SubplotParams &sp = fig->subplotpars();
    p.insert("top", sp.top);
    p.insert("bottom", sp.bottom);
    p.insert("left", sp.left);
    p.insert("right", sp.right);
    p.insert("hspace", sp.hspace);
    p.insert("wspace", sp.wspace);
    return p;
}

void Chartsettings::setSubplotsparm(const Dict &parm)
{
    static const QStringList layoutKeys = {"autolayout", "top", "bottom", "left", "right", "hspace", "wspace"};
    // setChartopts itself lets unknown keys pass and would also take a figure size or a title. The
    // stricter test here keeps a layout edit to the layout, and it runs before anything is
    // applied.
    for (auto it = parm.begin(); it != parm.end(); ++it)
        if (!layoutKeys.contains(it.key()))
            throw ValueError(QStringLiteral("'%1' is not a layout key").arg(it.key()));
    setChartopts(parm);
}

bool Chartsettings::pasteallaxesparm(const Copy &source) const
{
    // Looks at the shape of the grid alone. The number of axes is a separate question, which
    // pasteallparm asks.
    return source.grid == axgs();
}

// Applies a figure record and merges it into the stored one. The size, colour, margins and ratio
// counts are checked before the first change to the figure.
void Chartsettings::setChartopts(const Dict &parm)
{
    checkRecord(parm, {{"figsize", Kind::Pair},
                       {"facecolor", Kind::Color},
                       {"autolayout", Kind::Bool},
                       {"top", Kind::Number},
                       {"bottom", Kind::Number},
                       {"left", Kind::Number},
                       {"right", Kind::Number},
                       {"hspace", Kind::Number},
                       {"wspace", Kind::Number},
                       {"suptitle", Kind::Dict},
                       {"supxlabel", Kind::Dict},
                       {"supylabel", Kind::Dict}});
    if (const QVariant *v = parm.find("figsize")) {
        // checkRecord has made sure of two numbers; the sign is left to this test, and a size of 0
        // is refused too.
        const QVariantList l = v->toList();
        if (l[0].toDouble() <= 0 || l[1].toDouble() <= 0)
            throw ValueError(QStringLiteral("figure size must be positive"));
    }
    // Ratios count only on a grid of several cells. On any other chart they are neither checked
    // nor applied.
    const bool ratios = isgrid() && gs;
    if (ratios) {
        const auto [rows, cols] = axgs();
        // A grid of 2 rows and 3 columns takes three width ratios and two height ratios; another
        // count is refused here, before the figure size has been changed.
        if (parm.contains("width_ratios") && parm.value("width_ratios").toList().size() != cols)
            throw ValueError(
                QStringLiteral("Expected the given number of width ratios to match the number of columns of the grid"));
        if (parm.contains("height_ratios") && parm.value("height_ratios").toList().size() != rows)
            throw ValueError(
                QStringLiteral("Expected the given number of height ratios to match the number of rows of the grid"));
    }
    if (const QVariant *v = parm.find("figsize")) {
        const QVariantList l = v->toList();
        const auto in = cmtoinch({l[0].toDouble(), l[1].toDouble()});
        fig->setSizeInches(in.first, in.second);
    }
    if (const QVariant *v = parm.find("facecolor"))
        fig->setFacecolor(*v);
    if (ratios) {
        auto toVec = [](const QVariant &v) {
            std::vector<double> out;
            for (const QVariant &x : v.toList())
                out.push_back(x.toDouble());
            return out;
        };
        if (parm.contains("width_ratios"))
            gs->setWidthRatios(toVec(parm.value("width_ratios")));
        if (parm.contains("height_ratios"))
            gs->setHeightRatios(toVec(parm.value("height_ratios")));
        // The ratios live in the grid; the axes take their new places from it only with this call.
        fig->updateAxesPositions();
    }
    // a title given without a text is taken away; a record without the key leaves it alone
    QStringList removedTitles;
    for (const QString &key : {QStringLiteral("suptitle"), QStringLiteral("supxlabel"), QStringLiteral("supylabel")}) {
        const Dict t = parm.dict(key);
        // An empty label and a missing one are treated alike; what decides between removing and
        // leaving is whether the record has the key.
        if (t.value("label").toString().isEmpty()) {
            if (parm.contains(key)) {
                if (key == "suptitle")
                    fig->removeSuptitle();
                else if (key == "supxlabel")
                    fig->removeSupxlabel();
                else
                    fig->removeSupylabel();
                removedTitles << key;
            }
            continue;
        }
        const QVariantList pos = t.value("pos").toList();
        std::optional<double> px, py;
        // Without a proper pair both values stay empty and the figure is left to choose the place
        // of the title.
        if (pos.size() == 2) {
            px = pos[0].toDouble();
            py = pos[1].toDouble();
        }
        plot::TextPtr text = key == "suptitle"    ? fig->suptitle(t.value("label").toString(), px, py)
                             : key == "supxlabel" ? fig->supxlabel(t.value("label").toString(), px, py)
                                                  : fig->supylabel(t.value("label").toString(), px, py);
        // The font is applied key by key on top of what the new text has, so a title record with
        // nothing but a label is enough.
        const Dict font = t.dict("font");
        if (font.contains("family"))
            text->font().setFamily(font.value("family"));
        if (font.contains("style"))
            text->font().setStyle(font.value("style").toString());
        if (font.contains("weight"))
            text->font().setWeight(font.value("weight"));
        if (font.contains("size"))
            text->font().setSize(font.value("size").toDouble());
        if (t.contains("ha"))
            text->setHa(t.value("ha").toString());
        if (t.contains("va"))
            text->set("va", t.value("va"));
        if (t.contains("color"))
            text->setColor(t.value("color"));
    }
    // a stored false un-aligns; a record without the choice leaves the labels as they are
    if (const QVariant *v = parm.find("alignedx"))
        v->toBool() ? fig->alignXlabels() : fig->unalignXlabels();
    if (const QVariant *v = parm.find("alignedy"))
        v->toBool() ? fig->alignYlabels() : fig->unalignYlabels();
    // The record decides if it has the key, otherwise the choice stored earlier does, so changing
    // the colour of an automatically laid out chart lays it out again.
    if (parm.value("autolayout", chartopts().value("autolayout", false)).toBool()) {
        fig->tightLayout();
    } else {
        // A margin the record lacks is passed on as empty, to stay as it is; 0 could not say that,
        // being a valid margin.
        auto opt = [&](const char *k) -> std::optional<double> {
            if (const QVariant *v = parm.find(k))
                return v->toDouble();
            return std::nullopt;
        };
        fig->subplotsAdjust(opt("left"), opt("bottom"), opt("right"), opt("top"), opt("wspace"), opt("hspace"));
    }
    // Merged and not replaced, so a record with one key keeps the other settings. It must come
    // after the lookup of "autolayout", which reads the value stored before.
    Dict &stored = m_chartopts;
    for (auto it = parm.begin(); it != parm.end(); ++it)
        stored.insert(it.key(), it.value());
    // The merge has just stored the entries of removed titles, so they are taken out after it and
    // not before.
    for (const QString &key : removedTitles)
        stored.remove(key);
    // A figure record set aside as unapplied is superseded by the one that has just been applied.
    unappliedChartopts = {};
    fig->markStale();
}

// ---- settings paste ----

Chartsettings::Copy Chartsettings::copyparm() const
{
    // The copy holds records and no pointers, so it stays usable when the source chart is changed
    // or closed.
    Copy c;
    c.grid = axgs();
    c.chartopts = chartopts();
    for (auto it = axs.begin(); it != axs.end(); ++it) {
        Copy::Axes a;
        a.axtype = it.value()->axtype;
        a.record = axesparm(it.key());
        // The element list keeps the kind beside each record, because pasting pairs elements by
        // position and has to see whether the kinds agree.
        for (auto e = it.value()->elements.begin(); e != it.value()->elements.end(); ++e)
            a.elements.emplace_back(e.value()->artisttype(), e.value()->pastedRecord());
        c.axes.push_back(std::move(a));
    }
    return c;
}

// Pastes axes by position and then the figure settings. The names of the axes do not matter, so
// "ax0" can take its record from an axes called otherwise.
bool Chartsettings::pasteallparm(const Copy &source)
{
    // A different number of axes is refused before anything has changed; the caller learns of it
    // from the result and not from an exception.
    if (qsizetype(source.axes.size()) != axs.size())
        return false;
    const QStringList mine = axs.keys();
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const AxesItem &to = axesItem(mine[i]);
        const Copy::Axes &from = source.axes[size_t(i)];
        const QList<ElementPtr> toEls = to.elements.values();
        // Elements pair by index up to the shorter list. A Line2d facing another kind is passed
        // over and not matched with a later Line2d, and surplus elements on either side are left
        // alone.
        for (qsizetype j = 0; j < std::min(toEls.size(), qsizetype(from.elements.size())); ++j)
            if (toEls[j]->artisttype() == from.elements[size_t(j)].first && toEls[j]->takesPastedRecord())
                toEls[j]->setPlotparm(from.elements[size_t(j)].second);
        // A 3-D record is not pasted onto a flat axes, nor the reverse, and an axes copied without
        // a record has nothing to give.
        if (to.axtype == from.axtype && !isNone(from.record))
            axsetter(from.record.value<Dict>(), mine[i]);
    }
    // The figure comes last, because an automatic layout measures the labels and ticks that the
    // loop has just changed.
    pastecanvasparm(source.chartopts, source.grid);
    return true;
}

void Chartsettings::pastecanvasparm(const Dict &sourceChartopts, std::pair<int, int> sourceGrid)
{
    // Reduced first to what suits this grid. An empty result is not applied, as even an empty
    // record would lay the figure out again.
    const Dict fitting = pastedChartopts(sourceChartopts, sourceGrid);
    if (!fitting.isEmpty())
        setChartopts(fitting);
}

Dict Chartsettings::pastedChartopts(const Dict &sourceChartopts, std::pair<int, int> sourceGrid) const
{
    // the same grid takes the record whole, keys this chart's record lacks included
    if (sourceGrid == axgs())
        return sourceChartopts;
    // A warning only: the settings that do not depend on the grid's shape are still pasted.
    qCWarning(lcChartsettings) << "this two fig have different gridspec, some parm will lost";
    Dict rec;
    // These keys hold on a grid of any shape and are copied even when this chart's record has not
    // got them yet.
    for (const char *k : {"figsize", "facecolor", "top", "bottom", "left", "right", "hspace", "wspace"})
        if (sourceChartopts.contains(k))
            rec.insert(k, sourceChartopts.value(k));
    // the other keys this chart's record holds follow the source too, but not the grid ratios:
    // the source's fit only a grid of its own shape, and a record holding them would no longer
    // apply to this chart (nor load from its file)
    const Dict &mine = chartopts();
    // With "suptitle" in both records the source's title is taken; with it in the source alone,
    // this chart stays without one.
    for (auto it = mine.begin(); it != mine.end(); ++it)
        if (!rec.contains(it.key()) && sourceChartopts.contains(it.key()) && it.key() != "width_ratios" &&
            it.key() != "height_ratios")
            rec.insert(it.key(), sourceChartopts.value(it.key()));
    return rec;
}

}  // namespace tvn::chartdoc
