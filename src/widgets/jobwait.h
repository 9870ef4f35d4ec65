#pragma once
// The one way the GUI thread waits for a job of its own: the event loop keeps turning (windows
// repaint, timers fire) while the user's clicks and keys are held back, and a modal progress
// dialog with a Cancel comes up once the job has run a moment (a job that ends sooner shows
// none). Until the dialog stands over the windows, input waits in the queue; once it shows, its
// modality holds it off. Used by the chart drawings and by the figure canvas's long renders.
#include <optional>

#include <QPointer>
#include <QString>
#include <QTimer>

#include "base/executor.h"

class QProgressDialog;
class QWidget;

namespace tvn::widgets {

// The progress dialog's texts, translated by the caller.
struct JobWaitTexts {
    QString title, label, cancel;
};

class JobWait {
public:
    // How long the dialog waits before it shows.
    static constexpr int kShowAfterMs = 300;

    // The dialog stands over `over` (null: the active window).
    JobWait(JobWaitTexts texts, QWidget *over);
    ~JobWait();
    JobWait(const JobWait &) = delete;
    JobWait &operator=(const JobWait &) = delete;

    struct Outcome {
        // the user pressed Cancel (the job was asked to stop)
        bool cancelled = false;
        // how the job ended; unset when the wait ended on the Cancel before the job did
        std::optional<Job::Status> status;
        // the job's reason (the failure's text when Failed)
        QString reason;
    };
    // Turns the event loop until `job` ends or the user presses Cancel. With `untilStopped`, a
    // Cancel asks the job to stop and the wait goes on, input still held, until it has: what the
    // job used is free again when this returns. Otherwise the wait ends at the Cancel.
    Outcome wait(Job *job, bool untilStopped);

    // The dialog steps aside while the caller puts a question to the user, and comes back after.
    void pause();
    void resume();

private:
    QPointer<QWidget> m_over;
    QPointer<QProgressDialog> m_dialog;
    QTimer m_showTimer;
    bool m_shown = false;
};

}  // namespace tvn::widgets
