#pragma once
// Runs one stored job and reports [success flag, result] through `finished`: on the executor
// (launch), or on whatever thread the worker was moved to when `start` is emitted. A function that
// throws reports [false, null] after printing its message; it may ask tvn::cancelRequested() to
// stop early once its job is cancelled.
#include <functional>

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QVariant>

#include "base/executor.h"

namespace tvn::shell {

class ThreadWorker : public QObject {
    Q_OBJECT
public:
    explicit ThreadWorker(std::function<QVariant()> function);

    bool flag = false;

    // Runs the function as a job owned by this worker; `finished` comes once, on this worker's
    // thread, also when the job is cancelled ([false, null]). Deleting the worker cancels it.
    tvn::Job *launch();
    tvn::Job *job() const { return m_job; }

signals:
    void start(const QString &message);
    void finished(const QVariantList &result);

public slots:
    void run();

private:
    static QVariantList call(const std::function<QVariant()> &function);

    std::function<QVariant()> m_function;
    QPointer<tvn::Job> m_job;
};

}  // namespace tvn::shell
