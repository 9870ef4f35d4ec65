#pragma once
// The fit kernels' exp and log over whole arrays: the expression engine's vector exp (expr/vecmath.h), so
// typed formulas and the built-in models round alike.
#include <span>

#include "expr/vecmath.h"

namespace tvn::fit {

using expr::expInto;
using expr::logInto;

// Plain loops run on every point of every evaluation also compiled for AVX-512 and AVX2 and picked
// at load time: the same IEEE operations in the same order (no fused multiply-add: the layer is
// built without contraction), eight or four lanes instead of two, so the numbers do not depend on
// the machine.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TVN_FIT_WIDE __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define TVN_FIT_WIDE
#endif

// Whether every value is finite: one pass without an exit per value, so it runs in vectors (it
// checks the residuals and derivatives of every evaluation).
bool allFinite(std::span<const double> v);

}  // namespace tvn::fit
