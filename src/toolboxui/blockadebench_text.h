#pragma once
// The controller's texts are translated in the context the catalogue keeps them under, not the
// C++ class name.
#include <QCoreApplication>
#include <QString>

namespace tvn::toolbox::detail {

inline constexpr const char *kContext = "RaridovuVuzuRed";

inline QString tr(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

}  // namespace tvn::toolbox::detail
