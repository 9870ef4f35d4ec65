#include "toolboxui/jobslot.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QWidget>

#include "base/fileops.h"
#include "toolbox/batchplan.h"
#include "toolboxui/blockadebench_text.h"
#include "toolboxui/toolboxdocument.h"
#include "widgets/userdialogs.h"

namespace tvn::toolboxui {

namespace {

// Beyond this a job's files are asked about first (a PSD figure per event of a few thousand
// events is tens of gigabytes).
constexpr std::uint64_t kAskBytes = 1000ull * 1000 * 1000;

}  // namespace

bool JobSlot::start(const Dict &parm, void (toolbox::RunBatch::*operation)(), bool withReport)
{
    if (running()) {
        m_host.status(detail::tr("A job is running; wait for it or stop it first."), 5000);
        return false;
    }
    auto *job = new toolbox::RunBatch(m_host.doc.signalmodel.get(), parm, &m_host.window, m_host.services);
    pt1 = job;
    m_jobModel = m_host.doc.signalmodel;
    m_host.progressBar.show();
    m_host.stopButton.show();
    QObject *context = &m_host.window;
    // The last event's 100 (and its "finished!" box) waits for the job's end, which tells whether
    // anything failed: a run with failures says so instead and is never called finished. A run its
    // window's close stopped ends without either.
    struct End {
        bool complete = false, failed = false;
    };
    const auto end = std::make_shared<End>();
    QObject::connect(job, &toolbox::RunBatch::_trigger, context, [this, end](int index) {
        if (index >= 100)
            end->complete = true;
        else if (!closing)
            m_host.progressed(index);
    });
    QObject::connect(job, &toolbox::RunBatch::failed, context, [this, end, withReport](const QString &reason) {
        end->failed = true;
        if (!withReport && !closing)
            m_host.notice(detail::tr("Alert"), reason);
    });
    if (withReport)
        QObject::connect(job, &toolbox::RunBatch::nanoporetriger, context,
                         [this](bool flag, const QString &msg) { report(flag, msg); });
    QObject::connect(job, &toolbox::RunBatch::finished, context, [this, end] {
        if (end->complete && !end->failed && !closing)
            m_host.progressed(100);
        m_host.ended();
    });
    m_host.started();
    (job->*operation)();
    return true;
}

void JobSlot::report(bool flag, const QString &msg)
{
    m_host.progressBar.hide();
    // A window that is closing says nothing of the run its close stopped; a run that finished
    // first still counts as a change, so the close asks about it.
    const bool quiet = closing;
    ToolboxDocument &doc = m_host.doc;
    if (flag) {
        doc.modified = true;
        // The detector's parameters reach the document only with a run that succeeded: a failed
        // run keeps the earlier events, and a saved model would describe them by a run that made none.
        if (pt1 && pt1->parm().value(QStringLiteral("model")).toString() != QLatin1String("cutsignal") &&
            doc.analysisparm)
            doc.signalmodel->setFitparm(*doc.analysisparm);
        QString text = detail::tr("Finished");
        // A run that found nothing says so, with the threshold it used, so the user knows what to
        // change rather than look for events that are not there.
        if (doc.signalmodel->size() == 0 && pt1) {
            const Dict &parm = pt1->parm();
            const QVariant threshold = parm.value(QStringLiteral("stepThrehold"));
            // the extreme-jump detector reads no threshold from the record: its jumps are measured
            // against a multiple (sigma) of their own spread
            if (parm.value(QStringLiteral("model")).toString() == QLatin1String("extremejump"))
                text += QLatin1Char('\n') + detail::tr("0 events found with sigma %1: no drop between extremes is "
                                                       "larger than %1 times the spread of those jumps")
                                                .arg(parm.value(QStringLiteral("sigma")).toLongLong());
            else
                text += QLatin1Char('\n') + (threshold.isValid() ? detail::tr("0 events found with the threshold %1 %2")
                                                                       .arg(threshold.toDouble())
                                                                       .arg(doc.signalmodel->unit)
                                                                 : detail::tr("0 events found"));
        }
        const QString note = pt1 ? pt1->runNote() : QString();
        if (!note.isEmpty())
            text += QLatin1Char('\n') + note;
        if (!quiet)
            m_host.notice(detail::tr("Alert"), text);
    } else if (!quiet) {
        m_host.notice(detail::tr("Alert"), QCoreApplication::translate(detail::kContext, msg.toUtf8().constData()));
    }
}

bool JobSlot::confirmWrite(const QString &kind, const Dict &parm)
{
    const toolbox::PlannedWrite plan = toolbox::plannedWrite(*m_host.doc.signalmodel, kind, parm);
    if (plan.files == 0)
        return true;
    const QString folder = QDir::toNativeSeparators(QDir(plan.folder).absolutePath());
    const std::optional<std::uint64_t> free = freeBytes(plan.folder);
    if (free && plan.bytes > *free) {
        m_host.notice(detail::tr("Alert"),
                      detail::tr("The job would write %1 files, about %2, into %3, where only %4 are free. Nothing "
                                 "was written: choose another folder or fewer events.")
                          .arg(plan.files)
                          .arg(toolbox::sizeText(plan.bytes), folder, toolbox::sizeText(*free)));
        return false;
    }
    if (plan.bytes <= kAskBytes)
        return true;
    const QString text = detail::tr("The job will write %1 files for %2 events, about %3, into %4.\nGo on?")
                             .arg(plan.files)
                             .arg(plan.events)
                             .arg(toolbox::sizeText(plan.bytes), folder);
    return m_host.dialogs().question(&m_host.window, detail::tr("Notice"), text,
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool JobSlot::beginScript()
{
    if (running())
        return false;
    m_scriptRunning = true;
    return true;
}

bool JobSlot::endScript()
{
    if (!m_scriptRunning)
        return false;
    m_scriptRunning = false;
    return true;
}

void JobSlot::end()
{
    if (pt1)
        pt1->deleteLater();
    pt1.clear();
    m_jobModel.reset();
    m_host.progressBar.hide();
    m_host.stopButton.hide();
}

void JobSlot::stop(const std::function<void()> &consoleStop)
{
    if (pt1)
        pt1->stop();
    if (m_scriptRunning && consoleStop)
        consoleStop();
}

}  // namespace tvn::toolboxui
