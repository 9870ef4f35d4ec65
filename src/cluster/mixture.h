#pragma once
// Gaussian mixture fitted by expectation-maximisation: responsibilities from a one-run k-means (or
// k-means++ seeds, random rows or random weights), then E and M steps until the mean log-likelihood
// changes by less than tol; the best of nInit starts by that bound. Covariances are full, tied,
// diagonal or spherical, each with reg added to its diagonal so a component cannot collapse.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cluster/kmeans.h"

namespace tvn::cluster {

enum class Covariance { Full, Tied, Diag, Spherical };
enum class MixtureInit { KMeans, KMeansPlusPlus, Random, RandomFromData };

struct MixtureOptions {
    std::size_t nComponents = 1;
    Covariance covariance = Covariance::Full;
    MixtureInit init = MixtureInit::KMeans;
    double tol = 1e-3;
    double reg = 1e-6;
    int maxIter = 100;
    int nInit = 1;
    std::uint64_t seed = 0;
    // Given starts replace what the first M step makes of the initial responsibilities (empty:
    // none): weights (k), means (k x d), precisions (k x d x d full, d x d tied, k x d diag, k
    // spherical), each row-major and checked by the caller.
    std::vector<double> weightsInit, meansInit, precisionsInit;
};

struct MixtureResult {
    std::vector<int> labels;  // the most probable component of each row
    double lowerBound = 0;    // mean log-likelihood of the rows
    bool converged = false;
};

// ValueError: fewer rows than components, non-finite values, a covariance that is not positive
// definite.
MixtureResult gaussianMixture(const Samples &x, const MixtureOptions &options = {});

// Variational Bayesian mixture: Dirichlet-process (stick-breaking) or Dirichlet weight prior, a
// Gaussian-Wishart prior centred on the data mean with the data covariance; EM on the variational
// lower bound. The other options as above.
struct BayesianMixtureOptions : MixtureOptions {
    bool dirichletProcess = true;
    std::optional<double> weightConcentrationPrior;  // nullopt: 1 / nComponents
    std::optional<double> meanPrecisionPrior;        // nullopt: 1
    std::optional<double> degreesOfFreedomPrior;     // nullopt: the number of columns
    std::vector<double> meanPrior;                   // empty: the data's mean
    // empty: the data's covariance; else d x d (full, tied), d (diag) or 1 (spherical)
    std::vector<double> covariancePrior;
};

MixtureResult bayesianGaussianMixture(const Samples &x, const BayesianMixtureOptions &options = {});

}  // namespace tvn::cluster
