// Heap use of the recording view's hot paths, counted by replacing the global allocator: a redraw,
// a pan or a cursor move must not allocate in proportion to the channel (no time array, no copy of
// the samples), so they stay cheap on recordings of 10^9 samples.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <QTest>

#include "trace/tracebench.h"
#include "tracefixture.h"

namespace {

std::atomic<std::size_t> g_bytes{0};

void *counted(std::size_t n)
{
    g_bytes.fetch_add(n, std::memory_order_relaxed);
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void *operator new(std::size_t n)
{
    return counted(n);
}
void *operator new[](std::size_t n)
{
    return counted(n);
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept
{
    g_bytes.fetch_add(n, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept
{
    g_bytes.fetch_add(n, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

using namespace tvn;
using namespace tvn::trace;
using namespace tvn::trace::testing;

namespace {

// Bytes allocated on every thread while fn runs.
template <class F> std::size_t allocatedBy(F &&fn)
{
    const std::size_t before = g_bytes.load();
    fn();
    return g_bytes.load() - before;
}

}  // namespace

TEST(TraceViewAllocations, RedrawPanAndCursorMovesDoNotScaleWithTheChannel)
{
    constexpr std::size_t n = 4'000'000;  // 32 MB of float64 samples
    constexpr std::size_t sampleBytes = n * sizeof(double);
    auto *w = new TracebenchStub;
    w->resize(1600, 900);
    w->show();
    w->setmodel(recording({{"S1", {"C1"}}}, 100000, n, [](std::size_t i) { return 100.0 + double(i % 97); }));
    w->pw->replot(QCustomPlot::rpImmediateRefresh);
    QTest::qWait(50);

    // A redraw rebuilds the min/max pyramid, which may cost a few percent of the samples.
    const std::size_t redraw = allocatedBy([&] {
        w->updateplot(true);
        w->pw->replot(QCustomPlot::rpImmediateRefresh);
    });
    EXPECT_LT(redraw, sampleBytes / 20 + (4u << 20)) << "bytes allocated by a redraw";

    const auto [left, right] = w->xaxisrange();
    const std::size_t pan = allocatedBy([&] {
        for (int k = 0; k < 10; ++k) {
            w->pw->setXRange(left + (right - left) * k / 40, right);
            w->pw->replot(QCustomPlot::rpImmediateRefresh);
        }
    });
    EXPECT_LT(pan, std::size_t(4u << 20)) << "bytes allocated by ten zoom steps";

    const std::size_t cursor = allocatedBy([&] {
        for (int k = 1; k <= 10; ++k)
            w->cv1->setValue(left + (right - left) * k / 100);
        w->pw->replot(QCustomPlot::rpImmediateRefresh);
    });
    EXPECT_LT(cursor, std::size_t(2u << 20)) << "bytes allocated by ten cursor moves";
    delete w;
}
