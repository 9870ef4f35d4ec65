/*
 * Does the pixel arithmetic behind the camera regions, without any widgets. A shape becomes either
 * a block of whole rows and columns, which is summed or copied directly, or a rotated band, which
 * is interpolated into samples and then reduced across its width. Pixel access goes through one
 * dispatcher that picks the stored type and hands a typed pointer to the loop, and every result is
 * in double except the float copy made for drawing. The pixel functions check shape and contiguity
 * before they touch memory.
 */
#include "camera/regionmath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <numbers>
#include <tuple>

#include "base/errors.h"
#include "base/executor.h"

namespace tvn::camera {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Calls f(const T *) with the array's first element in its stored type; the array must be a
// C-contiguous 2-D block (pixel arrays of camera frames are).
template <class F> void visitPixels(const NdArray &a, F &&f)
{
    // The type is chosen once per call and f is compiled for each one, so the inner loops carry no
    // switch. Dates are read as their 64-bit integers and booleans as bytes; f must therefore
    // accept a pointer to any of these types.
    switch (a.dtype()) {
    case DType::Float64:
        return f(reinterpret_cast<const double *>(a.bytes()));
    case DType::Float32:
        return f(reinterpret_cast<const float *>(a.bytes()));
    case DType::Int64:
    case DType::DateTime64:
        return f(reinterpret_cast<const std::int64_t *>(a.bytes()));
    case DType::Int32:
        return f(reinterpret_cast<const std::int32_t *>(a.bytes()));
    case DType::Int16:
        return f(reinterpret_cast<const std::int16_t *>(a.bytes()));
    case DType::Int8:
        return f(reinterpret_cast<const std::int8_t *>(a.bytes()));
    case DType::UInt8:
    case DType::Bool:
        return f(reinterpret_cast<const std::uint8_t *>(a.bytes()));
    case DType::UInt16:
        return f(reinterpret_cast<const std::uint16_t *>(a.bytes()));
    case DType::UInt32:
        return f(reinterpret_cast<const std::uint32_t *>(a.bytes()));
    case DType::UInt64:
        return f(reinterpret_cast<const std::uint64_t *>(a.bytes()));
    case DType::Object:
    case DType::Category:
        break;
    }
    throw TypeError(QStringLiteral("camera pixels of type %1 cannot be read").arg(dtypeName(a.dtype())));
}

void require2d(const NdArray &a)
{
    if (a.ndim() != 2)
        throw ValueError(QStringLiteral("a camera region needs a 2-D pixel array, not %1-D").arg(a.ndim()));
    // The loops find a pixel at row * columns + column from the first element, which is wrong for
    // an array with gaps or another stride.
    if (!a.isContiguous())
        throw ValueError(QStringLiteral("a camera region needs contiguous pixels"));
}

}  // namespace

Reduce reduceFromText(const QString &method)
{
    // The comparison is exact and case-sensitive, so "Mean" sums.
    return method == QLatin1String("mean") ? Reduce::Mean : Reduce::Sum;
}

PixelBlock coveredBlock(const QRectF &box, long long rows, long long cols)
{
    // Normalized first, so a box dragged to a negative width or height still has its top above its
    // bottom and its left before its right.
    const QRectF b = box.normalized();
    return {fastview::coveredPixels(b.top(), b.bottom(), rows), fastview::coveredPixels(b.left(), b.right(), cols)};
}

void reduceRows(const NdArray &a, const PixelBlock &block, Reduce how, std::span<double> out)
{
    require2d(a);
    const long long ncols = a.shape()[1];
    const std::size_t w = std::size_t(block.cols.size());
    if (out.size() != w)
        throw ValueError(QStringLiteral("the output holds %1 values for %2 columns").arg(out.size()).arg(w));
    // Needed because the loop below adds to what is there, and the caller's buffer may hold old
    // values.
    std::fill(out.begin(), out.end(), 0.0);
    if (block.rows.stop > a.shape()[0] || block.cols.stop > ncols)
        throw IndexError(QStringLiteral("the block leaves the region"));
    // Row after row, as numpy reduces over the first axis.
    visitPixels(a, [&](const auto *p) {
        // A NaN pixel makes its whole column NaN here, unlike in reduceAcross, which leaves NaN
        // samples out.
        for (long long r = block.rows.first; r < block.rows.stop; ++r) {
            const auto *row = p + r * ncols + block.cols.first;
            for (std::size_t c = 0; c < w; ++c)
                out[c] += double(row[c]);
        }
    });
    if (how == Reduce::Mean) {
        const double n = double(block.rows.size());
        // A column holding 2, 4 and 6 gives 4 as mean and 12 as sum. Over no rows the mean is NaN,
        // while a sum stays 0.
        for (double &v : out)
            v = n > 0 ? v / n : kNaN;
    }
}

std::vector<double> reduceRows(const NdArray &a, const PixelBlock &block, Reduce how)
{
    std::vector<double> out(std::size_t(block.cols.size()));
    reduceRows(a, block, how, out);
    return out;
}

std::vector<double> blockValues(const NdArray &a, const PixelBlock &block)
{
    require2d(a);
    const long long ncols = a.shape()[1];
    if (block.rows.stop > a.shape()[0] || block.cols.stop > ncols)
        throw IndexError(QStringLiteral("the block leaves the region"));
    std::vector<double> out;
    out.reserve(std::size_t(block.rows.size() * block.cols.size()));
    visitPixels(a, [&](const auto *p) {
        // Row by row, so the value of row r and column c of the block lies at r * block columns +
        // c.
        for (long long r = block.rows.first; r < block.rows.stop; ++r)
            for (long long c = block.cols.first; c < block.cols.stop; ++c)
                out.push_back(double(p[r * ncols + c]));
    });
    return out;
}

BandSamples sampleBand(const NdArray &a, QPointF pos, double length, double width, double angleDegrees)
{
    require2d(a);
    BandSamples band;
    // The negated comparisons also catch a NaN length or width. The band is then returned without
    // samples, which reduceAcross turns into an empty result.
    if (!(length > 0) || !(width > 0) || !std::isfinite(pos.x()) || !std::isfinite(pos.y()))
        return band;
    const long long rows = a.shape()[0], cols = a.shape()[1];
    // About one sample per pixel, rounded up: a length of 10.4 gives 11 steps of about 0.945. The
    // small subtraction keeps rounding noise such as 10.0000000001 from adding an eleventh step.
    band.along = int(std::ceil(length - 1e-9));
    band.across = int(std::ceil(width - 1e-9));
    band.values.resize(std::size_t(band.along) * std::size_t(band.across));
    const double t = angleDegrees * std::numbers::pi / 180, co = std::cos(t), si = std::sin(t);
    const double du = length / band.along, dv = width / band.across;
    visitPixels(a, [&](const auto *p) {
        auto px = [&](long long r, long long c) { return double(p[r * cols + c]); };
        for (int i = 0; i < band.along; ++i)
            for (int j = 0; j < band.across; ++j) {
                // Samples sit in the middle of their steps; u runs along the band and v across it.
                // The next line rotates them about pos: at 0 degrees x grows with u, at 90 degrees
                // y grows with u and x falls with v.
                const double u = (i + 0.5) * du, v = (j + 0.5) * dv;
                const double x = pos.x() + co * u - si * v, y = pos.y() + si * u + co * v;
                double value = kNaN;
                // Points outside the image keep NaN instead of an edge value, so that reduceAcross
                // can leave them out of the mean.
                if (x >= 0 && y >= 0 && x <= double(cols) && y <= double(rows)) {
                    // Between pixel centres; the outer half pixel takes the edge pixel's value.
                    const double fx = std::clamp(x - 0.5, 0.0, double(cols - 1));
                    const double fy = std::clamp(y - 0.5, 0.0, double(rows - 1));
                    const long long c0 = std::min((long long)fx, cols - 1), r0 = std::min((long long)fy, rows - 1);
                    // On the last column or row the neighbour is the pixel itself, which keeps the
                    // read inside the array.
                    const long long c1 = std::min(c0 + 1, cols - 1), r1 = std::min(r0 + 1, rows - 1);
                    const double wx = fx - double(c0), wy = fy - double(r0);
                    value = (1 - wy) * ((1 - wx) * px(r0, c0) + wx * px(r0, c1)) +
                            wy * ((1 - wx) * px(r1, c0) + wx * px(r1, c1));
                }
                band.values[std::size_t(i) * std::size_t(band.across) + std::size_t(j)] = value;
            }
    });
    return band;
}

std::vector<double> reduceAcross(const BandSamples &band, Reduce how)
{
    std::vector<double> out(std::size_t(band.along), kNaN);
    for (int i = 0; i < band.along; ++i) {
        double sum = 0;
        int n = 0;
        for (int j = 0; j < band.across; ++j) {
            const double v = band.values[std::size_t(i) * std::size_t(band.across) + std::size_t(j)];
            if (!std::isnan(v)) {
                sum += v;
                ++n;
            }
        }
        // Only the samples inside the image count: 3, NaN and 5 give a mean of 4. A step without
        // any stays NaN, even for a sum, which background uses to recognise a band outside the
        // image.
        if (n > 0)
            out[std::size_t(i)] = how == Reduce::Mean ? sum / n : sum;
    }
    return out;
}

namespace {

// Extremes of each block of rows, then of the blocks; `out` (may be null) gets the floats.
std::pair<double, double> scanPixels(const NdArray &a, float *out)
{
    require2d(a);
    const std::size_t rows = std::size_t(a.shape()[0]), cols = std::size_t(a.shape()[1]);
    std::pair<double, double> total{kNaN, kNaN};
    if (rows == 0 || cols == 0)
        return total;
    std::mutex lock;
    // total starts as NaN, against which every comparison is false, so the first finished block
    // has to be taken over without comparing.
    bool first = true, sawNaN = false;
    visitPixels(a, [&](const auto *p) {
        tvn::parallelFor(rows, 64, [&](std::size_t r0, std::size_t r1) {
            double lo = std::numeric_limits<double>::infinity(), hi = -lo;
            bool nan = false;
            for (std::size_t i = r0 * cols; i < r1 * cols; ++i) {
                const double v = double(p[i]);
                // Each block writes only its own index range, so this needs no lock; the lock
                // below covers just the merging of the extremes.
                if (out)
                    out[i] = float(v);
                if (v < lo)
                    lo = v;
                if (v > hi)
                    hi = v;
                // NaN is the only value unequal to itself. It is tracked separately because the
                // comparisons above pass over it silently.
                nan |= v != v;
            }
            const std::lock_guard<std::mutex> guard(lock);
            sawNaN |= nan;
            if (first || lo < total.first)
                total.first = lo;
            if (first || hi > total.second)
                total.second = hi;
            first = false;
        });
    });
    // One NaN anywhere makes both extremes NaN, and the caller must then choose a range itself.
    if (sawNaN)
        return {kNaN, kNaN};
    return total;
}

}  // namespace

FloatImage floatImage(const NdArray &a)
{
    require2d(a);
    FloatImage img;
    img.pixels = std::make_shared<std::vector<float>>(std::size_t(a.size()));
    // Copies and finds the extremes in a single pass. The extremes come from the stored values,
    // before they are rounded to float.
    std::tie(img.min, img.max) = scanPixels(a, img.pixels->data());
    return img;
}

std::pair<double, double> pixelRange(const NdArray &a)
{
    return scanPixels(a, nullptr);
}

WavelengthLine fitWavelength(std::span<const double> wavelength, long long n)
{
    if (wavelength.empty())
        throw ValueError(QStringLiteral("the region has no wavelengths"));
    if (n < 1)
        throw ValueError(QStringLiteral("the region has no pixel columns"));
    const double first = wavelength.front(), last = wavelength.back();
    if (n == 1)
        return {0, (first + last) / 2};
    // The line runs through the first and last wavelength only, over n columns: 500 to 600 over
    // 101 columns gives a slope of 1 and starts at 500. A single column has no slope, so the case
    // above uses the midpoint and avoids dividing by zero.
    return {(last - first) / double(n - 1), first};
}

}  // namespace tvn::camera
