#pragma once
// exp and log over a whole array: four or eight values at a time through the C library's vector
// functions where the processor has AVX2 or AVX-512 (within 4 ulp of the scalar ones, as numpy's
// SIMD exp), the scalar functions elsewhere. `out` may alias `in`.
#include <span>

namespace tvn::expr {

void expInto(std::span<const double> in, std::span<double> out);
void logInto(std::span<const double> in, std::span<double> out);

}  // namespace tvn::expr
