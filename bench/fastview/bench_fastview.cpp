// A 10^8-sample float channel in a trace view 1920 pixels wide: building its min/max pyramid,
// a full-view redraw, a redraw after a pan of a tenth of the view, a cursor move (item layer
// only), and the pyramid's size beside the samples'. QCustomPlot's own QCPGraph draws 10^7 samples
// of the same signal for comparison (it copies x and y of every sample into its container).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <QApplication>

#include "base/executor.h"
#include "fastview/lineitems.h"
#include "fastview/pyramid.h"
#include "fastview/tracecurve.h"
#include "fastview/traceplot.h"
#include "peer.h"

using namespace tvn::fastview;

namespace {

constexpr double kRate = 250000;

std::shared_ptr<const std::vector<float>> signal(std::size_t n)
{
    auto v = std::make_shared<std::vector<float>>(n);
    float *p = v->data();
    tvn::parallelFor(n, 1 << 20, [p](std::size_t b, std::size_t e) {
        std::uint64_t s = 0x9e3779b97f4a7c15ULL ^ b;
        for (std::size_t i = b; i < e; ++i) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            const float noise = float(double(s >> 40) / double(1 << 24)) - 0.5f;
            p[i] =
                100.0f + 20.0f * float(std::sin(1e-6 * double(i))) + 5.0f * noise - (i % 1000003 < 2000 ? 60.0f : 0.0f);
        }
    });
    return v;
}

std::size_t samples()
{
    return std::size_t(tvn::bench::scaled(100'000'000, 100'000));
}

const std::shared_ptr<const std::vector<float>> &bigSignal()
{
    static const auto s = signal(samples());
    return s;
}

SampleSource bigSource()
{
    return SampleSource(std::span<const float>(*bigSignal()), bigSignal());
}

struct Plot {
    Plot()
    {
        plot.resize(1920, 1080);
        plot.show();  // a hidden widget gets no resize event, so its buffers would keep their size
        QCoreApplication::processEvents();
        curve = plot.addTrace();
    }
    TracePlot plot;
    TraceCurve *curve;
};

void BM_PyramidBuild(benchmark::State &state)
{
    const SampleSource s = bigSource();
    std::size_t bytes = 0;
    for (auto _ : state) {
        MinMaxPyramid p(s);
        bytes = p.memoryBytes();
        benchmark::DoNotOptimize(p.total());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * s.bytes()));
    state.counters["pyramid_share_%"] = 100.0 * double(bytes) / double(s.bytes());
}
BENCHMARK(BM_PyramidBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullRedraw(benchmark::State &state)
{
    Plot p;
    p.curve->setSamples(bigSource(), kRate);
    p.plot.autoRange();
    p.plot.replot();
    for (auto _ : state)
        p.plot.replot(QCustomPlot::rpRefreshHint);
    state.counters["width_px"] = p.plot.axisRect()->width();
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Zoomed to the argument's samples across, then panned by a tenth of the view each round.
void BM_PanRedraw(benchmark::State &state)
{
    Plot p;
    p.curve->setSamples(bigSource(), kRate);
    const double n = double(bigSignal()->size());
    const double width = std::min(double(state.range(0)), n) / kRate;
    p.plot.setXLimits(0, n / kRate);
    p.plot.setXRange(n / kRate / 2, n / kRate / 2 + width);
    p.plot.replot();
    double dir = 1;
    for (auto _ : state) {
        p.plot.panBy(dir * width / 10);
        dir = -dir;
        p.plot.replot(QCustomPlot::rpRefreshHint);
    }
}
BENCHMARK(BM_PanRedraw)->Arg(100'000'000)->Arg(1'000'000)->Arg(3'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Dragging a cursor: the item layer alone is redrawn.
void BM_CursorMove(benchmark::State &state)
{
    Plot p;
    p.curve->setSamples(bigSource(), kRate);
    p.plot.autoRange();
    auto *line = new InfiniteLine(&p.plot, Qt::Vertical, 10);
    line->setLabelText(QStringLiteral("cursor"));
    p.plot.replot();
    double x = 10;
    for (auto _ : state) {
        line->setValue(x += 0.01);
        p.plot.itemLayer()->replot();
    }
}
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMillisecond)->UseRealTime();

// QCustomPlot's own graph over 10^7 samples (a tenth of ours), full view and a 10 % pan.
void BM_QCPGraph(benchmark::State &state)
{
    const std::size_t n = std::min<std::size_t>(samples(), 10'000'000);
    QCustomPlot plot;
    plot.resize(1920, 1080);
    plot.show();
    QCoreApplication::processEvents();
    QCPGraph *graph = plot.addGraph();
    {
        QVector<double> keys(static_cast<qsizetype>(n)), values(static_cast<qsizetype>(n));
        const std::vector<float> &s = *bigSignal();
        for (std::size_t i = 0; i < n; ++i) {
            keys[qsizetype(i)] = double(i) / kRate;
            values[qsizetype(i)] = s[i];
        }
        graph->setData(keys, values, true);
    }
    plot.rescaleAxes();
    const double width = plot.xAxis->range().size();
    if (state.range(0) == 1)
        plot.xAxis->setRange(width * 0.3, width * 0.6);
    plot.replot();
    double dir = 1;
    for (auto _ : state) {
        if (state.range(0) == 1) {
            plot.xAxis->moveRange(dir * width * 0.03);
            dir = -dir;
        }
        plot.replot(QCustomPlot::rpRefreshHint);
    }
    state.SetLabel(state.range(0) == 1 ? "10^7 samples, 30 % view panned by 10 %" : "10^7 samples, full view");
}
BENCHMARK(BM_QCPGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("channel: %zu float samples (%.0f MB)\n", samples(), double(samples()) * sizeof(float) / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
