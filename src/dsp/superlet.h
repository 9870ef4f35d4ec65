#pragma once
// The superlet transform: at each frequency a set of Morlet wavelets whose cycle counts grow
// (c1, 2 c1, ... for multiplicative orders), convolved with the signal, and their magnitudes
// combined by geometric mean. The order grows linearly with frequency from orderMin to orderMax
// (adaptive superlets). Each wavelet is a sampled complex Morlet cut at five time spreads; the
// convolutions run through FFTs over working windows of a fixed length (overlap-save), so the
// memory is the downsampled map plus one window per thread whatever the signal's length, and the
// map equals one convolution over the whole signal. Frequency rows run on the executor.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/grid2d.h"

namespace tvn {
class JobContext;
}

namespace tvn::dsp {

struct SuperletOptions {
    double fs = 1.0;      // sampling rate in Hz
    double ds = 1000;     // at most this many time columns in the image (bins averaged)
    double endfs = 5000;  // the highest frequency of the map, at most fs / 2
    double startfs = 0;   // the lowest; 0: endfs / nfreqs
    int nfreqs = 50;      // frequency rows, evenly spaced
    double c1 = 3;        // cycles of the first wavelet
    int orderMin = 1;
    int orderMax = 5;
    bool multiplicative = true;  // cycles c1 * i; else c1 + i - 1
    bool basenorm = false;       // divide each row by its mean over time
    // Samples per working window; 0 picks a power of two of about four wavelet lengths. Any
    // length gives the same map (to rounding).
    std::size_t window = 0;
};

// One row per frequency (y, row 0 the lowest), one column per time bin; no x (the extent spans
// the time).
struct SuperletMap : Grid2D<double> {
    std::array<double, 4> extent{};  // left, right (s from the first sample), bottom, top (Hz)
};

// Fills out[0, count) with samples first .. first + count - 1; called from several threads at once.
using SampleReader = std::function<void(std::size_t first, std::size_t count, double *out)>;

// The bytes a map of n samples holds at its peak: the map and one working window per thread.
// ValueError as superletsrun for options it refuses.
std::uint64_t superletBytes(std::size_t n, const SuperletOptions &options);

// ValueError for an empty signal, fs <= 0, or a frequency range that is empty below fs / 2.
// Non-finite samples count as the mean. Inside a job, `job` gets the progress and stops the run
// at its next window when cancelled (JobCancelled).
SuperletMap superletsrun(std::size_t n, const SampleReader &read, const SuperletOptions &options,
                         JobContext *job = nullptr);
SuperletMap superletsrun(std::span<const double> x, const SuperletOptions &options = {});

}  // namespace tvn::dsp
