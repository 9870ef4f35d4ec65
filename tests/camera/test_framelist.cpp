// The camera window over a block of 10^6 one-pixel frames, as an SPE file of tiny frames gives
// them: opening it makes no object per frame, and choosing and stepping reach the right frame.
// Allocations are counted at the C allocator, which every allocation of the process reaches.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <QApplication>
#include <QTest>

#include "camera/camerawindow.h"

extern "C" {
void *__libc_malloc(std::size_t n);
void *__libc_calloc(std::size_t n, std::size_t size);
void *__libc_realloc(void *p, std::size_t n);
}

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long long> g_allocations{0};

void count()
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" void *malloc(std::size_t n)
{
    count();
    return __libc_malloc(n);
}

extern "C" void *calloc(std::size_t n, std::size_t size)
{
    count();
    return __libc_calloc(n, size);
}

extern "C" void *realloc(void *p, std::size_t n)
{
    count();
    return __libc_realloc(p, n);
}

using namespace tvn;
using namespace tvn::camera;

namespace {

constexpr std::int64_t kFrames = 1000000;

// Frame i's only pixel holds i modulo 2^16.
std::shared_ptr<FramestackData> tinyFrames()
{
    FrameBlock b;
    b.dtype = DType::UInt16;
    b.count = kFrames;
    b.frameBytes = 2;
    b.pixels = allocateBuffer(2 * kFrames);
    for (std::int64_t i = 0; i < kFrames; ++i) {
        const auto v = std::uint16_t(i);
        std::memcpy(b.pixels.get() + 2 * i, &v, 2);
    }
    b.regions = {
        {"ROI1",
         std::make_shared<Dict>(Dict{{"x", qlonglong(0)}, {"width", qlonglong(1)}, {"xBinning", qlonglong(1)}}),
         {1, 1},
         0}};
    auto item = std::make_shared<FramestackData>();
    item->setWavelength(std::make_shared<const NdArray>(NdArray::allocate(DType::Float64, {1})));
    item->setBlock(std::move(b));
    return item;
}

std::uint16_t shownPixel(const Camerawindow &w)
{
    return w.imv->data()->data().at<std::uint16_t>(0);
}

}  // namespace

TEST(CameraFrameList, AMillionFramesOpenWithoutAnObjectPerFrame)
{
    const auto item = tinyFrames();
    auto w = std::make_unique<Camerawindow>();
    w->resize(600, 420);
    g_allocations = 0;
    g_counting = true;
    w->setmodel(item);
    w->show();
    QCoreApplication::processEvents();
    g_counting = false;
    // A list of items, a list of names or a frame object per frame would each cost 10^6.
    EXPECT_LT(g_allocations.load(), 20000) << "allocations while opening " << kFrames << " frames";
    ASSERT_EQ(w->framelistview->model()->rowCount(), kFrames);
    EXPECT_EQ(w->framelistview->model()->index(kFrames - 1, 0).data().toString(), "Frame1000000");
    EXPECT_EQ(w->model->currentviewframe, "Frame1");
    EXPECT_EQ(w->statusbar->currentMessage(), "idle");

    // Choosing, stepping with the keys and jumping to the ends each show that frame's pixel.
    struct Step {
        const char *what;
        std::function<void()> act;
        std::int64_t frame;  // from 0
    };
    QListView *list = w->framelistview;
    const Step steps[] = {
        {"choose", [&] { list->setCurrentIndex(list->model()->index(700000, 0)); }, 700000},
        {"down", [&] { QTest::keyClick(list, Qt::Key_Down); }, 700001},
        {"up", [&] { QTest::keyClick(list, Qt::Key_Up); }, 700000},
        {"end", [&] { QTest::keyClick(list, Qt::Key_End); }, kFrames - 1},
        {"home", [&] { QTest::keyClick(list, Qt::Key_Home); }, 0},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(list->currentIndex().row(), s.frame) << s.what;
        EXPECT_EQ(w->model->currentviewframe, FramestackData::blockFrameName(s.frame)) << s.what;
        EXPECT_EQ(shownPixel(*w), std::uint16_t(s.frame)) << s.what;
    }

    // A reset lists the frames again from the first.
    w->reset();
    EXPECT_EQ(list->model()->rowCount(), kFrames);
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(w->model->currentviewframe, "Frame1");
}
