/*
 * Hands a console's code to the interpreter as a task and holds the calling thread until the
 * outcome is known. Each run() wraps its Python call in a body taking the console object;
 * runAndWait queues that body, and the task turns a result or an exception into an Outcome. The
 * Outcome comes back through a State that the task and the waiting caller share under its mutex.
 * The runner emits its signals afterwards, on the thread that called run().
 */
#include "console/runners.h"

#include "base/errormessage.h"
#include "console/consolewidget.h"

#include <chrono>
#include <condition_variable>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

namespace py = pybind11;

namespace tvn::console {

namespace {

// Failed covers ordinary exceptions and an interpreter that is unavailable. Escaped is for Python
// exceptions outside Exception, such as KeyboardInterrupt and SystemExit.
struct Outcome {
    enum Kind { Ran, Failed, Escaped } kind = Ran;
    QString text;
};

// Runs body on the interpreter and waits for it here.
Outcome runAndWait(std::function<Outcome(py::object &console)> body, const std::shared_ptr<ConsoleKernel> &kernel)
{
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        Outcome outcome;
        QPointer<QEventLoop> loop;
    };
    // Shared ownership, because finish is copied into the task's closures and may still be using
    // the mutex as the waiting caller returns.
    auto state = std::make_shared<State>();
    auto finish = [state](Outcome outcome) {
        std::lock_guard lock(state->mutex);
        state->outcome = std::move(outcome);
        state->done = true;
        state->changed.notify_all();
        // finish runs on the interpreter's thread, so the quit is posted to the loop's own thread.
        // Posted before exec() begins, it is handled as soon as the loop runs.
        if (state->loop)
            QMetaObject::invokeMethod(state->loop.data(), &QEventLoop::quit, Qt::QueuedConnection);
    };
    PythonRuntime::Task task;
    task.run = [body = std::move(body), kernel, finish] {
        Outcome outcome;
        try {
            if (!kernel->console)
                throw std::runtime_error("the console has no shell");
            outcome = body(kernel->console);
        } catch (py::error_already_set &e) {
            const bool ordinary = e.matches(PyExc_Exception);
            outcome = {ordinary ? Outcome::Failed : Outcome::Escaped,
                       QString::fromStdString(py::str(e.value()).cast<std::string>())};
        } catch (const std::exception &e) {
            outcome = {Outcome::Failed, errorMessage(e)};
        }
        finish(std::move(outcome));
    };
    task.unavailable = [finish](const QString &why) { finish({Outcome::Failed, why}); };
    PythonRuntime::instance().submit(std::move(task));

    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        {
            // Checking done and publishing the loop under one lock leaves no gap: either finish
            // sees the loop, or the loop stays null and exec() is skipped.
            std::lock_guard lock(state->mutex);
            if (!state->done)
                state->loop = &loop;
        }
        if (state->loop)
            loop.exec();
    } else {
        std::unique_lock lock(state->mutex);
        while (!state->done) {
            // help() may run this very task here, and finish then takes the mutex, so holding it
            // across the call would deadlock.
            lock.unlock();
            PythonRuntime::instance().help();
            lock.lock();
            // The wait is short so that help() is tried again if the task is still queued.
            if (!state->done)
                state->changed.wait_for(lock, std::chrono::milliseconds(5));
        }
    }
    std::lock_guard lock(state->mutex);
    return state->outcome;
}

}  // namespace

ScriptRunner::ScriptRunner(std::shared_ptr<ConsoleKernel> shell_, const QString &command_)
    : shell(std::move(shell_)), command(command_)
{
}

void ScriptRunner::run()
{
    const std::string code = command.toStdString();
    const Outcome outcome = runAndWait(
        [code](py::object &console) {
            console.attr("run_cell_raw")(code);
            return Outcome{};
        },
        shell);
    if (outcome.kind == Outcome::Failed)
        emit error(outcome.text);
    emit finished();
}

FileRunner::FileRunner(std::shared_ptr<ConsoleKernel> shell_, const QString &filepath_)
    : shell(std::move(shell_)), filepath(filepath_)
{
}

void FileRunner::run()
{
    // The path goes over as a str object, never as code.
    const std::string path = filepath.toStdString();
    const Outcome outcome = runAndWait(
        [path](py::object &console) {
            return Outcome{Outcome::Ran, QString::fromStdString(console.attr("run_file")(path).cast<std::string>())};
        },
        shell);
    if (outcome.kind == Outcome::Ran)
        emit finished(outcome.text);
    else if (outcome.kind == Outcome::Failed)
        emit finished(QString::fromUtf8("运行错误: ") + outcome.text + QLatin1Char('\n'));
}

}  // namespace tvn::console
