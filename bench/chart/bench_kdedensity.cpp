// The density of the density scatter at every point of 10^5 and 10^6 correlated pairs: the exact
// sum at 10^5, the binned estimate at 10^6, beside SciPy's gaussian_kde evaluated at the points.
// SciPy's sum is quadratic: at 10^6 it is timed at the first 10^4 points and scaled by 100
// to the whole, as a whole run would take most of an hour.
#include <cstdint>
#include <random>
#include <vector>

#include "chartdoc/densitydots.h"
#include "peer.h"

using namespace tvn;

namespace {

const std::int64_t kSmall = tvn::bench::scaled(100000, 2000);
const std::int64_t kLarge = tvn::bench::scaled(1000000, 200000);

struct Pairs {
    std::vector<double> x, y;
};

Pairs pairs(std::int64_t n)
{
    std::mt19937_64 gen(3);
    std::normal_distribution<double> z;
    Pairs p;
    p.x.resize(size_t(n));
    p.y.resize(size_t(n));
    for (size_t i = 0; i < size_t(n); ++i) {
        const double a = z(gen), b = z(gen);
        p.x[i] = a;
        p.y[i] = 0.8 * a + 0.3 * b;
    }
    return p;
}

QString peerSetup()
{
    return QStringLiteral(R"(
import numpy as np
from scipy.stats import gaussian_kde
rng = np.random.default_rng(3)
def pairs(n):
    a = rng.standard_normal(n); b = rng.standard_normal(n)
    return np.vstack([a, 0.8 * a + 0.3 * b])
S = pairs(%1)
L = pairs(%2)
def small():
    gaussian_kde(S)(S)
def large_part():
    k = gaussian_kde(L)
    k(L[:, :L.shape[1] // 100])
)")
        .arg(kSmall)
        .arg(kLarge);
}

const tvn::bench::Peer kPeer({"scipy", "numpy"}, peerSetup(), {{"kde1e5", "small()"}, {"kde1e6_part", "large_part()"}});

void BM_KdeExact1e5(benchmark::State &state)
{
    const Pairs p = pairs(kSmall);
    for (auto _ : state)
        benchmark::DoNotOptimize(chartdoc::kdeDensity(p.x, p.y));
    kPeer.report(state, "kde1e5");
}
TVN_PEER_BENCHMARK(BM_KdeExact1e5);

void BM_KdeBinned1e6(benchmark::State &state)
{
    const Pairs p = pairs(kLarge);
    for (auto _ : state)
        benchmark::DoNotOptimize(chartdoc::kdeDensity(p.x, p.y));
    const double part = kPeer.ms("kde1e6_part");
    state.counters["peer_ms"] = part < 0 ? part : 100 * part;
}
TVN_PEER_BENCHMARK(BM_KdeBinned1e6);

}  // namespace

TVN_BENCH_MAIN()
