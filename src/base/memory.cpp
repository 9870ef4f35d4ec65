#include "base/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

void keepFreedBuffers() noexcept
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

void returnFreedMemory() noexcept
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace tvn
