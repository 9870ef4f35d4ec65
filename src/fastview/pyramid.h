#pragma once
// A min/max pyramid over a channel's samples: level 0 keeps the extremes of every kBin0 samples,
// each level above those of kFanout bins of the one below. Any index range's extremes then cost at
// most two partial bins per level plus two partial raw bins, whatever its length. Over a reader
// that gives extremes of its own the pyramid keeps no levels and asks the reader; over any other
// reader the levels are made by reading every sample once, in pieces.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "fastview/samplesource.h"

namespace tvn::fastview {

class MinMaxPyramid {
public:
    static constexpr std::size_t kBin0 = 64;
    static constexpr std::size_t kFanout = 8;

    MinMaxPyramid() = default;
    // Builds every level; the level-0 pass runs on the executor. NaN samples are left out.
    explicit MinMaxPyramid(const SampleSource &source);

    std::size_t sampleCount() const { return m_source.size(); }
    const SampleSource &source() const { return m_source; }
    std::size_t levelCount() const { return m_levels.size(); }
    // Bytes held by the pyramid itself (the samples are not counted).
    std::size_t memoryBytes() const;

    // Extremes of samples [begin, end) (clamped to the data).
    MinMax range(std::size_t begin, std::size_t end) const;
    // Extremes of all samples, from the top level.
    MinMax total() const { return m_total; }

private:
    // Interleaved (min, max) pairs per bin, in double when the samples are double, else float.
    struct Level {
        std::vector<float> f;
        std::vector<double> d;
        std::size_t bins = 0;
    };
    SampleSource m_source;
    std::vector<Level> m_levels;
    bool m_askReader = false;  // the reader gives the extremes itself
    MinMax m_total{1, 0};
};

}  // namespace tvn::fastview
