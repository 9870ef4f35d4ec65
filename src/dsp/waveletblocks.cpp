#include "dsp/waveletblocks.h"

#include <algorithm>
#include <vector>

#include "base/errors.h"
#include "base/executor.h"

namespace tvn::dsp {

namespace {

using ll = long long;

struct Range {
    ll lo = 0, hi = 0;
    ll size() const { return hi - lo; }
};

Range hull(Range a, Range b)
{
    return {std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
}

// The samples of the level below (n long) that decomposition coefficients r read: 2o+2-F .. 2o+1,
// reflected once at either end (every level the blocked form handles is at least F-1 long).
Range readsBelow(Range r, ll n, ll F)
{
    const ll a = 2 * r.lo + 2 - F, b = 2 * r.hi;
    return {std::max<ll>(0, std::min(a, 2 * n - b)), std::min(n, std::max(b, -a))};
}

// The coefficients that reconstructed samples r read: t/2 .. t/2 + F/2 - 1.
Range readsAbove(Range r, ll F)
{
    return {r.lo / 2, (r.hi - 1) / 2 + F / 2};
}

// Coefficients `want` of one decomposition band from `src`, which holds samples `have` of a level n
// long: the sum of f[j] * x[2o+1-j] in the order of the whole transform.
void decompose(const std::vector<double> &src, Range have, ll n, std::span<const double> f, Range want,
               std::vector<double> &dst)
{
    const ll F = ll(f.size());
    dst.resize(std::size_t(want.size()));
    auto value = [&](ll m) {
        if (m < 0)
            m = -m - 1;
        else if (m >= n)
            m = 2 * n - 1 - m;
        return src[std::size_t(m - have.lo)];
    };
    for (ll o = want.lo; o < want.hi; ++o) {
        const ll i = 2 * o + 1;
        double s = 0;
        if (i - (F - 1) >= 0 && i < n) {
            const double *x = src.data() + (i - have.lo);
            for (ll j = 0; j < F; ++j)
                s += f[std::size_t(j)] * x[-j];
        } else {
            for (ll j = 0; j < F; ++j)
                s += f[std::size_t(j)] * value(i - j);
        }
        dst[std::size_t(o - want.lo)] = s;
    }
}

// Samples `want` of the level below from approximation a and detail d over `have` (d empty: the
// zeroed band), as idwt adds the two upsampled convolutions into a zeroed output.
void reconstruct(const double *a, const double *d, Range have, const Wavelet &w, Range want, double *dst)
{
    const ll H = w.recLen() / 2;
    const double *lo = w.recLo.data(), *hi = w.recHi.data();
    for (ll t = want.lo; t < want.hi; ++t) {
        const ll par = t & 1, i = t / 2 + H - 1 - have.lo;
        double sa = 0, sd = 0;
        for (ll j = 0; j < H; ++j)
            sa += lo[2 * j + par] * a[i - j];
        if (d) {
            for (ll j = 0; j < H; ++j)
                sd += hi[2 * j + par] * d[i - j];
        } else {
            for (ll j = 0; j < H; ++j)
                sd += hi[2 * j + par] * 0.0;
        }
        double v = 0.0;
        v += sa;
        v += sd;
        dst[t - want.lo] = v;
    }
}

template <class T> void wholeForm(std::span<const T> x, const Wavelet &w, int dropped, std::span<double> out)
{
    const std::vector<double> xd(x.begin(), x.end());
    auto coeffs = wavedec(xd, w, WaveletMode::Symmetric);
    const std::size_t n = coeffs.size(), drop = std::size_t(std::max(dropped, 0));
    for (std::size_t k = n >= drop ? n - drop : 0; k < n; ++k)
        std::fill(coeffs[k].begin(), coeffs[k].end(), 0.0);
    const std::vector<double> rec = waverec(coeffs, w, WaveletMode::Symmetric);
    const std::size_t m = std::min(rec.size(), out.size());
    std::copy(rec.begin(), rec.begin() + std::ptrdiff_t(m), out.begin());
    std::fill(out.begin() + std::ptrdiff_t(m), out.end(), 0.0);
}

}  // namespace

struct WaveletDropFinestRange::Impl {
    std::span<const double> xd;
    std::span<const float> xf;
    const Wavelet *w = nullptr;
    ll dropped = 0, N = 0, F = 0, K = -1;
    std::vector<ll> len;
    std::vector<double> deepA;  // level K's approximation rebuilt from the deep levels
    std::vector<double> whole;  // the whole output, for traces the blocked form does not take

    struct Work {
        std::vector<Range> A;
        std::vector<std::vector<double>> cA;
        std::vector<double> band, recA, recB;
    };

    // Decomposition of every level up to `top` over the ranges wk.A, bottom-up from the trace.
    void decomposeUp(Work &wk, ll top) const
    {
        std::vector<double> &x0 = wk.cA[0];
        const Range r = wk.A[0];
        x0.resize(std::size_t(r.size()));
        if (!xd.empty())
            std::copy(xd.begin() + r.lo, xd.begin() + r.hi, x0.begin());
        else
            for (ll m = r.lo; m < r.hi; ++m)
                x0[std::size_t(m - r.lo)] = double(xf[std::size_t(m)]);
        for (ll j = 1; j <= top; ++j)
            decompose(wk.cA[std::size_t(j - 1)], wk.A[std::size_t(j - 1)], len[std::size_t(j - 1)], w->decLo,
                      wk.A[std::size_t(j)], wk.cA[std::size_t(j)]);
    }

    template <class T> void prepare(std::span<const T> x, const WaveletBlocking &bk)
    {
        N = ll(x.size());
        F = w->decLen();
        if (N == 0)
            return;
        const ll L = dwtMaxLevel(N, F);
        len.assign(std::size_t(L + 1), 0);
        len[0] = N;
        for (ll j = 1; j <= L; ++j)
            len[std::size_t(j)] = (len[std::size_t(j - 1)] + F - 1) / 2;
        // K: the first level below the dropped bands whose approximation is short enough to keep whole
        for (ll j = std::max<ll>(dropped, 0) + 1; j <= L; ++j)
            if (len[std::size_t(j)] <= ll(bk.deepCap)) {
                K = j;
                break;
            }
        const ll B = ll(std::max<std::size_t>(bk.block, 1));
        if (K < 0 || N < 2 * B || F < 2 || F % 2 != 0) {
            K = -1;
            whole.resize(std::size_t(N));
            wholeForm(x, *w, int(dropped), std::span<double>(whole));
            return;
        }
        // First pass: the level-K approximation, in chunks.
        std::vector<double> approxK(static_cast<std::size_t>(len[std::size_t(K)]));
        {
            const ll chunk = std::max<ll>(1, B >> K);
            const ll chunks = (len[std::size_t(K)] + chunk - 1) / chunk;
            tvn::parallelFor(std::size_t(chunks), 1, [&](std::size_t c0, std::size_t c1) {
                Work wk;
                wk.A.resize(std::size_t(K + 1));
                wk.cA.resize(std::size_t(K + 1));
                for (std::size_t c = c0; c < c1; ++c) {
                    if (bk.checkpoint)
                        bk.checkpoint();
                    const ll p = ll(c) * chunk, q = std::min(len[std::size_t(K)], p + chunk);
                    wk.A[std::size_t(K)] = {p, q};
                    for (ll j = K; j >= 1; --j)
                        wk.A[std::size_t(j - 1)] = readsBelow(wk.A[std::size_t(j)], len[std::size_t(j - 1)], F);
                    decomposeUp(wk, K);
                    std::copy(wk.cA[std::size_t(K)].begin(), wk.cA[std::size_t(K)].end(), approxK.begin() + p);
                }
            });
        }
        // The deep levels whole, rebuilt down to the approximation level K's detail band meets.
        auto deep = wavedec(approxK, *w, WaveletMode::Symmetric, L - K);
        deepA = waverec(deep, *w, WaveletMode::Symmetric);
        if (ll(deepA.size()) == len[std::size_t(K)] + 1)
            deepA.resize(deepA.size() - 1);
        if (ll(deepA.size()) != len[std::size_t(K)])
            throw ValueError(QStringLiteral("coefficient shape mismatch"));
    }

    // Output samples r rebuilt from level K down.
    void range(Range r0, double *out) const
    {
        if (K < 0) {
            std::copy(whole.begin() + r0.lo, whole.begin() + r0.hi, out);
            return;
        }
        Work wk;
        wk.A.resize(std::size_t(K));
        wk.cA.resize(std::size_t(K));
        std::vector<Range> R(std::size_t(K + 1));
        std::vector<std::vector<double>> D(std::size_t(K + 1));
        R[0] = r0;
        for (ll j = 1; j <= K; ++j)
            R[std::size_t(j)] = readsAbove(R[std::size_t(j - 1)], F);
        // what the kept detail bands (levels dropped+1 .. K) read, down to the trace
        wk.A[std::size_t(K - 1)] = readsBelow(R[std::size_t(K)], len[std::size_t(K - 1)], F);
        for (ll j = K - 1; j >= 1; --j) {
            Range r = readsBelow(wk.A[std::size_t(j)], len[std::size_t(j - 1)], F);
            if (j > dropped)
                r = hull(r, readsBelow(R[std::size_t(j)], len[std::size_t(j - 1)], F));
            wk.A[std::size_t(j - 1)] = r;
        }
        decomposeUp(wk, K - 1);
        for (ll j = std::max<ll>(dropped, 0) + 1; j <= K; ++j)
            decompose(wk.cA[std::size_t(j - 1)], wk.A[std::size_t(j - 1)], len[std::size_t(j - 1)], w->decHi,
                      R[std::size_t(j)], D[std::size_t(j)]);
        // rebuild: level K's approximation from the deep levels, then down to the trace
        std::vector<double> recA(deepA.begin() + R[std::size_t(K)].lo, deepA.begin() + R[std::size_t(K)].hi), recB;
        for (ll j = K; j >= 1; --j) {
            const Range have = R[std::size_t(j)], want = R[std::size_t(j - 1)];
            double *dst;
            if (j == 1) {
                dst = out;
            } else {
                recB.resize(std::size_t(want.size()));
                dst = recB.data();
            }
            reconstruct(recA.data(), j > dropped ? D[std::size_t(j)].data() : nullptr, have, *w, want, dst);
            if (j > 1)
                std::swap(recA, recB);
        }
    }
};

WaveletDropFinestRange::WaveletDropFinestRange(std::span<const double> x, const Wavelet &w, int dropped,
                                               const WaveletBlocking &blocking)
    : m(std::make_unique<Impl>())
{
    m->xd = x;
    m->w = &w;
    m->dropped = dropped;
    m->prepare(x, blocking);
}

WaveletDropFinestRange::WaveletDropFinestRange(std::span<const float> x, const Wavelet &w, int dropped,
                                               const WaveletBlocking &blocking)
    : m(std::make_unique<Impl>())
{
    m->xf = x;
    m->w = &w;
    m->dropped = dropped;
    m->prepare(x, blocking);
}

WaveletDropFinestRange::~WaveletDropFinestRange() = default;

std::size_t WaveletDropFinestRange::size() const
{
    return std::size_t(m->N);
}

void WaveletDropFinestRange::range(std::size_t lo, std::size_t hi, std::span<double> out) const
{
    if (lo > hi || hi > std::size_t(m->N) || out.size() != hi - lo)
        throw ValueError(QStringLiteral("the wavelet range lies outside the trace"));
    if (lo < hi)
        m->range({ll(lo), ll(hi)}, out.data());
}

namespace {

template <class T>
void dropFinest(std::span<const T> x, const Wavelet &w, int dropped, std::span<double> out, const WaveletBlocking &bk)
{
    if (out.size() != x.size())
        throw ValueError(QStringLiteral("the wavelet output differs in length from its input"));
    if (x.empty())
        return;
    const WaveletDropFinestRange form(x, w, dropped, bk);
    const std::size_t N = x.size(), B = std::max<std::size_t>(bk.block, 1), blocks = (N + B - 1) / B;
    tvn::parallelFor(blocks, 1, [&](std::size_t b0, std::size_t b1) {
        for (std::size_t b = b0; b < b1; ++b) {
            if (bk.checkpoint)
                bk.checkpoint();
            const std::size_t lo = b * B, hi = std::min(N, lo + B);
            form.range(lo, hi, out.subspan(lo, hi - lo));
        }
    });
}

}  // namespace

void waveletDropFinest(std::span<const double> x, const Wavelet &w, int dropped, std::span<double> out,
                       const WaveletBlocking &blocking)
{
    dropFinest(x, w, dropped, out, blocking);
}

void waveletDropFinest(std::span<const float> x, const Wavelet &w, int dropped, std::span<double> out,
                       const WaveletBlocking &blocking)
{
    dropFinest(x, w, dropped, out, blocking);
}

}  // namespace tvn::dsp
