#include "app/wiring.h"

#include <QApplication>
#include <QPointer>

#include "assistant/gptassistant.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "camera/camerawindow.h"
#include "chart/chartcore.h"
#include "chart/drawjob.h"
#include "chart/figexportdialog.h"
#include "chart/plotcharts.h"
#include "chart/plotentrance.h"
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
#include "sheet/sheetcommand.h"
#include "sheet/sheetcommands.h"
#include "sheet/sheetsteps.h"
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

// The event summary drawn by the chart launcher: the data are the events' result table.
void drawEventSummary(toolboxui::DediridaDida &window, const std::any &data)
{
    const auto *table = std::any_cast<Frame>(&data);
    if (!table)
        throw ValueError(QStringLiteral("the event summary is drawn from an event table"));
    window._plot(*table);
}

// A result sheet added to a sheet window's workbook as one step of the window's undo stack; the
// command acts on the workbook, the window follows it.
template <typename Command, typename... Args> bool addResultSheet(windowkinds::SheetWindow &window, const Args &...args)
{
    sheet::SheetSteps *steps = window.sheetSteps();
    if (!steps)
        return false;
    QString message;
    if (steps->push(std::make_unique<Command>(*steps, args...), &message))
        return true;
    if (!message.isEmpty())
        qCWarning(lcSheetCommands).noquote() << message;
    return false;
}

// A stored figure as its document, with the window over that same document made when shown.
template <typename Document, typename View>
windowkinds::StoredFigure storedFigure(std::shared_ptr<project::FigureContent> content, std::shared_ptr<Document> doc,
                                       View view)
{
    return windowkinds::StoredFigure{
        std::move(content), [doc = std::move(doc), view]() -> windowkinds::ChartWindow * { return view(doc); }};
}

}  // namespace

windowkinds::WindowKinds windowKinds()
{
    // The chart windows and the figure export dialog come with their own
    // issues; each adds its factory here.
    windowkinds::WindowKinds kinds;
    kinds.sheet = [](QWidget *parent) -> windowkinds::SheetWindow * { return new sheet::Ledgerdesk(parent); };
    kinds.recording = [](QWidget *parent) -> windowkinds::RecordingWindow * {
        auto *bench = new trace::Tracebench(parent);
        // the extraction parameters come from the toolbox's dialog, started from the remembered
        // record or the trace's baseline and threshold, with the range and the manual model
        bench->extractDialog = [bench](const std::optional<Dict> &remembered, std::pair<double, double> levels) {
            toolboxdlg::Extractdialog dialog(bench, remembered, levels,
                                             toolboxdlg::Extractdialog::Opener::RecordingWindow);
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
    kinds.addFitSheet = [](windowkinds::SheetWindow &window, const QString &name, const Sheetgrid &fitted,
                           const QString &report) {
        if (!addResultSheet<sheet::Addsheetwithallinfocommand>(window, std::optional<QString>(name), fitted))
            return false;
        window.sheetSteps()->updatelog(report);
        return true;
    };
    kinds.cluster = clusterui::makeClusterTool;
    kinds.addClusterSheet = [](windowkinds::SheetWindow &window, const QString &name, const Sheetgrid &result) {
        return addResultSheet<sheet::Addnewsheetfromclustercommand>(window, std::optional<QString>(name), result);
    };
    // every kind with a class in this build, empty for a project's stored chart to fill; a stored
    // chart opens as its document, its window comes when it is first shown
    for (const chartdoc::KindClass &k : chartdoc::figattrsnew())
        if (chartdoc::findChartClass(k.className)) {
            kinds.figattrsnew.insert(k.figtype, [figtype = k.figtype]() -> windowkinds::ChartWindow * {
                return chart::makeChart(figtype).release();
            });
            kinds.storedFigures.insert(k.figtype, [figtype = k.figtype](const h5::Group &group, const Dict &info) {
                chart::StagedChart staged = chart::stageChartDocument(figtype, group, info);
                // moved, not copied: the building holds the figure's data as read
                return windowkinds::StoredFigureBuild([figtype, staged = std::move(staged)] {
                    staged.build();
                    return storedFigure(chart::documentContent(staged.document), staged.document,
                                        [figtype](const auto &d) { return chart::makeChartOn(figtype, d).release(); });
                });
            });
        }
    // the statistical figures, drawn again from their stored sheet and settings
    for (const QString &kind : chartdoc::statFigureKinds()) {
        kinds.figattrsnew.insert(kind,
                                 [kind]() -> windowkinds::ChartWindow * { return new chart::Fig2DCoreSNS(kind); });
        kinds.storedFigures.insert(kind, [kind](const h5::Group &group, const Dict &info) {
            auto [doc, draw] = chart::stageStatDocument(kind, group, info);
            return windowkinds::StoredFigureBuild([doc, draw = std::move(draw)] {
                draw();
                return storedFigure(chart::statContent(doc), doc,
                                    [](const auto &d) { return new chart::Fig2DCoreSNS(d); });
            });
        });
    }
    // the toolbox's event summary, rebuilt from a stored figure like the chart kinds above
    const QString summary = toolboxui::eventSummaryKind();
    kinds.figattrsnew.insert(summary, []() -> windowkinds::ChartWindow * { return new toolboxui::DediridaDida; });
    kinds.storedFigures.insert(summary, [](const h5::Group &group, const Dict &info) {
        // a summary of a few panels is read and built at once
        auto doc = toolboxui::loadEventSummary(group, info);
        return windowkinds::StoredFigureBuild([doc] {
            return storedFigure(chart::documentContent(doc), doc,
                                [](const auto &d) { return new toolboxui::DediridaDida(d); });
        });
    });
    kinds.buildStoredFigures = [](std::size_t values, QWidget *over, std::shared_ptr<void> keep,
                                  std::function<void()> build) {
        chart::Drawing d;
        d.values = values;
        d.over = over;
        d.keep = std::move(keep);
        d.build = [build = std::move(build)](chartdoc::ChartPrompter &) { build(); };
        return chart::runDrawing(std::move(d));
    };
    kinds.visual2D = chart::drawFromPlotData;
    kinds.signalview = [](const FitArray &fit, const Sheetgrid &events) -> windowkinds::SignalViewWindow * {
        return new trace::Cavas2DSignalview(fit, events);
    };
    kinds.toolbox = [](const Dict &info) -> windowkinds::ToolboxWindow * {
        auto *window = new toolboxui::RaridovuVuzuRed(nullptr, info);
        window->consoleFactory = console::toolboxConsole;
        toolboxui::ToolboxDialogHooks &hooks = window->hooks;
        hooks.extract = toolboxdlg::runExtractDialog;
        hooks.exportTable = toolboxdlg::runExportTableDialog;
        hooks.exportRaw = toolboxdlg::runExportRawDialog;
        hooks.psd = toolboxdlg::runPeriodogramDialog;
        hooks.stft = toolboxdlg::runStftDialog;
        hooks.superlets = toolboxdlg::runSuperletsDialog;
        hooks.recurrence = toolboxdlg::runRecurrenceDialog;
        hooks.query = toolboxdlg::runQueryDialog;
        window->assistantFactory = [](toolboxui::RaridovuVuzuRed &w) -> std::optional<toolboxui::ToolboxAssistant> {
            auto *panel = new assistant::GPTAssistantGUI(&w);
            panel->setWorkfolder([&w] { return w.get_folder(); });
            // the toolbox runs the panel's code in its own console through the Run button it is
            // handed: the main window's console must not run it a second time
            panel->setOwnRunner([](const QString &) {});
            return toolboxui::ToolboxAssistant{panel, [panel] { return panel->currentcode().value_or(QString()); },
                                               panel->pbt_code};
        };
        return toolboxui::toolboxWindow(window);
    };
    kinds.plot = chart::plotEntrance();
    return kinds;
}

ChartRegistrations::ChartRegistrations()
    : m_summary(std::make_unique<chart::LauncherKindScope>(
          chart::launcherKind<toolboxui::DediridaDida>(toolboxui::eventSummaryKind(), drawEventSummary))),
      m_statEditors(std::make_unique<chart::StatEditorsScope>())
{
}

ChartRegistrations::~ChartRegistrations() = default;

Wiring::Wiring(shell::Tarvena &window)
{
    window.setWindowKinds(windowKinds());
    window.setConsoleFactory(console::consoleFactory(window.consoleBridge().operations()));
    window.pid = std::make_unique<shell::ProcessMonitor>();
    // Figures shown by operations of their own (the SPE spectral map) open in a window.
    plotcanvas::installShowHandler();
    TvnSamData::setIvPresenter([](const std::vector<double> &vols, const std::vector<double> &currents,
                                  const dsp::IvAnalysis &analysis,
                                  const QString &title) { dspui::showIvAnalysis(vols, currents, analysis, title); });
    // The assistant's Run runs the shown code in the console: pressing Run is the user's choice.
    assistant::setCodeRunner([target = QPointer<shell::Tarvena>(&window)](const QString &code) {
        if (!target)
            return;
        target->startipythgon();
        if (target->ipythonqt)
            target->ipythonqt->run_code_from_gpt(code);
    });
    setErrorReporter([target = QPointer<shell::Tarvena>(&window)](const ErrorReport &report) {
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

int runMainWindow(QWidget &window)
{
    const int code = QApplication::exec();
    // an accepted close hides the window; only then does the run end with the closed status 1
    return code == 0 && !window.isVisible() ? 1 : code;
}

}  // namespace tvn::app
