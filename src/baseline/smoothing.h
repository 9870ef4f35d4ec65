#pragma once
// Smoothing kernels and moving filters shared by several families.
#include "baseline/solvers.h"

namespace tvn::baseline {

// The normalised mollifier exp(-1 / (1 - x^2)) on 2 * h + 1 points.
Vec mollifierKernel(std::size_t h);
// A normalised Gaussian of `size` points centred on the middle.
Vec gaussianKernel(std::size_t size, double sigma);
// Median over [i - h, i + h], the ends extended by their edge values. O(n h) worst case.
Vec movingMedianNearest(CSpan y, std::size_t h);
// Mean over [i - h, i + h], the ends mirrored with the edge sample repeated.
Vec movingAverageReflect(CSpan y, std::size_t h);

}  // namespace tvn::baseline
