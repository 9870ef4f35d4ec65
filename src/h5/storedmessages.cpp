/*
 * Decodes HDF5 datatype and dataspace messages from raw bytes, checking sizes and counts as it
 * goes. Both decoders advance one ByteCursor field by field, so even parts that are not kept must
 * be skipped by their exact length, or the next field is read from the wrong place. Nested types
 * are decoded by recursion on the same cursor. A broken rule ends in ByteCursor::fail, which does
 * not return, so the code after a check can rely on it.
 */
#include "h5/storedmessages.h"

#include <cstdlib>

namespace tvn::h5 {

void ByteCursor::fail(const char *what) const
{
    m_fail(what);
    std::abort();  // a failure function always throws
}

namespace {

std::size_t padded8(std::size_t n)
{
    // Rounds up to a multiple of 8: 9 gives 16, and 8 stays 8.
    return (n + 7) & ~std::size_t(7);
}

// A NUL-terminated name that ends inside the cursor; moves past it (and its padding to 8).
void skipName(ByteCursor &c, bool pad, const char *what)
{
    const std::size_t start = c.offset();
    while (c.u(1, what) != 0) {
    }
    // n includes the NUL: an 8-letter name takes 9 bytes and is followed by 7 of padding.
    const std::size_t n = c.offset() - start;
    if (pad)
        c.skip(padded8(n) - n, what);
}

// Bytes needed for numbers up to `v`.
std::size_t bytesFor(uint64_t v)
{
    std::size_t n = 1;
    // 255 needs 1 byte and 256 needs 2. Stopping at 8 avoids a shift by 64, which is undefined.
    while (n < 8 && (v >> (8 * n)) != 0)
        ++n;
    return n;
}

}  // namespace

StoredType decodeDatatype(ByteCursor &c, int depth)
{
    // Each nested type costs a stack frame, so the depth is limited however the bytes are
    // arranged.
    if (depth > 16)
        c.fail("types nested too deep");
    StoredType t;
    const unsigned classVersion = unsigned(c.u(1, "type"));
    // The high half of the byte is the version and the low half the class: 0x36 is version 3,
    // class 6, a compound.
    t.version = classVersion >> 4;
    t.cls = classVersion & 0x0f;
    t.bits = uint32_t(c.u(3, "type"));
    t.size = c.u(4, "type size");
    if (t.version < 1 || t.version > 4 || t.cls > 10)
        c.fail("unknown type");
    if (t.size == 0)
        c.fail("type of size 0");
    switch (t.cls) {
    case 0:    // fixed-point
    case 4: {  // bitfield
        t.offset = c.u(2, "type");
        t.precision = c.u(2, "type");
        // In a type of 2 bytes, 12 bits at offset 4 end at bit 16 and fit; at offset 5 they do
        // not.
        if (t.precision == 0 || t.offset + t.precision > 8 * t.size)
            c.fail("integer precision");
        break;
    }
    case 1: {  // floating point
        t.offset = c.u(2, "type");
        t.precision = c.u(2, "type");
        t.expLoc = unsigned(c.u(1, "type"));
        t.expSize = unsigned(c.u(1, "type"));
        t.manLoc = unsigned(c.u(1, "type"));
        t.manSize = unsigned(c.u(1, "type"));
        t.bias = c.u(4, "type");
        if (t.precision == 0 || t.offset + t.precision > 8 * t.size || t.expLoc + t.expSize > t.precision ||
            t.manLoc + t.manSize > t.precision || t.expSize == 0 || t.manSize == 0)
            c.fail("float layout");
        break;
    }
    case 2:  // time
        c.u(2, "type");
        break;
    case 3:  // string
    case 7:  // reference
        break;
    case 5:  // opaque: a tag padded to 8 bytes
        c.skip(t.bits & 0xff, "opaque tag");
        break;
    case 6: {  // compound
        const uint64_t members = t.bits & 0xffff;
        if (members == 0)
            c.fail("compound without members");
        for (uint64_t m = 0; m < members; ++m) {
            skipName(c, t.version < 3, "member name");
            // From version 3 on, the offset takes only as many bytes as the compound's size needs:
            // 2 for a compound of 300 bytes.
            const uint64_t offset = t.version < 3 ? c.u(4, "member") : c.u(bytesFor(t.size), "member");
            if (t.version == 1)
                c.skip(1 + 3 + 4 + 4 + 16, "member");
            // The member's type is decoded to check it and to move the cursor past it; only its
            // size is used.
            const uint64_t memberSize = decodeDatatype(c, depth + 1).size;
            // Testing offset first keeps the subtraction from wrapping. In a compound of 16 bytes,
            // a member of 8 at offset 12 is refused because only 4 remain.
            if (offset > t.size || memberSize > t.size - offset)
                c.fail("member outside its compound");
        }
        break;
    }
    case 8: {  // enumeration
        const uint64_t members = t.bits & 0xffff;
        auto base = std::make_shared<StoredType>(decodeDatatype(c, depth + 1));
        for (uint64_t m = 0; m < members; ++m)
            skipName(c, t.version < 3, "enumeration name");
        // Dividing the bytes left avoids a product that could overflow, and members > 0 guards the
        // division.
        if (members > 0 && base->size > c.left() / members)
            c.fail("enumeration values");
        c.skip(members * base->size, "enumeration values");
        t.base = std::move(base);
        break;
    }
    case 9:  // variable-length
        t.base = std::make_shared<StoredType>(decodeDatatype(c, depth + 1));
        break;
    default: {  // array
        const uint64_t rank = c.u(1, "array rank");
        if (rank == 0 || rank > 32)
            c.fail("array rank");
        if (t.version < 3)
            c.skip(3, "array");
        uint64_t count = 1;
        for (uint64_t d = 0; d < rank; ++d) {
            const uint64_t n = c.u(4, "array size");
            // The limit of 2^40 elements is tested by division, before the product can overflow. A
            // size of 0 passes here, makes count 0 and is refused below.
            if (n != 0 && count > (uint64_t(1) << 40) / n)
                c.fail("array size");
            count *= n;
        }
        if (t.version < 3)
            c.skip(4 * rank, "array");
        auto base = std::make_shared<StoredType>(decodeDatatype(c, depth + 1));
        // The size must be exactly count elements: 48 bytes for 2 by 3 elements of 8. Testing
        // count for 0 first protects the modulo and the division.
        if (count == 0 || t.size % count != 0 || t.size / count != base->size)
            c.fail("array size");
        t.base = std::move(base);
        break;
    }
    }
    return t;
}

// lengthSize is the width in bytes of each dimension's size.
StoredSpace decodeDataspace(ByteCursor &c, std::size_t lengthSize)
{
    StoredSpace s;
    s.version = unsigned(c.u(1, "shape"));
    const uint64_t rank = c.u(1, "shape");
    s.flags = unsigned(c.u(1, "shape"));
    if (s.version != 1 && s.version != 2)
        c.fail("unknown shape version");
    if (rank > 32)
        c.fail("shape rank");
    if (s.version == 1) {
        c.skip(5, "shape");
        // Version 1 has no kind byte, so the kind follows from the rank: 0 without dimensions,
        // otherwise 1.
        s.kind = rank == 0 ? 0 : 1;
    } else {
        s.kind = unsigned(c.u(1, "shape"));
        if (s.kind > 2)
            c.fail("shape kind");
    }
    s.dims.reserve(std::size_t(rank));
    for (uint64_t d = 0; d < rank; ++d)
        s.dims.push_back(c.u(lengthSize, "shape size"));
    // Flagged extra lists, one number per dimension, are passed over and not kept: 24 bytes for
    // rank 3 with 8-byte sizes.
    if (s.flags & 1)
        c.skip(rank * lengthSize, "shape");
    if (s.version == 1 && (s.flags & 2))
        c.skip(rank * lengthSize, "shape");
    return s;
}

}  // namespace tvn::h5
