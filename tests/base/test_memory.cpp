// Giving memory back at the end of a large piece of work: what the pool threads freed and what
// they keep in their work arrays.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/executor.h"
#include "base/memory.h"

namespace {

// Resident bytes of the process (/proc/self/statm).
double residentBytes()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    long size = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return got == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) : -1;
}

constexpr std::size_t kMiB = std::size_t(1) << 20;

std::vector<char> &poolScratch()
{
    thread_local tvn::ThreadScratch<std::vector<char>> kept;
    return kept.get();
}

std::vector<int> &callerScratch()
{
    thread_local tvn::ThreadScratch<std::vector<int>> kept;
    return kept.get();
}

// Runs `task` on a pool thread and waits for it.
template <class F> void onPoolThread(F task)
{
    std::atomic<bool> done{false};
    tvn::Executor::post([&] {
        task();
        done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(done.load());
}

}  // namespace

// A pool thread that freed 32 MiB in blocks its arena keeps (as the program keeps them, for the
// next result) and holds 16 MiB in its work arrays gives both back, where trimming the arenas from
// one thread left the thread's free top and its arrays resident.
TEST(Memory, ReturningFreedMemoryReachesThePoolThreads)
{
    tvn::keepFreedBuffers();
    onPoolThread([] {
        std::vector<char> &kept = poolScratch();
        kept.resize(16 * kMiB);
        std::memset(kept.data(), 1, kept.size());
        std::vector<void *> blocks;
        for (int k = 0; k < 4; ++k) {
            blocks.push_back(std::malloc(8 * kMiB));
            std::memset(blocks.back(), 1, 8 * kMiB);
        }
        for (void *b : blocks)
            std::free(b);
    });
    const double before = residentBytes();
    ASSERT_GT(before, 48.0 * kMiB);
    tvn::returnFreedMemory();
    const double after = residentBytes();
    // a quarter spared for what else the process does meanwhile
    EXPECT_GT(before - after, 36.0 * kMiB) << before / kMiB << " MiB before, " << after / kMiB << " MiB after";
}

// The caller's own arrays are emptied too, each of them, and arrays made and gone meanwhile (in
// the middle of the thread's list) are no longer reached.
TEST(Memory, ReturningFreedMemoryEmptiesTheCallersArrays)
{
    thread_local tvn::ThreadScratch<std::vector<double>> first;
    first.get().assign(1000, 1.0);
    {
        tvn::ThreadScratch<std::vector<double>> gone;
        gone.get().assign(10, 2.0);
        callerScratch().assign(100, 3);  // made after `gone`, outlives it
    }
    tvn::returnFreedMemory();
    EXPECT_TRUE(first.get().empty());
    EXPECT_TRUE(callerScratch().empty());
    // and they serve again afterwards
    callerScratch().assign(5, 4);
    EXPECT_EQ(callerScratch().size(), 5u);
}
