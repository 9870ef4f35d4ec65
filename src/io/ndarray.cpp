/*
 * Gives sample arrays their storage and reads them back. allocateBuffer supplies the shared
 * memory, the constructors lay a typed view over it, and value() turns an element of the stored
 * type into a double by way of at(). Offsets and strides are in bytes, and the constructors take
 * them unchecked against the buffer, so the caller must pass a layout that fits.
 */
#include "io/ndarray.h"

#include <new>

#include "base/errors.h"

namespace tvn::io {

int elemTypeSize(ElemType t)
{
    switch (t) {
    case ElemType::Bool:
    case ElemType::Int8:
    case ElemType::UInt8:
        return 1;
    case ElemType::Int16:
    case ElemType::UInt16:
        return 2;
    case ElemType::Int32:
    case ElemType::UInt32:
    case ElemType::Float32:
        return 4;
    case ElemType::Int64:
    case ElemType::UInt64:
    case ElemType::Float64:
        return 8;
    }
    return 1;
}

QString elemTypeName(ElemType t)
{
    switch (t) {
    case ElemType::Bool:
        return QStringLiteral("bool");
    case ElemType::Int8:
        return QStringLiteral("int8");
    case ElemType::UInt8:
        return QStringLiteral("uint8");
    case ElemType::Int16:
        return QStringLiteral("int16");
    case ElemType::UInt16:
        return QStringLiteral("uint16");
    case ElemType::Int32:
        return QStringLiteral("int32");
    case ElemType::UInt32:
        return QStringLiteral("uint32");
    case ElemType::Int64:
        return QStringLiteral("int64");
    case ElemType::UInt64:
        return QStringLiteral("uint64");
    case ElemType::Float32:
        return QStringLiteral("float32");
    case ElemType::Float64:
        return QStringLiteral("float64");
    }
    return {};
}

Buffer allocateBuffer(std::int64_t bytes)
{
    // A negative size would wrap to a huge std::size_t in the cast below.
    if (bytes < 0)
        throw IOError(QStringLiteral("invalid buffer size %1").arg(bytes));
    try {
        // At least one byte so that an empty array still has a buffer (null means "no array").
        return std::make_shared_for_overwrite<std::byte[]>(std::size_t(bytes > 0 ? bytes : 1));
    } catch (const std::bad_alloc &) {
        throw IOError(QStringLiteral("not enough memory for %1 bytes of samples").arg(bytes));
    }
}

NdArray::NdArray(ElemType dtype, std::vector<std::int64_t> shape, Buffer buffer, std::int64_t offset)
    : m_dtype(dtype), m_shape(std::move(shape)), m_buffer(std::move(buffer)), m_offset(offset),
      m_stride(elemTypeSize(dtype))
{
}

NdArray NdArray::strided(ElemType dtype, std::int64_t count, Buffer buffer, std::int64_t offset,
                         std::int64_t strideBytes)
{
    // The constructor sets the packed stride, so it is replaced afterwards. For float64 pairs,
    // offsets 0 and 8 with a stride of 16 give one view per column over the same buffer.
    NdArray a(dtype, {count}, std::move(buffer), offset);
    a.m_stride = strideBytes;
    return a;
}

NdArray NdArray::allocate(ElemType dtype, std::vector<std::int64_t> shape)
{
    // Starting at 1 makes an empty shape hold one element, while a zero dimension gives 0 bytes.
    // Shape (3, 4) of Int16 needs 12 * 2 = 24 bytes. The product is taken before the shape is
    // moved away.
    std::int64_t n = 1;
    for (auto d : shape)
        n *= d;
    return NdArray(dtype, std::move(shape), allocateBuffer(n * elemTypeSize(dtype)));
}

std::int64_t NdArray::size() const
{
    std::int64_t n = 1;
    for (auto d : m_shape)
        n *= d;
    return n;
}

double NdArray::value(std::int64_t i) const
{
    switch (m_dtype) {
    case ElemType::Bool:
        // Read as a byte, because a bool holding anything but 0 or 1 would be undefined behaviour.
        return at<std::uint8_t>(i) ? 1.0 : 0.0;
    case ElemType::Int8:
        return at<std::int8_t>(i);
    case ElemType::UInt8:
        return at<std::uint8_t>(i);
    case ElemType::Int16:
        return at<std::int16_t>(i);
    case ElemType::UInt16:
        return at<std::uint16_t>(i);
    case ElemType::Int32:
        return at<std::int32_t>(i);
    case ElemType::UInt32:
        return at<std::uint32_t>(i);
    case ElemType::Int64:
        // Integers beyond 2^53 in magnitude may be rounded here.
        return double(at<std::int64_t>(i));
    case ElemType::UInt64:
        return double(at<std::uint64_t>(i));
    case ElemType::Float32:
        return at<float>(i);
    case ElemType::Float64:
        return at<double>(i);
    }
    return 0.0;
}

}  // namespace tvn::io
