#pragma once
// The trace smoothing and denoising functions a channel's denoise runner dispatches to. Each
// takes the samples and the method's parameter record (every key it reads must be present:
// KeyError otherwise) and returns a new array of the same length.
#include <span>
#include <vector>

#include <QVariant>

#include "core/dict.h"

namespace tvn {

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
// one-channel recording; writes "Traces done" to standard output when finished.
std::vector<double> nlmdenioise(std::span<const double> data, long long fs, const Dict &parm);

}  // namespace tvn
