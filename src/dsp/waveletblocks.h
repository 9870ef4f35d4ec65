#pragma once
// Wavelet smoothing of long traces in blocks: the decomposition to the deepest level the length
// allows (symmetric extension), the finest detail bands set to zero and the reconstruction, with
// work memory bounded by the block size instead of the trace's length.
#include <cstddef>
#include <functional>
#include <memory>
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

// The same numbers for any range of output samples, so that a caller can filter a long trace in
// pieces, in any order and on any thread, without an output as long as the trace: construction
// runs the first pass (the deep levels, a few bytes per thousand samples); each range costs its
// length plus halos of the filter's reach. The trace must outlive the object.
class WaveletDropFinestRange {
public:
    WaveletDropFinestRange(std::span<const double> x, const Wavelet &w, int dropped,
                           const WaveletBlocking &blocking = {});
    WaveletDropFinestRange(std::span<const float> x, const Wavelet &w, int dropped,
                           const WaveletBlocking &blocking = {});
    ~WaveletDropFinestRange();
    WaveletDropFinestRange(const WaveletDropFinestRange &) = delete;
    WaveletDropFinestRange &operator=(const WaveletDropFinestRange &) = delete;

    // Work arrays that one thread reuses from range to range.
    class Scratch {
    public:
        Scratch();
        ~Scratch();

    private:
        friend class WaveletDropFinestRange;
        struct Work;
        std::unique_ptr<Work> m;
    };

    std::size_t size() const;
    // Bytes kept between ranges (the deep levels, or the whole output of a short trace).
    std::size_t keptBytes() const;
    // Output samples [lo, hi) into out (hi - lo long); thread-safe. ValueError outside the trace.
    void range(std::size_t lo, std::size_t hi, std::span<double> out) const;
    void range(std::size_t lo, std::size_t hi, std::span<double> out, Scratch &scratch) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace tvn::dsp
