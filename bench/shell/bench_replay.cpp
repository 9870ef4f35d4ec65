// The work of a user with a long recording, replayed headless, with the time and the peak memory
// of each step beside the goals: a seeded recording of 10^8 float32 current samples (a bare .dat,
// 400 MB) is imported, filtered, extracted (about 3,000 blockades), handed over as the result workbook, saved and
// reopened by the main window. Goals: peak memory at most 2.5x the recording's size, the project file at most twice the
// recording's size plus the results. $TVN_BENCH_SCALE scales the recording (0.1: 10^7 samples).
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
#include <QTemporaryDir>

#include "data/tracestore.h"
#include "iodispatch/loaddispatch.h"
#include "peer.h"
#include "project/projecttree.h"
#include "shell/workbench.h"
#include "toolbox/signalextraction.h"
#include "trace/traceops.h"

using namespace tvn;

namespace {

constexpr double kRate = 250000;

double megabytes(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// VmRSS or VmHWM of this process in bytes.
double statusBytes(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toDouble() * 1024;
    return -1;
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

// Open pore at 100 pA with white noise, a slow drift of 2 pA and a blockade to 60 pA of 40 to
// 400 samples about every 33,000 samples.
void writeRecording(const QString &path, qint64 samples)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    std::mt19937_64 gen(20261229);
    std::normal_distribution<float> noise(0.f, 1.5f);
    std::uniform_int_distribution<qint64> gap(20000, 46000), width(40, 400);
    qint64 nextEvent = gap(gen), eventEnd = -1;
    std::vector<float> block(size_t(1) << 20);
    for (qint64 done = 0; done < samples;) {
        const qint64 n = std::min<qint64>(qint64(block.size()), samples - done);
        for (qint64 i = 0; i < n; ++i) {
            const qint64 k = done + i;
            if (k == nextEvent)
                eventEnd = k + width(gen);
            if (k == eventEnd)
                nextEvent = k + gap(gen);
            const bool blocked = k >= nextEvent && k < eventEnd;
            const float drift = 2.f * float(std::sin(double(k) / double(samples) * 6.283));
            block[size_t(i)] = (blocked ? 60.f : 100.f) + drift + noise(gen);
        }
        f.write(reinterpret_cast<const char *>(block.data()), n * 4);
        done += n;
    }
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 samples = tvn::bench::scaled(100'000'000, 100'000);
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("run.dat")), project = dir.filePath(QStringLiteral("run.tvn"));
    writeRecording(raw, samples);
    const double recordingBytes = double(QFileInfo(raw).size());
    g_peakGoal = 2.5 * recordingBytes;
    std::printf("recording: %lld current samples, %.0f MB on disk\n", (long long)samples, megabytes(recordingBytes));

    auto *window = new Tarvena;
    std::shared_ptr<TvnSamData> recording;
    std::shared_ptr<TvnChannel> current;
    step("import", [&] {
        io::LoadResult loaded = io::DataLoad(raw).read();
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
    toolbox::ExtractionResult result;
    step("extract", [&] {
        Dict parm{{"model", "singleStepOriginal"},
                  {"spanchoiceform", true},
                  {"stepThrehold", 80.0},
                  {"baseLine", 100.0},
                  {"fluctuation", 5.0},
                  {"fluctuation2", 5.0},
                  {"end_th", 2.0},
                  {"base_num", 50},
                  {"end_num", 5},
                  {"is_up", false},
                  {"clusterNum", 2},
                  {"kernelSize", 51},
                  {"sigma", 3},
                  {"fs", kRate},
                  {"unit", "pA"},
                  {"initialTime", 0.0},
                  {"prepareParm", Dict{{"waveletChecked", false},
                                       {"filterChecked", false},
                                       {"filterNum", "5k Hz"},
                                       {"savgolfilterchecked", false},
                                       {"window_length", 11},
                                       {"polyorder", 3}}
                                      .toVariant()},
                  {"timethrehold", 0.0}};
        const SampleArray data = current->data();
        parm.insert(QStringLiteral("data"), QVariant::fromValue(data));
        toolbox::SignalExtraction engine(parm, data.view().visit([](auto s) { return toolbox::TraceView(s); }));
        result = engine.runanalysis();
    });
    const qint64 events = result.result.rowCount();
    step("hand over", [&] {
        trace::ExtractionSource source{
            QStringLiteral("singleStepOriginal"), QStringLiteral("pA"), raw, QString(), kRate, 0, QVariantList{0, -1}};
        window->projecttree->addTableItem(trace::extractionWorkbook(result, current->data(), source),
                                          QStringLiteral("Rofrun"));
        result = {};
    });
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

    double peak = 0;
    for (const Step &s : g_steps)
        peak = std::max(peak, s.peak);
    const double file = double(QFileInfo(project).size());
    std::printf("\n%lld events\n", (long long)events);
    std::printf("peak memory   %8.0f MB   goal <= %8.0f MB (2.5x the recording)   %s\n", megabytes(peak),
                megabytes(2.5 * recordingBytes), peak <= 2.5 * recordingBytes ? "met" : "NOT met");
    std::printf("project file  %8.0f MB   goal <= %8.0f MB (2x the recording plus the results)   %s\n", megabytes(file),
                megabytes(2 * recordingBytes), file <= 2 * recordingBytes ? "met" : "NOT met");
    return 0;
}
