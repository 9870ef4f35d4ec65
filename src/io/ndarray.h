#pragma once
// Typed sample arrays read from files: a shared owning buffer plus a view (element type, shape,
// first element, element stride). Several views may share one buffer (the current and voltage
// columns of one block of pairs), so splitting never copies.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include <QString>

namespace tvn::io {

enum class ElemType : std::uint8_t { Bool, Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float32, Float64 };

int elemTypeSize(ElemType t);
// numpy's names: "int16", "float32", "bool", ...
QString elemTypeName(ElemType t);

using Buffer = std::shared_ptr<std::byte[]>;

// Allocates `bytes` uninitialised bytes; throws tvn::IOError when memory is short.
Buffer allocateBuffer(std::int64_t bytes);

class NdArray {
public:
    NdArray() = default;
    // A C-contiguous array over `buffer` starting at byte `offset`.
    NdArray(ElemType dtype, std::vector<std::int64_t> shape, Buffer buffer, std::int64_t offset = 0);
    // A 1-D view of `count` elements, `strideBytes` apart, starting at byte `offset`.
    static NdArray strided(ElemType dtype, std::int64_t count, Buffer buffer, std::int64_t offset,
                           std::int64_t strideBytes);
    // A new C-contiguous array of the given shape with uninitialised contents.
    static NdArray allocate(ElemType dtype, std::vector<std::int64_t> shape);

    ElemType dtype() const { return m_dtype; }
    const std::vector<std::int64_t> &shape() const { return m_shape; }
    int ndim() const { return int(m_shape.size()); }
    std::int64_t size() const;  // number of elements
    std::int64_t nbytes() const { return size() * elemTypeSize(m_dtype); }
    std::int64_t strideBytes() const { return m_stride; }
    bool isContiguous() const { return m_stride == elemTypeSize(m_dtype); }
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
    // The elements as a span (contiguous arrays only; T must match the stored type).
    template <typename T> std::span<const T> span() const
    {
        return {reinterpret_cast<const T *>(bytes()), std::size_t(size())};
    }
    template <typename T> std::span<T> mutableSpan()
    {
        return {reinterpret_cast<T *>(mutableBytes()), std::size_t(size())};
    }

private:
    ElemType m_dtype = ElemType::Float64;
    std::vector<std::int64_t> m_shape;
    Buffer m_buffer;
    std::int64_t m_offset = 0;
    std::int64_t m_stride = 8;
};

}  // namespace tvn::io
