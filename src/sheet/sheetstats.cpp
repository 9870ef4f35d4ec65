/*
 * Computes one statistic over a frame's columns, its rows or all its cells. computeStatistic first
 * views every column as doubles through doublesOf, then gathers each set of values into a scratch
 * vector that reduce may reorder. Columns and rows are shared out by parallelFor, and each task
 * writes only its own slots of the result. Float64 columns are read in place, so the frame must
 * stay alive and unchanged meanwhile.
 */
#include "sheet/sheetstats.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "base/executor.h"
#include "base/pyrepr.h"

namespace tvn::sheet {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool numeric(DType t)
{
    return t == DType::Float64 || t == DType::Int64 || t == DType::Bool;
}

// The cells of a numeric column as doubles, without a copy for float64 columns.
struct Doubles {
    // Points into the column's buffer for float64 and into `own` otherwise. Moving a Doubles keeps
    // the span valid, as the vector hands over its buffer; a copy's span would still point at the
    // source's `own`.
    std::span<const double> cells;
    std::vector<double> own;
};

Doubles doublesOf(const Column &c)
{
    Doubles d;
    switch (c.dtype()) {
    case DType::Float64:
        d.cells = c.doubles();
        return d;
    case DType::Int64:
        d.own.assign(c.int64s().begin(), c.int64s().end());
        break;
    case DType::Bool:
        d.own.assign(c.bools().begin(), c.bools().end());
        break;
    default:
        throw TypeError(QStringLiteral("could not convert column of dtype %1 to a number").arg(c.dtypeName()));
    }
    // Taken only once `own` is filled, because assign may reallocate.
    d.cells = d.own;
    return d;
}

// numpy's linear interpolation between two neighbours (the lerp it uses for percentiles).
double lerp(double a, double b, double t)
{
    const double diff = b - a;
    // Working from the nearer end makes t = 1 give exactly b.
    return t >= 0.5 ? b - diff * (1 - t) : a + diff * t;
}

// Statistic of one set of values; `scratch` may be reordered.
double reduce(std::vector<double> &scratch, Statistic kind, double q)
{
    const std::size_t n = scratch.size();
    switch (kind) {
    case Statistic::Ptp:
    case Statistic::Median:
    case Statistic::Percentile: {
        // NaN breaks the ordering that minmax_element and nth_element rely on, so it is ruled out
        // before either runs. The n == 0 test also keeps n - 1 below from wrapping around.
        if (n == 0 || std::any_of(scratch.begin(), scratch.end(), [](double v) { return std::isnan(v); }))
            return kNaN;
        if (kind == Statistic::Ptp) {
            const auto [lo, hi] = std::minmax_element(scratch.begin(), scratch.end());
            return *hi - *lo;
        }
        if (kind == Statistic::Median) {
            const std::size_t h = n / 2;
            // Afterwards nothing before position h exceeds scratch[h], so the lower middle value
            // is the maximum of the front part. For 4, 1, 3, 2, h is 2, upper 3 and lower 2,
            // giving 2.5.
            std::nth_element(scratch.begin(), scratch.begin() + h, scratch.end());
            const double upper = scratch[h];
            if (n % 2)
                return upper;
            const double lower = *std::max_element(scratch.begin(), scratch.begin() + h);
            return (lower + upper) / 2;
        }
        // q must lie in 0..100, since lo is used as an index. For 10, 20, 30, 40 and q = 25, idx
        // is 0.75, lo is 0 and the result 17.5. At q = 100, hi equals lo and no neighbour is
        // sought.
        const double idx = q / 100.0 * double(n - 1);
        const std::size_t lo = std::size_t(std::floor(idx));
        const std::size_t hi = std::min(lo + 1, n - 1);
        std::nth_element(scratch.begin(), scratch.begin() + lo, scratch.end());
        const double a = scratch[lo];
        const double b = hi == lo ? a : *std::min_element(scratch.begin() + lo + 1, scratch.end());
        return lerp(a, b, idx - double(lo));
    }
    case Statistic::Mean:
    case Statistic::Std:
    case Statistic::Var: {
        double sum = 0;
        std::size_t count = 0;
        for (double v : scratch)
            if (!std::isnan(v)) {
                sum += v;
                ++count;
            }
        if (count == 0)
            return kNaN;
        const double mean = sum / double(count);
        if (kind == Statistic::Mean)
            return mean;
        double sq = 0;
        for (double v : scratch)
            if (!std::isnan(v))
                sq += (v - mean) * (v - mean);
        // For 1, NaN, 3 the count is 2, the mean 2 and the squares sum to 2, so the variance is 1.
        const double var = sq / double(count);
        return kind == Statistic::Var ? var : std::sqrt(var);
    }
    }
    return kNaN;
}

}  // namespace

QString firstNonNumeric(const Frame &data)
{
    for (qsizetype c = 0; c < data.columnCount(); ++c)
        if (!numeric(data.column(c).dtype()))
            return pyStr(data.columnLabel(c));
    return {};
}

StatResult computeStatistic(const Frame &data, Statistic kind, std::optional<int> axis, double q, const QString &name)
{
    StatResult r;
    r.name = name;
    r.axis = axis;
    const std::size_t ncols = std::size_t(data.columnCount());
    const std::size_t nrows = std::size_t(data.rowCount());
    std::vector<Doubles> cols;
    cols.reserve(ncols);
    for (std::size_t c = 0; c < ncols; ++c)
        cols.push_back(doublesOf(data.column(qsizetype(c))));
    if (axis && *axis == 0) {
        // Sized before the parallel loop so that tasks can fill their slots without the vector
        // moving.
        r.values.resize(ncols);
        parallelFor(ncols, 1, [&](std::size_t b, std::size_t e) {
            for (std::size_t c = b; c < e; ++c) {
                // A copy is needed because reduce reorders its input and the cells may be the
                // frame's own.
                std::vector<double> scratch(cols[c].cells.begin(), cols[c].cells.end());
                r.values[c] = reduce(scratch, kind, q);
            }
        });
        // the median and the percentile come back as plain sequences, keyed by position
        const bool byPosition = kind == Statistic::Median || kind == Statistic::Percentile;
        for (std::size_t c = 0; c < ncols; ++c)
            r.keys << (byPosition ? QString::number(c) : pyStr(data.columnLabel(qsizetype(c))));
    } else if (axis) {
        r.values = uninitialisedCells<double>(nrows);
        parallelFor(nrows, 1 << 16, [&](std::size_t b, std::size_t e) {
            // One scratch serves a whole chunk; it is refilled for every row, so reduce's
            // reordering does not carry over.
            std::vector<double> scratch(ncols);
            for (std::size_t row = b; row < e; ++row) {
                for (std::size_t c = 0; c < ncols; ++c)
                    scratch[c] = cols[c].cells[row];
                r.values[row] = reduce(scratch, kind, q);
            }
        });
    } else {
        std::vector<double> all;
        all.reserve(ncols * nrows);
        // numpy flattens row by row; the statistics do not depend on the order
        for (const Doubles &d : cols)
            all.insert(all.end(), d.cells.begin(), d.cells.end());
        r.values.push_back(reduce(all, kind, q));
    }
    return r;
}

}  // namespace tvn::sheet
