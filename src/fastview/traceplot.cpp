#include "fastview/traceplot.h"

#include <algorithm>
#include <cmath>

#include "base/errorboundary.h"
#include "fastview/tracecurve.h"

namespace tvn::fastview {

std::pair<double, QString> siPrefix(double maxAbs)
{
    static const char16_t *const kSymbols[] = {u"f", u"p", u"n", u"\u00b5", u"m", u"", u"k", u"M", u"G", u"T"};
    if (!(maxAbs > 0) || !std::isfinite(maxAbs))
        return {1.0, QString()};
    // The small offset keeps 0.001 in "m" despite log10's rounding.
    const int group = std::clamp(int(std::floor(std::log10(maxAbs) / 3 + 1e-9)), -5, 4);
    return {std::pow(10.0, -3 * group), QString::fromUtf16(kSymbols[group + 5])};
}

double ScaledTicker::getTickStep(const QCPRange &range)
{
    m_step = QCPAxisTicker::getTickStep(range);
    return m_step;
}

QString ScaledTicker::getTickLabel(double tick, const QLocale &locale, QChar, int)
{
    const double v = tick * m_scale, step = m_step * m_scale;
    if (std::abs(v) < 1e-9 * step)
        return QStringLiteral("0");
    // Fixed notation with as many decimals as the tick step needs (0.25 needs two, 100 none).
    int decimals = 0;
    for (double s = step; decimals < 15 && std::abs(s - std::round(s)) > 1e-6 * s; s *= 10)
        ++decimals;
    return locale.toString(v, 'f', decimals);
}

TracePlot::TracePlot(QWidget *parent) : QCustomPlot(parent)
{
    setBackground(Qt::NoBrush);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    setAntialiasedElements(QCP::aeItems);
    // Every full replot clears each paint buffer and blends it onto the widget, a pass over the
    // whole view apiece: the items go on top and the overlay joins the trace and axes, so there
    // are two buffers, not four.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    addLayer(QStringLiteral("items"), layer(QStringLiteral("overlay")), QCustomPlot::limAbove);
    m_itemLayer = layer(QStringLiteral("items"));
    // The item layer has a buffer of its own only while it holds an item (a cursor drag then
    // replots that buffer alone); empty, it joins the buffer below, so a full replot of a view
    // without items clears and blends one buffer fewer.
    m_itemLayer->setMode(QCPLayer::lmLogical);
    connect(this, &QCustomPlot::beforeReplot, this, [this] {
        m_itemLayer->setMode(m_itemLayer->children().isEmpty() ? QCPLayer::lmLogical : QCPLayer::lmBuffered);
    });
    m_ticker = QSharedPointer<ScaledTicker>::create();
    xAxis->setTicker(m_ticker);
    m_timeName = QCoreApplication::translate("TracePlot", "Time");
    m_timeUnit = QStringLiteral("s");
    connect(xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, &TracePlot::onXRangeChanged);
    updateTimeLabel();
}

TracePlot::~TracePlot() = default;

TraceCurve *TracePlot::addTrace()
{
    auto *curve = new TraceCurve(xAxis, yAxis);
    curve->setLayer(QStringLiteral("main"));
    connect(curve, &TraceCurve::samplesChanged, this, [this] {
        if (m_autoRange)
            autoRange(m_autoRangeAll);
    });
    return curve;
}

void TracePlot::setXLimits(double min, double max)
{
    if (!(min < max) || !std::isfinite(min) || !std::isfinite(max))
        throw std::invalid_argument("x limits need min < max");
    m_limits = QCPRange(min, max);
    setXRange(xAxis->range().lower, xAxis->range().upper);
}

void TracePlot::clearXLimits()
{
    m_limits.reset();
}

QCPRange TracePlot::clamped(QCPRange r) const
{
    if (!m_limits)
        return r;
    const double width = std::min(r.size(), m_limits->size());
    const double lower = std::clamp(r.lower, m_limits->lower, m_limits->upper - width);
    return QCPRange(lower, lower + width);
}

void TracePlot::onXRangeChanged(const QCPRange &range)
{
    if (!m_clamping) {
        const QCPRange c = clamped(range);
        if (c != range) {
            m_clamping = true;
            xAxis->setRange(c);
            m_clamping = false;
        }
    }
    if (m_userAction)
        manualChange();
    updateTimeLabel();
}

void TracePlot::manualChange()
{
    m_autoRange = false;
    emit rangeChangedManually();
}

double TracePlot::padding(int pixels) const
{
    // Wider views need relatively less room around the data.
    return pixels > 0 ? std::clamp(1.0 / std::sqrt(double(pixels)), 0.02, 0.1) : 0.02;
}

void TracePlot::autoRange(bool allPlottables)
{
    m_autoRange = true;
    m_autoRangeAll = allPlottables;
    bool anyX = false, anyY = false;
    QCPRange xr, yr;
    for (int i = 0; i < plottableCount(); ++i) {
        QCPAbstractPlottable *curve = plottable(i);
        if (allPlottables ? !curve->visible() : !qobject_cast<TraceCurve *>(curve))
            continue;
        bool fx = false, fy = false;
        const QCPRange kx = curve->getKeyRange(fx);
        const QCPRange ky = curve->getValueRange(fy);
        if (fx)
            xr = anyX ? QCPRange(std::min(xr.lower, kx.lower), std::max(xr.upper, kx.upper)) : kx;
        if (fy)
            yr = anyY ? QCPRange(std::min(yr.lower, ky.lower), std::max(yr.upper, ky.upper)) : ky;
        anyX |= fx;
        anyY |= fy;
    }
    if (anyX) {
        if (xr.size() == 0)
            xr = QCPRange(xr.lower - 0.5, xr.upper + 0.5);
        const double p = padding(axisRect()->width()) * xr.size();
        setXRange(xr.lower - p, xr.upper + p);
    }
    if (anyY) {
        if (yr.size() == 0)
            yr = QCPRange(yr.lower - 0.5, yr.upper + 0.5);
        const double p = padding(axisRect()->height()) * yr.size();
        yAxis->setRange(yr.lower - p, yr.upper + p);
    }
}

void TracePlot::panBy(double dx)
{
    const QCPRange r = xAxis->range();
    setXRange(r.lower + dx, r.upper + dx);
    manualChange();
    replot(rpQueuedReplot);
}

void TracePlot::setXRange(double lower, double upper)
{
    xAxis->setRange(clamped(QCPRange(lower, upper)));
}

QRectF TracePlot::visibleRange() const
{
    const QCPRange x = xAxis->range(), y = yAxis->range();
    return QRectF(x.lower, y.lower, x.size(), y.size());
}

void TracePlot::setTimeLabel(const QString &name, const QString &unit)
{
    m_timeName = name;
    m_timeUnit = unit;
    updateTimeLabel();
}

void TracePlot::setValueLabel(const QString &name, const QString &unit)
{
    yAxis->setLabel(unit.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, unit));
}

void TracePlot::updateTimeLabel()
{
    const QCPRange r = xAxis->range();
    // Without a unit there is nothing to put a prefix on: the ticks show the plain values.
    const auto [scale, prefix] =
        m_timeUnit.isEmpty() ? std::pair{1.0, QString()} : siPrefix(std::max(std::abs(r.lower), std::abs(r.upper)));
    m_ticker->setScale(scale);
    const QString unit = prefix + m_timeUnit;
    xAxis->setLabel(unit.isEmpty() ? m_timeName : QStringLiteral("%1 (%2)").arg(m_timeName, unit));
}

void TracePlot::mouseMoveEvent(QMouseEvent *event)
{
    // A range change while the user drags the view is a manual one; an item's drag changes none.
    m_userAction = event->buttons() != Qt::NoButton;
    tvn::guarded(QStringLiteral("mouse move"), [&] { QCustomPlot::mouseMoveEvent(event); });
    m_userAction = false;
}

void TracePlot::wheelEvent(QWheelEvent *event)
{
    m_userAction = true;
    tvn::guarded(QStringLiteral("wheel"), [&] { QCustomPlot::wheelEvent(event); });
    m_userAction = false;
}

}  // namespace tvn::fastview
