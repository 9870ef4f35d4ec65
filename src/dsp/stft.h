#pragma once
// Short-time Fourier transform of a real signal: windowed segments overlapping by `noverlap`,
// the signal extended by nperseg/2 zeros at both ends and padded with zeros to a whole number of
// segments, each segment optionally detrended, scaled by 1 / sum(window) ("spectrum"), one-sided.
#include <complex>
#include <optional>
#include <span>
#include <vector>

#include <QString>

#include "base/grid2d.h"
#include "dsp/spectral.h"

namespace tvn::dsp {

struct StftOptions {
    double fs = 1.0;
    QString window = QStringLiteral("hann");
    std::vector<double> windowParams;
    long long nperseg = 256;            // cut to the signal's length when longer
    std::optional<long long> noverlap;  // none: nperseg / 2
    std::optional<long long> nfft;      // none: nperseg
    Detrend detrend = Detrend::None;
    bool zeroBoundary = true;             // extend by nperseg/2 zeros at each end
    bool padded = true;                   // pad to a whole number of segments
    Scaling scaling = Scaling::Spectrum;  // "psd": 1 / sqrt(fs * sum(window^2))
};

// One row per frequency (y: nfft/2 + 1 of them), one column per segment (x: the segment centres,
// in seconds from the first sample).
using StftResult = Grid2D<std::complex<double>>;

// ValueError for a non-positive nperseg, an nfft below nperseg or an overlap not below nperseg.
StftResult stft(std::span<const double> x, const StftOptions &options = {});

}  // namespace tvn::dsp
