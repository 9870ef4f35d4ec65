// The camera window's hot paths on a 500 x 1024 x 1024 uint16 stack (frames as views into one
// buffer, as the SPE reader gives them): 60 steps of a region drag, each through the region's
// move, the spectrum under it and an immediate redraw of the spectrum plot; ten frame switches;
// and the spectra of one region over every frame. numpy does the same reductions on the same stack beside us.
#include <QApplication>

#include "camera/camerawindow.h"
#include "guimain.h"
#include "peer.h"

using namespace tvn;

namespace {

const long long kFrames = tvn::bench::scaled(500, 5), kRows = 1024, kCols = 1024;
constexpr int kSteps = 60;

std::shared_ptr<FramestackData> stack()
{
    static const auto item = [] {
        const long long frameBytes = kRows * kCols * 2;
        Buffer buffer = allocateBuffer(kFrames * frameBytes);
        auto *px = reinterpret_cast<std::uint16_t *>(buffer.get());
        std::uint32_t s = 1;
        for (long long i = 0; i < kFrames * kRows * kCols; ++i) {
            s = s * 1664525u + 1013904223u;
            px[i] = std::uint16_t(s >> 20);
        }
        auto d = std::make_shared<FramestackData>();
        NdArray axis = NdArray::allocate(DType::Float64, {kCols});
        for (long long c = 0; c < kCols; ++c)
            axis.mutableSpan<double>()[std::size_t(c)] = 500 + 0.2 * double(c);
        auto shared = std::make_shared<const NdArray>(axis);
        d->setWavelength(shared);
        for (long long f = 0; f < kFrames; ++f) {
            auto map = std::make_shared<RoiMap>();
            auto roi = std::make_shared<TvnROI>(
                NdArray(DType::UInt16, {kRows, kCols}, buffer, f * frameBytes),
                Dict{{"x", qlonglong(0)}, {"width", qlonglong(kCols)}, {"xBinning", qlonglong(1)}});
            roi->setWavelength(shared);
            map->insert("ROI1", roi);
            d->insert(QStringLiteral("Frame%1").arg(f + 1), std::make_shared<FramestackFrame>(map, "f"));
        }
        return d;
    }();
    return item;
}

const tvn::bench::Peer kNumpy({"numpy"},
                              QStringLiteral("import numpy as np\n"
                                             "a = (np.arange(int(args[0]) * 1024 * 1024, dtype=np.uint32) % 4096)"
                                             ".astype(np.uint16).reshape(int(args[0]), 1024, 1024)\n"
                                             "f = a.shape[0] // 2\n"),
                              {{"drag", "[a[f, 300 + k:310 + k, :].mean(axis=0) for k in range(60)]"},
                               {"allframes", "a[:, 300:310, :].mean(axis=1)"},
                               {"switch", "[(a[k].astype(np.float32), a[k].min(), a[k].max(), "
                                          "np.histogram(a[k], 256), a[k, 300:310].mean(axis=0)) for k in range(10)]"}},
                              [] { return QStringList{QString::number(kFrames)}; });

void BM_DragSteps(benchmark::State &state)
{
    camera::Camerawindow w;
    w.resize(1500, 950);
    w.setmodel(stack());
    w.framelistview->setCurrentIndex(w.framemodel->index(int(kFrames / 2), 0));
    camera::RoiItem *roi = w.roi();
    for (auto _ : state) {
        for (int k = 0; k < kSteps; ++k) {
            roi->translateTo(QPointF(0, 300 + k));
            w.imv->curvechart->replot(QCustomPlot::rpImmediateRefresh);
        }
    }
    state.counters["ms_per_step"] = benchmark::Counter(double(kSteps) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    kNumpy.report(state, "drag");
}
TVN_PEER_BENCHMARK(BM_DragSteps);

// One frame switch: the image filled from the frame's pixels, its levels and histogram, the
// region's spectrum; the peer takes the frame's extremes and histogram as the view needs them.
void BM_FrameSwitch(benchmark::State &state)
{
    camera::Camerawindow w;
    w.resize(1500, 950);
    w.setmodel(stack());
    int row = 0;
    for (auto _ : state) {
        for (int k = 0; k < 10; ++k)
            w.framelistview->setCurrentIndex(w.framemodel->index(row++ % int(kFrames), 0));
    }
    kNumpy.report(state, "switch");
}
TVN_PEER_BENCHMARK(BM_FrameSwitch);

void BM_AllFrames(benchmark::State &state)
{
    camera::Camerawindow w;
    w.setmodel(stack());
    w.roi()->setState({QPointF(0, 300), QSizeF(1024, 10), 0});
    const Dict choices{
        {"sectionrange", "roi"}, {"framerange", "all"}, {"xunit", QVariantList{qlonglong(0), "wavelength / nm"}},
        {"laser", 785.0},        {"method", "mean"},    {"removerf", false}};
    for (auto _ : state)
        benchmark::DoNotOptimize(w.extract(choices));
    kNumpy.report(state, "allframes");
}
TVN_PEER_BENCHMARK(BM_AllFrames);

}  // namespace

TVN_BENCH_GUI_MAIN()
