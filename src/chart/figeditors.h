#pragma once
// The element editors a chart window offers by element kind, looked up in the one registry
// (stylebook.h): the whole-figure dialog's pages and the window's editor host both come here, so
// a kind gets the same form in both places.
#include <memory>

#include "chart/elementeditors.h"

namespace tvn::chart {

// Whether a kind has a page in the whole-figure dialog: an editor registered under that kind.
bool hasFigEditor(const QString &artisttype);
// The editor of a kind on a record, not yet filled; null for a kind without one.
std::unique_ptr<ElementEditor> makeFigEditor(const QString &artisttype, const Dict &parm, QWidget *parent = nullptr);

// The editor host of the chart windows under the name its figure's editors go by.
using FigEditorHost = ElementEditorHost;

}  // namespace tvn::chart
