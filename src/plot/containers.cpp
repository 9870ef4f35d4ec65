/*
 * Builds each container's child list from its typed members, so that generic code sees plain
 * artists in drawing-call order while the accessors keep their concrete types. The members are
 * filled by moves first, and the constructor bodies then read them, not the emptied parameters.
 */
#include "plot/containers.h"

namespace tvn::plot {

ErrorbarContainer::ErrorbarContainer(std::shared_ptr<Line2D> dataLine, std::vector<std::shared_ptr<Line2D>> caplines,
                                     std::vector<ArtistPtr> barlinecols, bool hasXerr, bool hasYerr)
    : m_dataLine(std::move(dataLine)), m_caplines(std::move(caplines)), m_barlinecols(std::move(barlinecols)),
      m_hasXerr(hasXerr), m_hasYerr(hasYerr)
{
    if (m_dataLine)
        m_children.push_back(m_dataLine);
    m_children.insert(m_children.end(), m_caplines.begin(), m_caplines.end());
    m_children.insert(m_children.end(), m_barlinecols.begin(), m_barlinecols.end());
}

BarContainer::BarContainer(std::vector<std::shared_ptr<Rectangle>> patches, ErrorbarContainerPtr errorbar,
                           std::vector<double> datavalues, QString orientation)
    : m_patches(std::move(patches)), m_errorbar(std::move(errorbar)), m_datavalues(std::move(datavalues)),
      m_orientation(std::move(orientation))
{
    // The rectangles alone become children; the error bars are reached through errorbar().
    m_children.assign(m_patches.begin(), m_patches.end());
}

StemContainer::StemContainer(std::shared_ptr<Line2D> markerline, ArtistPtr stemlines, std::shared_ptr<Line2D> baseline)
    : m_markerline(std::move(markerline)), m_stemlines(std::move(stemlines)), m_baseline(std::move(baseline))
{
    // A part that is null, such as an absent base line, is left out of the children.
    for (const ArtistPtr &a : {ArtistPtr(m_markerline), m_stemlines, ArtistPtr(m_baseline)})
        if (a)
            m_children.push_back(a);
}

}  // namespace tvn::plot
