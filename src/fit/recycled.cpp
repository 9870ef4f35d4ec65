#include "fit/recycled.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#ifdef __linux__
#include <unistd.h>
#endif

namespace tvn::fit::detail {

namespace {

// At most a sixteenth of the memory and 512 MiB: the residuals, scratch and two curves of a fit of
// 10^7 points (320 MB) and no more than a laptop can spare.
std::size_t bound() noexcept
{
    std::size_t limit = std::size_t(512) << 20;
#ifdef __linux__
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0)
        limit = std::min(limit, std::size_t(pages) / 16 * std::size_t(page));
#endif
    return limit;
}

struct Kept {
    void *block;
    std::size_t bytes;
};

struct Store {
    std::mutex lock;
    std::vector<Kept> blocks;  // oldest first
    std::size_t bytes = 0;
    const std::size_t limit = bound();
};

Store &store() noexcept
{
    // never destroyed: blocks may be freed by static destructors after it would be
    static Store *const s = new Store;
    return *s;
}

}  // namespace

void *takeRecycled(std::size_t bytes) noexcept
{
    Store &s = store();
    std::lock_guard guard(s.lock);
    // the newest first: its pages are the likeliest still in the caches
    for (std::size_t i = s.blocks.size(); i-- > 0;)
        if (s.blocks[i].bytes == bytes) {
            void *p = s.blocks[i].block;
            s.blocks.erase(s.blocks.begin() + std::ptrdiff_t(i));
            s.bytes -= bytes;
            return p;
        }
    return nullptr;
}

bool keepRecycled(void *block, std::size_t bytes) noexcept
{
    Store &s = store();
    std::vector<Kept> dropped;
    {
        std::lock_guard guard(s.lock);
        if (bytes > s.limit)
            return false;
        try {
            s.blocks.reserve(s.blocks.size() + 1);
        } catch (...) {
            return false;
        }
        // the oldest make room
        std::size_t out = 0;
        while (s.bytes + bytes > s.limit && out < s.blocks.size())
            s.bytes -= s.blocks[out++].bytes;
        try {
            dropped.assign(s.blocks.begin(), s.blocks.begin() + std::ptrdiff_t(out));
        } catch (...) {
            for (std::size_t i = 0; i < out; ++i)
                ::operator delete(s.blocks[i].block);
        }
        s.blocks.erase(s.blocks.begin(), s.blocks.begin() + std::ptrdiff_t(out));
        s.blocks.push_back({block, bytes});
        s.bytes += bytes;
    }
    // handed back to the system outside the lock
    for (const Kept &k : dropped)
        ::operator delete(k.block);
    return true;
}

std::size_t recycledBytes() noexcept
{
    Store &s = store();
    std::lock_guard guard(s.lock);
    return s.bytes;
}

}  // namespace tvn::fit::detail
