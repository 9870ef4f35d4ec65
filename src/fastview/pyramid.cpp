#include "fastview/pyramid.h"

#include <algorithm>
#include <limits>

#include "base/executor.h"

namespace tvn::fastview {

namespace {

// Comparisons written so that a NaN never wins: it drops out of the extremes.
template <class T> inline void fold(T v, T &mn, T &mx)
{
    mn = v < mn ? v : mn;
    mx = v > mx ? v : mx;
}

template <class T> void scanRaw(std::span<const T> s, std::size_t b, std::size_t e, T &mn, T &mx)
{
    for (std::size_t i = b; i < e; ++i)
        fold(s[i], mn, mx);
}

template <class T> void scanBins(const std::vector<T> &pairs, std::size_t b, std::size_t e, T &mn, T &mx)
{
    for (std::size_t i = b; i < e; ++i) {
        mn = pairs[2 * i] < mn ? pairs[2 * i] : mn;
        mx = pairs[2 * i + 1] > mx ? pairs[2 * i + 1] : mx;
    }
}

template <class T> auto &pairsOf(auto &level)
{
    if constexpr (std::is_same_v<T, float>)
        return level.f;
    else
        return level.d;
}

template <class T> void buildLevel0(std::span<const T> s, std::vector<T> &out, std::size_t bins)
{
    constexpr std::size_t B = MinMaxPyramid::kBin0;
    out.resize(2 * bins);
    // A piece of 2^14 bins (10^6 samples) keeps each task long enough to pay for its hand-off.
    tvn::parallelFor(bins, 1u << 14, [&](std::size_t b0, std::size_t b1) {
        for (std::size_t b = b0; b < b1; ++b) {
            const std::size_t i0 = b * B;
            const std::size_t i1 = std::min(s.size(), i0 + B);
            T mn = std::numeric_limits<T>::infinity();
            T mx = -std::numeric_limits<T>::infinity();
            if (i1 - i0 == B) {
                // Fixed trip count and independent lanes so the compiler vectorises the fold.
                T lmn[8], lmx[8];
                for (int k = 0; k < 8; ++k) {
                    lmn[k] = mn;
                    lmx[k] = mx;
                }
                const T *p = s.data() + i0;
                for (std::size_t j = 0; j < B; j += 8)
                    for (int k = 0; k < 8; ++k)
                        fold(p[j + k], lmn[k], lmx[k]);
                for (int k = 0; k < 8; ++k) {
                    mn = lmn[k] < mn ? lmn[k] : mn;
                    mx = lmx[k] > mx ? lmx[k] : mx;
                }
            } else {
                scanRaw(s, i0, i1, mn, mx);
            }
            out[2 * b] = mn;
            out[2 * b + 1] = mx;
        }
    });
}

}  // namespace

template <class T> static void build(std::span<const T> s, auto &levels, MinMax &total)
{
    constexpr std::size_t B = MinMaxPyramid::kBin0, F = MinMaxPyramid::kFanout;
    std::size_t bins = (s.size() + B - 1) / B;
    if (bins == 0)
        return;
    levels.emplace_back();
    levels.back().bins = bins;
    buildLevel0(s, pairsOf<T>(levels.back()), bins);
    while (bins > 1) {
        const std::vector<T> &below = pairsOf<T>(levels.back());
        const std::size_t up = (bins + F - 1) / F;
        std::vector<T> pairs(2 * up);
        tvn::parallelFor(up, 1u << 14, [&](std::size_t u0, std::size_t u1) {
            for (std::size_t u = u0; u < u1; ++u) {
                T mn = std::numeric_limits<T>::infinity();
                T mx = -std::numeric_limits<T>::infinity();
                scanBins(below, u * F, std::min(bins, (u + 1) * F), mn, mx);
                pairs[2 * u] = mn;
                pairs[2 * u + 1] = mx;
            }
        });
        levels.emplace_back();
        levels.back().bins = up;
        pairsOf<T>(levels.back()) = std::move(pairs);
        bins = up;
    }
    const std::vector<T> &top = pairsOf<T>(levels.back());
    total = {double(top[0]), double(top[1])};
}

template <class T> static MinMax query(std::span<const T> s, const auto &levels, std::size_t b, std::size_t e)
{
    constexpr std::size_t B = MinMaxPyramid::kBin0, F = MinMaxPyramid::kFanout;
    e = std::min(e, s.size());
    T mn = std::numeric_limits<T>::infinity();
    T mx = -std::numeric_limits<T>::infinity();
    if (b >= e)
        return {double(mn), double(mx)};
    // Raw samples up to the first whole level-0 bin and after the last one.
    std::size_t i = (b + B - 1) / B, j = e / B;
    if (i >= j || levels.empty()) {
        scanRaw(s, b, e, mn, mx);
        return {double(mn), double(mx)};
    }
    scanRaw(s, b, i * B, mn, mx);
    scanRaw(s, j * B, e, mn, mx);
    // Whole bins [i, j) at each level: edges here, the aligned middle one level up.
    for (std::size_t L = 0; i < j; ++L) {
        const auto &pairs = pairsOf<T>(levels[L]);
        const std::size_t iu = (i + F - 1) / F, ju = j / F;
        if (L + 1 == levels.size() || iu >= ju) {
            scanBins(pairs, i, j, mn, mx);
            break;
        }
        scanBins(pairs, i, iu * F, mn, mx);
        scanBins(pairs, ju * F, j, mn, mx);
        i = iu;
        j = ju;
    }
    return {double(mn), double(mx)};
}

MinMaxPyramid::MinMaxPyramid(const SampleSource &source) : m_source(source)
{
    source.visit([&](auto s) { build(s, m_levels, m_total); });
}

std::size_t MinMaxPyramid::memoryBytes() const
{
    std::size_t n = 0;
    for (const Level &l : m_levels)
        n += l.f.capacity() * sizeof(float) + l.d.capacity() * sizeof(double);
    return n;
}

MinMax MinMaxPyramid::range(std::size_t begin, std::size_t end) const
{
    return m_source.visit([&](auto s) { return query(s, m_levels, begin, end); });
}

}  // namespace tvn::fastview
