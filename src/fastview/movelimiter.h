#pragma once
// Thins a stream of mouse positions to a rate a slow receiver can follow (a read-out that looks
// up samples, say): the first move after a quiet spell goes through at once, later ones at most
// `rate` times a second, and the last position of a burst always arrives.
#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QTimer>

class QCustomPlot;

namespace tvn::fastview {

class MoveLimiter : public QObject {
    Q_OBJECT
public:
    explicit MoveLimiter(double rate = 60, QObject *parent = nullptr);

    // At most this many positions a second (> 0, else std::invalid_argument).
    void setRate(double rate);
    double rate() const { return 1000.0 / m_intervalMs; }
    // Feeds the plot's mouse moves (in widget pixels) through the limiter.
    void attach(QCustomPlot *plot);

    void push(const QPointF &pos);

signals:
    void moved(const QPointF &pos);

private:
    void flush();

    double m_intervalMs;
    QElapsedTimer m_sinceEmit;
    QTimer m_timer;
    QPointF m_pending;
    bool m_hasPending = false;
};

}  // namespace tvn::fastview
