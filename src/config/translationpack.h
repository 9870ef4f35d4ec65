#pragma once
// The Chinese translation of the user interface, compiled into the program as the resource
// ":/lang/zh-CN.qm".
#include <QString>

class QTranslator;

namespace tvn::config::translationpack {

inline constexpr const char *kCatalogue = ":/lang/zh-CN.qm";

// Registers the translation resource (done once; later calls do nothing).
void qInitResources();
// Unregisters it again.
void qCleanupResources();

// Loads the catalogue into `translator` and installs it in the application; false when it cannot
// be loaded (the interface then stays in English).
bool install(QTranslator &translator);
// Removes `translator` from the application again.
void remove(QTranslator &translator);

}  // namespace tvn::config::translationpack
