#pragma once
// Shared numerical kernels of the baseline methods: banded penalised least squares, weighted
// polynomial least squares, moving-window extremes and small vector helpers. All work in double.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <Eigen/Dense>

namespace tvn::baseline {

using Vec = std::vector<double>;
using CSpan = std::span<const double>;

// ---- vector helpers ---------------------------------------------------------------------------

// ||new - old|| / max(||old||, tiny), the relative change used as the stop test of iterative fits.
double relativeDifference(CSpan oldValues, CSpan newValues);
double relativeDifference(double oldValue, double newValue);
double mean(CSpan v);
// Standard deviation with `ddof` degrees of freedom removed.
double stdDev(CSpan v, int ddof = 0);
// Refuses empty data and data with NaN or infinity.
void checkFinite(CSpan y);
void checkFiniteOrEmpty(CSpan y);
// Central-difference gradient with one-sided ends (unit spacing).
Vec gradient(CSpan y);

// ---- asymmetric reweighting -------------------------------------------------------------------
// The weight updates of arpls, drpls, iarpls and aspls, shared by their Whittaker and P-spline
// forms. Each writes the new weights into `nw` and returns false, writing nothing, when fewer
// than two residuals y - baseline are negative (the fit stops there). `iteration` counts from 1.
double expit(double v);
Vec negativeResiduals(CSpan y, CSpan baseline);
bool arplsWeights(CSpan y, CSpan baseline, Vec &nw);
bool drplsWeights(CSpan y, CSpan baseline, std::int64_t iteration, Vec &nw);
bool iarplsWeights(CSpan y, CSpan baseline, std::int64_t iteration, Vec &nw);
// aspls also gives the largest absolute residual, from which asplsAlpha makes the next alpha.
bool asplsWeights(CSpan y, CSpan baseline, double coef, Vec &nw, double &amax);
void asplsAlpha(CSpan y, CSpan baseline, double amax, Vec &alpha);
// psalsa: the residual scale k (parameter "k", by default a tenth of the data's spread) and the
// weight update with it.
class ParamReader;
double psalsaScale(CSpan y, ParamReader &p);
void psalsaWeights(CSpan y, CSpan baseline, double p, double k, Vec &nw);
// derpsalsa: the residual scale k and the weights from the derivatives of the smoothed data, read
// from the method's parameters (k, smooth_half_window, num_smooths, extrapolate_window); then the
// weight update with them.
struct DerpsalsaTerms {
    double k = 0;
    Vec partial;
};
DerpsalsaTerms derpsalsaTerms(CSpan y, ParamReader &p);
void derpsalsaWeights(CSpan y, CSpan baseline, double p, const DerpsalsaTerms &terms, Vec &nw);
// asls and iasls: p above the baseline, 1 - p below.
void aslsWeights(CSpan y, CSpan baseline, double p, Vec &nw);

// ---- the reweighting loop ---------------------------------------------------------------------
// The iterate-solve-reweight loop of the reweighted fits, in their Whittaker and P-spline forms
// alike (they differ only in the solve). Round r (from 1) solves for a baseline with the current
// weights, then the method's rule writes the next weights. The fit ends after max_iter + 1
// rounds, when a round changes the weights by less than tol, or when the rule can make none.

// A rule's answer for one round.
struct Reweight {
    // Made: new weights are in `next`. Otherwise the fit ends, the round counted or not.
    enum Outcome { Made, NoneCounted, NoneUncounted } outcome = Made;
    // The measure compared with tol, when it is not the relative change of the weights.
    std::optional<double> change = std::nullopt;
};
using ReweightSolve = std::function<Vec(const Vec &weights)>;
using ReweightRule = std::function<Reweight(const Vec &baseline, std::int64_t round, Vec &next)>;
// Runs the loop from `weights`; the last baseline goes to `baseline`. Returns the rounds counted.
int reweightedFit(Vec weights, std::int64_t maxIter, double tol, const ReweightSolve &solve, const ReweightRule &rule,
                  Vec &baseline);

// The rules of the methods that have both forms. They keep views of y.
ReweightRule aslsRule(CSpan y, double p);  // asls and iasls
ReweightRule airplsRule(CSpan y, bool normalizeWeights);
ReweightRule arplsRule(CSpan y);
ReweightRule drplsRule(CSpan y);
ReweightRule iarplsRule(CSpan y);
// aspls also scales the penalty per sample by `alpha`, which the caller's solve reads and the rule
// updates after each round.
ReweightRule asplsRule(CSpan y, double coef, Vec &alpha);
ReweightRule psalsaRule(CSpan y, double p, double k);
ReweightRule derpsalsaRule(CSpan y, double p, DerpsalsaTerms terms);

// ---- banded systems ---------------------------------------------------------------------------

// Symmetric positive definite band matrix in lower storage: band[k * n + j] = A(j + k, j).
struct SymBand {
    std::size_t n = 0;
    int bw = 0;  // number of sub-diagonals
    Vec band;
    SymBand() = default;
    SymBand(std::size_t size, int bandwidth) : n(size), bw(bandwidth), band((bandwidth + 1) * size, 0.0) {}
    double &at(int k, std::size_t j) { return band[k * n + j]; }
    double at(int k, std::size_t j) const { return band[k * n + j]; }
};

// The band of D'D for the difference matrix D of order `diffOrder` (n - diffOrder rows), times `scale`.
SymBand diffPenalty(std::size_t n, int diffOrder, double scale = 1.0, int bandwidth = -1);

// Solves A x = b in place (b becomes x) by banded Cholesky; A is overwritten by its factor.
// Throws a LinAlg error when A is not positive definite.
void solveSymBand(SymBand &a, std::span<double> b);

// General band matrix with `lower` sub- and `upper` super-diagonals, stored by rows:
// rows[i * (lower + upper + 1) + (j - i + lower)] = A(i, j).
struct GenBand {
    std::size_t n = 0;
    int lower = 0, upper = 0;
    Vec rows;
    GenBand(std::size_t size, int l, int u) : n(size), lower(l), upper(u), rows(size * (l + u + 1), 0.0) {}
    double &at(std::size_t i, std::size_t j) { return rows[i * (lower + upper + 1) + (j + lower - i)]; }
};
GenBand toGeneral(const SymBand &a);
// LU without pivoting; meant for row-scaled positive definite systems. Solves in place.
void solveGenBand(GenBand &a, std::span<double> b);

// Whittaker smoother system (W + lam D'D) z = W y with a reusable penalty.
class WhittakerSystem {
public:
    WhittakerSystem(std::size_t n, double lam, int diffOrder);
    // Solves with diagonal weights `w` and right-hand side `rhs`.
    Vec solve(CSpan w, CSpan rhs) const;
    const SymBand &penalty() const { return m_penalty; }
    SymBand &penalty() { return m_penalty; }
    std::size_t size() const { return m_penalty.n; }

private:
    Vec solvePentadiagonal(CSpan w, CSpan rhs) const;
    SymBand m_penalty;
    mutable SymBand m_work;  // scratch for the factor; a system serves one fit at a time
    mutable Vec m_l1, m_l2;  // scratch of the five-band solve
};

// lam must be positive; diff order at least 1; returns the checked lam.
double checkLam(double lam);
int checkDiffOrder(long long diffOrder, int minimum = 1);

// ---- polynomial least squares -----------------------------------------------------------------

// x mapped onto [-1, 1] by its own extent, as the polynomial methods fit on that domain.
Vec mapToUnit(CSpan x);
Eigen::MatrixXd vandermonde(CSpan mappedX, int order);

// Pseudo-inverse of diag(sqrtW) * V, computed through QR and an SVD of the small factor, with
// singular values below rcond * max cut off.
Eigen::MatrixXd weightedPinv(const Eigen::MatrixXd &v, CSpan sqrtW, double rcond = 1e-15);
Eigen::MatrixXd pinv(const Eigen::MatrixXd &v, double rcond = 1e-15);
// Least squares coefficients of diag(sqrtW) V c = sqrtW .* y (cut-off at machine eps * max(n, m)).
Eigen::VectorXd weightedLstsq(const Eigen::MatrixXd &v, CSpan sqrtW, CSpan y);
// pinv * (values): coefficient vector.
Eigen::VectorXd applyPinv(const Eigen::MatrixXd &p, CSpan values);
Vec evalBasis(const Eigen::MatrixXd &v, const Eigen::VectorXd &coef);

// ---- moving windows ---------------------------------------------------------------------------

// Minimum or maximum over [i - h, i + h] with the signal mirrored about its ends (edge sample
// repeated: d c b a | a b c d | d c b a), as grey morphology uses. O(n) for any h.
Vec movingMin(CSpan y, std::size_t h);
Vec movingMax(CSpan y, std::size_t h);
Vec greyOpening(CSpan y, std::size_t h);
Vec greyClosing(CSpan y, std::size_t h);
// Scratch space of the moving extremes, reused over many calls (window searches) so that no call
// allocates once the buffers have grown to the signal length.
struct MorphologyBuffers {
    Vec padded, forward, backward, stage;
};
// The same into a caller's array of y.size() values (out must not alias y).
void movingMinInto(CSpan y, std::size_t h, std::span<double> out, MorphologyBuffers &buf);
void movingMaxInto(CSpan y, std::size_t h, std::span<double> out, MorphologyBuffers &buf);
void greyOpeningInto(CSpan y, std::size_t h, std::span<double> out, MorphologyBuffers &buf);
// Index of a mirrored position for an index outside [0, n).
std::ptrdiff_t reflectIndex(std::ptrdiff_t i, std::ptrdiff_t n);

// Edge padding by linear extrapolation of the first/last `window` samples (window defaults to
// the pad length), as the padded smoothing steps use.
Vec padExtrapolate(CSpan y, std::size_t pad, std::size_t window = 0);
// Moving average over [i - h, i + h] of an already padded signal: out[i] for i in [h, n - h).
Vec movingAverageValid(CSpan padded, std::size_t h);
// Quadratic Savitzky-Golay smoothing over 2 * h + 1 points, the ends extended by their edge values
// (h >= 1). O(n) for any h.
Vec savgolQuadraticNearest(CSpan z, std::size_t h);
// np.convolve(..., mode='same') of y with a symmetric odd kernel after mirror padding
// (without repeating the edge sample), trimmed back to len(y).
Vec paddedConvolve(CSpan y, CSpan kernel);

}  // namespace tvn::baseline
