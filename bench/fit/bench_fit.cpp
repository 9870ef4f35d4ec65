// A Gaussian fitted to 10^2 to 10^6 points: our model fit with analytic derivatives and with
// difference Jacobians, and the same curve fit, beside the reference fitting library's default
// fit and SciPy's curve_fit on the same data and start values. The model fit runs the library's
// Gaussian (the function the peer's model evaluates, as the fitting window offers it) and, apart,
// the same function written point by point with the plain exp, as a caller of Model might.
#include <cmath>
#include <vector>

#include "fit/curvefit.h"
#include "fit/model.h"
#include "fit/modellibrary.h"
#include "keptdata.h"
#include "peer.h"

using namespace tvn::fit;

namespace {

const std::vector<std::int64_t> kSizes = {100, 1000, tvn::bench::scaled(10'000, 1000),
                                          tvn::bench::scaled(1'000'000, 10'000)};

constexpr double kS2pi = 2.5066282746310002;

struct Data {
    Vec x, y;
};

// The same data as the peer's: a Gaussian of area 10 at 5.2, width 0.8, plus a fixed ripple.
const Data &data(std::size_t n)
{
    static std::vector<std::pair<std::size_t, Data>> cache;
    for (const auto &[size, d] : cache)
        if (size == n)
            return d;
    Data d;
    d.x.resize(n);
    d.y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 10.0 * double(i) / double(n - 1);
        const double u = (x - 5.2) / 0.8;
        d.x[i] = x;
        d.y[i] = 10.0 / (kS2pi * 0.8) * std::exp(-0.5 * u * u) + 0.05 * std::sin(12345.678 * double(i));
    }
    cache.emplace_back(n, std::move(d));
    return cache.back().second;
}

void gaussian(std::span<const double> x, std::span<const double> p, std::span<double> out)
{
    const double k = p[0] / (kS2pi * p[2]), inv = 1.0 / p[2];
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double u = (x[i] - p[1]) * inv;
        out[i] = k * std::exp(-0.5 * u * u);
    }
}

void gaussianDerivative(std::span<const double> x, std::span<const double> p, std::span<double> jac)
{
    const std::size_t n = x.size();
    const double inv = 1.0 / p[2], k = 1.0 / (kS2pi * p[2]);
    for (std::size_t i = 0; i < n; ++i) {
        const double u = (x[i] - p[1]) * inv;
        const double g = k * std::exp(-0.5 * u * u);
        jac[i] = g;
        jac[i + n] = p[0] * g * u * inv;
        jac[i + 2 * n] = p[0] * g * (u * u - 1) * inv;
    }
}

tvn::bench::Peer::Statements peerStatements()
{
    tvn::bench::Peer::Statements out;
    for (const std::int64_t n : kSizes) {
        out.emplace_back(QStringLiteral("lmfit/%1").arg(n), QStringLiteral("lm(%1)").arg(n));
        out.emplace_back(QStringLiteral("curve_fit/%1").arg(n), QStringLiteral("cf(%1)").arg(n));
    }
    return out;
}

const tvn::bench::Peer kPeer({"numpy", "scipy", "lmfit"}, QStringLiteral(R"PY(
import numpy as np
import lmfit
from scipy.optimize import curve_fit
S2PI = 2.5066282746310002
def gaussian(x, amplitude, center, sigma):
    return amplitude / (S2PI * sigma) * np.exp(-0.5 * ((x - center) / sigma) ** 2)
data = {}
for n in map(int, args):
    x = 10.0 * np.arange(n) / (n - 1)
    y = gaussian(x, 10.0, 5.2, 0.8) + 0.05 * np.sin(12345.678 * np.arange(n))
    data[n] = (x, y)
model = lmfit.Model(gaussian)
params = model.make_params(amplitude=5.0, center=5.0, sigma=1.0)
def lm(n):
    x, y = data[n]
    return model.fit(y, params, x=x)
def cf(n):
    x, y = data[n]
    return curve_fit(gaussian, x, y, p0=[5.0, 5.0, 1.0])
# one untimed fit of each size, as ours go first untimed
for n in data:
    lm(n)
    cf(n)
)PY"),
                             peerStatements(), [] {
                                 QStringList args;
                                 for (const std::int64_t n : kSizes)
                                     args << QString::number(n);
                                 return args;
                             });

void modelFit(benchmark::State &state, const Model &model)
{
    const std::int64_t n = state.range(0);
    const bool analytic = state.range(1) != 0;
    const Data &d = data(std::size_t(n));
    const Parameters start = model.makeParams(std::vector<double>{5.0, 5.0, 1.0});
    FitOptions options;
    options.useDerivative = analytic;
    // the process's first fit starts the pool's threads, no part of a fit (the peer's imports are
    // made before its timing too); the second, made while the first's result is kept as the
    // rounds keep theirs, touches the memory of that size once, as the alternating benchmarks do
    ModelResult r = fitModel(model, tvn::bench::keptData(d.y), start, tvn::bench::keptData(d.x), {}, options);
    r = fitModel(model, tvn::bench::keptData(d.y), start, tvn::bench::keptData(d.x), {}, options);
    for (auto _ : state) {
        r = fitModel(model, tvn::bench::keptData(d.y), start, tvn::bench::keptData(d.x), {}, options);
        benchmark::DoNotOptimize(r.chisqr);
    }
    state.counters["nfev"] = r.nfev;
    state.counters["success"] = r.success;
    kPeer.report(state, QStringLiteral("lmfit/%1").arg(n));
}

void BM_modelFit(benchmark::State &state)
{
    modelFit(state, libraryModel("Gaussian")->make({}, 1));
}
TVN_PEER_BENCHMARK(BM_modelFit)->ArgsProduct({kSizes, {1, 0}});

void BM_handWrittenModelFit(benchmark::State &state)
{
    modelFit(state, Model("gaussian", {"amplitude", "center", "sigma"}, gaussian, gaussianDerivative));
}
TVN_PEER_BENCHMARK(BM_handWrittenModelFit)->ArgsProduct({kSizes, {1, 0}});

void BM_curveFit(benchmark::State &state)
{
    const std::int64_t n = state.range(0);
    const Data &d = data(std::size_t(n));
    CurveFitResult r = curveFit(gaussian, d.x, d.y, {5.0, 5.0, 1.0});
    r = curveFit(gaussian, d.x, d.y, {5.0, 5.0, 1.0});
    for (auto _ : state) {
        r = curveFit(gaussian, d.x, d.y, {5.0, 5.0, 1.0});
        benchmark::DoNotOptimize(r.popt.data());
    }
    state.counters["nfev"] = r.nfev;
    kPeer.report(state, QStringLiteral("curve_fit/%1").arg(n));
}
TVN_PEER_BENCHMARK(BM_curveFit)->ArgsProduct({kSizes});

}  // namespace

TVN_BENCH_MAIN()
