// Shared kernels of the baseline methods against plain reference computations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "baseline/methods.h"
#include "baseline/params.h"
#include "baseline/solvers.h"

using namespace tvn::baseline;

namespace {

// The textbook form: weights from the least-squares quadratic fit, ends held at the edge value.
Vec directSavgol(const Vec &z, std::size_t h)
{
    const double m = double(h);
    const double den = (2 * m + 3) * (2 * m + 1) * (2 * m - 1);
    const std::ptrdiff_t n = std::ptrdiff_t(z.size()), hw = std::ptrdiff_t(h);
    Vec out(z.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        double s = 0;
        for (std::ptrdiff_t k = -hw; k <= hw; ++k) {
            const double c = 3 * (3 * m * m + 3 * m - 1 - 5 * double(k * k)) / den;
            s += c * z[std::size_t(std::clamp<std::ptrdiff_t>(i + k, 0, n - 1))];
        }
        out[std::size_t(i)] = s;
    }
    return out;
}

}  // namespace

TEST(BaselineKernels, SlidingSavgolMatchesDirectSums)
{
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    Vec z(8000);
    for (std::size_t i = 0; i < z.size(); ++i)
        z[i] = 1e3 + 50 * std::sin(double(i) / 700.0) + noise(rng) + ((i / 900) % 5 == 2 ? 30.0 : 0.0);
    // short and long windows, and windows wider than the data
    for (std::size_t h : {1u, 2u, 7u, 17u, 40u, 300u, 2500u, 9000u}) {
        const Vec fast = savgolQuadraticNearest(z, h);
        const Vec ref = directSavgol(z, h);
        double worst = 0;
        for (std::size_t i = 0; i < z.size(); ++i)
            worst = std::max(worst, std::fabs(fast[i] - ref[i]));
        EXPECT_LT(worst, 1e-8) << "half window " << h;  // values near 1e3
    }
    // a quadratic is reproduced exactly away from the ends
    Vec q(200);
    for (std::size_t i = 0; i < q.size(); ++i)
        q[i] = 0.01 * double(i) * double(i) - 3.0 * double(i) + 7.0;
    const Vec sq = savgolQuadraticNearest(q, 10);
    for (std::size_t i = 10; i + 10 < q.size(); ++i)
        EXPECT_NEAR(sq[i], q[i], 1e-9);
}

// The five-band Whittaker solve must give the very numbers of the general band Cholesky: the
// reference results of the badly conditioned fits (lam 1e7) depend on that rounding.
TEST(BaselineKernels, FiveBandSolveMatchesGeneralBandSolve)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (std::size_t n : {3u, 4u, 7u, 1000u}) {
        for (double lam : {1e-2, 1e3, 1e7, 1e9}) {
            WhittakerSystem system(n, lam, 2);
            Vec w(n), rhs(n);
            for (std::size_t i = 0; i < n; ++i) {
                w[i] = unit(rng) < 0.3 ? 1e-3 : unit(rng);
                rhs[i] = w[i] * (100 + 10 * std::sin(double(i) / 50.0) + unit(rng));
            }
            SymBand a = system.penalty();
            for (std::size_t j = 0; j < n; ++j)
                a.at(0, j) += w[j];
            Vec expected = rhs;
            solveSymBand(a, expected);
            const Vec got = system.solve(w, rhs);
            ASSERT_EQ(got.size(), n);
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(got[i], expected[i]) << "n " << n << ", lam " << lam << ", sample " << i;
        }
    }
    // a weight pattern that leaves the system singular fails as the general solve does
    WhittakerSystem system(5, 1.0, 2);
    const Vec zero(5, 0.0);
    EXPECT_THROW(system.solve(zero, zero), BaselineError);
}

// The block-wise running extremes against the direct window scan over the mirrored signal, for
// windows inside one block, across block edges, reaching past both ends, and wider than the data;
// buffers reused between lengths and windows must not leak old values.
TEST(BaselineKernels, MovingExtremesMatchDirectWindowScan)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> level(-20, 20);  // ties are common, as on quantised traces
    MorphologyBuffers buf;
    for (std::size_t n : {1u, 2u, 3u, 10u, 97u, 500u}) {
        Vec y(n);
        for (double &v : y)
            v = level(rng);
        for (std::size_t h : {1u, 2u, 5u, 31u, 96u, 499u, 600u}) {
            Vec lo(n), hi(n), dirLo(n), dirHi(n);
            movingMinInto(y, h, lo, buf);
            movingMaxInto(y, h, hi, buf);
            for (std::size_t i = 0; i < n; ++i) {
                double mn = INFINITY, mx = -INFINITY;
                for (std::ptrdiff_t k = std::ptrdiff_t(i) - std::ptrdiff_t(h); k <= std::ptrdiff_t(i + h); ++k) {
                    const double v = y[std::size_t(reflectIndex(k, std::ptrdiff_t(n)))];
                    mn = std::min(mn, v);
                    mx = std::max(mx, v);
                }
                dirLo[i] = mn;
                dirHi[i] = mx;
            }
            EXPECT_EQ(lo, dirLo) << "n " << n << " half window " << h;
            EXPECT_EQ(hi, dirHi) << "n " << n << " half window " << h;
            EXPECT_EQ(movingMin(y, h), dirLo);
            Vec opening(n);
            greyOpeningInto(y, h, opening, buf);
            EXPECT_EQ(opening, greyOpening(y, h));
            EXPECT_EQ(opening, movingMax(dirLo, h));
        }
    }
}

// The window search (over the signal's component tree once the signal is long enough) must pick
// the windows the plain search with a fresh opening per candidate picks: for plateaus of equal
// samples, ramps, windows wide enough to rebuild the tree for more candidates (events in a noisy drift), smallest
// windows above one and candidates running past the data length.
TEST(BaselineKernels, WindowSearchMatchesFreshOpenings)
{
    auto plain = [](const Vec &y, long long inc, long long maxHw, long long minHw) {
        long long hits = 0, best = minHw;
        Vec opening = greyOpening(y, std::size_t(minHw));
        for (long long hw = minHw + inc; hw < maxHw; hw += inc) {
            const Vec next = greyOpening(y, std::size_t(hw));
            if (relativeDifference(opening, next) < 1e-6) {
                if (hits == 0)
                    best = hw - inc;
                if (++hits >= 3)
                    break;
            } else {
                hits = 0;
            }
            opening = next;
        }
        return std::size_t(std::max(best, 1LL));
    };
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.3);
    enum Shape { Blocks, Plateaus, Ramp, Events };
    const struct {
        std::size_t n;
        Shape shape;
    } cases[] = {{2, Blocks},  {9, Blocks},      {400, Blocks},    {3000, Blocks},
                 {3000, Ramp}, {5000, Plateaus}, {100000, Events}, {70001, Blocks}};
    for (const auto &c : cases) {
        const std::size_t n = c.n;
        Vec y(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double block = (i / 150) % 4 == 1 ? 4.0 : 0.0;
            y[i] = 5 + std::sin(double(i) / 40.0) + noise(rng) + block;
            if (c.shape == Plateaus)
                y[i] = std::round(y[i]);  // long runs of equal samples: ties in the tree
            else if (c.shape == Events)   // windows past the first search cap
                y[i] = 120 - 8e-5 * double(i) + 5 * noise(rng) - ((i / 2000) % 7 == 3 ? 40.0 : 0.0);
            else if (c.shape == Ramp)
                y[i] = double(i) * 1e-3 + ((i / 90) % 5 == 2 ? 3.0 : 0.0) + 0.01 * noise(rng);
        }
        for (long long inc : {1LL, 3LL})
            for (long long maxHw : {-1LL, 2 * (long long)n + 5})
                for (long long minHw : {1LL, 4LL}) {
                    if (n > 10000 && (inc != 1 || minHw != 1))
                        continue;  // the plain search is slow on long data
                    const long long limit = maxHw < 0 ? ((long long)n - 1) / 2 : maxHw;
                    EXPECT_EQ(morphological::optimize_window(y, inc, 3, 1e-6, maxHw, minHw),
                              plain(y, inc, limit, minHw))
                        << "n " << n << " shape " << c.shape << " step " << inc << " max " << maxHw << " min " << minHw;
                }
    }
}

// The least squares fit streamed in blocks of rows against the pseudo-inverse of the whole
// weighted matrix: short and long fits, zero weights, and a rank-deficient design.
TEST(BaselineKernels, BlockedLeastSquaresMatchesThePseudoInverse)
{
    std::mt19937 rng(9);
    std::normal_distribution<double> noise(0.0, 0.1);
    for (std::size_t n : {7u, 2048u, 5000u, 20001u}) {
        Vec x(n), y(n), sqrtW(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = double(i) * 1e-3;
            y[i] = 3 + 2 * x[i] - 0.5 * x[i] * x[i] * x[i] + noise(rng);
            sqrtW[i] = i % 5 == 0 ? 0.0 : 1.0 + 0.5 * std::sin(double(i));
        }
        Eigen::MatrixXd v = vandermonde(mapToUnit(x), 5);
        for (bool deficient : {false, true}) {
            if (deficient)
                v.col(4) = v.col(2);  // two equal columns: the minimum-norm solution
            Eigen::VectorXd b(static_cast<Eigen::Index>(n));
            for (std::size_t i = 0; i < n; ++i)
                b(Eigen::Index(i)) = sqrtW[i] * y[i];
            const double rcond = std::numeric_limits<double>::epsilon() * double(n);
            const Eigen::VectorXd want = weightedPinv(v, sqrtW, rcond) * b;
            const Eigen::VectorXd got = weightedLstsq(v, sqrtW, y);
            ASSERT_EQ(got.size(), want.size());
            EXPECT_LE((got - want).norm(), 1e-9 * want.norm()) << "n " << n << (deficient ? ", rank-deficient" : "");
        }
    }
}
