#include "fit/minpack.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <optional>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/QR>
#include <Eigen/SVD>

#include "base/executor.h"
#include "fit/blockqr.h"
#include "fit/evalsplit.h"
#include "fit/vecmath.h"

namespace tvn::fit {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kDwarf = std::numeric_limits<double>::min();

// Euclidean norm that neither overflows nor underflows: small, middle and large magnitudes are
// summed apart, each scaled by its largest member. The same summation keeps the step decisions
// of the reference fits.
double enormScaled(std::size_t n, const double *x)
{
    constexpr double rdwarf = 3.834e-20, rgiant = 1.304e19;
    double s1 = 0, s2 = 0, s3 = 0, x1max = 0, x3max = 0;
    const double agiant = rgiant / double(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double xabs = std::fabs(x[i]);
        if (xabs > rdwarf && xabs < agiant) {
            s2 += xabs * xabs;
        } else if (xabs <= rdwarf) {
            if (xabs > x3max) {
                s3 = 1 + s3 * (x3max / xabs) * (x3max / xabs);
                x3max = xabs;
            } else if (xabs != 0) {
                s3 += (xabs / x3max) * (xabs / x3max);
            }
        } else if (xabs > x1max) {
            s1 = 1 + s1 * (x1max / xabs) * (x1max / xabs);
            x1max = xabs;
        } else {
            s1 += (xabs / x1max) * (xabs / x1max);
        }
    }
    if (s1 != 0)
        return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
    if (s2 != 0)
        return s2 >= x3max ? std::sqrt(s2 * (1 + (x3max / s2) * (x3max * s3)))
                           : std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
    return x3max * std::sqrt(s3);
}

// Long columns are split into fixed blocks whose partial sums are added in block order: the same
// result on any number of threads. Short ones (every problem of a few thousand points) keep the
// plain sequential order.
constexpr std::size_t kBlock = 1 << 13;
// Below this many rows the blocks run one after the other on the calling thread: waking a pool
// thread for a second block costs more than the block. The blocks and their order of adding are
// the same either way.
constexpr std::size_t kParallelRows = 4 * kBlock;

// The grain of a loop over the blocks of `rows` rows: every block in one piece for short data.
std::size_t blockGrain(std::size_t rows, std::size_t pieces)
{
    return rows < kParallelRows ? std::max<std::size_t>(pieces, 1) : twoPiecesPerThread(pieces);
}

template <class F> double blockSum(std::size_t n, F &&partial)
{
    if (n <= kBlock)
        return partial(std::size_t(0), n);
    const std::size_t pieces = (n + kBlock - 1) / kBlock;
    std::vector<double> sums(pieces);
    parallelFor(pieces, n < kParallelRows ? pieces : 1, [&](std::size_t b, std::size_t e) {
        for (std::size_t p = b; p < e; ++p)
            sums[p] = partial(p * kBlock, std::min(n, (p + 1) * kBlock));
    });
    double s = 0;
    for (double v : sums)
        s += v;
    return s;
}

template <class F> void blockApply(std::size_t n, F &&body)
{
    if (n < kParallelRows) {
        body(std::size_t(0), n);
        return;
    }
    parallelFor(n, kBlock, body);
}

// Sums of products and of squares in eight interleaved partial sums, as two vectors of four where
// the processor has AVX2 and in the same order elsewhere: the same bits on every machine, and the
// solver's inner loops at the memory's pace. Lane l takes the elements begin + 8k + l; the two
// vectors are added lane by lane, the tail goes into lane 0, then (l0 + l1) + (l2 + l3).
// Plain squares are exact enough from the square root of the smallest normal number on (below it
// they lose digits as subnormals); the top bound keeps the sum of all m squares finite.
constexpr double kSquareFloor = 1.4916681462400413e-154, kRgiant = 1.304e19;

double finish(double (&l)[4], const double *a, const double *b, std::size_t i, std::size_t end)
{
    for (; i < end; ++i)
        l[0] += a[i] * b[i];
    return (l[0] + l[1]) + (l[2] + l[3]);
}

double dotPlain(const double *a, const double *b, std::size_t begin, std::size_t end)
{
    double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::size_t i = begin;
    for (; i + 8 <= end; i += 8)
        for (std::size_t l = 0; l < 8; ++l)
            s[l] += a[i + l] * b[i + l];
    double l4[4] = {s[0] + s[4], s[1] + s[5], s[2] + s[6], s[3] + s[7]};
    return finish(l4, a, b, i, end);
}

// Whether a magnitude lies outside the range where plain squares neither overflow nor underflow
// (zeros add nothing either way).
bool outsideRange(double a, double agiant)
{
    return (a >= agiant) | ((a < kSquareFloor) & (a != 0));
}

double squaresPlain(const double *x, std::size_t begin, std::size_t end, double agiant, bool &outside)
{
    double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    bool out = false;
    std::size_t i = begin;
    for (; i + 8 <= end; i += 8)
        for (std::size_t l = 0; l < 8; ++l) {
            const double a = std::fabs(x[i + l]);
            out |= outsideRange(a, agiant);
            s[l] += a * a;
        }
    for (std::size_t k = i; k < end; ++k)
        out |= outsideRange(std::fabs(x[k]), agiant);
    outside = out;
    double l4[4] = {s[0] + s[4], s[1] + s[5], s[2] + s[6], s[3] + s[7]};
    return finish(l4, x, x, i, end);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define TVN_AVX2_SUMS 1
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

__attribute__((target("avx2"))) double dotAvx2(const double *a, const double *b, std::size_t begin, std::size_t end)
{
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd();
    std::size_t i = begin;
    for (; i + 8 <= end; i += 8) {
        s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i)));
        s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_loadu_pd(a + i + 4), _mm256_loadu_pd(b + i + 4)));
    }
    double l4[4];
    _mm256_storeu_pd(l4, _mm256_add_pd(s0, s1));
    return finish(l4, a, b, i, end);
}

__attribute__((target("avx2"))) double squaresAvx2(const double *x, std::size_t begin, std::size_t end, double agiant,
                                                   bool &outside)
{
    const __m256d sign = _mm256_set1_pd(-0.0), giant = _mm256_set1_pd(agiant), low = _mm256_set1_pd(kSquareFloor);
    const __m256d zero = _mm256_setzero_pd();
    __m256d s0 = zero, s1 = zero, bad = zero;
    std::size_t i = begin;
    for (; i + 8 <= end; i += 8) {
        const __m256d a0 = _mm256_andnot_pd(sign, _mm256_loadu_pd(x + i));
        const __m256d a1 = _mm256_andnot_pd(sign, _mm256_loadu_pd(x + i + 4));
        s0 = _mm256_add_pd(s0, _mm256_mul_pd(a0, a0));
        s1 = _mm256_add_pd(s1, _mm256_mul_pd(a1, a1));
        for (const __m256d a : {a0, a1}) {
            const __m256d big = _mm256_cmp_pd(a, giant, _CMP_GE_OQ);
            const __m256d tiny = _mm256_and_pd(_mm256_cmp_pd(a, low, _CMP_LT_OQ), _mm256_cmp_pd(a, zero, _CMP_NEQ_OQ));
            bad = _mm256_or_pd(bad, _mm256_or_pd(big, tiny));
        }
    }
    bool out = _mm256_movemask_pd(bad) != 0;
    for (std::size_t k = i; k < end; ++k)
        out |= outsideRange(std::fabs(x[k]), agiant);
    outside = out;
    double l4[4];
    _mm256_storeu_pd(l4, _mm256_add_pd(s0, s1));
    return finish(l4, x, x, i, end);
}

__attribute__((target("avx2"))) void axpyAvx2(double alpha, const double *x, double *y, std::size_t begin,
                                              std::size_t end)
{
    const __m256d a = _mm256_set1_pd(alpha);
    std::size_t i = begin;
    for (; i + 4 <= end; i += 4)
        _mm256_storeu_pd(y + i, _mm256_add_pd(_mm256_loadu_pd(y + i), _mm256_mul_pd(a, _mm256_loadu_pd(x + i))));
    for (; i < end; ++i)
        y[i] += alpha * x[i];
}
#endif

double dotRange(const double *a, const double *b, std::size_t begin, std::size_t end)
{
#ifdef TVN_AVX2_SUMS
    if (kHasAvx2)
        return dotAvx2(a, b, begin, end);
#endif
    return dotPlain(a, b, begin, end);
}

double squaresRange(const double *x, std::size_t begin, std::size_t end, double agiant, bool &outside)
{
#ifdef TVN_AVX2_SUMS
    if (kHasAvx2)
        return squaresAvx2(x, begin, end, agiant, outside);
#endif
    return squaresPlain(x, begin, end, agiant, outside);
}

double dot(std::size_t n, const double *a, const double *b)
{
    return blockSum(n, [a, b](std::size_t begin, std::size_t end) { return dotRange(a, b, begin, end); });
}

// y += alpha * x
void axpy(std::size_t n, double alpha, const double *x, double *y)
{
    blockApply(n, [=](std::size_t begin, std::size_t end) {
#ifdef TVN_AVX2_SUMS
        if (kHasAvx2) {
            axpyAvx2(alpha, x, y, begin, end);
            return;
        }
#endif
        for (std::size_t i = begin; i < end; ++i)
            y[i] += alpha * x[i];
    });
}

// The Euclidean norm: the plain sum of squares when every magnitude lies in the safe middle
// range, the scaled form otherwise.
double enorm(std::size_t n, const double *x)
{
    const double agiant = kRgiant / double(n);
    std::atomic<bool> safe = true;
    const double s2 = blockSum(n, [&](std::size_t begin, std::size_t end) {
        // one pass: the squares and whether any magnitude leaves the safe range
        bool outside = false;
        const double s = squaresRange(x, begin, end, agiant, outside);
        if (outside)
            safe.store(false, std::memory_order_relaxed);
        return s;
    });
    return safe.load() ? std::sqrt(s2) : enormScaled(n, x);
}

// A forward-difference column: out = (moved - f0) / h over n rows (out may be moved), the same
// divisions as one at a time, in vectors.
TVN_FIT_WIDE void differenceColumn(const double *moved, const double *f0, double h, double *out, std::size_t n)
{
#pragma GCC ivdep
    for (std::size_t i = 0; i < n; ++i)
        out[i] = (moved[i] - f0[i]) / h;
}

// Column-major m x n matrix.
struct Matrix {
    std::size_t m, n;
    Vec v;
    Matrix(std::size_t rows, std::size_t cols) : m(rows), n(cols), v(rows * cols, 0.0) {}
    double &operator()(std::size_t i, std::size_t j) { return v[i + j * m]; }
    double operator()(std::size_t i, std::size_t j) const { return v[i + j * m]; }
    double *col(std::size_t j) { return &v[j * m]; }
};

// Householder QR with column pivoting: a becomes the Householder vectors (below and on the
// diagonal) and the strict upper triangle of R; rdiag gets R's diagonal, acnorm the column norms
// of the input, ipvt the column order.
void qrfac(Matrix &a, std::vector<std::size_t> &ipvt, Vec &rdiag, Vec &acnorm)
{
    const std::size_t m = a.m, n = a.n;
    Vec wa(n);
    for (std::size_t j = 0; j < n; ++j) {
        acnorm[j] = enorm(m, a.col(j));
        rdiag[j] = wa[j] = acnorm[j];
        ipvt[j] = j;
    }
    for (std::size_t j = 0; j < std::min(m, n); ++j) {
        // the remaining column of largest norm moves to the pivot position
        std::size_t kmax = j;
        for (std::size_t k = j; k < n; ++k)
            if (rdiag[k] > rdiag[kmax])
                kmax = k;
        if (kmax != j) {
            for (std::size_t i = 0; i < m; ++i)
                std::swap(a(i, j), a(i, kmax));
            rdiag[kmax] = rdiag[j];
            wa[kmax] = wa[j];
            std::swap(ipvt[j], ipvt[kmax]);
        }
        double ajnorm = enorm(m - j, &a(j, j));
        if (ajnorm != 0) {
            if (a(j, j) < 0)
                ajnorm = -ajnorm;
            double *cj = &a(j, j);
            blockApply(m - j, [cj, ajnorm](std::size_t b, std::size_t e) {
                for (std::size_t i = b; i < e; ++i)
                    cj[i] /= ajnorm;
            });
            a(j, j) += 1;
            for (std::size_t k = j + 1; k < n; ++k) {
                const double sum = dot(m - j, &a(j, j), &a(j, k));
                const double temp = sum / a(j, j);
                axpy(m - j, -temp, &a(j, j), &a(j, k));
                if (rdiag[k] != 0) {
                    const double t = a(j, k) / rdiag[k];
                    rdiag[k] *= std::sqrt(std::max(0.0, 1 - t * t));
                    // the downdated norm has lost its digits: compute it again
                    if (0.05 * (rdiag[k] / wa[k]) * (rdiag[k] / wa[k]) <= kEpsilon) {
                        rdiag[k] = enorm(m - j - 1, &a(j + 1, k));
                        wa[k] = rdiag[k];
                    }
                }
            }
        }
        rdiag[j] = -ajnorm;
    }
}

// Solves min |A x - b|^2 + |D x|^2 given the pivoted QR of A (R in the upper triangle of r,
// Q'b in qtb). r's strict lower triangle receives the transposed factor S of
// P'(A'A + DD)P = S'S, sdiag its diagonal.
void qrsolv(Matrix &r, const std::vector<std::size_t> &ipvt, const Vec &diag, const Vec &qtb, Vec &x, Vec &sdiag)
{
    const std::size_t n = r.n;
    Vec wa(n);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = j; i < n; ++i)
            r(i, j) = r(j, i);
        x[j] = r(j, j);
        wa[j] = qtb[j];
    }
    // eliminate the diagonal matrix by Givens rotations
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t l = ipvt[j];
        if (diag[l] != 0) {
            std::fill(sdiag.begin() + std::ptrdiff_t(j), sdiag.end(), 0.0);
            sdiag[j] = diag[l];
            double qtbpj = 0;
            for (std::size_t k = j; k < n; ++k) {
                if (sdiag[k] == 0)
                    continue;
                double sin, cos;
                if (std::fabs(r(k, k)) < std::fabs(sdiag[k])) {
                    const double cotan = r(k, k) / sdiag[k];
                    sin = 0.5 / std::sqrt(0.25 + 0.25 * cotan * cotan);
                    cos = sin * cotan;
                } else {
                    const double tan = sdiag[k] / r(k, k);
                    cos = 0.5 / std::sqrt(0.25 + 0.25 * tan * tan);
                    sin = cos * tan;
                }
                r(k, k) = cos * r(k, k) + sin * sdiag[k];
                const double temp = cos * wa[k] + sin * qtbpj;
                qtbpj = -sin * wa[k] + cos * qtbpj;
                wa[k] = temp;
                for (std::size_t i = k + 1; i < n; ++i) {
                    const double t = cos * r(i, k) + sin * sdiag[i];
                    sdiag[i] = -sin * r(i, k) + cos * sdiag[i];
                    r(i, k) = t;
                }
            }
        }
        sdiag[j] = r(j, j);
        r(j, j) = x[j];
    }
    // a singular system gets the least squares solution of its regular part
    std::size_t nsing = n;
    for (std::size_t j = 0; j < n; ++j) {
        if (sdiag[j] == 0 && nsing == n)
            nsing = j;
        if (nsing < n)
            wa[j] = 0;
    }
    for (std::size_t k = 0; k < nsing; ++k) {
        const std::size_t j = nsing - 1 - k;
        double sum = 0;
        for (std::size_t i = j + 1; i < nsing; ++i)
            sum += r(i, j) * wa[i];
        wa[j] = (wa[j] - sum) / sdiag[j];
    }
    for (std::size_t j = 0; j < n; ++j)
        x[ipvt[j]] = wa[j];
}

// The Levenberg-Marquardt parameter par for which the step x keeps |D x| within 10% of delta
// (or par = 0 when the Gauss-Newton step already lies inside), and that step.
void lmpar(Matrix &r, const std::vector<std::size_t> &ipvt, const Vec &diag, const Vec &qtb, double delta, double &par,
           Vec &x, Vec &sdiag)
{
    const std::size_t n = r.n;
    Vec wa1(n), wa2(n);
    // the Gauss-Newton direction (least squares if the Jacobian is rank-deficient)
    std::size_t nsing = n;
    for (std::size_t j = 0; j < n; ++j) {
        wa1[j] = qtb[j];
        if (r(j, j) == 0 && nsing == n)
            nsing = j;
        if (nsing < n)
            wa1[j] = 0;
    }
    for (std::size_t k = 0; k < nsing; ++k) {
        const std::size_t j = nsing - 1 - k;
        wa1[j] /= r(j, j);
        const double temp = wa1[j];
        for (std::size_t i = 0; i < j; ++i)
            wa1[i] -= r(i, j) * temp;
    }
    for (std::size_t j = 0; j < n; ++j)
        x[ipvt[j]] = wa1[j];

    int iter = 0;
    for (std::size_t j = 0; j < n; ++j)
        wa2[j] = diag[j] * x[j];
    double dxnorm = enorm(n, wa2.data());
    double fp = dxnorm - delta;
    if (fp <= 0.1 * delta) {
        par = 0;
        return;
    }
    // lower bound (only with a regular Jacobian) and upper bound of the parameter
    double parl = 0;
    if (nsing >= n) {
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t l = ipvt[j];
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        for (std::size_t j = 0; j < n; ++j) {
            double sum = 0;
            for (std::size_t i = 0; i < j; ++i)
                sum += r(i, j) * wa1[i];
            wa1[j] = (wa1[j] - sum) / r(j, j);
        }
        const double temp = enorm(n, wa1.data());
        parl = ((fp / delta) / temp) / temp;
    }
    for (std::size_t j = 0; j < n; ++j) {
        double sum = 0;
        for (std::size_t i = 0; i <= j; ++i)
            sum += r(i, j) * qtb[i];
        wa1[j] = sum / diag[ipvt[j]];
    }
    const double gnorm = enorm(n, wa1.data());
    double paru = gnorm / delta;
    if (paru == 0)
        paru = kDwarf / std::min(delta, 0.1);
    par = std::max(par, parl);
    par = std::min(par, paru);
    if (par == 0)
        par = gnorm / dxnorm;
    for (;;) {
        ++iter;
        if (par == 0)
            par = std::max(kDwarf, 0.001 * paru);
        const double s = std::sqrt(par);
        for (std::size_t j = 0; j < n; ++j)
            wa1[j] = s * diag[j];
        qrsolv(r, ipvt, wa1, qtb, x, sdiag);
        for (std::size_t j = 0; j < n; ++j)
            wa2[j] = diag[j] * x[j];
        dxnorm = enorm(n, wa2.data());
        const double previous = fp;
        fp = dxnorm - delta;
        if (std::fabs(fp) <= 0.1 * delta || (parl == 0 && fp <= previous && previous < 0) || iter == 10)
            break;
        // Newton correction of the parameter
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t l = ipvt[j];
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        for (std::size_t j = 0; j < n; ++j) {
            wa1[j] /= sdiag[j];
            const double temp = wa1[j];
            for (std::size_t i = j + 1; i < n; ++i)
                wa1[i] -= r(i, j) * temp;
        }
        const double temp = enorm(n, wa1.data());
        const double parc = ((fp / delta) / temp) / temp;
        if (fp > 0)
            parl = std::max(parl, par);
        if (fp < 0)
            paru = std::min(paru, par);
        par = std::max(parl, par + parc);
    }
}

// Long problems: the triangular factor of [J f] by blocks of rows (each block's QR in cache, in
// parallel, then the stacked factors once more). J = Q1 R1 with Q1 orthogonal, so the pivoted QR
// of R1 has the pivots, column norms and R of the pivoted QR of J, and Q1' f gives Q' f. One pass
// over J instead of a few per column: it pays from some hundred rows on.
constexpr std::size_t kBlockedRows = 1 << 9;
// The passes by rows hand out about two pieces per thread; the sums stay per block, so the results
// do not depend on the thread count.
constexpr std::size_t kQrBlock = kQrBlockRows;

// The n x n factor and Q' f of [J f]'s triangle t (n + 1 columns) into r and c.
void factorFrom(const Eigen::MatrixXd &t, std::size_t n, Matrix &r, Vec &c)
{
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < n; ++i)
            r(i, j) = i <= j && Eigen::Index(i) < t.rows() ? t(Eigen::Index(i), Eigen::Index(j)) : 0.0;
        c[j] = Eigen::Index(j) < t.rows() ? t(Eigen::Index(j), Eigen::Index(n)) : 0.0;
    }
}

// A Gram matrix whose Cholesky factor has a diagonal element this small against its column's norm
// (squared) has lost too many digits to the squaring: the factor then comes from Householder QR.
constexpr double kGramFloor = 1e-6;

// The lower triangle of the Gram matrix of one block's [J f] (len rows, w columns), each entry
// the sum dotRange gives (the same lanes, order and finish). The entries are carried together
// through slices of kGramSlice rows, so each slice of the columns is read from memory once and
// then from the first-level cache, instead of one pass over the block per entry.
constexpr std::size_t kGramSlice = 512, kGramMaxWidth = 16;

// The lanes of one block's Gram matrix carried from slice to slice: gramPlain's accumulators
// (gramAvx2's two vectors are lanes 0-3 and 4-7), so a block summed slice by slice gives its sums.
struct GramLanes {
    alignas(64) double l[kGramMaxWidth * (kGramMaxWidth + 1) / 2][8];
};

// Adds `rows` rows (a multiple of 8) of the columns cols[0..w) to the lanes, entry by entry in
// gramPlain's order.
void gramAddPlain(const double *const *cols, std::size_t w, std::size_t rows, GramLanes &lanes)
{
    std::size_t p = 0;
    for (std::size_t j = 0; j < w; ++j)
        for (std::size_t i = j; i < w; ++i, ++p) {
            const double *ai = cols[i], *aj = cols[j];
            double *l = lanes.l[p];
            for (std::size_t k = 0; k < rows; k += 8)
                for (std::size_t q = 0; q < 8; ++q)
                    l[q] += ai[k + q] * aj[k + q];
        }
}

#ifdef TVN_AVX2_SUMS
// Entries i0 .. i0 + G - 1 of column j at once: each entry keeps its own two vectors and order, and
// the G independent chains keep the adders busy (one entry alone waits on its additions).
template <std::size_t G>
__attribute__((target("avx2"), always_inline)) inline void
gramGroupAvx2(const double *const *cols, std::size_t j, std::size_t i0, std::size_t rows, double (*l)[8])
{
    __m256d s0[G], s1[G];
    const double *ai[G];
    for (std::size_t g = 0; g < G; ++g) {
        s0[g] = _mm256_load_pd(l[g]);
        s1[g] = _mm256_load_pd(l[g] + 4);
        ai[g] = cols[i0 + g];
    }
    const double *aj = cols[j];
    for (std::size_t k = 0; k < rows; k += 8) {
        const __m256d b0 = _mm256_loadu_pd(aj + k), b1 = _mm256_loadu_pd(aj + k + 4);
        for (std::size_t g = 0; g < G; ++g) {
            s0[g] = _mm256_add_pd(s0[g], _mm256_mul_pd(_mm256_loadu_pd(ai[g] + k), b0));
            s1[g] = _mm256_add_pd(s1[g], _mm256_mul_pd(_mm256_loadu_pd(ai[g] + k + 4), b1));
        }
    }
    for (std::size_t g = 0; g < G; ++g) {
        _mm256_store_pd(l[g], s0[g]);
        _mm256_store_pd(l[g] + 4, s1[g]);
    }
}

__attribute__((target("avx2"))) void gramAddAvx2(const double *const *cols, std::size_t w, std::size_t rows,
                                                 GramLanes &lanes)
{
    std::size_t p = 0;
    for (std::size_t j = 0; j < w; ++j) {
        std::size_t i = j;
        for (; i + 4 <= w; i += 4, p += 4)
            gramGroupAvx2<4>(cols, j, i, rows, lanes.l + p);
        switch (w - i) {
        case 3:
            gramGroupAvx2<3>(cols, j, i, rows, lanes.l + p);
            break;
        case 2:
            gramGroupAvx2<2>(cols, j, i, rows, lanes.l + p);
            break;
        case 1:
            gramGroupAvx2<1>(cols, j, i, rows, lanes.l + p);
            break;
        default:
            break;
        }
        p += w - i;
    }
}

__attribute__((target("avx2"))) bool anyOutsideAvx2(const double *x, std::size_t n, double agiant)
{
    const __m256d sign = _mm256_set1_pd(-0.0), giant = _mm256_set1_pd(agiant), low = _mm256_set1_pd(kSquareFloor);
    const __m256d zero = _mm256_setzero_pd();
    __m256d bad = zero;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d a = _mm256_andnot_pd(sign, _mm256_loadu_pd(x + i));
        const __m256d big = _mm256_cmp_pd(a, giant, _CMP_GE_OQ);
        const __m256d tiny = _mm256_and_pd(_mm256_cmp_pd(a, low, _CMP_LT_OQ), _mm256_cmp_pd(a, zero, _CMP_NEQ_OQ));
        bad = _mm256_or_pd(bad, _mm256_or_pd(big, tiny));
    }
    bool out = _mm256_movemask_pd(bad) != 0;
    for (; i < n; ++i)
        out |= outsideRange(std::fabs(x[i]), agiant);
    return out;
}

// a * b rounded on its own: the compiler would otherwise fuse it with the addition that follows
// (AVX-512 brings fused multiply-add), which rounds once and changes the sums' bits.
__attribute__((target("avx512f"), always_inline)) inline __m512d productAvx512(__m512d a, __m512d b)
{
    __m512d p = _mm512_mul_pd(a, b);
    asm("" : "+v"(p));
    return p;
}

// The same lanes as one vector of eight where the processor has AVX-512: each entry's eight lanes
// take the same products in the same order, in half the instructions. Narrow blocks (the usual
// fit of a few parameters) carry every entry through one sweep, each column read once per eight
// rows; wider ones go by groups of up to eight entries of a column, enough chains to keep the
// adders busy.
template <std::size_t W>
__attribute__((target("avx512f"), always_inline)) inline void gramAllAvx512(const double *const *cols, std::size_t rows,
                                                                            GramLanes &lanes)
{
    constexpr std::size_t kEntries = W * (W + 1) / 2;
    __m512d s[kEntries];
    for (std::size_t e = 0; e < kEntries; ++e)
        s[e] = _mm512_load_pd(lanes.l[e]);
    for (std::size_t k = 0; k < rows; k += 8) {
        __m512d c[W];
        for (std::size_t i = 0; i < W; ++i)
            c[i] = _mm512_loadu_pd(cols[i] + k);
        std::size_t e = 0;
        for (std::size_t j = 0; j < W; ++j)
            for (std::size_t i = j; i < W; ++i, ++e)
                s[e] = _mm512_add_pd(s[e], productAvx512(c[i], c[j]));
    }
    for (std::size_t e = 0; e < kEntries; ++e)
        _mm512_store_pd(lanes.l[e], s[e]);
}

template <std::size_t G>
__attribute__((target("avx512f"), always_inline)) inline void
gramGroupAvx512(const double *const *cols, std::size_t j, std::size_t i0, std::size_t rows, double (*l)[8])
{
    __m512d s[G];
    const double *ai[G];
    for (std::size_t g = 0; g < G; ++g) {
        s[g] = _mm512_load_pd(l[g]);
        ai[g] = cols[i0 + g];
    }
    const double *aj = cols[j];
    for (std::size_t k = 0; k < rows; k += 8) {
        const __m512d b = _mm512_loadu_pd(aj + k);
        for (std::size_t g = 0; g < G; ++g)
            s[g] = _mm512_add_pd(s[g], productAvx512(_mm512_loadu_pd(ai[g] + k), b));
    }
    for (std::size_t g = 0; g < G; ++g)
        _mm512_store_pd(l[g], s[g]);
}

__attribute__((target("avx512f"))) void gramAddAvx512(const double *const *cols, std::size_t w, std::size_t rows,
                                                      GramLanes &lanes)
{
    switch (w) {
    case 1:
        return gramAllAvx512<1>(cols, rows, lanes);
    case 2:
        return gramAllAvx512<2>(cols, rows, lanes);
    case 3:
        return gramAllAvx512<3>(cols, rows, lanes);
    case 4:
        return gramAllAvx512<4>(cols, rows, lanes);
    case 5:
        return gramAllAvx512<5>(cols, rows, lanes);
    default:
        break;
    }
    std::size_t p = 0;
    for (std::size_t j = 0; j < w; ++j) {
        std::size_t i = j;
        for (; i + 8 <= w; i += 8, p += 8)
            gramGroupAvx512<8>(cols, j, i, rows, lanes.l + p);
        switch (w - i) {
        case 7:
            gramGroupAvx512<7>(cols, j, i, rows, lanes.l + p);
            break;
        case 6:
            gramGroupAvx512<6>(cols, j, i, rows, lanes.l + p);
            break;
        case 5:
            gramGroupAvx512<5>(cols, j, i, rows, lanes.l + p);
            break;
        case 4:
            gramGroupAvx512<4>(cols, j, i, rows, lanes.l + p);
            break;
        case 3:
            gramGroupAvx512<3>(cols, j, i, rows, lanes.l + p);
            break;
        case 2:
            gramGroupAvx512<2>(cols, j, i, rows, lanes.l + p);
            break;
        case 1:
            gramGroupAvx512<1>(cols, j, i, rows, lanes.l + p);
            break;
        default:
            break;
        }
        p += w - i;
    }
}

__attribute__((target("avx512f"))) bool anyOutsideAvx512(const double *x, std::size_t n, double agiant)
{
    const __m512d giant = _mm512_set1_pd(agiant), low = _mm512_set1_pd(kSquareFloor), zero = _mm512_setzero_pd();
    __mmask8 bad = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m512d a = _mm512_abs_pd(_mm512_loadu_pd(x + i));
        bad |= _mm512_cmp_pd_mask(a, giant, _CMP_GE_OQ) |
               (_mm512_cmp_pd_mask(a, low, _CMP_LT_OQ) & _mm512_cmp_pd_mask(a, zero, _CMP_NEQ_OQ));
    }
    bool out = bad != 0;
    for (; i < n; ++i)
        out |= outsideRange(std::fabs(x[i]), agiant);
    return out;
}

const bool kHasAvx512 = __builtin_cpu_supports("avx512f");
#endif

void gramAdd(const double *const *cols, std::size_t w, std::size_t rows, GramLanes &lanes)
{
#ifdef TVN_AVX2_SUMS
    if (kHasAvx512) {
        gramAddAvx512(cols, w, rows, lanes);
        return;
    }
    if (kHasAvx2) {
        gramAddAvx2(cols, w, rows, lanes);
        return;
    }
#endif
    gramAddPlain(cols, w, rows, lanes);
}

// finish() of one entry: the block's last rows (fewer than 8) go into lane 0.
double gramFinish(const double *l, const double *a, const double *b, std::size_t tail)
{
    double l4[4] = {l[0] + l[4], l[1] + l[5], l[2] + l[6], l[3] + l[7]};
    return finish(l4, a, b, 0, tail);
}

// The lower triangle of the Gram matrix of `len` rows of the columns cols[0..w) (w <= kGramMaxWidth),
// slice by slice in the lanes, order and finish the fused row path uses: the columns are read
// where they are, a Jacobian held whole needs no copy into blocks.
void gramOfColumns(const double *const *cols, std::size_t len, std::size_t w, Eigen::MatrixXd &g)
{
    g.setZero(Eigen::Index(w), Eigen::Index(w));
    GramLanes lanes{};
    const double *at[kGramMaxWidth];
    const std::size_t body = len / 8 * 8;
    for (std::size_t s = 0; s < body; s += kGramSlice) {
        for (std::size_t j = 0; j < w; ++j)
            at[j] = cols[j] + s;
        gramAdd(at, w, std::min(kGramSlice, body - s), lanes);
    }
    std::size_t p = 0;
    for (std::size_t j = 0; j < w; ++j)
        for (std::size_t i = j; i < w; ++i, ++p)
            g(Eigen::Index(i), Eigen::Index(j)) = gramFinish(lanes.l[p], cols[i] + body, cols[j] + body, len - body);
}

void gramOf(const Eigen::MatrixXd &a, std::size_t len, std::size_t w, Eigen::MatrixXd &g)
{
    if (w <= kGramMaxWidth) {
        const double *cols[kGramMaxWidth];
        for (std::size_t j = 0; j < w; ++j)
            cols[j] = a.data() + j * len;
        gramOfColumns(cols, len, w, g);
        return;
    }
    g.setZero(Eigen::Index(w), Eigen::Index(w));
    for (std::size_t j = 0; j < w; ++j) {
        const double *aj = a.data() + j * len;
        for (std::size_t i = j; i < w; ++i)
            g(Eigen::Index(i), Eigen::Index(j)) = dotRange(a.data() + i * len, aj, 0, len);
    }
}

// The Gram matrix (lower triangle) of rows [begin, begin + len) of the matrix `fill` writes.
void fillGram(std::size_t begin, std::size_t len, std::size_t w, const BlockFill &fill, Eigen::MatrixXd &gram)
{
    BlockScratch scratch{Eigen::Index(len), Eigen::Index(w)};
    fill(begin, len, std::span<double>(scratch.matrix().data(), len * w));
    gramOf(scratch.matrix(), len, w, gram);
}

// Each block's Gram matrix (its lower triangle) of the rows x w matrix `fill` writes, on the
// executor.
std::vector<Eigen::MatrixXd> blockGrams(std::size_t rows, std::size_t w, const BlockFill &fill)
{
    const std::size_t blocks = (rows + kQrBlock - 1) / kQrBlock;
    std::vector<Eigen::MatrixXd> grams(blocks);
    parallelFor(blocks, blockGrain(rows, blocks), [&](std::size_t b0, std::size_t b1) {
        for (std::size_t b = b0; b < b1; ++b) {
            const std::size_t begin = b * kQrBlock;
            fillGram(begin, std::min(rows, begin + kQrBlock) - begin, w, fill, grams[b]);
        }
    });
    return grams;
}

// blockGrams of the columns where `columns` says (w <= kGramMaxWidth).
std::vector<Eigen::MatrixXd> blockGramsOf(std::size_t rows, std::size_t w, const BlockColumns &columns)
{
    const std::size_t blocks = (rows + kQrBlock - 1) / kQrBlock;
    std::vector<Eigen::MatrixXd> grams(blocks);
    parallelFor(blocks, blockGrain(rows, blocks), [&](std::size_t b0, std::size_t b1) {
        const double *cols[kGramMaxWidth];
        for (std::size_t b = b0; b < b1; ++b) {
            const std::size_t begin = b * kQrBlock, len = std::min(rows, begin + kQrBlock) - begin;
            BlockScratch scratch{Eigen::Index(len), Eigen::Index(w)};
            columns(begin, len, std::span<double>(scratch.matrix().data(), len * w), cols);
            gramOfColumns(cols, len, w, grams[b]);
        }
    });
    return grams;
}

// The blocks' Gram matrices summed in block order: the same sums on any number of threads.
Eigen::MatrixXd gramSum(const std::vector<Eigen::MatrixXd> &grams, std::size_t w)
{
    Eigen::MatrixXd gram = Eigen::MatrixXd::Zero(Eigen::Index(w), Eigen::Index(w));
    for (const Eigen::MatrixXd &g : grams)
        gram += g;
    return gram;
}

// [R1 Q1'f] (n x n + 1) of a tall [J f] from its Gram matrix (the lower triangle of the sum of its
// blocks'), when the Cholesky factor of J'J has kept enough digits; nothing otherwise.
std::optional<Eigen::MatrixXd> gramFactor(const Eigen::MatrixXd &gram, std::size_t n)
{
    const auto nn = Eigen::Index(n);
    if (!std::isfinite(gram.sum()))
        return std::nullopt;
    const Eigen::MatrixXd jj = gram.topLeftCorner(nn, nn).selfadjointView<Eigen::Lower>();
    const Eigen::LLT<Eigen::MatrixXd> llt(jj);
    if (llt.info() != Eigen::Success)
        return std::nullopt;
    const Eigen::MatrixXd l = llt.matrixL();
    for (Eigen::Index j = 0; j < nn; ++j)
        if (!(l(j, j) * l(j, j) >= kGramFloor * jj(j, j) && jj(j, j) > 0))
            return std::nullopt;
    Eigen::MatrixXd t(nn, nn + 1);
    t.leftCols(nn) = l.transpose().triangularView<Eigen::Upper>().toDenseMatrix();
    t.col(nn) = l.triangularView<Eigen::Lower>().solve(gram.block(nn, 0, 1, nn).transpose());
    return t;
}

// R1 into r (n x n) and the first n entries of Q1' f into c: from the Gram matrix of [J f] where
// its Cholesky factor keeps enough digits (one pass over J, where Householder QR makes a few per
// column), by blocks of Householder QR otherwise.
void blockedFactor(const Matrix &jac, std::span<const double> f, Matrix &r, Vec &c)
{
    const std::size_t m = jac.m, n = jac.n;
    const BlockFill fill = [&](std::size_t begin, std::size_t len, std::span<double> a) {
        for (std::size_t j = 0; j < n; ++j)
            std::copy_n(&jac.v[j * m + begin], len, a.data() + j * len);
        std::copy_n(&f[begin], len, a.data() + n * len);
    };
    // the block's rows of each column are contiguous where they are
    const std::vector<Eigen::MatrixXd> grams =
        n + 1 <= kGramMaxWidth
            ? blockGramsOf(m, n + 1,
                           [&](std::size_t begin, std::size_t, std::span<double>, const double **cols) {
                               for (std::size_t j = 0; j < n; ++j)
                                   cols[j] = &jac.v[j * m + begin];
                               cols[n] = &f[begin];
                           })
            : blockGrams(m, n + 1, fill);
    if (const std::optional<Eigen::MatrixXd> t = gramFactor(gramSum(grams, n + 1), n)) {
        factorFrom(*t, n, r, c);
        return;
    }
    factorFrom(blockTriangle(m, n + 1, fill), n, r, c);
}

// Rows per summing block of data shorter than kParallelRows: its evaluations go to the pool as
// whole blocks, each block's sums made by the thread that evaluated its rows, so what crosses
// between threads is a few sums per block and not the rows (on some machines reading another
// core's fresh rows takes as long as making them). The blocks are fixed by the row count, so the
// sums do not depend on the pieces or the threads. Data of one such block keeps one block.
constexpr std::size_t kMidBlock = 1024;

// The summing block of m rows.
std::size_t sumBlock(std::size_t m)
{
    return m < kParallelRows ? kMidBlock : kBlock;
}

// body(b0, b1) over the summing blocks [0, blocks) of m rows, in pieces of whole blocks as the
// split says: the first evaluation runs its first block on the calling thread, and that block's
// time (rows times the model's cost, not the rows alone) sets the pieces of the rest. A line over
// 10^5 rows takes less than waking a thread on a busy machine; a peak over as many takes a
// millisecond. The blocks are fixed by the row count, so the sums do not depend on the pieces.
template <class F> void overBlocks(std::size_t m, EvalSplit &split, F &&body, std::size_t cost = 1)
{
    const std::size_t rows = sumBlock(m), blocks = (m + rows - 1) / rows;
    std::size_t from = 0;
    if (!split.timed()) {
        from = 1;
        const EvalSplit::Clock::time_point start = EvalSplit::Clock::now();
        body(std::size_t(0), from);
        split.measuredPart(EvalSplit::Clock::now() - start, std::min(m, from * rows));
    }
    // the split's pieces in whole blocks, as many times more of them for a pass `cost` times an
    // evaluation's work
    const std::size_t unit = rows * cost, left = blocks - from;
    const std::size_t per = split.splits() ? std::max<std::size_t>(1, (split.grain() + unit / 2) / unit) : left;
    parallelFor(
        left, per, [&](std::size_t b0, std::size_t b1) { body(from + b0, from + b1); }, split.threads());
}

// A slice's Jacobian rows, kept by the thread between calls (nested use takes its own, as with
// BlockScratch).
class SliceScratch {
public:
    explicit SliceScratch(std::size_t n) : m_v(std::move(slot())) { m_v.resize(n); }
    ~SliceScratch() { slot() = std::move(m_v); }
    SliceScratch(const SliceScratch &) = delete;
    SliceScratch &operator=(const SliceScratch &) = delete;
    double *data() { return m_v.data(); }

private:
    static Vec &slot()
    {
        thread_local Vec v;
        return v;
    }
    Vec m_v;
};

// The forward differences at x: the residuals by rows at x + h_j e_j for every parameter j, with
// steps h_j = step |x_j|, or step where x_j is 0.
struct Differences {
    std::vector<Rows> moved;
    Vec h;

    Differences() = default;
    Differences(const LmRows &rows, std::span<const double> x, double step) : h(x.size())
    {
        Vec xh(x.begin(), x.end());
        for (std::size_t j = 0; j < x.size(); ++j) {
            const double saved = xh[j];
            h[j] = step * std::fabs(saved);
            if (h[j] == 0)
                h[j] = step;
            xh[j] = saved + h[j];
            moved.push_back(rows.residuals(xh));
            xh[j] = saved;
        }
    }

    // The columns of rows [begin, begin + len), against the residuals f0 of those rows: column j
    // into colOf(j), len cells.
    template <class ColOf> void columns(std::size_t begin, std::size_t len, const double *f0, ColOf colOf) const
    {
        for (std::size_t j = 0; j < moved.size(); ++j) {
            double *col = colOf(j);
            moved[j](begin, begin + len, std::span<double>(col, len));
            differenceColumn(col, f0, h[j], col, len);
        }
    }
};

// blockedFactor with the Jacobian made block by block in the thread's scratch, so the long
// Jacobian is never stored. Each summing block's rows are evaluated (or differenced against f) and
// reduced to the Gram matrix of [J f], summed in block order; its Cholesky factor is R1 and Q1' f.
// A Jacobian too ill-conditioned for that is made again and factored by blocks of Householder QR
// as blockedFactor does.
// `ready`, when given, holds the blocks' Gram matrices already made at x (see residualGramRows).
void blockedFactorRows(const LmRows &rows, std::span<const double> x, std::span<const double> f, double step,
                       std::size_t n, Matrix &r, Vec &c, EvalSplit &split,
                       std::vector<Eigen::MatrixXd> *ready = nullptr)
{
    const std::size_t m = f.size(), w = n + 1;
    const std::size_t block = sumBlock(m), blocks = (m + block - 1) / block;
    Rows analytic;
    Differences differences;
    const auto prepare = [&] {
        if (rows.jacobian)
            analytic = rows.jacobian(x);
        else
            differences = Differences(rows, x, step);
    };
    const bool haveGrams = ready && ready->size() == blocks;
    if (!haveGrams)
        prepare();
    // [J f] of the rows [begin, begin + len) into a (len x w)
    const BlockFill fill = [&](std::size_t begin, std::size_t len, std::span<double> a) {
        if (analytic) {
            analytic(begin, begin + len, a.first(len * n));
        } else {
            differences.columns(begin, len, f.data() + begin, [&](std::size_t j) { return a.data() + j * len; });
        }
        std::copy_n(f.data() + begin, len, a.data() + n * len);
    };
    std::vector<Eigen::MatrixXd> grams;
    if (haveGrams) {
        grams.swap(*ready);
    } else {
        grams.resize(blocks);
        overBlocks(
            m, split,
            [&](std::size_t b0, std::size_t b1) {
                for (std::size_t b = b0; b < b1; ++b) {
                    const std::size_t begin = b * block;
                    fillGram(begin, std::min(m, begin + block) - begin, w, fill, grams[b]);
                }
            },
            analytic ? 1 : n);
    }
    if (const std::optional<Eigen::MatrixXd> t = gramFactor(gramSum(grams, w), n)) {
        factorFrom(*t, n, r, c);
        return;
    }
    if (haveGrams)
        prepare();
    factorFrom(blockTriangle(m, w, fill), n, r, c);
}

// The residuals at x into out by rows on every core, and their norm from the same pass (the
// squares summed as enorm sums them, over the summing blocks of m rows).
double residualRows(const LmRows &rows, std::span<const double> x, std::span<double> out, EvalSplit &split)
{
    const std::size_t m = out.size(), block = sumBlock(m), pieces = (m + block - 1) / block;
    const Rows at = rows.residuals(x);
    const double agiant = kRgiant / double(m);
    std::vector<double> sums(pieces);
    std::atomic<bool> safe = true;
    overBlocks(m, split, [&](std::size_t p0, std::size_t p1) {
        for (std::size_t p = p0; p < p1; ++p) {
            const std::size_t begin = p * block, end = std::min(m, begin + block);
            at(begin, end, out.subspan(begin, end - begin));
            bool outside = false;
            sums[p] = squaresRange(out.data(), begin, end, agiant, outside);
            if (outside)
                safe.store(false, std::memory_order_relaxed);
        }
    });
    double s2 = 0;
    for (double v : sums)
        s2 += v;
    return safe.load() ? std::sqrt(s2) : enormScaled(m, out.data());
}

// Whether any magnitude leaves the range where plain squares are safe (squaresRange's test).
bool anyOutside(const double *x, std::size_t n, double agiant)
{
#ifdef TVN_AVX2_SUMS
    if (kHasAvx512)
        return anyOutsideAvx512(x, n, agiant);
    if (kHasAvx2)
        return anyOutsideAvx2(x, n, agiant);
#endif
    bool out = false;
    for (std::size_t i = 0; i < n; ++i)
        out |= outsideRange(std::fabs(x[i]), agiant);
    return out;
}

// residualRows with the caller's Jacobian made in the same pass: each block is evaluated slice by
// slice (kGramSlice rows: residuals, then the Jacobian rows beside them in the first-level cache)
// and the slice is added to the block's Gram matrix of [J f] at once, in the lanes, order and
// finishing step blockedFactorRows uses, so the sums are the ones it makes. An accepted step then
// finds the next factor's Gram matrices made, and the long data is read once per step. The
// residuals' sum of squares per block is that Gram matrix's last entry (the squares of enorm's
// lanes). The blocks are the summing blocks of m rows (sumBlock).
//
// Without the caller's Jacobian the forward differences are made beside the residuals, with the
// steps blockedFactorRows takes at x (`step` relative), so an accepted trial finds them made, the
// same numbers, and a step needs one pass instead of two. Those columns are made ahead of need: if
// one of their evaluations fails, `made` is false and the factor makes them again should x be
// accepted (and fails there as it would have).
double residualGramRows(const LmRows &rows, std::span<const double> x, std::span<double> out, std::size_t n,
                        std::vector<Eigen::MatrixXd> &grams, EvalSplit &split, double step, bool &made)
{
    static_assert(kBlock == kQrBlock, "the residuals' blocks are the factor's blocks");
    static_assert(kGramSlice % 8 == 0 && kBlock % kGramSlice == 0 && kMidBlock % kGramSlice == 0,
                  "slices keep the lanes of their block");
    const std::size_t m = out.size(), block = sumBlock(m), pieces = (m + block - 1) / block, w = n + 1;
    const RowsBoth both = rows.both ? rows.both(x) : RowsBoth{};
    const Rows at = both ? Rows{} : rows.residuals(x);
    const Rows jac = both || !rows.jacobian ? Rows{} : rows.jacobian(x);
    const Differences differences = both || jac ? Differences{} : Differences(rows, x, step);
    const double agiant = kRgiant / double(m);
    std::vector<double> sums(pieces);
    grams.resize(pieces);
    std::atomic<bool> safe = true, ahead = true;
    const auto evaluate = [&](std::size_t begin, std::size_t len, double *jacobian) {
        if (both) {
            both(begin, begin + len, out.subspan(begin, len), std::span<double>(jacobian, len * n));
            return;
        }
        at(begin, begin + len, out.subspan(begin, len));
        if (jac) {
            jac(begin, begin + len, std::span<double>(jacobian, len * n));
            return;
        }
        try {
            differences.columns(begin, len, out.data() + begin, [&](std::size_t j) { return jacobian + j * len; });
        } catch (...) {
            ahead.store(false, std::memory_order_relaxed);
        }
    };
    overBlocks(m, split, [&](std::size_t p0, std::size_t p1) {
        for (std::size_t p = p0; p < p1; ++p) {
            const std::size_t begin = p * block, end = std::min(m, begin + block), len = end - begin;
            if (w > kGramMaxWidth) {
                // too wide for the lanes: the whole block, then its Gram matrix
                BlockScratch scratch{Eigen::Index(len), Eigen::Index(w)};
                Eigen::MatrixXd &a = scratch.matrix();
                evaluate(begin, len, a.data());
                bool outside = false;
                sums[p] = squaresRange(out.data(), begin, end, agiant, outside);
                if (outside)
                    safe.store(false, std::memory_order_relaxed);
                std::copy_n(out.data() + begin, len, a.data() + n * len);
                gramOf(a, len, w, grams[p]);
                continue;
            }
            SliceScratch scratch(kGramSlice * n);
            GramLanes lanes;
            for (std::size_t e = 0; e < w * (w + 1) / 2; ++e)
                std::fill_n(lanes.l[e], 8, 0.0);
            const std::size_t body = len / 8 * 8;
            const double *cols[kGramMaxWidth];
            bool outside = false;
            Eigen::MatrixXd &g = grams[p];
            g.setZero(Eigen::Index(w), Eigen::Index(w));
            for (std::size_t s = 0; s < len; s += kGramSlice) {
                const std::size_t rowsHere = std::min(kGramSlice, len - s);
                evaluate(begin + s, rowsHere, scratch.data());
                for (std::size_t j = 0; j < n; ++j)
                    cols[j] = scratch.data() + j * rowsHere;
                cols[n] = out.data() + begin + s;
                outside |= anyOutside(cols[n], rowsHere, agiant);
                gramAdd(cols, w, std::min(rowsHere, body - std::min(body, s)), lanes);
                if (s + rowsHere < len)
                    continue;
                // the block's last rows lie in its last slice
                const std::size_t from = body - s, tail = len - body;
                std::size_t e = 0;
                for (std::size_t j = 0; j < w; ++j)
                    for (std::size_t i = j; i < w; ++i, ++e)
                        g(Eigen::Index(i), Eigen::Index(j)) =
                            gramFinish(lanes.l[e], cols[i] + from, cols[j] + from, tail);
            }
            sums[p] = g(Eigen::Index(n), Eigen::Index(n));
            if (outside)
                safe.store(false, std::memory_order_relaxed);
        }
    });
    made = ahead.load();
    double s2 = 0;
    for (double v : sums)
        s2 += v;
    return safe.load() ? std::sqrt(s2) : enormScaled(m, out.data());
}

// The forward differences' columns of the whole Jacobian at x (residuals f there) from the rows,
// every column of a piece of rows made together, so all of them take one round on the pool: each
// entry (f(x + h_j e_j) - f) / h_j as the column-by-column loop makes it. `split` is the pass's
// own, timed by it.
void differenceColumns(const LmRows &rows, std::span<const double> x, std::span<const double> f, double step,
                       Matrix &jac, EvalSplit &split)
{
    const Differences differences(rows, x, step);
    const EvalSplit::Clock::time_point start = EvalSplit::Clock::now();
    split.run([&](std::size_t begin, std::size_t end) {
        differences.columns(begin, end - begin, f.data() + begin, [&](std::size_t j) { return jac.col(j) + begin; });
    });
    split.observed(EvalSplit::Clock::now() - start);
}

}  // namespace

// The largest condition of a Gram triangle's columns, scaled to unit norm, that gramTriangle keeps.
constexpr double kGramCondition = 1e3;

namespace {

// gramTriangle's factor from the Gram matrix of the rows x width matrix `fill` writes.
Eigen::MatrixXd triangleFromGram(const Eigen::MatrixXd &gram, std::size_t rows, std::size_t width,
                                 const BlockFill &fill)
{
    const std::size_t n = width - 1;
    if (std::optional<Eigen::MatrixXd> t = gramFactor(gram, n)) {
        // the solution of the squared problem loses the square of the condition: kept only where
        // that leaves the digits of a factor made by QR to within the last six
        Eigen::MatrixXd scaled = t->leftCols(Eigen::Index(n));
        for (Eigen::Index j = 0; j < Eigen::Index(n); ++j)
            scaled.col(j) /= std::sqrt(gram(j, j));
        const Eigen::VectorXd sv = Eigen::JacobiSVD<Eigen::MatrixXd>(scaled).singularValues();
        if (sv(sv.size() - 1) * kGramCondition >= sv(0))
            return std::move(*t);
    }
    return blockTriangle(rows, width, fill);
}

}  // namespace

Eigen::MatrixXd gramTriangle(std::size_t rows, std::size_t width, const BlockFill &fill)
{
    if (width == 0 || rows < width - 1)
        return blockTriangle(rows, width, fill);
    return triangleFromGram(gramSum(blockGrams(rows, width, fill), width), rows, width, fill);
}

Eigen::MatrixXd gramTriangle(std::size_t rows, std::size_t width, const BlockFill &fill, const BlockColumns &columns)
{
    if (width == 0 || rows < width - 1 || width > kGramMaxWidth)
        return gramTriangle(rows, width, fill);
    return triangleFromGram(gramSum(blockGramsOf(rows, width, columns), width), rows, width, fill);
}

LmResult levenbergMarquardt(const ResidualFn &residuals, std::size_t m, Vec start, const LmSettings &settings,
                            const JacobianFn &jacobian)
{
    return levenbergMarquardt(residuals, m, std::move(start), settings, jacobian, LmRows{});
}

LmResult levenbergMarquardt(const ResidualFn &residuals, std::size_t m, Vec start, const LmSettings &settings,
                            const JacobianFn &jacobian, const LmRows &rows)
{
    const std::size_t n = start.size();
    LmResult out;
    out.x = std::move(start);
    if (n == 0 || m < n || settings.ftol < 0 || settings.xtol < 0 || settings.gtol < 0)
        return out;
    const bool differences = !jacobian;
    const int maxfev = settings.maxfev > 0 ? settings.maxfev : (differences ? int(200 * (n + 1)) : int(100 * (n + 1)));
    Vec &x = out.x;
    Buffer &fvec = out.fvec;
    fvec.resize(m);  // the first evaluation writes every residual
    const bool blocked = m > kBlockedRows;
    const bool byRows = (blocked || rows.anyLength) && rows && (differences || rows.jacobian) && !rows.columnsOnly;
    // the steps work with an n x n factor, not with the Jacobian itself
    const bool factored = blocked || byRows;
    // Long fits with the caller's Jacobian make it with every evaluation: most trial points are
    // accepted, and then the factor's Gram matrices are ready (`gramsAt` those of the last trial,
    // `grams` those of x). Shorter ones do so where value and Jacobian come from one call: the
    // Jacobian then costs little more than the value, and the accepted step needs no pass of its own.
    // Forward differences are made with every evaluation of more than one summing block: a
    // rejected trial wastes them, but an accepted one saves a pass over the data (and on the pool,
    // a round of its own).
    const bool fused = byRows && (differences ? m > kMidBlock : m > kQrBlock || bool(rows.both));
    const double step = std::sqrt(std::max(settings.epsfcn, kEpsilon));
    std::vector<Eigen::MatrixXd> grams, gramsAt;
    bool gramsReady = false, madeAt = false;
    // the residuals at x into f, and their norm
    // by rows, a fit splits its evaluations when its first one says that pays, whatever its length
    // (on a few threads below kParallelRows, on as many as pay above)
    EvalSplit split = EvalSplit::byWork(m, sumBlock(m), kParallelRows);
    const auto evaluate = [&](std::span<const double> at, Buffer &f, std::vector<Eigen::MatrixXd> &g) {
        if (fused)
            return residualGramRows(rows, at, f, at.size(), g, split, step, madeAt);
        if (byRows)
            return residualRows(rows, at, f, split);
        residuals(at, f);
        return enorm(m, f.data());
    };
    // the difference columns made by rows for a whole Jacobian: n evaluations in one pass
    EvalSplit columns(m, kParallelRows, kBlock, 128, EvalSplit::kWholeFunctionThreads);
    const EvalSplit::Clock::time_point started = EvalSplit::Clock::now();
    double fnorm = evaluate(x, fvec, grams);
    if (byRows)  // otherwise the caller's own function splits its evaluations, or none does
        split.measured(EvalSplit::Clock::now() - started);
    if (rows.columnsOnly)
        columns.measured((EvalSplit::Clock::now() - started) * n);
    gramsReady = fused && madeAt;
    out.nfev = 1;
    // a non-finite sum of squares gives no direction to improve on: stop before spending the
    // evaluation limit on it
    if (!std::isfinite(fnorm))
        return out;

    // by rows the long Jacobian is never held
    Matrix fjac(byRows ? 0 : m, n);
    // the factor the steps work with: fjac itself, or the n x n factor of a long problem
    Matrix small(factored ? n : 0, n);
    Matrix &r = factored ? small : fjac;
    Vec c(factored ? n : 0);
    std::vector<std::size_t> ipvt(n);
    Vec diag(n), qtf(n), wa1(n), wa2(n), wa3(n), trial(n);
    Buffer wa4(m);  // written whole by each trial evaluation
    double par = 0, delta = 0, xnorm = 0;
    int info = 0;
    for (int iter = 1; info == 0;) {
        if (byRows) {
            blockedFactorRows(rows, x, fvec, step, n, small, c, split, gramsReady ? &grams : nullptr);
            gramsReady = false;
            if (differences)
                out.nfev += int(n);
            else
                ++out.njev;
        } else if (differences && rows.residuals && rows.columnsOnly) {
            differenceColumns(rows, x, fvec, step, fjac, columns);
            out.nfev += int(n);
        } else if (differences) {
            for (std::size_t j = 0; j < n; ++j) {
                const double saved = x[j];
                double h = step * std::fabs(saved);
                if (h == 0)
                    h = step;
                x[j] = saved + h;
                residuals(x, std::span<double>(wa4));
                x[j] = saved;
                double *col = fjac.col(j);
                const double *moved = wa4.data(), *f0 = fvec.data();
                blockApply(
                    m, [=](std::size_t b, std::size_t e) { differenceColumn(moved + b, f0 + b, h, col + b, e - b); });
            }
            out.nfev += int(n);
        } else {
            jacobian(x, std::span<double>(fjac.v));
            ++out.njev;
        }
        if (byRows) {
            qrfac(small, ipvt, wa1, wa2);
        } else if (blocked) {
            blockedFactor(fjac, fvec, small, c);
            qrfac(small, ipvt, wa1, wa2);
        } else {
            qrfac(fjac, ipvt, wa1, wa2);
        }
        if (iter == 1) {
            // scale the parameters by the column norms; the first step bound follows the start
            for (std::size_t j = 0; j < n; ++j) {
                diag[j] = wa2[j] == 0 ? 1.0 : wa2[j];
                wa3[j] = diag[j] * x[j];
            }
            xnorm = enorm(n, wa3.data());
            delta = settings.factor * xnorm;
            if (delta == 0)
                delta = settings.factor;
        }
        // Q' fvec; its first n entries in qtf
        const std::size_t rows = factored ? n : m;
        double *q = factored ? c.data() : wa4.data();
        if (!factored)
            std::copy(fvec.begin(), fvec.end(), wa4.begin());
        for (std::size_t j = 0; j < n; ++j) {
            if (r(j, j) != 0) {
                const double sum = dot(rows - j, &r(j, j), &q[j]);
                const double temp = -sum / r(j, j);
                axpy(rows - j, temp, &r(j, j), &q[j]);
            }
            r(j, j) = wa1[j];
            qtf[j] = q[j];
        }
        // the largest cosine between the residuals and a Jacobian column
        double gnorm = 0;
        if (fnorm != 0)
            for (std::size_t j = 0; j < n; ++j) {
                const std::size_t l = ipvt[j];
                if (wa2[l] == 0)
                    continue;
                double sum = 0;
                for (std::size_t i = 0; i <= j; ++i)
                    sum += r(i, j) * (qtf[i] / fnorm);
                gnorm = std::max(gnorm, std::fabs(sum / wa2[l]));
            }
        if (gnorm <= settings.gtol)
            info = 4;
        if (info != 0)
            break;
        for (std::size_t j = 0; j < n; ++j)
            diag[j] = std::max(diag[j], wa2[j]);

        // trial steps until one reduces the sum of squares enough
        double ratio = 0;
        do {
            lmpar(r, ipvt, diag, qtf, delta, par, wa1, wa2);
            for (std::size_t j = 0; j < n; ++j) {
                wa1[j] = -wa1[j];
                trial[j] = x[j] + wa1[j];
                wa3[j] = diag[j] * wa1[j];
            }
            const double pnorm = enorm(n, wa3.data());
            if (iter == 1)
                delta = std::min(delta, pnorm);
            const EvalSplit::Clock::time_point evaluated = EvalSplit::Clock::now();
            const double fnorm1 = evaluate(trial, wa4, gramsAt);
            split.observed(EvalSplit::Clock::now() - evaluated);
            ++out.nfev;
            double actred = -1;
            if (0.1 * fnorm1 < fnorm)
                actred = 1 - (fnorm1 / fnorm) * (fnorm1 / fnorm);
            // the reduction the linear model predicts, and the directional derivative
            for (std::size_t j = 0; j < n; ++j) {
                wa3[j] = 0;
                const double temp = wa1[ipvt[j]];
                for (std::size_t i = 0; i <= j; ++i)
                    wa3[i] += r(i, j) * temp;
            }
            const double temp1 = enorm(n, wa3.data()) / fnorm;
            const double temp2 = (std::sqrt(par) * pnorm) / fnorm;
            const double prered = temp1 * temp1 + temp2 * temp2 / 0.5;
            const double dirder = -(temp1 * temp1 + temp2 * temp2);
            ratio = prered != 0 ? actred / prered : 0;
            updateStepBound(ratio, actred, dirder, fnorm, fnorm1, pnorm, delta, par);
            if (ratio >= 1e-4) {
                x = trial;
                for (std::size_t j = 0; j < n; ++j)
                    wa2[j] = diag[j] * x[j];
                fvec.swap(wa4);  // wa4 is scratch from here on
                grams.swap(gramsAt);
                gramsReady = fused && madeAt;
                xnorm = enorm(n, wa2.data());
                fnorm = fnorm1;
                ++iter;
            }
            // the last of the failing tests met gives the code
            const bool ftolMet = std::fabs(actred) <= settings.ftol && prered <= settings.ftol && 0.5 * ratio <= 1;
            const bool xtolMet = delta <= settings.xtol * xnorm;
            if (ftolMet || xtolMet)
                info = ftolMet && xtolMet ? 3 : (ftolMet ? 1 : 2);
            if (info != 0)
                break;
            if (out.nfev >= maxfev)
                info = 5;
            if (std::fabs(actred) <= kEpsilon && prered <= kEpsilon && 0.5 * ratio <= 1)
                info = 6;
            if (delta <= kEpsilon * xnorm)
                info = 7;
            if (gnorm <= kEpsilon)
                info = 8;
        } while (info == 0 && ratio < 1e-4);
    }
    out.info = info;
    out.r.assign(n * n, 0.0);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i <= j; ++i)
            out.r[i + j * n] = r(i, j);
    out.ipvt = std::move(ipvt);
    return out;
}

Vec unscaledCovariance(const LmResult &fit)
{
    const std::size_t n = fit.ipvt.size();
    if (n == 0 || fit.r.size() != n * n)
        return {};
    Eigen::MatrixXd r = Eigen::Map<const Eigen::MatrixXd>(fit.r.data(), Eigen::Index(n), Eigen::Index(n));
    for (std::size_t j = 0; j < n; ++j)
        if (r(Eigen::Index(j), Eigen::Index(j)) == 0)
            return {};
    const Eigen::MatrixXd identity = Eigen::MatrixXd::Identity(Eigen::Index(n), Eigen::Index(n));
    const Eigen::MatrixXd inv = r.triangularView<Eigen::Upper>().solve(identity);
    // row j of R^-1 belongs to parameter ipvt[j]
    const auto size = Eigen::Index(n);
    Eigen::MatrixXd rows(size, size);
    for (std::size_t j = 0; j < n; ++j)
        rows.row(Eigen::Index(fit.ipvt[j])) = inv.row(Eigen::Index(j));
    const Eigen::MatrixXd cov = rows * rows.transpose();
    Vec out(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            out[i * n + j] = cov(Eigen::Index(i), Eigen::Index(j));
    return out;
}

std::string lmMessage(int info, const LmSettings &settings, std::size_t n, bool withJacobian)
{
    auto f = [](double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%f", v);
        return std::string(buf);
    };
    const int maxfev = settings.maxfev > 0 ? settings.maxfev : int((withJacobian ? 100 : 200) * (n + 1));
    switch (info) {
    case 0:
        return "Improper input parameters.";
    case 1:
        return "Both actual and predicted relative reductions in the sum of squares\n  are at most " + f(settings.ftol);
    case 2:
        return "The relative error between two consecutive iterates is at most " + f(settings.xtol);
    case 3:
        return "Both actual and predicted relative reductions in the sum of squares\n  are at most " +
               f(settings.ftol) + " and the relative error between two consecutive iterates is at \n  most " +
               f(settings.xtol);
    case 4:
        return "The cosine of the angle between func(x) and any column of the\n  Jacobian is at most " +
               f(settings.gtol) + " in absolute value";
    case 5:
        return "Number of calls to function has reached maxfev = " + std::to_string(maxfev) + ".";
    case 6:
        return "ftol=" + f(settings.ftol) + " is too small, no further reduction in the sum of squares\n  is possible.";
    case 7:
        return "xtol=" + f(settings.xtol) +
               " is too small, no further improvement in the approximate\n  solution is possible.";
    case 8:
        return "gtol=" + f(settings.gtol) +
               " is too small, func(x) is orthogonal to the columns of\n  the Jacobian to machine precision.";
    default:
        return "Unknown error.";
    }
}

}  // namespace tvn::fit
