#include "frame/buffer.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace tvn::detail {

namespace {

struct KeptCells {
    std::mutex lock;
    std::vector<std::pair<void *, std::size_t>> buffers;  // oldest first
    std::size_t bytes = 0;
    const std::size_t bound = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
        const std::size_t machine = pages > 0 && pageSize > 0 ? std::size_t(pages) * std::size_t(pageSize) : 0;
        return std::min(machine / 16, std::size_t(1) << 30);
    }();
};

KeptCells &kept()
{
    static KeptCells *cells = new KeptCells;  // never destroyed: columns of static objects free into it at exit
    return *cells;
}

}  // namespace

void *takeKeptCells(std::size_t bytes) noexcept
{
    KeptCells &k = kept();
    std::vector<std::pair<void *, std::size_t>> given;
    {
        std::lock_guard guard(k.lock);
        for (auto it = k.buffers.end(); it != k.buffers.begin();) {
            --it;
            if (it->second == bytes) {
                void *p = it->first;
                k.buffers.erase(it);
                k.bytes -= bytes;
                return p;
            }
        }
        given.swap(k.buffers);
        k.bytes = 0;
    }
    for (const auto &[p, size] : given)
        std::free(p);
    return nullptr;
}

void keepFreedCells(void *p, std::size_t bytes) noexcept
{
    KeptCells &k = kept();
    std::lock_guard guard(k.lock);
    if (bytes <= k.bound) {
        // the oldest make room, freed here: collecting them for later could itself fail to allocate
        std::size_t dropped = 0;
        while (k.bytes + bytes > k.bound) {
            std::free(k.buffers[dropped].first);
            k.bytes -= k.buffers[dropped].second;
            ++dropped;
        }
        k.buffers.erase(k.buffers.begin(), k.buffers.begin() + std::ptrdiff_t(dropped));
        try {
            k.buffers.emplace_back(p, bytes);
            k.bytes += bytes;
            return;
        } catch (...) {  // no room for the entry: the buffer goes back instead
        }
    }
    std::free(p);
}

}  // namespace tvn::detail
