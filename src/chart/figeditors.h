#pragma once
// The element editors a chart window offers by element kind, looked up in the one registry
// (stylebook.h): the whole-figure dialog's pages and the window's editor host both come here, so
// a kind gets the same form in both places.
#include <memory>

#include "chart/elementeditors.h"

namespace tvn::chart {

// Whether a kind has an editor.
bool hasFigEditor(const QString &artisttype);
// The editor of a kind on a record, not yet filled; null for a kind without one.
std::unique_ptr<ElementEditor> makeFigEditor(const QString &artisttype, const Dict &parm, QWidget *parent = nullptr);

// The editor host of the charts the core builds itself: the registry's editors, the axes editor
// and the canvas settings editor in their OK / Apply / Cancel hosts; an element kind without an
// editor is logged and nothing opens.
class FigEditorHost : public ElementEditorHost {
public:
    void editElement(QWidget *parent, const ChartElement &element, std::function<void(const Dict &)> apply) override;
    void editAxes(QWidget *parent, const Dict &record, const QString &axobname,
                  std::function<void(const Dict &)> apply) override;
    void editCanvas(QWidget *parent, const Dict &record, bool isgrid, std::function<void(const Dict &)> apply) override;
};

}  // namespace tvn::chart
