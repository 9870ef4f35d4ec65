#include "trace/cutworker.h"

#include <cmath>

#include <QLoggingCategory>

#include "base/dictread.h"
#include "base/errorboundary.h"
#include "base/errors.h"

Q_DECLARE_LOGGING_CATEGORY(lcTrace)

namespace tvn::trace {

namespace {

SampleArray samplesOf(const QVariant &v)
{
    if (v.canConvert<SampleArray>() && v.metaType() == QMetaType::fromType<SampleArray>())
        return v.value<SampleArray>().copy();
    const QVariantList list = requireList(v, "data");
    std::vector<double> values;
    values.reserve(std::size_t(list.size()));
    for (const QVariant &x : list)
        values.push_back(requireNumber(x, "data"));
    return SampleArray(std::move(values));
}

}  // namespace

WorkerCutsignal::WorkerCutsignal(const Dict &parmZip, SignalCutter cutter, bool savesignal, QObject *parent)
    : QObject(parent), m_cutter(std::move(cutter))
{
    m_parm.path = requireText(requiredValue(parmZip, "path"), "path");
    m_parm.initialTime = requireNumber(requiredValue(parmZip, "initialTime"), "initialTime");
    m_parm.data = samplesOf(requiredValue(parmZip, "data"));
    m_parm.stepThrehold = requireNumber(requiredValue(parmZip, "stepThrehold"), "stepThrehold");
    m_parm.baseLine = requireNumber(requiredValue(parmZip, "baseLine"), "baseLine");
    m_parm.fluctuation = requireNumber(requiredValue(parmZip, "fluctuation"), "fluctuation");
    m_parm.fs = requireNumber(requiredValue(parmZip, "fs"), "fs");
    m_parm.is_up = requireBool(requiredValue(parmZip, "is_up"), "is_up");
    const std::optional<Dict> prepare = recordArg(requiredValue(parmZip, "prepareParm"), "prepareParm");
    if (!prepare)
        throw TypeError(QStringLiteral("prepareParm must be a dictionary, not None"));
    // The worker's own copy gains the rate; the caller's record stays as it was.
    m_parm.prepareparm = *prepare;
    // The pre-filter takes the rate as a whole number of samples per second, as the window's rates are.
    const double fs = m_parm.fs;
    m_parm.prepareparm.insert(QStringLiteral("fs"),
                              std::trunc(fs) == fs && std::abs(fs) < 9.0e18 ? QVariant(qlonglong(fs)) : QVariant(fs));
    m_parm.savesignal = savesignal;
    if (!m_cutter)
        throw ValueError(QStringLiteral("no event cutter was given"));
}

WorkerCutsignal::~WorkerCutsignal() = default;

void WorkerCutsignal::start()
{
    if (m_started)
        return;
    m_started = true;
    // The job owns copies of the inputs; the worker (its parent) stays until the end arrives.
    m_job = startJob(
        QStringLiteral("signal cutting"),
        [parm = m_parm, cutter = m_cutter](JobContext &ctx) -> QVariant {
            try {
                const auto [ok, events] = cutter(parm, ctx);
                // A Stop that came while the cutter finished still means no result.
                ctx.checkCancelled();
                return QVariantList{ok, events, QString()};
            } catch (const JobCancelled &) {
                throw;
            } catch (...) {
                // The receiver reports the failure (its own alert): kind and text, once.
                const ErrorReport report = describeCurrentException(QStringLiteral("signal cutting"));
                return QVariantList{false, QVariantList(), report.type + QStringLiteral(": ") + report.text};
            }
        },
        this);
    connect(m_job, &Job::progressChanged, this, &WorkerCutsignal::progress);
    connect(m_job, &Job::ended, this, [this](Job::Status status, const QVariant &result, const QString &reason) {
        const QVariantList values = result.toList();
        if (status == Job::Status::Finished && values.value(2).toString().isEmpty()) {
            emit _triger(values.value(0).toBool(), values.value(1).toList(), QStringLiteral("Success"));
            return;
        }
        const QString message = status == Job::Status::Finished ? values.value(2).toString() : reason;
        qCCritical(lcTrace).noquote() << message;
        emit _triger(false, {}, message);
    });
}

void WorkerCutsignal::cancel()
{
    if (m_job)
        m_job->cancel();
}

}  // namespace tvn::trace
