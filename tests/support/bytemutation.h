#pragma once
// The byte mutations of the project fuzz tests: bit flips, bytes set to extremes, a 4-byte word
// made huge, now and then a cut. Seeded, so every run mutates the same way.
#include <array>
#include <cstdint>
#include <random>

#include <QByteArray>

namespace tvn::testing {

inline void mutateBytes(QByteArray &b, std::mt19937 &rng)
{
    if (b.isEmpty())
        return;
    const auto at = [&] { return qsizetype(rng() % std::uint32_t(b.size())); };
    switch (rng() % 5) {
    case 0:
        b.truncate(at());
        break;
    case 1:
    case 2:
        for (int i = 0, n = 1 + int(rng() % 4); i < n; ++i)
            b[at()] ^= char(1u << (rng() % 8));
        break;
    case 3:
        b[at()] = char(std::array<unsigned char, 4>{0, 0x7f, 0x80, 0xff}[rng() % 4]);
        break;
    default: {
        const qsizetype p = at();
        const std::uint32_t v = std::array<std::uint32_t, 3>{0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000u}[rng() % 3];
        for (int k = 0; k < 4 && p + k < b.size(); ++k)
            b[p + k] = char(v >> (8 * k));
        break;
    }
    }
}

}  // namespace tvn::testing
