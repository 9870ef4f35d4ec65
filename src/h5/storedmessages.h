#pragma once
// Reading the stored structures of an HDF5 file with our own code: one bounded cursor over a
// stretch of bytes and the decoders of the messages both of our readers of those bytes need (the
// strict direct reader and the checks run before the library opens a file). A decoder checks
// everything that would make its parts lie outside the message; what a caller then takes on is
// its own business.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tvn::h5 {

// Bounded little-endian reading of one stretch of bytes. Reading past its end calls `fail`
// (which throws) with what was being read.
class ByteCursor {
public:
    using Fail = void (*)(const char *what);

    ByteCursor(const char *data, std::size_t size, Fail fail) : m_p(data), m_n(size), m_fail(fail) {}
    ByteCursor(const unsigned char *data, std::size_t size, Fail fail)
        : ByteCursor(reinterpret_cast<const char *>(data), size, fail)
    {
    }

    std::size_t left() const { return m_n - m_at; }
    std::size_t offset() const { return m_at; }
    const char *here() const { return m_p + m_at; }
    Fail failure() const { return m_fail; }
    void setFailure(Fail fail) { m_fail = fail; }

    [[noreturn]] void fail(const char *what) const;

    // A number of `bytes` bytes (at most 8).
    uint64_t u(std::size_t bytes, const char *what = "field")
    {
        if (bytes > 8 || left() < bytes)
            fail(what);
        uint64_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            v |= uint64_t(static_cast<unsigned char>(m_p[m_at + i])) << (8 * i);
        m_at += bytes;
        return v;
    }
    const char *take(uint64_t bytes, const char *what = "field")
    {
        if (bytes > left())
            fail(what);
        const char *p = m_p + m_at;
        m_at += std::size_t(bytes);
        return p;
    }
    void skip(uint64_t bytes, const char *what = "field") { take(bytes, what); }
    // The next `bytes` bytes as a cursor of their own (failing alike); this one moves past them.
    ByteCursor sub(uint64_t bytes, const char *what = "field")
    {
        const char *p = take(bytes, what);
        return ByteCursor(p, std::size_t(bytes), m_fail);
    }

private:
    const char *m_p;
    std::size_t m_n;
    std::size_t m_at = 0;
    Fail m_fail;
};

// A datatype message, every class parsed and its parts checked against the stated size: integer
// and float bit layouts within the element, compound members and array elements within their
// type, enumeration values within the message, nesting at most 16 deep.
struct StoredType {
    unsigned version = 0, cls = 0;  // the class: 0 fixed-point ... 10 array
    uint32_t bits = 0;              // the class's bit field
    uint64_t size = 0;
    // Fixed-point, float, bitfield: the bit layout.
    uint64_t offset = 0, precision = 0;
    unsigned expLoc = 0, expSize = 0, manLoc = 0, manSize = 0;
    uint64_t bias = 0;
    // Variable-length sequence or text, enumeration, array: the base type.
    std::shared_ptr<const StoredType> base;
};
StoredType decodeDatatype(ByteCursor &c, int depth = 0);

// A dataspace message: its kind (0 scalar, 1 simple, 2 null; version 1 has no null) and sizes,
// maximum sizes skipped and checked to lie in the message.
struct StoredSpace {
    unsigned version = 0, flags = 0, kind = 0;
    std::vector<uint64_t> dims;
};
StoredSpace decodeDataspace(ByteCursor &c, std::size_t lengthSize);

}  // namespace tvn::h5
