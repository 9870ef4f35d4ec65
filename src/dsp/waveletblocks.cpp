#include "dsp/waveletblocks.h"

#include <algorithm>
#include <vector>

#include "base/errors.h"
#include "base/executor.h"
#include "dsp/tapsums.h"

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

// Outputs computed side by side in runs of this many: each output's sum keeps its own order, the
// runs only let the sums of neighbouring outputs proceed together.
constexpr ll kRun = 256;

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
    auto edge = [&](ll o) {
        const ll i = 2 * o + 1;
        double s = 0;
        for (ll j = 0; j < F; ++j)
            s += f[std::size_t(j)] * value(i - j);
        dst[std::size_t(o - want.lo)] = s;
    };
    // the coefficients whose taps all lie inside the level: 2o+1-(F-1) >= 0 and 2o+1 < n
    const ll ia = std::clamp<ll>((F - 1) / 2, want.lo, want.hi), ib = std::clamp<ll>(n / 2, ia, want.hi);
    for (ll o = want.lo; o < ia; ++o)
        edge(o);
    // In a run, tap j of coefficient o0 + k reads x0[2k - j]: the even samples for even taps and the
    // odd ones for odd taps, split once per run so that each tap is one contiguous pass.
    double ev[kRun + 64], od[kRun + 64];
    const double *tap[64];
    for (ll o0 = ia; o0 < ib; o0 += kRun) {
        const ll m = std::min(kRun, ib - o0);
        const double *x0 = src.data() + (2 * o0 + 1 - have.lo);
        if (F > 64) {
            for (ll o = o0; o < o0 + m; ++o) {
                const double *x = x0 + 2 * (o - o0);
                double acc = 0;
                for (ll j = 0; j < F; ++j)
                    acc += f[std::size_t(j)] * x[-j];
                dst[std::size_t(o - want.lo)] = acc;
            }
            continue;
        }
        const ll h = F / 2;  // ev[q] = x0[2q - F + 2], od[q] = x0[2q - F + 1]
        for (ll q = 0; q < m + h - 1 + (F & 1); ++q) {
            ev[q] = x0[2 * q - F + 2];
            od[q] = x0[2 * q - F + 1];
        }
        for (ll j = 0; j < F; ++j)
            tap[j] = j % 2 == 0 ? ev + (h - 1 - j / 2) : od + (h - (j + 1) / 2);
        tapSums(std::size_t(F), f.data(), tap, std::size_t(m), dst.data() + (o0 - want.lo));
    }
    for (ll o = ib; o < want.hi; ++o)
        edge(o);
}

// Samples `want` of the level below from approximation a and detail d over `have` (d empty: the
// zeroed band), as idwt adds the two upsampled convolutions into a zeroed output: sample t sums
// filter taps 2j + (t & 1) against coefficients t/2 + H-1-j; the zeroed band adds +0.
void reconstruct(const double *a, const double *d, Range have, const Wavelet &w, Range want, double *dst)
{
    const ll H = w.recLen() / 2;
    if (want.size() <= 0)
        return;
    // the filters' even and odd taps, each a sum over the coefficients
    std::vector<double> coef(std::size_t(4 * H));
    double *loE = coef.data(), *loO = loE + H, *hiE = loO + H, *hiO = hiE + H;
    for (ll j = 0; j < H; ++j) {
        loE[j] = w.recLo[std::size_t(2 * j)];
        loO[j] = w.recLo[std::size_t(2 * j + 1)];
        hiE[j] = w.recHi[std::size_t(2 * j)];
        hiO[j] = w.recHi[std::size_t(2 * j + 1)];
    }
    std::vector<const double *> tap(static_cast<std::size_t>(H));
    const ll u0 = want.lo / 2, u1 = (want.hi - 1) / 2 + 1;
    for (ll ub = u0; ub < u1; ub += kRun) {
        const ll m = std::min(kRun, u1 - ub);
        double ae[kRun], ao[kRun], de[kRun] = {}, dodd[kRun] = {};
        const ll base = ub + H - 1 - have.lo;
        for (ll j = 0; j < H; ++j)
            tap[std::size_t(j)] = a + (base - j);
        tapSums(std::size_t(H), loE, tap.data(), std::size_t(m), ae);
        tapSums(std::size_t(H), loO, tap.data(), std::size_t(m), ao);
        if (d) {
            for (ll j = 0; j < H; ++j)
                tap[std::size_t(j)] = d + (base - j);
            tapSums(std::size_t(H), hiE, tap.data(), std::size_t(m), de);
            tapSums(std::size_t(H), hiO, tap.data(), std::size_t(m), dodd);
        }
        for (ll k = 0; k < m; ++k) {
            const ll t = 2 * (ub + k);
            if (t >= want.lo && t < want.hi) {
                double v = 0.0;
                v += ae[k];
                v += de[k];
                dst[t - want.lo] = v;
            }
            if (t + 1 >= want.lo && t + 1 < want.hi) {
                double v = 0.0;
                v += ao[k];
                v += dodd[k];
                dst[t + 1 - want.lo] = v;
            }
        }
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
        std::vector<Range> A, R;
        std::vector<std::vector<double>> cA, D;
        std::vector<double> recA, recB;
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
            tvn::parallelFor(
                std::size_t(chunks), tvn::twoPiecesPerThread(std::size_t(chunks)), [&](std::size_t c0, std::size_t c1) {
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

    // Output samples r rebuilt from level K down, with the work arrays of wk.
    void range(Range r0, double *out, Work &wk) const
    {
        if (K < 0) {
            std::copy(whole.begin() + r0.lo, whole.begin() + r0.hi, out);
            return;
        }
        wk.A.resize(std::size_t(K));
        wk.cA.resize(std::size_t(K));
        wk.R.resize(std::size_t(K + 1));
        wk.D.resize(std::size_t(K + 1));
        std::vector<Range> &R = wk.R;
        std::vector<std::vector<double>> &D = wk.D;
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
        std::vector<double> &recA = wk.recA, &recB = wk.recB;
        recA.assign(deepA.begin() + R[std::size_t(K)].lo, deepA.begin() + R[std::size_t(K)].hi);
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

std::size_t WaveletDropFinestRange::keptBytes() const
{
    return (m->deepA.capacity() + m->whole.capacity()) * sizeof(double) + m->len.capacity() * sizeof(ll);
}

struct WaveletDropFinestRange::Scratch::Work : WaveletDropFinestRange::Impl::Work {};

WaveletDropFinestRange::Scratch::Scratch() : m(std::make_unique<Work>()) {}
WaveletDropFinestRange::Scratch::~Scratch() = default;

void WaveletDropFinestRange::range(std::size_t lo, std::size_t hi, std::span<double> out) const
{
    Scratch scratch;
    range(lo, hi, out, scratch);
}

void WaveletDropFinestRange::range(std::size_t lo, std::size_t hi, std::span<double> out, Scratch &scratch) const
{
    if (lo > hi || hi > std::size_t(m->N) || out.size() != hi - lo)
        throw ValueError(QStringLiteral("the wavelet range lies outside the trace"));
    if (lo < hi)
        m->range({ll(lo), ll(hi)}, out.data(), *scratch.m);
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
    tvn::parallelFor(blocks, tvn::twoPiecesPerThread(blocks), [&](std::size_t b0, std::size_t b1) {
        WaveletDropFinestRange::Scratch scratch;
        for (std::size_t b = b0; b < b1; ++b) {
            if (bk.checkpoint)
                bk.checkpoint();
            const std::size_t lo = b * B, hi = std::min(N, lo + B);
            form.range(lo, hi, out.subspan(lo, hi - lo), scratch);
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
