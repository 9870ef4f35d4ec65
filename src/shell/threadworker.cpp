/*
 * Runs a stored function and reports its outcome as a two-entry list, either directly through run
 * or as an executor job through launch. Both ways go through call, which turns exceptions into a
 * failed report, and both set flag before emitting finished.
 */
#include "shell/threadworker.h"

#include <cstdio>
#include <exception>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcThreadWorker, "tarvena.threadworker")

namespace tvn::shell {

ThreadWorker::ThreadWorker(std::function<QVariant()> function) : m_function(std::move(function))
{
    connect(this, &ThreadWorker::start, this, &ThreadWorker::run);
}

QVariantList ThreadWorker::call(const std::function<QVariant()> &function)
{
    try {
        return {true, function ? function() : QVariant()};
    } catch (const std::exception &e) {
        qCDebug(lcThreadWorker) << e.what();
    } catch (...) {
        qCDebug(lcThreadWorker) << "unknown error";
    }
    return {false, QVariant()};
}

void ThreadWorker::run()
{
    const QVariantList result = call(m_function);
    flag = result[0].toBool();
    emit finished(result);
}

tvn::Job *ThreadWorker::launch()
{
    if (m_job)
        return m_job;
    // The job gets its own copy of the function, so its thread does not read the worker's members.
    m_job = tvn::startJob(
        QStringLiteral("thread worker"),
        [function = m_function](tvn::JobContext &) { return QVariant(call(function)); }, this);
    connect(m_job, &tvn::Job::ended, this, [this](tvn::Job::Status status, const QVariant &result) {
        // Cleared before finished is emitted, so a receiver may call launch again and get a new
        // job.
        m_job = nullptr;
        const QVariantList report = status == tvn::Job::Status::Finished ? result.toList() : QVariantList{false, {}};
        flag = report[0].toBool();
        emit finished(report);
    });
    return m_job;
}

}  // namespace tvn::shell
