#pragma once
// The composition root: the one place that installs what the program's parts take from outside
// (window kinds, presenters, the figure window of plot::show, the error reporter). The launcher
// calls it, and the tests call the same function.
#include "shell/workbench.h"

namespace tvn::app {

// The window kinds of this build. A kind left null is one the build does not have yet: its
// entrance tells the user so.
shell::WindowKinds windowKinds();

// Installs everything into the process and into `window`. The process-wide hooks refer to the
// window, so the destructor removes them again; keep the object as long as the window.
class Wiring {
public:
    explicit Wiring(Tarvena &window);
    ~Wiring();
    Wiring(const Wiring &) = delete;
    Wiring &operator=(const Wiring &) = delete;
};

}  // namespace tvn::app
