#include "base/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/executor.h"

#ifdef __linux__
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tvn {

#ifdef __linux__
namespace {

// Bytes the system holds free in blocks of a huge page or more (/proc/buddyinfo), or SIZE_MAX
// when it does not say.
std::size_t freeHugeBlockBytes() noexcept
{
    const int fd = ::open("/proc/buddyinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SIZE_MAX;
    char text[8192];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return SIZE_MAX;
    text[got] = '\0';
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return SIZE_MAX;
    int hugeOrder = 0;
    while ((std::size_t(page) << hugeOrder) < kHugePageBytes)
        ++hugeOrder;
    // one line per zone: "Node 0, zone   Normal  n0 n1 ... n10", nk free blocks of 2^k pages
    std::size_t pages = 0;
    for (char *line = text; *line;) {
        char *end = std::strchr(line, '\n');
        if (end)
            *end = '\0';
        if (char *zone = std::strstr(line, "zone")) {
            char *at = zone + 4;
            while (*at == ' ')
                ++at;
            while (*at && *at != ' ')  // the zone's name
                ++at;
            for (int order = 0;; ++order) {
                char *next = nullptr;
                const unsigned long long blocks = std::strtoull(at, &next, 10);
                if (next == at)
                    break;
                if (order >= hugeOrder)
                    pages += std::size_t(blocks) << order;
                at = next;
            }
        }
        if (!end)
            break;
        line = end + 1;
    }
    return pages * std::size_t(page);
}

}  // namespace
#endif

void adviseHugePages(void *data, std::size_t bytes, std::size_t minBytes) noexcept
{
#ifdef __linux__
    if (!data || bytes < minBytes)
        return;
    constexpr std::uintptr_t huge = kHugePageBytes;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    // Advised faults that find no free huge block wait while the system compacts memory (or
    // reclaims it), far longer than plain pages take; so only advise what the free blocks cover
    // with a fifth to spare for the rest of the system.
    if (end > begin && freeHugeBlockBytes() / 5 * 4 >= end - begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
    (void)minBytes;
#endif
}

namespace {

constexpr int kKeptTrimThreshold = 256 << 20;
bool g_keepingFreed = false;  // set once at start-up, before other threads
std::mutex g_returning;

// Gives back this thread's scratch and the free top of its arena's heap. glibc's malloc_trim
// gives back the free blocks inside every arena but shrinks the top of the main arena alone; a
// thread's heap shrinks (or goes, when empty) only when that thread's arena frees a block of
// 64 KiB or more while the top exceeds the trim threshold. So each thread frees one such block of
// its own, below the mmap threshold so that it comes from the arena.
void returnThreadMemory()
{
    detail::ThreadScratchEntry::releaseAll();
#ifdef __GLIBC__
    constexpr std::size_t kProbe = 96 << 10;
    if (void *p = std::malloc(kProbe)) {
        asm volatile("" : : "r"(p) : "memory");  // a pair the compiler may not drop
        std::free(p);
    }
#endif
}

thread_local detail::ThreadScratchEntry *t_scratch = nullptr;

}  // namespace

void keepFreedBuffers() noexcept
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, kKeptTrimThreshold);
    g_keepingFreed = true;
#endif
}

void returnFreedMemory() noexcept
{
    std::lock_guard lock(g_returning);  // one at a time: each lowers and restores the threshold
#ifdef __GLIBC__
    // glibc's own threshold meanwhile: the heaps keep no more than they would by default
    if (g_keepingFreed)
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
#endif
    try {
        // each pool thread takes some microseconds; one that does not come within this is busy
        Executor::runOnEachThread(returnThreadMemory, std::chrono::milliseconds(100));
    } catch (...) {
        // no memory to queue the steps: the arenas keep what they hold
    }
#ifdef __GLIBC__
    malloc_trim(0);
    if (g_keepingFreed)
        mallopt(M_TRIM_THRESHOLD, kKeptTrimThreshold);
#endif
}

namespace detail {

ThreadScratchEntry::ThreadScratchEntry() noexcept : m_next(t_scratch)
{
    if (m_next)
        m_next->m_prev = this;
    t_scratch = this;
}

ThreadScratchEntry::~ThreadScratchEntry()
{
    (m_prev ? m_prev->m_next : t_scratch) = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
}

void ThreadScratchEntry::releaseAll() noexcept
{
    for (ThreadScratchEntry *e = t_scratch; e; e = e->m_next)
        e->release();
}

}  // namespace detail

}  // namespace tvn
