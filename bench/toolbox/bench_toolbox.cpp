// Per-event analyses of the toolbox beside their peers: the short-time transform of event
// stretches, recurrence plots, and two-state step-response fits of events of 100 to 1000 samples
// (one core and all cores through the executor).
#include <cmath>
#include <vector>

#include "base/executor.h"
#include "dsp/stft.h"
#include "peer.h"
#include "toolbox/analyses.h"
#include "toolbox/eventfinder.h"
#include "toolbox/stepfit.h"

namespace {

// The peer's "twostate" calls pass the same 50 as a literal, so both have to change together.
constexpr int kEvents = 50;
// Seconds per sample; the Python fits use the same value as dt.
constexpr double kDt = 1e-5;

// The generator state wraps modulo 2^64, which the Python copy spells out with % (1 << 64). Its
// top 53 bits divided by 2^53 lie in [0, 1), so the noise lies in [-0.5, 0.5) around a slow sine.
// Equal seeds thus give both sides the same trace.
std::vector<double> noisy(std::size_t n, std::uint64_t seed)
{
    std::vector<double> v(n);
    std::uint64_t s = seed;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        v[i] = std::sin(0.01 * double(i)) + double(s >> 11) / double(1ULL << 53) - 0.5;
    }
    return v;
}

// Baseline 100, a blockade of depth 40 over the middle third, noise 0.5.
std::vector<double> event(std::size_t n, std::uint64_t seed)
{
    auto v = noisy(n, seed);
    // For n = 100 the blockade covers samples 34 to 66, the same as the Python slice 34:67. The
    // sine is halved along with the noise and stays in the baseline.
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 100 + 0.5 * v[i] - (i > n / 3 && i <= 2 * n / 3 ? 40 : 0);
    return v;
}

// The model in obj is b before mu1, falls towards b - a after it and returns towards b after mu2.
// The fits start from b = 101 and a = 35 while the data has 100 and 40, so the solver has real
// work to do. In extremes() the comparisons include equality, so points on a flat run count too,
// and the first and last samples are left out.
const char *kSetup = R"(
import numpy as np, lmfit
from scipy import signal
def noisy(n, seed):
    out = np.empty(n); s = seed
    for i in range(n):
        s = (s * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        out[i] = np.sin(0.01 * i) + (s >> 11) / float(1 << 53) - 0.5
    return out
def event(n, seed):
    v = 100 + 0.5 * noisy(n, seed)
    v[n // 3 + 1: 2 * n // 3 + 1] -= 40
    return v
def rise(t, mu, tau):
    h = np.heaviside(t - mu, 0.5)
    with np.errstate(over='ignore', invalid='ignore'):
        r = np.where(h > 0, 1 - np.exp(np.where(h > 0, (mu - t) / tau, 0.0)), 0.0)
    return h * r
def obj(p, t, data):
    v = p.valuesdict()
    return v['a'] * (rise(t, v['mu2'], v['tau2']) - rise(t, v['mu1'], v['tau1'])) + v['b'] - data
def fits(n, count):
    dt = 1e-5
    for k in range(count):
        y = event(n, 7 + k); ts = np.arange(n) * dt
        p = lmfit.Parameters()
        p.add('mu1', (n // 3) * dt); p.add('mu2', (2 * n // 3) * dt); p.add('a', 35); p.add('b', 101)
        p.add('tau1', dt); p.add('tau2', dt)
        m = lmfit.Minimizer(obj, p, fcn_args=(ts, y), nan_policy='propagate')
        m.leastsq(xtol=1e-7, ftol=1e-7, max_nfev=50000)
def multi_event(n):
    v = 100 + 0.5 * noisy(n, 9)
    for k, depth in enumerate([30, 50, 20, 40]):
        lo = n // 6 * (k + 1); v[lo + 1: lo + n // 6 + 1] -= depth
    return v
def mrise(t, mu, tau):
    return rise(t, mu, tau)
def mobj(p, t, data, n):
    v = p.valuesdict(); out = np.full_like(t, v['b'])
    for i in range(n):
        out = out + v['s%d_a' % i] * mrise(t, v['s%d_mu' % i], v['s%d_tau' % i])
    return out - data
def multifit(n):
    dt = 1e-5; y = multi_event(n); ts = np.arange(n) * dt
    p = lmfit.Parameters(); p.add('b', 101)
    amps = [-28, -22, 32, -20, 38]
    for i in range(5):
        p.add('s%d_a' % i, amps[i]); p.add('s%d_mu' % i, (n // 6 * (i + 1)) * dt); p.add('s%d_tau' % i, dt)
    m = lmfit.Minimizer(mobj, p, fcn_args=(ts, y, 5), nan_policy='propagate')
    m.leastsq(xtol=1e-7, ftol=1e-7, max_nfev=50000)
big = noisy(10000000, 1)
def extremes():
    c = big; a, b, d = c[:-2], c[1:-1], c[2:]
    m = ((a <= b) & (b >= d)) | ((a >= b) & (b <= d))
    return np.arange(len(c))[1:-1][m], b[m]
stretches = [noisy(10000, 3 + k) for k in range(50)]
def stfts():
    for x in stretches:
        f, t, z = signal.stft(x, 100000, window='hann', nperseg=256)
        10 * np.log(np.abs(z))
def rp(n, p):
    x = noisy(n, 5); z = (x - x.mean()) / x.std()
    d = np.abs(z[:, None] - z[None, :])
    img = (d < np.percentile(d, 20)).astype(np.uint8) * 255
    idx = np.minimum(((np.arange(p) + 0.5) * n / p).astype(int), n - 1)
    return img[np.ix_(idx, idx)]
)";

// The benchmarks build these keys from their arguments, so a new size in an Args() call that
// reports to the peer needs an entry here with exactly the same spelling.
const tvn::bench::Peer kPeer({"numpy", "scipy", "lmfit"}, QString::fromLatin1(kSetup),
                             {{"stft/50x10000", "stfts()"},
                              {"rp/1000/1000", "rp(1000, 1000)"},
                              {"rp/4000/1024", "rp(4000, 1024)"},
                              {"twostate/100", "fits(100, 50)"},
                              {"twostate/200", "fits(200, 50)"},
                              {"twostate/500", "fits(500, 50)"},
                              {"twostate/1000", "fits(1000, 50)"},
                              {"multistate/2000", "multifit(2000)"},
                              {"extremes/1e7", "extremes()"}});

void BM_stft(benchmark::State &state)
{
    // Seeds 3 to 52, as in the peer's stretches; built before the loop so that only the transforms
    // are timed.
    std::vector<std::vector<double>> xs;
    for (int k = 0; k < 50; ++k)
        xs.push_back(noisy(10000, 3 + std::uint64_t(k)));
    // Only the sampling rate is set. The window and segment length come from the defaults of
    // StftOptions, while the peer names hann and 256 itself, so changing those defaults would
    // change what is compared.
    tvn::dsp::StftOptions o;
    o.fs = 100000;
    for (auto _ : state)
        for (const auto &x : xs) {
            auto r = tvn::dsp::stft(x, o);
            std::vector<double> amp(r.values.size());
            // std::norm is the squared magnitude, hence the square root. The logarithm is the
            // natural one, matching np.log in the peer.
            for (size_t i = 0; i < amp.size(); ++i)
                amp[i] = 10 * std::log(std::sqrt(std::norm(r.values[i])));
            benchmark::DoNotOptimize(amp.data());
        }
    kPeer.report(state, QStringLiteral("stft/50x10000"));
}
TVN_PEER_BENCHMARK(BM_stft);

void BM_recurrence(benchmark::State &state)
{
    const auto x = noisy(std::size_t(state.range(0)), 5);
    for (auto _ : state) {
        auto img = tvn::toolbox::recurrencePlot(x, state.range(1));
        benchmark::DoNotOptimize(img.data());
    }
    // Arguments 4000 and 1024 give "rp/4000/1024". In that case the peer computes the full 4000 x
    // 4000 image and then picks samples 1, 5, 9 and so on for its pixels.
    kPeer.report(state, QStringLiteral("rp/%1/%2").arg(state.range(0)).arg(state.range(1)));
}
TVN_PEER_BENCHMARK(BM_recurrence)->Args({1000, 1000})->Args({4000, 1024});

// Fits kEvents events of `n` samples; `parallel` spreads them over the executor.
void fitEvents(std::int64_t n, bool parallel)
{
    // Kept between calls and rebuilt only when n changes, so repeated rounds of one size fit the
    // same data. It is filled on the calling thread before any fit starts; the executor's threads
    // only read it.
    static std::vector<std::vector<double>> events;
    if (events.empty() || std::int64_t(events.front().size()) != n) {
        events.clear();
        for (int k = 0; k < kEvents; ++k)
            events.push_back(event(std::size_t(n), 7 + std::uint64_t(k)));
    }
    // For n = 100 the two position arguments are 33 and 100 - 33 - 66 = 1. The starting level 101
    // and depth 35 are those of the Python fits.
    auto one = [&](std::size_t k) {
        // Start values of the reference: mu1 = n/3, mu2 = 2n/3 samples.
        auto r = tvn::toolbox::fit_adept2(events[k], kDt, 101, n / 3, n - n / 3 - 2 * n / 3, 35, 0, 0, 0, double(k));
        benchmark::DoNotOptimize(r.rs);
    };
    // Each call receives a half-open range of event indices and fits all of it. The fits share no
    // written state, so their order does not matter.
    if (parallel)
        tvn::parallelFor(events.size(), 1, [&](std::size_t a, std::size_t b) {
            for (std::size_t k = a; k < b; ++k)
                one(k);
        });
    else
        for (std::size_t k = 0; k < events.size(); ++k)
            one(k);
}

void BM_twostate(benchmark::State &state)
{
    for (auto _ : state)
        fitEvents(state.range(0), state.range(1) != 0);
    // The inverted rate is time divided by events, in seconds: a round of 5 ms over 50 events
    // gives 0.0001, which the console shows as 100u.
    state.counters["us_per_event"] = benchmark::Counter(double(kEvents) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The key leaves out the parallel flag, so the one-core and all-core runs of a size are set
    // against the same peer time.
    kPeer.report(state, QStringLiteral("twostate/%1").arg(state.range(0)));
}
TVN_PEER_BENCHMARK(BM_twostate)
    ->Args({100, 0})
    ->Args({200, 0})
    ->Args({500, 0})
    ->Args({1000, 0})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Args({500, 1})
    ->Args({1000, 1});

// Throughput on every core: enough events that the pool stays busy (50 events are over before
// every thread has woken). The goal is a rate, not a ratio, so no peer runs this one.
void BM_twostateAllCores(benchmark::State &state)
{
    // The events are generated before the loop, so the rate counts fitting alone.
    const std::size_t n = std::size_t(state.range(0)), count = 2000;
    std::vector<std::vector<double>> events;
    for (std::size_t k = 0; k < count; ++k)
        events.push_back(event(n, 7 + k));
    for (auto _ : state)
        tvn::parallelFor(count, 8, [&](std::size_t a, std::size_t b) {
            for (std::size_t k = a; k < b; ++k) {
                // The subtraction is unsigned but cannot wrap, because n / 3 and 2 * n / 3 are
                // both rounded down and add up to at most n.
                auto r = tvn::toolbox::fit_adept2(events[k], kDt, 101, std::int64_t(n / 3),
                                                  std::int64_t(n - n / 3 - 2 * n / 3), 35, 0, 0, 0, double(k));
                benchmark::DoNotOptimize(r.rs);
            }
        });
    state.counters["events_per_s"] =
        benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}
TVN_PEER_BENCHMARK(BM_twostateAllCores)->Arg(100)->Arg(200)->Arg(500)->Arg(1000);

// Four blockade levels (five steps) in 2000 samples.
void BM_multistate(benchmark::State &state)
{
    const std::size_t n = 2000;
    auto v = noisy(n, 9);
    const double depth[4] = {30, 50, 20, 40};
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 100 + 0.5 * v[i];
    // Here n / 6 is 333, so the blockades cover samples 334-666, 667-999, 1000-1332 and 1333-1665,
    // at levels of about 70, 50, 80 and 60. The trace then returns to 100.
    for (int k = 0; k < 4; ++k) {
        const std::size_t lo = n / 6 * std::size_t(k + 1);
        for (std::size_t i = lo + 1; i < lo + n / 6 + 1; ++i)
            v[i] -= depth[k];
    }
    // Starting positions of the five steps: samples 333, 666, 999, 1332 and 1665 turned into
    // seconds, the first being 0.00333.
    std::vector<double> mu;
    for (int i = 0; i < 5; ++i)
        mu.push_back(double(n / 6 * std::size_t(i + 1)) * kDt);
    for (auto _ : state) {
        // The true steps are -30, -20, +30, -20 and +40, and the starting heights lie close to
        // them. The fit object is made anew in each round so that no round starts from an earlier
        // result.
        tvn::toolbox::Adept fit(v, kDt, 101, {-28, -22, 32, -20, 38}, mu, 0);
        auto r = fit.runfit();
        benchmark::DoNotOptimize(r.rows.data());
    }
    kPeer.report(state, QStringLiteral("multistate/2000"));
}
TVN_PEER_BENCHMARK(BM_multistate);

void BM_extremes(benchmark::State &state)
{
    const auto x = noisy(10000000, 1);
    // The time axis is simply the sample index, which is also what the peer returns as positions.
    std::vector<double> t(x.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = double(i);
    for (auto _ : state) {
        auto e = tvn::toolbox::find_extreme(t, x);
        benchmark::DoNotOptimize(e.time.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(x.size()));
    kPeer.report(state, QStringLiteral("extremes/1e7"));
}
TVN_PEER_BENCHMARK(BM_extremes);

}  // namespace

TVN_BENCH_MAIN()
