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

// Extremes of one bin of samples; a whole bin folds in independent lanes so the compiler
// vectorises it.
template <class T> void foldBin(const T *p, std::size_t len, T &mn, T &mx)
{
    constexpr std::size_t B = MinMaxPyramid::kBin0;
    if (len == B) {
        T lmn[8], lmx[8];
        for (int k = 0; k < 8; ++k) {
            lmn[k] = mn;
            lmx[k] = mx;
        }
        for (std::size_t j = 0; j < B; j += 8)
            for (int k = 0; k < 8; ++k)
                fold(p[j + k], lmn[k], lmx[k]);
        for (int k = 0; k < 8; ++k) {
            mn = lmn[k] < mn ? lmn[k] : mn;
            mx = lmx[k] > mx ? lmx[k] : mx;
        }
    } else {
        for (std::size_t j = 0; j < len; ++j)
            fold(p[j], mn, mx);
    }
}

// Level 0 over samples [b0 * kBin0, ...) of `n`, given from `p` (which holds those samples).
template <class T> void level0Bins(const T *p, std::size_t n, std::size_t b0, std::size_t b1, std::vector<T> &out)
{
    constexpr std::size_t B = MinMaxPyramid::kBin0;
    for (std::size_t b = b0; b < b1; ++b) {
        const std::size_t i0 = b * B;
        const std::size_t i1 = std::min(n, i0 + B);
        T mn = std::numeric_limits<T>::infinity();
        T mx = -std::numeric_limits<T>::infinity();
        foldBin(p + (i0 - b0 * B), i1 - i0, mn, mx);
        out[2 * b] = mn;
        out[2 * b + 1] = mx;
    }
}

// A piece of 2^14 bins (10^6 samples) keeps each task long enough to pay for its hand-off.
constexpr std::size_t kPieceBins = std::size_t(1) << 14;

template <class T> void buildLevel0(std::span<const T> s, std::vector<T> &out, std::size_t bins)
{
    out.resize(2 * bins);
    tvn::parallelFor(bins, kPieceBins, [&](std::size_t b0, std::size_t b1) {
        level0Bins(s.data() + b0 * MinMaxPyramid::kBin0, s.size(), b0, b1, out);
    });
}

// Level 0 of a reader's samples, each piece read into a buffer of its own.
void buildLevel0(const SampleReader &r, std::vector<double> &out, std::size_t bins)
{
    constexpr std::size_t B = MinMaxPyramid::kBin0;
    const std::size_t n = r.size();
    out.resize(2 * bins);
    tvn::parallelFor(bins, kPieceBins, [&](std::size_t b0, std::size_t b1) {
        const std::size_t i0 = b0 * B, i1 = std::min(n, b1 * B);
        std::vector<double> buffer(i1 - i0);
        r.read(i0, i1 - i0, buffer.data());
        level0Bins(buffer.data(), n, b0, b1, out);
    });
}

}  // namespace

// The levels above level 0 (`bins` bins) and the total.
template <class T> static void buildUpper(auto &levels, std::size_t bins, MinMax &total)
{
    constexpr std::size_t F = MinMaxPyramid::kFanout;
    while (bins > 1) {
        const std::vector<T> &below = pairsOf<T>(levels.back());
        const std::size_t up = (bins + F - 1) / F;
        std::vector<T> pairs(2 * up);
        tvn::parallelFor(up, kPieceBins, [&](std::size_t u0, std::size_t u1) {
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

// `source` is a span of T or a reader (T = double).
template <class T> static void build(const auto &source, std::size_t n, auto &levels, MinMax &total)
{
    constexpr std::size_t B = MinMaxPyramid::kBin0;
    const std::size_t bins = (n + B - 1) / B;
    if (bins == 0)
        return;
    levels.emplace_back();
    levels.back().bins = bins;
    buildLevel0(source, pairsOf<T>(levels.back()), bins);
    buildUpper<T>(levels, bins, total);
}

// `raw(b, e, mn, mx)` folds samples [b, e) in.
template <class T, class Raw>
static MinMax query(std::size_t n, const auto &levels, std::size_t b, std::size_t e, Raw &&raw)
{
    constexpr std::size_t B = MinMaxPyramid::kBin0, F = MinMaxPyramid::kFanout;
    e = std::min(e, n);
    T mn = std::numeric_limits<T>::infinity();
    T mx = -std::numeric_limits<T>::infinity();
    if (b >= e)
        return {double(mn), double(mx)};
    // Raw samples up to the first whole level-0 bin and after the last one.
    std::size_t i = (b + B - 1) / B, j = e / B;
    if (i >= j || levels.empty()) {
        raw(b, e, mn, mx);
        return {double(mn), double(mx)};
    }
    raw(b, i * B, mn, mx);
    raw(j * B, e, mn, mx);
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
    if (const SampleReader *r = source.reader()) {
        if (r->extremes(0, 0)) {
            m_askReader = true;
            m_total = *r->extremes(0, r->size());
        } else {
            build<double>(*r, r->size(), m_levels, m_total);
        }
        return;
    }
    source.visit([&](auto s) {
        using T = typename decltype(s)::value_type;
        build<std::remove_const_t<T>>(s, s.size(), m_levels, m_total);
    });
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
    if (const SampleReader *r = m_source.reader()) {
        end = std::min(end, r->size());
        if (m_askReader)
            return begin < end ? *r->extremes(begin, end) : MinMax{1, 0};
        return query<double>(r->size(), m_levels, begin, end,
                             [r](std::size_t b, std::size_t e, double &mn, double &mx) {
                                 // at most two partial bins: a small buffer on the stack
                                 double buffer[2 * kBin0];
                                 while (b < e) {
                                     const std::size_t k = std::min<std::size_t>(e - b, 2 * kBin0);
                                     r->read(b, k, buffer);
                                     for (std::size_t i = 0; i < k; ++i)
                                         fold(buffer[i], mn, mx);
                                     b += k;
                                 }
                             });
    }
    return m_source.visit([&](auto s) {
        using T = std::remove_const_t<typename decltype(s)::value_type>;
        return query<T>(s.size(), m_levels, begin, end,
                        [s](std::size_t b, std::size_t e, T &mn, T &mx) { scanRaw(s, b, e, mn, mx); });
    });
}

}  // namespace tvn::fastview
