#pragma once
// exp over a whole array: four or eight values at a time through the C library's vector exp where the
// processor has AVX2 or AVX-512 (within 4 ulp of the scalar exp, as numpy's SIMD exp), the scalar exp
// elsewhere. `out` may alias `in`.
#include <span>

namespace tvn::expr {

void expInto(std::span<const double> in, std::span<double> out);

}  // namespace tvn::expr
