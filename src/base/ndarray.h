#pragma once
// Typed n-dimensional arrays: a shared owning buffer plus a view (element type, shape, first
// element, element stride). Several views may share one buffer (the current and voltage columns
// of one block of pairs, the frames of a camera file), so splitting never copies. Elements are
// fixed-width numbers, bool or datetime64[ns]; object and category values have no array form.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "base/dtype.h"

namespace tvn {

using Buffer = std::shared_ptr<std::byte[]>;

// Allocates `bytes` uninitialised bytes; throws tvn::IOError when memory is short.
Buffer allocateBuffer(std::int64_t bytes);

class NdArray {
public:
    NdArray() = default;
    // A C-contiguous array over `buffer` starting at byte `offset`. TypeError for object and
    // category, which have no fixed-width elements.
    NdArray(DType dtype, std::vector<std::int64_t> shape, Buffer buffer, std::int64_t offset = 0);
    // A 1-D view of `count` elements, `strideBytes` apart, starting at byte `offset`.
    static NdArray strided(DType dtype, std::int64_t count, Buffer buffer, std::int64_t offset,
                           std::int64_t strideBytes);
    // A new C-contiguous array of the given shape with uninitialised contents.
    static NdArray allocate(DType dtype, std::vector<std::int64_t> shape);

    DType dtype() const { return m_dtype; }
    const std::vector<std::int64_t> &shape() const { return m_shape; }
    int ndim() const { return int(m_shape.size()); }
    std::int64_t size() const;  // number of elements
    int itemsize() const { return dtypeSize(m_dtype); }
    std::int64_t nbytes() const { return size() * itemsize(); }
    std::int64_t strideBytes() const { return m_stride; }
    bool isContiguous() const { return m_stride == itemsize(); }
    bool isNull() const { return !m_buffer; }
    const Buffer &buffer() const { return m_buffer; }
    const std::byte *bytes() const { return m_buffer.get() + m_offset; }
    std::byte *mutableBytes() { return m_buffer.get() + m_offset; }

    // Element i in flat (C) order, of exactly the stored type T.
    template <typename T> T at(std::int64_t i) const
    {
        T v;
        std::memcpy(&v, bytes() + i * m_stride, sizeof(T));
        return v;
    }
    // Element i converted to double, whatever the stored type.
    double value(std::int64_t i) const;
    // The elements as a span (contiguous arrays only; T must match the stored type). Through a
    // const array the elements are read-only: other views of the buffer may be read concurrently.
    template <typename T> std::span<const T> span() const
    {
        return {reinterpret_cast<const T *>(bytes()), std::size_t(size())};
    }
    template <typename T> std::span<T> mutableSpan()
    {
        return {reinterpret_cast<T *>(mutableBytes()), std::size_t(size())};
    }

private:
    DType m_dtype = DType::Float64;
    std::vector<std::int64_t> m_shape;
    Buffer m_buffer;
    std::int64_t m_offset = 0;
    std::int64_t m_stride = 8;
};

}  // namespace tvn
