#pragma once
// Markers in PDF output as the reference writes them: each outline once as a form object, drawn
// at every point by moving there and placing the form. The painter's PDF writer knows no form
// objects, so while a scope is alive on the thread the renderer hands marker batches to it and
// paints a small placeholder in their place, in paint order; tidyPdf then replaces each
// placeholder in the page's content by the batch's placements and adds the forms.
#include <vector>

#include <QByteArray>

#include "plot/svgmarkers.h"

namespace tvn::plot {

// A resource the page's content names.
struct PdfResource {
    QByteArray name;     // without the slash
    QByteArray dict;     // a form's dictionary without its length and filter, or a graphics state
    QByteArray content;  // a form's content, uncompressed; empty for a graphics state
};

class PdfMarkerScope : public MarkerSink, public ThreadScope<PdfMarkerScope, QPaintEngine::Pdf> {
public:
    // The scope alive on this thread when `painter` writes PDF, or null.
    using ThreadScope<PdfMarkerScope, QPaintEngine::Pdf>::forPainter;
    void place(QPainter *painter, SvgMarkerBatch batch) override;
    bool empty() const { return m_batches.empty(); }

    // The page content with every placeholder replaced, the forms and graphics states it names
    // added to `resources`; empty when a placeholder is missing.
    QByteArray substitute(const QByteArray &content, std::vector<PdfResource> &resources) const;

private:
    std::vector<SvgMarkerBatch> m_batches;
};

}  // namespace tvn::plot
