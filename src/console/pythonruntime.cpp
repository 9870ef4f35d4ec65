/*
 * Owns the embedded Python interpreter and feeds it queued tasks one at a time. submit queues a
 * task and startDrain sees that a job runs drain, which starts the interpreter at the first task
 * and then runs each task with the interpreter lock held. m_drainLock admits one drainer, m_mutex
 * guards the queue and the state of a task about to start, and m_running and m_interruptFor let
 * interrupt reach the running task from other threads. The native module at the end carries text
 * and figures from Python code back to the output handlers and the figure presenter.
 */
#include "console/pythonruntime.h"

#include <exception>
#include <map>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>

#include "base/errormessage.h"
#include "base/executor.h"
#include "console/convert.h"

Q_LOGGING_CATEGORY(lcConsole, "tvn.console")

namespace py = pybind11;

namespace tvn::console {

namespace {

// Guards the handler map and the id counter, which are used both by the code that registers
// outputs and by the thread running Python.
std::mutex outputMutex;
std::map<int, OutputHandler> outputHandlers;
int nextOutputId = 1;

QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing resource " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// Loads one of our own modules from the program's resources under `name`.
py::module_ loadModule(const char *name, const QString &resource)
{
    py::module_ types = py::module_::import("types");
    py::module_ module = types.attr("ModuleType")(name);
    module.attr("__file__") = py::str(QStringLiteral("<%1>").arg(QLatin1String(name)).toStdString());
    // Registered before its code runs, so an import of this name, even from within the module,
    // finds this object instead of searching the path.
    py::module_::import("sys").attr("modules")[name] = module;
    py::object code = py::module_::import("builtins")
                          .attr("compile")(resourceText(resource).toStdString(), resource.toStdString(), "exec");
    // Running the code in the module's own dictionary is what makes its functions and classes
    // attributes of the module.
    py::module_::import("builtins").attr("exec")(code, module.attr("__dict__"));
    return module;
}

}  // namespace

int registerOutput(OutputHandler handler)
{
    std::lock_guard lock(outputMutex);
    const int id = nextOutputId++;
    outputHandlers[id] = std::move(handler);
    return id;
}

void unregisterOutput(int cid)
{
    std::lock_guard lock(outputMutex);
    outputHandlers.erase(cid);
}

void runOnGuiThreadBlocking(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call to the current thread would wait for itself forever, so on the
    // application's thread, or without an application, fn is called directly.
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    std::exception_ptr failure;
    {
        // The interpreter lock is given up during the wait, since the GUI thread may need it, in
        // fn or elsewhere, and both would hang. It is released only if this thread holds it, and
        // is taken back at the end of the block, before a failure is rethrown.
        std::optional<py::gil_scoped_release> release;
        if (PyGILState_Check())
            release.emplace();
        QMetaObject::invokeMethod(
            app,
            [&] {
                // An exception must not travel through Qt's event loop, so it is carried over to
                // the waiting thread and rethrown there.
                try {
                    fn();
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
    }
    if (failure)
        std::rethrow_exception(failure);
}

PythonRuntime &PythonRuntime::instance()
{
    static PythonRuntime runtime;
    return runtime;
}

PythonRuntime::TaskId PythonRuntime::submit(Task task)
{
    std::unique_lock lock(m_mutex);
    const TaskId id = m_nextId++;
    // After shutdown the caller still gets an id, but the task is discarded and none of its
    // callbacks is called.
    if (m_stopping)
        return id;
    m_queue.push_back({id, std::move(task), false});
    // A job is already due or draining and will find this task: drain clears the flag under the
    // same mutex, and only when it sees the queue empty.
    if (m_scheduled)
        return id;
    m_scheduled = true;
    lock.unlock();
    startDrain();
    return id;
}

void PythonRuntime::startDrain()
{
    auto start = [this] {
        startJob(QStringLiteral("Python console"), [this](JobContext &) {
            drain(true);
            return QVariant();
        });
    };
    QCoreApplication *app = QCoreApplication::instance();
    static std::once_flag quitHook;
    // Connected once, however often draining starts. The direct connection runs shutDown inside
    // aboutToQuit itself.
    if (app)
        std::call_once(quitHook, [this, app] {
            QObject::connect(
                app, &QCoreApplication::aboutToQuit, app, [this] { shutDown(); }, Qt::DirectConnection);
        });
    // startJob is called on the application's thread; a submit from elsewhere posts the call there
    // and returns without waiting.
    if (!app || QThread::currentThread() == app->thread())
        start();
    else
        QMetaObject::invokeMethod(app, start, Qt::QueuedConnection);
}

void PythonRuntime::shutDown()
{
    // The pool waits for its jobs at exit: code still running is interrupted, nothing new starts.
    std::deque<Queued> dropped;
    {
        std::lock_guard lock(m_mutex);
        // Set under the same lock as the swap, so no submit can slip a task into the queue between
        // the two.
        m_stopping = true;
        dropped.swap(m_queue);
    }
    // Called after the lock is released, because interrupt takes m_mutex itself. With nothing
    // running the id is 0 and it returns at once.
    interrupt(m_running.load());
    // Dropped outside the lock: a task's captures may queue their own clean-up, which is refused.
    dropped.clear();
}

bool PythonRuntime::setRequiredPackages(const QStringList &packages)
{
    // drain holds this lock for its whole run, so the call waits for a drain in progress. Once the
    // interpreter has been started the list can no longer matter, hence false. The locks are taken
    // in the same order as in drain, m_drainLock before m_mutex.
    std::lock_guard drainer(m_drainLock);
    if (m_initialised)
        return false;
    std::lock_guard lock(m_mutex);
    m_required = packages;
    return true;
}

void PythonRuntime::help()
{
    drain(false);
}

void PythonRuntime::drain(bool job)
{
    // One drainer at a time: the scheduled job, or a worker that waits for its own task.
    std::unique_lock drainer(m_drainLock, std::defer_lock);
    // The scheduled job has to wait its turn because it alone clears m_scheduled; a helper leaves
    // at once if someone else is draining.
    if (job)
        drainer.lock();
    else if (!drainer.try_lock())
        return;
    for (;;) {
        Queued next;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                // Cleared under the lock that submit holds while it tests the flag, so a task is
                // either seen by this loop or gets a new job. A helper leaves the flag alone, as
                // the scheduled job is still to come.
                if (job)
                    m_scheduled = false;
                return;
            }
            next = std::move(m_queue.front());
            m_queue.pop_front();
            // Between leaving the queue and running, which may include the interpreter's slow
            // start, the task is known by m_starting, so interrupt can still mark it.
            m_starting = next.id;
            m_startingInterrupted = next.interrupted;
        }
        // Called without m_mutex, which initialise locks itself to read the required packages.
        if (!m_initialised)
            initialise();
        if (!m_failure.isEmpty()) {
            {
                std::lock_guard lock(m_mutex);
                m_starting = 0;
            }
            if (next.task.unavailable)
                next.task.unavailable(m_failure);
            continue;
        }
        const PyGILState_STATE state = PyGILState_Ensure();
        // Stored before m_running, because interrupts trust the thread id as soon as m_running
        // matches their task.
        m_runningThread = PyThread_get_thread_ident();
        bool cancelled = false;
        {
            // From here an interrupt finds the task running.
            std::lock_guard lock(m_mutex);
            // The interruption replaces the run only if the task brought an `interrupted`
            // callback; a task without one is run normally.
            cancelled = m_startingInterrupted && bool(next.task.interrupted);
            m_starting = 0;
            m_running = next.id;
        }
        try {
            if (cancelled)
                next.task.interrupted();
            else
                next.task.run();
        } catch (const py::error_already_set &e) {
            qCWarning(lcConsole).noquote() << "a console task failed:" << e.what();
        } catch (const std::exception &e) {
            qCWarning(lcConsole).noquote() << "a console task failed:" << e.what();
        }
        // These resets happen with the interpreter lock still held. The part of interrupt that
        // runs on a pool thread needs that lock, so it acts either before them or after, when
        // m_running no longer matches.
        m_running = 0;
        m_interruptFor = 0;
        // An interrupt that arrived as the task ended must not hit the next one.
        PyThreadState_SetAsyncExc(m_runningThread, nullptr);
        PyErr_Clear();
        PyGILState_Release(state);
    }
}

void PythonRuntime::initialise()
{
    // Set before anything can fail, so a failed start is not tried again; m_failure is then passed
    // to every later task that has an `unavailable` callback.
    m_initialised = true;
    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    // The workbench owns the signals; Python's environment variables could point it at another
    // installation than the one it was built against.
    config.install_signal_handlers = 0;
    config.use_environment = 0;
    config.parse_argv = 0;
    // sys.executable: the system interpreter, so %pip and subprocesses never start a workbench.
    if (QFile::exists(QStringLiteral("/usr/bin/python3"))) {
        PyConfig_SetString(&config, &config.executable, L"/usr/bin/python3");
        PyConfig_SetString(&config, &config.program_name, L"/usr/bin/python3");
    }
    const PyStatus status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) {
        m_failure = QCoreApplication::translate("tvn::console", "The Python interpreter could not start: %1")
                        .arg(QString::fromUtf8(status.err_msg ? status.err_msg : "unknown error"));
        return;
    }
    try {
        QStringList required;
        {
            std::lock_guard lock(m_mutex);
            // Copied so that the imports, which can take long, don't hold up submit and interrupt.
            required = m_required;
        }
        for (const QString &package : required) {
            try {
                py::module_::import(package.toStdString().c_str());
            } catch (const py::error_already_set &e) {
                m_failure = QCoreApplication::translate(
                                "tvn::console", "The console needs the Python package %1, which is not installed (%2).")
                                .arg(package, errorMessage(e));
                break;
            }
        }
        if (m_failure.isEmpty()) {
            py::module_ helper = loadModule("tarvena_console", QStringLiteral(":/console/tarvena_console.py"));
            // The import system would set a submodule on its parent, but these are loaded by hand,
            // so it is done here, before setup runs.
            helper.attr("backend") = loadModule("tarvena_console.backend", QStringLiteral(":/console/backend.py"));
            helper.attr("setup")();
            registerErrorTranslator();
        }
    } catch (const std::exception &e) {
        m_failure = QCoreApplication::translate("tvn::console", "The console could not start: %1").arg(errorMessage(e));
    }
    // Starting the interpreter leaves its lock with this thread. It is given up here, after a
    // failed setup too, so that drain and interrupt can take it with PyGILState_Ensure from any
    // thread.
    PyEval_SaveThread();
}

int PythonRuntime::raisePendingInterrupt(void *)
{
    // Runs between two bytecodes of the interpreter's first thread, lock held.
    PythonRuntime &rt = instance();
    // Acts only if the wanted task is still running, and on this very thread. The exchange claims
    // the request: for task 7 it turns m_interruptFor from 7 to 0, and the pool thread's attempt
    // then finds no 7 and does nothing. If the task runs on another thread, the request is left
    // for that attempt.
    TaskId id = rt.m_interruptFor.load();
    if (id == 0 || rt.m_running.load() != id || rt.m_runningThread.load() != PyThread_get_thread_ident() ||
        !rt.m_interruptFor.compare_exchange_strong(id, 0))
        return 0;
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    // A pending call that returns -1 makes the interpreter raise the exception set above in the
    // code it is running.
    return -1;
}

void PythonRuntime::interrupt(TaskId id)
{
    if (id == 0)
        return;
    {
        // Not started yet: it must not run when its turn comes.
        std::lock_guard lock(m_mutex);
        if (m_starting == id) {
            m_startingInterrupted = true;
            return;
        }
        for (Queued &q : m_queue)
            if (q.id == id) {
                q.interrupted = true;
                return;
            }
    }
    // The task has already ended, or the id was never queued; there is nothing to stop.
    if (m_running.load() != id)
        return;
    // Written before either way in is started, since both look for the id here.
    m_interruptFor = id;
    // Two ways in, whichever comes first delivers it once. The interpreter runs pending calls on
    // the thread it was started on, without needing a free pool thread: with a pool of one that
    // thread is the one running the code.
    Py_AddPendingCall(&PythonRuntime::raisePendingInterrupt, nullptr);
    // Otherwise a pool thread takes the lock for the moment it needs; the caller (the GUI) never
    // waits.
    Executor::post([this, id] {
        // This may wait until the running code lets go of the lock, which is why it isn't done on
        // the caller's thread.
        const PyGILState_STATE state = PyGILState_Ensure();
        TaskId expected = id;
        if (m_running.load() == id && m_interruptFor.compare_exchange_strong(expected, 0))
            PyThreadState_SetAsyncExc(m_runningThread.load(), PyExc_KeyboardInterrupt);
        PyGILState_Release(state);
    });
}

void PythonRuntime::setFigurePresenter(FigurePresenter presenter)
{
    std::lock_guard lock(m_mutex);
    m_presenter = std::move(presenter);
}

void PythonRuntime::presentFigure(int number, QImage image)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // Queued, so the Python code goes on without waiting for the window; the presenter runs on the
    // application's thread.
    QMetaObject::invokeMethod(
        app,
        [this, number, image = std::move(image)] {
            FigurePresenter presenter;
            {
                std::lock_guard lock(m_mutex);
                // Copied so that the presenter is called without m_mutex; one that submits a task
                // would otherwise deadlock.
                presenter = m_presenter;
            }
            if (presenter)
                presenter(number, image);
        },
        Qt::QueuedConnection);
}

}  // namespace tvn::console

PYBIND11_EMBEDDED_MODULE(_tarvena_native, m)
{
    m.def("emit", [](int cid, const std::string &text, const std::string &stream) {
        tvn::console::OutputHandler handler;
        {
            std::lock_guard lock(tvn::console::outputMutex);
            const auto it = tvn::console::outputHandlers.find(cid);
            // Text for an output that has been unregistered is dropped silently.
            if (it == tvn::console::outputHandlers.end())
                return;
            // Copied so the handler runs without outputMutex and may register or unregister
            // outputs itself. A call already under way can therefore outlast unregisterOutput.
            handler = it->second;
        }
        handler(QString::fromStdString(text), QString::fromStdString(stream));
    });
    m.def("show_figure", [](int number, int width, int height, const py::bytes &rgba) {
        const std::string_view bytes(rgba);
        // Four bytes per pixel without row padding: 640 by 480 needs 1228800 bytes. The sides are
        // widened before multiplying, so large ones don't overflow int.
        if (width <= 0 || height <= 0 || bytes.size() < std::size_t(width) * std::size_t(height) * 4)
            throw py::value_error("the figure's picture does not match its size");
        QImage image(reinterpret_cast<const uchar *>(bytes.data()), width, height, width * 4, QImage::Format_RGBA8888);
        // The image above only points into the Python bytes object, which may be gone by the time
        // the GUI thread draws, so a deep copy is passed on.
        tvn::console::PythonRuntime::instance().presentFigure(number, image.copy());
    });
}
