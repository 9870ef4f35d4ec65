#pragma once
// Smoothing kernels: Savitzky-Golay filtering (coefficients, edge modes and polynomial edge
// fits), zero-padded median filtering and LOWESS with robustness iterations.
#include <cstddef>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include <QString>

namespace tvn::dsp {

enum class SavgolMode { Interp, Mirror, Constant, Nearest, Wrap };
// "interp", "mirror", "constant", "nearest", "wrap"; ValueError otherwise.
SavgolMode savgolModeFromName(const QString &name);

// Convolution coefficients of the least-squares polynomial fit over the window, evaluated (or
// differentiated `deriv` times) at the window centre.
std::vector<double> savgolCoeffs(long long windowLength, long long polyorder, long long deriv = 0, double delta = 1.0);

std::vector<double> savgolFilter(std::span<const double> x, long long windowLength, long long polyorder,
                                 long long deriv = 0, double delta = 1.0, SavgolMode mode = SavgolMode::Interp,
                                 double cval = 0.0);

// savgolFilter in mode "interp" (no derivative) over x in place, in blocks of `block` samples with
// halos of the window's reach: work memory is bounded by the block, and the numbers are those of
// the whole-trace form to the last bit. `checkpoint` runs before each block (on any thread) and
// may throw to stop.
void savgolFilterInPlace(std::span<double> x, long long windowLength, long long polyorder,
                         std::size_t block = std::size_t(1) << 18, const std::function<void()> &checkpoint = {});

// savgolFilter in mode "interp" (no derivative) over any range of a trace n long, with the numbers
// of the whole-trace form: for filtering a long trace in pieces without holding it whole.
class SavgolRange {
public:
    // ValueError when the window is longer than the trace or the polynomial order too high.
    SavgolRange(long long n, long long windowLength, long long polyorder);
    // The input samples [first, second) that output samples [lo, hi) read.
    std::pair<long long, long long> reads(long long lo, long long hi) const;
    // Output samples [lo, hi) into out; `in` holds the input samples reads(lo, hi).
    void apply(const double *in, long long lo, long long hi, double *out) const;

private:
    long long m_n, m_L, m_order;
    std::vector<double> m_c;
};

// Median over an odd window centred on each sample; samples beyond the ends count as zeros.
std::vector<double> medianFilter(std::span<const double> x, long long kernelSize = 3);

// Locally weighted linear regression of y on x (x ascending): `frac` of the points in each fit,
// tricube distance weights, `it` robustness passes with bisquare residual weights; one fitted
// value per point.
std::vector<double> lowessFit(std::span<const double> y, std::span<const double> x, double frac = 2.0 / 3.0, int it = 3,
                              double delta = 0.0);

}  // namespace tvn::dsp
