#pragma once
// The front end's fast way over quiet stretches. An extreme is a candidate only next to a jump of
// at least the fluctuation between two consecutive extremes, and on a recording almost every
// stretch of a few dozen samples spans less than that: none of its extremes can then be a
// candidate, so only how many extremes it holds and which are the last two matter. This finds
// them for whole chunks of samples at a time in vectors, leaving every chunk that holds a jump
// to the sample-by-sample scan.
#include <cstdint>

namespace tvn::toolbox::detail {

// Samples per chunk.
inline constexpr std::int64_t kQuietChunk = 32;

struct QuietStretch {
    std::int64_t samples = 0;   // samples passed over: whole chunks from the start
    std::int64_t extremes = 0;  // extremes among them
    std::int64_t last[2] = {};  // the last two extremes among them (last[1] the last), relative
    double value[2] = {};       // their values
};

// From y[0] on, whole chunks of kQuietChunk samples, as long as each chunk's samples and the last
// extreme before it (value `ref`) span less than `fluctuation`; at most `limit` samples. Reads
// y[-1] to y[limit]. An extreme is a sample no lower than both neighbours or no higher than both
// (NaN is none). Passes over nothing without AVX2.
QuietStretch quietStretch(const float *y, std::int64_t limit, double ref, double fluctuation);
QuietStretch quietStretch(const double *y, std::int64_t limit, double ref, double fluctuation);

}  // namespace tvn::toolbox::detail
