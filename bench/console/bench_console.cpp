// A long channel handed to the console's Python: getrawdata() of 10^8 samples, timed inside the
// interpreter, beside numpy handing over an array it already holds.
#include "console/bridge.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "peer.h"

using namespace tvn;
using namespace tvn::console;
namespace py = pybind11;

namespace {

// The peer is given this same count as its argument, so both sides hand over arrays of equal
// length.
const long long kSamples = tvn::bench::scaled(100000000, 1 << 20);

// The array is made once in the set-up, so the timed statement only returns two references to it
// and copies no samples.
const tvn::bench::Peer kNumpy({"numpy"},
                              QStringLiteral("import numpy as np\n"
                                             "x = np.zeros(int(args[0]))\n"
                                             "def getrawdata():\n"
                                             "    return x, x\n"),
                              {{QStringLiteral("getrawdata"), QStringLiteral("getrawdata()")}},
                              [] { return QStringList{QString::number(kSamples)}; });

// Runs `body` on the interpreter and serves the accessors' GUI-thread calls meanwhile.
void runTask(std::function<void()> body)
{
    // The callbacks hold this frame's locals by reference, so the function must not return before
    // one of them has set done. Each posts its ending to the loop's own thread, which keeps done
    // and quit() on the waiting side.
    QEventLoop loop;
    bool done = false;
    PythonRuntime::instance().submit({[&] {
                                          body();
                                          QMetaObject::invokeMethod(&loop, [&] {
                                              done = true;
                                              loop.quit();
                                          });
                                      },
                                      [&](const QString &why) {
                                          // Without an interpreter the loop has to be ended here
                                          // as well, or the wait below would never finish.
                                          std::printf("no interpreter: %s\n", qPrintable(why));
                                          QMetaObject::invokeMethod(&loop, [&] {
                                              done = true;
                                              loop.quit();
                                          });
                                      },
                                      {}});
    // A completion may already have been delivered by now. Its quit() would have had no effect on
    // a loop not yet running, and exec() would then wait for ever.
    if (!done)
        loop.exec();
}

void BM_GetRawData(benchmark::State &state)
{
    const SampleArray samples = SampleArray::zeros(std::size_t(kSamples));
    ToolboxAccessors accessors;
    accessors.readrawdata = [&] { return std::pair{samples, samples}; };
    accessors.readfitdata = accessors.readrawdata;
    accessors.readsignal = [&](const QString &) { return SignalData{samples, samples, std::nullopt, std::nullopt}; };
    accessors.get_checked_list = accessors.spectrumpickformlist =
        accessors.get_filtered_datalist = [] { return QStringList{}; };
    accessors.getresultsheet = [] { return std::pair{Frame(), Dict()}; };
    accessors.spectrumpickforminfo = [] { return Dict(); };
    // The callable is picked by position, not by name: an entry placed ahead of it in the
    // namespace would be timed instead.
    const ConsoleCallable getrawdata = toolboxNamespace(accessors).first().second;
    for (auto _ : state) {
        double seconds = 0;
        runTask([&] {
            // The Python objects are made and released inside the task, on the interpreter's side.
            // The clock is looked up before the first reading, so the import of time is not
            // measured.
            py::object fn = py::cpp_function([&](py::args a, py::kwargs k) { return getrawdata(a, k); });
            py::object clock = py::module_::import("time").attr("perf_counter");
            const double start = clock().cast<double>();
            py::object arrays = fn();
            seconds = clock().cast<double>() - start;
            // The size is checked after the second clock reading, so the check costs the result
            // nothing.
            if (arrays[py::int_(1)].attr("size").cast<long long>() != kSamples)
                std::abort();
        });
        // Only the interval measured in Python counts. Submitting the task and waking the event
        // loop stay out of it.
        state.SetIterationTime(seconds);
    }
    kNumpy.report(state, QStringLiteral("getrawdata"));
}
BENCHMARK(BM_GetRawData)->Iterations(tvn::bench::rounds())->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return tvn::bench::main(argc, argv);
}
