/*
 * Joins the shared line rows, held in m_c, with one extra value, the offset, both when filling the
 * form and when reading it back.
 */
#include "chart/offsetlineeditor.h"

#include "base/dictread.h"

namespace tvn::chart {

Shiftedtraceform::Shiftedtraceform(const Dict &tracepanel) : ElementEditor(nullptr)
{
    setupUi(this);
    m_parm = tracepanel;
    linecolor = colourAt(this, formLayout, 5);
    eccolor = colourAt(this, formLayout, 10);
    fccolor = colourAt(this, formLayout, 11);
    useApplyAllButton(pbt_applytoall);
    // lineRows is handed the three colour widgets, so they are created first.
    m_c = lineRows(*this, linecolor, eccolor, fccolor);
    m_c.init();
}

void Shiftedtraceform::writesetting()
{
    m_c.write(m_parm);
    yoffset->setValue(requireNumber(requiredValue(m_parm, "yoffset"), "yoffset"));
}

Dict Shiftedtraceform::readsetting() const
{
    Dict out = m_c.read();
    out.insert("yoffset", yoffset->value());
    return out;
}

}  // namespace tvn::chart
