#include "cluster/spectral.h"

#include <cmath>

#include <Eigen/Dense>

#include "base/errors.h"
#include "base/executor.h"

namespace tvn::cluster {

std::vector<int> spectralClustering(const Samples &x, const SpectralOptions &options)
{
    const std::size_t n = x.rows, d = x.cols, k = options.nClusters;
    const std::size_t m = options.nComponents ? options.nComponents : k;
    checkSamples(x);
    if (k == 0 || n < k || m > n)
        throw ValueError("n_samples=" + std::to_string(n) + " should be >= n_clusters=" + std::to_string(k) + ".");
    const auto N = Eigen::Index(n);
    Eigen::MatrixXd a(N, N);
    parallelFor(n, 64, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            for (std::size_t j = 0; j < n; ++j) {
                double s = 0;
                for (std::size_t c = 0; c < d; ++c)
                    s += std::pow(x.values[i * d + c] - x.values[j * d + c], 2);
                a(Eigen::Index(i), Eigen::Index(j)) = i == j ? 0.0 : std::exp(-options.gamma * s);
            }
    });
    // self-affinities do not count towards a row's degree; an isolated row keeps degree 1
    Eigen::VectorXd dd = a.rowwise().sum();
    for (Eigen::Index i = 0; i < N; ++i)
        dd(i) = dd(i) > 0 ? std::sqrt(dd(i)) : 1.0;
    Eigen::MatrixXd laplacian = -(dd.cwiseInverse().asDiagonal() * a * dd.cwiseInverse().asDiagonal());
    laplacian.diagonal().setOnes();
    if (cancelRequested())
        throw JobCancelled();
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(laplacian);
    if (eig.info() != Eigen::Success)
        throw ValueError("the eigen decomposition of the graph Laplacian did not converge");
    Eigen::MatrixXd embedding = eig.eigenvectors().leftCols(Eigen::Index(m));
    embedding = dd.cwiseInverse().asDiagonal() * embedding;
    // each vector's largest entry positive, so equal input gives an equal embedding
    for (Eigen::Index c = 0; c < embedding.cols(); ++c) {
        Eigen::Index top = 0;
        embedding.col(c).cwiseAbs().maxCoeff(&top);
        if (embedding(top, c) < 0)
            embedding.col(c) *= -1;
    }
    std::vector<int> labels(n);
    if (options.clusterQr) {
        Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(embedding.transpose());
        const auto &perm = qr.colsPermutation().indices();
        const auto M = Eigen::Index(m);
        Eigen::MatrixXd picked(M, M);
        for (Eigen::Index r = 0; r < M; ++r)
            picked.row(r) = embedding.row(perm(r));
        Eigen::JacobiSVD<Eigen::MatrixXd> svd(picked.transpose(), Eigen::ComputeFullU | Eigen::ComputeFullV);
        const Eigen::MatrixXd rotated = (embedding * (svd.matrixU() * svd.matrixV().transpose())).cwiseAbs();
        for (Eigen::Index i = 0; i < N; ++i) {
            Eigen::Index c = 0;
            rotated.row(i).maxCoeff(&c);
            labels[std::size_t(i)] = int(c);
        }
        return labels;
    }
    std::vector<double> rows(n * m);
    for (Eigen::Index i = 0; i < N; ++i)
        for (Eigen::Index c = 0; c < Eigen::Index(m); ++c)
            rows[std::size_t(i) * m + std::size_t(c)] = embedding(i, c);
    KMeansOptions km;
    km.nClusters = k;
    km.nInit = options.nInit;
    km.seed = options.seed;
    return kmeans({rows, n, m}, km).labels;
}

}  // namespace tvn::cluster
