#pragma once
// The column fills of the sheet dialogs (new sheets and filled columns): evenly spaced values,
// powers of evenly spaced exponents and standard normal draws, with numpy's order of operations
// so the same inputs give the same doubles.
#include <cstdint>
#include <optional>
#include <vector>

#include "frame/buffer.h"
#include "frame/column.h"

namespace tvn::sheet::fill {

// numpy.linspace(start, stop, n): value i = i * step + start, the last one exactly stop; n = 1
// gives [start].
ColumnVector<double> linspace(double start, double stop, std::size_t n);
// numpy.logspace(start, stop, n, base): base to the power of linspace(start, stop, n).
ColumnVector<double> logspace(double start, double stop, std::size_t n, double base);
// `cols` independent columns of `rows` standard normal draws. A seed makes the draws repeat;
// without one they come from the system's entropy.
std::vector<Column> randn(std::size_t rows, std::size_t cols, std::optional<std::uint64_t> seed = std::nullopt);

enum class Kind { Linear, Log, Random };
// The fill dialogs' block: Linear runs from start by step, Log takes step as the base of the
// exponents start .. rows. Linear and log columns are one shared column (copy-on-write).
std::vector<Column> block(Kind kind, double start, double step, std::size_t rows, std::size_t cols,
                          std::optional<std::uint64_t> seed = std::nullopt);

}  // namespace tvn::sheet::fill
