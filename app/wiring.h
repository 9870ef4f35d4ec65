#pragma once
// The composition root: the one place that installs what the program's parts take from outside
// (window kinds, presenters, the figure window of plot::show, the error reporter). The launcher
// calls it, and the tests call the same function.
#include <memory>

#include "shell/workbench.h"

namespace tvn::chart {
class LauncherKindScope;
class StatEditorsScope;
}  // namespace tvn::chart

namespace tvn::app {

// The window kinds of this build. A kind left null is one the build does not have yet: its
// entrance tells the user so.
windowkinds::WindowKinds windowKinds();

// What other layers install into the chart layer, for as long as it lives: the toolbox's event
// summary as a kind of the chart launcher, and the statistical figures' settings dialogs. Each
// puts back what it found when it ends.
class ChartRegistrations {
public:
    ChartRegistrations();
    ~ChartRegistrations();
    ChartRegistrations(const ChartRegistrations &) = delete;
    ChartRegistrations &operator=(const ChartRegistrations &) = delete;

private:
    std::unique_ptr<chart::LauncherKindScope> m_summary;
    std::unique_ptr<chart::StatEditorsScope> m_statEditors;
};

// Installs everything into the process and into `window`. The process-wide hooks refer to the
// window, so the destructor removes them again (every one it installed); keep the object as long
// as the window.
class Wiring {
public:
    explicit Wiring(shell::Tarvena &window);
    ~Wiring();
    Wiring(const Wiring &) = delete;
    Wiring &operator=(const Wiring &) = delete;

private:
    ChartRegistrations m_charts;
};

// Runs the application's event loop with `window` as the main window. A close the window accepted
// ends with status 1, not 0; a loop ended otherwise (the window still shown) keeps its own status.
int runMainWindow(QWidget &window);

}  // namespace tvn::app
