#pragma once
// Storage of column cells: std::vector with an allocator that backs large buffers by transparent
// huge pages. Columns of 10^7 cells are allocated and first touched often (copies on write, new
// result columns); huge pages cut the page faults of that first touch about fivefold.
// Kernels build their result cells in a ColumnVector and move it into a Column (no copy).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/executor.h"
#include "base/memory.h"

namespace tvn {

// The argument of a cell construction that leaves the cell unwritten.
struct NoInitCell {};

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
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void *p = std::aligned_alloc(kHugePage, rounded);
        if (!p)
            throw std::bad_alloc();
        adviseHugePages(p, rounded, kHugeThreshold);
        return static_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kHugeThreshold)
            ::operator delete(p);
        else
            std::free(p);
    }
    template <typename U> bool operator==(const ColumnAllocator<U> &) const noexcept { return true; }
};

template <typename T> using ColumnVector = std::vector<T, ColumnAllocator<T>>;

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
