#pragma once
// Start values for sums of peaks. Guessing every summand from the whole data starts them all at
// the same place, and a least-squares fit from there ends in cancelling copies; each summand is
// guessed from the points around one of the data's highest distinct peaks instead.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "fit/fitmodels.h"
#include "fit/minpack.h"
#include "fit/parameters.h"

namespace tvn::fit {

struct PeakPoints {
    Vec x, y;          // the points from the valley before the peak to the valley after it, x in order
    double top = 0.0;  // the peak's height
};

// The data split at the valleys between its `count` most prominent peaks (prominence as
// topographers and scipy's find_peaks define it: the height above the higher of the two lowest
// points reached before a higher point, or the edge, on either side), ordered by height, highest
// first. Fewer than `count` when the data has fewer peaks; points with a non-finite x or y are left
// out; linear in the number of points.
std::vector<PeakPoints> distinctPeaks(std::span<const double> y, std::span<const double> x, std::size_t count);

// Start values of the sum models[0] + models[1] + ..., each with its prefix: peak models take the
// guess from their own peak, the highest for the first; other models, and peak models beyond the
// data's peaks, guess from the whole data (the latter spread over the highest peak's width, so no
// two start alike).
Parameters guessSum(const std::vector<const FitModelFactory *> &models, const std::vector<std::string> &prefixes,
                    std::span<const double> y, std::span<const double> x);

// The varied parameters whose standard error exceeds their magnitude `factor` times or more: the data
// leave them undetermined (typically copies of one peak cancelling each other).
std::vector<std::string> undeterminedParameters(const Parameters &fitted, double factor = 1000.0);

}  // namespace tvn::fit
