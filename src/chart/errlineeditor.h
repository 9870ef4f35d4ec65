#pragma once
// The editor of a line with x and y error bars: {lineparm: line record, errorparm: {xerr, yerr}},
// each error-bar record {exist, errorline, errormarker}. The "Line" page is a line editor on
// "lineparm" (its own apply-to-all button hidden); "yError" and "xError" follow, each an error-bar
// editor, for the axes whose bars exist when the editor is built. The pages are fixed then: an
// axis without a page comes back as the record holds it. No element kind opens it.
#include "chart/elementeditors.h"
#include "chart/moreeditorforms.h"

namespace tvn::chart {

class Uncertaintyform;

class LineXYerrEditer : public ElementEditor, public Ui_TraceuncertformForm {
    Q_OBJECT
public:
    // KeyError (and no editor) for a record without "lineparm", "errorparm", "xerr", "yerr", an
    // "exist" in either, or the groups an error-bar page needs.
    explicit LineXYerrEditer(const Dict &linexysetting);
    // Each page shows its part of the record held now; the errors of the pages reach the caller.
    void writesetting() override;
    // {lineparm, errorparm: {xerr, yerr}}.
    Dict readsetting() const override;

    Traceform *traceform = nullptr;
    Uncertaintyform *yerrediter = nullptr, *xerrediter = nullptr;

private:
    void _initui();
};

}  // namespace tvn::chart
