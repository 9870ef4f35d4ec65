#pragma once
// The sums of a fit's statistics: the residuals' squares as arraySum sums them (chi-square to the
// bit) and the data's squares about its mean. A long fit gathers them while it evaluates, each
// piece of rows summed by the thread that just wrote it, so the statistics need no pass of their
// own over the data.
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <span>

namespace tvn::fit {

struct FitSums {
    double squares = 0, spread = 0;
};

// The sums in one pass over the residuals r (or none: the spread alone) and the data y. Within
// one run of arraySum the spread is the reference's two-pass sum to the bit; over several, each
// run's squares about its own mean plus the runs' distances from the whole mean, all taken from
// the first run's mean so that an offset of the data costs no digits (the two-pass sum's accuracy).
FitSums fitSums(std::span<const double> r, std::span<const double> y);

// fitSums of the solver's final residuals from sums its evaluations made on the way, for data of
// more than one run. The residuals' squares are kept per slice of kSlice rows, a subtree of each
// run's pairwise sum, and follow the contents of each buffer the residuals are written into; the
// data's parts per run are made once. Whatever was not gathered is summed at the end, so the
// result is fitSums' whatever rows the evaluations reported.
class GatheredSums {
public:
    static constexpr std::size_t kSlice = 512;

    // y must stay as it is while this lives; more than one run of values.
    explicit GatheredSums(std::span<const double> y);
    ~GatheredSums();
    GatheredSums(const GatheredSums &) = delete;
    GatheredSums &operator=(const GatheredSums &) = delete;

    static bool worthwhile(std::size_t rows);

    // The residuals of rows [begin, begin + r.size()) were just written into r, a piece of a
    // residual buffer whose row 0 lies at r.data() - begin. Safe from several threads at once for
    // pieces that do not overlap. Only for writes into the solver's residual buffers.
    void written(std::size_t begin, std::span<const double> r);

    // fitSums(r, y) for r the residuals as last written into their buffer.
    FitSums sums(std::span<const double> r) const;

private:
    struct RunSquares;
    struct RunPart;
    struct Buffer;
    Buffer *bufferOf(const double *base);
    const Buffer *findBuffer(const double *base) const;

    std::span<const double> m_y;
    std::size_t m_runs = 0, m_wholeRuns = 0;
    double m_c = 0;  // the first run's mean
    std::unique_ptr<RunPart[]> m_part;
    // the residual buffers seen (a fit alternates two)
    std::array<std::unique_ptr<Buffer>, 4> m_buffers;
};

}  // namespace tvn::fit
