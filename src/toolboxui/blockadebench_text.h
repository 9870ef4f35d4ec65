#pragma once
// The controller's texts are translated in the context the catalogue keeps them under, not the
// C++ class name. Call it as `detail::tr` everywhere: inside the class's members a bare `tr` is
// the class's own and would look the text up under the namespaced name, leaving it English.
#include <QCoreApplication>
#include <QString>

#include "base/textcontext.h"

namespace tvn::toolboxui::detail {

inline constexpr const char *kContext = "RaridovuVuzuRed";

inline constexpr tvn::TextContext tr{kContext};

}  // namespace tvn::toolboxui::detail
