// The work of a user with a long recording, replayed headless, with the time and the peak memory
// of each step beside the goals: a seeded recording of 10^8 float32 current samples (a bare .dat,
// 400 MB) is imported, filtered, extracted by three detectors with the extraction dialog's default
// pre-filter (about 3,000 blockades each), each result handed over as its workbook, saved and
// reopened by the main window. Goals: peak memory at most 2.5x the recording's size; the project file at most 1.3x
// the recording (here its processed channel, filtered in place) plus the event results; the reopen within twice the
// time h5py takes to read the same arrays from the same folder files, timed in the same run. What the file holds is
// printed by kind of node, an array with several names counted once. $TVN_BENCH_SCALE scales the recording (0.1: 10^7
// samples). `--reopen FILE` only opens that project, for a profile of the reopen; with $TVN_BENCH_KEEP set the
// project is left where the run prints it.
// The peak of each step is the kernel's high-water mark, reset before the step.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "blockaderecording.h"
#include "data/tracestore.h"
#include "iodispatch/loaddispatch.h"
#include "oracle.h"
#include "peer.h"
#include "project/projecttree.h"
#include "shell/workbench.h"
#include "toolbox/signalextraction.h"
#include "trace/traceops.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

constexpr double kRate = 250000;

double megabytes(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// VmRSS or VmHWM of this process in bytes.
double statusBytes(const char *field)
{
    const double kb = tvn::bench::statusKilobytes(field);
    return kb < 0 ? -1 : kb * 1024;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Step {
    const char *name;
    double seconds, peak, after;
};
std::vector<Step> g_steps;
double g_peakGoal = 0;  // bytes: 2.5x the recording

void step(const char *name, const std::function<void()> &work)
{
    resetPeak();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_steps.push_back({name, s, statusBytes("VmHWM:"), statusBytes("VmRSS:")});
    const Step &done = g_steps.back();
    std::printf("%-12s %8.2f s   peak %8.0f MB (goal <= %.0f: %-7s)   after %8.0f MB\n", name, s, megabytes(done.peak),
                megabytes(g_peakGoal), done.peak <= g_peakGoal ? "met" : "NOT met", megabytes(done.after));
    std::fflush(stdout);
}

// The session's recording, its drift 2 pA.
void writeRecording(const QString &path, qint64 samples)
{
    benchproject::writeBlockadeRecording(path, samples, 20261229, 2.f);
}

// Unpacks the project's folder files (stored members) into a scratch folder once; a list of the
// HDF5 files is `files`.
const char *const kUnpack = R"(
import atexit, os, shutil, tempfile, zipfile
import tables  # registers the blosc filter of the tables and fit data with the HDF5 library
import h5py
root = tempfile.mkdtemp()
atexit.register(shutil.rmtree, root, True)
files = []
with zipfile.ZipFile(args[0]) as outer:
    for folder in outer.namelist():
        inner_path = outer.extract(folder, root)
        with zipfile.ZipFile(inner_path) as inner:
            for member in inner.namelist():
                files.append(inner.extract(member, inner_path + '.d'))
def datasets(f):
    found = []
    f.visititems(lambda name, node: found.append((name, node)) if isinstance(node, h5py.Dataset) else None)
    return found
)";

// The peer: every array of every folder file read whole by h5py, the files opened and closed
// each round, as a reopen reads them.
const char *const kReadAll = R"(
def read_all():
    total = 0
    for path in files:
        with h5py.File(path, 'r') as f:
            for name, node in datasets(f):
                total += node[()].nbytes
    return total
)";

// Bytes each file holds by kind of node, an array linked under several names once: the
// recording's arrays, the fit data (its time, trace and fit columns apart), the other tables.
const char *const kComposition = R"(
import json
parts = {'recording': 0, 'fitdata': 0, 'fit_time': 0, 'fit_trace': 0, 'fit_columns': 0, 'fit_count': 0,
         'tables': 0, 'other': 0}
for path in files:
    with h5py.File(path, 'r') as f:
        seen = set()
        for name, node in datasets(f):
            address = h5py.h5o.get_info(node.id).addr
            if address in seen:
                continue
            seen.add(address)
            size = node.id.get_storage_size()
            if path.endswith('.tvndat'):
                parts['recording'] += size
            elif '/fitdata/' in '/' + name:
                parts['fitdata'] += size
                if name.endswith('block0_values'):
                    parts['fit_time'] += size
                elif name.endswith('block1_values'):
                    parts['fit_trace'] += size
                elif name.endswith('_values'):
                    parts['fit_columns'] += size
                    parts['fit_count'] += node.shape[1]
            elif path.endswith('.tvntbz'):
                parts['tables'] += size
            else:
                parts['other'] += size
print('composition ' + json.dumps(parts))
)";

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--reopen")) {
        step("reopen", [&] {
            Tarvena window;
            window.loadproject(QVariant(QString::fromLocal8Bit(argv[2])));
        });
        return 0;
    }
    const qint64 samples = tvn::bench::scaled(100'000'000, 100'000);
    QTemporaryDir dir;
    if (qEnvironmentVariableIsSet("TVN_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("project kept in %s\n", qPrintable(dir.path()));
    }
    const QString raw = dir.filePath(QStringLiteral("run.dat")), project = dir.filePath(QStringLiteral("run.tvn"));
    writeRecording(raw, samples);
    const double recordingBytes = double(QFileInfo(raw).size());
    g_peakGoal = 2.5 * recordingBytes;
    std::printf("recording: %lld current samples, %.0f MB on disk\n", (long long)samples, megabytes(recordingBytes));

    auto *window = new Tarvena;
    std::shared_ptr<TvnSamData> recording;
    std::shared_ptr<TvnChannel> current;
    step("import", [&] {
        iodispatch::LoadResult loaded = iodispatch::DataLoad(raw).read();
        if (!loaded.ok)
            std::abort();
        recording = std::get<std::shared_ptr<TvnSamData>>(loaded.item);
        window->projecttree->addDataItem(recording, QStringLiteral("run"));
        const TracestoreSweep &sweep = recording->sweep(recording->sweeps().front());
        current = sweep.channelPtr(sweep.channels().front());
        current->info().insert(QStringLiteral("fs"), kRate);
    });
    step("filter", [&] {
        Dict parm{{"filtertype", "bessel"}, {"btype", "lowpass"}, {"low", 50000}, {"high", 60000}, {"order", 4},
                  {"padmethod", "pad"},     {"index", false}};
        // As the recording window applies it: the trace in the channel's own element type.
        trace::writeSamples(*current, std::nullopt, current->filtered(parm));
    });
    // Three detectors as the extraction dialog starts them, each result handed over as its workbook.
    qint64 events = 0;
    for (const char *detector : {"singleStepOriginal", "faradayStep", "singleStepAdept2"}) {
        toolbox::ExtractionResult result;
        step(detector, [&] {
            Dict parm = toolbox::defaultExtractionRecord(QString::fromLatin1(detector));
            parm["stepThrehold"] = 80.0;
            parm["baseLine"] = 100.0;
            parm["fluctuation"] = 5.0;
            parm["fluctuation2"] = 5.0;
            parm["base_num"] = 50;
            parm["end_num"] = 5;
            parm["fs"] = kRate;
            const SampleArray data = current->data();
            parm.insert(QStringLiteral("data"), QVariant::fromValue(data));
            toolbox::SignalExtraction engine(parm, data.view().visit([](auto s) { return toolbox::TraceView(s); }));
            result = engine.runanalysis();
        });
        events += result.result.rowCount();
        step("hand over", [&] {
            trace::ExtractionSource source{
                QString::fromLatin1(detector), QStringLiteral("pA"), raw, QString(), kRate, 0, QVariantList{0, -1}};
            window->projecttree->addTableItem(trace::extractionWorkbook(result, current->data(), source),
                                              QStringLiteral("R%1").arg(QLatin1String(detector)));
            result = {};
        });
    }
    step("save", [&] {
        if (!window->projecttree->saveproject(project).first)
            std::abort();
    });
    step("close", [&] {
        current.reset();
        recording.reset();
        delete window;
    });
    step("reopen", [&] {
        window = new Tarvena;
        window->loadproject(QVariant(project));
        if (window->projecttree->project.size() == 0)
            std::abort();
    });
    delete window;

    // The same arrays read by h5py from the same folder files, and what the file holds.
    bench::Peer h5py({QStringLiteral("h5py"), QStringLiteral("tables")},
                     QString::fromLatin1(kUnpack) + QString::fromLatin1(kReadAll),
                     {{QStringLiteral("read"), QStringLiteral("read_all()")}}, [&] { return QStringList{project}; });
    h5py.run();
    QJsonObject parts;
    {
        const testing::PythonResult r =
            testing::runPython(QStringLiteral("import sys\nargs = sys.argv[1:]\n") + QString::fromLatin1(kUnpack) +
                                   QString::fromLatin1(kComposition),
                               {project}, {}, 600000);
        const qsizetype at = r.out.lastIndexOf(QStringLiteral("composition "));
        if (at >= 0)
            parts = QJsonDocument::fromJson(r.out.mid(at + 12).trimmed().toUtf8()).object();
        if (parts.isEmpty())
            std::printf("h5py could not tell the file's parts: %s\n", qPrintable(r.err.right(400)));
    }

    double peak = 0;
    for (const Step &s : g_steps)
        peak = std::max(peak, s.peak);
    const double file = double(QFileInfo(project).size());
    std::printf("\n%lld events in three extractions\n", (long long)events);
    std::printf("peak memory   %8.0f MB   goal <= %8.0f MB (2.5x the recording)   %s\n", megabytes(peak),
                megabytes(2.5 * recordingBytes), peak <= 2.5 * recordingBytes ? "met" : "NOT met");
    const double reopen = g_steps.back().seconds, peer = h5py.ms(QStringLiteral("read")) / 1000;
    if (peer > 0)
        std::printf("reopen        %8.2f s    h5py reading the same arrays %.2f s   ratio %.2f (goal <= 2)   %s\n",
                    reopen, peer, reopen / peer, reopen <= 2 * peer ? "met" : "NOT met");
    else
        std::printf("reopen        %8.2f s    h5py: no peer time\n", reopen);
    if (!parts.isEmpty()) {
        const double results = parts.value("tables").toDouble();
        const double basis = recordingBytes + results, goal = 1.3 * basis;
        std::printf(
            "project file  %8.1f MB = %.2fx the recording: recording arrays %.1f MB, fit data %.1f MB (time %.1f MB, "
            "trace %.1f MB, %d fit columns %.1f MB = %.2fx the recording each), event tables %.1f MB, figures and "
            "the rest %.1f MB\n",
            megabytes(file), file / recordingBytes, megabytes(parts.value("recording").toDouble()),
            megabytes(parts.value("fitdata").toDouble()), megabytes(parts.value("fit_time").toDouble()),
            megabytes(parts.value("fit_trace").toDouble()), parts.value("fit_count").toInt(),
            megabytes(parts.value("fit_columns").toDouble()),
            parts.value("fit_columns").toDouble() / std::max(1, parts.value("fit_count").toInt()) / recordingBytes,
            megabytes(results),
            megabytes(file - parts.value("recording").toDouble() - parts.value("fitdata").toDouble() - results));
        std::printf("project file  goal <= %.1f MB (1.3x the recording plus the event results)   %s\n", megabytes(goal),
                    file <= goal ? "met" : "NOT met");
    } else {
        std::printf("project file  %8.1f MB = %.2fx the recording (no h5py to tell its parts)\n", megabytes(file),
                    file / recordingBytes);
    }
    return 0;
}
