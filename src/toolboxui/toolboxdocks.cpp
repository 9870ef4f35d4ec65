#include "toolboxui/toolboxdocks.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QLoggingCategory>

#include "base/errorboundary.h"
#include "toolboxui/blockadebench.h"
#include "toolboxui/blockadebench_text.h"
#include "widgets/userdialogs.h"

Q_DECLARE_LOGGING_CATEGORY(lcToolbox)

namespace tvn::toolboxui {

void ToolboxDocks::placePanel(QWidget *panel, QLayout *layout, QDockWidget *dock, bool fresh)
{
    if (!fresh) {
        panel->show();
        dock->setVisible(dock->isHidden());
        return;
    }
    layout->addWidget(panel);
    panel->show();
    // Return, Del and L typed in the panel (its children do the typing) are the panel's, not the
    // window's shortcuts.
    panel->installEventFilter(&w);
    for (QWidget *child : panel->findChildren<QWidget *>())
        child->installEventFilter(&w);
    dock->show();
}

void ToolboxDocks::startConsole()
{
    if (!w.signalmodel)
        return;
    const bool fresh = !ipythonqt;
    if (fresh && (!consoleFactory || !(ipythonqt = consoleFactory(w)) || !ipythonqt->widget)) {
        ipythonqt.reset();
        w.statusbar->showMessage(detail::tr("The console is not available in this build."), 5000);
        return;
    }
    placePanel(ipythonqt->widget, w.verticalLayout_ipython, w.dockWidget, fresh);
}

void ToolboxDocks::startAssistant()
{
    if (!w.signalmodel)
        return;
    const bool fresh = !gpttool;
    if (fresh && (!assistantFactory || !(gpttool = assistantFactory(w)) || !gpttool->widget)) {
        gpttool.reset();
        w.statusbar->showMessage(detail::tr("The assistant is not available in this build."), 5000);
        return;
    }
    if (fresh && gpttool->runButton)
        QObject::connect(gpttool->runButton, &QAbstractButton::clicked, &w,
                         [this] { guarded(QStringLiteral("assistant code"), [&] { w.run_code_from_gpt(); }); });
    placePanel(gpttool->widget, w.verticalLayout_gpt, w.dockWidget_GPT, fresh);
}

void ToolboxDocks::askScriptFile()
{
    const QString path =
        w.dialogs->openFileName(&w, QCoreApplication::translate("RaridovuVuzuRedUi", "Open Python file"), QString(),
                                QStringLiteral("Python Script File (*.py)"));
    if (!path.isEmpty())
        w.lineEdit_ipcwd_2->setText(path);
}

std::pair<QString, QString> ToolboxDocks::script()
{
    const QString first = w.lineEdit_ipcwd_2->text();
    const QString lower = first.toLower();
    if (!QFileInfo(first).isFile() ||
        !(lower.endsWith(QStringLiteral(".py")) || lower.endsWith(QStringLiteral(".pyw"))))
        w.getipyfile();
    // the folder as the scripting language names it ("" for a bare file name)
    const QString path = w.lineEdit_ipcwd_2->text();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return {path, slash < 0 ? QString() : path.left(slash)};
}

void ToolboxDocks::runScript()
{
    const auto [path, wdir] = script();
    if (!ipythonqt) {
        w.showNotice(detail::tr("Warning"), QStringLiteral("Please open the ipython tool firstly!"));
        return;
    }
    qCDebug(lcToolbox).noquote() << QStringLiteral("runfile('%1', wdir='%2')").arg(path, wdir);
    ipythonqt->runfile(path, wdir);
}

void ToolboxDocks::runScriptInBackground()
{
    const auto [path, wdir] = script();
    if (!ipythonqt) {
        w.showNotice(detail::tr("Warning"), QStringLiteral("Please open the ipython tool firstly!"));
        return;
    }
    if (!ipythonqt->runfileInBackground) {
        ipythonqt->runfile(path, wdir);
        return;
    }
    qCDebug(lcToolbox).noquote() << QStringLiteral("runfile('%1', wdir='%2')").arg(path, wdir);
    const auto run = ipythonqt->runfileInBackground;
    startScriptJob([run, path = path, wdir = wdir](std::function<void()> done) { run(path, wdir, std::move(done)); });
}

bool ToolboxDocks::startScriptJob(const std::function<void(std::function<void()>)> &start)
{
    if (!w.m_jobs.beginScript()) {
        w.statusbar->showMessage(detail::tr("A job is running; wait for it or stop it first."), 5000);
        return false;
    }
    w.statusbar->stopbatch->show();
    w.forbidbatchaction();
    QPointer<RaridovuVuzuRed> self(&w);
    start([self] {
        if (!self || !self->m_jobs.endScript())
            return;
        self->batchfinshed();
    });
    return true;
}

void ToolboxDocks::runAssistantCode()
{
    const QString code = gpttool && gpttool->currentcode ? gpttool->currentcode() : QString();
    if (code.isEmpty())
        return;
    if (!ipythonqt) {
        w.showNotice(detail::tr("Warning"), QStringLiteral("Please open the ipython tool firstly!"));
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
    if (w.m_jobs.scriptRunning()) {
        w.statusbar->showMessage(detail::tr("The console is running code; stop it first."), 5000);
        return;
    }
    if (ipythonqt->close)
        ipythonqt->close();
    w.verticalLayout_ipython->removeWidget(ipythonqt->widget);
    ipythonqt->widget->close();
    ipythonqt.reset();
}

void ToolboxDocks::stopRunning()
{
    w.m_jobs.stop(ipythonqt && ipythonqt->stop ? ipythonqt->stop : std::function<void()>());
}

}  // namespace tvn::toolboxui
