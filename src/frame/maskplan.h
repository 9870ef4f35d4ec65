#pragma once
// How a row mask is applied: where each chunk of the mask writes its kept cells, and, where the
// kept cells lie in long runs, the runs themselves, so every column filtered by the mask copies
// them run by run instead of walking the mask cell by cell.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "frame/buffer.h"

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

}  // namespace tvn::detail
