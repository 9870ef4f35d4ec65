/*
 * Draws a plot line with its stroke off and markers on; reading and applying records dereference
 * that line, so draw must have run first.
 */
#include "chartdoc/pointcloud.h"

namespace tvn::chartdoc {

void Pointcloud::draw()
{
    m_line = m_ax->plot(*column("x"), *column("y"));
    m_line->setLinestyle(QStringLiteral("None"));
    m_line->setMarker(QStringLiteral("o"));
    m_line->setLabel(m_name);
    m_line->setPicker(5.0);
    own(m_line);
}

Dict Pointcloud::readRecord() const
{
    return markerRecord(*m_line);
}

void Pointcloud::applyRecord(const Dict &parm)
{
    applyMarkerRecord(*m_line, parm);
}

}  // namespace tvn::chartdoc
