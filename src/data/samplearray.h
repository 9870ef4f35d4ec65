#pragma once
// The samples of a channel, held in the element type they came with (float32 or float64) in one
// shared buffer: a reader's array buffer taken as it is, or a vector handed over. Arrays that view
// the buffer share it. Kernels read the samples through a typed read-only `SampleView` and compute
// in float64. Besides the element type in memory an array carries the type it is counted and
// written as: a result computed in float64 for a single-precision channel is held as float64 but
// still stored as float32, as the channel was.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <QList>
#include <QMetaType>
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

// Read-only samples in their element type. `visit(f)` calls f with a std::span<const float> or a
// std::span<const double>, so a kernel written as a template over the element type runs on either.
class SampleView {
public:
    SampleView() = default;
    SampleView(std::span<const double> s) : m_data(s.data()), m_size(s.size()), m_double(true) {}
    SampleView(std::span<const float> s) : m_data(s.data()), m_size(s.size()), m_double(false) {}

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool isDouble() const { return m_double; }
    DType type() const { return m_double ? DType::Float64 : DType::Float32; }
    const void *data() const { return m_data; }
    // The span in its element type; TypeError when the samples are of the other type.
    std::span<const double> f64() const;
    std::span<const float> f32() const;
    double operator[](std::size_t i) const
    {
        return m_double ? static_cast<const double *>(m_data)[i] : double(static_cast<const float *>(m_data)[i]);
    }
    // [offset, offset + count) clipped to the view.
    SampleView subspan(std::size_t offset, std::size_t count = std::size_t(-1)) const;

    template <class F> decltype(auto) visit(F &&f) const
    {
        if (m_double)
            return f(std::span<const double>(static_cast<const double *>(m_data), m_size));
        return f(std::span<const float>(static_cast<const float *>(m_data), m_size));
    }
    // The samples as float64 into out (out.size() == size()), on every core for long runs.
    void widenInto(std::span<double> out) const;

private:
    const void *m_data = nullptr;
    std::size_t m_size = 0;
    bool m_double = true;
};

// Samples as float64 for code that needs doubles: float64 samples are borrowed, float32 samples
// are widened into a buffer of its own. Passes as a std::span<const double>.
class Float64Samples {
public:
    explicit Float64Samples(SampleView view);
    Float64Samples(Float64Samples &&) = default;
    Float64Samples &operator=(Float64Samples &&) = default;
    Float64Samples(const Float64Samples &) = delete;
    Float64Samples &operator=(const Float64Samples &) = delete;

    std::span<const double> span() const { return m_span; }
    operator std::span<const double>() const { return m_span; }
    std::size_t size() const { return m_span.size(); }
    bool empty() const { return m_span.empty(); }
    const double *data() const { return m_span.data(); }
    auto begin() const { return m_span.begin(); }
    auto end() const { return m_span.end(); }
    double operator[](std::size_t i) const { return m_span[i]; }
    // Whether the samples had to be widened (a buffer of its own).
    bool widened() const { return !m_own.empty(); }

private:
    std::vector<double> m_own;
    std::span<const double> m_span;
};

class SampleArray {
public:
    SampleArray() = default;
    // Float64 samples; `type` is the element type they are counted and written as: float32 or
    // float64 (ValueError otherwise).
    explicit SampleArray(std::vector<double> values, DType type = DType::Float64);
    // Float32 samples, held as float32 (the vector is taken over, the span copied).
    static SampleArray fromFloat32(std::vector<float> values);
    static SampleArray fromFloat32(std::span<const float> values);
    // The elements of a 1-D array: a contiguous, aligned float32 or float64 array is taken without
    // a copy (it shares the array's buffer); other float32 arrays are copied as float32, every other
    // element type is converted to float64. ValueError for arrays of more than one dimension.
    static SampleArray fromArray(const NdArray &array);
    // Float64 samples of a list, taken without a copy: the array keeps the list, and writes
    // through f64() land in the list's buffer.
    static SampleArray fromList(QList<double> values, DType type = DType::Float64);
    // Float32 samples of a list, taken the same way and held as float32.
    static SampleArray fromList(QList<float> values);
    static SampleArray zeros(std::size_t n, DType type = DType::Float64);
    // Float64 results held in `type` (float32 or float64): float32 rounds each value once, on all
    // cores, and the float64 vector is freed; float64 takes the vector over.
    static SampleArray ofType(std::vector<double> values, DType type);

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // The element type the samples are counted and written as.
    DType type() const { return m_type; }
    // The element type the samples are held in memory as.
    DType storageType() const { return m_double ? DType::Float64 : DType::Float32; }
    // Bytes per element of the element type ("float32": 4, "float64": 8).
    std::size_t itemsize() const { return std::size_t(dtypeSize(m_type)); }
    QString dtypeName() const { return tvn::dtypeName(m_type); }

    // The samples in place, read-only (the buffer may be read by other threads).
    SampleView view() const;
    // The samples as float64: borrowed when held as float64, widened otherwise.
    Float64Samples doubles() const { return Float64Samples(view()); }
    Float64Samples doubles(std::size_t offset, std::size_t count) const
    {
        return Float64Samples(view().subspan(offset, count));
    }
    // Float64 samples in place; TypeError when they are held as float32. Writes through a
    // non-const array are seen by every array sharing the buffer.
    std::span<const double> f64() const;
    std::span<double> f64();
    // Float32 samples in place, the same way; TypeError when they are held as float64.
    std::span<const float> f32() const;
    std::span<float> f32();
    double operator[](std::size_t i) const { return view()[i]; }

    // A view of [start, stop) of this array (no copy), by slice rules.
    SampleArray slice(std::optional<long long> start, std::optional<long long> stop) const;
    // A new array with its own buffer, in the same element types.
    SampleArray copy() const;
    // This array held as float64 (itself when it already is; a widened copy otherwise), with the
    // same element type for counting and writing.
    SampleArray widened() const;
    // Whether both arrays view the same memory.
    bool sharesBufferWith(const SampleArray &other) const
    {
        return m_buffer.use_count() > 0 && !m_buffer.owner_before(other.m_buffer) &&
               !other.m_buffer.owner_before(m_buffer);
    }
    // The first byte of the buffer the array views (its first element, before any slice).
    const void *bufferStart() const { return m_buffer.get(); }
    // Whether another array (or a result made from these samples) reads this buffer too.
    bool bufferShared() const { return m_buffer.use_count() > 1; }

private:
    // The first element of the buffer the array views; it keeps the buffer's owner (a vector or an
    // array buffer) alive.
    std::shared_ptr<std::byte> m_buffer;
    std::size_t m_offset = 0;  // in elements
    std::size_t m_size = 0;
    bool m_double = true;
    DType m_type = DType::Float64;
};

// Sum by pairwise blocks, as the array library sums: fast and accurate on long traces. Float32
// samples are summed as float64.
double pairwiseSum(std::span<const double> values);
double pairwiseSum(std::span<const float> values);
double sampleSum(SampleView values);
// Sum of squared deviations from `centre`, summed the same way.
double pairwiseSquaredDeviation(std::span<const double> values, double centre);
double sampleSquaredDeviation(SampleView values, double centre);

// Joins arrays end to end into a new array; counted as float32 only when every part is, held as
// float32 only when every part is.
SampleArray concatenate(const std::vector<SampleArray> &parts);

}  // namespace tvn

// Processing jobs hand their results over as arrays in the channel's element type.
Q_DECLARE_METATYPE(tvn::SampleArray)
