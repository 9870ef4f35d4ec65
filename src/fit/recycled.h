#pragma once
// Long buffers that repeated fits take again instead of faulting fresh pages in. The C allocator
// keeps freed buffers of up to 32 MiB itself (tvn::keepFreedBuffers); longer ones go back to the
// system at once, so every fit of 10^7 points faulted in some 300 MB of zeroed pages for its
// residuals and curves, more time than its evaluations took. Freed blocks of kRecycledFrom bytes or
// more are kept here instead, up to a bound, and handed to the next allocation of the same size:
// pages already mapped, and already touched by the threads that wrote them.
#include <cstddef>
#include <memory>

#include "base/memory.h"

namespace tvn::fit {

inline constexpr std::size_t kRecycledFrom = std::size_t(32) << 20;

namespace detail {
// A kept block of exactly `bytes`, or null.
void *takeRecycled(std::size_t bytes) noexcept;
// Keeps a block of `bytes` made by ::operator new for a later takeRecycled; false (and nothing
// kept) when the bound leaves no room, the caller then frees it.
bool keepRecycled(void *block, std::size_t bytes) noexcept;
// Bytes held now (for tests).
std::size_t recycledBytes() noexcept;
}  // namespace detail

// UnsetAllocator whose long blocks go through the kept ones.
template <class T> struct RecycledAllocator : UnsetAllocator<T> {
    template <class U> struct rebind {
        using other = RecycledAllocator<U>;
    };
    RecycledAllocator() = default;
    template <class U> RecycledAllocator(const RecycledAllocator<U> &) noexcept {}

    T *allocate(std::size_t n)
    {
        if (n >= kRecycledFrom / sizeof(T))
            if (void *p = detail::takeRecycled(n * sizeof(T)))
                return static_cast<T *>(p);
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        if (n >= kRecycledFrom / sizeof(T) && detail::keepRecycled(p, n * sizeof(T)))
            return;
        std::allocator<T>::deallocate(p, n);
    }
    template <class U> bool operator==(const RecycledAllocator<U> &) const noexcept { return true; }
};

}  // namespace tvn::fit
