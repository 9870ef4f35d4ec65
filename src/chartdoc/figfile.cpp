#include "chartdoc/figfile.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include <QLoggingCategory>
#include <QSet>

#include "base/dictread.h"
#include "base/errormessage.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "base/version.h"
#include "config/func.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

Q_LOGGING_CATEGORY(lcFigfile, "chartcore")

namespace tvn::chartdoc {

namespace {

h5::PyValue tupleOf(const QVariantList &items)
{
    h5::PyList out;
    for (const QVariant &v : items)
        out.push_back(h5::fromVariant(v));
    return h5::PyValue::tuple(std::move(out));
}

// {"row": (a, b), "col": (c, d)} with tuples, as the file keeps it.
h5::PyValue gsindexingValue(const Dict &gsi)
{
    h5::PyDictItems items;
    for (const char *k : {"row", "col"})
        items.emplace_back(h5::PyValue(k), tupleOf(gsi.value(k).toList()));
    return h5::PyValue::dict(std::move(items));
}

void write(const h5::Group &g, const char *name, const h5::PyValue &v)
{
    h5::writeAttribute(g.id(), QString::fromLatin1(name), v);
}

QVariant read(const h5::Group &g, const char *name)
{
    return h5::toVariant(h5::readAttribute(g.id(), QString::fromLatin1(name)));
}

QVariant readOptional(const h5::Group &g, const char *name)
{
    return h5::hasAttribute(g.id(), QString::fromLatin1(name)) ? read(g, name) : QVariant();
}

std::pair<int, int> span(const QVariant &v, const QString &axname)
{
    const QVariantList l = v.toList();
    if (l.size() != 2)
        throw FormatError(QStringLiteral("axes '%1': gsindexing needs two indices per direction").arg(axname));
    const int a = int(requireInteger(l[0], "gsindexing")), b = int(requireInteger(l[1], "gsindexing"));
    // an equal pair is one cell, an unequal one the cells a ... b - 1
    return a == b ? std::pair{a, a + 1} : std::pair{a, b};
}

// What one figure record may hold: far beyond any chart a person makes, and small enough that a
// damaged file cannot make the figure build for minutes or the window lay out a text for ever.
constexpr qsizetype kMaxAxes = 10000;       // as many as the largest grid has cells
constexpr qsizetype kMaxElements = 65536;   // of one axes
constexpr qsizetype kMaxTexts = 10000;      // figure texts
constexpr qsizetype kMaxText = 1 << 20;     // characters of one text of a record
constexpr qsizetype kMaxEntries = 1 << 20;  // values of one record, nested ones counted

// A stored list of names as texts. One that is no list, or holds something other than a text, is
// refused by name: read as no names, or as the text of a number, the next save would write the
// figure without what it listed.
QStringList namesOf(const QVariant &stored, const QString &what)
{
    if (stored.typeId() != QMetaType::QVariantList && stored.typeId() != QMetaType::QStringList)
        throw FormatError(QStringLiteral("%1 is no list of names").arg(what));
    QStringList names;
    for (const QVariant &v : stored.toList()) {
        if (v.typeId() != QMetaType::QString)
            throw FormatError(QStringLiteral("%1 holds %2, which is no name").arg(what, v.toString().left(80)));
        names << v.toString();
    }
    return names;
}

// A stored list of names: each at most once, at most `limit` of them.
void checkNames(const QStringList &names, qsizetype limit, const QString &what)
{
    if (names.size() > limit)
        throw FormatError(QStringLiteral("%1 lists %2 names, more than %3").arg(what).arg(names.size()).arg(limit));
    QSet<QString> seen;
    seen.reserve(names.size());
    for (const QString &n : names) {
        if (n.size() > kMaxText)
            throw FormatError(QStringLiteral("%1 lists a name of %2 characters").arg(what).arg(n.size()));
        if (seen.contains(n))
            throw FormatError(QStringLiteral("%1 lists '%2' more than once").arg(what, n.left(80)));
        seen.insert(n);
    }
}

// A stored record within the bounds above; `entries` counts down what is left of them.
void checkRecord(const QVariant &v, const QString &what, qsizetype &entries, int depth = 0)
{
    if (--entries < 0 || depth > 64)
        throw FormatError(QStringLiteral("%1 holds more than %2 values").arg(what).arg(kMaxEntries));
    if (v.typeId() == QMetaType::QString) {
        if (v.toString().size() > kMaxText)
            throw FormatError(QStringLiteral("%1 holds a text of %2 characters").arg(what).arg(v.toString().size()));
    } else if (Dict::isDict(v)) {
        const Dict d = v.value<Dict>();
        for (auto it = d.begin(); it != d.end(); ++it) {
            if (it.key().size() > kMaxText)
                throw FormatError(QStringLiteral("%1 holds a key of %2 characters").arg(what).arg(it.key().size()));
            checkRecord(it.value(), what, entries, depth + 1);
        }
    } else if (v.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : v.toList())
            checkRecord(item, what, entries, depth + 1);
    }
}

void checkRecord(const QVariant &v, const QString &what)
{
    qsizetype entries = kMaxEntries;
    checkRecord(v, what, entries);
}

// The labels of the axes whose axis part the record lacks ({"x": ..., "y": ...}, an empty label
// left out).
Dict labelsOutsideRecord(const AxesItem &item, const QVariant &record)
{
    const Dict rec = Dict::isDict(record) ? record.value<Dict>() : Dict();
    Dict labels;
    if (!rec.contains("xaxisparm") && !item.ax->xlabel().isEmpty())
        labels.insert("x", item.ax->xlabel());
    if (!rec.contains("yaxisparm") && !item.ax->ylabel().isEmpty())
        labels.insert("y", item.ax->ylabel());
    return labels;
}

// Gives the axes back the labels labelsOutsideRecord kept (None: nothing kept); a label the record
// holds an axis part for is the record's. FormatError for anything but texts under "x" and "y".
void restoreLabelsOutsideRecord(AxesItem &item, const QVariant &record, const QVariant &labels)
{
    if (isNone(labels))
        return;
    if (!Dict::isDict(labels))
        throw FormatError(QStringLiteral("ownlabels is not a record"));
    checkRecord(labels, QStringLiteral("ownlabels"));
    const Dict rec = Dict::isDict(record) ? record.value<Dict>() : Dict();
    const Dict kept = labels.value<Dict>();
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if ((it.key() != "x" && it.key() != "y") || it.value().typeId() != QMetaType::QString)
            throw FormatError(QStringLiteral("ownlabels holds %1, not a label of x or y").arg(pyRepr(it.key())));
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        const bool x = it.key() == "x";
        if (rec.contains(x ? "xaxisparm" : "yaxisparm"))
            continue;
        x ? item.ax->setXlabel(it.value().toString()) : item.ax->setYlabel(it.value().toString());
    }
}

// One element as the file lists it: a drawn one, or one kept as the file held it.
struct StoredElement {
    QString name;
    const ChartElement *element = nullptr;
    const KeptElement *kept = nullptr;
};

// The drawn elements in their order, each kept one back at its stored place (or last, when fewer
// elements are left before it). A kept name a drawn element took after all (an element renamed
// by its record) goes to the kept one's next free name: both are written.
std::vector<StoredElement> storedOrder(const AxesItem &item)
{
    std::vector<StoredElement> order;
    for (auto e = item.elements.begin(); e != item.elements.end(); ++e)
        order.push_back({e.key(), e.value().get(), nullptr});
    for (const KeptElement &k : item.kept) {
        const auto taken = [&](const QString &n) {
            return std::any_of(order.begin(), order.end(), [&](const StoredElement &e) { return e.name == n; });
        };
        QString name = k.name;
        while (taken(name))
            name = config::nextname(name);
        const auto at = std::min<std::size_t>(std::size_t(std::max<qsizetype>(k.position, 0)), order.size());
        order.insert(order.begin() + qsizetype(at), {name, nullptr, &k});
    }
    return order;
}

LoadProblem elementProblem(const QString &axes, const QString &element, const QString &why)
{
    LoadProblem p;
    p.what = LoadProblem::What::Element;
    p.axes = axes;
    p.name = element;
    p.why = why;
    return p;
}

LoadProblem axesProblem(const QString &axes, LoadProblem::Facet facet, LoadProblem::Fate fate, const QString &why)
{
    LoadProblem p;
    p.what = LoadProblem::What::Axes;
    p.facet = facet;
    p.fate = fate;
    p.axes = axes;
    p.why = why;
    return p;
}

// A sharing the file gives that could not be made; `why` is empty when the partner is no axes.
LoadProblem sharingKept(const QString &axes, bool x, const QString &partner, const QString &why)
{
    LoadProblem p = axesProblem(axes, x ? LoadProblem::Facet::XSharing : LoadProblem::Facet::YSharing,
                                LoadProblem::Fate::KeptAsStored, why);
    p.name = partner;
    return p;
}

LoadProblem figureProblem(LoadProblem::Facet facet, const QString &name, const QString &why)
{
    LoadProblem p;
    p.what = LoadProblem::What::Figure;
    p.facet = facet;
    p.fate = LoadProblem::Fate::KeptAsStored;
    p.name = name;
    p.why = why;
    return p;
}

}  // namespace

void checkFigureRecord(const QVariant &record, const QString &what)
{
    checkRecord(record, what);
}

// One version for every file the program writes: the program's own.
QString figversion()
{
    return programVersion();
}

void writeFigureGroup(const Chartsettings &settings, const Dict &tag, const Dict &info, const h5::Group &group)
{
    write(group, "figtype", h5::PyValue(tag.value("figtype").toString()));
    write(group, "figbackend", h5::PyValue("mpl"));
    write(group, "figobjtype", h5::PyValue("2D"));
    write(group, "charttypes", h5::fromVariant(info.toVariant()));
    // the live figure record over what was applied, so the chart reopens at its size and layout
    Dict chartopts = settings.getfigureparm();
    for (auto it = settings.chartopts().begin(); it != settings.chartopts().end(); ++it)
        if (!chartopts.contains(it.key()))
            chartopts.insert(it.key(), it.value());
    if (settings.unappliedChartopts.isEmpty())
        write(group, "chartopts", h5::fromVariant(chartopts.toVariant()));
    else
        settings.unappliedChartopts.writeTo(group, QStringLiteral("chartopts"));
    const auto [rows, cols] = settings.axgs();
    write(group, "axgs", tupleOf({rows, cols}));
    QVariantList wr, hr;
    if (settings.gs) {
        for (double r : settings.gs->widthRatios())
            wr << r;
        for (double r : settings.gs->heightRatios())
            hr << r;
    } else {
        wr << 1;
        hr << 1;
    }
    write(group, "width_ratios", h5::fromVariant(wr));
    write(group, "height_ratios", h5::fromVariant(hr));
    write(group, "axeslist", h5::fromStringList(settings.axs.keys()));
    for (auto it = settings.axs.begin(); it != settings.axs.end(); ++it) {
        const AxesItem &item = *it.value();
        const h5::Group axg = h5::createPyGroup(group, it.key());
        write(axg, "axtype", h5::PyValue(item.axtype));
        if (item.unapplied.isEmpty())
            write(axg, "axesparm", h5::fromVariant(settings.axesparm(it.key())));
        else
            item.unapplied.writeTo(axg, QStringLiteral("axesparm"));
        write(axg, "gsindexing", gsindexingValue(item.gsindexing));
        QVariant xshare, yshare;
        if (item.twinedax) {
            write(axg, "twinax", tupleOf({item.twinedax->first, item.twinedax->second}));
            (item.twinedax->second == "x" ? xshare : yshare) = item.twinedax->first;
        } else {
            write(axg, "twinax", h5::PyValue());
            // the axes this one was shared onto, whose ticks it takes (the reader joins them the
            // same way round, so the ticks are counted on the same axis after a reopen); where
            // that is no axes of the figure, the first axes stored before this one that shares
            // its x (y) range
            auto partner = [&](const std::vector<plot::Axes *> &members, plot::Axes *with) {
                if (with) {
                    for (auto other = settings.axs.begin(); other != settings.axs.end(); ++other)
                        if (other.value()->ax == with)
                            return QVariant(other.key());
                } else if (members.size() > 1) {
                    return QVariant();  // the one the others were shared onto
                }
                for (auto other = settings.axs.begin(); other != it; ++other)
                    if (!other.value()->twinedax &&
                        std::find(members.begin(), members.end(), other.value()->ax) != members.end())
                        return QVariant(other.key());
                return QVariant();
            };
            xshare = partner(item.ax->sharedX(), item.ax->sharexWith());
            yshare = partner(item.ax->sharedY(), item.ax->shareyWith());
            // a sharing of the file that could not be made goes back as it came
            if (isNone(xshare) && !item.keptXshare.isEmpty())
                xshare = item.keptXshare;
            if (isNone(yshare) && !item.keptYshare.isEmpty())
                yshare = item.keptYshare;
        }
        write(axg, "xshare", h5::fromVariant(xshare));
        write(axg, "yshare", h5::fromVariant(yshare));
        // The record leaves out an axis this axes shares, and with it the label the axes gives
        // that axis of its own (the top histogram's x name, the right one's "Density"), which a
        // reopen then lost: those labels are kept beside it.
        if (const Dict labels = labelsOutsideRecord(item, settings.axesparm(it.key())); !labels.isEmpty())
            write(axg, "ownlabels", h5::fromVariant(labels.toVariant()));
        const std::vector<StoredElement> order = storedOrder(item);
        QStringList names;
        for (const StoredElement &e : order)
            names << e.name;
        write(axg, "artistlist", h5::fromStringList(names));
        for (const StoredElement &e : order) {
            if (e.element)
                e.element->save(h5::createPyGroup(axg, e.name));
            else
                e.kept->stored->copyTo(axg, e.name);
        }
    }
    Dict texts;
    for (auto it = settings.text.begin(); it != settings.text.end(); ++it)
        texts.insert(it.key(), it.value()->plotparm().toVariant());
    for (auto it = settings.keptTexts.begin(); it != settings.keptTexts.end(); ++it)
        if (!texts.contains(it.key()))
            texts.insert(it.key(), it.value());
    write(group, "figtext", h5::fromVariant(texts.toVariant()));
}

std::function<void(LoadProblems &)> stageFigureGroup(Chartsettings &settings, const h5::Group &group,
                                                     LoadProblems &problems)
{
    const auto grid = read(group, "axgs").toList();
    if (grid.size() != 2)
        throw FormatError(QStringLiteral("axgs must hold the rows and columns of the grid"));
    // Checked in the stored width: 65536 x 65536 must not wrap to a small product.
    const long long storedRows = requireInteger(grid[0], "axgs"), storedCols = requireInteger(grid[1], "axgs");
    if (storedRows < 1 || storedCols < 1 || storedRows > 10000 || storedCols > 10000 || storedRows * storedCols > 10000)
        throw FormatError(QStringLiteral("axgs (%1, %2) is not a grid").arg(storedRows).arg(storedCols));
    const int rows = int(storedRows), cols = int(storedCols);
    auto toVec = [](const QVariant &v) {
        std::vector<double> out;
        for (const QVariant &x : v.toList())
            out.push_back(requireNumber(x, "ratios"));
        return out;
    };
    std::vector<double> wr = toVec(readOptional(group, "width_ratios"));
    std::vector<double> hr = toVec(readOptional(group, "height_ratios"));
    if (wr.size() != size_t(cols))
        wr.clear();
    if (hr.size() != size_t(rows))
        hr.clear();

    QStringList names;
    if (h5::hasAttribute(group.id(), "axeslist"))
        names = namesOf(read(group, "axeslist"), QStringLiteral("the axes list"));
    else
        for (const QString &c : group.children())
            if (group.isGroup(c))
                names << c;
    // a figure without axes is refused by name rather than opened as a blank window without a word
    if (names.isEmpty())
        throw FormatError(QStringLiteral("the figure holds no axes"));
    checkNames(names, kMaxAxes, QStringLiteral("the axes list"));

    // The whole structure is checked before the figure gets a single axes.
    struct Pending {
        QString name, axtype;
        Dict gsi;
        QVariantList twin;
        QVariant record;
        QStringList elements;
        QString xshare, yshare;
    };
    std::vector<Pending> pending;
    for (const QString &name : names) {
        if (!group.isGroup(name))
            throw FormatError(QStringLiteral("axes '%1' is listed but not stored").arg(name));
        const h5::Group axg = group.openGroup(name);
        Pending p;
        p.name = name;
        p.axtype = readOptional(axg, "axtype").toString();
        // a kind of axes this program does not draw is drawn as plain axes and keeps its name
        if (p.axtype.isEmpty())
            p.axtype = QStringLiteral("default");
        p.gsi = readOptional(axg, "gsindexing").value<Dict>();
        const QVariant twin = readOptional(axg, "twinax");
        // a twin link that is no list would open the axes as a plain one, and save it so
        if (twin.isValid() && !isNone(twin) && twin.typeId() != QMetaType::QVariantList &&
            twin.typeId() != QMetaType::QStringList)
            throw FormatError(QStringLiteral("axes '%1': twinax must hold its parent and axis").arg(name));
        p.twin = twin.toList();
        p.record = readOptional(axg, "axesparm");
        p.xshare = readOptional(axg, "xshare").toString();
        p.yshare = readOptional(axg, "yshare").toString();
        if (!isNone(p.record) && !Dict::isDict(p.record))
            throw FormatError(QStringLiteral("axes '%1': axesparm is not a record").arg(name));
        if (h5::hasAttribute(axg.id(), "artistlist"))
            p.elements = namesOf(read(axg, "artistlist"), QStringLiteral("the element list of axes '%1'").arg(name));
        checkNames(p.elements, kMaxElements, QStringLiteral("the element list of axes '%1'").arg(name));
        checkRecord(p.record, QStringLiteral("the record of axes '%1'").arg(name));
        if (!p.twin.isEmpty()) {
            if (p.twin.size() != 2)
                throw FormatError(QStringLiteral("axes '%1': twinax must hold its parent and axis").arg(name));
        } else {
            const auto r = span(p.gsi.value("row"), name), c = span(p.gsi.value("col"), name);
            if (r.first < 0 || r.second > rows || c.first < 0 || c.second > cols || r.first >= r.second ||
                c.first >= c.second)
                throw FormatError(
                    QStringLiteral("axes '%1' lies outside its %2 x %3 grid").arg(name).arg(rows).arg(cols));
        }
        pending.push_back(std::move(p));
    }
    // Twins are made after every axes of its own cell, in list order: a twin's parent is such an
    // axes, or a twin listed before it.
    {
        QSet<QString> made;
        for (const Pending &p : pending)
            if (p.twin.isEmpty())
                made.insert(p.name);
        for (const Pending &p : pending) {
            if (p.twin.isEmpty())
                continue;
            const QString parent = p.twin[0].toString();
            if (parent == p.name || !made.contains(parent))
                throw FormatError(QStringLiteral("axes '%1' is the twin of '%2', which is no axes of the figure")
                                      .arg(p.name, parent));
            made.insert(p.name);
        }
    }
    const QVariant figtext = readOptional(group, "figtext");
    // A figure record that cannot be read (cut, changed, not a pickle) is kept byte for byte and
    // written back until the user sets the figure record: the defaults the figure shows would
    // otherwise be saved over the stored size and colour.
    QVariant chartopts;
    QString chartoptsDamage;
    try {
        chartopts = readOptional(group, "chartopts");
        if (!isNone(chartopts) && !Dict::isDict(chartopts))
            chartoptsDamage =
                QStringLiteral("it holds %1, not a record").arg(QString::fromLatin1(chartopts.typeName()));
    } catch (const std::exception &e) {
        chartoptsDamage = errorMessage(e);
    }
    std::shared_ptr<const h5::StoredAttribute> keptChartopts;
    if (!chartoptsDamage.isEmpty()) {
        chartopts = QVariant();
        keptChartopts = std::make_shared<const h5::StoredAttribute>(group, QStringLiteral("chartopts"));
    }
    checkRecord(figtext, QStringLiteral("the figure texts"));
    if (Dict::isDict(figtext) && figtext.value<Dict>().size() > kMaxTexts)
        throw FormatError(QStringLiteral("the figure holds more than %1 texts").arg(kMaxTexts));
    checkRecord(chartopts, QStringLiteral("the figure record"));

    plot::Figure &fig = *settings.fig;
    settings.gs = fig.addGridspec(rows, cols, {}, wr, hr);
    for (const Pending &p : pending) {
        if (!p.twin.isEmpty())
            continue;
        const auto r = span(p.gsi.value("row"), p.name), c = span(p.gsi.value("col"), p.name);
        const bool drawn = p.axtype == "3d" || p.axtype == "polar";
        plot::Axes *ax =
            fig.addSubplot(settings.gs->span(r.first, r.second, c.first, c.second), drawn ? p.axtype : QString());
        settings.addaxs(ax, p.name, p.axtype, p.gsi);
    }
    for (const Pending &p : pending) {
        if (p.twin.isEmpty())
            continue;
        const auto added = settings.add_twinax(p.twin[0].toString(), p.twin[1].toString());
        if (added.second != p.name) {
            // a twin stored under a name of its own keeps it
            settings.renameaxes(added.second, p.name);
        }
    }
    // shared ranges once every axes exists, whichever of a pair is stored first
    for (const Pending &p : pending)
        for (const auto &[partner, x] : {std::pair{p.xshare, true}, std::pair{p.yshare, false}}) {
            if (partner.isEmpty() || partner == p.name)
                continue;
            AxesItem &item = settings.axesItem(p.name);
            if (!settings.axs.contains(partner)) {
                (x ? item.keptXshare : item.keptYshare) = partner;
                problems << sharingKept(p.name, x, partner, QString());
                continue;
            }
            plot::Axes *ax = settings.axesItem(p.name).ax, *other = settings.axesItem(partner).ax;
            const std::vector<plot::Axes *> members = x ? ax->sharedX() : ax->sharedY();
            if (std::find(members.begin(), members.end(), other) != members.end())
                continue;
            // either side may join the other's group; two groups of their own stay apart
            const std::vector<plot::Axes *> theirs = x ? other->sharedX() : other->sharedY();
            try {
                if (members.size() <= 1)
                    x ? ax->sharex(other) : ax->sharey(other);
                else if (theirs.size() <= 1)
                    x ? other->sharex(ax) : other->sharey(ax);
                else
                    throw ValueError(
                        QStringLiteral("both axes share their %1 axis with others already").arg(x ? "x" : "y"));
            } catch (const std::exception &e) {
                (x ? item.keptXshare : item.keptYshare) = partner;
                problems << sharingKept(p.name, x, partner, errorMessage(e));
            }
        }
    // Every element is read before the first is drawn, and drawn in the stored order: the draw order
    // of artists with equal z-order is the order they were added in.
    struct StagedElement {
        QString axes, name;
        qsizetype position;  // in the stored element list
        ElementPtr element;
        std::function<void()> draw;
    };
    std::vector<StagedElement> staged;
    for (const Pending &p : pending) {
        AxesItem &item = settings.axesItem(p.name);
        const h5::Group axg = group.openGroup(p.name);
        for (qsizetype i = 0; i < p.elements.size(); ++i) {
            const QString &el = p.elements[i];
            try {
                const h5::Group eg = axg.openGroup(el);
                const QString kind = h5::toVariant(h5::readAttribute(eg.id(), "artisttype")).toString();
                ElementPtr obj;
                try {
                    obj = makeElement(kind);
                } catch (const KeyError &) {
                    throw FormatError(QStringLiteral("this build has no element of kind '%1'").arg(kind.left(80)));
                }
                std::function<void()> draw = obj->stage(item.ax, eg);
                staged.push_back({p.name, el, i, std::move(obj), std::move(draw)});
            } catch (const std::exception &e) {
                // one unreadable part costs only itself, not the figure; what was left out is reported
                // (an element's group is kept as stored and written back in its place, so the next
                // save loses nothing of it); a key the element's reader missed reads as the key alone
                QString reason = errorMessage(e);
                if (dynamic_cast<const KeyError *>(&e) && reason.startsWith('\'') && reason.endsWith('\'') &&
                    !reason.contains(' '))
                    reason += QStringLiteral(" is missing");
                LoadProblem problem = elementProblem(p.name, el, reason);
                if (axg.isGroup(el)) {
                    try {
                        item.kept.push_back({el, i, std::make_shared<const h5::StoredGroup>(axg, el)});
                        problem.fate = LoadProblem::Fate::KeptAsStored;
                    } catch (const std::exception &copy) {
                        problem.keepFailure = errorMessage(copy);
                    }
                }
                problems << problem;
                qCWarning(lcFigfile).noquote() << "element not loaded:" << problem.text();
            }
        }
    }
    // each axes' record, and the labels kept beside it (files written before they were kept have
    // none)
    std::vector<std::tuple<QString, QVariant, QVariant>> records;
    for (const Pending &p : pending)
        records.emplace_back(p.name, p.record, readOptional(group.openGroup(p.name), "ownlabels"));
    return [&settings, staged = std::move(staged), records = std::move(records), figtext, chartopts, keptChartopts,
            chartoptsDamage](LoadProblems &problems) {
        for (const StagedElement &s : staged) {
            try {
                s.draw();
                settings.addartist(s.axes, s.element->name().isEmpty() ? s.name : s.element->name(), s.element);
            } catch (const std::exception &e) {
                // what it drew before it failed goes, as it never joins the figure; the drawing
                // touches no file, so keepUndrawn keeps its group once the file is at hand
                try {
                    s.element->remove();
                } catch (const std::exception &) {
                }
                settings.axesItem(s.axes).undrawn.push_back({s.name, s.position});
                problems << elementProblem(s.axes, s.name, errorMessage(e));
                qCWarning(lcFigfile).noquote() << "element not drawn:" << problems.last().text();
            }
        }
        // records last: limits and ticks then describe the loaded data
        for (const auto &[name, record, labels] : records) {
            if (isNone(record)) {
                qCInfo(lcFigfile).noquote() << "axes" << name << "has no stored record";
            } else {
                try {
                    settings.axsetter(record.value<Dict>(), name);
                } catch (const std::exception &e) {
                    // the axes shows its own look; the file's record goes back as it came
                    settings.axesItem(name).unapplied = UnappliedRecord(record.value<Dict>());
                    problems << axesProblem(name, LoadProblem::Facet::Record, LoadProblem::Fate::KeptAsStored,
                                            errorMessage(e));
                }
            }
            try {
                restoreLabelsOutsideRecord(settings.axesItem(name), record, labels);
            } catch (const std::exception &e) {
                problems << axesProblem(name, LoadProblem::Facet::Labels, LoadProblem::Fate::LeftOut, errorMessage(e));
            }
        }
        if (Dict::isDict(figtext)) {
            const Dict texts = figtext.value<Dict>();
            for (auto it = texts.begin(); it != texts.end(); ++it) {
                try {
                    const auto rec = recordArg(it.value(), "figtext");
                    settings.text.insert(it.key(),
                                         Canvascaption::create(settings.fig.get(), rec.value_or(Dict()), it.key()));
                } catch (const std::exception &e) {
                    settings.keptTexts.insert(it.key(), it.value());
                    problems << figureProblem(LoadProblem::Facet::Text, it.key(), errorMessage(e));
                }
            }
        }
        if (Dict::isDict(chartopts)) {
            try {
                settings.setChartopts(chartopts.value<Dict>());
            } catch (const std::exception &e) {
                settings.unappliedChartopts = UnappliedRecord(chartopts.value<Dict>());
                problems << figureProblem(LoadProblem::Facet::Record, QString(), errorMessage(e));
            }
        }
        if (keptChartopts) {
            settings.unappliedChartopts = UnappliedRecord(keptChartopts);
            problems << figureProblem(LoadProblem::Facet::Record, QString(), chartoptsDamage.left(200));
        }
    };
}

LoadProblems readFigureGroup(Chartsettings &settings, const h5::Group &group)
{
    LoadProblems problems;
    stageFigureGroup(settings, group, problems)(problems);
    keepUndrawn(settings, group, problems);
    return problems;
}

void keepUndrawn(Chartsettings &settings, const h5::Group &group, LoadProblems &problems)
{
    for (auto a = settings.axs.begin(); a != settings.axs.end(); ++a) {
        AxesItem &item = *a.value();
        for (const auto &[name, position] : std::exchange(item.undrawn, {})) {
            try {
                const h5::Group axg = group.openGroup(a.key());
                KeptElement kept{name, position, std::make_shared<const h5::StoredGroup>(axg, name)};
                // in stored order among those kept at the reading
                const auto at = std::find_if(item.kept.begin(), item.kept.end(),
                                             [&](const KeptElement &k) { return k.position > position; });
                item.kept.insert(at, std::move(kept));
            } catch (const std::exception &e) {
                qCWarning(lcFigfile).noquote() << "element not kept:" << a.key() << name << errorMessage(e);
                continue;
            }
            qCInfo(lcFigfile).noquote() << "element kept as stored:" << a.key() << name;
            for (LoadProblem &p : problems)
                if (p.what == LoadProblem::What::Element && p.axes == a.key() && p.name == name) {
                    p.fate = LoadProblem::Fate::KeptAsStored;
                    break;
                }
        }
    }
}

}  // namespace tvn::chartdoc
