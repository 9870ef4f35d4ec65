/*
 * Draws one line from paired x and y values, and copies, stores and reloads it. The constructor
 * only takes the values in; create(), the two-argument copy() and the function stage() returns all
 * draw through plot(), which sets m_line. save() writes what stage() reads back, and the long
 * names and units are not part of it.
 */
#include "chartdoc/elementtemplate.h"

#include <QLoggingCategory>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/dataelement.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/figure.h"

Q_LOGGING_CATEGORY(lcElementtemplate, "tvn.elementtemplate")

namespace tvn::chartdoc {

// The lengths of x and y are not compared here but in plot() and save().
Elementtemplate::Elementtemplate(const QString &name, plot::Axes *ax, std::vector<double> x, std::vector<double> y,
                                 QStringList longnames, QStringList units, std::optional<Dict> plotparm)
    : m_x(std::move(x)), m_y(std::move(y)), m_longnames(std::move(longnames)), m_units(std::move(units)),
      m_parm(std::move(plotparm))
{
    m_name = name;
    m_ax = ax;
}

QString Elementtemplate::xlabel() const
{
    // value() gives an empty string past the end of a list, so short name or unit lists are
    // allowed.
    return Dataelement::axisLabel(m_longnames.value(0), m_units.value(0));
}

QString Elementtemplate::ylabel() const
{
    return Dataelement::axisLabel(m_longnames.value(1), m_units.value(1));
}

void Elementtemplate::plot()
{
    if (!m_ax)
        throw ValueError(QStringLiteral("element '%1' has no axes to draw on").arg(m_name));
    // Both checks come before the axes are touched: three x and two y values throw with "(3,) and
    // (2,)" and m_line stays as it was.
    if (m_x.size() != m_y.size())
        throw ValueError(QStringLiteral("x and y must have same first dimension, but have shapes (%1,) and (%2,)")
                             .arg(m_x.size())
                             .arg(m_y.size()));
    m_line = m_ax->plot(m_x, m_y);
    m_line->setPicker(5.0);
    m_line->setLabel(m_name);
}

void Elementtemplate::create()
{
    // plot() must run first, because it throws on missing axes and the label calls below use m_ax
    // unchecked.
    plot();
    m_ax->setXlabel(xlabel());
    m_ax->setYlabel(ylabel());
    m_parm = detectsetupter();
}

void Elementtemplate::setPlotparm(const Dict &parm)
{
    // The caller gets no exception here, just the log entry.
    if (!m_ax || !m_ax->figure()) {
        qCCritical(lcElementtemplate) << "newparm has error, return old parm";
        return;
    }
    m_ax->figure()->markStale();
    m_parm = parm;
}

std::vector<plot::ArtistPtr> Elementtemplate::artists() const
{
    // Before the first drawing the list is empty rather than holding a null pointer.
    if (!m_line)
        return {};
    return {m_line};
}

ElementPtr Elementtemplate::copy(plot::Axes *target) const
{
    return copy(m_name, target);
}

std::shared_ptr<Elementtemplate> Elementtemplate::copy(const QString &name, plot::Axes *target) const
{
    if (!target)
        throw ValueError(QStringLiteral("a copy needs the axes to draw on"));
    auto other = std::make_shared<Elementtemplate>(name, target, m_x, m_y);
    // Set directly as well, since setPlotparm() returns early when the target axes have no figure
    // and the copy would then lose its record.
    other->m_parm = m_parm;
    other->plot();
    if (m_parm)
        other->setPlotparm(*m_parm);
    return other;
}

void Elementtemplate::save(const h5::Group &group) const
{
    h5::PyDictItems info;
    info.emplace_back(h5::PyValue("objtype"), h5::PyValue(artisttype()));
    info.emplace_back(h5::PyValue("name"), h5::PyValue(m_name));
    info.emplace_back(h5::PyValue("plotparm"), m_parm ? h5::fromVariant(m_parm->toVariant()) : h5::PyValue());
    info.emplace_back(h5::PyValue("axobname"), h5::fromVariant(m_ax ? m_ax->property("obname") : QVariant()));
    // Checked before the group is written to; the loop below also indexes m_y by the length of
    // m_x.
    if (m_x.size() != m_y.size())
        throw ValueError(QStringLiteral("element '%1': x and y differ in length").arg(m_name));
    // rows of (x, y), as the plain array a reader takes column by column
    std::vector<double> xy(m_x.size() * 2);
    // x {1, 2} and y {5, 6} become 1, 5, 2, 6 with dims 2 x 2.
    for (size_t i = 0; i < m_x.size(); ++i) {
        xy[2 * i] = m_x[i];
        xy[2 * i + 1] = m_y[i];
    }
    h5::ArraySpec spec;
    spec.dims = {hsize_t(m_x.size()), 2};
    // The spec only points into xy, so xy must live until writeArray returns.
    spec.data = xy.data();
    h5::writeArray(group, QStringLiteral("xydata"), spec);
    writeElementInfo(group, artisttype(), std::move(info));
}

std::function<void()> Elementtemplate::stage(plot::Axes *ax, const h5::Group &group)
{
    m_ax = ax;
    const Dict info = storedInfo(group);
    m_name = readText(info, "name");
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    const h5::Handle ds = group.openDataset(QStringLiteral("xydata"));
    const std::vector<hsize_t> dims = h5::datasetDims(ds.id());
    if (dims.size() != 2 || dims[1] < 2)
        throw FormatError(QStringLiteral("element '%1': xydata is not an array of two columns").arg(m_name));
    const std::vector<double> values = h5::readFloat64(ds.id());
    const size_t rows = size_t(dims[0]), cols = size_t(dims[1]);
    m_x.resize(rows);
    m_y.resize(rows);
    // Stepping by cols skips further columns: with three, row 1 takes x from values[3] and y from
    // values[4].
    for (size_t i = 0; i < rows; ++i) {
        m_x[i] = values[i * cols];
        m_y[i] = values[i * cols + 1];
    }
    // The function holds a bare this, so the element must outlive it. It calls plot(), not
    // create(), and so leaves the axis labels alone.
    return [this, parm] {
        plot();
        if (parm)
            setPlotparm(*parm);
        else
            m_parm.reset();
    };
}

}  // namespace tvn::chartdoc
