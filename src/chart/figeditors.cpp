#include "chart/figeditors.h"

#include "chart/hostdialogs.h"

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

void FigEditorHost::editElement(QWidget *parent, const ChartElement &element, std::function<void(const Dict &)> apply)
{
    if (hasEditor(editorKind(element.artisttype()))) {
        ElementEditorHost::editElement(parent, element, std::move(apply));
        return;
    }
    // reference lines, notes and the like are edited on the canvas
    EditorHost::editElement(parent, element, std::move(apply));
}

namespace {

// Fills and shows a host made for `parent`; a record the editor cannot show deletes it again.
template <class Host> Host *fillAndShow(Host *dialog)
{
    try {
        dialog->writesetting();
    } catch (...) {
        delete dialog;
        throw;
    }
    dialog->show();
    return dialog;
}

}  // namespace

void FigEditorHost::editAxes(QWidget *parent, const Dict &record, const QString &axobname,
                             std::function<void(const Dict &)> apply)
{
    auto *dialog = new AxesParmSetter(record, axobname, parent);
    QObject::connect(dialog, &AxesParmSetter::parmSignal, dialog,
                     [apply](const Dict &parm, const QString &) { apply(parm); });
    fillAndShow(dialog);
}

void FigEditorHost::editCanvas(QWidget *parent, const Dict &record, bool isgrid,
                               std::function<void(const Dict &)> apply)
{
    auto *dialog = new CanvasParmSetter(record, isgrid, parent);
    QObject::connect(dialog, &CanvasParmSetter::parmSignal, dialog, [apply](const Dict &parm) { apply(parm); });
    fillAndShow(dialog);
}

}  // namespace tvn::chart
