/*
 * Keeps an image's levels and colours in step with a band and a gradient bar beside its histogram.
 * A moved band sets the image's levels, and levels changed on the image move the band; the
 * equality checks in both setters stop this from circling. Gradient changes, from a tick drag, the
 * menu or setGradient(), meet in applyGradient(), which hands the image a new table and replots.
 * The mouse handlers take events on the bar themselves and pass the others to TracePlot.
 * setImage() drops the old image's connection before it follows the new one.
 */
#include "fastview/levelhistogram.h"

#include <algorithm>
#include <cmath>

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

#include "base/errorboundary.h"
#include "fastview/imageitem.h"
#include "fastview/lineitems.h"
#include "fastview/pyramid.h"

namespace tvn::fastview {

namespace {

constexpr int kGap = 4;    // between the histogram and the gradient
constexpr int kBar = 14;   // the gradient's width
constexpr int kReach = 5;  // how near a tick a press must be, in pixels
constexpr int kLutSize = 256;

}  // namespace

// The gradient, its ticks and the lines from the band's edges to its ends, drawn outside the
// histogram's axis rect on the item layer, so a drag redraws that layer alone.
class GradientBar : public QCPAbstractItem {
public:
    explicit GradientBar(LevelHistogram *owner) : QCPAbstractItem(owner), m_owner(owner)
    {
        // The bar lies in the margin right of the axis rect, where clipping would hide it.
        setClipToAxisRect(false);
        setSelectable(false);
    }
    // Never hit as a plot item: the owner's mouse handlers find the bar and its ticks by position.
    double selectTest(const QPointF &, bool, QVariant *) const override { return -1; }

protected:
    void draw(QCPPainter *painter) override
    {
        tvn::guarded(QStringLiteral("draw"), [&] {
            const QRectF bar = m_owner->gradientRect();
            if (bar.height() < 2)
                return;
            const ColorGradient &g = m_owner->gradient();
            // Runs from bottom to top, so position 0 of the gradient is at the bottom, as in
            // gradientRow().
            QLinearGradient fill(bar.bottomLeft(), bar.topLeft());
            constexpr int kSteps = 64;
            // QLinearGradient blends straight between its stops, which does not follow a hue
            // circle or a colour map. Sampling 65 even positions (entry 32 at 0.5) keeps the bar
            // close to the colours the image gets.
            const std::vector<QRgb> ramp = g.lookupTable(kSteps + 1);
            for (int i = 0; i <= kSteps; ++i)
                fill.setColorAt(double(i) / kSteps, QColor::fromRgba(ramp[std::size_t(i)]));
            painter->setPen(QPen(QColor(120, 120, 120), 1));
            painter->setBrush(fill);
            painter->drawRect(bar);

            // The band's edges lead to the gradient's ends: what lies between them is spread over it.
            const auto [lo, hi] = m_owner->levelRegion()->region();
            const QCPAxis *axis = m_owner->yAxis;
            const double right = m_owner->axisRect()->right();
            painter->setPen(QPen(QColor(110, 110, 110, 200), 1));
            painter->drawLine(QLineF(right, axis->coordToPixel(lo), bar.left(), bar.bottom()));
            painter->drawLine(QLineF(right, axis->coordToPixel(hi), bar.left(), bar.top()));

            painter->setPen(QPen(QColor(60, 60, 60), 1));
            for (const GradientStop &s : g.stops()) {
                const double y = m_owner->gradientRow(s.position);
                const double x = bar.right() + 1;
                // A triangle with its tip at the bar's right edge, on the stop's row, filled with
                // the stop's colour.
                const QPointF tick[] = {{x, y}, {x + 8, y - 5}, {x + 8, y + 5}};
                painter->setBrush(s.color);
                painter->drawPolygon(tick, 3);
            }
        });
    }

private:
    LevelHistogram *m_owner;
};

LevelHistogram::LevelHistogram(QWidget *parent) : TracePlot(parent)
{
    setTimeLabel(QString(), QString());
    // Counts run from the gradient leftwards; the intensity axis shows ticks without values.
    xAxis->setVisible(false);
    xAxis->setRangeReversed(true);
    xAxis->grid()->setVisible(false);
    yAxis->setTickLabels(false);
    yAxis->grid()->setVisible(false);
    axisRect()->setRangeDrag(Qt::Vertical);
    axisRect()->setRangeZoom(Qt::Vertical);
    axisRect()->setRangeDragAxes(nullptr, yAxis);
    axisRect()->setRangeZoomAxes(nullptr, yAxis);
    axisRect()->setAutoMargins(QCP::msNone);
    // The right margin must hold the gap, bar and ticks: 4 + 14 pixels, one more to the tip and 8
    // for the tick make 27 of the 28. A wider bar or tick needs a larger kGradientWidth.
    axisRect()->setMargins(QMargins(8, 6, kGradientWidth, 22));
    // The histogram has a few hundred points: QCustomPlot's own graph is the right tool here.
    m_graph = new QCPGraph(yAxis, xAxis);
    // Steps change midway between keys. The keys are bin centres, so the steps fall on the bin
    // edges.
    m_graph->setLineStyle(QCPGraph::lsStepCenter);
    m_graph->setPen(QPen(QColor(200, 200, 200)));
    m_graph->setBrush(QColor(100, 100, 200, 150));
    m_region = new LinearRegion(this, Qt::Horizontal, 0, 1);
    connect(m_region, &LinearRegion::regionChanged, this, [this] {
        const auto [lo, hi] = m_region->region();
        // A band dragged to zero width is skipped, because setLevels throws for it; the image then
        // keeps its last levels.
        if (m_image && lo < hi) {
            m_image->setLevels(lo, hi);
            // Queued, so that several moves in one pass of the event loop cost the image's plot
            // one replot.
            m_image->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
        }
    });
    (new GradientBar(this))->setLayer(itemLayer());
}

QRectF LevelHistogram::gradientRect() const
{
    const QRect r = axisRect()->rect();
    return QRectF(r.right() + kGap, r.top(), kBar, r.height());
}

double LevelHistogram::gradientRow(double position) const
{
    const QRectF bar = gradientRect();
    // With the bottom at 300 and a height of 200, position 0.25 is row 250. mouseMoveEvent
    // computes the inverse, so the two must change together.
    return bar.bottom() - position * bar.height();
}

bool LevelHistogram::onGradient(const QPointF &pos) const
{
    const QRectF bar = gradientRect();
    // There is no right limit, so the ticks beside the bar count too; the reach above and below
    // takes in ticks at positions 0 and 1.
    return pos.x() >= bar.left() && pos.y() >= bar.top() - kReach && pos.y() <= bar.bottom() + kReach;
}

int LevelHistogram::stopNear(double y) const
{
    int best = -1;
    // The half pixel lets a tick exactly 5 pixels away count. The strict comparison below gives
    // the lower index when two ticks are equally near.
    double nearest = kReach + 0.5;
    for (std::size_t i = 0; i < m_gradient.stops().size(); ++i) {
        const double d = std::abs(gradientRow(m_gradient.stops()[i].position) - y);
        if (d < nearest) {
            nearest = d;
            best = int(i);
        }
    }
    return best;
}

void LevelHistogram::setGradient(const ColorGradient &gradient)
{
    m_gradient = gradient;
    // The index belongs to the old stops and may not exist among the new ones, so a drag in
    // progress ends here.
    m_dragged = -1;
    applyGradient();
}

void LevelHistogram::applyGradient()
{
    if (m_image) {
        m_image->setLookupTable(m_gradient.lookupTable(kLutSize));
        m_image->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
    }
    // The bar is on this layer; the histogram itself does not depend on the gradient.
    itemLayer()->replot();
}

QMenu *LevelHistogram::gradientMenu()
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        // The gradients' own names: the catalogue has none of them.
        for (const QString &name : ColorGradient::presetNames()) {
            QAction *a = m_menu->addAction(name);
            a->setObjectName(name);
            connect(a, &QAction::triggered, this, [this, name] {
                tvn::guarded(QStringLiteral("gradient"), [&] { setGradient(ColorGradient::preset(name)); });
            });
        }
    }
    return m_menu;
}

void LevelHistogram::mousePressEvent(QMouseEvent *event)
{
    if (onGradient(event->position())) {
        if (event->button() == Qt::LeftButton)
            m_dragged = stopNear(event->position().y());
        // Any press on the bar is accepted, even one that misses the ticks, so it does not start a
        // drag of the axis behind it.
        event->accept();
        return;
    }
    TracePlot::mousePressEvent(event);
}

void LevelHistogram::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragged >= 0) {
        const QRectF bar = gradientRect();
        // A pointer beyond the bar gives a position outside 0 to 1 (row 320 in the example of
        // gradientRow() gives -0.1), which moveStop clamps.
        m_gradient.moveStop(std::size_t(m_dragged), (bar.bottom() - event->position().y()) / bar.height());
        applyGradient();
        event->accept();
        return;
    }
    TracePlot::mouseMoveEvent(event);
}

void LevelHistogram::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragged >= 0) {
        m_dragged = -1;
        event->accept();
        return;
    }
    TracePlot::mouseReleaseEvent(event);
}

void LevelHistogram::contextMenuEvent(QContextMenuEvent *event)
{
    if (!onGradient(event->pos())) {
        TracePlot::contextMenuEvent(event);
        return;
    }
    gradientMenu()->popup(event->globalPos());
    event->accept();
}

void LevelHistogram::setImage(ImageItem *image, int bins)
{
    // Without this, the previous image would go on moving the band.
    disconnect(m_fromImage);
    m_image = image;
    m_graph->data()->clear();
    if (!image)
        return;
    image->setLookupTable(m_gradient.lookupTable(kLutSize));
    const MinMax mm = MinMaxPyramid(image->samples()).total();
    double lo = mm.valid() ? mm.min : 0, hi = mm.valid() ? mm.max : 1;
    // Samples that are all 3 get the range 2.5 to 3.5, since levelHistogram refuses an empty one.
    if (!(hi > lo)) {
        lo -= 0.5;
        hi += 0.5;
    }
    // Throws for bins below 1, before the vectors are sized and their largest element is read.
    const std::vector<std::size_t> counts = levelHistogram(image->samples(), lo, hi, bins);
    QVector<double> keys(bins), values(bins);
    const double width = (hi - lo) / bins;
    for (int i = 0; i < bins; ++i) {
        // Bin centres: from 0 to 10 in 5 bins they are 1, 3, 5, 7 and 9.
        keys[i] = lo + (i + 0.5) * width;
        values[i] = double(counts[std::size_t(i)]);
    }
    // true tells the graph that the keys are already sorted; they rise with i.
    m_graph->setData(keys, values, true);
    const double pad = (hi - lo) * 0.02;
    yAxis->setRange(lo - pad, hi + pad);
    // At least 1, so that a histogram of nothing but zeros still gives the axis a range of some
    // length.
    xAxis->setRange(0, std::max(1.0, *std::max_element(values.begin(), values.end())) * 1.05);
    const auto [low, high] = image->levels();
    m_region->setRegion(low, high);
    m_fromImage = connect(image, &ImageItem::levelsChanged, this, [this] {
        if (!m_image)
            return;
        const auto [l, h] = m_image->levels();
        // This emits regionChanged, whose slot sets the same levels again; the image sees no
        // change and the exchange ends.
        m_region->setRegion(l, h);
        itemLayer()->replot();
    });
}

}  // namespace tvn::fastview
