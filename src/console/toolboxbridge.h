#pragma once
// The toolbox window's console: a console widget whose namespace reads the toolbox's document.
#include <optional>

#include "toolboxui/blockadebench.h"

namespace tvn::console {

// The toolbox's console: the window's eight data names, each reading the document the window
// shows when it is called (a loaded model replaces the one the console was made with), and our
// runfile, which takes the script's path and folder as string objects.
std::optional<toolboxui::ToolboxConsole> toolboxConsole(toolboxui::RaridovuVuzuRed &w);

}  // namespace tvn::console
