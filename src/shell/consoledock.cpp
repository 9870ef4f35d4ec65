/*
 * Keeps at most one console in the main window's dock. The first start makes it through the
 * factory and later ones show it again, until close destroys it and the next start makes a new
 * one. The label gives way to the console on start and returns on close.
 */
#include "shell/consoledock.h"

#include "shell/shellframe.h"

namespace tvn::shell {

ConsoleDock::ConsoleDock(Shellframe &window) : m_window(window) {}

ConsoleDock::~ConsoleDock()
{
    delete console;
}

void ConsoleDock::start()
{
    Shellframe &w = m_window;
    // Checked before the label is hidden, so the label stays when no console can be made.
    if (!console && !m_factory) {
        w.notAvailable(w.translate("Tarvena", "The console"));
        return;
    }
    w.label_ipython->hide();
    if (console) {
        console->widget()->show();
        if (w.dockWidget->isHidden())
            w.dockWidget->show();
        return;
    }
    // The console reaches the project through these operations of the window.
    const QList<QPair<QString, QString>> names = {
        {QStringLiteral("getpj"), QStringLiteral("loadtabletoip")},
        {QStringLiteral("getfig"), QStringLiteral("loadfigtoip")},
        {QStringLiteral("addtb"), QStringLiteral("addDataTablefromIpython")},
        {QStringLiteral("addsheet"), QStringLiteral("addDataSheetfromIpython")},
        {QStringLiteral("addfig"), QStringLiteral("addfigfromipython")},
    };
    console = m_factory(w.dockWidget, names);
    // The pointer stays null here, so a later start asks the factory again.
    if (!console)
        return;
    console->push_vars();
    w.verticalLayout_ipython->addWidget(console->widget());
    console->widget()->show();
    if (w.dockWidget->isHidden())
        w.dockWidget->show();
}

void ConsoleDock::close()
{
    m_window.label_ipython->show();
    if (!console)
        return;
    console->consoleclose();
    console->widget()->close();
    m_window.verticalLayout_ipython->removeWidget(console->widget());
    // Deleted last, since the steps above still use the console and its widget; the null pointer
    // then lets start make another.
    delete console;
    console = nullptr;
}

void ConsoleDock::restart()
{
    if (console)
        console->request_restart_kernel();
}

void ConsoleDock::show()
{
    if (!console && !m_factory) {
        m_window.notAvailable(m_window.translate("Tarvena", "The console"));
        return;
    }
    // With a factory but no console yet, this makes none; that is left to start.
    m_window.dockWidget->show();
}

void ConsoleDock::chooseFolder()
{
    const QString folder = m_window.dialogs().existingDirectory(nullptr, QString(), QString());
    // An empty answer keeps the folder as it was. Otherwise the line edit takes it, and the
    // console too if there is one.
    if (folder.isEmpty())
        return;
    m_window.lineEdit_ipcwd->setText(folder);
    if (console)
        console->setcwd(folder);
}

}  // namespace tvn::shell
