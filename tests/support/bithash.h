#pragma once
// FNV-1a over the bit patterns of doubles, for tests that pin results to the bit.
#include <cstdint>
#include <cstring>

inline std::uint64_t fnv(std::uint64_t h, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 8; ++b) {
        h ^= (bits >> (8 * b)) & 0xff;
        h *= 0x100000001b3ULL;
    }
    return h;
}
