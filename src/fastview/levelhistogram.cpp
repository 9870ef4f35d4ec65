#include "fastview/levelhistogram.h"

#include <algorithm>

#include "fastview/imageitem.h"
#include "fastview/lineitems.h"
#include "fastview/pyramid.h"

namespace tvn::fastview {

LevelHistogram::LevelHistogram(QWidget *parent) : TracePlot(parent)
{
    setTimeLabel(QString(), QString());
    // The histogram has a few hundred points: QCustomPlot's own graph is the right tool here.
    m_graph = addGraph(xAxis, yAxis);
    m_graph->setLineStyle(QCPGraph::lsStepCenter);
    m_graph->setPen(QPen(QColor(200, 200, 200)));
    m_graph->setBrush(QColor(200, 200, 200, 80));
    m_region = new LinearRegion(this, Qt::Vertical, 0, 1);
    connect(m_region, &LinearRegion::regionChanged, this, [this] {
        const auto [lo, hi] = m_region->region();
        if (m_image && lo < hi) {
            m_image->setLevels(lo, hi);
            m_image->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
        }
    });
}

void LevelHistogram::setImage(ImageItem *image, int bins)
{
    disconnect(m_fromImage);
    m_image = image;
    m_graph->data()->clear();
    if (!image)
        return;
    const MinMax mm = MinMaxPyramid(image->samples()).total();
    double lo = mm.valid() ? mm.min : 0, hi = mm.valid() ? mm.max : 1;
    if (!(hi > lo)) {
        lo -= 0.5;
        hi += 0.5;
    }
    const std::vector<std::size_t> counts = levelHistogram(image->samples(), lo, hi, bins);
    QVector<double> keys(bins), values(bins);
    const double width = (hi - lo) / bins;
    for (int i = 0; i < bins; ++i) {
        keys[i] = lo + (i + 0.5) * width;
        values[i] = double(counts[std::size_t(i)]);
    }
    m_graph->setData(keys, values, true);
    setXLimits(lo, hi);
    setXRange(lo, hi);
    yAxis->setRange(0, std::max(1.0, *std::max_element(values.begin(), values.end())) * 1.05);
    const auto [low, high] = image->levels();
    m_region->setRegion(low, high);
    m_fromImage = connect(image, &ImageItem::levelsChanged, this, [this] {
        if (!m_image)
            return;
        const auto [l, h] = m_image->levels();
        m_region->setRegion(l, h);
        itemLayer()->replot();
    });
}

}  // namespace tvn::fastview
