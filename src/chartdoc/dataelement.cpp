/*
 * Keeps chart elements whose data are named columns: it draws them, takes them off, copies them
 * and moves them to and from figure-file groups. Subclasses supply draw(), readRecord() and
 * applyRecord(). Creating, copying and staging share one order: set the data, draw, stamp the name
 * on the new artists, then read m_parm back from what was drawn. That record is the accepted look,
 * which undoing a removal and refusing a bad record both fall back on. The free functions after
 * the class translate between line properties and records, and between stored groups and plain
 * vectors.
 */
#include "chartdoc/dataelement.h"

#include <algorithm>
#include <cmath>

#include <QLoggingCategory>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/recordkeys.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colorbar.h"
#include "plot/colors.h"

Q_LOGGING_CATEGORY(lcDataelement, "tvn.dataelement")

namespace tvn::chartdoc {

namespace {

// Removing what is already off its axes is no fault here (undo and remove may meet).
void takeOffQuietly(const plot::ArtistPtr &a)
{
    // Only ValueError is swallowed; any other exception still reaches the caller of takeOff().
    try {
        a->remove();
    } catch (const ValueError &) {
    }
}

}  // namespace

// With no axes, axobname is stored from an empty variant, so the key is still present. A group
// holding just these four keys has no datalabel, and stage() then takes its columns to be x and y.
h5::PyDictItems elementInfo(const QString &kind, const QString &name, const Dict &parm, const plot::Axes *ax)
{
    h5::PyDictItems info;
    info.emplace_back(h5::PyValue("objtype"), h5::PyValue(kind));
    info.emplace_back(h5::PyValue("name"), h5::PyValue(name));
    info.emplace_back(h5::PyValue("plotparm"), h5::fromVariant(parm.toVariant()));
    info.emplace_back(h5::PyValue("axobname"), h5::fromVariant(ax ? ax->property("obname") : QVariant()));
    return info;
}

// The kind is also written as an attribute of its own, so it can be read without unpacking the
// artistinfo dictionary.
void writeElementInfo(const h5::Group &group, const QString &kind, h5::PyDictItems info)
{
    h5::writeAttribute(group.id(), "artistinfo", h5::PyValue::dict(std::move(info)));
    h5::writeAttribute(group.id(), "artisttype", h5::PyValue(kind));
}

QString hexAlpha(const QVariant &color)
{
    return plot::toHex(color, true);
}

plot::SharedValues finiteValues(const plot::SharedValues &v)
{
    // When nothing has to go, the input itself is returned and no new vector is built; empty input
    // takes this path too. Otherwise the result is shorter and its positions shift: {1, NaN, 3}
    // becomes {1, 3}, so it no longer lines up row by row with a sibling column.
    if (std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); }))
        return v;
    std::vector<double> out;
    out.reserve(v.size());
    for (double x : v)
        if (std::isfinite(x))
            out.push_back(x);
    return out;
}

// "Time" with unit "s" gives "Time/s"; an empty unit gives "Time" without the slash.
QString Dataelement::axisLabel(const QString &name, const QString &unit)
{
    return unit.isEmpty() ? name : name + QLatin1Char('/') + unit;
}

void Dataelement::create(plot::Axes *ax, Columns data, QStringList longnames, QStringList units, const Dict &options)
{
    // Lengths are compared before any member changes, so refused data leave the element as it was.
    // Empty data skip the loop, so front() is not reached on an empty list. save() relies on this
    // check when it takes the row count from the first column.
    for (const Column &c : data)
        if (c.values.size() != data.front().values.size())
            throw ValueError(QStringLiteral("column '%1' holds %2 values where '%3' holds %4")
                                 .arg(c.key)
                                 .arg(c.values.size())
                                 .arg(data.front().key)
                                 .arg(data.front().values.size()));
    m_ax = ax;
    m_data = std::move(data);
    m_longnames = std::move(longnames);
    m_units = std::move(units);
    m_options = options;
    m_removed = false;
    draw();
    // The name is stamped after draw() because setName() reaches just the artists that exist at
    // that moment. An element without a name takes its kind as the name.
    setName(m_name.isEmpty() ? QStringLiteral("%1").arg(artisttype()) : m_name);
    if (labelsAxes()) {
        // value() yields an empty text past the end of the list, so a name without a matching unit
        // is shown alone. An axis with no long name given keeps the label it has.
        if (!m_longnames.isEmpty())
            ax->setXlabel(axisLabel(m_longnames.value(0), m_units.value(0)));
        if (m_longnames.size() > 1)
            ax->setYlabel(axisLabel(m_longnames.value(1), m_units.value(1)));
    }
    dressAxes();
    // Read last, so that the record describes the finished drawing; setPlotparm() goes back to it
    // when a later record is refused.
    m_parm = readRecord();
}

void Dataelement::setName(const QString &name)
{
    m_name = name;
    for (const plot::ArtistPtr &a : m_artists)
        a->setProperty("obname", name);
}

// The first column with this key wins, and null means there is none. The pointer refers into
// m_data, so it must not be kept across a change of the columns.
const plot::SharedValues *Dataelement::column(const QString &key) const
{
    for (const Column &c : m_data)
        if (c.key == key)
            return &c.values;
    return nullptr;
}

// Unlike column(), this returns every column stored under a repeated key, in stored order. The
// pointers have the same limited life.
std::vector<const plot::SharedValues *> Dataelement::columns(const QString &key) const
{
    std::vector<const plot::SharedValues *> out;
    for (const Column &c : m_data)
        if (c.key == key)
            out.push_back(&c.values);
    return out;
}

// Clears what is drawn but leaves m_data, m_options and m_parm alone, which is what lets restore()
// draw again. The lists are emptied so that a following draw() does not start with artists already
// taken off.
void Dataelement::takeOff()
{
    if (m_colorbar && !m_colorbar->removed())
        m_colorbar->remove();
    m_colorbar.reset();
    for (const plot::ContainerPtr &c : m_containers)
        takeOffQuietly(c);
    for (const plot::ArtistPtr &a : m_artists)
        takeOffQuietly(a);
    m_containers.clear();
    m_artists.clear();
}

// A second call does nothing. The flag set here is also what restore() requires before it draws,
// so an element still on its axes is not drawn twice.
void Dataelement::remove()
{
    if (m_removed)
        return;
    takeOff();
    m_removed = true;
}

void Dataelement::restore()
{
    if (!m_removed || !m_ax)
        return;
    // drawn afresh from the kept columns and record: the look is the record's
    m_removed = false;
    draw();
    setName(m_name);
    // Applied directly and not through setPlotparm(): m_parm is already the wanted record, and
    // there is no older look to return to.
    applyRecord(m_parm);
}

void Dataelement::setPlotparm(const Dict &parm)
{
    try {
        applyRecord(parm);
        // Stored only once applyRecord() has succeeded, so in the handler below m_parm is still
        // the previous record.
        m_parm = parm;
    } catch (const std::exception &) {
        // the old look goes back (no half-applied look stays drawn) and the refusal goes on to the caller
        qCCritical(lcDataelement) << "newparm has error, return old parm";
        // A failure while going back is logged and kept inside this inner block, so that it cannot
        // replace the exception the caller needs to see.
        try {
            applyRecord(m_parm);
        } catch (const std::exception &e) {
            qCWarning(lcDataelement).noquote() << m_name << ": the old look could not be put back:" << e.what();
        }
        // The inner handler has ended by now, so this rethrows the refusal of the new record, not
        // an error from putting the old one back.
        throw;
    }
}

ElementPtr Dataelement::copy(plot::Axes *target) const
{
    // The new element is built from its kind, so a subclass must be known to makeElement() under
    // its artisttype(). The cast gives null when that kind is no Dataelement.
    auto el = std::dynamic_pointer_cast<Dataelement>(makeElement(artisttype()));
    if (!el)
        throw TypeError(QStringLiteral("'%1' is not an element over columns").arg(artisttype()));
    el->m_name = m_name;
    el->m_ax = target;
    el->m_data = m_data;
    el->m_longnames = m_longnames;
    el->m_units = m_units;
    el->m_options = m_options;
    // Runs before draw() so that a subclass can hand over state of its own that drawing depends
    // on.
    prepareCopy(*el);
    el->draw();
    el->setName(m_name);
    // The fresh look is recorded first, so that setPlotparm() has a valid record to return to if
    // it refuses the copied one.
    el->m_parm = el->readRecord();
    el->setPlotparm(m_parm);
    return el;
}

void Dataelement::save(const h5::Group &group) const
{
    h5::FrameData f;
    // The first column stands for all, since they share one length; an element without columns
    // stores zero rows.
    const size_t n = m_data.empty() ? 0 : m_data.front().values.size();
    const QStringList saved = savedKeys();
    f.index = h5::Axis::range(n);
    QStringList labels;
    for (const Column &c : m_data) {
        // An empty savedKeys() means that every column is stored. Labels and frame columns grow
        // together, so label i names frame column i, the pairing stage() depends on. With columns
        // x, y, fit and saved keys x, y, the frame has two columns and datalabel is (x, y).
        if (!saved.isEmpty() && !saved.contains(c.key))
            continue;
        h5::ColumnData cd;
        const std::vector<double> values = c.values.toVector();
        cd.f64.assign(values.begin(), values.end());
        f.data.push_back(std::move(cd));
        labels << c.key;
    }
    f.columns = h5::Axis::range(size_t(labels.size()));
    h5::PyDictItems info;
    info.emplace_back(h5::PyValue("objtype"), h5::PyValue(artisttype()));
    info.emplace_back(h5::PyValue("name"), h5::PyValue(m_name));
    // names, units and options are stored so a reload keeps them
    info.emplace_back(h5::PyValue("longnames"), tupleOf(m_longnames));
    info.emplace_back(h5::PyValue("units"), tupleOf(m_units));
    info.emplace_back(h5::PyValue("plotparm"), h5::fromVariant(m_parm.toVariant()));
    info.emplace_back(h5::PyValue("axobname"), h5::fromVariant(m_ax ? m_ax->property("obname") : QVariant()));
    info.emplace_back(h5::PyValue("datalabel"), tupleOf(labels));
    info.emplace_back(h5::PyValue("options"), h5::fromVariant(m_options.toVariant()));
    h5::putFrame(group, dataNode(), f);
    writeElementInfo(group, artisttype(), std::move(info));
}

// Works in two steps: the group is read and checked here, and drawing waits until the returned
// function is called. That function captures `this`, so the element must outlive it. The group is
// not needed any more by then, as name and record are captured by value.
std::function<void()> Dataelement::stage(plot::Axes *ax, const h5::Group &group)
{
    m_ax = ax;
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    // a group of the four keys alone (objtype, name, plotparm, axobname) holds x and y
    const QVariant *stored = info.find("datalabel");
    const QStringList labels =
        stored ? textsOf(*stored, QStringLiteral("element '%1': datalabel").arg(name)) : QStringList{"x", "y"};
    // An empty dataKeys() accepts any label.
    const QStringList allowed = dataKeys();
    for (const QString &l : labels)
        if (!allowed.isEmpty() && !allowed.contains(l))
            throw FormatError(QStringLiteral("element '%1': data label '%2' is not one of %3")
                                  .arg(name, l, allowed.join(QStringLiteral(", "))));
    const h5::FrameData f = h5::getFrame(group, dataNode());
    // Surplus frame columns are tolerated and ignored: three columns with two labels load the
    // first two. Too few would make the indexing below run past the end.
    if (f.cols() < size_t(labels.size()))
        throw FormatError(QStringLiteral("element '%1' stores %2 columns for %3 data labels")
                              .arg(name)
                              .arg(f.cols())
                              .arg(labels.size()));
    Columns data;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (f.data[size_t(i)].dtype != DType::Float64 && f.data[size_t(i)].dtype != DType::Int64)
            throw FormatError(QStringLiteral("element '%1': column %2 is not float64").arg(name).arg(i));
        // Int64 columns are accepted and become doubles here.
        data.push_back({labels[i], numericValues(f.data[size_t(i)], name)});
    }
    const auto parm = recordArg(info.value("plotparm"), "plotparm");
    // groups of the older layouts store no names and no options: the defaults; damaged ones are
    // refused, so the group is kept as stored rather than saved back with the defaults
    const QVariant *longnames = info.find("longnames"), *units = info.find("units");
    QStringList names =
        longnames ? textsOf(*longnames, QStringLiteral("element '%1': longnames").arg(name)) : QStringList{"X", "Y"};
    QStringList unitTexts =
        units ? textsOf(*units, QStringLiteral("element '%1': units").arg(name)) : QStringList{"", ""};
    const QVariant options = info.value("options");
    if (info.contains("options") && !Dict::isDict(options))
        throw FormatError(
            QStringLiteral("element '%1': options must be a dictionary, not %2").arg(name, pyTypeName(options)));
    // From here on nothing is refused, so name, columns, labels and options change together or not
    // at all.
    m_name = name;
    m_data = std::move(data);
    m_longnames = std::move(names);
    m_units = std::move(unitTexts);
    m_options = Dict::isDict(options) ? options.value<Dict>() : Dict();
    m_removed = false;
    return [this, name, parm] {
        draw();
        setName(name);
        // The drawn look becomes m_parm before the stored one is tried, giving setPlotparm()
        // something to return to.
        m_parm = readRecord();
        applyStoredLook(name, parm);
    };
}

void Dataelement::updateLimits()
{
    if (m_ax)
        m_ax->relim();
}

}  // namespace tvn::chartdoc

namespace tvn::chartdoc {

namespace {

// record key -> line property, in record order: the label, the stroke with its draw style, then
// the marker rows
const std::vector<std::pair<const char *, const char *>> &lineKeys()
{
    // Built once, on the first call. Reading and applying both walk this table, so a record read
    // from a line has each key that applying it asks for; a new row therefore becomes required in
    // stored records as well.
    static const std::vector<std::pair<const char *, const char *>> keys = [] {
        namespace k = recordkeys;
        std::vector<std::pair<const char *, const char *>> out = {{k::linelabel, "label"}};
        out.emplace_back(k::stroke[0].key, k::stroke[0].property);
        out.emplace_back(k::stroke[1].key, k::stroke[1].property);
        out.emplace_back(k::drawstyle, "drawstyle");
        out.emplace_back(k::stroke[2].key, k::stroke[2].property);
        for (const k::KeyProperty &m : k::marker)
            out.emplace_back(m.key, m.property);
        return out;
    }();
    return keys;
}

const std::vector<std::pair<const char *, const char *>> &markerKeys()
{
    static const std::vector<std::pair<const char *, const char *>> keys = [] {
        std::vector<std::pair<const char *, const char *>> out = {{recordkeys::linelabel, "label"}};
        for (const recordkeys::KeyProperty &m : recordkeys::marker)
            out.emplace_back(m.key, m.property);
        return out;
    }();
    return keys;
}

Dict readKeys(const plot::Line2D &line, const std::vector<std::pair<const char *, const char *>> &keys)
{
    Dict out;
    for (const auto &[key, prop] : keys) {
        QVariant v = line.get(QString::fromLatin1(prop));
        // The line colour is the one value rewritten on reading, into hex with alpha; the others
        // go into the record as the line reports them.
        if (QLatin1String(key) == QLatin1String("linecolor"))
            v = hexAlpha(v);
        out.insert(QString::fromLatin1(key), v);
    }
    return out;
}

void applyKeys(plot::Line2D &line, const Dict &parm, const std::vector<std::pair<const char *, const char *>> &keys,
               bool unconnected)
{
    Dict props;
    // All values are collected before the line is touched, so a missing key cannot leave it half
    // changed.
    for (const auto &[key, prop] : keys)
        props.insert(QString::fromLatin1(prop), requiredValue(parm, key));
    // Set after the loop so that it overrides any linestyle from the record: marker elements draw
    // points without a connecting stroke.
    if (unconnected)
        props.insert(QStringLiteral("linestyle"), QStringLiteral("None"));
    // Looked up by property name, not record key, so each table passed in needs a row for
    // markersize. Both ends of the range are allowed: 0 and 1000 pass, while -1, 1000.5, NaN and
    // infinity throw.
    const double size = requireNumber(props.value("markersize"), "markersize");
    // a size from a file must not make the marker cache allocate without bound
    if (!std::isfinite(size) || size < 0 || size > 1000)
        throw ValueError(QStringLiteral("markersize must lie in [0, 1000], not %1").arg(size));
    // The properties go to a throwaway line first; a value that set() refuses by throwing does so
    // here, before the drawn line has changed.
    plot::Line2D scratch;
    scratch.set(props);
    line.set(props);
}

}  // namespace

Dict lineRecord(const plot::Line2D &line)
{
    return readKeys(line, lineKeys());
}

Dict markerRecord(const plot::Line2D &line)
{
    return readKeys(line, markerKeys());
}

void applyLineRecord(plot::Line2D &line, const Dict &parm)
{
    applyKeys(line, parm, lineKeys(), false);
}

void applyMarkerRecord(plot::Line2D &line, const Dict &parm)
{
    applyKeys(line, parm, markerKeys(), true);
}

// ---- figure-file pieces the element groups share ----

h5::PyValue tupleOf(const QStringList &items)
{
    h5::PyList out;
    for (const QString &s : items)
        out.push_back(h5::PyValue(s));
    return h5::PyValue::tuple(std::move(out));
}

QStringList textsOf(const QVariant &v, const QString &what)
{
    // A bare text is refused, not split into characters, and one wrong item refuses the whole
    // sequence: ("x", 3) throws. An empty sequence passes and gives an empty list.
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        throw FormatError(QStringLiteral("%1 must be a sequence of texts, not %2").arg(what, pyTypeName(v)));
    QStringList out;
    for (const QVariant &x : v.toList()) {
        if (x.typeId() != QMetaType::QString)
            throw FormatError(
                QStringLiteral("%1 must be a sequence of texts, not one holding %2").arg(what, pyTypeName(x)));
        out << x.toString();
    }
    return out;
}

Dict storedInfo(const h5::Group &group)
{
    const QVariant info = h5::toVariant(h5::readAttribute(group.id(), "artistinfo"));
    if (!Dict::isDict(info))
        throw FormatError(QStringLiteral("artistinfo must be a dictionary, not %1").arg(pyTypeName(info)));
    return info.value<Dict>();
}

// The index comes from `rows` alone and is not compared with the columns, so the caller must pass
// columns of exactly that length.
h5::FrameData frameOf(const std::vector<const plot::SharedValues *> &cols, size_t rows)
{
    h5::FrameData f;
    f.columns = h5::Axis::range(cols.size());
    f.index = h5::Axis::range(rows);
    for (const plot::SharedValues *c : cols) {
        h5::ColumnData cd;
        const std::vector<double> values = c->toVector();
        cd.f64.assign(values.begin(), values.end());
        f.data.push_back(std::move(cd));
    }
    return f;
}

h5::FrameData frameOf(const std::vector<const std::vector<double> *> &cols, size_t rows)
{
    h5::FrameData f;
    f.columns = h5::Axis::range(cols.size());
    f.index = h5::Axis::range(rows);
    for (const std::vector<double> *c : cols) {
        h5::ColumnData cd;
        cd.f64.assign(c->begin(), c->end());
        f.data.push_back(std::move(cd));
    }
    return f;
}

void Dataelement::applyStoredLook(const QString &name, const std::optional<Dict> &parm)
{
    // Without a stored record the element keeps the look draw() gave it, which m_parm already
    // describes.
    if (!parm)
        return;
    try {
        setPlotparm(*parm);
    } catch (const std::exception &e) {
        // passed on: the reader keeps the group as stored and names the element, where the fresh
        // look would be saved over the stored one
        qCWarning(lcDataelement).noquote() << "element" << name << ": stored look refused:" << e.what();
        throw;
    }
}

std::vector<double> numericValues(const h5::ColumnData &c, const QString &what)
{
    if (c.dtype == DType::Float64)
        return std::vector<double>(c.f64.begin(), c.f64.end());
    // Whole numbers beyond 2^53 in size may be rounded, as a double cannot hold each of them:
    // 9007199254740993 becomes 9007199254740992.
    if (c.dtype == DType::Int64)
        return std::vector<double>(c.i64.begin(), c.i64.end());
    throw FormatError(QStringLiteral("%1 holds %2 values, not numbers").arg(what, dtypeName(c.dtype)));
}

std::vector<std::vector<double>> float64Columns(const h5::FrameData &f, const QString &what)
{
    std::vector<std::vector<double>> out;
    for (size_t i = 0; i < f.cols(); ++i) {
        // Checked ahead of numericValues() so that the error can tell which column is at fault.
        if (f.data[i].dtype != DType::Float64 && f.data[i].dtype != DType::Int64)
            throw FormatError(QStringLiteral("%1: column %2 is not float64").arg(what).arg(i));
        out.push_back(numericValues(f.data[i], what));
    }
    return out;
}

// Accepts two stored forms of the same data, a series or a frame with a single column. A frame
// with no columns is refused like one with several.
h5::ColumnData oneDimensional(const h5::Group &group, const QString &key, const QString &what)
{
    if (!h5::isFrameGroup(h5::openKey(group, key)))
        return h5::getSeries(group, key).values;
    h5::FrameData f = h5::getFrame(group, key);
    if (f.cols() != 1)
        throw FormatError(QStringLiteral("%1 holds %2 columns, not 1").arg(what).arg(f.cols()));
    return std::move(f.data.front());
}

void putNumberSeries(const h5::Group &group, const QString &key, const std::vector<double> &values)
{
    h5::SeriesData s;
    s.index = h5::Axis::range(values.size());
    s.values.dtype = DType::Float64;
    s.values.f64.assign(values.begin(), values.end());
    h5::putSeries(group, key, s);
}

// A None record is refused by the check below, where stage() accepts an absent one and keeps the
// default look.
Dict requiredRecord(const Dict &parm, const char *key)
{
    const auto r = recordArg(requiredValue(parm, key), key);
    if (!r)
        throw TypeError(QStringLiteral("'%1' must be a record, not None").arg(QLatin1String(key)));
    return *r;
}

}  // namespace tvn::chartdoc
