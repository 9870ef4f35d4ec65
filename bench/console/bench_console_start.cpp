// How long a console takes to be ready to type in: the first one of the process (the interpreter
// and the start-up imports) and a second one, with the longest pause of the GUI thread meanwhile.
// Beside it: Debian's Python starting and importing what the start-up command imports.
#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "console/consolewidget.h"
#include "peer.h"

using namespace tvn;
using namespace tvn::console;

namespace {

const tvn::bench::Peer
    kPython({"IPython", "numpy", "pandas", "matplotlib"}, QStringLiteral("import subprocess, sys\n"),
            {{QStringLiteral("start"),
              QStringLiteral(
                  "subprocess.run([sys.executable, '-c', 'import IPython, numpy, pandas, matplotlib'], check=True)")}});

struct Started {
    double ms = 0;
    double longestGuiPauseMs = 0;
};

// Makes a console and runs the event loop until it is ready, timing the GUI thread's ticks.
Started startOne()
{
    Started out;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        out.longestGuiPauseMs = std::max(out.longestGuiPauseMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    clock.start();
    sinceTick.start();
    tick.start();
    auto console = std::make_unique<QtConsoleWidget>(nullptr, ConsoleNamespace{});
    console->setAttribute(Qt::WA_DeleteOnClose, false);
    while (!console->isReady() && console->unavailableReason().isEmpty() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    out.ms = clock.nsecsElapsed() / 1e6;
    tick.stop();
    if (!console->isReady())
        std::printf("console not ready: %s\n", qPrintable(console->unavailableReason()));
    console->consoleclose();
    return out;
}

void BM_ConsoleReady(benchmark::State &state)
{
    // the first console of the process pays for the interpreter; every later one is "warm"
    static const Started first = startOne();
    double warmPause = 0;
    for (auto _ : state) {
        const Started warm = startOne();
        warmPause = std::max(warmPause, warm.longestGuiPauseMs);
        state.SetIterationTime(warm.ms / 1000);
    }
    state.counters["first_ms"] = first.ms;
    state.counters["first_gui_pause_ms"] = first.longestGuiPauseMs;
    state.counters["gui_pause_ms"] = warmPause;
    kPython.report(state, QStringLiteral("start"));
}
BENCHMARK(BM_ConsoleReady)->Iterations(tvn::bench::rounds())->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tvn::bench::main(argc, argv);
}
