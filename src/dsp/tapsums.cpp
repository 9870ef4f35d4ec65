#include "dsp/tapsums.h"

namespace tvn::dsp {

namespace {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TVN_DSP_WIDE __attribute__((target_clones("avx2", "default")))
#else
#define TVN_DSP_WIDE
#endif

// Four lanes; on the base instruction set the compiler runs each as two SSE2 halves. Loaded from
// samples at any double's alignment.
typedef double Lanes __attribute__((vector_size(32), aligned(8), may_alias));

}  // namespace

TVN_DSP_WIDE void tapSums(std::size_t taps, const double *coef, const double *const *src, std::size_t m, double *out)
{
    std::size_t k0 = 0;
    // Sixteen outputs at a time: four accumulators stay in registers over all the taps.
    for (; k0 + 16 <= m; k0 += 16) {
        Lanes a0 = {0, 0, 0, 0}, a1 = a0, a2 = a0, a3 = a0;
        for (std::size_t j = 0; j < taps; ++j) {
            const double c = coef[j];
            const Lanes cj = {c, c, c, c};
            const Lanes *x = reinterpret_cast<const Lanes *>(src[j] + k0);
            a0 += cj * x[0];
            a1 += cj * x[1];
            a2 += cj * x[2];
            a3 += cj * x[3];
        }
        Lanes *y = reinterpret_cast<Lanes *>(out + k0);
        y[0] = a0;
        y[1] = a1;
        y[2] = a2;
        y[3] = a3;
    }
    for (; k0 + 4 <= m; k0 += 4) {
        Lanes a = {0, 0, 0, 0};
        for (std::size_t j = 0; j < taps; ++j) {
            const double c = coef[j];
            const Lanes cj = {c, c, c, c};
            a += cj * *reinterpret_cast<const Lanes *>(src[j] + k0);
        }
        *reinterpret_cast<Lanes *>(out + k0) = a;
    }
    for (; k0 < m; ++k0) {
        double s = 0.0;
        for (std::size_t j = 0; j < taps; ++j)
            s += coef[j] * src[j][k0];
        out[k0] = s;
    }
}

}  // namespace tvn::dsp
