#include "app/wiring.h"

#include <QPointer>

#include "assistant/gptassistant.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "camera/camerawindow.h"
#include "chart/chartcore.h"
#include "chart/figexportdialog.h"
#include "chart/plotcharts.h"
#include "chart/stateditors.h"
#include "chart/statwindow.h"
#include "chart/visual2d.h"
#include "chartdoc/chartkinds.h"
#include "clusterui/groupingwindow.h"
#include "console/bridge.h"
#include "console/consolewidget.h"
#include "console/toolboxbridge.h"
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
            input.data.roles = desk.getselectedplotdata(row.datalabel);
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
        if (chart::isStatFigureKind(row.figtype)) {
            const auto *input = std::any_cast<chart::PlotInput>(&data);
            try {
                return {chart::launchStatFigure(row.figtype, info, input ? *input : chart::PlotInput{}).release(),
                        std::nullopt};
            } catch (const chart::PlotCancelled &) {
                return {nullptr, std::nullopt};
            } catch (const std::exception &e) {
                return {nullptr, QString::fromUtf8(e.what())};
            }
        }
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
shell::ChartWindow *drawFromPlotData(const QString &figtype, const Dict &info, const Dict &plotdata)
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

shell::WindowKinds windowKinds()
{
    // The chart windows and the figure export dialog come with their own
    // issues; each adds its factory here.
    shell::WindowKinds kinds;
    kinds.sheet = [](QWidget *parent) -> shell::SheetWindow * { return new sheet::Ledgerdesk(parent); };
    kinds.recording = [](QWidget *parent) -> shell::RecordingWindow * {
        auto *bench = new trace::Tracebench(parent);
        // the extraction parameters come from the toolbox's dialog, started from the remembered
        // record or the trace's baseline and threshold, with the range and the manual model
        bench->extractDialog = [bench](const std::optional<Dict> &remembered, std::pair<double, double> levels) {
            Extractdialog dialog(bench, remembered, levels, Extractdialog::Opener::RecordingWindow);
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
        if (!desk || !desk->runCommand(std::make_unique<Addsheetwithallinfocommand>(desk->steps(), name, fitted)))
            return false;
        desk->updatelog(report);
        return true;
    };
    kinds.cluster = clusterui::makeClusterTool;
    kinds.addClusterSheet = [](shell::SheetWindow &window, const QString &name, const Sheetgrid &result) {
        auto *desk = dynamic_cast<sheet::Ledgerdesk *>(&window);
        return desk && desk->runCommand(std::make_unique<Addnewsheetfromclustercommand>(desk->steps(), name, result));
    };
    // every kind with a class in this build, empty for a project's stored chart to fill
    for (const chart::KindClass &k : chart::figattrsnew())
        if (chart::findChartClass(k.className))
            kinds.figattrsnew.insert(k.figtype, [figtype = k.figtype]() -> shell::ChartWindow * {
                return chart::makeChart(figtype).release();
            });
    // the statistical figures, drawn again from their stored sheet and settings
    for (const QString &kind : chart::statFigureKinds())
        kinds.figattrsnew.insert(kind, [kind]() -> shell::ChartWindow * { return new chart::Fig2DCoreSNS(kind); });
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
    kinds.signalview = [](const FitArray &fit, const Sheetgrid &events) -> shell::SignalViewWindow * {
        return new trace::Cavas2DSignalview(fit, events);
    };
    kinds.toolbox = [](const Dict &info) -> shell::ToolboxWindow * {
        auto *window = new toolbox::RaridovuVuzuRed(nullptr, info);
        window->consoleFactory = console::toolboxConsole;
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
    // The statistical figures' settings dialogs, for new figures and the window's edit.
    chart::installStatEditors();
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
    assistant::setCodeRunner({});
    TvnSamData::setIvPresenter({});
    plot::setShowHandler({});
}

}  // namespace tvn::app
