#pragma once
// Welch power spectral density of a real signal as mlab.psd computes it: segments of NFFT
// samples overlapping by noverlap, each detrended, windowed and transformed at pad_to points,
// their power averaged. Axes::psd draws the result in decibels.
#include <optional>
#include <span>
#include <vector>

#include <QString>

namespace tvn::plot {

struct PsdOptions {
    std::optional<long long> nfft;      // NFFT; none: 256
    std::optional<double> fs;           // Fs; none: 2
    std::optional<double> fc;           // Fc, added to the frequencies by Axes::psd; none: 0
    QString detrend = "none";           // "none", "default"/"mean"/"constant", "linear"
    std::vector<double> window;         // NFFT values; empty: the symmetric Hann window (np.hanning)
    std::optional<long long> noverlap;  // none: 0
    std::optional<long long> padTo;     // pad_to; none: NFFT
    QString sides = "default";          // "default" (one-sided for real data), "onesided", "twosided"
    std::optional<bool> scaleByFreq;    // scale_by_freq; none: true (density per Hz)
};

struct PsdResult {
    std::vector<double> pxx;
    std::vector<double> freqs;
};

// mlab.psd. A signal shorter than NFFT is padded with zeros to NFFT. ValueError for NFFT < 1,
// noverlap outside [0, NFFT), pad_to < 1, a window of another length than NFFT, and unknown
// sides or detrend names.
PsdResult psd(std::span<const double> x, const PsdOptions &options = {});

// np.hanning(m): the symmetric Hann window.
std::vector<double> hanning(long long m);

}  // namespace tvn::plot
