#include "app/wiring.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>

#include "assistant/gptassistant.h"
#include "base/errorboundary.h"
#include "camera/camerawindow.h"
#include "chart/chartcore.h"
#include "console/bridge.h"
#include "console/consolewidget.h"
#include "data/tracestore.h"
#include "dsp/ui/ivfigure.h"
#include "fitting/nonlinearfitting.h"
#include "frame/ops_convert.h"
#include "plot/showwindow.h"
#include "sheet/ledgerdesk.h"
#include "sheet/sheetcommands.h"
#include "shell/chartentry.h"
#include "shell/processmonitor.h"
#include "trace/tracebench.h"

namespace tvn::app {

namespace {

// The Plot menu's line chart: the first selected column of the sheet in view is x, the others y.
void openLineChart(Tarvena &window)
{
    QMdiSubWindow *sub = window.mdi()->currentSubWindow();
    auto *desk = sub ? dynamic_cast<sheet::Ledgerdesk *>(sub->widget()) : nullptr;
    if (!desk || !desk->workbook() || !desk->workbook()->hasCurrentdataindex())
        throw ValueError(QCoreApplication::translate("Fig2DCore", "Select the columns of a sheet first"));
    std::optional<QList<qsizetype>> cols = desk->htview->selectedCols();
    if (!cols)
        if (const auto rect = desk->tb->selectedrect())
            cols = rect->second;
    if (!cols || cols->size() < 2)
        throw ValueError(QStringLiteral("one X and Y must be selected at least!"));
    const Sheetgrid &sheet = desk->workbook()->viewdf();
    const Frame &df = sheet.data();
    // the column's long name and unit as the header shows them, else its key
    auto nameOf = [&](qsizetype c) {
        const QString key = df.columnLabel(c).toString();
        const QString label = sheet.getcolitem(key, false, false).label();
        return label.isEmpty() ? key : label;
    };
    auto values = [&](qsizetype c) {
        const Column col = ops::toFloat64Coerce(df.column(c));
        const std::span<const double> v = col.doubles();
        return std::vector<double>(v.begin(), v.end());
    };
    const std::vector<double> x = values(cols->front());
    std::vector<std::vector<double>> ys;
    QStringList ynames;
    for (qsizetype i = 1; i < cols->size(); ++i) {
        ys.push_back(values((*cols)[i]));
        ynames << nameOf((*cols)[i]);
    }
    auto chart = chart::curvechart(x, ys, nameOf(cols->front()), ynames);
    chart->info.insert(QStringLiteral("itemname"), QStringLiteral("Curvechart%1").arg(chart->fig()->number()));
    shell::showChartWindow(window, std::move(chart));
}

}  // namespace

shell::WindowKinds windowKinds()
{
    // The chart windows and the figure export dialog come with their own
    // issues; each adds its factory here.
    shell::WindowKinds kinds;
    kinds.sheet = [](QWidget *parent) -> shell::SheetWindow * { return new sheet::Ledgerdesk(parent); };
    kinds.recording = [](QWidget *parent) -> shell::RecordingWindow * { return new trace::Tracebench(parent); };
    kinds.camera = [](QWidget *parent) { return new camera::Camerawindow(parent); };
    kinds.curvefit = fitting::makeCurveFitTool;
    kinds.addFitSheet = [](shell::SheetWindow &window, const QString &name, const Sheetgrid &fitted,
                           const QString &report) {
        auto *desk = dynamic_cast<sheet::Ledgerdesk *>(&window);
        if (!desk || !desk->runCommand(std::make_unique<Addsheetwithallinfocommand>(*desk, name, fitted)))
            return false;
        desk->updatelog(report);
        return true;
    };
    kinds.figattrsnew.insert(QStringLiteral("Curvechart1ax"), [] { return new chart::Fig2DCore; });
    return kinds;
}

Wiring::Wiring(Tarvena &window)
{
    window.setWindowKinds(windowKinds());
    window.setConsoleFactory(console::consoleFactory(window));
    window.pid = std::make_unique<shell::ProcessMonitor>();
    // The line chart of the Plot menu opens a chart window of the sheet's selected columns.
    if (auto *line = window.findChild<QAction *>(QStringLiteral("actionCurvechart"))) {
        QObject::disconnect(line, &QAction::triggered, &window, nullptr);
        QObject::connect(line, &QAction::triggered, &window, [target = QPointer<Tarvena>(&window)] {
            if (target)
                guarded(QStringLiteral("Line"), [&] { openLineChart(*target); });
        });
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
