#pragma once
// The event-extraction job: runs the extraction engine over one trace on the executor and reports
// once through _triger with the result workbook. The record and the samples are its own copies,
// so the window may change its channel while the job runs.
#include <memory>

#include <QObject>
#include <QPointer>

#include "base/dict.h"
#include "base/executor.h"
#include "core/workbook.h"
#include "data/samplearray.h"
#include "trace/traceops.h"

namespace tvn::trace {

class WorkerExtraction : public QObject {
    Q_OBJECT
public:
    // `parm`: the extraction record (its "data" becomes `data`); `source`: what the result
    // workbook says about where its events come from.
    WorkerExtraction(Dict parm, SampleArray data, ExtractionSource source, QObject *parent = nullptr);
    ~WorkerExtraction() override;

    // Starts the one run; a second call does nothing.
    void start();
    void cancel();
    bool isRunning() const { return m_job && !m_job->hasEnded(); }
    bool wasCancelled() const { return m_cancelled; }
    // What the finished run tells besides its table (toolbox::runEndNote), or empty.
    const QString &runNote() const { return m_note; }

signals:
    // Once per run: (true, "Success", workbook), or (false, what failed, null); a cancelled run
    // reports (false, the reason, null) as well.
    void _triger(bool ok, const QString &message, const std::shared_ptr<tvn::TvnTbModel> &results);
    void _progress(int value);

private:
    Dict m_parm;
    SampleArray m_data;
    ExtractionSource m_source;
    QPointer<Job> m_job;
    QString m_note;
    bool m_started = false;
    bool m_cancelled = false;
};

}  // namespace tvn::trace
