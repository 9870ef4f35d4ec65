#include "fit/blockqr.h"

#include <Eigen/QR>
#include <algorithm>
#include <utility>

#include "base/executor.h"

namespace tvn::fit {

Eigen::MatrixXd blockTriangle(std::size_t rows, std::size_t width, const BlockFill &fill)
{
    const auto w = Eigen::Index(width);
    const std::size_t blocks = (rows + kQrBlockRows - 1) / kQrBlockRows;
    // the triangle of rows [begin, begin + len) into rows [at, at + its height) of `out`
    const auto triangleOf = [&](std::size_t begin, std::size_t len, Eigen::MatrixXd &out, Eigen::Index at) {
        BlockScratch scratch(Eigen::Index(len), w);
        Eigen::MatrixXd &a = scratch.matrix();
        fill(begin, len, std::span<double>(a.data(), len * width));
        const Eigen::HouseholderQR<Eigen::Ref<Eigen::MatrixXd>> qr(a);
        const auto height = std::min(Eigen::Index(len), w);
        out.middleRows(at, height) = a.topRows(height).triangularView<Eigen::Upper>().toDenseMatrix();
    };
    // one block, or a matrix too wide for the stacked triangles to be shorter than it
    if (blocks <= 1 || 2 * width > kQrBlockRows) {
        Eigen::MatrixXd r(Eigen::Index(std::min(rows, width)), w);
        if (rows > 0)
            triangleOf(0, rows, r, 0);
        return r;
    }
    // a short last block leaves zero rows, which change no factor
    Eigen::MatrixXd stacked = Eigen::MatrixXd::Zero(Eigen::Index(blocks * width), w);
    // a block's QR takes tens of microseconds: worth a pool thread even for two (the caller works
    // through the blocks itself while none has come)
    parallelFor(blocks, twoPiecesPerThread(blocks), [&](std::size_t b0, std::size_t b1) {
        for (std::size_t b = b0; b < b1; ++b) {
            const std::size_t begin = b * kQrBlockRows;
            triangleOf(begin, std::min(rows, begin + kQrBlockRows) - begin, stacked, Eigen::Index(b * width));
        }
    });
    // The stacked triangles are a tall matrix again (very long inputs give more than one block of
    // them): reduced the same way.
    return blockTriangle(std::size_t(stacked.rows()), width,
                         [&](std::size_t begin, std::size_t len, std::span<double> block) {
                             Eigen::Map<Eigen::MatrixXd>(block.data(), Eigen::Index(len), w) =
                                 stacked.middleRows(Eigen::Index(begin), Eigen::Index(len));
                         });
}

}  // namespace tvn::fit
