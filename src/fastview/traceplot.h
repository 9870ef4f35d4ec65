#pragma once
// A trace view: a QCustomPlot with one axis rect, x limits the view never leaves, an auto-range
// that stays on until the user pans or zooms, and time ticks that carry an SI prefix.
// Lines, regions and cursors live on the "items" layer, the top one, buffered while it holds
// any: moving one replots that layer alone, never the trace.
#include <optional>
#include <utility>

#include <QString>

#include <qcustomplot.h>

namespace tvn::fastview {

class TraceCurve;

// The SI prefix for numbers up to maxAbs in size: the scale to multiply by and its symbol
// ("m" for 0.005, "" for 0 or 5, "k" for 5000). Prefixes run from femto to tera.
std::pair<double, QString> siPrefix(double maxAbs);

// Tick labels of values multiplied by a scale (the axis label names the prefix).
class ScaledTicker : public QCPAxisTicker {
public:
    void setScale(double scale) { m_scale = scale; }
    double scale() const { return m_scale; }

protected:
    double getTickStep(const QCPRange &range) override;
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision) override;

private:
    double m_scale = 1;
    double m_step = 1;
};

class TracePlot : public QCustomPlot {
    Q_OBJECT
public:
    explicit TracePlot(QWidget *parent = nullptr);
    ~TracePlot() override;

    // A new trace on the bottom and left axes.
    TraceCurve *addTrace();
    // The layer of lines, regions and cursors.
    QCPLayer *itemLayer() const { return m_itemLayer; }

    // The x range never leaves [min, max]: pans stop at the edges and zooms out to the whole.
    void setXLimits(double min, double max);
    void clearXLimits();
    std::optional<QCPRange> xLimits() const { return m_limits; }

    // Fits the view to the traces (lines and regions do not count) with a small padding and keeps
    // doing so when the data change, until a manual pan or zoom. With `allPlottables`, graphs and
    // scatters count as well: what the user's auto-scale button shows is everything drawn.
    void autoRange(bool allPlottables = false);
    bool isAutoRange() const { return m_autoRange; }
    // A manual x pan (clamped to the limits); switches the auto-range off.
    void panBy(double dx);
    // Sets the x range from code (clamped); the auto-range stays as it is.
    void setXRange(double lower, double upper);
    QRectF visibleRange() const;

    // Axis labels "name (unit)"; the time axis puts the SI prefix before its unit (an empty unit
    // turns the prefix off).
    void setTimeLabel(const QString &name, const QString &unit = QStringLiteral("s"));
    void setValueLabel(const QString &name, const QString &unit);

signals:
    // The user (or panBy) moved or zoomed the view.
    void rangeChangedManually();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void onXRangeChanged(const QCPRange &range);
    void updateTimeLabel();
    QCPRange clamped(QCPRange range) const;
    double padding(int pixels) const;
    void manualChange();

    QCPLayer *m_itemLayer = nullptr;
    QSharedPointer<ScaledTicker> m_ticker;
    std::optional<QCPRange> m_limits;
    QString m_timeName, m_timeUnit;
    bool m_autoRange = true;
    bool m_autoRangeAll = false;  // the auto-range counts every visible plottable
    bool m_userAction = false;
    bool m_clamping = false;
};

}  // namespace tvn::fastview
