#pragma once
// The document's fit as the whole-trace view draws it: read where the view shows samples, and the
// extremes under each pixel column made from the fit's pieces (the trace's own overview where the
// background is the trace, the levels, the curves' overviews), so drawing never makes a dense copy.
#include <memory>
#include <vector>

#include "fastview/pyramid.h"
#include "fastview/samplesource.h"
#include "toolbox/signalfit.h"

namespace tvn::toolboxui {

class FitSamples : public fastview::SampleReader {
public:
    // `fit` is a 1-D fit; `trace` is the overview of the trace it was made over (its view's), used
    // where the background is that trace, and may be null otherwise.
    FitSamples(toolbox::SignalFit fit, std::shared_ptr<const fastview::MinMaxPyramid> trace);

    std::size_t size() const override { return std::size_t(m_fit.size()); }
    void read(std::size_t from, std::size_t count, double *out) const override;
    std::optional<fastview::MinMax> extremes(std::size_t begin, std::size_t end) const override;

    // Bytes kept for drawing (the overviews of long curves and of a background that is not the trace).
    std::size_t memoryBytes() const;

private:
    void foldBackground(std::int64_t a, std::int64_t b, double &mn, double &mx) const;
    void foldStretch(std::size_t k, std::int64_t a, std::int64_t b, double &mn, double &mx) const;

    toolbox::SignalFit m_fit;  // keeps the stretches' values alive
    std::vector<toolbox::SignalFit::Stretch> m_stretches;
    std::vector<std::shared_ptr<const fastview::MinMaxPyramid>> m_curves;  // per stretch; null: scanned
    std::shared_ptr<const fastview::MinMaxPyramid> m_background;           // null: a constant
    double m_constant = 0;
};

}  // namespace tvn::toolboxui
