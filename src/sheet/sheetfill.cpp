/*
 * Computes whole columns of doubles in fresh buffers and wraps them as columns. block() is the
 * entry for the dialogs: the random kind goes to randn(), while the other two derive an end value
 * and go through linspace(), whose result logspace() uses as exponents. No state is kept between
 * calls.
 */
#include "sheet/sheetfill.h"

#include <cmath>
#include <random>

#include "base/executor.h"

namespace tvn::sheet::fill {

ColumnVector<double> linspace(double start, double stop, std::size_t n)
{
    // The cells hold no values yet, so the loop has to write every one.
    ColumnVector<double> y = uninitialisedCells<double>(n);
    if (n == 0)
        return y;
    const double div = double(n - 1);
    const double delta = stop - start;
    // A single cell has no interval to divide; the NaN is not used, as the loop takes its n == 1
    // branch.
    const double step = n > 1 ? delta / div : std::nan("");
    const bool stepZero = n > 1 && step == 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = double(i);
        // numpy multiplies by the step unless it underflowed to zero, then divides first
        y[i] = (n == 1 ? x * delta : stepZero ? x / div * delta : x * step) + start;
    }
    // Rounding in the product could miss stop by a last digit.
    if (n > 1)
        y[n - 1] = stop;
    return y;
}

ColumnVector<double> logspace(double start, double stop, std::size_t n, double base)
{
    ColumnVector<double> y = linspace(start, stop, n);
    for (double &v : y)
        v = std::pow(base, v);
    return y;
}

std::vector<Column> randn(std::size_t rows, std::size_t cols, std::optional<std::uint64_t> seed)
{
    const std::uint64_t root = seed ? *seed : (std::uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
    std::vector<ColumnVector<double>> cells(cols);
    // one generator per column, seeded from the root and the column, so threads change nothing
    parallelFor(cols, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) {
            std::seed_seq seq{std::uint32_t(root), std::uint32_t(root >> 32), std::uint32_t(c),
                              std::uint32_t(std::uint64_t(c) >> 32)};
            std::mt19937_64 gen(seq);
            std::normal_distribution<double> normal;
            cells[c] = uninitialisedCells<double>(rows);
            for (double &v : cells[c])
                v = normal(gen);
        }
    });
    std::vector<Column> out;
    out.reserve(cols);
    for (auto &c : cells)
        out.push_back(Column::fromDoubles(std::move(c)));
    return out;
}

std::vector<Column> block(Kind kind, double start, double step, std::size_t rows, std::size_t cols,
                          std::optional<std::uint64_t> seed)
{
    if (kind == Kind::Random)
        return randn(rows, cols, seed);
    // Start 1, step 0.5 and 4 rows give stop 2.5, hence 1, 1.5, 2, 2.5. The log kind ignores this
    // stop: start 0, base 10 and 3 rows give exponents 0, 1.5, 3.
    const double stop = start + step * (double(rows) - 1);
    const Column one = Column::fromDoubles(kind == Kind::Linear ? linspace(start, stop, rows)
                                                                : logspace(start, double(rows), rows, step));
    return std::vector<Column>(cols, one);
}

}  // namespace tvn::sheet::fill
