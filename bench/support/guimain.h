#pragma once
// The main of a benchmark of widgets: one QApplication for the whole run, made in main before the
// peers and benchmarks and destroyed when main returns. (A function-local static application is
// destroyed after main, once parts of Qt it needs are gone, and the program ends by a signal.)
#include <QApplication>

#include "peer.h"

namespace tvn::bench {

inline int guiMain(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return main(argc, argv);
}

}  // namespace tvn::bench

#define TVN_BENCH_GUI_MAIN()                                                                                           \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        return ::tvn::bench::guiMain(argc, argv);                                                                      \
    }
