#include "cluster/mixture.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include <Eigen/Dense>

#include "base/errors.h"
#include "base/executor.h"

namespace tvn::cluster {

namespace {

using Mat = Eigen::MatrixXd;
using Vec = Eigen::VectorXd;
using RowMat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

struct Model {
    Vec weights;
    Mat means;              // k x d
    std::vector<Mat> covs;  // k matrices (one for tied)
};

// Weights, means and covariances from responsibilities (n x k).
Model mStep(const Mat &X, const Mat &resp, Covariance type, double reg)
{
    const Eigen::Index n = X.rows(), d = X.cols(), k = resp.cols();
    Model m;
    const Vec nk = resp.colwise().sum().transpose().array() + 10 * std::numeric_limits<double>::epsilon();
    m.means = (resp.transpose() * X).array().colwise() / nk.array();
    m.weights = nk / double(n);
    switch (type) {
    case Covariance::Full:
        for (Eigen::Index c = 0; c < k; ++c) {
            const Mat diff = X.rowwise() - m.means.row(c);
            Mat cov = (diff.array().colwise() * resp.col(c).array()).matrix().transpose() * diff / nk(c);
            cov.diagonal().array() += reg;
            m.covs.push_back(std::move(cov));
        }
        break;
    case Covariance::Tied: {
        Mat cov = X.transpose() * X - m.means.transpose() * nk.asDiagonal() * m.means;
        cov /= nk.sum();
        cov.diagonal().array() += reg;
        m.covs.push_back(std::move(cov));
        break;
    }
    case Covariance::Diag:
    case Covariance::Spherical:
        for (Eigen::Index c = 0; c < k; ++c) {
            Vec var = (resp.col(c).transpose() * X.array().square().matrix()).transpose() / nk(c);
            var.array() += -m.means.row(c).transpose().array().square() + reg;
            if (type == Covariance::Spherical)
                var.setConstant(var.mean());
            m.covs.push_back(var.asDiagonal());
        }
        break;
    }
    return m;
}

// Weighted log-probabilities (n x k): log weight + log density of each component.
Mat weightedLogProb(const Mat &X, const Model &m)
{
    const Eigen::Index n = X.rows(), d = X.cols(), k = m.means.rows();
    Mat out(n, k);
    for (Eigen::Index c = 0; c < k; ++c) {
        const Mat &cov = m.covs[m.covs.size() == 1 ? 0 : std::size_t(c)];
        Eigen::LLT<Mat> llt(cov);
        if (llt.info() != Eigen::Success || (llt.matrixL().toDenseMatrix().diagonal().array() <= 0).any())
            throw ValueError("Fitting the mixture model failed because some components have ill-defined empirical "
                             "covariance (for instance caused by singleton or collapsed samples). Try to decrease "
                             "the number of components, or increase reg_covar.");
        const Mat L = llt.matrixL();
        const double logDet = 2 * L.diagonal().array().log().sum();
        const Mat diff = (X.rowwise() - m.means.row(c)).transpose();
        const Mat z = L.triangularView<Eigen::Lower>().solve(diff);
        out.col(c) =
            (-0.5 * (double(d) * std::log(2 * std::numbers::pi) + logDet) - 0.5 * z.colwise().squaredNorm().array())
                .transpose() +
            std::log(m.weights(c));
    }
    return out;
}

// Responsibilities (n x k, in place of the log-probabilities) and the mean log-likelihood.
double eStep(Mat &logProb)
{
    double total = 0;
    for (Eigen::Index i = 0; i < logProb.rows(); ++i) {
        const double top = logProb.row(i).maxCoeff();
        const double norm = top + std::log((logProb.row(i).array() - top).exp().sum());
        total += norm;
        logProb.row(i) = (logProb.row(i).array() - norm).exp();
    }
    return total / double(logProb.rows());
}

}  // namespace

MixtureResult gaussianMixture(const Samples &x, const MixtureOptions &options)
{
    const std::size_t n = x.rows, d = x.cols, k = options.nComponents;
    if (n == 0 || d == 0 || x.values.size() != n * d)
        throw ValueError("Found array with 0 sample(s) while a minimum of 1 is required.");
    for (double v : x.values)
        if (!std::isfinite(v))
            throw ValueError("Input contains NaN, infinity or a value too large for dtype('float64').");
    if (k == 0 || n < k)
        throw ValueError("Expected n_samples >= n_components but got n_components = " + std::to_string(k) +
                         ", n_samples = " + std::to_string(n));
    const Mat X = Eigen::Map<const RowMat>(x.values.data(), Eigen::Index(n), Eigen::Index(d));
    std::mt19937_64 rng(options.seed);
    MixtureResult best;
    best.lowerBound = -std::numeric_limits<double>::infinity();
    bool have = false;
    for (int run = 0; run < std::max(1, options.nInit); ++run) {
        Mat resp = Mat::Zero(Eigen::Index(n), Eigen::Index(k));
        switch (options.init) {
        case MixtureInit::KMeans: {
            KMeansOptions km;
            km.nClusters = k;
            km.nInit = 1;
            km.seed = rng();
            const std::vector<int> labels = kmeans(x, km).labels;
            for (std::size_t i = 0; i < n; ++i)
                resp(Eigen::Index(i), labels[i]) = 1;
            break;
        }
        case MixtureInit::KMeansPlusPlus:
        case MixtureInit::RandomFromData: {
            // one-hot on k seed rows only; the other rows start with no weight
            std::vector<std::size_t> rows;
            if (options.init == MixtureInit::KMeansPlusPlus) {
                const std::vector<double> seeds = kmeansPlusPlus(x, k, rng);
                for (std::size_t c = 0; c < k; ++c)
                    for (std::size_t i = 0; i < n; ++i)
                        if (std::equal(&seeds[c * d], &seeds[c * d] + d, &x.values[i * d])) {
                            rows.push_back(i);
                            break;
                        }
            } else {
                std::vector<std::size_t> ids(n);
                std::iota(ids.begin(), ids.end(), 0);
                for (std::size_t c = 0; c < k; ++c)
                    std::swap(ids[c], ids[c + std::uniform_int_distribution<std::size_t>(0, n - 1 - c)(rng)]);
                rows.assign(ids.begin(), ids.begin() + std::ptrdiff_t(k));
            }
            for (std::size_t c = 0; c < rows.size(); ++c)
                resp(Eigen::Index(rows[c]), Eigen::Index(c)) = 1;
            break;
        }
        case MixtureInit::Random: {
            std::uniform_real_distribution<double> unit(0.0, 1.0);
            for (Eigen::Index i = 0; i < resp.rows(); ++i) {
                for (Eigen::Index c = 0; c < resp.cols(); ++c)
                    resp(i, c) = unit(rng);
                resp.row(i) /= resp.row(i).sum();
            }
            break;
        }
        }
        Model model = mStep(X, resp, options.covariance, options.reg);
        double bound = -std::numeric_limits<double>::infinity();
        bool converged = false;
        for (int iter = 0; iter < options.maxIter; ++iter) {
            if (cancelRequested())
                throw JobCancelled();
            const double previous = bound;
            resp = weightedLogProb(X, model);
            bound = eStep(resp);
            model = mStep(X, resp, options.covariance, options.reg);
            if (std::abs(bound - previous) < options.tol) {
                converged = true;
                break;
            }
        }
        if (!have || bound > best.lowerBound) {
            have = true;
            best.lowerBound = bound;
            best.converged = converged;
            // the labels of the final model, as a later predict would give them
            const Mat lp = weightedLogProb(X, model);
            best.labels.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                Eigen::Index c = 0;
                lp.row(Eigen::Index(i)).maxCoeff(&c);
                best.labels[i] = int(c);
            }
        }
    }
    return best;
}

}  // namespace tvn::cluster
