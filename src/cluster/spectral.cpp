#include "cluster/spectral.h"

#include <cmath>
#include <limits>
#include <random>

#include <Eigen/Dense>

#include "base/errors.h"
#include "base/executor.h"

namespace tvn::cluster {

namespace {

// The discretisation of the embedding: columns scaled to the length of a vector of ones with their
// first entry negative, rows to unit length; then, from a rotation seeded by a random row and the
// rows most orthogonal to it, labels = argmax of the rotated rows and the rotation re-fitted by an
// SVD until the normalised-cut value stops changing (20 rounds at most).
std::vector<int> discretize(Eigen::MatrixXd v, std::uint64_t seed)
{
    const Eigen::Index n = v.rows(), m = v.cols();
    const double eps = std::numeric_limits<double>::epsilon();
    for (Eigen::Index c = 0; c < m; ++c) {
        const double norm = v.col(c).norm();
        if (norm > 0)
            v.col(c) *= std::sqrt(double(n)) / norm;
        if (v(0, c) != 0)
            v.col(c) *= v(0, c) > 0 ? -1.0 : 1.0;
    }
    for (Eigen::Index i = 0; i < n; ++i) {
        const double norm = v.row(i).norm();
        if (norm > 0)
            v.row(i) /= norm;
    }
    std::mt19937_64 random(seed);
    std::vector<int> labels(std::size_t(n), 0);
    for (int restart = 0; restart < 30; ++restart) {
        Eigen::MatrixXd rotation = Eigen::MatrixXd::Zero(m, m);
        rotation.col(0) =
            v.row(Eigen::Index(std::uniform_int_distribution<std::int64_t>(0, n - 1)(random))).transpose();
        Eigen::VectorXd c = Eigen::VectorXd::Zero(n);
        for (Eigen::Index j = 1; j < m; ++j) {
            c += (v * rotation.col(j - 1)).cwiseAbs();
            Eigen::Index low = 0;
            c.minCoeff(&low);
            rotation.col(j) = v.row(low).transpose();
        }
        double last = 0;
        for (int iter = 1;; ++iter) {
            if (cancelRequested())
                throw JobCancelled();
            const Eigen::MatrixXd t = v * rotation;
            Eigen::MatrixXd tsvd = Eigen::MatrixXd::Zero(m, m);  // indicator^T * v
            for (Eigen::Index i = 0; i < n; ++i) {
                Eigen::Index best = 0;
                t.row(i).maxCoeff(&best);
                labels[std::size_t(i)] = int(best);
                tsvd.row(best) += v.row(i);
            }
            Eigen::JacobiSVD<Eigen::MatrixXd> svd(tsvd, Eigen::ComputeFullU | Eigen::ComputeFullV);
            if (svd.info() != Eigen::Success)
                break;  // a new random start
            const double ncut = 2.0 * (double(n) - svd.singularValues().sum());
            if (std::abs(ncut - last) < eps || iter > 20)
                return labels;
            last = ncut;
            rotation = svd.matrixV() * svd.matrixU().transpose();
        }
    }
    throw ValueError("SVD did not converge");
}

// The eigenvectors of the `m` largest eigenvalues of the symmetric matrix `a`, largest first:
// Lanczos steps with full re-orthogonalisation from a seeded start, until the Ritz pairs' residuals
// are at rounding level (at most n steps, which is exact). Far cheaper than the full
// decomposition, since only a few extremal pairs are wanted.
Eigen::MatrixXd topEigenvectors(const Eigen::MatrixXd &a, Eigen::Index m, std::uint64_t seed)
{
    const Eigen::Index n = a.rows();
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    auto fresh = [&](const Eigen::MatrixXd &basis, Eigen::Index used) {
        Eigen::VectorXd v(n);
        for (Eigen::Index i = 0; i < n; ++i)
            v(i) = normal(random);
        for (int pass = 0; pass < 2; ++pass)
            v -= basis.leftCols(used) * (basis.leftCols(used).transpose() * v);
        return Eigen::VectorXd(v / v.norm());
    };
    Eigen::MatrixXd q(n, std::min<Eigen::Index>(n, 64));
    std::vector<double> alpha, beta;  // beta[j]: coupling of steps j and j + 1
    q.col(0) = fresh(q, 0);
    const double scale = std::max(1.0, a.cwiseAbs().rowwise().sum().maxCoeff());
    for (Eigen::Index k = 0; k < n; ++k) {
        if (cancelRequested())
            throw JobCancelled();
        Eigen::VectorXd w = a * q.col(k);
        alpha.push_back(q.col(k).dot(w));
        for (int pass = 0; pass < 2; ++pass)
            w -= q.leftCols(k + 1) * (q.leftCols(k + 1).transpose() * w);
        const double b = w.norm();
        const Eigen::Index steps = k + 1;
        if (steps >= m && (steps % 10 == 0 || steps == n || b < 1e-12 * scale)) {
            Eigen::MatrixXd t = Eigen::MatrixXd::Zero(steps, steps);
            for (Eigen::Index j = 0; j < steps; ++j) {
                t(j, j) = alpha[std::size_t(j)];
                if (j + 1 < steps)
                    t(j, j + 1) = t(j + 1, j) = beta[std::size_t(j)];
            }
            Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> small(t);
            bool done = steps == n;
            if (!done) {
                done = true;
                for (Eigen::Index i = 0; i < m && done; ++i)
                    done = std::abs(b * small.eigenvectors()(steps - 1, steps - 1 - i)) <= 1e-11 * scale;
            }
            if (done) {
                Eigen::MatrixXd out(n, m);
                for (Eigen::Index i = 0; i < m; ++i)
                    out.col(i) = q.leftCols(steps) * small.eigenvectors().col(steps - 1 - i);
                return out;
            }
        }
        if (steps == n)
            break;
        if (q.cols() <= steps)
            q.conservativeResize(n, std::min<Eigen::Index>(n, 2 * q.cols()));
        if (b < 1e-12 * scale) {  // an invariant subspace: go on from a new direction
            beta.push_back(0);
            q.col(steps) = fresh(q, steps);
        } else {
            beta.push_back(b);
            q.col(steps) = w / b;
        }
    }
    throw ValueError("the eigen decomposition of the graph Laplacian did not converge");
}

}  // namespace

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
    // the smallest eigenvalues of the normalised Laplacian I - M are the largest of M
    a = dd.cwiseInverse().asDiagonal() * a * dd.cwiseInverse().asDiagonal();
    if (cancelRequested())
        throw JobCancelled();
    Eigen::MatrixXd embedding = topEigenvectors(a, Eigen::Index(m), options.seed);
    embedding = dd.cwiseInverse().asDiagonal() * embedding;
    // each vector's largest entry positive, so equal input gives an equal embedding
    for (Eigen::Index c = 0; c < embedding.cols(); ++c) {
        Eigen::Index top = 0;
        embedding.col(c).cwiseAbs().maxCoeff(&top);
        if (embedding(top, c) < 0)
            embedding.col(c) *= -1;
    }
    if (options.discretize)
        return discretize(embedding, options.seed);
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
