#include "frame/buffer.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include <unistd.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tvn::detail {

namespace {

constexpr std::size_t kHuge = kHugePageBytes;

struct KeptCells {
    std::mutex lock;
    std::vector<std::pair<std::byte *, std::size_t>> buffers;  // oldest first
    std::size_t bytes = 0;
    const std::size_t bound = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
        const std::size_t machine = pages > 0 && pageSize > 0 ? std::size_t(pages) * std::size_t(pageSize) : 0;
        return std::min(machine / 8, std::size_t(2) << 30);
    }();
};

KeptCells &kept()
{
    static KeptCells *cells = new KeptCells;  // never destroyed: columns of static objects free into it at exit
    return *cells;
}

// Fresh storage starting on a huge page, untouched (its pages come at the first write). Its pages
// are plain ones: on the shared virtual machine the system's free huge blocks are mostly ones the
// host has taken back, and a fresh huge page then faults in at 2-6 ms, where plain pages fault at
// a steady 2 us each, spread over the threads that first write them (1.6 GB on 4-15 threads: 260
// ms plain, 540-5,000 ms huge; a concat's first round 66 ms plain against 141-146 ms huge). Tables
// read at random ask for huge pages themselves (assignOnHugePages).
std::byte *freshCells(std::size_t bytes)
{
#ifdef __linux__
    void *p = ::mmap(nullptr, bytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t begin = (at + kHuge - 1) & ~std::uintptr_t(kHuge - 1);
    if (begin > at)
        ::munmap(p, begin - at);
    if (const std::uintptr_t tail = at + bytes + kHuge - (begin + bytes))
        ::munmap(reinterpret_cast<void *>(begin + bytes), tail);
    auto *cells = reinterpret_cast<std::byte *>(begin);
#else
    auto *cells = static_cast<std::byte *>(std::aligned_alloc(kHuge, bytes));
    if (!cells)
        throw std::bad_alloc();
#endif
    return cells;
}

void giveBack(std::byte *p, std::size_t bytes) noexcept
{
#ifdef __linux__
    ::munmap(p, bytes);
#else
    (void)bytes;
    std::free(p);
#endif
}

#ifdef __linux__
// Fresh untouched pages again over [to, to + bytes) of a buffer of ours, after a move that failed
// (a failed move may have unmapped its target first).
void refill(std::byte *to, std::size_t bytes) noexcept
{
    ::mmap(to, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
}

// Moves the pages of [from, from + bytes) to [to, to + bytes) (both on huge pages), replacing what
// lay there; returns how many bytes moved, a prefix. A buffer built of moved pieces spans several
// mappings, which a single move refuses, so those go one huge page at a time.
std::size_t moveCells(std::byte *from, std::size_t bytes, std::byte *to) noexcept
{
    if (::mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED)
        return bytes;
    refill(to, bytes);
    for (std::size_t at = 0; at < bytes; at += kHuge)
        if (::mremap(from + at, kHuge, kHuge, MREMAP_MAYMOVE | MREMAP_FIXED, to + at) == MAP_FAILED) {
            refill(to + at, kHuge);
            return at;
        }
    return bytes;
}
#endif

}  // namespace

void *largeCells(std::size_t bytes)
{
    KeptCells &k = kept();
    std::vector<std::pair<std::byte *, std::size_t>> given;
    {
        std::lock_guard guard(k.lock);
        for (auto it = k.buffers.end(); it != k.buffers.begin();) {
            --it;
            if (it->second == bytes) {
                std::byte *p = it->first;
                k.buffers.erase(it);
                k.bytes -= bytes;
                return p;
            }
        }
        if (k.buffers.empty())
            return freshCells(bytes);
#ifndef __linux__
        given.swap(k.buffers);
        k.bytes = 0;
#endif
    }
    for (const auto &[p, size] : given)
        giveBack(p, size);
    std::byte *cells = freshCells(bytes);
#ifdef __linux__
    // the newest kept buffers' pages over the front, a buffer taken in part keeping its rest
    std::lock_guard guard(k.lock);
    for (std::size_t filled = 0; filled < bytes && !k.buffers.empty();) {
        auto &[p, size] = k.buffers.back();
        const std::size_t want = std::min(size, bytes - filled);
        const std::size_t moved = moveCells(p, want, cells + filled);
        filled += moved;
        k.bytes -= moved;
        if (moved == size)
            k.buffers.pop_back();
        else {
            p += moved;
            size -= moved;
        }
        if (moved < want)
            break;
    }
#endif
    return cells;
}

void freeLargeCells(void *cells, std::size_t bytes) noexcept
{
    auto *p = static_cast<std::byte *>(cells);
    KeptCells &k = kept();
    std::lock_guard guard(k.lock);
    if (bytes <= k.bound) {
        // the oldest make room, given back here: collecting them for later could itself fail to allocate
        std::size_t dropped = 0;
        while (k.bytes + bytes > k.bound) {
            giveBack(k.buffers[dropped].first, k.buffers[dropped].second);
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
    giveBack(p, bytes);
}

std::size_t keptCellBytes() noexcept
{
    KeptCells &k = kept();
    std::lock_guard guard(k.lock);
    return k.bytes;
}

}  // namespace tvn::detail

namespace tvn {

void releaseKeptCells() noexcept
{
    std::vector<std::pair<std::byte *, std::size_t>> given;
    {
        detail::KeptCells &k = detail::kept();
        std::lock_guard guard(k.lock);
        given.swap(k.buffers);
        k.bytes = 0;
    }
    for (const auto &[p, size] : given)
        detail::giveBack(p, size);
}

}  // namespace tvn
