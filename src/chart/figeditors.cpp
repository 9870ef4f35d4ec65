#include "chart/figeditors.h"

namespace tvn::chart {

bool hasFigEditor(const QString &artisttype)
{
    return hasEditor(editorKind(artisttype));
}

std::unique_ptr<ElementEditor> makeFigEditor(const QString &artisttype, const Dict &parm, QWidget *parent)
{
    const QString kind = editorKind(artisttype);
    return hasEditor(kind) ? makeEditor(kind, parm, parent) : nullptr;
}

void FigEditorHost::editElement(QWidget *parent, const ChartElement &element, std::function<void(const Dict &)> apply)
{
    if (hasFigEditor(element.artisttype())) {
        ElementEditorHost::editElement(parent, element, std::move(apply));
        return;
    }
    // reference lines, notes and the like are edited on the canvas
    EditorHost::editElement(parent, element, std::move(apply));
}

}  // namespace tvn::chart
