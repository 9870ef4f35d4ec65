/*
 * Applies exp or log to each element of an array, choosing at run time the widest vector form the
 * processor offers. The two entry points pass their vector and scalar functions to mapInto as
 * template arguments, and it picks the loop. The input's length drives that loop, so the output
 * must be at least as long.
 */
#include "expr/vecmath.h"

#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Declared by hand under the C library's vector ABI names: N4 takes four doubles, N8 eight.
extern "C" __m256d _ZGVdN4v_exp(__m256d);
extern "C" __m512d _ZGVeN8v_exp(__m512d);
extern "C" __m256d _ZGVdN4v_log(__m256d);
extern "C" __m512d _ZGVeN8v_log(__m512d);
#define TVN_VECTOR_EXP 1
#endif

namespace tvn::expr {

namespace {

#ifdef TVN_VECTOR_EXP
// The target attribute permits AVX2 code here whatever the build flags, so call it only after the
// processor check.
template <__m256d (*Vec)(__m256d), double (*Scalar)(double)>
__attribute__((target("avx2"))) void avx2Map(const double *in, double *out, std::size_t n)
{
    std::size_t i = 0;
    // For n = 10 the blocks start at 0 and 4, and the scalar loop does 8 and 9. Unaligned loads
    // and stores accept any address.
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd(out + i, Vec(_mm256_loadu_pd(in + i)));
    for (; i < n; ++i)
        out[i] = Scalar(in[i]);
}

// twice the width where the processor has it; the same accuracy bound
template <__m512d (*Vec)(__m512d), double (*Scalar)(double)>
__attribute__((target("avx512f"))) void avx512Map(const double *in, double *out, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm512_storeu_pd(out + i, Vec(_mm512_loadu_pd(in + i)));
    for (; i < n; ++i)
        out[i] = Scalar(in[i]);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
const bool kHasAvx512 = __builtin_cpu_supports("avx512f");
#endif

// std::exp is overloaded; this wrapper gives the template one plain function to name.
double scalarExp(double x)
{
    return std::exp(x);
}
double scalarLog(double x)
{
    return std::log(x);
}

// The vector form where the processor has it, the scalar one elsewhere.
#ifdef TVN_VECTOR_EXP
template <__m512d (*Wide)(__m512d), __m256d (*Narrow)(__m256d), double (*Scalar)(double)>
#else
template <double (*Scalar)(double)>
#endif
void mapInto(std::span<const double> in, std::span<double> out)
{
#ifdef TVN_VECTOR_EXP
    // The wider form is tried first, since AVX-512 processors have AVX2 too.
    if (kHasAvx512) {
        avx512Map<Wide, Scalar>(in.data(), out.data(), in.size());
        return;
    }
    if (kHasAvx2) {
        avx2Map<Narrow, Scalar>(in.data(), out.data(), in.size());
        return;
    }
#endif
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = Scalar(in[i]);
}

}  // namespace

void expInto(std::span<const double> in, std::span<double> out)
{
#ifdef TVN_VECTOR_EXP
    mapInto<_ZGVeN8v_exp, _ZGVdN4v_exp, scalarExp>(in, out);
#else
    mapInto<scalarExp>(in, out);
#endif
}

void logInto(std::span<const double> in, std::span<double> out)
{
#ifdef TVN_VECTOR_EXP
    mapInto<_ZGVeN8v_log, _ZGVdN4v_log, scalarLog>(in, out);
#else
    mapInto<scalarLog>(in, out);
#endif
}

}  // namespace tvn::expr
