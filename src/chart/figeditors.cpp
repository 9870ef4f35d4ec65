#include "chart/figeditors.h"

namespace tvn::chart {

bool hasFigEditor(const QString &artisttype)
{
    // by the element's own kind: a reference line or span opens the line or polygon editor from
    // its item on the canvas, but the registry holds no entry of its own kind, so it has no page
    return hasEditor(artisttype);
}

std::unique_ptr<ElementEditor> makeFigEditor(const QString &artisttype, const Dict &parm, QWidget *parent)
{
    return hasFigEditor(artisttype) ? makeEditor(artisttype, parm, parent) : nullptr;
}

}  // namespace tvn::chart
