/*
 * Opens the console and assistant panels on demand and routes scripts and assistant code to the
 * console. The console and assistant records are empty until their start method succeeds, and
 * closing the console empties its record again, so the run methods check it first. Where the
 * console offers a background run, the code goes through `startScriptJob`, which takes the job
 * slot shared with batch jobs; otherwise it runs directly without taking the slot.
 */
#include "toolboxui/toolboxdocks.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>

#include "base/errorboundary.h"
#include "toolboxui/blockadebench_text.h"
#include "toolboxui/jobslot.h"
#include "widgets/userdialogs.h"

Q_DECLARE_LOGGING_CATEGORY(lcToolbox)

namespace tvn::toolboxui {

// `fresh` must be true just once per panel, or the panel would be added to the layout and filtered
// again.
void ToolboxDocks::placePanel(QWidget *panel, QLayout *layout, QDockWidget *dock, bool fresh)
{
    if (!fresh) {
        panel->show();
        // A hidden dock is shown and a shown one hidden, so the same action opens and closes it.
        dock->setVisible(dock->isHidden());
        return;
    }
    layout->addWidget(panel);
    panel->show();
    // Return, Del and L typed in the panel (its children do the typing) are the panel's, not the
    // window's shortcuts.
    panel->installEventFilter(&m_host.window);
    // The search is recursive, so nested editors are covered too; it reaches the children that
    // exist at this moment.
    for (QWidget *child : panel->findChildren<QWidget *>())
        child->installEventFilter(&m_host.window);
    dock->show();
}

void ToolboxDocks::startConsole()
{
    if (!m_host.hasDocument())
        return;
    const bool fresh = !ipythonqt;
    // A console record without a widget counts as no console. The reset leaves the slot empty, so
    // the next call asks the program for one again.
    if (fresh && (!(ipythonqt = m_host.makeConsole()) || !ipythonqt->widget)) {
        ipythonqt.reset();
        m_host.status(detail::tr("The console is not available in this build."), 5000);
        return;
    }
    placePanel(ipythonqt->widget, &m_host.consoleLayout, &m_host.consoleDock, fresh);
}

void ToolboxDocks::startAssistant()
{
    if (!m_host.hasDocument())
        return;
    const bool fresh = !gpttool;
    if (fresh && (!(gpttool = m_host.makeAssistant()) || !gpttool->widget)) {
        gpttool.reset();
        m_host.status(detail::tr("The assistant is not available in this build."), 5000);
        return;
    }
    // Connected on the first opening alone; connecting on each one would run the code several
    // times per click. With the window as context, the connection ends when the window is
    // destroyed.
    if (fresh && gpttool->runButton)
        QObject::connect(gpttool->runButton, &QAbstractButton::clicked, &m_host.window,
                         [this] { guarded(QStringLiteral("assistant code"), [&] { runAssistantCode(); }); });
    placePanel(gpttool->widget, &m_host.assistantLayout, &m_host.assistantDock, fresh);
}

void ToolboxDocks::askScriptFile()
{
    const QString path = m_host.dialogs().openFileName(
        &m_host.window, QCoreApplication::translate("RaridovuVuzuRedUi", "Open Python file"), QString(),
        QStringLiteral("Python Script File (*.py)"));
    // Cancelling gives an empty path and leaves the field as it was.
    if (!path.isEmpty())
        m_host.scriptPath.setText(path);
}

std::pair<QString, QString> ToolboxDocks::script()
{
    const QString first = m_host.scriptPath.text();
    const QString lower = first.toLower();
    // The dialog opens when the field names no existing file or one without a .py or .pyw ending,
    // in either case of letters. It writes its choice into the field, which is why the path is
    // read again below.
    if (!QFileInfo(first).isFile() ||
        !(lower.endsWith(QStringLiteral(".py")) || lower.endsWith(QStringLiteral(".pyw"))))
        askScriptFile();
    // the folder as the scripting language names it ("" for a bare file name)
    const QString path = m_host.scriptPath.text();
    // "jobs/a.py" gives the folder "jobs".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return {path, slash < 0 ? QString() : path.left(slash)};
}

void ToolboxDocks::runScript()
{
    const auto [path, wdir] = script();
    // without a console there is nowhere to run it: said, not ignored
    if (!ipythonqt) {
        m_host.notice(detail::tr("Warning"), QStringLiteral("Please open the ipython tool firstly!"));
        return;
    }
    qCDebug(lcToolbox).noquote() << QStringLiteral("runfile('%1', wdir='%2')").arg(path, wdir);
    ipythonqt->runfile(path, wdir);
}

void ToolboxDocks::runScriptInBackground()
{
    const auto [path, wdir] = script();
    // as for a plain run: without a console the script would run nowhere and the click end unanswered
    if (!ipythonqt) {
        m_host.notice(detail::tr("Warning"), QStringLiteral("Please open the ipython tool firstly!"));
        return;
    }
    // A console that cannot run in the background runs the script directly, with no job slot taken
    // and no Stop shown.
    if (!ipythonqt->runfileInBackground) {
        ipythonqt->runfile(path, wdir);
        return;
    }
    qCDebug(lcToolbox).noquote() << QStringLiteral("runfile('%1', wdir='%2')").arg(path, wdir);
    // A copy of the function, so the job's lambda does not refer back into the console record.
    const auto run = ipythonqt->runfileInBackground;
    startScriptJob([run, path = path, wdir = wdir](std::function<void()> done) { run(path, wdir, std::move(done)); });
}

bool ToolboxDocks::startScriptJob(const std::function<void(std::function<void()>)> &start)
{
    // The slot is taken first, so a refusal leaves the window's buttons and actions untouched.
    if (!m_host.jobs.beginScript()) {
        m_host.status(detail::tr("A job is running; wait for it or stop it first."), 5000);
        return false;
    }
    // Both come before `start`, so a `done` called at once would still find the job set up.
    m_host.stopButton.show();
    m_host.jobStarted();
    // the docks end with the window
    start([this, window = QPointer<QWidget>(&m_host.window)] {
        // The window is tested first, because `this` may be gone with it. `endScript` is false
        // when the job was already ended, so a late or repeated `done` does not report the finish
        // twice.
        if (!window || !m_host.jobs.endScript())
            return;
        m_host.jobFinished();
    });
    return true;
}

void ToolboxDocks::runAssistantCode()
{
    // No assistant, no code function and no code all end here without a message.
    const QString code = gpttool && gpttool->currentcode ? gpttool->currentcode() : QString();
    if (code.isEmpty())
        return;
    if (!ipythonqt) {
        m_host.notice(detail::tr("Warning"), QStringLiteral("Please open the ipython tool firstly!"));
        return;
    }
    // In the background with Stop shown, so code that never ends cannot hold the window.
    if (const auto run = ipythonqt->runCodeInBackground) {
        startScriptJob([run, code](std::function<void()> done) { run(code, std::move(done)); });
        return;
    }
    ipythonqt->runCode(code);
}

void ToolboxDocks::closeConsole()
{
    if (!ipythonqt)
        return;
    // closing the kernel under a running script would hang the window
    if (m_host.jobs.scriptRunning()) {
        m_host.status(detail::tr("The console is running code; stop it first."), 5000);
        return;
    }
    // The kernel is stopped before its widget goes. Emptying the record last lets the next
    // `startConsole` build a new console as fresh.
    if (ipythonqt->close)
        ipythonqt->close();
    m_host.consoleLayout.removeWidget(ipythonqt->widget);
    ipythonqt->widget->close();
    ipythonqt.reset();
}

void ToolboxDocks::stopRunning()
{
    // The slot also stops a batch job if one runs, and calls the console's stop just while console
    // code holds the slot. An empty function stands for a console that is absent or cannot be
    // interrupted.
    m_host.jobs.stop(ipythonqt && ipythonqt->stop ? ipythonqt->stop : std::function<void()>());
}

}  // namespace tvn::toolboxui
