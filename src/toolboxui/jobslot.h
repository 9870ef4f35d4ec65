#pragma once
// The toolbox window's job slot: at most one long job at a time, a RunBatch over a snapshot of the
// document or console code run in the background. It keeps the document the job patches alive
// while it runs and remembers a close asked for meanwhile, so the window closes once the job ends.
#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>

#include "base/dict.h"
#include "toolbox/runbatch.h"

namespace tvn::toolbox {
class SignalModel;
}  // namespace tvn::toolbox

namespace tvn::toolboxui {

class JobSlot {
public:
    QPointer<toolbox::RunBatch> pt1;  // the batch job running, if any

    bool running() const { return !pt1.isNull() || m_scriptRunning; }
    bool scriptRunning() const { return m_scriptRunning; }
    // A new batch job over `model`, owned by `owner`; null while a job runs.
    toolbox::RunBatch *begin(const std::shared_ptr<toolbox::SignalModel> &model, const Dict &parm, QObject *owner,
                             const toolbox::BatchServices &services);
    // Console code starts as the job; false while a job runs.
    bool beginScript();
    // The console code ended; false when it was stopped before (nothing to end).
    bool endScript();
    // The batch job ended: it goes and the slot is free.
    void end();
    // Asks the running job to stop; `consoleStop` interrupts running console code.
    void stop(const std::function<void()> &consoleStop);

    bool closing = false;  // the window waits for the job to end before it closes

private:
    std::shared_ptr<toolbox::SignalModel> m_jobModel;  // kept alive while its job runs
    bool m_scriptRunning = false;
};

}  // namespace tvn::toolboxui
