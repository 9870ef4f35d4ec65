/*
 * Builds typed views over shared byte buffers and reads their elements as doubles. Allocation
 * multiplies out the shape, obtains a buffer and passes both to the constructor, which takes the
 * stride from the element type. The strided factory uses the same constructor and then replaces
 * that stride. Whoever supplies a buffer must keep shape, offset and stride within it.
 */
#include "base/ndarray.h"

#include <new>

#include "base/errors.h"

namespace tvn {

Buffer allocateBuffer(std::int64_t bytes)
{
    // Checked before the cast to size_t, which would turn a negative count into a huge one.
    if (bytes < 0)
        throw IOError(QStringLiteral("invalid buffer size %1").arg(bytes));
    try {
        // At least one byte so that an empty array still has a buffer (null means "no array").
        return std::make_shared_for_overwrite<std::byte[]>(std::size_t(bytes > 0 ? bytes : 1));
    } catch (const std::bad_alloc &) {
        throw IOError(QStringLiteral("not enough memory for %1 bytes of samples").arg(bytes));
    }
}

NdArray::NdArray(DType dtype, std::vector<std::int64_t> shape, Buffer buffer, std::int64_t offset)
    : m_dtype(dtype), m_shape(std::move(shape)), m_buffer(std::move(buffer)), m_offset(offset),
      m_stride(dtypeSize(dtype))
{
    if (m_stride == 0)
        throw TypeError(QStringLiteral("%1 values have no array form").arg(dtypeName(dtype)));
}

NdArray NdArray::strided(DType dtype, std::int64_t count, Buffer buffer, std::int64_t offset, std::int64_t strideBytes)
{
    NdArray a(dtype, {count}, std::move(buffer), offset);
    // The constructor still rejects types without a fixed width before the stride is replaced.
    a.m_stride = strideBytes;
    return a;
}

NdArray NdArray::allocate(DType dtype, std::vector<std::int64_t> shape)
{
    std::int64_t n = 1;
    for (auto d : shape)
        n *= d;
    return NdArray(dtype, std::move(shape), allocateBuffer(n * dtypeSize(dtype)));
}

std::int64_t NdArray::size() const
{
    // An empty shape leaves the product at 1, so a default-made array also counts one element;
    // isNull() tells it apart.
    std::int64_t n = 1;
    for (auto d : m_shape)
        n *= d;
    return n;
}

double NdArray::value(std::int64_t i) const
{
    switch (m_dtype) {
    case DType::Bool:
        return at<std::uint8_t>(i) ? 1.0 : 0.0;
    case DType::Int8:
        return at<std::int8_t>(i);
    case DType::UInt8:
        return at<std::uint8_t>(i);
    case DType::Int16:
        return at<std::int16_t>(i);
    case DType::UInt16:
        return at<std::uint16_t>(i);
    case DType::Int32:
        return at<std::int32_t>(i);
    case DType::UInt32:
        return at<std::uint32_t>(i);
    // Magnitudes above 2^53 may be rounded, as a double has 53 significant bits.
    case DType::Int64:
    case DType::DateTime64:
        return double(at<std::int64_t>(i));
    case DType::UInt64:
        return double(at<std::uint64_t>(i));
    case DType::Float32:
        return at<float>(i);
    case DType::Float64:
        return at<double>(i);
    default:  // object and category arrays cannot be built
        break;
    }
    return 0.0;
}

}  // namespace tvn
