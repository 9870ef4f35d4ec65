#pragma once
// The superlet transform: at each frequency a set of Morlet wavelets whose cycle counts grow
// (c1, 2 c1, ... for multiplicative orders), convolved with the signal, and their magnitudes
// combined by geometric mean. The order grows linearly with frequency from orderMin to orderMax
// (adaptive superlets). Convolutions run through FFTs of the cached plans, the frequency rows on
// the executor.
#include <array>
#include <span>
#include <vector>

#include "base/grid2d.h"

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
};

// One row per frequency (y, row 0 the lowest), one column per time bin; no x (the extent spans
// the time).
struct SuperletMap : Grid2D<double> {
    std::array<double, 4> extent{};  // left, right (s from the first sample), bottom, top (Hz)
};

// ValueError for an empty signal, fs <= 0, or a frequency range that is empty below fs / 2.
SuperletMap superletsrun(std::span<const double> x, const SuperletOptions &options = {});

}  // namespace tvn::dsp
