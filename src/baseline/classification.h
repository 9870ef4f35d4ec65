#pragma once
// Building blocks of the classification baselines: a mask marks baseline samples (true) and peak
// samples (false); the baseline follows the data on baseline samples and is interpolated across
// each peak stretch.
#include <cstdint>
#include <utility>
#include <vector>

#include "baseline/methods.h"
#include "baseline/solvers.h"

namespace tvn::baseline::classification {

using Mask = std::vector<std::uint8_t>;

// Drops baseline stretches shorter than `minLength` (a stretch touching an end counts minLength / 2
// extra samples) and then turns lone peak samples between two baseline samples into baseline.
void refineMask(Mask &mask, std::int64_t minLength);

// The peak stretches as [start, end] index pairs, each widened by one sample onto the baseline
// sample on either side where there is one (a stretch at an end of the data keeps that end).
std::vector<std::pair<std::size_t, std::size_t>> peakSegments(const Mask &mask);

// A copy of y with the inside of every peak stretch replaced by a straight line between the means
// of y over [start - hw, start + hw] and [end - hw, end + hw]; the stretch's end samples keep y.
Vec averagedInterp(CSpan x, CSpan y, const Mask &mask, std::size_t interpHalfWindow);

// Repeats power < mean + numStd * std (ddof 1) over the samples still below it until the set
// settles; true marks the samples below.
Mask iterThreshold(CSpan power, double numStd);

// Standard deviation over [i - hw, i + hw] with the data mirrored about its ends (edge sample
// not repeated), by a running update: O(n) for any window.
Vec paddedRollingStd(CSpan y, std::size_t halfWindow, int ddof);

// The Haar and Ricker wavelets on `points` samples, and one scale of the continuous wavelet
// transform of `data` (convolution with the reversed wavelet, output as long as the data).
Vec haarWavelet(std::size_t points, std::int64_t scale);
Vec rickerWavelet(std::size_t points, double a);
Vec cwtHaar(CSpan data, std::int64_t scale);
Vec cwtRicker(CSpan data, double scale);
// The samples [begin, begin + count) of cwtRicker(data, scale); wide wavelets go through an FFT.
Vec cwtRickerRange(CSpan data, double scale, std::size_t begin, std::size_t count);

// One round of the Gaussian fit to the histogram of wavelet coefficients: the bins fitted, the
// start values (height, log10 sigma) and the fitted height and sigma.
struct HistogramRound {
    std::size_t binsFitted = 0;
    double startHeight = 0, startLogSigma = 0;
    double height = 0, sigma = 0;
};

// The noise width of wavelet coefficients: a zero-centred Gaussian fitted to their histogram,
// the bin count following the fitted width, and the multiple of it that bounds baseline
// coefficients (grown by the area the histogram has outside three widths).
struct CoefficientThreshold {
    std::vector<HistogramRound> rounds;
    double sigma = 0;
    double numSigma = 0;
    double limit() const { return numSigma * sigma; }
};
CoefficientThreshold gaussianThreshold(CSpan w);

// cwt_br's intermediate steps, for tests and diagnosis.
struct CwtBrSteps {
    std::vector<std::int64_t> scalesTried;
    std::int64_t scale = 0;
    CoefficientThreshold threshold;
    Mask initialMask;  // after the length refinement
};
FitResult cwtBrWithSteps(CSpan y, CSpan x, const Dict &params, CwtBrSteps *steps);

}  // namespace tvn::baseline::classification
