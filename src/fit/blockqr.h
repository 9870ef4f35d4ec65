#pragma once
// The triangular factor of a tall, thin matrix by blocks of rows: each block is made where it is
// reduced (the tall matrix is never stored), the blocks' Householder QRs run on the executor and
// their stacked triangles are reduced once more. A = Q1 R1 block by block and [R1; R2; ...] = Q2 R
// give A = Q R with Q orthogonal, so R is the factor of A's own QR (up to the signs of its rows)
// and carries the same column-wise backward error.
#include <Eigen/Core>
#include <cstddef>
#include <functional>
#include <span>
#include <utility>

namespace tvn::fit {

// Rows per block: a block of a few columns stays in the second-level cache. Problems of one block
// are factored on the calling thread.
inline constexpr std::size_t kQrBlockRows = 8192;

// A block's matrix kept by the thread between blocks and calls: a thousand blocks then cost no
// thousand allocations of half a megabyte. A fill that itself runs on the executor may let this
// thread take another block meanwhile; that nested use finds the slot empty and makes its own.
class BlockScratch {
public:
    BlockScratch(Eigen::Index rows, Eigen::Index cols) : m_a(std::move(slot())) { m_a.resize(rows, cols); }
    ~BlockScratch() { slot() = std::move(m_a); }
    BlockScratch(const BlockScratch &) = delete;
    BlockScratch &operator=(const BlockScratch &) = delete;
    Eigen::MatrixXd &matrix() { return m_a; }

private:
    static Eigen::MatrixXd &slot()
    {
        thread_local Eigen::MatrixXd a;
        return a;
    }
    Eigen::MatrixXd m_a;
};

// Writes rows [begin, begin + len) of the tall matrix into `block`, column after column: entry
// (i, j) at block[j * len + i]. Called for each block from any pool thread, more than once where a
// function below says so; it must write only `block` and give the same rows each time.
using BlockFill = std::function<void(std::size_t begin, std::size_t len, std::span<double> block)>;

// R of the rows x width matrix `fill` writes: min(rows, width) x width, upper triangular
// (trapezoidal when rows < width), zeros below the diagonal. Empty for rows == 0.
Eigen::MatrixXd blockTriangle(std::size_t rows, std::size_t width, const BlockFill &fill);

// The same R (up to the signs of its rows) and Q' of the last column, for a matrix of at least
// width - 1 rows whose first width - 1 columns are well apart: from the Cholesky factor of its
// Gram matrix, summed block by block in one pass, where that keeps enough digits (the first
// columns, scaled to unit norm, have a condition number of at most 1000); otherwise
// blockTriangle's, with `fill` called again. width - 1 x width; fewer rows than width - 1 give
// blockTriangle's shape.
Eigen::MatrixXd gramTriangle(std::size_t rows, std::size_t width, const BlockFill &fill);

// Where the columns of rows [begin, begin + len) of the matrix `fill` writes are: cols[j] for each
// of its columns, into the caller's own data or, for columns made on the way, into `scratch`
// (len x width, the caller's to write). Called like `fill`.
using BlockColumns =
    std::function<void(std::size_t begin, std::size_t len, std::span<double> scratch, const double **cols)>;

// gramTriangle whose Gram pass reads the columns where `columns` says, instead of a copy of each
// block (a line's guess over 10^5 points spent an eighth of its time copying x and y); the same
// sums. The fallback to Householder QR calls `fill`.
Eigen::MatrixXd gramTriangle(std::size_t rows, std::size_t width, const BlockFill &fill, const BlockColumns &columns);

}  // namespace tvn::fit
