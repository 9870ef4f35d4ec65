/*
 * Wraps one plotted line as an element that can be renamed, taken off its axes, copied, saved and
 * loaded. create(), copy() and the function returned by stage() all call draw() first, then
 * setName(), then read the record from the line, since the record needs m_line and should see the
 * label. m_parm is a snapshot that copy() and save() pass on, so a change made directly on the
 * line does not reach it by itself.
 */
#include "chartdoc/xycurve.h"

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/dataelement.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

namespace tvn::chartdoc {

namespace {

// The record stored line charts were written with: line properties under their own names.
const QStringList &olderKeys()
{
    static const QStringList keys = {"label",           "color",  "linewidth",  "linestyle",
                                     "drawstyle",       "marker", "markersize", "markerfacecolor",
                                     "markeredgecolor", "alpha",  "visible",    "zorder"};
    return keys;
}

// Keys only the eleven-key record has; a record without any of them is of the older layout.
bool isOlderRecord(const Dict &parm)
{
    // One of these keys is enough to make a record the newer kind. An empty record, or one with
    // only shared names such as "visible", counts as older.
    for (const char *key : {"linelabel", "linecolor", "markerstyle", "markeredgewidth", "fillstyle"})
        if (parm.contains(QLatin1String(key)))
            return false;
    return true;
}

std::vector<double> readValues(const h5::Group &group, const QString &name)
{
    const h5::Handle ds = group.openDataset(name);
    return h5::readFloat64(ds.id());
}

}  // namespace

std::shared_ptr<Xycurve> Xycurve::create(plot::Axes *ax, plot::SharedValues x, plot::SharedValues y,
                                         const QStringList &longnames, const QString &name, const QStringList &units)
{
    if (x.size() != y.size())
        throw ValueError(QStringLiteral("x and y must have same first dimension, but have shapes (%1,) and (%2,)")
                             .arg(x.size())
                             .arg(y.size()));
    auto curve = std::make_shared<Xycurve>();
    // value() fills a missing entry with an empty string, so both lists keep two entries: a single
    // name "T" gives {"T", ""}, not "T" with the default "Y".
    if (!longnames.isEmpty())
        curve->m_longnames = {longnames.value(0), longnames.value(1)};
    if (!units.isEmpty())
        curve->m_units = {units.value(0), units.value(1)};
    curve->draw(ax, std::move(x), std::move(y));
    curve->setName(name);
    curve->m_parm = curve->detectsetupter();
    return curve;
}

void Xycurve::draw(plot::Axes *ax, plot::SharedValues x, plot::SharedValues y)
{
    m_ax = ax;
    m_line = ax->plot(std::move(x), std::move(y));
    m_line->setPicker(5.0);
    m_removed = false;
}

QString Xycurve::xlabel() const
{
    return Dataelement::axisLabel(m_longnames.value(0), m_units.value(0));
}

QString Xycurve::ylabel() const
{
    return Dataelement::axisLabel(m_longnames.value(1), m_units.value(1));
}

void Xycurve::setName(const QString &name)
{
    m_name = name;
    if (m_line) {
        m_line->setProperty(QStringLiteral("obname"), name);
        // Only an empty label or one starting with an underscore is replaced, so a chosen legend
        // text survives renaming. It also means that a curve labelled "line0" by its first name
        // keeps that label when renamed to "line1".
        if (m_line->label().isEmpty() || m_line->label().startsWith(QLatin1Char('_')))
            m_line->setLabel(name);
    }
}

void Xycurve::remove()
{
    // m_removed makes a repeated remove() or restore() do nothing. The line object is kept, so
    // restore() puts back the same one with its look.
    if (m_line && !m_removed) {
        m_line->remove();
        m_removed = true;
    }
}

void Xycurve::restore()
{
    if (m_line && m_removed) {
        m_ax->addArtist(m_line, true);
        m_removed = false;
    }
}

Dict Xycurve::detectsetupter() const
{
    return lineRecord(*m_line);
}

void Xycurve::setPlotparm(const Dict &parm)
{
    if (!isOlderRecord(parm)) {
        applyLineRecord(*m_line, parm);
        // Kept as given, and only after the line has accepted it; if applying throws, m_parm still
        // holds the previous record.
        m_parm = parm;
        return;
    }
    Dict known;
    for (auto it = parm.begin(); it != parm.end(); ++it) {
        // An unknown key throws here, before the line is touched.
        if (!olderKeys().contains(it.key()))
            throw KeyError(QStringLiteral("'%1'").arg(it.key()));
        known.insert(it.key(), it.value());
    }
    // Tried on a scratch line first: a value the line refuses must not leave half a record applied.
    plot::Line2D scratch;
    scratch.set(known);
    m_line->set(known);
    // Reading the record back from the line converts an older one to the current layout, which
    // save() then writes.
    m_parm = detectsetupter();
}

ElementPtr Xycurve::copy(plot::Axes *target) const
{
    auto other = std::make_shared<Xycurve>();
    other->draw(target, m_line->xdata(), m_line->ydata());
    // a pasted curve starts as "line0" with the default long names; its legend text comes with
    // the record
    other->setName(QStringLiteral("line0"));
    other->m_parm = other->detectsetupter();
    other->setPlotparm(m_parm);
    return other;
}

void Xycurve::save(const h5::Group &group) const
{
    h5::FrameData f;
    f.columns = h5::Axis::range(2);
    f.index = h5::Axis::range(m_line->xdata().size());
    // Column order alone tells x from y: stage() takes the first column as x and the second as y.
    for (const plot::SharedValues *values : {&m_line->xdata(), &m_line->ydata()}) {
        h5::ColumnData cd;
        const std::vector<double> cells = values->toVector();
        cd.f64.assign(cells.begin(), cells.end());
        f.data.push_back(std::move(cd));
    }
    h5::PyDictItems info = elementInfo(artisttype(), m_name, m_parm, m_ax);
    h5::putFrame(group, QStringLiteral("xydata"), f);
    writeElementInfo(group, artisttype(), std::move(info));
}

std::function<void()> Xycurve::stage(plot::Axes *ax, const h5::Group &group)
{
    // Everything up to the returned function only reads and checks, so a damaged group throws
    // before anything is drawn.
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    std::vector<double> x, y;
    QStringList longnames = m_longnames;
    if (group.hasChild(QStringLiteral("xydata"))) {
        const h5::FrameData f = h5::getFrame(group, QStringLiteral("xydata"));
        // Columns beyond the second are accepted and ignored.
        if (f.cols() < 2)
            throw FormatError(
                QStringLiteral("curve '%1': the xydata node holds %2 columns, not 2").arg(name).arg(f.cols()));
        // one block of the values' common type: float64, or int64 for whole numbers
        for (size_t i = 0; i < 2; ++i)
            if (f.data[i].dtype != DType::Float64 && f.data[i].dtype != DType::Int64)
                throw FormatError(QStringLiteral("curve '%1': column %2 of xydata is not float64").arg(name).arg(i));
        x = numericValues(f.data[0], name);
        y = numericValues(f.data[1], name);
    } else {
        // stored before the frame node (one array per column, the long names in the record): still
        // read, or the user's figures of that layout would no longer open
        x = readValues(group, QStringLiteral("x"));
        y = readValues(group, QStringLiteral("y"));
        // none stored: the default names; damaged ones are refused, not replaced by them
        if (const QVariant *names = info.find("longnames")) {
            const QStringList stored = textsOf(*names, QStringLiteral("curve '%1': longnames").arg(name));
            // A readable list of any other length is passed over, and the curve keeps the names it
            // has.
            if (stored.size() == 2)
                longnames = stored;
        }
    }
    if (x.size() != y.size())
        throw FormatError(QStringLiteral("curve '%1': x and y differ in length").arg(name));
    m_longnames = longnames;
    // The function holds plain pointers to this curve and to ax, so both must outlive it. It moves
    // x and y out when it runs, so it can serve only one call.
    return [this, ax, name, parm, x = std::move(x), y = std::move(y)]() mutable {
        draw(ax, std::move(x), std::move(y));
        setName(name);
        m_parm = detectsetupter();
        // Without a stored record the curve keeps the look it was just drawn with.
        if (parm)
            setPlotparm(*parm);
    };
}

std::vector<FitColumn> Xycurve::fitobjdata() const
{
    // Needs a drawn curve, since m_line is null until draw() has run.
    return {{m_longnames.value(0), m_line->xdata().toVector(), {}, QStringLiteral("float64")},
            {m_longnames.value(1), m_line->ydata().toVector(), {}, QStringLiteral("float64")}};
}

void Xycurve::updateLimits()
{
    if (m_ax)
        m_ax->relim();
}

}  // namespace tvn::chartdoc
