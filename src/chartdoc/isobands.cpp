#include "chartdoc/isobands.h"

#include "chartdoc/chartutils.h"

namespace tvn::chartdoc {

Dict Isobands::drawnKeys() const
{
    return utils::getQuadContourSetfillparm(*m_set, m_colorbar.get(), m_labels ? &*m_labels : nullptr);
}

void Isobands::applyRecord(const Dict &parm)
{
    // everything that can be refused is read before the drawing changes
    const GridColourLook look = gridColourLook(parm, m_barOptions);
    const std::optional<LabelLook> labels = labelLook(parm, true);
    std::vector<QString> texts;
    // labels are remade in the new fmt; keeping the old texts would make a changed fmt do nothing
    if (labels && m_labels)
        texts = labelTexts(labels->fmt, m_labelValues);
    else if (labels)
        labelTexts(labels->fmt, m_set->levels());  // a form that cannot label every level is refused

    if (m_labels && !labels)
        takeLabelsOff();
    else if (!m_labels && labels)
        placeLabels(labels->fmt, labels->color);
    applyColours(look, parm);
    if (labels)
        restyleLabels(texts, *labels);
    ownDrawn();
}

}  // namespace tvn::chartdoc
