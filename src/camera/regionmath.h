#pragma once
// Read-outs of camera regions: row reductions over a block of a frame's pixel array and samples
// along a band, straight from the frame's own buffer (any pixel type, never copied), plus the
// straight-line pixel-to-wavelength fit. Arrays are rows x columns as stored; the image shows
// them with x = column and y = row, one unit per pixel.
#include <memory>
#include <span>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QString>

#include "base/ndarray.h"
#include "fastview/rectroi.h"

namespace tvn::camera {

using fastview::PixelRange;

enum class Reduce { Mean, Sum };
// "mean" averages; any other method sums.
Reduce reduceFromText(const QString &method);

// The pixels of a rows x columns array whose centres lie inside `box` (image coordinates).
struct PixelBlock {
    PixelRange rows, cols;
};
PixelBlock coveredBlock(const QRectF &box, long long rows, long long cols);

// For every column of `block.cols`, the mean or sum of a[r, c] over the rows of `block.rows`
// (a 2-D array of any numeric type); `out` holds block.cols.size() values. A block without rows
// gives NaN means and zero sums.
void reduceRows(const NdArray &a, const PixelBlock &block, Reduce how, std::span<double> out);
std::vector<double> reduceRows(const NdArray &a, const PixelBlock &block, Reduce how);

// The rows x columns values of a block, row-major, as doubles.
std::vector<double> blockValues(const NdArray &a, const PixelBlock &block);

// A band: the rectangle of a region's state (position, size, angle in degrees about the position)
// drawn at `offset`. Sampled at ceil(length) steps along it and ceil(width) across, each at the
// centre of its cell, bilinear between pixel centres; NaN off the image.
struct BandSamples {
    int along = 0, across = 0;
    std::vector<double> values;  // along x across, row-major (one row per step along)
};
BandSamples sampleBand(const NdArray &a, QPointF pos, double length, double width, double angleDegrees);

// For every step along the band, the mean or sum of its samples across, off-image samples left
// out (NaN when a step has none).
std::vector<double> reduceAcross(const BandSamples &band, Reduce how);

// The pixels as floats for drawing, with the smallest and largest value (NaN when any pixel is
// NaN, as numpy's min and max), in one pass over the rows on every core.
struct FloatImage {
    std::shared_ptr<std::vector<float>> pixels;
    double min = 0, max = 0;
};
FloatImage floatImage(const NdArray &a);
// Only the extremes (for pixels drawn from their own float buffer).
std::pair<double, double> pixelRange(const NdArray &a);

// x -> m x + c through (0, first wavelength) and (n - 1, last wavelength), the least-squares
// line of those two points; for n = 1 the minimum-norm solution (m = 0, c = their mean).
struct WavelengthLine {
    double m = 0, c = 0;
    double operator()(double x) const { return m * x + c; }
};
// ValueError for an empty wavelength array or n < 1.
WavelengthLine fitWavelength(std::span<const double> wavelength, long long n);

}  // namespace tvn::camera
