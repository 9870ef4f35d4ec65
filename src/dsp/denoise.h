#pragma once
// The trace smoothing and denoising functions a channel's denoise runner dispatches to. Each
// takes the samples and the method's parameter record (every key it reads must be present:
// KeyError otherwise) and returns a new array of the same length.
#include <span>
#include <vector>

#include <QVariant>

#include "base/dict.h"

namespace tvn::dsp {

// window_length, polyorder, deriv, delta, mode
std::vector<double> savgol_filter(std::span<const double> data, const Dict &parm);
// kernel_size (odd)
std::vector<double> medfilt(std::span<const double> data, const Dict &parm);
// frac; `time` is the samples' time axis (ascending)
std::vector<double> lowess(std::span<const double> data, std::span<const double> time, const Dict &parm);
// wavelet, mode, level (an integer or None): the two finest detail bands are removed. A
// decomposition of fewer than two levels loses only the detail bands it has; the approximation
// is always kept.
std::vector<double> wavelet_denoising(std::span<const double> data, const Dict &parm);
// block_size_sec, clip_size, whitening_pctvar, denom_threshold: non-local means through a
// one-channel recording; logs "Traces done" when finished.
std::vector<double> nlmdenioise(std::span<const double> data, long long fs, const Dict &parm);

// The recording module's own fixed filters, kept apart from the filter library's functions of
// the same names. Nothing in the program calls them.
namespace tracestore {

// Elliptic low-pass (order 4, 0.01 dB ripple, 120 dB stop band, cut-off 0.125 of Nyquist) run
// forward and backward with odd padding of 15 samples; `parm` is ignored.
std::vector<double> filtfilt(std::span<const double> data, const QVariant &parm = {});
// Butterworth low-pass through forward-backward filtering with the default padding. The first
// parameter is unused; cutoff, fs and order must be integers (TypeError naming them otherwise).
std::vector<double> butter_lowpass_filter(const QVariant &placeholder, std::span<const double> data,
                                          const QVariant &cutoff, const QVariant &fs, const QVariant &order = 5);
// Checks that cutoff and fs are integers and does nothing else.
void butter_highpass_filter(const QVariant &placeholder, std::span<const double> data, const QVariant &cutoff,
                            const QVariant &fs, const QVariant &order);

}  // namespace tracestore

}  // namespace tvn::dsp
