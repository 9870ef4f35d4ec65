/*
 * Fits Gaussian mixtures to rows of samples, by maximum likelihood or with variational Bayesian
 * priors, and labels each row with its likeliest component. Both fits build starting
 * responsibilities, turn them into parameters with mStep, then alternate between scoring the rows,
 * normalising the scores in eStep and estimating again until the bound settles. The Bayesian fit
 * passes every mStep result through update, which blends it with the prior, and reuses
 * weightedLogProb for the Gaussian part of its scores. Restarts share one random generator, so
 * their order matters, and the run with the highest bound supplies the labels.
 */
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

// Parameters handed from the M step to the scoring step. Covariances are full d x d matrices
// whatever the covariance type, so weightedLogProb needs no case per type; diagonal and spherical
// ones just hold zeros off the diagonal.
struct Model {
    Vec nk;  // responsibility mass of each component
    Vec weights;
    Mat means;              // k x d
    std::vector<Mat> covs;  // k matrices (one for tied)
};

// Components of at least this many sample values are computed side by side on the pool: each
// one's products over every row are done by the same code on whatever thread, so the results do
// not depend on the split. Below it a component takes less than a wake-up of the pool.
constexpr Eigen::Index kComponentsApartFrom = 16384;

// body(c) for every component c, in parallel when the samples hold `values` values or more.
template <class F> void eachComponent(Eigen::Index values, Eigen::Index k, F &&body)
{
    parallelFor(
        std::size_t(k), 1,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t c = begin; c < end; ++c)
                body(Eigen::Index(c));
        },
        values >= kComponentsApartFrom ? 0 : 1);
}

// Weights, means and covariances from responsibilities (n x k).
Model mStep(const Mat &X, const Mat &resp, Covariance type, double reg)
{
    const Eigen::Index n = X.rows(), k = resp.cols();
    Model m;
    // The tiny addition keeps the mass above zero for a component that no row belongs to, so the
    // divisions by nk below and the later logarithm of its weight stay finite.
    const Vec nk = resp.colwise().sum().transpose().array() + 10 * std::numeric_limits<double>::epsilon();
    // Each row of the product is a responsibility-weighted sum of samples, divided by its
    // component's mass. Values 2 and 4 with responsibilities 0.25 and 0.75 give 0.5 + 3 = 3.5.
    m.means = (resp.transpose() * X).array().colwise() / nk.array();
    m.nk = nk;
    m.weights = nk / double(n);
    switch (type) {
    case Covariance::Full:
        m.covs.resize(std::size_t(k));
        eachComponent(n * X.cols(), k, [&](Eigen::Index c) {
            const Mat diff = X.rowwise() - m.means.row(c);
            Mat cov = (diff.array().colwise() * resp.col(c).array()).matrix().transpose() * diff / nk(c);
            // Raising the diagonal by reg keeps the matrix positive definite when a component has
            // shrunk to one row or to a flat set of rows; with reg at 0 such a component makes the
            // Cholesky step of weightedLogProb throw.
            cov.diagonal().array() += reg;
            m.covs[std::size_t(c)] = std::move(cov);
        });
        break;
    case Covariance::Tied: {
        Mat cov = X.transpose() * X - m.means.transpose() * nk.asDiagonal() * m.means;
        cov /= nk.sum();
        cov.diagonal().array() += reg;
        // One entry stands for all components: weightedLogProb recognises a shared covariance by
        // the list having size 1.
        m.covs.push_back(std::move(cov));
        break;
    }
    case Covariance::Diag:
    case Covariance::Spherical:
        m.covs.resize(std::size_t(k));
        eachComponent(n * X.cols(), k, [&](Eigen::Index c) {
            // Variance is taken as the weighted mean of squares less the squared mean, which
            // avoids a matrix of differences per component. For values 2 and 4 with
            // responsibilities 0.25 and 0.75 that is 13 - 12.25 = 0.75, to which the next line
            // also adds reg. The spherical type then replaces every column's variance by their
            // average.
            Vec var = (resp.col(c).transpose() * X.array().square().matrix()).transpose() / nk(c);
            var.array() += -m.means.row(c).transpose().array().square() + reg;
            if (type == Covariance::Spherical)
                var.setConstant(var.mean());
            m.covs[std::size_t(c)] = var.asDiagonal();
        });
        break;
    }
    return m;
}

// Weighted log-probabilities (n x k): log weight + log density of each component.
Mat weightedLogProb(const Mat &X, const Model &m)
{
    const Eigen::Index n = X.rows(), d = X.cols(), k = m.means.rows();
    Mat out(n, k);
    eachComponent(n * d, k, [&](Eigen::Index c) {
        const Mat &cov = m.covs[m.covs.size() == 1 ? 0 : std::size_t(c)];
        Eigen::LLT<Mat> llt(cov);
        // Cholesky fails on a matrix that is not positive definite. The diagonal of the factor is
        // checked as well, since its logarithm is taken below.
        if (llt.info() != Eigen::Success || (llt.matrixL().toDenseMatrix().diagonal().array() <= 0).any())
            throw ValueError("Fitting the mixture model failed because some components have ill-defined empirical "
                             "covariance (for instance caused by singleton or collapsed samples). Try to decrease "
                             "the number of components, or increase reg_covar.");
        const Mat L = llt.matrixL();
        const double logDet = 2 * L.diagonal().array().log().sum();
        const Mat diff = (X.rowwise() - m.means.row(c)).transpose();
        // With cov = L * L^T, solving L z = x - mean makes the squared length of z the Mahalanobis
        // distance squared, so no inverse is formed. In one dimension with variance 4, L is 2; a
        // row 2 away from the mean gets z = 1 and loses 0.5 from its log density, while logDet is
        // 2 * log 2.
        const Mat z = L.triangularView<Eigen::Lower>().solve(diff);
        out.col(c) =
            (-0.5 * (double(d) * std::log(2 * std::numbers::pi) + logDet) - 0.5 * z.colwise().squaredNorm().array())
                .transpose() +
            std::log(m.weights(c));
    });
    return out;
}

// Responsibilities (n x k, in place of the log-probabilities) and the mean log-likelihood.
double eStep(Mat &logProb)
{
    const Eigen::Index n = logProb.rows();
    // each row apart on the pool; the rows' norms are then added in row order here
    std::vector<double> norms(static_cast<std::size_t>(n));
    const std::size_t rows = std::size_t(n), values = rows * std::size_t(logProb.cols());
    const std::size_t grain = values >= std::size_t(kComponentsApartFrom) ? evenGrain(rows, 4096) : rows;
    parallelFor(rows, grain, [&](std::size_t begin, std::size_t end) {
        for (auto i = Eigen::Index(begin); i < Eigen::Index(end); ++i) {
            // Subtracting the row's largest value before exponentiating prevents underflow. For
            // log-probabilities -1000 and -1001, exp alone would give 0 for both; shifted, they
            // sum to 1 + 0.368, the norm is about -999.69 and the responsibilities come out as
            // 0.731 and 0.269.
            const double top = logProb.row(i).maxCoeff();
            const double norm = top + std::log((logProb.row(i).array() - top).exp().sum());
            norms[std::size_t(i)] = norm;
            logProb.row(i) = (logProb.row(i).array() - norm).exp();
        }
    });
    // Adding the norms in a fixed order keeps the floating-point total, and with it the
    // convergence test, independent of how the rows were split.
    double total = 0;
    for (double norm : norms)
        total += norm;
    return total / double(n);
}

// Starting responsibilities (n x k) of one EM run.
Mat initialResponsibilities(const Samples &x, MixtureInit init, std::size_t k, std::mt19937_64 &rng)
{
    const std::size_t n = x.rows, d = x.cols;
    Mat resp = Mat::Zero(Eigen::Index(n), Eigen::Index(k));
    switch (init) {
    case MixtureInit::KMeans: {
        KMeansOptions km;
        km.nClusters = k;
        km.nInit = 1;
        // The seed is drawn from the shared generator, so each restart gets its own k-means start
        // while the whole fit stays reproducible from options.seed.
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
        if (init == MixtureInit::KMeansPlusPlus) {
            const std::vector<double> seeds = kmeansPlusPlus(x, k, rng);
            // The seeding returns coordinates, not row numbers, so each seed is traced back to a
            // row by exact comparison. Where the samples hold duplicates, the earliest equal row
            // is taken.
            for (std::size_t c = 0; c < k; ++c)
                for (std::size_t i = 0; i < n; ++i)
                    if (std::equal(&seeds[c * d], &seeds[c * d] + d, &x.values[i * d])) {
                        rows.push_back(i);
                        break;
                    }
        } else {
            std::vector<std::size_t> ids(n);
            std::iota(ids.begin(), ids.end(), 0);
            // A partial shuffle: after k swaps the first k entries are distinct rows drawn
            // uniformly, and the rest of the order is irrelevant.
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
            // Scaling makes the random numbers of a row sum to 1, as responsibilities must.
            resp.row(i) /= resp.row(i).sum();
        }
        break;
    }
    }
    return resp;
}

// The given starts in place of those of the first M step.
void applyStarts(Model &m, const MixtureOptions &o, Eigen::Index d)
{
    // The overrides touch only the model that enters the first scoring step; the next M step
    // estimates everything afresh from the responsibilities. Weights need k values and means k x d
    // in row-major order. The starts left empty keep what the first M step found.
    const Eigen::Index k = m.means.rows();
    if (!o.weightsInit.empty())
        m.weights = Eigen::Map<const Vec>(o.weightsInit.data(), k);
    if (!o.meansInit.empty())
        m.means = Eigen::Map<const RowMat>(o.meansInit.data(), k, d);
    if (o.precisionsInit.empty())
        return;
    // Precisions are inverted here because the model stores covariances. The expected length
    // depends on the type: k * d * d values for full, d * d for tied, k * d for diagonal and k for
    // spherical, where a precision of 4 becomes 0.25 on the diagonal.
    const double *p = o.precisionsInit.data();
    m.covs.clear();
    switch (o.covariance) {
    case Covariance::Full:
        for (Eigen::Index c = 0; c < k; ++c)
            m.covs.push_back(Mat(Eigen::Map<const RowMat>(p + c * d * d, d, d)).inverse());
        break;
    case Covariance::Tied:
        m.covs.push_back(Mat(Eigen::Map<const RowMat>(p, d, d)).inverse());
        break;
    case Covariance::Diag:
        for (Eigen::Index c = 0; c < k; ++c)
            m.covs.push_back(Eigen::Map<const Vec>(p + c * d, d).cwiseInverse().asDiagonal());
        break;
    case Covariance::Spherical:
        for (Eigen::Index c = 0; c < k; ++c)
            m.covs.push_back(Mat::Identity(d, d) / p[c]);
        break;
    }
}

}  // namespace

MixtureResult gaussianMixture(const Samples &x, const MixtureOptions &options)
{
    const std::size_t n = x.rows, d = x.cols, k = options.nComponents;
    checkSamples(x);
    if (k == 0 || n < k)
        throw ValueError("Expected n_samples >= n_components but got n_components = " + std::to_string(k) +
                         ", n_samples = " + std::to_string(n));
    // Samples are row-major while Mat is column-major, so this assignment copies them into the
    // other layout.
    const Mat X = Eigen::Map<const RowMat>(x.values.data(), Eigen::Index(n), Eigen::Index(d));
    std::mt19937_64 rng(options.seed);
    MixtureResult best;
    best.lowerBound = -std::numeric_limits<double>::infinity();
    bool have = false;
    for (int run = 0; run < std::max(1, options.nInit); ++run) {
        Mat resp = initialResponsibilities(x, options.init, k, rng);
        Model model = mStep(X, resp, options.covariance, options.reg);
        // Runs again for every restart. If weights, means and precisions are all given, each
        // restart begins from the same model, because nothing from its initial responsibilities
        // reaches the scoring step.
        applyStarts(model, options, Eigen::Index(d));
        double bound = -std::numeric_limits<double>::infinity();
        bool converged = false;
        for (int iter = 0; iter < options.maxIter; ++iter) {
            if (cancelRequested())
                throw JobCancelled();
            const double previous = bound;
            // resp holds log-probabilities until eStep overwrites it with responsibilities. The
            // bound therefore measures the model as it was before the M step that follows.
            resp = weightedLogProb(X, model);
            bound = eStep(resp);
            model = mStep(X, resp, options.covariance, options.reg);
            // The first pass compares with minus infinity, so convergence under a finite tol takes
            // at least two passes.
            if (std::abs(bound - previous) < options.tol) {
                converged = true;
                break;
            }
        }
        // The have flag lets the first run be stored even when its bound is still minus infinity,
        // as with maxIter at 0; otherwise the labels would remain empty.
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

namespace {

// Derivative of log gamma, for positive x. The identity digamma(x) = digamma(x + 1) - 1/x moves
// the argument up to at least 6, where the asymptotic series is accurate: 0.5 is raised six times
// to 6.5, subtracting 1/0.5, 1/1.5 and so on to 1/5.5.
double digamma(double x)
{
    double out = 0;
    for (; x < 6; x += 1)
        out -= 1 / x;
    const double f = 1 / (x * x);
    return out + std::log(x) - 0.5 / x -
           f * (1.0 / 12 - f * (1.0 / 120 - f * (1.0 / 252 - f * (1.0 / 240 - f * (1.0 / 132)))));
}

// Parameters of the distributions over weights, means and precisions. The covs are already divided
// by their degrees of freedom, which lets weightedLogProb take them as ordinary covariances;
// bayesLogProb and lowerBound correct for that division with log(dof) terms.
struct Posterior {
    Vec alpha, beta;  // weight concentration (beta used by the Dirichlet process only)
    Vec meanPrecision, dof;
    Mat means;
    std::vector<Mat> covs;  // one for tied
};

// Fixed for the whole fit: bayesianGaussianMixture fills it once and every update blends the same
// values with the current statistics.
struct Prior {
    bool dp;
    double weight, meanPrecision, dof;
    Vec mean;
    Mat cov;  // full matrix; diagonal for diag, scalar times identity for spherical
};

// Combines the prior with the M step's masses, means and covariances; the weights in g are not
// used, since the concentrations are derived from nk.
Posterior update(const Model &g, const Prior &prior, Covariance type)
{
    const Eigen::Index k = g.nk.size();
    Posterior p;
    if (prior.dp) {
        p.alpha = (1.0 + g.nk.array()).matrix();
        p.beta.resize(k);
        // Walking backwards gives each component the mass of all components after it, as
        // stick-breaking requires. Masses 5, 3 and 2 yield beta values of prior.weight plus 5, 2
        // and 0.
        double tail = 0;
        for (Eigen::Index c = k - 1; c >= 0; --c) {
            p.beta(c) = prior.weight + tail;
            tail += g.nk(c);
        }
    } else {
        p.alpha = (prior.weight + g.nk.array()).matrix();
    }
    p.meanPrecision = (prior.meanPrecision + g.nk.array()).matrix();
    // Each mean is an average of the prior mean and the data mean, weighted by prior precision and
    // mass. With precision 1 at prior mean 0 and mass 3 at data mean 4, the result is 12 / 4 = 3.
    p.means = ((prior.meanPrecision * prior.mean.transpose()).replicate(k, 1) + g.nk.asDiagonal() * g.means)
                  .array()
                  .colwise() /
              p.meanPrecision.array();
    if (type == Covariance::Tied) {
        // The shared covariance takes the average mass per component as its evidence, so every
        // component is given the same degrees of freedom.
        const double nkMean = g.nk.sum() / double(k);
        p.dof = Vec::Constant(k, prior.dof + nkMean);
        const Mat diff = g.means.rowwise() - prior.mean.transpose();
        Mat cov = prior.cov + g.covs[0] * nkMean +
                  prior.meanPrecision / double(k) *
                      (diff.transpose() * (g.nk.array() / p.meanPrecision.array()).matrix().asDiagonal() * diff);
        p.covs.push_back(cov / p.dof(0));
        return p;
    }
    p.dof = (prior.dof + g.nk.array()).matrix();
    for (Eigen::Index c = 0; c < k; ++c) {
        const Vec diff = g.means.row(c).transpose() - prior.mean;
        // Weight of the penalty for a data mean lying away from the prior mean. Mass 3 and prior
        // precision 1 give 3 / 4 = 0.75, so a distance of 4 in one column adds 0.75 * 16 = 12
        // before the division by the degrees of freedom. The spherical case averages the squared
        // distances over the columns to keep one common variance.
        const double shrink = g.nk(c) * prior.meanPrecision / p.meanPrecision(c);
        Mat cov;
        if (type == Covariance::Full) {
            cov = prior.cov + g.nk(c) * g.covs[std::size_t(c)] + shrink * diff * diff.transpose();
        } else if (type == Covariance::Diag) {
            cov = Mat(prior.cov.diagonal().asDiagonal()) + g.nk(c) * g.covs[std::size_t(c)];
            cov.diagonal() += shrink * diff.array().square().matrix();
        } else {
            cov = prior.cov + g.nk(c) * g.covs[std::size_t(c)];
            cov.diagonal().array() += shrink * diff.array().square().mean();
        }
        p.covs.push_back(cov / p.dof(c));
    }
    return p;
}

// Expected log weights plus expected log densities (n x k).
Mat bayesLogProb(const Mat &X, const Posterior &p, bool dp)
{
    const Eigen::Index k = p.means.rows(), d = X.cols();
    Vec logWeights(k);
    if (dp) {
        // Carries the expected log of the stick left over by the earlier components; each
        // component adds the expected log of the share it breaks off.
        double cumulative = 0;
        for (Eigen::Index c = 0; c < k; ++c) {
            const double sum = digamma(p.alpha(c) + p.beta(c));
            logWeights(c) = digamma(p.alpha(c)) - sum + cumulative;
            cumulative += digamma(p.beta(c)) - sum;
        }
    } else {
        const double sum = digamma(p.alpha.sum());
        for (Eigen::Index c = 0; c < k; ++c)
            logWeights(c) = digamma(p.alpha(c)) - sum;
    }
    Model m;
    m.means = p.means;
    m.covs = p.covs;
    m.weights = Vec::Ones(k);  // log 1 = 0: the weights are added below
    Mat out = weightedLogProb(X, m);
    for (Eigen::Index c = 0; c < k; ++c) {
        const double dof = p.dof(c);
        double logLambda = double(d) * std::log(2.0);
        // Expected log determinant of a Wishart precision, apart from its scale matrix. The
        // digamma arguments stay positive only while dof exceeds d - 1.
        for (Eigen::Index j = 0; j < d; ++j)
            logLambda += digamma(0.5 * (dof - double(j)));
        // The Gaussian score used covariances divided by dof, which put d * log(dof) into its log
        // determinant; the first term takes that out again. The d / meanPrecision part lowers the
        // score for uncertainty about the mean, most for components with little mass.
        out.col(c).array() +=
            -0.5 * double(d) * std::log(dof) + 0.5 * (logLambda - double(d) / p.meanPrecision(c)) + logWeights(c);
    }
    return out;
}

// Objective of the variational fit, without additive constants, so its values serve for comparing
// passes and restarts and not as a likelihood. It expects normalised responsibilities and the
// posterior just updated from them. Zero responsibilities are skipped because 0 * log 0 would
// evaluate to NaN.
double lowerBound(const Mat &resp, const Posterior &p, bool dp, Covariance type, Eigen::Index d)
{
    const Eigen::Index k = p.means.rows();
    double entropy = 0;
    for (Eigen::Index i = 0; i < resp.rows(); ++i)
        for (Eigen::Index c = 0; c < k; ++c)
            if (resp(i, c) > 0)
                entropy -= resp(i, c) * std::log(resp(i, c));
    auto wishart = [&](double dof, const Mat &cov) {
        Eigen::LLT<Mat> llt(cov);
        const Mat L = llt.matrixL();
        // Half the log determinant of the Wishart scale matrix: the Cholesky diagonal gives that
        // of the stored covariance's inverse, and the dof term undoes the division made in update.
        const double logDetCholPrecision = -L.diagonal().array().log().sum() - 0.5 * double(d) * std::log(dof);
        double g = 0;
        for (Eigen::Index j = 0; j < d; ++j)
            g += std::lgamma(0.5 * (dof - double(j)));
        return -(dof * logDetCholPrecision + dof * double(d) * 0.5 * std::log(2.0) + g);
    };
    double logWishart = 0;
    if (type == Covariance::Tied)
        logWishart = wishart(p.dof(0), p.covs[0]);
    else
        for (Eigen::Index c = 0; c < k; ++c)
            logWishart += wishart(p.dof(c), p.covs[std::size_t(c)]);
    double logNormWeight = 0;
    if (dp) {
        for (Eigen::Index c = 0; c < k; ++c)
            logNormWeight -= std::lgamma(p.alpha(c)) + std::lgamma(p.beta(c)) - std::lgamma(p.alpha(c) + p.beta(c));
    } else {
        logNormWeight = std::lgamma(p.alpha.sum());
        for (Eigen::Index c = 0; c < k; ++c)
            logNormWeight -= std::lgamma(p.alpha(c));
    }
    return entropy - logWishart - logNormWeight - 0.5 * double(d) * p.meanPrecision.array().log().sum();
}

}  // namespace

MixtureResult bayesianGaussianMixture(const Samples &x, const BayesianMixtureOptions &options)
{
    const std::size_t n = x.rows, d = x.cols, k = options.nComponents;
    checkSamples(x);
    if (k == 0 || n < k)
        throw ValueError("Expected n_samples >= n_components but got n_components = " + std::to_string(k) +
                         ", n_samples = " + std::to_string(n));
    const Mat X = Eigen::Map<const RowMat>(x.values.data(), Eigen::Index(n), Eigen::Index(d));
    Prior prior;
    prior.dp = options.dirichletProcess;
    prior.weight = options.weightConcentrationPrior ? *options.weightConcentrationPrior : 1.0 / double(k);
    prior.meanPrecision = options.meanPrecisionPrior ? *options.meanPrecisionPrior : 1.0;
    prior.dof = options.degreesOfFreedomPrior ? *options.degreesOfFreedomPrior : double(d);
    // Written as a negated comparison so that NaN is rejected too. The limit keeps the digamma and
    // lgamma arguments in the scoring and the bound above zero, since update only ever adds mass
    // to this value.
    if (!(prior.dof > double(d) - 1))
        throw ValueError("The parameter 'degrees_of_freedom_prior' should be greater than " + std::to_string(d - 1) +
                         ", but got " + std::to_string(prior.dof) + ".");
    const auto D = Eigen::Index(d);
    prior.mean = options.meanPrior.empty() ? Vec(X.colwise().mean().transpose())
                                           : Vec(Eigen::Map<const Vec>(options.meanPrior.data(), D));
    // the data's covariance about its own mean, whatever mean the prior takes
    const Mat centred = X.rowwise() - X.colwise().mean();
    // A single row would divide by n - 1 = 0, so its covariance is taken as zero.
    const Mat cov = n > 1 ? Mat(centred.transpose() * centred / double(n - 1)) : Mat::Zero(D, D);
    const std::vector<double> &given = options.covariancePrior;
    // The given prior's length follows the type: d * d values for full and tied, d for diagonal,
    // one for spherical. Without one, the data's covariance is reduced to the same shape.
    if (options.covariance == Covariance::Full || options.covariance == Covariance::Tied)
        prior.cov = given.empty() ? cov : Mat(Eigen::Map<const RowMat>(given.data(), D, D));
    else if (options.covariance == Covariance::Diag)
        prior.cov =
            given.empty() ? Mat(cov.diagonal().asDiagonal()) : Mat(Eigen::Map<const Vec>(given.data(), D).asDiagonal());
    else
        prior.cov = Mat::Identity(D, D) * (given.empty() ? cov.diagonal().mean() : given[0]);

    std::mt19937_64 rng(options.seed);
    MixtureResult best;
    best.lowerBound = -std::numeric_limits<double>::infinity();
    bool have = false;
    for (int run = 0; run < std::max(1, options.nInit); ++run) {
        Mat resp = initialResponsibilities(x, options.init, k, rng);
        Posterior post = update(mStep(X, resp, options.covariance, options.reg), prior, options.covariance);
        double bound = -std::numeric_limits<double>::infinity();
        bool converged = false;
        for (int iter = 0; iter < options.maxIter; ++iter) {
            if (cancelRequested())
                throw JobCancelled();
            const double previous = bound;
            resp = bayesLogProb(X, post, prior.dp);
            // Only the normalisation in place is wanted here; the returned mean is dropped because
            // the stopping rule uses lowerBound.
            eStep(resp);
            post = update(mStep(X, resp, options.covariance, options.reg), prior, options.covariance);
            // Taken after the update, unlike in gaussianMixture, so responsibilities and posterior
            // belong to the same pass.
            bound = lowerBound(resp, post, prior.dp, options.covariance, Eigen::Index(d));
            if (std::abs(bound - previous) < options.tol) {
                converged = true;
                break;
            }
        }
        if (!have || bound > best.lowerBound) {
            have = true;
            best.lowerBound = bound;
            best.converged = converged;
            // The stored resp predates the last update, so the rows are scored once more to make
            // the labels agree with the final posterior. Normalising is unnecessary, as it would
            // not change which component is largest in a row.
            const Mat lp = bayesLogProb(X, post, prior.dp);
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
