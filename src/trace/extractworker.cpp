/*
 * Runs one event extraction as a background job and hands the outcome to its receiver through one
 * signal. start() gives the job copies of the record, the samples and the source; the job runs the
 * engine, builds the workbook and returns it with a note, and the ended handler turns that list
 * into _triger. The note and the cancelled flag are stored before _triger goes out, so a receiver
 * can read both from inside its slot.
 */
#include "trace/extractworker.h"

#include <QLoggingCategory>

#include "toolbox/signalextraction.h"

Q_DECLARE_LOGGING_CATEGORY(lcTrace)

namespace tvn::trace {

WorkerExtraction::WorkerExtraction(Dict parm, SampleArray data, ExtractionSource source, QObject *parent)
    : QObject(parent), m_parm(std::move(parm)), m_data(std::move(data)), m_source(std::move(source))
{
}

WorkerExtraction::~WorkerExtraction() = default;

void WorkerExtraction::start()
{
    if (m_started)
        return;
    m_started = true;
    m_job = startJob(
        QStringLiteral("event extraction"),
        [parm = m_parm, data = m_data, source = m_source](JobContext &ctx) mutable {
            parm.insert(QStringLiteral("data"), QVariant::fromValue(data));
            // The engine works on a view of the samples, so the closure's data has to stay alive
            // and unchanged until the run ends.
            toolbox::SignalExtraction engine(parm, data.view().visit([](auto s) { return toolbox::TraceView(s); }));
            QObject::connect(&engine, &toolbox::SignalExtraction::_progresssignal,
                             [&ctx](int v) { ctx.setProgress(v); });
            const toolbox::ExtractionResult result = engine.runanalysis();
            ctx.checkCancelled();
            auto book = extractionWorkbook(result, data, source);
            ctx.checkCancelled();  // a stop during the last step still ends the run cancelled
            return QVariant(QVariantList{QVariant::fromValue(book), toolbox::runEndNote(result.counts)});
        },
        this);
    connect(m_job, &Job::progressChanged, this, &WorkerExtraction::_progress);
    connect(m_job, &Job::ended, this, [this](Job::Status status, const QVariant &result, const QString &reason) {
        // An empty result gives an empty list, so value(0) yields a null book and the run counts
        // as failed even with the status Finished.
        const QVariantList parts = result.toList();
        const auto book = parts.value(0).value<std::shared_ptr<TvnTbModel>>();
        if (status == Job::Status::Finished && book) {
            m_note = parts.value(1).toString();
            emit _triger(true, QStringLiteral("Success"), book);
            return;
        }
        m_cancelled = status == Job::Status::Cancelled;
        const QString message = reason.isEmpty() ? QStringLiteral("the extraction gave no result") : reason;
        if (!m_cancelled)
            qCCritical(lcTrace).noquote() << message;
        emit _triger(false, message, nullptr);
    });
}

void WorkerExtraction::cancel()
{
    if (m_job)
        m_job->cancel();
}

}  // namespace tvn::trace
