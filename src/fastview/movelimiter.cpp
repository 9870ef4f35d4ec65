/*
 * Holds a single pending position that push overwrites and flush emits, either directly when a
 * full interval has passed since the last emission or from a single-shot timer armed for the
 * remainder.
 */
#include "fastview/movelimiter.h"

#include <cmath>
#include <stdexcept>

#include <QMouseEvent>

#include <qcustomplot.h>

namespace tvn::fastview {

MoveLimiter::MoveLimiter(double rate, QObject *parent) : QObject(parent)
{
    setRate(rate);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MoveLimiter::flush);
}

void MoveLimiter::setRate(double rate)
{
    // Written as a negation so that NaN is refused too.
    if (!(rate > 0) || !std::isfinite(rate))
        throw std::invalid_argument("the rate must be a positive number of moves a second");
    m_intervalMs = 1000.0 / rate;
}

void MoveLimiter::attach(QCustomPlot *plot)
{
    connect(plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent *event) { push(event->position()); });
}

void MoveLimiter::push(const QPointF &pos)
{
    m_pending = pos;
    m_hasPending = true;
    if (m_timer.isActive())
        return;  // the waiting flush takes this position
    const double since = m_sinceEmit.isValid() ? double(m_sinceEmit.elapsed()) : m_intervalMs;
    // At 60 moves a second the interval is 16.67 ms; 10 ms after an emission, the remaining 6.67
    // ms round up to a 7 ms wait.
    if (since >= m_intervalMs)
        flush();
    else
        m_timer.start(int(std::ceil(m_intervalMs - since)));
}

void MoveLimiter::flush()
{
    if (!m_hasPending)
        return;
    m_hasPending = false;
    m_sinceEmit.start();
    emit moved(m_pending);
}

}  // namespace tvn::fastview
