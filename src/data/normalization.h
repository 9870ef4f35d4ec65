#pragma once
// Rescaling of a numeric array as a whole: min-max onto [0, 1] and z-scores.
#include <span>
#include <vector>

namespace tvn {

// (x - min) / (max - min) over all elements; a constant array gives NaN everywhere (0 / 0) and
// one NaN element makes every result NaN. ValueError for an empty array.
std::vector<double> normlization(std::span<const double> data);

// (x - mean) / std with the population standard deviation (divisor n); an empty array gives an
// empty result.
std::vector<double> standardization(std::span<const double> data);

}  // namespace tvn
