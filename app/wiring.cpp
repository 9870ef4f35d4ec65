#include "app/wiring.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStatusBar>

#include "assistant/gptassistant.h"
#include "base/errorboundary.h"
#include "camera/camerawindow.h"
#include "console/bridge.h"
#include "console/consolewidget.h"
#include "data/tracestore.h"
#include "dsp/ui/ivfigure.h"
#include "fitting/nonlinearfitting.h"
#include "plot/showwindow.h"
#include "sheet/ledgerdesk.h"
#include "sheet/sheetcommands.h"
#include "shell/processmonitor.h"
#include "trace/tracebench.h"

namespace tvn::app {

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
