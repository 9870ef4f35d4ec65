#pragma once
// How a row mask is applied: where each chunk of the mask writes its kept cells, and, where the
// kept cells lie in long runs, the runs themselves, so every column filtered by the mask copies
// them run by run instead of walking the mask cell by cell.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "frame/buffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvn::detail {

// Kept cells [begin, end) of a mask.
struct MaskRun {
    std::size_t begin = 0, end = 0;
};

// Chunk c of the mask owns the result cells [offset[c], offset[c + 1]).
struct MaskPlan {
    unsigned chunks = 1;
    std::array<std::size_t, kMaxThreads + 1> offset{};  // chunks + 1 used; offset[chunks] = cells kept
    std::array<std::size_t, kMaxThreads> lastKept{};    // per chunk: one past its last kept cell (its begin if none)
    std::array<bool, kMaxThreads> byRuns{};             // the chunk's kept cells are runs[c]
    std::array<std::vector<MaskRun>, kMaxThreads> runs;
    std::size_t kept() const { return offset[chunks]; }
};

// A plan over `chunks` equal parts of the mask (kept cells are the nonzero ones), made on as many
// threads.
MaskPlan planMask(std::span<const uint8_t> mask, unsigned chunks);
inline MaskPlan planMask(std::span<const uint8_t> mask)
{
    return planMask(mask, parallelChunkCount(mask.size()));
}

// One bit per cell of m[0, 64), cell j at bit j, set where the cell is kept.
inline uint64_t keptBits64(const uint8_t *m)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    uint64_t zeros = 0;
    for (int q = 0; q < 4; ++q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m + 16 * q));
        zeros |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) << (16 * q);
    }
    return ~zeros;
#else
    uint64_t bits = 0;
    for (int j = 0; j < 64; ++j)
        bits |= uint64_t(m[j] != 0) << j;
    return bits;
#endif
}

// keep(k) for every kept cell k of m[b, e), in order. The mask is read 64 cells at a time and a
// step costs only a kept cell, so scattered cells are found without a branch per cell; callers
// writing several results per kept cell write them all in the one walk.
template <typename F> inline void forKeptCells(const uint8_t *m, std::size_t b, std::size_t e, F &&keep)
{
    std::size_t k = b;
    for (; k + 64 <= e; k += 64)
        for (uint64_t bits = keptBits64(m + k); bits; bits &= bits - 1)
            keep(k + unsigned(std::countr_zero(bits)));
    for (; k < e; ++k)
        if (m[k])
            keep(k);
}

}  // namespace tvn::detail
