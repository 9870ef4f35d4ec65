#include "dsp/linearfilter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

#include <Eigen/Dense>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "base/errors.h"
#include "base/executor.h"
#include "base/memory.h"

namespace tvn::dsp {

namespace {

// Long passes run in blocks, so that a job's cancel stops a filter of a long recording within one
// block. The state carries from block to block and a reverse pass takes its blocks from the end, so
// the result is that of one pass to the last bit.
constexpr size_t kCancelBlock = size_t(1) << 20;

template <class Pass> void inBlocks(size_t len, bool reverse, Pass &&pass)
{
    for (size_t done = 0; done < len;) {
        if (done != 0 && tvn::cancelRequested())
            throw tvn::JobCancelled();
        const size_t m = std::min(kCancelBlock, len - done);
        pass(reverse ? len - done - m : done, m);
        done += m;
    }
}

// Long passes split into blocks run in parallel: each block is filtered from a zero state, then the
// state carried into each block follows from the block before through the state-transition matrix
// (P = A^block), and the zero-input response of that state is added at the block's start until it
// has decayed below 2^-70 of the state. The result equals the one sequential pass within rounding.
constexpr size_t kParallelBlock = size_t(1) << 17;
// Below this the serial pass is faster than waking the pool.
constexpr size_t kParallelMin = size_t(1) << 19;
// Zero-input responses are added in pieces of this length, checking the decay after each.
constexpr size_t kDecayPiece = 256;

using StateMatrix = Eigen::MatrixXd;

// pass(x, y, len, z, reverse) runs the serial kernel over a stretch with the states z carried.
template <class Kernel> StateMatrix transitionMatrix(Kernel &kernel, size_t dim)
{
    StateMatrix a = StateMatrix::Zero(Eigen::Index(dim), Eigen::Index(dim));
    std::vector<double> z(dim);
    const double zero = 0.0;
    double y = 0.0;
    for (size_t k = 0; k < dim; ++k) {
        std::fill(z.begin(), z.end(), 0.0);
        z[k] = 1.0;
        kernel(&zero, &y, 1, z.data(), false);
        for (size_t i = 0; i < dim; ++i)
            a(Eigen::Index(i), Eigen::Index(k)) = z[i];
    }
    return a;
}

StateMatrix matrixPower(const StateMatrix &a, size_t m)
{
    StateMatrix result = StateMatrix::Identity(a.rows(), a.cols()), base = a;
    for (; m != 0; m >>= 1) {
        if (m & 1)
            result = result * base;
        if (m > 1)
            base = base * base;
    }
    return result;
}

// Infinite when a state is NaN or infinite.
double maxAbs(const double *z, size_t dim)
{
    double m = 0.0;
    for (size_t i = 0; i < dim; ++i) {
        if (!std::isfinite(z[i]))
            return HUGE_VAL;
        m = std::max(m, std::abs(z[i]));
    }
    return m;
}

// Adds to y[lo, lo + m) the zero-input response of state z (in the pass's direction), stopping once
// the state has decayed; z is left as what remains of it.
template <class Kernel>
void addZeroInputResponse(Kernel &kernel, double *y, size_t lo, size_t m, double *z, size_t dim, bool reverse)
{
    static const double zeros[kDecayPiece] = {};
    double tmp[kDecayPiece];
    const double start = maxAbs(z, dim);
    if (start == 0.0)
        return;
    // A NaN or infinite state never decays: it reaches every sample of the block, as in one pass.
    const double floor = std::isfinite(start) ? std::ldexp(start, -70) : -1.0;
    for (size_t done = 0; done < m;) {
        const size_t p = std::min(kDecayPiece, m - done);
        kernel(zeros, tmp, p, z, reverse);
        double *dst = y + (reverse ? lo + m - done - p : lo + done);
        for (size_t i = 0; i < p; ++i)
            dst[i] += tmp[i];
        done += p;
        if (maxAbs(z, dim) <= floor) {
            std::fill(z, z + dim, 0.0);
            return;
        }
    }
}

// One pass of `kernel` over len samples with dim carried states z, block-parallel when long. With
// `serial` set, always the one sequential pass.
template <class Kernel>
void filterPass(Kernel &&kernel, size_t dim, const double *x, double *y, size_t len, double *z, bool reverse,
                bool serial = false)
{
    if (serial || len < kParallelMin || tvn::Executor::threadCount() < 2 || dim == 0) {
        inBlocks(len, reverse, [&](size_t begin, size_t m) { kernel(x + begin, y + begin, m, z, reverse); });
        return;
    }
    // An unstable filter's carried states would grow without bound through P: keep it sequential.
    const StateMatrix a = transitionMatrix(kernel, dim);
    const StateMatrix p = matrixPower(a, kParallelBlock);
    if (!p.allFinite() || p.cwiseAbs().maxCoeff() > 1.0)
        return filterPass(kernel, dim, x, y, len, z, reverse, true);
    const size_t nb = (len + kParallelBlock - 1) / kParallelBlock;
    // Block j in the order of the pass: [lo, lo + m).
    auto block = [&](size_t j, size_t &lo, size_t &m) {
        const size_t first = j * kParallelBlock;
        m = std::min(kParallelBlock, len - first);
        lo = reverse ? len - first - m : first;
    };
    // The calling thread answers for the job; it stops the other blocks through `stop`.
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> stop{false};
    auto cancelled = [&](size_t j) {
        if (j != 0 && std::this_thread::get_id() == caller && tvn::cancelRequested())
            stop.store(true, std::memory_order_relaxed);
        return stop.load(std::memory_order_relaxed);
    };
    std::vector<double> ends(nb * dim, 0.0);
    std::copy(z, z + dim, ends.begin());
    tvn::parallelFor(nb, 1, [&](size_t j0, size_t j1) {
        for (size_t j = j0; j < j1; ++j) {
            if (cancelled(j))
                return;
            size_t lo, m;
            block(j, lo, m);
            kernel(x + lo, y + lo, m, ends.data() + j * dim, reverse);
        }
    });
    if (stop.load() || tvn::cancelRequested())
        throw tvn::JobCancelled();
    // carried[j]: the state entering block j; block 0 already started from z.
    std::vector<double> carried(nb * dim, 0.0);
    Eigen::Map<const Eigen::VectorXd> e0(ends.data(), Eigen::Index(dim));
    Eigen::Map<Eigen::VectorXd>(carried.data() + dim, Eigen::Index(dim)) = e0;
    for (size_t j = 1; j + 1 < nb; ++j) {
        Eigen::Map<const Eigen::VectorXd> s(carried.data() + j * dim, Eigen::Index(dim));
        Eigen::Map<const Eigen::VectorXd> e(ends.data() + j * dim, Eigen::Index(dim));
        Eigen::Map<Eigen::VectorXd>(carried.data() + (j + 1) * dim, Eigen::Index(dim)) = e + p * s;
    }
    {
        size_t lo, m;
        block(nb - 1, lo, m);
        Eigen::Map<const Eigen::VectorXd> s(carried.data() + (nb - 1) * dim, Eigen::Index(dim));
        Eigen::Map<const Eigen::VectorXd> e(ends.data() + (nb - 1) * dim, Eigen::Index(dim));
        const Eigen::VectorXd last = e + (m == kParallelBlock ? p : matrixPower(a, m)) * s;
        std::copy(last.data(), last.data() + dim, z);
    }
    tvn::parallelFor(nb - 1, 1, [&](size_t j0, size_t j1) {
        for (size_t j = j0 + 1; j < j1 + 1; ++j) {
            if (cancelled(j))
                return;
            size_t lo, m;
            block(j, lo, m);
            addZeroInputResponse(kernel, y, lo, m, carried.data() + j * dim, dim, reverse);
        }
    });
    if (stop.load())
        throw tvn::JobCancelled();
}

// One direct-form II transposed pass with the update order of the reference loop:
// y = z0 + b0 x; z_i = z_{i+1} + x b_{i+1} - y a_{i+1}; z_last = x b_n - y a_n.
// Iterates backwards over x when Reverse is set (y is written at the mirrored index).
template <int N, bool Reverse>
void dfiiKernel(const double *b, const double *a, const double *x, double *y, size_t len, double *zstate)
{
    double z[N > 1 ? N - 1 : 1];
#pragma GCC unroll 32
    for (int i = 0; i < N - 1; ++i)
        z[i] = zstate[i];
    const double b0 = b[0];
    for (size_t k = 0; k < len; ++k) {
        const size_t idx = Reverse ? len - 1 - k : k;
        const double xv = x[idx];
        if constexpr (N > 1) {
            const double yv = z[0] + b0 * xv;
#pragma GCC unroll 32
            for (int i = 0; i < N - 2; ++i)
                z[i] = z[i + 1] + xv * b[i + 1] - yv * a[i + 1];
            z[N - 2] = xv * b[N - 1] - yv * a[N - 1];
            y[idx] = yv;
        } else {
            y[idx] = xv * b0;
        }
    }
    for (int i = 0; i < N - 1; ++i)
        zstate[i] = z[i];
}

template <bool Reverse>
void dfiiGeneric(const double *b, const double *a, const double *x, double *y, size_t len, double *z, int n)
{
    const double b0 = b[0];
    for (size_t k = 0; k < len; ++k) {
        const size_t idx = Reverse ? len - 1 - k : k;
        const double xv = x[idx];
        if (n > 1) {
            const double yv = z[0] + b0 * xv;
            for (int i = 0; i < n - 2; ++i)
                z[i] = z[i + 1] + xv * b[i + 1] - yv * a[i + 1];
            z[n - 2] = xv * b[n - 1] - yv * a[n - 1];
            y[idx] = yv;
        } else {
            y[idx] = xv * b0;
        }
    }
}

template <bool Reverse, int N = 1>
void dfiiDispatch(const double *b, const double *a, const double *x, double *y, size_t len, double *z, int n)
{
    if constexpr (N <= 24) {
        if (n == N)
            return dfiiKernel<N, Reverse>(b, a, x, y, len, z);
        return dfiiDispatch<Reverse, N + 1>(b, a, x, y, len, z, n);
    } else {
        dfiiGeneric<Reverse>(b, a, x, y, len, z, n);
    }
}

// A fresh output of n samples on huge pages where long: first touching it costs far fewer faults.
// The system clears new pages on the faulting thread, so a long buffer is faulted in by all cores
// before the vector's own zeroing writes to it.
std::vector<double> newOutput(size_t n)
{
    std::vector<double> y;
    y.reserve(n);
    const size_t bytes = n * sizeof(double);
    tvn::adviseHugePages(y.data(), bytes);
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (bytes >= kParallelMin * sizeof(double)) {
        const auto first = reinterpret_cast<std::uintptr_t>(y.data()) & ~std::uintptr_t(4095);
        const auto last = reinterpret_cast<std::uintptr_t>(y.data()) + bytes;
        const size_t piece = size_t(16) << 20;
        tvn::parallelFor(last - first, piece, [&](size_t b, size_t e) {
            ::madvise(reinterpret_cast<void *>(first + b), e - b, MADV_POPULATE_WRITE);
        });
    }
#endif
    y.resize(n);
    return y;
}

// Normalised, equal-length coefficient vectors.
struct Coeffs {
    std::vector<double> b, a;
    int n = 0;
};

Coeffs normalise(std::span<const double> b, std::span<const double> a)
{
    if (a.empty() || b.empty())
        throw ValueError("The filter coefficients must not be empty.");
    if (a[0] == 0.0)
        throw ValueError("BUG: filter coefficient a[0] == 0 not supported yet");
    Coeffs c;
    c.n = int(std::max(a.size(), b.size()));
    c.b.assign(c.n, 0.0);
    c.a.assign(c.n, 0.0);
    const double a0 = a[0];
    for (size_t i = 0; i < b.size(); ++i)
        c.b[i] = b[i] / a0;
    for (size_t i = 0; i < a.size(); ++i)
        c.a[i] = a[i] / a0;
    return c;
}

void runPass(const Coeffs &c, const double *x, double *y, size_t len, double *z, bool reverse, bool serial = false)
{
    filterPass(
        [&c](const double *in, double *out, size_t m, double *state, bool rev) {
            if (rev)
                dfiiDispatch<true>(c.b.data(), c.a.data(), in, out, m, state, c.n);
            else
                dfiiDispatch<false>(c.b.data(), c.a.data(), in, out, m, state, c.n);
        },
        size_t(std::max(c.n - 1, 0)), x, y, len, z, reverse, serial);
}

// Cascade pass with the update order of the reference loop. The section count is a template
// parameter up to 16 so the states live in registers.
template <bool Reverse, int NS> void sosKernel(const SosMatrix &sos, const double *x, double *y, size_t len, double *zi)
{
    double q[NS][6], z[NS][2];
#pragma GCC unroll 16
    for (int s = 0; s < NS; ++s) {
        for (int j = 0; j < 6; ++j)
            q[s][j] = sos[size_t(s)][size_t(j)];
        z[s][0] = zi[2 * s];
        z[s][1] = zi[2 * s + 1];
    }
    for (size_t k = 0; k < len; ++k) {
        const size_t idx = Reverse ? len - 1 - k : k;
        double cur = x[idx];
#pragma GCC unroll 16
        for (int s = 0; s < NS; ++s) {
            const double xn = q[s][0] * cur + z[s][0];
            z[s][0] = q[s][1] * cur - q[s][4] * xn + z[s][1];
            z[s][1] = q[s][2] * cur - q[s][5] * xn;
            cur = xn;
        }
        y[idx] = cur;
    }
#pragma GCC unroll 16
    for (int s = 0; s < NS; ++s) {
        zi[2 * s] = z[s][0];
        zi[2 * s + 1] = z[s][1];
    }
}

template <bool Reverse> void sosGeneric(const SosMatrix &sos, const double *x, double *y, size_t len, double *zi)
{
    const size_t ns = sos.size();
    for (size_t k = 0; k < len; ++k) {
        const size_t idx = Reverse ? len - 1 - k : k;
        double cur = x[idx];
        for (size_t s = 0; s < ns; ++s) {
            const Section &q = sos[s];
            double *z = zi + 2 * s;
            const double xn = q[0] * cur + z[0];
            z[0] = q[1] * cur - q[4] * xn + z[1];
            z[1] = q[2] * cur - q[5] * xn;
            cur = xn;
        }
        y[idx] = cur;
    }
}

template <bool Reverse, int NS = 1>
void sosDispatch(const SosMatrix &sos, const double *x, double *y, size_t len, double *zi)
{
    if constexpr (NS <= 16) {
        if (int(sos.size()) == NS)
            return sosKernel<Reverse, NS>(sos, x, y, len, zi);
        return sosDispatch<Reverse, NS + 1>(sos, x, y, len, zi);
    } else {
        sosGeneric<Reverse>(sos, x, y, len, zi);
    }
}

void sosPass(const SosMatrix &sos, const double *x, double *y, size_t len, double *zi, bool reverse,
             bool serial = false)
{
    filterPass(
        [&sos](const double *in, double *out, size_t m, double *state, bool rev) {
            if (rev)
                sosDispatch<true>(sos, in, out, m, state);
            else
                sosDispatch<false>(sos, in, out, m, state);
        },
        2 * sos.size(), x, y, len, zi, reverse, serial);
}

void validateSos(const SosMatrix &sos)
{
    if (sos.empty())
        throw ValueError("sos array must have at least one section");
    for (const Section &s : sos) {
        if (s[3] != 1.0)
            throw ValueError("sos[:, 3] should be all ones");
    }
}

// The end extension: the `edge` samples before x[0] and after x[n-1], in time order.
void buildEdges(std::span<const double> x, size_t edge, PadType pad, std::vector<double> &left,
                std::vector<double> &right)
{
    const size_t n = x.size();
    left.resize(edge);
    right.resize(edge);
    for (size_t i = 0; i < edge; ++i) {
        // left[i] mirrors x[edge - i], right[i] mirrors x[n - 2 - i]
        const double l = x[edge - i], r = x[n - 2 - i];
        switch (pad) {
        case PadType::Odd:
            left[i] = 2 * x[0] - l;
            right[i] = 2 * x[n - 1] - r;
            break;
        case PadType::Even:
            left[i] = l;
            right[i] = r;
            break;
        case PadType::Constant:
        case PadType::None:
            left[i] = x[0];
            right[i] = x[n - 1];
            break;
        }
    }
}

size_t validatePad(PadType pad, std::optional<long long> padlen, size_t n, size_t ntaps)
{
    long long edge = 0;
    if (pad == PadType::None)
        edge = 0;
    else if (!padlen)
        edge = (long long)ntaps * 3;
    else
        edge = *padlen;
    if (edge < 0)
        throw ValueError("padlen must be non-negative");
    if ((long long)n <= edge)
        throw ValueError(
            QStringLiteral("The length of the input vector x must be greater than padlen, which is %1.").arg(edge));
    return size_t(edge);
}

// Forward then backward pass over [left | x | right] with the steady-state start of the filter
// at each end; only the middle part is kept, written into out. `pass(x, y, len, z, reverse)`
// filters a stretch with the states z carried over.
template <typename Pass>
void zeroPhase(std::span<const double> x, std::span<double> out, size_t edge, PadType pad,
               const std::vector<double> &zi, Pass &&pass)
{
    const size_t n = x.size();
    std::vector<double> left, right;
    if (edge > 0)
        buildEdges(x, edge, pad, left, right);
    const double x0 = edge > 0 ? left[0] : x[0];
    std::vector<double> z(zi.size());
    for (size_t i = 0; i < zi.size(); ++i)
        z[i] = zi[i] * x0;
    pass(left.data(), left.data(), edge, z.data(), false);
    pass(x.data(), out.data(), n, z.data(), false);
    pass(right.data(), right.data(), edge, z.data(), false);
    const double y0 = edge > 0 ? right[edge - 1] : out[n - 1];
    for (size_t i = 0; i < zi.size(); ++i)
        z[i] = zi[i] * y0;
    pass(right.data(), right.data(), edge, z.data(), true);
    pass(out.data(), out.data(), n, z.data(), true);
}

using MatrixRM = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic>;

// Least squares with the minimum-norm answer for rank-deficient systems, singular values below
// eps * largest counting as zero: QR first (tall system), then an SVD of the small triangle.
Eigen::VectorXd lstsq(const MatrixRM &m, const Eigen::VectorXd &rhs)
{
    Eigen::HouseholderQR<MatrixRM> qr(m);
    const Eigen::Index cols = m.cols();
    const Eigen::Index rows = std::min(m.rows(), cols);
    MatrixRM r = qr.matrixQR().topRows(rows).triangularView<Eigen::Upper>();
    Eigen::VectorXd qtb = (qr.householderQ().transpose() * rhs).head(rows);
    Eigen::JacobiSVD<MatrixRM> svd(r, Eigen::ComputeThinU | Eigen::ComputeThinV);
    svd.setThreshold(std::numeric_limits<double>::epsilon());
    return svd.solve(qtb);
}

void filtfiltGust(const Coeffs &c, std::span<const double> x, std::span<double> out, std::optional<long long> irlen)
{
    const int order = c.n - 1;
    const size_t n = x.size();
    if (order == 0) {
        const double scale = (c.b[0] / c.a[0]) * (c.b[0] / c.a[0]);
        for (size_t i = 0; i < n; ++i)
            out[i] = scale * x[i];
        return;
    }
    const size_t m = (!irlen || (long long)n <= 2 * *irlen) ? n : size_t(*irlen);
    if (m == 0)
        throw ValueError("The input vector must not be empty.");
    // Obs: the response to each unit initial state, with zero input.
    MatrixRM obs = MatrixRM::Zero(m, order);
    {
        std::vector<double> zeros(m, 0.0), col(m);
        std::vector<double> z(order, 0.0);
        z[0] = 1.0;
        runPass(c, zeros.data(), col.data(), m, z.data(), false);
        for (size_t i = 0; i < m; ++i)
            obs(i, 0) = col[i];
        for (int k = 1; k < order; ++k)
            for (size_t i = size_t(k); i < m; ++i)
                obs(i, k) = obs(i - k, 0);
    }
    MatrixRM obsr = obs.colwise().reverse();
    MatrixRM s(m, order);
    {
        std::vector<double> col(m), res(m);
        for (int k = 0; k < order; ++k) {
            for (size_t i = 0; i < m; ++i)
                col[i] = obsr(i, k);
            std::vector<double> z(order, 0.0);
            runPass(c, col.data(), res.data(), m, z.data(), false);
            for (size_t i = 0; i < m; ++i)
                s(i, k) = res[i];
        }
    }
    MatrixRM sr = s.colwise().reverse();
    MatrixRM mm;
    if (m == n) {
        mm.resize(m, 2 * order);
        mm << sr - obs, obsr - s;
    } else {
        mm = MatrixRM::Zero(2 * m, 2 * order);
        mm.block(0, 0, m, order) = sr - obs;
        mm.block(m, order, m, order) = obsr - s;
    }
    // Naive forward-backward and backward-forward passes.
    std::vector<double> yf(n), yfb(n), yb(n), ybf(n);
    {
        std::vector<double> z(order, 0.0);
        runPass(c, x.data(), yf.data(), n, z.data(), false);
        std::fill(z.begin(), z.end(), 0.0);
        runPass(c, yf.data(), yfb.data(), n, z.data(), true);
        std::fill(z.begin(), z.end(), 0.0);
        runPass(c, x.data(), yb.data(), n, z.data(), true);
        std::fill(z.begin(), z.end(), 0.0);
        runPass(c, yb.data(), ybf.data(), n, z.data(), false);
    }
    Eigen::VectorXd delta(m == n ? n : 2 * m);
    if (m == n) {
        for (size_t i = 0; i < n; ++i)
            delta[i] = ybf[i] - yfb[i];
    } else {
        for (size_t i = 0; i < m; ++i) {
            delta[i] = ybf[i] - yfb[i];
            delta[m + i] = ybf[n - m + i] - yfb[n - m + i];
        }
    }
    const Eigen::VectorXd ic = lstsq(mm, delta);
    // y_opt = y_fb + W ic, W = [S^R, O^R] (block form when truncated).
    Eigen::VectorXd wic;
    if (m == n) {
        wic = sr * ic.head(order) + obsr * ic.tail(order);
        for (size_t i = 0; i < n; ++i)
            out[i] = yfb[i] + wic[i];
    } else {
        const Eigen::VectorXd w1 = sr * ic.head(order);
        const Eigen::VectorXd w2 = obsr * ic.tail(order);
        for (size_t i = 0; i < n; ++i)
            out[i] = yfb[i];
        // Rows past m of W are zero, so the two ends get their own correction.
        for (size_t i = 0; i < m; ++i)
            out[i] += w1[i];
        for (size_t i = 0; i < m; ++i)
            out[n - m + i] += w2[i];
    }
}

}  // namespace

std::vector<double> filterOutput(size_t n)
{
    return newOutput(n);
}

FiltfiltMethod filtfiltMethodFromName(const QString &name)
{
    if (name == "pad")
        return FiltfiltMethod::Pad;
    if (name == "gust")
        return FiltfiltMethod::Gust;
    throw ValueError("method must be 'pad' or 'gust'.");
}

PadType padTypeFromName(const QString &name)
{
    if (name == "odd")
        return PadType::Odd;
    if (name == "even")
        return PadType::Even;
    if (name == "constant")
        return PadType::Constant;
    if (name == "none" || name.isEmpty())
        return PadType::None;
    throw ValueError(QStringLiteral("Unknown value '%1' given to padtype.  padtype must be 'even', 'odd', "
                                    "'constant', or None.")
                         .arg(name));
}

void lfilter(std::span<const double> b, std::span<const double> a, std::span<const double> x, std::span<double> y,
             std::span<double> zi)
{
    const Coeffs c = normalise(b, a);
    if (y.size() != x.size())
        throw ValueError("lfilter: output length differs from input length");
    std::vector<double> z(std::max(c.n - 1, 0), 0.0);
    if (!zi.empty()) {
        if (zi.size() != z.size())
            throw ValueError(
                QStringLiteral("Unexpected shape for zi: expected (%1,), found (%2,).").arg(z.size()).arg(zi.size()));
        std::copy(zi.begin(), zi.end(), z.begin());
    }
    runPass(c, x.data(), y.data(), x.size(), z.data(), false);
    if (!zi.empty())
        std::copy(z.begin(), z.end(), zi.begin());
}

std::vector<double> lfilter(std::span<const double> b, std::span<const double> a, std::span<const double> x)
{
    std::vector<double> y = newOutput(x.size());
    lfilter(b, a, x, y);
    return y;
}

std::vector<double> lfilterZi(std::span<const double> bIn, std::span<const double> aIn)
{
    size_t start = 0;
    while (aIn.size() - start > 1 && aIn[start] == 0.0)
        ++start;
    std::span<const double> a0 = aIn.subspan(start);
    if (a0.empty())
        throw ValueError("There must be at least one nonzero `a` coefficient.");
    const Coeffs c = normalise(bIn, a0);
    const int n = c.n;
    if (n <= 1)
        return {};
    // (I - companion(a)^T) zi = b[1:] - a[1:] b[0]
    Eigen::MatrixXd m = Eigen::MatrixXd::Identity(n - 1, n - 1);
    for (int i = 0; i < n - 1; ++i)
        m(i, 0) -= -c.a[i + 1];
    for (int i = 0; i < n - 2; ++i)
        m(i, i + 1) -= 1.0;
    Eigen::VectorXd rhs(n - 1);
    for (int i = 0; i < n - 1; ++i)
        rhs[i] = c.b[i + 1] - c.a[i + 1] * c.b[0];
    const Eigen::VectorXd zi = m.partialPivLu().solve(rhs);
    return std::vector<double>(zi.data(), zi.data() + zi.size());
}

void sosfilt(const SosMatrix &sos, std::span<const double> x, std::span<double> y, std::span<double> zi)
{
    validateSos(sos);
    if (y.size() != x.size())
        throw ValueError("sosfilt: output length differs from input length");
    std::vector<double> z(2 * sos.size(), 0.0);
    if (!zi.empty()) {
        if (zi.size() != z.size())
            throw ValueError("Invalid zi shape.");
        std::copy(zi.begin(), zi.end(), z.begin());
    }
    sosPass(sos, x.data(), y.data(), x.size(), z.data(), false);
    if (!zi.empty())
        std::copy(z.begin(), z.end(), zi.begin());
}

std::vector<double> sosfilt(const SosMatrix &sos, std::span<const double> x)
{
    std::vector<double> y = newOutput(x.size());
    sosfilt(sos, x, y);
    return y;
}

// The pass of filterPass in pieces: block j of kParallelBlock samples from the trace's start is
// filtered from a zero state (block 0 from the initial state), the carried states chain from block
// to block in order and each block gains the zero-input response of its carried state, as the
// whole-trace pass computes them; a trace the whole pass takes serially runs serially here too.
struct SosfiltStream::Impl {
    SosMatrix sos;
    size_t length = 0, done = 0, dim = 0;
    bool parallel = false;
    StateMatrix p;
    std::vector<double> z;        // serial: the state; parallel: the state carried into the next block
    std::vector<double> ends, s;  // per block of a piece
    // per block of the trace filtered so far: serial, the state at its start; parallel, the state
    // carried into it (its zero-input response is added to its output from a zero state)
    std::vector<double> carried;

    void kernel(const double *in, double *out, size_t m, double *state) const
    {
        sosDispatch<false>(sos, in, out, m, state);
    }
};

SosfiltStream::SosfiltStream(const SosMatrix &sos, std::size_t length) : m(std::make_unique<Impl>())
{
    validateSos(sos);
    m->sos = sos;
    m->length = length;
    m->dim = 2 * sos.size();
    m->z.assign(m->dim, 0.0);
    if (!(length < kParallelMin || tvn::Executor::threadCount() < 2 || m->dim == 0)) {
        auto k = [this](const double *in, double *out, size_t n, double *state, bool) { m->kernel(in, out, n, state); };
        const StateMatrix a = transitionMatrix(k, m->dim);
        m->p = matrixPower(a, kParallelBlock);
        m->parallel = m->p.allFinite() && m->p.cwiseAbs().maxCoeff() <= 1.0;
    }
}

SosfiltStream::~SosfiltStream() = default;

std::size_t SosfiltStream::pieceAlign()
{
    return kParallelBlock;
}

void SosfiltStream::filter(std::span<double> xy)
{
    Impl &im = *m;
    const size_t len = xy.size();
    if (len == 0)
        return;
    if (im.done + len > im.length || (im.done + len < im.length && len % kParallelBlock != 0))
        throw ValueError("sosfilt stream: a piece must be a whole number of blocks, except the last");
    double *x = xy.data();
    if (!im.parallel) {
        inBlocks(len, false, [&](size_t begin, size_t n) {
            // pieces and kCancelBlock are whole blocks, so each block starts inside one call
            for (size_t b = 0; b < n; b += kParallelBlock) {
                im.carried.insert(im.carried.end(), im.z.begin(), im.z.end());
                const size_t m = std::min(kParallelBlock, n - b);
                im.kernel(x + begin + b, x + begin + b, m, im.z.data());
            }
        });
        im.done += len;
        return;
    }
    const size_t dim = im.dim, first = im.done / kParallelBlock, nb = (len + kParallelBlock - 1) / kParallelBlock;
    im.ends.assign(nb * dim, 0.0);
    if (first == 0)
        std::copy(im.z.begin(), im.z.end(), im.ends.begin());
    tvn::parallelFor(nb, 1, [&](size_t j0, size_t j1) {
        for (size_t j = j0; j < j1; ++j) {
            const size_t lo = j * kParallelBlock, n = std::min(kParallelBlock, len - lo);
            im.kernel(x + lo, x + lo, n, im.ends.data() + j * dim);
        }
    });
    // s[j]: the state carried into block j of the piece (none into the trace's first block)
    im.s.assign(nb * dim, 0.0);
    for (size_t j = 0; j < nb; ++j) {
        const size_t g = first + j;
        if (g == 0) {
            std::copy(im.ends.begin(), im.ends.begin() + std::ptrdiff_t(dim), im.z.begin());
            continue;
        }
        std::copy(im.z.begin(), im.z.end(), im.s.begin() + std::ptrdiff_t(j * dim));
        Eigen::Map<const Eigen::VectorXd> c(im.s.data() + j * dim, Eigen::Index(dim));
        Eigen::Map<const Eigen::VectorXd> e(im.ends.data() + j * dim, Eigen::Index(dim));
        Eigen::Map<Eigen::VectorXd>(im.z.data(), Eigen::Index(dim)) = e + im.p * c;
    }
    im.carried.insert(im.carried.end(), im.s.begin(), im.s.end());
    auto k = [&im](const double *in, double *out, size_t n, double *state, bool) { im.kernel(in, out, n, state); };
    tvn::parallelFor(nb, 1, [&](size_t j0, size_t j1) {
        for (size_t j = j0; j < j1; ++j) {
            if (first + j == 0)
                continue;
            const size_t lo = j * kParallelBlock, n = std::min(kParallelBlock, len - lo);
            addZeroInputResponse(k, x, lo, n, im.s.data() + j * dim, dim, false);
        }
    });
    im.done += len;
}

std::size_t SosfiltStream::rangeStart(std::size_t lo)
{
    return lo / kParallelBlock * kParallelBlock;
}

void SosfiltStream::range(const double *in, std::size_t lo, std::size_t hi, double *out) const
{
    const Impl &im = *m;
    const size_t dim = im.dim, start = rangeStart(lo);
    if (lo > hi || hi > im.done || (dim != 0 && (hi - 1) / kParallelBlock >= im.carried.size() / dim))
        throw ValueError("sosfilt stream: a range of samples not filtered yet");
    if (lo == hi)
        return;
    auto k = [&im](const double *i, double *o, size_t n, double *state, bool) { im.kernel(i, o, n, state); };
    std::vector<double> z(dim), head;
    for (size_t b = start; b < hi; b += kParallelBlock) {
        const size_t e = std::min(hi, b + kParallelBlock), g = b / kParallelBlock;
        // the first block's samples before lo are made too, into a buffer of their own
        double *dst = b < lo ? (head.resize(e - b), head.data()) : out + (b - lo);
        const double *carried = im.carried.data() + g * dim;
        if (im.parallel) {
            std::fill(z.begin(), z.end(), 0.0);
            im.kernel(in + (b - start), dst, e - b, z.data());
            if (g != 0) {
                std::copy(carried, carried + dim, z.begin());
                addZeroInputResponse(k, dst, 0, e - b, z.data(), dim, false);
            }
        } else {
            std::copy(carried, carried + dim, z.begin());
            im.kernel(in + (b - start), dst, e - b, z.data());
        }
        if (b < lo)
            std::copy(head.begin() + std::ptrdiff_t(lo - b), head.end(), out);
    }
}

std::size_t SosfiltStream::keptBytes() const
{
    return m->carried.capacity() * sizeof(double);
}

std::vector<double> sosfiltZi(const SosMatrix &sos)
{
    validateSos(sos);
    std::vector<double> zi;
    double scale = 1.0;
    for (const Section &s : sos) {
        const double b[3] = {s[0], s[1], s[2]}, a[3] = {s[3], s[4], s[5]};
        const std::vector<double> z = lfilterZi(b, a);
        zi.push_back(scale * z[0]);
        zi.push_back(scale * z[1]);
        scale *= (b[0] + b[1] + b[2]) / (a[0] + a[1] + a[2]);
    }
    return zi;
}

void filtfilt(std::span<const double> b, std::span<const double> a, std::span<const double> x, std::span<double> out,
              const FiltfiltOptions &options)
{
    if (out.size() != x.size())
        throw ValueError("filtfilt: output length differs from input length");
    const Coeffs c = normalise(b, a);
    if (options.method == FiltfiltMethod::Gust)
        return filtfiltGust(c, x, out, options.irlen);
    const size_t ntaps = std::max(a.size(), b.size());
    const size_t edge = validatePad(options.padtype, options.padlen, x.size(), ntaps);
    const std::vector<double> zi = lfilterZi(b, a);
    zeroPhase(x, out, edge, options.padtype, zi,
              [&](const double *in, double *o, size_t len, double *z, bool rev) { runPass(c, in, o, len, z, rev); });
}

std::vector<double> filtfilt(std::span<const double> b, std::span<const double> a, std::span<const double> x,
                             const FiltfiltOptions &options)
{
    std::vector<double> out = newOutput(x.size());
    filtfilt(b, a, x, out, options);
    return out;
}

void sosfiltfilt(const SosMatrix &sos, std::span<const double> x, std::span<double> out, PadType padtype,
                 std::optional<long long> padlen)
{
    validateSos(sos);
    if (out.size() != x.size())
        throw ValueError("sosfiltfilt: output length differs from input length");
    size_t ntaps = 2 * sos.size() + 1;
    size_t zb = 0, za = 0;
    for (const Section &s : sos) {
        zb += s[2] == 0.0;
        za += s[5] == 0.0;
    }
    ntaps -= std::min(zb, za);
    const size_t edge = validatePad(padtype, padlen, x.size(), ntaps);
    const std::vector<double> zi = sosfiltZi(sos);
    zeroPhase(x, out, edge, padtype, zi,
              [&](const double *in, double *o, size_t len, double *z, bool rev) { sosPass(sos, in, o, len, z, rev); });
}

std::vector<double> sosfiltfilt(const SosMatrix &sos, std::span<const double> x, PadType padtype,
                                std::optional<long long> padlen)
{
    std::vector<double> out = newOutput(x.size());
    sosfiltfilt(sos, x, out, padtype, padlen);
    return out;
}

}  // namespace tvn::dsp
