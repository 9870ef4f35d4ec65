#pragma once
// Smoothing kernels shared by several families.
#include "baseline/solvers.h"

namespace tvn::baseline {

// The normalised mollifier exp(-1 / (1 - x^2)) on 2 * h + 1 points.
Vec mollifierKernel(std::size_t h);

}  // namespace tvn::baseline
