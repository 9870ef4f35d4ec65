#pragma once
// The main trace of a view: a plottable over a channel's samples (held once, shared with the
// recording; sample i sits at x = i / fs). It is not a QCPGraph, which copies every sample into
// its own container and walks all visible points on each replot; this one draws from a min/max
// pyramid built once per data version: one min-max column per pixel while a pixel covers more
// than two samples, the real polyline otherwise, and only the visible range either way. Samples
// given by a reader are read only where the polyline shows them.
#include <cstdint>
#include <memory>
#include <utility>

#include <qcustomplot.h>

#include "fastview/pyramid.h"
#include "fastview/samplesource.h"

namespace tvn::fastview {

class TraceCurve : public QCPAbstractPlottable {
    Q_OBJECT
public:
    enum class DrawMode { Nothing, Columns, Polyline };

    TraceCurve(QCPAxis *keyAxis, QCPAxis *valueAxis);
    ~TraceCurve() override;

    // Shows these samples at sampleRate (> 0, else std::invalid_argument). The pyramid is rebuilt
    // only when the samples or the version differ from the last call's.
    void setSamples(const SampleSource &samples, double sampleRate, std::uint64_t version = 0);
    // Shows samples whose pyramid was built elsewhere (on a job, say).
    void setSamples(std::shared_ptr<const MinMaxPyramid> pyramid, double sampleRate, std::uint64_t version = 0);
    const SampleSource &samples() const;
    double sampleRate() const { return m_rate; }
    const MinMaxPyramid *pyramid() const { return m_pyramid.get(); }
    // The same, shared: another curve over parts of these samples asks it for their extremes.
    const std::shared_ptr<const MinMaxPyramid> &sharedPyramid() const { return m_pyramid; }

    // Index range [first, last) of the samples whose time lies in [x0, x1].
    std::pair<std::size_t, std::size_t> indexRange(double x0, double x1) const;
    // Extremes of the samples whose time lies in [x0, x1].
    MinMax extremes(double x0, double x1) const;
    // How the last draw went (columns or polyline), for the view's callers and tests.
    DrawMode lastDrawMode() const { return m_lastMode; }

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;
    QCPRange getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

signals:
    void samplesChanged();

protected:
    void draw(QCPPainter *painter) override;
    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override;

private:
    void drawColumns(QCPPainter *painter, const QRect &rect);
    void drawPolyline(QCPPainter *painter, const QRect &rect);

    std::shared_ptr<const MinMaxPyramid> m_pyramid;
    double m_rate = 1;
    std::uint64_t m_version = 0;
    DrawMode m_lastMode = DrawMode::Nothing;
};

}  // namespace tvn::fastview
