#pragma once
// Storage of column cells: std::vector with an allocator that maps large buffers itself, starting
// on a huge page, and keeps freed ones for the next (see largeCells). Columns of 10^7 cells are
// allocated and first touched often (copies on write, new result columns), so results are first
// touched by the threads that write them, and freed buffers lend their pages to the next.
// Kernels build their result cells in a ColumnVector and move it into a Column (no copy).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/executor.h"
#include "base/memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvn {

// The argument of a cell construction that leaves the cell unwritten.
struct NoInitCell {};

namespace detail {
// Freed cell buffers of the sizes the system would unmap, kept for the next allocations: a step
// and its undo over a long sheet free and make columns of one size again and again, and fresh pages
// cost their zeroing by the system (on a virtual machine also the host's first touch), far more
// than filling them. A buffer of a kept size is taken whole; one of another size is built (Linux)
// of the kept buffers' pages, moved into place without a copy, and fresh pages for the rest
// (elsewhere every kept buffer is given back first). The process never holds more than it once held
// live, and what is kept is bounded (an eighth of the machine, at most 2 GiB: a frame of ten
// columns of 2*10^7 rows).
// Storage of `bytes` (whole huge pages) for cells, untouched where it is fresh; throws
// std::bad_alloc.
void *largeCells(std::size_t bytes);
// Keeps `p` (from largeCells, `bytes` long) for a later allocation, or gives it back.
void freeLargeCells(void *p, std::size_t bytes) noexcept;
// The bytes kept now (for tests).
std::size_t keptCellBytes() noexcept;
}  // namespace detail

// Gives every kept cell buffer back to the system: for the end of a large one-off piece of work
// (opening or saving a project), whose buffers no next step reuses.
void releaseKeptCells() noexcept;

template <typename T> class ColumnAllocator {
public:
    using value_type = T;
    static constexpr std::size_t kHugeThreshold = std::size_t(4) << 20;  // bytes
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;

    ColumnAllocator() noexcept = default;
    template <typename U> ColumnAllocator(const ColumnAllocator<U> &) noexcept {}

    template <typename U, typename... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
    // Cells that are written right after allocation are left uninitialised (see uninitialisedCells).
    template <typename U> void construct(U *p, NoInitCell) noexcept { ::new (static_cast<void *>(p)) U; }

    T *allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugeThreshold)
            return static_cast<T *>(::operator new(bytes));
        return static_cast<T *>(detail::largeCells((bytes + kHugePage - 1) / kHugePage * kHugePage));
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugeThreshold)
            ::operator delete(p);
        else
            detail::freeLargeCells(p, (bytes + kHugePage - 1) / kHugePage * kHugePage);
    }
    template <typename U> bool operator==(const ColumnAllocator<U> &) const noexcept { return true; }
};

template <typename T> using ColumnVector = std::vector<T, ColumnAllocator<T>>;

// Makes v n copies of `value` in storage asked to lie on huge pages where the system holds free
// huge blocks: for tables read at random, whose lookups would otherwise miss the processor's page
// cache (cells read and written in order stay on plain pages, see largeCells).
template <typename T> void assignOnHugePages(ColumnVector<T> &v, std::size_t n, const T &value)
{
    ColumnVector<T> fresh;
    fresh.reserve(n);
    adviseHugePages(fresh.data(), n * sizeof(T), ColumnAllocator<T>::kHugeThreshold);
    fresh.assign(n, value);
    v.swap(fresh);
}

namespace detail {
// A counting range of NoInitCell values: building a ColumnVector from it allocates the cells
// without writing them.
class NoInitIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = NoInitCell;
    using difference_type = std::ptrdiff_t;
    using pointer = const NoInitCell *;
    using reference = NoInitCell;

    NoInitIterator() = default;
    explicit NoInitIterator(std::ptrdiff_t pos) : m_pos(pos) {}
    NoInitCell operator*() const { return {}; }
    NoInitCell operator[](std::ptrdiff_t) const { return {}; }
    NoInitIterator &operator++()
    {
        ++m_pos;
        return *this;
    }
    NoInitIterator operator++(int)
    {
        NoInitIterator t = *this;
        ++m_pos;
        return t;
    }
    NoInitIterator &operator--()
    {
        --m_pos;
        return *this;
    }
    NoInitIterator operator--(int)
    {
        NoInitIterator t = *this;
        --m_pos;
        return t;
    }
    NoInitIterator &operator+=(std::ptrdiff_t d)
    {
        m_pos += d;
        return *this;
    }
    NoInitIterator &operator-=(std::ptrdiff_t d)
    {
        m_pos -= d;
        return *this;
    }
    friend NoInitIterator operator+(NoInitIterator a, std::ptrdiff_t d) { return NoInitIterator(a.m_pos + d); }
    friend NoInitIterator operator+(std::ptrdiff_t d, NoInitIterator a) { return NoInitIterator(a.m_pos + d); }
    friend NoInitIterator operator-(NoInitIterator a, std::ptrdiff_t d) { return NoInitIterator(a.m_pos - d); }
    friend std::ptrdiff_t operator-(NoInitIterator a, NoInitIterator b) { return a.m_pos - b.m_pos; }
    friend bool operator==(NoInitIterator a, NoInitIterator b) { return a.m_pos == b.m_pos; }
    friend auto operator<=>(NoInitIterator a, NoInitIterator b) { return a.m_pos <=> b.m_pos; }

private:
    std::ptrdiff_t m_pos = 0;
};
}  // namespace detail

// n cells of a trivial type, allocated but not written: for results whose every cell is written
// next (a zero fill first would be a whole extra pass over memory).
template <typename T> ColumnVector<T> uninitialisedCells(std::size_t n)
{
    static_assert(std::is_trivially_default_constructible_v<T>);
    return ColumnVector<T>(detail::NoInitIterator(0), detail::NoInitIterator(std::ptrdiff_t(n)));
}

namespace detail {
// Results at least this long are written with stores that bypass the caches: they outgrow the
// caches anyway, and a plain store first reads the line it writes, a third more memory traffic.
constexpr std::size_t kStreamFrom = std::size_t(32) << 20;  // bytes of the whole result

// memcpy with cache-bypassing stores; a thread ends its copies with streamFence() before it
// hands the result on.
inline void streamCopy(std::byte *to, const std::byte *from, std::size_t bytes) noexcept
{
#if defined(__SSE2__)
    if (bytes >= 128) {
        const std::size_t head = (16 - (reinterpret_cast<std::uintptr_t>(to) & 15)) & 15;
        std::memcpy(to, from, head);
        to += head;
        from += head;
        bytes -= head;
        std::size_t k = 0;
        for (; k + 64 <= bytes; k += 64) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + k + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + k + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + k + 48));
            _mm_stream_si128(reinterpret_cast<__m128i *>(to + k), a);
            _mm_stream_si128(reinterpret_cast<__m128i *>(to + k + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i *>(to + k + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i *>(to + k + 48), d);
        }
        for (; k + 16 <= bytes; k += 16)
            _mm_stream_si128(reinterpret_cast<__m128i *>(to + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + k)));
        std::memcpy(to + k, from + k, bytes - k);
        return;
    }
#endif
    std::memcpy(to, from, bytes);
}

inline void streamFence() noexcept
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}
}  // namespace detail

// Work over [0, n) split into chunks, run on the executor once n is large enough that handing
// chunks to other threads is small beside the work; bodies must only write what their own chunk
// owns. The chunk count depends on n and the pool size alone, so results built per chunk are the
// same on every run.
namespace detail {
constexpr std::size_t kParallelFrom = std::size_t(1) << 20;  // elements per chunk at least
constexpr unsigned kMaxThreads = 8;
}  // namespace detail

inline unsigned parallelChunkCount(std::size_t n, std::size_t minPerChunk = detail::kParallelFrom)
{
    const std::size_t byWork = n / std::max<std::size_t>(minPerChunk, 1);
    if (byWork <= 1)
        return 1;  // short work stays on this thread
    return unsigned(std::min<std::size_t>({byWork, Executor::threadCount(), detail::kMaxThreads}));
}

// The chunk count of a loop over n items that each move `bytesPerItem` bytes: one chunk per
// `bytesPerChunk` of them at least, so a loop leaves the calling thread only where its work pays
// for waking and joining helpers (kStreamBytesPerChunk for reads and writes in order,
// kScatterBytesPerChunk for gathers and scatters, where each cell costs about a cache miss).
namespace detail {
constexpr std::size_t kStreamBytesPerChunk = std::size_t(1) << 20;
constexpr std::size_t kScatterBytesPerChunk = std::size_t(128) << 10;
}  // namespace detail

inline unsigned parallelChunkCountForBytes(std::size_t n, std::size_t bytesPerItem, std::size_t bytesPerChunk)
{
    return parallelChunkCount(n, std::max<std::size_t>(1, bytesPerChunk / std::max<std::size_t>(bytesPerItem, 1)));
}

// body(chunk, begin, end) for each of `chunks` equal parts of [0, n).
template <typename F> void parallelChunks(std::size_t n, unsigned chunks, F &&body)
{
    if (chunks <= 1) {
        body(0u, std::size_t(0), n);
        return;
    }
    struct Split {
        std::remove_reference_t<F> *body;
        std::size_t n;
        unsigned chunks;
    } split{&body, n, chunks};
    Executor::runChunks(
        chunks,
        [](void *p, std::size_t c) {
            const Split &s = *static_cast<const Split *>(p);
            (*s.body)(unsigned(c), s.n * c / s.chunks, s.n * (c + 1) / s.chunks);
        },
        &split);
}

template <typename F> void parallelChunks(std::size_t n, F &&body)
{
    parallelChunks(n, parallelChunkCount(n), std::forward<F>(body));
}

}  // namespace tvn
