/*
 * Draws columns of event positions as rows of short lines, and reads, checks, applies and stores
 * their look. The orientation is settled in create() or taken from the file in stage(), then kept
 * in the element's options, where draw(), dressAxes() and save() find it. A record goes through
 * checkedLook() as a whole before applyRecord() touches a collection, so a bad entry cannot leave
 * the raster half restyled. Entry i of the per-series lists belongs to collection i, which is
 * column i.
 */
#include "chartdoc/spiketrain.h"

#include <cmath>

#include <QCoreApplication>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/plotdata.h"
#include "chartdoc/recordkeys.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colors.h"

namespace tvn::chartdoc {

namespace {

void requireOrientation(const QString &o)
{
    if (!TvnEvent::orientations().contains(o))
        throw ValueError(QStringLiteral("'%1' is not a valid value for orientation; supported values are "
                                        "'horizontal', 'vertical'")
                             .arg(o));
}

// The look a record asks for, every value checked before any collection changes.
struct EventLook {
    QString style;
    double width = 0;
    QVariantList colours;
    std::vector<double> offsets, lengths;
};

// A list longer than the number of series is accepted, so a record of five entries fits three
// series; a shorter one is refused, since callers index it by series.
QVariantList perSeries(const Dict &parm, const char *key, size_t series)
{
    const QVariantList l = requireList(requiredValue(parm, key), key);
    if (size_t(l.size()) < series)
        throw ValueError(
            QStringLiteral("%1 holds %2 entries for %3 series").arg(QLatin1String(key)).arg(l.size()).arg(series));
    return l;
}

// A finite number: an infinite offset or length would place the lines nowhere.
double finiteNumber(const QVariant &v, const char *key)
{
    const double x = requireNumber(v, key);
    if (!std::isfinite(x))
        throw ValueError(QStringLiteral("%1 must hold finite numbers, not %2").arg(QLatin1String(key)).arg(x));
    return x;
}

// Converts the whole list, surplus entries included: with three series, an infinite fourth entry
// is still refused.
std::vector<double> numbersOf(const Dict &parm, const char *key, size_t series)
{
    std::vector<double> out;
    for (const QVariant &v : perSeries(parm, key, series))
        out.push_back(finiteNumber(v, key));
    return out;
}

EventLook checkedLook(const Dict &parm, size_t series)
{
    EventLook look;
    look.style = requireText(requiredValue(parm, recordkeys::linestyles), recordkeys::linestyles);
    // The result is dropped; the call is made for its check of the style text, as is toRgba() for
    // the colours below.
    plot::shortLineStyle(look.style);
    look.width = finiteNumber(requiredValue(parm, recordkeys::linewidths), recordkeys::linewidths);
    if (look.width < 0)
        throw ValueError(QStringLiteral("linewidths must be >= 0, not %1").arg(look.width));
    look.colours = perSeries(parm, recordkeys::colors, series);
    // Just the colours that will be used are checked; surplus ones are passed over.
    for (qsizetype i = 0; i < qsizetype(series); ++i)
        plot::toRgba(look.colours[i]);
    look.offsets = numbersOf(parm, recordkeys::lineoffsets, series);
    look.lengths = numbersOf(parm, recordkeys::linelengths, series);
    return look;
}

}  // namespace

TvnEvent::TvnEvent()
{
    m_name = QStringLiteral("ev1");
    m_longnames = QStringList{QStringLiteral("X"), QStringLiteral("Y")};
}

// The order matters: the first entry is what a cancelled dialog and a raster without an
// orientation fall back to.
const QStringList &TvnEvent::orientations()
{
    static const QStringList o = {QStringLiteral("horizontal"), QStringLiteral("vertical")};
    return o;
}

void TvnEvent::create(plot::Axes *ax, Columns z, QStringList longnames, const QString &orientation,
                      ChartPrompter *prompter, QWidget *dialogParent)
{
    for (const Column &c : z)
        if (c.key != QLatin1String("z"))
            throw ValueError(QStringLiteral("an event raster draws 'z' columns, not '%1'").arg(c.key));
    if (!ax)
        throw ValueError(QStringLiteral("an event raster needs the axes to draw on"));
    // asked once in the element's life; a cancel draws horizontally
    QString chosen = orientation;
    // The dialog opens just when no orientation was passed and there is a prompter. With neither,
    // `options` stays empty and draw() fills in the default.
    if (chosen.isEmpty() && prompter)
        chosen = prompter
                     ->getItem(dialogParent, QCoreApplication::translate("TvnEvent", "Set Plot orientation"),
                               QCoreApplication::translate("TvnEvent", "orientation:"), orientations(), 0)
                     .value_or(orientations().front());
    Dict options;
    if (!chosen.isEmpty()) {
        requireOrientation(chosen);
        options.insert("orientation", chosen);
    }
    if (longnames.isEmpty())
        longnames = QStringList{QStringLiteral("X"), QStringLiteral("Y")};
    // Lets dressAxes() write its labels during this first creation. The flag is cleared on both
    // ways out, so that a later drawing does not overwrite labels changed since.
    m_dress = true;
    try {
        Dataelement::create(ax, std::move(z), std::move(longnames), {}, options);
    } catch (...) {
        m_dress = false;
        throw;
    }
    m_dress = false;
}

void TvnEvent::draw()
{
    if (!m_ax)
        throw ValueError(QStringLiteral("an event raster needs the axes to draw on"));
    // a raster made with no orientation and no one to ask lies horizontally
    if (orientation().isEmpty())
        m_options.insert("orientation", orientations().front());
    const QString o = orientation();
    requireOrientation(o);
    const std::vector<const plot::SharedValues *> z = columns("z");
    std::vector<std::vector<double>> positions;
    positions.reserve(z.size());
    for (const plot::SharedValues *c : z)
        positions.push_back(c->toVector());
    plot::EventplotOptions opt;
    opt.orientation = o;
    // The per-series lists are emptied first, so that they end with exactly one entry per column:
    // three columns give offsets 2, 4, 6 and colours from C0, C1, C2.
    opt.lineoffsets.clear();
    opt.linelengths.clear();
    for (size_t i = 0; i < z.size(); ++i) {
        opt.lineoffsets.push_back(2.0 * double(i + 1));
        opt.linelengths.push_back(1.0);
        opt.colors << hexAlpha(QStringLiteral("C%1").arg(i));
    }
    opt.linewidths = {1.5};
    opt.linestyles = {QStringLiteral("solid")};
    m_events = m_ax->eventplot(positions, opt);
    for (const plot::EventCollectionPtr &ec : m_events)
        own(ec);
}

void TvnEvent::dressAxes()
{
    if (!m_dress)
        return;
    // The events run along x when horizontal, so "Values" goes on x and "Items" on y; vertical
    // swaps the two.
    const bool horizontal = orientation() == QLatin1String("horizontal");
    m_ax->setXlabel(horizontal ? QStringLiteral("Values") : QStringLiteral("Items"));
    m_ax->setYlabel(horizontal ? QStringLiteral("Items") : QStringLiteral("Values"));
}

// Style and width are read from the first collection, as draw() and applyRecord() give all
// collections the same ones. With no collections, the fallbacks are the values draw() uses,
// "solid" and 1.5.
Dict TvnEvent::readRecord() const
{
    QVariantList colours, offsets, lengths;
    for (const plot::EventCollectionPtr &ec : m_events) {
        colours << hexAlpha(ec->originalEdgecolor().value(0));
        offsets << ec->lineoffset();
        lengths << ec->linelength();
    }
    Dict out;
    out.insert(recordkeys::linestyles,
               m_events.empty() ? QStringLiteral("solid") : m_events.front()->linestyles().value(0));
    out.insert(recordkeys::colors, colours);
    out.insert(recordkeys::lineoffsets, offsets);
    out.insert(recordkeys::linelengths, lengths);
    out.insert(recordkeys::linewidths, m_events.empty() ? 1.5 : m_events.front()->linewidths().at(0));
    return out;
}

// Restyles the existing collections and redraws nothing from the columns; the positions stay as
// drawn.
void TvnEvent::applyRecord(const Dict &parm)
{
    const EventLook look = checkedLook(parm, m_events.size());
    for (size_t i = 0; i < m_events.size(); ++i) {
        plot::EventCollection &ec = *m_events[i];
        ec.setLinestyles({look.style});
        ec.setLinewidths({look.width});
        // each change lays out every line again: a raster of 10^6 events skips the needless ones
        if (ec.linelength() != look.lengths[i])
            ec.setLinelength(look.lengths[i]);
        if (ec.lineoffset() != look.offsets[i])
            ec.setLineoffset(look.offsets[i]);
        ec.setColor(look.colours[qsizetype(i)]);
    }
}

void TvnEvent::save(const h5::Group &group) const
{
    const std::vector<const plot::SharedValues *> z = columns("z");
    h5::PyDictItems info;
    info.emplace_back(h5::PyValue("objtype"), h5::PyValue(artisttype()));
    info.emplace_back(h5::PyValue("name"), h5::PyValue(m_name));
    info.emplace_back(h5::PyValue("longnames"), tupleOf(m_longnames));
    info.emplace_back(h5::PyValue("plotparm"), h5::fromVariant(m_parm.toVariant()));
    info.emplace_back(h5::PyValue("axobname"), h5::fromVariant(m_ax ? m_ax->property("obname") : QVariant()));
    info.emplace_back(h5::PyValue("orientation"), h5::PyValue(orientation()));
    // The first column gives the row count, and a raster without columns is stored with zero rows.
    h5::putFrame(group, dataNode(), frameOf(z, z.empty() ? 0 : z.front()->size()));
    writeElementInfo(group, artisttype(), std::move(info));
}

// An unknown orientation is caught here as a FormatError naming the element, before draw() could
// raise its ValueError. Name and dress flag change after all reading has succeeded; the columns,
// long names and orientation reach the element when the returned function runs.
std::function<void()> TvnEvent::stage(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    const QStringList longnames =
        textsOf(requiredValue(info, "longnames"), QStringLiteral("element '%1': longnames").arg(name));
    const QString o = readText(info, "orientation");
    if (!orientations().contains(o))
        throw FormatError(QStringLiteral("element '%1': '%2' is no orientation").arg(name, o));
    const std::optional<Dict> parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    Columns z;
    for (std::vector<double> &c :
         float64Columns(h5::getFrame(group, dataNode()), QStringLiteral("element '%1': zdata").arg(name)))
        z.push_back({QStringLiteral("z"), std::move(c)});
    m_name = name;
    m_dress = false;
    // Calls the base create directly, so no dialog opens, and with the dress flag off dressAxes()
    // writes no labels. The columns are moved out of the capture, hence `mutable`, and the
    // function is good for one run. `this` and `ax` must outlive it.
    return [this, ax, name, parm, o, longnames, z = std::move(z)]() mutable {
        Dataelement::create(ax, std::move(z), longnames, {}, Dict{{"orientation", o}});
        applyStoredLook(name, parm);
    };
}

}  // namespace tvn::chartdoc
