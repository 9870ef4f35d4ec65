#include "chart/figeditors.h"

namespace tvn::chart {

bool hasFigEditor(const QString &artisttype)
{
    return hasEditor(artisttype);
}

std::unique_ptr<ElementEditor> makeFigEditor(const QString &artisttype, const Dict &parm, QWidget *parent)
{
    return hasEditor(artisttype) ? makeEditor(artisttype, parm, parent) : nullptr;
}

void FigEditorHost::editElement(QWidget *parent, const ChartElement &element, std::function<void(const Dict &)> apply)
{
    if (hasEditor(element.artisttype())) {
        ElementEditorHost::editElement(parent, element, std::move(apply));
        return;
    }
    // reference lines, notes and the like are edited on the canvas
    EditorHost::editElement(parent, element, std::move(apply));
}

}  // namespace tvn::chart
