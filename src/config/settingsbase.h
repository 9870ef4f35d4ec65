#pragma once
// The default settings table: every section and key of the settings file with its default, in
// the order the file keeps them.
#include <QString>

#include "config/inicodec.h"

namespace tvn::config {

// The sections General, matplotlib, pyqtgraph, nanopore and raridovuvuzured (with its
// sub-section gpt), built once per process. Numbers are numbers here; read back from the file
// they are texts.
const IniSection &defaultconfig();

// The folder the installation data lies in (beside the program), from which `modelpath` and
// `mplrcpath` are built.
QString installationFolder();
QString defaultModelPath();
QString defaultMplrcPath();

// The local chat server the assistant talks to by default.
inline constexpr const char *kDefaultChatUrl = "http://127.0.0.1:11434";

}  // namespace tvn::config
