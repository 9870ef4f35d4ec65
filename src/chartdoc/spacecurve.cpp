/*
 * Carries one 3-D artist per element, together with the values, axis names and style record behind
 * it. The base class does the work common to both kinds, and the two subclasses at the end supply
 * how the artist is plotted and how its look is read and applied. Both create() and the function
 * returned by stage() go through draw(), which sets the axes and the artist that the other methods
 * use, so drawing comes before any record is read or applied.
 */
#include "chartdoc/spacecurve.h"

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/dataelement.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

namespace tvn::chartdoc {

// A null `ax` ends in the same ValueError, because a dynamic_cast of a null pointer gives null.
plot::Axes3D *requireAxes3d(plot::Axes *ax, const QString &kind)
{
    auto *a3 = dynamic_cast<plot::Axes3D *>(ax);
    if (!a3)
        throw ValueError(QStringLiteral("a '%1' element needs three-dimensional axes to draw on").arg(kind));
    return a3;
}

// The axes and the three lengths are checked before any member changes, so a refused call leaves
// the element as it was.
void Spaceline::create(plot::Axes *ax, std::vector<double> x, std::vector<double> y, std::vector<double> z,
                       const QStringList &longnames, const QStringList &units)
{
    plot::Axes3D *a3 = requireAxes3d(ax, artisttype());
    if (x.size() != y.size() || x.size() != z.size())
        throw ValueError(QStringLiteral("x, y and z must be the same size, not %1, %2 and %3")
                             .arg(x.size())
                             .arg(y.size())
                             .arg(z.size()));
    // Names and units are taken entry by entry, so a short list keeps the present values for the
    // rest: on a new element, longnames {"T"} gives "T", "Y", "Z". Entries after the third are
    // ignored.
    for (int i = 0; i < 3; ++i) {
        if (i < longnames.size())
            m_longnames[i] = longnames[i];
        if (i < units.size())
            m_units[i] = units[i];
    }
    m_x = std::move(x);
    m_y = std::move(y);
    m_z = std::move(z);
    draw(ax);
    a3->setXlabel(axisLabel(0));
    a3->setYlabel(axisLabel(1));
    a3->setZlabel(axisLabel(2));
    m_parm = detectsetupter();
}

// Leaves the axis labels alone; create() sets them itself, so a copy or a reload does not relabel
// the axes it is drawn on.
void Spaceline::draw(plot::Axes *ax)
{
    m_ax = requireAxes3d(ax, artisttype());
    drawLine();
    m_line->setLabel(m_name);
    m_line->setProperty(QStringLiteral("obname"), m_name);
    m_line->setPicker(5.0);
    m_removed = false;
}

QString Spaceline::axisLabel(int i) const
{
    return Dataelement::axisLabel(m_longnames.value(i), m_units.value(i));
}

// An empty label or one starting with '_' is replaced as well. Renaming "a" to "b" turns the label
// "a" into "b", while a label "fit" stays. The record is compared separately, so its "linelabel"
// changes just when it held the old name.
void Spaceline::setName(const QString &name)
{
    const QString old = m_name;
    m_name = name;
    if (m_line) {
        m_line->setProperty(QStringLiteral("obname"), name);
        // the legend text follows the name while it is the name
        if (m_line->label().isEmpty() || m_line->label() == old || m_line->label().startsWith(QLatin1Char('_'))) {
            m_line->setLabel(name);
            if (m_parm.value(QStringLiteral("linelabel")).toString() == old)
                m_parm.insert(QStringLiteral("linelabel"), name);
        }
    }
}

// The artist stays owned by m_line, so restore() can put the same object back with its look
// intact. The flag makes a second call do nothing.
void Spaceline::remove()
{
    if (m_line && !m_removed) {
        m_line->remove();
        m_removed = true;
    }
}

void Spaceline::restore()
{
    if (m_line && m_removed) {
        m_ax->addArtist(m_line, false);
        m_removed = false;
    }
}

// The record is stored after applyRecord() returns, so one that throws never replaces m_parm.
void Spaceline::setPlotparm(const Dict &parm)
{
    applyRecord(parm);
    m_parm = parm;
}

ElementPtr Spaceline::copy(plot::Axes *target) const
{
    auto other = std::dynamic_pointer_cast<Spaceline>(makeElement(artisttype()));
    // a pasted element is named "line0" until the registry gives it a free name
    other->m_name = QStringLiteral("line0");
    other->m_x = m_x;
    other->m_y = m_y;
    other->m_z = m_z;
    // Without this step the copy has the default names "X", "Y", "Z" and empty units.
    if (copyKeepsNames()) {
        other->m_longnames = m_longnames;
        other->m_units = m_units;
    }
    other->draw(target);
    other->m_parm = other->detectsetupter();
    other->setPlotparm(m_parm);
    return other;
}

void Spaceline::save(const h5::Group &group) const
{
    // The frame's row count is taken from x alone, so the other two columns must match it.
    if (m_x.size() != m_y.size() || m_x.size() != m_z.size())
        throw ValueError(QStringLiteral("element '%1': x, y and z differ in length").arg(m_name));
    h5::PyDictItems info = elementInfo(artisttype(), m_name, m_parm, m_ax);
    h5::putFrame(group, QStringLiteral("xyzdata"), frameOf({&m_x, &m_y, &m_z}, m_x.size()));
    writeElementInfo(group, artisttype(), std::move(info));
}

// Everything is read and checked before the first member is assigned. The returned function does
// the drawing and holds `this` and `ax` as plain pointers, so both must still exist when it runs.
// Without a stored record, the freshly drawn look becomes the record.
std::function<void()> Spaceline::stage(plot::Axes *ax, const h5::Group &group)
{
    requireAxes3d(ax, artisttype());
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    const h5::FrameData f = h5::getFrame(group, QStringLiteral("xyzdata"));
    std::vector<std::vector<double>> cols = float64Columns(f, QStringLiteral("element '%1': xyzdata").arg(name));
    if (cols.size() != 3)
        throw FormatError(
            QStringLiteral("element '%1': the xyzdata node holds %2 columns, not 3").arg(name).arg(cols.size()));
    m_name = name;
    m_x = std::move(cols[0]);
    m_y = std::move(cols[1]);
    m_z = std::move(cols[2]);
    return [this, ax, parm] {
        draw(ax);
        m_parm = detectsetupter();
        if (parm)
            setPlotparm(*parm);
    };
}

// --- the line ------------------------------------------------------------------------------

void Spacecurve::drawLine()
{
    // The static_cast relies on draw() having passed m_ax through requireAxes3d().
    m_line = static_cast<plot::Axes3D *>(m_ax)->plot3D(m_x, m_y, m_z);
}

Dict Spacecurve::detectsetupter() const
{
    return lineRecord(*m_line);
}

void Spacecurve::applyRecord(const Dict &parm)
{
    applyLineRecord(*m_line, parm);
}

// --- the markers ---------------------------------------------------------------------------

void Spacedots::drawLine()
{
    m_line = static_cast<plot::Axes3D *>(m_ax)->plot3D(m_x, m_y, m_z, QStringLiteral("."));
    m_line->setLinestyle(QStringLiteral("None"));
}

Dict Spacedots::detectsetupter() const
{
    return markerRecord(*m_line);
}

void Spacedots::applyRecord(const Dict &parm)
{
    applyMarkerRecord(*m_line, parm);
}

}  // namespace tvn::chartdoc
