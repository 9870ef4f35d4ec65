#pragma once
// Storage of column cells: std::vector with an allocator that backs large buffers by transparent
// huge pages. Columns of 10^7 cells are allocated and first touched often (copies on write, new
// result columns); huge pages cut the page faults of that first touch about fivefold.
// Kernels build their result cells in a ColumnVector and move it into a Column (no copy).
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace tvn {

template <typename T>
class ColumnAllocator {
public:
    using value_type = T;
    static constexpr std::size_t kHugeThreshold = std::size_t(4) << 20;  // bytes
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;

    ColumnAllocator() noexcept = default;
    template <typename U>
    ColumnAllocator(const ColumnAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugeThreshold)
            return static_cast<T *>(::operator new(bytes));
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void *p = std::aligned_alloc(kHugePage, rounded);
        if (!p)
            throw std::bad_alloc();
        ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint: failure only costs speed
        return static_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kHugeThreshold)
            ::operator delete(p);
        else
            std::free(p);
    }
    template <typename U>
    bool operator==(const ColumnAllocator<U> &) const noexcept
    {
        return true;
    }
};

template <typename T>
using ColumnVector = std::vector<T, ColumnAllocator<T>>;

}  // namespace tvn
