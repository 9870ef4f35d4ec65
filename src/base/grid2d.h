#pragma once
// A computed two-dimensional result: a spectrogram, a superlet map, the pixels of a camera region.
// Values are row-major, rows x cols, with the coordinate of each column (x) and of each row (y);
// a producer that gives no coordinates along one side leaves that list empty.
#include <cstddef>
#include <vector>

namespace tvn {

template <class T> struct Grid2D {
    std::size_t rows = 0, cols = 0;
    std::vector<T> values;
    std::vector<double> x, y;

    // Values and coordinates agree with the shape, and the grid is not empty.
    bool wellFormed() const
    {
        return rows > 0 && cols > 0 && values.size() == rows * cols && (x.empty() || x.size() == cols) &&
               (y.empty() || y.size() == rows);
    }
    const T &at(std::size_t r, std::size_t c) const { return values[r * cols + c]; }
    // One list per row, for callers that draw nested lists.
    std::vector<std::vector<T>> rowLists() const
    {
        std::vector<std::vector<T>> out(rows);
        for (std::size_t r = 0; r < rows; ++r)
            out[r].assign(values.begin() + std::ptrdiff_t(r * cols), values.begin() + std::ptrdiff_t((r + 1) * cols));
        return out;
    }
};

}  // namespace tvn
