#include "app/wiring.h"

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
#include "chart/chartkinds.h"
#include "chart/plotcharts.h"
#include "chart/visual2d.h"
#include "clusterui/groupingwindow.h"
#include "console/bridge.h"
#include "console/consolewidget.h"
#include "data/tracestore.h"
#include "dsp/ui/ivfigure.h"
#include "fitting/nonlinearfitting.h"
#include "plot/showwindow.h"
#include "sheet/ledgerdesk.h"
#include "sheet/sheetcommands.h"
#include "shell/chartentry.h"
#include "shell/processmonitor.h"
#include "toolbox/ui/blockadebench.h"
#include "toolboxdlg/extractdialog.h"
#include "toolboxdlg/toolboxdialogs.h"
#include "tools/smalltools.h"
#include "trace/signalview.h"
#include "trace/tracebench.h"

namespace tvn::app {

namespace {

// The plot data of the sheet in view for a chart of `roles`: the selected columns that carry one
// of the roles, rows with a missing value in any of them left out, by role in the roles' order.
// A selection that carries none of the roles is read by position, the first column as X and the
// others as Y.
chart::PlotData selectedPlotData(Tarvena &window, const QStringList &roles)
{
    QMdiSubWindow *sub = window.mdi()->currentSubWindow();
    auto *desk = sub ? dynamic_cast<sheet::Ledgerdesk *>(sub->widget()) : nullptr;
    if (!desk || !desk->workbook() || !desk->workbook()->hasCurrentdataindex())
        throw ValueError(QCoreApplication::translate("Fig2DCore", "Select the columns of a sheet first"));
    std::optional<QList<qsizetype>> cols = desk->htview->selectedCols();
    if (!cols)
        if (const auto rect = desk->tb->selectedrect())
            cols = rect->second;
    chart::PlotData data;
    if (!cols || cols->isEmpty())
        return data;
    const Sheetgrid &sheet = desk->workbook()->viewdf();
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

// A Plot menu entry: the chart of its kind from the sheet's selection, shown with its Figure item.
void openPlotChart(Tarvena &window, const chart::PoolRow &row)
{
    chart::Visual2D launcher({}, row.figtype);
    if (!launcher.figobj())
        throw ValueError(QStringLiteral("Unsupported Fig!"));
    launcher.loaddata(selectedPlotData(window, row.datalabel));
    const auto [ok, text] = launcher.draw();
    if (!ok)
        throw ValueError(text);
    std::unique_ptr<chart::Plotchart> chart = launcher.take();
    chart->info.insert(QStringLiteral("itemname"), chart->windowTitle());
    shell::showChartWindow(window, std::move(chart));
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
    // The script to run next, handed to the interpreter as two string objects.
    auto pending = std::make_shared<std::pair<QString, QString>>();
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
                      return py::make_tuple(py::str(pending->first.toStdString()),
                                            py::str(pending->second.toStdString()));
                  }});
    auto *widget = new console::QtConsoleWidget(nullptr, names, QStringLiteral("toolboxconsole"));
    QPointer<console::QtConsoleWidget> guard(widget);
    toolbox::ToolboxConsole c;
    c.widget = widget;
    c.runfile = [guard, pending](const QString &path, const QString &wdir) {
        if (!guard)
            return;
        *pending = {path, wdir};
        // A fixed text: the path and the folder come from _toolbox_script as string objects.
        guard->execute_command(QStringLiteral("runfile(_toolbox_script()[0], wdir=_toolbox_script()[1])"), false);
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
            return toolbox::ToolboxAssistant{panel, [panel] { return panel->currentcode().value_or(QString()); },
                                             panel->pbt_code};
        };
        return toolbox::toolboxWindow(window);
    };
    return kinds;
}

Wiring::Wiring(Tarvena &window)
{
    window.setWindowKinds(windowKinds());
    window.setConsoleFactory(console::consoleFactory(window));
    window.pid = std::make_unique<shell::ProcessMonitor>();
    // The Plot menu's entries of the kinds this build draws open their charts from the sheet's
    // selected columns.
    for (const chart::PoolRow &row : chart::fig2Dpool()) {
        if (!chart::chartClassForKind(row.figtype))
            continue;
        if (auto *action = window.findChild<QAction *>(row.action)) {
            QObject::disconnect(action, &QAction::triggered, &window, nullptr);
            QObject::connect(action, &QAction::triggered, &window,
                             [target = QPointer<Tarvena>(&window), row, where = action->text()] {
                                 if (target)
                                     guarded(where, [&] { openPlotChart(*target, row); });
                             });
        }
    }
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
