#pragma once
// The toolbox window's job slot: at most one long job at a time, a RunBatch over a snapshot of the
// document or console code run in the background. It keeps the document the job patches alive
// while it runs and remembers a close asked for meanwhile, so the window closes once the job ends.
// It wires a batch job to the window: the progress bar and Stop while it runs, its report, its
// end, and the check of what a file job will write before it starts.
#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

#include "base/dict.h"
#include "toolbox/runbatch.h"

class QWidget;

namespace tvn::toolbox {
class SignalModel;
}  // namespace tvn::toolbox
namespace tvn::widgets {
class UserDialogs;
}  // namespace tvn::widgets

namespace tvn::toolboxui {

class ToolboxDocument;

// What a batch job uses of the toolbox window: the window (it owns each job and is the dialogs'
// parent), the document the job runs over, the status bar's progress bar and Stop button, and
// the window's status line, notices and dialogs.
struct JobHost {
    QWidget &window;
    ToolboxDocument &doc;
    const toolbox::BatchServices &services;
    QWidget &progressBar;
    QWidget &stopButton;
    std::function<void(int index)> progressed;
    std::function<void(const QString &text, int ms)> status;
    std::function<void(const QString &title, const QString &text)> notice;
    std::function<widgets::UserDialogs &()> dialogs;
    std::function<void()> started;  // the edits its patch would drop are locked
    std::function<void()> ended;    // the window takes the slot back (unlocks, follows, or closes)
};

class JobSlot {
public:
    explicit JobSlot(JobHost host) : m_host(std::move(host)) {}

    QPointer<toolbox::RunBatch> pt1;  // the batch job running, if any

    bool running() const { return !pt1.isNull() || m_scriptRunning; }
    bool scriptRunning() const { return m_scriptRunning; }
    // Runs `operation` of a new RunBatch over the document, the progress bar and Stop shown; with
    // `withReport` its end is reported (report), otherwise only a failure is. False (with a status
    // message) while a job runs.
    bool start(const Dict &parm, void (toolbox::RunBatch::*operation)(), bool withReport);
    // A batch job's report: the notice of a run that found events or none, or why it failed.
    void report(bool flag, const QString &msg);
    // Before a file job starts: refused with a message when the folder's disk holds less than the
    // job will write, asked when it will write more than a gigabyte; true to go on.
    bool confirmWrite(const QString &kind, const Dict &parm);
    // Console code starts as the job; false while a job runs.
    bool beginScript();
    // The console code ended; false when it was stopped before (nothing to end).
    bool endScript();
    // The batch job ended: it goes, the progress bar and Stop are hidden and the slot is free.
    void end();
    // Asks the running job to stop; `consoleStop` interrupts running console code.
    void stop(const std::function<void()> &consoleStop);

    bool closing = false;  // the window waits for the job to end before it closes

private:
    JobHost m_host;
    std::shared_ptr<toolbox::SignalModel> m_jobModel;  // kept alive while its job runs
    bool m_scriptRunning = false;
};

}  // namespace tvn::toolboxui
