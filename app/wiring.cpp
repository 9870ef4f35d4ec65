#include "app/wiring.h"

#include <deque>
#include <mutex>

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>

#include "assistant/gptassistant.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "camera/camerawindow.h"
#include "chart/chartcore.h"
#include "chart/figexportdialog.h"
#include "chart/plotcharts.h"
#include "chart/visual2d.h"
#include "chartdoc/chartkinds.h"
#include "clusterui/groupingwindow.h"
#include "console/bridge.h"
#include "console/consolewidget.h"
#include "data/tracestore.h"
#include "dspui/ivfigure.h"
#include "fitting/nonlinearfitting.h"
#include "plotcanvas/showwindow.h"
#include "sheet/ledgerdesk.h"
#include "sheet/sheetcommands.h"
#include "shell/chartentry.h"
#include "shell/processmonitor.h"
#include "toolboxdlg/extractdialog.h"
#include "toolboxdlg/toolboxdialogs.h"
#include "toolboxui/blockadebench.h"
#include "toolboxui/eventsummaryfig.h"
#include "tools/smalltools.h"
#include "trace/signalview.h"
#include "trace/tracebench.h"

namespace tvn::app {

namespace {

// The selected columns of the sheet in view that carry one of `roles` (the cell selection's
// columns when no whole column is selected), rows with a missing value in any of them left out,
// by role in the roles' order. A selection that carries none of the roles is read by position,
// the first column as X and the others as Y, so sheets without roles still plot.
chart::PlotData selectedPlotData(sheet::Ledgerdesk &desk, const QStringList &roles)
{
    std::optional<QList<qsizetype>> cols = desk.htview->selectedCols();
    if (!cols)
        if (const auto rect = desk.tb->selectedrect())
            cols = rect->second;
    chart::PlotData data;
    if (!cols || cols->isEmpty())
        return data;
    const Sheetgrid &sheet = desk.plotSheet();
    const Frame &df = sheet.data();
    QVariantList keys;
    QStringList keyRoles;
    for (qsizetype c : *cols) {
        const QVariant key = df.columnLabel(c);
        const QString role = sheet.getcolitem(key, false, false).xylabel().toString();
        if (roles.contains(role)) {
            keys << key;
            keyRoles << role;
        }
    }
    const bool byPosition = keys.isEmpty();
    if (byPosition)
        for (qsizetype i = 0; i < cols->size(); ++i) {
            keys << df.columnLabel((*cols)[i]);
            keyRoles << (i == 0 ? QStringLiteral("X") : QStringLiteral("Y"));
        }
    Sheetgrid picked = sheet.getitem(keys, true);
    picked.deletenanrows();
    for (const QString &role : byPosition ? QStringList{"X", "Y"} : roles) {
        QList<TvnSeriers> list;
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keyRoles[i] == role)
                list << picked.getcolitem(keys[i], true, false);
        if (!list.isEmpty())
            data.set(role, list);
    }
    return data;
}

// How a chart kind takes a sheet's data: the gallery's data sets in the order the sheet window
// tests them, every other kind per role.
sheet::PlotDataKind plotDataKind(const QString &figtype)
{
    static const std::pair<const char *, sheet::PlotDataKind> sets[] = {{"colData", sheet::PlotDataKind::Columns},
                                                                        {"meshdata", sheet::PlotDataKind::SubSheet},
                                                                        {"snsdata", sheet::PlotDataKind::WholeSheet}};
    for (const auto &[set, kind] : sets)
        for (const auto &[name, kinds] : chart::gallerysettype())
            if (name == QLatin1String(set) && kinds.contains(figtype))
                return kind;
    return sheet::PlotDataKind::PerRole;
}

// The chart data a sheet window gives for a Plot-menu row (its message when it has none).
chart::PlotInput sheetPlotData(sheet::Ledgerdesk &desk, const shell::PlotRow &row)
{
    const sheet::PlotData got = desk.getplotdata({row.figtype, row.datalabel, plotDataKind(row.figtype)});
    chart::PlotInput input;
    if (const auto *roles = std::get_if<std::optional<sheet::RoleColumns>>(&got)) {
        if (*roles && !(*roles)->isEmpty())
            input.data.roles = **roles;
        else
            input.data = selectedPlotData(desk, row.datalabel);
    } else if (const auto *sheet = std::get_if<std::shared_ptr<Sheetgrid>>(&got)) {
        input.sheet = *sheet;
    }
    return input;
}

// The Plot menu's road: rows from the chart-kind tables, data from the source window, the chart
// built and drawn by the chart entry.
shell::PlotEntrance plotEntrance()
{
    shell::PlotEntrance entrance;
    entrance.row = [](const QString &table, const QString &action) -> std::optional<shell::PlotRow> {
        for (const chart::PoolRow &r : table == QLatin1String("3D") ? chart::fig3Dpool() : chart::fig2Dpool())
            if (r.action == action)
                return shell::PlotRow{r.action, r.figtype, r.datalabel, r.axesgrid};
        return std::nullopt;
    };
    entrance.data = [](const shell::PlotRow &row, QWidget *source) -> std::any {
        if (auto *desk = dynamic_cast<sheet::Ledgerdesk *>(source))
            return sheetPlotData(*desk, row);
        if (auto *view = dynamic_cast<trace::Tracebench *>(source))
            return chart::PlotInput{chart::plotDataOf(view->getmplfrequencydata()), std::nullopt};
        throw ValueError(QStringLiteral("this window has no chart data"));
    };
    entrance.draw = [](const shell::PlotRow &row, const Dict &info, const std::any &data) -> shell::PlotDrawn {
        chart::Visual2D launcher(info, row.figtype);
        if (const auto *input = std::any_cast<chart::PlotInput>(&data))
            launcher.loaddata(*input);
        const auto [ok, text] = launcher.draw();
        if (!ok)
            return {nullptr, launcher.cancelled() ? std::nullopt : std::optional<QString>(text)};
        return {launcher.take().release(), std::nullopt};
    };
    return entrance;
}

// The recording view's charts (spectrum, histogram, current-voltage, time-frequency): null for a
// kind this build does not draw; a drawing that fails throws its message.
shell::ChartWindow *drawFromPlotData(const QString &figtype, const Dict &info, const QVariantMap &plotdata)
{
    try {
        chart::chartClassOf(figtype);
    } catch (const KeyError &) {
        return nullptr;
    }
    chart::Visual2D launcher(info, figtype);
    if (!launcher.figobj())
        return nullptr;
    chart::PlotInput input;
    if (figtype == QLatin1String("TimeFreq"))
        input.timefreq = chart::timeFreqOf(plotdata);
    else
        input.data = chart::plotDataOf(plotdata);
    launcher.loaddata(std::move(input));
    const auto [ok, text] = launcher.draw();
    if (!ok)
        throw ValueError(text);
    return launcher.take().release();
}

// The event summary drawn by the chart launcher: the data are the events' result table.
void drawEventSummary(chart::Fig2DCore &window, const std::any &data)
{
    const auto *table = std::any_cast<Frame>(&data);
    if (!table)
        throw ValueError(QStringLiteral("the event summary is drawn from an event table"));
    dynamic_cast<toolbox::DediridaDida &>(window)._plot(*table);
}

}  // namespace

// The toolbox's console: the window's eight data names, each reading the document the window
// shows when it is called (a loaded model replaces the one the console was made with), and our
// runfile, which takes the script's path and folder as string objects.
std::optional<toolbox::ToolboxConsole> toolboxConsole(toolbox::RaridovuVuzuRed &w)
{
    namespace py = pybind11;
    QPointer<toolbox::RaridovuVuzuRed> self(&w);
    auto doc = [self]() -> toolbox::SignalModel & {
        if (!self || !self->document())
            throw ValueError(QStringLiteral("the toolbox has no document"));
        return *self->document();
    };
    auto samples = [](const NdArray &a) { return a.isNull() ? SampleArray() : SampleArray::fromArray(a); };
    console::ToolboxAccessors a;
    a.readrawdata = [doc, samples] { return std::pair{samples(doc().rawtime()), samples(doc().rawdata())}; };
    a.readfitdata = [doc, samples] { return std::pair{samples(doc().rawtime()), samples(doc().fitdata())}; };
    a.readsignal = [doc, samples](const QString &name) {
        const auto s = doc().readsignal(name);
        console::SignalData d{samples(s.rawtime), samples(s.rawdata), std::nullopt, std::nullopt};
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
    console::ConsoleNamespace names = console::toolboxNamespace(a);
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
                      const py::object wdir = kwargs.contains("wdir") ? kwargs["wdir"] : py::object(py::none());
                      py::object os = py::module_::import("os");
                      py::object builtins = py::module_::import("builtins");
                      const py::object source = py::module_::import("pathlib").attr("Path")(path).attr("read_text")(
                          py::arg("encoding") = "utf-8");
                      py::dict scope = py::globals();  // the console's namespace, the caller's
                      const py::object before = os.attr("getcwd")();
                      const bool hadFile = scope.contains("__file__");
                      const py::object oldFile = hadFile ? scope["__file__"] : py::object(py::none());
                      scope["__file__"] = path;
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
                          builtins.attr("exec")(builtins.attr("compile")(source, path, "exec"), scope);
                      } catch (...) {
                          restore();
                          throw;
                      }
                      restore();
                      return py::none();
                  }});
    names.append({QStringLiteral("_toolbox_script"), [pending](py::args, py::kwargs) -> py::object {
                      std::pair<QString, QString> next;
                      {
                          const std::lock_guard<std::mutex> hold(pending->lock);
                          if (pending->scripts.empty())
                              throw py::value_error("no script is queued");
                          next = pending->scripts.front();
                          pending->scripts.pop_front();
                      }
                      return py::make_tuple(py::str(next.first.toStdString()), py::str(next.second.toStdString()));
                  }});
    auto *widget = new console::QtConsoleWidget(nullptr, names, QStringLiteral("toolboxconsole"));
    QPointer<console::QtConsoleWidget> guard(widget);
    toolbox::ToolboxConsole c;
    c.widget = widget;
    // A fixed text: the path and the folder come from _toolbox_script as string objects.
    const QString scriptCommand = QStringLiteral("(lambda s: runfile(s[0], wdir=s[1]))(_toolbox_script())");
    auto queueScript = [pending](const QString &path, const QString &wdir) {
        const std::lock_guard<std::mutex> hold(pending->lock);
        pending->scripts.emplace_back(path, wdir);
    };
    c.runfile = [guard, queueScript, scriptCommand](const QString &path, const QString &wdir) {
        if (!guard)
            return;
        queueScript(path, wdir);
        guard->execute_command(scriptCommand, false);
    };
    // Queued without waiting; `done` once the console has nothing left to run (or is gone).
    auto background = [guard](const QString &code, std::function<void()> done) {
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
        auto finished = std::make_shared<QMetaObject::Connection>();
        *finished = QObject::connect(guard, &console::QtConsoleWidget::taskFinished, guard, [guard, finished, once] {
            if (guard && guard->isBusy())
                return;
            QObject::disconnect(*finished);
            once();
        });
        QObject::connect(guard, &QObject::destroyed, [once] { once(); });
        guard->execute_nonblocking(code);
    };
    c.runfileInBackground = [guard, queueScript, scriptCommand, background](const QString &path, const QString &wdir,
                                                                            std::function<void()> done) {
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

shell::WindowKinds windowKinds()
{
    // The chart windows and the figure export dialog come with their own
    // issues; each adds its factory here.
    shell::WindowKinds kinds;
    kinds.sheet = [](QWidget *parent) -> shell::SheetWindow * { return new sheet::Ledgerdesk(parent); };
    kinds.recording = [](QWidget *parent) -> shell::RecordingWindow * {
        auto *bench = new trace::Tracebench(parent);
        // the extraction parameters come from the toolbox's dialog, started from the remembered
        // record or the trace's baseline and threshold
        bench->extractDialog = [bench](const std::optional<Dict> &remembered, std::pair<double, double> levels) {
            Extractdialog dialog(bench, remembered, levels);
            return dialog.getValue();
        };
        return bench;
    };
    kinds.camera = [](QWidget *parent) { return new camera::Camerawindow(parent); };
    kinds.referenceSheet = [](QWidget *parent, const QStringList &sheets) {
        tools::Sheetchoiceform dialog(sheets, parent);
        return dialog.getValue();
    };
    kinds.figureExport = [](const QString &path) { return chart::Sheetoutput(path).getValue(); };
    kinds.curvefit = fitting::makeCurveFitTool;
    kinds.addFitSheet = [](shell::SheetWindow &window, const QString &name, const Sheetgrid &fitted,
                           const QString &report) {
        auto *desk = dynamic_cast<sheet::Ledgerdesk *>(&window);
        if (!desk || !desk->runCommand(std::make_unique<Addsheetwithallinfocommand>(*desk, name, fitted)))
            return false;
        desk->updatelog(report);
        return true;
    };
    kinds.cluster = clusterui::makeClusterTool;
    kinds.addClusterSheet = [](shell::SheetWindow &window, const QString &name, const Sheetgrid &result) {
        auto *desk = dynamic_cast<sheet::Ledgerdesk *>(&window);
        return desk && desk->runCommand(std::make_unique<Addnewsheetfromclustercommand>(*desk, name, result));
    };
    // every kind with a class in this build, empty for a project's stored chart to fill
    for (const chart::KindClass &k : chart::figattrsnew())
        if (chart::findChartClass(k.className))
            kinds.figattrsnew.insert(k.figtype, [figtype = k.figtype]() -> shell::ChartWindow * {
                return chart::makeChart(figtype).release();
            });
    // the toolbox's event summary, rebuilt from a stored figure like the chart kinds above
    kinds.figattrsnew.insert(QStringLiteral("dediridadida"),
                             []() -> shell::ChartWindow * { return new toolbox::DediridaDida; });
    // and drawn by the chart launcher from an event table under the same key
    static const bool summaryLaunch =
        (chart::installLauncherKind({QStringLiteral("dediridadida"),
                                     [] { return std::make_unique<toolbox::DediridaDida>(); }, drawEventSummary}),
         true);
    (void)summaryLaunch;
    kinds.visual2D = drawFromPlotData;
    kinds.signalview = [](const Frame &fit, const Sheetgrid &events) -> shell::SignalViewWindow * {
        return new trace::Cavas2DSignalview(fit, events);
    };
    kinds.toolbox = [](const QVariantMap &info) -> shell::ToolboxWindow * {
        Dict record;
        for (auto it = info.cbegin(); it != info.cend(); ++it)
            record.insert(it.key(), it.value());
        auto *window = new toolbox::RaridovuVuzuRed(nullptr, record);
        window->consoleFactory = toolboxConsole;
        toolbox::ToolboxDialogHooks &hooks = window->hooks;
        hooks.extract = toolboxdlg::runExtractDialog;
        hooks.exportTable = toolboxdlg::runExportTableDialog;
        hooks.exportRaw = toolboxdlg::runExportRawDialog;
        hooks.psd = toolboxdlg::runPeriodogramDialog;
        hooks.stft = toolboxdlg::runStftDialog;
        hooks.superlets = toolboxdlg::runSuperletsDialog;
        hooks.recurrence = toolboxdlg::runRecurrenceDialog;
        hooks.query = toolboxdlg::runQueryDialog;
        window->assistantFactory = [](toolbox::RaridovuVuzuRed &w) -> std::optional<toolbox::ToolboxAssistant> {
            auto *panel = new assistant::GPTAssistantGUI(&w);
            panel->setWorkfolder([&w] { return w.get_folder(); });
            // the toolbox runs the panel's code in its own console through the Run button it is
            // handed: the main window's console must not run it a second time
            panel->setOwnRunner([](const QString &) {});
            return toolbox::ToolboxAssistant{panel, [panel] { return panel->currentcode().value_or(QString()); },
                                             panel->pbt_code};
        };
        return toolbox::toolboxWindow(window);
    };
    kinds.plot = plotEntrance();
    return kinds;
}

Wiring::Wiring(Tarvena &window)
{
    window.setWindowKinds(windowKinds());
    window.setConsoleFactory(console::consoleFactory(window));
    window.pid = std::make_unique<shell::ProcessMonitor>();
    // Figures shown by operations of their own (the SPE spectral map) open in a window.
    plot::installShowHandler();
    TvnSamData::setIvPresenter([](const std::vector<double> &vols, const std::vector<double> &currents,
                                  const dsp::IvAnalysis &analysis,
                                  const QString &title) { showIvAnalysis(vols, currents, analysis, title); });
    // The assistant's Run runs the shown code in the console: pressing Run is the user's choice.
    assistant::setCodeRunner([target = QPointer<Tarvena>(&window)](const QString &code) {
        if (!target)
            return;
        target->startipythgon();
        if (auto *console = dynamic_cast<console::QtConsoleWidget *>(target->ipythonqt))
            console->run_code_from_gpt(code);
    });
    setErrorReporter([target = QPointer<Tarvena>(&window)](const ErrorReport &report) {
        if (target)
            target->showErrorReport(report);
    });
}

Wiring::~Wiring()
{
    setErrorReporter({});
    TvnSamData::setIvPresenter({});
    plot::setShowHandler({});
}

}  // namespace tvn::app
