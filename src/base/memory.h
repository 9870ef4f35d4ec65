#pragma once
// Memory hints shared by the kernels that build long buffers.
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tvn {

// An allocator whose default-made elements are left unset (an explicit value still sets them).
template <class T> struct UnsetAllocator : std::allocator<T> {
    template <class U> struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U> UnsetAllocator(const UnsetAllocator<U> &) noexcept {}
    template <class U> void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Asks for transparent huge pages over the whole huge pages inside [data, data + bytes) (Linux; a
// no-op elsewhere), so that first touching and scattering into a long buffer cost far fewer page
// faults and TLB misses. Buffers shorter than `minBytes` span too few pages for the system call to
// pay and are left alone. Only where the system holds free huge blocks for them: a fault that finds
// none waits while the system compacts memory, longer than plain pages take. A hint: failure only
// costs speed. Call it on reserved, untouched storage.
void adviseHugePages(void *data, std::size_t bytes, std::size_t minBytes = 4 * kHugePageBytes) noexcept;

// Lets the C allocator keep buffers of up to 32 MiB that were freed, instead of handing each back
// to the system and faulting fresh pages in at the next allocation: results of 10^5-10^6 rows are
// allocated and freed all the time, and their page faults cost more than the work itself. Call
// once at the start of a program; it retains at most some hundred MiB of freed memory.
void keepFreedBuffers() noexcept;

// Gives the memory the C allocator keeps free back to the system, in every arena (the pool
// threads' arenas included; glibc walks them all). For the end of a large piece of work, such as
// a window over a long recording closing: what keepFreedBuffers retains for the next result would
// otherwise stay with the process. Takes some milliseconds per GB kept; call it off the GUI thread.
void returnFreedMemory() noexcept;

}  // namespace tvn
