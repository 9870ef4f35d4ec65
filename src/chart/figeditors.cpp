#include "chart/figeditors.h"

namespace tvn::chart {

bool hasFigEditor(const QString &artisttype)
{
    // a reference line opens the line editor from its item but has no page of its own here
    return artisttype != QLatin1String("InfLine") && hasEditor(editorKind(artisttype));
}

std::unique_ptr<ElementEditor> makeFigEditor(const QString &artisttype, const Dict &parm, QWidget *parent)
{
    return hasFigEditor(artisttype) ? makeEditor(editorKind(artisttype), parm, parent) : nullptr;
}

}  // namespace tvn::chart
