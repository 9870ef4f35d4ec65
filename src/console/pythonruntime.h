#pragma once
// The embedded interpreter: started once per process on first use and never finalised (numpy
// cannot be imported a second time). All Python runs as tasks, one at a time in the order they
// were queued, on a pool thread of the executor that holds the interpreter lock only while the
// task runs. The GUI thread never takes the lock and never waits for Python, except in a local
// event loop, which keeps serving the accessors that Python calls back on the GUI thread.
#include "console/pyinclude.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tvn::console {

// A C++ function bound to a name in a console's namespace. It is called on the interpreter
// thread with the lock held; use onGuiThread() for anything that touches windows or the model.
using ConsoleCallable = std::function<pybind11::object(pybind11::args, pybind11::kwargs)>;
using ConsoleNamespace = QList<QPair<QString, ConsoleCallable>>;

class PythonRuntime {
public:
    static PythonRuntime &instance();

    using TaskId = std::uint64_t;
    struct Task {
        // Runs with the interpreter lock held. Exceptions are its own business: what escapes is
        // logged and dropped.
        std::function<void()> run;
        // Called instead of run when the interpreter or the console's packages are missing.
        std::function<void(const QString &why)> unavailable;
        // Called instead of run, with the interpreter lock held, when the task was interrupted
        // before it started (the user's code that must then not run). A task without it is the
        // console's own machinery and runs when its turn comes, interrupted or not.
        std::function<void()> interrupted;
    };
    TaskId submit(Task task);
    // Runs queued tasks on the calling worker thread, if no other thread is running them now. A
    // worker waiting for its own task calls it, so the wait never depends on a free pool thread.
    void help();

    // Raises KeyboardInterrupt in the task `id` if it is running (within one switch interval
    // for Python code, also when every pool thread is busy with the code itself; a long C call is
    // stopped only when it returns). A task still queued that has an `interrupted` call gets that
    // call in its turn instead of running. Never blocks the caller.
    void interrupt(TaskId id);
    bool isRunning(TaskId id) const { return m_running.load() == id; }

    // Empty once the interpreter, IPython, numpy, pandas and matplotlib are usable; otherwise
    // what is missing. Only meaningful inside a task.
    QString unavailableReason() const { return m_failure; }
    // The packages the console cannot work without, checked once as the interpreter starts;
    // false (and no change) once it has started.
    bool setRequiredPackages(const QStringList &packages);

    // Where figures shown from the console go (set by the widget layer, called on the GUI
    // thread with the figure number and its picture).
    using FigurePresenter = std::function<void(int number, const QImage &image)>;
    void setFigurePresenter(FigurePresenter presenter);
    void presentFigure(int number, QImage image);

private:
    PythonRuntime() = default;
    void startDrain();
    void drain(bool job);
    void initialise();
    void shutDown();

    struct Queued {
        TaskId id = 0;
        Task task;
        bool interrupted = false;
    };
    mutable std::mutex m_mutex;
    std::deque<Queued> m_queue;
    // The task taken from the queue and not yet running (under m_mutex), and whether it was
    // interrupted meanwhile.
    TaskId m_starting = 0;
    bool m_startingInterrupted = false;
    std::mutex m_drainLock;
    bool m_scheduled = false;  // a drain job is queued or running
    bool m_stopping = false;
    TaskId m_nextId = 1;
    std::atomic<TaskId> m_running{0};
    std::atomic<TaskId> m_interruptFor{0};  // an interrupt not yet delivered
    static int raisePendingInterrupt(void *);
    std::atomic<unsigned long> m_runningThread{0};
    bool m_initialised = false;
    QStringList m_required{QStringLiteral("IPython"), QStringLiteral("numpy"), QStringLiteral("pandas"),
                           QStringLiteral("matplotlib")};
    QString m_failure;
    FigurePresenter m_presenter;
};

// Output of a console, from whichever thread writes it (tagged "stdout", "stderr",
// "traceback", "out-prompt"). Registered by the widget, looked up by console number.
using OutputHandler = std::function<void(const QString &text, const QString &stream)>;
int registerOutput(OutputHandler handler);
void unregisterOutput(int cid);

// Runs fn on the GUI thread and returns its result there, releasing the interpreter lock while
// it waits, so the GUI thread never waits for Python in turn. Exceptions travel back.
template <class F> auto onGuiThread(F &&fn) -> decltype(fn());
void runOnGuiThreadBlocking(const std::function<void()> &fn);

template <class F> auto onGuiThread(F &&fn) -> decltype(fn())
{
    using R = decltype(fn());
    if constexpr (std::is_void_v<R>) {
        runOnGuiThreadBlocking([&] { fn(); });
    } else {
        std::optional<R> result;
        runOnGuiThreadBlocking([&] { result.emplace(fn()); });
        return std::move(*result);
    }
}

}  // namespace tvn::console
