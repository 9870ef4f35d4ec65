#include "widgets/jobwait.h"

#include <climits>

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>

namespace tvn::widgets {

JobWait::JobWait(JobWaitTexts texts, QWidget *over) : m_over(over ? over : QApplication::activeWindow())
{
    auto *dialog = new QProgressDialog(texts.label, texts.cancel, 0, 0, m_over);
    m_dialog = dialog;
    dialog->setWindowTitle(texts.title);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // shown by the wait's timer alone, never by the dialog's own: that one runs from the
    // construction with its default of 4 s, and a new duration restarts it only once a value at
    // the minimum is set. Left running, it showed the progress over a question the job asked
    // before the wait showed it, and covered that question with nothing left to answer it.
    dialog->setMinimumDuration(INT_MAX);
    dialog->setValue(0);
    dialog->hide();
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(kShowAfterMs);
    QObject::connect(&m_showTimer, &QTimer::timeout, dialog, [this] {
        m_shown = true;
        if (m_dialog)
            m_dialog->show();
    });
}

JobWait::~JobWait()
{
    m_showTimer.stop();
    delete m_dialog.data();
}

void JobWait::pause()
{
    m_showTimer.stop();
    if (m_dialog && m_dialog->isVisible())
        m_dialog->hide();
}

void JobWait::resume()
{
    if (!m_dialog)
        return;
    if (m_shown)
        m_dialog->show();
    else
        m_showTimer.start();
}

JobWait::Outcome JobWait::wait(Job *started, bool untilStopped)
{
    Outcome out;
    const QPointer<Job> job = started;
    if (!job || job->hasEnded())
        return out;
    bool ended = false;
    QEventLoop loop;
    QObject::connect(job, &Job::ended, &loop, [&](Job::Status status, const QVariant &, const QString &why) {
        ended = true;
        out.status = status;
        out.reason = why;
        loop.quit();
    });
    // a job deleted with its parent ends silently: it has stopped, cancelled
    QObject::connect(job, &QObject::destroyed, &loop, [&] {
        if (!ended)
            out.status = Job::Status::Cancelled;
        ended = true;
        loop.quit();
    });
    if (m_dialog)
        QObject::connect(m_dialog, &QProgressDialog::canceled, &loop, [&] {
            out.cancelled = true;
            if (job)
                job->cancel();
            loop.quit();
        });
    m_showTimer.start();
    while (!ended && !out.cancelled && !m_shown)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    if (!ended && !out.cancelled)
        loop.exec();
    m_showTimer.stop();
    if (out.cancelled && untilStopped) {
        if (m_dialog)
            m_dialog->hide();
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
    return out;
}

}  // namespace tvn::widgets
