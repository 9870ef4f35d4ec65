// A synthetic camera stack (frames x rows x columns uint16 in one block, as the SPE reader gives
// them) shown in the camera data window; --zh shows it in Chinese. With --drag the region is
// dragged in steps over the image, each step timed, the reference region is switched on and a
// spectrum is extracted; the window stays open for a look.
#include <chrono>
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QTimer>
#include <QTranslator>

#include "base/executor.h"
#include "camera/camerawindow.h"
#include "config/translationpack.h"
#include "core/workbook.h"

using namespace tvn;
using namespace tvn::config;
using namespace tvn::project;

namespace {

// Each pixel depends only on its frame, row and column and on a seed taken from the frame index,
// so the same sizes give the same stack however parallelFor splits the frames. The returned item
// carries the wavelength axis, one value per column, and the block that takes over the pixel
// memory.
std::shared_ptr<FramestackData> syntheticStack(long long frames, long long rows, long long cols)
{
    // Two bytes per uint16 pixel: 1024 x 1024 gives 2,097,152 bytes a frame, so the default 500
    // frames take about 1.05 GB in one allocation.
    const long long frameBytes = rows * cols * 2;
    Buffer buffer = allocateBuffer(frames * frameBytes);
    auto *px = reinterpret_cast<std::uint16_t *>(buffer.get());
    // Two emission lines whose strength drifts with the frame and falls off along the rows, over
    // a smooth background and a little noise.
    tvn::parallelFor(std::size_t(frames), 4, [&](std::size_t f0, std::size_t f1) {
        for (std::size_t f = f0; f < f1; ++f) {
            // Seeding inside the frame loop keeps the noise independent of the chunk bounds; a
            // seed per chunk would tie it to how the work was divided.
            std::uint32_t seed = std::uint32_t(f * 2654435761u + 1);
            for (long long r = 0; r < rows; ++r) {
                // A Gaussian over the rows, 1 at 45 % of the height. It scales both emission lines
                // but not the background.
                const double band = std::exp(-std::pow((double(r) - rows * 0.45) / (rows * 0.2), 2));
                for (long long c = 0; c < cols; ++c) {
                    seed = seed * 1664525u + 1013904223u;
                    // The top 8 bits of the seed, 0 to 255, become noise from 0 to just under 16
                    // counts.
                    const double noise = double(seed >> 24) / 16.0;
                    const double l1 = 3000 * std::exp(-std::pow((double(c) - cols * 0.3) / 6.0, 2));
                    // Only this second line changes with the frame: its peak swings between 900
                    // and 2700 over about 126 frames (2 pi x 20).
                    const double l2 = 1800 * (1 + 0.5 * std::sin(double(f) / 20)) *
                                      std::exp(-std::pow((double(c) - cols * 0.62) / 10.0, 2));
                    const double bg = 400 + 200 * double(c) / double(cols);
                    // Even if every term peaked at once the sum would stay below 600 + 16 + 3000 +
                    // 2700 = 6316, so the cast to uint16 cannot wrap. Frames are the outermost
                    // index and columns the innermost, which is the layout the block's frameBytes
                    // and region shape describe.
                    px[(f * rows + r) * cols + c] = std::uint16_t(bg + noise + band * (l1 + l2));
                }
            }
        }
    });
    auto item = std::make_shared<FramestackData>();
    item->setFileinfo(Dict{{"filename", "synthetic.spe"}});
    // The axis rises from 532 at column 0 to about 577.5 at column 1023. The small quadratic term
    // makes the spacing shrink towards the right, as long as the axis keeps rising (up to about
    // column 11625).
    NdArray axis = NdArray::allocate(DType::Float64, {cols});
    for (long long c = 0; c < cols; ++c)
        axis.mutableSpan<double>()[std::size_t(c)] = 532.0 + 0.0465 * double(c) - 2e-6 * double(c) * double(c);
    item->setWavelength(std::make_shared<const NdArray>(axis));
    FrameBlock block;
    block.dtype = DType::UInt16;
    // The block takes the buffer here, after the last write through px.
    block.pixels = std::move(buffer);
    block.count = frames;
    block.frameBytes = frameBytes;
    // One region spans the full frame, unbinned, so its shape must agree with rows, cols and
    // frameBytes.
    block.regions = {
        {QStringLiteral("ROI1"),
         std::make_shared<Dict>(Dict{{"x", qlonglong(0)}, {"width", qlonglong(cols)}, {"xBinning", qlonglong(1)}}),
         {rows, cols},
         0}};
    item->setBlock(std::move(block));
    return item;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The translator is declared in main so that it outlives the event loop, and it is installed
    // before the window is built so that texts translated during construction already find it.
    QTranslator zh;
    if (args.contains(QStringLiteral("--zh")) && !translationpack::install(zh))
        std::fprintf(stderr, "the Chinese catalogue could not be loaded\n");
    const bool drag = args.contains("--drag");
    const bool line = args.contains("--line");
    QList<long long> size{500, 1024, 1024};
    int k = 0;
    // Numbers fill frames, rows and columns in that order, wherever they stand among the options:
    // "--drag 100 512" gives 100 x 512 x 1024. The comma operator runs the conversion first, so ok
    // is set before it is tested; options fail the conversion and are skipped, as are numbers
    // after the third.
    for (const QString &a : args.mid(1))
        if (bool ok = false; a.toLongLong(&ok), ok && k < 3)
            size[k++] = a.toLongLong();
    const auto t0 = std::chrono::steady_clock::now();
    const auto item = syntheticStack(size[0], size[1], size[2]);
    std::printf("built %lld frames of %lld x %lld in %.0f ms\n", size[0], size[1], size[2],
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());

    auto *w = new camera::Camerawindow;
    w->setWindowTitle(QStringLiteral("synthetic.spe"));
    w->resize(1500, 950);
    w->show();
    w->setmodel(item);
    // Receives the result of an extraction and prints its size and first point. It has to be set
    // before the drag run triggers one.
    w->transdatasignal = [](const ItemAddress &, const std::shared_ptr<TvnTbModel> &wb) {
        const Frame &f = wb->at("Spectrum")->data();
        std::printf("extracted %lld rows x %lld columns; first x %g, first y %g\n", (long long)f.rowCount(),
                    (long long)f.columnCount(), f.column(0).doubles()[0], f.column(1).doubles()[0]);
    };
    // The work waits in a timer until the event loop runs, when the shown window can have its
    // final layout; the pixel conversion below depends on that. With w as context the call is
    // dropped if the window is gone.
    if (line) {
        // A sloping band across both lines.
        QTimer::singleShot(300, w, [w, rows = size[1], cols = size[2]] {
            w->imv->rbt_lineroi->setChecked(true);
            camera::RoiItem *roi = w->roi();
            roi->setState({QPointF(double(cols) * 0.1, double(rows) * 0.3), QSizeF(double(cols) * 0.7, 14), 0});
            // The new x equals the rectangle's right edge (0.1 + 0.7 = 0.8 of the width), so the
            // handle target differs by its row: 614.4 in a 1024-row frame, against a region
            // starting at row 307.2.
            roi->moveHandle(1, QPointF(double(cols) * 0.8, double(rows) * 0.6));
            // update_crosshair is given a pixel position, so the column of the first emission line
            // goes through the axis first.
            w->imv->update_crosshair(QPointF(w->imv->curvechart->xAxis->coordToPixel(double(cols) * 0.3), 20));
        });
    }
    if (drag) {
        QTimer::singleShot(300, w, [w, rows = size[1], cols = size[2]] {
            // Frame 250 is chosen if the stack has it, else the first one; a stack of 100 frames
            // uses frame 0.
            w->framelistview->setCurrentIndex(w->framemodel->index(250 < w->framemodel->rowCount() ? 250 : 0, 0));
            // The reference region is on before the timed moves, so each step runs with it
            // enabled.
            w->imv->cbt_rfroi->setChecked(true);
            w->imv->rfoffset->setValue(20);
            camera::RoiItem *roi = w->roi();
            roi->setState({QPointF(double(cols) * 0.1, double(rows) * 0.3), QSizeF(double(cols) * 0.8, 12), 0});
            // Steps of a drag down the image, each through the region's own move path.
            double worst = 0, total = 0;
            // The steps go from 0.3 to 0.418 of the height, about two rows each at 1024 rows. They
            // run without returning to the event loop here, so the times cover what translateTo
            // does itself and not repaints left in the queue.
            const int steps = 60;
            for (int i = 0; i < steps; ++i) {
                const auto s = std::chrono::steady_clock::now();
                roi->translateTo(QPointF(double(cols) * 0.1, double(rows) * (0.3 + 0.002 * i)));
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s).count();
                worst = std::max(worst, ms);
                total += ms;
            }
            std::printf("drag step: mean %.3f ms, worst %.3f ms\n", total / steps, worst);
            if (qEnvironmentVariableIsSet("CAMERA_DEMO_DEBUG")) {
                auto *g = w->imv->lineDataitem;
                std::printf("plottables %d, points %d, y range %g..%g\n", w->imv->curvechart->plottableCount(),
                            g->dataCount(), w->imv->curvechart->yAxis->range().lower,
                            w->imv->curvechart->yAxis->range().upper);
                for (int i = 0; i < g->dataCount(); i += 100)
                    std::printf("  %g %g\n", g->data()->at(i)->key, g->data()->at(i)->value);
            }
            // Answers the extraction's question in code, so the run needs no user. The laser value
            // equals the wavelength of column 0, so Raman shifts count up from that column.
            w->askExtraction = [](QWidget *) {
                return std::optional<Dict>(Dict{{"sectionrange", "roi"},
                                                {"framerange", "all"},
                                                {"xunit", QVariantList{qlonglong(1), "Raman shift / cm^{-1}"}},
                                                {"laser", 532.0},
                                                {"method", "mean"},
                                                {"removerf", true}});
            };
            const auto s = std::chrono::steady_clock::now();
            // Starts the extraction with the answer above; the time covers what is done before
            // trigger returns.
            w->actioncontainer.at("actionreset")->trigger();
            std::printf("extract over all frames: %.0f ms\n",
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s).count());
            // The process lives on with its window, so piped output would otherwise sit in the
            // buffer.
            std::fflush(stdout);
        });
    }
    return app.exec();
}
