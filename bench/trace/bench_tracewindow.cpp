// Opening a 10^8-sample float64 recording in the recording window (backup copy, pyramid, NaN-aware
// level guess, tree, cursors and the first draw at 1920 x 1080), a 10 % pan redraw and a cursor
// move. The peer does what opening needs in the array library: a deep copy of the samples and
// their NaN-aware extremes and mean.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

#include <QApplication>

#include "base/executor.h"
#include "data/tracestore.h"
#include "peer.h"
#include "trace/tracebench.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::widgets;

namespace {

constexpr double kRate = 250000;

std::size_t samples()
{
    return std::size_t(bench::scaled(100'000'000, 100'000));
}

const bench::Peer kNumpy({"numpy"},
                         QStringLiteral("import numpy as np, copy\n"
                                        "i = np.arange(int(args[0]), dtype=float)\n"
                                        "x = 100 + 20 * np.sin(i * 1e-6)\n"
                                        "def open_trace():\n"
                                        "    b = copy.deepcopy(x)\n"
                                        "    return np.nanmin(x), np.nanmax(x), np.nanmean(x)\n"),
                         {{"open", "open_trace()"}}, [] { return QStringList{QString::number(samples())}; });

std::shared_ptr<TvnSamData> recording()
{
    const std::size_t n = samples();
    std::vector<double> v(n);
    double *p = v.data();
    parallelFor(n, 1 << 20, [p](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            p[i] = 100 + 20 * std::sin(double(i) * 1e-6) - (i % 1000003 < 2000 ? 60.0 : 0.0);
    });
    ChannelMap channels;
    channels.insert("Current",
                    std::make_shared<TvnChannel>(SampleArray(std::move(v)),
                                                 Dict{{"channelname", "Current"}, {"unit", "pA"}, {"fs", kRate}}));
    auto rec = std::make_shared<TvnSamData>();
    rec->insert("sweep0", std::make_shared<TracestoreSweep>(std::move(channels), "sweep0"));
    return rec;
}

const std::shared_ptr<TvnSamData> &bigRecording()
{
    static const auto r = recording();
    return r;
}

// Notices are dropped: a benchmark has nobody to click them away.
class QuietDialogs : public UserDialogs {
public:
    int information(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Ok; }
};

struct Window {
    trace::Tracebench *w = new trace::Tracebench;
    Window()
    {
        w->dialogs = std::make_shared<QuietDialogs>();
        w->resize(1920, 1080);
        w->show();
        QCoreApplication::processEvents();
    }
    ~Window() { delete w; }
};

// Resident memory of the process in bytes.
double residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

void BM_OpenRecording(benchmark::State &state)
{
    bigRecording();
    Window window;
    // What opening adds to the recording's own samples (backup copy, pyramid, view), as a share of
    // the samples: about 1 for a deep backup copy, the pyramid's few percent on top.
    const double before = residentBytes();
    window.w->setmodel(bigRecording());
    window.w->pw->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["added_memory_per_sample_memory"] =
        (residentBytes() - before) / (double(samples()) * double(sizeof(double)));
    for (auto _ : state) {
        window.w->setmodel(bigRecording());
        window.w->pw->replot(QCustomPlot::rpImmediateRefresh);
    }
    kNumpy.report(state, "open");
}
TVN_PEER_BENCHMARK(BM_OpenRecording);

void BM_PanRedraw(benchmark::State &state)
{
    Window window;
    window.w->setmodel(bigRecording());
    const double width = window.w->viewdx();
    window.w->pw->setXRange(width * 0.3, width * 0.6);
    double dir = 1;
    for (auto _ : state) {
        window.w->pw->panBy(dir * width * 0.03);
        dir = -dir;
        window.w->pw->replot(QCustomPlot::rpImmediateRefresh);
    }
}
BENCHMARK(BM_PanRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CursorMove(benchmark::State &state)
{
    Window window;
    window.w->setmodel(bigRecording());
    const auto [left, right] = window.w->xaxisrange();
    double at = left;
    for (auto _ : state) {
        at = at + (right - left) / 97;
        if (at > right)
            at = left;
        window.w->cv1->setValue(at);
        window.w->pw->itemLayer()->replot();
    }
}
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::main(argc, argv);
}
