#include "cluster/spectral.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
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

// [0, n) cut into `pieces` runs of rows (or columns) of even bounds (but the last), each of two at
// least.
// Eigen's matrix-vector kernel makes each row's sum over the same column blocks in the same order
// whichever rows it is given, except for a single row, which it sums as a dot product; and its row
// sums add a lone odd row last in a different order than the rows it takes in pairs. Runs like
// these hand every row to the same path as the whole matrix does, so the split is invisible in
// the results.
struct RowRuns {
    Eigen::Index n, pieces;
    Eigen::Index begin(Eigen::Index p) const { return p == pieces ? n : (p * n / pieces) & ~Eigen::Index(1); }
};

// Pieces of at least 2^16 multiply-adds (tens of microseconds), about two a pool thread: a small
// matrix stays on the calling thread, where waking helpers would cost more than they bring.
RowRuns rowRuns(Eigen::Index rows, Eigen::Index cols)
{
    constexpr Eigen::Index kMinWork = Eigen::Index(1) << 16;
    const Eigen::Index byWork = std::max<Eigen::Index>(4, (kMinWork + cols - 1) / std::max<Eigen::Index>(cols, 1));
    const auto byThreads = Eigen::Index(twoPiecesPerThread(std::size_t(rows)));
    return {rows, std::max<Eigen::Index>(1, rows / std::max(byWork, byThreads))};
}

template <class F> void forRowRuns(const RowRuns &runs, F &&body)
{
    parallelFor(std::size_t(runs.pieces), 1, [&](std::size_t begin, std::size_t end) {
        for (auto p = Eigen::Index(begin); p < Eigen::Index(end); ++p)
            body(runs.begin(p), runs.begin(p + 1) - runs.begin(p));
    });
}

// w = a x, the rows shared out over the pool (a matrix-vector product is bound by memory, which
// one core does not saturate).
void multiply(const Eigen::MatrixXd &a, const RowRuns &runs, const Eigen::Ref<const Eigen::VectorXd> &x,
              Eigen::VectorXd &w)
{
    w.resize(a.rows());
    forRowRuns(runs, [&](Eigen::Index begin, Eigen::Index rows) {
        w.segment(begin, rows).noalias() = a.middleRows(begin, rows) * x;
    });
}

// The eigenvectors of the `m` largest eigenvalues of the symmetric matrix `a`, largest first:
// Lanczos steps with full re-orthogonalisation from a seeded start, until the Ritz pairs' residuals
// are at rounding level (at most n steps, which is exact). Far cheaper than the full
// decomposition, since only a few extremal pairs are wanted.
// `known` holds orthonormal eigenvectors of the largest eigenvalue, found beforehand (one per
// connected part of a graph, which a single Krylov space would find only once); the search runs in
// their orthogonal complement and they come first.
Eigen::MatrixXd topEigenvectors(const Eigen::MatrixXd &a, Eigen::Index m, std::uint64_t seed,
                                const Eigen::MatrixXd &known)
{
    const Eigen::Index n = a.rows(), c = known.cols();
    if (c >= m)
        return known.leftCols(m);
    const Eigen::Index want = m - c;
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    auto deflate = [&](Eigen::VectorXd &v) {
        if (c > 0)
            v -= known * (known.transpose() * v);
    };
    auto fresh = [&](const Eigen::MatrixXd &basis, Eigen::Index used) {
        Eigen::VectorXd v(n);
        for (Eigen::Index i = 0; i < n; ++i)
            v(i) = normal(random);
        for (int pass = 0; pass < 2; ++pass) {
            deflate(v);
            v -= basis.leftCols(used) * (basis.leftCols(used).transpose() * v);
        }
        return Eigen::VectorXd(v / v.norm());
    };
    auto finish = [&](const Eigen::MatrixXd &found) {
        if (c == 0)
            return found;
        Eigen::MatrixXd out(n, m);
        out << known, found;
        return out;
    };
    Eigen::MatrixXd q(n, std::min<Eigen::Index>(n, 64));
    std::vector<double> alpha, beta;  // beta[j]: coupling of steps j and j + 1
    q.col(0) = fresh(q, 0);
    const RowRuns runs = rowRuns(n, n);
    Eigen::VectorXd sums(n);
    forRowRuns(runs, [&](Eigen::Index begin, Eigen::Index rows) {
        sums.segment(begin, rows) = a.middleRows(begin, rows).cwiseAbs().rowwise().sum();
    });
    const double scale = std::max(1.0, sums.maxCoeff());
    Eigen::VectorXd w;
    for (Eigen::Index k = 0; k < n; ++k) {
        if (cancelRequested())
            throw JobCancelled();
        multiply(a, runs, q.col(k), w);
        alpha.push_back(q.col(k).dot(w));
        for (int pass = 0; pass < 2; ++pass) {
            deflate(w);
            w -= q.leftCols(k + 1) * (q.leftCols(k + 1).transpose() * w);
        }
        const double b = w.norm();
        const Eigen::Index steps = k + 1;
        const Eigen::Index room = n - c;  // the complement's dimension
        if (steps >= want && (steps % 10 == 0 || steps == room || b < 1e-12 * scale)) {
            Eigen::MatrixXd t = Eigen::MatrixXd::Zero(steps, steps);
            for (Eigen::Index j = 0; j < steps; ++j) {
                t(j, j) = alpha[std::size_t(j)];
                if (j + 1 < steps)
                    t(j, j + 1) = t(j + 1, j) = beta[std::size_t(j)];
            }
            Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> small(t);
            bool done = steps == room;
            if (!done) {
                done = true;
                for (Eigen::Index i = 0; i < want && done; ++i)
                    done = std::abs(b * small.eigenvectors()(steps - 1, steps - 1 - i)) <= 1e-11 * scale;
            }
            if (done) {
                Eigen::MatrixXd out(n, want);
                for (Eigen::Index i = 0; i < want; ++i)
                    out.col(i) = q.leftCols(steps) * small.eigenvectors().col(steps - 1 - i);
                return finish(out);
            }
        }
        if (steps == room)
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

// The affinity of every pair of rows, as the estimator builds it for its `affinity` keyword.
Eigen::MatrixXd affinityMatrix(const Samples &x, const SpectralOptions &o)
{
    const std::size_t n = x.rows, d = x.cols;
    const auto N = Eigen::Index(n);
    const double *v = x.values.data();
    if (o.affinity == Affinity::Chi2 || o.affinity == Affinity::AdditiveChi2)
        for (double value : x.values)
            if (value < 0)
                throw ValueError("X contains negative values.");
    Eigen::MatrixXd a(N, N);
    if (o.affinity == Affinity::Precomputed) {
        if (d != n)
            throw ValueError("array must be 2-dimensional and square. shape = (" + std::to_string(n) + ", " +
                             std::to_string(d) + ")");
        for (Eigen::Index i = 0; i < N; ++i)
            for (Eigen::Index j = 0; j < N; ++j)
                a(i, j) = v[std::size_t(i) * n + std::size_t(j)];
        return a;
    }
    if (o.affinity == Affinity::NearestNeighbors) {
        // each row's n_neighbors nearest rows, itself included, then (C + C^T) / 2
        const std::size_t k = std::min(o.nNeighbors, n);
        a.setZero();
        std::vector<std::vector<std::size_t>> near(n);
        parallelFor(n, 64, [&](std::size_t begin, std::size_t end) {
            std::vector<std::pair<double, std::size_t>> by(n);
            for (std::size_t i = begin; i < end; ++i) {
                for (std::size_t j = 0; j < n; ++j)
                    by[j] = {squaredDistance(v + i * d, v + j * d, d), j};
                std::partial_sort(by.begin(), by.begin() + std::ptrdiff_t(k), by.end());
                for (std::size_t q = 0; q < k; ++q)
                    near[i].push_back(by[q].second);
            }
        });
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j : near[i]) {
                a(Eigen::Index(i), Eigen::Index(j)) += 0.5;
                a(Eigen::Index(j), Eigen::Index(i)) += 0.5;
            }
        return a;
    }
    // Each kernel is symmetric to the last bit (its sums are the same over (p, q) and (q, p)), so
    // the lower triangle is filled a column at a time and mirrored.
    const auto fill = [&](auto kernel) {
        parallelFor(n, 16, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                double *column = a.data() + i * n;
                for (std::size_t j = i; j < n; ++j)
                    column[j] = kernel(v + i * d, v + j * d);
            }
        });
    };
    // only the sums the chosen kernel reads, each in the order of the columns
    const auto dot = [d](const double *p, const double *q) {
        double s = 0;
        for (std::size_t c = 0; c < d; ++c)
            s += p[c] * q[c];
        return s;
    };
    const auto chi = [d](const double *p, const double *q) {
        double s = 0;
        for (std::size_t c = 0; c < d; ++c)
            if (p[c] + q[c] > 0)
                s += (p[c] - q[c]) * (p[c] - q[c]) / (p[c] + q[c]);
        return s;
    };
    switch (o.affinity) {
    case Affinity::Rbf:
        fill([&](const double *p, const double *q) {
            double l2 = 0;
            for (std::size_t c = 0; c < d; ++c)
                l2 += (p[c] - q[c]) * (p[c] - q[c]);
            return std::exp(-o.gamma * l2);
        });
        break;
    case Affinity::Laplacian:
        fill([&](const double *p, const double *q) {
            double l1 = 0;
            for (std::size_t c = 0; c < d; ++c)
                l1 += std::abs(p[c] - q[c]);
            return std::exp(-o.gamma * l1);
        });
        break;
    case Affinity::Linear:
        fill(dot);
        break;
    case Affinity::Poly:
        fill([&](const double *p, const double *q) { return std::pow(o.gamma * dot(p, q) + o.coef0, o.degree); });
        break;
    case Affinity::Sigmoid:
        fill([&](const double *p, const double *q) { return std::tanh(o.gamma * dot(p, q) + o.coef0); });
        break;
    case Affinity::Cosine:
        fill([&](const double *p, const double *q) {
            const double pp = dot(p, p), qq = dot(q, q);
            return pp > 0 && qq > 0 ? dot(p, q) / (std::sqrt(pp) * std::sqrt(qq)) : 0.0;
        });
        break;
    case Affinity::Chi2:
        fill([&](const double *p, const double *q) { return std::exp(-o.gamma * chi(p, q)); });
        break;
    case Affinity::AdditiveChi2:
        fill([&](const double *p, const double *q) { return -chi(p, q); });
        break;
    case Affinity::NearestNeighbors:
    case Affinity::Precomputed:
        break;
    }
    // the upper triangle from the lower, in tiles so both sides stay in cache
    constexpr std::size_t kTile = 64;
    parallelFor((n + kTile - 1) / kTile, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t tj = begin; tj < end; ++tj)
            for (std::size_t ti = 0; ti <= tj; ++ti)
                for (std::size_t j = tj * kTile; j < std::min(n, (tj + 1) * kTile); ++j)
                    for (std::size_t i = ti * kTile; i < std::min(j, (ti + 1) * kTile); ++i)
                        a.data()[j * n + i] = a.data()[i * n + j];
    });
    return a;
}

}  // namespace

std::vector<int> spectralClustering(const Samples &x, const SpectralOptions &options)
{
    const std::size_t n = x.rows, k = options.nClusters;
    const std::size_t m = options.nComponents ? options.nComponents : k;
    checkSamples(x);
    if (k == 0 || n < k || m > n)
        throw ValueError("n_samples=" + std::to_string(n) + " should be >= n_clusters=" + std::to_string(k) + ".");
    const auto N = Eigen::Index(n);
    Eigen::MatrixXd a = affinityMatrix(x, options);
    // self-affinities do not count towards a row's degree; an isolated row keeps degree 1
    a.diagonal().setZero();
    const RowRuns runs = rowRuns(N, N);
    Eigen::VectorXd dd(N);
    forRowRuns(runs, [&](Eigen::Index begin, Eigen::Index rows) {
        dd.segment(begin, rows) = a.middleRows(begin, rows).rowwise().sum();
    });
    for (Eigen::Index i = 0; i < N; ++i) {
        if (dd(i) < 0)
            throw ValueError("array must not contain infs or NaNs");
        dd(i) = dd(i) > 0 ? std::sqrt(dd(i)) : 1.0;
    }
    // the smallest eigenvalues of the normalised Laplacian I - M are the largest of M = D^-1 A D^-1,
    // made a run of columns a thread, each entry (A(i, j) * (1 / d(i))) * (1 / d(j))
    const Eigen::VectorXd inverse = dd.cwiseInverse();
    forRowRuns(runs, [&](Eigen::Index begin, Eigen::Index cols) {
        for (Eigen::Index j = begin; j < begin + cols; ++j) {
            double *column = a.col(j).data();
            const double right = inverse(j);
            for (Eigen::Index i = 0; i < N; ++i)
                column[i] = inverse(i) * column[i] * right;
        }
    });
    if (cancelRequested())
        throw JobCancelled();
    // Each connected part of the graph gives the normalised matrix an eigenvector of eigenvalue 1:
    // the square roots of its rows' degrees there, zero elsewhere.
    std::vector<std::size_t> part(n);
    std::iota(part.begin(), part.end(), std::size_t(0));
    const auto root = [&](std::size_t i) {
        while (part[i] != i)
            i = part[i] = part[part[i]];
        return i;
    };
    // The upper triangle a column at a time (contiguous). Each part's root is its lowest row
    // whatever the order of the links, and once rows 0..j are one part (j links made) the rest
    // of column j can link nothing new: a dense graph is done after a row or so of each column.
    std::size_t links = 0;
    for (std::size_t j = 1; j < n; ++j) {
        const double *above = a.data() + j * n;
        for (std::size_t i = 0; i < j && links < j; ++i)
            if (above[i] != 0) {
                const std::size_t ri = root(i), rj = root(j);
                if (ri != rj) {
                    part[std::max(ri, rj)] = std::min(ri, rj);
                    ++links;
                }
            }
    }
    // (a row linked to no other is a part of its own of eigenvalue 0, not one of these)
    std::vector<std::size_t> members(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        ++members[root(i)];
    std::vector<Eigen::Index> column(n, -1);
    Eigen::Index parts = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (root(i) == i && members[i] > 1)
            column[i] = parts++;
    Eigen::MatrixXd known = Eigen::MatrixXd::Zero(N, 0);
    if (parts > 1) {
        known = Eigen::MatrixXd::Zero(N, parts);
        for (std::size_t i = 0; i < n; ++i)
            if (column[root(i)] >= 0)
                known(Eigen::Index(i), column[root(i)]) = dd(Eigen::Index(i));
        for (Eigen::Index p = 0; p < parts; ++p)
            known.col(p).normalize();
    }
    Eigen::MatrixXd embedding = topEigenvectors(a, Eigen::Index(m), options.seed, known);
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
