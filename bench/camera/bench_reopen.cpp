// Reopening a camera stack from its folder file: 10^4 frames of 1 x 16 uint16 pixels in one
// region, saved from a block (as an SPE file gives them), read back as one block. Beside it,
// PyTables reading every frame group's array of the same file into one numpy stack.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstring>

#include "peer.h"
#include "project/projecttree.h"

using namespace tvn;
using namespace tvn::project;

namespace {

// Sets the length of the written stack and is checked again after each reload, so a changed scale
// reaches both sides.
const std::int64_t kFrames = tvn::bench::scaled(10000, 100);
constexpr std::int64_t kCols = 16;

// Built on the first call and kept to the end of the process. QCoreApplication holds argc by
// reference and reads argv later, so both are static too.
QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "bench_camera_reopen";
    static char *argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

// Writes the file once, on the first call; later calls return the same path. The directory is
// declared before the path, so it exists when the path's initialiser runs and is removed only at
// exit.
const QString &writtenFolder()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        app();
        FrameBlock b;
        b.dtype = DType::UInt16;
        b.count = kFrames;
        b.frameBytes = 2 * kCols;
        b.pixels = allocateBuffer(b.count * b.frameBytes);
        for (std::int64_t i = 0; i < kFrames * kCols; ++i) {
            // The cast wraps modulo 65536: pixel 9362 holds 65534 and pixel 9363 holds 5. As 7 is
            // odd, the values repeat only after 65536 pixels, which is 4096 frames.
            const auto v = std::uint16_t(i * 7);
            std::memcpy(b.pixels.get() + 2 * i, &v, 2);
        }
        // The region's 1 x 16 pixels of two bytes fill the whole 32-byte frame. Its name must stay
        // the one the Python reader asks for, as must the item name "camera" below.
        b.regions = {
            {"ROI1",
             std::make_shared<Dict>(Dict{{"x", qlonglong(0)}, {"width", qlonglong(kCols)}, {"xBinning", qlonglong(1)}}),
             {1, kCols},
             0}};
        auto item = std::make_shared<FramestackData>();
        item->setWavelength(std::make_shared<const NdArray>(NdArray::allocate(DType::Float64, {kCols})));
        item->setBlock(std::move(b));
        Projecttree model(QStringLiteral("3.1.0"));
        model.projectInit();
        model.initviewfolder();
        model.addDataItem(item, QStringLiteral("camera"));
        const QString file = dir.filePath(QStringLiteral("c.tvndat"));
        model.savedatafolder(file, QStringLiteral("Folder1"));
        return file;
    }();
    return path;
}

// The path is passed as a function, so defining this constant does not by itself write the file.
const tvn::bench::Peer
    kPyTables({"numpy", "tables"},
              QStringLiteral("import numpy as np, tables, warnings\n"
                             "warnings.simplefilter('ignore')\n"
                             "def reopen(path):\n"
                             "    with tables.open_file(path) as h:\n"
                             "        g = h.root.camera\n"
                             "        names = list(g._v_attrs.framelist)\n"
                             "        return np.stack([g._f_get_child(n).ROI1.read() for n in names])\n"),
              {{"reopen", "reopen(args[0])"}}, [] { return QStringList{writtenFolder()}; });

void BM_ReopenFrameStack(benchmark::State &state)
{
    // Fetched before the loop, so that writing the file is not timed.
    const QString path = writtenFolder();
    for (auto _ : state) {
        // A new tree each round, so nothing loaded in an earlier round can be reused. Its setup
        // and destruction are part of the measured time.
        Projecttree other(QStringLiteral("3.1.0"));
        other.projectInit();
        other.initviewfolder();
        other.loaddatafolder(path);
        const auto back = other.getitem({"Folder1", "Data", "camera"}).camera();
        // The null tests come first, as the later ones use the pointer. Nothing follows in the
        // round, so no break is needed after the error.
        if (!back || !back->block() || back->nframes() != kFrames)
            state.SkipWithError("the stack did not come back as one block");
    }
    state.counters["frames"] = double(kFrames);
    kPyTables.report(state, QStringLiteral("reopen"));
}
TVN_PEER_BENCHMARK(BM_ReopenFrameStack);

}  // namespace

TVN_BENCH_MAIN()
