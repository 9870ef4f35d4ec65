#pragma once
// The inner sums of the FIR stages (wavelet bands, Savitzky-Golay): many outputs, each the sum of
// a few taps over its own samples, added in the tap order of the whole-trace form.
#include <cstddef>

namespace tvn::dsp {

// out[k] = 0.0 + coef[0] * src[0][k] + coef[1] * src[1][k] + ... + coef[taps-1] * src[taps-1][k]
// for k in [0, m), each sum from the left. The outputs are computed side by side in registers (AVX2
// where the processor has it, picked at load time): the same IEEE operations in the same order,
// without fused multiply-add, so the numbers are those of the plain loop on every machine.
void tapSums(std::size_t taps, const double *coef, const double *const *src, std::size_t m, double *out);

}  // namespace tvn::dsp
