#pragma once
// The signal-cutting job: runs an event cutter over one trace on the executor, with progress and
// cancel, and reports once through _triger. Every input is copied in at construction, so the
// window may change its channel while the job runs.
#include <functional>
#include <utility>

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include "base/dict.h"
#include "base/executor.h"
#include "data/samplearray.h"

namespace tvn::trace {

// What the cutter receives: the worker's own copies.
struct CutParameters {
    QString path;  // folder for the event files; empty when nothing is written
    double initialTime = 0;
    SampleArray data;
    double stepThrehold = 0;
    double baseLine = 0;
    double fluctuation = 0;
    double fs = 100000;
    bool is_up = false;
    Dict prepareparm;  // pre-filter settings, with "fs" added
    bool savesignal = true;
};

// Finds the events: (success, events); with savesignal the events go to files and the list stays
// empty. It may call ctx.checkCancelled() and ctx.setProgress(). Errors are thrown.
using SignalCutter = std::function<std::pair<bool, QVariantList>(const CutParameters &, JobContext &ctx)>;

class WorkerCutsignal : public QObject {
    Q_OBJECT
public:
    // Reads "path", "initialTime", "data" (a SampleArray, or a list of numbers), "stepThrehold",
    // "baseLine", "fluctuation", "fs", "is_up" and "prepareParm" (a record) from parmZip: a missing
    // key or a wrong kind throws here, before anything runs. The caller's records are not changed.
    WorkerCutsignal(const Dict &parmZip, SignalCutter cutter, bool savesignal = true, QObject *parent = nullptr);
    ~WorkerCutsignal() override;

    const CutParameters &parameters() const { return m_parm; }

    // Starts the one run; a second call does nothing.
    void start();
    void cancel();
    bool isRunning() const { return m_job && !m_job->hasEnded(); }

signals:
    // Once per run: (true, events, "Success"), or (false, [], what failed: the error's kind and text).
    void _triger(bool ok, const QVariantList &events, const QString &message);
    void progress(int value);

private:
    CutParameters m_parm;
    SignalCutter m_cutter;
    QPointer<Job> m_job;
    bool m_started = false;
};

}  // namespace tvn::trace
