// Tarvena: the nanopore workbench. The launcher: application, log file, splash panel, main window
// and its wiring (app/wiring.h).
#include <cstdio>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMovie>
#include <QMutex>
#include <QStandardPaths>

#include "app/wiring.h"
#include "base/memory.h"
#include "base/version.h"
#include "shell/splashpanel.h"
#include "shell/workbench.h"
#include "widgets/guardedapplication.h"

namespace {

// Points at the QFile on main's stack. It is set only after a successful open and cleared before
// that file is destroyed.
QFile *g_log = nullptr;
QMutex g_logMutex;

// Every module's log records go to one file, which the log tab of the main window shows.
void logToFile(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Indexed by the numeric value of QtMsgType, where QtInfoMsg is 4 and so comes after
    // QtFatalMsg at 3. Sorting the names by severity would mislabel records.
    static const char *levels[] = {"DEBUG", "WARNING", "CRITICAL", "FATAL", "INFO"};
    const QString line = QStringLiteral("%1 - %2 - %3 - %4\n")
                             .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                  QString::fromLatin1(context.category ? context.category : "default"),
                                  QString::fromLatin1(levels[type]), message);
    // Qt calls the handler on whichever thread logs. The lock keeps each line whole and lasts
    // through the stderr write below.
    QMutexLocker lock(&g_logMutex);
    if (g_log) {
        g_log->write(line.toUtf8());
        // Flushed per record, so a reader of the file sees it at once and a fatal message is on
        // disk before Qt aborts.
        g_log->flush();
    }
    if (type != QtInfoMsg && type != QtDebugMsg)
        std::fputs(line.toLocal8Bit().constData(), stderr);
}

}  // namespace

int main(int argc, char **argv)
{
    tvn::keepFreedBuffers();
    tvn::widgets::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvena"));
    QApplication::setApplicationVersion(tvn::programVersion());

    const QString logFolder = QDir::home().filePath(QStringLiteral(".Tarvena/setting"));
    QDir().mkpath(logFolder);
    const QString logFile = QDir(logFolder).filePath(QStringLiteral("tarvena.log"));
    QFile log(logFile);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        // Set before the handler is installed, so the first record already finds the file. If the
        // open fails, Qt's own handler stays in place.
        g_log = &log;
        app.setProperty("tvnLogFile", logFile);
        qInstallMessageHandler(logToFile);
    }

    tvn::shell::SplashPanel splash(new QMovie(QStringLiteral(":/splash/splash.gif")));
    splash.show();
    splash.showStage(QStringLiteral("Loading the workbench ..."));
    // The event loop is not running yet, so pending events are handled here to let the splash
    // paint before the window's construction occupies this thread.
    app.processEvents();

    tvn::shell::Tarvena window;
    // Declared after the window and so destroyed before it, which removes the process-wide hooks
    // while the window still exists.
    const tvn::app::Wiring wiring(window);
    window.version = tvn::programVersion();
    window.show();
    splash.finish(&window);
    window.initchecklog();
    const int code = tvn::app::runMainWindow(window);
    // The default handler returns before the pointer is cleared. Records from the destructors that
    // run after this go to Qt's handler, not to the file.
    qInstallMessageHandler(nullptr);
    g_log = nullptr;
    return code;
}
