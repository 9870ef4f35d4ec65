/*
 * Builds camera items from a formula, so that tests know each pixel's value in advance and need no
 * file on disk. makeStack calls the caller's function through pixels, once for each region of each
 * frame, and wraps the arrays in regions, frames and finally the item. A single wavelength axis,
 * as long as the widest region, is shared by the item and all its regions.
 */
#pragma once
// Camera items built in memory: frames of named regions, each a rows x columns pixel array of one
// element type filled by a function of (frame, row, column), with a wavelength axis over the
// columns.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "data/framestack.h"

namespace tvn::camera::testing {

struct RegionSpec {
    QString name;
    long long rows, cols;
};

// Stores row by row: with 40 columns, row 2, column 3 is element 83.
inline NdArray pixels(DType type, long long rows, long long cols, const std::function<double(long long, long long)> &f)
{
    NdArray a = NdArray::allocate(type, {rows, cols});
    for (long long r = 0; r < rows; ++r)
        for (long long c = 0; c < cols; ++c) {
            const double v = f(r, c);
            const std::int64_t i = r * cols + c;
            // Converting to uint16 drops the fraction, so f should stay within 0 to 65535 for that
            // type. Types other than UInt16 and Float32 are written as double.
            switch (type) {
            case DType::UInt16:
                a.mutableSpan<std::uint16_t>()[std::size_t(i)] = std::uint16_t(v);
                break;
            case DType::Float32:
                a.mutableSpan<float>()[std::size_t(i)] = float(v);
                break;
            default:
                a.mutableSpan<double>()[std::size_t(i)] = v;
            }
        }
    return a;
}

// `frames` frames "Frame1", ...; wavelengths first + (last - first) * (c / (n - 1))^curve.
inline std::shared_ptr<FramestackData> makeStack(int frames, const std::vector<RegionSpec> &regions, DType type,
                                                 const std::function<double(int, long long, long long)> &value,
                                                 double first = 500, double last = 700, double curve = 1)
{
    auto item = std::make_shared<FramestackData>();
    item->setFileinfo(Dict{{"filename", "synthetic.spe"}});
    // Starting from 1 gives the axis a point even when there are no regions.
    long long width = 1;
    for (const RegionSpec &r : regions)
        width = std::max(width, r.cols);
    NdArray axis = NdArray::allocate(DType::Float64, {width});
    // For three columns from 500 to 700, curve 1 gives 500, 600, 700 and curve 2 gives 500, 550,
    // 700. A single column takes first, which avoids dividing zero by zero.
    for (long long c = 0; c < width; ++c)
        axis.mutableSpan<double>()[std::size_t(c)] =
            width > 1 ? first + (last - first) * std::pow(double(c) / double(width - 1), curve) : first;
    auto shared = std::make_shared<const NdArray>(axis);
    item->setWavelength(shared);
    for (int f = 0; f < frames; ++f) {
        auto map = std::make_shared<RoiMap>();
        for (const RegionSpec &r : regions) {
            auto roi = std::make_shared<TvnROI>(
                pixels(type, r.rows, r.cols, [&](long long row, long long col) { return value(f, row, col); }),
                Dict{{"x", qlonglong(0)}, {"width", qlonglong(r.cols)}, {"xBinning", qlonglong(1)}});
            roi->setWavelength(shared);
            map->insert(r.name, roi);
        }
        const QString name = QStringLiteral("Frame%1").arg(f + 1);
        item->insert(name, std::make_shared<FramestackFrame>(map, name));
    }
    return item;
}

}  // namespace tvn::camera::testing
