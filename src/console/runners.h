#pragma once
// Running code of a console from a worker: a script text (ScriptRunner) or a script file whose
// output is captured (FileRunner). run() queues the code on the interpreter and waits for it on
// the calling thread (in a local event loop when that is the GUI thread).
#include <memory>

#include "console/pyinclude.h"

#include <QObject>
#include <QString>

namespace tvn::console {

class ConsoleKernel;

class TVN_PY_HIDDEN ScriptRunner : public QObject {
    Q_OBJECT
public:
    ScriptRunner(std::shared_ptr<ConsoleKernel> shell, const QString &command);
    void run();

    const std::shared_ptr<ConsoleKernel> shell;
    const QString command;

signals:
    // Once per run, on the thread that ran it.
    void finished();
    // The shell itself failed (the user's own errors the shell shows in the console).
    void error(const QString &text);
};

class TVN_PY_HIDDEN FileRunner : public QObject {
    Q_OBJECT
public:
    FileRunner(std::shared_ptr<ConsoleKernel> shell, const QString &filepath);
    void run();

    const std::shared_ptr<ConsoleKernel> shell;
    const QString filepath;

signals:
    // What the run wrote to both streams, or "读取文件错误: " and why the file could not be read.
    void finished(const QString &output);
};

}  // namespace tvn::console
