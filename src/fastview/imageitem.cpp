/*
 * Turns samples into a coloured picture and draws it into the plot's axes. The setters store
 * samples, levels or table and mark the cached picture stale; coloured() rebuilds it through
 * colorize() when draw() or a caller next asks for it. None of the setters replots, so a change
 * shows at the plot's next replot. levelHistogram() stands apart and counts samples without
 * touching an item.
 */
#include "fastview/imageitem.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/errorboundary.h"
#include "base/executor.h"
#include "fastview/pyramid.h"

namespace tvn::fastview {

QImage colorize(const SampleSource &values, int width, int height, double low, double high,
                const std::vector<QRgb> &lut)
{
    if (width < 0 || height < 0 || values.size() != std::size_t(width) * std::size_t(height))
        throw std::invalid_argument("the image size does not match its sample count");
    if (lut.empty())
        throw std::invalid_argument("the lookup table holds no colour");
    QImage img(width, height, QImage::Format_ARGB32);
    if (img.isNull())
        return img;
    const double n = double(lut.size());
    // Table entries per unit of value. An empty or reversed range gives 0, which sends finite
    // values to the first colour instead of dividing by zero.
    const double scale = high > low ? n / (high - low) : 0;
    values.visit([&](auto s) {
        // Rows are shared out in blocks; a block writes its own scan lines alone, so the blocks
        // need no lock.
        tvn::parallelFor(std::size_t(height), 64, [&](std::size_t r0, std::size_t r1) {
            for (std::size_t r = r0; r < r1; ++r) {
                auto *line = reinterpret_cast<QRgb *>(img.scanLine(int(r)));
                const auto *row = s.data() + r * std::size_t(width);
                for (int c = 0; c < width; ++c) {
                    const double v = double(row[c]);
                    // NaN has to be caught first: it would pass through floor and clamp, and
                    // converting it to an index is undefined.
                    if (std::isnan(v)) {
                        line[c] = 0;
                        continue;
                    }
                    // With levels 0 to 1 and 256 colours, 0.5 gives entry 128; 1.0 gives 256,
                    // which the clamp brings back to 255.
                    const double k = std::clamp(std::floor((v - low) * scale), 0.0, n - 1);
                    line[c] = lut[std::size_t(k)];
                }
            }
        });
    });
    return img;
}

std::vector<std::size_t> levelHistogram(const SampleSource &values, double low, double high, int bins)
{
    // Written as !(low < high) so that a NaN limit is refused as well.
    if (bins <= 0 || !(low < high))
        throw std::invalid_argument("a histogram needs bins > 0 and low < high");
    std::vector<std::size_t> counts(std::size_t(bins), 0);
    const double scale = bins / (high - low);
    values.visit([&](auto s) {
        for (const auto x : s) {
            const double v = double(x);
            if (!(v >= low && v <= high))
                continue;  // NaN too
            // A value equal to high would land one past the end: over 0 to 10 in 5 bins, 10 gives
            // 5 and is counted in bin 4.
            counts[std::min(std::size_t(bins - 1), std::size_t((v - low) * scale))]++;
        }
    });
    return counts;
}

ImageItem::ImageItem(QCustomPlot *plot) : QCPAbstractItem(plot)
{
    setSelectable(false);
    m_lut.resize(256);
    for (int i = 0; i < 256; ++i)
        m_lut[std::size_t(i)] = qRgb(i, i, i);
}

void ImageItem::setImage(const SampleSource &values, int width, int height)
{
    if (width < 0 || height < 0 || values.size() != std::size_t(width) * std::size_t(height))
        throw std::invalid_argument("the image size does not match its sample count");
    m_values = values;
    m_width = width;
    m_height = height;
    // Only a null rectangle is filled in, so one that is already set stays, and a later image of
    // another size is stretched into it.
    if (m_rect.isNull())
        m_rect = QRectF(0, 0, width, height);
    m_stale = true;
}

void ImageItem::setLevels(double low, double high)
{
    if (!(low < high))
        throw std::invalid_argument("the levels need low < high");
    // Unchanged levels emit nothing. This ends the round trip with a listener that sets the levels
    // again from levelsChanged.
    if (low == m_low && high == m_high)
        return;
    m_low = low;
    m_high = high;
    m_stale = true;
    emit levelsChanged();
}

void ImageItem::autoLevels()
{
    const MinMaxPyramid p(m_values);
    const MinMax mm = p.total();
    // Samples that are all 5 get the levels 5 to 6, as setLevels refuses an empty range; without a
    // valid extreme the levels stay as they were.
    if (mm.valid())
        setLevels(mm.min, mm.max > mm.min ? mm.max : mm.min + 1);
}

void ImageItem::setLookupTable(std::vector<QRgb> lut)
{
    if (lut.empty())
        throw std::invalid_argument("the lookup table holds no colour");
    m_lut = std::move(lut);
    m_stale = true;
}

const QImage &ImageItem::coloured()
{
    if (m_stale) {
        m_cache = colorize(m_values, m_width, m_height, m_low, m_high, m_lut);
        m_stale = false;
    }
    return m_cache;
}

double ImageItem::selectTest(const QPointF &, bool, QVariant *) const
{
    return -1;  // clicks pass to the lines and ROIs above and to the view
}

void ImageItem::draw(QCPPainter *painter)
{
    tvn::guarded(QStringLiteral("draw"), [&] {
        if (m_width == 0 || m_height == 0)
            return;
        QCPAxisRect *r = clipAxisRect();
        QCPAxis *x = r->axis(QCPAxis::atBottom), *y = r->axis(QCPAxis::atLeft);
        // Row 0 lies at rect.top(), the lower y value: with y growing upwards it is drawn at the
        // bottom, so the painter is flipped rather than the cached image copied.
        const QRectF target(QPointF(x->coordToPixel(m_rect.left()), y->coordToPixel(m_rect.top())),
                            QPointF(x->coordToPixel(m_rect.right()), y->coordToPixel(m_rect.bottom())));
        painter->save();
        // Without smoothing, enlarged samples stay sharp blocks and no colours outside the table
        // are mixed in.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QRectF box = target.normalized();
        if (target.height() < 0) {
            // Together these map y to top + bottom - y, mirroring the box onto itself: with edges
            // at 100 and 300, row 100 goes to 300 and row 300 to 100.
            painter->translate(0, box.top() + box.bottom());
            painter->scale(1, -1);
        }
        painter->drawImage(box, coloured());
        painter->restore();
    });
}

}  // namespace tvn::fastview
