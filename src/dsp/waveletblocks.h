#pragma once
// Wavelet smoothing of long traces in blocks: the decomposition to the deepest level the length
// allows (symmetric extension), the finest detail bands set to zero and the reconstruction, with
// work memory bounded by the block size instead of the trace's length.
#include <cstddef>
#include <functional>
#include <span>

#include "dsp/wavelet.h"

namespace tvn::dsp {

struct WaveletBlocking {
    std::size_t block = std::size_t(1) << 18;    // output samples per block of the second pass
    std::size_t deepCap = std::size_t(1) << 16;  // longest approximation kept whole between the passes
    std::function<void()> checkpoint;            // called before each block, on any thread; may throw to stop
};

// The first x.size() samples of waverec(wavedec(x) with the `dropped` finest detail bands zeroed),
// the same numbers to the last bit, into out (x's length). A first pass computes the approximation
// at the first level no longer than deepCap, and from it the deep levels whole; the second pass
// rebuilds each output block from that level down, computing the details it needs from the trace
// with halos of the filter's reach at every level. Traces shorter than two blocks take the
// whole-trace form.
void waveletDropFinest(std::span<const double> x, const Wavelet &w, int dropped, std::span<double> out,
                       const WaveletBlocking &blocking = {});
void waveletDropFinest(std::span<const float> x, const Wavelet &w, int dropped, std::span<double> out,
                       const WaveletBlocking &blocking = {});

}  // namespace tvn::dsp
