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

namespace tvn::fit {

// Rows per block: a block of a few columns stays in the second-level cache. Problems of one block
// are factored on the calling thread.
inline constexpr std::size_t kQrBlockRows = 8192;

// Writes rows [begin, begin + len) of the tall matrix into `block`, column after column: entry
// (i, j) at block[j * len + i]. Called once per block, from any pool thread; it must write only
// `block`.
using BlockFill = std::function<void(std::size_t begin, std::size_t len, std::span<double> block)>;

// R of the rows x width matrix `fill` writes: min(rows, width) x width, upper triangular
// (trapezoidal when rows < width), zeros below the diagonal. Empty for rows == 0.
Eigen::MatrixXd blockTriangle(std::size_t rows, std::size_t width, const BlockFill &fill);

}  // namespace tvn::fit
