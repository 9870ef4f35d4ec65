/*
 * Builds the toolbox window's console: a widget whose Python names read the window's document, and
 * the callbacks through which the window drives it. A script starts in two halves. The C++ side
 * pushes its path and folder on a shared queue and has the console execute a fixed command; that
 * command pops the pair through _toolbox_script and passes it to runfile. The push has to come
 * before the command. The callbacks hold the widget through a QPointer and run nothing once it is
 * gone, though a background run still calls its done.
 */
#include "console/toolboxbridge.h"

#include <deque>
#include <mutex>

#include <QPointer>

#include "base/errors.h"
#include "console/bridge.h"
#include "console/consolewidget.h"
#include "console/pyinclude.h"
#include "data/samplearray.h"
#include "toolbox/signalmodel.h"

namespace tvn::console {

std::optional<toolboxui::ToolboxConsole> toolboxConsole(toolboxui::RaridovuVuzuRed &w)
{
    namespace py = pybind11;
    QPointer<toolboxui::RaridovuVuzuRed> self(&w);
    // the window's document at each call: never a model that was unloaded
    auto doc = [self]() -> toolbox::SignalModel & {
        // The QPointer turns null when the window is destroyed, so a late call from Python gets an
        // error instead of a dangling window.
        if (!self || !self->document())
            throw ValueError(QStringLiteral("the toolbox has no document"));
        return *self->document();
    };
    // A null array becomes an empty SampleArray and does not reach fromArray.
    auto samples = [](const NdArray &a) { return a.isNull() ? SampleArray() : SampleArray::fromArray(a); };
    ToolboxAccessors a;
    a.readrawdata = [doc, samples] { return std::pair{samples(doc().rawtime()), samples(doc().rawdata())}; };
    a.readfitdata = [doc, samples] { return std::pair{samples(doc().rawtime()), samples(doc().fitdata().toArray())}; };
    a.readsignal = [doc, samples](const QString &name) {
        const auto s = doc().readsignal(name);
        // Fit data and fit result start absent and are set only if the signal has them, so a
        // missing fit is not reported as an empty one.
        SignalData d{samples(s.rawtime), samples(s.rawdata), std::nullopt, std::nullopt};
        if (!s.fitdata.isNull())
            d.fitdata = samples(s.fitdata);
        if (s.fitresult)
            d.fitresult = *s.fitresult;
        return d;
    };
    a.get_checked_list = [doc] { return doc().get_checked_list(); };
    a.getresultsheet = [self] {
        const auto [table, header] = self->getresultsheet();
        Dict information;
        // Turns the header sheet into a dictionary from column label to that column's cells, top
        // to bottom: 2 columns of 3 rows give 2 entries of 3 values. Without a header it stays
        // empty.
        if (header)
            for (qsizetype c = 0; c < header->columnCount(); ++c) {
                QVariantList column;
                for (qsizetype r = 0; r < header->rowCount(); ++r)
                    column << header->at(r, c);
                information.insert(header->columnLabel(c).toString(), column);
            }
        return std::pair{table, information};
    };
    a.spectrumpickformlist = [doc] { return doc().spectrumpickformlist(); };
    a.spectrumpickforminfo = [doc] { return doc().spectrumpickforminfo(); };
    a.get_filtered_datalist = [self] {
        return self && self->datalistmodel ? self->datalistmodel->get_filtered_datalist() : QStringList();
    };
    ConsoleNamespace names = toolboxNamespace(a);
    // The scripts queued to run, in the interpreter's order, each handed over as two string
    // objects; the interpreter takes them on its own thread.
    struct Pending {
        std::mutex lock;
        std::deque<std::pair<QString, QString>> scripts;
    };
    auto pending = std::make_shared<Pending>();
    names.append({QStringLiteral("runfile"), [](py::args args, py::kwargs kwargs) -> py::object {
                      if (args.size() < 1)
                          throw py::type_error("runfile() needs the path of a script");
                      const py::str path = py::str(args[0]);
                      // The folder is taken only as the keyword wdir.
                      const py::object wdir = kwargs.contains("wdir") ? kwargs["wdir"] : py::object(py::none());
                      py::object os = py::module_::import("os");
                      py::object builtins = py::module_::import("builtins");
                      // The source is read before the namespace or the working folder changes, so
                      // an unreadable file leaves both as they were.
                      const py::object source = py::module_::import("pathlib").attr("Path")(path).attr("read_text")(
                          py::arg("encoding") = "utf-8");
                      py::dict scope = py::globals();  // the console's namespace, the caller's
                      const py::object before = os.attr("getcwd")();
                      // Remembered separately from the value, since a __file__ that was absent has
                      // to be deleted afterwards and one that was None put back.
                      const bool hadFile = scope.contains("__file__");
                      const py::object oldFile = hadFile ? scope["__file__"] : py::object(py::none());
                      scope["__file__"] = path;
                      // None or an empty folder means the script runs in the current one.
                      if (!wdir.is_none() && !py::str(wdir).cast<std::string>().empty())
                          os.attr("chdir")(wdir);
                      auto restore = [&] {
                          os.attr("chdir")(before);
                          if (hadFile)
                              scope["__file__"] = oldFile;
                          else
                              PyDict_DelItemString(scope.ptr(), "__file__");
                      };
                      try {
                          // Compiling with the path as file name makes tracebacks point into the
                          // script. Executing in the console's own scope leaves the script's names
                          // there afterwards.
                          builtins.attr("exec")(builtins.attr("compile")(source, path, "exec"), scope);
                      } catch (...) {
                          // Catches whatever the script raises, an interrupt included, and passes
                          // it on unchanged after the cleanup.
                          restore();
                          throw;
                      }
                      restore();
                      return py::none();
                  }});
    names.append({QStringLiteral("_toolbox_script"), [pending](py::args, py::kwargs) -> py::object {
                      std::pair<QString, QString> next;
                      {
                          // The lock covers only taking the pair; the Python strings are made
                          // after it is released.
                          const std::lock_guard<std::mutex> hold(pending->lock);
                          if (pending->scripts.empty())
                              throw py::value_error("no script is queued");
                          next = pending->scripts.front();
                          pending->scripts.pop_front();
                      }
                      return py::make_tuple(py::str(next.first.toStdString()), py::str(next.second.toStdString()));
                  }});
    auto *widget = new QtConsoleWidget(nullptr, names, QStringLiteral("toolboxconsole"));
    QPointer<QtConsoleWidget> guard(widget);
    toolboxui::ToolboxConsole c;
    c.widget = widget;
    // A fixed text: the path and the folder come from _toolbox_script as string objects, so a
    // quote in a path must not become code.
    const QString scriptCommand = QStringLiteral("(lambda s: runfile(s[0], wdir=s[1]))(_toolbox_script())");
    auto queueScript = [pending](const QString &path, const QString &wdir) {
        const std::lock_guard<std::mutex> hold(pending->lock);
        pending->scripts.emplace_back(path, wdir);
    };
    c.runfile = [guard, queueScript, scriptCommand](const QString &path, const QString &wdir) {
        if (!guard)
            return;
        // Queued first, because the command may reach _toolbox_script on the interpreter thread
        // before execute_command returns.
        queueScript(path, wdir);
        guard->execute_command(scriptCommand, false);
    };
    // Queued without waiting; `done` once the console has nothing left to run (or is gone).
    auto background = [guard](const QString &code, std::function<void()> done) {
        // Both taskFinished and destroyed can lead to done; the shared flag lets only the first of
        // them call it.
        auto called = std::make_shared<bool>(false);
        auto once = [called, done] {
            if (!*called) {
                *called = true;
                done();
            }
        };
        if (!guard) {
            once();
            return;
        }
        // The handler has to disconnect itself, but its connection is known only after connect
        // returns, so the handle lives in shared storage that both can reach.
        auto finished = std::make_shared<QMetaObject::Connection>();
        *finished = QObject::connect(guard, &QtConsoleWidget::taskFinished, guard, [guard, finished, once] {
            // The signal may belong to another task of this console, so the handler stays
            // connected until nothing is left to run.
            if (guard && guard->isBusy())
                return;
            QObject::disconnect(*finished);
            once();
        });
        QObject::connect(guard, &QObject::destroyed, [once] { once(); });
        // Started after both connections are in place, so that a quick end is not missed.
        guard->execute_nonblocking(code);
    };
    c.runfileInBackground = [guard, queueScript, scriptCommand, background](const QString &path, const QString &wdir,
                                                                            std::function<void()> done) {
        // Without a widget nothing is queued, and background calls done at once.
        if (guard)
            queueScript(path, wdir);
        background(scriptCommand, std::move(done));
    };
    c.runCodeInBackground = background;
    c.stop = [guard] {
        if (guard)
            guard->stop_execution();
    };
    c.runCode = [guard](const QString &code) {
        if (guard)
            guard->run_code(code);
    };
    c.close = [guard] {
        if (guard)
            guard->consoleclose();
    };
    return c;
}

}  // namespace tvn::console
