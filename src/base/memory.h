#pragma once
// Memory hints shared by the kernels that build long buffers.
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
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
// once at the start of a program, before other threads; each thread's arena then retains what its
// work freed (some hundred MiB over the pool) until returnFreedMemory.
void keepFreedBuffers() noexcept;

// Gives the memory the C allocator keeps free back to the system, in every arena, and empties
// the ThreadScratch of the calling thread and of the pool threads. For the end of a large piece of
// work, such as a window over a long recording closing: what keepFreedBuffers retains for the next
// result, and the work arrays sized for that recording, would otherwise stay with the process.
// glibc trims a pool thread's arena only from that thread, so this runs a step on each of them
// (Executor::runOnEachThread: one busy in a long job is left out). Takes some milliseconds per GB
// kept; call it off the GUI thread, and outside any work that holds a ThreadScratch's value.
void returnFreedMemory() noexcept;

namespace detail {
// A thread's ThreadScratch objects, listed so that returnFreedMemory can empty them on it.
class ThreadScratchEntry {
public:
    ThreadScratchEntry(const ThreadScratchEntry &) = delete;
    ThreadScratchEntry &operator=(const ThreadScratchEntry &) = delete;
    virtual void release() noexcept = 0;
    // Empties every entry of the calling thread.
    static void releaseAll() noexcept;

protected:
    ThreadScratchEntry() noexcept;  // listed on the thread that makes it
    ~ThreadScratchEntry();

private:
    ThreadScratchEntry *m_prev = nullptr, *m_next = nullptr;
};
}  // namespace detail

// Work arrays a thread keeps from call to call, so that repeated calls find their pages in place,
// and that returnFreedMemory empties: declare it thread_local and take get() for the length of a
// call. The next get() after an emptying makes a fresh T.
template <class T> class ThreadScratch final : detail::ThreadScratchEntry {
public:
    ThreadScratch() = default;
    ~ThreadScratch() = default;
    T &get()
    {
        if (!m_value)
            m_value.emplace();
        return *m_value;
    }

private:
    void release() noexcept override { m_value.reset(); }
    std::optional<T> m_value;
};

}  // namespace tvn
