#pragma once
// The samples of a channel: contiguous float64 values in a shared buffer (a vector handed over, or
// a reader's array buffer taken as it is), shared between the arrays that view it, plus the element
// type the samples came with (single-precision sources are kept as float64 in memory but counted
// and written as single precision).
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QString>

#include "base/dtype.h"
#include "base/ndarray.h"

namespace tvn {

// Python slice bounds resolved against a length: negative counts from the end, out-of-range
// clipped, a missing bound open; start >= stop selects nothing.
struct SliceRange {
    std::size_t start = 0;
    std::size_t stop = 0;
    std::size_t size() const { return stop > start ? stop - start : 0; }
};
SliceRange resolveSlice(std::optional<long long> start, std::optional<long long> stop, std::size_t length);

class SampleArray {
public:
    SampleArray() = default;
    // `type` is the element type the samples came with: float32 or float64 (ValueError otherwise).
    explicit SampleArray(std::vector<double> values, DType type = DType::Float64);
    static SampleArray fromFloat32(std::span<const float> values);
    // The elements of a 1-D array as float64 samples: a contiguous, aligned float64 array is taken
    // without a copy (it shares the array's buffer); others are converted. ValueError for arrays of
    // more than one dimension.
    static SampleArray fromArray(const NdArray &array);
    static SampleArray zeros(std::size_t n, DType type = DType::Float64);

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    DType type() const { return m_type; }
    // Bytes per element of the element type ("float32": 4, "float64": 8).
    std::size_t itemsize() const { return std::size_t(dtypeSize(m_type)); }
    QString dtypeName() const { return tvn::dtypeName(m_type); }

    // The samples in place. Through a const array they are read-only (the buffer may be read by
    // other threads); writes through a non-const array are seen by every array sharing the buffer.
    std::span<const double> span() const { return {m_buffer ? m_buffer.get() + m_offset : nullptr, m_size}; }
    std::span<double> span() { return {m_buffer ? m_buffer.get() + m_offset : nullptr, m_size}; }
    double operator[](std::size_t i) const { return m_buffer[m_offset + i]; }

    // A view of [start, stop) of this array (no copy), by slice rules.
    SampleArray slice(std::optional<long long> start, std::optional<long long> stop) const;
    // A new array with its own buffer.
    SampleArray copy() const;
    // Whether both arrays view the same memory.
    bool sharesBufferWith(const SampleArray &other) const
    {
        return m_buffer.use_count() > 0 && !m_buffer.owner_before(other.m_buffer) &&
               !other.m_buffer.owner_before(m_buffer);
    }

private:
    // The first sample of the buffer the array views; it keeps the buffer's owner (a vector or an
    // array buffer) alive.
    std::shared_ptr<double[]> m_buffer;
    std::size_t m_offset = 0;
    std::size_t m_size = 0;
    DType m_type = DType::Float64;
};

// Sum by pairwise blocks, as the array library sums: fast and accurate on long traces.
double pairwiseSum(std::span<const double> values);
// Sum of squared deviations from `centre`, summed the same way.
double pairwiseSquaredDeviation(std::span<const double> values, double centre);

// Joins arrays end to end into a new array; float32 only when every part is float32.
SampleArray concatenate(const std::vector<SampleArray> &parts);

}  // namespace tvn
