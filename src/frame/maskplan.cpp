#include "frame/maskplan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvn::detail {

namespace {

// Runs pay once they are long: a run costs a copy call per column, a walked cell about a cycle.
constexpr std::size_t kCellsPerRun = 32;  // a chunk of more runs than its cells / this is walked
constexpr std::size_t kKeptPerRun = 8;    // and so is one whose runs keep fewer cells on average

struct MaskCounts {
    std::size_t kept = 0;
    std::size_t changes = 0;  // between kept and dropped cells, the cell before the part counted dropped
};

MaskCounts countMask(const uint8_t *m, std::size_t b, std::size_t e)
{
    MaskCounts n;
    if (b == e)
        return n;
    n.kept = n.changes = m[b] != 0;
    std::size_t k = b + 1;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (k + 16 <= e) {
        // byte counters, added up before any of them can pass 255
        __m128i zeros = zero, changes = zero;
        std::size_t blocks = 0;
        for (; blocks < 255 && k + 16 <= e; ++blocks, k += 16) {
            const __m128i z = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(m + k)), zero);
            const __m128i before = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(m + k - 1)), zero);
            zeros = _mm_sub_epi8(zeros, z);
            changes = _mm_sub_epi8(changes, _mm_xor_si128(z, before));
        }
        auto total = [&](__m128i counts) {
            const __m128i sums = _mm_sad_epu8(counts, zero);
            return std::size_t(_mm_cvtsi128_si64(sums)) +
                   std::size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
        };
        n.kept += 16 * blocks - total(zeros);
        n.changes += total(changes);
    }
#endif
    for (; k < e; ++k) {
        n.kept += m[k] != 0;
        n.changes += (m[k] != 0) != (m[k - 1] != 0);
    }
    return n;
}

// The kept runs of m[b, e), 64 cells at a time.
void listRuns(const uint8_t *m, std::size_t b, std::size_t e, std::vector<MaskRun> &runs)
{
    bool in = false;  // inside a run
    auto toggle = [&](std::size_t at) {
        if (in)
            runs.back().end = at;
        else
            runs.push_back({at, at});
        in = !in;
    };
    std::size_t k = b;
    for (; k + 64 <= e; k += 64) {
        const uint64_t bits = keptBits64(m + k);
        if (bits == (in ? ~uint64_t(0) : 0))
            continue;
        for (uint64_t changes = bits ^ ((bits << 1) | (in ? 1u : 0u)); changes; changes &= changes - 1)
            toggle(k + unsigned(std::countr_zero(changes)));
    }
    for (; k < e; ++k)
        if ((m[k] != 0) != in)
            toggle(k);
    if (in)
        runs.back().end = e;
}

}  // namespace

MaskPlan planMask(std::span<const uint8_t> mask, unsigned chunks)
{
    MaskPlan plan;
    plan.chunks = std::clamp(chunks, 1u, kMaxThreads);
    const uint8_t *m = mask.data();
    parallelChunks(mask.size(), plan.chunks, [&](unsigned c, std::size_t b, std::size_t e) {
        const MaskCounts counts = countMask(m, b, e);
        const std::size_t runs = (counts.changes + 1) / 2;
        plan.offset[c + 1] = counts.kept;
        if (runs <= (e - b) / kCellsPerRun && counts.kept >= runs * kKeptPerRun) {
            plan.byRuns[c] = true;
            plan.runs[c].reserve(runs);
            listRuns(m, b, e, plan.runs[c]);
            plan.lastKept[c] = plan.runs[c].empty() ? b : plan.runs[c].back().end;
            return;
        }
        std::size_t last = e;
        while (last > b && !m[last - 1])
            --last;
        plan.lastKept[c] = last;
    });
    for (unsigned c = 0; c < plan.chunks; ++c)
        plan.offset[c + 1] += plan.offset[c];
    return plan;
}

}  // namespace tvn::detail
