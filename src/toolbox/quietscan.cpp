/*
 * Walks a trace in chunks of 32 samples and stops before the first chunk whose samples, taken with
 * the last extreme before it, do not span less than the fluctuation. The two overloads run the
 * float or the double loop where AVX2 is present; otherwise they return a zeroed result, which
 * leaves the whole stretch to the caller's own scan. Each loop gathers one bit per extreme and the
 * chunk's lowest and highest value, and takeChunk folds the bits into the running result. The
 * reference value then moves on to the newest extreme.
 */
#include "toolbox/quietscan.h"

#include <bit>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TVN_QUIET_AVX2 1
#endif

namespace tvn::toolbox::detail {

namespace {

#ifdef TVN_QUIET_AVX2
// Asked once at start-up. The vector functions below carry their own target attribute, so the file
// builds without AVX2 as a whole, but they may run only where this is true.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// The last two extremes and the count after a chunk whose extremes are the set bits of `mask`.
inline void takeChunk(QuietStretch &s, std::uint32_t mask, std::int64_t at, double v1, double v0)
{
    // v1: value of the highest set bit, v0: of the one below it
    const int hi = 31 - std::countl_zero(mask);
    // `mask` must not be zero, or `hi` would be -1 and the shift below undefined. With mask
    // 0b10010 at sample 64, hi is 4 and rest is 0b10, so the last two extremes are 65 and 68.
    const int count = std::popcount(mask);
    if (count >= 2) {
        const std::uint32_t rest = mask & ~(std::uint32_t(1) << hi);
        s.last[0] = at + (31 - std::countl_zero(rest));
        s.value[0] = v0;
    } else {
        // With a single extreme the former last one becomes the last but one, so this has to run
        // before last[1] is overwritten.
        s.last[0] = s.last[1];
        s.value[0] = s.value[1];
    }
    s.last[1] = at + hi;
    s.value[1] = v1;
    s.extremes += count;
}

__attribute__((target("avx2"))) inline __m256 extremesOf(const float *p, int &bits)
{
    // Eight samples are tested at once against their neighbours, so p[-1] and p[8] must be
    // readable as well.
    const __m256 a = _mm256_loadu_ps(p - 1), b = _mm256_loadu_ps(p), c = _mm256_loadu_ps(p + 1);
    const __m256 peak = _mm256_and_ps(_mm256_cmp_ps(a, b, _CMP_LE_OQ), _mm256_cmp_ps(b, c, _CMP_GE_OQ));
    const __m256 dip = _mm256_and_ps(_mm256_cmp_ps(a, b, _CMP_GE_OQ), _mm256_cmp_ps(b, c, _CMP_LE_OQ));
    // A sample level with both neighbours is peak and dip at once; the OR still counts it as one
    // extreme. The ordered compares are false for NaN, which clears the bit of a NaN sample and of
    // its neighbours.
    bits = _mm256_movemask_ps(_mm256_or_ps(peak, dip));
    return b;
}

__attribute__((target("avx2"))) inline __m256d extremesOf(const double *p, int &bits)
{
    const __m256d a = _mm256_loadu_pd(p - 1), b = _mm256_loadu_pd(p), c = _mm256_loadu_pd(p + 1);
    const __m256d peak = _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_LE_OQ), _mm256_cmp_pd(b, c, _CMP_GE_OQ));
    const __m256d dip = _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_GE_OQ), _mm256_cmp_pd(b, c, _CMP_LE_OQ));
    bits = _mm256_movemask_pd(_mm256_or_pd(peak, dip));
    return b;
}

__attribute__((target("avx2"))) QuietStretch quietFloat(const float *y, std::int64_t limit, double ref, double fl)
{
    QuietStretch s;
    for (std::int64_t at = 0; at + kQuietChunk <= limit; at += kQuietChunk) {
        // min and max take the running value where a sample is NaN (their second operand)
        __m256 lo = _mm256_set1_ps(float(ref)), hi = lo;
        std::uint32_t mask = 0;
        for (int k = 0; k < 4; ++k) {
            int bits = 0;
            const __m256 b = extremesOf(y + at + 8 * k, bits);
            mask |= std::uint32_t(bits) << (8 * k);
            lo = _mm256_min_ps(b, lo);
            hi = _mm256_max_ps(b, hi);
        }
        // Folds the eight lanes to four, two and then one value.
        __m128 l = _mm_min_ps(_mm256_castps256_ps128(lo), _mm256_extractf128_ps(lo, 1));
        __m128 h = _mm_max_ps(_mm256_castps256_ps128(hi), _mm256_extractf128_ps(hi, 1));
        l = _mm_min_ps(l, _mm_movehl_ps(l, l));
        h = _mm_max_ps(h, _mm_movehl_ps(h, h));
        l = _mm_min_ss(l, _mm_shuffle_ps(l, l, 1));
        h = _mm_max_ss(h, _mm_shuffle_ps(h, h, 1));
        // in double, as the scan subtracts: a span below the fluctuation bounds every difference
        if (!(double(_mm_cvtss_f32(h)) - double(_mm_cvtss_f32(l)) < fl))
            break;
        // Set even when the chunk holds no extreme: a steady slope is passed over too, and `ref`
        // then stays the extreme of an earlier chunk.
        s.samples = at + kQuietChunk;
        if (mask == 0)
            continue;
        const int top = 31 - std::countl_zero(mask);
        const std::uint32_t rest = mask & ~(std::uint32_t(1) << top);
        const double v1 = y[at + top], v0 = rest ? double(y[at + 31 - std::countl_zero(rest)]) : 0.0;
        takeChunk(s, mask, at, v1, v0);
        ref = v1;
    }
    return s;
}

__attribute__((target("avx2"))) QuietStretch quietDouble(const double *y, std::int64_t limit, double ref, double fl)
{
    QuietStretch s;
    for (std::int64_t at = 0; at + kQuietChunk <= limit; at += kQuietChunk) {
        __m256d lo = _mm256_set1_pd(ref), hi = lo;
        std::uint32_t mask = 0;
        for (int k = 0; k < 8; ++k) {
            int bits = 0;
            const __m256d b = extremesOf(y + at + 4 * k, bits);
            mask |= std::uint32_t(bits) << (4 * k);
            lo = _mm256_min_pd(b, lo);
            hi = _mm256_max_pd(b, hi);
        }
        __m128d l = _mm_min_pd(_mm256_castpd256_pd128(lo), _mm256_extractf128_pd(lo, 1));
        __m128d h = _mm_max_pd(_mm256_castpd256_pd128(hi), _mm256_extractf128_pd(hi, 1));
        l = _mm_min_sd(l, _mm_unpackhi_pd(l, l));
        h = _mm_max_sd(h, _mm_unpackhi_pd(h, h));
        // A negated less-than, so that a NaN span ends the walk too: a NaN `ref` stays in all
        // lanes, because min and max return their second operand then.
        if (!(_mm_cvtsd_f64(h) - _mm_cvtsd_f64(l) < fl))
            break;
        s.samples = at + kQuietChunk;
        if (mask == 0)
            continue;
        const int top = 31 - std::countl_zero(mask);
        const std::uint32_t rest = mask & ~(std::uint32_t(1) << top);
        // With one extreme in the chunk v0 is a filler that takeChunk does not read.
        const double v1 = y[at + top], v0 = rest ? y[at + 31 - std::countl_zero(rest)] : 0.0;
        takeChunk(s, mask, at, v1, v0);
        ref = v1;
    }
    return s;
}
#endif

}  // namespace

QuietStretch quietStretch(const float *y, std::int64_t limit, double ref, double fluctuation)
{
#ifdef TVN_QUIET_AVX2
    if (kHasAvx2)
        return quietFloat(y, limit, ref, fluctuation);
#endif
    (void)y, (void)limit, (void)ref, (void)fluctuation;
    return {};
}

QuietStretch quietStretch(const double *y, std::int64_t limit, double ref, double fluctuation)
{
#ifdef TVN_QUIET_AVX2
    if (kHasAvx2)
        return quietDouble(y, limit, ref, fluctuation);
#endif
    (void)y, (void)limit, (void)ref, (void)fluctuation;
    return {};
}

}  // namespace tvn::toolbox::detail
