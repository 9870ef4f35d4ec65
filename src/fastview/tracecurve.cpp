#include "fastview/tracecurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "base/errorboundary.h"
#include "base/executor.h"

namespace tvn::fastview {

namespace {
const SampleSource kNoSamples;
// Columns a pool thread takes at a time: a full view is some eight pieces.
constexpr std::size_t kColumnsPerPiece = 256;
}  // namespace

TraceCurve::TraceCurve(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis)
{
    setSelectable(QCP::stNone);
    setPen(QPen(QColor(0x1f, 0x77, 0xb4), 1));
    setBrush(Qt::NoBrush);
}

TraceCurve::~TraceCurve() = default;

void TraceCurve::setSamples(const SampleSource &samples, double sampleRate, std::uint64_t version)
{
    if (!(sampleRate > 0) || !std::isfinite(sampleRate))
        throw std::invalid_argument("the sample rate must be a positive number");
    const bool same = m_pyramid && version == m_version && m_pyramid->source().size() == samples.size() &&
                      m_pyramid->source().isDouble() == samples.isDouble() &&
                      m_pyramid->source().owner() == samples.owner() &&
                      (samples.isDouble() ? m_pyramid->source().doubles().data() == samples.doubles().data()
                                          : m_pyramid->source().floats().data() == samples.floats().data());
    if (!same)
        m_pyramid = std::make_shared<const MinMaxPyramid>(samples);
    m_rate = sampleRate;
    m_version = version;
    emit samplesChanged();
}

void TraceCurve::setSamples(std::shared_ptr<const MinMaxPyramid> pyramid, double sampleRate, std::uint64_t version)
{
    if (!(sampleRate > 0) || !std::isfinite(sampleRate))
        throw std::invalid_argument("the sample rate must be a positive number");
    m_pyramid = std::move(pyramid);
    m_rate = sampleRate;
    m_version = version;
    emit samplesChanged();
}

const SampleSource &TraceCurve::samples() const
{
    return m_pyramid ? m_pyramid->source() : kNoSamples;
}

std::pair<std::size_t, std::size_t> TraceCurve::indexRange(double x0, double x1) const
{
    const double n = double(samples().size());
    if (!(x0 <= x1) || n == 0)
        return {0, 0};
    const double a = std::clamp(std::ceil(x0 * m_rate), 0.0, n);
    const double b = std::clamp(std::floor(x1 * m_rate) + 1, 0.0, n);
    return {std::size_t(a), std::size_t(std::max(a, b))};
}

MinMax TraceCurve::extremes(double x0, double x1) const
{
    if (!m_pyramid)
        return {1, 0};
    const auto [a, b] = indexRange(x0, x1);
    return m_pyramid->range(a, b);
}

double TraceCurve::selectTest(const QPointF &, bool, QVariant *) const
{
    // The trace is never picked: clicks on it go to the lines above and the view below.
    return -1;
}

QCPRange TraceCurve::getKeyRange(bool &foundRange, QCP::SignDomain) const
{
    const std::size_t n = samples().size();
    foundRange = n > 0;
    return foundRange ? QCPRange(0, double(n - 1) / m_rate) : QCPRange();
}

QCPRange TraceCurve::getValueRange(bool &foundRange, QCP::SignDomain, const QCPRange &inKeyRange) const
{
    MinMax mm{1, 0};
    if (m_pyramid)
        mm = inKeyRange == QCPRange() ? m_pyramid->total() : extremes(inKeyRange.lower, inKeyRange.upper);
    foundRange = mm.valid();
    return foundRange ? QCPRange(mm.min, mm.max) : QCPRange();
}

void TraceCurve::draw(QCPPainter *painter)
{
    m_lastMode = DrawMode::Nothing;
    if (!m_pyramid || samples().empty() || !mKeyAxis || !mValueAxis)
        return;
    tvn::guarded(QStringLiteral("draw"), [&] {
        const QRect rect = mKeyAxis->axisRect()->rect();
        const QCPRange keys = mKeyAxis->range();
        const double perPixel = keys.size() * m_rate / std::max(1, rect.width());
        if (perPixel > 2)
            drawColumns(painter, rect);
        else
            drawPolyline(painter, rect);
    });
}

void TraceCurve::drawColumns(QCPPainter *painter, const QRect &rect)
{
    const QCPRange keys = mKeyAxis->range();
    const double n = double(samples().size());
    const int width = rect.width();
    const double step = keys.size() / width;
    // Each sample belongs to exactly one column (its pixel), so no extreme can fall between two.
    // A column also spans the last sample before it: the line from that sample into the column
    // is part of the trace, and without it a few samples per pixel break into separate dashes.
    auto boundary = [&](int c) { return std::size_t(std::clamp(std::ceil((keys.lower + c * step) * m_rate), 0.0, n)); };
    const double top = rect.top(), bottom = rect.bottom() + 1;
    auto row = [&](double v) { return int(std::floor(std::clamp(mValueAxis->coordToPixel(v), top - 1, bottom))); };
    std::vector<std::size_t> edge(std::size_t(width) + 1);
    for (int c = 0; c <= width; ++c)
        edge[std::size_t(c)] = boundary(c);
    std::vector<MinMax> extremes(std::size_t(width), MinMax{1, 0});
    auto columns = [&](std::size_t c0, std::size_t c1) {
        for (std::size_t c = c0; c < c1; ++c) {
            const std::size_t a = edge[c], b = edge[c + 1];
            if (b <= a)
                continue;
            MinMax mm = m_pyramid->range(a, b);
            if (mm.valid() && a > 0) {
                if (const double last = samples().at(a - 1); !std::isnan(last))
                    mm = {std::min(mm.min, last), std::max(mm.max, last)};
            }
            extremes[c] = mm;
        }
    };
    // A full view of 10^8 samples asks the pyramid about each of some 2000 columns, each a few
    // reads far apart in memory, waiting on them: samples in memory are only read, so the columns
    // are shared out over the pool (a reader's samples are asked for on this thread alone).
    if (samples().isReader())
        columns(0, std::size_t(width));
    else
        tvn::parallelFor(std::size_t(width), kColumnsPerPiece, columns);
    std::vector<QRect> bars;
    bars.reserve(extremes.size());
    for (std::size_t c = 0; c < extremes.size(); ++c) {
        if (const MinMax &mm = extremes[c]; mm.valid()) {
            int y0 = row(mm.max), y1 = row(mm.min);
            if (y0 > y1)
                std::swap(y0, y1);
            // wholly above or below the view: both ends sit on a clamp row, which the view's clip
            // (a pixel above its rect) would show as a line along the edge
            if (y1 < top || y0 >= bottom)
                continue;
            bars.emplace_back(rect.left() + int(c), y0, 1, y1 - y0 + 1);
        }
    }
    painter->setAntialiasing(false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(mPen.color());
    painter->drawRects(bars.data(), int(bars.size()));
    m_lastMode = DrawMode::Columns;
}

void TraceCurve::drawPolyline(QCPPainter *painter, const QRect &)
{
    const QCPRange keys = mKeyAxis->range();
    const SampleSource &s = samples();
    const double n = double(s.size());
    // One sample beyond each edge so the line runs out of the view instead of stopping short.
    const std::size_t i0 = std::size_t(std::clamp(std::floor(keys.lower * m_rate) - 1, 0.0, n));
    const std::size_t i1 = std::size_t(std::clamp(std::ceil(keys.upper * m_rate) + 2, 0.0, n));
    if (i1 <= i0)
        return;
    applyDefaultAntialiasingHint(painter);
    QPen pen = mPen;
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    std::vector<QPointF> run;
    run.reserve(i1 - i0);
    auto flush = [&] {
        if (run.size() == 1)
            painter->drawPoint(run[0]);
        else if (run.size() > 1)
            painter->drawPolyline(run.data(), int(run.size()));
        run.clear();
    };
    // Only the visible samples are read: a few per pixel at most.
    std::vector<double> values(i1 - i0);
    s.read(i0, i1 - i0, values.data());
    for (std::size_t i = i0; i < i1; ++i) {
        const double v = values[i - i0];
        if (std::isnan(v)) {
            flush();  // a gap in the data is a gap in the line
            continue;
        }
        run.emplace_back(mKeyAxis->coordToPixel(double(i) / m_rate), mValueAxis->coordToPixel(v));
    }
    flush();
    m_lastMode = DrawMode::Polyline;
}

void TraceCurve::drawLegendIcon(QCPPainter *painter, const QRectF &rect) const
{
    painter->setPen(mPen);
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

}  // namespace tvn::fastview
